// Script navigation: the runway search, fly (to a heading or a place, and the bomb run),
// take-off, turn, random zig-zags and the landing pattern. They steer only through the automatic
// pilot's set points and mode bits and the vehicle's switches.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/random.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

int script::nearest_runway(float east, float north, std::span<const runway> runways) {
  // Degrees east shrink toward the poles; compared squared, so the first of equals stays.
  const float east_scale = std::cos(north * 0.017453292f);
  int best = -1;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < runways.size(); ++i) {
    const float de = (runways[i][0] - east) * east_scale, dn = runways[i][1] - north;
    const float d = de * de + dn * dn;
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void script::find_nearest_airport(const vehicle& v, float east, float north, std::span<const runway> runways) {
  own_lon = east;
  own_lat = north;
  target_lon = start_lon;
  target_lat = start_lat;
  runway_heading = v.heading;
  if (const int i = nearest_runway(east, north, runways); i >= 0) {
    const runway& r = runways[static_cast<std::size_t>(i)];
    target_lon = r[0];
    target_lat = r[1];
    runway_heading = -r[2];
  }
}

// =========================================================================== shared

namespace {

// Take-off: the climb set point above the start, and the height where it is done.
constexpr float climb_set_point = 304.8f;
constexpr float takeoff_done_height = 30.48f;
// Arrival: within half the speed (in metres, as one second's half) and never under this.
constexpr float least_reach = 50;

// Absolute height of the higher of the ground and the water at a world point.
float surface_altitude(float x, float z) {
  const scene_proxie& w = g_scene_proxie;
  float ground = 0;
  w.terrain_height(x, z, ground);
  return std::max(ground + w.origin_y, w.water_level);
}

// An aircraft's set point from a fly command is an altitude, and a speed written for it ("fly
// enemy speed 300") reads as a low one: it is held this far above the highest ground or water on
// its way, as a pursuit's set point is held above its target's.
constexpr float way_clearance = 50;
constexpr float way_sample_spacing = 100;  // m
constexpr int most_way_samples = 200;

// The highest ground or water under the straight way from (x, z) to (tx, tz), ends included.
float highest_on_way(float x, float z, float tx, float tz) {
  const float length = std::hypot(tx - x, tz - z);
  const int n = std::isfinite(length)
                    ? std::clamp(static_cast<int>(std::ceil(length / way_sample_spacing)), 0, most_way_samples)
                    : 0;
  float highest = surface_altitude(x, z);
  for (int i = 1; i <= n; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    highest = std::max(highest, surface_altitude(x + f * (tx - x), z + f * (tz - z)));
  }
  return highest;
}

float reach_of(const vehicle& v) { return std::max(0.5f * v.pilot_speed(), least_reach); }

// The pattern's flaps and spoilers by leg: above the high ratio the first pair, below the low
// one the second; nothing changes between.
struct flap_rule {
  float high;
  std::int32_t flaps_high, spoilers_high;
  float low;
  std::int32_t flaps_low, spoilers_low;
};
constexpr flap_rule flap_rules[] = {
    {2, 0, 2, 1.75f, 0, 0},  // leg 2
    {1.75f, 1, 3, 1.5f, 0, 0},
    {1.5f, 2, 4, 1.25f, 1, 0},
    {1.25f, 3, 5, 1, 2, 0},  // leg 5
};
constexpr const char* leg_status[] = {"", "", "Landing", "Downwind", "Base", "Final", "Flare"};
constexpr int first_leg = 2, flare_leg = 6;
// A vehicle put down no higher than this above the ground or the water stands (as a situation
// places it): a landing resumed there rolls out.
constexpr float standing_height = 10;
// A leg resumed: the vehicle within three quarters of its length of the line to its slot (the
// pattern planned again at a slower speed lies that much closer in), from half a length before
// its start to a quarter past its end, heading along it within a radian.
constexpr float leg_before = -0.5f, leg_past = 1.25f, leg_aside = 0.75f, leg_heading = 1;

}  // namespace

float script::wrap_angle(float a) {
  if (a > pi) a -= 2 * pi;
  if (a < -pi) a += 2 * pi;
  return a;
}

void script::find_airport(const vehicle& v) {
  const vec3 at = position_of(v);
  float east = 0, north = 0;
  g_scene_proxie.world_to_geo(east, north, at.x, at.z);
  std::span<const runway> runways;
  if (g_script_world.runways) runways = g_script_world.runways();
  find_nearest_airport(v, east, north, runways);
}

// =========================================================================== fly, go, sail

void script::do_navigate(vehicle& v) {
  if (broken_holds(v)) return;
  const float* p = current_params();
  if (state == 0) {
    state = 1;
    v.flaps = v.spoilers = 0;
    v.parking_brake = 0;
    v.engine_on = 1;
    nav_mode = static_cast<std::int32_t>(p[0]);
    set_point = p[3] / feet_per_metre;
    clear_counters();
    if (set_point != 0) v.ap_speed = set_point;
    switch (nav_mode) {
      case nav_ahead:
        held_heading = v.heading;
        v.ap_heading = held_heading;
        break;
      case nav_heading:
        held_heading = p[1] / degrees_per_radian;
        v.ap_heading = held_heading;
        break;
      case nav_waypoint:
        if (const int n = static_cast<int>(p[1]); n != 0) {
          // A waypoint beyond the route sends the vehicle back to its start.
          if (n - 1 < std::clamp(v.wpt_count, 0, vehicle::max_route)) {
            target_lon = v.wpt_east[n - 1];
            target_lat = v.wpt_north[n - 1];
          } else {
            target_lon = start_lon;
            target_lat = start_lat;
          }
        }
        break;
      case nav_position:
        target_lon = p[1];
        target_lat = p[2];
        break;
      case nav_origin:
        target_lon = start_lon;
        target_lat = start_lat;
        break;
      case nav_airport:
      case nav_enemy: find_airport(v); break;
      default: break;
    }
    if (set_point != 0 && !vehicle::is_surface_type(v.type)) {
      const vec3 at = position_of(v);
      float tx = at.x, tz = at.z;
      if (nav_mode > nav_heading) g_scene_proxie.geo_to_world(target_lon, target_lat, tx, tz);
      v.ap_speed = std::max(set_point, highest_on_way(at.x, at.z, tx, tz) + way_clearance);
    }
    if (nav_mode > nav_heading && current + 1 < command_count && opcodes[current + 1] == op_bomb)
      nav_mode = nav_bomb_run;
    v.clear_control_state();
    return;
  }

  float tx = 0, tz = 0;
  g_scene_proxie.geo_to_world(target_lon, target_lat, tx, tz);
  const vec3 at = position_of(v);
  bool arrive = nav_mode >= nav_waypoint;
  float dx = tx - at.x, dz = tz - at.z;
  if (nav_mode == nav_bomb_run) {
    set_status("Bomb Run");
    // The first bomb station's predicted impact is steered over the target; without one the
    // vehicle flies at the target and only an until limit ends the run.
    arrive = false;
    const int count = std::clamp(v.station_count, 0, vehicle::max_effects);
    for (int i = 0; i < count; ++i) {
      weapon_station* st = v.stations[i];
      if (!st || !st->is_bomb()) continue;
      v.station_selected = i + 1;
      if (vec3 impact{0, 0, 0}; st->predict_impact(impact)) {
        dx = tx - impact.x;
        dz = tz - impact.z;
        arrive = true;
      }
      break;
    }
    v.ap_heading = std::atan2(dx, dz);
  } else if (nav_mode >= nav_waypoint) {
    set_status("Navigation");
  } else {
    v.ap_heading = held_heading;
  }
  if (arrive) {
    v.ap_heading = std::atan2(dx, dz);
    const float dist = std::sqrt(dx * dx + dz * dz);
    // Within reach and moving away again: arrived.
    if (reach_of(v) > dist && dist > last_distance) {
      nav_mode = 0;
      advance();
      return;
    }
    last_distance = dist;
  }
  count(v);
  engage_targets(v);
  check_until(v, nav_mode > nav_heading);
}

// =========================================================================== take-off, turn, random

void script::do_takeoff(vehicle& v) {
  if (broken_holds(v)) return;
  if (state == 0) {
    elapsed = distance = 0;
    state = 1;
    v.ap_speed = v.altitude + climb_set_point;
    v.ap_heading = v.heading;
    v.flaps = 1;
    v.spoilers = 0;
    v.parking_brake = 0;
    v.engine_on = 1;
    v.gear_down = 1;
    v.takeoff_push = 1;
    set_status("Take Off");
    v.clear_control_state();
    return;
  }
  count(v);
  if (v.height_above_surface > takeoff_done_height) {
    v.gear_down = 0;
    v.flaps = v.spoilers = 0;
    advance();
  }
}

void script::do_turn(vehicle& v) {
  if (broken_holds(v)) return;
  if (state == 0) {
    state = 1;
    v.flaps = v.spoilers = 0;
    v.parking_brake = 0;
    v.engine_on = 1;
    // Held altitude for an aircraft; near 0 for a boat, whose pilot reads it as a speed.
    v.ap_speed = v.altitude;
    nav_mode = static_cast<std::int32_t>(current_params()[0]);
    clear_counters();
    v.clear_control_state();
    return;
  }
  if (nav_mode == 1) {
    set_status("Turning Left");
    v.ap_heading = wrap_angle(v.heading - 0.5f);
  } else if (nav_mode == 2) {
    set_status("Turning Right");
    v.ap_heading = wrap_angle(v.heading + 0.5f);
  }
  count(v);
  engage_targets(v);
  check_until(v, false);
}

void script::do_random(vehicle& v) {
  if (broken_holds(v)) return;
  const float leg_length = current_params()[0] * metres_per_nautical_mile;
  if (state == 0) {
    state = 1;
    distance = elapsed = 0;
    const float r = static_cast<float>(rand15());
    v.ap_heading = wrap_angle(v.heading + (1 - 2 * r / 32767) * current_params()[1] / degrees_per_radian);
    v.clear_control_state();
    return;
  }
  count(v);
  engage_targets(v);
  check_until(v, false);
  // A leg flown: the next frame draws a new heading.
  if (distance > leg_length) state = 0;
}

// =========================================================================== landing pattern

void script::do_land(vehicle& v) {
  if (broken_holds(v)) return;
  const scene_proxie& w = g_scene_proxie;
  if (state == 0) {
    const std::int32_t engine_was = v.engine_on;
    state = first_leg;
    set_status("Landing");
    v.gear_down = 0;
    v.engine_on = 1;
    v.parking_brake = 0;
    v.flaps = v.spoilers = 0;
    find_airport(v);
    float tx = 0, tz = 0;
    w.geo_to_world(target_lon, target_lat, tx, tz);
    const float theta = runway_heading;
    const float turn_radius = 2 * v.ref_speed * v.ref_speed / 9.81f;
    const float k = std::clamp(v.pilot_speed() / 30, 0.5f, 5.0f);
    const float l = 1000 * k;
    const float ux = std::cos(theta), uz = std::sin(theta);
    const float vx = std::cos(theta + pi / 2), vz = std::sin(theta + pi / 2);
    struct slot_point {
      float x, z;          // where the slot lies
      float ground_x, ground_z;  // where its ground is taken
      float above;         // metres above that ground
    };
    const slot_point slots[] = {
        {tx + l * ux + l * vx, tz + l * uz + l * vz, tx + l * ux + l * vx, tz + l * uz + l * vz, k * 800 / feet_per_metre},
        {tx - l * ux + l * vx + turn_radius * ux, tz - l * uz + l * vz + turn_radius * uz, tx - l * ux + l * vx,
         tz - l * uz + l * vz, k * 800 / feet_per_metre},
        {tx - l * ux + turn_radius * vx, tz - l * uz + turn_radius * vz, tx - l * ux, tz - l * uz, k * 500 / feet_per_metre},
        {tx, tz, tx, tz, 0},
        {tx + 3 * l * ux, tz + 3 * l * uz, tx + 3 * l * ux, tz + 3 * l * uz, 0},
    };
    for (int s = 1; s <= 5; ++s) {
      const slot_point& sp = slots[s - 1];
      w.world_to_geo(pattern_lon[s], pattern_lat[s], sp.x, sp.z);
      pattern_alt[s] = surface_altitude(sp.ground_x, sp.ground_z) + sp.above;
    }
    distance = turned = elapsed = 0;
    // Put back by a load somewhere in its pattern, the vehicle goes on with the leg it is on:
    // planned afresh from the first, one found low on the approach or rolling out climbed away
    // with its gear up and came down on its belly.
    if (resumed) {
      state = leg_found(v);
      set_status(leg_status[state]);
      if (state > first_leg) v.gear_down = 1;
      if (state == flare_leg) v.engine_on = engine_was, v.flaps = 4;
    }
    v.clear_control_state();
    return;
  }

  const int leg = std::clamp(state, first_leg, flare_leg);
  const float ratio = v.ref_speed > 0 ? v.pilot_speed() / v.ref_speed : 0;
  const vec3 at = position_of(v);
  const float dt = w.sim_seconds;
  // The slot this leg flies to, in the world.
  const auto toward = [&](int s, float& dx, float& dz) {
    float sx = 0, sz = 0;
    w.geo_to_world(pattern_lon[s], pattern_lat[s], sx, sz);
    dx = sx - at.x;
    dz = sz - at.z;
    return std::sqrt(dx * dx + dz * dz);
  };

  // Final and flare keep to the centre line, from the runway point on through the roll-out slot,
  // by their ground track. Flown straight at the runway point from the end of the base leg (a turn
  // radius off the line, and farther after a wide turn) the final came in askew, and the flare
  // turning onto the roll-out slot crossed the line over the runway, off the strip.
  const auto along_the_centre_line = [&]() {
    float tx = 0, tz = 0, ex = 0, ez = 0;
    w.geo_to_world(pattern_lon[4], pattern_lat[4], tx, tz);
    w.geo_to_world(pattern_lon[5], pattern_lat[5], ex, ez);
    float lx = ex - tx, lz = ez - tz;
    const float line = std::sqrt(lx * lx + lz * lz);
    if (!(line > 1)) return std::atan2(ex - at.x, ez - at.z);
    lx /= line;
    lz /= line;
    const float course = std::atan2(lx, lz);
    // Right of the course positive; the line is met at most 0.8 rad off it, steeper farther out.
    const float off = (at.x - tx) * lz - (at.z - tz) * lx;
    const float look_ahead = std::max(4 * std::fabs(v.pilot_speed()), 100.0f);
    const float track_wanted = course - std::clamp(std::atan2(off, look_ahead), -0.8f, 0.8f);
    // The heading that flies that track: the wind's crab angle added while moving over the ground.
    const float ground_speed = std::sqrt(v.velocity.x * v.velocity.x + v.velocity.z * v.velocity.z);
    const float crab =
        ground_speed > 5 ? std::clamp(wrap_angle(v.heading - std::atan2(v.velocity.x, v.velocity.z)), -0.5f, 0.5f) : 0;
    return wrap_angle(track_wanted + crab);
  };

  if (leg == flare_leg) {
    v.ap_heading = along_the_centre_line();
    v.ap_speed = std::max(v.ground_height, v.water_height) + w.origin_y + 0.5f * v.pilot_speed() -
                 v.height_above_surface - 5 * v.velocity.y;
    if (ratio > 1) {
      v.flaps = 4;
      v.spoilers = 6;
    }
    if (v.on_ground) {
      v.engine_on = 0;
      v.parking_brake = v.pitch > -0.05f ? 1 : 0;
      set_status("Touchdown");
      // At rest in a wind the airspeed reads the wind: the roll-out ends on the ground speed.
      if (length(v.velocity) < 1) {
        set_status("Stopped");
        advance();
        turned = 0;
        return;
      }
    }
    count(v);
    return;
  }

  const int slot = leg - 1;
  float dx = 0, dz = 0;
  const float dist = toward(slot, dx, dz);
  if (leg <= 3) {
    v.ap_flags = 11;
    if (!autopilot::hold_runs(w.now_ms, v.avoid_until)) {
      v.ap_heading = std::atan2(dx, dz);
      v.ap_speed = pattern_alt[slot];
      engage_targets(v);
    }
  } else {
    v.ap_heading = leg == flare_leg - 1 ? along_the_centre_line() : std::atan2(dx, dz);
    v.ap_speed = pattern_alt[slot] + 0.1f * dist;
  }
  const flap_rule& rule = flap_rules[leg - first_leg];
  if (ratio > rule.high) {
    v.flaps = rule.flaps_high;
    v.spoilers = rule.spoilers_high;
  } else if (ratio < rule.low) {
    v.flaps = rule.flaps_low;
    v.spoilers = rule.spoilers_low;
  }
  if (reach_of(v) > dist ||
      (leg >= 3 && (std::fabs(turned) > 10 || 0.5f * v.pilot_speed() > v.height_above_surface))) {
    state = leg + 1;
    set_status(leg_status[leg + 1]);
    v.gear_down = 1;
    turned = 0;
  }
  elapsed += dt;
  distance += v.pilot_speed() * dt;
  turned += v.turn_rate * dt;
}

int script::leg_found(const vehicle& v) const {
  const scene_proxie& w = g_scene_proxie;
  const vec3 at = position_of(v);
  const float height = at.y + w.origin_y - surface_altitude(at.x, at.z);
  if (!(height > standing_height)) return flare_leg;
  const auto slot = [&](int s) {
    float x = 0, z = 0;
    w.geo_to_world(pattern_lon[s], pattern_lat[s], x, z);
    return vec3{x, 0, z};
  };
  // Where the vehicle lies along the line from slot a to slot b (0 at a, 1 at b) and how far
  // aside; false when it heads off the line's direction.
  const auto on_line = [&](int a, int b, float& along, float& aside, float& length) {
    const vec3 from = slot(a), line = slot(b) - from;
    length = std::sqrt(line.x * line.x + line.z * line.z);
    if (!(length > 1)) return false;
    const float px = at.x - from.x, pz = at.z - from.z;
    along = (px * line.x + pz * line.z) / (length * length);
    aside = std::fabs(px * line.z - pz * line.x) / length;
    return std::fabs(wrap_angle(v.heading - std::atan2(line.x, line.z))) < leg_heading;
  };
  const bool low = 0.5f * v.pilot_speed() > height;
  float along = 0, aside = 0, length = 0;
  // The approach and the runway, from the base leg's end through the roll-out slot: low there it
  // flares; above the flare's height it is on final before the runway point, and past it goes
  // round.
  if (on_line(4, 5, along, aside, length)) {
    const float runway = length / 3;  // the roll-out slot lies three pattern lengths on
    const float before = along * length;
    if (before > -2 * runway && before < length && aside < leg_aside * runway) {
      if (low) return flare_leg;
      if (before < 0) return flare_leg - 1;
    }
  }
  // A leg whose slot it has just passed, still heading along it, is behind it.
  for (int leg = flare_leg - 2; leg > first_leg; --leg)
    if (on_line(leg - 2, leg - 1, along, aside, length) && along > leg_before && along < leg_past &&
        aside < leg_aside * length)
      return along > 1 ? leg + 1 : leg;
  return first_leg;
}
