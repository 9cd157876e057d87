// Vehicles driven by their scripts in the running scene: the bundled bay's launch on its patrol
// and trainer on its circuit from the airstrip (the start, and the whole circuit round to its
// second take-off), the bundled jet turned by a script through the scene's frame, and the
// headless flight of each bundled aeroplane alone at a runway from take-off to a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "app/speech.h"
#include "content/island_elevations.h"
#include "dialogs/shell/status_line.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_map.h"
#include "platform/speech.h"
#include "support/bundled_bay.h"
#include "support/gps_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

class scripted_bay_test : public situation_vehicles_test {
 protected:
  // The bundled situation with its scripts and the airstrip.
  void apply_the_scripted_bay();
  // Flies the bundled aeroplane in `folder` round the circuit in a wind of `wind_speed` blowing
  // toward `wind_beta` (the fixture's 4 m/s northward by default).
  void fly_the_circuit(bundled_bay& bay, const char* folder, float wind_speed = 4, float wind_beta = 0);
};
class ScriptedBay : public scripted_bay_test {};
class ScriptedCircuit : public scripted_bay_test {};
class ScriptedFlight : public scripted_bay_test {};
class BaySaveLoad : public scripted_bay_test {};
class BayCircuitSaves : public scripted_bay_test {};
class BayTabRides : public scripted_bay_test {};
class BaySpeeds : public scripted_bay_test {};

// This scene's vehicles and runways reach the scripts, as the program links them.
struct services_of_the_scene {
  explicit services_of_the_scene(scene& sc) { sc.link_vehicle_services(g_scene_proxie); }
  ~services_of_the_scene() { g_scene.link_vehicle_services(g_scene_proxie); }
  services_of_the_scene(const services_of_the_scene&) = delete;
  services_of_the_scene& operator=(const services_of_the_scene&) = delete;
};

// A speaking voice on the null synthesiser, which logs what it is asked to say; silent again
// afterwards.
struct listening_voice {
  listening_voice() {
    platform::set_null_voices({{"en", "English"}});
    EXPECT_TRUE(g_speech.init());
    platform::clear_null_speech_log();
  }
  ~listening_voice() {
    g_speech.release();
    platform::set_null_voices({});
    platform::clear_null_speech_log();
  }
  listening_voice(const listening_voice&) = delete;
  listening_voice& operator=(const listening_voice&) = delete;
  static bool said(const std::string& text) {
    const std::vector<std::string>& log = platform::null_speech_log();
    return std::find(log.begin(), log.end(), "speak " + text) != log.end();
  }
};

// The airstrip's runway point, its heading (the strip runs south from its point) and half-length.
constexpr float strip_east = -40.037761f, strip_north = 35.0661f, strip_heading = 1.5707964f, strip_half = 1000;
constexpr float strip_half_width = 100;

// The bundled situation with its scripts on the bundled island's ground (its elevation grid, the
// airstrip's levelled plateau with it), and the strip in the runway table.
void scripted_bay_test::apply_the_scripted_bay() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy(fs::path(QUELMAR_RUNTIME_DIR) / "scripts", fs::path(tree.root()) / "scripts",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_NO_FATAL_FAILURE(content_test::use_island_ground());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  ASSERT_EQ(s().vehicle_count, 11) << g_app.log_text;
  s().runways_table[0] = {strip_east, strip_north, strip_heading, strip_half};
  s().runway_count = 1;
}

// The bundled situation's scripted vehicles: the third launch reads its patrol and sails for the
// first mark of the bay; the trainer, standing on the airstrip (the island's ground),
// reads its circuit and starts its take-off run down the strip on the heading it was placed on.
// Both speak their statuses as they show them, and the scene's runway reaches their scripts.
TEST_F(ScriptedBay, TheBundledPatrolLaunchAndCircuitTrainerRunTheirScripts) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  const listening_voice voice;
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  vehicle& patrol = at(9);
  vehicle& trainer = at(10);
  ASSERT_STREQ(patrol.name, "launch");
  ASSERT_STREQ(trainer.name, "trainer");
  script& boat = *patrol.script_record;
  script& circuit = *trainer.script_record;
  EXPECT_STREQ(boat.name, "patrol.txt");
  EXPECT_STREQ(circuit.name, "circuit.txt");
  EXPECT_GT(boat.command_count, 8);
  EXPECT_GT(circuit.command_count, 8);
  EXPECT_EQ(g_script_world.runways().size(), 1u);

  const vec3 boat_start = patrol.mass_frame->get_position();
  bay.run(10);  // a frame for each switch before the first lasting command
  EXPECT_STREQ(boat.status, "Navigation");
  EXPECT_STREQ(circuit.status, "Take Off");
  EXPECT_TRUE(g_scene_proxie.status_text == "launch : Navigation" || g_scene_proxie.status_text == "trainer : Take Off")
      << g_scene_proxie.status_text;
  // Both scripts switch verbal on: each new status is spoken as it is shown.
  EXPECT_TRUE(voice.said("launch : Navigation"));
  EXPECT_TRUE(voice.said("trainer : Take Off"));
  EXPECT_NEAR(trainer.ap_heading, 3.14f, 1e-4f) << "down the strip";
  bay.run(600);  // 10 s
  // The launch under way toward the first mark, north-east of its start.
  float mark_x = 0, mark_z = 0;
  g_scene_proxie.geo_to_world(-40.047111f, 35.047201f, mark_x, mark_z);
  const vec3 boat_now = patrol.mass_frame->get_position();
  EXPECT_LT(length(vec3{mark_x - boat_now.x, 0, mark_z - boat_now.z}), length(vec3{mark_x - boat_start.x, 0, mark_z - boat_start.z}) - 10);
  EXPECT_EQ(patrol.crashed, 0);
  // The trainer rolls down the strip, wings level, still on its take-off run or climbing out.
  EXPECT_GT(trainer.speed, 15);
  EXPECT_LT(std::fabs(script::wrap_angle(trainer.heading - 3.14f)), 0.2f);
  EXPECT_LT(std::fabs(trainer.bank), 0.2f);
  EXPECT_EQ(trainer.crashed, 0);
}

