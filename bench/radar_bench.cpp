// The marine radar on the GL device, aboard the launch in the bundled bay (the program started in
// a 640 x 480 window, the radar opened over the view at its 3 NM range):
// - radar_picture: one top-down picture of the bay (terrain, objects, vessels);
// - radar_sweep: one sweep step (the afterglow copy and a wedge through the radar program);
// - radar_display: the PPI drawn on the window's draw event, the bay filled up to the scene's 23
//   vessels round the own one, each with a long track, one acquired, OVER showing the tracks (one
//   draw a frame, over a hundred frames: twenty left the mean too noisy); redrawn_share is the
//   share of the draws that drew the screen's pass into its cache, redrawn_ms their mean (the
//   update draws the pass of each new image, so that only a change of what else the pass shows
//   falls to the draw);
//   submit_ms the part of the bracket before the draw event returned (its own processor work and
//   the renderer's on the calling thread), the rest being the wait for the rasteriser;
// - radar_frame: the radar's own work in a second of 60 frames (its update with the picture and
//   the sweeps, and its draws), per frame;
// - radar_display_floor: the yardstick of radar_display, one line drawn in place of the PPI on
//   the same draw event: what the bracket costs (the renderer's flush of a scene with any draw in
//   it) before the PPI draws anything;
// - radar_plain_pass: the yardstick of the sweep, one plain pass over the whole display image
//   (the picture copied into it with one nearest look-up, no blending).
// Each measured call is bracketed by glFinish, so that its GL work is charged to it. Besides the
// time on the wall, process_ms gives the processor time of the whole process (the rasteriser's
// threads included) for the same span: on a loaded machine the wall time also holds the waits
// for the rasteriser's threads to be scheduled after each glFinish.
//
// Without those brackets, as the running program pays for the radar:
// - radar_display_in_frame: seconds of 60 frames of the program (each frame's messages, update,
//   render and present, a glFinish after the last frame), the radar's draw event run in one and
//   skipped in the next (the display still counting as drawn, so that the update sweeps alike);
//   radar_ms is the mean frame time with the draw minus without, per frame;
// - radar_frame_in_frame: the same with the radar's update and draw events both run or skipped.
// Their time column is the mean frame with the events, bare_ms the frame without them; the
// frames (some 80 ms on two cores) vary by more than the radar costs, so radar_ms wants many
// seconds before it settles.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "bay_scene.h"
#include "bench_support.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/state_block.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Seconds spent in the radar window's draw (4) and update (5) events while counting.
struct event_time {
  bool counting = false;
  double seconds[6] = {};
  double process[6] = {};  // processor seconds of the whole process
  int calls[6] = {};
  double submit[6] = {};  // until the event returned, before the glFinish
  int cache_draws[6] = {};  // passes drawn into the screen's cache
};
event_time g_events;

// Whether the radar's draw and update events run; a skipped draw still counts as drawn.
struct event_switch {
  bool draw = true, update = true;
  bool floor_only = false;  // one line in place of the PPI
};
event_switch g_switch;

void timed_radar_proc(gui_window* w, int event) {
  if (event == 4 && !g_switch.draw) {
    if (w) radar_of(w).drawn = true;
    return;
  }
  if (event == 5 && !g_switch.update) return;
  const bool timed = g_events.counting && (event == 4 || event == 5);
  if (!timed) return radar_window_proc(w, event);
  glFinish();
  const auto t0 = clock_type::now();
  const double c0 = bench::process_seconds();
  const std::uint32_t cached = radar_of(w).screen_cache.draws;
  if (event == 4 && g_switch.floor_only)
    g_draw_2d.draw_line(-0.5f, -0.5f, 0.5f, 0.5f, 0xFF00FF00);
  else
    radar_window_proc(w, event);
  g_events.submit[event] += std::chrono::duration<double>(clock_type::now() - t0).count();
  glFinish();
  g_events.process[event] += bench::process_seconds() - c0;
  g_events.seconds[event] += std::chrono::duration<double>(clock_type::now() - t0).count();
  g_events.calls[event] += 1;
  g_events.cache_draws[event] += static_cast<int>(radar_of(w).screen_cache.draws - cached);
}

