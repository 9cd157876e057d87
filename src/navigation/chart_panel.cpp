// The chart's read-outs and the layers of people and places: the data panel beside the pad, the
// scenery's titles and locations, every vehicle's route and every vehicle with its track.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "navigation/nav_format.h"
#include "navigation/nav_math.h"
#include "navigation/naval_map.h"
#include "panels/shown_value.h"
#include "platform/gfx/device.h"
#include "scene_graph/frame.h"
#include "vehicle/draw/vehicle_draw_pieces.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Works out positions, distances and bearings and turns them into text and symbols. camera_point,
// vehicle_point and flat_distance supply the figures, great_circle_miles takes over for long
// distances, and hull_size serves the 2D symbols as well as the 3D models. The panel is laid out
// by a running y, so the order of its calls is its layout. Vehicles are numbered from one by their
// place in scene_vehicles, and selected_vehicle uses that number, with 0 for no choice. The
// drawing methods share scratch_vertices and text and must use their contents before filling them
// again.
constexpr double earth_radius = 6366707;  // metres: 1852 m a minute of arc
constexpr std::uint32_t white = 0xFFFFFFFF, black = 0xFF000000, yellow = 0xFFFFFF00, red = 0xFFFF0000,
                        blue = 0xFF0000FF;
constexpr std::uint32_t waypoint_fill = 0x800080FF, selected_waypoint_fill = 0x80FF0000;
constexpr std::uint32_t hull_color = 0xFFE1A53F, bow_selected = 0xC0FF0000, bow_other = 0xC000A000;
constexpr double radians_per_degree = 0.017453292519943295;

// Whole degrees 0 .. 359 of a heading in radians.
int compass_degrees(float radians) {
  const int d = nav::saturate_int(nav::heading_degrees(radians));
  // Brings a value outside 0 to 359 back into the circle: 360 becomes 0, 725 becomes 5 and -10
  // becomes 350. The second remainder is for exact negative turns, where -360 would otherwise come
  // out as 360.
  return d >= 360 || d < 0 ? ((d % 360) + 360) % 360 : d;
}

}  // namespace

// ---------------------------------------------------------------- distances and places

geo_point naval_map::camera_point() const {
  const scene_proxie& w = g_scene_proxie;
  geo_point p{w.camera_east, w.camera_north};
  // The translation row of the camera's world matrix gives x and z, and the height is ignored.
  // Without a matrix the stored east and north stand as they are.
  if (w.camera_world) w.world_to_geo(p.east, p.north, w.camera_world->m[3][0], w.camera_world->m[3][2]);
  return p;
}

geo_point naval_map::vehicle_point(const vehicle& v) {
  geo_point p;
  // A vehicle without a mass frame yields a default geo_point, which says nothing about where it
  // is; draw_vessels therefore checks the frame before it asks.
  if (v.mass_frame) g_scene_proxie.world_to_geo(p.east, p.north, v.mass_frame->get_x(), v.mass_frame->get_z());
  return p;
}

void naval_map::flat_distance(float latitude, window_point a, window_point b, float& miles, float& bearing) const {
  // Dividing by the scale turns window units back into degrees, and the cosine shortens the
  // eastward part. At latitude 60 a difference of one degree east counts as 0.5, which makes 30
  // miles at 60 miles a degree. A zero scale gives zero instead of a division by zero.
  const float dx = scale_x != 0 ? std::cos(latitude * static_cast<float>(radians_per_degree)) * (b.x - a.x) / scale_x : 0;
  const float dy = scale_y != 0 ? (b.y - a.y) / scale_y : 0;
  miles = 60 * std::sqrt(dx * dx + dy * dy);
  // East comes first in atan2, so zero points north and the angle grows clockwise: due east gives
  // 90, and due west gives -90, which the next line turns into 270.
  bearing = std::atan2(dx, dy) * nav::degrees_per_radian;
  if (bearing < 0) bearing += 360;
}

float great_circle_miles(geo_point a, geo_point b) {
  // The spherical law of cosines, in double because the arc cosine of a value close to 1 loses
  // short distances in float. Two points one degree apart on a meridian give 60 miles, the same as
  // flat_distance, so the panel's figure does not jump where it changes method.
  const double p1 = a.north * radians_per_degree, p2 = b.north * radians_per_degree;
  const double l = (a.east - b.east) * radians_per_degree;
  // Rounding can carry the cosine of two near points past 1.
  const double c = std::clamp(std::cos(p1) * std::cos(p2) * std::cos(l) + std::sin(p1) * std::sin(p2), -1.0, 1.0);
  return static_cast<float>(earth_radius * std::acos(c) / nav::metres_per_nautical_mile);
}

