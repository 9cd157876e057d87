// An animal type's "animal.cfg": pairs of words, a number then a key ("5 [max_vel]"), in any
// order; other pairs (a free description after an at sign, comments) are read past. A file that
// does not open leaves every default.
#pragma once
#include <string>
#include <string_view>

struct animal_config {
  float fps = 1;               // animation rate at full speed
  float min_vel = 5;           // m/s, the lowest speed of a random change
  float max_vel = 5;           // m/s, the highest; the animation runs at fps at this speed
  float homing_constant = 0.25f;
  float min_angle_flap = 0.01f;  // rad a step: harder turns glide without animating
  float min_alt = 75;          // m, the altitude band (negative: under the water surface)
  float max_alt = 75;
  float rmax = 100;            // m, half-size of the square around the camera
  float rmin = 10;             // m, the scare distance and the call's minimum distance
  float scale = 1;
  float change_time = 10;      // s between random changes; the length of a pause
  float loiter_prob = 0.5f;
  bool night = true;           // active at night
};

// Reads the pairs into `out`. Each value is held to its range; a value that is no finite number
// keeps the default; one log line names `source` for each kind of fault.
void parse_animal_config(std::string_view text, animal_config& out, const char* source);
// "animals\<type>\animal.cfg"; false (defaults kept, nothing logged) when it does not open.
bool load_animal_config(const std::string& type, animal_config& out);

// A type name from a situation or a window: one path component of at most 39 characters, so
// that "animals\<type>\..." stays inside the animals folder.
bool animal_type_name_allowed(std::string_view type);
inline constexpr std::size_t animal_type_name_limit = 39;
