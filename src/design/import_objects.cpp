// The scenery import's object lists: the old object list with its group files, the sound list
// and the object bitmap with its definition files, all turned into lines of the new objects.txt
// in the current object names; and the older bitmaps' reader.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/import_scenery.h"
#include "environment/bitmap_rows.h"
#include "platform/files.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// The file's own name, without the folders of its program path.
std::string file_part(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::size_t object_list_limit = std::size_t{64} << 20;
constexpr std::size_t sound_list_limit = file_limits::scenery_list;
constexpr std::size_t definition_limit = std::size_t{1} << 20;
// The longest numbers line that is parsed; a longer one counts as having no numbers.
constexpr std::size_t sound_numbers_line = 259;
constexpr float feet_per_metre = 3.28084f;
// The values of an old object line: degrees, metres, angles and scales, never beyond this.
constexpr value_range object_value{"object value", -1e7f, 1e7f};
constexpr const char* header_lines = "\r\n// Imported Scenery - objects are placed above water\r\n\r\n";

// Case matters here, and an empty word is found in every text. The closing rows of both tables
// below rely on that.
bool contains(std::string_view s, const char* word) { return s.find(word) != std::string_view::npos; }

std::string lowered(std::string s) {
  // The cast keeps characters above 127 from reaching tolower() as negative values, for which it
  // is undefined.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The newline is left out on purpose of this set; read_entry() tests for it separately.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A word and seven numbers at the cursor; the cursor moves past them. False when the word or a
// number is missing.
bool read_entry(const char*& at, const char* end, std::string& name, float (&v)[7]) {
  while (at < end && (is_blank(*at) || *at == '\n')) ++at;
  const char* start = at;
  while (at < end && !is_blank(*at) && *at != '\n') ++at;
  if (at == start) return false;
  name.assign(start, at);
  for (float& x : v) {
    while (at < end && (is_blank(*at) || *at == '\n')) ++at;
    // strtof stops at the terminator of the text it is given: the entry never reads past `end`.
    char buf[64];
    // At most 63 characters go into one number's buffer.
    std::size_t n = 0;
    while (at + n < end && n + 1 < sizeof buf && !is_blank(at[n]) && at[n] != '\n') {
      buf[n] = at[n];
      ++n;
    }
    buf[n] = 0;
    char* stop = nullptr;
    x = std::strtof(buf, &stop);
    if (stop == buf) return false;
    // Moves on by what strtof() consumed, not by the whole word: "1.5abc" yields 1.5 and leaves
    // "abc", on which the next number fails.
    at += stop - buf;
  }
  return true;
}

// The lines of a text without their line ends.
template <class F>
void for_each_line(const std::string& text, F&& f) {
  // The callback stops the walk by returning false. "a\r\nb\n" gives "a" and "b", with no empty
  // line after the last newline. The views point into the text, so they must not outlive it.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    if (!f(std::string_view(text).substr(at, stop - at))) return;
    at = end + 1;
  }
}

// ---- the transform of a group's entries: values 3 to 7 by the first match of the name
enum class op : unsigned char { keep, sy_dz, minus_al, plus_al, sx, sy, sz };
// ops[k] is applied to v[2 + k]; the first two values, the position, are transformed separately by
// convert_object_list().
struct group_row {
  const char* word;  // "" matches every name
  op ops[5];
};
// The first row whose word occurs in the old name wins, so order matters: "LightArray" is taken by
// "Array", which stands before "Light". The last row matches everything and ends the search.
constexpr group_row group_rows[] = {
    {"Sphere", {op::sy_dz, op::keep, op::keep, op::keep, op::keep}},
    {"Blink", {op::sy_dz, op::minus_al, op::sx, op::sy, op::sz}},
    {"Beam", {op::sy_dz, op::keep, op::keep, op::keep, op::keep}},
    {"Array", {op::sy_dz, op::keep, op::sx, op::sy, op::sz}},
    {"Light", {op::sy_dz, op::sx, op::keep, op::keep, op::keep}},
    {"Thermal", {op::sy_dz, op::keep, op::keep, op::keep, op::keep}},
    {"Smoke", {op::sy_dz, op::keep, op::keep, op::keep, op::keep}},
    {"Road", {op::sx, op::sy, op::plus_al, op::keep, op::sz}},
    {"Patch", {op::sx, op::sy, op::plus_al, op::keep, op::sz}},
    {"", {op::sy_dz, op::minus_al, op::sx, op::sy, op::sz}},
};

// ---- the new names: the first row whose words the name contains
struct mapping_row {
  // A row gives a fixed name, a function, or both. With both, the function adjusts the values and
  // the fixed name then replaces whatever name is left.
  const char* word;
  const char* also;      // a second word the name must hold, or null
  const char* new_name;  // a fixed new name, or null when `apply` makes it
  void (*apply)(const scenery_import& job, std::string& name, float (&v)[7]);
};

// The result of the search is ignored because the name is usable either way: if no picture is
// found it ends in ".bmp".
void texture_name(const scenery_import& job, std::string& name) {
  job.resolve_scenery_file(name, {"bmp", "dds", "jpg"});
  name = lowered(name);
}

// Searched from the top, so narrower rows must stay above wider ones: "LightArray" before "Light"
// and "Array", and the coloured roads before the plain "Road". Moving a plain row up would swallow
// the names meant for the others.
constexpr mapping_row mapping_rows[] = {
    {"Sphere", nullptr, "[Decal]",
     [](const scenery_import&, std::string&, float(&v)[7]) {
       // The doubled value is what gets subtracted, so the order counts: v[3] = 5 and v[2] = 30
       // become 10 and 20.
       v[3] = 2 * v[3];
       v[2] = v[2] - v[3];
     }},
    {"Blink", nullptr, nullptr,
     [](const scenery_import& job, std::string& name, float(&)[7]) {
       // A blinking object with its own definition or model file keeps that file. Otherwise the
       // name, which the failed search has extended, is replaced by the built-in one.
       if (job.resolve_scenery_file(name, {"def", "x"}))
         name = lowered(name);
       else
         name = "[Blink]";
     }},
    {"Night", nullptr, nullptr, [](const scenery_import&, std::string& name, float(&)[7]) { name = lowered(name + ".x"); }},
    {"Beam", nullptr, "[Beam]",
     [](const scenery_import&, std::string&, float(&v)[7]) { v[4] = v[5] = v[6] = 0.2f * v[2]; }},
    {"LightArray", nullptr, "[LightArray]",
     [](const scenery_import&, std::string&, float(&v)[7]) {
       // v[6] must be read before the next line overwrites it with 255.
       v[2] = v[6];
       v[4] = v[5] = v[6] = 255;
     }},
    {"Light", nullptr, "[Light]",
     [](const scenery_import&, std::string&, float(&v)[7]) {
       v[3] = 1000;
       // Brings the last three values from a scale of 255 down to one of 1: 255 becomes 1 and 51
       // becomes 0.2.
       for (int k = 4; k < 7; ++k) v[k] = v[k] / 255;
     }},
    {"Thermal", nullptr, "[Thermal]", nullptr},
    {"Smoke", nullptr, "[Smoke]", [](const scenery_import&, std::string&, float(&v)[7]) { v[3] = v[3] * 10; }},
    {"Array", nullptr, nullptr,
     [](const scenery_import& job, std::string& name, float(&)[7]) { texture_name(job, name); }},
    {"Road", "Red", "[PathRed]", nullptr},
    {"Road", "Green", "[PathGreen]", nullptr},
    {"Road", "Blue", "[PathBlue]", nullptr},
    {"Road", "White", "[PathWhite]", nullptr},
    // The scene's strobe paths flash by the "Strobe]" in their name.
    {"Road", "Strobe", "[PathStrobe]", nullptr},
    {"Road", "Vasi", "[PathVASI]", nullptr},
    {"Road", nullptr, nullptr,
     [](const scenery_import& job, std::string& name, float(&v)[7]) {
       texture_name(job, name);
       // The values are permuted, so they are read from a copy. {1, 2, 3, 4, 5, 6, 7} becomes {1,
       // 2, 3, 5, 4, 3, 6}: v[2] stays and is repeated in v[5], and the old last value is dropped.
       const float old[7] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
       v[3] = old[4];
       v[4] = old[3];
       v[5] = old[2];
       v[6] = old[5];
     }},
    {"Patch", nullptr, nullptr,
     [](const scenery_import& job, std::string& name, float(&v)[7]) {
       texture_name(job, name);
       // Read from a copy for the same reason as the road. {1, 2, 300, 400, 5, 6, 7} becomes {1,
       // 2, 300, 5, 3, 1, 4}.
       const float old[7] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
       v[3] = old[4];
       v[4] = old[2] / 100;
       v[5] = 1;
       v[6] = old[3] / 100;
     }},
    {"", nullptr, nullptr,
     [](const scenery_import&, std::string& name, float(&v)[7]) {
       // Everything no earlier row claimed is taken as a model: "Tower" becomes "tower.x". The
       // tests below see the lowered name, so "Group1" counts as a group and ends as
       // "fixed_group1.x".
       name = lowered(name + ".x");
       if (contains(name, "group")) {
         name = "fixed_" + name;
       } else if (contains(name, "float")) {
         // The last three values are divided from feet into metres: 3.28084 becomes 1.
         for (int k = 4; k < 7; ++k) v[k] = v[k] / feet_per_metre;
       } else if (v[3] == 1 || std::fabs(v[3]) > 7) {
         // Exactly 1, or anything beyond 7 in either direction, is set to 0; 2 and -7 stay as they
         // are.
         v[3] = 0;
       }
     }},
};

}  // namespace

