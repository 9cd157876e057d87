// The automatic pilot's two windows, "Aviation Auto Pilot" and "Marine Auto Pilot": toggle
// buttons for the hold modes, four arrows that step the held values, an orange readout of what
// is held and, for aircraft, the take-off and landing scripts; for surface vehicles the rudder,
// the engine and the pilot's gain. The windows only set the vehicle's record; the laws that act
// on it run with the vehicle's step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <unordered_map>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/shell/settings_controls.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "dialogs/vehicles/vehicle_window_maths.h"
#include "gui/d3d_font.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/clock.h"
#include "platform/math.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

constexpr int beep_sound = 7;
constexpr std::uint32_t orange = 0xFFFF8000;
constexpr float feet = 30.48f;            // 100 ft in metres
constexpr float feet_per_minute = 0.508f;  // 100 ft per minute in metres per second
constexpr float knot = 0.5141388f;         // 1 knot in metres per second
constexpr float quarter_degree = 0.004363323f;

enum ap_slot : int {
  s_ap, s_hdg, s_nav, s_alt, s_roc, s_col, s_lift, s_to, s_land, s_spd, s_sail,
  s_up, s_down, s_left, s_right, s_gain, s_panel,
};

// Shared by every open window of one kind: the rect held pressed (1-based, 0 none), when it next
// repeats, and the vehicle each window's buttons last showed.
struct kind_state {
  bool marine;
  std::int32_t first_delay_ms;
  int held = 0;
  std::int32_t repeat_at = 0;
  std::unordered_map<const gui_window*, followed_vehicle> followed;
};
kind_state g_aviation{false, 100, 0, 0, {}};
kind_state g_marine{true, 300, 0, 0, {}};

// The status line's names of the script's opcodes, and the landing pattern's legs.
constexpr const char* command_names[] = {
    "NONE",  "TAKEOFF", "ENGAGE",    "DISENGAGE", "UNTIL",   "DONE",    "FLY",     "BOMB",      "LANDING",
    "TURN",  "STAY",    "REFUEL",    "BREAK",     "REPAIR",  "EJECT",   "LIGHTS",  "HORN",      "ENGINE",
    "RESTART", "PRINT", "VERBAL",    "RANDOM",    "RESPAWN", "ANCHOR",  "DOCK",    "WAIT",      "MOVETO",
    "MOVEBY", "THRUSTERS", "GEAR",   "PARACHUTE", "ANIMATION", "DOOR",  "FOLD",
};
constexpr const char* leg_names[] = {"", "", "Crosswind", "Downwind", "Base", "Final", "Flare", "Stopped", "", ""};

gui_rect* rect(const gui_window* w, ap_slot s) {
  gui_rect* r = slot_of<gui_rect>(*w, s);
  return r && w->index_of(r) ? r : nullptr;
}
bool on(const gui_window* w, ap_slot s) {
  const gui_rect* r = rect(w, s);
  return r && r->checked;
}
void show(const gui_window* w, ap_slot s, bool state) {
  if (gui_rect* r = rect(w, s)) r->checked = state;
}
bool is(const gui_window* w, ap_slot s) {
  const gui_rect* r = rect(w, s);
  return r && w->current() == r;
}

vehicle* current_vehicle() { return g_scene.current_vehicle; }

// ---------------------------------------------------------------- layout

struct button {
  ap_slot slot;
  const char* caption;
  int column;  // along the bottom row, from the left
  int row;     // 0 bottom, 1 the row above
};
constexpr button aviation_buttons[] = {
    {s_ap, "AP", 0, 0},   {s_hdg, "HDG", 1, 0},  {s_nav, "NAV", 2, 0}, {s_alt, "ALT", 3, 0}, {s_roc, "ROC", 4, 0},
    {s_col, "COL", 5, 0}, {s_lift, "LIFT", 6, 0}, {s_to, "TO", 5, 1},  {s_land, "LAND", 6, 1},
};
constexpr button marine_buttons[] = {
    {s_ap, "AP", 0, 0},   {s_hdg, "HDG", 1, 0}, {s_nav, "NAV", 2, 0},
    {s_spd, "SPD", 3, 0}, {s_col, "COL", 4, 0}, {s_sail, "SAIL", 5, 0},
};

