// The vehicle step of a full scene: 23 vehicles, the test track's set over and over, each built
// from its fixture folder by its builder and placed on the track world, stepped once a frame with
// their controls held (engines running, part throttle). The world's clock is the track's own:
// 20 ms frames of two 10 ms sub-steps. Goal: within 1 ms a frame (6 % of a 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "track/track_runner.h"
#include "track/track_world.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int scene_vehicles = 23;

void BM_VehicleStepOfTwentyThreeVehicles(benchmark::State& state) {
  std::vector<std::string> folders;
  std::vector<track::placement> places;
  for (const track::scenario& s : track::scenarios()) {
    folders.push_back(s.folder);
    places.push_back(s.start);
  }
  track::track_session session(QUELMAR_FIXTURES, folders);
  for (int i = 0; i < scene_vehicles; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) % folders.size();
    track::placement p = places[k];
    p.z += 300.0f * static_cast<float>(i / static_cast<int>(folders.size()));  // side by side, apart
    vehicle* v = session.add_vehicle(folders[k], p);
    if (!v) {
      state.SkipWithError(("the fixture " + folders[k] + " does not build").c_str());
      return;
    }
    v->engine_on = 1;
    v->throttle = v->type == vehicle_type::boat ? 0.75f : 0.5f;
  }
  for (auto _ : state) {
    for (const auto& v : session.vehicles()) v->step();
    session.world().advance();
  }
  state.counters["vehicles"] = static_cast<double>(session.vehicles().size());
}
BENCHMARK(BM_VehicleStepOfTwentyThreeVehicles)->Unit(benchmark::kMicrosecond);

}  // namespace
