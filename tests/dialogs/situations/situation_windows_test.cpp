// The situation windows worked as a user works them, in a program folder of the test's own:
// Save situation proposes the first free name, pauses while open and writes the text with the
// notes; Load and Select list the situations by their whole names, sorted ignoring case, and act
// on the chosen one's two files; typed names that cannot name one file of the folder are refused;
// a hostile file in the list gives a summary and writes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialogs/situations/situation_fixture.h"
#include "dialogs/maps/scenery_maps.h"
#include "dialogs/situations/situation_windows.h"
#include "gui/draw_2d.h"
#include "platform/files.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace situation_windows_test {

namespace fs = std::filesystem;

// A small situation file: one vehicle at a place, the description after the "@" line.
std::string situation_text(const std::string& description, const char* line_end = "\r\n") {
  std::string t;
  for (const char* l : {"", "// Quelmar Situation File", "", "10.500000\t[camera_east]", "20.500000\t[camera_north]",
                        "", "launch\t[vehicle_name]", "10.500000\t[vehicle_east]", "20.500000\t[vehicle_north]",
                        "1\t[vehicle_own]", "@"})
    t += std::string(l) + line_end;
  return t + description;
}

class SituationWindows : public situation_test {
 protected:
  void situation_file(const std::string& name, const std::string& text, bool picture = true) const {
    tree.file("situations/" + name + ".txt", text);
    if (picture) tree.file("situations/" + name + ".jpg", "jpg of " + name);
    platform::forget_listings();
  }
  gui_window* open(gui_window_proc proc) {
    root.open_child(proc, 0);
    return child(proc);
  }
  // Line n of a list chosen with the pointer, the list scrolled down with its arrow until the
  // line shows.
  void choose_line(const gui_window* list, int n) {
    const gui_rect* area = list->find_rect(kind_list_area);
    const gui_rect* down = list->find_rect(kind_down_arrow);
    ASSERT_TRUE(area && down);
    for (int tries = 0; tries < 40; ++tries) {
      const gui_rect* line = nullptr;
      for (int i = 1, seen = 0; i <= list->rect_count && !line; ++i)
        if (const gui_rect* r = list->rect_at(i); r->kind == kind_list_line && seen++ == n) line = r;
      ASSERT_NE(line, nullptr);
      const float y = 0.5f * (line->y1 + line->y2) + line->offset_y;
      // Whole, and clear of the arrow at the list's foot.
      if (line->y1 + line->offset_y >= area->y1 + (down->y2 - down->y1) && y < area->y2) break;
      click_in_root(root, down);
    }
    click_list_line(root, list, n);
  }
  // Every file of the tree with its size and time: what a read must leave as it was.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(tree.root())) {
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      out[e.path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                               std::to_string(st.st_mtim.tv_nsec);
    }
    return out;
  }
  static std::string summary(const gui_window* w) {
    // The summary is the text area under "Delete", the description the one beside it.
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->kind == kind_text_area && r->x1 < -0.9f && r->text) return r->text;
    return {};
  }
  static std::string description(const gui_window* w) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->kind == kind_text_area && r->x1 > -0.6f && r->text) return r->text;
    return {};
  }
};

// ---------------------------------------------------------------- Save situation

TEST_F(SituationWindows, SaveProposesTheFirstFreeNumberAnd256WhenAllAreTaken) {
  const struct {
    int taken;  // Situation 000 .. taken - 1 exist
    const char* proposed;
  } cases[] = {{0, "Situation 000"}, {2, "Situation 002"}, {256, "Situation 256"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    for (int n = 0; n < c.taken; ++n) {
      char name[48];
      std::snprintf(name, sizeof name, "situations/Situation %03d.txt", n);
      if (!tree.exists(name)) tree.file(name, "x");
    }
    platform::forget_listings();
    gui_window* w = open(save_situation_window_proc);
    ASSERT_NE(w, nullptr);
    const gui_rect* field = w->find_rect(kind_edit_field);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->text, c.proposed);
    press(w, "Cancel");
  }
}

