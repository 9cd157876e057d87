// The scene's own sounds: eleven fixed slots loaded at start, slot 11 for the last sound file
// played; their volumes and the stop of every sound of the world, the vehicles' included.
#include "app/sound_manager.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/sound/vehicle_sounds.h"

namespace {

const char* const sound_files[scene::loaded_sounds] = {
    "sounds\\wind.wav",  "sounds\\thunder.wav", "sounds\\rain.wav", "sounds\\wave.wav",
    "sounds\\click.wav", "sounds\\check.wav",   "sounds\\change.wav", "sounds\\beep.wav",
    "sounds\\mark.wav",  "sounds\\rocket_stop.wav", "sounds\\bwave.wav"};

// The operation on every loaded vehicle of the scene.
template <class F>
void each_vehicle(scene& s, const F& op) {
  for (int i = 0; i < s.vehicle_count && i < scene::max_vehicles; ++i)
    if (vehicle* v = s.vehicles[static_cast<std::size_t>(i)]) op(*v);
}

}  // namespace

bool scene::load_sounds() {
  // Loading follows the device, not the [sound_on] switch, which acts when a sound plays.
  if (g_sound_manager.ready)
    for (int i = 0; i < loaded_sounds; ++i) g_sound_manager.load_wave(sound_files[i], sounds[static_cast<std::size_t>(i)]);
  return apply_sound_volumes();
}

bool scene::apply_sound_volumes() {
  sound_manager& m = g_sound_manager;
  m.set_volume(sounds[0], m.volume_wind);
  m.set_volume(sounds[3], m.volume_wave);
  m.set_volume(sounds[2], m.volume_wave);
  // Change, rocket_stop and bwave keep the volume they have.
  for (int i : {1, 4, 5, 7, 8}) m.set_volume(sounds[static_cast<std::size_t>(i)], m.volume_sounds);
  m.set_music_volume(m.volume_music);
  if (g_vehicle_operations.apply_sound_volume) each_vehicle(*this, g_vehicle_operations.apply_sound_volume);
  for (frame* g : {effects, objects, managed, anchors, transps, roads, runways})
    if (g) g->apply_sound_volume();
  m.set_music_volume(m.volume_music);
  return true;
}

void scene::stop_all_sounds() {
  for (sound_buffer* s : sounds) g_sound_manager.stop_sound(s);
  each_vehicle(*this, vehicle_sounds::stop_sounds);
  for (frame* g : {effects, objects, managed, anchors, transps, roads, runways})
    if (g) g->stop_sounds();
}
