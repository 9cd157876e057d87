/*
 * Holds the built-in keyboard, button and axis lists, fills the input tables from them, and turns
 * key presses and joystick buttons into numbered actions for the targets. Actions are numbered
 * from 1 by their place in the keyboard list, and key_to_action and action_to_key map between that
 * number and a key code in both directions. section_start splits the numbers into ranges, which
 * decide both the target that receives a key and the heading it gets in the help text. The
 * constructor must fill the tables before a key or button is dispatched.
 */
#include "app/input_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/d3d_app.h"
#include "app/mouse.h"

namespace {

// One row of the list below. A row's place fixes its action number, and rows of one section must
// stay together, because section_start keeps a single start for each. Inserting a row shifts the
// later numbers, which the targets receive and saved bindings refer to. A repeated name is a
// separate action with its own key, such as THROTTLE UP on 54 and on 294.
struct keyboard_action {
  int section;
  const char* name;
  int key;  // default key code, 0 = none
};

// The fixed action list; a scheme or the settings file changes only the bindings.
const keyboard_action keyboard_actions[] = {
    {1, "CAMERA CENTER", 101},
    {1, "CAMERA PAN DOWN", 98},
    {1, "CAMERA PAN UP", 104},
    {1, "CAMERA PAN LEFT", 100},
    {1, "CAMERA PAN RIGHT", 102},
    {2, "CAMERA MOVE FORWARDS", 36},
    {2, "CAMERA MOVE BACKWARDS", 35},
    {2, "CAMERA MOVE FORWARDS", 105},
    {2, "CAMERA MOVE BACKWARDS", 103},
    {2, "CAMERA MOVE RIGHT", 99},
    {2, "CAMERA MOVE LEFT", 97},
    {2, "CAMERA MOVE UP", 110},
    {2, "CAMERA MOVE DOWN", 96},
    {3, "PRESS BRAKES", 66},
    {3, "TOGGLE BRAKES", 322},
    {3, "TOGGLE CABLE", 67},
    {3, "TOGGLE ENGINE", 69},
    {3, "TOGGLE REVERSE", 325},
    {3, "FLAPS DOWN", 70},
    {3, "FLAPS UP", 326},
    {3, "TOGGLE GEAR", 327},
    {3, "PLAY HORN", 328},
    {3, "TOGGLE LIGHTS", 332},
    {3, "SPOILERS DOWN", 339},
    {3, "SPOILERS UP", 595},
    {3, "TOGGLE WEAPON", 8},
    {3, "SHOOT", 13},
    {3, "TRIM DOWN", 45},
    {3, "TRIM UP", 46},
    {3, "TOGGLE VIEW POINT", 265},
    {3, "SELECT VIEW POINT 1", 49},
    {3, "SELECT VIEW POINT 2", 50},
    {3, "SELECT VIEW POINT 3", 51},
    {3, "SELECT VIEW POINT 4", 52},
    {3, "THROTTLE DOWN", 53},
    {3, "THROTTLE UP", 54},
    {3, "PROP PITCH DOWN", 55},
    {3, "PROP PITCH UP", 56},
    {3, "MIXTURE LEAN", 57},
    {3, "MIXTURE RICH", 48},
    {3, "STICK FOWARDS", 38},
    {3, "THROTTLE UP", 294},
    {3, "STICK BACKWARDS", 40},
    {3, "THROTTLE DOWN", 296},
    {3, "STICK LEFT", 37},
    {3, "RUDDER LEFT", 293},
    {3, "STICK RIGHT", 39},
    {3, "RUDDER RIGHT", 295},
    {3, "CENTER STICK", 32},
    {3, "ZERO THROTTLE", 288},
    {4, "RAISE AND REPAIR", 33},
    {4, "LOWER AND REPAIR", 34},
    {4, "CHANGE VEHICLE", 9},
    {4, "CHANGE TRACK", 521},
    {4, "AUTO PILOT DIALOG", 65},
    {4, "TOGGLE GPS DIALOG", 71},
    {4, "TOGGLE HUD", 72},
    {4, "TOGGLE MAP", 77},
    {4, "ECHO DIALOG", 334},
    {4, "SONAR DIALOG", 78},
    {4, "SHOW OPTIONS", 79},
    {4, "TOGGLE PANEL", 80},
    {4, "TOGGLE RADAR", 82},
    {4, "SAILS DIALOG", 83},
    {4, "VEHICLE DIALOG", 86},
    {4, "WEATHER DIALOG", 87},
    {4, "TOGGLE WIREFRAME", 343},
    {4, "ATTACH CAMERA", 112},
    {4, "DETACH CAMERA", 113},
    {4, "CAMERA UPRIGHT", 115},
    {4, "CAMERA DIALOG", 371},
    {4, "TRACK VEHICLE", 116},
    {4, "SHOW SCRIPT", 118},
    {4, "SHOW REPLAY", 119},
    {4, "LIGHTS DIALOG", 76},
    {4, "DOCK DIALOG", 68},
    {4, "NAV DIALOG", 590},
    {4, "TELESCOPE", 84},
    {4, "FPS MODE", 599},
    {4, "WIDE FOV", 114},
    {4, "SHOW HELP", 584},
    {4, "PANELS DIALOG", 336},
    {4, "PARTS DIALOG", 592},
    {4, "CHAT DIALOG", 269},
    {4, "DECREASE SIM RATE", 626},
    {4, "INCREASE SIM RATE", 627},
    {4, "TOGGLE SOUND", 330},
    {4, "TOGGLE JOYSTICK", 586},
    {4, "VEHICLE GALLERY", 81},
    {4, "ZOOM IN", 90},
    {4, "ZOOM OUT", 88},
    {4, "WEAPONS PANEL", 89},
    {5, "AZIPOD L LEFT", 0},
    {5, "AZIPOD L RIGHT", 0},
    {5, "AZIPOD R LEFT", 0},
    {5, "AZIPOD R RIGHT", 0},
    {5, "LEFT THROTTLE UP", 0},
    {5, "LEFT THROTTLE DOWN", 0},
    {5, "RIGHT THROTTLE UP", 0},
    {5, "RIGHT THROTTLE DOWN", 0},
    {5, "MAIN SAIL FREE", 0},
    {5, "MAIN SAIL TIGHT", 0},
    {5, "JIB SAIL FREE", 0},
    {5, "JIB SAIL TRIGHT", 0},
    {5, "MAIN SAIL OPEN", 301},
    {5, "MAIN SAIL CLOSE", 302},
    {5, "JIB SAIL OPEN", 557},
    {5, "JIB SAIL CLOSE", 558},
    {5, "SPINNAKER TOGGLE", 0},
    {5, "BOW THRUSTER LEFT", 0},
    {5, "BOW THRUSTER RIGHT", 0},
    {5, "STRERN THRUSTER LEFT", 0},
    {5, "STERN THRUSTER RIGHT", 0},
    {5, "TOGGLE AUTO PILOT", 321},
    {5, "TOGGLE AUTO SAIL", 0},
    {5, "TOGGLE DOCK", 324},
    {5, "TOGGLE DOORS", 580},
    {5, "TOGGLE ANIMATION", 577},
    {5, "TOGGLE FOLDING", 582},
};

// A joystick button action and the time that must have passed since the last button action before
// it may run. Short times suit actions that go on while the button is held; 300 keeps a toggle
// from flipping on each frame.
struct button_action {
  const char* name;
  std::uint32_t repeat_ms;
};

// The row's index, counted from 0, is what the joystick targets receive and what button_assign is
// indexed by, so the order matters here too.
const button_action button_actions[] = {
    {"RELEASE WATER ", 16},
    {"SELECT TANK   ", 300},
    {"SHOW HUD      ", 300},
    {"TRIM PLANE    ", 100},
    {"SHOW CAMERA   ", 300},
    {"SHOW MAP      ", 300},
    {"BRAKES        ", 16},
    {"GEAR          ", 300},
    {"SHOW GPS      ", 300},
    {"KEYS          ", 300},
    {"CABLE         ", 300},
    {"LIGHTS        ", 300},
    {"FLAPS UP      ", 300},
    {"FLAPS DOWN    ", 300},
    {"SPOILERS UP   ", 300},
    {"SPOILERS DOWN ", 300},
    {"AUTO PILOT    ", 300},
    {"AP SETTINGS   ", 300},
    {"ENGINE        ", 300},
    {"THROTTLE UP   ", 100},
    {"THROTTLE DOWN ", 100},
    {"PROP PITCH UP ", 100},
    {"PROP PITCH DN ", 100},
    {"MIXTURE RICH  ", 100},
    {"MIXTURE LEAN  ", 100},
    {"REVERSE       ", 300},
    {"BALLAST FILL  ", 16},
    {"BALLAST EMPTY ", 16},
    {"TRIM UP       ", 100},
    {"TRIM DOWN     ", 100},
    {"HORN          ", 300},
    {"DOCK          ", 300},
    {"ANCHOR        ", 300},
    {"UNDOCK        ", 300},
    {"PANEL         ", 300},
    {"COMPASS       ", 300},
    {"TELESCOPE     ", 300},
    {"ECHO          ", 300},
    {"MA RADAR      ", 300},
    {"AV RADAR      ", 300},
    {"BOW THR LEFT  ", 16},
    {"BOW THR RIGHT ", 16},
    {"AFT THR LEFT  ", 16},
    {"AFT THR RIGHT ", 16},
    {"RUDDER LEFT   ", 100},
    {"RUDDER RIGHT  ", 100},
    {"CAMERA LEFT   ", 40},
    {"CAMERA RIGHT  ", 40},
    {"CAMERA UP     ", 40},
    {"CAMERA DOWN   ", 40},
    {"CAMERA ZOOM   ", 16},
    {"CAMERA UNZOOM ", 16},
    {"CAMERA RESET  ", 100},
    {"NIGHT VISION  ", 300},
};

// The position is the axis function's index in axis_assign, axis_active and axis_value. The 22
// names fit the 32 functions that are gathered each frame.
const char* const axis_functions[] = {
    "Ailerons",       "Elevator",      "Engine",         "Rudder",          "Engine Mixture", "Prop Pitch",
    "Right Engine",   "Left Engine",   "Para Right Brake", "Para Left Brake", "Bow Thruster",  "Stern Thruster",
    "Boat Main Sail", "Boat Jib Sail", "Wheel Brakes",   "Spoilers",        "Flaps",          "Weight Shift",
    "Speed Bar",      "JetBucket",     "Right Azipod",   "Left Azipod",
};

// Four headings serve five sections: the first two sections share "Camera and View", so section
// index s, from 2 on, uses heading s - 1.
const char* const section_headings[] = {"Camera and View\n", "Vehicle Controls\n", "Instruments and Modes\n",
                                        "Additional vehicle controls\n"};

// The array size is deduced from the target, so a name too long for it is cut and still ends in a
// zero: 39 characters fit an action name, 15 a key name.
template <std::size_t N>
void copy_name(char (&dst)[N], const char* src) {
  std::snprintf(dst, N, "%s", src);
}

// Takes a code apart into key and modifiers: 595 is 83 + 512 and gives "S + Control", 322 is 66 +
// 256 and gives "B + Shift". The code must not be negative, since its remainder indexes the names.
void append_key_text(std::string& out, const char (*key_names)[input_manager::key_name_size], int code) {
  out += key_names[code % 256];
  if (code & 256) out += " + Shift";
  if (code & 512) out += " + Control";
}

}  // namespace

