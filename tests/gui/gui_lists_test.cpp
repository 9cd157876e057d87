// Lists, menus, sliders, text windows and their files; child windows, the requests and the
// message box.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gui/gui_fixture.h"
#include "platform/files.h"
#include <unistd.h>

namespace {

using GuiLists = gui_test;

// Ten lines need more height than the list shows, so the thumb's value_scale turns its travel into
// the hidden excess: 8 * 0.096 - 0.528 = 0.24, and 0.24 / 0.528 = 0.4545. The list's own rects
// take places 1 to 5, which puts the first line at rect 6 and the tenth at rect 15.
TEST_F(GuiLists, TenLinesScrollByTheirExcessHeight) {
  gui_window w;
  w.set_frame(-0.5f, -0.4f, 0.5f, 0.4f, style_list);
  for (int i = 0; i < 10; ++i) w.add_list_line("line");
  gui_rect* t = w.find_rect(kind_v_thumb);
  EXPECT_NEAR(t->travel, 0.528f, 1e-5f);
  EXPECT_NEAR(t->value_scale, (8 * 0.096f - 0.528f) / 0.528f, 1e-4f);
  EXPECT_NEAR(t->value_scale, 0.4545f, 1e-4f);
  const float y1 = w.rect_at(6)->y1;
  // Offset 0 is the bottom of the thumb's travel. update_scroll then moves the lines up by the
  // full excess, 0.528 * 0.4545 = 0.24.
  t->offset_y = 0;
  w.update_scroll();
  EXPECT_NEAR(w.rect_at(6)->offset_y, 0.24f, 1e-4f);
  // Scrolling changes offset_y and leaves y1 as it was laid out, so the drawn position is the sum
  // of the two.
  EXPECT_NEAR(w.rect_at(6)->y1 + w.rect_at(6)->offset_y, y1 + 0.24f, 1e-4f);
  EXPECT_FALSE(w.rect_at(6)->visible);   // the first line moved out at the top
  EXPECT_TRUE(w.rect_at(15)->visible);   // the last came in
  EXPECT_EQ(w.count_list_lines(), 10);
}

TEST_F(GuiLists, ListLinesAreBoundedCopiesAndSortIgnoringCase) {
  gui_window w;
  w.set_frame(-0.5f, -0.4f, 0.5f, 0.4f, style_list);
  const std::string long_line(600, 'z');
  for (const char* s : {"delta", "Alpha", long_line.c_str(), "charlie"}) w.add_list_line(s);
  // The 600-character line is the third one added, hence rect 8. It keeps 255 characters and the
  // terminating zero.
  EXPECT_EQ(std::strlen(w.rect_at(8)->text), 255u);
  // Rect 6 holds "delta" here. After the sort it holds "Alpha" and is still bold, because the sort
  // exchanges texts between the rects and does not move the rects.
  w.rect_at(6)->font_bold = true;
  w.sort_list();
  EXPECT_STREQ(w.rect_at(6)->text, "Alpha");
  EXPECT_STREQ(w.rect_at(7)->text, "charlie");
  EXPECT_STREQ(w.rect_at(8)->text, "delta");
  EXPECT_TRUE(w.rect_at(6)->font_bold);  // the flags stay with the lines
  // The search ignores case as the sort does. The match is the third line in sorted order, so its
  // index is 2.
  w.select_list_text("DELTA");
  EXPECT_EQ(w.selected_list_index(), 2);
  EXPECT_STREQ(w.selected_list_text(), "delta");
  w.clear_list();
  EXPECT_EQ(w.count_list_lines(), 0);
  EXPECT_EQ(w.selected_list_index(), -1);
  // An empty list does not shrink to nothing: it is fitted to four line heights, 0.384.
  w.fit_list_to_lines();
  EXPECT_NEAR(w.height, 4 * 0.096f, 1e-5f);
}

// With 20 lines one line is a twentieth of the thumb's travel. The up arrow moves the thumb by one
// such step and a click on the track by five, with larger offsets meaning further up.
TEST_F(GuiLists, ArrowAndTrackStepByLines) {
  gui_window w;
  w.set_frame(-0.5f, -1.0f, 0.5f, 1.0f, style_list);
  for (int i = 0; i < 20; ++i) w.add_list_line("x");
  gui_rect* t = w.find_rect(kind_v_thumb);
  // Both positions start in the middle, so the clicks begin from the same place whichever of the
  // two they read, with room to move either way.
  t->offset_y = t->committed_y = t->travel / 2;
  const float start = t->offset_y;
  // click_current acts on current_rect, so the test sets that index directly in place of a pointer
  // hit.
  w.current_rect = w.index_of(w.find_rect(kind_up_arrow));
  w.click_current();
  EXPECT_NEAR(t->offset_y, start + t->travel / 20, 1e-5f);
  w.pointer_y = 0.99f;  // above the thumb
  w.current_rect = w.index_of(w.find_rect(kind_track));
  const float before = t->offset_y;
  w.click_current();
  // The thumb goes from 11/20 to 16/20 of its travel, so the limit at the full travel is not
  // reached here.
  EXPECT_NEAR(t->offset_y, std::min(before + 5 * t->travel / 20, t->travel), 1e-5f);
}

// The thumb is 0.06 wide, which leaves a travel of 0.6 in a slider 0.66 wide. The value runs from
// 0 to 255 over it, so the middle gives 127.5.
TEST_F(GuiLists, SliderValueAndTrackSteps) {
  gui_window w;
  w.set_frame(0, 0, 0.66f, 0.1f, style_slider_h);
  gui_rect* t = w.find_rect(kind_h_thumb);
  t->offset_x = t->travel / 2;
  EXPECT_NEAR(w.slider_value(), 127.5f, 1e-3f);
  w.set_slider_value(51);
  // 255 / 0.6 is 425 units per unit of width, and 51 / 425 = 0.12.
  EXPECT_NEAR(t->offset_x, 0.12f, 1e-5f);
  EXPECT_NEAR(w.rect_at(1)->x2, t->x1 + 0.12f, 1e-5f);  // the tracks meet the thumb
  EXPECT_NEAR(w.rect_at(2)->x1, t->x2 + 0.12f, 1e-5f);
  // A value beyond 255 stops the thumb at the end of its travel.
  w.set_slider_value(1000);
  EXPECT_FLOAT_EQ(t->offset_x, t->travel);
}

// Follows one click through a menu: hovering the hot zone shows the items, the press and the
// release reach the menu's callback as events 1 and 2, and only after that are the items hidden.
TEST_F(GuiLists, MenuItemClickHidesTheItemsAfterTheCallbackSawIt) {
  gui_window bar;
  bar.set_frame(-1, 0.9f, 1, 1, style_menu_bar);
  bar.add_menu("File", recording_proc<'M'>);
  gui_window* menu = bar.last_child();
  menu->add_menu_item("Open");
  menu->add_menu_item("Quit");
  EXPECT_EQ(menu->rect_at(menu->rect_count)->kind, kind_filler);  // the outline moved to the end
  // These pointers are taken after both items were added and are used to the end of the test, so
  // the rects must stay at their addresses while the menu opens and closes.
  const gui_rect* hot = menu->find_rect(kind_hot_zone);
  const gui_rect* quit = menu->find_last_rect(kind_menu_item);
  EXPECT_NEAR(quit->y2, hot->y2 - 0.2f, 1e-5f);
  // The hover has to come before the press, since it is what makes the items visible.
  ASSERT_TRUE(bar.hover((hot->x1 + hot->x2) / 2, (hot->y1 + hot->y2) / 2));
  EXPECT_TRUE(quit->visible);
  // The hook runs inside the recorded callback. It catches the moment of the release, when the
  // clicked item must still be showing so that a callback can look at it.
  gui_on_call() = [&](gui_window* w, int event) {
    if (event == gui_event::released) {
      EXPECT_TRUE(w->find_last_rect(kind_menu_item)->visible);
    }
  };
  ASSERT_TRUE(bar.press((quit->x1 + quit->x2) / 2, (quit->y1 + quit->y2) / 2));
  bar.release();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"M", 1}, {"M", 2}}));
  EXPECT_FALSE(quit->visible);
}

