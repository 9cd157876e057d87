// Instrument names to type codes, and the instrument.cfg reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "panels/instrument.h"
#include "support/temp_tree.h"

namespace {

// Checks the two steps that set an instrument up: how its name picks a type code and a switch
// flag, and how the text of its cfg file fills the fields that type uses. The name tests call
// set_name and then set_type_from_name. The file tests need the type set first, because type 8
// reads needle blocks while type 102 reads one readout block; most then hand text straight to
// read_cfg_text. One test goes through read_cfg and a temporary folder to cover the path and the
// failure log.
struct name_case {
  const char* name;
  int type;
  bool is_switch;
};

// The order of the list matters wherever one part contains another: were "ball" tried before
// "ballast", the ballast row would give 18 instead of 54.
TEST(InstrumentNames, TheFirstListedPartInTheNameDecidesTheType) {
  const name_case cases[] = {
      // Longer parts are listed before the parts they contain.
      {"dgrpm1", 103, false}, {"dgrpm", 105, false}, {"dgrpm2_big", 104, false},
      {"rpm1_rel", 6, false}, {"rpm_rel", 5, false}, {"rpm2_rel", 7, false}, {"rpm1", 2, false}, {"rpm", 1, false},
      {"car_gear", 36, false}, {"gear", 33, false}, {"car_brakes", 37, false}, {"brakes", 31, false},
      {"ballast", 54, false}, {"ball", 18, false}, {"hcomp", 12, false}, {"comp", 13, false},
      {"sink", 11, false}, {"dgsink", 110, false}, {"pthrot", 40, false}, {"throt1", 42, false}, {"throt", 41, false},
      {"ppitch", 46, false}, {"pitch", 47, false}, {"pmixt", 48, false}, {"mixt", 49, false},
      {"nav_lights", 91, false}, {"lights", 83, false}, {"dglights", 210, false},
      // "dll" anywhere is a plug-in, before everything else; a "dg" part before the analog ones.
      {"dllgauge", 250, false}, {"my_dll_speed", 250, false}, {"dgspeed", 102, false}, {"speed", 8, false},
      {"dgcamera", 213, false}, {"dgmap", 201, false}, {"autobeta", 121, false}, {"autovert", 122, false},
      // "rpm_dual" holds no "rpm_rel"; "adf" is found before "ils" in "adf_ils".
      {"rpm_dual", 4, false}, {"adf_ils", 23, false}, {"vor2", 25, false}, {"hsi", 29, false},
      // The switch flag follows "switch" or "rotary" whatever the type.
      {"rotary_flaps", 30, true}, {"switch_park", 85, true}, {"rotary", 0, true},
      // Case counts, and a name without a listed part is type 0.
      {"RPM", 0, false}, {"", 0, false}, {"gauge", 0, false}, {"animation", 89, false}, {"horn", 64, false},
  };
  for (const name_case& c : cases) {
    instrument in;
    in.set_name(c.name);
    in.set_type_from_name();
    EXPECT_EQ(in.type, c.type) << c.name;
    EXPECT_EQ(in.is_switch, c.is_switch) << c.name;
  }
}

// The given name has 68 characters, so the cut drops exactly "speed". The type comes from the
// stored name, which is why it is 0 here and not 8.
TEST(InstrumentNames, ANameIsCutTo63Characters) {
  instrument in;
  in.set_name(std::string(63, 'a') + "speed");
  EXPECT_EQ(std::string(in.name), std::string(63, 'a'));
  in.set_type_from_name();
  EXPECT_EQ(in.type, 0);
}

TEST(InstrumentNames, ANewInstrumentHasItsDefaults) {
  instrument in;
  EXPECT_EQ(in.tuned_navaid, -1);
  EXPECT_TRUE(in.display_bold);
  EXPECT_EQ(in.scale, 1);
  EXPECT_EQ(in.slide_scale, 1);
  EXPECT_EQ(in.needle_count, 0);
  EXPECT_EQ(in.name[0], '\0');
  EXPECT_EQ(in.panel, nullptr);
}

// ---------------------------------------------------------------- instrument.cfg

// A "speed" gauge: an analog type that reads a needle block.
struct analog : instrument {
  analog() { type = 8; }
};

// Values are taken by position, each followed by one label word that is skipped. Other tests put
// "a" or "b" where this text has "x" or "scale" and get the same fields.
const char* const one_needle =
    "1 needles\n"
    "0.1 x\n0.2 y\n-0.3 z\n2 scale\n0 min_value\n100 max_value\n0 min_angle\n-4.7 max_angle\n";

TEST(InstrumentFile, ANeedleBlockGivesPlacementCalibrationAndGainScaledByTheInstrument) {
  instrument in;
  in.type = 8;
  // The instrument's scale has to be set before the read, which multiplies it in: 0.1 becomes
  // 0.05, and the needle's own scale of 2 becomes 1.
  in.scale = 0.5f;
  in.read_cfg_text(one_needle);
  ASSERT_EQ(in.needle_count, 1);
  const needle& n = *in.needles[0];
  EXPECT_FLOAT_EQ(n.x, 0.05f);
  EXPECT_FLOAT_EQ(n.y, 0.1f);
  EXPECT_FLOAT_EQ(n.z, -0.15f);
  EXPECT_FLOAT_EQ(n.scale, 1);
  // Calibration is not scaled.
  EXPECT_EQ(n.min_value, 0);
  EXPECT_EQ(n.max_value, 100);
  EXPECT_FLOAT_EQ(n.max_angle, -4.7f);
  // Gain is the angle range over the value range, (-4.7 - 0) / (100 - 0) = -0.047. The sign keeps
  // the direction of the turn.
  EXPECT_FLOAT_EQ(n.gain, -0.047f);
  EXPECT_EQ(n.needle_frame, nullptr);
}

struct count_case {
  const char* text;
  int needles;
};

// A fraction is dropped, so 2.9 gives 2, and a word that is no number gives 0. Every needle
// counted is created even if its values are absent: the last row has one value for two needles.
TEST(InstrumentFile, NeedleCountsAreHeldToZeroToEight) {
  std::string nine = "9 needles\n";
  // Nine complete blocks make sure that the result of 8 comes from the limit and not from the text
  // running out.
  for (int i = 0; i < 9; ++i) nine += "1 a 1 b 1 c 1 d 0 e 1 f 0 g 1 h\n";
  const count_case cases[] = {
      {nine.c_str(), 8}, {"0 needles", 0}, {"-3 needles", 0}, {"1e30 needles", 8}, {"nan needles", 0},
      {"", 0}, {"two needles", 0}, {"2.9 needles 1 a", 2},
  };
  for (const count_case& c : cases) {
    analog in;
    in.read_cfg_text(c.text);
    EXPECT_EQ(in.needle_count, c.needles) << c.text;
    for (int i = 0; i < in.needle_count; ++i) EXPECT_NE(in.needles[i], nullptr);
    for (int i = in.needle_count; i < instrument::max_needles; ++i) EXPECT_EQ(in.needles[i], nullptr);
  }
}

TEST(InstrumentFile, AnEarlyEndLeavesZeroValuesAndGainOne) {
  analog in;
  // Three needles promised, the second cut after its scale, the third missing.
  in.read_cfg_text("3 n  1 a 2 b 3 c 1 d 0 e 10 f 0 g 5 h   4 a 5 b 6 c 7 d");
  ASSERT_EQ(in.needle_count, 3);
  // The first block is complete: (5 - 0) / (10 - 0) = 0.5.
  EXPECT_FLOAT_EQ(in.needles[0]->gain, 0.5f);
  const needle& cut = *in.needles[1];
  EXPECT_EQ(cut.x, 4);
  EXPECT_EQ(cut.scale, 7);
  EXPECT_EQ(cut.max_value, 0);
  // The cut needle's value range is 0 to 0, which has no ratio, so its gain is 1 and not 0.
  EXPECT_EQ(cut.gain, 1);
  const needle& missing = *in.needles[2];
  EXPECT_EQ(missing.x, 0);
  EXPECT_EQ(missing.max_angle, 0);
  EXPECT_EQ(missing.gain, 1);
}

TEST(InstrumentFile, AnEmptyOrHostileRangeGivesGainOneAndNoValueIsNotFinite) {
  const char* cases[] = {
      "1 n 0 x 0 y 0 z 1 s 5 min 5 max 0 a 3 b",            // empty range
      "1 n nan x inf y 1e999 z 1 s 0 min 1e-45 max 0 a 3e38 b",  // hostile numbers
      "1 n \x01\x02\xff x -nan y 0x10 z",                      // binary
  };
  for (const char* text : cases) {
    analog in;
    in.read_cfg_text(text);
    ASSERT_EQ(in.needle_count, 1) << text;
    const needle& n = *in.needles[0];
    // In the second row an angle range of 3e38 over a value range near 1e-45 would overflow a
    // float, so the gain needs this check as much as the values read.
    for (float v : {n.x, n.y, n.z, n.scale, n.min_value, n.max_value, n.min_angle, n.max_angle, n.gain})
      EXPECT_TRUE(std::isfinite(v)) << text;
  }
  analog empty;
  empty.read_cfg_text(cases[0]);
  EXPECT_EQ(empty.needles[0]->gain, 1);
}

TEST(InstrumentFile, OverlongWordsAreCutAndStillCountAsOneWord) {
  analog in;
  const std::string long_label(500, 'L');
  // The value word has 120 characters and loses its final 9. If that 9 were taken as a word of its
  // own, it would pass for the label, and y would be read from "x" instead of 2.
  in.read_cfg_text("1 " + long_label + " " + std::string(119, '0') + "9 x 2 y");
  ASSERT_EQ(in.needle_count, 1);
  // The value word was cut to its 119 zeros; the label after it is still the next word.
  EXPECT_EQ(in.needles[0]->x, 0);
  EXPECT_EQ(in.needles[0]->y, 2);
}

struct readout_case {
  const char* text;
  std::uint32_t color;
  bool bold;
};

// The colour is packed as alpha, red, green, blue, keeping the low 8 bits of each: -1 gives ff,
// 256 gives 00, 1 gives 01 and alpha 0 gives 00, hence 00ff0001. Any nonzero bold counts as true.
// In the row that ends early bold becomes false, although a new instrument starts with true.
TEST(InstrumentFile, AReadoutBlockGivesBoxColourAndFont) {
  const readout_case cases[] = {
      {"0.1 x 0.2 y 0.3 spare 2 size 255 r 128 g 0 b 255 a 1 bold", 0xffff8000u, true},
      {"0 x 0 y 0 s 1 size 300 r 0 g 0 b 255 a 0 bold", 0xff2c0000u, false},  // red 300 is 44
      {"0 x 0 y 0 s 1 size -1 r 256 g 1 b 0 a 5 bold", 0x00ff0001u, true},
      {"0 x 0 y", 0, false},                                                    // early end
  };
  for (const readout_case& c : cases) {
    instrument in;
    in.type = 102;
    in.scale = 2;
    in.read_cfg_text(c.text);
    EXPECT_EQ(in.display_color, c.color) << c.text;
    EXPECT_EQ(in.display_bold, c.bold) << c.text;
    EXPECT_EQ(in.needle_count, 0);
  }
  instrument in;
  in.type = 102;
  in.scale = 2;
  in.read_cfg_text(cases[0].text);
  EXPECT_FLOAT_EQ(in.display_x, 0.2f);
  EXPECT_FLOAT_EQ(in.display_y, 0.4f);
  EXPECT_FLOAT_EQ(in.display_spare, 0.6f);
  EXPECT_FLOAT_EQ(in.display_size, 4);
}

TEST(InstrumentFile, AMissingFileIsLoggedAndReadsNothing) {
  temp_tree tree;
  tree.file("instruments/speed/instrument.cfg", one_needle);
  analog in;
  EXPECT_TRUE(in.read_cfg("instruments\\speed"));
  EXPECT_EQ(in.needle_count, 1);
  // Cleared so that the message found below can only come from the second read.
  g_app.log_text.clear();
  analog none;
  EXPECT_FALSE(none.read_cfg("instruments\\missing"));
  EXPECT_NE(g_app.log_text.find("Failed to load instruments\\missing\\instrument.cfg"), std::string::npos);
  EXPECT_EQ(none.needle_count, 0);
}

// The second read must also null the slot it no longer uses, so that slots past needle_count stay
// null.
TEST(InstrumentFile, ReadingAgainReplacesTheNeedles) {
  analog in;
  in.read_cfg_text("2 n");
  ASSERT_EQ(in.needle_count, 2);
  in.read_cfg_text("1 n 5 x");
  ASSERT_EQ(in.needle_count, 1);
  EXPECT_EQ(in.needles[0]->x, 5);
  EXPECT_EQ(in.needles[1], nullptr);
}

}  // namespace
