// The thrust profile as "profile.csv" holds it: a header line, then 21 rows "throttle,
// efficiency" for the throttles -1, -0.9 ... 1. The root element reads it for its motors and the
// performance chart reads and writes it; both go through these.
#pragma once
#include <cstdio>
#include <string>

struct thrust_profile {
  static constexpr int points = 21;
  // Each value read must lie within -limit..limit (and be finite).
  static constexpr float limit = 10;
  float throttle[points] = {};
  float efficiency[points] = {};
  // Throttles -1 .. 1 in steps of 0.1, every efficiency 1.
  void reset();
};

// The rows of an open profile into `t` (the header skipped): a row that is missing, too long,
// not two numbers or holds a value outside the limit leaves its point as it was, with a log
// line naming `source`.
void read_thrust_profile(std::FILE* in, const char* source, thrust_profile& t);
// The same from the program path; false (and `t` untouched) when the file does not open.
bool load_thrust_profile(const char* path, thrust_profile& t);
// The file's text: the header and the 21 rows "%4.2f, %4.2f".
std::string thrust_profile_text(const thrust_profile& t);
// Written whole or not at all; false (logged) when it could not be.
bool save_thrust_profile(const char* path, const thrust_profile& t);
