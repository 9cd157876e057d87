// One grid-mode sea pass on the GL back end as the water surface draws it: the far grid and
// the 961 near patches of the default reach through the water effect, the frame finished by a
// read-back. Needs an X display.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "environment/sea.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"
#include "world/scene_proxie.h"

namespace {

void BM_GridSeaPass(benchmark::State& state) {
  bench::gl_device gl(state, 128);
  if (!gl) return;
  // The application's device is lent by the bench holder for the run; gl.dev stays empty until the
  // last statement moves it back.
  g_app.device = std::move(gl.dev);
  scene_proxie& w = g_scene_proxie;
  mat4 camera = mat4::look_at_lh({0, 10, 0}, {0, 0, 100}, {0, 1, 0});
  mat4 camera_world;
  inverse(camera, camera_world);
  // The proxy holds only a pointer to this local matrix, so it must be nulled before the function
  // returns.
  w.camera_world = &camera_world;
  {
    // The inner scope destroys the sea while the application still holds the device.
    auto s = std::make_unique<sea>();
    std::unique_ptr<gfx::effect> fx;
    if (gfx::effect::create(*g_app.device, platform::resource_text("shaders/water.effect"), fx) != gfx::ok ||
        !s->create()) {
      // No early return here: the failure path must also pass through the clean-up below.
      state.SkipWithError("the water effect or the sea did not build");
    } else {
      s->worker.stop();
      wave_inputs in;
      in.wave_time = 5;
      in.cell_size = s->cell_size;
      in.swelling = s->swelling;
      in.wind_speed = 8;
      in.wind_beta = 0.4f;
      in.frame_seconds = 0.02f;
      // The waves are synthesised once, before timing, so the loop measures drawing and read-back
      // without the synthesis.
      s->waves.synthesize(in);
      s->fill_wave_patch();
      w.water_effect.effect = std::move(fx);
      w.water_effect.get_handles();
      gfx::device& d = *g_app.device;
      d.set_transform(gfx::ts::view, camera);
      d.set_transform(gfx::ts::projection, mat4::perspective_fov_lh(1.0f, 1.0f, 0.5f, 20000));
      gfx::effect& e = *w.water_effect.effect;
      e.set_technique("ShadedScene");
      std::vector<std::uint32_t> pixels;
      int width = 0, height = 0;
      for (auto _ : state) {
        d.begin_scene();
        d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
        unsigned passes = 0;
        e.begin(passes);
        e.begin_pass(0);
        s->draw_grid();
        e.end_pass();
        e.end();
        d.end_scene();
        // GL may queue commands; without reading the pixels back, the loop could time little more
        // than their submission.
        d.read_back_buffer(pixels, width, height);
        benchmark::DoNotOptimize(pixels.data());
      }
      // A square of rings round a centre patch: a ring_count of 15 gives 31 x 31 = 961.
      state.counters["patches"] = static_cast<double>((2 * s->ring_count + 1) * (2 * s->ring_count + 1));
      state.counters["triangles"] = static_cast<double>(s->indices_drawn / 3);
    }
    // The global would otherwise keep the effect beyond the device that created it.
    w.water_effect = ::water_effect{};
  }
  w.camera_world = nullptr;
  gl.dev = std::move(g_app.device);
}
BENCHMARK(BM_GridSeaPass)->Unit(benchmark::kMillisecond);

}  // namespace
