// The mapping by element: what every control code gives its element, the airplane's control
// shaping, engines and vectoring, reaction control, ballast and flow, the step and read-back,
// the hook, and the water line of hulls.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/control_mapping_fixture.h"
#include "vehicle/effects/vehicle_effects.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;

using ElementMapping = control_mapping_test;

// One control state for the whole code table (a glider: no shaping, not a para glider or boat).
void set_controls(vehicle& v) {
  v.type = vehicle_type::glider;
  v.stick_x = 0.4f;
  v.stick_y = -0.3f;
  v.rudder = 0.6f;
  v.stick_x_lag = 0.2f;
  v.stick_y_lag = -0.1f;
  v.trim = 0.05f;
  v.flaps_pos = 0.5f;
  v.spoilers_pos = 0.25f;
  v.al_flaps = 0.2f;
  v.al_spoilers = 0.2f;
  v.cd_flaps = 0.1f;
  v.cd_spoilers = 0.3f;
  v.cd_gear = 0.05f;
  v.has_gear = 1;
  v.gear_down = 1;
  v.sideslip = 0.1f;
  v.steer_angle = 0.5f;
  v.wing_span = 8;
  v.rotor_tilt = 0.35f;
  v.rotor_alm = 0.15f;
  v.throttle = 0.8f;
  v.engine_on = 1;
  v.engine_reverse = 1;
  v.mixture = 0.7f;
  v.prop_pitch = 0.6f;
  v.rotor_speed = 20;
  v.flow = 0.3f;
  v.ballast = 0.8f;
  v.brake = 0.9f;
  v.main_sail_angle = 0.7f;
  v.jib_angle = 0.5f;
  v.spin_angle = 1.2f;
  v.wind_angle = 1.0f;
  v.speed = 10;  // at the hull speed
  v.ref_speed = 10;
}

TEST_F(ElementMapping, EveryCodeGivesItsElementItsValues) {
  using E = element;
  // Flap sums: F = 0.5 x 0.2 + 0.25 x 0.2 = 0.15; D = 0.5 x 0.1 + 0.25 x 0.3 + 0.05 = 0.175.
  // The element's own stall angle wing_alm is 0.3, its wing_cd0 0.05.
  const float nozzle = -pi / 2 * 0.5f;
  const struct row {
    std::int32_t code;
    std::vector<std::pair<float E::*, float>> expected;
  } rows[] = {
      {control_code::wingl, {{&E::control_angle, 0.19f}, {&E::control_stall, 0.14f}, {&E::control_drag, 0.175f}}},
      {control_code::wingr, {{&E::control_angle, 0.11f}, {&E::control_stall, 0.16f}, {&E::control_drag, 0.175f}}},
      {control_code::aileronl, {{&E::control_angle, 0.12f}}},
      {control_code::aileronr, {{&E::control_angle, -0.12f}}},
      {control_code::elevonl, {{&E::control_angle, 0.16f}}},   // 0.3 (0.4 + 0.3) - 0.05
      {control_code::elevonr, {{&E::control_angle, -0.08f}}},  // 0.3 (-0.4 + 0.3) - 0.05
      {control_code::vtaill, {{&E::control_angle, 0.22f}}},    // 0.3 (0.6 + 0.3) - 0.05
      {control_code::vtailr, {{&E::control_angle, -0.14f}}},   // 0.3 (-0.6 + 0.3) - 0.05
      {control_code::elevator, {{&E::control_angle, 0.04f}}},  // 0.09 - 0.05
      {control_code::canard, {{&E::control_angle, -0.04f}}},   // -0.09 + 0.05
      {control_code::rudder, {{&E::control_angle, 0.18f}}},    // by the pedals
      {control_code::weight, {{&E::beta, 0}, {&E::alfa, -0.05f}, {&E::gama, 0.1f}}},
      {control_code::nosew, {{&E::beta, 0.18f}, {&E::alfa, 0}, {&E::gama, 0}}},  // 0.5 x 0.6 x 0.6
      {control_code::tailw, {{&E::beta, -0.18f}}},
      {control_code::steer, {{&E::beta, 0.08f}}},  // 0.5 x 0.4 x 0.4
      {control_code::flap, {{&E::control_angle, 0.15f}}},
      {control_code::spoiler, {{&E::control_angle, 0.075f}}},
      // tilt pitch 0.35 x -0.1 + 0.05, roll 0.35 x 0.2; powered: collective 0.15 x 0.8
      {control_code::mrotor, {{&E::alfa, -0.015f}, {&E::gama, -0.07f}, {&E::control_angle, 0.12f}}},
      {control_code::trotor, {{&E::rotor_speed, 100}, {&E::control_angle, 0.09f}}},
      {control_code::engine, {{&E::throttle, -0.8f}, {&E::rated_density, 0.7f}, {&E::pitch_control, 0.6f}}},
      {control_code::vector, {{&E::throttle, -0.8f}, {&E::alfa, nozzle}, {&E::beta, 0}}},
      {control_code::flow, {{&E::throttle, -0.3f}}},
      {control_code::ballast, {{&E::max_float, 200}}},  // 0.25 x 0.8 x 1000
      {control_code::brake, {{&E::brake, 0.9f}}},
      {control_code::main, {{&E::beta, 0.7f}, {&E::gama, pi / 2}}},
      {control_code::jib, {{&E::beta, 0.5f}, {&E::gama, pi / 2}}},
      {control_code::spin, {{&E::beta, 1.2f}, {&E::gama, pi / 2}}},
      {control_code::hull, {{&E::control_drag, 0.175f}}},  // 0.05 x (4.5 x 1 - 1)
      {control_code::none, {{&E::control_angle, 0}, {&E::throttle, 0}, {&E::beta, 0}}},
  };
  for (const row& r : rows) {
    v->delete_elements();
    root = new element;
    root->kind = element_kind::body;
    root->frozen = true;
    v->root_element = root;
    set_controls(*v);
    element& e = listed(r.code);
    e.wing_alm = 0.3f;
    e.wing_cd0 = 0.05f;
    e.rotor_powered = true;
    v->control_elements(world);
    for (const auto& [field, value] : r.expected) EXPECT_NEAR(e.*field, value, 1e-5f) << "code " << r.code;
    if (r.code == control_code::mrotor || r.code == control_code::engine) {
      EXPECT_TRUE(e.engine_on) << "code " << r.code;
    }
  }

  // The canopy of a "parawing" element hangs a span above the root, moved by the trim.
  v->delete_elements();
  root = new element;
  root->frozen = true;
  v->root_element = root;
  set_controls(*v);
  element& wing = listed(control_code::parawing);
  v->control_elements(world);
  EXPECT_NEAR(wing.local.m[3][0], 0, 1e-6f);
  EXPECT_NEAR(wing.local.m[3][1], 8, 1e-6f);
  EXPECT_NEAR(wing.local.m[3][2], -0.4f, 1e-6f);  // (0.05 - 0.1) x 8
}

