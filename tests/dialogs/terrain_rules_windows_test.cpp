// The Scenery Texture Design and Scenery Vegetation Design windows worked with the toolkit's mouse
// messages over the terrain's live tables: a texture added, its slope held squared in cells and
// shown again, the altitude slider's jog and the reference grid, one rewrite for two quick saves
// and the vegetation's Save waiting for it; an array's "Active Upon" bits, a flip lost by choosing
// again, and its removal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "design/scenery_design.h"
#include "design/texture_rewrite.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace terrain_rules_windows_test {

class TerrainRules : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(640, 480);
    screen_.enter();
    saved_box_ = g_gui.procs.message_box;
    saved_scenery_ = g_scene_proxie.scenery_name;
    g_gui.procs.message_box = message_box_window_proc;
    g_scene_proxie.scenery_name = "isle";
    terrain& t = g_scene.terrain;
    saved_cell_ = t.cell_size;
    t.cell_size = 100;
    t.num_textures = 9;
    for (int i = 0; i < 9; ++i) {
      std::snprintf(t.texture_names[i], terrain::name_size, "land%d.jpg", i);
      const float rules[5] = {0, 100, 0, 1, 1};
      std::copy(rules, rules + 5, t.texture_rules[i]);
    }
    t.num_arrays = 0;
    tree.file("scenery/isle/sand.jpg");
    tree.file("scenery/isle/oak_array.dds");
  }
  void TearDown() override {
    texture_rewrite::wait();
    bool written = false;
    texture_rewrite::take(written);
    screen_.leave();
    terrain& t = g_scene.terrain;
    t.delete_all_arrays();
    t.num_textures = 0;
    t.cell_size = saved_cell_;
    g_scene_proxie.grid_visible = false;
    g_gui.procs.message_box = saved_box_;
    g_scene_proxie.scenery_name = saved_scenery_;
    g_scene_proxie.status_text.clear();
    record_app_test::TearDown();
  }
  gui_window* open(gui_window_proc proc) {
    window = open_laid_out(proc);
    return window;
  }
  void press(const char* caption) {
    lay_out_window(window);
    click_text(window, caption);
  }
  // A line of the window's n-th list (from 1) chosen as the toolkit hands a list's choice over
  // (the lists hold more lines than they show): the line selected, the list the current child,
  // event 11 to the window.
  void choose(int list, const char* line) {
    int seen = 0;
    for (int i = 1; i <= window->child_count; ++i) {
      gui_window* c = window->child_at(i);
      if (!c || c->style != style_list || ++seen != list) continue;
      c->select_list_text(line);
      ASSERT_STREQ(c->selected_list_text(), line);
      window->set_current_child(c);
      window->send(gui_event::child_released);
      return;
    }
    FAIL() << "no list " << list;
  }
  std::vector<std::string> lines(int list) const {
    std::vector<std::string> out;
    int seen = 0;
    for (int i = 1; i <= window->child_count; ++i) {
      const gui_window* c = window->child_at(i);
      if (!c || c->style != style_list || ++seen != list) continue;
      for (int k = 1; k <= c->rect_count; ++k)
        if (const gui_rect* r = c->rect_at(k); r && r->kind == kind_list_line && r->text) out.emplace_back(r->text);
    }
    return out;
  }
  gui_rect* field(const char* caption) const {
    for (int i = 1; i < window->rect_count; ++i)
      if (const gui_rect* r = window->rect_at(i); r->text && std::strcmp(r->text, caption) == 0)
        return window->rect_at(i + 1);
    return nullptr;
  }
  std::string text_of(const char* caption) const {
    const gui_rect* f = field(caption);
    return f && f->text ? f->text : "";
  }
  void answer_yes() {
    gui_window* b = g_gui.find_child_by_callback(message_box_window_proc);
    ASSERT_TRUE(b && b->open);
    lay_out_window(b);
    click_text(b, "Yes");
  }

  temp_tree tree;
  gui_window* window = nullptr;

 private:
  main_screen_windows screen_;
  gui_window_proc saved_box_ = nullptr;
  std::string saved_scenery_;
  float saved_cell_ = 30;
};

