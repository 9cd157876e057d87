// The one multiplayer session: its flags, the own player, one fixed buffer per message type, the
// player table and the hook through which a message leaves. The transport (ENet) is not part of
// the program yet: until something installs `transmit` nothing leaves, and a session that was
// never connected sends nothing at all.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "net/game_messages.h"

class vehicle;

class net_session {
 public:
  static constexpr int all_players = 99;

  net_session();

  // A session starts: every buffer and the player table are cleared, and the vehicles' state
  // records go out through this session from now on.
  void start();
  // The buffer of a message type (its whole message_size bytes, the header word first); empty for
  // a type without one.
  std::span<std::uint8_t> buffer(int type);
  // Writes the header (the type, the own index) and hands the type's buffer to `transmit`: to
  // player `destination`, or to all at 99; the vehicle state unreliably, the rest reliably. False
  // when nothing left: the session is not active or connected, there is no transport, or the
  // type has no buffer.
  bool send_message(int type, int destination);
  // A vehicle's replay record to every player as a vehicle state message, under the vehicle's
  // index in the scene.
  void send_vehicle_state(const vehicle& v, const replay_record& r);

  bool active = false, connected = false, is_host = false;
  char own_name[net::player_name_size] = {};
  int own_index = 0;
  int player_count = 0;
  net::player_entry players[net::max_players];
  // Where a message leaves: the bytes, the destination and whether it must arrive.
  std::function<void(std::span<const std::uint8_t> message, int destination, bool reliable)> transmit;
  // Refusals of received messages are logged at most once a minute per sender and type.
  net::refusal_gate refusals;

 private:
  std::array<std::vector<std::uint8_t>, net::session_closing + 1> buffers_;
};

// The program's session (program/globals.cpp).
extern net_session g_net_session;
