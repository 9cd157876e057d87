// Filling the world messages from the scene and applying received ones. Places travel as degrees
// and absolute altitudes: each copy has its own floating origin.
#include "scene/scene_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "app/d3d_app.h"
#include "app/speech.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/sea.h"
#include "net/net_session.h"
#include "scene/scene.h"
#include "scene/vehicle_serial.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace scene_messages {

namespace {

// A vehicle's place as the messages carry it.
net::vehicle_place place_of(const vehicle& v) {
  net::vehicle_place p;
  std::snprintf(p.name, sizeof p.name, "%s", v.name);
  if (v.mass_frame) {
    const vec3 at = v.mass_frame->get_position();
    g_scene_proxie.world_to_geo(p.east, p.north, at.x, at.z);
    p.altitude = at.y + g_scene_proxie.origin_y;
  }
  return p;
}

int vehicles_of(const scene& s) { return std::clamp(s.vehicle_count, 0, scene::max_vehicles); }

// The refusal's line, when the gate lets it through.
void refused(net_session& n, int sender, int type, const char* why) { n.refuse(sender, type, why); }

// The sender's table entry; an empty one for an index outside the table.
const net::player_entry& entry_of(const net_session& n, int sender) {
  static const net::player_entry none{};
  return sender >= 0 && sender < net::max_players ? n.players[sender] : none;
}

// A line for the user: on the status line and in the log.
void tell(net_session& n, const char* line) {
  if (n.feedback.status) n.feedback.status(line);
  g_app.log_message("%s", line);
}

// The user here is aboard the vehicle (in its cockpit, or chasing it as the current vehicle).
bool aboard(const scene& s, const vehicle& v) { return v.user_controlled != 0 || &v == s.current_vehicle; }

// Who drives a vehicle, one rule for every copy: the first user to take it, as the host sees it.
// The host holds it for all: a player's state or removal of a vehicle that someone else drives
// there (the host's user aboard it, or another player whose states keep coming) is refused and
// goes no further. A client follows what the host passes on, for the vehicle its user is aboard
// too: the user rides along. What the host finds in the way of `peer`, if anyone.
enum class holder { none, user_here, other_player };
holder driven_by_another(const scene& s, const vehicle& v, std::int32_t peer) {
  if (v.net_peer != 0) return v.net_peer == peer ? holder::none : holder::other_player;
  return aboard(s, v) ? holder::user_here : holder::none;
}

// The user aboard a vehicle that another player drives is told so, once for that vehicle and
// driver.
void tell_ride(net_session& n, const vehicle& v, const net::player_entry& driver) {
  const std::uint32_t serial = vehicle_serial(&v);
  const std::int32_t peer = driver.peer_id();
  if (n.ride_told_vehicle == serial && n.ride_told_driver == peer) return;
  n.ride_told_vehicle = serial;
  n.ride_told_driver = peer;
  char line[128];
  std::snprintf(line, sizeof line, "%.23s drives %.39s: you ride along until you take another vehicle", driver.name,
                v.name);
  tell(n, line);
}

// The decoded message (kept: the decoder's answer is a temporary), or nothing with the refusal
// logged.
template <typename T>
std::optional<T> usable(net_session& n, int sender, int type, const net::decoded<T>& d) {
  if (const char* const* why = std::get_if<const char*>(&d)) {
    refused(n, sender, type, *why);
    return std::nullopt;
  }
  return std::get<T>(d);
}

// Whether the vehicle folder is one of the installed vehicles (any, before the index is read).
bool installed(const char* name) {
  const scene_proxie& w = g_scene_proxie;
  const int count = std::clamp(w.vehicle_index_count, 0, scene_proxie::vehicle_index_capacity);
  if (count == 0) return true;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(w.vehicle_index_name[i], name) == 0) return true;
  return false;
}

// One received vehicle loaded and placed; its root takes the place without a velocity. A vehicle
// that can't be added is refused through the log's gate: a peer may name one again and again.
vehicle* add_received(scene& s, net_session& n, int sender, int type, const net::vehicle_place& p) {
  char line[96];
  std::snprintf(line, sizeof line, "Loading Vehicle [%s]", p.name);
  g_scene_proxie.push_message(line);
  if (vehicles_of(s) >= scene::vehicle_limit) {
    refused(n, sender, type, "the scene holds as many vehicles as it takes");
    return nullptr;
  }
  if (!installed(p.name) || !s.add_vehicle(p.name)) {
    std::snprintf(line, sizeof line, "Vehicle [%s] was not found in your vehicles", p.name);
    refused(n, sender, type, line);
    g_scene_proxie.push_message(line);
    return nullptr;
  }
  vehicle* v = s.vehicles[static_cast<std::size_t>(vehicles_of(s) - 1)];
  if (!v || !v->mass_frame) return v;
  float x = 0, z = 0;
  g_scene_proxie.geo_to_world(p.east, p.north, x, z);
  v->mass_frame->set_position(x, p.altitude - g_scene_proxie.origin_y, z);
  if (v->root_element) {
    v->root_element->local = v->mass_frame->local;
    v->root_element->update_world();
  }
  return v;
}

