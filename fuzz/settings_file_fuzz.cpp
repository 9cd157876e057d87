// libFuzzer entry point for the settings file "qmr.ini": the input is read by the early reader
// and by the full one, with its input lists.
#include "scenery_files_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scenery_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scenery_fuzz::exercise_settings(g_scene, data, size);
  scenery_fuzz::reset();
  return 0;
}
