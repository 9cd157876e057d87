// The world's effects and shaders on the GL back end: every technique and program builds and
// links, and small quads drawn through them match the shading formulas worked out here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/effect.h"
#include "platform/resources.h"
#include "app/d3d_app.h"
#include "support/gl_fixture.h"
#include "support/world_pixels.h"
#include "world/radar_screen_program.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t mesh_fvf = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;
constexpr std::uint32_t terrain_fvf = 0x10212;  // position, normal, (u, v, layer), (u, v)

struct mesh_vertex {
  float x, y, z, nx, ny, nz, u, v;
};
struct terrain_vertex {
  float x, y, z, nx, ny, nz, u, v, layer, u2, v2;
};
// Eleven floats of 4 bytes. The size is passed as the stride of the draw, so padding or a further
// member would shift each vertex after the first.
static_assert(sizeof(terrain_vertex) == 44);

// Clip-space position of a pixel's centre (pixel centres lie on whole pixel coordinates).
float clip_x(int i) { return 2.0f * static_cast<float>(i) / gl_device_test::width - 1.0f; }
// Rows run downward while clip y runs upward, hence the reversed sign. On a target 64 pixels wide
// and high, column 16 lies at x = -0.5, column 48 at 0.5, and pixel (32, 32) at the centre (0, 0).
float clip_y(int j) { return 1.0f - 2.0f * static_cast<float>(j) / gl_device_test::height; }

// A matrix that sends every point to (x, y, z, 1).
mat4 to_point(float x, float y, float z) {
  // Vectors are rows here, so the fourth row alone is the result and the zero rows drop the vertex
  // position. Used as a shadow projection it puts the whole quad on one spot of the map; x = 0
  // lies on the map, x = 3 or 5 beyond its edge at 1.
  mat4 m{};
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  m.m[3][3] = 1;
  return m;
}

// Drawn with this world-view-projection, the terrain quad's (x, z) becomes the clip position.
mat4 plane_to_screen() {
  // Height has no part in the result: (x, y, z) becomes (x, z, 0.5, 1). A test can thus lift or
  // sink the ground to change distances and depths without moving the quad on the screen.
  mat4 m{};
  m.m[0][0] = 1;
  m.m[2][1] = 1;
  m.m[3][2] = 0.5f;
  m.m[3][3] = 1;
  return m;
}

std::uint32_t argb(float r, float g, float b) {
  // Clamps before rounding, as an 8-bit target does, so expected values above 1 saturate instead
  // of running into the next channel. 0.5 becomes 127.5 and rounds up to 0x80.
  auto c = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

struct rgb {
  float r, g, b;
};
rgb mix(rgb a, rgb b, float t) { return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)}; }
std::uint32_t argb(rgb c) { return argb(c.r, c.g, c.b); }

// Distance fog: the part of the colour kept at distance d for a visibility.
float fog_kept(float d, float visibility) { return std::exp(-2.3f * d / visibility); }

// Visibility along the sight line from height yc to height yp through the fog layer under top.
float layered_visibility(float yc, float yp, float top, float air, float clear) {
  // The air's visibility is stretched by the share of the line that lies inside the layer. From
  // 500 to 100 under a top of 200 the height difference is 400, of which 100 are in the fog, so
  // 100 of air visibility gives 400. The order of the two heights does not matter.
  float low = std::min(yc, yp), high = std::max(yc, yp);
  if (low > top) return clear;
  if (high < top) return air;
  float dy = std::fabs(yp - yc);
  float s = std::min(top - low, dy);
  // With no more than 1 of the line's height in the fog the division is left out, which keeps a
  // near-zero s from blowing up the result. From 2199.5 to 199.5 under 200, s is 0.5 and an air
  // visibility of 10 gives 10 x 2000 = 20000. The clear visibility caps both branches.
  return s > 1.0f ? std::min(air * dy / s, clear) : std::min(air * dy, clear);
}

class WorldEffectsGl : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // asked for here before the device is used.
    if (IsSkipped() || HasFatalFailure()) return;
    device().clear(gfx::clear_target | gfx::clear_zbuffer, background, 1.0f, 0);
  }
  std::unique_ptr<gfx::effect> load(const char* file) {
    std::unique_ptr<gfx::effect> fx;
    std::string errors;
    // A fatal assertion cannot be used in a function that returns a value. A failed build is
    // reported with its errors and the pointer returned as it is, so callers check it for null
    // before use.
    EXPECT_EQ(gfx::effect::create(device(), platform::resource_text(file), fx, &errors), gfx::ok) << errors;
    return fx;
  }
  gfx::shader_ptr program(const char* file, bool vertex) {
    gfx::shader_ptr s;
    std::string errors, text = platform::resource_text(file);
    gfx::result r = vertex ? device().create_vertex_shader(text, s, &errors) : device().create_pixel_shader(text, s, &errors);
    EXPECT_EQ(r, gfx::ok) << file << ": " << errors;
    return s;
  }
  // A texture of a row of texels.
  gfx::texture_ptr texels(const std::vector<std::uint32_t>& row) { return make_row_texture(device(), row); }
  // With a single texel, each texture coordinate and layer gives the same colour, so a test need
  // not care where the shader samples. The format has four bytes per texel, which is what is
  // copied.
  gfx::texture_ptr volume(std::uint32_t texel) {
    gfx::texture_ptr t;
    EXPECT_EQ(device().create_volume_texture(1, 1, 1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
    gfx::locked_box lb;
    t->lock_box(0, lb);
    std::memcpy(lb.bits, &texel, 4);
    t->unlock_box(0);
    return t;
  }
  // A shadow map holding `value` in its one channel, as the shadow passes make them.
  gfx::texture_ptr shadow_map(float value) {
    // A float channel keeps small differences such as 0.004 between a stored depth and the point's
    // own, which an 8-bit channel could barely tell from nothing.
    gfx::texture_ptr t;
    EXPECT_EQ(device().create_texture(1, 1, 1, 0, gfx::format::r32f, gfx::pool::managed, t), gfx::ok);
    gfx::locked_rect lr;
    t->lock_rect(0, lr);
    std::memcpy(lr.bits, &value, sizeof value);
    t->unlock_rect(0);
    return t;
  }
  // Draws pass 0 alone, as two triangles from four vertices in strip order. A failed assertion
  // leaves just this helper; the calling test goes on and then compares a pixel that was not
  // drawn.
  void draw(gfx::effect& fx, const char* technique, const void* vertices, std::uint32_t stride, std::uint32_t fvf) {
    ASSERT_EQ(fx.set_technique(technique), gfx::ok) << technique;
    unsigned passes = 0;
    ASSERT_EQ(fx.begin(passes), gfx::ok);
    ASSERT_EQ(fx.begin_pass(0), gfx::ok);
    device().set_fvf(fvf);
    EXPECT_EQ(device().draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, vertices, stride), gfx::ok)
        << technique;
    fx.end_pass();
    fx.end();
  }
  // A screen-filling quad facing -z (toward a light shining along +z).
  void draw_mesh(gfx::effect& fx, const char* technique) {
    // All four vertices share one normal and depth 0.5, so lighting is the same over the whole
    // quad and one pixel can stand for it.
    const mesh_vertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                 {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                 {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                                 {1, -1, 0.5f, 0, 0, -1, 1, 1}};
    draw(fx, technique, quad, sizeof(mesh_vertex), mesh_fvf);
  }
  void draw_terrain(gfx::effect& fx, const char* technique, float height = 0) {
    // The quad lies flat at the given height from -1 to 1 in x and z, yet its normal is (0, 0,
    // -1), so that a light along +z falls straight onto it. u runs from 0 to 1 with x; the layer
    // and the second texture set stay 0.
    const terrain_vertex quad[4] = {{-1, height, 1, 0, 0, -1, 0, 0, 0, 0, 0},
                                    {1, height, 1, 0, 0, -1, 1, 0, 0, 0, 0},
                                    {-1, height, -1, 0, 0, -1, 0, 1, 0, 0, 0},
                                    {1, height, -1, 0, 0, -1, 1, 1, 0, 0, 0}};
    draw(fx, technique, quad, sizeof(terrain_vertex), terrain_fvf);
  }
  // A pre-transformed screen quad with texture coordinates 0..1 through a pixel program.
  void draw_screen(const gfx::shader_ptr& ps) {
    // Pixel centres lie on whole coordinates, so the quad starts half a pixel before the first
    // one. Column i then reads u = (i + 0.5) / width, the middle of its share of the texture.
    struct v {
      float x, y, z, rhw, u, tv;
    } quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                 {width - 0.5f, -0.5f, 0.5f, 1, 1, 0},
                 {-0.5f, height - 0.5f, 0.5f, 1, 0, 1},
                 {width - 0.5f, height - 0.5f, 0.5f, 1, 1, 1}};
    device().set_pixel_shader(ps);
    device().set_fvf(gfx::fvf::xyzrhw | gfx::fvf::tex1);
    ASSERT_EQ(device().draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(v)), gfx::ok);
    // The pixel program is device state and would otherwise stay bound for the next draw.
    device().set_pixel_shader(nullptr);
  }
  // The mesh effect lit only by ambient white, shadows and fog out of the way.
  void plain_mesh_setup(gfx::effect& fx) {
    // With a white texture, white ambient light and no diffuse light, the pixel equals
    // MaterialColor. The fog layer's top is far below the scene, so the clear visibility applies,
    // and at 1e9 the fog takes nothing away. Tests then turn on the one term they examine.
    fx.set_texture("g_MeshTexture", texels({0xFFFFFFFF}));
    fx.set_vector("g_LightAmbient", vec4{1, 1, 1, 1});
    fx.set_vector("g_LightDiffuse", vec4{0, 0, 0, 1});
    fx.set_vector("g_LightDir", vec4{0, 0, 1, 0});
    for (const char* name : {"g_mShadowViewProjection0", "g_mShadowViewProjection1", "g_mShadowViewProjection2",
                             "g_mShadowViewProjection3"})
      fx.set_matrix(name, to_point(5, 5, 0));  // off every map
    fx.set_float("fog_alt", -1e6f);
    fx.set_float("fog_max", 1e9f);
    fx.set_float("fog_air", 1e9f);
  }

  // Differs from black, white and the expected colours, so a pixel that was discarded or never
  // drawn can be recognised.
  static constexpr std::uint32_t background = 0xFF336699;
};