// The bundled trainer flies its whole circuit among the bay's vehicles on the island's ground: it
// takes off down the airstrip, climbs out, turns away, flies the landing pattern back onto the
// strip, rolls out to a stop on it, waits there and restarts with a second take-off run from where
// it stopped; never crashed, never a number that is not one; each status of the pattern spoken
// as it comes. No camera looks at it: its flaps and spoilers must still brake it in the flare,
// or it floats past the island's edge.
TEST_F(ScriptedCircuit, TheBundledTrainerFliesItsWholeCircuitBackOntoTheAirstripAndGoesRound) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  const listening_voice voice;
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  vehicle& trainer = at(10);
  ASSERT_STREQ(trainer.name, "trainer");
  script& circuit = *trainer.script_record;
  ASSERT_STREQ(circuit.name, "circuit.txt");
  // Where a place on the strip lies from its runway point: along it (south) and across it.
  const auto on_the_strip = [&trainer](float& along, float& across) {
    float sx = 0, sz = 0;
    g_scene_proxie.geo_to_world(strip_east, strip_north, sx, sz);
    const vec3 at = trainer.mass_frame->get_position();
    along = sz - at.z;
    across = at.x - sx;
  };
  std::vector<std::string> seen;
  std::string trace;
  bool restarted = false;
  float stop_along = 0, stop_across = 0;
  for (int second = 0; second < 1200 && !restarted; ++second) {
    const std::int32_t before = circuit.current;
    bay.run(60);
    if (seen.empty() || seen.back() != circuit.status) {
      seen.push_back(circuit.status);
      trace += seen.back() + " at " + std::to_string(second) + " s|";
    }
    if (seen.back() == "Stopped" && circuit.opcodes[circuit.current] == script::op_stay) on_the_strip(stop_along, stop_across);
    restarted = circuit.current < before;
    ASSERT_TRUE(std::isfinite(trainer.altitude) && std::isfinite(trainer.speed)) << second << " s: " << trace;
    ASSERT_EQ(trainer.crashed, 0) << second << " s, bank " << trainer.bank << ", pitch " << trainer.pitch << ": " << trace;
  }
  ASSERT_TRUE(restarted) << trace;
  // The climb-out flies ahead, which leaves the take-off's status standing; the restart's
  // take-off shows in the second it came.
  EXPECT_EQ(seen, (std::vector<std::string>{"Take Off", "Turning Left", "Landing", "Downwind", "Base", "Final", "Flare",
                                            "Touchdown", "Stopped", "Take Off"}))
      << trace;
  // The circuit's script is verbal: every status of the pattern was spoken with the name.
  for (const char* status : {"Take Off", "Turning Left", "Landing", "Downwind", "Base", "Final", "Flare", "Touchdown",
                             "Stopped"})
    EXPECT_TRUE(voice.said(std::string("trainer : ") + status)) << status;
  // It stopped on the strip, and at rest there until the restart.
  EXPECT_LT(std::fabs(stop_along), strip_half) << trace;
  EXPECT_LT(std::fabs(stop_across), 100) << trace;
  // The second take-off: down the strip from where it stopped, rolling and then climbing out.
  bool climbing = false;
  for (int second = 0; second < 120 && !climbing; ++second) {
    bay.run(60);
    ASSERT_EQ(trainer.crashed, 0) << "second take-off, " << second << " s, status " << circuit.status;
    climbing = trainer.on_ground == 0 && trainer.height_above_surface > 20;
  }
  EXPECT_TRUE(climbing) << "status " << circuit.status << ", speed " << trainer.speed;
  EXPECT_LT(std::fabs(script::wrap_angle(trainer.heading - circuit.start_heading)), 0.3f);
}

// The trainer's landing on the island in a fresh wind from each quarter, at 20 frames a second as
// the program runs: its final comes in along the strip's centre line (which runs south from the
// runway point), wherever the turn onto it left the trainer and however the wind drifts it, so
// that it touches down on the paved strip, within its half width of the line, and rolls out to a
// stop there. A westerly drifted the trainer that steered straight at the runway point and then
// at the roll-out point across the line, off the strip's eastern edge.
TEST_F(ScriptedCircuit, TheTrainerTouchesDownOnTheStripsCentreLineInAnyWind) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  vehicle& trainer = at(10);
  ASSERT_STREQ(trainer.name, "trainer");
  script& circuit = *trainer.script_record;
  const auto across_the_strip = [&trainer] {
    float sx = 0, sz = 0;
    g_scene_proxie.geo_to_world(strip_east, strip_north, sx, sz);
    return trainer.mass_frame->get_position().x - sx;
  };
  struct wind {
    const char* name;
    float toward;
  };
  const wind winds[] = {{"westerly", 1.5707964f}, {"easterly", 4.712389f}, {"southerly", 0}, {"northerly", 3.1415927f}};
  constexpr int frame_ms = 50;
  // Each wind flies the circuit again from where the last landing stopped, as its restart does.
  for (const wind& w : winds) {
    g_scene_proxie.set_wind(8, w.toward);
    SCOPED_TRACE(std::string(w.name) + " of 8 m/s");
    std::string trace, last;
    float touchdown = 0;
    bool touched = false, stopped = false;
    for (int frames = 0; frames < 1200 * 1000 / frame_ms && !stopped; ++frames) {
      bay.run_frames_of(frame_ms, 1);
      if (last != circuit.status) {
        last = circuit.status;
        trace += last + " across " + std::to_string(static_cast<int>(across_the_strip())) + "|";
      }
      if (!touched && last == "Touchdown") {
        touched = true;
        touchdown = across_the_strip();
      }
      stopped = touched && last == "Stopped";
      ASSERT_EQ(trainer.crashed, 0) << trace;
    }
    ASSERT_TRUE(stopped) << trace;
    EXPECT_LT(std::fabs(touchdown), strip_half_width) << trace;
    EXPECT_LT(std::fabs(across_the_strip()), strip_half_width) << trace;
    circuit.current = 0;
    circuit.state = 0;
  }
}