TEST_F(SituationWindows, SaveWritesTheSituationWithTheNotesAndEveryWayOutUnpauses) {
  enum class way { save, cancel, close_event };
  for (way how : {way::save, way::cancel, way::close_event}) {
    SCOPED_TRACE(static_cast<int>(how));
    gui_window* w = open(save_situation_window_proc);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(g_app.paused);
    const gui_rect* notes = w->find_last_rect(kind_edit_field);
    EXPECT_STREQ(notes->text, "Saved in the global scenery\n");
    const std::string name = how == way::save ? "Evening sail" : "Not saved";
    type_in_root(root, w->find_rect(kind_edit_field), name);
    type_in_root(root, notes, "Out past the point");
    if (how == way::save) press(w, "Save");
    if (how == way::cancel) press(w, "Cancel");
    if (how == way::close_event) w->close();
    EXPECT_FALSE(w->open);
    EXPECT_FALSE(g_app.paused);
    platform::forget_listings();
    EXPECT_EQ(tree.exists("situations/" + name + ".txt"), how == way::save);
  }
  const std::string text = tree.read("situations/Evening sail.txt");
  EXPECT_NE(text.find("@\r\nOut past the point"), std::string::npos) << text;
}

// A refused name and a failed write each get a box; the window stays open and paused, and
// nothing is written.
TEST_F(SituationWindows, SaveRefusesNamesThatAreNotOneFileAndStaysOpenWhenTheWriteFails) {
  tree.folder("situations/Taken.txt");  // a folder where the file would go: no write can succeed
  const std::string forty(40, 'a');
  const char* cases[] = {"", ".", "..", "a\\b", "a/b", "..\\up", "a:b", "a\tb", "a@b", "a//b", forty.c_str()};
  gui_window* w = open(save_situation_window_proc);
  ASSERT_NE(w, nullptr);
  const auto before = snapshot();
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    // Control characters come only by pasting: they are put in the field as they would land.
    const bool typable = *name && std::string(name).find('\t') == std::string::npos;
    if (typable)
      type_in_root(root, w->find_rect(kind_edit_field), name);
    else
      w->find_rect(kind_edit_field)->set_text(name);
    press(w, "Save");
    const gui_window* b = box_of(w);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(rect_with_text(b, "OK"), nullptr);
    answer(w, "OK");
    EXPECT_TRUE(w->open);
    EXPECT_TRUE(g_app.paused);
  }
  // Replacing what cannot be replaced.
  type_in_root(root, w->find_rect(kind_edit_field), "Taken");
  press(w, "Save");
  answer(w, "Yes");
  ASSERT_NE(box_of(w), nullptr);
  EXPECT_STREQ(g_draw_2d.msgbox_text, "\"Taken\" could not be written: Is a directory");
  answer(w, "OK");
  EXPECT_TRUE(w->open);
  EXPECT_TRUE(g_app.paused);
  EXPECT_EQ(snapshot(), before);
  // 39 characters are one name.
  type_in_root(root, w->find_rect(kind_edit_field), std::string(39, 'b'));
  press(w, "Save");
  EXPECT_FALSE(w->open);
  EXPECT_TRUE(tree.exists("situations/" + std::string(39, 'b') + ".txt"));
}

// A save that cannot be written says why, in the system's words, under the name as it stands:
// the default name once read "Situation Situation 000 could not be written", with no reason.
TEST_F(SituationWindows, ASaveThatCannotBeWrittenSaysWhyInTheSystemsWords) {
  tree.folder("situations/Situation 000.txt");  // a folder where the file would go
  gui_window* w = open(save_situation_window_proc);
  ASSERT_NE(w, nullptr);
  type_in_root(root, w->find_rect(kind_edit_field), "Situation 000");
  press(w, "Save");
  answer(w, "Yes");  // its name is taken: replaced
  const gui_window* b = box_of(w);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(std::string(g_draw_2d.msgbox_title).find("Cannot Save Situation"), std::string::npos);
  EXPECT_STREQ(g_draw_2d.msgbox_text, "\"Situation 000\" could not be written: Is a directory");
  answer(w, "OK");
  EXPECT_TRUE(w->open) << "the user may try another name";
  press(w, "Cancel");
}

