// The GUI's records: growing arrays, look-ups, closing and deletion with their event order, the
// frames of the styles, the kinds' defaults and the colour schemes.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "gui/gui_fixture.h"

namespace {

using GuiRecords = gui_test;

// Growing doubles the array from 64 places to 128. Rects handed out earlier keep their addresses,
// so callers may hold on to a pointer while more are added.
TEST_F(GuiRecords, TheSixtyFifthRectGrowsTheArrayAndKeepsTheFirst) {
  gui_window w;
  std::vector<gui_rect*> first;
  for (int i = 1; i <= 64; ++i) {
    EXPECT_EQ(w.add_rect(), i);
    first.push_back(w.last_rect());
  }
  EXPECT_EQ(w.rect_capacity, 64);
  EXPECT_EQ(w.add_rect(), 65);
  EXPECT_EQ(w.rect_capacity, 128);
  EXPECT_EQ(static_cast<int>(w.rects.size()), 128);
  for (int i = 1; i <= 64; ++i) EXPECT_EQ(w.rect_at(i), first[static_cast<std::size_t>(i - 1)]) << i;
  EXPECT_EQ(w.last_rect(), w.rect_at(65));
  // The array has room for 128, but look-ups are limited by the count of rects in use. Places
  // start at 1, which leaves 0 free to mean no rect.
  EXPECT_EQ(w.rect_at(66), nullptr);
  EXPECT_EQ(w.rect_at(0), nullptr);
}

// With buttons at places 2 and 4, the two searches return different rects. Both give null when the
// kind is absent, also in an empty window.
TEST_F(GuiRecords, FindAndFindLastSearchFromEitherEnd) {
  gui_window w;
  EXPECT_EQ(w.first_rect(), nullptr);
  EXPECT_EQ(w.find_rect(kind_push_button), nullptr);
  for (int k : {kind_label, kind_push_button, kind_label, kind_push_button}) {
    w.add_rect();
    w.last_rect()->set_geometry(0, 0, 0.1f, 0.1f, k);
  }
  EXPECT_EQ(w.find_rect(kind_push_button), w.rect_at(2));
  EXPECT_EQ(w.find_last_rect(kind_push_button), w.rect_at(4));
  EXPECT_EQ(w.find_rect(kind_edit_field), nullptr);
  EXPECT_EQ(w.find_last_rect(kind_edit_field), nullptr);
  gui_window other;
  other.add_rect();
  w.current_rect = 3;
  // A rect of another window is not found here, so the index falls back to 0 and does not keep its
  // old 3.
  w.set_current_rect(other.last_rect());
  EXPECT_EQ(w.current_rect, 0);
  w.set_current_rect(w.rect_at(2));
  EXPECT_EQ(w.current_rect, 2);
}

// Clearing a window closes its descendants from the deepest upward. Deleting it sends its own
// close event first, while its children still exist, and then does the same for them.
TEST_F(GuiRecords, ClearSendsCloseToGrandchildThenChildAndDeletionToTheWindowFirst) {
  {
    // The inner block ends this window's life before the record is cleared, so nothing from its
    // destruction can mix with the second half.
    gui_window w;
    w.add_child();
    gui_window* c = w.last_child();
    c->callback = recording_proc<'C'>;
    c->add_child();
    c->last_child()->callback = recording_proc<'G'>;
    w.clear();
    EXPECT_EQ(calls(), (std::vector<gui_call>{{"G", 7}, {"C", 7}}));
    EXPECT_EQ(w.child_count, 0);
  }
  gui_calls().clear();
  auto w = std::make_unique<gui_window>();
  w->callback = recording_proc<'W'>;
  w->add_child();
  gui_window* c = w->last_child();
  c->callback = recording_proc<'C'>;
  c->add_child();
  c->last_child()->callback = recording_proc<'G'>;
  // Deletes the children too, so c must not be used after this line.
  w.reset();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"W", 7}, {"G", 7}, {"C", 7}}));
}

// A window that is already closed gets no second event, yet close still goes down to its children.
// Once they are closed too, a further call sends nothing.
TEST_F(GuiRecords, ClosingAClosedWindowStillClosesItsOpenChildren) {
  gui_window w;
  w.callback = recording_proc<'W'>;
  w.open = false;
  w.add_child();
  w.last_child()->callback = recording_proc<'C'>;
  w.close();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"C", 7}}));
  EXPECT_FALSE(w.last_child()->open);
  gui_calls().clear();
  w.close();
  EXPECT_TRUE(calls().empty());
}

