/*
 * Converts between degrees and overlay positions for the scenery maps, paints their shared layers,
 * and holds one scenery folder's titles, locations, runways and beacons. place() has to run before
 * a view is used: it stores the pad's size, from which rescale() derives the two scales that the
 * transforms and layers work with. A pick yields a scenery index, load() fills the lists for it,
 * and the draw functions read those lists without changing them. Selections are 1-based with 0 for
 * none, so lookups check the range and then subtract one.
 */
#include "dialogs/maps/scenery_map_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "platform/files.h"
#include "gui/gui.h"
#include "gui/overlay_shapes.h"
#include "navigation/nav_format.h"
#include "scene_graph/graph_world.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

constexpr std::uint32_t white = 0xFFFFFFFF, black = 0xFF000000, yellow = 0xFFFFFF00, red = 0xFFFF0000;
constexpr std::uint32_t area_fill = 0x40FFFFFF, runway_disc = 0x40FFFF00, runway_bar = 0x80000000;
constexpr std::uint32_t box_fill = 0x400080FF, camera_fill = 0x80FFFFFF, camera_arrow = 0x80FFFF00;
constexpr std::uint32_t next_leg = 0xFFFF0000, route_line = 0xFF0000FF, waypoint_selected = 0x80FF0000,
                        waypoint_fill = 0x800080FF, vehicle_selected = 0xC0FF4000, vehicle_fill = 0xC00040FF;
// The order from long to short matters: scale_bar_km takes the first step that fits, so a shorter
// one placed earlier would hide the longer ones after it.
constexpr float bar_steps[] = {2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1, 0.5f, 0.2f};  // km
constexpr float units_per_km_factor = 0.00899928f;  // degrees a kilometre

void outlined_box(draw_2d& d, float x1, float y1, float x2, float y2, const char* text) {
  d.fill_rect(x1, y1, x2, y2, box_fill);
  d.draw_rect(x1, y1, x2, y2, white);
  d.draw_text_box_rgba(x1, y1, x2, y2, text, 1, 1, 1, 1, false, text_flag::centre);
}

void outlined_disc(draw_2d& d, float x, float y, float r, std::uint32_t fill) {
  d.fill_circle(x, y, r, fill, 18, 0, 0.75f);
  d.draw_circle(x, y, r, black, 18, 0, 0.75f);
}

bool on_globe(geo_point p) {
  return std::isfinite(p.east) && std::isfinite(p.north) && std::fabs(p.east) <= 180 && std::fabs(p.north) <= 90;
}

// Entry `index` (1-based, within `count`) removed; the later ones move down one place.
template <typename T, std::size_t N>
void remove_at(std::array<T, N>& list, int count, int index) {
  // With count 5 and index 2, slots 2 to 4 move to 1 to 3 and slot 4 is reset. std::copy permits
  // this overlap because the destination starts before the source. Callers check the index and
  // lower the count themselves.
  std::copy(list.begin() + index, list.begin() + count, list.begin() + index - 1);
  list[static_cast<std::size_t>(count - 1)] = T{};
}

}  // namespace

// ---------------------------------------------------------------- zoom, scale bar, pick

float scenery_map::zoomed_in(float zoom) {
  // Steps in and out do not cancel: 4 becomes 5, and 5 becomes 3.75. The finite test comes first
  // because std::clamp would pass a NaN through.
  return std::isfinite(zoom) ? std::clamp(zoom * 1.25f, min_zoom, max_zoom) : min_zoom;
}

float scenery_map::zoomed_out(float zoom) {
  return std::isfinite(zoom) ? std::clamp(zoom * 0.75f, min_zoom, max_zoom) : min_zoom;
}

float scenery_map::scale_bar_km(float units_per_km) {
  // At 0.01 units a kilometre, 50 km would take 0.5 units and is refused; 20 km takes 0.2 and is
  // returned. A scale of 0 gives 2000, and a NaN fails the comparisons and ends at 0.1.
  for (const float km : bar_steps)
    if (km * units_per_km < 0.4f) return km;
  return 0.1f;
}

void scenery_map::scale_bar_label(char* out, std::size_t size, float km) {
  if (km < 1)
    std::snprintf(out, size, "%3.1f km", static_cast<double>(km));
  else
    std::snprintf(out, size, "%d km", static_cast<int>(km));
}

