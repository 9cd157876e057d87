// The GPS window: a picture of the handheld with its white display on the left and fifteen push
// buttons on the right, and the unit it shows. Every window shows the global unit: a window with a
// parent (the main screen's) through the unit's own view, a parentless one (a cockpit
// instrument's) through a view it owns in its object slot from its first event to its close
// event, so that its page, cursor, zoom and pan are its own while its fix, trip and timers are
// the main screen's.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <utility>

#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/gps_unit.h"
#include "navigation/instrument_frame.h"
#include "navigation/nav_scene.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int view_slot = 1;     // user_object slot of a parentless window's own view
constexpr int device_picture = 550;
constexpr int click_sound = 4;

struct button_place {
  const char* text;
  float x1, x2, y1, y2;  // at layout factor 1
};
constexpr button_place buttons[] = {
    {"^", 0.45f, 0.58f, 0.5f, 0.63f},       {"v", 0.45f, 0.58f, 0.23f, 0.36f},
    {"<", 0.32f, 0.45f, 0.36f, 0.49f},      {">", 0.58f, 0.7f, 0.36f, 0.49f},
    {"O", 0.45f, 0.58f, 0.36f, 0.49f},      {"Z OUT", 0.32f, 0.5f, 0.06f, 0.2f},
    {"Z IN", 0.52f, 0.7f, 0.06f, 0.2f},     {"START", 0.32f, 0.5f, -0.11f, 0.03f},
    {"STOP", 0.52f, 0.7f, -0.11f, 0.03f},   {"MODE", 0.32f, 0.5f, -0.28f, -0.14f},
    {"GOTO", 0.52f, 0.7f, -0.28f, -0.14f},  {"MENU", 0.32f, 0.5f, -0.45f, -0.31f},
    {"QUIT", 0.52f, 0.7f, -0.45f, -0.31f},  {"ENTER", 0.32f, 0.5f, -0.62f, -0.48f},
    {"MARK", 0.52f, 0.7f, -0.62f, -0.48f},
};

bool is_map(int page) { return page == page_map_north_up || page == page_map_head_up; }
bool is_list(int page) { return page == page_goto || page == page_mark || page == page_menu; }

gps_view* own_view(const gui_window* w) { return static_cast<gps_view*>(w->user_object[view_slot]); }

void free_own_view(gui_window* w) {
  delete own_view(w);
  w->user_object[view_slot] = nullptr;
}

// The global unit shows a parentless window's view while the window's event runs.
class view_shown {
 public:
  explicit view_shown(gps_view& v) : view_(v) { std::swap(view_, static_cast<gps_view&>(g_gps_unit)); }
  ~view_shown() { std::swap(view_, static_cast<gps_view&>(g_gps_unit)); }
  view_shown(const view_shown&) = delete;
  view_shown& operator=(const view_shown&) = delete;

 private:
  gps_view& view_;
};

// The arrows pan a map page: along the axes north up, along the turned picture head up.
void pan(gps_unit& u, float forward, float across) {
  if (u.page == page_map_north_up) {
    u.pan_north += 60 * forward / u.zoom;
    u.pan_east += 60 * across / u.zoom;
    return;
  }
  const float c = std::cos(u.map_rotation), s = std::sin(u.map_rotation);
  u.pan_north += 45 * (forward * c - across * s) / u.zoom;
  u.pan_east += 60 * (forward * s + across * c) / u.zoom;
}

}  // namespace

gps_unit* gps_unit_of(const gui_window* w) { return w ? &g_gps_unit : nullptr; }

const gps_view* gps_view_of(const gui_window* w) {
  if (!w) return nullptr;
  return w->parent ? &g_gps_unit : own_view(w);
}

void gps_window_proc(gui_window* w, int event) {
  if (!w) return;
  if (event == gui_event::close) {
    // The global unit is never deleted; a window's own view goes with the window's close.
    if (!w->parent) free_own_view(w);
    return;
  }
  if (w->parent) {
    g_gps_unit.handle_event(w, event);
    return;
  }
  if (!own_view(w)) w->user_object[view_slot] = new gps_view;
  const view_shown shown(*own_view(w));
  g_gps_unit.handle_event(w, event);
}

