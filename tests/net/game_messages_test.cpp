// The game messages' payloads: each type read from bytes laid out as the tables give them and
// written back to the same bytes, the ranges a received value is held to, the messages refused,
// and the gate that keeps refusals to one log line a minute per sender and type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "net/game_messages.h"
#include "platform/byte_order.h"

namespace {

using buffer = std::vector<std::uint8_t>;
// One NaN serves both as a value sent and, in the weather table, as the mark for a field the
// receiver does not take over.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float pi = 3.14159265f;

// A buffer of a type's size, the header word set, every other byte `fill`.
buffer message(int type, std::uint8_t fill = 0) {
  buffer b(net::message_size(type), fill);
  platform::store_le32(b.data(), net::make_header(type, 3));
  return b;
}
// These helpers store little-endian by hand, so the bytes are the same on any machine. They do not
// check the offset; it must leave room for the value inside the buffer.
void put_f(buffer& b, std::size_t at, float v) { platform::store_le_float(b.data() + at, v); }
void put_i(buffer& b, std::size_t at, std::int32_t v) { platform::store_le_i32(b.data() + at, v); }
// The closing zero is copied too. Nothing here looks at the field's length, so the text must be
// shorter than the field.
void put_s(buffer& b, std::size_t at, const char* s) { std::memcpy(b.data() + at, s, std::strlen(s) + 1); }

// A refusal is reported with its reason, and an empty T is returned in place of the value, so the
// test goes on and its later checks fail in the usual way, without an exception from std::get.
template <typename T>
T taken(const net::decoded<T>& d) {
  if (const char* const* why = std::get_if<const char*>(&d)) ADD_FAILURE() << "refused: " << *why;
  return std::holds_alternative<T>(d) ? std::get<T>(d) : T{};
}

TEST(GameMessages, EachTypeHasItsSizeAndTheHeaderItsTypeAndSender) {
  // Types 10 to 24 have a size; 9 and 25, just outside, give 0, the answer for a type that does
  // not exist.
  const struct {
    int type;
    std::size_t size;
  } cases[] = {{10, 132}, {11, 16}, {12, 152}, {13, 776}, {14, 1256}, {15, 56}, {16, 8}, {17, 148},
               {18, 4},   {19, 4},  {20, 132}, {21, 16},  {22, 16},   {23, 776}, {24, 4}, {9, 0}, {25, 0}};
  for (const auto& c : cases) EXPECT_EQ(net::message_size(c.type), c.size) << c.type;
  // The type is in the low half of the word and the sender in the high half: 17 is 0x11 and 23 is
  // 0x17, together 0x00170011.
  const std::uint32_t h = net::make_header(17, 23);
  EXPECT_EQ(h, 0x00170011u);
  EXPECT_EQ(net::header_type(h), 17);
  EXPECT_EQ(net::header_player(h), 23);
}

TEST(GameMessages, PositionRouteAndVehiclesAreReadAtTheirOffsetsAndWrittenBack) {
  buffer pos = message(net::position);
  put_f(pos, 4, 10.5f), put_f(pos, 8, -20.25f), put_f(pos, 12, 300);
  const net::position_message p = taken(net::decode_position(pos));
  EXPECT_EQ(p.east, 10.5f);
  EXPECT_EQ(p.north, -20.25f);
  EXPECT_EQ(p.altitude, 300);
  // The buffer is filled with 0x55 beforehand, so a byte the encoder failed to write would differ
  // from the message that was read. The header is already in place and is the same in both.
  buffer out = message(net::position, 0x55);
  net::encode_position(p, out);
  EXPECT_EQ(out, pos);

  buffer route = message(net::route);
  // The route has room for 64 points in three arrays of floats: east from 8, north from 8 + 256 =
  // 264, altitude from 520, ending at the message's 776 bytes. With a count of 2 only the first
  // two of each are in use.
  put_i(route, 4, 2);
  put_f(route, 8, 1), put_f(route, 12, 2), put_f(route, 264, 3), put_f(route, 268, 4), put_f(route, 520, 5),
      put_f(route, 524, 6);
  const net::route_message r = taken(net::decode_route(route));
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ((std::vector<float>{r.east[0], r.east[1], r.north[0], r.north[1], r.altitude[0], r.altitude[1]}),
            (std::vector<float>{1, 2, 3, 4, 5, 6}));
  out = message(net::route);
  net::encode_route(r, out);
  EXPECT_EQ(out, route);

  buffer list = message(net::vehicle_list);
  put_i(list, 4, 2);
  // Names take 40 bytes each, 24 of them from 8 to 968. Three arrays of 24 floats follow at 968,
  // 1064 and 1160 and end at 1256.
  put_s(list, 8, "tug"), put_s(list, 48, "sloop");
  put_f(list, 968, 7), put_f(list, 972, 8), put_f(list, 1064, 9), put_f(list, 1068, 10), put_f(list, 1160, 11),
      put_f(list, 1164, 12);
  const net::vehicle_list_message l = taken(net::decode_vehicle_list(list));
  ASSERT_EQ(l.count, 2);
  EXPECT_STREQ(l.vehicles[0].name, "tug");
  EXPECT_STREQ(l.vehicles[1].name, "sloop");
  EXPECT_EQ(l.vehicles[1].east, 8);
  EXPECT_EQ(l.vehicles[0].north, 9);
  EXPECT_EQ(l.vehicles[1].altitude, 12);
  out = message(net::vehicle_list);
  net::encode_vehicle_list(l, out);
  EXPECT_EQ(out, list);

  buffer added = message(net::vehicle_added);
  put_s(added, 4, "sloop");
  put_f(added, 44, 1.5f), put_f(added, 48, 2.5f), put_f(added, 52, 3.5f);
  const net::vehicle_place a = taken(net::decode_vehicle_added(added));
  EXPECT_STREQ(a.name, "sloop");
  EXPECT_EQ(a.altitude, 3.5f);
  out = message(net::vehicle_added);
  net::encode_vehicle_added(a, out);
  EXPECT_EQ(out, added);
}

TEST(GameMessages, TextsStatesAndPlayersAreReadAtTheirOffsetsAndWrittenBack) {
  buffer text = message(net::chat);
  put_s(text, 4, "ahoy");
  EXPECT_STREQ(taken(net::decode_text(text)).text, "ahoy");
  buffer out = message(net::chat, 0x55);
  // The target held 0x55 throughout, so equality shows that the rest of the field behind the text
  // is set to zero and no old bytes go out with it.
  net::encode_text("ahoy", out);
  EXPECT_EQ(out, text);
  // A text longer than its field is cut and still ends inside it.
  net::encode_text(std::string(200, 'x').c_str(), out);
  EXPECT_EQ(std::strlen(taken(net::decode_text(out)).text), 127u);

  buffer removed = message(net::vehicle_removed);
  put_i(removed, 4, 2);
  // The second argument is the number of vehicles in the scene. With 3, index 2 is the last that
  // is taken.
  EXPECT_EQ(taken(net::decode_vehicle_removed(removed, 3)).index, 2);

  buffer state = message(net::vehicle_state);
  put_i(state, 4, 1);
  put_i(state, 8, 123456);      // the record's time
  put_f(state, 8 + 36, 42);     // its position x
  std::memset(state.data() + 140, 0x77, 8);  // reserved: never filled
  // The eight bytes from 140 hold 0x77 on receipt and are no obstacle to decoding. The buffer
  // written later has the same fill, so the two match because the encoder leaves these bytes
  // alone.
  const net::vehicle_state_message s = taken(net::decode_vehicle_state(state, 2));
  EXPECT_EQ(s.index, 1);
  EXPECT_EQ(s.record.time, 123456);
  EXPECT_EQ(s.record.position.x, 42);
  out = message(net::vehicle_state, 0x77);
  net::encode_vehicle_state(1, s.record, out);
  EXPECT_EQ(out, state);

  buffer player = message(net::player_joined);
  platform::store_le32(player.data() + 4, 0x0100007f);
  platform::store_le32(player.data() + 8, 7777);
  put_i(player, 12, 5);
  const net::player_message pl = taken(net::decode_player(player));
  EXPECT_EQ(pl.address, 0x0100007fu);
  EXPECT_EQ(pl.port, 7777u);
  EXPECT_EQ(pl.index, 5);
  out = message(net::player_joined);
  net::encode_player(pl, out);
  EXPECT_EQ(out, player);

  buffer table = message(net::player_table);
  // The table has 24 rows of 32 bytes from offset 8: address, port, then 24 bytes of name. Adding
  // 32 to each offset reaches the second row, players[1]; the first stays zero.
  put_i(table, 4, 2);
  platform::store_le32(table.data() + 8 + 32, 0x0200000a);
  platform::store_le32(table.data() + 12 + 32, 9000);
  put_s(table, 16 + 32, "Bob");
  const net::player_table_message t = taken(net::decode_player_table(table));
  EXPECT_EQ(t.count, 2);
  EXPECT_STREQ(t.players[1].name, "Bob");
  // The peer's number is simply its address and port added together.
  EXPECT_EQ(t.players[1].peer_id(), 0x0200000a + 9000);
  out = message(net::player_table);
  net::encode_player_table(t, out);
  EXPECT_EQ(out, table);
}

// Every weather field at its offset: read, and written back to the same bytes with the reserved
// fields at their fixed values and the padding after the flags as the buffer held it.
TEST(GameMessages, TheWeatherIsReadAtItsOffsetsAndWrittenBackAroundThePadding) {
  // The fill of 0xaa marks the padding: whatever the encoder leaves alone must still hold it at
  // the end.
  buffer w = message(net::weather, 0xaa);
  const struct {
    std::size_t at;
    float value;
  } floats[] = {{4, 10.5f},  {8, 132},    {12, 1.5f},   {16, 7},    {20, 9000}, {24, 40},    {28, 120000},
                {32, 0.25f}, {52, 800},   {56, 1200},   {76, 5},    {80, 1},    {84, 2},     {92, 0.5f},
                {96, 0.125f}, {100, 0.75f}, {108, 0.5f}, {112, 2.5f}, {116, 0.3f}, {124, 0.2f}, {128, 0.4f},
                {132, 0.6f}, {136, 1.25f}, {140, -0.5f}, {144, 0.3f}, {148, -0.4f}};
  for (const auto& f : floats) put_f(w, f.at, f.value);
  // The reserved fields have the values the encoder writes, among them 1000 at 44. With others the
  // bytes written back would differ from these.
  put_f(w, 36, 0), put_i(w, 40, 0), put_f(w, 44, 1000), put_f(w, 48, 0);
  std::memset(w.data() + 60, 0, 16);
  // Each flag is one byte, and the next float starts four bytes after it. The three bytes between
  // keep their 0xaa.
  w[88] = 1, w[104] = 1, w[120] = 0;
  const net::weather_message m = taken(net::decode_weather(w));
  EXPECT_EQ(m.time_of_day, 10.5f);
  EXPECT_EQ(m.date_value, 132);
  EXPECT_EQ(m.wind_direction, 1.5f);
  EXPECT_EQ(m.clear_visibility, 120000);
  EXPECT_EQ(m.cloud_base, 1200);
  EXPECT_EQ(m.buffet_scale_y, 2);
  EXPECT_EQ(m.hail, 0.125f);
  EXPECT_EQ(m.swelling, 0.5f);
  EXPECT_EQ(m.sea_colour[2], 0.6f);
  EXPECT_EQ(m.water_level, -0.5f);
  EXPECT_EQ(m.current_north, -0.4f);
  EXPECT_TRUE(m.use_buffet);
  EXPECT_TRUE(m.thunder);
  EXPECT_FALSE(m.use_waves);
  buffer out = message(net::weather, 0xaa);
  net::encode_weather(m, out);
  EXPECT_EQ(out, w);
  // The reserved fields are ignored on receipt.
  put_f(w, 44, nan), put_i(w, 40, -9);
  EXPECT_EQ(taken(net::decode_weather(w)).wind_speed, 7);
}

TEST(GameMessages, ReceivedWeatherIsHeldToWhatTheWorldTakes) {
  // Each row names its field by a pointer to member, so one loop can serve them all. The rest of
  // the message is zero, and a number out of range is corrected and not refused.
  const struct {
    const char* what;
    std::size_t at;
    float sent;
    float net::weather_message::*field;
    float taken_value;  // NaN: the receiver keeps its own
  } cases[] = {
      {"cover above 1", 32, 2, &net::weather_message::cloud_cover, 1},
      {"negative rain", 92, -1, &net::weather_message::rain, 0},
      {"snow 1e30", 100, 1e30f, &net::weather_message::snow, 1},
      {"negative wind", 16, -5, &net::weather_message::wind_speed, 0},
      {"negative visibility", 20, -1, &net::weather_message::air_visibility, 1},
      {"visibility 1e30", 28, 1e30f, &net::weather_message::clear_visibility, 150000},
      {"negative wave height", 136, -2, &net::weather_message::wave_height, 0},
      {"wind direction past a turn", 12, 2 * pi + 1, &net::weather_message::wind_direction, 1},
      {"hour 25", 4, 25, &net::weather_message::time_of_day, 1},
      {"cloud base 1e9", 56, 1e9f, &net::weather_message::cloud_base, 30000},
      {"a NaN wind speed", 16, nan, &net::weather_message::wind_speed, nan},
      {"an infinite swelling", 108, std::numeric_limits<float>::infinity(), &net::weather_message::swelling, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    buffer w = message(net::weather);
    put_f(w, c.at, c.sent);
    // Directions and hours wrap, 25 becoming 1, while the others are held to a limit; for
    // visibility the lower one is 1 and not 0. Values that are no finite number come out as NaN.
    const float got = taken(net::decode_weather(w)).*c.field;
    // NaN is not equal even to itself, so it cannot go through the comparison below.
    if (std::isnan(c.taken_value)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      EXPECT_NEAR(got, c.taken_value, 1e-5f);
    }
  }
  buffer w = message(net::weather);
  // The colour is an array, and a pointer to a float member cannot name one of its elements, so it
  // is tested outside the table. Each part is held to 0..1 by itself.
  put_f(w, 124, 3), put_f(w, 128, -1);
  const net::weather_message m = taken(net::decode_weather(w));
  EXPECT_EQ(m.sea_colour[0], 1);
  EXPECT_EQ(m.sea_colour[1], 0);
}

// A place past the date line is on its other side; one past a pole, or too high, is held.
TEST(GameMessages, ReceivedPlacesAreHeldToTheGlobe) {
  buffer pos = message(net::position);
  // Longitude goes round, 500 - 360 = 140, while latitude stops at the pole and altitude at
  // 100000.
  put_f(pos, 4, 500), put_f(pos, 8, -100), put_f(pos, 12, 1e30f);
  const net::position_message p = taken(net::decode_position(pos));
  EXPECT_FLOAT_EQ(p.east, 140);
  EXPECT_EQ(p.north, -90);
  EXPECT_EQ(p.altitude, 100000);
}

TEST(GameMessages, AHostileMessageIsRefusedWithItsReason) {
  // Starting from a message of the right size and changing one thing keeps the length check out of
  // the way, so the refusal comes from the change itself.
  auto with = [](int type, auto change) {
    buffer b = message(type);
    change(b);
    return b;
  };
  const auto nothing = [](buffer&) {};
  // Filling the whole field with 'a' leaves no zero in it. The inner lambda takes the offset and
  // the length by value, because it outlives the call that made it.
  const auto no_end = [](std::size_t at, std::size_t n) { return [at, n](buffer& b) { std::memset(b.data() + at, 'a', n); }; };
  // The decoders return different types, so the inner generic lambda brings each result down to
  // its reason, or to null if the message was taken. A type without a case answers \"no decoder\",
  // which matches none of the expected reasons.
  auto decode = [](int type, const buffer& b) -> const char* {
    auto why = [](const auto& d) -> const char* {
      const char* const* r = std::get_if<const char*>(&d);
      return r ? *r : nullptr;
    };
    switch (type) {
      case net::chat: return why(net::decode_text(b));
      case net::position: return why(net::decode_position(b));
      case net::weather: return why(net::decode_weather(b));
      case net::route: return why(net::decode_route(b));
      case net::vehicle_list: return why(net::decode_vehicle_list(b));
      case net::vehicle_added: return why(net::decode_vehicle_added(b));
      // Both decoders that take an index are told of 3 vehicles, so index 3 is the first one past
      // the end.
      case net::vehicle_removed: return why(net::decode_vehicle_removed(b, 3));
      case net::vehicle_state: return why(net::decode_vehicle_state(b, 3));
      case net::player_joined: return why(net::decode_player(b));
      case net::player_table: return why(net::decode_player_table(b));
      default: return "no decoder";
    }
  };
  // The reason is only a part of the expected text, so the wording around it may change. Most rows
  // sit just past a limit, such as 65 waypoints where 64 are allowed.
  const struct {
    const char* what;
    int type;
    buffer bytes;
    const char* reason;
  } cases[] = {
      {"a short position", net::position, buffer(15), "another size"},
      {"a long weather", net::weather, buffer(153), "another size"},
      {"an empty route", net::route, buffer(), "another size"},
      {"a short state", net::vehicle_state, buffer(147), "another size"},
      {"a long text", net::chat, buffer(133), "another size"},
      {"a short player table", net::player_table, buffer(775), "another size"},
      {"a text without its end", net::chat, with(net::chat, no_end(4, 128)), "text without its end"},
      {"65 waypoints", net::route, with(net::route, [](buffer& b) { put_i(b, 4, 65); }), "outside 0..64"},
      {"-1 waypoints", net::route, with(net::route, [](buffer& b) { put_i(b, 4, -1); }), "outside 0..64"},
      {"a NaN waypoint", net::route, with(net::route, [](buffer& b) { put_i(b, 4, 1), put_f(b, 520, nan); }),
       "not a number"},
      {"a NaN position", net::position, with(net::position, [](buffer& b) { put_f(b, 8, nan); }), "not a number"},
      {"25 vehicles", net::vehicle_list, with(net::vehicle_list, [](buffer& b) { put_i(b, 4, 25); }),
       "outside 0..24"},
      {"a vehicle name without its end", net::vehicle_list,
       with(net::vehicle_list, [&no_end](buffer& b) { put_i(b, 4, 1), no_end(8, 40)(b); }), "without its end"},
      {"a vehicle name up a folder", net::vehicle_added, with(net::vehicle_added, [](buffer& b) { put_s(b, 4, ".."); }),
       "not one plain folder name"},
      {"a vehicle name with a path", net::vehicle_list,
       with(net::vehicle_list, [](buffer& b) { put_i(b, 4, 1), put_s(b, 8, "a/b"); }), "not one plain folder name"},
      {"an empty vehicle name", net::vehicle_added, with(net::vehicle_added, nothing), "not one plain folder name"},
      {"an infinite vehicle place", net::vehicle_added,
       with(net::vehicle_added, [](buffer& b) { put_s(b, 4, "tug"), put_f(b, 52, -std::numeric_limits<float>::infinity()); }),
       "not a number"},
      {"a removed vehicle past the scene", net::vehicle_removed,
       with(net::vehicle_removed, [](buffer& b) { put_i(b, 4, 3); }), "outside the scene's vehicles"},
      {"a state of vehicle -1", net::vehicle_state, with(net::vehicle_state, [](buffer& b) { put_i(b, 4, -1); }),
       "outside the scene's vehicles"},
      {"a state holding a NaN", net::vehicle_state, with(net::vehicle_state, [](buffer& b) { put_f(b, 8 + 4, nan); }),
       "not a number"},
      {"player index 24", net::player_joined, with(net::player_joined, [](buffer& b) { put_i(b, 12, 24); }),
       "outside 0..23"},
      {"player index -1", net::player_joined, with(net::player_joined, [](buffer& b) { put_i(b, 12, -1); }),
       "outside 0..23"},
      {"25 players", net::player_table, with(net::player_table, [](buffer& b) { put_i(b, 4, 25); }), "outside 2..24"},
      {"a table without the receiver", net::player_table, with(net::player_table, [](buffer& b) { put_i(b, 4, 1); }),
       "outside 2..24"},
      {"a player name without its end", net::player_table,
       with(net::player_table, [&no_end](buffer& b) { put_i(b, 4, 2), no_end(8 + 32 * 5 + 8, 24)(b); }),
       "without its end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* why = decode(c.type, c.bytes);
    // The check for null must end the test here: the next line builds a string from the pointer,
    // which is not allowed for null.
    ASSERT_NE(why, nullptr);
    EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
  }
}

TEST(GameMessages, RefusalsAreLoggedOnceAMinutePerSenderAndType) {
  net::refusal_gate gate;
  // The minute runs from the last refusal that was logged. The one held back at 60999 does not
  // start it anew, so 61000 is allowed, exactly 60000 ms after the first.
  EXPECT_TRUE(gate.allow(2, net::route, 1000));
  EXPECT_FALSE(gate.allow(2, net::route, 1000 + 59999));
  EXPECT_TRUE(gate.allow(2, net::weather, 2000));
  EXPECT_TRUE(gate.allow(3, net::route, 2000));
  EXPECT_TRUE(gate.allow(2, net::route, 1000 + 60000));
  // A sender outside the table shares one row; a type outside the list one column.
  EXPECT_TRUE(gate.allow(99, 99, 5));
  // Sender -1 falls into the same shared row as 99, and type 300 into the same shared column, so 1
  // ms later this is held back. Unknown numbers therefore cannot each claim a log line of their
  // own.
  EXPECT_FALSE(gate.allow(-1, 300, 6));
}

}  // namespace
