/*
 * Gives loopback_http a handler with a fixed reply, or an empty one for silence, and swaps
 * no_proxy for an object's lifetime.
 */
#include "support/loopback_server.h"

#include <cstdlib>
#include <utility>

loopback_server::loopback_server(std::string reply, bool silent)
    : http_([reply = std::move(reply), silent](const std::string&) { return silent ? std::string() : reply; }) {}

std::string loopback_server::request() const {
  const auto all = http_.requests();
  return all.empty() ? std::string() : all.front();
}

no_proxy_for_loopback::no_proxy_for_loopback() {
  // The value is copied because setenv may invalidate getenv's pointer; had_ tells an empty value
  // from an unset one.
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
