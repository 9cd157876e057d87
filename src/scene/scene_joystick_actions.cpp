// The world side of the joystick-button actions: the windows they toggle, the cockpit panel,
// the view offsets and zoom of the scene's camera, and night vision. The vehicle's part runs
// before, in the vehicle.
#include <algorithm>
#include <cstdio>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

constexpr int click_sound = 4;
constexpr float view_step = 0.1f;  // radians
constexpr float zoom_step = 0.01f;
constexpr float narrowest_fov = 0.01f;
constexpr float widest_fov = 2.0f;

// Toggles the window on the GUI root; false (nothing opens) for a window not built in.
bool toggle_window(gui_window_proc proc) { return proc && g_gui.toggle_child(proc); }

void click_and_toggle(gui_window_proc proc) {
  g_scene_proxie.play_scene_sound(click_sound, 0);
  toggle_window(proc);
}

void show_zoom(const camera& c) {
  char text[128];
  std::snprintf(text, sizeof text, "Zoom = %4.2f", static_cast<double>(c.fov_value / c.fov));
  g_scene_proxie.status_text = text;
}

}  // namespace

void scene::run_joystick_world_action(int action) {
  switch (action) {
    case 2:  // "SHOW HUD"
      g_scene_proxie.play_scene_sound(click_sound, 0);
      if (windows.hud) g_app.hud_open = toggle_window(windows.hud);
      break;
    case 4: toggle_window(windows.external_camera); break;  // "SHOW CAMERA", silent
    case 5: click_and_toggle(windows.chart_map); break;
    case 8: click_and_toggle(windows.gps); break;
    case 9: click_and_toggle(windows.keys_and_controls); break;
    case 34:  // "PANEL": the vehicle's own panel
    case 35:  // "COMPASS": the compass panel in its place
      g_app.show_panel = !g_app.show_panel;
      if (g_app.show_panel) load_vehicle_panel(action == 35 ? "panels\\compass.cfg" : nullptr);
      show_cockpit_panel(g_app.show_panel);
      g_scene_proxie.play_scene_sound(click_sound, 0);
      break;
    case 36: click_and_toggle(windows.telescope); break;
    case 37: click_and_toggle(windows.echo_sounder); break;
    case 38: click_and_toggle(windows.radar); break;
    case 39: click_and_toggle(windows.aviation_radar); break;
    // The view offsets are left unwrapped; the keyboard's view steps wrap them.
    case 46: mouse.view_heading += view_step; break;
    case 47: mouse.view_heading -= view_step; break;
    case 48: mouse.view_pitch += view_step; break;
    case 49: mouse.view_pitch -= view_step; break;
    case 50:
      main_camera.fov = std::max(main_camera.fov - zoom_step, narrowest_fov);
      show_zoom(main_camera);
      break;
    case 51:
      main_camera.fov = std::min(main_camera.fov + zoom_step, widest_fov);
      show_zoom(main_camera);
      break;
    case 52:
      main_camera.fov = main_camera.fov_value;
      mouse.view_pitch = 0;
      mouse.view_heading = 0;
      break;
    case 53: g_app.night_vision = !g_app.night_vision; break;
    default: break;
  }
}
