// The world's music: a random track from the music folder, started again whenever one ends,
// and single files such as an intro tune.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shell/sound_manager.h"
#include "world/scene_proxie.h"

namespace {

// A track of "music\*.*" whose name does not hold the excluded text, picked by the clock.
// Stands in for file_util::pick_random_file_except until the file helpers are in.
bool pick_track_except(const std::string& excluded, std::string& name) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("music", ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string n = it->path().filename().string();
    if (n.size() < 3 || n.size() > 63 || n.find(excluded) != std::string::npos) continue;
    names.push_back(std::move(n));
    if (names.size() >= 255) break;
  }
  if (names.empty()) return false;
  std::sort(names.begin(), names.end());
  name = names[static_cast<std::size_t>(platform::tick_ms()) % names.size()];
  return true;
}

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
  std::string name;
  if (!pick_track_except("intro.mp3", name)) {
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
