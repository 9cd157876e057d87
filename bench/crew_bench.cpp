// Crew animation. One frame of vehicle::animate_crew for the sloop's two crew figures (helmsman
// steering, trimmer working the sheets) plus the trainer's seated pilot (hand on the stick), the
// vehicles loaded from the laid-out program folder, every frame a control moving. Goal: under 20 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench_support.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

void BM_AnimateCrewSloopAndTrainer(benchmark::State& state) {
  bench::runtime_world world(state);
  if (!world.ok) return;
  const std::int32_t saved_now = g_scene_proxie.now_ms;
  const float saved_frame = g_scene_proxie.frame_seconds;
  g_scene_proxie.frame_seconds = 1.0f / 60;
  vehicle sloop, trainer;
  if (!sloop.load("sloop", 0) || !trainer.load("trainer", 1) || sloop.crew_count < 2 || !trainer.pilot_model) {
    state.SkipWithError(("the sloop's crew or the trainer's pilot do not load from " +
                         std::string(QUELMAR_RUNTIME_DIR)).c_str());
    return;
  }
  sloop.visible = trainer.visible = 1;
  std::int32_t now = 100000;
  int frame_count = 0;
  for (auto _ : state) {
    now += ++frame_count % 3 == 0 ? 16 : 17;  // 60 frames a second
    g_scene_proxie.now_ms = now;
    const float t = 0.001f * static_cast<float>(now);
    sloop.stick_x = std::sin(t);
    sloop.main_sail_angle = std::sin(0.3f * t);
    trainer.stick_x = trainer.stick_x_lag = std::sin(1.3f * t);
    trainer.stick_y = trainer.stick_y_lag = std::cos(t);
    sloop.animate_crew();
    trainer.animate_crew();
  }
  state.counters["figures"] = sloop.crew_count + 1;
  g_scene_proxie.now_ms = saved_now;
  g_scene_proxie.frame_seconds = saved_frame;
}
BENCHMARK(BM_AnimateCrewSloopAndTrainer)->Unit(benchmark::kMicrosecond);

}  // namespace
