// The world's music and the scene's sounds: a random track from the music folder, started again
// whenever one ends; single music files such as the menu's tune; the scene's sound slots and
// single sound files.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "app/file_util.h"
#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

// Only prepares a track: the caller starts it afterwards, which lets start_music play once and
// play_music_file choose between once and repeating.
void open_track(const std::string& path) {
  sound_manager& s = g_sound_manager;
  // Every track shares the one player: the previous one goes first.
  s.stop_music();
  s.close_music();
  s.open_music(path);
  s.set_music_volume(s.volume_music);
}

// The group arrives as a pointer to a pointer and is followed at the time of the call. When either
// level or the node is null nothing is attached, and the caller gets no sign of it.
void attach_to(frame** group, frame* node) {
  if (group && *group && node) (*group)->attach(node);
}

}  // namespace

// With either switch off this returns at once and leaves the player untouched; it does not silence
// a track that is already open.
void scene_proxie::start_music() {
  if (!g_sound_manager.sound_on || !g_sound_manager.music_on) return;
  // A search pattern going in; once a file is picked the same string serves as a bare file name,
  // which is why the folder is put in front again below.
  std::string name = "music\\*.*";
  if (!g_file_util.pick_random_file_except(name, "intro.mp3")) {
    g_sound_manager.stop_music();
    g_sound_manager.close_music();
    return;
  }
  open_track("music\\" + name);
  g_sound_manager.play_music();
}

void scene_proxie::play_music_file(const std::string& path, bool repeat) {
  if (!g_sound_manager.sound_on || !g_sound_manager.music_on) return;
  open_track(path);
  if (repeat)
    g_sound_manager.play_music_repeat();
  else
    g_sound_manager.play_music();
}

void scene_proxie::stop_music() {
  g_sound_manager.stop_music();
  g_sound_manager.close_music();
}

// Mode 1 starts the sound over, 2 loops it, and every other value plays it once. An index outside
// the slots is ignored.
void scene_proxie::play_scene_sound(int index, int mode) {
  if (!scene_sounds || index < 0 || index >= scene_sound_slots) return;
  sound_buffer* b = scene_sounds[index];
  if (mode == 1)
    g_sound_manager.restart_sound(b);
  else if (mode == 2)
    g_sound_manager.play_looping(b);
  else
    g_sound_manager.play_once(b);
}

void scene_proxie::stop_scene_sound(int index) {
  if (scene_sounds && index >= 0 && index < scene_sound_slots) g_sound_manager.stop_sound(scene_sounds[index]);
}

void scene_proxie::set_scene_sound_volume(int index, int volume) {
  if (scene_sounds && index >= 0 && index < scene_sound_slots) g_sound_manager.set_volume(scene_sounds[index], volume);
}

void scene_proxie::play_sound_file(const std::string& path) {
  if (!scene_sounds || !g_sound_manager.ready) return;
  // The last slot is shared by all sounds played from a file, so a new one replaces the one
  // before. It is taken by reference so that load_wave fills the array itself.
  sound_buffer*& slot = scene_sounds[scene_sound_slots - 1];
  if (slot) slot->release();
  slot = nullptr;
  // An empty path still gets this far: the previous file's sound has been released by now and
  // nothing takes its place.
  if (path.empty() || !g_sound_manager.load_wave(path, slot)) return;
  g_sound_manager.set_volume(slot, g_sound_manager.volume_sounds);
  g_sound_manager.play_once(slot);
}

void scene_proxie::add_to_objects(frame* node) { attach_to(objects_group, node); }
void scene_proxie::add_to_effects(frame* node) { attach_to(effects_group, node); }
void scene_proxie::add_to_managed(frame* node) { attach_to(managed_group, node); }
