// Recording the three histories, and their housekeeping: saving, loading, clearing and trimming.
// The file is the 40-byte name field, then each history as a count and its entries, oldest first:
// N records of 132 bytes, T track points and L long-track points of 12 bytes each.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "scene_graph/frame.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/replay/replay_file.h"
#include "vehicle/replay/replay_limits.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

// Size of the name field that opens the file. save_replay writes it and both parse_replay_file and
// replay_vehicle_name read it back, so a change here makes existing replays unreadable.
constexpr std::size_t name_bytes = vehicle::name_size;
constexpr std::size_t point_bytes = 12;
// The 12 bytes are the three counts. With 9600 entries in each history the limit is 40 + 12 + 9600
// * (132 + 24) = 1497652 bytes.
constexpr std::size_t largest_file =
    name_bytes + 12 + vehicle::history_size * (replay_record_bytes + 2 * point_bytes);

// Writes the three floats little-endian whatever the machine, in the order and at the offsets
// get_point reads them.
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

// A history's count as the buffers can hold it (the record is ours, but a bad count must not
// make the writer read past a buffer).
std::int32_t held(std::int32_t count) { return std::clamp<std::int32_t>(count, 0, vehicle::history_size); }

// A replay file checked whole before anything of it is used.
struct replay_file_content {
  // Filled entry by entry during parsing, so after a refusal it may hold part of a file; use it
  // only when parse_replay_file returned nullptr.
  std::vector<replay_record> records;
  std::vector<vec3> track, long_track;
};

// Reads a count at `at` and checks that its entries fit the buffers and the file; the reason
// when they don't.
const char* read_count(std::string_view data, std::size_t at, std::size_t entry_bytes, std::int32_t& n) {
  // Must come before the size test below: that subtraction is unsigned and would wrap round with
  // fewer than four bytes left.
  if (data.size() < at + 4) return "the file ends before a count";
  n = platform::load_le_i32(reinterpret_cast<const std::uint8_t*>(data.data()) + at);
  if (n < 0 || n > vehicle::history_size) return "a count outside 0..9600";
  // With n at most 9600 the product cannot overflow. Passing this test is what lets the caller
  // reserve and decode n entries without a bounds check on each.
  if (data.size() - at - 4 < entry_bytes * static_cast<std::size_t>(n)) return "the file ends inside a history";
  return nullptr;
}

// The reason the file is refused, or nullptr with `out` filled.
const char* parse_replay_file(std::string_view data, const char* own_name, replay_file_content& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  // The three name checks depend on their order: memchr needs the full field to be there, and
  // strcmp needs the terminator memchr has found. Bytes behind the terminator are not compared.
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
    // Tested as each record is decoded, so one bad record refuses the whole file and no later one
    // is looked at.
    if (!replay_record_finite(r)) return "a record holds a value that is not a number";
    if (!replay_record_usable(r)) return "a record's place or speed is out of range";
  }
  // Both tracks share one layout and one limit, although the track holds world metres and the long
  // track geographic east and north. The order of the two must match save_replay.
  for (auto* points : {&out.track, &out.long_track}) {
    if (const char* why = read_count(data, at, point_bytes, n)) return why;
    at += 4;
    points->reserve(n);
    for (std::int32_t i = 0; i < n; ++i, at += point_bytes) {
      points->push_back(get_point(bytes + at));
      if (!replay_within(points->back(), replay_farthest_place)) return "a track point is not a number or out of range";
    }
  }
  // After the last history `at` has passed over every byte accounted for, so a difference means
  // extra data at the end.
  if (at != data.size()) return "bytes follow the last history";
  return nullptr;
}

// Past 9400 entries the oldest 200 go, so a history holds at most 9401 and 9202 after a drop.
template <typename T>
void make_room(T* entries, std::int32_t& count) {
  // Called before an append. With 9401 entries, 200 to 9400 move down to 0, the count becomes 9201
  // and the caller's new entry makes 9202. A loaded history can arrive with 9600; it drops to
  // 9400, which still leaves room for the append.
  count = held(count);
  if (count <= 9400) return;
  // The ranges overlap; a forward copy is right because the destination lies before the source.
  std::copy(entries + 200, entries + count, entries);
  count -= 200;
}

