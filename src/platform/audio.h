// 3D sound on OpenAL Soft.
//
// One output device with one listener that stays at the origin facing forward: sounds are placed
// in the listener's own axes (x right, y up, z forward, left-handed like the rest of the program;
// the OpenAL side's right-handed z is the negated forward). Each source owns its sample data.
// Volumes are hundredths of a decibel (0 full, -10000 silent), frequencies in hertz. 3D settings
// made with the deferred flag wait for the listener's commit, so a frame's moves land together.
// The null back end keeps every source as a plain record and logs the commands it receives, so
// tests and machines without a sound card run the same code.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class audio_backend { openal, null };

// Opens the output; false when the device cannot be opened (nothing is open then).
bool open_audio(audio_backend backend);
void close_audio();
bool audio_is_open();
audio_backend current_audio_backend();

// Sample format of a wave file.
struct wave_format {
  std::uint16_t tag = 1;  // 1 = PCM
  std::uint16_t channels = 1;
  std::uint32_t samples_per_sec = 22050;
  std::uint32_t avg_bytes_per_sec = 44100;
  std::uint16_t block_align = 2;
  std::uint16_t bits_per_sample = 16;
  std::vector<std::uint8_t> extra;  // format-specific bytes of non-PCM tags
};

constexpr int volume_min = -10000, volume_max = 0;
constexpr int frequency_min = 100, frequency_max = 200000;
constexpr std::uint32_t source_bytes_min = 4, source_bytes_max = 0x0FFFFFFF;
// Sources the output opens room for: every vehicle of a full scene with all its sounds, and more.
constexpr int max_mono_sources = 2048;

// Linear gain of a volume in hundredths of a decibel, the volume first clamped to the range.
float gain_from_volume(int hundredths_db);

class audio_source {
 public:
  virtual ~audio_source() = default;
  // A source for bytes of samples in the format; null when the format cannot be played or the
  // size lies outside source_bytes_min .. source_bytes_max (or no output is open).
  static std::unique_ptr<audio_source> create(const wave_format& format, std::uint32_t bytes);

  const wave_format& format() const { return format_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(data_.size()); }

  // The whole sample block for writing; unlock hands it to the output.
  std::uint8_t* lock() { return data_.data(); }
  virtual bool unlock() = 0;

  // From the current position; a source already playing plays on and takes only the looping flag.
  virtual bool play(bool looping) = 0;
  virtual bool stop() = 0;  // keeps the position
  virtual bool set_play_position(std::uint32_t byte_offset) = 0;
  // The byte the output plays next.
  virtual std::uint32_t play_position() const = 0;
  virtual bool set_volume(int hundredths_db) = 0;
  // 0 restores the recorded rate; others are clamped to frequency_min .. frequency_max.
  virtual bool set_frequency(int hz) = 0;

  // 3D placement in the listener's axes.
  virtual bool set_min_distance(float metres, bool deferred) = 0;
  virtual bool set_position(float x, float y, float z, bool deferred) = 0;
  virtual bool set_velocity(float x, float y, float z, bool deferred) = 0;

  // What the output holds now (committed values only).
  virtual bool is_playing() const = 0;
  virtual float gain() const = 0;
  virtual float pitch() const = 0;
  virtual void position(float& x, float& y, float& z) const = 0;
  virtual void velocity(float& x, float& y, float& z) const = 0;
  virtual float min_distance() const = 0;

  // Commands received, one text each ("play loop", "stop", "position 0", ...); null back end only.
  virtual const std::vector<std::string>* command_log() const { return nullptr; }

 protected:
  wave_format format_;
  std::vector<std::uint8_t> data_;
};

class audio_listener {
 public:
  virtual ~audio_listener() = default;
  virtual bool set_doppler_factor(float factor, bool deferred) = 0;
  // Applies every deferred listener and source setting at once.
  virtual bool commit_deferred_settings() = 0;
  virtual float doppler_factor() const = 0;
};

// The listener of the open output; null while none is open.
audio_listener* listener();

}  // namespace platform
