// Vehicles in the scene. Loading the launch: one vehicle::load of the bundled sample "launch" from
// the laid-out program folder on the record device, every file of its folder read and its models
// loaded, after a first load that filled the folder listings (the caches a running program has).
// Goal: under 50 ms.
// One frame of a scene holding 23 sample vehicles: scene::frame_move on the record device with the
// clock advancing at 60 frames a second, the terrain and the sky left out (their own benchmarks
// time them). Goal: under 4 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace {

using bench::runtime_world;

void BM_LoadTheLaunch(benchmark::State& state) {
  runtime_world world(state);
  if (!world.ok) return;
  auto warm = std::make_unique<vehicle>();
  if (!warm->load("launch", 0)) {
    state.SkipWithError(("the launch does not load from " + std::string(QUELMAR_RUNTIME_DIR)).c_str());
    return;
  }
  for (auto _ : state) {
    auto v = std::make_unique<vehicle>();
    benchmark::DoNotOptimize(v->load("launch", 1));
    state.PauseTiming();
    v.reset();
    g_app.log_text.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTheLaunch)->Unit(benchmark::kMillisecond);

void BM_FrameMoveWithTwentyThreeVehicles(benchmark::State& state) {
  runtime_world world(state);
  if (!world.ok) return;
  scene_proxie& w = g_scene_proxie;
  std::int32_t now = 100000;
  const auto saved_clock = w.clock_source;
  const bool saved_menu = g_app.in_menu, saved_paused = g_app.paused;
  w.clock_source = [&now] { return now; };
  w.origin_x = w.origin_y = w.origin_z = 0;
  g_app.in_menu = g_app.paused = false;
  {
    auto s = std::make_unique<scene>();
    s->reset_frame_lists(true);
    s->frame_steps = {};
    w.managed_group = &s->managed;
    static const char* const samples[] = {"launch", "sloop", "submarine", "car",
                                          "trainer", "helicopter", "autogyro", "balloon"};
    for (int i = 0; i < scene::vehicle_limit; ++i) {
      if (!s->add_vehicle(samples[i % 8])) continue;
      vehicle* v = s->vehicles[static_cast<std::size_t>(s->vehicle_count - 1)];
      // In a row 60 m apart on the water, the aircraft 300 m up.
      const bool afloat = vehicle::is_surface_type(v->type);
      if (v->mass_frame) v->mass_frame->set_position(static_cast<float>(i) * 60, afloat ? 0.0f : 300.0f, 0);
      v->sync_root_element();
    }
    if (s->vehicle_count != scene::vehicle_limit) {
      state.SkipWithError(("the samples do not load from " + std::string(QUELMAR_RUNTIME_DIR)).c_str());
    } else {
      s->attach_camera_to_vehicle(0, 0);
      s->frame_move();
      // The trainer (slot 4) flies: how far it went shows the vehicles were simulated.
      const vec3 start = s->vehicles[4]->mass_frame->get_position();
      int frame = 0;
      for (auto _ : state) {
        now += ++frame % 3 == 0 ? 16 : 17;  // 60 frames a second
        s->frame_move();
      }
      state.counters["vehicles"] = s->vehicle_count;
      state.counters["trainer_moved_m"] = length(s->vehicles[4]->mass_frame->get_position() - start);
    }
    s->clear(true);
    w.managed_group = &world.managed;
  }
  w.clock_source = saved_clock;
  g_app.in_menu = saved_menu;
  g_app.paused = saved_paused;
}
BENCHMARK(BM_FrameMoveWithTwentyThreeVehicles)->Unit(benchmark::kMillisecond);

}  // namespace