// ---------------------------------------------------------------- names

bool scenery_import::exists_in_folder(const std::string& file) const {
  // The models and pictures of the sub-folders are moved into the folder after the lists are
  // converted: a name found there is found in the folder then.
  return platform::path_exists(path(file)) || platform::path_exists(path("models\\" + file)) ||
         platform::path_exists(path("graphics\\" + file));
}

// Tries the extensions in the order given and takes the first file that exists. The name is
// changed even on failure: with bmp, dds and jpg, "wall" becomes "wall.jpg" and true if just that
// file is there, or "wall.bmp" and false if none is. An empty list leaves the name alone.
bool scenery_import::resolve_scenery_file(std::string& name, std::initializer_list<const char*> extensions) const {
  if (extensions.size() == 0) return false;
  // Wildcards and names that are not allowed never reach the disk lookup; they fall through to the
  // default extension.
  if (name.find_first_of("*?") == std::string::npos && g_file_util.name_allowed(name))
    for (const char* ext : extensions) {
      const std::string file = name + "." + ext;
      if (exists_in_folder(file)) {
        name = file;
        return true;
      }
    }
  name += std::string(".") + *extensions.begin();
  return false;
}

// Rewrites an old name and its values in place by the first matching row. The closing row has an
// empty word, so every name is handled.
void scenery_import::map_imported_object(std::string& name, float (&v)[7]) const {
  for (const mapping_row& row : mapping_rows) {
    if (!contains(name, row.word) || (row.also && !contains(name, row.also))) continue;
    // The function runs before the fixed name is set, so it still sees the old name.
    if (row.apply) row.apply(*this, name, v);
    if (row.new_name) name = row.new_name;
    return;
  }
}

