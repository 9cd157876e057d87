// The joystick and keyboard settings windows and the keys help, worked as a user works them: SDL's
// virtual joysticks, the pointer and the keys through the toolkit, the real message box for the
// scheme files in a folder of the test's own.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/input_manager.h"
#include "dialogs/dialogs_fixture.h"
#include "dialogs/settings/input_windows.h"
#include "dialogs/settings/settings_windows.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "platform/joystick.h"
#include "support/window_clicks.h"

namespace input_windows_test {

// Message numbers as Win32 defines them: a keydown carries a virtual-key code, a char message
// carries the character typed.
constexpr int wm_keydown = 256, wm_char = 258;
// Win32 virtual-key codes. Letters have their capital ASCII code there, so the tests write 'A' or
// 'K' straight away.
constexpr int vk_shift = 16, vk_control = 17, vk_right = 39, vk_f1 = 112;

// What the windows change in the input manager, kept and put back.
struct input_snapshot {
  // The arrays take their sizes from the manager's own constants because take() and give() copy by
  // the size of the member here. A type or size that differs from the manager's would copy too
  // little or run past its array.
  std::uint16_t usable[input_manager::max_joysticks], found[input_manager::max_joysticks];
  std::uint16_t axes[input_manager::max_axis_functions], buttons[input_manager::max_button_actions];
  float gain[input_manager::max_joysticks][8];
  float dead_zone;
  std::int32_t key_to_action[input_manager::key_codes], action_to_key[input_manager::max_actions];
  platform::joystick_state states[input_manager::max_joysticks];
  bool tracking, use_joystick;
  // Has to run before the test changes anything. A field added here needs its line in give() too,
  // or it leaks from one test into the next.
  void take(const input_manager& im) {
    std::memcpy(usable, im.usable_axes, sizeof usable);
    std::memcpy(found, im.found_axes, sizeof found);
    std::memcpy(axes, im.axis_assign, sizeof axes);
    std::memcpy(buttons, im.button_assign, sizeof buttons);
    std::memcpy(gain, im.gain, sizeof gain);
    dead_zone = im.dead_zone;
    std::memcpy(key_to_action, im.key_to_action, sizeof key_to_action);
    std::memcpy(action_to_key, im.action_to_key, sizeof action_to_key);
    // Copied by assignment, element by element, so this holds even if joystick_state is not a
    // plain block of bytes.
    std::copy(std::begin(im.states), std::end(im.states), std::begin(states));
    tracking = im.head_tracking_active;
    // The joystick switch lives in g_app, not in the manager passed in, so it is read from the
    // global.
    use_joystick = g_app.use_joystick;
  }
  void give(input_manager& im) const {
    std::memcpy(im.usable_axes, usable, sizeof usable);
    std::memcpy(im.found_axes, found, sizeof found);
    std::memcpy(im.axis_assign, axes, sizeof axes);
    std::memcpy(im.button_assign, buttons, sizeof buttons);
    std::memcpy(im.gain, gain, sizeof gain);
    im.dead_zone = dead_zone;
    std::memcpy(im.key_to_action, key_to_action, sizeof key_to_action);
    std::memcpy(im.action_to_key, action_to_key, sizeof action_to_key);
    std::copy(std::begin(states), std::end(states), std::begin(im.states));
    im.head_tracking_active = tracking;
    g_app.use_joystick = use_joystick;
  }
};

// A click on the middle of a rect of the window.
void click_rect(const gui_window* w, const gui_rect* r) {
  // A fatal assertion in a void helper returns from the helper only. The calling test goes on with
  // the failure recorded, so a null rect is not read but later checks may fail as well.
  ASSERT_NE(r, nullptr);
  // The rect's offset_y is not added here. Lines of a list, which can be shifted by it, go through
  // click_line instead.
  click_at(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2));
}

// Sticks with X, Y, a throttle (slider 1) and X rotation, as their event devices report them.
std::vector<int> four_axes(const std::string&) { return {ABS_X, ABS_Y, ABS_THROTTLE, ABS_RX}; }

