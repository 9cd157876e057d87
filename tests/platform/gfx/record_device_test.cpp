// The record back end's log, the device's validation and states, resources and vertex formats,
// all without a display.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/record_device.h"
#include "support/device_checks.h"

namespace {

// Each test gets a fresh 320 x 200 device with a d24s8 depth surface and an empty log. The log
// pointer is a second view of the object that dev owns, so it lives as long as dev and must not be
// deleted.
class RecordDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration is reached through a reference and outlives a test, so it goes back to its
    // defaults before an adapter is made; otherwise one test's settings would leak into the next.
    gfx::record_config() = gfx::record_adapter_config{};
    auto adapter = gfx::create_adapter(gfx::backend::record);
    gfx::present_params p;
    p.back_buffer_width = 320;
    p.back_buffer_height = 200;
    p.depth_format = gfx::format::d24s8;
    ASSERT_EQ(adapter->create_device(p, 0, dev), gfx::ok);
    log = dynamic_cast<gfx::record_log*>(dev.get());
    // Drops whatever making the device has logged, so that a test can compare the whole log with
    // its own calls.
    log->clear_log();
  }
  std::unique_ptr<gfx::device> dev;
  gfx::record_log* log = nullptr;
};

// Compares the complete log, so a missing, extra or reordered line fails as surely as a wrongly
// written argument.
TEST_F(RecordDevice, LogsASmallDrawSequence) {
  gfx::device& d = *dev;
  gfx::vertex_buffer_ptr vb;
  // 48 bytes at 16 per vertex (12 of position, 4 of colour) hold three vertices: exactly one
  // triangle.
  ASSERT_EQ(d.create_vertex_buffer(48, 0, gfx::fvf::xyz | gfx::fvf::diffuse, gfx::pool::managed, vb), gfx::ok);
  gfx::texture_ptr tex;
  // A level count of 0 asks for the full chain. 4x4 halves to 2x2 and 1x1, which is why the log
  // says levels=3.
  ASSERT_EQ(d.create_texture(4, 4, 0, 0, gfx::format::a8r8g8b8, gfx::pool::managed, tex), gfx::ok);
  d.begin_scene();
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF336699, 1.0f, 0);
  d.set_transform(gfx::ts::world, mat4::translation(1, 2, 3));
  d.set_texture(0, tex);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  d.set_stream_source(0, vb, 0, 16);
  d.draw_primitive(gfx::primitive::triangle_list, 0, 1);
  // From vertex 1 a triangle needs vertices 1 to 3, which are bytes 16 to 63 of a buffer that ends
  // at 48.
  d.draw_primitive(gfx::primitive::triangle_list, 1, 1);  // past the buffer: refused, still logged
  d.end_scene();
  d.present();
  // Flags and enumerators are written as their raw numbers, and resources as # with the number
  // given in their creation line, so set_texture and set_stream_source can be matched to #4 and
  // #3. The matrix is written row by row, with the translation 1 2 3 in its last row.
  const std::vector<std::string> expected = {
      "create_vertex_buffer 48 usage=0x0 fvf=0x42 pool=1 -> #3",
      "create_texture 4x4 levels=3 usage=0x0 A8R8G8B8 pool=1 -> #4",
      "begin_scene",
      "clear 3 FF336699 1 0",
      "set_transform 256 1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1",
      "set_texture 0 #4",
      "render_state 137 0",
      "set_fvf 0x42",
      "set_stream_source 0 #3 0 16",
      "draw_primitive 4 0 1",
      "draw_primitive 4 1 1",
      "end_scene",
      "present",
  };
  EXPECT_EQ(log->log(), expected);
  // The clear reached the back buffer's pixels.
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  ASSERT_EQ(d.read_back_buffer(px, w, h), gfx::ok);
  EXPECT_EQ(w, 320);
  // The last pixel, index 320 * 200 - 1 = 63999, shows that the data is as long as the reported
  // size says and that the clear reached its end.
  EXPECT_EQ(px[w * h - 1], 0xFF336699u);
}

