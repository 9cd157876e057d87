// The world's shaders and effects on the record back end: what loads, the handle tables, the
// render and sampler states of the techniques, missing sources and the device-loss path.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/record_app.h"
#include "world/scene_proxie.h"

namespace {

// Each test gets its own world, which loads nothing until the test asks. A test can therefore
// change the shader sources first.
class WorldEffects : public record_app_test {
 protected:
  void TearDown() override {
    // The world lets go of its textures and is destroyed before the base fixture takes down what
    // it set up, so no resource of the world outlives that.
    world->release_global_textures();
    world.reset();
    record_app_test::TearDown();
  }
  // The compiled-in sources without the named files.
  void leave_out(std::set<std::string> missing) {
    // The set is copied into the function, which the world keeps after this call returns. A named
    // file yields an empty text, the others their compiled-in one. It has to be set before
    // load_effects to have any effect.
    world->shader_source = [missing](std::string_view name) {
      return missing.count(std::string(name)) ? std::string() : platform::resource_text(name);
    };
  }
  int log_count(const std::string& text) const {
    int n = 0;
    // Each search starts one character after the last hit, so overlapping hits are counted too.
    for (std::size_t at = g_app.log_text.find(text); at != std::string::npos; at = g_app.log_text.find(text, at + 1))
      ++n;
    return n;
  }

