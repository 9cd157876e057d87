// libFuzzer entry point for the terrain's files: the input is at once the elevation header, the
// texture table ("scenery.txt") and the texture map ("txt.bmp") of the scenery.
#include "scenery_files_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scenery_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scenery_fuzz::exercise_terrain_files(g_scene.terrain, data, size);
  scenery_fuzz::reset();
  return 0;
}
