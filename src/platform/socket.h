// TCP over POSIX sockets, as the NMEA output serves one navigation program: a listener on every
// local address, the connections it accepts, and sends that never wait.
//
// Rules held here once:
// - nothing blocks: accept looks with a zero time-out poll, accepted connections are
//   non-blocking, and a send takes only what the connection takes now;
// - a peer that hung up makes a send fail, never raises SIGPIPE (which would end the program);
// - a closed listener's port can be listened on again at once (SO_REUSEADDR), even while the
//   connections of the last run linger in TIME_WAIT.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// A socket: a listener or a connection. Moves, never copies; closes itself.
class tcp_socket {
 public:
  tcp_socket() = default;
  ~tcp_socket() { close(); }
  tcp_socket(tcp_socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  tcp_socket& operator=(tcp_socket&& other) noexcept;
  tcp_socket(const tcp_socket&) = delete;
  tcp_socket& operator=(const tcp_socket&) = delete;

  // A listener on every local address at `port` (0: one the system picks), backlog 5. Closed on
  // failure, with the step and the system's reason in *why ("bind: Address already in use").
  static tcp_socket listen_on(int port, std::string* why = nullptr);

  // A connection waiting on this listener, accepted when one is waiting now; a closed socket
  // when none is (or the accept failed: *why then says so).
  tcp_socket accept_ready(std::string* why = nullptr);

  // Sends what the connection takes now of `size` bytes: the count sent (0 when it takes nothing
  // now), or -1 when the connection failed (the peer hung up or reset it; *why says how).
  long send_some(const char* data, std::size_t size, std::string* why = nullptr);

  // How much the system keeps of what a connection sent that its peer has not taken (the system
  // doubles it); a small amount lets the sender see soon that the peer stopped reading.
  void set_send_buffer(int bytes);

  // Takes and drops what the peer of a connection sent (an output's clients have nothing to
  // say); false when the peer hung up or the connection failed (*why says how).
  bool discard_input(std::string* why = nullptr);

  // The local port (0 when closed): what a listener on port 0 was given.
  int local_port() const;
  // The peer of a connection as "a.b.c.d:port"; empty when it has none.
  std::string peer_name() const;

  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  explicit tcp_socket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
