/*
 * Turns the own vessel's values and the vessel table into NMEA 0183 text and serves it to TCP
 * clients. Formatters clamp their inputs and build one sentence, which a shared step closes with
 * checksum and line end. On a collection the server writes one pass of text, sends it to the
 * connected clients, and takes waiting connections last. What a socket does not take waits in that
 * client's queue, so a slow reader loses whole passes, then its connection, without blocking the
 * others. Time comes in as a millisecond tick that drives the stall and logging limits.
 */
#include "net/nmea_output.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "net/ais.h"
#include "platform/clock.h"
#include "world/scene_proxie.h"

namespace {

using nmea::degrees_per_radian;
using nmea::knots_per_mps;

// Finite and within [lo, hi]: what is not a number reads 0 (or the nearer bound).
float held(float v, float lo, float hi) { return std::clamp(std::isfinite(v) ? v : 0.0f, lo, hi); }

// An angle in degrees into [0, 360) as printed with `decimals`: a value that would print as 360
// is north, 0.
float bearing(float degrees, int decimals) {
  float d = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) : 0.0f;
  // fmod keeps the sign of its argument, so -10 stays -10 here and becomes 350.
  if (d < 0) d += 360.0f;
  const double scale = std::pow(10.0, decimals);
  // The test uses the value as it will be printed: with one decimal, 359.96 scales to 3599.6,
  // rounds to 3600 and gives 0, while 359.94 stays. It also catches a tiny negative angle that
  // adding 360 turned into exactly 360.
  return std::round(d * scale) >= 360.0 * scale ? 0.0f : d;
}

// Radians to degrees clockwise from north, plus 360 when negative.
float heading_degrees(float radians) {
  const float d = held(radians, -100.0f, 100.0f) * degrees_per_radian;
  // The 4 must match the decimals of the %6.4f in the heading sentences, or a value just under
  // north could print as 360.
  return bearing(d < 0 ? d + 360.0f : d, 4);
}

// Where a wind blowing toward `beta` (radians) comes from, in degrees.
float wind_from_degrees(float beta) {
  // Turning by half a circle changes "toward" into "from": a beta of 90 degrees gives -90, which
  // the next line makes 270.
  float d = held(beta, -100.0f, 100.0f) * degrees_per_radian - 180.0f;
  return bearing(d < 0 ? d + 360.0f : d, 1);
}

// "ddmm.mmm" or "dddmm.mmm" and the hemisphere letter: `positive` above 0, else `negative` with
// the absolute value. The minutes are rounded with the degrees, so 59.9999 minutes carry into
// the next degree instead of printing as 60.000.
int format_angle(char* out, std::size_t size, float value, float limit, int degree_digits, char positive,
                 char negative) {
  const float v = held(value, -limit, limit);
  const char side = v > 0 ? positive : negative;
  // The angle becomes a whole number of thousandths of a minute, 60000 to the degree. 12.5 gives
  // 750000, so 12 degrees and 30000 left over, printed as 1230.000 with two degree digits.
  const long thousandths = std::lround(std::fabs(static_cast<double>(v)) * 60000.0);
  const long degrees = thousandths / 60000;
  const double minutes = static_cast<double>(thousandths % 60000) / 1000.0;
  return std::snprintf(out, size, "%0*ld%06.3f,%c", degree_digits, degrees, minutes, side);
}

}  // namespace

// ---------------------------------------------------------------- lines

std::string add_nmea_checksum(std::string_view sentence) {
  std::string out(sentence);
  finish_nmea_line(out, 0);
  // The shared step also adds a carriage return and a line feed; the two characters are cut off
  // here, leaving the sentence with its checksum.
  out.resize(out.size() - 2);
  return out;
}

// `start` is the index of the sentence's opening '$', which stays out of the sum. Everything from
// there to the end of the text is summed, so the sentence must be the last thing in `text` and not
// yet closed.
void finish_nmea_line(std::string& text, std::size_t start) {
  unsigned sum = 0;
  for (std::size_t i = start + 1; i < text.size(); ++i) sum ^= static_cast<unsigned char>(text[i]);
  static constexpr char hex[] = "0123456789ABCDEF";
  // Two upper-case hex digits, high half first: a sum of 74 gives 4 and 10, written as 4A. The
  // array has no closing zero, so it is appended by its size.
  const char tail[] = {'*', hex[sum >> 4 & 15u], hex[sum & 15u], '\r', '\n'};
  text.append(tail, sizeof tail);
}

std::string nmea_line(std::string_view sentence) {
  std::string out;
  out.reserve(sentence.size() + 5);
  out.append(sentence);
  finish_nmea_line(out, 0);
  return out;
}

