// The CPU side of one mesh draw through the mesh effect, as the scene graph does it for every
// mesh node: matrices, begin, the pass, a subset's colour and texture committed, end. Runs on
// the GL back end (the states are only kept until a draw); needs an X display.
#include <benchmark/benchmark.h>

#include "platform/gfx/effect.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace {

void mesh_effect_draw_cycle(benchmark::State& state) {
  platform::shutdown_windows();
  if (!platform::init_windows(platform::window_backend::sdl)) {
    state.SkipWithError("no X display");
    return;
  }
  platform::register_window_class("bench", platform::default_window_proc, 0);
  platform::wnd w = platform::create_window("bench", "bench", platform::style_overlapped_window, 0, 0, 64, 64);
  auto adapter = gfx::create_adapter(gfx::backend::gl);
  std::unique_ptr<gfx::device> dev;
  gfx::present_params p;
  p.back_buffer_width = p.back_buffer_height = 64;
  p.device_window = w;
  std::unique_ptr<gfx::effect> fx;
  if (!w || !adapter || adapter->create_device(p, 0, dev) != gfx::ok ||
      gfx::effect::create(*dev, platform::resource_text("shaders/mesh.effect"), fx) != gfx::ok) {
    dev.reset();
    platform::shutdown_windows();
    state.SkipWithError("no GL device");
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
  dev.reset();
  platform::shutdown_windows();
}
BENCHMARK(mesh_effect_draw_cycle);

}  // namespace

BENCHMARK_MAIN();
