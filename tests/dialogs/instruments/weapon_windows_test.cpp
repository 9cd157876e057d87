// The aviation radar and the weapons panel worked through the main window's mouse messages on
// vehicles of the program's scene: the radar's ranges and targets, where its scope puts the
// other vehicles and what it writes of the target; the panel's station steps, texts, markers and
// firing, and a panel that follows the vehicle rather than its slot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/instruments/weapon_windows.h"
#include "dialogs/network/net_windows.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "vehicle/weapons/weapon_station.h"

namespace weapon_windows_test {

namespace ww = weapon_windows;
constexpr float pi = 3.14159265f;
constexpr float nm = 1852;

// A station of the test's own: a name, a place, rounds, a guided lock and a shot that flies.
struct station : weapon_station {
  std::string name;
  vec3 at{0, 0, 0};
  bool empty = false, guided = false, flying = false;
  int held = 10, used = 0;
  frame* locked = nullptr;
  const char* weapon_name() const override { return name.c_str(); }
  bool is_empty() const override { return empty; }
  bool is_guided() const override { return guided; }
  bool has_target() const override { return locked != nullptr; }
  frame* target_frame() const override { return locked; }
  int rounds_used() const override { return used; }
  int rounds_held() const override { return held; }
  vec3 station_position() const override { return at; }
  bool shot_in_flight() const override { return flying; }
  void fire() override {
    flying = true;
    ++used;
  }
};

class WeaponWindows : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    ww::radar() = {};
    own = &add_vehicle("jet", {});
    own->type = vehicle_type::airplane;
    own->user_controlled = 1;
    own->heading = 0;
  }
  // Another vehicle `east` and `north` metres from the origin, heading `heading`.
  vehicle& other(const char* name, float east, float north, float heading = 0) {
    vehicle* keep = g_scene.current_vehicle;
    vehicle& v = add_vehicle(name, {});
    g_scene.current_vehicle = keep;
    v.user_controlled = 0;
    place(v, east, north);
    v.heading = heading;
    return v;
  }
  static void place(vehicle& v, float east, float north) {
    v.mass_frame->set_position(east, 0, north);
    v.mass_frame->update_world();
  }
  station& give_station(vehicle& v, const char* name, vec3 at) {
    auto* s = new station;  // the vehicle owns its stations
    s->name = name;
    s->at = at;
    v.stations[v.station_count++] = s;
    return *s;
  }
  static ww::radar_picture plan() { return ww::plan_radar(g_scene, ww::radar(), 0, 0, 0); }
  static gui_window* list_of(gui_window* w) { return w->child_at(1); }

  vehicle* own = nullptr;
};

