// What the tracker and router fuzz targets run on one input, shared with their corpus test: a
// session tracker's listing and a trackers file read into sessions and trackers, and a router's
// root description read into its eighteen texts. Whatever the input, every list and text stays
// within its bounds.
#pragma once
#include <cstdlib>
#include <string_view>

#include "net/tracker.h"
#include "net/upnp_manager.h"

namespace net_text_fuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}

inline void tracker_texts(std::string_view text) {
  const auto sessions = net::parse_tracker_listing(text);
  check(sessions.size() <= static_cast<std::size_t>(net::max_listed_sessions));
  for (const auto& s : sessions) {
    check(s.address.size() <= net::listed_address_length && s.port.size() <= net::listed_port_length);
    check(s.line.size() <= 6 * net::listing_line_length + 32);
  }
  const auto trackers = net::parse_trackers(text);
  check(trackers.size() <= static_cast<std::size_t>(net::max_trackers));
  for (const auto& t : trackers) check(t.name.size() <= net::tracker_line_length && t.url.size() <= net::tracker_line_length);
}

inline void router_description(std::string_view text) {
  upnp_device_info d;
  upnp_manager::read_device_info(text, d);
  for (const auto& t : d.texts) check(t.size() <= upnp_manager::max_text_length);
  check(d.texts[upnp_device_info::is_root] == "Yes");
}

}  // namespace net_text_fuzz
