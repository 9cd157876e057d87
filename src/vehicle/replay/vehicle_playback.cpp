// A vehicle driven by recorded state instead of its physics: by its own replay records or by the
// records a remote player sends. Both pick two records by time, interpolate the continuous values
// between them, take the switches from one record and replay their side effects, then seat the
// root element on the played pose. Times are differenced in 64 bits: a record's time comes from a
// file or a peer and may lie anywhere in 32 bits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "scene_graph/frame.h"
#include "vehicle/control/water_line.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/replay/replay_limits.h"
#include "vehicle/replay/vehicle_playback.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

std::function<void(const vehicle&, const replay_record&)> vehicle::state_message_sender;

namespace {

constexpr int mark_sound = 8;
constexpr int first_light_group = 128;  // 128, 129 and 130: bits 0, 1 and 2 of a boat's spoilers
// Records closer than this are played as this far apart.
constexpr std::int64_t shortest_replay_gap_ms = 50;
// Silence after which a remote player lets go of the vehicle.
constexpr std::int64_t network_silence_ms = 5000;
// The physics core starts a body again above this speed; a peer's record is held to it.
constexpr float fastest_peer_speed = 15000;

float lerp(float a, float b, float f) { return (1 - f) * a + f * b; }
// Along the shorter arc.
float lerp_angle(float a, float b, float f) { return a + f * wrap_angle(b - a); }

vec3 floating_origin() { return {g_scene_proxie.origin_x, g_scene_proxie.origin_y, g_scene_proxie.origin_z}; }

// The milliseconds of `seconds`, truncated, as a clock step (in float, as the frame times are:
// 0.01 s is 10 ms, not 9).
std::int64_t whole_ms(float seconds) {
  const float ms = 1000.0f * seconds;
  return std::isfinite(ms) ? static_cast<std::int64_t>(std::clamp(ms, -1e9f, 1e9f)) : 0;
}

std::int32_t to_clock(std::int64_t t) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, INT32_MIN, INT32_MAX));
}

weapon_station* selected_station(vehicle& v) {
  const int count = std::clamp(v.station_count, 0, vehicle::max_effects);
  return v.station_selected > 0 && v.station_selected <= count ? v.stations[v.station_selected - 1] : nullptr;
}

// The continuous values of the table between records a and b at weight f (position aside).
void apply_continuous(vehicle& v, const replay_record& a, const replay_record& b, float f) {
  v.heading = lerp_angle(a.heading, b.heading, f);
  v.pitch = lerp_angle(a.pitch, b.pitch, f);
  v.bank = lerp_angle(a.roll, b.roll, f);
  if (v.has_azipods) {
    v.azipod1 = lerp(a.angle_of_attack, b.angle_of_attack, f);
    v.azipod2 = lerp(a.sideslip, b.sideslip, f);
  } else {
    v.angle_of_attack = lerp(a.angle_of_attack, b.angle_of_attack, f);
    v.sideslip = lerp(a.sideslip, b.sideslip, f);
  }
  v.velocity = lerp(a.velocity, b.velocity, f);
  v.speed = length(v.velocity);
  v.stick_x = lerp(a.stick_x, b.stick_x, f);
  v.stick_y = lerp(a.stick_y, b.stick_y, f);
  v.rudder = lerp(a.rudder, b.rudder, f);
  (v.twin_engines ? v.throttle1 : v.throttle) = lerp(a.throttle, b.throttle, f);
  if (v.has_sails) {
    const float main_before = v.main_sail, jib_before = v.jib_sail;
    const std::uint8_t spinnaker_before = v.spinnaker;
    const float j = lerp(a.prop_pitch, b.prop_pitch, f);
    v.spinnaker = j < 0;
    v.jib_sail = std::max(j, 0.0f);
    v.main_sail = lerp(a.mixture, b.mixture, f);
    // (The spinnaker alone changes the sail elements too.)
    if (v.main_sail != main_before || v.jib_sail != jib_before || v.spinnaker != spinnaker_before) v.update_sails();
    v.main_sail_angle = lerp(a.fuel, b.fuel, f);
    v.jib_angle = lerp(a.trim, b.trim, f);
  } else {
    v.prop_pitch = lerp(a.prop_pitch, b.prop_pitch, f);
    v.mixture = lerp(a.mixture, b.mixture, f);
    v.fuel = lerp(a.fuel, b.fuel, f);
    v.trim = lerp(a.trim, b.trim, f);
  }
  v.load_factor = lerp(a.load_factor, b.load_factor, f);
  (v.twin_engines ? v.throttle2 : v.rotor_speed) = lerp(a.rotor_speed, b.rotor_speed, f);
  (v.twin_engines ? v.rpm2 : v.rotor_torque) = lerp(a.rotor_torque, b.rotor_torque, f);
  (v.twin_engines ? v.rpm1 : v.rpm) = lerp(a.rpm, b.rpm, f);
  // The station selected before this frame's record changes it takes the two aim values.
  if (v.station_selected == 0) {
    v.bow_thruster = lerp(a.bow_thruster, b.bow_thruster, f);
    v.stern_thruster = lerp(a.stern_thruster, b.stern_thruster, f);
  } else if (weapon_station* s = selected_station(v)) {
    s->aim_azimuth = lerp_angle(a.bow_thruster, b.bow_thruster, f);
    s->aim_elevation = lerp(a.stern_thruster, b.stern_thruster, f);
  }
}

