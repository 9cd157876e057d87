// The elevation editor in the running program on the bundled island: Design -> Elevations takes
// the root, the set tool raises a hill in the sea by presses on the view, Save writes the tile,
// and Resume Situation has the terrain read it again: the world's height there is the hill's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"
#include "design/designer_state.h"
#include "design/designer_windows.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace elevation_design_program {

class ElevationDesignProgram : public program_start {
 protected:
  ElevationDesignProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  // The running scene's Design menu entry (3 Elevations, 4 Textures), which takes the root.
  void open_from_design_menu(int entry, gui_window_proc editor) {
    ASSERT_TRUE(g_scene_proxie.scenery_loaded) << g_app.log_text;
    step(3);
    draw();
    now_ += 1000;
    choose(3, entry);
    step(1);
    ASSERT_EQ(g_gui.callback, editor) << "the Design menu's entry " << entry << " takes the root";
  }
  void click_tooltip(const char* tip) {
    for (int i = 1; i <= g_gui.rect_count; ++i)
      if (const gui_rect* r = g_gui.rect_at(i); r->tooltip && std::strcmp(r->tooltip, tip) == 0) {
        click_rect(&g_gui, *r);
        return;
      }
    FAIL() << tip;
  }
};

// A cell of the sea whose neighbours within four cells are all sea, nearest the grid's middle.
bool sea_cell(const designer_state& d, int& row, int& column) {
  for (int ring = 0; ring < std::max(d.rows, d.columns); ++ring)
    for (int r = d.rows / 2 - ring; r <= d.rows / 2 + ring; ++r)
      for (int c = d.columns / 2 - ring; c <= d.columns / 2 + ring; ++c) {
        if (r < 4 || c < 4 || r >= d.rows - 4 || c >= d.columns - 4) continue;
        bool sea = true;
        for (int i = -4; i <= 4 && sea; ++i)
          for (int j = -4; j <= 4 && sea; ++j) sea = d.elevations[(r + i) * d.columns + c + j] < -2;
        if (sea) {
          row = r;
          column = c;
          return true;
        }
      }
  return false;
}

// Both full-screen editors own the screen: the world's overlays (the status line, the labels and
// tags, the speed box and its tapes) stay off it until the editor is left. A tool's tip stands
// over the tool below it.
TEST_F(ElevationDesignProgram, TheEditorsKeepTheWorldsOverlaysOffAndShowTheirTipsOverTheTools) {
  scene_proxie& w = g_scene_proxie;
  int overlays = 0;
  const auto saved = std::make_tuple(w.draw_view_labels, w.draw_status_line, w.draw_camera_info);
  const auto counted = [&overlays](const std::function<void()>& hook) {
    return [&overlays, hook] {
      ++overlays;
      hook();
    };
  };
  w.draw_view_labels = counted(std::get<0>(saved));
  w.draw_camera_info = counted(std::get<2>(saved));
  w.draw_status_line = [&overlays, hook = std::get<1>(saved)](gui_window* root) {
    ++overlays;
    hook(root);
  };
  struct restore {
    scene_proxie& w;
    decltype(saved)& s;
    ~restore() { std::tie(w.draw_view_labels, w.draw_status_line, w.draw_camera_info) = s; }
  } restored{w, saved};

  draw();
  ASSERT_GT(overlays, 0) << "the running scene shows them";
  const struct {
    int entry;
    gui_window_proc editor;
    const char* tool;  // the first of the column
  } editors[] = {{3, elevation_editor_window_proc, "Add Altitude"}, {4, texture_editor_window_proc, nullptr}};
  for (const auto& e : editors) {
    SCOPED_TRACE(e.entry);
    open_from_design_menu(e.entry, e.editor);
    if (HasFatalFailure()) return;
    overlays = 0;
    draw();
    draw();
    EXPECT_EQ(overlays, 0) << "the editor has the screen to itself";
    if (e.tool) {
      // The pointer on the first tool: its tip, below it, is drawn over the second.
      const gui_rect* first = nullptr;
      for (int i = 1; i <= g_gui.rect_count; ++i)
        if (const gui_rect* r = g_gui.rect_at(i); r->tooltip && std::strcmp(r->tooltip, e.tool) == 0) first = r;
      ASSERT_NE(first, nullptr);
      int px = 0, py = 0;
      client_pixel(&g_gui, 0.5f * (first->x1 + first->x2), 0.5f * (first->y1 + first->y2), px, py);
      mouse(msg::mouse_move, 0, px, py);
      step(1);
      const std::vector<std::uint32_t> picture = draw();
      int tip_x = 0, tip_y = 0;
      client_pixel(&g_gui, first->x2 - 0.015f, first->y1 - 0.06f, tip_x, tip_y);
      int yellow = 0;
      for (int y = tip_y - 2; y <= tip_y + 2; ++y)
        for (int x = tip_x - 2; x <= tip_x + 2; ++x) {
          const std::uint32_t c = picture[static_cast<std::size_t>(y * W + x)];
          yellow += (c >> 16 & 255) > 180 && (c >> 8 & 255) > 180 && (c & 255) < 200 ? 1 : 0;
        }
      EXPECT_GT(yellow, 12) << "the tip's face over the tool below";
      mouse(msg::mouse_move, 0, W / 2, H / 2);
    }
    click_tooltip("Resume Situation");
    step(2);
    overlays = 0;
    draw();
    EXPECT_GT(overlays, 0) << "back in the world";
  }
}

