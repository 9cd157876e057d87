// One tick of "Panel Design" on a panel of 128 instruments with the slider at rest and nothing
// picked: what every frame costs while the window is open. Goal: under 20 us a tick.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/d3d_app.h"
#include "dialogs/vehicle_editor.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "platform/gfx/record_device.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"

namespace {

void panel_design_tick(benchmark::State& state) {
  gfx::record_config() = gfx::record_adapter_config{};
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = 1280;
  p.back_buffer_height = 1024;
  if (adapter->create_device(p, 0, g_app.device) != gfx::ok) {
    state.SkipWithError("no record device");
    return;
  }
  g_draw_2d.restore_device_objects();
  g_gui.fit_to_viewport();
  vehicle v;
  std::snprintf(v.name, sizeof v.name, "%s", "bench");
  v.panel = new panel;
  for (int i = 0; i < panel::max_instruments; ++i) v.panel->add_instrument("speed", false);
  scene& s = g_scene;
  vehicle* saved = s.current_vehicle;
  s.current_vehicle = &v;
  g_gui.open_child(panel_design_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(panel_design_window_proc);
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  w->send(gui_event::tick);  // the lists are built once
  for (auto _ : state) w->send(gui_event::tick);
  w->close();
  s.current_vehicle = saved;
  v.delete_panel();
}

}  // namespace

BENCHMARK(panel_design_tick)->Unit(benchmark::kMicrosecond);