// The sea's own values (the terrain that is also the sea has a cell size of its own).
sea& sea_of(scene& s) { return s.terrain; }

net::weather_message weather_of(scene& s) {
  const scene_proxie& w = g_scene_proxie;
  const sea& water = sea_of(s);
  net::weather_message m;
  m.time_of_day = w.time_of_day;
  m.date_value = w.date_value;
  m.wind_direction = w.wind_beta.load();
  m.wind_speed = w.wind_speed.load();
  m.air_visibility = w.fog_air;
  m.water_visibility = w.fog_sea;
  m.clear_visibility = w.fog_max;
  m.cloud_cover = s.sky.clouds ? s.sky.clouds->get_cover() : 0;
  m.fog_altitude = w.fog_alt;
  m.cloud_base = w.cloud_base;
  m.buffet_cell_size = w.buffet_cell_size;
  m.buffet_scale_x = w.buffet_scale_x;
  m.buffet_scale_y = w.buffet_scale_y;
  m.use_buffet = g_app.use_buffet;
  const rain* layers[3] = {s.sky.drop_layer, s.sky.hail_layer, s.sky.snow_layer};
  float* intensities[3] = {&m.rain, &m.hail, &m.snow};
  for (int i = 0; i < 3; ++i) *intensities[i] = layers[i] ? layers[i]->get_intensity() : 0;
  m.thunder = s.sky.thunder != 0;
  m.swelling = water.swelling;
  m.sea_cell_size = water.cell_size;
  m.bump = water.bump;
  m.use_waves = s.terrain.use_waves;
  for (int i = 0; i < 3; ++i) m.sea_colour[i] = static_cast<float>(w.sea_color[i]) / 255.0f;
  m.wave_height = water.wave_height;
  m.water_level = w.water_level;
  m.current_east = w.current_x;
  m.current_north = w.current_z;
  return m;
}

// Every value that arrived a number is taken; the waves are then derived again without
// clearing their fields, and the terrain's tiles follow.
void apply_weather(scene& s, const net::weather_message& m) {
  scene_proxie& w = g_scene_proxie;
  sea& water = sea_of(s);
  w.push_message("Weather Received");
  const auto take = [](float& to, float v) {
    if (!std::isnan(v)) to = v;
  };
  take(w.time_of_day, m.time_of_day);
  take(w.date_value, m.date_value);
  float speed = w.wind_speed.load(), direction = w.wind_beta.load();
  take(speed, m.wind_speed);
  take(direction, m.wind_direction);
  w.set_wind(speed, direction);
  take(w.fog_air, m.air_visibility);
  take(w.fog_sea, m.water_visibility);
  take(w.fog_max, m.clear_visibility);
  if (s.sky.clouds && !std::isnan(m.cloud_cover)) s.sky.clouds->set_cover(m.cloud_cover);
  take(w.fog_alt, m.fog_altitude);
  take(w.cloud_base, m.cloud_base);
  take(w.buffet_cell_size, m.buffet_cell_size);
  take(w.buffet_scale_x, m.buffet_scale_x);
  take(w.buffet_scale_y, m.buffet_scale_y);
  g_app.use_buffet = m.use_buffet;
  rain* layers[3] = {s.sky.drop_layer, s.sky.hail_layer, s.sky.snow_layer};
  const float intensities[3] = {m.rain, m.hail, m.snow};
  for (int i = 0; i < 3; ++i)
    if (layers[i] && !std::isnan(intensities[i])) layers[i]->set_intensity(intensities[i]);
  s.sky.thunder = m.thunder ? 1 : 0;
  take(water.swelling, m.swelling);
  take(water.cell_size, m.sea_cell_size);
  take(water.bump, m.bump);
  s.terrain.use_waves = m.use_waves;
  for (int i = 0; i < 3; ++i)
    if (!std::isnan(m.sea_colour[i])) w.sea_color[i] = static_cast<int>(255 * m.sea_colour[i]);
  take(water.wave_height, m.wave_height);
  take(w.water_level, m.water_level);
  take(w.current_x, m.current_east);
  take(w.current_z, m.current_north);
  water.reset_waves(false);
  s.terrain.update_level_of_detail();
}

