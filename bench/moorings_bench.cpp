// The deck under a point: scene::find_deck_under in a scene of 24 vehicles, four of them ships
// with decks, at points spread over the ships and the water between them (the physics asks every
// sub-step of every contact point). Goal: under 1 us a query.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// 24 vehicles 100 m apart in a row; every sixth one a 40 m by 10 m ship with a deck 3 m up.
struct deck_scene {
  std::unique_ptr<scene> s = std::make_unique<scene>();
  std::vector<std::unique_ptr<vehicle>> owned;

  deck_scene() {
    for (int i = 0; i < scene::max_vehicles; ++i) {
      auto v = std::make_unique<vehicle>();
      create_frame(nullptr, v->mass_frame, "mass_frame");
      create_frame(v->mass_frame, v->body_frame, "body_frame");
      v->mass_frame->set_position(100.0f * static_cast<float>(i), 0, 0);
      v->body_frame->box_min = {-5, -2, -20};
      v->body_frame->box_max = {5, 4, 20};
      v->body_frame->radius = 21;
      v->has_deck = i % 6 == 0 ? 1 : 0;
      v->deck_alt = 3;
      s->vehicles[static_cast<std::size_t>(i)] = v.get();
      owned.push_back(std::move(v));
    }
    s->vehicle_count = scene::max_vehicles;
  }
  ~deck_scene() {
    s->vehicles.fill(nullptr);
    s->vehicle_count = 0;
  }
};

void BM_FindDeckUnder(benchmark::State& state) {
  deck_scene world;
  const int saved_stepping = g_scene_proxie.stepping_vehicle;
  g_scene_proxie.stepping_vehicle = 3;
  // Points on the decks, beside them and far out, in turn.
  std::vector<vec3> points;
  for (int i = 0; i < 64; ++i) points.push_back({37.5f * static_cast<float>(i), 0, static_cast<float>(i % 7) * 6 - 18});
  std::size_t k = 0;
  int found = 0;
  for (auto _ : state) {
    const vec3& p = points[k++ % points.size()];
    float height = -100;
    found += world.s->find_deck_under(p.x, p.z, height) ? 1 : 0;
    benchmark::DoNotOptimize(height);
  }
  benchmark::DoNotOptimize(found);
  g_scene_proxie.stepping_vehicle = saved_stepping;
  g_scene_proxie.deck_vehicle = 0;
}
BENCHMARK(BM_FindDeckUnder);

}  // namespace
