/*
 * Finds the network's gateway, reads its description, and lists, adds and removes its port
 * mappings. discover_gateway has to succeed first: it sets `found`, gateway_ and internal_address,
 * and the mapping calls return 0 while `found` is false. The description is scanned in one pass by
 * read_device_info, which fills the device's texts. Discovery and listing gather their results in
 * locals and store them in the members at the end, so a failure leaves the earlier state standing.
 * The int results are 1 for success and 0 for failure.
 */
#include "net/upnp_manager.h"

#include <charconv>
#include <cstdio>

#include "platform/http.h"
#include "platform/window.h"

namespace {

// The whole text must be the number: "80x" stops short of the end, " 80" does not parse, and
// "65536" is out of range. A value too large for int is refused through ec.
bool port_number(const std::string& text) {
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

bool protocol_name(const std::string& p) { return p == "UDP" || p == "TCP"; }

// `many` is used as a printf format and must hold exactly one %d, for n; the other two texts are
// returned as they are.
std::string summary(int n, const char* none, const char* one, const char* many) {
  if (n == 0) return none;
  if (n == 1) return one;
  char text[64];
  std::snprintf(text, sizeof text, many, n);
  return text;
}

// ---- a small reader of the root description: the root device's own fields and the number of
// its child devices and services. It reads tags and text only; anything it cannot follow ends
// the reading with what it found so far.

constexpr std::size_t max_depth = 64;

// The name is cut at the first blank or slash before the colon is looked for, so a colon inside an
// attribute is not taken for a prefix: "s:device a='b:c'" gives "device", and "UPC/" gives "UPC".
std::string_view local_name(std::string_view tag) {
  std::size_t end = 0;
  while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\r' && tag[end] != '\n' &&
         tag[end] != '/')
    ++end;
  tag = tag.substr(0, end);
  if (const std::size_t colon = tag.find(':'); colon != std::string_view::npos) tag.remove_prefix(colon + 1);
  return tag;
}

void append_text(std::string& to, std::string_view raw) {
  static constexpr struct {
    std::string_view entity;
    char c;
  } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (std::size_t i = 0; i < raw.size() && to.size() < upnp_manager::max_text_length; ++i) {
    char c = raw[i];
    if (c == '&') {
      for (const auto& e : entities)
        if (raw.substr(i, e.entity.size()) == e.entity) {
          c = e.c;
          // Stops on the entity's last character, and the loop's own step moves past it. The
          // decoded character is not looked at again, so "&amp;lt;" becomes "&lt;" and not "<". An
          // entity outside the table is copied as it stands.
          i += e.entity.size() - 1;
          break;
        }
    }
    to += c;
  }
}

std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

void upnp_manager::read_device_info(std::string_view xml, upnp_device_info& out) {
  using info = upnp_device_info;
  static constexpr struct {
    std::string_view element;
    info::text text;
  } fields[] = {{"modelDescription", info::description}, {"friendlyName", info::friendly_name},
                {"manufacturer", info::manufacturer},    {"manufacturerURL", info::manufacturer_url},
                {"modelName", info::model_name},         {"modelNumber", info::model_number},
                {"modelURL", info::model_url},           {"presentationURL", info::presentation_url},
                {"serialNumber", info::serial_number},   {"deviceType", info::type},
                {"UDN", info::unique_name},              {"UPC", info::upc}};
  xml = xml.substr(0, max_description_bytes);
  std::string raw[info::text_count];
  // The names of the elements now open, outermost first. They are views into xml, so they hold
  // only as long as the caller's text does.
  std::vector<std::string_view> path;
  std::size_t device_depth = 0;  // the root device's depth in the path, 0 before it is met
  int children = 0, services = 0;
  int field = -1;  // the field whose element is open
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = xml.find('<', at);
    // Text is added piece by piece up to the next "<", so a field interrupted by a comment is
    // joined again. A repeated element adds to the same text.
    if (field >= 0) append_text(raw[field], xml.substr(at, open == std::string_view::npos ? xml.size() - at : open - at));
    if (open == std::string_view::npos) break;
    // A comment is skipped to its own end mark, because a ">" inside it would otherwise pass for
    // the end of a tag.
    if (xml.substr(open, 4) == "<!--") {
      const std::size_t end = xml.find("-->", open + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    const std::size_t close = xml.find('>', open);
    if (close == std::string_view::npos) break;
    std::string_view tag = xml.substr(open + 1, close - open - 1);
    at = close + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    if (tag[0] == '/') {
      if (path.empty()) break;
      // End tags are matched by count and not by name: each takes one element off the path.
      // Closing the root device leaves a size of 1, below device_depth 2, which ends the loop.
      path.pop_back();
      field = -1;
      if (device_depth && path.size() < device_depth) break;  // the root device ended
      continue;
    }
    const bool empty_element = tag.back() == '/';
    const std::string_view name = local_name(tag);
    // With "root" at depth 1 and its device at 2, the fields lie at 3 and the listed devices and
    // services at 4. An embedded device's own friendlyName lies at 5, so it does not mix with the
    // root device's.
    if (!device_depth && name == "device" && path.size() == 1 && path[0] == "root") device_depth = 2;
    const std::size_t depth = path.size() + 1;  // of this element
    if (device_depth && depth == device_depth + 1) {
      for (const auto& f : fields)
        if (name == f.element) field = f.text;
    }
    if (device_depth && depth == device_depth + 2 && path[device_depth] == "deviceList" && name == "device")
      ++children;
    if (device_depth && depth == device_depth + 2 && path[device_depth] == "serviceList" && name == "service")
      ++services;
    // An element such as "UPC/" has no end tag, so it is not pushed. Its field is closed at once,
    // or the text that follows would be added to it.
    if (empty_element) {
      field = -1;
      continue;
    }
    if (path.size() >= max_depth) break;
    path.push_back(name);
  }

  // `out` is replaced as a whole, also when the reading broke off early: fields not met are then
  // made from empty text, and the counts are those reached so far.
  upnp_device_info d;
  for (const auto& f : fields) d.texts[f.text] = platform::cp1252_from_utf8(trimmed(raw[f.text]));
  d.texts[info::children] = summary(children, "No: Zero children", "Yes: One child", "Yes: %d children");
  d.texts[info::services] = summary(services, "No: Zero services", "Yes: One service", "Yes: %d services");
  d.texts[info::has_children] = children > 0 ? "Yes" : "No";
  d.texts[info::is_root] = "Yes";
  d.texts[info::parent] = d.texts[info::root] = "This is a topmost device";
  out = std::move(d);
}

namespace {
// The root description, read by us with a bound on its size and time.
bool read_description(const std::string& url, std::string& text) {
  platform::http_request request;
  request.url = url;
  request.max_bytes = upnp_manager::max_description_bytes;
  request.connect_timeout_ms = 3000;
  request.total_timeout_ms = 5000;
  return platform::http_get(request, text) && !text.empty();
}
}  // namespace

int upnp_manager::discover_gateway() {
  platform::upnp_gateway g;
  std::string text;
  if (gateway_url.empty()) {
    if (!g.discover(search_wait_ms)) return 0;
    // The result is not tested here: the search has already found the gateway, and a description
    // that can't be read does not undo that. With a given address the same failure returns 0.
    read_description(g.description_url(), text);
  } else {
    // A gateway that does not answer is known before the library is asked to read it.
    if (!read_description(gateway_url, text) || !g.open(gateway_url)) return 0;
  }
  upnp_device_info d;
  read_device_info(text, d);
  // The members change from here on. The local address is asked of gateway_, because g has been
  // moved from.
  gateway_ = std::move(g);
  found = true;
  internal_address = gateway_.lan_address();
  device = std::move(d);
  return 1;
}

int upnp_manager::list_port_mappings() {
  if (!found) return 0;
  std::string external;
  if (!gateway_.external_address(external)) return 0;
  std::vector<upnp_port_mapping> list;
  for (int i = 0; i < max_mappings; ++i) {
    platform::upnp_mapping m;
    const auto r = gateway_.mapping(i, m);
    // Running out of entries is the normal end and keeps the rows read so far. A failed read
    // discards them all, so a partial list does not replace the previous one.
    if (r == platform::upnp_gateway::entry::failed) return 0;
    if (r == platform::upnp_gateway::entry::end) break;
    // The gateway's one external address is repeated in each row. An enabled value other than "1"
    // shows as "No".
    list.push_back({external, m.external_port, m.internal_port, m.protocol, m.internal_client,
                    m.enabled == "1" ? "Yes" : "No", m.description});
  }
  external_address = external;
  mappings = std::move(list);
  listed = true;
  return 1;
}

int upnp_manager::add_port_mapping(const std::string& external_port, const std::string& protocol,
                                   const std::string& internal_port, const std::string& description) {
  // Bad input is refused before the gateway is asked. The new mapping leads to internal_address,
  // which is why discovery must come first.
  if (!found || !port_number(external_port) || !port_number(internal_port) || !protocol_name(protocol)) return 0;
  return gateway_.add_mapping(external_port, internal_port, internal_address, protocol, description) ? 1 : 0;
}

int upnp_manager::remove_port_mapping(const std::string& external_port, const std::string& protocol) {
  if (!found || !port_number(external_port) || !protocol_name(protocol)) return 0;
  return gateway_.remove_mapping(external_port, protocol) ? 1 : 0;
}

int upnp_manager::forward_port(const std::string& port) {
  // Both calls run before either result is looked at, so TCP is still tried when UDP fails. A
  // return of 0 can therefore leave one of the two mappings in place.
  const int udp = add_port_mapping(port, "UDP", port, mapping_description);
  const int tcp = add_port_mapping(port, "TCP", port, mapping_description);
  return udp && tcp ? 1 : 0;
}

int upnp_manager::remove_forwarding(const std::string& port) {
  // As in forward_port, a failed UDP removal does not keep the TCP mapping from being removed.
  const int udp = remove_port_mapping(port, "UDP");
  const int tcp = remove_port_mapping(port, "TCP");
  return udp && tcp ? 1 : 0;
}
