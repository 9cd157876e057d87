// The main window's input: every message passes the GUI and the mouse, then the wheel zoom and the
// keyboard's actions; the scene's own keyboard commands, the navigation windows and the way back
// to the start menu.
#include <algorithm>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/gps_unit.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

void click() { g_scene_proxie.play_scene_sound(4, 0); }

// An empty entry opens nothing: the window's own code is not there yet.
bool toggle(gui_window_proc proc) { return proc && g_gui.toggle_child(proc); }

void show_text(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  g_scene_proxie.status_text = text;
}

void show_selected(const scene& s) {
  if (s.current_vehicle) show_text("Selected - %s", s.current_vehicle->name);
}

// Whole steps up to 10, ten percent above; always within 1 .. 1024.
float lower_rate(float rate) {
  return rate > 10 ? std::max(0.9f * rate, 1.0f) : std::max(static_cast<float>(static_cast<int>(rate) - 1), 1.0f);
}
float raise_rate(float rate) {
  return rate > 10 ? std::min(1.1f * rate, 1024.0f)
                   : std::min(static_cast<float>(static_cast<int>(rate) + 1), 1024.0f);
}

constexpr float storey = 30.48f;  // what one raise or lower moves a vehicle

}  // namespace

std::intptr_t scene::handle_input_message(platform::wnd w, std::uint32_t id, std::uintptr_t wparam,
                                          std::intptr_t lparam) {
  // No key has such a code: the GUI would take its low bits for a key (a binding being chosen
  // would get a wrong one).
  if ((id == platform::msg::key_down || id == platform::msg::key_up) && wparam >= 256) return 0;
  g_gui.handle_key_message(w, static_cast<int>(id), wparam);
  // While a question waits for its answer, the keys, the wheel and the mouse are its alone: a
  // drag behind it turns no view.
  const bool question = g_gui.waiting_question() != nullptr;
  mouse.held = question;
  mouse.handle_message(w, id, wparam, lparam);
  if (g_app.in_menu || g_editing || g_list_focus || question) return 0;
  main_camera.on_mouse_wheel(w, id, wparam, lparam);
  // A key that a window captured for a binding is no command.
  if (!g_key_capture) g_input_manager.on_key_down(w, id, wparam, lparam);
  return 0;
}

bool scene::current_vehicle_is_surface() const {
  if (!current_vehicle) return true;
  const int t = current_vehicle->type;
  return t == 10 || t == 11 || t == 12;
}

