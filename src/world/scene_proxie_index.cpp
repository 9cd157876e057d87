// The scenery and vehicle index: the folders under "scenery" with their geographic bounds and
// the folders under "vehicles" with their type, size and feature bits.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/files.h"
#include "app/d3d_app.h"
#include "app/file_util.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// The number at the start of a text, as the settings lines write it; 0 when there is none.
float leading_number(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  // std::from_chars does not accept a leading plus sign, so it is skipped here.
  if (*text == '+') ++text;
  float value = 0;
  // Parsing stops at the first character that is not part of the number, so "12.5 [wing_span]"
  // gives 12.5. Without a number value keeps its 0.
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

// Folder names are kept in 40 characters and used inside program paths.
bool usable_folder_name(std::string_view name, const char* kind) {
  // The strict comparison leaves room for the terminating zero in the slot.
  if (name.size() < scene_proxie::index_name_size && name.find_first_of("\\*?") == std::string_view::npos) return true;
  g_app.log_message("Skipped the %s folder %.200s: names are limited to 39 characters without \\ * ?", kind,
                    std::string(name).c_str());
  return false;
}

// Clears the whole slot first, so a shorter name leaves no tail of the previous one, and cuts
// longer names so that a terminating zero remains.
void copy_name(char (&slot)[scene_proxie::index_name_size], std::string_view name) {
  std::memset(slot, 0, sizeof slot);
  std::memcpy(slot, name.data(), std::min(name.size(), sizeof slot - 1));
}

bool blank_line(const char* line) {
  for (; *line; ++line)
    if (*line != ' ' && *line != '\t' && *line != '\r' && *line != '\n') return false;
  return true;
}

// Type words in the order they are tested: the first one contained in the line wins, so the
// longer words come before the words they contain ("hang_glider" before "glider").
constexpr const char* type_words[] = {"hang_glider", "para_glider", "ultra_light", "glider",     "airplane",
                                      "trike",       "paraplane",   "autogyro",    "helicopter", "auto",
                                      "boat",        "sub",         "balloon",     "quad_rotor"};

}  // namespace

// Equal extents compare false both ways, and the stable sort then keeps them in folder order.
bool compare_extent_desc(const index_extent& a, const index_extent& b) { return a.extent > b.extent; }

// The code is the word's position in type_words plus one, so "hang_glider" gives 1 and "glider" 4,
// while 0 means no known word. Reordering the list therefore changes the codes as well as the
// matching.
int scene_proxie::vehicle_type_code(std::string_view line) {
  for (int i = 0; i < static_cast<int>(std::size(type_words)); ++i)
    if (line.find(type_words[i]) != std::string_view::npos) return i + 1;
  return 0;
}