// East-west width alone ranks the candidates; height is not weighed. Suppose a scenery 2 degrees
// wide is shown and one 0.5 wide lies inside it: a single press keeps the wide one at weight 0,
// while a double click compares 2 with 0.5 and moves to the narrow one.
int scenery_map::pick_scenery(const scene_proxie& w, float east, float north, int shown, bool double_click) {
  int found = 0;
  float best = 360;
  for (int i = 0; i < std::clamp(w.scenery_count, 0, scene_proxie::scenery_capacity); ++i) {
    if (!(east > w.scenery_left[i] && east < w.scenery_right[i] && north > w.scenery_lower[i] &&
          north < w.scenery_upper[i]))
      continue;
    const float weight = i + 1 == shown && !double_click ? 0.0f : std::fabs(w.scenery_left[i] - w.scenery_right[i]);
    if (weight < best) {
      best = weight;
      found = i + 1;
    }
  }
  return found;
}

std::string scenery_map::scenery_folder(const scene_proxie& w, int index) {
  if (index < 1 || index > std::clamp(w.scenery_count, 0, scene_proxie::scenery_capacity)) return {};
  const char* name = w.scenery_names[index - 1];
  // strnlen bounds the read, so a name that fills its field without a terminating zero is still
  // taken correctly.
  return std::string(name, strnlen(name, scene_proxie::index_name_size));
}

// ---------------------------------------------------------------- the view

void scenery_map_view::place(const gui_rect& pad, float aspect_ratio, float zoom_value) {
  // The half size must be stored before rescale(), which reads it. The centre is left alone;
  // callers set it when the window is shown.
  aspect = aspect_ratio;
  pad_centre = {0.5f * (pad.x1 + pad.x2), 0.5f * (pad.y1 + pad.y2)};
  pad_half = {0.5f * (pad.x2 - pad.x1), 0.5f * (pad.y2 - pad.y1)};
  rescale(zoom_value);
}

void scenery_map_view::rescale(float zoom_value) {
  zoom = std::isfinite(zoom_value) ? std::clamp(zoom_value, scenery_map::min_zoom, scenery_map::max_zoom)
                                   : scenery_map::min_zoom;
  // A pad 2 wide and 2.5 high with aspect 0.8 and zoom 1 gets 0.8 x 2 / 360 = 0.00444 units a
  // degree across and 2.5 / 360 = 0.00694 up.
  scale_x = aspect * zoom * 2 * pad_half.w / 360;
  scale_y = zoom * 2 * pad_half.h / 360;
}

window_point scenery_map_view::pad_point(const gui_rect& pad) { return {pad.offset_x, pad.offset_y}; }

void scenery_map_view::set_pad_point(gui_rect& pad, window_point p) {
  pad.offset_x = p.x;
  pad.offset_y = p.y;
}

geo_point scenery_map_view::under(const gui_rect& pad) const { return pad_to_geo(pad.offset_x, pad.offset_y); }

float scenery_map_view::wheel(gui_rect& pad, bool in, float zoom_value) {
  // The place under the cross-hair must be read with the old scales; after rescale() the same pad
  // point would name a different place. The cross-hair then moves to the middle, where that place
  // now lies. The caller has to store the returned zoom.
  centre = under(pad);
  rescale(in ? scenery_map::zoomed_in(zoom_value) : scenery_map::zoomed_out(zoom_value));
  set_pad_point(pad, {pad_half.w, pad_half.h});
  return zoom;
}

bool scenery_map_view::near_centre(float east, float north, float t) const {
  // Plain differences with no wrap at 180 degrees: 179.9 and -179.9 east count as 359.8 apart. A
  // NaN gives false, so such an entry is not drawn.
  return std::fabs(east - centre.east) < t && std::fabs(north - centre.north) < t;
}

// ---------------------------------------------------------------- the lists

void scenery_map_lists::empty() {
  // The tables keep their old contents, since readers stop at the counts. `loaded` is not touched
  // here; load() and the pick code set it.
  title_count = location_count = runway_count = beacon_count = 0;
  titles_whole = locations_whole = true;
  map_image.reset();
}

