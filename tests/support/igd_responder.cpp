/*
 * Plays the router's side of a UPnP exchange over a loopback HTTP server and keeps the port
 * mappings in memory. Each request enters through answer(), which serves the description to a GET
 * and hands a POST for the control URL to soap() as an action name and a body. soap() logs the
 * action, reads or changes the mappings, and replies with an envelope or a fault. One mutex guards
 * both lists, and the public getters return copies taken under it.
 */
#include "support/igd_responder.h"

#include <algorithm>

namespace {

// Has to equal the serviceType that description_xml gives beside /ctl/IPConn: answer() searches
// requests for it, and replies carry it as their namespace.
constexpr const char* service_type = "urn:schemas-upnp-org:service:WANIPConnection:1";

// The text of the first element `name` in a SOAP body.
std::string value_of(const std::string& body, const std::string& name) {
  // Only a bare tag matches; one with a prefix or attributes counts as missing and gives an empty
  // string. For "<NewProtocol>TCP</NewProtocol>", open is 0, from is 0 + 11 + 2 = 13 and close is
  // 16, which leaves "TCP". Entities are not decoded, so stored text can go back into a reply as
  // it came.
  const std::size_t open = body.find("<" + name + ">");
  if (open == std::string::npos) return {};
  const std::size_t from = open + name.size() + 2;
  const std::size_t close = body.find("</" + name + ">", from);
  return close == std::string::npos ? std::string() : body.substr(from, close - from);
}

std::string envelope(const std::string& inner) {
  return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
         inner + "</s:Body></s:Envelope>\r\n";
}

// A UPnP error travels as a SOAP fault with HTTP status 500; the client finds the UPnP code in the
// errorCode element.
std::string fault(int code, const char* what) {
  return loopback_http::answer(
      envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
               "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
               std::to_string(code) + "</errorCode><errorDescription>" + what +
               "</errorDescription></UPnPError></detail></s:Fault>"),
      500, "text/xml; charset=\"utf-8\"");
}

// The IP connection service sits two device lists deep, so a client has to walk the nested devices
// to find its control URL. Of the paths listed here only /ctl/IPConn is answered; the others get a
// 404.
const char* description_xml =
    "<?xml version=\"1.0\"?>\r\n"
    "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
    "<specVersion><major>1</major><minor>0</minor></specVersion>"
    "<device>"
    "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
    "<friendlyName>Harbour Router</friendlyName>"
    "<manufacturer>Quay &amp; Sons</manufacturer>"
    "<manufacturerURL>http://router.invalid/</manufacturerURL>"
    "<modelDescription>Harbour gateway</modelDescription>"
    "<modelName>HG-1</modelName>"
    "<modelNumber>7</modelNumber>"
    "<modelURL>http://router.invalid/hg1</modelURL>"
    "<serialNumber>0042</serialNumber>"
    "<UDN>uuid:11111111-2222-3333-4444-555555555555</UDN>"
    "<UPC>012345678905</UPC>"
    "<serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:L3Forwarding1</serviceId>"
    "<controlURL>/ctl/L3F</controlURL><eventSubURL>/evt/L3F</eventSubURL><SCPDURL>/L3F.xml</SCPDURL>"
    "</service></serviceList>"
    "<deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
    "<friendlyName>WAN Device</friendlyName>"
    "<serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>"
    "<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL>"
    "</service></serviceList>"
    "<deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
    "<friendlyName>WAN Connection Device</friendlyName>"
    "<serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
    "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
    "<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL>"
    "</service></serviceList>"
    "</device></deviceList>"
    "</device></deviceList>"
    "<presentationURL>http://router.invalid/admin</presentationURL>"
    "</device>"
    "</root>\r\n";

}  // namespace

// The callback uses the mutex and both lists. server_ is declared after them in the class, so it
// is built last and destroyed first, and they exist for as long as it does.
igd_responder::igd_responder() : server_([this](const std::string& r) { return answer(r); }) {}

std::vector<igd_responder::mapping> igd_responder::mappings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mappings_;
}

std::vector<std::string> igd_responder::actions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return actions_;
}

