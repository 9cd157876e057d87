// The program's GPS, followed through its own objects and links: the G key, the joystick's
// "SHOW GPS" action and the world's navigation call open the GPS window on the program's unit,
// a cockpit's "dggps" instrument takes its callback, the scene's frame step fixes the unit, and
// a man-overboard waypoint leaves through the program's session as the route message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "app/input_manager.h"
#include "gui/gui.h"
#include "navigation/gps_unit.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "panels/instrument_windows.h"
#include "platform/byte_order.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/app_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

class GpsWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    g_input_manager.init_keyboard_actions();
    saved_unit_ = std::make_unique<gps_unit>(g_gps_unit);
    g_gps_unit = gps_unit{};
    saved_style_ = g_gui.style;
    g_gui.style = style_panel;  // the root as the resumed situation leaves it
    saved_route_ = g_scene_proxie.route_count;
    saved_now_ = g_scene_proxie.now_ms;
  }
  void TearDown() override {
    g_gui.close_child(gps_window_proc);
    g_gui.style = saved_style_;
    g_gps_unit = *saved_unit_;
    g_scene_proxie.route_count = saved_route_;
    g_scene_proxie.now_ms = saved_now_;
    reset_input_state();
    null_window_test::TearDown();
  }

 private:
  std::unique_ptr<gps_unit> saved_unit_;
  std::int32_t saved_style_ = 0;
  int saved_route_ = 0;
  std::int32_t saved_now_ = 0;
};

TEST_F(GpsWiring, TheKeyTheJoystickAndTheNavigationCallOpenTheGpsOnTheProgramsUnit) {
  const struct {
    const char* what;
    std::function<void()> open;
  } openers[] = {
      {"G key", [] { main_wnd_proc(nullptr, msg::key_down, 'G', 0); }},
      {"SHOW GPS", [] { g_scene.run_joystick_world_action(8); }},
      {"open_nav_window", [] { g_scene_proxie.open_nav_window(2, true); }},
  };
  for (const auto& o : openers) {
    o.open();
    const gui_window* w = g_gui.find_child_by_callback(gps_window_proc);
    ASSERT_NE(w, nullptr) << o.what;
    EXPECT_TRUE(w->open) << o.what;
    const gui_rect* title = w->find_rect(kind_title_bar);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->text, "GPS MAP");
    EXPECT_EQ(gps_unit_of(w), &g_gps_unit) << o.what;
    g_gui.close_child(gps_window_proc);
  }
  // The key toggles: pressed twice, the window is closed again.
  main_wnd_proc(nullptr, msg::key_down, 'G', 0);
  main_wnd_proc(nullptr, msg::key_down, 'G', 0);
  EXPECT_FALSE(g_gui.find_child_by_callback(gps_window_proc)->open);
  // A cockpit's GPS instrument opens the same window.
  ASSERT_TRUE(g_instrument_window_callbacks.of_type);
  EXPECT_EQ(g_instrument_window_callbacks.of_type(202, false), gps_window_proc);
  EXPECT_EQ(g_instrument_window_callbacks.of_type(202, true), gps_window_proc);
}

TEST_F(GpsWiring, TheScenesFrameStepFixesTheProgramsUnit) {
  ASSERT_EQ(g_scene.current_vehicle, nullptr);
  const vec3 saved = g_scene.main_camera.get_position();
  g_scene.main_camera.set_position(120, 3, -450);
  g_scene_proxie.now_ms = 5000;
  g_scene.update_free_camera_instruments();
  EXPECT_EQ(g_gps_unit.last_update, 5000);
  EXPECT_FLOAT_EQ(g_gps_unit.position.x, 120);
  EXPECT_FLOAT_EQ(g_gps_unit.position.z, -450);
  g_scene.main_camera.set_position(saved.x, saved.y, saved.z);
}

