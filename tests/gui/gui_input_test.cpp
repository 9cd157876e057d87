// Pointer routing, rect behaviour on click, drag and release, keys, editing, type-ahead and the
// wheel, with recording callbacks.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "gui/gui_fixture.h"
#include "platform/window.h"

namespace {

// Windows message numbers, as handle_key_message expects them in its second argument.
constexpr int wm_keydown = 256, wm_char = 258, wm_mousewheel = 522;

// Pointer tests mostly call press, drag and release on a window directly, while key tests go
// through root, which acts on the global edit, focus and capture state. The base fixture resets
// that state around each test, so a test may leave it pointing at its own local windows.
class GuiInput : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    // 16 and 17 are the virtual key codes of Shift and Control; any other key reads as up. The
    // flags are read at each call, so a test can change them between two keystrokes.
    root.key_is_down = [this](int vk) { return (vk == 16 && shift) || (vk == 17 && control); };
  }
  // Rect indices count from 1, with 0 meaning none, so the first rect added to an empty window is
  // the one tests select as current_rect = 1.
  gui_rect* add(gui_window& w, float x1, float y1, float x2, float y2, int kind) {
    w.add_rect();
    w.last_rect()->set_geometry(x1, y1, x2, y2, kind);
    return w.last_rect();
  }
  void key(int vk) { root.handle_key_message(nullptr, wm_keydown, static_cast<std::uintptr_t>(vk)); }
  void type(const char* s) {
    // The cast to unsigned char keeps a byte above 127 from being sign-extended into a huge key
    // value.
    for (; *s; ++s) root.handle_key_message(nullptr, wm_char, static_cast<unsigned char>(*s));
  }
  // An edit field of `w` being typed into with this text and caret.
  gui_rect* editing(gui_window& w, const char* text, int caret, bool wrap) {
    // Builds by hand the state that pressing an edit field would leave. The text goes into both
    // the rect and g_edit_buffer because typing works on the buffer and then writes the result to
    // the rect; with only one of them set, the first keystroke would replace the field's text.
    gui_rect* f = add(w, 0, 0, 1, 0.2f, kind_edit_field);
    f->word_wrap = wrap;
    f->set_text(text);
    w.selected_rect = w.index_of(f);
    g_editing = true;
    g_edit_window = &w;
    g_edit_multiline = wrap;
    std::snprintf(g_edit_buffer, sizeof g_edit_buffer, "%s", text);
    g_edit_caret = caret;
    return f;
  }
  gui root;
  bool shift = false, control = false;
};

// The button ends at x = 0.2. A pointer at 0.203 is close enough to hover and to set the tooltip
// rect, but contains and press keep to the exact edge, and a press that misses leaves current_rect
// at 0.
TEST_F(GuiInput, HoverMarginReachesFurtherThanContains) {
  gui_window w;
  gui_rect* b = add(w, 0, 0, 0.2f, 0.1f, kind_push_button);
  EXPECT_TRUE(w.hover(0.203f, 0.05f));
  EXPECT_EQ(w.hovered_rect, 1);
  EXPECT_EQ(g_tooltip_rect, b);
  EXPECT_FALSE(b->contains(0.203f, 0.05f));
  EXPECT_FALSE(w.press(0.203f, 0.05f));
  EXPECT_EQ(w.current_rect, 0);
  EXPECT_TRUE(w.press(0.19f, 0.05f));
  EXPECT_EQ(w.current_rect, 1);
}

TEST_F(GuiInput, ThumbsAreHitWhereTheirOffsetPutsThem) {
  gui_window w;
  gui_rect* t = add(w, 0, 0, 0.05f, 0.08f, kind_v_thumb);
  t->offset_y = 0.2f;
  EXPECT_FALSE(t->contains(0.02f, 0.04f));
  EXPECT_TRUE(t->contains(0.02f, 0.24f));
  float d = 0;
  EXPECT_TRUE(t->hit_test_ray({0.02f, 0.24f, -1}, {0, 0, 1}, mat4::identity(), d));
  EXPECT_FALSE(t->hit_test_ray({0.02f, 0.04f, -1}, {0, 0, 1}, mat4::identity(), d));
}