// The notes of Save situation typed at the end and the start of their text: Control+End and
// Control+Home take the caret there from wherever it stands (Control+End once left it inside a
// word of the proposed note, and the typed note was kept in the middle of it); End and Home go to
// the ends of the caret's line.
TEST_F(SituationWindows, SaveNotesControlEndAndHomeGoToTheEndsOfTheText) {
  constexpr int wm_keydown = 256, wm_char = 258, key_end = 35, key_home = 36, key_left = 37;
  const std::string note = "Saved in the global scenery\nOut past the point";
  const struct {
    const char* what;
    int key;
    bool control;
    int lefts;  // the caret this far back from the end first
    std::string after;
  } cases[] = {
      {"Control+End from the first line", key_end, true, 25, note + "#"},
      {"Control+Home from the second line", key_home, true, 5, "#" + note},
      {"End in the first line", key_end, false, 25, "Saved in the global scenery#\nOut past the point"},
      {"Home in the second line", key_home, false, 5, "Saved in the global scenery\n#Out past the point"},
  };
  gui_window* w = open(save_situation_window_proc);
  ASSERT_NE(w, nullptr);
  gui_rect* notes = w->find_last_rect(kind_edit_field);
  bool control = false;
  root.key_is_down = [&control](int vk) { return vk == 17 && control; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    notes->set_text(note.c_str());
    click_in_root(root, notes);
    ASSERT_TRUE(g_editing);
    for (int i = 0; i < c.lefts; ++i) root.handle_key_message(nullptr, wm_keydown, key_left);
    control = c.control;
    root.handle_key_message(nullptr, wm_keydown, static_cast<std::uintptr_t>(c.key));
    control = false;
    root.handle_key_message(nullptr, wm_char, '#');
    EXPECT_EQ(std::string(notes->text), c.after);
  }
  press(w, "Cancel");
}

// An existing situation is replaced only when the user says so; a protected one never is (a
// "[protected]" in its notes protects nothing).
TEST_F(SituationWindows, SaveAsksBeforeReplacingAndRefusesAProtectedSituation) {
  std::string guarded = situation_text("Bundled");
  guarded.insert(guarded.find("@\r\n"), "1\t[protected]\r\n");
  situation_file("Guarded", guarded);
  situation_file("Harbour", situation_text("Old notes"));
  situation_file("Quoted", situation_text("Says [protected] in its notes"));
  gui_window* w = open(save_situation_window_proc);
  ASSERT_NE(w, nullptr);
  type_in_root(root, w->find_last_rect(kind_edit_field), "New notes");

  type_in_root(root, w->find_rect(kind_edit_field), "Guarded");
  press(w, "Save");
  ASSERT_NE(box_of(w), nullptr);
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Situation is protected - Guarded");
  EXPECT_NE(rect_with_text(box_of(w), "OK"), nullptr);
  answer(w, "OK");
  EXPECT_TRUE(w->open);
  EXPECT_EQ(tree.read("situations/Guarded.txt"), guarded);
  EXPECT_EQ(tree.read("situations/Guarded.jpg"), "jpg of Guarded");

  for (const char* name : {"Harbour", "Quoted"}) {
    SCOPED_TRACE(name);
    const std::string old_text = tree.read("situations/" + std::string(name) + ".txt");
    type_in_root(root, w->find_rect(kind_edit_field), name);
    press(w, "Save");
    ASSERT_NE(box_of(w), nullptr);
    EXPECT_EQ(std::string(g_draw_2d.msgbox_text), "Situation " + std::string(name) + " exists - replace it?");
    answer(w, "No");
    EXPECT_TRUE(w->open);
    EXPECT_TRUE(g_app.paused);
    EXPECT_EQ(tree.read("situations/" + std::string(name) + ".txt"), old_text);
  }
  press(w, "Save");
  answer(w, "Yes");
  EXPECT_FALSE(w->open);
  EXPECT_FALSE(g_app.paused);
  EXPECT_NE(tree.read("situations/Quoted.txt").find("@\r\nNew notes"), std::string::npos);
}

