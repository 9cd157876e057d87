// Waypoint following: course and distance, capture inside the radius after the closest approach,
// the texts and the mark sound of the user's vehicle, the end of a route or its start again, the
// bias ahead of a turn, and a following index that no route holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "platform/audio.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr float pi = 3.14159265f;
// Degrees of the test's map: a thousandth of a degree is a metre east or north.
constexpr float metres_per_degree = 1000;

// A vehicle on a map where one degree is 1000 m; the scene's sounds are loaded so that the mark
// sound can be heard.
class Waypoints : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_query_ = w.geo_to_world_query;
    saved_slots_ = w.scene_sounds;
    saved_route_count_ = w.route_count;
    saved_loop_ = g_app.loop_waypoints;
    saved_turns_ = g_app.anticipate_waypoint_turns;
    w.geo_to_world_query = [](float east, float north, float* x, float* z) {
      *x = east * metres_per_degree;
      *z = north * metres_per_degree;
    };
    w.route_count = 0;
    w.status_text.clear();
    g_app.loop_waypoints = false;
    g_app.anticipate_waypoint_turns = false;
    ASSERT_TRUE(g_sound_manager.init());
    write_scene_sounds();
    s().load_sounds();
    w.scene_sounds = s().sounds.data();
    marks();

    owned_mass_frame(v);
    v.size = 10;
    v.speed = 10;
    v.user_controlled = 1;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.geo_to_world_query = saved_query_;
    w.scene_sounds = saved_slots_;
    w.route_count = saved_route_count_;
    w.status_text.clear();
    g_app.loop_waypoints = saved_loop_;
    g_app.anticipate_waypoint_turns = saved_turns_;
    scene_test::TearDown();
  }

  // The mark sounds played since the last call.
  int marks() {
    const auto* log = s().sounds[8]->buffer->command_log();
    int played = 0;
    for (std::size_t i = marks_seen_; i < log->size(); ++i) played += (*log)[i] == "play once";
    marks_seen_ = log->size();
    return played;
  }

  // The own route, points in metres.
  void own_route(const std::vector<std::pair<float, float>>& points) {
    v.wpt_count = static_cast<std::int32_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      v.wpt_east[i] = points[i].first / metres_per_degree;
      v.wpt_north[i] = points[i].second / metres_per_degree;
    }
  }
  void place(float x, float z) { v.mass_frame->set_position(x, 0, z); }

  // Moves the vehicle from `from` to `to` in steps of `speed` x 0.1 s, following each step; the
  // status texts shown on the way (each once).
  std::vector<std::string> drive(vec3 from, vec3 to) {
    std::vector<std::string> texts;
    const vec3 d = to - from;
    const int steps = static_cast<int>(length(d) / (v.speed * 0.1f));
    for (int i = 0; i <= steps; ++i) {
      const vec3 p = from + (static_cast<float>(i) / static_cast<float>(steps)) * d;
      place(p.x, p.z);
      g_scene_proxie.status_text.clear();
      v.follow_waypoints();
      if (!g_scene_proxie.status_text.empty()) texts.push_back(g_scene_proxie.status_text);
    }
    return texts;
  }

  vehicle v;

 private:
  std::function<void(float, float, float*, float*)> saved_query_;
  sound_buffer** saved_slots_ = nullptr;
  int saved_route_count_ = 0;
  bool saved_loop_ = false, saved_turns_ = true;
  std::size_t marks_seen_ = 0;
};

TEST_F(Waypoints, WithoutAWaypointTheCourseIsTheAutomaticPilotsHeading) {
  own_route({{0, 1000}});
  v.ap_heading = 1.25f;
  v.wpt_distance = 77;
  v.follow_waypoints();
  EXPECT_FLOAT_EQ(v.wpt_course, 1.25f);
  EXPECT_FLOAT_EQ(v.wpt_distance, 77);
}

TEST_F(Waypoints, CourseAndDistanceGoToTheWaypointOfTheOwnRouteElseOfTheWorldRoute) {
  place(100, 200);
  own_route({{400, 600}, {0, 0}});
  v.wpt_index = 1;
  v.follow_waypoints();
  EXPECT_NEAR(v.wpt_distance, 500, 0.01f);
  EXPECT_NEAR(v.wpt_course, std::atan2(300.0f, 400.0f), 1e-5f);

  // Due west of the vehicle on the world route.
  v.wpt_count = 0;
  scene_proxie& w = g_scene_proxie;
  w.route_count = 2;
  w.route_east[1] = -0.9f;
  w.route_north[1] = 0.2f;
  v.wpt_index = 2;
  v.follow_waypoints();
  EXPECT_NEAR(v.wpt_distance, 1000, 0.05f);
  EXPECT_NEAR(v.wpt_course, -pi / 2, 1e-5f);
}

