/*
 * Loads WAV files into sound buffers, passes playback commands to the platform's audio and music
 * layers, and falls back to null outputs when no device opens. Loading is a fixed sequence over
 * shared members: the whole file goes into wave_file, open_wave_riff fills riff_chunk and
 * wave_format, seek_wave_data sets data_chunk, and read_wave_data copies the samples out. Because
 * that state is shared, only one load can run at a time. The manager keeps no list of the buffers
 * it hands out; whoever receives one must release it.
 */
#include "app/sound_manager.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/file_io.h"
#include "platform/gfx/result.h"
#include "app/d3d_app.h"
#include "app/file_util.h"

namespace {

// The first character lands in the lowest byte, matching u32_at, so ids compare as plain integers:
// "RIFF" is 0x46464952.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

constexpr std::uint32_t id_riff = fourcc("RIFF"), id_wave = fourcc("WAVE"), id_fmt = fourcc("fmt "),
                        id_data = fourcc("data");
constexpr std::uint16_t tag_pcm = 1;

// Reads little-endian and does no bounds check, so callers first make sure that at + 1 lies inside
// the string. The unsigned casts stop bytes from 0x80 up from sign-extending where char is signed.
std::uint16_t u16_at(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32_at(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(u16_at(b, at)) | static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16;
}

// Finds the chunk with the id among the chunks from `from` up to `end` (each padded to an even
// size); false when it is missing or its header runs past the end.
bool find_chunk(const std::string& file, std::uint64_t from, std::uint64_t end, std::uint32_t id, wave_chunk& out) {
  // The declared end may lie beyond the real file; clamping it keeps the header reads below in
  // bounds.
  end = std::min<std::uint64_t>(end, file.size());
  std::uint64_t at = from;
  while (at + 8 <= end) {
    std::uint32_t cid = u32_at(file, at), size = u32_at(file, at + 4);
    if (cid == id) {
      // Only the header is known to fit. The chunk's size is still the declared one and may run
      // past the file, so users of the result must check it themselves.
      out = wave_chunk{};
      out.id = cid;
      out.size = size;
      out.data_offset = static_cast<std::uint32_t>(at + 8);
      return true;
    }
    // An odd size is followed by a pad byte: size 5 advances 8 + 5 + 1 = 14 bytes. The 64-bit sum
    // cannot wrap on a huge declared size, so the walk always moves forward.
    at += 8 + static_cast<std::uint64_t>(size) + (size & 1);
  }
  return false;
}

std::int32_t result_of(bool ok) { return ok ? 0 : gfx::fail; }

}  // namespace

// ------------------------------------------------------------------ sound_3d

std::int32_t sound_3d::set_min_distance(float metres, bool deferred) {
  // The source is missing until sound_buffer::query_interface has attached one.
  if (!source_) return gfx::invalid_call;
  return result_of(source_->set_min_distance(metres, deferred));
}

std::int32_t sound_3d::set_position(const vec3& p, bool deferred) {
  if (!source_) return gfx::invalid_call;
  return result_of(source_->set_position(p.x, p.y, p.z, deferred));
}

std::int32_t sound_3d::set_velocity(const vec3& v, bool deferred) {
  if (!source_) return gfx::invalid_call;
  return result_of(source_->set_velocity(v.x, v.y, v.z, deferred));
}

// ------------------------------------------------------------------ sound_buffer

std::int32_t sound_buffer::query_interface(sound_interface id, sound_3d** out) {
  if (!out) return gfx::invalid_arg;
  *out = nullptr;
  if (!buffer || id != sound_interface::buffer_3d) return gfx::invalid_call;
  // The controls borrow the source and live inside this object, so the pointer handed out dies
  // with release and must not be deleted.
  controls_.source_ = buffer.get();
  *out = &controls_;
  return 0;
}

// The private destructor makes this the way to dispose of a buffer, which therefore has to come
// from new. The caller's pointer dangles afterwards.
void sound_buffer::release() { delete this; }

std::int32_t sound_buffer::play(std::uint32_t flags) {
  if (!buffer) return gfx::invalid_call;
  // The flag records that a play was requested: it is set even if the source refuses, and it stays
  // set when an unlooped sound runs out by itself.
  playing = true;
  return result_of(buffer->play((flags & play_looping) != 0));
}

std::int32_t sound_buffer::stop() {
  if (!buffer) return gfx::invalid_call;
  if (!playing) return 0;
  playing = false;
  return result_of(buffer->stop());
}

std::int32_t sound_buffer::set_position(std::uint32_t byte_offset) {
  if (!buffer) return gfx::invalid_call;
  return result_of(buffer->set_play_position(byte_offset));
}

std::int32_t sound_buffer::set_volume(std::int32_t hundredths_db) {
  if (!buffer) return gfx::invalid_call;
  return result_of(buffer->set_volume(hundredths_db));
}

std::int32_t sound_buffer::set_frequency(std::int32_t hz) {
  if (!buffer) return gfx::invalid_call;
  return result_of(buffer->set_frequency(hz));
}

std::int32_t sound_buffer::lock(std::uint8_t** data, std::uint32_t* bytes) {
  if (!buffer || !data || !bytes) return gfx::invalid_call;
  *data = buffer->lock();
  *bytes = buffer->size();
  return 0;
}

std::int32_t sound_buffer::unlock() {
  if (!buffer) return gfx::invalid_call;
  return result_of(buffer->unlock());
}

// ------------------------------------------------------------------ sound_manager

bool sound_manager::init() {
  // True only for the chosen backend. The null fallback leaves it false, although loads and plays
  // go on as usual.
  ready = false;
  if (platform::open_audio(audio_backend)) {
    ready = true;
  } else {
    if (!no_sound_logged_) g_app.log_message("No sound device could be opened: running without sound");
    no_sound_logged_ = true;
    platform::open_audio(platform::audio_backend::null);
  }
  // Fetched after either open, since the fallback output may supply a listener too.
  listener = platform::listener();
  if (listener) listener->set_doppler_factor(1.0f, true);

  if (!platform::open_music_device(music_backend)) {
    if (!no_music_logged_) g_app.log_message("No music device could be opened: running without music");
    no_music_logged_ = true;
    platform::open_music_device(platform::music_backend::null);
  }
  return ready;
}

void sound_manager::release() {
  platform::close_music_device();
  platform::close_audio();
  // The listener came from the output just closed, so the pointer must not outlive it.
  listener = nullptr;
  ready = false;
}

bool sound_manager::open_wave_riff() {
  const std::string& f = wave_file;
  // The smallest header is 12 bytes: the RIFF id, a size, and the WAVE form type.
  if (f.size() < 12 || u32_at(f, 0) != id_riff || u32_at(f, 8) != id_wave) return false;
  riff_chunk = wave_chunk{};
  riff_chunk.id = id_riff;
  riff_chunk.size = u32_at(f, 4);
  riff_chunk.form_type = id_wave;
  riff_chunk.data_offset = 8;
  // The RIFF size counts from offset 8. A file with a 16-byte format chunk and 1000 bytes of
  // samples declares 1036, so the end is 1044; its chunks start at 12, with the samples at 44.
  std::uint64_t riff_end = riff_chunk.data_offset + static_cast<std::uint64_t>(riff_chunk.size);

  wave_chunk fmt;
  if (!find_chunk(f, riff_chunk.data_offset + 4, riff_end, id_fmt, fmt) || fmt.size < 16) return false;
  // The chunk may claim more bytes than the file holds, so the field reads are checked against the
  // smaller of the two ends.
  std::uint64_t fmt_end = std::min<std::uint64_t>(fmt.data_offset + static_cast<std::uint64_t>(fmt.size), f.size());
  if (fmt.data_offset + 16 > fmt_end) return false;
  std::size_t at = fmt.data_offset;
  wave_format = platform::wave_format{};
  wave_format.tag = u16_at(f, at);
  wave_format.channels = u16_at(f, at + 2);
  wave_format.samples_per_sec = u32_at(f, at + 4);
  wave_format.avg_bytes_per_sec = u32_at(f, at + 8);
  wave_format.block_align = u16_at(f, at + 12);
  wave_format.bits_per_sample = u16_at(f, at + 14);
  // Other formats carry a 16-bit count at offset 16 and that many codec bytes after it. With a
  // count of 32, the chunk must hold at least 50 bytes.
  if (wave_format.tag != tag_pcm) {
    if (fmt.data_offset + 18 > fmt_end) return false;
    std::uint16_t extra = u16_at(f, at + 16);
    if (fmt.data_offset + 18 + static_cast<std::uint64_t>(extra) > fmt_end) return false;
    wave_format.extra.assign(f.begin() + static_cast<std::ptrdiff_t>(at + 18),
                             f.begin() + static_cast<std::ptrdiff_t>(at + 18 + extra));
  }
  return true;
}

bool sound_manager::seek_wave_data() {
  std::uint64_t riff_end = riff_chunk.data_offset + static_cast<std::uint64_t>(riff_chunk.size);
  // Searches again from the first chunk, so the data chunk may stand before or after the format
  // chunk. It relies on riff_chunk from open_wave_riff.
  return find_chunk(wave_file, riff_chunk.data_offset + 4, riff_end, id_data, data_chunk);
}

bool sound_manager::read_wave_data(std::uint8_t* buffer, std::uint32_t size, std::uint32_t& count) {
  count = 0;
  if (!buffer) return false;
  // Each call consumes the chunk: its size shrinks and its offset advances. If 1000 bytes are
  // declared but 600 are held, a 1000-byte request copies 600, sets count to 600 and leaves a size
  // of 0. Running short still returns true, so callers must look at count.
  std::uint32_t wanted = std::min(size, data_chunk.size);
  data_chunk.size -= wanted;
  std::uint64_t available = wave_file.size() > data_chunk.data_offset ? wave_file.size() - data_chunk.data_offset : 0;
  auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, available));
  if (n > 0) std::memcpy(buffer, wave_file.data() + data_chunk.data_offset, n);
  data_chunk.data_offset += n;
  count = n;
  return true;
}

