// The hits of a busy battle: 23 vehicles of 4 stations each step their weapons while 20 shells
// in flight are point-tested against the vehicles and against 10,000 placed instances in the
// anchor cells, as each shell is once a frame.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "scene_lattice.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_effects.h"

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