// The readout panel's corners of each kind.
constexpr float panel_x1 = -0.85f, panel_y1 = -0.12f, panel_y2 = 0.36f;
float panel_x2(bool marine) { return marine ? 0.1f : 0.35f; }

gui_rect* picture_button(gui_window* w, float x1, float y1, float x2, float y2, const char* caption) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_wide_picture_button);
  r->set_text(caption);
  // Black is the picture's transparent colour.
  g_draw_2d.load_resource_texture(227, r->picture, 1);
  return r;
}

void lay_out(gui_window* w, kind_state& k) {
  const bool marine = k.marine;
  w->clear();
  w->open = true;
  w->set_frame(-0.9f, -0.3f, marine ? 0.65f : 0.9f, 0.48f, style_dialog);
  if (gui_rect* bg = w->find_rect(kind_background)) bg->set_fill_color(63, 63, 63, 191);
  if (gui_rect* title = w->find_rect(kind_title_bar)) title->set_fill_color(127, 127, 127, 255);
  w->set_title(marine ? "Marine Auto Pilot" : "Aviation Auto Pilot");
  w->slots.fill(nullptr);

  gui_rect* panel = w->add_rect(panel_x1, panel_y1, panel_x2(marine), panel_y2, kind_filler);
  panel->set_fill_color(31, 31, 31, 191);
  panel->filled = true;
  panel->pressable = false;
  w->slots[s_panel] = panel;

  const auto buttons = marine ? std::span<const button>(marine_buttons) : std::span<const button>(aviation_buttons);
  for (const button& b : buttons) {
    const float x = -0.85f + 0.25f * static_cast<float>(b.column);
    const float y = b.row == 0 ? -0.27f : -0.14f;
    gui_rect* r = picture_button(w, x, y, x + 0.2f, y + 0.1f, b.caption);
    r->toggle = true;
    w->slots[b.slot] = r;
  }
  // The arrows right of the readout: "<", then "^" over "v", then ">".
  const float a = panel_x2(marine) + 0.05f;
  w->slots[s_left] = picture_button(w, a, 0.0f, a + 0.1f, panel_y2, "<");
  w->slots[s_up] = picture_button(w, a + 0.12f, 0.19f, a + 0.32f, panel_y2, "^");
  w->slots[s_down] = picture_button(w, a + 0.12f, 0.0f, a + 0.32f, 0.17f, "v");
  w->slots[s_right] = picture_button(w, a + 0.34f, 0.0f, a + 0.44f, panel_y2, ">");
  if (marine) w->slots[s_gain] = settings_controls::add_slider(*w, a, -0.12f, a + 0.44f, -0.02f, 0);
  w->custom_draw = true;
  k.followed[w].rebuild();
}

// ---------------------------------------------------------------- arrows and clicks

bool is_arrow(const gui_window* w, int index) {
  const gui_rect* r = w->rect_at(index);
  return r && (r == rect(w, s_up) || r == rect(w, s_down) || r == rect(w, s_left) || r == rect(w, s_right));
}

// A whole degree more or less than the held heading, as a whole number of degrees.
float whole_degree_turn(float heading, int by) {
  const int d = shown_value::whole(dialogs::heading_degrees(heading + 0.001f));
  return static_cast<float>((d + by) % 360) / script::degrees_per_radian;
}

