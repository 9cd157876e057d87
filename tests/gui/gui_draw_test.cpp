// Window drawing on the record device: fades, the alpha limit, the small windows' font set and
// the caret.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gfx/record_device.h"

#include "gui/gui_fixture.h"

namespace {

// The alpha limit and frame time are globals that outlive a test, so both are saved here and put
// back. Tests step time by setting frame_seconds and calling draw.
class GuiDraw : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    saved_limit_ = g_draw_2d.alpha_limit;
    saved_frame_ = g_scene_proxie.frame_seconds.load();
  }
  void TearDown() override {
    g_draw_2d.alpha_limit = saved_limit_;
    g_scene_proxie.frame_seconds = saved_frame_;
    // The active fonts are not saved; they are reloaded from the first set, whatever a test drew
    // last.
    std::copy(std::begin(g_draw_2d.font_set_1), std::end(g_draw_2d.font_set_1), g_draw_2d.fonts);
    gui_test::TearDown();
  }
  float saved_limit_ = 255, saved_frame_ = 0.01f;
};

struct fade_case {
  float seconds;
  float alpha;
};

// Each draw adds a quarter second to idle_time. Alpha holds at 255 up to and including 1 second,
// then falls in a straight line to 0 at 2 seconds: at 1.25 it is 255 * 0.75 = 191.25.
TEST_F(GuiDraw, IdleWindowFadesAfterASecond) {
  gui_window w;
  w.fade_when_idle = true;
  w.set_frame(0, 0, 0.5f, 0.5f, style_panel);
  g_scene_proxie.frame_seconds = 0.25f;
  const fade_case want[] = {{0.25f, 255}, {0.5f, 255}, {0.75f, 255}, {1.0f, 255}, {1.25f, 191.25f},
                            {1.5f, 127.5f}, {1.75f, 63.75f}, {2.0f, 0}};
  for (const fade_case& f : want) {
    w.draw();
    EXPECT_NEAR(w.idle_time, f.seconds, 1e-5f);
    EXPECT_NEAR(w.alpha, f.alpha, 1e-3f) << f.seconds;
  }
  // A hovered rect brings back full alpha in a single draw, with no gradual rise.
  w.hovered_rect = 1;
  w.draw();
  EXPECT_FLOAT_EQ(w.alpha, 255);
}

// The first quarter second gives 128. Another equal step would make 256, so the second draw also
// checks the stop at 255.
TEST_F(GuiDraw, FadeInReachesFullAlphaInHalfASecond) {
  gui_window w;
  w.fade_in = true;
  w.alpha = 0;
  g_scene_proxie.frame_seconds = 0.25f;
  w.draw();
  EXPECT_FLOAT_EQ(w.alpha, 128);
  w.draw();
  EXPECT_FLOAT_EQ(w.alpha, 255);
}

TEST_F(GuiDraw, AlphaLimitedWindowsDrawAtMostTheLimit) {
  g_draw_2d.alpha_limit = 200;
  for (bool limited : {true, false}) {
    gui_window w;
    w.alpha_limited = limited;
    w.draw();
    EXPECT_FLOAT_EQ(g_draw_2d.current_alpha, limited ? 200 : 255);
    EXPECT_EQ(g_draw_2d.current_white >> 24, limited ? 200u : 255u);
  }
  // A rect's fill alpha is capped by the window's, never raised to it.
  struct fill_case {
    int fill_alpha;
    std::uint32_t drawn;
  };
  for (const fill_case& c : {fill_case{255, 200}, fill_case{150, 150}}) {
    gui_rect r;
    r.set_geometry(0, 0, 0.2f, 0.2f, kind_filler);
    r.outlined = false;
    r.fill[3] = c.fill_alpha;
    // The rect is drawn without a window, so the alpha that a window's draw would have set is
    // written by hand.
    g_draw_2d.current_alpha = 200;
    r.draw(false, false, 1, 1, true);
    EXPECT_EQ(g_draw_2d.vertex_list[0].color >> 24, c.drawn) << c.fill_alpha;
  }
}

