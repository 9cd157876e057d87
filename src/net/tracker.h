// Session trackers: web services that list the sessions being hosted. The trackers to choose from
// are pairs of lines (display name, address) in "network\trackers.txt". A host that publishes its
// session announces it with a "?Start" query and withdraws it with "?End"; the netplay window
// downloads a tracker's listing and reads the sessions from its "<pre>" section, one session a
// line of tab-separated fields.
//
// Every request has time limits, and a tracker that does not answer is a failure like one that
// answers with an HTTP error or nothing at all. The announcements run on a thread of their own,
// so that a slow tracker never holds the frame.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/background_task.h"

namespace net {

struct tracker {
  std::string name, url;
};
constexpr const char* trackers_file = "network\\trackers.txt";
constexpr int max_trackers = 63;
constexpr std::size_t tracker_line_length = 127;  // longer lines are cut

// The trackers of a trackers file's text, in file order: a name line, then its address line;
// a name without an address line after it is left out.
std::vector<tracker> parse_trackers(std::string_view text);
// The trackers of "network\trackers.txt"; none when the file is missing.
std::vector<tracker> read_trackers();

// One session of a listing: the line the netplay window shows ("%s:%s GMT - %s - %s - %s - %s",
// the fields 3, 4, 8, 7, 5 and 9), and the host's address (field 5) and port (field 9).
struct listed_session {
  std::string line, address, port;
};
constexpr int max_listed_sessions = 255;
constexpr std::size_t listing_line_length = 254;
constexpr std::size_t listed_address_length = 19, listed_port_length = 9;
// The sessions after the first "<pre>", a line each, up to the first line that holds a "<";
// blank lines are passed over. A field a line lacks reads as its first field. No "<pre>": none.
std::vector<listed_session> parse_tracker_listing(std::string_view listing);

// The announcement "<url>?Start&<player>&<scenery>&<port>" (each part URL-encoded; "no_scenery"
// and "no_port" stand for an empty one) and the withdrawal "<url>?End".
std::string tracker_start_query(std::string_view url, std::string_view player, std::string_view scenery,
                                std::string_view port);
std::string tracker_end_query(std::string_view url);

struct tracker_limits {
  long connect_ms = 5000, total_ms = 10000;
};
constexpr std::size_t max_listing_bytes = 256 * 1024;
// One GET of a tracker address, with the program's agent and the limits: true when the tracker
// answered with a success status and something in the body (kept in `body`, at most
// `max_bytes`). `cancel` (may be null) makes a transfer in progress give up.
bool tracker_get(const std::string& url, std::string& body, std::size_t max_bytes, const tracker_limits& limits,
                 const std::atomic<bool>* cancel = nullptr);
// The download of a tracker's listing as work for a background task: its answer is the
// listing, or nothing when the tracker failed.
platform::background_task::work tracker_listing_job(std::string url, tracker_limits limits);

// The announcements of a hosted session, one at a time on a thread of their own. A new query
// gives up the one still running (the end of a session overtakes its start).
class tracker_queries {
 public:
  void send(std::string url, const tracker_limits& limits);
  // True once when a query finished; `failed` says whether the tracker failed it.
  bool poll(bool& failed);
  // Waits for the query under way (its time limits bound the wait); as poll.
  bool finish(bool& failed);
  bool pending() { return task_.pending(); }

 private:
  platform::background_task task_;
};

}  // namespace net