// The arrow `index` steps its held value; nothing when its mode is off. `repeat`: held down.
void step_arrow(const gui_window* w, const kind_state& k, vehicle& v, int index, bool repeat) {
  const gui_rect* r = w->rect_at(index);
  if (!r) return;
  const int up = r == rect(w, s_up) ? 1 : r == rect(w, s_down) ? -1 : 0;
  const int right = r == rect(w, s_right) ? 1 : r == rect(w, s_left) ? -1 : 0;
  if (up != 0) {
    if (k.marine) {
      if (on(w, s_spd)) v.ap_speed = knot * static_cast<float>(dialogs::whole_steps(v.ap_speed, knot) + up);
    } else if (on(w, s_alt)) {
      v.ap_speed = feet * static_cast<float>(dialogs::whole_steps(v.ap_speed, feet) + up);
    } else if (on(w, s_roc)) {
      v.aproc = feet_per_minute * static_cast<float>(dialogs::whole_steps(v.aproc, feet_per_minute) + up);
    }
  }
  if (right != 0 && on(w, s_hdg)) {
    if (k.marine && !repeat)
      v.ap_heading = wrap_angle(v.ap_heading + static_cast<float>(right) * quarter_degree);
    else
      v.ap_heading = whole_degree_turn(v.ap_heading, right);
  }
}

void aviation_clicked(gui_window* w, vehicle& v) {
  script& s = *v.script_record;
  if (is(w, s_alt)) {
    v.ap_speed = v.altitude;
    show(w, s_roc, false);
    v.clear_control_state();
  } else if (is(w, s_hdg)) {
    v.ap_heading = v.heading;
    v.clear_control_state();
  } else if (is(w, s_roc)) {
    v.aproc = v.vertical_speed;
    show(w, s_alt, false);
    v.clear_control_state();
  } else if (is(w, s_ap)) {
    v.ap_speed = v.altitude;
    v.ap_heading = v.heading;
    v.aproc = v.vertical_speed;
    v.auto_pilot = on(w, s_ap);
    v.clear_control_state();
    s.reset();
    show(w, s_to, false);
    show(w, s_land, false);
  } else if (is(w, s_to) || is(w, s_land)) {
    const bool takeoff = is(w, s_to);
    s.reset();
    show(w, takeoff ? s_land : s_to, false);
    if (on(w, takeoff ? s_to : s_land)) {
      s.opcodes[0] = takeoff ? script::op_takeoff : script::op_land;
      s.command_count = 1;
      s.verbal = true;
      show(w, s_ap, true);
    } else {
      v.auto_pilot = 0;
      show(w, s_ap, false);
      v.clear_control_state();
    }
  } else if (is_arrow(w, w->current_rect)) {
    step_arrow(w, g_aviation, v, w->current_rect, false);
  }
  v.ap_flags = (on(w, s_alt) ? 1 : 0) + (on(w, s_hdg) ? 2 : 0) + (on(w, s_nav) ? 4 : 0) + (on(w, s_col) ? 8 : 0) +
               (on(w, s_lift) ? 16 : 0) + (on(w, s_roc) ? 32 : 0);
}

void marine_clicked(gui_window* w, vehicle& v) {
  if (is_arrow(w, w->current_rect)) {
    step_arrow(w, g_marine, v, w->current_rect, false);
    return;
  }
  if (is(w, s_spd)) {
    v.ap_speed = v.speed;
    v.clear_control_state();
  } else if (is(w, s_hdg)) {
    v.ap_heading = v.heading;
    v.clear_control_state();
  } else if (is(w, s_ap)) {
    v.ap_speed = v.speed;
    v.ap_heading = v.heading;
    v.auto_pilot = on(w, s_ap);
    v.clear_control_state();
  }
  v.ap_flags = (on(w, s_spd) ? 1 : 0) + (on(w, s_hdg) ? 2 : 0) + (on(w, s_nav) ? 4 : 0) + (on(w, s_col) ? 8 : 0);
  v.auto_sail_road = on(w, s_sail);
}

void pressed(const gui_window* w, kind_state& k) {
  k.held = w->current_rect;
  k.repeat_at = platform::tick_after(g_scene_proxie.now_ms, k.first_delay_ms);
}

void released(gui_window* w, kind_state& k) {
  k.held = 0;
  k.repeat_at = platform::tick_after(g_scene_proxie.now_ms, k.first_delay_ms);
  vehicle* v = current_vehicle();
  if (!v) return;
  // The background and the title bar click silently.
  if (w->current_rect > 2) g_scene_proxie.play_scene_sound(beep_sound, 0);
  if (k.marine)
    marine_clicked(w, *v);
  else
    aviation_clicked(w, *v);
}

