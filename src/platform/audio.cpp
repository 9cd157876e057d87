/*
 * Plays sounds through OpenAL or, with the null back end, only records the commands given.
 * open_audio sets up one shared state, and audio_source::create then makes sources of the matching
 * kind, which enter themselves in that state's list. 3D settings can act at once or wait in their
 * source until the listener's commit walks the list. Samples reach OpenAL in unlock, so a new
 * source has nothing to play before that call. Callers own their sources and may destroy them
 * after the output has closed.
 */
#include "platform/audio.h"
#include "platform/sound_system.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The 3D settings of one source in the caller's axes; the sign of z is turned only on the way to
// OpenAL.
struct params_3d {
  float min_distance = 1.0f;
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
};

class source_base;

struct audio_system {
  audio_backend backend = audio_backend::null;
  bool open = false;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int generation = 0;  // raised at every open: sources of an earlier output leave the new one alone
  std::vector<source_base*> sources;  // live sources, for the deferred commit
  std::unique_ptr<audio_listener> listener;
};

// Never destroyed: the program's global objects may still call in while statics are torn down.
audio_system& sys() {
  static audio_system& s = *new audio_system;
  return s;
}

// OpenAL keeps the first error until it is read: read it before a call to see that call's own.
void al_clear() { (void)alGetError(); }
bool al_ok() { return alGetError() == AL_NO_ERROR; }

// Deferred 3D settings wait in `pending_` until the listener commits them.
class source_base : public audio_source {
 public:
  source_base() { sys().sources.push_back(this); }
  // The list holds bare pointers, so a source must leave it here or the next commit would call a
  // destroyed object.
  ~source_base() override {
    auto& v = sys().sources;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }

  bool set_min_distance(float metres, bool deferred) override {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // distances.
    if (!(metres > 0)) return false;
    // The pending copy is updated for immediate settings too. A later commit copies the whole set,
    // and would otherwise bring back the older value.
    pending_.min_distance = metres;
    return deferred ? defer() : apply_now([&] { committed_.min_distance = metres; });
  }
  bool set_position(float x, float y, float z, bool deferred) override {
    set3(pending_.position, x, y, z);
    return deferred ? defer() : apply_now([&] { set3(committed_.position, x, y, z); });
  }
  bool set_velocity(float x, float y, float z, bool deferred) override {
    set3(pending_.velocity, x, y, z);
    return deferred ? defer() : apply_now([&] { set3(committed_.velocity, x, y, z); });
  }

  // Applies the waiting settings together. An immediate call leaves other deferred ones waiting:
  // after a deferred position and an immediate velocity, the velocity is in force and the position
  // still comes with this commit.
  void commit() {
    if (!dirty_) return;
    dirty_ = false;
    committed_ = pending_;
    apply_3d();
  }

  // The getters report what is in force, not a deferred value that still waits.
  void position(float& x, float& y, float& z) const override { get3(committed_.position, x, y, z); }
  void velocity(float& x, float& y, float& z) const override { get3(committed_.velocity, x, y, z); }
  float min_distance() const override { return committed_.min_distance; }

 protected:
  virtual bool apply_3d() = 0;
  params_3d committed_;

 private:
  static void set3(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  }
  static void get3(const float* v, float& x, float& y, float& z) {
    x = v[0];
    y = v[1];
    z = v[2];
  }
  bool defer() {
    dirty_ = true;
    return true;
  }
  template <class F>
  bool apply_now(F set_committed) {
    set_committed();
    return apply_3d();
  }

  params_3d pending_;
  bool dirty_ = false;
};

// OpenAL takes a speed ratio rather than a frequency: 44100 Hz for samples recorded at 22050 gives
// 2.0, if the limits allow that frequency. An hz of 0 means the recorded speed, and the test for a
// zero rate avoids a division by zero.
float pitch_for(int hz, std::uint32_t rate) {
  if (hz == 0 || rate == 0) return 1.0f;
  return static_cast<float>(std::clamp(hz, frequency_min, frequency_max)) / static_cast<float>(rate);
}

// ------------------------------------------------------------------ null back end

class null_source final : public source_base {
 public:
  bool unlock() override { return note("unlock"); }
  bool play(bool looping) override {
    playing_ = true;
    return note(looping ? "play loop" : "play once");
  }
  bool stop() override {
    playing_ = false;
    return note("stop");
  }
  bool set_play_position(std::uint32_t offset) override {
    if (offset >= size()) return false;
    position_ = offset;
    return note("position " + std::to_string(offset));
  }
  std::uint32_t play_position() const override { return position_; }
  bool set_volume(int v) override {
    gain_ = gain_from_volume(v);
    return note("volume " + std::to_string(v));
  }
  bool set_frequency(int hz) override {
    pitch_ = pitch_for(hz, format_.samples_per_sec);
    return note("frequency " + std::to_string(hz));
  }
  bool is_playing() const override { return playing_; }
  float gain() const override { return gain_; }
  float pitch() const override { return pitch_; }
  const std::vector<std::string>* command_log() const override { return &log_; }

 protected:
  bool apply_3d() override { return true; }

