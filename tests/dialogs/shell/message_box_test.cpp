// The message box as its owner uses it: asked through gui_window::message_box, answered with the
// pointer or the keys, the owner told once through event 9 and reading the result, the answer
// and the check state; closed without an answer, the owner hears nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dialogs_fixture.h"
#include "gui/draw_2d.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

// Win32 message numbers (0x0100 and 0x0102), handed straight to root.handle_key_message, so no
// real window or message queue takes part in the typing.
constexpr int wm_keydown = 256, wm_char = 258;

// Fixture shared by all message box tests. The question, the answer and the check state pass
// through the global g_draw_2d, while the notification to the owner is read from the recorded gui
// calls.
class MessageBox : public dialogs_test {
 protected:
  // The base set-up runs first, then the root gets a full-screen frame. msgbox_checked is global
  // and would otherwise carry over from one test to the next.
  void SetUp() override {
    dialogs_test::SetUp();
    root.set_frame(-1, -1, 1, 1, style_panel);
    owner.callback = recording_proc<'O'>;
    d().msgbox_checked = false;
  }
  static draw_2d& d() { return g_draw_2d; }
  // Opens the box with tag 7, which the answer test expects to read back. Calls recorded while
  // opening are cleared, so answers() counts only what happens after this.
  void ask(int kind, const char* text = "Question", const char* reply = "") {
    root.message_box(&owner, "Title", text, kind, 7, reply);
    gui_calls().clear();
  }
  gui_window* box() const { return child(message_box_window_proc); }
  // Rect indices run from 1 to rect_count inclusive. A rect may have no text, hence the null test
  // before strcmp. The box must exist, since box() is not tested here.
  gui_rect* rect_with(const char* text) const {
    for (int i = 1; i <= box()->rect_count; ++i)
      if (gui_rect* r = box()->rect_at(i); r->text && std::strcmp(r->text, text) == 0) return r;
    return nullptr;
  }
  void click_rect(const gui_rect* r) { click((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2); }
  // A failed ASSERT here returns from this helper only. The calling test goes on and reports its
  // own failures after it.
  void press_button(const char* caption) {
    const gui_rect* r = rect_with(caption);
    ASSERT_NE(r, nullptr) << caption;
    click_rect(r);
  }
  // The first line of the box's list clicked.
  void choose_first_line() {
    gui_window* list = box()->find_child(style_list);
    ASSERT_NE(list, nullptr);
    const gui_rect* line = list->find_rect(kind_list_line);
    ASSERT_NE(line, nullptr);
    // The line's stored y does not include offset_y, so the offset is added to hit the line where
    // it stands in the list.
    click((line->x1 + line->x2) / 2, (line->y1 + line->y2) / 2 + line->offset_y);
  }
  void key_down(int vk) { root.handle_key_message(nullptr, wm_keydown, static_cast<std::uintptr_t>(vk)); }
  // A real Enter arrives as a key-down followed by a character 13. Both are sent, so a box that
  // closes on the first must also leave the second without effect.
  void enter() {
    key_down(13);
    root.handle_key_message(nullptr, wm_char, 13);
  }
  // Each comparison adds 0 or 1, giving the number of answer events sent to the owner since the
  // calls were last cleared.
  int answers() const {
    int n = 0;
    for (const gui_call& c : calls()) n += c == gui_call{"O", gui_event::message_box_answer};
    return n;
  }
  // The box is given this object's address. As a fixture member it lasts until after TearDown, so
  // a box left open by a test never points at a dead owner.
  gui_window owner;
};

// ---------------------------------------------------------------- kinds and answers

enum class act { no, cancel, yes, ok, accept_chosen, accept_unchosen, enter, enter_chosen, escape, close_box };

// One way of leaving one kind of box, with what the owner should find afterwards.
struct answer_case {
  const char* name;
  int kind;
  act action;
  int result;       // -1: no answer at all
  const char* reply;  // the answer text afterwards
};
// GoogleTest finds this by argument type and prints the row's name in failure messages instead of
// its raw bytes.
void PrintTo(const answer_case& c, std::ostream* os) { *os << c.name; }

class MessageBoxAnswer : public MessageBox, public ::testing::WithParamInterface<answer_case> {};

TEST_P(MessageBoxAnswer, GivesTheResultAndTheAnswerOnce) {
  const answer_case& c = GetParam();
  // The files are made before the box opens and in reverse alphabetical order, so the first line
  // being "defaults.cfg" also shows that the list is sorted. The folder is there for kind 6.
  tree.file("harbour.cfg");
  tree.file("defaults.cfg");
  tree.folder("bay");
  // The reply passed in is the starting text for kind 2 and the search pattern for kinds 3 to 6.
  // Kind 6 lists folders, so its "*.cfg" is replaced by "*" on the next line.
  const char* reply = c.kind == 2 ? "Defaults" : c.kind >= 3 && c.kind <= 6 ? "*.cfg" : "";
  if (c.kind == 6) reply = "*";
  ask(c.kind, "Question", reply);
  ASSERT_NE(box(), nullptr);
  switch (c.action) {
    case act::no: press_button("No"); break;
    case act::cancel: press_button("Cancel"); break;
    case act::yes: press_button("Yes"); break;
    case act::ok: press_button("OK"); break;
    case act::accept_chosen:
      choose_first_line();
      press_button("Accept");
      break;
    case act::accept_unchosen: press_button("Accept"); break;
    case act::enter: enter(); break;
    case act::enter_chosen:
      // Line numbers in select_list_line start at 0, unlike rect indices. The line is selected
      // without a click, so Enter alone has to accept it.
      box()->find_child(style_list)->select_list_line(0);
      enter();
      break;
    case act::escape: key_down(27); break;
    case act::close_box: click_rect(box()->find_rect(kind_close_box)); break;
  }
  EXPECT_EQ(answers(), c.result < 0 ? 0 : 1);
  // A box closed without an answer (-1) leaves 0 here, the same value as No. Only the event count
  // above tells the two apart.
  EXPECT_EQ(d().msgbox_result, std::max(c.result, 0));
  // Without an accepted line the reply stays as it was passed in: "files_unchosen" presses Accept
  // with nothing selected and gets result 0 with "*.cfg" unchanged.
  EXPECT_STREQ(d().msgbox_reply, c.reply);
  EXPECT_EQ(d().msgbox_tag, 7);
  // The closed box may be gone from the root or still be there but not open; both pass.
  EXPECT_FALSE(box() && box()->open);
  // The owner reads the state on its event 9: the box is closed by then.
  gui_calls().clear();
  enter();
  EXPECT_EQ(answers(), 0);
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// use only letters, digits and underscores. Kind 9 shows that a number outside 0 to 7 still
// answers 1 on Enter.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxAnswer,
    ::testing::Values(answer_case{"question_no", 0, act::no, 0, ""}, answer_case{"question_yes", 0, act::yes, 1, ""},
                      answer_case{"question_enter", 0, act::enter, 1, ""},
                      answer_case{"message_ok", 1, act::ok, 1, ""}, answer_case{"message_enter", 1, act::enter, 1, ""},
                      answer_case{"entry_cancel", 2, act::cancel, 0, "Defaults"},
                      answer_case{"entry_accept", 2, act::accept_unchosen, 1, "Defaults"},
                      answer_case{"entry_enter", 2, act::enter, 1, "Defaults"},
                      answer_case{"files_accept", 3, act::accept_chosen, 1, "defaults.cfg"},
                      answer_case{"files_unchosen", 3, act::accept_unchosen, 0, "*.cfg"},
                      answer_case{"files_cancel", 3, act::cancel, 0, "*.cfg"},
                      answer_case{"names_accept", 4, act::accept_chosen, 1, "defaults"},
                      answer_case{"names_enter", 4, act::enter_chosen, 1, "defaults"},
                      answer_case{"names_enter_unchosen", 4, act::enter, 0, "*.cfg"},
                      answer_case{"preview_accept", 5, act::accept_chosen, 1, "defaults.cfg"},
                      answer_case{"folders_accept", 6, act::accept_chosen, 1, "bay"},
                      answer_case{"check_no", 7, act::no, 0, ""}, answer_case{"check_yes", 7, act::yes, 1, ""},
                      answer_case{"other_enter", 9, act::enter, 1, ""},
                      answer_case{"question_escape", 0, act::escape, -1, ""},
                      answer_case{"entry_close_box", 2, act::close_box, -1, "Defaults"},
                      answer_case{"files_escape", 4, act::escape, -1, "*.cfg"}),
    [](const ::testing::TestParamInfo<answer_case>& i) { return std::string(i.param.name); });

// The click changes only the box's own check mark; the owner's state follows on Yes or Enter. In
// the fourth row the box is flipped to true, but No leaves the stored value false.
TEST_F(MessageBox, TheCheckBoxShowsTheOwnersStateAndYesOrEnterTakesItsNew) {
  struct row {
    bool before;
    bool flip;
    const char* answer;
    bool after;
  } rows[] = {{false, true, "Yes", true}, {true, true, "Yes", false}, {true, false, "Yes", true},
              {false, true, "No", false}, {true, true, "Enter", false}};
  for (const row& r : rows) {
    // The state must be set before asking, because the box takes its check mark from it when it
    // opens.
    d().msgbox_checked = r.before;
    ask(7, "OK to move to this point", "Keep the heading");
    gui_rect* check = box()->find_rect(kind_check_box);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->checked, r.before);
    EXPECT_STREQ(check->text, "Keep the heading");
    if (r.flip) click_rect(check);
    if (std::strcmp(r.answer, "Enter") == 0)
      enter();
    else
      press_button(r.answer);
    EXPECT_EQ(d().msgbox_checked, r.after) << r.before << r.flip << r.answer;
    EXPECT_EQ(answers(), 1);
  }
}

