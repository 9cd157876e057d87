// The bundled launch at anchor in "Kestrel Bay" with the scene's own sea answering the water
// queries, as the running program has it: the wave tile made every frame from the situation's
// wind and wave height, the tide moving the still water, the bay's floor about 16 m down where
// the patrol anchors. It rides its line upright and within the line's reach, at high water and low.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "environment/sea.h"
#include "support/bundled_bay.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

struct sea_anchor_case {
  const char* name;
  int minutes;       // at anchor
  bool patrol;       // the bundled patrol sails its round and anchors at its start; else the anchor
                     // goes down after half a minute under way
  float tide_hours;  // hours of the tide's clock in each simulated hour: 1 is the real tide
  int frame_ms;
};
void PrintTo(const sea_anchor_case& c, std::ostream* os) { *os << c.name; }

class AnchoredLaunchOnTheSea : public situation_vehicles_test, public ::testing::WithParamInterface<sea_anchor_case> {
 protected:
  void SetUp() override {
    situation_vehicles_test::SetUp();
    const scene_proxie& w = g_scene_proxie;
    saved_time_ = w.time_of_day, saved_date_ = w.date_value, saved_waves_on_ = w.waves_on;
    saved_saving_ = w.daylight_saving;
    ASSERT_TRUE(s().terrain.waves.make_plan());
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.water_query = nullptr;
    w.time_of_day = saved_time_, w.date_value = saved_date_, w.waves_on = saved_waves_on_;
    w.daylight_saving = saved_saving_;
    ::sea& sea = s().terrain;
    sea.waves.clear();
    sea.waves.release_plan();
    sea.wave_time = 0;
    situation_vehicles_test::TearDown();
  }

 private:
  float saved_time_ = 0, saved_date_ = 0;
  int saved_saving_ = 0;
  bool saved_waves_on_ = false;
};

