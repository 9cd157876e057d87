// "Vehicle Properties" on the GL device: the vehicle's own picture in the picture rect, the
// compiled-in default picture for a vehicle without one, and the heading drawn with the name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/vehicle_editor_render_fixture.h"

namespace vehicle_properties_render_tests {

constexpr std::uint32_t picture_colour = 0xFFE02010;

class VehiclePropertiesRender : public vehicle_editor_render_test {
 protected:
  void SetUp() override {
    vehicle_editor_render_test::SetUp();
    g_gui.procs.vehicle_properties = vehicle_properties_window_proc;
  }
  // The pixels of a rect of the window, drawn alone.
  static std::vector<std::uint32_t> drawn_in(gui_window* w, const gui_rect& r) {
    const std::vector<std::uint32_t> px = draw_window_alone(w);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    window_pixel(w, r.x1, r.y2, x1, y1, W, H);
    window_pixel(w, r.x2, r.y1, x2, y2, W, H);
    std::vector<std::uint32_t> out;
    for (int y = y1 + 1; y < y2 - 1; ++y)
      for (int x = x1 + 1; x < x2 - 1; ++x) out.push_back(px[static_cast<std::size_t>(y * W + x)]);
    return out;
  }
  static int near_count(const std::vector<std::uint32_t>& px, std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t p : px) n += colour_near(p, colour, 40) ? 1 : 0;
    return n;
  }
};

TEST_F(VehiclePropertiesRender, TheVehiclesPictureOrTheDefaultOneAndItsName) {
  add_vehicle("sloop", {{"vehicle.cfg", "boat [type]\n"}, {"vehicle.jpg", one_colour_jpg(picture_colour)}});
  gui_window* w = open(vehicle_properties_window_proc);
  ASSERT_NE(w, nullptr);
  tick(w);
  const gui_rect* pic = w->find_rect(kind_picture);
  ASSERT_TRUE(pic->picture);
  std::vector<std::uint32_t> shown = drawn_in(w, *pic);
  EXPECT_GT(near_count(shown, picture_colour), static_cast<int>(shown.size()) * 9 / 10);
  const gui_rect* heading = rect_with_text(w, "sloop");
  ASSERT_NE(heading, nullptr);
  const std::vector<std::uint32_t> named = drawn_in(w, *heading);

  // Another vehicle without a picture: the default one, and another name in the heading.
  add_vehicle("launch", {{"vehicle.cfg", "boat [type]\n"}});
  tick(w);
  ASSERT_TRUE(pic->picture) << "the compiled-in picture";
  shown = drawn_in(w, *pic);
  EXPECT_LT(near_count(shown, picture_colour), static_cast<int>(shown.size()) / 10);
  std::uint32_t first = shown.front();
  EXPECT_GT(std::count_if(shown.begin(), shown.end(), [&](std::uint32_t p) { return !colour_near(p, first, 30); }), 100)
      << "a picture, not a plain fill";
  EXPECT_NE(drawn_in(w, *heading), named) << "the heading shows the new name";
}

}  // namespace vehicle_properties_render_tests
