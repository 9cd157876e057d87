#include "program/program.h"

#include <cstdio>
#include <iterator>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/resources.h"
#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/instruments/instrument_windows.h"
#include "gui/gui.h"
#include "navigation/naval_map.h"
#include "navigation/naval_radar.h"
#include "net/net_session.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

using namespace platform;

int run_message_loop(loop_hooks& hooks) {
  message m;
  for (;;) {
    if (m.id == msg::quit) break;
    if (peek_message(m)) {
      dispatch_message(m);
      continue;
    }
    m = message{};
    if (g_app.idle) {
      hooks.sleep(100);
      continue;
    }
    hooks.frame_move();
    hooks.render();
    hooks.sleep(g_app.sleep_time);
    if (g_app.reset_pending) hooks.apply_pending_device_reset();
  }
  return static_cast<int>(m.wparam);
}

loop_hooks scene_loop_hooks() {
  loop_hooks h;
  h.frame_move = [] { g_scene.frame_move(); };
  h.render = [] { g_scene.render(); };
  h.apply_pending_device_reset = [] { return g_scene.apply_pending_device_reset(); };
  h.sleep = [](int ms) { sleep_ms(ms); };
  return h;
}

std::intptr_t main_wnd_proc(wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  g_scene.handle_input_message(w, id, wparam, lparam);
  switch (id) {
    case msg::destroy:
      g_app.idle = true;
      post_quit_message(0);
      return 0;
    case msg::size:
      if (wparam == size_minimized)
        g_app.idle = true;
      else if (g_app.idle)
        g_app.idle = false;  // restored: no reset
      else
        g_scene.apply_pending_device_reset();
      break;
    case msg::activate:
      g_input_manager.acquire_joysticks(low_word(wparam) != activate_inactive);
      break;
    case msg::close:
      g_scene.write_situation(scene::last_position_file, nullptr, true);
      g_app.idle = true;
      destroy_window(w);
      return 0;
    case msg::sys_command:
      if ((wparam & 0xFFF0) == sys_command_key_menu) {
        g_app.paused = !g_app.paused;
        g_scene_proxie.status_text = g_app.paused ? "Simulation is paused" : "Simulation is restored";
        return 0;
      }
      break;
    case msg::music_notify:
      if (wparam == music_successful) g_scene_proxie.start_music();
      break;
    default:
      break;
  }
  return default_window_proc(w, id, wparam, lparam);
}

namespace {

struct extra_window {
  const char* title;
  wnd d3d_app::*handle;
  bool d3d_app::*from_flag;
  bool d3d_app::*use_flag;
  window_proc proc;
  gui_window_proc gui_proc;  // the callback of its GUI root; null: the root stays empty
};

const extra_window extra_windows[4] = {
    {"External Camera", &d3d_app::camera_window, &d3d_app::from_camera_window, &d3d_app::use_external_camera,
     external_camera_wnd_proc, external_camera_window_proc},
    // The chart without a parent: the root object's, as a cockpit's chart is.
    {"External Map", &d3d_app::map_window, &d3d_app::from_map_window, &d3d_app::use_external_map,
     external_map_wnd_proc, chart_map_window_proc},
    {"External Radar", &d3d_app::radar_window, &d3d_app::from_radar_window, &d3d_app::use_external_radar,
     external_radar_wnd_proc, radar_window_proc},
    {"Attitude Indicator", &d3d_app::attitude_window, &d3d_app::from_attitude_window, &d3d_app::use_external_horiz,
     attitude_indicator_wnd_proc, attitude_indicator_window_proc},
};

std::intptr_t extra_wnd_proc(const extra_window& x, wnd w, std::uint32_t id, std::uintptr_t wparam,
                             std::intptr_t lparam) {
  // The GUI and the mouse learn which window a message came from through this flag.
  g_app.*x.from_flag = true;
  g_gui.handle_key_message(w, static_cast<int>(id), wparam);
  g_scene.mouse.handle_message(w, id, wparam, lparam);
  g_app.*x.from_flag = false;
  if (id == msg::destroy) {
    g_app.*x.handle = nullptr;
    return 0;
  }
  return default_window_proc(w, id, wparam, lparam);
}

}  // namespace