TEST_F(ElementMapping, WingsAndRudderFollowTheirTypesOwnControls) {
  const struct {
    std::int32_t type;
    float left, right, rudder;
  } cases[] = {
      // 0.25 (stick_y_lag +- stick_x_lag) for para gliders and paraplanes
      {vehicle_type::para_glider, 0.25f * (-0.1f + 0.2f), 0.25f * (-0.1f - 0.2f), 0.3f * 0.6f},
      {vehicle_type::paraplane, 0.25f * (-0.1f + 0.2f), 0.25f * (-0.1f - 0.2f), 0.3f * 0.6f},
      // the stick steers boats, submarines and gas balloons
      {vehicle_type::boat, 0.19f, 0.11f, 0.3f * 0.4f},
      {vehicle_type::sub, 0.19f, 0.11f, 0.3f * 0.4f},
      {vehicle_type::balloon, 0.19f, 0.11f, 0.3f * 0.4f},
  };
  for (const auto& c : cases) {
    v->delete_elements();
    root = new element;
    root->frozen = true;
    v->root_element = root;
    set_controls(*v);
    v->type = c.type;
    element& left = listed(control_code::wingl);
    element& right = listed(control_code::wingr);
    element& rudder = listed(control_code::rudder);
    rudder.wing_alm = 0.3f;
    v->control_elements(world);
    EXPECT_NEAR(left.control_angle, c.left, 1e-6f) << c.type;
    EXPECT_NEAR(right.control_angle, c.right, 1e-6f) << c.type;
    EXPECT_NEAR(rudder.control_angle, c.rudder, 1e-6f) << c.type;
  }
}

