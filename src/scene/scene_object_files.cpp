// The scenery's object files (types, then instances in grid metres) and placement files (one
// object a line in degrees, or in metres inside a group), read into the scene's type and
// instance tables, with the runway, location and beacon lists they feed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

constexpr int max_line = 255;
constexpr int object_file_progress_lines = 65537;
constexpr int placement_progress_lines = 4097;
constexpr float quarter_turn = 1.5707964f;
constexpr float location_tolerance = 0.0001f;
constexpr int beacon_fill_limit = 8191;
constexpr std::uint32_t unreadable_blinker_color = 0x7FFFFF00;

enum class line_status { ok, too_long, end };

// The next line without its line end. A line longer than 255 characters is read to its end and
// reported, so that its tail is never taken for a line of its own (whatever bytes it holds).
line_status next_line(std::FILE* f, char (&buf)[max_line + 3]) {
  std::size_t n = 0;
  bool any = false, too_long = false;
  for (int c; (c = std::getc(f)) != EOF;) {
    any = true;
    if (c == '\n') break;
    if (n < sizeof buf - 1)
      buf[n++] = static_cast<char>(c);
    else
      too_long = true;
  }
  if (!any) return line_status::end;
  buf[n] = 0;
  while (n > 0 && buf[n - 1] == '\r') buf[--n] = 0;
  if (too_long || n > static_cast<std::size_t>(max_line)) return line_status::too_long;
  return line_status::ok;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A line's leading word and the numbers after it (missing or unreadable ones stay 0).
template <std::size_t N>
std::string_view split_line(char* line, std::array<float, N>& numbers) {
  numbers.fill(0);
  char* p = line;
  while (*p && is_blank(*p)) ++p;
  char* start = p;
  while (*p && !is_blank(*p)) ++p;
  std::string_view word(start, static_cast<std::size_t>(p - start));
  for (std::size_t k = 0; k < N; ++k) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p || !std::isfinite(v)) break;
    numbers[k] = v;
    p = end;
  }
  return word;
}

bool contains(std::string_view text, const char* part) { return text.find(part) != std::string_view::npos; }

