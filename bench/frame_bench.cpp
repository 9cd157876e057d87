// The whole frame as the program draws it: the scene started on the GL device in a 1280 x 720
// window from the bundled situation (or one named by QUELMAR_FRAME_SITUATION), settled, then N
// frames of frame_move + render + present, the start screen's Resume taken first. The runs:
// - frame: the frames as the program runs them, in ms per frame (wall and CPU time);
// - frame_external_camera: the same with the External Camera window open (its picture drawn too);
// - frame_water_settings: the same with the Water Settings window open (the wave worker held);
// - frame_steps: each step of the render sequence bracketed by glFinish, so that its GL work is
//   charged to it: the update, each off-screen pass, sky, terrain, sea, objects, vehicles,
//   clouds, weather, overlay, present; "other" is what is left of the render. The brackets
//   stall the pipeline, so their sum exceeds the plain frame; the vehicles' draws, one a
//   vehicle, are bracketed by runs (each bracket costs the software renderer a flush of the
//   view, more than most vehicles' draws).
//   Each step has its wall time, the processor time of the process and that of the drawing
//   thread alone (what a software renderer cannot spread over its rasterising threads);
// - frame_thread: the same steps without the glFinish brackets, as the program queues its GL
//   work: the drawing thread's own processor time per step, without the waits the brackets add;
// - frame_record: QUELMAR_FRAME_SECONDS (default 5) seconds of frames with the program's clock
//   following the wall clock, as in the running program (QUELMAR_FRAME_STEP_MS: that many ms a
//   frame instead): the median frame, the longest after the first 10 s (of the whole run when
//   shorter) against it, and each frame's times in QUELMAR_FRAME_TIMES when set (with the
//   drawing thread's processor time, which other processes' load barely changes);
//   scripts/frame_record runs it for minutes from the first frame.
// Environment: QUELMAR_FRAME_COUNT (timed frames, default 40), QUELMAR_FRAME_SETTLE (frames
// before timing, default 20; 0 times the first frames the program draws), QUELMAR_FRAME_SETTINGS
// (lines for the settings file, "0 [use_anti_aliasing]" and the like, separated by ';'),
// QUELMAR_FRAME_SHOT (a file that gets the last frame as a binary PPM picture; with a %d in its
// name, every frame, numbered), QUELMAR_FRAME_STATS (set: the frame_steps run also counts each
// step's vertices, fragments and triangles; a software renderer bins each query into every tile
// of the view, which adds about a millisecond to each step's wall time), QUELMAR_FRAME_PER_VEHICLE
// (set: the frame_steps run also lists each vehicle's draws by hook, each bracketed by glFinish
// and counted).
// The simulated clock advances 40 ms a frame whatever the speed, so every run draws the same
// frames. Runs in a temporary folder that links the runtime folder's content, so that the
// settings written at the end do not touch it.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "bay_scene.h"
#include "platform/gfx/device.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int frame_width = 1280, frame_height = 720;
constexpr std::int32_t frame_step_ms = 40;

// A count from the environment, at least `least`; the fallback when unset or below that.
int env_count(const char* name, int fallback, int least = 1) {
  const char* v = std::getenv(name);
  const int n = v && *v ? std::atoi(v) : least - 1;
  return n >= least ? n : fallback;
}