bool sound_manager::load_wave(const std::string& path, sound_buffer*& out) {
  out = nullptr;
  auto fail = [&] {
    g_app.log_message("Failed to load %s", path.c_str());
    wave_file.clear();
    // Clearing alone would normally keep the capacity, and with it the memory of the last file.
    wave_file.shrink_to_fit();
    return false;
  };
  auto native = g_file_util.resolve(path);
  if (!native || !platform::read_file(*native, wave_file)) return fail();
  if (!open_wave_riff() || !seek_wave_data()) return fail();

  // A header may declare more samples than the file holds: the rest plays as silence. The file's
  // real size bounds that silence, so a few bytes cannot make the program fill megabytes.
  std::uint32_t bytes = data_chunk.size;
  if (bytes <= platform::source_bytes_max) {
    const std::uint64_t held =
        wave_file.size() > data_chunk.data_offset ? wave_file.size() - data_chunk.data_offset : 0;
    // The padding may equal the held data or 64 KiB, whichever is larger. With 1000 bytes held the
    // bound is 66,536; with 200,000 held it is 400,000.
    const std::uint64_t bound = held + std::max<std::uint64_t>(held, max_wave_padding);
    if (bytes > bound) {
      g_app.log_message("%s declares %u bytes of samples and holds %u", path.c_str(), bytes,
                        static_cast<unsigned>(held));
      bytes = static_cast<std::uint32_t>(bound);
      data_chunk.size = bytes;
    }
  }
  auto source = platform::audio_source::create(wave_format, bytes);
  if (!source) return fail();
  auto* b = new sound_buffer;
  b->buffer = std::move(source);

  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  if (b->lock(&data, &size) != 0) {
    // The buffer has not reached the caller yet, so it must be released here; its source goes with
    // it.
    b->release();
    return fail();
  }
  std::uint32_t got = 0;
  if (!read_wave_data(data, size, got)) got = 0;
  // A file shorter than its data chunk says plays on in silence.
  std::uint8_t silence = wave_format.bits_per_sample == 8 ? 128 : 0;
  if (got < size) std::memset(data + got, silence, size - got);
  b->unlock();
  b->set_position(0);
  wave_file.clear();
  wave_file.shrink_to_fit();
  out = b;
  return true;
}