input_manager::input_manager() {
  // These are the starts that init_keyboard_actions works out again from the list, so a change to
  // the list takes effect without them.
  const std::int32_t starts[section_count] = {1, 6, 14, 51, 93};
  std::memcpy(section_start, starts, sizeof starts);
  // The remaining members start cleared by their initialisers.
  head_tracking_active = false;
  // Only a wish: the tracker is read when this and head_tracking_active are both true, and the
  // latter needs a successful start_trackir.
  head_tracking_enabled = true;
  build_key_names();
  init_joystick_names();
  init_keyboard_actions();
}

// The devices are released by release_devices at shut-down.
input_manager::~input_manager() = default;

void input_manager::build_key_names() {
  // The names a Linux keyboard's user reads on the keys; the scheme files keep the codes.
  std::memset(key_names, 0, sizeof key_names);
  // Every code from 1 gets a fallback name first, so that no bound key shows up blank in the help;
  // the named keys, keypad digits and function keys below then replace theirs. Running those steps
  // earlier would let the fallback overwrite them.
  for (int c = 1; c < 256; ++c) {
    const bool printed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (printed)
      key_names[c][0] = static_cast<char>(c);
    else
      std::snprintf(key_names[c], key_name_size, "Key %d", c);
  }
  static constexpr struct {
    int code;
    const char* name;
  } named[] = {
      {8, "Backspace"},     {9, "Tab"},          {12, "Clear"},        {13, "Enter"},
      {16, "Shift"},        {17, "Control"},     {18, "Alt"},          {19, "Pause"},
      {20, "Caps Lock"},    {27, "Escape"},      {32, "Space"},        {33, "Page Up"},
      {34, "Page Down"},    {35, "End"},         {36, "Home"},         {37, "Left"},
      {38, "Up"},           {39, "Right"},       {40, "Down"},         {41, "Select"},
      {42, "Print"},        {43, "Execute"},     {44, "Print Screen"}, {45, "Insert"},
      {46, "Delete"},       {47, "Help"},        {91, "Left Super"},   {92, "Right Super"},
      {93, "Menu"},         {106, "Keypad *"},   {107, "Keypad +"},    {108, "Keypad ,"},
      {109, "Keypad -"},    {110, "Keypad ."},   {111, "Keypad /"},    {144, "Num Lock"},
      {145, "Scroll Lock"}, {160, "Left Shift"}, {161, "Right Shift"}, {162, "Left Control"},
      {163, "Right Control"}, {164, "Left Alt"}, {165, "Right Alt"},   {186, ";"},
      {187, "="},           {188, ","},          {189, "-"},           {190, "."},
      {191, "/"},           {192, "`"},          {219, "["},           {220, "\\"},
      {221, "]"},           {222, "'"},          {226, "<"},
  };
  for (const auto& k : named) copy_name(key_names[k.code], k.name);
  // Codes 96 to 105 are the keypad digits, and 112 to 135 become F1 to F24.
  for (int i = 0; i < 10; ++i) std::snprintf(key_names[96 + i], key_name_size, "Keypad %d", i);
  for (int i = 0; i < 24; ++i) std::snprintf(key_names[112 + i], key_name_size, "F%d", i + 1);
}