// The table's vehicles put in `order` (each of them once): slots, deck and ray numbers and the
// panel follow, and nothing is loaded or deleted.
void reorder_vehicles(scene& s, const std::vector<vehicle*>& order) {
  const int count = vehicles_of(s);
  if (static_cast<int>(order.size()) != count) return;
  // Deck and ray numbers are table positions: they follow their vehicles.
  const auto renumbered = [&](int number) {
    if (number < 1 || number > count) return number;
    const vehicle* v = s.vehicles[static_cast<std::size_t>(number - 1)];
    return static_cast<int>(std::find(order.begin(), order.end(), v) - order.begin()) + 1;
  };
  g_scene_proxie.deck_vehicle = renumbered(g_scene_proxie.deck_vehicle);
  g_scene_proxie.ray_vehicle = renumbered(g_scene_proxie.ray_vehicle);
  for (int i = 0; i < count; ++i) {
    s.vehicles[static_cast<std::size_t>(i)] = order[static_cast<std::size_t>(i)];
    s.vehicles[static_cast<std::size_t>(i)]->vehicle_index = i;
  }
  s.bind_instruments();
}

// The host's list made this copy's: the vehicles it names in its order, those this copy lacks
// loaded, those it doesn't name removed. A vehicle this copy added and told the host of that the
// list lacks was not taken there: it goes, and the user is told. False when the list was passed
// over: answers to this copy's later changes are still on their way, the last of them decides.
bool sync_vehicle_list(scene& s, net_session& n, int sender, const net::vehicle_list_message& m) {
  if (!n.is_host && n.answers_awaited > 0) return false;
  const std::vector<std::uint32_t> announced = std::move(n.announced_vehicles);
  n.announced_vehicles.clear();
  const auto same = [&] {
    if (vehicles_of(s) != m.count) return false;
    for (int i = 0; i < m.count; ++i) {
      const vehicle* v = s.vehicles[static_cast<std::size_t>(i)];
      if (!v || std::strcmp(v->name, m.vehicles[i].name) != 0) return false;
    }
    return true;
  };
  if (same()) return true;
  // Each named vehicle found here: its own slot first, else the first of that name.
  std::vector<vehicle*> here(s.vehicles.begin(), s.vehicles.begin() + vehicles_of(s));
  std::vector<vehicle*> named(static_cast<std::size_t>(m.count), nullptr);
  for (int i = 0; i < m.count; ++i) {
    const char* name = m.vehicles[i].name;
    const auto is_named = [name](const vehicle* v) { return v && std::strcmp(v->name, name) == 0; };
    const auto found = i < static_cast<int>(here.size()) && is_named(here[static_cast<std::size_t>(i)])
                           ? here.begin() + i
                           : std::find_if(here.begin(), here.end(), is_named);
    if (found == here.end()) continue;
    named[static_cast<std::size_t>(i)] = *found;
    *found = nullptr;
  }
  // What is left here is gone from the host's list, or was never taken there.
  int refused_here = 0;
  char first_refused[net::vehicle_name_size] = {};
  for (vehicle* v : here) {
    if (!v) continue;
    if (std::find(announced.begin(), announced.end(), vehicle_serial(v)) != announced.end() && refused_here++ == 0)
      std::snprintf(first_refused, sizeof first_refused, "%s", v->name);
    s.remove_vehicle(v->vehicle_index);
  }
  std::vector<vehicle*> order;
  for (int i = 0; i < m.count; ++i) {
    if (vehicle* v = named[static_cast<std::size_t>(i)] ? named[static_cast<std::size_t>(i)]
                                                        : add_received(s, n, sender, net::vehicle_list, m.vehicles[i]))
      order.push_back(v);
  }
  reorder_vehicles(s, order);
  if (refused_here > 0) {
    char line[128];
    if (refused_here == 1)
      std::snprintf(line, sizeof line, "The host did not take the vehicle you added [%s]", first_refused);
    else
      std::snprintf(line, sizeof line, "The host did not take %d of the vehicles you added, [%s] the first",
                    refused_here, first_refused);
    tell(n, line);
  }
  return true;
}

}  // namespace

