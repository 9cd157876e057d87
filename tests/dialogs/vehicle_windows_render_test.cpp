// The vehicle selection windows and the gallery on the GL device, worked through the toolkit's
// mouse messages: the picture rect in the colours of the chosen vehicle's vehicle.jpg (the
// default picture for one without), each gallery cell showing its own vehicle, and after a wheel
// notch column 1's pictures in column 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/vehicle_windows_fixture.h"
#include "platform/gfx/image.h"
#include "support/gl_overlay_fixture.h"

namespace vehicle_windows_render_tests {

constexpr int W = 640, H = 480;

class VehicleWindowsRender : public gl_overlay_test<vehicle_windows_test, W, H> {
 protected:
  void SetUp() override {
    g_gui.procs.vehicle_gallery = vehicle_gallery_window_proc;
    gl_overlay_test::SetUp();
  }
  // The vehicle's folder with a vehicle.jpg of one colour.
  void picture_of(const std::string& name, std::uint32_t colour) const {
    const std::vector<std::uint32_t> px(32 * 32, colour);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::jpg, px.data(), 32, 32, bytes));
    tree.file("vehicles/" + name + "/vehicle.jpg", std::string(bytes.begin(), bytes.end()));
    platform::forget_listings();
  }
  // The share of the pixels in the middle of a box of the window (its units) near a colour.
  static double share_near(gui_window* w, const std::vector<std::uint32_t>& px, float x1, float y1, float x2, float y2,
                           std::uint32_t colour) {
    int ax = 0, ay = 0, bx = 0, by = 0;
    window_pixel(w, x1, y2, ax, ay, W, H);
    window_pixel(w, x2, y1, bx, by, W, H);
    int n = 0, near = 0;
    for (int y = std::max(ay, 0); y < std::min(by, H); ++y)
      for (int x = std::max(ax, 0); x < std::min(bx, W); ++x, ++n)
        near += colour_near(px[static_cast<std::size_t>(y * W + x)], colour, 40) ? 1 : 0;
    return n ? static_cast<double>(near) / n : 0;
  }
  static double rect_share(gui_window* w, const gui_rect& r, std::uint32_t colour) {
    return share_near(w, draw_window_alone(w), r.x1, r.y1, r.x2, r.y2, colour);
  }
  // The pixels of the lower half of a rect (below its caption).
  static std::vector<std::uint32_t> lower_half(gui_window* w, const gui_rect& r) {
    const std::vector<std::uint32_t> px = draw_window_alone(w);
    int ax = 0, ay = 0, bx = 0, by = 0;
    window_pixel(w, r.x1, 0.5f * (r.y1 + r.y2), ax, ay, W, H);
    window_pixel(w, r.x2, r.y1, bx, by, W, H);
    std::vector<std::uint32_t> out;
    for (int y = ay + 1; y < by - 1; ++y)
      for (int x = ax + 1; x < bx - 1; ++x) out.push_back(px[static_cast<std::size_t>(y * W + x)]);
    return out;
  }
};

TEST_F(VehicleWindowsRender, TheSelectionWindowsShowTheChosenVehiclesPicture) {
  constexpr std::uint32_t red = 0xFFE02010, green = 0xFF20C040;
  const vehicle_windows_support::index_entry installed[] = {{"sloop", 11, 9}, {"jeep", 10, 4}, {"tug", 11, 30}};
  set_index(installed, std::size(installed));
  picture_of("sloop", red);
  picture_of("jeep", green);
  tree.folder("vehicles/tug");  // no picture: the default one
  const struct {
    const char* window;
    gui_window_proc proc;
  } windows[] = {{"Select Vehicles", select_vehicles_window_proc}, {"Select Vehicle", select_vehicle_window_proc}};
  const struct {
    const char* line;
    double red, green;  // least share of each colour; below 0.1 when 0
  } lines[] = {{"sloop", 0.8, 0}, {"jeep", 0, 0.8}, {"tug", 0, 0}, {"sloop", 0.8, 0}};
  std::vector<std::uint32_t> default_picture;
  for (const auto& win : windows) {
    SCOPED_TRACE(win.window);
    gui_window* w = open(win.proc);
    ASSERT_NE(w, nullptr);
    const gui_rect* pic = picture(w);
    for (const auto& l : lines) {
      SCOPED_TRACE(l.line);
      click_line_text(available(w), l.line);
      ASSERT_STREQ(pic->text, l.line);
      ASSERT_TRUE(pic->picture);
      for (const auto& [colour, least] : {std::pair{red, l.red}, std::pair{green, l.green}}) {
        const double share = rect_share(w, *pic, colour);
        if (least > 0) {
          EXPECT_GT(share, least) << std::hex << colour;
        } else {
          EXPECT_LT(share, 0.1) << std::hex << colour;
        }
      }
      if (std::string(l.line) == "tug") {
        default_picture = lower_half(w, *pic);
        const std::uint32_t first = default_picture.front();
        EXPECT_GT(std::count_if(default_picture.begin(), default_picture.end(),
                                [&](std::uint32_t p) { return !colour_near(p, first, 30); }),
                  100)
            << "a picture, not a plain fill";
      }
    }
    if (win.proc == select_vehicles_window_proc) {
      // A class without vehicles: the same default picture and an empty caption.
      click_line_text(classes(w), "Submarine");
      EXPECT_STREQ(pic->text, "");
      EXPECT_EQ(lower_half(w, *pic), default_picture);
    }
    g_gui.close_child(win.proc);
  }
}

