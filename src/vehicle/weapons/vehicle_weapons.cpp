// The vehicle's weapons each frame: the lock of the selected guided station, the turrets (the
// user aims by looking from the cockpit), every station's step, the mass of the water load left,
// and the automatic fire of a vehicle that turned on another.
#include <algorithm>
#include <cstdint>
#include <span>

#include "app/d3d_app.h"
#include "app/speech.h"
#include "scene_graph/frame.h"
#include "vehicle/crew/ejector.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::int32_t lock_check_ms = 1000;
constexpr std::int32_t lock_voice_gap_ms = 3000;
constexpr float lock_cone = 0.5f;  // radians either way from the barrel
constexpr int beep_scene_sound = 7;
constexpr std::int32_t salvo_gap_ms = 200, shot_gap_ms = 1000;
constexpr int salvo_shots = 30, single_shots = 3;
constexpr float gravity = 9.81f;

// Whether `now` is still before `moment` on the wrapping millisecond clock.
bool before(std::int32_t now, std::int32_t moment) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(moment)) < 0;
}

}  // namespace

void vehicle::update_weapon_lock() {
  const std::int32_t now = g_scene_proxie.now_ms;
  if (before(now, lock_time)) return;
  lock_time = now + lock_check_ms;
  const int count = std::clamp(station_count, 0, max_effects);
  if (station_selected < 1 || station_selected > count) return;
  weapon_station* s = stations[station_selected - 1];
  if (!s || !s->is_guided() || s->shot_in_flight()) return;
  // A target that left the cone is let go: the lock follows what the seeker sees now.
  s->set_target_frame(nullptr);
  float best = lock_cone;
  for (vehicle* other : g_scene_proxie.scene_vehicles())
    if (other && other != this && !other->crashed && other->mass_frame) s->select_target(*other->mass_frame, best);
  if (!cockpit_view || !s->has_target()) return;
  g_scene_proxie.play_scene_sound(beep_scene_sound, 0);
  if (platform::ticks_since(lock_message_time, now) > lock_voice_gap_ms || lock_message_time == 0)
    g_speech.speak("Weapon Locked and Ready");
  lock_message_time = now;
}

void vehicle::auto_fire_at_target() {
  const std::int32_t now = g_scene_proxie.now_ms;
  const int count = std::clamp(station_count, 0, max_effects);
  const std::span<vehicle* const> table = g_scene_proxie.scene_vehicles();
  vehicle* target = hostile >= 1 && hostile <= static_cast<int>(table.size()) ? table[static_cast<std::size_t>(hostile - 1)]
                                                                            : nullptr;
  frame* aim_at = target && target != this ? target->mass_frame : nullptr;

  if (station_selected >= 1 && station_selected <= count) {
    if (before(now, next_shot_time)) return;
    weapon_station* s = stations[station_selected - 1];
    if (!s || s->is_destroyed() || s->is_empty()) {
      station_selected = 0;
      return;
    }
    if (s->shot_in_flight()) return;
    if (salvo_left == 0 || !aim_at || target->crashed) {
      hostile = salvo_left = 0;
      return;
    }
    if (!s->target_in_arcs(*aim_at)) {
      station_selected = 0;
      return;
    }
    s->set_target_frame(aim_at);
    s->aim();
    s->fire();
    firing = 1;
    salvo_left = std::max(salvo_left - 1, 0);
    next_shot_time = now + (s->is_automatic() ? salvo_gap_ms : shot_gap_ms);
    return;
  }

  // A target that is gone is forgotten rather than searched for.
  if (!aim_at) {
    hostile = salvo_left = 0;
    return;
  }
  next_shot_time = now + shot_gap_ms;
  for (int i = 0; i < count; ++i) {
    weapon_station* s = stations[i];
    if (!s || !s->target_in_arcs(*aim_at)) continue;
    station_selected = i + 1;
    s->set_target_frame(aim_at);
    s->aim();
    salvo_left = s->is_automatic() ? salvo_shots : single_shots;
    return;
  }
}

void vehicle::step_weapons() {
  scene_proxie& w = g_scene_proxie;
  const int count = std::clamp(station_count, 0, max_effects);
  auto selected = [&]() -> weapon_station* {
    return station_selected >= 1 && station_selected <= count ? stations[station_selected - 1] : nullptr;
  };
  if (selected()) update_weapon_lock();
  w.firing_vehicle = vehicle_index;

  if (net_peer != 0 || replay_playing) {
    // The remote player or the record aims; the stations only turn and step.
    if (weapon_station* s = selected()) s->slew();
    for (int i = 0; i < count; ++i)
      if (stations[i]) stations[i]->step();
  } else {
    if (hostile != 0) {
      if (weapon_station* s = selected()) s->slew();
    } else if (weapon_station* s = selected(); s && cockpit_view) {
      // The user aims by looking: the selected station, or its whole group, follows the view.
      const float heading = w.camera_look_heading ? *w.camera_look_heading : 0.0f;
      const float pitch = w.camera_look_pitch ? *w.camera_look_pitch : 0.0f;
      for (int i = 0; i < count; ++i) {
        weapon_station* t = stations[i];
        if (!t || (t != s && (s->group() == 0 || t->group() != s->group()))) continue;
        t->aim_azimuth = heading;
        t->aim_elevation = pitch;
        t->slew();
      }
    }
    for (int i = 0; i < count; ++i)
      if (stations[i]) stations[i]->step();

    // The water load: the vehicle gets lighter as the water is dropped or sprayed.
    int used = 0, held = 0;
    for (int i = 0; i < count; ++i) {
      const weapon_station* t = stations[i];
      if (!t || !t->is_water_weapon()) continue;
      used += std::max(t->rounds_used(), 0);
      held += std::max(t->rounds_held(), 0);
    }
    if (held > 0 && g_app.limited_ammo) {
      const float left = water_mass * static_cast<float>(held - std::min(used, held)) / static_cast<float>(held);
      const float m = mass + left;
      if (root_element) root_element->mass = m;
      weight = m * gravity;
    }

    if (hostile != 0) auto_fire_at_target();
  }
  w.firing_vehicle = -1;

  // The smokes, flames and trails of the vehicle move.
  if (smoke_frame) smoke_frame->frame_move();
  // The ejected pilot is down and its landing has played: the vehicle takes it back.
  if (ejector && ejector->finished) eject_pilot();
}