 private:
  bool note(std::string text) {
    // Sources that get commands every frame would grow it without end: past the limit the older
    // half goes.
    if (log_.size() >= max_log)
      log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(max_log / 2));
    log_.push_back(std::move(text));
    return true;
  }
  // At 4096 entries the oldest 2048 go, so the next command makes 2049.
  static constexpr std::size_t max_log = 4096;
  std::vector<std::string> log_;
  bool playing_ = false;
  std::uint32_t position_ = 0;  // nothing plays here, so it stays where it was put
  float gain_ = 1.0f;
  float pitch_ = 1.0f;
};

class null_listener final : public audio_listener {
 public:
  bool set_doppler_factor(float f, bool deferred) override {
    pending_ = f;
    // The pending factor is set in both cases, so that a later commit does not undo an immediate
    // change.
    if (!deferred) factor_ = f;
    return true;
  }
  bool commit_deferred_settings() override {
    factor_ = pending_;
    for (source_base* s : sys().sources) s->commit();
    return true;
  }
  float doppler_factor() const override { return factor_; }

 private:
  float factor_ = 1.0f, pending_ = 1.0f;
};

// ------------------------------------------------------------------ OpenAL back end

ALenum al_format(const wave_format& f) {
  // Tag 1 is plain PCM. In an extensible format the sub-format follows six bytes of other fields,
  // hence bytes 6 and 7, low byte first; the size test keeps both reads inside the data.
  bool pcm = f.tag == 1;
  // Extensible format: the sub-format's first two bytes are the tag it stands for.
  if (f.tag == 0xFFFE && f.extra.size() >= 8) pcm = f.extra[6] == 1 && f.extra[7] == 0;
  if (!pcm) return AL_NONE;
  if (f.channels == 1 && f.bits_per_sample == 8) return AL_FORMAT_MONO8;
  if (f.channels == 1 && f.bits_per_sample == 16) return AL_FORMAT_MONO16;
  if (f.channels == 2 && f.bits_per_sample == 8) return AL_FORMAT_STEREO8;
  if (f.channels == 2 && f.bits_per_sample == 16) return AL_FORMAT_STEREO16;
  // Other channel counts and sample sizes have no format here, and create refuses them.
  return AL_NONE;
}

// Owns one OpenAL source and one buffer, both made by create. The setters clear old errors first,
// so their result tells of their own calls.
class openal_source final : public source_base {
 public:
  openal_source(ALuint source, ALuint buffer, ALenum fmt)
      : source_(source), buffer_(buffer), al_format_(fmt), generation_(sys().generation) {}
  ~openal_source() override {
    // Source and buffer names end with their context and device. After a close there is nothing
    // left to delete, and after a new open the same numbers may belong to other sounds.
    if (!sys().context || sys().generation != generation_) return;
    alSourceStop(source_);
    // A buffer still attached to a source cannot be deleted, so it is detached first.
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(1, &buffer_);
    al_clear();
  }

  // Hands the samples to OpenAL. The source must be stopped and its buffer detached first, as
  // OpenAL refuses to refill a buffer in use. Afterwards the source is stopped, so a sound that
  // was playing needs a new play call.
  bool unlock() override {
    al_clear();
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    // OpenAL takes whole sample frames only.
    std::uint32_t frame = std::max<std::uint32_t>(1, format_.channels * format_.bits_per_sample / 8);
    // In 16-bit stereo a frame has 4 bytes, so 10 bytes are cut to 8.
    auto bytes = static_cast<ALsizei>(size() / frame * frame);
    alBufferData(buffer_, al_format_, data_.data(), bytes, static_cast<ALsizei>(format_.samples_per_sec));
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
    return al_ok();
  }
  bool play(bool looping) override {
    al_clear();
    alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    // OpenAL starts a playing source again from its beginning; sounds asked for every frame
    // would stutter. A playing source plays on.
    if (!is_playing()) alSourcePlay(source_);
    return al_ok();
  }
  bool stop() override {
    al_clear();
    // A pause keeps the play position, so the next play goes on from there; an OpenAL stop would
    // send it back to the beginning.
    alSourcePause(source_);
    return al_ok();
  }
  bool set_play_position(std::uint32_t offset) override {
    // An offset at or past the end is refused before OpenAL sees it, and the position stays as it
    // was.
    if (offset >= size()) return false;
    al_clear();
    alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(offset));
    return al_ok();
  }
  std::uint32_t play_position() const override {
    ALint offset = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    return static_cast<std::uint32_t>(std::max<ALint>(offset, 0));
  }
  bool set_volume(int v) override {
    al_clear();
    alSourcef(source_, AL_GAIN, gain_from_volume(v));
    return al_ok();
  }
  bool set_frequency(int hz) override {
    al_clear();
    alSourcef(source_, AL_PITCH, pitch_for(hz, format_.samples_per_sec));
    return al_ok();
  }
  bool is_playing() const override {
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }
  float gain() const override { return get(AL_GAIN); }
  float pitch() const override { return get(AL_PITCH); }

 protected:
  bool apply_3d() override {
    al_clear();
    const params_3d& p = committed_;
    alSourcef(source_, AL_REFERENCE_DISTANCE, p.min_distance);
    // OpenAL's default listener looks along negative z, so z is negated here and for the velocity:
    // a sound at z = 5 lies 5 ahead. The getters still return 5, as they read the committed
    // values.
    alSource3f(source_, AL_POSITION, p.position[0], p.position[1], -p.position[2]);
    alSource3f(source_, AL_VELOCITY, p.velocity[0], p.velocity[1], -p.velocity[2]);
    return al_ok();
  }

 private:
  float get(ALenum what) const {
    ALfloat v = 0;
    alGetSourcef(source_, what, &v);
    return v;
  }
  ALuint source_, buffer_;
  ALenum al_format_;
  int generation_;
};