// mass_frame's whole local matrix from the played attitude and a place in the present world.
void place_mass_frame(vehicle& v, const vec3& p) {
  if (!v.mass_frame) return;
  mat4 m = mat4::rotation_yaw_pitch_roll(v.heading, -v.pitch, -v.bank);
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  v.mass_frame->local = m;
  v.mass_frame->update_world();
}

void reseat_root(vehicle& v) {
  if (!v.root_element || !v.mass_frame) return;
  v.root_element->local = v.mass_frame->local;
  v.root_element->update_world();
}

// The switches, flags and counters of record r, and what changing them sets off.
void apply_discrete(vehicle& v, const replay_record& r) {
  if (v.type == vehicle_type::boat) {
    bool changed = false;
    for (int bit = 0; bit < 3; ++bit) {
      const std::uint8_t on = (r.spoilers >> bit) & 1;
      std::uint8_t& group = v.light_on[first_light_group + bit];
      if ((group != 0) != (on != 0)) group = on, changed = true;
    }
    if (changed) v.set_lights(false);
  } else {
    v.spoilers = r.spoilers;
  }
  v.flaps = r.flaps;
  v.hook_down = r.hook_down;
  v.engine_on = r.engine_on;
  v.gear_down = r.gear_down;
  if (r.horn) {
    v.horn_until = platform::tick_after(g_scene_proxie.now_ms, 1000);
    v.horn_on = 0;
  }
  v.on_ground = r.on_ground;
  v.in_water = r.in_water;
  v.stalled = r.stalled;
  v.afterburner_on = r.afterburner_on;
  if (r.cockpit_light != v.cockpit_light) {
    v.cockpit_light = r.cockpit_light;
    v.set_lights(true);
  }
  if ((r.crashed != 0) != (v.crashed != 0)) {
    if (r.crashed) v.crash(1.5f);
    else v.reset_physics();
  }
  if (r.wpt_index != v.wpt_index) {
    v.wpt_index = r.wpt_index;
    if (v.user_controlled) {
      if (v.wpt_index > 1) {
        char text[32];
        std::snprintf(text, sizeof text, "Wpt %c reached", static_cast<char>(v.wpt_index + 63));
        g_scene_proxie.status_text = text;
      } else if (v.wpt_index < 1) {
        g_scene_proxie.status_text = "Destination reached";
      }
      g_scene_proxie.play_scene_sound(mark_sound, 0);
    }
  }
  v.station_selected = r.station_selected;
  if (r.fired) v.fire_weapon(true);
}

}  // namespace

void vehicle::play_replay() {
  const std::int32_t count = std::min(replay_count, history_size);
  // The instant replay puts a vehicle on its last record too.
  if (replay_mode && !replay_loaded && count > 0 && replay_index == count - 1) {
    const replay_record& last = replay[replay_index];
    apply_continuous(*this, last, last, 0);
    place_mass_frame(*this, last.position - floating_origin());
    apply_discrete(*this, last);
    reseat_root(*this);
    return;
  }
  // Fewer than two records, or paused: the tree only follows the vehicle.
  if (!(replay_loaded || replay_mode) || replay_index < 0 || replay_index >= count - 1) {
    reseat_root(*this);
    return;
  }
  std::int32_t i = replay_index, n = i + 1;
  if (replay_clock < replay[i].time) {
    replay_clock = replay[i].time;
  } else if (replay_clock > replay[n].time) {
    ++i, ++n;
    if (n >= count) {
      // Without looping the vehicle stays on its last pose; after this frame only the root
      // follows it.
      if (!replay_loop) {
        replay_index = i;
        return;
      }
      i = 0, n = 1;
      replay_clock = replay[0].time;
    }
    replay_index = i;
    if (user_controlled) send_state_message(i);
  }
  const replay_record& a = replay[i];
  const replay_record& b = replay[n];
  const std::int64_t gap = std::max<std::int64_t>(std::int64_t{b.time} - a.time, shortest_replay_gap_ms);
  const float f = std::clamp(static_cast<float>(static_cast<double>(std::int64_t{replay_clock} - a.time) / gap), 0.0f, 1.0f);
  replay_clock = to_clock(std::int64_t{replay_clock} + whole_ms(g_scene_proxie.sim_seconds));

  apply_continuous(*this, a, b, f);
  place_mass_frame(*this, lerp(a.position, b.position, f) - floating_origin());
  apply_discrete(*this, a);
  reseat_root(*this);
}

