// The Scenery Files window worked with the toolkit's mouse messages on the main screen, its
// questions answered through the message box's own buttons: saves that say whether they wrote,
// the names typed for absolute files, hostile names refused, "Remove last file" on files a
// reader would stop early in, the help box, and the close box against the tabs.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <string>

#include "design/design_objects.h"
#include "design/scenery_files.h"
#include "dialogs/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace scenery_files_window_test {

// Saves, generates, adds and removes a scenery's object files by clicking the window's buttons,
// and checks the two file name rules by direct calls. A button usually raises a message box, which
// answer, type_answer or choose_line then completes; they assert an open box, so the press has to
// come first. Results are read from the status text and from the files in the temporary tree. The
// window works on global scene and GUI state, which the fixture sets before each window test and
// puts back after it.
constexpr int wm_char = 258;

// Saves each global it replaces and restores it in TearDown. The file name tests need no window
// and do not use this fixture.
class SceneryFilesWindow : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(640, 480);
    screen_.enter();
    scene_proxie& w = g_scene_proxie;
    saved_tool_ = w.design_tool;
    saved_world_ = w.camera_world;
    saved_scenery_ = w.scenery_name;
    saved_box_ = g_gui.procs.message_box;
    saved_request_ = g_draw_2d.g_gui_request;
    g_gui.procs.message_box = message_box_window_proc;
    w.camera_world = &camera_;
    w.scenery_name = "isle";
    w.design_tool = 0;
    w.clear_design_lists();
    tree.folder("scenery/isle");
    // The scene's groups are made only if there are none, and the flag records that, so TearDown
    // deletes just the groups made here.
    if (!g_scene.objects) {
      g_scene.reset_frame_lists(true);
      made_groups_ = true;
    }
    // The window opens last because opening already acts on the globals: it turns design mode on,
    // moving design_tool from the 0 set above to 256.
    window = open_laid_out(scenery_files_window_proc);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    screen_.leave();
    // The design lists refer to frames, so they are emptied before the frames themselves are
    // released.
    w.clear_design_lists();
    // Released even when the groups were there before, or the objects a test added would stay in
    // the scene for the next one.
    if (g_scene.objects) g_scene.objects->release_children();
    if (made_groups_)
      for (frame** g : {&g_scene.objects, &g_scene.effects, &g_scene.anchors, &g_scene.transps, &g_scene.roads,
                        &g_scene.runways, &g_scene.managed})
        delete_frame(*g);
    w.design_tool = saved_tool_;
    w.camera_world = saved_world_;
    w.scenery_name = saved_scenery_;
    g_gui.procs.message_box = saved_box_;
    g_draw_2d.g_gui_request = saved_request_;
    w.status_text.clear();
    record_app_test::TearDown();
  }
  static gui_window* box() { return g_gui.find_child_by_callback(message_box_window_proc); }
  static bool box_open() { return box() && box()->open; }
  // The open message box answered by its button, after its text was checked.
  static void answer(const char* button, const char* text = nullptr) {
    gui_window* b = box();
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(b && b->open);
    if (text) {
      EXPECT_STREQ(g_draw_2d.msgbox_text, text);
    }
    // Clicks go to the coordinates of the laid-out controls, so the box is laid out before its
    // button is looked for.
    lay_out_window(b);
    click_text(b, button);
  }
  // The text entry's field emptied and typed into, then accepted.
  static void type_answer(const std::string& text) {
    gui_window* b = box();
    ASSERT_TRUE(b && b->open);
    lay_out_window(b);
    gui_rect* field = b->find_rect(kind_edit_field);
    ASSERT_NE(field, nullptr);
    // The click in the middle of the field gives it the focus; the keys that follow are sent to
    // the root window, not to the box.
    click_at(b, 0.5f * (field->x1 + field->x2), 0.5f * (field->y1 + field->y2));
    // The length is taken before the first backspace, since the text shrinks with each one; an
    // 11-character name gets 13 backspaces.
    const std::size_t old = std::strlen(field->text ? field->text : "");
    for (std::size_t i = 0; i < old + 2; ++i) g_gui.handle_key_message(nullptr, wm_char, 8);
    // Without the cast a byte above 127 would arrive as a negative key code where char is signed.
    for (char c : text) g_gui.handle_key_message(nullptr, wm_char, static_cast<unsigned char>(c));
    click_text(b, "Accept");
  }
  // A file chosen in the box's list, then accepted.
  static void choose_line(const char* name) {
    gui_window* b = box();
    ASSERT_TRUE(b && b->open);
    lay_out_window(b);
    gui_window* list = b->find_child(style_list);
    ASSERT_NE(list, nullptr);
    // The list is a window of its own inside the box, so it needs its own layout before a line in
    // it can be clicked.
    lay_out_window(list);
    click_text(list, name);
    click_text(b, "Accept");
  }
  void press(const char* button) {
    lay_out_window(window);
    click_text(window, button);
  }
  // The frame hangs under the scene's objects group and is released with it, so callers do not
  // delete it. The result is null if creation failed.
  frame* add_object(const char* name, float x, float z) {
    frame* f = nullptr;
    EXPECT_TRUE(create_frame(g_scene.objects, f, name));
    if (f) f->set_position(x, 0, z);
    return f;
  }

  temp_tree tree;
  gui_window* window = nullptr;
  // The world's camera_world points at this matrix during the test, so it has to outlive TearDown,
  // where the pointer is put back.
  mat4 camera_ = mat4::identity();

 private:
  main_screen_windows screen_;
  std::int32_t saved_tool_ = 0;
  mat4* saved_world_ = nullptr;
  std::string saved_scenery_;
  gui_window_proc saved_box_ = nullptr;
  int saved_request_ = 0;
  bool made_groups_ = false;
};