// The lines are written when the log is read, from the arguments as they were at the call: a
// name cut out of a longer text, negative and huge numbers, a line over the length limit, lines
// read in two parts, and calls dropped by a clear before they were read.
TEST_F(RecordDevice, WritesEachLineAsTheCallLeftIt) {
  gfx::device& d = *dev;
  std::string names = "colourXYZ";
  // The view ends inside the string with no terminator after it, so the log has to go by its
  // length; reading on to a null would write colourXYZ.
  d.set_uniform_int(std::string_view(names).substr(0, 6), -7);
  const float values[] = {0.1f, 1e30f, -2.5f};
  d.set_uniform_floats("wave", values, 3);
  // The view passed above pointed into this string. A log that had kept the view instead of the
  // characters would now write part of the new text.
  names = "changed";  // after the call, before the read
  char expected_floats[128];
  // The expected text comes from the same %g conversion rather than from typed digits, so 0.1f and
  // 1e30f need no hand rounding.
  std::snprintf(expected_floats, sizeof expected_floats, "set_uniform wave 3 %g %g %g", values[0], values[1], values[2]);
  EXPECT_EQ(log->log(), (std::vector<std::string>{"set_uniform_int colour -7", expected_floats}));

  const std::string long_name(600, 'n');
  d.set_uniform_int(long_name, 1);
  // The array is a temporary that dies at the end of this statement, so its four floats must be
  // copied during the call for the later read to find them.
  d.set_clip_plane(2, std::array<float, 4>{1, -0.5f, 0, 1e-7f}.data());
  // Two lines from the first read and two new ones: reading does not empty the log. It is an
  // ASSERT because the checks below index up to 3.
  ASSERT_EQ(log->log().size(), 4u);
  EXPECT_EQ(log->log()[0], "set_uniform_int colour -7") << "the lines read before stay";
  // A line keeps at most 511 characters. The call's name and a space take 16, which leaves 495 of
  // the 600 n's and cuts the value off altogether.
  EXPECT_EQ(log->log()[2], ("set_uniform_int " + long_name).substr(0, 511));
  EXPECT_EQ(log->log()[3], "set_clip_plane 2 1 -0.5 0 1e-07");

  d.begin_scene();
  // begin_scene has not been read yet, so the clear must drop waiting calls as well as finished
  // lines.
  log->clear_log();
  d.end_scene();
  EXPECT_EQ(log->log(), std::vector<std::string>{"end_scene"});
}

// The checks take a plain gfx::device, so they depend on nothing that is particular to this back
// end.
TEST_F(RecordDevice, RefusesInvalidCalls) { expect_invalid_calls_refused(*dev); }

