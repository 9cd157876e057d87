/*
 * Builds small vertex buffers by hand and checks what a visual makes of them: primitive counts,
 * bounds, draped heights, picking, and the device calls of its draws. Creating the buffer fixes
 * the counts and bounds, and draping then rewrites the vertices in place, which a later draw has
 * to pick up. What a draw does depends on the global render pass and subset filter as much as on
 * the visual, so the tests set these before rendering and clear the device log so that only that
 * draw is counted. Ground heights come from a callback that a test installs before it drapes
 * anything.
 */
#include "scene_graph/visual.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/random.h"
#include "app/d3d_app.h"
#include "support/model_fixture.h"
#include "world/scene_proxie.h"

namespace {

// Points in a zigzag along x, with z going 0, 1, 0, 1. No two are equal, so nothing can be merged
// and the plain draw is used.
std::vector<visual::vertex> fan_of(int n) {
  std::vector<visual::vertex> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<std::size_t>(i)].position = {static_cast<float>(i), 0, static_cast<float>(i % 2)};
  return v;
}

// A flat square of two triangles over x, z in [-1, 1] at height y, facing up.
std::vector<visual::vertex> square(float y) {
  // Both triangles run clockwise seen from above, which makes the top the front side. Corners a
  // and c are written twice, as in any list without indices.
  const vec3 a{-1, y, -1}, b{-1, y, 1}, c{1, y, 1}, d{1, y, -1};
  std::vector<visual::vertex> v;
  for (const vec3& p : {a, b, c, c, d, a}) v.push_back({p, {0, 1, 0}, 0, 0});
  return v;
}

// A missing texture gives "#0", so a null can be looked for in the log like any other object.
std::string id_of(const gfx::texture_ptr& t) { return "#" + std::to_string(t ? t->id() : 0); }

using Visual = model_test;

TEST_F(Visual, PrimitiveCountsFollowTheKindOfBuffer) {
  struct count_case {
    int kind;
    int vertices;
    int primitives;
  };
  // A strip of 10 gives 10 - 2 = 8 and a list 10 / 3 = 3, with one vertex left over. A strip of 1
  // is held at 0 rather than -1, and kind 7 counts nothing.
  const count_case cases[] = {{5, 10, 8}, {6, 10, 9}, {4, 10, 3}, {5, 1, 0}, {7, 10, 0}};
  for (const auto& c : cases) {
    visual v;
    const auto vertices = fan_of(c.vertices);
    ASSERT_TRUE(v.create_vertex_buffer(c.kind, c.vertices, vertices.data()));
    EXPECT_EQ(v.vertex_count, c.vertices);
    EXPECT_EQ(v.primitive_count, c.primitives) << c.kind << " of " << c.vertices;
    v.set_position(0, 0, 10);
    clear_device_log();
    g_app.render_pass = 3;
    v.render();
    const std::string draw = "draw_primitive " + std::to_string(c.kind) + " 0 " + std::to_string(c.primitives);
    // A buffer without primitives is still created, but it must not lead to a draw call.
    EXPECT_EQ(count_calls(draw), c.primitives > 0 ? 1 : 0) << draw;
  }
  visual empty;
  // No vertices: the call is refused before the null pointer matters.
  EXPECT_FALSE(empty.create_vertex_buffer(4, 0, nullptr));
  EXPECT_EQ(empty.primitive_count, 0);
}

