// libFuzzer entry point for the placement-file reader: the input is the top-level file and the
// groups "g.txt" and "abs_g.txt" at once, so that group lines nest and refer back to open files.
#include "scenery_files_exercise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scenery_fuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (scenery_fuzz::write({"objects.txt", "g.txt", "abs_g.txt"}, data, size)) {
    g_scene.read_placement_file("objects.txt", false);
    // A read that starts at a group placed by the next (unwritten) slots.
    g_scene.read_placement_file("g.txt", true);
  }
  scenery_fuzz::reset();
  return 0;
}
