// The water surface on the record device: the water technique by the switches, its values from
// either side of the water and for the flat techniques, which tiles make the flat plane, the
// culling around the pass, and the plain variant and bump overlay leaving the device as found.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/effect_values.h"
#include "environment/terrain_fixture.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"

namespace {

// Matches at position 0 only, so a prefix inside a longer line does not count. The log runs on
// from the last clear_device_log, so a test clears it just before the draw it measures. End the
// prefix with a space where its number could be the start of a longer one.
int count_starting(const std::string& prefix) {
  int n = 0;
  for (const std::string& line : record_app_test::device_log())
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

// Every state of the device a draw pass may touch, to compare before and after.
struct device_snapshot {
  // One flat list in a fixed order: render states, then the stage states stage by stage, then the
  // sampler states. Two snapshots compare index by index, so the order of the loops below is part
  // of the format.
  std::vector<std::uint32_t> states;
  std::vector<mat4> transforms;
  gfx::material material;
  // Bare addresses, compared for identity alone: the snapshot keeps no texture alive and does not
  // look at the pixels.
  std::vector<const void*> textures;

  explicit device_snapshot(const gfx::device& d) {
    for (std::uint32_t s = 0; s < gfx::render_state_count; ++s) states.push_back(d.render_state(static_cast<gfx::rs>(s)));
    for (int stage = 0; stage < gfx::stage_count; ++stage) {
      for (std::uint32_t s = 0; s < gfx::stage_state_count; ++s)
        states.push_back(d.texture_stage_state(stage, static_cast<gfx::tss>(s)));
      transforms.push_back(d.transform(gfx::texture_matrix(stage)));
      textures.push_back(d.get_texture(stage).get());
    }
    for (int sampler = 0; sampler < gfx::sampler_count; ++sampler)
      for (std::uint32_t s = 0; s < gfx::sampler_state_count; ++s)
        states.push_back(d.sampler_state(sampler, static_cast<gfx::ss>(s)));
    // World, view and projection follow the per-stage texture matrices in the same list, so a
    // change to any of them fails the same comparison.
    for (gfx::ts t : {gfx::ts::world, gfx::ts::view, gfx::ts::projection}) transforms.push_back(d.transform(t));
    material = d.get_material();
  }
  bool operator==(const device_snapshot& o) const {
    // Exact float comparison without a tolerance: a pass has to write back the value it read, and
    // a matrix computed again with a rounding difference counts as changed.
    auto same_matrix = [](const mat4& a, const mat4& b) {
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          if (a.m[r][c] != b.m[r][c]) return false;
      return true;
    };
    // The sizes are compared first because the loop below indexes the other list with this one's
    // length.
    if (states != o.states || textures != o.textures || transforms.size() != o.transforms.size()) return false;
    for (std::size_t i = 0; i < transforms.size(); ++i)
      if (!same_matrix(transforms[i], o.transforms[i])) return false;
    const auto& a = material;
    const auto& b = o.material;
    return a.diffuse.r == b.diffuse.r && a.diffuse.a == b.diffuse.a && a.ambient.g == b.ambient.g &&
           a.emissive.b == b.emissive.b && a.power == b.power;
  }
};

// Fixture that loads the real water effect on the record device and keeps the scene and app
// globals the tests overwrite. Tests set globals, call a terrain method, then read the values back
// from the effect or the lines from the device log.
class TerrainWater : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    // Filled by position, so the order here has to follow the members of `saved`. It comes before
    // the effect is created: if that assertion fails, TearDown still runs and needs real values to
    // put back.
    saved_ = {w.waves_on,    w.reflections_on, w.caustics_on, w.fog_sea,     w.light_color[1],  w.wave_frame,
              w.camera_fov,  w.sun_light,      {w.fog_color[0], w.fog_color[1], w.fog_color[2]},
              {w.sea_color[0], w.sea_color[1], w.sea_color[2]}, g_app.underwater_light, g_app.visibility,
              w.foam_position};
    std::unique_ptr<gfx::effect> fx;
    std::string errors;
    ASSERT_EQ(gfx::effect::create(*g_app.device, platform::resource_text("shaders/water.effect"), fx, &errors), gfx::ok)
        << errors;
    w.water_effect.effect = std::move(fx);
    // The handles are looked up only once the effect is in its place, as they refer to its
    // parameters.
    w.water_effect.get_handles();
    // The reflection, refraction and foam map targets, as EveryFrameValuesAndPictures reads them
    // back. Each gets its own small texture, so the pointers differ and are not null.
    for (int slot : {5, 6, 12}) g_app.create_solid_texture(w.render_targets[slot].texture, 4, 4, false, 0xFF000000);
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    // The effect and textures made for the test leave the globals before the base fixture tears
    // down; the base call has to stay last.
    w.water_effect = ::water_effect{};
    for (int slot : {5, 6, 12}) w.render_targets[slot].texture.reset();
    // Only the bump overlay test fills these 32 frames; for the other tests the reset finds them
    // as they were.
    for (int k = 0; k < 32; ++k) w.global_textures[texture_slot::first_wave + k].reset();
    const saved& s = saved_;
    w.waves_on = s.waves_on;
    w.reflections_on = s.reflections_on;
    w.caustics_on = s.caustics_on;
    w.fog_sea = s.fog_sea;
    w.light_color[1] = s.green;
    w.wave_frame = s.wave_frame;
    w.camera_fov = s.camera_fov;
    w.sun_light = s.sun_light;
    for (int c = 0; c < 3; ++c) {
      w.fog_color[c] = s.fog_color[c];
      w.sea_color[c] = s.sea_color[c];
    }
    g_app.underwater_light = s.underwater_light;
    g_app.visibility = s.visibility;
    w.foam_position = s.foam_position;
    terrain_test::TearDown();
  }

