// Which draw a mesh takes in each pass, recorded by the record back end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_graph/mesh.h"
#include "app/d3d_app.h"
#include "support/model_fixture.h"
#include "world/scene_proxie.h"

namespace {

// Builds a model in which subset i owns exactly one triangle, so the number of indexed draws
// equals the number of subsets drawn. Subset 1, for instance, has its corners at x = 2 to 3, the
// face 3, 4, 5 and the attribute 1.
std::string square_x(const std::vector<x_subset>& subsets) {
  // One triangle a subset, side by side.
  std::vector<vec3> v;
  std::vector<std::array<int, 3>> f;
  std::vector<int> a;
  for (int i = 0; i < static_cast<int>(subsets.size()); ++i) {
    const float x = static_cast<float>(2 * i);
    v.insert(v.end(), {{x, 0, 0}, {x, 0, 1}, {x + 1, 0, 0}});
    f.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    a.push_back(i);
  }
  return x_file(x_mesh(v, f, subsets, a));
}

// Prepares the mesh effect and known textures, then lets tests judge a render by the device calls
// it leaves in the log. The helpers read that log from its start, so a test clears it right before
// the render it wants to look at. The textures and switches changed here live in globals and are
// put back in TearDown.
class MeshPasses : public model_test {
 protected:
  void SetUp() override {
    model_test::SetUp();
    load_effects();
    scene_proxie& w = g_scene_proxie;
    saved_white_ = w.global_textures[99];
    saved_bump_ = w.global_textures[103];
    saved_cube_ = w.global_textures[145];
    g_app.create_solid_texture(w.global_textures[99], 4, 4, true, 0xFFFFFFFF);
    g_app.create_solid_texture(w.global_textures[103], 4, 4, true, 0xFF808080);
    // Distinct shadow matrices, so that the effect's values show which were set.
    for (int i = 0; i < 4; ++i) {
      // Map 0 is moved by 1 and scaled by 2, map 3 is moved by 4 and scaled by 5, so a matrix
      // taken from the wrong map cannot compare equal.
      w.shadow_view[i] = mat4::translation(static_cast<float>(i + 1), 0, 0);
      w.shadow_view_projection[i] = mat4::scaling(static_cast<float>(i + 2), 1, 1);
    }
    // Every parameter reaches the device once, so that the log shows only what a draw sets.
    gfx::effect& e = *w.mesh_effect.effect;
    // The empty pass draws nothing but sends what is pending. Left pending, those uniforms would
    // appear in the first render's log and drawn_with would take them for signs of a draw.
    unsigned passes = 0;
    e.begin(passes);
    e.begin_pass(0);
    e.end_pass();
    e.end();
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.global_textures[99] = saved_white_;
    w.global_textures[103] = saved_bump_;
    w.global_textures[145] = saved_cube_;
    // Tests leave these two switches set; a filter left on would drop subsets from the draws of
    // later tests.
    w.subset_filter = 0;
    g_app.drawing_viewed_vehicle = false;
    model_test::TearDown();
  }