TEST_F(WeaponWindows, RadarRangesStepThroughTheTableAndStopAtItsEnds) {
  gui_window* w = open(aviation_radar_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(ww::radar().range, 1);
  const struct {
    const char* button;
    int times;
    float range;
  } steps[] = {{"Z OUT", 1, 2}, {"Z IN", 2, 0.5f}, {"Z IN", 1, 0.25f}, {"Z IN", 3, 0.25f}, {"Z OUT", 12, 100}};
  for (const auto& s : steps) {
    for (int i = 0; i < s.times; ++i) press(w, s.button);
    EXPECT_FLOAT_EQ(ww::radar().range, s.range) << s.button << " x" << s.times;
    EXPECT_FLOAT_EQ(ww::radar_ranges[static_cast<std::size_t>(ww::radar().range_index)], ww::radar().range);
  }
}

TEST_F(WeaponWindows, RadarTargetsCycleRoundTheSceneFromTheFirstOtherVehicle) {
  other("tanker", 0, 1000);
  other("fighter", 1000, 0);
  gui_window* w = open(aviation_radar_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ww::radar().target, 1);  // the first vehicle the user does not drive
  const struct {
    const char* button;
    int target;
  } steps[] = {{"PREV", 0}, {"PREV", 2}, {"NEXT", 0}, {"NEXT", 1}, {"CLEAR", -1}, {"NEXT", 0}, {"CLEAR", -1}, {"PREV", 2}};
  for (const auto& s : steps) {
    press(w, s.button);
    EXPECT_EQ(ww::radar().target, s.target) << s.button;
  }
  // Shown again, it chooses again.
  w->send(gui_event::reshown);
  EXPECT_EQ(ww::radar().target, 1);
}

TEST_F(WeaponWindows, RadarOfTheUserAloneHasNoTargetAndNothingPlotted) {
  gui_window* w = open(aviation_radar_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ww::radar().target, g_scene.vehicle_count);
  const ww::radar_picture p = plan();
  EXPECT_TRUE(p.blips.empty());
  EXPECT_TRUE(p.texts.name.empty());
  EXPECT_TRUE(p.texts.distance.empty());
}

// The scope is heading-up: what lies ahead is straight above the centre, to the right on the
// right, behind below; a nautical mile is (hh - 0.05) / range units up and 0.75 of that across.
TEST_F(WeaponWindows, RadarPlotsEachVehicleWhereItLiesFromTheNose) {
  ww::radar().range = 2;
  const struct {
    float heading_deg, east, north;
    float across, up;  // nautical miles on the scope
  } cases[] = {
      {0, 0, nm, 0, 1},        // north, flying north: ahead
      {0, nm, 0, 1, 0},        // east: right
      {90, nm, 0, 0, 1},       // east, flying east: ahead
      {90, 0, nm, -1, 0},      // north, flying east: left
      {30, -0.5f * nm, -0.8660254f * nm, 0, -1},  // behind a heading of 30
  };
  vehicle& v = other("tanker", 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading_deg);
    own->heading = c.heading_deg / 57.29578f;
    place(v, c.east, c.north);
    const ww::radar_picture p = plan();
    ASSERT_EQ(p.blips.size(), 1u);
    const float s = (p.scope.hh() - 0.05f) / 2;
    EXPECT_NEAR(p.blips[0].x, p.scope.cx() + 0.75f * c.across * s, 1e-4f);
    EXPECT_NEAR(p.blips[0].y, p.scope.cy() + c.up * s, 1e-4f);
  }
}

TEST_F(WeaponWindows, RadarDescribesItsTargetAtAnyDistanceAndPlotsItOnlyWithinRange) {
  vehicle& t = other("tanker", 0, 3 * nm, pi / 2);
  t.speed = 100;      // 194 kts
  t.altitude = 3048;  // 10.0 kft
  ww::radar().range = 2;
  ww::radar().target = 1;
  ww::radar_picture p = plan();
  EXPECT_TRUE(p.blips.empty());
  EXPECT_EQ(p.texts.name, "tanker");
  EXPECT_EQ(p.texts.speed, "194 kts");
  EXPECT_EQ(p.texts.altitude, "10.0 kft");
  EXPECT_EQ(p.texts.distance, "3.0 nm 0 ~");
  EXPECT_TRUE(p.texts.lock.empty());
  // A height that rounds to zero shows without a sign.
  for (auto [metres, shown] : {std::pair{-10.0f, "0.0 kft"}, std::pair{-20.0f, "-0.1 kft"}}) {
    t.altitude = metres;
    EXPECT_EQ(plan().texts.altitude, shown) << metres;
  }

  ww::radar().range = 5;
  place(t, 3 * nm, 0);
  p = plan();
  ASSERT_EQ(p.blips.size(), 1u);
  EXPECT_TRUE(p.blips[0].target);
  EXPECT_EQ(p.texts.distance, "3.0 nm 90 ~");
  // The course line leaves the point along the target's own heading on the scope (east: right).
  EXPECT_NEAR(p.blips[0].end_x - p.blips[0].x, 0.06f, 1e-4f);
  EXPECT_NEAR(p.blips[0].end_y - p.blips[0].y, 0, 1e-4f);
}