// Common ground of the tests below. It replaces the state of the keyboard, attaches virtual sticks
// on request, and works the windows through clicks and key messages. The input manager and g_gui
// are globals shared by all the tests, so SetUp keeps what the tests change and TearDown puts it
// back.
class InputWindows : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    screen_.enter();
    // message_box() looks the box up by this same procedure, so the two have to agree.
    g_gui.procs.message_box = message_box_window_proc;
    // Taken before init_keyboard_actions() below, so TearDown restores the bindings from before
    // the test and not the defaults.
    saved_->take(g_input_manager);
    saved_key_is_down_ = g_gui.key_is_down;
    // Shift and Control are up or down as held_keys says, whatever the real keyboard does. The
    // lambda holds `this`, so TearDown must put the old function back before the fixture is gone.
    g_gui.key_is_down = [this](int vk) { return held_keys.count(vk) != 0; };
    // Each test starts from the default key bindings; SetDefaultsAndClearSelected reads its
    // expected key from them.
    g_input_manager.init_keyboard_actions();
  }
  void TearDown() override {
    screen_.leave();
    // The manager lets go of its devices first, and only then are the virtual sticks destroyed, so
    // it does not hold a stick that no longer exists.
    if (sticks_started_) {
      g_input_manager.release_devices();
      sticks.clear();
      platform::set_abs_code_reader(nullptr);
    }
    // Comes after the release of the devices, so whatever that step does to the saved fields is
    // overwritten.
    saved_->give(g_input_manager);
    g_gui.key_is_down = saved_key_is_down_;
    dialogs_test::TearDown();
  }

  // `n` virtual sticks taken up by the input manager; false when another controller is attached.
  bool attach_sticks(int n, int hats = 0) {
    // Set before the joysticks start, so that the four axes of a virtual stick are taken for X, Y,
    // a throttle and X rotation. The list in four_axes has one code for each of the 4 axes given
    // to the stick.
    platform::set_abs_code_reader(four_axes);
    if (!platform::init_joysticks(platform::joystick_backend::sdl)) return false;
    // Set at once, since the checks further down can still return false. TearDown then cleans up
    // after a half-finished attach as well.
    sticks_started_ = true;
    for (int i = 0; i < n; ++i)
      sticks.push_back(
          std::make_unique<platform::virtual_joystick>("Quelmar Window Stick " + std::to_string(i + 1), 4, 32, hats));
    g_input_manager.joystick_backend = platform::joystick_backend::sdl;
    // The count must match exactly: with a further controller attached, the joystick numbers the
    // tests rely on would not be certain.
    if (g_input_manager.init_directinput(false) != 0 || g_input_manager.joystick_count != n) return false;
    // Checks the order too: sticks[i] must be the manager's joystick i, because a test presses a
    // button on sticks[1] and expects "Joy 2".
    for (int i = 0; i < n; ++i) {
      std::string name;
      if (!g_input_manager.get_joystick_name(i, name) || name != "Quelmar Window Stick " + std::to_string(i + 1))
        return false;
    }
    g_input_manager.acquire_joysticks(true);
    return true;
  }
  // Brings the buttons set on the virtual sticks into the manager. Tests call it after
  // set_button() and before g_gui.tick(), the step at which the buttons window binds. The pitch
  // and heading are not needed and are dropped.
  static void poll() {
    float pitch = 0, heading = 0;
    g_input_manager.poll_joysticks(&pitch, &heading, false);
  }

  static gui_window* open(gui_window_proc proc) { return open_laid_out(proc); }
  // A child window of `w` kept in its slot.
  static gui_window* slot_child(const gui_window* w, int slot) {
    // The cast is unchecked: the caller must know that this slot holds a child window and not a
    // rect, for which slot_rect is there.
    return static_cast<gui_window*>(w->slots[static_cast<std::size_t>(slot)]);
  }
  static gui_rect* slot_rect(const gui_window* w, int slot) {
    return static_cast<gui_rect*>(w->slots[static_cast<std::size_t>(slot)]);
  }
  // Line `n` (from 0) of a list clicked where it shows.
  // Line `n` (from 0) of a list chosen as a user does: a click on the first line that shows,
  // then the arrow keys down to it.
  static void click_line(gui_window* list, int n) {
    ASSERT_NE(list, nullptr);
    // Climbs to the outermost window under g_gui, so that the layout below covers the whole window
    // the list sits in and not the list alone.
    gui_window* top = list;
    while (top->parent && top->parent != &g_gui) top = top->parent;
    lay_out_window(top);
    const gui_rect* area = list->find_rect(kind_list_area);
    ASSERT_NE(area, nullptr);
    // `seen` counts all lines, showing or not, so it can be compared with n; `first` is the number
    // of the first line that shows, -1 until one is found.
    int seen = -1, first = -1;
    float first_x = 0, first_y = 0;
    for (int i = 1; i <= list->rect_count; ++i) {
      const gui_rect* r = list->rect_at(i);
      if (r->kind != kind_list_line) continue;
      ++seen;
      // A line shows at its rect moved by offset_y, so the shift is added before the line is
      // compared with the list's area.
      const float x = 0.5f * (r->x1 + r->x2), y = 0.5f * (r->y1 + r->y2) + r->offset_y;
      // The middle of the line decides: a line whose middle is outside the area cannot be clicked
      // there, even if part of it shows.
      if (y <= area->y1 || y >= area->y2) continue;
      if (seen == n) {
        click_at(list, x, y);
        return;
      }
      if (first < 0) first = seen, first_x = x, first_y = y;
    }
    // Reached only if line n does not show. Without a visible line there is nothing to click to
    // give the list the keys, and n beyond the last line would press arrows for nothing.
    ASSERT_GE(first, 0) << "no line shows";
    ASSERT_LE(n, seen) << "no line " << n;
    click_at(list, first_x, first_y);
    for (int k = first; k < n; ++k) g_gui.handle_key_message(nullptr, wm_keydown, 40);
    for (int k = first; k > n; --k) g_gui.handle_key_message(nullptr, wm_keydown, 38);
  }
  // Counts the list's lines from 0 as click_line does, so the result can be passed on to it. Other
  // rects are skipped, a line without text counts but does not match, the first of equal lines
  // wins, and -1 means no such line.
  static int line_of(const gui_window* list, const char* text) {
    int n = 0;
    for (int i = 1; i <= list->rect_count; ++i)
      if (const gui_rect* r = list->rect_at(i); r->kind == kind_list_line) {
        if (r->text && std::strcmp(r->text, text) == 0) return n;
        ++n;
      }
    return -1;
  }
  static std::string line_text(const gui_window* list, int n) {
    // `seen++` stands after the test of the kind, so only list lines advance it. A line number
    // past the end gives an empty string, the same as a line without text.
    for (int i = 1, seen = 0; i <= list->rect_count; ++i)
      if (const gui_rect* r = list->rect_at(i); r->kind == kind_list_line && seen++ == n) return r->text ? r->text : "";
    return {};
  }
  // Sends the message only and leaves held_keys alone. A test of Shift or Control has to set
  // held_keys as well.
  void key(int vk) { g_gui.handle_key_message(nullptr, wm_keydown, static_cast<std::uintptr_t>(vk)); }

  // The open message box, laid out for the pointer; null when none shows.
  static gui_window* message_box() {
    gui_window* box = g_gui.find_child_by_callback(message_box_window_proc);
    // The box can still be found as a child after it has closed, so its open flag decides whether
    // one shows.
    if (!box || !box->open) return nullptr;
    lay_out_window(box);
    return box;
  }
  // The text entry box answered with `text` typed over its proposal.
  void type_and_accept(const std::string& text) {
    gui_window* box = message_box();
    ASSERT_NE(box, nullptr);
    // The click puts the field into editing, which the assertion after it confirms; otherwise the
    // typed characters would go elsewhere.
    click_rect(box, box->find_rect(kind_edit_field));
    ASSERT_TRUE(g_editing);
    // Twenty Rights take the caret to the end and twenty backspaces, character 8, then remove what
    // stands before it. This empties the field for a proposal of up to 20 characters; a longer one
    // would leave a rest in front of the new name.
    for (int i = 0; i < 20; ++i) key(vk_right);
    for (int i = 0; i < 20; ++i) g_gui.handle_key_message(nullptr, wm_char, 8);
    // Through unsigned char, so that a character above 127 does not turn negative and widen into a
    // huge code.
    for (char c : text) g_gui.handle_key_message(nullptr, wm_char, static_cast<unsigned char>(c));
    click_text(box, "Accept");
  }
  // The file choice box answered with the line of `name`.
  void choose_and_accept(const char* name) {
    gui_window* box = message_box();
    ASSERT_NE(box, nullptr);
    gui_window* list = box->find_child(style_list);
    ASSERT_NE(list, nullptr);
    // Compares with the text the list shows, which lacks the ".cfg": the file race.v2.cfg is
    // chosen as "race.v2".
    const int n = line_of(list, name);
    ASSERT_GE(n, 0) << name;
    click_line(list, n);
    click_text(box, "Accept");
  }

  // Virtual-key codes that count as held down while a key message is handled.
  std::set<int> held_keys;
  // Owned by the fixture; the index is the joystick number counted from 0.
  std::vector<std::unique_ptr<platform::virtual_joystick>> sticks;

 private:
  main_screen_windows screen_;
  std::unique_ptr<input_snapshot> saved_ = std::make_unique<input_snapshot>();
  std::function<bool(int)> saved_key_is_down_;
  // Tells TearDown that there are devices to release and an axis reader to take out.
  bool sticks_started_ = false;
};

