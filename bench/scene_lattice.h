// The ground view with full lists, shared by the benchmarks of the scene and of the weapons' hits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace bench {

// The ground view with full lists: 10,000 placed copies of a shared model in the anchor cells
// and 500 effects, on a clock the benchmark advances. The terrain and the sky are left out. The
// model is a plain frame, or the mesh of `model_file` (read from the working folder, which needs
// a device) where hit tests must meet faces.
struct full_lists {
  static constexpr int placed = 10000;
  static constexpr int effect_count = 500;
  std::unique_ptr<scene> s = std::make_unique<scene>();
  std::int32_t now = 1000;
  int built = 0;

  explicit full_lists(const char* model_file = nullptr) {
    scene_proxie& w = g_scene_proxie;
    w.clock_source = [this] { return now; };
    w.origin_x = w.origin_y = w.origin_z = 0;
    s->reset_frame_lists(true);
    s->main_camera.set_position(0, 100, 0);
    s->frame_steps = {};
    g_app.below_high_alt = g_app.below_objects_alt = true;
    g_app.in_menu = g_app.paused = false;
    s->model_names[0] = model_file ? model_file : "bench_tree.x";
    s->model_params[0] = {0, 0, 1, 1, 1, 1};
    s->model_count = 1;
    if (!model_file) {
      frame* model = nullptr;
      create_frame(nullptr, model, "bench_tree.x");
      model->owned = false;
      s->model_frames[0] = model;
    }
    // A 100 x 100 lattice over the middle of the grid, off every cell border (cells hold the
    // instances strictly inside them).
    const float side = 0.9f * s->size_anchor * static_cast<float>(s->num_anchors);
    for (int m = 0; m < placed; ++m) {
      instance_record& r = s->instances[static_cast<std::size_t>(m)];
      r.east = (static_cast<float>(m % 100) + 0.5f) * side / 100 - side / 2;
      r.north = (static_cast<float>(m / 100) + 0.5f) * side / 100 - side / 2;
      r.values[2] = 0;
      r.values[3] = 0;
      r.values[4] = r.values[5] = r.values[6] = 1;
      s->instance_types[static_cast<std::size_t>(m)] = 0;
    }
    s->instance_count = s->file_instance_count = placed;
    s->update_object_instances(true);
    for (int i = 0; i < effect_count; ++i) {
      frame* f = nullptr;
      create_frame(s->effects, f, ("effect" + std::to_string(i)).c_str());
      f->set_position(static_cast<float>(i % 50) * 10, 0, static_cast<float>(i / 50) * 10);
      if (i % 25 == 0) f->type = frame::type_array;
    }
    s->frame_move();
    for (frame* f : s->instance_frames)
      if (f) ++built;
  }
  ~full_lists() {
    s->clear(true);
    g_scene_proxie.clock_source = tick_count;
  }
};

}  // namespace bench