TEST_F(WeaponWindows, RadarShowsTheLockOfTheSelectedGuidedStationOnTheTarget) {
  vehicle& t = other("tanker", 0, nm);
  vehicle& u = other("fighter", nm, 0);
  station& missile = give_station(*own, "aim9", {});
  give_station(*own, "gun", {});
  ww::radar().target = 1;
  const struct {
    bool guided;
    int selected;
    frame* locked;
    const char* lock;
  } cases[] = {{true, 1, t.mass_frame, "aim9 - LOCK ON"},
               {false, 1, t.mass_frame, ""},
               {true, 2, t.mass_frame, ""},
               {true, 1, u.mass_frame, ""},
               {true, 0, t.mass_frame, ""}};
  for (const auto& c : cases) {
    missile.guided = c.guided;
    missile.locked = c.locked;
    own->station_selected = c.selected;
    EXPECT_EQ(plan().texts.lock, c.lock) << c.guided << " " << c.selected;
  }
}

TEST_F(WeaponWindows, RadarSwapsToTheWeaponsPanelThroughItsRequest) {
  g_gui.procs.aviation_radar = aviation_radar_window_proc;
  g_gui.procs.weapons_panel = weapons_panel_window_proc;
  gui_window* w = open(aviation_radar_window_proc);
  ASSERT_NE(w, nullptr);
  press(w, "WEAPN");
  EXPECT_FALSE(w->open);
  g_gui.dispatch_request();
  const gui_window* panel = window(weapons_panel_window_proc);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->open);
}

TEST_F(WeaponWindows, StationStepsStopAtTheEndsAndTheListFollows) {
  for (const char* n : {"gun", "aim9", "aim9", "bomb"}) give_station(*own, n, {});
  gui_window* w = open(weapons_panel_window_proc);
  ASSERT_NE(w, nullptr);
  lay_out_window(w);
  ASSERT_EQ(lines(list_of(w)), (std::vector<std::string>{"gun", "aim9", "aim9", "bomb"}));
  const struct {
    const char* button;
    int times, selected;
  } steps[] = {{"NEXT", 1, 1}, {"NEXT", 5, 4}, {"PREV", 2, 2}, {"CLEAR", 1, 0}, {"PREV", 1, 0}};
  for (const auto& s : steps) {
    for (int i = 0; i < s.times; ++i) press(w, s.button);
    EXPECT_EQ(own->station_selected, s.selected) << s.button << " x" << s.times;
    EXPECT_EQ(list_of(w)->selected_list_index(), s.selected - 1);
  }
  // A line released selects its station, counted from 1.
  click_line(list_of(w), 2);
  EXPECT_EQ(own->station_selected, 3);
}

TEST_F(WeaponWindows, StationTextsCountFromZeroAndMarkTheSelectedOne) {
  station& gun = give_station(*own, "gun", {0, 0, 2});
  gun.held = 40;
  gun.used = 3;
  give_station(*own, "", {}).empty = true;
  station& missile = give_station(*own, "aim9", {-3, 0, -1});
  missile.guided = true;
  vehicle& t = other("tanker", 0, nm);
  missile.locked = t.mass_frame;
  own->size = 12;
  gui_window* w = open(weapons_panel_window_proc);
  lay_out_window(w);
  click_line(list_of(w), 2);
  ASSERT_EQ(own->station_selected, 3);

  const ww::weapons_picture p = ww::plan_weapons(own);
  ASSERT_EQ(p.lines.size(), 3u);
  EXPECT_EQ(p.lines[0].text, "0. gun (37)");
  EXPECT_EQ(p.lines[1].text, "1 - [Empty]");
  EXPECT_EQ(p.lines[2].text, "2. aim9 - Locked");
  EXPECT_TRUE(p.lines[2].selected);
  EXPECT_FALSE(p.lines[0].selected);
  ASSERT_EQ(p.markers.size(), 3u);
  EXPECT_EQ(p.markers[0].label, "0");
  EXPECT_EQ(p.markers[1].label, "X");
  EXPECT_TRUE(p.markers[2].selected);
  // An aircraft's markers: x across half the size, z along it, a quarter lower.
  EXPECT_TRUE(p.aircraft);
  EXPECT_NEAR(p.markers[0].x, p.scope.cx(), 1e-5f);
  EXPECT_NEAR(p.markers[0].y, p.scope.cy() + p.scope.hh() * (2.0f / 6) - 0.25f, 1e-5f);
  EXPECT_NEAR(p.markers[2].x, p.scope.cx() - p.scope.hw() * 0.5f, 1e-5f);

  // Not locked once it is not the selected one.
  own->station_selected = 1;
  EXPECT_EQ(ww::plan_weapons(own).lines[2].text, "2. aim9 (10)");
}

