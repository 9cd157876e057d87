// Fog and light on either side of the water, the mesh effect's shared parameters and the light
// matrices of the shadow maps, on the record device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "support/record_app.h"
#include "support/effect_values.h"
#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Compares element by element with an absolute tolerance, so a tolerance of 0 demands equal
// values. EXPECT rather than ASSERT lets one run report every element that differs.
void expect_near(const mat4& a, const mat4& b, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
}

void expect_near(const vec3& a, const vec3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The orthographic light box written out: x and y over the width and height into -1..1, depth
// from the near to the far plane into 0..1.
mat4 ortho_box(float width, float height, float z_near, float z_far) {
  // Starts from all zeros and is laid out for row vectors, with the translation in the last row.
  // With a near plane of 0 and a far plane of 512, a point at depth 256 comes out at 256 / 512 =
  // 0.5.
  mat4 m{};
  m.m[0][0] = 2 / width;
  m.m[1][1] = 2 / height;
  m.m[2][2] = 1 / (z_far - z_near);
  m.m[3][2] = -z_near / (z_far - z_near);
  m.m[3][3] = 1;
  return m;
}

// A light camera at `eye` looking along the unit `direction` with the world's up kept upright,
// worked out in doubles: the axes as columns and the eye moved to the origin.
mat4 light_view(const vec3& eye, const vec3& direction) {
  const double z[3] = {direction.x, direction.y, direction.z};
  // Length of the direction's level part. It is zero for a light pointing straight up or down, and
  // the divisions below then have no result, so tests with a vertical light check the view by
  // transforming a point instead.
  const double n = std::sqrt(z[0] * z[0] + z[2] * z[2]);
  const double x[3] = {z[2] / n, 0, -z[0] / n};  // up x forward, level
  // Forward cross right, which is already of unit length because both are unit vectors at right
  // angles. For the direction (0, -0.6, 0.8), n is 0.8, right is (1, 0, 0) and up becomes (0, 0.8,
  // 0.6).
  const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  const double e[3] = {eye.x, eye.y, eye.z};
  const double* axes[3] = {x, y, z};
  mat4 m{};
  for (int a = 0; a < 3; ++a) {
    for (int r = 0; r < 3; ++r) m.m[r][a] = static_cast<float>(axes[a][r]);
    // Minus the eye's projection on each axis, so that the eye itself transforms to the origin and
    // depth is measured from it along the light.
    m.m[3][a] = static_cast<float>(-(axes[a][0] * e[0] + axes[a][1] * e[1] + axes[a][2] * e[2]));
  }
  m.m[3][3] = 1;
  return m;
}

// Runs each test against the global scene proxy and application, which outlive a single test.
// SetUp therefore saves the values the tests overwrite and TearDown puts them back, so that one
// test's fog, light or origin doesn't leak into the next.
class EffectParameters : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    ASSERT_NO_FATAL_FAILURE(make_record_device(64, 64));
    scene_proxie& w = g_scene_proxie;
    saved_.light_fog.save();
    saved_.fog_sea = w.fog_sea;
    saved_.over_water = w.camera_height_above_water;
    saved_.origin_y = w.origin_y;
    saved_.water_level = w.water_level;
    saved_.wave_frame = w.wave_frame;
    saved_.sun = w.sun_light;
    saved_.bump = w.bump_transform;
    for (int c = 0; c < 3; ++c) saved_.sea[c] = w.sea_color[c];
    saved_.underwater_light = g_app.underwater_light;
    // Tests begin without a sky light; the one that needs it points this at a light frame of its
    // own.
    w.sky_light = nullptr;
    s().main_camera.world = mat4::identity();
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    // The effect and the textures filled by load_mesh_effect are let go first, while the device
    // they were created on still exists.
    w.mesh_effect = ::mesh_effect{};
    for (int slot = 18; slot < 22; ++slot) w.render_targets[slot].texture.reset();
    for (int k = 0; k < 32; ++k) w.global_textures[texture_slot::first_wave + k].reset();
    if (s().sky.light) delete_frame(s().sky.light);
    // The cockpit test hangs the camera on the holder frame, so the camera is detached before that
    // frame is deleted.
    if (s().main_camera.parent) s().main_camera.parent->detach_child(&s().main_camera);
    if (holder_) delete_frame(holder_);
    s().main_camera.target = nullptr;
    s().main_camera.world = mat4::identity();
    // The vehicle is a local variable of the test body and is already destroyed when TearDown
    // runs, so the pointer has to be cleared before the base class cleans up the scene.
    s().current_vehicle = nullptr;
    saved_.light_fog.restore();
    w.fog_sea = saved_.fog_sea;
    w.camera_height_above_water = saved_.over_water;
    w.origin_y = saved_.origin_y;
    w.water_level = saved_.water_level;
    w.wave_frame = saved_.wave_frame;
    w.sun_light = saved_.sun;
    w.bump_transform = saved_.bump;
    for (int c = 0; c < 3; ++c) w.sea_color[c] = saved_.sea[c];
    g_app.underwater_light = saved_.underwater_light;
    g_app.clear_texture_cache();
    // Goes after the effect, the textures and the texture cache, and before the base class takes
    // the scene down.
    g_app.device.reset();
    scene_test::TearDown();
  }

  // The program's mesh effect with the cascade maps, the single map and the caustic frames as
  // small textures of their own.
  void load_mesh_effect() {
    scene_proxie& w = g_scene_proxie;
    ASSERT_NO_FATAL_FAILURE(create_program_mesh_effect());
    // Slots 18 to 20 are the three cascade maps and 21 is the single map. Each gets a texture
    // object of its own, because the tests compare pointers to see which map was bound to which
    // parameter.
    for (int slot = 18; slot < 22; ++slot)
      g_app.create_solid_texture(w.render_targets[slot].texture, 4, 4, false, 0xFF000000u + slot);
    for (int k = 0; k < 32; ++k)
      g_app.create_solid_texture(w.global_textures[texture_slot::first_wave + k], 4, 4, false, 0xFF000000u + k);
  }
  // Dereferences the effect without a check, so this and the helpers below may only be used after
  // load_mesh_effect.
  gfx::effect& effect() { return *g_scene_proxie.mesh_effect.effect; }
  vec4 vector(const char* name) { return effect_vector(effect(), name); }
  float value(const char* name) { return effect_float(effect(), name); }
  gfx::texture* texture(const char* name) { return effect_texture(effect(), name); }
  std::string technique() { return effect_technique(effect()); }

  // Created by the vehicle test and deleted in TearDown; stays null in the other tests.
  frame* holder_ = nullptr;

 private:
  struct {
    light_fog_values light_fog;
    float fog_sea, over_water, origin_y, water_level;
    int wave_frame;
    gfx::light sun;
    mat4 bump;
    int sea[3];
    float underwater_light;
  } saved_{};
};

