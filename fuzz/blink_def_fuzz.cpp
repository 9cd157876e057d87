// libFuzzer entry point for the blink definition (".def") readers: see blink_def_exercise.h.
#include <cstddef>
#include <cstdint>

#include "app/d3d_app.h"
#include "blink_def_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  blink_def_fuzz::exercise(data, size);
  g_app.log_text.clear();
  return 0;
}
