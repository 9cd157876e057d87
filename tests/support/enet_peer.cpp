/*
 * Wraps one ENet host, and the peer it talks to, for use from a test's own loop. Nothing runs in
 * the background: connecting and receiving advance only when pump is called, which poll_until does
 * repeatedly. The object owns the ENet host, and once that is gone the other calls do nothing.
 */
#include "support/enet_peer.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

ENetAddress loopback(std::uint16_t port) {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = port;
  return a;
}

}  // namespace

// Returns before the connection stands: pump must run until `connected` is set, and messages sent
// earlier are dropped. If a step throws, the destructor of `p` frees the host.
enet_peer enet_peer::client_of(std::uint16_t port) {
  if (enet_initialize() != 0) throw std::runtime_error("enet");
  enet_peer p;
  p.host_ = enet_host_create(nullptr, 1, 2, 0, 0);
  if (!p.host_) throw std::runtime_error("enet client host");
  const ENetAddress a = loopback(port);
  p.peer_ = enet_host_connect(p.host_, &a, 2, 0);
  if (!p.peer_) throw std::runtime_error("enet connect");
  return p;
}

enet_peer enet_peer::host() {
  if (enet_initialize() != 0) throw std::runtime_error("enet");
  enet_peer p;
  const ENetAddress a = loopback(0);
  p.host_ = enet_host_create(&a, 4, 2, 0, 0);
  if (!p.host_) throw std::runtime_error("enet host");
  return p;
}

// The source gives up its pointers, or both destructors would destroy the same host.
enet_peer::enet_peer(enet_peer&& o) noexcept
    : connected(o.connected), disconnected(o.disconnected), received(std::move(o.received)), host_(o.host_),
      peer_(o.peer_) {
  o.host_ = nullptr;
  o.peer_ = nullptr;
}

enet_peer::~enet_peer() {
  if (host_) enet_host_destroy(host_);
}

std::uint16_t enet_peer::port() const { return host_ ? host_->address.port : 0; }

void enet_peer::pump() {
  if (!host_) return;
  ENetEvent e;
  // A timeout of 0 takes what is there without waiting.
  while (enet_host_service(host_, &e, 0) > 0) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        connected = true;
        peer_ = e.peer;
        break;
      case ENET_EVENT_TYPE_DISCONNECT: disconnected = true; break;
      case ENET_EVENT_TYPE_RECEIVE:
        // The bytes are copied because the packet belongs to the receiver, who must destroy it.
        received.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        break;
      default: break;
    }
  }
}

void enet_peer::send(std::span<const std::uint8_t> bytes, bool reliable) {
  if (!host_ || !peer_) return;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet takes the packet over only when the send succeeds; otherwise it is still ours to free.
  if (enet_peer_send(peer_, 0, p) < 0) enet_packet_destroy(p);
  enet_host_flush(host_);
}

void enet_peer::send(std::initializer_list<std::uint8_t> bytes, bool reliable) {
  send(std::span<const std::uint8_t>(bytes.begin(), bytes.size()), reliable);
}

void enet_peer::leave() {
  if (host_ && peer_) {
    // This sends the notice without waiting for an answer, so the host can be destroyed right
    // after.
    enet_peer_disconnect_now(peer_, 0);
    enet_host_flush(host_);
  }
  vanish();
}

void enet_peer::vanish() {
  if (host_) enet_host_destroy(host_);
  host_ = nullptr;
  peer_ = nullptr;
}

bool poll_until(const std::function<bool()>& done, const std::function<void()>& pump, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pump();
    // Checked after the pump and before the deadline, so even with `ms` at 0 one full round runs.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
}

// Binding to port 0 makes the system choose a free port, getsockname reads it back, and closing
// the socket leaves it unused.
std::uint16_t closed_udp_port() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("udp socket");
  ::close(fd);
  return ntohs(a.sin_port);
}
