/*
 * Draws the instruments laid over the view, the g tint and the reference grid, keeping the
 * arithmetic in small functions that touch no device. draw_camera_info runs first through
 * draw_levers, whose returned row factor places both the scope and the information box above it,
 * so these move together when the vehicle changes. Within an instrument the calls go back to
 * front: panel, moving part, then outline or index line. Values that are not finite cost only the
 * part they would move, while the panels stay. No state is kept between calls.
 */
#include "gui/camera_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace camera_overlay {
namespace {

constexpr float two_pi = 2.0f * pi;
constexpr std::uint32_t text_white = 0xFFFFFFFF;

bool finite(float v) { return std::isfinite(v); }

// Sorts the corners first, because a mark's length may be negative: a stick at -0.5 puts x2 left
// of x1.
void fill_band(draw_2d& d, float x1, float y1, float x2, float y2, std::uint32_t c) {
  d.fill_rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), c);
}

// A lever box: blue, the white mark, the white outline. A mark whose length is not a number is
// left out.
enum class mark { centred_vertical, bottom_vertical, centred_horizontal };
void lever(draw_2d& d, float x1, float y1, float x2, float y2, mark m, float length) {
  d.fill_rect(x1, y1, x2, y2, panel_blue);
  if (finite(length)) {
    // A mark near zero would shrink to nothing, so it becomes a bar 0.02 thick; a boat's throttle
    // at neutral 0.5 gives length 0 and still shows.
    const bool tiny = std::fabs(length) < 0.02f;
    const float cx = 0.5f * (x1 + x2), cy = 0.5f * (y1 + y2);
    switch (m) {
      case mark::centred_vertical:
        if (tiny) fill_band(d, x1, cy - 0.01f, x2, cy + 0.01f, line_white);
        else fill_band(d, x1, cy, x2, cy + length, line_white);
        break;
      case mark::bottom_vertical:
        fill_band(d, x1, y1, x2, y1 + (tiny ? 0.02f : length), line_white);
        break;
      case mark::centred_horizontal:
        if (tiny) fill_band(d, cx - 0.01f, y1, cx + 0.01f, y2, line_white);
        else fill_band(d, cx, y1, cx + length, y2, line_white);
        break;
    }
  }
  d.draw_rect(x1, y1, x2, y2, line_white);
}

// Draws the levers and returns the scope's row factor.
float draw_levers(draw_2d& d, const camera_info& c) {
  // Without a vehicle there are no levers, and the scope drops into their place.
  if (!c.vehicle) return scope_row_factor(nullptr);
  const levers& v = *c.vehicle;
  const float W = c.half_width, H = c.half_height;
  const bool boat = v.type == boat_type;
  // Each row holds the box's left and right edges as fractions of W, then the throttle shown in
  // it.
  const float throttles[2][3] = {{0.96f, 0.99f, v.throttle_left}, {0.76f, 0.79f, v.throttle_right}};
  for (const auto& t : throttles) {
    // The box is 0.2 H high, so full throttle gives 0.2 H * (1 - 0.5) = 0.1 H and reaches from the
    // middle at -0.85 H exactly to the top at -0.75 H.
    if (boat) lever(d, t[0] * W, -0.95f * H, t[1] * W, -0.75f * H, mark::centred_vertical, 0.2f * H * (t[2] - 0.5f));
    else lever(d, t[0] * W, -0.95f * H, t[1] * W, -0.75f * H, mark::bottom_vertical, 0.2f * H * t[2]);
  }
  if (boat) {
    // Boats show stick_x alone, in a low box whose half width of 0.075 W is the mark's length at
    // full deflection.
    lever(d, 0.8f * W, -0.95f * H, 0.95f * W, -0.89f * H, mark::centred_horizontal, 0.075f * W * v.stick_x);
    return scope_row_factor(&v);
  }
  const float x1 = 0.8f * W, x2 = 0.95f * W, y1 = -0.95f * H, y2 = -0.75f * H;
  const float cx = 0.875f * W, cy = -0.85f * H;
  d.fill_rect(x1, y1, x2, y2, panel_blue);
  // The two stick axes are checked separately, so one bad axis still leaves the other's bar.
  // Together the bars form a cross centred on (cx, cy), and full deflection puts a bar's centre
  // line on the box's edge.
  if (finite(v.stick_x)) {
    const float sx = cx + 0.075f * W * v.stick_x;
    d.fill_rect(sx - 0.0075f, y1, sx + 0.0075f, y2, line_white);
  }
  if (finite(v.stick_y)) {
    const float sy = cy + 0.1f * H * v.stick_y;
    d.fill_rect(x1, sy - 0.01f, x2, sy + 0.01f, line_white);
  }
  d.draw_rect(x1, y1, x2, y2, line_white);
  lever(d, x1, -0.99f * H, x2, -0.96f * H, mark::centred_horizontal, 0.075f * W * v.rudder);
  return scope_row_factor(&v);
}