TEST_F(TerrainRules, AnAddedTexturesSlopeIsHeldInCellsAndShownAgain) {
  ASSERT_NE(open(texture_design_window_proc), nullptr);
  choose(1, "sand.jpg");
  press("Add Texture >>");
  terrain& t = g_scene.terrain;
  ASSERT_EQ(t.num_textures, 10);
  EXPECT_STREQ(t.texture_names[9], "sand.jpg");
  choose(2, "sand.jpg");
  EXPECT_EQ(text_of("Min Altitude"), "0.0");
  EXPECT_EQ(text_of("Max Altitude"), "10000.0");
  EXPECT_EQ(text_of("Min Slope"), "0.00");
  EXPECT_EQ(text_of("Max Slope"), "50.00");
  EXPECT_EQ(text_of("Probability"), "1.00");
  field("Min Slope")->set_text("0.5");
  press("Apply Changes");
  EXPECT_FLOAT_EQ(t.texture_rules[9][2], 2500);
  choose(2, "land0.jpg");
  choose(2, "sand.jpg");
  EXPECT_EQ(text_of("Min Slope"), "0.50");

  press("<< Remove Texture");
  EXPECT_EQ(t.num_textures, 9);
  EXPECT_EQ(lines(2).back(), "land8.jpg");
}

TEST_F(TerrainRules, TheAltitudeSliderJogsFromItsLastValueOverTheReferenceGrid) {
  ASSERT_NE(open(texture_design_window_proc), nullptr);
  choose(2, "land3.jpg");
  lay_out_window(window);
  gui_rect* min_alt = field("Min Altitude");
  click_at(window, 0.5f * (min_alt->x1 + min_alt->x2), 0.5f * (min_alt->y1 + min_alt->y2));
  EXPECT_TRUE(g_scene_proxie.grid_visible);
  gui_window* slider = window->find_child(style_slider_v);
  ASSERT_TRUE(slider && slider->open);
  EXPECT_FLOAT_EQ(slider->slider_value(), 127.5f);
  auto move_to = [&](float v) {
    slider->set_slider_value(v);
    window->set_current_child(slider);
    window->send(gui_event::child_dragged);
  };
  move_to(255);
  EXPECT_EQ(text_of("Min Altitude"), "637.5");
  EXPECT_FLOAT_EQ(g_scene_proxie.grid_height, 637.5f);
  window->send(gui_event::child_released);  // let go: the next drag goes on from here
  EXPECT_FLOAT_EQ(slider->slider_value(), 127.5f);
  move_to(255);
  EXPECT_EQ(text_of("Min Altitude"), "1275.0");
  press("Apply Changes");
  EXPECT_FLOAT_EQ(g_scene.terrain.texture_rules[3][0], 1275);
  EXPECT_FALSE(g_scene_proxie.grid_visible);  // every click hides it
}

TEST_F(TerrainRules, ApplyingAHigherSandBandMapsTheShoreAboveItsOldTopToSand) {
  // A shore 10 m high; sand up to 7 m first, the land rule above it.
  terrain& t = g_scene.terrain;
  t.rows = t.cols = 4;
  t.elevations = std::make_unique<std::int16_t[]>(16);
  std::fill_n(t.elevations.get(), 16, std::int16_t{10});
  const float sand[5] = {0, 7, 0, 1e9f, 1}, land[5] = {0, 1000, 0, 1e9f, 1};
  std::copy(sand, sand + 5, t.texture_rules[0]);
  std::copy(land, land + 5, t.texture_rules[1]);
  t.create_texture_mapping();
  ASSERT_EQ(t.texture_map[0], 1);
  ASSERT_NE(open(texture_design_window_proc), nullptr);
  choose(2, "land0.jpg");
  field("Max Altitude")->set_text("50");
  press("Apply Changes");
  EXPECT_FLOAT_EQ(t.texture_rules[0][1], 50);
  EXPECT_EQ(t.texture_map[0], 0);
  EXPECT_EQ(t.texture_map[2 * 4 + 2], 0);
  t.elevations.reset();
  t.texture_map.reset();
  t.flatten_map.reset();
  t.rows = t.cols = 0;
}

