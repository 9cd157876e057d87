// What a vehicle's files ask of the effect objects and the weapons: exhaust flames, smoke
// emitters, smoke trails and weapon stations. The effect nodes' factories are there from the
// start (effect_node_factories); until a factory is filled its objects are not made (a reader
// then makes nothing and counts nothing). Tests install recorders.
//
// Flames, smokes and trails are scene nodes (frame types 17, 11 and 18): a factory attaches its
// node under the parent as an owned child, set up, and the vehicle places it and deletes it
// through delete_frame. A weapon station is owned through the interface below.
#pragma once
#include <functional>

#include "platform/math.h"

class frame;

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
};

// A smoke trail: set up, one update at intensity 0, then given the colour.
struct trail_request {
  float diameter = 0;  // the ribbon's width
  vec3 colour{0.75f, 0.75f, 0.75f};
};

// A weapon of the folder "weapons\<name>", loaded under the parent at the station.
struct weapon_request {
  const char* name = "";
  vec3 position{0, 0, 0};
  float scale = 1;  // model scale; a [scale] of the weapon's own file replaces it
};

// A weapon station as the vehicle owns it; the weapons module derives its stations from it.
class weapon_station {
 public:
  virtual ~weapon_station() = default;
  bool user_controlled = false;  // a station of the user's own vehicle
  frame* model = nullptr;        // the station's own model node, when it has one
};

struct vehicle_effect_factories {
  std::function<frame*(frame& parent, const flame_request&)> make_flame;
  std::function<frame*(frame& parent, const smoke_request&)> make_smoke;
  std::function<frame*(frame& parent, const trail_request&)> make_trail;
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