TEST_F(Visual, BoundsContainTheOriginAndScaleWithTheNode) {
  visual v;
  std::vector<visual::vertex> pts;
  for (const vec3& p : {vec3{2, 1, 3}, vec3{4, 2, 3}, vec3{3, 5, 3}}) pts.push_back({p, {0, 1, 0}, 0, 0});
  v.scale(2, 1, 3);
  ASSERT_TRUE(v.create_vertex_buffer(4, 3, pts.data()));
  // The points start at (2, 1, 3), but the box is stretched to take in the origin.
  EXPECT_TRUE(near3(v.local_box_min, {0, 0, 0}));
  EXPECT_TRUE(near3(v.box_max, {4, 5, 3}));
  // The farthest vertex counts, sqrt(9 + 25 + 9) or about 6.56, not the box corner (4, 5, 3) at
  // about 7.07.
  EXPECT_FLOAT_EQ(v.local_radius, length(vec3{3, 5, 3}));
  // A sphere can't stretch along one axis, so the largest of the scales 2, 1 and 3 is used and the
  // whole shape stays inside.
  EXPECT_FLOAT_EQ(v.radius, v.local_radius * 3);

  v.make_laser_beam();
  // A beam gets fixed bounds: the vertices made above and the node's scale no longer count.
  v.compute_box();
  EXPECT_EQ(v.name, "laser_beam");
  EXPECT_FLOAT_EQ(v.radius, 10);
  EXPECT_TRUE(near3(v.box_min, {-1, -1, -1}));
  EXPECT_TRUE(near3(v.box_max, {1, 1, 1}));
}

TEST_F(Visual, DrapingLaysTheVerticesOnTheGround) {
  visual v;
  v.set_position(5, 10, 0);
  v.scale(1, 2, 1);
  const auto s = square(0);
  ASSERT_TRUE(v.create_vertex_buffer(4, 6, s.data()));
  // A slope that differs in x and z, so that swapped coordinates would show.
  g_scene_proxie.terrain_query = [](float x, float z) { return x + 2 * z; };
  v.drape_on_terrain();
  const auto* laid = reinterpret_cast<const visual::vertex*>(v.vertex_buffer->data());
  for (int i = 0; i < 6; ++i) {
    const vec3 p = laid[i].position;
    // The ground height is in world space, so it is brought back by the node's position and scale.
    // For the corner (1, 1): ground 6 + 2 = 8, less 10, over 2 gives -1.
    EXPECT_NEAR(p.y, ((5 + p.x) + 2 * p.z - 10) / 2, 1e-4f) << i;
  }
  // Draping also takes the visual out of the ordinary passes; the height pass still draws it, as a
  // later test shows.
  EXPECT_FALSE(v.in_passes);
}

// A strip's triangle list over an n x n grid of points, each cell's corners written anew, as the
// strip builder writes them; `shared` false moves every corner a little so that none repeats.
std::vector<visual::vertex> grid_list(int n, bool shared) {
  std::vector<visual::vertex> v;
  auto put = [&](int r, int c) {
    // Grows with the number of vertices already written, so two corners at the same grid point
    // never get the same x.
    const float jitter = shared ? 0.0f : 0.001f * static_cast<float>(v.size());
    v.push_back({{static_cast<float>(c) + jitter, 0, static_cast<float>(r)},
                 {0, 1, 0},
                 static_cast<float>(r) / static_cast<float>(n - 1),
                 static_cast<float>(c) / static_cast<float>(n - 1)});
  };
  for (int r = 0; r + 1 < n; ++r)
    for (int c = 0; c + 1 < n; ++c) {
      // Six corners for each cell, with the diagonal's two ends written twice. A grid of 8 points
      // has 49 cells, so 294 corners on 64 points.
      put(r, c);
      put(r + 1, c);
      put(r + 1, c + 1);
      put(r + 1, c + 1);
      put(r, c + 1);
      put(r, c);
    }
  return v;
}

// The triangles' corners as the last draw reads them: through the indices when it was indexed.
std::vector<visual::vertex> drawn_corners(bool indexed, std::uint32_t count) {
  gfx::vertex_buffer_ptr vb;
  std::uint32_t offset = 0, stride = 0;
  // The draw leaves its buffers bound, so they can be read back from the device afterwards.
  g_app.device->get_stream_source(0, vb, offset, stride);
  std::vector<visual::vertex> out;
  // An empty result differs in size from the expected list, so the comparison fails instead of
  // reading with the wrong stride.
  if (!vb || stride != sizeof(visual::vertex)) return out;
  const auto* v = reinterpret_cast<const visual::vertex*>(vb->data() + offset);
  const gfx::index_buffer_ptr& ib = g_app.device->get_indices();
  for (std::uint32_t i = 0; i < count; ++i) out.push_back(v[indexed && ib ? ib->index(i) : i]);
  return out;
}

