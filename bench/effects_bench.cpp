// The effect nodes: one step of a 256-particle smoke, a wake, a trail, a flame and a floater; a
// smoke's draw on the record back end; the sprinkles' bursts, hull spray and water cannon stepped
// and drawn; and a busy scene of them all stepped and drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_support.h"
#include "effects/flame.h"
#include "effects/floater.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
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

// A smoke burst of `count` particles at the point, started and seen.
std::unique_ptr<sprinkle> started_burst(const vec3& at, int count) {
  auto s = std::make_unique<sprinkle>();
  s->set_position(at.x, at.y, at.z);
  s->count = count;
  s->energy = 400;
  s->size = 24;
  s->setup(nullptr, sprinkle_kind::smoke_burst);
  s->emit_explosion();
  s->in_view = true;
  return s;
}

// Keeps a burst going: started again once it has faded.
void keep_burning(sprinkle& s) {
  if (s.intensity < 2) s.emit_explosion();
  s.in_view = true;
}

// A bow spray at the point running north at 10 m/s, its pool full.
std::unique_ptr<sprinkle> running_spray(const vec3& at) {
  auto s = std::make_unique<sprinkle>();
  s->size = 1;
  s->emitter_gap = 2;
  s->setup(nullptr, sprinkle_kind::bow_spray);
  s->set_position(at.x, at.y, at.z);
  s->emitting = true;
  s->in_view = true;
  for (int i = 0; i < 240; ++i) {
    s->displacement = {0, 0, 10.0f / 60};
    s->frame_move();
  }
  return s;
}

// A water cannon at the point with 511 jet points high in the air and 511 splash drops above the
// last impact: the stream's fullest state, filled again before each step.
void fill_cannon(sprinkle& s) {
  s.count = sprinkle::stream_capacity;
  s.drop_count = sprinkle::stream_capacity;
  s.hit_point = {0, -100, 0};
  void* bits = nullptr;
  if (s.vertex_buffer && s.vertex_buffer->lock(0, 0, bits) >= 0) {
    auto* v = static_cast<color_vertex*>(bits);
    for (int i = 0; i < s.count; ++i) v[i] = {s.get_x(), 50 + 0.1f * static_cast<float>(i), s.get_z() + static_cast<float>(i), ~0u};
    s.vertex_buffer->unlock();
  }
  for (int j = 0; j < s.drop_count; ++j) {
    const auto k = static_cast<std::size_t>(j);
    s.position2[k] = {s.get_x(), 10, s.get_z() + 0.1f * static_cast<float>(j)};
    s.velocity2[k] = {0, 1, 0};
    s.velocity[k] = {0, 10, 30};
  }
  s.in_view = true;
}

std::unique_ptr<sprinkle> cannon(const vec3& at) {
  auto s = std::make_unique<sprinkle>();
  s->size = 0.5f;
  s->speed = 30;
  s->setup(nullptr, sprinkle_kind::water_cannon);
  s->set_position(at.x, at.y, at.z);
  fill_cannon(*s);
  return s;
}

void sprinkle_burst(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  {
    auto s = started_burst({0, 0, 50}, sprinkle::capacity);
    for (auto _ : state) {
      keep_burning(*s);
      s->frame_move();
      s->render();
      bench::clear_record_log(state);
    }
  }
  g_app.device.reset();
}
BENCHMARK(sprinkle_burst);

void sprinkle_water_cannon(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  {
    auto s = cannon({0, 0, 50});
    for (auto _ : state) {
      s->frame_move();
      s->render();
      state.PauseTiming();
      if (auto* log = dynamic_cast<gfx::record_log*>(g_app.device.get())) log->clear_log();
      fill_cannon(*s);
      state.ResumeTiming();
    }
  }
  g_app.device.reset();
}
BENCHMARK(sprinkle_water_cannon);

void sprinkle_bow_spray(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  {
    auto s = running_spray({0, 0, 50});
    state.counters["particles"] = static_cast<double>(s->count);
    for (auto _ : state) {
      s->displacement = {0, 0, 10.0f / 60};
      s->in_view = true;
      s->frame_move();
      s->render();
      bench::clear_record_log(state);
    }
  }
  g_app.device.reset();
}
BENCHMARK(sprinkle_bow_spray);

// 20 smokes of 256, 10 flames with trails, 10 boats' four wakes and 10 floaters.
std::vector<std::unique_ptr<frame>> busy_nodes() {
  std::vector<std::unique_ptr<frame>> nodes;
  for (int i = 0; i < 20; ++i) nodes.push_back(full_smoke({10.0f * static_cast<float>(i), 0, 50}));
  for (int i = 0; i < 10; ++i) nodes.push_back(trailing_flame(10.0f * static_cast<float>(i)));
  for (int i = 0; i < 10; ++i)
    for (int k = 0; k < 4; ++k) nodes.push_back(running_wake(k != 0, 30.0f * static_cast<float>(i)));
  for (int i = 0; i < 10; ++i) nodes.push_back(buoy(10.0f * static_cast<float>(i)));
  return nodes;
}

// The busy nodes stepped and drawn once on the record back end: the effects' share of a frame
// (the log is emptied between frames, untimed).
void busy_scene(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  {
    std::vector<std::unique_ptr<frame>> nodes = busy_nodes();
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

// The busy scene with 8 bursts of 255, 4 hull sprays and 2 water cannons added.
void busy_scene_with_sprinkles(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  bench_world world;
  {
    std::vector<std::unique_ptr<frame>> nodes = busy_nodes();
    std::vector<sprinkle*> bursts, sprays, cannons;
    for (int i = 0; i < 8; ++i) {
      nodes.push_back(started_burst({20.0f * static_cast<float>(i), 0, 80}, 255));
      bursts.push_back(static_cast<sprinkle*>(nodes.back().get()));
    }
    for (int i = 0; i < 4; ++i) {
      nodes.push_back(running_spray({40.0f * static_cast<float>(i), 0, 30}));
      sprays.push_back(static_cast<sprinkle*>(nodes.back().get()));
    }
    for (int i = 0; i < 2; ++i) {
      nodes.push_back(cannon({50.0f * static_cast<float>(i), 0, 60}));
      cannons.push_back(static_cast<sprinkle*>(nodes.back().get()));
    }
    for (auto _ : state) {
      bench_world::tick();
      for (sprinkle* b : bursts) keep_burning(*b);
      for (sprinkle* s : sprays) s->displacement = {0, 0, 10.0f / 60}, s->in_view = true;
      for (auto& n : nodes) n->frame_move();
      for (auto& n : nodes) n->render();
      state.PauseTiming();
      if (auto* log = dynamic_cast<gfx::record_log*>(g_app.device.get())) log->clear_log();
      for (sprinkle* c : cannons) fill_cannon(*c);
      state.ResumeTiming();
    }
  }
  g_app.device.reset();
}
BENCHMARK(busy_scene_with_sprinkles);

}  // namespace
