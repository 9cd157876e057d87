// Aiming, slewing, the arcs test, the guided weapons' target choice, firing per kind and disabling.
#include <cmath>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "effects/weapon.h"
#include "scene_graph/light.h"
#include "scene_graph/visual.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"

// Zero matches nothing, not even another zero: (0, 0) and (1, 2) give true, (2, 2) gives false.
bool groups_differ(int a, int b) { return !(a != 0 && b != 0 && a == b); }

namespace {

vec3 velocity_of(const frame& f) { return {f.get_velocity_x(), f.get_velocity_y(), f.get_velocity_z()}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Aiming

void weapon::aim() {
  // Works in the base's coordinates and only records the wanted angles; slew does the turning.
  // aim_vector is scratch space here and no longer holds the target's position after the lead is
  // computed.
  frame* t = target.get();
  frame* b = base.get();
  if (!t || !b) return;
  b->frame_to_local(t, aim_vector);
  const float d = length(aim_vector);
  // Positive x gives a negative beta: a target at x = z gives -0.785. slew negates it again when
  // it orients the turret.
  float beta_wanted = -std::atan2(aim_vector.x, aim_vector.z);
  float gama_wanted = std::atan2(aim_vector.y, d);
  if (!weapon_guided && explodes_in_water) {
    // Lead for the target's crossing motion.
    relative_velocity = velocity_of(*t) - velocity_of(*b);
    sight_vector = normalize(t->get_position() - b->get_position());
    // The y component measures the crossing speed in the horizontal plane. With the sight along z
    // and a target moving at 10 m/s along x it is -10, which at a launch speed of 100 adds -0.1
    // rad, toward the side the target is moving to.
    aim_vector = cross(relative_velocity, sight_vector);
    beta_wanted += aim_vector.y / std::fmax(launch_vel, 1);
    // Drop over the distance.
    const float s = std::fmin(9.81f * d / std::fmax(launch_vel * launch_vel, 1), 1);
    // On level ground the range is v * v * sin(2a) / g, solved here for the angle a. At 1000 m and
    // 200 m/s, s is 0.245 and the barrel rises by 0.124 rad. Beyond the reachable range s is
    // capped at 1, which gives 45 degrees and keeps asin in its domain.
    gama_wanted += 0.5f * std::asin(s);
    // A target under the surface is aimed at above it.
    const float depth = std::fmax(0, g_scene_proxie.water_level - g_scene_proxie.origin_y - t->get_y());
    // A depth of 10 at a distance of 100 adds atan(0.2), about 0.197 rad; a target above the
    // surface has depth 0 and adds nothing.
    gama_wanted += std::atan2(2 * depth, d);
  }
  // A target placed or moving by no number is passed over this frame: the aim stays where it was
  // rather than holding the turret at no angle for good.
  if (!std::isfinite(beta_wanted) || !std::isfinite(gama_wanted)) return;
  aim_beta = beta_wanted;
  aim_gama = gama_wanted;
}

void weapon::slew() {
  // The share of the remaining angle covered in this frame: 0.1 for a frame of 0.02 s, so the
  // mount slows as it nears the aim.
  const float k = 5 * g_scene_proxie.frame_seconds;
  // Angles that are no numbers are not turned toward; the mount stays where it points.
  if (!std::isfinite(k) || !std::isfinite(aim_beta) || !std::isfinite(aim_gama)) return;
  if (!fixed_rotation) {
    // Wrapping the difference makes the turret take the shorter way round.
    beta += k * wrap_angle(aim_beta - beta);
    // The rotation limits are relative to beta_base, so the offset from it is wrapped and clamped,
    // then added back.
    float r = wrap_angle(beta - beta_base);
    if (r < beta_base_min) r = beta_base_min;
    if (r > beta_base_max) r = beta_base_max;
    beta = beta_base + r;
    if (frame* t = turret.get()) t->set_orientation(-beta, 0, 0);
  }
  if (!fixed_elevation) {
    gama += k * (aim_gama - gama);
    if (gama < gama_base + gama_base_min) gama = gama_base + gama_base_min;
    if (gama > gama_base + gama_base_max) gama = gama_base + gama_base_max;
    if (frame* r = barrel.get()) r->set_orientation(0, -gama, 0);
  }
}

bool weapon::target_in_arcs(frame* candidate) {
  frame* b = base.get();
  if (!candidate || !b) return false;
  // A guided weapon has one projectile to steer, so no new target is accepted until it has landed.
  if (weapon_guided && in_flight) return false;
  if (g_app.limited_ammo && rounds_fired > max_rounds) return false;
  b->frame_to_local(candidate, sight_vector);
  const vec3& p = sight_vector;
  const float a = std::atan2(p.x, p.z);
  const float e = std::atan2(-p.y, std::sqrt(p.x * p.x + p.z * p.z));
  // Guided weapons accept targets half a radian outside the arcs on each side: a limit of 2
  // becomes 2.5.
  const float m = weapon_guided ? 0.5f : 0.0f;
  const float da = wrap_angle(a - beta_base);
  const float de = wrap_angle(e - gama_base);
  return beta_base_min - m < da && da < beta_base_max + m && gama_base_min - m < de && de < gama_base_max + m;
}

// Meant to be called for one candidate after another with the same best, which holds the largest
// angle still accepted and shrinks with each one taken. From 0.5, a candidate at 0.1 and 0.3 is
// taken and leaves 0.3; the next at 0.2 and 0.35 is refused.
bool weapon::select_target(frame* candidate, float* best) {
  frame* r = barrel.get();
  if (!weapon_guided || in_flight || !candidate || !best || !r) return false;
  r->frame_to_local(candidate, sight_vector);
  const vec3& p = sight_vector;
  const float a = std::fabs(std::atan2(p.x, p.z));
  const float e = std::fabs(std::atan2(-p.y, std::sqrt(p.x * p.x + p.z * p.z)));
  if (a < *best && e < *best) {
    *best = std::fmax(a, e);
    target.reset(candidate);
    return true;
  }
  // While best is still this wide, a refusal also drops the old target. Once a closer candidate
  // has narrowed it, later refusals leave that choice alone.
  if (*best > 0.49f) target.reset(nullptr);
  return false;
}

// Angles are relative to the barrel, not the base. Without a target or barrel the outputs are left
// untouched, so callers should initialise them.
void weapon::get_target_angles(float* azimuth, float* elevation) {
  frame* t = target.get();
  frame* r = barrel.get();
  if (!t || !r || !azimuth || !elevation) return;
  vec3 p;
  r->frame_to_local(t, p);
  *azimuth = std::atan2(p.x, p.z);
  *elevation = std::atan2(-p.y, p.z);
}

// ---------------------------------------------------------------------------------------------
// Firing

void weapon::refill() {
  if (user_owned) g_scene_proxie.play_scene_sound(8, 0);
  rounds_fired = 0;
}

// Each kind has its own branch and returns from it; only the projectile branch at the end sets
// in_flight, which blocks further shots until it is cleared.
void weapon::fire() {
  if (in_flight) return;
  sound_manager& sm = g_sound_manager;
  const bool limited = g_app.limited_ammo;
  if (water_bomb) {
    // The call that refills drops nothing itself; the next one does.
    if (rounds_fired > max_rounds) {
      if (!limited) refill();
      return;
    }
    // Calls that come before the interval is over do nothing: a reload time of 0.2 allows one drop
    // in 200 ms.
    if (g_scene_proxie.now_ms > next_drop_ms) {
      next_drop_ms = g_scene_proxie.now_ms + static_cast<std::int32_t>(reload_time * 1000);
      if (frame* s = shell.get(); s && g_effect_spawners.spawn_splash) g_effect_spawners.spawn_splash(s->get_position(), width);
      sm.play_once(sounds[fire_sound]);
      rounds_fired += 1;
    }
    return;
  }
  if (laser_weapon) {
    rounds_fired += 1;
    visual* v = beam.get();
    if (v) v->beam_on = true;
    lasing = true;
    flight_time = 0;
    smoke* hit = smoke_node.get();
    // The beam was switched on above and is switched off again here when limited ammunition has
    // run out. With unlimited ammunition the count restarts and the beam stays on.
    if (rounds_fired > max_rounds && limited) {
      lasing = false;
      if (v) v->beam_on = false;
      if (hit) hit->emitting = false;
      empty = true;
      sm.stop_sound(sounds[fire_sound]);
      return;
    }
    if (hit) hit->emitting = true;
    empty = false;
    if (rounds_fired > max_rounds) refill();
    return;
  }
  if (is_flame || water_drop || water_cannon) {
    sprinkle* s = spray.get();
    rounds_fired += 1;
    // The light is handled only when a burst begins; later calls during the same burst skip it.
    if (s && !s->emitting) {
      if (light* l = light_node.get()) {
        l->enabled = true;
        l->render();
      } else if (frame* r = barrel.get()) {
        light* made = nullptr;
        if (create_light(r, made) == 0 && made) {
          made->set_color(1, 0.8f, 0.5f);
          made->set_range(10);
          light_node = made;
        }
      }
    }
    if (s) {
      const vec3 own = base.get() ? velocity_of(*base.get()) : vec3{0, 0, 0};
      // The owner's motion along the stream is added: 30 m/s from a hull moving forward at 10
      // leaves at 40.
      s->speed = launch_vel + dot(s->get_forward(), own);
      s->emitting = true;
    }
    spraying = true;
    flight_time = 0;
    if (rounds_fired > max_rounds) {
      if (limited) {
        if (s) s->emitting = false;
        spraying = false;
        empty = true;
        return;
      }
      refill();
    }
    empty = false;
    return;
  }

  // A projectile: the shell node itself flies.
  frame* s = shell.get();
  frame* r = barrel.get();
  if (!r) return;
  if (!s) {
    if (!make_shell()) return;
    s = shell.get();
  }
  rounds_fired += 1;
  sm.play_looping(sounds[flight_sound]);
  // A light made here hangs on the shell and flies with it. recover_shell only disables it, so the
  // next shot can reuse it.
  light* l = light_node.get();
  if (l) {
    l->enabled = true;
  } else if (create_light(s, l) == 0 && l) {
    light_node = l;
  }
  if (l) {
    l->set_color(1, 0.8f, 0.5f);
    l->set_range(100);
  }
  auto trail = [&] {
    smoke* t = nullptr;
    if (!create_smoke(s, t) || !t) return;
    smoke_node = t;
    t->set_position(0, 0, -shell_rear);
    t->count = 256;
    t->start_size = 0.25f;
    t->growth = 1;
    t->rise = 0;
    t->setup("graphics\\smoke.dds");
    t->set_color(255, 255, 255);
  };
  // Only a shot with a burn time that also explodes in water gets a flame; the others get the
  // smoke trail alone.
  if (burn_time != 0 && explodes_in_water) {
    flame* f = nullptr;
    if (create_flame(s, f) && f) {
      flame_node = f;
      f->wavelength = 0.5f;
      f->diameter = 0.5f;
      f->setup();
      f->build_colors();
      f->set_position(0, 0, -shell_rear);
    }
    sm.restart_sound(sounds[fire_sound]);
    trail();
  } else {
    trail();
    if (launch_vel > 25) {
      if (g_effect_spawners.spawn_directed_smoke) g_effect_spawners.spawn_directed_smoke(*s, launch_vel, 0.5f);
      sm.restart_sound(sounds[fire_sound]);
    } else {
      sm.restart_sound(sounds[check_sound]);
    }
  }
  // Launch: the shell leaves the barrel at its present world pose.
  s->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
  // The shell inherits the owner's velocity, so a bomb with launch speed 0 starts at the speed of
  // its carrier.
  const vec3 own = base.get() ? velocity_of(*base.get()) : vec3{0, 0, 0};
  velocity = r->get_forward() * launch_vel + own;
  speed = length(velocity);
  // Must come before the change of parent: the pose was relative to the barrel, and the world pose
  // keeps the shell in place once it no longer hangs there.
  s->local = s->world;
  g_scene_proxie.add_to_effects(s);
  // Without an effects group (a tool's preview) it flies on its own, outside any tree.
  if (s->parent == r) {
    s->detach();
    s->update_world();
  }
  in_flight = true;
  flight_time = 0;
}

// Leaves in_flight as it is; the caller has to clear it, as disable does.
void weapon::recover_shell() {
  if (smoke* t = smoke_node.get()) delete_frame(t);
  if (flame* f = flame_node.get()) delete_frame(f);
  if (light* l = light_node.get()) {
    l->enabled = false;
    l->render();
  }
  frame* s = shell.get();
  frame* r = barrel.get();
  if (s && r) {
    r->attach(s);
    // The flight pose is wiped before the muzzle offset is set, so the shell sits straight in the
    // barrel again.
    s->reset_transform();
    s->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
  } else if (!s && r) {
    // The group it flew in was cleared: the barrel gets a new shell.
    make_shell();
  }
}

void weapon::disable() {
  if (in_flight) {
    recover_shell();
    target.reset(nullptr);
    in_flight = false;
  } else if (spraying) {
    if (sprinkle* s = spray.get()) s->emitting = false;
    spraying = false;
  }
  empty = true;
}