TEST_F(GuiInput, ResizeHandlesSetTheirCursors) {
  struct cursor_case {
    int kind;
    platform::cursor_shape shape;
  };
  for (const cursor_case& c : {cursor_case{kind_corner_upper_left, platform::cursor_shape::move},
                               cursor_case{kind_edge_right, platform::cursor_shape::size_we},
                               cursor_case{kind_edge_top, platform::cursor_shape::size_ns}}) {
    // Each case starts from the arrow with the flag down, so a cursor left by the previous case
    // cannot satisfy the checks.
    platform::set_cursor(platform::cursor_shape::arrow);
    g_draw_2d.resize_cursor_shown = false;
    gui_window w;
    add(w, 0, 0, 0.1f, 0.1f, c.kind);
    EXPECT_TRUE(w.hover(0.05f, 0.05f));
    EXPECT_EQ(platform::current_cursor(), c.shape) << c.kind;
    EXPECT_TRUE(g_draw_2d.resize_cursor_shown);
  }
  // The fixture does not reset this flag, so it is lowered here for the tests that follow.
  g_draw_2d.resize_cursor_shown = false;
}

// Only A is a dialog. Pressing it exchanges it with the last child: the order A, B, C becomes C,
// B, A, with B keeping its place. Child positions count from 1 and the last one is the front.
TEST_F(GuiInput, APressedDialogComesToTheFront) {
  root.callback = recording_proc<'R'>;
  const char names[] = {'A', 'B', 'C'};
  gui_window* windows[3];
  for (int i = 0; i < 3; ++i) {
    root.add_child();
    windows[i] = root.last_child();
    windows[i]->set_frame(-0.2f + 0.5f * static_cast<float>(i), -0.2f, 0.2f + 0.5f * static_cast<float>(i), 0.2f,
                          i == 0 ? style_dialog : style_panel);
    (void)names;
  }
  // The record device's back buffer is 640 x 480: pixel (320, 240) is the centre, inside A only.
  EXPECT_TRUE(root.handle_mouse_button(320, 250, 1));
  EXPECT_EQ(root.child_at(1), windows[2]);
  EXPECT_EQ(root.child_at(2), windows[1]);
  EXPECT_EQ(root.child_at(3), windows[0]);
  root.handle_mouse_up();
}

// The press gives the child event 1. Nothing closes until the release, which sends the child its
// close event, 7, and then the parent event 11; by the end the child is no longer open.
TEST_F(GuiInput, CloseBoxSendsCloseThenTellsTheParent) {
  gui_window parent;
  parent.callback = recording_proc<'P'>;
  parent.add_child();
  gui_window* c = parent.last_child();
  c->callback = recording_proc<'C'>;
  c->set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_dialog);
  gui_calls().clear();
  const gui_rect* box = c->find_rect(kind_close_box);
  ASSERT_TRUE(parent.press((box->x1 + box->x2) / 2, (box->y1 + box->y2) / 2));
  parent.release();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"C", 1}, {"C", 7}, {"P", 11}}));
  EXPECT_FALSE(c->open);
}

TEST_F(GuiInput, SpinBoxArrowsCountUpAndDown) {
  struct spin_case {
    const char* text;
    int arrow;
    const char* want;
  };
  // The number is read and stepped in 64 bits and stops at their limits, whatever was typed.
  for (const spin_case& s : {spin_case{"7", kind_up_arrow, "8"}, spin_case{"7", kind_down_arrow, "6"},
                             spin_case{"abc", kind_up_arrow, "1"}, spin_case{"2147483647", kind_up_arrow, "2147483648"},
                             spin_case{"-2147483648", kind_down_arrow, "-2147483649"},
                             spin_case{"9223372036854775807", kind_up_arrow, "9223372036854775807"},
                             spin_case{"-9223372036854775808", kind_down_arrow, "-9223372036854775808"},
                             spin_case{"99999999999999999999", kind_down_arrow, "9223372036854775806"},
                             spin_case{"-99999999999999999999", kind_up_arrow, "-9223372036854775807"}}) {
    gui_window w;
    w.set_frame(0, 0, 0.4f, 0.2f, style_spin_box);
    w.set_text(s.text);
    // The arrow is made current directly, so the click is tested without any pointer routing. Text
    // that is no number counts as 0, which is why "abc" steps up to 1. A number too large is first
    // cut to the 64-bit limit, so stepping down from it ends in 806 and not 807.
    w.current_rect = w.index_of(w.find_rect(s.arrow));
    w.click_current();
    EXPECT_STREQ(w.find_rect(kind_edit_field)->text, s.want) << s.text;
  }
}

