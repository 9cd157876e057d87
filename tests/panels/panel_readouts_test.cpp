// The text of the digital readouts from the bound values: units, formats, the degree sign, and
// values no instrument can show (NaN, 1e30) shown as 0 or within one turn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "panels/bare_panel.h"
#include "panels/panel_readouts.h"

namespace {

namespace s = panel_slot;
// Each test puts values behind a panel's bindings, asks readout_text for the text of one
// instrument type and compares the characters written to the buffer. The two table tests go
// through text_of, which binds a fresh set of values for each case; the other two call
// readout_text directly to see its return value as well. The time of day does not come from a slot
// but is passed in as hours, so the clock works without bound values.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

struct readout_case {
  const char* what;
  int type;
  // Sets just the slots the case is about; the others keep their initial value, which reads as 0
  // in the "heading 0" case.
  std::function<void(bound_values&)> set;
  // An empty text stands for a looser check in the second table test: the reading must lie in
  // range, whatever its digits.
  const char* text;
  float hours = 0;
};

std::string text_of(int type, bound_values& v, float hours) {
  panel_bindings b;
  // The bindings read from v, so v has to stay alive until readout_text has run; the returned
  // string is a copy and depends on neither.
  v.bind(b);
  char out[readout_text_size];
  readout_text(type, b, hours, out);
  return out;
}

TEST(PanelReadouts, EachTypeShowsItsValueInItsFormat) {
  // Formats with a decimal round, while whole numbers are cut towards zero: -2.26 shows as -2.3,
  // but 2400.9 as 2400 and -3.7 as -3. Negative headings gain a turn: -0.5 rad is -28.65 degrees,
  // so 331.35, shown as 331.4. For azipods the cut comes before the turn is added, so -0.02 rad is
  // -1.1, then -1, then 359. Speeds of 20 and 100 shown as 38.9 and 194.5 fit a factor near 1.945,
  // so the last digit depends on the exact constant.
  const readout_case cases[] = {
      {"heading -0.5 rad", 101, [](bound_values& v) { v.set(s::heading, -0.5f); }, "331.4 ~"},
      {"heading 0", 101, [](bound_values&) {}, "0.0 ~"},
      {"speed in knots", 102, [](bound_values& v) { v.set(s::speed, 20); }, "38.9"},
      {"engine 1", 103, [](bound_values& v) { v.set(s::engine1_rpm, 2400.9f); }, "2400"},
      {"engine 2", 104, [](bound_values& v) { v.set(s::engine2_rpm, -3.7f); }, "-3"},
      {"engine", 105, [](bound_values& v) { v.set(s::engine_rpm, 800); }, "800"},
      {"fuel percent", 106, [](bound_values& v) { v.set(s::fuel_fraction, 0.456f); }, "45"},
      {"depth", 107, [](bound_values& v) { v.set(s::depth, 12.9f); }, "12"},
      {"clock 13.75 h", 108, [](bound_values&) {}, "13:45:00", 13.75f},
      {"clock 6.5 h", 108, [](bound_values&) {}, "06:30:00", 6.5f},
      {"sink rate", 110, [](bound_values& v) { v.set(s::vertical_speed, -2.26f); }, "-2.3"},
      {"bank -0.5 rad", 111, [](bound_values& v) { v.set(s::bank, -0.5f); }, "28 ~"},
      {"two-line wind", 112,
       [](bound_values& v) {
         v.set(s::apparent_wind_speed, 5);
         v.set(s::apparent_wind_angle, 0.5f);
         // The expected 332 is -0.5 rad (0.5 less 1.0), or -28.6 degrees, cut to -28 and raised by
         // 360. The speed of 5 is about 9.7 knots, cut to 9.
         v.set(s::heading, 1.0f);
       },
       "9 kt\n332~"},
      {"ballast percent", 113, [](bound_values& v) { v.set(s::ballast, 0.5f); }, "50.0%"},
      {"ballast flow", 114, [](bound_values& v) { v.set(s::ballast_flow, 0.26f); }, "0.3"},
      {"altitude in feet", 115, [](bound_values& v) { v.set(s::altitude, 100); }, "328"},
      {"azipod -0.01 rad truncates to 0", 116, [](bound_values& v) { v.set(s::azipod1_angle, -0.01f); }, "000 ~"},
      {"azipod -0.02 rad truncates to -1", 117, [](bound_values& v) { v.set(s::azipod2_angle, -0.02f); }, "359 ~"},
      {"bow thruster -0.5", 118, [](bound_values& v) { v.set(s::bow_thruster, -0.5f); }, "-50"},
      {"stern thruster 0.07", 119, [](bound_values& v) { v.set(s::stern_thruster, 0.07f); }, "007"},
      {"autopilot target", 120, [](bound_values& v) { v.set(s::autopilot_target, 100); }, "194.5"},
      {"autopilot heading", 121, [](bound_values& v) { v.set(s::autopilot_heading, -1.5708f); }, "270 ~"},
      {"autopilot climb", 122, [](bound_values& v) { v.set(s::autopilot_vertical_speed, -1); }, "-1.9"},
  };
  for (const readout_case& c : cases) {
    SCOPED_TRACE(c.what);
    bound_values v;
    c.set(v);
    EXPECT_EQ(text_of(c.type, v, c.hours), c.text);
  }
}

TEST(PanelReadouts, ValuesNoReadoutCanShowShowAsZeroOrWithinOneTurn) {
  // NaN and infinities show as 0. A huge but finite value shows as 0 where the readout is a plain
  // number, but is brought into one turn or one day for a heading or the clock: two turns and 0.5
  // rad leave 28.6 degrees.
  const readout_case cases[] = {
      {"heading NaN", 101, [](bound_values& v) { v.set(s::heading, nan_value); }, "0.0 ~"},
      {"heading 1e30 ends within a turn", 101, [](bound_values& v) { v.set(s::heading, 1e30f); }, ""},
      {"heading of two turns and a bit", 101, [](bound_values& v) { v.set(s::heading, 4 * 3.14159265f + 0.5f); },
       "28.6 ~"},
      {"rpm 1e30", 105, [](bound_values& v) { v.set(s::engine_rpm, 1e30f); }, "0"},
      {"rpm -inf", 105, [](bound_values& v) { v.set(s::engine_rpm, -inf_value); }, "0"},
      {"depth NaN", 107, [](bound_values& v) { v.set(s::depth, nan_value); }, "0"},
      {"speed NaN", 102, [](bound_values& v) { v.set(s::speed, nan_value); }, "0.0"},
      {"bank NaN", 111, [](bound_values& v) { v.set(s::bank, nan_value); }, "0 ~"},
      {"azipod 1e30", 116, [](bound_values& v) { v.set(s::azipod1_angle, inf_value); }, "000 ~"},
      {"wind NaN", 112, [](bound_values& v) { v.set(s::apparent_wind_speed, nan_value); }, "0 kt\n0~"},
      {"thruster 1e30", 118, [](bound_values& v) { v.set(s::bow_thruster, 1e30f); }, "000"},
      {"clock NaN", 108, [](bound_values&) {}, "00:00:00", nan_value},
      {"clock 1e30", 108, [](bound_values&) {}, "", 1e30f},
  };
  for (const readout_case& c : cases) {
    SCOPED_TRACE(c.what);
    bound_values v;
    c.set(v);
    const std::string text = text_of(c.type, v, c.hours);
    if (*c.text) {
      EXPECT_EQ(text, c.text);
      continue;
    }
    // Any reading inside the instrument's range will do.
    ASSERT_FALSE(text.empty());
    // The empty texts above belong to types 101 and 108, so the other branch is the clock's; a new
    // case of another type with an empty text would be judged as a clock too.
    if (c.type == 101) {
      // stod stops at the blank before the degree sign, so the suffix needs no stripping.
      const double d = std::stod(text);
      EXPECT_GE(d, 0);
      // 360 itself is allowed because rounding to one decimal can lift 359.96 to 360.0.
      EXPECT_LE(d, 360);
    } else {
      // HH:MM:SS takes eight characters, so an hour of three or more digits would fail here.
      EXPECT_EQ(text.size(), 8u);
      EXPECT_LT(std::stoi(text.substr(0, 2)), 24);
    }
  }
}

TEST(PanelReadouts, TypesWithoutTextGiveNone) {
  bound_values v;
  panel_bindings b;
  v.bind(b);
  // Starting from "x" shows that the first call empties the buffer itself, even though it returns
  // false.
  char out[readout_text_size] = "x";
  // 100 and 123 lie just outside the readout types 101 to 122, and 109 is a gap within them.
  for (int type : {0, 8, 100, 109, 123, 201}) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(readout_text(type, b, 12, out));
    EXPECT_STREQ(out, "");
  }
}

TEST(PanelReadouts, AnUnboundPanelShowsZeroAndTheWorldsClock) {
  panel_bindings b;  // every slot on its dummy
  b.unbind_values();
  char out[readout_text_size];
  ASSERT_TRUE(readout_text(101, b, 9.5f, out));
  EXPECT_STREQ(out, "0.0 ~");
  // 9.5 hours gives 09:30:00 although no value is bound.
  ASSERT_TRUE(readout_text(108, b, 9.5f, out));
  EXPECT_STREQ(out, "09:30:00");
}

}  // namespace
