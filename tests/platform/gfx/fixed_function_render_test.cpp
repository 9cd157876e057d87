// Known scenes drawn by the fixed-function pipeline on the GL back end, checked against colours
// worked out here from Direct3D's formulas.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/image.h"
#include "support/gl_fixture.h"

namespace {

using gfx::float_bits;

// Sets transforms, lights, texture stages and render states on a device, draws a few primitives
// straight from memory and compares probed pixels with expected colours within a small tolerance.
// The vertex structs pair with the FVF codes beside them; the quad builders fill them and
// draw_strip sends them. FixedFunction adds a 90-degree projection on top of the GL fixture, and
// its subclasses run one scene over a table of cases. A draw uses the states current at that
// moment, so the order is clear, states, draw, read. FullPixels stands apart: its suite shares one
// multisampled device.
struct lit_vertex {
  float x, y, z, nx, ny, nz, u, v;
};
// The code must list what the struct holds in Direct3D's fixed order: position, normal, then one
// set of two texture coordinates, 8 floats in all.
constexpr std::uint32_t lit_fvf = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;

// Position and a packed ARGB colour, 16 bytes without padding.
struct coloured_vertex {
  float x, y, z;
  std::uint32_t colour;
};
// There is no normal in this format, so the tests that draw with it turn lighting off.
constexpr std::uint32_t coloured_fvf = gfx::fvf::xyz | gfx::fvf::diffuse;

// Already transformed: x and y are target pixels with y downwards, z is the depth from 0 to 1, and
// rhw is 1 because there is no perspective.
struct screen_vertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
// xyzrhw makes the pipeline skip the world, view and projection matrices, so these quads land on
// the same pixels whatever transform is set.
constexpr std::uint32_t screen_fvf = gfx::fvf::xyzrhw | gfx::fvf::diffuse | gfx::fvf::tex1;

// A quad facing the camera at depth 10 that fills a 90-degree view, as a strip; texture (0, 0)
// at its top left.
std::array<lit_vertex, 4> view_filling_quad(vec3 n = {0, 0, -1}) {
  // With a 90-degree view the visible half width at depth z is z itself, so x and y of -10 to 10
  // at depth 10 reach the edges. The order top left, top right, bottom left, bottom right makes
  // two triangles of a strip. The default normal points back at the camera, which looks along +z.
  return {{{-10, 10, 10, n.x, n.y, n.z, 0, 0},
           {10, 10, 10, n.x, n.y, n.z, 1, 0},
           {-10, -10, 10, n.x, n.y, n.z, 0, 1},
           {10, -10, 10, n.x, n.y, n.z, 1, 1}}};
}

// Takes pixel edges, not a width and height. The texture spans the whole quad whatever its size,
// and depth 0.5 passes against a depth buffer cleared to 1.
std::array<screen_vertex, 4> screen_quad(float left, float top, float right, float bottom, std::uint32_t colour) {
  return {{{left, top, 0.5f, 1, colour, 0, 0},
           {right, top, 0.5f, 1, colour, 1, 0},
           {left, bottom, 0.5f, 1, colour, 0, 1},
           {right, bottom, 0.5f, 1, colour, 1, 1}}};
}

// Fills level 0 from packed colours, top row first; argb must hold w x h values. Rows are copied
// one by one because the pitch of a locked texture may be larger than 4 x w.
gfx::texture_ptr make_texture(gfx::device& d, int w, int h, const std::vector<std::uint32_t>& argb) {
  gfx::texture_ptr tex;
  EXPECT_EQ(d.create_texture(w, h, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, tex), gfx::ok);
  gfx::locked_rect lr;
  EXPECT_EQ(tex->lock_rect(0, lr), gfx::ok);
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch, &argb[static_cast<std::size_t>(y) * w], 4 * w);
  tex->unlock_rect(0);
  return tex;
}

std::uint32_t to_argb8(float r, float g, float b, float a = 1.0f) {
  auto c = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

::testing::AssertionResult rgb_near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  // Alpha is set to 0xFF on both sides so that only red, green and blue are compared.
  return colour_near(actual | 0xFF000000u, expected | 0xFF000000u, tolerance);
}

class FixedFunction : public gl_device_test {
 protected:
  // The base must run first because it provides the device. A skip or fatal failure there returns
  // only from the base's own SetUp, so it is checked here before device() is used.
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Aspect 1, near plane 1, far plane 100. No test here sets a view matrix, so the positions
    // given to the device are read as camera space.
    device().set_transform(gfx::ts::projection, mat4::perspective_fov_lh(pi / 2, 1.0f, 1.0f, 100.0f));
  }
  // Clears colour and depth but leaves the stencil flag out; the stencil test further down relies
  // on that.
  void clear(std::uint32_t colour) {
    ASSERT_EQ(device().clear(gfx::clear_target | gfx::clear_zbuffer, colour, 1.0f, 0), gfx::ok);
  }
  // A strip of N vertices holds N - 2 triangles, so N must be at least 3. The stride comes from V,
  // and fvf has to describe the same layout, since the device sees only raw memory.
  template <class V, std::size_t N>
  void draw_strip(const std::array<V, N>& v, std::uint32_t fvf) {
    ASSERT_EQ(device().set_fvf(fvf), gfx::ok);
    ASSERT_EQ(device().draw_primitive_from_memory(gfx::primitive::triangle_strip, N - 2, v.data(), sizeof(V)), gfx::ok);
  }
};

// ---------------------------------------------------------------- lighting, texture and fog

struct fog_case {
  const char* name;
  // Each case sets one of the two to a real mode and the other to none, so the factor comes from
  // one fog path alone.
  std::uint32_t table_mode, vertex_mode;
  // Linear fog reads start and end, the exponential modes read density; the values a mode does not
  // use are fillers.
  float start, end, density;
  // The share of the scene's own colour that is left: 1 means no fog, 0 means fog colour only.
  float factor;  // at the quad's distance of 10
};
// gtest finds this by argument type and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const fog_case& c, std::ostream* os) { *os << c.name; }

class LitFoggedQuad : public FixedFunction, public ::testing::WithParamInterface<fog_case> {};

