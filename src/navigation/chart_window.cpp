// The chart plotter's window: the chart pad with the mode and tool buttons, the mouse's gestures
// on the pad (pan, select, drag a waypoint or a vehicle, measure), the tools (zoom, centre, move
// to a point, the waypoint tools), the synchronisation with the loaded scenery and the camera,
// browsing the scenery areas, and the chart's drawing and picture each frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/gps_unit.h"
#include "navigation/instrument_frame.h"
#include "navigation/nav_format.h"
#include "navigation/naval_map.h"
#include "platform/clock.h"
#include "scene_graph/camera.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

constexpr int background_picture = 550;
constexpr int route_message = 13, camera_message = 11, all_players = 99;
// The tag handed to the message box comes back in `msgbox_tag`, and `answer` uses it to tell which
// question was answered.
constexpr int tag_move_to = 3, tag_scenery = 4;
constexpr int kind_question_with_check = 7, kind_file_choice = 3;
constexpr float two_pi = 6.2831855f;
// 24 / 365 = 0.0657534. `answer` adds or subtracts it when a change of time zone carries the local
// time past midnight.
constexpr float date_day = 0.06575342f;  // one day on the date's scale of 24 units a year
// Used for a dragged vehicle that is no surface type and for a move without the "On ground" check.
// A dragged waypoint does not use it: its altitude is the ground or the water level.
constexpr float waypoint_height_clearance = 50;

// A button of the window: its slot, caption with and without a parent (null: absent there),
// toggle flag and tooltip.
struct button_spec {
  int slot;
  const char* caption;
  // `lay_out` skips a mode button whose lone caption is null when the window has no parent. Lone
  // tool buttons come from `tools_alone`, so a slot added there needs a caption here.
  const char* caption_alone;
  bool toggle;
  const char* tooltip;
};

// The order is the order on screen, left to right. `toggle` also selects the bold font in
// `lay_out`.
constexpr button_spec mode_buttons[] = {
    {slot_view_3d, "3D", "3D", true, "3D Marine Map"},
    {slot_topo, "TOPO", "TOPO", true, "2D Topographic"},
    {slot_marine, "MARIN", "MARIN", true, "2D Marine Map"},
    {slot_photo, "PHOTO", "PHOTO", true, "2D Photographic"},
    {slot_objects, "OBJCT", "OBJCT", true, "2D With Objects"},
    {slot_scenery, "SCENERY", nullptr, false, "Select scenery"},
};
// With a parent, the buttons are stacked from the top down in this order.
constexpr button_spec tool_buttons[] = {
    {slot_zoom_in, "Z IN", "Z IN", false, "Zoom in map"},
    {slot_zoom_out, "Z OUT", "Z OUT", false, "Zoom out map"},
    {slot_centre, "CENTR", "CNTR", false, "Camera position"},
    {slot_move_selected, "MOV SL", nullptr, true, "Move selected item"},
    {slot_move_to, "MOV TP", nullptr, false, "Move to point"},
    {slot_add_waypoint, "ADD WP", "ADD W", false, "Add waypoint"},
    {slot_delete_waypoint, "DEL WP", "DEL W", false, "Delete waypoint"},
    {slot_select_waypoint, "SEL WP", "SEL W", false, "Set next waypoint"},
    {slot_moving_map, "MOV M", "MOV M", true, "Moving map"},
    {slot_measure, "DIST", "DIST", true, "Measure distance"},
};
// Without a parent the moving map comes fourth.
constexpr int tools_alone[] = {slot_zoom_in,         slot_zoom_out,        slot_centre,  slot_moving_map,
                               slot_add_waypoint,    slot_delete_waypoint, slot_select_waypoint, slot_measure};
// Runs parallel to `slot_modes`: entry k here is the button of mode k there, so both must change
// together.
constexpr int mode_slots[] = {slot_view_3d, slot_topo, slot_marine, slot_photo, slot_objects};
constexpr chart_mode slot_modes[] = {chart_mode::marine_3d, chart_mode::topographic, chart_mode::marine,
                                     chart_mode::photographic, chart_mode::with_objects};

// Finds a button's row in either table. Slots without a button, such as the chart pad and the area
// picture, give null, which the tooltip loop relies on to pass over them.
const button_spec* spec_of(int slot) {
  for (const auto* list : {std::begin(mode_buttons), std::begin(tool_buttons)}) {
    const button_spec* end = list == std::begin(mode_buttons) ? std::end(mode_buttons) : std::end(tool_buttons);
    for (const button_spec* b = list; b != end; ++b)
      if (b->slot == slot) return b;
  }
  return nullptr;
}

bool is_mode_slot(int slot) { return std::find(std::begin(mode_slots), std::end(mode_slots), slot) != std::end(mode_slots); }

gui_rect* add_button(gui_window* w, float x1, float y1, float x2, float y2, const button_spec& b, bool parent) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  r->set_geometry(x1, y1, x2, y2, kind_dark_tile_button);
  r->set_text(parent ? b.caption : b.caption_alone);
  r->toggle = b.toggle;
  return r;
}

// A value that is not finite becomes 0, not the limit: with a limit of 90, 95 gives 90 and
// infinity gives 0.
float clamp_finite(float v, float limit) { return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f; }

// The index (1-based) of a vehicle in the scene's table; 0 when it is not there.
int table_number(const vehicle* v) {
  const std::span<vehicle* const> all = g_scene_proxie.scene_vehicles();
  for (std::size_t k = 0; k < all.size(); ++k)
    if (v && all[k] == v) return static_cast<int>(k) + 1;
  return 0;
}