// Fills a buffer with each row's indices, asks it for the largest in a range, and, where the range
// starts at 0, asks again for the whole buffer and for the same bytes in plain memory.
TEST_F(RecordDevice, IndexBuffersFindTheirLargestIndexInEachWidth) {
  // The largest first, inside and last, above 16 bits in the wide format, and in part of a buffer.
  struct index_case {
    gfx::format fmt;
    std::vector<std::uint32_t> indices;
    // The range counts indices, not bytes.
    std::uint32_t first, count, largest;
  };
  // 0x10000 + 3 catches a reader that keeps 16 bits: it would see 3 and answer 8. The range 1, 7
  // stops just short of 0xFFFFFFFF and so gives 900. In the last row the range starts at the end
  // of a three-index buffer, covers nothing and gives 0.
  const std::vector<index_case> cases = {
      {gfx::format::index16, {9, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 9, 9},
      {gfx::format::index16, {1, 2, 3, 65535, 4, 5, 6, 7, 8}, 0, 9, 65535},
      {gfx::format::index16, {1, 2, 3, 4, 5, 6, 7, 8, 40}, 0, 9, 40},
      {gfx::format::index32, {70000, 2, 3, 4, 5, 6, 7, 8, 1}, 0, 9, 70000},
      {gfx::format::index32, {1, 2, 3, 4, 5, 6, 7, 8, 0x10000u + 3}, 0, 9, 0x10003},
      {gfx::format::index32, {1, 900, 3, 4, 5, 6, 7, 8, 0xFFFFFFFFu}, 1, 7, 900},
      {gfx::format::index16, {1, 2, 3}, 3, 5, 0},
  };
  for (const index_case& c : cases) {
    const int size = c.fmt == gfx::format::index32 ? 4 : 2;
    const auto bytes = static_cast<std::uint32_t>(size * c.indices.size());
    gfx::index_buffer_ptr ib;
    ASSERT_EQ(dev->create_index_buffer(bytes, 0, c.fmt, gfx::pool::managed, ib), gfx::ok);
    void* p = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    ASSERT_EQ(ib->lock(0, 0, p), gfx::ok);
    std::vector<std::uint8_t> packed(bytes);
    for (std::size_t i = 0; i < c.indices.size(); ++i) {
      // Used for the 16-bit format alone; for a wide index the cut value is made but not copied.
      const std::uint16_t narrow = static_cast<std::uint16_t>(c.indices[i]);
      // The cast gives both arms of the choice one pointer type; size then decides whether 2 or 4
      // bytes are copied.
      std::memcpy(packed.data() + size * i, size == 4 ? static_cast<const void*>(&c.indices[i]) : &narrow,
                  static_cast<std::size_t>(size));
    }
    std::memcpy(p, packed.data(), bytes);
    ib->unlock();
    EXPECT_EQ(ib->max_index(c.first, c.count), c.largest) << size << " bytes, first " << c.first;
    // In the rows that start at 0 the count is the whole buffer, so the three answers must agree.
    if (c.first == 0) {
      EXPECT_EQ(ib->max_index(), c.largest);
      // The same indices handed from memory, one byte off their alignment.
      std::vector<std::uint8_t> shifted(bytes + 1);
      // At an odd address neither width is aligned, so the function may not assume that it can
      // read whole indices in place.
      std::memcpy(shifted.data() + 1, packed.data(), bytes);
      EXPECT_EQ(gfx::max_index(shifted.data() + 1, c.count, c.fmt), c.largest);
    }
  }
}

// Moves states of many kinds off their defaults, resets with a new size, then reads them back. A
// state added to the device needs a line in both halves to be covered.
TEST_F(RecordDevice, ResetReturnsEveryStateToItsPowerOnValue) {
  gfx::device& d = *dev;
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_sampler_state(2, gfx::ss::min_filter, gfx::texfilter::linear);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::add);
  d.set_transform(gfx::ts::view, mat4::translation(1, 0, 0));
  d.light_enable(4, true);
  gfx::texture_ptr t, target;
  d.create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t);
  d.set_texture(3, t);
  d.create_texture(16, 16, 1, gfx::usage::render_target, gfx::format::a8r8g8b8, gfx::pool::default_pool, target);
  gfx::surface_ptr s;
  target->surface_level(0, s);
  d.set_render_target(0, s);
  // Binding a target also sets the viewport to the target's size, here 16.
  EXPECT_EQ(d.get_viewport().width, 16u);

  // Starting from the current parameters keeps the depth format, which the check for d24s8 below
  // relies on.
  gfx::present_params p = d.params();
  p.back_buffer_width = 100;
  p.back_buffer_height = 50;
  // The test still holds the default-pool target and its surface here, and the reset has to
  // succeed all the same.
  ASSERT_EQ(d.reset(p), gfx::ok);
  EXPECT_EQ(d.render_state(gfx::rs::lighting), 1u);
  EXPECT_EQ(d.render_state(gfx::rs::cull_mode), gfx::cull::ccw);
  EXPECT_EQ(d.render_state(gfx::rs::zenable), 1u);
  // Render states are 32-bit words, so a float state is stored as its bit pattern and has to be
  // turned back before it is compared.
  EXPECT_EQ(gfx::float_bits::to(d.render_state(gfx::rs::fog_end)), 1.0f);
  EXPECT_EQ(d.sampler_state(2, gfx::ss::min_filter), gfx::texfilter::point);
  EXPECT_EQ(d.texture_stage_state(0, gfx::tss::color_op), gfx::texop::modulate);
  // Stage 0 starts as modulate but stage 1 as disable, so one default for every stage would be
  // wrong.
  EXPECT_EQ(d.texture_stage_state(1, gfx::tss::color_op), gfx::texop::disable);
  EXPECT_EQ(d.texture_stage_state(0, gfx::tss::alpha_op), gfx::texop::select_arg1);
  EXPECT_EQ(d.transform(gfx::ts::view), mat4::identity());
  EXPECT_TRUE(d.active_lights().empty());
  EXPECT_EQ(d.get_texture(3), nullptr);
  gfx::surface_ptr current, back, depth;
  d.get_render_target(0, current);
  d.get_back_buffer(back);
  d.get_depth_stencil_surface(depth);
  // Compares the surface objects themselves: the device is back on its own buffer, not on another
  // surface of the same size.
  EXPECT_EQ(current, back);
  EXPECT_EQ(back->width(), 100);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->fmt(), gfx::format::d24s8);
  EXPECT_EQ(d.get_viewport().width, 100u);
  EXPECT_EQ(d.get_viewport().height, 50u);
}

TEST_F(RecordDevice, LightsNeverSetAreWhiteDirectionalWhenEnabled) {
  gfx::light l;
  EXPECT_EQ(dev->get_light(7, l), gfx::invalid_call);
  // Enabling a light that was never set creates it with default values, which is why get_light
  // fails before this call and succeeds after it.
  ASSERT_EQ(dev->light_enable(7, true), gfx::ok);
  ASSERT_EQ(dev->get_light(7, l), gfx::ok);
  EXPECT_EQ(l.type, gfx::light_type::directional);
  EXPECT_EQ(l.diffuse.r, 1.0f);
  EXPECT_EQ(l.direction.z, 1.0f);
  bool on = false;
  dev->get_light_enable(7, on);
  EXPECT_TRUE(on);
  dev->light_enable(7, false);
  dev->get_light_enable(7, on);
  EXPECT_FALSE(on);
}

