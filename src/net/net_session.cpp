// The session's record, its sending and relaying, and its ties to the tracker and the router.
// Opening, closing and the per-frame events are in net_session_events.cpp.
#include "net/net_session.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "app/d3d_app.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The session that the vehicles' state records go through, if any.
net_session* g_state_sender = nullptr;

// Both send_message and relay_message ask here, so a relayed message travels with the same
// delivery as the one it came from.
bool reliable_type(int type) {
  return type != net::vehicle_state && type != net::ping_request && type != net::ping_answer;
}

}  // namespace

net_session::net_session() {
  // A buffer's index is the message type itself. Types the session does not know, such as 0 to 9,
  // get size 0 and so an empty buffer, which send_message and relay_message take as nothing to
  // send.
  for (int type = 0; type < static_cast<int>(buffers_.size()); ++type) buffers_[type].assign(net::message_size(type), 0);
  // A name that does not fit leaves the name empty, for the player to give one.
  if (const std::string user = platform::user_name(); user.size() < sizeof own_name)
    std::snprintf(own_name, sizeof own_name, "%s", user.c_str());
  // The callbacks look at g_scene_proxie only when they run, so constructing a global session does
  // not need the scene object to be constructed first.
  feedback.status = [](const std::string& text) { g_scene_proxie.status_text = text; };
  feedback.sound = [](int index) { g_scene_proxie.play_scene_sound(index, 0); };
  feedback.clock = [] { return g_scene_proxie.now_ms; };
}

// The state sender holds a pointer to its session, so it must go with it; it stays when another
// session has since registered itself in start_enet.
net_session::~net_session() {
  release_enet();
  if (g_state_sender == this) {
    vehicle::state_message_sender = nullptr;
    g_state_sender = nullptr;
  }
}

std::span<std::uint8_t> net_session::buffer(int type) {
  if (type < 0 || type >= static_cast<int>(buffers_.size())) return {};
  return buffers_[type];
}

std::uint16_t net_session::bound_port() const { return host_ ? host_->address.port : 0; }

// Text past 127 characters is cut, and a formatting error gives an empty line. The finished text
// is logged through "%s", since a percent sign in a player's name would otherwise be read as a
// format.
void net_session::say_v(bool logged, const char* format, std::va_list args) {
  char text[128];
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = 0;
  if (feedback.status) feedback.status(text);
  if (logged) g_app.log_message("%s", text);
}

void net_session::say(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  say_v(false, format, args);
  va_end(args);
}

void net_session::tell(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  say_v(true, format, args);
  va_end(args);
}

void net_session::sound(int index) {
  if (feedback.sound) feedback.sound(index);
}

std::int32_t net_session::now() const { return feedback.clock ? feedback.clock() : 0; }

void net_session::refuse(int sender, int type, const char* why) {
  if (refusals.allow(sender, type, now()))
    g_app.log_message("Game message %d from player %d refused: %s", type, sender, why);
}