// ---------------------------------------------------------------- joystick properties

// Where the window keeps its controls (its slots).
constexpr int props_axis_box = 2, props_reverse = 10, props_gain = 18, props_pov = 26, props_devices = 27,
              props_function = 28, props_dead_box = 36, props_dead_slider = 37;

// The window has eight rows, one for each axis, and a control of row r sits at its first slot plus
// r. For row 3 the axis box is slot 5, the reverse box 13, the gain slider 21 and the function
// drop-down 31.
class JoystickProperties : public InputWindows {
 protected:
  static std::string shown_function(const gui_window* w, int row) {
    const gui_window* drop = slot_child(w, props_function + row);
    // A missing drop-down or field gives "", which differs from the "[Empty]" of an axis without a
    // function, so the two cannot be mixed up in a check.
    const gui_rect* field = drop ? drop->find_rect(kind_drop_down_field) : nullptr;
    return field && field->text ? field->text : "";
  }
  // The row's drop-down opened and its line of `name` chosen.
  static void choose_function(gui_window* w, int row, const char* name) {
    gui_window* drop = slot_child(w, props_function + row);
    ASSERT_NE(drop, nullptr);
    click_rect(drop, drop->find_rect(kind_down_arrow));
    // The opened list is looked for as the last child of the drop-down, so this has to follow the
    // click on the arrow.
    gui_window* list = drop->last_child();
    ASSERT_TRUE(list && list->open);
    // The open list has the keys: up or down to the line, which then shows, and a click on it.
    const int n = line_of(list, name), from = list->selected_list_index();
    for (int k = from; k > n; --k) g_gui.handle_key_message(nullptr, wm_keydown, 38);
    for (int k = from; k < n; ++k) g_gui.handle_key_message(nullptr, wm_keydown, 40);
    click_line(list, n);
  }
};

// A stick's hat is found as bit 7 and used as bit 8: Set Defaults ticks "POV Hat", not slider 2.
TEST_F(JoystickProperties, SetDefaultsTurnsTheViewWithTheHat) {
  if (!attach_sticks(1, 1)) GTEST_SKIP() << "another controller is attached to this machine";
  input_manager& im = g_input_manager;
  // X, Y, X rotation, slider 1 and the hat: 0xCB in all.
  ASSERT_EQ(im.found_axes[0], 0x01 | 0x02 | 0x08 | 0x40 | 0x80);
  // Leaves X alone in use, so the ticks checked below must come from the button and not from the
  // attach.
  im.usable_axes[0] = 0x01;
  gui_window* w = open(joystick_properties_window_proc);
  ASSERT_NE(w, nullptr);
  click_text(w, "Set Defaults");
  EXPECT_EQ(im.usable_axes[0], 0x01 | 0x02 | 0x08 | 0x40 | 0x100);
  EXPECT_TRUE(slot_rect(w, props_pov)->checked);
  // Bit 7 of the usable axes is row 7, slider 2. Copying the found bits as they are would tick
  // this box and leave "POV Hat" clear.
  EXPECT_FALSE(slot_rect(w, props_axis_box + 7)->checked);  // slider 2
}