void vehicle::play_network() {
  const std::int32_t now = g_scene_proxie.now_ms;
  if (platform::ticks_since(net_last_time, now) > network_silence_ms) {
    net_peer = net_last_time = net_clock = net_index = net_count = 0;
    std::fill(std::begin(net_player), std::end(net_player), '\0');
    sync_root_element();
    return;
  }
  if (net_count < 5) return;

  const float frame_time = g_scene_proxie.frame_seconds;
  std::int64_t clock = std::int64_t{net_clock} + whole_ms(frame_time);
  const replay_record* r = net_records;
  int q = std::clamp(net_index, 0, 4);
  if (clock >= r[q].time) {
    if (r[q + 1].time < clock) q = std::min(q + 1, 4);
  } else if (q > 0) {
    --q;
  } else {
    clock = r[5].time;  // fallen behind the oldest: on to the newest
  }
  net_index = q;
  net_clock = to_clock(clock);

  const replay_record& a = r[q];
  const replay_record& b = r[q + 1];
  // Not clamped above: past the newest record the values run on.
  const std::int64_t period = std::max<std::int64_t>(g_app.replay_time, 1);
  const std::int64_t gap = std::max<std::int64_t>(std::int64_t{b.time} - a.time, period);
  const float f = static_cast<float>(static_cast<double>(std::max<std::int64_t>(clock - a.time, 0)) / gap);

  const vec3 previous_velocity = velocity;
  const vec3 previous_place = mass_frame ? mass_frame->get_position() : vec3{0, 0, 0};
  apply_continuous(*this, a, b, f);
  // Dead reckoning: mostly where the vehicle was heading, pulled toward the records.
  const vec3 played = lerp(a.position, b.position, f) - floating_origin();
  const vec3 place = 0.8f * (previous_place + previous_velocity * frame_time) + 0.2f * (played + 0.4f * previous_velocity);
  place_mass_frame(*this, place);
  apply_discrete(*this, b);
  reseat_root(*this);
}

const char* vehicle::receive_state_message(const replay_record& record, std::int32_t peer, const char* sender) {
  if (peer == 0) return "no sender";
  if (!replay_record_finite(record)) return "a value that is not a number";
  if (!replay_within(record.position, replay_farthest_place)) return "a place out of range";
  if (net_count > 0 && record.time <= net_records[net_record_count - 1].time) return "a record not newer than the last";

  replay_record r = record;
  const auto wrap = [](float& a) { a = std::remainder(a, 2 * pi); };
  wrap(r.heading), wrap(r.pitch), wrap(r.roll);
  const auto hold = [](float& x, float low, float high) { x = std::clamp(x, low, high); };
  if (has_azipods) wrap(r.angle_of_attack), wrap(r.sideslip);
  if (const float s = length(r.velocity); s > fastest_peer_speed) r.velocity = r.velocity * (fastest_peer_speed / s);
  hold(r.stick_x, -1, 1), hold(r.stick_y, -1, 1), hold(r.rudder, -1, 1);
  hold(r.throttle, 0, 1);
  if (has_sails) {
    hold(r.prop_pitch, -1, 1), hold(r.mixture, 0, 1), hold(r.fuel, -1.5f, 1.5f), hold(r.trim, -1.5f, 1.5f);
  } else {
    hold(r.prop_pitch, 0, 1), hold(r.mixture, 0, 1);
  }
  if (twin_engines) hold(r.rotor_speed, 0, 1);
  if (r.station_selected != 0) wrap(r.bow_thruster), hold(r.stern_thruster, -pi / 2, pi / 2);
  else hold(r.bow_thruster, -1, 1), hold(r.stern_thruster, -1, 1);
  r.station_selected = std::clamp(r.station_selected, 0, std::clamp(station_count, 0, max_effects));
  r.wpt_index = std::clamp(r.wpt_index, 0, max_route + 1);
  r.flaps = std::clamp(r.flaps, 0, 4);
  r.spoilers = std::clamp(r.spoilers, 0, type == vehicle_type::boat ? 7 : 6);

  std::copy(net_records + 1, net_records + net_record_count, net_records);
  net_records[net_record_count - 1] = r;
  net_count = std::min(net_count + 1, 5);
  net_index = std::max(net_index - 1, 0);
  // Once full, the playback drifts toward the fourth record: ahead at the older ones, back at the
  // newest.
  if (net_count == 5) net_clock = to_clock(std::int64_t{net_clock} + 15 - 5 * net_index);
  else net_clock = r.time;
  std::snprintf(net_player, sizeof net_player, "%s", sender ? sender : "");
  net_last_time = g_scene_proxie.now_ms;
  net_peer = peer;
  return nullptr;
}

void vehicle::send_state_message(std::int32_t slot) const {
  if (net_peer != 0 || !state_message_sender || slot < 0 || slot >= std::min(replay_count, history_size)) return;
  state_message_sender(*this, replay[slot]);
}

void vehicle_playback::follow_water_line(vehicle& v) {
  if (v.crashed || (v.type != vehicle_type::boat && v.type != vehicle_type::sub)) return;
  if (g_physics_world) vehicle_controls::follow_water_line(v, *g_physics_world, true);
  if (v.in_water) {
    const frame* body = v.body_frame ? v.body_frame : v.mass_frame;
    if (body) v.speed = dot(v.velocity, body->world.forward());
  }
}
