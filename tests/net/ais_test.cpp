// AIS messages 1 and 5: their bits field by field, the six-bit text, the armouring into
// "!AIVDM" sentences and the sequence digits of the messages that take two.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "net/ais.h"
#include "net/nmea_output.h"
#include "support/nmea_lines.h"

namespace {

// The field at `offset` of a bit text, unsigned or as two's complement.
std::int64_t field(const std::string& bits, int offset, int width, bool is_signed = false) {
  std::int64_t v = 0;
  // The first bit is the most significant. at() throws when a field reaches past the end of the
  // text, so a message cut short cannot pass as zeros.
  for (int i = 0; i < width; ++i) v = v << 1 | (bits.at(static_cast<std::size_t>(offset + i)) == '1' ? 1 : 0);
  // With the top bit set, two to the power of the width is taken away: three bits 111 read as 7 -
  // 8 = -1.
  if (is_signed && (v >> (width - 1) & 1)) v -= std::int64_t{1} << width;
  return v;
}

// The bits an armoured payload carries, less its fill bits.
std::string payload_bits(const std::string& payload, int fill) {
  std::string bits;
  for (char c : payload) {
    int v = c - 48;
    // Armouring leaves a gap of eight characters after 'W'. 'W' is 87 - 48 = 39 and needs no
    // change; the next character in use, '`', gives 96 - 48 = 48 and is brought back to 40.
    if (v > 40) v -= 8;
    for (int i = 5; i >= 0; --i) bits.push_back((v >> i & 1) ? '1' : '0');
  }
  // The fill bits pad the last character to six and stand at the end, so they are cut from there.
  return bits.substr(0, bits.size() - static_cast<std::size_t>(fill));
}

// The offset is written out for each field although the widths would give it, so the table states
// the layout twice and the two can be checked against each other.
struct field_case {
  const char* name;
  int offset;
  int width;
  std::int64_t value;
  bool is_signed;
};

// The function returns nothing because ASSERT_EQ needs that. A wrong length ends the comparison
// here, before field() reads past the end, but does not stop the test that called it.
void expect_fields(const std::string& bits, const std::vector<field_case>& fields, std::size_t total) {
  ASSERT_EQ(bits.size(), total);
  int offset = 0;
  for (const field_case& f : fields) {
    // The running sum of widths must meet each stated offset and at the end the total, so a field
    // left out of the table or given twice is noticed.
    EXPECT_EQ(f.offset, offset) << f.name << ": the fields follow each other";
    EXPECT_EQ(field(bits, f.offset, f.width, f.is_signed), f.value) << f.name;
    offset += f.width;
  }
  EXPECT_EQ(static_cast<std::size_t>(offset), total);
}

TEST(AisPositionReport, CarriesEachFieldOfMessageOneInItsPlace) {
  // South and west: both coordinates negative.
  const std::string bits = ais_position_report_bits(265547253, 1.25f, -35.5f, -40.25f, 123.45f);
  // Coordinates are in ten-thousandths of a minute, 600000 to the degree: -40.25 gives -24150000
  // and -35.5 gives -21300000. Speed and course are in tenths and cut: 12.5 becomes 12, 1234.5
  // becomes 1234. The call takes latitude first, while the message carries longitude first.
  expect_fields(bits,
                {{"message type", 0, 6, 1, false},
                 {"repeat", 6, 2, 0, false},
                 {"MMSI", 8, 30, 265547253, false},
                 {"navigation status", 38, 4, 0, false},
                 {"rate of turn", 42, 8, 0, false},
                 {"speed over ground, truncated", 50, 10, 12, false},
                 {"position accuracy", 60, 1, 1, false},
                 {"longitude", 61, 28, -24150000, true},
                 {"latitude", 89, 27, -21300000, true},
                 {"course over ground", 116, 12, 1234, false},
                 {"true heading", 128, 9, 511, false},
                 {"time stamp", 137, 6, 1, false},
                 {"manoeuvre", 143, 2, 0, false},
                 {"spare", 145, 3, 0, false},
                 {"RAIM", 148, 1, 0, false},
                 {"radio status", 149, 19, 0, false}},
                168);
  // Two's complement in the fields' own widths.
  EXPECT_EQ(field(bits, 61, 28), (std::int64_t{1} << 28) - 24150000);
  EXPECT_EQ(field(bits, 89, 27), (std::int64_t{1} << 27) - 21300000);
}

// Letters count from A = 1, so S is 19. The name has 20 * 6 = 120 bits from 112 on: five letters
// take 30, and the 90 of padding are read as two halves. The destination is halved as well,
// because field() holds no more than 64 bits. An hour of 24 and a minute of 60 mean that no
// arrival time is given.
TEST(AisStaticReport, CarriesEachFieldOfMessageFiveInItsPlace) {
  const std::string bits = ais_static_report_bits(265547251, "SLOOP");
  expect_fields(bits,
                {{"message type", 0, 6, 5, false},
                 {"repeat", 6, 2, 0, false},
                 {"MMSI", 8, 30, 265547251, false},
                 {"AIS version", 38, 2, 0, false},
                 {"IMO number", 40, 30, 0, false},
                 {"call sign", 70, 42, 0, false},
                 {"name S", 112, 6, 19, false},
                 {"name L", 118, 6, 12, false},
                 {"name O", 124, 6, 15, false},
                 {"name O", 130, 6, 15, false},
                 {"name P", 136, 6, 16, false},
                 {"name padding (first half)", 142, 45, 0, false},
                 {"name padding (second half)", 187, 45, 0, false},
                 {"ship and cargo type", 232, 8, 0, false},
                 {"to bow", 240, 9, 0, false},
                 {"to stern", 249, 9, 0, false},
                 {"to port", 258, 6, 0, false},
                 {"to starboard", 264, 6, 0, false},
                 {"position fix type", 270, 4, 0, false},
                 {"ETA month", 274, 4, 0, false},
                 {"ETA day", 278, 5, 0, false},
                 {"ETA hour", 283, 5, 24, false},
                 {"ETA minute", 288, 6, 60, false},
                 {"draught", 294, 8, 0, false},
                 {"destination (first half)", 302, 60, 0, false},
                 {"destination (second half)", 362, 60, 0, false},
                 {"DTE", 422, 1, 0, false},
                 {"spare", 423, 1, 0, false}},
                424);
}

// The inputs are in knots and degrees, in the order of the encoder's parameters; the expected
// values are the raw numbers in the fields.
struct motion_case {
  const char* name;
  float speed, latitude, longitude, course;
  std::int64_t speed_field, latitude_field, longitude_field, course_field;
};

// Values are held to their fields: 1022 is "102.2 knots or more" and 1023, 3600, 91 and 181
// degrees are the standard's "not available".
TEST(AisPositionReport, HoldsEachValueToWhatItsFieldMeans) {
  // NaN compares false with everything, so a plain limit on the range can let it through; it needs
  // its own row, with a \"not available\" value expected in each field.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<motion_case> cases = {
      {"truncated, not rounded", 1.25f, 0, 0, 0.06f, 12, 0, 0, 0},
      {"just under the top", 102.19f, 10, 20, 359.95f, 1021, 6000000, 12000000, 3599},
      {"the top", 102.2f, 0, 0, 0, 1022, 0, 0, 0},
      {"past the top stays there", 102.4f, 0, 0, 0, 1022, 0, 0, 0},
      {"far past the top", 600, 0, 0, 0, 1022, 0, 0, 0},
      {"a full turn is north", 0, 0, 0, 360, 0, 0, 0, 0},
      {"past a full turn", 0, 0, 0, 365, 0, 0, 0, 50},
      {"a negative course", 0, 0, 0, -10, 0, 0, 0, 3500},
      {"off the globe", -3, 95, -190, 0, 0, 54000000, -108000000, 0},
      {"not numbers", nan, nan, nan, nan, 1023, 91 * 600000, 181 * 600000, 3600},
  };
  // Course wraps while position is held: 365 becomes 5 degrees, field 50, and -10 becomes 350,
  // field 3500, but a longitude of -190 stops at -180, field -108000000. A speed of 102.4 would be
  // 1024, which does not fit ten bits, and so stays at 1022.
  for (const motion_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bits = ais_position_report_bits(265547250, c.speed, c.latitude, c.longitude, c.course);
    EXPECT_EQ(field(bits, 50, 10), c.speed_field);
    EXPECT_EQ(field(bits, 89, 27, true), c.latitude_field);
    EXPECT_EQ(field(bits, 61, 28, true), c.longitude_field);
    EXPECT_EQ(field(bits, 116, 12), c.course_field);
  }
}

