// The GL back end's texture formats (upload and sampling, render targets and read-back) and its
// validation, which must match the record back end's.
#include <array>
#include <cstring>

#include "support/device_checks.h"
#include "support/gl_fixture.h"

namespace {

// Each test sets up the GL device from the shared fixture, clears or draws with it, then reads
// pixels back and compares them with hand-worked ARGB values. Textures are sampled through a quad
// and checked at one pixel on the screen, while render targets are cleared and read directly with
// read_surface. Two parameterised suites run the same body over a table of formats, so covering a
// new format means adding a row of bytes or colours. Most colour checks allow a small difference
// for rounding.
class GlDevice : public gl_device_test {};

TEST_F(GlDevice, RefusesInvalidCallsLikeTheRecordBackEnd) {
  // The shared checks run with no scene open, and the scene is opened again afterwards.
  device().end_scene();
  expect_invalid_calls_refused(device());
  device().begin_scene();
}

TEST_F(GlDevice, StandAloneProgramsReadConstantsNamedUniformsAndSamplers) {
  auto& d = device();
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  gfx::shader_ptr vs, ps;
  std::string errors;
  // Each output coordinate is a dot product with one constant register, so vc[0] to vc[3] hold the
  // rows of the matrix, not its columns.
  ASSERT_EQ(d.create_vertex_shader(
                "void main() {\n"
                "  set_position(vec4(dot(in_position, vc[0]), dot(in_position, vc[1]), dot(in_position, vc[2]),\n"
                "                    dot(in_position, vc[3])));\n"
                "  v_tex[0] = in_texcoord0;\n"
                "}\n",
                vs, &errors),
            gfx::ok)
      << errors;
  // Three sources of values meet in one expression: the numbered register pc[1], the named vector
  // tint and the named matrix pick. A fault in any of them shifts a different colour channel of
  // the result.
  ASSERT_EQ(d.create_pixel_shader("uniform sampler2D s0;\n"
                                  "uniform vec4 tint;\n"
                                  "uniform mat4 pick;\n"
                                  "void main() {\n"
                                  "  frag_color = texture(s0, v_tex[0].xy) * pc[1] + tint + vec4(1.0, 0.0, 0.0, 0.0) * pick;\n"
                                  "}\n",
                                  ps, &errors),
            gfx::ok)
      << errors;
  // A failed compile must name the offending identifier in the error text and leave the shader
  // pointer null.
  gfx::shader_ptr bad;
  EXPECT_EQ(d.create_pixel_shader("void main() { frag_color = undeclared; }", bad, &errors), gfx::shader_compile_failed);
  EXPECT_NE(errors.find("undeclared"), std::string::npos);
  EXPECT_EQ(bad, nullptr);

  gfx::texture_ptr grey;
  ASSERT_EQ(d.create_texture(1, 1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, grey), gfx::ok);
  gfx::locked_rect lr;
  grey->lock_rect(0, lr);
  *static_cast<std::uint32_t*>(lr.bits) = 0xFF808080;
  grey->unlock_rect(0);
  d.set_texture(0, grey);
  mat4 identity = mat4::identity();
  d.set_vertex_shader_constant_f(0, identity.data(), 4);  // rows as dot products: the identity
  const float red_only[4] = {1, 0, 0, 1};
  d.set_pixel_shader_constant_f(1, red_only, 1);
  const float tint[4] = {0, 0, 0.25f, 0};
  // Both named uniforms are set before a shader is bound, so the draw comes out right only if the
  // device keeps their values until then.
  d.set_uniform_floats("tint", tint, 4);
  // Row 0 of the matrix is what (1, 0, 0, 0) * M picks: green 0.5.
  mat4 pick{};
  pick.m[0][1] = 0.5f;
  d.set_uniform_matrix("pick", pick);
  d.set_vertex_shader(vs);
  d.set_pixel_shader(ps);
  // With the identity matrix these are clip-space corners, so the strip covers the whole viewport.
  // A 1 x 1 texture gives the same texel across the quad.
  struct v {
    float x, y, z, u, tv;
  } quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::tex1);
  ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(v)), gfx::ok);
  // Grey 0x80 times (1, 0, 0, 1) leaves red 0x80, pick adds green 0.5 (0x80), and tint adds blue
  // 0.25 (0x40), giving 0x808040.
  EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, 0xFF808040, 2));

  // Back to the fixed-function pipeline.
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
  // The vertices carry no normals, so lighting is turned off, and select_arg1 passes the first
  // argument through unmodulated. The plain grey then shows that the shader's tint and matrix no
  // longer apply.
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(v)), gfx::ok);
  EXPECT_TRUE(colour_near(pixel(32, 32), 0xFF808080, 2));
}

