// The designer's vertex window and the Edit Elevations window worked as the user works them:
// the window opened as the GUI root by its request, its toggles, fields and buttons clicked and
// the canvas pressed through the toolkit's mouse messages on a 640 x 480 record device, the tile
// read back from its files; and the store-back, pick and brush of the vertex window itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "design/designer_state.h"
#include "design/designer_windows.h"
#include "platform/files.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "design/designer_editor_fixture.h"
#include "support/record_app.h"
#include "world/scene_proxie.h"

namespace elevation_editor_test {

// The tile is 40 x 40 cells and its header runs from 0 to 0.01 degrees, so a cell is 0.01 x 111120
// / 40 = 27.78 m.
constexpr int side = 40;
constexpr float north = 0.01f;

std::string grid_bytes(const std::vector<int>& cells) {
  std::vector<std::int16_t> v(cells.begin(), cells.end());
  return elevation_grid_bytes(v.data(), v.size());
}

// Reads two bytes a cell, low byte first. Going through unsigned char keeps a low byte above 127
// from sign-extending over the high one, and the cast to 16 bits brings the sign back: F1 D8
// becomes 0xD8F1, which is -9999.
std::vector<int> read_grid(const std::string& bytes) {
  std::vector<int> out(bytes.size() / 2);
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                       static_cast<unsigned char>(bytes[2 * k + 1]) << 8);
  return out;
}

class ElevationEditor : public designer_editor_test {
 protected:
  void SetUp() override {
    designer_editor_test::SetUp();
    tree.file("scenery/bay/elev.hdr", elevation_header_text(0, 0, north, north, side, side));
    std::vector<int> cells(side * side, 0);
    // One missing height, index 3 x 40 + 4 = 124, in a sea of zeros, so that edits and saves can
    // be seen to leave it alone.
    cells[3 * side + 4] = -9999;
    tree.file("scenery/bay/elev.bin", grid_bytes(cells));
    // Straight down over cell (20, 20).
    set_scenery_editor_view(g_designer_state, 20, 20, 10, -1.5707964f, 0);
  }
  // The ASSERT inside returns from this helper and not from the test that called it, so a test
  // that goes on to read the grid checks has_grid() itself.
  void open_editor() {
    open(13);
    ASSERT_EQ(g_gui.callback, elevation_editor_window_proc);
  }
  // A label without a field gives an empty text, so the comparison fails instead of a null field
  // being read.
  std::string field_text(const char* label) { return field(label) ? field(label)->text : ""; }
  // Reads the file again on each call, so it shows what was saved and not what the editor holds in
  // memory.
  std::vector<int> saved_grid() { return read_grid(tree.read("scenery/bay/elev.bin")); }
};

TEST_F(ElevationEditor, OpensOnTheFilesWithTheDepthsOfTheCellSize) {
  open_editor();
  designer_state& d = g_designer_state;
  ASSERT_TRUE(d.has_grid());
  const float cell = north * 111120 / side;
  EXPECT_FLOAT_EQ(d.cell_size, cell);
  char shown[32];
  // The field shows one decimal, -27.8, while the state is compared below with the unrounded
  // -27.78; the shelf is a tenth of that, -2.778.
  std::snprintf(shown, sizeof shown, "%3.1f", static_cast<double>(-cell));
  EXPECT_EQ(field_text("Bottom Depth"), shown);
  EXPECT_NEAR(d.bottom_depth, -cell, 1e-4);
  EXPECT_NEAR(d.shelf_depth, -0.1f * cell, 1e-4);
  EXPECT_NE(rect_with_text(&g_gui, "Edit Elevations - bay scenery"), nullptr);
}

TEST_F(ElevationEditor, AStrokeOfTheAddToolSavedAndLoadedAgainGivesTheEditedGrid) {
  open_editor();
  click_tip("Add Altitude");
  EXPECT_EQ(g_designer_state.elevation_tool, 1);
  // The canvas centre lies over cell (20, 20) because SetUp points the camera straight down there;
  // the expected grid below rests on that.
  press_canvas(320, 240);
  EXPECT_TRUE(g_designer_state.window_dirty);
  // The picked height is that of the ground before the stroke raised it: 0, although the cell ends
  // at 5.
  EXPECT_NEAR(g_designer_state.picked_height, 0, 1e-3);
  click_tip("Save Changes");
  std::vector<int> expected(side * side, 0);
  expected[3 * side + 4] = -9999;  // the missing height stays missing
  // No offset is typed in this test, so the 5 m is the editor's own starting value.
  expected[20 * side + 20] = 5;
  // The four neighbours rise by 5 x (1 - 0.7071), stored as whole metres; the diagonals by 0.
  for (int k : {19 * side + 20, 21 * side + 20, 20 * side + 19, 20 * side + 21}) expected[k] = 1;
  EXPECT_EQ(saved_grid(), expected);
  EXPECT_EQ(g_scene_proxie.status_text, "Elevations saved");
  // Released, opened again from the files.
  g_gui.set_callback(nullptr);
  // The heights must be gone from memory here, or the comparison after reopening could pass
  // without the files being read.
  EXPECT_FALSE(g_designer_state.elevations);
  open_editor();
  const designer_state& d = g_designer_state;
  ASSERT_TRUE(d.has_grid());
  EXPECT_EQ(std::vector<int>(d.elevations.get(), d.elevations.get() + side * side), expected);
}

