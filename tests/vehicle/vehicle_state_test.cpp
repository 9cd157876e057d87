// The state operations of a loaded vehicle: crash and its effects, repair, fuel, the box inertia,
// and the selection, centring and clearing of the control the user works.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "scene_graph/frame.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/element.h"
#include "world/scene_proxie.h"

namespace {

using strings = std::vector<std::string>;

// ---------------------------------------------------------------- crash

class VehicleCrash : public vehicle_state_test {};

// Three crashes at 10000, 10500 and 11001 ms: the second falls 500 ms after the first and is
// ignored, the third comes 1001 ms after it and acts. An ignored crash leaves crash_time alone, so
// the wait is measured from the last crash that acted.
TEST_F(VehicleCrash, OfTwoCrashes500MsApartOnlyTheFirstPlaysAndBreaks) {
  give_sound(5);
  element& root = give_root();
  // Everything a crash is expected to reset first gets a value other than zero, so that the zeros
  // checked below can only come from the crash.
  v->auto_pilot = 1;
  v->hostile = v->salvo_left = v->station_selected = 2;
  v->takeoff_push = 1;
  v->stick_x_set = v->stick_y_set = v->rudder_set = v->throttle_set = v->brakes_set = 1;
  v->selected_control = 3;
  v->control_is_switch = 1;
  v->ap_state[vehicle::ap_lon_sum] = 4;

  v->crash(0.5f, 10000);
  // starts() counts the plays since it was last asked about that slot, which is why the same sound
  // reads 1 here, 0 after the ignored crash and 1 again after the third.
  EXPECT_EQ(starts(5), 1);
  EXPECT_TRUE(root.broken);
  EXPECT_EQ(v->crashed, 1);
  EXPECT_EQ(v->crash_time, 10000);
  EXPECT_EQ(v->auto_pilot, 0);
  EXPECT_EQ(v->hostile + v->salvo_left + v->station_selected + v->takeoff_push, 0);
  // The held flags are unsigned bytes, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(v->stick_x_set + v->stick_y_set + v->rudder_set + v->throttle_set, 0);
  EXPECT_EQ(v->brakes_set, 1);  // only the first four held flags
  EXPECT_EQ(v->selected_control, 0);
  EXPECT_EQ(v->control_is_switch, 0);
  EXPECT_EQ(v->ap_state[vehicle::ap_lon_sum], 0);
  EXPECT_EQ(take_calls(), strings{"detach camera tug"});

  // 500 ms later: nothing at all, not even the state.
  root.set_broken(false, 0);
  // The autopilot is switched on and the root mended again, so a crash that got past the gate
  // would show in both.
  v->auto_pilot = 1;
  v->crash(0.5f, 10500);
  EXPECT_EQ(starts(5), 0);
  EXPECT_FALSE(root.broken);
  EXPECT_EQ(v->auto_pilot, 1);
  EXPECT_EQ(v->crash_time, 10000);
  EXPECT_TRUE(take_calls().empty());

  // After the second has passed it crashes again.
  v->crash(0.5f, 11001);
  EXPECT_EQ(starts(5), 1);
  EXPECT_TRUE(root.broken);
  EXPECT_EQ(v->crash_time, 11001);
}

// The clock counts from 0 to 0x7FFFFFFF and starts over at 0. The gate must therefore use the
// forward distance between two stamps; a plain subtraction would go negative across the wrap and
// block crashes. The last two rows fix the limit: exactly 1000 ms is still too soon, 1001 ms is
// enough.
TEST_F(VehicleCrash, TheGateCountsAcrossTheClocksWrap) {
  constexpr std::int32_t last = 0x7FFFFFFF;
  const struct {
    std::int32_t last_crash, now;
    bool acts;
  } cases[] = {
      {last - 500, 600, true},   // 1101 ms after, the clock wrapped between
      {last - 500, 400, false},  // 901 ms after
      {0, 0x40000005, true},     // never crashed, the program up for 12 days
      {0, last, true},
      {0, 1000, false},  // the first second of the clock: as the gate always was
      {5000, 6000, false},
      {5000, 6001, true},
  };
  for (const auto& c : cases) {
    // Both fields are reset for every row, since a crash that acted in the row before would have
    // changed them.
    v->crash_time = c.last_crash;
    v->crashed = 0;
    v->crash(1, c.now);
    EXPECT_EQ(v->crashed != 0, c.acts) << c.last_crash << " then " << c.now;
  }
}

// The time argument is optional; when it is left out, the stamp comes from the scene's now_ms.
TEST_F(VehicleCrash, WithoutATimeItCrashesAtTheWorldClock) {
  g_scene_proxie.now_ms = 123456;
  v->crash(3);
  EXPECT_EQ(v->crash_time, 123456);
  EXPECT_EQ(v->crashed, 1);
}

// Severity falls into bands: 2.5 and 3 explode wherever the vehicle is, 1.5 and 2 break it with a
// visible effect, 1 and 0.01 make only a sound, and 0 or less does nothing. In the middle band the
// place decides: water gives the splash sound and a splash, ground the break sound with the splash
// effect, and air the break sound with smoke.
TEST_F(VehicleCrash, EffectsFollowTheSeverityAndWhereTheVehicleIs) {
  const struct {
    const char* name;
    float severity;
    bool on_ground, in_water;
    int breaks, explosions, splashes;
    strings calls;
  } cases[] = {
      {"explosion", 3, true, false, 0, 1, 0, {"explosion 25 at 10,20,30", "smoke 2 under smoke_frame"}},
      {"two is a break on the ground", 2, true, false, 1, 0, 0, {"splash 25 at 10,20,30"}},
      {"break in the water", 1.5f, false, true, 0, 0, 1, {"splash 25 at 10,20,30"}},
      {"break in the air", 1.5f, false, false, 1, 0, 0, {"smoke 2 under smoke_frame"}},
      {"sound only", 1, false, false, 1, 0, 0, {}},
      {"small", 0.01f, true, false, 1, 0, 0, {}},
      {"nothing at 0", 0, true, false, 0, 0, 0, {}},
      {"nothing below", -2, false, true, 0, 0, 0, {}},
  };
  // Slot 5 is the break, 10 the explosion and 15 the splash; each gets its own sound so the rows
  // can tell which one played.
  for (int slot : {5, 10, 15}) give_sound(slot);
  v->mass_frame->set_position(10, 20, 30);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v->on_ground = c.on_ground;
    v->in_water = c.in_water;
    v->crash_effects(c.severity);
    EXPECT_EQ(starts(5), c.breaks);
    EXPECT_EQ(starts(10), c.explosions);
    EXPECT_EQ(starts(15), c.splashes);
    // Taking the calls also empties the record, so each row sees only its own effects.
    EXPECT_EQ(take_calls(), c.calls);
  }
}