// The trainer at rest after its landing on ground that rises above the flare's last set point
// (taken over the strip's level), facing up the slope with an easterly behind it, which it reads
// as airspeed backwards: its automatic pilot must not keep renewing a terrain-avoidance hold
// there, or the stay, which waits for the hold to end, never runs and the trainer never goes
// round.
TEST_F(ScriptedCircuit, StoppedOnGroundAboveItsFlareSetPointTheTrainerStaysAndGoesRound) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  g_scene_proxie.set_wind(8, 4.712389f);
  vehicle& trainer = at(10);
  ASSERT_STREQ(trainer.name, "trainer");
  script& circuit = *trainer.script_record;
  // 195 m west of the strip's centre line, where the ground rises from the plateau toward the
  // hill, facing west up it; then the circuit's end.
  circuit.load_text("circuit.txt", "moveto -40.039905 35.0643 270\nuntil time 1\nstay\ndone\ntakeoff\n");
  bay.run(60);
  ASSERT_EQ(circuit.current, 2) << circuit.status;
  ASSERT_EQ(trainer.on_ground, 1);
  float ground = 0;
  const vec3 at = trainer.mass_frame->get_position();
  g_scene_proxie.terrain_height(at.x, at.z, ground);
  ground += g_scene_proxie.origin_y;
  EXPECT_GT(ground, 40) << "up the slope, above the strip's 34 m";
  EXPECT_LT(trainer.forward_airspeed, -5) << "the easterly's airspeed at rest";
  EXPECT_NEAR(trainer.speed, 0, 0.5f) << "at rest over the ground";
  trainer.ap_speed = 36.2f;  // as the flare left it over the strip
  int second = 0;
  bool went_round = false;
  for (; second < 90 && !went_round; ++second) {
    bay.run(60);
    ASSERT_EQ(trainer.crashed, 0);
    went_round = std::string(circuit.status) == "Take Off";
  }
  EXPECT_TRUE(went_round) << "command " << circuit.current << ", status " << circuit.status;
  EXPECT_GE(second, 60) << "the stay lasts its minute";
}

// The bundled bay as the README tells it: the second launch tows the sloop under way round the
// bay on its script, and the helicopter and the balloon by the lighthouse and the car on the beach
// stay parked (engines off, levers at stop, the car's brakes on). Every placed vehicle used to
// start at half lever with its brakes off: the helicopter lifted off by itself and the towing
// launch lay with its engine off against the sloop.
TEST_F(ScriptedBay, TheBundledBayTowsTheSloopUnderWayAndKeepsItsAircraftAndCarParked) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  vehicle& tug = at(6);
  vehicle* sloop = named("sloop");
  ASSERT_STREQ(tug.name, "launch");
  ASSERT_NE(sloop, nullptr);
  ASSERT_NE(tug.tow_element, nullptr);
  ASSERT_EQ(tug.tow_element->attached_element, sloop->hook_element) << "the sloop in tow";
  EXPECT_EQ(tug.engine_on, 1);
  EXPECT_STREQ(tug.script_record->name, "tow.txt");
  struct parked {
    const char* folder;
    vehicle* v;
    vec3 at;
  };
  std::vector<parked> still;
  for (const char* folder : {"helicopter", "balloon", "car"}) {
    vehicle* v = named(folder);
    ASSERT_NE(v, nullptr) << folder;
    EXPECT_EQ(v->engine_on, 0) << folder;
    EXPECT_FLOAT_EQ(v->throttle, 0) << folder;
    still.push_back({folder, v, v->mass_frame->get_position()});
  }
  EXPECT_EQ(named("car")->parking_brake, 1);
  const vec3 sloop_start = sloop->mass_frame->get_position();
  bay.run_frames_of(50, 20 * 60);  // a minute at 20 frames a second
  for (const parked& p : still) {
    SCOPED_TRACE(p.folder);
    EXPECT_EQ(p.v->crashed, 0);
    EXPECT_LT(length(p.v->mass_frame->get_position() - p.at), 1.0f) << "parked";
  }
  EXPECT_GT(std::fabs(tug.speed), 1.5f) << "under way";
  EXPECT_EQ(tug.tow_element->attached_element, sloop->hook_element);
  EXPECT_GT(length(sloop->mass_frame->get_position() - sloop_start), 40.0f) << "the sloop follows in tow";
  EXPECT_EQ(tug.crashed, 0);
  EXPECT_EQ(sloop->crashed, 0);
}

// Ten minutes of the bundled bay at 20 frames a second, as a user leaves it running: the patrol,
// the tow, the circuit with its landing and second take-off, the ship's recorded round, and the
// helicopter, balloon and car parked ashore. No vehicle crashes and none reports a mishap on the
// status line; the parked aircraft stay where they stand. (Placed at half lever, the helicopter
// once lifted off by itself and came down on its rotor, a broken body frozen ashore.)
TEST_F(ScriptedBay, TenMinutesOfTheBundledBayPassWithoutAMishap) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  std::vector<vehicle*> parked;
  for (const char* folder : {"helicopter", "balloon"}) {
    parked.push_back(named(folder));
    ASSERT_NE(parked.back(), nullptr) << folder;
  }
  std::string statuses, last;
  for (int frame = 0; frame < 10 * 60 * 20; ++frame) {
    bay.run_frames_of(50, 1);
    if (g_scene_proxie.status_text != last) {
      last = g_scene_proxie.status_text;
      statuses += std::to_string(frame / 20) + " s: " + last + "|";
    }
  }
  for (const char* mishap : {"Rotor impact", "Body is frozen", "Capsized", "impact", "collision", "Refresh",
                             "Wing load", "Gear was up"})
    EXPECT_EQ(statuses.find(mishap), std::string::npos) << mishap << " in " << statuses;
  for (int i = 0; i < s().vehicle_count; ++i) EXPECT_EQ(at(i).crashed, 0) << at(i).name << ": " << statuses;
  for (const vehicle* v : parked) {
    EXPECT_EQ(v->on_ground, 1) << v->name;
    EXPECT_LT(v->height_above_surface, 3) << v->name;
    EXPECT_LT(length(v->root_element->velocity), 0.5f) << v->name << " at rest (its speed is the wind's)";
  }
  EXPECT_NE(statuses.find("trainer : Touchdown"), std::string::npos) << "the circuit landed: " << statuses;
}

