// The 2D chart: its layers in their order over the pad (the window clips them to it), from the
// pictures underneath to the vessels on top.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/nav_format.h"
#include "navigation/nav_math.h"
#include "navigation/nav_symbols.h"
#include "navigation/naval_map.h"
#include "scene_graph/camera.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

// Places geographic data on the pad: a layer turns degrees into window coordinates with
// geo_to_window and hands shapes straight to draw_2d, so a later layer covers an earlier one.
// draw_layers fixes that order. Scene data comes from g_scene_proxie and g_nav_scene at the time
// of the call, while the chart's own flags and scales decide whether a layer returns early. The
// members scratch_vertices and text are shared work space, filled and used up within one layer, so
// nothing in them may be expected to survive into the next.
constexpr float degree = 0.017453292f;
constexpr std::uint32_t white = 0xFFFFFFFF, black = 0xFF000000, yellow = 0xFFFFFF00, red = 0xFFFF0000;
constexpr std::uint32_t area_fill = 0x40FFFFFF, runway_disc = 0x40FFFF00, runway_strip = 0x80000000;
// The foot has zero alpha and the same yellow as the top, so a mark fades in along its height
// without changing hue. The inner and outer ring colours below work the same way.
constexpr std::uint32_t mark_foot = 0x00FFFF00, mark_top = 0xFFFFFF00;
constexpr std::uint32_t camera_fill = 0x80FFFFFF, free_camera_arrow = 0x80FFFF00;
constexpr std::uint32_t visibility_ring = 0xFFFF00FF, ring_inner = 0x80FF00FF, ring_outer = 0x00FF00FF;
constexpr std::uint32_t measure_fill = 0x80FFFFFF, measure_end = 0x80FFFF00, box_fill = 0x400080FF;

// A square test in degrees, with one limit for both axes. Callers derive t as the pad's half width
// over scale_x: a half width of 1 at 10 units a degree gives 0.1 degree. A NaN coordinate fails
// the comparison and counts as not near.
bool near_centre(const naval_map& m, float east, float north, float t) {
  return std::fabs(east - m.centre.east) < t && std::fabs(north - m.centre.north) < t;
}

void fill_outlined_circle(draw_2d& d, float x, float y, float r, std::uint32_t fill) {
  d.fill_circle(x, y, r, fill, 18, 0, 0.75f);
  d.draw_circle(x, y, r, black, 18, 0, 0.75f);
}

// A text box filled and outlined, its text centred.
void text_box(draw_2d& d, float x1, float y1, float x2, float y2, const char* text, std::uint32_t fill,
              std::uint32_t line, float ink) {
  d.fill_rect(x1, y1, x2, y2, fill);
  d.draw_rect(x1, y1, x2, y2, line);
  d.draw_text_box_rgba(x1, y1, x2, y2, text, ink, ink, ink, 1, false, text_flag::centre);
}

}  // namespace

void naval_map::draw_layers(draw_2d& d) {
  draw_background(d);
  draw_contours(d);
  draw_runways(d);
  draw_object_marks(d);
  draw_titles_and_locations(d);
  draw_beacons(d);
  draw_wind_and_scale(d);
  draw_navaids(d);
  draw_routes(d);
  draw_camera_overlay(d);
  draw_vessels(d);
}

