// "AVIATION RADAR": a heading-up scope of the other vehicles of the scene around the camera, with
// range rings, a chosen target described in the corners and the selected weapon's lock on it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/instruments/weapon_windows.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "dialogs/vehicles/vehicle_window_maths.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/overlay_shapes.h"
#include "panels/shown_value.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace weapon_windows {

namespace {
constexpr float metres_per_nm = 1852.0f;
constexpr float pi = 3.14159265f;
}  // namespace

// The single state lives in a function-local static, so a chosen range outlasts closing the
// window, and the button handlers and the drawing code work on the same object.
radar_state& radar() {
  static radar_state r;
  return r;
}

// The index stops at the last entry of radar_ranges, so a further press changes nothing. The range
// is a copy of the table entry, so index and range must change together.
void zoom_out(radar_state& r) {
  r.range_index = std::min(r.range_index + 1, static_cast<int>(radar_ranges.size()) - 1);
  r.range = radar_ranges[static_cast<std::size_t>(r.range_index)];
}

void zoom_in(radar_state& r) {
  r.range_index = std::max(r.range_index - 1, 0);
  r.range = radar_ranges[static_cast<std::size_t>(r.range_index)];
}

// Wraps below zero to the last index, which also covers the cleared value: from -1 with 3
// vehicles, the decrement gives -2 and the target becomes 2. Stepping goes by index alone, so it
// can land on the own vehicle or an empty entry, and the corners then stay blank.
void previous_target(radar_state& r, int count) {
  if (--r.target < 0) r.target = count - 1;
}

void next_target(radar_state& r, int count) {
  if (++r.target > count - 1) r.target = 0;
}

// With no match the result is the vehicle count, one past the last index, so plan_radar marks
// nothing as target.
int first_other_vehicle(const scene& s) {
  for (int i = 0; i < s.vehicle_count && i < scene::max_vehicles; ++i)
    if (const vehicle* v = s.vehicles[static_cast<std::size_t>(i)]; v && !v->user_controlled) return i;
  return s.vehicle_count;
}

// Works out the whole picture without drawing anything. The centre is the camera, while the
// rotation comes from the current vehicle when there is one.
radar_picture plan_radar(const scene& s, const radar_state& r, float camera_x, float camera_z, float look_heading) {
  radar_picture p;
  const scope_rect& sc = p.scope;
  const float range = r.range > 0 ? r.range : 1;
  // Window units per nautical mile. A vehicle straight ahead at full range would lie 0.05 inside
  // the scope's upper edge.
  p.scale = (sc.hh() - 0.05f) / range;
  const vehicle* own = s.current_vehicle;
  // Subtracting this from a world angle turns the scope heading-up. With an own heading of pi/2, a
  // vehicle towards +x has a = 0, so a - ref is pi/2 and it appears straight up.
  const float ref = own ? -own->heading : look_heading;
  for (int i = 0; i < s.vehicle_count && i < scene::max_vehicles; ++i) {
    const vehicle* v = s.vehicles[static_cast<std::size_t>(i)];
    if (!v || v == own || !v->mass_frame) continue;
    const vec3 at = v->mass_frame->get_position();
    const float dx = (at.x - camera_x) / metres_per_nm, dz = (at.z - camera_z) / metres_per_nm;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float a = std::atan2(dz, dx);
    // The 0.75 narrows x by the same factor as the rings and the cross in draw_scope; change them
    // together or blips no longer match the rings.
    const float x = sc.cx() + 0.75f * std::cos(a - ref) * d * p.scale;
    const float y = sc.cy() + std::sin(a - ref) * d * p.scale;
    const bool target = i == r.target;
    // The texts are filled before the range test below, so a target beyond the rings is still
    // described although it gets no blip.
    if (target) {
      char line[160];
      std::snprintf(line, sizeof line, "%s", v->name);
      p.texts.name = line;
      std::snprintf(line, sizeof line, "%d kts", shown_value::whole(v->speed * 1.945));
      p.texts.speed = line;
      // Metres to thousands of feet: 3000 m gives 9.84, shown as 9.8 kft.
      p.texts.altitude = shown_value::fixed(0.001 * v->altitude * 3.28084, 1) + " kft";
      // The bearing is taken from the world angle, without ref, so it does not turn with the
      // scope: a target towards +x has a = 0 and a bearing of pi/2.
      std::snprintf(line, sizeof line, "%3.1f nm %d ~", static_cast<double>(d),
                    shown_value::whole(dialogs::heading_degrees(pi / 2 - a)));
      p.texts.distance = line;
      // The lock of the selected station's guided weapon on this vehicle.
      if (own && own->station_selected > 0 && own->station_selected <= own->station_count &&
          own->station_selected <= vehicle::max_effects) {
        // station_selected counts from 1, with 0 for none, hence the bounds tested above and the -
        // 1 here.
        const weapon_station* w = own->stations[static_cast<std::size_t>(own->station_selected - 1)];
        if (w && w->is_guided() && w->target_frame() && w->target_frame() == v->mass_frame) {
          std::snprintf(line, sizeof line, "%s - LOCK ON", w->weapon_name());
          p.texts.lock = line;
        }
      }
    }
    // Written as a negated comparison so that a distance that is not a number is dropped too.
    if (!(d < range)) continue;
    // The heading as a screen angle: a vehicle flying parallel to the own one gets pi/2, a stroke
    // straight up. The stroke's 0.06 by 0.08 keeps the 0.75 ratio of the scope.
    const float b = pi / 2 - v->heading - ref;
    p.blips.push_back({i, x, y, x + 0.06f * std::cos(b), y + 0.08f * std::sin(b), target});
  }
  return p;
}

}  // namespace weapon_windows

