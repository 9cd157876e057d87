// The type routines on the trees the builders make: the slots a routine moves are the ones its
// type's builder fills, and three seconds of held controls stay finite, without the tree's
// refresh, on a fake world of 10 ms frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/fake_physics_world.h"
#include "support/vehicle_build_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

// Each vehicle is built from a config text, given one fixed set of controls and stepped through
// map_controls frame by frame. The world outlives each build, so its clock runs on from case to
// case, while ground, sea level, status text and the query count are set anew.
class DefaultTreeMapping : public vehicle_build_test {
 protected:
  // The held controls; the lags have caught up with them.
  void hold_controls() {
    // Raw and lagged values are equal, so a result here cannot tell which of the two a routine
    // reads: the hang glider's 0.1 is half of either 0.2.
    v->stick_x = v->stick_x_lag = 0.3f;
    v->stick_y = v->stick_y_lag = 0.2f;
    v->rudder = v->rudder_lag = 0.1f;
    v->trim = 0;
    v->throttle = 0.6f;
    v->engine_on = 1;
    v->flow = 0.2f;
    v->selected_control = 1;  // no airplane shaping
  }
  void run_frame() {
    // For a 10 ms frame this is 0.05, so a part that lags closes a twentieth of its gap per frame.
    v->lag_factor = 5 * world.real_seconds;
    v->map_controls(world);
    world.now += 10;
  }
  static bool finite(const vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

  fake_physics_world world;
};

// Each line is a value, a tab and a key. The mass is left to the cases that append this text, and
// every line ends in a newline because the pieces are joined as they stand.
const std::string light_wing =
    "10\t[wing_span]\n15\t[wing_sur]\n0.1\t[wing_al0]\n0.3\t[wing_alm]\n0.5\t[main_gear_x]\n-1\t[main_gear_y]\n"
    "-1\t[nose_gear_y]\n0.5\t[nose_gear_z]\n";
const std::string airplane =
    "800\t[mass]\n10\t[wing_span]\n16\t[wing_sur]\n0.05\t[wing_al0]\n0.25\t[wing_alm]\n1\t[main_gear_x]\n"
    "-1.5\t[main_gear_y]\n0.5\t[main_gear_z]\n-1.5\t[nose_gear_y]\n1\t[has_engine]\n150\t[motor_hp]\n1.8\t[prop_diam]\n";
const std::string hull = "1000\t[mass]\n10\t[boat_length]\n0.3\t[boat_alt]\n0.4\t[boat_cgy]\n1\t[has_engine]\n";

TEST_F(DefaultTreeMapping, EveryTypeMovesItsBuildersSlotsAndStaysFinite) {
  const struct {
    const char* name;
    std::string cfg;
    vec3 low, high;
    float y, ground, sea;  // where it starts, the ground and the still water
    std::function<void(const vehicle&)> check;  // after the first frame
  } cases[] = {
      {"hang glider", "hang_glider\t[type]\n100\t[mass]\n" + light_wing, {-5, -1, -1}, {5, 1, 2}, 300, -100, 0,
       [](const vehicle& v) {
         // ASSERT_TRUE leaves only this lambda, which is enough to keep the lines below from
         // reading a null slot; the later frames still run.
         ASSERT_TRUE(v.frame_element && v.horiz_stab && v.gear_nose);
         EXPECT_FLOAT_EQ(v.frame_element->alfa, 0.1f);
         EXPECT_FLOAT_EQ(v.horiz_stab->control_angle, 0.05f);
         EXPECT_FLOAT_EQ(v.gear_nose->beta, -0.3f);
       }},
      {"para glider", "para_glider\t[type]\n90\t[mass]\n" + light_wing, {-4, -1, -1}, {4, 9, 1}, 300, -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.frame_element && v.wing_left);
         EXPECT_FLOAT_EQ(v.frame_element->local.m[3][1], 10);
         // The left side takes pitch less roll, -0.025; the paraplane's row checks the right side,
         // pitch plus roll, 0.125.
         EXPECT_FLOAT_EQ(v.wing_left->control_angle, 0.25f * (0.2f - 0.3f));
       }},
      {"ultralight", "ultra_light\t[type]\n" + airplane, {-5, -1, -6}, {5, 2, 3}, 300, -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.vert_stab && v.horiz_stab && v.vert_body && v.engine1);
         // Rudder 0.1 times the config's wing_alm of 0.25. The stabiliser takes -0.2 times the
         // same 0.25, with no trim to add.
         EXPECT_FLOAT_EQ(v.vert_stab->control_angle, 0.025f);
         EXPECT_FLOAT_EQ(v.horiz_stab->control_angle, -0.05f);
         EXPECT_FLOAT_EQ(v.engine1->throttle, 0.6f);
       }},
      {"airplane", "airplane\t[type]\n" + airplane, {-5, -1, -6}, {5, 2, 3}, 300, -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.wing_left && v.wing_right);
         // The difference drops whatever both wings share and leaves twice the roll part, 2 x 0.1
         // x 0.3.
         EXPECT_FLOAT_EQ(v.wing_left->control_angle - v.wing_right->control_angle, 0.06f);
       }},
      {"trike", "trike\t[type]\n150\t[mass]\n1\t[has_engine]\n50\t[motor_hp]\n" + light_wing, {-5, -1, -1},
       {5, 1, 2}, 300, -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.frame_element && v.engine1);
         EXPECT_FLOAT_EQ(v.frame_element->gama, 0.15f);
         EXPECT_FLOAT_EQ(v.engine1->throttle, 0.6f);
       }},
      {"paraplane", "paraplane\t[type]\n120\t[mass]\n20\t[motor_hp]\n" + light_wing, {-4, -1, -1}, {4, 9, 1}, 300,
       -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.frame_element && v.wing_right);
         EXPECT_FLOAT_EQ(v.wing_right->control_angle, 0.25f * (0.2f + 0.3f));
       }},
      {"autogyro", "autogyro\t[type]\n600\t[mass]\n4\t[rotor_radius]\n100\t[motor_hp]\n", {-1, -1, -3}, {1, 2, 2},
       300, -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.main_rotor && v.vert_stab);
         // The config gives no tilt, so the expectation uses the value the built vehicle holds;
         // with trim at 0 only the pitch stick counts.
         EXPECT_FLOAT_EQ(v.main_rotor->alfa, -v.rotor_tilt * 0.2f);
         EXPECT_FLOAT_EQ(v.vert_stab->control_angle, 0.05f);
       }},
      {"helicopter", "helicopter\t[type]\n1000\t[mass]\n5\t[rotor_radius]\n300\t[motor_hp]\n", {-2, -1, -6},
       {2, 2, 4}, 300, -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.main_rotor && v.tail_rotor);
         EXPECT_FLOAT_EQ(v.main_rotor->control_angle, v.rotor_alm * 0.6f);
         EXPECT_FLOAT_EQ(v.tail_rotor->control_angle, v.rotor_alm * 0.1f);
       }},
      {"balloon", "balloon\t[type]\n400\t[mass]\n15\t[wing_span]\n2500\t[volume]\n", {-8, 0, -8}, {8, 20, 8}, 300,
       -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.horiz_body);
         EXPECT_FLOAT_EQ(v.horiz_body->throttle, -0.2f);
       }},
      {"car", "auto\t[type]\n1200\t[mass]\n1\t[has_engine]\n100\t[motor_hp]\n", {-0.9f, -0.2f, -2},
       {0.9f, 1.2f, 2.4f}, 1.5f, 0, -50,
       [](const vehicle& v) {
         ASSERT_TRUE(v.gear_nose && v.gear_nose2 && v.gear_left);
         // The 0.09 is the stick times its own size, 0.3 x 0.3, which softens small steering.
         EXPECT_FLOAT_EQ(v.gear_nose->beta, v.steer_angle * 0.09f);
         EXPECT_FLOAT_EQ(v.gear_nose2->beta, v.steer_angle * 0.09f);
       }},
      {"boat", "boat\t[type]\n" + hull, {-0.5f, -0.5f, -4}, {1.5f, 1.5f, 6}, 0, -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.vert_stab && v.vert_body && v.engine1 && v.crew_mass_element);
         EXPECT_FLOAT_EQ(v.vert_stab->control_angle, 0.15f);
         EXPECT_FLOAT_EQ(v.engine1->throttle, 0.2f);  // 2 x 0.6 - 1
       }},
      {"submarine", "sub\t[type]\n2000\t[mass]\n20\t[boat_length]\n1\t[boat_alt]\n0.25\t[boat_cgy]\n1\t[has_engine]\n",
       {-1, -1, -8}, {1, 2, 12}, 0, -100, 0,
       [](const vehicle& v) {
         ASSERT_TRUE(v.horiz_stab && v.vert_stab && v.root_element->first_child);
         EXPECT_FLOAT_EQ(v.horiz_stab->control_angle, -0.1f);
         // The flow of 0.2 moves the ballast before the lift is set, so the expectation must read
         // the ballast after the frame.
         EXPECT_FLOAT_EQ(v.root_element->first_child->max_float, 0.25f * v.ballast * v.weight);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.cfg, c.low, c.high);
    ASSERT_NE(v->root_element, nullptr);
    // With listed elements map_controls takes the element mapping instead of the type's routine,
    // and the case would test the wrong code.
    ASSERT_EQ(v->element_count, 0);
    world.ground = c.ground;
    world.sea_level = c.sea;
    world.status.clear();
    world.non_finite_queries = 0;
    // The start height goes onto the mass frame before the sync, so that the root begins there
    // too.
    v->mass_frame->set_position(0, c.y, 0);
    v->sync_root_element();
    hold_controls();
    run_frame();
    c.check(*v);
    // With the frame already run this makes 300 frames of 10 ms, the three seconds of flight.
    for (int i = 1; i < 300; ++i) run_frame();
    EXPECT_TRUE(finite(v->root_element->local.position()));
    EXPECT_TRUE(finite(v->velocity));
    EXPECT_TRUE(std::isfinite(v->speed) && std::isfinite(v->angle_of_attack) && std::isfinite(v->load_factor));
    EXPECT_EQ(world.status.find("Refresh"), std::string::npos) << world.status;
    // The count covers the whole run, so a bad query midway fails the case even if the last state
    // is finite.
    EXPECT_EQ(world.non_finite_queries, 0);
    EXPECT_FLOAT_EQ(v->mass_frame->world.position().y, v->root_element->local.position().y);
  }
}

}  // namespace
