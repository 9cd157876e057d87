// The GPS map pages: the moving map, north up or turned so that the course points up, with the
// scenery's runways, titles, locations, beacons and navaids, the track, the route and the goto,
// the own position, the cursor, a north arrow and a scale bar; the header names the goto's
// bearing and distance and the mode.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "navigation/gps_page_parts.h"
#include "navigation/nav_format.h"
#include "navigation/nav_scene.h"
#include "navigation/nav_symbols.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t white = 0xFFFFFFFF, black = 0xFF000000, yellow = 0xFFFFFF00, runway_disc = 0x80FFFF00;
constexpr float degree = 0.017453292f;
constexpr float bar_lengths[] = {2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1, 0.5f, 0.2f};  // nautical miles

// A bounded copy of a fixed text field that may lack its terminator.
template <std::size_t N>
struct field_text {
  char text[N + 1];
  explicit field_text(const char (&from)[N]) {
    std::memcpy(text, from, N);
    text[N] = 0;
  }
  explicit field_text(const std::array<char, N>& from) {
    std::memcpy(text, from.data(), N);
    text[N] = 0;
  }
};

// Degrees to the display: the map's cursor at the display's middle, with no correction of the
// longitude for the latitude.
struct map_frame {
  float kx, ky;          // screen units per degree east and north
  float east, north;     // the cursor
  float cx, cy;          // the display's middle
  float half_view;       // degrees from the cursor that the point layers show, both ways

  void at(float lon, float lat, float& x, float& y) const {
    x = cx + (lon - east) * kx;
    y = cy + (lat - north) * ky;
  }
  bool shows(float lon, float lat) const {
    return std::fabs(lon - east) < half_view && std::fabs(lat - north) < half_view;
  }
};

// The nautical miles of the scale bar: the longest of the steps shorter than 0.4 units.
float bar_miles(float units_per_mile) {
  for (float n : bar_lengths)
    if (n * units_per_mile < 0.4f) return n;
  return 0.1f;
}

}  // namespace

void gps_unit::draw_map_page(draw_2d& d) {
  draw_map(d);
  const float t2 = top + 0.08f;
  d.draw_rect(left, top, right, t2, black);
  const char* mode = page == page_map_head_up ? "HEAD_UP" : "NORTH UP";
  char text[gps_parts::text_size];
  if (goto_index > 0) {
    float whole = std::trunc(goto_bearing * nav::degrees_per_radian);
    if (whole < 0) whole += 360;
    std::snprintf(text, sizeof text, "BRG %3.1f~    DST %5.2f nm    %s", static_cast<double>(whole),
                  static_cast<double>(goto_distance / nav::metres_per_nautical_mile), mode);
  } else {
    std::snprintf(text, sizeof text, "BRG --- ~    DST-- - nm    %s", mode);
  }
  d.begin_text(font_bold);
  d.draw_text_rgba(left, top, right, t2, text, 0, 0, 0, 1, true, text_flag::centre);
  d.end_text(font_bold);
}