// The absolute place of a node: its world position plus the floating-origin offset.
vec3 absolute_position(const frame& f) {
  // The offset keeps points recorded before and after a move of the origin in one coordinate
  // system, so they can be compared and joined.
  return f.get_position() + vec3{g_scene_proxie.origin_x, g_scene_proxie.origin_y, g_scene_proxie.origin_z};
}

// Packs the vehicle into one record of fixed size, in which several fields change meaning with the
// vehicle's equipment. Whatever reads a record back must make the same tests on the vehicle.
// Taking a record also clears the horn and firing flags, so call it once for each record kept.
replay_record state_record(vehicle& v, std::int32_t now) {
  replay_record r;
  r.time = now;
  r.heading = v.heading;
  r.pitch = v.pitch;
  r.roll = v.bank;
  r.angle_of_attack = v.has_azipods ? v.azipod1 : v.angle_of_attack;
  r.sideslip = v.has_azipods ? v.azipod2 : v.sideslip;
  r.velocity = v.velocity;
  // Without a mass frame the place stays as a new record has it.
  if (v.mass_frame) r.position = absolute_position(*v.mass_frame);
  r.stick_x = v.stick_x;
  r.stick_y = v.stick_y;
  r.rudder = v.rudder;
  r.throttle = v.twin_engines ? v.throttle1 : v.throttle;
  // The spinnaker has no field of its own and is folded into the jib's as minus 1. Since
  // toggle_spinnaker strikes the jib while the spinnaker flies, that gives 0 - 1 = -1, while a jib
  // set to 0.6 alone stays 0.6.
  r.prop_pitch = v.has_sails ? v.jib_sail - (v.spinnaker ? 1.0f : 0.0f) : v.prop_pitch;
  r.mixture = v.has_sails ? v.main_sail : v.mixture;
  r.load_factor = v.load_factor;
  // With twin engines the rotor fields carry the second engine's throttle and revolutions, and the
  // ordinary throttle and rpm fields the first engine's.
  r.rotor_speed = v.twin_engines ? v.throttle2 : v.rotor_speed;
  r.rotor_torque = v.twin_engines ? v.rpm2 : v.rotor_torque;
  r.rpm = v.twin_engines ? v.rpm1 : v.rpm;
  r.fuel = v.has_sails ? v.main_sail_angle : v.fuel;
  r.trim = v.has_sails ? v.jib_angle : v.trim;
  // station_selected counts from 1, with 0 for none, so both ends are tested before it is used as
  // an index.
  const weapon_station* aimed = v.station_selected > 0 && v.station_selected <= v.station_count
                                    ? v.stations[v.station_selected - 1]
                                    : nullptr;
  // While a station is selected its aim takes the place of the two thrusters; the station_selected
  // stored below tells which of the two the fields hold.
  r.bow_thruster = aimed ? aimed->aim_azimuth : v.bow_thruster;
  r.stern_thruster = aimed ? aimed->aim_elevation : v.stern_thruster;
  r.engine_on = v.engine_on;
  r.gear_down = v.gear_down;
  r.hook_down = v.hook_down;
  r.horn = v.horn_on;
  r.cockpit_light = v.cockpit_light;
  r.on_ground = v.on_ground;
  r.in_water = v.in_water;
  r.stalled = v.stalled;
  r.crashed = v.crashed;
  r.afterburner_on = v.afterburner_on;
  r.fired = v.firing;
  r.flaps = v.flaps;
  // A boat's three lights go into the spoiler field as bits: lights 128 and 130 on and 129 off
  // give 1 + 4 = 5.
  r.spoilers = v.type == vehicle_type::boat
                   ? (v.light_on[128] ? 1 : 0) | (v.light_on[129] ? 2 : 0) | (v.light_on[130] ? 4 : 0)
                   : v.spoilers;
  r.wpt_index = v.wpt_index;
  r.station_selected = v.station_selected;
  // The horn and the shot are told once: since the previous record.
  v.horn_on = 0;
  v.firing = 0;
  return r;
}

}  // namespace

