// One drawing of the in-simulation scenery map on the record device with full lists (1024
// titles, locations and runways, 8192 beacons) spread over a scenery of a degree: at the
// starting zoom, where the culling leaves out nearly all of them, and at zoom 1, where the whole
// world shows and every entry is drawn.
// Goals: under 0.3 ms at the starting zoom, under 5 ms at zoom 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "dialogs/maps/scenery_maps.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

// A scenery folder "Full" in a fresh working folder, its lists at their capacities.
bool write_full_scenery(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::create_directories(root / "scenery" / "Full", ec);
  if (ec) return false;
  std::string titles, locations, runways, beacons;
  char line[128];
  for (int i = 0; i < scenery_map::list_capacity; ++i) {
    const double e = 10.001 + (i % 32) / 32.0, n = 20.001 + (i / 32) / 32.0;
    std::snprintf(line, sizeof line, "%f %f Title %d\n", e, n, i);
    titles += line;
    std::snprintf(line, sizeof line, "%f %f 0\n", e + 0.01, n);
    locations += line;
    std::snprintf(line, sizeof line, "%f %f 0.5 1500\n", e, n + 0.01);
    runways += line;
  }
  for (int i = 0; i < scenery_map::beacon_capacity; ++i) {
    std::snprintf(line, sizeof line, "%f\t%f\t%d\tFF00FF00\n", 10.001 + (i % 128) / 128.0, 20.001 + (i / 128) / 128.0,
                  i % 4);
    beacons += line;
  }
  const auto put = [&](const char* name, const std::string& text) {
    std::FILE* f = std::fopen((root / "scenery" / "Full" / name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
  };
  return put("titles.txt", titles) && put("locations.txt", locations) && put("runways.txt", runways) &&
         put("beacons.txt", beacons);
}

void scenery_map_draw(benchmark::State& state) {
  const std::filesystem::path saved = std::filesystem::current_path();
  char folder[] = "/tmp/quelmar_map_bench_XXXXXX";
  if (!::mkdtemp(folder) || !write_full_scenery(folder)) {
    state.SkipWithError("no working folder");
    return;
  }
  std::filesystem::current_path(folder);
  platform::forget_listings();
  if (!bench::record_device(state)) return;
  g_draw_2d.restore_device_objects();
  scene_proxie& w = g_scene_proxie;
  w.scenery_count = 1;
  std::snprintf(w.scenery_names[0], scene_proxie::index_name_size, "Full");
  w.scenery_left[0] = 10;
  w.scenery_lower[0] = 20;
  w.scenery_right[0] = 11;
  w.scenery_upper[0] = 21;
  w.scenery_order[0] = 0;
  w.camera_east = 10.5f;
  w.camera_north = 20.5f;
  g_situation.map_scale = static_cast<float>(state.range(0));
  g_gui.style = style_menu_bar;
  g_gui.open_child(scenery_map_window_proc, 0);
  gui_window* map = g_gui.find_child_by_callback(scenery_map_window_proc);
  const scenery_map_lists& lists = scenery_map_window_lists();
  if (!map || lists.beacon_count != scenery_map::beacon_capacity || lists.title_count != scenery_map::list_capacity) {
    state.SkipWithError("the map did not load its lists");
  } else {
    for (auto _ : state) {
      map->dirty = true;
      map->draw();
      bench::clear_record_log(state);
    }
  }
  g_gui.clear();
  bench::release_overlay_pictures();
  g_app.device.reset();
  w.scenery_count = 0;
  std::filesystem::current_path(saved);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(scenery_map_draw)->Arg(6000)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
