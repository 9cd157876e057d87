// The vehicle gallery worked as a user works it: scrolling 18 entries by the wheel and the slider,
// one column loaded a scroll (a counting loader), "Empty" cells, reopening at the start, and a
// pressed picture replacing the user's vehicle (16 then 15), except one a network player drives;
// a vehicle that does not load leaves the user's vehicle where it was.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialogs/vehicles/vehicle_windows_fixture.h"

namespace vehicle_gallery_tests {

class VehicleGallery : public vehicle_windows_test {
 protected:
  void SetUp() override {
    vehicle_windows_test::SetUp();
    g_gui.procs.vehicle_gallery = vehicle_gallery_window_proc;
    saved_loader_ = vehicle_windows::gallery_picture_loader();
    vehicle_windows::gallery_picture_loader() = [this](const std::string& path, gfx::texture_ptr& out) {
      loaded.push_back(path);
      return saved_loader_(path, out);
    };
    names.clear();
    for (int i = 0; i < 18; ++i) names.push_back("v" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    std::vector<vehicle_windows_support::index_entry> entries;
    for (const std::string& n : names) {
      entries.push_back({n.c_str(), 11, 8});
      types[n] = vehicle_type::boat;
    }
    set_index(entries.data(), entries.size());
    g_app.wheel_taken = false;
  }
  void TearDown() override {
    vehicle_windows::gallery_picture_loader() = saved_loader_;
    g_app.wheel_taken = false;
    vehicle_windows_test::TearDown();
  }
  gui_window* open_gallery() {
    gui_window* w = open(vehicle_gallery_window_proc);
    EXPECT_NE(w, nullptr);
    tick(w);  // the first tick loads the cells
    lay_out_window(w);
    return w;
  }
  // The 16 cells in the window's order of rects (row by row as laid out, whatever the rotation):
  // the caption of the cell at row r, column j.
  static std::string caption_at(gui_window* w, int row, int column) {
    lay_out_window(w);
    const float W = g_draw_2d.screen_scale_x;
    float x = 0, y = 0;
    gallery_cell_middle(row, column, x, y);
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r && r->kind == kind_picture && r->x1 < x && x < r->x2 && r->y1 < y &&
                                             y < r->y2 && r->x2 - r->x1 < 0.5f * W)
        return r->text ? r->text : "";
    return "?";
  }
  static void click_cell(gui_window* w, int row, int column) {
    lay_out_window(w);
    float x = 0, y = 0;
    gallery_cell_middle(row, column, x, y);
    click_at(w, x, y);
  }
  static void wheel(gui_window* w, bool up) { wheel_over(w, up); }
  std::vector<std::string> column(gui_window* w, int j) {
    std::vector<std::string> out;
    for (int r = 0; r < 4; ++r) out.push_back(caption_at(w, r, j));
    return out;
  }

  std::vector<std::string> names;
  std::vector<std::string> loaded;

