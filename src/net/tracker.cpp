/*
 * Reads the tracker list and the session listings out of plain text, builds the announcement
 * queries, and runs the HTTP requests. Both parsers get their lines from one splitter, whose
 * callback returns false to stop it. A listing comes through tracker_get, which
 * tracker_listing_job wraps as background work, and the body it answers is what
 * parse_tracker_listing reads. Announcements go out through send; the caller then learns the
 * outcome from poll or finish, where an answer without a value means failure.
 */
#include "net/tracker.h"

#include <algorithm>
#include <cstdio>

#include "app/file_util.h"
#include "platform/file_io.h"
#include "platform/http.h"

namespace net {

namespace {

// The lines of a text, split at line feeds, each without its carriage return.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
  // A text that ends in a line feed gives no extra empty line after it, because nothing is left to
  // loop on. Blank lines in between are passed on: "a\n\nb" gives "a", "" and "b".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!f(line)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

constexpr std::size_t trackers_file_limit = 64 * 1024;
constexpr const char* agent = "InetURL/1.0";

}  // namespace

std::vector<tracker> parse_trackers(std::string_view text) {
  std::vector<tracker> out;
  std::string name;
  bool have_name = false;
  // Lines alternate between name and address, and have_name tells which is due. A blank line
  // counts as either, so "A", "", "B" yields tracker A with an empty address, and B is left
  // without one and dropped.
  for_each_line(text, [&](std::string_view line) {
    line = line.substr(0, tracker_line_length);
    if (!have_name) {
      name.assign(line);
      have_name = true;
      return true;
    }
    out.push_back({name, std::string(line)});
    have_name = false;
    return static_cast<int>(out.size()) < max_trackers;
  });
  return out;
}

std::vector<tracker> read_trackers() {
  const auto path = g_file_util.resolve(trackers_file);
  if (!path) return {};
  std::string text;
  if (platform::read_file_prefix(*path, trackers_file_limit, text) == platform::read_extent::failed) return {};
  return parse_trackers(text);
}

std::vector<listed_session> parse_tracker_listing(std::string_view listing) {
  std::vector<listed_session> out;
  listing = listing.substr(0, listing.find('\0'));  // one terminated text
  const std::size_t pre = listing.find("<pre>");
  if (pre == std::string_view::npos) return out;
  for_each_line(listing.substr(pre + 5), [&](std::string_view line) {
    // Tested before the cut to listing_line_length, so that a "<" far along a long line still ends
    // the section.
    if (line.find('<') != std::string_view::npos) return false;
    line = line.substr(0, listing_line_length);
    if (line.empty()) return true;
    constexpr int field_count = 16;  // every tab up to the fifteenth ends a field
    std::string_view fields[field_count];
    int n = 0;
    std::string_view rest = line;
    // The last place takes whatever follows the fifteenth tab, further tabs included, so n ends at
    // 16 at most. A line of "a", tab, "b" ends with n at 2, and places 2 to 15 then read "a".
    while (n < field_count - 1) {
      const std::size_t tab = rest.find('\t');
      if (tab == std::string_view::npos) break;
      fields[n++] = rest.substr(0, tab);
      rest.remove_prefix(tab + 1);
    }
    fields[n++] = rest;
    for (int i = n; i < field_count; ++i) fields[i] = fields[0];
    const auto s = [&](int i) { return std::string(fields[i]); };
    listed_session session;
    session.line = s(3) + ":" + s(4) + " GMT - " + s(8) + " - " + s(7) + " - " + s(5) + " - " + s(9);
    session.address = std::string(fields[5].substr(0, listed_address_length));
    session.port = std::string(fields[9].substr(0, listed_port_length));
    out.push_back(std::move(session));
    return static_cast<int>(out.size()) < max_listed_sessions;
  });
  return out;
}

std::string tracker_start_query(std::string_view url, std::string_view player, std::string_view scenery,
                                std::string_view port) {
  std::string q(url);
  q += "?Start&";
  q += platform::url_escape(player);
  q += '&';
  // With scenery and port both empty the query still ends in "&no_scenery&no_port", so each part
  // keeps its position.
  q += scenery.empty() ? "no_scenery" : platform::url_escape(scenery);
  q += '&';
  q += port.empty() ? "no_port" : platform::url_escape(port);
  return q;
}

std::string tracker_end_query(std::string_view url) { return std::string(url) + "?End"; }

bool tracker_get(const std::string& url, std::string& body, std::size_t max_bytes, const tracker_limits& limits,
                 const std::atomic<bool>* cancel) {
  platform::http_request request;
  request.url = url;
  request.agent = agent;
  request.max_bytes = max_bytes;
  request.connect_timeout_ms = limits.connect_ms;
  request.total_timeout_ms = limits.total_ms;
  request.cancel = cancel;
  long status = 0;
  if (!platform::http_get_status(request, body, status)) return false;
  // A completed request is not enough: status 299 passes, 300 does not, and an empty body fails
  // even with 200.
  return status >= 200 && status < 300 && !body.empty();
}

platform::background_task::work tracker_listing_job(std::string url, tracker_limits limits) {
  // The address and limits are captured by value, since the work may run after the caller's own
  // variables are gone.
  return [url = std::move(url), limits](const std::atomic<bool>& cancel) -> platform::background_task::answer {
    std::string body;
    if (!tracker_get(url, body, max_listing_bytes, limits, &cancel)) return std::nullopt;
    return body;
  };
}

void tracker_queries::send(std::string url, const tracker_limits& limits) {
  task_.cancel();
  task_.start([url = std::move(url), limits](const std::atomic<bool>& cancel) -> platform::background_task::answer {
    // The answer is not read: the tracker took the query when it answered at all.
    std::string body;
    platform::http_request request;
    request.url = url;
    request.agent = agent;
    request.max_bytes = 1024;
    request.connect_timeout_ms = limits.connect_ms;
    request.total_timeout_ms = limits.total_ms;
    request.cancel = &cancel;
    long status = 0;
    // Unlike in tracker_get, an empty body passes here. The empty string returned below is still a
    // value, which poll and finish tell apart from nullopt.
    if (!platform::http_get_status(request, body, status) || status < 200 || status >= 300) return std::nullopt;
    return std::string();
  });
}

bool tracker_queries::poll(bool& failed) {
  platform::background_task::answer answer;
  // `failed` is written only once an answer is taken; on false the caller's value stays as it was.
  if (!task_.take(answer)) return false;
  failed = !answer.has_value();
  return true;
}

bool tracker_queries::finish(bool& failed) {
  platform::background_task::answer answer;
  // Unlike poll, this may hold the calling thread. It also leaves `failed` untouched when it
  // returns false.
  if (!task_.wait(answer)) return false;
  failed = !answer.has_value();
  return true;
}

}  // namespace net
