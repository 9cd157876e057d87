// libFuzzer entry point for the game message decoders and a received vehicle state: see
// game_message_exercise.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/d3d_app.h"
#include "game_message_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  game_message_fuzz::exercise(std::vector<std::uint8_t>(data, data + size));
  g_app.log_text.clear();
  return 0;
}
