// libFuzzer entry point for an animal type's animal.cfg reader: see animal_cfg_exercise.h.
#include <cstddef>
#include <cstdint>

#include "animal_cfg_exercise.h"
#include "app/d3d_app.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  animal_cfg_fuzz::exercise(data, size);
  g_app.log_text.clear();
  return 0;
}
