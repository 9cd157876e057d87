// One blink definition through the three readers of its text: the blinker's, the design tools'
// model name and the map's colour (the file readers around them only add the opening).
#pragma once
#include <cstdint>
#include <string_view>

#include "scenery/blink_def.h"

namespace blink_def_fuzz {

inline void exercise(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  blink_definition d;
  parse_blink_definition(text, vec3{1, 2, 0.5f}, d, "fuzz.def");
  // Every bearing a camera can have finds its row inside the table, or none.
  for (float b = 0; b < 6.3f; b += 0.25f) {
    const int row = d.sector_at(b);
    if (row < -1 || row + 1 >= blink_definition::table_size) __builtin_trap();
  }
  if (d.phase_count < 1 || d.phase_count > blink_definition::max_phases) __builtin_trap();
  (void)blink_model_name(text);
  (void)blink_map_color(text);
}

}  // namespace blink_def_fuzz