  // The draw the last render took, told by what it left in the record log.
  std::string drawn_with() const {
    // The order of the checks matters. A draw with the shadow switched off still sets the matrix
    // of map 3, so it would pass for "single" if use_shadow were not looked at first.
    if (count_calls("set_uniform_int use_shadow 0") > 0) return "shadowed";
    if (count_calls("set_uniform_matrix g_mShadowViewProjection0") > 0) return "cascades";
    if (count_calls("set_uniform_matrix g_mShadowViewProjection3") > 0) return "single";
    if (count_calls("render_state 139 4294967295") > 0) return "self-lit";
    if (count_calls("render_state 29 1") > 0) return "fixed";
    // Every kind of draw issues indexed draws, so this check must follow those for the special
    // marks and catches what carries none of them.
    if (count_calls("draw_indexed_primitive ") > 0) return "effect";
    return "nothing";
  }
  int subset_draws() const { return count_calls("draw_indexed_primitive "); }
  // The first pixel program the log shows put on the device.
  std::string first_pixel_program() const {
    for (const std::string& line : device_log())
      if (line.rfind("set_pixel_shader #", 0) == 0) return line;
    // An empty result means that the log shows no pixel program being set.
    return "";
  }
  // The pixel program a technique of the mesh effect draws with.
  std::string pixel_program_of(const char* technique) {
    // Runs an empty pass with the technique and reads the program from the log. The log is cleared
    // before, so that an older program is not found, and again after, so a caller loses whatever
    // it had recorded. The technique in use is put back.
    gfx::effect& e = *g_scene_proxie.mesh_effect.effect;
    const gfx::effect_handle saved = e.current_technique();
    e.set_technique(technique);
    clear_device_log();
    unsigned passes = 0;
    e.begin(passes);
    e.begin_pass(0);
    e.end_pass();
    e.end();
    const std::string program = first_pixel_program();
    e.set_technique(saved);
    clear_device_log();
    return program;
  }
  // The blending state (render state 27) of each subset draw in the log, in order.
  std::vector<std::string> blending_of_draws() const {
    std::vector<std::string> states;
    // A draw that comes before any write of state 27 is reported as "?", because a value set
    // before the log was cleared cannot be seen here.
    std::string blending = "?";
    for (const std::string& line : device_log()) {
      // The prefix is 16 characters long, so the rest of the line is the value. A log of state 0,
      // draw, state 1, draw gives "0", "1".
      if (line.rfind("render_state 27 ", 0) == 0) blending = line.substr(16);
      if (line.rfind("draw_indexed_primitive ", 0) == 0) states.push_back(blending);
    }
    return states;
  }

