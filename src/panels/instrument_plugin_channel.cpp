/*
 * Moves the panel's bound values into a block of plain 64-bit cells and text buffers, then builds
 * the plug-in's pointer table over such a block. The table holds addresses only, so the block must
 * stay in place while the table is used, and values copied into it later show through without
 * pointing again.
 */
#include "panels/instrument_plugin_channel.h"

#include <bit>
#include <cstring>

namespace plugin_channel {

// Slots hold their values in their low bytes, where a pointer of the slot's type reads them.
static_assert(std::endian::native == std::endian::little);

void copy_values(const panel_bindings& from, values& to) {
  for (int s = 0; s < panel_bindings::slot_count; ++s) {
    std::uint64_t v = 0;
    switch (panel_bindings::type_of(s)) {
      case panel_bindings::value_type::flag: v = from.flag(s) ? 1 : 0; break;
      // Going through 32 unsigned bits keeps the upper half zero: -1 is stored as
      // 0x00000000FFFFFFFF.
      case panel_bindings::value_type::integer: v = static_cast<std::uint32_t>(from.integer(s)); break;
      case panel_bindings::value_type::real: {
        float f = from.real(s);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        v = bits;
        break;
      }
      case panel_bindings::value_type::text: {
        char* t = to.texts[text_index(s)];
        const char* src = from.text(s);
        // At most 255 characters are taken, and the zero fill after them ends the text and wipes
        // what a longer earlier one left.
        std::size_t n = src ? strnlen(src, text_capacity - 1) : 0;
        std::memcpy(t, src, n);
        std::memset(t + n, 0, text_capacity - n);
        break;
      }
    }
    to.slot[s] = v;
  }
}

void point_slots(const values& store, quelmar_bindings& table) {
  static_assert(sizeof table == sizeof(const void*) * panel_bindings::slot_count);
  const void* pointers[panel_bindings::slot_count];
  for (int s = 0; s < panel_bindings::slot_count; ++s) {
    int t = text_index(s);
    pointers[s] = t >= 0 ? static_cast<const void*>(store.texts[t]) : static_cast<const void*>(&store.slot[s]);
  }
  std::memcpy(&table, pointers, sizeof table);
}

float clamp_unit_interval(float v) {
  // Written as a negated test so that NaN, which fails every comparison, also gives 0.
  if (!(v > 0)) return 0;
  return v < 1 ? v : 1;
}

}  // namespace plugin_channel
