// The scenery file and rule windows in the running program on the bundled island, by clicks on
// the screen: Design -> Scenery creates a scenery whose header and grid are written and indexed;
// Design -> Objects, its "Files" tab and "Save user objects" write objects.txt; Design ->
// Terrain, a rule changed and saved, rewrites scenery.txt and txt.bmp.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "design/design_objects.h"
#include "design/designer_state.h"
#include "design/scenery_design.h"
#include "design/scenery_files.h"
#include "design/texture_rewrite.h"
#include "dialogs/dialogs.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace scenery_design_program {

class SceneryDesignProgram : public program_start {
 protected:
  SceneryDesignProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  void from_design_menu(int entry) {
    ASSERT_TRUE(g_scene_proxie.scenery_loaded) << g_app.log_text;
    step(3);
    draw();
    now_ += 1000;
    choose(3, entry);
    step(1);
    draw();
  }
  gui_window* message_box() const {
    for (gui_window* root : {static_cast<gui_window*>(&g_gui)})
      if (gui_window* b = root->find_child_by_callback(message_box_window_proc); b && b->open) return b;
    return nullptr;
  }
  void answer(const char* button) {
    draw();
    gui_window* b = message_box();
    ASSERT_NE(b, nullptr) << "a question is open";
    click_button(b, button);
    step(1);
  }
  static bool file_exists(const std::string& program_path) { return platform::path_exists(program_path); }
};

TEST_F(SceneryDesignProgram, DesignSceneryCreatesAnIndexedSceneryWithItsTile) {
  from_design_menu(7);  // Design -> Scenery
  ASSERT_EQ(g_gui.callback, scenery_design_window_proc);
  click_button(&g_gui, "Create New");
  step(1);
  draw();
  gui_window* b = message_box();
  ASSERT_NE(b, nullptr);
  gui_rect* entry = b->find_rect(kind_edit_field);
  ASSERT_NE(entry, nullptr);
  entry->set_text("test_scenery");
  click_button(b, "Accept");
  step(1);
  answer("OK");  // "Scenery [test_scenery] created"
  // The new scenery's tile takes the elevation name of the island's, the last header read.
  const designer_state& d = g_designer_state;
  EXPECT_STREQ(d.scenery_name, "test_scenery");
  EXPECT_TRUE(file_exists(d.tile_path(".hdr"))) << d.tile_path(".hdr") << g_app.log_text;
  EXPECT_TRUE(file_exists(d.tile_path(".bin")));
  EXPECT_EQ(g_scene_proxie.status_text, std::string("[") + d.elevation_name + ".bin] saved");
  const scene_proxie& w = g_scene_proxie;
  bool indexed = false;
  for (int i = 0; i < w.scenery_count; ++i)
    indexed = indexed || std::string(w.scenery_names[i]).rfind("test_scenery", 0) == 0;
  EXPECT_TRUE(indexed);
}

TEST_F(SceneryDesignProgram, TheFilesTabSavesTheUserObjects) {
  from_design_menu(5);  // Design -> Objects
  gui_window* design = g_gui.find_child_by_callback(object_design_window_proc);
  ASSERT_NE(design, nullptr);
  click_button(design, "Files");
  step(2);
  draw();
  gui_window* files = g_gui.find_child_by_callback(scenery_files_window_proc);
  ASSERT_TRUE(files && files->open) << "the Files tab opens Scenery Files";
  EXPECT_EQ(g_scene_proxie.design_tool, 256);
  const std::string path = "scenery\\" + g_scene_proxie.scenery_name + "\\objects.txt";
  click_button(files, "Save user objects");
  step(1);
  answer("Yes");
  EXPECT_EQ(g_scene_proxie.status_text, "[objects.txt] saved") << g_app.log_text;
  EXPECT_TRUE(file_exists(path));
}

TEST_F(SceneryDesignProgram, ARuleChangedAndSavedRewritesBothTextureFiles) {
  from_design_menu(1);  // Design -> Terrain
  gui_window* rules = g_gui.find_child_by_callback(texture_design_window_proc);
  ASSERT_TRUE(rules && rules->open);
  terrain& t = g_scene.terrain;
  ASSERT_GT(t.num_textures, 0);
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\";
  for (const char* f : {"scenery.txt", "txt.bmp"}) platform::remove_file(folder + f);
  // The first rule chosen through its list and its probability lowered.
  gui_window* used = nullptr;
  for (int i = 1, lists = 0; i <= rules->child_count; ++i)
    if (gui_window* c = rules->child_at(i); c && c->style == style_list && ++lists == 2) used = c;
  ASSERT_NE(used, nullptr);
  used->select_list_line(0);
  rules->set_current_child(used);
  rules->send(gui_event::child_released);
  for (int i = 1; i < rules->rect_count; ++i)
    if (const gui_rect* r = rules->rect_at(i); r->text && std::string(r->text) == "Probability")
      rules->rect_at(i + 1)->set_text("0.5");
  click_button(rules, "Apply Changes");
  step(1);
  EXPECT_FLOAT_EQ(t.texture_rules[0][4], 0.5f);
  click_button(rules, "Save Changes");
  step(1);
  answer("Yes");
  texture_rewrite::wait();
  step(2);
  EXPECT_EQ(g_scene_proxie.status_text, "[scenery.txt] saved") << g_app.log_text;
  EXPECT_TRUE(file_exists(folder + "scenery.txt"));
  EXPECT_TRUE(file_exists(folder + "txt.bmp"));
}

}  // namespace scenery_design_program
