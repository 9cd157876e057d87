// The scene's camera overlay and g tint: what the scene hands the overlay drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "platform/gfx/record_device.h"
#include "scene/scene_overlay.h"
#include "support/scene_fixture.h"
#include "vehicle/vehicle.h"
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

}  // namespace