TEST_F(WeaponWindows, AVehicleWithoutSizePutsItsMarkersInsideTheScope) {
  own->type = vehicle_type::boat;
  own->size = 0;
  give_station(*own, "gun", {0.2f, 0, 0.4f});
  const ww::weapons_picture p = ww::plan_weapons(own);
  ASSERT_EQ(p.markers.size(), 1u);
  EXPECT_FALSE(p.aircraft);
  EXPECT_TRUE(std::isfinite(p.markers[0].x) && std::isfinite(p.markers[0].y));
  EXPECT_NEAR(p.markers[0].y, p.scope.cy() + p.scope.hh() * 0.8f, 1e-5f);
}

TEST_F(WeaponWindows, ShootFiresTheSelectedStationOnly) {
  station& a = give_station(*own, "gun", {});
  station& b = give_station(*own, "cannon", {});
  gui_window* w = open(weapons_panel_window_proc);
  press(w, "SHOOT");  // nothing selected
  EXPECT_FALSE(a.shot_in_flight() || b.shot_in_flight());
  press(w, "NEXT");
  press(w, "NEXT");
  press(w, "SHOOT");
  EXPECT_FALSE(a.shot_in_flight());
  EXPECT_TRUE(b.shot_in_flight());
  EXPECT_EQ(b.used, 1);
}

TEST_F(WeaponWindows, ThePanelListsTheVehicleNotItsSlot) {
  give_station(*own, "gun", {});
  gui_window* w = open(weapons_panel_window_proc);
  lay_out_window(w);
  EXPECT_EQ(lines(list_of(w)), std::vector<std::string>{"gun"});
  // Another vehicle put into the same slot lists its own stations.
  g_scene.remove_vehicle(0);
  vehicle& next = add_vehicle("bomber", {});
  ASSERT_EQ(next.vehicle_index, 0);
  give_station(next, "bomb", {});
  give_station(next, "bomb", {});
  lay_out_window(w);
  EXPECT_EQ(lines(list_of(w)), (std::vector<std::string>{"bomb", "bomb"}));
  // Without a vehicle the list empties and the buttons do nothing.
  g_scene.current_vehicle = nullptr;
  lay_out_window(w);
  EXPECT_TRUE(lines(list_of(w)).empty());
  press(w, "NEXT");
  EXPECT_EQ(next.station_selected, 0);
}

// The menu rows ("Weapons", "Chat"), the keys, the panel instruments and the requests find the
// windows where link_dialogs registers them.
TEST_F(WeaponWindows, RegisteredForTheMenusKeysInstrumentsAndRequests) {
  g_gui.procs = {};
  g_scene.windows = {};
  link_dialogs();
  const gui_window_procs& p = g_gui.procs;
  const scene::window_table& s = g_scene.windows;
  EXPECT_EQ(p.aviation_radar, aviation_radar_window_proc);
  EXPECT_EQ(p.weapons_panel, weapons_panel_window_proc);
  EXPECT_EQ(p.performance_chart, performance_chart_window_proc);
  EXPECT_EQ(s.aviation_radar, aviation_radar_window_proc);
  EXPECT_EQ(s.weapons_panel, weapons_panel_window_proc);
  EXPECT_EQ(s.navigation_settings, navigation_settings_window_proc);
  EXPECT_EQ(s.hud, hud_window_proc);
  EXPECT_EQ(s.attitude_indicator, attitude_indicator_window_proc);
  EXPECT_EQ(s.chat_input, chat_input_window_proc);
}

}  // namespace weapon_windows_test
