// The scenarios of the test track. Each drives one vehicle of the fixtures by a script of control
// values, as a pilot would, and states what the physics says it must then do, with bounds worked
// out from the vehicle's own values (its weight, wing, hull length, brakes).
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "scene_graph/frame.h"
#include "track/scenario_kit.h"
#include "track/track_runner.h"
#include "track/track_world.h"
#include "vehicle/element.h"
#include "vehicle/vehicle.h"

namespace track {

namespace {

using namespace kit;

// ---------------------------------------------------------------------------------------------
// Motor boat: full ahead reaches the speed of a wave as long as the hull, then the lever back at
// its middle (stop) lets the water slow it.

scenario motor_boat() {
  scenario s;
  s.name = "motor_boat";
  s.folder = "skiff";
  s.start = at(500, 0);
  s.seconds = 45;
  s.drive = [](frame_state& f) {
    f.v.engine_on = 1;
    f.v.throttle = f.time < 30 ? 1.0f : 0.5f;
  };
  s.expect = [](const vehicle& v, const std::vector<sample>& track, judge& j) {
    float top = 0;
    over(track, 0, 30, [&](const sample& p) { top = std::max(top, p.speed); });
    const float at_stop = sample_at(track, 30).speed, end = sample_at(track, 45).speed;
    j.at_least("full ahead reaches the hull speed sqrt(g L / 2 pi) within 30 s (m/s)", top,
               std::sqrt(g * v.boat_length / (2 * pi)));
    j.at_most("stopped, it slows to half its speed within 15 s (m/s)", end, 0.5 * at_stop);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Sailing boat on a beam reach: the wind from the east, the course north held by the helm, both
// sails let out to 0.7 rad.

scenario sailing_boat() {
  scenario s;
  s.name = "sailing_boat";
  s.folder = "sloop";
  s.start = at(500, 500);
  s.wind = {-8, 0, 0};
  s.seconds = 60;
  s.drive = [](frame_state& f) {
    f.v.auto_sail = 0;
    f.v.main_sail_angle = 0.7f;
    f.v.jib_angle = 0.7f;
    f.v.stick_x = clamp(-2 * f.v.heading, -1, 1);
  };
  s.expect = [](const vehicle& v, const std::vector<sample>& track, judge& j) {
    float heel = 0;
    over(track, 0, 60, [&](const sample& p) { heel = std::max(heel, std::fabs(p.roll)); });
    const float end = sample_at(track, 60).speed;
    (void)v;
    j.at_least("it makes way forward on a beam reach, an eighth of the wind's 8 m/s at least (m/s)", end, 1);
    j.at_most("it heels without capsizing (rad)", heel, pi / 4);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Car: full throttle to 20 m/s, then full brakes: it stops within v^2 / (2 g mu), mu being the
// wheels' rolling coefficient with the full brake on, and keeps straight.

struct brake_run {
  bool braking = false;
  float speed = 0;     // at the brakes
  vec3 at{0, 0, 0};    // where the brakes went on
  bool stopped = false;
  vec3 stop{0, 0, 0};  // where it stood still
};

scenario car() {
  auto state = std::make_shared<brake_run>();
  scenario s;
  s.name = "car";
  s.folder = "buggy";
  s.start = at(-500, -200);
  s.seconds = 45;
  s.drive = [state](frame_state& f) {
    vehicle& v = f.v;
    v.engine_on = 1;
    if (!state->braking && (v.speed >= 20 || f.time >= 30)) {
      state->braking = true;
      state->speed = v.speed;
      state->at = v.mass_frame->get_position();
    }
    if (state->braking && !state->stopped && std::fabs(v.speed) < 0.1f) {
      state->stopped = true;
      state->stop = v.mass_frame->get_position();
    }
    v.throttle = state->braking ? 0.0f : 1.0f;
    v.brake = state->braking ? 1.0f : 0.0f;
  };
  s.expect = [state](const vehicle& v, const std::vector<sample>& track, judge& j) {
    float sideways = 0;
    over(track, 0, 45, [&](const sample& p) { sideways = std::max(sideways, std::fabs(p.position.x + 500)); });
    // The brakes go on at 20 m/s, or at 30 s with what it reached.
    j.at_least("full throttle reaches 20 m/s within 30 s (m/s)", state->speed, 20);
    j.holds("full brakes stop it", state->stopped);
    const float mu = v.gear_left ? v.gear_left->kw + 1 : 1;
    j.at_most("it stops within v^2 / (2 g mu) (m)", length(state->stop - state->at),
              state->speed * state->speed / (2 * g * mu));
    j.at_most("it keeps straight (m)", sideways, 1);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Airplane: from rest, full throttle; at the reference speed sqrt(W / (0.6 S)) the pilot raises
// the nose and then holds a climbing attitude of 0.12 rad for 30 s.

struct take_off {
  bool lifted = false;
  float lift_off_speed = 0;
  float lift_off_time = 0;
  float lift_off_height = 0;
  bool stalled = false;
};

scenario airplane() {
  auto state = std::make_shared<take_off>();
  scenario s;
  s.name = "airplane";
  s.folder = "trainer";
  s.start = at(-500, -1500);
  s.seconds = 60;
  s.drive = [state](frame_state& f) {
    vehicle& v = f.v;
    v.engine_on = 1;
    v.throttle = 1;
    v.brake = 0;
    if (!state->lifted && !v.on_ground && f.time > 1) {
      state->lifted = true;
      state->lift_off_speed = v.speed;
      state->lift_off_time = f.time;
      state->lift_off_height = v.mass_frame->get_y();
    }
    if (state->lifted && f.time < state->lift_off_time + 30) state->stalled = state->stalled || v.stalled;
    // The attitude the pilot wants: level on the runway until the reference speed, then 0.12 rad.
    const float wanted = v.speed >= 0.95f * v.ref_speed || state->lifted ? 0.12f : 0.0f;
    v.stick_y = clamp(2 * (wanted - v.pitch), -1, 1);
    // Wings level: the stick to the right lifts the left wing.
    v.stick_x = clamp(2 * roll_of(v), -1, 1);
  };
  s.expect = [state](const vehicle& v, const std::vector<sample>& track, judge& j) {
    const float reference = std::sqrt(v.weight / (0.6f * v.wing_sur));
    j.holds("it lifts off", state->lifted);
    j.at_least("it lifts off near its reference speed, not below 0.85 of it (m/s)", state->lift_off_speed,
               0.85 * reference);
    j.at_most("it lifts off near its reference speed, not above 1.3 of it (m/s)", state->lift_off_speed,
              1.3 * reference);
    const float last = sample_at(track, state->lift_off_time + 30).position.y;
    j.at_least("it climbs for 30 s after lift-off (m)", last - state->lift_off_height, 30);
    j.holds("no stall while it climbs", !state->stalled);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Glider: placed 400 m up at its safe speed; the pilot holds a gliding attitude with the wings
// level, and it settles into a steady glide.

scenario glider() {
  scenario s;
  s.name = "glider";
  s.folder = "glider";
  s.start = at(-500, 0, 400);
  s.seconds = 60;
  s.drive = [](frame_state& f) {
    f.v.stick_y = clamp(2 * (-0.03f - f.v.pitch), -1, 1);
    f.v.stick_x = clamp(2 * roll_of(f.v), -1, 1);
  };
  s.expect = [](const vehicle& v, const std::vector<sample>& track, judge& j) {
    (void)v;
    double sum = 0, sum2 = 0, speed = 0;
    int n = 0;
    over(track, 30, 60, [&](const sample& p) {
      sum += p.velocity.y;
      sum2 += p.velocity.y * p.velocity.y;
      speed += length(p.velocity);
      ++n;
    });
    const double sink = n ? -sum / n : 0, spread = n ? std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))) : 0;
    speed = n ? speed / n : 0;
    j.at_least("it sinks (m/s)", sink, 0.2);
    j.at_most("it glides at least 8 m forward for each metre of height (m/s of sink)", sink, speed / 8);
    j.at_most("its sink is steady over the last 30 s (m/s, standard deviation)", spread, 0.25);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Helicopter: the script holds 20 m by the collective and keeps the disc level by the stick.

struct hover {
  float collective = 0.5f;
};

scenario helicopter() {
  auto state = std::make_shared<hover>();
  scenario s;
  s.name = "helicopter";
  s.folder = "chopper";
  s.start = at(-500, 500);
  s.seconds = 60;
  s.drive = [state](frame_state& f) {
    vehicle& v = f.v;
    v.engine_on = 1;
    const float height = v.height_above_surface;
    // Height: a proportional-derivative loop on the collective around the last setting.
    const float wanted = f.time < 5 ? 0.0f : 20.0f;
    state->collective = clamp(state->collective + track_world::frame_seconds *
                                                      (0.02f * (wanted - height) - 0.05f * v.vertical_speed),
                              0, 1);
    v.throttle = f.time < 5 ? 0 : state->collective;
    // Attitude: level the disc, and hold the heading with the pedals against the rotor's torque.
    v.stick_y = clamp(-1.5f * v.pitch, -1, 1);
    v.stick_x = clamp(1.5f * roll_of(v), -1, 1);
    v.rudder = clamp(-2 * std::remainder(v.heading, 2 * pi) - 4 * v.turn_rate, -1, 1);
  };
  s.expect = [](const vehicle&, const std::vector<sample>& track, judge& j) {
    float low = 1e9f, high = -1e9f, attitude = 0;
    over(track, 30, 60, [&](const sample& p) {
      low = std::min(low, p.height);
      high = std::max(high, p.height);
      attitude = std::max({attitude, std::fabs(p.pitch), std::fabs(p.roll)});
    });
    j.at_least("it hovers 30 s no lower than 18 m (m)", low, 18);
    j.at_most("it hovers 30 s no higher than 22 m (m)", high, 22);
    j.at_most("its attitude stays within 0.3 rad (rad)", attitude, 0.3);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Hot-air balloon: the pilot burns whenever it climbs slower than 1 m/s until 75 s, then leaves
// the burner off.

scenario balloon() {
  scenario s;
  s.name = "balloon";
  s.folder = "balloon";
  s.start = at(-500, 1000);
  s.seconds = 120;
  s.drive = [](frame_state& f) { f.v.flow = f.time < 75 && f.v.vertical_speed < 1 ? -1.0f : 0.0f; };
  s.expect = [](const vehicle&, const std::vector<sample>& track, judge& j) {
    const float start = sample_at(track, 0).position.y, burner_off = sample_at(track, 75).position.y,
                later = sample_at(track, 105).position.y;
    j.at_least("the burner on, it rises (m)", burner_off - start, 30);
    j.at_most("the burner off, it sinks (m in the next 30 s)", later - burner_off, -10);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Submarine: the ballast let out for a minute, then blown back in.

scenario submarine() {
  scenario s;
  s.name = "submarine";
  s.folder = "submarine";
  s.start = at(500, 1000);
  s.seconds = 180;
  s.drive = [](frame_state& f) { f.v.flow = f.time < 60 ? -1.0f : 1.0f; };
  s.expect = [](const vehicle&, const std::vector<sample>& track, judge& j) {
    float deepest = 0;
    over(track, 0, 180, [&](const sample& p) { deepest = std::min(deepest, p.position.y); });
    const float start = sample_at(track, 0).position.y, end = sample_at(track, 180).position.y;
    j.at_most("with the ballast out it dives (m below its floating height)", deepest - start, -5);
    j.at_least("with the ballast in it surfaces (m from its floating height)", end - start, -1);
  };
  return s;
}

}  // namespace

std::vector<scenario> scenarios() {
  std::vector<scenario> all{motor_boat(), sailing_boat(), car(), airplane(), glider(), helicopter(), balloon(), submarine()};
  for (scenario& s : surface_autopilot_scenarios()) all.push_back(std::move(s));
  for (scenario& s : air_autopilot_scenarios()) all.push_back(std::move(s));
  return all;
}

}  // namespace track
