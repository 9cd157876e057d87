// The test track: scenarios that build a vehicle from a folder with its type's builder, place it
// on the track world, drive it through the vehicle step by a scripted control sequence, record
// its track and judge it against expectations worked out from its own physical values. The
// command-line tool test_track prints what a run gives; the test suite asserts it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "vehicle/build/vehicle_build.h"

class vehicle;

namespace track {

class track_world;

// One line of a run's track, every 0.2 s.
struct sample {
  float time = 0;  // s since the start
  vec3 position{0, 0, 0};
  vec3 velocity{0, 0, 0};
  float heading = 0, pitch = 0, roll = 0;  // radians, as the vehicle samples them
  float speed = 0;                         // along the body's forward axis
  float height = 0;                        // above the ground or the water under it
  bool on_ground = false, in_water = false, crashed = false;
};

// The outcome of one expectation: what was measured against the bound it had to meet.
struct verdict {
  std::string expectation;
  bool passed = false;
  double measured = 0;
  double bound = 0;
};

// What a scenario's script sees each frame and may act on.
struct frame_state {
  vehicle& v;
  track_world& world;
  float time;  // s since the start
};

// Where and how a scenario starts.
struct placement {
  float x = 0, z = 0;  // west of x = 0 is land, east of it water
  float height = 0;    // above the surface; 0 stands or floats at rest
  float heading = 0;   // radians, 0 north
  float speed = 0;     // airborne: along the heading, m/s
};

// A scenario's expectations: each adds one verdict.
class judge {
 public:
  void at_least(const std::string& what, double measured, double bound);
  void at_most(const std::string& what, double measured, double bound);
  void holds(const std::string& what, bool condition);
  const std::vector<verdict>& verdicts() const { return verdicts_; }

 private:
  std::vector<verdict> verdicts_;
};

struct scenario {
  std::string name;
  std::string folder;  // under "vehicles" of the fixtures folder
  placement start;
  vec3 wind{0, 0, 0};  // m/s, world axes
  // A ridge across the land (track_world::set_ridge): its crest's z and height; 0 none.
  float ridge_z = 0, ridge_height = 0;
  bool real_effects = false;  // a rotor's torque turns its body
  float seconds = 30;
  // The scripted controls, before each frame's step.
  std::function<void(frame_state&)> drive;
  // The expectations over the whole run, from the vehicle's own values.
  std::function<void(const vehicle&, const std::vector<sample>&, judge&)> expect;
};

// Vehicles of the fixtures on the track world: each folder is copied into a program folder of
// the session's own first, so nothing is written beside the fixtures. The vehicles, the world
// and the folder go with the session; the program's globals come back as they were.
class track_session {
 public:
  // `fixtures` holds "vehicles"; `folders` are the vehicle folders the session may build.
  track_session(const std::string& fixtures, const std::vector<std::string>& folders);
  ~track_session();
  track_session(const track_session&) = delete;
  track_session& operator=(const track_session&) = delete;

  track_world& world() { return *world_; }
  // Builds the vehicle of a folder with its type's builder and puts it at its start; null when
  // it does not load or build.
  vehicle* add_vehicle(const std::string& folder, const placement& start);
  const std::vector<std::unique_ptr<vehicle>>& vehicles() const { return vehicles_; }

 private:
  std::string path_;
  std::unique_ptr<track_world> world_;
  vehicle_build_services saved_services_;
  std::vector<std::unique_ptr<vehicle>> vehicles_;
};

struct run_result {
  std::string scenario;
  bool loaded = false;
  std::vector<sample> track;
  std::vector<verdict> verdicts;  // the scenario's, then those every run meets
  // The track as comma-separated lines under a header line.
  std::string csv() const;
  bool passed() const;
};

// Every scenario of the track, in the order the tool runs them.
std::vector<scenario> scenarios();

// Runs one scenario in `fixtures` (the folder holding "vehicles"). The vehicle folder is copied
// to a temporary program folder first, so the run writes nothing beside the fixtures.
run_result run_scenario(const scenario& s, const std::string& fixtures);

}  // namespace track