// The bundled bay's circuits keep going by their own scripts, whatever [loop_waypoints] says:
// for twelve minutes the jet flies round and round the ring of marks about the island, never
// more than a tenth of its radius off it, and the trainer lands on the airstrip and takes off
// again. The jet's route once ran out after its last lap of marks (seven and a half minutes,
// then one lap), after which it flew away on its last course.
TEST_F(ScriptedBay, TheJetAndTheTrainerKeepCirclingPastTheEndOfTheJetsRoute) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  ASSERT_FALSE(g_app.loop_waypoints);
  vehicle* jet = named("jet");
  vehicle* trainer = named("trainer");
  ASSERT_NE(jet, nullptr);
  ASSERT_NE(trainer, nullptr);
  // The ring's centre and radius, in the world as the floating origin has it at each moment.
  const auto from_centre = [jet] {
    float x = 0, z = 0;
    g_scene_proxie.geo_to_world(-40.0515f, 35.0459f, x, z);
    const vec3 p = jet->mass_frame->get_position();
    return vec3{p.x - x, 0, p.z - z};
  };
  const float radius = length(from_centre());
  ASSERT_NEAR(radius, 4000, 100);
  float turned = 0, last = std::atan2(from_centre().x, from_centre().z);
  int take_offs = 0;
  std::string trainer_was = trainer->script_record->status;
  for (int second = 0; second < 12 * 60; ++second) {
    bay.run_frames_of(50, 20);
    const vec3 p = from_centre();
    ASSERT_LT(std::fabs(length(p) - radius), 0.1f * radius) << second << " s: the jet off its ring";
    ASSERT_EQ(jet->crashed, 0) << second << " s";
    ASSERT_EQ(trainer->crashed, 0) << second << " s";
    const float now = std::atan2(p.x, p.z);
    turned += script::wrap_angle(now - last);
    last = now;
    const std::string trainer_is = trainer->script_record->status;
    if (trainer_is != trainer_was && trainer_is == "Take Off") ++take_offs;
    trainer_was = trainer_is;
  }
  // Round clockwise, a lap in under four minutes: three whole laps and more.
  EXPECT_GT(turned, 3 * 2 * 3.1415927f);
  EXPECT_GE(take_offs, 2) << "the trainer's first circuit and its next, after its landing";
  EXPECT_EQ(trainer->on_ground, 0) << trainer_was << ": up on its second circuit at the end";
}

// A script drives the bundled jet through the scene's frame: a verbal right turn for twelve
// seconds shown on the status line, then a heading and an altitude handed to its automatic pilot.
TEST_F(ScriptedBay, AScriptFliesTheBundledJetThroughTheSceneFrame) {
  bundled_bay bay(s(), tree.root());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  vehicle* jet = named("jet");
  ASSERT_NE(jet, nullptr) << g_app.log_text;
  bay.run(60);
  script& sc = *jet->script_record;
  sc.load_text("jet.txt", "verbal on\nuntil time 0.2\nturn right\ndone\nfly heading 180 altitude 2000\n");
  const float start = jet->heading;
  bay.run(4);
  EXPECT_EQ(sc.current, 2);
  EXPECT_EQ(g_scene_proxie.status_text, "jet : Turning Right");
  bay.run(300);  // 5 s
  EXPECT_EQ(jet->ap_flags, 11);
  EXPECT_GT(script::wrap_angle(jet->heading - start), 0.2f) << "turned to the right";
  bay.run(600);  // to 15 s: the turn ended at 12 s
  EXPECT_EQ(sc.current, sc.command_count);
  EXPECT_NEAR(jet->ap_heading, 3.1415927f, 1e-5);
  EXPECT_NEAR(jet->ap_speed, 609.6f, 0.01f);
  // The finished script leaves its set points in force: the jet comes round to the south.
  bay.run(1800);
  EXPECT_LT(std::fabs(script::wrap_angle(jet->heading - 3.1415927f)), 0.2f);
  EXPECT_TRUE(std::isfinite(jet->altitude));
  EXPECT_EQ(jet->crashed, 0);
}

// Headless flight: a bundled aeroplane, set down alone by a situation on flat ground at a runway
// with its script read before its first frame (as a saved situation restores one), takes off on
// the heading it was placed on, flies a leg out, flies the landing pattern back and rolls out on
// its brakes to a stop: never crashed, never a number that is not one, at rest with its wings
// level near the runway within 15 simulated minutes.
void scripted_bay_test::fly_the_circuit(bundled_bay& bay, const char* folder, float wind_speed, float wind_beta) {
  record_->wind_speed = wind_speed;
  record_->wind_beta = wind_beta;
  scene_proxie& w = g_scene_proxie;
  w.terrain_query = [](float, float) { return 2.0f; };
  // Degrees and the grid both ways, the floating origin included.
  s().geo_to_grid = [](float east, float north, float& x, float& z) {
    x = east * 1000;
    z = north * 1000;
  };
  w.geo_to_world_query = [](float east, float north, float* x, float* z) {
    *x = east * 1000 - g_scene_proxie.origin_x;
    *z = north * 1000 - g_scene_proxie.origin_z;
  };
  w.grid_to_geo_query = [](float x, float z, float* east, float* north) {
    *east = x / 1000;
    *north = z / 1000;
  };
  constexpr float east_heading = 1.5707964f;
  vehicle_at(0, folder, 0, 0, 2, east_heading);
  apply();
  vehicle* v = named(folder);
  ASSERT_NE(v, nullptr) << g_app.log_text;
  // The runway's value 0 lays the pattern's axis along x: the take-off heading, east.
  const script_world saved_world = g_script_world;
  const std::vector<script::runway> runways{{0, 0, 0, 1000}};
  g_script_world.runways = [&runways] { return std::span<const script::runway>(runways); };
  script& sc = *v->script_record;
  // The stay after the landing shows the script going on past it.
  sc.load_text("flight.txt", "takeoff\nuntil distance 3\nfly ahead altitude 1500\ndone\nland\nstay\n");
  bay.run(1);
  EXPECT_NEAR(v->ap_heading, east_heading, 1e-4f) << "the take-off holds the heading it was placed on";
  std::vector<std::string> seen;
  std::string trace;
  for (int second = 0; second < 900 && sc.current < sc.command_count; ++second) {
    bay.run(60);
    if (seen.empty() || seen.back() != sc.status) {
      seen.push_back(sc.status);
      trace += seen.back() + " at " + std::to_string(second) + " s|";
    }
    ASSERT_TRUE(std::isfinite(v->altitude) && std::isfinite(v->speed)) << second << " s: " << trace;
    ASSERT_EQ(v->crashed, 0) << second << " s, bank " << v->bank << ", pitch " << v->pitch << ": " << trace;
  }
  g_script_world = saved_world;
  EXPECT_EQ(seen, (std::vector<std::string>{"Take Off", "Landing", "Downwind", "Base", "Final", "Flare", "Touchdown",
                                            "Stopped"}))
      << trace;
  EXPECT_EQ(sc.current, sc.command_count) << trace;
  EXPECT_EQ(v->on_ground, 1);
  EXPECT_LT(length(v->velocity), 1);
  // Rocked by a strong crosswind at its stop, it settles within seconds.
  bay.run(180);
  EXPECT_LT(std::fabs(v->bank), 0.1f);
  float runway_x = 0, runway_z = 0;
  w.geo_to_world(0, 0, runway_x, runway_z);
  const vec3 end = v->mass_frame->get_position();
  EXPECT_LT(length(vec3{end.x - runway_x, 0, end.z - runway_z}), 5000) << trace;
}