// A readme line longer than the description's column goes on in the rows below instead of being
// cut at its edge: its ink fills several times the rows of a one-word readme.
TEST_F(VehicleWindowsRender, DescriptionsWrapWithinTheirColumn) {
  const vehicle_windows_support::index_entry installed[] = {{"sloop", 11, 9}, {"jeep", 10, 4}};
  set_index(installed, std::size(installed));
  std::string long_line;
  for (int i = 0; i < 40; ++i) long_line += "word" + std::to_string(i) + " ";
  tree.file("vehicles/sloop/readme.txt", long_line + "\n");
  tree.file("vehicles/jeep/readme.txt", "Jeep\n");
  platform::forget_listings();
  // The rows of the description's area with ink on them.
  auto inked_rows = [](gui_window* w) {
    const std::vector<std::uint32_t> px = draw_window_alone(w);
    gui_window* text = w->find_child(style_text_window);
    const gui_rect* area = text ? text->find_rect(kind_text_area) : nullptr;
    if (!area) return -1;
    int ax = 0, ay = 0, bx = 0, by = 0;
    window_pixel(text, area->x1, area->y2, ax, ay, W, H);
    window_pixel(text, area->x2, area->y1, bx, by, W, H);
    const std::uint32_t paper = px[static_cast<std::size_t>((by - 2) * W + bx - 2)];
    int rows = 0;
    for (int y = std::max(ay + 2, 0); y < std::min(by - 2, H); ++y) {
      bool ink = false;
      for (int x = std::max(ax + 2, 0); x < std::min(bx - 2, W) && !ink; ++x)
        ink = !colour_near(px[static_cast<std::size_t>(y * W + x)], paper, 60);
      rows += ink ? 1 : 0;
    }
    return rows;
  };
  for (gui_window_proc proc : {select_vehicles_window_proc, select_vehicle_window_proc}) {
    gui_window* w = open(proc);
    ASSERT_NE(w, nullptr);
    click_line_text(available(w), "jeep");
    const int one_row = inked_rows(w);
    ASSERT_GT(one_row, 0);
    click_line_text(available(w), "sloop");
    EXPECT_GE(inked_rows(w), 3 * one_row);
    g_gui.close_child(proc);
  }
}

TEST_F(VehicleWindowsRender, EachGalleryCellShowsItsVehicleAndAScrollMovesThePicturesAColumn) {
  // Eight vehicles of eight colours: columns 0 and 1 full, 2 and 3 empty.
  const std::vector<std::uint32_t> colours = {0xFFE02010, 0xFF20C040, 0xFF2040E0, 0xFFE0E020,
                                              0xFFE020E0, 0xFF20E0E0, 0xFFF08020, 0xFF8020C0};
  std::vector<std::string> names;
  std::vector<vehicle_windows_support::index_entry> entries;
  for (std::size_t i = 0; i < colours.size(); ++i) names.push_back("boat" + std::to_string(i));
  for (std::size_t i = 0; i < names.size(); ++i) {
    picture_of(names[i], colours[i]);
    entries.push_back({names[i].c_str(), 11, 8});
  }
  set_index(entries.data(), entries.size());
  gui_window* w = open(vehicle_gallery_window_proc);
  ASSERT_NE(w, nullptr);
  tick(w);
  // The colour each cell shows, by the entry it should show (-1: none of the eight).
  const auto check_cells = [&](const int (&shown)[4][4]) {
    const std::vector<std::uint32_t> px = draw_window_alone(w);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        float x = 0, y = 0;
        gallery_cell_middle(row, column, x, y);
        // The lower middle of the cell, clear of its caption at the top, of the window's title
        // across the middle row and of the frame.
        const float hx = 0.05f * g_draw_2d.screen_scale_x, bottom = y - 0.1f * g_draw_2d.screen_scale_y;
        const float y1 = bottom + 0.02f * g_draw_2d.screen_scale_y, y2 = bottom + 0.07f * g_draw_2d.screen_scale_y;
        const int entry = shown[row][column];
        for (int k = 0; k < 8; ++k) {
          const double share = share_near(w, px, x - hx, y1, x + hx, y2, colours[static_cast<std::size_t>(k)]);
          if (k == entry) {
            EXPECT_GT(share, 0.9) << names[static_cast<std::size_t>(k)];
          } else {
            EXPECT_LT(share, 0.1) << names[static_cast<std::size_t>(k)];
          }
        }
      }
  };
  const int first_page[4][4] = {{0, 4, -1, -1}, {1, 5, -1, -1}, {2, 6, -1, -1}, {3, 7, -1, -1}};
  check_cells(first_page);
  wheel_over(w, false);
  ASSERT_EQ(vehicle_windows::gallery_first_entry(), 4);
  const int scrolled[4][4] = {{4, -1, -1, -1}, {5, -1, -1, -1}, {6, -1, -1, -1}, {7, -1, -1, -1}};
  check_cells(scrolled);
  wheel_over(w, true);
  check_cells(first_page);
}

}  // namespace vehicle_windows_render_tests