TEST_F(ElevationDesignProgram, AHillRaisedInTheSeaIsSavedAndStandsInTheWorldOnResume) {
  scene_proxie& w = g_scene_proxie;
  open_from_design_menu(3, elevation_editor_window_proc);
  if (HasFatalFailure()) return;
  designer_state& d = g_designer_state;
  ASSERT_TRUE(d.has_grid()) << g_app.log_text;
  EXPECT_STREQ(d.scenery_name, w.scenery_name.c_str());
  // Saved unedited, the island's grid keeps its bytes.
  const auto bin = g_file_util.resolve(d.tile_path(".bin"));
  ASSERT_TRUE(bin.has_value());
  std::string before, after;
  ASSERT_TRUE(platform::read_whole_file(*bin, before));
  click_tooltip("Save Changes");
  ASSERT_TRUE(platform::read_whole_file(*bin, after));
  EXPECT_TRUE(before == after) << "an unedited save changed the grid file";

  // Over a sea cell, looking straight down.
  int row = 0, column = 0;
  ASSERT_TRUE(sea_cell(d, row, column));
  set_scenery_editor_view(d, static_cast<float>(column), static_cast<float>(row), 10, -1.5707964f, 0);
  designer_fill_view(d, true);
  draw();
  // The value and size typed into their fields, then the set tool taken (it reads the fields).
  for (int i = 1; i <= g_gui.rect_count; ++i) {
    gui_rect* r = g_gui.rect_at(i);
    if (!r->text || r->kind != kind_label) continue;
    if (std::strcmp(r->text, "Altitude Value") == 0) g_gui.rect_at(i + 1)->set_text("40");
    if (std::strcmp(r->text, "Brush Size") == 0) g_gui.rect_at(i + 1)->set_text("3");
  }
  click_tooltip("Set Altitude");
  ASSERT_EQ(d.elevation_tool, 3);
  designer_place_camera(d, d.view_pitch, d.view_heading, d.view_altitude);
  int picked_row = 0, picked_column = 0;
  for (int i = 0; i < 6; ++i) {
    now_ += 1000;
    mouse(msg::mouse_move, 0, W / 2, H / 2);
    mouse(msg::left_down, mouse_flag_left, W / 2, H / 2);
    mouse(msg::left_up, 0, W / 2, H / 2);
  }
  ASSERT_TRUE(designer_pick_vertex(d, static_cast<float>(W) / 2, static_cast<float>(H) / 2, picked_row, picked_column));
  const int cell_row = static_cast<int>(std::ceil(d.window_z)) + picked_row;
  const int cell_column = static_cast<int>(std::ceil(d.window_x)) + picked_column;
  EXPECT_NEAR(d.picked_height, 40, 1);
  click_tooltip("Save Changes");
  EXPECT_EQ(w.status_text, "Elevations saved") << g_app.log_text;

  click_tooltip("Resume Situation");
  step(2);
  EXPECT_NE(g_gui.callback, elevation_editor_window_proc);
  EXPECT_FALSE(d.elevations) << "leaving frees the designer's grid";
  // Where the raised cell lies in the world, the terrain now stands at the hill's height.
  terrain& t = g_scene.terrain;
  float lon = 0, lat = 0, x = 0, z = 0;
  t.grid_to_geo_linear(static_cast<float>(cell_column) * t.cell_size, static_cast<float>(cell_row) * t.cell_size,
                       &lon, &lat);
  t.geo_to_world(lon, lat, &x, &z);
  float height = 0;
  t.height_at(x, z, &height);
  EXPECT_NEAR(height + w.origin_y, 40, 3);
}

TEST_F(ElevationDesignProgram, ATexturePaintedAndSavedIsInTheTerrainsMapOnResume) {
  scene_proxie& w = g_scene_proxie;
  open_from_design_menu(4, texture_editor_window_proc);
  if (HasFatalFailure()) return;
  designer_state& d = g_designer_state;
  ASSERT_TRUE(d.has_grid() && d.texture_map) << g_app.log_text;
  ASSERT_GE(d.num_textures, 2);
  set_scenery_editor_view(d, static_cast<float>(d.columns / 2), static_cast<float>(d.rows / 2), 10, -1.5707964f, 0);
  designer_fill_view(d, true);
  draw();
  designer_place_camera(d, d.view_pitch, d.view_heading, d.view_altitude);
  int row = 0, column = 0;
  ASSERT_TRUE(designer_pick_vertex(d, static_cast<float>(W) / 2, static_cast<float>(H) / 2, row, column));
  const int cell = (static_cast<int>(std::ceil(d.window_z)) + row) * d.columns + static_cast<int>(std::ceil(d.window_x)) + column;
  const int painted = (d.texture_map[cell] + 1) % d.num_textures;
  click_tooltip("Set Texture");
  ASSERT_EQ(d.texture_tool, 3);
  // The texture's picture chosen: the set tool paints its index.
  char caption[64];
  std::snprintf(caption, sizeof caption, "%d - %s", painted, d.texture_name[painted]);
  click_button(&g_gui, caption);
  ASSERT_FLOAT_EQ(d.texture_amount, static_cast<float>(painted));
  now_ += 1000;
  mouse(msg::mouse_move, 0, W / 2, H / 2);
  mouse(msg::left_down, mouse_flag_left, W / 2, H / 2);
  mouse(msg::left_up, 0, W / 2, H / 2);
  click_tooltip("Save Changes");
  EXPECT_EQ(w.status_text, "Textures saved") << g_app.log_text;
  click_tooltip("Resume Situation");
  step(2);
  EXPECT_NE(g_gui.callback, texture_editor_window_proc);
  const terrain& t = g_scene.terrain;
  ASSERT_TRUE(t.texture_map);
  ASSERT_EQ(t.cols, d.columns);
  EXPECT_EQ(t.texture_map[cell], painted);
}

}  // namespace elevation_design_program
