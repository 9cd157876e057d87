// The payloads of the game messages that copies of the program exchange in a session: chat and
// player names (10, 20), the viewer's position (11), the weather (12), the route (13), the
// vehicles of the scene (14, 15, 16), a vehicle's state (17), players joining and leaving (21,
// 22) and the player table (23). Every message has one fixed size; offset 0 holds the header word
// that the session writes (type in the low 16 bits, the sender's player index in the high 16).
// Places travel as degrees and absolute altitudes, never as world coordinates, since every copy
// has its own floating origin.
//
// The wire structs below document the layout (the static_asserts hold it to the tables); the
// bytes are never copied into them. Each decoder reads a received buffer field by field,
// little-endian, at its exact size only, and answers with the values a receiver may use or with
// the reason the message is refused. The encoders write the same bytes for the sender.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "vehicle/replay/replay_record.h"

namespace net {

enum message_type : int {
  chat = 10,
  position = 11,
  weather = 12,
  route = 13,
  vehicle_list = 14,
  vehicle_added = 15,
  vehicle_removed = 16,
  vehicle_state = 17,
  ping_request = 18,
  ping_answer = 19,
  player_name = 20,
  player_joined = 21,
  player_left = 22,
  player_table = 23,
  session_closing = 24,
};

constexpr int max_route_points = 64;
constexpr int max_vehicles = 24;
constexpr int max_players = 24;
constexpr std::size_t text_size = 128;
constexpr std::size_t vehicle_name_size = 40;
constexpr std::size_t player_name_size = 24;

// The header word: the type and the sender's player index.
constexpr std::uint32_t make_header(int type, int player) {
  return static_cast<std::uint32_t>(type & 0xffff) | static_cast<std::uint32_t>(player & 0xffff) << 16;
}
constexpr int header_type(std::uint32_t header) { return static_cast<int>(header & 0xffff); }
constexpr int header_player(std::uint32_t header) { return static_cast<int>(header >> 16); }

// ---------------------------------------------------------------------------------------------
// The wire layout, one struct per payload (the header word first)

namespace wire {
struct text {  // 10, 20
  std::uint32_t header;
  char text[text_size];
};
struct position {  // 11
  std::uint32_t header;
  float east, north, altitude;
};
struct weather {  // 12
  std::uint32_t header;
  float time_of_day, date_value, wind_direction, wind_speed, air_visibility, water_visibility, clear_visibility,
      cloud_cover;
  float reserved36;
  std::int32_t reserved40;
  float reserved44, reserved48;
  float fog_altitude, cloud_base;
  std::uint32_t reserved60[4];
  float buffet_cell_size, buffet_scale_x, buffet_scale_y;
  std::uint8_t use_buffet, pad89[3];
  float rain, hail, snow;
  std::uint8_t thunder, pad105[3];
  float swelling, sea_cell_size, bump;
  std::uint8_t use_waves, pad121[3];
  float sea_red, sea_green, sea_blue;
  float wave_height, water_level, current_east, current_north;
};
struct route {  // 13
  std::uint32_t header;
  std::int32_t count;
  float east[max_route_points], north[max_route_points], altitude[max_route_points];
};
struct vehicle_list {  // 14
  std::uint32_t header;
  std::int32_t count;
  char names[max_vehicles][vehicle_name_size];
  float east[max_vehicles], north[max_vehicles], altitude[max_vehicles];
};
struct vehicle_added {  // 15
  std::uint32_t header;
  char name[vehicle_name_size];
  float east, north, altitude;
};
struct vehicle_removed {  // 16
  std::uint32_t header;
  std::int32_t index;
};
struct vehicle_state {  // 17
  std::uint32_t header;
  std::int32_t index;
  std::uint8_t record[replay_record_bytes];
  std::uint8_t reserved[8];  // never filled
};
struct player {  // 21, 22
  std::uint32_t header;
  std::uint32_t address, port;
  std::int32_t index;
};
struct table_entry {
  std::uint32_t address, port;
  char name[player_name_size];
};
struct player_table {  // 23
  std::uint32_t header;
  std::int32_t count;
  table_entry players[max_players];
};

static_assert(sizeof(text) == 132 && offsetof(text, text) == 4);
static_assert(sizeof(position) == 16 && offsetof(position, altitude) == 12);
static_assert(sizeof(weather) == 152);
static_assert(offsetof(weather, cloud_cover) == 32 && offsetof(weather, reserved44) == 44);
static_assert(offsetof(weather, fog_altitude) == 52 && offsetof(weather, reserved60) == 60);
static_assert(offsetof(weather, buffet_cell_size) == 76 && offsetof(weather, use_buffet) == 88);
static_assert(offsetof(weather, rain) == 92 && offsetof(weather, thunder) == 104);
static_assert(offsetof(weather, swelling) == 108 && offsetof(weather, use_waves) == 120);
static_assert(offsetof(weather, sea_red) == 124 && offsetof(weather, wave_height) == 136);
static_assert(offsetof(weather, current_north) == 148);
static_assert(sizeof(route) == 776 && offsetof(route, east) == 8 && offsetof(route, north) == 264 &&
              offsetof(route, altitude) == 520);
static_assert(sizeof(vehicle_list) == 1256 && offsetof(vehicle_list, names) == 8 &&
              offsetof(vehicle_list, east) == 968 && offsetof(vehicle_list, north) == 1064 &&
              offsetof(vehicle_list, altitude) == 1160);
static_assert(sizeof(vehicle_added) == 56 && offsetof(vehicle_added, east) == 44);
static_assert(sizeof(vehicle_removed) == 8);
static_assert(sizeof(vehicle_state) == 148 && offsetof(vehicle_state, record) == 8 &&
              offsetof(vehicle_state, reserved) == 140);
static_assert(sizeof(player) == 16 && offsetof(player, index) == 12);
static_assert(sizeof(table_entry) == 32);
static_assert(sizeof(player_table) == 776 && offsetof(player_table, players) == 8);
}  // namespace wire

// The size of a type's message; 4 (the header alone) for the types without payload, 0 for a type
// the session does not know.
std::size_t message_size(int type);

// ---------------------------------------------------------------------------------------------
// What a receiver may use

struct text_message {
  char text[text_size] = {};  // NUL-terminated
};
struct position_message {
  float east = 0, north = 0;  // degrees
  float altitude = 0;         // absolute metres
};
// A float that was not a number arrives as NaN: the receiver keeps its own value for it.
struct weather_message {
  float time_of_day = 0, date_value = 0, wind_direction = 0, wind_speed = 0;
  float air_visibility = 0, water_visibility = 0, clear_visibility = 0, cloud_cover = 0;
  float fog_altitude = 0, cloud_base = 0;
  float buffet_cell_size = 0, buffet_scale_x = 0, buffet_scale_y = 0;
  bool use_buffet = false;
  float rain = 0, hail = 0, snow = 0;
  bool thunder = false;
  float swelling = 0, sea_cell_size = 0, bump = 0;
  bool use_waves = false;
  float sea_colour[3] = {};  // 0..1
  float wave_height = 0, water_level = 0, current_east = 0, current_north = 0;
};
struct route_message {
  std::int32_t count = 0;
  float east[max_route_points] = {}, north[max_route_points] = {}, altitude[max_route_points] = {};
};
struct vehicle_place {
  char name[vehicle_name_size] = {};
  float east = 0, north = 0, altitude = 0;
};
struct vehicle_list_message {
  std::int32_t count = 0;
  vehicle_place vehicles[max_vehicles];
};
struct vehicle_removed_message {
  std::int32_t index = 0;
};
struct vehicle_state_message {
  std::int32_t index = 0;
  replay_record record;
};
struct player_message {
  std::uint32_t address = 0, port = 0;
  std::int32_t index = 0;
};
struct player_entry {
  std::uint32_t address = 0, port = 0;
  char name[player_name_size] = {};
  // The id that vehicles driven by this player remember.
  std::int32_t peer_id() const { return static_cast<std::int32_t>(address + port); }
};
struct player_table_message {
  std::int32_t count = 0;
  player_entry players[max_players];
};

// A decoded message or the reason it was refused.
template <typename T>
using decoded = std::variant<T, const char*>;

using bytes = std::span<const std::uint8_t>;
decoded<text_message> decode_text(bytes b);  // 10 and 20
decoded<position_message> decode_position(bytes b);
decoded<weather_message> decode_weather(bytes b);
decoded<route_message> decode_route(bytes b);
decoded<vehicle_list_message> decode_vehicle_list(bytes b);
decoded<vehicle_place> decode_vehicle_added(bytes b);
// `vehicle_count`: the receiver's vehicles, which the index must name.
decoded<vehicle_removed_message> decode_vehicle_removed(bytes b, int vehicle_count);
decoded<vehicle_state_message> decode_vehicle_state(bytes b, int vehicle_count);
decoded<player_message> decode_player(bytes b);  // 21 and 22
// A table holds at least the host and the player it is sent to.
decoded<player_table_message> decode_player_table(bytes b);

// Why a received message of `type` can't be taken as it stands (its size, its type, a count, a
// text or a number of its payload), or nullptr. Vehicle slots are held to the 24 a scene may
// have: each receiver checks them against its own vehicles when it applies the message.
const char* check_message(int type, bytes b);
// The types a host relays to the other players, and those that only a host sends.
bool relayed_type(int type);
bool host_only_type(int type);

// The bytes of each payload after the header word, which stays as the buffer holds it. `out`
// is the type's whole buffer (message_size bytes).
void encode_text(const char* text, std::span<std::uint8_t> out);
void encode_position(const position_message& m, std::span<std::uint8_t> out);
void encode_weather(const weather_message& m, std::span<std::uint8_t> out);
void encode_route(const route_message& m, std::span<std::uint8_t> out);
void encode_vehicle_list(const vehicle_list_message& m, std::span<std::uint8_t> out);
void encode_vehicle_added(const vehicle_place& m, std::span<std::uint8_t> out);
void encode_vehicle_removed(std::int32_t index, std::span<std::uint8_t> out);
// The reserved bytes after the record keep what the buffer holds.
void encode_vehicle_state(std::int32_t index, const replay_record& r, std::span<std::uint8_t> out);
void encode_player(const player_message& m, std::span<std::uint8_t> out);
void encode_player_table(const player_table_message& m, std::span<std::uint8_t> out);

// At most one log line a minute for each sender and message type: a hostile peer cannot flood
// the log.
class refusal_gate {
 public:
  // True when a refusal of `type` from `player` at `now` (ms) may be logged.
  bool allow(int player, int type, std::int32_t now);

 private:
  static constexpr int type_count = 15;  // 10..24
  std::int32_t last_[max_players + 1][type_count] = {};  // the last row: any other sender
  bool logged_[max_players + 1][type_count] = {};
};

}  // namespace net