TEST_F(Waypoints, CapturedAfterTheClosestApproachOnlyInsideTwiceTheSpeedOrFiftyMetres) {
  struct row {
    float speed;
    float miss;  // the passing distance
    bool captured;
  };
  const row rows[] = {{10, 0, true}, {10, 45, true}, {10, 55, false}, {10, 60, false},
                      {40, 75, true}, {40, 85, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.speed << " m/s passing at " << r.miss << " m");
    v.speed = r.speed;
    own_route({{0, 0}, {0, 5000}});
    v.wpt_index = 1;
    v.wpt_distance = 0;
    // From 1 km south, northward, to 1 km north; the first step is past the stale distance.
    float captured_at = NAN;
    for (int i = 0; i < 2000 / (r.speed * 0.1f); ++i) {
      const float z = -1000 + static_cast<float>(i) * r.speed * 0.1f;
      place(r.miss, z);
      v.follow_waypoints();
      if (v.wpt_index == 2 && std::isnan(captured_at)) captured_at = z;
    }
    EXPECT_EQ(v.wpt_index == 2, r.captured);
    if (r.captured) {
      // One step past the closest approach, inside the radius.
      EXPECT_GT(captured_at, 0);
      EXPECT_LE(captured_at, r.speed * 0.1f + 1e-3f);
    } else {
      // It keeps steering back to the waypoint it missed, now behind it.
      EXPECT_GT(std::fabs(v.wpt_course), pi / 2);
    }
  }
}

TEST_F(Waypoints, AThreePointRouteRunsThroughItsLettersAndEndsOrStartsAgain) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "not looping");
    g_app.loop_waypoints = loop;
    own_route({{0, 1000}, {1000, 1000}, {1000, 0}});
    v.wpt_index = 1;
    v.wpt_distance = 0;
    v.ap_state[vehicle::ap_lat_sum] = 0.3f;
    v.stick_x_set = 1;
    place(0, 0);
    std::vector<std::string> texts = drive({0, 0, 0}, {0, 0, 1500});
    // The new leg starts with the automatic pilot's integrators and held controls cleared.
    EXPECT_EQ(v.wpt_index, 2);
    EXPECT_FLOAT_EQ(v.ap_state[vehicle::ap_lat_sum], 0);
    EXPECT_EQ(v.stick_x_set, 0);
    for (const std::string& t : drive({-500, 0, 1000}, {1500, 0, 1000})) texts.push_back(t);
    EXPECT_EQ(v.wpt_index, 3);
    for (const std::string& t : drive({1000, 0, 1500}, {1000, 0, -500})) texts.push_back(t);
    EXPECT_EQ(texts, (std::vector<std::string>{"Wpt A reached", "Wpt B reached", "Destination reached"}));
    EXPECT_EQ(marks(), 3);
    EXPECT_EQ(v.wpt_index, loop ? 1 : 0);
  }
}

// A round trip (a route whose last waypoint is its first, as a user plans from the pier back to
// the pier) ends at its last waypoint like any other route; only [loop_waypoints] starts it
// again, at its first. Such a route once went round again by itself, looping or not.
TEST_F(Waypoints, ARoundTripEndsAtItsLastWaypointUnlessLoopingIsOn) {
  const std::vector<std::pair<float, float>> round_trip = {{0, 1000}, {1000, 1000}, {1000, 0}, {0, 1000}};
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "not looping");
    g_app.loop_waypoints = loop;
    own_route(round_trip);
    v.wpt_index = 4;
    v.wpt_distance = 0;
    g_scene_proxie.status_text.clear();
    marks();
    // North-eastward through the last waypoint, up to the step that passes it.
    std::string said;
    for (float d = -500; d <= 500 && said.empty(); d += 1) {
      place(d, 1000 + d);
      v.follow_waypoints();
      said = g_scene_proxie.status_text;
    }
    EXPECT_EQ(said, "Destination reached");
    EXPECT_EQ(marks(), 1);
    EXPECT_EQ(v.wpt_index, loop ? 1 : 0);
  }
}

TEST_F(Waypoints, OtherVehiclesAdvanceSilently) {
  v.user_controlled = 0;
  own_route({{0, 1000}, {0, 2000}});
  v.wpt_index = 1;
  v.wpt_distance = 0;
  EXPECT_TRUE(drive({0, 0, 0}, {0, 0, 2500}).empty());
  EXPECT_EQ(v.wpt_index, 0);
  EXPECT_EQ(marks(), 0);
}

