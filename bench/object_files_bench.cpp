// The scenery's object files written whole: objects.txt of 100,000 user instances outside the
// loaded area (each its stored line; goal: under 300 ms) and tile_objects.txt of 1,048,576
// generated instances of 64 types (goal: under 1.5 s), each formed in memory and replacing the
// file in one step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

// The scene's tables filled with `generated` instances of 64 types, then `user` more; the run
// writes into a folder of its own and puts the tables back empty.
class object_tables {
 public:
  object_tables(int generated, int user) {
    std::filesystem::create_directories(folder_ / "scenery" / "bench");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    saved_scenery_ = g_scene_proxie.scenery_name;
    g_scene_proxie.scenery_name = "bench";
    scene& s = g_scene;
    s.model_count = 64;
    for (int t = 0; t < 64; ++t) {
      s.model_names[static_cast<std::size_t>(t)] = "common\\tree_" + std::to_string(t) + ".x";
      s.model_params[static_cast<std::size_t>(t)] = {0, 0.5f, 1, 1, 1, 1};
    }
    for (int i = 0; i < generated + user; ++i) {
      const auto k = static_cast<std::size_t>(i);
      s.instance_types[k] = i % 64;
      s.instance_frames[k] = nullptr;
      instance_record& r = s.instances[k];
      r.east = 12.5f * static_cast<float>(i % 4096);
      r.north = 7.25f * static_cast<float>(i / 4096);
      r.values[0] = 10 + 1e-5f * static_cast<float>(i % 1000);
      r.values[1] = 40 + 1e-5f * static_cast<float>(i / 1000);
      for (int v = 2; v < 7; ++v) r.values[v] = 1.5f;
    }
    s.instance_count = generated + user;
    s.file_instance_count = generated;
  }
  ~object_tables() {
    scene& s = g_scene;
    s.model_count = 0;
    s.instance_count = 0;
    s.file_instance_count = 0;
    g_scene_proxie.scenery_name = saved_scenery_;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path folder_ = std::filesystem::temp_directory_path() / "quelmar_object_files_bench";
  std::filesystem::path previous_;
  std::string saved_scenery_;
};

void objects_txt_100k(benchmark::State& state) {
  object_tables tables(0, 100000);
  for (auto _ : state) {
    if (!g_scene.save_user_objects()) state.SkipWithError("objects.txt not written");
  }
}
BENCHMARK(objects_txt_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void tile_objects_txt_1m(benchmark::State& state) {
  object_tables tables(1048576, 0);
  for (auto _ : state) {
    if (!g_scene.save_generated_objects()) state.SkipWithError("tile_objects.txt not written");
  }
}
BENCHMARK(tile_objects_txt_1m)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
