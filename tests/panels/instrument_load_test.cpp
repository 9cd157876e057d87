// An instrument built on bare frames (no models): its frames, and the adjustments of its type.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "panels/instrument.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "support/temp_tree.h"

namespace {

// One needle line of instrument.cfg: placement, scale 1, the calibration given.
std::string needle_line(float min_value, float max_value, float min_angle, float max_angle) {
  // Every number stands before the letter that names it. std::to_string writes six decimals, so
  // 100 goes into the file as 100.000000.
  return "0 x 0 y 0 z 1 s " + std::to_string(min_value) + " a " + std::to_string(max_value) + " b " +
         std::to_string(min_angle) + " c " + std::to_string(max_angle) + " d\n";
}

// The text of a whole instrument.cfg: the count line, then that many identical needle lines, each
// mapping 0 to max_value onto angles 0 to 2.
std::string needles(int count, float max_value = 10) {
  std::string text = std::to_string(count) + " needles\n";
  for (int i = 0; i < count; ++i) text += needle_line(0, max_value, 0, 2);
  return text;
}

// Gives each test an empty log and a root frame to hang instruments under. Instruments are locals
// of the test body, so they are destroyed before TearDown deletes the board.
class InstrumentLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.log_text.clear();
    ASSERT_TRUE(create_frame(nullptr, board, "board"));
  }
  void TearDown() override {
    delete_frame(board);
    g_app.log_text.clear();
  }
  // An instrument folder with its instrument.cfg, loaded under the board.
  void load(instrument& in, const std::string& name, const std::string& cfg, bool marine = false, float scale = 1) {
    // An empty cfg writes no file, which is how a test gets an instrument whose instrument.cfg is
    // missing.
    if (!cfg.empty()) tree.file("instruments/" + name + "/instrument.cfg", cfg);
    in.set_name(name);
    // The type comes from the name alone and must be set before the load, which may still change
    // it: a marine comp goes from 13 to 12, and a missing file leaves 0.
    in.set_type_from_name();
    // Set before the load, because slide_scale is worked out there from the scale.
    in.scale = scale;
    in.load(board, nullptr, marine);
  }
  // The index is not checked, so tests assert needle_count before they call this.
  static frame* needle_frame(const instrument& in, int i) { return in.needles[i]->needle_frame; }

  temp_tree tree;
  frame* board = nullptr;
};

TEST_F(InstrumentLoad, AnAnalogInstrumentGetsItsFrameDialAndNeedlesInPlace) {
  instrument in;
  in.x = 1;
  in.beta = 0.5f;
  load(in, "speed", "1 n 0.1 x 0.2 y 0.3 z 1 s 0 a 100 b 0 c -4.7 d");
  ASSERT_NE(in.instrument_frame, nullptr);
  EXPECT_EQ(in.instrument_frame->parent, board);
  EXPECT_EQ(in.instrument_frame->name, "speed");
  EXPECT_EQ(in.type, 8);
  ASSERT_EQ(in.needle_count, 1);
  frame* n = needle_frame(in, 0);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->name, "needle_frame");
  EXPECT_EQ(n->parent, in.instrument_frame);
  // Row 3 of the local matrix holds the translation: x in column 0, z in column 2.
  EXPECT_FLOAT_EQ(n->local.m[3][0], 0.1f);
  EXPECT_FLOAT_EQ(n->local.m[3][2], 0.3f);
  EXPECT_FLOAT_EQ(in.instrument_frame->local.m[3][0], 1);
  // The dial and the needle model stay out of the shadow passes, even empty.
  ASSERT_EQ(in.instrument_frame->child_count, 2);
  frame* dial = in.instrument_frame->children[0];
  EXPECT_EQ(dial->type, frame::type_mesh);
  EXPECT_FALSE(dial->in_passes);
  EXPECT_FALSE(dial->receives_shadow);

  // Loading again builds the same tree, not a second one.
  in.load(board, nullptr, false);
  EXPECT_EQ(board->child_count, 1);
  EXPECT_EQ(in.instrument_frame->child_count, 2);
  EXPECT_EQ(in.needle_count, 1);
}

TEST_F(InstrumentLoad, WindowsAndPlugInsGetAFrameOnlyAndAMissingFileLeavesADeadDial) {
  instrument window;
  // The file lists two needles, yet the needle count stays 0 below: for this type they are not
  // taken up.
  load(window, "dgmap", needles(2));
  EXPECT_EQ(window.type, 201);
  ASSERT_NE(window.instrument_frame, nullptr);
  EXPECT_EQ(window.instrument_frame->child_count, 0);
  EXPECT_EQ(window.needle_count, 0);

  instrument missing;
  load(missing, "rpm", "");
  EXPECT_EQ(missing.type, 0);
  EXPECT_EQ(missing.needle_count, 0);
  EXPECT_EQ(missing.instrument_frame->child_count, 1);  // the dial's node
  // The log spells the path with backslashes, although the file tree is written with forward
  // slashes.
  EXPECT_NE(g_app.log_text.find("Failed to load instruments\\rpm\\instrument.cfg"), std::string::npos);

  instrument none;
  none.set_name("speed");
  // Without a parent frame no instrument frame is built.
  none.load(nullptr, nullptr, false);
  EXPECT_EQ(none.instrument_frame, nullptr);

  instrument outside;
  outside.set_name("..");
  // Set by hand to a value other than 0, so that the 0 expected below proves the load reset it.
  outside.type = 8;
  outside.load(board, nullptr, false);
  EXPECT_EQ(outside.type, 0);
  EXPECT_EQ(outside.needle_count, 0);
  EXPECT_NE(g_app.log_text.find("Instrument .. is no plain folder name"), std::string::npos);
}

