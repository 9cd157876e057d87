#include "support/program_values.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "app/d3d_app.h"
#include "app/mouse.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

// The options of g_app, as the settings sections of its record list them.
auto option_fields() {
  d3d_app& a = g_app;
  return std::tie(a.use_caustics, a.use_offset, a.use_arrays, a.use_plants, a.use_shadow, a.use_curvature,
                  a.use_simple_mesh, a.use_double_sided, a.use_vertical_sync, a.use_anti_aliasing, a.use_3d_arrays,
                  a.use_dense, a.use_tile_objects, a.show_cloud_layer, a.wireframe, a.night_vision, a.real_effects,
                  a.hide_water, a.full_color, a.use_buffet, a.use_tide, a.use_forecast, a.update_real_weather,
                  a.check_collision, a.check_limits, a.loop_waypoints, a.waypoint_flag, a.limited_ammo,
                  a.collision_horn, a.pass_under_bridge, a.controls_autozero, a.resume_realtime, a.wave_reduction,
                  a.auto_save, a.use_scenery_scan, a.use_verbose, a.use_console, a.use_info, a.check_the_news,
                  a.camera_upright, a.see_labels, a.see_waypoints, a.see_tips, a.gui_sway_flag, a.hud_open,
                  a.show_navaid_beams, a.see_panel_outside, a.see_controls, a.hide_mouse, a.use_joystick,
                  a.use_external_camera, a.use_external_map, a.use_external_radar, a.use_external_horiz,
                  a.camera_show_waves, a.use_nmea_out, a.nmea_port, a.nmea_flags);
}
// The air and the water moving: the wind's velocity (its speed and direction are kept beside
// it), the current, and the gusts' grid and drift.
auto motion_fields() {
  scene_proxie& w = g_scene_proxie;
  return std::tie(w.wind_x, w.wind_z, w.current_x, w.current_z, w.buffet_drift_x, w.buffet_drift_z,
                  w.buffet_cell_size, w.buffet_scale_x, w.buffet_scale_y);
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

}  // namespace

struct program_values_copy {
  decltype(copy_of(option_fields())) options = copy_of(option_fields());
  decltype(copy_of(motion_fields())) motion = copy_of(motion_fields());
  decltype(copy_of(mouse_fields())) pointer = copy_of(mouse_fields());
  float wind_speed = g_scene_proxie.wind_speed, wind_beta = g_scene_proxie.wind_beta;
  std::array<float, 4> mouse_scale = std::to_array(g_scene.mouse.scale);
};

program_values::program_values() : saved_(std::make_unique<program_values_copy>()) {}

program_values::~program_values() = default;

void program_values::restore() const {
  const program_values_copy& c = *saved_;
  option_fields() = c.options;
  motion_fields() = c.motion;
  mouse_fields() = c.pointer;
  g_scene_proxie.wind_speed = c.wind_speed;
  g_scene_proxie.wind_beta = c.wind_beta;
  std::copy(c.mouse_scale.begin(), c.mouse_scale.end(), g_scene.mouse.scale);
}