// The limit applies to the answer, not to the field: 300 typed characters stay in the field and
// the first 255 reach the reply.
TEST_F(MessageBox, TypedTextIsTheAnswerCutTo255Characters) {
  ask(2, "Please enter situation name", "");
  // Typed characters go to the field only once it is being edited, so the click comes first and
  // g_editing is checked before the typing.
  click_rect(box()->find_rect(kind_edit_field));
  ASSERT_TRUE(g_editing);
  for (int i = 0; i < 300; ++i) root.handle_key_message(nullptr, wm_char, 'a' + i % 26);
  EXPECT_EQ(std::strlen(box()->find_rect(kind_edit_field)->text), 300u);
  press_button("Accept");
  EXPECT_EQ(d().msgbox_result, 1);
  ASSERT_EQ(std::strlen(d().msgbox_reply), 255u);
  // The last kept character is index 254, and 254 % 26 is 20, so it must be 'u'. This shows the
  // cut drops the end of the text, not its start.
  EXPECT_EQ(d().msgbox_reply[254], 'a' + 254 % 26);
}

// Calls message_box directly because ask() always passes a short title. The entry field starts
// from the reply already cut, so it holds 255 characters rather than 400.
TEST_F(MessageBox, TextsAreHeldTo255Characters) {
  const std::string long_text(400, 'x');
  root.message_box(&owner, long_text.c_str(), long_text.c_str(), 2, 1, long_text.c_str());
  EXPECT_EQ(std::strlen(d().msgbox_text), 255u);
  EXPECT_EQ(std::strlen(d().msgbox_reply), 255u);
  EXPECT_EQ(std::strlen(d().msgbox_title), 255u);
  EXPECT_EQ(std::strlen(box()->find_rect(kind_edit_field)->text), 255u);
}

