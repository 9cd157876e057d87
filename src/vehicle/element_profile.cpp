// The thrust profile of a vehicle's motors: "profile.csv", a header line and then 21 rows
// "throttle, factor" for the throttles -1, -0.9 ... 1. The profile lives on the root; the water
// and propeller laws scale their thrust by the factor of their throttle.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "vehicle/element.h"

namespace {

// A row's line holds fewer characters than this (the chart window writes "%4.2f, %4.2f").
constexpr int line_limit = 120;
// A profile is a few kilobytes; what lies beyond this is not one.
constexpr long read_limit = 65536;
// Both columns are throttles and thrust factors: a factor beyond ten times the law's own thrust
// is no propeller's.
constexpr float largest_value = 10;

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
  if (!source) source = "profile";
  long budget = read_limit;
  char line[line_limit];
  line_result r = read_line(in, line, budget);  // the header
  if (r == line_result::cut) r = line_result::end;
  int missing = 0;
  for (int i = 0; i < profile_rows; ++i) {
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
    profile_speed[i] = speed;
    profile_thrust[i] = factor;
  }
  if (missing > 0) g_app.log_message("%.200s: %d of %d rows missing, kept as they were", source, missing, profile_rows);
  has_profile = true;
}
