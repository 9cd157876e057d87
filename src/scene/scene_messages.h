// The world's side of the game messages: the payloads of the world messages filled from the live
// scene before the session sends them, and every received payload applied to the scene. Nothing
// received is applied while the program is idle (minimised or closing), and a refused message
// leaves the scene as it was with one log line a minute per sender and type.
#pragma once
#include <cstdint>

#include "net/game_messages.h"

class scene;
class net_session;

namespace scene_messages {

// Fills the buffer of type 11 (the camera's place), 12 (the weather, sea and time), 13 (the
// route), 14 (every vehicle) or 15 (the last vehicle added; with none the buffer keeps what it
// held) from the scene; other types are left as their buffers stand.
void fill(scene& s, net_session& n, int type);
// Fills the type and sends it to player `destination` (99 all); false when nothing left.
bool send(scene& s, net_session& n, int type, int destination);
// The message of the header's type, which the session copied into its buffer, applied to the
// scene. `sender` is the sender's player index as the session resolved it. False when it was not
// applied (refused, or passed over): the host relays only what it applied.
//
// The host's list decides the vehicles of every copy, and the host decides who drives each: the
// first user to take it. A player's state or removal of a vehicle someone else drives there is
// refused by the host; a client follows what the host passes on, also for the vehicle its user
// is aboard (the user is told and rides along until taking another).
bool receive(scene& s, net_session& n, std::uint32_t header, int sender);
// A received vehicle state for the vehicle it names, from the sender's table entry; false when
// refused.
bool on_vehicle_state(scene& s, net_session& n, const net::player_entry& player, int sender);
// The vehicles the player of table entry `player` drives are driven here again.
void release_player_vehicles(scene& s, const net_session& n, int player);

}  // namespace scene_messages
