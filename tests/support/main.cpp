// Test entry: every test runs without sound hardware and in the C locale.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/d3d_app.h"
#include "panels/instrument_plugin_host.h"
#include "scenery/animal_plugin_host.h"
#include "support/program_links.h"
#include "support/test_state_listeners.h"

// The GL dispatch library unloads the Mesa driver, and SDL unloads D-Bus, before the leak checker
// runs: what they leave behind then has no module name to suppress by (lsan.supp). So system
// libraries stay loaded; everything else, our plug-ins among them, is unloaded for real.
extern "C" int dlclose(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map &&
      (std::strncmp(map->l_name, "/lib/", 5) == 0 || std::strncmp(map->l_name, "/usr/lib/", 9) == 0))
    return 0;
  static auto next = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
  return next(handle);
}

namespace {
// What a test's failed writes left for the window to tell is not the next test's: a box it did
// not ask for would stand over its windows.
class notices_for_the_test : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    g_app.notice_for_user.clear();
    g_app.told_files.clear();
  }
};

// The program's wiring as a suite and then each of its tests found it, put back after them: a
// test's recorder or emptied link is not the next one's (nor the program's own tests').
class links_for_the_test : public ::testing::EmptyTestEventListener {
  void OnTestSuiteStart(const ::testing::TestSuite&) override { suite_ = std::make_unique<program_links>(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override {
    if (suite_) suite_->restore();
    suite_.reset();
  }
  void OnTestStart(const ::testing::TestInfo&) override { test_ = std::make_unique<program_links>(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (test_) test_->restore();
    test_.reset();
  }
  std::unique_ptr<program_links> suite_, test_;
};
}  // namespace

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // No session bus here: without an address D-Bus forks dbus-launch in every process that starts
  // SDL, and its failed start leaves memory behind.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
  // The program writes its log at exit; tests must not leave one behind.
  g_app.log_file_name.clear();
  // Test programs do not live beside the plug-in helpers; the panels and animals that carry a
  // plug-in start them.
  instrument_plugin::host_program = std::string(QUELMAR_RUNTIME_DIR) + "/quelmar-instrument-host";
  animal_plugin_host::host_program = std::string(QUELMAR_RUNTIME_DIR) + "/quelmar-animal-host";
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new notices_for_the_test);
  ::testing::UnitTest::GetInstance()->listeners().Append(new links_for_the_test);
  append_test_state_listeners(::testing::UnitTest::GetInstance()->listeners());
  return RUN_ALL_TESTS();
}
