// The status line: its readout by mode, and what becomes of the pending status texts (taken
// into the message log, under the line, or left waiting while the menu is up).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/shell/status_line.h"
#include "gui/draw_2d.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

// One readout case: the values go to status_line_text, which must give exactly the line; the name
// labels the case in the test's name and in failures.
struct status_case {
  const char* name;
  status_line_values v;
  const char* line;
};
// gtest finds this overload by the argument's type and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const status_case& c, std::ostream* os) { *os << c.name; }

// Rows of whole fields, as many to a row as fit; a field wider than the room stands alone.
TEST(StatusLineRows, FieldsGoTogetherAsFarAsTheRoomAllows) {
  // At 0.1 a character, a room of 3.0 holds 30 characters. The first two fields take 8 + 2 + 11 =
  // 21; the latitude would bring the row to 33, so it starts the next one. Two spaces part fields,
  // while the single space in "12 m" belongs to the field.
  const auto width = [](const std::string& t) { return 0.1f * static_cast<float>(t.size()); };
  const std::string line = "10:00:00  000:30.000E  00:00.000N  12 m  090 deg  5.0 kts  60 fps";
  const struct {
    float room;
    std::vector<std::string> rows;
  } cases[] = {
      {100, {line}},
      {3.0f, {"10:00:00  000:30.000E", "00:00.000N  12 m  090 deg", "5.0 kts  60 fps"}},
      {0.5f, {"10:00:00", "000:30.000E", "00:00.000N", "12 m", "090 deg", "5.0 kts", "60 fps"}},
  };
  for (const auto& c : cases) EXPECT_EQ(status_line_rows(line, c.room, width), c.rows) << c.room;
  // An empty line gives no rows at all, not one empty row.
  EXPECT_TRUE(status_line_rows("", 1, width).empty());
}

class StatusLineText : public ::testing::TestWithParam<status_case> {};

TEST_P(StatusLineText, ReadsAsItsModeSays) { EXPECT_EQ(status_line_text(GetParam().v), GetParam().line); }

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores. In "south_west" the heading -1.7 reads 359: it is cut to -1 before 360
// is added, where adding first would give 358.
INSTANTIATE_TEST_SUITE_P(
    Modes, StatusLineText,
    ::testing::Values(
        status_case{"nothing", {.mode = 0, .fps = 60}, ""},
        status_case{"frame_rate", {.mode = 1, .fps = 60}, "60 fps"},
        // Truncated clock; longitude 0 is east and latitude 0 north; a heading a hair below
        // zero is 0, not 360; 4 m/s is 7.78 knots.
        status_case{"position",
                    {.mode = 2, .fps = 30, .time_of_day = 10.9999f, .longitude = 0, .latitude = 0, .height = 12.7f,
                     .heading_degrees = -0.5f, .speed = 4},
                    "10:59:59  00:00.000E  00:00.000N  12 m  000 deg  7.8 kts  30 fps"},
        status_case{"south_west",
                    {.mode = 2, .fps = 5, .time_of_day = 6.5f, .longitude = -1.5f, .latitude = -33.5f,
                     .height = -3, .heading_degrees = -1.7f, .speed = 0},
                    "06:30:00  01:30.000W  33:30.000S  -3 m  359 deg  0.0 kts  5 fps"},
        status_case{"broken_numbers",
                    {.mode = 2, .fps = 1, .time_of_day = -1, .longitude = 1e30f, .latitude = 1e30f,
                     .height = 1e30f, .heading_degrees = 1e30f, .speed = 1e30f},
                    "--:--:--  --:--.---  --:--.---  0 m  000 deg  0.0 kts  1 fps"}),
    [](const ::testing::TestParamInfo<status_case>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Runs the line's logic with a state and an overlay of the fixture's own, so that g_status_line
// plays no part; the scene and the two application flags are shared globals, which is why SetUp
// sets them and TearDown puts the flags back.
class StatusLineState : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    make_record_device(640, 480);
    saved_[0] = g_app.in_menu;
    saved_[1] = g_app.use_verbose;
    g_app.in_menu = false;
    g_app.use_verbose = false;
    w().now_ms = 1000;
    w().status_text.clear();
    w().clear_messages();
  }
  void TearDown() override {
    g_app.in_menu = saved_[0];
    g_app.use_verbose = saved_[1];
    w().status_text.clear();
    w().clear_messages();
    g_app.device.reset();
    scene_test::TearDown();
  }
  static scene_proxie& w() { return g_scene_proxie; }
  // One drawn frame: the pending text is taken, or left waiting, inside this call.
  void frame() { draw_status_line(s(), w(), overlay, state); }

  draw_2d overlay;
  status_line_state state;
  bool saved_[2] = {};
};

TEST_F(StatusLineState, ATextWaitsWhileTheMenuIsUpAndShowsFiveSecondsFromTheFirstDrawnFrame) {
  g_app.in_menu = true;
  w().status_text = "Simulation is paused";
  frame();
  EXPECT_EQ(w().status_text, "Simulation is paused");
  EXPECT_TRUE(state.message.empty());
  // A newer text written meanwhile takes its place.
  w().status_text = "Simulation is restored";
  g_app.in_menu = false;
  // The five seconds count from this frame, not from when the text was written at 1000: 4000 +
  // 5000 = 9000.
  w().now_ms = 4000;
  frame();
  EXPECT_TRUE(w().status_text.empty());
  EXPECT_EQ(state.message, "Simulation is restored");
  EXPECT_EQ(state.shown_until, 9000);
  EXPECT_EQ(w().message_count, 0);
}

TEST_F(StatusLineState, WithTheMessageLogTheTextGoesThereInstead) {
  g_app.use_verbose = true;
  w().status_text = "Throttle 50%";
  frame();
  EXPECT_TRUE(w().status_text.empty());
  // The text goes to one place only: once in the log it must not also stand under the line.
  EXPECT_TRUE(state.message.empty());
  ASSERT_EQ(w().message_count, 1);
  EXPECT_STREQ(w().message_log[0], "Throttle 50%");
}

TEST_F(StatusLineState, ALongTextIsCutToItsFirst127Characters) {
  // 132 characters go in; the last five, "bcdef", are dropped.
  w().status_text = std::string(127, 'a') + "bcdef";
  frame();
  EXPECT_EQ(state.message, std::string(127, 'a'));
}

}  // namespace
