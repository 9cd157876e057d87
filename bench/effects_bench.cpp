// The continuous effect nodes: one step of a 256-particle smoke, a wake, a trail, a flame and a
// floater; a smoke's draw on the record back end; and a busy scene of them all stepped and drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_support.h"
#include "effects/flame.h"
#include "effects/floater.h"
#include "effects/smoke.h"
#include "effects/trail.h"
#include "effects/wake.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

namespace {

// The world as a frame sees it: 60 frames a second, a camera 100 m south looking north.
struct bench_world {
  mat4 camera = mat4::translation(0, 5, -100);
  mat4 orientation = mat4::identity();
  bench_world() {
    scene_proxie& w = g_scene_proxie;
    w.frame_seconds = 1.0f / 60;
    w.sim_seconds = 1.0f / 60;
    w.camera_world = &camera;
    w.camera_orientation = &orientation;
    w.camera_heading_matrix = &orientation;
    w.origin_unchanged = true;
    seed_rand15(1);
  }
  ~bench_world() {
    scene_proxie& w = g_scene_proxie;
    w.camera_world = w.camera_orientation = w.camera_heading_matrix = nullptr;
  }
  // Advances the clock by one frame.
  static void tick() { g_scene_proxie.now_ms += 16; }
};

std::unique_ptr<smoke> full_smoke(const vec3& at) {
  auto s = std::make_unique<smoke>();
  s->count = smoke::capacity;
  s->set_position(at.x, at.y, at.z);
  s->setup("");
  for (int i = 0; i < 600; ++i) s->frame_move();  // every particle emitted
  return s;
}

std::unique_ptr<wake> running_wake(bool stern, float x) {
  auto w = std::make_unique<wake>();
  w->setup(stern);
  w->row_spacing = 6;
  w->half_width = 1;
  for (int i = 0; i < 1200; ++i) {  // 200 m at 10 m/s: all 25 rows
    w->set_position(x, 0, w->get_z() + 10.0f / 60);
    w->displacement = {0, 0, 10.0f / 60};
    w->update();
  }
  return w;
}

std::unique_ptr<flame> trailing_flame(float x) {
  auto f = std::make_unique<flame>();
  f->has_trail = true;
  f->setup();
  f->build_colors();
  f->set_position(x, 20, 0);
  return f;
}

std::unique_ptr<floater> buoy(float x) {
  auto f = std::make_unique<floater>();
  f->set_position(x, 0, 10);
  return f;
}

void smoke_step(benchmark::State& state) {
  bench_world world;
  auto s = full_smoke({0, 0, 0});
  for (auto _ : state) s->frame_move();
}
BENCHMARK(smoke_step);

void smoke_draw(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  auto s = full_smoke({0, 0, 0});
  for (auto _ : state) {
    s->render();
    bench::clear_record_log(state);
  }
  g_app.device.reset();
}
BENCHMARK(smoke_draw);

void wake_step(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  auto w = running_wake(true, 0);
  state.counters["rows"] = static_cast<double>(w->row_count);
  for (auto _ : state) {
    w->displacement = {0, 0, 10.0f / 60};
    w->update();
  }
  w.reset();
  g_app.device.reset();
}
BENCHMARK(wake_step);

void trail_step(benchmark::State& state) {
  bench_world world;
  trail t;
  t.setup();
  for (auto _ : state) {
    bench_world::tick();
    t.update(1);
  }
}
BENCHMARK(trail_step);

void flame_step(benchmark::State& state) {
  bench_world world;
  auto f = trailing_flame(0);
  for (auto _ : state) {
    bench_world::tick();
    f->frame_move();
  }
}
BENCHMARK(flame_step);

void floater_step(benchmark::State& state) {
  bench_world world;
  auto f = buoy(0);
  for (auto _ : state) f->frame_move();
}
BENCHMARK(floater_step);

// 20 smokes of 256, 10 flames with trails, 10 boats' four wakes and 10 floaters, stepped and
// drawn once on the record back end: the effects' share of a frame (the log is emptied between
// frames, untimed).
void busy_scene(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  {
    std::vector<std::unique_ptr<frame>> nodes;
    for (int i = 0; i < 20; ++i) nodes.push_back(full_smoke({10.0f * static_cast<float>(i), 0, 50}));
    for (int i = 0; i < 10; ++i) nodes.push_back(trailing_flame(10.0f * static_cast<float>(i)));
    for (int i = 0; i < 10; ++i)
      for (int k = 0; k < 4; ++k) nodes.push_back(running_wake(k != 0, 30.0f * static_cast<float>(i)));
    for (int i = 0; i < 10; ++i) nodes.push_back(buoy(10.0f * static_cast<float>(i)));
    for (auto _ : state) {
      bench_world::tick();
      for (auto& n : nodes) n->frame_move();
      for (auto& n : nodes) n->render();
      bench::clear_record_log(state);
    }
  }
  g_app.device.reset();
}
BENCHMARK(busy_scene);

}  // namespace