// ---------------------------------------------------------------- layout and lists

TEST_F(MessageBox, ALongLineWidensTheQuestionBox) {
  // Width follows the longest line: the second text has 41 characters in all, but its longest line
  // has 35 and keeps the same 0.52 half width as a text of 20. A line of 60 widens the box to
  // 0.77.
  struct row {
    std::string text;
    float half_width;
  } rows[] = {{std::string(60, 'w'), 0.77f}, {"short\n" + std::string(35, 'w'), 0.52f}, {std::string(20, 'w'), 0.52f}};
  for (const row& r : rows) {
    for (int kind : {0, 1, 7}) {
      ask(kind, r.text.c_str());
      const gui_rect* bg = box()->find_rect(kind_background);
      EXPECT_NEAR(bg->x2, r.half_width, 1e-5f) << kind << " " << r.text.size();
      EXPECT_NEAR(bg->x1, -r.half_width, 1e-5f);
      EXPECT_EQ(bg->fill[3], 255);
    }
  }
}

// Kind 3 keeps the extension, kind 4 drops it and kind 6 lists folders. Patterns leading out of
// the folder still give a list window, but one without lines.
TEST_F(MessageBox, ListsNameTheMatchesOfThePatternSortedAndOnlyInsideTheProgramFolder) {
  tree.file("schemes/harbour.cfg");
  tree.file("schemes/defaults.cfg");
  tree.file("schemes/notes.txt");
  struct row {
    int kind;
    const char* pattern;
    std::vector<std::string> lines;
  } rows[] = {{3, "schemes\\*.cfg", {"defaults.cfg", "harbour.cfg"}},
              {4, "schemes\\*.cfg", {"defaults", "harbour"}},
              {6, "*", {"schemes"}},
              {4, "..\\*", {}},
              {3, "/etc/*", {}}};
  for (const row& r : rows) {
    // No row is answered, so from the second row on the box is asked for again while the earlier
    // one is still open, and its list must hold the new matches only.
    ask(r.kind, "Select file to load", r.pattern);
    const gui_window* list = box()->find_child(style_list);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> lines;
    for (int i = 1; i <= list->rect_count; ++i)
      if (const gui_rect* l = list->rect_at(i); l->kind == kind_list_line) lines.push_back(l->text);
    EXPECT_EQ(lines, r.lines) << r.pattern;
  }
}