// One row of the upload table. The texel bytes are in memory order, lowest first, and must be
// exactly one texel long.
struct sampled_format {
  const char* name;
  gfx::format fmt;
  std::vector<std::uint8_t> texel;
  std::uint32_t expected;  // on the back buffer, alpha ignored
};
// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const sampled_format& c, std::ostream* os) { *os << c.name; }

class SampledFormats : public gl_device_test, public ::testing::WithParamInterface<sampled_format> {};

// A single texel is copied into a 1 x 1 texture and stretched over a quad, so the pixel read back
// depends on the format's channel layout and not on filtering or addressing.
TEST_P(SampledFormats, TexelReachesTheScreenWithDirect3DsChannels) {
  const sampled_format& c = GetParam();
  auto& d = device();
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  gfx::texture_ptr t;
  ASSERT_EQ(d.create_texture(1, 1, 1, 0, c.fmt, gfx::pool::managed, t), gfx::ok);
  gfx::locked_rect lr;
  ASSERT_EQ(t->lock_rect(0, lr), gfx::ok);
  // Checked before the copy, since a row with too many bytes would write past the locked texel.
  ASSERT_EQ(static_cast<int>(c.texel.size()), gfx::bytes_per_texel(c.fmt));
  std::memcpy(lr.bits, c.texel.data(), c.texel.size());
  t->unlock_rect(0);
  d.set_texture(0, t);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  struct v {
    // Positions are already in pixels because of rhw, so no transform matters. The field order
    // must follow the vertex format set below: position, rhw, then one texture coordinate pair.
    float x, y, z, rhw, u, tv;
  } quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {64, 0, 0.5f, 1, 1, 0}, {0, 64, 0.5f, 1, 0, 1}, {64, 64, 0.5f, 1, 1, 1}};
  d.set_fvf(gfx::fvf::xyzrhw | gfx::fvf::tex1);
  ASSERT_EQ(d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(v)), gfx::ok);
  // Alpha is forced to 0xFF on both sides, so only the colour channels are compared.
  EXPECT_TRUE(colour_near(pixel(32, 32) | 0xFF000000u, c.expected | 0xFF000000u, 2)) << c.name;
}

// Multi-byte texels are little-endian: {0xE0, 0x07} is 0x07E0, all six green bits of r5g6b5, and
// {0x1F, 0x80} is 0x801F, alpha and full blue in a1r5g5b5. In the float rows, 0x3F000000 and the
// half 0x3800 are both 0.5, shown as 0x80. The names become test name suffixes, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, SampledFormats,
    ::testing::Values(sampled_format{"a8r8g8b8", gfx::format::a8r8g8b8, {0x40, 0x80, 0xC0, 0xFF}, 0xC08040},
                      sampled_format{"x8r8g8b8", gfx::format::x8r8g8b8, {0x40, 0x80, 0xC0, 0x00}, 0xC08040},
                      sampled_format{"r8g8b8", gfx::format::r8g8b8, {0x10, 0x20, 0x30}, 0x302010},
                      sampled_format{"r5g6b5", gfx::format::r5g6b5, {0xE0, 0x07}, 0x00FF00},
                      sampled_format{"a1r5g5b5", gfx::format::a1r5g5b5, {0x1F, 0x80}, 0x0000FF},
                      sampled_format{"a4r4g4b4", gfx::format::a4r4g4b4, {0xF0, 0xF0}, 0x00FF00},
                      sampled_format{"l8", gfx::format::l8, {0x80}, 0x808080},
                      sampled_format{"a8", gfx::format::a8, {0xFF}, 0x000000},
                      // Signed du, dv with blue 1.
                      sampled_format{"v8u8", gfx::format::v8u8, {0x7F, 0x00}, 0xFF00FF},
                      // Red only, green and blue 1.
                      sampled_format{"r32f", gfx::format::r32f, {0x00, 0x00, 0x00, 0x3F}, 0x80FFFF},
                      sampled_format{"a32b32g32r32f",
                                     gfx::format::a32b32g32r32f,
                                     {0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F, 0, 0, 0x40, 0x3F, 0, 0, 0x80, 0x3F},
                                     0x4080BF},
                      sampled_format{"a16b16g16r16f", gfx::format::a16b16g16r16f, {0, 0x3C, 0, 0, 0, 0x38, 0, 0x3C},
                                     0xFF0080}),
    [](const auto& info) { return std::string(info.param.name); });

