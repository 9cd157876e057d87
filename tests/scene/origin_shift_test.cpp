/*
 * Shifts the scene's origin and checks what moves with it, then sends blasts and rays at the
 * vehicles in the scene's table. The shift tests hang a counting frame in each of seven groups and
 * compare positions before and after. The vehicle tests install a callback in g_scene_proxie, call
 * the proxy, and compare the crashes or hits that come back. Scene, proxy and app are shared, so
 * each fixture puts its changes back in TearDown, before the base class runs its own.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "environment/rain.h"
#include "scene_graph/frame.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// A group member that keeps world-space points: it counts the shift calls that reach it.
struct point_keeper : frame {
  int shifts = 0;
  void shift_origin() override {
    ++shifts;
    frame::shift_origin();
  }
};

class OriginShift : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_objects_ = g_app.below_objects_alt;
    saved_high_ = g_app.below_high_alt;
    saved_steps_ = s().origin_steps;
    // Comes before the loop: group(i) reads the scene's pointers at each call, and the keepers
    // must hang in the lists as the reset leaves them.
    s().reset_frame_lists(true);
    for (int i = 0; i < 7; ++i) {
      keepers_[i] = new point_keeper;
      // Three different coordinates, so that a shift applied to the wrong axis shows.
      keepers_[i]->set_position(10, 20, 30);
      group(i)->attach(keepers_[i]);
    }
  }
  void TearDown() override {
    g_app.below_objects_alt = saved_objects_;
    g_app.below_high_alt = saved_high_;
    s().origin_steps = saved_steps_;
    // The callback set by a test captures the fixture, so it must not outlive it.
    g_scene_proxie.shift_scene = nullptr;
    s().main_camera.set_position(0, 0, 0);
    for (point_keeper* k : keepers_) {
      // The keepers belong to the fixture. Each leaves its group before it is deleted, or the
      // group would keep a pointer to freed memory.
      k->detach();
      delete k;
    }
    scene_test::TearDown();
  }
  // The order matters: the altitude test expects the groups with an index below groups_moved to
  // move, so the three that move at every altitude stand first.
  frame* group(int i) const {
    frame* groups[7] = {s().effects, s().objects, s().managed, s().anchors, s().transps, s().roads, s().runways};
    return groups[i];
  }
  point_keeper* keepers_[7] = {};

 private:
  bool saved_objects_ = true, saved_high_ = true;
  scene::origin_shift_steps saved_steps_;
};

struct altitude_case {
  const char* name;
  bool below_objects, below_high;
  // A prefix length over group(): 3 means that indices 0 to 2 move and 3 to 6 keep their
  // positions.
  int groups_moved;  // effects, objects, managed first
  bool globe;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
// bytes.
void PrintTo(const altitude_case& c, std::ostream* os) { *os << c.name; }

class OriginShiftAltitude : public OriginShift, public ::testing::WithParamInterface<altitude_case> {};

TEST_P(OriginShiftAltitude, MovesTheGroupsLiveAtTheAltitude) {
  const altitude_case& c = GetParam();
  g_app.below_objects_alt = c.below_objects;
  g_app.below_high_alt = c.below_high;
  std::vector<std::string> steps;
  // The step writes to a local vector by reference; TearDown replaces it with the saved steps.
  s().origin_steps.build_globe_cap = [&] { steps.push_back("globe"); };
  // The sky's bubble layer keeps a world point: it must move with everything else.
  rain* bubbles = new rain;
  s().sky.bubble_layer = bubbles;
  s().main_camera.set_position(5, 6, 7);
  // The terrain's offset is compared with its value before the shift, so it need not start at
  // zero.
  const vec3 grid = s().terrain.origin_offset;
  // The arguments are added to positions: a keeper goes from x = 10 to -990 and from z = 30 to
  // 1030, the camera from 5 to -995 and from 7 to 1007.
  s().shift_origin(-1000, 0, 1000);
  for (int i = 0; i < 7; ++i) {
    const vec3 p = keepers_[i]->get_position();
    const bool moved = i < c.groups_moved;
    EXPECT_FLOAT_EQ(p.x, moved ? -990.0f : 10.0f) << i;
    EXPECT_FLOAT_EQ(p.z, moved ? 1030.0f : 30.0f) << i;
    EXPECT_FLOAT_EQ(p.y, 20.0f) << i;
    EXPECT_EQ(keepers_[i]->shifts, 1) << i;  // every group hears of the shift
  }
  // Row 3 of the matrix holds the translation.
  EXPECT_FLOAT_EQ(bubbles->world.m[3][0], -1000);
  EXPECT_FLOAT_EQ(bubbles->world.m[3][2], 1000);
  // The layer is only lent to the scene, which must let go of it before the delete.
  s().sky.bubble_layer = nullptr;
  delete bubbles;
  std::vector<std::string> expected;
  if (c.globe) expected.push_back("globe");
  // Comparing whole lists also catches a globe cap built twice.
  EXPECT_EQ(steps, expected);
  const vec3 cam = s().main_camera.get_position();
  EXPECT_FLOAT_EQ(cam.x, -995);
  EXPECT_FLOAT_EQ(cam.z, 1007);
  EXPECT_FLOAT_EQ(s().terrain.origin_offset.x, grid.x - 1000);
  EXPECT_FLOAT_EQ(s().terrain.origin_offset.z, grid.z + 1000);
}

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Scene, OriginShiftAltitude,
                         ::testing::Values(altitude_case{"BelowObjectsAltitude", true, true, 7, false},
                                           altitude_case{"BelowHighAltitude", false, true, 3, false},
                                           altitude_case{"Above15240Metres", false, false, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OriginShift, AnAttachedCameraIsLeftToItsParent) {
  frame* carrier = new frame;
  s().objects->attach(carrier);
  carrier->attach(&s().main_camera);
  s().main_camera.set_position(1, 2, 3);
  s().shift_origin(-1000, 0, 1000);
  EXPECT_FLOAT_EQ(s().main_camera.get_local_x(), 1);
  EXPECT_FLOAT_EQ(s().main_camera.get_local_z(), 3);
  // 1 - 1000 = -999. A camera shifted both by itself and through its parent would land at -1999.
  EXPECT_FLOAT_EQ(s().main_camera.get_x(), -999);  // it rode along with the carrier
  // The camera is the scene's own, so it leaves the carrier before that is deleted.
  s().main_camera.detach();
  carrier->detach();
  delete carrier;
}

TEST_F(OriginShift, AbsolutePositionsStayAfterMovingTheOrigin) {
  scene_proxie& w = g_scene_proxie;
  w.origin_x = 500, w.origin_y = 0, w.origin_z = -200;
  w.shift_scene = [this](float dx, float dy, float dz) { s().shift_origin(dx, dy, dz); };
  const vec3 before = keepers_[1]->get_position();
  ASSERT_TRUE(w.move_origin(3000, 100, -4000));
  const vec3 after = keepers_[1]->get_position();
  // Position plus origin is the absolute place and must not change: x stays 10 + 500 = 510 and z
  // stays 30 - 200 = -170. The literals are the starting origin, since w may hold a new one by
  // now.
  EXPECT_FLOAT_EQ(after.x + w.origin_x, before.x + 500);
  EXPECT_FLOAT_EQ(after.y + w.origin_y, before.y);
  EXPECT_FLOAT_EQ(after.z + w.origin_z, before.z - 200);
  w.origin_x = w.origin_y = w.origin_z = 0;
}

// ---- vehicles hit by a blast

class HeightMapRaysBlast : public scene_test {
 protected:
  void TearDown() override {
    // The blast test's cars and crash list are locals, already gone here, so neither the table nor
    // the crash callback may keep hold of them.
    s().vehicle_count = 0;
    s().vehicles.fill(nullptr);
    g_vehicle_operations.crash = nullptr;
    scene_test::TearDown();
  }
};

TEST_F(HeightMapRaysBlast, CrashesEveryVehicleStrictlyWithinTheStrength) {
  // Vehicles 30, 50.5 and 51 m from the blast.
  vehicle cars[3];
  const float distances[3] = {30, 50.5f, 51};
  for (int i = 0; i < 3; ++i) {
    // The blast is at (100, 5, 0), so each car is offset along x alone and the offset is its
    // distance.
    owned_mass_frame(cars[i]).set_position(100 + distances[i], 5, 0);
    cars[i].vehicle_index = i;
    s().vehicles[static_cast<std::size_t>(i)] = &cars[i];
  }
  s().vehicle_count = 3;
  std::vector<std::pair<int, float>> crashes;
  g_vehicle_operations.crash = [&](vehicle& v, float severity) { crashes.push_back({v.vehicle_index, severity}); };
  // Strength 50 is expected to crash nobody, not even the car at 30 m. At 51 the cars at 30 and
  // 50.5 m crash with the same severity, while the one at exactly 51 m is spared. NaN crashes
  // none.
  struct {
    float strength;
    std::vector<std::pair<int, float>> expected;
  } cases[] = {{50, {}}, {51, {{0, 2.5f}, {1, 2.5f}}}, {NAN, {}}};
  for (const auto& c : cases) {
    crashes.clear();
    g_scene_proxie.vehicle_blast_query = [this](float x, float y, float z, float strength) {
      s().blast_vehicles(x, y, z, strength);
    };
    g_scene_proxie.blast_vehicles(100, 5, 0, c.strength);
    EXPECT_EQ(crashes, c.expected) << c.strength;
  }
  g_scene_proxie.vehicle_blast_query = nullptr;
}


// ---- vehicle hulls on a ray

// Boats lined up ahead of a ray along +z from (0, 1, 0): each hull's stern face (box z0 = -10)
// lies where the table says; the boat at index 0 is the one stepping.
class HeightMapRaysHulls : public HeightMapRaysBlast {
 protected:
  static constexpr int boat_count = 4;
  void SetUp() override {
    HeightMapRaysBlast::SetUp();
    for (int i = 0; i < boat_count; ++i) {
      // The hull hangs on the mass frame, so place() moves both by moving the mass.
      mass_[i].attach(&body_[i]);
      body_[i].box_min = {-2, -1, -10};
      body_[i].box_max = {2, 3, 10};
      // Encloses the box, whose farthest corner is sqrt(4 + 9 + 100), about 10.6 m, from the
      // centre.
      body_[i].radius = 12;
      boats_[i].mass_frame = &mass_[i];
      boats_[i].body_frame = &body_[i];
      boats_[i].vehicle_index = i;
      boats_[i].root_element = reinterpret_cast<element*>(&boats_[i]);  // only compared
      // The z speed equals the index, so the reported velocity tells which boat was hit.
      boats_[i].velocity = {0, 0, static_cast<float>(i)};
      s().vehicles[static_cast<std::size_t>(i)] = &boats_[i];
    }
    s().vehicle_count = boat_count;
    g_scene_proxie.stepping_vehicle = 0;
    g_scene_proxie.vehicle_ray_query = [this](const vec3& d, const vec3& o, float& distance) {
      return s().ray_hit_vehicles(d, o, distance);
    };
  }
  void TearDown() override {
    for (int i = 0; i < boat_count; ++i) {
      body_[i].detach();
      // The frames and the element stand-in are the fixture's, not the boats'.
      boats_[i].mass_frame = boats_[i].body_frame = nullptr;
      boats_[i].root_element = nullptr;
    }
    g_scene_proxie.stepping_vehicle = -1;
    g_scene_proxie.vehicle_ray_query = nullptr;
    g_scene_proxie.hit_element = nullptr;
    HeightMapRaysBlast::TearDown();
  }
  // Puts boat i's stern face `distance` metres up the ray, or far aside.
  void place(int i, float distance) { mass_[i].set_position(distance < 0 ? 500.0f : 0.0f, 0, distance + 10); }
  frame mass_[boat_count];
  frame body_[boat_count];
  vehicle boats_[boat_count];
};

TEST_F(HeightMapRaysHulls, CountsHitsBelowFiftyMetresAndGoesOnPastFartherOnes) {
  struct {
    const char* name;
    float stern[3];  // boats 1..3; negative: off the ray
    bool hit;
    int boat;
    float distance;
  } cases[] = {
      {"at 49.9 counts", {49.9f, -1, -1}, true, 1, 49.9f},
      {"at 50 is ignored", {50, -1, -1}, false, -1, 0},
      {"a far boat is passed over for the next", {50, 30, -1}, true, 2, 30},
      {"table order, not nearest", {-1, 40, 20}, true, 2, 40},
  };
  // Its stern is then at 20 - 10 = 10 m, nearer than any other in the table, so testing it by
  // mistake would change the results.
  mass_[0].set_position(0, 0, 20);  // the stepping boat is never tested, even on the ray
  for (const auto& c : cases) {
    for (int i = 1; i < boat_count; ++i) place(i, c.stern[i - 1]);
    float distance = -1;
    // Cleared so that an element left by the previous case cannot pass for a hit.
    g_scene_proxie.hit_element = nullptr;
    EXPECT_EQ(g_scene_proxie.ray_hit_vehicles({0, 0, 1}, {0, 1, 0}, distance), c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_NEAR(distance, c.distance, 1e-3) << c.name;
    EXPECT_EQ(g_scene_proxie.hit_element, boats_[c.boat].root_element) << c.name;
    EXPECT_EQ(g_scene_proxie.hit_velocity.z, static_cast<float>(c.boat)) << c.name;
  }
}

TEST_F(HeightMapRaysHulls, ADeckIsIgnoredOnlyWhileTheSteppingVehicleStandsAboveIt) {
  place(1, 20);
  place(2, -1);
  place(3, -1);
  boats_[1].has_deck = 1;
  boats_[1].deck_alt = 4;  // the deck 4 m above the body frame at y = 0
  for (float y : {3.9f, 4.1f}) {
    // Only the stepping boat's height changes between rounds. The ray stays at y = 1 and meets
    // boat 1's hull at 20 m: it counts from 3.9 m, below the deck, and not from 4.1 m.
    mass_[0].set_position(0, y, -100);
    float distance = -1;
    EXPECT_EQ(g_scene_proxie.ray_hit_vehicles({0, 0, 1}, {0, 1, 0}, distance), y < 4) << y;
  }
}

}  // namespace
