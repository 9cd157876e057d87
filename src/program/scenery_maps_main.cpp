// quelmar-scenery-maps: the map pictures, runway list and beacon list of a bundled scenery, made at
// build time by the program's own terrain and object readers (the ones a first start of the
// scenery runs), so that the situation maps show the scenery before it was ever started.
//   quelmar-scenery-maps <program folder> <scenery name>
// Writes topo.bmp, map.jpg, topo.jpg and done.txt's maps line, runways.txt and beacons.txt in the
// scenery's folder; the pictures need a GL device (without one the program makes them at the
// scenery's first start). The exit code is 0 when all of them were written.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "program/offscreen_device.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quelmar-scenery-maps <program folder> <scenery name>\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::current_path(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "quelmar-scenery-maps: no program folder %s\n", argv[1]);
    return 1;
  }
  scene_proxie& world = g_scene_proxie;
  scene& s = g_scene;
  world.scenery_name = argv[2];
  const std::string folder = "scenery\\" + world.scenery_name + "\\";
  if (!s.terrain.import_elevations(true)) {
    std::fprintf(stderr, "quelmar-scenery-maps: no elevations for %s\n%s", argv[2], g_app.log_text.c_str());
    return 1;
  }
  if (open_offscreen_device("scenery_maps", 64)) {
    s.terrain.generate_maps();
    close_offscreen_device();
  }
  // The objects' places go from the grid back to degrees as the running world's do.
  world.grid_to_geo_query = [&s](float x, float z, float* east, float* north) { s.terrain.grid_to_geo(x, z, east, north); };
  bool made = s.read_placement_file("objects.txt", false);
  world.grid_to_geo_query = nullptr;
  s.write_runways();
  s.write_beacons();
  for (const char* file : {"map.jpg", "topo.jpg", "runways.txt", "beacons.txt"}) {
    std::string path = folder + file;
    if (!g_file_util.file_exists(path)) made = false;
  }
  if (!g_app.log_text.empty()) std::fprintf(stderr, "%s", g_app.log_text.c_str());
  std::printf("quelmar-scenery-maps: %s %s\n", argv[2], made ? "made" : "not made");
  return made ? 0 : 1;
}
