// The main view's mouse routing: window messages through a mouse of the test's own, whose services
// are the world's routing, with recording receivers in every slot; and the GUI's own slots.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/mouse.h"
#include "gui/gui_fixture.h"
#include "gui/gui_mouse_link.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace {

// The recorders print the button flags as numbers, so in the expected strings 1 is the left
// button, 2 the right and 3 both.
constexpr std::uint32_t left = platform::mouse_flag_left, right = platform::mouse_flag_right;

// What the receivers answer, and every call that acts (queries are not recorded).
struct answers {
  // Returned by the press recorder of the GUI; true ends the chain at its first link.
  bool gui_takes = false;
  bool plain_root = false;
  bool panel_picks = false;
  int picked_type = 33;  // gear
  // Whether the world has a vehicle at all. While false, the expected lists hold no vehicle call,
  // which is what the rows below call free camera.
  bool vehicle = false;
  // Whether the selected control acts on the press itself. If so, the press alone sends a nudge
  // and no move is needed.
  bool click_control = false;
  bool vehicle_picks = false;
};

// The three capture flags of the world context.
struct flags {
  bool gui, panel, control;
  // The defaulted comparison lets a test check all three flags in one EXPECT_EQ, so a flag that is
  // wrongly left set fails as surely as one that is missing.
  bool operator==(const flags&) const = default;
};
// GoogleTest finds this by argument lookup and prints the flags by name in a failure, not as raw
// bytes.
void PrintTo(const flags& f, std::ostream* os) { *os << "gui " << f.gui << " panel " << f.panel << " control " << f.control; }