TEST_F(SceneryFilesWindow, SaveUserObjectsAsksThenSaysWhetherItWrote) {
  // Nothing has been pressed yet: both values come from opening the window in SetUp.
  EXPECT_EQ(g_scene_proxie.design_tool, 256);
  EXPECT_EQ(g_scene_proxie.status_text, "Design mode enabled");
  add_object("common\\buoy.x", 111.12f, 0);
  press("Save user objects");
  // No is tried first, while there is no file, so a save that ignored the answer would leave one
  // behind.
  answer("No", "Ok to save [objects.txt]");
  EXPECT_FALSE(tree.exists("scenery/isle/objects.txt"));
  press("Save user objects");
  answer("Yes");
  EXPECT_EQ(g_scene_proxie.status_text, "[objects.txt] saved");
  EXPECT_NE(tree.read("scenery/isle/objects.txt").find("buoy.x\t"), std::string::npos);

  // A file the user made read-only stays as it was and the window says so.
  std::filesystem::permissions(tree.root() + "/scenery/isle/objects.txt", std::filesystem::perms::owner_read);
  const std::string before = tree.read("scenery/isle/objects.txt");
  // A second object means a successful save would change the text, so an unchanged file shows that
  // nothing was written.
  add_object("common\\rock.x", 0, 0);
  press("Save user objects");
  answer("Yes");
  EXPECT_EQ(g_scene_proxie.status_text, "[objects.txt] not saved");
  EXPECT_EQ(tree.read("scenery/isle/objects.txt"), before);
}

TEST_F(SceneryFilesWindow, GenerateObjectsSaysGeneratedAndLoadedOnlyWhenItWrote) {
  press("Generate objects");
  answer("Yes", "Ok to generate tile objects");
  // The status names the later of two steps: the file is generated first and then loaded.
  EXPECT_EQ(g_scene_proxie.status_text, "[tile_objects.txt] loaded");
  ASSERT_TRUE(tree.exists("scenery/isle/tile_objects.txt"));

  // A file that cannot be replaced: the old one is neither called new nor loaded as new.
  tree.file("scenery/isle/tile_objects.txt", "// kept\r\n");
  // The file now holds a line of the test's own and is read-only, so both a replacement and a
  // false "loaded" would show.
  std::filesystem::permissions(tree.root() + "/scenery/isle/tile_objects.txt", std::filesystem::perms::owner_read);
  press("Generate objects");
  answer("Yes");
  EXPECT_EQ(g_scene_proxie.status_text, "[tile_objects.txt] not generated");
  EXPECT_EQ(tree.read("scenery/isle/tile_objects.txt"), "// kept\r\n");
}

TEST_F(SceneryFilesWindow, AbsoluteFilesTakeThePrefixAndEndingTheyLack) {
  // Saving works on the selection; without one the button only reports an error.
  g_scene_proxie.add_to_selection(add_object("common\\buoy.x", 0, 0));
  struct name_case {
    const char* typed;
    const char* file;
  };
  // "harbour" gains both the prefix and the ending, "abs_harbour" only the ending, and
  // "abs_pier.txt" stays as typed. The first two lead to the same file, so the second save lands
  // on an existing one.
  const name_case cases[] = {
      {"harbour", "abs_harbour.txt"}, {"abs_harbour", "abs_harbour.txt"}, {"abs_pier.txt", "abs_pier.txt"}};
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.typed);
    press("Save absolute file");
    type_answer(c.typed);
    EXPECT_TRUE(tree.exists(std::string("scenery/isle/") + c.file));
    EXPECT_EQ(g_scene_proxie.status_text, std::string("[") + c.file + "] saved");
  }
}

