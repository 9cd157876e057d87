// The bundled launch at anchor in the bay's waves, run by the scene's frame update for a simulated
// half hour: it rides its anchor line upright and within the line's reach of its anchor, whether
// the frames come smooth or slow, the anchor went down under way, or the camera flies off and the
// origin moves away under the anchorage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "support/bundled_bay.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The bay's sea: a wind sea of 1 m from the wind's way and a long swell across it, fixed to the
// grid as the origin moves.
float bay_sea(float x, float z) {
  const scene_proxie& w = g_scene_proxie;
  const float t = static_cast<float>(w.now_ms) / 1000, gx = x + w.origin_x, gz = z + w.origin_z;
  constexpr float g = 9.81f, two_pi = 6.2831853f;
  auto wave = [&](float amplitude, float period, float heading) {
    const float omega = two_pi / period, k = omega * omega / g;
    return amplitude * std::sin(k * (gx * std::sin(heading) + gz * std::cos(heading)) - omega * t);
  };
  return w.water_level - w.origin_y + wave(0.5f, 4.5f, 4.0f + 3.1416f) + wave(0.25f, 9, 2.5f);
}

struct anchor_case {
  const char* name;
  int frame_ms;
  float depth;
  bool under_way;      // the anchor goes down with the launch still making way, as the patrol drops it
  float camera_speed;  // m/s east at 300 m, the camera off the launch; the origin follows it in cells
};
void PrintTo(const anchor_case& c, std::ostream* os) { *os << c.name; }

class AnchoredLaunch : public situation_vehicles_test, public ::testing::WithParamInterface<anchor_case> {
 protected:
  void TearDown() override {
    g_scene_proxie.water_query = nullptr;
    situation_vehicles_test::TearDown();
  }
};

TEST_P(AnchoredLaunch, RidesItsAnchorUprightForHalfAnHour) {
  const anchor_case& c = GetParam();
  bundled_bay bay(s(), tree.root());
  constexpr float east = -40.049859f, north = 35.043152f;  // where the patrol anchors
  vehicle_at(0, "launch", east, north, 0, 0.51f);
  record_->camera_east = east, record_->camera_north = north;
  record_->wind_speed = 6;  // the bundled situation's wind
  record_->wind_beta = 4;
  const float depth = c.depth;
  g_scene_proxie.terrain_query = [depth](float, float) { return -depth; };
  apply();
  g_scene_proxie.water_query = bay_sea;
  vehicle* v = named("launch");
  ASSERT_NE(v, nullptr) << g_app.log_text;
  v->engine_on = c.under_way ? 1 : 0;
  v->throttle = c.under_way ? 0.6f : 0;
  const int per_second = 1000 / c.frame_ms;
  bay.run_frames_of(c.frame_ms, 30 * per_second);
  v->drop_anchor();
  v->engine_on = 0;
  ASSERT_NE(v->dock_cables[8], nullptr);
  ASSERT_NE(v->dock_markers[8], nullptr);
  if (c.camera_speed > 0) {
    s().main_camera.detach();
    s().main_camera.target = nullptr;
    s().main_camera.set_position(0, 300, 0);
  }
  std::string trace;
  float worst_bank = 0, farthest = 0;
  for (int minute = 0; minute < 30 && !v->crashed; ++minute) {
    for (int frame = 0; frame < 60 * per_second; ++frame) {
      if (c.camera_speed > 0) s().main_camera.move_by(c.camera_speed * static_cast<float>(c.frame_ms) / 1000, 0, 0);
      bay.run_frames_of(c.frame_ms, 1);
      worst_bank = std::max(worst_bank, std::fabs(v->bank));
      const vec3 d = v->mass_frame->get_position() - v->dock_markers[8]->get_position();
      farthest = std::max(farthest, std::hypot(d.x, d.z));
    }
    const element& line = *v->dock_cables[8];
    char text[160];
    std::snprintf(text, sizeof text, "%2d min: bank %.2f pitch %.2f line %.2f of %.2f, origin %.0f\n", minute + 1,
                  v->bank, v->pitch, line.cable_length, line.cable_rest_length, g_scene_proxie.origin_x);
    trace += text;
  }
  EXPECT_EQ(v->crashed, 0) << g_scene_proxie.status_text << "\n" << trace;
  EXPECT_LT(worst_bank, 0.5f) << trace;
  // Held by its line: never further from its anchor than the line reaches, with the hull's length.
  EXPECT_LT(farthest, v->dock_cables[8]->cable_rest_length + 8) << trace;
  if (c.camera_speed > 0) {
    EXPECT_GT(g_scene_proxie.origin_x, 50000) << "the origin did not follow the camera";
  }
}

INSTANTIATE_TEST_SUITE_P(AnchoredLaunch, AnchoredLaunch,
                         ::testing::Values(anchor_case{"AtRest", 16, 8, false, 0},
                                           anchor_case{"SlowFrames", 250, 8, false, 0},
                                           anchor_case{"DroppedUnderWay", 16, 8, true, 0},
                                           anchor_case{"InDeepWater", 250, 30, true, 0},
                                           anchor_case{"TheCameraFliesOff", 250, 8, true, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
