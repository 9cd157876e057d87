// Text to speech on espeak-ng.
//
// espeak-ng only synthesises, and does so on a worker thread of its own (speech_queue.h): a
// request returns at once, its samples are made in the background and played on the program's
// sound output (audio.h) by service_speech, which the program calls every frame. Texts are
// spoken in the order they came, each after the one before has ended; a speaker's newer text
// replaces its text still waiting. Without an open sound output nothing is synthesised. The null
// back end speaks nothing and logs the requests, with a voice list the tests choose, so tests
// and machines without a sound card run the same code.
#pragma once
#include <cstddef>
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
// Queues Windows-1252 text to be spoken after what is spoken or waiting; it takes the place of
// the speaker's own text still waiting (speaker 0 is the program itself).
bool speak_text(const std::string& text, std::uint64_t speaker = 0);
// Ends the current speech and drops the queue.
bool stop_speaking();
// Main thread, once a frame: when the text being spoken has ended, starts the next one the
// worker has made.
void service_speech();
// Texts waiting, being synthesised or made and not yet playing.
std::size_t speech_pending();
// Waits until the worker has made the next text or has nothing left to do, at most timeout_ms;
// true when a text is ready to play. For callers that must see a text through (tests).
bool wait_for_speech(int timeout_ms);
// The 16-bit mono samples of the text playing last, at speech_sample_rate() (espeak back end).
const std::vector<std::int16_t>& last_spoken_samples();
int speech_sample_rate();
// Whether a text is playing on the sound output.
bool speech_playing();
// The source playing the speech, null while none (for tests: its end can be simulated).
class audio_source;
audio_source* speech_voice_source();

// Null back end: the voices it reports and the requests it received ("voice <id>",
// "volume <percent>", "cancel", "speak <text>").
void set_null_voices(std::vector<voice_info> voices);
const std::vector<std::string>& null_speech_log();
void clear_null_speech_log();

// Language code that the user's locale environment names ("en" when none); exposed for tests.
std::string preferred_language(const char* lc_all, const char* lc_messages, const char* lang);

}  // namespace platform