// ---------------------------------------------------------------- the object list

bool scenery_import::object_line_left() {
  // One budget covers the object list, the sound list and the object bitmap. A line is counted
  // when it is granted, so call this just once for each line about to be written. The refusal is
  // logged a single time.
  if (object_lines_ < max_object_lines) {
    ++object_lines_;
    return true;
  }
  if (!said_budget_)
    g_app.log_message("%s: more than %ld objects; the later ones are left out", owner().c_str(), max_object_lines);
  said_budget_ = true;
  return false;
}

void scenery_import::write_object(const std::string& name, const float (&v)[7]) {
  // Holds the numbers alone; the name is appended directly. Even seven floats of the largest size,
  // at 47 characters and a tab each, fit in it.
  char buf[400];
  std::snprintf(buf, sizeof buf, "\t%f\t%f\t%f\t%f\t%f\t%f\t%f\r\n", static_cast<double>(v[0]),
                static_cast<double>(v[1]), static_cast<double>(v[2]), static_cast<double>(v[3]),
                static_cast<double>(v[4]), static_cast<double>(v[5]), static_cast<double>(v[6]));
  objects_text += name;
  objects_text += buf;
}

bool scenery_import::import_object_file() {
  // The heading goes out before the list is read, so it is present even when the list cannot be
  // opened.
  objects_text += header_lines;
  // The group bookkeeping starts afresh, so an earlier run neither uses up the allowance of group
  // files nor silences the depth message.
  open_groups_.clear();
  group_opens_ = 0;
  said_depth_ = false;
  return convert_object_list(path("objects.txt"), nullptr, 0);
}