TEST_F(ElementMapping, AirplaneShapingSoftensTheControlsAtSpeed) {
  listed(control_code::none);
  // e = density x max(ref_speed, speed) / (1.8 ref_speed)
  const struct {
    float density, speed;
    int selected;
    bool auto_pilot;
    std::int32_t type;
    float in, out;
  } cases[] = {
      {1, 36, 0, false, vehicle_type::airplane, 1, 0.5f},        // e = 2: 1 -> 1 / 2
      {1, 36, 0, false, vehicle_type::airplane, 0.5f, 0.125f},   // 0.25 / 2
      {1, 36, 0, false, vehicle_type::airplane, -1, -0.5f},      // the sign is kept
      {1, 36, 0, false, vehicle_type::airplane, 0, 0},
      {1.225f, 10, 0, false, vehicle_type::airplane, 1, 1},      // e = 0.68: unchanged
      {1, 18, 0, false, vehicle_type::airplane, 0.5f, 0.5f},     // e = 1 exactly
      {1, 36, 3, false, vehicle_type::airplane, 0.5f, 0.5f},     // a control is dragged
      {1, 36, 0, true, vehicle_type::airplane, 0.5f, 0.5f},      // the automatic pilot flies
      {1, 36, 0, false, vehicle_type::glider, 0.5f, 0.5f},       // airplanes alone
  };
  for (const auto& c : cases) {
    v->type = c.type;
    v->air_density = c.density;
    v->ref_speed = 10;
    v->speed = v->forward_airspeed = c.speed;  // shaping follows the airspeed
    v->selected_control = c.selected;
    v->auto_pilot = c.auto_pilot;
    v->stick_x = v->stick_y = v->rudder = c.in;
    v->control_elements(world);
    EXPECT_NEAR(v->stick_x, c.out, 1e-5f) << c.density << " " << c.speed << " " << c.in;
    EXPECT_NEAR(v->stick_y, c.out, 1e-5f);
    EXPECT_NEAR(v->rudder, c.out, 1e-5f);
  }
}

TEST_F(ElementMapping, BoatEnginesAreCentredAndWalkAstern) {
  v->type = vehicle_type::boat;
  v->prop_walk = 0.2f;
  element& motor = listed(control_code::engine);
  const struct {
    float lever, throttle, yaw;
  } cases[] = {
      {0.5f, 0, -0.05f},  // stop: (0.5 - 1)(1 - 0.5) x 0.2
      {0, -1, -0.2f},     // full astern
      {1, 1, 0},          // full ahead: no walk
  };
  for (const auto& c : cases) {
    v->throttle = c.lever;
    v->engine_reverse = 1;  // not used by boats
    v->control_elements(world);
    EXPECT_NEAR(motor.throttle, c.throttle, 1e-6f) << c.lever;
    EXPECT_NEAR(motor.beta, c.yaw, 1e-6f) << c.lever;
  }
  v->prop_walk = 0;
  motor.set_yaw_pitch_roll(0.3f, 0, 0);
  v->control_elements(world);
  EXPECT_FLOAT_EQ(motor.beta, 0.3f);  // without prop walk the motor is not turned
}

TEST_F(ElementMapping, TwinEnginesTakeTheirSidesLeverAndReportTheirSidesRpm) {
  v->type = vehicle_type::airplane;
  v->selected_control = 1;
  v->twin_engines = 1;
  v->throttle1 = 0.9f;  // right
  v->throttle2 = 0.3f;  // left
  element& right = listed(control_code::engine, {2, 0, 0});
  element& centre = listed(control_code::engine, {0, 0, 0});
  element& left = listed(control_code::engine, {-2, 0, 0});
  right.rpm = 2000;
  right.fuel_left = 100;
  left.rpm = 1500;
  left.fuel_left = 50;
  centre.rpm = 1000;
  centre.fuel_left = 80;
  v->engine_on = 1;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(right.throttle, 0.9f);
  EXPECT_FLOAT_EQ(centre.throttle, 0.3f);  // at x = 0 the left one
  EXPECT_FLOAT_EQ(left.throttle, 0.3f);
  // Read back: the last in the list gives the fuel and its side's rpm.
  EXPECT_FLOAT_EQ(v->rpm1, 2000);
  EXPECT_FLOAT_EQ(v->rpm2, 1500);
  EXPECT_FLOAT_EQ(v->fuel, 50);
  EXPECT_EQ(v->engine_on, 1);  // any engine running
}