void naval_map::draw_background(draw_2d& d) {
  scene_proxie& w = g_scene_proxie;
  gfx::device* dev = g_app.device.get();
  const std::uint32_t tint = d.current_white;
  if (world_view) {
    const window_point a = geo_to_window(-180, -90), b = geo_to_window(180, 90);
    if (const gfx::texture_ptr& globe = w.global_textures[texture_slot::world_map]) d.draw_texture(a.x, a.y, b.x, b.y, tint, globe);
    const gui_rect* area_picture = rect(slot_area_picture);
    // The count is held to the capacity of the scenery arrays, and a negative one becomes 0. The
    // order table is checked against the same bound below, so a stale or odd entry is skipped
    // instead of indexing past the arrays.
    const int areas = std::clamp(w.scenery_count, 0, scene_proxie::scenery_capacity);
    for (int k = 0; k < areas; ++k) {
      const int i = w.scenery_order[k];
      if (i < 0 || i >= areas) continue;
      const window_point p = geo_to_window(w.scenery_left[i], w.scenery_lower[i]);
      const window_point q = geo_to_window(w.scenery_right[i], w.scenery_upper[i]);
      // browsed_area counts from one: 3 means index 2, and 0 matches no area. The browsed area
      // shows its picture in place of the translucent fill, or just its outline while there is no
      // picture.
      const bool browsed = i + 1 == browsed_area;
      if (browsed) {
        if (area_picture && area_picture->picture) d.draw_texture(p.x, p.y, q.x, q.y, tint, area_picture->picture);
      } else {
        d.fill_rect(p.x, p.y, q.x, q.y, area_fill);
      }
      d.draw_rect(p.x, p.y, q.x, q.y, browsed ? yellow : white);
      char name[scene_proxie::index_name_size + 1] = {};
      // The precision stops the copy after index_name_size characters, so a name that fills its
      // field without a terminating zero is still read within bounds. The buffer has one byte more
      // for the zero.
      std::snprintf(name, sizeof name, "%.*s", scene_proxie::index_name_size, w.scenery_names[i]);
      d.begin_text(font_normal);
      d.draw_text_at(p.x + 0.01f, p.y + 0.01f, name, browsed ? yellow : white, 1, 1, font_normal);
      d.end_text(font_normal);
    }
  }
  elevation_grid g;
  if (grid_in_view && g_nav_scene.elevations_now(g)) {
    if (const gfx::texture_ptr& map = w.global_textures[texture_slot::scenery_map]) {
      const window_point a = geo_to_window(g.left, g.lower), b = geo_to_window(g.right, g.upper);
      // The shader is set for this one texture and cleared straight after it, otherwise the layers
      // that follow would be drawn through it too.
      if (dev) dev->set_pixel_shader(w.chart_pixel_shader);
      d.draw_texture(a.x, a.y, b.x, b.y, tint, map);
      if (dev) dev->set_pixel_shader(nullptr);
    }
  }
  if (show_picture) {
    const int slot = instrument_target::chart_picture + std::clamp(instance, 0, instrument_target::instances - 1);
    if (const gfx::texture_ptr& picture = w.render_targets[static_cast<std::size_t>(slot)].texture) {
      const float b = render_half_extent * metres_to_degrees;
      // A degree of longitude shrinks with the cosine of the latitude, so the picture's half width
      // in degrees is b / c: at 60 degrees north c is 0.5 and the picture spans twice as many
      // degrees east to west as north to south. The floor of 0.01 keeps the division finite near
      // the poles.
      const float c = std::max(std::cos(render_centre.north * degree), 0.01f);
      const window_point p = geo_to_window(render_centre.east - b / c, render_centre.north - b);
      const window_point q = geo_to_window(render_centre.east + b / c, render_centre.north + b);
      d.draw_texture(p.x, p.y, q.x, q.y, white, picture);
    }
  }
}

void naval_map::draw_runways(draw_2d& d) {
  if (runway_count <= 0 || depth_chart || scale_x == 0) return;
  // The extra tenth of a degree keeps a runway whose position lies just outside the pad but whose
  // disc or strip may reach into it.
  const float t = pad_half.w / scale_x + 0.1f;
  const int count = std::min(runway_count, table_capacity);
  for (int i = 0; i < count; ++i) {
    const chart_runway& r = runways[i];
    if (!near_centre(*this, r.east, r.north, t)) continue;
    const window_point p = geo_to_window(r.east, r.north);
    // Half the runway's length in window units, with a floor of 0.025 so that it stays visible
    // when zoomed out. The strip and its disc are then centred h away from the stored position
    // along the angle a, the x part reduced by the same 0.75 that the circles use.
    const float h = std::max(0.5f * r.length * scale_y / nav::metres_per_degree, 0.025f);
    const float a = -r.heading;
    const float x = p.x + 0.75f * h * std::cos(a), y = p.y + h * std::sin(a);
    d.fill_circle(x, y, 1.5f * h, runway_disc, 18, 0, 0.75f);
    d.fill_rotated_rect(x, y, h, 0.1f * h, a, runway_strip);
  }
}

