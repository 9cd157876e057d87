// libFuzzer entry point for the object-file reader, followed by a placement file of the same
// text so that the placement reader meets the types the object file left.
#include "scenery_files_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scenery_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (scenery_fuzz::write({"tile_objects.txt"}, data, size) && g_scene.read_object_file("tile_objects.txt"))
    g_scene.read_placement_file("tile_objects.txt", false);
  scenery_fuzz::reset();
  return 0;
}