// ---------------------------------------------------------------- refresh and readout

// The buttons and the title show the vehicle followed; another vehicle (or one put into the
// same slot) shows its own.
void refresh(gui_window* w, kind_state& k, const vehicle* v) {
  if (!k.followed[w].follow(v)) return;
  const std::span<const button> buttons =
      k.marine ? std::span<const button>(marine_buttons) : std::span<const button>(aviation_buttons);
  if (v) {
    char title[gui_text_size];
    std::snprintf(title, sizeof title, "Auto Pilot - %s", v->name);
    w->set_title(title);
    show(w, s_ap, v->auto_pilot != 0);
    const ap_slot bits[] = {k.marine ? s_spd : s_alt, s_hdg, s_nav, s_col, s_lift, s_roc};
    for (int i = 0; i < 6; ++i) show(w, bits[i], (v->ap_flags >> i) & 1);
    if (k.marine) {
      if (gui_rect* sail = rect(w, s_sail)) sail->set_text(v->type == vehicle_type::land ? "ROAD" : "SAIL");
      show(w, s_sail, v->auto_sail_road != 0);
      // One scale both ways: the thumb at 255 x the gain, and a move sets value / 255.
      if (gui_window* gain = slot_of<gui_window>(*w, s_gain); gain && w->index_of(gain))
        gain->set_slider_value(255 * v->auto_pilot_gain);
    }
  } else {
    w->set_title(k.marine ? "Marine Auto Pilot" : "Aviation Auto Pilot");
    for (const button& b : buttons) show(w, b.slot, false);
    if (gui_rect* sail = rect(w, s_sail)) sail->set_text("SAIL");
  }
}

// One readout column: its label in the large font, the value under it in the smaller one.
void readout_column(int column, int columns, bool marine, const char* label, const char* value, bool framed) {
  draw_2d& d = g_draw_2d;
  const float width = (panel_x2(marine) - panel_x1) / static_cast<float>(columns);
  const float x1 = panel_x1 + width * static_cast<float>(column), x2 = x1 + width;
  const float top = panel_y2 - 0.02f;
  d.draw_text_box_kind(x1, top - 0.1f, x2, top, label, orange, 1, 1, font_bold_24, text_flag::centre);
  if (framed) d.draw_rect(x1 + 0.04f, top - 0.1f, x2 - 0.04f, top, orange);
  if (value && *value)
    d.draw_text_box_kind(x1, top - 0.2f, x2, top - 0.1f, value, orange, 1, 1, font_bold_18, text_flag::centre);
}