void fill(scene& s, net_session& n, int type) {
  const auto out = n.buffer(type);
  switch (type) {
    case net::position: {
      net::position_message m;
      if (const mat4* w = g_scene_proxie.camera_world) {
        g_scene_proxie.world_to_geo(m.east, m.north, w->m[3][0], w->m[3][2]);
        m.altitude = w->m[3][1] + g_scene_proxie.origin_y;
      }
      net::encode_position(m, out);
      break;
    }
    case net::weather:
      net::encode_weather(weather_of(s), out);
      break;
    case net::route: {
      net::route_message m;
      m.count = std::clamp(g_scene_proxie.route_count, 0, net::max_route_points);
      std::copy_n(g_scene_proxie.route_east, m.count, m.east);
      std::copy_n(g_scene_proxie.route_north, m.count, m.north);
      std::copy_n(g_scene_proxie.route_alt, m.count, m.altitude);
      net::encode_route(m, out);
      break;
    }
    case net::vehicle_list: {
      net::vehicle_list_message m;
      m.count = std::min(vehicles_of(s), net::max_vehicles);
      for (int i = 0; i < m.count; ++i)
        if (const vehicle* v = s.vehicles[static_cast<std::size_t>(i)]) m.vehicles[i] = place_of(*v);
      net::encode_vehicle_list(m, out);
      break;
    }
    case net::vehicle_added:
      if (const int count = vehicles_of(s); count > 0 && s.vehicles[static_cast<std::size_t>(count - 1)])
        net::encode_vehicle_added(place_of(*s.vehicles[static_cast<std::size_t>(count - 1)]), out);
      break;
    default:
      break;
  }
}

bool send(scene& s, net_session& n, int type, int destination) {
  if (!n.active || !n.connected) return false;
  fill(s, n, type);
  const bool sent = n.send_message(type, destination);
  // The host's answer to an added vehicle says whether the host took it.
  if (sent && type == net::vehicle_added && !n.is_host && vehicles_of(s) > 0)
    n.announced_vehicles.push_back(vehicle_serial(s.vehicles[static_cast<std::size_t>(vehicles_of(s) - 1)]));
  return sent;
}

