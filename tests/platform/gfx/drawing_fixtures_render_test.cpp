// The drawing tests' fixtures without a device, one test of each kind run by this program again:
// where a display is set but cannot be opened the tests fail, and only where none is set are they
// skipped; either way the tear-downs find nothing the set-ups did not make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "support/temp_tree.h"

namespace drawing_fixtures_test {

// One test of each fixture: the GL device, the device in g_app, the screen sizes, the scene, the
// overlay windows, the dialogs, the chart, the radar built on the device in g_app, and the program.
constexpr const char* one_of_each[] = {
    "GlDevice.RefusesInvalidCallsLikeTheRecordBackEnd",
    "WeaponRender.ALaserLightsItsLineUpToItsSpotOnATargetAndNothingBeyond",
    "Windows/OverlayRender.TextLightsPixelsOnlyInsideItsMeasuredBox/640x480",
    "CockpitPanelRender.TheSpeedNeedleFollowsTheBoundVehicle",
    "VehicleWindowsRender.TheSelectionWindowsShowTheChosenVehiclesPicture",
    "DialogsRender.TheStartScreenShowsItsTitleButtonPicturesAndVersion",
    "ChartWindowRender.ContoursStandAtTheirPixelsAndADragMovesThemWithTheMouse",
    "RadarScreenGl.TheScreenInOnePassLooksAsItsThreePasses",
    "SonarInTheProgram.ShiftNShowsTheBottomUnderTheLaunchAndNTheFloorAhead",
};

struct run_result {
  int status = -1;
  std::string output;
};

// This program with those tests, DISPLAY set as given (unset when null).
run_result run_with_display(const temp_tree& folder, const char* display) {
  std::string filter;
  for (const char* name : one_of_each) filter += (filter.empty() ? "" : ":") + std::string(name);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string env = display ? "env DISPLAY='" + std::string(display) + "' " : "env -u DISPLAY ";
  const std::string out = folder.root() + "/run.txt";
  const std::string command = env + "'" + self + "' --gtest_filter='" + filter + "' > '" + out + "' 2>&1";
  run_result r;
  r.status = std::system(command.c_str());
  platform::read_file(out, r.output);
  return r;
}

TEST(DrawingFixtures, FailOnADisplayTheyCannotOpenAndAreSkippedOnlyWithoutOne) {
  temp_tree folder;
  const run_result failed = run_with_display(folder, ":65000");
  EXPECT_NE(failed.status, 0) << failed.output;
  for (const char* name : one_of_each)
    EXPECT_NE(failed.output.find("[  FAILED  ] " + std::string(name)), std::string::npos) << name << "\n" << failed.output;
  EXPECT_EQ(failed.output.find("[  SKIPPED ]"), std::string::npos) << failed.output;

  const run_result skipped = run_with_display(folder, nullptr);
  EXPECT_EQ(skipped.status, 0) << skipped.output;
  for (const char* name : one_of_each)
    EXPECT_NE(skipped.output.find("[  SKIPPED ] " + std::string(name)), std::string::npos) << name << "\n" << skipped.output;
  EXPECT_EQ(skipped.output.find("[  FAILED  ]"), std::string::npos) << skipped.output;

  // Neither run stopped on a fault of its own.
  for (const run_result* r : {&failed, &skipped}) {
    EXPECT_EQ(r->output.find("Sanitizer"), std::string::npos) << r->output;
    EXPECT_EQ(r->output.find("runtime error"), std::string::npos) << r->output;
    EXPECT_NE(r->output.find("[==========] 9 tests from"), std::string::npos) << r->output;
  }
}

}  // namespace drawing_fixtures_test
