// The fixed-function shader path on the GL back end: a lit, textured, fogged grid of 100 000
// triangles drawn each frame. Needs an X display (it reports an error and stops without one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_support.h"

namespace {

// Sets up one static scene ahead of the timed loop, so that an iteration holds only the clear, a
// new world rotation, one indexed draw and the read back. The mesh, texture, light, material, fog,
// blend and sampler settings are made once on the device and stay in force from frame to frame. A
// refused draw ends the run with an error, and the triangle count feeds the rate counter.
constexpr int triangles = 100000;
constexpr int grid = 224;  // 224 x 224 quads: 100 352 triangles, the first 100 000 drawn

// Eight floats in the order that the fvf flags xyz, normal and tex1 describe. The flags and the
// stride are given separately below, so a new field here needs new flags in both places.
struct vertex {
  float x, y, z, nx, ny, nz, u, v;
};

void fixed_function_triangles(benchmark::State& state) {
  bench::gl_device gl(state, 256, gfx::format::d24s8);
  if (!gl) return;
  gfx::device& d = *gl.dev;

  std::vector<vertex> vertices;
  for (int j = 0; j <= grid; ++j)
    for (int i = 0; i <= grid; ++i) {
      float x = i * (20.0f / grid) - 10.0f, z = j * (20.0f / grid) - 10.0f;
      float y = 0.5f * std::sin(x) * std::cos(z);
      vertices.push_back({x, y, z, 0, 1, 0, i / 8.0f, j / 8.0f});
    }
  std::vector<std::uint16_t> indices;
  for (int j = 0; j < grid; ++j)
    for (int i = 0; i < grid; ++i) {
      // Rows hold 225 vertices: b follows a along x, c lies one row on along z, and e is opposite
      // a. The highest index is 224 * 225 + 224 = 50 624, which still fits 16 bits.
      auto a = static_cast<std::uint16_t>(j * (grid + 1) + i), b = static_cast<std::uint16_t>(a + 1),
           c = static_cast<std::uint16_t>(a + grid + 1), e = static_cast<std::uint16_t>(c + 1);
      indices.insert(indices.end(), {a, c, b, b, c, e});
    }
  gfx::vertex_buffer_ptr vb;
  gfx::index_buffer_ptr ib;
  d.create_vertex_buffer(static_cast<std::uint32_t>(vertices.size() * sizeof(vertex)), 0,
                         gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1, gfx::pool::managed, vb);
  d.create_index_buffer(static_cast<std::uint32_t>(indices.size() * 2), 0, gfx::format::index16, gfx::pool::managed,
                        ib);
  void* data = nullptr;
  vb->lock(0, 0, data);
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(vertex));
  vb->unlock();
  ib->lock(0, 0, data);
  std::memcpy(data, indices.data(), indices.size() * 2);
  ib->unlock();
  gfx::texture_ptr tex;
  d.create_texture(64, 64, 0, 0, gfx::format::a8r8g8b8, gfx::pool::managed, tex);
  gfx::locked_rect lr;
  tex->lock_rect(0, lr);
  // Squares of 8 x 8 texels: i / 8 changes parity every 8 columns and i / 512 every 8 rows. Texel
  // 0 gives 0 and is dark, texel 8 gives 1 and is light, texel 512 gives 64 + 1 and is light.
  for (int i = 0; i < 64 * 64; ++i) static_cast<std::uint32_t*>(lr.bits)[i] = (i / 8 + i / 512) % 2 ? 0xFFC0C0C0 : 0xFF404040;
  tex->unlock_rect(0);
  // The smaller levels are derived from level 0, so this has to follow the fill.
  tex->generate_mip_sub_levels();

  gfx::light sun;
  sun.type = gfx::light_type::directional;
  sun.diffuse = {0.8f, 0.8f, 0.7f, 1};
  sun.ambient = {0.2f, 0.2f, 0.2f, 1};
  sun.specular = {1, 1, 1, 1};
  sun.direction = {0.3f, -1.0f, 0.5f};
  d.set_light(0, sun);
  d.light_enable(0, true);
  gfx::material m;
  m.diffuse = m.ambient = {1, 1, 1, 1};
  m.specular = {0.5f, 0.5f, 0.5f, 1};
  m.power = 20;
  d.set_material(m);
  d.set_render_state(gfx::rs::specular_enable, 1);
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::exp);
  // Render states carry integers, so the float goes in as its bit pattern. At a distance of 20 the
  // fog factor is exp(-0.05 * 20), about 0.37.
  d.set_render_state(gfx::rs::fog_density, gfx::float_bits::from(0.05f));
  // The same colour as the clear in the loop, so distant triangles fade into the background.
  d.set_render_state(gfx::rs::fog_color, 0xFF8090A0);
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  for (auto s : {gfx::ss::min_filter, gfx::ss::mag_filter, gfx::ss::mip_filter})
    d.set_sampler_state(0, s, gfx::texfilter::linear);
  d.set_texture(0, tex);
  d.set_transform(gfx::ts::view, mat4::look_at_lh({0, 8, -14}, {0, 0, 0}, {0, 1, 0}));
  d.set_transform(gfx::ts::projection, mat4::perspective_fov_lh(pi / 3, 1.0f, 0.5f, 100.0f));
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1);
  d.set_stream_source(0, vb, 0, sizeof(vertex));
  d.set_indices(ib);

  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0, frame = 0;
  for (auto _ : state) {
    d.begin_scene();
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF8090A0, 1.0f, 0);
    // A hundredth of a radian a frame, about 628 frames a turn; only the matrix changes, the
    // vertices stay as uploaded.
    d.set_transform(gfx::ts::world, mat4::rotation_y(0.01f * static_cast<float>(frame++)));
    if (d.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, static_cast<std::uint32_t>(vertices.size()), 0,
                                 triangles) != gfx::ok) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("draw refused");
      break;
    }
    d.end_scene();
    d.read_back_buffer(pixels, width, height);  // waits for the frame
  }
  // The library multiplies the count by the iterations and divides by the time: 10 ms a frame
  // would show as 10 million a second.
  state.counters["triangles_per_second"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Wall time, because waiting for the GPU uses little CPU time and would otherwise go uncounted.
BENCHMARK(fixed_function_triangles)->Unit(benchmark::kMillisecond)->UseRealTime();