void scenery_map_lists::load(const scene_proxie& w, int index) {
  empty();
  const std::string name = scenery_map::scenery_folder(w, index);
  // An index outside the scenery table ends here, with the lists already emptied and `loaded`
  // unchanged.
  if (name.empty()) return;
  // The index's own folder name makes the paths: nothing typed or read from a file does.
  const std::string folder = "scenery\\" + name + "\\";
  // A scenery need not have a map picture: only one that is there and fails is worth a log line.
  const std::string picture = folder + "map.jpg";
  if (!platform::path_exists(picture) || !g_draw_2d.reload_texture(picture.c_str(), map_image)) map_image.reset();
  title_count = read_chart_titles(folder + "titles.txt", title_names, title_positions, &titles_whole);
  location_count = read_chart_locations(folder + "locations.txt", locations, &locations_whole);
  runway_count = read_chart_runways(folder + "runways.txt", runways);
  beacon_count = read_chart_beacons(folder + "beacons.txt", beacons);
  loaded = index;
}

bool scenery_map_lists::add_title(geo_point p, std::string_view name) {
  if (title_count >= scenery_map::list_capacity || !on_globe(p) || (p.east == 0 && p.north == 0)) return false;
  // Name and position share a slot, so the count rises once, after both are written. The new
  // entry's 1-based index then equals title_count, which callers use to select it.
  set_title_text(title_names[static_cast<std::size_t>(title_count)], name);
  title_positions[static_cast<std::size_t>(title_count++)] = p;
  return true;
}

bool scenery_map_lists::add_location(geo_point p) {
  if (location_count >= scenery_map::list_capacity || !on_globe(p) || (p.east == 0 && p.north == 0)) return false;
  locations[static_cast<std::size_t>(location_count++)] = {p.east, p.north, 0};
  return true;
}

void scenery_map_lists::remove_title(int index) {
  if (index < 1 || index > title_count) return;
  // Both arrays must lose the same slot to stay paired. The post-decrement still hands the old
  // count to the second call.
  remove_at(title_positions, title_count, index);
  remove_at(title_names, title_count--, index);
}

void scenery_map_lists::remove_location(int index) {
  if (index < 1 || index > location_count) return;
  remove_at(locations, location_count--, index);
}

std::string scenery_map_lists::titles_text() const {
  std::string out;
  // Room for the largest floats: two coordinates of up to 47 characters, the gaps, 39 characters
  // of name and the line feed come to 140.
  char line[160];
  for (int i = 0; i < std::clamp(title_count, 0, scenery_map::list_capacity); ++i) {
    const geo_point& p = title_positions[static_cast<std::size_t>(i)];
    std::snprintf(line, sizeof line, "%8.6f   %8.6f   %.39s\n", static_cast<double>(p.east), static_cast<double>(p.north),
                  title_names[static_cast<std::size_t>(i)].data());
    out += line;
  }
  return out;
}

std::string scenery_map_lists::locations_text() const {
  std::string out;
  char line[160];
  for (int i = 0; i < std::clamp(location_count, 0, scenery_map::list_capacity); ++i) {
    const chart_location& l = locations[static_cast<std::size_t>(i)];
    std::snprintf(line, sizeof line, "%8.6f   %8.6f   %5.3f\n", static_cast<double>(l.east), static_cast<double>(l.north),
                  static_cast<double>(l.heading));
    out += line;
  }
  return out;
}

int location_near(const scenery_map_lists& l, geo_point p, float te, float tn) {
  // Returns the first match in list order, not the nearest, so of two entries at one spot the
  // earlier wins. Callers derive the tolerances from the scales, which keeps the target the same
  // size on the pad at different zooms.
  for (int i = 0; i < std::clamp(l.location_count, 0, scenery_map::list_capacity); ++i) {
    const chart_location& c = l.locations[static_cast<std::size_t>(i)];
    if (std::fabs(c.east - p.east) < te && std::fabs(c.north - p.north) < tn) return i + 1;
  }
  return 0;
}

int title_near(const scenery_map_lists& l, geo_point p, float te, float tn) {
  for (int i = 0; i < std::clamp(l.title_count, 0, scenery_map::list_capacity); ++i) {
    const geo_point& c = l.title_positions[static_cast<std::size_t>(i)];
    if (std::fabs(c.east - p.east) < te && std::fabs(c.north - p.north) < tn) return i + 1;
  }
  return 0;
}

// ---------------------------------------------------------------- the layers

