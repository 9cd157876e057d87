// The CPU side of one mesh draw through the mesh effect, as the scene graph does it for every
// mesh node: matrices, begin, the pass, a subset's colour and texture committed, end. Runs on
// the GL back end (the states are only kept until a draw); needs an X display.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"

namespace {

void mesh_effect_draw_cycle(benchmark::State& state) {
  bench::gl_device gl(state, 64);
  if (!gl) return;
  gfx::device* dev = gl.dev.get();
  std::unique_ptr<gfx::effect> fx;
  if (gfx::effect::create(*dev, platform::resource_text("shaders/mesh.effect"), fx) != gfx::ok) {
    state.SkipWithError("the mesh effect did not build");
    return;
  }
  gfx::texture_ptr texture;
  dev->create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, texture);
  gfx::effect_handle wvp = fx->parameter_by_name("g_mWorldViewProjection"), world = fx->parameter_by_name("g_mWorld"),
                     colour = fx->parameter_by_name("MaterialColor"), mesh = fx->parameter_by_name("g_MeshTexture");
  fx->set_technique("MeshUseShadow");
  mat4 m = mat4::translation(1, 2, 3);
  for (auto _ : state) {
    fx->set_matrix(wvp, m);
    fx->set_matrix(world, m);
    fx->commit_changes();
    unsigned passes = 0;
    fx->begin(passes);
    fx->begin_pass(0);
    fx->set_vector(colour, vec4{1, 1, 1, 1});
    fx->set_texture(mesh, texture);
    fx->commit_changes();
    fx->end_pass();
    fx->end();
  }
  fx.reset();
  texture.reset();
}
BENCHMARK(mesh_effect_draw_cycle);

}  // namespace
