// Reading a web page over HTTP or HTTPS (libcurl), with time limits so that a silent server
// cannot hold the program.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct http_request {
  std::string url;  // http:// or https:// only
  std::string agent;
  std::size_t max_bytes = 8192;  // the body is cut at this length
  long connect_timeout_ms = 10000;
  long total_timeout_ms = 30000;
  // Set from another thread, makes a transfer in progress give up soon (a fetch in the
  // background at shut-down); none: the time limits alone end it.
  const std::atomic<bool>* cancel = nullptr;
};

// GET with the system's proxy settings (the usual proxy environment variables), following up to
// five redirects. False on a transport failure, a timeout or a refused URL; a page with an HTTP
// error status is still a page. A cancelled transfer is a failure.
bool http_get(const http_request& request, std::string& body);
// The same, with the answer's HTTP status (0 when no answer came).
bool http_get_status(const http_request& request, std::string& body, long& status);

// A text made safe as one part of a URL's query: every byte but letters, digits and "-._~" as
// %XX.
std::string url_escape(std::string_view text);

}  // namespace platform