// The back end keeps the off-screen framebuffer's attachments between draws while the targets
// stay the same: switching back to a target, and a new texture that may reuse a released one's GL
// name, must still land each clear in its own texture.
TEST_F(GlDevice, EachTargetTextureKeepsItsOwnPixelsAcrossSwitchesAndReplacements) {
  auto& d = device();
  // A failed ASSERT inside a lambda returns from the lambda only, and the test body carries on.
  auto make_target = [&](gfx::texture_ptr& t, gfx::surface_ptr& s) {
    ASSERT_EQ(d.create_texture(8, 4, 1, gfx::usage::render_target, gfx::format::a8r8g8b8, gfx::pool::default_pool, t),
              gfx::ok);
    ASSERT_EQ(t->surface_level(0, s), gfx::ok);
  };
  auto clear_into = [&](const gfx::surface_ptr& s, std::uint32_t argb) {
    ASSERT_EQ(d.set_render_target(0, s), gfx::ok);
    ASSERT_EQ(d.clear(gfx::clear_target, argb, 1.0f, 0), gfx::ok);
  };
  // Reads the last texel of the surface. It returns a value, so it uses EXPECT, and an empty read
  // yields 0, which matches none of the colours used here.
  auto pixel = [&](const gfx::surface_ptr& s) {
    std::vector<std::uint32_t> argb;
    EXPECT_EQ(d.read_surface(s, argb), gfx::ok);
    return argb.empty() ? 0u : argb.back();
  };
  gfx::surface_ptr back;
  ASSERT_EQ(d.get_back_buffer(back), gfx::ok);
  gfx::texture_ptr a, b;
  gfx::surface_ptr sa, sb;
  make_target(a, sa);
  make_target(b, sb);
  // Red into a, green into b, then blue into a again. If the third clear went to a stale
  // attachment, b would turn blue and a would stay red.
  clear_into(sa, 0xFFFF0000);
  clear_into(sb, 0xFF00FF00);
  clear_into(sa, 0xFF0000FF);
  EXPECT_EQ(pixel(sa), 0xFF0000FFu);
  EXPECT_EQ(pixel(sb), 0xFF00FF00u);

  // Released while still attached to the off-screen framebuffer, then replaced.
  ASSERT_EQ(d.set_render_target(0, back), gfx::ok);
  // The surface and the texture are both let go, after the device has been pointed back at the
  // back buffer, so the test holds no reference to the old target.
  sa.reset();
  a.reset();
  gfx::texture_ptr c;
  gfx::surface_ptr sc;
  make_target(c, sc);
  clear_into(sc, 0xFFFFFF00);
  EXPECT_EQ(pixel(sc), 0xFFFFFF00u);
  // The untouched target must still be green, which shows that the clear of the replacement did
  // not land in it.
  EXPECT_EQ(pixel(sb), 0xFF00FF00u);
  ASSERT_EQ(d.set_render_target(0, back), gfx::ok);
}

struct target_format {
  const char* name;
  gfx::format fmt;
  // Both are ARGB: the colour given to clear, and what read_surface should return once the format
  // has dropped or filled channels.
  std::uint32_t clear, expected;
  int tolerance;
};
void PrintTo(const target_format& c, std::ostream* os) { *os << c.name; }

class TargetFormats : public gl_device_test, public ::testing::WithParamInterface<target_format> {};

// Clears an 8 x 4 target and checks the last of its 32 texels, index 3 * 8 + 7 = 31, so a clear or
// read that stops short shows up.
TEST_P(TargetFormats, ClearedTargetReadsBackInItsFormat) {
  const target_format& c = GetParam();
  auto& d = device();
  gfx::surface_ptr target;
  ASSERT_EQ(d.create_render_target(8, 4, c.fmt, 0, true, target), gfx::ok);
  ASSERT_EQ(d.set_render_target(0, target), gfx::ok);
  ASSERT_EQ(d.clear(gfx::clear_target, c.clear, 1.0f, 0), gfx::ok);
  std::vector<std::uint32_t> argb;
  ASSERT_EQ(d.read_surface(target, argb), gfx::ok);
  ASSERT_EQ(argb.size(), 32u);
  EXPECT_TRUE(colour_near(argb[31], c.expected, c.tolerance)) << c.name;
  gfx::locked_rect lr;
  // Locking for reading must work as well, though only its result code is checked, not the bytes.
  EXPECT_EQ(target->lock_rect(lr, nullptr, gfx::lock_flag::read_only), gfx::ok);
  target->unlock_rect();
}

// In r5g6b5, red 0xF8 rounds to 30 of 31 and reads back as 0xF7, while green 0x80 rounds to 32 of
// 63 and reads back as 0x82, hence the wider tolerance. Formats without alpha read as opaque, and
// r32f fills green and blue with 1.
INSTANTIATE_TEST_SUITE_P(
    Formats, TargetFormats,
    ::testing::Values(target_format{"a8r8g8b8", gfx::format::a8r8g8b8, 0x80402010, 0x80402010, 1},
                      target_format{"x8r8g8b8", gfx::format::x8r8g8b8, 0x80402010, 0xFF402010, 1},
                      target_format{"r5g6b5", gfx::format::r5g6b5, 0xFFF88000, 0xFFF78200, 4},
                      target_format{"r32f", gfx::format::r32f, 0x00800000, 0xFF80FFFF, 1},
                      target_format{"a32b32g32r32f", gfx::format::a32b32g32r32f, 0x80402010, 0x80402010, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
