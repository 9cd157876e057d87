// The track's runs of the automatic pilots of aircraft: each starts in the air, the pilot engaged
// with a new altitude and heading as the automatic-pilot window sets them, on real physics, and is
// judged by the band or the proportional offset its own law leaves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/math.h"
#include "scene_graph/frame.h"
#include "track/scenario_kit.h"
#include "track/track_world.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/record/vehicle.h"

namespace track {

namespace {

using namespace kit;

constexpr std::int32_t altitude_and_heading = autopilot::hold_altitude | autopilot::hold_heading;

// Where the set points are put: the start altitude plus a climb, a heading turned from north.
struct set_points {
  float altitude = 0;
  float heading = 0;
};

// Engages the pilot on the first frame, as the window does: the set points and the bits, the
// channels cleared; the engine runs when the vehicle has one.
void engage_once(frame_state& f, set_points& set, std::int32_t flags, float climb, float heading) {
  vehicle& v = f.v;
  if (f.time > 0) return;
  set.altitude = v.altitude + climb;
  set.heading = heading;
  v.auto_pilot = 1;
  v.ap_flags = flags;
  v.ap_speed = set.altitude;
  v.ap_heading = heading;
  v.clear_control_state();
}

// What a run measured over a closing window of time.
struct settled {
  float heading = 0;        // largest heading error (rad)
  float low = 1e9f, high = -1e9f;  // altitude's range (m)
  float band = 1e9f;        // the smallest speed seen, m/s: the fixed-wing band in metres
};

settled settled_over(const std::vector<sample>& track, float from, float to, float heading) {
  settled s;
  over(track, from, to, [&](const sample& p) {
    s.heading = std::max(s.heading, std::fabs(wrap_angle(p.heading - heading)));
    s.low = std::min(s.low, p.position.y);
    s.high = std::max(s.high, p.position.y);
    s.band = std::min(s.band, p.speed);
  });
  return s;
}

// ---------------------------------------------------------------------------------------------
// Fixed wings under "ALT" and "HDG": from straight and level flight at the reference speed, a
// 90 degree turn to the east and a 200 m climb, then 60 s held. The law's band is +-v metres
// around the set point (v the speed, at least the reference speed): inside it the pitch is
// proportional to the error, so the altitude is judged against that band; the heading has the
// bank integral behind it and is judged within 0.05 rad.

scenario fixed_wing_hold(const char* name, const char* folder, float seconds) {
  auto set = std::make_shared<set_points>();
  scenario s;
  s.name = name;
  s.folder = folder;
  s.start = at(-3000, -3000, 300);
  s.seconds = seconds;
  s.drive = [set](frame_state& f) { engage_once(f, *set, altitude_and_heading, 200, pi / 2); };
  s.expect = [set, seconds](const vehicle& v, const std::vector<sample>& track, judge& j) {
    const settled end = settled_over(track, seconds - 60, seconds, set->heading);
    const float band = std::max(v.ref_speed, end.band);
    j.at_most("the last 60 s it holds the heading east within 0.05 (rad)", end.heading, 0.05);
    j.at_least("and stays above the set point less the band of +-v (m)", end.low, set->altitude - band);
    j.at_most("and below the set point plus that band (m)", end.high, set->altitude + band);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// "ROC" with "HDG": the airplane holds a climb of 3 m/s by its power, with an integral on the third
// channel, and the attitude aproc / v. Judged by the mean climb rate of the last 30 s within
// 0.3 m/s, and no sample of it off by more than 1 m/s (the phugoid the pitch loop leaves).

scenario climb_rate_hold() {
  auto set = std::make_shared<set_points>();
  scenario s;
  s.name = "airplane_climb_rate_autopilot";
  s.folder = "trainer";
  s.start = at(-3000, -3000, 300);
  s.seconds = 90;
  s.drive = [set](frame_state& f) {
    if (f.time == 0) f.v.aproc = 3;
    engage_once(f, *set, autopilot::hold_climb | autopilot::hold_heading, 0, 0);
  };
  s.expect = [](const vehicle&, const std::vector<sample>& track, judge& j) {
    double sum = 0, worst = 0;
    int n = 0;
    over(track, 60, 90, [&](const sample& p) {
      sum += p.velocity.y;
      worst = std::max(worst, std::fabs(p.velocity.y - 3.0));
      ++n;
    });
    j.at_most("the last 30 s its mean climb is within 0.3 of 3 m/s (m/s)", std::fabs(sum / std::max(n, 1) - 3), 0.3);
    j.at_most("and no sample is off by more than 1 m/s (m/s)", worst, 1);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Glider: no engine, "ALT" at its start altitude and "HDG" half a radian to the right. Below the
// set point it glides at the law's glide pitch and banks to the heading.

scenario glider_hold() {
  auto set = std::make_shared<set_points>();
  scenario s;
  s.name = "glider_autopilot";
  s.folder = "glider";
  s.start = at(-3000, 0, 400);
  s.seconds = 90;
  s.drive = [set](frame_state& f) { engage_once(f, *set, altitude_and_heading, 0, 0.5f); };
  s.expect = [set](const vehicle&, const std::vector<sample>& track, judge& j) {
    const settled end = settled_over(track, 45, 90, set->heading);
    j.at_most("the last 45 s it holds its new heading within 0.05 (rad)", end.heading, 0.05);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Rotorcraft under "ALT" and "HDG": a 100 m climb and a turn of half a radian. Their power is
// proportional to the height error alone (0.75 at the set point, 1 from 16.7 m below, 0 from 50 m
// above), so the altitude settles where the power holds the weight: somewhere in that range, and
// steady. The bank flown is the heading error held within 0.25 rad, behind a lateral integral at
// a gain of 0.1, held within 0.25 on the helicopter and reaching the stick's whole throw on the
// autogyro, whose rotor needs a steady stick against its propeller's torque: either holds the
// heading within `heading_bound` (0.1 rad). With the rotor's torque turning the body, the
// helicopter's pedals damp the turn.

scenario rotorcraft_hold(const char* name, const char* folder, float height, float seconds, float heading_bound,
                         bool torque = false) {
  auto set = std::make_shared<set_points>();
  scenario s;
  s.name = name;
  s.folder = folder;
  s.real_effects = torque;
  s.start = at(-3000, 2000, height);
  s.seconds = seconds;
  s.drive = [set](frame_state& f) { engage_once(f, *set, altitude_and_heading, 100, 0.5f); };
  s.expect = [set, seconds, heading_bound](const vehicle&, const std::vector<sample>& track, judge& j) {
    const settled end = settled_over(track, seconds - 30, seconds, set->heading);
    float turning = 0;
    const float last = sample_at(track, seconds).heading;
    over(track, seconds - 30, seconds, [&](const sample& p) { turning = std::max(turning, std::fabs(wrap_angle(p.heading - last))); });
    j.at_most("the last 30 s it holds the heading within its bound (rad)", end.heading, heading_bound);
    j.at_most("and does not turn away: within 0.02 of where it ends (rad)", turning, 0.02);
    j.at_least("its altitude settles no lower than where the power is full, 16.7 m below (m)", end.low,
               set->altitude - 50.0f / 3);
    j.at_most("nor higher than where the power is none, 50 m above (m)", end.high, set->altitude + 50);
    // The nose-down disc keeps adding speed, and the power that holds the weight moves with it.
    j.at_most("and steady within 5 m over those 30 s (m)", end.high - end.low, 5);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Paraplane under "ALT" and "HDG": its power follows (set point - altitude + 25) / 25 - 10 pitch
// with an integral, which drives that to 0: the altitude settles at the set point + 25 - 250 x
// the pitch it flies level at. Judged against that within 3 m, the pilot's swing under the canopy.

scenario paraplane_hold() {
  auto set = std::make_shared<set_points>();
  scenario s;
  s.name = "paraplane_autopilot";
  s.folder = "paraplane";
  s.start = at(-3000, 4000, 200);
  s.seconds = 150;
  s.drive = [set](frame_state& f) { engage_once(f, *set, altitude_and_heading, 50, pi / 2); };
  s.expect = [set](const vehicle&, const std::vector<sample>& track, judge& j) {
    const settled end = settled_over(track, 90, 150, set->heading);
    float off = 0;
    over(track, 90, 150, [&](const sample& p) {
      off = std::max(off, std::fabs(p.position.y - (set->altitude + 25 - 250 * p.pitch)));
    });
    j.at_most("the last 60 s it holds the heading within 0.1 (rad)", end.heading, 0.1);
    j.at_most("and the altitude within 3 m of the set point + 25 - 250 pitch (m)", off, 3);
    j.at_least("having climbed within the law's reach: no lower than 25 m below the set point (m)", end.low,
               set->altitude - 25);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// "COL": the airplane flies north at 300 m toward a ridge whose crest stands at 500 m. Looking
// ahead 3, 6 and 9 s it raises its set point or turns away; it never touches the ridge.

struct ridge_run {
  set_points set;
  float lowest_clearance = 1e9f;  // m above the ground under it
  float highest_set = 0;
};

scenario terrain_avoidance() {
  constexpr float crest_z = 2500, crest = 500;
  auto run = std::make_shared<ridge_run>();
  scenario s;
  s.name = "airplane_avoids_ridge";
  s.folder = "trainer";
  s.start = at(-3000, -1000, 300 - track_world::land_height);
  s.seconds = 120;
  s.ridge_z = crest_z;
  s.ridge_height = crest - track_world::land_height;
  s.drive = [run](frame_state& f) {
    engage_once(f, run->set, altitude_and_heading | autopilot::avoid, 0, 0);
    if (f.time > 0) run->lowest_clearance = std::min(run->lowest_clearance, f.v.height_above_ground);
    run->highest_set = std::max(run->highest_set, f.v.ap_speed);
  };
  s.expect = [run](const vehicle& v, const std::vector<sample>& track, judge& j) {
    float turned = 0, climbed = 0;
    over(track, 0, 120, [&](const sample& p) {
      turned = std::max(turned, std::fabs(wrap_angle(p.heading)));
      climbed = std::max(climbed, p.position.y - run->set.altitude);
    });
    j.at_least("it never touches: its body stays higher above the ground than its wheels hang below it (m)",
               run->lowest_clearance, -v.main_gear_y);
    j.holds("it climbed above the crest or turned away by half a radian",
            climbed > crest - run->set.altitude || turned > 0.5f);
    j.at_least("it raised its altitude set point (m)", run->highest_set, run->set.altitude + 1);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Pursuit: with the pilot off, a script's engagement (its target's altitude, distance and
// bearing, written every frame as the engagement does) flies the airplane at a point 200 m above
// it and 4 km away at full power. The bank and the glide path both aim at the point, so it passes
// it closer than its turning radius at the pursuit's bank limit, v^2 / (g tan B).

struct pursuit_run {
  vec3 target{-1500, 500, 1000};
  float closest = 1e9f;  // m
};

scenario pursuit() {
  auto run = std::make_shared<pursuit_run>();
  scenario s;
  s.name = "airplane_pursuit";
  s.folder = "trainer";
  s.start = at(-3000, -3000, 300 - track_world::land_height);
  s.seconds = 120;
  s.drive = [run](frame_state& f) {
    vehicle& v = f.v;
    const vec3 at = v.mass_frame->get_position(), to = run->target - at;
    v.auto_pilot = 0;
    v.engage_mode = 1;
    v.engage_target_alt = run->target.y;
    v.engage_target_dist = std::hypot(to.x, to.z);
    v.ap_heading = std::atan2(to.x, to.z);
    if (f.time > 0) run->closest = std::min(run->closest, length(to));
  };
  s.expect = [run](const vehicle& v, const std::vector<sample>&, judge& j) {
    const float r = std::max(v.ref_speed, 1.0f) / std::max(v.ref_speed, v.speed);
    const float limit = std::max(0.75f, 0.85f * std::acos(r * r));
    const float radius = v.speed * v.speed / (g * std::tan(limit));
    j.at_most("with the pilot off it passes the target closer than its turning radius (m)", run->closest, radius);
  };
  return s;
}

}  // namespace

std::vector<scenario> air_autopilot_scenarios() {
  return {fixed_wing_hold("airplane_autopilot", "trainer", 180),
          fixed_wing_hold("trike_autopilot", "trike", 180),
          climb_rate_hold(),
          glider_hold(),
          rotorcraft_hold("helicopter_autopilot", "chopper", 100, 120, 0.1f),
          rotorcraft_hold("helicopter_torque_autopilot", "chopper", 100, 120, 0.1f, true),
          rotorcraft_hold("autogyro_autopilot", "autogyro", 200, 150, 0.1f),
          paraplane_hold(),
          terrain_avoidance(),
          pursuit()};
}

}  // namespace track
