// libFuzzer entry point for the panel.cfg reader: see panel_files_exercise.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/d3d_app.h"
#include "panel_files_exercise.h"

// Aborts when the panel.cfg read, write and reread returns a non-empty description of a
// difference, so that libFuzzer reports the input as a crash.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using panel_files_fuzz::target;
  if (!panel_files_fuzz::exercise(target::panel_cfg, std::vector<std::uint8_t>(data, data + size)).empty())
    std::abort();
  // The log text is global and would otherwise carry over into the next input.
  g_app.log_text.clear();
  return 0;
}
