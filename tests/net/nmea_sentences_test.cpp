// The own vessel's "$GP" lines to the character, their switches, and lines that stay whole for
// any value the world may hand them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "net/nmea_output.h"
#include "support/nmea_lines.h"

namespace {

// 2021-05-06 09:30:07 UTC.
nmea_own_values at_half_past_nine() {
  nmea_own_values v;
  v.year = 2021;
  v.month = 5;
  v.day = 6;
  v.hour = 9;
  v.minute = 30;
  v.second = 7;
  return v;
}

using builder = std::string (*)(const nmea_own_values&);

struct golden_case {
  const char* name;
  builder build;
  std::function<void(nmea_own_values&)> set;
  const char* line;
};
void PrintTo(const golden_case& c, std::ostream* os) { *os << c.name; }

class NmeaGoldenLines : public ::testing::TestWithParam<golden_case> {};

TEST_P(NmeaGoldenLines, AreWrittenToTheCharacterWithAnUppercaseChecksumAndCrLf) {
  nmea_own_values v = at_half_past_nine();
  GetParam().set(v);
  EXPECT_EQ(GetParam().build(v), GetParam().line);
}

// The checksums were worked out apart from the program.
INSTANTIATE_TEST_SUITE_P(
    Sentences, NmeaGoldenLines,
    ::testing::Values(
        golden_case{"DepthZero", format_dpt_sentence, [](nmea_own_values& v) { v.depth = 0; },
                    "$GPDPT,0.0,0.0*57\r\n"},
        golden_case{"Depth", format_dpt_sentence, [](nmea_own_values& v) { v.depth = 12.34f; },
                    "$GPDPT,12.3,0.0*67\r\n"},
        // Ashore the water level is under the ground: no depth under the transducer.
        golden_case{"DepthAshore", format_dpt_sentence, [](nmea_own_values& v) { v.depth = -3; },
                    "$GPDPT,0.0,0.0*57\r\n"},
        golden_case{"RmcNorthWest", format_rmc_sentence,
                    [](nmea_own_values& v) {
                      v.north = 12.5f;
                      v.east = -3.25f;
                      v.speed_over_ground = 5.5f;
                      v.course_over_ground = 45.25f;
                    },
                    "$GPRMC,093007.00,A,1230.000,N,00315.000,W,5.50,45.25,060521,000.0,E,D*1E\r\n"},
        // Two fixes a second have two times: the hundredths of the second go out.
        golden_case{"RmcHundredths", format_rmc_sentence, [](nmea_own_values& v) { v.hundredths = 75; },
                    "$GPRMC,093007.75,A,0000.000,S,00000.000,W,0.00,0.00,060521,000.0,E,D*30\r\n"},
        golden_case{"RmcEquatorAndGreenwich", format_rmc_sentence, [](nmea_own_values&) {},
                    "$GPRMC,093007.00,A,0000.000,S,00000.000,W,0.00,0.00,060521,000.0,E,D*32\r\n"},
        // 59.99994 minutes would print as "60.000": they carry into the next degree.
        golden_case{"RmcMinutesCarry", format_rmc_sentence,
                    [](nmea_own_values& v) {
                      v.north = 12.9999995f;
                      v.east = 179.99999f;
                      v.speed_over_ground = 1234.567f;
                      v.course_over_ground = 359.99f;
                    },
                    "$GPRMC,093007.00,A,1300.000,N,17959.999,E,1234.57,359.99,060521,000.0,E,D*0C\r\n"},
        golden_case{"ZdaWestOfGreenwich", format_zda_sentence, [](nmea_own_values& v) { v.camera_east = -40.05f; },
                    "$GPZDA,093007.00,06,05,2021,-2,-40*5F\r\n"},
        // As RMC's: the two passes of a second carry two times.
        golden_case{"ZdaHundredths", format_zda_sentence, [](nmea_own_values& v) { v.hundredths = 75; },
                    "$GPZDA,093007.75,06,05,2021,00,00*6B\r\n"},
        golden_case{"ZdaHalfHourZone", format_zda_sentence,
                    [](nmea_own_values& v) {
                      v.year = 2004, v.month = 12, v.day = 31, v.hour = 23, v.minute = 59, v.second = 59;
                      v.camera_east = 7.5f;
                    },
                    "$GPZDA,235959.00,31,12,2004,00,30*63\r\n"},
        golden_case{"HdtNegativeHeading", format_hdt_sentence, [](nmea_own_values& v) { v.heading = -0.5f; },
                    "$GPHDT,331.3521,T*01\r\n"},
        golden_case{"HdtSecondLine", format_hdt_sentence_a, [](nmea_own_values& v) { v.heading = -0.5f; },
                    "$GPHDT,331.3521,A*14\r\n"},
        golden_case{"RotStarboard", format_rot_sentence, [](nmea_own_values& v) { v.turn_rate = 0.01f; },
                    "$GPROT,34.4,A*02\r\n"},
        golden_case{"RotPort", format_rot_sentence, [](nmea_own_values& v) { v.turn_rate = -0.01f; },
                    "$GPROT,-34.4,A*2F\r\n"},
        golden_case{"Vhw", format_vhw_sentence,
                    [](nmea_own_values& v) {
                      v.heading = 1;
                      v.water_speed = 5;
                    },
                    "$GPVHW,57.3,T,57.3,M,9.7,N,18.0,K*75\r\n"},
        // Blowing toward 229.2 degrees: from 49.2.
        golden_case{"MwvTrue", format_mwv_true_sentence,
                    [](nmea_own_values& v) {
                      v.wind_beta = 4;
                      v.wind_speed = 6;
                    },
                    "$GPMWV,49.2,T,11.7,N,A*24\r\n"},
        // Blowing toward the port beam (270 degrees from the bow): from starboard.
        golden_case{"MwvRelative", format_mwv_relative_sentence,
                    [](nmea_own_values& v) {
                      v.relative_wind_beta = 1.5f * 3.14159265f;
                      v.relative_wind_speed = 4;
                    },
                    "$GPMWV,90.0,R,7.8,N,A*1C\r\n"}),
    [](const ::testing::TestParamInfo<golden_case>& i) { return std::string(i.param.name); });

TEST(NmeaChecksum, IsTheExclusiveOrAfterTheLeadingMarkInTwoUppercaseDigits) {
  EXPECT_EQ(add_nmea_checksum("$AK"), "$AK*0A");  // 'A' ^ 'K' = 10
  EXPECT_EQ(add_nmea_checksum("!AK"), "!AK*0A");
  EXPECT_EQ(nmea_line("$GPDPT,0.0,0.0"), "$GPDPT,0.0,0.0*57\r\n");
}

// A course or a heading that would print as 360 is north.
TEST(NmeaBearings, ThatRoundToAFullTurnAreWrittenAsNorth) {
  nmea_own_values v = at_half_past_nine();
  v.course_over_ground = 359.999f;
  EXPECT_NE(format_rmc_sentence(v).find(",0.00,0.00,060521,"), std::string::npos) << format_rmc_sentence(v);
  v.heading = -0.00000001f;
  EXPECT_NE(format_hdt_sentence(v).find("$GPHDT,0.0000,T"), std::string::npos) << format_hdt_sentence(v);
}

// ---------------------------------------------------------------- values from a broken world

// Whether a field has a form: "=TEXT" that text; "dN" N digits; "fI.D" up to I digits, a point
// and D digits ("sI.D" the same with an optional minus); "iN" an integer of up to N digits with
// an optional minus; "cXY" one of the characters.
bool has_form(const std::string& f, const std::string& form) {
  const auto digits = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  };
  const char kind = form[0];
  const std::string rest = form.substr(1);
  if (kind == '=') return f == rest;
  if (kind == 'c') return f.size() == 1 && rest.find(f[0]) != std::string::npos;
  if (kind == 'd') return digits(f) && f.size() == std::stoul(rest);
  const std::string unsigned_part = f.size() > 1 && f[0] == '-' && kind != 'f' ? f.substr(1) : f;
  if (kind == 'i') return digits(unsigned_part) && unsigned_part.size() <= std::stoul(rest);
  const std::size_t point = unsigned_part.find('.');
  if (point == std::string::npos) return false;
  const std::string whole = unsigned_part.substr(0, point), part = unsigned_part.substr(point + 1);
  return digits(whole) && whole.size() <= std::stoul(rest) && digits(part) &&
         part.size() == std::stoul(rest.substr(rest.find('.') + 1));
}