  // Dereferences the effect that SetUp stored, so it and the readers below are for use only after
  // SetUp has succeeded.
  gfx::effect& effect() { return *g_scene_proxie.water_effect.effect; }
  std::string technique() { return effect_technique(effect()); }
  vec4 vector(const char* name) { return effect_vector(effect(), name); }
  float value(const char* name) { return effect_float(effect(), name); }
  gfx::texture* texture(const char* name) { return effect_texture(effect(), name); }
  // Tiles under deep water everywhere (no scenery): every tile has its water list.
  void water_tiles() {
    // The grid has to exist before its level of detail can be chosen. Tests that draw tiles or
    // read near_tiles call this first.
    t().build_tile_grid();
    t().update_level_of_detail();
  }
  // Near tiles with a step below 2, the finest ones. This is the number of draws expected of the
  // flat plane seen from below and of the bump overlay.
  int fine_near_tiles() {
    int n = 0;
    for (int k = 0; k < 256; ++k) n += t().near_tiles[k].step < 2 ? 1 : 0;
    return n;
  }

 private:
  // SetUp fills this by position and TearDown copies it back member by member, so a new global
  // needs a line in all three places.
  struct saved {
    bool waves_on, reflections_on, caustics_on;
    float fog_sea, green;
    int wave_frame;
    // The pointer is saved, not the angle: TerrainWaterFlat aims it at a local variable that is
    // gone once the test body returns.
    float* camera_fov;
    gfx::light sun_light;
    std::array<float, 3> fog_color;
    std::array<int, 3> sea_color;
    float underwater_light, visibility;
    vec4 foam_position;
  } saved_{};
};

struct technique_case {
  const char* name;
  // In the table, refmap and refrac matter only while reflections is on: WavesNoPictures and
  // FlatNoPictures set both and still expect the shaded technique.
  bool waves, reflections, refmap, refrac;
  const char* technique;
};
// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const technique_case& c, std::ostream* os) { *os << c.name; }

class TerrainWaterTechnique : public TerrainWater, public ::testing::WithParamInterface<technique_case> {};

