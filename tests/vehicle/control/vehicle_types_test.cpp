// The type routines of vehicles without listed elements: the controls onto the standard slots of
// each type, the common frame's step and read-back, and the choice of mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/control_mapping_fixture.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// The tests fill only the slots they need, set controls on the vehicle, run one frame of a type's
// routine and compare what reached the elements or came back from them. State stays between runs:
// a routine may write shaped or released controls back, so the loops set their inputs again before
// each run.
class TypeMapping : public control_mapping_test {
 protected:
  // An element under the root in a standard slot.
  element& slot(element*& s, std::int32_t kind = element_kind::frame, vec3 at = {0, 0, 0}) {
    s = &child(kind, at);
    return *s;
  }
  // One control state for the tables.
  void set_controls() {
    v->stick_x = 0.4f;
    v->stick_y = -0.3f;
    v->rudder = 0.6f;
    v->stick_x_lag = 0.2f;
    v->stick_y_lag = -0.1f;
    v->trim = 0.05f;
    v->steer_angle = 0.5f;
    // A negative place turns the pedals' effect on the wheel round: 0.5 x 0.6 gives -0.3 here,
    // while a positive place keeps the sign.
    v->nose_gear_z = -2;  // a tail wheel
    v->brake = 0.7f;
    v->throttle = 0.8f;
    v->engine_on = 1;
    v->mixture = 0.7f;
    v->prop_pitch = 0.6f;
    v->wing_span = 8;
  }
  // Runs exactly one frame and does not move the clock, so several calls in a row happen at the
  // same world time unless the test advances it.
  void run(std::int32_t type) {
    v->type = type;
    v->map_controls(world);
  }
};

TEST_F(TypeMapping, HangGlidersAndTrikesSwingTheControlBar) {
  const struct {
    std::int32_t type;
    float nose_yaw;
  } cases[] = {{vehicle_type::hang_glider, -0.4f},  // the stick steers the wheel
               {vehicle_type::trike, -0.3f}};       // 0.5 x 0.6, a tail wheel turning the other way
  // New elements are made for each type, so nothing the first routine wrote can satisfy the checks
  // on the second.
  for (const auto& c : cases) {
    set_controls();
    slot(v->frame_element);
    slot(v->wing_left);
    slot(v->wing_right);
    slot(v->horiz_stab);
    slot(v->vert_stab);
    slot(v->gear_nose);
    slot(v->gear_left);
    slot(v->gear_right);
    slot(v->engine1);
    v->has_engine = 1;
    run(c.type);
    // The frame's pitch and roll are half the lagged stick, -0.1 and 0.2, without the trim; the
    // trim shows up only in the stabiliser below.
    EXPECT_FLOAT_EQ(v->frame_element->alfa, -0.05f);
    EXPECT_FLOAT_EQ(v->frame_element->gama, 0.1f);
    EXPECT_FLOAT_EQ(v->frame_element->beta, 0);
    EXPECT_FLOAT_EQ(v->wing_left->control_angle, -0.02f);
    EXPECT_FLOAT_EQ(v->wing_right->control_angle, 0.02f);
    EXPECT_FLOAT_EQ(v->horiz_stab->control_angle, -0.075f);  // -0.025 - 0.05
    EXPECT_FLOAT_EQ(v->gear_nose->beta, c.nose_yaw) << c.type;
    EXPECT_FLOAT_EQ(v->gear_left->brake, 0.7f);
    EXPECT_FLOAT_EQ(v->gear_right->brake, 0.7f);
    EXPECT_FLOAT_EQ(v->engine1->throttle, 0.8f);
    // The mixture travels in the element's rated_density and the propeller pitch in pitch_control.
    EXPECT_FLOAT_EQ(v->engine1->rated_density, 0.7f);
    EXPECT_FLOAT_EQ(v->engine1->pitch_control, 0.6f);
    EXPECT_TRUE(v->engine1->engine_on);
  }
}

TEST_F(TypeMapping, TheStandardMotorRunsAsternWithTheReverseSwitch) {
  slot(v->engine1);
  set_controls();
  v->engine_reverse = 1;
  // Helicopters and boats are not in this list because their routines treat engine1 differently: a
  // helicopter leaves its throttle at 0, and a boat gets astern thrust from the lower half of the
  // lever.
  for (std::int32_t type : {vehicle_type::hang_glider, vehicle_type::trike, vehicle_type::para_glider,
                            vehicle_type::paraplane, vehicle_type::autogyro, vehicle_type::airplane,
                            vehicle_type::balloon, vehicle_type::land, vehicle_type::sub}) {
    v->has_engine = 1;
    // Zeroed before each run, otherwise the -0.8 left by the previous type would pass for this
    // one's result.
    v->engine1->throttle = 0;
    run(type);
    EXPECT_FLOAT_EQ(v->engine1->throttle, -0.8f) << type;
    // Without an engine the motor is left alone.
    v->has_engine = 0;
    v->engine1->throttle = 0;
    run(type);
    EXPECT_FLOAT_EQ(v->engine1->throttle, 0) << type;
  }
}

TEST_F(TypeMapping, SkidsAndFloatsReleaseTheBrakes) {
  slot(v->gear_left);
  slot(v->gear_nose);
  for (std::int32_t type : {vehicle_type::hang_glider, vehicle_type::trike, vehicle_type::para_glider,
                            vehicle_type::paraplane, vehicle_type::autogyro, vehicle_type::helicopter,
                            vehicle_type::airplane}) {
    // Exactly one of the two fittings is set in each round, which shows that either alone releases
    // the brakes.
    for (bool skids : {true, false}) {
      v->has_skids = skids;
      v->has_floats = !skids;
      // Set again in every round, since the run before has cleared both brakes.
      v->brake = 0.7f;
      v->parking_brake = 1;
      v->gear_left->brake = 0;
      v->stick_x = 0.5f;
      v->gear_nose->set_yaw_pitch_roll(0, 0, 0);
      run(type);
      EXPECT_FLOAT_EQ(v->brake, 0) << type;
      EXPECT_EQ(v->parking_brake, 0) << type;
      // The wheel must not have received the 0.7 either, so the release has to come before the
      // brakes are passed to the gear.
      EXPECT_FLOAT_EQ(v->gear_left->brake, 0) << type;
    }
  }
}

