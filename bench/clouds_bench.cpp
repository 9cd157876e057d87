// One frame step of the cloud field at its full 4096 puffs, with the distance sort every frame
// (the clock moves past the sort time each iteration) and the camera moving through the field.
#include <benchmark/benchmark.h>

#include <memory>

#include "environment/clouds.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

namespace {

void clouds_frame_move_4096(benchmark::State& state) {
  scene_proxie& w = g_scene_proxie;
  mat4 camera = mat4::identity();
  w.camera_world = &camera;
  w.set_wind(5, 1);
  w.sim_seconds = 0.02f;
  seed_rand15(1);
  auto field = std::make_unique<clouds>();
  field->scatter_puffs(25000);
  field->build_puff_quad(400);
  field->set_cover(1);  // (50000 / 400)^2 x 1 is clamped to 4096
  if (field->puff_count != clouds::capacity) {
    state.SkipWithError("the field is not full");
    return;
  }
  std::int32_t now = 0;
  for (auto _ : state) {
    now += 250;
    w.now_ms = now;
    camera.m[3][0] += 30;
    field->frame_move();
    benchmark::DoNotOptimize(field->puffs[0].distance);
  }
  w.camera_world = nullptr;
}
BENCHMARK(clouds_frame_move_4096);

}  // namespace
