// libFuzzer entry point for the game message decoders, a received vehicle state's playback and
// the scene's applying of each message: see game_message_exercise.h.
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
  // One scene for the whole run (a scene is large); it lives until the process ends.
  static auto* const fixture = new game_message_fuzz::apply_fixture;
  game_message_fuzz::exercise(std::vector<std::uint8_t>(data, data + size), *fixture);
  g_app.log_text.clear();
  return 0;
}
