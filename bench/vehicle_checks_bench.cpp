// The checks that run around every vehicle's physics each frame: sample_environment before it and
// check_crash after it, for a full scene of 23 vehicles of every type on a fake world (flat ground
// beside still water, a steady wind, a deck), at 60 frames a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/support/fake_physics_world.h"
#include "../tests/support/vehicle_frames.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

void bm_vehicle_checks(benchmark::State& state) {
  fake_physics_world w;
  w.steps = 2;
  w.step_seconds = 1.0f / 120;
  w.real_seconds = 1.0f / 60;
  w.ground = -20;
  w.wind = {3, 0, 4};
  w.decks.push_back({-50, -50, 50, 50, 4, {2, 0, 1}});
  std::vector<std::unique_ptr<vehicle>> fleet;
  for (int i = 0; i < 23; ++i) {
    auto v = std::make_unique<vehicle>();
    std::snprintf(v->name, sizeof v->name, "vehicle %d", i);
    give_frames(*v);
    v->type = i % 13;
    v->vehicle_index = i;
    v->root_element = new element;
    v->root_element->kind = element_kind::body;
    v->has_engine = v->engine_on = 1;
    v->twin_engines = i % 3 == 0;
    v->throttle = 0.7f;
    v->stick_x = 0.3f;
    v->velocity = {5, -1, 20};
    v->mass_frame->set_orientation(0.1f * static_cast<float>(i), 0.05f, 0.02f);
    v->mass_frame->set_position(40.0f * static_cast<float>(i - 11), 2 + 30.0f * static_cast<float>(i % 4), 10);
    fleet.push_back(std::move(v));
  }
  for (auto _ : state) {
    for (auto& v : fleet) {
      v->sample_environment(w);
      v->check_crash(w);
    }
    w.now += 17;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 23);
}
BENCHMARK(bm_vehicle_checks)->Unit(benchmark::kMicrosecond);

}  // namespace
