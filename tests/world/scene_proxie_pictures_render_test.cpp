// Pictures of a model drawn off screen on the GL back end: the side view fills the picture with
// the box (a thin one as if it were 1 m), the top view cut at the middle keeps only what lies
// below it, a thumbnail at zoom 0.5 is twice as large as at zoom 1, and each puts the device's
// target, transforms and light 0 back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/light.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie_pictures.h"

namespace {

using model_pictures::side;

// A glowing box: its colour is its own whatever light falls on it, and no cull mode hides a face.
box_model glowing(const vec3& low, const vec3& high, const vec3& colour) {
  box_model b;
  b.low = low;
  b.high = high;
  b.winding = box_winding::both;
  b.diffuse = {0, 0, 0};
  b.emissive = colour;
  return b;
}

class ModelPictureRender : public gl_app_test<64, 64> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tree_ = std::make_unique<temp_tree>();
    ASSERT_TRUE(create_frame(nullptr, root_, "root"));
  }
  void TearDown() override {
    delete_frame(root_);
    g_app.clear_texture_cache();
    tree_.reset();
    gl_app_test::TearDown();
  }
  // A mesh of the box under the root, from a file of this name.
  mesh* add_box(const std::string& file, const box_model& box) {
    tree_->file(file, box_x(box));
    mesh* m = nullptr;
    EXPECT_EQ(create_mesh(root_, m), gfx::ok);
    EXPECT_TRUE(m && m->load(file)) << g_app.log_text;
    root_->compute_box();
    return m;
  }
  static std::vector<std::uint32_t> read(const gfx::surface_ptr& s) {
    std::vector<std::uint32_t> px;
    EXPECT_EQ(g_app.device->read_surface(s, px), gfx::ok);
    EXPECT_EQ(px.size(), static_cast<std::size_t>(side * side));
    return px;
  }
  static std::vector<std::uint32_t> read(const gfx::texture_ptr& t) {
    gfx::surface_ptr level;
    EXPECT_TRUE(t && t->surface_level(0, level) == gfx::ok);
    return level ? read(level) : std::vector<std::uint32_t>{};
  }
  // A texture the caller holds before asking for a thumbnail.
  static gfx::texture_ptr old_texture() {
    gfx::texture_ptr t;
    EXPECT_EQ(g_app.device->create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
    return t;
  }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    return px.at(static_cast<std::size_t>(y * side + x));
  }
  // Covered pixels of one row.
  static int covered_in_row(const std::vector<std::uint32_t>& px, int y) {
    int n = 0;
    for (int x = 0; x < side; ++x) n += (at(px, x, y) & 0xFFFFFF) != 0;
    return n;
  }

  std::unique_ptr<temp_tree> tree_;
  frame* root_ = nullptr;
};

TEST_F(ModelPictureRender, TheSideViewFitsTheBoxToThePictureAThinOneAsIfItWereOneMetre) {
  struct fit_case {
    const char* name;
    vec3 low, high;
    int first_row, last_row;  // the covered rows
  };
  // A hull 4 m long and 2 m high fills every row; one 0.5 m high is fitted as if it were 1 m,
  // so it covers the middle half of the rows.
  const fit_case cases[] = {
      {"full", {-1, -3, 2}, {1, -1, 6}, 0, side - 1},
      {"thin", {-1, 0, 2}, {1, 0.5f, 6}, side / 4, side * 3 / 4 - 1},
  };
  for (const fit_case& c : cases) {
    SCOPED_TRACE(c.name);
    mesh* m = add_box(std::string(c.name) + ".x", glowing(c.low, c.high, {1, 0, 0}));
    ASSERT_TRUE(m);
    // The mesh itself: a plain node's box also holds its own origin.
    gfx::surface_ptr picture;
    ASSERT_TRUE(model_pictures::render_model_side_view(*m, picture));
    const std::vector<std::uint32_t> px = read(picture);
    ASSERT_FALSE(px.empty());
    for (int y : {0, c.first_row, c.first_row + 2, side / 2, c.last_row - 2, c.last_row, side - 1}) {
      const bool inside = y >= c.first_row && y <= c.last_row;
      SCOPED_TRACE(y);
      // The length runs across the whole width.
      EXPECT_EQ(covered_in_row(px, y), inside ? side : 0);
    }
    delete_frame(m);
  }
}

