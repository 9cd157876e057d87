// The world's music: a random track from the music folder, started again whenever one ends,
// and single files such as an intro tune.
#include <string>

#include "app/file_util.h"
#include "app/sound_manager.h"
#include "world/scene_proxie.h"

namespace {

void play_track(const std::string& path) {
  sound_manager& s = g_sound_manager;
  // Every track shares the one player: the previous one goes first.
  s.stop_music();
  s.close_music();
  s.open_music(path);
  s.set_music_volume(s.volume_music);
  s.play_music();
}

}  // namespace

void scene_proxie::start_music() {
  if (!g_sound_manager.sound_on || !g_sound_manager.music_on) return;
  std::string name = "music\\*.*";
  if (!g_file_util.pick_random_file_except(name, "intro.mp3")) {
    g_sound_manager.stop_music();
    g_sound_manager.close_music();
    return;
  }
  play_track("music\\" + name);
}

void scene_proxie::play_music_file(const std::string& path, bool) {
  if (!g_sound_manager.sound_on || !g_sound_manager.music_on) return;
  play_track(path);
}
