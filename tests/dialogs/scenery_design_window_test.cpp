// Edit Scenery as the GUI root, worked with the toolkit's mouse and key messages: the points X
// that make square cells, the north extent's floor, both overwrite questions, Keep Matrix Size,
// names typed for a new scenery, refused point counts and a corner dragged on the map.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>
#include <string>

#include "design/designer_state.h"
#include "design/scenery_corner.h"
#include "design/scenery_design.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace scenery_design_window_test {

constexpr int wm_char = 258;

class EditScenery : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(640, 480);
    screen_.enter();
    platform::shutdown_windows();
    ASSERT_TRUE(platform::init_windows(platform::window_backend::null));
    saved_box_ = g_gui.procs.message_box;
    saved_scenery_ = g_scene_proxie.scenery_name;
    saved_corner_ = g_scenery_corner;
    g_gui.procs.message_box = message_box_window_proc;
    g_scene_proxie.scenery_name = "isle";
    designer_state& d = g_designer_state;
    d.left_map_x = d.lower_map_y = -0.5f;
    d.right_map_x = d.upper_map_y = 0.5f;
    d.points_x = d.points_y = 4000;
    std::snprintf(d.elevation_name, sizeof d.elevation_name, "matrix");
    tree.folder("scenery/isle");
    g_gui.set_callback(scenery_design_window_proc);
    lay_out_window(&g_gui);
  }
  void TearDown() override {
    g_gui.set_callback(nullptr);
    screen_.leave();
    // The root was the window: the next tests' windows open on a root as it was.
    g_gui.open = true;
    platform::answer_questions(platform::question_answer::user);
    platform::shutdown_windows();
    g_gui.procs.message_box = saved_box_;
    g_scene_proxie.scenery_name = saved_scenery_;
    g_scenery_corner = saved_corner_;
    g_scene_proxie.status_text.clear();
    record_app_test::TearDown();
  }
  // The edit field after the label of that caption.
  static gui_rect* field(const char* caption) {
    for (int i = 1; i < g_gui.rect_count; ++i)
      if (const gui_rect* r = g_gui.rect_at(i); r->text && std::strcmp(r->text, caption) == 0)
        return g_gui.rect_at(i + 1);
    return nullptr;
  }
  static std::string text_of(const char* caption) {
    const gui_rect* f = field(caption);
    return f && f->text ? f->text : "";
  }
  static void type(gui_rect* f, const std::string& text) {
    ASSERT_NE(f, nullptr);
    lay_out_window(&g_gui);
    click_at(&g_gui, 0.5f * (f->x1 + f->x2), 0.5f * (f->y1 + f->y2));
    const std::size_t old = std::strlen(f->text ? f->text : "");
    constexpr int key_right = 39, wm_keydown = 256;
    for (std::size_t i = 0; i < old; ++i) g_gui.handle_key_message(nullptr, wm_keydown, key_right);
    for (std::size_t i = 0; i < old + 2; ++i) g_gui.handle_key_message(nullptr, wm_char, 8);
    for (char c : text) g_gui.handle_key_message(nullptr, wm_char, static_cast<unsigned char>(c));
  }
  static void box(float west, float east, float south, float north, int points_y) {
    type(field("Min East (Left)"), std::to_string(west));
    type(field("Max East (Right)"), std::to_string(east));
    type(field("Min North (Bottom)"), std::to_string(south));
    type(field("Max North (Top)"), std::to_string(north));
    type(field("Number of points Y"), std::to_string(points_y));
  }
  static void press(const char* caption) {
    lay_out_window(&g_gui);
    click_text(&g_gui, caption);
  }
  static gui_window* message() { return g_gui.find_child_by_callback(message_box_window_proc); }
  static void answer(const char* button) {
    gui_window* b = message();
    ASSERT_TRUE(b && b->open);
    lay_out_window(b);
    click_text(b, button);
  }
  static void type_answer(const std::string& text) {
    gui_window* b = message();
    ASSERT_TRUE(b && b->open);
    lay_out_window(b);
    gui_rect* f = b->find_rect(kind_edit_field);
    ASSERT_NE(f, nullptr);
    click_at(b, 0.5f * (f->x1 + f->x2), 0.5f * (f->y1 + f->y2));
    const std::size_t old = std::strlen(f->text ? f->text : "");
    for (std::size_t i = 0; i < old + 2; ++i) g_gui.handle_key_message(nullptr, wm_char, 8);
    for (char c : text) g_gui.handle_key_message(nullptr, wm_char, static_cast<unsigned char>(c));
    click_text(b, "Accept");
  }
  std::uintmax_t size_of(const std::string& path) const { return std::filesystem::file_size(tree.root() + "/" + path); }

  temp_tree tree;

 private:
  main_screen_windows screen_;
  gui_window_proc saved_box_ = nullptr;
  std::string saved_scenery_;
  scenery_corner_drag saved_corner_;
};