void draw_readout(const gui_window* w, const kind_state& k, vehicle& v) {
  const bool marine = k.marine;
  const int flags = v.ap_flags;
  char value[64];
  if (v.auto_pilot) readout_column(0, 4, marine, "AP", nullptr, true);
  if (flags & 2) {
    const float degrees = dialogs::heading_degrees(v.ap_heading);
    if (marine)
      std::snprintf(value, sizeof value, "%3.1f~", static_cast<double>(degrees));
    else
      std::snprintf(value, sizeof value, "%d~", shown_value::whole(degrees));
    readout_column(1, 4, marine, "HDG", value, false);
  }
  if (flags & 4) {
    value[0] = 0;
    // A letter from A for the first; an index past the printable letters shows none.
    if (v.wpt_index > 0 && v.wpt_index <= 62)
      std::snprintf(value, sizeof value, "Wpt %c", static_cast<char>(64 + v.wpt_index));
    readout_column(2, 4, marine, "NAV", value, false);
  }
  if (marine) {
    if (flags & 1) {
      std::snprintf(value, sizeof value, "%d kts", dialogs::whole_steps(v.ap_speed * 1.945f, 1));
      readout_column(3, 4, marine, "SPD", value, false);
    }
  } else if (flags & 1) {
    std::snprintf(value, sizeof value, "%d ft", dialogs::whole_steps(v.ap_speed * 3.28084f, 1));
    readout_column(3, 4, marine, "ALT", value, false);
  } else if (flags & 32) {
    std::snprintf(value, sizeof value, "%d fpm", dialogs::whole_steps(v.aproc * 196.85039f, 1));
    readout_column(3, 4, marine, "ROC", value, false);
  }

  draw_2d& d = g_draw_2d;
  const script& s = *v.script_record;
  if (!marine) {
    if (s.current < s.command_count && s.current >= 0) {
      const std::uint32_t op = s.opcodes[s.current];
      const char* name = op < std::size(command_names) ? command_names[op] : "";
      const char* leg = s.state >= 0 && s.state < static_cast<int>(std::size(leg_names)) ? leg_names[s.state] : "";
      char line[160];
      std::snprintf(line, sizeof line, "%s   %s      Elap %d sec      Dist %4.2f nm", name, leg,
                    shown_value::whole(s.elapsed), static_cast<double>(s.distance / script::metres_per_nautical_mile));
      d.draw_text_box_kind(panel_x1 + 0.02f, panel_y1 + 0.01f, panel_x2(false) - 0.02f, panel_y1 + 0.09f, line, orange,
                           1, 1, font_bold, 0);
    } else {
      // The script ended (or none runs): the take-off and landing go off.
      show(w, s_to, false);
      show(w, s_land, false);
    }
    return;
  }
  // The rudder from its centre along a flat outline, the engine level up an upright one left of it.
  constexpr float rudder_x1 = -0.6f, rudder_x2 = 0.05f, rudder_centre = -0.275f;
  const float y1 = panel_y1 + 0.02f, y2 = panel_y1 + 0.06f;
  const float rudder = std::isfinite(v.rudder) ? std::clamp(v.rudder, -1.0f, 1.0f) : 0.0f;
  d.draw_rect(rudder_x1, y1, rudder_x2, y2, orange);
  const float end = rudder_centre + 0.325f * rudder;
  d.fill_rect(std::min(rudder_centre, end), y1, std::max(rudder_centre, end), y2, orange);
  const float level = std::isfinite(v.engine_level) ? std::clamp(v.engine_level, 0.0f, 1.0f) : 0.0f;
  d.draw_rect(-0.8f, y1, -0.72f, y1 + 0.2f, orange);
  d.fill_rect(-0.8f, y1, -0.72f, y1 + 0.2f * level, orange);
}

void custom_draw(gui_window* w, kind_state& k) {
  vehicle* v = current_vehicle();
  refresh(w, k, v);
  // A held arrow repeats: once past its first delay, every 100 ms.
  if (k.held != 0 && w->current_rect == k.held && platform::ticks_between(k.repeat_at, g_scene_proxie.now_ms) > 0) {
    k.repeat_at = platform::tick_after(g_scene_proxie.now_ms, 100);
    if (v && is_arrow(w, k.held)) {
      if (!k.marine) g_scene_proxie.play_scene_sound(beep_sound, 0);
      step_arrow(w, k, *v, k.held, true);
    }
  }
  if (v) draw_readout(w, k, *v);
}

void autopilot_window(gui_window* w, int event, kind_state& k) {
  switch (event) {
    case gui_event::open: lay_out(w, k); break;
    case gui_event::pressed: pressed(w, k); break;
    case gui_event::released: released(w, k); break;
    case gui_event::custom_draw: custom_draw(w, k); break;
    case gui_event::reshown: k.followed[w].rebuild(); break;
    case gui_event::close: k.followed.erase(w); break;
    case gui_event::child_dragged:
      if (!k.marine) break;
      if (const gui_window* gain = slot_of<gui_window>(*w, s_gain);
          gain && w->current_child_window() == gain && current_vehicle())
        current_vehicle()->auto_pilot_gain = settings_controls::slider_position(*gain) / 255;
      break;
    default: break;
  }
}

}  // namespace

void aviation_autopilot_window_proc(gui_window* w, int event) { autopilot_window(w, event, g_aviation); }

void marine_autopilot_window_proc(gui_window* w, int event) { autopilot_window(w, event, g_marine); }
