// The mouse in the cockpit: pressing on an instrument window or an instrument, turning the picked
// instrument's knob, hovering over the windows, naming the pick and letting it go.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "panels/shown_value.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

struct pick_ray {
  vec3 direction{0, 0, 1}, origin{0, 0, 0};
};

// Through the camera for a panel in a vehicle; the scene's own panel, which stands in no frame,
// is drawn with the overlay's orthographic view and is picked along it.
pick_ray ray_at(const panel& p, int x, int y) {
  pick_ray r;
  const bool perspective = p.panel_frame && p.panel_frame->parent;
  g_scene_proxie.pick_ray(r.direction, r.origin, x, y, perspective);
  return r;
}

std::string upper(const char* text, std::size_t size) {
  std::string s(text, strnlen(text, size));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool panel::pick(int x, int y) {
  release_pick();
  const pick_ray r = ray_at(*this, x, y);
  for (int i = 0; i < window_count && i < max_instruments; ++i) {
    gui_window* w = windows[i];
    // A window out of view is closed and takes no input.
    if (!w || !w->open || !w->press_ray(r.origin, r.direction)) continue;
    picked_window = i + 1;
    const instrument* in = instruments[window_instrument[i]];
    picked_type = in ? in->type : 0;
    return true;
  }
  for (int i = 0; i < instrument_count; ++i) {
    instrument* in = instruments[i];
    if (!in || !in->instrument_frame) continue;
    frame* hit = nullptr;
    float distance = 0;
    if (!in->instrument_frame->hit_ray(r.direction, r.origin, hit, distance)) continue;
    picked_instrument = i + 1;
    picked_type = in->type;
    label[0] = '\0';
    return true;
  }
  return false;
}

void panel::hover_windows(int x, int y) {
  if (window_count == 0) return;
  const pick_ray r = ray_at(*this, x, y);
  for (int i = 0; i < window_count && i < max_instruments; ++i)
    if (gui_window* w = windows[i]; w && w->open) w->hover_ray(r.origin, r.direction);
}

void panel::turn_knob(int x, int y, float amount) {
  if (picked_window > 0 && picked_window <= window_count) {
    if (gui_window* w = windows[picked_window - 1]) {
      const pick_ray r = ray_at(*this, x, y);
      w->drag_to_ray(r.origin, r.direction);
    }
  }
  if (picked_instrument <= 0 || picked_instrument > instrument_count) return;
  instrument* in = instruments[picked_instrument - 1];
  if (!in) return;
  label[0] = '\0';
  const float step = pi * amount * g_scene_proxie.frame_seconds;
  const char* format = "Heading %03d~";
  bool against_panel = false;  // the reading is the panel's heading plus the knob
  switch (picked_type) {
    case 23: in->knob -= step; break;  // ADF: the card's heading
    case 25:                           // VOR, ILS: the course selector
    case 26:
      in->knob -= step;
      format = "OBS %03d~";
      break;
    case 27:  // NSD, HSI: their course arrow turns the other way
    case 29:
      in->knob += step;
      format = "OBS %03d~";
      break;
    case 22:  // gyro, RMI: the card set against the panel's heading
    case 24:
      in->knob -= step;
      against_panel = true;
      break;
    default: return;  // no knob
  }
  in->knob = wrap_angle(in->knob);
  const float shown = against_panel ? beta + in->knob : in->knob;
  std::snprintf(label, sizeof label, format, shown_value::whole_degrees_0_359(shown));
}

bool panel::get_picked_name(std::string& text) const {
  if (label[0] != '\0') {
    text.assign(label, strnlen(label, sizeof label));
    return true;
  }
  if (picked_window > 0 && picked_window <= window_count) {
    const int index = window_instrument[picked_window - 1];
    if (const instrument* in = index >= 0 && index < instrument_count ? instruments[index] : nullptr)
      text = upper(in->name, sizeof in->name);
    return true;
  }
  if (picked_instrument > 0 && picked_instrument <= instrument_count) {
    const int index = picked_instrument - 1;
    if (const instrument* in = instruments[index]) {
      text = upper(in->name, sizeof in->name);
      if (index == nav1_slot) text += " - N1";
      else if (index == nav2_slot) text += " - N2";
    }
  }
  return true;
}

void panel::release_pick() {
  picked_type = picked_window = picked_instrument = 0;
  label[0] = '\0';
  for (int i = 0; i < window_count && i < max_instruments; ++i)
    if (gui_window* w = windows[i]) w->release();
}
