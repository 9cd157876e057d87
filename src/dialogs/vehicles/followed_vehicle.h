// What the vehicle windows share: the vehicle a window's lists were last built for, and the
// place of the editor windows at the top right of the screen.
#pragma once
#include <cstdint>

#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scene/vehicle_serial.h"
#include "vehicle/record/vehicle.h"

// The vehicle a window follows: its slot in the scene's table and the serial the scene gave it.
// A slot alone would not do: a vehicle put into the slot of one removed must rebuild the lists.
struct followed_vehicle {
  int index = -1;  // -1: none
  std::uint32_t serial = 0;

  // Whether `current` (null: none) is another vehicle than the one followed; it is followed from
  // now on. A forgotten one differs from every vehicle and from none.
  bool follow(const vehicle* current) {
    const int i = current ? current->vehicle_index : -1;
    const std::uint32_t s = vehicle_serial(current);
    const bool changed = forgotten_ || i != index || s != serial;
    index = i;
    serial = s;
    forgotten_ = false;
    return changed;
  }
  // The next follow() reports a change whatever it is given (the window was built or shown again).
  void rebuild() {
    index = -1;
    serial = 0;
    forgotten_ = true;
  }

 private:
  bool forgotten_ = true;
};

// A window's reference kept in its slot `s` (an enumerator of the window's own).
template <class T, class S>
T* slot_of(const gui_window& w, S s) {
  return static_cast<T*>(w.slots[static_cast<std::size_t>(s)]);
}

// The editor windows keep their size in pixels relative to a screen 780 pixels high, and sit with
// the top right corner of their frame (x2, y2 of the window's own units, the title bar included)
// at the top right corner of the screen.
inline void place_top_right(gui_window& w, float x2, float y2) {
  const draw_2d& d = g_draw_2d;
  const float s = d.screen_scale_y * 480.0f / 780.0f;
  w.set_scale(s, s);
  w.set_position(d.screen_scale_x - s * x2, d.screen_scale_y - s * y2);
}

// A camera sitting in a vehicle goes to the chase view, looking straight ahead: the editor
// windows show the vehicle from outside.
inline void chase_from_cockpit() {
  scene& s = g_scene;
  if (!s.main_camera.parent) return;
  s.detach_camera(true);
  s.main_camera.look_pitch = s.main_camera.look_heading = 0.5f;
  s.mouse.view_pitch = s.mouse.view_heading = 0.5f;
}

// A list emptied and laid out afresh: new lines start at the top, not where the last were
// scrolled (a press would otherwise find the lines where the old scroll left them).
inline void restart_list(gui_window& list) {
  const float* c = list.frame_corners;
  list.set_frame(c[0], c[1], c[2], c[3], style_list);
}