  std::unique_ptr<scene_proxie> world = std::make_unique<scene_proxie>();
};

// Asks the effect for the name behind each handle, in the order of the record's table. Comparing
// with a written list checks the handles as well as their order. Without an effect there is one
// blank entry per handle, so the length stays the same.
template <class record>
std::vector<std::string> resolved_names(const record& r) {
  std::vector<std::string> names;
  for (const auto& e : record::table) names.emplace_back(r.effect ? r.effect->parameter_name(r.*(e.handle)) : "");
  return names;
}

// Loads everything from the real sources and checks it in three steps: the shaders by stage, the
// handles by name and order, and the extra parameters by lookup.
TEST_F(WorldEffects, EveryShaderAndEffectLoadsWithItsHandlesInTheDocumentedOrder) {
  world->load_effects();
  // Comes first so that a source that fails to load shows its log text, not just a null pointer
  // further down.
  EXPECT_EQ(g_app.log_text.find("Failed"), std::string::npos) << g_app.log_text;

  for (const gfx::shader_ptr* s : {&world->objects_vertex_shader, &world->objects_plain_vertex_shader,
                                   &world->sky_vertex_shader, &world->glow_vertex_shader, &world->sonar_vertex_shader}) {
    ASSERT_NE(*s, nullptr);
    // The stage tells a vertex shader from a pixel shader, so a source loaded into the wrong kind
    // of member is noticed.
    EXPECT_EQ((*s)->stage(), gfx::shader_stage::vertex);
  }
  for (const gfx::shader_ptr* s :
       {&world->objects_pixel_shader, &world->objects_plain_pixel_shader, &world->sky_pixel_shader,
        &world->glow_pixel_shader, &world->sonar_pixel_shader, &world->hud_pixel_shader,
        &world->night_vision_pixel_shader, &world->chart_pixel_shader, &world->radar_pixel_shader,
        &world->sonar_window_pixel_shader, &world->sonar_window_plain_pixel_shader}) {
    ASSERT_NE(*s, nullptr);
    EXPECT_EQ((*s)->stage(), gfx::shader_stage::pixel);
  }

  // This list and the next two must follow the order of the tables in the records; a new or moved
  // parameter has to be changed in both places.
  const std::vector<std::string> mesh = {
      "g_mShadowViewProjection3", "g_mWorldViewProjection", "g_mWorld", "is_flat", "use_shadow", "MaterialColor",
      "g_MeshTexture", "g_BumpTexture", "g_alpha", "g_ReflectTexture", "bump_scale", "reflect_scale", "g_ambient",
      "FogColor", "fog_air", "fog_max", "fog_alt", "g_LightDir", "g_LightAmbient", "g_LightDiffuse",
      "g_ViewPosition", "g_ShadowTexture0", "g_ShadowTexture1", "g_ShadowTexture2", "water_alt", "cau_mat",
      "g_CausticTexture", "g_ShadowTexture3"};
  const std::vector<std::string> water = {
      "bump_strength", "bump_resolution", "bump_time", "bump_scale", "k_phong", "g_FoamTexture", "g_BumpTexture",
      "g_Refraction", "g_Reflection", "g_FoamMap", "g_LightDir", "g_LightAmbient", "g_LightDiffuse", "DeepColor",
      "ShallowColor", "SkyColor", "FogColor", "fog_distance", "k_fresnell", "p_fresnell", "e_fresnell", "k_cos",
      "g_ViewPosition", "g_FoamPosition", "sea_bottom", "tide_alt", "g_mWorldViewProjection", "g_mWorld",
      "g_WaveMap", "wave_map"};
  const std::vector<std::string> terrain = {
      "g_VolumeTexture", "g_VolumeDense", "g_LightDir", "g_LightAmbient", "g_LightDiffuse", "FogColor", "fog_air",
      "fog_max", "fog_alt", "g_ViewPosition", "g_WindDir", "dense_alt", "dense_scale", "g_ShadowTexture0",
      "g_ShadowTexture1", "g_ShadowTexture2", "g_BumpTexture", "g_DenseBumpTexture", "water_alt",
      "g_CausticTexture", "g_ShadowTexture3", "g_mShadowViewProjection3", "g_mShadowViewProjection0",
      "g_mShadowViewProjection1", "g_mShadowViewProjection2", "g_mWorldViewProjection", "g_mWorld", "cau_mat"};
  EXPECT_EQ(resolved_names(world->mesh_effect), mesh);
  EXPECT_EQ(resolved_names(world->water_effect), water);
  EXPECT_EQ(resolved_names(world->terrain_effect), terrain);
  // The members hold what the table says.
  EXPECT_EQ(world->mesh_effect.effect->parameter_name(world->mesh_effect.MaterialColor), "MaterialColor");
  EXPECT_EQ(world->water_effect.effect->parameter_name(world->water_effect.k_fresnell), "k_fresnell");
  EXPECT_EQ(world->terrain_effect.effect->parameter_name(world->terrain_effect.cau_mat), "cau_mat");

  // The parameters the callers name by text exist too.
  for (const char* name : {"g_mShadowViewProjection0", "g_mShadowViewProjection1", "g_mShadowViewProjection2",
                           "DeepColor", "k_phong", "has_bump"})
    EXPECT_TRUE(world->mesh_effect.effect->parameter_by_name(name)) << name;
  EXPECT_TRUE(world->water_effect.effect->parameter_by_name("g_NormalUp"));
  EXPECT_TRUE(world->terrain_effect.effect->parameter_by_name("DeepColor"));
}

// One technique and what its pass is expected to switch off. False means that the pass leaves the
// state alone, not that it switches it on.
struct technique_states {
  const char* effect;
  const char* technique;
  bool blending_off, fog_and_specular_off;
};
void PrintTo(const technique_states& c, std::ostream* os) { *os << c.effect << " " << c.technique; }

class WorldTechniques : public WorldEffects, public ::testing::WithParamInterface<technique_states> {};

// Follows the calls a drawing routine makes: set_technique, begin, begin_pass, end_pass, end.
// Between them it looks at the device, first to see what the pass changed and then to see that all
// of it was undone.
TEST_P(WorldTechniques, PassSetsOnlyItsRenderStatesAndEndPutsThemBack) {
  const technique_states& c = GetParam();
  world->load_effects();
  // Any name other than mesh and water selects the terrain effect.
  gfx::effect* fx = std::string(c.effect) == "mesh"    ? world->mesh_effect.effect.get()
                    : std::string(c.effect) == "water" ? world->water_effect.effect.get()
                                                       : world->terrain_effect.effect.get();
  ASSERT_NE(fx, nullptr);
  ASSERT_EQ(fx->set_technique(c.technique), gfx::ok) << c.technique;
  // All three states start at 1, so a pass that switches one off can be seen, and so can a state
  // that is not put back at the end.
  gfx::device& d = *g_app.device;
  for (gfx::rs s : {gfx::rs::alpha_blend_enable, gfx::rs::fog_enable, gfx::rs::specular_enable})
    d.set_render_state(s, 1);
  unsigned passes = 0;
  ASSERT_EQ(fx->begin(passes), gfx::ok);
  // The test looks at pass 0 alone, so a technique with more passes has to fail here.
  ASSERT_EQ(passes, 1u);
  ASSERT_EQ(fx->begin_pass(0), gfx::ok);
  EXPECT_NE(d.get_vertex_shader(), nullptr);
  EXPECT_NE(d.get_pixel_shader(), nullptr);
  EXPECT_EQ(d.render_state(gfx::rs::alpha_blend_enable), c.blending_off ? 0u : 1u);
  EXPECT_EQ(d.render_state(gfx::rs::fog_enable), c.fog_and_specular_off ? 0u : 1u);
  EXPECT_EQ(d.render_state(gfx::rs::specular_enable), c.fog_and_specular_off ? 0u : 1u);
  fx->end_pass();
  fx->end();
  for (gfx::rs s : {gfx::rs::alpha_blend_enable, gfx::rs::fog_enable, gfx::rs::specular_enable})
    EXPECT_EQ(d.render_state(s), 1u);
  // No shader was bound before begin, so none may stay bound after end.
  EXPECT_EQ(d.get_vertex_shader(), nullptr);
  EXPECT_EQ(d.get_pixel_shader(), nullptr);
}

// Only the two mesh techniques whose names begin with Prepare switch off all three states; the
// other mesh ones touch none, and those of water and terrain switch off blending alone. The effect
// is part of the test name because ShadedScene occurs in both water and terrain, and test names
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    All, WorldTechniques,
    ::testing::Values(technique_states{"mesh", "PrepareShadow", true, true},
                      technique_states{"mesh", "PrepareHeight", true, true},
                      technique_states{"mesh", "MeshUseShadow", false, false},
                      technique_states{"mesh", "MeshUseShadowNear", false, false},
                      technique_states{"mesh", "MeshCasutic", false, false},
                      technique_states{"mesh", "MeshUseShadow2", false, false},
                      technique_states{"mesh", "MeshUseShadow3", false, false},
                      technique_states{"water", "ShadedScene", true, false},
                      technique_states{"water", "ReflectScene", true, false},
                      technique_states{"water", "RefractScene", true, false},
                      technique_states{"water", "RefRefScene", true, false},
                      technique_states{"water", "FlatShadedScene", true, false},
                      technique_states{"water", "FlatReflectScene", true, false},
                      technique_states{"water", "FlatRefractScene", true, false},
                      technique_states{"water", "FlatRefRefScene", true, false},
                      technique_states{"terrain", "ShadedScene", true, false},
                      technique_states{"terrain", "SimpleScene", true, false},
                      technique_states{"terrain", "BottomScene", true, false},
                      technique_states{"terrain", "BottomSceneMap", true, false},
                      technique_states{"terrain", "ShoresScene", true, false}),
    [](const auto& info) { return std::string(info.param.effect) + "_" + info.param.technique; });