// A file in the way of a picture or a bitmap: the status line names what was not written.
TEST_F(ElevationEditor, PicturesAndBitmapsThatCannotBeWrittenAreOnTheStatusLine) {
  open_editor();
  // A folder that holds something stands at the picture's path, so no file of that name can be
  // created there.
  tree.folder("scenery/bay/topo.bmp/in_the_way");
  tree.folder("scenery/bay/depth.bmp/in_the_way");
  platform::forget_listings();
  click_tip("Save Changes");
  EXPECT_EQ(g_scene_proxie.status_text, "Elevations saved; map picture not written - see the log");
  // Emptied so that the text checked next has to come from the export and not from the save.
  g_scene_proxie.status_text.clear();
  click_button("Export Bitmaps");
  EXPECT_EQ(g_scene_proxie.status_text, "Not written: depth.bmp - see the log");
  // One bitmap that fails does not stop the others from being written.
  EXPECT_TRUE(tree.exists("scenery/bay/elevation.bmp"));
}

TEST_F(ElevationEditor, UndoReloadsTheFilesAndASaveThenKeepsThem) {
  open_editor();
  const std::string before = tree.read("scenery/bay/elev.bin");
  click_tip("Set Altitude");
  // 30 differs from the flat 0 of the tile, so a stroke that outlived the undo would change the
  // saved bytes.
  enter_field("Altitude Value", "30");
  press_canvas(320, 240);
  click_tip("Undo Changes");
  EXPECT_FALSE(g_designer_state.window_dirty);
  click_tip("Save Changes");
  EXPECT_EQ(tree.read("scenery/bay/elev.bin"), before);
}

TEST_F(ElevationEditor, ToolsAreExclusiveAndFieldsAreHeldToTheirRanges) {
  open_editor();
  click_tip("Add Altitude");
  click_tip("Set Altitude");
  EXPECT_FALSE(with_tooltip("Add Altitude")->checked);
  EXPECT_TRUE(with_tooltip("Set Altitude")->checked);
  EXPECT_EQ(g_designer_state.elevation_tool, 3);
  // A second click on the tool in use switches it off, which leaves tool 0.
  click_tip("Set Altitude");
  EXPECT_EQ(g_designer_state.elevation_tool, 0);
  struct field_case {
    const char* label;
    const char* typed;
    const char* shown;
  };
  // Each typed value lies outside its range and comes back as the nearest limit in the field's own
  // format; both ends are tried for the brush size, 1 and 8.
  for (const field_case& c : {field_case{"Brush Size", "0", "1"}, field_case{"Brush Size", "12", "8"},
                              field_case{"Altitude Offset", "200", "100.00"},
                              field_case{"Altitude Value", "-20000", "-10000.0"},
                              field_case{"Shelf Depth", "5", "0.0"}}) {
    enter_field(c.label, c.typed);
    EXPECT_EQ(field_text(c.label), c.shown) << c.label << " " << c.typed;
  }
}

TEST_F(ElevationEditor, TheWheelRaisesTheCameraBeforeItWidensTheCells) {
  open_editor();
  designer_state& d = g_designer_state;
  auto notch = [](int delta) {
    // The wheel delta travels in the high word. Narrowing to 16 unsigned bits first keeps the sign
    // of -120 from filling the bits above: it becomes 0xFF88, then 0xFF880000.
    g_gui.handle_key_message(nullptr, wm_mousewheel, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16);
  };
  std::vector<std::pair<float, float>> seen;
  for (int i = 0; i < 10; ++i) {
    notch(-120);
    seen.emplace_back(d.view_altitude, d.view_zoom);
  }
  EXPECT_EQ(seen.front(), std::make_pair(15.0f, 1.0f));
  // From the altitude of 10 set in SetUp, each notch adds 5, so the eighth reaches 50; from there
  // the altitude stays and the zoom grows by 1 a notch.
  EXPECT_EQ(seen[7], std::make_pair(50.0f, 1.0f));
  EXPECT_EQ(seen[8], std::make_pair(50.0f, 2.0f));
  EXPECT_EQ(seen[9], std::make_pair(50.0f, 3.0f));
  EXPECT_EQ(d.cell_step, 3);
  notch(120);
  EXPECT_EQ(d.view_zoom, 2.0f);
}