// ---------------------------------------------------------------- fog and light

TEST_F(EffectParameters, AboveWaterFogGrowsTowardsTheClearViewAboveTheFogLayer) {
  // The expected numbers follow from the ratio of altitude to fog_alt, with fog_alt taken as at
  // least 1. The distance is fog_air times the ratio, held between fog_air and fog_max: a ratio of
  // 3 gives 30000. The blended value runs from fog_air to fog_max as the ratio goes from 0 to 1: a
  // ratio of 0.5 gives 10000 + 0.5 * 140000 = 80000.
  struct fog_case {
    const char* name;
    float fog_alt, altitude;
    float distance, blended;
  };
  // [fog_air] 10 km, clear view 150 km.
  const fog_case cases[] = {
      {"at sea level", 1000, 0, 10000, 10000},
      {"half way up the layer", 1000, 500, 10000, 80000},
      {"three times the layer's top", 1000, 3000, 30000, 150000},
      {"distance capped at the clear view", 1000, 30000, 150000, 150000},
      {"layer below a metre divides by one", 0.25f, 2, 20000, 150000},
      {"below sea level", 1000, -200, 10000, 10000},
  };
  scene_proxie& w = g_scene_proxie;
  w.fog_air = 10000;
  w.fog_max = 150000;
  for (const fog_case& c : cases) {
    SCOPED_TRACE(c.name);
    w.fog_alt = c.fog_alt;
    w.camera_altitude = c.altitude;
    // Set to the opposite of the expected result, so that the check at the end of the loop shows
    // the call itself switched it.
    g_app.above_water_light = false;
    s().set_fog_and_light(true);
    EXPECT_FLOAT_EQ(w.fog_distance, c.distance);
    EXPECT_FLOAT_EQ(w.blended_visibility, c.blended);
    EXPECT_FLOAT_EQ(g_app.visibility, c.distance);
    EXPECT_TRUE(g_app.above_water_light);
  }
}

