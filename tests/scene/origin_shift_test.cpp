#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/scene_fixture.h"
#include "vehicle/vehicle.h"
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
    s().reset_frame_lists(true);
    for (int i = 0; i < 7; ++i) {
      keepers_[i] = new point_keeper;
      keepers_[i]->set_position(10, 20, 30);
      group(i)->attach(keepers_[i]);
    }
  }
  void TearDown() override {
    g_app.below_objects_alt = saved_objects_;
    g_app.below_high_alt = saved_high_;
    s().origin_steps = {};
    g_scene_proxie.shift_scene = nullptr;
    s().main_camera.set_position(0, 0, 0);
    for (point_keeper* k : keepers_) {
      k->detach();
      delete k;
    }
    scene_test::TearDown();
  }
  frame* group(int i) const {
    frame* groups[7] = {s().effects, s().objects, s().managed, s().anchors, s().transps, s().roads, s().runways};
    return groups[i];
  }
  point_keeper* keepers_[7] = {};

 private:
  bool saved_objects_ = true, saved_high_ = true;
};

struct altitude_case {
  const char* name;
  bool below_objects, below_high;
  int groups_moved;  // effects, objects, managed first
  bool instances, globe;
};
void PrintTo(const altitude_case& c, std::ostream* os) { *os << c.name; }

class OriginShiftAltitude : public OriginShift, public ::testing::WithParamInterface<altitude_case> {};

TEST_P(OriginShiftAltitude, MovesTheGroupsLiveAtTheAltitude) {
  const altitude_case& c = GetParam();
  g_app.below_objects_alt = c.below_objects;
  g_app.below_high_alt = c.below_high;
  std::vector<std::string> steps;
  s().origin_steps.update_object_instances = [&] { steps.push_back("instances"); };
  s().origin_steps.build_globe_cap = [&] { steps.push_back("globe"); };
  s().origin_steps.sky = [&](float dx, float, float dz) { steps.push_back(dx == -1000 && dz == 1000 ? "sky" : "sky?"); };
  s().main_camera.set_position(5, 6, 7);
  const vec3 grid = s().terrain.origin_offset;
  s().shift_origin(-1000, 0, 1000);
  for (int i = 0; i < 7; ++i) {
    const vec3 p = keepers_[i]->get_position();
    const bool moved = i < c.groups_moved;
    EXPECT_FLOAT_EQ(p.x, moved ? -990.0f : 10.0f) << i;
    EXPECT_FLOAT_EQ(p.z, moved ? 1030.0f : 30.0f) << i;
    EXPECT_FLOAT_EQ(p.y, 20.0f) << i;
    EXPECT_EQ(keepers_[i]->shifts, 1) << i;  // every group hears of the shift
  }
  std::vector<std::string> expected{"sky"};
  if (c.instances) expected.push_back("instances");
  if (c.globe) expected.push_back("globe");
  EXPECT_EQ(steps, expected);
  const vec3 cam = s().main_camera.get_position();
  EXPECT_FLOAT_EQ(cam.x, -995);
  EXPECT_FLOAT_EQ(cam.z, 1007);
  EXPECT_FLOAT_EQ(s().terrain.origin_offset.x, grid.x - 1000);
  EXPECT_FLOAT_EQ(s().terrain.origin_offset.z, grid.z + 1000);
}

INSTANTIATE_TEST_SUITE_P(Scene, OriginShiftAltitude,
                         ::testing::Values(altitude_case{"BelowObjectsAltitude", true, true, 7, true, false},
                                           altitude_case{"BelowHighAltitude", false, true, 3, false, false},
                                           altitude_case{"Above15240Metres", false, false, 3, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OriginShift, AnAttachedCameraIsLeftToItsParent) {
  frame* carrier = new frame;
  s().objects->attach(carrier);
  carrier->attach(&s().main_camera);
  s().main_camera.set_position(1, 2, 3);
  s().shift_origin(-1000, 0, 1000);
  EXPECT_FLOAT_EQ(s().main_camera.get_local_x(), 1);
  EXPECT_FLOAT_EQ(s().main_camera.get_local_z(), 3);
  EXPECT_FLOAT_EQ(s().main_camera.get_x(), -999);  // it rode along with the carrier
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
  EXPECT_FLOAT_EQ(after.x + w.origin_x, before.x + 500);
  EXPECT_FLOAT_EQ(after.y + w.origin_y, before.y);
  EXPECT_FLOAT_EQ(after.z + w.origin_z, before.z - 200);
  w.origin_x = w.origin_y = w.origin_z = 0;
}

// ---- vehicles hit by a blast

class HeightMapRaysBlast : public scene_test {
 protected:
  void TearDown() override {
    s().vehicle_count = 0;
    s().vehicles.fill(nullptr);
    g_vehicle_operations.crash = nullptr;
    scene_test::TearDown();
  }
};

TEST_F(HeightMapRaysBlast, CrashesEveryVehicleStrictlyWithinTheStrength) {
  // Vehicles 30, 50.5 and 51 m from the blast.
  frame frames[3];
  vehicle cars[3];
  const float distances[3] = {30, 50.5f, 51};
  for (int i = 0; i < 3; ++i) {
    frames[i].set_position(100 + distances[i], 5, 0);
    cars[i].mass_frame = &frames[i];
    cars[i].vehicle_index = i;
    s().vehicles[static_cast<std::size_t>(i)] = &cars[i];
  }
  s().vehicle_count = 3;
  std::vector<std::pair<int, float>> crashes;
  g_vehicle_operations.crash = [&](vehicle& v, float severity) { crashes.push_back({v.vehicle_index, severity}); };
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

}  // namespace