// Checks each sampler at the stage its effect gives it. Linear filtering must be set for all of
// the rows, but addressing only where a row asks for it.
TEST_F(WorldEffects, SamplersFilterLinearlyAndOnlyTheWaterPicturesSetAddressing) {
  world->load_effects();
  gfx::device& d = *g_app.device;
  struct sampler_row {
    gfx::effect* fx;
    const char* sampler;
    std::uint32_t address;  // 0: the device's own mode stays
    bool border_black;
  } rows[] = {
      {world->water_effect.effect.get(), "RefractSampler", gfx::texaddress::clamp, false},
      {world->water_effect.effect.get(), "ReflectSampler", gfx::texaddress::clamp, false},
      {world->water_effect.effect.get(), "FoamMapSampler", gfx::texaddress::border, true},
      {world->water_effect.effect.get(), "FoamSampler", 0, false},
      {world->water_effect.effect.get(), "BumpSampler", 0, false},
      {world->mesh_effect.effect.get(), "MeshSampler", 0, false},
      {world->mesh_effect.effect.get(), "ShadowSampler3", 0, false},
      {world->mesh_effect.effect.get(), "ReflectSampler", 0, false},
      {world->terrain_effect.effect.get(), "VolumeSampler", 0, false},
      {world->terrain_effect.effect.get(), "DenseBumpSampler", 0, false},
      {world->terrain_effect.effect.get(), "CausticSampler", 0, false},
  };
  for (const auto& r : rows) {
    // An unknown name gives a negative stage, which must not be passed on to the device.
    int stage = r.fx->sampler_stage(r.sampler);
    ASSERT_GE(stage, 0) << r.sampler;
    // Wipes what the row before left behind, since several rows may use the same stage.
    d.reset_states();
    // Mirror addressing and a white border are markers: no row expects a pass to set them, so
    // finding them afterwards means that the pass left that state alone.
    d.set_sampler_state(stage, gfx::ss::address_u, gfx::texaddress::mirror);
    d.set_sampler_state(stage, gfx::ss::address_v, gfx::texaddress::mirror);
    d.set_sampler_state(stage, gfx::ss::border_color, 0xFFFFFFFF);
    unsigned passes = 0;
    // No technique is set here; the one in force after loading is used.
    ASSERT_EQ(r.fx->begin(passes), gfx::ok);
    ASSERT_EQ(r.fx->begin_pass(0), gfx::ok);
    for (gfx::ss s : {gfx::ss::min_filter, gfx::ss::mag_filter, gfx::ss::mip_filter})
      EXPECT_EQ(d.sampler_state(stage, s), gfx::texfilter::linear) << r.sampler;
    std::uint32_t address = r.address ? r.address : gfx::texaddress::mirror;
    EXPECT_EQ(d.sampler_state(stage, gfx::ss::address_u), address) << r.sampler;
    EXPECT_EQ(d.sampler_state(stage, gfx::ss::address_v), address) << r.sampler;
    // The black border is 0 in all four channels, alpha included.
    EXPECT_EQ(d.sampler_state(stage, gfx::ss::border_color), r.border_black ? 0u : 0xFFFFFFFFu) << r.sampler;
    r.fx->end();
  }
}

