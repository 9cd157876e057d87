// The session's record and its sending gate; the transport fills `transmit` when it comes.
#include "net/net_session.h"

#include <algorithm>

#include "platform/byte_order.h"
#include "vehicle/vehicle.h"

net_session::net_session() {
  for (int type = 0; type < static_cast<int>(buffers_.size()); ++type) buffers_[type].assign(net::message_size(type), 0);
}

void net_session::start() {
  for (auto& b : buffers_) std::fill(b.begin(), b.end(), 0);
  player_count = 0;
  std::fill(std::begin(players), std::end(players), net::player_entry{});
  vehicle::state_message_sender = [this](const vehicle& v, const replay_record& r) { send_vehicle_state(v, r); };
}

std::span<std::uint8_t> net_session::buffer(int type) {
  if (type < 0 || type >= static_cast<int>(buffers_.size())) return {};
  return buffers_[type];
}

bool net_session::send_message(int type, int destination) {
  const std::span<std::uint8_t> b = buffer(type);
  if (!active || !connected || !transmit || b.empty()) return false;
  platform::store_le32(b.data(), net::make_header(type, own_index));
  transmit(b, destination, type != net::vehicle_state);
  return true;
}

void net_session::send_vehicle_state(const vehicle& v, const replay_record& r) {
  if (!active || !connected) return;
  net::encode_vehicle_state(v.vehicle_index, r, buffer(net::vehicle_state));
  send_message(net::vehicle_state, all_players);
}
