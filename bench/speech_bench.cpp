// Speech in the frame: scene::frame_move of a scene whose 24 vehicle slots all hold scripted
// vehicles that print a 127-character text every frame (64 prints, then a restart), spoken by
// espeak-ng into an open sound output (OpenAL; ALSOFT_DRIVERS=null needs no sound card). The
// vehicles are bare records whose step runs their script alone, so that the figure is what the
// prints cost the frame. Goal: under 1 ms a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/speech.h"
#include "bench_support.h"
#include "platform/audio.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

// A print keeps the blank after the word and 126 characters more: 127, its longest.
std::string print_line() {
  std::string text = "print";
  while (text.size() < 6 + 126) text += " Kestrel patrol passing the harbour light heading west at twelve knots";
  return text.substr(0, 6 + 126) + "\n";
}

std::string printing_script() {
  std::string text;
  for (int i = 0; i < script::max_prints; ++i) text += print_line();
  return text + "restart\n";
}

void BM_FrameMoveWithTwentyFourPrintingScripts(benchmark::State& state) {
  bench::runtime_world world(state);
  if (!world.ok) return;
  if (!platform::open_audio(platform::audio_backend::openal)) {
    state.SkipWithError("no sound output (set ALSOFT_DRIVERS=null)");
    return;
  }
  g_speech.backend = platform::speech_backend::espeak;
  if (!g_speech.init()) {
    state.SkipWithError("espeak-ng does not start");
    platform::close_audio();
    return;
  }
  scene_proxie& w = g_scene_proxie;
  std::int32_t now = 100000;
  const auto saved_clock = w.clock_source;
  const bool saved_menu = g_app.in_menu, saved_paused = g_app.paused;
  const vehicle_operations saved_ops = g_vehicle_operations;
  w.clock_source = [&now] { return now; };
  g_app.in_menu = g_app.paused = false;
  g_vehicle_operations.step = [](vehicle& v) { v.script_record->step(v); };
  {
    auto s = std::make_unique<scene>();
    s->reset_frame_lists(true);
    s->frame_steps = {};
    w.managed_group = &s->managed;
    std::vector<std::unique_ptr<vehicle>> fleet;
    const std::string text = printing_script();
    for (int i = 0; i < scene::max_vehicles; ++i) {
      auto v = std::make_unique<vehicle>();
      create_frame(nullptr, v->mass_frame, "mass_frame");
      create_frame(v->mass_frame, v->body_frame, "body_frame");
      v->mass_frame->set_position(static_cast<float>(i) * 60, 0, 0);
      v->script_record->load_text("print.txt", text);
      s->vehicles[static_cast<std::size_t>(i)] = v.get();
      fleet.push_back(std::move(v));
    }
    s->vehicle_count = scene::max_vehicles;
    s->frame_move();
    for (auto _ : state) {
      now += 16;
      s->frame_move();
    }
    state.counters["vehicles"] = s->vehicle_count;
    state.counters["prints_per_frame"] = static_cast<double>(s->vehicle_count) * script::max_prints / (script::max_prints + 1);
    s->vehicle_count = 0;
    s->vehicles.fill(nullptr);
    fleet.clear();
    s->clear(true);
    w.managed_group = &world.managed;
  }
  g_speech.release();
  platform::close_audio();
  g_vehicle_operations = saved_ops;
  w.clock_source = saved_clock;
  g_app.in_menu = saved_menu;
  g_app.paused = saved_paused;
}
BENCHMARK(BM_FrameMoveWithTwentyFourPrintingScripts)->Unit(benchmark::kMillisecond);

}  // namespace
