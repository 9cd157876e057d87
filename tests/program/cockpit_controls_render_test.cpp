// The mouse on the launch's cockpit controls, end to end: the program starts on the GL device
// with the bundled content aboard the launch, the view is turned down to the throttle lever with
// the view keys, and the main window's mouse messages take the lever, drag it (it turns in the
// picture) and let it go; a press on the open sea takes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/hierarchy.h"
#include "support/app_fixture.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;
namespace {

constexpr int throttle_slot = 48, helm_slot = 22;

class CockpitControlsEndToEnd : public program_start {
 protected:
  CockpitControlsEndToEnd() { windowed_mouse_ = true; }

  // 60 frames a second.
  std::int32_t frame_interval(int i) const override { return i % 3 == 0 ? 16 : 17; }
  std::int32_t draw_interval() const override { return 17; }

  // The middle of the lever's knob: the vertices farthest from its pivot.
  static vec3 knob_of(mesh& lever) {
    const gfx::mesh_data& data = lever.model->data();
    const vec3 pivot = lever.get_position();
    std::vector<vec3> points;
    float reach = 0;
    for (std::uint32_t i = 0; i < data.vertex_count(); ++i) {
      vec3 p{};
      lever.local_to_world(p, data.position(i));
      points.push_back(p);
      reach = std::max(reach, length(p - pivot));
    }
    vec3 sum{0, 0, 0};
    int n = 0;
    for (const vec3& p : points)
      if (length(p - pivot) > 0.75f * reach) sum = sum + p, ++n;
    return n ? sum * (1.0f / static_cast<float>(n)) : pivot;
  }
  // A rectangle of the screen, clipped to it.
  struct screen_box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
    int pixels() const { return x1 < x0 || y1 < y0 ? 0 : (x1 - x0 + 1) * (y1 - y0 + 1); }
    // The same size on the wider side of the screen, a box's width away.
    screen_box beside(int width) const {
      const int w = x1 - x0 + 1;
      screen_box b = *this;
      if (x0 > width - 1 - x1) b.x0 = x0 - 2 * w, b.x1 = x0 - w - 1;
      else b.x0 = x1 + w + 1, b.x1 = x1 + 2 * w;
      b.x0 = std::max(b.x0, 0);
      b.x1 = std::min(b.x1, width - 1);
      return b;
    }
  };
  // Where a mesh is drawn: the box around its projected vertices.
  screen_box box_of(mesh& m) const {
    const gfx::mesh_data& data = m.model->data();
    screen_box b{W, H, -1, -1};
    camera& c = g_scene.main_camera;
    const mat4 to_clip = c.view_matrix(true) * c.projection;
    for (std::uint32_t i = 0; i < data.vertex_count(); ++i) {
      vec3 p{};
      m.local_to_world(p, data.position(i));
      const vec4 clip = transform(p, to_clip);
      if (clip.w <= 0) continue;
      const int x = static_cast<int>(std::floor((clip.x / clip.w * 0.5f + 0.5f) * W));
      const int y = static_cast<int>(std::floor((0.5f - clip.y / clip.w * 0.5f) * H));
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
    b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0), b.x1 = std::min(b.x1, W - 1), b.y1 = std::min(b.y1, H - 1);
    return b;
  }
  // Pixels of the box whose colour moved by more than 24 over the three channels.
  int changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, const screen_box& box) const {
    int n = 0;
    for (int y = box.y0; y <= box.y1; ++y)
      for (int x = box.x0; x <= box.x1; ++x) {
        const std::uint32_t p = a[static_cast<std::size_t>(y * W + x)], q = b[static_cast<std::size_t>(y * W + x)];
        int d = 0;
        for (int s = 0; s < 24; s += 8) d += std::abs(static_cast<int>(p >> s & 255) - static_cast<int>(q >> s & 255));
        n += d > 24 ? 1 : 0;
      }
    return n;
  }
};