// Expected colour: texel x light, then factor x that + (1 - factor) x fog colour. No stage state
// is set, so stage 0 works by Direct3D's default, texture times lit colour.
TEST_P(LitFoggedQuad, ModulatesTheTextureWithTheLightAndBlendsInTheFog) {
  const fog_case& c = GetParam();
  auto& d = device();
  clear(0xFF000000);
  gfx::light l;
  l.type = gfx::light_type::directional;
  l.diffuse = {1, 1, 1, 1};
  // A unit vector pointing away from the light. The direction towards it is (-0.8, 0, -0.6), and
  // its dot product with the normal (0, 0, -1) is 0.6.
  l.direction = {0.8f, 0.0f, 0.6f};
  // Index 3 with nothing set at 0 to 2: light numbers may have gaps.
  ASSERT_EQ(d.set_light(3, l), gfx::ok);
  ASSERT_EQ(d.light_enable(3, true), gfx::ok);
  gfx::material m;
  // The three channels differ, so a swapped channel or a missing material colour shows in the
  // result.
  m.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
  m.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
  d.set_material(m);
  d.set_render_state(gfx::rs::ambient, 0xFF404040);
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_render_state(gfx::rs::fog_color, 0xFF0000FF);
  d.set_render_state(gfx::rs::fog_table_mode, c.table_mode);
  d.set_render_state(gfx::rs::fog_vertex_mode, c.vertex_mode);
  // Render states are 32-bit words, so a float travels as its bit pattern and not as a converted
  // integer: 5.0 is sent as 0x40A00000.
  d.set_render_state(gfx::rs::fog_start, float_bits::from(c.start));
  d.set_render_state(gfx::rs::fog_end, float_bits::from(c.end));
  d.set_render_state(gfx::rs::fog_density, float_bits::from(c.density));
  // White, red, green and blue, row by row; the probes below visit the quadrants in this same
  // order.
  const std::vector<std::uint32_t> texels = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  auto tex = make_texture(d, 2, 2, texels);
  d.set_texture(0, tex);
  draw_strip(view_filling_quad(), lit_fvf);

  // N.L = 0.6; ambient 0.2 x 64/255.
  const float ambient = 0.2f * 64.0f / 255.0f;
  // About 0.65, 0.35 and 0.20 for red, green and blue.
  const float lit[3] = {ambient + 0.6f * 1.0f, ambient + 0.6f * 0.5f, ambient + 0.6f * 0.25f};
  // Pairs of x and y near the middle of each quadrant, far from the seams between texels.
  const int probes[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
  auto px = pixels();
  for (int i = 0; i < 4; ++i) {
    std::uint32_t t = texels[i];
    float rgb[3] = {red_of(t) / 255.0f * lit[0], green_of(t) / 255.0f * lit[1], blue_of(t) / 255.0f * lit[2]};
    const float fog[3] = {0, 0, 1};
    // Fog comes after texturing. With factor 0.5 the white texel's red is 0.5 x 0.65, about 83 of
    // 255, and its blue is 0.5 x 0.20 + 0.5, about 153.
    for (int k = 0; k < 3; ++k) rgb[k] = c.factor * rgb[k] + (1 - c.factor) * fog[k];
    std::uint32_t actual = px[static_cast<std::size_t>(probes[i][1]) * width + probes[i][0]];
    EXPECT_TRUE(rgb_near(actual, to_argb8(rgb[0], rgb[1], rgb[2]), 3)) << c.name << " quadrant " << i;
  }
}

// At distance 10, linear fog gives (end - 10) / (end - start): (15 - 10) / 10 = 0.5 and (40 - 10)
// / 40 = 0.75. The exp mode gives e^-(10 x density), so e^-0.5 for 0.05 and e^-1 for 0.1; exp2
// squares the product first, 0.5 x 0.5 = 0.25. Where start equals end the division has no value,
// so the result is a plain step: 10 lies past 0 and 5 but before 20.
INSTANTIATE_TEST_SUITE_P(
    Modes, LitFoggedQuad,
    ::testing::Values(fog_case{"table_linear", gfx::fog_mode::linear, gfx::fog_mode::none, 5, 15, 1, 0.5f},
                      fog_case{"table_exp", gfx::fog_mode::exp, gfx::fog_mode::none, 0, 1, 0.05f, std::exp(-0.5f)},
                      fog_case{"table_exp2", gfx::fog_mode::exp2, gfx::fog_mode::none, 0, 1, 0.05f, std::exp(-0.25f)},
                      fog_case{"vertex_linear", gfx::fog_mode::none, gfx::fog_mode::linear, 0, 40, 1, 0.75f},
                      fog_case{"vertex_exp", gfx::fog_mode::none, gfx::fog_mode::exp, 0, 1, 0.1f, std::exp(-1.0f)},
                      // Start at the end: a step there, the whole fog from it on (flat silhouettes).
                      fog_case{"table_linear_step_passed", gfx::fog_mode::linear, gfx::fog_mode::none, 0, 0, 1, 0},
                      fog_case{"table_linear_step_ahead", gfx::fog_mode::linear, gfx::fog_mode::none, 20, 20, 1, 1},
                      fog_case{"vertex_linear_step_passed", gfx::fog_mode::none, gfx::fog_mode::linear, 5, 5, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixedFunction, PointAndSpotLightsFallOffWithDistanceAndCone) {
  auto& d = device();
  gfx::material m;
  m.diffuse = {1, 1, 1, 1};
  d.set_material(m);
  // On the quad's axis, 5 in front of it: every corner is 15 away with N.L = 5 / 15, so the
  // per-vertex result is the same all over. Attenuation 1 / (0.5 + 0.1 x 15) = 0.5.
  gfx::light l;
  l.type = gfx::light_type::point;
  l.diffuse = {1, 1, 1, 1};
  l.position = {0, 0, 5};
  // Direction, falloff, theta and phi matter only for the spot cases; a point light shines the
  // same way all round.
  l.direction = {0, 0, 1};
  l.range = 100;
  l.attenuation0 = 0.5f;
  l.attenuation1 = 0.1f;
  l.falloff = 1;
  // N.L times attenuation, 1/6, or about 42 of 255 per channel.
  const float point_value = (1.0f / 3.0f) * 0.5f;
  // The corners lie 70.5 degrees off the spot's axis (cos = 1/3).
  const float rho = 1.0f / 3.0f;
  // theta and phi are full cone angles and the formula uses their halves, so theta 2.0 and phi 2.6
  // appear as cos(1.0) and cos(1.3). The result is (0.333 - 0.267) / (0.540 - 0.267), about 0.24;
  // a falloff of 1 leaves it unchanged.
  const float partial = (rho - std::cos(1.3f)) / (std::cos(1.0f) - std::cos(1.3f));
  // 70.5 degrees is 1.23 radians. Half of 3.0 is 1.5, so the corners lie in the inner cone; half
  // of 2.6 is 1.3 with an inner half of 1.0, so they lie in between; half of 2.0 is 1.0, so they
  // lie outside. The factor -1 is a marker, not a brightness.
  struct {
    gfx::light_type type;
    float theta, phi, factor;
  } cases[] = {{gfx::light_type::point, 0, 0, 1.0f},
               {gfx::light_type::spot, 3.0f, 3.0f, 1.0f},
               {gfx::light_type::spot, 2.0f, 2.6f, partial},
               {gfx::light_type::spot, 1.0f, 2.0f, 0.0f},
               {gfx::light_type::point, 0, 0, -1.0f}};
  for (const auto& c : cases) {
    clear(0xFF000000);
    l.type = c.type;
    l.theta = c.theta;
    l.phi = c.phi;
    // Every corner is 15 away, so a range of 14 cuts the light off and 100 does not.
    l.range = c.factor < 0 ? 14.0f : 100.0f;  // the last case: out of range
    ASSERT_EQ(d.set_light(0, l), gfx::ok);
    d.light_enable(0, true);
    draw_strip(view_filling_quad(), lit_fvf);
    // The marker -1 becomes 0 here, which expects black.
    float v = point_value * std::max(c.factor, 0.0f);
    EXPECT_TRUE(rgb_near(pixel(32, 32), to_argb8(v, v, v), 2)) << c.theta << " " << c.phi << " " << c.factor;
  }
}

// A lamp leaving the camera's reach switches its light off: the lit draws after it keep their
// programs (a new one a draw would stall the frame) and show only the lights still on, with and
// without the viewer's position in the highlight.
TEST_F(FixedFunction, ALightSwitchedOffLeavesTheProgramsAndAddsNothing) {
  // program_count belongs to the GL device and not to the common interface, hence the cast.
  auto* gl = dynamic_cast<gfx::gl_device*>(&device());
  ASSERT_NE(gl, nullptr);
  auto& d = device();
  gfx::material m;
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {1, 1, 1, 1};
  // 0.25 is the most the sun's highlight can add, so 0.5 + 0.25 stays below 1 and the case with
  // the highlight can be told from those without.
  m.specular = {0.25f, 0.25f, 0.25f, 1};
  m.power = 8;
  d.set_material(m);
  gfx::light sun;
  sun.type = gfx::light_type::directional;
  sun.diffuse = {0.5f, 0.5f, 0.5f, 1};
  sun.specular = {1, 1, 1, 1};
  sun.direction = {0, 0, 1};  // straight away from the viewer: N.L = 1
  // Two lamps at the viewer that light the quad fully while either is on.
  gfx::light lamp;
  lamp.type = gfx::light_type::point;
  // Ambient light does not depend on the angle, and the material's ambient is 1, so one lamp alone
  // already brings each channel to its limit.
  lamp.diffuse = lamp.specular = lamp.ambient = {1, 1, 1, 1};
  lamp.position = {0, 0, 0};
  // The quad's corners are about 17.3 from the origin, well within reach.
  lamp.range = 100;
  lamp.attenuation0 = 1;
  gfx::light other = lamp;
  other.position = {1, 0, 0};
  struct {
    std::uint32_t local_viewer, specular;
    float value;  // the sun alone: diffuse 0.5, with the highlight 0.25 more
  } cases[] = {{0, 1, 0.75f}, {1, 0, 0.5f}, {0, 0, 0.5f}};
  for (const auto& c : cases) {
    d.set_render_state(gfx::rs::local_viewer, c.local_viewer);
    d.set_render_state(gfx::rs::specular_enable, c.specular);
    ASSERT_EQ(d.set_light(0, sun), gfx::ok);
    ASSERT_EQ(d.set_light(1, lamp), gfx::ok);
    ASSERT_EQ(d.set_light(2, other), gfx::ok);
    // Switches on the two lamps that the previous case turned off.
    for (int i = 0; i < 3; ++i) d.light_enable(i, true);
    clear(0xFF000000);
    draw_strip(view_filling_quad(), lit_fvf);
    // Tolerance 0, because the sum is far above 1 and clamps to pure white.
    EXPECT_TRUE(rgb_near(pixel(32, 32), 0xFFFFFF, 0)) << "the lamps on, case " << c.local_viewer << c.specular;
    // Taken after the first draw of the case: new states may build a program there, but the draws
    // that follow may not add one.
    const std::size_t programs = gl->program_count();
    // The first lamp off: the second still lights the quad fully; both off: the sun alone.
    for (int off : {1, 2}) {
      // The loop does not switch lights back on, so in its second round both lamps are off.
      d.light_enable(off, false);
      clear(0xFF000000);
      draw_strip(view_filling_quad(), lit_fvf);
      const float v = off == 1 ? 1.0f : c.value;
      EXPECT_TRUE(rgb_near(pixel(32, 32), to_argb8(v, v, v), 2)) << "light " << off << " off, case " << c.local_viewer << c.specular;
    }
    EXPECT_EQ(gl->program_count(), programs) << "case " << c.local_viewer << c.specular;
  }
}

// One row holds the render states to set and the colour to expect; ambient is the scene's ambient
// light, not the material's.
struct colour_source_case {
  const char* name;
  std::uint32_t color_vertex, specular_enable, diffuse_source, ambient_source, ambient;
  float r, g, b;
};
void PrintTo(const colour_source_case& c, std::ostream* os) { *os << c.name; }

class ColourSources : public FixedFunction, public ::testing::WithParamInterface<colour_source_case> {};

TEST_P(ColourSources, LightingTakesMaterialOrVertexColoursAndAddsSpecular) {
  const colour_source_case& c = GetParam();
  auto& d = device();
  clear(0xFF000000);
  gfx::light l;
  l.type = gfx::light_type::directional;
  l.diffuse = {0.5f, 0.5f, 0.5f, 1};
  l.specular = {1, 1, 1, 1};
  l.direction = {0, 0, 1};  // straight away from the viewer: N.L = N.H = 1
  d.set_light(0, l);
  d.light_enable(0, true);
  gfx::material m;
  m.diffuse = {1, 0, 0, 1};
  m.specular = {0.25f, 0.25f, 0.25f, 1};
  m.power = 8;
  d.set_material(m);
  // Without a local viewer the direction to the eye is the same everywhere, so the highlight is
  // even over the quad and not only at its centre.
  d.set_render_state(gfx::rs::local_viewer, 0);
  // 0 makes lighting ignore the vertex colours, whatever the material sources say; the
  // material_diffuse case checks this.
  d.set_render_state(gfx::rs::color_vertex, c.color_vertex);
  d.set_render_state(gfx::rs::specular_enable, c.specular_enable);
  d.set_render_state(gfx::rs::diffuse_material_source, c.diffuse_source);
  d.set_render_state(gfx::rs::ambient_material_source, c.ambient_source);
  d.set_render_state(gfx::rs::ambient, c.ambient);
  // Position, normal and colour in FVF order, with no texture coordinates, so neither shared
  // format fits.
  struct v {
    float x, y, z, nx, ny, nz;
    std::uint32_t colour;
  };
  std::array<v, 4> quad = {{{-10, 10, 10, 0, 0, -1, 0xFF00FF00},
                            {10, 10, 10, 0, 0, -1, 0xFF00FF00},
                            {-10, -10, 10, 0, 0, -1, 0xFF00FF00},
                            {10, -10, 10, 0, 0, -1, 0xFF00FF00}}};
  draw_strip(quad, gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::diffuse);
  EXPECT_TRUE(rgb_near(pixel(32, 32), to_argb8(c.r, c.g, c.b), 2)) << c.name;
}

// Vertex colour green, material diffuse red, light diffuse 0.5, material specular 0.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourSources,
    ::testing::Values(colour_source_case{"vertex_diffuse", 1, 0, gfx::material_source::color1,
                                         gfx::material_source::material, 0, 0, 0.5f, 0},
                      colour_source_case{"material_diffuse", 0, 0, gfx::material_source::color1,
                                         gfx::material_source::material, 0, 0.5f, 0, 0},
                      colour_source_case{"with_specular", 1, 1, gfx::material_source::color1,
                                         gfx::material_source::material, 0, 0.25f, 0.75f, 0.25f},
                      colour_source_case{"vertex_ambient", 1, 0, gfx::material_source::material,
                                         gfx::material_source::color1, 0xFFFFFFFF, 0.5f, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixedFunction, CameraSpacePositionsMakeTextureCoordinatesPlainAndProjected) {
  auto& d = device();
  d.set_render_state(gfx::rs::lighting, 0);
  auto tex = make_texture(d, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  d.set_texture(0, tex);
  // Shows the texture alone: argument 1 is the texture by default, and the vertex colour is left
  // out.
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  // Coordinates come from the vertex position in camera space, so the u and v that the vertices
  // carry are not used.
  d.set_texture_stage_state(0, gfx::tss::texcoord_index, gfx::tci::camera_space_position);

  // u = x / 20 + 0.5, v = y / 20 + 0.5: v grows upwards, so the top left shows the bottom-left texel.
  clear(0xFF000000);
  d.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::count2);
  // Vectors are rows here, so the product scales first and moves afterwards: x = -10 gives -0.5 +
  // 0.5 = 0 and x = 10 gives 1.
  d.set_transform(gfx::texture_matrix(0), mat4::scaling(0.05f, 0.05f, 1) * mat4::translation(0.5f, 0.5f, 0));
  draw_strip(view_filling_quad(), lit_fvf);
  EXPECT_TRUE(rgb_near(pixel(8, 8), 0xFF0000FF, 1));
  EXPECT_TRUE(rgb_near(pixel(56, 56), 0xFF00FF00, 1));

  // (0.5 x + 0.5 z, -0.5 y + 0.5 z, z) divided by z lays the texture over the screen.
  clear(0xFF000000);
  // Three coordinates are computed and the first two are divided by the third. The corner (-10,
  // 10, 10) gives (0, 0, 10) and so u = v = 0, the texture's top left.
  d.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::count3 | gfx::ttf::projected);
  // Starts as all zeros, so only the elements set below count. The second index picks the output:
  // column 0 is u, column 1 is v and column 2 the divisor.
  mat4 screen{};
  screen.m[0][0] = 0.5f;
  screen.m[2][0] = 0.5f;
  screen.m[1][1] = -0.5f;
  screen.m[2][1] = 0.5f;
  screen.m[2][2] = 1.0f;
  d.set_transform(gfx::texture_matrix(0), screen);
  draw_strip(view_filling_quad(), lit_fvf);
  EXPECT_TRUE(rgb_near(pixel(8, 8), 0xFFFF0000, 1));
  EXPECT_TRUE(rgb_near(pixel(56, 8), 0xFF00FF00, 1));
  EXPECT_TRUE(rgb_near(pixel(56, 56), 0xFFFFFFFF, 1));
}

TEST_F(FixedFunction, ViewportAndScissorKeepDrawingAndClearsInside) {
  auto& d = device();
  d.set_render_state(gfx::rs::lighting, 0);
  std::array<coloured_vertex, 4> quad = {{{-10, 10, 10, 0xFFFF0000},
                                          {10, 10, 10, 0xFFFF0000},
                                          {-10, -10, 10, 0xFFFF0000},
                                          {10, -10, 10, 0xFFFF0000}}};
  clear(0xFF000000);
  // The numbers are x, y, width, height and the depth range. The quad that fills the view is
  // squeezed into this 32 x 32 corner instead of being cut off by it.
  ASSERT_EQ(d.set_viewport({0, 0, 32, 32, 0.0f, 1.0f}), gfx::ok);
  draw_strip(quad, coloured_fvf);
  EXPECT_TRUE(rgb_near(pixel(10, 10), 0xFFFF0000, 1));
  EXPECT_TRUE(rgb_near(pixel(50, 10), 0xFF000000, 1));
  EXPECT_TRUE(rgb_near(pixel(10, 50), 0xFF000000, 1));

  // A clear covers its viewport only.
  ASSERT_EQ(d.set_viewport({32, 32, 32, 32, 0.0f, 1.0f}), gfx::ok);
  clear(0xFF00FF00);
  EXPECT_TRUE(rgb_near(pixel(48, 48), 0xFF00FF00, 1));
  EXPECT_TRUE(rgb_near(pixel(10, 10), 0xFFFF0000, 1));

  // The whole target has to be the viewport again, or the next clear would leave the red and green
  // squares standing.
  ASSERT_EQ(d.set_viewport({0, 0, 64, 64, 0.0f, 1.0f}), gfx::ok);
  clear(0xFF000000);
  d.set_render_state(gfx::rs::scissor_test_enable, 1);
  // Left, top, right, bottom, unlike the viewport's width and height: x from 40 to 64 and y from 0
  // to 20. The probes lie inside it, below it and to its left.
  ASSERT_EQ(d.set_scissor_rect({40, 0, 64, 20}), gfx::ok);
  draw_strip(quad, coloured_fvf);
  EXPECT_TRUE(rgb_near(pixel(50, 10), 0xFFFF0000, 1));
  EXPECT_TRUE(rgb_near(pixel(50, 30), 0xFF000000, 1));
  EXPECT_TRUE(rgb_near(pixel(10, 10), 0xFF000000, 1));
}

// A depth clear may fill the stencil bits along with the depth (much cheaper for a software
// renderer), but only while they hold nothing: a stencil that a draw wrote, or that a clear set
// to another value than 0, outlives the depth clears of the frames after it.
TEST_F(FixedFunction, DepthClearsKeepTheStencilThatDrawsAndClearsSet) {
  auto& d = device();
  d.set_render_state(gfx::rs::lighting, 0);
  // Keeps the alpha test from dropping pixels, which would look the same as a failed stencil test.
  d.set_render_state(gfx::rs::alpha_test_enable, 0);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::diffuse);
  // The chosen states stay in force until the next call, so each draw below uses the latest call's
  // test.
  auto stencil = [&](std::uint32_t func, std::uint32_t pass, std::uint32_t ref) {
    d.set_render_state(gfx::rs::stencil_enable, 1);
    d.set_render_state(gfx::rs::stencil_func, func);
    d.set_render_state(gfx::rs::stencil_pass, pass);
    d.set_render_state(gfx::rs::stencil_ref, ref);
  };
  // Drawn first, while no stencil was used yet: 3 on the left half.
  ASSERT_EQ(d.clear(gfx::clear_target | gfx::clear_zbuffer | gfx::clear_stencil, 0xFF000000, 1.0f, 0), gfx::ok);
  // always passes whatever is stored and replace writes the reference, so the quad leaves a 3 on
  // each pixel it covers.
  stencil(gfx::cmp::always, gfx::stencil_op::replace, 3);
  draw_strip(screen_quad(0, 0, 32, 64, 0xFF0000FF), screen_fvf);
  // Wipes the blue as well, so green can appear only where the 3 outlived this clear.
  clear(0xFF000000);
  // From here the stencil is only read: pixels equal to 3 pass, and keep leaves the value alone.
  stencil(gfx::cmp::equal, gfx::stencil_op::keep, 3);
  draw_strip(screen_quad(0, 0, 64, 64, 0xFF00FF00), screen_fvf);
  EXPECT_TRUE(rgb_near(pixel(16, 32), 0xFF00FF00, 1));
  // The right half still holds the 0 from the first clear, so the test fails there.
  EXPECT_TRUE(rgb_near(pixel(48, 32), 0xFF000000, 1));

  // Set by a clear.
  d.set_render_state(gfx::rs::stencil_enable, 0);
  // Sets 5 everywhere with no draw involved, so the two halves must behave alike this time.
  ASSERT_EQ(d.clear(gfx::clear_target | gfx::clear_zbuffer | gfx::clear_stencil, 0xFF000000, 1.0f, 5), gfx::ok);
  clear(0xFF000000);
  stencil(gfx::cmp::equal, gfx::stencil_op::keep, 5);
  draw_strip(screen_quad(0, 0, 64, 64, 0xFFFF0000), screen_fvf);
  EXPECT_TRUE(rgb_near(pixel(16, 32), 0xFFFF0000, 1));
  EXPECT_TRUE(rgb_near(pixel(48, 32), 0xFFFF0000, 1));
}

// ---------------------------------------------------------------- alpha test and blending

TEST_F(FixedFunction, AlphaTestDiscardsPixelsBelowTheReference) {
  auto& d = device();
  // Neither channel mix matches the quads' red, so a discarded pixel shows as background.
  clear(0xFF204080);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::alpha_test_enable, 1);
  // The reference is an integer from 0 to 255 on the scale of the colour's alpha byte.
  d.set_render_state(gfx::rs::alpha_ref, 0x80);
  d.set_render_state(gfx::rs::alpha_func, gfx::cmp::greater_equal);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::diffuse);
  // The alpha that is tested comes from the vertex colour, because stage 0 takes its first alpha
  // argument by default.
  d.set_texture_stage_state(0, gfx::tss::alpha_arg1, gfx::texarg::diffuse);
  draw_strip(screen_quad(0, 0, 32, 64, 0x7FFF0000), screen_fvf);  // 127: below
  draw_strip(screen_quad(32, 0, 64, 64, 0x80FF0000), screen_fvf);  // 128: equal passes
  EXPECT_TRUE(rgb_near(pixel(16, 32), 0xFF204080, 1));
  EXPECT_TRUE(rgb_near(pixel(48, 32), 0xFFFF0000, 1));
}