void text_box(draw_2d& d, float x1, float y1, float x2, float y2, const char* text) {
  d.draw_text_box_rgba(x1, y1, x2, y2, text, 1, 1, 1, 1, true, 1);
}

}  // namespace

// Truncates at each step: 13.51 hours gives 13, then 30.6 minutes gives 30, then 36 seconds or
// just under. Exactly 24 is accepted and reads 24:00:00. A size of 0 is allowed and writes
// nothing.
bool format_clock(char* out, std::size_t size, float hours) {
  if (size) out[0] = '\0';
  if (!finite(hours) || hours < 0 || hours > 24) return false;
  const int h = static_cast<int>(hours);
  const float minutes = 60.0f * (hours - static_cast<float>(h));
  const int m = static_cast<int>(minutes);
  const int s = static_cast<int>(60.0f * (minutes - static_cast<float>(m)));
  std::snprintf(out, size, "%02d:%02d:%02d", h, m, s);
  return true;
}

bool format_time(char* out, std::size_t size, float hours) {
  char clock[16];
  // Uses its own buffer so that a failed clock leaves the whole text empty rather than a bare
  // "Time".
  if (!format_clock(clock, sizeof clock, hours)) {
    if (size) out[0] = '\0';
    return false;
  }
  std::snprintf(out, size, "Time %s", clock);
  return true;
}

// -12.5 with 'N' and 'S' gives whole 12, m 30.0 and the text 12:30.000S. The sign shows only in
// the letter, and the digits are truncated, not rounded, so the minutes cannot come out as 60.
bool format_angle(char* out, std::size_t size, float degrees, char positive, char negative) {
  if (size) out[0] = '\0';
  if (!finite(degrees) || std::fabs(degrees) > 360.0f) return false;
  // Double keeps the thousandths of a minute exact for values given in whole thousandths.
  const double a = std::fabs(static_cast<double>(degrees));
  const int whole = static_cast<int>(a);
  const double m = 60.0 * (a - whole);
  const int minutes = static_cast<int>(m);
  const int thousandths = static_cast<int>(1000.0 * (m - minutes));
  std::snprintf(out, size, "%02d:%02d.%03d%c", whole, minutes, thousandths, degrees < 0 ? negative : positive);
  return true;
}

// The single turn is enough only while direction less heading lies within -4 pi to 2 pi, as it
// does for two angles both in 0 to 2 pi. Equal angles give w = pi and f about 1.29; opposite ones
// give f = 0, the middle.
float wind_marker_offset(float wind_direction, float heading) {
  float w = wind_direction - heading + pi;
  if (w > pi) w -= two_pi;
  if (w < -pi) w += two_pi;
  return 0.41f * w;
}

