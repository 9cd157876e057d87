// The docking panel: a hull seen from above with the fourteen mooring lines of the current
// vehicle around it, each a toggle that runs or releases its line, "+" and "-" beside the hovered
// line to tighten or loosen it, the animation and gear toggles. The same callback serves the
// "Dock and Anchor" dialog (a child of the GUI root, which also lets the mouse drag the buoys)
// and the dock instrument of a cockpit panel (a window without a parent).
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/instrument_frame.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace docking_panel {

const float mark_rects[line_count][4] = {
    {0.27f, 0.25f, 0.35f, 0.30f},   {0.27f, -0.35f, 0.35f, -0.25f}, {-0.40f, 0.25f, -0.32f, 0.30f},
    {-0.40f, -0.35f, -0.32f, -0.25f}, {-0.25f, 0.25f, -0.17f, 0.30f}, {-0.25f, -0.35f, -0.17f, -0.25f},
    {0.15f, 0.25f, 0.23f, 0.30f},   {0.15f, -0.35f, 0.23f, -0.25f}, {0.42f, -0.05f, 0.50f, 0.05f},
    {-0.54f, -0.05f, -0.46f, 0.05f}, {0.37f, 0.15f, 0.45f, 0.25f},  {0.37f, -0.25f, 0.45f, -0.15f},
    {-0.50f, 0.15f, -0.42f, 0.25f},  {-0.50f, -0.25f, -0.42f, -0.15f},
};

int point_of_slot(int slot) {
  for (int k = 0; k < line_count; ++k)
    if (slot_of_point[k] == slot) return k;
  return -1;
}

void slot_rect(int slot, float out[4]) {
  if (slot < 8) {
    const float x = -0.857f + 0.47f * static_cast<float>(slot % 4);
    const bool top = slot < 4;
    out[0] = x, out[2] = x + 0.3f;
    out[1] = top ? 0.429f : -0.643f, out[3] = top ? 0.643f : -0.429f;
    return;
  }
  const bool left = slot < 11;
  const float y = 0.15f - 0.25f * static_cast<float>((slot - 8) % 3);
  out[0] = left ? -0.857f : 0.557f, out[2] = left ? -0.557f : 0.857f;
  out[1] = y, out[3] = y + 0.2f;
}

std::string line_label(int point, std::int32_t anchor_mask) {
  char text[32];
  std::snprintf(text, sizeof text, (anchor_mask >> point) & 1 ? "Anchor %d" : "Dock %d", point + 1);
  return text;
}

}  // namespace docking_panel

namespace {

namespace dp = docking_panel;

constexpr int check_sound = 5;
constexpr int drag_hold_ms = 200;
constexpr std::uint32_t hull_colour = 0xC0FFFFFF;

// The rects of one window by slot: the line buttons by button slot (0..13), "Dock Points",
// "Dock All", "Dock None" (14..16), "-" and "+" (17, 18), the five animation toggles and "Gear"
// (20..25). Kept in the window's own slots, so that two panels never share a rect.
enum dock_slot : int {
  s_dock_points = 14, s_dock_all = 15, s_dock_none = 16, s_minus = 17, s_plus = 18, s_anim = 20, s_gear = 25,
  s_count = 26
};

// What each open panel keeps besides its rects.
struct panel_state {
  std::int32_t anchor_mask = 0;
  int hovered_slot = -1;  // the line button "+" and "-" act on
};
std::unordered_map<const gui_window*, panel_state> g_panels;
// Kept from the last opening when no vehicle is current.
std::int32_t g_last_anchor_mask = 0;

bool dialog_form(const gui_window* w) { return w->parent != nullptr; }

gui_rect* rect(const gui_window* w, int slot) {
  gui_rect* r = slot_of<gui_rect>(*w, slot);
  return r && w->index_of(r) ? r : nullptr;
}

int slot_of_rect(const gui_window* w, const gui_rect* r) {
  if (!r) return -1;
  for (int i = 0; i < s_count; ++i)
    if (rect(w, i) == r) return i;
  return -1;
}

gui_rect* picture_button(gui_window* w, float x1, float y1, float x2, float y2, const std::string& text) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_wide_picture_button);
  r->set_text(text.c_str());
  g_draw_2d.load_resource_texture(227, r->picture, 1);
  return r;
}

void lay_out(gui_window* w) {
  lay_out_instrument_frame(w, -1.0f, -1.04f, 1.0f, 1.04f, 550, "DOCKING PANEL");
  if (dialog_form(w)) {
    // Its right and top edges on the screen's.
    w->set_position(g_draw_2d.screen_scale_x - 1.0f, g_draw_2d.screen_scale_y - 1.04f);
    gui_rect* help = w->add_rect(-0.95f, 0.78f, 0.95f, 0.88f, kind_label);
    help->set_text("Pick and drag the buoys with mouse, Long press +/- to tighten/loosen");
    help->set_text_color(255, 255, 255, 255);
    help->pressable = false;
  }
  w->slots.fill(nullptr);
  panel_state& st = g_panels[w];
  st = {};
  if (const vehicle* v = g_scene.current_vehicle) g_last_anchor_mask = v->dock_points;
  st.anchor_mask = g_last_anchor_mask;
  for (int slot = 0; slot < dp::line_count; ++slot) {
    float c[4];
    dp::slot_rect(slot, c);
    gui_rect* b = picture_button(w, c[0], c[1], c[2], c[3], dp::line_label(dp::point_of_slot(slot), st.anchor_mask));
    b->toggle = true;
    w->slots[slot] = b;
  }
  const char* commands[] = {"Dock Points", "Dock All", "Dock None"};
  for (int i = 0; i < 3; ++i) {
    const float x = -0.95f + 0.55f * static_cast<float>(i);
    w->slots[s_dock_points + i] = picture_button(w, x, -0.84f, x + 0.45f, -0.72f, commands[i]);
  }
  for (int i = 0; i < 2; ++i) {
    gui_rect* b = w->add_rect(0, 0, 0.1f, 0.1f, kind_push_button);
    b->set_text(i == 0 ? "-" : "+");
    b->visible = false;
    w->slots[s_minus + i] = b;
  }
  for (int i = 0; i < 6; ++i) {
    const float x = -0.95f + 0.27f * static_cast<float>(i);
    char text[24];
    std::snprintf(text, sizeof text, "Anim %d", i);
    gui_rect* b = picture_button(w, x, -1.0f, x + 0.24f, -0.9f, i < 5 ? text : "Gear");
    b->toggle = true;
    // Hovering them must not move "+" and "-".
    b->kind = kind_push_button;
    w->slots[s_anim + i] = b;
  }
  w->custom_draw = true;
  w->wants_tick = true;
}

