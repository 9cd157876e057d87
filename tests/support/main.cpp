// Test entry: every test runs without sound hardware and in the C locale.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/d3d_app.h"

// System libraries (the software GL driver) are unloaded at exit before the leak checker runs,
// which leaves their allocations without a module name to suppress by. Keep them loaded.
extern "C" int dlclose(void*) { return 0; }

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The program writes its log at exit; tests must not leave one behind.
  g_app.log_file_name.clear();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
