// The default trees of aircraft and balloons, row by row as the tables give them, worked by hand
// for a small vehicle.cfg and model box.
#include <gtest/gtest.h>

#include <cmath>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_build_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace K = element_kind;
namespace C = control_code;
// Shortens the control column of the rows: an element expected with this value is tied to no
// control code.
constexpr std::int32_t none = C::none;
// A quarter turn, pi / 2, as a float. Given as the third angle it stands a wing upright, so the
// same wing kind serves as fin, rudder or float keel. The helicopter's tail rotor takes it
// negated, as its first angle.
constexpr float q = 1.5707964f;

// Adds nothing to the base fixture, which supplies build, the record v and the expect helpers; the
// class is here to give the suite its name.
class AirTrees : public vehicle_build_test {};

// s 10, h 1.5, A 15; gear at x 0.5, y -1, z 0 and a nose wheel at z 0.5.
const std::string hang_glider_cfg =
    "hang_glider\t[type]\n100\t[mass]\n10\t[wing_span]\n1.5\t[wing_height]\n15\t[wing_sur]\n0.1\t[wing_al0]\n"
    "0.3\t[wing_alm]\n0.05\t[wing_cd0]\n0.08\t[wing_cdi]\n4\t[wing_cla]\n0.5\t[main_gear_x]\n-1\t[main_gear_y]\n"
    "0\t[main_gear_z]\n-1\t[nose_gear_y]\n0.5\t[nose_gear_z]\n1\t[cable_z]\n-1\t[hook_y]\n0.5\t[pilot_y]\n"
    "0.2\t[pilot_z]\n0.2\t[camera_y]\n0.1\t[camera_z]\n";
// The box is as wide as the [wing_span] of 10. Its front, z 2, places the bumpers: the middle one
// at z 2 itself, the side ones at the box's x -5 and 5 and at three quarters of the front, z 1.5.
// The other aircraft and the balloons follow the same rule with their own boxes.
const vec3 glider_low{-5, -1, -1}, glider_high{5, 1, 2};