// The knob's position is kept in offset_x. The drag starts at 0.9 and must come to rest at exactly
// 1.
TEST_F(GuiInput, KnobStopsAtOne) {
  gui_window w;
  gui_rect* k = add(w, 0, 0, 0.2f, 0.2f, kind_knob);
  k->offset_x = 0.9f;
  k->value_scale = 1;
  w.current_rect = 1;
  w.drag_current(0.1f, 0.1f);
  EXPECT_FLOAT_EQ(k->offset_x, 1);
}

// One drag of the upper left corner by dx, with the horizontal scale and position expected
// afterwards.
struct resize_case {
  const char* name;
  float dx;
  float scale_x, position_x;
};
// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const resize_case& c, std::ostream* os) { *os << c.name; }

class ResizeHandle : public GuiInput, public ::testing::WithParamInterface<resize_case> {};

// The frame is 1 wide, so a drag of -0.2 adds 0.2 to the scale, and the position moves by half the
// drag, -0.1. In the second case the scale would be 0.1 but stops at 0.5, while the position still
// takes half of 0.9.
TEST_P(ResizeHandle, TopLeftCornerScalesAndMoves) {
  gui_window w;
  w.set_frame(0, 0, 1, 0.8f, style_dialog);
  // drag_current works from the scale held at the press. No press comes before it here, so that
  // scale is set by hand.
  w.press_scale_x = w.press_scale_y = 1;
  w.current_rect = w.index_of(w.find_rect(kind_corner_upper_left));
  w.drag_current(GetParam().dx, 0);
  EXPECT_NEAR(w.local[0][0], GetParam().scale_x, 1e-5f);
  EXPECT_NEAR(w.local[3][0], GetParam().position_x, 1e-5f);
}

// The last argument names each case from its own field; GoogleTest accepts only letters, digits
// and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Drags, ResizeHandle,
                         ::testing::Values(resize_case{"LeftGrows", -0.2f, 1.2f, -0.1f},
                                           resize_case{"RightStopsAtHalf", 0.9f, 0.5f, 0.45f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both axes get the same scale although the screen is 1.5 by 1.25, so the window keeps its
// proportions. A second release on the size box leaves the maximised state with a scale of 0.5.
TEST_F(GuiInput, SizeBoxMaximisesWithinTheScreen) {
  g_draw_2d.screen_scale_x = 1.5f;
  g_draw_2d.screen_scale_y = 1.25f;
  gui_window w;
  w.set_frame(-0.6f, -0.4f, 0.6f, 0.4f, style_dialog);
  w.current_rect = w.index_of(w.find_rect(kind_size_box));
  w.release();
  EXPECT_TRUE(w.maximised);
  EXPECT_NEAR(w.local[0][0], 1.875f, 1e-5f);
  EXPECT_NEAR(w.local[1][1], 1.875f, 1e-5f);
  // The background's right edge stays on the screen.
  EXPECT_LE(w.local[3][0] + 1.875f * w.find_rect(kind_background)->x2, 1.5f + 1e-5f);
  // A release sets current_rect back to 0, so the size box has to be made current again before the
  // second one.
  w.current_rect = w.index_of(w.find_rect(kind_size_box));
  w.release();
  EXPECT_FLOAT_EQ(w.local[0][0], 0.5f);
}

// Maximising and edge dragging both relate a size to the frame's own size, which is 0 here. The
// scale must stay finite, since an infinity or NaN in the matrix would spread to everything placed
// with it.
TEST_F(GuiInput, SizeBoxOfAZeroSizedFrameDividesByNothing) {
  gui_window w;
  w.set_frame(0, 0, 0, 0, style_dialog);
  w.current_rect = w.index_of(w.find_rect(kind_size_box));
  w.release();
  EXPECT_TRUE(std::isfinite(w.local[0][0]));
  w.current_rect = w.index_of(w.find_rect(kind_edge_left));
  w.press_scale_x = 1;
  w.drag_current(0.1f, 0.1f);
  EXPECT_TRUE(std::isfinite(w.local[0][0]));
}

// ---------------------------------------------------------------- editing

TEST_F(GuiInput, CaretUpAndDownFollowTheLines) {
  struct caret_case {
    int key, from, to;
  };
  // Key 38 is up and 40 is down. The caret counts characters from the start of the whole text,
  // break included, and moves by 3 either way: 5 to 2 going up, 1 to 4 going down.
  for (const caret_case& c : {caret_case{38, 5, 2}, caret_case{40, 1, 4}}) {
    gui_window w;
    editing(w, "abc\ndef", c.from, true);
    key(c.key);
    EXPECT_EQ(g_edit_caret, c.to) << c.key;
  }
}

// In a one-line field Shift+Enter stores the carriage return as typed and sends nothing, while
// plain Enter sends event 8 and ends the editing. A wrapped field needs no Shift: Enter becomes a
// line feed in the text.
TEST_F(GuiInput, ShiftEnterInsertsABreakAndPlainEnterConfirms) {
  gui_window w;
  w.callback = recording_proc<'W'>;
  gui_rect* f = editing(w, "ab", 2, false);
  shift = true;
  type("\r");
  EXPECT_STREQ(f->text, "ab\r");
  EXPECT_TRUE(calls().empty());
  shift = false;
  type("\r");
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"W", 8}}));
  EXPECT_FALSE(g_editing);
  gui_window wrapped;
  gui_rect* g = editing(wrapped, "ab", 2, true);
  type("\r");
  EXPECT_STREQ(g->text, "ab\n");
}

