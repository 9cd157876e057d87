// The scene's camera overlay and g tint: what the scene hands the overlay drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/shell/status_line.h"
#include "gui/draw_2d.h"
#include "platform/gfx/record_device.h"
#include "scene/scene_overlay.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class SceneCameraOverlay : public scene_test {
 protected:
  int draws() {
    const auto& log = dynamic_cast<gfx::record_log&>(*g_app.device).log();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("draw_primitive_from_memory", 0) == 0;
    }));
  }
  void clear() { dynamic_cast<gfx::record_log&>(*g_app.device).clear_log(); }
  void SetUp() override {
    scene_test::SetUp();
    gfx::record_config() = gfx::record_adapter_config{};
    gfx::present_params p;
    p.back_buffer_width = 640;
    p.back_buffer_height = 480;
    ASSERT_EQ(gfx::create_adapter(gfx::backend::record)->create_device(p, 0, g_app.device), gfx::ok);
  }
  void TearDown() override {
    g_app.device.reset();
    s().current_vehicle = nullptr;
    s().vehicle_count = 0;
    s().vehicles.fill(nullptr);
    s().main_camera.detach();
    scene_test::TearDown();
  }
  draw_2d overlay;
};

TEST_F(SceneCameraOverlay, TintOnlyWhileTheCameraRidesWithTheCurrentVehicle) {
  vehicle v;
  v.g_tint = 6;
  frame seat_node;
  frame* seat = &seat_node;
  s().main_camera.detach();
  clear();
  draw_scene_g_force_tint(s(), g_scene_proxie, overlay);  // no vehicle
  s().current_vehicle = &v;
  draw_scene_g_force_tint(s(), g_scene_proxie, overlay);  // the camera flies free
  EXPECT_EQ(draws(), 0);
  seat->attach(&s().main_camera);
  draw_scene_g_force_tint(s(), g_scene_proxie, overlay);
  s().main_camera.detach();
  EXPECT_EQ(draws(), 1);
}

TEST_F(SceneCameraOverlay, ScopeShowsOnlyVehiclesTheUserDoesNotControl) {
  vehicle v;
  frame body_node;
  frame* body = &body_node;
  body->set_position(300, 0, 400);
  v.mass_frame = body;
  s().vehicles[0] = &v;
  s().vehicle_count = 1;
  v.user_controlled = 1;
  clear();
  draw_scene_camera_info(s(), g_scene_proxie, overlay);
  const int without = draws();
  v.user_controlled = 0;
  clear();
  draw_scene_camera_info(s(), g_scene_proxie, overlay);
  EXPECT_EQ(draws(), without + 1);
  v.mass_frame = nullptr;
}

// The status line reads the heading the compass strip shows, the bearing of the forward axis
// (0 north, 90 east), for the free camera as for a vehicle: the free camera's read mirrored
// ("080" where the strip showed 280).
TEST_F(SceneCameraOverlay, TheStatusLineReadsTheHeadingOfTheCompassStrip) {
  vehicle v;
  frame hull;
  v.mass_frame = &hull;
  for (const bool aboard : {false, true}) {
    for (const float degrees : {0.4f, 80.4f, 100.4f, 190.4f, 280.4f, 315.4f}) {
      SCOPED_TRACE(testing::Message() << (aboard ? "vehicle " : "free camera ") << degrees);
      frame& turned = aboard ? static_cast<frame&>(hull) : s().main_camera;
      s().current_vehicle = aboard ? &v : nullptr;
      turned.set_orientation(degrees / 57.29578f, 0, 0);
      const vec3 f = turned.get_forward();
      float bearing = 57.29578f * std::atan2(f.x, f.z);  // x east, z north
      if (bearing < 0) bearing += 360;
      status_line_values values{.mode = 2};
      values.heading_degrees = status_line_heading(s());
      const std::string line = status_line_text(values);
      const std::size_t deg = line.find(" deg");
      ASSERT_NE(deg, std::string::npos) << line;
      const int read = std::stoi(line.substr(deg - 3, 3));
      // Within the line's whole degree, round the circle.
      EXPECT_LT(std::fabs(std::remainder(static_cast<float>(read) - bearing, 360.0f)), 1.0f) << line;
    }
  }
  s().current_vehicle = nullptr;
  s().main_camera.set_orientation(0, 0, 0);
  v.mass_frame = nullptr;  // the test's own node
}

}  // namespace