// Shared by the hang glider and the trike. The list stops before the cables because the trike's
// motor comes between these rows and theirs. The wheel springs follow the mass: kt 2500 is 25 x
// 100 and kd is a fifth of kt, a relation the other aircraft here repeat with their own masses.
std::vector<tree_row> weight_shift_rows() {
  // Both halves expect the same values, so the [wing_sur] of 15 is split into 7.5 for each; the
  // file's other wing coefficients pass through unchanged.
  const char* wing = "wing_al0=0.1 wing_alm=0.3 wing_cd0=0.05 wing_cdi=0.08 wing_cla=4 wing_sur=7.5 positive_cl=1";
  // The third column names the parent, and a position is relative to it: the bar stands at y 1.5,
  // the [wing_height], yet its wings have y 0. The wings sit a quarter of the span out, at 2.5,
  // and the tail surfaces get a tenth of the wing's area, 1.5. Note the crossed controls:
  // left_wing expects wingr and right_wing wingl, the reverse of the airplane's rows.
  return {
      {"main_gear", K::wheel, "tug", {-0.5f, -1, 0}, {}, "gear_left", C::brake, "kt=2500 kd=500 radius=0.1 kf=1.5"},
      {"main_gear", K::wheel, "tug", {0.5f, -1, 0}, {}, "gear_right", C::brake, ""},
      {"nose_gear", K::wheel, "tug", {0, -1, 0.5f}, {}, "gear_nose", C::nosew, ""},
      {"bumper_point", K::bumper, "tug", {0, 0, 2}, {0, 0, 0}, "", none, "full_bumper=1 kt=2500"},
      {"bumper_point", K::bumper, "tug", {-5, 0, 1.5f}, {-0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {5, 0, 1.5f}, {0.7f, 0, 0}, "", none, ""},
      {"control_bar", K::frame, "tug", {0, 1.5f, 0.375f}, {}, "frame_element", C::weight, ""},
      // The bar's points come after the springs were set and keep the element's own.
      {"body_point", K::point, "control_bar", {-5, 0, -1}, {}, "", none, "kt=20000 radius=0"},
      {"body_point", K::point, "control_bar", {5, 0, -1}, {}, "", none, ""},
      {"body_point", K::point, "control_bar", {0, 0, -2}, {}, "", none, ""},
      {"body_point", K::point, "control_bar", {0, 0, 1.5f}, {}, "", none, ""},
      {"body_point", K::point, "control_bar", {0, 1.5f, 0}, {}, "", none, ""},
      {"left_wing", K::wing, "control_bar", {-2.5f, 0, 0}, {-0.25f, 0, 0}, "wing_left", C::wingr, wing},
      {"right_wing", K::wing, "control_bar", {2.5f, 0, 0}, {0.25f, 0, 0}, "wing_right", C::wingl, wing},
      {"horiz_stab", K::wing, "control_bar", {0, 0, -10}, {}, "horiz_stab", C::canard,
       "wing_al0=0 wing_alm=0.3 wing_cd0=0.05 wing_cdi=0.08 wing_cla=4 wing_sur=1.5 positive_cl=0"},
      {"vert_stab", K::wing, "control_bar", {0, 0, -5}, {0, 0, q}, "vert_stab", none, "wing_al0=0 wing_sur=1.5"},
  };
}

// Kept apart from the rows above so that a motor can be put in front of them. The tow point takes
// its z from [cable_z] 1 and the hook its y from [hook_y] -1; the coordinates the file leaves out
// are 0.
const std::vector<tree_row> weight_shift_cables = {
    {"tow_cable", K::cable, "tug", {0, 0, 1}, {}, "tow_element", none, ""},
    {"hook_cable", K::hook, "tug", {0, -1, 0}, {}, "hook_element", none, ""},
};

TEST_F(AirTrees, AHangGliderHangsItsWingAndTailOnTheControlBar) {
  // Everything below reads v, the record that this call fills from the text and the model box, so
  // the build has to come first.
  build(hang_glider_cfg, glider_low, glider_high);
  expect_tree(weight_shift_rows() + weight_shift_cables);
  const element& root = *v->root_element;
  EXPECT_STREQ(root.name, "tug");
  EXPECT_FLOAT_EQ(root.mass, 100);
  // With the span 10 as s this is 100 x 10^2 / 16 = 625, the same about the three axes. The
  // airplane differs: its inertia comes from the edges of its box.
  for (float i : {root.i_xx, root.i_yy, root.i_zz}) EXPECT_FLOAT_EQ(i, 625);  // m s^2 / 16
  EXPECT_EQ(v->weight_shift, 1);
  EXPECT_NEAR(v->ref_speed, 10.440307f, 1e-5f);  // sqrt(981 / (0.6 x 15))
  // An empty log shows that neither reading this vehicle.cfg nor building the tree reported
  // anything.
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(AirTrees, ATrikeHasTheHangGlidersTreeAndItsEngine) {
  // The settings are appended to the hang glider's text, which therefore holds two [type] lines,
  // hang_glider first and trike last. Mass, wing and gear stay as they were, which is why the same
  // rows can be expected again.
  build(hang_glider_cfg + "trike\t[type]\n1\t[has_engine]\n50\t[motor_hp]\n5800\t[rpm_max]\n1000\t[rpm_min]\n"
                          "1.6\t[prop_diam]\n2000\t[max_thrust]\n6000\t[max_altitude]\n2\t[num_props]\n",
        glider_low, glider_high);
  // The motor is wrapped in a named vector because a bare braced list cannot be an operand of +.
  // Its fuel of 3600 is a default, since the text has no [fuel_time]; motor_type 0 likewise stands
  // without an [engine_type]. num_props stays 2 on this one motor, whereas the airplane's twin
  // motors expect 1 apiece.
  expect_tree(weight_shift_rows() +
              std::vector<tree_row>{{"prop_motor", K::motor, "tug", {0, 0, 0}, {}, "engine1", C::engine,
                                     "fuel_left=3600 fuel_time=3600 rpm_max=5800 rpm_min=1000 motor_hp=50 "
                                     "prop_diam=1.6 max_thrust=2000 max_altitude=6000 motor_type=0 num_props=2"}} +
              weight_shift_cables);
  EXPECT_EQ(v->weight_shift, 1);
}

TEST_F(AirTrees, AParaGliderOnSkidsHangsUnderItsCanopy) {
  // [has_skids] replaces the wheels by four points. They reuse the gear settings: x -0.3 and 0.3
  // at y -1, once at the main gear's z 0 and once at the nose gear's z 0.2. The cable and hook
  // settings are left out on purpose of the rows: both points are then expected at the origin.
  build("para_glider\t[type]\n90\t[mass]\n8\t[wing_span]\n25\t[wing_sur]\n0.15\t[wing_al0]\n0.35\t[wing_alm]\n"
        "0.04\t[wing_cd0]\n0.06\t[wing_cdi]\n4.5\t[wing_cla]\n1\t[has_skids]\n0.3\t[main_gear_x]\n"
        "-1\t[main_gear_y]\n0\t[main_gear_z]\n-1\t[nose_gear_y]\n0.2\t[nose_gear_z]\n9\t[wing_y]\n",
        {-4, -1, -1}, {4, 9, 1});
  // The three canopy wings share this string, so the middle one too is expected with half of
  // [wing_sur] 25, that is 12.5. The two tail surfaces get a tenth, 2.5.
  const char* wing = "wing_al0=0.15 wing_alm=0.35 wing_cd0=0.04 wing_cdi=0.06 wing_cla=4.5 wing_sur=12.5 positive_cl=1";
  // The canopy is expected at y 8 although [wing_y] is 9; the paraplane, whose text has no
  // [wing_y], expects the same place. The side wings lean by 0.5 in opposite directions, and the
  // stabilisers hang on the root, not on the canopy as the hang glider's hang on its bar.
  expect_tree({
      {"main_skid", K::point, "tug", {-0.3f, -1, 0}, {}, "", none, "kt=2250 kd=450 radius=0.1"},
      {"main_skid", K::point, "tug", {0.3f, -1, 0}, {}, "", none, ""},
      {"main_skid", K::point, "tug", {-0.3f, -1, 0.2f}, {}, "", none, ""},
      {"main_skid", K::point, "tug", {0.3f, -1, 0.2f}, {}, "", none, ""},
      {"harness", K::point, "tug", {0, 1, 0}, {}, "", none, "kt=2250"},
      {"bumper_point", K::bumper, "tug", {0, 0, 1}, {0, 0, 0}, "", none, "full_bumper=1 kt=2250"},
      {"bumper_point", K::bumper, "tug", {-4, 0, 0.75f}, {-0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {4, 0, 0.75f}, {0.7f, 0, 0}, "", none, ""},
      {"canopy", K::frame, "tug", {0, 8, -0.8f}, {}, "frame_element", C::parawing, ""},
      {"left_wing", K::wing, "canopy", {-2, 0, 0}, {0, 0, 0.5f}, "wing_left", C::wingr, wing},
      {"right_wing", K::wing, "canopy", {2, 0, 0}, {0, 0, -0.5f}, "wing_right", C::wingl, wing},
      {"middle_wing", K::wing, "canopy", {0, 0, 0}, {}, "", none, wing},
      {"vert_stab", K::wing, "tug", {0, 0, -2}, {0, 0, q}, "vert_stab", none, "wing_al0=0 wing_sur=2.5 positive_cl=0"},
      {"horiz_stab", K::wing, "tug", {0, 0, -2}, {}, "horiz_stab", none, "wing_al0=0 wing_sur=2.5"},
      {"tow_cable", K::cable, "tug", {0, 0, 0}, {}, "tow_element", none, ""},
      {"hook_cable", K::hook, "tug", {0, 0, 0}, {}, "hook_element", none, ""},
  });
  // m s^2 / 16 again, with mass 90 and span 8: 90 x 64 / 16 = 360.
  for (float i : {v->root_element->i_xx, v->root_element->i_yy, v->root_element->i_zz}) EXPECT_FLOAT_EQ(i, 360);
  // The hang glider's formula with this weight and area: sqrt(882.9 / (0.6 x 25)) = sqrt(58.86).
  EXPECT_NEAR(v->ref_speed, 7.6720271f, 1e-5f);
}

TEST_F(AirTrees, AParaplaneHasWheelsAHarnessAndItsEngine) {
  // No [has_skids] here, so the gear settings make wheels. There is no [has_engine] either, and a
  // motor is still expected, unlike for the para_glider.
  build("paraplane\t[type]\n120\t[mass]\n8\t[wing_span]\n25\t[wing_sur]\n0.3\t[main_gear_x]\n-1\t[main_gear_y]\n"
        "0\t[main_gear_z]\n-1\t[nose_gear_y]\n0.2\t[nose_gear_z]\n20\t[motor_hp]\n",
        {-4, -1, -1}, {4, 9, 1});
  // expect_rows takes a selection where expect_tree takes the whole tree, so bumpers, wings and
  // cables are simply not listed. The harness shows the spring rule for this mass: 25 x 120 =
  // 3000.
  expect_rows({
      {"main_gear", K::wheel, "tug", {-0.3f, -1, 0}, {}, "gear_left", C::brake, ""},
      {"main_gear", K::wheel, "tug", {0.3f, -1, 0}, {}, "gear_right", C::brake, ""},
      {"nose_gear", K::wheel, "tug", {0, -1, 0.2f}, {}, "gear_nose", C::nosew, ""},
      {"harness", K::point, "tug", {0, 1, 0}, {}, "", none, "kt=3000"},
      {"canopy", K::frame, "tug", {0, 8, -0.8f}, {}, "frame_element", C::parawing, ""},
      {"prop_motor", K::motor, "tug", {0, 0, 0}, {}, "engine1", C::engine, "motor_hp=20"},
  });
}

// An airplane of span 10, area 16 and box x -5..5, y -1..2, z -6..3: its tail at z -6.
const std::string airplane_cfg =
    "airplane\t[type]\n800\t[mass]\n10\t[wing_span]\n16\t[wing_sur]\n0.05\t[wing_dihedral]\n0.05\t[wing_al0]\n"
    "0.25\t[wing_alm]\n0.03\t[wing_cd0]\n0.05\t[wing_cdi]\n5\t[wing_cla]\n1\t[main_gear_x]\n-1.5\t[main_gear_y]\n"
    "0.5\t[main_gear_z]\n-1.5\t[nose_gear_y]\nprop\t[engine_type]\n150\t[motor_hp]\n1.8\t[prop_diam]\n"
    "2700\t[rpm_max]\n600\t[rpm_min]\n7200\t[fuel_time]\n3000\t[max_thrust]\n5000\t[max_altitude]\n";
// The edges are w 10, h 3 and l 9. The root's inertia uses the square of the sum of two edges: 800
// x (3 + 9)^2 / 12 = 9600 about x, then 800 x 19^2 / 12 about y and 800 x 13^2 / 12 about z. The
// box also gives the body points, at its sides, nose, tail and top of the tail.
const vec3 airplane_low{-5, -1, -6}, airplane_high{5, 2, 3};

TEST_F(AirTrees, AnAirplaneOnFloatsSteersWithItsWaterRudder) {
  // [nose_gear_z] is added here and not in the shared text because its sign against the main
  // gear's 0.5 picks nose or tail wheel. With floats it marks the front end of the float points, z
  // 2. [has_vector] changes the motor's control from engine to vector.
  build(airplane_cfg + "1\t[has_floats]\n2\t[nose_gear_z]\n1\t[has_vector]\n", airplane_low, airplane_high);
  // Half of [wing_sur] 16 for either wing. The dihedral of 0.05 is not in this string: it shows up
  // as the third angle of the rows, negative on the left and positive on the right.
  const char* wing = "wing_al0=0.05 wing_alm=0.25 wing_cd0=0.03 wing_cdi=0.05 wing_cla=5 wing_sur=8 positive_cl=0";
  // The floats bring two upright water wings: a keel of a hundredth of the wing's area, 0.16, at
  // the main gear's z, and a rudder a tenth of that, 0.016, at the nose gear's z. The rudder fills
  // the gear_nose slot and answers to nosew, so it takes over the nose wheel's part. In the air
  // the stabilisers get a fifth, 3.2, and vert_area a half, 8, with half the lift slope, 2.5.
  expect_tree({
      {"body_point", K::point, "tug", {-5, 0, 0}, {}, "", none,
       "kt=20000 kd=4000 kf=0.5 wkt=10000 wkd=2000 wkf=0.01 wkw=0.01 radius=0.1"},
      {"body_point", K::point, "tug", {5, 0, 0}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0, 0, -6}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0, 0, 3}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0, 2, -6}, {}, "", none, ""},
      {"main_skid", K::point, "tug", {-1, -1.5f, 0.5f}, {}, "", none, "kt=20000"},
      {"main_skid", K::point, "tug", {1, -1.5f, 0.5f}, {}, "", none, ""},
      {"main_skid", K::point, "tug", {-1, -1.5f, 2}, {}, "", none, ""},
      {"main_skid", K::point, "tug", {1, -1.5f, 2}, {}, "", none, ""},
      {"vert_body", K::wing, "tug", {0, -1.5f, 0.5f}, {0, 0, q}, "", none, "wing_sur=0.16 wing_cd0=0.01 is_hydro=1"},
      {"vert_stab", K::wing, "tug", {0, -1.5f, 2}, {0, 0, q}, "gear_nose", C::nosew,
       "wing_sur=0.016 wing_cd0=0.01 is_hydro=1"},
      {"bumper_point", K::bumper, "tug", {0, 0, 3}, {0, 0, 0}, "", none, "full_bumper=1 kt=20000"},
      {"bumper_point", K::bumper, "tug", {-5, 0, 2.25f}, {-0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {5, 0, 2.25f}, {0.7f, 0, 0}, "", none, ""},
      {"left_wing", K::wing, "tug", {-2.5f, 0, 0}, {0, 0, -0.05f}, "wing_left", C::wingl, wing},
      {"right_wing", K::wing, "tug", {2.5f, 0, 0}, {0, 0, 0.05f}, "wing_right", C::wingr, wing},
      {"horiz_stab", K::wing, "tug", {0, 0, -6}, {}, "horiz_stab", C::elevator,
       "wing_al0=0 wing_alm=0.25 wing_cla=5 wing_sur=3.2 prop_wash=0.5"},
      {"vert_stab", K::wing, "tug", {0, 0, -6}, {0, 0, q}, "vert_stab", C::rudder, "wing_al0=0 wing_sur=3.2 prop_wash=0.5"},
      {"vert_area", K::wing, "tug", {0, 0, 0}, {0, 0, q}, "vert_body", none,
       "wing_al0=0 wing_alm=1 wing_cd0=0 wing_cdi=1 wing_cla=2.5 wing_sur=8"},
      {"prop_motor", K::motor, "tug", {0, 0, 0}, {}, "engine1", C::vector,
       "fuel_left=7200 fuel_time=7200 rpm_max=2700 rpm_min=600 motor_hp=150 prop_diam=1.8 max_thrust=3000 "
       "max_altitude=5000 motor_type=0 num_props=1 prop_wash=1"},
      // vehicle.cfg puts neither: half the gear's height, three quarters of the box fore and aft.
      {"tow_cable", K::cable, "tug", {0, -0.75f, 2.25f}, {}, "tow_element", none, ""},
      {"hook_cable", K::hook, "tug", {0, -0.75f, -4.5f}, {}, "hook_element", none, ""},
  });
  EXPECT_NEAR(v->ref_speed, 28.591957f, 1e-4f);  // sqrt(7848 / (0.6 x 16))
  // The box's inertia, edges w 10, h 3, l 9.
  expect_root_body(800, {9600, 24066.666f, 11266.667f});
}

TEST_F(AirTrees, AnAirplaneWithATailWheelAndTwoEnginesSplitsThePower) {
  // Three propellers make twin engines; a tow point with one coordinate given is used as it is.
  build(airplane_cfg + "-4\t[nose_gear_z]\n3\t[num_props]\n-5\t[cable_z]\n", airplane_low, airplane_high);
  // Power and thrust are multiplied by the three propellers and halved between two motors: 150 x 3
  // / 2 = 225 and 3000 x 3 / 2 = 4500. The motors stand away from the middle, and prop_wash is 0
  // where the single engine of the float plane expects 1.
  const char* motor =
      "fuel_left=7200 fuel_time=7200 rpm_max=2700 rpm_min=600 motor_hp=225 prop_diam=1.8 max_thrust=4500 "
      "max_altitude=5000 motor_type=0 num_props=1 prop_wash=0";
  // The motors sit a quarter of the span out, engine2 on the positive x side and engine3 on the
  // negative. The tow point is (0, 0, -5): with [cable_z] given, y stays 0 and does not fall back
  // to half the gear's height. The hook, with no setting, still does.
  expect_rows({
      {"main_gear", K::wheel, "tug", {-1, -1.5f, 0.5f}, {}, "gear_left", C::brake, ""},
      {"main_gear", K::wheel, "tug", {1, -1.5f, 0.5f}, {}, "gear_right", C::brake, ""},
      {"nose_gear", K::wheel, "tug", {0, -1.5f, -4}, {}, "gear_nose", C::tailw, ""},
      {"vert_area", K::wing, "tug", {0, 0, 0}, {0, 0, q}, "vert_body", none, ""},
      {"prop_motor", K::motor, "tug", {2.5f, 0, 0}, {}, "engine2", none, motor},
      {"prop_motor", K::motor, "tug", {-2.5f, 0, 0}, {}, "engine3", none, motor},
      {"tow_cable", K::cable, "tug", {0, 0, -5}, {}, "tow_element", none, ""},
      {"hook_cable", K::hook, "tug", {0, -0.75f, -4.5f}, {}, "hook_element", none, ""},
  });
  // Twin motors fill engine2 and engine3, so code that reaches for engine1 has to expect null on
  // such an airplane.
  EXPECT_EQ(v->engine1, nullptr);
  // Wheels and skids exclude one another; without floats or skids in the text no main_skid may
  // appear.
  EXPECT_EQ(count_named("main_skid"), 0);
}

TEST_F(AirTrees, AHelicopterDrivesItsRotorAndHoldsItWithATailRotor) {
  // The power goes into the rotor: motor_hp, fuel and altitude limit are expected on main_rotor,
  // and the tree has no prop_motor. [hook_y] alone is set, so the hook is at y -2 while the tow
  // point stays at the origin.
  build("helicopter\t[type]\n1000\t[mass]\n5\t[rotor_radius]\n0.3\t[rotor_chord]\n2\t[rotor_height]\n"
        "50\t[rotor_mass]\n3\t[num_blades]\n6\t[rotor_cla]\n0.015\t[rotor_cd0]\n0.03\t[rotor_cdi]\n"
        "0.04\t[rotor_al0]\n1\t[ccw_rotor]\n300\t[motor_hp]\n4000\t[max_altitude]\n5000\t[fuel_time]\n"
        "0.05\t[wing_cd0]\n0.1\t[wing_cdi]\n4\t[wing_cla]\n3\t[body_area]\n0.4\t[body_cd]\n1\t[main_gear_x]\n"
        "-1\t[main_gear_y]\n0.5\t[main_gear_z]\n-1\t[nose_gear_y]\n2\t[nose_gear_z]\n-2\t[hook_y]\n",
        {-2, -1, -6}, {2, 2, 4});
  // The stabiliser area is the rotor's radius times its chord, 5 x 0.3 = 1.5. The drag and lift
  // coefficients come from the [wing_...] settings, not from the rotor's.
  const char* tail = "wing_al0=0 wing_alm=0.5 wing_cd0=0.05 wing_cdi=0.1 wing_cla=4 wing_sur=1.5";
  // The tail lies one rotor radius behind the origin, z -5, whatever the box says. The blades'
  // inertia is mass x radius^2 / 3 = 50 x 25 / 3 = 416.66667. The tail rotor has a fifth of the
  // radius, 1, and half the chord, 0.15, but the main rotor's coefficients and number of blades.
  // The four rotor points are children of main_rotor and mark the rim of its disc.
  expect_tree({
      {"main_gear", K::wheel, "tug", {-1, -1, 0.5f}, {}, "gear_left", C::brake, "kt=25000 kd=5000 radius=0.1"},
      {"main_gear", K::wheel, "tug", {1, -1, 0.5f}, {}, "gear_right", C::brake, ""},
      {"nose_gear", K::wheel, "tug", {0, -1, 2}, {}, "gear_nose", C::nosew, ""},
      {"tail_wheel", K::wheel, "tug", {0, 0, -5}, {}, "", none, "kt=25000"},
      {"bumper_point", K::bumper, "tug", {0, 0, 4}, {0, 0, 0}, "", none, "full_bumper=1"},
      {"bumper_point", K::bumper, "tug", {-2, 0, 3}, {-0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {2, 0, 3}, {0.7f, 0, 0}, "", none, ""},
      {"main_rotor", K::mrotor, "tug", {0, 2, 0}, {}, "main_rotor", C::mrotor,
       "r_blade=5 c_blade=0.3 wing_cla=6 wing_cd0=0.015 wing_cdi=0.03 wing_al0=0.04 num_blades=3 i_yy=416.66667 "
       "rotor_powered=1 rotor_ccw=1 fuel_left=5000 fuel_time=5000 motor_hp=300 max_altitude=4000"},
      {"rotor_point", K::point, "main_rotor", {-5, 0, 0}, {}, "", none, ""},
      {"rotor_point", K::point, "main_rotor", {5, 0, 0}, {}, "", none, ""},
      {"rotor_point", K::point, "main_rotor", {0, 0, -5}, {}, "", none, ""},
      {"rotor_point", K::point, "main_rotor", {0, 0, 5}, {}, "", none, ""},
      {"horiz_stab", K::wing, "tug", {0, 0, -5}, {}, "horiz_stab", none, tail},
      {"vert_stab", K::wing, "tug", {0, 0, -5}, {0, 0, q}, "vert_stab", none, tail},
      {"body_drag", K::drag, "tug", {0, 0, 0}, {}, "vert_body", none, "wing_sur=3 wing_cd0=0.4"},
      {"tail_rotor", K::trotor, "tug", {0, 0, -5}, {-q, 0, 0}, "tail_rotor", C::trotor,
       "r_blade=1 c_blade=0.15 wing_cla=6 wing_cd0=0.015 wing_cdi=0.03 wing_al0=0.04 num_blades=3"},
      {"tow_cable", K::cable, "tug", {0, 0, 0}, {}, "tow_element", none, ""},
      {"hook_cable", K::hook, "tug", {0, -2, 0}, {}, "hook_element", none, ""},
  });
  // The rotor's diameter 10 stands in for the span: 1000 x 100 / 16 = 6250.
  for (float i : {v->root_element->i_xx, v->root_element->i_yy, v->root_element->i_zz}) EXPECT_FLOAT_EQ(i, 6250);
  EXPECT_NEAR(v->wing_sur, 78.539816f, 1e-4f);  // the rotor disc
  // The disc is also the area in the speed formula: sqrt(9810 / (0.6 x 78.539816)).
  EXPECT_NEAR(v->ref_speed, 14.428259f, 1e-4f);
}

TEST_F(AirTrees, AnAutogyroOnSkidsTurnsItsRotorUnpowered) {
  // A second rotorcraft with other numbers, and with skids, no [ccw_rotor] and its own engine, so
  // that the branches the helicopter does not take are covered.
  build("autogyro\t[type]\n600\t[mass]\n4\t[rotor_radius]\n0.2\t[rotor_chord]\n1.8\t[rotor_height]\n"
        "30\t[rotor_mass]\n2\t[num_blades]\n1\t[has_skids]\n0.05\t[wing_cd0]\n0.1\t[wing_cdi]\n4\t[wing_cla]\n"
        "2\t[body_area]\n0.5\t[body_cd]\n1\t[main_gear_x]\n-1\t[main_gear_y]\n0.3\t[main_gear_z]\n"
        "-1\t[nose_gear_y]\n1.5\t[nose_gear_z]\n100\t[motor_hp]\n5800\t[rpm_max]\n1500\t[rpm_min]\n",
        {-1, -1, -3}, {1, 2, 2});
  // Differences from the helicopter: the tail support is a point, listed before the main skids;
  // rotor_powered is 0 and the motor is a separate engine1; there is no tail rotor, and vert_stab
  // answers to the rudder instead. The sizes follow the same rules: tail at z -4, blade inertia 30
  // x 16 / 3 = 160, stabilisers 4 x 0.2 = 0.8.
  expect_tree({
      {"tail_skid", K::point, "tug", {0, 0, -4}, {}, "", none, "kt=15000 kd=3000"},
      {"main_skid", K::point, "tug", {-1, -1, 0.3f}, {}, "", none, ""},
      {"main_skid", K::point, "tug", {1, -1, 0.3f}, {}, "", none, ""},
      {"main_skid", K::point, "tug", {-1, -1, 1.5f}, {}, "", none, ""},
      {"main_skid", K::point, "tug", {1, -1, 1.5f}, {}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {0, 0, 2}, {0, 0, 0}, "", none, "full_bumper=1"},
      {"bumper_point", K::bumper, "tug", {-1, 0, 1.5f}, {-0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {1, 0, 1.5f}, {0.7f, 0, 0}, "", none, ""},
      {"main_rotor", K::mrotor, "tug", {0, 1.8f, 0}, {}, "main_rotor", C::mrotor,
       "r_blade=4 c_blade=0.2 num_blades=2 i_yy=160 rotor_powered=0 rotor_ccw=0"},
      {"rotor_point", K::point, "main_rotor", {-4, 0, 0}, {}, "", none, ""},
      {"rotor_point", K::point, "main_rotor", {4, 0, 0}, {}, "", none, ""},
      {"rotor_point", K::point, "main_rotor", {0, 0, -4}, {}, "", none, ""},
      {"rotor_point", K::point, "main_rotor", {0, 0, 4}, {}, "", none, ""},
      {"horiz_stab", K::wing, "tug", {0, 0, -4}, {}, "horiz_stab", none,
       "wing_al0=0 wing_alm=1 wing_cd0=0.05 wing_cdi=0.1 wing_cla=4 wing_sur=0.8"},
      {"vert_stab", K::wing, "tug", {0, 0, -4}, {0, 0, q}, "vert_stab", C::rudder, "wing_alm=1 wing_sur=0.8"},
      {"body_drag", K::drag, "tug", {0, 0, 0}, {}, "vert_body", none, "wing_sur=2 wing_cd0=0.5"},
      {"prop_motor", K::motor, "tug", {0, 0, 0}, {}, "engine1", C::engine, "motor_hp=100 rpm_max=5800 rpm_min=1500"},
      {"tow_cable", K::cable, "tug", {0, 0, 0}, {}, "tow_element", none, ""},
      {"hook_cable", K::hook, "tug", {0, 0, 0}, {}, "hook_element", none, ""},
  });
  // With the diameter 8 for the span: 600 x 64 / 16 = 2400.
  for (float i : {v->root_element->i_xx, v->root_element->i_yy, v->root_element->i_zz}) EXPECT_FLOAT_EQ(i, 2400);
  EXPECT_NEAR(v->wing_sur, 50.265482f, 1e-4f);
  EXPECT_NEAR(v->ref_speed, 13.970102f, 1e-4f);  // sqrt(weight / (0.6 pi R^2))
}

// Balloons of span 15 in a box 16 wide, 20 high, 16 long: size 16.
const std::string balloon_cfg =
    "balloon\t[type]\n400\t[mass]\n15\t[wing_span]\n200\t[body_area]\n0.5\t[body_cd]\n2500\t[volume]\n"
    "2\t[input_rate]\n0.2\t[output_rate]\n";
// The width of 16 is deliberately not the span of 15, so the expected values show which of the two
// a rule uses: the inertia takes the box, the hot air balloon's fin the span.
const vec3 balloon_low{-8, 0, -8}, balloon_high{8, 20, 8};

// The eight corners of the box, x changing fastest, then z, then y. The springs are a parameter
// because hot air and gas balloons differ in them, and they are given on the first and the last
// row to show that they hold from one end of the run to the other.
std::vector<tree_row> balloon_corners(const char* springs) {
  return {
      {"body_point", K::point, "tug", {-8, 0, -8}, {}, "", none, springs},
      {"body_point", K::point, "tug", {8, 0, -8}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-8, 0, 8}, {}, "", none, ""},
      {"body_point", K::point, "tug", {8, 0, 8}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-8, 20, -8}, {}, "", none, ""},
      {"body_point", K::point, "tug", {8, 20, -8}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-8, 20, 8}, {}, "", none, ""},
      {"body_point", K::point, "tug", {8, 20, 8}, {}, "", none, springs},
  };
}

