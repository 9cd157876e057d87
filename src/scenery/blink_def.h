// Blink definition files (".def"): the rhythm of a navigation light (phases), its colour by the
// bearing it is seen from (sectors) and an optional model (a buoy, a lamp post) with the light's
// place and size. Whitespace-separated numbers and one word, read in a fixed order; line breaks
// mean nothing. A file that ends early keeps what was read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math.h"

struct blink_definition {
  static constexpr int max_phases = 31;
  static constexpr int max_sectors = 30;  // the file's rows; the table adds two wrap rows
  static constexpr int table_size = 32;

  // With the defaults a light is lit for 1 s and dark for 3 s. At least one phase is always in
  // use: the step takes the cycle length from the last one.
  std::int32_t phase_count = 2;
  std::array<float, table_size> phase_end{1, 4};  // s from the cycle start, non-decreasing
  std::array<std::int32_t, table_size> phase_state{1, 0};  // > 0 lit

  // Rows 1..m are the file's; row 0 and row m + 1 repeat the last row's colour 2 pi before and
  // after, so any bearing in [0, 2 pi] lies between two rows. 0 rows: no sectors (white).
  std::int32_t sector_count = 0;
  std::array<float, table_size> sector_bearing{};  // radians, from the light towards the viewer
  std::array<float, table_size> sector_red{}, sector_green{}, sector_blue{};  // 0..255

  bool has_model = false;
  std::string model_name;  // lower-cased, without ".x"
  vec3 model_position{0, 0, 0};
  vec3 model_scale{1, 1, 1};
  vec3 light_position{0, 0, 0};
  vec3 light_size{2, 2, 0};  // width, height, (unused)

  // The row whose interval holds the bearing (radians, [0, 2 pi]); -1 without sectors.
  int sector_at(float bearing) const;
};

// Reads a definition's text; the model's and the light's vectors are scaled component-wise by
// `scale`. Values outside their ranges are held to them and not-a-number keeps the default, with
// one log line naming `source`. False when the text ends before the definition does.
bool parse_blink_definition(std::string_view text, const vec3& scale, blink_definition& out, const char* source);
// The same from a program path; false (nothing logged) when the file does not open.
bool load_blink_definition(const std::string& path, const vec3& scale, blink_definition& out);

// The model's name as written (not lower-cased) when the model flag is set, else empty.
std::string blink_model_name(std::string_view text);
// The map colour of a definition: alpha 127 and the first sector row whose colour is not black
// (black when all are, or there are none).
std::uint32_t blink_map_color(std::string_view text);

// For the design tools: "<model>.x" resolved among the content folders when the definition names
// a model; false when it does not or the file does not open.
bool read_blinker_mesh_name(const std::string& path, std::string& out);

// The map colour of a definition file, cached by name: yellow (alpha 127) and false when the file
// does not open. Names longer than the cache's 39 characters and names met once the cache is full
// are answered without being stored.
bool read_blinker_color(const std::string& path, std::uint32_t& out);
// Forgets the cached colours (a scenery's files may change between loads; tests).
void clear_blinker_colors();

inline constexpr std::uint32_t blink_unknown_color = 0x7FFFFF00;  // yellow, alpha 127
