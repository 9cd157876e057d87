// The instrument windows in the running program on the bundled situation, worked through the main
// window's keys and mouse aboard the jet: "TOGGLE RADAR" opens the aviation radar, whose scope
// shows the other vehicles in green where its plan puts them; "WEAPN" swaps to the weapons panel,
// which lists the jet's four stations and marks them on the aircraft's picture (the trainer's
// too), and "SHOOT" puts the selected missile in flight; with the plane's panel shown, "NAV
// DIALOG" tunes the island's VOR into NAV 1 and its DME reads the distance the test measures;
// "TOGGLE HUD" shows the painted HUD in green; "CHAT DIALOG", a typed line and Enter put it on
// the status line; Adjust's "Performance" opens the chart; the external "Attitude Indicator"
// window shows its painted picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/instruments/weapon_windows.h"
#include "dialogs/network/net_windows.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/gfx/resource.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace instrument_windows_program_tests {

namespace ww = weapon_windows;
constexpr int key_r = 'R', key_h = 'H', key_p = 'P', key_y = 'Y';
// The keyboard actions whose keys need Control or Shift held, which the window's messages alone
// cannot hold: "NAV DIALOG" and "CHAT DIALOG".
constexpr int nav_dialog_action = 77, chat_dialog_action = 84;

class InstrumentWindowsProgram : public program_start {
 protected:
  InstrumentWindowsProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  static bool green(std::uint32_t p) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    return g > 180 && r < 90 && b < 90;
  }
  // Green pixels in a box of a window's units.
  int green_in(const std::vector<std::uint32_t>& px, const gui_window* w, float x1, float y1, float x2, float y2) const {
    int ax = 0, ay = 0, bx = 0, by = 0;
    client_pixel(w, x1, y2, ax, ay);
    client_pixel(w, x2, y1, bx, by);
    int n = 0;
    for (int y = std::max(ay, 0); y <= std::min(by, H - 1); ++y)
      for (int x = std::max(ax, 0); x <= std::min(bx, W - 1); ++x) n += green(px[static_cast<std::size_t>(y * W + x)]);
    return n;
  }
  static bool has_text(const gui_window* w, const char* text) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->text && std::strcmp(r->text, text) == 0) return true;
    return false;
  }
  // Each station's marker of the weapons panel stands on the vehicle's top view: inside its
  // outline, off the number in its middle, the scope shows the picture's green, not its own dark
  // fill.
  void expect_markers_on_the_picture(const gui_window* weapons, const vehicle& v,
                                     const std::vector<std::uint32_t>& px) const {
    auto lit = [](std::uint32_t p) {
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      return g > 105 && r < 60 && b < 60;
    };
    const ww::weapons_picture plan = ww::plan_weapons(&v);
    ASSERT_FALSE(plan.markers.empty()) << v.name;
    for (const ww::station_marker& m : plan.markers) {
      ASSERT_FALSE(m.selected) << "a filled marker hides what it stands on";
      int on = 0;
      for (const float dx : {-0.012f, 0.012f})
        for (const float dy : {-0.02f, 0.02f}) {
          int x = 0, y = 0;
          client_pixel(weapons, m.x + dx, m.y + dy, x, y);
          ASSERT_TRUE(x >= 0 && y >= 0 && x < W && y < H);
          on += lit(px[static_cast<std::size_t>(y * W + x)]);
        }
      EXPECT_GE(on, 3) << v.name << "'s station " << m.label;
    }
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c)
      main_wnd_proc(g_app.main_window, msg::character, static_cast<std::uintptr_t>(static_cast<unsigned char>(*c)), 0);
  }
};

