// The three point editors worked through the main window's mouse messages on a vehicle of the
// program's scene: a held slider moves the eye frame at the cube of its deflection and its release
// stores the point, list lines move the eye, the buttons write box.cfg, cables.cfg and views.cfg,
// "Load Box" reads the box alone and "Reset Box" asks first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "vehicle/record/vehicle_load.h"

namespace point_editor_windows_test {

TEST(PointEditorNudge, MovesAtTheCubeOfTheDeflection) {
  // The deflection s is (slider - 127.5) / 127.5 and the speed is 10 times its cube in metres per
  // second: 191.25 gives s = 0.5 and 0.125 * 10 = 1.25. In the last row s is 0.011, just outside
  // the dead zone, and the 1.3e-5 m it gives is still more than the tolerance.
  const struct {
    float slider, seconds, metres;
  } cases[] = {
      {255, 1, 10},                 // the end held 1 s: 10 m
      {0, 1, -10},
      {191.25f, 1, 1.25f},          // half way: 1.25 m/s
      {255, 0.02f, 0.2f},           // one frame of 20 ms
      {127.5f + 1.27f, 1, 0},       // |s| <= 0.01: nothing
      {127.5f - 1.27f, 1, 0},
      {127.5f + 1.4f, 1, 1.4f / 127.5f * 1.4f / 127.5f * 1.4f / 127.5f * 10},
  };
  for (const auto& c : cases) EXPECT_NEAR(point_editors::nudge(c.slider, c.seconds), c.metres, 1e-5f) << c.slider;
}

TEST(PointEditorNudge, PointsAreKeptWithinTenKilometres) {
  // Each axis is limited by itself and keeps its sign, so a good z survives beside two bad
  // neighbours.
  const vec3 p = point_editors::clamped_point({12000, -25000, 3});
  EXPECT_FLOAT_EQ(p.x, 10000);
  EXPECT_FLOAT_EQ(p.y, -10000);
  EXPECT_FLOAT_EQ(p.z, 3);
  // NaN compares false with both limits, so it needs a case of its own: it becomes 0.
  EXPECT_FLOAT_EQ(point_editors::clamped_point({NAN, 1, 2}).x, 0);
}

// Shared setup for the three editors: a ketch with a box whose corners differ on every axis, so
// that a point stored into the wrong corner or axis shows up.
class PointEditor : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    g_gui.procs.bounding_box = bounding_box_window_proc;
    g_gui.procs.docking_points = docking_points_window_proc;
    g_gui.procs.vehicle_views = vehicle_views_window_proc;
    saved_seconds_ = g_scene_proxie.frame_seconds.load();
    v = &add_vehicle("ketch", {});
    v->model->box_min = {-1, -0.5f, -4};
    v->model->box_max = {1, 2, 4};
    v->camera_x = 0.1f, v->camera_y = 1.2f, v->camera_z = 0.3f;
  }
  // hold_for overwrites the frame time for the whole program, so it is put back before the base
  // class clears up.
  void TearDown() override {
    g_scene_proxie.frame_seconds = saved_seconds_;
    vehicle_editor_test::TearDown();
  }
  static gui_window* list_of(gui_window* w) { return w->find_child(style_list); }
  // The sliders stand in child order x, y, z, so axis is 0, 1 or 2. Only horizontal sliders are
  // counted, and null comes back if there are too few.
  static gui_window* slider(gui_window* w, int axis) {
    int n = 0;
    for (int i = 1; i <= w->child_count; ++i)
      if (gui_window* c = w->child_at(i); c && c->style == style_slider_h && n++ == axis) return c;
    return nullptr;
  }
  // A missing title bar or a null text becomes an empty string, so a comparison fails cleanly
  // instead of reading through null.
  static std::string title(const gui_window* w) {
    const gui_rect* t = w->find_rect(kind_title_bar);
    return t && t->text ? t->text : "";
  }
  // The slider held at `value` for `frames` frames of `seconds` each, then let go.
  void hold_for(gui_window* w, int axis, float value, int frames, float seconds) {
    // The frame time must be set before the layouts, as each one moves the eye by nudge(value,
    // seconds). The distance is the speed times frames times seconds, and the point itself is
    // stored only by the release.
    g_scene_proxie.frame_seconds = seconds;
    hold_slider(slider(w, axis), value);
    for (int i = 0; i < frames; ++i) lay_out_window(w);
    let_go();
  }
  // The local position is in the same coordinates as the vehicle's points, so the two can be
  // compared directly even when the vehicle stands elsewhere.
  vec3 eye() const { return v->view_frame->get_local_position(); }
  std::string folder_file(const char* name) const { return tree.read(std::string("vehicles/ketch/") + name); }

  vehicle* v = nullptr;

 private:
  float saved_seconds_ = 0;
};

