// The sample situation and the sample joystick and keyboard scheme, read by the rules of their
// readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "content/content_files.h"

using namespace content_test;

namespace {

// The number at the start of the first data line holding the key, as the situation reader takes
// it; NaN when there is none.
double value_of(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    if (line.find("@") != std::string::npos) break;
    if (line.find("//") != std::string::npos) continue;
    if (line.find(key) != std::string::npos) return std::atof(line.c_str());
  }
  return std::nan("");
}

}  // namespace

TEST(ContentSituation, SampleSituationIsInTheDocumentedForm) {
  const std::string name = "situations/Kestrel Bay";
  std::string text = read_text(name + ".txt");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(runtime_path(name + ".jpg"))) << "the picture beside it";
  std::vector<std::string> lines = lines_of(text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "// Quelmar Situation File");
  EXPECT_EQ(lines[2], "");
  for (const std::string& line : lines) EXPECT_LT(line.size(), 120u) << "the reader's line buffer";

  // The scenery named there exists and contains the camera.
  std::string scenery;
  for (const std::string& line : lines)
    if (line.find("[scenery_name]") != std::string::npos) scenery = line.substr(0, line.find('\t'));
  ASSERT_FALSE(scenery.empty());
  std::string header = read_text("scenery/" + scenery + "/" + scenery + ".hdr");
  ASSERT_FALSE(header.empty()) << scenery;
  std::vector<std::string> w = words_of(header);
  double west = std::atof(w[11].c_str()), south = std::atof(w[14].c_str()), east = std::atof(w[17].c_str()),
         north = std::atof(w[20].c_str());
  double cam_east = value_of(lines, "[camera_east]"), cam_north = value_of(lines, "[camera_north]");
  EXPECT_TRUE(cam_east > west && cam_east < east) << cam_east;
  EXPECT_TRUE(cam_north > south && cam_north < north) << cam_north;

  // Set values in their ranges; colours and precipitation in the file's scaled forms.
  struct row { const char* key; double lo, hi; };
  const row rows[] = {
      {"[camera_alt]", 1, 10000},   {"[time_of_day]", 0, 23.99}, {"[daylight_saving]", -5, 5},
      {"[low_clouds]", 0, 1},       {"[fog_air]", 100, 100000},  {"[wind_speed]", 0, 60},
      {"[sea_r]", 0, 1},            {"[sea_g]", 0, 1},           {"[sea_b]", 0, 1},
      {"[wave_height]", 0, 20},     {"[rain]", 0, 1},            {"[thunder]", 0, 1024},
  };
  for (const row& r : rows) {
    double v = value_of(lines, r.key);
    EXPECT_TRUE(v >= r.lo && v <= r.hi) << r.key << " = " << v;
  }
  // The description follows the first "@" line.
  auto at = std::find(lines.begin(), lines.end(), "@");
  ASSERT_NE(at, lines.end());
  EXPECT_NE(at + 1, lines.end());
  EXPECT_FALSE((at + 1)->empty());
}

// Blocks are a count and a key, then that many rows; the keyboard rows bind action i + 1 to a
// key code of 0..1023.
TEST(ContentScheme, SampleSchemeBlocksHoldTheirRows) {
  std::vector<std::string> lines = lines_of(read_text("sample.cfg"));
  ASSERT_FALSE(lines.empty());
  std::set<std::string> seen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    auto open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string key = line.substr(open, close - open + 1);
    seen.insert(key);
    int count = std::atoi(line.c_str());
    ASSERT_LE(i + std::size_t(count), lines.size() - 1) << key;
    if (key == "[joysticks_num]") {
      for (int k = 1; k <= count; ++k) EXPECT_FALSE(lines[i + k].empty()) << "a joystick name";
    } else if (key == "[joystick_actions]") {
      EXPECT_EQ(count, 64);
      for (int k = 1; k <= count; ++k) {
        std::istringstream in(lines[i + k]);
        unsigned axis, button;
        ASSERT_TRUE(in >> axis >> button) << lines[i + k];
        EXPECT_TRUE(axis == 0 || (axis / 256 < 8 && axis % 256 >= 1 && axis % 256 <= 8)) << lines[i + k];
        EXPECT_TRUE(button == 0 || (button / 256 < 8 && button % 256 >= 1 && button % 256 <= 32)) << lines[i + k];
      }
    } else if (key == "[joystick_axes]") {
      EXPECT_EQ(count, 8);
      for (int k = 1; k <= count; ++k) {
        std::istringstream in(lines[i + k]);
        unsigned usable;
        double gain;
        ASSERT_TRUE(in >> usable) << lines[i + k];
        int gains = 0;
        while (in >> gain) ++gains;
        EXPECT_EQ(gains, 8) << lines[i + k];
      }
    } else if (key == "[kbd_actions]") {
      EXPECT_EQ(count, 119) << "one row per keyboard action";
      std::set<int> keys;
      for (int k = 1; k <= count; ++k) {
        std::istringstream in(lines[i + k]);
        int index, code;
        ASSERT_TRUE(in >> index >> code) << lines[i + k];
        EXPECT_EQ(index, k - 1);
        EXPECT_TRUE(code >= 0 && code < 1024) << lines[i + k];
        if (code) {
          EXPECT_TRUE(keys.insert(code).second) << "key " << code << " bound twice";
        }
        EXPECT_FALSE(code % 256 >= 16 && code % 256 <= 20) << "Shift, Control, Alt, Pause and Caps Lock stay unbound";
      }
      // Spot checks against the built-in bindings: camera centre, brakes, help.
      EXPECT_EQ(lines[i + 1], "0\t101");
      EXPECT_EQ(lines[i + 14], "13\t66");
      EXPECT_EQ(lines[i + 81], "80\t584");
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"[joysticks_num]", "[joystick_actions]", "[joystick_axes]", "[kbd_actions]"}));
}
