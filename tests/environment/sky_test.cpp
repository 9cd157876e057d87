// The sky's creation and release, its geometry, the lightning and its draws on the record device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sky.h"
#include "environment/stars.h"
#include "platform/random.h"
#include "scene_graph/light.h"
#include "support/scene_graph_fixture.h"
#include "support/sky_fixture.h"
#include "world/scene_proxie.h"

namespace {

using Sky = sky_test;

// Copies the first `count` vertices out of a buffer so a test can read them. A null buffer gives
// `count` zeroed vertices instead of a crash, and `count` must not exceed what the buffer holds,
// because the copy isn't checked against its size.
std::vector<sky_vertex> buffer_vertices(const gfx::vertex_buffer_ptr& b, int count) {
  std::vector<sky_vertex> out(static_cast<std::size_t>(count));
  if (b) std::memcpy(out.data(), b->data(), out.size() * sizeof(sky_vertex));
  return out;
}

// Follows one sky through create and release, checking what it publishes in g_scene_proxie as well
// as its own fields.
TEST_F(Sky, CreatePublishesTheForcedSunLightAndBuildsTheShapes) {
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  ASSERT_NE(s.light, nullptr);
  // Both published pointers aim inside the light object itself, so they are good only while that
  // light lives.
  EXPECT_EQ(w.sky_light, &s.light->device_light);
  EXPECT_EQ(w.bump_animation, &s.light->local);
  EXPECT_EQ(s.light->device_light.type, gfx::light_type::directional);
  EXPECT_TRUE(g_light_tables.forced[s.light->index]);
  EXPECT_FLOAT_EQ(s.light->device_light.range, w.far_distance);
  // Counts are of triangle-list vertices, three to a triangle: 1188 is 396 triangles, 864 is 288
  // and 384 is 128. The drawing tests below look for those triangle counts in the log, so a change
  // of shape has to be made in both places.
  EXPECT_EQ(s.dome_vertex_count, 1188);
  EXPECT_EQ(s.glow_vertex_count, 864);
  EXPECT_EQ(s.moon_vertex_count, 384);
  ASSERT_NE(s.stars, nullptr);
  EXPECT_NE(s.stars->vertex_buffer, nullptr);
  // The content folder is empty here: each missing file says so, and the built-in colours serve.
  for (const char* name : {"graphics\\sun.dds", "graphics\\moon.dds", "graphics\\thund0.dds", "graphics\\thund3.dds",
                           "graphics\\star_map.txt", "graphics\\color_map.txt"})
    EXPECT_TRUE(logged(std::string("Failed to load ") + name)) << name;
  EXPECT_EQ(s.light_colors[1].green, 127);

  s.release();
  EXPECT_EQ(s.light, nullptr);
  EXPECT_EQ(s.stars, nullptr);
  EXPECT_EQ(s.dome_buffer, nullptr);
  // Release has to clear these along with the light, or the scene would go on reading through
  // pointers into a freed object.
  EXPECT_EQ(w.sky_light, nullptr);
  EXPECT_EQ(w.bump_animation, nullptr);
  s.release();  // twice is harmless
}

// With the device gone and create never called, release has to cope with empty members alone. The
// remaining checks pin the values a new sky starts with, which release leaves as they are.
TEST_F(Sky, ReleaseOfANeverCreatedSkyDoesNothing) {
  g_app.device.reset();
  sky s;
  s.release();
  EXPECT_EQ(s.light, nullptr);
  EXPECT_EQ(s.flash_brightness, 1.0f);
  EXPECT_EQ(s.lightning_countdown, 5.0f);
  EXPECT_EQ(s.flash_color, 0xFFFFFFFFu);
}

// Checks the dome vertex by vertex: a cone of height 1 over a circle of radius 1, with a band
// below it that widens to radius 1.1 at y = -1.
TEST_F(Sky, DomeIsAConeWithASkirt) {
  sky s;
  ASSERT_TRUE(s.build_dome());
  const auto v = buffer_vertices(s.dome_buffer, s.dome_vertex_count);
  ASSERT_EQ(v.size(), 1188u);
  // The first cell starts at the apex; the cone's rings follow y = 1 - r.
  EXPECT_TRUE(near3({v[0].x, v[0].y, v[0].z}, {0, 1, 0}, 1e-6f));
  float lowest = 1, widest = 0;
  for (const sky_vertex& p : v) {
    EXPECT_EQ(p.color, 0xFF3F7FFFu);
    const float r = std::hypot(p.x, p.z);
    // Only vertices at or above the horizon obey y = 1 - r, for example r = 0.25 gives y = 0.75.
    // The skirt's upper edge passes too, since r = 1 gives 0, while its lower edge is left to the
    // check after the loop.
    if (p.y >= 0) {
      EXPECT_NEAR(p.y, 1 - r, 1e-5f);
    }
    lowest = std::min(lowest, p.y);
    widest = std::max(widest, r);
  }
  EXPECT_FLOAT_EQ(lowest, -1);
  EXPECT_NEAR(widest, 1.1f, 1e-5f);
  // The skirt (last 108) hangs from the horizon ring.
  for (std::size_t i = 1080; i < v.size(); ++i) {
    const float r = std::hypot(v[i].x, v[i].z);
    EXPECT_TRUE((v[i].y == 0 && std::fabs(r - 1) < 1e-5f) || (v[i].y == -1 && std::fabs(r - 1.1f) < 1e-5f)) << i;
  }
}

// The same cone rule as the dome's, turned so that the apex is at z = -1 and the open end lies in
// the plane z = 0.
TEST_F(Sky, GlowIsAConeTowardsMinusZ) {
  sky s;
  ASSERT_TRUE(s.build_glow());
  const auto v = buffer_vertices(s.glow_buffer, s.glow_vertex_count);
  ASSERT_EQ(v.size(), 864u);
  EXPECT_TRUE(near3({v[0].x, v[0].y, v[0].z}, {0, 0, -1}, 1e-6f));
  for (const sky_vertex& p : v) {
    EXPECT_EQ(p.color, 0x40FFFFFFu);
    EXPECT_NEAR(p.z, -(1 - std::hypot(p.x, p.y)), 1e-5f);
  }
}

// The moon is an 8 by 8 grid of half-unit cells from -2 to 2, two triangles each, which gives 8 *
// 8 * 6 = 384 vertices. The square is flat, and only its normals make it shade like a ball.
TEST_F(Sky, MoonIsAFlatSquareWithHemisphereNormals) {
  sky s;
  s.build_moon();
  ASSERT_EQ(s.moon_vertex_count, 384);
  bool saw_centre = false, saw_corner = false;
  for (int i = 0; i < s.moon_vertex_count; ++i) {
    const moon_vertex& m = s.moon_vertices[i];
    EXPECT_EQ(m.z, 0);
    EXPECT_LE(std::fabs(m.x), 2);
    EXPECT_FLOAT_EQ(m.nx, m.x * 0.5f);
    // Texture coordinates run over the whole square: x = -2 gives u = 0 and x = 2 gives u = 1. The
    // v axis is flipped, so y = 2 gives v = 0, the first row of the picture.
    EXPECT_FLOAT_EQ(m.u, (m.x / 0.5f + 4) / 8);
    EXPECT_FLOAT_EQ(m.v, (8 - (m.y / 0.5f + 4)) / 8);
    if (m.x == 0 && m.y == 0) {
      saw_centre = true;
      EXPECT_FLOAT_EQ(m.nz, 1);
    }
    if (m.x == -2 && m.y == -2) {
      saw_corner = true;
      // Here nx is -1, and with ny the same the squares add up to 2, leaving no real root for nz,
      // so it has to come out as 0 rather than NaN.
      EXPECT_FLOAT_EQ(m.nz, 0);  // outside the unit disc
    }
  }
  EXPECT_TRUE(saw_centre && saw_corner);
}

// Without a device the builders must return false and keep the vertex counts at 0, so that no draw
// is later tried with a buffer that doesn't exist.
TEST_F(Sky, FailedBuffersLeaveTheShapesEmpty) {
  g_app.device.reset();
  sky s;
  EXPECT_FALSE(s.build_dome());
  EXPECT_FALSE(s.build_glow());
  EXPECT_EQ(s.dome_vertex_count, 0);
  s.render(true);  // no device: nothing happens
}

struct drop_case {
  const char* name;
  float altitude;
  float drop;
};
// GoogleTest finds PrintTo through the argument's namespace, so it has to stay beside its struct.
// It makes a failure show the case's name instead of raw bytes.
void PrintTo(const drop_case& c, std::ostream* os) { *os << c.name; }

class DomeDrop : public sky_test, public ::testing::WithParamInterface<drop_case> {};

// Checks the drop twice: as the plain function's result, then as the downward shift render_dome
// puts into the world matrix, whose translation is in row 3.
TEST_P(DomeDrop, SinksWithCurvatureOnly) {
  const drop_case& c = GetParam();
  EXPECT_NEAR(sky::dome_drop(c.altitude, 15240), c.drop, 0.00005);
  sky s;
  s.build_dome();
  g_scene_proxie.camera_altitude = c.altitude;
  g_app.use_curvature = true;
  s.render_dome();
  EXPECT_NEAR(g_app.device->transform(gfx::ts::world).m[3][1], -c.drop, 0.00005);
  // The camera altitude is still the case's own here, so a zero shift shows that the switch alone
  // turns the drop off.
  g_app.use_curvature = false;
  s.render_dome();
  EXPECT_EQ(g_app.device->transform(gfx::ts::world).m[3][1], 0);
}

// The lambda turns each case's name into part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DomeDrop,
                         ::testing::Values(drop_case{"sea_level", 0, 0}, drop_case{"ten_metres", 10, 0.0013123f},
                                           drop_case{"one_kilometre", 1000, 0.0177227f},
                                           drop_case{"space", 15240, 0.069149f}),
                         [](const ::testing::TestParamInfo<drop_case>& info) { return std::string(info.param.name); });