TEST_F(GuiInput, TypingBackspaceAndDelete) {
  gui_window w;
  gui_rect* f = editing(w, "hello", 5, false);
  type("!");
  EXPECT_STREQ(f->text, "hello!");
  // Two steps left (key 37) take the caret from 6 to 4. Backspace then removes the second "l" and
  // leaves the caret at 3, before the "o", which is what Delete (key 46) takes next.
  key(37);
  key(37);
  type("\b");
  EXPECT_STREQ(f->text, "helo!");
  EXPECT_EQ(g_edit_caret, 3);
  key(46);
  EXPECT_STREQ(f->text, "hel!");
  g_edit_caret = 0;
  // With the caret at 0 there is nothing before it, so Backspace must leave the text alone.
  type("\b");
  EXPECT_STREQ(f->text, "hel!");
  // Characters arrive as Windows-1252 bytes.
  g_edit_caret = 4;
  root.handle_key_message(nullptr, wm_char, 0xE9);
  EXPECT_STREQ(f->text, "hel!\xE9");
}

TEST_F(GuiInput, OneLineFieldsTakeNoControlBytes) {
  struct control_case {
    bool wrap;
    const char* typed;
    const char* want;
  };
  // Tab, Ctrl+A, escape, DEL and a line feed; a wrapped field takes them as typed.
  for (const control_case& c : {control_case{false, "a\tb\x01" "c\x1b\x7f\n", "abc"},
                                control_case{true, "a\tb", "a\tb"}}) {
    gui_window w;
    gui_rect* f = editing(w, "", 0, c.wrap);
    // The typed literal is split before the "c" because a hex escape takes every hex digit after
    // it, and "\x01c" would be one character. Refused bytes must not move the caret either: of the
    // eight bytes sent, three are kept and the caret ends at 3.
    type(c.typed);
    EXPECT_STREQ(f->text, c.want) << c.wrap;
    EXPECT_EQ(g_edit_caret, static_cast<int>(std::strlen(c.want)));
  }
}

TEST_F(GuiInput, ALongFieldKeepsItsTextWhenTyped) {
  gui_window w;
  gui_rect* f = add(w, 0, 0, 1, 0.2f, kind_edit_field);
  const std::string long_text(1500, 'x');
  f->set_text(long_text.c_str());
  // This press starts the editing for real, so it is the press that loads the text into the edit
  // buffer. Any cut made there would show after the next keystroke, when the buffer is written
  // back to the field.
  ASSERT_TRUE(w.press(0.5f, 0.1f));
  ASSERT_TRUE(g_editing);
  type("y");
  EXPECT_EQ(std::strlen(f->text), 1501u);
}

// 2047 characters and the terminator fill 2048 bytes. The typed character is dropped whole: the
// length stays the same and index 10, where the caret stands, still holds "x", so nothing was
// inserted at the cost of the last character.
TEST_F(GuiInput, TypingStopsAtTheFieldsLength) {
  gui_window w;
  const std::string full(2047, 'x');
  gui_rect* f = editing(w, full.c_str(), 10, false);
  type("y");
  EXPECT_EQ(std::strlen(f->text), 2047u);
  EXPECT_EQ(f->text[10], 'x');
}

