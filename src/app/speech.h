// Spoken messages: the installed voices and one speaking voice that speaks short texts
// asynchronously, each new text cutting off the one before.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/speech.h"

class speech {
 public:
  static constexpr int max_voices = 24;

  speech() = default;
  ~speech();
  speech(const speech&) = delete;
  speech& operator=(const speech&) = delete;

  // True when the voice is ready; without a synthesiser the program runs silently.
  bool init();
  void speak(const char* text);
  // Stops at once and drops what is queued.
  void stop();
  // The description of voice `index` into `out` (at most size bytes with the terminator);
  // `out` is left as it is when the slot is empty.
  void get_voice_description(int index, char* out, std::size_t size) const;
  void release();
  // Underscores and number signs become blanks within the first `length` characters, up to the
  // terminating zero.
  static void clean_text(char* text, std::size_t length);

  bool speech_on = true;  // "[speech_on]"
  bool ready = false;
  int voice_count = 0;
  int current_voice = 0;  // chosen in the Sound settings window
  bool voice = false;     // the speaking voice exists
  std::vector<platform::voice_info> voice_tokens;

  platform::speech_backend backend = platform::speech_backend::espeak;
};

extern speech g_speech;
