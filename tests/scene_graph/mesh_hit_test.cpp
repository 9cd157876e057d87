/*
 * Checks how a mesh node answers rays, height queries and point contacts, and when it redraws its
 * impostor, using small floors whose results can be worked out by hand. Each test builds a model
 * as .x text, loads it into a mesh and compares what comes back through the reference arguments
 * and through the shared g_scene_proxie, which also carries the pick mode, the clock and the
 * camera heading. The frame pointer starts as null, so a miss must leave it null. The impostor
 * tests need render targets created before the first picture and release them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene_graph/mesh.h"
#include "app/d3d_app.h"
#include "support/model_fixture.h"
#include "world/scene_proxie.h"

namespace {

// A floor triangle at height y over x, z in [0, s], facing up.
std::string floor_x(float s, float y = 0) {
  // Covers only the half of the square where x + z <= s. The winding 0, 1, 2 gives the edge
  // product (0, 0, s) x (s, 0, 0) = (0, s * s, 0), so the front is on top; reversing it would turn
  // downward hits into misses.
  return x_file(x_mesh({{0, y, 0}, {0, y, s}, {s, y, 0}}, {{0, 1, 2}}));
}

// The floor (facing up) and a tilted face through the same point (0.5, 0, 0.5), in either order.
std::string crossing_faces_x(bool floor_first) {
  // The last three vertices span the plane y = x - 0.5, which is 0 at x = 0.5, so a vertical ray
  // there meets both faces at the same distance.
  const std::vector<vec3> v = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, -0.5f, -1}, {0, -0.5f, 2}, {2, 1.5f, -1}};
  if (floor_first) return x_file(x_mesh(v, {{0, 1, 2}, {3, 4, 5}}));
  return x_file(x_mesh(v, {{3, 4, 5}, {0, 1, 2}}));
}

const vec3 down{0, -1, 0};
const vec3 tilted_normal = normalize(vec3{-1, 1, 0});

using MeshRay = model_test;

// The child's floor lies right under the ray, at local (0.2, 0.2), but the root gives up first
// because the ray passes about 10 m from it. Children that reach beyond their parent mesh's radius
// can therefore be hit only by asking them directly.
TEST_F(MeshRay, RaysPassingOutsideTheRadiusMissChildrenToo) {
  mesh root;
  ASSERT_TRUE(load_model(root, "floor.x", floor_x(1)));
  mesh* child = nullptr;
  ASSERT_EQ(create_mesh(&root, child), gfx::ok);
  ASSERT_TRUE(load_model(*child, "floor.x", floor_x(1)));
  child->set_position(10, 0, 0);  // sticks out of the root's radius
  frame* hit = nullptr;
  float value = 0;
  EXPECT_FALSE(root.hit_ray(down, {10.2f, 5, 0.2f}, hit, value));
  EXPECT_EQ(hit, nullptr);
  // A plain frame above it would have found the child.
  EXPECT_TRUE(child->hit_ray(down, {10.2f, 5, 0.2f}, hit, value));
  EXPECT_EQ(hit, child);
}

// The two pick modes differ on the same pair of floors, at heights 0 and 5. By default the root's
// own hit ends the search; with pick_nearest set the child is searched too and its closer floor
// wins.
TEST_F(MeshRay, FirstHitStopsAtTheMeshNearestHitSearchesTheChildren) {
  mesh root;
  ASSERT_TRUE(load_model(root, "floor.x", floor_x(2)));
  mesh* upper = nullptr;
  ASSERT_EQ(create_mesh(&root, upper), gfx::ok);
  ASSERT_TRUE(load_model(*upper, "floor.x", floor_x(2)));
  upper->set_position(0, 5, 0);
  const vec3 origin{0.5f, 100, 0.5f};

  frame* hit = nullptr;
  float value = 0;
  ASSERT_TRUE(root.hit_ray(down, origin, hit, value));
  EXPECT_EQ(hit, &root);  // the nearer floor of the child is not looked at
  // For a downward ray the value is the hit height minus the start height, 0 - 100, while
  // pick_distance is the positive length.
  EXPECT_FLOAT_EQ(value, -100);
  EXPECT_FLOAT_EQ(g_scene_proxie.pick_distance, 100);
  EXPECT_TRUE(near3(g_scene_proxie.hit_normal, {0, 1, 0}));

  g_scene_proxie.pick_nearest = true;
  // Starts the second pick from a distance beyond both floors, so the 100 left by the first one
  // plays no part. The child's floor then gives 100 - 5 = 95.
  g_scene_proxie.pick_distance = 1000000;
  hit = nullptr;
  root.hit_ray(down, origin, hit, value);
  EXPECT_EQ(hit, upper);
  EXPECT_FLOAT_EQ(g_scene_proxie.pick_distance, 95);
}

// The ray comes from below and runs the same way as the floor's normal, so it would meet the
// triangle from behind.
TEST_F(MeshRay, BackFacesAreNotHit) {
  mesh m;
  ASSERT_TRUE(load_model(m, "floor.x", floor_x(2)));
  frame* hit = nullptr;
  float value = 0;
  EXPECT_FALSE(m.hit_ray({0, 1, 0}, {0.5f, -10, 0.5f}, hit, value));
  EXPECT_EQ(hit, nullptr);
}

TEST_F(MeshRay, RaysWorkInTheNodesScaledAndTurnedSpace) {
  mesh m;
  ASSERT_TRUE(load_model(m, "floor.x", floor_x(2)));
  m.scale(3, 3, 3);
  m.set_orientation(pi / 2, 0, 0);
  m.set_position(0, 4, 0);
  // Set by hand to enclose the enlarged floor, whose far corners are 6 m from the node. Both rays
  // pass well inside this radius, so the second one misses because of the triangle itself.
  m.radius = 10;
  // The floor now covers x in [0, 6] and z in [-6, 0] at height 4.
  frame* hit = nullptr;
  float value = 0;
  // The turn sends local z to world x and local x to world -z, so (1, -1) is local (1/3, 1/3)
  // after dividing by 3. The floor is at 4, giving 4 - 20 = -16.
  ASSERT_TRUE(m.hit_ray(down, {1, 20, -1}, hit, value));
  EXPECT_FLOAT_EQ(value, -16);
  EXPECT_FALSE(m.hit_ray(down, {1, 20, 1}, hit, value));
}

// A later face must be strictly nearer, or higher for get_height, to replace the one already
// found. Both face orders are tried, and hit_normal tells which face was kept.
TEST_F(MeshRay, EqualDistancesKeepTheFirstFace) {
  for (bool floor_first : {true, false}) {
    mesh m;
    ASSERT_TRUE(load_model(m, "cross.x", crossing_faces_x(floor_first)));
    frame* hit = nullptr;
    float value = 0;
    ASSERT_TRUE(m.hit_ray(down, {0.5f, 10, 0.5f}, hit, value));
    EXPECT_TRUE(near3(g_scene_proxie.hit_normal, floor_first ? vec3{0, 1, 0} : tilted_normal)) << floor_first;

    float height = -100;
    hit = nullptr;
    m.get_height(0.5f, 0.5f, height, hit);
    EXPECT_NEAR(height, 0, 1e-5f);
    EXPECT_TRUE(near3(g_scene_proxie.hit_normal, floor_first ? vec3{0, 1, 0} : tilted_normal)) << floor_first;
  }
}

using MeshHeight = model_test;

// The height argument works both ways: on entry it is the height to beat, on return the best one
// found. The lower floor at 3 comes first in the file, so 10 shows that the search goes on past
// it.
TEST_F(MeshHeight, TheHighestSurfaceOnTheVerticalLineWins) {
  const std::vector<vec3> v = {{0, 3, 0}, {0, 3, 4}, {4, 3, 0}, {0, 10, 0}, {0, 10, 4}, {4, 10, 0}};
  mesh m;
  ASSERT_TRUE(load_model(m, "floors.x", x_file(x_mesh(v, {{0, 1, 2}, {3, 4, 5}}))));
  struct height_case {
    const char* what;
    float start;
    float expected;
    bool found;
  };
  const height_case cases[] = {
      {"both floors above the start height", -100, 10, true},
      {"the caller's height is higher already", 12, 12, false},
  };
  for (const auto& c : cases) {
    float height = c.start;
    frame* hit = nullptr;
    m.get_height(1, 1, height, hit);
    EXPECT_FLOAT_EQ(height, c.expected) << c.what;
    EXPECT_EQ(hit == &m, c.found) << c.what;
  }
  // Outside the node's square in plan nothing is tested.
  float height = -100;
  frame* hit = nullptr;
  // A z of 1 + 2 * radius is beyond the radius whatever its size, so the node is rejected before
  // its faces matter.
  m.get_height(1, 1 + 2 * m.radius, height, hit);
  EXPECT_EQ(hit, nullptr);
}

using MeshPoint = model_test;

// Touching is judged by the distance to the triangle, not by the side the point is on. On the node
// scaled by 2 the point -3 becomes local -1.5, which touches at scale 1 but not here, so the local
// position alone does not decide.
TEST_F(MeshPoint, PointsTouchWithinTheHitMarginInLocalUnits) {
  // A floor of 20 m; the hit margin is 2 m.
  const vec3 centre{20.0f / 3, 0, 20.0f / 3};
  struct point_case {
    const char* what;
    float scale;
    vec3 point;
    bool touches;
  };
  const point_case cases[] = {
      {"exactly at a corner", 1, {0, 0, 0}, true},
      {"twice the margin above the middle", 1, centre + vec3{0, 4, 0}, false},
      {"half the margin above the middle", 1, centre + vec3{0, 1, 0}, true},
      {"1.5 m off a corner", 1, {-1.5f, 0, 0}, true},
      {"the same local point on a node scaled by 2", 2, {-3, 0, 0}, false},
      {"beyond the node's cube", 1, {0, 0, 60}, false},
  };
  for (const auto& c : cases) {
    mesh m;
    ASSERT_TRUE(load_model(m, "floor.x", floor_x(20)));
    if (c.scale != 1) {
      m.scale(c.scale, c.scale, c.scale);
      // The radius is scaled along by hand, so that the node's cube still encloses the doubled
      // floor.
      m.radius *= c.scale;
    }
    EXPECT_EQ(m.test_point(c.point.x, c.point.y, c.point.z), c.touches) << c.what;
    frame* hit = nullptr;
    EXPECT_EQ(m.hit_point(c.point.x, c.point.y, c.point.z, hit), c.touches) << c.what;
    EXPECT_EQ(hit == &m, c.touches) << c.what;
  }
}

TEST_F(MeshPoint, TheNormalOfATouchedFaceIsInWorldAxes) {
  mesh m;
  ASSERT_TRUE(load_model(m, "floor.x", floor_x(20)));
  m.set_orientation(0, 0, pi / 2);  // rolled onto its side
  // The local point (5, 0, 5) is on the floor, as 5 + 5 < 20. Going through m.world relies on
  // set_orientation having already updated that matrix.
  const vec3 p = transform_coord(vec3{5, 0, 5}, m.world);
  frame other;
  other.set_position(p.x, p.y, p.z);
  frame* hit = nullptr;
  ASSERT_TRUE(m.hit_frame(&other, hit));
  EXPECT_EQ(hit, &m);
  EXPECT_TRUE(near3(g_scene_proxie.hit_normal, transform_normal(vec3{0, 1, 0}, m.world)));
}

using MeshImpostor = model_test;

// A refresh needs both 200 ms since the last picture and a large enough turn since then.
TEST_F(MeshImpostor, RendersAtMostEvery200msAndOnlyAfterATurn) {
  g_scene_proxie.create_render_targets();
  float heading = 0;
  g_scene_proxie.camera_look_heading = &heading;
  g_scene_proxie.now_ms = 1000;
  mesh m;
  ASSERT_TRUE(load_model(m, "floor.x", floor_x(2)));
  // Drops the calls made while loading, so that the counts below belong to the impostor alone.
  clear_device_log();
  m.create_impostor();
  ASSERT_NE(m.impostor_texture(), nullptr);
  // One picture a level: three clears and three draws.
  EXPECT_EQ(count_calls("clear "), 3);
  EXPECT_EQ(count_calls("draw_indexed_primitive "), 3);

  struct refresh_case {
    const char* what;
    int advance_ms;
    float heading;
    bool renders;
  };
  // The cases run in order and share the clock and the last picture's heading. Skipped updates
  // must not move that heading: 0.3 renders because it is compared with 0 from the first picture,
  // not with the 0.2 just before it. The fifth case comes 310 ms after the third and turns by 1.2.
  const refresh_case cases[] = {
      {"a big turn within 200 ms", 100, 1.0f, false},
      {"a turn of 0.2 rad", 200, 0.2f, false},
      {"a turn of 0.3 rad after 200 ms", 200, 0.3f, true},
      {"a turn at once after that", 10, 1.5f, false},
      {"the same turn later", 300, 1.5f, true},
      {"a full turn round is no turn", 300, 1.5f + 2 * pi, false},
  };
  for (const auto& c : cases) {
    clear_device_log();
    g_scene_proxie.now_ms += c.advance_ms;
    heading = c.heading;
    m.update_impostor();
    EXPECT_EQ(count_calls("clear ") > 0, c.renders) << c.what;
  }
  // Read before the release, since the pool entry has to be looked up afterwards.
  const int slot = m.impostor.slot;
  ASSERT_GE(slot, 0);
  m.release_children();
  EXPECT_EQ(g_scene_proxie.texture_pool[static_cast<std::size_t>(slot)], nullptr);  // back in the pool
  // The pointer refers to a local variable, so it has to be cleared before the test returns.
  g_scene_proxie.camera_look_heading = nullptr;
  g_scene_proxie.release_render_targets();
}

// Slot numbers are reused after a reset, so a mesh that still remembers its old slot must not free
// the picture another mesh has since put there.
TEST_F(MeshImpostor, AfterAResetEachMeshMakesItsOwnImpostorAgainAndFreesOnlyItsOwn) {
  g_scene_proxie.create_render_targets();
  mesh a, b;
  ASSERT_TRUE(load_model(a, "floor.x", floor_x(2)));
  ASSERT_TRUE(load_model(b, "floor.x", floor_x(2)));
  a.create_impostor();
  b.create_impostor();
  ASSERT_TRUE(a.has_impostor());
  ASSERT_TRUE(b.has_impostor());

  g_scene_proxie.release_render_targets();  // a lost device
  g_scene_proxie.create_render_targets();
  EXPECT_FALSE(a.has_impostor());
  EXPECT_FALSE(b.has_impostor());

  b.create_impostor();  // b draws first after the reset and takes the first slot
  gfx::texture_ptr picture = b.impostor_texture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(b.impostor.slot, 0);
  a.release_children();  // a held slot 0 before the reset: b's picture stays
  EXPECT_EQ(b.impostor_texture(), picture);
  EXPECT_EQ(g_scene_proxie.texture_pool[0], picture);
  b.release_children();
  EXPECT_EQ(g_scene_proxie.texture_pool[0], nullptr);
  g_scene_proxie.release_render_targets();
}

}  // namespace
