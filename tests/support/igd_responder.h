// A home router's UPnP face on 127.0.0.1, for the port-forwarding tests: the root description of
// an Internet gateway device at description_url() and the SOAP actions of its IP connection
// service that a UPnP client sends (external address, add, delete and list port mappings). It
// is reached by the address of its description, so no search leaves the computer.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_http.h"

class igd_responder {
 public:
  struct mapping {
    std::string external_port, protocol, internal_port, internal_client, enabled, description;
  };

  igd_responder();
  std::string description_url() const { return server_.address() + "/rootDesc.xml"; }
  static constexpr const char* external_ip = "203.0.113.7";
  std::vector<mapping> mappings() const;
  // The SOAP actions received, in order.
  std::vector<std::string> actions() const;

 private:
  std::string answer(const std::string& request);
  std::string soap(const std::string& action, const std::string& body);
  mutable std::mutex mutex_;
  std::vector<mapping> mappings_;
  std::vector<std::string> actions_;
  loopback_http server_;
};
