// libFuzzer entry point: the input as the scenery designer's tile header.
#include "designer_files_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  designer_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  designer_fuzz::exercise_header(data, size);
  return 0;
}
