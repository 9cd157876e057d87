// The effect emitter and weapon station files: flames.cfg, smokes.cfg, trails.cfg (also written),
// effects.cfg and stores.cfg. All are read as streams of tokens (line ends carry no meaning);
// a "label" is a token skipped unread. The objects are made through the effect factories and
// hang under smoke_frame; each table's count is the number of objects made.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "scene_graph/frame.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace vf = vehicle_files;

// The longest token accepted, in characters: 119 pass and 120 do not. What happens beyond it
// depends on the reader: a number ends the file, a label is only logged, and a smoke loses one
// pair.
constexpr std::size_t token_limit = 119;
constexpr std::size_t weapon_name_limit = 79;
constexpr std::size_t texture_name_limit = 119;
// effects.cfg names no table size; each entry walks the whole model, so a count is bounded.
constexpr int max_effect_entries = 256;

constexpr vf::range flame_diameter{0, 1000};
constexpr vf::range flame_temperature{-1e30f, 100000};  // K; 0 or below refuses the flame itself
constexpr vf::range trail_diameter{0, 1000};
constexpr vf::range map_factor{-1000, 1000};

// The tokens of a record file, read as numbers, integers, names and labels. The first value that
// is no usable number ends the reading (logged); so does the end of the text inside a record.
class record_reader {
 public:
  record_reader(std::string_view text, const char* source) : in_(text), source_(source) {}

  bool ended() const { return ended_; }
  // A token that is skipped unread.
  void label() {
    // Running out of text here is no error, so a file may lack its very last label. If a value is
    // still due, the next word() reports the end.
    std::string_view t;
    if (!ended_ && in_.next(t) && t.size() > token_limit)
      g_app.log_message("%.200s: a label longer than %zu characters; skipped", source_, token_limit);
  }
  bool word(std::string_view& out, const char* what) {
    // Once reading has ended each later call fails silently, so the log names only the first
    // fault.
    if (ended_) return false;
    if (!in_.next(out)) return end_inside(what);
    return true;
  }
  // The value is stored only after the length, the syntax and the range have passed, so a refused
  // number leaves out as it was.
  bool number(float& out, vf::range limits, const char* what) {
    std::string_view t;
    if (!word(t, what)) return false;
    float v = 0;
    if (t.size() > token_limit || !vf::leading_float(t, v)) return refuse(what, "is no number");
    if (!limits.holds(v)) return refuse(what, "lies outside its range");
    out = v;
    return true;
  }
  // An integer; a fraction ends it.
  bool integer(std::int32_t& out, const char* what) {
    std::string_view t;
    if (!word(t, what)) return false;
    if (t.size() > token_limit || !vf::leading_int(t, out)) return refuse(what, "is no whole number");
    return true;
  }
  // Ends the whole reading, not just one record: without keys, a bad value gives no way to tell
  // where the next record starts. It returns false so that a caller can pass the failure straight
  // on.
  bool refuse(const char* what, const char* why) {
    g_app.log_message("%.200s: the %s %s; the rest of the file is not read", source_, what, why);
    ended_ = true;
    return false;
  }

 private:
  bool end_inside(const char* what) {
    g_app.log_message("%.200s: the file ends before the %s", source_, what);
    ended_ = true;
    return false;
  }
  vf::tokens in_;
  const char* source_;
  bool ended_ = false;
};

