// The home router's port forwarding as a hosted session needs it: the Internet gateway device
// found on the local network (or named by the address of its description), its properties as
// eighteen texts, its port mappings, and the session's port forwarded or no longer forwarded.
// The program forwards a port as a pair of mappings, UDP and TCP, from the same external port to
// the same port of this computer, described "Rovance".
//
// Each operation waits for the router (a search takes two seconds): run it off the frame. The
// manager's record changes only when an operation succeeded.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/upnp.h"

// One mapping as the router window lists it.
struct upnp_port_mapping {
  std::string external_ip, external_port, internal_port, protocol, internal_client;
  std::string enabled;  // "Yes" or "No"
  std::string description;
};

// The gateway device's properties, as the router window shows them.
struct upnp_device_info {
  enum text : int {
    children,  // "No: Zero children", "Yes: One child" or "Yes: %d children"
    description,
    friendly_name,
    has_children,  // "Yes" or "No"
    is_root,       // "Yes" or "No"
    manufacturer,
    manufacturer_url,
    model_name,
    model_number,
    model_url,
    parent,  // the parent's friendly name, or "This is a topmost device"
    presentation_url,
    root,  // the root device's friendly name, or "This is a topmost device"
    serial_number,
    services,  // "No: Zero services", "Yes: One service" or "Yes: %d services"
    type,
    unique_name,
    upc,
    text_count
  };
  std::array<std::string, text_count> texts;
};

class upnp_manager {
 public:
  static constexpr const char* mapping_description = "Rovance";
  static constexpr int search_wait_ms = 2000;
  static constexpr int max_mappings = 256;
  static constexpr std::size_t max_description_bytes = 64 * 1024;
  static constexpr std::size_t max_text_length = 255;

  // Searches for the gateway (or opens the one at gateway_url): 1 when a gateway answered, and
  // then found is set, the internal address is this computer's address on the router's side and
  // the device record is read anew; else 0 and nothing changes.
  int discover_gateway();
  // The eighteen texts of the root device of a description (at most its first 64 KiB are read).
  // The device read is the root itself: it has no parent and is its own root.
  static void read_device_info(std::string_view root_description, upnp_device_info& out);
  // The router's external address and its mappings (at most 256): 1 and listed set when the
  // router answered; else 0 and the list stays as it was.
  int list_port_mappings();
  // One mapping of `external_port` to the same computer's `internal_port` ("UDP" or "TCP"); 1
  // when the router took it. Ports are decimal numbers 1 to 65535.
  int add_port_mapping(const std::string& external_port, const std::string& protocol,
                       const std::string& internal_port, const std::string& description);
  // 1 when the router removed it; 0 when it had no such mapping or did not answer.
  int remove_port_mapping(const std::string& external_port, const std::string& protocol);
  // The program's pair: the UDP and the TCP mapping of a port; 1 when both were made (removed).
  int forward_port(const std::string& port);
  int remove_forwarding(const std::string& port);

  bool found = false;   // a gateway answered
  bool listed = false;  // the mappings were listed
  std::string external_address, internal_address;
  std::vector<upnp_port_mapping> mappings;
  upnp_device_info device;
  // When set, the gateway is the one whose root description lies at this address and no search
  // is made (a router that answers no search).
  std::string gateway_url;

 private:
  platform::upnp_gateway gateway_;
};