TEST_F(TypeMapping, TakeOffPushHelpsGlidersOffTheirWheels) {
  slot(v->hook_element);
  // A push needs both the request and wheels on the ground. A hang glider off its wheels loses the
  // request instead of keeping it for the next touchdown, while the trike's routine neither pushes
  // nor clears it.
  const struct {
    std::int32_t type;
    bool on_wheels, push;
    bool pushed, still_asked;
  } cases[] = {
      {vehicle_type::hang_glider, true, true, true, true},
      {vehicle_type::hang_glider, false, true, false, false},  // off the wheels: the request ends
      {vehicle_type::para_glider, true, true, true, true},
      {vehicle_type::para_glider, true, false, false, false},
      {vehicle_type::trike, true, true, false, true},  // no push for trikes; the request stays
  };
  for (const auto& c : cases) {
    root->on_wheels = c.on_wheels;
    v->takeoff_push = c.push;
    // The element keeps its external force and end time, so both are cleared here lest a push from
    // an earlier row be counted again.
    v->hook_element->external_force = {0, 0, 0};
    v->hook_element->external_until = 0;
    run(c.type);
    EXPECT_FLOAT_EQ(v->hook_element->external_force.z, c.pushed ? 250 : 0) << c.type;  // 0.25 x 1000 forward
    // The push is timed, not permanent: it ends 200 ms after the frame that gave it, and without a
    // push the end time stays 0.
    EXPECT_EQ(v->hook_element->external_until, c.pushed ? world.now + 200 : 0) << c.type;
    EXPECT_EQ(v->takeoff_push, c.still_asked) << c.type;
  }
}

TEST_F(TypeMapping, ParaGlidersHangTheirCanopyAndShiftTheirWeight) {
  const struct {
    std::int32_t type;
    // The paraplane ignores the weight shift and the speed bar, hence dx of 0. Its wheel turns
    // with the pedals, -0.3 for a tail wheel, while the para glider's follows the stick, and with
    // the opposite sign to a hang glider's.
    float dx, nose_yaw;
  } cases[] = {{vehicle_type::para_glider, 0.3f, 0.4f}, {vehicle_type::paraplane, 0, -0.3f}};
  for (const auto& c : cases) {
    set_controls();
    slot(v->frame_element);
    slot(v->wing_left);
    slot(v->wing_right);
    slot(v->gear_nose);
    // The canopy needs at least 50 N of lift to stay open; with less it would start folding, and
    // the angles below would no longer come from the controls alone.
    v->frame_element->force = {0, 500, 0};
    v->weight_shift_ctl = 0.3f;
    v->speed_bar = 0.6f;
    // Cleared because the paraplane's routine leaves both alone, and the values of the para
    // glider's round could otherwise remain.
    root->dx = root->dz = 0;
    run(c.type);
    EXPECT_FLOAT_EQ(root->dx, c.dx) << c.type;
    EXPECT_FLOAT_EQ(root->dz, c.dx == 0 ? 0 : 0.6f) << c.type;
    // The lagged stick is used: the left side gets 0.25 x -0.3 = -0.075 and the right side 0.25 x
    // 0.1 = 0.025.
    EXPECT_FLOAT_EQ(v->wing_left->control_angle, 0.25f * (-0.1f - 0.2f));
    EXPECT_FLOAT_EQ(v->wing_right->control_angle, 0.25f * (-0.1f + 0.2f));
    // The canopy hangs one wing span above the root, 8 here.
    EXPECT_FLOAT_EQ(v->frame_element->local.m[3][1], 8);
    EXPECT_FLOAT_EQ(v->frame_element->local.m[3][2], -0.4f);  // (0.05 - 0.1) x 8
    EXPECT_FLOAT_EQ(v->gear_nose->beta, c.nose_yaw) << c.type;
  }
}

TEST_F(TypeMapping, ACanopyWithoutLiftCollapsesAndRecoversWithATimeConstantOfOneSecond) {
  slot(v->frame_element);
  // With a time constant of one second a frame of 0.1 s closes a tenth of the gap, so 0.9 of it is
  // left after each frame and 0.9 to the tenth, about 0.35, after ten.
  world.real_seconds = 0.1f;
  for (std::int32_t type : {vehicle_type::para_glider, vehicle_type::paraplane}) {
    v->canopy_pitch = 0;
    v->frame_element->force = {0, 49, 0};  // below 50 N
    for (int i = 0; i < 10; ++i) run(type);
    // The fold goes towards -pi / 2 and reaches about -1.02 after one second; the recovery below
    // starts from there and leaves about -0.36.
    const float folded = -pi / 2 * (1 - std::pow(0.9f, 10.0f));  // 65 % of the way after 1 s
    EXPECT_NEAR(v->canopy_pitch, folded, 1e-5f) << type;
    // Exactly 50 N already counts as lift, so this pair of values fixes the limit and which side
    // it belongs to.
    v->frame_element->force = {0, 50, 0};
    for (int i = 0; i < 10; ++i) run(type);
    EXPECT_NEAR(v->canopy_pitch, folded * std::pow(0.9f, 10.0f), 1e-5f) << type;
  }
}

