// The world context: what every part of the program asks of the world.
#pragma once
#include <cstdint>
#include <string>

class scene_proxie {
 public:
  // Short result texts for the user; the status line shows them.
  std::string status_text;

  // Releases the device objects, resets the device for the new presentation parameters and
  // makes them again. On failure the window goes idle and the program is asked to quit.
  bool reset_device();
  // Starts the next music track (after a track ended).
  void start_music();

  // ---- input and mouse
  int now_ms = 0;               // tick of this frame (31-bit milliseconds)
  float frame_seconds = 0.01f;  // smoothed real seconds per frame
  float* camera_fov = nullptr;  // the active camera's field of view and smoothed look angles
  float* camera_look_pitch = nullptr;
  float* camera_look_heading = nullptr;
  std::uint32_t* mouse_buttons = nullptr;  // published by the scene's mouse
  float* mouse_view_pitch = nullptr;
  float* mouse_view_heading = nullptr;
  bool* mouse_double_click = nullptr;
  // Plays one music file when sound and music are on; its end starts the next track.
  void play_music_file(const std::string& path, bool repeat);
};

extern scene_proxie g_scene_proxie;