// ---------------------------------------------------------------- text files

class GuiFiles : public gui_test {
 protected:
  // Gives each process its own scratch folder and makes it the current one, so the tests can use
  // short relative names and parallel runs do not meet.
  void SetUp() override {
    gui_test::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("gui_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  // The old folder becomes current again before the scratch folder is removed. Otherwise the
  // process would be left standing in a folder that no longer exists, and the next SetUp could not
  // read its current path.
  void TearDown() override {
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
    platform::forget_listings();
    gui_test::TearDown();
  }
  // Creates the file and drops the remembered listings, so that a later look-up sees it. Folders
  // made directly with create_directories do not do this, which is why the tests make them before
  // their last write.
  static void write(const char* name, const std::string& data) {
    // Binary mode keeps the \r\n pairs of the cases as they are. The temporary stream closes at
    // the end of this statement, so the data is in the file before anything reads it.
    std::ofstream(name, std::ios::binary) << data;
    platform::forget_listings();
  }
  std::filesystem::path dir_, saved_;
};

// One file's bytes, whether to start after the marker line, and the text the rect should hold
// afterwards.
struct load_case {
  const char* name;
  std::string data;
  bool from_marker;
  std::string want;
};
// googletest finds this overload by the argument's type and prints the short name in place of the
// struct's raw bytes.
void PrintTo(const load_case& c, std::ostream* os) { *os << c.name; }

class TextFileLoad : public GuiFiles, public ::testing::WithParamInterface<load_case> {};

// Loads into an edit field that has been scrolled to 3. Besides taking the text, a load has to
// bring the scroll offset back to 0.
TEST_P(TextFileLoad, RectTextFromFile) {
  write("t.txt", GetParam().data);
  gui_rect r;
  r.set_geometry(0, 0, 1, 1, kind_edit_field);
  r.offset_y = 3;
  r.load_text_file("t.txt", GetParam().from_marker);
  EXPECT_EQ(std::string(r.text), GetParam().want);
  EXPECT_EQ(r.offset_y, 0);
}

// A tab fills up to column 16, so "a" is followed by 15 spaces, but a tab that begins a line
// vanishes. The marker is a line starting with @, and the text begins on the line after it. In the
// last case 2049 characters are cut to 2046, within the edit field's buffer of 2048.
INSTANTIATE_TEST_SUITE_P(
    Files, TextFileLoad,
    ::testing::Values(load_case{"TabToColumnSixteen", "a\tb", false, "a" + std::string(15, ' ') + "b"},
                      load_case{"TabAtLineStartDropped", "\tb\n\tc", false, "b\nc"},
                      load_case{"FromTheMarker", "head\r\n@\r\nbody", true, "body"},
                      load_case{"FromTheMarkerWithLineFeedsOnly", "head\n@\nbody\n", true, "body\n"},
                      load_case{"MarkerLineRestSkipped", "@ about\nbody", true, "body"},
                      load_case{"NoMarkerNoText", "head\nbody", true, ""},
                      load_case{"LimitKeepsTheLastCharacter", std::string(2046, 'q') + "END", false,
                                std::string(2046, 'q')}),
    [](const auto& info) { return std::string(info.param.name); });

// The same missing file has two outcomes: a single rect loses its old text, while the window's
// loader leaves its text area as it was.
TEST_F(GuiFiles, MissingFileEmptiesARectButKeepsATextWindow) {
  gui_rect r;
  r.set_geometry(0, 0, 1, 1, kind_text_area);
  r.set_text("old");
  r.load_text_file("missing.txt", false);
  EXPECT_STREQ(r.text, "");
  gui_window w;
  w.set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_text_window);
  w.set_text("kept");
  w.load_text_file("missing.txt", false);
  EXPECT_STREQ(w.find_rect(kind_text_area)->text, "kept");
  const std::string big(20000, 'b');
  w.append_text(big.c_str());  // appended text is cut at the area's size
  // "kept" and the 20000 new characters make 20004. The area's buffer of 16384 holds 16383 of them
  // and the terminating zero.
  EXPECT_EQ(std::strlen(w.find_rect(kind_text_area)->text), 16383u);
}

// The folder listing leaves out files as well as names that are too short. For files, the second
// argument says whether the extension stays in the shown name, and the third names an extension to
// leave out.
TEST_F(GuiFiles, ListingsOfFilesAndFolders) {
  std::filesystem::create_directories("things/ab");
  std::filesystem::create_directories("things/boats");
  write("things/boat.x.bak", "");
  write("things/car.x", "");
  gui_window w;
  w.set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_list);
  w.add_folder_names("things\\*");
  ASSERT_EQ(w.count_list_lines(), 1);  // "ab" is too short
  EXPECT_STREQ(w.last_rect()->text, "boats");
  w.clear_list();
  w.add_file_names("things\\*.x*", false, nullptr);
  // The wildcard extension .x* matches from the first .x onward, so "boat.x.bak" is cut to "boat"
  // and not to "boat.x".
  EXPECT_STREQ(w.rect_at(6)->text, "boat");
  EXPECT_STREQ(w.rect_at(7)->text, "car");
  w.clear_list();
  w.add_file_names("things\\*.x*", true, "bak");
  ASSERT_EQ(w.count_list_lines(), 1);
  // boat.x.bak matches the pattern too but is dropped for its extension, and car.x now keeps its
  // own.
  EXPECT_STREQ(w.last_rect()->text, "car.x");
}

