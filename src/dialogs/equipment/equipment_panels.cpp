// Three small panels that switch the current vehicle's equipment: "LIGHTS PANEL" (the light
// groups, the master switch and the scene's flood lights over a diagram of the vehicle's lights),
// "VEHICLE PARTS" (gear, cable, hook, doors, sweep, fold and the animations, one list line each)
// and "SAILS PANEL" (reef and sheet of both sails, spinnaker, automatic trim, the compass panel,
// and a dial with the apparent wind and the sails).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/instrument_frame.h"
#include "platform/clock.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Builds three panels over the current vehicle's switches, each driven by its window callback at
// the end. On open a layout function creates the controls and keeps them in the window's slots,
// through which the later handlers find them again. Clicks and slider drags write straight into
// the vehicle record. The way back runs through drawing for lights and sails and through the tick
// for parts: the controls are set from the vehicle again, so a change must reach the vehicle
// before the next pass or it is lost from the panel. Lights and sails also keep state per window,
// reset on open and erased on close.
constexpr int panel_picture = 550;
constexpr int click_sound = 4, change_sound = 6, beep_sound = 7;
constexpr float half_pi = 1.5707964f;
constexpr std::uint32_t white_192 = 0xC0FFFFFF, bar_colour = 0x80FFFFFF, cabin_colour = 0xFFFFFF00;

