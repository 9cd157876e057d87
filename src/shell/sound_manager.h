// 3D sound effects and music.
#pragma once

class sound_manager {
 public:
  bool music_on = true;  // "[music_on]"
  bool sound_on = true;  // "[sound_on]"
};

extern sound_manager g_sound_manager;
