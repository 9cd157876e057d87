// A sound emitter: a WAV file played from a point in the world on a 3D sound. A looping emitter
// plays while the camera is within 15 times its radius and stops beyond; the radius is also the
// sound's minimum distance, so scaling the emitter sets both its falloff and its range. A one-shot
// emitter (an explosion's bang) starts when loaded and is stopped once out of range.
#pragma once
#include <string>

#include "scene_graph/frame.h"

class sound_buffer;
class sound_3d;

class sound : public frame {
 public:
  static constexpr float range_radii = 15;  // heard within this many radii of the camera

  sound();
  ~sound() override;

  // Loads the WAV, sets the sounds volume, starts a one-shot emitter and sets the minimum
  // distance. False when sound is off or has no device, the file does not load or the 3D controls
  // are refused.
  bool load(const std::string& path);

  void render() override;
  frame* compute_radius() override;
  void frame_move() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;
  void apply_sound_volume() override;
  void stop_sounds() override;

  bool looping = true;
  sound_buffer* buffer = nullptr;  // owned; released with the node whatever the sound switch
  sound_3d* buffer_3d = nullptr;   // the buffer's 3D controls
};

// An owned emitter attached under `parent`; false (out null) when it cannot be made.
bool create_sound(frame* parent, sound*& out);

// The bang of an explosion of this size: a one-shot "sounds\explode.wav" of radius 5 x size
// under the burst. Null when it cannot be made; a sound that does not load stays silent.
sound* attach_explosion_sound(frame& burst, float size);