// ---------------------------------------------------------------- the data panel

void naval_map::draw_data_panel(draw_2d& d) {
  scene_proxie& w = g_scene_proxie;
  const float s = window_scale, left = pad_right(), right = left + 0.25f * s;
  const float x = left + 0.03f * s, step = 0.06f * s;
  float y = pad_top() - 0.06f * s;
  d.fill_rect(left, pad_bottom(), right, pad_top(), white);
  d.draw_rect(left, pad_bottom(), right, pad_top(), white);

  int separators = 0;
  d.begin_text(font_bold);
  // Draws at the current y and then moves down one step. The lambdas share y by reference, so a
  // line added in the middle pushes down whatever follows.
  auto line = [&](const char* t) {
    d.draw_text_at(x, y, t, black, 1, 1, font_bold);
    y -= step;
  };
  // The rule lies half a step below the last text and the next text a full step below the rule.
  // Its two vertices are stored and drawn after the text batch has ended. With no room for a pair
  // the gap remains but the rule is left out.
  auto separator = [&] {
    y -= 1.5f * step;
    if (separators + 2 > scratch_capacity) return;
    scratch_vertices[separators++] = {left, y + step, 0, black};
    scratch_vertices[separators++] = {right, y + step, 0, black};
  };
  // A second buffer beside text: formatted prints into text, so a string passed to it as an
  // argument, such as the arrival time, must live elsewhere because snprintf may not read from its
  // own output.
  char form[64];
  auto formatted = [&](const char* format, auto... values) {
    std::snprintf(text, sizeof text, format, values...);
    line(text);
  };

  system_time local, utc;
  w.get_local_date_time(local);
  w.get_utc_date_time(utc);
  line("LOCAL TIME");
  nav::format_clock(form, sizeof form, local, "%X");
  line(form);
  line("UTC TIME");
  nav::format_clock(form, sizeof form, utc, "%X");
  line(form);
  const geo_point cam = camera_point();
  nav::format_latitude(form, sizeof form, cam.north);
  line(form);
  nav::format_longitude(form, sizeof form, cam.east);
  line(form);
  separator();

  line("CURSOR");
  const geo_point cursor = cursor_point();
  nav::format_latitude(form, sizeof form, cursor.north);
  line(form);
  nav::format_longitude(form, sizeof form, cursor.east);
  line(form);
  float miles = 0, bearing = 0;
  // flat_distance takes window points, so both places are converted back to the chart at its
  // current scale before they are compared.
  const window_point cursor_at = geo_to_window(cursor.east, cursor.north);
  flat_distance(cam.north, geo_to_window(cam.east, cam.north), cursor_at, miles, bearing);
  // Far away the flat chart's distance goes wrong; the bearing stays the flat one.
  if (miles > 60) miles = great_circle_miles(cam, cursor);
  formatted("DIST %3.1f NM", static_cast<double>(std::clamp(miles, 0.0f, 99999.0f)));
  // flat_distance returns degrees while compass_degrees expects radians, hence the division.
  formatted("BRG %03d~", compass_degrees(bearing / nav::degrees_per_radian));
  separator();

  if (vehicle* v = g_nav_scene.vehicle_now()) {
    formatted("HDG %3.1f~", static_cast<double>(nav::heading_degrees(v->heading)));
    formatted("SPD %s KT", shown_value::fixed(v->speed * nav::knots_per_metre_second, 1).c_str());
    // Over the ground: the horizontal part of the velocity (a heaving hull makes no way).
    const float sog = std::hypot(v->velocity.x, v->velocity.z);
    formatted("SOG %3.1f KT", static_cast<double>(sog * nav::knots_per_metre_second));
    // Course over ground comes from the velocity, not from the bow: x is east and z is north, so a
    // hull drifting sideways shows a course that differs from its heading.
    const float cog = wrap_angle_signed(std::atan2(v->velocity.x, v->velocity.z));
    formatted("COG %03d~", nav::saturate_int(nav::heading_degrees(cog)));
    float ground = 0, water = 0;
    // The call fills ground and water before they are subtracted, since the condition is evaluated
    // first. A failed query gives a depth of 0, and ground above the water is held at 0 further
    // down.
    const float depth = w.current_vehicle_surface && w.current_vehicle_surface(ground, water) ? water - ground : 0.0f;
    formatted("DPT %3.1f ft", static_cast<double>(std::max(depth, 0.0f) * nav::feet_per_metre));
    separator();

    const int n = v->wpt_index;
    // wpt_index counts from one, so 1 shows as A and reads entry 0. An index of 0, or one beyond
    // the route or its capacity, leaves out the whole waypoint section.
    if (n >= 1 && n <= std::min(v->wpt_count, static_cast<int>(vehicle::max_route))) {
      formatted("TO WP %c", static_cast<char>('A' + n - 1));
      formatted("DIST %5.2f NM", static_cast<double>(v->wpt_distance / nav::metres_per_nautical_mile));
      formatted("BRG %03d~", nav::saturate_int(nav::heading_degrees(v->wpt_course)));
      formatted("ROUTE %03d~", nav::saturate_int(nav::heading_degrees(v->wpt_course)));
      // The speed made good toward the waypoint; a metre an hour at the least.
      const float made_good = sog * std::cos(v->wpt_course - cog);
      if (made_good > 0) {
        // Metres over metres an hour: 9000 m at 2.5 m/s is 9000 / 9000, one hour. The floor keeps
        // a tiny speed from making the quotient overflow.
        const float hours = v->wpt_distance / std::max(3600 * made_good, 1.0f);
        char duration[32];
        nav::format_duration(duration, sizeof duration, hours * 3600);
        formatted("TTG %s", duration);
        nav::format_arrival(form, sizeof form, local, w.time_of_day, hours);
        formatted("ETA %s", form);
      }
      separator();
    }
    formatted("AP SPD %3.1f KT", static_cast<double>(v->ap_speed * nav::knots_per_metre_second));
    formatted("AP HDG %03d~", compass_degrees(v->ap_heading));
    // Moves y to where separator would have left it, so that the closing rule falls half a step
    // below the last text. Without a vehicle, y already stands after a separator and the closing
    // rule coincides with that one.
    y -= 0.5f * step;
  }
  d.end_text(font_bold);
  if (separators + 2 <= scratch_capacity) {
    scratch_vertices[separators++] = {left, y + step, 0, black};
    scratch_vertices[separators++] = {right, y + step, 0, black};
  }
  d.draw_vertices(gfx::primitive::line_list, {scratch_vertices, static_cast<std::size_t>(separators)});
}

