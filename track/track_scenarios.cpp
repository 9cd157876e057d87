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
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace track {

namespace {

using namespace kit;

// ---------------------------------------------------------------------------------------------
// Motor boat: full ahead reaches the speed of a wave as long as the hull and holds its top speed,
// where the propeller's thrust equals the water's drag; then the engine stops and the water
// slows it. The thrust at the top speed is what an ideal propeller of the engine's power and the
// motor's disc gives (momentum theory); the drag, the boat's deceleration the moment the engine
// stops times its mass. A thrust law too strong fails as one too weak does.

// The thrust T of an ideal propeller of disc area `disc` in water taking `power` at speed v:
// T v = power x efficiency, efficiency = 2 / (1 + sqrt(1 + T / (0.5 rho disc v^2))).
float ideal_thrust(float power, float disc, float v) {
  const float q = 0.5f * 1000 * disc * v * v;
  float lo = 0, hi = power / std::max(v, 0.1f);
  for (int i = 0; i < 60; ++i) {
    const float t = 0.5f * (lo + hi);
    const float efficiency = 2 / (1 + std::sqrt(1 + t / q));
    (t * v > power * efficiency ? hi : lo) = t;
  }
  return 0.5f * (lo + hi);
}

scenario motor_boat() {
  scenario s;
  s.name = "motor_boat";
  s.folder = "skiff";
  s.start = at(500, 0);
  s.seconds = 45;
  s.drive = [](frame_state& f) {
    f.v.engine_on = f.time < 30 ? 1 : 0;
    f.v.throttle = 1;
  };
  s.expect = [](const vehicle& v, const std::vector<sample>& track, judge& j) {
    float top = 0;
    over(track, 0, 30, [&](const sample& p) { top = std::max(top, p.speed); });
    const float at_stop = sample_at(track, 30).speed, end = sample_at(track, 45).speed;
    j.at_least("full ahead reaches the hull speed sqrt(g L / 2 pi) within 30 s (m/s)", top,
               std::sqrt(g * v.boat_length / (2 * pi)));
    // The drag at the top speed: the boat's slowing over the first sample after the engine stopped,
    // taken back to the top speed as the square of the speed (the water's drag grows so), times
    // the mass it carries (its crew's too).
    const sample stop = sample_at(track, 30);
    sample next = stop;
    for (const sample& p : track)
      if (p.time > stop.time + 1e-3f) {
        next = p;
        break;
      }
    const float dt = next.time - stop.time, mean = 0.5f * (stop.speed + next.speed);
    const float slowing = dt > 0 && mean > 0 ? (stop.speed - next.speed) / dt * (stop.speed / mean) * (stop.speed / mean) : 0;
    const float drag = (v.mass + (v.crew_mass_element ? v.crew_mass : 0)) * slowing;
    const float power = 745.7f * (v.engine1 ? v.engine1->motor_hp : 0);
    const float disc = 0.25f * pi * v.prop_diam * v.prop_diam;
    const float thrust = ideal_thrust(power, disc, at_stop);
    j.at_least("at its top speed the drag is the ideal thrust, not less than 0.85 of it (N)", drag, 0.85 * thrust);
    j.at_most("at its top speed the drag is the ideal thrust, not more than 1.15 of it (N)", drag, 1.15 * thrust);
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
// Car: full throttle to 20 m/s, then full brakes with the engine off: it stops in the distance
// the test works out from its deceleration at each speed, g mu (mu the wheels' rolling
// coefficient with the full brake on) plus the air's drag over the mass, within 10 % either way
// (brakes too strong fail as brakes too weak do), and keeps straight.

// The stopping distance from `speed` with the deceleration a(v): the integral of v / a(v) dv.
template <class Deceleration>
float stopping_distance(float speed, Deceleration a) {
  constexpr int n = 2000;
  double d = 0;
  for (int i = 0; i < n; ++i) {
    const float v = speed * (static_cast<float>(i) + 0.5f) / n;
    d += v / a(v) * (speed / n);
  }
  return static_cast<float>(d);
}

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
    if (!state->braking && (v.speed >= 20 || f.time >= 30)) {
      state->braking = true;
      state->speed = v.speed;
      state->at = v.mass_frame->get_position();
    }
    if (state->braking && !state->stopped && std::fabs(v.speed) < 0.1f) {
      state->stopped = true;
      state->stop = v.mass_frame->get_position();
    }
    v.engine_on = state->braking ? 0 : 1;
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
    const float air = 0.5f * 1.225f * v.body_area * v.body_cd;
    const float expected =
        stopping_distance(state->speed, [&](float speed) { return g * mu + air * speed * speed / v.mass; });
    const float stopped = length(state->stop - state->at);
    j.at_least("it stops in the distance of its brakes and drag, not short of 0.9 of it (m)", stopped, 0.9 * expected);
    j.at_most("it stops in the distance of its brakes and drag, within 1.1 of it (m)", stopped, 1.1 * expected);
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
    // No glide is flatter than the best lift over drag of its wing alone: the tail and the body only
    // add drag. The wing's coefficients at an angle of attack a: lift 0.5 cla sin 2a, drag
    // (cdi lift^2 + cd0)(1 - |sin a|) + sin^2 a.
    float best = 0;
    for (float a = 0.001f; a < 0.5f; a += 0.0005f) {
      const float lift = 0.5f * v.wing_cla * std::sin(2 * a), sa = std::sin(a);
      best = std::max(best, lift / ((v.wing_cdi * lift * lift + v.wing_cd0) * (1 - sa) + sa * sa));
    }
    j.at_least("it sinks (m/s)", sink, 0.2);
    j.at_least("it glides no flatter than its wing's best lift over drag (m/s of sink)", sink, speed / best);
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
