// An HTTP server on 127.0.0.1 at a port the system picks, served by a thread: each connection's
// request is read whole (head and Content-Length body), handed to the handler, and its answer
// sent before the connection closes. An empty answer sends nothing: the server holds the
// connection until the client hangs up (a silent server). The thread never waits without end:
// it stops when the server object goes.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class loopback_http {
 public:
  // The request (head and body as sent) to the whole answer (status line, headers, body).
  using handler = std::function<std::string(const std::string& request)>;
  explicit loopback_http(handler h);
  ~loopback_http();
  loopback_http(const loopback_http&) = delete;
  loopback_http& operator=(const loopback_http&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string address() const;
  // The requests so far (head and body), in order, and their request lines ("GET /x?y HTTP/1.1").
  std::vector<std::string> requests() const;
  std::vector<std::string> request_lines() const;

  // An answer of status 200 (or another) with a body.
  static std::string answer(const std::string& body, int status = 200, const std::string& type = "text/html");
  // The path and query of a request line.
  static std::string target(const std::string& request_line);

 private:
  void serve();
  void serve_one(int fd);
  handler handler_;
  int listen_fd_ = -1;
  int stop_fds_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
