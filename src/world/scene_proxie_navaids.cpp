// The scenery's radio navigation aids ("navaids.txt") and the radio operations of the panels.
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/text_stream.h"
#include "platform/files.h"
#include "world/radio_panels.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// The longest line the reader skips; a longer one ends the reading.
constexpr std::size_t skipped_line_limit = 255;

// The match is exact, capitals included. Any other word gives 0, and load_navaids still keeps that
// station.
std::int32_t kind_of(std::string_view word) {
  if (word == "ADF") return 1;
  if (word == "VOR") return 2;
  if (word == "ILS") return 3;
  return 0;
}

}  // namespace

// False means the file could not be found or read, and the table is then empty. A bad line further
// down only ends the reading: the stations before it stay and the result is still true.
bool scene_proxie::load_navaids() {
  navaid_count = 0;
  for (navaid& n : navaids) n = navaid{};

  const std::string name = "scenery\\" + scenery_name + "\\navaids.txt";
  const auto native = g_file_util.resolve(name);
  std::string text;
  if (!native || !read_file_bounded(*native, file_limits::scenery_list, text)) return false;

  text_stream in(text);
  using result = text_stream::result;
  range_tally held(native->c_str());
  while (navaid_count < navaid_capacity && !in.at_end()) {
    // 65 is the letter A: a line opening with a lower character code, such as a digit, a space or
    // a slash, counts as a comment and is skipped.
    if (in.peek() < 65) {
      if (in.rest_of_line().size() > skipped_line_limit) {
        g_app.log_message("Navaids: %s: a comment line is longer than %zu characters; the rest of the file is ignored",
                          name.c_str(), skipped_line_limit);
        break;
      }
      continue;
    }
    navaid n;
    const std::string_view kind = in.word();
    const std::string_view id = in.word();
    bool ok = !id.empty();
    // The order of this list is the order of the columns in the file. After the first failure ok
    // stays false and no further number is read.
    for (float* v : {&n.frequency, &n.east, &n.north, &n.heading, &n.range}) ok = ok && in.number(*v) == result::ok;
    if (!ok) {
      // Counts stations from 1, not lines: with four stations stored the message names station 5,
      // however many comment lines came before.
      g_app.log_message("Navaids: %s: station %d cannot be read; the rest of the file is ignored", name.c_str(),
                        navaid_count + 1);
      break;
    }
    // Text after the fifth number is dropped. Without this the next pass would take the remainder
    // for a new station.
    in.rest_of_line();
    held.hold(n.frequency, ranges::frequency, 0);
    held.hold(n.east, ranges::longitude, 0);
    held.hold(n.north, ranges::latitude, 0);
    held.hold(n.heading, ranges::heading_degrees, 0);
    held.hold(n.range, ranges::radio_range, 0);
    n.kind = kind_of(kind);
    // The name field holds 23 characters and the terminator.
    std::memcpy(n.name, id.data(), std::min(id.size(), sizeof n.name - 1));
    float x = 0, z = 0, ground = 0;
    // The position has to be converted first, since the ground is looked up at the resulting x and
    // z.
    geo_to_world(n.east, n.north, x, z);
    terrain_height(x, z, ground);
    n.altitude = ground + origin_y;
    // A station enters the table only after all its fields were read, so navaid_count never covers
    // a half-read one.
    navaids[navaid_count++] = n;
  }
  return true;
}

namespace {

// The panels a radio operation reaches, the vehicle's first; empty places are null.
std::array<panel*, 2> radio_panels_of(const radio_panel_links& links) {
  return {links.vehicle_panel ? links.vehicle_panel() : nullptr,
          links.shown_scene_panel ? links.shown_scene_panel() : nullptr};
}

}  // namespace

// The vehicle's panel is asked first and the first panel that answers ends the search; the scene
// panel counts only when the vehicle's has no answer.
bool scene_proxie::get_tuned_navaid(int& index, int radio) const {
  if (!g_radio_panels.tuned_navaid) return false;
  for (panel* p : radio_panels_of(g_radio_panels))
    if (p && g_radio_panels.tuned_navaid(*p, radio, index)) return true;
  return false;
}

bool scene_proxie::get_navaid_distance(float& metres, int radio) const {
  if (!g_radio_panels.navaid_distance) return false;
  for (panel* p : radio_panels_of(g_radio_panels))
    if (p && g_radio_panels.navaid_distance(*p, radio, metres)) return true;
  return false;
}

// Unlike the two queries above this does not stop at the first success: both panels are tuned, and
// true means that at least one of them accepted.
bool scene_proxie::tune_radio(int navaid_index, int radio) {
  if (!g_radio_panels.tune) return false;
  bool tuned = false;
  for (panel* p : radio_panels_of(g_radio_panels))
    if (p && g_radio_panels.tune(*p, navaid_index, radio)) tuned = true;
  return tuned;
}

void scene_proxie::reset_radios() {
  if (!g_radio_panels.reset) return;
  for (panel* p : radio_panels_of(g_radio_panels))
    if (p) g_radio_panels.reset(*p);
}

void scene_proxie::calibrate_gyro_adf() {
  if (!g_radio_panels.calibrate) return;
  for (panel* p : radio_panels_of(g_radio_panels))
    if (p) g_radio_panels.calibrate(*p);
}