TEST_F(PointEditor, AHeldSliderMovesTheEyeAndItsReleaseStoresTheSelectedDockPoint) {
  gui_window* w = open(docking_points_window_proc);
  lay_out_window(w);
  EXPECT_EQ(title(w), "Dock Points - ketch");
  // The dock points share this flag with the views window; closing the window has to clear it.
  EXPECT_TRUE(g_vehicle_draw_steps.views_window_open);
  ASSERT_EQ(lines(list_of(w)).size(), 14u);
  EXPECT_EQ(line_text(list_of(w), 13), "Point - 14");
  // The point is set before the click, because selecting the line is what carries the eye to it.
  v->cable_points[4] = {2, 1, -3};
  click_line(list_of(w), 4);
  EXPECT_FLOAT_EQ(eye().x, 2);
  // The x slider at its right end for one second in ten frames: 10 m along x.
  hold_for(w, 0, 255, 10, 0.1f);
  // Ten frames of 0.1 s at 10 m/s add 10 m to the starting 2.
  EXPECT_NEAR(eye().x, 12, 1e-3f);
  EXPECT_NEAR(v->cable_points[4].x, 12, 1e-3f);
  EXPECT_FLOAT_EQ(v->cable_points[4].z, -3);
  EXPECT_FLOAT_EQ(slider(w, 0)->slider_value(), 127.5f) << "sprung back";
  // Half way on z: 1.25 m in a second.
  hold_for(w, 2, 191.25f, 4, 0.25f);
  EXPECT_NEAR(v->cable_points[4].z, -3 + 1.25f, 0.02f);
  g_gui.close_child(docking_points_window_proc);
  EXPECT_FALSE(g_vehicle_draw_steps.views_window_open);
}

TEST_F(PointEditor, TheBoxStoresIntoItsMinimumOnlyForTheFirstLineOrNone) {
  gui_window* w = open(bounding_box_window_proc);
  lay_out_window(w);
  EXPECT_EQ(title(w), "Bounding Box - ketch");
  EXPECT_TRUE(g_vehicle_draw_steps.box_window_open);
  EXPECT_EQ(list_of(w)->selected_list_index(), 1) << "Box Maximum selected";
  EXPECT_FLOAT_EQ(eye().y, 2) << "the eye at the maximum";
  // Half a second at 10 m/s lifts the maximum from 2 to 7 and must leave the minimum alone.
  hold_for(w, 1, 255, 5, 0.1f);
  EXPECT_NEAR(v->model->box_max.y, 7, 1e-3f);
  EXPECT_FLOAT_EQ(v->model->box_min.y, -0.5f);
  click_line(list_of(w), 0);
  EXPECT_FLOAT_EQ(eye().z, -4);
  // The left end runs backwards: 0.2 s at -10 m/s takes z from -4 to -6.
  hold_for(w, 2, 0, 2, 0.1f);
  EXPECT_NEAR(v->model->box_min.z, -6, 1e-3f);
  // No line selected: the minimum.
  list_of(w)->select_list_line(-1);
  hold_for(w, 0, 255, 1, 0.1f);
  EXPECT_NEAR(v->model->box_min.x, 0, 1e-3f) << "-1 from the minimum's eye plus 1 m";
  g_gui.close_child(bounding_box_window_proc);
  EXPECT_FALSE(g_vehicle_draw_steps.box_window_open);
}

TEST_F(PointEditor, APointFarOutIsStoredAtTenKilometres) {
  gui_window* w = open(docking_points_window_proc);
  lay_out_window(w);
  click_line(list_of(w), 0);
  // The eye is put beyond the limit directly, as the slider would need many frames to get there.
  v->view_frame->set_position(25000, 1, 1);
  g_app.log_text.clear();
  // A centred slider moves nothing, so this hold tests the release alone: it stores the eye's
  // position, with x cut from 25000 to 10000.
  hold_for(w, 1, 127.5f, 1, 0.1f);
  EXPECT_FLOAT_EQ(v->cable_points[0].x, 10000);
  EXPECT_NE(g_app.log_text.find("stored at the limit"), std::string::npos) << g_app.log_text;
}