// The text is a string of one character, and the code is the number expected in its six bits.
struct six_bit_case {
  const char* name;
  std::string text;
  int code;
};

TEST(AisText, MapsEachCharacterClassToItsSixBitCode) {
  const std::vector<six_bit_case> cases = {
      {"at sign", "@", 0},        {"A", "A", 1},          {"Z", "Z", 26},          {"underscore", "_", 31},
      {"space", " ", 32},         {"zero", "0", 48},      {"question", "?", 63},   {"lower case", "a", 35},
      {"control", "\x1f", 35},    {"delete", "\x7f", 35}, {"high byte", "\xe9", 35},
  };
  // Characters 64 to 95 lose 64, so A is 1; those from 32 to 63 keep their number. Anything else
  // becomes 35, the code of '#'. Asking for two characters also shows that a position past the
  // text is 0.
  for (const six_bit_case& c : cases) {
    const std::string bits = encode_ais_text(c.text, 2);
    ASSERT_EQ(bits.size(), 12u) << c.name;
    EXPECT_EQ(field(bits, 0, 6), c.code) << c.name;
    EXPECT_EQ(field(bits, 6, 6), 0) << c.name << ": past the text";
  }
}

// Twenty characters make 120 bits whatever the text's length. Nineteen letters fill 19 * 6 = 114
// of them, so the last position starts at bit 114; of 26 letters, the six after T are lost.
TEST(AisText, IsCutOrPaddedToItsLength) {
  const std::string name19 = "ABCDEFGHIJKLMNOPQRS";
  const std::string bits = encode_ais_text(name19, ais::name_characters);
  ASSERT_EQ(bits.size(), 120u);
  for (int i = 0; i < 19; ++i) EXPECT_EQ(field(bits, 6 * i, 6), i + 1);
  EXPECT_EQ(field(bits, 114, 6), 0) << "the twentieth position is padding";
  const std::string cut = encode_ais_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ", ais::name_characters);
  ASSERT_EQ(cut.size(), 120u);
  EXPECT_EQ(field(cut, 114, 6), 20) << "T, the twentieth letter, is the last";
}

