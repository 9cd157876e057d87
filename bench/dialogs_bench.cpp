// One drawing of the whole GUI of a running situation on the record device at 1280 x 1024: the
// menu bar with its titles and the Situation menu shown, a question in the message box, the
// status line's full readout with a status text under it, and ten lines of the message console.
// Goal: under 0.3 ms a drawing.
#include <benchmark/benchmark.h>

#include <string>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/shell/status_line.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/gfx/record_device.h"
#include "world/scene_proxie.h"

namespace {

void gui_render_situation(benchmark::State& state) {
  gfx::record_config() = gfx::record_adapter_config{};
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = 1280;
  p.back_buffer_height = 1024;
  if (adapter->create_device(p, 0, g_app.device) != gfx::ok) {
    state.SkipWithError("no record device");
    return;
  }
  auto& log = dynamic_cast<gfx::record_log&>(*g_app.device);
  g_app.title = "Quelmar";
  g_draw_2d.restore_device_objects();
  gui& root = g_gui;
  root.callback = menu_bar_window_proc;
  root.fit_to_viewport();
  // The pointer on the Situation title: the titles and that menu's entries show.
  root.hover(-g_draw_2d.screen_scale_x + 0.15f, g_draw_2d.screen_scale_y - 0.05f);
  gui_window owner;
  root.message_box(&owner, "Situation", "OK to delete Harbour", 0, 1, "");

  scene_proxie& w = g_scene_proxie;
  w.status_mode = 2;
  w.fps = 30;
  w.time_of_day = 10.5f;
  w.now_ms = 1000;
  g_app.use_verbose = false;
  g_app.use_console = true;
  for (int i = 0; i < 10; ++i) w.push_message("Real Weather For 4.25 East 52.10 North " + std::to_string(i));
  w.status_text = "Simulation is paused";
  g_app.in_menu = false;

  // What one drawing asks of the device (states, textures, draws); the first also takes the
  // status text.
  root.render();
  log.clear_log();
  root.render();
  state.counters["device_calls"] = static_cast<double>(log.log().size());
  log.clear_log();
  for (auto _ : state) {
    root.render();
    log.clear_log();
  }
  root.shut_down();
  bench::release_overlay_pictures();
  g_app.device.reset();
}
BENCHMARK(gui_render_situation)->Unit(benchmark::kMicrosecond);

}  // namespace