// ---------------------------------------------------------------- Load Situation

TEST_F(SituationWindows, LoadWithAnEmptyFolderListsNothingAndSaysSoThenLoadsAChosenOne) {
  gui_window* w = open(load_situation_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(list_lines(w->find_child(style_list)).empty());
  press(w, "Load");
  const gui_window* b = box_of(w);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(std::string(g_draw_2d.msgbox_title).find("Selection Error"), std::string::npos);
  EXPECT_STREQ(g_draw_2d.msgbox_text, "No situation was selected");
  answer(w, "OK");
  EXPECT_TRUE(w->open);
  w->close();

  situation_file("Alpha", situation_text("First"));
  situation_file("Bravo", situation_text("Second"));
  w = open(load_situation_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* list = w->find_child(style_list);
  EXPECT_EQ(list_lines(list), (std::vector<std::string>{"Alpha", "Bravo"}));
  click_list_line(root, list, 1);
  const gui_rect* title = w->find_rect(kind_title_bar);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->text, "Load Situation - Bravo");
  press(w, "Load");
  EXPECT_FALSE(w->open);
  EXPECT_EQ(g_scene_proxie.situation_name, "situations\\Bravo.txt");
  EXPECT_STREQ(g_situation.display_name, "Bravo");
}

// ---------------------------------------------------------------- Select Situation

TEST_F(SituationWindows, SelectListsWholeNamesIgnoringCaseAndShowsTheChosenOne) {
  situation_file("harbour", situation_text("Lower case"));
  situation_file("Harbour v1.2", situation_text("Dotted, CR LF"));
  situation_file("Harbour v1", situation_text("Plain, LF", "\n"), false);
  situation_file("Anchorage", situation_text("Anchored"));
  tree.folder("situations/Folder.txt");
  gui_window* w = open(select_situation_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(g_app.in_menu);
  gui_window* list = w->find_child(style_list);
  EXPECT_EQ(list_lines(list), (std::vector<std::string>{"Anchorage", "harbour", "Harbour v1", "Harbour v1.2"}));
  // The description keeps its first character whatever the lines end in; the summary names
  // the situation; the map is centred on it.
  const struct {
    int line;
    const char* description;
    const char* title;
  } cases[] = {{3, "Dotted, CR LF", "Harbour v1.2"}, {2, "Plain, LF", "Harbour v1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    g_situation.map_point = {0, 0, 0};
    click_list_line(root, list, c.line);
    EXPECT_EQ(description(w), c.description);
    EXPECT_EQ(summary(w).rfind(std::string(c.title) + "\n", 0), 0u) << summary(w);
    EXPECT_NE(summary(w).find("launch"), std::string::npos);
    // The map's event 6: its point is put on the situation's camera.
    EXPECT_FLOAT_EQ(g_situation.map_point.x, 10.5f);
    EXPECT_FLOAT_EQ(g_situation.map_point.y, 20.5f);
  }
  EXPECT_NE(w->find_child_by_callback(scenery_select_map_window_proc), nullptr);
}

TEST_F(SituationWindows, SelectDeleteAskedNoKeepsBothFilesYesRemovesBothOfTheChosenOnly) {
  situation_file("Harbour v1", situation_text("One"));
  situation_file("Harbour v1.2", situation_text("Two"));
  gui_window* w = open(select_situation_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* list = w->find_child(style_list);
  click_list_line(root, list, 1);
  press(w, "Delete");
  EXPECT_STREQ(g_draw_2d.msgbox_text, "OK to delete Harbour v1.2");
  answer(w, "No");
  platform::forget_listings();
  EXPECT_TRUE(tree.exists("situations/Harbour v1.2.txt"));
  EXPECT_TRUE(tree.exists("situations/Harbour v1.2.jpg"));
  press(w, "Delete");
  answer(w, "Yes");
  EXPECT_FALSE(tree.exists("situations/Harbour v1.2.txt"));
  EXPECT_FALSE(tree.exists("situations/Harbour v1.2.jpg"));
  EXPECT_TRUE(tree.exists("situations/Harbour v1.txt"));
  EXPECT_TRUE(tree.exists("situations/Harbour v1.jpg"));
  EXPECT_EQ(list_lines(list), (std::vector<std::string>{"Harbour v1"}));
}

TEST_F(SituationWindows, SelectNewWritesAnEmptySituationAndAsksForTheEditorButNeverOverAnother) {
  gui_window* w = open(select_situation_window_proc);
  ASSERT_NE(w, nullptr);
  press(w, "New");
  EXPECT_FALSE(w->open);
  EXPECT_EQ(g_draw_2d.g_gui_request, 53);
  const std::string text = tree.read("situations/New Situation.txt");
  EXPECT_NE(text.find("@\r\nNew Empty Situation"), std::string::npos) << text;

  g_draw_2d.g_gui_request = 0;
  situation_file("New Situation", situation_text("Mine"));
  root.close_child(select_situation_window_proc);
  w = open(select_situation_window_proc);
  press(w, "New");
  EXPECT_NE(box_of(w), nullptr);
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
  EXPECT_EQ(tree.read("situations/New Situation.txt"), situation_text("Mine"));
}

TEST_F(SituationWindows, SelectStartWithoutASelectionSaysSoAndStartsNothing) {
  gui_window* w = open(select_situation_window_proc);
  ASSERT_NE(w, nullptr);
  g_app.in_menu = true;
  press(w, "Start");
  EXPECT_STREQ(g_draw_2d.msgbox_text, "No situation was selected");
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
  EXPECT_TRUE(g_app.in_menu);
}

// Each hostile file selected in turn gives a summary (the reset one at worst) and writes nothing.
TEST_F(SituationWindows, HostileFilesInTheListGiveASummaryAndWriteNothing) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  std::string big_vehicles;
  for (int i = 0; i < 200; ++i) big_vehicles += "launch\t[vehicle_name]\r\n1.0\t[vehicle_east]\r\n";
  situation_file("Binary", binary);
  situation_file("Huge", std::string(10 * 1024 * 1024, 'x'));
  situation_file("Not numbers", "nan\t[camera_east]\r\n1e30\t[camera_north]\r\ninf\t[wind_speed]\r\n@\r\nx");
  situation_file("Many vehicles", big_vehicles + "@\r\nmany");
  situation_file("Long notes", situation_text(std::string(5000, 'n')));
  situation_file("No marker", "10.5\t[camera_east]\r\n");
  situation_file("Caf\xe9", situation_text("Windows-1252 name"));
  situation_file("Text picture", situation_text("picture"), false);
  tree.file("situations/Text picture.jpg", "this is no picture");
  tree.folder("situations/x.txt");
  platform::forget_listings();
  gui_window* w = open(select_situation_window_proc);
  ASSERT_NE(w, nullptr);
  gui_window* list = w->find_child(style_list);
  const std::vector<std::string> lines = list_lines(list);
  EXPECT_EQ(lines.size(), 8u);
  const auto before = snapshot();
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    SCOPED_TRACE(lines[static_cast<std::size_t>(i)]);
    choose_line(list, i);
    EXPECT_EQ(list->selected_list_index(), i);
    EXPECT_EQ(summary(w).rfind(lines[static_cast<std::size_t>(i)] + "\n", 0), 0u) << summary(w);
    EXPECT_LE(g_situation.vehicle_count, situation::max_vehicles);
    EXPECT_TRUE(w->open);
  }
  EXPECT_EQ(snapshot(), before);
}

}  // namespace situation_windows_test
