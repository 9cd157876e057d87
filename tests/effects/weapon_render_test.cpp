// The weapons drawn by the GL device, pixels against positions worked out here: a laser's beam
// lights the pixels along its projected line up to its spot on a target and none beyond, and a
// scenery weapon shows its wreck once broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "effects/effect_world.h"
#include "effects/ground_weapon.h"
#include "effects/weapon.h"
#include "platform/random.h"
#include "scene_graph/visual.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "support/world_pixels.h"
#include "world/scene_proxie.h"

namespace {

constexpr int W = 96, H = 96;

class WeaponRender : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tree_ = std::make_unique<temp_tree>();
    world_ = std::make_unique<effect_world>();
    scene_proxie& w = g_scene_proxie;
    saved_in_view_ = g_app.always_in_view;
    saved_pass_ = g_app.render_pass;
    saved_resolver_ = w.weapon_hit_resolver;
    g_app.always_in_view = true;
    g_app.render_pass = draw_pass::ordinary;
    saved_filter_ = g_scene_proxie.subset_filter;
    g_scene_proxie.subset_filter = subsets::all;
    projection_ = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 1000.0f);
  }
  void TearDown() override {
    if (!g_app.device) return;
    weapon_.reset();
    owner_.release_children();
    scene_proxie& w = g_scene_proxie;
    w.weapon_hit_resolver = saved_resolver_;
    w.hit_vehicle_frame = nullptr;
    g_app.always_in_view = saved_in_view_;
    g_app.render_pass = saved_pass_;
    g_scene_proxie.subset_filter = saved_filter_;
    g_app.clear_texture_cache();
    world_.reset();
    tree_.reset();
    gl_app_test::TearDown();
  }
  // The program's draw states (lit or not), and the camera at `eye` looking along `forward`.
  void look(const vec3& eye, const vec3& forward, bool lighting) {
    set_world_draw_states(*g_app.device, lighting);
    g_app.device->set_transform(gfx::ts::projection, projection_);
    view_ = mat4::look_at_lh(eye, eye + forward, {0, 1, 0});
    g_app.device->set_transform(gfx::ts::view, view_);
    // The camera's own axes: billboards face it.
    ASSERT_TRUE(inverse(view_, camera_));
    g_scene_proxie.camera_world = &camera_;
  }
  // Where a world point lands on the back buffer, in pixels (x right, y down).
  void project(const vec3& p, float& x, float& y) const {
    const vec3 n = transform_coord(p, view_ * projection_);
    x = (n.x + 1) * 0.5f * W;
    y = (1 - n.y) * 0.5f * H;
  }
  std::uint32_t at(const std::vector<std::uint32_t>& px, const vec3& p) const {
    float x = 0, y = 0;
    project(p, x, y);
    const int ix = std::clamp(static_cast<int>(x), 0, W - 1), iy = std::clamp(static_cast<int>(y), 0, H - 1);
    return px[static_cast<std::size_t>(iy * W + ix)];
  }
  // The back buffer after the node is drawn on black.
  std::vector<std::uint32_t> drawn(frame& root) {
    gfx::device& d = *g_app.device;
    d.begin_scene();
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1, 0);
    root.render();
    d.end_scene();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(d.read_back_buffer(px, w, h), gfx::ok);
    px.resize(static_cast<std::size_t>(W * H));
    return px;
  }
  static bool dark(std::uint32_t c) { return red_of(c) <= 2 && green_of(c) <= 2 && blue_of(c) <= 2; }

  std::unique_ptr<temp_tree> tree_;
  std::unique_ptr<effect_world> world_;
  std::unique_ptr<weapon> weapon_;
  frame owner_;
  mat4 view_ = mat4::identity(), projection_ = mat4::identity(), camera_ = mat4::identity();

 private:
  bool saved_in_view_ = false;
  int saved_pass_ = draw_pass::ordinary;
  int saved_filter_ = subsets::all;
  decltype(scene_proxie::weapon_hit_resolver) saved_resolver_;
};