// Bow bumper at the box's front, z 8, and the side ones at three quarters of it, z 6, turned by
// 0.7 to either side. The springs differ from the corner points', hence a parameter of their own.
std::vector<tree_row> balloon_bumpers(const char* springs) {
  return {
      {"bumper_point", K::bumper, "tug", {0, 0, 8}, {0, 0, 0}, "", none, springs},
      {"bumper_point", K::bumper, "tug", {-8, 0, 6}, {-0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {8, 0, 6}, {0.7f, 0, 0}, "", none, ""},
  };
}

// The balloon text sets neither point, and unlike the airplane's both then stay at the origin.
const std::vector<tree_row> balloon_cables = {
    {"tow_cable", K::cable, "tug", {0, 0, 0}, {}, "tow_element", none, ""},
    {"hook_cable", K::hook, "tug", {0, 0, 0}, {}, "hook_element", none, ""},
};

TEST_F(AirTrees, AHotAirBalloonStandsOnItsBoxCornersUnderItsEnvelope) {
  build(balloon_cfg + "1\t[is_hot_air]\n", balloon_low, balloon_high);
  // The bumpers' kt is 25 x 400 = 10000 and the corner points get half of it. The fin's area is a
  // tenth of [body_area] 200 and it stands at z 15, the span. The envelope sits at half the box's
  // height, y 10; broken_volume is a quarter of the volume, 2500 / 4 = 625.
  expect_tree(balloon_corners("kt=5000 kd=1000 radius=0.2 kf=1.5") + balloon_bumpers("full_bumper=1 kt=10000") +
              std::vector<tree_row>{
                  {"vert_stab", K::wing, "tug", {0, 0, 15}, {0, 0, q}, "vert_stab", C::rudder,
                   "wing_sur=20 wing_alm=0.25 wing_cla=5.5 wing_cd0=0.05"},
                  {"horiz_body", K::balloon, "tug", {0, 10, 0}, {}, "horiz_body", C::flow,
                   "wing_sur=200 wing_cd0=0.5 temp_gas=0 volume=2500 broken_volume=625 input_rate=2 "
                   "output_rate=0.2 fuel_left=3600 is_hot_air=1"},
              } +
              balloon_cables);
  // 400 x 16^2 / 16 = 6400; the span of 15 would give 5625.
  for (float i : {v->root_element->i_xx, v->root_element->i_yy, v->root_element->i_zz}) EXPECT_FLOAT_EQ(i, 6400);
  EXPECT_FLOAT_EQ(v->ref_speed, 10);  // a balloon has no flying speed
}

TEST_F(AirTrees, AGasBalloonSteersWithFinsAndPushesWithItsWeightInThrust) {
  build(balloon_cfg + "0\t[is_hot_air]\n1\t[has_engine]\n20\t[motor_hp]\n3000\t[rpm_max]\n500\t[rpm_min]\n",
        balloon_low, balloon_high);
  // Springs are a tenth of the hot air balloon's: 500 and 1000 against 5000 and 10000. The fins
  // move to the box's tail, z -8, and body wings of the full 200 join them. The text has no
  // [max_thrust], so the motor is expected with the weight, 400 x 9.81 = 3924.
  expect_tree(balloon_corners("kt=500 kd=100") + balloon_bumpers("kt=1000") +
              std::vector<tree_row>{
                  {"vert_stab", K::wing, "tug", {0, 0, -8}, {0, 0, q}, "vert_stab", C::rudder, "wing_sur=20"},
                  {"vert_body", K::wing, "tug", {0, 0, 0}, {0, 0, q}, "vert_body", none, "wing_sur=200"},
                  {"horiz_stab", K::wing, "tug", {0, 0, -8}, {}, "horiz_stab", C::elevator, "wing_sur=20"},
                  {"horiz_body", K::wing, "tug", {0, 0, 0}, {}, "", none, "wing_sur=200"},
                  {"horiz_body", K::balloon, "tug", {0, 10, 0}, {}, "horiz_body", C::flow, "is_hot_air=0 volume=2500"},
                  {"prop_motor", K::motor, "tug", {0, 0, -8}, {}, "engine1", C::engine,
                   "max_thrust=3924 motor_hp=20 rpm_max=3000 rpm_min=500 fuel_left=3600 motor_type=0"},
              } +
              balloon_cables);
}

}  // namespace
