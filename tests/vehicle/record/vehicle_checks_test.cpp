// The checks after reading: clamp_settings bounds the settings, classify_elements derives the
// vehicle's mass, lifting area, slots, flags and default controls from its element list.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

using V = vehicle;

// Zero and negative settings are raised to small positive floors. The rpm range is also kept from
// collapsing: -50 and -10 become 0 and 1, so the maximum stays above the minimum. max_g itself
// keeps its 2; only the divisor of sway_gain is held at 5 or more.
TEST(VehicleClamps, SettingsAreBoundedSoThatLaterDivisionsAreSafe) {
  vehicle v;
  v.type = vehicle_type::airplane;
  v.mass = 0;
  v.rotor_mass = 0;
  v.wing_sur = 0;
  v.fuel_time = 0;
  v.boat_alt = 0;
  v.max_g = 2;
  v.rpm_min = -50;
  v.rpm_max = -10;
  v.num_props = 2;
  v.clamp_settings();
  EXPECT_FLOAT_EQ(v.mass, 1);
  EXPECT_FLOAT_EQ(v.rotor_mass, 0.03f);
  EXPECT_FLOAT_EQ(v.wing_sur, 1);
  EXPECT_FLOAT_EQ(v.fuel_time, 1);
  EXPECT_FLOAT_EQ(v.boat_alt, 0.1f);
  EXPECT_FLOAT_EQ(v.sway_gain, 1);  // 5 / max(2, 5)
  EXPECT_FLOAT_EQ(v.max_g, 2);
  EXPECT_FLOAT_EQ(v.rpm_min, 0);
  EXPECT_FLOAT_EQ(v.rpm_max, 1);
  EXPECT_FLOAT_EQ(v.water_mass, 0.25f);
  EXPECT_EQ(v.twin_engines, 1);
  EXPECT_FLOAT_EQ(v.throttle, 0);  // not a boat

  // The other side of the bounds: a tiny but positive water_mass is kept, and with max_g above 5
  // the gain follows it, 5 / 10 = 0.5.
  vehicle w;
  w.water_mass = 0.001f;
  w.max_g = 10;
  w.clamp_settings();
  EXPECT_FLOAT_EQ(w.water_mass, 0.001f);
  EXPECT_FLOAT_EQ(w.sway_gain, 0.5f);
}

// The hull area is recomputed from length and height, and body_cd is scaled the other way so that
// the product stays the same: 4 x 0.8 = 3.2 becomes 8 x 0.4. A boat's throttle has its neutral at
// 0.5, so that is where it starts, while a submarine starts at 0.
TEST(VehicleClamps, HullsKeepTheirDragProductAndBoatsStartStopped) {
  const struct {
    int type;
    bool stopped;
  } cases[] = {{vehicle_type::boat, true}, {vehicle_type::sub, false}};
  for (const auto& c : cases) {
    vehicle v;
    v.type = c.type;
    v.boat_length = 20;
    v.boat_alt = 2;
    v.body_area = 4;
    v.body_cd = 0.8f;
    v.has_deck = 1;
    v.hide_water = 1;
    v.clamp_settings();
    EXPECT_FLOAT_EQ(v.body_area, 8);  // 0.2 x 20 x 2
    EXPECT_FLOAT_EQ(v.body_area * v.body_cd, 3.2f);
    EXPECT_EQ(v.hide_water, 0);
    EXPECT_FLOAT_EQ(v.throttle, c.stopped ? 0.5f : 0);
    EXPECT_FLOAT_EQ(v.throttle2, c.stopped ? 0.5f : 0);
  }
  // The same deck and water flags on a land vehicle: hide_water survives, because only the hull
  // types above have it cleared.
  vehicle car;
  car.type = vehicle_type::land;
  car.has_deck = car.hide_water = 1;
  car.clamp_settings();
  EXPECT_EQ(car.hide_water, 1);
  EXPECT_FLOAT_EQ(car.body_area, 1);
  // A hull of no size keeps its numbers rather than dividing by nothing.
  vehicle raft;
  raft.body_area = 0;
  raft.boat_length = 0;
  raft.clamp_settings();
  EXPECT_FLOAT_EQ(raft.body_cd, 0.5f);
}

