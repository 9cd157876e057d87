/*
 * Opens IPv4 TCP sockets on loopback and gathers what a server sends into `text`. The two timed
 * reads loop over read() in slices of 20 ms and look at the deadline between slices. A descriptor
 * of -1 marks an unconnected client: a failed connect, close() and reset() all end there, and
 * read() and read_some() then return false at once.
 */
#include "support/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

// Reads back the port that bind chose when asked for port 0; a result of 0 means failure.
int bound_port(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  return ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? ntohs(a.sin_port) : 0;
}

}  // namespace

// The socket is closed before the port is returned, so nothing reserves the number: another
// process may take it first.
int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a = loopback(0);
  int port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) port = bound_port(fd);
  ::close(fd);
  return port;
}

loopback_listener::loopback_listener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(0);
  // The first step that fails leaves port_ at 0. Connections are never accepted here.
  if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0)
    port_ = bound_port(fd_);
}

loopback_listener::~loopback_listener() {
  if (fd_ >= 0) ::close(fd_);
}

loopback_client::loopback_client(int port, int receive_buffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // TCP settles window scaling in the handshake, so the size has to be set before connect.
  if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in a = loopback(port);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) close();
}

loopback_client::~loopback_client() { close(); }

void loopback_client::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void loopback_client::reset() {
  if (fd_ < 0) return;
  // Linger on with a time of 0 makes close drop unsent data and send RST instead of FIN.
  const linger now{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  close();
}

bool loopback_client::read(int wait_ms) {
  if (fd_ < 0) return false;
  char buffer[65536];
  // Only the first poll waits; the later ones drain what has already come in.
  for (int wait = wait_ms;; wait = 0) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return true;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return false;
  }
}

bool loopback_client::read_some(std::size_t bytes) {
  if (fd_ < 0) return false;
  std::string buffer(bytes, '\0');
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer.data(), bytes, MSG_DONTWAIT);
    if (n > 0) {
      text.append(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means that nothing has arrived yet, which leaves the connection open.
    return n < 0 && errno == EAGAIN;
  }
}

bool loopback_client::read_until(const std::function<bool(const std::string&)>& done,
                                 std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // `done` is asked before reading, so text from earlier reads can satisfy it without a wait.
  while (!done(text) && std::chrono::steady_clock::now() < end)
    if (!read(20)) break;
  // Asked again, as the last read may have brought the missing text together with the close.
  return done(text);
}

bool loopback_client::read_until_closed(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end)
    if (!read(20)) return true;
  return false;
}

std::unique_ptr<loopback_client> connect_when_listening(int port, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto c = std::make_unique<loopback_client>(port);
    // The deadline is checked after the attempt, so a limit of 0 still tries once.
    if (c->connected() || std::chrono::steady_clock::now() >= end) return c;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}
