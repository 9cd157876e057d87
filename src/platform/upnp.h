// The home router's port forwarding over UPnP (miniupnpc): an Internet gateway device found on the
// local network, or named by the address of its description, and its external address, port
// mappings, and new or removed mappings. Every call waits for the router (a search for up to
// its wait, a request for up to a few seconds): callers keep these calls off the frame.
#pragma once
#include <memory>
#include <string>

namespace platform {

// One port mapping as the gateway lists it.
struct upnp_mapping {
  std::string external_port, internal_client, internal_port, protocol, description, enabled, remote_host, lease;
};

class upnp_gateway {
 public:
  upnp_gateway();
  ~upnp_gateway();
  upnp_gateway(upnp_gateway&&) noexcept;
  upnp_gateway& operator=(upnp_gateway&&) noexcept;

  // Searches the local network (multicast) for an Internet gateway device, taking answers for
  // `wait_ms`. True when a gateway answered; a UPnP device that is no gateway does not count.
  bool discover(int wait_ms);
  // The gateway whose root description lies at `url`, without a search. True when the
  // description could be read and names a connection service that maps ports.
  bool open(const std::string& url);
  bool found() const;
  // This computer's address on the gateway's side, as the connection to it showed.
  const std::string& lan_address() const;
  const std::string& description_url() const;

  bool external_address(std::string& out) const;
  // The mapping at `index` of the gateway's list: `end` past the list's end (or any other
  // refusal of the gateway), `failed` when it did not answer.
  enum class entry { taken, end, failed };
  entry mapping(int index, upnp_mapping& out) const;
  // A mapping of `external_port` to `internal_client`:`internal_port` for the protocol ("UDP" or
  // "TCP"), enabled and without a lease time.
  bool add_mapping(const std::string& external_port, const std::string& internal_port,
                   const std::string& internal_client, const std::string& protocol,
                   const std::string& description) const;
  bool remove_mapping(const std::string& external_port, const std::string& protocol) const;

 private:
  struct state;
  std::unique_ptr<state> s_;
};

}  // namespace platform
