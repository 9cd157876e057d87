// The script record, its reset and the loader of script files.
#include "vehicle/script/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/plain_name.h"
#include "app/text_stream.h"
#include "world/value_range.h"

namespace {

// A script is a page of commands; a larger file is not a script.
constexpr std::size_t script_file_limit = std::size_t{1} << 20;

// 3.28084 feet to the metre over 1.945 knots to the metre per second, about 1.687: 100 knots
// become some 168.7 feet per second.
constexpr float knots_to_feet_per_second_factor = 3.28084f / 1.945f;

// The units of the file, held where they enter.
namespace held {
// 360 degrees of 60 nautical miles each make 21600.
constexpr value_range nautical_miles{"distance (nm)", 0, 21600};  // once round the globe
constexpr value_range minutes{"time (min)", 0, 525600};           // a year
constexpr value_range feet{"altitude (ft)", -40000, 330000};
constexpr value_range knots{"speed (kn)", 0, 2000};
constexpr value_range count{"count", 0, 1e6f};
constexpr value_range fraction{"fuel fraction", 0, 1};
constexpr value_range flag{"engage flag", 0, 1};
constexpr value_range thruster{"thruster", -1, 1};
constexpr value_range unused{"value", -1e6f, 1e6f};  // an until value without a condition sets nothing
}  // namespace held

// What the reader takes after a keyword; script_reader::command has a case for each value, and a
// new one needs its case there.
enum class words {
  none,
  engage,
  until,
  navigate,
  one_number,
  left_right,
  on_off,
  print,
  two_numbers,
  three_numbers,
};

// Unused keyword slots are null and keyword_of skips them. A null range makes held_number return
// the value without a range check.
struct keyword_row {
  std::array<const char*, 3> keywords;  // any of them, by substring
  std::uint32_t opcode;
  words follow;
  std::array<const value_range*, 3> ranges;  // of the numbers, for the rows that read them
};

// In the order the keywords are tested: the first that occurs in a word wins, so "disengage"
// must come before "engage", and "landing" reads as "land".
constexpr keyword_row keyword_table[] = {
    {{"takeoff"}, script::op_takeoff, words::none, {}},
    {{"disengage"}, script::op_disengage, words::none, {}},
    {{"engage"}, script::op_engage, words::engage, {}},
    {{"until"}, script::op_until, words::until, {}},
    {{"done"}, script::op_done, words::none, {}},
    {{"fly", "go", "sail"}, script::op_navigate, words::navigate, {}},
    {{"bomb"}, script::op_bomb, words::one_number, {&held::count}},
    {{"land"}, script::op_land, words::none, {}},
    {{"turn"}, script::op_turn, words::left_right, {}},
    {{"stay"}, script::op_stay, words::none, {}},
    {{"refuel"}, script::op_refuel, words::none, {}},
    {{"break"}, script::op_break, words::none, {}},
    {{"repair"}, script::op_repair, words::none, {}},
    {{"eject"}, script::op_eject, words::none, {}},
    {{"lights"}, script::op_lights, words::on_off, {}},
    {{"anchor"}, script::op_anchor, words::on_off, {}},
    {{"dock"}, script::op_dock, words::on_off, {}},
    {{"horn"}, script::op_horn, words::none, {}},
    {{"engine"}, script::op_engine, words::on_off, {}},
    {{"restart"}, script::op_restart, words::none, {}},
    {{"respawn"}, script::op_respawn, words::none, {}},
    {{"print"}, script::op_print, words::print, {}},
    {{"verbal"}, script::op_verbal, words::on_off, {}},
    {{"random"}, script::op_random, words::two_numbers, {&held::nautical_miles, &ranges::heading_degrees}},
    {{"wait"}, script::op_wait, words::one_number, {&held::minutes}},
    {{"moveto"}, script::op_moveto, words::three_numbers, {&ranges::longitude, &ranges::latitude, &ranges::heading_degrees}},
    {{"moveby"}, script::op_moveby, words::three_numbers, {&ranges::grid_offset, &ranges::grid_offset, &ranges::heading_degrees}},
    {{"thrusters"}, script::op_thrusters, words::three_numbers, {&held::thruster, &held::thruster, &held::minutes}},
    {{"gear"}, script::op_gear, words::on_off, {}},
    {{"parachute"}, script::op_parachute, words::on_off, {}},
    {{"animation"}, script::op_animation, words::on_off, {}},
    {{"door"}, script::op_door, words::on_off, {}},
    {{"fold"}, script::op_fold, words::on_off, {}},
};

bool contains(std::string_view word, const char* keyword) { return word.find(keyword) != std::string_view::npos; }

// Matches anywhere inside the word, so endings and punctuation do no harm, but a longer word can
// match too: "cargo" holds "go" and reads as a navigate command.
const keyword_row* keyword_of(std::string_view word) {
  for (const keyword_row& row : keyword_table)
    for (const char* k : row.keywords)
      if (k && contains(word, k)) return &row;
  return nullptr;
}

// The range of an until value, by its condition (1 distance ... 6 engage).
const value_range* until_range(float condition) {
  static constexpr std::array<const value_range*, 6> table{&held::nautical_miles, &held::minutes, &held::feet,
                                                           &held::count, &held::fraction, &held::flag};
  const int c = static_cast<int>(condition);
  // Condition 0, where no condition word was found, falls outside 1 to 6 and gets the wide range.
  return c >= 1 && c <= 6 ? table[c - 1] : &held::unused;
}

// Reads one file's words into the script.
class script_reader {
 public:
  // Keeps references and the bare `source` pointer, so the script, the stream and that text must
  // outlive the reader.
  script_reader(script& s, text_stream& in, const char* source) : s_(s), in_(in), source_(source), tally_(source) {}

