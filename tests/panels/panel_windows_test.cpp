// The cockpit windows of window and plug-in instruments: made parentless with the callback of
// their type when the panel sets its instruments up, closed exactly once when rebuilt or unloaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/instrument_plugin_host.h"
#include "panels/panel_pick_fixture.h"

namespace {

class PanelWindows : public panel_pick_test {};

// Every window type names its own callback slot here: the test sees which one was asked for.
std::vector<std::pair<int, bool>> g_asked;

TEST_F(PanelWindows, WindowTypesGetAParentlessWindowWithTheirTypesCallback) {
  g_asked.clear();
  g_instrument_window_callbacks.of_type = [](int type, bool marine) {
    g_asked.emplace_back(type, marine);
    return &pad_window_proc;
  };
  const int types[] = {8, 201, 101, 213, 250, 23, 204};
  for (int t : types) add_plate(t, "w", 0, 0, 1).type = t;
  g_scene_proxie.surface_panel = true;
  b.p.rebuild_instrument_windows();
  g_scene_proxie.surface_panel = false;

  ASSERT_EQ(b.p.window_count, 4);
  const int expected_instrument[] = {1, 3, 4, 6};
  const int expected_type[] = {201, 213, 250, 204};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    gui_window* w = b.p.windows[k];
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parent, nullptr);
    EXPECT_EQ(w->callback, &pad_window_proc);
    EXPECT_EQ(b.p.window_instrument[k], expected_instrument[k]);
    EXPECT_EQ(g_asked[static_cast<std::size_t>(k)].first, expected_type[k]);
    EXPECT_TRUE(g_asked[static_cast<std::size_t>(k)].second) << "the marine flag";
    // The callback built its content at once; the frame controls are hidden except on the
    // plug-in's window.
    ASSERT_EQ(w->rect_count, 2);
    EXPECT_EQ(w->rect_at(2)->visible, expected_type[k] == 250);
  }
  EXPECT_EQ(b.p.windows[4], nullptr);
  EXPECT_EQ(b.p.readout_count, 1);
  EXPECT_EQ(b.p.adf_slot, 5);
  int opened = 0;
  for (const heard_event& e : g_heard_events) opened += e.event == gui_event::open;
  EXPECT_EQ(opened, 4);
}

TEST_F(PanelWindows, AnEmptyCallbackEntryMakesAnEmptyWindow) {
  g_instrument_window_callbacks.of_type = nullptr;
  add_plate(206, "dgnav", 0, 0, 1).type = 206;
  b.p.rebuild_instrument_windows();
  ASSERT_EQ(b.p.window_count, 1);
  EXPECT_EQ(b.p.windows[0]->callback, nullptr);
  EXPECT_EQ(b.p.windows[0]->rect_count, 0);
}

std::vector<std::string> g_order;

TEST_F(PanelWindows, APluginsNameAndPanelAreHandedToItsWindowWhileItIsBuilt) {
  g_order.clear();
  static const panel_bindings* handed_values = nullptr;
  g_instrument_window_callbacks.of_type = [](int, bool) -> gui_window_proc {
    return [](gui_window* w, int event) {
      const auto* h = static_cast<const plugin_handover*>(w->user_object[0]);
      if (h) handed_values = h->bindings;
      g_order.push_back("event " + std::to_string(event) + (h ? std::string(" ") + h->name : std::string()));
    };
  };
  add_plate(250, "dll_gauge", 0, 0, 1).type = 250;
  add_plate(212, "dgatti", 0, 0, 1).type = 212;
  b.p.rebuild_instrument_windows();
  // Only the plug-in's window gets the hand-over, and only while it is built.
  EXPECT_EQ(g_order, (std::vector<std::string>{"event 0 dll_gauge", "event 0"}));
  EXPECT_EQ(handed_values, &b.p.bindings);
  ASSERT_EQ(b.p.window_count, 2);
  EXPECT_EQ(b.p.windows[0]->user_object[0], nullptr);
}

TEST_F(PanelWindows, RebuildingClosesEachWindowOnceAndMakesThemAgainInTheNewOrder) {
  add_plate(201, "dgmap", 0, 0, 1).type = 201;
  add_plate(8, "speed", 0, 0, 1);
  add_plate(202, "dggps", 0, 0, 1).type = 202;
  b.p.rebuild_instrument_windows();
  ASSERT_EQ(b.p.window_count, 2);
  gui_window* first = b.p.windows[0];
  gui_window* second = b.p.windows[1];
  second->open = false;  // out of view when the rebuild comes
  g_heard_events.clear();

  b.p.remove_instrument(0);
  int closes_first = 0, closes_second = 0, opens = 0;
  for (const heard_event& e : g_heard_events) {
    closes_first += e.window == first && e.event == gui_event::close;
    closes_second += e.window == second && e.event == gui_event::close;
    opens += e.event == gui_event::open;
  }
  EXPECT_EQ(closes_first, 1);
  EXPECT_EQ(closes_second, 1);
  EXPECT_EQ(opens, 1);
  ASSERT_EQ(b.p.window_count, 1);
  EXPECT_EQ(b.p.window_instrument[0], 1) << "the GPS moved up one place";
  EXPECT_EQ(b.p.windows[1], nullptr);

  g_heard_events.clear();
  b.p.unload();
  ASSERT_EQ(g_heard_events.size(), 1u);
  EXPECT_EQ(g_heard_events[0].event, gui_event::close);
  EXPECT_EQ(b.p.window_count, 0);
}

TEST_F(PanelWindows, ReleasingEndsTheDragInEveryWindow) {
  add_plate(201, "dgmap", 0, 0, 1).type = 201;
  b.p.rebuild_instrument_windows();
  gui_window& w = *b.p.windows[0];
  w.current_rect = 1;
  b.p.picked_window = 1;
  b.p.release_pick();
  EXPECT_EQ(w.current_rect, 0);
  EXPECT_EQ(b.p.picked_window, 0);
}

}  // namespace