struct missing_effect {
  const char* file;
  const char* message;
  int index;  // 0 mesh, 1 water, 2 terrain
};
void PrintTo(const missing_effect& c, std::ostream* os) { *os << c.file; }

class WorldMissingEffect : public WorldEffects, public ::testing::WithParamInterface<missing_effect> {};

// One effect is left out in each case. The other two must load as usual, and the device-loss path
// must pass over the gap without touching a null effect or logging again.
TEST_P(WorldMissingEffect, IsLoggedOnceLeftNullAndSkippedByTheResizePath) {
  const missing_effect& c = GetParam();
  leave_out({c.file});
  world->load_effects();
  // The two counts together prove that there is exactly one failure line and that it names the
  // right effect.
  EXPECT_EQ(log_count(c.message), 1) << g_app.log_text;
  EXPECT_EQ(log_count("Failed to load"), 1) << g_app.log_text;

  // Pointers to the members, so the loops below see the current state of each effect.
  std::unique_ptr<gfx::effect>* effects[] = {&world->mesh_effect.effect, &world->water_effect.effect,
                                             &world->terrain_effect.effect};
  std::vector<std::string> names[] = {resolved_names(world->mesh_effect), resolved_names(world->water_effect),
                                      resolved_names(world->terrain_effect)};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*effects[i] == nullptr, i == c.index) << i;
  // Every handle of the missing effect must be unresolved. The next line makes sure that the table
  // has entries, as two empty lists would also be equal.
  EXPECT_EQ(names[c.index], std::vector<std::string>(names[c.index].size(), ""));
  EXPECT_FALSE(names[c.index].empty());
  // For water the handles themselves are checked as well, without going through the names.
  if (c.index == 1) {
    for (const auto& e : water_effect::table) {
      EXPECT_FALSE(world->water_effect.*(e.handle)) << e.name;
    }
  }

  // The resize path: targets go and come back; the effects that exist go lost and come back.
  world->create_render_targets();
  world->on_lost_device();
  for (const auto& slot : world->render_targets) EXPECT_FALSE(slot);
  for (int i = 0; i < 3; ++i) {
    if (*effects[i]) {
      EXPECT_TRUE((*effects[i])->lost()) << i;
    }
  }
  ASSERT_EQ(g_app.device->reset(g_app.present_params), gfx::ok);
  world->on_reset_device();
  for (const auto& slot : world->render_targets) EXPECT_TRUE(slot);
  for (int i = 0; i < 3; ++i) {
    if (!*effects[i]) continue;
    EXPECT_FALSE((*effects[i])->lost()) << i;
    unsigned passes = 0;
    // An effect that came back must be usable again, not merely no longer marked as lost.
    EXPECT_EQ((*effects[i])->begin(passes), gfx::ok) << i;
    (*effects[i])->end();
  }
  // Still the one line from loading, so neither the loss nor the reset tried to load the missing
  // effect and logged it again.
  EXPECT_EQ(log_count("Failed to load"), 1);
}