// ---------------------------------------------------------------- building

TEST_F(WorldEffectsGl, EveryTechniqueAndProgramBuildsAndLinks) {
  // Loaded the way the world loads them, on this device.
  std::swap(g_app.device, device_);
  // load_effects reports through the application's log. It is emptied first so that the search for
  // "Failed" below sees the messages of this load alone, and the earlier text is put back
  // afterwards.
  std::string saved_log = g_app.log_text;
  g_app.log_text.clear();
  // The radar screen's programs are global: put back as they were, else those made here on this
  // suite's device outlive it and are drawn with by a later suite.
  gfx::shader_ptr* const radar_programs[4] = {&g_radar_screen_shader, &g_radar_screen_image_shader,
                                              &g_radar_screen_scale_shader, &g_radar_screen_tint_shader};
  // Copies, not addresses: they hold the earlier programs while load_effects assigns new ones to
  // the globals.
  const gfx::shader_ptr saved_radar_programs[4] = {*radar_programs[0], *radar_programs[1], *radar_programs[2],
                                                   *radar_programs[3]};
  auto world = std::make_unique<scene_proxie>();
  world->load_effects();
  for (int i = 0; i < 4; ++i) *radar_programs[i] = saved_radar_programs[i];
  std::string log = g_app.log_text;
  g_app.log_text = saved_log;
  // The fixture gets its device back before the draws below, and before an assertion can leave the
  // test with the two exchanged.
  std::swap(g_app.device, device_);
  EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
  ASSERT_NE(world->mesh_effect.effect, nullptr);
  ASSERT_NE(world->water_effect.effect, nullptr);
  ASSERT_NE(world->terrain_effect.effect, nullptr);

  // Programs link at their first draw.
  for (gfx::effect* fx : {world->mesh_effect.effect.get(), world->water_effect.effect.get(),
                          world->terrain_effect.effect.get()}) {
    // Each technique is drawn once, whatever its name, so a new one in an effect is covered
    // without a change here. The pixel is not looked at; a draw that returns ok is the proof of
    // linking.
    for (int i = 0; i < fx->technique_count(); ++i) {
      std::string name(fx->technique_name(fx->technique(i)));
      if (fx == world->mesh_effect.effect.get())
        draw_mesh(*fx, name.c_str());
      else
        draw_terrain(*fx, name.c_str());
    }
  }

  struct pair {
    const gfx::shader_ptr *vs, *ps;
  } pairs[] = {{&world->objects_vertex_shader, &world->objects_pixel_shader},
               {&world->objects_plain_vertex_shader, &world->objects_plain_pixel_shader},
               {&world->sky_vertex_shader, &world->sky_pixel_shader},
               {&world->glow_vertex_shader, &world->glow_pixel_shader},
               {&world->sonar_vertex_shader, &world->sonar_pixel_shader}};
  struct vertex {
    float x, y, z, nx, ny, nz;
    std::uint32_t colour;
    float u, v, w;
  } triangle[3] = {{-1, -1, 0.5f, 0, 1, 0, 0xFFFFFFFF, 0, 0, 0},
                   {1, -1, 0.5f, 0, 1, 0, 0xFFFFFFFF, 1, 0, 0},
                   {0, 1, 0.5f, 0, 1, 0, 0xFFFFFFFF, 0, 1, 0}};
  // The two programs of a pair are checked together because they link against each other. The
  // vertex has 40 bytes: six floats, a colour and three texture coordinates, which is what the
  // format given below describes.
  for (const auto& p : pairs) {
    ASSERT_NE(*p.vs, nullptr);
    ASSERT_NE(*p.ps, nullptr);
    device().set_vertex_shader(*p.vs);
    device().set_pixel_shader(*p.ps);
    device().set_fvf(gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::diffuse | gfx::fvf::tex1 | gfx::fvf::texcoord_size3(0));
    EXPECT_EQ(device().draw_primitive_from_memory(gfx::primitive::triangle_list, 1, triangle, sizeof(vertex)), gfx::ok);
  }
  // draw_screen sends vertices that are already in screen coordinates and binds just a pixel
  // program, so the last pair's vertex program must be unbound first.
  device().set_vertex_shader(nullptr);
  for (const gfx::shader_ptr* ps : {&world->hud_pixel_shader, &world->night_vision_pixel_shader,
                                    &world->chart_pixel_shader, &world->radar_pixel_shader,
                                    &world->sonar_window_pixel_shader, &world->sonar_window_plain_pixel_shader}) {
    ASSERT_NE(*ps, nullptr);
    draw_screen(*ps);
  }
}

TEST_F(WorldEffectsGl, AProgramTheDriverRefusesFailsTheEffectWithTheCompilersWords) {
  std::unique_ptr<gfx::effect> fx;
  std::string errors;
  // The vertex program is valid and the pixel program uses an undeclared name. The effect must
  // stay null, and the message must name both the program p and the identifier the compiler
  // rejected.
  const char* source =
      "@vertex v\nvoid main() { set_position(in_position); }\n"
      "@pixel p\nvoid main() { frag_color = undeclared_thing; }\n"
      "@technique T v p\n";
  EXPECT_NE(gfx::effect::create(device(), source, fx, &errors), gfx::ok);
  EXPECT_EQ(fx, nullptr);
  EXPECT_NE(errors.find("program p does not compile"), std::string::npos) << errors;
  EXPECT_NE(errors.find("undeclared_thing"), std::string::npos) << errors;
}

// ---------------------------------------------------------------- mesh effect

TEST_F(WorldEffectsGl, DistanceFogKeepsATenthOfTheColourAtTheVisibility) {
  auto fx = load("shaders/mesh.effect");
  ASSERT_NE(fx, nullptr);
  plain_mesh_setup(*fx);
  const rgb colour{0.8f, 0.2f, 0.4f}, fog{0, 0, 1};
  fx->set_vector("MaterialColor", vec4{colour.r, colour.g, colour.b, 1});
  fx->set_vector("FogColor", vec4{fog.r, fog.g, fog.b, 1});
  const vec3 point{100, 20, 300};
  // Shrinking the quad in the world to 1e-4 puts its whole surface within a fraction of a
  // millimetre of one point, so each pixel has the same distance to the camera. The same trick
  // serves the tests below that need one world position.
  fx->set_matrix("g_mWorld", mat4::scaling(1e-4f, 1e-4f, 1e-4f) * mat4::translation(point));
  // The kept shares follow exp(-2.3 d / visibility): at 100 of 100 it is 0.1, at 0 the full
  // colour, at 50 of 200 about 0.56, and at 300 of 100 about 0.001, which is practically the fog's
  // own colour.
  struct row {
    float distance, visibility;
  } rows[] = {{100, 100}, {0, 100}, {50, 200}, {300, 100}};
  EXPECT_NEAR(fog_kept(100, 100), 0.1f, 0.001f);
  for (const auto& r : rows) {
    fx->set_float("fog_max", r.visibility);
    // The camera is moved along x alone, so its height equals the point's and the whole offset is
    // the distance.
    fx->set_vector("g_ViewPosition", vec4{point.x + r.distance, point.y, point.z, 0});
    draw_mesh(*fx, "MeshUseShadow");
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(mix(fog, colour, fog_kept(r.distance, r.visibility))), 2))
        << r.distance << " / " << r.visibility;
  }
}

TEST_F(WorldEffectsGl, LayeredVisibilityFollowsTheSightLineThroughTheFogLayer) {
  auto fx = load("shaders/mesh.effect");
  ASSERT_NE(fx, nullptr);
  plain_mesh_setup(*fx);
  // White seen through black fog makes each channel of the pixel equal to the kept share itself.
  const rgb colour{1, 1, 1}, fog{0, 0, 0};
  fx->set_vector("MaterialColor", vec4{1, 1, 1, 1});
  fx->set_vector("FogColor", vec4{0, 0, 0, 1});
  const float top = 200;
  fx->set_float("fog_alt", top);
  // Worked out, the kept shares are 0.1 (400 away at a visibility of 400), about 0.56 (200 at
  // 800), about 0.32 (50 at 100) and about 0.79 (2000 at 20000). The last row takes the branch
  // without the division.
  struct row {
    const char* what;
    float camera, point, air, clear;
  } rows[] = {
      {"camera at 500 over a layer topped at 200, point at 100: 4 x fog_air", 500, 100, 100, 1e6f},
      {"both above the layer: the clear visibility", 500, 300, 100, 800},
      {"both inside the layer: fog_air", 150, 100, 100, 1e6f},
      {"the line just grazes the layer: fog_air x the height difference", 2199.5f, 199.5f, 10, 1e6f},
  };
  EXPECT_FLOAT_EQ(layered_visibility(500, 100, 200, 100, 1e6f), 400.0f);
  for (const auto& r : rows) {
    fx->set_float("fog_air", r.air);
    fx->set_float("fog_max", r.clear);
    fx->set_matrix("g_mWorld", mat4::scaling(1e-4f, 1e-4f, 1e-4f) * mat4::translation(10, r.point, 10));
    fx->set_vector("g_ViewPosition", vec4{10, r.camera, 10, 0});
    draw_mesh(*fx, "MeshUseShadow");
    float kept = fog_kept(std::fabs(r.camera - r.point), layered_visibility(r.camera, r.point, top, r.air, r.clear));
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(mix(fog, colour, kept)), 2)) << r.what;
  }
}

