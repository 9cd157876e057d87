#include "platform/speech.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/audio.h"
#include "platform/speech_queue.h"
#include "platform/window.h"

namespace platform {

namespace {

struct speech_system {
  speech_backend backend = speech_backend::null;
  bool started = false;
  std::vector<voice_info> null_voices;
  std::vector<std::string> null_log;
  int sample_rate = 0;
  // The voice and volume of new requests (main thread).
  std::string voice_id;
  int volume = 100;
  // espeak-ng is not thread-safe: the worker's synthesis and the voice list take turns.
  std::mutex espeak_mutex;
  // The worker's side: the settings last given to espeak-ng, the samples of the text it makes.
  std::string applied_voice;
  int applied_volume = -1;
  std::vector<std::int16_t> synthesised;
  // The main thread's side.
  std::vector<std::int16_t> last;       // the samples of the text playing last
  std::unique_ptr<audio_source> voice;  // what is being spoken
  std::unique_ptr<speech_queue> queue;  // espeak back end, while started
};

// Never destroyed: the program's global objects may still call in while statics are torn down.
speech_system& sys() {
  static speech_system& s = *new speech_system;
  return s;
}

bool espeak_running() { return sys().started && sys().backend == speech_backend::espeak; }

void note(std::string text) { sys().null_log.push_back(std::move(text)); }

extern "C" int collect_samples(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0) sys().synthesised.insert(sys().synthesised.end(), wav, wav + count);
  return 0;
}

// On the worker: one text's samples, with the voice and volume of its request.
std::vector<std::int16_t> synthesise(const speech_queue::request& r) {
  auto& s = sys();
  std::lock_guard<std::mutex> lock(s.espeak_mutex);
  if (r.voice != s.applied_voice && espeak_SetVoiceByName(r.voice.c_str()) == EE_OK) s.applied_voice = r.voice;
  if (r.volume != s.applied_volume && espeak_SetParameter(espeakVOLUME, r.volume, 0) == EE_OK)
    s.applied_volume = r.volume;
  s.synthesised.clear();
  const std::string utf8 = utf8_from_cp1252(r.text);
  if (espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) != EE_OK)
    return {};
  std::vector<std::int16_t> out;
  out.swap(s.synthesised);
  return out;
}

// Plays samples on the sound output; false when it cannot.
bool play_samples(std::vector<std::int16_t> samples) {
  auto& s = sys();
  s.voice.reset();
  s.last = std::move(samples);
  wave_format f;
  f.channels = 1;
  f.bits_per_sample = 16;
  f.block_align = 2;
  f.samples_per_sec = static_cast<std::uint32_t>(s.sample_rate);
  f.avg_bytes_per_sec = 2 * f.samples_per_sec;
  const std::size_t bytes = s.last.size() * sizeof(std::int16_t);
  if (bytes > source_bytes_max) return false;
  // Without a sound output (or with nothing to say) there is nothing to play.
  s.voice = audio_source::create(f, static_cast<std::uint32_t>(bytes));
  if (!s.voice) return true;
  std::memcpy(s.voice->lock(), s.last.data(), bytes);
  return s.voice->unlock() && s.voice->play(false);
}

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
    // Synthesis only: the samples play through the program's own sound output, so speech
    // follows its device (or its absence) and opens no sound system of its own.
    // Once a process: the library's shut-down can wait forever on its own worker thread, so it
    // stays loaded until the process ends.
    if (s.sample_rate <= 0) {
      int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
      if (rate <= 0) return false;
      s.sample_rate = rate;
      espeak_SetSynthCallback(collect_samples);
    }
    s.applied_voice.clear();
    s.applied_volume = -1;
    s.queue = std::make_unique<speech_queue>(synthesise);
  }
  s.voice_id.clear();
  s.volume = 100;
  s.backend = backend;
  s.started = true;
  return true;
}

void shutdown_speech() {
  auto& s = sys();
  if (!s.started) return;
  s.queue.reset();  // the text being synthesised is finished first
  s.voice.reset();
  s.synthesised = {};
  s.last = {};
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
  std::lock_guard<std::mutex> lock(s.espeak_mutex);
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
  sys().voice_id = id;  // taken by the next text the worker makes
  return true;
}

bool set_speech_volume(int percent) {
  if (!sys().started) return false;
  if (!espeak_running()) {
    note("volume " + std::to_string(percent));
    return true;
  }
  sys().volume = std::clamp(percent, 0, 200);
  return true;
}

bool speak_text(const std::string& text, std::uint64_t speaker) {
  if (!sys().started) return false;
  if (!espeak_running()) {
    note("speak " + text);
    return true;
  }
  auto& s = sys();
  // No one would hear it: nothing is made.
  if (!audio_is_open()) return true;
  s.queue->push({speaker, text, s.voice_id, s.volume});
  return true;
}

bool stop_speaking() {
  if (!sys().started) return false;
  if (!espeak_running()) {
    note("cancel");
    return true;
  }
  sys().queue->clear();
  sys().voice.reset();
  return true;
}

void service_speech() {
  auto& s = sys();
  if (!espeak_running()) return;
  // Each text is heard to its end.
  if (s.voice && s.voice->is_playing()) return;
  s.voice.reset();
  if (auto samples = s.queue->take_ready()) play_samples(std::move(*samples));
}

std::size_t speech_pending() { return espeak_running() ? sys().queue->pending() : 0; }

bool wait_for_speech(int timeout_ms) { return espeak_running() && sys().queue->wait_ready(timeout_ms); }

const std::vector<std::int16_t>& last_spoken_samples() { return sys().last; }
int speech_sample_rate() { return sys().sample_rate; }
bool speech_playing() { return sys().voice && sys().voice->is_playing(); }
audio_source* speech_voice_source() { return sys().voice.get(); }

void set_null_voices(std::vector<voice_info> voices) { sys().null_voices = std::move(voices); }
const std::vector<std::string>& null_speech_log() { return sys().null_log; }
void clear_null_speech_log() { sys().null_log.clear(); }

}  // namespace platform
