// The replay file and the histories' housekeeping: saving, loading, clearing and trimming. The
// file is the 40-byte name field, then each history as a count and its entries, oldest first:
// N records of 132 bytes, T track points and L long-track points of 12 bytes each.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::size_t name_bytes = vehicle::name_size;
constexpr std::size_t point_bytes = 12;
constexpr std::size_t largest_file =
    name_bytes + 12 + vehicle::history_size * (replay_record_bytes + 2 * point_bytes);

void put_point(std::vector<std::uint8_t>& out, const vec3& p) {
  std::uint8_t b[point_bytes];
  platform::store_le_float(b, p.x);
  platform::store_le_float(b + 4, p.y);
  platform::store_le_float(b + 8, p.z);
  out.insert(out.end(), b, b + point_bytes);
}

void put_count(std::vector<std::uint8_t>& out, std::int32_t n) {
  std::uint8_t b[4];
  platform::store_le_i32(b, n);
  out.insert(out.end(), b, b + 4);
}

vec3 get_point(const std::uint8_t* in) {
  return {platform::load_le_float(in), platform::load_le_float(in + 4), platform::load_le_float(in + 8)};
}

// What a file may hold: places within twice the earth's circumference of the origin, speeds
// below 10 km/s (a finite 1e30 is refused like a NaN).
constexpr float farthest_place = 8e7f, fastest_speed = 1e4f;

bool within(const vec3& p, float limit) {
  return std::fabs(p.x) <= limit && std::fabs(p.y) <= limit && std::fabs(p.z) <= limit;
}

// A history's count as the buffers can hold it (the record is ours, but a bad count must not
// make the writer read past a buffer).
std::int32_t held(std::int32_t count) { return std::clamp<std::int32_t>(count, 0, vehicle::history_size); }

// A replay file checked whole before anything of it is used.
struct replay_file_content {
  std::vector<replay_record> records;
  std::vector<vec3> track, long_track;
};

// Reads a count at `at` and checks that its entries fit the buffers and the file; the reason
// when they don't.
const char* read_count(const std::string& data, std::size_t at, std::size_t entry_bytes, std::int32_t& n) {
  if (data.size() < at + 4) return "the file ends before a count";
  n = platform::load_le_i32(reinterpret_cast<const std::uint8_t*>(data.data()) + at);
  if (n < 0 || n > vehicle::history_size) return "a count outside 0..9600";
  if (data.size() - at - 4 < entry_bytes * static_cast<std::size_t>(n)) return "the file ends inside a history";
  return nullptr;
}

// The reason the file is refused, or nullptr with `out` filled.
const char* parse_replay_file(const std::string& data, const char* own_name, replay_file_content& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  if (data.size() < name_bytes) return "the file is shorter than its name field";
  if (std::memchr(bytes, 0, name_bytes) == nullptr) return "the name field holds no end of text";
  if (std::strcmp(reinterpret_cast<const char*>(bytes), own_name) != 0) return "it was recorded for another vehicle";
  std::size_t at = name_bytes;
  std::int32_t n = 0;
  if (const char* why = read_count(data, at, replay_record_bytes, n)) return why;
  at += 4;
  out.records.reserve(n);
  for (std::int32_t i = 0; i < n; ++i, at += replay_record_bytes) {
    out.records.push_back(decode_replay_record(bytes + at));
    const replay_record& r = out.records.back();
    if (!replay_record_finite(r)) return "a record holds a value that is not a number";
    if (!within(r.position, farthest_place) || !within(r.velocity, fastest_speed))
      return "a record's place or speed is out of range";
  }
  for (auto* points : {&out.track, &out.long_track}) {
    if (const char* why = read_count(data, at, point_bytes, n)) return why;
    at += 4;
    points->reserve(n);
    for (std::int32_t i = 0; i < n; ++i, at += point_bytes) {
      points->push_back(get_point(bytes + at));
      if (!within(points->back(), farthest_place)) return "a track point is not a number or out of range";
    }
  }
  if (at != data.size()) return "bytes follow the last history";
  return nullptr;
}

}  // namespace

