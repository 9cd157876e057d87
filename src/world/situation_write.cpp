// The situation record written back to a file, in the line forms the reader takes.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"
#include "world/situation.h"
#include "world/situation_text.h"
#include "world/scene_proxie.h"

namespace situation_text {

// Formats into a fixed buffer first, then appends, so `out` grows by at most 255 characters and
// the line end.
void line(std::string& out, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, so a result of 300 is cut back to
  // the 255 characters the buffer really holds. A negative result, a formatting error, adds only
  // the line end.
  if (n > 0) out.append(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
  out += "\r\n";
}

// An empty name and one with single slashes pass; "@" is refused anywhere in the name, not only at
// its start.
bool name_reads_back(std::string_view name) {
  return name.find("//") == std::string_view::npos && name.find('@') == std::string_view::npos;
}

// The name is cut to 60 characters in the log, the path is given whole.
void log_unwritable_name(const std::string& path, const std::string& name) {
  g_app.log_message("Situation %s is not written: the name \"%.60s\" holds \"@\" or \"//\", which the file "
                    "cannot keep",
                    path.c_str(), name.c_str());
}

void header(std::string& out) {
  out += "\r\n// Quelmar Situation File\r\n\r\n";
}

void description(std::string& out, const char* notes, const std::string& scenery) {
  out += "@\r\n";
  if (notes) {
    // Text-mode line ends: a bare line feed becomes CR LF, a CR LF stays one.
    for (const char* p = notes; *p; ++p) {
      // Looks one character back, which the test for the first character keeps inside the text:
      // "a\nb" gains a CR, "a\r\nb" is copied as it is.
      if (*p == '\n' && (p == notes || p[-1] != '\r')) out += '\r';
      out += *p;
    }
    // Empty notes still count as notes: they give the "@" line and an empty line, not the scenery
    // sentence.
    out += "\r\n";
    return;
  }
  if (scenery.empty())
    out += "Saved in the global scenery\r\n\r\n";
  else
    out += "Saved in the " + scenery + " scenery\r\n\r\n";
}

std::string picture_path(const std::string& path) {
  const std::size_t n = path.size();
  // The length test comes first, since `end() - 4` would lie before the start of a shorter path.
  // Only the path's letters are lowered: "bay.TXT" gives "bay.jpg", "bay.sit" gives "bay.sit.jpg".
  if (n >= 4 && std::equal(path.end() - 4, path.end(), ".txt", [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
      }))
    return path.substr(0, n - 4) + ".jpg";
  return path + ".jpg";
}

}  // namespace situation_text

namespace {

// A name field as text: at most the field less its terminator.
std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size - 1)); }

}  // namespace

// Takes the scenery names from the global index; the overload below works with whichever index it
// is given.
bool situation::write(const char* path_name, const char* notes) { return write(path_name, notes, g_scene_proxie); }

