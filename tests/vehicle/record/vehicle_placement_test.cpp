// Placing a vehicle at rest or in flight, seeking into its replay, and its bow point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/physics/element.h"
#include "world/scene_proxie.h"

namespace {

using strings = std::vector<std::string>;

// Checks which pose, speed and switches a vehicle gets when it is put in flight or at rest, how
// its replay is entered at a distance from the start, and which bow point it reports. A test first
// fills in the vehicle's fields and the fixture's world, then sets mass_frame with at() and only
// then calls put(), because the placement starts from the position mass_frame already has. Results
// are read back from the vehicle, its root element and the recorded calls. The bow point tests
// extend the same set-up with a boat in the water.
class VehiclePlacement : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    root_ = &give_root();
    // The index reappears in the recorded calls, as in "clear overlap 3" and "bow point 3".
    v->vehicle_index = 3;
    // With the ground this low the water at 0 is the higher surface, so a vehicle at rest ends up
    // on the water unless a test raises something above it.
    world.ground = -50;
    world.sea_level = 0;
  }
  void at(float x, float y, float z) { v->mass_frame->set_position(x, y, z); }
  void put(float heading, bool airborne, float pitch = 0, float roll = 0) {
    v->set_position(heading, pitch, roll, airborne, world);
  }
  element* root_ = nullptr;
};

TEST_F(VehiclePlacement, SurfaceTypesAreTheCarTheBoatAndTheSubmarine) {
  // The limit rests on the numeric order of the types, so a type inserted before 10 would shift
  // it.
  for (int t = vehicle_type::hang_glider; t <= vehicle_type::sub; ++t) {
    v->type = t;
    EXPECT_EQ(v->is_surface_type(), t >= 10) << t;
  }
}

TEST_F(VehiclePlacement, AirborneAtTheMinimumSpeedForTheLocalAirUnderTheOrbitSpeed) {
  const struct {
    const char* name;
    float ref_speed, y, origin;
    // The expected speed equals ref_speed times the root of 1.2 over the air density. At sea level
    // that is 30 x sqrt(1.2 / 1.225) = 29.692; at 100 km the density is held at 0.0001, which
    // gives 30 x sqrt(12000) = 3286.34. A ref_speed of 10000 would give about 9897, so the orbit
    // speed sqrt(9.81 x 6366707), about 7903, takes over.
    float speed;
  } cases[] = {
      {"sea level", 30, 0, 0, 29.692f},
      {"10 km", 30, 4000, 6000, 51.156f},  // the origin's offset counts
      {"100 km, air thinner than the floor", 30, 100000, 0, 3286.34f},
      {"faster than an orbit", 10000, 0, 0, 7903.1f},
  };
  v->type = vehicle_type::airplane;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v->ref_speed = c.ref_speed;
    // The air is looked up at y plus this offset: 4000 + 6000 makes the 10 km of the second row.
    world.origin_y = c.origin;
    at(0, c.y, 0);
    put(0, true);
    EXPECT_NEAR(v->speed, c.speed, c.speed * 1e-4f);
    EXPECT_NEAR(v->velocity.z, c.speed, c.speed * 1e-4f);
    EXPECT_FLOAT_EQ(v->altitude, c.y + c.origin);
    EXPECT_FLOAT_EQ(v->mass_frame->get_y(), c.y);  // the caller's height stays
  }
  // The orbit speed at 100 km, for the record: the corrected speed lies below it.
  EXPECT_NEAR(std::sqrt(9.81f * (100000 + 6366707.0f)), 7964.8f, 0.5f);
}