// ---------------------------------------------------------------- titles and locations

void naval_map::draw_titles_and_locations(draw_2d& d) {
  if (scale_x == 0) return;
  const float t = pad_half.w / scale_x;
  auto near = [&](float east, float north) {
    return std::fabs(east - centre.east) < t && std::fabs(north - centre.north) < t;
  };
  if (title_count > 0) {
    d.begin_text(font_normal);
    for (int i = 0; i < std::min(title_count, table_capacity); ++i) {
      const geo_point& p = title_positions[i];
      if (!near(p.east, p.north)) continue;
      const window_point at = geo_to_window(p.east, p.north);
      // Ends the stored title by force before it is read as a C string; a title that fills its
      // array loses its last character.
      title_names[i][chart_title_size - 1] = 0;
      d.draw_text_at(at.x, at.y, title_names[i].data(), white, 1, 1, font_normal);
    }
    d.end_text(font_normal);
  }
  for (int i = 0; i < std::min(location_count, table_capacity); ++i) {
    const chart_location& l = locations[i];
    if (!near(l.east, l.north)) continue;
    const window_point p = geo_to_window(l.east, l.north);
    if (i + 1 == selected_location)
      d.fill_rect(p.x - 0.01f, p.y - 0.015f, p.x + 0.01f, p.y + 0.015f, red);
    else
      d.draw_rect(p.x - 0.01f, p.y - 0.015f, p.x + 0.01f, p.y + 0.015f, yellow);
  }
}

// ---------------------------------------------------------------- routes

void naval_map::draw_routes(draw_2d& d) {
  const std::span<vehicle* const> all = g_scene_proxie.scene_vehicles();
  for (std::size_t k = 0; k < all.size(); ++k) {
    vehicle* v = all[k];
    // Zero shows the routes of all vehicles, another value just the one with that number. Null
    // entries are skipped but still counted, so a vehicle's number stays equal to its index plus
    // one.
    if (!v || (selected_vehicle != 0 && static_cast<int>(k) + 1 != selected_vehicle)) continue;
    const int count = std::clamp(v->wpt_count, 0, static_cast<int>(vehicle::max_route));
    int n = 0;
    if (v->wpt_index >= 1 && v->wpt_index <= count) {
      const geo_point at = vehicle_point(*v);
      const window_point a = geo_to_window(at.east, at.north);
      const window_point b = geo_to_window(v->wpt_east[v->wpt_index - 1], v->wpt_north[v->wpt_index - 1]);
      scratch_vertices[n++] = {a.x, a.y, 0, red};
      scratch_vertices[n++] = {b.x, b.y, 0, red};
      // The red leg from the vessel to its current waypoint is drawn at once, because the route
      // below reuses the same vertices from index 0.
      d.draw_vertices(gfx::primitive::line_list, {scratch_vertices, static_cast<std::size_t>(n)});
    }
    n = 0;
    for (int i = 0; i < count; ++i) {
      const window_point p = geo_to_window(v->wpt_east[i], v->wpt_north[i]);
      scratch_vertices[n++] = {p.x, p.y, 0, blue};
    }
    d.draw_vertices(gfx::primitive::line_strip, {scratch_vertices, static_cast<std::size_t>(n)});
    d.begin_text(font_small);
    // A second pass over the waypoints, so that boxes and letters lie over the finished route line
    // and the text stays in one batch.
    for (int i = 0; i < count; ++i) {
      const window_point p = geo_to_window(v->wpt_east[i], v->wpt_north[i]);
      const bool chosen = static_cast<int>(k) + 1 == selected_vehicle && i + 1 == selected_waypoint;
      d.fill_rect(p.x - 0.02f, p.y - 0.025f, p.x + 0.02f, p.y + 0.025f, chosen ? selected_waypoint_fill : waypoint_fill);
      std::snprintf(text, sizeof text, "%c", static_cast<char>('A' + i));
      d.draw_text_at(p.x - 0.01f, p.y - 0.03f, text, white, 1, 1, font_small);
    }
    d.end_text(font_small);
  }
}