TEST_F(GuiDraw, SmallChildDrawsWithTheSecondFontSetAndPutsTheFirstBack) {
  d3d_font* seen = nullptr;
  // The swapped fonts can be seen only while the child is drawing, so its custom draw call notes
  // which font is active at that moment.
  gui_on_call() = [&](gui_window*, int event) {
    if (event == gui_event::custom_draw) seen = g_draw_2d.fonts[0];
  };
  for (bool faded : {false, true}) {
    gui_window root;
    root.set_scale(0.7f, 0.7f);  // a root is never small
    root.add_child();
    gui_window* c = root.last_child();
    c->set_scale(0.7f, 1);
    c->callback = recording_proc<'C'>;
    c->custom_draw = true;
    if (faded) {
      c->fade_when_idle = true;
      // An idle time of 3 is past the 2 seconds at which alpha reaches 0, so the custom draw is
      // not called and seen stays null. The first font set must be active after this path too.
      c->idle_time = 3;
    }
    seen = nullptr;
    root.draw();
    EXPECT_FALSE(root.small);
    EXPECT_TRUE(c->small);
    EXPECT_EQ(seen, faded ? nullptr : g_draw_2d.font_set_2[0]);
    EXPECT_EQ(g_draw_2d.fonts[0], g_draw_2d.font_set_1[0]) << faded;
  }
}

TEST_F(GuiDraw, CaretBlinksAtTheEndOfTheText) {
  // The caret shows as "_" for the second half of each second: the timer runs 1 -> 0.
  gui_rect r;
  r.set_geometry(0, 0, 1, 0.2f, kind_edit_field);
  r.set_text("ab");
  g_edit_caret = 2;
  g_scene_proxie.frame_seconds = 0.3f;
  r.draw(true, false, 1, 1, false);  // 0.7: not shown
  EXPECT_NEAR(r.caret_timer, 0.7f, 1e-5f);
  r.draw(true, false, 1, 1, false);  // 0.4: shown
  EXPECT_NEAR(r.caret_timer, 0.4f, 1e-5f);
  EXPECT_STREQ(r.text, "ab");  // the caret goes into a copy
  g_edit_caret = 99;           // beyond the text: clamped, no overrun
  r.draw(true, false, 1, 1, false);
}

TEST_F(GuiDraw, CaretCopyHoldsAnEditableAreaOfAnyLength) {
  // A text area is far longer than an edit field; the caret copy takes all of it.
  for (std::size_t length : {2047u, 2048u, 2049u, 5000u, 16383u}) {
    gui_rect r;
    r.set_geometry(0, 0, 1, 0.2f, kind_text_area);
    r.editable = true;
    const std::string text(length, 'x');
    r.set_text(text.c_str());
    g_edit_caret = static_cast<int>(length);
    // One frame takes the timer to 0.19, still in the half where the caret shows, so the draw has
    // to build the copy with the caret in it.
    r.caret_timer = 0.2f;  // the caret shows
    g_scene_proxie.frame_seconds = 0.01f;
    r.draw(true, false, 1, 1, false);
    EXPECT_EQ(std::strlen(r.text), length);
  }
}

}  // namespace

namespace {

class GuiScreen : public gui_test {
 protected:
  void TearDown() override {
    g_scene_proxie.overlay_scale = mat4::identity();
    g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
    gui_test::TearDown();
  }
  gfx::record_log& record() { return dynamic_cast<gfx::record_log&>(*g_app.device); }
  bool logged_line(const std::string& line) {
    const auto& log = record().log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

// 1280 x 960 is twice 640 x 480 each way, hence a screen scale of 2 and an overlay scale of 1/2. A
// root with no callback takes the main menu's.
TEST_F(GuiScreen, FittingTheViewportScalesTheOverlayAndInstallsTheStartScreen) {
  make_device(1280, 960);
  g_gui.procs.main_menu = recording_proc<'M'>;
  gui_window root;
  root.fit_to_viewport();
  EXPECT_FLOAT_EQ(g_draw_2d.screen_scale_x, 2);
  EXPECT_FLOAT_EQ(g_draw_2d.screen_scale_y, 2);
  EXPECT_FLOAT_EQ(g_scene_proxie.overlay_scale[0][0], 0.5f);
  EXPECT_FLOAT_EQ(g_scene_proxie.overlay_scale[1][1], 0.5f);
  EXPECT_EQ(root.callback, recording_proc<'M'>);
  gui_calls().clear();
  root.fit_to_viewport();  // a window with a callback rebuilds itself
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"M", 0}}));
  EXPECT_TRUE(root.dirty);
}

TEST_F(GuiScreen, AClosedRootDrawsNothing) {
  gui root;
  root.open = false;
  // Emptied first so that a begin_scene line from earlier work cannot be mistaken for one from the
  // closed root.
  record().clear_log();
  root.render();
  EXPECT_FALSE(logged_line("begin_scene"));
  root.open = true;
  root.render();
  EXPECT_TRUE(logged_line("begin_scene"));
  EXPECT_TRUE(logged_line("end_scene"));
}

}  // namespace
