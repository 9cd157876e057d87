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
#include <string>

#include "platform/math.h"
#include "scene_graph/frame.h"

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
  // What the vehicle's selection and firing ask of a station; the weapons module answers.
  virtual const char* weapon_name() const { return ""; }
  virtual bool is_empty() const { return true; }
  virtual int group() const { return 0; }  // stations of one group other than 0 fire together
  virtual bool is_destroyed() const { return false; }
  virtual void fire() {}
  // The sound manager's volume settings on the station's own sounds.
  virtual void apply_sound_volume() {}
  // What a vehicle's script asks to hunt and bomb with the station.
  virtual bool is_bomb() const { return false; }       // falls free: no launch speed, no thrust
  virtual bool is_automatic() const { return false; }  // fires salvoes
  virtual bool is_guided() const { return false; }
  virtual bool shot_in_flight() const { return false; }  // a shot of this station is still under way
  // The node the station aims at; null for none.
  virtual void set_target_frame(frame*) {}
  // Turns the station toward its target node.
  virtual void aim() {}
  // Azimuth and elevation (radians) still between the station's aim and its target; false when
  // it has no solution.
  virtual bool get_target_angles(float& azimuth, float& elevation) {
    azimuth = elevation = 0;
    return false;
  }
  // Where a bomb released now would hit (the station's impact marker goes there); false when it
  // cannot tell.
  virtual bool predict_impact(vec3&) { return false; }
  // One frame of the station, every frame for every station: its shot's flight and hits, a bomb's
  // sight, the barrel's animation and the sounds.
  virtual void step() {}
  // Turns the turret and barrel toward aim_azimuth and aim_elevation (the user's aim) by one
  // frame's share; axes the weapon holds fixed stay.
  virtual void slew() {}
  // Ends a shot in progress and leaves the station empty for good (the vehicle is destroyed).
  virtual void disable() {}
  // ---- what the vehicle's lock, automatic fire and water load ask of a station
  // Takes the node as its target when both its azimuth and elevation from the barrel are within
  // `best` (radians), which then becomes the larger of the two; false when it does not.
  virtual bool select_target(frame&, float&) { return false; }
  // Whether the node lies within the turret's arcs.
  virtual bool target_in_arcs(frame&) { return false; }
  virtual bool has_target() const { return false; }
  // The node the station aims at, null for none (the HUD's target marker).
  virtual frame* target_frame() const { return nullptr; }
  // A water drop, water cannon or water bomb: its rounds are the vehicle's water load.
  virtual bool is_water_weapon() const { return false; }
  virtual int rounds_used() const { return 0; }
  virtual int rounds_held() const { return 0; }
  // Where the station sits in the vehicle (metres, the vehicle's axes); the weapons panel marks it.
  virtual vec3 station_position() const { return {0, 0, 0}; }
  bool user_controlled = false;  // a station of the user's own vehicle
  // The station's own model node, when it has one; empty once the node is deleted.
  node_ref<frame> model;
  // Where the turret is commanded to point (radians); the weapons step slews toward them.
  float aim_azimuth = 0, aim_elevation = 0;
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
// A weapon station of the effects layer's weapon, loaded under the parent; null when it does not
// load.
weapon_station* make_weapon_station(frame& parent, const weapon_request& request);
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