TEST(AisText, UpperCaseCopyRaisesOnlyTheAsciiLetters) {
  // The byte \\xe0 must come back unchanged, since it is no ASCII letter. The space after it also
  // ends the escape, which would otherwise take in hexadecimal digits that follow.
  EXPECT_EQ(upper_case_copy("Sloop \xe0 la mer 2_x"), "SLOOP \xe0 LA MER 2_X");
}

// ---------------------------------------------------------------- sentences

// The fields of an "!AIVDM" line (its CR LF gone), after checking its checksum and that its
// payload holds only armouring characters; the last is the fill bits alone.
std::vector<std::string> aivdm_fields(const std::string& line) {
  std::vector<std::string> out = nmea_fields(line);
  EXPECT_EQ(out.size(), 7u) << line;
  // A function that returns a value cannot use ASSERT, so the wrong count is reported above and
  // the line handed back as it is. Going on would read fields 5 and 6 of a list that may not have
  // them.
  if (out.size() != 7) return out;
  // The last three characters are the star and two checksum digits. They are cut off, worked out
  // anew and must give the same line.
  EXPECT_EQ(add_nmea_checksum(line.substr(0, line.size() - 3)), line);
  for (char c : out[5]) EXPECT_TRUE((c >= '0' && c <= 'W') || (c >= '`' && c <= 'w')) << line;
  // The last field still holds the checksum behind the fill count, as in \"0*\" and two digits;
  // only the first character is the count.
  out[6] = out[6].substr(0, 1);
  return out;
}

// Message 1 has 168 bits, 168 / 6 = 28 characters, so nothing is filled and one sentence is
// enough. The sequence number is passed in as 4 to show that it is neither printed nor advanced.
TEST(AivdmSentences, CarryMessageOneInOneSentenceWithoutASequenceDigit) {
  int sequence = 4;
  const std::vector<std::string> lines =
      nmea_lines(format_ais_position_report(265547252, 7.5f, 35.044f, -40.0515f, 45, sequence));
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<std::string> f = aivdm_fields(lines[0]);
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[0] + f[1] + f[2] + f[3] + f[4], "!AIVDM11A");
  EXPECT_EQ(f[3], "") << "no sequence digit";
  EXPECT_EQ(f[5].size(), 28u);
  EXPECT_EQ(f[6], "0");
  EXPECT_EQ(sequence, 4) << "a message of one sentence takes no digit";
  EXPECT_EQ(payload_bits(f[5], 0), ais_position_report_bits(265547252, 7.5f, 35.044f, -40.0515f, 45));
}