TEST_F(ElementMapping, VectoredThrustTurnsDownWithTheFlapsAndSwitchesReactionControl) {
  v->type = vehicle_type::airplane;
  v->selected_control = 1;
  v->component_count = 1;
  element& nozzle = listed(control_code::vector);
  nozzle.component = 1;
  frame* own = nullptr;
  frame* other = nullptr;
  create_frame(v->smoke_frame, own, "flame");
  create_frame(v->smoke_frame, other, "flame");
  v->flames[0] = own;
  v->flame_component[0] = 1;
  v->flames[1] = other;
  v->flame_component[1] = 2;
  v->flame_count = 2;
  const struct {
    float flaps;
    float pitch;
    int rcs;
  } cases[] = {{1, -pi / 2, 1}, {0.9f, -pi / 2 * 0.9f, 0}, {0.95f, -pi / 2 * 0.95f, 1}, {0, 0, 0}};
  for (const auto& c : cases) {
    v->flaps_pos = c.flaps;
    v->control_elements(world);
    EXPECT_NEAR(nozzle.alfa, c.pitch, 1e-6f) << c.flaps;
    EXPECT_EQ(v->has_rcs, c.rcs) << c.flaps;
    // The component's flame turns with its nozzle; another component's does not.
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) EXPECT_EQ(own->local.m[r][col], nozzle.local.m[r][col]);
    EXPECT_FLOAT_EQ(other->local.m[2][2], 1);
  }

  // Boats: azipods, or the stick ahead and straight astern.
  v->type = vehicle_type::boat;
  v->twin_engines = 1;
  v->thrust_angle = 0.5f;
  v->stick_x = 0.4f;
  v->azipod1 = 0.3f;
  v->azipod2 = -0.2f;
  element& pod_right = listed(control_code::vector, {1, 0, 0});
  element& pod_left = listed(control_code::vector, {-1, 0, 0});
  v->has_azipods = 1;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(pod_right.beta, 0.3f);
  EXPECT_FLOAT_EQ(pod_left.beta, -0.2f);
  v->has_azipods = 0;
  v->throttle1 = 1;    // ahead
  v->throttle2 = 0.2f;  // astern
  v->control_elements(world);
  EXPECT_FLOAT_EQ(pod_right.beta, -0.2f);  // -0.4 x 0.5
  EXPECT_FLOAT_EQ(pod_left.beta, 0);
  v->twin_engines = 0;
  v->throttle = 0.1f;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(pod_left.beta, -0.2f);  // one engine steers astern too
}

TEST_F(ElementMapping, ReactionControlHasADeadBandOfPointTwo) {
  give_sound(21);
  v->type = vehicle_type::glider;
  v->has_rcs = 1;
  listed(control_code::none);
  world.real_seconds = 0.5f;
  const struct {
    float stick_x, stick_y, rudder;
    vec3 push;  // pitch, yaw, roll rates added per second
  } cases[] = {
      {0.2f, 0.2f, 0.2f, {0, 0, 0}},  // exactly 0.2: nothing
      {-0.2f, -0.2f, -0.2f, {0, 0, 0}},
      {0.21f, 0, 0, {0, 0, -0.2f}},
      {0, -0.5f, 0, {0.2f, 0, 0}},
      {0, 0.5f, -1, {-0.2f, -0.2f, 0}},
      {-1, 0, 1, {0, 0.2f, 0.2f}},
  };
  for (const auto& c : cases) {
    v->stick_x = c.stick_x;
    v->stick_y = c.stick_y;
    v->rudder = c.rudder;
    root->angular_velocity = {0, 0, 0};
    v->control_elements(world);
    EXPECT_NEAR(root->angular_velocity.x, 0.5f * c.push.x, 1e-6f) << c.stick_x << " " << c.stick_y;
    EXPECT_NEAR(root->angular_velocity.y, 0.5f * c.push.y, 1e-6f);
    EXPECT_NEAR(root->angular_velocity.z, 0.5f * c.push.z, 1e-6f);
    const bool pushed = c.push.x != 0 || c.push.y != 0 || c.push.z != 0;
    EXPECT_EQ(commands(21), pushed ? std::vector<std::string>{"play once"} : std::vector<std::string>{});
  }
}

TEST_F(ElementMapping, FlowMovesTheBallastAndSoundsAboveAThousandHertz) {
  give_sound(21);
  v->type = vehicle_type::balloon;
  element& burner = listed(control_code::flow);
  burner.temp_gas = 80;
  burner.volume = 2000;
  world.real_seconds = 0.5f;
  v->ballast = 0.5f;
  const struct {
    float flow;
    std::vector<std::string> sound;
    float ballast;  // after the frame
  } cases[] = {
      {0.03f, {}, 0.5015f},                                 // 750 Hz: silent
      {0.05f, {"frequency 1250", "play once"}, 0.504f},     // 1250 Hz
      {-0.2f, {"frequency 5000", "play once"}, 0.494f},
  };
  for (const auto& c : cases) {
    v->flow = c.flow;
    v->control_elements(world);
    EXPECT_EQ(commands(21), c.sound) << c.flow;
    EXPECT_NEAR(v->ballast, c.ballast, 1e-6f) << c.flow;
    EXPECT_FLOAT_EQ(burner.throttle, -c.flow);
  }
  EXPECT_FLOAT_EQ(v->body_temp, 80);
  EXPECT_FLOAT_EQ(v->volume, 2000);

  // The level stays within 0 .. 1.
  v->flow = 1;
  v->ballast = 0.99f;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->ballast, 1);
  v->flow = -1;
  v->ballast = 0.01f;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->ballast, 0);
}