// The text comparison ignores case and must cope with a rect that has no text. The title goes to a
// title bar or a heading, and is dropped when the window has neither.
TEST_F(GuiRecords, CurrentTextAndTitle) {
  gui_window w;
  w.add_rect();
  w.last_rect()->set_geometry(0, 0, 1, 1, kind_background);
  w.current_rect = 1;
  EXPECT_FALSE(w.current_text_is("EXIT"));  // no text buffer
  w.add_rect();
  w.last_rect()->set_geometry(0, 0, 1, 1, kind_push_button);
  w.last_rect()->set_text("EXIT");
  w.current_rect = 2;
  EXPECT_TRUE(w.current_text_is("Exit"));
  w.set_title("nowhere");  // neither title bar nor heading: nothing
  w.add_rect();
  w.last_rect()->set_geometry(0, 0, 1, 1, kind_heading);
  w.set_title("Heading");
  EXPECT_STREQ(w.last_rect()->text, "Heading");
  // Titles are bounded copies.
  const std::string long_title(1000, 'x');
  w.set_title(long_title.c_str());
  EXPECT_EQ(std::strlen(w.last_rect()->text), 255u);
}

// commit_edit_buffer is static and finds its field through g_edit_window and that window's
// selected_rect, so both must be set beforehand. Each carriage return becomes a line feed of its
// own, so one \r\n pair ends up as two line feeds.
TEST_F(GuiRecords, CommitTurnsCarriageReturnsIntoLineFeedsInWrappedFields) {
  gui_window w;
  w.add_rect();
  gui_rect* f = w.last_rect();
  f->set_geometry(0, 0, 1, 1, kind_edit_field);
  f->word_wrap = true;
  w.selected_rect = 1;
  g_edit_window = &w;
  std::strcpy(g_edit_buffer, "ab\r\ncd");
  gui_window::commit_edit_buffer();
  EXPECT_STREQ(f->text, "ab\n\ncd");
}

// The ray starts at z = -5 and meets the triangle's plane after 5 units, so the result is -5. The
// triangle covers the half of the unit square where y is at least x: (0.2, 0.6) lies in it and
// (0.9, 0.1) does not.
TEST_F(GuiRecords, RayTriangleHitGivesMinusTheRayParameter) {
  float d = 0;
  const vec3 c0{0, 0, 0}, c1{0, 1, 0}, c2{1, 1, 0};
  ASSERT_TRUE(gui_rect::ray_triangle_hit({0.2f, 0.6f, -5}, {0, 0, 1}, c0, c1, c2, d));
  EXPECT_FLOAT_EQ(d, -5);
  EXPECT_FALSE(gui_rect::ray_triangle_hit({0.9f, 0.1f, -5}, {0, 0, 1}, c0, c1, c2, d));  // outside
  // The corners' order gives a normal toward -z. This ray runs along that normal, so it crosses
  // the triangle but does not count as a hit.
  EXPECT_FALSE(gui_rect::ray_triangle_hit({0.2f, 0.6f, 5}, {0, 0, -1}, c0, c1, c2, d));  // from behind
}

// ---------------------------------------------------------------- styles

struct rect_box {
  int kind;
  float x1, y1, x2, y2;
};

// Compares the rects place by place, so their order is part of the layout. The title bar takes the
// top 0.08 of the frame, 0.62 to 0.7. The edges are strips 0.04 wide centred on the border, such
// as -0.52 to -0.48 around x = -0.5, and the corners are squares of the same size.
TEST_F(GuiRecords, DialogFrameLaysOutItsTwelveRects) {
  gui_window w;
  // Set before the frame is built, which then shows the size box as checked.
  w.maximised = true;
  w.set_frame(-0.5f, -0.4f, 0.6f, 0.7f, style_dialog);
  const rect_box want[] = {
      {kind_background, -0.5f, -0.4f, 0.6f, 0.62f},       {kind_title_bar, -0.5f, 0.62f, 0.6f, 0.7f},
      {kind_close_box, 0.546f, 0.628f, 0.594f, 0.692f},   {kind_size_box, 0.486f, 0.628f, 0.534f, 0.692f},
      {kind_edge_left, -0.52f, -0.38f, -0.48f, 0.62f},    {kind_edge_right, 0.58f, -0.38f, 0.62f, 0.62f},
      {kind_edge_bottom, -0.48f, -0.42f, 0.6f, -0.38f},   {kind_edge_top, -0.48f, 0.68f, 0.6f, 0.72f},
      {kind_corner_lower_left, -0.52f, -0.42f, -0.48f, -0.38f}, {kind_corner_lower_right, 0.58f, -0.42f, 0.62f, -0.38f},
      {kind_corner_upper_left, -0.52f, 0.68f, -0.48f, 0.72f},   {kind_corner_upper_right, 0.58f, 0.68f, 0.62f, 0.72f}};
  // rect_at gives null beyond the count, so a short layout has to stop the test before the loop
  // reads from it.
  ASSERT_EQ(w.rect_count, 12);
  for (int i = 0; i < 12; ++i) {
    const gui_rect* r = w.rect_at(i + 1);
    EXPECT_EQ(r->kind, want[i].kind) << i;
    EXPECT_NEAR(r->x1, want[i].x1, 1e-5f) << i;
    EXPECT_NEAR(r->y1, want[i].y1, 1e-5f) << i;
    EXPECT_NEAR(r->x2, want[i].x2, 1e-5f) << i;
    EXPECT_NEAR(r->y2, want[i].y2, 1e-5f) << i;
  }
  EXPECT_TRUE(w.find_rect(kind_size_box)->checked);
  EXPECT_TRUE(w.alpha_limited);
  EXPECT_FLOAT_EQ(w.width, 1.1f);
}

