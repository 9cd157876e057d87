/*
 * Runs a table of misused device calls and expects gfx::invalid_call from each. An entry pairs a
 * name with a lambda that builds what it needs on the device, makes the offending call and returns
 * that call's result. The loop at the end resets the device before each entry, so an entry must
 * set up its own state and can't lean on the one before it. The draws share one buffer shape of
 * three vertices, which fixes the limits they overstep.
 */
#include "support/device_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The name is printed when the expectation fails. The lambda hands back the offending call's
// result alone; results of its setup calls are dropped, so a setup that fails can show up as the
// wrong answer here.
struct refused_call {
  const char* what;
  std::function<gfx::result(gfx::device&)> call;
};

// Room for exactly three vertices of 16 bytes, 12 for the position and 4 for the colour, 48 bytes
// in all. A larger buffer would make some of the refused draws and locks below valid. The vertices
// stay unwritten, as no entry looks at what is drawn.
gfx::vertex_buffer_ptr triangle_buffer(gfx::device& d) {
  gfx::vertex_buffer_ptr vb;
  d.create_vertex_buffer(3 * 16, 0, gfx::fvf::xyz | gfx::fvf::diffuse, gfx::pool::managed, vb);
  return vb;
}

}  // namespace

void expect_invalid_calls_refused(gfx::device& d) {
  const std::vector<refused_call> calls = {
      {"draw without a vertex format", [](gfx::device& dev) {
         // No format is set here on purpose: the entry relies on the loop's reset to clear one
         // left by earlier use of the device.
         dev.set_stream_source(0, triangle_buffer(dev), 0, 16);
         return dev.draw_primitive(gfx::primitive::triangle_list, 0, 1);
       }},
      {"draw past the end of the vertex buffer", [](gfx::device& dev) {
         dev.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
         dev.set_stream_source(0, triangle_buffer(dev), 0, 16);
         // Starting at vertex 1, one triangle takes vertices 1, 2 and 3, but the last in the
         // buffer is 2.
         return dev.draw_primitive(gfx::primitive::triangle_list, 1, 1);
       }},
      {"draw of no primitives", [](gfx::device& dev) {
         dev.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
         dev.set_stream_source(0, triangle_buffer(dev), 0, 16);
         return dev.draw_primitive(gfx::primitive::triangle_list, 0, 0);
       }},
      {"indices reaching past the vertices", [](gfx::device& dev) {
         dev.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
         dev.set_stream_source(0, triangle_buffer(dev), 0, 16);
         gfx::index_buffer_ptr ib;
         dev.create_index_buffer(6, 0, gfx::format::index16, gfx::pool::managed, ib);
         void* p = nullptr;
         ib->lock(0, 0, p);
         // The draw declares three vertices from 0, so indices 0 to 2 are in range and 3 is the
         // first one outside.
         const std::uint16_t idx[3] = {0, 1, 3};
         std::memcpy(p, idx, 6);
         ib->unlock();
         dev.set_indices(ib);
         return dev.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, 3, 0, 1);
       }},
      {"indices of a range drawn before, rewritten to reach past the vertices", [](gfx::device& dev) {
         dev.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
         dev.set_stream_source(0, triangle_buffer(dev), 0, 16);
         gfx::index_buffer_ptr ib;
         dev.create_index_buffer(12, 0, gfx::format::index16, gfx::pool::managed, ib);
         // The second triangle belongs to other vertices: the first range is looked at alone.
         auto write = [&](std::uint16_t last) {
           void* p = nullptr;
           ib->lock(0, 0, p);
           const std::uint16_t idx[6] = {0, 1, last, 0, 1, 9};
           std::memcpy(p, idx, 12);
           ib->unlock();
         };
         // With 2 as the last index the first triangle is valid, and its draw must succeed. That
         // lets a back end remember the range as checked before the rewrite to 3 makes it wrong,
         // so a remembered answer that outlives the lock is caught. The 9 in the second triangle
         // would fail the first draw if the whole buffer were checked instead of the three indices
         // drawn.
         write(2);
         dev.set_indices(ib);
         EXPECT_EQ(dev.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, 3, 0, 1), gfx::ok);
         write(3);
         dev.set_indices(ib);
         return dev.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, 3, 0, 1);
       }},
      {"memory indices reaching past the vertices", [](gfx::device& dev) {
         dev.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
         const float v[12] = {};
         const std::uint16_t idx[3] = {0, 1, 5};
         // The 12 floats are three vertices of 16 bytes, so index 5 would read beyond the array.
         return dev.draw_indexed_primitive_from_memory(gfx::primitive::triangle_list, 0, 3, 1, idx,
                                                       gfx::format::index16, v, 16);
       }},
      {"second begin_scene", [](gfx::device& dev) {
         dev.begin_scene();
         // The result is kept until the scene opened by the first call has been closed again.
         gfx::result r = dev.begin_scene();
         dev.end_scene();
         return r;
       }},
      {"end_scene outside a scene", [](gfx::device& dev) { return dev.end_scene(); }},
      {"depth clear without a depth surface", [](gfx::device& dev) {
         dev.set_depth_stencil_surface(nullptr);
         return dev.clear(gfx::clear_zbuffer, 0, 1.0f, 0);
       }},
      {"stencil clear of a depth-only surface", [](gfx::device& dev) {
         gfx::surface_ptr ds;
         dev.create_depth_stencil_surface(16, 16, gfx::format::d16, 0, ds);
         dev.set_depth_stencil_surface(ds);
         // The d16 format holds depth bits only, so there is no stencil to clear.
         return dev.clear(gfx::clear_stencil, 0, 1.0f, 0);
       }},
      {"no render target 0", [](gfx::device& dev) { return dev.set_render_target(0, nullptr); }},
      {"a plain texture as render target", [](gfx::device& dev) {
         gfx::texture_ptr t;
         dev.create_texture(8, 8, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t);
         gfx::surface_ptr s;
         t->surface_level(0, s);
         return dev.set_render_target(0, s);
       }},
      {"ninth active light", [](gfx::device& dev) {
         // Slots 0 to 7 fill the limit of eight lights enabled at once; slot 8 is refused for the
         // count.
         for (int i = 0; i < 8; ++i) dev.light_enable(i, true);
         return dev.light_enable(8, true);
       }},
      {"light slot 1024", [](gfx::device& dev) { return dev.set_light(1024, gfx::light{}); }},
      {"unknown transform", [](gfx::device& dev) { return dev.set_transform(static_cast<gfx::ts>(5), mat4::identity()); }},
      {"viewport beyond the target", [](gfx::device& dev) {
         return dev.set_viewport({0, 0, 100000, 10, 0.0f, 1.0f});
       }},
      {"more levels than a full chain", [](gfx::device& dev) {
         gfx::texture_ptr t;
         // A full chain for 8 x 8 has the levels 8, 4, 2 and 1, which makes four; five is one too
         // many.
         return dev.create_texture(8, 8, 5, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t);
       }},
      {"managed render target", [](gfx::device& dev) {
         gfx::texture_ptr t;
         // Size, format and pool match the plain texture made above, so the render target usage is
         // what changes the answer.
         return dev.create_texture(8, 8, 1, gfx::usage::render_target, gfx::format::a8r8g8b8, gfx::pool::managed, t);
       }},
      {"compressed volume", [](gfx::device& dev) {
         gfx::texture_ptr t;
         return dev.create_volume_texture(8, 8, 8, 1, 0, gfx::format::dxt1, gfx::pool::managed, t);
       }},
      {"texture level locked twice", [](gfx::device& dev) {
         gfx::texture_ptr t;
         dev.create_texture(8, 8, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t);
         gfx::locked_rect a, b;
         t->lock_rect(0, a);
         // The first lock is still held, which is the reason for the refusal.
         return t->lock_rect(0, b);
       }},
      {"lock of a missing level", [](gfx::device& dev) {
         gfx::texture_ptr t;
         dev.create_texture(8, 8, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t);
         gfx::locked_rect a;
         return t->lock_rect(1, a);
       }},
      {"DXT lock off the block grid", [](gfx::device& dev) {
         gfx::texture_ptr t;
         dev.create_texture(8, 8, 1, 0, gfx::format::dxt1, gfx::pool::managed, t);
         gfx::locked_rect a;
         // DXT1 stores blocks of 4 x 4 pixels, so a left edge at 2 cuts through a block.
         gfx::rect r{2, 0, 8, 4};
         return t->lock_rect(0, a, &r);
       }},
      {"vertex buffer lock past its end", [](gfx::device& dev) {
         void* p = nullptr;
         // Bytes 40 to 55 are asked for, and the buffer ends after byte 47.
         return triangle_buffer(dev)->lock(40, 16, p);
       }},
      {"pixel program as vertex program", [](gfx::device& dev) {
         gfx::shader_ptr ps;
         dev.create_pixel_shader("void main() { frag_color = vec4(1.0); }", ps);
         return dev.set_vertex_shader(ps);
       }},
      {"constant register 32", [](gfx::device& dev) {
         const float v[4] = {};
         return dev.set_vertex_shader_constant_f(32, v, 1);
       }},
      {"declaration with a usage twice", [](gfx::device& dev) {
         gfx::vertex_element e[2];
         // Only the offset is moved, so the two elements don't overlap but still share the same
         // default usage.
         e[1].offset = 12;
         gfx::vertex_declaration_ptr decl;
         return dev.create_vertex_declaration(e, decl);
       }},
      {"unknown vertex format", [](gfx::device& dev) { return dev.set_fvf(0x3); }},
  };
  for (const auto& c : calls) {
    // The reset comes before each call, and a scene left open is closed, so that the end_scene
    // entry really runs outside a scene. The draws run without a scene too.
    d.reset_states();
    if (d.in_scene()) d.end_scene();
    EXPECT_EQ(c.call(d), gfx::invalid_call) << c.what;
  }
  d.reset_states();
}
