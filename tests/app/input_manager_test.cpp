/*
 * Covers the way from a key, button or window message to an action. The first tests check the
 * tables that tie key codes to numbered actions, and the names, list lines, help and scheme text
 * made from them. The dispatch tests then send key messages and watch which handler receives the
 * action, with handlers that only record. Joystick buttons and the acquiring of devices on window
 * activation follow. Held modifiers, g_app and g_input_manager are shared state, so tests that
 * touch them put them back.
 */
#include "app/input_manager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/mouse.h"
#include "platform/joystick.h"
#include "program/program.h"
#include "support/app_fixture.h"
#include "world/scene_proxie.h"

namespace {

// getline drops the line feed and yields no extra entry for a final one, so back() is the last
// real line of the help text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A code is the key plus 256 for Shift and 512 for Control. So 66 is B alone, 322 is Shift and B,
// and 834 is B with both, which has no action. Action 0 means that nothing is bound.
TEST(InputTables, DefaultKeysGiveTheirActions) {
  auto im = std::make_unique<input_manager>();
  EXPECT_EQ(im->action_count, 119);
  // The number of the first action in each section; a section ends just before the next one's
  // start, so the second holds actions 6 to 13.
  const std::int32_t starts[] = {1, 6, 14, 51, 93};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(im->section_start[s], starts[s]);
  struct row {
    int code;
    int action;
    const char* name;
  } rows[] = {
      {101, 1, "CAMERA CENTER"},       {66, 14, "PRESS BRAKES"},      {322, 15, "TOGGLE BRAKES"},
      {834, 0, nullptr},               {595, 25, "SPOILERS UP"},      {105, 8, "CAMERA MOVE FORWARDS"},
      {294, 42, "THROTTLE UP"},        {41, 0, nullptr},              {9, 53, "CHANGE VEHICLE"},
      {371, 71, "CAMERA DIALOG"},      {301, 105, "MAIN SAIL OPEN"},  {582, 119, "TOGGLE FOLDING"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(im->key_to_action[r.code], r.action) << r.code;
    if (r.name) {
      // Actions count from 1 but the name table from 0, hence the subtraction.
      EXPECT_STREQ(im->action_names[r.action - 1], r.name) << r.code;
    }
  }
  // Names are kept letter for letter, misspellings included.
  EXPECT_STREQ(im->action_names[40], "STICK FOWARDS");
  EXPECT_STREQ(im->action_names[103], "JIB SAIL TRIGHT");
  EXPECT_STREQ(im->action_names[111], "STRERN THRUSTER LEFT");
}

// Every key by the name on a Linux keyboard: the keypad's keys, the editing and arrow keys, the
// function keys and the punctuation; none by a Windows constant ("VK_NUMPAD5") and none as a
// control character. The codes stay what the scheme files store.
TEST(InputTables, KeysAreNamedAsALinuxKeyboardNamesThem) {
  auto im = std::make_unique<input_manager>();
  const struct {
    int code;
    const char* name;
  } keys[] = {{101, "Keypad 5"}, {110, "Keypad ."},   {106, "Keypad *"}, {36, "Home"},    {35, "End"},
              {33, "Page Up"},   {34, "Page Down"},   {45, "Insert"},    {46, "Delete"},  {8, "Backspace"},
              {13, "Enter"},     {32, "Space"},       {38, "Up"},        {123, "F12"},    {135, "F24"},
              {189, "-"},        {186, ";"},          {'B', "B"},        {'7', "7"}};
  for (const auto& k : keys) EXPECT_STREQ(im->key_names[k.code], k.name) << k.code;
  // Codes below 256 are the plain keys without modifiers; code 0 is no key and is left out.
  for (int code = 1; code < 256; ++code) {
    const std::string name = im->key_names[code];
    EXPECT_EQ(name.find("VK_"), std::string::npos) << code;
    EXPECT_FALSE(name.empty()) << code;
    // Without the cast, bytes of 128 and more could be negative where char is signed and would
    // fail the comparison.
    for (char c : name) EXPECT_GE(static_cast<unsigned char>(c), 32) << code;
  }
  EXPECT_EQ(im->format_help().find("VK_"), std::string::npos);
  // The scheme file keeps the binding's code.
  im->bind_key(1, 101);
  // The file stores the action's index from 0 and then the code: action 1 bound to 101 is written
  // as 0 and 101.
  EXPECT_NE(im->scheme_text().find("[kbd_actions]\r\n0\t101\r\n"), std::string::npos);
}

// The argument is an index from 0, so 24 is action 25, SPOILERS UP. An action without a key shows
// its name alone, with no dash.
TEST(InputTables, ListLinesShowKeyAndModifiers) {
  auto im = std::make_unique<input_manager>();
  EXPECT_EQ(im->format_binding(24), "SPOILERS UP - S + Control");
  EXPECT_EQ(im->format_binding(29), "TOGGLE VIEW POINT - Tab + Shift");
  EXPECT_EQ(im->format_binding(0), "CAMERA CENTER - Keypad 5");
  EXPECT_EQ(im->format_binding(34), "THROTTLE DOWN - 5");
  EXPECT_EQ(im->format_binding(92), "AZIPOD L LEFT");  // no default key
}

TEST(InputTables, HelpTextListsBoundActionsBySection) {
  auto im = std::make_unique<input_manager>();
  std::string help = im->format_help();
  auto lines = lines_of(help);
  // Stops the test before the fixed indexes below could run past the end of a shorter text.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Commands and Keys");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Camera and View");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Keypad 5 - CAMERA CENTER");
  // Help lines put the key first, the reverse of the list lines, where the action comes first.
  EXPECT_EQ(lines.back(), "F + Control - TOGGLE FOLDING");
  EXPECT_EQ(help.back(), '\n');
  // Sections one and two share a heading; each later one starts after an empty line.
  EXPECT_NE(help.find("Keypad 0 - CAMERA MOVE DOWN\n\nVehicle Controls\n\nB - PRESS BRAKES\n"), std::string::npos);
  EXPECT_NE(help.find("Y - WEAPONS PANEL\n\nAdditional vehicle controls\n\nInsert + Shift - MAIN SAIL OPEN\n"),
            std::string::npos);
  EXPECT_NE(help.find("S + Control - SPOILERS UP\n"), std::string::npos);
  EXPECT_EQ(help.find("AZIPOD"), std::string::npos);  // unbound actions have no help line
}

// The two tables have to stay in step: moving action 80 to key 120 must also clear its former key
// 114, or both keys would trigger it.
TEST(InputTables, BindingAKeyUnbindsTheActionsOldKey) {
  auto im = std::make_unique<input_manager>();
  im->bind_key(80, 120);  // WIDE FOV onto F9
  EXPECT_EQ(im->key_to_action[114], 0);
  EXPECT_EQ(im->key_to_action[120], 80);
  // This table is indexed from 0, so action 80 is at 79, while the value stored in key_to_action
  // is the number itself.
  EXPECT_EQ(im->action_to_key[79], 120);
  EXPECT_EQ(im->format_binding(79), "WIDE FOV - F9");

  im->bind_key(14, 66);  // already so: nothing changes
  EXPECT_EQ(im->key_to_action[66], 14);
  EXPECT_EQ(im->action_to_key[13], 66);

  // Out-of-range requests are refused rather than written past the tables.
  im->bind_key(0, 66);
  im->bind_key(300, 66);
  // The largest code is 255 + 256 + 512 = 1023, so 1024 is the first one outside the table.
  im->bind_key(14, 1024);
  EXPECT_EQ(im->key_to_action[66], 14);

  // Loading the defaults also removes bindings that aren't among them: key 120 goes back to none.
  im->init_keyboard_actions();
  EXPECT_EQ(im->key_to_action[114], 80);
  EXPECT_EQ(im->key_to_action[120], 0);
}

// The event is a union, so all its bytes are cleared before the fields of the key variant are
// filled in.
SDL_Event key(bool down, SDL_Scancode sc, SDL_Keycode sym) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = KMOD_NUM;
  return e;
}

// Puts recording handlers in place of the camera, scene and vehicle, and a real mouse object for
// the view. The handlers get the action number, and the prefix tells which of them was called.
class KeyDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::reset_input_state();
    im = std::make_unique<input_manager>();
    view = std::make_unique<mouse>();
    // A plain pointer; the fixture keeps ownership of the mouse.
    im->targets.view_mouse = view.get();
    im->targets.camera_key_action = [this](int a) { calls.push_back("camera " + std::to_string(a)); };
    im->targets.scene_key_command = [this](int a) { calls.push_back("scene " + std::to_string(a)); };
    im->targets.vehicle_key_action = [this](int a) { calls.push_back("vehicle " + std::to_string(a)); };
  }
  void TearDown() override { platform::reset_input_state(); }

  // Plays one key press. Modifiers aren't part of the message: they go in first as events, and
  // on_key_down combines the held state with the key. The reset afterwards releases them, so
  // presses don't affect each other. The returned list holds only this press's calls.
  std::vector<std::string> press(int vk, bool shift, bool control) {
    calls.clear();
    if (shift) platform::translate_event(key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
    if (control) platform::translate_event(key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
    im->on_key_down(nullptr, platform::msg::key_down, static_cast<std::uintptr_t>(vk), 0);
    platform::reset_input_state();
    return calls;
  }

  std::unique_ptr<input_manager> im;
  std::unique_ptr<mouse> view;
  std::vector<std::string> calls;
};

// Traced for one row: key 66 with Shift is code 322, bound to action 15, which lies between 14 and
// 50 and so goes to the vehicle. Shift and Control together give 834, which is unbound, and no
// handler runs.
TEST_F(KeyDispatch, ActionsGoToTheirSectionsHandler) {
  struct row {
    int vk;
    bool shift, control;
    const char* expected;  // null: nothing
  } rows[] = {
      {36, false, false, "camera 6"},   {66, false, false, "vehicle 14"}, {66, true, false, "vehicle 15"},
      {9, false, false, "scene 53"},    {65, true, false, "vehicle 114"}, {83, false, true, "vehicle 25"},
      {66, true, true, nullptr},        {74, false, false, nullptr},      {16, false, false, nullptr},
      {90, false, false, "scene 90"},   {70, false, true, "vehicle 119"},
  };
  for (const row& r : rows) {
    auto got = press(r.vk, r.shift, r.control);
    if (r.expected) {
      ASSERT_EQ(got.size(), 1u) << r.vk;
      EXPECT_EQ(got[0], r.expected) << r.vk;
    } else {
      EXPECT_TRUE(got.empty()) << r.vk;
    }
  }
}

TEST_F(KeyDispatch, ViewKeysStepTheMouseAndOtherMessagesDoNothing) {
  press(100, false, false);  // VK_NUMPAD4: CAMERA PAN LEFT
  EXPECT_FLOAT_EQ(view->view_heading, 0.1f);
  im->on_key_down(nullptr, platform::msg::key_up, 100, 0);
  // 300 would land in the Shift part of the table, at 256 + 44, if it were taken as a code, so a
  // key beyond 255 must be ignored.
  im->on_key_down(nullptr, platform::msg::key_down, 300, 0);  // no such key
  EXPECT_FLOAT_EQ(view->view_heading, 0.1f);
  EXPECT_TRUE(calls.empty());

  // Without targets every section is quietly skipped: no handler runs, the view stays.
  im->targets = input_targets{};
  EXPECT_TRUE(press(66, false, false).empty());
  EXPECT_TRUE(press(100, false, false).empty());
  EXPECT_TRUE(press(9, false, false).empty());
  EXPECT_FLOAT_EQ(view->view_heading, 0.1f);
  EXPECT_FLOAT_EQ(view->view_pitch, 0.0f);
}

// The second argument is the time since the last run. Action 2, found on button 3, must pass 300
// to run again, so 300 itself is refused and 301 accepted. The action goes to the vehicle and the
// world handler alike.
TEST(JoystickActionRunner, FirstMatchingActionOutsideItsRepeatTimeRuns) {
  auto im = std::make_unique<input_manager>();
  std::vector<int> vehicle, world;
  im->targets.vehicle_joystick_action = [&](int a) { vehicle.push_back(a); };
  im->targets.world_joystick_action = [&](int a) { world.push_back(a); };
  im->button_assign[10] = 3;  // a second action on button 3: the first one wins

  EXPECT_FALSE(im->run_joystick_action(3, 300));  // repeat 300 must be strictly below
  EXPECT_TRUE(im->run_joystick_action(3, 301));
  EXPECT_FALSE(im->run_joystick_action(200, 5000));  // no action on that button
  ASSERT_EQ(vehicle, std::vector<int>{2});
  EXPECT_EQ(world, std::vector<int>{2});

  // An open menu blocks the action however long the wait. The flag is global, so it is cleared
  // again at once.
  g_app.in_menu = true;
  EXPECT_FALSE(im->run_joystick_action(3, 5000));
  g_app.in_menu = false;
  // Still the single entry from the accepted call, so neither the unassigned button nor the menu
  // case reached the handler.
  EXPECT_EQ(vehicle.size(), 1u);
}

}  // namespace