// f passes 0.5 at about 1.22 radians, or 70 degrees, off the middle; from there an end triangle
// replaces the moving one. With f not a number both comparisons fail and side stays up, so callers
// must test f before drawing.
wind_marker place_wind_marker(float wind_direction, float heading) {
  wind_marker m;
  m.f = wind_marker_offset(wind_direction, heading);
  m.side = m.f < -0.5f ? wind_marker::left : m.f > 0.5f ? wind_marker::right : wind_marker::up;
  m.label_x = std::clamp(m.f, -0.5f, 0.5f);
  return m;
}

// The row is lower for a boat than for other types because its stick box is lower, leaving room
// between the two throttles.
float scope_row_factor(const levers* vehicle) {
  if (!vehicle) return -0.8f;
  return vehicle->type == boat_type ? -0.72f : -0.59f;
}

// The distance is logarithmic, since 0.05 ln(d squared) is 0.1 ln(d): 1000 units away lands at
// 0.69 of the radius, about 22000 on the rim, and anything within 1 unit at the centre. The cap of
// 1.5 lets far vehicles stand outside the rim. x is scaled by 0.75 to match the scope's narrowed
// circle.
vec2 scope_dot(float x, float y, float r, scope_offset o, float heading) {
  float d = 0.05f * std::log(o.dx * o.dx + o.dz * o.dz);
  d = std::min(d, 1.5f);
  if (!(d > 0)) d = 0;  // also at the camera itself (ln 0)
  const float angle = std::atan2(o.dz, o.dx) + heading;
  return vec2{x + 0.75f * std::cos(angle) * r * d, y + std::sin(angle) * r * d};
}

// Colours are packed as alpha, red, green, blue. Above 2 g the tint is black: 4 g gives alpha 100,
// and 6 g reaches the cap of 200. Below -1 g it is red, with alpha 100 at -2 and the cap at -3,
// and the sun's green sets how bright the red is.
std::uint32_t g_tint_colour(float g, float sun_green) {
  if (!finite(g)) return 0;
  if (g > 2) {
    const float alpha = std::clamp((g - 2) * 50, 0.0f, 200.0f);
    return static_cast<std::uint32_t>(alpha) << 24;
  }
  if (g < -1) {
    const float alpha = std::clamp(-(g + 1) * 100, 0.0f, 200.0f);
    const float green = finite(sun_green) ? std::clamp(sun_green, 0.0f, 1.0f) : 0.0f;
    return static_cast<std::uint32_t>(alpha) << 24 | (static_cast<std::uint32_t>(255 * green) & 255u) << 16;
  }
  return 0;
}

// Each step adds one line along z and one along x, four vertices; the 81 steps make 324. A shorter
// span ends the grid after the last step that fits whole, and the return value counts vertices,
// not lines.
int reference_grid_vertices(std::span<color_vertex> out, float y) {
  int n = 0;
  for (int j = -40; j <= 40 && n + 4 <= static_cast<int>(out.size()); ++j) {
    const float k = 1000.0f * static_cast<float>(j);
    out[n++] = {k, y, -40000, grid_yellow};
    out[n++] = {k, y, 40000, grid_yellow};
    out[n++] = {-40000, y, k, grid_yellow};
    out[n++] = {40000, y, k, grid_yellow};
  }
  return n;
}

void draw_vehicle_scope(draw_2d& d, float x, float y, float r, std::span<const scope_offset> others,
                        float heading) {
  d.fill_circle(x, y, r, panel_blue, 24, 0, 0.75f);
  d.draw_circle(x, y, r, line_white, 24, 0, 0.75f);
  d.draw_circle(x, y, r / 2, line_white, 24, 0, 0.75f);
  d.draw_cross(x, y, 0.75f * r, r, line_white);
  if (!finite(heading)) return;
  for (const scope_offset& o : others) {
    const vec2 p = scope_dot(x, y, r, o, heading);
    if (!finite(p.x) || !finite(p.y)) continue;
    d.draw_rect(p.x - 0.01f, p.y - 0.015f, p.x + 0.01f, p.y + 0.015f, line_white);
  }
}

