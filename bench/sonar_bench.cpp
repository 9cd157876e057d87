// The echo sounder's and the sonar's work:
// - history_column: one history step (the echo searches over twenty animals and three vessels,
//   the scroll, the new column and its upload) on the record back end; goal under 100 us;
// - page_draw/<mode>: one draw of each sonar page with its texts, scales and colour bar on the
//   record back end; goal under 0.5 ms;
// - picture_over_the_bay/<view>: the sonar picture of the forward, 2D and 3D views rendered on
//   the GL device from the launch in the bundled bay, its GL work finished inside; the program
//   renders it at most five times a second: goal under 25 ms.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "bay_scene.h"
#include "bench_support.h"
#include "gui/draw_2d.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_sonar.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// A free camera over 40 m of water with twenty animals and three vessels below it.
struct sounding_world {
  camera cam;
  frame objects, anchors;
  std::vector<std::unique_ptr<vehicle>> vessels;
  std::vector<vehicle*> table;
  nav_scene saved = g_nav_scene;

  sounding_world() {
    scene_proxie& w = g_scene_proxie;
    g_nav_scene = {};
    g_nav_scene.main_camera = [this] { return &cam; };
    g_nav_scene.groups = [this] {
      nav_groups g;
      g.anchors = &anchors;
      g.objects = &objects;
      return g;
    };
    w.terrain_query = [](float, float) { return -40.0f; };
    for (int i = 0; i < 20; ++i) {
      frame* a = nullptr;
      create_frame(&objects, a, "animal");
      a->type = frame::type_animal;
      a->set_position(0.2f * static_cast<float>(i % 5), -5.0f - static_cast<float>(i), 0.3f * static_cast<float>(i / 5));
      a->radius = 2;
    }
    for (int i = 0; i < 3; ++i) {
      vessels.push_back(std::make_unique<vehicle>());
      frame* m = nullptr;
      create_frame(nullptr, m, "mass_frame");
      vessels.back()->mass_frame = m;
      create_frame(m, vessels.back()->body_frame, "body_frame");
      m->set_position(static_cast<float>(30 * i), -10, 0);
      table.push_back(vessels.back().get());
    }
    w.vehicle_table = [this] { return std::span<vehicle* const>(table); };
  }
  ~sounding_world() {
    g_scene_proxie.vehicle_table = nullptr;
    g_scene_proxie.terrain_query = nullptr;
    g_nav_scene = saved;
  }
};

void history_column(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  {
    sounding_world world;
    auto sonar = std::make_unique<naval_sonar>();
    for (auto _ : state) {
      g_scene_proxie.now_ms += 51;
      sonar->update_history();
    }
    state.counters["echoes"] = sonar->num_hard + sonar->num_soft;
  }
  g_app.device.reset();
}
BENCHMARK(history_column)->Unit(benchmark::kMicrosecond);

void page_draw(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  g_draw_2d.create_fonts();
  {
    sounding_world world;
    gui_window w;
    w.set_callback(sonar_window_proc);
    naval_sonar& s = naval_sonar_of(&w);
    s.mode = static_cast<int>(state.range(0));
    g_scene_proxie.now_ms += 1000;
    s.update_history();
    int draws = 0;
    for (auto _ : state) {
      s.draw_page();
      if (++draws % 64 == 0) bench::clear_record_log(state);
    }
    w.close();
  }
  g_app.device.reset();
}
BENCHMARK(page_draw)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

bench::bay_scene* g_bay = nullptr;

void shut_down_bay() {
  delete g_bay;
  g_bay = nullptr;
}

void picture_over_the_bay(benchmark::State& state) {
  if (!g_bay) {
    g_bay = new bench::bay_scene("sonar_bench", 640, 480);
    std::atexit(shut_down_bay);
    if (g_bay->started)
      for (int i = 0; i < 10; ++i) g_bay->frame(40);
  }
  if (!g_bay->started || !g_scene.current_vehicle) {
    state.SkipWithError("the bay could not be started (no display or no GL device)");
    return;
  }
  naval_sonar& s = g_naval_sonar_child;
  s.instance = 1;
  s.take_own_data();
  s.choose_depth();
  const int view = static_cast<int>(state.range(0));
  for (auto _ : state) {
    s.render_picture(s.own_x, s.own_y, s.own_z, s.range_m, s.depth_m, -s.own_heading, view);
    glFinish();
  }
  state.counters["depth_m"] = s.depth_m;
  state.counters["range_m"] = s.range_m;
}
BENCHMARK(picture_over_the_bay)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
