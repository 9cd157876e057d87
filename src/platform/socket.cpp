/*
 * Wraps one IPv4 TCP descriptor, with -1 for closed, and turns system call results into values a
 * caller can poll. A listener comes from listen_on, accept_ready hands out its connections, and
 * send_some and discard_input work on those without waiting. A failed send or read leaves the
 * descriptor open, so closing it is left to the owner.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

void say(std::string* why, const char* step, int error) {
  if (why) *why = std::string(step) + ": " + std::strerror(error);
}

}  // namespace

tcp_socket& tcp_socket::operator=(tcp_socket&& other) noexcept {
  if (this != &other) {
    // The old descriptor would leak if it were overwritten unclosed; other then gets -1 so that
    // its destructor cannot close the one handed over.
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

tcp_socket tcp_socket::listen_on(int port, std::string* why) {
  if (port < 0 || port > 65535) {
    if (why) *why = "no such port";
    return {};
  }
  tcp_socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!s.is_open()) {
    say(why, "socket", errno);
    return s;
  }
  const int on = 1;
  ::setsockopt(s.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(s.fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    // The reason is read before close(), which may change errno.
    say(why, "bind", errno);
    s.close();
    return s;
  }
  if (::listen(s.fd_, 5) != 0) {
    say(why, "listen", errno);
    s.close();
  }
  return s;
}

tcp_socket tcp_socket::accept_ready(std::string* why) {
  if (!is_open()) return {};
  pollfd p{fd_, POLLIN, 0};
  // Poll returns 0 at once when nobody waits; that gives a closed socket with *why untouched,
  // unlike a failed accept.
  if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) return {};
  tcp_socket c(::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!c.is_open()) say(why, "accept", errno);
  return c;
}

long tcp_socket::send_some(const char* data, std::size_t size, std::string* why) {
  if (!is_open()) {
    if (why) *why = "not connected";
    return -1;
  }
  if (size == 0) return 0;
  for (;;) {
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    // The count may be less than size; the caller must offer the rest again.
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    say(why, "send", errno);
    return -1;
  }
}

void tcp_socket::set_send_buffer(int bytes) {
  if (is_open()) ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

bool tcp_socket::discard_input(std::string* why) {
  if (!is_open()) {
    if (why) *why = "not connected";
    return false;
  }
  char scratch[4096];
  // A bounded read: a peer that talks without end is read again at the next call.
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
    // Each read drops up to 4096 bytes, so one call takes at most 16 * 4096 = 65536.
    if (n > 0) continue;
    if (n == 0) {
      if (why) *why = "closed by the client";
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    say(why, "receive", errno);
    return false;
  }
  return true;
}

std::string tcp_socket::peer_name() const {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (!is_open() || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sin_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text)) return {};
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

int tcp_socket::local_port() const {
  if (!is_open()) return 0;
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

void tcp_socket::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second close harmless, such as the destructor's after an explicit one.
  fd_ = -1;
}

}  // namespace platform
