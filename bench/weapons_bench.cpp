// The weapons' benchmarks.
//
// The hits of a busy battle: 23 vehicles of 4 gun stations each step their weapons, 20 of the
// guns keeping a shell in flight low over the 10,000 placed instances of the anchor cells; each
// shell's step point-tests it against the vehicles and the instances through the scene's own
// resolvers, as in the running program (goal: within 0.5 ms a frame).
//
// The weapons alone: a bomb's impact prediction from 5000 m (goal: under 50 us), and the frame
// step of 23 vehicles of 4 gun stations with 20 shells in flight over the world's flat sea bed,
// without the scene's resolvers.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "effects/weapon.h"
#include "scene_graph/frame.h"
#include "scene_lattice.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

constexpr float dt = 1.0f / 60;

// A weapon as a vehicle's station, as stores.cfg's stations are (without a folder to load from).
struct gun_station : weapon_station {
  weapon w;
  void fire() override { w.fire(); }
  bool shot_in_flight() const override { return w.in_flight; }
  void step() override { w.update(); }
};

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

// A 40 mm gun laid just above level; [damage] 0, so that a hit changes nothing between frames.
constexpr const char* gun_cfg =
    "880 [launch_vel] 0.9 [mass] 0.00126 [cross_section] 0.3 [cd0] 12 [time_max] 100000 [max_rounds] "
    "0 [damage] 8 [kill_radius] 0 [fixed_rotation] 0 [fixed_elevation]";

struct battle {
  bench::full_lists lists;
  frame* effects_ptr = nullptr;
  frame** saved_effects = g_scene_proxie.effects_group;
  std::vector<std::unique_ptr<vehicle>> fleet;
  std::vector<gun_station*> guns;

  battle() {
    scene& s = *lists.s;
    scene_proxie& w = g_scene_proxie;
    w.frame_seconds = dt;
    w.sim_seconds = dt;
    effects_ptr = s.effects;
    w.effects_group = &effects_ptr;
    // The scene's resolvers, as the scene installs them.
    w.object_hit_resolver = [&s](const vec3& point, const vec3&, float damage) { return s.resolve_object_hit(point, damage); };
    w.vehicle_hit_resolver = [&s](const vec3& point, vec3& direction, float damage) {
      return s.resolve_vehicle_hit(point, direction, damage);
    };
    frame* model = s.model_frames[0];
    model->attach(new solid(3));
    model->radius = 3;
    // The fleet along the lattice's southern edge, 3 m up, its guns trained north along the rows.
    const float side = 0.9f * s.size_anchor * static_cast<float>(s.num_anchors);
    for (int i = 0; i < vehicle_total; ++i) {
      auto v = std::make_unique<vehicle>();
      create_frame(nullptr, v->mass_frame, "mass_frame");
      create_frame(v->mass_frame, v->body_frame, "body_frame");
      v->mass_frame->radius = 10;
      v->mass_frame->set_position((static_cast<float>(i) + 0.5f) * side / vehicle_total - side / 2, 3, -side / 2);
      v->vehicle_index = i;
      for (int k = 0; k < stations_each; ++k) {
        auto* g = new gun_station;
        g->w.name = "gun";
        g->w.parse_cfg(gun_cfg, "weapon.cfg");
        g->w.build(v->body_frame);
        g->w.base.get()->set_position(static_cast<float>(k) - 1.5f, 0, 0);
        g->w.aim_gama = 0.004f;  // about 0.6 s of flight before the shell meets the ground
        g->w.slew();
        v->stations[v->station_count++] = g;
        guns.push_back(g);
      }
      s.vehicles[static_cast<std::size_t>(i)] = v.get();
      fleet.push_back(std::move(v));
    }
    s.vehicle_count = vehicle_total;
  }
  // Twenty guns keep a shell in flight: one that fell is fired again.
  int keep_flying() {
    int flying = 0;
    for (int i = 0; i < shells; ++i) {
      gun_station* g = guns[static_cast<std::size_t>(i * guns.size() / shells)];
      if (!g->w.in_flight) g->w.fire();
      flying += g->w.in_flight ? 1 : 0;
    }
    return flying;
  }
  ~battle() {
    scene& s = *lists.s;
    fleet.clear();
    s.vehicles.fill(nullptr);
    s.vehicle_count = 0;
    s.hit_changes.clear();
    g_scene_proxie.effects_group = saved_effects;
    g_scene_proxie.object_hit_resolver = nullptr;
    g_scene_proxie.vehicle_hit_resolver = nullptr;
  }
};

// One frame of the battle: every vehicle's weapons step, the shells flying and point-tested.
void BM_battle_hits_full_lists(benchmark::State& state) {
  battle b;
  g_scene_proxie.hit_margin = 2;
  int flying = b.keep_flying();
  for (auto _ : state) {
    for (auto& v : b.fleet) v->step_weapons();
    flying = b.keep_flying();
    benchmark::DoNotOptimize(flying);
  }
  state.counters["instances"] = b.lists.built;
  state.counters["in_flight"] = flying;
}
BENCHMARK(BM_battle_hits_full_lists)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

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
