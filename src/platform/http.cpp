/*
 * Fetches a page with one libcurl easy handle per call and escapes text for query strings.
 * http_get is http_get_status with the status dropped. During the transfer libcurl calls back into
 * on_data, which fills the caller's string up to the limit, and into on_progress when the request
 * has a cancel flag.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <mutex>

namespace platform {

namespace {

struct sink {
  std::string* body;
  std::size_t limit;
  bool full = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* s = static_cast<sink*>(user);
  std::size_t n = size * count;
  std::size_t room = s->limit - s->body->size();
  // With limit 8192 and 8000 bytes held, a chunk of 500 adds 192 and stops. A chunk that just fits
  // does not set full.
  if (n > room) {
    s->body->append(data, room);
    s->full = true;
    return 0;  // enough read: stops the transfer
  }
  s->body->append(data, n);
  return n;
}

// Called by the transfer several times a second, also while it waits for the server.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

bool http_get(const http_request& request, std::string& body) {
  long status = 0;
  return http_get_status(request, body, status);
}

bool http_get_status(const http_request& request, std::string& body, long& status) {
  body.clear();
  status = 0;
  if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) return false;
  // Global set-up must run once, before the first handle, even when several threads fetch
  // together.
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  sink s{&body, request.max_bytes};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.agent.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.total_timeout_ms);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &s);
  if (request.cancel) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
  }
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // Returning 0 from on_data surfaces as a write error; full tells that deliberate cut from a real
  // failure.
  return rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && s.full);
}

}  // namespace platform

namespace platform {

std::string url_escape(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so bytes from 0x80 up index hex correctly: 0xE9 becomes %E9.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
        u == '_' || u == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

}  // namespace platform
