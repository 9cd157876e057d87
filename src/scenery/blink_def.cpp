/*
 * Reads the text definition of a blinking light: the phases of its rhythm, its coloured sectors by
 * bearing, and an optional model with the light's place and size. The layout is known only by
 * counting words, so every reader has to walk through the phases and sectors to reach what
 * follows. The full parse overwrites defaults already in the result and limits each number; the
 * smaller readers fetch just the model's name or a map colour. Map colours are cached by path
 * until they are cleared.
 */
#include "scenery/blink_def.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/text_stream.h"
#include "world/value_range.h"

namespace {

// A definition is a few hundred words; nothing past this is ever read.
constexpr std::size_t definition_limit = std::size_t{64} << 10;
// A model name is a file name; a longer word is no name.
constexpr std::size_t model_name_limit = 255;

constexpr float two_pi = 2 * pi;

namespace limits {
inline constexpr value_range phase_end{"phase end", 0, 3600};                 // s
// From -2 pi to 4 pi, a single turn added or taken off always lands in 0..2 pi.
inline constexpr value_range bearing{"sector bearing", -two_pi, 2 * two_pi};  // wrapped once after
inline constexpr value_range colour{"colour", 0, 255};
inline constexpr value_range scale{"scale", -1000, 1000};
inline constexpr value_range light_size{"light size", 0, 1000};  // m
}  // namespace limits

// Numbers one after another, as a C stream reads them: the end stops the reading; a word that is
// no finite number leaves the value it was meant for as it was and is counted.
class number_reader {
 public:
  explicit number_reader(std::string_view text) : text_(text), in_(text_) {}

  // True means that reading can go on, not that a value arrived: after a bad word the caller's
  // value is unchanged. Once the end is met, every later call fails.
  bool next(float& value) {
    if (ended_) return false;
    float read = 0;
    switch (in_.number(read)) {
      case text_stream::result::end: ended_ = true; return false;
      case text_stream::result::bad: ++bad_words_; return true;
      case text_stream::result::ok: value = read; return true;
    }
    return false;
  }
  // A count of rows, limited to 0..most; an unreadable count is `fallback`.
  bool count(int most, int fallback, int& rows) {
    // Starting from not-a-number shows whether a bad word left the value untouched. The limits are
    // compared before the cast, so a huge count never overflows the int: with most = 8, 1e9 gives
    // 8, 2.7 gives 2 and -3 gives 0.
    float value = NAN;
    if (!next(value)) return false;
    rows = std::isnan(value) ? fallback : value <= 0 ? 0 : value >= static_cast<float>(most) ? most : static_cast<int>(value);
    return true;
  }
  // Skipped words may be anything; they are not counted as bad.
  bool skip(int words) {
    for (int i = 0; i < words; ++i)
      if (in_.word().empty()) return !(ended_ = true);
    return true;
  }
  std::string_view word() {
    if (ended_) return {};
    const std::string_view w = in_.word();
    if (w.empty()) ended_ = true;
    return w;
  }
  int bad_words() const { return bad_words_; }

 private:
  // Must stay declared before in_, which is built from it: members are initialised in order of
  // declaration.
  std::string text_;
  text_stream in_;
  bool ended_ = false;
  int bad_words_ = 0;
};

// Skips the phase rows and reads the sector count: the start both small readers share.
bool skip_phases(number_reader& in, int& sectors) {
  int phases = 0;
  // A phase row has two words, its end and its state.
  return in.count(blink_definition::max_phases, 0, phases) && in.skip(2 * phases) &&
         in.count(blink_definition::max_sectors, 0, sectors);
}

bool read_definition_file(const std::string& path, std::string& text) {
  const auto native = g_file_util.resolve(path);
  return native && read_file_bounded(*native, definition_limit, text);
}

}  // namespace

// Rows 0 and last + 1 repeat the last sector one turn away, so bearings on both sides of north
// find an interval. With sectors at 1 and 4 the table is -2.28, 1, 4, 10.28: bearing 5 gives row
// 2, and 0.5 gives row 0, which has the same colour. On a shared edge the lower row wins; without
// sectors the answer is -1.
int blink_definition::sector_at(float bearing) const {
  // The last row only closes the interval before it.
  for (int i = 0; i + 1 < std::min(sector_count, table_size); ++i)
    if (sector_bearing[i] <= bearing && bearing <= sector_bearing[i + 1]) return i;
  return -1;
}

