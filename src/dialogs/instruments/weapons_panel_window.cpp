// "WEAPONS PANEL": the current vehicle's weapon stations marked on a top view of the vehicle and
// listed with their rounds left; selects a station, fires it and clears the selection.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/instruments/weapon_windows.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace weapon_windows {

namespace {
// Turns the current vehicle's weapon stations into plain markers and text lines, then draws them
// on a scope beside a list and four buttons. Drawing drives the panel: each draw event refills the
// list if the followed vehicle has changed, plans the picture anew and paints it. The buttons and
// the list write their choice to the vehicle's station_selected, 1-based with 0 for none, and the
// next drawing shows it. A map keyed by window remembers which vehicle each panel lists; its entry
// is made on opening and erased on closing.
const weapon_station* station_at(const vehicle& v, int j) {
  return j >= 0 && j < v.station_count && j < vehicle::max_effects ? v.stations[static_cast<std::size_t>(j)] : nullptr;
}
}  // namespace

weapons_picture plan_weapons(const vehicle* v) {
  weapons_picture p;
  if (!v) return p;
  const scope_rect& sc = p.scope;
  p.aircraft = !v->is_surface_type();
  // A vehicle without a size would put every marker at infinity: it counts as 1 m.
  const float h = 0.5f * (v->size > 0 ? v->size : 1.0f);
  const float off = p.aircraft ? 0.25f : 0.0f;
  const int count = std::clamp(v->station_count, 0, static_cast<int>(vehicle::max_effects));
  for (int j = 0; j < count; ++j) {
    const weapon_station* w = station_at(*v, j);
    // j counts from 0 and station_selected from 1, so with nothing selected (0) no station
    // matches.
    const bool selected = j + 1 == v->station_selected;
    // A null station counts as empty, which is what lets the branches below use w without testing
    // it.
    const bool empty = !w || w->is_empty();
    // A missing station still gets a marker, placed from the vehicle's origin, so markers and
    // lines stay one per station.
    const vec3 at = w ? w->station_position() : vec3{0, 0, 0};
    char label[16];
    std::snprintf(label, sizeof label, "%d", j);
    // Half the vehicle's size maps to half the scope. For an aircraft of size 20 (h = 10) with a
    // station at x = 2, z = 5: x = -0.165 + 0.485 * 0.2 = -0.068 and y = -0.025 + 0.675 * 0.5 -
    // 0.25 = 0.0625.
    p.markers.push_back({sc.cx() + sc.hw() * (at.x / h), sc.cy() + sc.hh() * (at.z / h) - off, selected,
                         empty ? "X" : label});
    // A lock replaces the round count, and only on the selected station. Otherwise the number is
    // what is left: 4 held and 1 used at station 2 reads "2. name (3)". snprintf cuts a long name
    // to fit.
    char line[160];
    if (empty)
      std::snprintf(line, sizeof line, "%d - [Empty]", j);
    else if (selected && w->is_guided() && w->has_target())
      std::snprintf(line, sizeof line, "%d. %s - Locked", j, w->weapon_name());
    else
      std::snprintf(line, sizeof line, "%d. %s (%d)", j, w->weapon_name(), w->rounds_held() - w->rounds_used());
    p.lines.push_back({line, selected});
  }
  return p;
}

// Stops at 0, which means no station, and does not wrap to the last one.
void previous_station(vehicle& v) { v.station_selected = std::max(0, v.station_selected - 1); }

// From 0 it goes to the first station and it stops at the last. With no stations it stays 0.
void next_station(vehicle& v) { v.station_selected = std::min(v.station_count, v.station_selected + 1); }

}  // namespace weapon_windows

