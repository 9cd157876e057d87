// The marine radar on the GL device, aboard the launch in the bundled bay (the program started in
// a 640 x 480 window, the radar opened over the view at its 3 NM range):
// - radar_picture: one top-down picture of the bay (terrain, objects, vessels);
// - radar_sweep: one sweep step (the afterglow copy and a wedge through the radar program);
// - radar_display: the PPI drawn on the window's draw event, every vessel of the bay acquired
//   round it with its course vector, OVER showing the tracks;
// - radar_frame: the radar's own work in a second of 60 frames (its update with the picture and
//   the sweeps, and its draws), per frame.
// Each measured call is bracketed by glFinish, so that its GL work is charged to it.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>

#include "bay_scene.h"
#include "gui/gui.h"
#include "navigation/naval_radar.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Seconds spent in the radar window's draw (4) and update (5) events while counting.
struct event_time {
  bool counting = false;
  double seconds[6] = {};
  int calls[6] = {};
};
event_time g_events;

void timed_radar_proc(gui_window* w, int event) {
  const bool timed = g_events.counting && (event == 4 || event == 5);
  if (!timed) return radar_window_proc(w, event);
  glFinish();
  const auto t0 = clock_type::now();
  radar_window_proc(w, event);
  glFinish();
  g_events.seconds[event] += std::chrono::duration<double>(clock_type::now() - t0).count();
  g_events.calls[event] += 1;
}

// The program started on the bay, the radar open over the view.
struct radar_scene {
  bench::bay_scene bay{"radar_bench", 640, 480};
  gui_window* window = nullptr;

  explicit radar_scene(benchmark::State& state) {
    if (!bay.started) {
      state.SkipWithError("the program does not start");
      return;
    }
    g_scene.open_nav_window(3, true);
    window = g_gui.find_child_by_callback(radar_window_proc);
    if (!window) {
      state.SkipWithError("the radar does not open");
      return;
    }
    window->callback = timed_radar_proc;
    naval_radar& r = g_naval_radar_child;
    r.range_index = 6;
    r.range_nm = radar_ranges[6].range_nm;
    r.ring_nm = radar_ranges[6].ring_nm;
    r.overlay_on = r.rings_on = r.vrm_on = r.ebl_on = true;
    r.target = 1;
    for (int i = 0; i < 60; ++i) frame(17);
  }
  void frame(std::int32_t ms) { bay.frame(ms); }
};

template <typename F>
void timed(benchmark::State& state, F&& f) {
  for (auto _ : state) {
    glFinish();
    const auto t0 = clock_type::now();
    f();
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - t0).count());
  }
}

void radar_picture(benchmark::State& state) {
  radar_scene s(state);
  if (!s.window) return;
  naval_radar& r = g_naval_radar_child;
  timed(state, [&] { r.render_picture(r.own_x, r.own_z, r.range_nm * naval_radar::metres_per_nm / r.picture_zoom); });
}

void radar_sweep(benchmark::State& state) {
  radar_scene s(state);
  if (!s.window) return;
  naval_radar& r = g_naval_radar_child;
  timed(state, [&] { r.sweep_step(0, 0); });
}

// The draw event's time over frames of the running program.
void radar_display(benchmark::State& state) {
  radar_scene s(state);
  if (!s.window) return;
  for (auto _ : state) {
    g_events = {};
    g_events.counting = true;
    s.frame(17);
    g_events.counting = false;
    state.SetIterationTime(g_events.seconds[4]);
  }
  state.counters["vessels"] = static_cast<double>(g_scene_proxie.scene_vehicles().size());
}

// A second of 60 frames: the radar's update and draw events, per frame.
void radar_frame(benchmark::State& state) {
  radar_scene s(state);
  if (!s.window) return;
  for (auto _ : state) {
    g_events = {};
    g_events.counting = true;
    for (int i = 0; i < 60; ++i) s.frame(i % 3 == 0 ? 16 : 17);
    g_events.counting = false;
    state.SetIterationTime((g_events.seconds[4] + g_events.seconds[5]) / 60);
  }
}

}  // namespace

BENCHMARK(radar_picture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(radar_sweep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(radar_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(radar_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
