#include "navigation/chart_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "gui/draw_2d.h"
#include "navigation/nav_format.h"

namespace {

constexpr float degree = 0.017453292f;
constexpr float bar_lengths[] = {2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1, 0.5f, 0.2f};  // nautical miles
constexpr std::uint32_t white = 0xFFFFFFFF, black = 0xFF000000, bar_fill = 0x400080FF;
constexpr std::uint32_t rose_fill = 0x80FFFFFF, wind_arrow = 0x8000C0FF;
constexpr float runway_length_limit = 100000;  // metres
constexpr float heading_limit = 1000;          // radians: any angle a file sensibly holds

// ---- list files

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next number of a line: false when the word is missing or is not a whole finite number.
bool next_number(std::string_view line, std::size_t& at, float& out) {
  while (at < line.size() && is_blank(line[at])) ++at;
  const std::size_t start = at;
  while (at < line.size() && !is_blank(line[at])) ++at;
  if (start == at) return false;
  const char* first = line.data() + start;
  const char* last = line.data() + at;
  if (*first == '+') ++first;
  const auto r = std::from_chars(first, last, out);
  return r.ec == std::errc() && r.ptr == last && std::isfinite(out);
}

bool on_globe(float east, float north) { return std::fabs(east) <= 180 && std::fabs(north) <= 90; }

// What `take` answers for a line: go on, the list is full (the line is not taken) or it ended
// at this line.
enum class next { more, full, ended };

bool has_words(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") != std::string_view::npos; }

// Calls `take` with each line of the file until it answers full or ended. Lines `take` refuses
// as unreadable are counted; the first is logged with the file's name. `whole` as the readers
// describe it.
template <typename Take>
void read_lines(const std::string& path, bool* whole, Take take) {
  bool ignored = true;
  bool& all = whole ? *whole : ignored;
  all = true;
  const auto native = g_file_util.resolve(path);
  if (!native) return;
  std::string text;
  if (!read_file_bounded(*native, file_limits::scenery_list, text)) {
    all = false;
    g_app.log_message("Chart: %s cannot be read whole; its list stays empty", path.c_str());
    return;
  }
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
    all = false;  // what follows a zero byte is lost to the list
    text.resize(zero);
  }
  std::string_view rest(text);
  int line_number = 0;
  bool said = false;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    ++line_number;
    bool bad = false;
    const next n = take(line, bad);
    if (bad) {
      all = false;
      if (!said)
        g_app.log_message("Chart: %s line %d holds a number that is missing or out of range; such lines are skipped",
                          path.c_str(), line_number);
      said = true;
    }
    if (n == next::more) continue;
    if ((n == next::full && has_words(line)) || has_words(rest)) {
      all = false;
      // One line a file: a file with bad lines said so already.
      if (!said)
        g_app.log_message("Chart: %s holds lines after line %d that the list leaves out", path.c_str(),
                        n == next::full ? line_number - 1 : line_number);
    }
    return;
  }
}

// What a line of a list holds.
enum class entry { place, end, skip };

// Reads `n` numbers of a line into `v`: the list's end (east and north both 0), a place, or a line
// to skip: a blank one, or (`bad`) one of fewer numbers, one that is not finite or a place off
// the globe.
entry read_entry(std::string_view line, std::size_t& at, float* v, int n, bool& bad) {
  if (line.find_first_not_of(" \t\r\v\f") == std::string_view::npos) return entry::skip;
  for (int i = 0; i < n; ++i)
    if (!next_number(line, at, v[i])) {
      bad = true;
      return entry::skip;
    }
  if (v[0] == 0 && v[1] == 0) return entry::end;
  bad = !on_globe(v[0], v[1]);
  return bad ? entry::skip : entry::place;
}

}  // namespace

// ---------------------------------------------------------------- the view

window_point chart_view::geo_to_window(float east, float north) const {
  return {(east - centre.east) * scale_x + pad_centre.x, (north - centre.north) * scale_y + pad_centre.y};
}