TEST_F(ElementMapping, SubmarineBallastElementsFloatByTheBallast) {
  v->type = vehicle_type::sub;
  v->weight = 4000;
  element& tank = listed(control_code::ballast);
  world.real_seconds = 0.1f;
  const struct {
    float ballast, flow, max_float, after;
  } cases[] = {{1, 0, 1000, 1}, {0, 0, 0, 0}, {0.5f, -1, 500, 0.49f}};
  for (const auto& c : cases) {
    v->ballast = c.ballast;
    v->flow = c.flow;
    v->control_elements(world);
    EXPECT_FLOAT_EQ(tank.max_float, c.max_float) << c.ballast;
    EXPECT_NEAR(v->ballast, c.after, 1e-6f) << c.ballast;
  }
}

TEST_F(ElementMapping, HullDragPeaksAtTheHullSpeedFromBothSides) {
  v->type = vehicle_type::boat;
  element& hull = listed(control_code::hull);
  hull.wing_cd0 = 1;
  // control_drag = wing_cd0 x (h x wave_factor - 1)
  const struct {
    float speed, wave_factor, h;
  } cases[] = {
      {10, 1, 4.5f},
      {-10, 1, 4.5f},     // astern too
      {9.999f, 1, 4.5f},  // just below
      {10.001f, 1, 4.5f}, // just above
      {0, 1, 1 + 3.5f * std::exp(-20.0f)},   // slow: towards 1
      {30, 1, 2 + 2.5f * std::exp(-80.0f)},  // fast: towards 2
      {5, 1, 1 + 3.5f * std::exp(-5.0f)},
      {10, 0.5f, 4.5f},  // last frame's wave factor scales it
  };
  v->crashed = 1;  // keeps the wave factor as set
  for (const auto& c : cases) {
    v->speed = c.speed;
    v->wave_factor = c.wave_factor;
    v->control_elements(world);
    EXPECT_NEAR(hull.control_drag, c.h * c.wave_factor - 1, 1e-3f) << c.speed;
  }
}

TEST_F(ElementMapping, SailsDrawNothingWithTheWindNearTheBow) {
  element& main = listed(control_code::main);
  element& jib = listed(control_code::jib);
  element& spin = listed(control_code::spin);
  v->type = vehicle_type::boat;
  const struct {
    float wind;
    bool spinnaker;
    bool main_on, spin_on;
  } cases[] = {
      {0.2f, true, false, false},   {-0.2f, true, false, false}, {0.25f, true, false, false},
      {0.3f, true, true, false},    {-1.5f, true, true, false},  {2.5f, true, true, false},
      {2.6f, true, true, true},     {-2.6f, true, true, true},   {2.6f, false, true, false},
  };
  for (const auto& c : cases) {
    v->wind_angle = c.wind;
    v->spinnaker = c.spinnaker;
    v->control_elements(world);
    EXPECT_EQ(main.enabled, c.main_on) << c.wind;
    EXPECT_EQ(jib.enabled, c.main_on) << c.wind;
    EXPECT_EQ(spin.enabled, c.spin_on) << c.wind << " " << c.spinnaker;
  }
}

TEST_F(ElementMapping, MainRotorPreRotatesOnTheGroundBelowSpoolSpeed) {
  element& rotor = listed(control_code::mrotor);
  rotor.rotor_powered = false;
  rotor.motor_hp = 100;
  v->type = vehicle_type::autogyro;
  for (const pre_rotation_case& c : pre_rotation_cases) {
    set_pre_rotation(*v, rotor, c);
    rotor.rotor_torque = 123;
    v->control_elements(world);
    EXPECT_NEAR(rotor.rotor_torque, c.torque, 1e-2f) << c.rotor_speed << " " << c.engine << c.ground;
    EXPECT_FLOAT_EQ(v->rotor_torque, rotor.rotor_torque);
  }

  // A powered rotor reads back its engine, fuel and the tip speed as rpm.
  rotor.rotor_powered = true;
  rotor.engine_on = true;
  rotor.rotor_speed = 40;
  rotor.fuel_left = 77;
  v->rotor_radius = 5;
  v->rpm_max = 6000;
  v->engine_on = 1;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->rpm, 0.005f * 40 * 5 * 6000);  // 200 m/s tip speed shows rpm_max
  EXPECT_FLOAT_EQ(v->fuel, 77);
  EXPECT_FLOAT_EQ(v->rotor_speed, 40);
  EXPECT_EQ(v->engine_on, 1);
}