// Waves decide between the plain and the \"Flat\" names; the other three switches pick the
// pictures. The eight rows cover both wave settings with the same four combinations of pictures.
TEST_P(TerrainWaterTechnique, FollowsTheSwitches) {
  const technique_case& c = GetParam();
  g_scene_proxie.waves_on = c.waves;
  g_scene_proxie.reflections_on = c.reflections;
  t().use_refmap = c.refmap;
  t().use_refrac = c.refrac;
  t().set_water_technique();
  EXPECT_EQ(technique(), c.technique);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, TerrainWaterTechnique,
    ::testing::Values(technique_case{"WavesBoth", true, true, true, true, "RefRefScene"},
                      technique_case{"WavesReflection", true, true, true, false, "ReflectScene"},
                      technique_case{"WavesRefraction", true, true, false, true, "RefractScene"},
                      technique_case{"WavesNoPictures", true, false, true, true, "ShadedScene"},
                      technique_case{"FlatBoth", false, true, true, true, "FlatRefRefScene"},
                      technique_case{"FlatReflection", false, true, true, false, "FlatReflectScene"},
                      technique_case{"FlatRefraction", false, true, false, true, "FlatRefractScene"},
                      technique_case{"FlatNoPictures", false, false, true, true, "FlatShadedScene"}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera-side values. L = 0.8, sea colour (40, 200, 100), fog (0.2, 0.4, 0.6), underwater
// light 0.5, bump 0.4, brightness 0.3.
struct side_case {
  const char* name;
  // Name of the effect parameter to read; the expected vectors are its value with the camera over
  // and under the water.
  const char* parameter;
  vec4 above, below;
};
void PrintTo(const side_case& c, std::ostream* os) { *os << c.name; }

class TerrainWaterSide : public TerrainWater, public ::testing::WithParamInterface<side_case> {};

// Both sides run on the same effect, above first, so the values from below must overwrite those
// already set. For example g_LightDir goes from (0.6, -0.8, 0) with the range 1000 in w to y
// turned to 0.8 and w at 0.
TEST_P(TerrainWaterSide, ValuesByTheCameraSide) {
  const side_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.waves_on = true;
  // The green channel serves as the light level L. Below the water the ambient and diffuse light
  // both become this grey, 0.8 in each colour, whatever sun_light holds.
  w.light_color[1] = 0.8f;
  w.sea_color[0] = 40, w.sea_color[1] = 200, w.sea_color[2] = 100;
  w.fog_color[0] = 0.2f, w.fog_color[1] = 0.4f, w.fog_color[2] = 0.6f;
  w.sun_light.direction = {0.6f, -0.8f, 0};
  w.sun_light.range = 1000;
  w.sun_light.ambient = {0.2f, 0.3f, 0.4f, 1};
  w.sun_light.diffuse = {0.7f, 0.8f, 0.9f, 1};
  g_app.underwater_light = 0.5f;
  g_app.visibility = 9000;
  w.fog_sea = 30;
  t().bump = 0.4f;
  t().brightness = 0.3f;
  for (bool above : {true, false}) {
    w.camera_above_water = above;
    t().set_water_technique();
    const vec4 expected = above ? c.above : c.below;
    const vec4 v = vector(c.parameter);
    SCOPED_TRACE(above ? "above" : "below");
    EXPECT_NEAR(v.x, expected.x, 1e-5f);
    EXPECT_NEAR(v.y, expected.y, 1e-5f);
    EXPECT_NEAR(v.z, expected.z, 1e-5f);
    EXPECT_NEAR(v.w, expected.w, 1e-5f);
  }
}

// Turns colour bytes into fractions. DeepColor from above scales red and green by 0.75 and leaves
// blue: 40 becomes 30, 200 becomes 150, 100 stays, each then times L / 255. From below, SkyColor
// is the sea colour times 0.5 and L, while FogColor takes the 0.5 alone: red is 0.5 x 40 / 255,
// about 0.078.
const float per255 = 1.0f / 255;
INSTANTIATE_TEST_SUITE_P(
    Parameters, TerrainWaterSide,
    ::testing::Values(
        side_case{"LightDir", "g_LightDir", {0.6f, -0.8f, 0, 1000}, {0.6f, 0.8f, 0, 0}},
        side_case{"LightAmbient", "g_LightAmbient", {0.2f, 0.3f, 0.4f, 1}, {0.8f, 0.8f, 0.8f, 1}},
        side_case{"LightDiffuse", "g_LightDiffuse", {0.7f, 0.8f, 0.9f, 1}, {0.8f, 0.8f, 0.8f, 1}},
        side_case{"DeepColor", "DeepColor", {0.8f * 30 * per255, 0.8f * 150 * per255, 0.8f * 100 * per255, 0.8f},
                  {0.2f, 0.4f, 0.6f, 1}},
        // Red and green by 1.5, green capped at 255; blue unscaled.
        side_case{"ShallowColor", "ShallowColor", {0.8f * 60 * per255, 0.8f, 0.8f * 100 * per255, 0.8f},
                  {0.2f, 0.4f, 0.6f, 1}},
        side_case{"SkyColor", "SkyColor", {0.2f, 0.4f, 0.6f, 1},
                  {0.5f * 0.8f * 40 * per255, 0.5f * 0.8f * 200 * per255, 0.5f * 0.8f * 100 * per255, 0.5f}},
        side_case{"FogColor", "FogColor", {0.2f, 0.4f, 0.6f, 1},
                  {0.5f * 40 * per255, 0.5f * 200 * per255, 0.5f * 100 * per255, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fog distance changes its source with the side: g_app.visibility over the water, fog_sea
// under it. Rows with equal columns check that the side leaves that value alone.
TEST_F(TerrainWater, ScalarsByTheCameraSide) {
  scene_proxie& w = g_scene_proxie;
  w.waves_on = true;
  g_app.visibility = 9000;
  w.fog_sea = 30;
  t().bump = 0.4f;
  t().brightness = 0.3f;
  struct row {
    const char* name;
    float above, below;
  };
  const row rows[] = {{"fog_distance", 9000, 30}, {"k_fresnell", 0.75f, 0.8f}, {"p_fresnell", 1, 1.5f},
                      {"e_fresnell", 9.6f, 9.6f}, {"k_cos", 0.8f, 1.5f},       {"bump_strength", 0.4f, 0.4f},
                      {"k_phong", 300, 300}};
  for (bool above : {true, false}) {
    w.camera_above_water = above;
    t().set_water_technique();
    for (const row& r : rows) EXPECT_NEAR(value(r.name), above ? r.above : r.below, 1e-4f) << r.name << above;
  }
}

TEST_F(TerrainWater, TheSkysLightRecordWinsOnceItExists) {
  scene_proxie& w = g_scene_proxie;
  w.camera_above_water = true;
  // Differs from the sky's direction on purpose, so the expected vector can come only from the sky
  // record; its range of 5 arrives in w.
  w.sun_light.direction = {0, -1, 0};
  gfx::light sky;
  sky.direction = {0.8f, -0.6f, 0};
  sky.range = 5;
  // `sky` is a local, so the old pointer goes back right after the call and before the check. The
  // effect already holds its values by then.
  gfx::light* saved_sky = std::exchange(w.sky_light, &sky);
  t().set_water_technique();
  w.sky_light = saved_sky;
  // The extra parentheses keep the commas of the braced vec4 from splitting the macro's arguments.
  EXPECT_EQ(vector("g_LightDir"), (vec4{0.8f, -0.6f, 0, 5}));
}

// With bump 0.4 and brightness 0.3 the factor is 0.75; the stronger bump and brightness here bring
// it down to 0.5. The bump of 1 also reaches the effect as only 0.5.
TEST_F(TerrainWater, FresnelOverTheWaterHasItsFloor) {
  g_scene_proxie.camera_above_water = true;
  t().bump = 1;
  t().brightness = 0.5f;
  t().set_water_technique();
  EXPECT_FLOAT_EQ(value("k_fresnell"), 0.5f);
  EXPECT_FLOAT_EQ(value("bump_strength"), 0.5f);
}

TEST_F(TerrainWater, EveryFrameValuesAndPictures) {
  scene_proxie& w = g_scene_proxie;
  t().wave_time = 10;
  place_camera(5, 6, 7);
  w.foam_position = {1, 2, 3, 4};
  // Real textures, so the pointer checks below compare two set pictures and cannot pass as null
  // against null.
  g_app.create_solid_texture(t().spray_texture, 4, 4, false, 0xFFFFFFFF);
  g_app.create_solid_texture(t().water_texture, 4, 4, false, 0xFFFFFFFF);
  t().set_water_technique();
  EXPECT_FLOAT_EQ(value("bump_resolution"), 0.03f);
  // The time of 10 arrives scaled by 0.03, giving 0.3.
  EXPECT_FLOAT_EQ(value("bump_time"), 0.3f);
  EXPECT_FLOAT_EQ(value("bump_scale"), 1);
  const vec4 view = vector("g_ViewPosition");
  // Only x, y and z are compared; the test leaves w open.
  EXPECT_EQ((vec3{view.x, view.y, view.z}), (vec3{5, 6, 7}));
  EXPECT_EQ(vector("g_FoamPosition"), (vec4{1, 2, 3, 4}));
  EXPECT_EQ(texture("g_FoamTexture"), t().spray_texture.get());
  EXPECT_EQ(texture("g_BumpTexture"), t().water_texture.get());
  EXPECT_EQ(texture("g_Reflection"), w.render_targets[5].texture.get());
  EXPECT_EQ(texture("g_Refraction"), w.render_targets[6].texture.get());
  EXPECT_EQ(texture("g_FoamMap"), w.render_targets[12].texture.get());
}

// The flat techniques: the ripples fade as camera_wave_ratio x field of view goes from 1 to 2,
// and the depth scale is capped by a visibility of at least 1 m.
struct flat_case {
  const char* name;
  // ratio_fov is the product of camera_wave_ratio and the field of view, the quantity that drives
  // the fade; the test divides the field of view out again.
  float ratio_fov, water_visibility;
  float bump_strength, sea_bottom;
};
void PrintTo(const flat_case& c, std::ostream* os) { *os << c.name; }

class TerrainWaterFlat : public TerrainWater, public ::testing::WithParamInterface<flat_case> {};

TEST_P(TerrainWaterFlat, ValuesAfterTheTechnique) {
  const flat_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.waves_on = false;
  w.camera_above_water = true;
  w.water_level = 3;
  w.light_color[1] = 0.8f;
  w.fog_sea = c.water_visibility;
  float fov = 0.5f;
  w.camera_fov = &fov;
  // For HalfWay this is 1.5 / 0.5 = 3, and 3 times the field of view of 0.5 gives 1.5 again,
  // halfway through the fade: the strength falls from 0.5 to 0.25.
  t().camera_wave_ratio = c.ratio_fov / fov;
  t().bump = 1;
  t().set_water_technique();
  EXPECT_NEAR(value("bump_strength"), c.bump_strength, 1e-5f);
  // The depth scale is 2 over the visibility: 2 / 30 in clear water. In MurkyWater the 0.2 counts
  // as 1, so the result is 2 and not 10.
  EXPECT_NEAR(value("sea_bottom"), c.sea_bottom, 1e-5f);
  EXPECT_FLOAT_EQ(value("tide_alt"), 3);
  // The flat colour is (0.1, 0.5, 0.5) times the light level 0.8, with alpha 1. The test sets no
  // sea colour, since the expected value does not depend on it.
  const vec4 shallow = vector("ShallowColor");
  EXPECT_NEAR(shallow.x, 0.08f, 1e-6f);
  EXPECT_NEAR(shallow.y, 0.4f, 1e-6f);
  EXPECT_NEAR(shallow.z, 0.4f, 1e-6f);
  EXPECT_NEAR(shallow.w, 1, 1e-6f);
}

// AtOne and AtTwo sit on the ends of the fade, Close and Beyond outside it, where the strength
// stays at 0.5 and at 0.
INSTANTIATE_TEST_SUITE_P(Views, TerrainWaterFlat,
                         ::testing::Values(flat_case{"Close", 0.5f, 30, 0.5f, 2.0f / 30},
                                           flat_case{"AtOne", 1, 30, 0.5f, 2.0f / 30},
                                           flat_case{"HalfWay", 1.5f, 30, 0.25f, 2.0f / 30},
                                           flat_case{"AtTwo", 2, 30, 0, 2.0f / 30},
                                           flat_case{"Beyond", 3, 30, 0, 2.0f / 30},
                                           flat_case{"MurkyWater", 0.5f, 0.2f, 0.5f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainWater, FlatPlaneIsEveryTileAboveWaterAndTheFinestBelow) {
  water_tiles();
  scene_proxie& w = g_scene_proxie;
  w.waves_on = false;
  w.water_level = 2;
  const int fine = fine_near_tiles();
  // The count must lie strictly between none and all 256, or the draw count from below could not
  // tell the finest tiles from the whole near grid.
  ASSERT_GT(fine, 0);
  ASSERT_LT(fine, 256);
  g_app.set_default_render_states(true);
  for (bool above : {true, false}) {
    w.camera_above_water = above;
    // Cleared for each side, so the counts and culling lines belong to one draw; the transform
    // check after the loop therefore sees the draw from below.
    record_app_test::clear_device_log();
    t().render_water_surface();
    EXPECT_EQ(count_starting("draw_indexed_primitive 4"), above ? 24 + 256 : fine) << above;
    // Culled for the side of the water, then back to the ordinary culling.
    std::vector<std::string> culls;
    for (const std::string& line : record_app_test::device_log())
      if (line.rfind("render_state 22 ", 0) == 0) culls.push_back(line);
    // Guards front() and back() against an empty list, and asks for two entries so that setting
    // and putting back are separate lines.
    ASSERT_GE(culls.size(), 2u);
    EXPECT_EQ(culls.front(), "render_state 22 " + std::to_string(above ? g_app.cull_mode : g_app.mirror_cull_mode));
    EXPECT_EQ(culls.back(), "render_state 22 " + std::to_string(g_app.cull_mode));
  }
  // Each tile lies at the water level at its own place; the device world matrix is not set.
  EXPECT_EQ(count_starting("set_transform 256 "), 0);
  const terrain_tile& first = t().near_tiles[0];
  // Row 3 of the matrix holds the translation: y is the water level of 2, x the tile's own offset.
  EXPECT_EQ(first.world.m[3][1], 2.0f);
  EXPECT_EQ(first.world.m[3][0], first.offset_x);
}

TEST_F(TerrainWater, WavesDrawTheSeaMeshOfItsMode) {
  t().start();
  // With the worker stopped, the patch is filled by the call below and the test works on settled
  // data.
  t().worker.stop();
  t().fill_wave_patch();
  scene_proxie& w = g_scene_proxie;
  w.waves_on = true;
  w.camera_above_water = true;
  place_camera(0, 10, 0);
  record_app_test::clear_device_log();
  t().render_water_surface();
  // Seen through no view transform, every patch is wholly in view at the coarsest level: all of
  // them in one batch draw, then the far grid.
  EXPECT_EQ(count_starting("draw_indexed_primitive 4"), 2);
  // The patches form a square of 2 x ring_count + 1 a side: a ring_count of 4 would give 9 x 9 =
  // 81, each with the index count of the last, coarsest level. The far grid adds its own indices
  // once.
  EXPECT_EQ(t().indices_drawn, t().grid_index_count + (2 * t().ring_count + 1) * (2 * t().ring_count + 1) *
                                                          static_cast<std::uint32_t>(t().lod_level_count(sea::lod_levels - 1)));
  // Without the mesh mode the sea goes out in a single draw instead of the batch and the far grid.
  t().set_mesh_mode(false);
  record_app_test::clear_device_log();
  t().render_water_surface();
  EXPECT_EQ(count_starting("draw_indexed_primitive 4"), 1);
  t().release();
}

TEST_F(TerrainWater, TilesWithoutBuffersOrWaterDrawNothing) {
  water_tiles();
  terrain_tile& tile = t().near_tiles[0];
  // Two separate reasons to skip a tile, one on each: no index buffer here, an index count of zero
  // on the next. Both drop out, so 280 draws become 278.
  tile.water_indices.reset();
  t().near_tiles[1].water_index_count = 0;
  g_scene_proxie.camera_above_water = true;
  record_app_test::clear_device_log();
  gfx::effect& e = effect();
  unsigned passes = 0;
  // draw_water_tiles is called on its own here, so the test opens the effect and its pass itself
  // and closes them in reverse order.
  e.begin(passes);
  e.begin_pass(0);
  t().draw_water_tiles(true);
  e.end_pass();
  e.end();
  EXPECT_EQ(count_starting("draw_indexed_primitive 4"), 24 + 256 - 2);
}

TEST_F(TerrainWater, PlainPassPutsBackItsThreeValuesAndTheDevice) {
  water_tiles();
  scene_proxie& w = g_scene_proxie;
  g_app.set_default_render_states(true);
  gfx::device& d = *g_app.device;
  // The surface pass ends by setting the ordinary culling, so the device starts with it; otherwise
  // the snapshots would differ by that state.
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  // All picture switches are on, so the shaded technique expected below can come only from
  // render_water_plain turning the pictures off for its own draw.
  t().use_refmap = t().use_refrac = true;
  const gfx::texture_ptr foam_map = w.render_targets[12].texture;
  for (bool waves : {false, true}) {
    // The opposite of the argument: if the pass left its own value behind, the check on waves_on
    // would see it.
    w.waves_on = !waves;
    w.reflections_on = true;
    w.camera_above_water = true;
    const device_snapshot before(d);
    t().render_water_plain(waves);
    EXPECT_EQ(technique(), waves ? "ShadedScene" : "FlatShadedScene");
    // The effect was given no foam map for the draw, although the target slot holds its texture
    // again afterwards.
    EXPECT_EQ(texture("g_FoamMap"), nullptr);
    EXPECT_EQ(w.waves_on, !waves);
    EXPECT_TRUE(w.reflections_on);
    EXPECT_EQ(w.render_targets[12].texture, foam_map);
    EXPECT_TRUE(device_snapshot(d) == before) << waves;
  }
}

TEST_F(TerrainWater, BumpOverlayAddsTheWaveFrameAndPutsTheDeviceBack) {
  water_tiles();
  scene_proxie& w = g_scene_proxie;
  gfx::device& d = *g_app.device;
  g_app.set_default_render_states(true);
  for (int k = 0; k < 32; ++k)
    g_app.create_solid_texture(w.global_textures[texture_slot::first_wave + k], 4, 4, false, 0xFF808080);
  // Picks one frame out of the 32, so the log must name the texture at first_wave + 7 and not
  // merely the first.
  w.wave_frame = 7;
  w.fog_sea = 23;
  // Three different factors, so that a swapped or missing axis shows in the logged matrix.
  w.bump_transform = mat4::scaling(2, 3, 4);
  // Something other than the defaults, to be found again.
  gfx::material m;
  m.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  d.set_material(m);
  // Render states are plain 32-bit integers, so the float density is stored by its bit pattern.
  d.set_render_state(gfx::rs::fog_density, gfx::float_bits::from(0.125f));
  d.set_transform(gfx::texture_matrix(0), mat4::translation(1, 2, 3));
  d.set_texture_stage_state(0, gfx::tss::texcoord_index, 1);
  // Taken after the unusual values are set: a pass that put back defaults instead of what it found
  // would fail the comparison.
  const device_snapshot before(d);
  record_app_test::clear_device_log();
  t().draw_bump_overlay();
  EXPECT_TRUE(device_snapshot(d) == before);

  // While drawing: the frame's texture, additive blending, black fog thickened for the water,
  // camera-space coordinates through the bump matrix; only the finest near tiles.
  const std::vector<std::string> log = record_app_test::device_log();
  // Looks for the whole line, unlike count_starting, so each expected text must be complete down
  // to its last number.
  auto has = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  EXPECT_TRUE(has("set_texture 0 #" + std::to_string(w.global_textures[texture_slot::first_wave + 7]->id())));
  EXPECT_TRUE(has("render_state 19 3"));
  EXPECT_TRUE(has("render_state 20 2"));
  EXPECT_TRUE(has("render_state 34 0"));
  // The density is logged as the integer of its bits, so the expected value repeats the same float
  // division, 2.3 / 23 or about 0.1, to match to the last bit.
  EXPECT_TRUE(has("render_state 38 " + std::to_string(gfx::float_bits::from(2.3f / 23))));
  EXPECT_TRUE(has("stage_state 0 24 2"));
  EXPECT_TRUE(has("stage_state 0 11 131072"));
  EXPECT_TRUE(has("set_transform 16 2 0 0 0 0 3 0 0 0 0 4 0 0 0 0 1"));
  EXPECT_EQ(count_starting("draw_indexed_primitive 4"), fine_near_tiles());
}

}  // namespace