// ---- lightning

struct thunder_call {
  // The meaning of `value` depends on `play`: a volume when it is false, a play mode when it is
  // true.
  int sound, value;
  bool play;
};

class Lightning : public sky_test {
 protected:
  void SetUp() override {
    sky_test::SetUp();
  }
  // The sky's thunder goes into `calls`.
  void listen(sky& s) {
    // Both callbacks append to one list, so the order between setting a volume and playing the
    // sound can be checked too. They capture the fixture, which outlives a sky local to the test
    // body.
    s.set_sound_volume = [this](int sound, int volume) { calls.push_back({sound, volume, false}); };
    s.play_sound = [this](int sound, int mode) { calls.push_back({sound, mode, true}); };
  }
  std::vector<thunder_call> calls;
};

struct interval_case {
  const char* name;
  float visibility;
  std::uint32_t seed;
};
void PrintTo(const interval_case& c, std::ostream* os) { *os << c.name; }

class LightningInterval : public Lightning, public ::testing::WithParamInterface<interval_case> {};

// Ends a bolt and checks the wait drawn for the next one. The countdown goes from -0.7 to -0.8 in
// one frame of 0.1, which is past the -0.75 where a bolt ends.
TEST_P(LightningInterval, FollowsTheVisibilityWithin5To50Seconds) {
  const interval_case& c = GetParam();
  sky s;
  listen(s);
  s.lightning_countdown = -0.7f;
  s.bolt_active = true;
  s.flash_brightness = 2;
  g_scene_proxie.fog_air = c.visibility;
  g_scene_proxie.frame_seconds = 0.1f;
  seed_rand15(c.seed);
  // A second generator with the same seed foretells the draw. This works only while the interval
  // is the first number update_lightning takes after seeding.
  random15 copy(c.seed);
  const float u = static_cast<float>(copy.next()) / 32767.0f;
  s.update_lightning();
  EXPECT_FALSE(s.bolt_active);
  EXPECT_EQ(s.flash_brightness, 1);
  // At visibility 1000 the product is at most 2.5, so the wait is 5 whatever is drawn. At 25000 it
  // is 62.5 * u, so u = 0.4 gives 25 seconds and a u above 0.8 is cut to 50.
  EXPECT_FLOAT_EQ(s.lightning_countdown, std::fmin(50.0f, std::fmax(5.0f, 0.0025f * c.visibility * u)));
  EXPECT_GE(s.lightning_countdown, 5);
  EXPECT_LE(s.lightning_countdown, 50);
  // Ending a bolt only sets the next wait; thunder belongs to the placement of a new one.
  EXPECT_TRUE(calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LightningInterval,
                         ::testing::Values(interval_case{"poor_visibility", 1000, 7}, interval_case{"poor_visibility_high_draw", 1000, 99},
                                           interval_case{"clear_air", 25000, 7}, interval_case{"clear_air_other_draw", 25000, 12345},
                                           interval_case{"clear_air_third_draw", 25000, 424242}),
                         [](const ::testing::TestParamInfo<interval_case>& info) { return std::string(info.param.name); });

TEST_F(Lightning, FlashRisesOnTheSecondFrameAndFadesOverThreeQuarters) {
  sky s;
  listen(s);
  // Half a frame is left, so the first update takes the countdown to -0.005 and places the bolt,
  // and the second takes it to -0.015, where the brightness is 3 * 0.985 = 2.955.
  s.lightning_countdown = 0.005f;
  g_scene_proxie.frame_seconds = 0.01f;
  s.update_lightning();
  EXPECT_TRUE(s.bolt_active);
  EXPECT_EQ(s.flash_brightness, 1);  // the placement frame keeps it
  s.update_lightning();
  EXPECT_NEAR(s.flash_brightness, 3 * (1 - 0.015f), 1e-5);
  EXPECT_EQ(s.flash_color >> 24, 0xFFu);
  const std::uint32_t g = s.flash_color & 0xFF;
  EXPECT_EQ(s.flash_color, 0xFF000000u | g << 16 | g << 8 | g);  // grey
  // Until the countdown passes -0.75 the bolt stays, dimming; then it is over.
  int frames = 2;
  // The frame limit keeps the test from hanging should the bolt never end.
  while (s.bolt_active && frames < 200) {
    const float before = s.flash_brightness;
    s.update_lightning();
    ++frames;
    if (s.bolt_active) {
      EXPECT_LT(s.flash_brightness, before);
    }
  }
  // After n frames the countdown is 0.005 - 0.01 * n. Frame 75 leaves it at -0.745, still showing,
  // and frame 76 at -0.755, which ends the bolt.
  EXPECT_EQ(frames, 76);
  EXPECT_EQ(s.flash_brightness, 1);
  // No thunder was asked for after the placement frame.
  for (const thunder_call& c : calls) EXPECT_EQ(c.sound, sky::thunder_sound);
}

// The placement's draws in their order: number, x, z for each try.
struct placement {
  int number;
  float x, z;
};
// Repeats the sky's own arithmetic, so the three draws must stay in this order. Each coordinate
// falls within 2000 of a point 2000 ahead of the eye: with forward.x = 0, eye.x = 100 and ux =
// 0.25, x is 2000 * 0.5 + 100 = 1100.
placement draw_placement(random15& r, const vec3& forward, const vec3& eye) {
  placement p;
  p.number = r.next() % 64;
  const float ux = static_cast<float>(r.next()) / 32767.0f;
  p.x = 2000.0f * (1.0f - 2.0f * ux + forward.x) + eye.x;
  const float uz = static_cast<float>(r.next()) / 32767.0f;
  p.z = 2000.0f * (1.0f - 2.0f * uz + forward.z) + eye.z;
  return p;
}

// Forces every try to fail, to show that the search gives up after eleven and keeps the last place
// instead of looping on or dropping the bolt.
TEST_F(Lightning, ElevenTriesBehindTheViewAndTheLastStands) {
  sky s;
  listen(s);
  s.lightning_countdown = 0.001f;
  // The camera moves forwards along +z but its view looks back: every point ahead is behind it.
  place_camera({100, 0, 50}, {0, 0, 1});
  // Replaced after place_camera so that the two disagree: candidates are spread along the camera's
  // forward, +z, but judged by this view, which looks towards -z.
  camera_view = mat4::look_at_lh({100, 0, 50}, {100, 0, 40}, {0, 1, 0});
  seed_rand15(2024);
  random15 r(2024);
  placement last{};
  for (int i = 0; i < 11; ++i) last = draw_placement(r, {0, 0, 1}, {100, 0, 50});
  s.update_lightning();
  EXPECT_TRUE(s.bolt_active);
  EXPECT_EQ(s.bolt_number, last.number);
  EXPECT_FLOAT_EQ(s.bolt_x, last.x);
  EXPECT_FLOAT_EQ(s.bolt_z, last.z);
  // Eleven tries with two calls each, the volume first and then the play, so even entries are
  // volumes and odd ones are plays. Rejected tries make their calls as well.
  ASSERT_EQ(calls.size(), 22u);
  for (std::size_t i = 0; i < calls.size(); i += 2) {
    EXPECT_FALSE(calls[i].play);
    EXPECT_TRUE(calls[i + 1].play);
    EXPECT_EQ(calls[i + 1].sound, sky::thunder_sound);
    EXPECT_EQ(calls[i + 1].value, 0);  // once
  }
  // The volume of the last try: minus a tenth of the (negative) depth, in hundredths of a decibel.
  const float depth = -(last.z - 50);
  EXPECT_EQ(calls[20].value, -static_cast<int>(0.1f * depth));
}

TEST_F(Lightning, StopsAtTheFirstPlaceInFrontOfTheCamera) {
  sky s;
  listen(s);
  s.lightning_countdown = 0.001f;
  place_camera({0, 0, 0}, {0, 0, 1});
  seed_rand15(77);
  s.update_lightning();
  // Two calls per try, so half the list is the number of places tried.
  const int tries = static_cast<int>(calls.size()) / 2;
  ASSERT_GE(tries, 1);
  ASSERT_LE(tries, 11);
  // The chosen place is in the cone; every earlier one was not.
  random15 r(77);
  for (int i = 0; i < tries; ++i) {
    const placement p = draw_placement(r, {0, 0, 1}, {0, 0, 0});
    // With the camera at the origin looking along +z, world x and z are already view coordinates.
    // At z = 1000 an x of 600 is inside (0.6) and an x of 800 is outside (0.8). The seed must
    // yield a hit within eleven tries, because the last one is expected to be inside.
    const bool inside = p.z > 100 && std::fabs(p.x / p.z) < 0.75f;
    EXPECT_EQ(inside, i == tries - 1) << i;
    EXPECT_EQ(calls[2 * i].value, -static_cast<int>(0.1f * p.z)) << i;
  }
  EXPECT_GT(s.bolt_z, 100);
  EXPECT_LT(std::fabs(s.bolt_x / s.bolt_z), 0.75f);
  EXPECT_EQ(calls[2 * tries - 2].value, -static_cast<int>(0.1f * s.bolt_z));
}

// Neither sound callback is set here, and the bolt must still be placed.
TEST_F(Lightning, RunsOnWithoutTheSceneSounds) {
  sky s;
  s.lightning_countdown = 0.001f;
  s.update_lightning();
  EXPECT_TRUE(s.bolt_active);
}

// ---- drawing on the record device

TEST_F(Sky, RenderRestoresTheViewAndSetsItsFixedStates) {
  sky s;
  s.create();
  s.set_default_colors();
  g_scene_proxie.camera_altitude = 0;
  s.update_colors();
  gfx::device& d = *g_app.device;
  const mat4 view = mat4::look_at_lh({5, 6, 7}, {5, 6, 8}, {0, 1, 0});
  const mat4 projection = mat4::perspective_fov_lh(0.8f, 1.3f, 2.0f, 5000.0f);
  d.set_transform(gfx::ts::view, view);
  d.set_transform(gfx::ts::projection, projection);
  // These five start at values other than those expected after the draw, so a state that render
  // failed to set would show up. Unlike the transforms and the two alpha switches, they end at
  // fixed values, not at what the caller had.
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::zero);
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  // The dome draws without blending and alpha test; what follows it gets them back.
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::alpha_test_enable, 1);
  // Cleared after the setup so that the test's own set_transform calls aren't counted among the
  // sky's.
  clear_log();

  s.render(false);
  EXPECT_EQ(d.render_state(gfx::rs::alpha_blend_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::alpha_test_enable), 1u);
  EXPECT_EQ(d.transform(gfx::ts::view), view);
  EXPECT_EQ(d.transform(gfx::ts::projection), projection);
  EXPECT_EQ(d.render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), 3u);
  EXPECT_EQ(d.render_state(gfx::rs::zenable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::fog_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::lighting), 1u);
  // Dome (396 triangles), five sun quads, the stars' empty field, the moon (128 triangles).
  EXPECT_EQ(lines("draw_primitive 4 0 396").size(), 1u);
  EXPECT_EQ(lines("draw_primitive_from_memory 4 2 24").size(), 5u);
  EXPECT_EQ(lines("draw_primitive_from_memory 4 128 32").size(), 1u);
  // While drawing, the view had no translation and the projection was the near one.
  bool centred = false;
  for (const std::string& l : lines("set_transform 2 "))
    if (l.find(" 0 0 0 1") != std::string::npos) centred = true;
  EXPECT_TRUE(centred);

  // Above the space altitude the dome is left out; the sun and moon are not.
  g_app.below_high_alt = false;
  clear_log();
  s.render(true);
  EXPECT_TRUE(lines("draw_primitive 4 0 396").empty());
  EXPECT_EQ(lines("draw_primitive_from_memory 4 2 24").size(), 5u);
  EXPECT_EQ(lines("draw_primitive_from_memory 4 128 32").size(), 1u);
}