  gfx::texture_ptr saved_white_, saved_bump_, saved_cube_;
};

TEST_F(MeshPasses, EachPassTakesItsDraw) {
  struct pass_case {
    int pass;
    float distance;  // from the camera; the radius is 10, so 522 is the near limit
    bool self_lit;
    bool receives_shadow;
    bool in_passes;
    const char* drawn;
  };
  // At 522 the near side of the sphere is 522 - 10 = 512 away and the shadow effect is given up
  // for the fixed draw; at 521 it is still used. Self-lit meshes keep their own draw in passes 1
  // to 3 even when they receive shadows. A mesh without shadows takes the fixed draw in pass 1 but
  // the effect with its shadow switched off in pass 2.
  const pass_case cases[] = {
      {0, 100, false, true, true, "effect"},     {0, 100, false, true, false, "nothing"},
      {1, 522, false, true, true, "fixed"},      {1, 521, false, true, true, "cascades"},
      {1, 100, true, true, true, "self-lit"},    {1, 100, false, false, true, "fixed"},
      {2, 522, false, true, true, "fixed"},      {2, 100, false, true, true, "single"},
      {2, 100, true, true, true, "self-lit"},    {2, 100, false, false, true, "shadowed"},
      {3, 100, false, true, true, "fixed"},      {3, 100, true, true, true, "self-lit"},
  };
  for (const auto& c : cases) {
    mesh m;
    ASSERT_TRUE(load_model(m, "plate.x", square_x({{}})));
    m.radius = 10;
    m.set_position(0, 0, c.distance);
    m.set_light_modes(c.self_lit, false);
    m.receives_shadow = c.receives_shadow;
    m.in_passes = c.in_passes;
    g_app.render_pass = c.pass;
    clear_device_log();
    m.render();
    EXPECT_EQ(drawn_with(), c.drawn) << "pass " << c.pass << " at " << c.distance << (c.self_lit ? " self-lit" : "")
                                     << (c.receives_shadow ? "" : " no shadow");
  }
}

TEST_F(MeshPasses, ShadowMapLeavesOutMeshesWhollyOutsideItsLightBox) {
  // The light box of map 1: 20 m square around the light's axis, 0 to 40 m along it. The plate's
  // sphere has a radius of 1.41 (its corner at (1, 0, 1)), times its scale.
  scene_proxie& w = g_scene_proxie;
  // With an identity view, world coordinates are the light's own: the box reaches from -10 to 10
  // in x and y and from 0 to 40 in z.
  w.shadow_view[1] = mat4::identity();
  w.shadow_view_projection[1] = mat4::ortho_lh(20, 20, 0, 40);
  struct box_case {
    vec3 at;
    float scale;
    int box;
    bool drawn;
  };
  // The sphere must lie wholly outside to be left out. At x = 11 it reaches in to 9.59 and is
  // drawn, at 12.5 only to 11.09. At z = -1 it reaches 0.41, at -2 only -0.59. Scaled by 10 its
  // radius is 14.1, so even x = 20 reaches in to 5.9. With box -1 nothing is tested and the plate
  // at x = 100 is drawn.
  const box_case cases[] = {
      {{0, 0, 20}, 1, 1, true},       {{11, 0, 20}, 1, 1, true},   {{12.5f, 0, 20}, 1, 1, false},
      {{-12.5f, 0, 20}, 1, 1, false}, {{0, 12.5f, 20}, 1, 1, false}, {{0, 0, -1}, 1, 1, true},
      {{0, 0, -2}, 1, 1, false},      {{0, 0, 41}, 1, 1, true},    {{0, 0, 42}, 1, 1, false},
      {{20, 0, 20}, 10, 1, true},     {{100, 0, 20}, 1, -1, true},
  };
  for (const auto& c : cases) {
    mesh m;
    ASSERT_TRUE(load_model(m, "plate.x", square_x({{}})));
    // The scale comes first, since assigning the whole matrix would wipe out a position already
    // set.
    m.local = mat4::scaling(c.scale, c.scale, c.scale);
    m.set_position(c.at.x, c.at.y, c.at.z);
    m.in_passes = true;
    w.shadow_box = c.box;
    g_app.render_pass = draw_pass::shadow_map;
    clear_device_log();
    m.render();
    EXPECT_EQ(subset_draws(), c.drawn ? 1 : 0) << c.at.x << " " << c.at.y << " " << c.at.z << " scale " << c.scale;
  }
  // The box number is global; -1 turns the test off again for later renders.
  w.shadow_box = -1;
}

TEST_F(MeshPasses, EffectDrawsSetTheirMatrices) {
  mesh m;
  ASSERT_TRUE(load_model(m, "plate.x", square_x({{0.3f, nullptr}})));
  m.set_position(0, 0, 50);
  // The effect draw picks these up from the device's transforms, so they must be set before
  // rendering.
  const mat4 view = mat4::translation(0, 0, 5), projection = mat4::perspective_fov_lh(1, 1, 1, 1000);
  g_app.device->set_transform(gfx::ts::view, view);
  g_app.device->set_transform(gfx::ts::projection, projection);
  const scene_proxie& w = g_scene_proxie;
  const ::mesh_effect& fx = w.mesh_effect;
  g_app.render_pass = 2;
  m.receives_shadow = false;
  m.render();
  mat4 got;
  fx.effect->get_matrix(fx.g_mWorldViewProjection, got);
  EXPECT_EQ(got, m.world * view * projection);
  // The matrix of map 3 is set even though this mesh receives no shadow.
  fx.effect->get_matrix(fx.g_mShadowViewProjection3, got);
  EXPECT_EQ(got, m.world * w.shadow_view[3] * w.shadow_view_projection[3]);
  bool use_shadow = false;
  fx.effect->get_bool(fx.use_shadow, use_shadow);
  EXPECT_TRUE(use_shadow);  // switched back on after the draw
  vec4 colour;
  fx.effect->get_vector(fx.MaterialColor, colour);
  EXPECT_FLOAT_EQ(colour.w, 0.3f);
  gfx::texture_ptr texture;
  fx.effect->get_texture(fx.g_MeshTexture, texture);
  EXPECT_EQ(texture, w.global_textures[99]);  // untextured: the white texture

  // In this pass the mesh is close enough for the cascades, which fill the matrices of the lower
  // maps; map 2 stands for them here.
  g_app.render_pass = 1;
  m.receives_shadow = true;
  m.render();
  fx.effect->get_matrix(fx.effect->parameter_by_name("g_mShadowViewProjection2"), got);
  EXPECT_EQ(got, m.world * w.shadow_view[2] * w.shadow_view_projection[2]);
}

TEST_F(MeshPasses, SemiTransparentSubsetsFollowTheFilter) {
  struct filter_case {
    int pass;
    int filter;
    bool additive;
    int draws;
  };
  // Subsets of alpha 0.05, 0.5, 0.75 and 1: only 0.5 counts as semi-transparent.
  const filter_case cases[] = {
      {0, 0, false, 3}, {0, 2, false, 3},  // the shadow map never takes the semi-transparent one
      {3, 0, false, 4}, {3, 1, false, 3}, {3, 2, false, 1},
      {3, 0, true, 4},  {3, 1, true, 0},  {3, 2, true, 4},  // additive: all or nothing
      {1, 1, false, 3}, {1, 2, false, 1},
  };
  mesh m;
  ASSERT_TRUE(load_model(m, "panes.x", square_x({{0.05f}, {0.5f}, {0.75f}, {1.0f}})));
  m.set_position(0, 0, 20);
  for (const auto& c : cases) {
    m.set_light_modes(false, c.additive);
    // The mesh is used again for each case, so both flags are written every time and not just for
    // the additive ones.
    m.in_passes = m.receives_shadow = !c.additive;
    g_app.render_pass = c.pass;
    g_scene_proxie.subset_filter = c.filter;
    clear_device_log();
    m.render();
    EXPECT_EQ(subset_draws(), c.draws) << "pass " << c.pass << " filter " << c.filter << (c.additive ? " additive" : "");
  }
}

TEST_F(MeshPasses, HiddenByDayOrAtNightButChildrenStillDraw) {
  mesh m;
  ASSERT_TRUE(load_model(m, "plate.x", square_x({{}})));
  mesh* child = nullptr;
  ASSERT_EQ(create_mesh(&m, child), gfx::ok);
  ASSERT_TRUE(load_model(*child, "plate.x", square_x({{}})));
  m.set_position(0, 0, 20);
  g_app.render_pass = 3;
  struct hide_case {
    bool by_day, at_night, night;
    int draws;
  };
  // The child has no hiding flags of its own, so one draw means that the parent alone was hidden
  // and two mean that both were drawn.
  const hide_case cases[] = {{true, false, false, 1}, {true, false, true, 2}, {false, true, true, 1},
                             {false, true, false, 2}, {false, false, true, 2}};
  for (const auto& c : cases) {
    m.hide_by_day = c.by_day;
    m.hide_at_night = c.at_night;
    g_scene_proxie.night = c.night;
    clear_device_log();
    m.render();
    EXPECT_EQ(subset_draws(), c.draws) << c.by_day << c.at_night << c.night;
  }
}

TEST_F(MeshPasses, UntexturedGlassReflectsTheWorld) {
  write_picture("paint.bmp", 0xFF204060);
  mesh m;
  // Both subsets have the same alpha and differ in the texture alone, so a count of 1 shows that
  // the textured one was passed over.
  ASSERT_TRUE(load_model(m, "glass.x", square_x({{0.4f}, {0.4f, "paint.bmp"}})));
  m.set_position(0, 0, 20);
  g_app.render_pass = 3;
  g_app.drawing_viewed_vehicle = true;
  clear_device_log();
  m.render();
  // Only the untextured subset reflects, and seen from inside it takes the glass material.
  EXPECT_EQ(count_calls("stage_state 0 11 196608"), 1);
  EXPECT_EQ(count_calls("stage_state 0 1 14"), 1);
  EXPECT_EQ(count_calls("render_state 60 2147483648"), 1);
  // From inside the viewed vehicle the glass is drawn with alpha 0.1 instead of the subset's own
  // 0.4.
  EXPECT_EQ(count_calls("set_material diffuse=1,1,1,0.1"), 1);
  EXPECT_EQ(count_calls("stage_state 0 1 4"), 1);  // modulate again afterwards
  // A self-lit mesh has no glass.
  m.set_light_modes(true, false);
  clear_device_log();
  m.render();
  EXPECT_EQ(count_calls("stage_state 0 11 196608"), 0);
}

TEST_F(MeshPasses, ExtraMapTakesTheBumpedTechniqueForOneDraw) {
  write_picture("rust.bmp", 0xFF805020);
  mesh m;
  ASSERT_TRUE(load_model(m, "plate.x", square_x({{}})));
  // The bump scale loses its sign, -0.5 becoming 0.5, and a reflection of 2 is limited to 1.
  m.set_extra_map(-0.5f, 2, "rust.bmp");
  EXPECT_FLOAT_EQ(m.bump_scale, 0.5f);
  EXPECT_FLOAT_EQ(m.reflect_scale, 1);
  ASSERT_NE(m.extra_map, nullptr);  // a plain texture

  mesh bare;
  ASSERT_TRUE(load_model(bare, "plate.x", square_x({{}})));
  bare.set_extra_map(0, 0.25f, "rust.bmp");
  // With a bump scale of 0 the picture is not kept, but the reflection still is. The draw then
  // uses the global bump texture 103 in its place.
  EXPECT_EQ(bare.extra_map, nullptr);
  bare.set_position(0, 0, 20);
  const ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  fx.effect->set_technique("MeshUseShadow");
  g_app.render_pass = 1;
  bare.render();
  gfx::texture_ptr bump;
  fx.effect->get_texture(fx.g_BumpTexture, bump);
  EXPECT_EQ(bump, g_scene_proxie.global_textures[103]);
  float reflect = 0;
  fx.effect->get_float(fx.reflect_scale, reflect);
  EXPECT_FLOAT_EQ(reflect, 0.25f);
  // The bumped technique holds for this one draw; the technique set before it must be current
  // again for the next mesh.
  EXPECT_EQ(fx.effect->current_technique(), fx.effect->technique_by_name("MeshUseShadow"));
}

TEST_F(MeshPasses, AdditiveDrawPutsTheStatesBack) {
  mesh m;
  ASSERT_TRUE(load_model(m, "plate.x", square_x({{}})));
  m.set_light_modes(false, true);
  m.set_position(0, 0, 20);
  g_app.render_pass = 3;
  // A colour unlike the default white makes it visible that the value put back comes from
  // g_app.fog_color.
  g_app.fog_color = 0xFF336699;
  clear_device_log();
  m.render();
  // The first four are set for the draw and the last four put back after it. 4281558681 is
  // 0xFF336699 in decimal, the fog colour from above. Fog is black during the draw because an
  // additive surface fading to black adds nothing to the picture.
  for (const char* state : {"render_state 20 2", "render_state 34 0", "render_state 14 0", "render_state 22 1",
                            "render_state 20 6", "render_state 34 4281558681", "render_state 14 1",
                            "render_state 22 3"})
    EXPECT_EQ(count_calls(state), 1) << state;
  g_app.fog_color = 0xFFFFFFFF;
}

}  // namespace