// The second crash comes 999 ms after the first, just inside the gate. The expected list also
// fixes the order: the effects come first, then the camera is detached.
TEST_F(VehicleCrash, ACrashPlaysItsEffectsOnce) {
  give_sound(10);
  v->crash(2.5f, 50000);
  v->crash(2.5f, 50999);
  EXPECT_EQ(starts(10), 1);
  EXPECT_EQ(take_calls(), (strings{"explosion 25 at 0,0,0", "smoke 2 under smoke_frame", "detach camera tug"}));
}

// ---------------------------------------------------------------- repair and fuel

class VehicleRepair : public vehicle_state_test {
 protected:
  // A crashed helicopter hanging tilted at (5, 40, -7), its heading 1 rad.
  void crashed_helicopter(int type) {
    // The root and the rotor must exist before the crash and the repair, which work on them. The
    // rotor has a radius of 4 m and turns at 20, slower than the speed a repair brings it to.
    element& root = give_root();
    v->type = type;
    give_main_rotor(4, 20);
    v->fuel = 0;
    v->fuel_time = 900;
    v->heading = 1;
    v->body_temp = 60;
    v->mass_frame->set_orientation(0.3f, 0.5f, -0.7f);
    v->mass_frame->set_position(5, 40, -7);
    v->mass_frame->damage = 12;
    root.angular_velocity = {1, 2, 3};
    root.velocity = {0, -4, 0};
    // Severity 2.5 is in the explosion band, and the stamp 90000 is what the later crash at 90500
    // would be measured against if the repair did not clear it.
    v->crash(2.5f, 90000);
    // Two frames hang under smoke_frame, but only the one whose type is type_smoke should be
    // relit; the plain one shows that the repair goes by type and not merely by parent.
    frame* smoke = nullptr;
    create_frame(v->smoke_frame, smoke, "engine smoke");
    smoke->type = frame::type_smoke;
    frame* plain = nullptr;
    create_frame(v->smoke_frame, plain, "not a smoke");
    // Set to true so that the repair has something to clear.
    g_scene_proxie.origin_unchanged = true;
    // Drops the calls recorded by the crash, leaving the tests only those of the repair.
    take_calls();
  }
};

