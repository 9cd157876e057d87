// libFuzzer entry point: the input as an older vehicle's configuration and picture, then
// the folder imported.
#include "older_import_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  older_import_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  older_import_fuzz::exercise_older_vehicle(data, size);
  older_import_fuzz::reset();
  return 0;
}