void naval_map::draw_object_marks(draw_2d& d) {
  if (!grid_in_view || !show_objects || !g_scene_proxie.scenery_loaded || !g_nav_scene.visit_objects || scale_x == 0)
    return;
  const float t = pad_half.w / scale_x;
  int n = 0;
  // Draws what has been gathered and starts the buffer again. It captures n by reference, so the
  // visitor below continues at index 0 after a flush.
  auto flush = [&] {
    d.draw_vertices(gfx::primitive::line_list, {scratch_vertices, static_cast<std::size_t>(n)});
    n = 0;
  };
  g_nav_scene.visit_objects([&](float east, float north, bool from_files) {
    if (!near_centre(*this, east, north, t)) return;
    const window_point p = geo_to_window(east, north);
    if (from_files) {
      scratch_vertices[n++] = {p.x, p.y - 0.01f, 0, mark_foot};
      scratch_vertices[n++] = {p.x, p.y + 0.01f, 0, mark_top};
    } else {
      scratch_vertices[n++] = {p.x, p.y - 0.02f, 0, red};
      scratch_vertices[n++] = {p.x, p.y + 0.02f, 0, red};
      scratch_vertices[n++] = {p.x - 0.015f, p.y, 0, red};
      scratch_vertices[n++] = {p.x + 0.015f, p.y, 0, red};
    }
    // The test comes after a whole mark is written, so the two ends of a line are not split
    // between batches. A mark adds at most 4 vertices, so scratch_vertices must hold scratch_flush
    // + 4. The flush after the visit draws the remainder.
    if (n > scratch_flush) flush();
  });
  flush();
}

void naval_map::draw_beacons(draw_2d& d) {
  if (!grid_in_view || !depth_chart || scale_x == 0) return;
  const nav_tables tables = g_nav_scene.tables_now();
  // Position, colour and type are parallel tables; taking the shortest keeps one index valid in
  // all three even when their lengths differ.
  const std::size_t count =
      std::min({tables.beacon_positions.size(), tables.beacon_colors.size(), tables.beacon_types.size()});
  const float t = pad_half.w / scale_x;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& b = tables.beacon_positions[i];
    if (!near_centre(*this, b[0], b[1], t)) continue;
    const window_point p = geo_to_window(b[0], b[1]);
    const std::uint32_t c = tables.beacon_colors[i];
    // Types 0 and 3 share the trapezoid, which rises from the beacon's position instead of being
    // centred on it. A type outside 0 to 3 draws nothing.
    switch (tables.beacon_types[i]) {
      case 2: fill_outlined_circle(d, p.x, p.y, 0.05f, c); break;
      case 1:
        d.fill_wedge(p.x, p.y, 0.05f, 0, c, 2.88f, 0);
        d.draw_wedge(p.x, p.y, 0.05f, 0, black, 2.88f, 0);
        break;
      case 0:
      case 3:
        d.fill_trapezoid(p.x - 0.015f, p.y, p.x + 0.015f, p.y + 0.075f, c);
        d.draw_trapezoid(p.x - 0.015f, p.y, p.x + 0.015f, p.y + 0.075f, black);
        break;
      default: break;
    }
  }
}

// The leading :: is needed: inside the class the plain name finds this member, which hides the
// free function of the same name.
void naval_map::draw_wind_and_scale(draw_2d& d) {
  ::draw_wind_and_scale(d, *this, g_scene_proxie.wind_speed.load(), g_scene_proxie.wind_beta.load());
}

void naval_map::draw_navaids(draw_2d& d) {
  const scene_proxie& w = g_scene_proxie;
  if (!grid_in_view || depth_chart) return;
  const int count = std::clamp(w.navaid_count, 0, scene_proxie::navaid_capacity);
  for (int i = 0; i < count; ++i) {
    const navaid& n = w.navaids[i];
    const window_point p = geo_to_window(n.east, n.north);
    // Navaids are tested against the pad's real edges in window units, unlike the other marks with
    // their square in degrees, so the height of the pad counts here too.
    if (p.x > pad_left() && p.x < pad_right() && p.y > pad_bottom() && p.y < pad_top()) draw_navaid_symbol(d, n, p.x, p.y);
  }
}