// Bytes and not tolerances: an index to a merely similar vertex must count as an error.
bool same_bits(const std::vector<visual::vertex>& a, const std::vector<visual::vertex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(visual::vertex)) == 0;
}

// A long list whose corners repeat goes to the device once a point, through indices that give
// every triangle exactly its own corners, also after draping moved them; a list without repeats,
// or a short one, is drawn as it is.
TEST_F(Visual, ARepeatingListIsDrawnOnceAPointWithTheSameTriangles) {
  struct list_case {
    const char* what;
    int points;
    bool shared;
    bool drape;
    int distinct;  // 0: drawn as a list
  };
  // The long grid has 294 corners on 64 points. The short one has 24 corners on 9 points and
  // repeats just as much, but is too short to be worth indices.
  const list_case cases[] = {
      {"grid", 8, true, false, 64},
      {"draped grid", 8, true, true, 64},
      {"no repeats", 8, false, false, 0},
      {"short grid", 3, true, false, 0},
  };
  g_scene_proxie.terrain_query = [](float x, float z) { return 0.5f * x + 0.25f * z * z; };
  for (const auto& c : cases) {
    visual v;
    v.set_position(0, 0, 10);
    auto list = grid_list(c.points, c.shared);
    ASSERT_TRUE(v.create_vertex_buffer(4, static_cast<int>(list.size()), list.data()));
    g_app.render_pass = 3;
    // Rendering before the draping matters: it makes the merged copy from the flat list, so the
    // second render shows whether that copy follows the moved vertices.
    v.render();  // the copy of the list as it was made
    if (c.drape) v.drape_on_terrain();
    const auto* laid = reinterpret_cast<const visual::vertex*>(v.vertex_buffer->data());
    // The expected corners are read from the visual's own buffer, since draping has changed them
    // there.
    list.assign(laid, laid + list.size());
    clear_device_log();
    v.render();
    const auto triangles = std::to_string(list.size() / 3);
    if (c.distinct > 0) {
      // The numbers after the kind are base vertex, lowest index, vertex count, first index and
      // triangle count; for the grid, 64 vertices and 294 / 3 = 98 triangles.
      EXPECT_EQ(count_calls("draw_indexed_primitive 4 0 0 " + std::to_string(c.distinct) + " 0 " + triangles), 1)
          << c.what;
      EXPECT_EQ(count_calls("draw_primitive "), 0) << c.what;
    } else {
      EXPECT_EQ(count_calls("draw_primitive 4 0 " + triangles), 1) << c.what;
    }
    EXPECT_TRUE(same_bits(drawn_corners(c.distinct > 0, static_cast<std::uint32_t>(list.size())), list)) << c.what;
  }
}

TEST_F(Visual, NightTextureIsShownUnlitAtNight) {
  // Both pictures must exist before the texture is set, because the night one is found then, by
  // the "_n" in its name.
  write_picture("graphics/tree.dds", 0xFF00FF00);
  write_picture("graphics/tree_n.dds", 0xFF0000FF);
  visual v;
  v.set_position(0, 0, 10);
  const auto s = square(0);
  ASSERT_TRUE(v.create_vertex_buffer(4, 6, s.data()));
  v.set_texture("graphics\\tree.dds", 0);
  ASSERT_TRUE(v.has_night_texture);
  ASSERT_NE(v.night_texture, nullptr);
  g_app.render_pass = 3;
  for (bool night : {false, true}) {
    g_scene_proxie.night = night;
    clear_device_log();
    v.render();
    EXPECT_EQ(count_calls("set_texture 0 " + id_of(night ? v.night_texture : v.texture)), 1) << night;
    // State 137 is lighting. By day it must not be switched off.
    EXPECT_EQ(count_calls("render_state 137 0"), night ? 1 : 0) << night;
  }
  // The same name again changes nothing; another one drops the night texture.
  const gfx::texture_ptr day = v.texture;
  v.set_texture("graphics\\tree.dds", 0);
  EXPECT_EQ(v.texture, day);
  write_picture("graphics/rock.bmp", 0xFF808080);
  v.set_texture("graphics\\rock.bmp", 0);
  EXPECT_FALSE(v.has_night_texture);
  EXPECT_EQ(v.night_texture, nullptr);
}

