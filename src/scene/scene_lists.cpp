// The scenery's small tables: locations and map titles read from its folder, the shared array
// table that swaps flat models for solid ones, and the list files written back after a load.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/text_stream.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// Both sides of an array-table pair are cut to this length, so a model or array name of 40
// characters or more never matches one.
constexpr std::size_t word_limit = 39;  // titles and array-table words
// Counts lines read, comments and blank ones included, not pairs.
constexpr int array_table_lines = 256;

std::string scenery_file(const char* file) { return "scenery\\" + g_scene_proxie.scenery_name + "\\" + file; }

// False both for a name that does not resolve and for a file that cannot be read; read_locations
// resolves the name itself to tell the two apart.
bool read_program_file(const std::string& name, std::string& text) {
  const auto native = g_file_util.resolve(name);
  return native && read_file_bounded(*native, file_limits::scenery_list, text);
}

// Line ends aside, the same text.
bool same_lines(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i] == '\r') ++i;
    while (j < b.size() && b[j] == '\r') ++j;
    // Both texts must end together: "a" CR LF equals "a" LF, but a text with one more line
    // differs.
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i++] != b[j++]) return false;
  }
}

// A list file is rewritten only when its list changes: a read-only scenery costs nothing and a
// file made by hand with the same lines (CR LF or LF) stays untouched.
void write_list_file(const char* file, const std::string& text) {
  const std::string name = scenery_file(file);
  std::string current;
  // A file that cannot be read counts as changed, so a missing list is created.
  if (read_program_file(name, current) && same_lines(current, text)) return;
  const auto native = g_file_util.resolve_for_writing(name);
  if (!native || !platform::write_whole_file(*native, text))
    g_app.log_message("Scene: could not write %s", name.c_str());
}

template <typename... Args>
void append_line(std::string& out, const char* format, Args... args) {
  // A line past 255 characters would be cut, yet still gets its line end.
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  out += buf;
  out += "\r\n";
}

std::string cut(std::string_view word) { return std::string(word.substr(0, word_limit)); }

}  // namespace

void scene::read_locations_and_titles() {
  read_locations();
  read_titles();
}

void scene::read_locations() {
  location_count = 0;
  // Rows past location_count stay zero, here and where a rejected row is cleared below.
  for (auto& l : locations) l.fill(0);
  std::string text;
  const std::string location_file = scenery_file("locations.txt");
  // The list is written back after the load: only a file read to its end may be replaced.
  locations_read_whole = !g_file_util.resolve(location_file);
  // A file that exists but cannot be read leaves locations_read_whole false, so write_locations
  // will not replace it.
  if (read_program_file(location_file, text)) {
    text_stream in(text);
    range_tally held(location_file.c_str());
    // The reader stops at a zero byte: what follows it would be lost.
    locations_read_whole = text.find('\0') == std::string::npos;
    for (;;) {
      if (location_count >= location_capacity) {
        // The table is full: one more word tells whether the file held more than was kept.
        if (!in.word().empty()) {
          locations_read_whole = false;
          g_app.log_message("Scene: %s: more than %d locations; the rest are ignored", location_file.c_str(),
                            location_capacity);
        }
        break;
      }
      auto& l = locations[static_cast<std::size_t>(location_count)];
      text_stream::result r = text_stream::result::ok;
      int values = 0;
      // The first failure stays in r and stops further reads. Two numbers followed by the end of
      // the file leave values at 2, which marks a location cut short.
      for (float& v : l)
        if (r == text_stream::result::ok && (r = in.number(v)) == text_stream::result::ok) ++values;
      if (r == text_stream::result::bad) {
        locations_read_whole = false;
        g_app.log_message("Scene: %s: location %d cannot be read; the rest of the file is ignored",
                          location_file.c_str(), location_count + 1);
      } else if (r == text_stream::result::end) {
        if (values > 0) locations_read_whole = false;  // a location cut short is lost otherwise
      } else if (l[0] == 0 && l[1] == 0 && !in.word().empty()) {
        locations_read_whole = false;
        g_app.log_message("Scene: %s: the list ends at location %d (0 0); the lines after it are ignored",
                          location_file.c_str(), location_count + 1);
      }
      // A bad value, the end of the text and a 0 0 position all end the list, and the row in hand
      // is not counted.
      if (r != text_stream::result::ok || (l[0] == 0 && l[1] == 0)) {
        l.fill(0);
        break;
      }
      held.hold(l[0], ranges::longitude, 0);
      held.hold(l[1], ranges::latitude, 0);
      ++location_count;
    }
  }
}

void scene::read_titles() {
  title_count = 0;
  for (auto& t : title_positions) t.fill(0);
  for (auto& t : title_texts) t.fill(0);
  std::string text;
  const std::string title_file = scenery_file("titles.txt");
  if (read_program_file(title_file, text)) {
    text_stream in(text);
    range_tally held(title_file.c_str());
    while (title_count < title_capacity) {
      auto& p = title_positions[static_cast<std::size_t>(title_count)];
      text_stream::result r = in.number(p[0]);
      // Read only after a good first number, so that r keeps the first failure.
      if (r == text_stream::result::ok) r = in.number(p[1]);
      if (r == text_stream::result::bad)
        g_app.log_message("Scene: %s: title %d cannot be read; the rest of the file is ignored", title_file.c_str(),
                          title_count + 1);
      if (r != text_stream::result::ok || (p[0] == 0 && p[1] == 0)) {
        p.fill(0);
        break;
      }
      held.hold(p[0], ranges::longitude, 0);
      held.hold(p[1], ranges::latitude, 0);
      // The title is whatever follows the two numbers on their line, so it may contain spaces;
      // leading blanks and control characters are dropped below.
      const std::string line = in.rest_of_line();
      std::size_t first = 0;
      while (first < line.size() && static_cast<unsigned char>(line[first]) <= 32) ++first;
      // The text field holds 39 characters and the terminator.
      const std::string title = cut(std::string_view(line).substr(first));
      // No terminator is copied: the zero fill at the start supplies it.
      std::memcpy(title_texts[static_cast<std::size_t>(title_count)].data(), title.data(), title.size());
      ++title_count;
    }
  }
}

