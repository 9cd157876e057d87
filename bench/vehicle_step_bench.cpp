// The vehicle step of a full scene: 23 vehicles, the test track's set over and over, each built
// from its fixture folder by its builder and placed on the track world, stepped once a frame with
// their controls held (engines running, part throttle), and again with every automatic pilot
// engaged. The world's clock is the track's own: 20 ms frames of two 10 ms sub-steps. Goal:
// within 1 ms a frame (6 % of a 16.7 ms frame) either way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "track/track_runner.h"
#include "track/track_world.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/record/vehicle.h"

namespace {

constexpr int scene_vehicles = 23;

// The track's vehicles (each fixture folder once, at its first scenario's start) repeated side by
// side up to the scene's count, engines running at part throttle; with `engaged` every automatic
// pilot flies or steers its vehicle with altitude or speed, heading, ground avoidance and lift.
bool build_scene(track::track_session& session, const std::vector<std::string>& folders,
                 const std::vector<track::placement>& places, bool engaged, benchmark::State& state) {
  for (int i = 0; i < scene_vehicles; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) % folders.size();
    track::placement p = places[k];
    p.z += 300.0f * static_cast<float>(i / static_cast<int>(folders.size()));  // side by side, apart
    vehicle* v = session.add_vehicle(folders[k], p);
    if (!v) {
      state.SkipWithError(("the fixture " + folders[k] + " does not build").c_str());
      return false;
    }
    v->engine_on = 1;
    v->throttle = v->type == vehicle_type::boat ? 0.75f : 0.5f;
    if (engaged) {
      v->auto_pilot = 1;
      v->ap_flags = autopilot::hold_altitude | autopilot::hold_heading | autopilot::avoid | autopilot::seek_lift;
      v->ap_heading += 0.5f;  // a turn to fly
    }
  }
  return true;
}

void step_scene(benchmark::State& state, bool engaged) {
  std::vector<std::string> folders;
  std::vector<track::placement> places;
  for (const track::scenario& s : track::scenarios()) {
    if (std::find(folders.begin(), folders.end(), s.folder) != folders.end()) continue;
    folders.push_back(s.folder);
    places.push_back(s.start);
  }
  track::track_session session(QUELMAR_FIXTURES, folders);
  if (!build_scene(session, folders, places, engaged, state)) return;
  for (auto _ : state) {
    for (const auto& v : session.vehicles()) v->step();
    session.world().advance();
  }
  state.counters["vehicles"] = static_cast<double>(session.vehicles().size());
}

void BM_VehicleStepOfTwentyThreeVehicles(benchmark::State& state) { step_scene(state, false); }
BENCHMARK(BM_VehicleStepOfTwentyThreeVehicles)->Unit(benchmark::kMicrosecond);

void BM_VehicleStepOfTwentyThreeVehiclesUnderTheirAutomaticPilots(benchmark::State& state) { step_scene(state, true); }
BENCHMARK(BM_VehicleStepOfTwentyThreeVehiclesUnderTheirAutomaticPilots)->Unit(benchmark::kMicrosecond);

}  // namespace
