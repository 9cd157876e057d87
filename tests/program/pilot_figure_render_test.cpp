// The hang glider's skinned pilot, end to end: the program starts on the GL device with the bundled
// content, the hang glider is added and seen from the chase camera, and its pilot is drawn under
// the wing; flying, the pilot's hand moves between the bar forward and the bar back as far as the
// generated "pull" set moves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/anim.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/skinned_mesh.h"
#include "support/program_start.h"
#include "vehicle/crew/crew.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

skin_frame* find_bone(gfx::hierarchy_frame* f, const std::string& name) {
  for (; f; f = f->sibling) {
    if (f->name == name) return static_cast<skin_frame*>(f);
    if (skin_frame* found = find_bone(f->first_child, name)) return found;
  }
  return nullptr;
}

class PilotFigureRender : public program_start {
 protected:
  void SetUp() override {
    program_start::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_see_controls_ = g_app.see_controls;
    g_app.see_controls = false;
  }
  void TearDown() override {
    g_app.see_controls = saved_see_controls_;
    program_start::TearDown();
  }
  std::int32_t frame_interval(int i) const override { return i % 3 == 0 ? 16 : 17; }
  std::int32_t draw_interval() const override { return 17; }

 private:
  bool saved_see_controls_ = true;
};

TEST_F(PilotFigureRender, TheChaseCameraShowsTheSkinnedPilotAndItsHandFollowsTheBar) {
  ASSERT_TRUE(g_scene.add_vehicle("hang_glider")) << g_app.log_text;
  const int index = g_scene.vehicle_count - 1;
  vehicle& v = *g_scene.vehicles[static_cast<std::size_t>(index)];
  ASSERT_NE(v.pilot_model, nullptr) << g_app.log_text;
  ASSERT_NE(v.pilot_model->anim_controller, nullptr);
  EXPECT_GT(v.pilot_anim.period(pilot_set::pull), 0);
  g_scene.detach_camera(false);  // out of the launch's cockpit
  g_scene.attach_camera_to_vehicle(index, 1);
  step(30);

  // ---- Drawn: the pixels around the pilot change when the pilot is hidden.
  int x = 0, y = 0;
  ASSERT_EQ(g_scene.main_camera.target, v.view_frame);
  const std::vector<std::uint32_t> with_pilot = draw();
  ASSERT_TRUE(pixel_of(v.pilot_model->get_position(), x, y));
  // Under the wing: the hang point (the body frame's origin) is drawn above the pilot.
  int wing_x = 0, wing_y = 0;
  ASSERT_TRUE(pixel_of(v.body_frame->get_position(), wing_x, wing_y));
  EXPECT_LT(wing_y, y);
  v.pilot_model->enabled = false;
  const std::vector<std::uint32_t> without_pilot = draw();
  v.pilot_model->enabled = true;
  int changed = 0;
  for (int py = std::max(0, y - 30); py < std::min(H, y + 30); ++py)
    for (int px = std::max(0, x - 30); px < std::min(W, x + 30); ++px) {
      const std::uint32_t a = with_pilot[static_cast<std::size_t>(py * W + px)];
      const std::uint32_t b = without_pilot[static_cast<std::size_t>(py * W + px)];
      int d = 0;
      for (int s = 0; s < 24; s += 8) d += std::abs(static_cast<int>(a >> s & 255) - static_cast<int>(b >> s & 255));
      changed += d > 24 ? 1 : 0;
    }
  EXPECT_GT(changed, 20) << "pilot at " << x << ", " << y;

  // ---- Flying on the bar: the hand between bar forward and back.
  skin_frame* hand = find_bone(v.pilot_model->frame_root, "forearm_r");
  ASSERT_NE(hand, nullptr);
  v.visible = 1;
  v.height_above_surface = 200;
  v.vertical_speed = 0;
  v.stick_x_lag = 0;
  v.pilot_anim.state = 3;
  v.pilot_model->blend_animation_sets(v.pilot_anim.index(pilot_set::pull), v.pilot_anim.index(pilot_set::left), 0.5f,
                                      0.5f);
  auto hand_at = [&](float bar) {
    v.stick_y_lag = bar;
    v.animate_hang_glider_pilot();
    return hand->combined_matrix.position();
  };
  const vec3 forward = hand_at(-1), back = hand_at(1);
  // The same set alone at the two ends, on a second copy of the figure.
  CSkinnedMesh* probe = nullptr;
  ASSERT_EQ(create_CSkinnedMesh(v.pilot_frame, probe), gfx::ok);
  ASSERT_EQ(probe->load("pilots\\glider_pilot\\pilot.x"), gfx::ok);
  const int pull = probe->anim_controller->find_set("pull");
  ASSERT_GE(pull, 0);
  probe->select_animation_set(pull);
  const float period = v.pilot_anim.period(pilot_set::pull);
  skin_frame* probe_hand = find_bone(probe->frame_root, "forearm_r");
  ASSERT_NE(probe_hand, nullptr);
  probe->set_time(0.01f * period);
  const vec3 set_forward = probe_hand->combined_matrix.position();
  probe->set_time(0.99f * period);
  const vec3 set_back = probe_hand->combined_matrix.position();
  delete_frame(probe);
  const float moved = length(back - forward), set_moved = length(set_back - set_forward);
  EXPECT_GT(set_moved, 0.05f);
  EXPECT_NEAR(moved, set_moved, 0.05f * set_moved + 0.005f);
}

}  // namespace