struct shape_case {
  const char* name;
  builder build;
  std::vector<std::string> forms;
  int bearing_field;  // a field that must stay under 360; 0 none
};

// Whatever the numbers, each line keeps its form, its fields' ranges and NMEA's 82 characters.
TEST(NmeaLines, StayWholeForValuesThatAreNotNumbersOrOffEveryScale) {
  const std::vector<shape_case> shapes = {
      {"RMC", format_rmc_sentence,
       {"=$GPRMC", "f6.2", "=A", "f4.3", "cNS", "f5.3", "cEW", "f4.2", "f3.2", "d6", "=000.0", "=E", "=D"}, 8},
      {"ZDA", format_zda_sentence, {"=$GPZDA", "f6.2", "d2", "d2", "d4", "i2", "i2"}, 0},
      {"HDT", format_hdt_sentence, {"=$GPHDT", "f3.4", "=T"}, 1},
      {"HDT A", format_hdt_sentence_a, {"=$GPHDT", "f3.4", "=A"}, 1},
      {"ROT", format_rot_sentence, {"=$GPROT", "s4.1", "=A"}, 0},
      {"VHW", format_vhw_sentence, {"=$GPVHW", "f3.1", "=T", "f3.1", "=M", "s4.1", "=N", "s5.1", "=K"}, 1},
      {"MWV T", format_mwv_true_sentence, {"=$GPMWV", "f3.1", "=T", "f4.1", "=N", "=A"}, 1},
      {"MWV R", format_mwv_relative_sentence, {"=$GPMWV", "f3.1", "=R", "f4.1", "=N", "=A"}, 1},
      {"DPT", format_dpt_sentence, {"=$GPDPT", "f5.1", "=0.0"}, 0},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const float bad : {nan, inf, -inf, 1e30f, -1e30f, 3e38f}) {
    nmea_own_values v;
    for (float* f : {&v.east, &v.north, &v.speed_over_ground, &v.course_over_ground, &v.heading, &v.turn_rate,
                     &v.water_speed, &v.wind_beta, &v.wind_speed, &v.relative_wind_beta, &v.relative_wind_speed,
                     &v.depth, &v.camera_east})
      *f = bad;
    v.year = 123456, v.month = -4, v.day = 99, v.hour = 77, v.minute = -1, v.second = 61, v.hundredths = 250;
    for (const shape_case& s : shapes) {
      SCOPED_TRACE(std::string(s.name) + " with " + std::to_string(bad));
      const std::string line = s.build(v);
      ASSERT_GE(line.size(), 6u);
      EXPECT_LE(line.size(), 82u);
      ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
      const std::string body = line.substr(0, line.size() - 5);
      EXPECT_EQ(add_nmea_checksum(body) + "\r\n", line);
      const std::vector<std::string> fields = nmea_fields(body);
      ASSERT_EQ(fields.size(), s.forms.size()) << line;
      for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_TRUE(has_form(fields[i], s.forms[i])) << line << " field " << i;
      if (s.bearing_field) {
        EXPECT_LT(std::stod(fields[static_cast<std::size_t>(s.bearing_field)]), 360) << line;
      }
      // Latitude and longitude degrees on the globe.
      if (std::string(s.name) == "RMC") {
        EXPECT_LE(std::stoi(fields[3].substr(0, 2)), 90) << line;
        EXPECT_LE(std::stoi(fields[5].substr(0, 3)), 180) << line;
      }
    }
  }
}