void scenery_map::draw_world_map(draw_2d& d, const scenery_map_view& v, const scene_proxie& w) {
  const gfx::texture_ptr& globe = w.global_textures[texture_slot::world_map];
  if (!globe) return;
  const window_point a = v.geo_to_window(-180, -90), b = v.geo_to_window(180, 90);
  d.draw_texture(a.x, a.y, b.x, b.y, d.current_white, globe);
}

void scenery_map::draw_scenery_outlines(draw_2d& d, const scenery_map_view& v, const scene_proxie& w, int shown,
                                        const gfx::texture_ptr& image) {
  gfx::device* dev = g_app.device.get();
  const int count = std::clamp(w.scenery_count, 0, scene_proxie::scenery_capacity);
  d.begin_text(font_normal);
  for (int k = 0; k < count; ++k) {
    // Later entries paint over earlier ones, so this table decides what stays on top. It is
    // 0-based, while `shown` is 1-based.
    const int i = w.scenery_order[k];
    if (i < 0 || i >= count) continue;
    const window_point p = v.geo_to_window(w.scenery_left[i], w.scenery_lower[i]);
    const window_point q = v.geo_to_window(w.scenery_right[i], w.scenery_upper[i]);
    const bool is_shown = i + 1 == shown;
    if (is_shown) {
      if (image) {
        // The chart shader is for the picture alone and is removed before the outline and name are
        // drawn. A shown scenery without a picture keeps an empty interior, because the half-white
        // fill belongs to the others.
        if (dev) dev->set_pixel_shader(w.chart_pixel_shader);
        d.draw_texture(p.x, p.y, q.x, q.y, d.current_white, image);
        if (dev) dev->set_pixel_shader(nullptr);
      }
    } else {
      d.fill_rect(p.x, p.y, q.x, q.y, area_fill);
    }
    const std::uint32_t line = is_shown ? yellow : white;
    d.draw_rect(p.x, p.y, q.x, q.y, line);
    d.draw_text_at(p.x + 0.01f, p.y + 0.01f, scenery_folder(w, i + 1).c_str(), line, 1, 1, font_normal);
  }
  d.end_text(font_normal);
}

void scenery_map::draw_lists(draw_2d& d, const scenery_map_view& v, const scenery_map_lists& l, int selected_location,
                             int selected_title, bool title_boxes) {
  if (v.scale_x <= 0 || v.scale_y <= 0) return;
  // Half the pad's width in degrees, used as the cut-off in both directions: a half width of 1 at
  // 0.5 units a degree gives 2. The check above keeps a zero scale from being the divisor.
  const float t = v.pad_half.w / v.scale_x;
  for (int i = 0; i < std::clamp(l.runway_count, 0, list_capacity); ++i) {
    const chart_runway& r = l.runways[static_cast<std::size_t>(i)];
    if (!v.near_centre(r.east, r.north, t + 0.1f)) continue;
    const window_point p = v.geo_to_window(r.east, r.north);
    // Half the runway's length in overlay units: 3000 m at 10 units a degree gives 0.5 x 3000 x 10
    // / 111120 = 0.135. At 1 unit a degree it would be 0.0135, and the floor raises it to 0.025.
    // The heading is in radians.
    const float s = std::max(0.5f * r.length * v.scale_y / 111120, 0.025f), a = -r.heading;
    // The centre lies half a length along the runway from the stored position, which makes that
    // position one end. The extra 0.1 degrees in the cut-off leaves room for this shift.
    const float x = p.x + 0.75f * s * std::cos(a), y = p.y + s * std::sin(a);
    d.fill_circle(x, y, 1.5f * s, runway_disc, 18, 0, 0.75f);
    d.fill_rotated_rect(x, y, s, 0.1f * s, a, runway_bar);
  }
  for (int i = 0; i < std::clamp(l.location_count, 0, list_capacity); ++i) {
    const chart_location& c = l.locations[static_cast<std::size_t>(i)];
    if (!v.near_centre(c.east, c.north, t)) continue;
    const window_point p = v.geo_to_window(c.east, c.north);
    if (i + 1 == selected_location)
      d.fill_rect(p.x - 0.01f, p.y - 0.015f, p.x + 0.01f, p.y + 0.015f, red);
    else
      d.draw_rect(p.x - 0.01f, p.y - 0.015f, p.x + 0.01f, p.y + 0.015f, yellow);
  }
  d.begin_text(font_normal);
  for (int i = 0; i < std::clamp(l.title_count, 0, list_capacity); ++i) {
    const geo_point& c = l.title_positions[static_cast<std::size_t>(i)];
    if (!v.near_centre(c.east, c.north, t)) continue;
    const window_point p = v.geo_to_window(c.east, c.north);
    // Without boxes no title is marked as selected, whatever index is passed.
    const bool selected = title_boxes && i + 1 == selected_title;
    if (title_boxes) {
      if (selected)
        d.fill_rect(p.x - 0.01f, p.y - 0.015f, p.x + 0.01f, p.y + 0.015f, red);
      else
        d.draw_rect(p.x - 0.01f, p.y - 0.015f, p.x + 0.01f, p.y + 0.015f, white);
    }
    const float offset = title_boxes ? 0.01f : 0.0f;
    d.draw_text_at(p.x + offset, p.y + offset, l.title_names[static_cast<std::size_t>(i)].data(),
                   selected ? yellow : white, 1, 1, font_normal);
  }
  d.end_text(font_normal);
  for (int i = 0; i < std::clamp(l.beacon_count, 0, beacon_capacity); ++i) {
    const chart_beacon& b = l.beacons[static_cast<std::size_t>(i)];
    if (!v.near_centre(b.east, b.north, t)) continue;
    const window_point p = v.geo_to_window(b.east, b.north);
    switch (b.kind) {
      case 0:
      case 3:
        d.fill_trapezoid(p.x - 0.015f, p.y, p.x + 0.015f, p.y + 0.075f, b.colour);
        d.draw_trapezoid(p.x - 0.015f, p.y, p.x + 0.015f, p.y + 0.075f, black);
        break;
      case 1:
        d.fill_wedge(p.x, p.y, 0.05f, 0, b.colour, 2.88f, 0);
        d.draw_wedge(p.x, p.y, 0.05f, 0, black, 2.88f, 0);
        break;
      case 2: outlined_disc(d, p.x, p.y, 0.05f, b.colour); break;
      default: break;
    }
  }
}