TEST_F(ScriptedFlight, TheScriptedJetTakesOffFliesThePatternAndStopsOnTheRunway) {
  bundled_bay bay(s(), tree.root());
  fly_the_circuit(bay, "jet");
}

TEST_F(ScriptedFlight, TheScriptedTrainerTakesOffFliesThePatternAndStopsOnTheRunway) {
  bundled_bay bay(s(), tree.root());
  fly_the_circuit(bay, "trainer");
}

// At rest in a wind the trainer's airspeed is the wind's: the roll-out still ends "Stopped" and
// the script goes on, whichever way and however hard the wind blows along or across the runway
// (it lands toward the east).
TEST_F(ScriptedFlight, TheTrainerStopsAfterItsLandingInAnyWind) {
  struct wind {
    const char* name;
    float speed, toward;
  };
  const wind winds[] = {
      {"calm", 0, 0},
      {"head 5", 5, 4.712389f}, {"head 10", 10, 4.712389f},
      {"tail 5", 5, 1.5707964f}, {"tail 10", 10, 1.5707964f},
      {"cross 5", 5, 0}, {"cross 10", 10, 3.1415927f}, {"cross 10 north", 10, 0},
  };
  bundled_bay bay(s(), tree.root());
  for (const wind& w : winds) {
    SCOPED_TRACE(w.name);
    fly_the_circuit(bay, "trainer", w.speed, w.toward);
  }
}

// The bundled bay saved after six minutes and loaded again, as Situation / Save and Load do it
// through a file: every parked vehicle stands where it stood, unbroken, through the half minute
// after the load and on; the jet flies on round its circuit of the island for three minutes more,
// past the seven and a half minutes its route once lasted (four laps of waypoints, after which it
// flew away south on its last course). Saved with the speed it showed, its speed through the air, the parked car came
// back driven backwards at 5 m/s and capsized, and the helicopter and the balloon struck the ground.
TEST_F(BaySaveLoad, AfterASaveAndALoadTheParkedVehiclesStandUnbrokenAndTheJetKeepsItsCircuit) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  bay.run_frames_of(50, 20 * 60 * 6);
  struct parked {
    const char* folder;
    vec3 at;
  };
  // A place past the floating origin's moves.
  const auto place_of = [](const vehicle* v) {
    const scene_proxie& w = g_scene_proxie;
    return v->mass_frame->get_position() + vec3{w.origin_x, w.origin_y, w.origin_z};
  };
  std::vector<parked> still;
  for (const char* folder : {"car", "helicopter", "submarine"}) {
    const vehicle* v = named(folder);
    ASSERT_NE(v, nullptr) << folder;
    ASSERT_EQ(v->crashed, 0) << folder << " before the save";
    still.push_back({folder, place_of(v)});
  }
  ASSERT_TRUE(s().write_situation("situations\\Saved.txt", "saved", false)) << g_app.log_text;
  s().apply_situation("situations\\Saved.txt", *record_);
  ASSERT_EQ(s().vehicle_count, 11) << g_app.log_text;
  // Saved at rest, each comes back at rest.
  for (const char* folder : {"car", "helicopter", "balloon"}) EXPECT_LT(length(named(folder)->velocity), 0.1f) << folder;

  // The jet's ring of waypoints about the island: its centre and radius (in the world as the
  // floating origin has it now).
  const auto centre = [] {
    float x = 0, z = 0;
    g_scene_proxie.geo_to_world(-40.0515f, 35.0459f, x, z);
    return vec3{x, 0, z};
  };
  float ex = 0, ez = 0;
  g_scene_proxie.geo_to_world(-40.0515f, 35.081897f, ex, ez);
  const float radius = length(vec3{ex, 0, ez} - centre());
  vehicle* jet = named("jet");
  ASSERT_NE(jet, nullptr);
  const auto bearing = [&] {
    const vec3 p = jet->mass_frame->get_position() - centre();
    return std::atan2(p.x, p.z);
  };
  float turned = 0, last = bearing();
  for (int second = 0; second < 180; ++second) {
    bay.run_frames_of(50, 20);
    const vec3 p = jet->mass_frame->get_position() - centre();
    const float off = length(vec3{p.x, 0, p.z});
    ASSERT_LT(std::fabs(off - radius), 0.3f * radius) << second << " s after the load, waypoint " << jet->wpt_index;
    ASSERT_EQ(jet->crashed, 0) << second << " s after the load";
    const float now = bearing();
    turned += script::wrap_angle(now - last);
    last = now;
    if (second == 30)
      for (const parked& p : still) {
        const vehicle* v = named(p.folder);
        SCOPED_TRACE(p.folder);
        EXPECT_EQ(v->crashed, 0);
        EXPECT_FALSE(v->root_element->broken);
        EXPECT_LT(length(place_of(v) - p.at), 1.0f) << "where it was parked";
      }
  }
  // Round the island clockwise (east of north first), most of a lap in three minutes.
  EXPECT_GT(turned, 3.0f) << "waypoint " << jet->wpt_index;
  for (const parked& p : still) {
    const vehicle* v = named(p.folder);
    EXPECT_EQ(v->crashed, 0) << p.folder << " after three minutes";
    EXPECT_LT(length(place_of(v) - p.at), 1.0f) << p.folder << " after three minutes";
  }
  // The balloon stands inflated on its basket and creeps before the wind, saved or not: on the
  // ground, unbroken and at rest is where it was parked.
  const vehicle* balloon = named("balloon");
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->crashed, 0);
  EXPECT_FALSE(balloon->root_element->broken);
  EXPECT_EQ(balloon->on_ground, 1);
  EXPECT_LT(length(balloon->velocity), 0.5f);
}

