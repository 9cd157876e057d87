// The world context: what every part of the program asks of the world.
#pragma once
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
};

extern scene_proxie g_scene_proxie;