void scenery_map::draw_readouts(draw_2d& d, const scenery_map_view& v, window_point pad_point) {
  const geo_point g = v.pad_to_geo(pad_point.x, pad_point.y);
  char latitude[24], longitude[24];
  nav::format_latitude(latitude, sizeof latitude, g.north);
  nav::format_longitude(longitude, sizeof longitude, g.east);
  const float left = v.pad_left(), bottom = v.pad_bottom();
  d.begin_text(font_normal);
  outlined_box(d, left + 0.02f, bottom + pad_point.y + 0.02f, left + 0.32f, bottom + pad_point.y + 0.10f, latitude);
  outlined_box(d, left + pad_point.x + 0.02f, bottom + 0.02f, left + pad_point.x + 0.32f, bottom + 0.10f, longitude);
  d.end_text(font_normal);
}

void scenery_map::draw_scale_bar(draw_2d& d, const scenery_map_view& v) {
  // The bar is horizontal, so the east-west scale applies. With aspect 0.8, a pad 2 wide and zoom
  // 1,000,000 this is about 40 units a kilometre, where even 0.1 km would take 4 units.
  const float k = v.scale_x * units_per_km_factor;
  const float km = scale_bar_km(k);
  char label[32];
  scale_bar_label(label, sizeof label, km);
  // A bar far longer than the pad (at the largest zooms) is held to it.
  const float length = std::min(km * k, 2 * v.pad_half.w);
  outlined_box(d, v.pad_right() - length - 0.05f, v.pad_bottom() + 0.05f, v.pad_right() - 0.05f,
               v.pad_bottom() + 0.13f, label);
}

void scenery_map::draw_wind(draw_2d& d, const scenery_map_view& v, const situation& s, const scene_proxie& w) {
  // Speed and direction are used as a pair: if either is unset, both come from the world, so two
  // sources are not mixed.
  const bool set = situation::is_set(s.wind_speed) && situation::is_set(s.wind_beta);
  draw_wind_rose(d, v.pad_left() + 0.18f, v.pad_bottom() + 0.2f, set ? s.wind_speed : w.wind_speed.load(),
                 set ? s.wind_beta : w.wind_beta.load());
}