// The trainer saved in its landing pattern, a few kilometres from the airstrip and some hundreds
// of metres up, and loaded again: it flies the pattern afresh from where it was and touches down
// on the strip, unbroken, as it does unsaved. Its speed over the ground along the heading, given
// back as a velocity without the wind and without the airspeed its pilot flies by, sized the
// pattern planned afresh after the load wrongly: it came down short of the strip and crashed.
TEST_F(BaySaveLoad, TheTrainerSavedInItsLandingPatternLandsOnTheAirstripAfterTheLoad) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  const auto trainer = [this] { return named("trainer"); };
  const auto status = [&] { return std::string(trainer()->script_record->status); };
  // Where the trainer lies from the strip's runway point: along the strip (south) and across it.
  const auto on_the_strip = [&](float& along, float& across) {
    float sx = 0, sz = 0;
    g_scene_proxie.geo_to_world(strip_east, strip_north, sx, sz);
    const vec3 at = trainer()->mass_frame->get_position();
    along = sz - at.z;
    across = at.x - sx;
  };
  // Into the pattern's first leg, half a minute on: well up, and kilometres from the strip.
  int second = 0;
  for (; second < 400 && status() != "Landing"; ++second) bay.run_frames_of(50, 20);
  ASSERT_EQ(status(), "Landing");
  bay.run_frames_of(50, 20 * 30);
  ASSERT_EQ(trainer()->crashed, 0);
  ASSERT_GT(trainer()->height_above_surface, 150);
  float along = 0, across = 0;
  on_the_strip(along, across);
  ASSERT_GT(std::hypot(along, across), 2000);

  ASSERT_TRUE(s().write_situation("situations\\Saved.txt", "saved", false)) << g_app.log_text;
  s().apply_situation("situations\\Saved.txt", *record_);
  ASSERT_EQ(s().vehicle_count, 11) << g_app.log_text;
  ASSERT_NE(trainer(), nullptr);
  // The fixture's scenery has no runway table of its own: the strip again, as the bay's gives it.
  s().runways_table[0] = {strip_east, strip_north, strip_heading, strip_half};
  s().runway_count = 1;
  std::string trace, last;
  bool touched = false;
  for (second = 0; second < 600 && last != "Stopped"; ++second) {
    bay.run_frames_of(50, 20);
    if (last != status()) {
      last = status();
      trace += last + " at " + std::to_string(second) + " s, " + std::to_string(static_cast<int>(trainer()->altitude)) +
               " m|";
    }
    ASSERT_EQ(trainer()->crashed, 0) << second << " s after the load: " << trace;
    if (!touched && last == "Touchdown") {
      touched = true;
      on_the_strip(along, across);
      EXPECT_LT(std::fabs(along), strip_half) << trace;
      EXPECT_LT(std::fabs(across), strip_half_width) << trace;
      EXPECT_EQ(trainer()->in_water, 0) << trace;
    }
  }
  EXPECT_TRUE(touched) << trace;
  EXPECT_EQ(last, "Stopped") << trace;
  EXPECT_FALSE(trainer()->root_element->broken) << trace;
}

