// A weapon station as the vehicle owns it: what the vehicle's selection, firing, lock, turrets,
// water load and scripts ask of one. The weapons room answers with the effects layer's weapon
// (weapon_stations.cpp); the vehicle's stores.cfg makes its stations through the effect
// factories (vehicle/effects/vehicle_effects.h), where tests put stand-ins.
#pragma once
#include "platform/math.h"
#include "scene_graph/frame.h"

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

// A weapon station of the effects layer's weapon, loaded under the parent; null when it does not
// load.
weapon_station* make_weapon_station(frame& parent, const weapon_request& request);