TEST_F(GuiRecords, FixedDialogHasASizeBoxOnlyWhenResizable) {
  for (bool resizable : {false, true}) {
    gui_window w;
    // set_frame reads this flag while it adds the rects, so it must be set first.
    w.resizable = resizable;
    w.set_frame(0, 0, 1, 1, style_fixed_dialog);
    EXPECT_EQ(w.rect_count, resizable ? 4 : 3);
    EXPECT_EQ(w.find_rect(kind_size_box) != nullptr, resizable);
  }
}

struct thumb_case {
  float height;
  float travel;
  bool visible;
};

// The travel is the window's height less 0.352: 0.3 gives -0.052 and hides the thumb, 0.4 gives
// 0.048 and shows it. Either way the thumb starts at the top, with its offset equal to the travel.
TEST_F(GuiRecords, TextWindowThumbHidesWhenItHasNoRoom) {
  for (const thumb_case& c : {thumb_case{0.3f, -0.052f, false}, thumb_case{0.4f, 0.048f, true}}) {
    gui_window w;
    w.set_frame(0, 0, 1, c.height, style_text_window);
    const gui_rect* v = w.find_rect(kind_v_thumb);
    EXPECT_NEAR(v->travel, c.travel, 1e-5f) << c.height;
    EXPECT_EQ(v->visible, c.visible) << c.height;
    EXPECT_FLOAT_EQ(v->offset_y, v->travel);
  }
}

// The red and green style only chooses the colours of the two tracks. The window then takes the
// plain slider's style, so later code that looks at the style sees an ordinary slider.
TEST_F(GuiRecords, RedGreenSliderEndsAsAPlainOne) {
  gui_window w;
  w.set_frame(0, 0, 0.66f, 0.1f, style_slider_red_green_h);
  EXPECT_EQ(w.style, style_slider_h);
  const gui_rect* a = w.rect_at(1);
  const gui_rect* b = w.rect_at(2);
  EXPECT_EQ((std::vector<int>{a->fill[0], a->fill[1], a->fill[2]}), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ((std::vector<int>{b->fill[0], b->fill[1], b->fill[2]}), (std::vector<int>{0, 255, 0}));
  EXPECT_NEAR(w.find_rect(kind_h_thumb)->value_scale, 255 / 0.6f, 1e-3f);
}

// The list of a drop-down is a child window that stays closed at first. Without drop_below its
// right edge lies 0.006 to the left of the field, which starts at x = 0.
TEST_F(GuiRecords, DropDownListOpensToTheLeftWithoutDropBelow) {
  gui_window w;
  w.drop_below = false;
  w.set_frame(0, 0, 0.5f, 0.3f, style_drop_down);
  const gui_window* list = w.last_child();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->open);
  EXPECT_NEAR(list->frame_corners[2], -0.006f, 1e-6f);
  EXPECT_EQ(list->find_rect(kind_list_area)->fill[3], 255);
}

// A slider as wide as its thumb has no travel, and 255 / 0 would give an infinite scale. The scale
// is 0 instead, and setting a value must not divide by it.
TEST_F(GuiRecords, SlidersWithoutTravelGetNoValueScale) {
  gui_window w;
  w.set_frame(0, 0, 0.06f, 0.1f, style_slider_h);  // exactly as wide as its thumb
  EXPECT_EQ(w.find_rect(kind_h_thumb)->value_scale, 0);
  w.set_slider_value(100);
  EXPECT_EQ(w.slider_value(), 0);
  EXPECT_TRUE(std::isfinite(w.find_rect(kind_h_thumb)->offset_x));
}

struct kind_text_case {
  int kind;
  int size;
};