// Runs three independent timers, each with its own history. clear_replay sets them to 0, so the
// first call afterwards with a clock above 0 takes an entry for each whose frame exists.
void vehicle::record() {
  const std::int32_t now = g_scene_proxie.now_ms;
  // Each timer is due on the first frame after its time.
  if (next_track_time < now && view_frame) {
    make_room(track.get(), track_count);
    track[track_count++] = absolute_position(*view_frame);
    // Counted from now and not from the time that was due, so a slow frame is followed by no burst
    // of entries. At 100 ms apart, 9400 points reach back about 940 seconds.
    next_track_time = platform::tick_after(now, 100);
  }
  if (next_long_track_time < now && mass_frame) {
    make_room(long_track.get(), long_track_count);
    float east = 0, north = 0;
    g_scene_proxie.world_to_geo(east, north, mass_frame->get_x(), mass_frame->get_z());
    // The long track is kept as geographic east and north with the third value unused. At one
    // point a second, 9400 of them cover a little over two and a half hours.
    long_track[long_track_count++] = {east, north, 0};
    next_long_track_time = platform::tick_after(now, 1000);
  }
  if (next_record_time < now) {
    make_room(replay.get(), replay_count);
    replay[replay_count++] = state_record(*this, now);
    // Takes the index of the record just stored, so it has to follow the append.
    if (user_controlled) send_state_message(replay_count - 1);
    next_record_time = platform::tick_after(now, g_app.replay_time);
  }
  report_bow_point();
}

// Builds the complete file in memory and hands it over in one atomic write, which is why a failure
// leaves an earlier file whole. The counts are clamped first, and the clamped values are the ones
// written, so counts and entries agree.
bool vehicle::save_replay(const std::string& path) {
  std::vector<std::uint8_t> out;
  const std::int32_t n = held(replay_count), t = held(track_count), l = held(long_track_count);
  out.reserve(name_bytes + 12 + n * replay_record_bytes + (t + l) * point_bytes);
  out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(name), reinterpret_cast<const std::uint8_t*>(name) + name_bytes);
  put_count(out, n);
  const std::size_t records_at = out.size();
  // The space is sized before out.data() is taken, because growing the vector could move it.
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

// Only reads the file; the checks on its contents and the change to the vehicle are
// take_replay_file's. The path is tested first because it must fit replay_file with its
// terminator.
bool vehicle::load_replay(const std::string& path) {
  if (path.size() >= sizeof replay_file) {
    g_app.log_message("Replay %.200s not loaded: its path is longer than %zu characters", path.c_str(),
                      sizeof replay_file - 1);
    return false;
  }
  const auto native = g_file_util.resolve(path);
  std::string data;
  // One byte more than the largest replay is asked for, so an oversized file shows up as too large
  // in take_replay_file and is not taken as a cut-off one.
  const auto extent = native ? platform::read_file_prefix(*native, largest_file + 1, data) : platform::read_extent::failed;
  if (extent == platform::read_extent::failed) {
    g_app.log_message("Replay %.200s not loaded: it can't be opened; the vehicle's replay stays as it was", path.c_str());
    return false;
  }
  return take_replay_file(*this, data, path);
}

