// Music files on SDL2_mixer: one track at a time, played once from its start or looping.
//
// When a track played with a notice window ends by itself, msg::music_notify with
// music_successful is posted to that window (from the mixer's thread; post_message is
// thread-safe). An end the program causes itself (stop, close, opening or playing another track)
// is not reported. The null back end opens and plays nothing audible but keeps the same state,
// so tests and machines without a sound card run the same code.
#pragma once
#include <string>

#include "platform/window.h"

namespace platform {

enum class music_backend { mixer, null };

// Starts the music output; false when no device opens (nothing is open then).
bool open_music_device(music_backend backend);
void close_music_device();
bool music_device_open();
music_backend current_music_backend();

constexpr int music_volume_max = 1000;

// Opens a file (a file path of this system); an open track is closed first. False when the
// file cannot be read or decoded.
bool music_open(const std::string& path);
// Plays the open track from its start; a natural end is reported to the window (none: no notice).
bool music_play(wnd notify_window);
// Plays the open track over and over until it is stopped; it never ends by itself.
bool music_play_repeat();
bool music_set_volume(int volume);  // 0 .. music_volume_max
bool music_stop();
bool music_close();

bool music_is_open();
bool music_is_playing();
int music_volume();
std::string music_path();

// The end of a track as the mixer reports it; tests call it to stand for a track that ran out.
void music_track_finished();

}  // namespace platform