void scene::handle_key_command(int action) {
  const window_table& win = windows;
  vehicle* v = current_vehicle;
  scene_proxie& world = g_scene_proxie;
  switch (action) {
    case 51:  // RAISE AND REPAIR
      if (v && v->mass_frame) {
        gps_unit::position_jumped();
        v->mass_frame->move_by(0, storey, 0);
        click();
        if (g_vehicle_operations.reset_physics) g_vehicle_operations.reset_physics(*v);
      } else if (!v) {
        main_camera.rate_y += 2;
      }
      break;
    case 52:  // LOWER AND REPAIR
      if (v && v->mass_frame) {
        gps_unit::position_jumped();
        const float surface = std::max(v->ground_height, v->water_height);
        if (v->mass_frame->get_y() - surface < storey) {
          if (g_vehicle_operations.set_attitude)
            g_vehicle_operations.set_attitude(*v, v->mass_frame->get_heading(), 0, 0, false);
        } else {
          v->mass_frame->move_by(0, -storey, 0);
        }
        click();
        if (g_vehicle_operations.reset_physics) g_vehicle_operations.reset_physics(*v);
      } else if (!v) {
        main_camera.rate_y -= 2;
      }
      break;
    case 53:  // CHANGE VEHICLE
    case 54:  // CHANGE TRACK
      if (command_ops.select_next_vehicle) command_ops.select_next_vehicle(action == 53 ? 0 : 2);
      show_selected(*this);
      break;
    case 55:
      toggle(current_vehicle_is_surface() ? win.marine_autopilot : win.aviation_autopilot);
      click();
      break;
    case 56: toggle(win.gps); click(); break;
    case 57:
      g_app.hud_open = toggle(win.hud);
      click();
      break;
    case 58: toggle(win.chart_map); click(); break;
    case 59: toggle(win.echo_sounder); click(); break;
    case 60: toggle(win.sonar); click(); break;
    case 61: click(); toggle(win.water_settings); break;
    case 62:  // TOGGLE PANEL
      g_app.show_panel = !g_app.show_panel;
      if (g_app.show_panel && command_ops.load_vehicle_panel) command_ops.load_vehicle_panel();
      if (command_ops.show_panel) command_ops.show_panel(g_app.show_panel);
      click();
      break;
    case 63:
      toggle(current_vehicle_is_surface() ? win.radar : win.aviation_radar);
      click();
      break;
    case 64:
      if (current_vehicle_is_surface()) {
        toggle(win.sails_panel);
        click();
      }
      break;
    case 65: click(); toggle(win.select_vehicles); break;
    case 66: toggle(win.weather_and_time); click(); break;
    case 67: g_app.wireframe = !g_app.wireframe; click(); break;
    case 68:  // ATTACH CAMERA
      if (main_camera.parent) {
        main_camera.set_position(0, 0, 0);
        mouse.view_pitch = mouse.view_heading = 0;
      } else if (command_ops.attach_camera_to_vehicle) {
        command_ops.attach_camera_to_vehicle(v ? v->vehicle_index : -1, 0);
      }
      click();
      break;
    case 69:  // DETACH CAMERA
      if (v && command_ops.detach_camera) command_ops.detach_camera(main_camera.parent != nullptr);
      click();
      break;
    case 70:
      main_camera.upright = !main_camera.upright;
      g_app.camera_upright = main_camera.upright;
      click();
      break;
    case 71: toggle(win.external_camera); click(); break;
    case 72:
      toggle_chase_view();
      click();
      break;
    case 73: click(); toggle(win.script_manager); break;
    case 74: click(); toggle(win.instant_replay); break;
    case 75: toggle(win.lights_panel); click(); break;
    case 76:
      if (current_vehicle_is_surface()) {
        toggle(win.docking_panel);
        click();
      }
      break;
    case 77: toggle(win.navigation_settings); click(); break;
    case 78: toggle(win.telescope); click(); break;
    case 79: world.status_mode = (world.status_mode + 1) % 3; click(); break;
    case 80: main_camera.set_wide_fov(!is_wide_fov()); click(); break;
    case 81: toggle(win.keys_and_controls); click(); break;
    case 82: click(); toggle(win.panel_selection); break;
    case 83: click(); toggle(win.vehicle_parts); break;
    case 84: {
      click();
      // The keys go to the chat line only when an open chat window takes them: a text-entry
      // flag with no field to type into would leave every key command dead.
      const bool open = toggle(win.chat_input);
      if (gui_window* chat = win.chat_input ? g_gui.find_child_by_callback(win.chat_input) : nullptr) {
        if (open)
          chat->take_text_entry();
        else
          chat->end_text_entry();
      }
      break;
    }
    case 85:
    case 86:
      click();
      world.sim_rate = action == 85 ? lower_rate(world.sim_rate) : raise_rate(world.sim_rate);
      show_text("Sim rate x %d", static_cast<int>(world.sim_rate));
      break;
    case 87: {
      click();
      bool& on = g_sound_manager.sound_on;
      on = !on;
      world.status_text = on ? "Sound Enabled" : "Sound Disabled";
      if (!on) stop_all_sounds();
      g_speech.speak(world.status_text.c_str());
      break;
    }
    case 88:
      click();
      g_app.use_joystick = !g_app.use_joystick;
      world.status_text = g_app.use_joystick ? "Joystick Control Enabled" : "Mouse Control Enabled";
      g_speech.speak(world.status_text.c_str());
      break;
    case 89: click(); toggle(win.vehicle_gallery); break;
    case 90:
    case 91:
      click();
      main_camera.fov = action == 90 ? std::max(main_camera.fov - 0.01f, 0.01f) : std::min(main_camera.fov + 0.01f, 2.0f);
      show_text("Zoom = %4.2f", static_cast<double>(main_camera.fov_value / main_camera.fov));
      break;
    case 92: click(); toggle(win.weapons_panel); break;
    default:
      break;
  }
}

void scene::open_nav_window(int kind, bool open) {
  if (kind < 1 || kind > 3) return;
  gui_window_proc proc = kind == 1 ? windows.chart_map : kind == 2 ? windows.gps : windows.radar;
  if (proc) {
    if (open)
      g_gui.open_child(proc, 0, 0, 0, 0, 0);
    else
      g_gui.close_child(proc);
  }
  click();
}

void scene::exit_to_menu() {
  release_step("save last position");
  write_situation(last_position_file, nullptr, true);
  release_step("stop music");
  g_sound_manager.stop_music();
  g_sound_manager.close_music();
  release_step("stop speech");
  g_speech.stop();
  release_step("stop sounds");
  stop_all_sounds();
  release_step("close session");
  if (command_ops.close_session) command_ops.close_session();
  clear(true);
  g_draw_2d.g_gui_request = 2;
  g_app.in_menu = true;
}
