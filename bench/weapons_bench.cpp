// The weapons: a bomb's impact prediction from 5000 m (goal: under 50 us), and the frame step of
// 23 vehicles of 4 gun stations with 20 shells in flight over the world's flat sea bed (the
// world's hit resolvers, which the scene installs, are not part of this figure).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "effects/weapon.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

constexpr float dt = 1.0f / 60;

struct bench_world {
  frame effects;
  frame* effects_ptr = &effects;
  bench_world() {
    scene_proxie& w = g_scene_proxie;
    w.frame_seconds = dt;
    w.sim_seconds = dt;
    w.origin_unchanged = true;
    w.effects_group = &effects_ptr;
  }
  ~bench_world() { g_scene_proxie.effects_group = nullptr; }
};

std::unique_ptr<weapon> built(frame& owner, const char* cfg) {
  auto w = std::make_unique<weapon>();
  w->name = "bench";
  w->parse_cfg(cfg, "weapon.cfg");
  w->build(&owner);
  return w;
}

void BM_predict_impact_from_5000m(benchmark::State& state) {
  bench_world world;
  frame owner;
  owner.set_position(0, 5000, 0);
  std::unique_ptr<weapon> bomb = built(owner, "250 [mass] 0.05 [cross_section] 0.5 [cd0]");
  bomb->base.get()->displacement = {0, 0, 150 * dt};
  for (auto _ : state) {
    bomb->predict_impact();
    benchmark::DoNotOptimize(bomb->time_max);
  }
  state.counters["seconds_of_fall"] = bomb->time_max - 3;
}
BENCHMARK(BM_predict_impact_from_5000m)->Unit(benchmark::kMicrosecond);

void BM_step_92_stations_20_shells(benchmark::State& state) {
  bench_world world;
  std::vector<std::unique_ptr<frame>> owners;
  std::vector<std::unique_ptr<weapon>> stations;
  for (int v = 0; v < 23; ++v) {
    owners.push_back(std::make_unique<frame>());
    owners.back()->set_position(static_cast<float>(v) * 200, 2000, 0);
    for (int s = 0; s < 4; ++s)
      stations.push_back(built(*owners.back(), "900 [launch_vel] 20 [mass] 0.005 [cross_section] 0.2 [cd0] "
                                               "1000 [max_rounds] 0 [fixed_rotation] 0 [fixed_elevation]"));
  }
  auto keep_twenty_flying = [&] {
    for (int i = 0; i < 20; ++i)
      if (!stations[static_cast<std::size_t>(i * 4)]->in_flight) stations[static_cast<std::size_t>(i * 4)]->fire();
  };
  keep_twenty_flying();
  for (auto _ : state) {
    for (auto& w : stations) {
      w->slew();
      w->update();
    }
    keep_twenty_flying();
  }
  int flying = 0;
  for (auto& w : stations) flying += w->in_flight;
  state.counters["in_flight"] = flying;
  stations.clear();
}
BENCHMARK(BM_step_92_stations_20_shells)->Unit(benchmark::kMicrosecond);

}  // namespace
