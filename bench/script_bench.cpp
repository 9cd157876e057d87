// One frame of scripts: script::step of 23 vehicles that all engage each other (each looks over
// the whole table, steers at its last target and tries its two stations on every one within
// firing range). Goal: under 30 us a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

constexpr int vehicle_count = 23;

// A gun firing salvoes and a guided launcher, never pointing at a surface target, so that every
// target costs the aim and the pointing test.
class bench_station : public weapon_station {
 public:
  explicit bench_station(bool guided) : guided_(guided) {}
  bool is_automatic() const override { return !guided_; }
  bool is_guided() const override { return guided_; }
  bool get_target_angles(float& azimuth, float& elevation) override {
    azimuth = elevation = 1;
    return true;
  }

 private:
  bool guided_;
};

struct engaging_fleet {
  std::vector<std::unique_ptr<vehicle>> owned;
  std::vector<std::unique_ptr<script>> scripts;
  std::vector<std::unique_ptr<weapon_station>> stations;
  std::vector<vehicle*> table;
  script_world saved_world = g_script_world;
  script_vehicle_operations saved_ops = g_script_vehicle_operations;

  engaging_fleet() {
    g_script_vehicle_operations = {};
    for (int i = 0; i < vehicle_count; ++i) {
      auto v = std::make_unique<vehicle>();
      create_frame(nullptr, v->mass_frame, "mass_frame");
      create_frame(v->mass_frame, v->body_frame, "body_frame");
      // On a circle of 2 km, every third one afloat, the others flying; two sides.
      const float a = 6.2831853f * static_cast<float>(i) / vehicle_count;
      v->mass_frame->set_position(2000 * std::sin(a), i % 3 == 0 ? 0.0f : 500.0f, 2000 * std::cos(a));
      v->in_water = i % 3 == 0 ? 1 : 0;
      v->side = 1 + i % 2;
      v->velocity = {10, 0, 20};
      v->altitude = i % 3 == 0 ? 0.0f : 500.0f;
      for (int k = 0; k < 2; ++k) {
        stations.push_back(std::make_unique<bench_station>(k == 1));
        v->stations[k] = stations.back().get();
      }
      v->station_count = 2;
      auto s = std::make_unique<script>();
      s->load_text("bench.txt", "engage all all range 5 fire 3\nuntil time 600\nstay\n");
      table.push_back(v.get());
      owned.push_back(std::move(v));
      scripts.push_back(std::move(s));
    }
    g_script_world.vehicles = [this] { return std::span<vehicle* const>(table); };
    g_script_world.runways = {};
  }
  ~engaging_fleet() {
    for (auto& v : owned) {
      v->station_count = 0;
      v->stations[0] = v->stations[1] = nullptr;
    }
    g_script_world = saved_world;
    g_script_vehicle_operations = saved_ops;
  }
};

void BM_ScriptStepEngaging(benchmark::State& state) {
  engaging_fleet fleet;
  const float saved_dt = g_scene_proxie.sim_seconds;
  g_scene_proxie.sim_seconds = 0.001f;  // the stay lasts the whole run
  // Into the stay, which engages every frame.
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < vehicle_count; ++i) fleet.scripts[i]->step(*fleet.owned[i]);
  for (auto _ : state) {
    for (int i = 0; i < vehicle_count; ++i) fleet.scripts[i]->step(*fleet.owned[i]);
    benchmark::DoNotOptimize(fleet.owned[0]->ap_heading);
  }
  if (fleet.owned[0]->engage_mode == 0) state.SkipWithError("the vehicles do not engage");
  g_scene_proxie.sim_seconds = saved_dt;
}
BENCHMARK(BM_ScriptStepEngaging)->Unit(benchmark::kMicrosecond);

}  // namespace