TEST_F(EditScenery, ApplyMakesCellsAsWideAsTheyAreHighAndWritesBothFiles) {
  EXPECT_NE(rect_with_text(&g_gui, "Edit Scenery - isle"), nullptr);
  box(10, 12, 40, 41, 1000);
  press("Apply Changes");
  EXPECT_EQ(text_of("Number of points X"), "2000");
  EXPECT_EQ(text_of("Resolution (meter)"), "111.1");
  EXPECT_EQ(size_of("scenery/isle/matrix.bin"), 2000u * 1000u * 2u);
  const elevation_header h = parse_elevation_header(tree.read("scenery/isle/matrix.hdr"), "matrix.hdr");
  ASSERT_TRUE(h.accepted);
  EXPECT_EQ(h.rows, 1000);
  EXPECT_EQ(h.columns, 2000);
  EXPECT_FLOAT_EQ(h.east, 12);
  EXPECT_GE(g_scene_proxie.scenery_count, 1);  // indexed again

  // A north extent under 0.01 degree counts as 0.01 for the columns.
  box(10, 10.5f, 40, 40.001f, 100);
  platform::answer_questions(platform::question_answer::ok);
  press("Apply Changes");
  EXPECT_EQ(text_of("Number of points X"), "5000");
}

TEST_F(EditScenery, TheQuestionsGuardFilesOnDiskAndKeepMatrixSizeRewritesOnlyTheHeader) {
  box(10, 12, 40, 41, 100);
  press("Apply Changes");
  ASSERT_EQ(size_of("scenery/isle/matrix.bin"), 200u * 100u * 2u);
  EXPECT_EQ(g_scene_proxie.status_text, "[matrix.bin] and [matrix.hdr] saved");
  const std::string header = tree.read("scenery/isle/matrix.hdr");

  // Both questions answered Cancel, the grid's first: nothing is written, the status says so and
  // the record keeps the box on disk.
  platform::answer_questions(platform::question_answer::cancel);
  box(10, 11, 40, 41, 50);
  press("Apply Changes");
  EXPECT_EQ(size_of("scenery/isle/matrix.bin"), 200u * 100u * 2u);
  EXPECT_EQ(tree.read("scenery/isle/matrix.hdr"), header);
  ASSERT_EQ(platform::questions_asked().size(), 2u);
  EXPECT_NE(platform::questions_asked()[0].find("Elevation Matrix Exists, do you want to overwrite it ?\n\n"
                                                "The elevation header is written with it."),
            std::string::npos);
  EXPECT_NE(platform::questions_asked()[1].find("Elevation Header Exists, do you want to overwrite it ?"),
            std::string::npos);
  EXPECT_EQ(g_scene_proxie.status_text, "Nothing saved: the elevation files are kept");
  const designer_state& d = g_designer_state;
  EXPECT_FLOAT_EQ(d.right_map_x, 12);
  EXPECT_EQ(d.points_x, 200);
  EXPECT_EQ(d.points_y, 100);

  // The grid agreed to: its header goes with it, unasked.
  platform::answer_questions(platform::question_answer::ok);
  press("Apply Changes");
  EXPECT_EQ(platform::questions_asked().size(), 3u);
  EXPECT_EQ(size_of("scenery/isle/matrix.bin"), 50u * 50u * 2u);
  EXPECT_EQ(parse_elevation_header(tree.read("scenery/isle/matrix.hdr"), "matrix.hdr").columns, 50);
  EXPECT_EQ(g_scene_proxie.status_text, "[matrix.bin] and [matrix.hdr] saved");
  EXPECT_FLOAT_EQ(d.right_map_x, 11);

  // Keep Matrix Size: the grid stays; the header keeps its counts and the east bounds are
  // centred again on square cells.
  press("Keep Matrix Size");
  box(20, 22, 40, 41, 999);
  press("Apply Changes");
  EXPECT_EQ(size_of("scenery/isle/matrix.bin"), 50u * 50u * 2u);
  EXPECT_EQ(g_scene_proxie.status_text, "[matrix.hdr] saved");
  const elevation_header h = parse_elevation_header(tree.read("scenery/isle/matrix.hdr"), "matrix.hdr");
  ASSERT_TRUE(h.accepted);
  EXPECT_EQ(h.rows, 50);
  EXPECT_EQ(h.columns, 50);
  EXPECT_NEAR(h.west, 20.5, 1e-4);
  EXPECT_NEAR(h.east, 21.5, 1e-4);
}

