// Spoken messages: the installed voices and one speaking voice that speaks short texts
// asynchronously, made off the frame and heard in turn: each text after the one before, a
// speaker's newer text taking the place of its own that still waits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/speech.h"

// Whose text it is: the program's own messages, a peer of the network session, or a vehicle
// (its record's address; no address is that small).
namespace speaker {
constexpr std::uint64_t program = 0;
constexpr std::uint64_t peer(int index) { return 1 + static_cast<std::uint64_t>(static_cast<unsigned>(index) & 0xFFFF); }
inline std::uint64_t of(const void* owner) { return reinterpret_cast<std::uintptr_t>(owner); }
}  // namespace speaker

class speech {
 public:
  static constexpr int max_voices = 24;

  speech() = default;
  ~speech();
  speech(const speech&) = delete;
  speech& operator=(const speech&) = delete;

  // True when the voice is ready; without a synthesiser the program runs silently.
  bool init();
  // `speaker` tells whose text it is (a vehicle, a peer; 0 for the program's own messages).
  void speak(const char* text, std::uint64_t speaker = 0);
  // Once a frame: the next text starts when the one before has ended.
  void service();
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