// The divisor for the diagram sums. A flat box (high equal to low) or a non-finite one yields 1,
// so the marks never divide by zero.
float extent(float low, float high) {
  const float e = high - low;
  return e != 0 && std::isfinite(e) ? e : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The diagram and dial sums

namespace lights_panel {

// Seen from the side, z runs across and y up, around the hull drawn at height 0.4. Only z is
// centred on the box; y counts from the model's origin. With z from -10 to 30 and y from 0 to 8, a
// light at z 25, y 4 gets h = 15 / 40 = 0.375 and g = 0.25, so its mark is centred at (0.375,
// 0.65). The bar joins 0.4 to the mark and is left out for g up to 0.05.
light_mark boat_side(const vec3& p, const box_extent& b) {
  const float h = (p.z - 0.5f * (b.low.z + b.high.z)) / extent(b.low.z, b.high.z);
  const float g = 0.5f * p.y / extent(b.low.y, b.high.y);
  light_mark m{{h - 0.02f, g + 0.38f, h + 0.02f, g + 0.42f}, g > 0.05f, {h - 0.01f, 0.4f, h + 0.01f, g + 0.4f}};
  return m;
}

// Seen from above, x is negated and runs up the picture, around the hull drawn at height -0.3. The
// bar starts 0.1 off the centre line and stops 0.02 before the mark's centre, at its near edge.
// With x from -5 to 5, a light at x 4 gets l = -0.2: mark centred at -0.5, bar from -0.4 to -0.48.
// Within 0.1 of the centre line there is no room for a bar.
light_mark boat_top(const vec3& p, const box_extent& b) {
  const float h = (p.z - 0.5f * (b.low.z + b.high.z)) / extent(b.low.z, b.high.z);
  const float l = -0.5f * p.x / extent(b.low.x, b.high.x);
  const float s = sign_of(l);
  light_mark m{{h - 0.02f, l - 0.32f, h + 0.02f, l - 0.28f},
               std::fabs(l) > 0.1f,
               {h - 0.01f, 0.1f * s - 0.3f, h + 0.01f, l - 0.3f - 0.02f * s}};
  return m;
}

// The single view for anything but a boat: x across without a change of sign, z up, both scaled to
// 0.7 of the box. Here the bar is horizontal. With x from -7 to 7, a light at x 7 is marked around
// 0.35 and its bar runs from 0.1 to 0.33, the mark's near edge.
light_mark other_view(const vec3& p, const box_extent& b) {
  const float x = 0.7f * p.x / extent(b.low.x, b.high.x);
  const float y = 0.7f * (p.z - 0.5f * (b.low.z + b.high.z)) / extent(b.low.z, b.high.z);
  const float s = sign_of(x);
  light_mark m{{x - 0.02f, y - 0.02f, x + 0.02f, y + 0.02f},
               std::fabs(x) > 0.1f,
               {0.1f * s, y - 0.02f, x - 0.02f * s, y + 0.02f}};
  return m;
}

// Only groups 128 and 129 change their caption with the kind of vehicle; other groups get an empty
// text, so callers must not use this for the remaining buttons.
const char* group_caption(int group, bool boat) {
  if (group == 128) return boat ? "Anchor Light" : "Strobe Light";
  if (group == 129) return boat ? "Running Light" : "Nav Light";
  return "";
}

}  // namespace lights_panel

namespace sails_panel {

// The slider gives only the size of the angle, 255 being a quarter turn; the side comes from the
// present sheet, so moving the slider does not swing the sail across. Slider 51 is 0.2 of a
// quarter turn, about 0.314, taken negative when the present sheet is negative.
float sheet_from_slider(float slider, float present_sheet) { return sign_of(present_sheet) * half_pi * slider / 255; }

// The inverse of sheet_from_slider without the side: a sheet of -0.7853982 gives 127.5. Angles
// beyond a quarter turn stop at 255, and a non-finite one gives 0 so that the slider never
// receives it.
float slider_from_sheet(float sheet) {
  const float v = std::fabs(255 * sheet / half_pi);
  return std::isfinite(v) ? std::min(v, 255.0f) : 0.0f;
}

// The bearing is the negated angle in whole degrees, with one turn added if negative: an angle of
// 1.5707964 becomes -90 and then 270, one of -0.5 becomes 28. A single turn is enough only for
// angles within one turn.
std::string wind_text(float speed, float angle) {
  const float degrees = angle * 57.29578f;
  // Checked before the cast because converting a float outside the range of int is undefined; such
  // angles read as 0.
  int a = std::isfinite(degrees) && std::fabs(degrees) < 1e6f ? -static_cast<int>(degrees) : 0;
  if (a < 0) a += 360;
  char text[96];
  std::snprintf(text, sizeof text, "Apparent\nWind\n%4.2f kts\nFrom %03d~", static_cast<double>(speed * 1.945f), a);
  return text;
}

// Angle 0 points straight up and growing angles turn to the left. Heights are stretched by 4/3:
// length 0.3 ends 0.4 above the centre at angle 0, but 0.3 to its left at a quarter turn.
vec3 wedge_tip(float cx, float cy, float length, float a) {
  return {cx - length * std::sin(a), cy + length * 4.0f / 3.0f * std::cos(a), 0};
}

}  // namespace sails_panel

namespace {

namespace lp = lights_panel;
namespace sp = sails_panel;

// Returns the slot's rect only while the window still lists it, otherwise null. Callers test the
// result, so a missing button is skipped instead of being reached through an old pointer.
gui_rect* kept_rect(const gui_window* w, int slot) {
  gui_rect* r = slot_of<gui_rect>(*w, slot);
  return r && w->index_of(r) ? r : nullptr;
}

// ---------------------------------------------------------------------------------------------
// LIGHTS PANEL

enum light_slot : int { l_mesh, l_source, l_master, l_anchor, l_running, l_cabin, l_flood, l_count };
// The group byte each button switches (-1: not a group).
constexpr int group_of[l_count] = {132, 131, -1, 128, 129, 130, -1};

struct lights_state {
  followed_vehicle labelled;  // the vehicle the two first captions were made for
};
// Keyed by the window, so that two open panels follow their captions separately. The callback
// erases the entry on close.
std::unordered_map<const gui_window*, lights_state> g_lights;

void lay_out_lights(gui_window* w) {
  lay_out_instrument_frame(w, -0.7f, -1.04f, 0.7f, 1.04f, panel_picture, "LIGHTS PANEL");
  // Only a window with a parent is moved, its right and top edges onto the screen's. One without a
  // parent stays where it was put.
  if (w->parent) w->set_position(g_draw_2d.screen_scale_x - 0.7f, g_draw_2d.screen_scale_y - 1.04f);
  // Cleared before the buttons are made, so no pointer from an earlier opening survives in a slot.
  w->slots.fill(nullptr);
  const struct {
    light_slot slot;
    const char* text;
    float x, y;
  } buttons[] = {
      // The top row under the title the frame's top line holds.
      {l_mesh, "Mesh Lights", -0.45f, 0.76f},    {l_source, "Source Lights", 0, 0.76f},
      {l_master, "Master", 0.45f, 0.76f},        {l_anchor, "Anchor Light", -0.45f, -0.95f},
      {l_running, "Running Light", 0, -0.95f},   {l_cabin, "Cabin Light", 0.45f, -0.95f},
      {l_flood, "Flood Lights", 0, -0.78f},
  };
  for (const auto& b : buttons) {
    // x is the button's centre and y its bottom edge. Buttons 0.43 wide on centres 0.45 apart
    // leave a gap of 0.02 and keep the row within the panel's 0.7 on either side.
    gui_rect* r = w->add_rect(b.x - 0.215f, b.y, b.x + 0.215f, b.y + 0.15f, kind_big_button);
    // The big buttons' own font grows with the screen while a button keeps its width: above
    // 640 x 480 the longer captions ran over their buttons. The dialogs' bold font on buttons
    // as wide as the row leaves room fits them all up to the largest font scale.
    r->font_large = false;
    r->font_bold = true;
    r->set_text(b.text);
    r->toggle = true;
    w->slots[b.slot] = r;
  }
  w->custom_draw = true;
  // The captions just set are the boat's; lights_draw replaces them when follow() reports true.
  g_lights[w].labelled.rebuild();
}

// Reads the button's checked state as the new setting. Without a vehicle only the flood lights
// respond, since they belong to the application.
void lights_clicked(gui_window* w) {
  const gui_rect* r = w->current();
  int slot = -1;
  for (int i = 0; i < l_count; ++i)
    if (r && kept_rect(w, i) == r) slot = i;
  if (vehicle* v = g_scene.current_vehicle; v && slot >= 0) {
    if (group_of[slot] >= 0) {
      // Switching a group on also switches the master on, so the group can show; switching one off
      // leaves the master as it is.
      if (r->checked) v->cockpit_light = 1;
      v->light_on[group_of[slot]] = r->checked ? 1 : 0;
      v->set_lights(false);
      if (gui_rect* m = kept_rect(w, l_master)) m->checked = v->cockpit_light != 0;
      g_scene_proxie.play_scene_sound(beep_sound, 0);
    } else if (slot == l_master) {
      v->cockpit_light = r->checked ? 1 : 0;
      v->set_lights(true);
      // After the master switch the group buttons are read back from the vehicle rather than
      // assumed, so they show whatever set_lights left in light_on.
      for (int i = 0; i < l_count; ++i)
        if (gui_rect* g = kept_rect(w, i); g && group_of[i] >= 0) g->checked = v->light_on[group_of[i]] != 0;
      g_scene_proxie.play_scene_sound(beep_sound, 0);
    }
  }
  if (const gui_rect* flood = kept_rect(w, l_flood)) g_app.flood_lights = flood->checked;
}

// A lit light is a filled square and an unlit one an outline, both in the light's own colour. The
// bar is drawn first so that the mark lies over it.
void draw_mark(const lp::light_mark& m, std::uint32_t colour, bool lit, bool bar) {
  draw_2d& d = g_draw_2d;
  if (bar && m.has_bar) d.fill_rect(m.bar[0], m.bar[1], m.bar[2], m.bar[3], bar_colour);
  if (lit)
    d.fill_rect(m.mark[0], m.mark[1], m.mark[2], m.mark[3], colour);
  else
    d.draw_rect(m.mark[0], m.mark[1], m.mark[2], m.mark[3], colour);
}

void cabin_mark(float x, float y) {
  draw_2d& d = g_draw_2d;
  d.draw_rect(x - 0.03f, y - 0.03f, x + 0.03f, y + 0.03f, cabin_colour);
  d.fill_rect(x - 0.02f, y - 0.02f, x + 0.02f, y + 0.02f, cabin_colour);
}

// The caller must have checked v.model, whose box scales the marks. A boat has two views, so each
// of its lights is marked twice. The hull centres at -0.3 and 0.4 must stay equal to the offsets
// inside boat_top and boat_side, or the marks leave the hull.
void draw_diagram(const vehicle& v) {
  draw_2d& d = g_draw_2d;
  const lp::box_extent box{v.model->box_min, v.model->box_max};
  const bool boat = v.type == vehicle_type::boat;
  const bool cabin = v.light_on[130] != 0;
  // Keeps a bad count in the record from running past the light arrays.
  const int n = std::clamp(v.light_count, 0, static_cast<std::int32_t>(vehicle::max_lights));
  if (boat) {
    d.fill_hull_symbol_table(0, -0.3f, 0.133f, 0.8f, -half_pi, white_192);
    d.fill_hull_symbol(0, 0.4f, 0.133f, 0.8f, -half_pi, white_192);
  } else {
    d.fill_hull_symbol_table(0, 0.1f, 0.133f, 0.6f, 0, white_192);
  }
  for (int i = 0; i < n; ++i) {
    const bool lit = v.light_on[i] != 0;
    const std::uint32_t c = v.light_colour[i];
    if (boat) {
      draw_mark(lp::boat_side(v.light_pos[i], box), c, lit, true);
      draw_mark(lp::boat_top(v.light_pos[i], box), c, lit, true);
    } else {
      draw_mark(lp::other_view(v.light_pos[i], box), c, lit, true);
    }
  }
  if (!cabin) return;
  if (boat) {
    cabin_mark(0, -0.3f);
    cabin_mark(0, 0.4f);
  } else {
    cabin_mark(0, 0);
  }
}

// Sets the buttons from the vehicle at each draw, so lights switched elsewhere show here too.
// Without a vehicle the group and master buttons keep their last state.
void lights_draw(gui_window* w) {
  vehicle* v = g_scene.current_vehicle;
  if (v) {
    if (gui_rect* m = kept_rect(w, l_master)) m->checked = v->cockpit_light != 0;
    for (int i = 0; i < l_count; ++i)
      if (gui_rect* g = kept_rect(w, i); g && group_of[i] >= 0) g->checked = v->light_on[group_of[i]] != 0;
  }
  if (gui_rect* flood = kept_rect(w, l_flood)) flood->checked = g_app.flood_lights;
  if (g_lights[w].labelled.follow(v)) {
    // No vehicle counts as not a boat, giving "Strobe Light" and "Nav Light".
    const bool boat = v && v->type == vehicle_type::boat;
    if (gui_rect* a = kept_rect(w, l_anchor)) a->set_text(lp::group_caption(128, boat));
    if (gui_rect* r = kept_rect(w, l_running)) r->set_text(lp::group_caption(129, boat));
  }
  if (v && v->model) draw_diagram(*v);
}

// ---------------------------------------------------------------------------------------------
// VEHICLE PARTS

constexpr int rebuild_parts = 15;

std::uint8_t* part_flag(vehicle& v, int line) {
  switch (line) {
    case 0: return &v.gear_down;
    case 1: return &v.towing;
    case 2: return &v.hook_down;
    case 3: return &v.doors_open;
    case 4: return &v.pdoors_open;
    case 5: return &v.sweeps_open;
    case 6: return &v.folding_on;
    default: return line >= 7 && line < 12 ? &v.animation_on[line - 7] : nullptr;
  }
}

void lay_out_parts(gui_window* w) {
  lay_out_instrument_frame(w, -0.3f, -0.865f, 0.3f, 0.865f, panel_picture, "VEHICLE PARTS");
  if (gui_rect* size_box = w->find_rect(kind_size_box)) size_box->visible = false;
  place_top_right(*w, 0.3f, 0.865f);
  w->slots.fill(nullptr);
  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(-0.25f, -0.6f, 0.25f, 0.75f, style_list);
  list->line_height_factor = 1.35f;
  list->line_style[5] = true;
  // Must be set before the send below, because the rebuild finds the list through this slot.
  w->slots[0] = list;
  w->wants_tick = true;
  gui_rect* close_all = w->add_rect(-0.25f, -0.82f, 0.25f, -0.68f, kind_wide_picture_button);
  close_all->set_text("Close All");
  g_draw_2d.load_resource_texture(227, close_all->picture, 1);
  w->send(rebuild_parts);
}

// The list's lines for the vehicle, each showing its part's state; the neutral texts without one.
std::vector<std::string> part_lines(vehicle* v) {
  // Twelve lines with or without a vehicle, seven parts and five animations, so an index means the
  // same part in both cases.
  std::vector<std::string> lines;
  if (!v) {
    lines.assign({"Gear Up/Down", "Cable Up/Down", "Hook Up/Down", "Door Open/Close", "Pdoor Open/Close",
                  "Sweep Open/Close", "Fold Open/Close"});
    lines.insert(lines.end(), 5, "Animation On/Off");
    return lines;
  }
  const struct {
    const char *on, *off;
  } names[] = {{"Gear Down", "Gear Up"},     {"Cable Down", "Cable Up"},     {"Hook Down", "Hook Up"},
               {"Door Open", "Door Closed"}, {"Pdoor Open", "Pdoor Closed"}, {"Sweep Open", "Sweep Closed"},
               {"Fold On", "Fold Off"}};
  for (int i = 0; i < 7; ++i) lines.emplace_back(*part_flag(*v, i) ? names[i].on : names[i].off);
  for (int i = 0; i < 5; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, *part_flag(*v, 7 + i) ? "Anim %d On" : "Anim %d Off", i);
    lines.emplace_back(line);
  }
  return lines;
}

gui_window* parts_list(gui_window* w) {
  gui_window* list = slot_of<gui_window>(*w, 0);
  return list && w->index_of(list) ? list : nullptr;
}

// Clears before adding, so lines do not pile up. The selection does not outlast this; callers that
// want it kept select the line again afterwards.
void rebuild_parts_list(gui_window* w) {
  gui_window* list = parts_list(w);
  if (!list) return;
  list->clear_list();
  restart_list(*list);
  for (const std::string& line : part_lines(g_scene.current_vehicle)) list->add_list_line(line.c_str());
}

// Keys, scripts and other windows switch parts too: the list follows them while it shows, its
// selection kept.
void follow_parts(gui_window* w) {
  gui_window* list = parts_list(w);
  if (!list) return;
  const std::vector<std::string> wanted = part_lines(g_scene.current_vehicle);
  // Walks the list's rects, which count from 1, and compares only those that are lines. n counts
  // the lines met, so a list that is too short is caught by the test after the loop and one that
  // is too long inside it.
  std::size_t n = 0;
  bool same = true;
  for (int i = 1; i <= list->rect_count && same; ++i) {
    const gui_rect* r = list->rect_at(i);
    if (!r || r->kind != kind_list_line) continue;
    same = n < wanted.size() && r->text && wanted[n] == r->text;
    ++n;
  }
  // The usual case: nothing changed, so the list is not rebuilt at each tick.
  if (same && n == wanted.size()) return;
  // Read before the rebuild, which clears the list.
  const int selected = list->selected_list_index();
  rebuild_parts_list(w);
  if (selected >= 0) list->select_list_line(selected);
}

// Flips the flag behind the chosen line. The text of the line changes with it, so the list is
// rebuilt and the same line, remembered beforehand, is selected again.
void part_selected(gui_window* w) {
  gui_window* list = slot_of<gui_window>(*w, 0);
  vehicle* v = g_scene.current_vehicle;
  if (!v || !list || w->current_child_window() != list) return;
  const int line = list->selected_list_index();
  std::uint8_t* flag = part_flag(*v, line);
  if (!flag) return;
  *flag = *flag ? 0 : 1;
  g_scene_proxie.play_scene_sound(change_sound, 0);
  w->send(rebuild_parts);
  list->select_list_line(line);
}

// Runs for any release in the window, hence the test of the caption.
void close_all_parts(gui_window* w) {
  vehicle* v = g_scene.current_vehicle;
  if (!v || !w->current_text_is("Close All")) return;
  // The gear goes the other way from the rest: 1 is listed as "Gear Down", while the parts below
  // are set to 0, their closed, up or off state.
  v->gear_down = 1;
  v->towing = v->hook_down = v->doors_open = v->pdoors_open = v->sweeps_open = v->folding_on = 0;
  std::fill(std::begin(v->animation_on), std::end(v->animation_on), std::uint8_t{0});
  g_scene_proxie.play_scene_sound(change_sound, 0);
  w->send(rebuild_parts);
}

// ---------------------------------------------------------------------------------------------
// SAILS PANEL

enum sail_slot : int { s_main_reef, s_jib_reef, s_main_sheet, s_jib_sheet, s_wind, s_compass, s_spinnaker, s_auto, s_dial };
// The centre shared by the dial picture and the wedges drawn over it; moving it moves both.
constexpr float dial_x = -0.16f, dial_y = -0.47f;
constexpr std::uint32_t wind_colour = 0xC0FFA000, main_colour = 0xC0008000, jib_colour = 0xC000FF00;

// Two limits on copying the vehicle into the controls: quiet_until is pushed ahead by a slider
// drag, next_refresh by each copy.
struct sails_state {
  std::int32_t quiet_until = 0;  // no refresh from the vehicle before then (ms)
  std::int32_t next_refresh = 0;
};
std::unordered_map<const gui_window*, sails_state> g_sails;

gui_window* kept_slider(const gui_window* w, int slot) {
  gui_window* s = slot_of<gui_window>(*w, slot);
  return s && w->index_of(s) ? s : nullptr;
}

void lay_out_sails(gui_window* w) {
  lay_out_instrument_frame(w, -0.8f, -1.04f, 0.8f, 1.04f, panel_picture, "SAILS PANEL");
  w->slots.fill(nullptr);
  // Every label in white: the panel's face is dark, and the labels' own black did not show on it.
  auto label = [w](float x1, float y1, float x2, float y2, const char* text) {
    gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_label);
    r->set_text(text);
    r->pressable = false;
    r->set_text_color(255, 255, 255, 255);
    return r;
  };
  label(-0.75f, 0.8f, 0.75f, 0.9f, "To control the sails - turn off auto sail");
  const struct {
    sail_slot slot;
    const char* text;
    float y;
  } rows[] = {{s_main_reef, "Main Reef", 0.65f},
              {s_jib_reef, "Jib Reef", 0.5f},
              {s_main_sheet, "Main Sheet", 0.2f},
              {s_jib_sheet, "Jib Sheet", 0.05f}};
  for (const auto& r : rows) {
    label(-0.75f, r.y, -0.35f, r.y + 0.1f, r.text);
    w->add_child();
    gui_window* s = w->last_child();
    // Sliders are child windows of their own, so their movement arrives as child_dragged and not
    // as a release on this window.
    s->set_frame(-0.3f, r.y, 0.75f, r.y + 0.1f, style_slider_h);
    w->slots[r.slot] = s;
  }
  label(-0.75f, 0.35f, 0.75f, 0.45f, "To change sides - drag the sail itself");
  // The readout's four lines fit at the largest font scale: the buttons under it sit closer
  // together and nearer the frame's bottom edge to give it the height.
  gui_rect* wind = w->add_rect(0.35f, -0.4f, 0.75f, 0.0f, kind_text_area);
  wind->pressable = false;
  w->slots[s_wind] = wind;
  const struct {
    sail_slot slot;
    const char* text;
    float y;
  } toggles[] = {{s_compass, "Compass", -0.59f}, {s_spinnaker, "Spinnaker", -0.77f}, {s_auto, "Auto Sail", -0.95f}};
  for (const auto& t : toggles) {
    gui_rect* b = w->add_rect(0.35f, t.y, 0.75f, t.y + 0.15f, kind_big_button);
    b->set_text(t.text);
    b->toggle = true;
    w->slots[t.slot] = b;
  }
  gui_rect* dial = w->add_rect(dial_x - 0.45f, dial_y - 0.5f, dial_x + 0.45f, dial_y + 0.5f, kind_picture);
  g_draw_2d.load_resource_texture(467, dial->picture, 0);
  dial->pressable = false;
  w->slots[s_dial] = dial;
  w->custom_draw = true;
  // Drops a quiet period left from an earlier opening of the same window.
  g_sails[w] = {};
}

