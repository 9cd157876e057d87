// Lightning: when and where a bolt strikes, the flash of the world light and the thunder.
#include <algorithm>
#include <cmath>

#include "environment/sky.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

namespace {

float uniform() { return static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }

}  // namespace

void sky::update_lightning() {
  scene_proxie& w = g_scene_proxie;
  lightning_countdown -= w.frame_seconds;

  if (lightning_countdown < -0.75f) {
    // The event is over; poor visibility brings the next one sooner.
    bolt_active = false;
    lightning_countdown = std::clamp(0.0025f * w.fog_air * uniform(), 5.0f, 50.0f);
    flash_brightness = 1.0f;
    return;
  }
  if (lightning_countdown >= 0.0f) return;

  if (bolt_active) {
    flash_brightness = 3.0f * (1.0f + lightning_countdown);
    const std::uint32_t g = static_cast<std::uint32_t>(std::min(255, static_cast<int>(512.0f * uniform())));
    flash_color = 0xFF000000u | g << 16 | g << 8 | g;
    return;
  }

  // First frame of the event: a place ahead of the camera, in view if one of eleven tries finds it.
  const mat4 camera = w.camera_world ? *w.camera_world : mat4::identity();
  const mat4 view = w.camera_view ? *w.camera_view : mat4::identity();
  const vec3 f = camera.forward(), p = camera.position();
  for (int attempt = 0; attempt < 11; ++attempt) {
    bolt_number = rand15() % 64;
    bolt_x = 2000.0f * (1.0f - 2.0f * uniform() + f.x) + p.x;
    bolt_z = 2000.0f * (1.0f - 2.0f * uniform() + f.z) + p.z;
    const float side = bolt_x * view.m[0][0] + bolt_z * view.m[2][0] + view.m[3][0];
    const float depth = bolt_x * view.m[0][2] + bolt_z * view.m[2][2] + view.m[3][2];
    const float volume = std::clamp(-0.1f * depth, -1.0e9f, 1.0e9f);
    if (set_sound_volume)
      set_sound_volume(thunder_sound, static_cast<int>(volume));
    else
      w.set_scene_sound_volume(thunder_sound, static_cast<int>(volume));
    if (play_sound)
      play_sound(thunder_sound, 0);
    else
      w.play_scene_sound(thunder_sound, 0);
    if (depth > 100.0f && std::fabs(side / depth) < 0.75f) break;
  }
  bolt_active = true;
}