namespace {

namespace ww = weapon_windows;

constexpr std::uint32_t green = 0xFF00FF00, solid_green = 0xC000FF00, black = 0xFF000000;
constexpr int click_sound = 4;

enum panel_slot : int { p_list, p_aircraft, p_vessel, p_previous, p_next, p_shoot, p_clear };

template <class T>
T* slot(const gui_window* w, panel_slot s) {
  // Null for an empty slot or a pointer the window no longer finds. T must be the type stored
  // there: gui_window for p_list, gui_rect for the others.
  T* p = slot_of<T>(*w, s);
  return p && w->index_of(p) ? p : nullptr;
}
bool is(const gui_window* w, panel_slot s) {
  const gui_rect* r = slot<gui_rect>(w, s);
  return r && w->current() == r;
}

// The vehicle each open panel lists; a vehicle put into the slot of another lists its own.
std::unordered_map<const gui_window*, followed_vehicle> g_listed;

// The right edge of the panel, its list and its buttons: the list's column holds the widest
// weapon name of the program's folder ("flame_thrower") beside its scroll bar on a tall screen.
constexpr float panel_right = 0.84f, column_right = 0.79f;

void lay_out(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-0.7f, -0.75f, panel_right, 0.77f, style_dialog);
  const draw_2d& d = g_draw_2d;
  // Measured from the window's origin, the frame's right edge meets the screen's right edge, and
  // its top (0.77) ends 0.01 below the screen's top.
  w->set_position(d.screen_scale_x - panel_right, d.screen_scale_y - 0.78f);
  w->set_title("WEAPONS PANEL");
  w->slots.fill(nullptr);
  if (gui_rect* bg = w->find_rect(kind_background)) {
    bg->kind = kind_picture;
    g_draw_2d.load_resource_texture(550, bg->picture, 0);
    bg->filled = bg->outlined = bg->bevelled = false;
  }
  // The title bar over the whole frame: the panel is dragged from anywhere. Its text stays at the
  // top left (centred on the bar it stood across the scope).
  if (gui_rect* title = w->find_rect(kind_title_bar)) {
    title->set_corners(-0.7f, -0.75f, panel_right, 0.77f);
    title->filled = title->outlined = title->bevelled = false;
    title->text_centred = title->text_left = false;
  }
  for (int kind : {kind_close_box, kind_size_box})
    if (gui_rect* box = w->find_rect(kind)) {
      box->filled = false;
      box->outlined = true;
      box->set_line_color(255, 255, 255, 255);
    }

  const ww::scope_rect sc;
  gui_rect* scope = w->add_rect(sc.x1, sc.y1, sc.x2, sc.y2, kind_filler);
  scope->set_fill_color(0, 80, 0, 255);
  scope->filled = true;
  // Lets a press on the scope pass to the title bar stretched over the frame, so the panel can be
  // dragged from here too.
  scope->pressable = false;
  // The top views are only texture holders: off the screen and hidden.
  for (auto [s, id] : {std::pair{p_aircraft, 466}, std::pair{p_vessel, 295}}) {
    gui_rect* r = w->add_rect(10, 10, 10.1f, 10.1f, kind_picture);
    g_draw_2d.load_resource_texture(id, r->picture, 1);
    r->visible = false;
    r->pressable = false;
    w->slots[s] = r;
  }
  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(0.35f, 0.05f, column_right, 0.65f, style_list);
  w->slots[p_list] = list;
  // Button tops run 0, -0.16, -0.32 and -0.48; each is 0.12 high, so the last ends at -0.60, above
  // the frame's bottom at -0.75.
  float top = 0.0f;
  for (auto [s, caption] : {std::pair{p_previous, "PREV"}, std::pair{p_next, "NEXT"}, std::pair{p_shoot, "SHOOT"},
                            std::pair{p_clear, "CLEAR"}}) {
    gui_rect* r = w->add_rect(0.35f, top - 0.12f, column_right, top, kind_wide_picture_button);
    r->set_text(caption);
    g_draw_2d.load_resource_texture(227, r->picture, 1);
    w->slots[s] = r;
    top -= 0.16f;
  }
  // Forgets the vehicle listed before, so the first drawing fills the new, still empty list.
  g_listed[w].rebuild();
  w->custom_draw = true;
}

void show_selection(const gui_window* w, const vehicle& v) {
  if (gui_window* list = slot<gui_window>(w, p_list)) list->select_list_line(v.station_selected - 1);
}

