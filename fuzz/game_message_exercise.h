// What the game message fuzz target runs on one input, shared with the corpus test: the first
// byte picks the type (10 + byte % 14), the rest is the message as it arrived. A message that is
// decoded must hold only usable values (counts in their tables, places on the globe, weather in
// its ranges or NaN where the receiver keeps its own), must encode to bytes that decode to the
// same values, and a vehicle state goes through the vehicle's history into its network playback,
// whose pose must stay a number.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "../tests/support/vehicle_frames.h"
#include "net/game_messages.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace game_message_fuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}
inline bool on_globe(float east, float north, float altitude) {
  return std::fabs(east) <= 180 && std::fabs(north) <= 90 && altitude >= -12000 && altitude <= 100000;
}
inline bool in(float v, float low, float high) { return std::isnan(v) || (v >= low && v <= high); }
inline bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// The decoded message, kept (the decoder's answer is a temporary).
template <typename T>
std::optional<T> taken(const net::decoded<T>& d) {
  if (const T* m = std::get_if<T>(&d)) return *m;
  return std::nullopt;
}

// Encodes a decoded message into a fresh buffer of its type and decodes it again.
template <typename T, typename Encode, typename Decode>
T round_trip(int type, const T& m, Encode encode, Decode decode) {
  std::vector<std::uint8_t> b(net::message_size(type), 0);
  encode(m, std::span<std::uint8_t>(b));
  const auto again = decode(std::span<const std::uint8_t>(b));
  check(std::holds_alternative<T>(again));
  return std::get<T>(again);
}

inline void play_state(const net::vehicle_state_message& s) {
  vehicle v;
  give_frames(v);
  const std::int32_t saved_now = g_scene_proxie.now_ms;
  for (int i = 0; i < 8; ++i) {
    replay_record r = s.record;
    r.time = s.record.time / 2 + 200 * i;  // newer each time, however the sender's clock stood
    g_scene_proxie.now_ms = 1000 + 20 * i;
    v.receive_state_message(r, 5, "fuzz");
    v.play_network();
    const vec3 p = v.mass_frame->get_position();
    check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(v.heading));
    check(v.net_count >= 0 && v.net_count <= 5 && v.net_index >= 0 && v.net_index <= 4);
  }
  g_scene_proxie.now_ms = saved_now;
}

inline void exercise(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return;
  const int type = 10 + bytes[0] % 14;
  const std::span<const std::uint8_t> b(bytes.data() + 1, bytes.size() - 1);
  switch (type) {
    case net::chat:
    case net::player_name:
      if (const auto m = taken(net::decode_text(b))) check(std::memchr(m->text, 0, sizeof m->text) != nullptr);
      break;
    case net::position:
      if (const auto m = taken(net::decode_position(b))) check(on_globe(m->east, m->north, m->altitude));
      break;
    case net::weather:
      if (const auto m = taken(net::decode_weather(b))) {
        check(in(m->cloud_cover, 0, 1) && in(m->rain, 0, 1) && in(m->hail, 0, 1) && in(m->snow, 0, 1));
        check(in(m->wind_speed, 0, 100) && in(m->air_visibility, 1, 150000) && in(m->wave_height, 0, 30));
        check(in(m->time_of_day, 0, 24) && in(m->wind_direction, 0, 7));
        for (float c : m->sea_colour) check(in(c, 0, 1));
        // What was taken is taken again unchanged.
        const auto again = round_trip(type, *m, net::encode_weather, net::decode_weather);
        for (auto f : {&net::weather_message::time_of_day, &net::weather_message::wind_direction,
                       &net::weather_message::wind_speed, &net::weather_message::cloud_cover,
                       &net::weather_message::water_level})
          check(same(again.*f, (*m).*f));
        for (int i = 0; i < 3; ++i) check(same(again.sea_colour[i], m->sea_colour[i]));
      }
      break;
    case net::route:
      if (const auto m = taken(net::decode_route(b))) {
        check(m->count >= 0 && m->count <= net::max_route_points);
        for (int i = 0; i < m->count; ++i) check(on_globe(m->east[i], m->north[i], m->altitude[i]));
        check(round_trip(type, *m, net::encode_route, net::decode_route).count == m->count);
      }
      break;
    case net::vehicle_list:
      if (const auto m = taken(net::decode_vehicle_list(b))) {
        check(m->count >= 0 && m->count <= net::max_vehicles);
        for (int i = 0; i < m->count; ++i) {
          const auto& v = m->vehicles[i];
          check(on_globe(v.east, v.north, v.altitude) && std::strchr(v.name, '/') == nullptr &&
                std::strchr(v.name, '\\') == nullptr && v.name[0] != 0);
        }
        check(round_trip(type, *m, net::encode_vehicle_list, net::decode_vehicle_list).count == m->count);
      }
      break;
    case net::vehicle_added:
      if (const auto m = taken(net::decode_vehicle_added(b))) check(on_globe(m->east, m->north, m->altitude));
      break;
    case net::vehicle_removed:
      if (const auto m = taken(net::decode_vehicle_removed(b, 3))) check(m->index >= 0 && m->index < 3);
      break;
    case net::vehicle_state:
      if (const auto m = taken(net::decode_vehicle_state(b, 1))) {
        check(m->index == 0 && replay_record_finite(m->record));
        play_state(*m);
      }
      break;
    case net::player_joined:
    case net::player_left:
      if (const auto m = taken(net::decode_player(b))) check(m->index >= 0 && m->index < net::max_players);
      break;
    case net::player_table:
      if (const auto m = taken(net::decode_player_table(b))) {
        check(m->count >= 0 && m->count <= net::max_players);
        for (const auto& p : m->players) check(std::memchr(p.name, 0, sizeof p.name) != nullptr);
      }
      break;
    default:
      break;
  }
}

}  // namespace game_message_fuzz