TEST_F(Visual, BeamDrawsItsRibbonAndFlareOnlyWhenShown) {
  visual v;
  v.make_laser_beam();
  v.set_position(0, 0, 10);
  v.beam_on = true;
  v.flare_on = true;
  struct beam_case {
    const char* what;
    int pass;
    int filter;
    bool on;
    bool drawn;
  };
  // The beam is left out when only opaque subsets are wanted, and also from the shadow map.
  const beam_case cases[] = {
      {"main pass", 1, 0, true, true},     {"other drawing", 3, 0, true, true},
      {"shadow map", 0, 0, true, false},   {"opaque subsets only", 3, 1, true, false},
      {"beam switched off", 3, 0, false, false},
  };
  for (const auto& c : cases) {
    g_app.render_pass = c.pass;
    g_scene_proxie.subset_filter = c.filter;
    // The flare stays on in all cases, so the last one shows that it goes away with the beam.
    v.beam_on = c.on;
    clear_device_log();
    v.render();
    // Eight segments of two triangles, then the flare as a strip of two.
    EXPECT_EQ(count_calls("draw_primitive_from_memory 4 16 16"), c.drawn ? 1 : 0) << c.what;
    EXPECT_EQ(count_calls("draw_primitive_from_memory 5 2 24"), c.drawn ? 1 : 0) << c.what;
  }
  g_scene_proxie.subset_filter = 0;
}

TEST_F(Visual, BeamTakesANewRandomAlphaEachFrame) {
  visual v;
  v.make_laser_beam();
  v.beam_on = true;
  v.set_position(0, 0, 10);
  g_app.render_pass = 3;
  seed_rand15(7);
  // The declarators are evaluated from left to right, so the three values come in the generator's
  // order.
  const int first = rand15(), second = rand15(), third = rand15();
  // Guards the test itself: with equal alphas from this seed, two frames would show no flicker.
  ASSERT_NE(first * 255 / 32767, second * 255 / 32767);
  // One value a frame, so two frames flicker with two alphas.
  seed_rand15(7);
  v.render();
  v.render();
  // After two renders the next number is the third, so each render took exactly one. Taking one
  // for each segment would move the sequence much further on.
  EXPECT_EQ(rand15(), third);
}

// Gets the visual's user_data back as its argument, here the address of the test's counter.
void count_call(void* counter) { ++*static_cast<int*>(counter); }

TEST_F(Visual, DrawCallbackReplacesTheGeometry) {
  visual v;
  v.set_position(0, 0, 10);
  const auto s = square(0);
  ASSERT_TRUE(v.create_vertex_buffer(4, 6, s.data()));
  int calls = 0;
  v.user_data = &calls;
  v.draw_callback = count_call;
  struct callback_case {
    int pass;
    int filter;
    int calls;
  };
  // The callback is skipped in the shadow map (pass 0) and with filter 1, but runs with filter 2:
  // it is treated as a translucent subset.
  const callback_case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {3, 1, 0}, {3, 2, 1}};
  for (const auto& c : cases) {
    calls = 0;
    g_app.render_pass = c.pass;
    g_scene_proxie.subset_filter = c.filter;
    clear_device_log();
    v.render();
    EXPECT_EQ(calls, c.calls) << "pass " << c.pass << " filter " << c.filter;
    // Holds for the skipped cases too: the square isn't drawn in place of a callback that doesn't
    // run.
    EXPECT_EQ(count_calls("draw_primitive "), 0);
  }
  g_scene_proxie.subset_filter = 0;
  g_app.render_pass = 3;
}