TEST_F(ElementMapping, ThrustersPushTheRootAsideForTwoHundredMilliseconds) {
  give_sound(22);
  v->type = vehicle_type::boat;
  v->thruster_power = 2;
  v->weight = 10000;  // k = 200 N per unit of lever
  v->model->box_min = {-1, 0, -6};
  v->model->box_max = {1, 2, 10};  // middle at z = 2: the bow 8 m ahead, the stern 8 m behind
  listed(control_code::none);
  v->bow_thruster = 0.5f;
  v->stern_thruster = -0.25f;
  v->control_elements(world);
  // fb = 100, fs = -50: moment (100 x 8 + -50 x -8) about up, force 50 to the right.
  EXPECT_FLOAT_EQ(root->external_moment.y, 1200);
  EXPECT_FLOAT_EQ(root->external_force.x, 50);
  EXPECT_EQ(root->external_until, world.now + 200);
  EXPECT_EQ(commands(22), std::vector<std::string>{"play once"});

  v->bow_thruster = 0.1f;  // within the dead band
  v->stern_thruster = -0.1f;
  root->external_until = 0;
  v->control_elements(world);
  EXPECT_EQ(root->external_until, 0);
  EXPECT_TRUE(commands(22).empty());

  // Airplanes have none.
  v->type = vehicle_type::airplane;
  v->bow_thruster = 1;
  v->control_elements(world);
  EXPECT_EQ(root->external_until, 0);
}

TEST_F(ElementMapping, AOneElementVehicleIsNotStepped) {
  root->frozen = false;
  v->elements[0] = root;
  v->element_count = 1;
  world.steps = 10;
  v->speed = 7;
  v->stick_x = 1;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(root->local.m[3][1], 0);
  EXPECT_FLOAT_EQ(v->mass_frame->local.m[3][1], 0);
  EXPECT_FLOAT_EQ(v->speed, 7);

  // With a second element the tree falls and mass_frame goes with it.
  listed(control_code::none);
  v->control_elements(world);
  EXPECT_LT(root->local.m[3][1], 0);
  EXPECT_FLOAT_EQ(v->mass_frame->local.m[3][1], root->local.m[3][1]);
  EXPECT_FLOAT_EQ(v->mass_frame->world.m[3][1], root->local.m[3][1]);
  EXPECT_FLOAT_EQ(v->velocity.y, root->velocity.y);
  EXPECT_LT(v->velocity.y, 0);
}

TEST_F(ElementMapping, ReadBackDerivesTheFlightAnglesFromTheAirflow) {
  listed(control_code::none);
  v->type = vehicle_type::glider;
  v->velocity = {0, -2, 20};
  v->wind = {3, 0, 0};  // air meets the body from the left: (-3, -2, 20)
  v->wing_alm = 0.05f;
  root->force = {0, 1000, 0};  // lift equal to the weight besides it
  root->velocity = {1, 2, 3};
  root->on_wheels = true;
  root->in_water = true;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->forward_airspeed, 20);
  EXPECT_FLOAT_EQ(v->speed, 3);  // on its wheels it shows its speed over the ground, the root's along the nose
  EXPECT_FLOAT_EQ(v->load_factor, 2);  // (1000 + 1000) / 1000
  EXPECT_NEAR(v->angle_of_attack, std::atan2(2.0f, 20.0f), 1e-6f);
  EXPECT_NEAR(v->sideslip, std::atan2(-3.0f, 20.0f), 1e-6f);
  EXPECT_TRUE(v->stalled);  // 0.0997 > 0.05 at 20 m/s
  EXPECT_EQ(v->on_ground, 1);
  EXPECT_EQ(v->in_water, 1);
  EXPECT_FLOAT_EQ(v->velocity.z, 3);

  v->velocity = {0, -2, 0.5f};  // as steep, but too slow to count as a stall
  v->wind = {0, 0, 0};
  v->control_elements(world);
  EXPECT_FALSE(v->stalled);
}

TEST_F(ElementMapping, ANonFiniteControlCountsAsZero) {
  element& aileron = listed(control_code::aileronl);
  element& motor = listed(control_code::engine);
  aileron.wing_alm = 0.3f;
  v->type = vehicle_type::glider;
  v->stick_x = std::nanf("");
  v->stick_x_lag = INFINITY;
  v->throttle = -INFINITY;
  v->flaps_pos = std::nanf("");
  v->control_elements(world);
  EXPECT_FLOAT_EQ(aileron.control_angle, 0);
  EXPECT_FLOAT_EQ(motor.throttle, 0);
  EXPECT_FLOAT_EQ(v->stick_x, 0);
  EXPECT_FLOAT_EQ(v->stick_x_lag, 0);
  EXPECT_FLOAT_EQ(v->flaps_pos, 0);

  // A boat's centred throttle rests at its stop, not full astern.
  v->type = vehicle_type::boat;
  v->throttle = std::nanf("");
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->throttle, 0.5f);
  EXPECT_FLOAT_EQ(motor.throttle, 0);
}

