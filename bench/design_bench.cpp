// Design mode's mouse work over the ground view with full lists: 10,000 placed boxes (one shared
// mesh) in the anchor cells.
//
// A click pick: the ray from the view's centre through the five picking groups, nearest hit kept
// (goal: under 2 ms). A window selection: a SHIFT rectangle over the middle quarter of the view
// offers every placed box (goal: under 2 ms). A drag step of the "Move" tool on 1024 selected
// meshes, each landing on the terrain and writing its readout (goal: under 0.5 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "design/design_drag.h"
#include "design/design_objects.h"
#include "scene/scene.h"
#include "scene_graph/mesh.h"
#include "scene_lattice.h"
#include "world/scene_proxie.h"

namespace {

// The lattice's boxes in a folder of their own on the record device, the camera `height` over the
// ground looking 45 degrees down the row of boxes at x = 90, in design mode with picking; everything the run
// changes goes back at the end.
class design_lattice {
 public:
  explicit design_lattice(benchmark::State& state, float height = 100) {
    scene_proxie& w = g_scene_proxie;
    if (!bench::record_device(state)) return;
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    std::ofstream("bench_box.x") << bench::box_x_text;
    lists_ = std::make_unique<bench::full_lists>("bench_box.x");
    // The lattice stands on the blank world's sea bed.
    const float bed = g_scene_proxie.outside_depth;
    const vec3 eye{90, bed + height, 90 - height}, at{90, bed, 90};
    view_ = mat4::look_at_lh(eye, at, {0, 1, 0});
    inverse(view_, world_);
    projection_ = mat4::perspective_fov_lh(1.0f, 4.0f / 3.0f, 1, 10000);
    w.camera_world = &world_;
    w.camera_view = &view_;
    w.camera_projection = &projection_;
    w.terrain_query = [bed](float, float) { return bed; };
    w.design_tool = design_bits::pick;
    w.clear_design_lists();
    ready_ = lists_->built == bench::full_lists::placed;
    if (!ready_) state.SkipWithError("the anchor cells are not full");
  }
  ~design_lattice() {
    scene_proxie& w = g_scene_proxie;
    w.clear_design_lists();
    lists_.reset();
    w.camera_world = saved_world_;
    w.camera_view = saved_view_;
    w.camera_projection = saved_projection_;
    w.terrain_query = saved_terrain_;
    w.design_tool = 0;
    w.status_text.clear();
    g_app.device.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  explicit operator bool() const { return ready_; }
  scene& s() { return *lists_->s; }

 private:
  const std::filesystem::path previous_ = std::filesystem::current_path();
  const std::filesystem::path folder_ = std::filesystem::temp_directory_path() / "quelmar_design_bench";
  mat4* const saved_world_ = g_scene_proxie.camera_world;
  mat4* const saved_view_ = g_scene_proxie.camera_view;
  mat4* const saved_projection_ = g_scene_proxie.camera_projection;
  const decltype(scene_proxie::terrain_query) saved_terrain_ = g_scene_proxie.terrain_query;
  std::unique_ptr<bench::full_lists> lists_;
  mat4 world_ = mat4::identity(), view_ = mat4::identity(), projection_ = mat4::identity();
  bool ready_ = false;
};

// A click in the view's centre, on the box 100 m ahead; the selection it makes is taken back,
// untimed, so that every click picks anew.
void BM_click_pick(benchmark::State& state) {
  design_lattice d(state);
  if (!d) return;
  scene_proxie& w = g_scene_proxie;
  int hits = 0;
  for (auto _ : state) {
    select_object_at(d.s(), w, 320, 240);
    state.PauseTiming();
    hits += w.selected_count();
    w.clear_selection();
    state.ResumeTiming();
  }
  state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_click_pick)->Unit(benchmark::kMicrosecond);

// A SHIFT rectangle released: over the middle quarter of the view from 100 m (argument 0), or over
// the whole view from 2000 m, where it takes in hundreds of boxes (1); the selection emptied
// untimed.
void BM_window_selection(benchmark::State& state) {
  const bool whole = state.range(0) == 1;
  design_lattice d(state, whole ? 2000 : 100);
  if (!d) return;
  scene_proxie& w = g_scene_proxie;
  mouse& m = d.s().mouse;
  m.drag_x = whole ? 0 : 160, m.drag_y = whole ? 0 : 120;
  m.drag_dx = whole ? 640 : 320, m.drag_dy = whole ? 480 : 240;
  int selected = 0;
  for (auto _ : state) {
    select_objects_in_window(d.s(), w);
    state.PauseTiming();
    selected = w.selected_count();
    w.clear_selection();
    state.ResumeTiming();
  }
  state.counters["selected"] = selected;
}
BENCHMARK(BM_window_selection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One step of the "Move" tool (the ground-following move) on 1024 selected meshes of the
// objects group, three pixels right and back by turns.
void BM_drag_1024_meshes(benchmark::State& state) {
  design_lattice d(state);
  if (!d) return;
  scene_proxie& w = g_scene_proxie;
  for (int i = 0; i < 1024; ++i) {
    mesh* m = nullptr;
    if (create_mesh(d.s().objects, m) != gfx::ok) {
      state.SkipWithError("no mesh");
      return;
    }
    m->load("bench_box.x");
    m->set_position(static_cast<float>(i % 32) * 10, g_scene_proxie.outside_depth, 50 + static_cast<float>(i / 32) * 10);
    m->camera_distance = 150;
    w.add_to_selection(m);
  }
  w.design_tool = design_bits::move_x + design_bits::move_y + design_bits::move_z;
  int step = 0;
  for (auto _ : state) {
    const int dx = (step++ & 1) ? -3 : 3;
    edit_selected_by_drag(d.s(), w, 320 + dx, 240, 320, 240);
  }
  state.counters["selected"] = w.selected_count();
}
BENCHMARK(BM_drag_1024_meshes)->Unit(benchmark::kMicrosecond);

}  // namespace
