/*
 * Drives the scene's key commands, most often by action number and in some tests by key messages
 * sent through the input handler, and checks what they do to the sim rate, camera, windows,
 * vehicle, status text, speech and click sound. The KeyCommands fixture points the global proxy,
 * input targets and GUI at the test's scene and puts them back afterwards. Fixtures derived from
 * it add a chat line, recorded vehicle operations or the way out to the menu. Commands leave their
 * results in shared globals, so many tests depend on the starting values from SetUp and on the
 * order of their own steps.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/music.h"
#include "platform/speech.h"
#include "platform/window.h"
#include "scene_graph/frame.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

using table_entry = gui_window_proc scene::window_table::*;

// Every entry of the window table, each with a callback of its own.
constexpr table_entry entries[] = {
    &scene::window_table::marine_autopilot, &scene::window_table::aviation_autopilot,
    &scene::window_table::gps,              &scene::window_table::hud,
    &scene::window_table::chart_map,        &scene::window_table::echo_sounder,
    &scene::window_table::sonar,            &scene::window_table::radar,
    &scene::window_table::aviation_radar,   &scene::window_table::telescope,
    &scene::window_table::navigation_settings, &scene::window_table::water_settings,
    &scene::window_table::weather_and_time, &scene::window_table::external_camera,
    &scene::window_table::select_vehicles,  &scene::window_table::vehicle_gallery,
    &scene::window_table::vehicle_parts,    &scene::window_table::sails_panel,
    &scene::window_table::lights_panel,     &scene::window_table::docking_panel,
    &scene::window_table::weapons_panel,    &scene::window_table::panel_selection,
    &scene::window_table::script_manager,   &scene::window_table::instant_replay,
    &scene::window_table::keys_and_controls, &scene::window_table::chat_input,
};
// Taken from the array, so an entry added there gets its callback from fill_table without another
// change.
constexpr int entry_count = sizeof entries / sizeof entries[0];

// A template, so that each number gives a function with an address of its own. Windows are looked
// up by callback, and two table entries sharing one function could not be told apart.
template <int N>
void window_callback(gui_window*, int) {}

// The fold expression writes one assignment per index: entry 0 gets window_callback<0>, entry 1
// gets window_callback<1>, and so on to the last.
template <int... N>
void fill_table(scene::window_table& t, std::integer_sequence<int, N...>) {
  ((t.*entries[N] = window_callback<N>), ...);
}

SDL_Event modifier_event(SDL_Scancode sc, SDL_Keycode sym) {
  SDL_Event e;
  // SDL_Event is a union, so it is zeroed as a whole; fields not set below would otherwise hold
  // garbage. The modifier mask carries Num Lock alone, which leaves the scancode and key symbol to
  // say which key went down.
  std::memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = KMOD_NUM;
  return e;
}

// The test's scene with its click sound loaded, every window entry filled, the GUI root showing
// the simulation screen, a speaking voice, and the keyboard's actions sent to this scene.
class KeyCommands : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_slots_ = g_scene_proxie.scene_sounds;
    // Sounds played through the proxy now land in this scene's slots, whose command logs the tests
    // read.
    g_scene_proxie.scene_sounds = s().sounds.data();
    ASSERT_TRUE(g_sound_manager.init());
    write_scene_sounds();
    s().load_sounds();
    platform::set_null_voices({{"en", "English"}});
    ASSERT_TRUE(g_speech.init());
    // Whatever starting the speech wrote to the log is dropped, so that the tests count only what
    // the commands say.
    platform::clear_null_speech_log();

    saved_targets_ = g_input_manager.targets;
    g_input_manager.init_keyboard_actions();
    // The scene is reached through the static s(), so the lambda captures nothing and can't
    // outlive something it refers to.
    g_input_manager.targets.scene_key_command = [](int a) { s().handle_key_command(a); };
    g_input_manager.targets.view_mouse = &s().mouse;
    g_input_manager.targets.camera_key_action = [](int a) { s().main_camera.apply_key_action(a); };
    saved_style_ = g_gui.style;
    g_gui.style = style_menu_bar;
    fill_table(s().windows, std::make_integer_sequence<int, entry_count>());

    saved_rate_ = g_scene_proxie.sim_rate;
    saved_mode_ = g_scene_proxie.status_mode;
    saved_in_menu_ = g_app.in_menu;
    g_app.in_menu = false;  // the keys command a running situation
    // A fixed start for the status mode, which the switch test follows from 1 to 2 and then to 0.
    g_scene_proxie.status_mode = 1;
    g_scene_proxie.status_text.clear();
    s().main_camera.fov = s().main_camera.fov_value = 0.785f;
    s().main_camera.rate_y = 0;
    // Moves the mark past what loading may have logged, so counting starts at zero.
    clicks();
  }
  void TearDown() override {
    // The windows are removed while the table that supplied their callbacks is still filled; it is
    // emptied a few lines below.
    g_gui.clear();
    gui_drop_focus();
    g_gui.style = saved_style_;
    s().windows = {};
    // Operations set by a test may capture its locals or the fixture, and the current vehicle is
    // often a local of the test body. Both would dangle by now, so they are cleared before the
    // base class takes the scene down.
    s().command_ops = {};
    s().current_vehicle = nullptr;
    g_input_manager.targets = saved_targets_;
    g_scene_proxie.sim_rate = saved_rate_;
    g_scene_proxie.status_mode = saved_mode_;
    g_app.wireframe = g_app.show_panel = g_app.hud_open = false;
    g_app.in_menu = saved_in_menu_;
    g_speech.release();
    platform::set_null_voices({});
    platform::clear_null_speech_log();
    g_scene_proxie.scene_sounds = saved_slots_;
    platform::reset_input_state();
    scene_test::TearDown();
  }

  // Times the click sound started since the last call.
  int clicks() {
    // Only entries after seen_ are looked at, and reading moves the mark. A test can thus check a
    // group of commands, then start the next group from zero without clearing the log.
    const auto* log = s().sounds[4]->buffer->command_log();
    int n = 0;
    for (std::size_t i = seen_; i < log->size(); ++i) n += (*log)[i] == "play once";
    seen_ = log->size();
    return n;
  }
  // The callback is read from the table at the time of the call, so a test that replaces an entry
  // looks for the new callback's window and no longer for the old one's.
  static gui_window* window_of(table_entry e) { return g_gui.find_child_by_callback(s().windows.*e); }
  // Runs the action by its number, bypassing the key table and the message handler. Tests that
  // need those send a key message instead.
  static void command(int action) { s().handle_key_command(action); }
  static const std::string& status() { return g_scene_proxie.status_text; }

  std::size_t seen_ = 0;

 private:
  sound_buffer** saved_slots_ = nullptr;
  input_targets saved_targets_;
  std::int32_t saved_style_ = 0;
  float saved_rate_ = 1;
  int saved_mode_ = 1;
  bool saved_in_menu_ = false;
};

struct rate_case {
  const char* name;
  float start;
  int action;
  float rate;
  const char* text;
};
// GoogleTest calls this to show the parameter in its output; without it a struct appears as raw
// bytes.
void PrintTo(const rate_case& c, std::ostream* os) { *os << c.name; }

class KeyCommandsRate : public KeyCommands, public ::testing::WithParamInterface<rate_case> {};

// The rate is compared with a tolerance, because the ten percent steps are rounded in float. The
// text must match exactly.
TEST_P(KeyCommandsRate, StepsWholeUpToTenAndTenPercentAbove) {
  const rate_case& c = GetParam();
  g_scene_proxie.sim_rate = c.start;
  command(c.action);
  EXPECT_NEAR(g_scene_proxie.sim_rate, c.rate, 1e-3f);
  EXPECT_EQ(status(), c.text);
  EXPECT_EQ(clicks(), 1);
}

// Traced: 1000 raised by ten percent would be 1100 and is cut to 1024; 10.5 lowered by ten percent
// is 9.45, shown as 9. Exactly 10 steps down by one whole, not to 9 by luck of rounding. Going up,
// 2.7 becomes 3 and not 3.7, and a rate under 1 is brought up to 1 by a decrease.
INSTANTIATE_TEST_SUITE_P(KeyCommands, KeyCommandsRate,
                         ::testing::Values(rate_case{"DecreaseAtOneStaysOne", 1, 85, 1, "Sim rate x 1"},
                                           rate_case{"IncreaseCutAt1024", 1000, 86, 1024, "Sim rate x 1024"},
                                           rate_case{"DecreaseAboveTenByTenPercent", 10.5f, 85, 9.45f, "Sim rate x 9"},
                                           rate_case{"DecreaseFromTenIsWhole", 10, 85, 9, "Sim rate x 9"},
                                           rate_case{"IncreaseDropsTheFraction", 2.7f, 86, 3, "Sim rate x 3"},
                                           rate_case{"DecreaseFromTinyRateIsOne", 0.25f, 85, 1, "Sim rate x 1"}),
                         [](const ::testing::TestParamInfo<rate_case>& i) { return std::string(i.param.name); });

TEST_F(KeyCommands, IncreasesFromOneRunWholeThenByTenPercent) {
  g_scene_proxie.sim_rate = 1;
  // The change of rule is at 10: 10 x 1.1 is 11, the same as a whole step, and only the next
  // values show the percentage, 11 x 1.1 = 12.1 and 12.1 x 1.1 = 13.31.
  const float expected[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.1f, 13.31f};
  for (float e : expected) {
    command(86);
    EXPECT_NEAR(g_scene_proxie.sim_rate, e, 1e-3f);
  }
  EXPECT_EQ(status(), "Sim rate x 13");
}

TEST_F(KeyCommands, ZoomStaysWithinItsLimitsAndShowsTheMagnification) {
  camera& c = s().main_camera;
  // One step is 0.01, so 0.015 would fall to 0.005 and is held at 0.01. The second press checks
  // that the limit itself is stable.
  c.fov = 0.015f;
  command(90);
  EXPECT_FLOAT_EQ(c.fov, 0.01f);
  command(90);
  EXPECT_FLOAT_EQ(c.fov, 0.01f);

  c.fov = 0.51f;
  command(90);
  EXPECT_NEAR(c.fov, 0.5f, 1e-5f);
  // The magnification is the normal 0.785 from SetUp divided by the new field of view: 0.785 / 0.5
  // = 1.57, and at the wide limit 0.785 / 2 = 0.39.
  EXPECT_EQ(status(), "Zoom = 1.57");

  c.fov = 1.995f;
  command(91);
  EXPECT_FLOAT_EQ(c.fov, 2.0f);
  command(91);
  EXPECT_FLOAT_EQ(c.fov, 2.0f);
  EXPECT_EQ(status(), "Zoom = 0.39");
  // Five commands and five clicks: a press that changes nothing at a limit still clicks.
  EXPECT_EQ(clicks(), 5);
}

TEST_F(KeyCommands, WorldSwitchesFlipAndSayWhatTheyDid) {
  command(79);
  EXPECT_EQ(g_scene_proxie.status_mode, 2);
  command(79);
  EXPECT_EQ(g_scene_proxie.status_mode, 0);

  command(67);
  EXPECT_TRUE(g_app.wireframe);
  const bool upright = s().main_camera.upright;
  command(70);
  EXPECT_NE(s().main_camera.upright, upright);
  // The app keeps its own copy of the flag, and the two must agree after the flip.
  EXPECT_EQ(g_app.camera_upright, s().main_camera.upright);

  command(80);
  EXPECT_TRUE(s().is_wide_fov());
  EXPECT_EQ(status(), "Wide FOV");

  // Set by hand so that the first press is known to switch off and the second to switch on again.
  g_sound_manager.sound_on = true;
  command(87);
  EXPECT_FALSE(g_sound_manager.sound_on);
  EXPECT_EQ(status(), "Sound Disabled");
  command(87);
  EXPECT_EQ(status(), "Sound Enabled");

  const bool joystick = g_app.use_joystick;
  command(88);
  EXPECT_NE(g_app.use_joystick, joystick);
  // The starting device is whatever the app had, so the expected text is chosen from the state
  // after the flip.
  const char* expected = g_app.use_joystick ? "Joystick Control Enabled" : "Mouse Control Enabled";
  EXPECT_EQ(status(), expected);
  // TearDown does not restore this setting, so the test does it here.
  g_app.use_joystick = joystick;

  const std::vector<std::string> spoken = platform::null_speech_log();
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "speak Sound Disabled"), 1);
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "speak Sound Enabled"), 1);
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), std::string("speak ") + expected), 1);
  // The click while the sound is switched off is not heard.
  EXPECT_EQ(clicks(), 7);
}

TEST_F(KeyCommands, TheSoundSwitchStopsEverySceneSound) {
  g_sound_manager.sound_on = true;
  g_scene_proxie.play_scene_sound(0, 2);
  command(87);
  const auto* log = s().sounds[0]->buffer->command_log();
  // Fatal on purpose: back() on an empty log is undefined.
  ASSERT_FALSE(log->empty());
  EXPECT_EQ(log->back(), "stop");
}

struct window_row {
  const char* name;
  int action;
  table_entry entry;
};
void PrintTo(const window_row& c, std::ostream* os) { *os << c.name; }

class KeyCommandsWindow : public KeyCommands, public ::testing::WithParamInterface<window_row> {};

// Three presses open, close and open again. The pointer from the first press is used throughout,
// which works because a closed window stays among the children and is reopened, so the child count
// remains 1.
TEST_P(KeyCommandsWindow, TogglesItsWindowOfTheTableAndClicks) {
  const window_row& r = GetParam();
  command(r.action);
  ASSERT_EQ(g_gui.child_count, 1);
  gui_window* w = window_of(r.entry);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->open);
  command(r.action);
  EXPECT_FALSE(w->open);
  command(r.action);
  EXPECT_TRUE(w->open);
  EXPECT_EQ(g_gui.child_count, 1);
  EXPECT_EQ(clicks(), 3);
}

using wt = scene::window_table;
// The rows run without a vehicle. That matters for actions 55 and 63, which open the aviation
// windows for an aircraft, and for 64 and 76, which open nothing for one; the aircraft test below
// covers those. The row's name becomes part of the test's name, so it has to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    KeyCommands, KeyCommandsWindow,
    ::testing::Values(window_row{"AutoPilotMarineWithoutVehicle", 55, &wt::marine_autopilot},
                      window_row{"Gps", 56, &wt::gps}, window_row{"Hud", 57, &wt::hud},
                      window_row{"Map", 58, &wt::chart_map}, window_row{"Echo", 59, &wt::echo_sounder},
                      window_row{"Sonar", 60, &wt::sonar}, window_row{"Options", 61, &wt::water_settings},
                      window_row{"RadarMarineWithoutVehicle", 63, &wt::radar},
                      window_row{"SailsWithoutVehicle", 64, &wt::sails_panel},
                      window_row{"Vehicles", 65, &wt::select_vehicles},
                      window_row{"Weather", 66, &wt::weather_and_time},
                      window_row{"Camera", 71, &wt::external_camera}, window_row{"Script", 73, &wt::script_manager},
                      window_row{"Replay", 74, &wt::instant_replay}, window_row{"Lights", 75, &wt::lights_panel},
                      window_row{"DockWithoutVehicle", 76, &wt::docking_panel},
                      window_row{"Nav", 77, &wt::navigation_settings}, window_row{"Telescope", 78, &wt::telescope},
                      window_row{"Help", 81, &wt::keys_and_controls}, window_row{"Panels", 82, &wt::panel_selection},
                      window_row{"Parts", 83, &wt::vehicle_parts}, window_row{"Chat", 84, &wt::chat_input},
                      window_row{"Gallery", 89, &wt::vehicle_gallery}, window_row{"Weapons", 92, &wt::weapons_panel}),
    [](const ::testing::TestParamInfo<window_row>& i) { return std::string(i.param.name); });

TEST_F(KeyCommands, AnEmptyEntryOnlyClicks) {
  // Clearing the entry leaves the action nothing to open, while its click is still expected.
  s().windows.gps = nullptr;
  command(56);
  EXPECT_EQ(g_gui.child_count, 0);
  EXPECT_EQ(clicks(), 1);
}

TEST_F(KeyCommands, TheHudFlagFollowsItsWindow) {
  command(57);
  EXPECT_TRUE(g_app.hud_open);
  command(57);
  EXPECT_FALSE(g_app.hud_open);
  // The flag is already false here and must stay so: without a window to open, the press may not
  // set it.
  s().windows.hud = nullptr;
  command(57);
  EXPECT_FALSE(g_app.hud_open);
}

// ---- the chat line: Shift+Enter through the program's key path

int chat_confirms = 0;
// A chat window with its line to type into.
void chat_line_window(gui_window* w, int event) {
  // Event 0 is where the window builds its content. The rectangle of the edit field kind is what
  // lets the opened window take the keyboard; the case with a window but no such field expects
  // that it doesn't.
  if (event == 0) {
    w->add_rect();
    w->last_rect()->set_geometry(-0.5f, -0.1f, 0.5f, 0.1f, kind_edit_field);
  } else if (event == gui_event::confirm) {
    ++chat_confirms;
  }
}

struct chat_case {
  const char* name;
  gui_window_proc window;  // null: no chat window
  bool takes_text;
};
void PrintTo(const chat_case& c, std::ostream* os) { *os << c.name; }

class KeyCommandsChat : public KeyCommands, public ::testing::WithParamInterface<chat_case> {
 protected:
  void SetUp() override {
    KeyCommands::SetUp();
    // The counter is a global that the base fixture knows nothing of, so it is reset before each
    // chat case.
    chat_confirms = 0;
  }
  // A key as the main window gets it: the key message, then its character for Enter.
  static void key(int vk, bool shift = false) {
    // The key message carries only the key code. Shift is therefore made known to the platform
    // layer first, and reset_input_state at the end releases it so that the next key comes
    // unshifted.
    if (shift) platform::translate_event(modifier_event(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
    s().handle_input_message(nullptr, platform::msg::key_down, static_cast<std::uintptr_t>(vk), 0);
    if (vk == platform::vk::enter) s().handle_input_message(nullptr, platform::msg::character, 13, 0);
    platform::reset_input_state();
  }
  // Sends characters without key messages. The cast keeps a byte above 127 from being
  // sign-extended into a huge value.
  static void type(const char* text) {
    for (; *text; ++text)
      s().handle_input_message(nullptr, platform::msg::character, static_cast<unsigned char>(*text), 0);
  }
  // Whether Z, the zoom key, still reaches the camera.
  static bool zooms() {
    // The probe has a side effect: when it gives true, the view has really become narrower by a
    // step. At the lower limit of 0.01 it would give false, which is far from the 0.785 these
    // tests start at.
    const float fov = s().main_camera.fov;
    key('Z');
    return s().main_camera.fov < fov;
  }
};

TEST_P(KeyCommandsChat, OnlyAWindowWithAFieldTakesTheKeyboardAndKeysWorkAfter) {
  const chat_case& c = GetParam();
  // Replaced before the first key, so the scene opens the case's own window or, for null, none.
  s().windows.chat_input = c.window;
  key(platform::vk::enter, true);
  // Opening the window is enough to start editing if it has a field; no click into the field is
  // needed.
  EXPECT_EQ(g_editing, c.takes_text);
  if (c.takes_text) {
    gui_window* chat = g_gui.find_child_by_callback(c.window);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(g_edit_window, chat);
    // Typing goes into the line and runs no command. The chat key's own character comes first:
    // a single-line field takes Shift+Enter as a carriage return.
    type("hi");
    // The same key message that zooms elsewhere must leave the camera alone during editing. No
    // character goes with it, so the text checked next is unchanged by the probe.
    EXPECT_FALSE(zooms());
    EXPECT_STREQ(chat->find_rect(kind_edit_field)->text, "\rhi");
    // Enter sends the line and gives the keyboard back.
    key(platform::vk::enter);
    EXPECT_EQ(chat_confirms, 1);
    EXPECT_FALSE(g_editing);
  }
  // Reached by the three cases: with no chat window, with one that has no field, and after the
  // line was sent. In each the keyboard is back with the commands.
  EXPECT_TRUE(zooms());
  // Shift+Enter again closes an open window; nothing keeps the keyboard.
  key(platform::vk::enter, true);
  EXPECT_FALSE(g_editing);
  EXPECT_TRUE(zooms());
  // With a null entry there is no callback to search for, so the closed state is checked only when
  // the case has a window.
  if (c.window) {
    const gui_window* w = g_gui.find_child_by_callback(c.window);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->open);
  }
}

// The table's own callbacks use the numbers 0 to 25, so window_callback<99> can't be mistaken for
// the window of another entry.
INSTANTIATE_TEST_SUITE_P(KeyCommands, KeyCommandsChat,
                         ::testing::Values(chat_case{"NoChatWindow", nullptr, false},
                                           chat_case{"AWindowWithoutALine", window_callback<99>, false},
                                           chat_case{"TheChatLine", chat_line_window, true}),
                         [](const ::testing::TestParamInfo<chat_case>& i) { return std::string(i.param.name); });

TEST_F(KeyCommands, ClosingTheChatWhileTypingGivesTheKeyboardBack) {
  s().windows.chat_input = chat_line_window;
  command(84);
  ASSERT_TRUE(g_editing);
  command(84);
  EXPECT_FALSE(g_editing);
  // The pointer must go as well as the flag, or later input could still be aimed at a closed
  // window.
  EXPECT_EQ(g_edit_window, nullptr);
}

TEST_F(KeyCommands, AnAircraftGetsItsOwnWindowsAndNoSurfaceOnes) {
  vehicle plane;
  // Type 4 makes actions 55 and 63 choose the aviation autopilot and radar in place of the marine
  // pair they open without a vehicle.
  plane.type = 4;
  s().current_vehicle = &plane;
  command(55);
  command(63);
  ASSERT_NE(window_of(&wt::aviation_autopilot), nullptr);
  ASSERT_NE(window_of(&wt::aviation_radar), nullptr);
  EXPECT_EQ(g_gui.child_count, 2);
  EXPECT_EQ(clicks(), 2);
  // For the aircraft these two are refused outright: no window and no click, unlike an empty table
  // entry, which still clicks.
  command(64);
  command(76);
  EXPECT_EQ(g_gui.child_count, 2);
  EXPECT_EQ(clicks(), 0);

  vehicle car;
  // Another vehicle type shows that the sails panel is refused for the aircraft and not for
  // vehicles in general.
  car.type = 10;
  s().current_vehicle = &car;
  command(64);
  EXPECT_NE(window_of(&wt::sails_panel), nullptr);
  EXPECT_EQ(clicks(), 1);
}

// The vehicle commands with their operations recorded.
class KeyCommandsVehicle : public KeyCommands {
 protected:
  // The operations write a line to calls instead of doing their work, so a test can compare which
  // ones a command used, in what order and with what arguments.
  void SetUp() override {
    KeyCommands::SetUp();
    scene::command_operations& ops = s().command_ops;
    ops.select_next_vehicle = [this](int mode) { calls.push_back("select " + std::to_string(mode)); };
    ops.attach_camera_to_vehicle = [this](int index, int mode) {
      calls.push_back("attach " + std::to_string(index) + " " + std::to_string(mode));
    };
    ops.detach_camera = [this](bool keep) { calls.push_back(keep ? "detach chasing" : "detach"); };
    ops.load_vehicle_panel = [this] {
      // The true result reports the panel as loaded; the command is then expected to go on and
      // show it.
      calls.push_back("load panel");
      return true;
    };
    ops.show_panel = [this](bool shown) { calls.push_back(shown ? "panel shown" : "panel hidden"); };
    // The scene's operations are emptied by the base TearDown, but the vehicle operations are a
    // global and need their own copy to return to.
    saved_ops_ = g_vehicle_operations;
    g_vehicle_operations.reset_physics = [this](vehicle&) { calls.push_back("reset physics"); };
    g_vehicle_operations.set_attitude = [this](vehicle& v, float heading, float pitch, float roll, bool keep) {
      // The heading is written as a whole number of hundredths, so small float noise does not
      // change the text.
      calls.push_back("attitude " + std::to_string(std::lround(heading * 100)) + " " +
                      std::to_string(pitch) + " " + std::to_string(roll) + (keep ? " keep" : " surface"));
      // The recorder also moves the body to the higher of ground and water, because the test reads
      // the height afterwards. With ground at -20 and water at 0 the boat ends at 0.
      v.mass_frame->set_position(v.mass_frame->get_x(), std::max(v.ground_height, v.water_height), v.mass_frame->get_z());
    };
  }
  void TearDown() override {
    g_vehicle_operations = saved_ops_;
    KeyCommands::TearDown();
  }
  // Hands over the list and leaves it empty, so a check covers only the calls since the one
  // before.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;

 private:
  vehicle_operations saved_ops_;
};

TEST_F(KeyCommandsVehicle, WithoutVehicleTheyMoveTheFreeCameraOrDoWhatTheOperationsDoForNone) {
  // The rows depend on their order. Action 51 raises the camera's rate to 2 and 52 brings it back
  // to 0; the first 62 loads and shows the panel, the second only hides it. Index -1 is what the
  // attach operation gets when no vehicle is current.
  struct row {
    int action;
    std::vector<std::string> calls;
    float rate_y;
  } rows[] = {
      {51, {}, 2},
      {52, {}, 0},
      {53, {"select 0"}, 0},
      {54, {"select 2"}, 0},
      {62, {"load panel", "panel shown"}, 0},
      {62, {"panel hidden"}, 0},
      {68, {"attach -1 0"}, 0},
      {69, {}, 0},
      {72, {}, 0},
  };
  for (const row& r : rows) {
    command(r.action);
    EXPECT_EQ(take(), r.calls) << r.action;
    EXPECT_FLOAT_EQ(s().main_camera.rate_y, r.rate_y) << r.action;
    // Without a vehicle, raising, lowering and selecting (51 to 54) are silent, while the rows
    // from 62 on click.
    EXPECT_EQ(clicks(), r.action <= 54 ? 0 : 1) << r.action;
  }
  EXPECT_FALSE(g_app.show_panel);
  // No vehicle was selected: no text.
  EXPECT_EQ(status(), "");
}

TEST_F(KeyCommandsVehicle, RaiseAndLowerMoveTheVehicleAStoreyOrSetItOnTheSurface) {
  vehicle boat;
  frame& body = owned_mass_frame(boat);
  boat.ground_height = -20;
  boat.water_height = 0;
  body.set_position(5, 10, 7);
  s().current_vehicle = &boat;

  // A storey is 30.48 here: 10 + 30.48 = 40.48, and lowering by the same amount returns to 10.
  command(51);
  EXPECT_NEAR(body.get_y(), 40.48f, 1e-3f);
  EXPECT_EQ(take(), std::vector<std::string>{"reset physics"});
  command(52);
  EXPECT_NEAR(body.get_y(), 10, 1e-3f);
  EXPECT_EQ(take(), std::vector<std::string>{"reset physics"});
  // 10 m above the water: levelled on the surface instead of sinking a storey.
  command(52);
  // A further storey down would be 10 - 30.48 = -20.48, below the water at 0. Two calls instead of
  // one show that the attitude was set besides the physics reset.
  ASSERT_EQ(take().size(), 2u);
  EXPECT_NEAR(body.get_y(), 0, 1e-3f);
  // With a vehicle current the commands move it and leave the free camera's vertical rate alone.
  // They also click, which they don't for the free camera.
  EXPECT_FLOAT_EQ(s().main_camera.rate_y, 0);
  EXPECT_EQ(clicks(), 3);
}

TEST_F(KeyCommandsVehicle, WithVehicleTheCameraCommandsNameIt) {
  vehicle boat;
  std::strcpy(boat.name, "Tug");
  boat.vehicle_index = 3;
  // Takes the place of the fixture's recorder and makes the boat current, as a selection would, so
  // the command has a name to show.
  s().command_ops.select_next_vehicle = [&](int) { s().current_vehicle = &boat; };
  command(53);
  EXPECT_EQ(status(), "Selected - Tug");
  command(68);
  EXPECT_EQ(take(), std::vector<std::string>{"attach 3 0"});
  command(69);
  // The camera hangs on no frame yet, so the operation is told not to keep chasing; the last check
  // below has the attached case.
  EXPECT_EQ(take(), std::vector<std::string>{"detach"});

  // Attached: the camera goes back to the view point and looks ahead.
  frame view_point;
  view_point.attach(&s().main_camera);
  // The view point would delete the scene's camera with itself.
  struct release_camera {
    // Locals are destroyed in reverse order, so this one goes before view_point and frees the
    // camera in time, even if a failed ASSERT were added and left the test early.
    ~release_camera() { s().main_camera.detach(); }
  } release;
  // Position and view angles start away from zero, so the zeros checked below can only come from
  // the command.
  s().main_camera.set_position(1, 2, 3);
  s().mouse.view_pitch = 0.3f;
  s().mouse.view_heading = -0.2f;
  command(68);
  // An attached camera is put back without a second call to the attach operation.
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(s().main_camera.get_local_y(), 0);
  EXPECT_EQ(s().mouse.view_pitch, 0);
  EXPECT_EQ(s().mouse.view_heading, 0);
  command(69);
  EXPECT_EQ(take(), std::vector<std::string>{"detach chasing"});
}

// The key path of the input handler, with the program's key table.
struct gate_case {
  const char* name;
  // Three separate holders of the keyboard; one of them being true is enough to stop the command.
  bool in_menu, editing, list_focus;
};
void PrintTo(const gate_case& c, std::ostream* os) { *os << c.name; }

class KeyCommandsGate : public KeyCommands, public ::testing::WithParamInterface<gate_case> {};

TEST_P(KeyCommandsGate, NoCommandRunsWhileAMenuOrAFieldHasTheKeyboard) {
  const gate_case& c = GetParam();
  // The states are set directly, with no menu, field or list opened, so the handler's decision is
  // tested by itself.
  g_app.in_menu = c.in_menu;
  g_editing = c.editing;
  g_list_focus = c.list_focus;
  const float fov = s().main_camera.fov;
  s().handle_input_message(nullptr, platform::msg::key_down, 'Z', 0);
  // The position is packed into one number, with y in the upper 16 bits and x in the lower: 40 and
  // 30 come out as y and x below.
  s().handle_input_message(nullptr, platform::msg::mouse_move, 0, (40 << 16) | 30);
  // The mouse still sees every message.
  EXPECT_EQ(s().mouse.x, 30);
  EXPECT_EQ(s().mouse.y, 40);
  if (c.in_menu || c.editing || c.list_focus)
    EXPECT_EQ(s().main_camera.fov, fov);
  else
    EXPECT_LT(s().main_camera.fov, fov);
}

INSTANTIATE_TEST_SUITE_P(KeyCommands, KeyCommandsGate,
                         ::testing::Values(gate_case{"Free", false, false, false},
                                           gate_case{"Menu", true, false, false},
                                           gate_case{"TextField", false, true, false},
                                           gate_case{"ListField", false, false, true}),
                         [](const ::testing::TestParamInfo<gate_case>& i) { return std::string(i.param.name); });

int captures = 0;
// Counts the events sent to the choosing window; the test expects none from stray codes.
void capturing_window(gui_window*, int) { ++captures; }

TEST_F(KeyCommands, StrayKeyCodesAndModifiersAloneDoNothing) {
  // A window choosing a key binding takes the next key.
  gui_window chooser;
  chooser.callback = capturing_window;
  g_key_capture = &chooser;
  captures = 0;
  // Kept for comparison, since an earlier test may have left some key here.
  const std::int32_t captured = g_captured_key;
  // 343 is the table's code of Shift+W (wireframe), which a raw code must not reach.
  platform::translate_event(modifier_event(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
  // 16, 17 and 18 are the virtual-key codes of Shift, Ctrl and Alt. 343 is 256 + 87, where 87 is W
  // and 256 marks Shift in the table, so a raw 343 would look like the shortcut. The last code is
  // far larger still and must be ignored as well.
  for (std::uintptr_t code : {std::uintptr_t{16}, std::uintptr_t{17}, std::uintptr_t{18}, std::uintptr_t{343},
                              std::uintptr_t{599}, std::uintptr_t{1 << 20}})
    s().handle_input_message(nullptr, platform::msg::key_down, code, 0);
  EXPECT_FALSE(g_app.wireframe);
  EXPECT_EQ(g_scene_proxie.status_mode, 1);
  EXPECT_EQ(clicks(), 0);
  EXPECT_EQ(captures, 0);
  EXPECT_EQ(g_captured_key, captured);
  // Cleared before the real key is sent, since the chooser would otherwise take it; the pointer
  // also refers to a local window. Shift is still held from above, so W alone completes the
  // shortcut.
  g_key_capture = nullptr;

  // The same Shift with W itself is the command.
  s().handle_input_message(nullptr, platform::msg::key_down, 'W', 0);
  EXPECT_TRUE(g_app.wireframe);
}

TEST_F(KeyCommands, NavWindowsOpenAndCloseByKind) {
  struct row {
    int kind;
    bool open;
    table_entry entry;
  } rows[] = {{1, true, &wt::chart_map}, {2, true, &wt::gps}, {3, true, &wt::radar}, {2, false, &wt::gps}};
  for (const row& r : rows) {
    s().open_nav_window(r.kind, r.open);
    gui_window* w = window_of(r.entry);
    // Works for a missing window too: a null pointer counts as not open, which is what the closing
    // row expects.
    EXPECT_EQ(w && w->open, r.open) << r.kind;
  }
  EXPECT_EQ(clicks(), 4);
  for (int kind : {0, 4, -1}) s().open_nav_window(kind, true);
  // Three windows were opened and gps was closed, which leaves two. Closing through this call
  // takes the window out of the children, while a toggling command keeps it there closed. Unknown
  // kinds neither add a window nor click.
  EXPECT_EQ(g_gui.child_count, 2);
  EXPECT_EQ(clicks(), 0);
}

TEST(SceneOperations, DaylightOffsetsRunFromMinusFiveToFive) {
  // Both ends belong to the range. The function is static, so no scene is needed.
  for (int n : {-5, 0, 5}) EXPECT_TRUE(scene::in_offset_range(n)) << n;
  for (int n : {-6, 6, 1000000, -1000000}) EXPECT_FALSE(scene::in_offset_range(n)) << n;
}

// Leaving for the menu: the running world is saved as the last position before anything goes,
// the music, speech and sounds stop, the session closes, the scene is emptied, and only then is
// the menu asked for.
class ExitToMenu : public KeyCommands {
 protected:
  void SetUp() override {
    KeyCommands::SetUp();
    saved_request_ = g_draw_2d.g_gui_request;
    saved_east_ = g_scene_proxie.camera_east;
    // Cleared so that the request found after the exit can only have been made by it.
    g_draw_2d.g_gui_request = 0;
    g_app.in_menu = g_app.idle = false;
  }
  void TearDown() override {
    // The hook refers to a local of the test body, which is gone by now, so it is removed before
    // the teardown can release anything and call it.
    s().on_release_step = nullptr;
    g_draw_2d.g_gui_request = saved_request_;
    // The camera's geographic place moves the height maps' absolute centres.
    g_scene_proxie.camera_east = saved_east_;
    s().vehicle_count = 0;
    s().vehicles.fill(nullptr);
    g_sound_manager.close_music();
    KeyCommands::TearDown();
  }

 private:
  std::int32_t saved_request_ = 0;
  float saved_east_ = 0;
};

TEST_F(ExitToMenu, SavesTheWorldStopsEverythingEmptiesTheSceneThenAsksForTheMenu) {
  s().reset_frame_lists(true);
  // 1.75 has an exact binary form, so the saved text can be compared as 1.750000 without rounding
  // trouble.
  g_scene_proxie.camera_east = 1.75f;
  // The scene owns its vehicles: the exit deletes this one.
  auto* tug = new vehicle;
  std::snprintf(tug->name, sizeof tug->name, "%s", "Tug");
  owned_mass_frame(*tug);
  s().vehicles[0] = tug;
  s().vehicle_count = 1;
  s().current_vehicle = tug;
  // The folder has to exist beforehand, because the exit writes its last position file into it.
  tree.folder("situations");
  tree.file("music/track.wav", silent_wave());
  g_sound_manager.open_music("music\\track.wav");
  ASSERT_TRUE(platform::music_is_open());
  g_sound_manager.play_music();
  // Playing may not start in every environment, so the result is remembered and the stop is
  // checked only if there was something to stop. That the music is closed is checked in either
  // case.
  const bool music_played = platform::music_is_playing();
  g_sound_manager.play_looping(s().sounds[4]);
  ASSERT_TRUE(s().sounds[4]->playing);
  g_speech.speak("Leaving");
  // The line just spoke is removed from the log, so a cancel found later comes from the exit.
  platform::clear_null_speech_log();
  int sessions_closed = 0;
  // Starts as true so that a callback that never runs also fails the check; only a call made while
  // the scene still has its objects turns it false.
  bool scene_empty_when_closed = true;
  s().command_ops.close_session = [&] {
    ++sessions_closed;
    scene_empty_when_closed = s().objects == nullptr;
  };
  // The menu must not be asked for while anything is still being released.
  bool menu_while_releasing = false;
  // The result is accumulated with |=, so one release step that sees the menu already asked for is
  // not forgotten when later steps look right.
  s().on_release_step = [&](const char*) { menu_while_releasing |= g_app.in_menu || g_draw_2d.g_gui_request == 2; };

  s().exit_to_menu();

  // Saved first: the file holds the world as it was, vehicle and camera.
  const std::string saved = tree.read("situations/# Last Position.txt");
  // The file must hold the camera's place and the vehicle's name as they were before the release,
  // which is possible only if saving came before the scene was emptied.
  EXPECT_NE(saved.find("1.750000\t[camera_east]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Tug\t[vehicle_name]"), std::string::npos) << saved;
  // Stopped: music (closed), speech, the scene's sounds.
  if (music_played) {
    EXPECT_FALSE(platform::music_is_playing());
  }
  EXPECT_FALSE(platform::music_is_open());
  EXPECT_FALSE(s().sounds[4]->playing);
  const auto& speech = platform::null_speech_log();
  EXPECT_NE(std::find(speech.begin(), speech.end(), "cancel"), speech.end());
  // The session closed while the scene still stood; then the scene was emptied.
  EXPECT_EQ(sessions_closed, 1);
  EXPECT_FALSE(scene_empty_when_closed);
  EXPECT_EQ(s().objects, nullptr);
  EXPECT_EQ(s().vehicle_count, 0);
  EXPECT_EQ(s().current_vehicle, nullptr);
  // And the menu last.
  EXPECT_FALSE(menu_while_releasing);
  EXPECT_TRUE(g_app.in_menu);
  EXPECT_EQ(g_draw_2d.g_gui_request, 2);
}

}  // namespace