// ---------------------------------------------------------------- the switches

// The sentence names of a pass, in order ("$GPRMC", ..., "!AIVDM").
std::vector<std::string> sentence_names(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : nmea_lines(text)) out.push_back(line.substr(0, 6));
  return out;
}

struct switch_case {
  int flags;
  std::vector<std::string> own;  // the own vessel's sentences, in order
};

// The own vessel first, then two others: each switch adds its own lines in their place, and the
// other vessels' AIS messages go whatever the switches.
TEST(NmeaSwitches, EachBitSendsItsOwnSentencesAndNeverStopsTheAisMessages) {
  nmea_vessel_table table;
  table.count = 3;
  table.own = 1;
  for (int i = 0; i < 3; ++i) std::snprintf(table.records[i].name, sizeof table.records[i].name, "boat%d", i);
  const std::vector<switch_case> cases = {
      {0, {}},
      {1, {"$GPRMC"}},
      {2, {"$GPZDA"}},
      {4, {"$GPHDT", "$GPHDT"}},
      {8, {"$GPROT"}},
      {16, {"$GPVHW"}},
      {32, {"$GPMWV", "$GPMWV"}},
      {64, {"$GPDPT"}},
      {127, {"$GPRMC", "$GPZDA", "$GPHDT", "$GPHDT", "$GPROT", "$GPVHW", "$GPMWV", "$GPMWV", "$GPDPT"}},
  };
  for (const switch_case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    nmea_server server;
    server.set_switches(c.flags);
    EXPECT_EQ(server.switch_flags(), c.flags);
    std::string pass;
    server.build_pass(table, pass);
    std::vector<std::string> expected = c.own;
    // Each other vessel: message 1 in one sentence, message 5 in two.
    for (int i = 0; i < 6; ++i) expected.push_back("!AIVDM");
    EXPECT_EQ(sentence_names(pass), expected);
  }
}

// A record without a name is no vessel; one past the count is not read.
TEST(NmeaPass, LeavesOutUnnamedRecordsAndThosePastTheCount) {
  nmea_vessel_table table;
  table.count = 2;
  table.own = 0;
  std::snprintf(table.records[1].name, sizeof table.records[1].name, "sloop");
  std::snprintf(table.records[2].name, sizeof table.records[2].name, "beyond");
  nmea_server server;
  std::string pass;
  server.build_pass(table, pass);
  EXPECT_EQ(sentence_names(pass), (std::vector<std::string>{"!AIVDM", "!AIVDM", "!AIVDM"}));
}

}  // namespace
