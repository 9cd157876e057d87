// lights.cfg: the light table from the types' colour words and modifiers, the facing that the
// model's box decides, the counts, the light sources, and hostile files.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "scene_graph/light.h"
#include "support/vehicle_fixture.h"
#include "vehicle/record/vehicle.h"

namespace {

// Feeds light descriptions to the parser as text and checks the parallel `light_*` arrays that it
// fills on the vehicle, index by index. The words inside a type name choose colour, angle, cone
// and flags, and the model's box decides whether a light without a direction word faces forward or
// aft. The box must therefore be set before parsing, and again after `fresh_vehicle()` where
// facing matters. Most checks need no file on disk.
constexpr float pi = 3.1415927f;

class LightsFile : public vehicle_files_test {
 protected:
  // The base must run first: it provides the vehicle whose model `boxed()` writes to.
  void SetUp() override {
    vehicle_files_test::SetUp();
    boxed();
  }
  // The model's box decides the facing: forward when z > -2 (0.2 x lowest z) or y > 2.
  void boxed() {
    v->model->box_min = {-2, -1, -10};
    v->model->box_max = {2, 4, 10};
  }
  // Writes one light as five lines, the value before its label. The name line comes first because
  // it starts a new light; the size and position lines after it belong to that light.
  static std::string light(const std::string& type, vec3 at, float size = 0.5f) {
    return type + "\t[light_name]\n" + std::to_string(size) + "\t[light_scale]\n" + std::to_string(at.x) +
           "\t[light_x]\n" + std::to_string(at.y) + "\t[light_y]\n" + std::to_string(at.z) + "\t[light_z]\n";
  }
  // Hands the text straight to the parser, so no lights.cfg is created. The last test relies on
  // this when it expects `read_lights_cfg()` to find no file.
  void read(const std::string& text) { v->parse_lights_cfg(text, "lights.cfg"); }
};

// Colours are 0xAARRGGBB. Yellow has 195 (0xc3) for green and 63 (0x3f) for blue, the numbers that
// the light source test uses again.
constexpr std::uint32_t red = 0xffff0000, green = 0xff00ff00, white = 0xffffffff, yellow = 0xffffc33f,
                        blue = 0xff003fff;

TEST_F(LightsFile, TypesChooseColourSectorAndKindByTheirWords) {
  // One place for each way through the facing rule. bow is forward by z, 5 > -2. stern fails both
  // tests, -8 and 1, and faces aft. mast has the z of stern but is forward by its height, 3 > 2.
  const vec3 bow{0, 1, 5}, stern{0, 1, -8}, mast{0, 3, -8};
  const struct {
    const char* type;
    vec3 at;
    // The kind can override the colour word: BlueBrakes is red and GreenReverse white. A name
    // without a colour word, such as Lamp, is white.
    std::uint32_t colour;
    // Red and Green look to their own sides at 0.95 and -0.95 wherever they stand, until a kind
    // word such as Strobe makes them follow the box. Fore and Back set the angle by themselves, so
    // WhiteFore at the stern still has angle 0.
    float angle, cone;
    // Each kind is a bit of its own and they add up: StrobeBeamFore has 1 + 2 = 3. Omni, Flat,
    // Fore and Back change the shape and set no bit.
    std::uint32_t flags;
  } cases[] = {
      {"Red", bow, red, 0.95f, 1.05f, 0},
      {"Green", stern, green, -0.95f, 1.05f, 0},
      {"White", mast, white, 0, 1.9635f, 0},
      {"White", stern, white, pi, 1.178f, 0},
      {"WhiteBack", stern, white, pi, 1, 0},
      {"Yellow", stern, yellow, pi, 0.5f, 0},
      {"Blue", bow, blue, 0, 0.5f, 0},
      {"Lamp", stern, white, pi, 0.5f, 0},
      {"RedStrobe", stern, red, pi, 3.25f, 1},
      {"RedStrobe", bow, red, 0, 3.25f, 1},
      {"WhiteBeam", bow, white, 0, 3.25f, 2},
      {"BlueBrakes", stern, red, pi, 3.25f, 4},
      {"Blinker", bow, yellow, 0, 3.25f, 8},
      {"GreenReverse", stern, white, pi, 3.25f, 16},
      {"GreenOmni", stern, green, pi, 3.25f, 0},
      {"RedFlat", bow, red, 0, 1.5f, 0},
      {"WhiteFore", stern, white, 0, 1, 0},
      {"StrobeBeamFore", stern, white, 0, 1, 3},
  };
  std::string text = std::to_string(std::size(cases)) + "\t[lights_num]\n";
  for (const auto& c : cases) text += light(c.type, c.at);
  read(text);
  // The loop below uses `light_count` to index `cases`, so a wrong count has to stop the test
  // here.
  ASSERT_EQ(v->light_count, static_cast<int>(std::size(cases)));
  for (int i = 0; i < v->light_count; ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(i));
    EXPECT_EQ(v->light_colour[i], c.colour);
    EXPECT_FLOAT_EQ(v->light_angle[i], c.angle);
    EXPECT_FLOAT_EQ(v->light_cone[i], c.cone);
    EXPECT_EQ(v->light_flags[i], c.flags);
    EXPECT_FLOAT_EQ(v->light_pos[i].z, c.at.z);
    EXPECT_EQ(v->light_objects[i], nullptr);
  }
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(LightsFile, SizesCountsAndTheScaleFactor) {
  // Three lights are declared and four given, so the declared count wins. The size of 0.05 is
  // raised to the minimum of 0.1.
  read("3 [lights_num]\n" + light("Red", {1, 0, 0}, 0.05f) + light("Green", {2, 0, 0}) + light("White", {3, 0, 0}) +
       light("Blue", {4, 0, 0}));
  EXPECT_EQ(v->light_count, 3);
  EXPECT_FLOAT_EQ(v->light_scale[0], 0.1f);
  EXPECT_FLOAT_EQ(v->light_pos[2].x, 3);
  EXPECT_EQ(v->light_colour[3], 0u);  // not read

  fresh_vehicle();
  // The opposite case: four declared and three given. The fourth still counts and holds defaults,
  // white with size 0.1 at the origin.
  read("4 [lights_num]\n" + light("Red", {1, 0, 0}) + light("Green", {2, 0, 0}) + light("Blue", {3, 0, 0}));
  EXPECT_EQ(v->light_count, 4);
  EXPECT_EQ(v->light_colour[3], white);
  EXPECT_FLOAT_EQ(v->light_scale[3], 0.1f);
  EXPECT_FLOAT_EQ(v->light_pos[3].x, 0);

  fresh_vehicle();
  v->scale_factor = 0.3048f;
  read("1 [lights_num]\n" + light("Red", {10, 0, 0}));
  EXPECT_FLOAT_EQ(v->light_pos[0].x, 3.048f);

  // A light before the count: nothing is declared.
  fresh_vehicle();
  // The Green light after the count is not read either, so one misplaced light at the top empties
  // the whole table.
  read(light("Red", {1, 0, 0}) + "1 [lights_num]\n" + light("Green", {1, 0, 0}));
  EXPECT_EQ(v->light_count, 0);
  EXPECT_EQ(v->light_colour[0], 0u);
}

TEST_F(LightsFile, SourceLightsGetASwitchedOffLightNode) {
  read("1 [lights_num]\n" + light("YellowSource", {0, 2, 1}, 2));
  ::light* l = v->light_objects[0];
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->parent, v->body_frame);
  EXPECT_FALSE(l->enabled);
  EXPECT_FLOAT_EQ(l->device_light.diffuse.r, 0.8f);
  // The light node gets the table colour at 0.8 strength: 0.8 x 195 / 255 is about 0.61 for green
  // and 0.8 x 63 / 255 about 0.20 for blue.
  EXPECT_FLOAT_EQ(l->device_light.diffuse.g, 0.8f * 195 / 255);
  EXPECT_FLOAT_EQ(l->device_light.diffuse.b, 0.8f * 63 / 255);
  EXPECT_FLOAT_EQ(l->device_light.range, 400);
  EXPECT_FLOAT_EQ(l->get_local_y(), 2);
  EXPECT_FLOAT_EQ(v->light_angle[0], 0);
  EXPECT_FLOAT_EQ(v->light_cone[0], pi);
  // Unloading lets it go.
  v->unload();
  // The table entry must be null after unloading. The local `l` must not be used from here on.
  EXPECT_EQ(v->light_objects[0], nullptr);
}