  // Turns words into commands until the table is full or the text ends. Words that match no
  // keyword are passed over without a log line.
  void read() {
    // A pushed-back word still counts when the stream has ended: in a text ending in "fly land",
    // navigate reads "land" and gives it back, and the loop must go round once more to make it a
    // command.
    while (s_.command_count < script::max_commands && (pushed_ || !in_.at_end())) {
      next();
      if (word_.empty()) continue;
      // Tested before the keywords and anywhere in the word, so "land//" is a comment and not a
      // landing.
      if (contains(word_, "//")) {
        skip_comment();
        continue;
      }
      if (const keyword_row* row = keyword_of(word_)) command(*row);
    }
  }

 private:
  void next() { s_.next_word(in_, word_, pushed_); }
  float number() { return s_.number(word_); }
  // Takes the next word whatever it is. A word that is no number reads 0 and is used up, so in
  // "wait land" the wait is 0 and no land command follows.
  float held_number(const value_range* range) {
    next();
    float v = number();
    if (range) tally_.hold(v, *range, 0);
    return v;
  }
  // The next word tested against the alternatives (exactly); 0 and pushed back when it is none.
  int optional(std::initializer_list<const char*> alternatives) {
    // Unlike the keywords these must match whole. The result counts from 1 in the order given, and
    // callers store it or switch on it, so the order of the alternatives is part of a command's
    // meaning.
    next();
    int i = 1;
    for (const char* a : alternatives) {
      if (word_ == a) return i;
      ++i;
    }
    // Leaves the word for the next reader, which may be another optional() or the main loop.
    pushed_ = true;
    return 0;
  }

  void skip_comment() {
    if (in_.rest_of_line().size() >= script::word_size)
      g_app.log_message("Script %s: a comment line is longer than %zu characters; its end is skipped", source_,
                        script::word_size - 1);
  }

  // The numbers go straight into the next free row of params, but the row becomes a command only
  // when the opcode and count are set at the end. Slots a command doesn't fill keep the 0 from
  // reset().
  void command(const keyword_row& row) {
    const int index = s_.command_count;
    float* p = s_.params[index];
    switch (row.follow) {
      case words::none: break;
      case words::engage: engage(p); break;
      case words::until: until(p); break;
      case words::navigate: navigate(p); break;
      case words::one_number: p[0] = held_number(row.ranges[0]); break;
      case words::two_numbers:
      case words::three_numbers:
        for (int i = 0; i < (row.follow == words::two_numbers ? 2 : 3); ++i) p[i] = held_number(row.ranges[i]);
        break;
      case words::on_off:
        next();
        // The word is used up even when it is neither, which stores 0. Both tests look inside the
        // word, so "on," works as well.
        p[0] = contains(word_, "on") ? 1.0f : contains(word_, "off") ? 2.0f : 0.0f;
        break;
      case words::left_right:
        next();
        p[0] = contains(word_, "left") ? 1.0f : contains(word_, "right") ? 2.0f : 0.0f;
        break;
      case words::print:
        // With every text slot taken, the word is no command and its line reads on as words.
        if (s_.print_count >= script::max_prints) return;
        print(p);
        break;
    }
    s_.opcodes[index] = row.opcode;
    ++s_.command_count;
  }

  // "engage all range 5 fire 2" gives 2, 0, 5, 2: "all" is the second choice, "range" is no kind
  // and is pushed back, then each distance follows its word. The parts are looked for in this
  // order, so a "range" behind "fire" is not picked up.
  void engage(float* p) {
    p[0] = static_cast<float>(optional({"me", "all"}));
    p[1] = static_cast<float>(optional({"land", "sea", "air", "all"}));
    for (int slot : {2, 3}) {
      // "range" and "fire" may each stand in its own slot; the word after one is its number.
      if (optional({slot == 2 ? "range" : "fire"})) p[slot] = held_number(&held::nautical_miles);
    }
  }

