// The binding table's dummies, its reset and its typed binders and readers.
#include "panels/panel_bindings.h"

// Keeps a table of borrowed pointers in which each slot has one fixed value type. The constructor
// and unbind_values aim every slot at a shared zero of its type, the bind overloads re-aim one
// slot through bind_typed, and the readers fetch the current value through the pointer. Since only
// addresses are kept, a bound value must stay alive until its slot is bound elsewhere or unbound.
const std::uint8_t panel_bindings::dummy_flag = 0;
const std::int32_t panel_bindings::dummy_integer = 0;
const char panel_bindings::dummy_text[1] = {};
const float panel_bindings::dummy_real = 0;

namespace {

const void* dummy_of(panel_bindings::value_type t) {
  switch (t) {
    case panel_bindings::value_type::flag: return &panel_bindings::dummy_flag;
    case panel_bindings::value_type::integer: return &panel_bindings::dummy_integer;
    case panel_bindings::value_type::text: return panel_bindings::dummy_text;
    case panel_bindings::value_type::real: break;
  }
  return &panel_bindings::dummy_real;
}

bool in_table(int slot) { return slot >= 0 && slot < panel_bindings::slot_count; }

template <class T>
bool bind_typed(panel_bindings& b, int slot, const T* value, panel_bindings::value_type kind) {
  // The range test is needed beside the type test: type_of calls slot 400 a real, so a float
  // pointer would otherwise be written past the array.
  if (!value || !in_table(slot) || panel_bindings::type_of(slot) != kind) return false;
  b.slots[slot] = value;
  return true;
}

template <class T>
T read_typed(const panel_bindings& b, int slot, panel_bindings::value_type kind, T zero) {
  if (!in_table(slot) || panel_bindings::type_of(slot) != kind) return zero;
  return *static_cast<const T*>(b.slots[slot]);
}

}  // namespace

void panel_bindings::unbind_values() {
  for (int i = 0; i < slot_count; ++i) slots[i] = dummy_of(type_of(i));
}

// Compares addresses, not values: a slot bound to a field that happens to hold 0 counts as bound.
bool panel_bindings::is_unbound(int slot) const { return in_table(slot) && slots[slot] == dummy_of(type_of(slot)); }

bool panel_bindings::bind(int slot, const std::uint8_t* flag) { return bind_typed(*this, slot, flag, value_type::flag); }
bool panel_bindings::bind(int slot, const std::int32_t* integer) {
  return bind_typed(*this, slot, integer, value_type::integer);
}
bool panel_bindings::bind(int slot, const char* text) { return bind_typed(*this, slot, text, value_type::text); }
bool panel_bindings::bind(int slot, const float* real) { return bind_typed(*this, slot, real, value_type::real); }

bool panel_bindings::flag(int slot) const { return read_typed(*this, slot, value_type::flag, dummy_flag) != 0; }
std::int32_t panel_bindings::integer(int slot) const {
  return read_typed(*this, slot, value_type::integer, dummy_integer);
}
const char* panel_bindings::text(int slot) const {
  return in_table(slot) && type_of(slot) == value_type::text ? static_cast<const char*>(slots[slot]) : dummy_text;
}
float panel_bindings::real(int slot) const { return read_typed(*this, slot, value_type::real, dummy_real); }
