// The menu bar worked with the pointer: every entry opens its window as its menu says (the
// Situation, Change and Options entries alone, the others beside what is open), the Design
// entries toggle or hand the root to an editor, and an entry whose window is not registered,
// another event or a rect that is no entry does nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialogs_fixture.h"
#include "gui/draw_2d.h"
#include "net/game_messages.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "world/scene_proxie.h"

namespace {

// Each test gets a bar already built by start_menu_bar and may overwrite any slot of g_gui.procs,
// because the whole table is copied before the test and put back after it. The copy covers that
// table alone; the slots in g_scene.windows are not part of it.
class MenuBar : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    // Taken after the base set-up, so it holds whatever that registered, and before a test body
    // can write to a slot.
    saved_procs_ = g_gui.procs;
    start_menu_bar();
  }
  void TearDown() override {
    g_gui.procs = saved_procs_;
    dialogs_test::TearDown();
  }
  // A dialog already open when the entry is chosen (the Sound window).
  void open_other_dialog() {
    // The Sound slot is filled as well as the window opened, so the dialog is one the program
    // knows by its registration. The call log is cleared last, so calls() later holds only what
    // the chosen entry caused.
    g_gui.procs.sound_properties = recording_proc<'S'>;
    root.open_child(recording_proc<'S'>, 0);
    gui_calls().clear();
  }
  gui_window_procs saved_procs_;
};

TEST_F(MenuBar, BuildsSevenTitlesAlongTheTopEdgeAndLeavesMenuMode) {
  // Set to true first, so that the false below can only come from the open event. SetUp has built
  // the bar once already; seven children after a second open mean the menus are replaced, not
  // added to.
  g_app.in_menu = true;
  root.send(gui_event::open);
  EXPECT_FALSE(g_app.in_menu);
  EXPECT_EQ(root.style, style_menu_bar);
  ASSERT_EQ(root.child_count, 7);
  const char* titles[] = {"Situation", "Change", "Tools", "Design", "Network", "Options", "Help"};
  int i = 0;
  // Rects are numbered from 1 up to and including rect_count. The root also owns the hot zone,
  // which is why other kinds are skipped and i counts titles only.
  for (int r = 1; r <= root.rect_count; ++r) {
    const gui_rect* t = root.rect_at(r);
    if (t->kind != kind_menu_item) continue;
    EXPECT_STREQ(t->text, titles[i]);
    // Titles stand 0.3 apart from the left edge: Tools, with i = 2, starts at -0.4 and Help, with
    // i = 6, at 0.8.
    EXPECT_FLOAT_EQ(t->x1, -1 + 0.3f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(t->y1, 0.9f);
    ++i;
  }
  EXPECT_EQ(i, 7);
}

// ---------------------------------------------------------------- the table of entries

struct entry_case {
  // Menus count from 0 and entries from 1. Children count from 1, and rect 1 of a menu is its hot
  // zone, so both get one added on lookup: Radar, {2, 3}, is rect 4 of child 3.
  int menu, entry;
  // Serves both as the text expected in the menu and as the test's name, so it must be unique in
  // the table and hold only letters, digits or underscores.
  const char* caption;
  gui_window_proc* slot;  // where the entry's window is registered
  bool alone;             // the dialogs open before are closed first
};
// GoogleTest finds this by argument-dependent lookup and prints the caption on a failure instead
// of the struct's raw bytes.
void PrintTo(const entry_case& c, std::ostream* os) { *os << c.caption; }

// References, not copies: an address taken through them in the table below is that of the live
// slot, so writing to it registers a window with the program itself.
gui_window_procs& P = g_gui.procs;
scene::window_table& S = g_scene.windows;

// Holds the entries that simply open a registered window. The gaps in the numbering, such as {0,
// 3}, {4, 2} and {6, 2}, and all of menu 3 behave differently and have tests of their own.
// Position and Map share the chart_map slot and differ only in whether the other dialogs are
// closed.
const entry_case entry_cases[] = {
    {0, 1, "Load", &P.load_situation, true},        {0, 2, "Save", &P.save_situation, true},
    {1, 1, "Vehicle", &P.select_vehicles, true},    {1, 2, "Weather", &P.weather_and_time, true},
    {1, 3, "Position", &S.chart_map, true},         {1, 4, "Views", &P.vehicle_views, true},
    {1, 5, "Animals", &P.select_animals, true},     {1, 6, "Water", &P.water_settings, true},
    {1, 7, "Land", &P.land_settings, true},         {1, 8, "Scripts", &P.script_manager, true},
    {1, 9, "Replay", &P.instant_replay, true},      {2, 1, "Map", &S.chart_map, false},
    {2, 2, "GPS", &S.gps, false},                   {2, 3, "Radar", &S.radar, false},
    {2, 4, "Sonar", &S.sonar, false},               {2, 5, "Camera", &S.external_camera, false},
    {2, 6, "Panels", &S.panel_selection, false},    {2, 7, "Parts", &P.vehicle_parts, false},
    {2, 8, "Sails", &P.sails_panel, false},         {2, 9, "Docking", &P.docking_panel, false},
    {2, 10, "Lights", &P.lights_panel, false},      {2, 11, "Telescope", &S.telescope, false},
    {2, 12, "Weapons", &P.weapons_panel, false},    {4, 1, "Connect", &P.netplay, false},
    {4, 4, "NMEA", &P.nmea_output, false},          {4, 5, "Router", &P.router_settings, false},
    {5, 1, "Video", &P.video_graphics, true},       {5, 2, "Sound", &P.sound_properties, true},
    {5, 3, "Joystick", &P.joystick_properties, true}, {5, 4, "Keyboard", &P.keyboard_buttons, true},
    {5, 5, "Graphics", &P.graphic_settings, true},  {6, 1, "Keys", &P.keys_and_controls, false},
};

class MenuEntry : public MenuBar, public ::testing::WithParamInterface<entry_case> {};

TEST_P(MenuEntry, OpensItsWindowAloneOrBesideTheOpenOnes) {
  const entry_case& c = GetParam();
  // Must come before the slot is written: it fills sound_properties, and in the Sound case the
  // next line has to replace that with the 'W' window. The other way round, choosing Sound would
  // bring up 'S'.
  open_other_dialog();
  *c.slot = recording_proc<'W'>;
  const gui_window* menu = root.child_at(c.menu + 1);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->rect_at(c.entry + 1), nullptr);
  EXPECT_STREQ(menu->rect_at(c.entry + 1)->text, c.caption);
  choose(c.menu, c.entry);
  EXPECT_TRUE(is_open(recording_proc<'W'>));
  // Load has alone set, so 'S' must be gone; Radar has it clear, so 'S' must still be there.
  EXPECT_EQ(child(recording_proc<'S'>) != nullptr, !c.alone);
  // The window opens at once, inside choose, and leaves no request for dispatch_request.
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
  // Chosen again: beside the others, the open window comes to the front; alone, it goes with the
  // other dialogs and opens anew.
  gui_calls().clear();
  // 'S' cannot appear in the log of the alone case, since the first choice has already closed it.
  choose(c.menu, c.entry);
  if (c.alone)
    EXPECT_EQ(calls(), (std::vector<gui_call>{{"W", gui_event::close}, {"W", gui_event::open}}));
  else
    EXPECT_EQ(calls(), (std::vector<gui_call>{{"W", gui_event::reshown}}));
  EXPECT_TRUE(is_open(recording_proc<'W'>));
}