bool area_is_loaded(int area) {
  const scene_proxie& w = g_scene_proxie;
  // `strncmp` stops after `index_name_size` characters, so a longer scenery name could match by
  // its beginning alone. The size test rules that out.
  return area >= 1 && area <= w.scenery_count && w.scenery_loaded &&
         std::strncmp(w.scenery_names[area - 1], w.scenery_name.c_str(), scene_proxie::index_name_size) == 0 &&
         w.scenery_name.size() < scene_proxie::index_name_size;
}

}  // namespace

// ---------------------------------------------------------------- the callback

naval_map* naval_map_of(const gui_window* w) {
  if (!w) return nullptr;
  // Two map objects share this one window procedure, and having a parent is what decides between
  // them. `lay_out` makes the same distinction for `instance`.
  return w->parent ? &g_naval_map_child : &g_naval_map_root;
}

void chart_map_window_proc(gui_window* w, int event) {
  if (naval_map* m = naval_map_of(w)) m->handle_event(w, event);
}

// `selected_vehicle` is a 1-based index into the scene's table. Both 0 (none chosen) and -1 (a
// lone chart before a pick) give null here, as does an index the table no longer reaches; a table
// entry may itself be null, so callers test the result.
vehicle* naval_map::selected() const {
  const std::span<vehicle* const> all = g_scene_proxie.scene_vehicles();
  if (selected_vehicle < 1 || selected_vehicle > static_cast<int>(all.size())) return nullptr;
  return all[static_cast<std::size_t>(selected_vehicle - 1)];
}