TEST_F(Waypoints, TheBiasLeansToTheTurnsSideByHalfTheSizeUpToTwentyFiveMetres) {
  g_app.anticipate_waypoint_turns = true;
  // North to the waypoint at (0, 1000), then a turn to the east (a right turn: the cross product
  // of the legs is negative) or to the west. The course leans into the turn, toward the next leg:
  // a course grows to the right.
  struct row {
    float next_east;
    float size;
    float distance;  // from the waypoint, approaching from the south
    float bias;
  };
  const row rows[] = {
      {1000, 10, 500, 5.0f / 500},     // right turn, r = 5 m
      {-1000, 10, 500, -5.0f / 500},   // left turn
      {1000, 100, 500, 25.0f / 500},   // r = 25 m however large the vehicle
      {1000, 200, 20, 1},              // within r: a whole radian
      {-1000, 10, 3, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.next_east << " " << r.size << " " << r.distance);
    own_route({{0, 0}, {0, 1000}, {r.next_east, 1000}});
    v.size = r.size;
    v.wpt_index = 2;
    v.wpt_distance = 0;
    place(0, 1000 - r.distance);
    v.follow_waypoints();
    EXPECT_NEAR(v.wpt_course, r.bias, 1e-5f);
    // Nearer the next leg's course than the straight course (north, 0) is.
    const float next_leg = std::atan2(r.next_east, 0.0f);
    EXPECT_LT(std::fabs(v.wpt_course - next_leg), std::fabs(next_leg));
  }
  // The first waypoint's previous one is the last: into A from C south-westward, then north to
  // B, a turn to the right.
  own_route({{0, 0}, {0, 1000}, {1000, 1000}});
  v.size = 10;
  v.wpt_index = 1;
  place(0, -500);
  v.follow_waypoints();
  EXPECT_NEAR(v.wpt_course, 5.0f / 500, 1e-5f);
  // A vehicle of no size has no bias, even right over the waypoint (no nought over nought).
  v.size = 0;
  v.wpt_index = 1;
  place(0, 0);
  v.follow_waypoints();
  EXPECT_FLOAT_EQ(v.wpt_course, 0);
  v.size = 10;
  place(0, -500);
  v.wpt_distance = 0;
  // Off, no bias.
  g_app.anticipate_waypoint_turns = false;
  v.follow_waypoints();
  EXPECT_NEAR(v.wpt_course, 0, 1e-6f);
}

TEST_F(Waypoints, AnIndexNoRouteHoldsEndsFollowingWithoutReadingPastTheRoute) {
  struct row {
    const char* name;
    int own_count;
    int world_count;
    int index;
  };
  const row rows[] = {
      {"past the own route", 3, 10, 4},
      {"past the world route", 0, 2, 3},
      {"past the tables", 0, 64, 65},
      {"negative", 3, 0, -2},
      {"both routes empty", 0, 0, 1},
      {"a count past the tables", 1000, 0, 200},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    v.wpt_count = r.own_count;
    g_scene_proxie.route_count = r.world_count;
    v.wpt_index = r.index;
    v.ap_heading = 0.5f;
    v.wpt_course = 3;
    v.wpt_distance = 42;
    v.follow_waypoints();
    EXPECT_EQ(v.wpt_index, 0);
    EXPECT_FLOAT_EQ(v.wpt_course, 0.5f);
    EXPECT_FLOAT_EQ(v.wpt_distance, 42);
    EXPECT_EQ(marks(), 0);
  }
  // A count past the tables is read as the whole table.
  v.wpt_count = 1000;
  v.wpt_index = 64;
  v.follow_waypoints();
  EXPECT_EQ(v.wpt_index, 64);
}

// A replayed waypoint change is told as the pilot told it: the mark also when the route started
// again at the first waypoint, which shows no text.
TEST_F(Waypoints, AReplayedWaypointChangeSoundsTheMarkOnceEvenWithoutAText) {
  const struct {
    std::int32_t from, to;
    const char* text;
    int marks;
  } cases[] = {{3, 1, "", 1}, {1, 2, "Wpt A reached", 1}, {3, 0, "Destination reached", 1}, {2, 2, "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    g_scene_proxie.status_text.clear();
    v.wpt_index = c.from;
    v.replay_count = 2;
    v.replay[0] = v.replay[1] = replay_record{};
    v.replay[0].wpt_index = v.replay[1].wpt_index = c.to;
    v.replay[1].time = 1000;
    v.replay_loaded = v.replay_playing = 1;
    v.replay_index = 0;
    v.replay_clock = 0;
    v.play_replay();
    v.play_replay();
    EXPECT_EQ(g_scene_proxie.status_text, c.text);
    EXPECT_EQ(marks(), c.marks);
  }
}

}  // namespace
