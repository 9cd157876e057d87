// The scenery's radio navigation aids ("navaids.txt") and the radio operations of the panels.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"
#include "world/scene_proxie.h"

namespace {

// The longest line the reader skips; a longer one ends the reading.
constexpr std::size_t skipped_line_limit = 255;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads whitespace-separated words from a position of the text, across line ends as a stream does.
struct cursor {
  const std::string& text;
  std::size_t at = 0;

  std::string_view word() {
    while (at < text.size() && is_blank(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !is_blank(text[at]) && text[at] != '\0') ++at;
    return std::string_view(text).substr(start, at - start);
  }
  bool number(float& out) {
    const std::string_view w = word();
    if (w.empty()) return false;
    auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && ptr == w.data() + w.size() && std::isfinite(out);
  }
  // Past the next line end; the length of what was passed over, without the line end.
  std::size_t skip_line() {
    const std::size_t end = text.find('\n', at);
    std::size_t length = (end == std::string::npos ? text.size() : end) - at;
    if (length > 0 && text[at + length - 1] == '\r') --length;
    at = end == std::string::npos ? text.size() : end + 1;
    return length;
  }
};

std::int32_t kind_of(std::string_view word) {
  if (word == "ADF") return 1;
  if (word == "VOR") return 2;
  if (word == "ILS") return 3;
  return 0;
}

}  // namespace

bool scene_proxie::load_navaids() {
  navaid_count = 0;
  for (navaid& n : navaids) n = navaid{};

  const std::string name = "scenery\\" + scenery_name + "\\navaids.txt";
  const auto native = g_file_util.resolve(name);
  std::string text;
  if (!native || !platform::read_whole_file(*native, text)) return false;

  cursor in{text};
  while (navaid_count < navaid_capacity) {
    if (in.at >= text.size() || text[in.at] == '\0') break;
    if (static_cast<unsigned char>(text[in.at]) < 65) {
      if (in.skip_line() > skipped_line_limit) {
        g_app.log_message("Navaids: %s: a comment line is longer than %zu characters; the rest of the file is ignored",
                          name.c_str(), skipped_line_limit);
        break;
      }
      continue;
    }
    navaid n;
    const std::string_view kind = in.word();
    const std::string_view id = in.word();
    if (id.empty() || !in.number(n.frequency) || !in.number(n.east) || !in.number(n.north) ||
        !in.number(n.heading) || !in.number(n.range)) {
      g_app.log_message("Navaids: %s: station %d cannot be read; the rest of the file is ignored", name.c_str(),
                        navaid_count + 1);
      break;
    }
    in.skip_line();
    n.kind = kind_of(kind);
    // The name field holds 23 characters and the terminator.
    std::memcpy(n.name, id.data(), std::min(id.size(), sizeof n.name - 1));
    float x = 0, z = 0, ground = 0;
    geo_to_world(n.east, n.north, x, z);
    terrain_height(x, z, ground);
    n.altitude = ground + origin_y;
    navaids[navaid_count++] = n;
  }
  return true;
}

// Neither the vehicles' cockpit panels nor the scene's own panel exist yet: no panel answers.
bool scene_proxie::get_tuned_navaid(int&, int) const { return false; }

bool scene_proxie::get_navaid_distance(float&, int) const { return false; }

bool scene_proxie::tune_radio(int, int) { return false; }

void scene_proxie::reset_radios() {}

void scene_proxie::calibrate_gyro_adf() {}