TEST_F(TypeMapping, AutogyroRotorTiltsAndPreRotatesOnTheGround) {
  set_controls();
  slot(v->main_rotor);
  slot(v->vert_stab);
  slot(v->horiz_stab);
  slot(v->engine1);
  v->has_engine = 1;
  v->rotor_tilt = 0.35f;
  v->motor_hp = 100;
  // The cases come from the shared fixture and set rotor speed, engine and ground state. The
  // torque is checked on the element and again on the vehicle, which has to read it back in the
  // same frame.
  for (const pre_rotation_case& c : pre_rotation_cases) {
    set_pre_rotation(*v, *v->main_rotor, c);
    run(vehicle_type::autogyro);
    EXPECT_NEAR(v->main_rotor->rotor_torque, c.torque, 1e-2f) << c.rotor_speed << c.engine << c.ground;
    EXPECT_FLOAT_EQ(v->rotor_torque, v->main_rotor->rotor_torque);  // read back
  }
  // The trim is added after the tilt is scaled: 0.35 x -0.1 + 0.05 = 0.015. The rotor element
  // takes both tilts with the sign turned.
  EXPECT_FLOAT_EQ(v->rotor_tilt_pitch, 0.35f * -0.1f + 0.05f);
  EXPECT_FLOAT_EQ(v->rotor_tilt_roll, 0.35f * 0.2f);
  EXPECT_FLOAT_EQ(v->main_rotor->alfa, -v->rotor_tilt_pitch);
  EXPECT_FLOAT_EQ(v->main_rotor->gama, -v->rotor_tilt_roll);
  EXPECT_FLOAT_EQ(v->vert_stab->control_angle, 0.3f);
  EXPECT_FLOAT_EQ(v->engine1->beta, 0.3f);  // the motor turns with the pedals

  // Without an engine the rotor turns freely: its torque is the element's own.
  v->has_engine = 0;
  // A marker value: had the routine written any torque, even 0, the 12 would be gone.
  v->main_rotor->rotor_torque = 12;
  run(vehicle_type::autogyro);
  EXPECT_FLOAT_EQ(v->main_rotor->rotor_torque, 12);

  // The stabilisers give the flight angles.
  v->horiz_stab->angle_of_attack = 0.3f;
  v->horiz_stab->wing_al0 = 0.1f;
  v->vert_stab->angle_of_attack = -0.2f;
  v->vert_stab->wing_al0 = 0.05f;
  run(vehicle_type::autogyro);
  EXPECT_FLOAT_EQ(v->angle_of_attack, 0.2f);
  EXPECT_FLOAT_EQ(v->sideslip, -0.25f);
}

TEST_F(TypeMapping, HelicopterCollectiveAndTailRotor) {
  set_controls();
  slot(v->main_rotor);
  slot(v->tail_rotor);
  slot(v->engine1);
  v->has_engine = 1;
  v->rotor_alm = 0.15f;
  // Different from the rotor element's 40 so that the order shows: the tail rotor is driven at 5 x
  // 30 = 150 from the vehicle's old speed, and only afterwards is the 40 read back.
  v->rotor_speed = 30;  // last frame's
  v->main_rotor->rotor_speed = 40;
  v->main_rotor->fuel_left = 500;
  v->rotor_radius = 5;
  v->rpm_max = 400;
  run(vehicle_type::helicopter);
  EXPECT_FLOAT_EQ(v->main_rotor->control_angle, 0.12f);  // 0.15 x 0.8
  EXPECT_TRUE(v->main_rotor->engine_on);
  EXPECT_FLOAT_EQ(v->tail_rotor->rotor_speed, 150);
  // The pedals set the tail rotor's pitch within the same range as the collective: 0.15 x 0.6.
  EXPECT_FLOAT_EQ(v->tail_rotor->control_angle, 0.09f);
  EXPECT_FLOAT_EQ(v->engine1->throttle, 0);  // no motor element of its own
  // Read back from the rotor: its speed, fuel and engine, the tip speed as rpm.
  EXPECT_FLOAT_EQ(v->rotor_speed, 40);
  EXPECT_FLOAT_EQ(v->fuel, 500);
  EXPECT_EQ(v->engine_on, 1);
  // Speed times radius is 200 here, and 0.005 makes that exactly 1, so the rpm reads its maximum
  // of 400.
  EXPECT_FLOAT_EQ(v->rpm, 0.005f * 40 * 5 * 400);
}

TEST_F(TypeMapping, FixedWingsSetTheirSurfacesEnginesAndGear) {
  slot(v->wing_left);
  slot(v->wing_right);
  slot(v->horiz_stab);
  slot(v->vert_stab);
  slot(v->vert_body);
  slot(v->gear_nose);
  slot(v->gear_left);
  slot(v->gear_right);
  slot(v->engine1);
  // The two outer engines sit at opposite x, the positive side being the right one, which the
  // first lever drives.
  slot(v->engine2, element_kind::frame, {2, 0, 0});
  slot(v->engine3, element_kind::frame, {-2, 0, 0});
  for (std::int32_t type : {vehicle_type::ultra_light, vehicle_type::glider, vehicle_type::airplane}) {
    set_controls();
    v->selected_control = 1;  // no shaping here
    v->wing_alm = 0.3f;
    v->flaps_pos = 0.5f;
    v->spoilers_pos = 0.25f;
    v->al_flaps = 0.2f;
    v->al_spoilers = 0.2f;
    v->cd_flaps = 0.1f;
    v->cd_spoilers = 0.3f;
    v->cd_gear = 0.05f;
    v->has_gear = 1;
    v->gear_down = 1;
    v->sideslip = 0.1f;
    v->has_engine = 1;
    // The end of each round leaves the twins switched on, so the next type must start again with
    // the single motor.
    v->twin_engines = 0;
    run(type);
    EXPECT_FLOAT_EQ(v->vert_stab->control_angle, 0.18f) << type;
    // The trim goes in with a minus sign, and the stick of -0.3 times wing_alm of 0.3 adds 0.09.
    EXPECT_FLOAT_EQ(v->horiz_stab->control_angle, -0.05f + 0.09f);
    // The stick of 0.4 moves the sides apart by 0.04 each, around a shared 0.15. The stall values
    // below move the other way, so the wing with the larger angle has the smaller one.
    EXPECT_FLOAT_EQ(v->wing_left->control_angle, 0.19f);
    EXPECT_FLOAT_EQ(v->wing_right->control_angle, 0.11f);
    EXPECT_FLOAT_EQ(v->wing_left->control_stall, 0.14f);
    EXPECT_FLOAT_EQ(v->wing_right->control_stall, 0.16f);
    // Flaps 0.5 x 0.1, spoilers 0.25 x 0.3 and the gear's 0.05 add up to 0.175, the same on both
    // sides.
    EXPECT_FLOAT_EQ(v->wing_left->control_drag, 0.175f);
    EXPECT_FLOAT_EQ(v->wing_right->control_drag, 0.175f);
    EXPECT_FLOAT_EQ(v->engine1->throttle, 0.8f);
    EXPECT_FLOAT_EQ(v->gear_nose->beta, -0.3f);
    EXPECT_FLOAT_EQ(v->gear_left->brake, 0.7f);

    // The gear's drag only while it is down.
    v->gear_down = 0;
    run(type);
    EXPECT_FLOAT_EQ(v->wing_left->control_drag, 0.125f);

    // Twins: the right engine by the first lever, the left by the second.
    v->twin_engines = 1;
    // Both levers differ from the common throttle of 0.8, so a twin that still followed the common
    // one would fail.
    v->throttle1 = 0.9f;
    v->throttle2 = 0.2f;
    run(type);
    EXPECT_FLOAT_EQ(v->engine2->throttle, 0.9f);
    EXPECT_FLOAT_EQ(v->engine3->throttle, 0.2f);
  }
}

