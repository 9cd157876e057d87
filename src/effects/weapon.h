// A weapon: one gun, rocket launcher, bomb, laser, flame thrower or water weapon. It is no scene
// node itself: it hangs a chain base -> turret -> barrel -> shell under its owner node, aims and
// slews it, fires, and flies the one projectile it can have in flight (the shell node itself,
// moved into the scene's effects group meanwhile).
//
// Files (split along the banners):
//   weapon.cpp         record, weapon.cfg, loading, sounds, release
//   weapon_aim.cpp     aiming, slewing, arcs, target choice, firing, disabling
//   weapon_flight.cpp  the frame step, projectile flight, bomb sight, impact prediction, hits
//   weapon_beams.cpp   the laser's and the sprays' steps
//
// Every node the weapon keeps is a weak reference: a group cleared under a flying shell (a scenery
// load, the way back to the menu) or a target removed from the scene leaves null, never a freed
// node, and the weapon deletes only what is still there.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "scene_graph/frame.h"

class smoke;
class flame;
class sprinkle;
class visual;
class light;
class mesh;
class CSkinnedMesh;
class sound_buffer;
class sound_3d;

// False only when both sides are non-zero and equal.
bool groups_differ(int a, int b);
// The standard atmosphere's density (kg/m3) at an absolute height (m).
float air_density_at(float height);

class weapon {
 public:
  static constexpr std::size_t name_limit = 79;
  static constexpr int sound_slots = 4;
  enum sound_slot : int { fire_sound = 0, flight_sound = 1, explode_sound = 2, check_sound = 3 };

  weapon();
  virtual ~weapon();
  weapon(const weapon&) = delete;
  weapon& operator=(const weapon&) = delete;

  // ---- configuration and loading (weapon.cpp)
  // Loads the folder "weapons\<name>" (the content folder's own first) under `owner`; false when
  // there is no owner or the configuration cannot be read. `name` (and for a vehicle
  // `base_offset` and `scale`) are set before.
  bool load(frame* owner);
  // The rest of the load once the configuration is read: the chain under `owner`, the models of
  // `folder`, the effects and the sounds.
  bool build(frame* owner);
  // Reads "<folder>\weapon.cfg" and applies the derived defaults; false (logged) when it cannot be
  // read.
  bool read_cfg(const std::string& folder);
  // The same from the file's text; `source` names it in the log.
  void parse_cfg(std::string_view text, const char* source);
  bool load_sound(const char* file, int slot, float min_distance, const std::string& folder);
  void release();
  void apply_sound_volume();
  void update_sounds();
  // Whether a name is one path component (no folder, no "." or "..") of at most `limit` chars.
  static bool single_component(std::string_view name, std::size_t limit);

  // ---- aiming and firing (weapon_aim.cpp)
  void aim();
  void slew();
  bool target_in_arcs(frame* candidate);
  bool select_target(frame* candidate, float* best);
  void get_target_angles(float* azimuth, float* elevation);
  void fire();
  void disable();

  // ---- frame step and flight (weapon_flight.cpp)
  void update();
  void predict_impact();
  bool hit_objects(const vec3& position, const vec3& direction, float length);
  bool hit_vehicles(const vec3& position, const vec3& direction, float length);
  static bool is_under_ground(const vec3& point, float* ground);
  // ---- laser and sprays (weapon_beams.cpp)
  void update_laser();
  bool update_spray();
  // Most steps of 1 s that predict_impact takes before it gives up on finding the ground.
  static constexpr int predict_step_limit = 600;

  // ---- record
  node_ref<smoke> smoke_node;  // a laser's hit smoke, or the smoke trail of the shell in flight
  node_ref<flame> flame_node;  // the rocket flame of the shell in flight
  node_ref<sprinkle> spray;    // the sprinkle of a flame or water spray weapon
  node_ref<visual> beam;       // the laser beam
  vec3 aim_vector{0, 0, 0};
  vec3 sound_velocity{0, 0, 0};
  vec3 sight_vector{0, 0, 0};
  vec3 relative_velocity{0, 0, 0};
  vec3 velocity{0, 0, 0};  // of the shell in flight, m/s
  vec3 base_offset{0, 0, 0}, turret_offset{0, 0, 0}, barrel_offset{0, 0, 0}, launch_offset{0, 0, 0};
  node_ref<light> light_node;
  frame_ref base, turret, barrel, shell;
  frame_ref target;  // a vehicle's body node, a scenery node or the ccip node
  frame_ref ccip;    // a bomb's impact-point marker
  node_ref<mesh> pilot;
  node_ref<CSkinnedMesh> barrel_anim;
  std::array<sound_buffer*, sound_slots> sounds{};
  std::array<sound_3d*, sound_slots> sounds_3d{};
  bool is_bomb = false, is_flame = false, laser_weapon = false, water_drop = false, water_cannon = false,
       water_bomb = false, user_owned = false, in_flight = false, spraying = false, lasing = false, empty = false;
  std::int32_t rounds_fired = 0, max_rounds = 0, weapon_group = 0, next_ray_ms = 0, object_hits = 0;
  std::string name = "NULL";  // the weapon's folder name
  // What the laser's last ray struck among the scenery's nodes: a copy, since the scene forgets
  // the node at the end of the step and the range readout is drawn after it.
  std::string hit_name;
  std::int32_t hit_damage = 0;
  float drag = 0, dynamic_pressure = 0, altitude = 0, air_density = 0, heading = 0, pitch = 0;
  float flight_time = 0, spray_time = 0, speed = 0, damage = 0;
  float beta_base = 0, gama_base = 0, aim_beta = 0, aim_gama = 0, beta = 0, gama = 0;
  float beta_base_min = -2, beta_base_max = 2, gama_base_min = -0.25f, gama_base_max = 1.25f;
  std::int32_t axis_allied = 0;
  float max_engage = 2000, reload_time = 0;
  std::int32_t next_drop_ms = 0;
  float scale = 1, shell_rear = 1, mass = 1, launch_vel = 0, cross_section = 0.1f, cd0 = 1, thrust = 0;
  float burn_time = 0, time_max = 100, salvo_rate = 0, width = 0.5f, reflect = 0, bump = 0;
  std::string bump_name;
  bool explodes_in_water = true, fixed_rotation = true, fixed_elevation = true, weapon_guided = false;
  float barrel_fps = 120, barrel_frame = 0, kill_radius = 25;

  // The folder the weapon loaded from (after the content folder's redirect).
  std::string folder;

 private:
  // The shell node under the barrel at the muzzle, with its model; made again when a cleared
  // group took the flying one.
  bool make_shell();
  void load_model(frame& parent, const char* file, mesh** out);
  void projectile_step();
  void bomb_sight();
  // Ends the shot in flight: the shell back on the barrel, trail and flame gone.
  void recover_shell();
  // The magazine after a shot: empty with limited ammunition, else refilled.
  void refill();
  void place_sound(int slot, frame* node);
  // Where the laser's ray meets the terrain or the water within 1000 m.
  void laser_surface_search(const vec3& origin, const vec3& direction);
};
