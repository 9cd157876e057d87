// The chart plotter's work in a frame:
// - contours: the 64 x 64 contour grid traced over the bundled island's elevation grid, the whole
//   island in view (goal: under 3 ms);
// - layers: every 2D layer of the chart on the record back end with 23 vessels, each with a full
//   long track and a full route (goal: under 1.5 ms);
// - picture: the photographic picture straight down over the bay, rendered into the chart's
//   target by the started program on the GL device (goal: under 40 ms); the first picture after
//   the situation loaded is reported apart (first_ms).
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "gui/draw_2d.h"
#include "navigation/naval_map.h"
#include "platform/gfx/device.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

namespace fs = std::filesystem;

// The bundled island's grid as the generator lays it out.
constexpr int island_rows = 463, island_cols = 463;
constexpr float island_west = -40.125f, island_east = -40.0f, island_south = 35.0f, island_north = 35.125f;

std::vector<std::int16_t> island_heights() {
  std::ifstream in(fs::path(QUELMAR_RUNTIME_DIR) / "scenery" / "kestrel_island" / "kestrel_island.bin",
                   std::ios::binary);
  std::vector<std::int16_t> h(static_cast<std::size_t>(island_rows) * island_cols);
  std::vector<unsigned char> b(2 * h.size());
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  if (in.gcount() != static_cast<std::streamsize>(b.size())) return {};
  for (std::size_t k = 0; k < h.size(); ++k)
    h[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2 * k] | b[2 * k + 1] << 8));
  return h;
}

// A chart on the main screen's pad over the island.
std::unique_ptr<naval_map> island_chart() {
  auto m = std::make_unique<naval_map>();
  m->centre = {0.5f * (island_west + island_east), 0.5f * (island_south + island_north)};
  m->zoom = 360 * 6;
  m->update_scales(-0.78f, -0.78f, 0.4f, 0.78f);
  return m;
}

void BM_ChartContours(benchmark::State& state) {
  std::vector<std::int16_t> heights = island_heights();
  if (heights.empty()) {
    state.SkipWithError("no island grid in the program folder");
    return;
  }
  const elevation_grid grid{heights.data(), island_rows, island_cols, island_west, island_east, island_south,
                            island_north, -90};
  g_nav_scene.elevations = [&grid](elevation_grid& g) {
    g = grid;
    return true;
  };
  auto m = island_chart();
  const geo_box v = m->view_bounds();
  for (auto _ : state) {
    m->build_contours(m->pad_left(), m->pad_bottom(), m->pad_right(), m->pad_top(), v.west, v.south, v.east,
                      v.north, true);
    benchmark::DoNotOptimize(m->contour_vertex_count);
  }
  state.counters["points"] = static_cast<double>(m->contour_vertex_count);
  g_nav_scene.elevations = nullptr;
}
BENCHMARK(BM_ChartContours)->Unit(benchmark::kMicrosecond);

void BM_ChartLayers(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  g_draw_2d.create_fonts();
  std::vector<std::int16_t> heights = island_heights();
  const elevation_grid grid{heights.data(), island_rows, island_cols, island_west, island_east, island_south,
                            island_north, -90};
  g_nav_scene.elevations = [&grid, &heights](elevation_grid& g) {
    g = grid;
    return !heights.empty();
  };
  scene_proxie& w = g_scene_proxie;
  // 23 vessels round the island, each with a full long track and a route of every waypoint.
  std::vector<std::unique_ptr<vehicle>> boats;
  std::vector<vehicle*> table;
  for (int i = 0; i < 23; ++i) {
    auto v = std::make_unique<vehicle>();
    create_frame(nullptr, v->mass_frame, "mass_frame");
    create_frame(v->mass_frame, v->body_frame, "body_frame");
    float x = 0, z = 0;
    const float east = island_west + 0.005f * static_cast<float>(i), north = island_south + 0.004f * static_cast<float>(i);
    w.geo_to_world(east, north, x, z);
    v->mass_frame->set_position(x, 0, z);
    v->mass_frame->update_world();
    v->body_frame->box_min = {-2, -1, -6};
    v->body_frame->box_max = {2, 3, 6};
    v->heading = 0.1f * static_cast<float>(i);
    for (int k = 0; k < vehicle::history_size; ++k)
      v->long_track[static_cast<std::size_t>(k)] = {east + 1e-5f * static_cast<float>(k), north, 0};
    v->long_track_count = vehicle::history_size;
    v->wpt_count = vehicle::max_route;
    v->wpt_index = 1;
    for (int k = 0; k < vehicle::max_route; ++k) {
      v->wpt_east[k] = east + 0.001f * static_cast<float>(k % 8);
      v->wpt_north[k] = north + 0.001f * static_cast<float>(k / 8);
    }
    table.push_back(v.get());
    boats.push_back(std::move(v));
  }
  const auto saved_table = w.vehicle_table;
  w.vehicle_table = [&table] { return std::span<vehicle* const>(table.data(), table.size()); };
  auto m = island_chart();
  m->world_view = false;
  m->grid_in_view = true;
  const geo_box v = m->view_bounds();
  m->build_contours(m->pad_left(), m->pad_bottom(), m->pad_right(), m->pad_top(), v.west, v.south, v.east, v.north,
                    true);
  int frames = 0;
  for (auto _ : state) {
    m->draw_layers(g_draw_2d);
    if (++frames % 64 == 0) bench::clear_record_log(state);
  }
  w.vehicle_table = saved_table;
  g_nav_scene.elevations = nullptr;
  for (auto& b : boats) delete_frame(b->mass_frame);
  g_app.device.reset();
}
BENCHMARK(BM_ChartLayers)->Unit(benchmark::kMicrosecond);