TEST_F(WorldEffectsGl, TheFirstCascadeHoldingThePointDecidesItsShadowWithTheDepthBias) {
  auto fx = load("shaders/mesh.effect");
  ASSERT_NE(fx, nullptr);
  plain_mesh_setup(*fx);
  // Without ambient light and with white diffuse light, the pixel's brightness is the lit share
  // itself.
  fx->set_vector("g_LightAmbient", vec4{0, 0, 0, 1});
  fx->set_vector("g_LightDiffuse", vec4{1, 1, 1, 1});
  fx->set_matrix("g_mWorld", mat4::scaling(1e-4f, 1e-4f, 1e-4f));
  const float depth = 0.5f, off = 3.0f;  // map coordinate 3 lies outside the map
  // The cascade rows give the later maps the opposite answer, so a shader that took the wrong map
  // would show the wrong shade. The bias rows fix where the shadow sets in: a caster 0.004 nearer
  // leaves the point lit, 0.0045 gives half and 0.006 full shadow.
  struct row {
    const char* what;
    float x[3];        // clip x of the point in each cascade (0: on the map, `off`: outside)
    float stored[3];   // the maps' values
    float lit;
  } rows[] = {
      {"cascade 0 beats 1", {0, 0, 0}, {0.3f, 1, 1}, 0},
      {"cascade 0 beats 1 (lit)", {0, 0, 0}, {1, 0.3f, 0.3f}, 1},
      {"cascade 1 beats 2", {off, 0, 0}, {0.3f, 0.3f, 1}, 0},
      {"cascade 1 beats 2 (lit)", {off, 0, 0}, {0.3f, 1, 0.3f}, 1},
      {"only cascade 2", {off, off, 0}, {1, 1, 0.3f}, 0},
      {"no cascade: lit", {off, off, off}, {0.3f, 0.3f, 0.3f}, 1},
      {"caster 0.004 nearer: lit", {0, off, off}, {depth - 0.004f, 0, 0}, 1},
      {"caster 0.0045 nearer: the soft edge", {0, off, off}, {depth - 0.0045f, 0, 0}, 0.5f},
      {"caster 0.006 nearer: dark", {0, off, off}, {depth - 0.006f, 0, 0}, 0},
      {"caster behind: lit", {0, off, off}, {depth + 0.1f, 0, 0}, 1},
  };
  for (const auto& r : rows) {
    for (int i = 0; i < 3; ++i) {
      std::string n = std::to_string(i);
      // The point has depth 0.5 in each cascade and just its x decides whether it is on that map.
      // The names are built from the index because the effect has a separate matrix and texture
      // for each cascade.
      fx->set_matrix(("g_mShadowViewProjection" + n).c_str(), to_point(r.x[i], 0, depth));
      fx->set_texture(("g_ShadowTexture" + n).c_str(), shadow_map(r.stored[i]));
    }
    draw_mesh(*fx, "MeshUseShadow");
    const std::uint32_t three_maps = pixel(32, 32);
    EXPECT_TRUE(colour_near(three_maps | 0xFF000000u, argb(r.lit, r.lit, r.lit), 2)) << r.what;
    // A draw lying wholly on the first map may take the one-map pick: the very same shade.
    if (r.x[0] == 0) {
      // Cleared in between, so that the second pixel can come from the second draw alone. It is
      // compared exactly, without tolerance, since both techniques must give the same shade where
      // one map suffices.
      device().clear(gfx::clear_target | gfx::clear_zbuffer, background, 1.0f, 0);
      draw_mesh(*fx, "MeshUseShadowNear");
      EXPECT_EQ(pixel(32, 32), three_maps) << r.what;
    }
  }
}

TEST_F(WorldEffectsGl, CausticPassDrawsOnlyBelowTheWaterAndClearTexelsAsTransparentBlack) {
  auto fx = load("shaders/mesh.effect");
  ASSERT_NE(fx, nullptr);
  plain_mesh_setup(*fx);
  // World height = 10 x clip x: the left half lies below the water at 0, the right half above.
  mat4 world{};
  // World height is clip x times 10, so column 16 at x = -0.5 lies 5 below the water and column 48
  // lies 5 above it.
  world.m[0][1] = 10;
  world.m[1][0] = 1;
  world.m[2][2] = 1;
  world.m[3][3] = 1;
  fx->set_matrix("g_mWorld", world);
  fx->set_float("water_alt", 0);
  fx->set_vector("g_ViewPosition", vec4{0, -5, 0, 0});
  fx->set_vector("g_LightAmbient", vec4{0.5f, 0.5f, 0.5f, 1});
  fx->set_bool("use_shadow", false);
  // Traced for the first row: red is 0.4 x 0.5 + 0.25 x 0.4 = 0.3, green 0.8 x 0.5 + 0.25 x 0.2 =
  // 0.45, and blue stays at 0.2 x 0.5 = 0.1 because the caustic has no blue.
  const rgb texel{0.4f, 0.8f, 0.2f}, caustic{0.4f, 0.2f, 0};
  fx->set_texture("g_CausticTexture", texels({argb(caustic)}));
  struct row {
    const char* what;
    std::uint32_t texel;
    int x;
    std::uint32_t expected;
  } rows[] = {
      // Light 0.5; without shadow information lit is 0.5: texture x light + light x caustic x lit.
      {"below the water", argb(texel), 16,
       argb(texel.r * 0.5f + 0.25f * caustic.r, texel.g * 0.5f + 0.25f * caustic.g, texel.b * 0.5f)},
      {"above the water: discarded", argb(texel), 48, background},
      {"a clear texel below the water", 0x00FFFFFF, 16, 0x00000000},
  };
  for (const auto& r : rows) {
    // The colour is cleared for each row, so that the discarded row shows the background and not
    // the pixel of the row before.
    device().clear(gfx::clear_target, background, 1.0f, 0);
    fx->set_texture("g_MeshTexture", texels({r.texel}));
    draw_mesh(*fx, "MeshCasutic");
    // Alpha is compared too, unlike in most tests here: the clear texel must write transparent
    // black, which differs from opaque black just in its alpha.
    EXPECT_TRUE(colour_near(pixel(r.x, 32), r.expected, 2)) << r.what;
  }
}

TEST_F(WorldEffectsGl, ShadowAndHeightMapsHoldTheDepthAndTheHeightAboveMinus5000) {
  auto fx = load("shaders/mesh.effect");
  ASSERT_NE(fx, nullptr);
  // The height technique stores the world height plus 5000, clamped by the target: -4999.75 gives
  // 0.25, -5000.5 gives 0 and 100 gives 1. The depth technique ignores the height, as the row at
  // 3000 shows, and the height technique ignores the depth.
  struct row {
    const char* technique;
    float depth;   // clip depth the projection gives the quad
    float height;  // world height of the quad
    float value;   // expected in every colour channel (an 8-bit target saturates)
  } rows[] = {
      {"PrepareShadow", 0.1f, 0, 0.1f},          {"PrepareShadow", 0.5f, 0, 0.5f},
      {"PrepareShadow", 0.9f, 3000, 0.9f},       {"PrepareHeight", 0.5f, -4999.5f, 0.5f},
      {"PrepareHeight", 0.5f, -4999.75f, 0.25f}, {"PrepareHeight", 0.2f, -4999.2f, 0.8f},
      {"PrepareHeight", 0.5f, -5000.5f, 0.0f},   {"PrepareHeight", 0.5f, 100, 1.0f},
  };
  for (const auto& r : rows) {
    device().clear(gfx::clear_target | gfx::clear_zbuffer, background, 1.0f, 0);
    mat4 projection = mat4::identity();
    // The depth no longer depends on the vertex: its own z is dropped and the row's depth is
    // added, so the whole quad has one known value.
    projection.m[2][2] = 0;
    projection.m[3][2] = r.depth;
    fx->set_matrix("g_mWorldViewProjection", projection);
    fx->set_matrix("g_mWorld", mat4::scaling(1e-4f, 1e-4f, 1e-4f) * mat4::translation(0, r.height, 0));
    draw_mesh(*fx, r.technique);
    // The height map holds its value in alpha too; the shadow map holds 1 there.
    const std::uint32_t alpha = std::string(r.technique) == "PrepareHeight" ? argb(r.value, 0, 0) >> 16 & 0xFF : 0xFF;
    EXPECT_TRUE(colour_near(pixel(32, 32), (argb(r.value, r.value, r.value) & 0xFFFFFF) | alpha << 24, 1))
        << r.technique << " " << r.depth << " " << r.height << ": " << std::hex << pixel(32, 32);
  }
}

TEST_F(WorldEffectsGl, DrapedGeometryIsDarkWhereACasterWasDrawnIntoTheGroundMap) {
  auto fx = load("shaders/mesh.effect");
  ASSERT_NE(fx, nullptr);
  plain_mesh_setup(*fx);
  const float ambient = 0.2f, diffuse = 0.6f;
  const rgb material{0.5f, 1, 0.25f};
  fx->set_vector("g_LightAmbient", vec4{ambient, ambient, ambient, 1});
  fx->set_vector("g_LightDiffuse", vec4{diffuse, diffuse, diffuse, 1});
  fx->set_vector("MaterialColor", vec4{material.r, material.g, material.b, 1});
  fx->set_matrix("g_mWorld", mat4::scaling(1e-4f, 1e-4f, 1e-4f));
  fx->set_texture("g_BumpTexture", texels({0xFF8080FF}));  // the normal unchanged
  const float off = 3.0f;
  // Here the map is read as a mark left by a caster and not as a depth to compare with: 0 is fully
  // lit, 0.05 half and 0.1 or more dark. In the cascade test above a large value means lit
  // instead. Beyond the map's edge the point is lit whatever is stored.
  struct row {
    const char* what;
    float x;       // clip x of the point in cascade 0 (`off`: outside every map)
    float stored;  // value of every map
    float lit;
  } rows[] = {
      {"nothing drawn", 0, 0, 1},         {"a faint caster", 0, 0.05f, 0.5f}, {"a caster", 0, 0.1f, 0},
      {"a near caster", 0, 0.6f, 0},      {"outside every map", off, 0.6f, 1},
  };
  for (const auto& r : rows) {
    for (int i = 0; i < 3; ++i) {
      std::string n = std::to_string(i);
      fx->set_matrix(("g_mShadowViewProjection" + n).c_str(), to_point(r.x, 0, 0.5f));
      fx->set_texture(("g_ShadowTexture" + n).c_str(), shadow_map(r.stored));
    }
    draw_mesh(*fx, "MeshUseShadow3");
    // With half light this is 0.6 x 0.5 + 0.2 = 0.5, so the material gives (0.25, 0.5, 0.125). In
    // full shadow the ambient 0.2 remains.
    const float light = diffuse * r.lit + ambient;
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(material.r * light, material.g * light, material.b * light), 2))
        << r.what << ": " << std::hex << pixel(32, 32);
  }
}