TEST_F(RecordDevice, RenderToSurfaceTargetsItsSurfaceAndPutsTheDeviceBack) {
  gfx::device& d = *dev;
  gfx::render_to_surface_ptr rts;
  ASSERT_EQ(d.create_render_to_surface(64, 32, gfx::format::x8r8g8b8, gfx::format::d16, rts), gfx::ok);
  gfx::texture_ptr target, wrong;
  d.create_texture(64, 32, 1, gfx::usage::render_target, gfx::format::x8r8g8b8, gfx::pool::default_pool, target);
  d.create_texture(32, 32, 1, gfx::usage::render_target, gfx::format::x8r8g8b8, gfx::pool::default_pool, wrong);
  gfx::surface_ptr s, w;
  target->surface_level(0, s);
  wrong->surface_level(0, w);
  // The format matches and the width is 32 instead of 64, so it is the size alone that gets this
  // surface refused.
  EXPECT_EQ(rts->begin_scene(w), gfx::invalid_call);

  gfx::surface_ptr back, back_depth;
  // Kept so that the end can be compared with the very surfaces that were bound before.
  d.get_back_buffer(back);
  d.get_depth_stencil_surface(back_depth);
  ASSERT_EQ(rts->begin_scene(s), gfx::ok);
  EXPECT_TRUE(d.in_scene());
  gfx::surface_ptr current, depth;
  d.get_render_target(0, current);
  d.get_depth_stencil_surface(depth);
  EXPECT_EQ(current, s);
  // The helper brings its own depth surface; the device's is set aside until end_scene.
  EXPECT_EQ(depth, rts->depth_surface());
  EXPECT_EQ(d.get_viewport().width, 64u);
  ASSERT_EQ(rts->end_scene(gfx::filter::none), gfx::ok);
  EXPECT_FALSE(d.in_scene());
  d.get_render_target(0, current);
  d.get_depth_stencil_surface(depth);
  EXPECT_EQ(current, back);
  EXPECT_EQ(depth, back_depth);
  // The viewport has to come back with the target, or later drawing would stay confined to 64 x
  // 32.
  EXPECT_EQ(d.get_viewport().width, 320u);
}