TEST_F(ModelPictureRender, TheSideViewRunsFromTheLowestZAtTheLeftToTheHighestAtTheRight) {
  // A hull whose bow (high z) is tall and whose stern is low: the tall part is on the right.
  add_box("stern.x", glowing({-1, 0, 0}, {1, 1, 2}, {1, 0, 0}));
  add_box("bow.x", glowing({-1, 0, 2}, {1, 2, 4}, {0, 1, 0}));
  gfx::surface_ptr picture;
  ASSERT_TRUE(model_pictures::render_model_side_view(*root_, picture));
  const std::vector<std::uint32_t> px = read(picture);
  ASSERT_FALSE(px.empty());
  // Top quarter: only the bow, on the right half; bottom quarter: stern left, bow right.
  EXPECT_EQ(at(px, side / 4, side / 4) & 0xFFFFFF, 0u);
  EXPECT_TRUE(colour_near(at(px, side * 3 / 4, side / 4), 0xFF00FF00, 8));
  EXPECT_TRUE(colour_near(at(px, side / 4, side * 3 / 4), 0xFFFF0000, 8));
  EXPECT_TRUE(colour_near(at(px, side * 3 / 4, side * 3 / 4), 0xFF00FF00, 8));
}

TEST_F(ModelPictureRender, TheTopViewCutAtTheMiddleKeepsTheLowerHalf) {
  // The lower half of the box is red over its left side; green over its right side lies wholly
  // above the middle.
  add_box("lower.x", glowing({-1, -1, -1}, {0, 0, 1}, {1, 0, 0}));
  add_box("upper.x", glowing({0, 0.2f, -1}, {1, 1, 1}, {0, 1, 0}));
  for (float cut : {0.0f, 0.6f}) {
    SCOPED_TRACE(cut);
    gfx::texture_ptr picture;
    ASSERT_TRUE(model_pictures::render_model_top_view(*root_, picture, cut));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), side);
    const std::vector<std::uint32_t> px = read(picture);
    ASSERT_FALSE(px.empty());
    EXPECT_TRUE(colour_near(at(px, side / 4, side / 2), 0xFFFF0000, 8));
    if (cut == 0.0f)
      EXPECT_EQ(at(px, side * 3 / 4, side / 2) & 0xFFFFFF, 0u);
    else
      EXPECT_TRUE(colour_near(at(px, side * 3 / 4, side / 2), 0xFF00FF00, 8));
  }
}

TEST_F(ModelPictureRender, AThumbnailAtZoomOneHalfIsTwiceAsLarge) {
  // The longest extent sets the scale: 4 m, so that the box fits at both zooms.
  tree_->file("rod.x", box_x(glowing({-2, -0.5f, -0.5f}, {2, 0.5f, 0.5f}, {1, 1, 1})));
  int widths[2] = {};
  const float zooms[2] = {1.0f, 0.5f};
  for (int i = 0; i < 2; ++i) {
    gfx::texture_ptr thumbnail = old_texture();
    ASSERT_TRUE(model_pictures::render_model_thumbnail("rod.x", thumbnail, zooms[i]));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width(), side);
    const std::vector<std::uint32_t> px = read(thumbnail);
    ASSERT_FALSE(px.empty());
    widths[i] = covered_in_row(px, side / 2);
    // Transparent where the model is not.
    EXPECT_EQ(at(px, 0, 0), 0u);
  }
  EXPECT_GT(widths[0], 20);
  EXPECT_NEAR(widths[1], 2 * widths[0], 3);
}