void input_manager::init_joystick_names() {
  std::memset(found_axes, 0, sizeof found_axes);
  std::memset(usable_axes, 0, sizeof usable_axes);
  std::memset(axis_assign, 0, sizeof axis_assign);
  std::memset(button_assign, 0, sizeof button_assign);
  std::memset(smoothed, 0, sizeof smoothed);
  std::memset(button_action_names, 0, sizeof button_action_names);
  std::memset(axis_function_names, 0, sizeof axis_function_names);
  std::memset(button_repeat_ms, 0, sizeof button_repeat_ms);
  // A button code is joystick * 256 + button + 1, so codes 1 to 8 put the first eight buttons of
  // the first joystick on the first eight button actions. The other slots stay 0, which matches no
  // button.
  for (int i = 0; i < 8; ++i) button_assign[i] = static_cast<std::uint16_t>(i + 1);
  // A gain multiplies the device value, so the cleared table would mute each axis until a scheme
  // was read.
  for (auto& row : gain)
    for (float& g : row) g = 1.0f;
  axis_function_count = 0;
  for (const char* n : axis_functions) copy_name(axis_function_names[axis_function_count++], n);
  button_action_count = 0;
  for (const button_action& b : button_actions) {
    copy_name(button_action_names[button_action_count], b.name);
    button_repeat_ms[button_action_count++] = b.repeat_ms;
  }
}