TEST_F(EffectParameters, AboveWaterColoursComeFromTheSky) {
  scene_proxie& w = g_scene_proxie;
  w.fog_color[0] = 10 / 255.0f;
  w.fog_color[1] = 20 / 255.0f;
  w.fog_color[2] = 200 / 255.0f;
  // The sky colour is in byte units, 0 to 255, while the fog colour above is in fractions of one.
  // Both end up as packed bytes, here 01 02 03 and 0A 14 C8.
  w.sky_color[0] = 1;
  w.sky_color[1] = 2;
  w.sky_color[2] = 3;
  // Three different channels show which one feeds the packed ambient colour: 128 * 0.5 = 64, or
  // 0x40, comes from green, whereas red would give 0x73 and blue 0x26.
  w.light_color[0] = 0.9f;
  w.light_color[1] = 0.5f;
  w.light_color[2] = 0.3f;
  w.ambient_color[0] = w.ambient_color[1] = w.ambient_color[2] = 0.25f;
  // Starts away from one, so the last check proves that going above water resets both tints.
  w.underwater_tint[0] = w.underwater_tint[1] = vec4{0.5f, 0.5f, 0.5f, 0.5f};
  s().set_fog_and_light(true);
  EXPECT_EQ(g_app.fog_color, 0xFF0A14C8u);
  EXPECT_EQ(g_app.clear_color, 0xFF010203u);
  EXPECT_EQ(g_app.ambient_color, 0xFF404040u);  // 128 x the light's green
  const gfx::light& sun = w.sun_record();
  EXPECT_FLOAT_EQ(sun.diffuse.r, 0.9f);
  EXPECT_FLOAT_EQ(sun.specular.b, 0.3f);
  EXPECT_FLOAT_EQ(sun.ambient.g, 0.25f);
  for (const vec4& tint : w.underwater_tint) EXPECT_EQ(tint, (vec4{1, 1, 1, 1}));
}

TEST_F(EffectParameters, UnderWaterLightFadesWithDepth) {
  // The light level falls linearly to zero at twice fog_sea, the tint already at fog_sea. At 10 m
  // with fog_sea 50 the level is 1 - 10 / 100 = 0.9 and the tint 1 - 10 / 50 = 0.8. The colour is
  // the sea colour times the level with fractions cut off: 64 * 0.9 = 57.6 becomes 0x39 and 96 *
  // 0.9 = 86.4 becomes 0x56.
  struct depth_case {
    const char* name;
    float over_water;
    float level;
    std::uint32_t colour;
    float tint;
  };
  // [fog_sea] 50 m, sea (0, 64, 96), full green light.
  const depth_case cases[] = {
      {"at the surface", 0, 1, 0xFF004060u, 1},
      {"10 m down", -10, 0.9f, 0xFF003956u, 0.8f},
      {"50 m down", -50, 0.5f, 0xFF002030u, 0},
      {"twice the under-water visibility", -100, 0, 0xFF000000u, 0},
      {"deeper still", -400, 0, 0xFF000000u, 0},
  };
  scene_proxie& w = g_scene_proxie;
  w.fog_sea = 50;
  w.sea_color[0] = 0;
  w.sea_color[1] = 64;
  w.sea_color[2] = 96;
  w.light_color[0] = w.light_color[1] = w.light_color[2] = 1;
  for (const depth_case& c : cases) {
    SCOPED_TRACE(c.name);
    w.camera_height_above_water = c.over_water;
    g_app.above_water_light = true;
    s().set_fog_and_light(false);
    EXPECT_FLOAT_EQ(g_app.underwater_light, c.level);
    EXPECT_EQ(g_app.fog_color, c.colour);
    EXPECT_EQ(g_app.clear_color, c.colour);
    EXPECT_EQ(g_app.ambient_color, c.colour);
    EXPECT_FLOAT_EQ(g_app.visibility, 50);
    EXPECT_FALSE(g_app.above_water_light);
    for (const vec4& tint : w.underwater_tint) EXPECT_FLOAT_EQ(tint.x, c.tint);
    const gfx::light& sun = w.sun_record();
    // Red is expected to be gone at every depth, even at the surface where the level is 1,
    // although the light colour has full red. Green and blue follow the level.
    EXPECT_FLOAT_EQ(sun.diffuse.r, 0);
    EXPECT_FLOAT_EQ(sun.diffuse.g, c.level);
    EXPECT_FLOAT_EQ(sun.ambient.b, c.level);
  }
}