TEST_F(MessageBox, APreviewedSoundPlaysAndTheNextLineStopsIt) {
  start_sound();
  tree.file("sounds/a.wav", silent_wave());
  write_picture("sounds/b.bmp", 2, 2, std::vector<std::uint32_t>(4, 0xFF808080));
  ask(5, "Select Texture To Add", "sounds\\*");
  // The pattern keeps its folder part only.
  EXPECT_STREQ(d().msgbox_reply, "sounds\\");
  // A reference to the last sound slot itself, not a copy of its pointer, so the checks below see
  // the slot change after each click.
  sound_buffer*& played = g_scene.sounds[scene::sound_slots - 1];
  choose_first_line();
  ASSERT_NE(played, nullptr);
  EXPECT_TRUE(played->playing);
  EXPECT_STREQ(box()->find_rect(kind_heading)->text, "sounds/a.wav") << "the path as the user finds it";
  gui_window* list = box()->find_child(style_list);
  // The folder holds two files, so the last line is the second one, b.bmp.
  const gui_rect* second = list->find_last_rect(kind_list_line);
  click((second->x1 + second->x2) / 2, (second->y1 + second->y2) / 2 + second->offset_y);
  EXPECT_EQ(played, nullptr);
  EXPECT_NE(box()->find_rect(kind_picture)->picture, nullptr);
  // Choosing lines only previews them; the owner hears nothing until the box is answered.
  EXPECT_EQ(answers(), 0);
}

}  // namespace