  void until(float* p) {
    p[0] = static_cast<float>(optional({"distance", "time", "altitude", "kills", "fuel", "engage"}));
    // The value is read even without a condition word; the word pushed back is then the one taken
    // as the number. "until fuel 0.25" stores 5 and 0.25, held to the fuel fraction's range.
    p[1] = held_number(until_range(p[0]));
  }

  void navigate(float* p) {
    // The mode stored in p[0] is the alternative's number less one, from 0 for ahead to 6 for
    // enemy. With none of them the word is pushed back and the mode is 0 as well.
    switch (optional({"ahead", "heading", "waypoint", "position", "origin", "airport", "enemy"})) {
      case 0:  // pushed back: flying ahead
      case 1: p[0] = 0; break;
      case 2:
        p[0] = 1;
        p[1] = held_number(&ranges::heading_degrees);
        break;
      case 3: {
        p[0] = 2;
        next();
        // next_word has lower-cased the word, so "a" gives 97 - 96 = 1 and "b" gives 2. A digit
        // such as "1" comes out negative and is raised to 0, as is a missing word.
        const int letter = word_.empty() ? 0 : static_cast<unsigned char>(word_[0]) - 96;
        p[1] = static_cast<float>(std::max(letter, 0));
        break;
      }
      case 4:
        p[0] = 3;
        p[1] = held_number(&ranges::longitude);
        p[2] = held_number(&ranges::latitude);
        break;
      case 5: p[0] = 4; break;
      case 6: p[0] = 5; break;
      case 7: p[0] = 6; break;
    }
    switch (optional({"altitude", "speed"})) {
      case 1: p[3] = held_number(&held::feet); break;
      // An altitude is stored in feet as written, a speed in feet per second.
      case 2: p[3] = held_number(&held::knots) * knots_to_feet_per_second_factor; break;
      default: break;
    }
  }

  // command() has already made sure a text slot is free. The command keeps only the slot's index,
  // which a float holds exactly.
  void print(float* p) {
    // The text starts with the blank after the word and keeps its case.
    std::string text = in_.rest_of_line();
    // At most 127 characters are copied into a slot of 128 zeroed bytes, so the text always ends
    // in a terminator.
    if (text.size() > script::text_size - 1) {
      g_app.log_message("Script %s: a print text is longer than %d characters; its end is dropped", source_,
                        script::text_size - 1);
      text.resize(script::text_size - 1);
    }
    char* slot = s_.print_texts[s_.print_count];
    std::memset(slot, 0, script::text_size);
    std::memcpy(slot, text.data(), text.size());
    p[0] = static_cast<float>(s_.print_count);
    ++s_.print_count;
  }

  script& s_;
  text_stream& in_;
  const char* source_;
  range_tally tally_;
  std::string word_;
  bool pushed_ = false;
};

}  // namespace

// Also serves as the constructor's body, and the members have no initial values of their own, so a
// new member must be set here. load and load_text both begin with it, which keeps anything of the
// previous script from carrying over.
void script::reset() {
  std::memset(opcodes, 0, sizeof opcodes);
  std::memset(print_texts, 0, sizeof print_texts);
  std::memset(params, 0, sizeof params);
  command_count = print_count = current = 0;
  std::memset(name, 0, sizeof name);
  std::memset(status, 0, sizeof status);
  std::memset(shown_status, 0, sizeof shown_status);
  state = 0;
  first_step = true;
  start_lon = start_lat = start_x = start_y = start_z = start_heading = 0;
  engage_on = false;
  engage_who = engage_kind = 0;
  engage_range = fire_range = 0;
  until_distance = until_time = until_altitude = until_kills = until_fuel = until_engage = 0;
  nav_mode = kills = shots = 0;
  held_heading = set_point = distance = turned = elapsed = 0;
  target_lon = target_lat = 0;
  std::fill(std::begin(pattern_alt), std::end(pattern_alt), 0.0f);
  std::fill(std::begin(pattern_lon), std::end(pattern_lon), 0.0f);
  std::fill(std::begin(pattern_lat), std::end(pattern_lat), 0.0f);
  verbal = false;
  last_distance = 0;
  next_shot_time = 0;
  own_lon = own_lat = runway_heading = 0;
  work_x = work_y = work_z = 0;
  placement_refused = resumed = false;
}