// A shown name can be shorter than the file's name, or equal to another line's. Each line
// therefore carries its file's full name, and sorting must keep the two together.
TEST_F(GuiFiles, NamesLoseOnlyThePatternsExtensionAndKeepTheirFiles) {
  // A folder with a dot in its name: "*.*" lists it beside the files.
  std::filesystem::create_directories("things/my.bay");
  for (const char* f : {"zz.test.cfg", "club.b.cfg", "club.a.CFG", "plain.cfg", "notes.cfg.txt"}) write((std::string("things/") + f).c_str(), "");
  const struct {
    const char* pattern;
    std::vector<std::pair<std::string, std::string>> lines;  // shown, file; in the sorted order
  } cases[] = {
      {"things\\*.cfg", {{"club.a", "club.a.CFG"}, {"club.b", "club.b.cfg"}, {"plain", "plain.cfg"}, {"zz.test", "zz.test.cfg"}}},
      // A wildcard extension takes from the first dot it matches.
      {"things\\*.*",
       {{"club", "club.a.CFG"}, {"club", "club.b.cfg"}, {"my", "my.bay"}, {"notes", "notes.cfg.txt"}, {"plain", "plain.cfg"}, {"zz", "zz.test.cfg"}}},
      {"things\\*.txt", {{"notes.cfg", "notes.cfg.txt"}}},
  };
  for (const auto& c : cases) {
    gui_window w;
    w.set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_list);
    w.add_file_names(c.pattern, false, nullptr);
    w.sort_list();
    // Stops the test on a wrong count, because the loop below selects lines by index.
    ASSERT_EQ(w.count_list_lines(), static_cast<int>(c.lines.size())) << c.pattern;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      w.select_list_line(static_cast<int>(i));
      EXPECT_STREQ(w.selected_list_text(), c.lines[i].first.c_str()) << c.pattern << " line " << i;
      EXPECT_EQ(w.selected_list_file(), c.lines[i].second) << c.pattern << " line " << i;
    }
  }
  // A line of the program's own text stands for itself.
  gui_window w;
  w.set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_list);
  w.add_list_line("typed");
  w.select_list_line(0);
  EXPECT_EQ(w.selected_list_file(), "typed");
}