TEST_F(WorldEffectsGl, BumpedObjectsAddTheHighlightAndMixInTheReflection) {
  auto fx = load("shaders/mesh.effect");
  ASSERT_NE(fx, nullptr);
  plain_mesh_setup(*fx);
  const float ambient = 0.2f, diffuse = 0.3f, depth = 0.5f;
  const rgb material{0.5f, 1, 0.2f}, sky{0.1f, 0.9f, 0.6f};
  fx->set_vector("g_LightAmbient", vec4{ambient, ambient, ambient, 1});
  fx->set_vector("g_LightDiffuse", vec4{diffuse, diffuse, diffuse, 1});
  fx->set_vector("MaterialColor", vec4{material.r, material.g, material.b, 1});
  fx->set_matrix("g_mWorld", mat4::scaling(1e-4f, 1e-4f, 1e-4f));
  // The camera in front of the quad: the view runs along +z, the light too, so the half vector
  // meets the normal and the highlight is full.
  fx->set_vector("g_ViewPosition", vec4{0, 0, -10, 0});
  fx->set_texture("g_BumpTexture", texels({0xFF8080FF}));
  gfx::texture_ptr cube;
  ASSERT_EQ(device().create_cube_texture(1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, cube), gfx::ok);
  // All six faces hold the same colour, so the expected value does not depend on the direction in
  // which the view is reflected.
  for (int f = 0; f < 6; ++f) {
    gfx::locked_rect lr;
    ASSERT_EQ(cube->lock_face_rect(static_cast<gfx::cube_face>(f), 0, lr), gfx::ok);
    const std::uint32_t texel = argb(sky);
    std::memcpy(lr.bits, &texel, 4);
    cube->unlock_face_rect(static_cast<gfx::cube_face>(f), 0);
  }
  fx->set_texture("g_ReflectTexture", cube);
  // The same depth in all three maps makes the answer independent of the cascade chosen. The point
  // itself lies at 0.5, so a stored 1 is behind it and lights it, while 0.3 puts it in shadow.
  struct row {
    const char* what;
    float stored;  // the caster depth in every map around the point
    float reflect;
    float lit;
  } rows[] = {
      {"lit, no reflection", 1, 0, 1},
      {"shadowed: ambient only, no highlight", depth - 0.2f, 0, 0},
      {"on the soft edge", depth - 0.0045f, 0, 0.5f},
      {"a full mirror", 1, 1, 1},
      {"a quarter of the reflection", 1, 0.25f, 1},
  };
  for (const auto& r : rows) {
    for (int i = 0; i < 3; ++i) {
      std::string n = std::to_string(i);
      fx->set_matrix(("g_mShadowViewProjection" + n).c_str(), to_point(0, 0, depth));
      fx->set_texture(("g_ShadowTexture" + n).c_str(), shadow_map(r.stored));
    }
    fx->set_float("reflect_scale", r.reflect);
    draw_mesh(*fx, "MeshUseShadow2");
    // The highlight carries the diffuse light and is not tinted by the material. Fully lit, red is
    // 0.5 x 0.5 + 0.3 = 0.55. The reflection is mixed in last: a quarter of the sky's 0.1 brings
    // it to 0.4375, and a full mirror hides the shading entirely.
    const float light = diffuse * r.lit + ambient, highlight = diffuse * r.lit;
    const rgb shaded{material.r * light + highlight, material.g * light + highlight, material.b * light + highlight};
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(mix(shaded, sky, r.reflect)), 2))
        << r.what << ": " << std::hex << pixel(32, 32);
  }
}

// ---------------------------------------------------------------- terrain effect

TEST_F(WorldEffectsGl, BottomMapIsTransparentAboveTheWaterAndFadesToTheDeepColourBelow) {
  auto fx = load("shaders/terrain.effect");
  ASSERT_NE(fx, nullptr);
  // World height = 10 x clip x.
  mat4 world{};
  // World height is 10 times clip x and leaves out the vertex's own height. Columns 16 and 48 thus
  // lie 5 below and 5 above the water at 0.
  world.m[0][1] = 10;
  world.m[2][2] = 1;
  world.m[3][3] = 1;
  fx->set_matrix("g_mWorld", world);
  fx->set_matrix("g_mWorldViewProjection", plane_to_screen());
  fx->set_float("water_alt", 0);
  fx->set_float("fog_air", 50);
  fx->set_vector("g_LightDir", vec4{0, 0, 1, 0});
  fx->set_vector("g_LightDiffuse", vec4{0.6f, 0.6f, 0.6f, 1});
  fx->set_vector("g_LightAmbient", vec4{0.2f, 0.2f, 0.2f, 1});
  // The ground's values are the bytes of the volume texel, 0x80 and 0x40 over 255, written as
  // fractions so that no rounding separates the expected colour from the sampled one.
  const rgb deep{0, 0.2f, 0.4f}, ground{128 / 255.0f, 64 / 255.0f, 1};
  fx->set_vector("DeepColor", vec4{deep.r, deep.g, deep.b, 1});
  fx->set_texture("g_VolumeTexture", volume(0xFF8040FF));
  fx->set_texture("g_BumpTexture", volume(0xFF8080FF));  // the normal unchanged
  draw_terrain(*fx, "BottomSceneMap");
  // At clip x -0.5 the ground lies 5 m deep: faded by exp(-5 x 5 / 50).
  float fade = std::exp(-0.5f);
  // 0.8 is the full light, 0.6 diffuse plus 0.2 ambient, as the light falls straight onto the
  // quad. The fade of exp(-0.5), about 0.61, is the share of this colour left over the deep
  // colour.
  rgb lit{ground.r * 0.8f, ground.g * 0.8f, ground.b * 0.8f};
  EXPECT_TRUE(colour_near(pixel(16, 32), argb(mix(deep, lit, fade)), 2));
  // No tolerance: above the water the map must be exactly zero, alpha included.
  EXPECT_TRUE(colour_near(pixel(48, 32), 0x00000000, 0));
}

// The terrain effect with neutral bumps, a light straight onto the quad and the fog out of the way.
void plain_terrain_setup(gfx::effect& fx, gfx::texture_ptr neutral_bump) {
  // Leaves the world matrix, the ground textures and the shadow maps to the caller. A fully lit
  // point gets 0.5 + 0.25 = 0.75 of light, and the dense texture fades out at a distance of 100.
  fx.set_matrix("g_mWorldViewProjection", plane_to_screen());
  fx.set_float("fog_alt", -1e6f);
  fx.set_float("fog_max", 1e9f);
  fx.set_float("fog_air", 1e9f);
  fx.set_float("dense_alt", 100);
  fx.set_vector("g_LightDir", vec4{0, 0, 1, 0});
  fx.set_vector("g_LightDiffuse", vec4{0.5f, 0.5f, 0.5f, 1});
  fx.set_vector("g_LightAmbient", vec4{0.25f, 0.25f, 0.25f, 1});
  fx.set_texture("g_BumpTexture", neutral_bump);
  fx.set_texture("g_DenseBumpTexture", neutral_bump);
}

TEST_F(WorldEffectsGl, ShadedTerrainTakesTheGroundShadowAndTheDenseDetailNearTheCamera) {
  auto fx = load("shaders/terrain.effect");
  ASSERT_NE(fx, nullptr);
  plain_terrain_setup(*fx, volume(0xFF8080FF));
  const rgb near_colour{1, 0.5f, 0}, far_colour{0, 0.5f, 1};
  fx->set_texture("g_VolumeDense", volume(argb(near_colour)));
  fx->set_texture("g_VolumeTexture", volume(argb(far_colour)));
  const float off = 3.0f;
  struct row {
    const char* what;
    float height;  // of the camera over the quad's centre
    float x;       // clip x of the point in every cascade (`off`: outside them)
    float stored;
    float lit;
  } rows[] = {
      {"near, nothing cast", 10, 0, 0, 1},      {"near, a faint caster", 40, 0, 0.05f, 0.5f},
      {"far, a caster", 300, 0, 0.2f, 0},       {"far, outside every cascade", 300, off, 0.2f, 1},
  };
  // All three cascades get the same projection and map, so the row's answer does not depend on
  // which of them the shader picks.
  for (const auto& r : rows) {
    for (int i = 0; i < 3; ++i) {
      std::string n = std::to_string(i);
      fx->set_matrix(("g_mShadowViewProjection" + n).c_str(), to_point(r.x, 0, 0.5f));
      fx->set_texture(("g_ShadowTexture" + n).c_str(), shadow_map(r.stored));
    }
    fx->set_vector("g_ViewPosition", vec4{0, r.height, 0, 0});
    draw_terrain(*fx, "ShadedScene");
    // The four corners are each sqrt(2) aside from the centre and equally far from the camera, so
    // the value interpolated at the centre is theirs and not the plain height. At height 10 it is
    // sqrt(102), about 10.1.
    const float d = std::sqrt(2.0f + r.height * r.height);  // as the vertices see it
    // The far texture's share grows with the distance: at 10.1 it is about a tenth, giving roughly
    // (0.9, 0.5, 0.1) before the light. From 100 on the dense texture has no part.
    const rgb c = d < 100 ? mix(near_colour, far_colour, d / 100) : far_colour;
    const float light = 0.5f * r.lit + 0.25f;
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(c.r * light, c.g * light, c.b * light), 2))
        << r.what << ": " << std::hex << pixel(32, 32);
  }
}