TEST_F(Visual, RaysHitTheTrianglesOfAList) {
  visual v;
  const auto s = square(0);
  ASSERT_TRUE(v.create_vertex_buffer(4, 6, s.data()));
  v.set_position(0, 2, 0);
  frame* hit = nullptr;
  float value = 0;
  // The direction comes first, then the start. From y 10 down to the square at y 2 is 8, and a hit
  // that ends the search returns it negated.
  ASSERT_TRUE(v.hit_ray({0, -1, 0}, {0.5f, 10, 0.5f}, hit, value));
  EXPECT_EQ(hit, &v);
  EXPECT_FLOAT_EQ(value, -8);
  EXPECT_TRUE(near3(g_scene_proxie.hit_normal, {0, 1, 0}));
  // From below: the back faces are not hit.
  hit = nullptr;
  EXPECT_FALSE(v.hit_ray({0, 1, 0}, {0.5f, -10, 0.5f}, hit, value));
  EXPECT_EQ(hit, nullptr);

  // In nearest-hit mode the distance is kept and the search goes on.
  g_scene_proxie.pick_nearest = true;
  g_scene_proxie.pick_distance = 1000000;
  // False although something was hit: the caller takes true as a reason to stop, and a nearer hit
  // may still follow. The distance is stored here as a positive 8.
  EXPECT_FALSE(v.hit_ray({0, -1, 0}, {0.5f, 10, 0.5f}, hit, value));
  EXPECT_EQ(hit, &v);
  EXPECT_FLOAT_EQ(g_scene_proxie.pick_distance, 8);
}

TEST_F(Visual, RaysOutsideTheRadiusMissTheChildrenToo) {
  visual v;
  const auto s = square(0);
  ASSERT_TRUE(v.create_vertex_buffer(4, 6, s.data()));
  visual* child = nullptr;
  ASSERT_EQ(create_visual(&v, child), gfx::ok);
  ASSERT_TRUE(child->create_vertex_buffer(4, 6, s.data()));
  child->set_position(20, 0, 0);
  frame* hit = nullptr;
  float value = 0;
  // The child can be hit when asked directly, so the miss below comes from the parent.
  EXPECT_TRUE(child->hit_ray({0, -1, 0}, {20.5f, 10, 0.5f}, hit, value));
  hit = nullptr;
  // The ray passes 20.5 from the parent, whose radius is about 1.41. That radius doesn't grow with
  // the children, so one placed outside it can't be picked through the parent.
  EXPECT_FALSE(v.hit_ray({0, -1, 0}, {20.5f, 10, 0.5f}, hit, value));
  EXPECT_EQ(hit, nullptr);
}

TEST_F(Visual, PointListKeepsEveryStepthVector) {
  visual v;
  std::vector<vec3> vectors;
  for (int i = 0; i < 10; ++i) vectors.push_back({static_cast<float>(i), 0, 0});
  // Of the first 8 vectors, every second one from index 1: 1, 3, 5 and 7. The array holds 10, so a
  // wrong limit would show up as a fifth point.
  ASSERT_TRUE(v.set_point_list(8, 2, 1, vectors.data()));
  ASSERT_EQ(v.point_count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v.points[static_cast<std::size_t>(i)].x, static_cast<float>(1 + 2 * i));
  // A step of 0 would never reach the end; it is refused, and the earlier points are dropped as
  // well.
  EXPECT_FALSE(v.set_point_list(8, 0, 0, vectors.data()));
  EXPECT_EQ(v.point_count, 0);
}

