// The in-simulation scenery map in the running program on the bundled content: Design -> Titles
// opens the island's map; a location and a title typed into the message box are added at the
// cross-hair and Save All writes them to the scenery's files, which the scene reads back at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/maps/scenery_maps.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

// Drives the whole program through its own menus, windows and window procedure, so the test sees
// what a user's clicks and keys would cause.
class SceneryMapProgram : public program_start {
 protected:
  SceneryMapProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  // Hands each character straight to the window procedure, one call per character. The step
  // through unsigned char keeps a byte above 127 from being sign-extended into a huge message
  // parameter.
  static void type(const char* text) {
    for (const char* c = text; *c; ++c)
      main_wnd_proc(g_app.main_window, msg::character, static_cast<std::uintptr_t>(static_cast<unsigned char>(*c)), 0);
  }
  static std::string program_file(const char* name) {
    std::string text;
    platform::read_whole_file(name, text);
    return text;
  }
};

TEST_F(SceneryMapProgram, DesignTitlesOpensTheIslandsMapWhereATitleAndALocationAreAddedAndSaved) {
  ASSERT_TRUE(g_scene_proxie.scenery_loaded) << g_app.log_text;
  step(5);
  draw();
  now_ += 1000;
  choose(3, 8);  // Design -> Titles
  step(1);
  gui_window* w = g_gui.find_child_by_callback(scenery_map_window_proc);
  ASSERT_NE(w, nullptr) << "Design -> Titles opens the map";
  ASSERT_TRUE(w->open);
  draw();
  const gui_rect* title = w->find_rect(kind_title_bar);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->text, "Map of the kestrel_island scenery");
  // A reference to the window's own lists, so later reads see the additions; the two counts below
  // are copies and stay as the baseline.
  const scenery_map_lists& lists = scenery_map_window_lists();
  const int locations = lists.location_count, titles = lists.title_count;
  EXPECT_GT(titles, 0) << "the island's own titles";

  click_button(w, "Add Pos");
  EXPECT_EQ(lists.location_count, locations + 1);

  click_button(w, "Add Title");
  draw();
  gui_window* box = g_gui.find_child_by_callback(message_box_window_proc);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->open);
  const gui_rect* field = box->find_rect(kind_edit_field);
  ASSERT_NE(field, nullptr);
  click_button(box, "New Position");  // the field, to type into
  // Backspace deletes to the left, so the caret goes to the end first. The field starts with "New
  // Position", 12 characters, so 16 backspaces empty it with 4 to spare.
  for (int i = 0; i < 16; ++i) key(vk::end);
  for (int i = 0; i < 16; ++i) type("\b");
  type("Quay");
  draw();
  click_button(box, "Accept");
  // Must hold before the next check, which reads the entry at the old count: with 3 titles before,
  // the new one is at index 3.
  ASSERT_EQ(lists.title_count, titles + 1);
  EXPECT_STREQ(lists.title_names[static_cast<std::size_t>(titles)].data(), "Quay");

  click_button(w, "Save All");
  step(1);
  const std::string saved_titles = program_file("scenery\\kestrel_island\\titles.txt");
  // The spaces before the name and the newline after it make the match a whole last field, not
  // part of a longer name.
  EXPECT_NE(saved_titles.find("   Quay\n"), std::string::npos) << saved_titles;
  const std::string saved_locations = program_file("scenery\\kestrel_island\\locations.txt");
  // Each location takes one newline-ended line, so the newlines count the saved locations.
  int lines = 0;
  for (const char c : saved_locations) lines += c == '\n';
  EXPECT_EQ(lines, locations + 1) << saved_locations;
  // Looks through all the scene's titles, so the check does not depend on their order after the
  // reload.
  bool quay = false;
  for (int i = 0; i < g_scene.title_count; ++i) quay = quay || std::strcmp(g_scene.title_texts[i].data(), "Quay") == 0;
  EXPECT_TRUE(quay) << "the scene reads the new titles at once";
  EXPECT_EQ(g_scene.location_count, locations + 1);
}

}  // namespace
