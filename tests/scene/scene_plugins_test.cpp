// Animal plug-ins that crash, spin or take 10 s a step, in the scene's frame: the animals hang in
// the objects group as a situation puts them there, the budget runs on a clock the test moves,
// and the frames go on without waiting (each frame's update far under the budget); each type's
// plug-in is stopped with its name on the status line and one log line, its animal then moved
// by the built-in law, while a sound plug-in of another type goes on moving its own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "app/d3d_app.h"
#include "platform/helper_process.h"
#include "scene_graph/frame.h"
#include "scenery/animal.h"
#include "scenery/animal_plugin_host.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace fs = std::filesystem;

namespace {

class ScenePlugins : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_ = {g_app.in_menu, g_app.paused, g_app.below_high_alt, g_app.below_objects_alt};
    saved_clock_ = w.clock_source;
    saved_budget_clock_ = animal_plugin_host::budget_clock;
    animal_plugin_host::forget_refused();
    g_app.in_menu = g_app.paused = false;
    w.clock_source = [this] { return now_; };
    animal_plugin_host::budget_clock = [this] { return budget_now_; };
    w.origin_x = w.origin_y = w.origin_z = 0;
    s().reset_frame_lists(true);
    s().frame_steps = {};
    s().main_camera.set_position(0, 100, 0);
    g_app.below_high_alt = w.high_alt > 100;
    g_app.below_objects_alt = w.max_objects_alt > 100;
    w.status_text.clear();
  }
  void TearDown() override {
    if (s().objects) s().objects->release_children();
    scene_proxie& w = g_scene_proxie;
    std::tie(g_app.in_menu, g_app.paused, g_app.below_high_alt, g_app.below_objects_alt) = saved_;
    w.clock_source = saved_clock_;
    animal_plugin_host::budget_clock = saved_budget_clock_;
    w.status_text.clear();
    EXPECT_TRUE(platform::wait_helpers_retired(60000));
    scene_test::TearDown();
  }
  // An animal type with the library, made and attached to the objects group as a situation does.
  animal* add_animal(const std::string& type, const char* library) {
    tree.file("animals/" + type + "/animal.cfg", "0 [homing_constant] 1000 [rmax] 0 [rmin] 50 [min_alt] 50 [max_alt]");
    fs::copy_file(fs::path(QUELMAR_TEST_ANIMALS) / library / "animal.so",
                  fs::path(tree.root()) / "animals" / type / "animal.so");
    auto* a = static_cast<animal*>(make_animal(type.c_str()));
    EXPECT_NE(s().objects, nullptr);
    if (s().objects) s().objects->attach(a);
    EXPECT_TRUE(a->plugin && a->plugin->settle(60000));
    return a;
  }
  // One frame of the scene, 16 ms of the world clock and of the budget's; its real time in ms.
  double frame() {
    now_ += 16;
    budget_now_ += 16;
    const auto t0 = std::chrono::steady_clock::now();
    s().frame_move();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  static int count_of(const std::string& part) {
    int n = 0;
    for (std::size_t at = g_app.log_text.find(part); at != std::string::npos; at = g_app.log_text.find(part, at + 1)) ++n;
    return n;
  }

  std::int32_t now_ = 100000, budget_now_ = 0;

 private:
  std::tuple<bool, bool, bool, bool> saved_;
  std::function<std::int32_t()> saved_clock_, saved_budget_clock_;
};

TEST_F(ScenePlugins, TheFrameNeverWaitsAndEachStalledPluginIsStoppedWithItsName) {
  for (const char* library : {"crash_on_update", "loop_on_update", "sleep_on_update"}) {
    SCOPED_TRACE(library);
    g_app.log_text.clear();
    g_scene_proxie.status_text.clear();
    const std::string type = std::string("stalling_") + library;
    animal* stalling = add_animal(type, library);
    animal* sound = add_animal("sound_" + std::string(library), "sample");
    ASSERT_TRUE(stalling->has_plugin() && sound->has_plugin()) << g_app.log_text;
    const std::string stopped = "Animal plug-in of " + type + " stopped";
    double slowest = 0;
    std::string shown;
    // 30 frames: 480 ms of the budget clock, more than twice the budget; the crash is seen
    // whenever the helper has gone.
    for (int i = 0; i < 30 || (g_scene_proxie.status_text != stopped && i < 3000); ++i) {
      slowest = std::max(slowest, frame());
      if (g_scene_proxie.status_text == stopped) shown = stopped;
      if (i % 10 == 0) sound->plugin->settle(60000);
    }
    // A frame that waited on the sleeping library would take its 10 s; half of it leaves room
    // for a loaded machine under the sanitizers.
    EXPECT_LT(slowest, 5000) << "the slowest frame update, ms";
    EXPECT_EQ(shown, stopped);
    EXPECT_EQ(count_of(stopped), 1) << g_app.log_text;
    EXPECT_EQ(count_of("Animal plug-in"), 1) << g_app.log_text;
    EXPECT_FALSE(stalling->has_plugin());
    // The built-in law moves the stalled type's animal; the other's plug-in still moves its own.
    const vec3 before = stalling->get_position();
    const float sound_x = sound->get_x();
    sound->plugin->settle(60000);
    frame();
    sound->plugin->settle(60000);
    frame();
    EXPECT_GT(length(stalling->get_position() - before), 0.01f);
    EXPECT_TRUE(sound->has_plugin());
    EXPECT_NEAR(sound->get_x(), sound_x + 2, 1e-3);  // the sample's metre east a step
    s().objects->release_children();
  }
}

}  // namespace