TEST_F(LightsFile, HostileFilesAreLoggedAndWhatFitsIsKept) {
  const struct {
    const char* what;
    // The binary row gives its length of 3 explicitly, because the bytes end in a zero that would
    // otherwise cut the string short.
    std::string text;
    // A count outside the table is limited, not refused: -3 becomes 0 and 500 becomes 128, with
    // light 0 still read in the second case.
    int count;
    float x;  // of light 0
    const char* log;
  } cases[] = {
      {"a long line", "2 [lights_num]\n" + light("Red", {1, 0, 0}) + std::string(400, 'x') + "\n" +
                          light("Green", {2, 0, 0}),
       2, 1, "longer than 255 characters"},
      {"a negative count", "-3 [lights_num]\n" + light("Red", {1, 0, 0}), 0, 0, "-3 lights declared"},
      {"a count past the table", "500 [lights_num]\n" + light("Red", {1, 0, 0}), 128, 1, "500 lights declared"},
      {"not a number", "1 [lights_num]\nRed [light_name]\nnan [light_x]\n", 1, 0, "[light_x] is no usable number"},
      {"absurd", "1 [lights_num]\nRed [light_name]\n-1e30 [light_x]\n", 1, 0, "[light_x] -1e+30 lies outside"},
      {"binary", "1 [lights_num]\nRed [light_name]\n" + std::string("\x01\xff\0", 3) + " [light_x]\n", 1, 0, ""},
      {"empty", "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_vehicle();
    // A new vehicle has a new model, so the box is set again.
    boxed();
    g_app.log_text.clear();
    read(c.text);
    EXPECT_EQ(v->light_count, c.count);
    EXPECT_FLOAT_EQ(v->light_pos[0].x, c.x);
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
}

TEST_F(LightsFile, ReadingStopsAfter1280LinesAndCountsOnlyTheFinishedLights) {
  // The count line and two lights take 1 + 2 x 5 = 11 lines, so the 1280 blank ones reach the
  // limit before Blue. Green has its five lines, but no further name closed it, so one light
  // counts as finished.
  std::string text = "3 [lights_num]\n" + light("Red", {1, 0, 0}) + light("Green", {2, 0, 0});
  for (int i = 0; i < 1280; ++i) text += "\n";
  read(text + light("Blue", {3, 0, 0}));
  EXPECT_EQ(v->light_count, 1);
  EXPECT_TRUE(logged("more than 1280 lines; 1 of 3 lights")) << g_app.log_text;
  EXPECT_FALSE(v->read_lights_cfg());  // no file
}

}  // namespace