TEST_F(WeaponRender, ALaserLightsItsLineUpToItsSpotOnATargetAndNothingBeyond) {
  // A laser at the origin along +z, half a metre wide; a target wall 20 m ahead.
  tree_->file("weapons/laser/weapon.cfg", "1 [laser_weapon] 0.5 [laser_width] 5 [burn_time]");
  weapon_ = std::make_unique<weapon>();
  weapon_->name = "laser";
  ASSERT_TRUE(weapon_->load(&owner_));
  constexpr float wall = 20;
  g_scene_proxie.weapon_hit_resolver = [](const vec3& d, const vec3& o, float, float& distance, bool&) {
    if (!(d.z > 0)) return false;
    distance = -(wall - o.z) / d.z;
    g_scene_proxie.hit_vehicle_frame = nullptr;
    return true;
  };
  g_scene_proxie.now_ms = 1000;
  weapon_->fire();
  weapon_->update();
  visual* beam = weapon_->beam.get();
  ASSERT_NE(beam, nullptr);
  ASSERT_TRUE(beam->beam_on);
  EXPECT_NEAR(beam->beam_length, wall, 1e-3f);

  // Seen from the side; the beam's flicker comes from the shared generator: a seed whose first
  // draw is bright, and the red it gives over black.
  look({40, 0, 16}, {-1, 0, 0}, false);
  std::uint32_t seed = 1;
  for (;; ++seed) {
    seed_rand15(seed);
    if (rand15() > 20000) break;
  }
  seed_rand15(seed);
  const int alpha = static_cast<int>(static_cast<float>(rand15()) / 32767.0f * 255.0f);
  seed_rand15(seed);
  const std::vector<std::uint32_t> px = drawn(owner_);

  // Lit along the line from the muzzle to the spot.
  for (float z = 1; z <= 14; z += 1) {
    SCOPED_TRACE(z);
    EXPECT_TRUE(colour_near(at(px, {0, 0, z}) | 0xFF000000u, 0xFF000000u | static_cast<std::uint32_t>(alpha) << 16, 3));
  }
  // The spot (the flare, as wide as ten beams) at the wall; dark beyond it along the line.
  EXPECT_GE(red_of(at(px, {0, 0, wall})), alpha - 3);
  const float flare = beam->flare_size;
  for (float z = wall + flare + 1; z <= 36; z += 1) {
    SCOPED_TRACE(z);
    EXPECT_TRUE(dark(at(px, {0, 0, z}))) << std::hex << at(px, {0, 0, z});
  }
  // Nowhere else: every lit pixel lies on the beam's strip or in the spot's square.
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, fx = 0, fy = 0;
  project({0, 0, 0}, x0, y0);
  project({0, 0, wall}, x1, y1);
  project({0, flare, wall}, fx, fy);
  const float half_square = std::fabs(fy - y1) + 1.5f;
  float wx = 0, wy = 0;
  project({0, beam->beam_width, 10}, wx, wy);
  float cx = 0, cy = 0;
  project({0, 0, 10}, cx, cy);
  const float half_strip = std::fabs(wy - cy) + 1.5f;
  int stray = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float px_x = static_cast<float>(x) + 0.5f, px_y = static_cast<float>(y) + 0.5f;
      const bool on_strip = px_x >= std::min(x0, x1) - 1.5f && px_x <= std::max(x0, x1) + 1.5f &&
                            std::fabs(px_y - y0) <= half_strip;
      const bool in_spot = std::fabs(px_x - x1) <= half_square && std::fabs(px_y - y1) <= half_square;
      if (!on_strip && !in_spot && !dark(px[static_cast<std::size_t>(y * W + x)])) ++stray;
    }
  EXPECT_EQ(stray, 0);
}

TEST_F(WeaponRender, AGroundWeaponShowsItsWreckOnceBroken) {
  // A tall green gun mount, and a low red wreck; both glow in their own colour.
  box_model mount;
  mount.low = {-1, 0, -1};
  mount.high = {1, 4, 1};
  mount.diffuse = {0, 0, 0};
  mount.emissive = {0, 1, 0};
  mount.winding = box_winding::both;
  box_model wreck = mount;
  wreck.low = {-1.5f, 0, -1.5f};
  wreck.high = {1.5f, 1, 1.5f};
  wreck.emissive = {1, 0, 0};
  tree_->file("weapons/gun/weapon.cfg", "800 [launch_vel] 10 [mass]");
  tree_->file("weapons/gun/base.x", box_x(mount));
  tree_->file("weapons/gun/broken.x", box_x(wreck));
  ground_weapon* gun = nullptr;
  ASSERT_TRUE(create_ground_weapon(&owner_, gun));
  ASSERT_TRUE(gun->load("gun.wpn"));

  look({0, 2, -15}, {0, 0, 1}, true);
  g_app.device->set_render_state(gfx::rs::ambient, 0);
  const std::uint32_t green = 0xFF00FF00u, red = 0xFFFF0000u;
  const vec3 top{0, 3, -1}, foot{0, 0.5f, -1.5f}, aside{4, 2, 0};

  std::vector<std::uint32_t> px = drawn(owner_);
  EXPECT_TRUE(colour_near(at(px, top), green, 3));
  EXPECT_TRUE(colour_near(at(px, foot), green, 3));
  EXPECT_TRUE(dark(at(px, aside)));

  gun->set_broken();
  px = drawn(owner_);
  EXPECT_TRUE(dark(at(px, top))) << std::hex << at(px, top);
  EXPECT_TRUE(colour_near(at(px, foot), red, 3));
  EXPECT_TRUE(dark(at(px, aside)));
  for (std::uint32_t c : px) EXPECT_NE(c & 0xFFFFFFu, green & 0xFFFFFFu);
}

}  // namespace