// The reefs are fractions from 0 to 1 shown as 0 to 255, so 0.4 puts the slider at 102; values
// outside are clamped. The sheets show only the size of their angle. The compass button is not set
// here and keeps the state its clicks gave it.
void sails_refresh(gui_window* w, const vehicle& v) {
  if (gui_rect* a = kept_rect(w, s_auto)) a->checked = v.auto_sail != 0;
  if (gui_rect* s = kept_rect(w, s_spinnaker)) s->checked = v.spinnaker != 0;
  if (gui_window* s = kept_slider(w, s_main_reef)) s->set_slider_value(255 * std::clamp(v.main_sail, 0.0f, 1.0f));
  if (gui_window* s = kept_slider(w, s_jib_reef)) s->set_slider_value(255 * std::clamp(v.jib_sail, 0.0f, 1.0f));
  if (gui_window* s = kept_slider(w, s_main_sheet)) s->set_slider_value(sp::slider_from_sheet(v.main_sail_angle));
  if (gui_window* s = kept_slider(w, s_jib_sheet)) s->set_slider_value(sp::slider_from_sheet(v.jib_angle));
  if (gui_rect* t = kept_rect(w, s_wind)) t->set_text(sp::wind_text(length(v.air_velocity), v.wind_angle).c_str());
}