std::string format_rmc_sentence(const nmea_own_values& v) {
  char lat[48], lon[48], s[160];
  format_angle(lat, sizeof lat, v.north, 90, 2, 'N', 'S');
  format_angle(lon, sizeof lon, v.east, 180, 3, 'E', 'W');
  // Speed over ground is printed as it arrives, unlike the water and wind speeds, which are
  // converted to knots. The double remainder keeps the year's two digits positive: 2024 gives 24
  // and -1 gives 99.
  std::snprintf(s, sizeof s, "$GPRMC,%02d%02d%02d.%02d,A,%s,%s,%3.2f,%3.2f,%02d%02d%02d,000.0,E,D",
                std::clamp(v.hour, 0, 23), std::clamp(v.minute, 0, 59), std::clamp(v.second, 0, 59),
                std::clamp(v.hundredths, 0, 99), lat, lon,
                held(v.speed_over_ground, 0, 9999.99f), bearing(v.course_over_ground, 2), std::clamp(v.day, 1, 31),
                std::clamp(v.month, 1, 12), ((v.year % 100) + 100) % 100);
  return nmea_line(s);
}

std::string format_zda_sentence(const nmea_own_values& v) {
  // Fifteen degrees of longitude make an hour, so 97.5 east gives 6.5: 6 hours and 30 minutes. The
  // longitude is the camera's, which the pass leaves alone when it puts a vessel's position into
  // the values.
  const float zone = held(v.camera_east, -180, 180) / 15.0f;
  const int zone_hours = static_cast<int>(zone);
  const int zone_minutes = static_cast<int>((zone - static_cast<float>(zone_hours)) * 60.0f);
  char s[128];
  std::snprintf(s, sizeof s, "$GPZDA,%02d%02d%02d.%02d,%02d,%02d,%04d,%02d,%02d", std::clamp(v.hour, 0, 23),
                std::clamp(v.minute, 0, 59), std::clamp(v.second, 0, 59), std::clamp(v.hundredths, 0, 99),
                std::clamp(v.day, 1, 31), std::clamp(v.month, 1, 12), std::clamp(v.year, 0, 9999), zone_hours,
                zone_minutes);
  return nmea_line(s);
}

std::string format_hdt_sentence(const nmea_own_values& v) {
  char s[64];
  std::snprintf(s, sizeof s, "$GPHDT,%6.4f,T", heading_degrees(v.heading));
  return nmea_line(s);
}

std::string format_hdt_sentence_a(const nmea_own_values& v) {
  char s[64];
  std::snprintf(s, sizeof s, "$GPHDT,%6.4f,A", heading_degrees(v.heading));
  return nmea_line(s);
}

std::string format_rot_sentence(const nmea_own_values& v) {
  // Radians per second become degrees per minute, so 0.01 prints as 34.4. The inner clamp keeps
  // the product finite: a huge input ends at the outer bound instead of overflowing to infinity
  // and reading 0.
  char s[64];
  std::snprintf(s, sizeof s, "$GPROT,%3.1f,A",
                held(held(v.turn_rate, -100, 100) * degrees_per_radian * 60.0f, -9999.9f, 9999.9f));
  return nmea_line(s);
}

std::string format_vhw_sentence(const nmea_own_values& v) {
  // The heading was rounded for four decimals and is checked again for one: 359.97 passes the
  // first check but would print here as 360.0.
  const float heading = bearing(heading_degrees(v.heading), 1);
  const float speed = held(v.water_speed, -5000, 5000);
  char s[128];
  std::snprintf(s, sizeof s, "$GPVHW,%3.1f,T,%3.1f,M,%3.1f,N,%3.1f,K", heading, heading, speed * knots_per_mps,
                speed * 3.6f);
  return nmea_line(s);
}

std::string format_mwv_true_sentence(const nmea_own_values& v) {
  char s[64];
  std::snprintf(s, sizeof s, "$GPMWV,%3.1f,T,%3.1f,N,A", wind_from_degrees(v.wind_beta),
                held(v.wind_speed, 0, 5000) * knots_per_mps);
  return nmea_line(s);
}

std::string format_mwv_relative_sentence(const nmea_own_values& v) {
  char s[64];
  std::snprintf(s, sizeof s, "$GPMWV,%3.1f,R,%3.1f,N,A", wind_from_degrees(v.relative_wind_beta),
                held(v.relative_wind_speed, 0, 5000) * knots_per_mps);
  return nmea_line(s);
}

