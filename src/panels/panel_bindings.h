// The value-binding table between a cockpit panel and what its instruments show: 323 pointers in a
// fixed slot order, each slot of one value type. Instruments never read a vehicle directly; they
// dereference their slots on every update, so an unbound slot points at the shared dummy of its
// type (false, 0, the empty text, 0.0) and reads zero. A vehicle binds slots 0 to 73 to its own
// fields (vehicle::bind_panel_values); the scene binds its panel to the free camera; slots 74 to
// 322 are reserved and always read the float dummy.
//
// The table is the first member of the panel record and instrument plug-ins receive the panel's
// address, so its layout is part of the plug-in interface: 323 consecutive 64-bit pointers, slot n
// at byte 8 n, nothing before them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct panel_bindings {
  static constexpr int slot_count = 323;
  static constexpr int vehicle_slots = 74;  // the slots a vehicle binds, 0 to 73

  enum class value_type : std::uint8_t { flag, integer, text, real };
  // The fixed type of a slot; a slot outside 0 .. 322 counts as a float.
  static constexpr value_type type_of(int slot) {
    switch (slot) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 46: case 53: case 62: case 64: case 65: case 66:
        return value_type::flag;
      case 7: case 8: case 24: case 63: return value_type::integer;
      case 29: case 30: return value_type::text;
      default: return value_type::real;
    }
  }

  // The shared dummies every unbound slot points at.
  static const std::uint8_t dummy_flag;
  static const std::int32_t dummy_integer;
  static const char dummy_text[1];
  static const float dummy_real;

  panel_bindings() { unbind_values(); }

  // Every slot back on the dummy of its type.
  void unbind_values();

  // Points a slot at a value of its own type. A slot outside the table, a pointer of another type
  // than the slot's, or a null pointer changes nothing and answers false.
  bool bind(int slot, const std::uint8_t* flag);
  bool bind(int slot, const std::int32_t* integer);
  bool bind(int slot, const char* text);
  bool bind(int slot, const float* real);

  // Readers, as the instruments read: through the pointer, whatever it points at. A slot of
  // another type or outside the table reads zero.
  bool flag(int slot) const;
  std::int32_t integer(int slot) const;
  const char* text(int slot) const;
  float real(int slot) const;
  // Whether the slot points at its dummy.
  bool is_unbound(int slot) const;

  const void* slots[slot_count];
};
static_assert(std::is_standard_layout_v<panel_bindings>);
static_assert(sizeof(void*) == 8 && sizeof(panel_bindings) == 8 * panel_bindings::slot_count);
static_assert(offsetof(panel_bindings, slots) == 0);