// The bundled trainer saved at moments all round its circuit (climbing out, in each leg of its
// landing pattern, in the flare a few metres up, rolling out and parked), each loaded again as
// Situation / Save and Load do it through a file: from each it flies on, lands on the strip,
// stops there unbroken and takes off again. Resumed in its landing pattern it planned the pattern
// afresh from the first leg wherever it was: found in the flare or rolling out, it raised its gear
// and climbed away from the runway, and came down on its belly.
TEST_F(BayCircuitSaves, TheTrainerSavedAnywhereInItsCircuitLandsOnTheStripAndGoesRoundAfterTheLoad) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  const auto trainer = [this] { return named("trainer"); };
  const auto status = [&] { return std::string(trainer()->script_record->status); };
  // Where the trainer lies from the strip's runway point: along the strip (south) and across it.
  const auto on_the_strip = [&] {
    float sx = 0, sz = 0;
    g_scene_proxie.geo_to_world(strip_east, strip_north, sx, sz);
    const vec3 at = trainer()->mass_frame->get_position();
    return std::fabs(sz - at.z) < strip_half && std::fabs(at.x - sx) < strip_half_width;
  };
  // Saved this many seconds after the status first shows (the climb-out flies ahead under the
  // take-off's status; the flare's moments find it some 11 m and 6 m up, the touchdown's rolling).
  struct moment {
    const char* status;
    int seconds;
  };
  const moment moments[] = {{"Take Off", 25}, {"Landing", 0}, {"Downwind", 20}, {"Base", 10}, {"Final", 10},
                            {"Final", 30},    {"Flare", 3},   {"Flare", 6},     {"Touchdown", 2}, {"Stopped", 30}};
  // The pattern's legs in their order (the touchdown is the flare's), 0 for any other status.
  const auto leg_of = [](const std::string& s) {
    const std::vector<std::string> legs{"Landing", "Downwind", "Base", "Final", "Flare"};
    const auto at = std::find(legs.begin(), legs.end(), s == "Touchdown" ? "Flare" : s);
    return at == legs.end() ? 0 : static_cast<int>(at - legs.begin()) + 1;
  };
  constexpr int count = static_cast<int>(std::size(moments));
  // One flight round the circuit, saved at each moment in turn at 20 frames a second.
  std::map<std::string, int> first_seen;
  std::vector<std::string> saved;
  for (int second = 0; second < 900 && static_cast<int>(saved.size()) < count; ++second) {
    first_seen.emplace(status(), second);
    const moment& m = moments[saved.size()];
    if (const auto seen = first_seen.find(m.status); seen != first_seen.end() && second - seen->second >= m.seconds) {
      const std::string file = "situations\\Moment " + std::to_string(saved.size()) + ".txt";
      ASSERT_TRUE(s().write_situation(file, "saved", false)) << g_app.log_text;
      saved.push_back(file);
    }
    bay.run_frames_of(50, 20);
    ASSERT_EQ(trainer()->crashed, 0) << second << " s: " << status();
  }
  ASSERT_EQ(static_cast<int>(saved.size()), count) << "the circuit reached " << status();

  for (int i = 0; i < count; ++i) {
    const moment& m = moments[i];
    SCOPED_TRACE(std::string("saved ") + std::to_string(m.seconds) + " s into " + m.status);
    s().apply_situation(saved[static_cast<std::size_t>(i)].c_str(), *record_);
    ASSERT_EQ(s().vehicle_count, 11) << g_app.log_text;
    // The fixture's scenery has no runway table of its own: the strip again, as the bay's gives it.
    s().runways_table[0] = {strip_east, strip_north, strip_heading, strip_half};
    s().runway_count = 1;
    std::string trace, last;
    bool stopped = false, went_round = false;
    for (int second = 0; second < 720 && !went_round; ++second) {
      bay.run_frames_of(50, 20);
      const vehicle& t = *trainer();
      if (last != status()) {
        // Saved in a leg of its landing pattern, it goes on from that leg (or a later one).
        if (last.empty()) {
          EXPECT_GE(leg_of(status()), leg_of(m.status)) << status();
        }
        last = status();
        trace += last + " at " + std::to_string(second) + " s, " + std::to_string(static_cast<int>(t.height_above_surface)) +
                 " m up|";
        if (last == "Touchdown") {
          EXPECT_TRUE(on_the_strip()) << trace;
        }
      }
      ASSERT_EQ(t.crashed, 0) << second << " s after the load: " << trace;
      ASSERT_FALSE(t.root_element->broken) << second << " s after the load: " << trace;
      // At rest on the strip after the landing (or parked there when saved), then up again.
      if (!stopped && t.on_ground && length(t.velocity) < 1 && (last == "Stopped" || m.status == std::string("Stopped"))) {
        stopped = true;
        EXPECT_TRUE(on_the_strip()) << trace;
      }
      went_round = stopped && last == "Take Off" && t.height_above_surface > 20;
    }
    EXPECT_TRUE(stopped) << trace;
    EXPECT_TRUE(went_round) << trace;
  }
}

// The bundled jet and trainer ridden with Tab and handed back at moments all round their circuits,
// in the slow frames of the program drawing the bay in software (one a second on a loaded
// machine): each flies on as it flew, the jet past the marks of its route it reaches while
// ridden, and neither passes its load limit nor comes to harm. The camera's jump to a vehicle kilometres away
// moves the floating origin, and every step of the next frame kept the wings' speeds from before
// the move, a second of flight: the jet left behind by the camera was pulled past its load limit.
TEST_F(BayTabRides, RiddenWithTabAndHandedBackTheJetAndTheTrainerFlyOnUnharmed) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  // The start at the fixture's rate: every vehicle settled on its ground or water.
  bay.run_frames_of(50, 20 * 20);
  vehicle* const jet = named("jet");
  vehicle* const trainer = named("trainer");
  ASSERT_NE(jet, nullptr);
  ASSERT_NE(trainer, nullptr);
  constexpr int change_vehicle = 53;  // Tab
  const auto tab_to = [this](const vehicle* v) {
    for (int i = 0; i < 12 && s().current_vehicle != v; ++i) s().handle_key_command(change_vehicle);
    return s().current_vehicle == v;
  };
  std::string statuses, last;
  float jet_g = 0, trainer_g = 0;
  const auto watch = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) {
      bay.run_frames_of(1000, 1);
      jet_g = std::max(jet_g, jet->g_slow);
      trainer_g = std::max(trainer_g, trainer->g_slow);
      if (g_scene_proxie.status_text != last) {
        last = g_scene_proxie.status_text;
        statuses += last + "|";
      }
    }
  };
  // What the automatic pilot and the script fly by (the script's command, the mark it flies to):
  // Tab hands it over as it stands, both ways.
  const auto flight = [](const vehicle& v) {
    const script& c = *v.script_record;
    return std::vector<float>{static_cast<float>(v.auto_pilot), static_cast<float>(v.ap_flags), v.ap_speed, v.ap_heading,
                              static_cast<float>(v.wpt_index), v.throttle, v.trim, v.stick_x, v.stick_y, v.rudder,
                              static_cast<float>(v.flaps), static_cast<float>(v.gear_down),
                              static_cast<float>(c.current), c.target_lon, c.target_lat};
  };
  // The jet's script flies it from mark to mark of its route: a mark passed while ridden moves it
  // on to its next command.
  int waypoints_while_ridden = 0;
  for (int ride = 0; ride < 10; ++ride) {
    std::vector<float> before = flight(*jet);
    ASSERT_TRUE(tab_to(jet));
    EXPECT_EQ(flight(*jet), before) << "taken, ride " << ride;
    const std::int32_t mark = jet->script_record->current;
    watch(8);
    if (jet->script_record->current != mark) ++waypoints_while_ridden;
    before = flight(*jet);
    const std::vector<float> trainer_before = flight(*trainer);
    ASSERT_TRUE(tab_to(trainer));
    EXPECT_EQ(flight(*jet), before) << "handed back, ride " << ride;
    EXPECT_EQ(flight(*trainer), trainer_before) << "taken, ride " << ride;
    watch(8);
    before = flight(*trainer);
    s().handle_key_command(change_vehicle);  // on to the launch at the helm
    EXPECT_EQ(flight(*trainer), before) << "handed back, ride " << ride;
    watch(10);
  }
  watch(120);
  EXPECT_GT(waypoints_while_ridden, 5) << statuses;
  for (const vehicle* v : {jet, trainer}) {
    SCOPED_TRACE(v->name);
    EXPECT_EQ(v->crashed, 0) << statuses;
    EXPECT_FALSE(v->root_element->broken) << statuses;
  }
  EXPECT_LT(jet_g, jet->max_g) << statuses;
  EXPECT_LT(trainer_g, trainer->max_g) << statuses;
  for (const char* mishap : {"Wing load", "impact", "Capsized", "Gear was up"})
    EXPECT_EQ(statuses.find(mishap), std::string::npos) << mishap << " in " << statuses;
}