// The repair rebuilds the orientation from the heading alone: pitch and roll go to 0, while the
// heading of 1 rad and the position stay. The root element and its children must be moved to the
// new pose as well, or the physics would go on from the tilted one.
TEST_F(VehicleRepair, KeepsTheHeadingAndPositionAndMakesTheVehicleWhole) {
  crashed_helicopter(vehicle_type::helicopter);
  v->reset_physics();
  const frame& f = *v->mass_frame;
  EXPECT_NEAR(f.get_heading(), 1, 1e-5f);
  EXPECT_NEAR(f.get_pitch(), 0, 1e-5f);
  EXPECT_NEAR(f.get_roll(), 0, 1e-5f);
  EXPECT_FLOAT_EQ(f.get_x(), 5);
  EXPECT_FLOAT_EQ(f.get_y(), 40);
  EXPECT_FLOAT_EQ(f.get_z(), -7);

  const element& root = *v->root_element;
  // The root's local and world matrices both equal the mass frame's local matrix, so no parent
  // transform comes between them.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(root.local.m[r][c], f.local.m[r][c]);
      EXPECT_FLOAT_EQ(root.world.m[r][c], f.local.m[r][c]);
    }
  // The rotor's world follows the root's: 2 m above it.
  EXPECT_NEAR(v->main_rotor->world.m[3][1], 42, 1e-4f);
  EXPECT_FLOAT_EQ(v->main_rotor->rotor_speed, 50);  // 200 m/s tips on a 4 m rotor
  EXPECT_FALSE(root.broken);
  // The crash setup left a spin of (1, 2, 3); it must not carry on after the repair.
  EXPECT_EQ(root.angular_velocity.x + root.angular_velocity.y + root.angular_velocity.z, 0);
  EXPECT_EQ(v->crashed, 0);
  EXPECT_EQ(v->crash_time, 0);
  EXPECT_EQ(f.damage, 0);
  // The tank was empty, so it is filled to the 900 of fuel_time.
  EXPECT_FLOAT_EQ(v->fuel, 900);
  EXPECT_FLOAT_EQ(v->body_temp, 0);
  EXPECT_FALSE(g_scene_proxie.origin_unchanged);  // the jump is no motion
  EXPECT_EQ(take_calls(), strings{"relight engine smoke"});

  // Repaired, it can crash at once.
  v->crash(1, 90500);
  // Only 500 ms have passed since the crash at 90000, but the repair set crash_time to 0, so the
  // gate no longer holds this one back.
  EXPECT_EQ(v->crashed, 1);
}

