// libFuzzer entry point for the replay file reader and the replay playback: see
// replay_file_exercise.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/d3d_app.h"
#include "replay_file_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  replay_file_fuzz::exercise(std::vector<std::uint8_t>(data, data + size));
  g_app.log_text.clear();
  return 0;
}
