// libFuzzer entry point for the rewrite of vehicle.cfg's user-preferences block: any text gives
// a rewrite that keeps one block, that a second Save leaves as it is, and that Restore takes back
// to the lines before the block; the panel keys go in before the block and leave it last.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "vehicle/files/vehicle_preferences.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view cfg(reinterpret_cast<const char*>(data), size);
  const std::string block = "900.00\t\t[mass]\n1\t\t[has_engine]\n";
  const std::string kept = user_preferences_text(cfg, false, "");
  check(user_preferences_text(kept, false, "") == kept);
  const std::string saved = user_preferences_text(cfg, true, block);
  check(saved.size() >= block.size() && saved.compare(saved.size() - block.size(), block.size(), block) == 0);
  check(user_preferences_text(saved, true, block) == saved);
  check(user_preferences_text(saved, false, "") == kept);
  const std::string with_panel = insert_before_preferences(saved, "new_panel\t[panel_name]\n");
  check(user_preferences_text(with_panel, true, block) == with_panel);
  g_app.log_text.clear();
  return 0;
}
