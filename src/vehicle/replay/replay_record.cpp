/*
 * Turns a replay_record into its 132 bytes and back, and tests its floats. All three functions
 * walk the one list in each_field, and their visitors choose the action by the field's type, so a
 * field added there is encoded, decoded and checked alike. Decoding takes any bit pattern, NaN
 * included, so the finite test belongs after it.
 */
#include "vehicle/replay/replay_record.h"

#include <cmath>
#include <type_traits>

#include "platform/byte_order.h"

namespace {

// Visits every field of a record with its offset, in layout order: the encoder and the decoder
// are the same list, so they can't drift apart.
template <typename Record, typename Visitor>
void each_field(Record& r, Visitor&& f) {
  f(0, r.time);
  f(4, r.heading);
  f(8, r.pitch);
  f(12, r.roll);
  f(16, r.angle_of_attack);
  f(20, r.sideslip);
  f(24, r.velocity.x);
  f(28, r.velocity.y);
  f(32, r.velocity.z);
  f(36, r.position.x);
  f(40, r.position.y);
  f(44, r.position.z);
  f(48, r.stick_x);
  f(52, r.stick_y);
  f(56, r.rudder);
  f(60, r.throttle);
  f(64, r.prop_pitch);
  f(68, r.mixture);
  f(72, r.load_factor);
  f(76, r.rotor_speed);
  f(80, r.rotor_torque);
  f(84, r.rpm);
  f(88, r.fuel);
  f(92, r.trim);
  f(96, r.bow_thruster);
  f(100, r.stern_thruster);
  f(104, r.engine_on);
  f(105, r.gear_down);
  f(106, r.hook_down);
  f(107, r.horn);
  f(108, r.cockpit_light);
  f(109, r.on_ground);
  f(110, r.in_water);
  f(111, r.stalled);
  f(112, r.crashed);
  f(113, r.afterburner_on);
  f(114, r.fired);
  // The byte flags end at 114; skipping 115 puts the 32-bit fields back on a multiple of four.
  f(116, r.flaps);
  f(120, r.spoilers);
  f(124, r.wpt_index);
  f(128, r.station_selected);
}

}  // namespace

void encode_replay_record(const replay_record& r, std::uint8_t* out) {
  // The list has no entry for this byte, so without the store the buffer's old content would stay
  // in the record.
  out[115] = 0;
  each_field(r, [out](std::size_t at, const auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    // The last branch stores a single byte: a wider integer type without its own branch would be
    // cut, 300 becoming 44.
    if constexpr (std::is_same_v<T, float>) platform::store_le_float(out + at, field);
    else if constexpr (std::is_same_v<T, std::int32_t>) platform::store_le_i32(out + at, field);
    else out[at] = field;
  });
}

replay_record decode_replay_record(const std::uint8_t* in) {
  replay_record r;
  each_field(r, [in](std::size_t at, auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<T, float>) field = platform::load_le_float(in + at);
    else if constexpr (std::is_same_v<T, std::int32_t>) field = platform::load_le_i32(in + at);
    else field = in[at];
  });
  return r;
}

bool replay_record_finite(const replay_record& r) {
  bool finite = true;
  // Integers, time included, are passed over; one NaN or infinity keeps the result false.
  each_field(r, [&finite](std::size_t, const auto& field) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, float>) finite = finite && std::isfinite(field);
  });
  return finite;
}
