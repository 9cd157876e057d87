// What every chart of the program shares, the chart plotter's and the scenery map windows': the
// view of the globe on a pad (its centre, zoom and the scales between degrees and window units),
// the zoom steps, the scale bar with the wind rose, and the readers of a scenery's locations,
// titles and runways files.
//
// Window units are overlay units in the chart window's frame; the pad is the rectangle the chart
// fills. Longitudes are drawn at 0.75 of the latitudes' scale, the overlay's 4:3 correction.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "navigation/nav_scene.h"

class draw_2d;

struct geo_point {
  float east = 0, north = 0;  // degrees
};
struct window_point {
  float x = 0, y = 0;
};
struct pad_extent {
  float w = 0, h = 0;
};

class chart_view {
 public:
  static constexpr float min_zoom = 1, max_zoom = 1000000;
  static constexpr float zoom_in_factor = 1.25f, zoom_out_factor = 0.75f;

  // Window units of a geographic point.
  window_point geo_to_window(float east, float north) const;
  // The geographic point of a pad cursor (offsets from the pad's lower-left corner); the centre
  // while the pad has no size.
  geo_point pad_to_geo(float px, float py) const;
  // Scales and pad geometry from the pad rectangle.
  void update_scales(float left, float bottom, float right, float top);
  // The same for the pad the view already has (after a zoom or a move).
  void update_scales();
  // What the pad shows, in degrees.
  geo_box view_bounds() const;
  // One step in or out, held to 1 .. 1e6, then the scales.
  void zoom_in();
  void zoom_out();
  // The pad's edges.
  float pad_left() const { return pad_centre.x - pad_half.w; }
  float pad_right() const { return pad_centre.x + pad_half.w; }
  float pad_bottom() const { return pad_centre.y - pad_half.h; }
  float pad_top() const { return pad_centre.y + pad_half.h; }

  float zoom = 1024;
  geo_point centre;
  float scale_x = 0;  // window units per degree of longitude
  float scale_y = 0;  // window units per degree of latitude
  window_point pad_centre;
  pad_extent pad_half;
};

// The zoom that fits an area of that latitude extent (degrees): 360 / max(extent, 1).
float base_zoom_for(float latitude_extent);

// The scale bar in the pad's lower right corner and the wind rose in its lower left: the wind
// blows toward `wind_direction` (radians from north) at `wind_speed` metres per second.
void draw_wind_and_scale(draw_2d& d, const chart_view& v, float wind_speed, float wind_direction);
// The wind rose alone, centred at (x, y), with its "Wind" box in knots below it.
void draw_wind_rose(draw_2d& d, float x, float y, float wind_speed, float wind_direction);
// The scale bar's length in nautical miles for `units_per_mile` window units a mile; 0 when the
// chart is zoomed so far out that no bar fits.
float scale_bar_miles(float units_per_mile);

// ---- the scenery's list files, read through the program's file access. A line whose east and
// north are both 0 ends a list; a line with a number that is missing, not finite or off its
// range (east within 180, north within 90 degrees) is skipped, and the file's first such line
// is logged. At most as many entries as the output holds are read. `whole`, when given, tells
// whether the list holds everything the file does: false after a skipped line, at capacity with
// lines left, with lines after the end mark, or for a file that could not be read whole; a file
// that is missing counts as whole (an empty list). Only a list read whole may replace its file.
struct chart_location {
  float east = 0, north = 0, heading = 0;  // heading in radians
};
struct chart_runway {
  float east = 0, north = 0, heading = 0, length = 0;  // radians, metres
};
constexpr int chart_title_size = 40;  // 39 characters and the terminator
using chart_title_text = std::array<char, chart_title_size>;

// Each returns the entries read; 0 for a missing file.
int read_chart_locations(const std::string& path, std::span<chart_location> out, bool* whole = nullptr);
int read_chart_runways(const std::string& path, std::span<chart_runway> out, bool* whole = nullptr);
// Titles: two numbers, then the text (leading blanks skipped, 80 characters read, 39 kept, control
// characters dropped).
int read_chart_titles(const std::string& path, std::span<chart_title_text> names, std::span<geo_point> positions,
                      bool* whole = nullptr);
// Beacons: one line each, "east<tab>north<tab>kind<tab>colour" with the colour in hexadecimal
// (the first 119 characters of a line are read).
struct chart_beacon {
  float east = 0, north = 0;
  std::int32_t kind = 0;
  std::uint32_t colour = 0;  // ARGB
};
int read_chart_beacons(const std::string& path, std::span<chart_beacon> out, bool* whole = nullptr);
// A title's name from a text: control characters dropped, cut at 39 characters, trailing blanks
// dropped.
void set_title_text(chart_title_text& name, std::string_view text);