TEST_F(JoystickProperties, SetDefaultsAssignsFromTheDetectedAxes) {
  if (!attach_sticks(1)) GTEST_SKIP() << "another controller is attached to this machine";
  input_manager& im = g_input_manager;
  ASSERT_EQ(im.found_axes[0], 0x01 | 0x02 | 0x08 | 0x40);
  // 77 is none of the values expected below, so a function that Set Defaults fails to assign or
  // clear shows up.
  std::fill(std::begin(im.axis_assign), std::end(im.axis_assign), std::uint16_t{77});
  im.usable_axes[0] = 0x01;
  // A negative gain is a reversed axis. The button must bring it back to 1, which the reverse box
  // and the thumb of row 0 then show.
  im.gain[0][0] = -0.5f;
  gui_window* w = open(joystick_properties_window_proc);
  ASSERT_NE(w, nullptr);
  click_text(w, "Set Defaults");
  // An assignment is 256 times the joystick plus the axis row plus 1, with 0 for none. On joystick
  // 1 that makes X 1, Y 2, X rotation 4 (row 3) and slider 1 7 (row 6).
  EXPECT_EQ(im.axis_assign[0], 1);  // Ailerons on X
  EXPECT_EQ(im.axis_assign[1], 2);  // Elevator on Y
  EXPECT_EQ(im.axis_assign[2], 7);  // Engine on slider 1
  EXPECT_EQ(im.axis_assign[3], 4);  // Rudder on X rotation
  for (int f = 4; f < input_manager::max_axis_functions; ++f) EXPECT_EQ(im.axis_assign[f], 0) << f;
  EXPECT_EQ(im.usable_axes[0], im.found_axes[0]);
  EXPECT_EQ(im.gain[0][0], 1);
  // The window shows it: the boxes, the thumbs and the functions of the rows.
  for (int row = 0; row < 8; ++row) {
    // The shift binds tighter than the `&`. The found axes are 0x4B, so row 3 gives 0x4B >> 3 = 9,
    // whose lowest bit is 1: ticked. Row 2 gives 18, lowest bit 0: clear.
    EXPECT_EQ(slot_rect(w, props_axis_box + row)->checked, (im.found_axes[0] >> row & 1) != 0) << row;
    EXPECT_FALSE(slot_rect(w, props_reverse + row)->checked) << row;
    // Thumb 150 stands for a gain of 1.
    EXPECT_NEAR(slot_child(w, props_gain + row)->slider_value(), 150, 0.5f) << row;
  }
  EXPECT_EQ(shown_function(w, 0), "Ailerons");
  EXPECT_EQ(shown_function(w, 3), "Rudder");
  EXPECT_EQ(shown_function(w, 6), "Engine");
  EXPECT_EQ(shown_function(w, 2), "[Empty]");
}