TEST_F(GpsWiring, AManOverboardLeavesThroughTheProgramsSessionAsTheRoute) {
  ASSERT_EQ(g_scene.current_vehicle, nullptr);
  scene_proxie& w = g_scene_proxie;
  w.route_count = 0;
  std::vector<std::vector<std::uint8_t>> sent;
  g_net_session.transmit = [&sent](std::span<const std::uint8_t> b, int, bool) { sent.emplace_back(b.begin(), b.end()); };
  g_net_session.active = g_net_session.connected = true;
  g_gps_unit.position = {0, 0, 0};
  g_gps_unit.heading = 0;  // north
  g_gps_unit.cursor = 0;
  g_gps_unit.select_goto();
  g_net_session.active = g_net_session.connected = false;
  g_net_session.transmit = nullptr;

  ASSERT_EQ(w.route_count, 1);
  float x = 0, z = 0;
  w.geo_to_world(w.route_east[0], w.route_north[0], x, z);
  EXPECT_NEAR(x, 0, 0.05f);
  EXPECT_NEAR(z, -100, 0.05f) << "100 m south, astern";
  EXPECT_EQ(g_gps_unit.goto_index, 1);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_GE(sent[0].size(), 4u);
  EXPECT_EQ(net::header_type(load_le32(sent[0].data())), net::route);
  const auto route = net::decode_route(sent[0]);
  ASSERT_TRUE(std::holds_alternative<net::route_message>(route));
  const net::route_message& m = std::get<net::route_message>(route);
  EXPECT_EQ(m.count, 1);
  EXPECT_FLOAT_EQ(m.north[0], w.route_north[0]);
}

// The trip counts the travel of what the unit follows and no jump to another place: Tab into the
// next vehicle, the raise key and a move of the free camera to a place each start a new leg there,
// and the travel after each adds as it goes. Tab through the bay's vehicles once added the ways
// between them, 0.8 nm in a minute.
TEST_F(GpsWiring, TheTripCountsTravelAndNoJumpToAnotherVehicleOrPlace) {
  const scene::vehicle_module_links saved_links = g_scene.vehicle_links;
  g_scene.vehicle_links.load = [](vehicle& v, const char* folder, int) {
    std::snprintf(v.name, sizeof v.name, "%s", folder);
    v.type = vehicle_type::boat;
    give_frames(v);
    v.root_element = new element;
    return true;
  };
  ASSERT_TRUE(g_scene.add_vehicle("launch"));
  ASSERT_TRUE(g_scene.add_vehicle("sloop"));
  g_scene.vehicles[0]->mass_frame->set_position(0, 0, 0);
  g_scene.vehicles[1]->mass_frame->set_position(300, 0, 40);
  g_scene.attach_camera_to_vehicle(0, 0);
  scene_proxie& w = g_scene_proxie;
  w.now_ms = 10000;
  auto fix = [&w] {
    w.now_ms += 40;
    g_scene.update_free_camera_instruments();
  };
  // What the unit follows moves on by `metres` eastward.
  auto travel = [](float metres) {
    frame* f = g_scene.current_vehicle ? g_scene.current_vehicle->mass_frame : &g_scene.main_camera;
    f->move_by(metres, 0, 0);
  };
  fix();
  travel(12);
  fix();
  ASSERT_NEAR(g_gps_unit.trip, 12, 1e-3f) << "the launch's own way";
  const struct {
    const char* what;
    std::function<void()> jump;
  } jumps[] = {
      {"Tab into the sloop 300 m away", [] { main_wnd_proc(nullptr, msg::key_down, 9, 0); }},
      {"Page Up raising the sloop", [] { main_wnd_proc(nullptr, msg::key_down, 33, 0); }},
      {"the free camera moved to a place",
       [] {
         g_scene.detach_camera(false);
         g_scene.go_to_geo_position(0.002f, 0.001f, 20);
       }},
  };
  float trip = g_gps_unit.trip;
  for (const auto& j : jumps) {
    const vec3 before = g_gps_unit.position;
    j.jump();
    fix();
    ASSERT_GT(length(g_gps_unit.position - before), 25) << j.what << ": the fix moved";
    EXPECT_NEAR(g_gps_unit.trip, trip, 1e-3f) << j.what;
    travel(7);
    fix();
    EXPECT_NEAR(g_gps_unit.trip, trip + 7, 1e-3f) << j.what << ", then 7 m of its own";
    trip = g_gps_unit.trip;
  }
  g_scene.remove_all_vehicles();
  g_scene.main_camera.detach();
  g_scene.vehicle_links = saved_links;
}

}  // namespace