void sound_manager::play_once(sound_buffer* b) {
  if (b && sound_on) b->play(0);
}

void sound_manager::play_looping(sound_buffer* b) {
  if (b && sound_on) b->play(sound_buffer::play_looping);
}

void sound_manager::restart_sound(sound_buffer* b) {
  // With sound off this returns before the stop, so a sound already playing is left alone.
  // Otherwise a looping sound restarts as a single play.
  if (!b || !sound_on) return;
  b->stop();
  b->set_position(0);
  b->play(0);
}

void sound_manager::stop_sound(sound_buffer* b) {
  // Does not look at sound_on, so sounds can still be silenced after the switch goes off.
  if (b) b->stop();
}

void sound_manager::set_volume(sound_buffer* b, std::int32_t hundredths_db) {
  if (b) b->set_volume(hundredths_db);
}

void sound_manager::set_frequency(sound_buffer* b, double hz) {
  // Converting such a value to an integer is undefined; the output's own range clamps the rest.
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  // The negated test also rejects NaN, which fails both comparisons. The limits are one wider
  // because the cast truncates: 2147483647.5 still fits.
  if (!b || !(hz > lowest - 1.0 && hz < highest + 1.0)) return;
  b->set_frequency(static_cast<std::int32_t>(hz));
}

// ------------------------------------------------------------------ music

void sound_manager::open_music(const std::string& path) {
  // A missing or refused file opens nothing; the later commands then do nothing either.
  if (auto native = g_file_util.resolve(path)) platform::music_open(*native);
}

// Unlike the buffer plays with sound_on, the music calls here do not check music_on.
void sound_manager::play_music() { platform::music_play(g_app.main_window); }

void sound_manager::play_music_repeat() { platform::music_play_repeat(); }

void sound_manager::set_music_volume(int volume) {
  // Out-of-range volumes are clamped, not refused: -50 becomes 0.
  int v = std::min(volume, platform::music_volume_max);
  if (v < 0) v = 0;
  platform::music_set_volume(v);
}

void sound_manager::stop_music() { platform::music_stop(); }

void sound_manager::close_music() { platform::music_close(); }