TEST_F(EffectParameters, TheSkysLightFrameTakesTheColoursWithItsFactors) {
  scene_proxie& w = g_scene_proxie;
  ASSERT_EQ(new_light(s().sky.light), gfx::ok);
  light& l = *s().sky.light;
  // Points into the light frame, so set_fog_and_light writes its colours there, and the pointer is
  // good only as long as the frame lives.
  w.sky_light = &l.device_light;
  w.light_color[0] = w.light_color[1] = w.light_color[2] = 1;
  w.ambient_color[0] = w.ambient_color[1] = w.ambient_color[2] = 0.5f;
  s().set_fog_and_light(true);
  EXPECT_FLOAT_EQ(l.device_light.diffuse.g, l.diffuse_factor);
  EXPECT_FLOAT_EQ(l.device_light.specular.g, l.specular_factor);
  EXPECT_FLOAT_EQ(l.device_light.ambient.g, 0.5f * l.ambient_factor);

  w.fog_sea = 50;
  // Twice fog_sea down, where the light level reaches zero, so the results must be zero whatever
  // the frame's factors are.
  w.camera_height_above_water = -100;
  s().set_fog_and_light(false);
  EXPECT_FLOAT_EQ(l.device_light.diffuse.g, 0);
  EXPECT_FLOAT_EQ(l.device_light.specular.b, 0);
  EXPECT_FLOAT_EQ(l.device_light.ambient.g, 0);
}

// ---------------------------------------------------------------- mesh effect