std::string format_dpt_sentence(const nmea_own_values& v) {
  // A depth reads from the transducer down: none under a vessel on land or aground.
  char s[64];
  std::snprintf(s, sizeof s, "$GPDPT,%3.1f,%3.1f", held(v.depth, 0, 99999.9f), 0.0);
  return nmea_line(s);
}

// ---------------------------------------------------------------- the server

void nmea_server::set_switches(int flags) {
  // Bit i switches sentence i, so flags of 5 turn on sentences 0 and 2 and turn off the rest. Bits
  // past the last sentence are ignored and do not come back from switch_flags.
  for (int i = 0; i < nmea::sentence_count; ++i) switches[i] = (flags >> i & 1) != 0;
}

int nmea_server::switch_flags() const {
  int flags = 0;
  for (int i = 0; i < nmea::sentence_count; ++i) flags |= switches[i] ? 1 << i : 0;
  return flags;
}

bool nmea_server::start(int port) {
  if (running_) stop();
  std::string why;
  listener_ = platform::tcp_socket::listen_on(port, &why);
  if (!listener_.is_open()) {
    g_app.log_message("NMEA output could not listen on port %d (%s)", port, why.c_str());
    return false;
  }
  // Set after the listener is open, so a failed start leaves the server stopped and send_data
  // returns an empty report.
  running_ = true;
  collection_timed = false;
  clock_hours = -1;
  g_app.log_message("NMEA output listening on port %d", listener_.local_port());
  return true;
}

void nmea_server::stop() {
  clients_.clear();
  listener_.close();
  running_ = false;
}

std::size_t nmea_server::pending_bytes(int index) const {
  return index >= 0 && index < client_count() ? clients_[static_cast<std::size_t>(index)].pending.size() : 0;
}

void nmea_server::client_line(std::int32_t now, const char* format, ...) {
  // A storm of connections tells the log a few lines a minute, and how many more it left out.
  if (client_lines_ == 0 || platform::ticks_since(client_lines_start_, now) >= 60000) {
    client_lines_start_ = now;
    client_lines_ = 0;
  }
  if (client_lines_ >= nmea::client_lines_per_minute) {
    ++client_lines_left_out_;
    return;
  }
  ++client_lines_;
  // The count of omitted lines comes out ahead of the first line that passes in a later window, so
  // it waits until there is another client event to tell.
  if (client_lines_left_out_ > 0) {
    g_app.log_message("(%d NMEA client lines were left out)", client_lines_left_out_);
    client_lines_left_out_ = 0;
  }
  std::va_list args;
  va_start(args, format);
  g_app.log_message_v(format, args);
  va_end(args);
}

void nmea_server::build_pass(const nmea_vessel_table& table, std::string& out) {
  const auto own_lines = [&](const nmea_vessel& r) {
    // A copy, since the position, speed and course of the given record replace the table's, while
    // time, heading, wind and depth stay those of the own values.
    nmea_own_values v = table.own_values;
    v.east = r.east;
    v.north = r.north;
    v.speed_over_ground = r.speed_over_ground;
    v.course_over_ground = r.course_over_ground;
    using namespace nmea;
    if (switches[rmc]) out += format_rmc_sentence(v);
    if (switches[zda]) out += format_zda_sentence(v);
    if (switches[hdt]) {
      out += format_hdt_sentence(v);
      out += format_hdt_sentence_a(v);
    }
    if (switches[rot]) out += format_rot_sentence(v);
    if (switches[vhw]) out += format_vhw_sentence(v);
    if (switches[mwv]) {
      out += format_mwv_true_sentence(v);
      out += format_mwv_relative_sentence(v);
    }
    if (switches[dpt]) out += format_dpt_sentence(v);
  };
  // `own` counts from 1, and 0 means that no record is the own vessel. The camera then stands in
  // for it, provided it has a fix.
  if (table.own == 0 && table.camera_fix) own_lines(table.camera);
  const int count = std::clamp(table.count, 0, nmea::vessel_capacity);
  for (int i = 0; i < count; ++i) {
    const nmea_vessel& r = table.records[i];
    if (!r.name[0]) continue;
    if (i + 1 == table.own) {
      own_lines(r);
    } else {
      // The number follows the record's index, not its rank among named records, so an empty slot
      // does not shift the identities of the vessels after it.
      const std::int32_t mmsi = nmea::mmsi_base + i;
      out += format_ais_position_report(mmsi, r.speed_over_ground, r.north, r.east, r.course_over_ground,
                                        ais_sequence);
      // A name that fills its array has no closing zero, so the length is bounded by the array.
      const std::string_view name(r.name, strnlen(r.name, sizeof r.name));
      out += format_ais_static_report(mmsi, upper_case_copy(name), ais_sequence);
    }
  }
}

