// The checks around a vehicle's physics, every frame: the surroundings and derived flight values
// sampled before the pilots and the control mapping, and the crash test after the physics with
// the self-centring of the controls.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Bit of the pilot's mode word: turn away from a vessel on a collision course.
constexpr std::int32_t collision_avoidance_bit = 8;

// A level that follows its target at rate 1 per second of `dt`.
void follow(float& level, float target, float dt) { level += dt * (target - level); }

// The level a boat's engine runs at from its throttle, stopped at 0.5 and reversing below.
float boat_power(float throttle, float on) { return std::max(0.2f, 2 * std::fabs(throttle - 0.5f)) * on; }
float power(float throttle, float on) { return std::max(0.2f, throttle) * on; }

}  // namespace

vehicle::atmosphere vehicle::standard_atmosphere(float h) {
  if (h > 11000) return {2.06211f / std::exp(0.000157688f * h), 216.7f};
  return {1.225f * std::pow(1 - 2.2557e-5f * h, 4.2561f), 288 - 0.006481818f * h};
}

void vehicle::sample_environment(physics_world& w) {
  if (!mass_frame) return;
  const frame& body = *mass_frame;
  const frame& model_axes = body_frame ? *body_frame : body;

  // 1, 2. The previous values, then the altitude.
  const float previous_altitude = altitude;
  const float previous_heading = heading;
  const vec3 at = body.get_position();
  // A position that is no number never reaches the world's queries: what they gave stays.
  const bool placed = finite(at);
  if (placed) {
    altitude = at.y + w.origin_height();

    // 3 - 5. Ground (raised by objects and decks) and water under the vehicle.
    ground_height = w.terrain_height(at.x, at.z);
    water_height = w.water_height(at.x, at.z);
    w.object_height_at(at.x, at.z, ground_height, nullptr);
    on_deck = w.find_deck_under(at.x, at.z, ground_height, true) ? 1 : 0;

    // 6, 7.
    height_above_ground = at.y - ground_height;
    height_above_surface = at.y - std::max(water_height, ground_height);
    deck_velocity = on_deck ? velocity - w.deck_velocity_at(at.x, at.z) : velocity;
  }

  // 8. Through the water (or over the deck) along the model's forward axis.
  water_speed = dot(deck_velocity, model_axes.get_forward());

  // 9, 10. The air: absolute velocity less the wind; its direction against last frame's heading.
  if (placed) wind = w.wind_at(at);
  air_velocity = velocity - wind;
  wind_angle = wrap_angle(heading - std::atan2(air_velocity.x, air_velocity.z));
  airspeed = length(air_velocity);

  // 11, 12. Standard atmosphere and the glow of hot gas.
  const atmosphere air = standard_atmosphere(altitude);
  air_density = air.density;
  air_temperature = air.temperature;
  mach = forward_airspeed / std::sqrt(401.86996f * air_temperature);
  stagnation_temperature = air_temperature * (1 + 0.2f * mach * mach);
  glow_level = 2898 / stagnation_temperature * std::max(1.0f, 2e-5f / air_density);

  // 13, 14. Attitude and its smoothed rates over the simulated step. A paused or stopped
  // simulation has no step to divide by: the rates stay as they were.
  const float new_heading = body.get_heading(), new_pitch = body.get_pitch(), new_bank = -body.get_roll();
  if (std::isfinite(new_heading) && std::isfinite(new_pitch) && std::isfinite(new_bank)) {
    heading = new_heading;
    pitch = new_pitch;
    bank = new_bank;
  }
  const float step = static_cast<float>(w.sub_steps()) * w.sub_step_seconds();
  if (step > 0) {
    const float turn = wrap_angle(heading - previous_heading) / step;
    const float climb = (altitude - previous_altitude) / step;
    if (std::isfinite(turn)) turn_rate = 0.9f * turn_rate + 0.1f * turn;
    if (std::isfinite(climb)) vertical_speed = 0.9f * vertical_speed + 0.1f * climb;
  }

  // 15, 16. Fuel, and the lags at real time.
  fuel_fraction = fuel / fuel_time;
  const float dt = w.real_frame_seconds();
  lag_factor = 5 * dt;
  stick_x_lag += lag_factor * (stick_x - stick_x_lag);
  stick_y_lag += lag_factor * (stick_y - stick_y_lag);
  rudder_lag += lag_factor * (rudder - rudder_lag);

  // 17, 18. Engines.
  if (!has_engine) engine_on = 0;
  const float on = engine_on ? 1.0f : 0.0f;
  const bool boat = type == vehicle_type::boat;
  if (!twin_engines) {
    throttle1 = throttle2 = throttle;
    rpm1 = rpm2 = rpm;
    if (boat) {
      follow(engine_level, boat_power(throttle, on), dt);
      engine_reverse = throttle < 0.5f ? 1 : 0;
    } else {
      follow(engine_level, power(throttle, on), dt);
    }
  } else {
    if (throttle_set)
      throttle1 = throttle2 = throttle;
    else
      throttle = 0.5f * (throttle1 + throttle2);
    if (boat) {
      follow(engine1_level, boat_power(throttle1, on), dt);
      follow(engine2_level, boat_power(throttle2, on), dt);
      engine_reverse = throttle1 < 0.5f || throttle2 < 0.5f ? 1 : 0;
    } else {
      follow(engine1_level, power(throttle1, on), dt);
      follow(engine2_level, power(throttle2, on), dt);
    }
    engine_level = 0.5f * (engine1_level + engine2_level);
    rpm = 0.5f * (rpm1 + rpm2);
  }

  // 19. Controls that return to zero when the pilot lets go.
  if (g_app.controls_autozero) {
    if (!flow_set) flow -= dt * flow;
    if (!thrusters_set) {
      bow_thruster -= dt * bow_thruster;
      stern_thruster -= dt * stern_thruster;
    }
  }

  // 20. Wheel brakes.
  if (parking_brake)
    brake = gear_max_kf;
  else if (!brakes_set)
    brake = std::max(brake - dt, gear_min_kf);

  // 21. Control surface deflections.
  aileron_anim = 0.5f * stick_x_lag;
  elevator_anim = -0.5f * stick_y_lag;
  rudder_anim = -0.5f * rudder_lag;

  // 22. View test and the frame's displacement.
  mass_frame->test_visible();
  mass_frame->update_displacement();
  visible = mass_frame->in_view ? 1 : 0;

  // 23. Collision warning: the horn, and with COL a turn to starboard for a second.
  if (g_app.collision_horn && g_scene_proxie.on_collision_course && g_scene_proxie.on_collision_course(vehicle_index)) {
    const std::int32_t now = w.clock_ms();
    if (ap_flags & collision_avoidance_bit) {
      avoid_until = platform::tick_after(now, 1000);
      ap_heading = heading + 0.5f;
    }
    horn_until = platform::tick_after(now, 100);
    horn_on = 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Crash check

void vehicle::check_crash(physics_world& w) {
  if (g_app.check_limits) {
    const std::int32_t now = w.clock_ms();
    const bool was_crashed = crashed != 0;
    auto report = [&](const char* reason, float severity) {
      char text[128];
      std::snprintf(text, sizeof text, "%s - %.*s", reason, static_cast<int>(strnlen(name, sizeof name)), name);
      w.set_status(text);
      crash(severity, now);
    };

    // 1, 2. Load factors.
    g_exceeded = g_load > max_g || g_load < min_g ? 1 : 0;
    if (!was_crashed && (g_slow > max_g || g_slow < min_g)) report("Wing load exceeded", 1.5f);

    // 3. Impacts: water, else ground (or the gear up), else an object.
    // A [sink_max] of 0 or above would crash every touchdown and divide the severity by 0.
    const float sink = sink_max < 0 ? sink_max : -0.1f;
    const element* root = root_element;
    if (root && root->water_entry_event) {
      if (deck_velocity.y < sink) report("Water impact", 1.5f);
      if (hook_attached && g_scene_proxie.release_cable) g_scene_proxie.release_cable(*this, true);
    } else if (root && (root->ground_touch_event || root->wheel_touch_event)) {
      // Against the terrain's normal, kept for later (the last one kept while the position is
      // no number); straight down onto a deck.
      float v = deck_velocity.y;
      if (!on_deck) {
        if (mass_frame && finite(mass_frame->get_position()))
          ground_normal = w.terrain_normal(mass_frame->get_x(), mass_frame->get_z());
        v = dot(deck_velocity, ground_normal);
      }
      if (v < sink)
        report("Ground impact", 0.5f * v / sink);
      else if (!was_crashed && has_gear && !gear_down)
        report("Gear was up", 0.5f);
    } else if (root && root->crash_event && !was_crashed) {
      report("Object collision", 1.5f);
    }

    if (!was_crashed) {
      // 4. Rotor blades into the ground or the water.
      if (main_rotor && (main_rotor->ground_touch_event || main_rotor->water_entry_event))
        report("Rotor impact", 0.5f);
      // 5. Over on the surface.
      if ((in_water || on_ground) && (std::fabs(bank) > max_tilt || std::fabs(pitch) > max_tilt))
        report("Capsized", 0.5f);
    }
  }

  // Released controls of an aircraft centre themselves.
  if (!is_surface_type() && selected_control == 0 && !auto_pilot) {
    stick_x -= lag_factor * stick_x;
    stick_y -= lag_factor * stick_y;
    rudder -= lag_factor * rudder;
  }
  if (in_water || on_ground || air_density < 0.01f) stalled = 0;
}
