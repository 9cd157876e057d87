// The program started as a user starts it, for the benchmarks that time it on its bundled content:
// the scene on the GL device in a window whose client area has the given size, entered by the
// start screen's Resume into the bundled situation (or the one named by QUELMAR_FRAME_SITUATION),
// given to it as the last position, with the settings lines of QUELMAR_FRAME_SETTINGS (separated
// by ';'), in a temporary folder that links the runtime folder's content, so that the settings
// written at the end do not touch it. The simulated clock is the bench's `now`.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace bench {

// A folder of the bench's own that shows the runtime folder's content, with a settings file made
// of QUELMAR_FRAME_SETTINGS and the situation QUELMAR_FRAME_SITUATION as the last position.
inline std::filesystem::path make_run_folder(const std::string& tag) {
  namespace fs = std::filesystem;
  const fs::path runtime = QUELMAR_RUNTIME_DIR;
  const fs::path folder = fs::temp_directory_path() / ("quelmar_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "situations");
  // Folders are copies: the caches the program writes beside a vehicle or font would otherwise
  // land in the runtime folder, which tests copy from meanwhile (and links to files inside a
  // vehicle or scenery folder are refused by the program anyway).
  for (const auto& e : fs::directory_iterator(runtime)) {
    const std::string name = e.path().filename().string();
    if (name == "qmr.ini" || name == "Logfile.txt" || name == "situations" || name == "quelmar") continue;
    if (e.is_directory())
      fs::copy(e.path(), folder / name, fs::copy_options::recursive);
    else
      fs::create_symlink(e.path(), folder / name);
  }
  for (const auto& e : fs::directory_iterator(runtime / "situations"))
    if (e.path().filename().string().rfind("# Last Position", 0) != 0)
      fs::create_symlink(e.path(), folder / "situations" / e.path().filename());
  // Resume goes only to a last position: the bundled situation stands in for it unless one is named.
  const char* named = std::getenv("QUELMAR_FRAME_SITUATION");
  fs::copy_file(named ? fs::path(named) : runtime / "situations" / "Kestrel Bay.txt",
                folder / "situations" / "# Last Position.txt");
  std::ofstream ini(folder / "qmr.ini", std::ios::binary);
  if (const char* settings = std::getenv("QUELMAR_FRAME_SETTINGS")) {
    for (const char* p = settings; *p; ++p) ini << (*p == ';' ? '\n' : *p);
    ini << '\n';
  }
  return folder;
}

struct bay_scene {
  std::filesystem::path folder;
  bool started = false;
  std::int32_t now = 100000;

  bay_scene(const std::string& tag, int width, int height) {
    folder = make_run_folder(tag);
    std::filesystem::current_path(folder);
    g_app.log_file_name.clear();
    g_app.title = "Quelmar " + tag;
    if (!platform::init_windows(platform::window_backend::sdl)) return;
    g_app.refresh_display_metrics();
    g_scene.read_early_settings();
    using platform::metric;
    const int outer_w = width + 2 * platform::system_metric(metric::cx_frame);
    const int outer_h =
        height + 2 * platform::system_metric(metric::cy_frame) + platform::system_metric(metric::cy_caption);
    g_app.window_mode = 1;
    g_app.window_width = outer_w;
    g_app.window_height = outer_h;
    platform::register_window_class(g_app.title, main_wnd_proc, 0);
    g_app.main_window =
        platform::create_window(g_app.title, g_app.title, platform::style_overlapped_window, 0, 0, outer_w, outer_h);
    if (!g_app.main_window) return;
    g_scene_proxie.clock_source = [this] { return now; };
    if (!g_scene.start()) return;
    platform::show_window(g_app.main_window, platform::show_command::show);
    // The settings file's antialiasing and vertical sync take effect at the reset that showing
    // the window causes in the program.
    g_app.reset_after_resize();
    // The start-up ends on the start screen; its Resume goes into the situation (the menu bar
    // takes the root on the first frame).
    if (!resume_from_start_screen()) return;
    started = true;
  }
  ~bay_scene() {
    if (started) g_scene.shutdown();
    // The windows stay open, and the GL driver loaded, until the process ends: what the driver
    // keeps for itself is then named by the leak checker (and left out by its suppressions)
    // instead of belonging to a module unloaded before it looks.
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(folder, ec);
  }
  bay_scene(const bay_scene&) = delete;
  bay_scene& operator=(const bay_scene&) = delete;

  // The window's messages, then one frame update and render `step_ms` later.
  void frame(std::int32_t step_ms) {
    platform::message m;
    while (platform::peek_message(m)) platform::dispatch_message(m);
    now += step_ms;
    g_scene.frame_move();
    g_scene.render();
  }
};

}  // namespace bench
