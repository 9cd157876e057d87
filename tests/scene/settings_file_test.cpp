/*
 * Exercises the reader and writer of the scene's settings text, both on strings through
 * apply_settings_text and settings_text and on a real qmr.ini through the read and write calls. A
 * shared fixture owns one scene per suite and takes the default settings as text before a test;
 * afterwards it applies that text again and restores the saved globals, since most settings live
 * in global objects and would leak into the next test. Tables of cases drive the parsing, range
 * and window size tests, while single tests cover the file on disk, the written layout and the
 * joystick lists. The last test works on the program's own scene instead, and checks that a
 * snapshot undoes a read that moves nearly all the keys.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "gui/draw_2d.h"
#include "platform/joystick.h"
#include "scene/scene.h"
#include "support/app_fixture.h"
#include "support/program_values.h"
#include "support/scene_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

// The input tables the list sections write into.
struct input_tables {
  std::int32_t key_to_action[input_manager::key_codes];
  std::int32_t action_to_key[input_manager::max_actions];
  std::uint16_t axis_assign[input_manager::max_axis_functions];
  std::uint16_t button_assign[input_manager::max_button_actions];
  std::uint16_t usable_axes[input_manager::max_joysticks];
  float gain[input_manager::max_joysticks][8];
  // The sizes are those of this struct's own arrays, so each must keep the element type and length
  // of its counterpart in input_manager; a mismatch would copy too little or run past the end.
  void save(const input_manager& m) {
    std::memcpy(key_to_action, m.key_to_action, sizeof key_to_action);
    std::memcpy(action_to_key, m.action_to_key, sizeof action_to_key);
    std::memcpy(axis_assign, m.axis_assign, sizeof axis_assign);
    std::memcpy(button_assign, m.button_assign, sizeof button_assign);
    std::memcpy(usable_axes, m.usable_axes, sizeof usable_axes);
    std::memcpy(gain, m.gain, sizeof gain);
  }
  void restore(input_manager& m) const {
    std::memcpy(m.key_to_action, key_to_action, sizeof key_to_action);
    std::memcpy(m.action_to_key, action_to_key, sizeof action_to_key);
    std::memcpy(m.axis_assign, axis_assign, sizeof axis_assign);
    std::memcpy(m.button_assign, button_assign, sizeof button_assign);
    std::memcpy(m.usable_axes, usable_axes, sizeof usable_axes);
    std::memcpy(m.gain, gain, sizeof gain);
  }
};

// A scene of its own in a folder of its own; every option the file reaches is put back.
class SettingsFile : public null_window_test {
 protected:
  // The suites derived from this fixture run one after another and share the static pointer, so
  // each makes its scene here and deletes it in TearDownTestSuite. Tests within a suite see the
  // same scene, so whatever one of them changes must be put back.
  static void SetUpTestSuite() { s_ = std::make_unique<scene>().release(); }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
    relink_program_scene();
  }
  // The log is emptied so that logged() sees just what the test itself causes. The back buffer
  // gets a fixed 1000 x 700 before the defaults are taken, because the writer works out a windowed
  // size from it.
  void SetUp() override {
    null_window_test::SetUp();
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
    saved_window_[0] = g_app.window_mode;
    saved_window_[1] = g_app.window_width;
    saved_window_[2] = g_app.window_height;
    saved_params_ = g_app.present_params;
    g_app.present_params.back_buffer_width = 1000;
    g_app.present_params.back_buffer_height = 700;
    tables_.save(g_input_manager);
    defaults_ = s().settings_text();
  }
  // The default text goes in first because applying it also writes the window size, the input
  // tables and perhaps the log. The saved copies then overwrite those; in the opposite order the
  // defaults would replace what was there before the test.
  void TearDown() override {
    s().apply_settings_text(defaults_, true);
    g_draw_2d.alpha_limit = 255;
    tables_.restore(g_input_manager);
    g_app.window_mode = saved_window_[0];
    g_app.window_width = saved_window_[1];
    g_app.window_height = saved_window_[2];
    g_app.present_params = saved_params_;
    g_app.log_text = saved_log_;
    null_window_test::TearDown();
  }
  static scene& s() { return *s_; }
  bool logged(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }

  // Tests place qmr.ini in this tree and the scene opens it by its bare name, so the tree has to
  // be the working folder for as long as the test runs.
  temp_tree tree;
  std::string defaults_;

 private:
  static scene* s_;
  std::string saved_log_;
  int saved_window_[3] = {};
  gfx::present_params saved_params_{};
  input_tables tables_{};
};
scene* SettingsFile::s_ = nullptr;

std::string lines(int n, const std::string& line) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\r\n";
  return out;
}

// One settings text and what must hold after it is read. An empty before means the defaults are
// the starting point. With full false the text goes through the early read, which takes the window
// and sound keys and leaves the rest.
struct reader_case {
  const char* name;
  std::function<void(scene&)> before;  // sets values the file must change (or leave)
  std::string file;
  bool full;
  std::function<void(scene&)> check;
};
// GoogleTest finds this overload by the argument's type and prints the case name in a failure
// message, where it would otherwise dump the bytes of the struct.
void PrintTo(const reader_case& c, std::ostream* os) { *os << c.name; }

// The cases are built when the tests are registered, before a scene exists. That is why they hold
// functions that receive the scene later, not references or values taken from it.
std::vector<reader_case> reader_cases() {
  return {
      {"IntegerTruncatesTowardZero", nullptr, "2.9\t[sleep_time]\r\n", true,
       [](scene&) { EXPECT_EQ(g_app.sleep_time, 2); }},
      {"NegativeIntegerTruncatesTowardZero", nullptr, "-2.9\t[volume_wind]\r\n", true,
       [](scene&) { EXPECT_EQ(g_sound_manager.volume_wind, -2); }},
      {"FlagOfAHalfIsOn", [](scene&) { g_sound_manager.sound_on = false; }, "0.5\t[sound_on]\n", true,
       [](scene&) { EXPECT_TRUE(g_sound_manager.sound_on); }},
      {"FlagOfZeroIsOff", nullptr, "0\t[sound_on]\n", true, [](scene&) { EXPECT_FALSE(g_sound_manager.sound_on); }},
      {"NegativeVolumeAndNumbers", nullptr, "-1234\t[volume_wind]\r\n0.25\t[dead_zone]\r\n1e+04\t[size_anchor]\r\n",
       true,
       [](scene& s) {
         EXPECT_EQ(g_sound_manager.volume_wind, -1234);
         // A fraction and an exponent are both taken for floats. The exponent form matters because
         // the writer produces it too, for instance 1e+06.
         EXPECT_FLOAT_EQ(g_input_manager.dead_zone, 0.25f);
         EXPECT_FLOAT_EQ(s.size_anchor, 1e4f);
       }},
      {"TwoKeysOnOneLine",
       [](scene&) {
         // Both flags start off, so a reader that stopped at the first key of the line would leave
         // use_plants false and fail.
         g_app.use_arrays = false;
         g_app.use_plants = false;
       },
       "1\t[use_arrays] [use_plants]\r\n", true,
       [](scene&) {
         EXPECT_TRUE(g_app.use_arrays);
         EXPECT_TRUE(g_app.use_plants);
       }},
      {"KeyAnywhereInItsLine", nullptr, "1\t[use_tide] // tides on\r\n", true,
       [](scene&) { EXPECT_TRUE(g_app.use_tide); }},
      {"OverlayAndTerrainKeysReachTheirHolders", nullptr, "128\t[transparency]\r\n0\t[use_waves]\r\n77\t[max_array_num]\r\n",
       true,
       [](scene& s) {
         EXPECT_EQ(g_draw_2d.alpha_limit, 128.0f);
         EXPECT_FALSE(s.terrain.use_waves);
         EXPECT_EQ(s.terrain.max_array_num, 77);
       }},
      {"WideFovThroughTheCamera", nullptr, "0\t[wide_fov]\r\n", true,
       [](scene& s) {
         // This key has no plain field behind it: a 0 narrows the camera's angle to 0.785, about a
         // quarter of pi, and also sets the status text.
         EXPECT_FLOAT_EQ(s.main_camera.fov, 0.785f);
         EXPECT_FALSE(s.is_wide_fov());
         EXPECT_EQ(g_scene_proxie.status_text, "Normal FOV");
       }},
      {"KeyWithoutANumberIsSkipped", nullptr, "0\t[use_console]\r\n[nmea_port]\r\n[sound_on] first\r\n", true,
       [](scene&) {
         EXPECT_FALSE(g_app.use_console);
         EXPECT_EQ(g_app.nmea_port, 1234);  // not the 0 of the line before
         // The word after the key is not a number either, so the flag keeps its default of on.
         EXPECT_TRUE(g_sound_manager.sound_on);
       }},
      {"NanAndInfinityAreNoIntegerOrNumber", nullptr,
       "nan\t[sleep_time]\r\ninf\t[size_anchor]\r\n-inf\t[dampening]\r\n1e999\t[nmea_port]\r\nnan\t[use_tide]\r\n", true,
       [](scene& s) {
         // The numbers keep their defaults of 0, 2000, 0.1 and 1234. 1e999 is beyond the range of
         // a double and is treated like the infinities, not held to the port's upper bound as a
         // finite 70000 would be.
         EXPECT_EQ(g_app.sleep_time, 0);
         EXPECT_EQ(s.size_anchor, 2000.0f);
         EXPECT_FLOAT_EQ(g_scene_proxie.dampening, 0.1f);
         EXPECT_EQ(g_app.nmea_port, 1234);
         EXPECT_TRUE(g_app.use_tide);  // a NaN flag counts as on
       }},
      {"IntegersBeyondReachAreHeldToTheirRange", nullptr, "1e12\t[replay_time]\r\n-1e12\t[volume_music]\r\n", true,
       [](scene&) {
         // 1e12 is finite but does not fit a 32-bit int, and converting such a value directly is
         // undefined in C++. The expected results are the ends of each key's range, so the bound
         // has to be applied before the conversion.
         EXPECT_EQ(g_app.replay_time, 60000);
         EXPECT_EQ(g_sound_manager.volume_music, 0);
       }},
      {"LongLineIsSkippedAndReadingGoesOn", nullptr,
       "1\t[use_tide]" + std::string(300, ' ') + "\r\n0\t[sound_on]\r\n", true,
       [](scene&) {
         // Value, tab and key take 12 characters, and 300 spaces make it 312, over the limit of
         // 255. The whole line is dropped although its key stands at the front, and its tail must
         // not pass for a new line. The next case pads to 12 + 243 = 255 and is taken.
         EXPECT_FALSE(g_app.use_tide);
         EXPECT_FALSE(g_sound_manager.sound_on);
       }},
      {"LineOf255CharactersIsTaken", nullptr, "1\t[use_tide]" + std::string(255 - 12, ' ') + "\r\n", true,
       [](scene&) { EXPECT_TRUE(g_app.use_tide); }},
      {"The1024thLineIsTaken", nullptr, lines(1023, "x") + "0\t[sound_on]\r\n", true,
       [](scene&) { EXPECT_FALSE(g_sound_manager.sound_on); }},
      {"LinesAfter1024AreIgnored", nullptr, lines(1024, "x") + "0\t[sound_on]\r\n", true,
       [](scene&) { EXPECT_TRUE(g_sound_manager.sound_on); }},
      {"EarlyReadTakesTheSixWindowAndSoundKeys", nullptr,
       "0\t[window_mode]\r\n800\t[window_width]\r\n600\t[window_height]\r\n0\t[music_on]\r\n0\t[speech_on]\r\n"
       "0\t[sound_on]\r\n7\t[sleep_time]\r\n1\t[kbd_actions]\r\n0\t65\r\n",
       false,
       [](scene&) {
         EXPECT_EQ(g_app.window_mode, 0);
         EXPECT_EQ(g_app.window_width, 800);
         EXPECT_EQ(g_app.window_height, 600);
         EXPECT_FALSE(g_sound_manager.music_on);
         EXPECT_FALSE(g_speech.speech_on);
         EXPECT_FALSE(g_sound_manager.sound_on);
         // Neither sleep_time nor the keyboard list belongs to the early read: the 7 is ignored,
         // and the row binding action 0 to key 65 must not reach the table.
         EXPECT_EQ(g_app.sleep_time, 0);
         EXPECT_NE(g_input_manager.action_to_key[0], 65);
       }},
      {"KeyboardListReplacesEveryBinding", [](scene&) { g_input_manager.key_to_action[70] = 9; },
       "3\t[kbd_actions]\r\n0\t65\r\n1\t322\r\n5\t600\r\n", true,
       [](scene&) {
         // The heading gives the number of rows, and a row is an action and a key. key_to_action
         // stores the action plus one so that 0 can mean unbound: action 5 on key 600 is stored as
         // 6. action_to_key stores the key itself. The old binding of key 70 is not in the list,
         // so it must be gone.
         const input_manager& m = g_input_manager;
         EXPECT_EQ(m.key_to_action[65], 1);
         EXPECT_EQ(m.key_to_action[322], 2);
         EXPECT_EQ(m.key_to_action[600], 6);
         EXPECT_EQ(m.action_to_key[0], 65);
         EXPECT_EQ(m.action_to_key[1], 322);
         EXPECT_EQ(m.action_to_key[5], 600);
         EXPECT_EQ(m.key_to_action[70], 0);
         EXPECT_EQ(m.action_to_key[2], 0);
       }},
      {"KeyboardRowsOutsideTheTablesAreDropped", nullptr,
       "5\t[kbd_actions]\r\n0\t1024\r\n256\t65\r\n-1\t66\r\n2\t-3\r\n3\t67\r\n0\t[sound_on]\r\n", true,
       [](scene&) {
         // Of the five rows just action 3 on key 67 fits the tables, stored as 4. A dropped row
         // still counts towards the five; otherwise the reader would swallow the [sound_on] line
         // as a row.
         const input_manager& m = g_input_manager;
         EXPECT_EQ(m.key_to_action[67], 4);
         EXPECT_EQ(m.key_to_action[65], 0);
         EXPECT_EQ(m.key_to_action[66], 0);
         EXPECT_EQ(m.action_to_key[0], 0);
         EXPECT_FALSE(g_sound_manager.sound_on);  // the line after the rows is a line again
       }},
      {"JoystickListsWithoutJoysticksNumAreLines",
       [](scene&) {
         // Zeroed first so that a list applied by mistake would show: its rows carry 7, 9 and 3.
         g_input_manager.axis_assign[0] = g_input_manager.button_assign[0] = 0;
         g_input_manager.usable_axes[0] = 0;
       },
       "1\t[joystick_actions]\r\n7\t9\r\n1\t[joystick_axes]\r\n3 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\r\n"
       "0\t[sound_on]\r\n",
       true,
       [](scene&) {
         EXPECT_EQ(g_input_manager.axis_assign[0], 0);
         EXPECT_EQ(g_input_manager.button_assign[0], 0);
         EXPECT_EQ(g_input_manager.usable_axes[0], 0);
         EXPECT_FALSE(g_sound_manager.sound_on);
       }},
  };
}

class SettingsReader : public SettingsFile, public ::testing::WithParamInterface<reader_case> {};

// The before step runs after SetUp has taken the defaults and saved the input tables, so what it
// changes is undone by TearDown as well.
TEST_P(SettingsReader, AppliesTheFile) {
  const reader_case& c = GetParam();
  if (c.before) c.before(s());
  s().apply_settings_text(c.file, c.full);
  c.check(s());
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, SettingsReader, ::testing::ValuesIn(reader_cases()),
                         [](const ::testing::TestParamInfo<reader_case>& i) { return std::string(i.param.name); });

// The value is read back as a float so that integer and float settings fit one table. The log text
// may be just a part of the expected line.
struct range_case {
  const char* name;
  std::string line;
  std::function<float(scene&)> value;
  float held;
  const char* log;
};
void PrintTo(const range_case& c, std::ostream* os) { *os << c.name; }

class SettingsRange : public SettingsFile, public ::testing::WithParamInterface<range_case> {};

// A number is a number, and still no setting: each is held to its key's range with one line.
TEST_P(SettingsRange, IsHeldToTheKeysRangeWithOneLine) {
  const range_case& c = GetParam();
  s().apply_settings_text(c.line + "\r\n", true);
  EXPECT_FLOAT_EQ(c.value(s()), c.held);
  EXPECT_TRUE(logged(c.log)) << g_app.log_text;
  // First and last position agree when the text occurs exactly once. They would also agree if it
  // were absent, which the check above rules out.
  EXPECT_EQ(g_app.log_text.find(c.log), g_app.log_text.rfind(c.log));
}

// 3e+38 still fits a float, so it is a number and gets held to 150. A nan has no nearest bound, so
// dampening keeps its 0.1 and a different message is logged.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, SettingsRange,
    ::testing::Values(
        range_case{"GustSavedFromTheWeb", "3e+38\t[buffet_scale_x]", [](scene&) { return g_scene_proxie.buffet_scale_x; },
                   150, "qmr.ini: the [buffet_scale_x] 3e+38 is outside 0 to 150; 150 is taken"},
        range_case{"LoudestVolume", "1e30\t[volume_engine]",
                   [](scene&) { return static_cast<float>(g_sound_manager.volume_engine); }, 0,
                   "the [volume_engine] 1e+30 is outside -10000 to 0; 0 is taken"},
        range_case{"AnchorsPastTheCap", "100000\t[num_anchors]", [](scene& s) { return static_cast<float>(s.num_anchors); },
                   256, "the [num_anchors] 100000 is outside 0 to 256; 256 is taken"},
        range_case{"NegativeAnchorSize", "-1\t[size_anchor]", [](scene& s) { return s.size_anchor; }, 1,
                   "the [size_anchor] -1 is outside 1 to 100000; 1 is taken"},
        range_case{"NoSuchColourScheme", "99\t[color_scheme]", [](scene&) { return static_cast<float>(g_app.color_scheme); },
                   7, "the [color_scheme] 99 is outside 0 to 7; 7 is taken"},
        range_case{"PortPastTheLast", "70000\t[nmea_port]", [](scene&) { return static_cast<float>(g_app.nmea_port); },
                   65535, "the [nmea_port] 70000 is outside 1 to 65535; 65535 is taken"},
        range_case{"NumberThatIsNone", "nan\t[dampening]", [](scene&) { return g_scene_proxie.dampening; }, 0.1f,
                   "qmr.ini: [dampening] is not a number; it keeps its value"}),
    [](const ::testing::TestParamInfo<range_case>& i) { return std::string(i.param.name); });

struct window_case {
  const char* name;
  std::string file;
  int width, height;
};
void PrintTo(const window_case& c, std::ostream* os) { *os << c.name; }

class SettingsWindow : public SettingsFile, public ::testing::WithParamInterface<window_case> {};

// The display size is set by hand so that the expected bounds do not depend on the machine. Both
// the early and the full read must limit the size: 30000 x 30000 becomes 1280 x 960, and -5 or 1
// becomes 640 x 480.
TEST_P(SettingsWindow, SizeIsKeptBetweenTheSmallestWindowAndTheDisplay) {
  const window_case& c = GetParam();
  const int display[2] = {g_app.display_width, g_app.display_height};
  const bool windowed = g_app.windowed;
  g_app.display_width = 1280;
  g_app.display_height = 960;
  for (bool full : {false, true}) {
    s().apply_settings_text(c.file, full);
    EXPECT_EQ(g_app.window_width, c.width) << full;
    EXPECT_EQ(g_app.window_height, c.height) << full;
  }
  // The same message covers sizes that are too small as well as too large; the case that stays at
  // 800 x 600 is the one that must not log it.
  EXPECT_EQ(logged("does not fit the display of 1280 x 960"), c.width != 800);
  // The writer saves what the window became, never the file's size.
  g_app.windowed = false;
  // With windowed on, the writer would derive the size from the back buffer. With it off, it
  // writes window_width as it stands, which is the value under test.
  EXPECT_NE(s().settings_text().find(std::to_string(c.width) + "\t[window_width]"), std::string::npos);
  // TearDown of this fixture does not restore windowed or the display size, so the test does it
  // here. The checks above are EXPECT, which carry on after a failure and so always reach these
  // lines.
  g_app.windowed = windowed;
  g_app.display_width = display[0];
  g_app.display_height = display[1];
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, SettingsWindow,
    ::testing::Values(window_case{"LargerThanTheDisplay", "1\t[window_mode]\r\n30000\t[window_width]\r\n30000\t[window_height]\r\n", 1280, 960},
                      window_case{"Negative", "1\t[window_mode]\r\n-5\t[window_width]\r\n-5\t[window_height]\r\n", 640, 480},
                      window_case{"Tiny", "1\t[window_mode]\r\n1\t[window_width]\r\n1\t[window_height]\r\n", 640, 480},
                      window_case{"Fits", "1\t[window_mode]\r\n800\t[window_width]\r\n600\t[window_height]\r\n", 800, 600}),
    [](const ::testing::TestParamInfo<window_case>& i) { return std::string(i.param.name); });

TEST_F(SettingsFile, AFileOfGigabytesIsReadOnlyAsFarAsItsLinesCanGo) {
  tree.file("qmr.ini", "0\t[sound_on]\r\n9\t[sleep_time]\r\n");
  // The grown file is 256 times the 4194304 bytes named in the log. Its size is reported but is no
  // reason to refuse it: the two lines at the front still apply.
  tree.grow("qmr.ini", std::uintmax_t{1} << 30);  // a hole of a gigabyte after the lines
  s().read_settings();
  EXPECT_EQ(g_app.sleep_time, 9);
  EXPECT_FALSE(g_sound_manager.sound_on);
  EXPECT_TRUE(logged("qmr.ini is longer than the 4194304 bytes a file of its kind can need")) << g_app.log_text;
}

TEST_F(SettingsFile, ALongLineIsLogged) {
  s().apply_settings_text(std::string(400, '1') + "\r\n", true);
  EXPECT_TRUE(logged("qmr.ini: skipped a line of more than 255 characters"));
}

// Comparing the complete settings text covers all the written keys at once, for both readers.
TEST_F(SettingsFile, MissingFileKeepsEveryDefault) {
  s().read_settings();
  s().read_early_settings();
  EXPECT_EQ(s().settings_text(), defaults_);
}

TEST_F(SettingsFile, ReadersTakeTheFileFromTheWorkingFolder) {
  tree.file("qmr.ini", "0\t[sound_on]\r\n9\t[sleep_time]\r\n");
  // The early read goes first so that its leaving sleep_time at 0 can be seen before the full read
  // takes the 9 from the same file.
  s().read_early_settings();
  EXPECT_FALSE(g_sound_manager.sound_on);
  EXPECT_EQ(g_app.sleep_time, 0);
  s().read_settings();
  EXPECT_EQ(g_app.sleep_time, 9);
}

TEST_F(SettingsFile, WrittenFileHoldsEveryKeyInOrderWithItsValueForms) {
  g_app.windowed = true;
  std::string text = s().settings_text();
  using platform::metric;
  using platform::system_metric;
  // In a window the size written is the outer one: the back buffer plus a frame on both sides, and
  // the caption in the height. With frames of 4 and a caption of 20, 1000 x 700 would be written
  // as 1008 x 728.
  std::string head = "1\t[window_mode]\r\n" + std::to_string(1000 + 2 * system_metric(metric::cx_frame)) +
                     "\t[window_width]\r\n" +
                     std::to_string(700 + 2 * system_metric(metric::cy_frame) + system_metric(metric::cy_caption)) +
                     "\t[window_height]\r\n\r\n1\t[music_on]\r\n1\t[speech_on]\r\n1\t[sound_on]\r\n\r\n"
                     "0\t[use_joystick]\r\n0\t[dead_zone]\r\n\r\n-1500\t[volume_wind]\r\n-1000\t[volume_wave]\r\n"
                     "-500\t[volume_engine]\r\n0\t[volume_sounds]\r\n500\t[volume_music]\r\n\r\n0\t[sleep_time]\r\n"
                     "1000\t[replay_time]\r\n0\t[color_scheme]\r\n255\t[transparency]\r\n0.1\t[dampening]\r\n\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  for (const char* piece :
       {"1\t[use_objects_in_ref]\r\n\r\n0\t[use_vertical_sync]", "0\t[full_color]\r\n\r\n10\t[num_anchors]\r\n",
        "2000\t[size_anchor]\r\n\r\n3000\t[max_objects_alt]\r\n7000\t[max_objects_dist]\r\n0.5\t[array_complexity]",
        "1\t[wide_fov]\r\n", "2\t[buffet_scale_y]\r\n\r\n100\t[min_array_size]\r\n5000\t[max_array_num]\r\n",
        "1\t[show_cloud_layer]\r\n\r\n0\t[use_external_camera]",
        "0\t[use_external_horiz]\r\n\r\n0\t[use_nmea_out]\r\n1234\t[nmea_port]\r\n1\t[nmea_flags]\r\n\r\n"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  // Every line but the list rows is a value, a tab and a bracketed key; 87 of them.
  std::string values = text.substr(0, text.find("[nmea_flags]\r\n"));
  // The text is cut just before [nmea_flags], which keeps the lists after it out of the count but
  // also splits off that last key's bracket. Starting at 1 makes up for it: the loop finds 86 and
  // the total is 87.
  std::size_t keys = 1, pos = 0;
  while ((pos = values.find("\t[", pos)) != std::string::npos) ++keys, ++pos;
  EXPECT_EQ(keys, 87u);
  // Lines end in CR LF only.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
    }
  }
}

TEST_F(SettingsFile, NumbersAreWrittenInGeneralFormInTheCLocale) {
  // Six significant digits are kept: 123456 stays whole, 1234567 is rounded to 1.23457e+06, and
  // 1e6 and 1e-5 switch to an exponent.
  struct row {
    float value;
    const char* text;
  } rows[] = {{0.1f, "0.1"}, {255, "255"}, {2000, "2000"}, {1e6f, "1e+06"}, {1e-5f, "1e-05"}, {123456, "123456"},
              {1234567, "1.23457e+06"}, {-0.25f, "-0.25"}};
  for (const row& r : rows) {
    // Set directly, the value skips the reader's range of 1 to 100000, so even -0.25 reaches the
    // writer. The newline in front of the searched text makes the number start its line; without
    // it, 255 would also match the end of 1255.
    s().size_anchor = r.value;
    EXPECT_NE(s().settings_text().find(std::string("\n") + r.text + "\t[size_anchor]\r\n"), std::string::npos) << r.text;
  }
}

TEST_F(SettingsFile, WithoutJoysticksTwoEmptyLinesLeadToTheKeyboardList) {
  std::string text = s().settings_text();
  EXPECT_EQ(text.find("[joysticks_num]"), std::string::npos);
  EXPECT_EQ(text.find("[joystick_actions]"), std::string::npos);
  EXPECT_EQ(text.find("[joystick_axes]"), std::string::npos);
  // The first CR LF ends the [nmea_flags] line and the next two are the empty lines. The keyboard
  // heading carries action_count, and its first row is action 0.
  std::string list = "1\t[nmea_flags]\r\n\r\n\r\n" + std::to_string(g_input_manager.action_count) + "\t[kbd_actions]\r\n0\t";
  EXPECT_NE(text.find(list), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(SettingsFile, FullScreenWritesTheSizeKeptBeforeIt) {
  g_app.windowed = false;
  g_app.window_width = 1111;
  g_app.window_height = 777;
  std::string text = s().settings_text();
  // Searching backwards from position 0 can match at the start alone, so this tests for a prefix.
  // The sizes appear as stored, with no frame or caption added.
  EXPECT_EQ(text.rfind("0\t[window_mode]\r\n1111\t[window_width]\r\n777\t[window_height]\r\n", 0), 0u);
  g_app.windowed = true;
}

TEST_F(SettingsFile, WriteReadWriteGivesTheSameBytes) {
  // Values off their defaults in every form and holder.
  g_app.sleep_time = 17;
  g_app.use_tide = true;
  g_sound_manager.volume_wave = -2500;
  g_scene_proxie.array_complexity = 0.3f;
  g_scene_proxie.max_objects_dist = 12345.7f;
  s().size_anchor = 1500;
  g_draw_2d.alpha_limit = 200;
  s().terrain.array_is_dry = true;
  s().main_camera.set_wide_fov(false);
  g_input_manager.action_to_key[3] = 600;
  s().write_settings();
  std::string first = tree.read("qmr.ini");
  ASSERT_FALSE(first.empty());

  // Back to the defaults, then read the file.
  s().apply_settings_text(defaults_, true);
  g_draw_2d.alpha_limit = 255;
  // Makes sure the reset really moved the settings; otherwise the read that follows could do
  // nothing and the final comparison would still hold.
  ASSERT_NE(s().settings_text(), first);
  s().read_settings();
  EXPECT_EQ(g_app.sleep_time, 17);
  EXPECT_FALSE(s().is_wide_fov());
  s().write_settings();
  // Bytes are compared, not fields, so a float rounded to six digits by the first writing passes
  // as long as the second writing gives the same digits.
  EXPECT_EQ(tree.read("qmr.ini"), first);
  s().main_camera.set_wide_fov(true);
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenLeavesThePreviousOneAndIsLogged) {
  tree.file("qmr.ini", "0\t[sound_on]\r\n");
  s().settings_file = "no such folder/qmr.ini";
  s().write_settings();
  // The scene outlives this test and TearDown does not touch the path, so it has to be set back
  // here for the tests that follow.
  s().settings_file = "qmr.ini";
  EXPECT_EQ(tree.read("qmr.ini"), "0\t[sound_on]\r\n");
  EXPECT_TRUE(logged("Could not write no such folder/qmr.ini"));
}

TEST_F(SettingsFile, JoystickListsApplyOnlyWithTheSameJoysticks) {
  ASSERT_TRUE(platform::init_joysticks(platform::joystick_backend::sdl));
  platform::virtual_joystick a("Quelmar Stick A", 6, 8, 1), b("Quelmar Stick B", 4, 4, 0);
  ASSERT_TRUE(a.attached() && b.attached());
  bool saved_use = g_app.use_joystick;
  g_input_manager.init_directinput(false);
  int n = g_input_manager.joystick_count;
  // The machine may have joysticks of its own, so the count is a lower bound, and the expected
  // text is built from the real count and the names in device order.
  ASSERT_GE(n, 2);
  std::string names;
  for (int i = 0; i < n; ++i) {
    std::string name;
    g_input_manager.get_joystick_name(i, name);
    names += name + "\r\n";
  }
  std::string lists = "\t[joysticks_num]\r\n";
  // The row 7 9 gives axis_assign[0] and button_assign[0]. The axes row holds usable_axes[0], here
  // 3, followed by eight gains, of which just the last is negative so that its place can be told.
  std::string rest = "1\t[joystick_actions]\r\n7\t9\r\n1\t[joystick_axes]\r\n3\t0.5\t0.5\t0.5\t0.5\t0.5\t0.5\t0.5\t-0.5\r\n";
  struct row {
    const char* name;
    std::string file;
    bool applied;
  } rows[] = {
      {"same joysticks", std::to_string(n) + lists + names + rest, true},
      {"a name differs by one letter",
       std::to_string(n) + lists + std::string(names).replace(names.find("Stick B"), 7, "Stick b") + rest, false},
      {"one joystick fewer", std::to_string(n - 1) + lists + names.substr(0, names.rfind("Quelmar")) + rest, false},
  };
  for (const row& r : rows) {
    // Cleared before each row; otherwise the values applied by the first row would still be there
    // when the mismatched lists are checked.
    g_input_manager.axis_assign[0] = g_input_manager.button_assign[0] = 0;
    g_input_manager.usable_axes[0] = 0;
    s().apply_settings_text(r.file, true);
    EXPECT_EQ(g_input_manager.button_assign[0] == 9, r.applied) << r.name;
    EXPECT_EQ(g_input_manager.axis_assign[0] == 7, r.applied) << r.name;
    EXPECT_EQ(g_input_manager.usable_axes[0] == 3, r.applied) << r.name;
  }
  // The eighth gain of the row belongs to axis 7, but the table is ordered by slot, so the index
  // goes through table_slot_of_axis. The loop does not clear gains, so the first row's value is
  // still in place.
  EXPECT_FLOAT_EQ(g_input_manager.gain[0][input_manager::table_slot_of_axis[7]], -0.5f);

  // With joysticks the file carries the three lists, and reads back the same.
  s().apply_settings_text(rows[0].file, true);
  std::string text = s().settings_text();
  EXPECT_NE(text.find(std::to_string(n) + "\t[joysticks_num]\r\n" + names + "\r\n64\t[joystick_actions]\r\n7\t9\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\n\r\n8\t[joystick_axes]\r\n3\t0.5\t"), std::string::npos);
  s().apply_settings_text(text, true);
  EXPECT_EQ(s().settings_text(), text);
  // The devices are let go while the two virtual joysticks still exist; those are destroyed when
  // the test returns.
  g_input_manager.release_devices();
  g_app.use_joystick = saved_use;
}

// What a test changes of the keys the file carries goes back after it: the tests' listeners
// put back every row of the settings table (support/program_values.h). The program's own file,
// read with each flag turned over and each other number moved, then put back, is written as it
// was.
TEST(SettingsPutBack, EveryKeyTheReaderSetsGoesBackAfterATest) {
  const std::string saved_log = g_app.log_text;
  std::set<std::string> keys;
  for (const scene::setting_place& p : g_scene.setting_places()) keys.insert(p.key);
  const std::string before = g_scene.settings_text();
  std::string changed;
  std::istringstream in(before);
  int moved = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    // From the character after the tab, a length of bracket minus tab ends on the bracket itself:
    // in a line of 1, tab and [use_tide] the positions are 1 and 11, which gives the 10 characters
    // of the key. A list row has no bracket, so the rest of the line is taken and matches no key.
    const std::string key = tab == std::string::npos ? "" : line.substr(tab + 1, line.find(']', tab) - tab);
    // The window's keys are written from the window, not from what was read.
    if (keys.count(key) && key.rfind("[window_", 0) != 0) {
      const std::string value = line.substr(0, tab);
      // Adding a digit moves a number whatever its form: 2000 becomes 20001 and 0.1 becomes 0.11.
      // The tail from the tab on still holds the CR that getline left, so adding a newline below
      // restores the line end.
      line = (value == "0" ? "1" : value == "1" ? "0" : value + "1") + line.substr(tab);
      ++moved;
    }
    changed += line + "\n";
  }
  // The three window keys are skipped above, so the count shows that the other keys of the table
  // all appeared in the written text.
  ASSERT_EQ(moved, static_cast<int>(keys.size()) - 3);
  {
    // The snapshot must be taken before the changed text is applied. The check in between proves
    // that the text had an effect, so that restore() has something to undo.
    const program_values values;
    g_scene.apply_settings_text(changed, true);
    ASSERT_NE(g_scene.settings_text(), before);
    values.restore();
  }
  EXPECT_EQ(g_scene.settings_text(), before);
  g_app.log_text = saved_log;
}

}  // namespace