// The lists hold Windows-1252 text, whatever encoding the file names use on disk. UTF-8 names are
// converted, names that are not valid UTF-8 are taken as Windows-1252 already, and a name without
// such a form is logged and skipped.
TEST_F(GuiFiles, FileNamesEnterTheListInTheProgramsText) {
  std::filesystem::create_directories("things/caf\xC3\xA9s");  // UTF-8 "cafés"
  write("things/na\xC3\xAFve.x", "utf8");                       // "naïve.x"
  // A lone E9 byte followed by a dot is not valid UTF-8.
  write("things/old\xE9.x", "1252");                             // written in Windows-1252
  write("things/\xE6\x97\xA5\xE6\x9C\xAC.x", "");               // no Windows-1252 form
  gui_window w;
  w.set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_list);
  w.add_file_names("things\\*.x", true, nullptr);
  ASSERT_EQ(w.count_list_lines(), 2);
  // In these literals a hex escape swallows any hex digits that follow it. It ends here only
  // because "v" is not one.
  EXPECT_STREQ(w.rect_at(6)->text, "na\xEFve.x");
  EXPECT_STREQ(w.rect_at(7)->text, "old\xE9.x");
  EXPECT_TRUE(logged("is left out of the list"));
  w.clear_list();
  w.add_folder_names("things\\*");
  ASSERT_EQ(w.count_list_lines(), 1);
  EXPECT_STREQ(w.last_rect()->text, "caf\xE9s");
  // A name taken from the list finds its file.
  std::string data;
  ASSERT_TRUE(platform::read_whole_file("things\\na\xEFve.x", data));
  EXPECT_EQ(data, "utf8");
  // The look-up ignores case in the name, and the E9 byte still finds the file that was written
  // with that very byte.
  ASSERT_TRUE(platform::read_whole_file("things\\OLD\xE9.X", data));
  EXPECT_EQ(data, "1252");
  EXPECT_TRUE(platform::is_directory("things\\caf\xE9s"));
}