INSTANTIATE_TEST_SUITE_P(Entries, MenuEntry, ::testing::ValuesIn(entry_cases),
                         [](const ::testing::TestParamInfo<entry_case>& i) { return std::string(i.param.caption); });

// Exit opens quit_window_proc directly, with no slot to register, so it cannot be a row of the
// table above.
TEST_F(MenuBar, ExitAsksAloneAndHoldsTheSimulation) {
  open_other_dialog();
  choose(0, 3);
  EXPECT_TRUE(is_open(quit_window_proc));
  EXPECT_EQ(child(recording_proc<'S'>), nullptr);
  EXPECT_TRUE(g_app.paused);
}

TEST_F(MenuBar, AboutOpensBesideTheOpenDialogs) {
  open_other_dialog();
  choose(6, 3);
  EXPECT_TRUE(is_open(about_window_proc));
  EXPECT_NE(child(recording_proc<'S'>), nullptr);
}

TEST_F(MenuBar, AnEntryWhoseWindowIsNotRegisteredDoesNothing) {
  open_other_dialog();
  // Between them these slots cover an alone entry, one that opens beside the others, a toggle and
  // two that hand over the root, since each kind could check its slot at a different point.
  g_gui.procs.load_situation = g_gui.procs.joystick_properties = g_gui.procs.scenery_design = nullptr;
  g_gui.procs.texture_design = g_gui.procs.elevation_editor = nullptr;
  g_scene.windows.gps = nullptr;
  const int children = root.child_count;
  for (auto [menu, entry] : {std::pair{0, 1}, std::pair{5, 3}, std::pair{2, 2}, std::pair{3, 7}, std::pair{3, 1},
                             std::pair{3, 3}}) {
    choose(menu, entry);
    // An unchanged count, with 'S' still open at the end, shows that Load and Joystick look at
    // their slot before closing the other dialogs, not after.
    EXPECT_EQ(root.child_count, children) << menu << " " << entry;
  }
  // Scenery and Elevations would have left a request and set in_menu, had they acted.
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
  EXPECT_FALSE(g_app.in_menu);
  EXPECT_TRUE(is_open(recording_proc<'S'>));
}