bool vehicle::save_replay(const std::string& path) {
  std::vector<std::uint8_t> out;
  const std::int32_t n = held(replay_count), t = held(track_count), l = held(long_track_count);
  out.reserve(name_bytes + 12 + n * replay_record_bytes + (t + l) * point_bytes);
  out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(name), reinterpret_cast<const std::uint8_t*>(name) + name_bytes);
  put_count(out, n);
  const std::size_t records_at = out.size();
  out.resize(records_at + n * replay_record_bytes);
  for (std::int32_t i = 0; i < n; ++i) encode_replay_record(replay[i], out.data() + records_at + i * replay_record_bytes);
  put_count(out, t);
  for (std::int32_t i = 0; i < t; ++i) put_point(out, track[i]);
  put_count(out, l);
  for (std::int32_t i = 0; i < l; ++i) put_point(out, long_track[i]);

  const auto native = g_file_util.resolve_for_writing(path);
  if (!native || !platform::write_file_atomic(*native, std::string(out.begin(), out.end()))) {
    g_app.log_message("Replay %.200s cannot be written; the file stays as it was", path.c_str());
    return false;
  }
  return true;
}

bool vehicle::load_replay(const std::string& path) {
  if (path.size() >= sizeof replay_file) {
    g_app.log_message("Replay %.200s not loaded: its path is longer than %zu characters", path.c_str(),
                      sizeof replay_file - 1);
    return false;
  }
  const auto native = g_file_util.resolve(path);
  std::string data;
  const auto extent = native ? platform::read_file_prefix(*native, largest_file + 1, data) : platform::read_extent::failed;
  const char* why = nullptr;
  replay_file_content content;
  if (extent == platform::read_extent::failed) why = "it can't be opened";
  else if (extent == platform::read_extent::cut) why = "the file is larger than a replay can be";
  else why = parse_replay_file(data, name, content);
  if (why) {
    g_app.log_message("Replay %.200s not loaded: %s; the vehicle's replay stays as it was", path.c_str(), why);
    return false;
  }

  clear_replay();
  std::copy(content.records.begin(), content.records.end(), replay.get());
  std::copy(content.track.begin(), content.track.end(), track.get());
  std::copy(content.long_track.begin(), content.long_track.end(), long_track.get());
  replay_count = static_cast<std::int32_t>(content.records.size());
  track_count = static_cast<std::int32_t>(content.track.size());
  long_track_count = static_cast<std::int32_t>(content.long_track.size());
  replay_loop = replay_playing = replay_loaded = 1;
  replay_index = 0;
  replay_clock = replay[0].time;
  std::snprintf(replay_file, sizeof replay_file, "%s", path.c_str());
  return true;
}

void vehicle::clear_replay() {
  next_track_time = next_long_track_time = next_record_time = 0;
  track_count = long_track_count = replay_count = 0;
  std::fill_n(track.get(), history_size, vec3{0, 0, 0});
  std::fill_n(long_track.get(), history_size, vec3{0, 0, 0});
  std::fill_n(replay.get(), history_size, replay_record{});
  replay_playing = replay_loaded = replay_loop = 0;
  replay_index = replay_clock = 0;
  sync_root_element();
}

void vehicle::trim_replay(bool before) {
  // A position outside the records (a stale one from a situation file) trims nothing.
  if (replay_count <= 0 || replay_index < 0 || replay_index >= replay_count) return;
  const replay_record& r = replay[replay_index];

  // The first nearest point of each track, searched from 1000000 m as the best distance.
  std::int32_t i = 0;
  float best = 1000000.0f;
  for (std::int32_t k = 0; k < held(track_count); ++k) {
    const float d = length(track[k] - r.position);
    if (d < best) best = d, i = k;
  }
  float east = 0, north = 0;
  g_scene_proxie.grid_to_geo(east, north, r.position.x, r.position.z);
  std::int32_t j = 0;
  best = 1000000.0f;
  for (std::int32_t k = 0; k < held(long_track_count); ++k) {
    const float de = long_track[k].x - east, dn = long_track[k].y - north;
    const float d = de * de + dn * dn;
    if (d < best) best = d, j = k;
  }

  if (before) {
    // At the first record there is nothing before it, tracks included.
    if (replay_index == 0) return;
    std::copy(replay.get() + replay_index, replay.get() + replay_count, replay.get());
    replay_count -= replay_index;
    replay_index = 0;
    std::copy(track.get() + i, track.get() + held(track_count), track.get());
    track_count = held(track_count) - i;
    std::copy(long_track.get() + j, long_track.get() + held(long_track_count), long_track.get());
    long_track_count = held(long_track_count) - j;
  } else {
    // At the last record there is nothing after it; an empty track stays empty.
    if (replay_index == replay_count - 1) return;
    replay_count = replay_index + 1;
    track_count = std::min(held(track_count), i + 1);
    long_track_count = std::min(held(long_track_count), j + 1);
  }
}
