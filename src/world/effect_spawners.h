// The short-lived effects the world spawns for weapons, crashes and hits, beside the bursts the
// world context itself offers (scene_proxie::spawn_explosion_burst, spawn_splash_burst and
// spawn_smoke). The scene fills them at start-up; an empty one does nothing. A strength that is
// not a physical size (0 or less, not a number, beyond 1000 m) spawns nothing.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/math.h"

class frame;

// The kinds of spawned node kept within a count each.
enum class spawned_kind : int { splash, smoke_burst, explosion, splash_burst, puff, fire, count };

struct effect_spawners {
  // A smoke burst under `parent`, or in the effects group standing on the higher of the ground
  // and the water at the point.
  std::function<void(const vec3& at, frame* parent, float strength)> spawn_smoke_burst;
  // A falling splash first in the effects group (a water bomb's release).
  std::function<void(const vec3& at, float size)> spawn_splash;
  // A puff of smoke in the effects group at the node, blown along its forward axis.
  std::function<void(const frame& node, float energy, float size)> spawn_directed_smoke;
  // A fire burning out by itself at a world point, under `parent` or in the effects group.
  std::function<void(const vec3& at, frame* parent, float strength)> spawn_fire;
  // The one-shot explosion sound on a new explosion burst of that size; the sound emitters fill it.
  std::function<void(frame& burst, float size)> attach_explosion_sound;

  // The node the design tools edit: the latest explosion, splash or fire spawned. A spawned node
  // forgets itself here as it goes.
  frame* current_object = nullptr;
  void forget(const frame* node) {
    if (current_object == node) current_object = nullptr;
    std::erase_if(live_, [node](const spawned& s) { return s.node == node; });
  }

  // At most this many nodes of each kind live at once: a gun firing at a placed object starts a
  // fire of some 50 s each shot. A new one past the count sends the oldest of its kind away.
  static constexpr int most_of_a_kind = 32;
  // A spawned node of the kind joins the live ones; the oldest beyond the count is marked to go
  // (its group's step removes it).
  void keep(frame& node, spawned_kind kind);
  // Live spawned nodes of the kind, those marked to go left out.
  int live_count(spawned_kind kind) const;

 private:
  struct spawned {
    frame* node;
    spawned_kind kind;
  };
  std::vector<spawned> live_;  // oldest first
};
extern effect_spawners g_effect_spawners;