double clock_seconds(clockid_t id) {
  timespec t{};
  ::clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
// Processor time of the whole process (every rasterising thread of a software renderer).
double cpu_seconds() { return clock_seconds(CLOCK_PROCESS_CPUTIME_ID); }
// Processor time of the calling thread: the program's own work and the driver's on its behalf
// (state, uploads, vertex shading and set-up in a software renderer), which no other core shares.
double thread_seconds() { return clock_seconds(CLOCK_THREAD_CPUTIME_ID); }

// The steps of a frame, in the order of the report.
enum step : int {
  update, reflection, refraction, height_maps, shadow_cascades, screen_copy, shore_wake, shadow_map,
  sky, terrain, sea, objects, vehicles, clouds, weather, overlay, present, other, step_count
};
constexpr const char* step_names[step_count] = {
    "update",  "reflection", "refraction", "height_maps", "shadow_cascades", "screen_copy",
    "shore_wake", "shadow_map", "sky",    "terrain",     "sea",             "objects",
    "vehicles", "clouds",    "weather",   "overlay",     "present",         "other"};

// Charges the time between marks to the step that is open; with `finish`, the GL work queued
// so far is finished first. A step opened inside another (the lists of a reflection pass) stays
// part of the outer one.
struct step_clock {
  bool active = false, finish = false;
  int current = other, depth = 0;
  // A step left open after its hook returned (the vehicles: one hook a vehicle, called in runs),
  // closed by the next step's entry: a run of hooks is bracketed once. lazy_outer is the step
  // the run interrupted.
  bool lazy = false;
  int lazy_outer = other;
  clock_type::time_point mark;
  double cpu_mark = 0, thread_mark = 0;
  std::array<double, step_count> seconds{}, cpu{}, thread{};
  // With the pipeline statistics of the driver: vertices shaded, fragments shaded, primitives
  // entering the clipper (load-independent work counts).
  static constexpr int stat_count = 3;
  static constexpr GLenum stat_targets[stat_count] = {GL_VERTEX_SHADER_INVOCATIONS_ARB,
                                                      GL_FRAGMENT_SHADER_INVOCATIONS_ARB, GL_CLIPPING_INPUT_PRIMITIVES_ARB};
  bool stats = false;
  GLuint queries[stat_count] = {};
  std::array<std::array<double, stat_count>, step_count> counts{};

  void end_queries() {
    if (!stats) return;
    for (int q = 0; q < stat_count; ++q) {
      glEndQuery(stat_targets[q]);
      GLuint64 n = 0;
      glGetQueryObjectui64v(queries[q], GL_QUERY_RESULT, &n);
      counts[static_cast<std::size_t>(current)][static_cast<std::size_t>(q)] += static_cast<double>(n);
    }
  }
  void begin_queries() {
    if (!stats) return;
    for (int q = 0; q < stat_count; ++q) glBeginQuery(stat_targets[q], queries[q]);
  }

  void charge() {
    if (!active) return;
    end_queries();
    if (finish) glFinish();
    const auto now = clock_type::now();
    const double cpu_now = cpu_seconds(), thread_now = thread_seconds();
    seconds[static_cast<std::size_t>(current)] += std::chrono::duration<double>(now - mark).count();
    cpu[static_cast<std::size_t>(current)] += cpu_now - cpu_mark;
    thread[static_cast<std::size_t>(current)] += thread_now - thread_mark;
    mark = now;
    cpu_mark = cpu_now;
    thread_mark = thread_now;
    begin_queries();
  }
  void enter(int s) {
    charge();
    current = s;
    lazy = false;
  }
  void start(bool with_finish) {
    active = true;
    finish = with_finish;
    seconds.fill(0);
    cpu.fill(0);
    thread.fill(0);
    for (auto& c : counts) c.fill(0);
    current = other;
    lazy = false;
    stats = finish && std::getenv("QUELMAR_FRAME_STATS") && epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    if (stats && !queries[0]) glGenQueries(stat_count, queries);
    if (finish) glFinish();
    mark = clock_type::now();
    cpu_mark = cpu_seconds();
    thread_mark = thread_seconds();
    begin_queries();
  }
};
step_clock g_steps;

// Wraps a step hook so that its time is charged to `s` (when no other step is open). A hook
// called in runs (`in_runs`: one call a vehicle) leaves its step open when it returns; the next
// step's entry closes it, so that a run is bracketed once and not once a call.
template <typename... A>
void wrap(std::function<void(A...)>& hook, int s, int after = -1, bool in_runs = false) {
  if (!hook) return;
  hook = [inner = hook, s, after, in_runs](A... a) {
    if (!g_steps.active || g_steps.depth > 0) {
      inner(a...);
      return;
    }
    const bool resumed = g_steps.lazy && g_steps.current == s;
    const int outer = g_steps.lazy ? g_steps.lazy_outer : g_steps.current;
    if (!resumed) g_steps.enter(s);
    g_steps.lazy = false;
    ++g_steps.depth;
    inner(a...);
    --g_steps.depth;
    if (in_runs) {
      g_steps.lazy = true;
      g_steps.lazy_outer = outer;
      return;
    }
    g_steps.enter(after >= 0 ? after : outer);
  };
}

// Per-vehicle time and work of the frame_steps run (QUELMAR_FRAME_PER_VEHICLE): each vehicle draw
// hook bracketed by glFinish and the pipeline statistics, charged to the vehicle's folder name and
// the hook. The steps' work counts then leave out what the vehicles drew.
struct vehicle_cost {
  double thread = 0, wall = 0, cpu = 0, calls = 0;
  std::array<double, step_clock::stat_count> counts{};
};
std::map<std::string, vehicle_cost> g_vehicle_costs;
bool g_per_vehicle = false;
GLuint g_vehicle_queries[step_clock::stat_count] = {};

template <typename... A>
void wrap_vehicle(std::function<void(vehicle&, A...)>& hook, const char* pass) {
  if (!hook) return;
  hook = [inner = hook, pass](vehicle& v, A... a) {
    if (!g_per_vehicle || !g_steps.active || !g_steps.finish) {
      inner(v, a...);
      return;
    }
    if (!g_vehicle_queries[0]) glGenQueries(step_clock::stat_count, g_vehicle_queries);
    glFinish();
    const double t0 = thread_seconds(), p0 = cpu_seconds();
    const auto w0 = clock_type::now();
    // Nested queries of one target are not allowed: pause the step's own.
    g_steps.end_queries();
    for (int q = 0; q < step_clock::stat_count; ++q) glBeginQuery(step_clock::stat_targets[q], g_vehicle_queries[q]);
    inner(v, a...);
    glFinish();
    vehicle_cost& c = g_vehicle_costs[std::string(v.name) + " " + pass];
    c.thread += thread_seconds() - t0;
    c.wall += std::chrono::duration<double>(clock_type::now() - w0).count();
    c.cpu += cpu_seconds() - p0;
    c.calls += 1;
    for (int q = 0; q < step_clock::stat_count; ++q) {
      glEndQuery(step_clock::stat_targets[q]);
      GLuint64 n = 0;
      glGetQueryObjectui64v(g_vehicle_queries[q], GL_QUERY_RESULT, &n);
      c.counts[static_cast<std::size_t>(q)] += static_cast<double>(n);
    }
    g_steps.begin_queries();
  };
}

void wrap_steps() {
  g_per_vehicle = std::getenv("QUELMAR_FRAME_PER_VEHICLE") != nullptr;
  {
    vehicle_operations& v = g_vehicle_operations;
    wrap_vehicle(v.render_body, "body");
    wrap_vehicle(v.render_deck, "deck");
    wrap_vehicle(v.render, "render");
    wrap_vehicle(v.render_viewed, "viewed");
    wrap_vehicle(v.render_viewed_footprint, "footprint");
    wrap_vehicle(v.render_for_water, "water");
  }
  scene_proxie& w = g_scene_proxie;
  wrap(w.render_reflection_texture, reflection);
  wrap(w.render_refraction_texture, refraction);
  wrap(w.update_height_maps, height_maps);
  wrap(w.render_shadow_cascades, shadow_cascades);
  wrap(w.render_screen_texture, screen_copy);
  wrap(w.render_shore_wake_texture, shore_wake);
  wrap(w.refresh_shadow_map, shadow_map);
  scene::render_draw_steps& d = g_scene.draw_steps;
  for (auto* f : {&d.atmosphere, &d.globe, &d.sky, &d.sky_behind}) wrap(*f, sky);
  for (auto* f : {&d.terrain_shaded, &d.terrain_tiles, &d.bottom}) wrap(*f, terrain);
  for (auto* f : {&d.water_surface, &d.light_shafts}) wrap(*f, sea);
  wrap(d.list, objects);
  // The vehicles' own draws in the main view (their hulls, the deck quads, the vehicle the camera
  // rides); in a water pass they stay part of it. Each is called once a vehicle, in runs; the
  // vehicle the camera is in comes last, before the cockpit's panel, which stays in "other".
  vehicle_operations& v = g_vehicle_operations;
  wrap(v.render_body, vehicles, -1, true);
  for (auto* f : {&v.render_deck, &v.render, &v.render_viewed_footprint}) wrap(*f, vehicles, -1, true);
  wrap(v.render_viewed, vehicles);
  wrap(d.clouds, clouds);
  for (auto* f : {&d.rain, &d.hail, &d.snow, &d.bubbles, &d.lightning, &d.glow}) wrap(*f, weather);
  // The main GUI is the last draw of the frame: what follows is the present.
  wrap(d.main_gui, overlay, present);
}

// The program's start-up, with the main window's client area 1280 x 720.
struct running_scene : bench::bay_scene {
  running_scene() : bay_scene("frame_bench", frame_width, frame_height) {}

  void frame() { frame_at(now + frame_step_ms); }
  // A frame whose clock reads `at`: the update's and the render's wall times in seconds.
  std::pair<double, double> frame_at(std::int32_t at) {
    platform::message m;
    while (platform::peek_message(m)) platform::dispatch_message(m);
    now = at;
    const auto t0 = clock_type::now();
    g_steps.enter(update);
    g_scene.frame_move();
    const auto t1 = clock_type::now();
    g_steps.enter(other);
    g_scene.render();
    g_steps.charge();
    return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(clock_type::now() - t1).count()};
  }
};

