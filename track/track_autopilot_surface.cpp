// The track's runs of the automatic pilots of surface vehicles and balloons: the pilot engaged
// with its set points as the automatic-pilot window leaves them, real physics, judged by the
// bands and offsets of the laws themselves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "scene_graph/frame.h"
#include "track/scenario_kit.h"
#include "track/track_world.h"
#include "vehicle/autopilot/autopilot.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace track {

namespace {

using namespace kit;

// The pilot engaged as the window engages it: the set points and mode bits, the channels
// cleared. Called whenever a set point changes.
void engage(vehicle& v, std::int32_t flags, float set_speed, float set_heading) {
  v.auto_pilot = 1;
  v.ap_flags = flags;
  v.ap_speed = set_speed;
  v.ap_heading = set_heading;
  v.clear_control_state();
}

// The largest departure of the samples of [from, to] from a set point.
float worst_speed(const std::vector<sample>& track, float from, float to, float set) {
  float worst = 0;
  over(track, from, to, [&](const sample& p) { worst = std::max(worst, std::fabs(p.speed - set)); });
  return worst;
}
float worst_heading(const std::vector<sample>& track, float from, float to, float set) {
  float worst = 0;
  over(track, from, to, [&](const sample& p) { worst = std::max(worst, std::fabs(wrap_angle(p.heading - set))); });
  return worst;
}
float worst_altitude(const std::vector<sample>& track, float from, float to, float set) {
  float worst = 0;
  over(track, from, to, [&](const sample& p) { worst = std::max(worst, std::fabs(p.position.y - set)); });
  return worst;
}

constexpr std::int32_t speed_heading_bits = autopilot::hold_altitude | autopilot::hold_heading;

// ---------------------------------------------------------------------------------------------
// Speed and heading: from rest heading north, "SPD" and "HDG" engaged at the start; judged over
// the last 30 s, after the turn. Each channel has an integral, so no proportional offset is left
// once it has worn down: what the bounds allow is the ripple of the helm and the lever.

struct hold {
  const char* name;
  const char* folder;
  placement start;
  float seconds;
  float speed, heading;  // the set points
  float speed_bound;
  const char* speed_says;
  const char* heading_says;
};

scenario speed_and_heading(const hold& h) {
  scenario s;
  s.name = h.name;
  s.folder = h.folder;
  s.start = h.start;
  s.seconds = h.seconds;
  s.drive = [h](frame_state& f) {
    f.v.engine_on = 1;
    if (f.time == 0) engage(f.v, speed_heading_bits, h.speed, h.heading);
  };
  s.expect = [h](const vehicle&, const std::vector<sample>& track, judge& j) {
    j.at_most(h.speed_says, worst_speed(track, h.seconds - 30, h.seconds, h.speed), h.speed_bound);
    j.at_most(h.heading_says, worst_heading(track, h.seconds - 30, h.seconds, h.heading), 0.05);
  };
  return s;
}

// Motor boat: 3 m/s, a quarter turn to the east.
scenario motor_boat_autopilot() {
  return speed_and_heading({"motor_boat_autopilot", "skiff", at(500, 0), 90, 3, pi / 2, 0.3f,
                            "after the turn it holds 3 m/s within 0.3 over the last 30 s (m/s)",
                            "and the heading east within 0.05 (rad)"});
}

// Car: 10 m/s, a quarter turn to the west, inland. Its speed gain Kp 0.1 leaves ten times the
// cruise throttle as an offset until the integral (Kp / Ki = 10 s) has worn it down.
scenario car_autopilot() {
  return speed_and_heading({"car_autopilot", "buggy", at(-500, -200), 90, 10, -pi / 2, 0.5f,
                            "it holds 10 m/s within 0.5 over the last 30 s, the offset worn down by 60 s (m/s)",
                            "and the heading west within 0.05 (rad)"});
}

// Car astern: -3 m/s and 0.3 rad to the right: backing, it steers the other way to get there.
scenario car_astern_autopilot() {
  return speed_and_heading({"car_astern_autopilot", "buggy", at(-500, -200), 90, -3, 0.3f, 0.3f,
                            "it backs at 3 m/s within 0.3 over the last 30 s (m/s)",
                            "onto the heading within 0.05 (rad)"});
}

// Submarine on the surface: 2 m/s, a quarter turn to the east.
scenario submarine_autopilot() {
  return speed_and_heading({"submarine_autopilot", "submarine", at(500, 1000), 150, 2, pi / 2, 0.3f,
                            "after the turn it holds 2 m/s within 0.3 over the last 30 s (m/s)",
                            "and the heading east within 0.05 (rad)"});
}

// ---------------------------------------------------------------------------------------------
// Sailing boat: the wind from the north; it sails east on a beam reach, then is sent north into
// the wind with "SAIL" on. The upwind limit takes it to the edge of the no-go zone on its own
// side, `upwind_angle` east of the wind, and it holds that. The sails are sheeted by the script
// (the sail trim is not in the step yet): eased in proportion to the apparent wind's angle.

scenario sailing_boat_autopilot() {
  scenario s;
  s.name = "sailing_boat_autopilot";
  s.folder = "sloop";
  s.start = at(500, 500);
  s.start.heading = pi / 2;
  s.wind = {0, 0, -8};
  s.seconds = 120;
  s.drive = [](frame_state& f) {
    vehicle& v = f.v;
    v.auto_sail = 0;
    v.auto_sail_road = 1;
    const float sheet = clamp(0.5f * std::fabs(v.wind_angle), 0.1f, 1.5f);
    v.main_sail_angle = v.jib_angle = v.wind_angle < 0 ? sheet : -sheet;
    if (f.time == 0) engage(v, autopilot::hold_heading, 0, pi / 2);
    if (std::fabs(f.time - 30) < 1e-3f) engage(v, autopilot::hold_heading, 0, 0);
  };
  s.expect = [](const vehicle& v, const std::vector<sample>& track, judge& j) {
    j.at_least("it makes way on the reach (m/s)", sample_at(track, 30).speed, 1);
    j.at_most("sent into the wind it holds the zone's edge, upwind_angle east of the wind, within 0.1 (rad)",
              worst_heading(track, 90, 120, v.upwind_angle), 0.1);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Hot-air balloon: "ALT" 150 m above where it stands. The law has no integral: it holds the
// burner's steady flow f (the heat the envelope loses) with a climb-rate error of f / 0.2, which
// its 5 m/s per 100 m target gives 100 f metres below the set point.

struct balloon_run {
  float set = 0;
  double flow = 0;  // summed over the last 60 s
  int frames = 0;
};

scenario hot_air_balloon_autopilot() {
  auto state = std::make_shared<balloon_run>();
  scenario s;
  s.name = "hot_air_balloon_autopilot";
  s.folder = "balloon";
  s.start = at(-500, 1000);
  s.seconds = 300;
  s.drive = [state](frame_state& f) {
    if (f.time == 0) {
      state->set = f.v.altitude + 150;
      engage(f.v, autopilot::hold_altitude, state->set, 0);
    }
    // The flow the law left last frame.
    if (f.time >= 240) {
      state->flow += f.v.flow;
      ++state->frames;
    }
  };
  s.expect = [state](const vehicle&, const std::vector<sample>& track, judge& j) {
    j.at_most("it holds its altitude within 20 m over the last 60 s (m)", worst_altitude(track, 240, 300, state->set),
              20);
    double sum = 0;
    int n = 0;
    over(track, 240, 300, [&](const sample& p) {
      sum += p.position.y;
      ++n;
    });
    const double below = state->set - (n ? sum / n : 0);
    const double predicted = state->frames ? -100 * state->flow / state->frames : 0;
    j.at_most("it sits 100 f below the set point, f its steady burner flow, within 3 m (m)",
              std::fabs(below - predicted), 3);
  };
  return s;
}

// ---------------------------------------------------------------------------------------------
// Navigation: a motor boat at 3 m/s with "NAV" along its own route of three points, each
// captured in turn, and following ends at the last.

struct route_run {
  std::int32_t order[8] = {};  // the waypoints followed, in the order they came
  int changes = 0;
  std::int32_t last = -1;
};

scenario boat_route_autopilot() {
  auto state = std::make_shared<route_run>();
  scenario s;
  s.name = "boat_route_autopilot";
  s.folder = "skiff";
  s.start = at(500, 0);
  s.seconds = 300;
  s.drive = [state](frame_state& f) {
    vehicle& v = f.v;
    v.engine_on = 1;
    if (f.time == 0) {
      const float xz[3][2] = {{500, 150}, {650, 300}, {500, 450}};
      v.wpt_count = 3;
      for (int i = 0; i < 3; ++i) g_scene_proxie.world_to_geo(v.wpt_east[i], v.wpt_north[i], xz[i][0], xz[i][1]);
      v.wpt_index = 1;
      engage(v, autopilot::hold_altitude | autopilot::navigate, 3, 0);
    }
    if (v.wpt_index != state->last && state->changes < 8) {
      state->order[state->changes++] = v.wpt_index;
      state->last = v.wpt_index;
    }
  };
  s.expect = [state](const vehicle&, const std::vector<sample>&, judge& j) {
    const std::int32_t* o = state->order;
    j.holds("it captures A, B and C in turn, then following ends",
            state->changes == 4 && o[0] == 1 && o[1] == 2 && o[2] == 3 && o[3] == 0);
  };
  return s;
}

}  // namespace

std::vector<scenario> surface_autopilot_scenarios() {
  return {motor_boat_autopilot(),   car_autopilot(),           car_astern_autopilot(), submarine_autopilot(),
          sailing_boat_autopilot(), hot_air_balloon_autopilot(), boat_route_autopilot()};
}

}  // namespace track
