// The one multiplayer session: a star of up to 24 players over ENet, one copy the host and every
// other copy a client connected to the host alone. The session owns one fixed buffer per message
// type, the player table, the own name and the session's flags; the world's side (filling the
// world messages before they leave, applying what arrives) is reached through `links`, which the
// program fills at start-up.
//
// Everything runs on the main thread. `service` runs once a frame and never waits; `close`
// drains the connection for at most three seconds. The tracker's announcements run on a thread
// of their own, so that a slow tracker never holds the frame.
//
// What arrives is outside input: a message is taken only at its type's exact size and with a
// payload its decoder accepts, else it is refused with a log line (at most one a minute per
// sender and type) and nothing else happens. The host knows a sender by its ENet peer, never by
// the header; a client takes the header's sender only inside its player table. Each table entry
// keeps its peer, so messages addressed to a player and the relay, which skips the sender, stay
// right when players leave.
#pragma once
#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/game_messages.h"
#include "net/tracker.h"
#include "net/upnp_manager.h"
#include "platform/background_task.h"

class vehicle;
struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetAddress;

class net_session {
 public:
  static constexpr int all_players = 99;
  static constexpr int peer_limit = 32;  // ENet peers of a host; connections past 24 players are refused
  static constexpr int channel_count = 2;
  static constexpr std::int32_t join_wait_ms = 5000;
  static constexpr int events_per_frame = 256;
  // ENet refuses a packet above this before it is put together (the largest message is the
  // vehicle list's 1256 bytes), and keeps at most this much of one peer's data waiting.
  static constexpr std::size_t largest_packet = 1536;
  static constexpr std::size_t waiting_data_limit = 64 * 1024;
  // A player's position, weather and route are applied at most this often: each sender's last
  // one waits for its turn. A weather message rebuilds the waves and the terrain's tiles.
  static constexpr std::int32_t state_interval_ms = 250;
  // The vehicle changes (the list, an added and a removed vehicle) that one player may make in a
  // second; one of each player's is applied a frame, the rest wait their frame. A client's change
  // past them is answered with the host's list all the same, up to this many more a second.
  static constexpr int vehicle_changes_per_second = 8;
  static constexpr int answered_refusals_per_second = 16;
  // A client waits this long at most for the host's answers to its vehicle changes (a host that
  // never answers would leave it waiting).
  static constexpr std::int32_t answer_wait_ms = 3000;
  // The weather this copy tells everyone of (a slider dragged sends it every frame): at most one
  // message this often, the last value always going out.
  static constexpr std::int32_t weather_send_interval_ms = 250;

  net_session();
  // Frees what ENet holds without a word to the peers: the program closes its session first.
  ~net_session();
  net_session(const net_session&) = delete;
  net_session& operator=(const net_session&) = delete;

  // ---- lifecycle
  // Clears every buffer and the player table and points the vehicles' state records at this
  // session; then ENet is started, and with auto_forward the router is searched for in the
  // background. False (logged) when ENet can't start.
  bool start_enet();
  // Opens a session as host on `port`, or as a client joining `remote_address`:`port`. A
  // session that was open is closed first. False (said in the log or on the status line) when
  // it could not be opened; the caller then closes. A client given a host name rather than a
  // dotted address has it looked up off the frame: the join goes on in service() once the
  // address is known, within the join's wait.
  bool open(bool host, const char* player_name, const char* remote_address, const char* port);
  // The host tells everyone it closes, a client leaves; then the connection is drained until a
  // second passes without an event or three seconds in all, ENet is let go and the players'
  // vehicles are driven here again. Nothing when no session is active.
  void close();
  // Once a frame: the join's deadline, then every pending ENet event (up to 256), then what the
  // events made to leave is sent. Never waits.
  void service();
  // At program exit: close, then wait for the tracker to take the end of a published session
  // (its time limits bound the wait).
  void shut_down();
  // The port the ENet host is bound to (0 when none).
  std::uint16_t bound_port() const;