// The scene filled up to its vehicle limit: vessels on rings round the own one, inside the 3 NM
// range, each with the display's full length of long track (one point a second, 300 of them).
void fill_bay_with_vessels() {
  const vehicle* own = g_scene.current_vehicle;
  if (!own || !own->mass_frame) return;
  const vec3 at = own->mass_frame->get_position();
  static const char* const kinds[] = {"launch", "sloop", "ship"};
  for (int k = 0; g_scene.vehicle_count < scene::vehicle_limit; ++k) {
    if (!g_scene.add_vehicle(kinds[k % 3])) break;
    vehicle& v = *g_scene.vehicles[static_cast<std::size_t>(g_scene.vehicle_count - 1)];
    const float bearing = 0.55f * static_cast<float>(k), radius = 600.0f + 180.0f * static_cast<float>(k);
    const float x = at.x + radius * std::sin(bearing), z = at.z + radius * std::cos(bearing);
    v.mass_frame->set_position(x, at.y, z);
    if (!v.long_track) continue;
    for (int i = 0; i < 300; ++i) {
      float east = 0, north = 0;
      g_scene_proxie.world_to_geo(east, north, x - 2.0f * static_cast<float>(300 - i), z + 0.5f * static_cast<float>(i % 40));
      v.long_track[static_cast<std::size_t>(i)] = {east, north, 0};
    }
    v.long_track_count = 300;
  }
}

// The program started on the bay, the radar open over the view.
struct radar_scene {
  bench::bay_scene bay{"radar_bench", 640, 480};
  bool open = false;

  explicit radar_scene(benchmark::State& state) {
    if (!bay.started) {
      state.SkipWithError("the program does not start");
      return;
    }
    // The first frames after Resume hand the root to the menu bar, closing what was open on it.
    for (int i = 0; i < 10; ++i) frame(17);
    fill_bay_with_vessels();
    g_scene.open_nav_window(3, true);
    naval_radar& r = g_naval_radar_child;
    r.range_index = 6;
    r.range_nm = radar_ranges[6].range_nm;
    r.ring_nm = radar_ranges[6].ring_nm;
    r.overlay_on = r.rings_on = r.vrm_on = r.ebl_on = r.tracks_on = true;
    r.target = 1;
    for (int i = 0; i < 60; ++i) frame(17);
    gui_window* w = g_gui.find_child_by_callback(radar_window_proc);
    if (!w) {
      state.SkipWithError("the radar does not open");
      return;
    }
    w->callback = timed_radar_proc;
    open = true;
  }
  void frame(std::int32_t ms) { bay.frame(ms); }
};

template <typename F>
void timed(benchmark::State& state, F&& f) {
  double cpu = 0;
  for (auto _ : state) {
    glFinish();
    const auto t0 = clock_type::now();
    const double c0 = bench::process_seconds();
    f();
    glFinish();
    cpu += bench::process_seconds() - c0;
    state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - t0).count());
  }
  state.counters["process_ms"] = benchmark::Counter(1000 * cpu / static_cast<double>(state.iterations()));
}

void radar_picture(benchmark::State& state) {
  radar_scene s(state);
  if (!s.open) return;
  naval_radar& r = g_naval_radar_child;
  timed(state, [&] { r.render_picture(r.own_x, r.own_z, r.range_nm * naval_radar::metres_per_nm / r.picture_zoom); });
}

void radar_sweep(benchmark::State& state) {
  radar_scene s(state);
  if (!s.open) return;
  naval_radar& r = g_naval_radar_child;
  timed(state, [&] { r.sweep_step(0, 0); });
}