// Two things a repair must not lower. A balloon keeps its body_temp of 60, where the helicopter's
// went to 0, and a rotor already at 80 is not slowed to the 200 / 4 = 50 the repair would
// otherwise give it.
TEST_F(VehicleRepair, ABalloonKeepsItsGasHotAndAFastRotorItsSpeed) {
  crashed_helicopter(vehicle_type::balloon);
  v->rotor_speed = 80;
  v->fuel = 10;
  v->reset_physics();
  EXPECT_FLOAT_EQ(v->body_temp, 60);
  EXPECT_FLOAT_EQ(v->main_rotor->rotor_speed, 80);
  EXPECT_FLOAT_EQ(v->fuel, 10);  // fuel left: no refuelling
}

// The repair speed is 200 divided by the radius, which a radius of 0 would make infinite. The
// rotor then keeps the 20 it had.
TEST_F(VehicleRepair, ARotorOfNoRadiusGetsNoEndlessSpeed) {
  crashed_helicopter(vehicle_type::helicopter);
  v->rotor_radius = 0;
  v->reset_physics();
  EXPECT_FLOAT_EQ(v->main_rotor->rotor_speed, 20);
}

// A negative amount means a full tank, here the 1800 of fuel_time; an amount of 0 or more such as
// 30 is set as it is, not added to what is left. The amount goes to the elements in the vehicle's
// own engine and rotor slots.
TEST_F(VehicleRepair, RefuelFillsEveryEngineAndTheRotor) {
  element& root = give_root();
  v->fuel_time = 1800;
  v->engine1 = root.add_point(1, 0, 0, element_kind::motor, "m1");
  v->engine2 = root.add_point(-1, 0, 0, element_kind::motor, "m2");
  v->engine3 = root.add_point(0, 0, 1, element_kind::motor, "m3");
  v->main_rotor = root.add_point(0, 2, 0, element_kind::mrotor, "rotor");
  // A motor that hangs on the root but is in none of the vehicle's slots, so refuelling must leave
  // its 7 alone.
  element* other = root.add_point(0, 0, -1, element_kind::motor, "fourth");
  other->fuel_left = 7;
  const element* engines[] = {v->engine1, v->engine2, v->engine3, v->main_rotor};

  v->refuel(-1);
  EXPECT_FLOAT_EQ(v->fuel, 1800);
  for (const element* e : engines) EXPECT_FLOAT_EQ(e->fuel_left, 1800) << e->name;
  EXPECT_FLOAT_EQ(other->fuel_left, 7);

  v->refuel(30);
  EXPECT_FLOAT_EQ(v->fuel, 30);
  for (const element* e : engines) EXPECT_FLOAT_EQ(e->fuel_left, 30) << e->name;

  // Slots left empty are skipped.
  v->engine2 = v->engine3 = v->main_rotor = nullptr;
  v->refuel(-5);
  EXPECT_FLOAT_EQ(v->engine1->fuel_left, 1800);
}

// ---------------------------------------------------------------- box inertia

TEST_F(VehicleRepair, BoxInertiaSquaresTheSumOfTwoEdgesOfAtLeastAMetre) {
  // Each moment is mass * (a + b)^2 / 12, with a and b the edges across that axis. The airplane's
  // box is 2 x 3 x 10 m, so ixx = (3 + 10)^2 / 12 = 169 / 12. Edges under a metre count as 1,
  // which gives the small box (1 + 1)^2 / 12 throughout. The boat's height of 1 m is raised to its
  // width of 4 m, so ixx = (4 + 12)^2 / 12 = 256 / 12.
  const struct {
    const char* name;
    int type;
    vec3 low, high;
    float ixx, iyy, izz;  // per kilogram
  } cases[] = {
      {"small box", vehicle_type::airplane, {-0.1f, -0.15f, -0.2f}, {0.1f, 0.15f, 0.2f}, 4.f / 12, 4.f / 12, 4.f / 12},
      {"airplane", vehicle_type::airplane, {-1, -1, -4}, {1, 2, 6}, 169.f / 12, 144.f / 12, 25.f / 12},
      {"boat, as high as wide", vehicle_type::boat, {-2, 0, -6}, {2, 1, 6}, 256.f / 12, 256.f / 12, 64.f / 12},
      {"car", vehicle_type::land, {-1, 0, -2}, {1, 1.5f, 2}, 30.25f / 12, 36.f / 12, 12.25f / 12},
  };
  element& root = give_root();
  v->mass = 2000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    v->type = c.type;
    v->model->box_min = c.low;
    v->model->box_max = c.high;
    v->set_box_inertia();
    // The call also hands the vehicle's mass to the root element.
    EXPECT_FLOAT_EQ(root.mass, 2000);
    EXPECT_NEAR(root.i_xx, 2000 * c.ixx, 0.01f);
    EXPECT_NEAR(root.i_yy, 2000 * c.iyy, 0.01f);
    EXPECT_NEAR(root.i_zz, 2000 * c.izz, 0.01f);
  }
}