TEST_F(SceneryFilesWindow, HostileNamesAreRefusedAndWriteNothing) {
  // With an object selected, the name is the only reason left to refuse.
  g_scene_proxie.add_to_selection(add_object("common\\buoy.x", 0, 0));
  // The file lies two levels above scenery/isle, exactly where the first hostile name points.
  tree.file("qmr.ini", "settings\n");
  // Control bytes never reach a typed name (the field takes printable characters); the check
  // below refuses them where names come from elsewhere.
  const std::string hostile[] = {"..\\..\\qmr.ini", "a\\b", "x y", std::string(300, 'n'), "../up"};
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    press("Save relative file");
    type_answer(name);
    EXPECT_TRUE(box_open());  // the refusal
    answer("OK");
  }
  EXPECT_EQ(tree.read("qmr.ini"), "settings\n");
  // The folder stays empty, so a bad name is not shortened or cleaned up and then used either.
  EXPECT_EQ(platform::list_matches("scenery\\isle\\*").size(), 0u);
}

TEST(SceneryFileNames, OnlyOnePlainComponentIsUsable) {
  struct name_case {
    std::string name;
    bool usable;
  };
  // The limit is inclusive: 119 characters pass and 120 do not. Two dots are refused even inside a
  // name. The length 5 keeps the zero byte in its case; as a plain C string it would be "nul", a
  // usable name.
  const name_case cases[] = {{"abs_harbour.txt", true}, {std::string(119, 'a'), true}, {std::string(120, 'a'), false},
                             {"", false},  {"..", false}, {"a..b", false}, {"a/b", false}, {"c:x", false},
                             {"tab\tname", false}, {std::string("nul\0x", 5), false}, {"del\x7f", false}};
  for (const name_case& c : cases) EXPECT_EQ(scenery_files::name_usable(c.name, 119), c.usable) << c.name;
}