TEST_F(ElementMapping, TheHookIsAttachedOnTouchDownOverADeck) {
  int calls = 0;
  g_scene_proxie.attach_hook = [&](vehicle& hooked) {
    EXPECT_EQ(&hooked, v.get());
    ++calls;
  };
  listed(control_code::none);
  const struct {
    bool ground, wheel;
    int deck;
    bool hook;
    int calls;
  } cases[] = {
      {false, true, 2, true, 1}, {true, false, 2, true, 1},  {false, false, 2, true, 0},
      {false, true, 0, true, 0}, {false, true, 2, false, 0},
  };
  for (const auto& c : cases) {
    calls = 0;
    root->ground_touch_event = c.ground;
    root->wheel_touch_event = c.wheel;
    g_scene_proxie.deck_vehicle = c.deck;
    v->hook_down = c.hook;
    v->control_elements(world);
    EXPECT_EQ(calls, c.calls) << c.ground << c.wheel << c.deck << c.hook;
  }
  g_scene_proxie.attach_hook = nullptr;
  root->wheel_touch_event = true;
  g_scene_proxie.deck_vehicle = 1;
  v->control_elements(world);  // nothing to call until the moorings fill it in
}

// A hull 2 m high and 10 m long at the origin, its profile reaching 0.05 m further per level.
class HullWaterLine : public control_mapping_test {
 protected:
  void SetUp() override {
    control_mapping_test::SetUp();
    v->type = vehicle_type::boat;
    listed(control_code::none);
    for (frame* f : {v->body_frame, v->model}) {
      f->box_min = {-1, -1, -5};
      f->box_max = {1, 1, 5};
    }
    for (int i = 0; i < vehicle::profile_size; ++i) v->profile[i] = 0.05f * static_cast<float>(i);
    v->lag_factor = 0.5f;
    v->boat_cgy = 1;
    v->hull_depth = 0.5f;
    v->wave_resitance = 0.5f;
    v->splash_threshold = 1.75f;
    world.sea_level = 0.3f;
    give_sound(15);
  }
};

TEST_F(HullWaterLine, TheWaterLineFollowsTheProfileAtTheBowsImmersion) {
  // Level (0.3 + 1) x 255 / 2 = 165: the profile reaches 8.25 m, more than half the hull's 5.
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->waterline_length, 4.125f);  // half way at the lag factor 0.5
  EXPECT_FLOAT_EQ(v->wave_factor, 1.8f);          // r = (0.3 + 1) / 0.5 = 2.6: 1 + 0.5 x 1.6
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->waterline_length, 6.1875f);

  // The level is clamped to the profile: water far above the box, and far below it.
  const struct {
    float sea, reach;
  } cases[] = {{100, 0.05f * 255}, {-100, 2.5f}, {1, 0.05f * 255}, {-1, 2.5f}};
  for (const auto& c : cases) {
    world.sea_level = c.sea;
    v->waterline_length = 0;
    v->lag_factor = 1;
    v->control_elements(world);
    EXPECT_FLOAT_EQ(v->waterline_length, c.reach) << c.sea;
  }
}

TEST_F(HullWaterLine, SplashesComeAtMostEveryThreeSeconds) {
  const struct {
    std::int32_t after;  // ms since the start
    bool splash;
  } frames[] = {{0, true}, {1000, false}, {3000, false}, {3001, true}, {3100, false}, {6002, true}};
  const std::int32_t start = world.now;
  for (const auto& f : frames) {
    world.now = start + f.after;
    v->control_elements(world);
    EXPECT_EQ(commands(15).empty(), !f.splash) << f.after;
  }
  EXPECT_EQ(v->splash_until, start + 9002);

  // Below the threshold nothing splashes.
  world.sea_level = -0.2f;  // r = 1.6
  world.now += 10000;
  v->control_elements(world);
  EXPECT_TRUE(commands(15).empty());
}

// A hull just put on the water lies in the way of the water over its bow until it rides up: its
// first step starts the spacing instead of splashing, and only what comes after it splashes.
TEST_F(HullWaterLine, AHullJustPutOnTheWaterWaitsTheSpacingBeforeItsFirstSplash) {
  v->splash_held = 1;
  const std::int32_t start = world.now;
  for (const std::int32_t after : {0, 1000, 3000}) {
    world.now = start + after;
    v->control_elements(world);
    EXPECT_TRUE(commands(15).empty()) << after;
  }
  EXPECT_EQ(v->splash_held, 0);
  world.now = start + 3001;
  v->control_elements(world);
  EXPECT_FALSE(commands(15).empty()) << "deep in after the spacing";
}

