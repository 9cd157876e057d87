// One frame of the histories for 23 vehicles: vehicle::record for vehicles that are simulated,
// vehicle::play_replay for vehicles playing their replay and vehicle::play_network for vehicles
// driven by peers, each timed for all 23 at once. The histories start full, so the drop of the
// 200 oldest entries comes round every 200 entries. Goal: under 20 us a frame for each.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int vehicle_count = 23;

struct fleet {
  std::vector<std::unique_ptr<vehicle>> vehicles;
  fleet() {
    for (int i = 0; i < vehicle_count; ++i) {
      auto v = std::make_unique<vehicle>();
      create_frame(nullptr, v->mass_frame, "mass_frame");
      create_frame(v->mass_frame, v->body_frame, "body_frame");
      create_frame(v->body_frame, v->view_frame, "view_frame");
      v->mass_frame->set_position(100.0f * static_cast<float>(i), 0, 0);
      v->type = vehicle_type::boat;
      v->has_sails = i % 3 == 0;
      v->twin_engines = i % 3 == 1;
      // Full histories 200 ms apart, as a long recording leaves them.
      for (int k = 0; k < 9400; ++k) {
        replay_record& r = v->replay[k];
        r.time = 200 * k;
        r.position = {100.0f * static_cast<float>(i) + static_cast<float>(k), 0, 0};
        r.velocity = {5, 0, 0};
        v->track[k] = r.position;
        v->long_track[k] = {0.001f * static_cast<float>(k), 0, 0};
      }
      v->replay_count = v->track_count = v->long_track_count = 9400;
      vehicles.push_back(std::move(v));
    }
  }
};

// The world's clock advanced by one 10 ms frame.
struct frame_clock {
  std::int32_t saved_now = g_scene_proxie.now_ms;
  float saved_sim = g_scene_proxie.sim_seconds;
  frame_clock() {
    g_scene_proxie.now_ms = 0;
    g_scene_proxie.sim_seconds = 0.01f;
    g_scene_proxie.frame_seconds = 0.01f;
  }
  ~frame_clock() {
    g_scene_proxie.now_ms = saved_now;
    g_scene_proxie.sim_seconds = saved_sim;
  }
  void tick() { g_scene_proxie.now_ms += 10; }
};

void BM_RecordFrame(benchmark::State& state) {
  fleet f;
  frame_clock clock;
  for (auto _ : state) {
    clock.tick();
    for (auto& v : f.vehicles) v->record();
  }
  benchmark::DoNotOptimize(f.vehicles[0]->replay_count);
}
BENCHMARK(BM_RecordFrame);

void BM_PlayReplayFrame(benchmark::State& state) {
  fleet f;
  frame_clock clock;
  for (auto& v : f.vehicles) {
    v->replay_playing = v->replay_loaded = v->replay_loop = 1;
    v->replay_index = 0;
    v->replay_clock = 0;
  }
  for (auto _ : state) {
    for (auto& v : f.vehicles) v->play_replay();
  }
  benchmark::DoNotOptimize(f.vehicles[0]->mass_frame->get_x());
}
BENCHMARK(BM_PlayReplayFrame);

void BM_PlayNetworkFrame(benchmark::State& state) {
  fleet f;
  frame_clock clock;
  std::int32_t sent = 1000;
  for (auto& v : f.vehicles)
    for (int k = 0; k < 6; ++k) v->receive_state_message(v->replay[k], 7, "peer");
  int frame = 0;
  for (auto _ : state) {
    clock.tick();
    // A record arrives every 20th frame, as at a record period of 200 ms.
    if (++frame % 20 == 0) {
      sent += 200;
      for (auto& v : f.vehicles) {
        replay_record r = v->replay[frame / 20 % 9000];
        r.time = sent;
        v->receive_state_message(r, 7, "peer");
      }
    }
    for (auto& v : f.vehicles) v->play_network();
  }
  benchmark::DoNotOptimize(f.vehicles[0]->mass_frame->get_x());
}
BENCHMARK(BM_PlayNetworkFrame);

}  // namespace