  // ---- messages
  // The buffer of a message type (its whole message_size bytes, the header word first); empty
  // for a type without one.
  std::span<std::uint8_t> buffer(int type);
  // Sends the type's buffer under the header (type, 0): to player `destination`, or to every
  // player at 99 (a client sends everything to the host). The vehicle state, ping and pong
  // travel unreliably, the rest reliably; the closing message is flushed at once. Before it
  // leaves a ping stores the ping time, the hello takes the own name and the player table the
  // session's table. False when nothing left: no session, not connected, nobody to send to.
  bool send_message(int type, int destination);
  // A world message filled from the scene (through links) and sent; the others as they stand.
  void send_game_message(int type, int destination);
  // A vehicle's replay record to every player as a vehicle state message, under the vehicle's
  // index in the scene.
  void send_vehicle_state(const vehicle& v, const replay_record& r);
  // Host only: the received message in its type's buffer goes on, under its sender's index, to
  // every other player (the types the host relays; others go nowhere).
  void relay_message(std::uint32_t header, int sender);
  // One received message, handled (the packet stays the caller's).
  void dispatch_message(const _ENetEvent& event);
  // Logs a refused message, at most once a minute for each sender and type.
  void refuse(int sender, int type, const char* why);

  // ---- this computer, the tracker and the router
  // This computer's IPv4 address as dotted text (see platform/system.h).
  static std::string get_local_ip();
  // The announcement of a hosted, published session while it is connected ("?Start" with `port`,
  // or "no_port" for null), else its withdrawal ("?End") when it was announced; on the tracker
  // thread. Nothing (and true) for a client or without use_tracker. False when the query could
  // not be made; a tracker that fails it is logged when its answer comes.
  bool update_tracker(const char* port);
  // The listing of the tracker at tracker_url, read whole up to 256 KiB. False when the tracker
  // could not be reached, did not answer in time, answered with an HTTP error or with nothing.
  // Waits for the tracker: a window runs net::tracker_listing_job in the background instead.
  bool fetch_tracker_list(std::string& listing);
  // Router work off the frame: `op` runs on the session's UPnP manager on a thread of its own,
  // and the manager comes back, with what the work changed, at the next service or
  // take_router_answer. Meanwhile `upnp` is a stand-in that knows only the gateway address.
  // False when router work is running already.
  bool start_router_work(std::function<bool(upnp_manager&)> op);
  bool router_busy() const { return upnp_search_.pending(); }
  // Finished router work taken back; true when some came back now.
  bool take_router_answer();

  // ---- the session's record
  upnp_manager upnp;
  std::string tracker_url;
  char own_name[net::player_name_size] = {};
  bool active = false;     // ENet is started and a session opened
  bool connected = false;  // the host has its ENet host, or the host accepted this client
  bool is_host = true;
  bool use_tracker = false;   // "Publish IP"
  bool auto_forward = false;  // search for the router when hosting
  std::int32_t ping_time = 0, join_deadline = 0;
  int own_index = 0;
  int player_count = 0;
  net::player_entry players[net::max_players];
  net::refusal_gate refusals;

  // ---- what the session reaches outside the network layer; the program fills `links`, the
  // constructor points `feedback` at the world context (tests put their own)
  struct world_links {
    // Fills the payload of a world message (11 to 15) from the scene and sends it.
    std::function<void(int type, int destination)> send_game_message;
    // Applies a received message of types 10 to 16 or 20 to 23 from player `sender`; false when
    // it was not applied (refused): the host relays only what was applied.
    std::function<bool(std::uint32_t header, int sender)> receive_game_message;
    // A received vehicle state from player `sender`; false when it was refused.
    std::function<bool(int sender)> on_vehicle_state;
    // The vehicles that player `player` drives are driven here again.
    std::function<void(int player)> release_player_vehicles;
  } links;
  struct session_feedback {
    std::function<void(const std::string& text)> status;  // the status line
    std::function<void(int index)> sound;                // a scene sound, once
    std::function<std::int32_t()> clock;                 // the frame's millisecond clock
  } feedback;
  // Where a message leaves instead of ENet, when set (tests take the messages here).
  std::function<void(std::span<const std::uint8_t> message, int destination, bool reliable)> transmit;