TEST_F(CockpitControlsEndToEnd, ThePressTakesTheThrottleLeverTheDragStepsItAndTheSeaTakesNothing) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  ASSERT_STREQ(launch->name, "launch");
  ASSERT_EQ(g_scene.main_camera.parent, launch->view_frame);
  // The model's named parts went into their slots when the vehicle loaded.
  auto* model = dynamic_cast<hierarchy*>(launch->model);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(launch->part_frames[throttle_slot], model->find_mesh("thrott"));
  EXPECT_EQ(launch->part_frames[helm_slot], model->find_mesh("stwheel"));
  auto* lever = dynamic_cast<mesh*>(launch->part_frames[throttle_slot]);
  ASSERT_NE(lever, nullptr);
  ASSERT_NE(lever->model, nullptr);
  step(5);

  // ---- Look down at the lever, press on its knob and drag 30 pixels up.
  look_at(knob_of(*lever));
  int x = 0, y = 0;
  ASSERT_TRUE(pixel_of(knob_of(*lever), x, y)) << "the lever is out of the cockpit's view";
  ASSERT_GE(y, 30);
  const std::vector<std::uint32_t> still = draw();
  const screen_box lever_box = box_of(*lever);
  ASSERT_GT(lever_box.pixels(), 0) << "the lever is not drawn in the cockpit's view";
  const float before = launch->throttle;
  ASSERT_LE(before, 0.9f);
  mouse(msg::left_down, mouse_flag_left, x, y);
  EXPECT_TRUE(g_scene_proxie.control_picked);
  EXPECT_EQ(launch->selected_control, 2);
  EXPECT_STREQ(launch->control_name, "Throttle");
  mouse(msg::mouse_move, mouse_flag_left, x, y - 30);
  EXPECT_FLOAT_EQ(launch->throttle, before + 0.1f);
  EXPECT_EQ(launch->throttle_set, 1);
  mouse(msg::mouse_move, mouse_flag_left, x, y - 33);  // 3 pixels more: no second step
  EXPECT_FLOAT_EQ(launch->throttle, before + 0.1f);

  // ---- Drawn again after the parts' next tick (30 ms): the lever has turned, so the picture
  // inside its box changed; a box of the same size beside it, over the dashboard and the boat
  // around it, barely did in those two frames.
  step(2);
  const std::vector<std::uint32_t> moved = draw();
  const screen_box beside = lever_box.beside(W);
  ASSERT_GT(beside.pixels(), 0);
  const int lever_changed = changed(still, moved, lever_box), beside_changed = changed(still, moved, beside);
  EXPECT_GE(lever_changed * 10, lever_box.pixels()) << lever_changed << " of " << lever_box.pixels();
  EXPECT_GE(lever_changed, 20);
  EXPECT_LE(beside_changed * 20, beside.pixels()) << beside_changed << " of " << beside.pixels();

  // ---- The release ends the selection; the throttle stays where the drag left it.
  mouse(msg::left_up, 0, x, y - 33);
  EXPECT_FALSE(g_scene_proxie.control_picked);
  EXPECT_EQ(launch->selected_control, 0);
  EXPECT_EQ(launch->throttle_set, 0);
  EXPECT_FLOAT_EQ(launch->throttle, before + 0.1f);

  // ---- Back to the view ahead, a press on the open sea 150 m off the bow takes nothing, and
  // the drag after it moves nothing.
  key(vk::numpad0 + 5);
  step(25);
  now_ += 1000;  // not a double click
  const float heading = launch->mass_frame->get_heading();
  vec3 sea = launch->mass_frame->get_position() + vec3{std::sin(heading), 0, std::cos(heading)} * 150.0f;
  g_scene_proxie.water_height(sea.x, sea.z, sea.y);
  ASSERT_TRUE(pixel_of(sea, x, y)) << "the sea ahead is out of the cockpit's view";
  const float throttle = launch->throttle;
  mouse(msg::left_down, mouse_flag_left, x, y);
  EXPECT_FALSE(g_scene_proxie.control_picked);
  EXPECT_EQ(launch->selected_control, 0);
  mouse(msg::mouse_move, mouse_flag_left, x, y - 100);
  EXPECT_EQ(launch->throttle, throttle);
  mouse(msg::left_up, 0, x, y - 100);
}

}  // namespace