void naval_map::draw_camera_overlay(draw_2d& d) {
  const scene_proxie& w = g_scene_proxie;
  const geo_point cam = camera_point();
  const window_point c = geo_to_window(cam.east, cam.north);
  fill_outlined_circle(d, c.x, c.y, 0.08f, camera_fill);
  const camera* viewer = g_nav_scene.camera_now();
  // The arrow appears just for a camera that is not attached. Its heading is negated because
  // headings grow clockwise while the drawn shapes turn the other way.
  if (viewer && !viewer->is_attached()) {
    const float heading = w.camera_heading ? *w.camera_heading : 0.0f;
    d.fill_chevron(c.x, c.y, 0.05f, 1, -heading, free_camera_arrow);
    d.draw_chevron(c.x, c.y, 0.05f, 1, -heading, black);
  }

  if (show_objects) {
    const float loading = g_nav_scene.loading_distance ? g_nav_scene.loading_distance() : 0.0f;
    const float r1 = w.max_objects_dist * metres_to_degrees * scale_y, r2 = loading * metres_to_degrees * scale_y;
    // When visibility and loading distance nearly coincide, the ring between them would be too
    // thin to see, so one dashed circle stands for both. Radii of 0.80 and 0.82 give the circle;
    // 0.80 and 1.00 give the ring.
    if (std::fabs(r1 - r2) < 0.05f)
      d.draw_dashed_circle(c.x, c.y, r1, visibility_ring, 36, 0, 0.75f);
    else
      d.fill_ring_two_colors(c.x, c.y, r1, r2, ring_inner, ring_outer, 36, 0);
  }

  if (measure_mode) {
    const window_point a = measure_points[0], b = measure_points[1];
    d.draw_line(a.x, a.y, b.x, b.y, black);
    float miles = 0, bearing = 0;
    // The ends are window points, so the distance follows the current scale. East to west it is
    // corrected for the camera's latitude, not for that of the measured points.
    flat_distance(cam.north, a, b, miles, bearing);
    std::snprintf(text, sizeof text, "%3.1f nm %d deg", static_cast<double>(std::clamp(miles, 0.0f, 1e9f)),
                  nav::saturate_int(bearing));
    d.fill_rect(b.x - 0.18f, b.y - 0.16f, b.x + 0.18f, b.y - 0.08f, measure_fill);
    d.draw_rect(b.x - 0.18f, b.y - 0.16f, b.x + 0.18f, b.y - 0.08f, black);
    d.draw_text_box_rgba(b.x - 0.18f, b.y - 0.16f, b.x + 0.18f, b.y - 0.08f, text, 0, 0, 0, 1, false,
                         text_flag::centre);
    for (const window_point& e : measure_points) {
      fill_outlined_circle(d, e.x, e.y, 0.05f, measure_end);
      d.draw_tick_circle(e.x, e.y, 0.07f, black);
    }
  }

  // The cursor's place along the pad's left and top edges.
  const window_point cursor = pad_cursor();
  const geo_point p = cursor_point();
  char latitude[24], longitude[24];
  nav::format_latitude(latitude, sizeof latitude, p.north);
  nav::format_longitude(longitude, sizeof longitude, p.east);
  // The cursor is relative to the pad's lower left corner. The latitude box slides up the left
  // edge with cursor.y and the longitude box along the top with cursor.x: at cursor.x 0.5 it runs
  // from 0.52 to 0.82 right of the edge.
  const float ly = pad_bottom() + cursor.y + 0.02f, lx = pad_left() + cursor.x + 0.02f;
  text_box(d, pad_left() + 0.02f, ly, pad_left() + 0.32f, ly + 0.08f, latitude, box_fill, white, 1);
  text_box(d, lx, pad_top() - 0.1f, lx + 0.3f, pad_top() - 0.02f, longitude, box_fill, white, 1);
}
