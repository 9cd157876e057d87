// The NMEA output's collection: one pass of 23 vessels, the table filled from the vehicles and
// the world, then the own vessel's seven switched-on sentences and the 22 other vessels' AIS
// messages 1 and 5, every line checksummed. Goal: under 50 us.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "net/nmea_output.h"
#include "scene/scene_nmea.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

void BM_NmeaPassOfTwentyThreeVessels(benchmark::State& state) {
  std::vector<std::unique_ptr<vehicle>> owned;
  std::vector<vehicle*> vehicles;
  for (int i = 0; i < 23; ++i) {
    auto v = std::make_unique<vehicle>();
    std::snprintf(v->name, sizeof v->name, "vessel number %d of the bay", i);
    v->vehicle_index = i;
    create_frame(nullptr, v->mass_frame, "mass_frame");
    v->mass_frame->set_position(static_cast<float>(i) * 60, 0, static_cast<float>(i % 5) * -40);
    v->velocity = {0.5f * static_cast<float>(i), 0, 3.0f - 0.3f * static_cast<float>(i)};
    vehicles.push_back(v.get());
    owned.push_back(std::move(v));
  }
  nmea_vessel_table table;
  nmea_server server;
  server.set_switches(127);
  std::string pass;
  for (auto _ : state) {
    fill_nmea_vessels(table, vehicles, vehicles[0], g_scene_proxie);
    pass.clear();
    server.build_pass(table, pass);
    benchmark::DoNotOptimize(pass.data());
  }
  state.counters["bytes"] = static_cast<double>(pass.size());
}
BENCHMARK(BM_NmeaPassOfTwentyThreeVessels)->Unit(benchmark::kMicrosecond);

}  // namespace