TEST_F(VehiclePlacement, AirborneTheVehicleFliesForwardWithTheWindAndItsEngine) {
  g_scene_proxie.wind_x = 3;
  g_scene_proxie.wind_z = -2;
  world.wind = {50, 50, 50};  // the wind at the point, gusts and lift, is not used
  v->type = vehicle_type::airplane;
  v->ref_speed = 30;
  v->has_engine = v->has_gear = 1;
  v->engine_on = 0;
  v->gear_down = 1;
  v->in_water = 1;  // a flag the placement does not set stays
  at(10, 0, 20);
  put(pi / 2, true, 0.1f, -0.2f);
  // Along the nose, 0.1 rad down, and the wind.
  EXPECT_NEAR(v->velocity.x, 29.692f * std::cos(0.1f) + 3, 2e-3f);
  // Positive pitch lowers the nose, so the vertical part is -29.692 x sin(0.1) = -2.964. Heading
  // pi / 2 turns the nose to +x, where 29.544 plus 3 of wind makes 32.544.
  EXPECT_NEAR(v->velocity.y, -29.692f * std::sin(0.1f), 2e-3f);
  // None of the airspeed falls on z at this heading, and roll turns about the nose, so only wind_z
  // is left.
  EXPECT_NEAR(v->velocity.z, -2, 1e-3f);
  EXPECT_FLOAT_EQ(root_->velocity.x, v->velocity.x);
  EXPECT_FLOAT_EQ(root_->velocity.z, v->velocity.z);
  EXPECT_EQ(v->engine_on, 1);
  EXPECT_EQ(v->gear_down, 0);
  EXPECT_EQ(v->in_water, 1);
  EXPECT_NEAR(v->mass_frame->get_heading(), pi / 2, 1e-5f);
  EXPECT_NEAR(v->mass_frame->get_roll(), -0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(v->heading, pi / 2);
  EXPECT_FLOAT_EQ(v->ap_heading, pi / 2);
  EXPECT_FLOAT_EQ(v->ap_speed, 0);  // the altitude, without a climb-out
  EXPECT_FLOAT_EQ(v->air_density, 1.225f);
  EXPECT_EQ(take_calls(), strings{"clear overlap 3"});
  // The tree stands on the new pose.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(root_->world.m[r][c], v->mass_frame->local.m[r][c]);
}

TEST_F(VehiclePlacement, HelicoptersAndBalloonsStartStillInTheWind) {
  g_scene_proxie.wind_x = 4;
  g_scene_proxie.wind_z = 1;
  for (int type : {vehicle_type::helicopter, vehicle_type::balloon}) {
    v->type = type;
    v->ref_speed = 30;
    give_main_rotor(5, 10);
    at(0, 300, 0);
    put(0.7f, true);
    EXPECT_FLOAT_EQ(v->speed, 0) << type;
    EXPECT_FLOAT_EQ(v->velocity.x, 4);
    EXPECT_FLOAT_EQ(v->velocity.y, 0);
    EXPECT_FLOAT_EQ(v->velocity.z, 1);
    // The first argument of give_main_rotor acts as the radius: 200 / 5 = 40 here, 200 / 4 = 50 in
    // the test at rest.
    EXPECT_FLOAT_EQ(v->main_rotor->rotor_speed, 40);  // tips at 200 m/s
    // In flight ap_speed receives the altitude, here the 300 given to at().
    EXPECT_FLOAT_EQ(v->ap_speed, 300);
    delete_element(v->main_rotor);
  }
}

TEST_F(VehiclePlacement, AtRestOnTheHigherOfGroundAndWater) {
  const struct {
    const char* name;
    int type;
    float ground, water;
    std::vector<vec3> tops;  // object tops under the vehicle: (height, -, -)
    // Height expected over the highest of ground, water and object tops. The car and the
    // aeroplanes stand 1.2 above it because main_gear_y is -1.2, so the hill at 30 gives 31.2 and
    // the lake at 1 gives 2.2. The boat sits hull_depth - boat_cgy = 0.5 below it.
    float y;
    bool on_ground, in_water;
    // Aeroplanes get their resting height plus 500, as in 120 + 500 = 620; the boat and the car
    // get 10.
    float ap_speed;
  } cases[] = {
      // Hull origin 0.8 above the water at rest, centre of gravity 0.3 up: 0.5 below the top.
      {"boat afloat", vehicle_type::boat, -50, 0, {}, -0.5f, false, true, 10},
      {"boat on a pier 2 m over the water", vehicle_type::boat, -50, 0, {{2, 0, 0}}, 1.5f, true, false, 10},
      {"car on a hill", vehicle_type::land, 30, 0, {}, 31.2f, true, false, 10},
      {"airplane at 120 m", vehicle_type::airplane, 118.8f, 0, {}, 120, true, false, 620},
      {"seaplane on the lake", vehicle_type::airplane, -5, 1, {}, 2.2f, false, true, 502.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v->type = c.type;
    v->hull_depth = 0.8f;
    v->boat_cgy = 0.3f;
    v->main_gear_y = -1.2f;
    // One vehicle serves all rows, so the state left by the previous row is reset. The brake and
    // the velocities start nonzero, which makes a value the placement failed to clear visible.
    v->on_ground = v->in_water = 0;
    v->parking_brake = 1;
    v->speed = 12;
    v->velocity = {1, 2, 3};
    root_->velocity = {1, 2, 3};
    world.ground = c.ground;
    world.sea_level = c.water;
    world.objects.clear();
    for (const vec3& t : c.tops) world.objects.push_back({-10, -10, 10, 10, t.x, {0, 0, 0}});
    // 500 lies far above each expected height, so the checks prove that placing at rest replaces
    // the caller's y, which placing in flight keeps.
    at(0, 500, 0);
    put(1.2f, false);
    EXPECT_NEAR(v->mass_frame->get_y(), c.y, 1e-4f);
    EXPECT_EQ(v->on_ground != 0, c.on_ground);
    EXPECT_EQ(v->in_water != 0, c.in_water);
    EXPECT_EQ(v->parking_brake != 0, !c.on_ground);  // released on the ground only
    EXPECT_FLOAT_EQ(v->speed, 0);
    EXPECT_FLOAT_EQ(length(v->velocity), 0);
    EXPECT_FLOAT_EQ(length(root_->velocity), 0);
    EXPECT_NEAR(v->ap_speed, c.ap_speed, 1e-3f);
    EXPECT_FLOAT_EQ(v->ap_heading, 1.2f);
    EXPECT_NEAR(root_->world.m[3][1], c.y, 1e-4f);
  }
}

TEST_F(VehiclePlacement, AtRestTheEngineStopsTheGearComesDownAndTheRotorSpins) {
  v->type = vehicle_type::helicopter;
  v->has_engine = v->has_gear = 1;
  v->engine_on = 1;
  v->gear_down = 0;
  give_main_rotor(4, 0);
  at(0, 100, 0);
  put(0, false);
  EXPECT_EQ(v->engine_on, 0);
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_FLOAT_EQ(v->main_rotor->rotor_speed, 50);

  // Without an engine or a gear those switches stay as they are.
  v->has_engine = v->has_gear = 0;
  // Both switches are set opposite to what resting would give them, so a change would show.
  v->engine_on = 1;
  v->gear_down = 0;
  put(0, false);
  EXPECT_EQ(v->engine_on, 1);
  EXPECT_EQ(v->gear_down, 0);
}

TEST_F(VehiclePlacement, OnAMovingDeckTheVehicleStartsWithTheDeck) {
  // The deck's top at 8 plus 1 for the wheels gives y = 9, and the speed is the length of the
  // deck's velocity, sqrt(9 + 16) = 5.
  world.decks.push_back({-10, -10, 10, 10, 8, {3, 0, 4}});
  v->type = vehicle_type::land;
  v->main_gear_y = -1;
  at(0, 40, 0);
  put(0, false);
  EXPECT_FLOAT_EQ(v->mass_frame->get_y(), 9);
  EXPECT_FLOAT_EQ(v->speed, 5);
  EXPECT_FLOAT_EQ(v->velocity.x, 3);
  EXPECT_FLOAT_EQ(v->velocity.z, 4);
  EXPECT_FLOAT_EQ(root_->velocity.z, 4);
  EXPECT_EQ(world.deck_marks, 1);
  EXPECT_EQ(v->on_ground, 1);

  // A vessel with its own deck does not look for one under itself.
  v->has_deck = 1;
  put(0, false);
  EXPECT_EQ(world.deck_marks, 1);
  EXPECT_FLOAT_EQ(v->speed, 0);
  EXPECT_FLOAT_EQ(v->mass_frame->get_y(), 1);  // on the water
}

TEST_F(VehiclePlacement, AVehicleOnADeckIsNotMovedClearOfTheOthers) {
  v->on_deck = 1;
  put(0, false);
  v->on_deck = 0;
  put(0, true);
  // Two placements leave one call: the one made with on_deck set skips the overlap step.
  EXPECT_EQ(take_calls(), strings{"clear overlap 3"});
}

TEST_F(VehiclePlacement, APositionThatIsNoNumberIsNotPlaced) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  at(nan, 10, 0);
  v->speed = 7;
  put(1, false);
  put(1, true);
  at(0, nan, 0);
  put(1, true);
  // Zero queries show that the position is checked before the world is asked for heights.
  EXPECT_EQ(world.queries, 0);
  EXPECT_FLOAT_EQ(v->speed, 7);
  EXPECT_FLOAT_EQ(v->heading, 0);
  EXPECT_TRUE(take_calls().empty());
  EXPECT_NE(g_app.log_text.find("Vehicle tug: its position is not a number; it is not placed"), std::string::npos);
}

// ---------------------------------------------------------------- replay

TEST_F(VehiclePlacement, SeekingIntoTheReplayFromItsStart) {
  // The straight distances from sample 0 are 5, 11, 30 and 10. The seek takes the first later
  // sample lying farther away than asked, so 10 passes over sample 1 and stops at sample 2, whose
  // time becomes the clock.
  const float xs[] = {100, 105, 111, 130, 90};
  for (int i = 0; i < 5; ++i) {
    v->replay[static_cast<std::size_t>(i)].position = {xs[i], 5, -20};
    v->replay[static_cast<std::size_t>(i)].time = 1000 * (i + 1);
  }
  v->replay_count = 5;
  EXPECT_TRUE(v->seek_replay_from_start(10));
  EXPECT_EQ(v->replay_index, 2);
  EXPECT_EQ(v->replay_clock, 3000);
  EXPECT_TRUE(v->seek_replay_from_start(0));
  EXPECT_EQ(v->replay_index, 1);

  v->replay_index = 4;
  v->replay_clock = 77;
  // Sample 3 is exactly 30 away, which is not enough, and sample 4 is only 10 away although the
  // path to it is 70 long. A failed seek must leave index and clock alone.
  EXPECT_FALSE(v->seek_replay_from_start(30));
  EXPECT_EQ(v->replay_index, 4);
  EXPECT_EQ(v->replay_clock, 77);

  v->replay_count = 0;
  // A distance of -1 would accept any sample, so the refusal comes from the empty recording.
  EXPECT_FALSE(v->seek_replay_from_start(-1));
  v->replay_count = 1000000;  // a count past the buffer reads the buffer only
  EXPECT_TRUE(v->seek_replay_from_start(10));
}

// ---------------------------------------------------------------- bow point

class VehicleBowPoint : public VehiclePlacement {
 protected:
  void SetUp() override {
    VehiclePlacement::SetUp();
    v->type = vehicle_type::boat;
    v->in_water = 1;
    v->mass_frame->set_orientation(pi / 2, 0, 0);  // facing east
    v->mass_frame->set_position(100, 0, 50);
    v->mass_frame->in_view = true;
    // Facing east, local z adds to world x, so the model's ends at 7 and -6 lie at 107 and 94.
    v->model->box_min = {-2, -1, -6};
    v->model->box_max = {2, 2, 7};
    create_frame(v->body_frame, v->sprinkle1, "bow spray");
    v->sprinkle1->set_position(0, 0, 4);
    v->water_speed = 2;
    v->size = 14;
  }
};

TEST_F(VehicleBowPoint, AheadTheBowSprayReachesGoingAsternTheStern) {
  v->report_bow_point();  // local z 4 plus the spray's reach 3
  EXPECT_EQ(take_calls(), strings{"bow point 3"});
  EXPECT_NEAR(bow_point.x, 107, 1e-4f);
  EXPECT_NEAR(bow_point.z, 50, 1e-4f);

  v->water_speed = -0.5f;
  v->report_bow_point();
  EXPECT_NEAR(bow_point.x, 94, 1e-4f);

  // Without a bow spray, the bow of the model.
  v->water_speed = 1;
  delete_frame(v->sprinkle1);
  v->report_bow_point();
  EXPECT_NEAR(bow_point.x, 107, 1e-4f);
  EXPECT_EQ(bow_points, 3);
}

TEST_F(VehicleBowPoint, OutOfViewOrOutOfTheWaterNothingIsReported) {
  v->mass_frame->in_view = false;
  v->report_bow_point();
  // Back in view, the second report can be refused only for being out of the water.
  v->mass_frame->in_view = true;
  v->in_water = 0;
  v->on_ground = 1;
  v->report_bow_point();
  EXPECT_EQ(bow_points, 0);
}

}  // namespace