void lower_case(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// A float truncated towards zero, kept inside the int range.
int truncate(float v) {
  if (!(v > static_cast<float>(std::numeric_limits<int>::min()))) return v != v ? 0 : std::numeric_limits<int>::min();
  if (!(v < static_cast<float>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

std::uint32_t low_byte(float v) { return static_cast<std::uint32_t>(truncate(v)) & 255u; }

// A type name as it goes into the table: keyword names and scenery weapons (a weapon folder's
// name, looked for when the weapon loads) as written; model names resolved among the content
// folders and lower-cased. Returns the available flag.
bool resolve_type_name(std::string_view word, std::string& name) {
  name.assign(word);
  if (contains(word, "[") || contains(word, ".wpn")) return true;
  std::string path;
  const bool found = g_file_util.resolve_resource(path, name);
  name = path;
  lower_case(name);
  return found;
}

// How the objects of a rotated and scaled group change their parameters, first match by name.
struct adjustment {
  const char* key;  // nullptr: every other name
  int turn;         // the group's rotation added (+1) or taken off (-1)
  bool p0, p2, p3, p4;  // scaled by sx, sx, sy, sz
};
constexpr adjustment adjustments[] = {
    {"[Path", +1, false, true, true, true}, {"[LightArray]", 0, true, false, false, false},
    {"array", 0, false, true, true, true},  {"decal", 0, false, true, true, false},
    {"patch", -1, false, true, true, true}, {"runway", -1, false, true, true, true},
    {"road", +1, false, true, true, false}, {"track", +1, false, true, true, false},
    {"group", -1, false, true, true, true}, {"anim", -1, false, true, false, false},
    {nullptr, -1, false, true, true, true},
};

void adjust_parameters(std::string_view name, std::array<float, scene::type_params>& p, float al, float sx, float sy,
                       float sz) {
  for (const adjustment& a : adjustments) {
    if (a.key && !contains(name, a.key)) continue;
    p[1] += static_cast<float>(a.turn) * al;
    if (a.p0) p[0] *= sx;
    if (a.p2) p[2] *= sx;
    if (a.p3) p[3] *= sy;
    if (a.p4) p[4] *= sz;
    return;
  }
}

// Per-file counts of refused lines, logged once when the file is done.
struct refusals {
  int long_lines = 0;
  int long_names = 0;
  int bad_indices = 0;
  void log(const std::string& file) const {
    if (long_lines)
      g_app.log_message("%.200s: skipped %d lines longer than %d characters", file.c_str(), long_lines, max_line);
    if (long_names)
      g_app.log_message("%.200s: refused %d object names of more than %d characters", file.c_str(), long_names,
                        scene::max_type_name);
    if (bad_indices)
      g_app.log_message("%.200s: dropped %d objects whose type is not in the file", file.c_str(), bad_indices);
  }
};

}  // namespace

// ---------------------------------------------------------------- object file

bool scene::read_object_file(const char* name) {
  if (!name) return false;
  const std::string path = "scenery\\" + g_scene_proxie.scenery_name + "\\" + name;
  const auto native = g_file_util.resolve(path);
  // A folder of that name opens, reads as nothing and would empty the tables.
  std::FILE* f = native && !platform::is_directory(path) ? std::fopen(native->c_str(), "rb") : nullptr;
  if (!f) return false;

  // The table is rebuilt from the start: the models the cache kept in it go with it, or they
  // would stay loaded with nothing pointing at them.
  delete_models();
  instance_count = 0;
  file_instance_count = 0;

  refusals refused;
  range_tally held(path.c_str());
  char line[max_line + 3];
  int section = 0;
  long lines = 0;
  for (line_status st; (st = next_line(f, line)) != line_status::end;) {
    if (st == line_status::ok && line[0] == 0) continue;
    if (++lines % object_file_progress_lines == 0) g_scene_proxie.loading_message("Loading Objects");
    if (st == line_status::ok && (std::strstr(line, "[object_index]") || std::strstr(line, "[object_list]"))) {
      ++section;
      continue;
    }
    if (section == 1 && model_count < object_file_type_capacity) {
      // Every type line takes its slot, so that the instances' indices keep pointing at the
      // types they were written for; a line that can't be taken leaves an unavailable type.
      const auto t = static_cast<std::size_t>(model_count++);
      model_params[t].fill(0);
      model_names[t].clear();
      models[t] = nullptr;
      if (st == line_status::too_long) {
        ++refused.long_lines;
        continue;
      }
      std::array<float, 5> p{};
      const std::string_view word = split_line(line, p);
      if (word.size() > static_cast<std::size_t>(max_type_name)) {
        ++refused.long_names;
        continue;
      }
      const bool available = resolve_type_name(word, model_names[t]);
      for (int k = 0; k < 5; ++k) model_params[t][static_cast<std::size_t>(k)] = p[static_cast<std::size_t>(k)];
      model_params[t][type_available] = available ? 1.0f : 0.0f;
    } else if (section == 2 && instance_count < object_file_instance_capacity) {
      if (st == line_status::too_long) {
        ++refused.long_lines;
        continue;
      }
      std::array<float, 2> xz{};
      char* rest = line;
      // "x z type": the index is an integer after the two numbers.
      for (float& v : xz) {
        while (*rest && is_blank(*rest)) ++rest;
        char* end = nullptr;
        v = std::strtof(rest, &end);
        if (end == rest || !std::isfinite(v)) v = 0;
        rest = end ? end : rest;
      }
      char* end = nullptr;
      const long index = std::strtol(rest, &end, 10);
      if (end == rest || index < 0 || index >= model_count) {
        ++refused.bad_indices;
        continue;
      }
      for (float& v : xz) held.hold(v, ranges::grid_offset, 0);
      const auto i = static_cast<std::size_t>(instance_count++);
      instance_record& r = instances[i];
      r.east = xz[0];
      r.north = xz[1];
      g_scene_proxie.grid_to_geo(r.values[0], r.values[1], r.east, r.north);
      for (int k = 0; k < 5; ++k)
        r.values[2 + k] = model_params[static_cast<std::size_t>(index)][static_cast<std::size_t>(k)];
      instance_types[i] = static_cast<std::int32_t>(index);
    }
  }
  std::fclose(f);
  refused.log(path);
  file_instance_count = instance_count;
  return true;
}

// ---------------------------------------------------------------- placement files

bool scene::read_placement_file(const char* name, bool relative) {
  group_placement group;
  if (relative) {
    // The group line has been parsed into the next slots by the file that names this one.
    const int i = instance_count, t = model_count;
    if (i < instance_capacity && t < model_capacity) {
      geo_to_grid(instances[static_cast<std::size_t>(i)].east, instances[static_cast<std::size_t>(i)].north, group.dx,
                  group.dz);
      const auto& p = model_params[static_cast<std::size_t>(t)];
      group.al = p[1];
      group.sx = p[2];
      group.sy = p[3];
      group.sz = p[4];
    }
  }
  const bool outermost = placement_files_.empty();
  if (outermost) {
    group_opens_ = 0;
    group_lines_ = 0;
    group_said_ = 0;
    group_paths_.clear();
    type_index_.clear();
    for (int k = 0; k < model_count; ++k) type_index_.emplace(model_names[static_cast<std::size_t>(k)], k);
  }
  const bool ok = read_placement(name, relative, group);
  if (outermost) {
    type_index_.clear();
    group_paths_.clear();
  }
  return ok;
}

scene::group_path scene::find_placement_file(const char* name) const {
  group_path found{"scenery\\" + g_scene_proxie.scenery_name + "\\" + name, std::nullopt};
  found.native = g_file_util.resolve(found.path);
  if (!found.native) {
    found.path = std::string("common\\") + name;
    found.native = g_file_util.resolve(found.path);
  }
  return found;
}

bool scene::read_placement(const char* name, bool relative, const group_placement& group) {
  if (!relative) imported_scenery = false;
  if (!name || !g_file_util.name_allowed(name)) return false;
  const bool nested = !placement_files_.empty();
  // Refusals that a set of group files can repeat many times are said once a top-level read.
  const auto say_once = [this](unsigned what) {
    const bool first = !(group_said_ & what);
    group_said_ |= what;
    return first;
  };
  // Long group files named again and again: the opens alone would not bound the reading.
  const auto group_line_left = [&] {
    if (group_lines_ < max_group_lines) return true;
    if (say_once(said_lines))
      g_app.log_message("%.200s reads more than %d lines of group files: the later groups are left out",
                        placement_files_.front().c_str(), max_group_lines);
    return false;
  };
  if (nested && !group_line_left()) return false;
  if (nested && group_opens_ >= max_group_opens) {
    if (say_once(said_budget))
      g_app.log_message("%.200s opens more than %d group files: the later groups are left out",
                        placement_files_.front().c_str(), max_group_opens);
    return false;
  }
  group_path own;
  const group_path* where = &own;
  if (!nested) {
    own = find_placement_file(name);
  } else if (auto known = group_paths_.find(std::string_view(name)); known != group_paths_.end()) {
    where = &known->second;
  } else {
    where = &group_paths_.emplace(name, find_placement_file(name)).first->second;
    if (!where->native) g_app.log_message("The group file %.200s was not found: its objects are left out", name);
  }
  if (!where->native) return false;
  // The table's entries stay where they are while groups inside add more.
  const std::string& path = where->path;
  const std::string* native = &*where->native;
  for (const std::string& open : placement_files_) {
    if (open == *native) {
      if (say_once(said_itself)) g_app.log_message("The group file %.200s includes itself: left out", path.c_str());
      return false;
    }
  }
  if (placement_files_.size() > static_cast<std::size_t>(max_group_depth)) {
    if (say_once(said_depth))
      g_app.log_message("The group file %.200s lies more than %d groups deep: left out", path.c_str(),
                        max_group_depth);
    return false;
  }
  if (nested) ++group_opens_;
  std::FILE* f = std::fopen(native->c_str(), "rb");
  if (!f) {
    if (nested) g_app.log_message("The group file %.200s can't be opened: its objects are left out", path.c_str());
    return false;
  }
  placement_files_.push_back(*native);

  const float cos_al = std::cos(group.al), sin_al = std::sin(group.al);
  refusals refused;
  range_tally held(path.c_str());
  char line[max_line + 3];
  long object_lines = 0;
  std::string group_name;
  while (model_count < model_capacity && instance_count < instance_capacity) {
    const line_status st = next_line(f, line);
    if (st == line_status::end) break;
    if (nested) {
      if (!group_line_left()) break;
      ++group_lines_;
    }
    if (st == line_status::too_long) {
      ++refused.long_lines;
      continue;
    }
    if (line[0] == 0 || std::strstr(line, "//")) {
      if (std::strstr(line, "Imported Scenery")) imported_scenery = true;
      continue;
    }
    std::array<float, 7> v{};  // east, north, p0..p4
    const std::string_view word = split_line(line, v);
    if (word.empty()) continue;
    // Degrees at the top level and for absolute groups, metres inside a group.
    const bool in_metres = relative && !(contains(word, ".txt") && contains(word, "abs_"));
    held.hold(v[0], in_metres ? ranges::grid_offset : ranges::longitude, 0);
    held.hold(v[1], in_metres ? ranges::grid_offset : ranges::latitude, 0);
    if (word.size() > static_cast<std::size_t>(max_type_name)) {
      ++refused.long_names;
      continue;
    }
    const auto t = static_cast<std::size_t>(model_count);
    const auto i = static_cast<std::size_t>(instance_count);
    auto& p = model_params[t];
    p.fill(0);
    for (std::size_t k = 0; k < 5; ++k) p[k] = v[2 + k];
    instance_record& r = instances[i];

    if (contains(word, ".txt")) {
      // The group's objects take these slots; the line itself adds nothing.
      group_name.assign(word);
      const bool group_relative = !contains(word, "abs_");
      group_placement inner;
      if (group_relative) {
        if (relative) {
          // A group inside a group: its line is in the outer group's metres, and its rotation
          // and scales add to the outer group's.
          inner.dx = group.sx * (v[0] * cos_al - v[1] * sin_al) + group.dx;
          inner.dz = group.sx * (v[0] * sin_al + v[1] * cos_al) + group.dz;
          inner.al = group.al + p[1];
          inner.sx = group.sx * p[2];
          inner.sy = group.sy * p[3];
          inner.sz = group.sz * p[4];
        } else {
          geo_to_grid(v[0], v[1], inner.dx, inner.dz);
          inner.al = p[1];
          inner.sx = p[2];
          inner.sy = p[3];
          inner.sz = p[4];
        }
      }
      p.fill(0);
      read_placement(group_name.c_str(), group_relative, inner);
      continue;
    }

    std::string& type_name = model_names[t];
    models[t] = nullptr;
    const bool available = resolve_type_name(word, type_name);
    p[type_available] = available ? 1.0f : 0.0f;

    float x = 0, z = 0;
    if (relative) {
      x = group.sx * (v[0] * cos_al - v[1] * sin_al) + group.dx;
      z = group.sx * (v[0] * sin_al + v[1] * cos_al) + group.dz;
      adjust_parameters(type_name, p, group.al, group.sx, group.sy, group.sz);
    } else {
      geo_to_grid(v[0], v[1], x, z);
    }
    r.east = x;
    r.north = z;
    float longitude = 0, latitude = 0;
    g_scene_proxie.grid_to_geo(longitude, latitude, x, z);
    r.values[0] = longitude;
    r.values[1] = latitude;

    if (contains(type_name, "runway")) add_runway_and_location(longitude, latitude, p[1], 100 * p[2]);
    add_beacon(type_name, longitude, latitude, p);

    for (std::size_t k = 0; k < 5; ++k) r.values[2 + k] = p[k];

    const auto known = type_index_.find(std::string_view(type_name));
    if (known != type_index_.end() && known->second < static_cast<int>(t)) {
      instance_types[i] = known->second;
      type_name.clear();
      p.fill(0);
    } else {
      instance_types[i] = static_cast<std::int32_t>(t);
      type_index_.emplace(type_name, static_cast<int>(t));
      model_count = static_cast<int>(t) + 1;
    }
    instance_count = static_cast<int>(i) + 1;
    if (++object_lines % placement_progress_lines == 0) g_scene_proxie.loading_message("Loading Objects");
  }
  std::fclose(f);
  placement_files_.pop_back();
  refused.log(path);
  return true;
}

void scene::add_runway_and_location(float longitude, float latitude, float heading, float length) {
  if (runway_count < runway_capacity) runways_table[static_cast<std::size_t>(runway_count++)] = {longitude, latitude, heading, length};
  for (int k = 0; k < location_count; ++k) {
    const auto& l = locations[static_cast<std::size_t>(k)];
    if (std::fabs(l[0] - longitude) < location_tolerance && std::fabs(l[1] - latitude) < location_tolerance) return;
  }
  if (location_count < location_capacity)
    locations[static_cast<std::size_t>(location_count++)] = {longitude, latitude, heading + quarter_turn};
}

void scene::add_beacon(const std::string& name, float longitude, float latitude,
                       const std::array<float, type_params>& p) {
  if (beacon_count >= beacon_fill_limit) return;
  const std::uint32_t mixed = 0xC0000000u + low_byte(p[2]) * 65536u + low_byte(p[3]) * 256u + low_byte(p[4]);
  std::int32_t kind;
  std::uint32_t colour;
  if (contains(name, "[Blink")) {
    kind = 0;
    colour = mixed;
  } else if (contains(name, "[Decal")) {
    kind = 1;
    colour = mixed;
  } else if (contains(name, "[Beam")) {
    kind = 2;
    colour = 0xC0FFFFFFu;
  } else if (contains(name, ".def")) {
    kind = 3;
    colour = unreadable_blinker_color;
    if (read_blinker_color) read_blinker_color(name.c_str(), colour);
  } else {
    return;
  }
  const auto b = static_cast<std::size_t>(beacon_count++);
  beacon_positions[b] = {longitude, latitude};
  beacon_types[b] = kind;
  beacon_colors[b] = colour;
}
