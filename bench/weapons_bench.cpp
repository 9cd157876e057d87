// The weapons' benchmarks.
//
// The hits of a busy battle: 23 vehicles of 4 stations each step their weapons while 20 shells
// in flight are point-tested against the vehicles and against 10,000 placed instances in the
// anchor cells, as each shell is once a frame.
//
// The weapons: a bomb's impact prediction from 5000 m (goal: under 50 us), and the frame step of
// 23 vehicles of 4 gun stations with 20 shells in flight over the world's flat sea bed (the
// world's hit resolvers, which the scene installs, are not part of this figure).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "effects/weapon.h"
#include "scene_graph/frame.h"
#include "scene_lattice.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_effects.h"
#include "world/scene_proxie.h"

namespace {

// A station whose own step is left out: what is timed is the vehicle's step round it.
struct idle_station : weapon_station {};

// The placed model's solid: a sphere round the model's origin answering the point test, as a
// mesh's faces would (the shared model is placed at each copy before its test).
struct solid : frame {
  explicit solid(float size) {
    radius = size;
    owned = true;
  }
  bool hit_point(float x, float y, float z, frame*& hit) override {
    const vec3 at = parent ? parent->get_position() : get_position();
    if (distance(at, {x, y, z}) > radius + g_scene_proxie.hit_margin) return false;
    hit = this;
    return true;
  }
};

constexpr int vehicle_total = 23, stations_each = 4, shells = 20;

struct battle {
  bench::full_lists lists;
  std::vector<std::unique_ptr<vehicle>> fleet;
  std::array<vec3, shells> shell_points{};

  battle() {
    scene& s = *lists.s;
    frame* model = s.model_frames[0];
    model->attach(new solid(3));
    model->radius = 3;
    for (int i = 0; i < vehicle_total; ++i) {
      auto v = std::make_unique<vehicle>();
      create_frame(nullptr, v->mass_frame, "mass_frame");
      create_frame(v->mass_frame, v->body_frame, "body_frame");
      v->mass_frame->radius = 10;
      // Out at sea beyond the lattice, where the shells pass by.
      v->mass_frame->set_position(5000 + 100 * static_cast<float>(i), 0, 5000);
      v->vehicle_index = i;
      for (int k = 0; k < stations_each; ++k) v->stations[v->station_count++] = new idle_station;
      s.vehicles[static_cast<std::size_t>(i)] = v.get();
      fleet.push_back(std::move(v));
    }
    s.vehicle_count = vehicle_total;
    // Half the shells at placed instances, half between them.
    int n = 0;
    for (frame* f : s.instance_frames) {
      if (!f || n >= shells / 2) continue;
      const vec3 p = f->get_position();
      shell_points[static_cast<std::size_t>(n)] = p;
      shell_points[static_cast<std::size_t>(n + shells / 2)] = p + vec3{7, 1, 7};
      ++n;
    }
  }
  ~battle() {
    scene& s = *lists.s;
    s.vehicles.fill(nullptr);
    s.vehicle_count = 0;
    s.hit_changes.clear();
  }
};

// One frame of the battle: every vehicle's weapons step, and each shell's two point tests
// (damage 0, so that nothing changes between frames).
void BM_battle_hits_full_lists(benchmark::State& state) {
  battle b;
  scene& s = *b.lists.s;
  g_scene_proxie.hit_margin = 2;
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (auto& v : b.fleet) v->step_weapons();
    for (const vec3& p : b.shell_points) {
      vec3 direction{0, 0, 1};
      hits += s.resolve_vehicle_hit(p, direction, 0) ? 1 : 0;
      hits += s.resolve_object_hit(p, 0) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["instances"] = b.lists.built;
  state.counters["object_hits"] = hits;
}
BENCHMARK(BM_battle_hits_full_lists)->Unit(benchmark::kMicrosecond);

}  // namespace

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
