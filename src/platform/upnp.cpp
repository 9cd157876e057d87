/*
 * Finds a gateway, by search or by the address of its description, and sends it port mapping
 * requests through miniupnpc. discover and open both drop the gateway held before; on success they
 * fill the state with the control address and service type that the later requests pass to the
 * library. Until one of them has succeeded, and again after a failure, found is false and the
 * requests fail at once without asking the network.
 */
#include "platform/upnp.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <cstdio>
#include <cstring>

namespace platform {

// What is held of the gateway. found also marks ownership: forget frees the library's strings in
// urls only while it is true and then clears it, so calling forget twice frees them once.
struct upnp_gateway::state {
  UPNPUrls urls{};
  IGDdatas data{};
  bool found = false;
  std::string lan, description_url;

  ~state() { forget(); }
  void forget() {
    if (found) FreeUPNPUrls(&urls);
    urls = UPNPUrls{};
    data = IGDdatas{};
    found = false;
    lan.clear();
    description_url.clear();
  }
  // The connection service that maps ports, and its control address.
  bool usable() const { return urls.controlURL && urls.controlURL[0] && data.first.servicetype[0]; }
  const char* control() const { return urls.controlURL; }
  const char* service() const { return data.first.servicetype; }
};

upnp_gateway::upnp_gateway() : s_(std::make_unique<state>()) {}
upnp_gateway::~upnp_gateway() = default;
// A move hands over the state and leaves the source without one, so a moved-from gateway can only
// be assigned to or destroyed.
upnp_gateway::upnp_gateway(upnp_gateway&&) noexcept = default;
upnp_gateway& upnp_gateway::operator=(upnp_gateway&&) noexcept = default;

bool upnp_gateway::discover(int wait_ms) {
  s_->forget();
  int error = 0;
  // Searches over IPv4 with a time to live of 2. The list belongs to the caller and is freed as
  // soon as a gateway has been picked from it.
  UPNPDev* devices = upnpDiscover(wait_ms, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
  if (!devices) return false;
  char lan[64] = {};
  const int kind = UPNP_GetValidIGD(devices, &s_->urls, &s_->data, lan, sizeof lan);
  freeUPNPDevlist(devices);
  if (kind == 0) return false;
  s_->found = true;  // the addresses are held from here on, whatever the kind
  // 1: a connected gateway, 2: a gateway not connected upstream (it still maps ports); 3 is
  // some other UPnP device.
  if ((kind != 1 && kind != 2) || !s_->usable()) {
    s_->forget();
    return false;
  }
  s_->lan = lan;
  if (s_->urls.rootdescURL) s_->description_url = s_->urls.rootdescURL;
  return true;
}

bool upnp_gateway::open(const std::string& url) {
  s_->forget();
  char lan[64] = {};
  if (UPNP_GetIGDFromUrl(url.c_str(), &s_->urls, &s_->data, lan, sizeof lan) != 1) {
    s_->urls = UPNPUrls{};  // nothing was taken on a failure
    return false;
  }
  s_->found = true;
  if (!s_->usable()) {
    s_->forget();
    return false;
  }
  s_->lan = lan;
  s_->description_url = url;
  return true;
}

bool upnp_gateway::found() const { return s_->found; }
const std::string& upnp_gateway::lan_address() const { return s_->lan; }
const std::string& upnp_gateway::description_url() const { return s_->description_url; }

bool upnp_gateway::external_address(std::string& out) const {
  if (!s_->found) return false;
  char address[64] = {};
  if (UPNP_GetExternalIPAddress(s_->control(), s_->service(), address) != UPNPCOMMAND_SUCCESS) return false;
  // out is written only on success; a refused request leaves the caller's text as it was.
  out = address;
  return true;
}

upnp_gateway::entry upnp_gateway::mapping(int index, upnp_mapping& out) const {
  // Without a gateway the answer is failed, not end, so that a caller walking the list does not
  // take it for an empty one.
  if (!s_->found || index < 0) return entry::failed;
  char at[16];
  std::snprintf(at, sizeof at, "%d", index);
  // Larger than the library fills, each kept terminated.
  char external_port[16] = {}, client[64] = {}, internal_port[16] = {}, protocol[16] = {}, description[128] = {},
       enabled[16] = {}, remote[128] = {}, lease[32] = {};
  const int r = UPNP_GetGenericPortMappingEntry(s_->control(), s_->service(), at, external_port, client,
                                                internal_port, protocol, description, enabled, remote, lease);
  // Negative results are the library's own (no answer, an unreadable one); positive ones the
  // gateway's refusals, of which "no such index" ends every list.
  if (r < 0) return entry::failed;
  if (r != UPNPCOMMAND_SUCCESS) return entry::end;
  // Filled by position in the order upnp_mapping declares its members. All are strings, so a
  // reordering there would compile and mix up the values.
  out = {external_port, client, internal_port, protocol, description, enabled, remote, lease};
  return entry::taken;
}

bool upnp_gateway::add_mapping(const std::string& external_port, const std::string& internal_port,
                               const std::string& internal_client, const std::string& protocol,
                               const std::string& description) const {
  if (!s_->found) return false;
  // The null is the remote host, which leaves the mapping open to any sender; the final "0" is the
  // lease, meaning no time limit.
  return UPNP_AddPortMapping(s_->control(), s_->service(), external_port.c_str(), internal_port.c_str(),
                             internal_client.c_str(), description.c_str(), protocol.c_str(), nullptr,
                             "0") == UPNPCOMMAND_SUCCESS;
}

bool upnp_gateway::remove_mapping(const std::string& external_port, const std::string& protocol) const {
  if (!s_->found) return false;
  // Port and protocol name the mapping, with the same null remote host that add_mapping gave.
  return UPNP_DeletePortMapping(s_->control(), s_->service(), external_port.c_str(), protocol.c_str(), nullptr) ==
         UPNPCOMMAND_SUCCESS;
}

}  // namespace platform