// `out` must come in holding its defaults, because anything the text lacks or garbles stays as it
// is. False means the text ended early; what was read until then is kept.
bool parse_blink_definition(std::string_view text, const vec3& scale, blink_definition& out, const char* source) {
  number_reader in(text);
  range_tally held(source);
  const auto hold = [&](float& v, const value_range& r, float fallback) { held.hold(v, r, fallback); };
  const auto finish = [&](bool complete) {
    if (in.bad_words() > 0)
      g_app.log_message("Blink definition %s: %d words are not numbers; their values keep the defaults", source,
                        in.bad_words());
    return complete;
  };

  int phases = 0;
  if (!in.count(blink_definition::max_phases, -1, phases)) return finish(false);
  // An unreadable count keeps the default rhythm and reads no rows. At least one phase stays in
  // use (the step takes the cycle from the last): a file without phases leaves the light steady.
  if (phases >= 0) out.phase_count = std::max(phases, 1);
  phases = std::max(phases, 0);
  for (int i = 0; i < phases; ++i) {
    // Starts from the present state, so that a bad word keeps it.
    float state = static_cast<float>(out.phase_state[i]);
    if (!in.next(out.phase_end[i]) || !in.next(state)) return finish(false);
    hold(out.phase_end[i], limits::phase_end, 0);
    out.phase_state[i] = state > 0 ? 1 : 0;
  }

  int sectors = 0;
  if (!in.count(blink_definition::max_sectors, 0, sectors)) return finish(false);
  int rows = 0;
  bool complete = true;
  // File rows start at table row 1; row 0 is kept for the wrapped copy of the last one.
  for (int i = 1; i <= sectors && complete; ++i) {
    float* row[] = {&out.sector_bearing[i], &out.sector_red[i], &out.sector_green[i], &out.sector_blue[i]};
    for (float* v : row) complete = complete && in.next(*v);
    if (!complete) break;
    hold(out.sector_bearing[i], limits::bearing, 0);
    // For example, -0.5 becomes 5.78 and 7 becomes 0.72.
    if (out.sector_bearing[i] < 0) out.sector_bearing[i] += two_pi;
    if (out.sector_bearing[i] > two_pi) out.sector_bearing[i] -= two_pi;
    for (int c = 1; c < 4; ++c) hold(*row[c], limits::colour, 0);
    // Only whole rows count. A row broken off by the end of the text is overwritten by the closing
    // row below, if any whole row came before it.
    rows = i;
  }
  if (rows > 0) {
    const int last = rows;
    out.sector_bearing[0] = out.sector_bearing[last] - two_pi;
    out.sector_bearing[last + 1] = out.sector_bearing[last] + two_pi;
    for (int wrap : {0, last + 1}) {
      out.sector_red[wrap] = out.sector_red[last];
      out.sector_green[wrap] = out.sector_green[last];
      out.sector_blue[wrap] = out.sector_blue[last];
    }
    // The count includes both wrapped rows: three sectors in the file give 5.
    out.sector_count = last + 2;
  }
  // Checked only after the table is closed, so a text cut off among the sectors still leaves
  // usable ones.
  if (!complete) return finish(false);

  float flag = 0;
  if (!in.next(flag)) return finish(false);
  out.has_model = flag != 0;
  if (out.has_model) {
    const std::string_view name = in.word();
    // An overlong name has already been taken from the text, so the numbers after it are still
    // read in their right places.
    if (name.size() > model_name_limit) {
      g_app.log_message("Blink definition %s: a model name of %zu characters is refused", source, name.size());
    } else {
      out.model_name.assign(name);
      for (char& c : out.model_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    vec3* vectors[] = {&out.model_position, &out.model_scale, &out.light_position, &out.light_size};
    for (vec3* v : vectors)
      for (float* c : {&v->x, &v->y, &v->z}) complete = complete && in.next(*c);
    // The limits run even if the text ended among these numbers; those not read pass through with
    // their defaults.
    for (float* c : {&out.model_position.x, &out.model_position.y, &out.model_position.z, &out.light_position.x,
                     &out.light_position.y, &out.light_position.z})
      hold(*c, ranges::offset, 0);
    for (float* c : {&out.model_scale.x, &out.model_scale.y, &out.model_scale.z}) hold(*c, limits::scale, 1);
    for (float* c : {&out.light_size.x, &out.light_size.y}) hold(*c, limits::light_size, 2);
    // The third size is read only to keep the word count right.
    out.light_size.z = 0;
    // Scaling follows the limits, so the limits apply to the numbers as written in the file.
    for (vec3* v : vectors) *v = {v->x * scale.x, v->y * scale.y, v->z * scale.z};
  }
  return finish(complete);
}

// False only when the file cannot be read; a text that ends early still counts as loaded.
bool load_blink_definition(const std::string& path, const vec3& scale, blink_definition& out) {
  std::string text;
  if (!read_definition_file(path, text)) return false;
  parse_blink_definition(text, scale, out, path.c_str());
  return true;
}

// Returns the name as spelt in the file, without the lower-casing of the full parse. Empty means
// no model, an overlong name or a text that ended early.
std::string blink_model_name(std::string_view text) {
  number_reader in(text);
  int sectors = 0;
  float flag = 0;
  if (!skip_phases(in, sectors) || !in.skip(4 * sectors) || !in.next(flag) || flag == 0) return {};
  const std::string_view name = in.word();
  return name.size() > model_name_limit ? std::string() : std::string(name);
}

// The first sector that is not black gives the colour, under a fixed alpha of 0x7F: 255, 128, 0
// becomes 0x7FFF8000. Without such a sector the result is black.
std::uint32_t blink_map_color(std::string_view text) {
  number_reader in(text);
  int sectors = 0;
  if (!skip_phases(in, sectors)) return 0x7F000000;
  for (int i = 0; i < sectors; ++i) {
    // Cleared for each row, so an unreadable word counts as 0 and not as the previous sector's
    // value.
    float row[4] = {0, 0, 0, 0};
    bool read = true;
    for (float& v : row) read = read && in.next(v);
    if (!read) break;
    std::uint32_t rgb = 0;
    for (int c = 1; c < 4; ++c) {
      // The map reads whole numbers.
      const float v = std::isnan(row[c]) ? 0 : std::clamp(row[c], 0.0f, 255.0f);
      rgb = rgb << 8 | static_cast<std::uint32_t>(v);
    }
    if (rgb != 0) return 0x7F000000 | rgb;
  }
  return 0x7F000000;
}

// True means the definition has a model, even when its name is unusable; in that case `out` is not
// written.
bool read_blinker_mesh_name(const std::string& path, std::string& out) {
  std::string text;
  if (!read_definition_file(path, text)) return false;
  number_reader in(text);
  int sectors = 0;
  float flag = 0;
  if (!skip_phases(in, sectors) || !in.skip(4 * sectors) || !in.next(flag) || flag == 0) return false;
  // Reads the text again from its start, since the reader above has already gone past the flag.
  std::string name = blink_model_name(text);
  if (name.empty()) {
    g_app.log_message("Blink definition %s: the model has no usable name", path.c_str());
    return true;
  }
  name += ".x";
  g_file_util.resolve_resource(out, name);
  return true;
}

namespace {

struct cached_color {
  char name[40];
  std::uint32_t colour;
};

struct color_cache {
  static constexpr int capacity = 1024;
  cached_color entries[capacity];
  int count = 0;

  const cached_color* find(std::string_view name) const {
    for (int i = 0; i < count; ++i)
      if (name == entries[i].name) return &entries[i];
    return nullptr;
  }
  void store(std::string_view name, std::uint32_t colour) {
    // A path of 40 or more characters, or any new one once 1024 are held, is not kept, so its file
    // is read again at each request. The length limit leaves room for the closing zero.
    if (count == capacity || name.size() >= sizeof entries[0].name) return;
    cached_color& e = entries[count++];
    std::memcpy(e.name, name.data(), name.size());
    e.name[name.size()] = '\0';
    e.colour = colour;
  }
};

color_cache& colors() {
  static color_cache cache;
  return cache;
}

}  // namespace

bool read_blinker_color(const std::string& path, std::uint32_t& out) {
  // The file is opened only if the path is not cached, so an edited definition shows its new
  // colour only after clear_blinker_colors.
  color_cache& cache = colors();
  if (const cached_color* hit = cache.find(path)) {
    out = hit->colour;
    return true;
  }
  std::string text;
  const bool opened = read_definition_file(path, text);
  out = opened ? blink_map_color(text) : blink_unknown_color;
  // Said once: the answer is cached.
  if (!opened) g_app.log_message("Blink definition %s cannot be read; its map mark is yellow", path.c_str());
  cache.store(path, out);
  return opened;
}

// Only the count is reset; the old entries are never searched again and are overwritten by later
// ones.
void clear_blinker_colors() { colors().count = 0; }
