// libFuzzer entry point for the scenery's list readers: the input is at once the navaid table,
// the locations, the titles, the runways, the beacons, the generated objects and the array
// table, read by the scene and by the scenery map.
#include "scenery_files_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scenery_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (scenery_fuzz::write({"navaids.txt", "locations.txt", "titles.txt", "runways.txt", "beacons.txt", "auto_objects.txt"}, data, size) &&
      platform::write_whole_file("common\\array_table.txt", text)) {
    g_scene_proxie.load_navaids();
    g_scene.read_locations_and_titles();
    g_scene.convert_generated_objects("auto_objects.txt", "tile_objects.txt");
    g_scene.apply_array_table();
    scenery_fuzz::read_map_lists();
  }
  scenery_fuzz::reset();
  return 0;
}