TEST_F(TypeMapping, FixedWingShapingAndVectoringAndFloats) {
  slot(v->engine1);
  slot(v->gear_nose);
  v->has_engine = 1;
  // Shaping at k = 2 for every fixed wing.
  for (std::int32_t type : {vehicle_type::ultra_light, vehicle_type::glider, vehicle_type::airplane}) {
    v->air_density = 1;
    v->ref_speed = 10;
    v->speed = v->forward_airspeed = 36;
    v->selected_control = 0;
    v->auto_pilot = 0;
    // The routine writes the shaped values back over the controls, so they must be given afresh
    // before every run or they would be shaped twice.
    v->stick_x = 1;
    v->stick_y = 0.5f;
    v->rudder = -0.5f;
    run(type);
    // The shaped value is the control times its own size over k: 1 x 1 / 2 = 0.5, 0.5 x 0.5 / 2 =
    // 0.125, and the rudder keeps its minus sign.
    EXPECT_NEAR(v->stick_x, 0.5f, 1e-5f) << type;
    EXPECT_NEAR(v->stick_y, 0.125f, 1e-5f);
    EXPECT_NEAR(v->rudder, -0.125f, 1e-5f);
    // With the automatic pilot on, the controls are passed through unshaped.
    v->auto_pilot = 1;
    v->stick_x = 1;
    run(type);
    EXPECT_FLOAT_EQ(v->stick_x, 1);
  }

  // Vectored thrust follows the flap lever.
  v->has_vector = 1;
  // A full flap lever turns the thrust by a quarter turn, which is the position the reaction
  // control test uses as well.
  v->flaps_pos = 1;
  run(vehicle_type::airplane);
  EXPECT_FLOAT_EQ(v->engine1->alfa, -pi / 2);

  // Floats: the water rudder lies on its side and steers with the pedals.
  v->has_floats = 1;
  v->steer_angle = 0.5f;
  v->nose_gear_z = 3;
  // The automatic pilot keeps the shaping away from the pedals, so the expected angle is simply
  // 0.5 x 0.4; the gear's positive place keeps the sign.
  v->auto_pilot = 1;
  v->rudder = 0.4f;
  v->brake = 1;
  run(vehicle_type::airplane);
  EXPECT_FLOAT_EQ(v->gear_nose->beta, 0.2f);
  EXPECT_FLOAT_EQ(v->gear_nose->gama, pi / 2);
  EXPECT_FLOAT_EQ(v->brake, 0);
}

TEST_F(TypeMapping, FixedWingReactionControlWorksAboveTheAtmosphereOrWithThrustTurnedDown) {
  give_sound(21);
  world.real_seconds = 0.5f;
  // Each row decides whether the jets may work at all, by height or by thrust turned down, and
  // whether the stick is far enough from centre to fire them.
  const struct {
    bool rcs, vector, in_atmosphere;
    float flaps, stick;
    bool pushed;
  } cases[] = {
      {true, false, true, 0, 1, false},     // in the air: none
      {true, false, false, 0, 1, true},     // at or above 15240 m
      {true, false, false, 0, 0.2f, false}, // the dead band
      {false, true, true, 1, 1, true},      // thrust turned down
      {false, true, true, 0.9f, 1, false},  // at 0.9 not yet
      {false, false, false, 1, 1, false},
  };
  for (const auto& c : cases) {
    v->has_rcs = c.rcs;
    v->has_vector = c.vector;
    g_app.below_high_alt = c.in_atmosphere;
    v->flaps_pos = c.flaps;
    // Keeps the stick as given; shaping would move it relative to the dead band before the jets
    // look at it.
    v->auto_pilot = 1;
    v->stick_y = c.stick;
    // The push is a change of the root's rotation, so it starts from zero in each row and the
    // expected -0.1 is the effect of one frame.
    root->angular_velocity = {0, 0, 0};
    run(vehicle_type::airplane);
    EXPECT_FLOAT_EQ(root->angular_velocity.x, c.pushed ? -0.1f : 0) << c.rcs << c.vector << c.in_atmosphere;
    // One sound command per push and none otherwise; the list holds only what was sent since the
    // last look.
    EXPECT_EQ(commands(21).size(), c.pushed ? 1u : 0u);
  }
}

