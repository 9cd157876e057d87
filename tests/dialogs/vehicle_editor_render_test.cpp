// The vehicle editor's windows on the GL device: the chosen body's picture drawn in the new-vehicle
// window, and "Save Vehicle" writing the vehicle's picture through the off-screen model picture,
// which the window then shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/vehicle_editor_fixture.h"
#include "gui/d3d_font.h"
#include "platform/gfx/image.h"
#include "support/gl_fixture.h"

namespace vehicle_editor_render_tests {

// Checks two vehicle editor windows by what reaches the screen or the disk, on a real 640 x 480 GL
// device. The class adds the device, its overlay states and the fonts to the window fixture, and
// takes them down again before the device goes. One test samples the drawn picture rect for a
// known colour; the other saves a vehicle and decodes the file that was written.
constexpr int W = 640, H = 480;
// An opaque red. The checks allow a tolerance of 40 because jpg is lossy and does not give the
// exact value back.
constexpr std::uint32_t picture_colour = 0xFFE02010;

class VehicleEditorRender : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    g_app.device = open_gl_test_device(W, H);
    // The skip leaves SetUp here, before the states and fonts that need a device, but TearDown
    // still runs, which is why it tests the device before releasing font textures.
    if (!g_app.device) GTEST_SKIP() << "no X display";
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.alpha_limit = 255;
    g_draw_2d.create_fonts();
  }
  void TearDown() override {
    g_gui.clear();
    if (g_app.device) {
      for (d3d_font* f : g_draw_2d.font_set_1) if (f) f->release_texture();
      for (d3d_font* f : g_draw_2d.font_set_2) if (f) f->release_texture();
    }
    g_app.clear_texture_cache();
    vehicle_editor_test::TearDown();
    g_app.device.reset();  // before its window goes
    close_gl_test_windows();
  }
  // A picture file of one colour.
  void picture(const std::string& path) const {
    const std::vector<std::uint32_t> px(32 * 32, picture_colour);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::jpg, px.data(), 32, 32, bytes));
    tree.file(path, std::string(bytes.begin(), bytes.end()));
  }
  // The pixel under a point of a rect of the window, drawn alone.
  static std::uint32_t drawn_at(gui_window* w, const gui_rect& r, float fx, float fy) {
    const std::vector<std::uint32_t> px = draw_window_alone(w);
    int x = 0, y = 0;
    window_pixel(w, r.x1 + fx * (r.x2 - r.x1), r.y1 + fy * (r.y2 - r.y1), x, y, W, H);
    return px[static_cast<std::size_t>(y * W + x)];
  }
};

TEST_F(VehicleEditorRender, TheChosenBodysPictureIsShown) {
  component("body_small");
  picture("components/body_small.jpg");
  component("hull_body");
  gui_window* w = open(new_vehicle_window_proc);
  ASSERT_NE(w, nullptr);
  const gui_rect* pic = w->find_rect(kind_picture);
  ASSERT_TRUE(pic->picture) << "the first body's picture";
  EXPECT_TRUE(colour_near(drawn_at(w, *pic, 0.5f, 0.5f), picture_colour, 40));
  click_line(w->child_at(2), 1);
  EXPECT_STREQ(pic->text, "hull_body");
  EXPECT_FALSE(pic->picture) << "hull_body has no picture";
  EXPECT_FALSE(colour_near(drawn_at(w, *pic, 0.5f, 0.5f), picture_colour, 40));
}

TEST_F(VehicleEditorRender, SaveVehicleWritesThePictureTheWindowShows) {
  component("hull_body");
  add_vehicle("raft", {{"components.cfg", "hull_body 0 0 0\n"}});
  gui_window* w = open(add_components_window_proc);
  ASSERT_NE(w, nullptr);
  tick(w);
  press(w, "Save Vehicle");
  ASSERT_TRUE(tree.exists("vehicles/raft/vehicle.jpg")) << g_app.log_text;
  const std::string bytes = tree.read("vehicles/raft/vehicle.jpg");
  std::vector<std::uint32_t> argb;
  gfx::image_info info;
  std::string error;
  // Decoding shows that the file holds a complete image, which its existence alone would not.
  ASSERT_TRUE(gfx::decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, argb, info, error))
      << error;
  EXPECT_EQ(info.width, 512);
  EXPECT_EQ(info.height, 512);
  const gui_rect* pic = w->find_rect(kind_picture);
  EXPECT_TRUE(pic->picture) << "the saved picture shown";
  EXPECT_STREQ(pic->text, "hull_body");
}

}  // namespace vehicle_editor_render_tests