// ---------------------------------------------------------------- vessels

void naval_map::draw_vessels(draw_2d& d) {
  const std::span<vehicle* const> all = g_scene_proxie.scene_vehicles();
  if (all.empty()) return;
  if (gfx::device* dev = g_app.device.get()) {
    // The tracks are kept in degrees: one transform puts them on the chart.
    const mat4 saved = dev->transform(gfx::ts::world);
    // Scaling comes first, then the shift: with the centre at 20 east, 10 units a degree and the
    // pad's centre at 0.1, a track point at 20.05 goes to 200.5 + 0.1 - 200 = 0.6. The saved
    // transform is put back afterwards because the symbols below are already in window units.
    dev->set_transform(gfx::ts::world, mat4::scaling(scale_x, scale_y, 1) *
                                           mat4::translation(pad_centre.x - centre.east * scale_x,
                                                             pad_centre.y - centre.north * scale_y, 0) *
                                           saved);
    for (vehicle* v : all)
      if (v) draw_long_track(*v);
    dev->set_transform(gfx::ts::world, saved);
  }
  // Window units for half a metre, so that width and length times m are half sizes. The hull is
  // drawn to scale, while the wedge at the bow has a fixed size and can still be found when the
  // hull shrinks to a dot.
  const float m = 0.5f * scale_y / nav::metres_per_degree;
  d.begin_text(font_bold);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const vehicle* v = all[k];
    if (!v || !v->mass_frame) continue;
    const geo_point g = vehicle_point(*v);
    const window_point p = geo_to_window(g.east, g.north);
    float width = 0, length = 0;
    hull_size(*v, width, length);
    d.fill_hull_symbol_table(p.x, p.y, width * m, length * m, -v->heading, hull_color);
    const bool chosen = static_cast<int>(k) + 1 == selected_vehicle;
    d.fill_wedge(p.x, p.y, 0.1f, -v->heading, chosen ? bow_selected : bow_other, 2.75f, 0.05f);
    d.draw_wedge(p.x, p.y, 0.1f, -v->heading, black, 2.75f, 0.05f);
    // A vehicle with a network peer shows the player's name if there is one, otherwise its own.
    // The number in front of it is the one that selected_vehicle refers to.
    const char* who = v->net_peer != 0 && v->net_player[0] ? v->net_player : v->name;
    std::snprintf(text, sizeof text, "%d\n%.39s\n%d kt", static_cast<int>(k) + 1, who,
                  nav::saturate_int(v->speed * nav::knots_per_metre_second));
    d.draw_text_at(p.x - 0.01f, p.y - 0.05f, text, white, 1, 1, font_bold);
  }
  d.end_text(font_bold);
}

void naval_map::hull_size(const vehicle& v, float& width, float& length) {
  width = length = 0;
  if (const frame* body = v.body_frame) {
    width = body->box_max.x - body->box_min.x;
    length = body->box_max.z - body->box_min.z;
  }
  // Written as a negated test so that NaN fails it along with zero and negative lengths. Both
  // sides then come from the vehicle's size: 12 gives a square of 12 by 12, and a size that is not
  // finite gives 0. The limits below cap an infinite box length at 10000.
  if (!(length > 0)) length = width = std::isfinite(v.size) ? std::max(v.size, 0.0f) : 0.0f;
  width = std::clamp(std::isfinite(width) ? width : 0.0f, 0.0f, 10000.0f);
  length = std::clamp(length, 0.0f, 10000.0f);
}
