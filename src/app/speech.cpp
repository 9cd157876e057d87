/*
 * Gates and forwards short texts to the platform's speech calls. init must succeed before speak
 * does anything: it fills the voice list and sets the flags that the other methods test. release
 * resets both, so the destructor running after an explicit release does not shut the backend down
 * twice.
 */
#include "app/speech.h"

#include <algorithm>
#include <cstdio>

speech::~speech() { release(); }

bool speech::init() {
  ready = false;
  if (!platform::init_speech(backend)) return false;
  std::vector<platform::voice_info> all = platform::speech_voices();
  voice_count = static_cast<int>(std::min<std::size_t>(all.size(), max_voices));
  // With 30 installed voices the first 24 are kept; voice_count then equals the vector's size,
  // which the index checks in speak and get_voice_description rely on.
  voice_tokens.assign(all.begin(), all.begin() + voice_count);
  voice = true;
  platform::set_speech_volume(100);
  ready = true;
  return true;
}

void speech::speak(const char* text, std::uint64_t speaker) {
  if (!ready || !speech_on || !voice || !text || !*text) return;
  // An index outside the voices held (the settings window may keep a stale one) speaks nothing.
  if (current_voice < 0 || current_voice >= voice_count) return;
  platform::select_voice(voice_tokens[static_cast<std::size_t>(current_voice)].id);
  // Cleaning writes into this copy, never into the caller's text.
  std::string copy = text;
  clean_text(copy.data(), copy.size());
  platform::speak_text(copy, speaker);
}

void speech::service() {
  if (voice) platform::service_speech();
}

void speech::stop() {
  if (voice) platform::stop_speaking();
}

void speech::get_voice_description(int index, char* out, std::size_t size) const {
  if (!out || size == 0 || index < 0 || index >= voice_count) return;
  std::snprintf(out, size, "%s", voice_tokens[static_cast<std::size_t>(index)].description.c_str());
}

void speech::release() {
  voice_tokens.clear();
  voice_count = 0;
  if (voice) platform::shutdown_speech();
  voice = false;
  ready = false;
}

void speech::clean_text(char* text, std::size_t length) {
  if (!text) return;
  for (std::size_t i = 0; i < length && text[i]; ++i)
    if (text[i] == '_' || text[i] == '#') text[i] = ' ';
}