TEST_F(WorldEffectsGl, SeaBottomAddsCausticsInItsLightAndTheDeepTintedFog) {
  auto fx = load("shaders/terrain.effect");
  ASSERT_NE(fx, nullptr);
  plain_terrain_setup(*fx, volume(0xFF8080FF));
  const rgb ground{0.4f, 0.4f, 0.2f}, caustic{0.2f, 0.1f, 0}, fog{0.2f, 0.6f, 0.8f}, deep{0.5f, 0.5f, 0.25f};
  fx->set_texture("g_VolumeDense", volume(argb(ground)));
  fx->set_texture("g_VolumeTexture", volume(argb(ground)));
  fx->set_texture("g_CausticTexture", texels({argb(caustic)}));
  fx->set_vector("FogColor", vec4{fog.r, fog.g, fog.b, 1});
  fx->set_vector("DeepColor", vec4{deep.r, deep.g, deep.b, 1});
  // The water's surface at 100 is above both the camera at 20 and the ground at 0, so the whole
  // sight line runs through water and fog_air governs it.
  fx->set_float("water_alt", 100);  // camera and bottom both under the water
  const float off = 3.0f;
  struct row {
    const char* what;
    float x;       // clip x of the point in the fourth cascade
    float stored;  // around the point in that map
    float fog_air;
    float lit;
  } rows[] = {
      {"outside the map: lit", off, 0.5f, 1e9f, 1},
      {"under a faint caster", 0, 0.05f, 1e9f, 0.8f},
      {"under a caster", 0, 0.5f, 1e9f, 0},
      {"seen through 20 m of murky water", off, 0, 50, 1},
  };
  const float height = 20;
  fx->set_vector("g_ViewPosition", vec4{0, height, 0, 0});
  for (const auto& r : rows) {
    // This technique takes its shadow from the fourth projection and map. The faint value 0.05
    // leaves 0.8 of the light here, where the terrain above ground keeps 0.5.
    fx->set_matrix("g_mShadowViewProjection3", to_point(r.x, 0, 0.5f));
    fx->set_texture("g_ShadowTexture3", shadow_map(r.stored));
    fx->set_float("fog_air", r.fog_air);
    draw_terrain(*fx, "BottomScene");
    const float light = 0.5f * r.lit + 0.25f;
    // The caustic is multiplied by the light and again by the lit share, so full shadow removes
    // it. Fully lit, red is 0.4 x 0.75 + 0.75 x 0.2 = 0.45.
    const rgb lit{ground.r * light + light * caustic.r * r.lit, ground.g * light + light * caustic.g * r.lit,
                  ground.b * light + light * caustic.b * r.lit};
    const float d = std::sqrt(2.0f + height * height);
    const float steep = height / d;  // the sine of the sight line
    // The fog takes on the deep colour as the view steepens: level sight leaves it plain, straight
    // down multiplies it by the deep colour. Here steep is about 0.998, so red goes from 0.2 to
    // about 0.1. At fog_air 1e9 none of it shows; at 50 about 0.4 of the ground's colour is kept.
    const rgb tinted{fog.r * (1 + steep * (deep.r - 1)), fog.g * (1 + steep * (deep.g - 1)),
                     fog.b * (1 + steep * (deep.b - 1))};
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(mix(tinted, lit, fog_kept(d, r.fog_air))), 2))
        << r.what << ": " << std::hex << pixel(32, 32);
  }
}

TEST_F(WorldEffectsGl, ShoreMaskRisesWithTheHeightOnSlopesFacingTheWindAndFadesWithDistance) {
  auto fx = load("shaders/terrain.effect");
  ASSERT_NE(fx, nullptr);
  fx->set_matrix("g_mWorldViewProjection", plane_to_screen());
  fx->set_float("water_alt", 10);
  // The mask is the rise above the water, at most 1, times how squarely the slope faces the wind,
  // times a fade from 1 at 500 m to 0 at 1500 m. At 10.8 and 1400 m that is 0.8 x 0.1 = 0.08. The
  // quad's normal is (0, 0, -1), so a wind of (0.8, 0, 0.6) counts 0.6.
  struct row {
    const char* what;
    vec3 wind;
    float height;    // of the ground (the water lies at 10)
    float distance;  // from the camera
    float mask;
  } rows[] = {
      {"into the wind, half a metre up", {0, 0, 1}, 10.5f, 0, 0.5f},
      {"with the wind", {0, 0, -1}, 10.5f, 0, 0},
      {"below the water", {0, 0, 1}, 9.5f, 0, 0},
      {"high up, 1 km away: half faded", {0, 0, 1}, 12, 1000, 0.5f},
      {"1.4 km away", {0, 0, 1}, 10.8f, 1400, 0.08f},
      {"a slanting wind", {0.8f, 0, 0.6f}, 11, 0, 0.6f},
      {"beyond 1.5 km nothing", {0, 0, 1}, 12, 1600, 0},
  };
  for (const auto& r : rows) {
    fx->set_vector("g_WindDir", vec4{r.wind.x, r.wind.y, r.wind.z, 0});
    fx->set_matrix("g_mWorld", mat4::translation(0, r.height, 0));
    // The camera has the ground's height and moves along z alone, so the row's distance is the
    // real one but for the quad's own size.
    fx->set_vector("g_ViewPosition", vec4{0, r.height, r.distance, 0});
    draw_terrain(*fx, "ShoresScene");
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(r.mask, r.mask, r.mask), 2))
        << r.what << ": " << std::hex << pixel(32, 32);
  }
}

TEST_F(WorldEffectsGl, SimpleTerrainBlendsTheDenseDetailNearTheCameraUnderVertexLight) {
  auto fx = load("shaders/terrain.effect");
  ASSERT_NE(fx, nullptr);
  fx->set_matrix("g_mWorldViewProjection", plane_to_screen());
  fx->set_float("fog_alt", -1e6f);
  fx->set_float("fog_max", 1e9f);
  fx->set_float("dense_alt", 100);
  fx->set_vector("g_LightDir", vec4{0, 0, 1, 0});
  fx->set_vector("g_LightDiffuse", vec4{0.5f, 0.5f, 0.5f, 1});
  fx->set_vector("g_LightAmbient", vec4{0.25f, 0.25f, 0.25f, 1});
  const rgb near_colour{1, 0, 0}, far_colour{0, 0, 1};
  fx->set_texture("g_VolumeDense", volume(argb(near_colour)));
  fx->set_texture("g_VolumeTexture", volume(argb(far_colour)));
  struct row {
    float height, dense_share;  // camera height over the quad's centre
  } rows[] = {{0, 1}, {25, 0.75f}, {60, 0.4f}, {99.99f, 0}, {400, 0}};
  for (const auto& r : rows) {
    fx->set_vector("g_ViewPosition", vec4{0, r.height, 0, 0});
    draw_terrain(*fx, "SimpleScene");
    // The distance comes from the vertices: at the centre, that of two corners sqrt(2) aside.
    const float d = std::sqrt(2.0f + r.height * r.height);
    const float share = d < 100 ? 1 - d / 100 : 0;
    // Guards the table itself: the round shares written there must agree with the distance taken
    // from the corners. At height 0 the corners are still 1.41 away, so the share is 0.986 and not
    // 1.
    EXPECT_NEAR(share, r.dense_share, 0.015f);
    // Red for the dense texture and blue for the distant one let the two channels show the two
    // shares directly.
    rgb c = mix(far_colour, near_colour, share);
    const float light = 0.5f + 0.25f;  // the normal faces the light
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(c.r * light, c.g * light, c.b * light), 2))
        << r.height << ": " << std::hex << pixel(32, 32);
  }
}

// ---------------------------------------------------------------- water effect

TEST_F(WorldEffectsGl, FresnelTermMixesWaterAndSkyAndStopsAtOne) {
  auto fx = load("shaders/water.effect");
  ASSERT_NE(fx, nullptr);
  fx->set_matrix("g_mWorldViewProjection", plane_to_screen());
  fx->set_texture("g_BumpTexture", texels({0xFF808080}));
  fx->set_float("bump_strength", 0);  // no ripple: the normal is straight up
  fx->set_vector("g_ViewPosition", vec4{0, 1000, 0, 0});  // looking straight down: |V . n| = 1
  fx->set_vector("g_LightDir", vec4{1, 0, 0, 0});
  fx->set_float("k_phong", 500);  // no highlight toward the camera
  fx->set_float("k_cos", 1);
  fx->set_float("fog_distance", 1e9f);
  const rgb water{0.2f, 0.4f, 0.1f}, sky{0.9f, 0.7f, 0.3f};
  fx->set_vector("ShallowColor", vec4{water.r, water.g, water.b, 1});
  // Shallow and deep colour are the same, so the mix between them drops out and the Fresnel term
  // alone decides between water and sky.
  fx->set_vector("DeepColor", vec4{water.r, water.g, water.b, 1});
  fx->set_vector("SkyColor", vec4{sky.r, sky.g, sky.b, 1});
  // Looking straight down the base is p / 2. The rows give 0.3, then 1.7 cut to 1, then 0.8 x 0.5
  // squared = 0.2, then 4 x 0.5 = 2 cut to 1. Without the cut the mix would run past the sky's
  // colour.
  struct row {
    float k, p, e;
  } rows[] = {{0.3f, 2, 1}, {1.7f, 2, 1}, {0.8f, 1, 2}, {4, 1, 1}};
  for (const auto& r : rows) {
    fx->set_float("k_fresnell", r.k);
    fx->set_float("p_fresnell", r.p);
    fx->set_float("e_fresnell", r.e);
    draw_terrain(*fx, "FlatShadedScene");
    float fresnel = std::min(r.k * std::pow(r.p / 2.0f, r.e), 1.0f);
    EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(mix(water, sky, fresnel)), 2))
        << r.k << " " << r.p << " " << r.e;
  }
}

// What the water techniques compute for one point, with every texture a single texel.
struct water_case {
  const char* technique;
  // What the technique does, for expected() to follow: plane takes the normal from straight up and
  // the water's depth from the ground; lifted raises the view vector slightly before it is
  // normalised; the last two replace the sky and the water's own colour by a screen texture.
  bool plane, lifted, reflection, refraction;
  float foam_map;  // green of the screen's foam map
  float ground;    // height of the vertices (the flat plane's water depth comes from it)
};
void PrintTo(const water_case& c, std::ostream* os) {
  *os << c.technique << ", foam map " << c.foam_map << ", ground " << c.ground;
}

struct water_scene {
  // The point at the origin is 500 away and V.y is 0.6, which keeps the hand calculation short.
  // None of the terms below is 0 or saturated for every case, so an error in one of them shows in
  // the pixel.
  vec3 camera{0, 300, 400};
  vec3 light{0, -1, 0};
  float diffuse = 0.5f, ambient = 0.5f;
  float bump_scale = 0.5f, bump_strength = 0.2f;
  // Whole bytes over 255, so the 8-bit bump texel holds them without rounding. They stand for 0.6
  // and 0.4.
  float bump_r = 153 / 255.0f, bump_b = 102 / 255.0f;
  float k_fresnell = 1, p_fresnell = 1, e_fresnell = 2, k_cos = 0.8f, k_phong = 4;
  float tide = 2, sea_bottom = 0.25f, fog_distance = 5000;
  rgb shallow{0.2f, 0.6f, 0.5f}, deep{0, 0.2f, 0.4f}, sky{0.7f, 0.8f, 0.9f}, fog{0.5f, 0.5f, 0.5f};
  rgb reflection{0.9f, 0.4f, 0.2f}, refraction{0.2f, 0.4f, 0.2f}, foam{0.8f, 0.8f, 0.8f};

