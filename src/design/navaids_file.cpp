// A scenery's "navaids.txt" written from the navigation database "tools\earth_nav.dat": the ADF
// beacons, VOR stations and ILS localisers strictly inside the scenery's bounds.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/import_scenery.h"
#include "platform/files.h"
#include "world/scene_proxie.h"

namespace {

constexpr const char* navigation_database = "tools\\earth_nav.dat";
constexpr std::size_t max_database_line = 2559;
constexpr int preamble_lines = 3;

// One record of the database. A field a line does not give keeps the previous line's value.
struct nav_record {
  long kind = 0;
  double latitude = 0, longitude = 0, elevation = 0, frequency = 0, range = 0, heading = 0;
  std::string id;

  void read(const char* line) {
    const char* at = line;
    char* end = nullptr;
    const long k = std::strtol(at, &end, 10);
    if (end == at) return;
    kind = k;
    at = end;
    for (double* field : {&latitude, &longitude, &elevation, &frequency, &range, &heading}) {
      const double v = std::strtod(at, &end);
      if (end == at) return;
      *field = v;
      at = end;
    }
    while (*at == ' ' || *at == '\t') ++at;
    const char* start = at;
    while (*at && *at != ' ' && *at != '\t' && *at != '\r' && *at != '\n') ++at;
    if (at > start) id.assign(start, at);
  }
};

// The next line of at most 2559 characters (its end dropped) into `line`; `too_long` when the
// line was longer (what was left of it is skipped). False at the end of the file.
bool next_line(std::FILE* f, char (&line)[max_database_line + 1], bool& too_long) {
  too_long = false;
  if (!std::fgets(line, sizeof line, f)) return false;
  const std::size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') return true;
  if (n < max_database_line) return true;  // the last line, without its end
  int c = 0;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
  }
  too_long = true;
  return true;
}

}  // namespace

bool write_navaids_file(scene_proxie& world, float west, float east, float north, float south) {
  const std::string output = "scenery\\" + world.scenery_name + "\\navaids.txt";
  const auto database = g_file_util.resolve(navigation_database);
  std::FILE* f = database ? std::fopen(database->c_str(), "rb") : nullptr;
  if (!f) {
    // No file is written, so that a database installed later still fills it.
    g_app.log_message("Navaids: %s is missing: %s is not written", navigation_database, output.c_str());
    return false;
  }
  std::string out =
      "// Rovance - NavAids File \r\n"
      "// \r\n"
      "// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \r\n"
      "// ----\t----\t----\t----\t-----\t---\t----- \r\n"
      "\r\n";
  char line[max_database_line + 1];
  bool too_long = false;
  for (int i = 0; i < preamble_lines && next_line(f, line, too_long); ++i) {
  }
  nav_record r;
  int long_lines = 0, off_globe = 0;
  while (next_line(f, line, too_long)) {
    if (too_long) {
      ++long_lines;
      continue;
    }
    r.read(line);
    // Only beacons, VORs and localisers are written; the other kinds are passed over before their
    // numbers are checked (a glide slope's heading carries its angle: 300349 is 3 degrees on 349).
    if (r.kind != 2 && r.kind != 3 && r.kind != 4 && r.kind != 12) continue;
    if (!std::isfinite(r.latitude) || !std::isfinite(r.longitude) || !std::isfinite(r.frequency) ||
        !std::isfinite(r.heading) || std::fabs(r.latitude) > 90 || std::fabs(r.longitude) > 180 ||
        std::fabs(r.frequency) > 1e6 || std::fabs(r.heading) > 360) {
      ++off_globe;
      continue;
    }
    if (!(west < r.longitude && r.longitude < east && south < r.latitude && r.latitude < north)) continue;
    char buf[max_database_line + 128];
    const char* id = r.id.c_str();
    if (r.kind == 2)
      std::snprintf(buf, sizeof buf, "ADF\t%s\t%5.2f\t%8.6f\t%8.6f\t0\t100000\r\n", id, r.frequency, r.longitude,
                    r.latitude);
    else if (r.kind == 3)
      std::snprintf(buf, sizeof buf, "VOR\t%s\t%5.2f\t%8.6f\t%8.6f\t0\t100000\r\n", id, r.frequency * 0.01,
                    r.longitude, r.latitude);
    else if (r.kind == 4 || r.kind == 12)
      std::snprintf(buf, sizeof buf, "ILS\t%s\t%5.2f\t%8.6f\t%8.6f\t%5.2f\t100000\r\n", id, r.frequency * 0.01,
                    r.longitude, r.latitude, r.heading);
    else
      continue;
    out += buf;
  }
  std::fclose(f);
  if (long_lines)
    g_app.log_message("Navaids: %d lines of %s are longer than %zu characters and are skipped", long_lines,
                      navigation_database, max_database_line);
  if (off_globe)
    g_app.log_message("Navaids: %d stations of %s lie off the globe or hold numbers out of range and are skipped", off_globe,
                      navigation_database);
  const auto native = g_file_util.resolve_for_writing(output);
  if (!native || !platform::write_whole_file(*native, out)) {
    g_app.log_message("Navaids: %s cannot be written", output.c_str());
    return false;
  }
  return true;
}