TEST_F(PointEditor, ViewsAddUpToSixtyThreeAndDeleteTheSelectedLine) {
  v->user_controlled = 1;
  v->view_count = 2;
  v->views[0] = {1, 1, 1};
  v->views[1] = {2, 2, 2};
  gui_window* w = open(vehicle_views_window_proc);
  lay_out_window(w);
  EXPECT_EQ(title(w), "Views for - ketch");
  EXPECT_EQ(lines(list_of(w)), (std::vector<std::string>{"Viewpoint 1", "Viewpoint 2"}));
  // The click does two things: it makes the line the vehicle's current view and moves the eye to
  // that view's point.
  click_line(list_of(w), 1);
  EXPECT_EQ(v->current_view, 1);
  EXPECT_FLOAT_EQ(eye().x, 2);
  press(w, "Add position");
  // The list is counted only after another layout, which brings its lines into step with the
  // vehicle's view count.
  lay_out_window(w);
  EXPECT_EQ(v->view_count, 3);
  EXPECT_EQ(list_of(w)->count_list_lines(), 3);
  click_line(list_of(w), 2);
  press(w, "Delete position");
  lay_out_window(w);
  EXPECT_EQ(v->view_count, 2) << "the last line deleted";
  EXPECT_EQ(list_of(w)->count_list_lines(), 2);
  // The count is forced to the limit instead of pressing the button sixty times; a further add
  // must change nothing.
  v->view_count = 63;
  press(w, "Add position");
  EXPECT_EQ(v->view_count, 63) << "no 64th";
}

// The three view buttons move the main camera round the vehicle: into its cockpit, behind it
// chasing, and watching it from where the camera stands (and back to the chase).
TEST_F(PointEditor, PilotChaseAndRemoteViewPlaceTheMainCamera) {
  camera& c = g_scene.main_camera;
  // The vehicle is moved away from the origin and its world placement updated before the buttons
  // place the camera relative to it.
  v->mass_frame->set_position(30, 0, 40);
  v->mass_frame->update_world();
  c.set_position(0, 10, 0);
  gui_window* w = open(vehicle_views_window_proc);
  lay_out_window(w);
  press(w, "Pilot View");
  EXPECT_EQ(c.parent, v->view_frame) << "in the cockpit";
  EXPECT_EQ(v->cockpit_view, 1);
  press(w, "Chase View");
  // Chasing does not attach the camera: it loses its parent and follows the view frame as its
  // target instead.
  EXPECT_FALSE(c.is_attached());
  EXPECT_TRUE(c.is_chasing());
  EXPECT_EQ(c.target, v->view_frame);
  EXPECT_EQ(g_scene.current_vehicle, v) << "still the vehicle's";
  press(w, "Remote View");
  EXPECT_FALSE(c.is_chasing());
  EXPECT_TRUE(c.look_at_target) << "watching it from where the camera stands";
  EXPECT_EQ(c.target, v->view_frame);
  // A second press of the same button toggles from watching back to chasing.
  press(w, "Remote View");
  EXPECT_TRUE(c.is_chasing());
  press(w, "Pilot View");
  EXPECT_EQ(c.parent, v->view_frame) << "from the chase back into the cockpit";
  // Without a current vehicle the buttons leave the free camera alone.
  g_scene.detach_camera(false);
  ASSERT_EQ(g_scene.current_vehicle, nullptr);
  for (const char* b : {"Pilot View", "Chase View", "Remote View"}) {
    press(w, b);
    EXPECT_FALSE(c.is_attached()) << b;
    EXPECT_EQ(c.target, nullptr) << b;
  }
}

TEST_F(PointEditor, TheFilesHoldTheirPoints) {
  v->scale_factor = 0.5f;
  v->user_controlled = 1;
  v->view_count = 1;
  v->views[0] = {1, 2, 3};
  for (int i = 0; i < vehicle::mooring_points; ++i) v->cable_points[i] = {static_cast<float>(i), 0.5f, -1.25f};
  gui_window* w = open(vehicle_views_window_proc);
  press(w, "Save positions");
  // The views are divided by the scale factor on saving: 1 2 3 at 0.5 is written as 2 4 6, after a
  // line with the count.
  EXPECT_EQ(folder_file("views.cfg"), "1\n2 4 6\n");
  g_gui.close_child(vehicle_views_window_proc);

  w = open(docking_points_window_proc);
  press(w, "Save positions");
  const std::string cables = folder_file("cables.cfg");
  // The cables are written unscaled, three columns of five characters with a space between. A row
  // is 18 characters with its line end, so 36 cover the first two.
  EXPECT_EQ(cables.substr(0, 36), " 0.00  0.50 -1.25\n 1.00  0.50 -1.25\n");
  EXPECT_EQ(std::count(cables.begin(), cables.end(), '\n'), 14);
  g_gui.close_child(docking_points_window_proc);

  w = open(bounding_box_window_proc);
  press(w, "Save Box");
  // The box is unscaled as well, with the minimum on the first line and the maximum on the second.
  EXPECT_EQ(folder_file("box.cfg"), "-1.00 -0.50 -4.00\n 1.00  2.00  4.00\n");
}