TEST_F(MenuBar, OnlyAReleasedEntryActs) {
  g_gui.procs.load_situation = recording_proc<'L'>;
  gui_window* situation = root.child_at(1);
  // A press, a tick or a wheel on an entry; a release on the hot zone or past the last entry.
  situation->current_rect = 2;
  // The menu's procedure is called directly, so event and rect can be paired in ways the pointer
  // would not produce.
  for (int event : {gui_event::pressed, gui_event::tick, gui_event::wheel_up, gui_event::confirm})
    situation_menu_proc(situation, event);
  for (int rect : {1, situation->rect_count, situation->rect_count + 1, 0}) {
    situation->current_rect = rect;
    situation_menu_proc(situation, gui_event::released);
  }
  // One check for both loops: had any of the eight calls acted as Load, its window would be open
  // here.
  EXPECT_EQ(child(recording_proc<'L'>), nullptr);
  // The counterpart: the same rect with a release does open the window, so the earlier silence
  // came from the event or the rect and not from the registration.
  situation->current_rect = 2;
  situation_menu_proc(situation, gui_event::released);
  EXPECT_TRUE(is_open(recording_proc<'L'>));
}

// ---------------------------------------------------------------- design

TEST_F(MenuBar, TerrainAndVegetationToggleTheirWindowAndReplaceEachOther) {
  g_gui.procs.texture_design = recording_proc<'T'>;
  g_gui.procs.vegetation_design = recording_proc<'V'>;
  // Switched on first so that opening the terrain window can be seen to hide the panel.
  g_app.show_panel = true;
  choose(3, 1);
  EXPECT_TRUE(is_open(recording_proc<'T'>));
  EXPECT_FALSE(g_app.show_panel);
  choose(3, 1);
  EXPECT_FALSE(is_open(recording_proc<'T'>));
  // Opened a third time so that 'T' is showing when Vegetation is chosen; otherwise its absence
  // afterwards would prove nothing.
  choose(3, 1);
  choose(3, 2);
  EXPECT_EQ(child(recording_proc<'T'>), nullptr);
  EXPECT_TRUE(is_open(recording_proc<'V'>));
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
}

TEST_F(MenuBar, ObjectsTogglesTheObjectDesigner) {
  g_gui.procs.object_design = recording_proc<'O'>;
  choose(3, 5);
  EXPECT_TRUE(is_open(recording_proc<'O'>));
  choose(3, 5);
  EXPECT_FALSE(is_open(recording_proc<'O'>));
}

// The three flags are the answers given to the menu's questions about the current vehicle; window
// is the slot it should then pick. A member pointer names the slot without tying the row to one
// table, and the test applies it to g_gui.procs.
struct vehicle_window_case {
  const char* name;
  bool vehicle, elements, components;
  gui_window_proc gui_window_procs::*window;
};
void PrintTo(const vehicle_window_case& c, std::ostream* os) { *os << c.name; }

class DesignVehicle : public MenuBar, public ::testing::WithParamInterface<vehicle_window_case> {
 protected:
  // The test's lambdas refer to locals of its body, so they must not stay installed once it has
  // ended. The originals go back before the base fixtures are torn down.
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.has_current_vehicle = saved_[0];
    w.current_vehicle_has_elements = saved_[1];
    w.current_vehicle_has_components = saved_[2];
    MenuBar::TearDown();
  }
  // Filled when the fixture is constructed, before SetUp and the test body, so these are the hooks
  // as they were before the test replaced them.
  std::function<bool()> saved_[3] = {g_scene_proxie.has_current_vehicle, g_scene_proxie.current_vehicle_has_elements,
                                     g_scene_proxie.current_vehicle_has_components};
};