// ---------------------------------------------------------------- the control the user works

class VehicleControls : public vehicle_state_test {
 protected:
  // The base fixture goes first, as it provides what make_sound and the tests build on. Slot 7
  // holds the sound that the release of a control plays.
  void SetUp() override {
    vehicle_state_test::SetUp();
    beep_ = make_sound();
    scene_sounds_[7] = beep_;
    g_scene_proxie.scene_sounds = scene_sounds_;
  }
  void TearDown() override {
    beep_->release();
    vehicle_state_test::TearDown();
  }
  // Gives the plays since the previous call, not the total, because beeps_seen_ remembers the
  // count reached.
  int beeps() { return play_count(beep_, beeps_seen_); }
  // Every held flag set, a selection and drag values.
  void hold_everything() {
    for (std::uint8_t* f : held())
      *f = 1;
    v->selected_control = 2;
    v->control_is_switch = 1;
    std::snprintf(v->control_name, sizeof v->control_name, "%s", "Throttle");
    v->drag_value = 0.4f;
    v->drag_ref_x = -0.2f;
  }
  // The order matters: the first four flags are the ones that clear_control_state resets, and its
  // test tells them from the rest by index. New flags belong after them.
  std::vector<std::uint8_t*> held() {
    vehicle& x = *v;
    return {&x.stick_x_set, &x.stick_y_set,   &x.rudder_set,     &x.throttle_set,      &x.throttle_right_set,
            &x.throttle_left_set, &x.pitch_set, &x.mixture_set,   &x.flow_set,         &x.thrusters_set,
            &x.sheets_set,  &x.brakes_set,    &x.spoilers_set,   &x.flaps_set};
  }

  sound_buffer* beep_ = nullptr;
  sound_buffer* scene_sounds_[scene_proxie::scene_sound_slots] = {};
  std::size_t beeps_seen_ = 0;
};