void scenery_map::draw_caption(draw_2d& d, const scenery_map_view& v, const scene_proxie& w, int shown) {
  const std::string name = scenery_folder(w, shown);
  if (name.empty()) return;
  const std::string caption = "Selected Scenery - " + name;
  d.draw_text_box_rgba(v.pad_left(), v.pad_top() - 0.1f, v.pad_right(), v.pad_top(), caption.c_str(), 1, 1, 1, 1, true,
                       text_flag::centre);
}

void scenery_map::draw_camera(draw_2d& d, const scenery_map_view& v, float east, float north, float heading) {
  if (!situation::is_set(east) || !situation::is_set(north)) return;
  const window_point c = v.geo_to_window(east, north);
  // A heading that is not finite still gets a marker, drawn at 0, whereas an unset position gets
  // none.
  const float a = std::isfinite(heading) ? heading : 0.0f;
  outlined_disc(d, c.x, c.y, 0.08f, camera_fill);
  d.fill_chevron(c.x, c.y, 0.05f, 1, a, camera_arrow);
  d.draw_chevron(c.x, c.y, 0.05f, 1, a, black);
}

void scenery_map::draw_vehicles_and_routes(draw_2d& d, const scenery_map_view& v, const situation& s,
                                           color_vertex* lines, int line_capacity) {
  const int vehicles = std::clamp(s.vehicle_count, 0, situation::max_vehicles);
  const int selected = s.selected_vehicle;
  for (int i = 0; i < vehicles; ++i) {
    // With no selection the routes of all vehicles are drawn, otherwise the selected one's alone.
    // The wedges below ignore this choice.
    if (selected != 0 && i + 1 != selected) continue;
    const int count = std::clamp(s.waypoint_count[i], 0, situation::max_waypoints);
    const window_point at = v.geo_to_window(s.vehicle_east[i], s.vehicle_north[i]);
    const int next = s.vehicle_next_waypoint[i];
    if (next >= 1 && next <= count) {
      const vec3& n = s.vehicle_waypoint[i][next - 1];
      const window_point p = v.geo_to_window(n.x, n.y);
      d.draw_line(at.x, at.y, p.x, p.y, next_leg);
    }
    if (count > 0) {
      // The caller's array is refilled for each vehicle. A route longer than the array has its
      // line cut short, while its waypoint boxes still cover the whole count.
      const int n = std::min(count, line_capacity);
      for (int k = 0; k < n; ++k) {
        const window_point p = v.geo_to_window(s.vehicle_waypoint[i][k].x, s.vehicle_waypoint[i][k].y);
        lines[k] = {p.x, p.y, 0, route_line};
      }
      d.draw_vertices(gfx::primitive::line_strip, {lines, static_cast<std::size_t>(n)});
    }
    d.begin_text(font_small);
    for (int k = 0; k < count; ++k) {
      const window_point p = v.geo_to_window(s.vehicle_waypoint[i][k].x, s.vehicle_waypoint[i][k].y);
      const bool chosen = i + 1 == selected && k + 1 == s.selected_waypoint;
      d.fill_rect(p.x - 0.02f, p.y - 0.025f, p.x + 0.02f, p.y + 0.025f, chosen ? waypoint_selected : waypoint_fill);
      char letter[4];
      std::snprintf(letter, sizeof letter, "%c", static_cast<char>(65 + k));
      d.draw_text_at(p.x - 0.01f, p.y - 0.03f, letter, white, 1, 1, font_small);
    }
    d.end_text(font_small);
  }
  if (vehicles == 0) return;
  d.begin_text(font_bold);
  // A separate loop after the routes, so that no line or waypoint box covers a wedge.
  for (int i = 0; i < vehicles; ++i) {
    const window_point p = v.geo_to_window(s.vehicle_east[i], s.vehicle_north[i]);
    const float heading = std::isfinite(s.vehicle_beta[i]) ? -s.vehicle_beta[i] : 0.0f;
    d.fill_wedge(p.x, p.y, 0.1f, heading, i + 1 == selected ? vehicle_selected : vehicle_fill, 2.75f, 0.05f);
    d.draw_wedge(p.x, p.y, 0.1f, heading, black, 2.75f, 0.05f);
    char label[64];
    std::snprintf(label, sizeof label, "%d\n%.39s", i + 1, s.vehicle_name[i]);
    d.draw_text_at(p.x - 0.01f, p.y - 0.03f, label, white, 1, 1, font_bold);
  }
  d.end_text(font_bold);
}
