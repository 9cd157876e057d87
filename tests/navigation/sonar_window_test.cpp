// The echo sounder's and the sonar's windows worked as a user works them: built in the main
// screen, then clicked and dragged through the main window's mouse messages (LOCK, ZOOM, MODE,
// the zoom slider and the knobs); what each draws over its pages, read back from the overlay;
// and the history the two windows of one instance share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/naval_sonar.h"
#include "platform/clock.h"
#include "support/sonar_fixture.h"
#include "support/window_clicks.h"
#include "vehicle/record/vehicle.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

// Windows opened through this fixture belong to the main screen, so the tests find their state in
// g_naval_sonar_child. The state can be set directly between clicks, which lets a test put a page
// or a scale in place without working the control for it.
class SonarWindows : public sonar_test {
 protected:
  // The base fixture comes up before the screen and goes down after it, so the screen has the
  // scene under it for its whole life. The camera is put at the origin, so each test starts from
  // one known place.
  void SetUp() override {
    sonar_test::SetUp();
    screen_.enter();
    cam().set_position(0, 0, 0);
  }
  void TearDown() override {
    screen_.leave();
    sonar_test::TearDown();
  }

  static gui_window* open(gui_window_proc proc) { return open_laid_out(proc); }
  static void draw(gui_window* w) { lay_out_window(w); }
  static void click(const gui_window* w, const char* text) { click_text(w, text); }
  // A press on a point of a window, a drag by (dx, dy) units of that window and the release.
  static void drag(const gui_window* w, float x, float y, float dx, float dy) {
    // Both ends are turned into main window pixels before the press, so nothing the press does to
    // the window can move the target. Pixels are whole numbers, so a drag lands only near the
    // asked distance; tests on such a value allow a tolerance.
    int px = 0, py = 0, qx = 0, qy = 0;
    window_pixel(w, x, y, px, py);
    window_pixel(w, x + dx, y + dy, qx, qy);
    // One move carries the whole distance while the button is held. The release must follow, or
    // the next press would begin with a drag still under way.
    g_gui.handle_mouse_button(px, py, 1);
    g_gui.handle_mouse_move(qx, qy, 1);
    g_gui.handle_mouse_up();
  }
  // The clock moves before the event is sent, since the window's timers are judged against now_ms.
  // Sent the other way round, the tick would still see the time of the one before it.
  static void tick(gui_window* w, std::int32_t ms = 60) {
    g_scene_proxie.now_ms += ms;
    w->send(gui_event::tick);
  }
  static gui_window* slider_of(const gui_window* w) { return w->find_child(style_slider_v); }

 private:
  main_screen_windows screen_;
};