TEST_F(TypeMapping, FixedWingReadsItsWingsAndEnginesBackAndCatchesTheHook) {
  slot(v->wing_left);
  slot(v->wing_right);
  slot(v->vert_body);
  slot(v->engine2);
  slot(v->engine3);
  v->wing_left->angle_of_attack = 0.3f;
  v->wing_right->angle_of_attack = 0.2f;
  // Only one wing is stalled, and one is enough to mark the whole vehicle. The afterburner below
  // is reported in the same way, from the left engine alone.
  v->wing_right->stalled = true;
  v->wing_al0 = 0.05f;
  v->vert_body->angle_of_attack = 0.07f;
  v->vert_body->relative_velocity = {0, 0, 33};
  v->has_engine = 1;
  v->twin_engines = 1;
  v->engine2->rpm = 2000;
  v->engine3->rpm = 1800;
  v->engine2->fuel_left = 100;
  v->engine3->fuel_left = 50;
  v->engine3->afterburner_on = true;
  v->engine_on = 1;
  int hooked = 0;
  // The scene's hook call is replaced by a counter. It must happen once when the hook is down, a
  // deck vehicle is set and the wheels have just touched.
  g_scene_proxie.attach_hook = [&](vehicle&) { ++hooked; };
  g_scene_proxie.deck_vehicle = 3;
  v->hook_down = 1;
  root->wheel_touch_event = true;
  run(vehicle_type::airplane);
  EXPECT_FLOAT_EQ(v->angle_of_attack, 0.2f);  // mean 0.25 less 0.05
  EXPECT_TRUE(v->stalled);
  EXPECT_FLOAT_EQ(v->sideslip, 0.07f);
  // The speed is the body's relative velocity along z, while the fuel is the mean of the two
  // engines, (100 + 50) / 2.
  EXPECT_FLOAT_EQ(v->speed, 33);
  EXPECT_FLOAT_EQ(v->rpm1, 2000);
  EXPECT_FLOAT_EQ(v->rpm2, 1800);
  EXPECT_FLOAT_EQ(v->fuel, 75);
  EXPECT_EQ(v->afterburner_on, 1);
  EXPECT_EQ(hooked, 1);
}

TEST_F(TypeMapping, BalloonsBurnAndVentAndAGasBalloonSteers) {
  give_sound(21);
  set_controls();
  slot(v->horiz_body);
  slot(v->vert_stab);
  slot(v->horiz_stab);
  v->wing_alm = 0.3f;
  v->horiz_body->temp_gas = 95;
  v->horiz_body->volume = 2500;
  v->horiz_body->fuel_left = 300;
  world.real_seconds = 0.5f;
  v->ballast = 0.5f;
  // The burner's tone is 25000 times the flow. At 1250 it plays and at 750 it does not, and the
  // stop command is sent only in the one row that follows a playing sound.
  const struct {
    float flow;
    std::vector<std::string> sound;
  } cases[] = {
      {0.03f, {}},                                  // 750 Hz: nothing playing to stop
      {0.05f, {"frequency 1250", "play loop"}},
      {0.5f, {"frequency 12500", "play loop"}},
      {0.03f, {"stop"}},
      {0, {}},
  };
  // The vehicle's ballast is not reset between rows, so this sum follows it: each half-second
  // frame adds a tenth of flow times time, for example 0.025 at a flow of 0.5.
  float ballast = 0.5f;
  for (const auto& c : cases) {
    v->flow = c.flow;
    v->is_hot_air = 1;
    // A marker no control could give, set again in each row to show that the routine leaves the
    // rudder alone.
    v->vert_stab->control_angle = 9;
    run(vehicle_type::balloon);
    EXPECT_EQ(commands(21), c.sound) << c.flow;
    EXPECT_FLOAT_EQ(v->horiz_body->throttle, -c.flow);
    ballast += 0.1f * c.flow * 0.5f;
    EXPECT_NEAR(v->ballast, ballast, 1e-6f);
    EXPECT_FLOAT_EQ(v->vert_stab->control_angle, 9);  // a hot-air balloon has no rudder
  }
  EXPECT_FLOAT_EQ(v->body_temp, 95);
  EXPECT_FLOAT_EQ(v->volume, 2500);
  EXPECT_FLOAT_EQ(v->fuel, 300);  // the envelope's without an engine

  v->is_hot_air = 0;
  run(vehicle_type::balloon);
  EXPECT_FLOAT_EQ(v->rudder_anim, -0.1f);
  // The raw sticks times wing_alm: 0.4 x 0.3 for the rudder and 0.3 x 0.3 for the elevator, with
  // no trim in it.
  EXPECT_FLOAT_EQ(v->vert_stab->control_angle, 0.12f);
  EXPECT_FLOAT_EQ(v->horiz_stab->control_angle, 0.09f);

  // Once there is an engine, its fuel replaces the envelope's in the reading.
  slot(v->engine1);
  v->engine1->fuel_left = 40;
  v->has_engine = 1;
  run(vehicle_type::balloon);
  EXPECT_FLOAT_EQ(v->fuel, 40);
}

TEST_F(TypeMapping, LandVehiclesSteerTheirFrontWheelsAndBrakeAllFour) {
  set_controls();
  for (element** s : {&v->gear_left, &v->gear_right, &v->gear_nose, &v->gear_nose2}) slot(*s);
  slot(v->vert_body);
  v->wing_alm = 0.3f;
  run(vehicle_type::land);
  EXPECT_FLOAT_EQ(v->gear_nose->beta, 0.08f);  // 0.5 x 0.4 x 0.4
  EXPECT_FLOAT_EQ(v->gear_nose2->beta, 0.08f);
  EXPECT_FLOAT_EQ(v->gear_left->beta, 0);
  // The body surface takes the stick straight, 0.4 x 0.3, without the squaring used for the
  // wheels.
  EXPECT_FLOAT_EQ(v->vert_body->control_angle, 0.12f);
  for (element* wheel : {v->gear_left, v->gear_right, v->gear_nose, v->gear_nose2})
    EXPECT_FLOAT_EQ(wheel->brake, 0.7f);
  // Squaring alone would lose the direction; the negative stick must give the mirrored angle.
  v->stick_x = -0.4f;
  run(vehicle_type::land);
  EXPECT_FLOAT_EQ(v->gear_nose->beta, -0.08f);
}