TEST_F(JoystickProperties, AFunctionChosenForAnAxisLeavesEveryOtherAxis) {
  if (!attach_sticks(2)) GTEST_SKIP() << "another controller is attached to this machine";
  input_manager& im = g_input_manager;
  // The starting point for the move: Elevator must be on joystick 1 for its loss there to mean
  // anything.
  ASSERT_EQ(im.axis_assign[1], 2);  // Elevator on Y of joystick 1
  gui_window* w = open(joystick_properties_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* devices = slot_child(w, props_devices);
  ASSERT_EQ(devices->count_list_lines(), 2);
  // Choosing a joystick in the list makes the rows show that joystick's axes.
  click_line(devices, 1);
  EXPECT_EQ(shown_function(w, 1), "[Empty]");  // nothing on joystick 2 yet
  choose_function(w, 2, "Elevator");
  // Joystick 2 gives 256, row 2 adds 2, and 1 is added on top: 259. A function has room for one
  // axis only, so this also takes Elevator off joystick 1, where row 1 is then empty while
  // Ailerons stays on row 0.
  EXPECT_EQ(im.axis_assign[1], 256 + 2 + 1);
  EXPECT_EQ(shown_function(w, 2), "Elevator");
  click_line(devices, 0);
  EXPECT_EQ(shown_function(w, 1), "[Empty]");
  EXPECT_EQ(shown_function(w, 0), "Ailerons");

  // "[Empty]" takes the axis's function away.
  click_line(devices, 1);
  choose_function(w, 2, "[Empty]");
  for (int f = 0; f < 22; ++f) EXPECT_NE(im.axis_assign[f], 259) << f;
  EXPECT_EQ(shown_function(w, 2), "[Empty]");
}

TEST_F(JoystickProperties, GainsDeadZoneAndTheHatFollowTheControls) {
  input_manager& im = g_input_manager;
  // Set before the window opens, since the label checked below is "POV Hat" with head tracking off
  // and not "TrackIR".
  im.head_tracking_active = false;
  gui_window* w = open(joystick_properties_window_proc);
  ASSERT_NE(w, nullptr);
  // No joystick: the rows are there and the list is empty.
  EXPECT_EQ(slot_child(w, props_devices)->count_list_lines(), 0);
  ASSERT_NE(rect_with_text(w, "POV Hat"), nullptr);
  EXPECT_EQ(rect_with_text(w, "TrackIR"), nullptr);

  // The gain is the thumb divided by 150, negative when reversed: 150 gives -1, 0 gives 0 and 255
  // gives -1.7.
  struct gain_case {
    float thumb;
    bool reverse;
    float gain;
  } cases[] = {{150, true, -1}, {0, false, 0}, {255, true, -1.7f}};
  for (const gain_case& c : cases) {
    slot_child(w, props_gain + 1)->set_slider_value(c.thumb);
    gui_rect* reverse = slot_rect(w, props_reverse + 1);
    // Clicks only when the box differs from the case, because a click toggles it. The cases
    // alternate, so the second and third always click.
    if (reverse->checked != c.reverse) click_rect(w, reverse);
    EXPECT_NEAR(im.gain[0][1], c.gain, 1e-3f) << c.thumb;
  }

  // The dead zone is the thumb over 255 while its box is checked: 51 / 255 = 0.2. Unchecking gives
  // 0, whatever the thumb says.
  slot_child(w, props_dead_slider)->set_slider_value(51);
  click_rect(w, slot_rect(w, props_dead_box));  // checked
  EXPECT_NEAR(im.dead_zone, 0.2f, 1e-4f);
  click_rect(w, slot_rect(w, props_dead_box));  // unchecked
  EXPECT_EQ(im.dead_zone, 0);

  click_text(w, "POV Hat");
  EXPECT_EQ(im.usable_axes[0] & 0x100, 0x100);
  click_rect(w, slot_rect(w, props_axis_box + 0));
  // The mask leaves out the hat's bit 0x100, set just before, and so shows that the row's box
  // changes its own bit alone.
  EXPECT_EQ(im.usable_axes[0] & 0xFF, 0x01);
  click_text(w, "Enable Joystick");
  EXPECT_TRUE(g_app.use_joystick);
  click_text(w, "Enable Joystick");
  EXPECT_FALSE(g_app.use_joystick);
}

// A tab leaves a request number and closes its window, so each round opens the window anew. The
// numbers all differ, so a request left over from one tab cannot pass for the next one's.
TEST_F(JoystickProperties, TheTabsAskForTheirWindowsAndClose) {
  const struct {
    const char* tab;
    int request;
  } tabs[] = {{"Video", 5}, {"Sound", 6}, {"Joystick", 7}, {"Buttons", 8}, {"Keyboard", 9}};
  for (const auto& t : tabs) {
    gui_window* w = open(joystick_properties_window_proc);
    ASSERT_NE(w, nullptr);
    click_text(w, t.tab);
    EXPECT_EQ(g_draw_2d.g_gui_request, t.request) << t.tab;
    EXPECT_FALSE(w->open) << t.tab;
  }
}

// ---------------------------------------------------------------- joystick buttons

class JoystickButtons : public InputWindows {
 protected:
  static gui_window* actions(const gui_window* w) { return slot_child(w, 4); }
  static int action_named(const char* name) {
    // Names must match to the last character, including the spaces that pad them, as in "THROTTLE
    // UP   ". The result counts from 0, like the index of button_assign.
    for (int a = 0; a < input_manager::max_button_actions; ++a)
      if (std::strcmp(g_input_manager.button_action_names[a], name) == 0) return a;
    return -1;
  }
};

TEST_F(JoystickButtons, APressedButtonBindsTheSelectedActionOnce) {
  if (!attach_sticks(2)) GTEST_SKIP() << "another controller is attached to this machine";
  input_manager& im = g_input_manager;
  const int throttle_up = action_named("THROTTLE UP   ");
  ASSERT_GE(throttle_up, 0);
  // Some action other than the one under test: number 0, or 1 if THROTTLE UP is itself 0.
  const int other = throttle_up == 0 ? 1 : 0;
  // Buttons are coded like axes: 256 for joystick 2, plus button index 2, plus 1 gives 259.
  im.button_assign[other] = 259;  // the button binds one action only
  gui_window* w = open(joystick_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  click_line(actions(w), throttle_up);
  // Indices count from 0 here and from 1 in the list, so button 2 of sticks[1] reads "Btn 3 - Joy
  // 2".
  sticks[1]->set_button(2, true);
  poll();
  g_gui.tick();
  EXPECT_EQ(im.button_assign[throttle_up], 259);
  EXPECT_EQ(im.button_assign[other], 0);
  EXPECT_EQ(line_text(actions(w), throttle_up), "THROTTLE UP    - Btn 3 - Joy 2");
  // The action that lost its button goes back to its bare name.
  EXPECT_EQ(line_text(actions(w), other), im.button_action_names[other]);
  // The list was rebuilt without a selection: the held button binds nothing more.
  EXPECT_LT(actions(w)->selected_list_index(), 0);
  click_line(actions(w), other);
  EXPECT_EQ(im.button_assign[other], 0);  // selected, the button still held: bound at the tick
  g_gui.tick();
  EXPECT_EQ(im.button_assign[other], 259);
  EXPECT_EQ(im.button_assign[throttle_up], 0);
}

TEST_F(JoystickButtons, AnIgnoredButtonNeverBinds) {
  if (!attach_sticks(1)) GTEST_SKIP() << "another controller is attached to this machine";
  input_manager& im = g_input_manager;
  gui_window* w = open(joystick_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  sticks[0]->set_button(4, true);  // stuck
  poll();
  // Clicked after the poll, so that the stuck button is already known as pressed and can be
  // ignored.
  click_text(w, "Ignore Pressed");
  click_line(actions(w), 0);
  const std::uint16_t before = im.button_assign[0];
  g_gui.tick();
  EXPECT_EQ(im.button_assign[0], before);
  // Another button binds beside it.
  sticks[0]->set_button(6, true);
  poll();
  g_gui.tick();
  // Button index 6 on joystick 1 is stored as 7. The stuck button, index 4, would have left 5.
  EXPECT_EQ(im.button_assign[0], 7);
}

// Needs no stick, since the three buttons work on the assignments alone. Defaults gives action i
// the value i + 1, button i + 1 of joystick 1, up to 54 for action 53.
TEST_F(JoystickButtons, DefaultsClearAllAndClearSelected) {
  input_manager& im = g_input_manager;
  gui_window* w = open(joystick_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(actions(w)->count_list_lines(), 54);
  click_text(w, "Defaults");
  EXPECT_EQ(im.button_assign[0], 1);
  EXPECT_EQ(im.button_assign[53], 54);
  EXPECT_EQ(line_text(actions(w), 0), "RELEASE WATER  - Btn 1 - Joy 1");
  EXPECT_EQ(line_text(actions(w), 53), "NIGHT VISION   - Btn 54 - Joy 1");
  click_line(actions(w), 5);
  click_text(w, "Clear Selected");
  EXPECT_EQ(im.button_assign[5], 0);
  // The neighbour keeps its button, so the clearing was of the selected line only.
  EXPECT_EQ(im.button_assign[6], 7);
  click_text(w, "Clear All");
  for (std::uint16_t c : im.button_assign) EXPECT_EQ(c, 0);
  EXPECT_EQ(line_text(actions(w), 0), "RELEASE WATER ");
}

// ---------------------------------------------------------------- keyboard

class KeyboardButtons : public InputWindows {
 protected:
  static gui_window* actions(const gui_window* w) { return slot_child(w, 5); }
  static int action_named(const char* name) {
    for (int a = 0; a < g_input_manager.action_count; ++a)
      if (std::strcmp(g_input_manager.action_names[a], name) == 0) return a + 1;
    return 0;
  }
};

// The stored code is the virtual key, plus 256 with Shift and 512 with Control. Shift and F1 give
// 112 + 256 = 368, Control and A 65 + 512 = 577, and both with Q 81 + 768 = 849.
TEST_F(KeyboardButtons, APressedKeyBindsTheSelectedActionWithItsShiftAndControl) {
  input_manager& im = g_input_manager;
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_key_capture, w);
  struct key_case {
    std::set<int> held;
    int vk;
    int code;  // 0: nothing bound
  } cases[] = {{{vk_shift}, vk_shift, 0}, {{vk_shift}, vk_f1, vk_f1 + 256}, {{vk_control}, 'A', 'A' + 512},
               {{vk_shift, vk_control}, 'Q', 'Q' + 768}, {{}, 101, 101}};
  for (const key_case& c : cases) {
    // Selects the action anew for each case, because a key binds only while a line is selected.
    click_line(actions(w), 0);
    held_keys = c.held;
    key(c.vk);
    held_keys.clear();
    if (c.code == 0) {
      // The selection survives a lone Shift, so the user can press Shift first and the real key
      // after it.
      EXPECT_EQ(actions(w)->selected_list_index(), 0) << "a lone Shift binds nothing";
      continue;
    }
    EXPECT_EQ(im.action_to_key[0], c.code) << c.vk;
    // The two tables must agree but count differently: action_to_key is indexed from 0, while
    // key_to_action holds the action's number from 1, with 0 for none. The first action is thus
    // index 0 there and value 1 here.
    EXPECT_EQ(im.key_to_action[c.code], 1) << c.vk;
    EXPECT_EQ(line_text(actions(w), 0), im.format_binding(0));
  }
  // The list names the key as the keyboard does.
  EXPECT_EQ(line_text(actions(w), 0), "CAMERA CENTER - Keypad 5");
  // Without a selection a key binds nothing.
  const int bound = im.action_to_key[0], z_action = im.key_to_action['Z'];
  key('Z');
  EXPECT_EQ(im.action_to_key[0], bound);
  EXPECT_EQ(im.key_to_action['Z'], z_action);
}

TEST_F(KeyboardButtons, SetDefaultsAndClearSelected) {
  input_manager& im = g_input_manager;
  // The default key as SetUp left it, so the test does not name the key itself.
  const int defaults = im.action_to_key[0];
  ASSERT_GT(defaults, 0);
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  click_line(actions(w), 0);
  click_text(w, "Clear Selected");
  EXPECT_EQ(im.action_to_key[0], 0);
  EXPECT_EQ(line_text(actions(w), 0), "CAMERA CENTER");
  click_text(w, "Set Defaults");
  EXPECT_EQ(im.action_to_key[0], defaults);
  EXPECT_EQ(line_text(actions(w), 0), im.format_binding(0));
}

// Every way the window stops showing gives the keys back to the commands.
struct leave_case {
  const char* name;
  // Gets the open window; the ways that act on the whole toolkit ignore it and go through g_gui.
  std::function<void(gui_window*)> leave;
};
// GoogleTest finds this by its name and argument type and prints the case's name instead of its
// bytes.
void PrintTo(const leave_case& c, std::ostream* os) { *os << c.name; }

class KeyboardLeaves : public KeyboardButtons, public ::testing::WithParamInterface<leave_case> {};

TEST_P(KeyboardLeaves, KeyCaptureEndsAndComesBackWithTheWindow) {
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(g_key_capture, w);
  // With nothing selected the X below would bind nothing anyway, and the test would pass even if
  // the window kept the keys.
  click_line(actions(w), 0);
  const int x_action = g_input_manager.key_to_action['X'];
  // After this the old `w` is not used again, since some of the ways do away with more than the
  // window. The checks read the globals, and `w` is then set by a new opening.
  GetParam().leave(w);
  key('X');  // would bind "CAMERA CENTER" while the window showed
  EXPECT_EQ(g_key_capture, nullptr);
  EXPECT_EQ(g_input_manager.key_to_action['X'], x_action);
  // Opened again from its menu entry or tab, it takes the keys again.
  w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_key_capture, w);
}

const leave_case leave_cases[] = {
    {"Buttons_tab", [](gui_window* w) { click_text(w, "Buttons"); }},
    {"Show_Keys", [](gui_window* w) { click_text(w, "Show Keys"); }},
    {"close_box", [](gui_window* w) { click_rect(w, w->find_rect(kind_close_box)); }},
    {"Escape", [](gui_window*) { g_gui.handle_key_message(nullptr, wm_keydown, 27); }},
    {"menu_closing_the_dialogs", [](gui_window*) { g_gui.close_dialogs(); }},
    {"rebuilt_root", [](gui_window*) { g_gui.clear(); }},
};
// The case's name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores; hence "Buttons_tab" and "close_box".
INSTANTIATE_TEST_SUITE_P(Ways, KeyboardLeaves, ::testing::ValuesIn(leave_cases),
                         [](const ::testing::TestParamInfo<leave_case>& i) { return std::string(i.param.name); });

TEST_F(KeyboardButtons, SchemesSaveAndLoadByName) {
  input_manager& im = g_input_manager;
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  struct save_case {
    const char* typed;
    const char* file;
  } saves[] = {{"", "defaults.cfg"}, {"race", "race.cfg"}};
  for (const save_case& c : saves) {
    // bind_key counts actions from 1, so action 1 is entry 0 of action_to_key. The code is Control
    // and K, 75 + 512 = 587.
    im.bind_key(1, 'K' + 512);
    click_text(w, "Save Keys");
    EXPECT_EQ(g_key_capture, nullptr);  // the box takes the typing
    // An empty name is accepted and saves as defaults.cfg.
    type_and_accept(c.typed);
    ASSERT_TRUE(tree.exists(c.file)) << c.file;
    EXPECT_EQ(g_key_capture, w);
    // No joystick: the keyboard section alone.
    const std::string text = tree.read(c.file);
    EXPECT_EQ(text.find("[joysticks_num]"), std::string::npos);
    EXPECT_NE(text.find("[kbd_actions]"), std::string::npos);
  }
  // Another key takes the action first, so that Control and K can only come back from the file.
  im.bind_key(1, 'J');
  click_text(w, "Load Keys");
  choose_and_accept("race");
  EXPECT_EQ(im.action_to_key[0], 'K' + 512);
  EXPECT_EQ(g_key_capture, w);
  EXPECT_EQ(line_text(actions(w), 0), im.format_binding(0));
}

TEST_F(KeyboardButtons, ASchemeOfOtherJoysticksLoadsItsKeyboardSectionOnly) {
  if (!attach_sticks(1)) GTEST_SKIP() << "another controller is attached to this machine";
  input_manager& im = g_input_manager;
  // A section starts with its number of lines, a tab and its name; the lines follow. In the
  // keyboard section a line is an action from 0 and a key code, so "1, 601" binds action number 2
  // to code 601. The stick's name matches no attached one, and the 9s would show if its joystick
  // section were taken.
  tree.file("other.cfg",
            "1\t[joysticks_num]\r\nSome Other Stick\r\n\r\n2\t[joystick_actions]\r\n9\t9\r\n9\t9\r\n\r\n"
            "2\t[kbd_actions]\r\n0\t600\r\n1\t601\r\n");
  // Read after the attach, which may itself assign axes and buttons.
  const std::uint16_t axes = im.axis_assign[0], buttons = im.button_assign[0];
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  click_text(w, "Load Keys");
  choose_and_accept("other");
  EXPECT_EQ(im.action_to_key[0], 600);
  EXPECT_EQ(im.key_to_action[601], 2);
  EXPECT_EQ(im.axis_assign[0], axes);
  EXPECT_EQ(im.button_assign[0], buttons);
}

TEST_F(KeyboardButtons, DottedSchemeNamesLoadTheFileChosen) {
  input_manager& im = g_input_manager;
  const struct {
    const char* file;
    const char* shown;
    int key;
  } schemes[] = {{"race.cfg", "race", 600}, {"race.v2.cfg", "race.v2", 601}, {"club.a.cfg", "club.a", 602},
                 {"club.b.cfg", "club.b", 603}};
  // Every file binds the first action to a key of its own, so the key found afterwards tells which
  // file was read. Cutting names at the first dot would make club.a and club.b the same.
  for (const auto& c : schemes) tree.file(c.file, "1\t[kbd_actions]\r\n0\t" + std::to_string(c.key) + "\r\n");
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  for (const auto& c : schemes) {
    click_text(w, "Load Keys");
    choose_and_accept(c.shown);
    EXPECT_EQ(message_box(), nullptr) << c.file;  // no "could not be read"
    EXPECT_EQ(im.action_to_key[0], c.key) << c.file;
  }
}

TEST_F(KeyboardButtons, ABadSchemeNameWritesNothing) {
  // One name for each reason to refuse: the two dot names, both kinds of slash, a drive colon, and
  // one character too many.
  const char* bad[] = {".", "..", "sub/race", "sub\\race", "c:race",
                       "a-name-of-sixty-four-characters-is-one-too-many-for-a-scheme-xxx"};
  // Guards the literal itself: at 63 characters it would be an allowed name and the case would
  // test nothing.
  ASSERT_EQ(std::strlen(bad[5]), 64u);
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  for (const char* name : bad) {
    click_text(w, "Save Keys");
    type_and_accept(name);
    // The refusal shows in a message box after Accept. While it is open the keyboard window does
    // not have the keys, and it gets them back on OK.
    gui_window* box = message_box();
    ASSERT_NE(box, nullptr) << name;
    EXPECT_EQ(g_draw_2d.msgbox_kind, 1) << name;
    EXPECT_EQ(g_key_capture, nullptr) << name;
    click_text(box, "OK");
    EXPECT_EQ(g_key_capture, w) << name;
  }
  EXPECT_FALSE(tree.exists("sub"));
  // What "." and ".." would become with ".cfg" added.
  EXPECT_FALSE(tree.exists("..cfg"));
  EXPECT_FALSE(tree.exists("...cfg"));
  // What the field cannot type: control characters.
  EXPECT_EQ(scheme_file_name("tab\there"), std::nullopt);
  EXPECT_EQ(scheme_file_name("bell\a"), std::nullopt);
  // The longest name that is allowed.
  const std::string longest(63, 'n');
  // 63 characters are the limit without the extension, which comes on top.
  EXPECT_EQ(scheme_file_name(longest.c_str()), longest + ".cfg");
  EXPECT_EQ(scheme_file_name(""), "defaults.cfg");
}

TEST_F(KeyboardButtons, AFailedWriteOrReadIsShownAndChangesNothing) {
  input_manager& im = g_input_manager;
  // A bystander: the failed save under another name must leave this file as it was.
  tree.file("race.cfg", "kept");
  tree.folder("locked.cfg");  // a folder where the file would go: no write can replace it
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  click_text(w, "Save Keys");
  type_and_accept("locked");
  ASSERT_NE(message_box(), nullptr);
  EXPECT_EQ(g_draw_2d.msgbox_kind, 1);
  click_text(message_box(), "OK");
  EXPECT_EQ(tree.read("race.cfg"), "kept");

  // A scheme that is gone by the time it is chosen changes no binding.
  const int before = im.action_to_key[0];
  // Must exist when the box opens, or its line would not be in the list. It is removed between the
  // opening and the choice.
  tree.file("gone.cfg", "2\t[kbd_actions]\r\n0\t600\r\n");
  click_text(w, "Load Keys");
  std::remove("gone.cfg");
  choose_and_accept("gone");
  ASSERT_NE(message_box(), nullptr);
  EXPECT_EQ(g_draw_2d.msgbox_kind, 1);
  EXPECT_NE(std::string(g_draw_2d.msgbox_text).find("could not be read"), std::string::npos);
  EXPECT_EQ(im.action_to_key[0], before);
}

TEST_F(KeyboardButtons, HostileSchemesAreBounded) {
  input_manager& im = g_input_manager;
  // The header claims five million lines, while only 2000 follow.
  std::string huge_count = "5000000\t[kbd_actions]\r\n";
  for (int i = 0; i < 2000; ++i) huge_count += "0\t" + std::to_string(65 + i % 20) + "\r\n";
  std::string binary(4096, '\0');
  // 37 is odd, so the product runs through all 256 byte values in every 256 bytes: zeros, tabs and
  // line ends are among them.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37 % 256);
  const struct {
    const char* file;
    // A std::string and not a char pointer, because the binary case holds zero bytes that would
    // cut it short.
    std::string text;
    int action0_key;  // -1: unchanged
  } cases[] = {
      {"count.cfg", huge_count, 65 + 1023 % 20},
      {"codes.cfg", "3\t[kbd_actions]\r\n-5\t10\r\n0\t99999\r\n300\t7\r\n", 0},
      {"names.cfg", "1\t[joysticks_num]\r\n" + std::string(300, 'n') + "\r\n2\t[joystick_actions]\r\n1\t1\r\n", -1},
      {"binary.cfg", binary, -1},
  };
  gui_window* w = open(keyboard_buttons_window_proc);
  ASSERT_NE(w, nullptr);
  for (const auto& c : cases) {
    // Puts the defaults back before each file, so `before` does not carry the bindings of the
    // previous case.
    im.init_keyboard_actions();
    const int before = im.action_to_key[0];
    tree.file(c.file, c.text);
    click_text(w, "Load Keys");
    // Takes the four characters of ".cfg" off, as the list shows the name without them.
    choose_and_accept(std::string(c.file).substr(0, std::strlen(c.file) - 4).c_str());
    EXPECT_EQ(im.action_to_key[0], c.action0_key < 0 ? before : c.action0_key) << c.file;
    // Whatever the file held, each key code must map to 0 or to an action number from 1 to
    // max_actions; a number outside that would be no valid action for the code that looks it up.
    for (int k = 0; k < input_manager::key_codes; ++k) {
      const int a = im.key_to_action[k];
      ASSERT_TRUE(a >= 0 && a <= input_manager::max_actions) << c.file;
    }
  }
}

// ---------------------------------------------------------------- keys help

TEST_F(InputWindows, KeysHelpShowsTheBindingsAndItsTabs) {
  gui_window* w = open(keys_and_controls_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* text = w->find_child(style_text_window);
  ASSERT_NE(text, nullptr);
  const gui_rect* area = text->find_last_rect(kind_text_area);
  ASSERT_NE(area, nullptr);
  // Compared with the manager's own text, so the help cannot drift from the bindings it lists.
  EXPECT_EQ(std::string(area->text), g_input_manager.format_help());
  EXPECT_NE(std::string(area->text).find("Keypad 5 - CAMERA CENTER\n"), std::string::npos) << "keys by their names";
  // A new binding shows when the window is shown again.
  g_input_manager.bind_key(1, 'P' + 512);
  // `area` is read again afterwards without a new search, so the test relies on the same window
  // being shown again and its text filled anew.
  g_gui.open_child(keys_and_controls_window_proc, 0);
  EXPECT_EQ(std::string(area->text), g_input_manager.format_help());
  EXPECT_NE(std::string(area->text).find("CAMERA CENTER"), std::string::npos);

  const struct {
    const char* tab;
    int request;
    bool manual;
  } tabs[] = {{"Keys", 33, false}, {"About", 34, false}, {"Manual", 0, true}};
  for (const auto& t : tabs) {
    // Manual leaves no request and is expected to show 0, so the number from the tab before must
    // be cleared.
    g_draw_2d.g_gui_request = 0;
    opened.clear();
    // The help page has to exist for the Manual tab to have something to open; `opened` then holds
    // one entry, and none for the other two tabs.
    tree.file("help/index.htm", "<html></html>");
    w = open(keys_and_controls_window_proc);
    click_text(w, t.tab);
    EXPECT_EQ(g_draw_2d.g_gui_request, t.request) << t.tab;
    EXPECT_EQ(opened.size(), t.manual ? 1u : 0u) << t.tab;
    EXPECT_FALSE(w->open) << t.tab;
  }
}

}  // namespace input_windows_test