// A vehicle whose element list holds a root and the children made by `add`.
class VehicleClassify : public ::testing::Test {
 protected:
  // Also called by hand in the last test of this fixture to start over with a new vehicle, so it
  // must set up everything the tests rely on. The root goes into the element list first.
  void SetUp() override {
    v = std::make_unique<vehicle>();
    v->type = vehicle_type::airplane;
    v->root_element = new element;
    v->root_element->kind = element_kind::body;
    v->root_element->mass = 500;
    v->elements[v->element_count++] = v->root_element;
  }
  // The element has to be entered twice, as a child in the tree and in the vehicle's flat list.
  // The control stays none unless given, which lets a test see which default classify_elements
  // fills in.
  element* add(std::int32_t kind, std::int32_t control = control_code::none) {
    element* e = v->root_element->add_child(kind, "e");
    e->control = control;
    v->elements[v->element_count++] = e;
    return e;
  }
  std::unique_ptr<vehicle> v;
};

// Mass is 500 for the root plus 80. The area is 6 + 2 + 1 + 0.5 + 1.5 = 11, and the stall angle is
// the largest among the lifting wings, 0.35 rather than 0.3. The reference speed solves 0.6 x
// speed^2 x area = weight, about 29.4 here.
TEST_F(VehicleClassify, MassAreaAndStallAngleComeFromTheElements) {
  add(element_kind::mass)->mass = 80;
  element* left = add(element_kind::wing, control_code::wingl);
  left->wing_sur = 6;
  left->wing_alm = 0.3f;
  add(element_kind::wing, control_code::elevator)->wing_sur = 2;
  add(element_kind::wing, control_code::flap)->wing_sur = 1;
  add(element_kind::wing, control_code::spoiler)->wing_sur = 50;  // no area
  add(element_kind::drag)->wing_sur = 0.5f;
  element* fin = add(element_kind::wing, control_code::rudder);  // upright: no area
  // A roll of a quarter turn stands the wing on edge. Its area of 40 is large enough that counting
  // it by mistake could not go unnoticed.
  fin->set_yaw_pitch_roll(0, 0, 1.5708f);
  fin->wing_sur = 40;
  element* flat = add(element_kind::wing, control_code::none);  // lies flat: lifts
  flat->wing_sur = 1.5f;
  flat->wing_alm = 0.35f;
  v->classify_elements();
  EXPECT_FLOAT_EQ(v->mass, 580);
  EXPECT_FLOAT_EQ(v->weight, 580 * 9.81f);
  EXPECT_FLOAT_EQ(v->wing_sur, 11);
  EXPECT_FLOAT_EQ(v->wing_alm, 0.35f);
  EXPECT_FLOAT_EQ(v->ref_speed, std::sqrt(580 * 9.81f / (0.6f * 11)));
  EXPECT_EQ(v->has_flaps, 1);
  // There is no wheel in this list, so the flag cannot have come from one.
  EXPECT_EQ(v->has_brakes, 1);
}

// The disc area is pi x 5^2 = 78.54. The rotor was added without a control and receives mrotor,
// and its tank starts full, with fuel_left equal to fuel_time.
TEST_F(VehicleClassify, ARotorGivesItsDiscAndAVehicleWithoutElementsKeepsItsSettings) {
  element* rotor = add(element_kind::mrotor);
  rotor->r_blade = 5;
  rotor->rotor_powered = true;
  rotor->rotor_ccw = true;
  rotor->fuel_time = 900;
  v->classify_elements();
  EXPECT_NEAR(v->wing_sur, 78.54f, 0.01f);
  EXPECT_EQ(v->main_rotor, rotor);
  EXPECT_EQ(rotor->control, control_code::mrotor);
  EXPECT_FLOAT_EQ(rotor->fuel_left, 900);
  EXPECT_EQ(v->has_engine, 1);
  EXPECT_EQ(v->ccw_rotor, 1);

  // With an empty element list there is nothing to sum, so the mass, area and speed set by hand
  // must come through unchanged instead of turning to zero.
  vehicle bare;
  bare.mass = 300;
  bare.wing_sur = 12;
  bare.ref_speed = 17;
  bare.classify_elements();
  EXPECT_FLOAT_EQ(bare.mass, 300);
  EXPECT_FLOAT_EQ(bare.wing_sur, 12);
  EXPECT_FLOAT_EQ(bare.ref_speed, 17);
}

