// The start screen stepped frame by frame: its boats cross and wrap round, their horns sound once
// a crossing and in turn, the last position's picture fades while the pointer is on Resume, the
// news comes from the web without holding a frame, and Resume does nothing without a situation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "dialogs/dialogs_fixture.h"
#include "dialogs/shell/start_screen.h"
#include "gui/draw_2d.h"
#include "support/loopback_server.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

class StartScreen : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    saved_environment_ = g_scene_proxie.read_environment;
    saved_seconds_ = g_scene_proxie.frame_seconds.load();
    g_scene_proxie.read_environment = [this](const char* name) {
      return std::string(name) == "QUELMAR_NEWS_URL" ? news_address : std::string();
    };
    start_screen().news_address_missing_said = false;
  }
  void TearDown() override {
    dialogs_test::TearDown();
    g_scene_proxie.read_environment = saved_environment_;
    g_scene_proxie.frame_seconds = saved_seconds_;
  }
  // The program's first fitting of the GUI to a screen of this size: the start screen is put up.
  void start(int width = 640, int height = 480) {
    make_device(width, height);
    root.fit_to_viewport();
    ASSERT_EQ(root.callback, main_menu_window_proc);
  }
  void frames(int n, float dt) {
    g_scene_proxie.frame_seconds = dt;
    for (int i = 0; i < n; ++i) root.tick();
  }
  gui_rect* rect(int index) const { return root.rect_at(index); }
  gui_rect* button(int i) const { return rect(start_screen().buttons[i]); }
  static float centre_x(const gui_rect* r) { return (r->x1 + r->x2) / 2; }
  static float centre_y(const gui_rect* r) { return (r->y1 + r->y2) / 2; }
  // How often each horn was told to play.
  static int plays(sound_buffer* horn) {
    if (!horn) return -1;
    int n = 0;
    for (const std::string& c : *horn->buffer->command_log()) n += c == "play once";
    return n;
  }

  std::string news_address;

 private:
  std::function<std::string(const char*)> saved_environment_;
  float saved_seconds_ = 0;
};

TEST_F(StartScreen, TheFirstFittingPutsItUpInMenuMode) {
  start();
  EXPECT_TRUE(g_app.in_menu);
  EXPECT_EQ(root.style, style_panel);
  EXPECT_TRUE(root.wants_tick);
  const char* captions[] = {"   Situations", "   Settings", "   Help", "   Resume", "   Exit"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(button(i), nullptr);
    EXPECT_STREQ(button(i)->text, captions[i]);
    // Each 0.24 H below the one before, from 0.52 H .. 0.7 H.
    EXPECT_NEAR(button(i)->y2, 0.7f - 0.24f * static_cast<float>(i), 1e-5f);
    EXPECT_NE(button(i)->picture, nullptr) << i;
  }
  EXPECT_FALSE(rect(start_screen().news)->visible);
  EXPECT_FALSE(rect(start_screen().last_picture)->visible);
}

TEST_F(StartScreen, TheBoatsCrossAndWrapRoundAtAQuarterWidthPastTheEdges) {
  start(1280, 960);  // W = 2
  gui_rect* a = rect(start_screen().boat_a);
  gui_rect* b = rect(start_screen().boat_b);
  EXPECT_FLOAT_EQ(a->offset_x, -2);
  EXPECT_FLOAT_EQ(b->offset_x, 2);
  // 0.03 a second: 4.5 units to go before the wrap.
  frames(149, 1);
  EXPECT_NEAR(a->offset_x, -2 + 0.03f * 149, 1e-3f);
  EXPECT_NEAR(b->offset_x, 2 - 0.03f * 149, 1e-3f);
  // At 2.5 (1.25 W) each jumps to the other side, both in the same frame.
  frames(2, 1);
  EXPECT_GE(a->offset_x, -2.5f);
  EXPECT_LE(a->offset_x, -2.5f + 0.03f + 1e-3f);
  EXPECT_EQ(b->offset_x, -a->offset_x);
}

TEST_F(StartScreen, OneHornACrossingTheTwoInTurn) {
  start_sound();
  tree.file("sounds/horn2.wav", silent_wave());
  tree.file("sounds/horn3.wav", silent_wave());
  start_screen_state& s = start_screen();
  s.horn_b_next = false;  // as the program starts: horn A first
  start(1280, 960);
  ASSERT_NE(s.horn_a, nullptr);
  ASSERT_NE(s.horn_b, nullptr);
  // Four units apart: the boats come within two of each other after 33.3 s.
  frames(33, 1);
  EXPECT_EQ(plays(s.horn_a), 0);
  frames(2, 1);
  EXPECT_EQ(plays(s.horn_a), 1);
  // Past each other and on to the wrap (150 s): no second horn.
  frames(114, 1);
  EXPECT_EQ(plays(s.horn_a), 1);
  EXPECT_EQ(plays(s.horn_b), 0);
  // Wrapped 5 units apart; within two again 50 s later, and it is the other horn.
  frames(60, 1);
  EXPECT_EQ(plays(s.horn_a), 1);
  EXPECT_EQ(plays(s.horn_b), 1);
  // The next wrap comes 167 s after the last, the next meeting 50 s after that.
  frames(250, 1);
  EXPECT_EQ(plays(s.horn_a), 2);
  EXPECT_EQ(plays(s.horn_b), 1);
}

