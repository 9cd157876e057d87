// One copy of the program for the two-copy network test: the program's own globals and links,
// without a display (the record device), started in a copy of the program folder on the bundled
// situation. It hosts or joins a session on 127.0.0.1 as its command line says:
//   quelmar-net-copy <folder> host <name> <port>     (port 0: one the system picks)
//   quelmar-net-copy <folder> join <name> <port>
// and answers "open <port>" (or "open failed"). Both copies start aboard the launch, as a user
// who starts the bay does. Then it takes commands, one a line, on the channel of a helper
// process, and answers on it:
//   step N          N frames of 40 ms on its own clock; "stepped"
//   time MS SKIP    whole frames (update and drawing), 40 ms each on its own clock, for MS ms of
//                   real time, each timed; "timed FRAMES SLOWEST MEDIAN SLOW" (microseconds, of
//                   the frames that ended after the first SKIP ms; SLOW those that took more than
//                   four times the median)
//   action A N      the keyboard's vehicle action A, N times, on the current vehicle; "done"
//   chat TEXT       a chat line to everyone; "done"
//   add NAME        the vehicle added to the scene and announced to everyone; "added" or "not added"
//   remove SLOT     the vehicle in that slot removed and announced, as the vehicle windows do;
//                   "removed" or "none"
//   aboard SLOT     the user takes the vehicle in that slot, as Tab does; "aboard" or "none"
//   driver SLOT     who drives that slot's vehicle: "driven here", "driven by NAME" or "not driven"
//   where SLOT      "at SLOT EAST NORTH" (degrees) of the vehicle in that slot, or "none"
//   vehicles        "vehicles N NAME..."
//   quit            closes the session and the program; "bye"
// Every status line the session shows is sent as "status TEXT" when it is shown.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/situations/situation_windows.h"
#include "net/net_session.h"
#include "platform/files.h"
#include "platform/gfx/device.h"
#include "platform/helper_process.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene/scene_messages.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int channel = platform::helper_process::channel_fd;

void reply(const std::string& line) {
  const std::string out = line + "\n";
  std::size_t sent = 0;
  while (sent < out.size()) {
    const ssize_t n = ::write(channel, out.data() + sent, out.size() - sent);
    if (n <= 0) std::_Exit(3);  // the test has gone
    sent += static_cast<std::size_t>(n);
  }
}

// The next command line; false when the test has gone.
bool next_command(std::string& line) {
  line.clear();
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(channel, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) std::fprintf(stderr, "net copy: the command channel failed: %s\n", std::strerror(errno));
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
}

std::int32_t g_now = 1000;

// The record device keeps every call it is given: a copy that ran for minutes held a log of a
// hundred megabytes, and the frames that grew it took seconds. Nothing here reads it.
void forget_calls() {
  if (auto* log = dynamic_cast<gfx::record_log*>(g_app.device.get())) log->clear_log();
}

void step(int frames) {
  for (int i = 0; i < frames; ++i) {
    g_now += 40;
    g_scene.frame_move();
    forget_calls();
  }
}

// Whole frames for `ms` of real time: "timed FRAMES SLOWEST MEDIAN SLOW" of the frames that ended
// after the first `skip` ms (microseconds, and the frames over four times the median).
std::string timed_frames(int ms, int skip) {
  using clock = std::chrono::steady_clock;
  std::vector<long long> took;
  const auto begin = clock::now();
  const auto counted = begin + std::chrono::milliseconds(skip), end = begin + std::chrono::milliseconds(ms);
  while (clock::now() < end) {
    const auto start = clock::now();
    g_now += 40;
    g_scene.frame_move();
    g_scene.render();
    const auto done = clock::now();
    forget_calls();
    if (done >= counted) took.push_back(std::chrono::duration_cast<std::chrono::microseconds>(done - start).count());
  }
  if (took.empty()) return "timed 0 0 0 0";
  std::sort(took.begin(), took.end());
  const long long median = took[took.size() / 2];
  const auto slow = std::count_if(took.begin(), took.end(), [median](long long t) { return t > 4 * median; });
  return "timed " + std::to_string(took.size()) + " " + std::to_string(took.back()) + " " + std::to_string(median) +
         " " + std::to_string(slow);
}

