// The steps of the weapons that fly no shell: the laser, cast against the world ten times a second
// and ending at what it meets, and the sprays (flame thrower, water drop, water cannon), whose
// particles the sprinkle flies while the weapon times, sounds and lights them and tests the flames.
#include <algorithm>
#include <cmath>

#include "app/sound_manager.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "effects/weapon.h"
#include "scene_graph/light.h"
#include "scene_graph/visual.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"

namespace {

void set_emitting(smoke* s, bool on) {
  if (s) s->emitting = on;
}

void refresh(light* l, bool on) {
  if (!l) return;
  l->enabled = on;
  l->render();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Laser

void weapon::laser_surface_search(const vec3& origin, const vec3& direction) {
  const scene_proxie& w = g_scene_proxie;
  visual* v = beam.get();
  smoke* hit_smoke = smoke_node.get();
  // Narrows a 1000-unit stretch of the ray down to where it passes from above the surface to below
  // it, or the reverse. Each pass moves one end only halfway to the midpoint, leaving three
  // quarters of the stretch, so ten passes leave about 56 units and the hit is taken at their
  // middle.
  vec3 a = origin;
  vec3 b = origin + direction * 1000;
  float ground = 0, water = 0;
  w.terrain_height(a.x, a.z, ground);
  w.water_height(a.x, a.z, water);
  // Whether water counts is settled once, at the origin, and holds for every point tested along
  // the ray.
  const bool over_water = water > ground;
  auto under = [&](const vec3& p) {
    float t = 0;
    w.terrain_height(p.x, p.z, t);
    if (over_water) {
      float s = 0;
      w.water_height(p.x, p.z, s);
      t = std::fmax(t, s);
    }
    return t > p.y;
  };
  bool ua = under(a), ub = under(b);
  bool found = true;
  for (int i = 0; i < 10; ++i) {
    const vec3 m = (a + b) * 0.5f;
    const bool um = under(m);
    if (um == ub) {
      if (um == ua) {
        // Both ends and the middle agree. On the first pass no crossing was seen and the beam
        // misses; on a later one an end has stepped over a second crossing, and the present
        // stretch is still taken as the hit.
        found = i > 0;
        break;
      }
      b = (b + m) * 0.5f;
      ub = under(b);
    } else {
      a = (a + m) * 0.5f;
      ua = under(a);
    }
  }
  if (!v) return;
  if (!found) {
    v->flare_on = false;
    set_emitting(hit_smoke, false);
    v->beam_length = 1000;
    return;
  }
  v->flare_on = true;
  v->beam_length = distance(origin, (a + b) * 0.5f);
  set_emitting(hit_smoke, true);
  if (hit_smoke) hit_smoke->set_position(0, 0, v->beam_length);
}

void weapon::update_laser() {
  scene_proxie& w = g_scene_proxie;
  sound_manager& sm = g_sound_manager;
  visual* v = beam.get();
  smoke* hit_smoke = smoke_node.get();
  if (flight_time > burn_time) {
    lasing = false;
    if (v) v->beam_on = false;
    set_emitting(hit_smoke, false);
    sm.stop_sound(sounds[fire_sound]);
  } else {
    frame* r = barrel.get();
    // One cast per 100 ms of now_ms; on the steps between, the beam, flare and smoke keep the
    // state the last cast gave them.
    if (r && w.now_ms > next_ray_ms) {
      const vec3 d = normalize(r->get_forward());
      const vec3 o = r->get_position();
      w.firing_weapon = this;
      float dist = 0;
      bool destroyed = false;
      const bool hit = w.resolve_weapon_hit(d, o, damage, dist, destroyed);
      // The resolver names the body of a vehicle it hit, and none for a scenery hit.
      const bool vehicle_hit = hit && w.hit_vehicle_frame;
      // hit_name and hit_damage describe scenery alone; after a miss or a vehicle hit they are
      // emptied, so no older name lingers.
      const frame* struck_node = hit && !vehicle_hit ? w.last_hit_node : nullptr;
      hit_name = struck_node ? struck_node->name : std::string();
      hit_damage = struck_node ? struck_node->damage : 0;
      if (hit) {
        if (v) {
          v->flare_on = true;
          v->beam_length = -dist;
        }
        set_emitting(hit_smoke, true);
        if (hit_smoke && v) hit_smoke->set_position(0, 0, v->beam_length);
        if (frame* struck = w.hit_vehicle_frame; vehicle_hit && struck) {
          // The burst is placed at the vehicle's own position, not where the ray met it.
          sight_vector = struck->get_position();
          if (w.spawn_explosion_burst) w.spawn_explosion_burst(sight_vector, nullptr, 25);
          sm.restart_sound(sounds[explode_sound]);
          if (sound_3d* e = sounds_3d[explode_sound]) {
            w.camera_relative_motion(struck, aim_vector, sound_velocity);
            e->set_position(aim_vector, true);
            e->set_velocity(sound_velocity, true);
          }
        }
      } else {
        laser_surface_search(o, d);
      }
      next_ray_ms = w.now_ms + 100;
    }
    sm.play_once(sounds[fire_sound]);
  }
  flight_time += w.sim_seconds;
}

// ---------------------------------------------------------------------------------------------
// Sprays

bool weapon::update_spray() {
  scene_proxie& w = g_scene_proxie;
  sound_manager& sm = g_sound_manager;
  sprinkle* s = spray.get();
  if (!s) {
    spraying = false;
    return false;
  }
  const float dt = w.sim_seconds;
  const bool water = water_drop || water_cannon;
  // The sprinkle's flag is used up here: an emission sounds once, restarts spray_time and turns
  // the light on, which goes out when burn_time passes without another.
  if (s->emitted) {
    if (water)
      sm.play_once(sounds[fire_sound]);
    else
      sm.restart_sound(sounds[fire_sound]);
    s->emitted = false;
    spray_time = 0;
    refresh(light_node.get(), true);
  }
  if (spray_time > burn_time && light_node.get()) refresh(light_node.get(), false);
  // Two limits on flight_time: past burn_time the sprinkle is told to stop emitting, past time_max
  // the spray ends and a count of 0 drops the particles still flying, so the loop below has
  // nothing to do.
  if (flight_time > burn_time) s->emitting = false;
  if (flight_time > time_max) {
    spraying = false;
    s->count = 0;
  }
  flight_time += dt;
  spray_time += dt;
  if (water) return s->hit;

  const float water_y = w.water_level - w.origin_y;
  const int n = std::min(s->count, static_cast<std::int32_t>(sprinkle::capacity));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Only state 0 is tested, so a particle that has met something is settled once and skipped
    // from then on.
    if (s->state[k] != 0) continue;
    vec3& p = s->position2[k];
    vec3& v = s->velocity[k];
    const bool below_water = p.y < water_y;
    float ground = 0;
    const bool under_ground = is_under_ground(p, &ground);
    drag = ground;
    // Both tests run even when the first succeeds, and each works with a radius of at least 2:
    // launch_vel 30 over 0.02 s gives 0.6, which the test raises to 2.
    const bool vehicle = hit_vehicles(p, v, launch_vel * dt);
    const bool object = hit_objects(p, v, launch_vel * dt);
    if (vehicle || object) {
      if (vehicle) {
        sm.play_once(sounds[explode_sound]);
      } else if (object_hits++ < 10) {
        sm.play_once(sounds[explode_sound]);
      } else {
        // Every eleventh object hit burns.
        object_hits = 0;
        if (w.spawn_explosion_burst) w.spawn_explosion_burst(p, nullptr, 25);
        if (g_effect_spawners.spawn_fire) g_effect_spawners.spawn_fire(p, nullptr, 2);
        sm.restart_sound(sounds[explode_sound]);
        // The explosion sounds at the hit: the shell (the sounds' node) is placed there for the
        // moment, in its parent's axes, and put back at the muzzle.
        frame* sh = shell.get();
        frame* r = barrel.get();
        if (sh && r && sh->parent == r) {
          vec3 at = p;
          r->world_to_local(at);
          sh->set_position(at.x, at.y, at.z);
          place_sound(explode_sound, sh);
          sh->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
        }
      }
      // A hit outranks water, and water outranks ground, so one state is given. The particle is
      // drawn back half a step's travel, 0.2 units at speed 20 and 0.02 s, and loses its vertical
      // speed.
      s->state[k] = 3;
      p -= v * (0.5f * dt);
      v.y = 0;
    } else if (below_water) {
      s->state[k] = 1;
      v.y = 0;
      p.y = water_y;
    } else if (under_ground) {
      s->state[k] = 2;
      v.y = 0;
      p.y = ground;
    }
  }
  return false;
}
