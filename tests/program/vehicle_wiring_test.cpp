// The program's own links to a vehicle's state operations: the scene's blast crashes through
// them, its repair keys reset and set the vehicle down through them, and a panel instrument's
// press and release select and centre the current vehicle's control.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/vehicle_frames.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class VehicleWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_now_ = w.now_ms;
    saved_targets_ = w.mouse_targets;
    saved_show_panel_ = g_app.show_panel;
    saved_status_ = w.status_text;
    saved_origin_unchanged_ = w.origin_unchanged;
    w.now_ms = 200000;
    std::snprintf(v_.name, sizeof v_.name, "%s", "tug");
    give_frames(v_);
    v_.root_element = new element;
    v_.root_element->kind = element_kind::body;
    v_.type = vehicle_type::boat;
    v_.hull_depth = 1;
    v_.boat_cgy = 0.5f;
    g_scene.vehicles[0] = &v_;
    g_scene.vehicle_count = 1;
    g_scene.current_vehicle = &v_;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    g_scene.vehicles[0] = nullptr;
    g_scene.vehicle_count = 0;
    g_scene.current_vehicle = nullptr;
    w.now_ms = saved_now_;
    w.mouse_targets = saved_targets_;
    w.panel_has_pick = w.control_picked = w.gui_has_mouse = false;
    w.status_text = saved_status_;
    w.origin_unchanged = saved_origin_unchanged_;
    g_app.show_panel = saved_show_panel_;
  }

  vehicle v_;

 private:
  std::int32_t saved_now_ = 0;
  mouse_receivers saved_targets_;
  bool saved_show_panel_ = false, saved_origin_unchanged_ = false;
  std::string saved_status_;
};

TEST_F(VehicleWiring, ABlastNearbyCrashesTheVehicleAtTheWorldClock) {
  v_.mass_frame->set_position(10, 0, 0);
  g_scene.blast_vehicles(0, 0, 0, 60);
  EXPECT_EQ(v_.crashed, 1);
  EXPECT_EQ(v_.crash_time, 200000);
  EXPECT_TRUE(v_.root_element->broken);
}

TEST_F(VehicleWiring, TheRepairKeysResetAndSetTheVehicleDownOnTheWater) {
  v_.mass_frame->set_position(0, 5, 0);
  v_.crash(2, 200000);
  g_scene.handle_key_command(51);  // raise and repair
  EXPECT_EQ(v_.crashed, 0);
  EXPECT_FALSE(v_.root_element->broken);
  EXPECT_NEAR(v_.mass_frame->get_y(), 5 + 30.48f, 1e-3f);

  // Lowered near the surface it is set down there, afloat.
  v_.ground_height = -100;
  v_.water_height = g_scene_proxie.water_level - g_scene_proxie.origin_y;
  v_.mass_frame->set_position(0, v_.water_height + 3, 0);
  g_scene.handle_key_command(52);  // lower and repair
  EXPECT_NEAR(v_.mass_frame->get_y(), v_.water_height - 0.5f, 1e-3f);
  EXPECT_EQ(v_.in_water, 1);
  EXPECT_FLOAT_EQ(v_.ap_speed, 10);
}

TEST_F(VehicleWiring, APanelInstrumentSelectsTheControlAndTheReleaseLetsGo) {
  scene_proxie& w = g_scene_proxie;
  mouse_receivers& r = w.mouse_targets;
  g_app.show_panel = true;
  r.panel.pick = [](int, int, std::uint32_t) { return true; };
  r.panel.picked_type = [] { return 33; };  // the gear lever
  r.panel.release_pick = nullptr;
  r.gui.press = nullptr;
  r.gui.release = nullptr;
  mouse& m = g_scene.mouse;
  m.buttons = 1;
  w.route_mouse_press(m, 10, 10);
  EXPECT_EQ(v_.selected_control, 15);
  EXPECT_STREQ(v_.control_name, "Gear");
  EXPECT_EQ(v_.control_is_switch, 1);

  v_.stick_x_set = 1;
  m.buttons = 0;
  m.double_click = false;
  w.route_mouse_release(m);
  EXPECT_EQ(v_.selected_control, 0);
  EXPECT_EQ(v_.control_name[0], '\0');
  EXPECT_EQ(v_.stick_x_set, 0);
}

// The dock and hook key, the dock key and the anchor button of the program's vehicle reach its
// moorings, and the world's route operations reach the program's scene and its vehicles.
TEST_F(VehicleWiring, TheMooringKeysAndTheRouteOperationsReachTheProgramsVehicle) {
  scene_proxie& w = g_scene_proxie;
  v_.on_key_action(16);  // TOGGLE CABLE
  EXPECT_EQ(w.status_text, "Hook Down");
  EXPECT_TRUE(v_.hook_down);
  v_.on_key_action(116);  // TOGGLE DOCK
  EXPECT_TRUE(v_.docked);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(v_.dock_cables[i], nullptr) << i;
    EXPECT_EQ(v_.dock_cables[i]->attached_frame, v_.dock_markers[i]) << i;
  }
  v_.set_dock_flags(0);
  // The joystick's ANCHOR button lets the bow anchor go on its one line.
  v_.on_joystick_action(32);
  EXPECT_EQ(w.status_text, "Anchor Attached");
  EXPECT_EQ(v_.dock_word, 1 << 8);
  EXPECT_NE(v_.dock_cables[8], nullptr);
  v_.set_dock_flags(0);

  ASSERT_TRUE(w.add_waypoint);
  w.add_waypoint(0.001f, 0.002f, 1);
  ASSERT_EQ(v_.wpt_count, 1);
  EXPECT_FLOAT_EQ(v_.wpt_north[0], 0.002f);
  EXPECT_EQ(v_.wpt_index, 1);
  ASSERT_TRUE(w.set_goto_waypoint);
  w.set_goto_waypoint(0, 1);
  EXPECT_EQ(v_.wpt_index, 0);
  ASSERT_TRUE(w.remove_last_waypoint);
  w.remove_last_waypoint(1);
  EXPECT_EQ(v_.wpt_count, 0);
  for (const auto* op : {&w.load_route_from_vehicle, &w.reverse_route}) EXPECT_TRUE(*op);
  EXPECT_TRUE(w.update_waypoint_marks);
  EXPECT_TRUE(w.go_to_geo_position);
}

}  // namespace