running_scene* g_run = nullptr;

// The scene goes down before the program's globals do: registered after they were made.
void shut_down_scene() {
  delete g_run;
  g_run = nullptr;
}

running_scene* scene_for(benchmark::State& state) {
  if (!g_run) {
    g_run = new running_scene();
    std::atexit(shut_down_scene);
    if (g_run->started) {
      wrap_steps();
      for (int i = env_count("QUELMAR_FRAME_SETTLE", 20, 0); i > 0; --i) g_run->frame();
    }
  }
  if (!g_run->started) {
    state.SkipWithError("the scene could not be started (no display or no GL device)");
    return nullptr;
  }
  return g_run;
}

void describe(benchmark::State& state) {
  int w = 0, h = 0;
  platform::client_size(g_app.main_window, w, h);
  state.counters["width"] = w;
  state.counters["height"] = h;
  state.counters["samples"] = g_app.present_params.multisample;
}

// The back buffer as a binary PPM picture.
void write_shot(const char* path) {
  std::vector<std::uint32_t> argb;
  int w = 0, h = 0;
  if (!g_app.device || g_app.device->read_back_buffer(argb, w, h) != gfx::ok) return;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << ' ' << h << "\n255\n";
  for (std::uint32_t p : argb) {
    const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
    out.write(rgb, 3);
  }
}