// A grid is never written without a header of its size: where a header alone stands, its question
// says a grid goes with it, and Cancel keeps both out; Keep Matrix Size in a folder without a grid
// writes one of that size with its header.
TEST_F(EditScenery, AGridIsAlwaysWrittenWithItsHeader) {
  const std::string alone = elevation_header_text(0, 0, 1, 1, 7, 7);
  tree.file("scenery/isle/matrix.hdr", alone);
  for (const auto answer : {platform::question_answer::cancel, platform::question_answer::ok}) {
    const bool ok = answer == platform::question_answer::ok;
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    platform::answer_questions(answer);
    box(10, 12, 40, 41, 100);
    press("Apply Changes");
    ASSERT_FALSE(platform::questions_asked().empty());
    EXPECT_NE(platform::questions_asked().back().find("Elevation Header Exists, do you want to overwrite it ?\n\n"
                                                      "A new elevation matrix is written with it."),
              std::string::npos);
    EXPECT_EQ(tree.exists("scenery/isle/matrix.bin"), ok);
    if (!ok) {
      EXPECT_EQ(tree.read("scenery/isle/matrix.hdr"), alone);
      continue;
    }
    EXPECT_EQ(size_of("scenery/isle/matrix.bin"), 200u * 100u * 2u);
    const elevation_header h = parse_elevation_header(tree.read("scenery/isle/matrix.hdr"), "matrix.hdr");
    ASSERT_TRUE(h.accepted);
    EXPECT_EQ(h.rows, 100);
    EXPECT_EQ(h.columns, 200);
  }

  std::filesystem::remove(tree.root() + "/scenery/isle/matrix.bin");
  std::filesystem::remove(tree.root() + "/scenery/isle/matrix.hdr");
  platform::forget_listings();
  g_designer_state.matrix_points_x = 30;
  g_designer_state.matrix_points_y = 20;
  press("Keep Matrix Size");
  box(20, 22, 40, 41, 999);
  press("Apply Changes");
  EXPECT_EQ(size_of("scenery/isle/matrix.bin"), 30u * 20u * 2u);
  const elevation_header h = parse_elevation_header(tree.read("scenery/isle/matrix.hdr"), "matrix.hdr");
  ASSERT_TRUE(h.accepted);
  EXPECT_EQ(h.rows, 20);
  EXPECT_EQ(h.columns, 30);
}

// A new scenery starts from an empty box, not the one shown: its folder is made and nothing is
// written until the user sets a box and applies it.
TEST_F(EditScenery, ATypedNameMakesItsFolderAndHostileOnesAreRefused) {
  box(10, 10.1f, 40, 40.1f, 10);
  press("Apply Changes");
  press("Create New");
  type_answer("my new scenery");
  answer("OK");  // "Scenery [my_new_scenery] created"
  EXPECT_TRUE(tree.exists("scenery/my_new_scenery"));
  EXPECT_FALSE(tree.exists("scenery/my_new_scenery/matrix.hdr"));
  EXPECT_FALSE(tree.exists("scenery/my_new_scenery/matrix.bin"));
  for (const char* caption : {"Min East (Left)", "Max East (Right)", "Max North (Top)", "Min North (Bottom)"})
    EXPECT_EQ(text_of(caption), "") << caption;
  EXPECT_FLOAT_EQ(g_designer_state.right_map_x, 0);
  press("Apply Changes");  // no box yet
  ASSERT_TRUE(message() && message()->open);
  answer("OK");
  EXPECT_FALSE(tree.exists("scenery/my_new_scenery/matrix.hdr"));
  box(20, 20.1f, 50, 50.1f, 10);
  press("Apply Changes");
  const elevation_header h = parse_elevation_header(tree.read("scenery/my_new_scenery/matrix.hdr"), "matrix.hdr");
  ASSERT_TRUE(h.accepted);
  EXPECT_FLOAT_EQ(h.west, 20);
  EXPECT_TRUE(tree.exists("scenery/my_new_scenery/matrix.bin"));

  tree.file("qmr.ini", "settings\n");
  for (const std::string& name : {std::string("..\\..\\qmr"), std::string("a\\b"), std::string(50, 'n')}) {
    SCOPED_TRACE(name);
    press("Create New");
    type_answer(name);
    ASSERT_TRUE(message() && message()->open);
    EXPECT_NE(std::string(g_draw_2d.msgbox_text).find("A scenery name"), std::string::npos);
    answer("OK");
  }
  EXPECT_EQ(tree.read("qmr.ini"), "settings\n");
  EXPECT_STREQ(g_designer_state.scenery_name, "my_new_scenery");
}