void show_buttons(gui_window* w, const vehicle& v) {
  const std::int32_t mask = v.get_cable_mask();
  for (int k = 0; k < dp::line_count; ++k)
    if (gui_rect* b = rect(w, dp::slot_of_point[k])) b->checked = (mask >> k) & 1;
  if (gui_rect* gear = rect(w, s_gear)) gear->checked = v.gear_down == 0;
  for (int i = 0; i < 5; ++i)
    if (gui_rect* a = rect(w, s_anim + i)) a->checked = v.animation_on[i] != 0;
}

void draw(gui_window* w) {
  draw_2d& d = g_draw_2d;
  if (vehicle* v = g_scene.current_vehicle) {
    for (int k = 0; k < dp::line_count; ++k) {
      const element* cable = v->dock_cables[k];
      if (!cable) continue;
      const float* r = dp::mark_rects[k];
      d.fill_rect(r[0], r[1], r[2], r[3], dp::mark_colour(cable->cable_length, cable->cable_rest_length));
    }
    show_buttons(w, *v);
  }
  d.fill_hull_symbol_table(0, 0, 0.133f, 0.5f, -1.5707964f, hull_colour);
  if (dialog_form(w)) g_scene_proxie.object_drag_until = g_scene_proxie.now_ms + drag_hold_ms;
}

// One step on the hovered line: "-" loosens, "+" tightens, by a thousandth of the vehicle's size.
void adjust(const gui_window* w, bool tighten) {
  vehicle* v = g_scene.current_vehicle;
  const panel_state& st = g_panels[w];
  const int k = dp::point_of_slot(st.hovered_slot);
  if (!v || k < 0) return;
  element* cable = v->dock_cables[k];
  if (!cable) return;
  const float step = 0.001f * v->size;
  cable->cable_rest_length = std::max(0.0f, cable->cable_rest_length + (tighten ? -step : step));
}

void tick(gui_window* w) {
  panel_state& st = g_panels[w];
  gui_rect* over = w->hovered();
  if (over && over->kind == kind_wide_picture_button) {
    const int slot = slot_of_rect(w, over);
    if (slot >= 0 && slot <= s_dock_none) st.hovered_slot = slot;
  }
  gui_rect* minus = rect(w, s_minus);
  gui_rect* plus = rect(w, s_plus);
  const gui_rect* line = st.hovered_slot >= 0 ? rect(w, st.hovered_slot) : nullptr;
  if (minus && plus && line) {
    minus->set_corners(line->x1 - 0.1f, line->y1 + 0.04f, line->x1, line->y2 - 0.04f);
    plus->set_corners(line->x2, line->y1 + 0.04f, line->x2 + 0.1f, line->y2 - 0.04f);
    minus->visible = plus->visible = line->checked;
  }
  // A long press adjusts every frame.
  if (over && (g_draw_2d.pointer_buttons & 1) && w->current() == over && over->visible &&
      (over == minus || over == plus))
    adjust(w, over == plus);
}

void clicked(gui_window* w) {
  vehicle* v = g_scene.current_vehicle;
  const int slot = slot_of_rect(w, w->current());
  if (!v || slot < 0) return;
  switch (slot) {
    case s_dock_points: g_draw_2d.g_gui_request = 44; return;
    case s_dock_all: v->set_dock_flags(15); return;
    case s_dock_none: v->set_dock_flags(0); return;
    case s_minus: adjust(w, false); return;
    case s_plus: adjust(w, true); return;
    default: break;
  }
  std::int32_t mask = 0;
  for (int k = 0; k < dp::line_count; ++k)
    if (const gui_rect* b = rect(w, dp::slot_of_point[k]); b && b->checked) mask |= 1 << k;
  v->set_dock_flags(mask);
  if (dialog_form(w) && g_scene.effects) {
    g_scene.effects->hide_boxes();
    const int k = dp::point_of_slot(slot);
    if (k >= 0 && v->dock_cables[k])
      if (frame* buoy = v->dock_markers[k]) buoy->show_box = true;
  }
  if (const gui_rect* gear = rect(w, s_gear)) v->gear_down = gear->checked ? 0 : 1;
  if (slot >= s_anim && slot < s_gear)
    if (const gui_rect* a = rect(w, slot)) v->animation_on[slot - s_anim] = a->checked ? 1 : 0;
  g_scene_proxie.play_scene_sound(check_sound, 0);
}

void closed(gui_window* w) {
  g_panels.erase(w);
  if (dialog_form(w) && g_scene.effects) g_scene.effects->hide_boxes();
}

}  // namespace

void docking_panel_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::released: clicked(w); break;
    case gui_event::custom_draw: draw(w); break;
    case gui_event::tick: tick(w); break;
    case gui_event::close: closed(w); break;
    default: break;
  }
}