namespace {

namespace ww = weapon_windows;

constexpr std::uint32_t green = 0xFF00FF00, half_green = 0x8000FF00, faint_green = 0x4000FF00;
// Counted in vertices, two to a heading line, so 128 blips fit.
constexpr int line_capacity = 256;

enum radar_slot : int { r_weapons, r_zoom_out, r_zoom_in, r_previous, r_next, r_clear };

// A slot can be null, as r_weapons is when its button was not made, so the rect must exist and
// still belong to the window before it is compared with the pressed one.
bool is(const gui_window* w, radar_slot s) {
  const gui_rect* r = slot_of<gui_rect>(*w, s);
  return r && w->index_of(r) && w->current() == r;
}

gui_rect* picture_button(gui_window* w, float x1, float y1, float x2, float y2, const char* caption) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_wide_picture_button);
  r->set_text(caption);
  g_draw_2d.load_resource_texture(227, r->picture, 1);
  return r;
}

// Runs on opening and on reshowing, so an earlier choice or a CLEAR does not survive either.
void choose_target() { ww::radar().target = ww::first_other_vehicle(g_scene); }

void lay_out(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-0.7f, -0.75f, 0.65f, 0.77f, style_dialog);
  if (gui_rect* bg = w->find_rect(kind_background)) bg->set_fill_color(63, 63, 63, 191);
  if (gui_rect* title = w->find_rect(kind_title_bar)) title->set_fill_color(127, 127, 127, 255);
  w->set_title("AVIATION RADAR");
  w->slots.fill(nullptr);
  const ww::scope_rect sc;
  gui_rect* scope = w->add_rect(sc.x1, sc.y1, sc.x2, sc.y2, kind_filler);
  scope->set_fill_color(0, 80, 0, 255);
  scope->filled = true;
  scope->pressable = false;
  struct button {
    radar_slot slot;
    const char* caption;
  };
  constexpr button buttons[] = {{r_weapons, "WEAPN"}, {r_zoom_out, "Z OUT"}, {r_zoom_in, "Z IN"},
                                {r_previous, "PREV"}, {r_next, "NEXT"},      {r_clear, "CLEAR"}};
  float top = sc.y2;
  for (const button& b : buttons) {
    // A cockpit instrument (no parent window) has nowhere to swap to.
    if (b.slot == r_weapons && !w->parent) continue;
    w->slots[b.slot] = picture_button(w, 0.35f, top - 0.12f, 0.62f, top, b.caption);
    // Buttons are 0.12 high with a gap of 0.04. A skipped WEAPN button never reaches this step, so
    // the others move up into its place.
    top -= 0.16f;
  }
  choose_target();
  w->custom_draw = true;
}