void frame(benchmark::State& state) {
  running_scene* run = scene_for(state);
  if (!run) return;
  const double cpu0 = cpu_seconds();
  // A name with a %d gets every timed frame, numbered from 1 (the writing is then timed too).
  const char* shot = std::getenv("QUELMAR_FRAME_SHOT");
  const bool every = shot && std::string(shot).find("%d") != std::string::npos;
  int number = 0;
  for (auto _ : state) {
    run->frame();
    if (every) {
      std::string name = shot;
      name.replace(name.find("%d"), 2, std::to_string(++number));
      write_shot(name.c_str());
    }
  }
  if (shot && !every) write_shot(shot);
  const double frames = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = 1000 * (cpu_seconds() - cpu0) / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  describe(state);
}

// The frames with a window open from the start of the run, closed after it; `worker` adds whether
// the sea's wave worker was held meanwhile.
void frame_with_window(benchmark::State& state, gui_window_proc proc, const char* missing, bool worker) {
  running_scene* run = scene_for(state);
  if (!run) return;
  if (proc) g_gui.open_child(proc, 0);
  const double cpu0 = cpu_seconds();
  for (auto _ : state) run->frame();
  const double frames = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = 1000 * (cpu_seconds() - cpu0) / frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  if (worker) state.counters["worker_held"] = g_scene.terrain.worker_paused() ? 1 : 0;
  if (!proc) state.SetLabel(missing);
  if (proc) g_gui.close_child(proc);
  describe(state);
}