struct blend_case {
  const char* name;
  // factor is the constant colour that only the blend_factor modes read; the other cases pass 0.
  std::uint32_t src, dest, op, factor;
  // Expected channel from source s (with alpha a) and destination t, all 0..1.
  float (*expected)(float s, float a, float t, float f);
};
void PrintTo(const blend_case& c, std::ostream* os) { *os << c.name; }

class Blending : public FixedFunction, public ::testing::WithParamInterface<blend_case> {};

TEST_P(Blending, CombinesSourceAndDestinationByTheBlendStates) {
  const blend_case& c = GetParam();
  auto& d = device();
  // The channels differ in both colours, and the source's alpha of 192 / 255 is about 0.75, so a
  // wrong factor or a swapped channel changes the result.
  const std::uint32_t background = 0xFF204080, source = 0xC0FF8040;
  clear(background);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, c.src);
  d.set_render_state(gfx::rs::dest_blend, c.dest);
  d.set_render_state(gfx::rs::blend_op, c.op);
  d.set_render_state(gfx::rs::blend_factor, c.factor);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::diffuse);
  d.set_texture_stage_state(0, gfx::tss::alpha_arg1, gfx::texarg::diffuse);
  draw_strip(screen_quad(0, 0, 64, 64, source), screen_fvf);
  // f is read from the red byte alone, which works because the factors in the table have four
  // equal bytes.
  float a = alpha_of(source) / 255.0f, f = red_of(c.factor) / 255.0f;
  float rgb[3];
  for (int k = 0; k < 3; ++k) {
    // 16, 8, 0 for k = 0, 1, 2: red, green, blue in packed ARGB.
    int shift = 16 - 8 * k;
    rgb[k] = c.expected(((source >> shift) & 255) / 255.0f, a, ((background >> shift) & 255) / 255.0f, f);
  }
  EXPECT_TRUE(rgb_near(pixel(32, 32), to_argb8(rgb[0], rgb[1], rgb[2]), 2));
}

