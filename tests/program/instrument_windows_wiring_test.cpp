// The instrument windows followed through the program's own objects and links: the keys open
// the aviation radar (in an aircraft), the weapons panel, the HUD (whose flag
// follows it) and Navigation Settings; requests 45 and 46 swap the radar and the weapons panel;
// the cockpit's window instruments take the same callbacks (the attitude indicator too), and a
// panel carrying them opens them parentless, the radar without its WEAPN button.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/instruments/instrument_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/instrument_windows.h"
#include "panels/panel.h"
#include "program/program.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "support/app_fixture.h"
#include "support/main_window_keys.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace instrument_windows_wiring {

// Runs each test against the shared globals g_gui, g_app and g_draw_2d, so SetUp records what a
// test may change and TearDown puts it back. Tests press keys through the main window or set a
// request number, then ask is_open whether the window with a given callback is up.
class InstrumentWindowsWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    g_input_manager.init_keyboard_actions();
    saved_style_ = g_gui.style;
    g_gui.style = style_panel;  // the root as the resumed situation leaves it
    saved_hud_ = g_app.hud_open;
  }
  void TearDown() override {
    // Closes the windows that open as children of the root, whichever of them a test left up.
    // Windows built by a panel have no parent and are not reached from here.
    for (gui_window_proc p : {aviation_radar_window_proc, weapons_panel_window_proc, hud_window_proc,
                              navigation_settings_window_proc})
      g_gui.close_child(p);
    g_gui.style = saved_style_;
    // Restored after the HUD window is closed, because the flag follows that window and closing it
    // later could overwrite the saved value.
    g_app.hud_open = saved_hud_;
    // Zero keeps a request number set by one test from reaching a dispatch in the next.
    g_draw_2d.g_gui_request = 0;
    reset_input_state();
    null_window_test::TearDown();
  }
  static bool is_open(gui_window_proc p) { return main_screen_window_open(p); }
  static void press_key(int code) { press_main_window_key(code); }

 private:
  std::int32_t saved_style_ = 0;
  bool saved_hud_ = false;
};

TEST_F(InstrumentWindowsWiring, TheKeysToggleTheirWindows) {
  ASSERT_EQ(g_scene.current_vehicle, nullptr);
  vehicle jet;
  jet.type = vehicle_type::airplane;
  // The scene now points at a local object, so the pointer must be cleared before the test
  // returns. The checks from here on are EXPECT, since a failing ASSERT would return at once and
  // skip that.
  g_scene.current_vehicle = &jet;
  // Each row carries its own action because the navigation window is driven by command 77 given
  // straight to the scene, while the others go through a key press.
  const struct {
    const char* what;
    std::function<void()> press;
    gui_window_proc proc;
  } keys[] = {
      {"R (TOGGLE RADAR) in an aircraft", [] { press_key('R'); }, aviation_radar_window_proc},
      {"Y (WEAPONS PANEL)", [] { press_key('Y'); }, weapons_panel_window_proc},
      {"NAV DIALOG", [] { g_scene.handle_key_command(77); }, navigation_settings_window_proc},
      {"H (TOGGLE HUD)", [] { press_key('H'); }, hud_window_proc},
  };
  // The same action runs twice, first to open and then to close, so each row also leaves its
  // window shut for what follows.
  for (const auto& k : keys) {
    k.press();
    EXPECT_TRUE(is_open(k.proc)) << k.what;
    k.press();
    EXPECT_FALSE(is_open(k.proc)) << k.what;
  }
  // The loop left the HUD closed, so this press opens it and the next one closes it.
  press_key('H');
  EXPECT_TRUE(g_app.hud_open);
  press_key('H');
  EXPECT_FALSE(g_app.hud_open);
  g_scene.current_vehicle = nullptr;
}

TEST_F(InstrumentWindowsWiring, TheRequestsSwapTheRadarAndTheWeaponsPanel) {
  // The weapons panel has to be open first, so that request 45 has a window to replace.
  press_key('Y');
  ASSERT_TRUE(is_open(weapons_panel_window_proc));
  g_draw_2d.g_gui_request = 45;
  g_gui.dispatch_request();
  ASSERT_TRUE(is_open(aviation_radar_window_proc));
  g_draw_2d.g_gui_request = 46;
  g_gui.dispatch_request();
  EXPECT_TRUE(is_open(weapons_panel_window_proc));
  EXPECT_FALSE(is_open(aviation_radar_window_proc));
  g_draw_2d.g_gui_request = 45;
  g_gui.dispatch_request();
  EXPECT_TRUE(is_open(aviation_radar_window_proc));
  EXPECT_FALSE(is_open(weapons_panel_window_proc));
}

TEST_F(InstrumentWindowsWiring, ACockpitsInstrumentsOpenTheSameWindowsParentless) {
  const auto& of_type = g_instrument_window_callbacks.of_type;
  // Stops here if the callback is empty, before it is called below.
  ASSERT_TRUE(of_type);
  EXPECT_EQ(of_type(203, false), aviation_radar_window_proc);
  EXPECT_NE(of_type(203, true), aviation_radar_window_proc);  // the marine radar
  EXPECT_EQ(of_type(204, false), hud_window_proc);
  EXPECT_EQ(of_type(206, false), navigation_settings_window_proc);
  EXPECT_EQ(of_type(209, true), weapons_panel_window_proc);
  EXPECT_EQ(of_type(212, false), attitude_indicator_window_proc);

  const bool saved_marine = g_scene_proxie.surface_panel;
  // With this false the "dgradar" instrument is expected to give the aviation radar, matching type
  // 203 asked with false above.
  g_scene_proxie.surface_panel = false;
  panel p;
  const char* names[] = {"dgradar", "dghud", "dgnav", "dgweapon", "dgatti"};
  for (const char* n : names) {
    auto* in = new instrument;  // the panel owns its instruments
    std::snprintf(in->name, sizeof in->name, "%s", n);
    // The type comes from the name, so the test covers the step from name to type to window
    // callback.
    in->type = instrument::type_of_name(n);
    p.instruments[p.instrument_count++] = in;
  }
  // The count must be right before the loop below reads windows 0 to 4.
  ASSERT_EQ(p.rebuild_instrument_windows(), 5);
  ASSERT_EQ(p.window_count, 5);
  // In the order of names, since window i is compared with entry i.
  const gui_window_proc expected[] = {aviation_radar_window_proc, hud_window_proc, navigation_settings_window_proc,
                                      weapons_panel_window_proc, attitude_indicator_window_proc};
  for (int i = 0; i < 5; ++i) {
    const gui_window* w = p.windows[i];
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->callback, expected[i]) << names[i];
    EXPECT_EQ(w->parent, nullptr);
    EXPECT_TRUE(w->open) << names[i];
  }
  // The radar as an instrument has nowhere to swap to.
  bool weapn = false;
  // Rectangles are numbered from 1 up to and including rect_count, and one without text is passed
  // over before strcmp.
  for (int i = 1; i <= p.windows[0]->rect_count; ++i)
    if (const gui_rect* r = p.windows[0]->rect_at(i); r->text && std::strcmp(r->text, "WEAPN") == 0) weapn = true;
  EXPECT_FALSE(weapn);
  // Shows that the radar window does have its controls, so the missing WEAPN text is not just the
  // result of an empty window.
  EXPECT_NE(p.windows[0]->find_rect(kind_wide_picture_button), nullptr);
  g_scene_proxie.surface_panel = saved_marine;
}

}  // namespace instrument_windows_wiring