TEST_F(InstrumentWindowsProgram, RadarWeaponsRadiosHudChatAndChartAboardTheJet) {
  step(5);
  vehicle* jet = tab_to_vehicle("jet");
  ASSERT_NE(jet, nullptr);
  ASSERT_STREQ(jet->name, "jet");
  ASSERT_GE(g_scene.vehicle_count, 2);
  step(2);

  // ---- the radar over the others
  key(key_r);
  step(1);
  gui_window* radar = open_window(aviation_radar_window_proc);
  ASSERT_NE(radar, nullptr) << "TOGGLE RADAR opens the aviation radar in an aircraft";
  for (int i = 0; i < 4; ++i) click_button(radar, "Z OUT");  // 20 nm: the bay and the island
  step(1);
  auto px = draw();
  const vec3 cam = g_scene.main_camera.get_position();
  const float look = g_scene_proxie.camera_look_heading ? *g_scene_proxie.camera_look_heading : 0.0f;
  const ww::radar_picture plan = ww::plan_radar(g_scene, ww::radar(), cam.x, cam.z, look);
  ASSERT_FALSE(plan.blips.empty()) << "the other vehicles within 20 nm";
  for (const ww::radar_blip& b : plan.blips)
    EXPECT_GT(green_in(px, radar, b.x - 0.03f, b.y - 0.035f, b.x + 0.03f, b.y + 0.035f), 3) << b.vehicle;
  EXPECT_FALSE(plan.texts.name.empty()) << "the first other vehicle is the target";

  // ---- the weapons panel in its place, and a shot
  click_button(radar, "WEAPN");
  step(2);
  EXPECT_EQ(open_window(aviation_radar_window_proc), nullptr);
  gui_window* weapons = open_window(weapons_panel_window_proc);
  ASSERT_NE(weapons, nullptr) << "WEAPN swaps to the weapons panel";
  px = draw();
  ASSERT_EQ(jet->station_count, 4);
  EXPECT_EQ(weapons->child_at(1)->count_list_lines(), 4);
  expect_markers_on_the_picture(weapons, *jet, px);
  click_button(weapons, "NEXT");
  EXPECT_EQ(jet->station_selected, 1);
  click_button(weapons, "SHOOT");
  step(1);
  ASSERT_NE(jet->stations[0], nullptr);
  EXPECT_TRUE(jet->stations[0]->shot_in_flight()) << "the missile is away";
  key(key_y);  // closed by its key
  step(1);
  EXPECT_EQ(open_window(weapons_panel_window_proc), nullptr);

  // ---- the radios of the plane's panel
  key(key_p);
  step(2);
  ASSERT_TRUE(g_app.show_panel);
  g_scene.handle_key_command(nav_dialog_action);
  step(1);
  gui_window* nav = open_window(navigation_settings_window_proc);
  ASSERT_NE(nav, nullptr) << "NAV DIALOG opens Navigation Settings";
  draw();
  gui_window* list = nav->child_at(1);
  int vor = -1;
  for (int i = 0; i < g_scene_proxie.navaid_count; ++i)
    if (g_scene_proxie.navaids[i].kind == 2) vor = i;
  ASSERT_GE(vor, 0) << "the island's VOR";
  ASSERT_EQ(list->count_list_lines(), g_scene_proxie.navaid_count);
  list->select_list_line(vor);
  // The NAV 1 row's "<< Select": the second of the three.
  const gui_rect* select = nullptr;
  for (int i = 1, n = 0; i <= nav->rect_count && !select; ++i)
    if (const gui_rect* r = nav->rect_at(i); r->text && std::strcmp(r->text, "<< Select") == 0 && n++ == 1) select = r;
  ASSERT_NE(select, nullptr);
  click_rect(nav, *select);
  int tuned = -1;
  ASSERT_TRUE(g_scene_proxie.get_tuned_navaid(tuned, 2)) << "NAV 1 took the VOR";
  EXPECT_EQ(tuned, vor);
  step(1);
  draw();
  float metres = 0;
  ASSERT_TRUE(g_scene_proxie.get_navaid_distance(metres, 2));
  char dme[32];
  std::snprintf(dme, sizeof dme, "%3.1f nm", static_cast<double>(metres / 1852));
  EXPECT_TRUE(has_text(nav, dme)) << "DME 1 reads " << dme;
  char frequency[32];
  std::snprintf(frequency, sizeof frequency, "%6.2f", static_cast<double>(g_scene_proxie.navaids[vor].frequency));
  EXPECT_TRUE(has_text(nav, frequency));
  // The panel's VOR receives it now: the view draws its beam.
  EXPECT_EQ(g_scene_proxie.tracked_vor, vor);
  g_scene.handle_key_command(nav_dialog_action);
  key(key_p);
  step(1);

  // ---- the HUD
  key(key_h);
  step(2);
  gui_window* hud = open_window(hud_window_proc);
  ASSERT_NE(hud, nullptr) << "TOGGLE HUD opens the HUD";
  EXPECT_TRUE(g_app.hud_open);
  step(2);
  px = draw();
  // The heading tape's base line runs across the top of the HUD picture, from x -0.4 to 0.4 at
  // y 0.7 of the window's units: dark on the painted picture, green through the shader.
  EXPECT_GT(green_in(px, hud, -0.3f, 0.68f, 0.3f, 0.72f), 20);
  key(key_h);
  step(1);
  EXPECT_FALSE(g_app.hud_open);

  // ---- the chat line
  g_scene.handle_key_command(chat_dialog_action);
  step(1);
  ASSERT_NE(open_window(chat_input_window_proc), nullptr) << "CHAT DIALOG opens the chat line";
  type("Bogey at six");
  main_wnd_proc(g_app.main_window, msg::character, 13, 0);
  step(1);
  EXPECT_EQ(open_window(chat_input_window_proc), nullptr);
  EXPECT_NE(g_scene_proxie.status_text.find(" (me) - Bogey at six"), std::string::npos) << g_scene_proxie.status_text;

  // ---- the chart from Adjust Vehicles
  g_gui.open_child(g_gui.procs.adjust_vehicles, 0);
  step(1);
  gui_window* adjust = open_window(adjust_vehicles_window_proc);
  ASSERT_NE(adjust, nullptr);
  draw();
  click_button(adjust, "Performance");
  step(2);
  EXPECT_NE(open_window(performance_chart_window_proc), nullptr) << "Performance opens the chart";
  g_gui.close_child(performance_chart_window_proc);
  g_gui.close_child(adjust_vehicles_window_proc);

  // ---- the trainer's stores, out on its straight wings, on its picture too
  vehicle* trainer = tab_to_vehicle("trainer");
  ASSERT_NE(trainer, nullptr);
  ASSERT_STREQ(trainer->name, "trainer");
  key(key_y);
  step(1);
  weapons = open_window(weapons_panel_window_proc);
  ASSERT_NE(weapons, nullptr);
  px = draw();
  expect_markers_on_the_picture(weapons, *trainer, px);
}

// The external "Attitude Indicator" window's root shows the painted attitude picture.
TEST_F(InstrumentWindowsProgram, TheExternalAttitudeIndicatorShowsItsPicture) {
  step(2);
  g_app.use_external_horiz = true;
  g_app.create_external_windows();
  step(3);
  gui_window& root = g_gui.external_roots[3];
  EXPECT_EQ(root.callback, attitude_indicator_window_proc);
  const gfx::texture_ptr& t = g_scene_proxie.global_textures[texture_slot::attitude_panel];
  ASSERT_TRUE(t);
  // Painted by the window's tick: the sky's blue above, the ground's brown below.
  gfx::locked_rect lr;
  ASSERT_EQ(t->lock_rect(0, lr), gfx::ok);
  auto at = [&](int x, int y) {
    const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(lr.bits) + y * lr.pitch);
    return row[x];
  };
  const std::uint16_t sky = at(60, 20), ground = at(60, 460);
  t->unlock_rect(0);
  EXPECT_GT(sky & 31, (sky >> 11) & 31) << "blue over red above";
  EXPECT_GT((ground >> 11) & 31, ground & 31) << "red over blue below";
  g_app.use_external_horiz = false;
  g_app.create_external_windows();
}

}  // namespace instrument_windows_program_tests