// The draw event's time over frames of the running program.
void radar_display(benchmark::State& state) {
  radar_scene s(state);
  if (!s.open) return;
  double cpu = 0, redrawn_seconds = 0, submit = 0;
  int redrawn = 0;
  for (auto _ : state) {
    g_events = {};
    g_events.counting = true;
    s.frame(17);
    g_events.counting = false;
    if (g_events.calls[4] == 0) {
      state.SkipWithError("the radar was not drawn");
      return;
    }
    cpu += g_events.process[4];
    submit += g_events.submit[4];
    state.SetIterationTime(g_events.seconds[4]);
    if (g_events.cache_draws[4] > 0) ++redrawn, redrawn_seconds += g_events.seconds[4];
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["process_ms"] = benchmark::Counter(1000 * cpu / n);
  state.counters["submit_ms"] = 1000 * submit / n;
  state.counters["vessels"] = static_cast<double>(g_scene_proxie.scene_vehicles().size());
  // The frames whose draw filled the screen's cache, their share and their mean.
  state.counters["redrawn_share"] = static_cast<double>(redrawn) / n;
  state.counters["redrawn_ms"] = redrawn ? 1000 * redrawn_seconds / redrawn : 0.0;
}

// The draw event's bracket with one line drawn in it.
void radar_display_floor(benchmark::State& state) {
  g_switch.floor_only = true;
  radar_display(state);
  g_switch = {};
}

// A second of 60 frames: the radar's update and draw events, per frame.
void radar_frame(benchmark::State& state) {
  radar_scene s(state);
  if (!s.open) return;
  double cpu = 0;
  for (auto _ : state) {
    g_events = {};
    g_events.counting = true;
    for (int i = 0; i < 60; ++i) s.frame(i % 3 == 0 ? 16 : 17);
    g_events.counting = false;
    if (g_events.calls[4] == 0 || g_events.calls[5] == 0) {
      state.SkipWithError("the radar was not drawn or updated");
      return;
    }
    cpu += (g_events.process[4] + g_events.process[5]) / 60;
    state.SetIterationTime((g_events.seconds[4] + g_events.seconds[5]) / 60);
  }
  state.counters["process_ms"] = benchmark::Counter(1000 * cpu / static_cast<double>(state.iterations()));
}

// Seconds of 60 frames with the radar's events run and skipped by turns (the order swapped each
// second time, so that a drift of the machine falls on both alike), per frame.
void in_frame(benchmark::State& state, bool update_too) {
  radar_scene s(state);
  if (!s.open) return;
  double with = 0, without = 0;
  int turn = 0;
  for (auto _ : state) {
    double seconds[2] = {};
    for (int k = 0; k < 2; ++k) {
      const bool on = (k + turn) % 2 == 0;
      g_switch.draw = on;
      g_switch.update = on || !update_too;
      glFinish();
      const auto t0 = clock_type::now();
      for (int i = 0; i < 60; ++i) s.frame(i % 3 == 0 ? 16 : 17);
      glFinish();
      seconds[on ? 0 : 1] = std::chrono::duration<double>(clock_type::now() - t0).count() / 60;
    }
    g_switch = {};
    ++turn;
    with += seconds[0];
    without += seconds[1];
    state.SetIterationTime(seconds[0]);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = 1000 * without / n;
  state.counters["radar_ms"] = 1000 * (with - without) / n;
}

void radar_display_in_frame(benchmark::State& state) { in_frame(state, false); }
void radar_frame_in_frame(benchmark::State& state) { in_frame(state, true); }

// One plain pass over the radar's display image.
void plain_pass() {
  scene_proxie& w = g_scene_proxie;
  naval_radar& r = g_naval_radar_child;
  gfx::device& d = *g_app.device;
  gfx::surface_ptr surface;
  if (!r.display_texture() || r.display_texture()->surface_level(0, surface) != gfx::ok) return;
  const gfx::state_block states(d);
  if (w.instrument_rts->begin_scene(surface) != gfx::ok) return;
  struct corner {
    float x, y, z, u, v;
  };
  const corner quad[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
  for (gfx::ts t : {gfx::ts::view, gfx::ts::projection, gfx::ts::world}) d.set_transform(t, mat4::identity());
  for (auto [state, value] : {std::pair{gfx::rs::cull_mode, gfx::cull::none}, {gfx::rs::zenable, 0u},
                              {gfx::rs::lighting, 0u}, {gfx::rs::fog_enable, 0u}, {gfx::rs::alpha_blend_enable, 0u},
                              {gfx::rs::alpha_test_enable, 0u}})
    d.set_render_state(state, value);
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
  d.set_texture(0, w.render_targets[instrument_target::radar_picture].texture);
  d.set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::point);
  d.set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::point);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::texture);
  d.set_texture_stage_state(0, gfx::tss::alpha_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(0, gfx::tss::alpha_arg1, gfx::texarg::texture);
  d.set_texture_stage_state(1, gfx::tss::color_op, gfx::texop::disable);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::tex1);
  d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(corner));
  w.instrument_rts->end_scene(gfx::filter::none);
  states.apply(d);
}

void radar_plain_pass(benchmark::State& state) {
  radar_scene s(state);
  if (!s.open) return;
  timed(state, [] { plain_pass(); });
}

}  // namespace

BENCHMARK(radar_picture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(radar_sweep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(radar_display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(radar_display_floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(radar_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(radar_display_in_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(radar_frame_in_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(radar_plain_pass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