class openal_listener final : public audio_listener {
 public:
  bool set_doppler_factor(float f, bool deferred) override {
    if (f < 0) return false;
    pending_ = f;
    if (!deferred) {
      alDopplerFactor(f);
      return al_ok();
    }
    return true;
  }
  // The Doppler factor goes first, then each live source applies what it has waiting; sources
  // without deferred changes return at once.
  bool commit_deferred_settings() override {
    al_clear();
    alDopplerFactor(pending_);
    for (source_base* s : sys().sources) s->commit();
    return al_ok();
  }
  float doppler_factor() const override { return alGetFloat(AL_DOPPLER_FACTOR); }

 private:
  float pending_ = 1.0f;
};

// Opens the default device with a current context. On failure both pointers end up null, so the
// state looks as it did before the attempt.
bool open_openal() {
  auto& s = sys();
  quiet_sound_system();
  s.device = alcOpenDevice(nullptr);
  if (!s.device) return false;
  // Every vehicle keeps 33 sounds of its own, so a harbour of them passes OpenAL Soft's default of
  // 256 sources; ask for room for the largest scene.
  const ALCint attributes[] = {ALC_MONO_SOURCES, max_mono_sources, ALC_STEREO_SOURCES, 64, 0};
  s.context = alcCreateContext(s.device, attributes);
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    return false;
  }
  // The listener stays at the origin with the default orientation; sounds move around it.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  al_clear();
  return true;
}

}  // namespace

// Volume is in hundredths of a decibel, and 20 dB make a factor of ten: 0 gives 1.0 and -2000
// gives 0.1, within the volume limits.
float gain_from_volume(int hundredths_db) {
  int v = std::clamp(hundredths_db, volume_min, volume_max);
  return static_cast<float>(std::pow(10.0, v / 2000.0));
}

// An output already open is closed first, even if the new one then fails; after a failure no
// output is open and the caller may try the other back end.
bool open_audio(audio_backend backend) {
  auto& s = sys();
  if (s.open) close_audio();
  if (backend == audio_backend::openal) {
    if (!open_openal()) return false;
    s.listener = std::make_unique<openal_listener>();
  } else {
    s.listener = std::make_unique<null_listener>();
  }
  s.backend = backend;
  s.open = true;
  // Raised only after success and before any source can be made, so the sources of one output
  // share a number that earlier ones lack.
  ++s.generation;
  return true;
}

// Does nothing when already closed. The context must be released and destroyed before the device,
// which OpenAL will not close while it still has one. Sources are not deleted here; they stay with
// their owners.
void close_audio() {
  auto& s = sys();
  if (!s.open) return;
  s.listener.reset();
  if (s.context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    s.context = nullptr;
  }
  if (s.device) {
    alcCloseDevice(s.device);
    s.device = nullptr;
  }
  s.open = false;
}

bool audio_is_open() { return sys().open; }
audio_backend current_audio_backend() { return sys().backend; }
audio_listener* listener() { return sys().listener.get(); }

// Returns null when no output is open, when the size or format is refused, or when OpenAL has no
// source or buffer left to give.
std::unique_ptr<audio_source> audio_source::create(const wave_format& format, std::uint32_t bytes) {
  auto& s = sys();
  if (!s.open || bytes < source_bytes_min || bytes > source_bytes_max) return nullptr;
  if (format.channels == 0 || format.samples_per_sec == 0) return nullptr;
  // Both back ends take the same formats, so a file that cannot play is refused without a device too.
  ALenum fmt = al_format(format);
  if (fmt == AL_NONE) return nullptr;
  std::unique_ptr<audio_source> src;
  if (s.backend == audio_backend::null) {
    src = std::make_unique<null_source>();
  } else {
    al_clear();
    ALuint source = 0, buffer = 0;
    alGenSources(1, &source);
    if (!al_ok()) return nullptr;
    alGenBuffers(1, &buffer);
    if (!al_ok()) {
      // The source was already made; without this, each failed buffer would use up one of the
      // limited sources.
      alDeleteSources(1, &source);
      return nullptr;
    }
    src = std::make_unique<openal_source>(source, buffer, fmt);
  }
  // Format and samples are set only after construction, so the constructors cannot use them; the
  // OpenAL format is passed in separately.
  src->format_ = format;
  src->data_.assign(bytes, 0);
  return src;
}

}  // namespace platform
