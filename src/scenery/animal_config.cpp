/*
 * Turns the text of an animal's configuration into numbers the simulation can use. Loading checks
 * the type name, reads a bounded amount of text and passes it to the parser, which takes words in
 * twos and looks the second up in a table of fields and ranges. Faults are counted during the loop
 * and logged once per kind at the end, so a bad file cannot flood the log.
 */
#include "scenery/animal_config.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/text_stream.h"
#include "world/value_range.h"

namespace {

// A configuration is a few dozen words.
constexpr std::size_t config_limit = std::size_t{64} << 10;
// The words the file format was written for fit 119 characters.
constexpr std::size_t word_limit = 119;

namespace limits {
inline constexpr value_range fps{"fps", 0, 1000};
inline constexpr value_range speed{"speed", 0, 1000};  // m/s
inline constexpr value_range homing{"homing constant", 0, 100};
inline constexpr value_range flap{"flap angle", 0, 3.1415927f};
inline constexpr value_range reach{"distance", 0, 100000};  // m
// The lower limit is above 0, unlike the others here, so a model cannot be scaled down to nothing.
inline constexpr value_range scale{"scale", 0.001f, 1000};
inline constexpr value_range change_time{"change time", 0, 86400};  // s
inline constexpr value_range probability{"probability", 0, 1};
}  // namespace limits

// The casts matter: tolower is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool same_key(std::string_view word, std::string_view key) {
  if (word.size() != key.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) != std::tolower(static_cast<unsigned char>(key[i])))
      return false;
  return true;
}

// The word's longest numeric prefix; 0 when there is none; not-a-number or infinity for words
// that spell them.
float prefix_value(std::string_view word) {
  // from_chars accepts a minus sign but no plus, so "+5" would otherwise fail to parse.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  float v = 0;
  const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  // A number too large for a float becomes infinity here, which the parser's finite test then
  // rejects, keeping the default.
  if (r.ec == std::errc::result_out_of_range) return HUGE_VALF;
  return r.ec == std::errc() ? v : 0;
}

}  // namespace

void parse_animal_config(std::string_view text, animal_config& out, const char* source) {
  const std::string copy(text);
  text_stream in(copy);
  range_tally held(source);
  int not_finite = 0, overlong = 0;
  struct key_entry {
    const char* key;
    float* field;
    const value_range* range;
  };
  const key_entry keys[] = {
      {"[fps]", &out.fps, &limits::fps},
      {"[min_vel]", &out.min_vel, &limits::speed},
      {"[max_vel]", &out.max_vel, &limits::speed},
      {"[homing_constant]", &out.homing_constant, &limits::homing},
      {"[min_angle_flap]", &out.min_angle_flap, &limits::flap},
      {"[min_alt]", &out.min_alt, &ranges::altitude},
      {"[max_alt]", &out.max_alt, &ranges::altitude},
      {"[rmax]", &out.rmax, &limits::reach},
      {"[rmin]", &out.rmin, &limits::reach},
      {"[scale]", &out.scale, &limits::scale},
      {"[change_time]", &out.change_time, &limits::change_time},
      {"[loiter_prob]", &out.loiter_prob, &limits::probability},
  };
  for (;;) {
    const std::string_view value_word = in.word();
    const std::string_view key = in.word();
    // An empty word marks the end of the text; a last word without a partner is dropped.
    if (value_word.empty() || key.empty()) break;
    if (value_word.size() > word_limit || key.size() > word_limit) {
      ++overlong;
      continue;
    }
    const float value = prefix_value(value_word);
    // Night is a flag and has no range, so it bypasses the table: 0 turns it off and other numbers
    // turn it on.
    if (same_key(key, "[night]")) {
      if (std::isnan(value)) ++not_finite;
      else out.night = value != 0;
      continue;
    }
    for (const key_entry& k : keys) {
      if (!same_key(key, k.key)) continue;
      // Tested before the field is written, so the earlier value survives. When a key appears
      // twice, the later finite value wins.
      if (!std::isfinite(value)) {
        ++not_finite;
        break;
      }
      *k.field = value;
      held.hold(*k.field, *k.range, 0);
      break;
    }
  }
  if (not_finite > 0)
    g_app.log_message("Animal configuration %s: %d values are not finite numbers; their defaults stay", source,
                      not_finite);
  if (overlong > 0)
    g_app.log_message("Animal configuration %s: %d pairs with words longer than %zu characters are ignored", source,
                      overlong, word_limit);
}

bool load_animal_config(const std::string& type, animal_config& out) {
  if (!animal_type_name_allowed(type)) return false;
  const std::string path = "animals\\" + type + "\\animal.cfg";
  const auto native = g_file_util.resolve(path);
  std::string text;
  if (!native || !read_file_bounded(*native, config_limit, text)) return false;
  parse_animal_config(text, out, path.c_str());
  return true;
}

// Separators, colons and the two dot names could lead out of the animals folder, and a null
// character would cut the path short where it is used as a C string. A name of 39 characters
// passes, one of 40 does not.
bool animal_type_name_allowed(std::string_view type) {
  if (type.empty() || type.size() > animal_type_name_limit || type == "." || type == "..") return false;
  for (char c : type)
    if (c == '\\' || c == '/' || c == ':' || c == '\0' || c == '*' || c == '?') return false;
  return true;
}