// What each kind's speed reads on the status line and on the chart's data panel, in the bay's
// 6 m/s wind and a current of half a metre a second: a boat its speed through the water, a land
// vehicle its speed over the ground, an aircraft its airspeed, each along its heading, and one at
// rest "0.0". The speed shown was every vehicle's through the air: the parked car read -9.5 kts
// beside its 0.0 over the ground, the launch aground -11.3 kts.
TEST_F(BaySpeeds, EachKindReadsItsOwnSpeedAndNothingAtRestReadsTheWind) {
  bundled_bay bay(s(), tree.root());
  const services_of_the_scene services(s());
  ASSERT_NO_FATAL_FAILURE(apply_the_scripted_bay());
  scene_proxie& w = g_scene_proxie;
  w.current_x = 0.3f;
  w.current_z = 0.4f;
  const auto saved_vehicle = g_nav_scene.current_vehicle;
  g_nav_scene.current_vehicle = [this] { return s().current_vehicle; };
  const int saved_mode = w.status_mode;
  w.status_mode = 2;
  enum class along { water, ground, air };
  const struct {
    const char* what;
    const char* folder;  // the first vehicle of that folder: the launch is the one at the helm
    std::function<void(vehicle&)> drive;
    along reads;
    bool at_rest;
  } cases[] = {
      {"the car parked on the beach", "car", {}, along::ground, true},
      {"the helicopter parked ashore", "helicopter", {}, along::ground, true},
      {"the launch at its helm, the lever at stop", "launch", {}, along::water, false},
      {"the launch under way", "launch", [](vehicle& v) { v.throttle = 1; }, along::water, false},
      {"the car backed up the beach, away from the water",
       "car",
       [](vehicle& v) {
         v.engine_on = 1;
         v.parking_brake = 0;
         v.engine_reverse = 1;
         v.throttle = 0.6f;
       },
       along::ground, false},
      {"the jet on its circuit", "jet", {}, along::air, false},
  };
  // The word of the drawn texts just before " kts" (the status line), or just after "SPD " (the
  // chart's panel); "none" when no text has it.
  const auto word_before = [](const std::vector<drawn_text>& texts, const std::string& mark) {
    for (const drawn_text& t : texts)
      if (const auto end = t.text.find(mark); end != std::string::npos && end > 0) {
        const auto start = t.text.rfind(' ', end - 1);
        return t.text.substr(start + 1, end - start - 1);
      }
    return std::string("none");
  };
  const auto word_after = [](const std::vector<drawn_text>& texts, const std::string& mark) {
    for (const drawn_text& t : texts)
      if (t.text.rfind(mark, 0) == 0) return t.text.substr(mark.size(), t.text.find(' ', mark.size()) - mark.size());
    return std::string("none");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vehicle* v = named(c.folder);
    ASSERT_NE(v, nullptr);
    s().detach_camera(false);
    s().attach_camera_to_vehicle(v->vehicle_index, 0);
    ASSERT_EQ(s().current_vehicle, v);
    if (c.drive) c.drive(*v);
    bay.run_frames_of(50, 100);
    ASSERT_EQ(v->crashed, 0);
    ASSERT_EQ(v->in_water != 0, c.reads == along::water) << "afloat or not";
    const vec3 forward = (v->body_frame ? v->body_frame : v->mass_frame)->world.forward();
    vec3 wind{0, 0, 0};
    const vec3 at = v->mass_frame->get_position();
    w.wind_at(wind, at.x, at.y, at.z);
    const vec3 through = c.reads == along::water ? v->velocity - vec3{w.current_x, 0, w.current_z}
                         : c.reads == along::air  ? v->velocity - wind
                                                  : v->velocity;
    const float knots = 1.945f * dot(through, forward);
    if (c.at_rest) {
      ASSERT_LT(std::fabs(knots), 0.05f) << "at rest";
    }
    overlay_record drawn;
    status_line_state line;
    draw_status_line(s(), w, g_draw_2d, line);
    g_naval_map_child.draw_data_panel(g_draw_2d);
    const std::string on_line = word_before(drawn.texts, " kts");
    const std::string on_chart = word_after(drawn.texts, "SPD ");
    // A speed near 0 would pass as the 0 of nothing drawn.
    ASSERT_NE(on_line, "none") << "no speed on the status line";
    ASSERT_NE(on_chart, "none") << "no speed on the chart's panel";
    if (c.at_rest) {
      EXPECT_EQ(on_line, "0.0");
      EXPECT_EQ(on_chart, "0.0");
    } else {
      EXPECT_NEAR(std::atof(on_line.c_str()), knots, 0.15) << on_line;
      EXPECT_NEAR(std::atof(on_chart.c_str()), knots, 0.15) << on_chart;
    }
  }
  w.status_mode = saved_mode;
  g_nav_scene.current_vehicle = saved_vehicle;
  w.current_x = w.current_z = 0;
}

}  // namespace