// remove_last_list_line must stop at the list's own rects, or an emptied list would lose its thumb
// and area.
TEST_F(GuiLists, RemovingTheLastLineLeavesTheListsOwnRects) {
  gui_window w;
  w.set_frame(-0.5f, -0.5f, 0.5f, 0.5f, style_list);
  const int own = w.rect_count;
  w.add_list_line("one");
  w.add_list_line("two");
  w.select_list_line(1);
  w.remove_last_list_line();
  EXPECT_EQ(w.count_list_lines(), 1);
  EXPECT_EQ(w.selected_list_index(), -1);  // the selected line went
  // One line is left, so the first call removes it and the other two find nothing to remove.
  for (int i = 0; i < 3; ++i) w.remove_last_list_line();
  EXPECT_EQ(w.count_list_lines(), 0);
  ASSERT_EQ(w.rect_count, own);
  EXPECT_NE(w.find_rect(kind_v_thumb), nullptr);
  EXPECT_NE(w.find_rect(kind_list_area), nullptr);
}

// ---------------------------------------------------------------- child windows and requests

class GuiChildren : public gui_test {
 protected:
  // googletest builds a new fixture object for each test, so each one starts with a fresh root
  // without children.
  gui root;
};

// A request opens its window once. Asking again sends event 6 to the existing child in place of a
// second open, and moves it to the last place, which is the front.
TEST_F(GuiChildren, RequestFiveTwiceReshowsAndBringsToTheFront) {
  g_gui.procs.video_graphics = recording_proc<'V'>;
  g_gui.procs.sound_properties = recording_proc<'S'>;
  root.style = style_menu_bar;
  // The recording callback only notes the event, so the hook gives the new window its frame when
  // it opens.
  gui_on_call() = [](gui_window* w, int event) {
    if (event == gui_event::open) w->set_frame(0, 0, 1, 1, style_dialog);
  };
  g_draw_2d.g_gui_request = 5;
  root.dispatch_request();
  // The request is cleared once handled, so the same code can be asked for again.
  EXPECT_EQ(g_draw_2d.g_gui_request, 0);
  g_draw_2d.g_gui_request = 6;
  root.dispatch_request();
  g_draw_2d.g_gui_request = 5;
  root.dispatch_request();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"V", 0}, {"S", 0}, {"V", 6}}));
  EXPECT_EQ(root.last_child()->callback, recording_proc<'V'>);
  EXPECT_EQ(root.child_count, 2);
}

// Request 15 opens texture design and first closes the other two design windows. Request 29 opens
// object design without closing texture design, so the rule does not hold in both directions.
TEST_F(GuiChildren, DesignRequestsCloseTheOtherDesignWindows) {
  g_gui.procs.texture_design = recording_proc<'T'>;
  g_gui.procs.vegetation_design = recording_proc<'G'>;
  g_gui.procs.object_design = recording_proc<'O'>;
  root.style = style_menu_bar;
  root.open_child(recording_proc<'O'>, 0);
  root.open_child(recording_proc<'G'>, 0);
  // Drops the two open events, leaving only what the request itself causes.
  gui_calls().clear();
  g_draw_2d.g_gui_request = 15;
  root.dispatch_request();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"G", 7}, {"O", 7}, {"T", 0}}));
  EXPECT_EQ(root.child_count, 1);
  gui_calls().clear();
  g_draw_2d.g_gui_request = 29;
  root.dispatch_request();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"O", 0}}));
  EXPECT_EQ(root.child_count, 2);  // texture design stays open
}