// Rebuilds the scenery arrays from the folders on disk. Entries are numbered in the order the
// folders are listed, and scenery_order is a separate list of those numbers sorted by extent, so
// the arrays themselves are never rearranged.
void scene_proxie::index_sceneries() {
  scenery_count = 0;
  std::memset(scenery_order, 0, sizeof scenery_order);
  std::memset(scenery_names, 0, sizeof scenery_names);
  std::memset(scenery_left, 0, sizeof scenery_left);
  std::memset(scenery_lower, 0, sizeof scenery_lower);
  std::memset(scenery_right, 0, sizeof scenery_right);
  std::memset(scenery_upper, 0, sizeof scenery_upper);

  for (const auto& e : platform::list_matches("scenery\\*")) {
    if (scenery_count >= scenery_capacity) break;
    if (!e.directory || !usable_folder_name(e.name, "scenery")) continue;
    const std::string folder = "scenery\\" + e.name;
    std::string bin = folder + "\\*.bin", header = folder + "\\*.hdr";
    // Both an elevation file and a header have to be present before a folder is given a slot of
    // its own here.
    if (!g_file_util.file_exists(bin) || !g_file_util.file_exists(header)) {
      // Only a folder with an older description is an older scenery; any other is left alone,
      // with one line a run rather than one a re-index.
      if (std::string description = folder + "\\scenery.ini"; !g_file_util.file_exists(description, ".cfg")) {
        if (std::find(sceneries_left_alone.begin(), sceneries_left_alone.end(), e.name) == sceneries_left_alone.end()) {
          sceneries_left_alone.push_back(e.name);
          g_app.log_message("Scenery [%s] has no elevation data and no scenery.cfg or scenery.ini: left alone",
                            e.name.c_str());
        }
        continue;
      }
      // An older scenery: indexed by its import when that converts it.
      if (import_older_scenery)
        import_older_scenery(e.name, true);
      else
        g_app.log_message("Scenery [%s] has no elevation data: an older scenery, not indexed", e.name.c_str());
      continue;
    }
    // The slot is taken before the header is read, so a scenery whose header cannot be read is
    // still listed, with all four bounds at 0.
    const int i = scenery_count++;
    copy_name(scenery_names[i], e.name);
    g_file_util.complete_wildcard(header);
    std::string text;
    const auto native = g_file_util.resolve(header);
    if (native && read_file_bounded(*native, file_limits::elevation_header, text)) {
      range_tally held(native->c_str());
      for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // The last line may lack a newline; it then ends at the end of the text, and moving at
        // past that ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = line.find('=');
        // Lines without an equals sign carry no value and are passed over.
        if (eq == std::string::npos) continue;
        const float value = leading_number(line.c_str() + eq + 1);
        // A box beyond the globe would hold every place.
        auto take = [&](const char* key, const value_range& range, float& bound) {
          // The key may stand anywhere in the line. A key that never appears leaves its bound at
          // the 0 set by the clearing above.
          if (line.find(key) == std::string::npos) return;
          bound = value;
          held.hold(bound, range, 0);
        };
        take("left_map_x", ranges::longitude, scenery_left[i]);
        take("lower_map_y", ranges::latitude, scenery_lower[i]);
        take("right_map_x", ranges::longitude, scenery_right[i]);
        take("upper_map_y", ranges::latitude, scenery_upper[i]);
      }
    }
    std::string description = folder + "\\scenery.ini";
    if (g_file_util.file_exists(description, ".cfg")) {
      if (import_older_scenery)
        import_older_scenery(e.name, false);
      else
        g_app.log_message("Scenery [%s] keeps older description files: not converted", e.name.c_str());
    }
  }

  std::vector<index_extent> order;
  // Extent here is the height of the box in degrees of latitude; its width plays no part in the
  // order.
  for (int i = 0; i < scenery_count; ++i) order.push_back({i, scenery_upper[i] - scenery_lower[i]});
  std::stable_sort(order.begin(), order.end(), compare_extent_desc);
  // Entries past scenery_count keep the 0 from the clearing, so readers must stop at the count.
  for (int k = 0; k < scenery_count; ++k) scenery_order[k] = order[static_cast<std::size_t>(k)].index;
}

// Returns the number of the best area counted from 1, or 0 when none is near enough. Among areas
// that contain the point, the one with the smallest north-south extent wins, and preferred decides
// only between equal extents.
int scene_proxie::find_scenery_area(float east, float north, int preferred) const {
  int best = -1;
  // An area that does not contain the point still counts if it is less than 0.1 degrees away; the
  // nearest such area is used until one that contains the point turns up.
  float best_distance = 0.1f, best_extent = 360.0f;
  for (int i = 0; i < scenery_count; ++i) {
    // The largest overshoot past any of the four edges, or 0 inside the box. A point 0.05 degrees
    // east of the right edge and within the latitudes gives 0.05.
    const float distance = std::max({scenery_left[i] - east, east - scenery_right[i], scenery_lower[i] - north,
                                     north - scenery_upper[i], 0.0f});
    const float extent = scenery_upper[i] - scenery_lower[i];
    // Lets the preferred area replace an equal one found earlier. If the preferred one came first,
    // nothing is needed, since a later equal extent does not displace it.
    const bool tie = best_distance == 0 && extent == best_extent && i + 1 == preferred;
    if ((distance == 0 && (extent < best_extent || tie)) || distance < best_distance) {
      best = i;
      best_distance = distance;
      best_extent = extent;
    }
  }
  return best + 1;
}