TEST_F(MeshPasses, TheOneMapShadowPickIsTakenOnlyWhereTheWholeBoxLiesOnTheFirstMap) {
  // The first map spans x and y from -5 to 5 around the origin; the plate's box is 1 x 0 x 1 m.
  scene_proxie& w = g_scene_proxie;
  w.shadow_view[0] = mat4::identity();
  w.shadow_view_projection[0] = mat4::ortho_lh(10, 10, -100, 100);
  // The programs are read before the cases run, because the helper clears the log and draws with a
  // technique of its own.
  const std::string near = pixel_program_of("MeshUseShadowNear"), full = pixel_program_of("MeshUseShadow");
  // If both techniques shared one program, the comparison below could not tell them apart.
  ASSERT_NE(near, full);
  struct place_case {
    const char* what;
    vec3 at;
    bool one_map;
  };
  // A sixteenth of the 10 m map is 0.625, so the box must stay within -4.375 and 4.375. At x = 3.3
  // it ends at 4.3 and fits, at 3.6 it ends at 4.6 and does not. At y = 4.5 the flat plate is too
  // high, at -4.3 it still fits.
  const place_case cases[] = {
      {"around the centre", {0, 0, 20}, true},
      {"a sixteenth of the map from the right edge", {3.3f, 0, 20}, true},
      {"within a sixteenth of the right edge", {3.6f, 0, 20}, false},
      {"past the left edge", {-5.5f, 0, 20}, false},
      {"within a sixteenth of the top edge", {0, 4.5f, 20}, false},
      {"a sixteenth of the map from the bottom edge", {0, -4.3f, 20}, true},
  };
  for (const auto& c : cases) {
    mesh m;
    ASSERT_TRUE(load_model(m, "plate.x", square_x({{}})));
    m.set_position(c.at.x, c.at.y, c.at.z);
    g_app.render_pass = draw_pass::shadow_receiving;
    w.mesh_effect.effect->set_technique("MeshUseShadow");  // as the pass's parameters leave it
    clear_device_log();
    m.render();
    // The technique is already put back when render returns, so the program in the log is what
    // shows which one drew.
    EXPECT_EQ(first_pixel_program(), c.one_map ? near : full) << c.what;
    EXPECT_EQ(w.mesh_effect.effect->current_technique(), w.mesh_effect.effect->technique_by_name("MeshUseShadow"))
        << c.what;
  }
}

