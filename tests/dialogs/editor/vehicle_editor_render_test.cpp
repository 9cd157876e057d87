// The vehicle editor's windows on the GL device: the chosen body's picture drawn in the new-vehicle
// window, and "Save Vehicle" writing the vehicle's picture through the off-screen model picture,
// which the window then shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/vehicle_editor_render_fixture.h"
#include "platform/gfx/image.h"
#include "vehicle/draw/vehicle_draw_pieces.h"

namespace vehicle_editor_render_tests {

constexpr std::uint32_t picture_colour = 0xFFE02010;

class VehicleEditorRender : public vehicle_editor_render_test {
 protected:
  // A picture file of one colour.
  void picture(const std::string& path) const { tree.file(path, one_colour_jpg(picture_colour)); }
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
  ASSERT_TRUE(gfx::decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, argb, info, error))
      << error;
  EXPECT_EQ(info.width, 512);
  EXPECT_EQ(info.height, 512);
  const gui_rect* pic = w->find_rect(kind_picture);
  EXPECT_TRUE(pic->picture) << "the saved picture shown";
  EXPECT_STREQ(pic->text, "hull_body");
}

// The element picked in the list is marked red where the camera sees it, the others yellow; the
// red follows the next pick.
TEST_F(VehicleEditorRender, TheSelectedElementsMarkerIsRedAtItsProjectedPlace) {
  vehicle& v = add_vehicle("cart", {{"elements.cfg",
                                     "body [element]\n1000 [mass]\n2000 [i_xx]\n2000 [i_yy]\n2000 [i_zz]\n\n"
                                     "port_point [element]\n-3 [x]\n1 [y]\n0 [z]\n\n"
                                     "starboard_point [element]\n3 [x]\n-1 [y]\n0 [z]\n\n"}});
  ASSERT_EQ(v.element_count, 3);
  v.root_element->update_world();
  gui_window* w = open(vehicle_elements_window_proc);
  ASSERT_NE(w, nullptr);
  tick(w);
  gfx::device& d = *g_app.device;
  const mat4 view = mat4::look_at_lh({1, 2, -10}, {0, 0, 0}, {0, 1, 0});
  const mat4 projection = mat4::perspective_fov_lh(0.8f, static_cast<float>(W) / H, 1, 100);
  // The overlays drawn alone on black, the colour near each element's projected place.
  auto marker_colours = [&] {
    EXPECT_EQ(d.begin_scene(), gfx::ok);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
    d.set_transform(gfx::ts::view, view);
    d.set_transform(gfx::ts::projection, projection);
    render_overlays(v);
    d.end_scene();
    std::vector<std::uint32_t> px;
    int pw = 0, ph = 0;
    EXPECT_EQ(d.read_back_buffer(px, pw, ph), gfx::ok);
    std::vector<std::string> found;
    for (int i = 1; i < 3; ++i) {
      const vec3 ndc = transform_coord(v.elements[i]->world.position(), view * projection);
      const int cx = static_cast<int>((ndc.x + 1) * 0.5f * W), cy = static_cast<int>((1 - ndc.y) * 0.5f * H);
      bool red = false, yellow = false;
      for (int y = cy - 3; y <= cy + 3; ++y)
        for (int x = cx - 3; x <= cx + 3; ++x) {
          if (x < 0 || y < 0 || x >= pw || y >= ph) continue;
          const std::uint32_t c = px[static_cast<std::size_t>(y * pw + x)];
          red = red || colour_near(c, 0xFFFF0000, 60);
          yellow = yellow || colour_near(c, 0xFFFFFF00, 60);
        }
      found.push_back(red && !yellow ? "red" : yellow && !red ? "yellow" : red ? "both" : "none");
    }
    return found;
  };
  click_line(w->child_at(1), 2);
  ASSERT_EQ(v.selected_element, 2);
  EXPECT_EQ(marker_colours(), (std::vector<std::string>{"yellow", "red"}));
  click_line(w->child_at(1), 1);
  ASSERT_EQ(v.selected_element, 1);
  EXPECT_EQ(marker_colours(), (std::vector<std::string>{"red", "yellow"}));
}

}  // namespace vehicle_editor_render_tests
