// libFuzzer entry point for a router's root description: see net_text_exercise.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/d3d_app.h"
#include "net_text_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_app.log_file_name.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  net_text_fuzz::router_description(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