// The frames with the External Camera window open, as Tools -> Camera opens it: every frame also
// draws the current vehicle's camera picture. Against "frame", what that window costs.
void frame_external_camera(benchmark::State& state) {
  frame_with_window(state, g_scene.windows.external_camera, "no External Camera window registered", false);
}

// The frames with the Water Settings window open, as Change -> Water opens it: the sea's wave
// worker is held while it is open, so the frame makes its waves itself. Against "frame", what
// that costs: about one wave synthesis as sea_bench times it.
void frame_water_settings(benchmark::State& state) {
  frame_with_window(state, g_scene.windows.water_settings, "no Water Settings window registered", true);
}

// Times the frames step by step. With `finish`, each step's GL work is finished inside it (the
// frame_steps run); without, the steps queue their GL work as the program does, and only the
// drawing thread's own processor time per step means something: what the program and the driver
// do on that one thread (state, uploads, vertex shading, triangle set-up and binning in a software
// renderer), the serial part of the frame that more rasterising cores do not shorten.
void time_steps(benchmark::State& state, bool finish) {
  running_scene* run = scene_for(state);
  if (!run) return;
  g_steps.start(finish);
  g_vehicle_costs.clear();
  for (auto _ : state) run->frame();
  g_steps.end_queries();
  g_steps.active = false;
  if (g_steps.queries[0]) {
    glDeleteQueries(step_clock::stat_count, g_steps.queries);
    std::fill(std::begin(g_steps.queries), std::end(g_steps.queries), 0u);
  }
  const double frames = static_cast<double>(state.iterations());
  double total = 0, total_cpu = 0, total_thread = 0;
  for (int i = 0; i < step_count; ++i) {
    total += g_steps.seconds[static_cast<std::size_t>(i)];
    total_cpu += g_steps.cpu[static_cast<std::size_t>(i)];
    total_thread += g_steps.thread[static_cast<std::size_t>(i)];
  }
  if (!finish) {
    std::printf("\nframe steps per frame, drawing thread only, not finished (%.1f ms in all):\n",
                1000 * total_thread / frames);
    std::printf("  %-16s %9s %6s\n", "step", "thread ms", "share");
    for (int i = 0; i < step_count; ++i) {
      const double t = g_steps.thread[static_cast<std::size_t>(i)];
      state.counters[step_names[i]] = 1000 * t / frames;
      if (t > 0)
        std::printf("  %-16s %9.2f %5.1f%%\n", step_names[i], 1000 * t / frames,
                    total_thread > 0 ? 100 * t / total_thread : 0);
    }
    std::fflush(stdout);
    describe(state);
    return;
  }
  if (g_per_vehicle) {
    std::printf("\nper vehicle draw, per frame (thread ms, wall ms, cpu ms, calls, vertices, fragments, primitives):\n");
    for (const auto& [name, c] : g_vehicle_costs)
      std::printf("  %-24s %7.2f %7.2f %7.2f %5.1f %9.0f %9.0f %9.0f\n", name.c_str(), 1000 * c.thread / frames,
                  1000 * c.wall / frames, 1000 * c.cpu / frames, c.calls / frames, c.counts[0] / frames, c.counts[1] / frames,
                  c.counts[2] / frames);
    g_vehicle_costs.clear();
  }
  std::printf("\nframe steps per frame, glFinish-bracketed (wall %.1f ms, processor %.1f ms in all, %.1f ms of "
              "them on the drawing thread):\n",
              1000 * total / frames, 1000 * total_cpu / frames, 1000 * total_thread / frames);
  const bool counted = g_steps.stats;
  std::printf("  %-16s %9s %6s %9s %6s %9s", "step", "wall ms", "share", "cpu ms", "share", "thread ms");
  if (counted) std::printf(" %10s %10s %9s", "vertices", "fragments", "triangles");
  std::printf("\n");
  for (int i = 0; i < step_count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double s = g_steps.seconds[k], c = g_steps.cpu[k], t = g_steps.thread[k];
    state.counters[step_names[i]] = 1000 * s / frames;
    if (s <= 0) continue;
    const auto& n = g_steps.counts[k];
    std::printf("  %-16s %9.2f %5.1f%% %9.2f %5.1f%% %9.2f", step_names[i], 1000 * s / frames,
                total > 0 ? 100 * s / total : 0, 1000 * c / frames, total_cpu > 0 ? 100 * c / total_cpu : 0,
                1000 * t / frames);
    if (counted) std::printf(" %10.0f %10.0f %9.0f", n[0] / frames, n[1] / frames, n[2] / frames);
    std::printf("\n");
  }
  std::fflush(stdout);
  describe(state);
}