void clicked(gui_window* w) {
  ww::radar_state& r = ww::radar();
  const int count = g_scene.vehicle_count;
  if (is(w, r_weapons)) {
    // The swap to the weapons panel is posted as a request, and this window closes itself.
    g_draw_2d.g_gui_request = 46;
    w->open = false;
  } else if (is(w, r_zoom_out)) {
    ww::zoom_out(r);
  } else if (is(w, r_zoom_in)) {
    ww::zoom_in(r);
  } else if (is(w, r_previous)) {
    ww::previous_target(r, count);
  } else if (is(w, r_next)) {
    ww::next_target(r, count);
  } else if (is(w, r_clear)) {
    // No vehicle has index -1; from here NEXT goes to the first index and PREV to the last.
    r.target = -1;
  }
}

void draw_scope() {
  draw_2d& d = g_draw_2d;
  const ww::radar_state& r = ww::radar();
  const scene& s = g_scene;
  const vec3 camera = s.main_camera.get_position();
  const float look = g_scene_proxie.camera_look_heading ? *g_scene_proxie.camera_look_heading : 0.0f;
  const ww::radar_picture p = ww::plan_radar(s, r, camera.x, camera.z, look);
  const ww::scope_rect& sc = p.scope;
  const float cx = sc.cx(), cy = sc.cy(), hh = sc.hh();
  for (int i = 1; i <= 5; ++i) {
    // Rings at fifths of the range: at a range of 10 the second is labelled 4.00, and the fifth
    // meets the ends of the cross.
    const float radius = 0.2f * static_cast<float>(i) * r.range * p.scale;
    d.draw_circle(cx, cy, radius, i == 5 ? half_green : faint_green, 36, 0, 0.75f);
    char label[32];
    std::snprintf(label, sizeof label, "%4.2f", 0.2 * i * static_cast<double>(r.range));
    d.draw_text_box_kind(cx, cy + radius - 0.1f, cx + 0.1f, cy + radius, label, half_green, 1, 1, font_bold, 0);
  }
  d.draw_cross(cx, cy, 0.75f * (hh - 0.05f), hh - 0.05f, half_green);

  const ww::radar_texts& t = p.texts;
  const float left = sc.x1 + 0.02f, right = sc.x2 - 0.02f;
  auto text = [&](float x1, float y1, float x2, const std::string& s) {
    if (!s.empty()) d.draw_text_box_kind(x1, y1, x2, y1 + 0.08f, s.c_str(), green, 1, 1, font_bold, 0);
  };
  text(left, sc.y1 + 0.02f, cx, t.name);
  text(left, sc.y1 + 0.1f, right, t.lock);
  text(cx + 0.15f, sc.y1 + 0.02f, right, t.speed);
  text(left, sc.y2 - 0.1f, cx, t.altitude);
  text(cx + 0.05f, sc.y2 - 0.1f, right, t.distance);

  color_vertex lines[line_capacity];
  int n = 0;
  for (const ww::radar_blip& b : p.blips) {
    if (b.target)
      d.draw_rect(b.x - 0.02f, b.y - 0.025f, b.x + 0.02f, b.y + 0.025f, green);
    else
      d.draw_cross(b.x, b.y, 0.02f, 0.025f, green);
    // Once the buffer is full, further blips keep their symbol but lose their heading line.
    if (n + 2 > line_capacity) continue;
    lines[n++] = {b.x, b.y, 0, green};
    lines[n++] = {b.end_x, b.end_y, 0, green};
  }
  if (n > 0) d.draw_vertices(gfx::primitive::line_list, {lines, static_cast<std::size_t>(n)});
}

}  // namespace

void aviation_radar_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::released: clicked(w); break;
    case gui_event::custom_draw: draw_scope(); break;
    case gui_event::reshown: choose_target(); break;
    default: break;
  }
}