// Converts one list and, by recursion, the group files it names. The top list comes with no group
// and depth 0; a nested one is placed by the transform taken from the line that named it. False
// means that this file was not opened or read.
bool scenery_import::convert_object_list(const std::string& file, const group_transform* group, int depth) {
  // open_groups_ holds just the chain of files being converted now, so a group may be used many
  // times side by side but not inside itself. Names are compared in lower case so that different
  // spellings of one file still match.
  if (std::find(open_groups_.begin(), open_groups_.end(), lowered(file)) != open_groups_.end()) {
    g_app.log_message("%s: the group file %.200s includes itself: left out", owner().c_str(), file.c_str());
    return false;
  }
  // Counts openings, not distinct files, and leaves out the top list. This bounds lists that name
  // the same groups over and over; the message appears at the first excess alone.
  if (group && ++group_opens_ > max_group_opens) {
    if (group_opens_ == max_group_opens + 1)
      g_app.log_message("%s: more than %d group files are opened; the later ones are left out", owner().c_str(),
                        max_group_opens);
    return false;
  }
  std::string text;
  if (!read_input(file, object_list_limit, text)) return false;
  // Pushed after the file has been read, so the early returns above have nothing to undo and the
  // pop after the loop always removes this entry.
  open_groups_.push_back(lowered(file));
  range_tally held(file.c_str());
  int long_lines = 0, short_lines = 0, long_names = 0;
  // Computed once for the whole list. The angle is in radians, and without a group the two values
  // go unused.
  const float cos_al = group ? std::cos(group->al) : 1, sin_al = group ? std::sin(group->al) : 0;
  for_each_line(text, [&](std::string_view line) {
    const auto first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    if (!line.empty() && first < 1) return false;  // a NUL ends the list
    // An overlong line is skipped whole and counted, and the totals are reported once after the
    // loop.
    if (line.size() > max_line) {
      ++long_lines;
      return true;
    }
    // Comments, blanks, digits and empty lines.
    if (line.empty() || first <= 64) return true;
    std::string name;
    float v[7];
    const char* at = line.data();
    // The line is a view without a terminator of its own, so its end is passed along to bound the
    // reading.
    if (!read_entry(at, line.data() + line.size(), name, v)) {
      ++short_lines;
      return true;
    }
    if (name.size() > static_cast<std::size_t>(name_length)) {
      name.resize(name_length);
      ++long_names;
    }
    // The values are held to their range before any arithmetic is done with them.
    for (float& x : v) held.hold(x, object_value, 0);
    if (group) {
      const group_transform& g = *group;
      // Both coordinates are saved first, since v[0] is overwritten before v[1] is computed from
      // it.
      const float e = v[0], n = v[1];
      // Scales, turns and then shifts the position; north is scaled by sz, because sy serves the
      // heights. With e = 10, n = 0, sx = 2, a quarter turn, dx = 100 and dy = 50, the result is
      // 100 and 70.
      v[0] = e * g.sx * cos_al - n * g.sz * sin_al + g.dx;
      v[1] = n * g.sz * cos_al + e * g.sx * sin_al + g.dy;
      // Needs no bound, since the last row matches every name.
      const group_row* row = &group_rows[0];
      while (!contains(name, row->word)) ++row;
      for (int k = 0; k < 5; ++k) {
        float& x = v[2 + k];
        switch (row->ops[k]) {
          case op::keep: break;
          // Scaled first, then raised: a height of 5 with sy = 2 and dz = 10 becomes 20.
          case op::sy_dz: x = x * g.sy + g.dz; break;
          case op::minus_al: x = x - g.al; break;
          case op::plus_al: x = x + g.al; break;
          case op::sx: x = x * g.sx; break;
          case op::sy: x = x * g.sy; break;
          case op::sz: x = x * g.sz; break;
        }
      }
    }
    // A name holding ".txt" refers to another group file. Its values have already gone through the
    // enclosing group's transform, so nested groups build on each other.
    if (contains(name, ".txt")) {
      if (depth >= max_group_depth) {
        if (!said_depth_)
          g_app.log_message("%s: %.200s lies more than %d groups deep: left out", owner().c_str(), name.c_str(),
                            max_group_depth);
        said_depth_ = true;
        return true;
      }
      if (!g_file_util.name_allowed(name)) return true;
      const group_transform inner{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
      // The result is ignored: a group that cannot be read costs its own objects, and the list
      // goes on unless the import as a whole has failed.
      convert_object_list(path(name), &inner, depth + 1);
      return !failed;
    }
    if (!g_file_util.name_allowed(name)) return true;
    if (!object_line_left()) return false;
    // The fixed shift is applied to placed objects alone and not to group lines; otherwise objects
    // in nested groups would be shifted once for each level.
    v[0] = v[0] - 0.5f * settings.deg_east;
    v[1] = v[1] - 1.5f * settings.deg_north;
    // The renaming comes after the group transform because group_rows is searched by the old
    // names.
    map_imported_object(name, v);
    write_object(name, v);
    return true;
  });
  open_groups_.pop_back();
  if (long_lines)
    g_app.log_message("%s: %d lines of %.200s are longer than %zu characters and are left out", owner().c_str(),
                      long_lines, file.c_str(), max_line);
  // Incomplete lines are noted as damage to the input, while overlong lines and cut names are just
  // logged.
  if (short_lines)
    note_damage(std::to_string(short_lines) + " lines of " + file_part(file) +
                " lack a name or one of seven numbers and are left out");
  if (long_names)
    g_app.log_message("%s: %d object names of %.200s are cut to %d characters", owner().c_str(), long_names,
                      file.c_str(), name_length);
  return true;
}

// ---------------------------------------------------------------- the sound list

bool scenery_import::import_sound_objects(const std::string& sound_list) {
  objects_text += header_lines;
  std::string text;
  if (!read_input(sound_list, sound_list_limit, text)) return false;
  range_tally held(sound_list.c_str());
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) {
    lines.push_back(line);
    return true;
  });
  int refused = 0;
  // The list is made of pairs, a line of numbers followed by a line with the file name. A last
  // line without a partner is left out.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string_view numbers = lines[i], file = lines[i + 1];
    // Eight numbers are tried and seven are required; those not read stay 0.
    float n[8] = {};
    int read = 0;
    if (numbers.size() <= sound_numbers_line) {
      // strtof() needs a terminator, which a view into the text does not have.
      const std::string copy(numbers);
      const char* at = copy.c_str();
      for (float& x : n) {
        char* stop = nullptr;
        x = std::strtof(at, &stop);
        if (stop == at) break;
        at = stop;
        ++read;
      }
    }
    // The name ends at the first control character, such as a tab, and is lowered so that ".WAV"
    // passes the test below.
    std::string name(file.substr(0, static_cast<std::size_t>(
                                        std::find_if(file.begin(), file.end(),
                                                     [](char c) { return static_cast<unsigned char>(c) < 32; }) -
                                        file.begin())));
    name = lowered(name);
    // Pairs that name no sound are passed over before their numbers are judged, so they do not
    // count as damage.
    if (!contains(name, ".wav")) continue;
    if (read < 7) {
      ++refused;
      continue;
    }
    if (!g_file_util.name_allowed(name)) continue;
    if (!object_line_left()) break;
    for (float& x : n) held.hold(x, object_value, 0);
    char buf[400];
    // Just the first, second and seventh numbers are kept, the seventh three times: 1 to 7 are
    // written as 1, 2, 0, 0, 7, 7, 7.
    std::snprintf(buf, sizeof buf, "\t%g\t%g\t0\t0\t%g\t%g\t%g\t\r\n", static_cast<double>(n[0]),
                  static_cast<double>(n[1]), static_cast<double>(n[6]), static_cast<double>(n[6]),
                  static_cast<double>(n[6]));
    objects_text += name;
    objects_text += buf;
  }
  if (refused)
    note_damage(std::to_string(refused) + " sounds of " + file_part(sound_list) +
                " lack their numbers and are left out");
  return true;
}