TEST_P(DesignVehicle, TogglesTheWindowThatFitsTheCurrentVehicle) {
  const vehicle_window_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.has_current_vehicle = [&] { return c.vehicle; };
  w.current_vehicle_has_elements = [&] { return c.elements; };
  w.current_vehicle_has_components = [&] { return c.components; };
  gui_window_procs& p = g_gui.procs;
  // Four different procedures, so that opening the wrong window cannot compare equal to the right
  // one.
  p.new_vehicle = recording_proc<'N'>;
  p.vehicle_properties = recording_proc<'P'>;
  p.vehicle_elements = recording_proc<'E'>;
  p.add_components = recording_proc<'C'>;
  choose(3, 6);
  // Seven menus plus exactly one window.
  ASSERT_EQ(root.child_count, 8);
  EXPECT_EQ(root.last_child()->callback, p.*c.window);
  choose(3, 6);
  EXPECT_FALSE(root.last_child()->open);
}

// Each row turns on one more flag, which fixes the precedence: components win over elements,
// elements over plain properties, and with no vehicle the new-vehicle window opens.
INSTANTIATE_TEST_SUITE_P(
    Vehicles, DesignVehicle,
    ::testing::Values(vehicle_window_case{"none", false, false, false, &gui_window_procs::new_vehicle},
                      vehicle_window_case{"plain", true, false, false, &gui_window_procs::vehicle_properties},
                      vehicle_window_case{"elements", true, true, false, &gui_window_procs::vehicle_elements},
                      vehicle_window_case{"components", true, true, true, &gui_window_procs::add_components}),
    [](const ::testing::TestParamInfo<vehicle_window_case>& i) { return std::string(i.param.name); });

TEST_F(MenuBar, SceneryAndTitlesAreRequestsTheEditorTakingTheRoot) {
  g_gui.procs.scenery_design = recording_proc<'D'>;
  g_gui.procs.scenery_map = recording_proc<'M'>;
  // Entry 8 only leaves its request and stays out of menu mode. It is not dispatched here: the
  // next choice replaces 54 with 12.
  choose(3, 8);
  EXPECT_EQ(g_draw_2d.g_gui_request, 54);
  EXPECT_FALSE(g_app.in_menu);
  choose(3, 7);
  EXPECT_EQ(g_draw_2d.g_gui_request, 12);
  EXPECT_TRUE(g_app.in_menu);
  // No situation file is written for the scenery editor.
  EXPECT_FALSE(tree.exists("situations/# Last Position.txt"));
  // The choice by itself does not change the root; the editor takes it over when the pending
  // request is dispatched.
  root.dispatch_request();
  EXPECT_EQ(root.callback, recording_proc<'D'>);
}

TEST_F(MenuBar, ElevationsAndTexturesSaveThePositionHandTheEditorItsViewAndTakeTheRoot) {
  tree.folder("situations");
  // No device: the position is written without its picture.
  g_app.device.reset();
  int views = 0;
  float pitch = 0, heading = 0;
  // Stands in for the editor's side of the link: it counts the calls and keeps the two angles,
  // ignoring the first three arguments.
  g_dialog_links.set_scenery_editor_view = [&](float, float, float, float p, float h) {
    ++views;
    pitch = p;
    heading = h;
  };
  // Without its editor the entry does nothing: nothing is written, the situation runs on.
  g_gui.procs.elevation_editor = g_gui.procs.texture_editor = nullptr;
  choose(3, 3);
  choose(3, 4);
  EXPECT_EQ(views, 0);
  EXPECT_FALSE(tree.exists("situations/# Last Position.txt"));
  EXPECT_FALSE(g_app.in_menu);
  struct row {
    int entry, request;
    gui_window_proc gui_window_procs::*editor;
  } rows[] = {{3, 13, &gui_window_procs::elevation_editor}, {4, 14, &gui_window_procs::texture_editor}};
  for (const row& r : rows) {
    // In the second round the root still belongs to the first editor, so the bar has to be started
    // again before an entry can be chosen.
    start_menu_bar();
    g_gui.procs.*r.editor = recording_proc<'E'>;
    // Angles other than zero, so that pitch and heading left at their initial 0 would not pass.
    g_scene.main_camera.set_orientation(0.5f, -0.2f, 0);
    choose(3, r.entry);
    // One call for each round: entry 3 gives 1 and entry 4 gives 2.
    EXPECT_EQ(views, r.entry - 2);
    EXPECT_NEAR(heading, g_scene.main_camera.get_heading(), 1e-5f);
    EXPECT_NEAR(pitch, g_scene.main_camera.get_pitch(), 1e-5f);
    EXPECT_TRUE(tree.exists("situations/# Last Position.txt"));
    EXPECT_EQ(g_draw_2d.g_gui_request, r.request);
    EXPECT_TRUE(g_app.in_menu);
    root.dispatch_request();
    EXPECT_EQ(root.callback, recording_proc<'E'>);
    // Flag and file are both reset so that the second round has to produce them itself. The
    // forget_listings call follows a change the test made to the folder directly, as it does where
    // the manual's page is created.
    g_app.in_menu = false;
    std::filesystem::remove(tree.root() + "/situations/# Last Position.txt");
    platform::forget_listings();
  }
  // The camera is global, so it is turned back for the tests that follow.
  g_scene.main_camera.set_orientation(0, 0, 0);
}