// Slots go to the first element that fits: the first three motors take the engine slots, the
// fourth gets none, and the second cable does not replace the first. Default controls fill only an
// empty control, so the motor on vector and the wheel on steer keep theirs.
TEST_F(VehicleClassify, SlotsDefaultControlsAndFlags) {
  v->has_engine = v->ccw_rotor = v->has_sails = 1;  // cleared first
  element* m1 = add(element_kind::motor);
  element* m2 = add(element_kind::motor, control_code::vector);
  element* m3 = add(element_kind::motor);
  element* m4 = add(element_kind::motor);
  m1->fuel_time = 100;
  element* tail = add(element_kind::trotor);
  element* cable = add(element_kind::cable);
  add(element_kind::cable);
  element* hook = add(element_kind::hook);
  element* balloon = add(element_kind::balloon);
  element* wheel = add(element_kind::wheel);
  // The wheel's height when classified is remembered as rest_y, so the position must be set before
  // the call.
  wheel->set_position(0.5f, -1.25f, 2);
  element* braked = add(element_kind::wheel, control_code::steer);
  element* main = add(element_kind::wing, control_code::main);
  element* jib = add(element_kind::wing, control_code::jib);
  element* spin = add(element_kind::wing, control_code::spin);
  // The vehicle's spinnaker setting decides whether the sail element is enabled; the second half
  // starts from the opposite state to show both directions.
  v->spinnaker = 0;
  v->classify_elements();
  EXPECT_EQ(v->engine1, m1);
  EXPECT_EQ(v->engine2, m2);
  EXPECT_EQ(v->engine3, m3);
  EXPECT_EQ(m4->control, control_code::engine);
  EXPECT_EQ(m2->control, control_code::vector);
  EXPECT_FLOAT_EQ(m1->fuel_left, 100);
  EXPECT_EQ(v->has_vector, 1);
  EXPECT_EQ(v->has_engine, 1);
  EXPECT_EQ(v->twin_engines, 1);
  // Nothing in the list turns counter-clockwise, so this flag shows the clearing; the other two
  // are cleared and then set again by the motors and sails.
  EXPECT_EQ(v->ccw_rotor, 0);
  EXPECT_EQ(v->tail_rotor, tail);
  EXPECT_EQ(tail->control, control_code::trotor);
  EXPECT_EQ(v->tow_element, cable);
  EXPECT_EQ(v->hook_element, hook);
  EXPECT_EQ(balloon->control, control_code::flow);
  EXPECT_EQ(wheel->control, control_code::brake);
  EXPECT_FLOAT_EQ(wheel->rest_y, -1.25f);
  EXPECT_EQ(braked->control, control_code::steer);
  EXPECT_EQ(v->main_sail_element, main);
  EXPECT_EQ(v->jib_element, jib);
  EXPECT_EQ(v->spinnaker_element, spin);
  EXPECT_FALSE(spin->enabled);
  EXPECT_EQ(v->has_sails, 1);

  // One motor: no twin engines; a boat's reference speed is not the wing's.
  VehicleClassify::SetUp();
  v->type = vehicle_type::boat;
  add(element_kind::motor);
  v->spinnaker = 1;
  add(element_kind::wing, control_code::spin)->enabled = false;
  v->classify_elements();
  EXPECT_EQ(v->twin_engines, 0);
  EXPECT_TRUE(v->spinnaker_element->enabled);
  EXPECT_FLOAT_EQ(v->ref_speed, 10);
  EXPECT_EQ(v->tow_element, nullptr);
}

}  // namespace
