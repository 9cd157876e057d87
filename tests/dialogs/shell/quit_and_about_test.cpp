// The quit window: Yes (or Enter) ends the program from the start screen and leaves a running
// situation for the start screen; the simulation stands still while it asks, and every way out
// lets it go on. The About window's tabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialogs_fixture.h"
#include "gui/draw_2d.h"
#include "platform/files.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace {

constexpr int wm_keydown = 256;

// Fixture that catches both outcomes of quitting: a quit message is read from the platform queue,
// and leaving a situation is counted in exits.
class QuitWindow : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    saved_exit_ = g_scene_proxie.scene_exit_to_menu;
    // The hook is saved first and then replaced by a counter, so leaving a situation does not run
    // the real exit.
    g_scene_proxie.scene_exit_to_menu = [this] { ++exits; };
    // Messages left by earlier tests are thrown away, since the tests compare the whole queue with
    // what they expect.
    drain_messages();
    root.set_frame(-1, -1, 1, 1, style_panel);
  }
  void TearDown() override {
    drain_messages();
    // The replacement captures this fixture, so the saved hook must be back before the fixture is
    // destroyed.
    g_scene_proxie.scene_exit_to_menu = saved_exit_;
    dialogs_test::TearDown();
  }
  // Empties the queue and returns the message ids in the order they were posted.
  static std::vector<int> drain_messages() {
    std::vector<int> ids;
    platform::message m;
    while (platform::peek_message(m)) ids.push_back(static_cast<int>(m.id));
    return ids;
  }
  gui_window* window() const { return child(quit_window_proc); }
  void press_button(const char* caption) {
    for (int i = 1; i <= window()->rect_count; ++i)
      if (const gui_rect* r = window()->rect_at(i); r->text && std::string(r->text) == caption) {
        click((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
        // Returns straight after the click, which may close the window whose rects the loop is
        // walking. Reaching the end of the loop means no rect has the caption.
        return;
      }
    FAIL() << caption;
  }
  // Sends the key-down alone; the quit window has to act on it without a character message.
  void key(int vk) { root.handle_key_message(nullptr, wm_keydown, static_cast<std::uintptr_t>(vk)); }

  int exits = 0;

 private:
  std::function<void()> saved_exit_;
};

enum class way { yes, enter, no, close_box, escape };

// At most one of the two outcomes is set in a row; No, the close box and Escape set neither.
struct quit_case {
  const char* name;
  bool in_menu;
  way how;
  bool quits, leaves;  // the program ends; the situation is left for the start screen
};
void PrintTo(const quit_case& c, std::ostream* os) { *os << c.name; }

class QuitWay : public QuitWindow, public ::testing::WithParamInterface<quit_case> {};

TEST_P(QuitWay, EndsOrLeavesAsAskedAndLetsTheSimulationGoOn) {
  const quit_case& c = GetParam();
  // Set before the window is answered, because the same Yes ends the program in the menu and
  // returns to the start screen otherwise.
  g_app.in_menu = c.in_menu;
  root.open_child(quit_window_proc, 0);
  ASSERT_NE(window(), nullptr);
  EXPECT_TRUE(g_app.paused);
  EXPECT_STREQ(window()->find_rect(kind_label)->text, "Do you really want to quit");
  switch (c.how) {
    case way::yes: press_button("Yes"); break;
    case way::no: press_button("No"); break;
    case way::enter: key(13); break;
    case way::close_box: {
      const gui_rect* r = window()->find_rect(kind_close_box);
      click((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
      break;
    }
    case way::escape: key(27); break;
  }
  // Checked for each way out, the quitting ones included: the pause set on opening must not
  // outlast the window.
  EXPECT_FALSE(g_app.paused);
  EXPECT_FALSE(window() && window()->open);
  const std::vector<int> posted = drain_messages();
  // The whole queue is compared, so a second quit message or an unrelated one fails the test too.
  EXPECT_EQ(posted, c.quits ? std::vector<int>{static_cast<int>(platform::msg::quit)} : std::vector<int>{});
  EXPECT_EQ(g_app.idle, c.quits);
  EXPECT_EQ(exits, c.leaves ? 1 : 0);
}

// The Escape row runs on the start screen, where Yes would post a quit, so it shows that Escape
// differs from Enter there.
INSTANTIATE_TEST_SUITE_P(
    Ways, QuitWay,
    ::testing::Values(quit_case{"yes_on_the_start_screen", true, way::yes, true, false},
                      quit_case{"enter_on_the_start_screen", true, way::enter, true, false},
                      quit_case{"yes_in_a_situation", false, way::yes, false, true},
                      quit_case{"enter_in_a_situation", false, way::enter, false, true},
                      quit_case{"no", false, way::no, false, false},
                      quit_case{"close_box", false, way::close_box, false, false},
                      quit_case{"escape", true, way::escape, false, false}),
    [](const ::testing::TestParamInfo<quit_case>& i) { return std::string(i.param.name); });

// The same key that closes an open quit window opens one when no dialog is there.
TEST_F(QuitWindow, EscapeWithNoDialogOpenAsks) {
  key(27);
  EXPECT_TRUE(window() && window()->open);
  EXPECT_TRUE(g_app.paused);
}

// ---------------------------------------------------------------- About

class AboutWindow : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    root.set_frame(-1, -1, 1, 1, style_panel);
    root.open_child(about_window_proc, 0);
  }
  gui_window* window() const { return child(about_window_proc); }
  // Tests the kind before the text, so only tabs are compared; a button or label with the same
  // caption is passed over.
  void tab(const char* caption) {
    for (int i = 1; i <= window()->rect_count; ++i)
      if (const gui_rect* r = window()->rect_at(i); r->kind == kind_tab && std::string(r->text) == caption) {
        click((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
        return;
      }
    FAIL() << caption;
  }
};

// The text sits in a child window of its own, while the name and version are in the title bar of
// the About window, joined by one space.
TEST_F(AboutWindow, ShowsTheAboutTextUnderTheProgramsNameAndVersion) {
  const gui_window* text = window()->find_child(style_text_window);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text->find_rect(kind_text_area)->text).find("QUELMAR"), std::string::npos);
  EXPECT_TRUE(text->find_rect(kind_text_area)->word_wrap);
  EXPECT_EQ(std::string(window()->find_rect(kind_title_bar)->text), g_app.title + " " + g_app.version);
}

TEST_F(AboutWindow, KeysAndAboutAreRequestsTheWindowClosing) {
  // A recorder stands in for the keys window, so the test can see it open without building the
  // real one.
  g_gui.procs.keys_and_controls = recording_proc<'K'>;
  tab("Keys");
  // The tab only stores a request number and closes the window. Nothing opens until
  // dispatch_request acts on it, which the test calls by hand in place of a frame.
  EXPECT_EQ(g_draw_2d.g_gui_request, 33);
  EXPECT_FALSE(window()->open);
  root.dispatch_request();
  EXPECT_TRUE(is_open(recording_proc<'K'>));
  // About again: closed now, open at the front on the next frame.
  root.open_child(about_window_proc, 0);
  tab("About");
  EXPECT_EQ(g_draw_2d.g_gui_request, 34);
  EXPECT_FALSE(window()->open);
  root.dispatch_request();
  EXPECT_TRUE(window()->open);
  // The last child is the front one, so About must come back on top of the keys window opened
  // earlier in this test.
  EXPECT_EQ(root.last_child(), window());
}

TEST_F(AboutWindow, ManualOpensTheHelpPageAndCloses) {
  tree.file("help/index.htm", "<html></html>");
  platform::forget_listings();
  tab("Manual");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], tree.root() + "/help/index.htm");
  EXPECT_FALSE(window()->open);
  // Unlike the Keys and About tabs, Manual acts at once and leaves no request for the next frame.
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
}

}  // namespace
