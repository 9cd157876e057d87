// libFuzzer entry point for the .x reader and the loaders built on it.
#include "xfile_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  xfuzz::exercise(std::span<const std::uint8_t>(data, size));
  return 0;
}
