// 3D sound effects and music: the output device and its listener, WAV files loaded into sound
// buffers, the sound and music switches and the volume settings, and the music player.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/math.h"
#include "platform/music.h"

enum class sound_interface { buffer_3d };

// The 3D placement of one sound in the listener's axes, which are the camera's: the listener
// never moves, the users place their sounds relative to the camera. Deferred settings take
// effect at the listener's commit, once a frame.
class sound_3d {
 public:
  std::int32_t set_min_distance(float metres, bool deferred);
  std::int32_t set_position(const vec3& p, bool deferred);
  std::int32_t set_velocity(const vec3& v, bool deferred);

 private:
  friend class sound_buffer;
  platform::audio_source* source_ = nullptr;
};

// One sound with its playing flag. Made by sound_manager::load_wave and deleted by release.
class sound_buffer {
 public:
  sound_buffer() = default;
  sound_buffer(const sound_buffer&) = delete;
  sound_buffer& operator=(const sound_buffer&) = delete;

  std::unique_ptr<platform::audio_source> buffer;
  bool playing = false;  // set by every play, cleared by a stop

  // The sound's 3D controls (valid while the buffer lives).
  std::int32_t query_interface(sound_interface id, sound_3d** out);
  // Releases the sound and deletes this wrapper.
  void release();
  std::int32_t play(std::uint32_t flags);  // flag 1 loops
  // Sends a stop only while playing.
  std::int32_t stop();
  std::int32_t set_position(std::uint32_t byte_offset);  // play cursor; 0 rewinds
  std::int32_t set_volume(std::int32_t hundredths_db);
  std::int32_t set_frequency(std::int32_t hz);
  std::int32_t lock(std::uint8_t** data, std::uint32_t* bytes);
  std::int32_t unlock();

  static constexpr std::uint32_t play_looping = 1;

 private:
  ~sound_buffer() = default;
  sound_3d controls_;
};

// A chunk of a RIFF file as the reader walks it.
struct wave_chunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;       // for the data chunk: the bytes still to read
  std::uint32_t form_type = 0;  // RIFF chunks only
  std::uint32_t data_offset = 0;
  std::uint32_t flags = 0;
};

class sound_manager {
 public:
  // The most silence a short WAV file is padded with beyond the data it holds (or as much as it
  // holds, when that is more).
  static constexpr std::uint32_t max_wave_padding = 64 * 1024;

  sound_manager() = default;
  ~sound_manager() = default;  // the device is released by release()
  sound_manager(const sound_manager&) = delete;
  sound_manager& operator=(const sound_manager&) = delete;

  // True when a sound device is open. Without one the program runs silently on the null
  // output (logged once), so loads and plays still work.
  bool init();
  void release();

  // A new buffer with the file's samples in `out`, or false with `out` empty (logged).
  bool load_wave(const std::string& path, sound_buffer*& out);
  bool open_wave_riff();
  bool seek_wave_data();
  bool read_wave_data(std::uint8_t* buffer, std::uint32_t size, std::uint32_t& count);

  // Buffer operations; each does nothing for a null buffer, and plays only while sound is on.
  void play_once(sound_buffer* b);
  void play_looping(sound_buffer* b);
  void restart_sound(sound_buffer* b);
  void stop_sound(sound_buffer* b);
  void set_volume(sound_buffer* b, std::int32_t hundredths_db);
  // The frequency truncated to whole hertz; one that is not a number or lies outside the integer
  // range is skipped (the buffer keeps the frequency it has).
  void set_frequency(sound_buffer* b, double hz);

  // ---- music player: one track at a time
  void open_music(const std::string& path);
  void play_music();  // the track's end is reported to the main window
  void play_music_repeat();  // over and over; no end is reported
  void set_music_volume(int volume);  // 0 .. 1000
  void stop_music();
  void close_music();

  // The file being read (valid only inside load_wave).
  platform::wave_format wave_format;
  std::string wave_file;
  wave_chunk data_chunk;
  wave_chunk riff_chunk;

  platform::audio_listener* listener = nullptr;  // the scene commits its deferred settings each frame
  bool sound_on = true;  // "[sound_on]"
  bool music_on = true;  // "[music_on]"
  bool ready = false;
  std::int32_t volume_wind = -1500;   // "[volume_wind]", hundredths of a decibel
  std::int32_t volume_wave = -1000;   // "[volume_wave]"
  std::int32_t volume_engine = -500;  // "[volume_engine]"
  std::int32_t volume_sounds = 0;     // "[volume_sounds]"
  std::int32_t volume_music = 500;    // "[volume_music]", 0 .. 1000

  platform::audio_backend audio_backend = platform::audio_backend::openal;
  platform::music_backend music_backend = platform::music_backend::mixer;

 private:
  bool no_sound_logged_ = false;
  bool no_music_logged_ = false;
};

extern sound_manager g_sound_manager;