void naval_map::handle_event(gui_window* w, int event) {
  if (!w) return;
  if (event == gui_event::open) {
    lay_out(w);
    return;
  }
  // Every window of this object draws and ticks with its own rects.
  window = w;
  switch (event) {
    case gui_event::pressed:
      // The first test matters: with no current rect and an empty pad slot, two nulls would
      // compare equal and count as a press on the pad.
      if (w->current() && w->current() == rect(slot_chart_pad)) press();
      break;
    // Unlike press and drag, a release is passed on for whatever rect is current, null included,
    // so a gesture that ends off the pad is still finished.
    case gui_event::released: release(w->current()); break;
    case gui_event::dragged:
      if (w->current() && w->current() == rect(slot_chart_pad)) drag();
      break;
    case gui_event::custom_draw: {
      draw_2d& d = g_draw_2d;
      // Clipping keeps the chart's layers inside the pad. It must be lifted again before the data
      // panel and the tooltips, which lie outside it.
      d.set_clip_rect(pad_left(), pad_bottom(), pad_right(), pad_top());
      if (mode_3d)
        draw_3d_overlay(d);
      else
        draw_layers(d);
      disable_clip_planes();
      if (w->parent) draw_data_panel(d);
      if (const gui_rect* r = w->hovered())
        for (int slot = 0; slot < chart_slot_count; ++slot) {
          const button_spec* b = spec_of(slot);
          if (!b || rect(slot) != r) continue;
          // The box grows with the text: "Zoom in map" has 11 characters, so its width is 0.025 *
          // 11 + 0.05 = 0.325.
          const float width = 0.025f * static_cast<float>(std::strlen(b->tooltip)) + 0.05f;
          // Buttons in the row under the pad get their tooltip below them, those in the column at
          // the right get it beside them, so the tip covers no neighbour in its own row or column.
          if (is_mode_slot(slot) || slot == slot_scenery)
            d.draw_tooltip(r->x1, r->y1 - 0.12f, r->x1 + width, r->y1 - 0.04f, b->tooltip, false);
          else
            d.draw_tooltip(r->x2 + 0.02f, r->y1, r->x2 + 0.02f + width, r->y1 + 0.08f, b->tooltip, false);
        }
      break;
    }
    case gui_event::tick: tick(); break;
    case gui_event::reshown: shown_again(); break;
    case gui_event::close:
      if (g_scene_proxie.load_route_from_vehicle) g_scene_proxie.load_route_from_vehicle();
      // Another window may have become this object's current one in the meantime, and its pointer
      // must survive this close.
      if (window == w) window = nullptr;
      break;
    case gui_event::message_box_answer: answer(); break;
    case gui_event::wheel_up:
    case gui_event::wheel_down:
      // The main screen's chart zooms with the wheel over its pad.
      if (w->parent && w->hovered() && w->hovered() == rect(slot_chart_pad)) wheel(event == gui_event::wheel_up);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- event 0: the layout

void naval_map::lay_out(gui_window* w) {
  window = w;
  const bool parent = w->parent != nullptr;
  instance = parent ? 1 : 0;
  const float s = parent ? 0.75f * g_draw_2d.screen_scale_x : 1.0f;
  window_scale = s;
  // The right edge leaves room for the tool column: with a parent the buttons end at 0.68 + 0.2 =
  // 0.88 of 0.93, without one at 0.42 + 0.21 = 0.63 of 0.68.
  const float e = parent ? 0.93f * s : 0.68f * s;
  const float x1 = -0.83f * s, y1 = -1.05f * s, x2 = e, y2 = 0.83f * s + 0.08f;
  const scene_proxie& world = g_scene_proxie;
  if (world.scenery_loaded)
    std::snprintf(text, sizeof text, "Map of the %.80s scenery", world.scenery_name.c_str());
  else
    std::snprintf(text, sizeof text, "Map of empty scenery area");
  lay_out_instrument_frame(w, x1, y1, x2, y2, background_picture, text);
  // Slots that get no button in this layout stay null, which is why users of `rect` test its
  // result.
  w->slots.fill(nullptr);

  auto keep = [&](int slot, gui_rect* r) { w->slots[static_cast<std::size_t>(slot)] = r; };
  w->add_rect();
  gui_rect* area = w->last_rect();
  // This rect is never meant to be seen: it lies far off the screen, is hidden, and serves to hold
  // the texture that `browse_area` loads.
  area->set_geometry(1e6f, 1e6f, 1e6f, 1e6f, kind_picture);
  area->visible = false;
  keep(slot_area_picture, area);

  w->add_rect();
  gui_rect* pad = w->last_rect();
  pad->set_geometry(-0.78f * s, -0.78f * s, 0.4f * s, 0.78f * s, kind_position_pad);
  pad->outlined = true;
  pad->pressable = true;
  pad->hover_tracked = true;  // the wheel and the tick know when the mouse is over it
  pad->set_line_color(255, 255, 255, 255);
  pad->set_hover_line_color(255, 255, 255, 255);
  pad->set_selected_line_color(255, 255, 255, 255);
  keep(slot_chart_pad, pad);
  update_scales(pad->x1, pad->y1, pad->x2, pad->y2);

  // The row starts at the pad's left edge in steps of 0.24. Five buttons end at -0.78 + 4 * 0.24 +
  // 0.22 = 0.4, the pad's right edge; the sixth, present with a parent, reaches 0.64.
  float x = -0.78f * s;
  for (const button_spec& b : mode_buttons) {
    if (!parent && !b.caption_alone) continue;
    gui_rect* r = add_button(w, x, -0.95f * s, x + 0.22f * s, -0.81f * s, b, parent);
    r->font_bold = b.toggle;
    keep(b.slot, r);
    x += 0.24f * s;
  }
  // Sizes and step are matched to the number of buttons so that the column starts level with the
  // pad's top at 0.78 and ends near the mode row: ten buttons go down to 0.63 - 9 * 0.176 =
  // -0.954, eight to 0.6 - 7 * 0.22 = -0.94. Another button needs a new step.
  const float tx = parent ? 0.68f * s : 0.42f * s, ty = parent ? 0.63f * s : 0.6f * s;
  const float bw = parent ? 0.2f * s : 0.21f * s, bh = parent ? 0.15f * s : 0.18f * s;
  const float step = parent ? 0.176f * s : 0.22f * s;
  float y = ty;
  auto tool = [&](const button_spec& b) {
    keep(b.slot, add_button(w, tx, y, tx + bw, y + bh, b, parent));
    y -= step;
  };
  if (parent) {
    for (const button_spec& b : tool_buttons) tool(b);
  } else {
    // `spec_of` is dereferenced unchecked, so each slot in `tools_alone` must have a row in the
    // button tables.
    for (int slot : tools_alone) tool(*spec_of(slot));
    // Moving selected items is not offered here: its slot holds the hidden picture, never on.
    keep(slot_move_selected, area);
  }

  const float l = pad->x1, b = pad->y1, r = pad->x2, t = pad->y2;
  // The measuring line starts on the pad's diagonal, at a quarter and three quarters of it: x is
  // -0.485 and 0.105 for a scale of 1. The ends are kept in window units, not degrees, so they
  // stay put on the screen while the chart moves under them.
  measure_points[0] = {0.75f * l + 0.25f * r, 0.75f * b + 0.25f * t};
  measure_points[1] = {0.25f * l + 0.75f * r, 0.25f * b + 0.75f * t};

  pressed = dragging_map = false;
  // The button and the mode are set separately and must agree.
  if (gui_rect* marine = rect(slot_marine)) marine->checked = true;
  set_mode(chart_mode::marine);
  seen_scenery_loaded = false;  // a loaded scenery is met anew on the next tick
  // The selection is cleared before `shown_again`, which then picks the current vehicle; the other
  // way round that choice would be lost.
  selected_vehicle = selected_waypoint = selected_location = browsed_area = 0;
  measure_grip = 0;
  shown_again();
  w->custom_draw = true;
  w->wants_tick = true;
}

// ---------------------------------------------------------------- event 6: shown again

void naval_map::shown_again() {
  if (const gui_rect* pad = rect(slot_chart_pad)) update_scales(pad->x1, pad->y1, pad->x2, pad->y2);
  centre = camera_point();
  // The pad cursor counts from the pad's lower-left corner, so half the pad's size puts it in the
  // middle, on the chart's centre.
  set_pad_cursor({pad_half.w, pad_half.h});
  if (const int current = table_number(g_nav_scene.vehicle_now()))
    selected_vehicle = current;
  else if (window && !window->parent)
    selected_vehicle = -1;  // matches no vehicle: a panel's chart shows no routes until one is picked
  picture_dirty = true;
}

// ---------------------------------------------------------------- event 1: press

void naval_map::press() {
  press_geo = cursor_point();
  // The catch distance is fixed on the screen and turned into degrees here: at a `scale_x` of
  // 0.16, 0.04 units are 0.25 degrees. With a scale of 0 the distance is 0 and, the comparison
  // being strict, nothing is hit.
  const float tx = scale_x != 0 ? 0.04f / scale_x : 0, ty = scale_y != 0 ? 0.05f / scale_y : 0;
  const gui_rect* move_selected = rect(slot_move_selected);
  const bool moving = move_selected && move_selected->checked;
  // Dropping the old choice means that a press on empty chart leaves `drag` no vehicle to move, so
  // it pans instead. It also makes the search below treat all routes alike.
  if (moving) selected_vehicle = 0;
  if (measure_mode) {
    char clip[64];
    std::snprintf(clip, sizeof clip, "%f   %f", static_cast<double>(press_geo.east), static_cast<double>(press_geo.north));
    g_file_util.copy_to_clipboard(clip);
    std::snprintf(text, sizeof text, "Position ( %8.6f, %8.6f ) copied to clipboard", static_cast<double>(press_geo.east),
                  static_cast<double>(press_geo.north));
    g_scene_proxie.status_text = text;
    measure_grip = 0;
    // The ends are kept in window coordinates, so the cursor's pad offset is shifted by the pad's
    // corner before comparing. When both ends are within 0.1 the second is gripped, as the loop
    // runs on. The ordinary selection below still takes place.
    const window_point c = pad_cursor();
    const window_point q{pad_left() + c.x, pad_bottom() + c.y};
    for (int i = 0; i < 2; ++i)
      if (std::hypot(q.x - measure_points[i].x, q.y - measure_points[i].y) < 0.1f) measure_grip = i + 1;
  }
  auto hit = [&](float east, float north) {
    return std::fabs(east - press_geo.east) < tx && std::fabs(north - press_geo.north) < ty;
  };
  // The last waypoint of a route that lies under the press; 0 when none does.
  auto waypoint_under = [&](const vehicle& v) {
    // The count is held to the array's size before it is used as an index.
    for (int i = std::clamp(v.wpt_count, 0, static_cast<int>(vehicle::max_route)); i >= 1; --i)
      if (hit(v.wpt_east[i - 1], v.wpt_north[i - 1])) return i;
    return 0;
  };
  auto finish = [&] {
    // `drag` works out each position from these values at the press rather than from the previous
    // drag event, so rounding errors do not add up.
    press_centre = centre;
    press_pad = pad_cursor();
    pressed = true;
    dragging_map = !moving;
  };

  selected_waypoint = 0;
  // The selected vehicle's route goes first, so where routes overlap its waypoint wins and the
  // selection does not jump to another vehicle.
  if (const vehicle* v = selected())
    if (const int i = waypoint_under(*v)) {
      // A waypoint of the selected vehicle: chosen, and the chart stays where it is.
      selected_waypoint = i;
      press_centre = centre;
      press_pad = pad_cursor();
      pressed = true;
      dragging_map = false;
      return;
    }
  const std::span<vehicle* const> all = g_scene_proxie.scene_vehicles();
  // There is no break here: when several routes have a waypoint under the press, the last vehicle
  // in the table wins.
  for (std::size_t k = 0; k < all.size(); ++k)
    if (all[k])
      if (const int i = waypoint_under(*all[k])) {
        selected_waypoint = i;
        selected_vehicle = static_cast<int>(k) + 1;
      }
  for (std::size_t k = 0; k < all.size(); ++k) {
    // A vehicle without a mass frame is passed over. A vehicle under the press takes precedence
    // over any waypoint found above, and here the first match wins.
    if (!all[k] || !all[k]->mass_frame) continue;
    const geo_point p = vehicle_point(*all[k]);
    if (hit(p.east, p.north)) {
      selected_vehicle = static_cast<int>(k) + 1;
      selected_waypoint = 0;
      break;
    }
  }
  selected_location = 0;
  for (int i = 0; i < std::min(location_count, table_capacity); ++i)
    if (hit(locations[i].east, locations[i].north)) {
      selected_location = i + 1;
      break;
    }
  if (world_view) {
    // The smallest area that holds the point; the one browsed already counts as the smallest.
    const scene_proxie& w = g_scene_proxie;
    int found = 0;
    // Size means width in longitude, and an area must be narrower than 360 degrees to be found.
    // The browsed area counts as 0 wide: if it is 10 degrees wide and a 2 degree area overlaps it,
    // a press in both keeps the browsed one.
    float best = 360;
    for (int i = 0; i < std::clamp(w.scenery_count, 0, scene_proxie::scenery_capacity); ++i) {
      const bool inside = press_geo.east > w.scenery_left[i] && press_geo.east < w.scenery_right[i] &&
                          press_geo.north > w.scenery_lower[i] && press_geo.north < w.scenery_upper[i];
      if (!inside) continue;
      const float extent = i + 1 == browsed_area ? 0.0f : w.scenery_right[i] - w.scenery_left[i];
      if (extent < best) {
        best = extent;
        found = i + 1;
      }
    }
    if (!found) {
      browsed_area = 0;
      empty_tables();
    } else if (found != browsed_area) {
      // Reached only when the area changes, since browsing reads three list files and a picture.
      browse_area(found);
    }
  }
  finish();
}

void naval_map::empty_tables() {
  // Only the counts are reset; old entries remain in the arrays, so readers must go by the counts.
  location_count = title_count = runway_count = 0;
  selected_location = 0;
}

void naval_map::browse_area(int area) {
  const scene_proxie& w = g_scene_proxie;
  if (area < 1 || area > std::min(w.scenery_count, static_cast<int>(scene_proxie::scenery_capacity))) return;
  browsed_area = area;
  // The index's own name makes the paths: nothing typed or answered does.
  char name[scene_proxie::index_name_size + 1] = {};
  // The buffer is one byte longer than an index name and zeroed, so a name that fills its whole
  // field is still terminated.
  std::memcpy(name, w.scenery_names[area - 1], scene_proxie::index_name_size);
  const std::string folder = std::string("scenery\\") + name + "\\";
  if (gui_rect* picture = rect(slot_area_picture)) g_draw_2d.reload_texture((folder + "topo.jpg").c_str(), picture->picture);
  // Each reader returns 0 for a missing file, so the previous area's entries do not linger.
  // `whole` is not asked for: a list read in part is shown as far as it goes.
  location_count = read_chart_locations(folder + "locations.txt", locations);
  title_count = read_chart_titles(folder + "titles.txt", title_names, title_positions);
  runway_count = read_chart_runways(folder + "runways.txt", runways);
  selected_location = 0;
}

// ---------------------------------------------------------------- event 2: release

void naval_map::release(gui_rect* r) {
  scene_proxie& w = g_scene_proxie;
  bool route_changed = false;
  const gui_rect* move_to = rect(slot_move_to);
  // The waypoint tools act on the current vehicle's route (0) or a vehicle that exists.
  const bool tools_apply = !mode_3d && (selected_vehicle == 0 || selected());
  // Run after each change of a route: the route is reloaded first, then the marks are updated. The
  // message to the players is merely noted here and sent once at the end.
  auto route_update = [&] {
    if (w.load_route_from_vehicle) w.load_route_from_vehicle();
    if (w.update_waypoint_marks) w.update_waypoint_marks(0);
    route_changed = true;
  };
  // Gives -1 for a null rect or one in no slot; the switch then takes the default branch.
  const int slot = [&] {
    for (int k = 0; k < chart_slot_count; ++k)
      if (r && rect(k) == r) return k;
    return -1;
  }();
  switch (slot) {
    case slot_zoom_in:
    case slot_zoom_out:
      // The point under the pad cursor becomes the centre and the cursor moves to the pad's
      // middle, so repeated clicks keep zooming on the same point.
      centre = cursor_point();
      if (slot == slot_zoom_in)
        zoom_in();
      else
        zoom_out();
      set_pad_cursor({pad_half.w, pad_half.h});
      break;
    case slot_centre:
      centre = camera_point();
      set_pad_cursor({pad_half.w, pad_half.h});
      if (const int current = table_number(g_nav_scene.vehicle_now())) selected_vehicle = current;
      break;
    case slot_add_waypoint:
      if (tools_apply && w.add_waypoint) {
        const geo_point p = cursor_point();
        w.add_waypoint(p.east, p.north, std::max(selected_vehicle, 0));
        route_update();
      }
      break;
    case slot_delete_waypoint:
      if (tools_apply && w.remove_last_waypoint) {
        w.remove_last_waypoint(std::max(selected_vehicle, 0));
        route_update();
      }
      break;
    case slot_select_waypoint:
      if (tools_apply && w.set_goto_waypoint) {
        w.set_goto_waypoint(selected_waypoint, std::max(selected_vehicle, 0));
        route_update();
      }
      break;
    case slot_scenery:
      // This only puts the question; the choice is carried out in `answer`, which knows it by its
      // tag.
      if (!mode_3d && window && window->parent) {
        g_gui.message_box(window, "Select scenery", "Select the scenery you wish to view", kind_file_choice,
                          tag_scenery, "scenery\\*.");
      }
      break;
    default:
      if (slot >= 0 && is_mode_slot(slot)) {
        // The mode buttons act as one group: the pressed one is checked and the others cleared.
        // Pressing the active mode again leaves it checked.
        for (int k = 0; k < static_cast<int>(std::size(mode_slots)); ++k) {
          gui_rect* b = rect(mode_slots[k]);
          if (b) b->checked = mode_slots[k] == slot;
          if (mode_slots[k] == slot) set_mode(slot_modes[k]);
        }
        if (slot == slot_view_3d) selected_vehicle = selected_waypoint = selected_location = measure_grip = 0;
      } else if (r && r == move_to && window && window->parent) {
        // Set before the box opens, so "On ground" starts out checked.
        g_draw_2d.msgbox_checked = true;
        g_gui.message_box(window, "Move to point", "OK to move to this point", kind_question_with_check, tag_move_to,
                          "On ground");
      } else {
        const gui_rect* measure = rect(slot_measure);
        // Read again on each release that reaches this branch, including one on the pad, so the
        // mode follows the button's check mark.
        measure_mode = measure && measure->checked;
      }
      break;
  }
  // Done for any release, whichever branch ran: the gesture ends and both contours and picture are
  // drawn anew.
  pressed = dragging_map = false;
  contours_dirty = picture_dirty = true;
  if (route_changed && w.send_game_message) w.send_game_message(route_message, all_players);
}

// ---------------------------------------------------------------- event 3: drag

void naval_map::drag() {
  const window_point c = pad_cursor();
  // The distance in degrees since the press; an axis without a scale does not move.
  const geo_point d{scale_x != 0 ? (c.x - press_pad.x) / scale_x : 0, scale_y != 0 ? (c.y - press_pad.y) / scale_y : 0};
  const gui_rect* move_selected = rect(slot_move_selected);
  scene_proxie& w = g_scene_proxie;
  if (measure_mode && measure_grip >= 1 && measure_grip <= 2) {
    measure_points[measure_grip - 1] = {pad_left() + c.x, pad_bottom() + c.y};
    return;
  }
  // The centre moves against the mouse so that the pressed point stays under it: a drag of 2
  // degrees to the east shifts the centre 2 degrees west.
  auto pan = [&] { centre = {press_centre.east - d.east, press_centre.north - d.north}; };
  // Past this test the "MOV SL" button is checked. With it off, a press on the selected vehicle's
  // waypoint has cleared `dragging_map`, and the drag then moves nothing.
  if (dragging_map || !move_selected || !move_selected->checked) {
    if (dragging_map) pan();
    return;
  }
  vehicle* v = selected();
  // Past the date line on at the other side; past a pole, at the pole.
  const geo_point to{wrap_longitude(press_geo.east + d.east), clamp_finite(press_geo.north + d.north, 90)};
  float x = 0, z = 0, ground = 0;
  w.geo_to_world(to.east, to.north, x, z);
  w.terrain_height(x, z, ground);
  // A chosen waypoint goes before its vehicle. The count is tested again because the route may
  // have become shorter since the press.
  if (v && selected_waypoint >= 1 && selected_waypoint <= std::min(v->wpt_count, static_cast<int>(vehicle::max_route))) {
    const int i = selected_waypoint - 1;
    v->wpt_east[i] = to.east;
    v->wpt_north[i] = to.north;
    // Terrain heights are relative to `origin_y`, while waypoint altitudes and the water level are
    // not: ground 20 with an origin of 100 gives an altitude of 120.
    v->wpt_alt[i] = std::max(ground + w.origin_y, w.water_level);
    if (w.load_route_from_vehicle) w.load_route_from_vehicle();
    if (w.update_waypoint_marks) w.update_waypoint_marks(0);
  } else if (v && v->mass_frame) {
    const bool surface = v->is_surface_type();
    // Here heights are relative, so the origin is taken off the water level instead. A surface
    // type is put on the ground or the water, whichever is higher. Others keep their height but
    // stay 50 above ground: at height 60 over ground 30 the vehicle goes to 80.
    const float height = surface ? std::max(ground, w.water_level - w.origin_y)
                                 : std::max(v->mass_frame->get_y(), ground + waypoint_height_clearance);
    // `answer` also follows a move with the reset of the physics, the replay and the dock flags; a
    // new step of this kind belongs in both places.
    v->mass_frame->set_position(x, height, z);
    v->reset_physics();
    v->clear_replay();
    v->set_dock_flags(0);
    if (w.release_cable) w.release_cable(*v, true);
  } else {
    pan();
  }
}

// ---------------------------------------------------------------- events 13, 14: the wheel

void naval_map::wheel(bool in) {
  centre = cursor_point();
  if (in)
    zoom_in();
  else
    zoom_out();
  set_pad_cursor({pad_half.w, pad_half.h});
  contours_dirty = picture_dirty = true;
}

// ---------------------------------------------------------------- event 5: tick

void naval_map::synchronise() {
  const scene_proxie& w = g_scene_proxie;
  const bool loaded = w.scenery_loaded;
  // Runs on each tick but goes on only when the scenery's name or its loaded state has changed.
  // `lay_out` clears the remembered state so that a loaded scenery is taken up again.
  if (std::strncmp(seen_scenery, w.scenery_name.c_str(), sizeof seen_scenery) == 0 && loaded == seen_scenery_loaded)
    return;
  std::snprintf(seen_scenery, sizeof seen_scenery, "%s", w.scenery_name.c_str());
  seen_scenery_loaded = loaded;
  empty_tables();
  if (loaded) {
    std::snprintf(text, sizeof text, "Map of the %.80s scenery", w.scenery_name.c_str());
    if (window) window->set_title(text);
    for (int i = 0; i < std::clamp(w.scenery_count, 0, scene_proxie::scenery_capacity); ++i)
      if (std::strncmp(w.scenery_names[i], w.scenery_name.c_str(), scene_proxie::index_name_size) == 0 &&
          w.scenery_name.size() < scene_proxie::index_name_size) {
        // An area 2 degrees high has a base zoom of 360 / 2 = 180, at which it fills the pad's
        // height. The chart opens 64 times closer, at 11520, showing 0.03 degrees. A scenery
        // missing from the index keeps the zoom as it was.
        base_zoom = base_zoom_for(w.scenery_upper[i] - w.scenery_lower[i]);
        zoom = 64 * base_zoom;
        break;
      }
    const nav_tables t = g_nav_scene.tables_now();
    location_count = static_cast<int>(std::min<std::size_t>(t.locations.size(), table_capacity));
    for (int i = 0; i < location_count; ++i)
      locations[i] = {t.locations[static_cast<std::size_t>(i)][0], t.locations[static_cast<std::size_t>(i)][1],
                      t.locations[static_cast<std::size_t>(i)][2]};
    // Positions and texts come as separate lists, so the shorter one sets the count.
    title_count = static_cast<int>(std::min({t.title_positions.size(), t.title_texts.size(), std::size_t{table_capacity}}));
    for (int i = 0; i < title_count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      title_positions[i] = {t.title_positions[k][0], t.title_positions[k][1]};
      std::memcpy(title_names[i].data(), t.title_texts[k].data(), chart_title_size);
      // A text that fills all 40 bytes gives up its last one to the terminator.
      title_names[i][chart_title_size - 1] = 0;
    }
    runway_count = static_cast<int>(std::min<std::size_t>(t.runways.size(), table_capacity));
    for (int i = 0; i < runway_count; ++i) {
      const auto& r = t.runways[static_cast<std::size_t>(i)];
      runways[i] = {r[0], r[1], r[2], r[3]};
    }
  } else if (window) {
    window->set_title("Map of empty scenery area");
  }
  // Set after the zoom, because `update_scales` works from it.
  centre = camera_point();
  update_scales();
  contours_dirty = true;
}

// `world_view` means that the loaded grid does not cover the whole pad, `grid_in_view` that some
// of the grid shows. Both can hold: a grid from 10 to 12 east seen in a view from 11 to 13 sets
// both, a view from 10.5 to 11.5 only the second, given latitudes within the grid.
void naval_map::update_view_flags() {
  const scene_proxie& w = g_scene_proxie;
  elevation_grid g;
  if (!w.scenery_loaded || !g_nav_scene.elevations_now(g)) {
    world_view = true;
    grid_in_view = false;
    return;
  }
  const bool elsewhere = browsed_area != 0 && !area_is_loaded(browsed_area);
  // Below 0.1 units per degree the chart counts as a world view even over the grid. On a pad 1.18
  // wide, zoom 64 gives a `scale_x` of 64 * 0.75 * 1.18 / 360 = 0.157, and zoom 32 gives 0.079.
  if (elsewhere || scale_x < 0.1f || scale_y < 0.1f) {
    world_view = true;
    grid_in_view = false;
    return;
  }
  const geo_box v = view_bounds();
  world_view = v.west < g.left || v.south < g.lower || v.east > g.right || v.north > g.upper;
  grid_in_view = v.west < g.right && v.south < g.upper && v.east > g.left && v.north > g.lower;
}

void naval_map::tick() {
  scene_proxie& w = g_scene_proxie;
  if (window && window->parent && window->hovered() && window->hovered() == rect(slot_chart_pad)) g_app.wheel_taken = true;
  // The order matters: this may replace the centre and the scales, the moving map then replaces
  // the centre, and the view flags, contours and picture are worked out from the result.
  synchronise();
  if (const gui_rect* moving = rect(slot_moving_map); moving && moving->checked) centre = camera_point();
  update_view_flags();
  // Contours are rebuilt once the centre has moved by more than 0.25 window units, which is 1.6
  // degrees at a scale of 0.157. A zoom about the same centre is not noticed this way, so code
  // that zooms must set `contours_dirty`.
  if (show_contours && !mode_3d && scale_x != 0 && scale_y != 0 &&
      (std::fabs(centre.east - contour_centre.east) > 0.25f / scale_x ||
       std::fabs(centre.north - contour_centre.north) > 0.25f / scale_y || contours_dirty)) {
    const geo_box v = view_bounds();
    build_contours(pad_left(), pad_bottom(), pad_right(), pad_top(), v.west, v.south, v.east, v.north, depth_chart);
    contours_dirty = false;
    contour_centre = centre;
  }
  if (mode_3d) {
    const std::int32_t now = w.now_ms;
    // The 3D picture is renewed by time as well as by movement. The next time is counted from now,
    // so a late tick is not followed by a burst of renewals.
    if (platform::tick_due(now, next_picture_time, picture_period)) {
      next_picture_time = platform::tick_after(now, picture_period);
      picture_dirty = true;
    }
  }
  if ((!show_picture && !mode_3d) || g_app.design_mode) return;
  refresh_picture();
}

void naval_map::refresh_picture() {
  if (scale_x == 0 || scale_y == 0) return;
  // 0.1 window units in degrees of longitude, the drift of the centre that is tolerated before a
  // new picture is rendered.
  const float t = 0.1f / scale_x;
  if (!(std::fabs(centre.east - render_centre.east) > t || std::fabs(centre.north - render_centre.north) > t ||
        picture_dirty))
    return;
  const scene_proxie& w = g_scene_proxie;
  render_centre = centre;
  // Half the pad's height in metres, widened by the tolerated drift so that the picture still
  // covers the pad when the centre has moved that far.
  render_half_extent = (pad_half.h / scale_y + t) * nav::metres_per_degree;
  picture_dirty = false;
  float x = 0, z = 0;
  w.geo_to_world(render_centre.east, render_centre.north, x, z);
  if (mode_3d) {
    // The viewpoint is as far above the origin's level as it is set back along z, and both shrink
    // as the zoom grows: at zoom 11520, d is 3472 and each is 1736.
    const float d = 4.00032e7f / zoom;
    render_picture(x, 0.5f * d + w.origin_y, z - 0.5f * d, 0.5f * render_half_extent, picture_perspective, instance);
  } else {
    // The flat picture is taken from straight above the centre; its extent comes from
    // `render_half_extent`, not from the height of 5000.
    render_picture(x, w.origin_y + 5000, z, render_half_extent,
                   objects_only_picture ? picture_silhouettes : picture_photographic, instance);
  }
}

// ---------------------------------------------------------------- event 9: the message box's answer

void naval_map::answer() {
  const draw_2d& box = g_draw_2d;
  if (box.msgbox_result != 1) return;
  scene_proxie& w = g_scene_proxie;
  if (box.msgbox_tag == tag_scenery) {
    // The answer only chooses among the index's names.
    int found = 0;
    // Case is ignored and the first match wins. The length test refuses a reply that agrees with a
    // name only in its first `index_name_size` characters.
    for (int i = 0; i < std::clamp(w.scenery_count, 0, scene_proxie::scenery_capacity) && !found; ++i)
      if (strncasecmp(w.scenery_names[i], box.msgbox_reply, scene_proxie::index_name_size) == 0 &&
          std::strlen(box.msgbox_reply) < scene_proxie::index_name_size)
        found = i + 1;
    if (!found) return;
    browse_area(found);
    const int i = found - 1;
    centre = {0.5f * (w.scenery_left[i] + w.scenery_right[i]), 0.5f * (w.scenery_lower[i] + w.scenery_upper[i])};
    set_pad_cursor({pad_half.w, pad_half.h});
    picture_dirty = contours_dirty = true;
    base_zoom = base_zoom_for(w.scenery_upper[i] - w.scenery_lower[i]);
    // Browsing shows the whole height of the area, without the factor of 64 that `synchronise`
    // applies to a loaded scenery.
    zoom = base_zoom;
    update_scales();
    return;
  }
  if (box.msgbox_tag != tag_move_to) return;

  // 1. The target: the selected location, else the cursor with the camera's heading.
  geo_point target = cursor_point();
  float heading = w.camera_heading ? *w.camera_heading : 0.0f;
  if (selected_location >= 1 && selected_location <= std::min(location_count, table_capacity)) {
    const chart_location& l = locations[selected_location - 1];
    target = {l.east, l.north};
    heading = l.heading;
  }
  // On the globe: past the date line on at the other side, past a pole at the pole.
  target = {wrap_longitude(target.east), clamp_finite(target.north, 90)};
  // The sign is kept and the result stays within one turn: -7 becomes -0.717.
  heading = std::isfinite(heading) ? std::fmod(heading, two_pi) : 0.0f;

  // 2. The local time moves with the longitude's time zone.
  const float camera_east = std::isfinite(w.camera_east) ? clamp_finite(w.camera_east, 360) : 0.0f;
  // A zone is 15 degrees wide and the casts cut toward zero, so 10 west and 10 east both count as
  // zone 0. From 10 to 40 east adds 2 hours: 23 becomes 25, then 1 on the next day. This has to
  // come before `camera_east` is overwritten below.
  w.time_of_day += static_cast<float>(static_cast<int>(target.east / 15) - static_cast<int>(camera_east / 15));
  if (w.time_of_day > 24) {
    w.time_of_day -= 24;
    w.date_value += date_day;
  } else if (w.time_of_day < 0) {
    w.time_of_day += 24;
    w.date_value -= date_day;
  }

  // 3. Another area's scenery, or out of the loaded grid.
  if (browsed_area != 0 && !area_is_loaded(browsed_area)) {
    // The camera's place is stored before loading, so `load_scenery` already finds the target
    // there.
    w.camera_east = target.east;
    w.camera_north = target.north;
    g_draw_2d.begin_loading_screen();
    if (g_nav_scene.load_scenery) g_nav_scene.load_scenery(browsed_area);
    g_draw_2d.end_loading_screen();
  } else if (w.scenery_loaded) {
    elevation_grid g;
    geo_box box;
    bool known = g_nav_scene.elevations_now(g);
    if (known)
      box = {g.left, g.right, g.lower, g.upper};
    else
      known = g_nav_scene.scenery_box_now(box);
    // A target on the edge counts as inside. Without a grid the scenery's box is used instead, and
    // when neither is known nothing is cleared.
    if (known && !(target.east >= box.west && target.east <= box.east && target.north >= box.south &&
                   target.north <= box.north)) {
      g_draw_2d.begin_loading_screen();
      if (g_nav_scene.clear_objects) g_nav_scene.clear_objects();
      g_draw_2d.end_loading_screen();
    }
  }

  // 4, 5. The current vehicle or the free camera to the target: no travel of theirs.
  gps_unit::position_jumped();
  // Worked out after step 3, since loading or clearing may have changed the scenery that these
  // calls answer for.
  float x = 0, z = 0, ground = 0;
  w.geo_to_world(target.east, target.north, x, z);
  w.terrain_height(x, z, ground);
  const bool on_ground = box.msgbox_checked;
  camera* viewer = g_nav_scene.camera_now();
  if (vehicle* v = g_nav_scene.vehicle_now(); v && v->mass_frame) {
    const float now_y = v->mass_frame->get_y();
    // The vehicle is raised where needed but not lowered: at height 40 over ground 30 it stays at
    // 40 with "On ground" checked and goes to 80 without; at 200 it stays at 200 either way.
    const float height = on_ground ? std::max(now_y, ground) : std::max(now_y, ground + waypoint_height_clearance);
    v->mass_frame->set_position(x, height, z);
    // The mass frame above took the place; this call brings in the heading, and it needs a physics
    // world.
    if (g_physics_world) v->set_position(heading, 0, 0, !on_ground, *g_physics_world);
    v->reset_physics();
    v->clear_replay();
    v->set_dock_flags(0);
    if (viewer) {
      // An attached camera has just moved along with the vehicle, so its own position is set to
      // zero rather than to the world position.
      if (viewer->is_attached())
        viewer->set_position(0, 0, 0);
      else
        viewer->set_position(x, height, z);
    }
  } else if (viewer) {
    // On the ground the free camera stands 1 above the terrain or the water, whichever is higher:
    // ground -20 with water and origin at 0 gives 1.
    const float height = on_ground ? 1 + std::max(ground, w.water_level - w.origin_y)
                                   : std::max(ground + waypoint_height_clearance, viewer->get_y());
    viewer->set_position(x, height, z);
    // The camera's headings run opposite to those of locations and vehicles, hence the sign.
    viewer->heading = viewer->look_heading = -heading;
  }

  // 6.
  picture_dirty = contours_dirty = true;
  // `seen_scenery` still holds the name from the last `synchronise`, so a difference here means
  // that step 3 brought in another scenery. The message goes out then, or when no scenery is
  // loaded, but not for a move within the same one.
  if ((std::strncmp(seen_scenery, w.scenery_name.c_str(), sizeof seen_scenery) != 0 || !w.scenery_loaded) &&
      w.send_game_message)
    w.send_game_message(camera_message, all_players);
}
