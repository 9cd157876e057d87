#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

constexpr int wait_ms = 10000;

// Waits for `fd` to be readable; false when stopped or after the wait.
bool wait_readable(int fd, int stop_fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  if (::poll(fds, 2, wait_ms) <= 0) return false;
  return (fds[1].revents & POLLIN) == 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace

loopback_server::loopback_server(std::string reply, bool silent) : reply_(std::move(reply)), silent_(silent) {
  if (::pipe(stop_fds_) != 0) throw std::runtime_error("pipe");
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_fd_, 1) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("loopback socket");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve(); });
}

loopback_server::~loopback_server() {
  const char stop = 1;
  [[maybe_unused]] ssize_t n = ::write(stop_fds_[1], &stop, 1);
  thread_.join();
  ::close(listen_fd_);
  ::close(stop_fds_[0]);
  ::close(stop_fds_[1]);
}

std::string loopback_server::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string loopback_server::request() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_;
}

void loopback_server::serve() {
  if (!wait_readable(listen_fd_, stop_fds_[0])) return;
  const int c = ::accept(listen_fd_, nullptr, nullptr);
  if (c < 0) return;
  char buf[1024];
  bool whole = false;
  while (!whole && wait_readable(c, stop_fds_[0])) {
    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) break;
    std::lock_guard<std::mutex> lock(mutex_);
    request_.append(buf, static_cast<std::size_t>(n));
    whole = request_.find("\r\n\r\n") != std::string::npos;
  }
  if (whole && silent_) {
    // Nothing is sent: the client's time limit ends the exchange.
    while (wait_readable(c, stop_fds_[0]) && ::recv(c, buf, sizeof buf, 0) > 0) {
    }
  } else if (whole) {
    std::size_t sent = 0;
    while (sent < reply_.size()) {
      const ssize_t n = ::send(c, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;  // the client took what it wanted and hung up
      sent += static_cast<std::size_t>(n);
    }
  }
  ::close(c);
}

no_proxy_for_loopback::no_proxy_for_loopback() {
  if (const char* v = std::getenv("no_proxy")) {
    had_ = true;
    saved_ = v;
  }
  ::setenv("no_proxy", "127.0.0.1", 1);
}

no_proxy_for_loopback::~no_proxy_for_loopback() {
  if (had_)
    ::setenv("no_proxy", saved_.c_str(), 1);
  else
    ::unsetenv("no_proxy");
}
