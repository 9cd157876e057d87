// The program's own start aboard the launch, heard through the null sound output: the vehicle's
// slots are loaded from the bundled content, and the keys and the frames drive them - the engine's
// pitch rises with the throttle, the engine key sounds the start and the stop, the water rushes
// with speed, Shift+H blows the horn for a second, and "inside" gives way to "outside" with the
// chase view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/app_fixture.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

namespace slot {
constexpr int wave = 1, engine = 3, horn = 20, start = 25, stop = 26, inside = 30, outside = 31;
}  // namespace slot

class VehicleSoundsProgram : public program_start {
 protected:
  void SetUp() override {
    saved_backend_ = g_sound_manager.audio_backend;
    g_sound_manager.audio_backend = audio_backend::null;
    program_start::SetUp();
  }
  void TearDown() override {
    program_start::TearDown();
    g_sound_manager.audio_backend = saved_backend_;
  }
  static constexpr int frame_ms = 50;
  static constexpr int per_second = 1000 / frame_ms;
  std::int32_t frame_interval(int) const override { return frame_ms; }
  std::int32_t draw_interval() const override { return frame_ms; }

  // The slot's commands since the last look.
  std::vector<std::string> commands(const vehicle& v, int s) {
    const auto* log = v.sounds[s]->buffer->command_log();
    const std::size_t from = std::min(seen_[s], log->size());
    seen_[s] = log->size();
    return {log->begin() + static_cast<long>(from), log->end()};
  }
  static bool playing(const vehicle& v, int s) { return v.sounds[s]->buffer->is_playing(); }
  static float pitch(const vehicle& v, int s) { return v.sounds[s]->buffer->pitch(); }

 private:
  audio_backend saved_backend_{};
  std::size_t seen_[vehicle::sound_slots] = {};
};

bool contains(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

TEST_F(VehicleSoundsProgram, TheLaunchIsHeardAsItIsDriven) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  ASSERT_TRUE(g_sound_manager.ready);
  EXPECT_EQ(g_app.log_text.find("Failed to load"), std::string::npos) << g_app.log_text;
  for (int i = 0; i < vehicle::sound_slots; ++i) {
    ASSERT_NE(launch->sounds[i], nullptr) << "slot " << i;
    EXPECT_NE(launch->sound_3d[i], nullptr) << "slot " << i;
  }
  const vehicle& v = *launch;

  // ---- Aboard: the cockpit's sound, every slot just ahead of the listener.
  step(2 * per_second);
  EXPECT_EQ(v.cockpit_view, 1);
  EXPECT_TRUE(playing(v, slot::inside));
  EXPECT_FALSE(playing(v, slot::outside));
  float x = 0, y = 0, z = 0;
  v.sounds[slot::engine]->buffer->position(x, y, z);
  EXPECT_EQ(z, 1);

  // ---- The engine key: a stopped engine starts with its sound, and stops with the other.
  const bool was_on = v.engine_on != 0;
  commands(v, slot::start);
  commands(v, slot::stop);
  for (bool on : {!was_on, was_on}) {
    key('E');
    step(1);
    EXPECT_EQ(v.engine_on != 0, on);
    EXPECT_EQ(commands(v, on ? slot::start : slot::stop), std::vector<std::string>{"play once"}) << on;
    EXPECT_TRUE(commands(v, on ? slot::stop : slot::start).empty()) << on;
    step(per_second);
    EXPECT_TRUE(commands(v, slot::start).empty());
    EXPECT_TRUE(commands(v, slot::stop).empty());
  }
  if (!v.engine_on) {
    key('E');
    step(per_second);
  }
  ASSERT_TRUE(v.engine_on);

  // ---- The engine note rises with the throttle; the water rushes once it makes way.
  step(2 * per_second);
  ASSERT_TRUE(playing(v, slot::engine));
  const float idle = pitch(v, slot::engine);
  const bool rushing_at_rest = playing(v, slot::wave);
  shift_key(true);
  for (int i = 0; i < 8; ++i) key(vk::up);
  shift_key(false);
  step(8 * per_second);
  EXPECT_GT(pitch(v, slot::engine), idle * 1.2f) << "idle " << idle << ", rpm " << v.rpm;
  EXPECT_FLOAT_EQ(pitch(v, slot::engine), static_cast<float>(static_cast<int>(v.rpm / v.rpm_max * 25000)) / 22050)
      << "the last frame's law";
  EXPECT_GT(std::abs(v.water_speed), 1.0f);
  EXPECT_TRUE(playing(v, slot::wave)) << "at " << v.water_speed << " m/s (at rest: " << rushing_at_rest << ")";
  EXPECT_FLOAT_EQ(pitch(v, slot::wave),
                  static_cast<float>(static_cast<int>(std::min(20000.0f, 1000 * std::abs(v.water_speed)))) / 22050);

  // ---- Shift+H: the horn for a second, then stopped and rewound.
  commands(v, slot::horn);
  shift_key(true);
  key('H');
  shift_key(false);
  step(1);
  EXPECT_TRUE(playing(v, slot::horn));
  step(per_second / 2);
  EXPECT_TRUE(playing(v, slot::horn));
  step(per_second);
  EXPECT_FALSE(playing(v, slot::horn));
  const std::vector<std::string> horn = commands(v, slot::horn);
  EXPECT_TRUE(contains(horn, "play loop"));
  ASSERT_GE(horn.size(), 2u);
  EXPECT_EQ(horn[horn.size() - 2], "position 0");
  EXPECT_EQ(horn.back(), "stop");

  // ---- F2: the chase view hears the outside, placed where the launch is.
  key(vk::f1 + 1);
  step(2);
  EXPECT_EQ(v.cockpit_view, 0);
  EXPECT_FALSE(playing(v, slot::inside));
  EXPECT_TRUE(playing(v, slot::outside));
  v.sounds[slot::engine]->buffer->position(x, y, z);
  EXPECT_GT(x * x + y * y + z * z, 1.5f) << "still at the listener";
}

}  // namespace