TEST_F(ElevationEditor, WaterDepthReshapesTheSeaAndKeepsTheMinimumBelowZero) {
  open_editor();
  enter_field("Bottom Depth", "0");
  enter_field("Shelf Depth", "0");
  click_button("Apply Water Depth");
  // With both depths 0 on a flat tile the lowest height would be 0, yet the minimum is held at -1
  // or below.
  EXPECT_LE(g_designer_state.height_min, -1);
  enter_field("Bottom Depth", "-30");
  enter_field("Shelf Depth", "-3");
  click_button("Apply Water Depth");
  EXPECT_EQ(g_designer_state.elevations[20 * side + 20], -30);
  // The minimum is the new sea bottom and not -9999, so the missing cell does not count as a
  // height.
  EXPECT_EQ(g_designer_state.height_min, -30);
}

// ---------------------------------------------------------------- the vertex window itself

class VertexWindow : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(640, 480);
    d = std::make_unique<designer_state>();
    saved_tick_ = designer_tick_ms;
    // The clock reads the fixture's own counter, so a test moves time by changing now. The lambda
    // holds this, so TearDown must put the saved clock back before the fixture goes.
    designer_tick_ms = [this] { return now; };
  }
  void TearDown() override {
    designer_tick_ms = saved_tick_;
    d.reset();
    record_app_test::TearDown();
  }
  // Sets up a flat grid at height 0 in memory, without files or GUI. Tests change heights after
  // this call and before designer_fill_window, which copies them into the vertices.
  void hold_grid(int rows, int cols) {
    designer_create_window_buffers(*d);
    d->rows = rows;
    d->columns = cols;
    d->lower_map_y = 0;
    d->upper_map_y = 0.01f;
    d->elevations.reset(new std::int16_t[static_cast<std::size_t>(rows * cols)]());
    designer_build_palettes(*d);
  }
  // Returns a reference, so a test can move a vertex as a brush would and then store the window
  // back.
  window_vertex& vertex(int i, int j) { return d->vertices[static_cast<std::size_t>(i * d->vertex_columns + j)]; }
  int cell(int r, int c) const { return d->elevations[r * d->columns + c]; }
  std::unique_ptr<designer_state> d;
  std::int32_t now = 5000;
  std::function<std::int32_t()> saved_tick_;
};

TEST_F(VertexWindow, StepOneStoresEveryVertexExactlyAndLeavesMissingHeights) {
  hold_grid(30, 30);
  // Heights run from -500 to 1499 and neighbours differ, so a shifted row, a swapped index or a
  // rounding slip would show in the comparison.
  for (int k = 0; k < 900; ++k) d->elevations[k] = static_cast<std::int16_t>((k * 37) % 2000 - 500);
  d->elevations[5] = -9999;
  const std::vector<std::int16_t> before(d->elevations.get(), d->elevations.get() + 900);
  designer_fill_window(*d, 10, 10, 1, -1.5707964f, 0, true);
  designer_store_window_heights(*d);
  EXPECT_EQ(std::vector<std::int16_t>(d->elevations.get(), d->elevations.get() + 900), before);
}

TEST_F(VertexWindow, StepFourSpreadsAVertexChangeOverItsBlocksUpToTheGridsEdges) {
  hold_grid(40, 40);
  // The window starts at cell 0 at step 4.
  designer_fill_window(*d, 800, 800, 4, -1.5707964f, 0, true);
  ASSERT_EQ(d->cell_step, 4);
  // The window reaches 200 vertices to each side: 800 - 200 x 4 = 0. Vertex (i, j) therefore
  // stands on cell (4i, 4j), which the indices below rely on.
  ASSERT_EQ(std::ceil(d->window_x), 0);
  const float up = 10 * d->vertical_scale;
  vertex(2, 2).y += up;  // cell (8, 8)
  vertex(9, 9).y += up;  // cell (36, 36): its blocks reach the north and east edges
  vertex(9, 4).y += up;  // cell (36, 16)
  designer_store_window_heights(*d);
  EXPECT_EQ(cell(8, 8), 10);
  EXPECT_EQ(cell(8, 10), 5);  // half way to the next vertex
  // One cell off in both directions keeps 0.75 x 0.75 of the 10 m: 5.625, cut to 5 and not
  // rounded.
  EXPECT_EQ(cell(9, 9), static_cast<int>(10 * 0.75f * 0.75f));
  // Cells (8, 12) and (4, 8) lie under the neighbouring vertices, which did not move, so the
  // change has faded to 0 there.
  EXPECT_EQ(cell(8, 12), 0);
  EXPECT_EQ(cell(4, 8), 0);
  EXPECT_EQ(cell(36, 36), 10);
  // Three rows and one column from the vertex: 10 x 0.25 x 0.75 = 1.875, stored as 1. The next
  // vertex would be at cell 40, outside the grid.
  EXPECT_EQ(cell(39, 37), static_cast<int>(10 * 0.25f * 0.75f));
  EXPECT_EQ(cell(37, 16), 7);
}

