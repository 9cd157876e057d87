// The vehicle editor's windows left open on an unchanged vehicle: one tick of "Vehicle Elements"
// over a launch grown to the full 256 elements, and one of "Add Vehicle Components" over a launch
// assembled from the full 64 components, each from the laid-out program folder on the record
// device, after a first tick that built the lists; and one tick of "Panel Design" on a panel of 128
// instruments with the slider at rest and nothing picked. Goal: under 20 us a tick each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "dialogs/editor/vehicle_editor.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "platform/gfx/record_device.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

using bench::runtime_world;

// The launch in the scene's first slot as the current vehicle, made ready by `fill`; the window
// opened on the program's root and ticked once; then the ticks are timed. The vehicle and the
// window go at the end.
template <class Fill>
void time_window_tick(benchmark::State& state, gui_window_proc proc, Fill fill) {
  runtime_world world(state);
  if (!world.ok) return;
  auto v = std::make_unique<vehicle>();
  if (!v->load("launch", 0)) {
    state.SkipWithError(("the launch does not load from " + std::string(QUELMAR_RUNTIME_DIR)).c_str());
    return;
  }
  if (!fill(*v)) {
    state.SkipWithError("the vehicle could not be filled");
    return;
  }
  scene& s = g_scene;
  s.current_vehicle = v.get();
  g_draw_2d.restore_device_objects();
  gui& root = g_gui;
  root.fit_to_viewport();
  root.open_child(proc, 0);
  gui_window* w = root.find_child_by_callback(proc);
  if (!w) {
    state.SkipWithError("the window did not open");
  } else {
    w->send(gui_event::tick);
    for (auto _ : state) w->send(gui_event::tick);
    state.counters["elements"] = v->element_count;
    state.counters["components"] = v->component_count;
  }
  root.shut_down();
  bench::release_overlay_pictures();
  s.current_vehicle = nullptr;
  g_vehicle_draw_steps.components_window_open = g_vehicle_draw_steps.elements_window_open = false;
}

void BM_ElementsWindowTickOf256Elements(benchmark::State& state) {
  time_window_tick(state, vehicle_elements_window_proc, [](vehicle& v) {
    while (v.element_count < vehicle::max_elements)
      if (!new_element_from_line(v, "[New] point")) return false;
    v.selected_element = vehicle::max_elements / 2;
    return true;
  });
}
BENCHMARK(BM_ElementsWindowTickOf256Elements)->Unit(benchmark::kMicrosecond);

void BM_ComponentsWindowTickOf64Components(benchmark::State& state) {
  time_window_tick(state, add_components_window_proc, [](vehicle& v) {
    for (int i = 0; i < vehicle::max_components; ++i)
      if (!v.load_component("ballast_mass", static_cast<float>(i % 8), 0, static_cast<float>(i / 8))) return false;
    v.reload_parts();
    v.selected_component = vehicle::max_components / 2;
    return v.component_count == vehicle::max_components;
  });
}
BENCHMARK(BM_ComponentsWindowTickOf64Components)->Unit(benchmark::kMicrosecond);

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