  // The host's list decides every copy's vehicles. A client's own additions and removals, made
  // before the host heard of them, are each answered with the host's list: the answers still to
  // come (a list that comes while more are due is passed over; meanwhile the slots this copy
  // names are not the host's), and the serials of the vehicles it added and told the host of
  // since the last answer it took.
  int answers_awaited = 0;
  std::int32_t last_change_sent_ms = 0;
  std::vector<std::uint32_t> announced_vehicles;
  // The vehicle (its serial) aboard which the user was last told who drives it, and that driver.
  std::uint32_t ride_told_vehicle = 0;
  std::int32_t ride_told_driver = 0;

  // ---- times and limits the program keeps as they are (tests change them)
  std::uint32_t peer_timeout_ms = 8000;  // a peer silent this long is dropped; 0: ENet's own
  int peers_per_address = 4;             // connections a host takes from one IPv4 address
  std::int32_t close_quiet_ms = 1000, close_limit_ms = 3000;
  net::tracker_limits tracker_limits;
  // A host name to its IPv4 address (network order), on a thread of its own; ENet's resolver
  // when empty. Tests put their own.
  std::function<bool(const std::string& name, std::uint32_t& address)> resolve_host;

 private:
  struct name_lookup;  // shared with the thread that resolves
  void on_connect(_ENetPeer* peer);
  void on_disconnect(_ENetPeer* peer);
  // The session ends for a client whose host is gone.
  void host_lost();
  void join_timed_out();
  void drain();
  // The ENet host destroyed (its peers reset without a word) and ENet let go.
  void release_enet();
  void forget_players();
  int index_of(const _ENetPeer* peer) const;
  void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Said on the status line and written to the log.
  void tell(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void say_v(bool logged, const char* format, std::va_list args);
  // A checked message of a world kind: handed to the world and relayed now, or held for its turn.
  void take(std::uint32_t header, int sender, net::bytes message);
  // The message copied into its type's buffer, handed to the world, relayed.
  void deliver(std::uint32_t header, int sender, net::bytes message);
  // Once a frame after the events: the held messages whose turn has come, and a held weather send.
  void deliver_held();
  void sound(int index);
  std::int32_t now() const;
  void take_background_answers();
  // A peer that stays silent is dropped within peer_timeout_ms.
  void time_out(_ENetPeer* peer) const;
  // The client's connection to the host at `address`; false (said) when ENet has no peer for it.
  bool connect_to_host(const _ENetAddress& address);
  // A finished host-name lookup: the join goes on, or ends.
  void take_name_lookup();

  std::array<std::vector<std::uint8_t>, net::session_closing + 1> buffers_;
  // What each sender's messages wait for: the last position, weather and route, each applied at
  // most once a state_interval_ms; the vehicle changes of the current second, one a frame.
  struct sender_queue {
    struct held {
      std::vector<std::uint8_t> message;
      std::uint64_t arrival = 0;  // the order in which the session took it
    };
    struct held_state : held {
      std::int32_t applied_ms = 0;
      bool applied = false;
    } states[3];  // position, weather, route; an empty message: none waiting
    std::vector<held> changes;
    std::int32_t second_start_ms = 0;
    int changes_this_second = 0, answered_this_second = 0;
  };
  std::array<sender_queue, net::max_players> queues_;
  std::uint64_t arrivals_ = 0;
  bool weather_send_held_ = false;
  std::int32_t weather_sent_ms_ = 0;
  bool weather_sent_ = false;
  _ENetHost* host_ = nullptr;
  _ENetPeer* server_ = nullptr;  // a client's connection to the host
  _ENetPeer* peers_[net::max_players] = {};  // the host's peer of each table entry (entry 0 is itself)
  bool enet_started_ = false;
  bool announced_ = false;  // the tracker was told of this session's start
  std::string announced_url_;
  net::tracker_queries tracker_;
  platform::background_task upnp_search_;
  std::shared_ptr<upnp_manager> upnp_found_;
  // The running lookup of a client's host name; dropped (the thread finishes alone) when the
  // session closes before it answers.
  std::shared_ptr<name_lookup> lookup_;
  std::string lookup_name_;
  std::uint16_t lookup_port_ = 0;
};

// The program's session (program/globals.cpp).
extern net_session g_net_session;
