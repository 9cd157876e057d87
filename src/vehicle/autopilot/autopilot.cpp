// The automatic pilot's frame: the controller step of every channel, the shared shapes of the
// laws, and the guidance that picks a commanded heading or raises the altitude set point
// (waypoint, upwind limit, ground and terrain avoidance, slope lift).
#include "vehicle/autopilot/autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace autopilot {

float simulated_step(const physics_world& w) { return static_cast<float>(w.sub_steps()) * w.sub_step_seconds(); }

float controller_step(vehicle& v, channel c, float error, gains k, float step, float sum_limit) {
  const int i = static_cast<int>(c);
  float& stored = v.ap_state[i];
  float& rate = v.ap_state[static_cast<int>(vehicle::ap_lat_rate) + i];
  float& sum = v.ap_state[static_cast<int>(vehicle::ap_lat_sum) + i];
  const float previous = stored;
  stored = error;
  if (step > 0) {
    rate = (error - previous) / step;
    sum = std::clamp(sum + error * step, -sum_limit, sum_limit);
  }
  return k.kp * error + k.kd * rate + k.ki * sum;
}

float heading_error(const vehicle& v, float limit, bool astern) {
  const float e = astern ? wrap_angle(v.heading - v.ap_heading) : wrap_angle(v.ap_heading - v.heading);
  return std::clamp(e, -limit, limit);
}

bool hold_runs(std::int32_t now, std::int32_t until) {
  const std::int32_t left = platform::ticks_between(now, until);
  return left > 0 && left <= avoid_hold_ms;
}

bool aircraft_heading_chain(vehicle& v, bool climb) {
  return climb || v.take_target_heading() || v.seek_slope_lift() || (v.ap_flags & hold_heading) != 0;
}

void brake_and_throttle(vehicle& v, float u) {
  v.brake = std::max(0.0f, std::min(-u, v.gear_max_kf));
  v.throttle = u;
  v.throttle_set = 1;
  v.parking_brake = 0;
}

}  // namespace autopilot

namespace {

// The seven headings an avoidance tries: half a radian apart, 1.5 either side of the heading.
constexpr int avoid_headings = 7;
constexpr float avoid_first = -1.5f, avoid_spacing = 0.5f;

// The route the vehicle follows: its own, else the world's.
struct followed_route {
  int count;
  const float* alt;
};

followed_route route_of(const vehicle& v) {
  if (v.wpt_count > 0) return {std::min(v.wpt_count, vehicle::max_route), v.wpt_alt};
  const scene_proxie& w = g_scene_proxie;
  return {std::clamp(w.route_count, 0, scene_proxie::route_capacity), w.route_alt};
}

}  // namespace

bool vehicle::take_target_heading() {
  if (!(ap_flags & autopilot::navigate) || wpt_index == 0) return false;
  ap_heading = wpt_course;
  return true;
}

bool vehicle::limit_upwind() {
  if (!has_sails || !auto_sail_road || engine_on) return false;
  // The wind blows toward wind_beta; the no-go zone is centred on where it comes from.
  const float beta = g_scene_proxie.wind_beta.load();
  const float from = beta - pi;
  const float d = wrap_angle(heading - beta + pi);
  if (!(std::fabs(d) < upwind_angle)) return false;
  if ((ap_flags & autopilot::navigate) && wpt_index != 0) {
    // A waypoint outside the zone: the edge on its side.
    const float d2 = wrap_angle(wpt_course - beta + pi);
    if (std::fabs(d2) > upwind_angle) {
      ap_heading = from + upwind_angle * sign_of(d2);
      return true;
    }
  }
  ap_heading = from + upwind_angle * sign_of(d);
  return true;
}

bool vehicle::avoid_ground(physics_world& w) {
  const std::int32_t now = w.clock_ms();
  if ((ap_flags & autopilot::avoid) && mass_frame) {
    const vec3 at = mass_frame->get_position();
    float lowest = w.terrain_height(at.x + 5 * velocity.x, at.z + 5 * velocity.z);
    if (at.y < lowest) {
      const float reach = 5 * speed;
      for (int i = 0; i < avoid_headings; ++i) {
        const float a = heading + avoid_first + avoid_spacing * static_cast<float>(i);
        const float h = w.terrain_height(at.x + reach * std::sin(a), at.z + reach * std::cos(a));
        if (h < lowest) {
          lowest = h;
          ap_heading = a;
          avoid_until = platform::tick_after(now, autopilot::avoid_hold_ms);
        }
      }
    }
  }
  return autopilot::hold_runs(now, avoid_until);
}

bool vehicle::avoid_terrain_ahead(physics_world& w) {
  const std::int32_t now = w.clock_ms();
  // On the ground the aircraft cannot climb away: probing there on a slope would renew the hold
  // every frame, and a script command gated on it (a stay after landing) would never run.
  if ((ap_flags & autopilot::avoid) && mass_frame && !on_ground) {
    const vec3 at = mass_frame->get_position();
    // Heights above sea level, as the altitude and its set point are.
    const float offset = w.origin_height();
    const float speed = forward_airspeed;
    for (const float t : {3.0f, 6.0f, 9.0f}) {
      const float h = w.terrain_height(at.x + t * velocity.x, at.z + t * velocity.z) + offset;
      if (!(h > ap_speed)) continue;
      // The speed in m/s serves as the margin in metres.
      if (h - ap_speed >= speed) {
        float lowest = h;
        const float reach = t * speed;
        for (int i = 0; i < avoid_headings; ++i) {
          const float a = heading + avoid_first + avoid_spacing * static_cast<float>(i);
          const float p = w.terrain_height(at.x + reach * std::sin(a), at.z + reach * std::cos(a)) + offset;
          if (p < lowest) {
            lowest = p;
            ap_heading = a;
            ap_speed = std::max(ap_speed, altitude + speed);
            avoid_until = platform::tick_after(now, autopilot::avoid_hold_ms);
          }
        }
      } else {
        ap_speed = std::max(ap_speed, h + speed);
        avoid_until = platform::tick_after(now, autopilot::avoid_hold_ms);
      }
      break;
    }
  }
  return autopilot::hold_runs(now, avoid_until);
}

bool vehicle::seek_slope_lift() {
  if (!(ap_flags & autopilot::seek_lift)) return false;
  if ((ap_flags & autopilot::navigate) && wpt_index != 0) {
    // Within a 1 in 5 glide of the waypoint there is no need for lift. Only a waypoint of the
    // route being followed has an altitude.
    const followed_route r = route_of(*this);
    if (wpt_index >= 1 && wpt_index <= r.count && altitude - r.alt[wpt_index - 1] > 0.2f * wpt_distance) return false;
  }
  const vec3 at = mass_frame ? mass_frame->get_position() : vec3{0, 0, 0};
  const float right_bearing = heading + 0.5f * pi, left_bearing = heading - 0.5f * pi;
  float right = 0, left = 0;
  const scene_proxie& world = g_scene_proxie;
  world.slope_wind_at(at.x + 10 * std::sin(right_bearing), at.y, at.z + 10 * std::cos(right_bearing), right);
  world.slope_wind_at(at.x + 10 * std::sin(left_bearing), at.y, at.z + 10 * std::cos(left_bearing), left);
  ap_heading = heading + std::clamp(0.5f * (right - left), -0.5f, 0.5f);
  return true;
}