TEST_F(StartScreen, WithoutSoundTheHornsAreNotLoadedAndTheBoatsStillCross) {
  start();
  EXPECT_EQ(start_screen().horn_a, nullptr);
  frames(10, 1);
  EXPECT_NEAR(rect(start_screen().boat_a)->offset_x, -1 + 0.3f, 1e-4f);
}

TEST_F(StartScreen, TheLastPositionFadesInWhileThePointerIsOnResumeAndOutTwiceAsFast) {
  write_picture("situations/# Last Position.jpg", 4, 4, std::vector<std::uint32_t>(16, 0xFF3060A0));
  start();
  gui_rect* picture = rect(start_screen().last_picture);
  EXPECT_NE(picture->picture, nullptr);
  hover(centre_x(button(button_resume)), centre_y(button(button_resume)));
  frames(1, 0.5f);
  EXPECT_TRUE(picture->visible);
  EXPECT_EQ(picture->fill[3], 64);
  frames(2, 0.5f);
  EXPECT_EQ(picture->fill[3], 192);
  frames(1, 0.5f);
  EXPECT_EQ(picture->fill[3], 255);
  hover(0, 0);
  frames(1, 0.25f);
  EXPECT_EQ(picture->fill[3], 191);
  frames(1, 0.75f);
  EXPECT_EQ(picture->fill[3], 0);
  EXPECT_FALSE(picture->visible);
}

TEST_F(StartScreen, ResumeWithoutAnySituationDoesNothingNotEvenTheClick) {
  start();
  const gui_rect* r = button(button_resume);
  click(centre_x(r), centre_y(r));
  EXPECT_TRUE(g_app.in_menu);
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
  EXPECT_EQ(root.callback, main_menu_window_proc);
  // The pointer stays on Resume: with no picture kept, no empty frame shows where the news is.
  frames(2, 0.5f);
  EXPECT_FALSE(rect(start_screen().last_picture)->visible);
}

TEST_F(StartScreen, ExitAsksWhetherToQuit) {
  start();
  const gui_rect* r = button(button_exit);
  click(centre_x(r), centre_y(r));
  EXPECT_TRUE(is_open(quit_window_proc));
  EXPECT_TRUE(g_app.paused);
}

// ---------------------------------------------------------------- news

TEST_F(StartScreen, TheNewsPageShowsAsTextAndAClickOnItOpensIt) {
  no_proxy_for_loopback no_proxy;
  loopback_server server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                         "<p>Regatta on Saturday<p>New boats in the bay");
  news_address = server.address() + "/news";
  g_app.check_the_news = true;
  start();
  gui_rect* news = rect(start_screen().news);
  EXPECT_FALSE(news->visible);
  ASSERT_TRUE(finish_news_fetch(root));
  EXPECT_TRUE(news->visible);
  EXPECT_NE(std::string(news->text).find("Regatta on Saturday"), std::string::npos) << news->text;
  EXPECT_NE(server.request().find("GET /news"), std::string::npos);
  click(centre_x(news), centre_y(news));
  EXPECT_EQ(opened, std::vector<std::string>{news_address});
}

TEST_F(StartScreen, AnHtmlDocumentPageStaysHidden) {
  no_proxy_for_loopback no_proxy;
  loopback_server server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<!DOCTYPE html><html><p>news</html>");
  news_address = server.address();
  g_app.check_the_news = true;
  start();
  ASSERT_TRUE(finish_news_fetch(root));
  EXPECT_FALSE(rect(start_screen().news)->visible);
}

TEST_F(StartScreen, ASilentServerHoldsNoFrame) {
  no_proxy_for_loopback no_proxy;
  loopback_server server("", true);
  news_address = server.address();
  g_app.check_the_news = true;
  start();
  frames(20, 0.04f);
  EXPECT_TRUE(start_screen().news_fetch.pending());
  EXPECT_FALSE(rect(start_screen().news)->visible);
  // The boats went on meanwhile.
  EXPECT_NEAR(rect(start_screen().boat_a)->offset_x, -1 + 20 * 0.03f * 0.04f, 1e-4f);
  // A rebuild (a resize) starts no second fetch while one is out; the screen's close ends it.
  root.fit_to_viewport();
  root.shut_down();
  EXPECT_FALSE(start_screen().news_fetch.pending());
}

TEST_F(StartScreen, TheCheckBoxFetchesAtOnceAndHidesTheNews) {
  no_proxy_for_loopback no_proxy;
  loopback_server server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nCalm seas");
  news_address = server.address();
  start();
  EXPECT_FALSE(start_screen().news_fetch.pending());
  gui_rect* box = rect(start_screen().news_box);
  click(centre_x(box), centre_y(box));
  EXPECT_TRUE(g_app.check_the_news);
  ASSERT_TRUE(finish_news_fetch(root));
  EXPECT_TRUE(rect(start_screen().news)->visible);
  click(centre_x(box), centre_y(box));
  EXPECT_FALSE(g_app.check_the_news);
  EXPECT_FALSE(rect(start_screen().news)->visible);
}

TEST_F(StartScreen, WithoutAnAddressTheNewsStaysHiddenSaidOnce) {
  g_app.check_the_news = true;
  start();
  root.fit_to_viewport();
  EXPECT_FALSE(start_screen().news_fetch.pending());
  EXPECT_FALSE(rect(start_screen().news)->visible);
  std::size_t n = 0;
  for (std::size_t at = 0; (at = g_app.log_text.find("QUELMAR_NEWS_URL", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 1u);
}

}  // namespace