  // The view, the light and the ripples' scale, as the water draw sets them.
  void set_view_and_light(gfx::effect& fx) const {
    fx.set_matrix("g_mWorldViewProjection", plane_to_screen());
    fx.set_vector("g_ViewPosition", vec4{camera.x, camera.y, camera.z, 0});
    fx.set_vector("g_LightDir", vec4{light.x, light.y, light.z, 0});
    fx.set_vector("g_LightDiffuse", vec4{diffuse, diffuse, diffuse, 1});
    fx.set_vector("g_LightAmbient", vec4{ambient, ambient, ambient, 1});
    fx.set_float("bump_scale", bump_scale);
    fx.set_float("bump_strength", bump_strength);
  }

  rgb expected(const water_case& c) const {
    // On the plane the ground's height is left out of the position, because there the vertices
    // describe the sea bed and the surface lies at 0.
    const vec3 point{0, c.plane ? 0.0f : c.ground, 0};  // the pixel's point: the quad's centre
    // The texel's 0 to 1 is spread to -1.5 to 1.5 and scaled by the strength: 0.6 gives 0.3 x 0.2
    // = 0.06, and 0.4 gives -0.06.
    const float rx = (3 * bump_r - 1.5f) * bump_strength, rz = (3 * bump_b - 1.5f) * bump_strength;
    const vec3 up{0, 1, 0}, quad_normal{0, 0, -1};
    // bump_scale leads from straight up (0) to the mesh's own normal (1). At 0.5 the result is (0,
    // 0.5, -0.5), to which the ripple is added before it is normalised.
    const vec3 surface = up + bump_scale * (quad_normal - up);
    const vec3 normal = c.plane ? normalize(vec3{rx, 1, rz}) : normalize(surface + vec3{rx, 0, rz});
    const vec3 view = camera - point;
    const vec3 V = normalize(view + (c.lifted ? vec3{0, 0.5f * bump_strength, 0} : vec3{0, 0, 0}));
    const float cv = std::fabs(dot(V, normal));
    rgb colour;
    if (c.refraction) {
      colour = refraction;
    } else if (c.plane) {
      // The water's depth, tide minus ground, picks the colour: 2 over ground 0 gives 2 x 0.25 =
      // 0.5, ground at -1 gives 0.75 and ground at 1.5 gives 0.125. Ground above the tide counts
      // as depth 0 and the mix stops at 1.
      colour = mix(shallow, deep, std::min(std::max(tide - c.ground, 0.0f) * sea_bottom, 1.0f));
    } else {
      // The shallow colour gains toward grazing views. With V.y near 0.6, q is 0.4 and 4 x q^4
      // about 0.1, so here the deep colour prevails.
      const float q = 1 - V.y;
      colour = mix(deep, shallow, std::min(4 * q * q * q * q * cv, 1.0f));
    }
    const rgb above = c.reflection ? reflection : sky;
    const float fresnel = std::min(k_fresnell * std::pow(p_fresnell / (cv + 1), e_fresnell), 1.0f);
    // The body colour is dimmed a little at grazing angles: k is 0.8 when cv is 1 and 0.75 when cv
    // is 0.
    const float k = k_cos - 0.05f * (cv * cv - 1) * (cv * cv - 1);
    rgb out = mix(rgb{k * colour.r, k * colour.g, k * colour.b}, above, fresnel);
    // light is the direction in which the light travels, so subtracting it from V gives the half
    // vector. The dot product is cut at 0 before the power, which would otherwise turn a negative
    // value into a highlight for even exponents.
    const float s = std::pow(std::max(dot(normalize(V - light), normal), 0.0f), k_phong) * diffuse;
    out = {out.r + s, out.g + s, out.b + s};
    // Foam takes the place of the highlight as it covers the water: with a at 1 the s would cancel
    // out and leave out - s + foam. It is weighted by the ambient light, and the plane has none.
    if (!c.plane) {
      const float a = c.foam_map * ambient;
      out = {out.r + a * (foam.r - s), out.g + a * (foam.g - s), out.b + a * (foam.b - s)};
    }
    // The fog uses the length of the true view vector, not the lifted one. At 500 of 5000 it keeps
    // exp(-0.23), about 0.79 of the colour.
    return mix(fog, out, fog_kept(length(view), fog_distance));
  }
};

class WaterEffect : public WorldEffectsGl, public ::testing::WithParamInterface<water_case> {};

TEST_P(WaterEffect, ThePointTakesTheColourOfTheWaterFormula) {
  const water_case& c = GetParam();
  auto fx = load("shaders/water.effect");
  ASSERT_NE(fx, nullptr);
  const water_scene w;
  auto v4 = [](rgb x) { return vec4{x.r, x.g, x.b, 1}; };
  // The shader's parameters and the expected colour are both taken from the same water_scene, so a
  // changed default moves both together.
  w.set_view_and_light(*fx);
  fx->set_texture("g_BumpTexture", texels({argb(w.bump_r, 0.5f, w.bump_b)}));
  for (auto [name, value] : {std::pair{"k_fresnell", w.k_fresnell}, {"p_fresnell", w.p_fresnell},
                             {"e_fresnell", w.e_fresnell}, {"k_cos", w.k_cos}, {"k_phong", w.k_phong},
                             {"tide_alt", w.tide}, {"sea_bottom", w.sea_bottom}, {"fog_distance", w.fog_distance}})
    fx->set_float(name, value);
  fx->set_vector("ShallowColor", v4(w.shallow));
  fx->set_vector("DeepColor", v4(w.deep));
  fx->set_vector("SkyColor", v4(w.sky));
  fx->set_vector("FogColor", v4(w.fog));
  // All the textures are bound for each technique, also those it has no use for. A technique that
  // read one it should not would then miss the value expected() works out from the flags.
  fx->set_texture("g_Reflection", texels({argb(w.reflection)}));
  fx->set_texture("g_Refraction", texels({argb(w.refraction)}));
  fx->set_texture("g_FoamTexture", texels({argb(w.foam)}));
  fx->set_texture("g_FoamMap", texels({argb(0, c.foam_map, 0)}));
  draw_terrain(*fx, c.technique, c.ground);
  EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, argb(w.expected(c)), 2))
      << std::hex << pixel(32, 32) << " for " << argb(w.expected(c));
}