void nmea_server::accept_waiting(std::int32_t now, report& r) {
  for (int taken = 0; taken < nmea::accepts_per_collection; ++taken) {
    std::string why;
    platform::tcp_socket s = listener_.accept_ready(&why);
    if (!s.is_open()) {
      // A connection that went before it was taken: the listener serves the next one.
      if (!why.empty()) client_line(now, "NMEA client not accepted (%s)", why.c_str());
      return;
    }
    const std::string name = s.peer_name();
    // One that came and went at once is let go without a word.
    if (!s.discard_input()) continue;
    if (client_count() >= nmea::max_clients) {
      client_line(now, "NMEA client [%s] refused: %d clients are served", name.c_str(), nmea::max_clients);
      continue;
    }
    // The system's buffer stays small: a client that stops reading is seen by its queue.
    s.set_send_buffer(nmea::system_send_buffer);
    client_line(now, "NMEA client connected [%s]", name.c_str());
    clients_.push_back({std::move(s), name, {}, false, 0});
    ++r.accepted;
  }
}

bool nmea_server::serve(client& c, std::int32_t now, report& r, std::string& why) {
  if (!c.socket.discard_input(&why)) return false;
  // What the client left last time goes first, in its order.
  if (!c.pending.empty()) {
    const long n = c.socket.send_some(c.pending.data(), c.pending.size(), &why);
    if (n < 0) return false;
    // A single byte taken ends the stall, so the limit measures time without progress, not time
    // spent behind.
    if (n > 0) c.full = false;
    c.pending.erase(0, static_cast<std::size_t>(n));
  }
  // A pass is queued whole or dropped whole. Cutting it to fit would leave a broken sentence in
  // the stream.
  if (c.pending.size() + pass_.size() > nmea::pending_limit) {
    if (!c.full) {
      c.full = true;
      c.full_ms = now;
    } else if (platform::ticks_since(c.full_ms, now) >= nmea::stall_limit_ms) {
      why = "it took nothing for " + std::to_string(nmea::stall_limit_ms / 1000) + " s";
      return false;
    }
    ++r.dropped;
    ++drops_unlogged_;
    if (!drop_logged_ || platform::ticks_since(last_drop_log_, now) >= nmea::drop_log_interval_ms) {
      g_app.log_message("NMEA client reads too slowly: a pass of sentences dropped (%d since the last report)",
                        drops_unlogged_);
      drops_unlogged_ = 0;
      drop_logged_ = true;
      last_drop_log_ = now;
    }
    // A dropped pass is no failure: the client stays connected and counts as dropped, not served.
    return true;
  }
  std::size_t sent = 0;
  // New text may go straight to the socket when nothing older waits; otherwise it would land ahead
  // of the queue, perhaps in the middle of a sentence.
  if (c.pending.empty()) {
    const long n = c.socket.send_some(pass_.data(), pass_.size(), &why);
    if (n < 0) return false;
    sent = static_cast<std::size_t>(n);
    if (n > 0) c.full = false;
  }
  // Keeps the part the socket did not take, which is the whole pass when older text was still
  // waiting and nothing when it was sent in full.
  c.pending.append(pass_, sent, std::string::npos);
  ++r.served;
  return true;
}

nmea_server::report nmea_server::send_data(const nmea_vessel_table& table, std::int32_t now) {
  report r;
  if (!running_) return r;
  // The pass is built once and shared by the clients; with nobody connected no text is made.
  if (!clients_.empty()) {
    pass_.clear();
    build_pass(table, pass_);
    for (auto c = clients_.begin(); c != clients_.end();) {
      std::string why;
      if (serve(*c, now, r, why)) {
        ++c;
        continue;
      }
      client_line(now, "NMEA client dropped [%s] (%s)", c->name.c_str(), why.c_str());
      ++r.lost;
      // erase returns the client after the removed one, so the loop moves on without skipping any.
      c = clients_.erase(c);
    }
  }
  // The newcomers get their first pass at the next collection.
  accept_waiting(now, r);
  return r;
}

// ---------------------------------------------------------------- the program's server

bool start_nmea_output(int port) { return start_nmea_server(port); }

bool start_nmea_server(int port) { return g_nmea_server.start(port); }

void stop_nmea_server() { g_nmea_server.stop(); }

nmea_server::report send_nmea_data() {
  // The scene's clock is the `now` of the stall and log limits, so they run on its time.
  const nmea_server::report r = g_nmea_server.send_data(g_nmea_vessels, g_scene_proxie.now_ms);
  if (r.accepted > 0) g_scene_proxie.status_text = "NMEA Client Connected !";
  return r;
}