// Pushing back works because `word` still holds the last word read; the caller must not change it
// in between. At the end of the text the word comes out empty.
void script::next_word(text_stream& in, std::string& word, bool& pushed_back) const {
  if (pushed_back) {
    pushed_back = false;
    return;
  }
  for (;;) {
    const std::string_view w = in.word();
    // Strictly less, so 255 characters is the longest word kept, with the terminator counted in
    // word_size.
    if (w.size() < word_size) {
      word.assign(w);
      break;
    }
    g_app.log_message("Script %s: a word of %zu characters is longer than %zu; the rest of its line is skipped", name,
                      w.size(), word_size - 1);
    in.rest_of_line();
  }
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Finds the end of the number by hand and converts just that part, so trailing text is ignored:
// "12.5nm" reads 12.5.
float script::number(std::string_view word) const {
  auto digit = [&](std::size_t i) { return i < word.size() && word[i] >= '0' && word[i] <= '9'; };
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  const std::size_t body = i;
  while (digit(i)) ++i;
  const std::size_t whole_digits = i - body;
  std::size_t fraction_digits = 0;
  if (i < word.size() && word[i] == '.') {
    std::size_t j = i + 1;
    while (digit(j)) ++j;
    fraction_digits = j - i - 1;
    // The point is taken only with a digit on at least one side, so "5." and ".5" are numbers and
    // a lone "." is not.
    if (whole_digits || fraction_digits) i = j;
  }
  if (!whole_digits && !fraction_digits) {
    const std::string_view rest = word.substr(body);
    if (rest.starts_with("nan") || rest.starts_with("inf"))
      g_app.log_message("Script %s: \"%.*s\" is no number; read as 0", name, static_cast<int>(word.size()),
                        word.data());
    return 0;
  }
  // The exponent counts only if a digit follows, with or without a sign: "5e3" reads 5000, while
  // "5east" reads 5.
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < word.size() && (word[j] == '+' || word[j] == '-')) ++j;
    if (digit(j)) {
      while (digit(j)) ++j;
      i = j;
    }
  }
  // Without this, "0x1f" would read as 0 from its first digit with nothing in the log.
  if (whole_digits == 1 && word[body] == '0' && i == body + 1 && i < word.size() &&
      (word[i] == 'x' || word[i] == 'X')) {
    g_app.log_message("Script %s: hexadecimal \"%.*s\" is no number here; read as 0", name,
                      static_cast<int>(word.size()), word.data());
    return 0;
  }
  // from_chars takes no leading '+'.
  const std::size_t from = word[0] == '+' ? 1 : 0;
  // Read as a double so that a value such as 1e39, too large for a float, can still be recognised
  // and refused below.
  double value = 0;
  const auto [end, error] = std::from_chars(word.data() + from, word.data() + i, value, std::chars_format::general);
  // from_chars reports the same error for too large and too small. A negative exponent marks the
  // small case, so "1e-999" becomes 0 quietly while "1e999" is logged. The search for a small "e"
  // relies on next_word's lower-casing.
  const bool tiny_exponent = error == std::errc::result_out_of_range && word.substr(0, i).find("e-") != std::string_view::npos;
  if (tiny_exponent) return 0;
  // Written as a negated comparison so that a value that is not a number would fail it too.
  if (error != std::errc() || !(std::fabs(value) <= std::numeric_limits<float>::max())) {
    g_app.log_message("Script %s: \"%.*s\" is beyond any number a script holds; read as 0", name,
                      static_cast<int>(word.size()), word.data());
    return 0;
  }
  return static_cast<float>(value);
}

void script::load_text(std::string_view file_name, const std::string& text) {
  reset();
  // A name of 40 characters or more is cut to 39; reset() has zeroed the field, so the terminator
  // is already there. As reset() comes first, `file_name` must not point into this script's own
  // name.
  const std::size_t length = std::min(file_name.size(), sizeof name - 1);
  std::memcpy(name, file_name.data(), length);
  text_stream in(text);
  // The name is filled in before the reader is made, because the reader uses it in its log lines.
  script_reader(*this, in, name).read();
}

// The script is emptied before the name is checked, so each early return leaves it without
// commands and without a name; only load_text sets the name.
void script::load(std::string_view file_name) {
  reset();
  // A pattern would let the look-up pick some other file.
  if (file_name.size() >= sizeof name || !plain_component(file_name) ||
      file_name.find_first_of("*?") != std::string_view::npos) {
    // The name is a view without a sure terminator, hence the explicit length, held to 80
    // characters to keep the line short.
    g_app.log_message("Script \"%.*s\" is refused: a script is named by one file name of fewer than %zu characters",
                      static_cast<int>(std::min<std::size_t>(file_name.size(), 80)), file_name.data(), sizeof name);
    return;
  }
  const std::string path = "scripts\\" + std::string(file_name);
  const auto native = g_file_util.resolve(path);
  std::string text;
  // The limit is 1 MiB.
  if (!native || !read_file_bounded(*native, script_file_limit, text)) {
    // The vehicle then runs no script; the line says why it stands still.
    g_app.log_message("Script %s cannot be read; the vehicle runs none", path.c_str());
    return;
  }
  load_text(file_name, text);
}
