#include "support/program_values.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "app/d3d_app.h"
#include "app/mouse.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

// The switches of g_app that no settings key carries (the settings table gives the others): the
// telescope's night view, wire frames, the weather window's real-weather box, the upright
// camera, the head-up display, the navaid beams and the External Camera's waves.
auto unsaved_switches() {
  d3d_app& a = g_app;
  return std::tie(a.wireframe, a.night_vision, a.update_real_weather, a.camera_upright, a.hud_open,
                  a.show_navaid_beams, a.camera_show_waves);
}
// The air and the water moving: the wind's velocity (its speed and direction are kept beside
// it), the current, and the gusts' drift (their grid is a setting).
auto motion_fields() {
  scene_proxie& w = g_scene_proxie;
  return std::tie(w.wind_x, w.wind_z, w.current_x, w.current_z, w.buffet_drift_x, w.buffet_drift_z);
}
// The main window's mouse record (buttons, press time, drag and view angles) and the GUI root's
// pointer: a later drag would start from the last press, a click count as a double one's second.
auto mouse_fields() {
  mouse& m = g_scene.mouse;
  gui& g = g_gui;
  return std::tie(m.buttons, m.hide_time, m.last_press_time, m.drag_x, m.drag_y, m.x, m.y, m.drag_dx, m.drag_dy,
                  m.pan_y, m.pan_x, m.view_pitch, m.view_heading, m.start_heading, m.start_pitch, m.pan_gain_x,
                  m.pan_gain_y, m.turn_gain_x, m.turn_gain_y, m.double_click, g.press_x, g.press_y, g.pointer_x,
                  g.pointer_y, g.ray_pointer_x, g.ray_pointer_y, g.press_scale_x, g.press_scale_y);
}
template <class Refs>
auto copy_of(const Refs& refs) {
  return std::apply([](const auto&... f) { return std::make_tuple(f...); }, refs);
}

// Every key of the settings table with the value it had: a key added there is put back too.
struct setting_value {
  scene::setting_place place;
  bool flag = false;
  int integer = 0;
  float number = 0;
};
std::vector<setting_value> settings_now() {
  std::vector<setting_value> out;
  for (const scene::setting_place& p : g_scene.setting_places()) {
    setting_value& v = out.emplace_back(setting_value{p});
    if (p.flag) v.flag = *p.flag;
    if (p.integer) v.integer = *p.integer;
    if (p.number) v.number = *p.number;
  }
  return out;
}

}  // namespace

struct program_values_copy {
  std::vector<setting_value> settings = settings_now();
  decltype(copy_of(unsaved_switches())) switches = copy_of(unsaved_switches());
  decltype(copy_of(motion_fields())) motion = copy_of(motion_fields());
  decltype(copy_of(mouse_fields())) pointer = copy_of(mouse_fields());
  float wind_speed = g_scene_proxie.wind_speed, wind_beta = g_scene_proxie.wind_beta;
  std::array<float, 4> mouse_scale = std::to_array(g_scene.mouse.scale);
};

program_values::program_values() : saved_(std::make_unique<program_values_copy>()) {}

program_values::~program_values() = default;

void program_values::restore() const {
  const program_values_copy& c = *saved_;
  for (const setting_value& v : c.settings) {
    if (v.place.flag) *v.place.flag = v.flag;
    if (v.place.integer) *v.place.integer = v.integer;
    if (v.place.number) *v.place.number = v.number;
  }
  unsaved_switches() = c.switches;
  motion_fields() = c.motion;
  mouse_fields() = c.pointer;
  g_scene_proxie.wind_speed = c.wind_speed;
  g_scene_proxie.wind_beta = c.wind_beta;
  std::copy(c.mouse_scale.begin(), c.mouse_scale.end(), g_scene.mouse.scale);
}
