// Script engagement: the search over the scene's vehicles, the pursuit set points with their
// lead, firing from the surface and from the air, and the bomb command.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "scene_graph/frame.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

// Past this a surface vehicle shoots its guided weapons, within it the others; an aircraft
// fires salvoes within and guided weapons beyond the other.
constexpr float long_range = 1000;
constexpr float air_range = 500;
// A pursuit never aims lower than this above the ground or water under its target.
constexpr float pursuit_floor = 50;
// Clock ms between long-range shots at sim rate 1, and between close ones.
constexpr float long_shot_wait = 10000;
constexpr std::int32_t close_shot_wait = 100;
// No shot timer is set farther ahead than this (the slowest sim rate's long wait); a stamp
// farther ahead is an old one seen across the clock's wrap.
constexpr std::int32_t longest_shot_wait = 1000000;
constexpr float slowest_sim_rate = 0.01f;

// Whether the shot timer still runs at now, by the signed difference on the 31-bit clock.
bool shot_timer_runs(std::int32_t now, std::int32_t next) {
  const std::int32_t left = platform::ticks_between(now, next);
  return left > 0 && left <= longest_shot_wait;
}

std::string_view name_of(const vehicle& v) { return {v.name, strnlen(v.name, sizeof v.name)}; }

void fire(vehicle& v) {
  if (g_script_vehicle_operations.fire_weapon) g_script_vehicle_operations.fire_weapon(v);
}

}  // namespace

bool script::ids_differ(std::int32_t a, std::int32_t b) { return a == 0 || b == 0 || a != b; }

void script::set_status(std::string_view text, std::string_view name) {
  // Views may be empty with no data behind them: join them first.
  std::string joined(text);
  joined.append(name);
  std::snprintf(status, sizeof status, "%s", joined.c_str());
}

void script::engage_targets(vehicle& v) {
  v.engage_mode = 0;
  if (!engage_on) return;
  set_status("Seeking Targets");
  if (!g_script_world.vehicles) return;
  const vec3 own = position_of(v);
  // Every target overwrites the last one's status, so the status is written once, at the end.
  const vehicle* last = nullptr;
  bool last_shot = false;
  for (vehicle* other : g_script_world.vehicles()) {
    if (!other || other == &v) continue;
    vehicle& o = *other;
    const vec3 at = position_of(o);
    const float d = length(at - own);
    if (engage_who == 1 && !o.user_controlled) continue;
    if ((engage_kind == 1 && !o.on_ground) || (engage_kind == 2 && !o.in_water) ||
        (engage_kind == 3 && (o.on_ground || o.in_water)))
      continue;
    if ((engage_range != 0 && d > engage_range) || o.crashed || !ids_differ(v.side, o.side)) continue;

    const vec3 lead = o.velocity * std::min(0.005f * d, 2.0f);
    const vec3 aim = at + lead;
    v.ap_heading = std::atan2(aim.x - own.x, aim.z - own.z);
    const float floor = std::max(o.ground_height, o.water_height) + g_scene_proxie.origin_y + pursuit_floor;
    v.ap_speed = std::max(o.altitude + lead.y, floor);
    v.engage_target_bank = o.bank;
    v.engage_target_alt = o.altitude;
    v.engage_target_dist = d;
    v.engage_mode = 1;
    last = &o;
    last_shot = fire_range > d && ((v.on_ground || v.in_water) ? fire_from_surface(v, o, d) : fire_from_air(v, o, d, aim));
  }
  if (last) set_status(last_shot ? "Shooting " : "Engaging ", name_of(*last));
}

bool script::fire_from_surface(vehicle& v, vehicle& target, float d) {
  const std::int32_t now = g_scene_proxie.now_ms;
  if (shot_timer_runs(now, next_shot_time)) return false;
  const bool far = d > long_range;
  const int count = std::clamp(v.station_count, 0, vehicle::max_effects);
  for (int i = 0; i < count; ++i) {
    weapon_station* st = v.stations[i];
    // An emptied station keeps its last shot's flag for good: passed over, it would hold the rest.
    if (!st || st->is_empty()) continue;
    if (st->shot_in_flight()) return false;
    if (st->is_guided() != far) continue;
    st->set_target_frame(target.mass_frame);
    v.station_selected = i + 1;
    st->aim();
    float azimuth = 0, elevation = 0;
    if (!st->get_target_angles(azimuth, elevation)) continue;
    const bool on_target = far ? std::fabs(azimuth) < 0.25f && std::fabs(elevation) < 0.25f : std::fabs(azimuth) < 0.05f;
    if (!on_target) continue;
    fire(v);
    const float rate = std::max(g_scene_proxie.sim_rate, slowest_sim_rate);
    next_shot_time = platform::tick_after(now, far ? static_cast<std::int32_t>(long_shot_wait / rate) : close_shot_wait);
    ++shots;
    return true;
  }
  return false;
}

bool script::fire_from_air(vehicle& v, vehicle& target, float d, const vec3& aim_point) {
  if (!v.body_frame) return false;
  // The pointing error, worked out once a station could use it: the aim point in the body's
  // axes (x right, y up, z forward), the larger of its two angles off the nose.
  float error = -1;
  const auto pointing_error = [&] {
    if (error < 0) {
      vec3 p = aim_point;
      v.body_frame->world_to_local(p);
      error = std::max(std::fabs(std::atan2(p.x, p.z)), std::fabs(std::atan2(-p.y, p.z)));
    }
    return error;
  };
  const int count = std::clamp(v.station_count, 0, vehicle::max_effects);
  for (int i = 0; i < count; ++i) {
    weapon_station* st = v.stations[i];
    if (!st || st->is_empty()) continue;  // as from the surface
    if (st->shot_in_flight()) return false;
    const bool close = d < air_range && st->is_automatic() && pointing_error() < 0.05f;
    const bool guided = d > air_range && st->is_guided() && pointing_error() < 0.5f;
    if (!close && !guided) continue;
    st->set_target_frame(target.mass_frame);
    v.station_selected = i + 1;
    fire(v);
    ++shots;
    return true;
  }
  return false;
}

void script::do_bomb(vehicle& v) {
  const int n = static_cast<int>(current_params()[0]);
  int dropped = 0;
  const int count = std::clamp(v.station_count, 0, vehicle::max_effects);
  for (int i = 0; i < count && dropped < n; ++i) {
    weapon_station* st = v.stations[i];
    if (!st || !st->is_bomb() || st->is_empty()) continue;  // a spent rack drops nothing
    v.station_selected = i + 1;
    fire(v);
    ++shots;
    ++dropped;
  }
  set_status("Bombing");
  v.station_selected = 0;
  advance();
}