// Several instruments can lead to one control, such as 40 and 41 to the throttle, and one name can
// stand for two controls: Gear is 15 from instrument 33 and 40 from instrument 36. Code that tells
// controls apart must use the number, not the name.
TEST_F(VehicleControls, EachInstrumentSelectsItsControl) {
  const struct {
    int instrument, control;
    const char* name;
    bool is_switch;
  } rows[] = {
      {19, 1, "Rudder", false},          {30, 5, "Flaps", false},          {31, 16, "Spoilers", false},
      {32, 14, "Trim", false},           {33, 15, "Gear", true},           {34, 1, "Stick", false},
      {36, 40, "Gear", true},            {37, 41, "Brakes", false},        {40, 2, "Throttle", false},
      {41, 2, "Throttle", false},        {42, 34, "Throttle 1", false},    {43, 35, "Throttle 2", false},
      {44, 50, "Azipod 1", false},       {45, 51, "Azipod 2", false},      {46, 17, "Pitch", false},
      {47, 17, "Pitch", false},          {48, 18, "Mixture", false},       {49, 18, "Mixture", false},
      {53, 24, "Flow", false},           {60, 28, "Bow Thruster", false},  {61, 29, "Stern Thruster", false},
      {64, 43, "Horn", true},            {70, 31, "Main Sail", false},     {73, 31, "Main Sail", false},
      {71, 32, "Jib Sail", false},       {74, 32, "Jib Sail", false},      {80, 19, "Engine", true},
      {81, 20, "Auto Pilot", true},      {82, 30, "Auto Sail", true},      {83, 21, "Lights", true},
      {85, 22, "Park Brakes", true},     {86, 23, "Reverse", true},        {87, 25, "Anchor", true},
      {88, 36, "Dock", true},            {89, 63, "Animation", true},      {90, 44, "Cab Lights", true},
      {91, 45, "Nav Lights", true},      {92, 46, "Anc Lights", true},     {93, 60, "MAP", false},
      {94, 61, "GPS", false},            {95, 62, "RADAR", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.instrument);
    // Neither 99 nor the inverted switch flag can be right for the row, so both must be written by
    // the call and not merely left over.
    v->selected_control = 99;
    v->control_is_switch = r.is_switch ? 0 : 1;
    v->select_control(r.instrument);
    EXPECT_EQ(v->selected_control, r.control);
    EXPECT_STREQ(v->control_name, r.name);
    EXPECT_EQ(v->control_is_switch, r.is_switch ? 1 : 0);
  }
}

// Codes from the gaps between the known instruments, from beyond both ends, and -89, the negative
// of a valid one. An unknown code must leave the present selection whole rather than clear it.
TEST_F(VehicleControls, OtherInstrumentsChangeNothing) {
  for (int code : {0, 1, 18, 20, 35, 38, 50, 62, 72, 84, 96, -89}) {
    v->selected_control = 7;
    std::snprintf(v->control_name, sizeof v->control_name, "%s", "Elevator");
    v->control_is_switch = 1;
    v->select_control(code);
    EXPECT_EQ(v->selected_control, 7) << code;
    EXPECT_STREQ(v->control_name, "Elevator");
    EXPECT_EQ(v->control_is_switch, 1);
  }
  EXPECT_TRUE(take_calls().empty());
}

// The flags are bits: 1, 2 and 4 for windows 1 to 3, opened by instruments 93, 94 and 95, and 8
// for the animation. From 8, instrument 94 gives 8 + 2 = 10 and then 8 again; 93 and 95 add 1 and
// 4 to make 13.
TEST_F(VehicleControls, TheWindowSwitchesToggleTheirBitAndTheirWindow) {
  v->display_flags = 8;  // the animation's bit stays as it is
  v->select_control(94);
  EXPECT_FLOAT_EQ(v->display_flags, 10);
  v->select_control(94);
  EXPECT_FLOAT_EQ(v->display_flags, 8);
  v->select_control(93);
  v->select_control(95);
  EXPECT_FLOAT_EQ(v->display_flags, 13);
  EXPECT_EQ(take_calls(), (strings{"window 2 open", "window 2 closed", "window 1 open", "window 3 open"}));

  // Instrument 89 turns off bit 8, so 13 becomes 5, and animation_on[0] follows the bit. It has no
  // window, so no window call is recorded.
  v->select_control(89);
  EXPECT_FLOAT_EQ(v->display_flags, 5);
  EXPECT_EQ(v->animation_on[0], 0);
  v->select_control(89);
  EXPECT_FLOAT_EQ(v->display_flags, 13);
  EXPECT_EQ(v->animation_on[0], 1);
  EXPECT_TRUE(take_calls().empty());
}