// The program started from a folder of the bench's own that shows the runtime folder's content,
// so that the settings it writes at the end touch nothing there.
struct started_program {
  fs::path folder, saved_folder = fs::current_path();
  bool started = false;
  std::int32_t now = 100000;

  started_program() {
    const fs::path runtime = QUELMAR_RUNTIME_DIR;
    folder = fs::temp_directory_path() / ("quelmar_chart_bench_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& e : fs::directory_iterator(runtime)) {
      const std::string name = e.path().filename().string();
      if (name != "qmr.ini" && name != "Logfile.txt" && name != "quelmar") fs::create_symlink(e.path(), folder / name);
    }
    fs::current_path(folder);
    g_app.log_file_name.clear();
    if (!platform::init_windows(platform::window_backend::sdl)) return;
    platform::register_window_class("Quelmar", main_wnd_proc, 0);
    g_app.main_window = platform::create_window("Quelmar", "Quelmar", platform::style_overlapped_window, 0, 0, 640, 480);
    if (!g_app.main_window) return;
    g_scene_proxie.clock_source = [this] { return now; };
    if (!g_scene.start()) return;
    platform::show_window(g_app.main_window, platform::show_command::show);
    g_scene.resume_last_position();
    started = true;
  }
  ~started_program() {
    if (started) g_scene.shutdown();
    std::error_code ec;
    fs::current_path(saved_folder, ec);
    fs::remove_all(folder, ec);
  }
};

void BM_ChartPicture(benchmark::State& state) {
  started_program program;
  if (!program.started) {
    state.SkipWithError("the program did not start (no display?)");
    return;
  }
  for (int i = 0; i < 5; ++i) {
    program.now += 40;
    g_scene.frame_move();
    g_scene.render();
  }
  scene_proxie& w = g_scene_proxie;
  // The bay south of the island, 2 km across.
  float x = 0, z = 0;
  w.geo_to_world(-40.07f, 35.01f, x, z);
  naval_map& m = g_naval_map_root;
  // The first picture once the situation is loaded, on its own: the programs it draws with and
  // the textures it reads are meant to be ready by then (first_ms), so that no frame carries
  // their cost; the timed pictures follow.
  const double first0 = bench::process_seconds();
  const auto wall0 = std::chrono::steady_clock::now();
  m.render_picture(x, w.origin_y + 5000, z, 1000, picture_photographic, 0);
  glFinish();
  const double first_cpu = bench::process_seconds() - first0;
  const double first_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = bench::process_seconds();
    m.render_picture(x, w.origin_y + 5000, z, 1000, picture_photographic, 0);
    glFinish();  // the GL work charged to the picture
    cpu += bench::process_seconds() - c0;
  }
  state.counters["process_ms"] = benchmark::Counter(1000 * cpu / static_cast<double>(state.iterations()));
  state.counters["first_ms"] = benchmark::Counter(1000 * first_wall);
  state.counters["first_process_ms"] = benchmark::Counter(1000 * first_cpu);
}
BENCHMARK(BM_ChartPicture)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
