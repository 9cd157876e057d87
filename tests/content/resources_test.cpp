// The pictures and the text compiled into the program: found by the names the program asks
// for, with their sizes and formats, and holding what their users expect of them.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/resources.h"

namespace fs = std::filesystem;

namespace {

struct decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
  int at(int x, int y, int c = 0) const { return rgb[(std::size_t(y) * width + x) * 3 + c]; }
  int sum(int x, int y) const { return at(x, y, 0) + at(x, y, 1) + at(x, y, 2); }
};

bool decode(std::span<const std::uint8_t> bytes, decoded& out) {
  int comp = 0;
  unsigned char* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &out.width, &out.height, &comp, 3);
  if (!data) return false;
  out.rgb.assign(data, data + std::size_t(out.width) * out.height * 3);
  stbi_image_free(data);
  return true;
}

enum class kind { bmp24, jpeg, png };

struct resource_row {
  const char* name;
  kind k;
  int width, height;
};
void PrintTo(const resource_row& c, std::ostream* os) { *os << c.name; }

const resource_row resource_rows[] = {
    {"bitmap/470", kind::bmp24, 480, 320}, {"rcdata/173", kind::jpeg, 1024, 512}, {"bitmap/174", kind::bmp24, 128, 128},
    {"bitmap/227", kind::bmp24, 256, 64},  {"bitmap/243", kind::bmp24, 256, 64},  {"bitmap/228", kind::bmp24, 210, 140},
    {"bitmap/244", kind::bmp24, 212, 143}, {"bitmap/229", kind::bmp24, 210, 140}, {"bitmap/245", kind::bmp24, 212, 143},
    {"bitmap/230", kind::bmp24, 210, 140}, {"bitmap/246", kind::bmp24, 212, 143}, {"bitmap/343", kind::bmp24, 64, 64},
    {"rcdata/546", kind::jpeg, 64, 64},    {"picture/534", kind::jpeg, 1024, 64}, {"picture/535", kind::jpeg, 64, 1024},
    {"picture/551", kind::jpeg, 512, 512},  {"rcdata/276", kind::jpeg, 1920, 1080}, {"rcdata/468", kind::png, 512, 128},
    {"rcdata/472", kind::png, 512, 256},   {"rcdata/475", kind::png, 512, 256},   {"rcdata/497", kind::png, 256, 144},
    {"rcdata/403", kind::png, 256, 144},   {"rcdata/402", kind::png, 256, 144},   {"rcdata/499", kind::png, 256, 144},
    {"rcdata/405", kind::png, 256, 144},   {"bitmap/177", kind::bmp24, 64, 64},   {"bitmap/178", kind::bmp24, 64, 64},
    {"rcdata/494", kind::png, 256, 144},   {"rcdata/511", kind::png, 256, 144},   {"rcdata/455", kind::png, 64, 64},
    {"rcdata/406", kind::png, 256, 144},   {"rcdata/547", kind::jpeg, 64, 64},    {"rcdata/544", kind::jpeg, 64, 64},
    {"rcdata/545", kind::jpeg, 64, 64},    {"rcdata/543", kind::jpeg, 64, 64},    {"rcdata/542", kind::jpeg, 64, 64},
    {"rcdata/541", kind::jpeg, 64, 64},    {"rcdata/487", kind::jpeg, 256, 256},  {"picture/552", kind::jpeg, 256, 256},
    {"picture/550", kind::jpeg, 512, 512},
    {"bitmap/466", kind::bmp24, 256, 256}, {"bitmap/295", kind::bmp24, 256, 256},
};

class ResourcePicture : public testing::TestWithParam<resource_row> {};