// The scale is one over the metres shown: 1.25 * 40 = 50 m gives 1/50, and the slider stands at
// half of that, 25.
TEST_F(SonarWindows, TheEchoSounderIsLaidOutAtItsScaleWithTheSliderOnTheWaterShown) {
  set_bottom(-40);
  gui_window* w = open(echo_sounder_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  EXPECT_EQ(&naval_sonar_of(w), &s);
  EXPECT_EQ(s.window, w);
  EXPECT_EQ(s.instance, 1);
  ASSERT_NE(w->find_rect(kind_title_bar), nullptr);
  EXPECT_STREQ(w->find_rect(kind_title_bar)->text, "ECHO SOUND");
  EXPECT_FLOAT_EQ(s.sounder_scale, 1 / 50.0f) << "1.25 times the 40 m of water";
  const gui_window* slider = slider_of(w);
  ASSERT_NE(slider, nullptr);
  EXPECT_NEAR(slider->slider_value(), 25, 0.01f) << "half the depth shown";
  const gui_rect* zoom = rect_with_text(w, "ZOOM");
  ASSERT_NE(zoom, nullptr);
  // The 0.75 is the scale of a window inside the main screen; the parentless window further down
  // has its title bar at the unscaled 0.69 + 0.08.
  EXPECT_FLOAT_EQ(zoom->x1, 0.47f * 0.75f);
  EXPECT_FLOAT_EQ(zoom->y2, 0.65f * 0.75f);
  ASSERT_NE(rect_with_text(w, "LOCK"), nullptr);
  EXPECT_TRUE(rect_with_text(w, "LOCK")->toggle);
  EXPECT_TRUE(w->custom_draw && w->wants_tick);

  // A window without a parent is served by the root instance, number 0, while the one in the main
  // screen uses the child instance, number 1. The two therefore do not share a scale or a history.
  gui_window alone;
  alone.set_callback(echo_sounder_window_proc);
  EXPECT_EQ(&naval_sonar_of(&alone), &g_naval_sonar_root);
  EXPECT_EQ(g_naval_sonar_root.instance, 0);
  ASSERT_NE(alone.find_rect(kind_title_bar), nullptr);
  EXPECT_FLOAT_EQ(alone.find_rect(kind_title_bar)->y2, 0.69f + 0.08f) << "a parentless window at scale 1";
}

// A slider value v shows 2 * v metres, so the scale is 0.5 / v. At 255 that is 510 m; near 0 it
// would grow without bound, so the depth is held at 5 m, a scale of 1 / 5 = 0.2.
TEST_F(SonarWindows, TheSliderSetsTheDepthShownDownToFiveMetres) {
  set_bottom(-40);
  gui_window* w = open(echo_sounder_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  gui_window* slider = slider_of(w);
  ASSERT_NE(slider, nullptr);
  // The pointer stays good over both drags, and offset_y tells how far the thumb has travelled.
  // Each press adds the current offset, as the second one would otherwise miss the thumb, which by
  // then stands at the top.
  const gui_rect* thumb = slider->find_rect(kind_v_thumb);
  ASSERT_NE(thumb, nullptr);
  const float tx = 0.5f * (thumb->x1 + thumb->x2);
  // Up the whole travel: 255 on the slider shows 510 m.
  drag(slider, tx, 0.5f * (thumb->y1 + thumb->y2) + thumb->offset_y, 0, 2);
  EXPECT_NEAR(slider->slider_value(), 255, 0.5f);
  EXPECT_NEAR(s.sounder_scale, 0.5f / 255, 1e-5f);
  // Down past the bottom: below 2.5 the history shows 5 m.
  drag(slider, tx, 0.5f * (thumb->y1 + thumb->y2) + thumb->offset_y, 0, -2);
  EXPECT_NEAR(slider->slider_value(), 0, 0.5f);
  EXPECT_FLOAT_EQ(s.sounder_scale, 0.2f);
}

// The first tick is needed before LOCK: it makes the history whose texels are then copied and
// compared.
TEST_F(SonarWindows, LockFreezesTheHistoryAndZoomOrTheSliderReleasesIt) {
  set_bottom(-40);
  gui_window* w = open(echo_sounder_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  tick(w);
  ASSERT_TRUE(s.has_history());
  click(w, "LOCK");
  ASSERT_TRUE(rect_with_text(w, "LOCK")->checked);
  const auto frozen = s.texels;
  // Five ticks of 60 ms are 300 ms. The single 60 ms tick after the release is enough to change
  // the texels, so the unchanged picture here comes from the lock and not from a timer that was
  // not yet due.
  for (int i = 0; i < 5; ++i) tick(w);
  EXPECT_EQ(s.texels, frozen) << "no column while locked";

  // A scale far from 1/50 is put in by hand, so the check after the click can pass only if ZOOM
  // works the scale out again.
  s.sounder_scale = 0.3f;
  click(w, "ZOOM");
  EXPECT_FALSE(rect_with_text(w, "LOCK")->checked);
  EXPECT_FLOAT_EQ(s.sounder_scale, 1 / 50.0f) << "ZOOM chooses the scale from the water again";
  tick(w);
  EXPECT_NE(s.texels, frozen);

  click(w, "LOCK");
  ASSERT_TRUE(rect_with_text(w, "LOCK")->checked);
  gui_window* slider = slider_of(w);
  const gui_rect* thumb = slider->find_rect(kind_v_thumb);
  // The drag is only 0.1 units: a small move is enough to release LOCK, with no need to reach an
  // end of the travel.
  drag(slider, 0.5f * (thumb->x1 + thumb->x2), 0.5f * (thumb->y1 + thumb->y2) + thumb->offset_y, 0, 0.1f);
  EXPECT_FALSE(rect_with_text(w, "LOCK")->checked) << "a slider move releases LOCK";
}

// The scale 0.01 means 1 / 0.01 = 100 m shown. The labels run from 10 to 90, with none on the
// surface and none on the lower edge.
TEST_F(SonarWindows, AHundredMetresShownGiveLabelsEveryTenMetres) {
  set_bottom(-30);
  gui_window* w = open(echo_sounder_window_proc);
  ASSERT_NE(w, nullptr);
  g_naval_sonar_child.sounder_scale = 0.01f;
  // The recorder is made before the draw, so that it is there to take the texts and lines as they
  // are drawn.
  overlay_record drawn;
  draw(w);
  std::vector<std::string> labels;
  // Bold texts that begin with a digit are the scale's labels. The reading \"Depth 30.0 m\" begins
  // with a letter and so stays out of the list.
  for (const drawn_text& t : drawn.texts)
    if (t.kind == font_bold && !t.text.empty() && std::isdigit(static_cast<unsigned char>(t.text[0])))
      labels.push_back(t.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"10", "20", "30", "40", "50", "60", "70", "80", "90"}));
  EXPECT_TRUE(drawn.has("Depth 30.0 m"));
  // A white tick beside the scale line for each label.
  const gui_rect* display = nullptr;
  // The display is known by its kind and its place, as a picture that ends left of 0.4. If several
  // rectangles fit, the last one counts.
  for (int i = 1; i <= w->rect_count; ++i)
    if (const gui_rect* r = w->rect_at(i); r->kind == kind_picture && r->x2 < 0.4f) display = r;
  ASSERT_NE(display, nullptr);
  std::size_t ticks = 0;
  // A tick is a level line, with the same y at both ends, that starts 0.08 inside the display's
  // right edge. The comparison yields 0 or 1, which is added to the count.
  for (const auto& l : drawn.lines(0xFFFFFFFF)) ticks += std::fabs(l[0] - (display->x2 - 0.08f)) < 1e-5f && l[1] == l[3];
  EXPECT_EQ(ticks, labels.size());
}

// The ten ticks give the history something to lose. The close box is clicked at its centre, so the
// closing takes the same way as a user's click and not a direct call.
TEST_F(SonarWindows, ClosingTheEchoSounderDropsTheHistoryAndReopeningStartsBlack) {
  set_bottom(-20);
  gui_window* w = open(echo_sounder_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  for (int i = 0; i < 10; ++i) tick(w);
  ASSERT_TRUE(s.history);
  const gui_rect* close_box = w->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  click_at(w, 0.5f * (close_box->x1 + close_box->x2), 0.5f * (close_box->y1 + close_box->y2));
  EXPECT_FALSE(w->open);
  EXPECT_FALSE(s.history);
  EXPECT_FALSE(s.has_history());

  // The window is opened again and needs one tick before there is a history to look at, since
  // closing dropped the old one.
  w = open(echo_sounder_window_proc);
  tick(w);
  ASSERT_TRUE(s.has_history());
  // Three rows of each column from 0 to 126 are read; an echo kept from before the closing would
  // break the opaque black there. Column 127 is not part of the check.
  for (int col = 0; col < 127; ++col)
    for (int row : {0, 64, 127}) ASSERT_EQ(s.history_texel(col, row), 0xFF000000u) << col << ", " << row;
}

// Both windows work on the one child instance, so closing the echo sounder takes away a history
// that the open sonar is still showing. The sonar has to draw without it and then make its own on
// a later tick.
TEST_F(SonarWindows, TheSonarsHistoryPageDrawsWithoutTheHistoryTheEchoSounderClosed) {
  set_bottom(-20);
  gui_window* sonar = open(sonar_window_proc);
  gui_window* echo = open(echo_sounder_window_proc);
  ASSERT_TRUE(sonar && echo);
  naval_sonar& s = g_naval_sonar_child;
  s.mode = sonar_history;
  tick(echo);
  ASSERT_TRUE(s.history);
  // A weak pointer watches the texture without keeping it alive, so expired() proves that the last
  // owner has let go. A shared pointer here would itself hold the history.
  const std::weak_ptr<gfx::texture> old = s.history;
  // The history and its feet scale are drawn while the history lives.
  auto feet_scale = [&] {
    // Each call draws the page afresh into its own recorder and tells whether the feet reading was
    // among the texts. The search minds capitals: \"Depth ... ft\" belongs to the scale, while the
    // page's own \"DEPTH ... FT\" does not match.
    overlay_record drawn;
    draw(sonar);
    EXPECT_TRUE(drawn.has("SOURCE")) << "the page's texts";
    for (const drawn_text& t : drawn.texts)
      if (t.text.rfind("Depth ", 0) == 0 && t.text.find(" ft") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(feet_scale());
  g_gui.close_child(echo_sounder_window_proc);
  EXPECT_TRUE(old.expired()) << "nothing holds the closed history";
  EXPECT_FALSE(s.history);
  EXPECT_FALSE(feet_scale()) << "the page draws without the history";
  // Drawing alone does not bring the history back; the tick does, on the history page. The fresh
  // one is black, without the echoes of the old.
  tick(sonar);
  ASSERT_TRUE(s.history) << "the sonar's history page makes a fresh one";
  EXPECT_EQ(s.history_texel(0, 100), 0xFF000000u);
}

// ---------------------------------------------------------------- the sonar's controls

TEST_F(SonarWindows, ModeStepsThroughTheFourPagesWithAClick) {
  counted_scene_sounds sounds;
  gui_window* w = open(sonar_window_proc);
  ASSERT_NE(w, nullptr);
  ASSERT_STREQ(w->find_rect(kind_title_bar)->text, "ECHO SONAR");
  naval_sonar& s = g_naval_sonar_child;
  // The loop expects exactly 1 after each of its five clicks, so plays() has to count from its
  // previous call. This first call throws away what opening the window may have added.
  sounds.plays(4);
  // The mode starts at 0 and wraps after 3, so the fifth click is the second time page 1 is
  // reached.
  for (int expected : {1, 2, 3, 0, 1}) {
    click(w, "MODE");
    EXPECT_EQ(s.mode, expected);
    EXPECT_EQ(sounds.plays(4), 1);
  }
}

TEST_F(SonarWindows, TheKnobsGiveTenToFiveHundredMetresAndTheGainAndNoise) {
  gui_window* w = open(sonar_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  std::vector<gui_rect*> knobs;
  for (int i = 1; i <= w->rect_count; ++i)
    if (w->rect_at(i)->kind == kind_knob) knobs.push_back(w->rect_at(i));
  ASSERT_EQ(knobs.size(), 4u);
  // Left to right: Noise, Gain, Range, Depth.
  std::sort(knobs.begin(), knobs.end(), [](const gui_rect* a, const gui_rect* b) { return a->x1 < b->x1; });
  const gui_rect *noise = knobs[0], *gain = knobs[1], *range = knobs[2], *depth = knobs[3];
  EXPECT_FLOAT_EQ(depth->knob_angle_min, 2.5f);
  EXPECT_FLOAT_EQ(depth->knob_angle_max, -2.5f);
  // A turn is a vertical drag from the knob's centre, upwards for a positive amount. Turns of 3
  // run far past the knob's travel from 0 to 1, and so end at one of its stops whatever the start.
  auto turn = [&](const gui_rect* k, float by) { drag(w, 0.5f * (k->x1 + k->x2), 0.5f * (k->y1 + k->y2), 0, by); };

  // The knob's value times 500 gives the metres, held to at least 10. At 0 this leaves 10 m and a
  // scale of 1/10, where 0 m would have no reciprocal.
  turn(depth, -3);
  EXPECT_FLOAT_EQ(s.depth_knob, 0);
  EXPECT_FLOAT_EQ(s.depth_m, 10) << "not 0";
  EXPECT_FLOAT_EQ(s.sounder_scale, 0.1f);
  turn(depth, 3);
  EXPECT_FLOAT_EQ(s.depth_m, 500);
  // This turn starts from the upper stop left by the one before: 1 - 0.3 = 0.7, or about 350 m.
  // The tolerance takes up the rounding to whole pixels, so the depth is compared with the knob's
  // real value.
  turn(depth, -0.3f);
  EXPECT_NEAR(s.depth_knob, 0.7f, 0.02f) << "a drag moves the knob by as much";
  EXPECT_NEAR(s.depth_m, 500 * s.depth_knob, 1e-3f);
  EXPECT_FLOAT_EQ(depth->offset_x, s.depth_knob);

  turn(range, -3);
  EXPECT_FLOAT_EQ(s.range_m, 10);
  turn(range, 3);
  EXPECT_FLOAT_EQ(s.range_m, 500);
  // The depth is kept here, after its last turn, so the final check covers the turns of both Gain
  // and Noise.
  const float depth_now = s.depth_m;
  turn(gain, -0.4f);
  EXPECT_NEAR(s.gain, 0.6f, 0.02f);
  EXPECT_FLOAT_EQ(s.gain_knob, s.gain);
  turn(noise, 0.25f);
  EXPECT_NEAR(s.noise, 0.25f, 0.02f);
  EXPECT_FLOAT_EQ(s.depth_m, depth_now) << "the other knobs leave the depth";
}

// The depth is 1.5 times the water, at least 10 m, and the knob is that over 500. For 100 m: 150 m
// and 0.3. For 4 m: 6 is raised to 10, so the knob is 0.02. A water of -5 means ground above the
// surface and gives the least depth too.
TEST_F(SonarWindows, ZoomChoosesOneAndAHalfTimesTheWaterAndTurnsTheDepthKnob) {
  gui_window* w = open(sonar_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  const gui_rect* depth_knob = nullptr;
  // The Depth knob is the rightmost of the knobs, so the one with the greatest x1 is kept.
  for (int i = 1; i <= w->rect_count; ++i)
    if (const gui_rect* r = w->rect_at(i); r->kind == kind_knob && (!depth_knob || r->x1 > depth_knob->x1))
      depth_knob = r;
  ASSERT_NE(depth_knob, nullptr);
  const struct {
    float water, depth, knob;
  } cases[] = {{4, 10, 0.02f}, {100, 150, 0.3f}, {-5, 10, 0.02f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.water);
    set_bottom(-c.water);
    click(w, "ZOOM");
    EXPECT_FLOAT_EQ(s.depth_m, c.depth);
    EXPECT_FLOAT_EQ(s.sounder_scale, 1 / c.depth);
    EXPECT_FLOAT_EQ(s.depth_knob, c.knob);
    EXPECT_FLOAT_EQ(depth_knob->offset_x, c.knob);
  }
}

TEST_F(SonarWindows, LockFreezesBothThePictureAndTheHistory) {
  // The pictures are drawn into render targets, which must exist before the first tick and are
  // given back at the end of the test.
  g_scene_proxie.create_render_targets();
  gui_window* w = open(sonar_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  // Each picture starts with a clear of its target, so lines of the device log that begin with
  // \"clear \" count the pictures.
  auto pictures = [] {
    int n = 0;
    for (const std::string& line : device_log()) n += line.rfind("clear ", 0) == 0;
    return n;
  };
  clear_device_log();
  tick(w, 250);
  EXPECT_EQ(pictures(), 1) << "a picture on the forward page";
  // Five a second means 200 ms between pictures. Only 100 ms have passed since the last, so the
  // count stays at 1.
  tick(w, 100);
  EXPECT_EQ(pictures(), 1) << "at most five a second";
  click(w, "LOCK");
  ASSERT_TRUE(s.locked);
  clear_device_log();
  // Each tick is 250 ms, longer than the 200 ms between pictures. Without the lock every one of
  // them would draw, so a count of 0 is the lock's doing.
  for (int i = 0; i < 5; ++i) tick(w, 250);
  EXPECT_EQ(pictures(), 0);
  s.mode = sonar_history;
  for (int i = 0; i < 5; ++i) tick(w, 250);
  EXPECT_FALSE(s.has_history()) << "nor a history column";
  // LOCK is a toggle, so the second click lets the history run again, and a single tick then makes
  // it.
  click(w, "LOCK");
  tick(w);
  EXPECT_TRUE(s.has_history());
  g_scene_proxie.release_render_targets();
}

// The clock is 31 bits and wraps to 0 after 2^31 - 1 ms: across the wrap the forward page's
// pictures and the history page's columns keep their pace, as anywhere else on the clock.
TEST_F(SonarWindows, PicturesAndHistoryColumnsKeepTheirPaceAcrossTheClocksWrap) {
  g_scene_proxie.create_render_targets();
  gui_window* w = open(sonar_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& s = g_naval_sonar_child;
  // How often the page's timer fires in two seconds of 10 ms frames from `start`.
  auto fired = [&](sonar_mode mode, std::int32_t start) {
    s.mode = mode;
    // Both timers are set to the starting time along with the clock. Left at values from an
    // earlier run, they could lie far ahead of the new clock and hold the page back.
    s.next_picture_ms = s.next_history_ms = start;
    // The reference follows the timer of the chosen page only. It is compared before and after
    // each tick, and a change counts as one firing.
    std::int32_t& timer = mode == sonar_history ? s.next_history_ms : s.next_picture_ms;
    g_scene_proxie.now_ms = start;
    int n = 0;
    for (int t = 0; t <= 2000; t += 10) {
      const std::int32_t before = timer;
      w->send(gui_event::tick);
      n += timer != before;
      // The step goes through tick_after, which wraps at 31 bits; a plain addition would overflow
      // the signed integer near the top of the clock.
      g_scene_proxie.now_ms = platform::tick_after(g_scene_proxie.now_ms, 10);
    }
    return n;
  };
  for (const sonar_mode mode : {sonar_forward, sonar_history}) {
    SCOPED_TRACE(mode);
    // The run far from the wrap gives the pace to compare with. It must exceed 5, or two runs in
    // which nothing fired would count as equal. The second run starts 1000 ms before the last
    // value, so the wrap falls in its middle.
    const int anywhere = fired(mode, 100000);
    EXPECT_GT(anywhere, 5);
    EXPECT_EQ(fired(mode, 0x7FFFFFFF - 1000), anywhere);
  }
  g_scene_proxie.release_render_targets();
}

// ---------------------------------------------------------------- the page overlays

class SonarOverlays : public SonarWindows {
 protected:
  // The texts of one draw of a page at size s.
  overlay_record& page(int mode, float s, float range = 100, float depth = 250) {
    // The recorder is emptied and used again, and a reference to it is returned. Results of an
    // earlier call, and pointers found in them, must be used up before the next call.
    drawn_.clear();
    naval_sonar& n = g_naval_sonar_child;
    // The layout values that go with the size are set here by hand, since no window does it: at
    // size 1.2 the text column is at 0.48 and the forward texts start at 0.852.
    n.size = s;
    n.text_column_x = 0.4f * s;
    n.forward_text_top = 0.71f * s;
    if (mode == sonar_forward)
      n.draw_forward_texts(s, range, depth);
    else
      n.draw_page_texts(s, mode, range, depth);
    return drawn_;
  }
  overlay_record drawn_;
};

// The limit itself belongs to the normal font: 1.2 gives it, 1.19 still gives the small one.
TEST_F(SonarOverlays, TheFontIsTheNormalOneFromSizeOnePointTwo) {
  for (int mode : {sonar_forward, sonar_synthetic_2d, sonar_history}) {
    EXPECT_EQ(page(mode, 1.2f).find("SOURCE")->kind, font_normal) << mode;
    EXPECT_EQ(page(mode, 1.19f).find("SOURCE")->kind, font_small) << mode;
  }
}

// The free camera looks along 0.5 radians, 28.65 degrees, and minus that is 331.35, shown as
// 331.4. The vehicle's -90 degrees become 270, and 5 m/s are 9.72 knots, shown as 9.7.
TEST_F(SonarOverlays, TheOwnDataComeFromTheVehicleElseFromTheCamera) {
  float look = 0.5f;
  g_scene_proxie.camera_look_heading = &look;
  const struct {
    const char* what;
    bool vehicle;
    float heading, speed;
    const char *source, *heading_text, *speed_text;
  } cases[] = {
      {"free camera: minus its heading, no speed", false, 0, 0, "CAMERA", "HDG 331.4~", "SPD 0.0 KT"},
      {"a vehicle heading west at 5 m/s", true, -1.5707964f, 5, "SHIP", "HDG 270.0~", "SPD 9.7 KT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The vehicle of the case before is dropped first, so each case decides for itself whether
    // there is one.
    drop_current_vehicle();
    if (c.vehicle) {
      vehicle& v = make_current_vehicle();
      v.heading = c.heading;
      v.speed = c.speed;
    }
    const overlay_record& r = page(sonar_synthetic_2d, 1);
    ASSERT_TRUE(r.has(c.source));
    EXPECT_EQ(r.find(c.source)->colour, 0xFF00FF00u);
    EXPECT_TRUE(r.has("SHIP")) << "the row label stays";
    EXPECT_TRUE(r.has(c.heading_text));
    EXPECT_TRUE(r.has(c.speed_text));
    // Leaving out the first four characters, \"HDG \", gives the bare number that the camera block
    // shows.
    EXPECT_TRUE(r.has(std::string(c.heading_text).substr(4))) << "the heading row of the camera block";
    EXPECT_TRUE(page(sonar_forward, 1).has(c.source));
  }
}

TEST_F(SonarOverlays, PositionsReadInSecondsOnTheSyntheticPagesAndThousandthsForward) {
  // The query answers with one place whatever it is asked: 151.25 east is 151 degrees 15 minutes,
  // and -33.5 north is 33 degrees 30 minutes south.
  g_scene_proxie.grid_to_geo_query = [](float, float, float* east, float* north) {
    *east = 151.25f;
    *north = -33.5f;
  };
  EXPECT_TRUE(page(sonar_synthetic_3d, 1).has("33:30:00S"));
  EXPECT_TRUE(page(sonar_synthetic_3d, 1).has("151:15:00E"));
  EXPECT_TRUE(page(sonar_history, 1).has("33:30:00S"));
  EXPECT_TRUE(page(sonar_forward, 1).has("33:30.000S"));
  EXPECT_TRUE(page(sonar_forward, 1).has("151:15.000E"));
}

// 250 m are 820.2 ft, and the labels go down by fifths: 656, 492, 328, 164, 0. A greater y is
// higher on the page, so the deepest label has the least. The history page has percentages in
// their place.
TEST_F(SonarOverlays, TheBarLabelsRunFromTheDepthInFeetToNoneAtTheTop) {
  const std::vector<std::string> feet{"820 FT", "656 FT", "492 FT", "328 FT", "164 FT", "000 FT"};
  for (int mode : {sonar_forward, sonar_synthetic_2d}) {
    const overlay_record& r = page(mode, 1, 100, 250);
    std::vector<const drawn_text*> labels;
    for (const std::string& t : feet) {
      ASSERT_TRUE(r.has(t)) << t << " on page " << mode;
      labels.push_back(r.find(t));
    }
    for (std::size_t i = 1; i < labels.size(); ++i) EXPECT_GT(labels[i]->y1, labels[i - 1]->y1) << "bottom to top";
  }
  const overlay_record& history = page(sonar_history, 1, 100, 250);
  for (const char* t : {"0%", "20%", "40%", "60%", "80%", "100%"}) EXPECT_TRUE(history.has(t)) << t;
  EXPECT_LT(history.find("0%")->y1, history.find("100%")->y1);
  EXPECT_FALSE(history.has("820 FT"));
  EXPECT_TRUE(page(sonar_synthetic_2d, 1).has("MODE: 2D SYNTH"));
  EXPECT_TRUE(page(sonar_synthetic_3d, 1).has("MODE: 3D SYNTH"));
  EXPECT_TRUE(page(sonar_synthetic_2d, 1).has("RANGE 100 M"));
  EXPECT_TRUE(page(sonar_synthetic_2d, 1).has("DEPTH 820.2 FT"));
}

// 100 m shown are 328 ft, so the steps of 50 end at 300. The water of 60 m is 196.85 ft, shown as
// 196.9.
TEST_F(SonarOverlays, TheHistoryPageScalesInFiftyFootSteps) {
  set_bottom(-60);
  naval_sonar& s = g_naval_sonar_child;
  s.sounder_scale = 0.01f;  // 100 m shown
  s.bottom_height = -60;
  overlay_record r;
  s.draw_feet_scale(-0.5f, -0.4f, 0.3f, 0.75f);
  std::vector<std::string> labels;
  for (const drawn_text& t : r.texts)
    if (t.kind == font_bold) labels.push_back(t.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"50", "100", "150", "200", "250", "300"})) << "n = 7";
  EXPECT_EQ(r.lines(0xFFFFFFFF).size(), 7u) << "the scale line and six ticks";
  EXPECT_TRUE(r.has("Depth 196.9 ft"));
}

// Both sides of the fan carry the same texts because the sign is left out, so only the sort by x1
// shows their order. The range labels are fifths of 200.
TEST_F(SonarOverlays, TheFansAngleLabelsReadWithoutSignLeftToRight) {
  overlay_record r;
  g_naval_sonar_child.draw_fan_labels(0, -0.4f, 0.45f, 0.25f, 200, 0xFFFFFFFF);
  std::vector<drawn_text> angles;
  for (const drawn_text& t : r.texts)
    if (t.text.back() == '~') angles.push_back(t);
  std::sort(angles.begin(), angles.end(), [](const drawn_text& a, const drawn_text& b) { return a.x1 < b.x1; });
  std::vector<std::string> texts;
  for (const drawn_text& t : angles) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"60~", "30~", "0~", "30~", "60~"}));
  for (const char* range : {"40", "80", "120", "160", "200"}) {
    int n = 0;
    for (const drawn_text& t : r.texts) n += t.text == range;
    EXPECT_EQ(n, 2) << range << ": on both edges of the fan";
  }
}

// A single turn is added or taken away, no more: 540 degrees become 180, but -540 become -180 and
// stay negative. Callers with headings beyond one turn cannot count on a result from 0 to 360.
TEST(SonarAngles, DegreesAreBroughtIntoATurnOnceEachWay) {
  const struct {
    float radians, degrees;
  } cases[] = {{-1.5707964f, 270}, {0.5f, 28.64789f}, {9.424778f, 180}, {-9.424778f, -180}};
  for (const auto& c : cases) EXPECT_NEAR(radians_to_degrees_360(c.radians), c.degrees, 1e-3f) << c.radians;
}

}  // namespace