void wedge(float length, float a, std::uint32_t colour, float spread) {
  g_draw_2d.fill_wedge(dial_x, dial_y, length, a, colour, spread, length);
}

// The wedges are drawn each time, while the controls are copied from the vehicle at most about
// every 100 ms.
void sails_draw(gui_window* w) {
  vehicle* v = g_scene.current_vehicle;
  if (!v) return;
  sails_state& st = g_sails[w];
  const std::int32_t now = g_scene_proxie.now_ms;
  // Both times must have passed. After a drag at 5000 ms the quiet time ends at 5200: a draw at
  // 5100 leaves the sliders alone and one at 5200 refreshes them.
  if (platform::ticks_between(st.next_refresh, now) >= 0 && platform::ticks_between(st.quiet_until, now) >= 0) {
    st.next_refresh = platform::tick_after(now, 100);
    sails_refresh(w, *v);
  }
  const float wind = length(v->air_velocity);
  // The wind wedge grows by 0.035 per unit of speed and stops at 0.35, reached at a speed of 10.
  wedge(std::min(0.035f * wind, 0.35f), v->wind_angle, wind_colour, 3.0f);
  // The sail wedges grow with the drive, 0.35 at a drive of 1, but never shrink below 0.1, so a
  // sail without drive stays visible. The angle is taken from half a turn, so a sheet of 0 points
  // opposite to a wind angle of 0.
  wedge(std::max(0.35f * v->main_sail_drive, 0.1f), 3.1415927f - v->main_sail_angle, main_colour, 3.0f);
  wedge(std::max(0.35f * v->jib_drive, 0.1f), 3.1415927f - v->jib_angle, jib_colour, 3.1f);
}