bool receive(scene& s, net_session& n, std::uint32_t header, int sender) {
  if (g_app.idle) return false;
  const int type = net::header_type(header);
  const auto b = n.buffer(type);
  const std::span<const std::uint8_t> in(b.data(), b.size());
  scene_proxie& w = g_scene_proxie;
  char line[128];
  switch (type) {
    case net::chat:
      if (const auto m = usable(n, sender, type, net::decode_text(in))) {
        if (g_speech.speech_on) g_speech.speak(m->text, speaker::peer(sender));
        return true;
      }
      return false;
    case net::position:
      if (const auto m = usable(n, sender, type, net::decode_position(in))) {
        std::snprintf(line, sizeof line, "Setting Position [%4.6f E, %4.6f N, %3.1f M]", static_cast<double>(m->east),
                      static_cast<double>(m->north), static_cast<double>(m->altitude));
        w.push_message(line);
        if (w.go_to_geo_position) w.go_to_geo_position(m->east, m->north, m->altitude);
        return true;
      }
      return false;
    case net::weather:
      if (const auto m = usable(n, sender, type, net::decode_weather(in))) {
        apply_weather(s, *m);
        return true;
      }
      return false;
    case net::route:
      if (const auto m = usable(n, sender, type, net::decode_route(in))) {
        std::snprintf(line, sizeof line, "Waypoints Received [%d]", m->count);
        w.push_message(line);
        w.route_count = std::min(m->count, scene_proxie::route_capacity);
        std::copy_n(m->east, w.route_count, w.route_east);
        std::copy_n(m->north, w.route_count, w.route_north);
        std::copy_n(m->altitude, w.route_count, w.route_alt);
        if (w.update_waypoint_marks) w.update_waypoint_marks(entry_of(n, sender).peer_id());
        return true;
      }
      return false;
    case net::vehicle_list:
      if (const auto m = usable(n, sender, type, net::decode_vehicle_list(in))) return sync_vehicle_list(s, n, sender, *m);
      return false;
    case net::vehicle_added:
      if (const auto m = usable(n, sender, type, net::decode_vehicle_added(in)))
        return add_received(s, n, sender, type, *m) != nullptr;
      return false;
    case net::vehicle_removed:
      if (const auto m = usable(n, sender, type, net::decode_vehicle_removed(in, vehicles_of(s)))) {
        const vehicle* v = s.vehicles[static_cast<std::size_t>(m->index)];
        if (!v) return false;
        if (!n.is_host) {
          // This copy's slots are not the host's until the answers to its own changes come; the
          // last of them has this removal in it.
          if (n.answers_awaited > 0) return false;
        } else if (const holder h = driven_by_another(s, *v, entry_of(n, sender).peer_id()); h != holder::none) {
          refused(n, sender, type,
                  h == holder::user_here ? "a removal of the vehicle driven here"
                                         : "a removal of a vehicle another player drives");
          return false;
        }
        const bool was_aboard = aboard(s, *v);
        char name[net::vehicle_name_size];
        std::snprintf(name, sizeof name, "%s", v->name);
        std::snprintf(line, sizeof line, "Removing Vehicle [%d]", m->index);
        w.push_message(line);
        s.remove_vehicle(m->index);
        if (was_aboard) {
          std::snprintf(line, sizeof line, "%.23s removed %.39s, the vehicle you were aboard", entry_of(n, sender).name,
                        name);
          tell(n, line);
        }
        return true;
      }
      return false;
    case net::player_name:
      if (sender < 0 || sender >= net::max_players) {
        refused(n, sender, type, "a sender outside the player table");
      } else if (const auto m = usable(n, sender, type, net::decode_text(in))) {
        std::snprintf(n.players[sender].name, sizeof n.players[sender].name, "%.23s", m->text);
        return true;
      }
      return false;
    case net::player_joined:
      if (n.is_host) return false;
      if (const auto m = usable(n, sender, type, net::decode_player(in))) {
        n.player_count = m->index + 1;
        net::player_entry& p = n.players[m->index];
        p.address = m->address, p.port = m->port;
        std::snprintf(p.name, sizeof p.name, "%s", "New Player");
        return true;
      }
      return false;
    case net::player_left:
      if (n.is_host || n.player_count <= 0) return false;
      if (const auto m = usable(n, sender, type, net::decode_player(in))) {
        const int count = std::min(n.player_count, net::max_players);
        if (m->index >= count) {
          refused(n, sender, type, "a player index past the player table");
          return false;
        }
        std::snprintf(line, sizeof line, "%s has disconnected", n.players[m->index].name);
        tell(n, line);
        std::copy(n.players + m->index + 1, n.players + count, n.players + m->index);
        n.players[count - 1] = net::player_entry{};
        n.player_count = count - 1;
        if (m->index < n.own_index) --n.own_index;
        return true;
      }
      return false;
    case net::player_table:
      if (n.is_host) return false;
      if (const auto m = usable(n, sender, type, net::decode_player_table(in))) {
        n.player_count = m->count;
        std::copy(std::begin(m->players), std::end(m->players), n.players);
        n.own_index = std::max(m->count - 1, 0);
        if (m->count > 0) std::snprintf(n.players[n.own_index].name, sizeof n.players[0].name, "%s", n.own_name);
        return true;
      }
      return false;
    default:
      return false;  // 17 comes through on_vehicle_state; 18, 19 and 24 are the session's
  }
}

bool on_vehicle_state(scene& s, net_session& n, const net::player_entry& player, int sender) {
  if (g_app.idle) return false;
  const auto b = n.buffer(net::vehicle_state);
  const auto m = usable(n, sender, net::vehicle_state,
                         net::decode_vehicle_state(std::span<const std::uint8_t>(b.data(), b.size()), vehicles_of(s)));
  if (!m) return false;
  vehicle* v = s.vehicles[static_cast<std::size_t>(m->index)];
  if (!v) return false;
  // The slot names another vehicle here while the answers to this copy's own changes are due.
  if (!n.is_host && n.answers_awaited > 0) return false;
  if (n.is_host) {
    if (const holder h = driven_by_another(s, *v, player.peer_id()); h != holder::none) {
      refused(n, sender, net::vehicle_state,
              h == holder::user_here ? "a state for the vehicle driven here"
                                     : "a state for a vehicle another player drives");
      return false;
    }
  }
  if (const char* why = v->receive_state_message(m->record, player.peer_id(), player.name)) {
    refused(n, sender, net::vehicle_state, why);
    return false;
  }
  if (aboard(s, *v)) tell_ride(n, *v, player);
  return true;
}

void release_player_vehicles(scene& s, const net_session& n, int player) {
  if (player < 0 || player >= net::max_players) return;
  const std::int32_t peer = n.players[player].peer_id();
  if (peer == 0) return;
  for (int i = 0; i < vehicles_of(s); ++i)
    if (vehicle* v = s.vehicles[static_cast<std::size_t>(i)]; v && v->net_peer == peer) v->net_peer = 0;
}

}  // namespace scene_messages