TEST_F(HullWaterLine, EveryHullNeedsBallastAboveHalfToSplash) {
  const struct {
    std::int32_t type;
    float ballast;
    bool splash;
  } cases[] = {{vehicle_type::sub, 0.5f, false}, {vehicle_type::sub, 0.51f, true},
               {vehicle_type::boat, 0.5f, false}, {vehicle_type::boat, 1, true}};
  for (const auto& c : cases) {
    v->type = c.type;
    v->ballast = c.ballast;
    world.now += 5000;
    v->control_elements(world);
    EXPECT_EQ(commands(15).empty(), !c.splash) << c.type << " " << c.ballast;
  }
}

// The water line hands the bow spray its place, speed level and immersion each frame, and a splash
// bursts the side spray at the water ahead of the stem while the vehicle is seen.
TEST_F(HullWaterLine, TheBowSprayFollowsTheWaterLineAndASeenSplashBursts) {
  struct spray_call {
    float ahead, level, immersion;
  };
  struct splash_call {
    frame* node;
    float height, ahead, speed;
  };
  std::vector<spray_call> sprays;
  std::vector<splash_call> splashes;
  vehicle_effect_controls& c = g_vehicle_effect_controls;
  const vehicle_effect_controls saved = c;
  c.drive_bow_spray = [&](frame&, float ahead, float level, float r) { sprays.push_back({ahead, level, r}); };
  c.burst_splash = [&](frame& f, float h, float ahead, float speed) { splashes.push_back({&f, h, ahead, speed}); };
  create_frame(v->smoke_frame, v->sprinkle1, "bow spray");
  create_frame(v->smoke_frame, v->sprinkle2, "splash");
  v->smoke_frame->set_position(0, -0.5f, 0);

  const struct {
    float sea, speed;  // water level, speed along the hull
    bool visible;
    float level, immersion;  // what the spray is handed
    bool splash;
  } cases[] = {
      {0.3f, 3, true, 75, 2.6f, true},      // r = 2.6 above the threshold
      {0.3f, 20, false, 255, 2.6f, false},  // not seen: the sound only
      {-0.2f, -4, true, 0, 1.6f, false},    // astern: no level; below the threshold
      {-1.3f, 1, true, 25, -0.6f, false},   // the bow clear of the water
  };
  for (const auto& k : cases) {
    world.sea_level = k.sea;
    world.now += 5000;
    root->in_water = true;  // the speed along the hull through the water
    root->velocity = v->velocity = {0, 0, k.speed};
    v->visible = k.visible;
    sprays.clear();
    splashes.clear();
    v->control_elements(world);
    ASSERT_EQ(sprays.size(), 1u) << k.sea;
    ASSERT_FLOAT_EQ(v->speed, k.speed);
    EXPECT_FLOAT_EQ(sprays[0].ahead, v->waterline_length);
    EXPECT_FLOAT_EQ(sprays[0].level, k.level) << k.speed;
    EXPECT_NEAR(sprays[0].immersion, k.immersion, 1e-5f) << "clamped by the spray itself";
    ASSERT_EQ(splashes.size(), k.splash ? 1u : 0u) << k.sea << " " << k.visible;
    if (!k.splash) continue;
    EXPECT_EQ(splashes[0].node, v->sprinkle2);
    EXPECT_FLOAT_EQ(splashes[0].height, k.sea + 0.5f) << "the water in smoke_frame's height";
    EXPECT_FLOAT_EQ(splashes[0].ahead, v->waterline_length);
    EXPECT_FLOAT_EQ(splashes[0].speed, k.speed);
  }
  c = saved;
}

TEST_F(HullWaterLine, ACrashedHullKeepsItsWaterLine) {
  v->control_elements(world);
  const float length = v->waterline_length, factor = v->wave_factor;
  const std::int32_t until = v->splash_until;
  v->crashed = 1;
  world.sea_level = 0.9f;
  world.now += 10000;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->waterline_length, length);
  EXPECT_FLOAT_EQ(v->wave_factor, factor);
  EXPECT_EQ(v->splash_until, until);
}

TEST_F(HullWaterLine, InTheWaterTheSpeedIsThroughTheWater) {
  root->in_water = true;
  root->velocity = {1, 0, 3};
  v->velocity = {1, 0, 3};
  v->wind = {0, 0, -10};  // a head wind: 13 m/s through the air
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->speed, 3);
  root->in_water = false;
  v->control_elements(world);
  EXPECT_FLOAT_EQ(v->speed, 3);  // out of the water a hull shows its speed over the ground, not the wind
  EXPECT_FLOAT_EQ(v->forward_airspeed, 13);
}

}  // namespace
