// libFuzzer entry point: the input as the scenery designer's height range file and bitmaps.
#include "designer_files_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  designer_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  designer_fuzz::exercise_bitmaps(data, size);
  return 0;
}