// Makes only the light, without create, since render_sun needs no built shapes. The test therefore
// deletes the light itself at the end.
TEST_F(Sky, SunSpritesStandTowardsTheSun) {
  sky s;
  ASSERT_EQ(new_light(s.light), gfx::ok);
  s.sun_matrix = mat4::rotation_yaw_pitch_roll(0.3f + pi, 0.4f, 0);
  s.light->local = s.sun_matrix;
  s.light->update_world();
  // The light's forward is the way its rays travel, so the sun lies the opposite way.
  const vec3 towards_sun = -s.sun_matrix.forward();
  clear_log();
  s.render_sun();
  EXPECT_EQ(lines("draw_primitive_from_memory 4 2 24").size(), 5u);
  // The last sprite stands about 30 units towards the sun (five steps of 6 +- 2).
  const vec3 at = g_app.device->transform(gfx::ts::world).position();
  // For a unit direction the dot product equals the length only when both vectors point the same
  // way, so this one check covers azimuth and altitude together.
  EXPECT_NEAR(dot(at, towards_sun), length(at), 1e-3f);
  EXPECT_GE(length(at), 20);
  EXPECT_LE(length(at), 40);
  delete_frame(s.light);
}

TEST_F(Sky, LightningDrawsOnlyWhileTheBoltShows) {
  sky s;
  s.create();
  g_scene_proxie.terrain_query = [](float, float) { return 12.0f; };
  g_scene_proxie.cloud_base = 800;
  g_scene_proxie.origin_y = 100;
  clear_log();
  s.render_lightning();
  EXPECT_TRUE(lines("draw_primitive_from_memory").empty());
  s.bolt_active = true;
  s.bolt_x = 300;
  s.bolt_z = 900;
  s.bolt_number = 6;
  s.render_lightning();
  EXPECT_EQ(lines("draw_primitive_from_memory 5 2 24").size(), 1u);
  const mat4& world = g_app.device->transform(gfx::ts::world);
  // The world matrix carries only the bolt's x and z. Its y stays 0 although the terrain height
  // and cloud base are set to other values.
  EXPECT_TRUE(near3(world.position(), {300, 0, 900}));
  EXPECT_EQ(g_app.device->render_state(gfx::rs::zwrite_enable), 1u);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
}

