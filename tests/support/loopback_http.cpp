/*
 * Runs a small HTTP server on one thread, which takes connections one after another: serve()
 * accepts, serve_one() reads, records, calls the handler and sends. The waits for input go through
 * wait_readable(), which also watches a pipe that the destructor writes to. The recorded requests
 * are shared with the test's thread under mutex_; the port and descriptors are set before the
 * thread starts.
 */
#include "support/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <strings.h>
#include <utility>

namespace {

// The limit holds for an idle listener too: after 15 s without a connection serve() ends.
constexpr int wait_ms = 15000;

// Waits for `fd` to be readable; false when stopped or after the wait.
bool wait_readable(int fd, int stop_fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  if (::poll(fds, 2, wait_ms) <= 0) return false;
  // A stop wins over waiting data. Its byte is never read from the pipe, so each later wait sees
  // the stop as well. A hang-up or error counts as readable, and recv then reports it.
  return (fds[1].revents & POLLIN) == 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// The Content-Length of a request head, 0 without one.
std::size_t content_length(const std::string& head) {
  // The search begins after the first line break, which skips the request line. The name matches
  // in any case, and strtoul passes over the space before the number.
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    if (strncasecmp(head.c_str() + at, "Content-Length:", 15) == 0) return std::strtoul(head.c_str() + at + 15, nullptr, 10);
  }
  return 0;
}

}  // namespace

loopback_http::loopback_http(handler h) : handler_(std::move(h)) {
  if (::pipe(stop_fds_) != 0) throw std::runtime_error("pipe");
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listen_fd_, 8) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("loopback socket");
  port_ = ntohs(a.sin_port);
  // Started last: the thread uses the descriptors set above, and the listener already takes
  // connections when the constructor returns.
  thread_ = std::thread([this] { serve(); });
}

loopback_http::~loopback_http() {
  const char stop = 1;
  [[maybe_unused]] ssize_t n = ::write(stop_fds_[1], &stop, 1);
  // The thread must be gone before the descriptors are closed, or it could poll a number that has
  // been reused.
  thread_.join();
  ::close(listen_fd_);
  ::close(stop_fds_[0]);
  ::close(stop_fds_[1]);
}

std::string loopback_http::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> loopback_http::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<std::string> loopback_http::request_lines() const {
  std::vector<std::string> lines;
  for (const std::string& r : requests()) lines.push_back(r.substr(0, r.find("\r\n")));
  return lines;
}

std::string loopback_http::answer(const std::string& body, int status, const std::string& type) {
  return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") + "\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Takes what lies between the first and the last space: in "GET /x?y HTTP/1.1" these are at 3 and
// 8, giving the 4 characters "/x?y". With fewer than two spaces the result is empty.
std::string loopback_http::target(const std::string& line) {
  const std::size_t a = line.find(' ');
  const std::size_t b = line.rfind(' ');
  return a == std::string::npos || b <= a ? std::string() : line.substr(a + 1, b - a - 1);
}

void loopback_http::serve() {
  while (wait_readable(listen_fd_, stop_fds_[0])) {
    const int c = ::accept(listen_fd_, nullptr, nullptr);
    if (c < 0) continue;
    serve_one(c);
    ::close(c);
  }
}

void loopback_http::serve_one(int c) {
  std::string request;
  char buf[4096];
  std::size_t head_end = std::string::npos;
  while (wait_readable(c, stop_fds_[0])) {
    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<std::size_t>(n));
    // Searched in all the text so far, as the blank line may be split between two receives.
    if (head_end == std::string::npos) head_end = request.find("\r\n\r\n");
    // The 4 is the blank line's own length: a head ending at 60 with a body of 5 bytes is complete
    // at 69.
    if (head_end != std::string::npos && request.size() >= head_end + 4 + content_length(request.substr(0, head_end)))
      break;
  }
  if (head_end == std::string::npos) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the handler runs, so a client that has its answer finds its request here.
    // The lock is released by then, so the handler may call requests().
    requests_.push_back(request);
  }
  const std::string reply = handler_(request);
  if (reply.empty()) {
    // Nothing is sent: the client's time limit ends the exchange.
    while (wait_readable(c, stop_fds_[0]) && ::recv(c, buf, sizeof buf, 0) > 0) {
    }
    return;
  }
  std::size_t sent = 0;
  while (sent < reply.size()) {
    // One send may take only part of the reply. MSG_NOSIGNAL turns a client that has gone into an
    // error return, where SIGPIPE would end the test program.
    const ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
}
