// One HTTP exchange on 127.0.0.1 at a port the system picks (a loopback_http that answers every
// request with the same reply): the request is read whole, then the reply is sent and the
// connection closed. A silent server sends nothing and waits for the client to hang up.
#pragma once
#include <string>

#include "support/loopback_http.h"

class loopback_server {
 public:
  explicit loopback_server(std::string reply, bool silent = false);

  int port() const { return http_.port(); }
  // "http://127.0.0.1:<port>"
  std::string address() const { return http_.address(); }
  // What the client sent (its first request).
  std::string request() const;

 private:
  loopback_http http_;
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
