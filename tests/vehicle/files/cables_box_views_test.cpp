// cables.cfg, box.cfg and views.cfg: the default mooring points and the file made from them, the
// box read, written and reset, the viewpoints in model units, their list edits, and the moves of
// the eye point.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "scene_graph/mesh.h"
#include "support/vehicle_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

// Each test puts text in the tug's folder, calls a reader or writer on the fixture's vehicle, then
// checks the fields, the file and the log. Files outlive a call within a test, so the order of
// steps matters: a read that finds no cables.cfg leaves one behind for the next read.
class CablesBoxViews : public vehicle_files_test {
 protected:
  // Sets only the model's box, which the default mooring points are computed from, so it has to
  // come before read_cables_cfg.
  void box(vec3 low, vec3 high) {
    v->model->box_min = low;
    v->model->box_max = high;
  }
  // The next read computes the defaults and writes them again.
  void forget_cables() const {
    std::filesystem::remove(tree().root() + "/vehicles/tug/cables.cfg");
    // The removal bypasses the platform layer, so its listings are dropped too.
    platform::forget_listings();
  }
  // Counts line ends, so a last line without one would not be counted.
  static int lines_of(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }
};

TEST_F(CablesBoxViews, WithoutCablesCfgTheDefaultPointsAreWrittenForTheNextLoad) {
  box({-2, -1, -5}, {2, 3, 5});
  v->read_cables_cfg();
  // A quarter of the 4 m beam, on the negative side; z below is 0.85 x the half length of 5.
  EXPECT_FLOAT_EQ(v->cable_points[0].x, -1);
  EXPECT_FLOAT_EQ(v->cable_points[0].y, 0.8f);  // main_gear_y + half beam
  EXPECT_FLOAT_EQ(v->cable_points[0].z, 4.25f);
  EXPECT_FLOAT_EQ(v->cable_points[13].x, 0.5f);
  EXPECT_FLOAT_EQ(v->cable_points[13].z, -4.25f);
  const std::string text = folder_text("cables.cfg");
  EXPECT_EQ(lines_of(text), 14);
  EXPECT_EQ(text.substr(0, 18), "-1.00  0.80  4.25\n");
  // The next load reads the file, whatever the box says now.
  v->cable_points[0] = {9, 9, 9};
  // Computing the defaults again would give x = -10 and z = 42.5 from this box, so -1 and 4.25 can
  // only come from the file.
  box({-20, -1, -50}, {20, 3, 50});
  v->read_cables_cfg();
  EXPECT_FLOAT_EQ(v->cable_points[0].x, -1);
  EXPECT_FLOAT_EQ(v->cable_points[0].z, 4.25f);
  // Neither the missing file nor writing the defaults is reported.
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(CablesBoxViews, TheTowAndHookPointsComeFromTheSettingsOrTheElements) {
  const struct {
    const char* what;
    bool catamaran;
    float width, boat_alt;
    float deck;  // h
  } decks[] = {{"catamaran", true, 10, 0.5f, 0.5f}, {"monohull", false, 4, 2, 0}, {"wide monohull", false, 8, 1, 1}};
  for (const auto& d : decks) {
    SCOPED_TRACE(d.what);
    fresh_vehicle();
    // The pass before wrote its defaults; left in place, they would be read instead of this row's
    // values.
    forget_cables();
    box({-d.width / 2, 0, -6}, {d.width / 2, 2, 4});
    v->has_catamaran = d.catamaran;
    v->boat_alt = d.boat_alt;
    v->cable_y = 2;
    v->read_cables_cfg();
    EXPECT_FLOAT_EQ(v->cable_points[8].x, 0);
    EXPECT_FLOAT_EQ(v->cable_points[8].y, 2 - d.deck);
    // The box's middle is at z = -1, yet z stays 0: a point from the settings is not shifted by
    // it, unlike the hook element's below.
    EXPECT_FLOAT_EQ(v->cable_points[8].z, 0);
  }
  fresh_vehicle();
  forget_cables();
  box({-2, 0, -6}, {2, 2, 4});  // middle z = -1
  v->boat_alt = 0.2f;           // h = 0.25 x 4 - 0.2 = 0.8
  v->boat_cgy = 0.5f;
  v->root_element = new element;
  v->hook_element = v->root_element->add_point(1, 0.5f, -3, element_kind::hook, "hook");
  v->read_cables_cfg();
  EXPECT_FLOAT_EQ(v->cable_points[9].x, 1);
  EXPECT_FLOAT_EQ(v->cable_points[9].y, 0.5f - 0.8f + 0.5f);
  // The element's -3 plus the box's middle, -1.
  EXPECT_FLOAT_EQ(v->cable_points[9].z, -4);
  // No tow element and no [cable_x..z]: the table's point.
  EXPECT_FLOAT_EQ(v->cable_points[8].z, 0.85f * 5 - 1);
}

TEST_F(CablesBoxViews, AShortOrDamagedCablesFileKeepsTheRest) {
  box({-2, -1, -5}, {2, 3, 5});
  file("cables.cfg", "1 2 3\n4 5\n");
  v->read_cables_cfg();
  EXPECT_FLOAT_EQ(v->cable_points[0].z, 3);
  EXPECT_FLOAT_EQ(v->cable_points[1].y, 5);
  EXPECT_FLOAT_EQ(v->cable_points[1].z, 4.25f);  // missing: the default stays
  file("cables.cfg", "1 2 3\n4 nan 6\n7 8 9\n");
  v->read_cables_cfg();
  EXPECT_FLOAT_EQ(v->cable_points[1].x, 4);
  // The earlier read left 5 here, so 0.8 shows that each read starts from the defaults again.
  EXPECT_FLOAT_EQ(v->cable_points[1].y, 0.8f);
  // Reading stops at the bad value: the good third line is not used, and its point keeps the
  // default -1 instead of 7.
  EXPECT_FLOAT_EQ(v->cable_points[2].x, -1);
  EXPECT_TRUE(logged("a value that is no usable number")) << g_app.log_text;
  // A file too large to read is not replaced by the defaults.
  const std::string huge(std::size_t{1} << 21, ' ');
  file("cables.cfg", huge);
  v->read_cables_cfg();
  EXPECT_EQ(folder_text("cables.cfg").size(), huge.size());
}

TEST_F(CablesBoxViews, TheBoxIsSavedLoadedAndReset) {
  box({-2, -1, -5}, {2, 3, 5});
  ASSERT_TRUE(v->write_box_cfg());
  EXPECT_EQ(folder_text("box.cfg"), "-2.00 -1.00 -5.00\n 2.00  3.00  5.00\n");

  file("box.cfg", "-3 -1 -6\n3 4.5 6\n");
  v->view_count = 5;
  v->current_view = 2;
  v->read_box_cfg();
  // A new box empties the viewpoint list and goes back to the first view.
  EXPECT_EQ(v->view_count, 0);
  EXPECT_EQ(v->current_view, 0);
  EXPECT_FLOAT_EQ(v->model->box_min.z, -6);
  EXPECT_FLOAT_EQ(v->model->box_max.y, 4.5f);
  // The body frame gets the same box as the model.
  EXPECT_FLOAT_EQ(v->body_frame->box_max.y, 4.5f);
  // Reset: the model's own box, and the file is gone.
  mesh* hull = nullptr;
  ASSERT_EQ(create_mesh(v->model, hull), gfx::ok);
  hull->local_box_min = {-1, 0, -2};
  hull->local_box_max = {1, 1, 2};
  v->delete_box_cfg();
  EXPECT_FLOAT_EQ(v->model->box_min.z, -2);
  EXPECT_FLOAT_EQ(v->model->box_max.y, 1);
  EXPECT_FALSE(folder_has("box.cfg"));
  // A short file changes only the corners it gives.
  file("box.cfg", "-7 -8\n");
  v->read_box_cfg();
  EXPECT_FLOAT_EQ(v->model->box_min.x, -7);
  EXPECT_FLOAT_EQ(v->model->box_min.z, -2);
  // Without a model: nothing.
  frame* model = v->model;
  v->model = nullptr;
  EXPECT_FALSE(v->write_box_cfg());
  v->view_count = 3;
  v->read_box_cfg();
  // With no model the read returns before it clears the viewpoints.
  EXPECT_EQ(v->view_count, 3);
  v->model = model;
  std::filesystem::remove(tree().root() + "/vehicles/tug/box.cfg");
  // A folder that bears the file's name makes opening it for writing fail.
  tree().folder("vehicles/tug/box.cfg/keep");
  EXPECT_FALSE(v->write_box_cfg());
  EXPECT_TRUE(logged("box.cfg cannot be written")) << g_app.log_text;
}

TEST_F(CablesBoxViews, ViewpointsAreInModelUnitsInTheFile) {
  v->scale_factor = 0.5f;
  file("views.cfg", "2\n2 4 6\n-1 0.5 3\n");
  v->read_views_cfg();
  ASSERT_EQ(v->view_count, 2);
  // Reading multiplies by scale_factor, 2 x 0.5 = 1, and writing divides by it, so the text comes
  // back unchanged.
  EXPECT_FLOAT_EQ(v->views[0].x, 1);
  EXPECT_FLOAT_EQ(v->views[0].y, 2);
  EXPECT_FLOAT_EQ(v->views[0].z, 3);
  ASSERT_TRUE(v->write_views_cfg());
  EXPECT_EQ(folder_text("views.cfg"), "2\n2 4 6\n-1 0.5 3\n");

  std::string seventy = "70\n";
  for (int i = 0; i < 70; ++i) seventy += "1 2 3\n";
  // A point counts only when all three numbers are usable, and reading ends at the first that is
  // not. The empty file's row checks the count alone, since an empty text is found in any log.
  const struct {
    const char* what;
    std::string text;
    int count;
    const char* log;
  } cases[] = {
      {"a count past the table", seventy, 64, "70 viewpoints"},
      {"a negative count", "-2\n1 1 1\n", 0, "-2 viewpoints"},
      {"fewer points than counted", "3\n1 1 1\n2 2\n", 1, "1 of 3 viewpoints read"},
      {"not a number", "2\n1 1 1\n2 inf 2\n", 1, "no usable number"},
      {"no count", "many\n1 1 1\n", 0, "no whole number"},
      {"empty", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each row, so that a message from the row before cannot satisfy this one.
    g_app.log_text.clear();
    file("views.cfg", c.text);
    v->read_views_cfg();
    EXPECT_EQ(v->view_count, c.count);
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
}

TEST_F(CablesBoxViews, TheViewpointListIsEditedAndTheEyeMoves) {
  v->camera_x = 0.5f;
  v->camera_y = 1.5f;
  v->view_frame->set_position(1, 2, 3);
  v->add_view();
  EXPECT_EQ(v->view_count, 0);  // another player's vehicle
  v->user_controlled = 1;
  for (int i = 0; i < 70; ++i) {
    v->view_frame->set_position(static_cast<float>(i), 0, 0);
    v->add_view();
  }
  // Adding stops at 63, one short of the 64 a file can fill.
  EXPECT_EQ(v->view_count, 63);
  EXPECT_FLOAT_EQ(v->views[62].x, 62);

  // Entries 0 to 4 still hold their own index as x, which shows below how deleting entry 1 moves
  // the later ones down.
  v->view_count = 5;
  v->delete_view(1);
  EXPECT_EQ(v->view_count, 4);
  EXPECT_FLOAT_EQ(v->views[1].x, 2);
  EXPECT_FLOAT_EQ(v->views[3].x, 4);
  // With four views left, 4 is the first index past the end; it and -1 change nothing.
  v->delete_view(4);
  v->delete_view(-1);
  EXPECT_EQ(v->view_count, 4);

  v->move_camera_to_view(2);
  EXPECT_FLOAT_EQ(v->view_frame->get_local_x(), 3);
  EXPECT_EQ(v->current_view, 2);
  // An index outside the list, even one within the table such as 4, puts the eye at camera_x and
  // camera_y and selects view 0.
  for (int index : {64, 4, -1}) {
    v->move_camera_to_view(index);
    EXPECT_FLOAT_EQ(v->view_frame->get_local_x(), 0.5f);
    EXPECT_FLOAT_EQ(v->view_frame->get_local_y(), 1.5f);
    EXPECT_EQ(v->current_view, 0);
  }

  v->cable_points[13] = {4, 5, 6};
  v->move_camera_to_cable(13);
  EXPECT_FLOAT_EQ(v->view_frame->get_local_z(), 6);
  // The points run from 0 to 13, so 14 falls back to the default eye point.
  v->move_camera_to_cable(14);
  EXPECT_FLOAT_EQ(v->view_frame->get_local_x(), 0.5f);
  box({-2, -1, -5}, {2, 3, 5});
  // 0 takes the eye to the box's low z and 1 to its high z.
  v->move_camera_to_box_eye(0);
  EXPECT_FLOAT_EQ(v->view_frame->get_local_z(), -5);
  v->move_camera_to_box_eye(1);
  EXPECT_FLOAT_EQ(v->view_frame->get_local_z(), 5);
}

}  // namespace