void sails_clicked(gui_window* w) {
  vehicle* v = g_scene.current_vehicle;
  const gui_rect* r = w->current();
  if (!v || !r) return;
  if (r == kept_rect(w, s_auto)) {
    v->auto_sail = r->checked ? 1 : 0;
  } else if (r == kept_rect(w, s_spinnaker)) {
    // The flag is set before the call, so toggle_spinnaker runs with the new state in place.
    v->spinnaker = r->checked ? 1 : 0;
    v->toggle_spinnaker();
  } else if (r == kept_rect(w, s_compass)) {
    // The compass panel is loaded before it is shown. Switching the button off only hides the
    // cockpit panel and loads no other one.
    if (r->checked) g_scene.load_vehicle_panel("panels\\compass.cfg");
    g_app.show_panel = r->checked;
    g_scene.show_cockpit_panel(r->checked);
    g_scene_proxie.play_scene_sound(click_sound, 0);
  }
}

void sails_slider_moved(gui_window* w) {
  vehicle* v = g_scene.current_vehicle;
  const gui_window* s = w->current_child_window();
  if (!v || !s) return;
  // Holds off sails_refresh for 200 ms after each movement, so that the vehicle's values do not
  // pull the slider away during a drag.
  g_sails[w].quiet_until = platform::tick_after(g_scene_proxie.now_ms, 200);
  const float value = s->slider_value();
  if (s == kept_slider(w, s_main_reef)) {
    // The reef sliders store a fraction and then need update_sails; the sheet sliders below only
    // write the angle.
    v->main_sail = value / 255;
    v->update_sails();
  } else if (s == kept_slider(w, s_jib_reef)) {
    v->jib_sail = value / 255;
    v->update_sails();
  } else if (s == kept_slider(w, s_main_sheet)) {
    // The present angle is passed for its sign, which keeps the sail on its side.
    v->main_sail_angle = sp::sheet_from_slider(value, v->main_sail_angle);
  } else if (s == kept_slider(w, s_jib_sheet)) {
    v->jib_angle = sp::sheet_from_slider(value, v->jib_angle);
  }
}

}  // namespace

void lights_panel_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out_lights(w); break;
    case gui_event::released: lights_clicked(w); break;
    case gui_event::custom_draw: lights_draw(w); break;
    // Without this the map would keep an entry for a window that is gone.
    case gui_event::close: g_lights.erase(w); break;
    default: break;
  }
}

void vehicle_parts_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out_parts(w); break;
    case gui_event::released: close_all_parts(w); break;
    case gui_event::child_released: part_selected(w); break;
    // Sent by the layout and after each switch; a panel shown again takes the same path, as the
    // vehicle may have changed meanwhile.
    case rebuild_parts:
    case gui_event::reshown: rebuild_parts_list(w); break;
    case gui_event::tick: follow_parts(w); break;
    default: break;
  }
}

void sails_panel_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out_sails(w); break;
    case gui_event::released: sails_clicked(w); break;
    case gui_event::custom_draw: sails_draw(w); break;
    // Movement of any of the four sliders arrives here; the handler tells them apart by the
    // current child window.
    case gui_event::child_dragged: sails_slider_moved(w); break;
    case gui_event::close: g_sails.erase(w); break;
    default: break;
  }
}
