// libFuzzer entry point for the scene's instancing of one scenery object type: a name and five
// numbers, placed and stepped.
#include "scenery_files_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scenery_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!scenery_fuzz::exercise_scenery_object(g_scene, data, size)) std::abort();
  scenery_fuzz::reset();
  return 0;
}