TEST_F(RecordDevice, LocksAddressTheirAreaAndMipLevelsAreBoxFiltered) {
  gfx::device& d = *dev;
  gfx::texture_ptr t;
  ASSERT_EQ(d.create_texture(4, 4, 0, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
  gfx::locked_rect whole, part;
  ASSERT_EQ(t->lock_rect(0, whole), gfx::ok);
  EXPECT_EQ(whole.pitch, 16);
  // Texel i gets alpha 255 and blue 8 * i, at most 120. One running index is enough because the
  // pitch of 16 is exactly four texels of 4 bytes, with no padding.
  for (int i = 0; i < 16; ++i) static_cast<std::uint32_t*>(whole.bits)[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 8);
  t->unlock_rect(0);
  gfx::rect r{1, 2, 3, 4};
  ASSERT_EQ(t->lock_rect(0, part, &r, gfx::lock_flag::read_only), gfx::ok);
  // The area starts at column 1, row 2: two rows of 16 bytes and one texel of 4 make 36. The first
  // lock's pointer is used for its address alone, so the level must stay at one place in memory
  // between locks.
  EXPECT_EQ(static_cast<std::uint8_t*>(part.bits) - static_cast<std::uint8_t*>(whole.bits), 2 * 16 + 4);
  t->unlock_rect(0);
  ASSERT_EQ(t->generate_mip_sub_levels(), gfx::ok);
  // Level 1 texel (0, 0) averages texels 0, 1, 4, 5: blue (0 + 8 + 32 + 40) / 4 = 20.
  EXPECT_EQ(t->level_data(0, 1)[0], 20);
  // Level 1 holds 20, 36, 84 and 100, whose average is 60, the same as 960 / 16. The values divide
  // evenly at both levels, so rounding cannot blur the result.
  EXPECT_EQ(t->level_data(0, 2)[0], (0 + 8 + 32 + 40 + 16 + 24 + 48 + 56 + 64 + 72 + 96 + 104 + 80 + 88 + 112 + 120) / 16);

  gfx::texture_ptr dxt;
  ASSERT_EQ(d.create_texture(8, 8, 1, 0, gfx::format::dxt5, gfx::pool::managed, dxt), gfx::ok);
  gfx::locked_rect blocks, block;
  gfx::rect second_row{4, 4, 8, 8};
  ASSERT_EQ(dxt->lock_rect(0, blocks), gfx::ok);
  // The pitch counts a row of blocks: 8 texels are two 4x4 blocks of 16 bytes.
  EXPECT_EQ(blocks.pitch, 32);
  dxt->unlock_rect(0);
  ASSERT_EQ(dxt->lock_rect(0, block, &second_row), gfx::ok);
  // Texel (4, 4) is the corner of the second block in the second block row, so its offset is 32 +
  // 16 = 48 bytes.
  EXPECT_EQ(static_cast<std::uint8_t*>(block.bits) - static_cast<std::uint8_t*>(blocks.bits), 32 + 16);
  dxt->unlock_rect(0);

  gfx::texture_ptr volume;
  ASSERT_EQ(d.create_volume_texture(4, 2, 3, 1, 0, gfx::format::l8, gfx::pool::managed, volume), gfx::ok);
  gfx::locked_box b;
  // The last two numbers are front and back: slice 2 alone. At one byte per texel a slice takes 4
  // * 2 = 8 bytes, so the box starts at byte 16.
  gfx::box last_slice{0, 0, 4, 2, 2, 3};
  ASSERT_EQ(volume->lock_box(0, b, &last_slice), gfx::ok);
  EXPECT_EQ(b.row_pitch, 4);
  EXPECT_EQ(b.slice_pitch, 8);
  EXPECT_EQ(static_cast<std::uint8_t*>(b.bits) - volume->level_data(0, 0), 16);
  volume->unlock_box(0);
}

// A vertex format code with the size expected for it; 0 stands for a code that is not valid.
struct fvf_row {
  std::uint32_t code;
  std::uint32_t size;
};
// Found by GoogleTest through the namespace of fvf_row, so it must stay beside that type; without
// it a failure would show the row as raw bytes.
void PrintTo(const fvf_row& r, std::ostream* os) {
  char text[48];
  std::snprintf(text, sizeof text, "code 0x%X, %u bytes", r.code, r.size);
  *os << text;
}

class VertexFormats : public ::testing::TestWithParam<fvf_row> {};

TEST_P(VertexFormats, SizeOfAVertex) { EXPECT_EQ(gfx::fvf_vertex_size(GetParam().code), GetParam().size); }

// The sizes are sums of parts: position 12, normal 12, a colour or point size 4, a coordinate set
// 8 unless its bits say otherwise. So 0x10212 is 12 + 12 + 12 + 8 = 44. xyzb2 adds two 4-byte
// weights, and lastbeta_ubyte4 changes how the last is read but not its size: 12 + 8 + 4 = 24.
// Without weights that flag has nothing to apply to and the answer is 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, VertexFormats,
    ::testing::Values(fvf_row{gfx::fvf::xyz | gfx::fvf::diffuse, 16},
                      fvf_row{gfx::fvf::xyzrhw | gfx::fvf::diffuse | gfx::fvf::tex1, 28},
                      fvf_row{gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1, 32},
                      // The terrain's tiles: a three-component first set and a two-component second.
                      fvf_row{0x10212, 44},
                      fvf_row{gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::diffuse | gfx::fvf::specular |
                                  gfx::fvf::tex3 | gfx::fvf::texcoord_size1(1) | gfx::fvf::texcoord_size4(2),
                              12 + 12 + 4 + 4 + 8 + 4 + 16},
                      fvf_row{gfx::fvf::xyzb2 | gfx::fvf::lastbeta_ubyte4 | gfx::fvf::diffuse, 24},
                      fvf_row{gfx::fvf::xyzb3 | gfx::fvf::normal, 36},
                      fvf_row{gfx::fvf::xyz | gfx::fvf::psize, 16},
                      fvf_row{gfx::fvf::xyzw, 16},
                      fvf_row{0x003, 0},  // no such position format
                      fvf_row{gfx::fvf::xyz | 0x900, 0},  // nine coordinate sets
                      fvf_row{gfx::fvf::xyz | gfx::fvf::lastbeta_ubyte4, 0}),
    [](const auto& info) {
      // The code in hexadecimal becomes the test's name, which must be unique, so two rows may not
      // share a code. The longest name is 5 + 8 characters and its terminator.
      char name[16];
      std::snprintf(name, sizeof name, "code_%X", info.param.code);
      return std::string(name);
    });

}  // namespace