TEST_F(MeshPasses, OnlySubsetsWhoseEffectAlphaIsOneDrawWithoutBlending) {
  gfx::device& d = *g_app.device;
  // The textures are never filled: the choice rests on the format, not on the pixels.
  auto texture = [&](gfx::format f) {
    gfx::texture_ptr t;
    EXPECT_EQ(d.create_texture(4, 4, 1, 0, f, gfx::pool::managed, t), gfx::ok);
    return t;
  };
  const ::mesh_effect& fx = g_scene_proxie.mesh_effect;
  struct blend_case {
    const char* what;
    float alpha;
    gfx::format texture;  // unknown: untextured
    float light_alpha;
    const char* blending;
  };
  // Blending may be dropped only if subset, texture and light all give an alpha of one. The subset
  // of 0.03 is sorted with the opaque ones and must still blend, and a format such as x8r8g8b8
  // counts as one because it carries no usable alpha.
  const blend_case cases[] = {
      {"untextured, alpha 1", 1, gfx::format::unknown, 1, "0"},
      {"untextured, alpha 0.9", 0.9f, gfx::format::unknown, 1, "1"},
      {"alpha 0.03 (drawn with the opaque ones)", 0.03f, gfx::format::unknown, 1, "1"},
      {"texture without alpha", 1, gfx::format::r5g6b5, 1, "0"},
      {"texture whose alpha is ignored", 1, gfx::format::x8r8g8b8, 1, "0"},
      {"texture with alpha", 1, gfx::format::a8r8g8b8, 1, "1"},
      {"compressed texture with alpha", 1, gfx::format::dxt1, 1, "1"},
      {"light alpha below 1", 1, gfx::format::unknown, 0.5f, "1"},
  };
  for (const auto& c : cases) {
    mesh m;
    ASSERT_TRUE(load_model(m, "plate.x", square_x({{c.alpha}})));
    // Set after loading, which would otherwise fill the subset's texture slot itself.
    if (c.texture != gfx::format::unknown) m.textures[0] = texture(c.texture);
    m.set_position(0, 0, 20);
    fx.effect->set_vector(fx.g_LightDiffuse, vec4{1, 1, 1, c.light_alpha});
    // Blending is on before the log is cleared, so a render that relied on it without writing the
    // state would show up as "?" and fail. It is also the value that must be back after each
    // render.
    d.set_render_state(gfx::rs::alpha_blend_enable, 1);
    for (int pass : {draw_pass::shadow_receiving, draw_pass::caustics}) {
      g_app.render_pass = pass;
      clear_device_log();
      m.render();
      EXPECT_EQ(blending_of_draws(), std::vector<std::string>{c.blending}) << c.what << ", pass " << pass;
      EXPECT_EQ(d.render_state(gfx::rs::alpha_blend_enable), 1u) << c.what;  // put back
    }
  }
  // The effect is shared through g_scene_proxie, so the halved light alpha of the last case must
  // not stay in it.
  fx.effect->set_vector(fx.g_LightDiffuse, vec4{1, 1, 1, 1});
}
