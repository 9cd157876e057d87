#include "platform/speech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/window.h"

namespace platform {

namespace {

struct speech_system {
  speech_backend backend = speech_backend::null;
  bool started = false;
  std::vector<voice_info> null_voices;
  std::vector<std::string> null_log;
};

// Never destroyed: the program's global objects may still call in while statics are torn down.
speech_system& sys() {
  static speech_system& s = *new speech_system;
  return s;
}

bool espeak_running() { return sys().started && sys().backend == speech_backend::espeak; }

void note(std::string text) { sys().null_log.push_back(std::move(text)); }

// How well a voice suits a language, lower is better: the voice's own priority for the bare
// language, then voices of one of its dialects, then the rest. Its language list holds a
// priority byte, a name and a zero, repeated.
int language_rank(const espeak_VOICE* v, const std::string& wanted) {
  int rank = 2000;
  for (const char* p = v->languages; p && *p; p += std::strlen(p + 1) + 2) {
    std::string name = p + 1;
    if (name == wanted)
      rank = std::min(rank, static_cast<int>(static_cast<unsigned char>(p[0])));
    else if (name.compare(0, wanted.size() + 1, wanted + "-") == 0)
      rank = std::min(rank, 1000);
  }
  return rank;
}

}  // namespace

std::string preferred_language(const char* lc_all, const char* lc_messages, const char* lang) {
  const char* v = nullptr;
  for (const char* c : {lc_all, lc_messages, lang})
    if (c && *c) {
      v = c;
      break;
    }
  std::string code;
  if (v)
    for (const char* p = v; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
      code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (code.empty() || code == "c" || code == "posix") return "en";
  return code;
}

bool init_speech(speech_backend backend) {
  auto& s = sys();
  if (s.started) shutdown_speech();
  if (backend == speech_backend::espeak) {
    if (espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, espeakINITIALIZE_DONT_EXIT) < 0) return false;
  }
  s.backend = backend;
  s.started = true;
  return true;
}

void shutdown_speech() {
  auto& s = sys();
  if (!s.started) return;
  if (s.backend == speech_backend::espeak) {
    espeak_Cancel();
    espeak_Terminate();
  }
  s.started = false;
}

bool speech_started() { return sys().started; }

std::vector<voice_info> speech_voices() {
  auto& s = sys();
  if (!s.started) return {};
  if (s.backend == speech_backend::null) return s.null_voices;
  // The program speaks with the first voice unless the user picks another: let it be one of
  // the user's language rather than the alphabetically first.
  std::string wanted = preferred_language(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  std::vector<std::pair<int, voice_info>> all;
  const espeak_VOICE** list = espeak_ListVoices(nullptr);
  for (int i = 0; list && list[i]; ++i) {
    const espeak_VOICE* v = list[i];
    if (!v->name || !v->identifier) continue;
    voice_info info;
    info.id = v->identifier;
    info.description = cp1252_from_utf8(v->name);
    std::replace(info.description.begin(), info.description.end(), '_', ' ');
    all.emplace_back(language_rank(v, wanted), std::move(info));
  }
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<voice_info> out;
  for (auto& p : all) out.push_back(std::move(p.second));
  return out;
}

bool select_voice(const std::string& id) {
  if (!sys().started) return false;
  if (!espeak_running()) {
    note("voice " + id);
    return true;
  }
  return espeak_SetVoiceByName(id.c_str()) == EE_OK;
}

bool set_speech_volume(int percent) {
  if (!sys().started) return false;
  if (!espeak_running()) {
    note("volume " + std::to_string(percent));
    return true;
  }
  return espeak_SetParameter(espeakVOLUME, percent, 0) == EE_OK;
}

bool speak_text(const std::string& text) {
  if (!sys().started) return false;
  if (!espeak_running()) {
    note("cancel");
    note("speak " + text);
    return true;
  }
  espeak_Cancel();
  std::string utf8 = utf8_from_cp1252(text);
  return espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) == EE_OK;
}

bool stop_speaking() {
  if (!sys().started) return false;
  if (!espeak_running()) {
    note("cancel");
    return true;
  }
  return espeak_Cancel() == EE_OK;
}

void set_null_voices(std::vector<voice_info> voices) { sys().null_voices = std::move(voices); }
const std::vector<std::string>& null_speech_log() { return sys().null_log; }
void clear_null_speech_log() { sys().null_log.clear(); }

}  // namespace platform