TEST_F(TerrainRules, TwoQuickSavesStartOneRewriteOfBothFiles) {
  ASSERT_NE(open(texture_design_window_proc), nullptr);
  press("Save Changes");
  answer_yes();
  press("Save Changes");
  answer_yes();
  texture_rewrite::wait();
  bool written = false;
  ASSERT_TRUE(texture_rewrite::take(written));
  EXPECT_FALSE(texture_rewrite::take(written));  // one rewrite only
  EXPECT_TRUE(written);
  EXPECT_NE(tree.read("scenery/isle/scenery.txt").find("land8.jpg"), std::string::npos);
}

// One writer of scenery.txt at a time: the vegetation's Save, right after the texture rules' Save,
// waits for that rewrite (its map big enough to be still writing) and its own file is the one
// left, with the array added since; the texture window still hears how its rewrite went.
TEST_F(TerrainRules, AVegetationSaveWaitsForTheRunningTextureRewrite) {
  terrain& t = g_scene.terrain;
  struct map_back {
    terrain& t;
    ~map_back() {
      t.texture_map.reset();
      t.rows = t.cols = 0;
    }
  } back{t};
  t.rows = t.cols = 4096;
  t.texture_map = std::make_unique<std::uint8_t[]>(4096u * 4096u);
  ASSERT_NE(open(texture_design_window_proc), nullptr);
  press("Save Changes");
  answer_yes();
  ASSERT_NE(open(vegetation_design_window_proc), nullptr);
  choose(1, "oak_array.dds");
  press("Add Array >>");
  press("Save Changes");
  answer_yes();
  EXPECT_FALSE(texture_rewrite::running());
  EXPECT_EQ(g_scene_proxie.status_text, "[scenery.txt] saved");
  EXPECT_NE(tree.read("scenery/isle/scenery.txt").find("oak_array.dds"), std::string::npos);
  EXPECT_EQ(tree.read("scenery/isle/txt.bmp").size(),
            terrain::texture_map_bitmap(t.texture_map.get(), 4096, 4096).size());
  bool written = false;
  EXPECT_TRUE(texture_rewrite::take(written));
  EXPECT_TRUE(written);
}

TEST_F(TerrainRules, ASaveWithNoSceneryLoadedSaysItWasNotSaved) {
  ASSERT_NE(open(texture_design_window_proc), nullptr);
  g_scene_proxie.scenery_name.clear();  // the camera moved off the scenery the window lists
  g_scene_proxie.status_text.clear();
  press("Save Changes");
  answer_yes();
  EXPECT_FALSE(texture_rewrite::running());
  EXPECT_EQ(g_scene_proxie.status_text, "[scenery.txt] not saved");
}

TEST_F(TerrainRules, ActiveUponFlipsAreLostByChoosingAgainAndRemovalFreesTheSlot) {
  ASSERT_NE(open(vegetation_design_window_proc), nullptr);
  choose(1, "oak_array.dds");
  press("Add Array >>");
  terrain& t = g_scene.terrain;
  ASSERT_EQ(t.num_arrays, 1);
  EXPECT_EQ(t.array_texture_bits[0], 255u);
  choose(2, "oak_array.dds");
  std::vector<std::string> active = lines(3);
  ASSERT_EQ(active.size(), 9u);
  EXPECT_EQ(active[7], "land7.jpg - Yes");
  EXPECT_EQ(active[8], "land8.jpg");
  EXPECT_EQ(text_of("Elements"), "1000.0");
  choose(3, "land8.jpg");
  EXPECT_EQ(lines(3)[8], "land8.jpg - Yes");
  choose(2, "oak_array.dds");  // chosen again before Apply: the flip is gone
  EXPECT_EQ(lines(3)[8], "land8.jpg");
  choose(3, "land0.jpg - Yes");
  press("Apply Changes");
  EXPECT_EQ(t.array_texture_bits[0], 254u);

  press("<< Remove Array");
  EXPECT_EQ(t.num_arrays, 0);
  EXPECT_EQ(t.arrays[0], nullptr);
}

}  // namespace terrain_rules_windows_test
