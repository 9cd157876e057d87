// Text to speech on espeak-ng.
//
// espeak-ng only synthesises: a request makes the text's samples at once and hands them to the
// program's sound output (audio.h), where they play while the program goes on; each request
// first cuts off whatever is being spoken. Without an open sound output nothing is heard. The null back end
// speaks nothing and logs the requests, with a voice list the tests choose, so tests and
// machines without a sound card run the same code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class speech_backend { espeak, null };

struct voice_info {
  std::string id;           // what selects the voice
  std::string description;  // for people, Windows-1252
};

// Starts the synthesiser; false when it cannot start (nothing is started then).
bool init_speech(speech_backend backend);
void shutdown_speech();
bool speech_started();

// The installed voices, those of the user's language (from the locale environment) first.
std::vector<voice_info> speech_voices();
bool select_voice(const std::string& id);
bool set_speech_volume(int percent);  // 100 = full
// Speaks Windows-1252 text after dropping what is spoken or queued.
bool speak_text(const std::string& text);
// Ends the current speech and drops the queue.
bool stop_speaking();
// The 16-bit mono samples of the last text spoken, at speech_sample_rate() (espeak back end).
const std::vector<std::int16_t>& last_spoken_samples();
int speech_sample_rate();
// Whether the last text is still playing on the sound output.
bool speech_playing();

// Null back end: the voices it reports and the requests it received ("voice <id>",
// "cancel", "speak <text>").
void set_null_voices(std::vector<voice_info> voices);
const std::vector<std::string>& null_speech_log();
void clear_null_speech_log();

// Language code that the user's locale environment names ("en" when none); exposed for tests.
std::string preferred_language(const char* lc_all, const char* lc_messages, const char* lang);

}  // namespace platform
