// Vehicles in the scene. Loading the launch: one vehicle::load of the bundled sample "launch" from
// the laid-out program folder on the record device, every file of its folder read and its models
// loaded, after a first load that filled the folder listings (the caches a running program has).
// Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "platform/gfx/device.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace {

void BM_LoadTheLaunch(benchmark::State& state) {
  auto adapter = gfx::create_adapter(gfx::backend::record);
  gfx::present_params p;
  p.back_buffer_width = 640;
  p.back_buffer_height = 480;
  if (!adapter || adapter->create_device(p, 0, g_app.device) != gfx::ok) {
    state.SkipWithError("no record device");
    return;
  }
  const std::filesystem::path saved_folder = std::filesystem::current_path();
  std::error_code ec;
  std::filesystem::current_path(QUELMAR_RUNTIME_DIR, ec);
  platform::forget_listings();
  frame* managed = nullptr;
  create_frame(nullptr, managed, "managed");
  frame** saved_managed = g_scene_proxie.managed_group;
  g_scene_proxie.managed_group = &managed;
  {
    auto warm = std::make_unique<vehicle>();
    if (ec || !warm->load("launch", 0)) {
      state.SkipWithError(("the launch does not load from " + std::string(QUELMAR_RUNTIME_DIR)).c_str());
    } else {
      for (auto _ : state) {
        auto v = std::make_unique<vehicle>();
        benchmark::DoNotOptimize(v->load("launch", 1));
        state.PauseTiming();
        v.reset();
        g_app.log_text.clear();
        state.ResumeTiming();
      }
    }
  }
  g_scene_proxie.managed_group = saved_managed;
  delete_frame(managed);
  std::filesystem::current_path(saved_folder, ec);
  platform::forget_listings();
  g_app.clear_texture_cache();
  g_app.device.reset();
}
BENCHMARK(BM_LoadTheLaunch)->Unit(benchmark::kMillisecond);

}  // namespace