// A table's count as the file gives it: past the table it counts as the table's size, below 0
// as 0 (both logged).
int bounded_count(std::int32_t n, int limit, const char* source) {
  // The result is within 0..limit, but it bounds only the records read from this file. The tables
  // may already hold objects, so the parsers also test the table's own count before they store
  // one.
  if (n < 0) {
    g_app.log_message("%.200s: a count of %d; nothing is read", source, n);
    return 0;
  }
  if (n > limit) g_app.log_message("%.200s: a count of %d; the first %d are read", source, n, limit);
  return std::min(n, limit);
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast matters: std::tolower is undefined for a negative char other than EOF, and bytes
  // above 127 can be negative where char is signed.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// flames.cfg

bool vehicle::read_flames_cfg() { return read_folder_file("flames.cfg", &vehicle::parse_flames_cfg); }

void vehicle::parse_flames_cfg(std::string_view text, const char* source) {
  record_reader in(text, source);
  std::int32_t n = 0;
  // Without a readable count nothing is made, and flames made earlier stay in the table.
  if (!in.integer(n, "flame count")) return;
  in.label();
  const int count = bounded_count(n, max_effects, source);
  for (int i = 0; i < count; ++i) {
    float x = 0, y = 0, z = 0, diameter = 0, kelvin = 0, trail = 0;
    // The comma expression lets the void label() stand in the && chain, so values and labels
    // alternate strictly and the chain stops at the first value that fails.
    const bool read = in.number(x, vf::ranges::position, "flame's x") && (in.label(), true) &&
                      in.number(y, vf::ranges::position, "flame's y") && (in.label(), true) &&
                      in.number(z, vf::ranges::position, "flame's z") && (in.label(), true) &&
                      in.number(diameter, flame_diameter, "flame's diameter") && (in.label(), true) &&
                      in.number(kelvin, flame_temperature, "flame's temperature") && (in.label(), true) &&
                      in.number(trail, vf::ranges::flag, "flame's trail flag");
    // The label after the last value is taken outside the chain; after a failure this call does
    // nothing.
    in.label();
    if (!read) return;
    // Tested before the division below. Only this flame is dropped, as its record has been read in
    // full and the stream stands at the next one.
    if (kelvin <= 0) {
      g_app.log_message("%.200s: flame %d has a temperature of %g K; it is not made", source, i + 1,
                        static_cast<double>(kelvin));
      continue;
    }
    // Continues instead of stopping, so the remaining records are still read and their faults
    // logged even when no flame can be made.
    if (flame_count >= max_effects || !smoke_frame || !g_vehicle_effects.make_flame) continue;
    flame_request f;
    f.diameter = diameter;
    f.trail = trail > 0;
    // A hotter flame gets a lower level: 1449 K gives 1, 2898 K gives 0.5 and 5796 K gives 0.25.
    f.level = 0.5f * 2898 / kelvin;
    frame* node = g_vehicle_effects.make_flame(*smoke_frame, f);
    if (!node) continue;
    node->set_position(x, y, z);
    // Written under the same index as the flame, so it has to come before flame_count is raised.
    flame_component[flame_count] = 0;
    flames[flame_count++] = node;
  }
}

// ---------------------------------------------------------------------------------------------
// smokes.cfg

bool vehicle::read_smokes_cfg() { return read_folder_file("smokes.cfg", &vehicle::parse_smokes_cfg); }

void vehicle::parse_smokes_cfg(std::string_view text, const char* source) {
  // With these engine types every smoke of the file becomes fire, whatever its own keys say.
  const bool exhaust = engine_type >= 2 && engine_type <= 4;  // jet, jetab, rocket
  const bool surface = is_surface_type(type);
  vf::tokens in(text);
  int limit = max_effects;
  bool first = true;
  // The first pass runs regardless of the limit, because [smokes_num] is itself a pair read inside
  // it. The limit is then held against smoke_count, so a smoke that was not made uses up none of
  // it.
  while (first || (smoke_count < limit && smoke_count < max_effects)) {
    // One smoke: its keys up to its "[smoke_s]"; at the end of the text an unfinished smoke
    // is not made.
    std::int32_t particles = 0, horn_key = 0, plume = 0, idle_key = 0, colour[3] = {0, 0, 0};
    // Declared inside the loop, so each smoke starts from zeros and inherits no key from the one
    // before.
    float position[3] = {0, 0, 0}, size = 0;
    bool complete = false;
    std::string_view value, key;
    // The value comes before its key, as in "0.5 [smoke_s]". Keys may come in any order except
    // [smoke_s], which closes the smoke. A value left without a key at the end of the text is
    // dropped.
    while (!complete && in.next(value)) {
      if (!in.next(key)) break;
      if (value.size() > token_limit || key.size() > token_limit) {
        g_app.log_message("%.200s: a word longer than %zu characters; its pair is skipped", source, token_limit);
        // Both words have been taken already, so the values and keys stay in step.
        continue;
      }
      auto whole = [&](std::int32_t& out) {
        if (!vf::leading_int(value, out))
          g_app.log_message("%.200s: %.*s has no whole number; not used", source, static_cast<int>(key.size()),
                            key.data());
      };
      // Parsed into v first, so a refused value leaves the earlier one, normally 0, in place.
      auto real = [&](float& out) {
        float v = 0;
        if (!vf::leading_float(value, v) || !vf::ranges::position.holds(v))
          g_app.log_message("%.200s: %.*s is no usable number; not used", source, static_cast<int>(key.size()),
                            key.data());
        else
          out = v;
      };
      if (same_ignoring_case(key, "[smokes_num]")) {
        std::int32_t n = limit;
        whole(n);
        // May lower or raise the limit wherever the key stands, but never past the table's size. A
        // key that none of the branches knows is skipped without a log.
        limit = bounded_count(n, max_effects, source);
      } else if (same_ignoring_case(key, "[smoke_n]")) {
        whole(particles);
      } else if (same_ignoring_case(key, "[is_horn]")) {
        whole(horn_key);
      } else if (same_ignoring_case(key, "[is_plume]")) {
        whole(plume);
      } else if (same_ignoring_case(key, "[is_idle]")) {
        whole(idle_key);
      } else if (same_ignoring_case(key, "[smoke_x]")) {
        real(position[0]);
      } else if (same_ignoring_case(key, "[smoke_y]")) {
        real(position[1]);
      } else if (same_ignoring_case(key, "[smoke_z]")) {
        real(position[2]);
      } else if (same_ignoring_case(key, "[smoke_r]")) {
        whole(colour[0]);
      } else if (same_ignoring_case(key, "[smoke_g]")) {
        whole(colour[1]);
      } else if (same_ignoring_case(key, "[smoke_b]")) {
        whole(colour[2]);
      } else if (same_ignoring_case(key, "[smoke_s]")) {
        real(size);
        // Set even when the size was refused; the smoke is then made with size 0.
        complete = true;
      }
    }
    // Reached only when the text has run out, which also ends the loop when smoke_count never
    // grows.
    if (!complete) break;
    first = false;

    smoke_request s;
    // Three things make a fire: the engine type, [is_plume], or a colour channel above 255 in the
    // loop below.
    s.fire = exhaust || plume > 0;
    s.horn = horn_key != 0;
    int* channels[3] = {&s.red, &s.green, &s.blue};
    // A channel carries a flag besides its colour: 300 means fire at 255, -100 means horn at 100,
    // and -300 means horn at 255. Testing for below -255 before negating also keeps the most
    // negative integer from overflowing.
    for (int c = 0; c < 3; ++c) {
      if (colour[c] > 255) s.fire = true;
      if (colour[c] < 0) s.horn = true;
      *channels[c] = colour[c] < 0 ? (colour[c] < -255 ? 255 : -colour[c]) : std::min(colour[c], 255);
    }
    particles = std::min(particles, 255);
    // Comes before the defaults by vehicle type, so a horn without a count gets 128 particles on a
    // surface vehicle too, where other smokes get 32.
    if (s.horn && particles <= 0) particles = 128;
    // The sign of the size is a flag: -2 means an idle smoke of size 2. It has to be read before
    // fabs removes it.
    s.idle = size < 0 || idle_key > 0;
    size = std::fabs(size);
    if (scale_factor != 0)
      for (float& p : position) p *= scale_factor;
    s.size = size;
    // A size of 0.5 gives speed 2.5 and growth 0.5 on a surface vehicle, but speed 0 and growth 1
    // on the others. The defaults also replace a negative particle count.
    if (surface) {
      s.speed = 5 * size;
      s.growth = size;
      s.particles = particles > 0 ? particles : 32;
    } else {
      s.speed = 0;
      s.growth = 2 * size;
      s.particles = particles > 0 ? particles : 128;
    }
    if (!smoke_frame || !g_vehicle_effects.make_smoke) continue;
    frame* node = g_vehicle_effects.make_smoke(*smoke_frame, s);
    // A smoke that was not made takes no slot, so the table has no gaps.
    if (!node) continue;
    node->set_position(position[0], position[1], position[2]);
    smokes[smoke_count++] = node;
  }
}

// ---------------------------------------------------------------------------------------------
// trails.cfg

bool vehicle::read_trails_cfg() {
  const auto path = folder_path("trails.cfg");
  if (!path) return false;
  // Whether the file exists is asked apart from reading it, so that only a missing file leads to
  // the trails made from lights. The result is true for a file that was read, even if it made no
  // trail.
  if (g_file_util.resolve(*path)) {
    const auto text = vf::read_file(*path);
    if (!text) return false;  // refused: it is not replaced either
    parse_trails_cfg(*text, path->c_str());
    return true;
  }
  // No file: aircraft take trails from their wing-tip lights and keep them in a new file.
  if (type >= vehicle_type::autogyro || light_count <= 0) return false;
  // Both start at 0 and the comparisons are strict, so a light on the centreline is never chosen.
  // Lights at x = -6, 0, 2 and 6 give left = 0 and right = 3.
  float lowest = 0, highest = 0;
  int left = -1, right = -1;
  for (int i = 0; i < std::min(light_count, max_lights); ++i) {
    if (light_pos[i].x < lowest) {
      lowest = light_pos[i].x;
      left = i;
    } else if (light_pos[i].x > highest) {
      highest = light_pos[i].x;
      right = i;
    }
  }
  // A light is needed on each side, and two free slots, so the loop below can store both trails
  // without testing the table again.
  if (left < 0 || right < 0 || trail_count > max_effects - 2 || !smoke_frame || !g_vehicle_effects.make_trail)
    return false;
  int made = 0;
  for (int i : {left, right}) {
    trail_request t;
    t.diameter = 2 * light_scale[i];
    frame* node = g_vehicle_effects.make_trail(*smoke_frame, t);
    if (!node) continue;
    node->set_position(light_pos[i].x, light_pos[i].y, light_pos[i].z);
    trails[trail_count++] = node;
    ++made;
  }
  // With no trail made no file is written, so the next load tries the lights again instead of
  // finding an empty list.
  if (made == 0) return false;
  // The result is not checked: the trails made stay in use even if the file cannot be written.
  write_trails_cfg();
  return true;
}

void vehicle::parse_trails_cfg(std::string_view text, const char* source) {
  record_reader in(text, source);
  std::int32_t n = 0;
  if (!in.integer(n, "trail count")) return;
  in.label();
  const int count = bounded_count(n, max_effects, source);
  for (int i = 0; i < count; ++i) {
    float x = 0, y = 0, z = 0, diameter = 0;
    // Four values, each followed by a label, the layout trails_cfg_text writes. Its labels are for
    // people; they are not compared here.
    const bool read = in.number(x, vf::ranges::position, "trail's x") && (in.label(), true) &&
                      in.number(y, vf::ranges::position, "trail's y") && (in.label(), true) &&
                      in.number(z, vf::ranges::position, "trail's z") && (in.label(), true) &&
                      in.number(diameter, trail_diameter, "trail's diameter");
    in.label();
    if (!read) return;
    // The capacity is tested for each trail, since the table may have held some before this file.
    if (trail_count >= max_effects || !smoke_frame || !g_vehicle_effects.make_trail) continue;
    trail_request t;
    t.diameter = diameter;
    frame* node = g_vehicle_effects.make_trail(*smoke_frame, t);
    if (!node) continue;
    node->set_position(x, y, z);
    trails[trail_count++] = node;
  }
}

std::string vehicle::trails_cfg_text() const {
  std::string body;
  // Counted separately because empty slots are skipped, and the count at the head of the file must
  // match the records that follow. That is why the body is built first.
  int written = 0;
  for (int i = 0; i < std::min(trail_count, max_effects); ++i) {
    const frame* t = trails[i];
    if (!t) continue;
    // Without the diameter function 0 is written, which the reader accepts because its range
    // starts at 0.
    const float diameter = g_vehicle_effects.trail_diameter ? g_vehicle_effects.trail_diameter(*t) : 0;
    body += "\n" + vf::number_text(t->get_local_x()) + "\t[trail_x]\n" + vf::number_text(t->get_local_y()) +
            "\t[trail_y]\n" + vf::number_text(t->get_local_z()) + "\t[trail_z]\n" + vf::number_text(diameter) +
            "\t[diameter]\n";
    ++written;
  }
  return std::to_string(written) + "\t[trails_num]\n" + body;
}

bool vehicle::write_trails_cfg() {
  const auto path = folder_path("trails.cfg");
  return path && vf::write_file(*path, trails_cfg_text());
}

// ---------------------------------------------------------------------------------------------
// effects.cfg

void vehicle::read_effects_cfg() { read_folder_file("effects.cfg", &vehicle::parse_effects_cfg); }

void vehicle::parse_effects_cfg(std::string_view text, const char* source) {
  record_reader in(text, source);
  std::int32_t n = 0;
  // No label follows the count here, nor the values of an entry; a label in this file would be
  // taken for the next value.
  if (!in.integer(n, "entry count")) return;
  const int count = bounded_count(n, max_effect_entries, source);
  for (int i = 0; i < count; ++i) {
    std::string_view part, texture;
    float reflection = 0, bump = 0;
    // All four tokens are taken before any is judged, so an entry dropped below leaves the stream
    // at the start of the next. A bad number ends the file.
    if (!in.word(part, "part name") || !in.number(reflection, map_factor, "reflection") ||
        !in.number(bump, map_factor, "bump") || !in.word(texture, "texture name"))
      return;
    if (part.size() > token_limit) {
      g_app.log_message("%.200s: a part name longer than %zu characters; the entry is dropped", source, token_limit);
      continue;
    }
    if (!vf::name_usable(texture, texture_name_limit, "texture", source)) continue;
    // The token is a view without a terminating zero, so it is copied into a string before it is
    // passed as a C string.
    const auto path = folder_path(std::string(texture).c_str());
    if (!path || !body_frame) continue;
    // The call takes bump before reflection, the reverse of their order in the file; both are
    // floats, so the compiler would not notice a swap.
    body_frame->set_extra_map_by_name(bump, reflection, path->c_str(), std::string(part).c_str());
  }
}

// ---------------------------------------------------------------------------------------------
// stores.cfg

bool vehicle::read_stores_cfg() { return read_folder_file("stores.cfg", &vehicle::parse_stores_cfg); }

void vehicle::parse_stores_cfg(std::string_view text, const char* source) {
  record_reader in(text, source);
  std::int32_t n = 0;
  if (!in.integer(n, "station count")) return;
  in.label();
  const int count = bounded_count(n, max_effects, source);
  for (int i = 0; i < count; ++i) {
    std::string_view weapon;
    float at[3] = {0, 0, 0};
    // The weapon name is taken as a single token, so it cannot contain white space.
    const bool read = in.word(weapon, "weapon name") && (in.label(), true) &&
                      in.number(at[0], vf::ranges::position, "station's x") && (in.label(), true) &&
                      in.number(at[1], vf::ranges::position, "station's y") && (in.label(), true) &&
                      in.number(at[2], vf::ranges::position, "station's z");
    in.label();
    if (!read) return;
    // The position has been read by now, so an unusable name costs only this station.
    if (!vf::name_usable(weapon, weapon_name_limit, "weapon", source)) continue;
    if (station_count >= max_effects || !smoke_frame || !g_vehicle_effects.make_weapon) continue;
    // Owns the characters w.name points to, so it has to live until make_weapon returns.
    const std::string weapon_name(weapon);
    weapon_request w;
    w.name = weapon_name.c_str();
    // Here 0 becomes 1, because the factor is also handed to the weapon and must not shrink it to
    // nothing. With a scale of 2, an x of 3 becomes 6 and w.scale is 2.
    const float scale = scale_factor != 0 ? scale_factor : 1;
    w.position = {at[0] * scale, at[1] * scale, at[2] * scale};
    w.scale = scale;
    // A weapon that does not load gives null and takes no slot, so later stations move up and an
    // index in stations need not match the record's place in the file.
    if (weapon_station* s = g_vehicle_effects.make_weapon(*smoke_frame, w)) {
      // Copied once at loading; a later change of the vehicle's flag does not reach the station
      // through this code.
      s->user_controlled = user_controlled != 0;
      stations[station_count++] = s;
    }
  }
}