INSTANTIATE_TEST_SUITE_P(Each, WorldMissingEffect,
                         ::testing::Values(missing_effect{"shaders/mesh.effect", "Failed to load IDR_MESH_SHADERS_CSO", 0},
                                           missing_effect{"shaders/water.effect", "Failed to load IDR_WATER_SHADERS_CSO", 1},
                                           missing_effect{"shaders/terrain.effect",
                                                          "Failed to load IDR_TERRAIN_SHADERS_CSO", 2}),
                         [](const auto& info) {
                           std::string file = info.param.file;  // shaders/<name>.effect
                           // Drops the 8 characters of the folder and the ending: in
                           // shaders/mesh.effect the dot is at 12, and 12 - 8 = 4 characters leave
                           // mesh. GoogleTest allows no slash or dot in a test name.
                           return file.substr(8, file.find('.') - 8);
                         });

// The source is there but names programs v and p that it doesn't define. The log must hold both
// the general failure line and the builder's reason, and the effect ends up null with unset
// handles, just as if the file were missing.
TEST_F(WorldEffects, AnEffectThatDoesNotBuildIsLoggedWithItsReasons) {
  world->shader_source = [](std::string_view name) {
    return name == "shaders/terrain.effect" ? std::string("@technique ShadedScene v p\n") : platform::resource_text(name);
  };
  world->load_effects();
  EXPECT_EQ(log_count("Failed to load IDR_TERRAIN_SHADERS_CSO"), 1);
  EXPECT_EQ(log_count("no vertex program v"), 1) << g_app.log_text;
  EXPECT_EQ(world->terrain_effect.effect, nullptr);
  EXPECT_FALSE(world->terrain_effect.g_mWorld);
}

// Shaders differ from effects here: a missing one leaves its member null and the log empty, so
// code that uses a shader has to test the pointer. The sky's pixel shader still loads without its
// vertex partner.
TEST_F(WorldEffects, AMissingShaderIsLeftNullWithoutALogLine) {
  leave_out({"shaders/radar.frag", "shaders/sky.vert"});
  world->load_effects();
  EXPECT_EQ(world->radar_pixel_shader, nullptr);
  EXPECT_EQ(world->sky_vertex_shader, nullptr);
  EXPECT_NE(world->sky_pixel_shader, nullptr);
  EXPECT_NE(world->chart_pixel_shader, nullptr);
  EXPECT_TRUE(g_app.log_text.empty()) << g_app.log_text;
}

// Loading the global textures also loads the shaders and the effects, but releasing them drops
// only the shaders. TearDown then releases a second time, so a repeated release has to do no harm.
TEST_F(WorldEffects, ShadersLeaveWithTheGlobalTexturesAndTheEffectsStay) {
  world->load_global_textures();
  ASSERT_NE(world->hud_pixel_shader, nullptr);
  ASSERT_NE(world->mesh_effect.effect, nullptr);
  world->release_global_textures();
  for (const gfx::shader_ptr* s : {&world->objects_vertex_shader, &world->sonar_vertex_shader,
                                   &world->hud_pixel_shader, &world->sonar_window_plain_pixel_shader})
    EXPECT_EQ(*s, nullptr);
  EXPECT_NE(world->mesh_effect.effect, nullptr);
  EXPECT_NE(world->water_effect.effect, nullptr);
  EXPECT_NE(world->terrain_effect.effect, nullptr);
  // The handles still resolve, so the effect can be used on without another load.
  EXPECT_TRUE(world->mesh_effect.g_mWorld);
}

}  // namespace