// ---------------------------------------------------------------- the object bitmap

bool scenery_import::place_bitmap_objects(const std::string& bitmap) {
  // Works in two passes. The definition files are first read into one flat list, with first[] and
  // count[] marking the stretch that belongs to each number; then every pixel places the entries
  // of the number it holds.
  const scenery_import_settings& s = settings;
  const int n = s.divisor;
  // A divisor of 2 halves the side of the bitmap. One that is zero or negative gives a side of 0,
  // so no pixel is visited.
  const int side = n > 0 ? source_side / n : 0;
  struct entry {
    std::string name;
    float v[7];
  };
  std::vector<entry> entries;
  // Indexed by pixel value from 1 up; slot 0 stays unused because a pixel of 0 places nothing.
  int first[definition_capacity + 1] = {}, count[definition_capacity + 1] = {};
  bool said_full = false;
  for (int d = 1; d <= definition_capacity; ++d) {
    char file[32];
    std::snprintf(file, sizeof file, "p%03d.def", d);
    std::string text;
    // A definition that cannot be read keeps a count of 0, so pixels with its number place
    // nothing.
    if (!read_input(path(file), definition_limit, text, input::kept)) continue;
    range_tally held(file);
    first[d] = static_cast<int>(entries.size());
    const char* at = text.c_str();
    const char* end = at + text.size();
    char* stop = nullptr;
    // The file begins with its number of entries. Without a number, or with a negative one, the
    // loop below does not run.
    const long wanted = std::strtol(at, &stop, 10);
    at = stop;
    int long_names = 0;
    for (long k = 0; k < wanted; ++k) {
      if (entries.size() >= static_cast<std::size_t>(entry_capacity)) {
        if (!said_full)
          g_app.log_message("%s: the definition files hold more than %d entries; the later ones are left out",
                            owner().c_str(), entry_capacity);
        said_full = true;
        break;
      }
      entry e;
      // A count larger than what the file holds ends at the first incomplete entry, and those read
      // before it are kept.
      if (!read_entry(at, end, e.name, e.v)) break;
      if (e.name.size() > static_cast<std::size_t>(name_length)) {
        e.name.resize(name_length);
        ++long_names;
      }
      for (float& x : e.v) held.hold(x, object_value, 0);
      // The third value is given in pixel widths: 0.5 with a spacing of 30 and a divisor of 2
      // becomes 30. This precedes the mapping, because some rows compute other values from v[2].
      e.v[2] = e.v[2] * (s.sample_spacing * static_cast<float>(n));
      // Mapped once here for each entry, so the pixel loop can write it any number of times
      // without mapping it again.
      map_imported_object(e.name, e.v);
      entries.push_back(std::move(e));
      ++count[d];
    }
    if (long_names)
      g_app.log_message("%s: %d names of %s are cut to %d characters", owner().c_str(), long_names, file, name_length);
  }

  objects_text += header_lines;
  // Starts as zeros, so rows the bitmap does not supply place no objects.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  std::string damaged;
  const bool read = read_bmp_rows(bitmap, bytes, &damaged);
  if (!damaged.empty()) damage.push_back(damaged);
  if (!read) return false;
  // The southern edge from which rows count upwards; row 0 of the bitmap is the southernmost.
  const float south = -s.north_neg - 1024.0f * s.deg_north;
  const float fn = static_cast<float>(n);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int d = bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)];
      if (d <= 0 || d > definition_capacity) continue;
      for (int k = first[d]; k < first[d] + count[d]; ++k) {
        const entry& e = entries[static_cast<std::size_t>(k)];
        // A used-up budget ends the placing but is no failure; the lines already written stay.
        if (!object_line_left()) return true;
        // An entry's offset is in pixels and is added to the pixel's own position. With west = 10,
        // deg_east = 0.01 and a divisor of 2, an offset of 0.5 in column 3 gives 10 + 3.5 * 0.01 *
        // 2 = 10.07.
        float v[7] = {s.west + (e.v[0] + static_cast<float>(x)) * s.deg_east * fn,
                      south + (e.v[1] + static_cast<float>(y)) * s.deg_north * fn,
                      e.v[2], e.v[3], e.v[4], e.v[5], e.v[6]};
        write_object(e.name, v);
      }
    }
  return true;
}