void gps_unit::lay_out(float a) {
  row_scale = a;
  left = -0.69f * a;
  right = 0.3f * a;
  bottom = -0.65f * a;
  top = 0.65f * a - 0.08f;
  centre_x = 0.5f * (left + right);
  centre_y = 0.5f * (bottom + top);
}

void gps_unit::handle_event(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: {
      const float a = w->parent ? 0.75f * g_draw_2d.screen_scale_y : 1.0f;
      lay_out(a);
      const float x1 = -0.74f * a, y1 = -0.72f * a, x2 = 0.74f * a, y2 = 0.69f * a + 0.08f;
      lay_out_instrument_frame(w, x1, y1, x2, y2, device_picture, "GPS MAP");
      w->add_rect();
      gui_rect* display = w->last_rect();
      display->set_geometry(-0.69f * a, -0.65f * a, 0.3f * a, 0.65f * a, kind_filler);
      display->set_fill_color(255, 255, 255, 255);
      for (const button_place& b : buttons) {
        w->add_rect();
        gui_rect* r = w->last_rect();
        r->set_geometry(b.x1 * a, b.y1 * a, b.x2 * a, b.y2 * a, kind_dark_tile_button);
        r->set_text(b.text);
      }
      w->custom_draw = true;
      break;
    }
    case gui_event::released:
      for (const button_place& b : buttons)
        if (w->current_text_is(b.text)) {
          press_button(b.text);
          break;
        }
      g_scene_proxie.play_scene_sound(click_sound, 0);
      break;
    case gui_event::custom_draw:
      draw_page(g_draw_2d);
      break;
    default:
      break;
  }
}

bool gps_unit::press_button(const char* text) {
  auto is = [text](const char* name) { return strcasecmp(text, name) == 0; };
  auto to_map = [this] {
    previous_page = page;
    page = page_map_north_up;
  };
  // The cursor, pan and zoom buttons: on a map page they move the map, on a list page the
  // arrows move the cursor, and anywhere else they show the map.
  const bool arrows_or_zoom = is("^") || is("v") || is("<") || is(">") || is("O") || is("Z IN") || is("Z OUT");
  if (arrows_or_zoom) {
    if (is_map(page)) {
      if (is("^")) pan(*this, 1, 0);
      if (is("v")) pan(*this, -1, 0);
      if (is("<")) pan(*this, 0, -1);
      if (is(">")) pan(*this, 0, 1);
      if (is("O")) pan_east = pan_north = 0;
      if (is("Z IN")) zoom = std::min(zoom * 1.25f, max_zoom);
      if (is("Z OUT")) zoom = std::max(zoom * 0.75f, min_zoom);
    } else if (is_list(page) && is("^")) {
      cursor = std::max(cursor - 1, 0);
    } else if (is_list(page) && is("v")) {
      ++cursor;  // the pages limit it when they draw
    } else {
      to_map();
    }
    return true;
  }
  vehicle* v = g_nav_scene.vehicle_now();
  if (is("MODE")) {
    page = (page + 1) % 5;
    previous_page = page;
    pan_east = pan_north = 0;
  } else if (is("GOTO") || is("MARK") || is("MENU")) {
    page = is("GOTO") ? page_goto : is("MARK") ? page_mark : page_menu;
    cursor = 0;
  } else if (is("ENTER") || is("QUIT")) {
    if (is("ENTER")) {
      if (page == page_goto) select_goto();
      if (page == page_mark) mark_waypoint();
      if (page == page_menu) run_menu_entry();
    } else if (page == page_goto) {
      if (v) v->wpt_index = 0;
      goto_index = 0;
    }
    cursor = 0;
    page = previous_page;
  } else if (is("START") || is("STOP")) {
    if (is("START")) {
      running = 1;
      if (goto_index == 0) total_time = 0;
    } else if (running) {
      running = 0;
    } else {
      total_time = 0;
    }
    previous_page = page;
    page = page_time;
  } else {
    return false;
  }
  return true;
}