TEST_F(PointEditor, LoadBoxReadsTheBoxAloneSoTheViewsSurviveASave) {
  // The file differs from the box set up in the fixture, so the new numbers can only have come
  // from the load.
  tree.file("vehicles/ketch/box.cfg", "-2 -1 -5\n2 3 5\n");
  v->user_controlled = 1;
  v->view_count = 2;
  v->views[0] = {1, 1, 1};
  v->views[1] = {2, 2, 2};
  gui_window* w = open(bounding_box_window_proc);
  press(w, "Load Box");
  EXPECT_FLOAT_EQ(v->model->box_min.x, -2);
  EXPECT_FLOAT_EQ(v->model->box_max.z, 5);
  EXPECT_EQ(v->view_count, 2);
  g_gui.close_child(bounding_box_window_proc);
  w = open(vehicle_views_window_proc);
  // Saving after the load proves that the two views in memory were not replaced along with the
  // box.
  press(w, "Save positions");
  EXPECT_EQ(folder_file("views.cfg"), "2\n1 1 1\n2 2 2\n");
}

TEST_F(PointEditor, ResetBoxAsksBeforeItDeletesBoxCfg) {
  tree.file("vehicles/ketch/box.cfg", "-2 -1 -5\n2 3 5\n");
  gui_window* w = open(bounding_box_window_proc);
  press(w, "Reset Box");
  ASSERT_TRUE(box_open());
  EXPECT_TRUE(tree.exists("vehicles/ketch/box.cfg")) << "nothing deleted before the answer";
  // "No" must keep the file, so the button is pressed a second time to reach the "Yes" branch.
  answer("No");
  EXPECT_TRUE(tree.exists("vehicles/ketch/box.cfg"));
  press(w, "Reset Box");
  answer("Yes");
  EXPECT_FALSE(tree.exists("vehicles/ketch/box.cfg"));
}

TEST_F(PointEditor, ASaveThatCannotBeWrittenIsLoggedAndLeavesTheFolder) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(tree.root()) / "vehicles" / "ketch";
  // A folder that is not empty takes the file's name, so box.cfg can neither be opened for writing
  // nor simply replaced.
  fs::create_directories(folder / "box.cfg" / "in_the_way");
  // The folder was made directly through std::filesystem, so listings remembered from before must
  // not be relied on.
  platform::forget_listings();
  g_app.log_text.clear();
  gui_window* w = open(bounding_box_window_proc);
  press(w, "Save Box");
  EXPECT_FALSE(g_app.log_text.empty());
  EXPECT_TRUE(fs::is_directory(folder / "box.cfg"));
}

TEST_F(PointEditor, AVehicleInTheSameSlotRebuildsTheListAndNoneEmptiesIt) {
  v->view_count = 1;
  gui_window* w = open(vehicle_views_window_proc);
  lay_out_window(w);
  EXPECT_EQ(list_of(w)->count_list_lines(), 1);
  g_scene.remove_vehicle(0);
  vehicle& other = add_vehicle("yawl", {});
  // The new vehicle takes over slot 0, so comparing the index alone would not notice the change;
  // the title and the list must still be rebuilt.
  ASSERT_EQ(other.vehicle_index, 0);
  other.view_count = 3;
  lay_out_window(w);
  EXPECT_EQ(title(w), "Views for - yawl");
  EXPECT_EQ(list_of(w)->count_list_lines(), 3);
  g_scene.current_vehicle = nullptr;
  lay_out_window(w);
  EXPECT_EQ(title(w), "Vehicle Views");
  EXPECT_EQ(list_of(w)->count_list_lines(), 0);
  // The window is still open here, but without a vehicle the flag is cleared all the same.
  EXPECT_FALSE(g_vehicle_draw_steps.views_window_open);
}

}  // namespace point_editor_windows_test