void gps_unit::draw_map(draw_2d& d) {
  scene_proxie& w = g_scene_proxie;
  const nav_scene& ns = g_nav_scene;
  gfx::device* dev = g_app.device.get();
  const float s = row_scale;
  map_frame m;
  m.kx = 0.75f * zoom * (right - left) / 360;
  m.ky = zoom * (top - bottom) / 360;
  m.east = longitude + pan_east;
  m.north = latitude + pan_north;
  m.cx = centre_x;
  m.cy = centre_y;
  m.half_view = 0.5f * (right - left) / m.kx;

  // 1, 2. Clipped to the display; head up, turned so that the course points up.
  d.set_clip_rect(left, bottom, right, top);
  const bool head_up = page == page_map_head_up;
  const mat4 unturned = dev ? dev->transform(gfx::ts::world) : mat4::identity();
  if (head_up) {
    const vehicle* v = ns.vehicle_now();
    map_rotation = v ? v->heading : w.camera_heading ? *w.camera_heading : 0.0f;
    if (dev)
      dev->set_transform(gfx::ts::world, mat4::translation(-centre_x, -centre_y, 0) *
                                             mat4::scaling(4.0f / 3.0f, 1, 1) * mat4::rotation_z(map_rotation) *
                                             mat4::scaling(0.75f, 1, 1) * mat4::translation(centre_x, centre_y, 0) *
                                             unturned);
  }

  // 3. The world map, unless the scenery's map covers the whole view, and the scenery's map.
  const auto& textures = w.global_textures;
  const gfx::texture_ptr& world_map = textures[texture_slot::world_map];
  const gfx::texture_ptr& scenery_map = textures[texture_slot::scenery_map];
  geo_box box;
  const bool scenery = ns.scenery_box_now(box);
  const float v_west = m.east - m.half_view, v_east = m.east + m.half_view;
  const float v_south = m.north - m.half_view, v_north = m.north + m.half_view;
  const bool covered =
      scenery && v_west >= box.west && v_east <= box.east && v_south >= box.south && v_north <= box.north;
  const bool overlaps =
      scenery && v_west < box.east && v_east > box.west && v_south < box.north && v_north > box.south;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!covered && world_map) {
    m.at(-180, -90, x1, y1);
    m.at(180, 90, x2, y2);
    d.draw_texture(x1, y1, x2, y2, d.current_white, world_map);
  }
  if (overlaps && scenery_map) {
    m.at(box.west, box.south, x1, y1);
    m.at(box.east, box.north, x2, y2);
    if (dev) dev->set_pixel_shader(w.chart_pixel_shader);
    d.draw_texture(x1, y1, x2, y2, d.current_white, scenery_map);
    if (dev) dev->set_pixel_shader(nullptr);
  }

  // 4 .. 7. The scenery's runways, titles, locations and beacons near the cursor.
  const nav_tables tables = ns.tables_now();
  float x = 0, y = 0;
  for (const auto& r : tables.runways) {
    if (!m.shows(r[0], r[1]) || !std::isfinite(r[2]) || !std::isfinite(r[3])) continue;
    m.at(r[0], r[1], x, y);
    const float h = std::max(0.025f, 0.5f * std::min(r[3], 100000.0f) * m.ky / nav::metres_per_degree);
    const float sx = x + 0.75f * h * std::cos(-r[2]), sy = y + h * std::sin(-r[2]);
    d.fill_circle(sx, sy, 1.5f * h, runway_disc, 18, 0, 0.75f);
    d.fill_rotated_rect(sx, sy, h, 0.1f * h, -r[2], black);
  }
  d.begin_text(font_normal);
  const std::size_t titles = std::min(tables.title_positions.size(), tables.title_texts.size());
  for (std::size_t i = 0; i < titles; ++i) {
    const auto& p = tables.title_positions[i];
    if (!m.shows(p[0], p[1])) continue;
    m.at(p[0], p[1], x, y);
    d.draw_text_at(x, y, field_text(tables.title_texts[i]).text, white, 1, 1, font_normal);
  }
  d.end_text(font_normal);
  for (const auto& l : tables.locations) {
    if (!m.shows(l[0], l[1])) continue;
    m.at(l[0], l[1], x, y);
    d.draw_rect(x - 0.01f, y - 0.015f, x + 0.01f, y + 0.015f, yellow);
  }
  const std::size_t beacons = std::min(tables.beacon_positions.size(), tables.beacon_colors.size());
  for (std::size_t i = 0; i < beacons; ++i) {
    const auto& p = tables.beacon_positions[i];
    if (!m.shows(p[0], p[1])) continue;
    m.at(p[0], p[1], x, y);
    d.fill_wedge(x, y, 0.05f, 0, tables.beacon_colors[i], 2.88f, 0);
    d.draw_wedge(x, y, 0.05f, 0, black, 2.88f, 0);
  }

  // 8. The navaids on the display: ADF rings, VOR rose, ILS course wedge, each with its name.
  const int navaids = std::clamp(w.navaid_count, 0, scene_proxie::navaid_capacity);
  for (int i = 0; i < navaids; ++i) {
    const navaid& n = w.navaids[i];
    m.at(n.east, n.north, x, y);
    if (!(x > left && x < right && y > bottom && y < top)) continue;
    draw_navaid_symbol(d, n, x, y);
  }

  // 9. The track, straight from the unit's points through a transform from degrees.
  if (track_count > 1 && dev) {
    const mat4 turned = dev->transform(gfx::ts::world);
    dev->set_transform(gfx::ts::world, mat4::scaling(m.kx, m.ky, 1) *
                                           mat4::translation(m.cx - m.east * m.kx, m.cy - m.north * m.ky, 0) *
                                           turned);
    d.draw_vertices(gfx::primitive::line_strip, {track, static_cast<std::size_t>(track_count) + 1});
    dev->set_transform(gfx::ts::world, turned);
  }

  // 10. The line to the goto, the route's legs, its lettered waypoints and the own position.
  const int count = std::clamp(w.route_count, 0, scene_proxie::route_capacity);
  float own_x = 0, own_y = 0;
  m.at(longitude, latitude, own_x, own_y);
  gps_parts::line_batch lines(*this);
  if (goto_index > 0 && goto_index <= count) {
    m.at(w.route_east[goto_index - 1], w.route_north[goto_index - 1], x, y);
    lines.add(own_x, own_y, x, y, goto_color);
  }
  for (int i = 1; i < count; ++i) {
    m.at(w.route_east[i - 1], w.route_north[i - 1], x1, y1);
    m.at(w.route_east[i], w.route_north[i], x2, y2);
    lines.add(x1, y1, x2, y2, route_color);
  }
  lines.draw(d);
  d.begin_text(font_bold);
  for (int i = 0; i < count; ++i) {
    m.at(w.route_east[i], w.route_north[i], x, y);
    d.fill_rect(x - 0.025f, y - 0.03f, x + 0.025f, y + 0.03f, title_color);
    const char letter[2] = {static_cast<char>('A' + i), 0};
    d.draw_text_at(x - 0.015f, y - 0.03f, letter, white, 1, 1, font_bold);
  }
  d.end_text(font_bold);
  d.fill_pointer(own_x, own_y, 0.03f * s, -heading, text_color);

  // 11. Back from the turned picture.
  if (head_up && dev) dev->set_transform(gfx::ts::world, unturned);

  // 12. The cursor: in the track's colour while the map follows the position.
  const bool panned = pan_east != 0 || pan_north != 0;
  d.draw_cross(centre_x, centre_y, 0.03f * s, 0.04f * s, panned ? text_color : track_color);

  // 13. The north arrow.
  const float ax = right - 0.1f, ay = top - 0.15f;
  d.fill_chevron(ax, ay, 0.08f, 1, head_up ? map_rotation : 0.0f, text_color);
  d.draw_text_box_rgba(ax - 0.02f, ay - 0.02f, ax + 0.02f, ay + 0.05f, "N", 1, 1, 1, 1, true, text_flag::centre);

  // 14. The scale bar, in nautical miles at the cursor's latitude.
  const float per_mile = m.kx / (60 * std::max(0.01f, std::cos(m.north * degree)));
  const float miles = bar_miles(per_mile);
  const float bx1 = left + 0.05f, bx2 = bx1 + miles * per_mile, by = bottom + 0.05f;
  lines.add(bx1, by, bx2, by, text_color);
  lines.add(bx1, by, bx1, by + 0.05f, text_color);
  lines.add(bx2, by, bx2, by + 0.05f, text_color);
  lines.draw(d);
  char label[32];
  if (miles < 1)
    std::snprintf(label, sizeof label, "%3.1f NM", static_cast<double>(miles));
  else
    std::snprintf(label, sizeof label, "%d NM", static_cast<int>(miles));
  d.draw_text_box_rgba(bx1, by, bx2, by + 0.1f, label, 0, 0, 0, 1, false, text_flag::centre);

  // 15.
  disable_clip_planes();
}