// Each technique appears at least once; the repeated ones vary the foam and the ground. A foam map
// of 0.6 on the plane must change nothing, since its formula has no foam.
const water_case water_cases[] = {
    {"ShadedScene", false, true, false, false, 0, 0},
    {"ShadedScene", false, true, false, false, 0.6f, 0},  // foam from the screen's foam map
    {"ReflectScene", false, false, true, false, 0, 0},
    {"RefractScene", false, true, false, true, 0, 0},
    {"RefRefScene", false, false, true, true, 0.3f, 0},
    {"FlatShadedScene", true, true, false, false, 0.6f, -1},  // no foam on the plane
    {"FlatShadedScene", true, true, false, false, 0, 1.5f},    // shallow over high ground
    {"FlatReflectScene", true, false, true, false, 0, 0},
    {"FlatRefractScene", true, false, false, true, 0, 0},
    {"FlatRefRefScene", true, false, true, true, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Techniques, WaterEffect, ::testing::ValuesIn(water_cases),
                         [](const ::testing::TestParamInfo<water_case>& i) {
                           // The index is added because a technique may occur more than once and
                           // test names within a suite must be unique.
                           return std::string(i.param.technique) + "_" + std::to_string(i.index);
                         });

// The foam texture is read at bump_resolution times the point's world (x, z), the wave map at
// the first texture set scaled and offset by wave_map.xy. Textures of two halves make the colour
// tell which half each read hit: the plane's x = -0.5 and 0.5 (texture set u = 0.25, 0.75) land
// in the middle of a half.
TEST_F(WorldEffectsGl, TheWaterReadsItsFoamAndWaveMapWhereThePointLies) {
  auto fx = load("shaders/water.effect");
  ASSERT_NE(fx, nullptr);
  water_scene w;
  auto v4 = [](rgb x) { return vec4{x.r, x.g, x.b, 1}; };
  w.set_view_and_light(*fx);
  fx->set_float("bump_resolution", 0.5f);  // u = 0.25 at x = 0.5 and 0.75 (wrapped) at x = -0.5
  fx->set_texture("g_BumpTexture", texels({argb(w.bump_r, 0.5f, w.bump_b)}));
  for (auto [name, value] : {std::pair{"k_fresnell", w.k_fresnell}, {"p_fresnell", w.p_fresnell},
                             {"e_fresnell", w.e_fresnell}, {"k_cos", w.k_cos}, {"k_phong", w.k_phong},
                             {"fog_distance", w.fog_distance}})
    fx->set_float(name, value);
  fx->set_vector("ShallowColor", v4(w.shallow));
  fx->set_vector("DeepColor", v4(w.deep));
  fx->set_vector("FogColor", v4(w.fog));
  fx->set_texture("g_Reflection", texels({argb(w.reflection)}));
  fx->set_texture("g_Refraction", texels({argb(w.refraction)}));
  const rgb dark{0.1f, 0.1f, 0.1f}, light{0.9f, 0.9f, 0.9f};
  // The reads at u = 0.25 and 0.75 fall exactly on the border of two texels in a row of four. Each
  // half holds two equal texels, so either choice gives the same colour.
  fx->set_texture("g_FoamTexture", texels({argb(dark), argb(dark), argb(light), argb(light)}));
  // The wave map's normals are the quad's own, so that only its foam (w) tells the texel apart.
  gfx::texture_ptr wave_map;
  // A float format, because the normal's z of -1 cannot be stored in an unsigned 8-bit channel.
  ASSERT_EQ(device().create_texture(2, 1, 1, 0, gfx::format::a32b32g32r32f, gfx::pool::managed, wave_map), gfx::ok);
  gfx::locked_rect lr;
  ASSERT_EQ(wave_map->lock_rect(0, lr), gfx::ok);
  const float map[8] = {0, 0, -1, 0, 0, 0, -1, 1};
  std::memcpy(lr.bits, map, sizeof map);
  wave_map->unlock_rect(0);
  fx->set_texture("g_WaveMap", wave_map);

  // The point at column 16 has u = 0.25 and hits the first, foamless texel; column 48 with 0.75
  // hits the second. Scaled by 3 they become 0.75 and 2.25, which wraps to 0.25, and offset by a
  // half 0.75 and 1.25, so the two swap either way. Foam from the wave map counts bump_scale, 0.5,
  // times its value.
  struct row {
    const char* what;
    float foam_map;   // green of the screen's foam map
    vec4 wave_map;    // scale and offset of the texture set, weight of the map
    int x;            // the pixel's column: x = -0.5 at 16, 0.5 at 48
    rgb foam;         // the foam texel the point lies on
    float amount;     // its foam amount
  };
  const row rows[] = {
      {"foam texture at world x = 0.5", 1, {1, 0, 0, 0}, 48, dark, 1},
      {"foam texture at world x = -0.5", 1, {1, 0, 0, 0}, 16, light, 1},
      {"wave map's foamless texel", 0, {1, 0, 1, 0}, 16, light, 0},
      {"wave map's foamy texel", 0, {1, 0, 1, 0}, 48, dark, w.bump_scale},
      {"wave map scaled by 3: the texels swap", 0, {3, 0, 1, 0}, 16, light, w.bump_scale},
      {"wave map scaled by 3, at x = 0.5", 0, {3, 0, 1, 0}, 48, dark, 0},
      {"wave map offset by half: the texels swap", 0, {1, 0.5f, 1, 0}, 16, light, w.bump_scale},
      {"wave map offset by half, at x = 0.5", 0, {1, 0.5f, 1, 0}, 48, dark, 0},
  };
  for (const row& r : rows) {
    device().clear(gfx::clear_target | gfx::clear_zbuffer, background, 1.0f, 0);
    // Four texels wide: its border (no foam) stays out of reach of the columns read.
    const std::uint32_t foam_map = argb(0, r.foam_map, 0);
    fx->set_texture("g_FoamMap", texels({foam_map, foam_map, foam_map, foam_map}));
    fx->set_vector("wave_map", r.wave_map);
    draw_terrain(*fx, "ReflectScene");
    // The scene's foam colour and the case's amount stand in for the two texture reads, so the
    // same expected() serves. A read that hit the wrong half would show the other grey or the
    // other amount.
    w.foam = r.foam;
    const water_case c{"ReflectScene", false, false, true, false, r.amount, 0};
    EXPECT_TRUE(colour_near(pixel(r.x, 32) | 0xFF000000u, argb(w.expected(c)), 2))
        << r.what << ": " << std::hex << pixel(r.x, 32) << " for " << argb(w.expected(c));
  }
}

// ---------------------------------------------------------------- stand-alone shaders

TEST_F(WorldEffectsGl, SkyHazesFromTheHorizonAndAddsTheSunTerm) {
  gfx::shader_ptr vs = program("shaders/sky.vert", true), ps = program("shaders/sky.frag", false);
  ASSERT_TRUE(vs && ps);
  mat4 identity = mat4::identity();
  device().set_vertex_shader_constant_f(0, identity.data(), 4);
  const float visibility = 1000, haze_height = 100;
  const rgb horizon{0.6f, 0.6f, 0.7f}, sky{0.2f, 0.4f, 0.9f}, sun{1, 0.9f, 0.5f};
  const float sun_weight = 0.5f;
  const vec3 light = normalize(vec3{-0.6f, 0, -0.8f});
  // Five rows for the registers 2 to 6 in one call. Their order is the program's register layout,
  // so a row cannot be moved without changing the shader.
  const float c[5][4] = {{visibility, haze_height, 2.3f / visibility, 2.7182817f},
                         {horizon.r, horizon.g, horizon.b, 1},
                         {sky.r, sky.g, sky.b, 1},
                         {sun.r, sun.g, sun.b, sun_weight},
                         {light.x, light.y, light.z, 150}};
  device().set_pixel_shader_constant_f(2, &c[0][0], 5);
  device().set_vertex_shader(vs);
  device().set_pixel_shader(ps);
  struct v {
    float x, y, z;
    std::uint32_t colour;
  } quad[4] = {{-1, 1, 0.5f, 0}, {1, 1, 0.5f, 0}, {-1, -1, 0.5f, 0}, {1, -1, 0.5f, 0}};
  device().set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  ASSERT_EQ(device().draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(v)), gfx::ok);
  device().set_vertex_shader(nullptr);
  device().set_pixel_shader(nullptr);

  // Reads the target back once for all five points, which include places above and below the
  // horizon.
  auto px = pixels();
  for (auto [i, j] : {std::pair{16, 8}, {48, 24}, {40, 30}, {32, 48}, {8, 60}}) {
    vec3 p{clip_x(i), clip_y(j), 0.5f};
    // Above the horizon the sky's share rises with the height: at row 8, y is 0.75 and exp(-230 /
    // 750) gives about 0.74. At or below it the share is set to 0, which also avoids the division
    // by zero, and the horizon colour remains.
    float haze = p.y > 0 ? std::exp(-2.3f * haze_height / (visibility * p.y)) : 0.0f;
    rgb colour = mix(horizon, sky, haze);
    // The position is used as it is, without normalising. At column 48, row 24, p is (0.5, 0.25,
    // 0.5), so s is 0.7 and the sun adds 0.49 x 0.5 of its colour. Facing away from the sun the
    // term is cut to 0.
    float s = std::max(-dot(p, light), 0.0f);
    colour = {colour.r + sun_weight * sun.r * s * s, colour.g + sun_weight * sun.g * s * s,
              colour.b + sun_weight * sun.b * s * s};
    EXPECT_TRUE(colour_near(px[j * width + i] | 0xFF000000u, argb(colour), 2)) << i << ", " << j;
  }
}

struct recolouring {
  const char* shader;
  std::uint32_t texel;
  std::uint32_t expected;  // rgb on the screen
};
void PrintTo(const recolouring& c, std::ostream* os) {
  char texel[16];
  std::snprintf(texel, sizeof texel, "%08X", c.texel);
  *os << c.shader << ", texel " << texel;
}

class WorldRecolouring : public WorldEffectsGl, public ::testing::WithParamInterface<recolouring> {};

TEST_P(WorldRecolouring, TexelTakesItsNewColour) {
  const recolouring& c = GetParam();
  gfx::shader_ptr ps = program(c.shader, false);
  ASSERT_NE(ps, nullptr);
  device().set_texture(0, texels({c.texel}));
  draw_screen(ps);
  // The alpha is forced on both sides, so the table can give plain screen colours and the
  // programs' alpha goes unchecked.
  EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, c.expected | 0xFF000000u, 2));
}

// The texels sit on both sides of each limit. For the HUD, red 0xBF leaves 2 x 0.251 = 0.502,
// which is 0x80. For night vision, green 0x80 gives 0.1 + 0.4 x 0.502 = 0.301, or 0x4D. For the
// charts, blue 0x40 (0.251) and 0xE5 (0.898) count as water, while 0x3F (0.247) and 0xE6 (0.902)
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Shaders, WorldRecolouring,
    ::testing::Values(
        // HUD: green 2 x (1 - red), saturated.
        recolouring{"shaders/hud.frag", 0xFF000000, 0x00FF00}, recolouring{"shaders/hud.frag", 0xFFBF0000, 0x008000},
        recolouring{"shaders/hud.frag", 0xFFFFFFFF, 0x000000},
        // Night vision: from (0.1, 0.2, 0.1) to (0.5, 1, 0.5) by the green.
        recolouring{"shaders/night_vision.frag", 0xFFFF00FF, 0x1A331A},
        recolouring{"shaders/night_vision.frag", 0xFF00FF00, 0x80FF80},
        recolouring{"shaders/night_vision.frag", 0xFF008000, 0x4D994D},
        // Charts: blue above 0.25 and at most 0.9 is water, shaded by its depth.
        recolouring{"shaders/chart.frag", 0xFF102080, 0x53C3FF}, recolouring{"shaders/chart.frag", 0xFF10203F, 0x10203F},
        recolouring{"shaders/chart.frag", 0xFF102040, 0x29B4FF}, recolouring{"shaders/chart.frag", 0xFF1020E5, 0x94DBFF},
        recolouring{"shaders/chart.frag", 0xFF1020E6, 0x1020E6}),
    [](const auto& info) {
      std::string name = info.param.shader;
      // Cuts the eight characters of "shaders/" and the extension, since test names may hold just
      // letters, digits and underscores. The texel is appended to keep the names of one shader
      // apart.
      name = name.substr(8, name.find('.') - 8);
      char texel[16];
      std::snprintf(texel, sizeof texel, "%08X", info.param.texel);
      return name + "_" + texel;
    });

// A screen-filling quad through a stand-alone program pair: position, normal (0, 1, 0), white,
// texture coordinates (u, v, 0) from 0 to 1.
void draw_program_quad(gfx::device& d, const gfx::shader_ptr& vs, const gfx::shader_ptr& ps) {
  struct vertex {
    float x, y, z, nx, ny, nz;
    std::uint32_t colour;
    float u, v, w;
  } quad[4] = {{-1, 1, 0.5f, 0, 1, 0, 0xFF808080, 0, 0, 0},
               {1, 1, 0.5f, 0, 1, 0, 0xFF808080, 1, 0, 0},
               {-1, -1, 0.5f, 0, 1, 0, 0xFF808080, 0, 1, 0},
               {1, -1, 0.5f, 0, 1, 0, 0xFF808080, 1, 1, 0}};
  d.set_vertex_shader(vs);
  d.set_pixel_shader(ps);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::diffuse | gfx::fvf::tex1 | gfx::fvf::texcoord_size3(0));
  EXPECT_EQ(d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(vertex)), gfx::ok);
  // Both programs are unbound again, so the next draw starts without them. The constants set by
  // the caller stay.
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
}

// Transposed identity in constants start .. start + 3.
void identity_constants(gfx::device& d, int start) {
  // The identity is its own transpose, so it can be handed over without turning it; another matrix
  // would have to be transposed first.
  const mat4 identity = mat4::identity();
  d.set_vertex_shader_constant_f(start, identity.data(), 4);
}

std::uint32_t argb_alpha(float a, rgb c) {
  auto b = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return b(a) << 24 | (argb(c) & 0xFFFFFF);
}

