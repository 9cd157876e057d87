// The Edit Textures window worked as the user works it on a 640 x 480 record device: the
// pictures of the table, a painted stroke saved into txt.bmp, the rule fields and Apply Rules,
// the two questions answered through the toolkit's answer event, Generate and Clear, and the
// switch to the elevation editor and back at the same view point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "design/designer_state.h"
#include "design/designer_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "design/designer_editor_fixture.h"
#include "world/scene_proxie.h"

namespace texture_editor_test {

// Builds a small flat scenery on disk, opens an editor on it and checks each action in up to three
// places: the fields on screen, the designer state and the files of the temporary tree. The
// fixture writes its files before a test calls open(), because opening reads the rule table and
// any saved map. Clicks and typed fields then go through the window, and questions are settled by
// answer(). The tests share the global designer state, so expected cells and indices follow from
// the files written in SetUp.
constexpr int side = 40;

class TextureEditor : public designer_editor_test {
 protected:
  void SetUp() override {
    designer_editor_test::SetUp();
    tree.file("scenery/bay/elev.hdr", elevation_header_text(0, 0, 0.01f, 0.01f, side, side));
    // Every cell has elevation 5. Sand's range, 100 to 200, leaves it out, while grass, -100 to
    // 1000, and rock, 0 to 9000, both admit it; the expected index 1 therefore also needs grass to
    // win over the later rock row.
    std::vector<std::int16_t> cells(side * side, 5);
    tree.file("scenery/bay/elev.bin", elevation_grid_bytes(cells.data(), cells.size()));
    // Sand only above 100 m: the generated map is grass.
    tree.file("scenery/bay/scenery.txt",
              "3\t256\n100\t200\t0\t5\t1\tsand.jpg\n-100\t1000\t0\t5\t1\tgrass.jpg\n0\t9000\t0\t5\t1\trock.jpg\n\n0\n");
    // The first three pictures are named in the table; moss.jpg is not, so it is there for Add
    // Texture to bring in.
    for (const char* name : {"sand.jpg", "grass.jpg", "rock.jpg", "moss.jpg"})
      write_picture(tree.root() + "/graphics/" + name, 4, 4, std::vector<std::uint32_t>(16, 0xff208040));
    // The view point (20, 20) is what the painting test relies on: a press at the canvas middle
    // lands on cell (20, 20).
    set_scenery_editor_view(g_designer_state, 20, 20, 10, -1.5707964f, 0);
  }
  // The answer of the open question, as the message box gives it.
  void answer(int result, const char* reply) {
    draw_2d& d2 = g_draw_2d;
    // The result and reply are set before the event is sent, so that they are in place when the
    // window handles it.
    d2.msgbox_result = result;
    std::snprintf(d2.msgbox_reply, sizeof d2.msgbox_reply, "%s", reply);
    g_gui.send(gui_event::message_box_answer);
  }
  // Rows are stored one after another: cell (30, 5) is element 30 * 40 + 5 = 1205. Needs an open
  // texture editor, as the map is gone once it closes, and indices from 0 to 39, which are not
  // checked.
  int map_cell(int r, int c) const { return g_designer_state.texture_map[r * side + c]; }
};

TEST_F(TextureEditor, OpensWithTheTablesPicturesAndAGeneratedMapWrittenAtOnce) {
  open(14);
  ASSERT_EQ(g_gui.callback, texture_editor_window_proc);
  const designer_state& d = g_designer_state;
  EXPECT_EQ(d.num_textures, 3);
  EXPECT_NE(rect_with_text(&g_gui, "1 - grass.jpg"), nullptr);
  EXPECT_NE(rect_with_text(&g_gui, "Edit Textures - bay scenery"), nullptr);
  EXPECT_STREQ(field("Max Alt")->text, "200.00");
  EXPECT_STREQ(field("Index")->text, "0");
  ASSERT_TRUE(tree.exists("scenery/bay/txt.bmp"));
  EXPECT_EQ(map_cell(10, 10), 1);
  EXPECT_TRUE(d.volume_texture);
  EXPECT_TRUE(d.texture_effect);
}

TEST_F(TextureEditor, APictureChosenUnderTheSetToolIsPaintedAndSaved) {
  open(14);
  click_tip("Set Texture");
  click_in_root(g_gui, rect_with_text(&g_gui, "2 - rock.jpg"));
  EXPECT_FLOAT_EQ(g_designer_state.texture_amount, 2);
  EXPECT_STREQ(field("Texture Value")->text, "2.0");
  EXPECT_STREQ(field("Index")->text, "2");
  EXPECT_STREQ(field("Max Alt")->text, "9000.00");
  press_canvas(320, 240);
  click_tip("Save Changes");
  const std::string bmp = tree.read("scenery/bay/txt.bmp");
  // The furthest byte read below is 1078 + 800 + 1 + 20 = 1899, so the file must be longer than
  // that.
  ASSERT_GT(bmp.size(), 1078u + 20 * side + 21);
  EXPECT_EQ(bmp[1078 + 20 * side + 1 + 20], 2);
  // Ten columns away from the stroke the cell keeps its generated grass.
  EXPECT_EQ(bmp[1078 + 20 * side + 1 + 10], 1);
  EXPECT_EQ(g_scene_proxie.status_text, "Textures saved");
}

TEST_F(TextureEditor, ApplyRulesHoldsTheIndexToTheTable) {
  open(14);
  enter_field("Min Alt", "7");
  enter_field("Index", "9");
  click_button("Apply Rules");
  // Index 9 is held to 2, the last of three rows, so the 7 goes to rock and sand's minimum stays
  // 100.
  EXPECT_FLOAT_EQ(g_designer_state.texture_rules[2][0], 7);
  EXPECT_FLOAT_EQ(g_designer_state.texture_rules[0][0], 100);
  struct field_case {
    const char* label;
    const char* typed;
    const char* shown;
  };
  // Each value lies outside its field's range, and the field must show the nearest limit: a brush
  // of 12 becomes 8.
  for (const field_case& c : {field_case{"Brush Size", "0", "1"}, field_case{"Brush Size", "12", "8"},
                              field_case{"Texture Offset", "5", "1.00"}, field_case{"Texture Offset", "0", "0.10"},
                              field_case{"Texture Value", "20", "16.0"}}) {
    enter_field(c.label, c.typed);
    EXPECT_STREQ(field(c.label)->text, c.shown) << c.label << " " << c.typed;
  }
}

TEST_F(TextureEditor, AddAndRemoveAskFirstAndChangeTheTableOnYes) {
  open(14);
  designer_state& d = g_designer_state;
  click_button("Add Texture");
  EXPECT_EQ(g_draw_2d.msgbox_kind, 5);
  EXPECT_EQ(g_draw_2d.msgbox_tag, 3);
  answer(1, "moss.jpg");
  EXPECT_EQ(d.num_textures, 4);
  EXPECT_TRUE(d.textures_changed);
  EXPECT_NE(rect_with_text(&g_gui, "3 - moss.jpg"), nullptr);
  click_button("Remove Texture");
  EXPECT_EQ(g_draw_2d.msgbox_kind, 0);
  EXPECT_EQ(g_draw_2d.msgbox_tag, 2);
  // A refusal leaves all four rows, so the question has to be asked again before the row can go.
  answer(0, "");
  EXPECT_EQ(d.num_textures, 4);
  click_button("Remove Texture");
  answer(1, "");
  EXPECT_EQ(d.num_textures, 3);
  EXPECT_EQ(rect_with_text(&g_gui, "3 - moss.jpg"), nullptr);
  // Undo reads the table again from its file.
  click_button("Add Texture");
  answer(1, "moss.jpg");
  click_tip("Undo Changes");
  EXPECT_EQ(d.num_textures, 3);
  EXPECT_FALSE(d.textures_changed);
}

TEST_F(TextureEditor, GenerateAndClearRedoTheWholeMap) {
  open(14);
  click_button("Clear Mapping");
  EXPECT_EQ(map_cell(10, 10), 0);
  EXPECT_EQ(map_cell(30, 5), 0);
  click_button("Generate Mapping");
  EXPECT_EQ(map_cell(10, 10), 1);
  EXPECT_EQ(map_cell(side - 1, 5), 0);  // the last row stays 0
  // Nothing is written until Save.
  const std::string bmp = tree.read("scenery/bay/txt.bmp");
  // The map was just generated, as the file was at opening, so only clearing it makes memory and
  // file differ; a write here would show.
  click_button("Clear Mapping");
  EXPECT_EQ(tree.read("scenery/bay/txt.bmp"), bmp);
}

TEST_F(TextureEditor, SwitchingEditorsKeepsTheViewPoint) {
  open(13);
  ASSERT_EQ(g_gui.callback, elevation_editor_window_proc);
  click_button("Edit Textures");
  // The click only records the request; dispatch_request() makes the switch, and the new window is
  // laid out before its buttons are clicked.
  EXPECT_EQ(g_draw_2d.g_gui_request, 14);
  g_gui.dispatch_request();
  lay_out_window(&g_gui);
  ASSERT_EQ(g_gui.callback, texture_editor_window_proc);
  EXPECT_NEAR(g_designer_state.view_x, 20, 0.05);
  EXPECT_NEAR(g_designer_state.view_z, 20, 0.05);
  click_button("Edit Elevations");
  g_gui.dispatch_request();
  ASSERT_EQ(g_gui.callback, elevation_editor_window_proc);
  EXPECT_NEAR(g_designer_state.view_x, 20, 0.05);
  EXPECT_NEAR(g_designer_state.view_z, 20, 0.05);
  EXPECT_FALSE(g_designer_state.texture_map);  // the texture editor let go of its map
}

TEST_F(TextureEditor, ARefusedMapIsReplacedInMemoryButItsFileIsLeftAlone) {
  // Must be written before open(), which reads the map. A missing file is created at opening, but
  // this one exists and has to keep its single byte.
  tree.file("scenery/bay/txt.bmp", "B");
  open(14);
  EXPECT_TRUE(logged("txt.bmp is refused"));
  EXPECT_EQ(map_cell(10, 10), 1);  // generated from the rules
  EXPECT_EQ(tree.read("scenery/bay/txt.bmp"), "B");
}

}  // namespace texture_editor_test