// The weapons panel's top views are tinted green over its scope: black (clear) round the shape,
// lit along the nose-to-tail line.
TEST(ContentResources, WeaponTopViewsShowTheirShapeOnClear) {
  for (const char* name : {"bitmap/466", "bitmap/295"}) {
    SCOPED_TRACE(name);
    decoded d;
    ASSERT_TRUE(decode(platform::find_resource(name), d));
    EXPECT_EQ(d.sum(0, 0), 0);
    EXPECT_EQ(d.sum(d.width - 1, d.height - 1), 0);
    EXPECT_GT(d.sum(d.width / 2, d.height / 3), 300);
    EXPECT_GT(d.sum(d.width / 2, 2 * d.height / 3), 300);
  }
}

std::string row_name(const testing::TestParamInfo<resource_row>& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == '/') c = '_';
  return n;
}

}  // namespace

TEST_P(ResourcePicture, IsFoundWithItsSizeAndFormat) {
  const resource_row& r = GetParam();
  auto bytes = platform::find_resource(r.name);
  ASSERT_GT(bytes.size(), 54u);
  if (r.k == kind::bmp24) {
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[28] | bytes[29] << 8, 24) << "bits a pixel";
  } else if (r.k == kind::png) {
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[2], 'N');
    EXPECT_EQ(bytes[25], 6) << "colour type: RGB with alpha";
  } else {
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
  }
  decoded d;
  ASSERT_TRUE(decode(bytes, d));
  EXPECT_EQ(d.width, r.width);
  EXPECT_EQ(d.height, r.height);
}

INSTANTIATE_TEST_SUITE_P(Content, ResourcePicture, testing::ValuesIn(resource_rows), row_name);

// Button and window bitmaps are loaded with black as the transparent colour: their corners are
// exactly black and their face nowhere is.
TEST(ContentResources, ButtonBitmapsAreClearOnlyOutsideTheirFace) {
  for (const char* name : {"bitmap/174", "bitmap/227", "bitmap/243", "bitmap/228", "bitmap/244", "bitmap/229",
                           "bitmap/245", "bitmap/230", "bitmap/246", "bitmap/177", "bitmap/178"}) {
    SCOPED_TRACE(name);
    decoded d;
    ASSERT_TRUE(decode(platform::find_resource(name), d));
    for (auto [x, y] : {std::pair{0, 0}, {d.width - 1, 0}, {0, d.height - 1}, {d.width - 1, d.height - 1}})
      EXPECT_EQ(d.sum(x, y), 0) << x << "," << y;
    // Across the middle row the face starts within a few texels of the edge and is never black.
    int y = d.height / 2, black = 0;
    int from = std::string(name) == "bitmap/174" ? 20 : 4;
    for (int x = from; x < d.width - from; ++x) black += d.sum(x, y) == 0;
    EXPECT_EQ(black, 0);
  }
}

// The overlay strips and the radar picture become white marks whose alpha is their brightness:
// marks where the overlays point, black elsewhere.
TEST(ContentResources, OverlayMarksSitWhereTheOverlaysLook) {
  struct row { const char* name; int x, y; bool mark; const char* what; };
  const row rows[] = {
      {"picture/534", 512, 60, true, "north tick in the middle of the heading strip"},
      {"picture/534", 256, 60, true, "east tick a quarter along"},
      {"picture/534", 768, 60, true, "west tick three quarters along"},
      {"picture/534", 514, 34, false, "nothing between the tick and its letter's side"},
      {"picture/535", 20, 512, true, "the level rung in the middle of the pitch strip"},
      {"picture/535", 20, 483, true, "the ten-degree rung above it"},
      {"picture/535", 20, 490, false, "clear between rungs"},
      {"picture/551", 256, 256 - 228, true, "outer ring straight up"},
      {"picture/551", 256 + 228, 256, true, "outer ring to the right"},
      {"picture/551", 256 + 60, 256 + 60, false, "clear between rings"},
  };
  for (const row& r : rows) {
    decoded d;
    ASSERT_TRUE(decode(platform::find_resource(r.name), d)) << r.name;
    int v = d.sum(r.x, r.y) / 3;
    if (r.mark)
      EXPECT_GT(v, 150) << r.name << ": " << r.what;
    else
      EXPECT_LT(v, 40) << r.name << ": " << r.what;
  }
}