void input_manager::init_keyboard_actions() {
  action_count = 0;
  std::memset(key_to_action, 0, sizeof key_to_action);
  std::memset(action_names, 0, sizeof action_names);
  int previous_section = 0;
  for (const keyboard_action& a : keyboard_actions) {
    copy_name(action_names[action_count++], a.name);
    // action_count has already been raised for this row, so it is the row's number counted from 1.
    // The second section's first row is the sixth in the list, which makes section_start[1] 6.
    if (a.section != previous_section) section_start[a.section - 1] = action_count;
    previous_section = a.section;
  }
  // Key 0 means no default key and is skipped. If two rows named the same key, the later one would
  // get it.
  for (int i = 0; i < action_count; ++i)
    if (keyboard_actions[i].key > 0) key_to_action[keyboard_actions[i].key] = i + 1;
  reverse_key_table();
}

// Rebuilds action_to_key from key_to_action. Codes are walked upwards, so an action bound to
// several codes keeps the highest one; an action without a key stays 0. The step from a - 1 to a
// is the shift between table index and action number.
void input_manager::reverse_key_table() {
  std::memset(action_to_key, 0, sizeof action_to_key);
  for (int code = 0; code < key_codes; ++code) {
    int a = key_to_action[code];
    if (a > 0 && a <= max_actions) action_to_key[a - 1] = code;
  }
}

void input_manager::bind_key(int action, int key_code) {
  // The action is a number from 1, not an index, and a pair outside the tables is ignored without
  // a report.
  if (action < 1 || action > max_actions || key_code < 0 || key_code >= key_codes) return;
  if (key_to_action[key_code] == action) return;
  int old = action_to_key[action - 1];
  // An action holds one key, so its former key is freed first; otherwise both would go on
  // triggering it.
  if (old > 0 && old < key_codes) key_to_action[old] = 0;
  key_to_action[key_code] = action;
  action_to_key[action - 1] = key_code;
}