// With no callback registered for it, a code must open no empty child, and must not stay pending
// either. The codes include a negative one.
TEST_F(GuiChildren, UnregisteredRequestsDoNothingAndAreCleared) {
  g_gui.procs = gui_window_procs{};  // whatever the program registers
  for (int code : {5, 23, 47, 60, -3}) {
    g_draw_2d.g_gui_request = code;
    root.style = style_menu_bar;
    root.dispatch_request();
    EXPECT_EQ(g_draw_2d.g_gui_request, 0) << code;
    EXPECT_EQ(root.child_count, 0) << code;
  }
}

// The result tells whether the window is showing afterwards. Hiding sends event 7 but keeps the
// child, so the third call sends 6 for a reshow and not 0 for an open.
TEST_F(GuiChildren, ToggleHidesThenReshows) {
  root.style = style_dialog;
  EXPECT_TRUE(root.toggle_child(recording_proc<'A'>));
  EXPECT_FALSE(root.toggle_child(recording_proc<'A'>));
  EXPECT_EQ(root.child_count, 1);
  EXPECT_TRUE(root.toggle_child(recording_proc<'A'>));
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"A", 0}, {"A", 7}, {"A", 6}}));
}

// Under a root of style_panel, opening a second dialog replaces the first. The message box is the
// exception: it joins the open dialog, so the count goes from 1 to 2.
TEST_F(GuiChildren, StartScreenShowsOneDialogButKeepsItForTheMessageBox) {
  g_gui.procs.message_box = recording_proc<'M'>;
  gui_on_call() = [](gui_window* w, int event) {
    if (event == gui_event::open) w->set_frame(0, 0, 1, 1, style_dialog);
  };
  root.style = style_panel;
  root.open_child(recording_proc<'A'>, 0);
  root.open_child(recording_proc<'B'>, 0);
  EXPECT_EQ(root.child_count, 1);
  g_app.title = "Quelmar";
  gui_window owner;
  root.message_box(&owner, "Save", "Save the situation?", 0, 4, "");
  EXPECT_EQ(root.child_count, 2);
  // The shown title is the program's title, a dash and the caller's title.
  EXPECT_STREQ(g_draw_2d.msgbox_title, "Quelmar - Save");
  EXPECT_EQ(g_draw_2d.msgbox_owner, &owner);
  EXPECT_EQ(g_draw_2d.msgbox_tag, 4);
  // Message-box texts are bounded copies.
  const std::string long_text(1000, 'w');
  root.message_box(&owner, long_text.c_str(), long_text.c_str(), 1, 0, long_text.c_str());
  EXPECT_EQ(std::strlen(g_draw_2d.msgbox_title), 255u);
  EXPECT_EQ(std::strlen(g_draw_2d.msgbox_text), 255u);
  EXPECT_EQ(std::strlen(g_draw_2d.msgbox_reply), 255u);
}

// close_child deletes the window, unlike toggle_child, which only hides it. The three globals that
// point at it have to become null, or they would point at a deleted object.
TEST_F(GuiChildren, OwnerAndFocusPointersGoWithTheirWindow) {
  root.style = style_dialog;
  root.open_child(recording_proc<'A'>, 0);
  gui_window* a = root.last_child();
  g_draw_2d.msgbox_owner = a;
  g_wheel_target = g_hovered_root = a;
  root.close_child(recording_proc<'A'>);
  EXPECT_EQ(g_draw_2d.msgbox_owner, nullptr);
  EXPECT_EQ(g_wheel_target, nullptr);
  EXPECT_EQ(g_hovered_root, nullptr);
  EXPECT_EQ(root.child_count, 0);
}

// The root gets its close event first, then its child, then the external root. The children are
// deleted as well.
TEST_F(GuiChildren, ShutDownClosesEveryRoot) {
  root.callback = recording_proc<'R'>;
  root.external_roots[1].callback = recording_proc<'E'>;
  root.style = style_dialog;
  root.open_child(recording_proc<'A'>, 0);
  gui_calls().clear();
  root.shut_down();
  EXPECT_EQ(calls(), (std::vector<gui_call>{{"R", 7}, {"A", 7}, {"E", 7}}));
  EXPECT_EQ(root.child_count, 0);
}

}  // namespace