// Swaps names only and loads nothing, so load_scenery_files calls it before create_all_arrays.
// Without a readable table every name stays as it is.
void scene::apply_array_table() {
  const char* const table_file = "common\\array_table.txt";
  std::string text;
  if (!read_program_file(table_file, text)) return;

  struct pair {
    std::string name, replacement;
  };
  std::vector<pair> pairs;
  text_stream lines(text);
  for (int n = 0; n < array_table_lines && !lines.at_end(); ++n) {
    const std::string line = lines.rest_of_line();
    // A "//" anywhere drops the whole line, even after a valid pair.
    if (line.find("//") != std::string::npos) continue;
    text_stream words(line);
    const std::string_view name = words.word(), replacement = words.word();
    if (name.empty()) continue;
    if (replacement.empty()) {
      g_app.log_message("Scene: %s: line %d has no replacement and is skipped", table_file, n + 1);
      continue;
    }
    // Tested only when another complete pair arrives, so a table that fits exactly gives no
    // message.
    if (pairs.size() >= static_cast<std::size_t>(array_pair_capacity)) {
      g_app.log_message("Scene: %s: more than %d pairs; line %d and later are ignored", table_file, array_pair_capacity,
                        n + 1);
      break;
    }
    pairs.push_back({cut(name), cut(replacement)});
  }

  const int arrays = std::clamp(terrain.num_arrays, 0, ::terrain::max_arrays);
  for (int a = 0; a < arrays; ++a) {
    char* name = terrain.array_names[a];
    // The name may fill its field without a terminator, hence the bounded length. The copy is
    // compared whole and case-sensitively.
    const std::string current(name, strnlen(name, ::terrain::name_size));
    for (const pair& p : pairs) {
      if (p.name != current) continue;
      // The whole field is cleared first, so a shorter replacement leaves no tail of the old name.
      std::memset(name, 0, ::terrain::name_size);
      std::memcpy(name, p.replacement.data(), p.replacement.size());
      // The first matching pair wins and replacements do not chain: with a to b and b to c, a
      // becomes b.
      break;
    }
  }
  for (int t = 0; t < std::clamp(model_count, 0, model_capacity); ++t) {
    std::string& type = model_names[static_cast<std::size_t>(t)];
    const std::size_t slash = type.rfind('\\');
    // Models match by file name alone, whatever their folder; without a backslash the whole name
    // is compared.
    const std::string_view file = std::string_view(type).substr(slash == std::string::npos ? 0 : slash + 1);
    for (const pair& p : pairs) {
      if (p.name != file) continue;
      // The result is placed in common: with a pair oak.x to oak3d.x, "trees\oak.x" becomes
      // "common\oak3d.x". The assignment invalidates the view in file, so the loop must end here.
      type = "common\\" + p.replacement;
      break;
    }
  }
}

// The fixed decimals decide whether the file is rewritten: a hand-written 30.5 comes out as
// 30.500000 and counts as a change.
std::string scene::locations_text() const {
  std::string out;
  for (int i = 0; i < std::clamp(location_count, 0, location_capacity); ++i) {
    const auto& l = locations[static_cast<std::size_t>(i)];
    append_line(out, "%8.6f   %8.6f   %5.3f", l[0], l[1], l[2]);
  }
  return out;
}

std::string scene::runways_text() const {
  std::string out;
  for (int i = 0; i < std::clamp(runway_count, 0, runway_capacity); ++i) {
    const auto& r = runways_table[static_cast<std::size_t>(i)];
    // In flatten_runways' terms: the centre's longitude and latitude, the heading in radians and
    // the half length.
    append_line(out, "%8.6f\t%8.6f\t%8.6f\t%8.6f", r[0], r[1], r[2], r[3]);
  }
  return out;
}

std::string scene::beacons_text() const {
  std::string out;
  for (int i = 0; i < std::clamp(beacon_count, 0, beacon_capacity); ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    // The colour is written as eight hexadecimal digits with leading zeros, so 0xff00 gives
    // 0000ff00.
    append_line(out, "%8.6f\t%8.6f\t%d\t%08x", beacon_positions[n][0], beacon_positions[n][1], beacon_types[n],
                beacon_colors[n]);
  }
  return out;
}

// After a partial read the table holds only part of the file, and writing it back would lose the
// rest.
void scene::write_locations() {
  if (!locations_read_whole) {
    g_app.log_message("Scene: %s was not read to its end; it is left as it is", scenery_file("locations.txt").c_str());
    return;
  }
  write_list_file("locations.txt", locations_text());
}
// An empty list is written too: it empties a file that had lines.
void scene::write_runways() { write_list_file("runways.txt", runways_text()); }
void scene::write_beacons() { write_list_file("beacons.txt", beacons_text()); }