namespace {

class Activation : public null_window_test {};

// A device that only tells whether it is acquired.
class held_device : public platform::joystick_device {
 public:
  std::string name() const override { return "held"; }
  platform::joystick_caps caps() const override { return {2, 1, 0}; }
  std::uint32_t axis_kinds() const override { return 3; }
  // The assignment is intended: it marks the device as held and returns true in one step.
  bool acquire() override { return on = true; }
  void unacquire() override { on = false; }
  bool acquired() const override { return on; }
  bool poll() override { return on; }
  bool read(platform::joystick_state&) const override { return on; }
  // Public so that the test can look at it through its own pointer, without going through the
  // manager.
  bool on = false;
};

// Uses the global input manager, because the window procedure works on that one. Its first device
// slot, count and flag are saved and put back at the end.
TEST_F(Activation, TheMainWindowsActivationAcquiresTheJoysticks) {
  bool saved = g_input_manager.acquired;
  int saved_count = g_input_manager.joystick_count;
  auto* device = new held_device;
  std::unique_ptr<platform::joystick_device> saved_device = std::move(g_input_manager.devices[0]);
  // The slot now owns the device. The raw pointer kept beside it stays valid until the saved
  // device is moved back in, which destroys this one.
  g_input_manager.devices[0].reset(device);
  g_input_manager.joystick_count = 1;

  // Deactivating first gives a known start, whatever state earlier tests left, so the acquisition
  // below is a real change.
  main_wnd_proc(nullptr, platform::msg::activate, platform::activate_inactive, 0);
  EXPECT_FALSE(g_input_manager.acquired);
  EXPECT_FALSE(device->on);
  main_wnd_proc(nullptr, platform::msg::activate, platform::activate_click, 0);
  EXPECT_TRUE(g_input_manager.acquired);
  EXPECT_TRUE(device->on);  // the device itself is read again
  main_wnd_proc(nullptr, platform::msg::activate, platform::activate_inactive, 0);
  EXPECT_FALSE(device->on);

  // Comes after the last use of device, which this assignment deletes.
  g_input_manager.devices[0] = std::move(saved_device);
  g_input_manager.joystick_count = saved_count;
  g_input_manager.acquired = saved;
}

}  // namespace
