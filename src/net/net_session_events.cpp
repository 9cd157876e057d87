// Opening and closing the session, and the events of each frame: connections, departures and
// received messages.
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <variant>

#include "app/d3d_app.h"
#include "net/net_session.h"
#include "platform/byte_order.h"
#include "platform/clock.h"

namespace {

// A port as the user typed it: a decimal number 0 to 65535 (0: any free port for a host).
bool parse_port(const char* text, std::uint16_t& port) {
  if (!text) return false;
  const char* end = text + std::strlen(text);
  unsigned value = 0;
  const auto r = std::from_chars(text, end, value);
  if (r.ec != std::errc() || r.ptr != end || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

const char* text_of(const std::uint8_t* message) { return reinterpret_cast<const char*>(message + 4); }

// Longer than any host name the resolver takes.
constexpr std::size_t max_host_name = 253;

// The limits of a protocol whose largest message is 1256 bytes: ENet's own take packets of
// 32 MiB, put together whole before anyone sees them, and as much again waiting for each peer.
void limit(ENetHost* host, int peers_per_address) {
  host->maximumPacketSize = net_session::largest_packet;
  host->maximumWaitingData = net_session::waiting_data_limit;
  host->duplicatePeers = static_cast<std::size_t>(std::clamp(peers_per_address, 1, net_session::peer_limit));
}

// The index of a state kind's place in a sender's queue; -1 for the other types.
int state_place(int type) {
  switch (type) {
    case net::position: return 0;
    case net::weather: return 1;
    case net::route: return 2;
    default: return -1;
  }
}

bool vehicle_change(int type) {
  return type == net::vehicle_list || type == net::vehicle_added || type == net::vehicle_removed;
}

}  // namespace

struct net_session::name_lookup {
  std::atomic<bool> done{false};
  bool found = false;           // written before done
  std::uint32_t address = 0;    // network order, written before done
};

bool net_session::open(bool host, const char* player_name, const char* remote_address, const char* port) {
  const std::string name = player_name ? player_name : "";  // the caller may pass own_name itself
  if (active) close();
  if (!start_enet()) return false;
  is_host = host;
  g_app.use_forecast = false;
  std::snprintf(own_name, sizeof own_name, "%s", name.c_str());
  std::uint16_t port_number = 0;
  if (!parse_port(port, port_number)) {
    g_app.log_message("The port [%s] is not a number from 0 to 65535", port ? port : "");
    return false;
  }
  if (host) {
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port_number;
    host_ = enet_host_create(&address, peer_limit, channel_count, 0, 0);
    if (!host_) {
      g_app.log_message("An error occurred while trying to create server host.");
      return false;
    }
    limit(host_, peers_per_address);
    connected = true;
    say("Session is active you are the host");
    g_app.log_message("Session is active you are the host [port %u]", host_->address.port);
    sound(8);
    net::player_entry& me = players[0];
    ENetAddress loopback{};
    enet_address_set_host_ip(&loopback, "127.0.0.1");
    me.address = loopback.host;
    me.port = host_->address.port;
    std::snprintf(me.name, sizeof me.name, "%s", own_name);
    player_count = 1;
    own_index = 0;
    // The tracker announces the port that was bound, also when the system picked it.
    const std::string bound = std::to_string(host_->address.port);
    if (!update_tracker(bound.c_str())) g_app.log_message("Could not update tracker [%s]", tracker_url.c_str());
    return true;
  }
  host_ = enet_host_create(nullptr, 1, channel_count, 0, 0);
  if (!host_) {
    g_app.log_message("An error occurred while trying to create client host.");
    return false;
  }
  limit(host_, 1);
  g_app.log_message("Joining the session at %.64s:%u", remote_address ? remote_address : "", port_number);
  ENetAddress address{};
  const std::size_t length = remote_address ? std::strlen(remote_address) : 0;
  if (length == 0 || length > max_host_name) {
    g_app.log_message("The address [%.*s] could not be found", static_cast<int>(std::min<std::size_t>(length, 64)),
                      remote_address ? remote_address : "");
    return false;
  }
  address.port = port_number;
  join_deadline = platform::tick_after(now(), join_wait_ms);
  if (enet_address_set_host_ip(&address, remote_address) == 0) return connect_to_host(address);
  // A name can take the resolver seconds (a slow or absent name server): never on the frame.
  lookup_ = std::make_shared<name_lookup>();
  lookup_name_ = remote_address;
  lookup_port_ = port_number;
  auto resolve = resolve_host;
  if (!resolve)
    resolve = [](const std::string& name, std::uint32_t& found) {
      ENetAddress a{};
      if (enet_address_set_host(&a, name.c_str()) != 0) return false;
      found = a.host;
      return true;
    };
  std::thread([lookup = lookup_, name = lookup_name_, resolve = std::move(resolve)] {
    std::uint32_t found = 0;
    lookup->found = resolve(name, found);
    lookup->address = found;
    lookup->done.store(true, std::memory_order_release);
  }).detach();
  return true;
}

bool net_session::connect_to_host(const ENetAddress& address) {
  server_ = enet_host_connect(host_, &address, channel_count, 0);
  if (!server_) {
    tell("No available peers for initiating an ENet connection");
    return false;
  }
  time_out(server_);
  return true;
}

void net_session::time_out(ENetPeer* peer) const {
  // ENet's own give up on a silent peer after 30 s, or after a minute or more when the peer was
  // slow (each retry waits twice as long as the last). Here the whole time and never sooner: a
  // frame that loads a vehicle or a scenery holds a copy for seconds, and its session goes on.
  if (peer_timeout_ms) enet_peer_timeout(peer, 0, peer_timeout_ms, peer_timeout_ms);
}

void net_session::take_name_lookup() {
  if (!lookup_ || !lookup_->done.load(std::memory_order_acquire)) return;
  const std::shared_ptr<name_lookup> lookup = std::move(lookup_);
  if (!active || !host_ || server_) return;
  if (!lookup->found) {
    g_app.log_message("The address [%s] could not be found", lookup_name_.c_str());
    join_timed_out();
    return;
  }
  ENetAddress address{};
  address.host = lookup->address;
  address.port = lookup_port_;
  if (!connect_to_host(address)) join_timed_out();
}

void net_session::close() {
  if (!active) return;
  if (host_) {
    if (is_host && connected)
      send_message(net::session_closing, all_players);
    else if (!is_host && server_)
      enet_peer_disconnect(server_, 0);
    // With nobody left to tell there is nothing to wait for.
    if (is_host ? player_count > 1 : server_ != nullptr) drain();
  }
  const bool opened = host_ != nullptr;
  release_enet();
  if (opened) g_app.log_message("Session closed");
  // Nobody drives a vehicle here any more.
  if (links.release_player_vehicles)
    for (int i = 0; i < std::min(player_count, net::max_players); ++i) links.release_player_vehicles(i);
  active = connected = false;
  player_count = own_index = 0;
  forget_players();
  if (!update_tracker(nullptr)) g_app.log_message("Could not update tracker [%s]", tracker_url.c_str());
}

void net_session::drain() {
  // Until a quiet spell or the limit, whichever comes first: a chatty peer can't hold it.
  const std::int32_t start = platform::tick_ms();
  ENetEvent event;
  for (;;) {
    const std::int32_t spent = platform::ticks_since(start, platform::tick_ms());
    if (spent >= close_limit_ms) break;
    const std::int32_t wait = std::min(close_quiet_ms, close_limit_ms - spent);
    if (enet_host_service(host_, &event, static_cast<enet_uint32>(wait)) <= 0) break;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) event.peer->data = nullptr;
  }
}

void net_session::shut_down() {
  close();
  bool failed = false;
  if (tracker_.finish(failed) && failed) g_app.log_message("Could not update tracker [%s]", announced_url_.c_str());
  upnp_search_.cancel();
}

void net_session::release_enet() {
  lookup_.reset();
  if (host_) enet_host_destroy(host_);
  host_ = nullptr;
  server_ = nullptr;
  if (enet_started_) {
    enet_deinitialize();
    enet_started_ = false;
  }
}

void net_session::join_timed_out() {
  if (server_) enet_peer_reset(server_);
  release_enet();
  tell("Could not find session !");
  sound(8);
  is_host = false;
  active = false;
  player_count = 0;
  forget_players();
}

void net_session::host_lost() {
  close();
  tell("Host disconnected - Session is closed");
  sound(8);
}

void net_session::service() {
  take_background_answers();
  if (!active) return;
  if (!connected && platform::ticks_between(join_deadline, now()) > 0) {
    join_timed_out();
    return;
  }
  if (answers_awaited > 0 && platform::ticks_since(last_change_sent_ms, now()) >= answer_wait_ms) {
    g_app.log_message("The host did not answer %d vehicle changes of this copy: its next list is taken as it comes",
                      answers_awaited);
    answers_awaited = 0;
  }
  ENetEvent event;
  for (int n = 0; n < events_per_frame && host_; ++n) {
    if (enet_host_service(host_, &event, 0) <= 0) break;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: on_connect(event.peer); break;
      case ENET_EVENT_TYPE_DISCONNECT: on_disconnect(event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE:
        dispatch_message(event);
        enet_packet_destroy(event.packet);
        break;
      default: break;
    }
  }
  if (active) deliver_held();
  // Answers and relays leave this frame.
  if (host_) enet_host_flush(host_);
}

void net_session::on_connect(ENetPeer* peer) {
  const std::uint8_t* a = reinterpret_cast<const std::uint8_t*>(&peer->address.host);
  if (!is_host && peer != server_) return;
  if (player_count >= net::max_players) {
    g_app.log_message("A connection from %d.%d.%d.%d:%d was refused: the session has %d players", a[0], a[1], a[2],
                      a[3], peer->address.port, net::max_players);
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  const int index = player_count;
  net::player_entry& e = players[index];
  e = net::player_entry{};
  e.address = peer->address.host;
  e.port = peer->address.port;
  std::snprintf(e.name, sizeof e.name, "%s", "New Player");
  peers_[index] = peer;
  time_out(peer);
  tell("Player has connected [%d.%d.%d.%d:%d]", a[0], a[1], a[2], a[3], peer->address.port);
  connected = true;
  sound(8);
  ++player_count;
  if (!is_host) {
    send_game_message(net::player_name, 0);
    return;
  }
  // The newcomer learns the table before the world: everyone hears of it, then it gets the
  // table, the host's position, weather, vehicles and route.
  net::encode_player({e.address, e.port, index}, buffer(net::player_joined));
  send_message(net::player_joined, all_players);
  send_message(net::player_table, index);
  for (const int type : {net::position, net::weather, net::vehicle_list, net::route}) send_game_message(type, index);
}

void net_session::on_disconnect(ENetPeer* peer) {
  if (!is_host) {
    if (peer == server_) {
      server_ = nullptr;  // gone already: nothing to say goodbye to
      host_lost();
    }
    return;
  }
  const int index = index_of(peer);
  if (index < 0) return;  // a connection that never had an entry
  const net::player_entry gone = players[index];
  if (links.release_player_vehicles) links.release_player_vehicles(index);
  tell("%s has disconnected", gone.name);
  const int count = std::min(player_count, net::max_players);
  std::copy(players + index + 1, players + count, players + index);
  std::copy(peers_ + index + 1, peers_ + count, peers_ + index);
  std::move(queues_.begin() + index + 1, queues_.begin() + count, queues_.begin() + index);
  players[count - 1] = net::player_entry{};
  peers_[count - 1] = nullptr;
  queues_[static_cast<std::size_t>(count - 1)] = {};
  player_count = std::max(count - 1, 0);
  net::encode_player({gone.address, gone.port, index}, buffer(net::player_left));
  send_message(net::player_left, all_players);
}

void net_session::dispatch_message(const ENetEvent& event) {
  const ENetPacket* packet = event.packet;
  const net::bytes in(packet->data, packet->dataLength);
  int sender = 0;
  if (is_host) {
    sender = index_of(event.peer);
    if (sender < 0) return refuse(-1, 0, "a peer without a place in the player table");
  }
  if (in.size() < 4) return refuse(sender, 0, "a message shorter than its header");
  const std::uint32_t header = platform::load_le32(in.data());
  const int type = net::header_type(header), named = net::header_player(header);
  if (is_host) {
    if (named != 0 && named != sender) return refuse(sender, type, "a header naming another player");
    if (net::host_only_type(type)) return refuse(sender, type, "a message only the host sends");
  } else {
    if (named >= std::min(player_count, net::max_players)) return refuse(named, type, "a sender outside the player table");
    sender = named;
    if (sender != 0 && !net::relayed_type(type)) return refuse(sender, type, "a message only the host sends");
  }
  if (const char* why = net::check_message(type, in)) return refuse(sender, type, why);

  switch (type) {
    case net::ping_request:
      send_message(net::ping_answer, is_host ? sender : 0);
      break;
    case net::ping_answer:
      say("[%s] - Roundtrip Latency - %d ms", players[sender].name, platform::ticks_between(ping_time, now()));
      sound(7);
      break;
    case net::session_closing:
      host_lost();
      break;
    default:
      take(header, sender, in);
      break;
  }
}

void net_session::take(std::uint32_t header, int sender, net::bytes message) {
  const int type = net::header_type(header);
  // A list that answers one of this client's changes while more answers are due is passed over:
  // the last one brings them all.
  if (type == net::vehicle_list && !is_host && answers_awaited > 0 && --answers_awaited > 0) return;
  sender_queue& q = queues_[static_cast<std::size_t>(std::clamp(sender, 0, net::max_players - 1))];
  if (const int place = state_place(type); place >= 0) {
    // Only the last of a kind counts: a newer one takes the waiting one's place.
    sender_queue::held_state& h = q.states[place];
    h.message.assign(message.begin(), message.end());
    h.arrival = ++arrivals_;
    return;
  }
  if (vehicle_change(type)) {
    const std::int32_t t = now();
    if (platform::ticks_since(q.second_start_ms, t) >= 1000 || q.changes_this_second == 0) {
      q.second_start_ms = t;
      q.changes_this_second = q.answered_this_second = 0;
    }
    if (q.changes_this_second >= vehicle_changes_per_second) {
      refuse(sender, type, "more vehicle changes in a second than a player makes");
      // The client made its change already: the host's list takes it back there.
      if (is_host && sender > 0 && q.answered_this_second < answered_refusals_per_second) {
        ++q.answered_this_second;
        send_game_message(net::vehicle_list, sender);
      }
      return;
    }
    ++q.changes_this_second;
    q.changes.push_back({{message.begin(), message.end()}, ++arrivals_});
    return;
  }
  deliver(header, sender, message);
}

void net_session::deliver(std::uint32_t header, int sender, net::bytes message) {
  const int type = net::header_type(header);
  const std::span<std::uint8_t> b = buffer(type);
  std::copy(message.begin(), message.end(), b.begin());
  if (type == net::chat) say("%s - %s", players[sender].name, text_of(b.data()));
  const int count = player_count;
  bool applied = true;
  if (type == net::vehicle_state) {
    if (links.on_vehicle_state) applied = links.on_vehicle_state(sender);
  } else if (links.receive_game_message) {
    applied = links.receive_game_message(header, sender);
  }
  // A client's table lost a player: what that player left waiting goes, the later players' move
  // down with their places.
  if (type == net::player_left && !is_host && player_count == count - 1) {
    const auto left = net::decode_player(message);
    if (const auto* m = std::get_if<net::player_message>(&left); m && m->index < count) {
      std::move(queues_.begin() + m->index + 1, queues_.begin() + count, queues_.begin() + m->index);
      queues_[static_cast<std::size_t>(count - 1)] = {};
    }
  }
  // What the world did not take goes no further: the other copies keep the host's vehicles and
  // drivers.
  if (applied) relay_message(header, sender);
  // A client's change, made there before the host heard of it, may have crossed another or been
  // refused: the host's list, in the host's order, goes back to it.
  if (is_host && sender > 0 && (type == net::vehicle_added || type == net::vehicle_removed))
    send_game_message(net::vehicle_list, sender);
}

void net_session::deliver_held() {
  struct due {
    std::uint64_t arrival;
    int sender;
    sender_queue::held* message;
  };
  std::vector<due> ready;
  const std::int32_t t = now();
  for (int sender = 0; sender < net::max_players; ++sender) {
    sender_queue& q = queues_[static_cast<std::size_t>(sender)];
    for (sender_queue::held_state& h : q.states)
      if (!h.message.empty() && (!h.applied || platform::ticks_since(h.applied_ms, t) >= state_interval_ms))
        ready.push_back({h.arrival, sender, &h});
    if (!q.changes.empty()) ready.push_back({q.changes.front().arrival, sender, &q.changes.front()});
  }
  // In the order they came: a newcomer's world arrives as the host sent it.
  std::sort(ready.begin(), ready.end(), [](const due& a, const due& b) { return a.arrival < b.arrival; });
  for (const due& d : ready) {
    if (!active) return;  // a message closed the session
    const std::vector<std::uint8_t> message = std::move(d.message->message);
    d.message->message.clear();
    const std::uint32_t header = platform::load_le32(message.data());
    sender_queue& q = queues_[static_cast<std::size_t>(d.sender)];
    if (const int place = state_place(net::header_type(header)); place >= 0) {
      q.states[place].applied = true;
      q.states[place].applied_ms = t;
    } else {
      q.changes.erase(q.changes.begin());
    }
    deliver(header, d.sender, message);
  }
  if (weather_send_held_ && connected &&
      platform::ticks_since(weather_sent_ms_, t) >= weather_send_interval_ms)
    send_game_message(net::weather, all_players);
}
