// The thrust profile of a vehicle's motors: "profile.csv", a header line and then 21 rows
// "throttle, factor" for the throttles -1, -0.9 ... 1. The profile lives on the root; the water
// and propeller laws scale their thrust by the factor of their throttle.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/thrust_profile.h"

static_assert(thrust_profile::points == element::profile_rows && thrust_profile::points <= element::table_size);

namespace {

// A row's line holds fewer characters than this (the chart window writes "%4.2f, %4.2f").
constexpr int line_limit = 120;
// A profile is a few kilobytes; what lies beyond this is not one.
constexpr long read_limit = 65536;
// Both columns are throttles and thrust factors: a factor beyond ten times the law's own thrust
// is no propeller's.
constexpr float largest_value = thrust_profile::limit;

enum class line_result { read, too_long, cut, end };

// One line without its end (LF or CR LF) into `out`; a longer line is read to its end and kept
// out. `budget` counts the bytes the file may still give.
line_result read_line(std::FILE* in, char (&out)[line_limit], long& budget) {
  int length = 0;
  bool any = false;
  for (;;) {
    if (budget <= 0) return any ? line_result::cut : line_result::end;
    const int c = std::fgetc(in);
    if (c == EOF) break;
    --budget;
    any = true;
    if (c == '\n') break;
    if (length < line_limit) out[length] = static_cast<char>(c);
    ++length;
  }
  if (!any) return line_result::end;
  if (length > 0 && length <= line_limit && out[length - 1] == '\r') --length;
  if (length >= line_limit) return line_result::too_long;
  out[length] = '\0';
  return line_result::read;
}

bool usable(float v) { return std::isfinite(v) && std::fabs(v) <= largest_value; }

}  // namespace

void thrust_profile::reset() {
  for (int i = 0; i < points; ++i) {
    throttle[i] = static_cast<float>(i - 10) / 10;
    efficiency[i] = 1;
  }
}

void read_thrust_profile(std::FILE* in, const char* source, thrust_profile& t) {
  if (!source) source = "profile";
  long budget = read_limit;
  char line[line_limit];
  line_result r = read_line(in, line, budget);  // the header
  if (r == line_result::cut) r = line_result::end;
  int missing = 0;
  for (int i = 0; i < thrust_profile::points; ++i) {
    if (r != line_result::end) r = read_line(in, line, budget);
    if (r == line_result::cut) {
      g_app.log_message("%.200s: read no further than %ld bytes", source, read_limit);
      r = line_result::end;
    }
    if (r == line_result::end) {
      ++missing;
      continue;
    }
    if (r == line_result::too_long) {
      g_app.log_message("%.200s: row %d is %d characters or longer, kept as it was", source, i + 1, line_limit);
      continue;
    }
    float speed = 0, factor = 0;
    if (std::sscanf(line, "%f, %f", &speed, &factor) != 2) {
      g_app.log_message("%.200s: row %d does not read as two numbers, kept as it was", source, i + 1);
      continue;
    }
    if (!usable(speed) || !usable(factor)) {
      g_app.log_message("%.200s: row %d holds a value outside -%g..%g, kept as it was", source, i + 1,
                        static_cast<double>(largest_value), static_cast<double>(largest_value));
      continue;
    }
    t.throttle[i] = speed;
    t.efficiency[i] = factor;
  }
  if (missing > 0)
    g_app.log_message("%.200s: %d of %d rows missing, kept as they were", source, missing, thrust_profile::points);
}

bool load_thrust_profile(const char* path, thrust_profile& t) {
  std::FILE* in = nullptr;
  if (path) {
    if (const auto native = g_file_util.resolve(path)) in = std::fopen(native->c_str(), "rb");
  }
  if (!in) return false;
  read_thrust_profile(in, path, t);
  std::fclose(in);
  return true;
}

std::string thrust_profile_text(const thrust_profile& t) {
  std::string text = "Throttle, Efficiency\n";
  for (int i = 0; i < thrust_profile::points; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%4.2f, %4.2f\n", static_cast<double>(t.throttle[i]),
                  static_cast<double>(t.efficiency[i]));
    text += row;
  }
  return text;
}

bool save_thrust_profile(const char* path, const thrust_profile& t) {
  if (!path || !platform::write_whole_file(path, thrust_profile_text(t))) {
    g_app.log_message("%.200s could not be written", path ? path : "profile.csv");
    return false;
  }
  return true;
}

bool element::load_profile(const char* path) {
  std::FILE* in = nullptr;
  if (path) {
    if (const auto native = g_file_util.resolve(path)) in = std::fopen(native->c_str(), "rb");
  }
  if (!in) {
    has_profile = false;
    return false;
  }
  read_profile(in, path);
  std::fclose(in);
  return true;
}

void element::read_profile(std::FILE* in, const char* source) {
  thrust_profile t;
  for (int i = 0; i < thrust_profile::points; ++i) {
    t.throttle[i] = profile_speed[i];
    t.efficiency[i] = profile_thrust[i];
  }
  read_thrust_profile(in, source, t);
  for (int i = 0; i < thrust_profile::points; ++i) {
    profile_speed[i] = t.throttle[i];
    profile_thrust[i] = t.efficiency[i];
  }
  has_profile = true;
}
