// The effect nodes that the world's services spawn: the bursts, splashes, puffs, fires and smokes
// of crashes, hits and weapon fire.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "scene/scene.h"
#include "scenery/sound_emitter.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"

namespace {

// A weapon file's kill radius reaches the spawners: a strength is a size in metres, and one that
// is not (0 or less, not a number, beyond the largest blast) spawns nothing.
constexpr float largest_strength = 1000;

bool usable(const char* what, float strength, const vec3& at) {
  const bool placed = std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z);
  if (strength > 0 && strength <= largest_strength && placed) return true;
  g_app.log_message("Effect %s of strength %g at (%g, %g, %g) spawns nothing", what, static_cast<double>(strength),
                    static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z));
  return false;
}

frame* effects_group() { return g_scene_proxie.effects_group ? *g_scene_proxie.effects_group : nullptr; }

// A sprinkle of the kind under the parent (the effects group without one), at the point, with its
// count, energy and size, set up with the texture; null, logged, when it cannot be made.
sprinkle* spawn_sprinkle(const char* what, frame* parent, const vec3& at, sprinkle_kind kind, const char* texture,
                         int count, float energy, float size) {
  frame* under = parent ? parent : effects_group();
  sprinkle* s = nullptr;
  if (!under || !create_sprinkle(under, s) || !s) {
    g_app.log_message("Effect %s could not be made", what);
    return nullptr;
  }
  s->set_position(at.x, at.y, at.z);
  s->count = count;
  s->energy = energy;
  s->size = size;
  s->setup(texture, kind);
  return s;
}

void spawn_splash(const vec3& at, float size) {
  if (!usable("splash", size, at)) return;
  sprinkle* s = spawn_sprinkle("splash", nullptr, at, sprinkle_kind::splash, "graphics\\ssplash.dds", 64, 15 * size, size);
  if (!s) return;
  if (s->parent) s->parent->move_child_to_front(s);
  s->frame::radius = 1000;  // seen from afar
  s->emit_splash();
  // A water bomber drops splash after splash: each goes once faded unless it is being edited.
  s->remove_unless_current = true;
  g_effect_spawners.current_object = s;
  g_effect_spawners.keep(*s, spawned_kind::splash);
}

void spawn_smoke_burst(const vec3& at, frame* parent, float strength) {
  if (!usable("smoke burst", strength, at)) return;
  vec3 p = at;
  if (!parent) {
    // It rises from whatever lies higher at the point, the ground or the water.
    float ground = 0, water = 0;
    g_scene_proxie.terrain_height(p.x, p.z, ground);
    g_scene_proxie.water_height(p.x, p.z, water);
    p.y = std::max(ground, water);
  }
  sprinkle* s = spawn_sprinkle("smoke burst", parent, p, sprinkle_kind::smoke_burst, "graphics\\smoke.dds", 255,
                               strength, 0.06f * strength);
  if (!s) return;
  s->emit_burst();
  g_effect_spawners.keep(*s, spawned_kind::smoke_burst);
}

void spawn_explosion_burst(const vec3& at, frame* parent, float strength) {
  if (!usable("explosion", strength, at)) return;
  sprinkle* s = spawn_sprinkle("explosion", parent, at, sprinkle_kind::smoke_burst, "graphics\\smoke.dds", 255,
                               strength, 0.06f * strength);
  if (!s) return;
  s->emit_explosion();
  if (g_effect_spawners.attach_explosion_sound) g_effect_spawners.attach_explosion_sound(*s, strength);
  g_effect_spawners.current_object = s;
  g_effect_spawners.keep(*s, spawned_kind::explosion);
}

void spawn_splash_burst(const vec3& at, frame* parent, float strength) {
  if (!usable("splash burst", strength, at)) return;
  sprinkle* s = spawn_sprinkle("splash burst", parent, at, sprinkle_kind::splash, "graphics\\ssplash.dds", 255,
                               strength, 0.06f * strength);
  if (!s) return;
  s->spread = {0.5f, 0.7f, 0.5f};
  s->emit_burst();
  g_effect_spawners.current_object = s;
  g_effect_spawners.keep(*s, spawned_kind::splash_burst);
}

void spawn_directed_smoke(const frame& node, float energy, float size) {
  const vec3 at = node.world.position();
  if (!usable("puff", energy, at) || !usable("puff", size, at)) return;
  sprinkle* s = spawn_sprinkle("puff", nullptr, at, sprinkle_kind::smoke_burst, "graphics\\smoke.dds", 128, energy, size);
  if (!s) return;
  s->emit_directed(node.world.forward());
  g_effect_spawners.keep(*s, spawned_kind::puff);
}

void spawn_fire(const vec3& at, frame* parent, float strength) {
  if (!usable("fire", strength, at)) return;
  frame* under = parent ? parent : effects_group();
  smoke* s = nullptr;
  if (!under || !create_smoke(under, s) || !s) {
    g_app.log_message("Effect fire could not be made");
    return;
  }
  s->set_position(at.x, at.y, at.z);
  s->is_fire = true;
  s->start_size = strength;
  s->growth = strength;
  s->rise = 5 * strength;
  s->set_color(191, 127, 127);
  s->burn_rate = 0.05f;
  s->hit_testable = false;
  s->setup("graphics\\smoke.dds");
  g_effect_spawners.current_object = s;
  g_effect_spawners.keep(*s, spawned_kind::fire);
}

}  // namespace

smoke* spawn_smoke_under(frame& parent, float strength) {
  smoke* s = nullptr;
  if (!(strength > 0 && strength <= largest_strength) || !create_smoke(&parent, s)) return nullptr;
  s->rise = 5;
  s->start_size = strength;
  s->growth = strength;
  s->count = 64;
  s->set_color(255, 255, 255);
  s->burn_rate = 0.25f;
  s->hit_testable = false;
  s->setup("graphics\\smoke.dds");
  return s;
}

void link_effect_services(scene_proxie& w) {
  w.spawn_smoke = [](frame& parent, float strength) { spawn_smoke_under(parent, strength); };
  w.spawn_explosion_burst = spawn_explosion_burst;
  w.spawn_splash_burst = spawn_splash_burst;
  effect_spawners& e = g_effect_spawners;
  e.spawn_splash = spawn_splash;
  e.spawn_smoke_burst = spawn_smoke_burst;
  e.spawn_directed_smoke = spawn_directed_smoke;
  e.spawn_fire = spawn_fire;
  e.attach_explosion_sound = [](frame& burst, float size) { attach_explosion_sound(burst, size); };
}