// Message 5 has 424 bits. The first sentence takes 62 characters, 372 bits; the 52 left need 9
// characters, 54 bits, so 2 are fill. The digit moves on once per message and wraps after 9: 9, 0,
// 1, with 2 left for the next.
TEST(AivdmSentences, CarryMessageFiveInTwoSentencesOfOneDigitThatThenMovesOn) {
  int sequence = 9;
  std::vector<std::string> digits;
  for (int message = 0; message < 3; ++message) {
    const std::vector<std::string> lines = nmea_lines(format_ais_static_report(265547251, "SLOOP", sequence));
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> first = aivdm_fields(lines[0]), second = aivdm_fields(lines[1]);
    ASSERT_EQ(first.size(), 7u);
    ASSERT_EQ(second.size(), 7u);
    // The fields joined here are the number of sentences, the number of this one, the channel and
    // the fill bits; the digit in field 3 is checked on its own.
    EXPECT_EQ(first[1] + first[2] + first[4] + first[6], "21A0");
    EXPECT_EQ(second[1] + second[2] + second[4] + second[6], "22A2");
    EXPECT_EQ(first[5].size(), 62u);
    EXPECT_EQ(second[5].size(), 9u);
    ASSERT_EQ(first[3].size(), 1u);
    EXPECT_EQ(second[3], first[3]) << "both pieces carry the message's digit";
    digits.push_back(first[3]);
    // The two payloads are joined before unpacking, since the fill bits stand only at the end of
    // the second.
    EXPECT_EQ(payload_bits(first[5] + second[5], 2), ais_static_report_bits(265547251, "SLOOP"));
  }
  EXPECT_EQ(digits, (std::vector<std::string>{"9", "0", "1"}));
  EXPECT_EQ(sequence, 2);
}

// A payload of exactly one piece's length is one sentence, not one and an empty second.
TEST(AivdmSentences, NeverSendAnEmptyPiece) {
  int sequence = 0;
  // 62 * 6 = 372 bits fill one sentence to its last character. A split that opened another piece
  // on reaching the limit would announce two sentences and move the sequence on.
  const std::string lines = encode_aivdm_sentences(std::string(62 * 6, '1'), sequence);
  EXPECT_EQ(lines.rfind("!AIVDM,1,1,,A,", 0), 0u) << lines;
  // The first line end found is also the last two characters, so there is a single line.
  EXPECT_EQ(lines.find("\r\n"), lines.size() - 2) << lines;
  EXPECT_EQ(sequence, 0);
}

// In a pass, each other vessel carries the MMSI of its slot and its name in capitals.
TEST(AisPass, NamesEachVesselByItsSlotAndItsNameInCapitals) {
  // Only \"sloop\" and \"Harbour tug\" are expected in the pass. The entry at index 0 is the own
  // vessel, as own counts from 1, and the one at index 2 has no name; neither gives a message.
  nmea_vessel_table table;
  table.count = 4;
  table.own = 1;
  const char* names[] = {"launch", "sloop", "", "Harbour tug"};
  for (int i = 0; i < 4; ++i) std::snprintf(table.records[i].name, sizeof table.records[i].name, "%s", names[i]);
  nmea_server server;
  server.set_switches(0);
  std::string pass;
  server.build_pass(table, pass);
  std::vector<std::string> bits;  // the messages' bits, in order
  std::string pending;
  for (const std::string& line : nmea_lines(pass)) {
    // Each line of the pass is read as an \"!AIVDM\" sentence. Payloads pile up until the piece
    // number equals the number of pieces, and then the whole message is unpacked with the last
    // piece's fill count.
    const std::vector<std::string> f = nmea_fields(line);
    pending += f[5];
    if (f[1] == f[2]) {  // the last piece
      bits.push_back(payload_bits(pending, f[6][0] - '0'));
      pending.clear();
    }
  }
  // Two vessels give two messages each, the position first and the static report after it. The
  // MMSI is 265547250 plus the vessel's index, so \"sloop\" at index 1 ends in 251.
  ASSERT_EQ(bits.size(), 4u);
  EXPECT_EQ(field(bits[0], 0, 6), 1);
  EXPECT_EQ(field(bits[0], 8, 30), 265547251);
  EXPECT_EQ(field(bits[1], 0, 6), 5);
  // The name starts at bit 112 and is 120 bits long, so it is compared whole, padding included.
  EXPECT_EQ(bits[1].substr(112, 120), encode_ais_text("SLOOP", 20));
  EXPECT_EQ(field(bits[2], 8, 30), 265547253) << "slot 3";
  EXPECT_EQ(bits[3].substr(112, 120), encode_ais_text("HARBOUR TUG", 20));
}

}  // namespace