// Declared apart from its definition because GCC takes the attribute only on a declaration. It
// makes the compiler check the arguments from the second on against the format in the first.
std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
  // vsnprintf cuts a longer record at 159 characters plus the terminator, so a long line would
  // fail a comparison but not overrun the buffer.
  char buf[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// The world and the app are globals shared with other tests, so SetUp saves what it changes and
// TearDown puts it back. In between, a message given to send goes through the test's mouse, its
// services and the world's routing, and ends as text in calls_.
class MouseRouting : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_targets_ = w.mouse_targets;
    saved_show_panel_ = g_app.show_panel;
    saved_windowed_ = g_app.windowed;
    // The four mouse_ members saved here are pointers held by the world. They are read before the
    // test's mouse is made and written back after it is destroyed, so the saved values are the
    // ones from outside this test whatever a mouse does to them.
    saved_pointers_[0] = w.mouse_buttons;
    saved_view_[0] = w.mouse_view_pitch;
    saved_view_[1] = w.mouse_view_heading;
    saved_double_ = w.mouse_double_click;
    m_ = std::make_unique<mouse>();
    g_app.windowed = true;
    g_app.show_panel = false;
    w.gui_has_mouse = w.panel_has_pick = w.control_picked = w.window_select_pending = false;
    w.design_tool = w.object_drag_until = 0;
    w.clear_design_lists();
    // Both nudges start at +0.1 because the click test expects the first click on each receiver to
    // be positive.
    w.panel_click_nudge = w.control_click_nudge = 0.1f;
    // The clock stands still unless a test moves it. The docking rows (1001 against 1000) and the
    // double click (1299) are measured from this value.
    w.now_ms = 1000;
    install_recorders();
    // The services reach the mouse through m_ when they are called, so m_ has to hold the mouse
    // for as long as messages are sent.
    m_->services.move = [this](int x, int y) { g_scene_proxie.route_mouse_move(*m_, x, y); };
    m_->services.button_down = [this](int x, int y) { g_scene_proxie.route_mouse_press(*m_, x, y); };
    m_->services.button_up = [this] { g_scene_proxie.route_mouse_release(*m_); };
  }
  void TearDown() override {
    // Clears the keyboard state even if a test stopped early with Shift held, so that the next
    // test doesn't start with it down.
    shift(false);
    scene_proxie& w = g_scene_proxie;
    // The mouse goes first; only then are the world's saved pointers put back.
    m_.reset();
    w.mouse_buttons = saved_pointers_[0];
    w.mouse_view_pitch = saved_view_[0];
    w.mouse_view_heading = saved_view_[1];
    w.mouse_double_click = saved_double_;
    // This also drops the recorders, which hold the fixture's address and must not stay in the
    // global world once the fixture is gone.
    w.mouse_targets = saved_targets_;
    w.gui_has_mouse = w.panel_has_pick = w.control_picked = w.window_select_pending = false;
    w.design_tool = w.object_drag_until = 0;
    w.clear_design_lists();
    w.panel_click_nudge = w.control_click_nudge = 0.1f;
    g_app.show_panel = saved_show_panel_;
    g_app.windowed = saved_windowed_;
    gui_test::TearDown();
  }

  // Recorders for actions write a line; the plain queries (exists, picked_type, click_control,
  // root_is_plain_panel) only answer from a. The expected lists therefore show what was done and
  // not what was asked, except for presses and picks, which do both.
  void install_recorders() {
    mouse_receivers& r = g_scene_proxie.mouse_targets;
    // Empties every slot first, so nothing linked earlier is still called through a slot that gets
    // no recorder below.
    r = {};
    r.gui.move = [this](int x, int y, std::uint32_t b) { log(text("gui.move %d,%d %u", x, y, b)); };
    r.gui.press = [this](int x, int y, std::uint32_t b) {
      log(text("gui.press %d,%d %u", x, y, b));
      return a.gui_takes;
    };
    r.gui.release = [this] { log("gui.release"); };
    r.gui.root_is_plain_panel = [this] { return a.plain_root; };
    r.gui.drop_wheel_target = [this] { log("gui.drop_wheel_target"); };
    r.panel.pick = [this](int x, int y, std::uint32_t) {
      log(text("panel.pick %d,%d", x, y));
      return a.panel_picks;
    };
    r.panel.picked_type = [this] { return a.picked_type; };
    // The two floats are printed to three decimals, so a drag of 0.02 must read 0.020 in an
    // expected string.
    r.panel.turn_knob = [this](int x, int y, std::uint32_t, float v, float h) {
      log(text("panel.turn_knob %d,%d %.3f %.3f", x, y, v, h));
    };
    r.panel.hover_windows = [this](int x, int y) { log(text("panel.hover %d,%d", x, y)); };
    r.panel.release_pick = [this] { log("panel.release_pick"); };
    r.vehicle.exists = [this] { return a.vehicle; };
    r.vehicle.select_control = [this](int type) { log(text("vehicle.select_control %d", type)); };
    r.vehicle.click_control = [this] { return a.click_control; };
    r.vehicle.drag_control = [this](int x, int y, std::uint32_t, float v, float h) {
      log(text("vehicle.drag %d,%d %.3f %.3f", x, y, v, h));
    };
    r.vehicle.set_last_drag_input = [this](float v) { log(text("vehicle.last_drag_input %.3f", v)); };
    r.vehicle.pick_control = [this](int x, int y, std::uint32_t) {
      log(text("vehicle.pick %d,%d", x, y));
      return a.vehicle_picks;
    };
    // The flag prints as 0 for an ordinary release and 1 after a double click.
    r.vehicle.center_selected_control = [this](bool centre) { log(text("vehicle.center %d", centre)); };
    r.vehicle.hover_cockpit_panel = [this](int x, int y) { log(text("vehicle.hover %d,%d", x, y)); };
    r.design.select_object_at = [this](int x, int y) { log(text("design.select %d,%d", x, y)); };
    r.design.edit_selected_by_drag = [this](int x, int y, int lx, int ly) {
      log(text("design.edit %d,%d from %d,%d", x, y, lx, ly));
    };
    r.design.select_objects_in_window = [this] { log("design.select_window"); };
    r.docking.pick_object_at = [this](int x, int y) { log(text("docking.pick %d,%d", x, y)); };
    r.docking.move_selected_objects = [this](int x, int y, int lx, int ly) {
      log(text("docking.move %d,%d from %d,%d", x, y, lx, ly));
    };
  }

  void log(const std::string& s) { calls_.push_back(s); }
  // Calls since the last take.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands over the record and clears it in one step, so each take
    // covers only what came after the one before.
    out.swap(calls_);
    return out;
  }
  // Packs the position as window messages do, x in the low 16 bits and y above them: (40, 30)
  // becomes 40 + 30 * 65536 = 1966120. Coordinates must not be negative, since the sign bits of x
  // would overwrite y.
  void send(std::uint32_t message, std::uint32_t buttons, int x, int y) {
    m_->handle_message(nullptr, message, buttons, static_cast<std::intptr_t>(x | (y << 16)));
  }
  // The left flag decides the message even when the right one is set too, so both buttons together
  // arrive as left_down with the flags 3.
  void press(std::uint32_t buttons, int x, int y) {
    send(buttons & left ? platform::msg::left_down : platform::msg::right_down, buttons, x, y);
  }
  void move(std::uint32_t buttons, int x, int y) { send(platform::msg::mouse_move, buttons, x, y); }
  // Always the left button's release, with no button left down in the flags.
  void release(int x, int y) { send(platform::msg::left_up, 0, x, y); }
  // Pressing sends a made-up SDL key event through the platform layer; letting go resets the whole
  // input state, not just this key.
  static void shift(bool down) {
    if (!down) {
      platform::reset_input_state();
      return;
    }
    // Value-initialized so that the event fields not set below are zero.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    e.key.keysym.sym = SDLK_LSHIFT;
    platform::translate_event(e);
  }
  // Reads the flags in the member order of the struct: GUI, panel, control.
  static flags capture() {
    const scene_proxie& w = g_scene_proxie;
    return {w.gui_has_mouse, w.panel_has_pick, w.control_picked};
  }

  // The recorders read this at each call, so a test can change an answer between two messages
  // without installing anything again.
  answers a;
  std::unique_ptr<mouse> m_;

 private:
  std::vector<std::string> calls_;
  mouse_receivers saved_targets_;
  bool saved_show_panel_ = false, saved_windowed_ = true;
  std::uint32_t* saved_pointers_[1] = {};
  float* saved_view_[2] = {};
  bool* saved_double_ = nullptr;
};