geo_point chart_view::pad_to_geo(float px, float py) const {
  if (scale_x == 0 || scale_y == 0) return centre;
  return {(px - pad_half.w) / scale_x + centre.east, (py - pad_half.h) / scale_y + centre.north};
}

void chart_view::update_scales(float left, float bottom, float right, float top) {
  scale_x = zoom * 0.75f * (right - left) / 360;
  scale_y = (top - bottom) * zoom / 360;
  pad_centre = {0.5f * (left + right), 0.5f * (bottom + top)};
  pad_half = {0.5f * (right - left), 0.5f * (top - bottom)};
}

void chart_view::update_scales() { update_scales(pad_left(), pad_bottom(), pad_right(), pad_top()); }

geo_box chart_view::view_bounds() const {
  geo_box b;
  const float dx = scale_x != 0 ? pad_half.w / scale_x : 0, dy = scale_y != 0 ? pad_half.h / scale_y : 0;
  b.west = centre.east - dx;
  b.east = centre.east + dx;
  b.south = centre.north - dy;
  b.north = centre.north + dy;
  return b;
}

void chart_view::zoom_in() {
  zoom = std::min(zoom * zoom_in_factor, max_zoom);
  update_scales();
}

void chart_view::zoom_out() {
  zoom = std::max(zoom * zoom_out_factor, min_zoom);
  update_scales();
}

float base_zoom_for(float latitude_extent) {
  return 360 / (latitude_extent > 1 ? latitude_extent : 1);  // not a number fits as one degree
}

// ---------------------------------------------------------------- scale bar and wind rose

float scale_bar_miles(float units_per_mile) {
  for (float n : bar_lengths)
    if (n * units_per_mile < 0.4f) return n;
  return 0.1f * units_per_mile < 1.5f ? 0.1f : 0.0f;
}

void draw_wind_and_scale(draw_2d& d, const chart_view& v, float wind_speed, float wind_direction) {
  const float k = 2 * v.pad_half.w * v.zoom / (21600 * std::max(std::cos(v.centre.north * degree), 0.01f));
  const float miles = scale_bar_miles(k);
  const float right = v.pad_right(), bottom = v.pad_bottom();
  if (miles > 0) {
    const float x1 = right - miles * k - 0.05f, y1 = bottom + 0.02f, x2 = right - 0.05f, y2 = bottom + 0.1f;
    d.fill_rect(x1, y1, x2, y2, bar_fill);
    d.draw_rect(x1, y1, x2, y2, white);
    char label[32];
    if (miles < 1)
      std::snprintf(label, sizeof label, "%3.1f nm", static_cast<double>(miles));
    else
      std::snprintf(label, sizeof label, "%d nm", static_cast<int>(miles));
    d.draw_text_box_rgba(x1, y1, x2, y2, label, 1, 1, 1, 1, false, text_flag::centre);
  }
  draw_wind_rose(d, v.pad_left() + 0.18f, bottom + 0.2f, wind_speed, wind_direction);
}

void draw_wind_rose(draw_2d& d, float x, float y, float wind_speed, float wind_direction) {
  d.fill_circle(x, y, 0.08f, rose_fill, 18, 0, 0.75f);
  d.draw_circle(x, y, 0.08f, black, 18, 0, 0.75f);
  d.fill_chevron(x, y, 0.05f, 1, -wind_direction, wind_arrow);
  d.draw_chevron(x, y, 0.05f, 1, -wind_direction, black);
  d.fill_rect(x - 0.15f, y - 0.18f, x + 0.15f, y - 0.1f, bar_fill);
  d.draw_rect(x - 0.15f, y - 0.18f, x + 0.15f, y - 0.1f, white);
  char wind[32];
  const float knots = std::isfinite(wind_speed) ? wind_speed * nav::knots_per_metre_second : 0.0f;
  std::snprintf(wind, sizeof wind, "Wind %3.1f", static_cast<double>(std::clamp(knots, -9999.0f, 9999.0f)));
  d.draw_text_box_rgba(x - 0.15f, y - 0.18f, x + 0.15f, y - 0.1f, wind, 1, 1, 1, 1, false, text_flag::centre);
}