// The kind decides the size of the text buffer: 2048 for edit fields, 16384 for text areas, 256
// for labels and none for backgrounds. An unknown kind such as 45 gets no text and the defaults of
// a filler.
TEST_F(GuiRecords, KindsGetTheirTextBuffers) {
  for (const kind_text_case& c : {kind_text_case{kind_edit_field, 2048}, kind_text_case{kind_text_area, 16384},
                                  kind_text_case{kind_background, 0}, kind_text_case{kind_label, 256},
                                  kind_text_case{45, 0}}) {
    gui_rect r;
    r.set_geometry(0, 0, 0.4f, 0.2f, c.kind);
    EXPECT_EQ(r.text_capacity(), c.size) << c.kind;
    // A kind without a buffer has no last character to look at.
    if (c.size) {
      EXPECT_EQ(r.text[c.size - 1], 0) << c.kind;
    }
  }
  gui_rect filler, odd;
  filler.set_geometry(0, 0, 1, 1, kind_filler);
  odd.set_geometry(0, 0, 1, 1, 45);
  EXPECT_EQ(odd.pressable, filler.pressable);
  EXPECT_EQ(odd.filled, filler.filled);
  gui_rect pad;
  pad.set_geometry(0, 0, 0.4f, 0.2f, kind_position_pad);
  // The pad's marker starts in the centre, at half the width of 0.4 and half the height of 0.2.
  EXPECT_FLOAT_EQ(pad.offset_x, 0.2f);
  EXPECT_FLOAT_EQ(pad.offset_y, 0.1f);
}

// ---------------------------------------------------------------- colours

struct scheme_case {
  const char* name;
  int scheme;
  unsigned set;
  int fill[4];
  int selected[3];
  int hover[3];
  int hover_line[3];
};
void PrintTo(const scheme_case& c, std::ostream* os) { *os << c.name; }

class SchemeColours : public gui_test, public ::testing::WithParamInterface<scheme_case> {};

// The set and the scheme give the base fill, from which the others follow. Selected adds 64 to
// each channel, so 195 becomes 255 after the limit. Hover adds 128 to a dark fill, 56 to 184, and
// takes 128 from a light one, 195 to 67, staying within 0 and 255.
TEST_P(SchemeColours, BaseAndDerivedColours) {
  const scheme_case& c = GetParam();
  // set_colors reads the scheme from this global, so it has to be set first.
  g_app.color_scheme = c.scheme;
  gui_rect r;
  r.set_colors(c.set);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.fill[i], c.fill[i]) << i;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.selected_fill[i], c.selected[i]) << i;
    EXPECT_EQ(r.hover_fill[i], c.hover[i]) << i;
    EXPECT_EQ(r.hover_line[i], c.hover_line[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SchemeColours,
    ::testing::Values(scheme_case{"AirForceWindow", 0, 0, {195, 225, 255, 225}, {255, 255, 255}, {67, 97, 127}, {255, 255, 255}},
                      scheme_case{"NavyBlueTitle", 1, 1, {0, 56, 70, 205}, {64, 120, 134}, {128, 184, 198}, {255, 255, 255}},
                      scheme_case{"SchemeNineIsAirForce", 9, 0, {195, 225, 255, 225}, {255, 255, 255}, {67, 97, 127}, {255, 255, 255}},
                      scheme_case{"DarkBlueText", 4, 3, {20, 91, 155, 205}, {84, 155, 219}, {148, 219, 255}, {0, 0, 0}},
                      scheme_case{"GreyWhiteBigButton", 7, 8, {127, 127, 127, 225}, {191, 191, 191}, {0, 0, 0}, {255, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit between dark and light is a channel sum of 360, which itself still counts as dark: 120
// + 128 = 248. At 361 the fill is light, and 121 - 128 stops at 0.
TEST_F(GuiRecords, AFillSummingToThreeHundredSixtyIsDark) {
  gui_rect r;
  r.set_fill_color(120, 120, 120, 200);
  r.set_colors(99);  // no base colours: only the derived ones
  EXPECT_EQ(r.fill[0], 120);
  EXPECT_EQ(r.fill[3], 200);
  EXPECT_EQ(r.hover_fill[0], 248);
  r.set_fill_color(121, 120, 120, 200);
  r.set_colors(99);
  EXPECT_EQ(r.hover_fill[0], 0);
}

// This set writes its own hover colour: white would otherwise derive to 127, 127, 127, but yellow
// is wanted in both schemes. The selected text colour given beforehand must survive the call.
TEST_F(GuiRecords, WhitePictureSetLeavesOtherStateColoursAlone) {
  for (int scheme : {0, 5}) {
    g_app.color_scheme = scheme;
    gui_rect r;
    r.set_selected_text_color(1, 2, 3, 255);
    r.set_colors(color_set_white_picture);
    EXPECT_EQ((std::vector<int>{r.fill[0], r.fill[1], r.fill[2], r.fill[3]}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ((std::vector<int>{r.hover_fill[0], r.hover_fill[1], r.hover_fill[2]}), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(r.selected_text[0], 1);
  }
}

}  // namespace