// The rows step down the chain: GUI, panel, vehicle, design tools, docking. Each list ends at the
// receiver that took the press, so an extra call further down fails the row. Design and docking
// are both possible in the fifth row, and only design.select appears, which fixes their order.
TEST_F(MouseRouting, ALeftPressGoesDownTheChainUntilAReceiverTakesIt) {
  struct row {
    const char* name;
    answers a;
    bool show_panel;
    std::int32_t design_mode;
    // The docking time is compared with now_ms = 1000: 1001 still picks, while 1000 counts as run
    // out.
    std::int32_t docking_until;
    std::vector<std::string> calls;
    flags after;
  } rows[] = {
      {"a GUI window takes it first",
       {.gui_takes = true, .panel_picks = true, .vehicle = true, .vehicle_picks = true}, true, 0x100, 2000,
       {"gui.press 40,30 1"}, {true, false, false}},
      {"the panel comes before the vehicle",
       {.panel_picks = true, .vehicle = true, .vehicle_picks = true}, true, 0x100, 2000,
       {"gui.press 40,30 1", "panel.pick 40,30", "vehicle.select_control 33"}, {false, true, false}},
      {"a panel pick in free camera still stops the chain", {.panel_picks = true}, true, 0x100, 2000,
       {"gui.press 40,30 1", "panel.pick 40,30"}, {false, true, false}},
      {"a hidden panel is not asked", {.panel_picks = true, .vehicle = true, .vehicle_picks = true}, false, 0, 0,
       {"gui.press 40,30 1", "vehicle.pick 40,30"}, {false, false, true}},
      {"the design tools select an object", {.vehicle = true}, true, 0x100, 2000,
       {"gui.press 40,30 1", "panel.pick 40,30", "vehicle.pick 40,30", "design.select 40,30"}, {false, false, false}},
      {"the docking window picks while its time runs", {}, false, 0x001, 1001,
       {"gui.press 40,30 1", "docking.pick 40,30"}, {false, false, false}},
      {"and not once it has run out", {}, false, 0x001, 1000, {"gui.press 40,30 1"}, {false, false, false}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Replaces all the answers, so nothing carries over from the row before.
    a = r.a;
    g_app.show_panel = r.show_panel;
    g_scene_proxie.design_tool = r.design_mode;
    g_scene_proxie.object_drag_until = r.docking_until;
    press(left, 40, 30);
    EXPECT_EQ(take(), r.calls);
    EXPECT_EQ(capture(), r.after);
    // Ends the capture before the next row; the calls of the release itself are thrown away.
    release(40, 30);
    take();
  }
}

// Three presses in a row with no release between them: the panel, then the control, then the GUI
// takes one. Each time the flag of the previous receiver must fall as the new one rises, or later
// moves would go to two receivers.
TEST_F(MouseRouting, ALeftPressWithoutAReleaseBeforeItTakesOnlyTheNewCapture) {
  a.vehicle = a.vehicle_picks = a.panel_picks = true;
  g_app.show_panel = true;
  press(left, 5, 6);
  EXPECT_EQ(capture(), (flags{false, true, false}));
  g_app.show_panel = false;  // the release was lost outside the window; the panel went
  press(left, 5, 6);
  EXPECT_EQ(capture(), (flags{false, false, true}));
  // The vehicle would still pick, but the GUI is asked before it.
  a.gui_takes = true;
  press(left, 5, 6);
  EXPECT_EQ(capture(), (flags{true, false, false}));
}

// The GUI sees the flags as 3, yet the press runs down the left button's chain as far as the
// vehicle.
TEST_F(MouseRouting, BothButtonsCountAsALeftPress) {
  a.vehicle = a.vehicle_picks = true;
  press(left | right, 5, 6);
  EXPECT_EQ(take(), (std::vector<std::string>{"gui.press 5,6 3", "vehicle.pick 5,6"}));
  EXPECT_TRUE(g_scene_proxie.control_picked);
}

// GUI, panel and vehicle are all ready to take the press here, so an empty record shows that none
// of them was asked.
TEST_F(MouseRouting, ARightPressReachesOnlyAPlainPanelRoot) {
  a.vehicle = a.vehicle_picks = a.panel_picks = true;
  g_app.show_panel = true;
  a.gui_takes = true;
  a.plain_root = false;
  g_scene_proxie.gui_has_mouse = true;  // left as it was: the press is not offered
  press(right, 7, 8);
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(g_scene_proxie.gui_has_mouse);
  // Tried from both starting values, because a flag that is simply left alone must stay false as
  // well as stay true.
  g_scene_proxie.gui_has_mouse = false;
  press(right, 7, 8);
  EXPECT_FALSE(g_scene_proxie.gui_has_mouse);

  // With a plain panel as root the GUI is offered the press with the right button's flag, and its
  // answer sets the capture as for a left press.
  a.plain_root = true;
  press(right, 7, 8);
  EXPECT_EQ(take(), std::vector<std::string>{"gui.press 7,8 2"});
  EXPECT_EQ(capture(), (flags{true, false, false}));
}

// A click control moves on the press itself: one vehicle.drag by the nudge, then a last drag input
// of 0. The nudge then changes sign, so two clicks give +0.1 and -0.1. Panel and cockpit keep
// separate nudges, which the switch halfway through proves.
TEST_F(MouseRouting, ClickControlsGetAlternatingNudgesPerReceiver) {
  a.vehicle = a.click_control = true;
  g_app.show_panel = true;
  a.panel_picks = true;
  std::vector<std::string> drags;
  auto click = [&] {
    press(left, 10, 20);
    // Keeps only the records that begin with a drag or its closing input; the press and pick lines
    // are checked elsewhere.
    for (const std::string& c : take())
      if (c.rfind("vehicle.drag", 0) == 0 || c.rfind("vehicle.last", 0) == 0) drags.push_back(c);
    release(10, 20);
    take();
  };
  click();
  click();
  a.panel_picks = false;  // now the cockpit control itself: its own nudge starts at +0.1
  a.vehicle_picks = true;
  click();
  click();
  EXPECT_EQ(drags, (std::vector<std::string>{
                       "vehicle.drag 10,20 0.100 0.000", "vehicle.last_drag_input 0.000",
                       "vehicle.drag 10,20 -0.100 0.000", "vehicle.last_drag_input 0.000",
                       "vehicle.drag 10,20 0.100 0.000", "vehicle.last_drag_input 0.000",
                       "vehicle.drag 10,20 -0.100 0.000", "vehicle.last_drag_input 0.000"}));

  // A control that does not act on a click is only selected; the nudge stays.
  a.click_control = false;
  // The panel is shown but picks nothing, so it is asked before the vehicle. The cockpit nudge has
  // flipped twice by now and is back at +0.1, where it must remain.
  press(left, 10, 20);
  EXPECT_EQ(take(), (std::vector<std::string>{"gui.press 10,20 1", "panel.pick 10,20", "vehicle.pick 10,20"}));
  EXPECT_FLOAT_EQ(g_scene_proxie.control_click_nudge, 0.1f);
}

// From (100, 50) to (110, 70) is 10 right and 20 down, so the values are 20 * -0.002 = -0.040 and
// 10 * 0.002 = 0.020. The GUI is told of the move in every row, whoever took the press.
TEST_F(MouseRouting, MovesGoToTheReceiverThatTookThePress) {
  a.vehicle = true;
  g_app.show_panel = true;
  // Drags are the mouse's pan values: -0.002 per pixel down, 0.002 per pixel right.
  struct row {
    const char* name;
    answers a;
    std::vector<std::string> calls;
  } rows[] = {
      {"a GUI drag stays in the GUI", {.gui_takes = true, .vehicle = true}, {"gui.move 110,70 1"}},
      {"a panel knob turns the vehicle's control too",
       {.panel_picks = true, .vehicle = true},
       {"gui.move 110,70 1", "panel.turn_knob 110,70 -0.040 0.020", "vehicle.drag 110,70 -0.040 0.020"}},
      {"a cockpit control drags alone",
       {.vehicle = true, .vehicle_picks = true},
       {"gui.move 110,70 1", "vehicle.drag 110,70 -0.040 0.020"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    a = r.a;
    // The press sets the capture that the move then follows; its own calls are dropped so that
    // only those of the move are compared.
    press(left, 100, 50);
    take();
    move(left, 110, 70);
    EXPECT_EQ(take(), r.calls);
    release(110, 70);
    take();
  }
}

// With no left button held, a move releases the wheel target and then hovers over the panel if it
// is shown and the cockpit if there is a vehicle. The right button alone changes nothing about
// this.
TEST_F(MouseRouting, MovesWithoutTheLeftButtonHover) {
  a.vehicle = true;
  g_app.show_panel = true;
  move(0, 3, 4);
  EXPECT_EQ(take(), (std::vector<std::string>{"gui.move 3,4 0", "gui.drop_wheel_target", "panel.hover 3,4",
                                              "vehicle.hover 3,4"}));
  a.vehicle = false;
  g_app.show_panel = false;
  move(right, 3, 4);
  EXPECT_EQ(take(), (std::vector<std::string>{"gui.move 3,4 2", "gui.drop_wheel_target"}));
}

TEST_F(MouseRouting, AReleaseClearsEveryFlag) {
  scene_proxie& w = g_scene_proxie;
  struct row {
    const char* name;
    bool vehicle, show_panel;
    std::vector<std::string> calls;
  } rows[] = {
      {"every receiver there", true, true,
       {"gui.release", "panel.release_pick", "vehicle.center 0", "design.select_window"}},
      // The vehicle may have gone during the drag: its capture still ends.
      {"free camera, panel hidden", false, false, {"gui.release", "design.select_window"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    a.vehicle = r.vehicle;
    g_app.show_panel = r.show_panel;
    // The flags are set by hand, with no press, so the release must clear them all whichever
    // receivers are present.
    w.gui_has_mouse = w.panel_has_pick = w.control_picked = w.window_select_pending = true;
    release(0, 0);
    EXPECT_EQ(take(), r.calls);
    EXPECT_EQ(capture(), (flags{false, false, false}));
    EXPECT_FALSE(w.window_select_pending);
  }
}

// The centring waits for the release: the second press comes inside the double-click time, and the
// release after it passes 1 where a single click passes 0.
TEST_F(MouseRouting, ADoubleClickCentresTheSelectedControl) {
  a.vehicle = true;
  press(left, 1, 1);
  release(1, 1);
  g_scene_proxie.now_ms = 1299;  // 299 ms after the first press
  press(left, 1, 1);
  // Drops everything recorded so far, the first click's own vehicle.center 0 included.
  take();
  release(1, 1);
  EXPECT_EQ(take(), (std::vector<std::string>{"gui.release", "vehicle.center 1"}));
}

TEST_F(MouseRouting, DesignDragsSelectWithShiftElseEditTheSelection) {
  scene_proxie& w = g_scene_proxie;
  // These frames hide the fixture's a. Its answers stay at their defaults, so no GUI, panel or
  // vehicle takes the press and the drag reaches the design tools.
  frame a, b;
  w.selected_objects.append(&a);
  w.selected_objects.append(&b);
  struct row {
    const char* name;
    std::int32_t design_mode;
    bool shift;
    std::vector<std::string> drag_calls;
    bool pending;
    std::vector<std::string> release_calls;
  } rows[] = {
      {"Shift marks a selection window", 0x101, true, {"gui.move 30,30 1", "gui.move 40,45 1"}, true,
       {"gui.release", "design.select_window"}},
      {"an edit tool moves the selection, each step from the last",
       0x002,
       false,
       {"gui.move 30,30 1", "design.edit 30,30 from 20,20", "gui.move 40,45 1", "design.edit 40,45 from 30,30"},
       false,
       {"gui.release"}},
      {"no edit tool: the drag changes nothing", 0x100, false, {"gui.move 30,30 1", "gui.move 40,45 1"}, false,
       {"gui.release"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Masks off bit 0x100, with which a press selects an object: 0x101 becomes 0x001 and 0x100
    // becomes 0. The full value is set after the press, for the drag alone.
    w.design_tool = r.design_mode & 0xFF;  // the press itself selects nothing here
    press(left, 20, 20);
    take();
    w.design_tool = r.design_mode;
    shift(r.shift);
    move(left, 30, 30);
    // A second move shows that a step starts where the last one ended, (30, 30), and not at the
    // press.
    move(left, 40, 45);
    EXPECT_EQ(take(), r.drag_calls);
    EXPECT_EQ(w.window_select_pending, r.pending);
    // Shift is let go before the button. The selection still happens, because the release goes by
    // the pending flag and not by the key.
    shift(false);
    release(40, 45);
    EXPECT_EQ(take(), r.release_calls);
    EXPECT_FALSE(w.window_select_pending);
  }
}

// The docking time, 5000, is well past the clock's 1000. The press picks, and each move passes on
// its own position and the previous one, so the steps add up to the whole drag.
TEST_F(MouseRouting, DockingDragsMoveThePickedObjects) {
  g_scene_proxie.object_drag_until = 5000;
  press(left, 20, 20);
  EXPECT_EQ(take(), (std::vector<std::string>{"gui.press 20,20 1", "docking.pick 20,20"}));
  move(left, 25, 22);
  move(left, 27, 30);
  EXPECT_EQ(take(), (std::vector<std::string>{"gui.move 25,22 1", "docking.move 25,22 from 20,20", "gui.move 27,30 1",
                                              "docking.move 27,30 from 25,22"}));
}

// Here the slots are the GUI's real ones on a root of the test's own, not recorders: press reports
// whether a window was hit, and the other slots act on the root or on the global wheel target.
TEST_F(MouseRouting, TheGuiSlotsReachTheToolkitRoot) {
  gui root;
  mouse_receivers r;
  link_gui_mouse(r, root);
  root.callback = recording_proc<'R'>;
  root.add_child();
  root.last_child()->set_frame(-0.2f, -0.2f, 0.2f, 0.2f, style_dialog);
  // The record device's back buffer is 640 x 480: (320, 250) lies on the dialog, (5, 5) off it.
  EXPECT_TRUE(r.gui.press(320, 250, left));
  r.gui.release();
  EXPECT_FALSE(r.gui.press(5, 5, left));
  r.gui.release();
  // The style is read at each call, so changing it after linking changes the answer.
  root.style = style_dialog;
  EXPECT_FALSE(r.gui.root_is_plain_panel());
  root.style = style_panel;
  EXPECT_TRUE(r.gui.root_is_plain_panel());
  g_wheel_target = &root;
  r.gui.drop_wheel_target();
  EXPECT_EQ(g_wheel_target, nullptr);
}

}  // namespace