TEST_F(Visual, HeightPassDrawsRoadsAndDrapedRunwaysOnceAndSonarSkipsTheDraped) {
  load_effects();
  g_scene_proxie.terrain_query = [](float, float) { return 0.0f; };
  frame group;
  visual* road = nullptr;
  visual* runway = nullptr;
  ASSERT_EQ(create_visual(&group, road), gfx::ok);
  ASSERT_EQ(create_visual(&group, runway), gfx::ok);
  // Two triangles for the road, one for the runway: the draws tell whose they were.
  const auto road_strip = square(0);
  // The first three corners are one whole triangle of the square.
  const auto runway_strip = std::vector<visual::vertex>(road_strip.begin(), road_strip.begin() + 3);
  ASSERT_TRUE(road->create_vertex_buffer(4, 6, road_strip.data()));
  runway->set_position(0, 0, 50);
  ASSERT_TRUE(runway->create_vertex_buffer(4, 3, runway_strip.data()));
  // Comes after the position and the buffer, because draping reads the first and rewrites the
  // second.
  runway->drape_on_terrain();
  ASSERT_FALSE(runway->in_passes);
  struct pass_case {
    const char* pass;
    void (frame::*draw)();
    int road_draws, runway_draws;
  };
  // Pointers to members, so that one loop can start both passes from the group and let them reach
  // the children.
  const pass_case cases[] = {
      {"height", &frame::render_height, 1, 1},
      {"sonar", &frame::render_sonar, 1, 0},
  };
  for (const auto& c : cases) {
    clear_device_log();
    (group.*c.draw)();
    EXPECT_EQ(count_calls("draw_primitive 4 0 2"), c.road_draws) << c.pass;
    EXPECT_EQ(count_calls("draw_primitive 4 0 1"), c.runway_draws) << c.pass;
  }
}

}  // namespace

namespace {

TEST_F(Visual, EffectPassesUseTheGroundTechniquesAndPutThemBack) {
  load_effects();
  const ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  // Another technique is chosen beforehand; otherwise a draw that forgot to restore it couldn't be
  // noticed.
  fx.effect->set_technique("MeshUseShadow");
  visual v;
  v.set_position(0, 0, 10);
  const auto s = square(0);
  ASSERT_TRUE(v.create_vertex_buffer(4, 6, s.data()));
  mat4 far_projection = mat4::perspective_fov_lh(1, 1, 5, 1000);
  // The scene holds only the address of this local matrix, so it must be cleared before the test
  // ends.
  g_scene_proxie.camera_projection_far = &far_projection;
  struct effect_case {
    int pass;
    const char* matrix;  // the shadow projection the draw sets
  };
  // The main pass uses the first shadow projection and pass 2 the fourth; pass 3 draws with the
  // fixed pipeline and sets none.
  const effect_case cases[] = {{1, "g_mShadowViewProjection0"}, {2, "g_mShadowViewProjection3"}, {3, nullptr}};
  for (const auto& c : cases) {
    g_app.render_pass = c.pass;
    clear_device_log();
    v.render();
    EXPECT_EQ(count_calls("draw_primitive 4 0 2"), 1) << c.pass;
    if (c.matrix) {
      EXPECT_EQ(count_calls(std::string("set_uniform_matrix ") + c.matrix), 1) << c.pass;
      bool flat = false;
      fx.effect->get_bool(fx.is_flat, flat);
      EXPECT_TRUE(flat);
    } else {
      EXPECT_EQ(count_calls("set_vertex_shader #0"), 0) << "fixed function needs no program change";
    }
    // Drawn over the surface it lies on: pushed-out projection without depth writes, then back.
    EXPECT_EQ(count_calls("render_state 14 0"), 1) << c.pass;
    // Depth writes must come back on, or later objects would no longer hide one another properly.
    EXPECT_EQ(count_calls("render_state 14 1"), 1) << c.pass;
    EXPECT_EQ(fx.effect->current_technique(), fx.effect->technique_by_name("MeshUseShadow")) << c.pass;
  }
  g_scene_proxie.camera_projection_far = nullptr;
}

}  // namespace