std::string igd_responder::answer(const std::string& request) {
  // Without a line end, find gives npos and substr takes the whole request as the line.
  const std::string line = request.substr(0, request.find("\r\n"));
  const std::string target = loopback_http::target(line);
  if (line.rfind("GET ", 0) == 0)
    return target == "/rootDesc.xml" ? loopback_http::answer(description_xml, 200, "text/xml")
                                     : loopback_http::answer("", 404);
  if (line.rfind("POST ", 0) != 0 || target != "/ctl/IPConn") return loopback_http::answer("", 404);
  const std::size_t hash = request.find(std::string(service_type) + "#");
  if (hash == std::string::npos) return fault(401, "Invalid Action");
  const std::size_t from = hash + std::string(service_type).size() + 1;
  // The name runs from after the # to the closing quote, or to the line end when there is no
  // quote: a header value ending in :1#DeletePortMapping" gives DeletePortMapping.
  const std::string action = request.substr(from, request.find_first_of("\"\r", from) - from);
  const std::size_t body_at = request.find("\r\n\r\n");
  return soap(action, body_at == std::string::npos ? std::string() : request.substr(body_at + 4));
}

std::string igd_responder::soap(const std::string& action, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Logged before the action is recognised, so actions() also lists those answered with a fault.
  actions_.push_back(action);
  const auto response = [&action](const std::string& values) {
    return loopback_http::answer(envelope("<u:" + action + "Response xmlns:u=\"" + service_type + "\">" + values +
                                          "</u:" + action + "Response>"),
                                 200, "text/xml; charset=\"utf-8\"");
  };
  // External port and protocol together identify a mapping, compared as text: 5000 TCP and 5000
  // UDP are two entries.
  const auto same = [&body](const mapping& m) {
    return m.external_port == value_of(body, "NewExternalPort") && m.protocol == value_of(body, "NewProtocol");
  };
  if (action == "GetExternalIPAddress")
    return response(std::string("<NewExternalIPAddress>") + external_ip + "</NewExternalIPAddress>");
  if (action == "GetStatusInfo")
    return response("<NewConnectionStatus>Connected</NewConnectionStatus><NewLastConnectionError>ERROR_NONE"
                    "</NewLastConnectionError><NewUptime>100</NewUptime>");
  if (action == "AddPortMapping") {
    mapping m{value_of(body, "NewExternalPort"),   value_of(body, "NewProtocol"),
              value_of(body, "NewInternalPort"),   value_of(body, "NewInternalClient"),
              value_of(body, "NewEnabled"),        value_of(body, "NewPortMappingDescription")};
    // Adding a known mapping replaces it and moves it to the end: with 5000 TCP and 6000 UDP
    // stored, adding 5000 TCP again puts 6000 UDP at index 0 and the new entry at 1.
    std::erase_if(mappings_, same);
    mappings_.push_back(m);
    return response("");
  }
  if (action == "DeletePortMapping") {
    // erase_if returns how many entries it removed; zero means that no such mapping was stored.
    if (std::erase_if(mappings_, same) == 0) return fault(714, "NoSuchEntryInArray");
    return response("");
  }
  if (action == "GetGenericPortMappingEntry") {
    const std::string at = value_of(body, "NewPortMappingIndex");
    // A missing index becomes the list's size and so fails the range check below. That same fault
    // tells a client counting up from 0 where the list ends: with two mappings, 0 and 1 are
    // answered and 2 gives 713.
    const std::size_t i = at.empty() ? mappings_.size() : std::stoul(at);
    if (i >= mappings_.size()) return fault(713, "SpecifiedArrayIndexInvalid");
    const mapping& m = mappings_[i];
    return response("<NewRemoteHost></NewRemoteHost><NewExternalPort>" + m.external_port +
                    "</NewExternalPort><NewProtocol>" + m.protocol + "</NewProtocol><NewInternalPort>" +
                    m.internal_port + "</NewInternalPort><NewInternalClient>" + m.internal_client +
                    "</NewInternalClient><NewEnabled>" + m.enabled + "</NewEnabled><NewPortMappingDescription>" +
                    m.description + "</NewPortMappingDescription><NewLeaseDuration>0</NewLeaseDuration>");
  }
  return fault(401, "Invalid Action");
}
