// Spoken messages.
#pragma once

class speech {
 public:
  bool speech_on = true;  // "[speech_on]"
};

extern speech g_speech;