TEST_F(ModelPictureRender, AWeaponPreviewIsOpaqueInTheMiddleAndClearAtTheCorners) {
  // A weapon's node tree: a turret box on a base frame that stands away from its parent.
  add_box("turret.x", glowing({-1, 0, -2}, {1, 1.5f, 2}, {0, 1, 0}));
  root_->set_position(500, 20, -300);
  gfx::texture_ptr preview = old_texture();
  ASSERT_TRUE(model_pictures::render_weapon_preview(root_, preview));
  ASSERT_TRUE(preview);
  const std::vector<std::uint32_t> px = read(preview);
  ASSERT_FALSE(px.empty());
  EXPECT_EQ(at(px, side / 2, side / 2) >> 24, 0xFFu) << std::hex << at(px, side / 2, side / 2);
  for (int x : {0, side - 1})
    for (int y : {0, side - 1}) EXPECT_EQ(at(px, x, y), 0u) << x << "," << y;
  // The node keeps its own place.
  EXPECT_EQ(root_->get_position().x, 500);
  gfx::texture_ptr none = old_texture();
  EXPECT_FALSE(model_pictures::render_weapon_preview(nullptr, none));
  EXPECT_FALSE(none);
}

TEST_F(ModelPictureRender, AMissingModelGivesNoThumbnailAndNoneOfTheCallersOld) {
  gfx::texture_ptr thumbnail = old_texture();
  EXPECT_FALSE(model_pictures::render_model_thumbnail("missing.x", thumbnail, 1));
  EXPECT_FALSE(thumbnail);
}

TEST_F(ModelPictureRender, EachPicturePutsTheTargetTransformsAndLightZeroBack) {
  add_box("box.x", glowing({-1, -1, -1}, {1, 1, 1}, {1, 0, 0}));
  tree_->file("box2.x", box_x(glowing({-1, -1, -1}, {1, 1, 1}, {1, 0, 0})));
  gfx::device& d = *g_app.device;
  gfx::light own;
  own.type = gfx::light_type::point;
  own.diffuse = {0.2f, 0.3f, 0.4f, 1};
  own.range = 7;
  d.set_light(0, own);
  d.light_enable(0, false);
  const mat4 projection = mat4::perspective_fov_lh(1, 1, 1, 50);
  d.set_transform(gfx::ts::projection, projection);
  d.set_transform(gfx::ts::view, mat4::translation(1, 2, 3));
  gfx::surface_ptr back;
  ASSERT_EQ(d.get_render_target(0, back), gfx::ok);
  ASSERT_EQ(d.begin_scene(), gfx::ok);  // a caller inside its frame

  gfx::surface_ptr side_view;
  gfx::texture_ptr top, thumbnail;
  ASSERT_TRUE(model_pictures::render_model_side_view(*root_, side_view));
  ASSERT_TRUE(model_pictures::render_model_top_view(*root_, top, 0));
  ASSERT_TRUE(model_pictures::render_model_thumbnail("box2.x", thumbnail, 1));
  ASSERT_TRUE(model_pictures::render_model_picture(*root_, "vehicle.jpg", 32, 32));
  EXPECT_TRUE(tree_->exists("vehicle.jpg"));
  gfx::texture_ptr weapon;
  ASSERT_TRUE(model_pictures::render_weapon_preview(root_, weapon));

  EXPECT_TRUE(d.in_scene());
  gfx::surface_ptr now;
  d.get_render_target(0, now);
  EXPECT_EQ(now, back);
  EXPECT_EQ(d.get_viewport().width, static_cast<std::uint32_t>(64));
  EXPECT_TRUE(d.transform(gfx::ts::projection) == projection);
  EXPECT_TRUE(d.transform(gfx::ts::view) == mat4::translation(1, 2, 3));
  gfx::light l;
  d.get_light(0, l);
  EXPECT_EQ(l.type, gfx::light_type::point);
  EXPECT_FLOAT_EQ(l.range, 7);
  bool on = true;
  d.get_light_enable(0, on);
  EXPECT_FALSE(on);
  EXPECT_EQ(d.render_state(gfx::rs::clip_plane_enable), 0u);
  EXPECT_FALSE(g_app.no_culling);
  // The node's own transform is back.
  EXPECT_TRUE(root_->local == mat4::identity());
  d.end_scene();
}

}  // namespace