// ---------------------------------------------------------------- network and help

TEST_F(MenuBar, PingSendsOneMessageToEveryPlayerOnlyInAConnectedSession) {
  struct sent {
    int type, destination;
  };
  std::vector<sent> messages;
  // Takes the place of the network: the message type is read from the header, the first four bytes
  // in little-endian order, and the last argument is ignored.
  g_net_session.transmit = [&](std::span<const std::uint8_t> m, int destination, bool) {
    messages.push_back({net::header_type(platform::load_le32(m.data())), destination});
  };
  g_net_session.active = g_net_session.connected = false;
  choose(4, 3);
  EXPECT_TRUE(messages.empty());
  g_net_session.active = g_net_session.connected = true;
  choose(4, 3);
  // A single message addressed to all_players, not one for each player. The assertion also guards
  // the indexing below.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, net::ping_request);
  EXPECT_EQ(messages[0].destination, net_session::all_players);
}

TEST_F(MenuBar, ChatOpensTheChatLineWithTheKeyboardOnIt) {
  // A lambda without captures converts to a plain window procedure, so the slot's value can also
  // be used to find the window. It only builds an edit field; putting the keyboard on it is left
  // to the code under test, which the g_editing checks rely on.
  g_scene.windows.chat_input = [](gui_window* w, int event) {
    if (event != gui_event::open) return;
    w->set_frame(-0.5f, -0.1f, 0.5f, 0.1f, style_dialog);
    w->add_rect();
    w->last_rect()->set_geometry(-0.4f, -0.05f, 0.4f, 0.05f, kind_edit_field);
  };
  choose(4, 2);
  ASSERT_NE(child(g_scene.windows.chat_input), nullptr);
  EXPECT_TRUE(g_editing);
  EXPECT_EQ(g_edit_window, child(g_scene.windows.chat_input));
}

TEST_F(MenuBar, ManualOpensTheHelpPageOfTheProgramFolder) {
  choose(6, 2);
  // Without the page nothing is opened and the log names the missing file. Once it exists, its
  // full path is handed over and no window is added to the root.
  EXPECT_TRUE(opened.empty());
  EXPECT_NE(g_app.log_text.find("help\\index.htm is missing"), std::string::npos);
  tree.file("help/index.htm", "<html></html>");
  platform::forget_listings();
  choose(6, 2);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], tree.root() + "/help/index.htm");
  EXPECT_EQ(root.child_count, 7);
}

// ---------------------------------------------------------------- rebuilding

TEST_F(MenuBar, AResizeRebuildsTheBarForTheNewScreenAndLosesTheDialogs) {
  open_other_dialog();
  // Twice 640 x 480 each way, so the root spans -2 .. 2 instead of -1 .. 1.
  make_device(1280, 960);
  root.fit_to_viewport();
  EXPECT_EQ(child(recording_proc<'S'>), nullptr);
  ASSERT_EQ(root.child_count, 7);
  // Half width 2: the last title starts 1.8 right of the left edge, at the top 2.
  const gui_rect* help = root.find_last_rect(kind_menu_item);
  EXPECT_NEAR(help->x1, -2 + 1.8f, 1e-5f);
  EXPECT_FLOAT_EQ(help->y2, 2);
  // The hot zone keeps its depth of 0.4 and does not grow with the screen: its lower edge is at
  // 1.6.
  EXPECT_NEAR(root.find_rect(kind_hot_zone)->y1, 2 - 0.4f, 1e-5f);
}

TEST_F(MenuBar, RequestElevenAfterADisplayChangeLeavesMenuModeAndReopensTheVideoWindow) {
  g_gui.procs.video_graphics = recording_proc<'V'>;
  // Set to true beforehand so that the dispatch can be seen to clear it. The request number is
  // written directly, as no menu entry is involved.
  g_app.in_menu = true;
  g_draw_2d.g_gui_request = 11;
  root.dispatch_request();
  EXPECT_EQ(root.callback, menu_bar_window_proc);
  EXPECT_FALSE(g_app.in_menu);
  EXPECT_TRUE(is_open(recording_proc<'V'>));
}

}  // namespace