TEST_F(EffectParameters, MeshEffectTakesLightViewFogAndTheCascadeMaps) {
  load_mesh_effect();
  scene_proxie& w = g_scene_proxie;
  w.sun_light.direction = {0.6f, -0.8f, 0};
  w.sun_light.ambient = {0.1f, 0.2f, 0.3f, 1};
  w.sun_light.diffuse = {0.7f, 0.8f, 0.9f, 1};
  w.fog_color[0] = 51 / 255.0f;
  w.fog_color[1] = 102 / 255.0f;
  w.fog_color[2] = 1;
  w.fog_air = 4000;
  w.fog_max = 90000;
  w.fog_alt = 700;
  w.origin_y = 200;
  s().main_camera.world = mat4::translation(5, 6, 7);
  s().set_mesh_effect_params();
  EXPECT_EQ(vector("g_LightDir"), (vec4{0.6f, -0.8f, 0, 0}));
  EXPECT_EQ(vector("g_LightAmbient"), (vec4{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(vector("g_LightDiffuse"), (vec4{0.7f, 0.8f, 0.9f, 1}));
  const vec4 eye = vector("g_ViewPosition");
  // Only the position is compared; the fourth component is left open.
  EXPECT_EQ((vec3{eye.x, eye.y, eye.z}), (vec3{5, 6, 7}));
  const vec4 fog = vector("FogColor");
  EXPECT_FLOAT_EQ(fog.x, 0.2f);
  EXPECT_FLOAT_EQ(fog.y, 0.4f);
  EXPECT_FLOAT_EQ(fog.z, 1);
  EXPECT_FLOAT_EQ(fog.w, 1);
  EXPECT_FLOAT_EQ(value("fog_air"), 4000);
  EXPECT_FLOAT_EQ(value("fog_max"), 90000);
  EXPECT_FLOAT_EQ(value("fog_alt"), 500);  // in the rendered frame, below the floating origin
  // The textures are compared by address, so a map bound to the wrong cascade fails even though
  // all of them have the same size.
  EXPECT_EQ(texture("g_ShadowTexture0"), w.render_targets[18].texture.get());
  EXPECT_EQ(texture("g_ShadowTexture1"), w.render_targets[19].texture.get());
  EXPECT_EQ(texture("g_ShadowTexture2"), w.render_targets[20].texture.get());
  EXPECT_EQ(technique(), "MeshUseShadow");
}

TEST_F(EffectParameters, CausticsTakeTheSeaFogTheWaterLevelAndTheWaveFrame) {
  load_mesh_effect();
  scene_proxie& w = g_scene_proxie;
  w.sea_color[0] = 0;
  w.sea_color[1] = 102;
  w.sea_color[2] = 204;
  // Halves the sea colour on its way into the fog: 102 / 255 * 0.5 = 0.2 and 204 / 255 * 0.5 =
  // 0.4.
  g_app.underwater_light = 0.5f;
  w.fog_sea = 40;
  w.water_level = 3;
  w.origin_y = 100;
  w.wave_frame = 7;
  w.bump_transform = mat4::scaling(2, 3, 4);
  s().set_caustics_params();
  const vec4 fog = vector("FogColor");
  EXPECT_FLOAT_EQ(fog.x, 0);
  EXPECT_FLOAT_EQ(fog.y, 0.2f);
  EXPECT_FLOAT_EQ(fog.z, 0.4f);
  EXPECT_FLOAT_EQ(fog.w, 1);
  // Under water the effect's fog_air parameter carries the sea's visibility, not the proxy's
  // fog_air. The water level is again relative to the floating origin: 3 - 100 = -97.
  EXPECT_FLOAT_EQ(value("fog_air"), 40);
  EXPECT_FLOAT_EQ(value("water_alt"), -97);
  mat4 m;
  effect().get_matrix(effect().parameter_by_name("cau_mat"), m);
  expect_near(m, mat4::scaling(2, 3, 4), 0);
  EXPECT_EQ(texture("g_CausticTexture"), w.global_textures[texture_slot::first_wave + 7].get());
  EXPECT_EQ(texture("g_ShadowTexture3"), w.render_targets[21].texture.get());
  EXPECT_EQ(technique(), "MeshCasutic");
}

// load_mesh_effect is deliberately not called, so the effect pointer is empty. The three setters
// have to return without touching it, and must not create an effect on the way.
TEST_F(EffectParameters, WithoutAMeshEffectNothingIsSet) {
  s().set_mesh_effect_params();
  s().set_caustics_params();
  s().set_effect_light_and_fog();
  EXPECT_FALSE(g_scene_proxie.mesh_effect.effect);
}

// ---------------------------------------------------------------- shadow light

TEST_F(EffectParameters, SingleShadowMapLooksAlongTheLightFromBehindTheCamera) {
  scene_proxie& w = g_scene_proxie;
  // Already of unit length, as light_view requires: 1/9 + 4/9 + 4/9 = 1.
  const vec3 l{1 / 3.0f, -2 / 3.0f, 2 / 3.0f};
  w.sun_light.direction = l;
  const vec3 camera{100, 20, -50};
  s().main_camera.world = mat4::translation(camera);
  s().update_shadow_light();
  EXPECT_FLOAT_EQ(w.shadow_extent, 512);
  expect_near(w.shadow_centre[3], camera, 1e-4f);
  // Index 3 is the single map, after cascades 0 to 2. Its eye stands half the 512 extent back
  // against the light, at about (14.7, 190.7, -220.7).
  expect_near(w.shadow_view[3], light_view(camera - l * 256.0f, l), 2e-4f);
  // In spite of its name this matrix holds the box projection alone; the view is kept separately
  // in shadow_view.
  expect_near(w.shadow_view_projection[3], ortho_box(512, 512, 0, 512), 1e-7f);
  // The camera sits half way into the light box.
  expect_near(transform_coord(camera, w.shadow_view[3]), vec3{0, 0, 256}, 2e-3f);
  // Pitch is positive for a light pointing down, and heading is measured from +z towards +x, from
  // x = 1/3 and z = 2/3.
  EXPECT_NEAR(s().shadow_light[0], std::asin(2 / 3.0f), 1e-6f);   // pitch
  EXPECT_NEAR(s().shadow_light[1], std::atan2(1.0f, 2.0f), 1e-6f);  // heading
}

TEST_F(EffectParameters, FreeCameraCascadesGrowThreefoldAheadOfTheCamera) {
  scene_proxie& w = g_scene_proxie;
  const vec3 l{0, -0.6f, 0.8f};
  w.sun_light.direction = l;
  const vec3 camera{10, 5, 20};
  s().main_camera.world = mat4::translation(camera);  // looking north (+z)
  const float extents[3] = {64, 192, 576};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    s().compute_cascade_light(i, true);
    const float e = extents[i];
    EXPECT_FLOAT_EQ(w.shadow_extent, e);
    // The centre lies half an extent ahead of the camera, so the box covers mostly what is in
    // view. The eye stands two extents back in a box four extents deep, which puts the centre at
    // mid depth. For cascade 0 the centre is at z = 20 + 32 = 52, the eye 128 behind it and the
    // depth 256.
    const vec3 centre = camera + vec3{0, 0, 0.5f * e};
    expect_near(w.shadow_centre[i], centre, 1e-4f);
    expect_near(w.shadow_view[i], light_view(centre - l * (2 * e), l), 1e-3f);
    expect_near(w.shadow_view_projection[i], ortho_box(e, e, 0, 4 * e), 1e-7f);
  }
  EXPECT_NEAR(w.shadow_centre[0].z - camera.z, 32, 1e-4f);
}

TEST_F(EffectParameters, CascadeCentresStayUnlessMovedOrShifted) {
  scene_proxie& w = g_scene_proxie;
  const vec3 l{0, -1, 0};
  w.sun_light.direction = l;
  s().main_camera.world = mat4::translation(0, 0, 0);
  s().compute_cascade_light(1, true);
  const vec3 placed = w.shadow_centre[1];
  s().main_camera.world = mat4::translation(500, 0, 500);
  // With false the stored centre is kept although the camera has moved 500 units, hence the
  // tolerance of 0 below.
  s().compute_cascade_light(1, false);
  expect_near(w.shadow_centre[1], placed, 0);
  // An origin shift carries the centre and its light with the world.
  s().origin_steps.shadow_cascades(-100, 0, 50);
  const vec3 shifted = placed + vec3{-100, 0, 50};
  expect_near(w.shadow_centre[1], shifted, 1e-4f);
  // The light is vertical, so the view is checked through a point: the shifted centre must still
  // lie on the axis, two extents of 192 in front of the eye. A view left at the old origin would
  // miss it.
  expect_near(transform_coord(shifted, w.shadow_view[1]), vec3{0, 0, 2 * 192}, 1e-2f);
}

TEST_F(EffectParameters, VehicleCascadesFollowTheCockpitOrTheChaseTarget) {
  scene_proxie& w = g_scene_proxie;
  w.sun_light.direction = {0, -1, 0};
  vehicle v;
  v.size = 20;
  v.cockpit_size = 2;
  s().current_vehicle = &v;
  ASSERT_TRUE(create_frame(nullptr, holder_, "vehicle"));
  holder_->world = mat4::translation(300, 4, 300);

  // Chasing: the vehicle's size around the chase target.
  s().main_camera.target = holder_;
  s().main_camera.world = mat4::translation(280, 10, 280);
  s().compute_cascade_light(2, true);
  // The size takes the place of the free camera's 64 and grows threefold per cascade as well: 20 *
  // 3 * 3 = 180 for cascade 2. The centre is the target itself, with no offset ahead.
  EXPECT_FLOAT_EQ(w.shadow_extent, 180);
  expect_near(w.shadow_centre[2], vec3{300, 4, 300}, 0);

  // In the cockpit: the cockpit's size around the camera.
  holder_->attach(&s().main_camera);
  s().main_camera.world = mat4::translation(301, 6, 302);
  s().compute_cascade_light(1, true);
  // Cockpit size 2 times 3 for cascade 1, and four times that, 24, for the depth of the box.
  EXPECT_FLOAT_EQ(w.shadow_extent, 6);
  expect_near(w.shadow_centre[1], vec3{301, 6, 302}, 0);
  expect_near(w.shadow_view_projection[1], ortho_box(6, 6, 0, 24), 1e-7f);

  // A vehicle without a cockpit size still gets a light box.
  v.cockpit_size = 0;
  s().compute_cascade_light(0, true);
  EXPECT_FLOAT_EQ(w.shadow_extent, 64);
}

}  // namespace