int scene_proxie::scenery_area_named(std::string_view name) const {
  // strnlen keeps the comparison inside the slot even if it holds no terminating zero. The match
  // is exact, including case, and the result counts from 1 as in find_scenery_area.
  for (int i = 0; i < std::min(scenery_count, scenery_capacity); ++i)
    if (name == std::string_view(scenery_names[i], strnlen(scenery_names[i], index_name_size))) return i + 1;
  return 0;
}

void scene_proxie::index_vehicles() {
  // The older folders are moved before the listing, so that the vehicles in them are found by the
  // same scan.
  g_file_util.move_folder("boats", "vehicles");
  g_file_util.move_folder("aircraft", "vehicles");
  vehicle_index_count = 0;
  for (const auto& e : platform::list_matches("vehicles\\*")) {
    // One entry stays free for a vehicle created while the program runs.
    if (vehicle_index_count >= vehicle_index_capacity - 1) break;
    if (e.directory) read_vehicle_summary(e.name);
  }
}

// Reads type, size and feature bits from the vehicle's vehicle.cfg into one index entry. The entry
// is written only after the file has been read, so a failure before that leaves an existing entry
// as it was.
bool scene_proxie::read_vehicle_summary(std::string_view name) {
  if (!usable_folder_name(name, "vehicle")) return false;
  // A vehicle made again under its name takes its old entry's place.
  int i = vehicle_index_count;
  for (int k = 0; k < vehicle_index_count && k < vehicle_index_capacity; ++k)
    if (strncasecmp(vehicle_index_name[k], std::string(name).c_str(), sizeof vehicle_index_name[k]) == 0) i = k;
  // Only a new name needs a free slot; a known one can be refreshed even when the index is full.
  if (i == vehicle_index_count && vehicle_index_count >= vehicle_index_capacity) {
    g_app.log_message("The vehicle index is full: [%s] not added", std::string(name).c_str());
    return false;
  }
  std::FILE* f = nullptr;
  if (auto native = g_file_util.resolve("vehicles\\" + std::string(name) + "\\vehicle.cfg"))
    f = std::fopen(native->c_str(), "rb");
  if (!f) {
    // An older vehicle: indexed by its import when that converts it.
    if (import_older_vehicle) return import_older_vehicle(name);
    g_app.log_message("Vehicle [%s] has no vehicle.cfg: an older vehicle, not indexed", std::string(name).c_str());
    return false;
  }
  // Settings that the file does not contain keep these zeros.
  int type = 0, flags = 0;
  float size = 0;
  // fgets takes at most 120 characters at a time, so a longer line arrives in pieces, and a tag is
  // matched only with the text in its own piece.
  char line[121];
  // A run of 100 blank lines ends the reading as the end of the file does; any other line starts
  // the count again.
  for (int empty_run = 0; empty_run < 100 && std::fgets(line, sizeof line, f);) {
    if (blank_line(line)) {
      ++empty_run;
      continue;
    }
    empty_run = 0;
    if (std::strstr(line, "[type]")) {
      // An unknown type word leaves the earlier type in place; of several known ones the last
      // counts.
      if (int code = vehicle_type_code(line)) type = code;
    }
    // Both tags feed the same field, and the number stands before the tag. If a file has both, the
    // later line wins.
    if (std::strstr(line, "[boat_length]") || std::strstr(line, "[wing_span]")) size = leading_number(line);
    if (std::strstr(line, "[has_sails]") && leading_number(line) > 0) flags |= vehicle_flag_sails;
    if (std::strstr(line, "[engine_type]")) {
      if (std::strstr(line, "amphib")) flags |= vehicle_flag_amphibious;
      if (std::strstr(line, "jet")) flags |= vehicle_flag_jet;
    }
    // The bit is set from two propellers upwards; a single one leaves it clear.
    if (std::strstr(line, "[num_props]") && leading_number(line) > 1) flags |= vehicle_flag_props;
  }
  std::fclose(f);
  vehicle_index_type[i] = type;
  vehicle_index_size[i] = size;
  vehicle_index_flags[i] = flags;
  copy_name(vehicle_index_name[i], name);
  // The count grows only for an appended entry. A replaced one keeps its position, so numbers
  // already handed out still fit.
  if (i == vehicle_index_count) ++vehicle_index_count;
  return true;
}