// The search starts at 1 because entry 0 is the host itself, which has no peer. -1 means that the
// peer has no place in the table.
int net_session::index_of(const ENetPeer* peer) const {
  for (int i = 1; i < std::min(player_count, net::max_players); ++i)
    if (peers_[i] == peer) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Sending

bool net_session::send_message(int type, int destination) {
  const std::span<std::uint8_t> b = buffer(type);
  if (b.empty() || !active || !connected) return false;
  // With `transmit` set no ENet host is needed; otherwise there must be one, and a player table
  // that is not empty.
  if (!transmit && (!host_ || player_count <= 0)) return false;
  // Only these types are completed here. The others leave with whatever payload the caller has
  // already put in the buffer.
  switch (type) {
    case net::ping_request:
      ping_time = now();
      sound(7);
      break;
    case net::ping_answer: sound(7); break;
    case net::player_name: net::encode_text(own_name, b); break;
    case net::player_table: {
      net::player_table_message m;
      m.count = std::clamp(player_count, 0, net::max_players);
      std::copy(std::begin(players), std::end(players), m.players);
      net::encode_player_table(m, b);
      break;
    }
    default: break;
  }
  // The index is 0 for every sender, a client too: the host knows the sender by its peer and
  // writes the real index when it relays.
  platform::store_le32(b.data(), net::make_header(type, 0));
  const bool reliable = reliable_type(type);
  // The host answers each change a client made with its list.
  const auto count_change = [&] {
    if (is_host || (type != net::vehicle_added && type != net::vehicle_removed)) return;
    ++answers_awaited;
    last_change_sent_ms = now();
  };
  if (transmit) {
    transmit(b, destination, reliable);
    count_change();
    return true;
  }
  // ENet copies the bytes into the packet, so the type's buffer may be filled again at once.
  ENetPacket* packet = enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return false;
  if (!is_host) {
    if (server_) enet_peer_send(server_, 0, packet);
  } else if (destination == all_players) {
    for (int i = 1; i < std::min(player_count, net::max_players); ++i)
      if (peers_[i]) enet_peer_send(peers_[i], 0, packet);
  } else if (destination >= 1 && destination < std::min(player_count, net::max_players) && peers_[destination]) {
    enet_peer_send(peers_[destination], 0, packet);
  }
  // Each peer that queues the packet raises its reference count, and ENet frees it after the last
  // one. At 0 nobody took it and it is still ours to destroy. The count is read before the flush
  // below, after which the packet is not touched.
  const bool sent = packet->referenceCount > 0;
  if (!sent) enet_packet_destroy(packet);
  // Counted only once the message has left: after a failed send no answer would come, and the
  // client would wait for one in vain.
  if (sent) count_change();
  if (type == net::session_closing) enet_host_flush(host_);
  return sent;
}

void net_session::send_game_message(int type, int destination) {
  // Only weather for everyone is held back; weather for a single player leaves at once and does
  // not move the timer. After a send at 1000 ms, a call at 1100 only sets the held flag, and one
  // at 1250 is sent. weather_sent_ lets the first message go whatever the clock shows.
  if (type == net::weather && destination == all_players && active && connected) {
    // A dragged slider asks every frame: the last value leaves when its turn comes.
    if (weather_sent_ && platform::ticks_since(weather_sent_ms_, now()) < weather_send_interval_ms) {
      weather_send_held_ = true;
      return;
    }
    weather_sent_ = true;
    weather_sent_ms_ = now();
    weather_send_held_ = false;
  }
  if (links.send_game_message)
    links.send_game_message(type, destination);
  else
    send_message(type, destination);
}

void net_session::send_vehicle_state(const vehicle& v, const replay_record& r) {
  if (!active || !connected) return;
  net::encode_vehicle_state(v.vehicle_index, r, buffer(net::vehicle_state));
  send_message(net::vehicle_state, all_players);
}

// The payload is taken from the type's one buffer, so this must run before anything else is
// written there. Only the header changes: a vehicle state (17) from player 3 leaves with 3 << 16 |
// 17 = 0x00030011.
void net_session::relay_message(std::uint32_t header, int sender) {
  const int type = net::header_type(header);
  const std::span<std::uint8_t> b = buffer(type);
  if (!is_host || !host_ || b.empty() || !net::relayed_type(type)) return;
  platform::store_le32(b.data(), net::make_header(type, sender));
  ENetPacket* packet = enet_packet_create(b.data(), b.size(), reliable_type(type) ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return;
  for (int i = 1; i < std::min(player_count, net::max_players); ++i) {
    ENetPeer* p = peers_[i];
    // A peer can still hold its table entry while its connection is being closed; it is passed
    // over.
    if (i != sender && p && p->state == ENET_PEER_STATE_CONNECTED) enet_peer_send(p, 0, packet);
  }
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

// ---------------------------------------------------------------------------------------------
// This computer, the tracker and the router

std::string net_session::get_local_ip() { return platform::local_ipv4_address(); }

bool net_session::update_tracker(const char* port) {
  // Having nothing to announce counts as success.
  if (!use_tracker || !is_host) return true;
  std::string query;
  if (connected) {
    const scene_proxie& w = g_scene_proxie;
    query = net::tracker_start_query(tracker_url, own_name, w.scenery_loaded ? w.scenery_name : std::string(),
                                     port ? port : "");
    announced_ = true;
  } else {
    // Only a session the tracker was told of is withdrawn.
    if (!announced_) return true;
    query = net::tracker_end_query(tracker_url);
    announced_ = false;
  }
  if (tracker_url.empty()) return false;
  // Kept for the failure message, since tracker_url may have been changed by the time the answer
  // comes.
  announced_url_ = tracker_url;
  tracker_.send(query, tracker_limits);
  return true;
}

bool net_session::fetch_tracker_list(std::string& listing) {
  listing.clear();
  return net::tracker_get(tracker_url, listing, net::max_listing_bytes, tracker_limits);
}

void net_session::take_background_answers() {
  bool failed = false;
  if (tracker_.poll(failed) && failed) g_app.log_message("Could not update tracker [%s]", announced_url_.c_str());
  take_router_answer();
  take_name_lookup();
}

bool net_session::start_router_work(std::function<bool(upnp_manager&)> op) {
  if (upnp_search_.pending() || !op) return false;
  upnp_found_ = std::make_shared<upnp_manager>(std::move(upnp));
  upnp = upnp_manager{};
  upnp.gateway_url = upnp_found_->gateway_url;
  return upnp_search_.start([work = upnp_found_, op = std::move(op)](const std::atomic<bool>&) {
    return op(*work) ? platform::background_task::answer(std::string()) : std::nullopt;
  });
}

bool net_session::take_router_answer() {
  platform::background_task::answer done;
  if (!upnp_search_.take(done)) return false;
  // The manager's record changed only where the work succeeded: it comes back in every case.
  if (upnp_found_) upnp = std::move(*upnp_found_);
  upnp_found_.reset();
  return true;
}

// `active` is cleared first and set only at the end, so a failed start leaves the session
// inactive. The buffers are zeroed but keep their sizes, on which buffer() and the encoders rely.
bool net_session::start_enet() {
  for (auto& b : buffers_) std::fill(b.begin(), b.end(), 0);
  active = false;
  player_count = own_index = 0;
  forget_players();
  queues_ = {};
  answers_awaited = 0;
  announced_vehicles.clear();
  ride_told_vehicle = 0;
  ride_told_driver = 0;
  weather_send_held_ = weather_sent_ = false;
  // ENet is initialized once and stays so over repeated starts until it is let go.
  if (!enet_started_) {
    if (enet_initialize() != 0) {
      g_app.log_message("An error occurred while trying to create Enet server.");
      return false;
    }
    enet_started_ = true;
  }
  g_state_sender = this;
  vehicle::state_message_sender = [this](const vehicle& v, const replay_record& r) { send_vehicle_state(v, r); };
  // No search starts when a gateway is already known or router work is still running.
  if (auto_forward && !upnp.found && !upnp_search_.pending())
    start_router_work([](upnp_manager& m) { return m.discover_gateway() == 1; });
  active = true;
  return true;
}

// Both arrays share one index and are cleared together. The peers belong to the ENet host: their
// pointers are dropped here, with no disconnect.
void net_session::forget_players() {
  std::fill(std::begin(players), std::end(players), net::player_entry{});
  std::fill(std::begin(peers_), std::end(peers_), nullptr);
}