// The caret is at 6 but the buffer now holds only 2 characters. It is brought back to 2 before the
// insertion, so "c" lands right after "ab" and the caret ends at 3.
TEST_F(GuiInput, CaretBeyondATextACallbackShortenedIsClamped) {
  gui_window w;
  gui_rect* f = editing(w, "abcdef", 6, false);
  std::strcpy(g_edit_buffer, "ab");  // as a callback rewriting the text would leave it
  type("c");
  EXPECT_STREQ(f->text, "abc");
  EXPECT_EQ(g_edit_caret, 3);
}

// Shift pressed alone is not reported, so a combination can still follow. With both held, "A" is
// stored as 65 + 256 + 512 = 833, and the capturing window gets event 8.
TEST_F(GuiInput, KeyCaptureAddsShiftAndControl) {
  gui_window w;
  w.callback = recording_proc<'K'>;
  g_key_capture = &w;
  key(16);
  EXPECT_TRUE(calls().empty());
  shift = control = true;
  key('A');
  EXPECT_EQ(g_captured_key, 'A' + 256 + 512);
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"K", 8}}));
}

// ---------------------------------------------------------------- lists and type-ahead

class GuiList : public GuiInput {
 protected:
  // The list is given focus directly, without a click that would add events of its own. It has no
  // callback, so what happens in it is seen through the root's calls.
  gui_window* list_with(std::initializer_list<const char*> lines) {
    root.callback = recording_proc<'R'>;
    root.add_child();
    gui_window* l = root.last_child();
    l->set_frame(-0.5f, -0.4f, 0.5f, 0.4f, style_list);
    for (const char* s : lines) l->add_list_line(s);
    g_list_focus = true;
    g_focus_window = l;
    return l;
  }
};

// The selection before the key, the character typed and the selection expected after it; lines
// count from 0 and -1 means no selection.
struct type_ahead_case {
  const char* name;
  int selected;
  char typed;
  int want;
};
void PrintTo(const type_ahead_case& c, std::ostream* os) { *os << c.name; }

class TypeAhead : public GuiList, public ::testing::WithParamInterface<type_ahead_case> {};

// The search begins after the selected line, so from "beta" a "b" finds "Bravo". A small letter
// matches either case, while "B" passes over "beta". No line starts with "(", whose character
// code, 40, is also the down key's code, and it moves the selection one line down.
TEST_P(TypeAhead, FirstLettersSelect) {
  gui_window* l = list_with({"Alpha", "beta", "Bravo"});
  l->select_list_line(GetParam().selected);
  const char s[2] = {GetParam().typed, 0};
  type(s);
  EXPECT_EQ(l->selected_list_index(), GetParam().want);
  EXPECT_TRUE(g_type_ahead_pending);
}

INSTANTIATE_TEST_SUITE_P(Lines, TypeAhead,
                         ::testing::Values(type_ahead_case{"NextLineFirst", 1, 'b', 2},
                                           type_ahead_case{"FromTheTop", -1, 'b', 1},
                                           type_ahead_case{"UpperMatchesUpperOnly", -1, 'B', 2},
                                           type_ahead_case{"ParenthesisMovesDown", 0, '(', 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiList, ThreeKeysAreReportedOnceHalfASecondAfterTheLast) {
  gui_window* l = list_with({"a", "b", "c", "d", "e"});
  for (int t : {0, 300, 600}) {
    g_scene_proxie.now_ms = t;
    key(40);
    root.dispatch_request();
  }
  EXPECT_EQ(l->selected_list_index(), 2);
  for (int t : {700, 1000, 1100}) {
    g_scene_proxie.now_ms = t;
    root.dispatch_request();
  }
  EXPECT_TRUE(calls().empty());
  g_scene_proxie.now_ms = 1101;
  root.dispatch_request();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"R", 10}, {"R", 11}}));
  EXPECT_EQ(root.current_child, 1);
  g_scene_proxie.now_ms = 3000;
  root.dispatch_request();
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(GuiList, WheelOverAFocusedListMovesTheSelection) {
  gui_window* l = list_with({"a", "b", "c"});
  root.handle_key_message(nullptr, wm_mousewheel, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(-120)) << 16);
  EXPECT_EQ(l->selected_list_index(), 0);
  EXPECT_TRUE(calls().empty());  // no wheel events
  g_list_focus = false;
  root.open = true;
  root.handle_key_message(nullptr, wm_mousewheel, std::uintptr_t{120} << 16);
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"R", 13}}));
}