vehicle* vehicle_in(const std::string& slot_text) {
  const int slot = std::atoi(slot_text.c_str());
  return slot >= 0 && slot < std::min(g_scene.vehicle_count, scene::max_vehicles)
             ? g_scene.vehicles[static_cast<std::size_t>(slot)]
             : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  platform::end_with_parent();
  if (argc != 5 || (std::strcmp(argv[2], "host") != 0 && std::strcmp(argv[2], "join") != 0)) {
    std::fprintf(stderr, "usage: %s <folder> host|join <name> <port>\n", argv[0]);
    return 2;
  }
  if (::chdir(argv[1]) != 0) return 2;
  const bool hosting = std::strcmp(argv[2], "host") == 0;

  g_app.open_log_file();
  if (!platform::init_windows(platform::window_backend::null)) return 1;
  g_app.backend = gfx::backend::record;
  g_app.refresh_display_metrics();
  g_scene.read_early_settings();
  platform::register_window_class("Quelmar", main_wnd_proc, program_icon_id);
  g_app.main_window = platform::create_window("Quelmar", "Quelmar", platform::style_overlapped_window, 0, 0, 640, 480);
  g_scene_proxie.clock_source = [] { return g_now; };
  if (!g_app.main_window || !g_scene.start()) {
    reply("open failed: the scene could not start");
    return 1;
  }
  g_input_manager.init_keyboard_actions();
  // The start-up ends on the start screen: Resume takes the last position, else the bundled
  // situation is started as Situations -> Start does.
  if (!resume_from_start_screen()) {
    if (!platform::path_exists(scene::bundled_situation_file)) {
      reply("open failed: no situation to start");
      return 1;
    }
    situation_controls::start_situation(scene::bundled_situation_file);
  }
  g_net_session.feedback.status = [](const std::string& text) {
    g_scene_proxie.status_text = text;
    reply("status " + text);
  };
  const bool open = g_net_session.open(hosting, argv[3], "127.0.0.1", argv[4]);
  reply(open ? "open " + std::to_string(g_net_session.bound_port()) : "open failed");

  std::string line;
  while (next_command(line)) {
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "step") {
      step(std::atoi(rest.c_str()));
      reply("stepped");
    } else if (command == "time") {
      int ms = 0, skip = 0;
      std::sscanf(rest.c_str(), "%d %d", &ms, &skip);
      reply(timed_frames(ms, skip));
    } else if (command == "action") {
      int action = 0, times = 0;
      std::sscanf(rest.c_str(), "%d %d", &action, &times);
      for (int i = 0; i < times; ++i)
        if (g_input_manager.targets.vehicle_key_action) g_input_manager.targets.vehicle_key_action(action);
      reply("done");
    } else if (command == "chat") {
      net::encode_text(rest.c_str(), g_net_session.buffer(net::chat));
      g_net_session.send_message(net::chat, net_session::all_players);
      reply("done");
    } else if (command == "add") {
      const bool added = g_scene.add_vehicle(rest.c_str());
      if (added) scene_messages::send(g_scene, g_net_session, net::vehicle_added, net_session::all_players);
      reply(added ? "added" : "not added");
    } else if (command == "remove") {
      const vehicle* v = vehicle_in(rest);
      if (!v) {
        reply("none");
        continue;
      }
      const int slot = v->vehicle_index;
      net::encode_vehicle_removed(slot, g_net_session.buffer(net::vehicle_removed));
      scene_messages::send(g_scene, g_net_session, net::vehicle_removed, net_session::all_players);
      g_scene.remove_vehicle(slot);
      reply("removed");
    } else if (command == "aboard") {
      const vehicle* v = vehicle_in(rest);
      if (!v) {
        reply("none");
        continue;
      }
      g_scene.detach_camera(false);
      g_scene.attach_camera_to_vehicle(v->vehicle_index, 0);
      reply("aboard");
    } else if (command == "driver") {
      const vehicle* v = vehicle_in(rest);
      reply(!v                ? std::string("none")
            : v->net_peer != 0 ? std::string("driven by ") + v->net_player
            : v->user_controlled ? std::string("driven here")
                               : std::string("not driven"));
    } else if (command == "where") {
      const vehicle* v = vehicle_in(rest);
      const int slot = v ? v->vehicle_index : -1;
      if (!v || !v->mass_frame) {
        reply("none");
        continue;
      }
      float east = 0, north = 0;
      const vec3 p = v->mass_frame->get_position();
      g_scene_proxie.world_to_geo(east, north, p.x, p.z);
      char text[96];
      std::snprintf(text, sizeof text, "at %d %.7f %.7f", slot, static_cast<double>(east), static_cast<double>(north));
      reply(text);
    } else if (command == "vehicles") {
      std::string names = "vehicles " + std::to_string(g_scene.vehicle_count);
      for (int i = 0; i < std::min(g_scene.vehicle_count, scene::max_vehicles); ++i)
        if (const vehicle* v = g_scene.vehicles[static_cast<std::size_t>(i)]) names += std::string(" ") + v->name;
      reply(names);
    } else if (command == "quit") {
      break;
    } else {
      reply("unknown " + command);
    }
  }
  g_net_session.shut_down();
  g_scene.shutdown();
  platform::shutdown_windows();
  reply("bye");
  return 0;
}
