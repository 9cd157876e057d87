// What a vehicle's files ask of the effect objects and the weapons: exhaust flames, smoke
// emitters, smoke trails and weapon stations. The effect nodes' factories are there from the
// start (effect_node_factories); until a factory is filled its objects are not made (a reader
// then makes nothing and counts nothing). Tests install recorders.
//
// Flames, smokes and trails are scene nodes (frame types 17, 11 and 18): a factory attaches its
// node under the parent as an owned child, set up, and the vehicle places it and deletes it
// through delete_frame. A weapon station is owned through its interface, which the weapons room
// declares (vehicle/weapons/weapon_station.h); the factory of stations is one of these.
#pragma once
#include <functional>
#include <string>

#include "platform/math.h"
#include "scene_graph/frame.h"
#include "vehicle/weapons/weapon_station.h"

// An exhaust flame: flames.cfg, or "[flame_active]" of an element file.
struct flame_request {
  float diameter = 1;
  bool trail = false;   // the flame trails smoke
  float level = 0.5f;   // colour level of the sprite ramp: 0.5 x 2898 / kelvin
  float offset = 1;     // element files' "[flame_offset]" (flames.cfg gives the default)
};

// A smoke, steam or fire emitter of smokes.cfg, set up with the texture "graphics\smoke.dds".
struct smoke_request {
  bool fire = false;  // named and drawn as fire
  bool horn = false;  // shows while the horn sounds
  bool idle = false;  // full strength whenever the engine runs
  int red = 0, green = 0, blue = 0;  // 0..255
  int particles = 0;                 // 1..255
  float size = 0;                    // particle size
  float growth = 0;                  // growth rate
  float speed = 0;                   // emission speed
  bool under_water = false;          // drawn only below the water level (a propeller's wash)
  bool wash_drift = false;           // drifts with the propeller's lever
};

// A wake strip: a bow wake ("graphics\wakeb.jpg") or a stern wake ("graphics\wakes.jpg").
struct wake_request {
  bool stern = false;
  float length = 0;  // the strip's length measure, m
  float width = 0;
};

// A burst of spray: kind 3 a bow spray from two points `spacing` apart, kind 1 a splash.
struct sprinkle_request {
  int kind = 3;
  std::string texture;
  float size = 0;  // particle size
  float spacing = 0;
  int particles = 0;  // 0: the sprinkle's own count
  float energy = 0;   // 0: the sprinkle's own
  vec3 tint{1, 1, 1};
  bool delete_after_burst = true;  // the splash stays for the next burst
};

// A smoke trail: set up, one update at intensity 0, then given the colour.
struct trail_request {
  float diameter = 0;  // the ribbon's width
  vec3 colour{0.75f, 0.75f, 0.75f};
};

struct vehicle_effect_factories {
  std::function<frame*(frame& parent, const flame_request&)> make_flame;
  std::function<frame*(frame& parent, const smoke_request&)> make_smoke;
  std::function<frame*(frame& parent, const trail_request&)> make_trail;
  std::function<frame*(frame& parent, const wake_request&)> make_wake;
  std::function<frame*(frame& parent, const sprinkle_request&)> make_sprinkle;
  // A trail's present diameter, which the trails.cfg writer writes.
  std::function<float(const frame& trail)> trail_diameter;
  // Null when the weapon does not load (missing folder, unreadable configuration).
  std::function<weapon_station*(frame& parent, const weapon_request&)> make_weapon;
  // Switches a smoke emitter back on when its emission value is not 0 (a repaired vehicle).
  std::function<void(frame& smoke)> relight_smoke;
  // The bow spray's size plus its forward offset, metres.
  std::function<float(const frame& bow_spray)> bow_spray_reach;
};
// The factories of the effect nodes built so far; g_vehicle_effects starts with them.
vehicle_effect_factories effect_node_factories();
extern vehicle_effect_factories g_vehicle_effects;

// What a smoke emitter was set up with, as the visual state reads it back.
struct smoke_setup {
  int particles = 0;      // the configured count
  float size = 0;         // particle size
  float interval = 1;     // seconds between particles
  bool horn = false;      // shows while the horn sounds
  bool idle = false;      // full strength whenever the engine runs
  bool wash_drift = false;  // a propeller's wash: drifts with the lever
};

// How the visual state drives the effect nodes every frame. The effect modules fill these with
// their node classes; an empty entry leaves the node as it is. Tests install recorders.
struct vehicle_effect_controls {
  // Wakes and sprinkles: whether they emit, and a wake's flow velocity (m/s, world axes).
  std::function<void(frame& effect, bool emitting)> set_emitting;
  std::function<void(frame& wake, const vec3& flow)> set_flow;
  // Smokes: the set-up, then this frame's particle count, start age of new particles (s) and,
  // when not null, the drift velocity.
  std::function<smoke_setup(const frame& smoke)> smoke_setup_of;
  std::function<void(frame& smoke, int particles, float start_age, const vec3* drift)> drive_smoke;
  // Flames: the configured size; the colour level and the sprites made from it; the cross sizes
  // and length (x, y, z); one step.
  std::function<float(const frame& flame)> flame_size;
  std::function<void(frame& flame, float level)> build_flame_sprites;
  std::function<void(frame& flame, const vec3& sizes)> set_flame_sizes;
  std::function<void(frame& flame)> update_flame;
  // Trails: the configured strength, and one step at an intensity.
  std::function<float(const frame& trail)> trail_strength;
  std::function<void(frame& trail, float intensity)> update_trail;
  // The bow spray, from the water line: its emission point `ahead` of its node (m), the speed
  // level that sets how fast its particles fade (0..255) and the immersion that sets their start
  // life (0..2).
  std::function<void(frame& spray, float ahead, float speed_level, float immersion)> drive_bow_spray;
  // The hull wake's head, `ahead` of its node (m) where the water line meets the stem.
  std::function<void(frame& wake, float ahead)> set_wake_ahead;
  // The splash: placed `height` above its parent's origin and a tenth of its energy beyond
  // `ahead`, left behind at `speed` (m/s) and started as a burst.
  std::function<void(frame& splash, float height, float ahead, float speed)> burst_splash;
};
// The controls of the effect nodes built so far; g_vehicle_effect_controls starts with them.
vehicle_effect_controls effect_node_controls();
extern vehicle_effect_controls g_vehicle_effect_controls;