// Builds the whole text in memory and touches the disk only at the end, so a refused name leaves
// an existing file as it was. The record itself changes on the way: path, display name and perhaps
// the camera position are set even when false is returned.
bool situation::write(const char* path_name, const char* notes, const scene_proxie& index) {
  using situation_text::line;
  // Copied before `path` is filled, because the caller may pass the record's own `path`, and
  // snprintf must not read from the buffer it writes. The copy also keeps the full name for the
  // write where `path` has to cut it.
  const std::string target = path_name ? path_name : "";
  std::snprintf(path, sizeof path, "%s", target.c_str());
  std::snprintf(display_name, sizeof display_name, "%s", file_title(path).c_str());

  std::string out;
  situation_text::header(out);
  // The clamped count bounds both the own-vehicle test and the vehicle loop, so a bad count cannot
  // index past the arrays.
  const int vehicles = std::clamp(vehicle_count, 0, max_vehicles);
  // The camera is saved at the own vehicle's place; without a valid own vehicle it keeps its own
  // position.
  if (own_index >= 0 && own_index < vehicles) {
    camera_east = vehicle_east[own_index];
    camera_north = vehicle_north[own_index];
  }
  // Every name goes through here: the first one the reader could not take back refuses the write.
  std::string refused;
  // Returns the text unchanged, so the building simply goes on after a bad name. An empty
  // `refused` can stand for "none", as a name that fails holds at least one character.
  auto name = [&](std::string text) {
    if (refused.empty() && !situation_text::name_reads_back(text)) refused = text;
    return text;
  };
  // A scenery the index does not hold is written as the file named it.
  std::string scenery = name(field(unindexed_scenery, name_size));
  // The index counts from 1: scenery 1 is `scenery_names[0]`, and 0 means none. The smaller of
  // count and capacity keeps the lookup inside the table.
  if (scenery.empty() && scenery_index > 0 &&
      scenery_index <= std::min(index.scenery_count, scene_proxie::scenery_capacity))
    scenery = name(field(index.scenery_names[scenery_index - 1], scene_proxie::index_name_size));
  // Without a name the line is left out, and the description at the end speaks of the global
  // scenery.
  if (!scenery.empty()) line(out, "%s\t[scenery_name]", scenery.c_str());

  line(out, "%8.6f\t[camera_east]", camera_east);
  line(out, "%8.6f\t[camera_north]", camera_north);
  if (chase_view) line(out, "%f\t[chase_dist]", chase_dist);
  line(out, "%4.2f\t[camera_alt]", camera_alt);
  line(out, "%4.2f\t[camera_beta]", camera_beta);
  line(out, "%4.2f\t[camera_alfa]", camera_alfa);
  out += "\r\n";

  line(out, "%4.2f\t[time_of_day]", time_of_day);
  line(out, "%4.2f\t[time_offset]", time_offset);
  line(out, "%d\t[daylight_saving]", daylight_saving);
  line(out, "%4.2f\t[fog_alt]", fog_alt);
  line(out, "%4.2f\t[cloud_base]", cloud_base);
  line(out, "%4.2f\t[low_clouds]", low_clouds);
  line(out, "%4.2f\t[fog_air]", fog_air);
  line(out, "%4.2f\t[wind_speed]", wind_speed);
  line(out, "%4.2f\t[wind_beta]", wind_beta);
  // An unset colour or precipitation (-1) would read back as 0: such lines are left out, so
  // that the field stays unset.
  const struct {
    std::int32_t value;
    const char* form;
    float scale;
  } scaled[] = {{sea_r, "%4.2f\t[sea_r]", 255},
                {sea_g, "%4.2f\t[sea_g]", 255},
                {sea_b, "%4.2f\t[sea_b]", 255}};
  // Colours go out as fractions of 255: 51 is written as 0.20.
  for (const auto& s : scaled)
    if (has_index(s.value)) line(out, s.form, static_cast<double>(static_cast<float>(s.value) / s.scale));
  line(out, "%4.2f\t[wave_height]", wave_height);
  line(out, "%4.2f\t[k_bump]", k_bump);
  line(out, "%4.2f\t[k_swell]", k_swell);
  line(out, "%4.2f\t[tide_alt]", tide_alt);
  line(out, "%4.2f\t[tide_amp]", tide_amp);
  const struct {
    std::int32_t value;
    const char* form;
  } levels[] = {{rain_level, "%4.2f\t[rain]"}, {hail_level, "%4.2f\t[hail]"}, {snow_level, "%4.2f\t[snow]"}};
  // Levels go out as fractions of 1024: 512 is written as 0.50. Thunder below is written as the
  // whole number it is.
  for (const auto& l : levels)
    if (has_index(l.value)) line(out, l.form, static_cast<double>(static_cast<float>(l.value) / 1024.0f));
  line(out, "%d\t[thunder]", thunder_level);
  out += "\r\n";

  for (int i = 0; i < vehicles; ++i) {
    line(out, "%s\t[vehicle_name]", name(field(vehicle_name[i], name_size)).c_str());
    line(out, "%8.6f\t[vehicle_east]", vehicle_east[i]);
    line(out, "%8.6f\t[vehicle_north]", vehicle_north[i]);
    line(out, "%4.2f\t[vehicle_alt]", vehicle_alt[i]);
    line(out, "%4.2f\t[vehicle_beta]", vehicle_beta[i]);
    // At most one vehicle gets this line, and none does when `own_index` is outside the written
    // vehicles.
    if (i == own_index) line(out, "%d\t[vehicle_own]", 1);
    // Clamped like the vehicle count, so the loop stays within the vehicle's waypoints.
    const int waypoints = std::clamp(waypoint_count[i], 0, max_waypoints);
    for (int k = 0; k < waypoints; ++k) {
      const vec3& p = vehicle_waypoint[i][k];
      line(out, "%8.6f\t%8.6f\t%8.6f\t[vehicle_waypoint]", p.x, p.y, p.z);
    }
    const struct {
      std::int32_t value;
      const char* form;
    } flags[] = {{vehicle_next_waypoint[i], "%d\t[vehicle_next_waypoint]"},
                 {vehicle_is_broken[i], "%d\t[vehicle_is_broken]"},
                 {vehicle_dock_flags[i], "%d\t[vehicle_dock_flags]"},
                 {vehicle_auto_flags[i], "%d\t[vehicle_auto_flags]"},
                 {vehicle_light_flags[i], "%d\t[vehicle_light_flags]"}};
    // Zero is left out for these five; the other flags below need their own test because 0 has a
    // meaning there.
    for (const auto& f : flags)
      if (f.value != 0) line(out, f.form, f.value);
    // Given as 0 (engine off, brakes off) is kept as such.
    if (has_index(vehicle_other_flags[i])) line(out, "%d\t[vehicle_other_flags]", vehicle_other_flags[i]);
    if (is_set(vehicle_rpm[i])) line(out, "%4.2f\t[vehicle_rpm]", vehicle_rpm[i]);
    const std::string script = name(field(vehicle_script[i], name_size));
    // A script takes precedence over a replay. The replay name is then not even checked, so it
    // cannot refuse a file it would not appear in.
    const std::string replay = script.empty() ? name(field(vehicle_replay[i], name_size)) : std::string();
    if (!script.empty()) {
      line(out, "%s\t[vehicle_script]", script.c_str());
      line(out, "%d\t[vehicle_script_pos]", vehicle_script_pos[i]);
    } else if (!replay.empty()) {
      line(out, "%s\t[vehicle_replay]", replay.c_str());
      line(out, "%d\t[vehicle_replay_pos]", vehicle_replay_pos[i]);
    }
    out += "\r\n";
  }
  // Must come last, as the "@" line ends the data. The notes need no name check for the same
  // reason: "//" or "@" in them comes after that line.
  situation_text::description(out, notes, scenery);

  // Tested before the path is resolved, so nothing on disk has been touched yet.
  if (!refused.empty()) {
    situation_text::log_unwritable_name(target, refused);
    return false;
  }
  // A path that cannot be resolved and a failed write end in the same log line; the `||` keeps an
  // empty result from being dereferenced.
  const auto native = g_file_util.resolve_for_writing(target);
  if (!native || !platform::write_whole_file(*native, out)) {
    g_app.log_message("Situation %s could not be written", target.c_str());
    return false;
  }
  return true;
}
