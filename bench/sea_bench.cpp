// The sea's per-frame work: one wave frame (evolution, three transforms, normals and foam) on
// one thread at N = 128, its normal-and-foam pass, and the two mesh fills that copy a frame into
// the vertex buffer; FFTW's three transforms alone give the machine's yardstick. The wave frame's
// goal is against it: at most 3 x BM_ThreeTransformsAlone on the same machine (2.2-2.7 x today),
// as an absolute figure moves with the machine and its load.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <algorithm>
#include <memory>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "platform/gfx/device.h"
#include "world/scene_proxie.h"

namespace {

wave_inputs inputs_of(const sea& s, float t) {
  wave_inputs in;
  in.wave_time = t;
  in.cell_size = s.cell_size;
  in.swelling = s.swelling;
  in.wind_speed = 8;
  in.wind_beta = 0.4f;
  in.frame_seconds = 0.02f;
  return in;
}

void BM_WaveFrame(benchmark::State& state) {
  auto s = std::make_unique<sea>();
  if (!s->waves.make_plan()) {
    state.SkipWithError("no FFTW plan");
    return;
  }
  s->reset_waves(true);
  float t = 0;
  for (auto _ : state) {
    s->waves.synthesize(inputs_of(*s, t));
    t += 0.02f;
    benchmark::DoNotOptimize(s->waves.height(17, 33));
  }
}
BENCHMARK(BM_WaveFrame)->Unit(benchmark::kMicrosecond);

// A sea with its buffers on a record device (the fills write memory, as on GL before upload).
struct created_sea {
  std::unique_ptr<sea> s;
  explicit created_sea(benchmark::State& state, bool grid) {
    auto adapter = gfx::create_adapter(gfx::backend::record);
    gfx::present_params p;
    p.back_buffer_width = p.back_buffer_height = 64;
    if (!adapter || adapter->create_device(p, 0, g_app.device) != gfx::ok) {
      state.SkipWithError("no record device");
      return;
    }
    s = std::make_unique<sea>();
    s->grid_mode = grid;
    if (!s->create()) {
      state.SkipWithError("sea not created");
      s.reset();
      return;
    }
    s->worker.stop();  // the fills alone, no frame in flight
    s->waves.synthesize(inputs_of(*s, 5));
  }
  ~created_sea() {
    s.reset();
    g_app.device.reset();
  }
};

void BM_FillWavePatch(benchmark::State& state) {
  created_sea c(state, true);
  if (!c.s) return;
  for (auto _ : state) c.s->fill_wave_patch();
  state.counters["vertices"] = c.s->patch_vertex_count;
}
BENCHMARK(BM_FillWavePatch)->Unit(benchmark::kMicrosecond);

void BM_FillAdaptiveMesh(benchmark::State& state) {
  mat4 camera = mat4::identity();
  camera.m[3][1] = 5;
  g_scene_proxie.camera_world = &camera;
  g_scene_proxie.camera_altitude = 5;
  {
    created_sea c(state, false);
    if (c.s) {
      c.s->fill_adaptive_mesh();  // the rebuild for this camera height, outside the loop
      for (auto _ : state) c.s->fill_adaptive_mesh();
      state.counters["vertices"] = c.s->adaptive_vertex_count;
    }
  }
  g_scene_proxie.camera_world = nullptr;
}
BENCHMARK(BM_FillAdaptiveMesh)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The normal-and-foam pass alone.
void BM_NormalsAndFoam(benchmark::State& state) {
  auto s = std::make_unique<sea>();
  if (!s->waves.make_plan()) {
    state.SkipWithError("no FFTW plan");
    return;
  }
  s->reset_waves(true);
  s->waves.synthesize(inputs_of(*s, 3));
  for (auto _ : state) s->waves.compute_normals_and_foam(inputs_of(*s, 3));
}
BENCHMARK(BM_NormalsAndFoam)->Unit(benchmark::kMicrosecond);

// The yardstick: FFTW's three 128 x 128 complex-to-real transforms of a frame, nothing else.
void BM_ThreeTransformsAlone(benchmark::State& state) {
  double* a = fftw_alloc_real(128 * 130);
  std::fill(a, a + 128 * 130, 0.25);
  fftw_plan p = fftw_plan_dft_c2r_2d(128, 128, reinterpret_cast<fftw_complex*>(a), a, FFTW_ESTIMATE);
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) fftw_execute_dft_c2r(p, reinterpret_cast<fftw_complex*>(a), a);
    benchmark::DoNotOptimize(a[5]);
  }
  fftw_destroy_plan(p);
  fftw_free(a);
}
BENCHMARK(BM_ThreeTransformsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