// Key 13 is Enter. The root gets event 11 alone, without the 10 that comes before it when a
// selection is reported after the wait, and the list gives up its focus.
TEST_F(GuiList, EnterConfirmsTheSelectionAsARelease) {
  gui_window* l = list_with({"a", "b", "c"});
  l->select_list_line(1);
  root.handle_navigation_key(13);
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"R", 11}}));
  EXPECT_FALSE(g_list_focus);
}

// ---------------------------------------------------------------- Esc and walks

TEST_F(GuiInput, EscapeClosesTheTopDialogThenAsksToQuit) {
  // The two dialogs added last are closed, so Esc (key 27) has to pass over them and close the
  // open one below. All three are gone from the tree afterwards, and only the open one was sent a
  // close event. With no dialog left, the next Esc opens the quit window's callback with event 0.
  g_gui.procs.quit = recording_proc<'Q'>;
  root.style = style_panel;
  root.callback = recording_proc<'R'>;
  root.add_child();
  root.last_child()->set_frame(0, 0, 1, 1, style_dialog);
  root.last_child()->callback = recording_proc<'O'>;
  for (int i = 0; i < 2; ++i) {
    root.add_child();
    root.last_child()->set_frame(0, 0, 1, 1, style_dialog);
    root.last_child()->open = false;
  }
  key(27);
  EXPECT_EQ(root.child_count, 0);
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"O", 7}}));
  gui_calls().clear();
  key(27);
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"Q", 0}}));
}

TEST_F(GuiInput, CallbacksMayClearTheTreeDuringAWalk) {
  // Each callback, on its event, has its parent rebuild itself: the window running the callback
  // goes away while the walk is on it.
  root.callback = recording_proc<'R'>;
  for (int i = 0; i < 3; ++i) {
    root.add_child();
    root.last_child()->callback = recording_proc<'C'>;
    root.last_child()->wants_tick = true;
    root.last_child()->set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_panel);
  }
  // Clears first the window being called and then the whole root, from inside the callback, on the
  // first event that matches. The tick walk still has two children to go at that point and must
  // end without visiting them.
  gui_on_call() = [this](gui_window* w, int event) {
    if (event == gui_event::tick || event == gui_event::wheel_up || event == gui_event::pressed) {
      gui_on_call() = nullptr;
      w->clear();
      root.clear();
      w->rect_count = w->rect_count;  // the window is still there to be touched
    }
  };
  root.tick();
  EXPECT_EQ(root.child_count, 0);
  for (int i = 0; i < 2; ++i) {
    root.add_child();
    root.last_child()->callback = recording_proc<'C'>;
    root.last_child()->set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_panel);
  }
  // The same for a broadcast: the first child to get the event empties the tree while the second
  // is still waiting for its turn.
  gui_on_call() = [this](gui_window*, int event) {
    if (event == gui_event::wheel_up) {
      gui_on_call() = nullptr;
      root.clear();
    }
  };
  root.broadcast_event(gui_event::wheel_up);
  EXPECT_EQ(root.child_count, 0);
  root.add_child();
  root.last_child()->callback = recording_proc<'C'>;
  root.last_child()->set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_panel);
  root.last_child()->add_rect();
  root.last_child()->last_rect()->set_geometry(-0.1f, -0.1f, 0.1f, 0.1f, kind_push_button);
  gui_on_call() = [this](gui_window* w, int event) {
    if (event == gui_event::pressed) {
      gui_on_call() = nullptr;
      // Every shared pointer is aimed at the window about to go, so the checks at the end show
      // that clearing the tree also resets these pointers.
      g_tooltip_rect = w->last_rect();
      g_edit_window = g_focus_window = g_key_capture = w;
      root.clear();
    }
  };
  root.press(0, 0);  // the pressed window goes during the press
  // The release comes after the pressed window has gone, so it must cope with having nothing left
  // to release.
  root.release();
  // Nothing shared points at what went.
  EXPECT_EQ(g_tooltip_rect, nullptr);
  EXPECT_EQ(g_edit_window, nullptr);
  EXPECT_EQ(g_focus_window, nullptr);
  EXPECT_EQ(g_key_capture, nullptr);
}

