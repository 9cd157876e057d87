#include "platform/music.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {

struct music_system {
  music_backend backend = music_backend::null;
  bool open = false;
  Mix_Music* track = nullptr;  // mixer back end
  bool track_open = false;
  std::string path;
  int volume = music_volume_max;
  // Shared with the mixer's thread. Never held while calling the mixer: the mixer calls the
  // end hook with its own lock held.
  std::mutex m;
  bool awaiting_end = false;  // a play with a notice is running
  wnd notify = nullptr;
  bool null_playing = false;  // null back end: a play is running
  bool looping = false;       // null back end: the running play never ends
};

// Never destroyed: the program's global objects may still call in while statics are torn down.
music_system& sys() {
  static music_system& s = *new music_system;
  return s;
}

void disarm() {
  std::lock_guard<std::mutex> lock(sys().m);
  sys().awaiting_end = false;
  sys().null_playing = false;
  sys().looping = false;
}

void arm(wnd w) {
  std::lock_guard<std::mutex> lock(sys().m);
  sys().awaiting_end = w != nullptr;
  sys().notify = w;
  sys().null_playing = true;
}

void SDLCALL mixer_music_finished() { music_track_finished(); }

bool mixer_running() { return sys().backend == music_backend::mixer && SDL_WasInit(SDL_INIT_AUDIO) != 0; }

int mixer_volume(int volume) { return (volume * MIX_MAX_VOLUME + music_volume_max / 2) / music_volume_max; }

void halt() {
  disarm();  // the halt below calls the end hook; it must not report this end
  if (mixer_running()) Mix_HaltMusic();
}

}  // namespace

bool open_music_device(music_backend backend) {
  auto& s = sys();
  if (s.open) close_music_device();
  if (backend == music_backend::mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);  // formats that are missing just fail to open
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    Mix_HookMusicFinished(mixer_music_finished);
  }
  s.backend = backend;
  s.open = true;
  return true;
}

void close_music_device() {
  auto& s = sys();
  if (!s.open) return;
  music_close();
  if (mixer_running()) {
    Mix_HookMusicFinished(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  s.open = false;
}

bool music_device_open() { return sys().open; }
music_backend current_music_backend() { return sys().backend; }

bool music_open(const std::string& path) {
  auto& s = sys();
  if (!s.open) return false;
  music_close();
  if (s.backend == music_backend::mixer) {
    if (!mixer_running()) return false;
    s.track = Mix_LoadMUS(path.c_str());
    if (!s.track) return false;
  } else {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
  }
  s.track_open = true;
  s.path = path;
  return true;
}

bool music_play(wnd notify_window) {
  auto& s = sys();
  if (!s.track_open) return false;
  halt();
  arm(notify_window);
  if (s.backend == music_backend::mixer) {
    if (!mixer_running() || Mix_PlayMusic(s.track, 1) != 0) {
      disarm();
      return false;
    }
    Mix_VolumeMusic(mixer_volume(s.volume));
  }
  return true;
}

bool music_play_repeat() {
  auto& s = sys();
  if (!s.track_open) return false;
  halt();
  {
    std::lock_guard<std::mutex> lock(s.m);
    s.null_playing = true;
    s.looping = true;
  }
  if (s.backend == music_backend::mixer) {
    if (!mixer_running() || Mix_PlayMusic(s.track, -1) != 0) {
      disarm();
      return false;
    }
    Mix_VolumeMusic(mixer_volume(s.volume));
  }
  return true;
}

bool music_set_volume(int volume) {
  auto& s = sys();
  s.volume = std::clamp(volume, 0, music_volume_max);
  if (!s.track_open) return false;
  if (mixer_running()) Mix_VolumeMusic(mixer_volume(s.volume));
  return true;
}

bool music_stop() {
  auto& s = sys();
  if (!s.track_open) return false;
  halt();
  return true;
}

bool music_close() {
  auto& s = sys();
  if (!s.track_open) return false;
  halt();
  if (s.track && mixer_running()) Mix_FreeMusic(s.track);
  s.track = nullptr;
  s.track_open = false;
  s.path.clear();
  return true;
}

bool music_is_open() { return sys().track_open; }

bool music_is_playing() {
  auto& s = sys();
  if (!s.track_open) return false;
  if (s.backend == music_backend::mixer) return mixer_running() && Mix_PlayingMusic() != 0;
  std::lock_guard<std::mutex> lock(s.m);
  return s.null_playing;
}

int music_volume() { return sys().volume; }
std::string music_path() { return sys().path; }

void music_track_finished() {
  auto& s = sys();
  wnd w = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.m);
    if (s.looping) return;  // a looping track starts again
    s.null_playing = false;
    if (!s.awaiting_end) return;
    s.awaiting_end = false;
    w = s.notify;
  }
  post_message(w, msg::music_notify, music_successful, 0);
}

}  // namespace platform
