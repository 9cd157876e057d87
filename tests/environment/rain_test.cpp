// The precipitation layer: its intensity, the box that follows the camera, the particles' steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "support/weather_fixture.h"
#include "world/scene_proxie.h"

namespace {

using Rain = weather_test;

// Reads a vertex in the layer's own space, relative to the box's origin. world_at adds only the
// translation of r.world, so the two differ by the box's position.
vec3 at(const rain& r, int i) { return {r.vertices[i].x, r.vertices[i].y, r.vertices[i].z}; }
vec3 world_at(const rain& r, int i) { return at(r, i) + r.world.position(); }

// One setting with the counts it must give. Vertices are a share of 1024 and particles are whole
// ones only: 1024 / 3 gives 341 triangles with one vertex over, 1024 / 6 gives 170 squares with
// four over.
struct intensity_case {
  const char* name;
  float intensity;
  bool squares;
  int vertices, particles;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in failures;
// without it a struct like this prints as raw bytes.
void PrintTo(const intensity_case& c, std::ostream* os) { *os << c.name; }

class RainIntensity : public weather_test, public ::testing::WithParamInterface<intensity_case> {};

TEST_P(RainIntensity, CountsVerticesAndWholeParticles) {
  const intensity_case& c = GetParam();
  rain r;
  r.quad_particles = c.squares;
  r.half_size = 3;
  r.fall_speed = 10;
  ASSERT_TRUE(r.create(""));
  r.set_intensity(c.intensity);
  EXPECT_EQ(r.count, c.vertices);
  EXPECT_EQ(r.particles(), c.particles);
  EXPECT_FLOAT_EQ(r.get_intensity(), static_cast<float>(c.vertices) / 1024.0f);

  // Every particle in use moves, the one after them does not.
  const int stride = c.squares ? 6 : 3;
  // The first vertex of the last whole particle, so a step that ends one particle early is caught.
  const float last_y = r.vertices[(c.particles - 1) * stride].y;
  // The first vertex past the particles in use, such as vertex 768 at three quarters. The guard
  // keeps the index inside the 1024 vertices should the particles ever fill them exactly.
  const float next_y = c.particles * stride < 1024 ? r.vertices[c.particles * stride].y : 0.0f;
  g_scene_proxie.frame_seconds = 0.01f;
  place_camera(r.world.position() - vec3{0, 0, 4.5f}, {0, 0, 1});  // the box target on its origin
  r.frame_move();
  EXPECT_NE(r.vertices[(c.particles - 1) * stride].y, last_y);
  if (c.particles * stride < 1024) {
    EXPECT_EQ(r.vertices[c.particles * stride].y, next_y);
  }

  // Drops what creation and the step logged, so that the single draw counted below is the one from
  // render.
  clear_log();
  r.render();
  const auto draws = lines("draw_primitive ");
  ASSERT_EQ(draws.size(), 1u);
  // Type 4 is a triangle list starting at vertex 0. A square takes two triangles, so 170 squares
  // give 340, and leftover vertices are not drawn.
  EXPECT_EQ(draws[0], "draw_primitive 4 0 " + std::to_string(c.squares ? 2 * c.particles : c.particles));
}

INSTANTIATE_TEST_SUITE_P(Rain, RainIntensity,
                         ::testing::Values(intensity_case{"FullTriangles", 1.0f, false, 1024, 341},
                                           intensity_case{"FullSquares", 1.0f, true, 1024, 170},
                                           intensity_case{"ThreeQuarters", 0.75f, false, 768, 256},
                                           intensity_case{"AboveOneIsFull", 1.5f, false, 1024, 341}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rain, EmptyLayerFollowsTheCameraAndDrawsNothing) {
  rain r;
  r.half_size = 3;
  ASSERT_TRUE(r.create(""));
  place_camera({100, 0, 0}, {0, 0, 1});
  // The intensity is never set here, yet the box must still move: with half size 3 its centre
  // lands 4.5 ahead of the camera.
  r.frame_move();
  EXPECT_NEAR(r.world.m[3][0], 100, 1e-4f);
  EXPECT_NEAR(r.world.m[3][2], 4.5f, 1e-4f);
  clear_log();
  r.render();
  EXPECT_TRUE(lines("draw_primitive").empty());
}

// The two cases lie on either side of the limit up to which particles keep their world place. With
// half size 3 the jumps are 4.5 and 7.5 units.
struct jump_case {
  const char* name;
  float jump;  // in half sizes
  bool particles_stay;
};
void PrintTo(const jump_case& c, std::ostream* os) { *os << c.name; }

class RainRecentre : public weather_test, public ::testing::WithParamInterface<jump_case> {};

TEST_P(RainRecentre, ShortJumpsKeepTheParticlesInTheWorld) {
  const jump_case& c = GetParam();
  rain r;
  r.half_size = 3;
  ASSERT_TRUE(r.create(""));
  r.set_intensity(1);
  g_scene_proxie.frame_seconds = 0.0f;  // no fall: only the box moves
  place_camera({0, 0, -4.5f}, {0, 0, 1});
  // Settles the box on the origin first, so the later difference comes from the jump alone.
  r.frame_move();
  const vec3 before = world_at(r, 0);
  place_camera({c.jump * 3, 0, -4.5f}, {0, 0, 1});
  r.frame_move();
  EXPECT_NEAR(r.world.m[3][0], c.jump * 3, 1e-4f);
  const vec3 after = world_at(r, 0);
  if (c.particles_stay) {
    // Unless wrapped back into the box, the particle keeps its world place.
    const float dx = after.x - before.x;
    // A wrap shifts a particle by the full box width, 2 * 3 = 6, so a change of either 0 or 6 is
    // right.
    EXPECT_TRUE(std::fabs(dx) < 1e-3f || std::fabs(std::fabs(dx) - 6) < 1e-3f) << dx;
  } else {
    // After a long jump the particles travel with the box: their local places stay, and the world
    // place changes by the whole 7.5.
    EXPECT_NEAR(after.x - before.x, c.jump * 3, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Rain, RainRecentre,
                         ::testing::Values(jump_case{"OneAndAHalf", 1.5f, true}, jump_case{"TwoAndAHalf", 2.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rain, PausedParticlesStandStillInsideTheBox) {
  rain r;
  r.half_size = 3;
  r.fall_speed = 10;
  ASSERT_TRUE(r.create(""));
  r.set_intensity(1);
  g_app.paused = true;
  g_scene_proxie.frame_seconds = 0.1f;
  place_camera({0, 0, -4.5f}, {0, 0, 1});
  r.frame_move();
  // Vertex 3 is the first one of the second triangle. Unpaused, a fall speed of 10 over 0.1 s
  // would move it by a whole unit.
  const vec3 p = at(r, 3);
  r.frame_move();
  EXPECT_EQ(at(r, 3).y, p.y);
  // A small camera move keeps the box, the particles wrap around the new target.
  place_camera({2, 0, -4.5f}, {0, 0, 1});
  r.frame_move();
  for (int i = 0; i < r.particles(); ++i) {
    const vec3 q = at(r, 3 * i);
    // The bounds are centred on r.offset, not on zero, because the box's origin stays behind while
    // the target moves on.
    EXPECT_GE(q.x, r.offset.x - 3 - 1e-4f);
    EXPECT_LE(q.x, r.offset.x + 3 + 1e-4f);
  }
}

TEST_F(Rain, BubblesRiseWithTheWater) {
  rain r;
  r.half_size = 2;
  r.particle_size = 0.02f;
  r.fall_speed = -0.25f;
  r.quad_particles = true;
  r.look_ahead = 0.5f;
  // Set before create here, unlike in the other tests, so the count has to survive creation;
  // otherwise the search below finds no particle.
  r.set_intensity(1);
  ASSERT_TRUE(r.create(""));
  scene_proxie& w = g_scene_proxie;
  w.camera_above_water = false;
  w.current_x = 0.5f;
  w.set_wind(20, 0);  // the wind does not reach them
  w.frame_seconds = 0.1f;
  place_camera({0, 0, -3.5f}, {0, 0, 1});
  r.frame_move();
  // Keep an inner particle for the next step: it does not wrap.
  int i = 0;
  for (; i < r.particles(); ++i) {
    const vec3 p = at(r, 6 * i);
    // One unit from the centre leaves a margin of one to the faces at 2, far more than the step of
    // 0.05 along x and 0.025 along y.
    if (std::fabs(p.x) < 1 && std::fabs(p.y) < 1 && std::fabs(p.z) < 1) break;
  }
  // A search without a match ends with i equal to the particle count; stop there instead of
  // reading a vertex that is not in use.
  ASSERT_LT(i, r.particles());
  const vec3 p = at(r, 6 * i);
  r.frame_move();
  const vec3 q = at(r, 6 * i);
  // The negative fall speed lifts the particle: 0.25 * 0.1 s = 0.025. The current carries it along
  // x by 0.5 * 0.1 s = 0.05.
  EXPECT_NEAR(q.y - p.y, 0.025f, 1e-5f);
  EXPECT_NEAR(q.x - p.x, 0.05f, 1e-5f);
  EXPECT_NEAR(q.z - p.z, 0.0f, 1e-5f);
}

TEST_F(Rain, WithoutABufferTheParticlesStepButAreNotDrawn) {
  // The device has to go before create, which then reports failure but still leaves vertices that
  // frame_move can step.
  g_app.device.reset();
  rain r;
  r.half_size = 3;
  r.fall_speed = 10;
  EXPECT_FALSE(r.create(""));
  r.set_intensity(1);
  g_scene_proxie.frame_seconds = 0.01f;
  place_camera({0, 0, -4.5f}, {0, 0, 1});
  const float y = r.vertices[0].y;
  r.frame_move();
  EXPECT_NE(r.vertices[0].y, y);
  r.render();  // nothing to draw with
  EXPECT_EQ(r.vertex_buffer, nullptr);
}

TEST_F(Rain, OnlyTheBubblesTakeTheOriginShift) {
  sky s;
  s.create();
  // Positions are copied before the shift, as the layers themselves change in place.
  const vec3 bubbles = s.bubble_layer->world.position(), drops = s.drop_layer->world.position();
  s.shift_origin(10, 20, 30);
  EXPECT_EQ(s.bubble_layer->world.position().x, bubbles.x + 10);
  EXPECT_EQ(s.bubble_layer->world.position().z, bubbles.z + 30);
  EXPECT_EQ(s.drop_layer->world.position().x, drops.x);
  // Row 3 of a matrix holds its translation, so m[3][1] is the y part of the shift and m[3][0] on
  // the next line the x part.
  EXPECT_FLOAT_EQ(s.clouds->field.m[3][1], 20);
  EXPECT_FLOAT_EQ(s.clouds->layer->matrix.m[3][0], 10);
}

TEST_F(Rain, SkyCreatesTheFourLayers) {
  sky s;
  s.create();
  EXPECT_EQ(s.bubble_layer->count, 1024);
  EXPECT_TRUE(s.bubble_layer->quad_particles);
  EXPECT_FLOAT_EQ(s.bubble_layer->fall_speed, -0.25f);
  EXPECT_FLOAT_EQ(s.snow_layer->half_size, 5.0f);
  EXPECT_FLOAT_EQ(s.hail_layer->particle_size, 0.03f);
  EXPECT_FLOAT_EQ(s.drop_layer->fall_speed, 10.0f);
  // Only the bubbles start full; snow, hail and drops stay empty until an intensity is set, though
  // the drops already have their buffer.
  for (const rain* r : {s.snow_layer, s.hail_layer, s.drop_layer}) EXPECT_EQ(r->count, 0);
  EXPECT_NE(s.drop_layer->vertex_buffer, nullptr);
  // release must also null the pointers, since the checks below read them afterwards.
  s.release();
  EXPECT_EQ(s.drop_layer, nullptr);
  EXPECT_EQ(s.clouds, nullptr);
}

}  // namespace