// The frames of a stretch of time, the program's clock following the wall clock (or, with
// QUELMAR_FRAME_STEP_MS, stepping that much a frame, so that a run under load reaches the same
// moments of the situation); see frame_record above.
void frame_record(benchmark::State& state) {
  running_scene* run = scene_for(state);
  if (!run) return;
  const double seconds = env_count("QUELMAR_FRAME_SECONDS", 5);
  const int step_ms = env_count("QUELMAR_FRAME_STEP_MS", 0, 1);
  constexpr double steady_after = 10;
  struct timed {
    double at, update, render, thread;
  };
  std::vector<timed> frames;
  const std::int32_t clock0 = run->now;
  const auto start = clock_type::now();
  for (auto _ : state) {
    for (double at = 0; at < seconds;) {
      const double thread0 = thread_seconds();
      const auto [update, render] = run->frame_at(clock0 + static_cast<std::int32_t>(1000 * at));
      frames.push_back({at, update, render, thread_seconds() - thread0});
      at = step_ms > 0 ? at + 0.001 * step_ms : std::chrono::duration<double>(clock_type::now() - start).count();
    }
  }
  if (frames.empty()) return;
  std::vector<double> all;
  for (const timed& f : frames) all.push_back(f.update + f.render);
  std::vector<double> sorted = all;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::size_t from = 0;
  if (frames.back().at > steady_after)
    while (frames[from].at < steady_after) ++from;
  const std::size_t worst =
      from + static_cast<std::size_t>(std::max_element(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()) -
                                      (all.begin() + static_cast<std::ptrdiff_t>(from)));
  if (const char* path = std::getenv("QUELMAR_FRAME_TIMES")) {
    std::ofstream out(path);
    // The steady clock's reading at the first frame lines the record up with a profiler's.
    out << "# first frame at " << std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count()
        << " ns of the steady clock\n# seconds frame_ms update_ms render_ms thread_ms\n";
    char line[128];
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const timed& f = frames[i];
      std::snprintf(line, sizeof line, "%.3f %.2f %.2f %.2f %.2f\n", f.at, 1000 * all[i], 1000 * f.update,
                    1000 * f.render, 1000 * f.thread);
      out << line;
    }
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["median_ms"] = 1000 * median;
  state.counters["longest_ms"] = 1000 * all[worst];
  state.counters["longest_at_s"] = frames[worst].at;
  state.counters["longest_ratio"] = median > 0 ? all[worst] / median : 0;
  describe(state);
}

void frame_steps(benchmark::State& state) { time_steps(state, true); }
void frame_thread(benchmark::State& state) { time_steps(state, false); }

const int timed_frames = env_count("QUELMAR_FRAME_COUNT", 40);
BENCHMARK(frame)->Iterations(timed_frames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_external_camera)->Iterations(timed_frames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_water_settings)->Iterations(timed_frames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_steps)->Iterations(timed_frames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_thread)->Iterations(timed_frames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(frame_record)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