TEST_F(TypeMapping, BoatEnginesAreCentredAndWalkAstern) {
  slot(v->engine1);
  slot(v->engine2, element_kind::frame, {1, 0, 0});
  slot(v->engine3, element_kind::frame, {-1, 0, 0});
  v->has_engine = 1;
  v->engine_on = 1;
  v->engine_reverse = 1;  // not used by boats
  v->prop_walk = 0.2f;
  const struct {
    // The lever's middle is stop, since the throttle is 2 x lever - 1. The walk in these rows fits
    // -0.2 x (1 - lever) squared: 0.05 at stop, the full 0.2 astern and nothing at full ahead.
    float lever, throttle, walk;
  } cases[] = {{0.5f, 0, -0.05f}, {0, -1, -0.2f}, {1, 1, 0}};
  for (const auto& c : cases) {
    v->twin_engines = 0;
    v->throttle = c.lever;
    run(vehicle_type::boat);
    EXPECT_FLOAT_EQ(v->engine1->throttle, c.throttle) << c.lever;
    EXPECT_FLOAT_EQ(v->engine1->beta, c.walk) << c.lever;
    EXPECT_TRUE(v->engine1->engine_on);

    v->twin_engines = 1;
    v->throttle1 = c.lever;
    // The second lever mirrors the first, so the left engine must run at exactly the opposite
    // throttle, which shows that each motor reads its own lever.
    v->throttle2 = 1 - c.lever;
    run(vehicle_type::boat);
    EXPECT_FLOAT_EQ(v->engine2->throttle, c.throttle) << c.lever;
    EXPECT_FLOAT_EQ(v->engine3->throttle, -c.throttle) << c.lever;
    EXPECT_FLOAT_EQ(v->engine2->beta, c.walk) << c.lever;
  }

  // Turned props steer with the stick; azipods take their own angles.
  v->attach_props = 1;
  v->thrust_angle = 0.5f;
  v->stick_x = 0.4f;
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->engine2->beta, -0.2f);
  EXPECT_FLOAT_EQ(v->engine3->beta, -0.2f);
  v->has_azipods = 1;
  v->azipod1 = 0.3f;
  v->azipod2 = -0.6f;
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->engine2->beta, 0.3f);
  EXPECT_FLOAT_EQ(v->engine3->beta, -0.6f);
  // The azipod angles belong to the twins; a single motor still steers with the stick although the
  // azipod switch is on.
  v->twin_engines = 0;
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->engine1->beta, -0.2f);

  // Without prop walk or turned props a single motor keeps its heading.
  v->attach_props = 0;
  v->prop_walk = 0;
  // A heading set by hand has to survive the frame, so the routine may not write a zero angle
  // here.
  v->engine1->set_yaw_pitch_roll(0.1f, 0, 0);
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->engine1->beta, 0.1f);

  // Read back: the twins' rpm and their mean fuel.
  v->twin_engines = 1;
  v->engine2->rpm = 900;
  v->engine3->rpm = 700;
  v->engine2->fuel_left = 10;
  v->engine3->fuel_left = 30;
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->rpm1, 900);
  EXPECT_FLOAT_EQ(v->rpm2, 700);
  EXPECT_FLOAT_EQ(v->fuel, 20);
}

TEST_F(TypeMapping, BoatRuddersKeelsSailsAndCrew) {
  set_controls();
  slot(v->vert_stab);
  slot(v->vert_stab2);
  slot(v->vert_body);
  slot(v->vert_body2);
  slot(v->main_sail_element);
  slot(v->jib_element);
  slot(v->spinnaker_element);
  // Starting point, eye point and lag factor give the result below: from (0, 1, -2) a quarter of
  // the way to (1, 2, 2) is (0.25, 1.25, -1).
  slot(v->crew_mass_element, element_kind::frame, {0, 1, -2});
  v->view_frame->set_position(1, 2, 2);
  v->lag_factor = 0.25f;
  v->vert_body->wing_cd0 = 0.1f;
  // The two keels have different base drag, so each must be scaled by its own: the factor 3.5
  // gives 0.35 and 0.7.
  v->vert_body2->wing_cd0 = 0.2f;
  v->has_catamaran = 1;
  v->has_sails = 1;
  v->main_sail_angle = 0.6f;
  v->jib_angle = 0.4f;
  v->spin_angle = 1.1f;
  v->speed = 10;
  v->ref_speed = 10;  // at the hull speed
  v->wave_factor = 1;
  v->parking_brake = 1;
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->rudder_anim, -0.1f);
  // Both rudders take half the raw stick, 0.5 x 0.4, not the lagged 0.2.
  EXPECT_FLOAT_EQ(v->vert_stab->control_angle, 0.2f);
  EXPECT_FLOAT_EQ(v->vert_stab2->control_angle, 0.2f);
  EXPECT_NEAR(v->vert_body->control_drag, 0.35f, 1e-6f);  // 0.1 x (4.5 - 1)
  EXPECT_NEAR(v->vert_body2->control_drag, 0.7f, 1e-6f);
  EXPECT_FLOAT_EQ(v->brake, 0);
  EXPECT_EQ(v->parking_brake, 0);
  EXPECT_FLOAT_EQ(v->main_sail_element->beta, 0.6f);
  EXPECT_FLOAT_EQ(v->jib_element->beta, 0.4f);
  EXPECT_FLOAT_EQ(v->spinnaker_element->beta, 1.1f);
  // Each sail keeps its own sheet angle in beta, while the quarter turn in gama is the same for
  // all three.
  for (element* sail : {v->main_sail_element, v->jib_element, v->spinnaker_element}) {
    EXPECT_FLOAT_EQ(sail->gama, pi / 2);
    EXPECT_TRUE(sail->enabled);  // these sails draw whatever the wind
  }
  // A quarter of the way towards the eye point.
  EXPECT_FLOAT_EQ(v->crew_mass_element->local.m[3][0], 0.25f);
  EXPECT_FLOAT_EQ(v->crew_mass_element->local.m[3][1], 1.25f);
  EXPECT_FLOAT_EQ(v->crew_mass_element->local.m[3][2], -1);

  // A monohull's second rudder and keel are not its own.
  v->has_catamaran = 0;
  // Marker values: the routine must skip the second pair entirely without the catamaran switch,
  // even though both slots are filled.
  v->vert_stab2->control_angle = 5;
  v->vert_body2->control_drag = 5;
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->vert_stab2->control_angle, 5);
  EXPECT_FLOAT_EQ(v->vert_body2->control_drag, 5);
}