// ---------------------------------------------------------------- list files

int read_chart_locations(const std::string& path, std::span<chart_location> out, bool* whole) {
  int count = 0;
  read_lines(path, whole, [&](std::string_view line, bool& bad) {
    if (count >= static_cast<int>(out.size())) return next::full;
    float v[3];
    std::size_t at = 0;
    const entry e = read_entry(line, at, v, 3, bad);
    if (e != entry::place) return e == entry::skip ? next::more : next::ended;
    if (std::fabs(v[2]) > heading_limit) {
      bad = true;
      return next::more;
    }
    out[static_cast<std::size_t>(count++)] = {v[0], v[1], v[2]};
    return next::more;
  });
  return count;
}

int read_chart_runways(const std::string& path, std::span<chart_runway> out, bool* whole) {
  int count = 0;
  read_lines(path, whole, [&](std::string_view line, bool& bad) {
    if (count >= static_cast<int>(out.size())) return next::full;
    float v[4];
    std::size_t at = 0;
    const entry e = read_entry(line, at, v, 4, bad);
    if (e != entry::place) return e == entry::skip ? next::more : next::ended;
    if (std::fabs(v[2]) > heading_limit || v[3] < 0 || v[3] > runway_length_limit) {
      bad = true;
      return next::more;
    }
    out[static_cast<std::size_t>(count++)] = {v[0], v[1], v[2], v[3]};
    return next::more;
  });
  return count;
}

int read_chart_titles(const std::string& path, std::span<chart_title_text> names, std::span<geo_point> positions,
                      bool* whole) {
  const int capacity = static_cast<int>(std::min(names.size(), positions.size()));
  int count = 0;
  read_lines(path, whole, [&](std::string_view line, bool& bad) {
    if (count >= capacity) return next::full;
    float v[2];
    std::size_t at = 0;
    const entry e = read_entry(line, at, v, 2, bad);
    if (e != entry::place) return e == entry::skip ? next::more : next::ended;
    while (at < line.size() && is_blank(line[at])) ++at;
    // Up to 80 characters of the text are read, and 39 of them kept.
    set_title_text(names[static_cast<std::size_t>(count)], line.substr(at, 80));
    positions[static_cast<std::size_t>(count)] = {v[0], v[1]};
    ++count;
    return next::more;
  });
  return count;
}

void set_title_text(chart_title_text& name, std::string_view text) {
  name.fill(0);
  std::size_t n = 0;
  for (const char c : text) {
    if (n + 1 >= name.size()) break;
    // Control characters (line breaks among them) would split the line the name is written on.
    if (static_cast<unsigned char>(c) < 32 || c == 127) continue;
    name[n++] = c;
  }
  while (n > 0 && name[n - 1] == ' ') name[--n] = 0;
}

int read_chart_beacons(const std::string& path, std::span<chart_beacon> out, bool* whole) {
  int count = 0;
  read_lines(path, whole, [&](std::string_view line, bool& bad) {
    if (count >= static_cast<int>(out.size())) return next::full;
    if (!has_words(line)) return next::more;
    char buffer[120] = {};
    std::memcpy(buffer, line.data(), std::min(line.size(), sizeof buffer - 1));
    float east = 0, north = 0;
    int kind = 0;
    unsigned colour = 0;
    if (std::sscanf(buffer, "%f\t%f\t%d\t%x", &east, &north, &kind, &colour) != 4 || !std::isfinite(east) ||
        !std::isfinite(north)) {
      bad = true;
      return next::more;
    }
    if (east == 0 && north == 0) return next::ended;
    if (!on_globe(east, north)) {
      bad = true;
      return next::more;
    }
    out[static_cast<std::size_t>(count++)] = {east, north, kind, colour};
    return next::more;
  });
  return count;
}