void draw_camera_info(draw_2d& d, const camera_info& c) {
  const float W = c.half_width, H = c.half_height;
  const float factor = draw_levers(d, c);

  draw_vehicle_scope(d, 0.875f * W, factor * H, 0.1f * W, c.others, c.active_heading);

  // Compass ribbon: 0.4 of a turn with the heading under the index.
  const float r = compass_ribbon_half_width;
  d.fill_rect(-r, H - 0.2f, r, H - 0.05f, panel_blue);
  d.draw_rect(-r, H - 0.2f, r, H - 0.05f, line_white);
  if (c.compass_ribbon && finite(c.camera_heading)) {
    float h = c.camera_heading / two_pi;
    // Keeps only the fraction of a turn, also for negative headings: -0.25 becomes 0.75. The u
    // range is then centred on h + 0.5 and can run past 1, so the ribbon relies on its texture
    // repeating.
    h -= std::floor(h);
    d.draw_texture_uv(-r, H - 0.2f, r, H - 0.05f, h + 0.3f, 0.99f, h + 0.7f, 0.01f, text_white, *c.compass_ribbon);
  }
  d.fill_rect(-0.0075f, H - 0.2f, 0.0075f, H - 0.05f, line_white);

  // Pitch ribbon.
  d.fill_rect(W - 0.2f, -0.5f, W - 0.05f, 0.5f, panel_blue);
  d.draw_rect(W - 0.2f, -0.5f, W - 0.05f, 0.5f, line_white);
  if (c.pitch_ribbon && finite(c.camera_pitch)) {
    // Pitch is not wrapped: a quarter turn either way keeps v between 0.05 and 0.95, inside the
    // texture.
    const float p = -c.camera_pitch / two_pi;
    d.draw_texture_uv(W - 0.2f, -0.5f, W - 0.05f, 0.5f, 0.01f, p + 0.7f, 0.99f, p + 0.3f, text_white,
                      *c.pitch_ribbon);
  }
  d.fill_rect(W - 0.2f, -0.01f, W - 0.05f, 0.01f, line_white);

  // Wind marker and its knots.
  const wind_marker wm = place_wind_marker(c.wind_direction, c.active_heading);
  if (finite(wm.f)) {
    if (wm.side == wind_marker::left) d.fill_triangle_left(-compass_reach, H - 0.19f, -0.52f, H - 0.05f, line_white, false);
    else if (wm.side == wind_marker::right) d.fill_triangle_right(0.52f, H - 0.19f, compass_reach, H - 0.05f, line_white, false);
    else d.fill_triangle_up(wm.f - 0.05f, H - 0.19f, wm.f + 0.05f, H - 0.06f, line_white, false);
    const float f = wm.label_x;
    d.fill_rect(f - 0.055f, H - compass_depth, f + 0.055f, H - 0.21f, panel_blue);
    d.draw_rect(f - 0.055f, H - compass_depth, f + 0.055f, H - 0.21f, line_white);
    const float knots = c.wind_speed * 1.945f;
    // The bound keeps the cast to int in range; 10 m/s gives 19.45 and shows as 19 kt.
    if (finite(knots) && std::fabs(knots) < 1e6f) {
      char label[32];
      std::snprintf(label, sizeof label, "%d kt", static_cast<int>(knots));
      text_box(d, f - 0.055f, H - compass_depth, f + 0.055f, H - 0.21f, label);
    }
  }

  // Information box just above the scope, sized to its four lines.
  char lines[4][64] = {};
  // The results can be ignored because a failed format leaves its line empty, and empty lines are
  // skipped when drawn. Their bands stay, so the other lines do not shift.
  format_time(lines[0], sizeof lines[0], c.time_of_day);
  format_angle(lines[1], sizeof lines[1], c.latitude, 'N', 'S');
  format_angle(lines[2], sizeof lines[2], c.longitude, 'E', 'W');
  const char* name = c.vehicle ? (c.vehicle_name ? c.vehicle_name : "") : "Free Camera";
  std::snprintf(lines[3], sizeof lines[3], "%s", name);
  float widest = 0, line_height = 0;
  for (const char* line : lines) {
    float w = 0, h = 0;
    // An empty line is measured as "0" for its height alone; its width does not count.
    d.text_extent(line[0] ? line : "0", true, w, h);
    widest = std::max(widest, line[0] ? w : 0.0f);
    line_height = std::max(line_height, h);
  }
  const info_box box = layout_info_box(W, H, factor, widest, line_height);
  d.fill_rect(box.x1, box.y1, box.x2, box.y2, panel_blue);
  d.draw_rect(box.x1, box.y1, box.x2, box.y2, line_white);
  for (int i = 0; i < 4; ++i)
    if (lines[i][0]) text_box(d, box.x1, box.band_y1[i], box.x2, box.band_y2[i], lines[i]);
}