TEST_F(VertexWindow, PickFindsTheVertexUnderThePointerAndMissesAboveTheHorizon) {
  hold_grid(40, 40);
  d->elevations[20 * 40 + 20] = 12;
  d->view_x = d->view_z = 20;
  designer_fill_window(*d, 20, 20, 1, -1.5707964f, 0, true);
  designer_place_camera(*d, -1.5707964f, 0, 10);
  int row = 0, column = 0;
  ASSERT_TRUE(designer_pick_vertex(*d, 320, 240, row, column));
  // The window starts at cell 20 - 200 = -180, so cell 20 is vertex 200 both ways.
  EXPECT_EQ(row, 200);
  EXPECT_EQ(column, 200);
  EXPECT_NEAR(d->picked_height, 12, 1e-3);
  // Level ahead, the top of the screen looks into the sky.
  designer_fill_window(*d, 20, 20, 1, -0.2f, 0, true);
  designer_place_camera(*d, -0.2f, 0, 10);
  EXPECT_FALSE(designer_pick_vertex(*d, 320, 0, row, column));
  // A miss sets the row and the picked height to 0, which are also valid results, so a caller has
  // to go by the return value.
  EXPECT_EQ(row, 0);
  EXPECT_EQ(d->picked_height, 0);
}

TEST_F(VertexWindow, BrushesHoldHeightsTo16BitsAndIndicesToTheTable) {
  hold_grid(40, 40);
  designer_fill_window(*d, 20, 20, 1, -1.5707964f, 0, true);
  designer_place_camera(*d, -1.5707964f, 0, 10);
  // Eight strokes of 10000 m add up to 80000, far beyond 16 bits; the stored height stops at 32767
  // instead of wrapping round.
  for (int i = 0; i < 8; ++i) designer_brush_elevation(*d, 320, 240, 1, 1, 10000 * d->vertical_scale);
  designer_store_window_heights(*d);
  EXPECT_EQ(cell(20, 20), 32767);
  d->num_textures = 3;
  d->texture_map.reset(new std::uint8_t[1600]());
  // Index 9 is past the three textures, so the last one, 2, is painted. The map is checked after
  // the store, which carries the window's textures into it.
  designer_brush_texture(*d, 320, 240, 3, 2, 9);
  designer_store_window_textures(*d);
  EXPECT_EQ(d->texture_map[20 * 40 + 20], 2);
  EXPECT_EQ(d->texture_map[22 * 40 + 22], 2);  // the set tool has no fall-off
  EXPECT_EQ(d->texture_map[23 * 40 + 20], 0);
}

TEST_F(VertexWindow, UnforcedFillsWaitTwoHundredMilliseconds) {
  hold_grid(40, 40);
  designer_fill_window(*d, 20, 20, 1, -1.5707964f, 0, true);
  // Changed after the fill, so the vertices show this 50 only once the window is filled again.
  d->elevations[20 * 40 + 20] = 50;
  designer_fill_window(*d, 21, 20, 1, -1.5707964f, 0, false);
  // The clock has not moved, so the vertices keep their origin at -180, while window_x0 already
  // holds the requested -179.
  EXPECT_FLOAT_EQ(d->window_x, 20 - 200.0f);
  EXPECT_FLOAT_EQ(d->window_x0, 21 - 200.0f);
  now += 201;
  designer_fill_window(*d, 21, 20, 1, -1.5707964f, 0, false);
  EXPECT_FLOAT_EQ(d->window_x, 21 - 200.0f);
  // After the refill the columns start at -179, so cell 20 is column 199; the rows still start at
  // -180, which makes it row 200.
  EXPECT_NEAR(vertex(200, 199).y / d->vertical_scale, 50, 1e-3);
}

}  // namespace elevation_editor_test