// The operation is the call under test; it gets the root and the window that disappears during it.
struct removal_case {
  const char* name;
  int event;  // the event on which the handler removes its window
  std::function<void(gui_window& root, gui_window& w)> operation;
};
void PrintTo(const removal_case& c, std::ostream* os) { *os << c.name; }

class GuiHandlerRemoval : public gui_test, public ::testing::WithParamInterface<removal_case> {};

// A handler that removes its own window (its parent rebuilds itself) while an operation is
// calling it: the operation touches nothing of the window afterwards.
TEST_P(GuiHandlerRemoval, TheOperationOutlivesTheWindow) {
  gui root;
  root.callback = recording_proc<'R'>;
  root.add_child();
  gui_window& w = *root.last_child();
  w.callback = recording_proc<'W'>;
  w.add_child();  // a child of its own, which close would walk
  w.last_child()->callback = recording_proc<'C'>;
  // Events other than this one are ignored, so a case can pass through earlier callbacks before
  // the removal takes place.
  const int event = GetParam().event;
  gui_on_call() = [&root, event](gui_window*, int e) {
    if (e != event) return;
    gui_on_call() = nullptr;
    root.clear();
  };
  GetParam().operation(root, w);
  EXPECT_EQ(root.child_count, 0);
  // The handler empties gui_on_call when it acts. If it is still set, the event was never sent and
  // the case has proved nothing.
  EXPECT_EQ(gui_on_call(), nullptr) << "the handler never ran";
}

// Each case pairs an operation with the event it sends to the window. set_callback sends close to
// the old callback first, so the window goes before the new one opens. notify_parent is called on
// the window's child, whose parent is the window that goes. fit_to_viewport sends open to a window
// that already has a callback.
INSTANTIATE_TEST_SUITE_P(
    Operations, GuiHandlerRemoval,
    ::testing::Values(removal_case{"close", gui_event::close, [](gui_window&, gui_window& w) { w.close(); }},
                      removal_case{"set_callback", gui_event::close,
                                   [](gui_window&, gui_window& w) { w.set_callback(recording_proc<'N'>); }},
                      removal_case{"notify_parent", gui_event::child_pressed,
                                   [](gui_window&, gui_window& w) { w.last_child()->notify_parent(); }},
                      removal_case{"fit_to_viewport", gui_event::open,
                                   [](gui_window&, gui_window& w) { w.fit_to_viewport(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiInput, MinimisedExternalWindowTakesNoPointer) {
  // Sends the pointer to the first external root. Its button covers -1 to 1 both ways, so a
  // refused press comes from the lack of a client area and not from a miss.
  g_app.from_camera_window = true;
  root.external_roots[0].add_rect();
  root.external_roots[0].last_rect()->set_geometry(-1, -1, 1, 1, kind_push_button);
  EXPECT_FALSE(root.handle_mouse_button(10, 10, 1));  // no window: no client area
  g_app.from_camera_window = false;
  // Turning pixels into coordinates divides by the client size; with a size of zero, no infinity
  // or NaN may be left in the shared pointer position.
  EXPECT_TRUE(std::isfinite(g_draw_2d.pointer_x));
}

}  // namespace

namespace {

// The press is taken where the ray meets the plane, at x = 0.03. Moving the ray to 0.13 drags the
// thumb by the difference, 0.1, and the release copies that offset to committed_x and clears the
// current rect.
TEST_F(GuiInput, CockpitRayPressesAndDragsAThumb) {
  gui_window w;
  w.set_frame(0, 0, 0.66f, 0.1f, style_slider_h);
  gui_rect* t = w.find_rect(kind_h_thumb);
  // The ray runs along +z through the thumb's middle; the window lies in the z = 0 plane.
  ASSERT_TRUE(w.press_ray({0.03f, 0.06f, -2}, {0, 0, 1}));
  EXPECT_EQ(w.current(), t);
  EXPECT_NEAR(w.ray_pointer_x, 0.03f, 1e-5f);
  w.drag_to_ray({0.13f, 0.06f, -2}, {0, 0, 1});
  EXPECT_NEAR(t->offset_x, 0.1f, 1e-5f);
  w.release();
  EXPECT_NEAR(t->committed_x, 0.1f, 1e-5f);
  EXPECT_EQ(w.current_rect, 0);
}

// A tracked pad makes its window the wheel target when a ray hovers over it, so the wheel can
// reach a window outside the root's tree.
TEST_F(GuiInput, RayHoverOverAPadMakesTheWindowTheWheelTarget) {
  gui_window w;
  add(w, -0.2f, -0.2f, 0.2f, 0.2f, kind_position_pad)->hover_tracked = true;
  EXPECT_TRUE(w.hover_ray({0, 0, -3}, {0, 0, 1}));
  EXPECT_EQ(g_wheel_target, &w);
  EXPECT_EQ(w.hovered_rect, 1);
}

TEST_F(GuiInput, DropDownListPicksALineIntoItsField) {
  gui_window owner;
  owner.callback = recording_proc<'O'>;
  owner.add_child();
  gui_window* drop = owner.last_child();
  drop->set_frame(-0.3f, 0.0f, 0.3f, 0.1f, style_drop_down);
  gui_window* list = drop->last_child();
  list->add_list_line("first");
  list->add_list_line("second");
  const gui_rect* arrow = drop->find_rect(kind_down_arrow);
  ASSERT_TRUE(owner.press((arrow->x1 + arrow->x2) / 2, (arrow->y1 + arrow->y2) / 2));
  owner.release();
  EXPECT_TRUE(list->open);
  EXPECT_TRUE(g_list_focus);
  EXPECT_EQ(g_focus_window, list);
  gui_calls().clear();
  const gui_rect* second = list->find_last_rect(kind_list_line);
  // The line is hit where it is shown, so its offset_y is added to the middle of its geometry.
  ASSERT_TRUE(owner.press(0, (second->y1 + second->y2) / 2 + second->offset_y));
  owner.release();
  EXPECT_STREQ(drop->find_rect(kind_drop_down_field)->text, "second");
  EXPECT_FALSE(list->open);
  // The list and the drop-down have no callbacks: the drop-down's owner hears of the choice.
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"O", 11}}));
}