// Takes an index from 0, one less than the action number bind_key expects. With the default keys,
// index 14 gives "TOGGLE BRAKES - B + Shift"; an unbound action gives its bare name, and an index
// outside the table an empty string.
std::string input_manager::format_binding(int index) const {
  if (index < 0 || index >= max_actions) return {};
  std::string out = action_names[index];
  int k = action_to_key[index];
  if (k <= 0) return out;
  out += " - ";
  append_key_text(out, key_names, k);
  return out;
}

// Covers action numbers from first up to but not including end, so one section's start can serve
// as the previous one's end. Unbound actions are left out.
void input_manager::format_section_help(int first, int end, std::string& out) const {
  for (int a = std::max(first, 1); a < end && a <= max_actions; ++a) {
    int k = action_to_key[a - 1];
    if (k <= 0) continue;
    append_key_text(out, key_names, k);
    out += " - ";
    out += action_names[a - 1];
    out += "\n";
  }
}

std::string input_manager::format_help() const {
  std::string out = "Commands and Keys\n\n";
  out += section_headings[0];
  out += "\n";
  // Passing the third section's start as the end joins the first two sections under one heading.
  format_section_help(section_start[0], section_start[2], out);
  for (int s = 2; s < section_count; ++s) {
    out += "\n";
    out += section_headings[s - 1];
    out += "\n";
    // The last section has no successor to end it, so one past the last action number is used;
    // with 119 actions that is 120.
    format_section_help(section_start[s], s + 1 < section_count ? section_start[s + 1] : action_count + 1, out);
  }
  return out;
}

// ------------------------------------------------------------------ dispatch

void input_manager::on_key_down(platform::wnd, std::uint32_t message, std::uintptr_t wparam, std::intptr_t) {
  if (message != platform::msg::key_down) return;
  // Codes 16 to 20 are Shift, Control, Alt, Pause and Caps Lock, which trigger nothing by
  // themselves. The limit of 256 keeps the index inside the table: 255 + 256 + 512 is 1023, its
  // last entry.
  if (wparam >= 256 || (wparam >= 16 && wparam <= 20)) return;
  int index = static_cast<int>(wparam);
  // The modifiers are part of the binding, so a key bound alone does not fire while Shift or
  // Control is down.
  if (platform::key_is_down(platform::vk::shift)) index += 256;
  if (platform::key_is_down(platform::vk::control)) index += 512;
  int action = key_to_action[index];
  if (action == 0) return;
  const std::int32_t* s = section_start;
  // The number's range picks the target. Shift and B give 322, by default action 15, which lies in
  // 14 to 50 and goes to the vehicle. The fifth section goes to the vehicle as well, and a number
  // above action_count, which a scheme file can bind, goes nowhere.
  if (action >= s[0] && action < s[1]) {
    if (targets.view_mouse) targets.view_mouse->step_view(action);
  } else if (action >= s[1] && action < s[2]) {
    if (targets.camera_key_action) targets.camera_key_action(action);
  } else if (action >= s[2] && action < s[3]) {
    if (targets.vehicle_key_action) targets.vehicle_key_action(action);
  } else if (action >= s[3] && action < s[4]) {
    if (targets.scene_key_command) targets.scene_key_command(action);
  } else if (action >= s[4] && action <= action_count) {
    if (targets.vehicle_key_action) targets.vehicle_key_action(action);
  }
}

// Runs the first action assigned to this button code whose repeat time has passed. True tells
// poll_joysticks to restart the shared repeat clock, even when neither target is set; false leaves
// the clock running.
bool input_manager::run_joystick_action(int code, std::int32_t elapsed_ms) {
  if (g_app.in_menu || held) return false;
  for (int i = 0; i < max_button_actions; ++i) {
    // The elapsed time must exceed the repeat time: at 300 ms an action of 300 still waits, at 301
    // it runs. Widening to 64 bits keeps a negative elapsed time negative; compared as unsigned,
    // -1 would become 4294967295 and pass. A slot skipped for its time does not stop a later slot
    // with the same code.
    if (button_assign[i] != code || static_cast<std::int64_t>(button_repeat_ms[i]) >= elapsed_ms) continue;
    // Both targets get the same index, and each has to pick out the actions it handles.
    if (targets.vehicle_joystick_action) targets.vehicle_joystick_action(i);
    if (targets.world_joystick_action) targets.world_joystick_action(i);
    return true;
  }
  return false;
}