void clicked(gui_window* w) {
  vehicle* v = g_scene.current_vehicle;
  if (!v) return;
  if (is(w, p_previous)) {
    ww::previous_station(*v);
    show_selection(w, *v);
  } else if (is(w, p_next)) {
    ww::next_station(*v);
    show_selection(w, *v);
  } else if (is(w, p_shoot)) {
    v->fire_weapon(false);
  } else if (is(w, p_clear)) {
    v->station_selected = 0;
    show_selection(w, *v);
  }
}

void line_released(gui_window* w) {
  gui_window* list = slot<gui_window>(w, p_list);
  vehicle* v = g_scene.current_vehicle;
  // Releases in another child, or without a vehicle, must not change the selection.
  if (!list || w->current_child_window() != list || !v) return;
  v->station_selected = list->selected_list_index() + 1;
  g_scene_proxie.play_scene_sound(click_sound, 0);
}

void refill(gui_window* w, const vehicle* v) {
  // Runs on every drawing but goes on only when the vehicle has changed, so the list is not
  // rebuilt under the user's hand each frame.
  if (!g_listed[w].follow(v)) return;
  gui_window* list = slot<gui_window>(w, p_list);
  if (!list) return;
  list->clear_list();
  restart_list(*list);
  // Tested after the clearing, so losing the vehicle leaves an empty list and not the old names.
  if (!v) return;
  for (int j = 0; j < v->station_count && j < vehicle::max_effects; ++j) {
    const weapon_station* s = v->stations[static_cast<std::size_t>(j)];
    // An empty station adds a blank line; skipping it would shift the later lines away from their
    // station numbers.
    list->add_list_line(s ? s->weapon_name() : "");
  }
  list->select_list_line(v->station_selected - 1);
}

void draw_panel(gui_window* w) {
  const vehicle* v = g_scene.current_vehicle;
  // Before the return below, so that the list is also emptied when there is no vehicle.
  refill(w, v);
  if (!v) return;
  draw_2d& d = g_draw_2d;
  const ww::weapons_picture p = ww::plan_weapons(v);
  const ww::scope_rect& sc = p.scope;
  // The holder rects are hidden, so their texture is painted here by hand; without a loaded
  // picture the markers are still drawn.
  if (const gui_rect* view = slot<gui_rect>(w, p.aircraft ? p_aircraft : p_vessel); view && view->picture)
    d.draw_texture(sc.x1 + 0.1f, sc.y1, sc.x2 - 0.1f, sc.y2 - 0.15f, green, view->picture);
  for (const ww::station_marker& m : p.markers) {
    if (m.selected)
      d.fill_rect(m.x - 0.02f, m.y - 0.03f, m.x + 0.02f, m.y + 0.03f, solid_green);
    else
      d.draw_rect(m.x - 0.02f, m.y - 0.03f, m.x + 0.02f, m.y + 0.03f, green);
    // The label turns black on the selected marker, whose box is filled with green and would hide
    // green text.
    d.draw_text_box_kind(m.x - 0.02f, m.y - 0.03f, m.x + 0.02f, m.y + 0.03f, m.label.c_str(), m.selected ? black : green,
                         1, 1, font_small, text_flag::centre);
  }
  // Rows are 0.1 high and go down from the scope's top at 0.65, so the third line starts at 0.45.
  float y = sc.y2;
  for (const ww::station_line& l : p.lines) {
    d.draw_text_box_kind(sc.x1 + 0.02f, y - 0.1f, sc.x2, y, l.text.c_str(), green, 1, 1,
                         l.selected ? font_bold : font_small, 0);
    y -= 0.1f;
  }
}

}  // namespace

void weapons_panel_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::released: clicked(w); break;
    case gui_event::custom_draw: draw_panel(w); break;
    case gui_event::child_released: line_released(w); break;
    // Drops the entry with its window, so a later window at the same address does not inherit the
    // old vehicle.
    case gui_event::close: g_listed.erase(w); break;
    default: break;
  }
}