struct glow_case {
  const char* name;
  float height_above_water, fog_sea;
  // With fog_sea at 50 the expected alpha is 1 + height / 100: -100 gives 0, the surface gives 1
  // and 50 above gives 1.5.
  float alpha;
};
void PrintTo(const glow_case& c, std::ostream* os) { *os << c.name; }

class GlowDraw : public sky_test, public ::testing::WithParamInterface<glow_case> {};

// Draws the glow once and reads the result back from the device: the constants given to both
// shaders, the world matrix, and the states left behind.
TEST_P(GlowDraw, FollowsTheCameraAndFadesUnderWater) {
  const glow_case& c = GetParam();
  sky s;
  s.create();
  s.light->local = mat4::rotation_yaw_pitch_roll(1.0f, 0.3f, 0);
  s.light->update_world();
  scene_proxie& w = g_scene_proxie;
  w.light_color[0] = 0.9f, w.light_color[1] = 0.8f, w.light_color[2] = 0.7f;
  w.camera_height_above_water = c.height_above_water;
  w.fog_sea = c.fog_sea;
  place_camera({30, 40, 50}, {1, 0, 0});
  gfx::device& d = *g_app.device;
  clear_log();
  s.render_glow();

  EXPECT_EQ(lines("draw_primitive 4 0 288").size(), 1u);
  float c5[4];
  d.get_pixel_shader_constant_f(5, c5, 1);
  EXPECT_FLOAT_EQ(c5[0], 0.9f);
  EXPECT_FLOAT_EQ(c5[2], 0.7f);
  EXPECT_NEAR(c5[3], c.alpha, 1e-6);
  float c6[4];
  d.get_pixel_shader_constant_f(6, c6, 1);
  EXPECT_TRUE(near3({c6[0], c6[1], c6[2]}, s.light->get_forward()));
  // The cone turns with the sun light and stands at the eye.
  const mat4& world = d.transform(gfx::ts::world);
  EXPECT_TRUE(near3(world.forward(), s.light->get_forward()));
  EXPECT_TRUE(near3(world.position(), {30, 40, 50}, 1e-3f));
  float c4[16];
  d.get_vertex_shader_constant_f(4, c4, 4);
  // Index 1 is the first row's second element. In an untransposed matrix it would be m[0][1], so
  // this catches a missing transpose.
  EXPECT_FLOAT_EQ(c4[1], world.m[1][0]);  // the transposed world
  // Everything it changed is put back, the projection to the camera's main one.
  EXPECT_EQ(d.transform(gfx::ts::projection), camera_projection);
  EXPECT_EQ(d.render_state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
  EXPECT_EQ(d.render_state(gfx::rs::zenable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::lighting), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::fog_enable), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), 3u);
  EXPECT_EQ(d.get_vertex_shader(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlowDraw,
                         ::testing::Values(glow_case{"at_the_surface", 0, 50, 1}, glow_case{"above", 50, 50, 1.5f},
                                           glow_case{"twice_the_sea_visibility_down", -100, 50, 0},
                                           // A sea visibility under half a metre counts as half a metre.
                                           glow_case{"clear_sea_floor", 0.5f, 0.1f, 0.7f}),
                         [](const ::testing::TestParamInfo<glow_case>& info) { return std::string(info.param.name); });

}  // namespace