std::intptr_t external_camera_wnd_proc(wnd w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
  return extra_wnd_proc(extra_windows[0], w, id, wp, lp);
}
std::intptr_t external_map_wnd_proc(wnd w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
  return extra_wnd_proc(extra_windows[1], w, id, wp, lp);
}
std::intptr_t external_radar_wnd_proc(wnd w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
  return extra_wnd_proc(extra_windows[2], w, id, wp, lp);
}
std::intptr_t attitude_indicator_wnd_proc(wnd w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
  return extra_wnd_proc(extra_windows[3], w, id, wp, lp);
}

void d3d_app::create_external_windows() {
  int max_w = system_metric(metric::cx_maximized), max_h = system_metric(metric::cy_maximized);
  for (std::size_t i = 0; i < std::size(extra_windows); ++i) {
    const extra_window& x = extra_windows[i];
    wnd& handle = this->*x.handle;
    gui_window& root = g_gui.external_roots[i];
    bool wanted = this->*x.use_flag;
    if (handle && !wanted) {
      destroy_window(handle);
      handle = nullptr;
      // Its window closes with it (a parentless instrument window hears its close event).
      root.close();
      root.clear();
      root.callback = nullptr;
    } else if (wanted && !handle) {
      if (!window_class_registered(x.title)) register_window_class(x.title, x.proc, program_icon_id);
      handle = create_window(x.title, x.title, style_overlapped_window, 0, 0, max_w, max_h);
      if (handle) show_window(handle, show_command::show);
      // The window's GUI root takes its callback (which lays it out) once the window exists.
      if (handle && x.gui_proc) root.set_callback(x.gui_proc);
    }
  }
}

namespace {

// The program writes into its folder, "situations", scenery and vehicle folders and one level
// below those.
constexpr int stale_temporary_depth = 3;

// A start-up that cannot go on says why on the terminal and in the log, and ends with a
// non-zero code.
int start_up_failed(const char* what) {
  const std::string why = window_system_error();
  const char* title = g_app.title.empty() ? "quelmar" : g_app.title.c_str();
  if (why.empty()) {
    std::fprintf(stderr, "%s: %s\n", title, what);
    g_app.log_message("%s", what);
  } else {
    std::fprintf(stderr, "%s: %s (%s)\n", title, what, why.c_str());
    g_app.log_message("%s (%s)", what, why.c_str());
  }
  return start_up_failure_code;
}

}  // namespace

int run_program() {
  g_app.instance = nullptr;
  // A write killed half way left its temporary beside the file (the file itself is whole).
  if (const int stale = remove_stale_temporaries(".", stale_temporary_depth))
    g_app.log_message("Removed %d unfinished temporary files of an earlier run", stale);
  g_app.title = load_string(103, 40);
  g_app.version = load_string(104, 40);
  // The log is written as it grows, so that a crash or a kill keeps what came before.
  g_app.open_log_file();

  if (!init_windows(window_backend::sdl)) return start_up_failed("No display could be opened");
  g_app.refresh_display_metrics();
  g_scene.read_early_settings();

  register_window_class(g_app.title, main_wnd_proc, program_icon_id);
  int x = (g_app.display_width - g_app.window_width) / 2;
  int y = (g_app.display_height - g_app.window_height) / 2;
  g_app.main_window = create_window(g_app.title, g_app.title, style_overlapped_window | style_maximize, x, y,
                                    g_app.window_width, g_app.window_height);
  if (!g_app.main_window) return start_up_failed("The main window could not be created");

  if (!g_scene.start()) {
    int code = start_up_failed("The graphics device could not be created");
    unregister_window_class(g_app.title);
    return code;
  }
  g_app.show_window_by_mode();
  g_app.create_external_windows();
  if (g_app.use_nmea_out) g_scene.apply_nmea_settings(g_app.nmea_port);
  // The start-up ends on the start screen (the scene's start fitted the GUI, which installed it).

  loop_hooks hooks = scene_loop_hooks();
  int code = run_message_loop(hooks);

  // The other players hear of the end while the world still stands.
  g_net_session.shut_down();
  g_scene.shutdown();
  g_scene.stop_nmea_output();
  shutdown_windows();
  // A run whose settings, position or log could not be kept says so in its exit code too.
  if (code == 0 && !g_app.unwritten_files.empty()) return unwritten_files_code;
  return code;
}