TEST_F(EditScenery, PointCountsThatMakeNoGridWriteNothing) {
  for (int points : {0, -5, 100000}) {
    SCOPED_TRACE(points);
    box(10, 12, 40, 41, points);
    press("Apply Changes");
    ASSERT_TRUE(message() && message()->open);
    answer("OK");
    EXPECT_FALSE(tree.exists("scenery/isle/matrix.bin"));
    EXPECT_FALSE(tree.exists("scenery/isle/matrix.hdr"));
  }
}

TEST_F(EditScenery, ACornerDraggedOnTheMapFillsItsFieldsOnTheNextTick) {
  box(10, 12, 40, 41, 1000);
  g_scenery_corner.picked = 4;
  g_scenery_corner.east = 12.5f;
  g_scenery_corner.north = 40.5f;
  g_scenery_corner.bounds_changed = true;
  g_gui.tick();
  EXPECT_EQ(text_of("Max East (Right)"), "12.5000");
  EXPECT_EQ(text_of("Max North (Top)"), "40.5000");
  EXPECT_EQ(text_of("Resolution (meter)"), "55.5600");
  EXPECT_FALSE(g_scenery_corner.bounds_changed);
}

// The design map and the controls leave each other clear, the back button too, on a 4:3 and a
// 5:4 screen (the map once hid the labels' first letters and half the back button at 1280 x 1024,
// and the last field ran into the buttons under it).
TEST_F(EditScenery, TheMapAndTheControlsLeaveEachOtherClear) {
  draw_2d& d = g_draw_2d;
  const float saved_x = d.screen_scale_x, saved_y = d.screen_scale_y;
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 1024}}) {
    SCOPED_TRACE(width);
    d.screen_scale_x = static_cast<float>(width) / 640.0f;
    d.screen_scale_y = static_cast<float>(height) / 480.0f;
    g_gui.set_callback(nullptr);
    g_gui.set_callback(scenery_design_window_proc);
    const float* map = g_situation.map_rect;
    std::vector<const gui_rect*> controls;
    for (int i = 1; i <= g_gui.rect_count; ++i) {
      const gui_rect* r = g_gui.rect_at(i);
      if (r->kind == kind_close_box || r->kind == kind_size_box || !r->visible) continue;
      if (r->x2 - r->x1 >= 2 * d.screen_scale_x) continue;  // the window's own frame
      controls.push_back(r);
    }
    auto name = [](const gui_rect* r) { return std::string(r->text && *r->text ? r->text : "(picture)"); };
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const gui_rect* r = controls[i];
      EXPECT_TRUE(r->x2 <= map[0] || r->x1 >= map[2] || r->y2 <= map[1] || r->y1 >= map[3]) << name(r) << " under the map";
      for (std::size_t k = i + 1; k < controls.size(); ++k) {
        const gui_rect* q = controls[k];
        EXPECT_TRUE(r->x2 <= q->x1 || q->x2 <= r->x1 || r->y2 <= q->y1 || q->y2 <= r->y1) << name(r) << " over " << name(q);
      }
    }
  }
  d.screen_scale_x = saved_x;
  d.screen_scale_y = saved_y;
  g_gui.set_callback(nullptr);
  g_gui.set_callback(scenery_design_window_proc);
}

}  // namespace scenery_design_window_test