// The start screen's pictures carry their own transparency: the boats and the title are clear
// around their shapes, the buttons' badges sit in their left quarter with the rest clear for the
// caption.
TEST(ContentResources, StartScreenPicturesAreClearAroundTheirShapes) {
  struct row {
    const char* name;
    int x, y;
    bool opaque;
    const char* what;
  };
  const row rows[] = {
      {"rcdata/472", 2, 2, false, "sky above the sloop"},      {"rcdata/472", 250, 200, true, "the sloop's sail"},
      {"rcdata/472", 250, 235, true, "the sloop's hull"},      {"rcdata/475", 2, 2, false, "sky above the steamer"},
      {"rcdata/475", 250, 215, true, "the steamer's hull"},    {"rcdata/468", 2, 2, false, "around the title"},
      {"rcdata/468", 36, 42, true, "the title's first letter"},    {"rcdata/499", 16, 72, true, "Resume's badge"},
      {"rcdata/499", 150, 72, false, "room for the caption"},  {"rcdata/405", 200, 20, false, "Exit's clear corner"},
  };
  for (const row& r : rows) {
    auto bytes = platform::find_resource(r.name);
    int w = 0, h = 0, comp = 0;
    unsigned char* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 4);
    ASSERT_NE(rgba, nullptr) << r.name;
    const int alpha = rgba[(std::size_t(r.y) * w + r.x) * 4 + 3];
    stbi_image_free(rgba);
    if (r.opaque)
      EXPECT_GT(alpha, 200) << r.name << ": " << r.what;
    else
      EXPECT_EQ(alpha, 0) << r.name << ": " << r.what;
  }
}

TEST(ContentResources, ZoomAndSpeakButtonsSuitTheirAlphaModes) {
  // Zoom In takes its alpha from inverse brightness: a dark glass on white.
  decoded zoom, speak;
  ASSERT_TRUE(decode(platform::find_resource("rcdata/546"), zoom));
  EXPECT_GT(zoom.sum(2, 2), 700);
  EXPECT_LT(zoom.sum(26, 11), 120) << "the glass's rim";
  // Speak takes its alpha from brightness: a light speaker on black.
  ASSERT_TRUE(decode(platform::find_resource("bitmap/343"), speak));
  EXPECT_EQ(speak.sum(2, 2), 0);
  EXPECT_GT(speak.sum(18, 32), 600) << "the speaker's body";
}

TEST(ContentResources, AboutTextHasCrLfLinesAndNoTerminator) {
  auto bytes = platform::find_resource("text/175");
  ASSERT_GT(bytes.size(), 200u);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_NE(text.back(), '\n');
  int lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
      ++lines;
    } else if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare carriage return at " << i;
    }
  }
  EXPECT_GT(lines, 5);
  EXPECT_EQ(text.rfind("QUELMAR", 0), 0u);
}

// The embedded pictures are the generator's: drawn again, they come out byte for byte the same.
TEST(ContentResources, GeneratorDrawsTheSameBytesAgain) {
  const fs::path scratch = fs::temp_directory_path() / ("quelmar_resources_" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::string command = std::string("'") + QUELMAR_GENERATORS + "/gen_resources' '" + scratch.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(scratch)) {
    std::string file = entry.path().filename().string();  // <kind><id>.<ext>
    auto digit = file.find_first_of("0123456789"), dot = file.find('.');
    ASSERT_TRUE(digit != std::string::npos && dot != std::string::npos) << file;
    std::string name = file.substr(0, digit) + "/" + file.substr(digit, dot - digit);
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> drawn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto embedded = platform::find_resource(name);
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), embedded.begin(), embedded.end())) << name;
    ++compared;
  }
  EXPECT_GT(compared, 0);
  fs::remove_all(scratch);
}
