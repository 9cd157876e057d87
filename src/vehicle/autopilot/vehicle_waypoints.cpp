// Waypoint following: the course and distance to the waypoint being followed, for the automatic
// pilots and the displays, with a bias ahead of the coming turn, and the advance to the next
// waypoint once the current one has been passed inside the capture radius; past the last,
// following ends, or with [loop_waypoints] starts again at the first.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The scene's sound slot of the waypoint mark.
constexpr int mark_sound = 8;

struct route {
  int count;
  const float* east;
  const float* north;
};

}  // namespace

void vehicle::follow_waypoints() {
  if (wpt_index == 0) {
    // A following automatic pilot keeps its heading.
    wpt_course = ap_heading;
    return;
  }

  // The own route, else the world's. A situation or a peer may have set a count or an index
  // that no route holds: following then ends, and nothing past the tables is read.
  scene_proxie& w = g_scene_proxie;
  const route own{std::min(wpt_count, max_route), wpt_east, wpt_north};
  const route shared{std::min(w.route_count, scene_proxie::route_capacity), w.route_east, w.route_north};
  const route& r = own.count > 0 ? own : shared;
  const int n = r.count;
  if (n <= 0 || wpt_index < 0 || wpt_index > n) {
    wpt_index = 0;
    wpt_course = ap_heading;
    return;
  }
  const int i = wpt_index - 1;

  float x = 0, z = 0;
  w.geo_to_world(r.east[i], r.north[i], x, z);
  const vec3 at = mass_frame ? mass_frame->get_position() : vec3{0, 0, 0};
  const float dx = x - at.x, dz = z - at.z;
  const float previous_distance = wpt_distance;
  wpt_distance = std::sqrt(dx * dx + dz * dz);
  wpt_course = std::atan2(dx, dz);

  // The route counts as closed here: the first waypoint's previous one is the last.
  if (g_app.anticipate_waypoint_turns) {
    const int k = n + wpt_index - 1;
    const int p = (k - 1) % n, q = k % n, u = (k + 1) % n;
    const float in_east = r.east[q] - r.east[p], in_north = r.north[q] - r.north[p];
    const float out_east = r.east[u] - r.east[q], out_north = r.north[u] - r.north[q];
    // The legs' cross product is negative for a turn to the right, while a course grows to the
    // right (from north toward east): the course leans by the opposite sign, into the turn.
    const float side = sign_of(in_east * out_north - in_north * out_east);
    const float reach = std::min(0.5f * size, 25.0f);
    // (Without a size there is no bias, rather than nought over nought at the waypoint.)
    if (reach > 0) wpt_course -= side * reach / std::max(reach, wpt_distance);
  }

  // Reached once the closest approach inside the capture radius has passed.
  const float capture = std::max(2 * speed, 50.0f);
  if (!(wpt_distance < capture && wpt_distance > previous_distance)) return;
  if (wpt_index < n) {
    if (user_controlled) {
      char text[32];
      std::snprintf(text, sizeof text, "Wpt %c reached", static_cast<char>(64 + wpt_index));
      w.status_text = text;
      w.play_scene_sound(mark_sound, 0);
    }
    ++wpt_index;
    // The automatic pilot starts the new leg without the integrators of the last.
    clear_control_state();
  } else {
    if (user_controlled) {
      w.status_text = "Destination reached";
      w.play_scene_sound(mark_sound, 0);
    }
    wpt_index = g_app.loop_waypoints ? 1 : 0;
  }
}