// ---------------------------------------------------------------- bitmaps

bool read_bmp_rows(const std::string& path, std::span<std::uint8_t> buffer, std::string* damage) {
  // Returns true once the header has been understood, even if no row or too few rows follow. Bytes
  // that are not read keep the caller's values, so the buffer should be filled beforehand, and
  // damage tells of the shortfall.
  const auto native = g_file_util.resolve(path);
  if (!native || platform::is_directory(path)) return false;
  std::FILE* f = std::fopen(native->c_str(), "rb");
  if (!f) return false;
  bitmap_rows bmp;
  const char* why = nullptr;
  auto say = [&](const std::string& text) {
    g_app.log_message("%.200s %s", path.c_str(), text.c_str());
    if (damage) *damage = file_part(path) + " " + text;
  };
  bool ok = read_bitmap_header(f, bmp, why);
  if (!ok) {
    say(std::string("is not read: ") + why);
  } else if (bmp.height < 0) {
    say("is stored top-down: no rows are read from it");
  } else if (bmp.width > 0) {
    // Only what the buffer holds is read: the header's sizes decide nothing on their own.
    const auto width = static_cast<std::uint64_t>(bmp.width);
    const std::uint64_t capacity = buffer.size();
    // Rows are packed one after another by the picture's own width, without padding, until the
    // picture or the buffer ends.
    for (std::uint64_t r = 0; r < static_cast<std::uint64_t>(bmp.height) && r * width < capacity; ++r) {
      // The row that meets the end of the buffer is cut: a width of 4 and a capacity of 10 read 4,
      // 4 and 2 bytes.
      const std::size_t n = static_cast<std::size_t>(std::min(width, capacity - r * width));
      const std::size_t got = read_bitmap_row(f, bmp, r, buffer.data() + r * width, n);
      // The last row of a picture without padding lacks the byte past its end, and keeps a 0.
      const bool last = r + 1 == static_cast<std::uint64_t>(bmp.height);
      // Any short row ends the reading. It is reported unless it is the last row and lacks exactly
      // one byte.
      if (got < n) {
        if (!last || got + 1 < n)
          say("is shorter than its rows: from row " + std::to_string(r) + " of " + std::to_string(bmp.height) +
              " on they stay empty");
        break;
      }
    }
  }
  std::fclose(f);
  return ok;
}
