#include "net/ais.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "net/nmea_output.h"

namespace {

// A field value of degrees x 600000 (1/10000 minute), truncated toward zero; `missing` (the
// standard's "not available") for a value that is not a number.
std::int64_t position_field(float degrees, double limit, double missing) {
  if (!std::isfinite(degrees)) return static_cast<std::int64_t>(missing * 600000);
  const double d = std::clamp(static_cast<double>(degrees), -limit, limit);
  return static_cast<std::int64_t>(std::trunc(d * 600000));
}

}  // namespace

std::string upper_case_copy(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void append_ais_bits(std::string& bits, std::int64_t value, int width) {
  // Past the value's own 64 bits a field carries its sign (the wide text fields are 0).
  for (int i = width - 1; i >= 0; --i)
    bits.push_back((i >= 63 ? value < 0 : ((static_cast<std::uint64_t>(value) >> i) & 1u) != 0) ? '1' : '0');
}

std::string encode_ais_text(std::string_view text, int length) {
  std::string bits;
  bits.reserve(static_cast<std::size_t>(std::max(length, 0)) * 6);
  for (int i = 0; i < length; ++i) {
    int code = 0;
    if (static_cast<std::size_t>(i) < text.size()) {
      const int ch = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
      code = ch >= 64 && ch <= 95 ? ch - 64 : ch >= 32 && ch <= 63 ? ch : 35;
    }
    append_ais_bits(bits, code, 6);
  }
  return bits;
}

std::string ais_position_report_bits(std::int32_t mmsi, float speed_over_ground, float latitude, float longitude,
                                     float course_over_ground) {
  // Tenths of a knot: 1022 stands for 102.2 and more, 1023 for none.
  std::int64_t sog = 1023;
  if (std::isfinite(speed_over_ground))
    sog = speed_over_ground >= 102.2f ? 1022 : static_cast<std::int64_t>(std::max(0.0f, speed_over_ground) * 10);
  // Tenths of a degree, 0 .. 3599 (a full turn is north again); 3600 for none.
  std::int64_t cog = 3600;
  if (std::isfinite(course_over_ground)) {
    const float c = std::fmod(course_over_ground, 360.0f);
    cog = static_cast<std::int64_t>((c < 0 ? c + 360.0f : c) * 10) % 3600;
  }
  std::string bits;
  bits.reserve(168);
  append_ais_bits(bits, 1, 6);      // message type
  append_ais_bits(bits, 0, 2);      // repeat indicator
  append_ais_bits(bits, mmsi, 30);
  append_ais_bits(bits, 0, 4);      // navigation status
  append_ais_bits(bits, 0, 8);      // rate of turn
  append_ais_bits(bits, sog, 10);
  append_ais_bits(bits, 1, 1);      // position accuracy
  append_ais_bits(bits, position_field(longitude, 180, 181), 28);
  append_ais_bits(bits, position_field(latitude, 90, 91), 27);
  append_ais_bits(bits, cog, 12);
  append_ais_bits(bits, 511, 9);    // true heading: none
  append_ais_bits(bits, 1, 6);      // time stamp
  append_ais_bits(bits, 0, 2);      // manoeuvre indicator
  append_ais_bits(bits, 0, 3);      // spare
  append_ais_bits(bits, 0, 1);      // RAIM flag
  append_ais_bits(bits, 0, 19);     // radio status
  return bits;
}

std::string ais_static_report_bits(std::int32_t mmsi, std::string_view name) {
  std::string bits;
  bits.reserve(424);
  append_ais_bits(bits, 5, 6);      // message type
  append_ais_bits(bits, 0, 2);      // repeat indicator
  append_ais_bits(bits, mmsi, 30);
  append_ais_bits(bits, 0, 2);      // AIS version
  append_ais_bits(bits, 0, 30);     // IMO number
  append_ais_bits(bits, 0, 42);     // call sign: seven characters of code 0
  bits += encode_ais_text(name, ais::name_characters);
  append_ais_bits(bits, 0, 8);      // ship and cargo type
  append_ais_bits(bits, 0, 9);      // dimension to bow
  append_ais_bits(bits, 0, 9);      // to stern
  append_ais_bits(bits, 0, 6);      // to port
  append_ais_bits(bits, 0, 6);      // to starboard
  append_ais_bits(bits, 0, 4);      // position fix type
  append_ais_bits(bits, 0, 4);      // ETA month
  append_ais_bits(bits, 0, 5);      // ETA day
  append_ais_bits(bits, 24, 5);     // ETA hour: none
  append_ais_bits(bits, 60, 6);     // ETA minute: none
  append_ais_bits(bits, 0, 8);      // draught
  append_ais_bits(bits, 0, 120);    // destination: twenty characters of code 0
  append_ais_bits(bits, 0, 1);      // DTE
  append_ais_bits(bits, 0, 1);      // spare
  return bits;
}

std::string encode_aivdm_sentences(std::string_view bits, int& sequence) {
  const std::size_t n = bits.size();
  const int fill = n % 6 == 0 ? 0 : static_cast<int>(6 - n % 6);
  std::string payload;
  payload.reserve((n + 5) / 6);
  for (std::size_t i = 0; i < n; i += 6) {
    int v = 0;
    for (std::size_t b = 0; b < 6; ++b) v = v << 1 | (i + b < n && bits[i + b] == '1' ? 1 : 0);
    payload.push_back(static_cast<char>(v < 40 ? v + 48 : v + 56));
  }
  // Every piece carries payload: a payload of exactly 62 characters is one sentence.
  const std::size_t pieces = std::max<std::size_t>(1, (payload.size() + ais::payload_piece - 1) / ais::payload_piece);
  const int id = ((sequence % 10) + 10) % 10;
  std::string out, sentence;
  for (std::size_t k = 0; k < pieces; ++k) {
    const std::string_view piece = std::string_view(payload).substr(k * ais::payload_piece, ais::payload_piece);
    char head[48];
    std::snprintf(head, sizeof head, "!AIVDM,%d,%d,", static_cast<int>(pieces), static_cast<int>(k + 1));
    sentence = head;
    if (pieces > 1) sentence += static_cast<char>('0' + id);
    sentence += ",A,";
    sentence += piece;
    sentence += ',';
    sentence += static_cast<char>('0' + (k + 1 == pieces ? fill : 0));
    out += nmea_line(sentence);
  }
  if (pieces > 1) sequence = (id + 1) % 10;
  return out;
}

std::string format_ais_position_report(std::int32_t mmsi, float speed_over_ground, float latitude, float longitude,
                                       float course_over_ground, int& sequence) {
  return encode_aivdm_sentences(
      ais_position_report_bits(mmsi, speed_over_ground, latitude, longitude, course_over_ground), sequence);
}

std::string format_ais_static_report(std::int32_t mmsi, std::string_view name, int& sequence) {
  return encode_aivdm_sentences(ais_static_report_bits(mmsi, name), sequence);
}
