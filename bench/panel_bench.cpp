// The paced panel update at its heaviest: a full panel of 128 instruments, a mix of the analog,
// switch and radio laws with four needles each, every frame in view, bound to a vehicle, and the
// world clock 31 ms on each time so every call updates. Goal: under 100 us an update.
#include <benchmark/benchmark.h>

#include "panels/instrument.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Gauges, levers, lamps, a compass card, the hand compass's sail laws and radios.
constexpr int mix[] = {8, 1, 4, 9, 10, 11, 12, 13, 17, 19, 30, 33, 36, 41, 44, 50,
                       53, 60, 64, 70, 72, 80, 84, 89, 93, 15, 16, 23, 25, 26, 28, 29};

void build(panel& p) {
  create_frame(nullptr, p.panel_frame, "panel");
  for (int k = 0; k < panel::max_instruments; ++k) {
    auto* in = new instrument;
    in->type = mix[k % static_cast<int>(std::size(mix))];
    in->panel = &p;
    in->tuned_navaid = k % 2;
    create_frame(p.panel_frame, in->instrument_frame, "gauge");
    in->instrument_frame->set_position(0.01f * static_cast<float>(k), 0, 0);
    for (int i = 0; i < 4; ++i) {
      auto* n = new needle;
      n->min_value = 0;
      n->max_value = 100;
      n->min_angle = 0;
      n->max_angle = -4.7f;
      n->gain = -0.047f;
      create_frame(in->instrument_frame, n->needle_frame, "needle_frame");
      in->needles[i] = n;
      in->needle_count = i + 1;
    }
    p.instruments[p.instrument_count++] = in;
  }
}

void BM_PanelFrameMove(benchmark::State& state) {
  scene_proxie& w = g_scene_proxie;
  w.navaid_count = 2;
  w.navaids[0] = navaid{2, "VOR", 0.01f, 0.02f, 0, 90, 113.1f, 50000};
  w.navaids[1] = navaid{3, "ILS", 0.02f, 0.01f, 0, 45, 110.3f, 50000};
  vehicle v;
  v.speed = 42;
  v.rpm = 2300;
  v.throttle = 0.6f;
  v.engine_on = 1;
  v.heading = 0.7f;
  panel p;
  build(p);
  v.bind_panel_values(p.bindings);
  for (auto _ : state) {
    w.now_ms += 31;
    p.frame_move();
    benchmark::DoNotOptimize(p.instruments[0]->needles[0]->angle);
  }
  state.counters["instruments"] = p.instrument_count;
  p.unload();
  w.navaid_count = 0;
}
BENCHMARK(BM_PanelFrameMove)->Unit(benchmark::kMicrosecond);

}  // namespace
