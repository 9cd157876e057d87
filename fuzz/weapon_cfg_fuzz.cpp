// libFuzzer entry point for the weapon.cfg reader and the weapon built from it: see
// weapon_cfg_exercise.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/d3d_app.h"
#include "weapon_cfg_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  weapon_cfg_fuzz::exercise(std::vector<std::uint8_t>(data, data + size));
  g_app.log_text.clear();
  return 0;
}
