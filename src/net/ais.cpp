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

// The six-bit code of a character: 64..95 give code - 64, 32..63 themselves, any other 35.
unsigned six_bit_code(char c) {
  const unsigned ch = static_cast<unsigned char>(c);
  return ch >= 64 && ch <= 95 ? ch - 64 : ch >= 32 && ch <= 63 ? ch : 35;
}

// `length` positions of six-bit text into `out`, six digits each; positions past the text are 0.
void write_text_bits(char* out, std::string_view text, int length) {
  for (int i = 0; i < length; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const unsigned code = at < text.size() ? six_bit_code(text[at]) : 0;
    for (int b = 0; b < 6; ++b) out[6 * i + b] = static_cast<char>('0' + (code >> (5 - b) & 1u));
  }
}

// A message's bit text built in place (a message has at most the 424 bits of message 5).
class bit_text {
 public:
  // The low `width` bits of `value`, most significant first; past its 64 bits, its sign.
  bit_text& put(std::int64_t value, int width) {
    const std::uint64_t v = static_cast<std::uint64_t>(value);
    char* p = bits_ + n_;
    for (int k = 0; k < width; ++k)
      p[width - 1 - k] = k < 64 ? static_cast<char>('0' + (v >> k & 1u)) : (value < 0 ? '1' : '0');
    n_ += static_cast<std::size_t>(width);
    return *this;
  }
  bit_text& put_text(std::string_view text, int length) {
    write_text_bits(bits_ + n_, text, length);
    n_ += static_cast<std::size_t>(length) * 6;
    return *this;
  }
  std::string str() const { return std::string(bits_, n_); }

 private:
  char bits_[432];
  std::size_t n_ = 0;
};

}  // namespace

std::string upper_case_copy(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string encode_ais_text(std::string_view text, int length) {
  std::string bits(static_cast<std::size_t>(std::max(length, 0)) * 6, '0');
  write_text_bits(bits.data(), text, std::max(length, 0));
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
  bit_text bits;
  bits.put(1, 6);      // message type
  bits.put(0, 2);      // repeat indicator
  bits.put(mmsi, 30);
  bits.put(0, 4);      // navigation status
  bits.put(0, 8);      // rate of turn
  bits.put(sog, 10);
  bits.put(1, 1);      // position accuracy
  bits.put(position_field(longitude, 180, 181), 28);
  bits.put(position_field(latitude, 90, 91), 27);
  bits.put(cog, 12);
  bits.put(511, 9);    // true heading: none
  bits.put(1, 6);      // time stamp
  bits.put(0, 2);      // manoeuvre indicator
  bits.put(0, 3);      // spare
  bits.put(0, 1);      // RAIM flag
  bits.put(0, 19);     // radio status
  return bits.str();
}

std::string ais_static_report_bits(std::int32_t mmsi, std::string_view name) {
  bit_text bits;
  bits.put(5, 6);      // message type
  bits.put(0, 2);      // repeat indicator
  bits.put(mmsi, 30);
  bits.put(0, 2);      // AIS version
  bits.put(0, 30);     // IMO number
  bits.put(0, 42);     // call sign: seven characters of code 0
  bits.put_text(name, ais::name_characters);
  bits.put(0, 8);      // ship and cargo type
  bits.put(0, 9);      // dimension to bow
  bits.put(0, 9);      // to stern
  bits.put(0, 6);      // to port
  bits.put(0, 6);      // to starboard
  bits.put(0, 4);      // position fix type
  bits.put(0, 4);      // ETA month
  bits.put(0, 5);      // ETA day
  bits.put(24, 5);     // ETA hour: none
  bits.put(60, 6);     // ETA minute: none
  bits.put(0, 8);      // draught
  bits.put(0, 120);    // destination: twenty characters of code 0
  bits.put(0, 1);      // DTE
  bits.put(0, 1);      // spare
  return bits.str();
}

std::string encode_aivdm_sentences(std::string_view bits, int& sequence) {
  const std::size_t n = bits.size();
  const int fill = n % 6 == 0 ? 0 : static_cast<int>(6 - n % 6);
  // Six bits a character; the last group is filled with zeros. A bit is its digit's low bit.
  std::string payload((n + 5) / 6, '0');
  for (std::size_t c = 0; c < payload.size(); ++c) {
    unsigned v = 0;
    const std::size_t first = c * 6;
    if (first + 6 <= n) {
      const char* g = bits.data() + first;
      v = (g[0] & 1u) << 5 | (g[1] & 1u) << 4 | (g[2] & 1u) << 3 | (g[3] & 1u) << 2 | (g[4] & 1u) << 1 | (g[5] & 1u);
    } else {
      for (std::size_t b = 0; b < 6; ++b) v = v << 1 | (first + b < n ? bits[first + b] & 1u : 0u);
    }
    payload[c] = static_cast<char>(v < 40 ? v + 48 : v + 56);
  }
  // Every piece carries payload: a payload of exactly 62 characters is one sentence.
  const std::size_t pieces = std::max<std::size_t>(1, (payload.size() + ais::payload_piece - 1) / ais::payload_piece);
  const int id = ((sequence % 10) + 10) % 10;
  std::string out;
  out.reserve(pieces * 90);
  for (std::size_t k = 0; k < pieces; ++k) {
    const std::size_t start = out.size();
    char head[48];
    std::snprintf(head, sizeof head, "!AIVDM,%d,%d,", static_cast<int>(pieces), static_cast<int>(k + 1));
    out += head;
    if (pieces > 1) out += static_cast<char>('0' + id);
    out += ",A,";
    out.append(payload, k * ais::payload_piece, ais::payload_piece);
    out += ',';
    out += static_cast<char>('0' + (k + 1 == pieces ? fill : 0));
    finish_nmea_line(out, start);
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
