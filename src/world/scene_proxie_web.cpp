// The weather service's request, the page read and the value search on its JSON text.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/d3d_app.h"
#include "world/scene_proxie.h"

namespace {

// Builds the address of a weather request, fetches a page through a replaceable transport and cuts
// single values out of the JSON text. web_weather_request reads the service address and key
// through read_environment and returns an empty string when no request can be made. web_page_job
// packs an address and a size limit into a job that can run later and be cancelled, and
// read_json_value searches the text such a page holds.
constexpr std::size_t max_key_length = 128;

// Characters a URL carries as they are (RFC 3986 unreserved): anything else in the key would
// change the request.
bool url_safe(std::string_view text) {
  for (char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && c != '-' && c != '_' && c != '.' && c != '~') return false;
  }
  return true;
}

}  // namespace

std::string scene_proxie::environment_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string scene_proxie::web_weather_request(float latitude, float longitude) {
  std::string address = read_environment ? read_environment("QUELMAR_WEATHER_URL") : std::string();
  const std::string key = read_environment ? read_environment("QUELMAR_WEATHER_KEY") : std::string();
  const char* problem = nullptr;
  if (address.empty() || key.empty())
    problem = "No real weather: QUELMAR_WEATHER_URL and QUELMAR_WEATHER_KEY are not both set";
  else if (key.size() > max_key_length || !url_safe(key))
    problem = "No real weather: QUELMAR_WEATHER_KEY holds characters a web address cannot carry";
  if (problem) {
    // The flag keeps this to one message, however often a request is tried without a usable
    // setting.
    if (!web_weather_off_said) {
      push_message(problem);
      g_app.log_message("%s", problem);
      web_weather_off_said = true;
    }
    return {};
  }
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
    g_app.log_message("No real weather: the camera's place is not a number");
    return {};
  }
  // A bare host name is taken as a plain web address.
  if (address.find("://") == std::string::npos) address = "http://" + address;
  while (!address.empty() && address.back() == '/') address.pop_back();
  char query[96];
  std::snprintf(query, sizeof query, "/data/2.5/weather?lat=%f&lon=%f&units=metric&APPID=", static_cast<double>(latitude),
                static_cast<double>(longitude));
  // The key goes last, straight after "APPID=", which is why the query text ends there.
  return address + query + key;
}

std::function<std::optional<std::string>(const std::atomic<bool>& cancel)> scene_proxie::web_page_job(
    const std::string& url, std::size_t size) const {
  platform::http_request request;
  request.url = url;
  request.agent = "InetURL/1.0";
  request.max_bytes = size;
  request.connect_timeout_ms = web_connect_timeout_ms;
  request.total_timeout_ms = web_total_timeout_ms;
  // Transport and request are captured by value, so the job does not reach back into this object
  // when it runs. It is mutable because each run stores its own cancel flag in the request.
  return [transport = web_transport, request, size](const std::atomic<bool>& cancel) mutable
             -> std::optional<std::string> {
    request.cancel = &cancel;
    std::string body;
    if (!transport || !transport(request, body)) return std::nullopt;
    // Whatever the transport delivered, no more than the buffer holds is kept.
    if (body.size() > size) body.resize(size);
    return body;
  };
}

bool scene_proxie::read_json_value(std::string_view key, std::string& out, std::string_view text) {
  const std::size_t at = text.find(key);
  if (key.empty() || at == std::string_view::npos) return false;
  const std::size_t start = at + key.size();
  const std::size_t comma = text.find(',', start);
  const std::size_t brace = text.find('}', start);
  if (comma == std::string_view::npos || brace == std::string_view::npos) return false;
  // The value ends at the nearer of comma and brace, and both must follow the key. With the key
  // "temp": (quotes and colon included) in {"temp":12.5,"a":1}, start is 8 and the comma 12, so
  // the four characters 12.5 are returned.
  const std::size_t length = std::min(comma, brace) - start;
  if (length >= 40) return false;
  out.assign(text.substr(start, length));
  return true;
}