bool take_replay_file(vehicle& v, std::string_view data, const std::string& path) {
  // Everything is parsed into this local first, so the vehicle is not touched until no reason for
  // refusal is left.
  replay_file_content content;
  const char* why = nullptr;
  if (data.size() > largest_file) why = "the file is larger than a replay can be";
  else if (path.size() >= sizeof v.replay_file) why = "its path is too long";
  else why = parse_replay_file(data, v.name, content);
  if (why) {
    g_app.log_message("Replay %.200s not loaded: %s; the vehicle's replay stays as it was", path.c_str(), why);
    return false;
  }

  // Has to precede the copies and the flags, since it blanks the three buffers and sets the
  // counts, flags and timers to 0.
  v.clear_replay();
  std::copy(content.records.begin(), content.records.end(), v.replay.get());
  std::copy(content.track.begin(), content.track.end(), v.track.get());
  std::copy(content.long_track.begin(), content.long_track.end(), v.long_track.get());
  v.replay_count = static_cast<std::int32_t>(content.records.size());
  v.track_count = static_cast<std::int32_t>(content.track.size());
  v.long_track_count = static_cast<std::int32_t>(content.long_track.size());
  v.replay_loop = v.replay_playing = v.replay_loaded = 1;
  v.replay_index = 0;
  // Playback starts at the first record's own time. For a file without records, slot 0 is the
  // blank record clear_replay has just put there.
  v.replay_clock = v.replay[0].time;
  std::snprintf(v.replay_file, sizeof v.replay_file, "%s", path.c_str());
  return true;
}

// Reads just the name field, so the vehicle a replay belongs to can be found before one exists to
// load it into. An empty result means the file was refused and the reason logged.
std::string replay_vehicle_name(const std::string& path) {
  const auto native = g_file_util.resolve(path);
  std::string head;
  const auto extent = native ? platform::read_file_prefix(*native, name_bytes, head) : platform::read_extent::failed;
  const char* why = nullptr;
  if (extent == platform::read_extent::failed) why = "it can't be opened";
  else if (head.size() < name_bytes) why = "the file is shorter than its name field";
  else if (head.find('\0') == std::string::npos) why = "the name field holds no end of text";
  // The cut is made only when a terminator was found. The name is then checked as a folder name,
  // with room for 39 characters beside the terminator.
  std::string name = why ? std::string() : head.substr(0, head.find('\0'));
  if (!why && vehicle_files::check_name(name, name_bytes - 1) != vehicle_files::name_check::ok)
    why = "its vehicle name is no folder name";
  if (why) {
    g_app.log_message("Replay %.200s not loaded: %s", path.c_str(), why);
    return {};
  }
  return name;
}

// Blanks the whole buffers and not just the used part, and stops playback. Zero timers make
// recording start again at once; replay_file is left as it was.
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

// Cuts the histories at the record being shown, which is itself kept either way. The tracks carry
// no times, so their cut is the point nearest to that record's place.
void vehicle::trim_replay(bool before) {
  // A position outside the records (a stale one from a situation file) trims nothing.
  if (replay_count <= 0 || replay_index < 0 || replay_index >= replay_count) return;
  // A reference into the buffer that the copy below overwrites, so both nearest points have to be
  // found before anything moves.
  const replay_record& r = replay[replay_index];

  // The first nearest point of each track, searched from 1000000 m as the best distance.
  std::int32_t i = 0;
  float best = 1000000.0f;
  for (std::int32_t k = 0; k < held(track_count); ++k) {
    const float d = length(track[k] - r.position);
    if (d < best) best = d, i = k;
  }
  float east = 0, north = 0;
  // The record's place includes the origin offset, hence grid_to_geo here where record() gives the
  // frame's own coordinates to world_to_geo.
  g_scene_proxie.grid_to_geo(east, north, r.position.x, r.position.z);
  std::int32_t j = 0;
  best = 1000000.0f;
  for (std::int32_t k = 0; k < held(long_track_count); ++k) {
    const float de = long_track[k].x - east, dn = long_track[k].y - north;
    // The squared distance ranks the points just as well, so no root is taken.
    const float d = de * de + dn * dn;
    if (d < best) best = d, j = k;
  }

  if (before) {
    // At the first record there is nothing before it, tracks included.
    if (replay_index == 0) return;
    // With 10 records and replay_index 4, old records 4 to 9 become 0 to 5, the count 6 and the
    // index 0.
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
    // With 10 records and replay_index 4, records 0 to 4 stay and the count is 5; the index then
    // stands on the last record.
    replay_count = replay_index + 1;
    track_count = std::min(held(track_count), i + 1);
    long_track_count = std::min(held(long_track_count), j + 1);
  }
}
