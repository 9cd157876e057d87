// The weapon's frame step: the flight of its projectile through air and water with drag, motor,
// gravity, wind or current and guidance; the hit tests and what a hit makes; the bomb sight and the
// impact prediction; the barrel animation.
#include <cmath>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/weapon.h"
#include "scene_graph/skinned_mesh.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"

float air_density_at(float h) {
  if (h <= 11000) return 1.225f * std::pow(1 - 2.2557e-5f * h, 4.2561f);
  return 2.06211f / std::exp(1.57688e-4f * h);
}

namespace {

vec3 velocity_of(const frame& f) { return {f.get_velocity_x(), f.get_velocity_y(), f.get_velocity_z()}; }

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool weapon::is_under_ground(const vec3& point, float* ground) {
  float h = 0;
  g_scene_proxie.terrain_height(point.x, point.z, h);
  if (ground) *ground = h;
  return h > point.y;
}

bool weapon::hit_objects(const vec3& position, const vec3& direction, float length) {
  scene_proxie& w = g_scene_proxie;
  w.firing_weapon = this;
  w.hit_radius = std::fmax(length, 2);
  return w.resolve_object_hit(position, direction, damage);
}

bool weapon::hit_vehicles(const vec3& position, const vec3& direction, float length) {
  scene_proxie& w = g_scene_proxie;
  w.firing_weapon = this;
  w.hit_radius = std::fmax(length, 2);
  vec3 d = direction;  // the resolver normalises it
  return w.resolve_vehicle_hit(position, d, damage);
}

// ---------------------------------------------------------------------------------------------
// Frame step

void weapon::update() {
  if (empty) return;
  if (lasing) {
    update_laser();
  } else if (spraying) {
    update_spray();
  } else if (in_flight) {
    projectile_step();
  } else if (is_bomb) {
    bomb_sight();
  }
  if (CSkinnedMesh* a = barrel_anim.get()) {
    const float length_ticks = a->anim_length_ticks;
    const float step = barrel_fps * g_scene_proxie.frame_seconds;
    if (spraying) {
      barrel_frame += step;
      if (barrel_frame > length_ticks) barrel_frame -= length_ticks;
    } else if (in_flight) {
      if (barrel_frame < length_ticks) barrel_frame += step;
    } else {
      barrel_frame = 0.1f;
    }
    a->set_frame(barrel_frame);
  }
  update_sounds();
}

// ---------------------------------------------------------------------------------------------
// Bomb sight and impact prediction

void weapon::bomb_sight() {
  frame* s = shell.get();
  frame* b = base.get();
  frame* marker = ccip.get();
  if (!s || !b) return;
  const vec3 at = s->get_position();
  is_under_ground(at, &altitude);
  const float h = std::fmax(0, at.y - altitude);
  drag = h;
  aim_vector = velocity_of(*b);
  const float vy = aim_vector.y;
  const float t = (vy + std::sqrt(vy * vy + 19.62f * h)) / 9.81f;
  flight_time = t;
  if (marker) marker->set_position(at.x + aim_vector.x * t, altitude, at.z + aim_vector.z * t);
  time_max = t + 3;
  target.reset(marker);
}

void weapon::predict_impact() {
  frame* b = base.get();
  if (!b || !is_bomb) return;
  vec3 p = b->get_position();
  vec3 v = velocity_of(*b);
  float t = 0;
  // A fall that never meets the ground (a height that is not a number, a world without terrain
  // under it) gives up after ten minutes of fall.
  for (int i = 0; i < predict_step_limit && !std::isnan(p.y); ++i) {
    float ground = 0;
    g_scene_proxie.terrain_height(p.x, p.z, ground);
    if (ground > p.y) break;
    air_density = air_density_at(p.y + g_scene_proxie.origin_y);
    const float sq = length_sq(v);
    dynamic_pressure = 0.5f * air_density * sq;
    drag = dynamic_pressure * cross_section * cd0;
    aim_vector = sq > 0 ? v / std::sqrt(sq) : vec3{0, 0, 0};
    v -= aim_vector * (drag / mass);
    v.y -= 9.81f;
    p += v;
    t += 1;
  }
  if (!finite(p)) return;
  if (frame* marker = ccip.get()) {
    marker->set_position(p.x, p.y, p.z);
    target.reset(marker);
  }
  time_max = t + 3;
}

// ---------------------------------------------------------------------------------------------
// Projectile flight

void weapon::projectile_step() {
  scene_proxie& w = g_scene_proxie;
  frame* s = shell.get();
  if (!s) {
    // The group it flew in was cleared under it: the shot ends with nothing to show.
    recover_shell();
    target.reset(nullptr);
    in_flight = false;
    return;
  }
  const float dt = w.sim_seconds;
  const float water_y = w.water_level - w.origin_y;  // the still water, rendered

  // Medium.
  altitude = s->get_y() + w.origin_y;
  const bool in_air = altitude > w.water_level;
  air_density = in_air ? air_density_at(altitude) : 1000;
  dynamic_pressure = 0.5f * air_density * speed * speed;

  // Motor and drag along the shell's axis.
  const bool burning = burn_time >= flight_time;
  drag = dynamic_pressure * cross_section * cd0;
  const vec3 f = s->get_forward();
  if (burning)
    velocity += f * (dt * (thrust - drag) / mass);
  else
    velocity -= f * (dt * drag / mass);
  speed = length(velocity);

  // Guidance turns the velocity towards the target.
  if (frame* t = target.get(); weapon_guided && t) {
    vec3 aim_point = t->get_position();
    if (explodes_in_water)
      aim_point.y = std::fmax(aim_point.y, water_y + 3);
    else
      aim_point.y = std::fmin(aim_point.y, water_y - 3);
    sight_vector = aim_point - s->get_position();
    const float dist = length(sight_vector);
    sight_vector = normalize(sight_vector);
    aim_vector = normalize(f);
    const vec3& sv = sight_vector;
    const vec3& fv = aim_vector;
    const float dyaw = wrap_angle(std::atan2(sv.x, sv.z) - std::atan2(fv.x, fv.z));
    const float dpitch = wrap_angle(std::atan2(-sv.y, sv.z) - std::atan2(-fv.y, fv.z));
    // More than 60 degrees off the nose, or closer than a tenth of a second: the lock is lost,
    // this step's turn still made.
    if (dot(fv, sv) < 0.5f || 0.1f * speed > dist) target.reset(nullptr);
    const float g = std::fmin(flight_time, 4) * w.frame_seconds;
    mat4 m = mat4::rotation_yaw_pitch_roll(g * dyaw, g * dpitch, 0);
    if (in_air && explodes_in_water) {
      // A climb term against gravity, fading as the missile gathers speed.
      const float k = std::fmax(1, 4 - std::log10(std::fmax(speed, 1)) - flight_time);
      const float a = k * w.frame_seconds;
      m = mat4::rotation_axis(s->world.right(), -a * 9.81f / std::fmax(speed, 9.81f)) * m;
    }
    velocity = transform_normal(velocity, m);
  }

  // Gravity in the air; the attitude follows the velocity relative to the air or the water.
  vec3 r;
  if (in_air) {
    velocity.y -= 9.81f * dt;
    r = velocity - vec3{w.wind_x, 0, w.wind_z};
  } else {
    r = velocity - vec3{w.current_x, 0, w.current_z};
  }
  aim_vector = r;
  const float sine = r.y / std::fmax(speed, 1);
  pitch = std::asin(sine < -1 ? -1 : sine > 1 ? 1 : sine);
  heading = std::atan2(r.x, r.z);

  // A velocity that is no longer a number would carry the node into nowhere: the shot ends.
  if (!finite(velocity) || !std::isfinite(pitch) || !std::isfinite(heading)) {
    recover_shell();
    target.reset(nullptr);
    in_flight = false;
    return;
  }
  s->set_orientation(heading, -pitch, 0);
  s->move_by(velocity.x * dt, velocity.y * dt, velocity.z * dt);

  if (flame* fl = flame_node.get()) {
    const float level = fl->diameter * (burning ? 1.0f : 0.0f);
    fl->scale_x = fl->scale_y = level;
    fl->scale_z = 4 * level;
    fl->update();
  }
  flight_time += dt;

  // The tests, all at the new position.
  const vec3 at = s->get_position();
  const bool timeout = flight_time > time_max;
  float ground = 0;
  const bool under_ground = is_under_ground(at, &ground);
  drag = ground;
  const bool in_water = at.y < water_y && explodes_in_water;
  const bool vehicle_hit = hit_vehicles(at, velocity, speed * dt);
  const bool object_hit = hit_objects(at, velocity, speed * dt);
  if (!(timeout || under_ground || in_water || vehicle_hit || object_hit)) return;

  sound_manager& sm = g_sound_manager;
  sm.restart_sound(sounds[explode_sound]);
  sm.stop_sound(sounds[flight_sound]);
  sm.restart_sound(sounds[explode_sound]);
  // A hit may have changed the tree: the shell is asked for again.
  s = shell.get();
  if (s) {
    w.camera_relative_motion(s, aim_vector, sound_velocity);
    if (sound_3d* e = sounds_3d[explode_sound]) {
      e->set_position(aim_vector, true);
      e->set_velocity(sound_velocity, true);
    }
  }
  effect_spawners& spawn = g_effect_spawners;
  if (in_water) {
    if (spawn.spawn_smoke_burst) spawn.spawn_smoke_burst(at, nullptr, kill_radius);
  } else if (under_ground) {
    if (w.spawn_explosion_burst) w.spawn_explosion_burst(at, nullptr, kill_radius);
    if (spawn.spawn_smoke_burst) spawn.spawn_smoke_burst(at, nullptr, 2);
  } else if (object_hit) {
    if (w.spawn_explosion_burst) w.spawn_explosion_burst(at, nullptr, kill_radius);
    if (spawn.spawn_fire) spawn.spawn_fire(at, nullptr, 2);
  } else if (timeout) {
    if (w.spawn_explosion_burst) w.spawn_explosion_burst(at, nullptr, kill_radius);
  }
  w.blast_vehicles(at.x, at.y, at.z, kill_radius);

  recover_shell();
  if (rounds_fired >= max_rounds) {
    if (g_app.limited_ammo) {
      // The magazine is spent: the weapon stays as it is for good.
      if (frame* back = shell.get()) back->enabled = false;
      target.reset(nullptr);
      empty = true;
      return;
    }
    if (frame* back = shell.get()) back->enabled = true;
    empty = false;
    refill();
  }
  target.reset(nullptr);
  in_flight = false;
}
