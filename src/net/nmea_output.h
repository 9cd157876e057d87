// NMEA 0183 and AIS output to one navigation program over TCP: the vessel table the scene fills
// twice a second, the "$GP" sentences of the own vessel, and the server that hands each pass to
// its client.
//
// Lines are NMEA 0183's: the sentence, "*", two uppercase hexadecimal digits of the checksum, CR
// LF. Every value is made finite and held to its field's range before it is formatted, so that
// a line never outgrows its fields (a position 1e30 or a speed that is not a number included).
//
// The server never holds the frame: a few clients (a chart program and gpsd beside it) are
// served at once, none of their connections blocks, and what a client has not taken yet waits in
// its own queue (at most 64 KiB) for the next collection; a pass that does not fit is dropped
// whole, so a client never reads a cut sentence. A client that takes nothing for several
// seconds while its queue is full is dropped, so it can't hold a place for the whole run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.h"

namespace nmea {

constexpr int vessel_capacity = 64;
constexpr int vessel_name_size = 40;
constexpr int vessel_name_kept = 19;  // characters of a vehicle's name the table keeps
constexpr std::int32_t mmsi_base = 265547250;  // + the vessel's slot
constexpr std::int32_t collection_interval_ms = 500;
constexpr std::size_t pending_limit = 64 * 1024;  // each client's queue
constexpr int system_send_buffer = 16 * 1024;  // what the system holds for a client besides
constexpr int max_clients = 4;
constexpr int accepts_per_collection = 16;  // a storm of connections is taken a few a time
constexpr std::int32_t stall_limit_ms = 5000;
constexpr std::int32_t drop_log_interval_ms = 60000;
constexpr int client_lines_per_minute = 8;  // connections and drops told in the log
constexpr int default_port = 1234;
constexpr float degrees_per_radian = 57.29578f;
constexpr float knots_per_mps = 1.945f;

// The own vessel's sentences, in the bit order of [nmea_flags] and the order they are sent.
enum sentence : int {
  rmc,  // "$GPRMC"
  zda,  // "$GPZDA"
  hdt,  // "$GPHDT", two lines
  rot,  // "$GPROT"
  vhw,  // "$GPVHW"
  mwv,  // "$GPMWV", true then relative
  dpt,  // "$GPDPT"
  sentence_count
};

}  // namespace nmea

// One vehicle as the output reports it.
struct nmea_vessel {
  float east = 0;                // longitude, degrees
  float north = 0;               // latitude, degrees
  float speed_over_ground = 0;   // knots
  float course_over_ground = 0;  // degrees from north toward east, 0 .. 360
  char name[nmea::vessel_name_size] = {};  // empty: the vessel is not reported
};

// What the own vessel's "$GP" sentences read: its record's position and motion, and what the
// scene knows of the vehicle and the world.
struct nmea_own_values {
  float east = 0, north = 0;  // degrees
  float speed_over_ground = 0;   // knots
  float course_over_ground = 0;  // degrees
  float heading = 0;      // radians clockwise from north
  float turn_rate = 0;    // radians per second
  float water_speed = 0;  // metres per second through the water
  // Winds as the directions toward which they blow (radians): the true one from north, the
  // relative one from the bow; speeds in metres per second.
  float wind_beta = 0, wind_speed = 0;
  float relative_wind_beta = 0, relative_wind_speed = 0;
  float depth = 0;  // metres of water under the vessel
  int year = 2005, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // UTC
  int hundredths = 0;  // of the second: two fixes a second have two times
  float camera_east = 0;  // degrees: the time zone of the ZDA line
};

// The snapshot of one collection.
struct nmea_vessel_table {
  std::int32_t count = 0;  // records filled, in the scene's slot order
  std::int32_t own = 0;    // slot + 1 of the current vehicle; 0 in free camera
  nmea_vessel records[nmea::vessel_capacity];
  // In free camera (own 0) the user is where the camera is: its place and motion go out as the
  // own vessel's, before the vehicles' AIS messages.
  bool camera_fix = false;
  nmea_vessel camera;
  float camera_grid_x = 0, camera_grid_z = 0;  // metres on the scenery's grid: its way to the next fill
  nmea_own_values own_values;
  std::int32_t time_ms = 0;  // the frame's clock at the fill
};