// The lambdas capture nothing, so they convert to the function pointer in the case. For alpha
// blending red is 0.753 x 1 + 0.247 x 32/255, about 200 of 255. Reverse subtract takes the source
// from the destination: blue gives 128 - 0.753 x 64, about 80, while red would fall below 0 and is
// held there. Maximum compares the plain colours, without factors.
INSTANTIATE_TEST_SUITE_P(
    States, Blending,
    ::testing::Values(
        blend_case{"src_alpha_inv_src_alpha", gfx::blend::src_alpha, gfx::blend::inv_src_alpha, gfx::blend_op::add, 0,
                   [](float s, float a, float t, float) { return a * s + (1 - a) * t; }},
        blend_case{"additive", gfx::blend::one, gfx::blend::one, gfx::blend_op::add, 0,
                   [](float s, float, float t, float) { return std::min(1.0f, s + t); }},
        blend_case{"reverse_subtract", gfx::blend::src_alpha, gfx::blend::one, gfx::blend_op::rev_subtract, 0,
                   [](float s, float a, float t, float) { return std::max(0.0f, t - a * s); }},
        blend_case{"modulate_destination", gfx::blend::zero, gfx::blend::src_color, gfx::blend_op::add, 0,
                   [](float s, float, float t, float) { return s * t; }},
        blend_case{"blend_factor", gfx::blend::blend_factor, gfx::blend::inv_blend_factor, gfx::blend_op::add,
                   0x40404040, [](float s, float, float t, float f) { return f * s + (1 - f) * t; }},
        blend_case{"maximum", gfx::blend::one, gfx::blend::one, gfx::blend_op::max, 0,
                   [](float s, float, float t, float) { return std::max(s, t); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- render to texture

TEST_F(FixedFunction, RenderToTextureKeepsTheTopRowFirst) {
  auto& d = device();
  gfx::texture_ptr target;
  // A render target has to be in the default pool; Direct3D does not allow it in the managed one.
  ASSERT_EQ(d.create_texture(32, 32, 1, gfx::usage::render_target, gfx::format::a8r8g8b8, gfx::pool::default_pool,
                             target),
            gfx::ok);
  gfx::surface_ptr surface;
  ASSERT_EQ(target->surface_level(0, surface), gfx::ok);
  gfx::render_to_surface_ptr rts;
  ASSERT_EQ(d.create_render_to_surface(32, 32, gfx::format::a8r8g8b8, gfx::format::d16, rts), gfx::ok);
  // Scenes do not nest, so the device's own is closed before the helper begins one on the texture.
  d.end_scene();
  ASSERT_EQ(rts->begin_scene(surface), gfx::ok);
  // Binding the texture also makes the viewport fit it, with no set_viewport call here.
  EXPECT_EQ(d.get_viewport().width, 32u);
  ASSERT_EQ(d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF00FF00, 1.0f, 0), gfx::ok);
  // Identity transforms: the upper half of clip space (y > 0) is the top of the picture.
  d.set_transform(gfx::ts::projection, mat4::identity());
  d.set_render_state(gfx::rs::lighting, 0);
  // y runs from 0 to 1, so the quad fills rows 0 to 15 and the green of the clear stays in rows 16
  // to 31.
  std::array<coloured_vertex, 4> upper = {{{-1, 1, 0.5f, 0xFFFF0000},
                                           {1, 1, 0.5f, 0xFFFF0000},
                                           {-1, 0, 0.5f, 0xFFFF0000},
                                           {1, 0, 0.5f, 0xFFFF0000}}};
  draw_strip(upper, coloured_fvf);
  ASSERT_EQ(rts->end_scene(gfx::filter::none), gfx::ok);

  std::vector<std::uint32_t> argb;
  ASSERT_EQ(d.read_surface(surface, argb), gfx::ok);
  ASSERT_EQ(argb.size(), 32u * 32u);
  // The index is row x 32 + column. OpenGL counts rows from the bottom, so a missing flip would
  // swap the two colours.
  EXPECT_TRUE(rgb_near(argb[4 * 32 + 16], 0xFFFF0000, 1)) << "row 4";
  EXPECT_TRUE(rgb_near(argb[28 * 32 + 16], 0xFF00FF00, 1)) << "row 28";
  gfx::locked_rect lr;
  // Reads the texture by the second route, a lock, which must agree with read_surface about the
  // first row. The null rectangle stands for the whole level.
  ASSERT_EQ(target->lock_rect(0, lr, nullptr, gfx::lock_flag::read_only), gfx::ok);
  std::uint32_t first_row;
  std::memcpy(&first_row, lr.bits, 4);
  target->unlock_rect(0);
  EXPECT_TRUE(rgb_near(first_row, 0xFFFF0000, 1));

  // The back buffer is the target again, and the texture shows the same way up on it.
  gfx::surface_ptr current, back;
  d.get_render_target(0, current);
  d.get_back_buffer(back);
  EXPECT_EQ(current, back);
  EXPECT_EQ(d.get_viewport().width, static_cast<std::uint32_t>(width));
  // The helper's scene has ended, so the device needs its own again before it draws to the back
  // buffer.
  ASSERT_EQ(d.begin_scene(), gfx::ok);
  clear(0xFF000000);
  // Bound only now that the texture is no longer the target being drawn to.
  d.set_texture(0, target);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  draw_strip(screen_quad(0, 0, 64, 64, 0xFFFFFFFF), screen_fvf);
  EXPECT_TRUE(rgb_near(pixel(32, 8), 0xFFFF0000, 1));
  EXPECT_TRUE(rgb_near(pixel(32, 56), 0xFF00FF00, 1));
}

// ---------------------------------------------------------------- cube map reflection

struct reflection_case {
  const char* name;
  // Need not have length 1; it is normalised when the quad is built.
  vec3 normal;
  float turn;  // texture transform: rotation about y
  std::uint32_t expected;
};
void PrintTo(const reflection_case& c, std::ostream* os) { *os << c.name; }

class CubeReflection : public FixedFunction, public ::testing::WithParamInterface<reflection_case> {};

TEST_P(CubeReflection, CameraSpaceReflectionVectorPicksTheFace) {
  const reflection_case& c = GetParam();
  auto& d = device();
  clear(0xFF000000);
  gfx::texture_ptr cube;
  ASSERT_EQ(d.create_cube_texture(8, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, cube), gfx::ok);
  // In Direct3D's face order: +x red, -x green, +y blue, -y yellow, +z magenta, -z cyan.
  const std::uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
  for (int f = 0; f < 6; ++f) {
    gfx::locked_rect lr;
    ASSERT_EQ(cube->lock_face_rect(static_cast<gfx::cube_face>(f), 0, lr), gfx::ok);
    // Writes the 8 x 8 texels in one run, which counts on a pitch of exactly 32 bytes.
    for (int i = 0; i < 64; ++i) static_cast<std::uint32_t*>(lr.bits)[i] = faces[f];
    cube->unlock_face_rect(static_cast<gfx::cube_face>(f), 0);
  }
  d.set_render_state(gfx::rs::lighting, 0);
  // With a fixed eye direction the reflection is the same over the whole quad, so the probe in the
  // middle and the one near the corner must match.
  d.set_render_state(gfx::rs::local_viewer, 0);
  d.set_texture(0, cube);
  d.set_texture_stage_state(0, gfx::tss::texcoord_index, gfx::tci::camera_space_reflection_vector);
  // A cube lookup needs all three components of the direction, so three are passed on.
  d.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::count3);
  // Turns the reflection vector after it is computed; the quad itself does not move.
  d.set_transform(gfx::texture_matrix(0), mat4::rotation_y(c.turn));
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  draw_strip(view_filling_quad(normalize(c.normal)), lit_fvf);
  EXPECT_TRUE(rgb_near(pixel(32, 32), c.expected, 1)) << c.name;
  EXPECT_TRUE(rgb_near(pixel(5, 60), c.expected, 1)) << c.name;
}

// With E = (0, 0, -1) towards the viewer, R = 2 (N.E) N - E. The plain normal gives (0, 0, -1),
// the cyan face, and a quarter turn about y takes that to (-1, 0, 0), green. The normal (0, -1,
// -1) / sqrt 2 gives (0, -1, -1) + (0, 0, 1) = (0, -1, 0), yellow, and the one tilted up gives +y,
// blue.
INSTANTIATE_TEST_SUITE_P(Faces, CubeReflection,
                         ::testing::Values(reflection_case{"back_to_the_viewer", {0, 0, -1}, 0, 0xFF00FFFF},
                                           reflection_case{"turned_to_minus_x", {0, 0, -1}, pi / 2, 0xFF00FF00},
                                           reflection_case{"tilted_down", {0, -1, -1}, 0, 0xFFFFFF00},
                                           reflection_case{"tilted_up", {0, 1, -1}, 0, 0xFF0000FF}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- DXT1

TEST_F(FixedFunction, Dxt1DdsTextureDrawsItsBlocks) {
  auto& d = device();
  clear(0xFF000000);
  // An 8 x 4 DXT1 file: the left block all colour 0 (red), the right all colour 1 (blue).
  std::vector<std::uint8_t> file(128 + 16, 0);
  // Copies the value in the machine's byte order; DDS headers are little-endian, so this fits a
  // little-endian host.
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
  // The 4-byte mark and the 124-byte header make up the 128 bytes before the blocks. Fields that
  // are not written below stay 0.
  std::memcpy(file.data(), "DDS ", 4);
  put32(4, 124);
  put32(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
  // In a DDS header the height comes before the width.
  put32(12, 4);
  put32(16, 8);
  // The size of the data: two blocks of 4 x 4 pixels at 8 bytes each.
  put32(20, 16);
  put32(76, 32);
  put32(80, 0x4);
  std::memcpy(&file[84], "DXT1", 4);
  put32(108, 0x1000);
  const std::uint8_t blocks[16] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
  std::memcpy(&file[128], blocks, 16);

  gfx::texture_load_options opt;
  opt.mip_levels = gfx::texture_load_options::from_file;
  gfx::texture_ptr tex;
  ASSERT_EQ(gfx::create_texture_from_memory(d, file, opt, tex), gfx::ok);
  // The loader keeps the compressed format instead of unpacking it to 32 bits.
  EXPECT_EQ(tex->fmt(), gfx::format::dxt1);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_texture(0, tex);
  draw_strip(screen_quad(0, 0, 64, 64, 0xFFFFFFFF), screen_fvf);
  // The 8 texels are spread over 64 pixels, so the first block covers x from 0 to 31 and the
  // second the rest.
  EXPECT_TRUE(rgb_near(pixel(16, 32), 0xFFFF0000, 4));
  EXPECT_TRUE(rgb_near(pixel(48, 32), 0xFF0000FF, 4));
}

// ---------------------------------------------------------------- point sprites

TEST_F(FixedFunction, PointSpriteSpreadsTheTextureTopLeftFirst) {
  auto& d = device();
  clear(0xFF000000);
  auto tex = make_texture(d, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  d.set_texture(0, tex);
  d.set_render_state(gfx::rs::lighting, 0);
  // Without this the whole point would take the one coordinate its vertex has, (0, 0), and show a
  // single texel.
  d.set_render_state(gfx::rs::point_sprite_enable, 1);
  // 16 pixels around (32, 32) cover 24 to 40 in both directions; the four inner probes each sit in
  // one quadrant.
  d.set_render_state(gfx::rs::point_size, float_bits::from(16.0f));
  screen_vertex p = {32, 32, 0.5f, 1, 0xFFFFFFFF, 0, 0};
  d.set_fvf(screen_fvf);
  ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::point_list, 1, &p, sizeof p), gfx::ok);
  EXPECT_TRUE(rgb_near(pixel(28, 28), 0xFFFF0000, 1));
  EXPECT_TRUE(rgb_near(pixel(36, 28), 0xFF00FF00, 1));
  EXPECT_TRUE(rgb_near(pixel(28, 36), 0xFF0000FF, 1));
  EXPECT_TRUE(rgb_near(pixel(36, 36), 0xFFFFFFFF, 1));
  // 20 and 44 lie 4 pixels outside the sprite, so a point drawn too large would colour them.
  EXPECT_TRUE(rgb_near(pixel(20, 32), 0xFF000000, 1));
  EXPECT_TRUE(rgb_near(pixel(44, 32), 0xFF000000, 1));
}

struct point_scale_case {
  const char* name;
  // a, b and c weigh the constant, linear and quadratic terms of the distance. minimum is in
  // pixels and bounds the result from below.
  float size, a, b, c, minimum;
  int expected;  // pixels across
};
void PrintTo(const point_scale_case& c, std::ostream* os) { *os << c.name; }

class PointScale : public FixedFunction, public ::testing::WithParamInterface<point_scale_case> {};

// quadratic_term: 64 x 2 x sqrt(1/64) = 16. constant_term: 64 x 0.0625 x sqrt(1/0.25) = 8, which a
// minimum of 12 raises to 12. linear_term: 64 x 0.5 x sqrt(1 / (0.125 x 8)) = 32.
TEST_P(PointScale, SizeFollowsDistanceAndViewportHeight) {
  const point_scale_case& c = GetParam();
  auto& d = device();
  clear(0xFF000000);
  d.set_render_state(gfx::rs::lighting, 0);
  // With scaling on, point_size is a fraction of the viewport's height and no longer a number of
  // pixels.
  d.set_render_state(gfx::rs::point_scale_enable, 1);
  d.set_render_state(gfx::rs::point_size, float_bits::from(c.size));
  d.set_render_state(gfx::rs::point_size_min, float_bits::from(c.minimum));
  d.set_render_state(gfx::rs::point_scale_a, float_bits::from(c.a));
  d.set_render_state(gfx::rs::point_scale_b, float_bits::from(c.b));
  d.set_render_state(gfx::rs::point_scale_c, float_bits::from(c.c));
  coloured_vertex p = {0, 0, 8, 0xFFFFFFFF};  // 8 in front of the camera
  d.set_fvf(coloured_fvf);
  ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::point_list, 1, &p, sizeof p), gfx::ok);
  // The point sits at the centre of the view, so its right edge is at 32 + half. For a size of 16
  // the probes are x = 38, inside, and x = 42, outside.
  int half = c.expected / 2;
  EXPECT_TRUE(rgb_near(pixel(32 + half - 2, 32), 0xFFFFFFFF, 1)) << c.expected;
  EXPECT_TRUE(rgb_near(pixel(32 + half + 2, 32), 0xFF000000, 1)) << c.expected;
}

// Size = 64 (viewport height) x size x sqrt(1 / (a + b d + c d^2)) with d = 8.
INSTANTIATE_TEST_SUITE_P(Cases, PointScale,
                         ::testing::Values(point_scale_case{"quadratic_term", 2.0f, 0, 0, 1, 1, 16},
                                           point_scale_case{"constant_term", 0.0625f, 0.25f, 0, 0, 1, 8},
                                           point_scale_case{"constant_term_held_at_the_minimum", 0.0625f, 0.25f, 0, 0, 12, 12},
                                           point_scale_case{"linear_term", 0.5f, 0, 0.125f, 0, 1, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- user clip planes

TEST_F(FixedFunction, ClipPlaneCutsAwayTheNegativeSide) {
  auto& d = device();
  d.set_render_state(gfx::rs::lighting, 0);
  std::array<coloured_vertex, 4> quad = {{{-10, 10, 10, 0xFFFF0000},
                                          {10, 10, 10, 0xFFFF0000},
                                          {-10, -10, 10, 0xFFFF0000},
                                          {10, -10, 10, 0xFFFF0000}}};
  // A point is kept where a x + b y + c z + d is 0 or more: (0, -1, 0, 2) means 2 - y >= 0. The
  // first row comes back at the end to check that the plane stops cutting once its bit is off
  // again.
  struct {
    float plane[4];
    std::uint32_t enable;
    std::uint32_t left, right, top, bottom;
  } cases[] = {
      {{1, 0, 0, 0}, 0, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000},   // not enabled
      {{1, 0, 0, 0}, 1, 0xFF000000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000},   // keeps x >= 0
      {{0, -1, 0, 2}, 1, 0xFFFF0000, 0xFFFF0000, 0xFF000000, 0xFFFF0000},  // keeps y <= 2
      {{1, 0, 0, 0}, 0, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000},   // not enabled
  };
  for (const auto& c : cases) {
    clear(0xFF000000);
    ASSERT_EQ(d.set_clip_plane(0, c.plane), gfx::ok);
    // A mask with one bit per plane: 1 turns on plane 0.
    d.set_render_state(gfx::rs::clip_plane_enable, c.enable);
    draw_strip(quad, coloured_fvf);
    auto px = pixels();
    EXPECT_TRUE(rgb_near(px[32 * width + 8], c.left, 1)) << c.plane[0] << " " << c.plane[1] << " " << c.enable;
    EXPECT_TRUE(rgb_near(px[32 * width + 56], c.right, 1));
    // The column is 40 and not 32, so that these two probes stay on the kept side when the plane
    // cuts away x < 0. Row 4 is at y of about 8.6, above the limit of 2.
    EXPECT_TRUE(rgb_near(px[4 * width + 40], c.top, 1));
    EXPECT_TRUE(rgb_near(px[60 * width + 40], c.bottom, 1));
  }
}

// ---------------------------------------------------------------- vertex blending

TEST_F(FixedFunction, IndexedVertexBlendingMovesVerticesByTheirPalette) {
  auto& d = device();
  d.set_render_state(gfx::rs::lighting, 0);
  // One weight is stored in each vertex; the second is what it leaves of 1.
  d.set_render_state(gfx::rs::vertex_blend, gfx::vertex_blend_mode::weights1);
  d.set_render_state(gfx::rs::indexed_vertex_blend_enable, 1);
  d.set_transform(gfx::world_matrix(0), mat4::identity());
  // Matrix 37 lies far beyond the four of plain blending, so it is reached only through the index
  // bytes.
  d.set_transform(gfx::world_matrix(37), mat4::translation(10, 0, 0));
  // The order is fixed by the format: position, weight, four index bytes, colour, 24 bytes in all.
  struct blend_vertex {
    float x, y, z, weight;
    std::uint8_t index[4];
    std::uint32_t colour;
  };
  // xyzb2 reserves two slots after the position, and lastbeta_ubyte4 turns the last one into four
  // index bytes, which leaves one float weight.
  constexpr std::uint32_t blend_fvf =
      gfx::fvf::xyzb2 | gfx::fvf::lastbeta_ubyte4 | gfx::fvf::diffuse;
  // Stops here if struct and code disagree, since the vertices would otherwise be read at wrong
  // offsets.
  ASSERT_EQ(gfx::fvf_vertex_size(blend_fvf), sizeof(blend_vertex));
  // A quad over x -10..-5: the weight is that of matrix 0, the rest goes to matrix 37.
  for (float weight : {1.0f, 0.5f, 0.0f}) {
    clear(0xFF000000);
    std::array<blend_vertex, 4> q;
    const float corners[4][2] = {{-10, 10}, {-5, 10}, {-10, -10}, {-5, -10}};
    // Index 0 goes with the stored weight and 37 with the rest; the last two bytes have no weight
    // and do not count.
    for (int i = 0; i < 4; ++i) q[i] = {corners[i][0], corners[i][1], 10, weight, {0, 37, 0, 0}, 0xFF00FF00};
    draw_strip(q, blend_fvf);
    // Shifted by 10 x (1 - weight): -10..-5 covers pixels 0..16, 0 .. 5 covers 32..48.
    int left = static_cast<int>(std::lround(8 + 32 * (1 - weight)));
    // For weights 1, 0.5 and 0 the middle of the quad is at pixel 8, 24 and 40. The second probe,
    // 16 further right, is past the quad's edge, which is only 8 away.
    EXPECT_TRUE(rgb_near(pixel(left, 32), 0xFF00FF00, 1)) << weight;
    EXPECT_TRUE(rgb_near(pixel(left + 16, 32), 0xFF000000, 1)) << weight;
  }
}

// ---------------------------------------------------------------- bump environment map

TEST_F(FixedFunction, BumpEnvironmentMapShiftsTheNextStage) {
  auto& d = device();
  clear(0xFF000000);
  gfx::texture_ptr bump;
  // v8u8 holds two signed bytes a texel, so an offset can point either way.
  ASSERT_EQ(d.create_texture(4, 4, 1, 0, gfx::format::v8u8, gfx::pool::managed, bump), gfx::ok);
  gfx::locked_rect lr;
  ASSERT_EQ(bump->lock_rect(0, lr), gfx::ok);
  for (int i = 0; i < 16; ++i) {
    // Each texel has the same offset, so the shift is even over the quad. du is the first byte of
    // the pair.
    static_cast<std::int8_t*>(lr.bits)[2 * i] = 64;  // du
    static_cast<std::int8_t*>(lr.bits)[2 * i + 1] = 0;
  }
  bump->unlock_rect(0);
  auto colours = make_texture(d, 4, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_texture(0, bump);
  d.set_texture(1, colours);
  // This stage adds no colour of its own: its texel, multiplied by the bump matrix, moves the
  // coordinates of stage 1.
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::bump_env_map);
  // Only the element that takes du to u is set; the others keep their default of 0, so v does not
  // move.
  d.set_texture_stage_state(0, gfx::tss::bump_env_mat00, float_bits::from(0.5f));
  d.set_texture_stage_state(1, gfx::tss::color_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(1, gfx::tss::color_arg1, gfx::texarg::texture);
  // Stage 1 would read coordinate set 1 by default, but these vertices carry only set 0.
  d.set_texture_stage_state(1, gfx::tss::texcoord_index, 0);
  draw_strip(screen_quad(0, 0, 64, 64, 0xFFFFFFFF), screen_fvf);
  // u moves by 0.5 x 64/127: 0.09 -> 0.35 (second texel), 0.59 -> 0.85 (fourth).
  EXPECT_TRUE(rgb_near(pixel(6, 32), 0xFF00FF00, 1));
  // Without the shift pixel 38 would show the third texel, blue, and pixel 6 the first, red.
  EXPECT_TRUE(rgb_near(pixel(38, 32), 0xFFFFFFFF, 1));
}

// ---------------------------------------------------------------- whole pixels only

class FullPixels : public ::testing::Test {
 protected:
  static constexpr int size = 64;
  // One device with 4 samples a pixel serves the whole suite; the pointer stays null where none
  // can be opened.
  static void SetUpTestSuite() { device_ = open_gl_test_device(size, size, 4); }
  // The device goes before the test windows are closed.
  static void TearDownTestSuite() {
    device_.reset();
    close_gl_test_windows();
  }
  // Returns before a null device is touched. The shared device keeps its states from test to test,
  // so they are reset before the scene begins.
  void SetUp() override {
    if (!device_) return no_gl_device();
    device_->reset_states();
    ASSERT_EQ(device_->begin_scene(), gfx::ok);
  }
  static inline std::unique_ptr<gfx::device> device_;
};

TEST_F(FullPixels, AMultisampledDrawLeavesThePixelsItCoversInPartUntouched) {
  // With antialiasing, an edge pixel normally mixes both colours; full_pixels_only drops it
  // instead. Without antialiasing the centre alone decides, so no pixel is mixed and the switch
  // has nothing to drop.
  struct row {
    bool antialias, whole;
    bool mixed;  // pixels of the edge blend red and blue
  } rows[] = {{true, false, true}, {true, true, false}, {false, true, false}};
  gfx::device& d = *device_;
  // The first row can only show mixed pixels if the device really has several samples.
  ASSERT_EQ(d.params().multisample, 4);
  int red_without_samples = 0, red_whole = 0;
  for (const row& r : rows) {
    ASSERT_EQ(d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF0000FF, 1.0f, 0), gfx::ok);
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_render_state(gfx::rs::multisample_antialias, r.antialias);
    d.set_render_state(gfx::rs::full_pixels_only, r.whole);
    d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
    d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::diffuse);
    // A long edge of slope 6/7 crosses pixels at every fraction.
    const std::array<screen_vertex, 3> triangle = {{{3, 3, 0.5f, 1, 0xFFFF0000, 0, 0},
                                                    {59, 3, 0.5f, 1, 0xFFFF0000, 0, 0},
                                                    {3, 51, 0.5f, 1, 0xFFFF0000, 0, 0}}};
    ASSERT_EQ(d.set_fvf(screen_fvf), gfx::ok);
    ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::triangle_list, 1, triangle.data(), sizeof(screen_vertex)),
              gfx::ok);
    std::vector<std::uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_EQ(d.read_back_buffer(argb, w, h), gfx::ok);
    int red = 0, mixed = 0;
    // Sorts each pixel as drawn, background or neither; only the two drawn kinds are counted.
    for (std::uint32_t c : argb) {
      if (rgb_near(c, 0xFFFF0000, 1))
        ++red;
      else if (!rgb_near(c, 0xFF0000FF, 1))
        ++mixed;
    }
    // Only whether mixed pixels exist is compared, since their number depends on where the samples
    // lie; the number is printed on failure.
    EXPECT_EQ(mixed > 0, r.mixed) << "antialias " << r.antialias << " whole " << r.whole << ": " << mixed;
    // (10, 10) lies deep inside the triangle and must be red in each mode, so leaving out the edge
    // does not eat into the interior.
    EXPECT_TRUE(rgb_near(argb[10 * size + 10], 0xFFFF0000, 1)) << "antialias " << r.antialias << " whole " << r.whole;
    if (r.antialias && r.whole) red_whole = red;
    if (!r.antialias) red_without_samples = red;
  }
  d.set_render_state(gfx::rs::full_pixels_only, 0);
  // Whole pixels are fewer than those whose centre lies inside: the edge's are left out.
  EXPECT_GT(red_whole, 1000);
  // The triangle's area is 56 x 48 / 2 = 1344 pixels. Its long edge crosses 56 + 48 - 8 = 96 of
  // them, and half of those, 48, have their centre inside. The limit of 40 leaves room for pixels
  // that the edge only clips at a corner, with all four samples still covered.
  EXPECT_LT(red_whole, red_without_samples - 40);
}

}  // namespace