// The crew's weight sits at the eye in the hull's own axes: the boat builder moves the body frame
// (and the view frame under it) down by the centre of mass's height and along by the model's
// middle, so the view frame's own place would leave the crew that high above the eye.
TEST_F(TypeMapping, BoatCrewWeightSitsAtTheEyeInTheHullsAxes) {
  const struct {
    const char* name;
    vec3 body;      // the body frame under the mass frame
    vec3 expected;  // the crew, in the root's axes
  } cases[] = {
      {"a body frame at the centre of mass", {0, 0, 0}, {0, 2.05f, -0.6f}},
      {"a body frame moved as a hull's", {0, -0.55f, -0.3f}, {0, 1.5f, -0.9f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    slot(v->crew_mass_element, element_kind::mass);
    v->body_frame->set_position(c.body.x, c.body.y, c.body.z);
    v->view_frame->set_position(0, 2.05f, -0.6f);
    // With a factor of 1 the start of the crew element does not matter, so the result is the
    // target itself.
    v->lag_factor = 1;  // all the way in one frame
    run(vehicle_type::boat);
    const vec3 crew = v->crew_mass_element->local.position();
    EXPECT_NEAR(crew.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(crew.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(crew.z, c.expected.z, 1e-5f);
  }
}

TEST_F(TypeMapping, BoatThrustersPushTheRoot) {
  give_sound(22);
  v->thruster_power = 1;
  // The thruster's strength is a hundredth of the weight. A command of -1 gives a side force of
  // -200, and the bow's distance of 4 turns that into a moment of -800.
  v->weight = 20000;  // k = 200
  v->model->box_min = {0, 0, -4};
  v->model->box_max = {0, 0, 4};
  v->bow_thruster = -1;
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(root->external_moment.y, -800);
  EXPECT_FLOAT_EQ(root->external_force.x, -200);
  EXPECT_EQ(root->external_until, world.now + 200);
  // A short burst is played once instead of looped, and the force ends by itself after 200 ms.
  EXPECT_EQ(commands(22), std::vector<std::string>{"play once"});
}

TEST_F(TypeMapping, SubmarineHullPointsFloatByTheBallast) {
  give_sound(21);
  set_controls();
  // The order of creation matters: the routine picks hull points by their place among the root's
  // children, so the two stabilisers made first take two of the twelve places.
  slot(v->vert_stab);
  slot(v->horiz_stab);
  std::vector<element*> points;
  for (int i = 0; i < 14; ++i) points.push_back(&child(element_kind::point));
  v->weight = 4000;
  world.real_seconds = 0.1f;
  const struct {
    float ballast, flow, lift;
  } cases[] = {{1, 0, 1000}, {0, 0, 0}, {0.5f, 0.5f, 505}};  // the ballast moves before the lift is set
  for (const auto& c : cases) {
    // The marker shows which points were written: the eleventh and the last of the list keep it.
    for (element* p : points) p->max_float = 7;
    v->ballast = c.ballast;
    v->flow = c.flow;
    run(vehicle_type::sub);
    // The twelve children after the stabilisers' two: the first twelve of the root.
    EXPECT_FLOAT_EQ(v->vert_stab->max_float, c.lift) << c.ballast;
    EXPECT_FLOAT_EQ(v->horiz_stab->max_float, c.lift);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(points[static_cast<std::size_t>(i)]->max_float, c.lift);
    EXPECT_FLOAT_EQ(points[10]->max_float, 7);
    EXPECT_FLOAT_EQ(points[13]->max_float, 7);
  }
  // The sound was not looked at inside the loop, so this also shows that the two rows without flow
  // sent nothing.
  EXPECT_EQ(commands(21), (std::vector<std::string>{"frequency 12500", "play loop"}));
  EXPECT_FLOAT_EQ(v->rudder_anim, -0.1f);
  EXPECT_FLOAT_EQ(v->vert_stab->control_angle, 0.2f);
  // Half the raw stick with the sign turned; the trim of 0.05 is not added.
  EXPECT_FLOAT_EQ(v->horiz_stab->control_angle, 0.15f);
}

TEST_F(TypeMapping, OnlySubmarinesNeedBallastToSplash) {
  give_sound(15);
  v->body_frame->box_min = {-1, -1, -5};
  v->body_frame->box_max = {1, 1, 5};
  v->boat_cgy = 1;
  v->hull_depth = 0.5f;
  v->splash_threshold = 1.75f;
  world.sea_level = 0.3f;  // r = 2.6
  const struct {
    std::int32_t type;
    float ballast;
    // A boat splashes whatever its ballast, while a submarine needs more than one half: 0.5 itself
    // is not enough and 0.6 is.
    bool splash;
  } cases[] = {{vehicle_type::boat, 0.3f, true}, {vehicle_type::sub, 0.5f, false}, {vehicle_type::sub, 0.6f, true}};
  for (const auto& c : cases) {
    v->ballast = c.ballast;
    // The clock jumps five seconds before each run, so that the time since an earlier splash does
    // not decide the outcome.
    world.now += 5000;
    run(c.type);
    EXPECT_EQ(commands(15).empty(), !c.splash) << c.type << " " << c.ballast;
  }
  // A crashed hull keeps its water line.
  const float length = v->waterline_length, factor = v->wave_factor;
  v->crashed = 1;
  // The sea is raised well above its old level, which would change the water line of a sound hull;
  // the stored values must stay and no splash may follow.
  world.sea_level = 2;
  world.now += 5000;
  run(vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->waterline_length, length);
  EXPECT_FLOAT_EQ(v->wave_factor, factor);
  EXPECT_TRUE(commands(15).empty());
}

TEST_F(TypeMapping, TheCommonFrameStepsTheTreeAndReadsItBack) {
  slot(v->vert_body);
  slot(v->engine1);
  // The body's 6 along z is there to be ignored: in the water the speed has to be the root's 2.
  v->vert_body->relative_velocity = {1, 0, 6};
  // The flight angles come from this old velocity, falling 1 for every 10 forward, before the
  // root's new velocity is read back into the vehicle at the end of the frame.
  v->velocity = {0, -1, 10};  // last frame's
  v->wind = {5, 0, 0};        // not used by the velocity variant
  root->force = {0, 500, 0};
  root->in_water = true;
  root->on_ground = true;
  root->velocity = {2, 0, 2};
  v->engine1->rpm = 3000;
  v->engine1->fuel_left = 60;
  v->has_engine = 0;
  // A marker that stays while there is no engine, although the engine element holds 3000.
  v->rpm = 1;
  run(vehicle_type::land);
  EXPECT_FLOAT_EQ(v->speed, 2);  // in the water: the root's velocity along the nose, through still water
  EXPECT_FLOAT_EQ(v->load_factor, 1.5f);  // (500 + 1000) / 1000
  EXPECT_NEAR(v->angle_of_attack, std::atan2(1.0f, 10.0f), 1e-6f);
  EXPECT_NEAR(v->sideslip, 0, 1e-6f);
  EXPECT_EQ(v->in_water, 1);
  EXPECT_EQ(v->on_ground, 1);
  EXPECT_FLOAT_EQ(v->velocity.x, 2);
  EXPECT_FLOAT_EQ(v->rpm, 1);  // no engine: nothing read back
  v->has_engine = 1;
  run(vehicle_type::land);
  EXPECT_FLOAT_EQ(v->rpm, 3000);
  EXPECT_FLOAT_EQ(v->fuel, 60);

  // The tree falls and mass_frame goes with it.
  root->frozen = false;
  world.steps = 10;
  run(vehicle_type::land);
  EXPECT_LT(root->local.m[3][1], 0);
  EXPECT_FLOAT_EQ(v->mass_frame->world.m[3][1], root->local.m[3][1]);
  EXPECT_FLOAT_EQ(v->velocity.y, root->velocity.y);
}

TEST_F(TypeMapping, ListedElementsTakeTheElementMappingWhateverTheType) {
  element& flap = child();
  flap.control = control_code::flap;
  flap.wing_alm = 0.5f;
  v->flaps_pos = 1;
  world.steps = 2;  // the first sub-step gathers the weight, the second moves by it
  // The loop relies on the type values being consecutive, from 0 for the hang glider to 12 for the
  // submarine.
  for (std::int32_t type = vehicle_type::hang_glider; type <= vehicle_type::sub; ++type) {
    // Not listed: the type's routine, which knows no flap element, steps the tree.
    root->frozen = false;
    root->set_position(0, 0, 0);
    root->velocity = {0, 0, 0};
    v->element_count = 0;
    flap.control_angle = 0;
    run(type);
    EXPECT_FLOAT_EQ(flap.control_angle, 0) << type;
    // The unchanged flap alone could also mean that nothing ran; the fall proves that the type's
    // routine stepped the tree.
    EXPECT_LT(root->local.m[3][1], 0) << type;
    // Listed: the element mapping.
    root->frozen = true;
    // The list holds the root first and then the flap, and the count is what switches the mapping;
    // the type stays the same.
    v->elements[0] = root;
    v->elements[1] = &flap;
    v->element_count = 2;
    run(type);
    EXPECT_FLOAT_EQ(flap.control_angle, 0.5f) << type;
  }
  // A type outside 0 to 12 has no mapping and does not step.
  for (std::int32_t type : {-1, 13}) {
    v->element_count = 0;
    root->frozen = false;
    root->set_position(0, 0, 0);
    run(type);
    EXPECT_FLOAT_EQ(root->local.m[3][1], 0) << type;
  }
}

TEST_F(TypeMapping, ANonFiniteControlCountsAsZero) {
  slot(v->vert_stab);
  slot(v->engine1);
  v->has_engine = 1;
  v->wing_alm = 0.3f;
  // Both NaN and infinity are covered. The control itself is replaced, not just its effect, so a
  // bad value cannot live on into the next frame.
  v->stick_x = std::nanf("");
  v->throttle = INFINITY;
  run(vehicle_type::land);
  EXPECT_FLOAT_EQ(v->stick_x, 0);
  EXPECT_FLOAT_EQ(v->engine1->throttle, 0);
  v->throttle1 = std::nanf("");
  v->stick_x = -INFINITY;
  v->twin_engines = 1;
  slot(v->engine2, element_kind::frame, {1, 0, 0});
  slot(v->engine3, element_kind::frame, {-1, 0, 0});
  run(vehicle_type::boat);
  // Zero would be wrong for this lever, because 2 x 0 - 1 is full astern; the neutral value of one
  // half stops the engine.
  EXPECT_FLOAT_EQ(v->throttle1, 0.5f);  // a boat's stop
  EXPECT_FLOAT_EQ(v->engine2->throttle, 0);
  EXPECT_FLOAT_EQ(v->vert_stab->control_angle, 0);
}

}  // namespace
