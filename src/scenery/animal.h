// An animal: one wandering creature near the camera (a bird, a fish, a deer). Its type is a folder
// "animals\<type>" with "animal.cfg", a model (skinned "animal_s.x" with the sets "walk", "pause"
// and "loiter", key-framed "animal_a.x", or the morph pair "animal1.x" / "animal2.x"), an
// optional call "animal.wav" and an optional plug-in "animal.so" that moves it instead of the
// built-in law (run in a helper process: animal_plugin_host.h). The built-in law keeps it within a square around the camera (wrapping it to the
// far side), in its altitude band above the ground, the water or the sea bed, and hides it where
// it does not fit; `enabled` is its only "alive" state, set again at every step.
#pragma once
#include <memory>
#include <string>

#include "scene_graph/frame.h"
#include "scenery/animal_config.h"
#include "scenery/animal_plugin.h"

class animal_plugin_host;
class mesh;
class SHierarchy;
class CSkinnedMesh;
class sound_buffer;
class sound_3d;

class animal : public frame {
 public:
  enum behaviour_id : int { walk = 0, pause = 1, loiter = 2 };
  static constexpr int behaviour_slots = 12;
  static constexpr const char* behaviour_names[3] = {"walk", "pause", "loiter"};
  // One behaviour's animation set; a set the model lacks keeps index -1 (the current set stays).
  struct behaviour_set {
    float set_index = -1;
    float period = 0;  // s
  };

  animal();
  ~animal() override;

  // Loads the type from its folder. True when a model loaded; the animal stays usable (it steps,
  // calls, and draws nothing) in every case. A type name that is not one short path component
  // is refused with a log line and loads nothing: the defaults and the built-in law stay.
  bool load(const std::string& type);

  void release_children() override;
  void frame_move() override;
  bool refresh_visibility() override;
  void apply_sound_volume() override;
  void stop_sounds() override;

  // The behaviour table from the skinned model's sets; false without a skinned model or sets.
  bool select_animation();
  // Applies the animation time to the model, wrapping `time` in place by one period, and places
  // the call relative to the camera.
  void animate(float& time);
  // Whether a plug-in moves the animal (loading, or loaded and answering).
  bool has_plugin() const;

  // ---- Data
  float ground_height = 0;
  float water_height = 0;
  float target_height = 0;
  vec3 relative_position{0, 0, 0};
  vec3 relative_velocity{0, 0, 0};
  vec3 drift{0, 0, 0};
  std::int32_t pause_until = 0;  // ms of the world clock
  bool skinned = false;
  bool morph = false;
  bool hierarchy = false;
  int behaviour = walk;
  behaviour_set behaviours[behaviour_slots];
  mesh* morph_mesh = nullptr;  // the shown morph mesh, a child
  mesh* morph_a = nullptr;     // the key shapes, owned, not attached
  mesh* morph_b = nullptr;
  SHierarchy* hierarchy_model = nullptr;
  CSkinnedMesh* skinned_model = nullptr;
  sound_buffer* sound = nullptr;  // owned; released by itself whatever the sound switch
  sound_3d* sound_3d_controls = nullptr;
  bool underwater = false;
  bool ground = false;
  float anim_rate = 1;
  float speed = 10;
  float turn_rate = 0;
  float altitude = 75;
  float heading = 0;
  float homing_gain = 0.25f;
  float change_timer = 0;
  float anim_time = 0;
  float horizontal_distance = 0;
  animal_config config;  // the type's animal.cfg after defaults and ranges

  // The plug-in: the host of the type's library and this animal's slot there; null and -1
  // without one. Its block (plugin_block) lies in the memory the animal shares with the helper.
  std::shared_ptr<animal_plugin_host> plugin;
  int plugin_slot = -1;
  animal_plugin_state* plugin_block() const;
  // Steps of the plug-in's that were ignored (no number, out of the band around the camera, a
  // call within a second of the last) within the current run of `fault_window` steps: at
  // `fault_limit` the plug-in is stopped.
  static constexpr int fault_limit = 10, fault_window = 100;
  int plugin_faults = 0, plugin_steps = 0;
  bool plugin_fault_logged = false;  // an ignored step is logged once an animal
  std::int32_t last_call_ms = 0;
  bool called = false;

 private:
  // The random speed, altitude and heading gain of a change, and the animation rate they give.
  void draw_motion();
  void put_behaviour(int b);
  // Refreshes the ground and water heights and tests the kind's band, setting target_height;
  // false where the animal does not fit.
  bool fits_band();
  void step_built_in(float dt);
  void start_loiter();
  // Asks the type's helper to load "animals\<type>\animal.so" and create this animal; nothing is
  // bound when the library is refused.
  void bind_plugin(const std::string& type);
  // Takes the plug-in's last answer (when one has come) and asks for the next step.
  void step_plugin(float dt);
  // Whether the plug-in's outputs make a step an animal can take.
  bool plugin_step_sane(const animal_plugin_state& s, std::int32_t now_ms) const;
  void unbind_plugin();
  void release_models();
};

// An owned animal attached under `parent` when one is given; false (out null) when it cannot be
// made.
bool create_animal(frame* parent, animal*& out);
// A new owned animal of the type, loaded; null only when it cannot be made. What the situation
// and the Select animals window attach to the objects group.
frame* make_animal(const char* type);