info_box layout_info_box(float W, float H, float scope_row, float text_width, float line_height) {
  constexpr float margin_x = 0.02f, margin_y = 0.015f, gap = 0.02f;
  // A band is a line of text with a little air; never narrower or lower than the drawn width
  // and bands of a 640 x 480 screen.
  const float band = std::max(line_height * 1.2f, 0.06f);
  const float width = std::max(text_width + 2 * margin_x, 0.15f * W);
  info_box b;
  // Left of the pitch ribbon's column (which it would cover on a small screen), just above the
  // scope: clear of the ribbon, the scope and the levers below it.
  b.x2 = std::min(0.95f * W, W - 0.2f - gap);
  b.x1 = b.x2 - width;
  b.y1 = scope_row * H + 0.1f * W + 0.02f * H;
  b.y2 = b.y1 + 4 * band + 2 * margin_y;
  for (int i = 0; i < 4; ++i) {
    b.band_y2[i] = b.y2 - margin_y - static_cast<float>(i) * band;
    b.band_y1[i] = b.band_y2[i] - band;
  }
  return b;
}

void draw_g_force_tint(draw_2d& d, gfx::device& dev, bool riding, float g, float sun_green, float half_width,
                       float half_height) {
  if (!riding) return;
  const std::uint32_t colour = g_tint_colour(g, sun_green);
  if (!colour) return;
  // The rectangle is given in overlay units, so a world transform left by the scene would displace
  // it. The identity stays set afterwards.
  dev.set_transform(gfx::ts::world, mat4::identity());
  d.fill_rect(-half_width, -half_height, half_width, half_height, colour);
}

// Only the three transforms are saved. The depth test is left off, whatever it was before, and the
// texture and vertex format stay changed, so later drawing must set its own.
void draw_reference_grid(gfx::device& dev, float height, float origin_y, const mat4& view, const mat4& projection) {
  color_vertex v[grid_buffer];
  const int n = reference_grid_vertices(v, height - origin_y);
  mat4 world, old_view, old_projection;
  dev.get_transform(gfx::ts::world, world);
  dev.get_transform(gfx::ts::view, old_view);
  dev.get_transform(gfx::ts::projection, old_projection);
  dev.set_transform(gfx::ts::world, mat4::identity());
  dev.set_transform(gfx::ts::view, view);
  dev.set_transform(gfx::ts::projection, projection);
  dev.set_render_state(gfx::rs::zenable, 1);
  dev.set_texture(0, nullptr);
  dev.set_fvf(draw_2d::color_fvf);
  // A line list takes two vertices per line, hence n / 2.
  dev.draw_primitive_from_memory(gfx::primitive::line_list, static_cast<std::uint32_t>(n / 2), v,
                                 sizeof(color_vertex));
  dev.set_transform(gfx::ts::world, world);
  dev.set_transform(gfx::ts::view, old_view);
  dev.set_transform(gfx::ts::projection, old_projection);
  dev.set_render_state(gfx::rs::zenable, 0);
}

}  // namespace camera_overlay