TEST_F(WorldEffectsGl, GlowKeepsTheLightColourWithAnAlphaOfTheSixthPowerTowardTheSun) {
  gfx::shader_ptr vs = program("shaders/glow.vert", true), ps = program("shaders/glow.frag", false);
  ASSERT_TRUE(vs && ps);
  identity_constants(device(), 0);
  identity_constants(device(), 4);  // the world rotation: directions are the positions
  const rgb light{1, 0.8f, 0.4f};
  const float strength = 0.9f;
  // Kept as the direction toward the sun for the expected value, while the program gets its
  // opposite.
  const vec3 sun = normalize(vec3{0.5f, -0.2f, 0.8f});
  const vec3 toward = {-sun.x, -sun.y, -sun.z};  // c6 holds the direction the light travels
  const float c[2][4] = {{light.r, light.g, light.b, strength}, {toward.x, toward.y, toward.z, 0}};
  // Two rows for the registers 5 and 6: the colour with the strength in its fourth place, then the
  // light's direction.
  device().set_pixel_shader_constant_f(5, &c[0][0], 2);
  draw_program_quad(device(), vs, ps);
  for (auto [i, j] : {std::pair{16, 8}, {48, 24}, {56, 40}, {32, 32}, {4, 60}}) {
    vec3 p{clip_x(i), clip_y(j), 0.5f};
    // Worked out for column 48, row 24: the position (0.5, 0.25, 0.5) along the sun's direction
    // gives about 0.62, its sixth power 0.058, and times 0.9 an alpha of 0.052, or 13 of 255. The
    // colour is the same at each pixel, so the whole of it is compared with its alpha.
    float s = std::max(dot(p, sun), 0.0f);
    EXPECT_TRUE(colour_near(pixel(i, j), argb_alpha(strength * std::pow(s, 6.0f), light), 2))
        << i << ", " << j << ": " << std::hex << pixel(i, j);
  }
}

TEST_F(WorldEffectsGl, SonarColoursByDepthFromTheRampAndDropsWhatLiesOutsideTheRange) {
  gfx::shader_ptr vs = program("shaders/sonar.vert", true), ps = program("shaders/sonar.frag", false);
  ASSERT_TRUE(vs && ps);
  identity_constants(device(), 0);
  identity_constants(device(), 5);  // the world: the normal's y and z rows as they are
  // Picking x as the height spreads all depths across one row of the screen, so a single draw
  // shows the range's ends and both ramp colours.
  const float height_source[4] = {1, 0, 0, 0};  // the "altitude" is the screen x here
  device().set_vertex_shader_constant_f(4, height_source, 1);
  // Ramp from red (shallow) to blue (deep); noise 0.5 in every channel.
  device().set_texture(1, texels({0xFFFF0000, 0xFF0000FF}));
  device().set_texture(2, texels({0xFF808080}));
  // The upward normal bent by the noise: 0.25 x noise - 0.25 on every axis.
  const float bend = 0.25f * (128 / 255.0f) - 0.25f;
  const vec3 bent = normalize(vec3{bend, 1 + bend, bend});
  // With scale 0.5 and top -1 the depth is (x + 1) / 2 and covers the screen from 0 to 1. With
  // scale 1 and top 0 it is x itself, so the left half is negative and must keep the background.
  struct row {
    float scale, top, gain;
  } rows[] = {{0.5f, -1, 1}, {1, 0, 0.8f}};  // the whole screen; only its right half
  for (const auto& r : rows) {
    device().clear(gfx::clear_target, background, 1.0f, 0);
    const float c0[4] = {r.scale, r.top, r.gain, 0};
    device().set_pixel_shader_constant_f(0, c0, 1);
    draw_program_quad(device(), vs, ps);
    // The columns avoid 32 and 48, where the depth would be exactly 0 or 0.5 and rounding would
    // decide between two answers.
    for (int i : {2, 20, 30, 34, 44, 52, 61}) {
      const float depth = (clip_x(i) - r.top) * r.scale;
      std::uint32_t expected = background;
      if (depth >= 0 && depth <= 1) {
        const float t = depth < 0.5f ? 0.0f : 1.0f;  // the nearest ramp texel (point sampling)
        // The brightness is the sum of the bent normal's three parts, about 0.70 here, times the
        // gain.
        const float k = r.gain * (bent.x + bent.y + bent.z);
        expected = argb((1 - t) * k, 0, t * k);
      }
      EXPECT_TRUE(colour_near(pixel(i, 32) | 0xFF000000u, expected, 2))
          << r.scale << " " << r.top << " at " << i << ": " << std::hex << pixel(i, 32);
    }
  }
}

TEST_F(WorldEffectsGl, ObjectsAreShadowedLitAndFoggedTowardTheHorizonColour) {
  gfx::shader_ptr vs = program("shaders/objects.vert", true), ps = program("shaders/objects.frag", false);
  ASSERT_TRUE(vs && ps);
  const vec3 place{100, 5, -30};
  // The instance moves the quad to `place`; the view-projection moves it back onto the screen.
  const float instance[4][4] = {{1, 0, 0, place.x}, {0, 1, 0, place.y}, {0, 0, 1, place.z}, {0, 0, 0, 1}};
  const float back[4][4] = {{1, 0, 0, -place.x}, {0, 1, 0, -place.y}, {0, 0, 1, -place.z}, {0, 0, 0, 1}};
  device().set_vertex_shader_constant_f(12, &instance[0][0], 4);
  device().set_vertex_shader_constant_f(0, &back[0][0], 4);
  const float visibility = 100, fade = 1e-5f, colour_scale = 1.5f;
  // Just the entries the program is tested on differ from 0 and 1: the colour scale in the second
  // place of one register, the fade in the first place of the other.
  const float scale[4] = {0, colour_scale, 0, 0}, fading[4] = {fade, 1, 0, 0};
  const float fog[4] = {visibility, 1, 2.3f / visibility, 2.7182817f};
  device().set_vertex_shader_constant_f(5, scale, 1);
  device().set_vertex_shader_constant_f(8, fading, 1);
  device().set_vertex_shader_constant_f(16, fog, 1);
  const rgb below{0.1f, 0.2f, 0.3f}, above{0.6f, 0.7f, 0.9f};
  const float horizon_colours[2][4] = {{below.r, below.g, below.b, 1}, {above.r, above.g, above.b, 1}};
  device().set_pixel_shader_constant_f(4, &horizon_colours[0][0], 2);
  const rgb base{0.4f, 0.2f, 0.1f}, extra{0.1f, 0.2f, 0.3f};
  device().set_texture(0, texels({argb_alpha(0.8f, base)}));
  device().set_texture(1, texels({argb(extra)}));
  // The camera offsets are multiples of 3, 4, 5, so the distances are the whole numbers 50, 100,
  // 50 and 5.
  struct row {
    const char* what;
    vec3 camera;  // from the instance
    float shadow_map;
  } rows[] = {
      {"50 m away and above: the upper horizon", {0, 30, 40}, 0.25f},
      {"below the object: the lower horizon", {0, -60, 80}, 0},
      {"fully shadowed", {0, 30, 40}, 1},
      {"near, in clear sight", {3, 0, 4}, 0.5f},
  };
  for (const auto& r : rows) {
    const float cam[4] = {place.x + r.camera.x, place.y + r.camera.y, place.z + r.camera.z, 0};
    device().set_vertex_shader_constant_f(7, cam, 1);
    device().set_texture(2, texels({argb(r.shadow_map, 0, 0)}));
    draw_program_quad(device(), vs, ps);
    const float d = length(r.camera);
    // The vertex colour is 0x80 in each channel; scaled by 1.5 it gives 0.753, still below the cut
    // at 1. With a shadow of 0.25 the lit part is 0.75 x 0.753, about 0.56.
    const float grey = std::min(128 / 255.0f * colour_scale, 1.0f);
    const float lit = std::clamp(1 - r.shadow_map, 0.0f, 1.0f) * grey;
    const rgb colour{(base.r + extra.r) * lit, (base.g + extra.g) * lit, (base.b + extra.b) * lit};
    // The horizon colour follows the sight line's steepness: 30 up over 50 gives 0.6 of the way to
    // the upper colour. A camera below the object gives a negative value, cut to 0, which is the
    // lower colour alone.
    const rgb horizon = mix(below, above, std::clamp(r.camera.y / d, 0.0f, 1.0f));
    // The object also turns transparent with the square of the distance: at 50 m this is 0.8 x (1
    // - 0.025) = 0.78. The blend toward the horizon is separate and leaves the alpha alone.
    const float alpha = 0.8f * std::clamp(1 - fade * d * d, 0.0f, 1.0f);
    EXPECT_TRUE(colour_near(pixel(32, 32), argb_alpha(alpha, mix(horizon, colour, std::exp(-2.3f * d / visibility))), 2))
        << r.what << ": " << std::hex << pixel(32, 32);
  }
}

TEST_F(WorldEffectsGl, RadarAddsPictureAndClutterInGreenWithTheJitteredPicture) {
  gfx::shader_ptr ps = program("shaders/radar.frag", false);
  ASSERT_NE(ps, nullptr);
  // Picture: four texels across; sea clutter red 0.5 (the jitter) and green 0.4; rain green 0.8.
  device().set_texture(0, texels({0xFF102030, 0xFF40C060, 0xFF000000, 0xFF000000}));
  device().set_texture(1, texels({0xFF806600}));
  device().set_texture(2, texels({0xFF00CC00}));
  // Column 4 reads u = 4.5 / 64, about 0.07, in the first of the four texels. The jitter of 0.5
  // times the clutter's red of 0.5 adds 0.25, which lands in the second texel and its green of
  // 0xC0, even with the sea gain at 0.
  struct row {
    float gain, sea, rain, jitter;
    float picture_green;  // of the texel the pixel reads
  } rows[] = {{1, 0, 0, 0, 0x20 / 255.0f},
              {0.5f, 0.25f, 0.5f, 0, 0x20 / 255.0f},
              {1, 0, 0, 0.5f, 0xC0 / 255.0f}};  // u moves by 0.5 x 0.5 to the next texel
  for (const auto& r : rows) {
    const float c0[4] = {r.gain, r.sea, r.rain, r.jitter};
    device().set_pixel_shader_constant_f(0, c0, 1);
    draw_screen(ps);
    // The second row adds up to 0.5 x 0.125 + 0.25 x 0.4 + 0.5 x 0.8, about 0.56. Red and blue of
    // the picture must not appear in the result.
    float green = r.gain * r.picture_green + r.sea * 0x66 / 255.0f + r.rain * 0xCC / 255.0f;
    EXPECT_TRUE(colour_near(pixel(4, 32) | 0xFF000000u, argb(0, green, 0), 2)) << r.gain << " " << r.jitter;
  }
}

}  // namespace