// ---- lines
// The sentence, "*" and its checksum: the exclusive-or of every byte after the leading "$" or "!".
std::string add_nmea_checksum(std::string_view sentence);
// The checksummed sentence and CR LF.
std::string nmea_line(std::string_view sentence);
// Closes the sentence that begins at `start` of the text with "*", its checksum and CR LF.
void finish_nmea_line(std::string& text, std::size_t start);

// The own vessel's lines, each a whole line (time and date from the UTC values).
std::string format_rmc_sentence(const nmea_own_values& v);
std::string format_zda_sentence(const nmea_own_values& v);
std::string format_hdt_sentence(const nmea_own_values& v);    // "...,T"
std::string format_hdt_sentence_a(const nmea_own_values& v);  // the same heading, "...,A"
std::string format_rot_sentence(const nmea_own_values& v);
std::string format_vhw_sentence(const nmea_own_values& v);
std::string format_mwv_true_sentence(const nmea_own_values& v);
std::string format_mwv_relative_sentence(const nmea_own_values& v);
std::string format_dpt_sentence(const nmea_own_values& v);

// ---- the server
class nmea_server {
 public:
  // What one call of send_data did, counted in clients.
  struct report {
    int accepted = 0;  // taken now; nothing was sent to them in this call
    int served = 0;    // the pass went out to them or waits in their queues
    int dropped = 0;   // their queue had no room: the pass was dropped whole for them
    int lost = 0;      // gone (hung up, failed, or stalled) and closed
  };

  // Listens on every local address at the port, after stopping a running server. False, with a
  // log line naming the port and the reason, when it cannot.
  bool start(int port);
  // Closes the clients (else they would go on being served by nobody) and the listener.
  void stop();
  // One collection's hand-over: the clients that went are closed, those waiting are taken (up
  // to max_clients; one more is closed at once), and every other client gets the table's pass:
  // the own vessel's switched-on "$GP" lines, and messages 1 and 5 of every other named vessel.
  // `now` (ms) times the clients' stalls and paces the log.
  report send_data(const nmea_vessel_table& table, std::int32_t now);
  // The text of the table's pass (appended to `out`); each message 5 takes a sequence digit.
  void build_pass(const nmea_vessel_table& table, std::string& out);

  bool running() const { return running_; }
  bool has_client() const { return !clients_.empty(); }
  int client_count() const { return static_cast<int>(clients_.size()); }
  int port() const { return listener_.local_port(); }
  // What the client in place `index` (in the order they came) has not taken yet.
  std::size_t pending_bytes(int index = 0) const;

  // The sentence switches from the bits of [nmea_flags], and back.
  void set_switches(int flags);
  int switch_flags() const;
  bool switches[nmea::sentence_count] = {true, false, false, false, false, false, false};

  // The collection's timer: the next is due at next_collection_ms once one has run since start.
  std::int32_t next_collection_ms = 0;
  bool collection_timed = false;
  // The world's clock steps its time of day about once a second: the last value seen and the
  // frame at which it came, for the time of a fix between two steps.
  float clock_hours = -1;
  std::int32_t clock_step_ms = 0;
  // The sequential message id of multi-sentence AIS messages, 0 .. 9.
  int ais_sequence = 0;

 private:
  struct client {
    platform::tcp_socket socket;
    std::string name;     // its address, for the log
    std::string pending;  // what it has not taken yet
    // A pass found no room, and the client has taken nothing since full_ms.
    bool full = false;
    std::int32_t full_ms = 0;
  };
  void accept_waiting(std::int32_t now, report& r);
  // One client's pass; false when the client is to be dropped (`why` says why).
  bool serve(client& c, std::int32_t now, report& r, std::string& why);
  void client_line(std::int32_t now, const char* format, ...) __attribute__((format(printf, 3, 4)));

  platform::tcp_socket listener_;
  std::vector<client> clients_;
  bool running_ = false;
  std::string pass_;  // the pass being sent, kept for its memory
  std::int32_t last_drop_log_ = 0;
  bool drop_logged_ = false;
  int drops_unlogged_ = 0;
  std::int32_t client_lines_start_ = 0;
  int client_lines_ = 0, client_lines_left_out_ = 0;
};

// The program's output and its table (program/globals.cpp).
extern nmea_server g_nmea_server;
extern nmea_vessel_table g_nmea_vessels;

// The program's server, by the names its callers use.
bool start_nmea_output(int port);
bool start_nmea_server(int port);
void stop_nmea_server();
// Hands g_nmea_vessels to the clients at the frame's time; an accepted client is shown on the
// status line ("NMEA Client Connected !").
nmea_server::report send_nmea_data();