// The title is a rect of the bar and the items belong to the child menu window, yet the menu's hot
// zone shows both together. Moving to y = -0.5, far below the bar, hides both again.
TEST_F(GuiInput, MenuTitlesShowOnlyWhileThePointerIsOverTheMenu) {
  gui_window bar;
  bar.set_frame(-1, 0.9f, 1, 1, style_menu_bar);
  bar.add_menu("File", recording_proc<'M'>);
  gui_window* menu = bar.last_child();
  menu->add_menu_item("Open");
  const gui_rect* hot = menu->find_rect(kind_hot_zone);
  const gui_rect* title = bar.find_rect(kind_menu_item);
  EXPECT_TRUE(bar.hover((hot->x1 + hot->x2) / 2, (hot->y1 + hot->y2) / 2));
  EXPECT_TRUE(title->visible);
  EXPECT_TRUE(menu->find_rect(kind_menu_item)->visible);
  EXPECT_FALSE(bar.hover(0.5f, -0.5f));
  EXPECT_FALSE(title->visible);
  EXPECT_FALSE(menu->find_rect(kind_menu_item)->visible);
}

// The old callback gets its close event, 7, before the new one gets open, 0, and editing and list
// focus do not carry over from one to the other.
TEST_F(GuiInput, SetCallbackClosesDropsTheFocusAndOpens) {
  gui_window w;
  w.callback = recording_proc<'A'>;
  g_editing = g_list_focus = true;
  w.set_callback(recording_proc<'B'>);
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"A", 7}, {"B", 0}}));
  EXPECT_FALSE(g_editing);
  EXPECT_FALSE(g_list_focus);
}

// The root's tree hears of the wheel first. After it comes the wheel target if one is set,
// otherwise the hovered root: H gets the first turn, but once the pad is the target H gets
// nothing, although it is still hovered.
TEST_F(GuiInput, WheelGoesToTheTreeThenTheWheelTarget) {
  root.callback = recording_proc<'R'>;
  gui_window pad;
  pad.callback = recording_proc<'P'>;
  gui_window hovered;
  hovered.callback = recording_proc<'H'>;
  g_hovered_root = &hovered;
  root.handle_key_message(nullptr, wm_mousewheel, std::uintptr_t{120} << 16);
  g_wheel_target = &pad;
  root.handle_key_message(nullptr, wm_mousewheel, 0);  // a delta of 0 turns down
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"R", 13}, {"H", 13}, {"R", 14}, {"P", 14}}));
  // Both point at windows local to this test, which go out of scope at its end.
  g_wheel_target = g_hovered_root = nullptr;
}

}  // namespace
