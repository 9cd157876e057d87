// The program's own readers on the bundled content, from the runtime folder as the program sees
// it: the scene sounds load, the scenery is indexed with its bounds, the sample scheme restores
// the keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "content/content_files.h"
#include "platform/files.h"
#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "world/scene_proxie.h"

namespace {

// Works in the runtime folder for one test, as the program does, and keeps the log clean.
class ContentLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(QUELMAR_RUNTIME_DIR);
    platform::forget_listings();
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    platform::forget_listings();
    g_app.log_text = saved_log_;
  }

 private:
  std::filesystem::path previous_;
  std::string saved_log_;
};

}  // namespace

TEST_F(ContentLoaders, SceneSoundsLoad) {
  sound_manager sm;
  sm.audio_backend = platform::audio_backend::null;
  sm.music_backend = platform::music_backend::null;
  ASSERT_TRUE(sm.init());
  const char* names[] = {"wind", "thunder", "rain", "wave", "click", "check", "change", "beep",
                         "mark", "rocket_stop", "bwave", "horn2", "horn3", "explode"};
  for (const char* n : names) {
    sound_buffer* b = nullptr;
    EXPECT_TRUE(sm.load_wave(std::string("sounds\\") + n + ".wav", b)) << n;
    if (b) b->release();
  }
  sm.release();
  EXPECT_EQ(g_app.log_text.find("Failed to load"), std::string::npos) << g_app.log_text;
}

// Every sound of the folder, the vehicles' slots and the weapons' included, loads as the sound
// manager loads it into a 3D buffer.
TEST_F(ContentLoaders, EverySoundLoads) {
  sound_manager sm;
  sm.audio_backend = platform::audio_backend::null;
  sm.music_backend = platform::music_backend::null;
  ASSERT_TRUE(sm.init());
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator("sounds")) {
    if (e.path().extension() != ".wav") continue;
    sound_buffer* b = nullptr;
    EXPECT_TRUE(sm.load_wave("sounds\\" + e.path().filename().string(), b)) << e.path();
    if (b) b->release();
    ++count;
  }
  sm.release();
  EXPECT_GE(count, 33);
  EXPECT_EQ(g_app.log_text.find("Failed to load"), std::string::npos) << g_app.log_text;
}

TEST_F(ContentLoaders, SceneryIsIndexedWithItsBounds) {
  auto world = std::make_unique<scene_proxie>();
  world->index_sceneries();
  int found = -1;
  for (int i = 0; i < world->scenery_count; ++i)
    if (std::strcmp(world->scenery_names[i], "kestrel_island") == 0) found = i;
  ASSERT_GE(found, 0) << g_app.log_text;
  EXPECT_FLOAT_EQ(world->scenery_left[found], -40.125f);
  EXPECT_FLOAT_EQ(world->scenery_right[found], -40.0f);
  EXPECT_FLOAT_EQ(world->scenery_lower[found], 35.0f);
  EXPECT_FLOAT_EQ(world->scenery_upper[found], 35.125f);
  // The sample situation's camera lies in it.
  EXPECT_EQ(world->find_scenery_area(-40.048212f, 35.035502f), found + 1);
  EXPECT_EQ(g_app.log_text.find("kestrel_island"), std::string::npos) << "no import offered: " << g_app.log_text;
}

TEST_F(ContentLoaders, SampleSchemeRestoresTheKeyboardOnly) {
  auto defaults = std::make_unique<input_manager>();
  auto im = std::make_unique<input_manager>();
  std::memset(im->action_to_key, 0, sizeof im->action_to_key);  // forget every binding first
  std::memset(im->key_to_action, 0, sizeof im->key_to_action);
  im->read_scheme("sample.cfg");
  EXPECT_EQ(0, std::memcmp(im->action_to_key, defaults->action_to_key, sizeof im->action_to_key));
  EXPECT_EQ(0, std::memcmp(im->key_to_action, defaults->key_to_action, sizeof im->key_to_action));
  // Its joystick blocks belong to a "Gamepad", which is not attached here.
  EXPECT_EQ(0, std::memcmp(im->axis_assign, defaults->axis_assign, sizeof im->axis_assign));
  EXPECT_EQ(0, std::memcmp(im->button_assign, defaults->button_assign, sizeof im->button_assign));
}