TEST(SceneryFileNames, AChosenFileCountsOnlyInsideTheSceneryFolder) {
  struct path_case {
    const char* path;
    scenery_files::chosen_place place;
    const char* name;
  };
  const char* folder = "/home/u/Quelmar/scenery/Isle";
  // Upper and lower case do not matter when the folder is compared, and the name comes back
  // lower-cased. A subfolder counts as outside, and a space in the file name has a result of its
  // own.
  const path_case cases[] = {
      {"/home/u/Quelmar/scenery/Isle/abs_Harbour.txt", scenery_files::chosen_place::inside, "abs_harbour.txt"},
      {"/home/u/quelmar/SCENERY/isle/rel_x.txt", scenery_files::chosen_place::inside, "rel_x.txt"},
      {"/home/u/Quelmar/scenery/Isle/abs harbour.txt", scenery_files::chosen_place::space, ""},
      {"/home/u/Quelmar/scenery/Other/abs_x.txt", scenery_files::chosen_place::outside, ""},
      {"/home/u/Quelmar/scenery/Isle/sub/abs_x.txt", scenery_files::chosen_place::outside, ""},
      {"/tmp/abs_x.txt", scenery_files::chosen_place::outside, ""},
  };
  for (const path_case& c : cases) {
    // Declared anew for each case, so an empty result cannot be confused with the name found
    // before.
    std::string name;
    EXPECT_EQ(scenery_files::chosen_in_folder(c.path, folder, name), c.place) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST_F(SceneryFilesWindow, SavingTheSelectionWithoutOneIsAnError) {
  // SetUp cleared the design lists, so nothing is selected here.
  for (const char* button : {"Save absolute file", "Save relative file", "Save tile objects"}) {
    SCOPED_TRACE(button);
    press(button);
    answer("OK", "Select the objects you wish to save.");
  }
}

TEST_F(SceneryFilesWindow, RemoveLastFileKeepsEverythingBeforeTheLastEntry) {
  // Past 100 empty lines, with bytes no text holds and a line longer than any line buffer.
  const std::string head = "\n// User objects\n\n" + std::string(120, '\n') + "rock.x\t1\t2\t0\t0\t1\t1\t1\n" +
                           std::string("bin\x01\xff\x00z\t3\t4\n", 12) + std::string(400, 'w') + "\n";
  // Two empty lines follow the entry: the last line with text is the one to remove, and the blank
  // lines behind it go with it.
  tree.file("scenery/isle/objects.txt", head + "abs_harbour.txt\t0\t0\t0\t0\t1\t1\t1\n\n\n");
  press("Remove last file");
  answer("Yes", "Ok to remove [abs_harbour.txt]");
  EXPECT_EQ(tree.read("scenery/isle/objects.txt"), head);
}

TEST_F(SceneryFilesWindow, AddedFilesAreReferencedThenRemovedAgain) {
  tree.file("scenery/isle/abs_pier.txt", "\n[Smoke]\t0.001\t0.002\t0\t2\t90\t90\t90\n");
  // Adding has to end this line first, or the new entry would run on from its last "1".
  tree.file("scenery/isle/objects.txt", "house.x\t0.1\t0.1\t0\t0\t1\t1\t1");  // no line end
  press("Add absolute file");
  choose_line("abs_pier.txt");
  EXPECT_EQ(tree.read("scenery/isle/objects.txt"),
            "house.x\t0.1\t0.1\t0\t0\t1\t1\t1\nabs_pier.txt\t0\t0\t0\t0\t1\t1\t1\n");
  press("Remove last file");
  answer("Yes", "Ok to remove [abs_pier.txt]");
  // Removal takes out the entry but not the line end that adding put before it, so the file is one
  // byte longer than at the start.
  EXPECT_EQ(tree.read("scenery/isle/objects.txt"), "house.x\t0.1\t0.1\t0\t0\t1\t1\t1\n");
}

TEST_F(SceneryFilesWindow, AnObjectsFileOverTheBoundIsLeftAlone) {
  // The file begins with an entry that could be removed, so its size, one byte over the limit, is
  // what keeps the question from appearing.
  tree.file("scenery/isle/objects.txt", "abs_harbour.txt\t0\t0\t0\t0\t1\t1\t1\n");
  tree.grow("scenery/isle/objects.txt", scenery_files::objects_file_limit + 1);
  press("Remove last file");
  EXPECT_FALSE(box_open());
  EXPECT_EQ(std::filesystem::file_size(tree.root() + "/scenery/isle/objects.txt"),
            scenery_files::objects_file_limit + 1);
  EXPECT_TRUE(logged("is larger than"));
}

TEST_F(SceneryFilesWindow, TheHelpBoxFollowsTheButtonUnderThePointer) {
  gui_rect* button = rect_with_text(window, "Generate objects");
  ASSERT_NE(button, nullptr);
  int px = 0, py = 0;
  // The button's rectangle is in window coordinates while the mouse message takes pixels, so its
  // middle is converted first.
  window_pixel(window, 0.5f * (button->x1 + button->x2), 0.5f * (button->y1 + button->y2), px, py);
  g_gui.handle_mouse_move(px, py, 0);
  // The pointer's move alone is not enough for the check; the help text is looked for after a
  // tick.
  g_gui.tick();
  const gui_rect* help = nullptr;
  // The label is found by how its text begins: rfind from position 0 matches only at the start.
  // Rectangles are numbered from 1 up to and including rect_count.
  for (int i = 1; i <= window->rect_count; ++i)
    if (const gui_rect* r = window->rect_at(i); r && r->kind == kind_label && r->text &&
                                                std::string(r->text).rfind("This function generates", 0) == 0)
      help = r;
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->visible);
  // The box is placed by the button: their lower edges are level.
  EXPECT_FLOAT_EQ(help->y2, button->y2);
}

TEST_F(SceneryFilesWindow, TheCloseBoxEndsDesignModeAndATabKeepsIt) {
  frame* hidden = add_object("common\\buoy.x", 0, 0);
  hidden->enabled = false;
  // An object hidden by hand and entered in the list stands for one the user hid, and tells
  // whether design mode really ended.
  g_scene_proxie.hidden_objects.append(hidden);
  press("Manage");
  // The tab only asks for another window by number; design mode stays on and the object stays
  // hidden.
  EXPECT_EQ(g_draw_2d.g_gui_request, 30);
  EXPECT_EQ(g_scene_proxie.design_tool, 256);
  EXPECT_FALSE(hidden->enabled);

  // The window is opened again before the close box is tried, and the pointer is replaced, as
  // press works on it.
  window = open_laid_out(scenery_files_window_proc);
  ASSERT_NE(window, nullptr);
  // Like its sibling design windows, it has a close box and no size box.
  const gui_rect* size_box = window->find_rect(kind_size_box);
  EXPECT_TRUE(!size_box || !size_box->visible);
  const gui_rect* close = window->find_rect(kind_close_box);
  ASSERT_NE(close, nullptr);
  click_at(window, 0.5f * (close->x1 + close->x2), 0.5f * (close->y1 + close->y2));
  EXPECT_EQ(g_scene_proxie.design_tool, 0);
  // Ending design mode by the close box shows the hidden objects again.
  EXPECT_TRUE(hidden->enabled);
}

TEST_F(SceneryFilesWindow, UncheckingPickObjectsEndsDesignModeAndReshowingGives512) {
  // The box is checked when the window opens, so one click clears it.
  press("Pick objects");
  EXPECT_EQ(g_scene_proxie.design_tool, 0);
  // The event is sent straight to the open window. Being shown again gives 512, not the 256 that a
  // first opening gives.
  window->send(gui_event::reshown);
  EXPECT_EQ(g_scene_proxie.design_tool, 512);
}

}  // namespace scenery_files_window_test