 private:
  std::function<bool(const std::string&, gfx::texture_ptr&)> saved_loader_;
};

TEST_F(VehicleGallery, ScrollsByColumnsToTheLastFullColumnLoadingOneColumnAStep) {
  gui_window* w = open_gallery();
  EXPECT_EQ(loaded.size(), 16u);
  EXPECT_EQ(loaded.front(), "vehicles\\v00\\vehicle.jpg");
  EXPECT_EQ(column(w, 0), (std::vector<std::string>{"v00", "v01", "v02", "v03"}));
  EXPECT_EQ(column(w, 3), (std::vector<std::string>{"v12", "v13", "v14", "v15"}));
  // Only the column that comes into view is loaded: entries 16 and 17, then nothing (empty cells),
  // and the last step, which moves two entries, reloads the four cells that now show 14 to 17.
  const struct {
    int first;
    std::size_t loads;
  } steps[] = {{4, 2}, {8, 0}, {12, 0}, {14, 4}, {14, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.first);
    loaded.clear();
    g_app.wheel_taken = false;
    wheel(w, false);
    EXPECT_TRUE(g_app.wheel_taken);
    EXPECT_EQ(vehicle_windows::gallery_first_entry(), s.first);
    EXPECT_EQ(caption_at(w, 0, 0), names[static_cast<std::size_t>(s.first)]);
    EXPECT_EQ(loaded.size(), s.loads);
  }
  EXPECT_EQ(column(w, 0), (std::vector<std::string>{"v14", "v15", "v16", "v17"}));
  EXPECT_EQ(column(w, 1), (std::vector<std::string>{"Empty", "Empty", "Empty", "Empty"}));
  // Back one column: the pictures of 14 to 17 move to column 1, only column 0 is loaded.
  loaded.clear();
  wheel(w, true);
  EXPECT_EQ(vehicle_windows::gallery_first_entry(), 10);
  EXPECT_EQ(column(w, 0), (std::vector<std::string>{"v10", "v11", "v12", "v13"}));
  EXPECT_EQ(column(w, 1), (std::vector<std::string>{"v14", "v15", "v16", "v17"}));
  EXPECT_EQ(loaded, (std::vector<std::string>{"vehicles\\v10\\vehicle.jpg", "vehicles\\v11\\vehicle.jpg",
                                              "vehicles\\v12\\vehicle.jpg", "vehicles\\v13\\vehicle.jpg"}));
}

TEST_F(VehicleGallery, TheSliderStepsByColumnsAndReopeningStartsAgain) {
  gui_window* w = open_gallery();
  gui_window* slider = w->last_child();
  EXPECT_EQ(slider->slider_value(), 0) << "the thumb at the first column";
  // Dragged to the end and back: one column a move of the thumb, up to the last full column and
  // back to the first (the step count never below 0).
  for (const auto& [value, first] : {std::pair{255.0f, 14}, std::pair{0.0f, 0}}) {
    for (int i = 0; i < 8; ++i) {
      hold_slider(slider, value);
      let_go();
      tick(w, 2);
    }
    EXPECT_EQ(vehicle_windows::gallery_first_entry(), first) << value;
  }
  hold_slider(slider, 255);
  let_go();
  tick(w, 2);
  EXPECT_EQ(vehicle_windows::gallery_first_entry(), 4);
  g_gui.close_child(vehicle_gallery_window_proc);
  loaded.clear();
  w = open_gallery();
  EXPECT_EQ(vehicle_windows::gallery_first_entry(), 0);
  EXPECT_EQ(caption_at(w, 0, 0), "v00");
  EXPECT_EQ(loaded.size(), 16u);
  EXPECT_EQ(w->last_child()->slider_value(), 0);
}

TEST_F(VehicleGallery, APressedPictureReplacesTheUsersVehicle) {
  camera_at({40, 2, 60}, 0.3f, 2);
  ASSERT_TRUE(g_scene.add_vehicle("v00"));
  g_scene.attach_camera_to_vehicle(0, 0);
  ASSERT_EQ(g_scene.current_vehicle, &in_slot(0));
  gui_window* w = open_gallery();
  click_cell(w, 1, 1);  // entry 5
  EXPECT_EQ(sent, (std::vector<int>{net::vehicle_removed, net::vehicle_added}));
  EXPECT_EQ(removed_index, std::vector<int>{0});
  ASSERT_EQ(g_scene.vehicle_count, 1);
  EXPECT_STREQ(in_slot(0).name, "v05");
  EXPECT_EQ(g_scene.current_vehicle, &in_slot(0));
  EXPECT_FALSE(w->open);
}

TEST_F(VehicleGallery, AVehicleANetworkPlayerDrivesIsNotRemoved) {
  ASSERT_TRUE(g_scene.add_vehicle("v00"));
  g_scene.current_vehicle = &in_slot(0);
  in_slot(0).net_peer = 2;
  gui_window* w = open_gallery();
  click_cell(w, 0, 1);  // entry 4
  EXPECT_EQ(sent, std::vector<int>{net::vehicle_added});
  ASSERT_EQ(g_scene.vehicle_count, 2);
  EXPECT_STREQ(in_slot(0).name, "v00");
  EXPECT_STREQ(in_slot(1).name, "v04");
}

TEST_F(VehicleGallery, AnEmptyCellOnlyCloses) {
  ASSERT_TRUE(g_scene.add_vehicle("v00"));
  g_scene.current_vehicle = &in_slot(0);
  gui_window* w = open_gallery();
  wheel(w, false);
  wheel(w, false);
  ASSERT_EQ(caption_at(w, 0, 3), "Empty");  // entry 20
  click_cell(w, 0, 3);
  EXPECT_FALSE(w->open);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(g_scene.current_vehicle, &in_slot(0));
}

TEST_F(VehicleGallery, AFolderThatDoesNotLoadLeavesTheUsersVehicleWhereItWas) {
  types.erase("v05");
  camera_at({0, 2, 0}, 0, 2);
  ASSERT_TRUE(g_scene.add_vehicle("v00"));
  vehicle& old = in_slot(0);
  old.mass_frame->set_position(40, 1, 60);
  old.mass_frame->set_orientation(0.8f, 0, 0);
  old.mass_frame->update_world();
  g_scene.attach_camera_to_vehicle(0, 0);
  gui_window* w = open_gallery();
  click_cell(w, 1, 1);  // entry 5, which does not load
  EXPECT_TRUE(w->open);
  EXPECT_EQ(sent, (std::vector<int>{net::vehicle_removed, net::vehicle_added}));
  ASSERT_EQ(g_scene.vehicle_count, 1);
  vehicle& back = in_slot(0);
  EXPECT_STREQ(back.name, "v00");
  EXPECT_EQ(g_scene.current_vehicle, &back);
  EXPECT_NEAR(back.mass_frame->get_x(), 40, 1e-4);
  EXPECT_NEAR(back.mass_frame->get_z(), 60, 1e-4);
  EXPECT_NEAR(back.mass_frame->get_heading(), 0.8f, 1e-4);
  EXPECT_EQ(g_scene_proxie.status_text, "Failed to load v05");
}

TEST_F(VehicleGallery, RegisteredForItsRequestAndKey) {
  g_gui.procs.vehicle_gallery = nullptr;
  g_scene.windows.vehicle_gallery = nullptr;
  link_dialogs();
  EXPECT_EQ(g_gui.procs.vehicle_gallery, vehicle_gallery_window_proc);
  EXPECT_EQ(g_scene.windows.vehicle_gallery, vehicle_gallery_window_proc);
}

}  // namespace vehicle_gallery_tests
