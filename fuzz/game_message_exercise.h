// What the game message fuzz target runs on one input, shared with the corpus test: the first
// byte picks the type (10 + byte % 14), the rest is the message as it arrived. A message that is
// decoded must hold only usable values (counts in their tables, places on the globe, weather in
// its ranges or NaN where the receiver keeps its own), must encode to bytes that decode to the
// same values, and a vehicle state goes through the vehicle's history into its network playback,
// whose pose must stay a number. A message of its type's size is then applied to a scene of two
// vehicles the way the session hands it over, first while the program is idle (nothing may
// change) and then for real, with recorders where the scene would reach the world or load files:
// no value that is not a number may reach them, and every count stays in its table.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include <functional>
#include <memory>
#include <string>

#include "../tests/support/vehicle_frames.h"
#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "scene/scene.h"
#include "scene/scene_messages.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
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

// The scene a received message is applied to, with recorders in place of the world's jumps, the
// waypoint marks and the vehicle loader. It is made once (a scene is large) and puts back the
// world's hooks when it goes; each input starts from the same two vehicles and a fresh session.
class apply_fixture {
 public:
  apply_fixture() : s_(std::make_unique<scene>()) {
    scene_proxie& w = g_scene_proxie;
    saved_goto_ = w.go_to_geo_position, saved_marks_ = w.update_waypoint_marks;
    saved_route_count_ = w.route_count, saved_idle_ = g_app.idle;
    w.go_to_geo_position = [this](float east, float north, float altitude) {
      ++calls;
      check(on_globe(east, north, altitude));
    };
    w.update_waypoint_marks = [this](int) { ++calls; };
    s_->vehicle_links = {};
    s_->vehicle_links.load = [this](vehicle& v, const char* folder, int) {
      ++calls;
      const std::string name(folder);
      check(!name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..");
      give_frames(v);
      std::snprintf(v.name, sizeof v.name, "%s", folder);
      return true;
    };
    s_->sky.clouds = &cover_;
    s_->sky.drop_layer = &layers_[0], s_->sky.hail_layer = &layers_[1], s_->sky.snow_layer = &layers_[2];
  }
  ~apply_fixture() {
    s_->remove_all_vehicles();
    s_->sky.clouds = nullptr;
    s_->sky.drop_layer = s_->sky.hail_layer = s_->sky.snow_layer = nullptr;
    scene_proxie& w = g_scene_proxie;
    w.go_to_geo_position = saved_goto_, w.update_waypoint_marks = saved_marks_;
    w.route_count = saved_route_count_, g_app.idle = saved_idle_;
  }
  apply_fixture(const apply_fixture&) = delete;
  apply_fixture& operator=(const apply_fixture&) = delete;

  // The message (its header word first) as the session copies it into its buffer: only at its
  // type's exact size. `sender` is the table index the session resolved (-1 for none).
  void apply(int type, std::span<const std::uint8_t> message, int sender) {
    if (message.size() != net::message_size(type)) return;
    reset();
    const std::uint32_t header = net::make_header(type, sender < 0 ? 0 : sender);
    std::copy(message.begin(), message.end(), n_->buffer(type).begin());

    g_app.idle = true;
    const snapshot before = taken_now();
    deliver(type, header, sender);
    check(calls == 0 && taken_now() == before);
    g_app.idle = false;

    const int vehicles_before = s_->vehicle_count;
    deliver(type, header, sender);
    check_world();
    if (type == net::vehicle_removed && std::holds_alternative<net::vehicle_removed_message>(
                                            net::decode_vehicle_removed(message, vehicles_before)))
      check(s_->vehicle_count == vehicles_before - 1);
  }

 private:
  // What a message applied while idle must leave as it was.
  struct snapshot {
    int route_count, vehicle_count, player_count, own_index, net_counts;
    std::string first_line, status, log;
    bool operator==(const snapshot&) const = default;
  };
  snapshot taken_now() const {
    int net_counts = 0;
    for (int i = 0; i < s_->vehicle_count; ++i) net_counts += s_->vehicles[static_cast<std::size_t>(i)]->net_count;
    return {g_scene_proxie.route_count, s_->vehicle_count, n_->player_count, n_->own_index, net_counts,
            g_scene_proxie.message_log[0], g_scene_proxie.status_text, g_app.log_text};
  }

  void reset() {
    s_->remove_all_vehicles();
    for (const char* name : {"tug", "sloop"}) check(s_->add_vehicle(name));
    n_ = std::make_unique<net_session>();
    n_->is_host = false;  // a client takes the host's table messages
    n_->player_count = 3;
    for (int i = 0; i < 3; ++i) {
      n_->players[i].address = 0x0100007fu, n_->players[i].port = static_cast<std::uint32_t>(7000 + i);
      std::snprintf(n_->players[i].name, sizeof n_->players[i].name, "p%d", i);
    }
    g_scene_proxie.route_count = 0;
    calls = 0;
  }

  void deliver(int type, std::uint32_t header, int sender) {
    if (type != net::vehicle_state) {
      scene_messages::receive(*s_, *n_, header, sender);
      return;
    }
    const net::player_entry from = sender >= 0 && sender < net::max_players ? n_->players[sender] : net::player_entry{};
    scene_messages::on_vehicle_state(*s_, *n_, from, sender);
    if (g_app.idle) return;
    for (int i = 0; i < s_->vehicle_count; ++i) s_->vehicles[static_cast<std::size_t>(i)]->play_network();
  }

  // Nothing that is not a number reached the world, the sea, the sky or a vehicle, and every
  // count is inside its table.
  void check_world() const {
    const scene_proxie& w = g_scene_proxie;
    check(w.route_count >= 0 && w.route_count <= scene_proxie::route_capacity);
    for (int i = 0; i < w.route_count; ++i) check(on_globe(w.route_east[i], w.route_north[i], w.route_alt[i]));
    check(s_->vehicle_count >= 0 && s_->vehicle_count <= scene::vehicle_limit);
    check(n_->player_count >= 0 && n_->player_count <= net::max_players);
    check(n_->own_index >= 0 && n_->own_index < net::max_players);
    for (const auto& p : n_->players) check(std::memchr(p.name, 0, sizeof p.name) != nullptr);
    for (int i = 0; i < s_->vehicle_count; ++i) {
      const vehicle* v = s_->vehicles[static_cast<std::size_t>(i)];
      check(v && v->mass_frame && v->net_count >= 0 && v->net_count <= 5);
      const vec3 p = v->mass_frame->get_position();
      check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(v->heading));
    }
    for (float f : {w.time_of_day, w.date_value, w.wind_speed.load(), w.wind_beta.load(), w.fog_air, w.fog_sea,
                    w.fog_max, w.fog_alt, w.cloud_base, w.buffet_cell_size, w.buffet_scale_x, w.buffet_scale_y,
                    w.water_level, w.current_x, w.current_z, s_->terrain.swelling, s_->terrain.cell_size,
                    s_->terrain.bump, s_->terrain.wave_height})
      check(std::isfinite(f));
    check(in(cover_.get_cover(), 0, 1) && !std::isnan(cover_.get_cover()));
    for (const rain& r : layers_) check(r.get_intensity() >= 0 && r.get_intensity() <= 1);
    for (int c : w.sea_color) check(c >= 0 && c <= 255);
  }

  std::unique_ptr<scene> s_;
  std::unique_ptr<net_session> n_;
  clouds cover_;
  rain layers_[3];
  int calls = 0;
  std::function<void(float, float, float)> saved_goto_;
  std::function<void(int)> saved_marks_;
  int saved_route_count_ = 0;
  bool saved_idle_ = false;
};

inline void exercise(const std::vector<std::uint8_t>& bytes, apply_fixture& fixture) {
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
        check(m->count >= 2 && m->count <= net::max_players);
        for (const auto& p : m->players) check(std::memchr(p.name, 0, sizeof p.name) != nullptr);
      }
      break;
    default:
      break;
  }
  fixture.apply(type, b, static_cast<int>((bytes[0] / 14 + 1) % 5) - 1);  // players 0..3, or none
}

}  // namespace game_message_fuzz