TEST_P(AnchoredLaunchOnTheSea, RidesItsAnchorUprightThroughTheTide) {
  const sea_anchor_case& c = GetParam();
  bundled_bay bay(s(), tree.root());
  constexpr float east = -40.049859f, north = 35.043152f;  // where the patrol anchors
  constexpr float floor_depth = 16.5f;                       // the bay's floor there
  vehicle_at(0, "launch", east, north, 0, 0.51f);
  situation& r = *record_;
  if (c.patrol) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::copy(fs::path(QUELMAR_RUNTIME_DIR) / "scripts", fs::path(tree.root()) / "scripts",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::snprintf(r.vehicle_script[0], sizeof r.vehicle_script[0], "patrol.txt");
    r.vehicle_waypoint[0][0] = {-40.047111f, 35.047201f, 0};
    r.vehicle_waypoint[0][1] = {-40.053707f, 35.040002f, 0};
    r.waypoint_count[0] = 2;
  }
  r.camera_east = east, r.camera_north = north;
  // The bundled situation's morning, wind, sea and tide.
  r.time_of_day = 9.5f;
  r.time_offset = 400;
  r.daylight_saving = 1;
  r.wind_speed = 6;
  r.wind_beta = 4;
  r.wave_height = 1;
  r.k_bump = 1;
  r.k_swell = 0.5f;
  r.tide_alt = 0;
  r.tide_amp = 0.5f;
  g_app.use_tide = true;
  g_scene_proxie.terrain_query = [](float, float) { return -floor_depth; };
  apply();
  scene_proxie& w = g_scene_proxie;
  ::sea& sea = s().terrain;
  ASSERT_FLOAT_EQ(sea.wave_height, 1);
  // The sea's step as the terrain runs it for a camera low over open water (the waves on, a new
  // wave frame each frame), and the sky's, which moves the tide; the tide's clock may run ahead.
  const float extra_hours = (c.tide_hours - 1) / 3600;
  s().frame_steps.terrain = [&sea, &w] {
    w.waves_on = true;
    sea.update();
    sea.synthesize_waves();
  };
  s().frame_steps.sky = [this, &w, extra_hours] {
    w.time_of_day += extra_hours * w.sim_seconds;
    if (w.time_of_day >= 24) w.time_of_day -= 24;
    s().sky.update_colors();
  };
  w.water_query = [&sea](float x, float z) {
    float h;
    sea.height_at(x, z, &h);
    return h;
  };
  vehicle* v = named("launch");
  ASSERT_NE(v, nullptr) << g_app.log_text;
  const int per_second = 1000 / c.frame_ms;
  if (c.patrol) {
    ASSERT_STREQ(v->script_record->name, "patrol.txt") << g_app.log_text;
    float round_bank = 0, round_bank_at = 0;
    for (int frame = 0; frame < 15 * 60 * per_second && !v->dock_cables[8] && !v->crashed; ++frame) {
      bay.run_frames_of(c.frame_ms, 1);
      if (std::fabs(v->bank) > round_bank)
        round_bank = std::fabs(v->bank), round_bank_at = static_cast<float>(frame * c.frame_ms) / 1000;
    }
    ASSERT_EQ(v->crashed, 0) << "on its round: " << w.status_text;
    // Upright with room to spare at full throttle through the waves, not just short of over (1.2).
    EXPECT_LT(round_bank, 0.9f) << "banked " << round_bank << " rad " << round_bank_at << " s out";
  } else {
    v->engine_on = 1;
    v->throttle = 0.6f;
    bay.run_frames_of(c.frame_ms, 30 * per_second);
    v->drop_anchor();
    v->engine_on = 0;
  }
  ASSERT_NE(v->dock_cables[8], nullptr) << "never anchored";
  ASSERT_NE(v->dock_markers[8], nullptr);
  // The waves that reach the launch are the sea's: a metre's setting gives crests of about a metre.
  float highest_wave = 0;
  for (float x = -40; x <= 40; x += 0.5f) highest_wave = std::max(highest_wave, w.water_query(x, 0) - w.water_level);
  EXPECT_GT(highest_wave, 0.3f) << "the sea's waves did not reach the launch";
  const element& line = *v->dock_cables[8];

  std::string trace;
  float worst_bank = 0, worst_pitch = 0, farthest = 0, low_water = w.water_level, high_water = w.water_level;
  float longest_line = 0, shortest_line = 1e9f;
  bool finite = true;
  for (int minute = 0; minute < c.minutes && !v->crashed && finite; ++minute) {
    float minute_bank = 0, minute_pitch = 0;
    for (int frame = 0; frame < 60 * per_second; ++frame) {
      bay.run_frames_of(c.frame_ms, 1);
      const vec3 p = v->mass_frame->get_position();
      finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(v->bank) &&
               std::isfinite(v->pitch);
      if (!finite) break;
      minute_bank = std::max(minute_bank, std::fabs(v->bank));
      minute_pitch = std::max(minute_pitch, std::fabs(v->pitch));
      const vec3 d = p - v->dock_markers[8]->get_position();
      farthest = std::max(farthest, std::hypot(d.x, d.z));
      low_water = std::min(low_water, w.water_level);
      high_water = std::max(high_water, w.water_level);
      longest_line = std::max(longest_line, line.cable_length);
      shortest_line = std::min(shortest_line, line.cable_length);
    }
    worst_bank = std::max(worst_bank, minute_bank);
    worst_pitch = std::max(worst_pitch, minute_pitch);
    char text[200];
    std::snprintf(text, sizeof text,
                  "%2d min: bank to %.2f, pitch to %.2f, line %.2f of %.2f, water %.2f, from anchor %.1f\n",
                  minute + 1, minute_bank, minute_pitch, line.cable_length, line.cable_rest_length, w.water_level,
                  farthest);
    trace += text;
  }
  char figures[200];
  std::snprintf(figures, sizeof figures, "worst bank %.2f, pitch %.2f; line %.2f to %.2f; water %.2f to %.2f\n",
                worst_bank, worst_pitch, shortest_line, longest_line, low_water, high_water);
  trace += figures;
  ASSERT_TRUE(finite) << trace;
  EXPECT_EQ(v->crashed, 0) << w.status_text << "\n" << trace;
  // The sea's short, steep waves roll it further than a swell would; over is 1.2 rad.
  EXPECT_LT(worst_bank, 0.8f) << trace;
  EXPECT_LT(worst_pitch, 0.6f) << trace;
  // Held by its line: never further from its anchor than the line reaches, with the hull's length.
  EXPECT_LT(farthest, line.cable_rest_length + 8) << trace;
  if (c.tide_hours > 1) {
    EXPECT_GT(high_water - low_water, 0.8f) << "the tide did not run its range\n" << trace;
  }
  // The crew's weight rides at the helmsman's eye, placed in the hull's own axes: the eye's place
  // in the model's axes would put it half a metre higher on the launch.
  ASSERT_NE(v->crew_mass_element, nullptr);
  mat4 to_hull;
  ASSERT_TRUE(inverse(v->mass_frame->world, to_hull));
  const vec3 eye = transform_coord(v->view_frame->get_position(), to_hull);
  const vec3 crew = v->crew_mass_element->local.position();
  EXPECT_LT(length(crew - eye), 0.05f) << "crew " << crew.y << " m up, eye " << eye.y << " m up";
}

// The patrol anchors at its start, the real tide moving; a whole tide, low water to high and back,
// passes under a line let go under way.
INSTANTIATE_TEST_SUITE_P(AnchoredLaunchOnTheSea, AnchoredLaunchOnTheSea,
                         ::testing::Values(sea_anchor_case{"ThePatrol", 30, true, 1, 100},
                                           sea_anchor_case{"AWholeTide", 30, false, 25, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// The round in frames of a sixtieth and a thirtieth of a second, its steps shorter than the 10 ms
// of a tenth's: the keel sits in the troughs heeled at full throttle on the second leg, where water
// that rose there steadily once heeled the launch over ("Capsized"). The long watch at anchor is
// the tenth's; five minutes of it here.
INSTANTIATE_TEST_SUITE_P(SmoothFrames, AnchoredLaunchOnTheSea,
                         ::testing::Values(sea_anchor_case{"ThePatrolAtSixty", 5, true, 1, 16},
                                           sea_anchor_case{"ThePatrolAtThirty", 5, true, 1, 33}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
