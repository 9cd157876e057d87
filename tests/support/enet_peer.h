// Bare ENet hosts of the test's own on 127.0.0.1, to stand for a foreign copy of the program: a
// client that connects to a session's host, or a host that a session's client joins. They send
// any bytes, keep what arrives, and can vanish without a word. Test loops pump them together
// with the sessions until a condition holds or a deadline passes; nothing sleeps.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

class enet_peer {
 public:
  // A client host connecting to 127.0.0.1:`port`.
  static enet_peer client_of(std::uint16_t port);
  // A host listening on 127.0.0.1 at a port the system picks.
  static enet_peer host();
  enet_peer(enet_peer&& other) noexcept;
  enet_peer& operator=(enet_peer&&) = delete;
  ~enet_peer();

  std::uint16_t port() const;
  // Takes every pending event; messages are kept in `received`.
  void pump();
  // Sends bytes on channel 0 to the peer (the host's last connected peer).
  void send(std::span<const std::uint8_t> bytes, bool reliable = true);
  void send(std::initializer_list<std::uint8_t> bytes, bool reliable = true);
  // Gone without a word: the other side learns of it only by its silence.
  void vanish();
  // Gone with a word: the other side learns of it at once.
  void leave();

  bool connected = false, disconnected = false;
  std::vector<std::vector<std::uint8_t>> received;

 private:
  enet_peer() = default;
  _ENetHost* host_ = nullptr;
  _ENetPeer* peer_ = nullptr;
};

// Runs the pumps until `done` holds (true) or `ms` of real time pass (false).
bool poll_until(const std::function<bool()>& done, const std::function<void()>& pump, int ms = 5000);

// A UDP port on 127.0.0.1 that nothing listens on now.
std::uint16_t closed_udp_port();
