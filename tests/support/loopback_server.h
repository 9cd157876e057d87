// One HTTP exchange on 127.0.0.1 at a port the system picks, served by a thread: the request is
// read up to its blank line, then the reply is sent and the connection closed. A silent server
// sends nothing and waits for the client to hang up. The thread never waits without end: it
// stops when the server object goes, or after ten seconds without a client.
#pragma once
#include <mutex>
#include <string>
#include <thread>

class loopback_server {
 public:
  explicit loopback_server(std::string reply, bool silent = false);
  ~loopback_server();
  loopback_server(const loopback_server&) = delete;
  loopback_server& operator=(const loopback_server&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string address() const;
  // What the client sent so far.
  std::string request() const;

 private:
  void serve();
  std::string reply_;
  bool silent_;
  int listen_fd_ = -1;
  int stop_fds_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::string request_;
  std::thread thread_;
};

// Sets no_proxy to 127.0.0.1 while it lives, so that a proxy set for the machine does not take
// the loopback requests.
class no_proxy_for_loopback {
 public:
  no_proxy_for_loopback();
  ~no_proxy_for_loopback();
  no_proxy_for_loopback(const no_proxy_for_loopback&) = delete;
  no_proxy_for_loopback& operator=(const no_proxy_for_loopback&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};