// Neutral is 0 for the centred values except a boat's throttle, which rests at 0.5. Releasing any
// of the three throttle controls sets all three throttle values. Control 8 depends on the type: on
// a boat or a balloon it centres stick_x, on a helicopter the rudder.
TEST_F(VehicleControls, ReleasingCentresTheSelectedControlWhenAsked) {
  // The order of the members is shared by the rows, by got and by the index printed on failure, so
  // a new value must be added to all of them and to the loop's count.
  struct values {
    float stick_x, stick_y, rudder, throttle, throttle1, throttle2, trim, bow, stern;
  };
  const values start{0.4f, -0.6f, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f};
  const struct {
    const char* name;
    int control, type;
    values expected;
  } cases[] = {
      {"stick", 1, vehicle_type::airplane, {0, 0, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"control bar", 4, vehicle_type::hang_glider, {0, 0, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"brake handle", 37, vehicle_type::land, {0, 0, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"elevator", 7, vehicle_type::airplane, {0.4f, 0, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"ailerons", 9, vehicle_type::airplane, {0, -0.6f, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"rudder part of a boat", 8, vehicle_type::boat, {0, -0.6f, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"rudder part of a balloon", 8, vehicle_type::balloon, {0, -0.6f, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"rudder part of a helicopter", 8, vehicle_type::helicopter, {0.4f, -0.6f, 0, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"pedals", 3, vehicle_type::airplane, {0.4f, -0.6f, 0, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, -0.5f}},
      {"boat throttle", 2, vehicle_type::boat, {0.4f, -0.6f, 0.7f, 0.5f, 0.5f, 0.5f, 0.1f, 0.5f, -0.5f}},
      {"airplane throttle 2", 35, vehicle_type::airplane, {0.4f, -0.6f, 0.7f, 0, 0, 0, 0.1f, 0.5f, -0.5f}},
      {"submarine throttle 1", 34, vehicle_type::sub, {0.4f, -0.6f, 0.7f, 0, 0, 0, 0.1f, 0.5f, -0.5f}},
      {"trim", 14, vehicle_type::airplane, {0.4f, -0.6f, 0.7f, 0.9f, 0.8f, 0.3f, 0, 0.5f, -0.5f}},
      {"bow thruster", 28, vehicle_type::boat, {0.4f, -0.6f, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0, -0.5f}},
      {"stern thruster", 29, vehicle_type::boat, {0.4f, -0.6f, 0.7f, 0.9f, 0.8f, 0.3f, 0.1f, 0.5f, 0}},
      {"flaps: nothing to centre", 5, vehicle_type::airplane, start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vehicle& x = *v;
    x.type = c.type;
    x.stick_x = start.stick_x, x.stick_y = start.stick_y, x.rudder = start.rudder;
    x.throttle = start.throttle, x.throttle1 = start.throttle1, x.throttle2 = start.throttle2;
    x.trim = start.trim, x.bow_thruster = start.bow, x.stern_thruster = start.stern;
    hold_everything();
    // This has to follow hold_everything(), which selects control 2.
    x.selected_control = c.control;
    x.center_selected_control(true);
    const values got{x.stick_x, x.stick_y, x.rudder, x.throttle, x.throttle1, x.throttle2, x.trim, x.bow_thruster,
                     x.stern_thruster};
    const float* e = &c.expected.stick_x;
    const float* g = &got.stick_x;
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(g[i], e[i]) << "value " << i;
    // The beep sounds once for each release with centring, even for the flaps, which have nothing
    // to centre.
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(x.selected_control, 0);
  }
}

// The argument decides only whether the value is centred and the beep played. The selection, the
// drag values and all the held flags are cleared either way, or the control would stay in the
// user's hand.
TEST_F(VehicleControls, ReleasingLetsGoOfEverythingEvenWithoutCentring) {
  v->stick_x = 0.5f;
  hold_everything();
  v->selected_control = 1;
  v->center_selected_control(false);
  EXPECT_FLOAT_EQ(v->stick_x, 0.5f);
  EXPECT_EQ(beeps(), 0);
  EXPECT_EQ(v->selected_control, 0);
  EXPECT_EQ(v->control_is_switch, 0);
  // Compares the whole buffer, so the rest of the old name must be gone too, not just its first
  // character.
  EXPECT_EQ(std::memcmp(v->control_name, std::string(vehicle::name_size, '\0').data(), vehicle::name_size), 0);
  EXPECT_FLOAT_EQ(v->drag_value, 0);
  EXPECT_FLOAT_EQ(v->drag_ref_x, 0);
  for (const std::uint8_t* f : held()) EXPECT_EQ(*f, 0);
}

// Shift stops the release before anything is changed: no centring, no beep, and the flags, drag
// value and selection stay, even though centring was asked for. The name is still the one
// hold_everything() wrote.
TEST_F(VehicleControls, WithShiftHeldTheDraggedControlKeepsItsValueAndSelection) {
  shift = true;
  v->stick_x = 0.5f;
  hold_everything();
  v->selected_control = 1;
  v->center_selected_control(true);
  EXPECT_FLOAT_EQ(v->stick_x, 0.5f);
  EXPECT_EQ(v->selected_control, 1);
  EXPECT_STREQ(v->control_name, "Throttle");
  EXPECT_FLOAT_EQ(v->drag_value, 0.4f);
  for (const std::uint8_t* f : held()) EXPECT_EQ(*f, 1);
  EXPECT_EQ(beeps(), 0);
}

// This clears less than a release does: the autopilot state, the selection and the first four held
// flags go to 0, while the control's name, the stick's value and the later flags stay.
TEST_F(VehicleControls, ClearingTheControlStateLeavesTheValuesAndTheOtherHeldFlags) {
  hold_everything();
  v->stick_x = 0.3f;
  for (float& s : v->ap_state) s = 2;
  v->clear_control_state();
  for (float s : v->ap_state) EXPECT_FLOAT_EQ(s, 0);
  const auto flags = held();
  for (std::size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(*flags[i], i < 4 ? 0 : 1) << i;
  EXPECT_EQ(v->selected_control, 0);
  EXPECT_EQ(v->control_is_switch, 0);
  EXPECT_STREQ(v->control_name, "Throttle");
  EXPECT_FLOAT_EQ(v->stick_x, 0.3f);
}

// ---------------------------------------------------------------- helpers

TEST(VehicleHelpers, SignAndUnitClamp) {
  // Zero counts as positive, negative zero included, so sign_of gives 1 or -1 for these rows and
  // not 0. The clamp changes only values outside -1 to 1: -3 becomes -1, while -0.25 stays.
  const struct {
    float x, sign, clamped;
  } rows[] = {{-3, -1, -1}, {-0.25f, -1, -0.25f}, {-0.0f, 1, -0.0f}, {0, 1, 0}, {0.5f, 1, 0.5f}, {1, 1, 1}, {7, 1, 1}};
  for (const auto& r : rows) {
    EXPECT_EQ(sign_of(r.x), r.sign) << r.x;
    EXPECT_EQ(clamp_signed_unit(r.x), r.clamped) << r.x;
  }
}

// After 0x7FFFFFFF the stamp goes on at 0 and never turns negative: 100 ms after last - 50 is 49,
// as 51 ticks lead to 0 and 49 remain. ticks_between is signed and takes the shorter way round, so
// swapping its stamps gives -100. ticks_since counts only forward, so the same swap gives nearly a
// whole turn, last - 99. The crash gate needs the forward count for gaps of over half the range.
TEST(VehicleHelpers, ClockStampsAcrossTheWrap) {
  constexpr std::int32_t last = 0x7FFFFFFF;
  EXPECT_EQ(platform::tick_after(last - 50, 100), 49);
  EXPECT_EQ(platform::tick_after(1000, 100), 1100);
  EXPECT_EQ(platform::ticks_between(last - 50, 49), 100);
  EXPECT_EQ(platform::ticks_between(49, last - 50), -100);
  EXPECT_EQ(platform::ticks_between(7, 7), 0);
  EXPECT_EQ(platform::ticks_since(last - 50, 49), 100);
  EXPECT_EQ(platform::ticks_since(49, last - 50), last - 99);
}

}  // namespace
