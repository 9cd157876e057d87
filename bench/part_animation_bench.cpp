// Part animation. One tick of vehicle::animate_parts on a model with every one of the 140 slots
// filled (engines, rotors, sails, gear and doors all moving; every call a tick). Goal: under 20 us.
// One frame of the 23 sample vehicles' part animation: each loaded from the laid-out program
// folder, animated on a world clock advancing at 60 frames a second (so a tick every other frame
// at most, as in the running program). Goal: under 0.3 ms per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The world clock's time and frame as the benchmark sets them; put back at the end.
struct bench_clock {
  std::int32_t saved_now = g_scene_proxie.now_ms;
  float saved_frame = g_scene_proxie.frame_seconds, saved_sim = g_scene_proxie.sim_seconds;
  bench_clock() {
    g_scene_proxie.frame_seconds = 1.0f / 60;
    g_scene_proxie.sim_seconds = 1.0f / 60;
  }
  ~bench_clock() {
    g_scene_proxie.now_ms = saved_now;
    g_scene_proxie.frame_seconds = saved_frame;
    g_scene_proxie.sim_seconds = saved_sim;
  }
};

void BM_AnimateEverySlot(benchmark::State& state) {
  bench_clock clock;
  vehicle v;
  create_frame(nullptr, v.mass_frame, "mass_frame");
  create_frame(v.mass_frame, v.body_frame, "body_frame");
  hierarchy* model = nullptr;
  create_hierarchy(v.body_frame, model);
  v.model = model;
  for (int i = 0; i < vehicle::part_slots; ++i) {
    mesh* m = nullptr;
    create_mesh(model, m);
    m->set_name(("part" + std::to_string(i)).c_str());
    m->set_position(static_cast<float>(i % 7) - 3, 0, static_cast<float>(i % 5) - 2);
    v.part_frames[i] = m;
  }
  v.type = vehicle_type::airplane;
  v.has_sails = 1;
  v.init_part_frames();
  v.engine_on = 1;
  v.rpm = 2400, v.rpm1 = 2400, v.rpm2 = 2400, v.rotor_speed = 30;
  v.throttle = 0.8f, v.aileron_anim = 0.2f, v.elevator_anim = -0.1f, v.rudder_anim = 0.1f;
  v.flaps = 2, v.spoilers = 3, v.doors_open = v.sweeps_open = v.folding_on = 1;
  v.on_ground = 1, v.water_speed = 12, v.main_sail = v.jib_sail = 1, v.main_sail_angle = 0.4f;
  std::int32_t now = 100000;
  for (auto _ : state) {
    now += 30;
    g_scene_proxie.now_ms = now;
    v.animate_parts();
  }
  state.counters["slots"] = vehicle::part_slots;
}
BENCHMARK(BM_AnimateEverySlot)->Unit(benchmark::kMicrosecond);

void BM_AnimateTheSampleVehicles(benchmark::State& state) {
  bench::runtime_world world(state);
  if (!world.ok) return;
  bench_clock clock;
  static const char* const samples[] = {"launch", "sloop", "submarine", "car",
                                        "trainer", "helicopter", "autogyro", "balloon"};
  std::vector<std::unique_ptr<vehicle>> fleet;
  int parts = 0;
  for (int i = 0; i < 23; ++i) {
    auto v = std::make_unique<vehicle>();
    if (!v->load(samples[i % 8], i)) {
      state.SkipWithError(("the samples do not load from " + std::string(QUELMAR_RUNTIME_DIR)).c_str());
      return;
    }
    v->engine_on = 1;
    v->rpm = 2000, v->rotor_speed = 25, v->throttle = 0.7f, v->stick_x_lag = 0.3f;
    for (const frame* f : v->part_frames) parts += f != nullptr;
    fleet.push_back(std::move(v));
  }
  std::int32_t now = 100000;
  int frame_count = 0;
  for (auto _ : state) {
    now += ++frame_count % 3 == 0 ? 16 : 17;  // 60 frames a second
    g_scene_proxie.now_ms = now;
    for (auto& v : fleet) v->animate_parts();
  }
  state.counters["vehicles"] = static_cast<double>(fleet.size());
  state.counters["parts"] = parts;
  fleet.clear();
}
BENCHMARK(BM_AnimateTheSampleVehicles)->Unit(benchmark::kMicrosecond);

}  // namespace
