// The mouse on the launch's cockpit controls, end to end: the program starts on the GL device
// with the bundled content aboard the launch, the view is turned down to the throttle lever with
// the view keys, and the main window's mouse messages take the lever, drag it and let it go; a
// press on the open sea takes nothing.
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
#include "support/program_folder.h"
#include "support/temp_tree.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;
namespace {

constexpr int window_width = 320, window_height = 240;
constexpr int throttle_slot = 48, helm_slot = 22;

class CockpitControlsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The laid-out runtime folder, copied: the run writes its settings and last position there.
    tree_ = std::make_unique<temp_tree>();
    ASSERT_EQ(copy_program_folder(tree_->root(), {"Kestrel Bay.txt"}), "");
    forget_listings();

    shutdown_windows();
    if (!init_windows(window_backend::sdl)) GTEST_SKIP() << "no X display";
    g_app.backend = gfx::backend::gl;
    saved_windowed_ = g_app.windowed;
    g_app.windowed = true;  // the mouse reads its position from the messages
    register_window_class("Quelmar", main_wnd_proc, program_icon_id);
    g_app.main_window = create_window("Quelmar", "Quelmar", style_overlapped_window, 0, 0, window_width,
                                      window_height);
    ASSERT_NE(g_app.main_window, nullptr);
    show_window(g_app.main_window, show_command::show);
    client_size(g_app.main_window, W, H);

    // The injected clock: 60 frames a second, whatever the machine manages.
    scene_proxie& w = g_scene_proxie;
    saved_clock_ = w.clock_source;
    saved_tick_ = w.last_tick;
    now_ = w.last_tick + 1000;
    w.clock_source = [this] { return now_; };
    started_ = g_scene.start();
    ASSERT_TRUE(started_) << g_app.log_text;
    g_input_manager.init_keyboard_actions();
    g_scene.resume_last_position();
  }
  void TearDown() override {
    reset_input_state();
    if (started_) g_scene.shutdown();
    shutdown_windows();
    g_app.main_window = nullptr;
    g_app.windowed = saved_windowed_;
    if (saved_clock_) {
      g_scene_proxie.clock_source = saved_clock_;
      g_scene_proxie.last_tick = saved_tick_;
    }
    tree_.reset();
  }

  // Frame updates without drawing, 16 or 17 ms apart.
  void step(int frames) {
    for (int i = 0; i < frames; ++i) {
      now_ += i % 3 == 0 ? 16 : 17;
      g_scene.frame_move();
    }
  }
  static void key(int code) { main_wnd_proc(g_app.main_window, msg::key_down, static_cast<std::uintptr_t>(code), 0); }
  static void mouse(std::uint32_t message, std::uintptr_t buttons, int x, int y) {
    main_wnd_proc(g_app.main_window, message, buttons, static_cast<std::intptr_t>((y << 16) | x));
  }
  // Where a world point is drawn with the main camera's matrices; false behind the camera or off
  // the screen.
  bool pixel_of(const vec3& p, int& x, int& y) const {
    camera& c = g_scene.main_camera;
    const vec4 clip = transform(p, c.view_matrix(true) * c.projection);
    if (clip.w <= 0) return false;
    x = static_cast<int>(std::floor((clip.x / clip.w * 0.5f + 0.5f) * W));
    y = static_cast<int>(std::floor((0.5f - clip.y / clip.w * 0.5f) * H));
    return x >= 0 && x < W && y >= 0 && y < H;
  }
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
  // The view keys turn the cockpit's view until the point is drawn near the middle of the screen.
  void look_at(const vec3& p) {
    for (int round = 0; round < 3; ++round) {
      camera& c = g_scene.main_camera;
      const mat4& m = c.world;
      const vec3 d = p - m.position();
      const float ahead = dot(d, m.forward());
      const int down = static_cast<int>(std::lround(std::atan2(-dot(d, m.up()), ahead) / 0.1f));
      const int right = static_cast<int>(std::lround(std::atan2(dot(d, m.right()), ahead) / 0.1f));
      if (down == 0 && right == 0) return;
      for (int i = 0; i < std::abs(down); ++i) key(vk::numpad0 + (down > 0 ? 2 : 8));
      for (int i = 0; i < std::abs(right); ++i) key(vk::numpad0 + (right > 0 ? 6 : 4));
      step(25);  // the view eases a quarter of the way a frame
    }
  }

  int W = 0, H = 0;
  std::int32_t now_ = 0;

 private:
  std::unique_ptr<temp_tree> tree_;
  std::function<std::int32_t()> saved_clock_;
  std::int32_t saved_tick_ = 0;
  bool started_ = false;
  bool saved_windowed_ = true;
};

TEST_F(CockpitControlsEndToEnd, ThePressTakesTheThrottleLeverTheDragStepsItAndTheSeaTakesNothing) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  ASSERT_STREQ(launch->name, "launch");
  ASSERT_EQ(g_scene.main_camera.parent, launch->view_frame);
  // The model's named parts go into their slots when the vehicle loads; until the part frames
  // are gathered there, the test finds the launch's helm and lever by their names.
  if (!launch->part_frames[throttle_slot]) {
    auto* model = dynamic_cast<hierarchy*>(launch->model);
    ASSERT_NE(model, nullptr);
    launch->part_frames[throttle_slot] = model->find_mesh("thrott");
    launch->part_frames[helm_slot] = model->find_mesh("stwheel");
  }
  auto* lever = dynamic_cast<mesh*>(launch->part_frames[throttle_slot]);
  ASSERT_NE(lever, nullptr);
  ASSERT_NE(lever->model, nullptr);
  step(5);

  // ---- Look down at the lever, press on its knob and drag 30 pixels up.
  look_at(knob_of(*lever));
  int x = 0, y = 0;
  ASSERT_TRUE(pixel_of(knob_of(*lever), x, y)) << "the lever is out of the cockpit's view";
  ASSERT_GE(y, 30);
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
