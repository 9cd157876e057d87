// Decoding and encoding the game messages' payloads. Every number that arrives passes a range
// before a receiver sees it: a peer is outside input like a file, and a finite 1e30 visibility
// breaks the fog as surely as a NaN does.
#include "net/game_messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/replay/replay_limits.h"
#include "world/value_range.h"

namespace net {

namespace {

// Turns received payloads into message structs and writes such structs back at the same fixed byte
// offsets. A decoder compares the size first, because the reads after it do not check bounds, and
// returns either the message or a text with the reason for refusing it. Places, counts, names and
// indices that fail their test refuse the whole message, whereas a bad weather number becomes the
// NaN below and only that value is dropped. Encoders write nothing when the span has the wrong
// size, and they leave bytes 0 to 3 to the caller. The gate at the end limits how often a refusal
// may be logged.
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// ---- reading

struct reader {
  // None of the reads below checks its offset against the size, so the decoder must have compared
  // the size before it makes a reader.
  bytes b;
  const std::uint8_t* at(std::size_t offset) const { return b.data() + offset; }
  float f32(std::size_t offset) const { return platform::load_le_float(at(offset)); }
  std::int32_t i32(std::size_t offset) const { return platform::load_le_i32(at(offset)); }
  std::uint32_t u32(std::size_t offset) const { return platform::load_le32(at(offset)); }
  // A text field copied whole; false when it holds no NUL.
  bool text(std::size_t offset, char* out, std::size_t size) const {
    // A field filled to its last byte without a NUL is refused, so later string calls on the copy
    // stop inside its buffer.
    if (!std::memchr(at(offset), 0, size)) return false;
    std::memcpy(out, at(offset), size);
    return true;
  }
};

// A null result means the size is right; the decoders return any other result as their reason.
const char* wrong_size(bytes b, int type) {
  return b.size() == message_size(type) ? nullptr : "a message of another size than its type's";
}

// A NaN passes through std::clamp unchanged, since both comparisons fail, so callers test for
// finite numbers first.
float held(float v, const value_range& r) { return std::clamp(v, r.low, r.high); }

// A place: false when a coordinate is not a number; otherwise held to the globe.
bool place(float& east, float& north, float& altitude) {
  // All three are tested before any is changed, so a refused place leaves its arguments as they
  // were.
  if (!std::isfinite(east) || !std::isfinite(north) || !std::isfinite(altitude)) return false;
  // Past the date line is the other side of it, as the sender's own places are.
  east = wrap_longitude(east), north = held(north, ranges::latitude);
  altitude = held(altitude, ranges::altitude);
  return true;
}

// A weather value: NaN (the receiver's own value stays) when it is not a number, else held.
float weather_value(float v, const value_range& r) { return std::isfinite(v) ? held(v, r) : not_a_number; }
// For limits that have no named range; only the low and high members matter to held, so the name
// stays empty.
float weather_value(float v, float low, float high) { return weather_value(v, value_range{"", low, high}); }

// ---- writing

struct writer {
  std::span<std::uint8_t> b;
  void f32(std::size_t offset, float v) const { platform::store_le_float(b.data() + offset, v); }
  void i32(std::size_t offset, std::int32_t v) const { platform::store_le_i32(b.data() + offset, v); }
  void u32(std::size_t offset, std::uint32_t v) const { platform::store_le32(b.data() + offset, v); }
  void u8(std::size_t offset, bool v) const { b[offset] = v ? 1 : 0; }
  // The text cut to its field, NUL-terminated, the rest of the field zero.
  void text(std::size_t offset, const char* s, std::size_t size) const {
    // Clearing the whole field first keeps leftover bytes of the buffer from being sent behind a
    // short text.
    std::memset(b.data() + offset, 0, size);
    // One byte is kept back for the NUL: a vehicle name field has 40 bytes, so a name of 50
    // characters is cut to 39.
    const std::size_t n = s ? strnlen(s, size - 1) : 0;
    std::memcpy(b.data() + offset, s, n);
  }
};

bool fits(std::span<std::uint8_t> out, int type) { return out.size() == message_size(type); }

// The weather's fields by offset, the same list for both directions.
struct weather_float {
  // The offset counts from the start of the message, header included, which is why the first field
  // stands at 4.
  std::size_t offset;
  float weather_message::*field;
};
// One table serves both directions, so that they can't drift apart. A new float needs a row here
// and also a line in decode_weather that holds it to a range, because the loop over this table
// reads raw values.
constexpr weather_float weather_floats[] = {
    {4, &weather_message::time_of_day},       {8, &weather_message::date_value},
    {12, &weather_message::wind_direction},   {16, &weather_message::wind_speed},
    {20, &weather_message::air_visibility},   {24, &weather_message::water_visibility},
    {28, &weather_message::clear_visibility}, {32, &weather_message::cloud_cover},
    {52, &weather_message::fog_altitude},     {56, &weather_message::cloud_base},
    {76, &weather_message::buffet_cell_size}, {80, &weather_message::buffet_scale_x},
    {84, &weather_message::buffet_scale_y},   {92, &weather_message::rain},
    {96, &weather_message::hail},             {100, &weather_message::snow},
    {108, &weather_message::swelling},        {112, &weather_message::sea_cell_size},
    {116, &weather_message::bump},            {136, &weather_message::wave_height},
    {140, &weather_message::water_level},     {144, &weather_message::current_east},
    {148, &weather_message::current_north},
};
// Three floats at 124, 128 and 132, ending where wave_height begins at 136.
constexpr std::size_t sea_colour_at = 124;

}  // namespace

// The exact size of a type's message, header included; 0 marks an unknown type, which
// check_message relies on.
std::size_t message_size(int type) {
  switch (type) {
    case chat:
    case player_name: return sizeof(wire::text);
    case position: return sizeof(wire::position);
    case weather: return sizeof(wire::weather);
    case route: return sizeof(wire::route);
    case vehicle_list: return sizeof(wire::vehicle_list);
    case vehicle_added: return sizeof(wire::vehicle_added);
    case vehicle_removed: return sizeof(wire::vehicle_removed);
    case vehicle_state: return sizeof(wire::vehicle_state);
    case player_joined:
    case player_left: return sizeof(wire::player);
    case player_table: return sizeof(wire::player_table);
    case ping_request:
    case ping_answer:
    case session_closing: return 4;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Decoders

decoded<text_message> decode_text(bytes b) {
  // Chat and player name share this layout and the type isn't passed in, so the size is compared
  // with the struct.
  if (b.size() != sizeof(wire::text)) return "a message of another size than its type's";
  text_message m;
  if (!reader{b}.text(4, m.text, text_size)) return "a text without its end";
  return m;
}

decoded<position_message> decode_position(bytes b) {
  if (const char* why = wrong_size(b, position)) return why;
  const reader r{b};
  position_message m{r.f32(4), r.f32(8), r.f32(12)};
  if (!place(m.east, m.north, m.altitude)) return "a place that is not a number";
  return m;
}

// A number that isn't finite doesn't refuse the message: that field becomes NaN, and the remaining
// ones still count.
decoded<weather_message> decode_weather(bytes b) {
  if (const char* why = wrong_size(b, weather)) return why;
  const reader r{b};
  weather_message m;
  // The values are raw at this point; the lines further down wrap or hold each of them.
  for (const auto& f : weather_floats) m.*f.field = r.f32(f.offset);
  // Any nonzero byte counts as true, though the encoder writes only 0 or 1.
  m.use_buffet = r.b[88] != 0;
  m.thunder = r.b[104] != 0;
  m.use_waves = r.b[120] != 0;
  for (int i = 0; i < 3; ++i) m.sea_colour[i] = weather_value(r.f32(sea_colour_at + 4 * i), 0, 1);

  // Time of day and wind direction are circular, so they wrap round; clamping would pile values
  // past the end up at the limit.
  m.time_of_day = std::isfinite(m.time_of_day) ? wrap_hours(m.time_of_day) : not_a_number;
  m.date_value = weather_value(m.date_value, ranges::date);
  m.wind_direction = std::isfinite(m.wind_direction) ? wrap_radians(m.wind_direction) : not_a_number;
  m.wind_speed = weather_value(m.wind_speed, ranges::wind_speed);
  m.air_visibility = weather_value(m.air_visibility, ranges::visibility);
  m.water_visibility = weather_value(m.water_visibility, ranges::sea_visibility);
  m.clear_visibility = weather_value(m.clear_visibility, ranges::visibility);
  m.cloud_cover = weather_value(m.cloud_cover, ranges::cloud_cover);
  m.fog_altitude = weather_value(m.fog_altitude, ranges::altitude_of_air);
  m.cloud_base = weather_value(m.cloud_base, ranges::altitude_of_air);
  // The gust field's cell and its scales: a size, and factors of the gusts.
  m.buffet_cell_size = weather_value(m.buffet_cell_size, 0.1f, 10000);
  m.buffet_scale_x = weather_value(m.buffet_scale_x, 0, 100);
  m.buffet_scale_y = weather_value(m.buffet_scale_y, 0, 100);
  for (float* intensity : {&m.rain, &m.hail, &m.snow}) *intensity = weather_value(*intensity, 0, 1);
  m.swelling = weather_value(m.swelling, ranges::wave_swelling);
  m.sea_cell_size = weather_value(m.sea_cell_size, 0.1f, 1000);
  m.bump = weather_value(m.bump, ranges::wave_bump);
  m.wave_height = weather_value(m.wave_height, ranges::wave_height);
  m.water_level = weather_value(m.water_level, ranges::tide_level);
  // The range describes a speed, while these are signed components, so its high end is used in
  // both directions.
  m.current_east = weather_value(m.current_east, -ranges::current_speed.high, ranges::current_speed.high);
  m.current_north = weather_value(m.current_north, -ranges::current_speed.high, ranges::current_speed.high);
  return m;
}

decoded<route_message> decode_route(bytes b) {
  if (const char* why = wrong_size(b, route)) return why;
  const reader r{b};
  route_message m;
  m.count = r.i32(4);
  // The count must be checked before the loop, as it bounds the indices into both the payload and
  // the message's arrays.
  if (m.count < 0 || m.count > max_route_points) return "a waypoint count outside 0..64";
  for (int i = 0; i < m.count; ++i) {
    // The coordinates lie in three columns of 64 floats, 256 bytes each, starting at 8, 264 and
    // 520. Waypoint 2 is read from 16, 272 and 528.
    m.east[i] = r.f32(8 + 4 * i), m.north[i] = r.f32(264 + 4 * i), m.altitude[i] = r.f32(520 + 4 * i);
    // One bad waypoint refuses the whole route, so a receiver never gets a path with a gap in it.
    if (!place(m.east[i], m.north[i], m.altitude[i])) return "a waypoint that is not a number";
  }
  return m;
}

namespace {
// One vehicle's name and place; the reason when it can't be used.
const char* read_vehicle(const reader& r, std::size_t name_at, std::size_t east_at, std::size_t north_at,
                         std::size_t altitude_at, vehicle_place& v) {
  if (!r.text(name_at, v.name, vehicle_name_size)) return "a vehicle name without its end";
  // The limit leaves room for the NUL in the name field. The text test above must come first,
  // because this check takes the name as a C string.
  if (vehicle_files::check_name(v.name, vehicle_name_size - 1) != vehicle_files::name_check::ok)
    return "a vehicle name that is not one plain folder name";
  v.east = r.f32(east_at), v.north = r.f32(north_at), v.altitude = r.f32(altitude_at);
  if (!place(v.east, v.north, v.altitude)) return "a vehicle place that is not a number";
  return nullptr;
}
}  // namespace

decoded<vehicle_list_message> decode_vehicle_list(bytes b) {
  if (const char* why = wrong_size(b, vehicle_list)) return why;
  const reader r{b};
  vehicle_list_message m;
  m.count = r.i32(4);
  if (m.count < 0 || m.count > max_vehicles) return "a vehicle count outside 0..24";
  for (int i = 0; i < m.count; ++i) {
    // Names come first, 24 fields of 40 bytes from 8 to 968, followed by columns of 24 floats.
    // Vehicle 1 has its name at 48 and its place at 972, 1068 and 1164.
    if (const char* why = read_vehicle(r, 8 + vehicle_name_size * i, 968 + 4 * i, 1064 + 4 * i, 1160 + 4 * i,
                                       m.vehicles[i]))
      return why;
  }
  return m;
}

decoded<vehicle_place> decode_vehicle_added(bytes b) {
  if (const char* why = wrong_size(b, vehicle_added)) return why;
  vehicle_place v;
  // A single vehicle is stored in one run: the name from 4 to 43, then its three floats.
  if (const char* why = read_vehicle(reader{b}, 4, 44, 48, 52, v)) return why;
  return v;
}

// The index is tested against the count the caller passes, so it holds only as long as the list
// keeps that length; apply the message before the list changes.
decoded<vehicle_removed_message> decode_vehicle_removed(bytes b, int vehicle_count) {
  if (const char* why = wrong_size(b, vehicle_removed)) return why;
  const vehicle_removed_message m{reader{b}.i32(4)};
  if (m.index < 0 || m.index >= vehicle_count) return "a vehicle index outside the scene's vehicles";
  return m;
}

decoded<vehicle_state_message> decode_vehicle_state(bytes b, int vehicle_count) {
  if (const char* why = wrong_size(b, vehicle_state)) return why;
  const reader r{b};
  // The record is decoded before the index is tested, which the size check above allows; both
  // tests must pass before the message is returned.
  vehicle_state_message m{r.i32(4), decode_replay_record(r.at(8))};
  if (m.index < 0 || m.index >= vehicle_count) return "a vehicle index outside the scene's vehicles";
  if (!replay_record_finite(m.record)) return "a state that is not a number";
  return m;
}

decoded<player_message> decode_player(bytes b) {
  // Joined and left messages share this layout, so the size is compared with the struct and not
  // with one type's.
  if (b.size() != sizeof(wire::player)) return "a message of another size than its type's";
  const reader r{b};
  const player_message m{r.u32(4), r.u32(8), r.i32(12)};
  if (m.index < 0 || m.index >= max_players) return "a player index outside 0..23";
  return m;
}

decoded<player_table_message> decode_player_table(bytes b) {
  if (const char* why = wrong_size(b, player_table)) return why;
  const reader r{b};
  player_table_message m;
  m.count = r.i32(4);
  if (m.count < 2 || m.count > max_players) return "a player count outside 2..24";
  // All 24 entries are read, also those past the count, so an unused entry needs a terminated name
  // as well. The encoder writes all of them to match.
  for (int i = 0; i < max_players; ++i) {
    const std::size_t at = 8 + sizeof(wire::table_entry) * i;
    player_entry& p = m.players[i];
    p.address = r.u32(at), p.port = r.u32(at + 4);
    if (!r.text(at + 8, p.name, player_name_size)) return "a player name without its end";
  }
  return m;
}

namespace {
// Reduces a decoder's result to its reason; null means that the message was accepted.
template <typename T>
const char* reason(const decoded<T>& d) {
  const char* const* why = std::get_if<const char*>(&d);
  return why ? *why : nullptr;
}
}  // namespace

// Runs the matching decoder and discards its message, so a payload passes here under the same
// rules as at its receiver.
const char* check_message(int type, bytes b) {
  const std::size_t size = message_size(type);
  // Must precede the size comparison: an empty payload of an unknown type would otherwise match
  // the size 0.
  if (size == 0) return "a message of an unknown type";
  if (b.size() != size) return "a message of another size than its type's";
  switch (type) {
    case chat:
    case player_name: return reason(decode_text(b));
    case position: return reason(decode_position(b));
    case weather: return reason(decode_weather(b));
    case route: return reason(decode_route(b));
    case vehicle_list: return reason(decode_vehicle_list(b));
    case vehicle_added: return reason(decode_vehicle_added(b));
    // The scene's own count isn't known here, so the largest possible one is used. Index 20 passes
    // this check, yet a receiver with five vehicles still refuses it when it decodes the message
    // with its own count.
    case vehicle_removed: return reason(decode_vehicle_removed(b, max_vehicles));
    case vehicle_state: return reason(decode_vehicle_state(b, max_vehicles));
    case player_joined:
    case player_left: return reason(decode_player(b));
    case player_table: return reason(decode_player_table(b));
    default: return nullptr;  // the header alone
  }
}

bool relayed_type(int type) {
  switch (type) {
    case chat:
    case position:
    case weather:
    case route:
    case vehicle_added:
    case vehicle_removed:
    case vehicle_state:
    case player_name: return true;
    default: return false;
  }
}

// No type is both relayed and reserved for the host, and the two ping types belong to neither
// group. A new type needs a decision in both functions.
bool host_only_type(int type) {
  return type == vehicle_list || type == player_joined || type == player_left || type == player_table ||
         type == session_closing;
}

// ---------------------------------------------------------------------------------------------
// Encoders

void encode_text(const char* text, std::span<std::uint8_t> out) {
  // Serves chat and player names alike, since both use the same struct.
  if (out.size() != sizeof(wire::text)) return;
  writer{out}.text(4, text, text_size);
}

void encode_position(const position_message& m, std::span<std::uint8_t> out) {
  if (!fits(out, position)) return;
  const writer w{out};
  w.f32(4, m.east), w.f32(8, m.north), w.f32(12, m.altitude);
}

// Numbers go out as they are, a NaN included; holding them to their ranges is the decoder's work.
void encode_weather(const weather_message& m, std::span<std::uint8_t> out) {
  if (!fits(out, weather)) return;
  const writer w{out};
  for (const auto& f : weather_floats) w.f32(f.offset, m.*f.field);
  for (int i = 0; i < 3; ++i) w.f32(sea_colour_at + 4 * i, m.sea_colour[i]);
  // The reserved fields hold their fixed values; the padding after the flags is not written.
  w.f32(36, 0), w.i32(40, 0), w.f32(44, 1000), w.f32(48, 0);
  // Four reserved words at 60, 64, 68 and 72; the next real field, buffet_cell_size, starts at 76.
  for (std::size_t at = 60; at < 76; at += 4) w.u32(at, 0);
  w.u8(88, m.use_buffet), w.u8(104, m.thunder), w.u8(120, m.use_waves);
}

void encode_route(const route_message& m, std::span<std::uint8_t> out) {
  if (!fits(out, route)) return;
  const writer w{out};
  // Keeps the loop inside the message's arrays and the written count within what decode_route
  // accepts. The columns past n keep what the span already held.
  const int n = std::clamp(m.count, 0, max_route_points);
  w.i32(4, n);
  for (int i = 0; i < n; ++i) w.f32(8 + 4 * i, m.east[i]), w.f32(264 + 4 * i, m.north[i]), w.f32(520 + 4 * i, m.altitude[i]);
}

void encode_vehicle_list(const vehicle_list_message& m, std::span<std::uint8_t> out) {
  if (!fits(out, vehicle_list)) return;
  const writer w{out};
  const int n = std::clamp(m.count, 0, max_vehicles);
  w.i32(4, n);
  for (int i = 0; i < n; ++i) {
    const vehicle_place& v = m.vehicles[i];
    w.text(8 + vehicle_name_size * i, v.name, vehicle_name_size);
    w.f32(968 + 4 * i, v.east), w.f32(1064 + 4 * i, v.north), w.f32(1160 + 4 * i, v.altitude);
  }
}

void encode_vehicle_added(const vehicle_place& v, std::span<std::uint8_t> out) {
  if (!fits(out, vehicle_added)) return;
  const writer w{out};
  w.text(4, v.name, vehicle_name_size);
  w.f32(44, v.east), w.f32(48, v.north), w.f32(52, v.altitude);
}

void encode_vehicle_removed(std::int32_t index, std::span<std::uint8_t> out) {
  // The index is not tested here, as the encoder doesn't know the scene's vehicles.
  if (fits(out, vehicle_removed)) writer{out}.i32(4, index);
}

void encode_vehicle_state(std::int32_t index, const replay_record& r, std::span<std::uint8_t> out) {
  if (!fits(out, vehicle_state)) return;
  writer{out}.i32(4, index);
  // The record follows the index at byte 8, where decode_vehicle_state reads it.
  encode_replay_record(r, out.data() + 8);
}

void encode_player(const player_message& m, std::span<std::uint8_t> out) {
  if (out.size() != sizeof(wire::player)) return;
  const writer w{out};
  w.u32(4, m.address), w.u32(8, m.port), w.i32(12, m.index);
}

void encode_player_table(const player_table_message& m, std::span<std::uint8_t> out) {
  if (!fits(out, player_table)) return;
  const writer w{out};
  // The clamp only guards the array size. A table of fewer than two players is written all the
  // same, but decode_player_table refuses it.
  w.i32(4, std::clamp(m.count, 0, max_players));
  for (int i = 0; i < max_players; ++i) {
    const std::size_t at = 8 + sizeof(wire::table_entry) * i;
    w.u32(at, m.players[i].address), w.u32(at + 4, m.players[i].port);
    w.text(at + 8, m.players[i].name, player_name_size);
  }
}

// ---------------------------------------------------------------------------------------------

bool refusal_gate::allow(int player, int type, std::int32_t now) {
  // Player numbers outside the table share one extra row, so messages from unknown senders are
  // limited together.
  const int row = player >= 0 && player < max_players ? player : max_players;
  // Types outside chat..session_closing fall into the first or last column, which keeps the index
  // inside the table for any number a peer sends.
  const int column = std::clamp<int>(type, chat, session_closing) - chat;
  // The flag is needed because a stored time of 0 can't be told from "never logged". After a
  // refusal logged at 1000, one at 60999 is dropped and one at 61000 is logged.
  if (logged_[row][column] && platform::ticks_since(last_[row][column], now) < 60000) return false;
  logged_[row][column] = true;
  // Only a logged refusal moves the time, so a steady stream still gives one line a minute;
  // renewing it on each call would silence the stream for good.
  last_[row][column] = now;
  return true;
}

}  // namespace net
