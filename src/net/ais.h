// AIS messages 1 (position report) and 5 (static and voyage data) of the vessels other than the
// own, as ITU-R M.1371 bit fields in "!AIVDM" sentences with the six-bit armouring.
//
// Bit strings are texts of '0' and '1', most significant bit first, each field its value's low
// bits (two's complement for the signed ones). Values are held to what their fields mean: a
// speed of 102.2 knots and above reads 1022 ("102.2 or more"), a course of 360 reads 0, a position
// off the globe is brought onto it, and a value that is not a number is sent as "not available".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ais {

constexpr int name_characters = 20;  // the vessel name field, 120 bits
constexpr int payload_piece = 62;    // payload characters a sentence carries at most

}  // namespace ais

// The text upper-cased (ASCII letters only; other bytes unchanged).
std::string upper_case_copy(std::string_view text);
// The six-bit text of `length` positions: 64..95 give code - 64, 32..63 themselves, any other
// byte 35, positions past the text 0.
std::string encode_ais_text(std::string_view text, int length);

// The bit strings of the two messages (168 and 424 bits).
std::string ais_position_report_bits(std::int32_t mmsi, float speed_over_ground, float latitude, float longitude,
                                     float course_over_ground);
std::string ais_static_report_bits(std::int32_t mmsi, std::string_view name);

// The checksummed "!AIVDM" lines (CR LF each) carrying the bits: 62 payload characters a
// sentence, the fill bits on the last. A message of several sentences takes the digit
// `sequence` for all of them, and `sequence` then moves on (after 9 comes 0).
std::string encode_aivdm_sentences(std::string_view bits, int& sequence);

// The lines of message 1 and of message 5 (the name as given: the sender upper-cases it).
std::string format_ais_position_report(std::int32_t mmsi, float speed_over_ground, float latitude, float longitude,
                                       float course_over_ground, int& sequence);
std::string format_ais_static_report(std::int32_t mmsi, std::string_view name, int& sequence);