struct chain_case {
  const char* name;
  bool marine;
  int type;
  int needle_count;
  // Only the first needle_count entries are read; with two needles the third is filler.
  int parent_of[3];  // the needle each needle hangs under, -1 for the instrument frame
};

TEST_F(InstrumentLoad, ChainsAndMarineVariantsFollowTheType) {
  // {-1, 0, 1} is a full chain: needle 1 hangs under needle 0, and needle 2 under needle 1. throt1
  // keeps type 42 either way, but its second needle hangs under the first only when not marine.
  const chain_case cases[] = {
      {"horiz", false, 15, 2, {-1, 0, -1}},     {"azipod1", false, 44, 3, {-1, 0, -1}},
      {"nsd", false, 27, 3, {-1, 0, 1}},        {"hsi", true, 29, 3, {-1, 0, 1}},
      {"hand", false, 63, 2, {-1, 0, -1}},      {"throt1", false, 42, 2, {-1, 0, -1}},
      {"throt1", true, 42, 2, {-1, -1, -1}},    {"comp", false, 13, 2, {-1, -1, -1}},
      {"comp", true, 12, 2, {-1, -1, -1}},      {"ball", false, 18, 1, {-1, -1, -1}},
      {"ball", true, 62, 1, {-1, -1, -1}},      {"speed", false, 8, 3, {-1, -1, -1}},
  };
  for (const chain_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.marine ? " marine" : ""));
    instrument in;
    load(in, c.name, needles(c.needle_count), c.marine);
    EXPECT_EQ(in.type, c.type);
    ASSERT_EQ(in.needle_count, c.needle_count);
    for (int i = 0; i < c.needle_count; ++i) {
      frame* want = c.parent_of[i] < 0 ? in.instrument_frame : needle_frame(in, c.parent_of[i]);
      EXPECT_EQ(needle_frame(in, i)->parent, want) << i;
    }
    // Of these types only 62, the marine ball, places its first needle absolutely.
    EXPECT_EQ(needle_frame(in, 0)->absolute_placement, c.type == 62);
  }
  // A marine ball without needles keeps its type.
  instrument bare;
  load(bare, "ball", "0 needles", true);
  EXPECT_EQ(bare.type, 18);
}

struct calibration_case {
  const char* name;
  float max_value;
  float want_max;
  // The angle range divided by want_max: a range of 2 over 500 gives 0.004.
  float want_gain;  // over an angle range of 0 to 2
};

TEST_F(InstrumentLoad, RpmAndFuelGaugesAreRecalibrated) {
  // An rpm maximum below 500 is raised to 500, and 500 or more is kept. For fuel, 100 becomes 1
  // while 2 stays, so the gains are 2 / 1 = 2 and 2 / 2 = 1. The speed gauge keeps its 100.
  const calibration_case cases[] = {
      {"rpm", 100, 500, 2.0f / 500},  {"rpm1", 499, 500, 2.0f / 500}, {"rpm2", 600, 600, 2.0f / 600},
      {"rpm", 500, 500, 2.0f / 500},  {"fuel", 100, 1, 2},            {"fuel", 2, 2, 1},
      {"throt", 100, 1, 2},           {"speed", 100, 100, 0.02f},
  };
  for (const calibration_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.max_value));
    instrument in;
    load(in, c.name, "1 n " + needle_line(0, c.max_value, 0, 2));
    ASSERT_EQ(in.needle_count, 1);
    EXPECT_EQ(in.needles[0]->min_value, 0);
    EXPECT_FLOAT_EQ(in.needles[0]->max_value, c.want_max);
    EXPECT_FLOAT_EQ(in.needles[0]->gain, c.want_gain);
  }
}

TEST_F(InstrumentLoad, SmallInstrumentsSlideTenTimesFurther) {
  // Each pair is the scale and the slide_scale expected: 0.2 gives 2 and 0.1 gives 1, while 0.25
  // already counts as full size and stays as it is.
  const float cases[][2] = {{0.2f, 2}, {0.25f, 0.25f}, {1, 1}, {0.1f, 1}};
  for (const auto& c : cases) {
    instrument in;
    load(in, "speed", needles(1), false, c[0]);
    EXPECT_FLOAT_EQ(in.slide_scale, c[1]) << c[0];
  }
}

TEST_F(InstrumentLoad, LampNeedlesShineByThemselves) {
  struct lamp_case {
    const char* name;
    // One entry per needle, in file order.
    bool lit[3];
  };
  const lamp_case cases[] = {
      {"flaps", {false, true, true}}, {"stall", {true, true, true}}, {"speed", {false, false, false}},
      {"rpm", {false, true, true}},   {"nav_lights", {false, true, true}},
  };
  for (const lamp_case& c : cases) {
    SCOPED_TRACE(c.name);
    instrument in;
    load(in, c.name, needles(3, 1));
    ASSERT_EQ(in.needle_count, 3);
    for (int i = 0; i < 3; ++i) {
      frame* n = needle_frame(in, i);
      ASSERT_EQ(n->child_count, 1);
      // The cast gives null if the child is no mesh, so the assertion must come before the model
      // is used.
      auto* model = dynamic_cast<mesh*>(n->children[0]);
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(model->self_lit, c.lit[i]) << i;
      // The two flags go together: a needle that lights itself is also marked special, and the
      // others have neither.
      EXPECT_EQ(model->special, c.lit[i]) << i;
    }
  }
}

}  // namespace
