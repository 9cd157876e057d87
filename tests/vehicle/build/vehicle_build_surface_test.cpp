// The default trees of boats, submarines and land vehicles, row by row as the tables give them,
// worked by hand for a small vehicle.cfg and model box.
//
// The boats share one hull: box x -0.5..1.5, y -0.5..1.5, z -4..6 (beam B 2, middle cx 0.5,
// cz 1), [boat_alt] 0.3, [boat_cgy] 0.4. A monohull lifts its hull points by 0.25 B - 0.3 = 0.2,
// so its hull depth is 0.5, base line -0.4, hull middle -0.15 and deck 1.1.
#include <gtest/gtest.h>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_build_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace K = element_kind;
namespace C = control_code;
// Shortens the control column; the rows below use it for elements that answer to no control code.
constexpr std::int32_t none = C::none;
// pi / 2. As a third angle it turns a flat wing into an upright one: rudder, keel or sail.
constexpr float q = 1.5707964f;

// The middle lies off the origin in x and z on purpose. The rows show the hull recentred: x runs
// -1..1 and z -5..5, so a shift that is left out or applied twice would show.
const vec3 hull_low{-0.5f, -0.5f, -4}, hull_high{1.5f, 1.5f, 6};
// [has_engine] is 0 here so that the bare hull has no motor. Tests append their own lines to this
// text; the engine test adds a second [has_engine] of 1, and its motors appear only if the later
// line wins.
const std::string boat_cfg =
    "boat\t[type]\n1000\t[mass]\n80\t[crew_mass]\n10\t[boat_length]\n0.3\t[boat_alt]\n0.4\t[boat_cgy]\n"
    "4\t[body_area]\n0.5\t[body_cd]\n0\t[has_engine]\n";

// Six bumpers round the hull box shifted by (-cx, dy, -cz).
std::vector<tree_row> hull_bumpers(float dy) {
  return {
      {"bumper_point", K::bumper, "tug", {0, dy, 5}, {0, 0, 0}, "", none, "full_bumper=1 kt=25000 kd=5000"},
      {"bumper_point", K::bumper, "tug", {-1, dy, 3.75f}, {-0.7f, 0, 0}, "", none, "full_bumper=0"},
      {"bumper_point", K::bumper, "tug", {1, dy, 3.75f}, {0.7f, 0, 0}, "", none, "full_bumper=0"},
      {"bumper_point", K::bumper, "tug", {-1, dy, -3.75f}, {3.8415928f, 0, 0}, "", none, "full_bumper=0"},
      {"bumper_point", K::bumper, "tug", {1, dy, -3.75f}, {2.4415927f, 0, 0}, "", none, "full_bumper=0"},
      {"bumper_point", K::bumper, "tug", {0, dy, -5}, {3.1415927f, 0, 0}, "", none, "full_bumper=0"},
  };
}

// Eight points round the hull's middle height, three along the base line and four at the deck's
// corners. In these springs kd is a quarter of kt, wkt a fifth of kt and wkd a quarter of wkt;
// max_land is the hull depth. The last row repeats kt to show that it did not change along the
// run.
const std::vector<tree_row> monohull_points = {
    {"body_point", K::point, "tug", {-1, -0.15f, 0}, {}, "", none,
     "kt=14285.714 kd=3571.4286 wkt=2857.1429 wkd=714.28571 wkf=0 wkw=0 max_land=0.5"},
    {"body_point", K::point, "tug", {1, -0.15f, 0}, {}, "", none, ""},
    {"body_point", K::point, "tug", {0, -0.15f, -5}, {}, "", none, ""},
    {"body_point", K::point, "tug", {0, -0.15f, 5}, {}, "", none, ""},
    {"body_point", K::point, "tug", {-0.75f, -0.15f, -2.5f}, {}, "", none, ""},
    {"body_point", K::point, "tug", {0.75f, -0.15f, -2.5f}, {}, "", none, ""},
    {"body_point", K::point, "tug", {-0.75f, -0.15f, 2.5f}, {}, "", none, ""},
    {"body_point", K::point, "tug", {0.75f, -0.15f, 2.5f}, {}, "", none, ""},
    {"body_point", K::point, "tug", {0, -0.4f, 0}, {}, "", none, ""},
    {"body_point", K::point, "tug", {0, -0.4f, -2.5f}, {}, "", none, ""},
    {"body_point", K::point, "tug", {0, -0.4f, 2.5f}, {}, "", none, ""},
    {"body_point", K::point, "tug", {-1, 1.1f, -5}, {}, "", none, ""},
    {"body_point", K::point, "tug", {1, 1.1f, -5}, {}, "", none, ""},
    {"body_point", K::point, "tug", {-1, 1.1f, 5}, {}, "", none, ""},
    {"body_point", K::point, "tug", {1, 1.1f, 5}, {}, "", none, "kt=14285.714"},
};

// The keel takes the whole [body_area] of 4 and the rudder a tenth of it, 0.4, both in water with
// [body_cd] as their drag. The third row is the hull's drag in air, is_hydro 0, with a coefficient
// of 1 in place of the file's 0.5.
const std::vector<tree_row> monohull_keel = {
    {"vert_stab", K::wing, "tug", {0, -0.4f, -5}, {0, 0, q}, "vert_stab", C::rudder,
     "wing_alm=0.5 wing_cd0=0.5 wing_sur=0.4 is_hydro=1"},
    {"vert_body", K::wing, "tug", {0, -0.4f, 0}, {0, 0, q}, "vert_body", C::hull,
     "wing_alm=0.5 wing_cd0=0.5 wing_sur=4 is_hydro=1"},
    {"body_drag", K::drag, "tug", {0, 0.85f, 0}, {}, "horiz_body", none, "wing_sur=4 wing_cd0=1 is_hydro=0"},
};

// A list of its own because a boat with sails is expected without it: the sloop puts its sails at
// this place in the tree. The drag is held in the horiz_stab slot, which a boat does not use for a
// stabiliser.
const std::vector<tree_row> windage_at_origin = {
    {"body_drag", K::drag, "tug", {0, 0, 0}, {}, "horiz_stab", none, "wing_sur=4 wing_cd0=1"},
};

// Tow and hook points lie at three quarters of the box fore and aft, then shifted by cz 1: 0.75 x
// 6 - 1 = 3.5 and 0.75 x -4 - 1 = -4. The crew's mass comes from [crew_mass]; the submarine's text
// has none, and its tree has no such row.
const std::vector<tree_row> hull_tail = {
    {"tow_cable", K::cable, "tug", {0, 0.4f, 3.5f}, {}, "tow_element", none, ""},
    {"hook_cable", K::hook, "tug", {0, 0.4f, -4}, {}, "hook_element", none, ""},
    {"crew_mass", K::mass, "tug", {0, 0, 0}, {}, "crew_mass_element", none, "mass=80 generated=1"},
};

// Holds no members; it names the suite, while building and comparing come from the base fixture.
class SurfaceTrees : public vehicle_build_test {};

TEST_F(SurfaceTrees, ABareMonohullHas15HullPoints6BumpersKeelRudderTwoDragsTowHookAndCrew) {
  build(boat_cfg, hull_low, hull_high);
  // An ASSERT and not an EXPECT, because the next lines read through this pointer; on null the
  // test has to stop here.
  ASSERT_NE(v->root_element, nullptr);
  EXPECT_STREQ(v->root_element->name, "tug");
  EXPECT_EQ(v->root_element->kind, K::body);
  // The order of the operands is the order of the tree, so a part that is built earlier or later
  // has to move in this sum too.
  expect_tree(monohull_points + hull_bumpers(0.1f) + monohull_keel + windage_at_origin + hull_tail);
  EXPECT_FLOAT_EQ(v->weight, 9810);
  EXPECT_FLOAT_EQ(v->fuel, 3600);
  // The speed of a wave as long as the hull: sqrt(9.81 x 10 / (2 pi)) = 3.95. It depends on
  // [boat_length] and not on the mass.
  EXPECT_NEAR(v->ref_speed, 3.9513415f, 1e-5f);
  EXPECT_FLOAT_EQ(v->hull_depth, 0.5f);
  // The record's gear height is set for a hull as well: [boat_alt] 0.3 less [boat_cgy] 0.4.
  EXPECT_FLOAT_EQ(v->main_gear_y, -0.1f);
  // The box's edges w 2, l 10 and, for a hull, h taken as w: m (h + l)^2 / 12, m (l + w)^2 / 12,
  // m (w + h)^2 / 12.
  expect_root_body(1000, {12000, 12000, 1333.3334f});
  // The model is moved against the hull: y is the lift less [boat_cgy], 0.2 - 0.4 = -0.2, and z is
  // -cz, so that the box's middle comes to z 0.
  const vec3 body = v->body_frame->local.position();
  EXPECT_FLOAT_EQ(body.x, 0);
  EXPECT_FLOAT_EQ(body.y, -0.2f);
  EXPECT_FLOAT_EQ(body.z, -1);
  EXPECT_EQ(v->element_count, 0);  // a default tree is not in the list
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(SurfaceTrees, ACatamaranHasTwoHullsEachWithRudderKeelAndWindage) {
  // The monohull's text with one setting more. The lift is k x B less [boat_alt], taken when it is
  // above 0: a monohull has 0.25 x 2 - 0.3 = 0.2, while 0.1 x 2 - 0.3 is negative and leaves this
  // hull where it is.
  build(boat_cfg + "1\t[has_catamaran]\n", hull_low, hull_high);
  // k 0.1: no lift, hull depth 0.3, hull middle -0.25; hulls at 0.75 of each half beam.
  const std::vector<tree_row> points = {
      {"body_point", K::point, "tug", {-0.75f, -0.25f, 0}, {}, "", none, "kt=23809.524 wkt=4761.9048 max_land=0.3"},
      {"body_point", K::point, "tug", {0.75f, -0.25f, 0}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-0.75f, -0.25f, -5}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-0.75f, -0.25f, 5}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0.75f, -0.25f, -5}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0.75f, -0.25f, 5}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-0.75f, -0.25f, -2.5f}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0.75f, -0.25f, -2.5f}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-0.75f, -0.25f, 2.5f}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0.75f, -0.25f, 2.5f}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-1, 1.1f, -5}, {}, "", none, ""},
      {"body_point", K::point, "tug", {1, 1.1f, -5}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-1, 1.1f, 5}, {}, "", none, ""},
      {"body_point", K::point, "tug", {1, 1.1f, 5}, {}, "", none, ""},
  };
  // The first hull uses the monohull's slots and the second those ending in 2. Keel and air drag
  // are halved, 2 for each hull, but both rudders keep 0.4, the full tenth of [body_area].
  const std::vector<tree_row> hulls = {
      {"vert_stab", K::wing, "tug", {-0.75f, -0.4f, -5}, {0, 0, q}, "vert_stab", C::rudder,
       "wing_alm=0.5 wing_cd0=0.5 wing_sur=0.4 is_hydro=1"},
      {"vert_body", K::wing, "tug", {-0.75f, -0.4f, 0}, {0, 0, q}, "vert_body", C::hull, "wing_sur=2 is_hydro=1"},
      {"body_drag", K::drag, "tug", {-0.75f, 0.35f, 0}, {}, "horiz_body", none, "wing_sur=2 wing_cd0=1"},
      {"vert_stab", K::wing, "tug", {0.75f, -0.4f, -5}, {0, 0, q}, "vert_stab2", C::rudder, "wing_sur=0.4"},
      {"vert_body", K::wing, "tug", {0.75f, -0.4f, 0}, {0, 0, q}, "vert_body2", C::hull, "wing_sur=2 is_hydro=1"},
      {"body_drag", K::drag, "tug", {0.75f, 0.35f, 0}, {}, "horiz_body2", none, "wing_sur=2 wing_cd0=1"},
  };
  // The bumpers sit 0.2 lower than a monohull's, which is the lift that is missing here. Drag at
  // the origin, cables and crew are the same rows as before.
  expect_tree(points + hull_bumpers(-0.1f) + hulls + windage_at_origin + hull_tail);
  // Without the lift the depth is [boat_alt] itself. The water springs vary inversely with it:
  // 4761.9 x 0.3 equals the monohull's 2857.1 x 0.5.
  EXPECT_FLOAT_EQ(v->hull_depth, 0.3f);
  // For the same reason the model goes down by the full [boat_cgy].
  EXPECT_FLOAT_EQ(v->body_frame->get_local_y(), -0.4f);
}

TEST_F(SurfaceTrees, ASloopCarriesMainJibAndAFurledSpinnakerInsteadOfTheOriginDrag) {
  // The two fore-and-aft sails share the angles and drag of the [wing_...] lines and differ in
  // area and greatest lift. The slopes expected below are 1.5 / 0.5 = 3 for the main sail and 1.2
  // / 0.5 = 2.4 for the jib.
  const std::string sloop = boat_cfg +
                            "1\t[has_sails]\n20\t[sur_sailb]\n10\t[sur_sails]\n30\t[sur_spin]\n1.5\t[clmax_sailb]\n"
                            "1.2\t[clmax_sails]\n0.08\t[wing_al0]\n0.5\t[wing_alm]\n0.06\t[wing_cd0]\n0.07\t[wing_cdi]\n";
  build(sloop, hull_low, hull_high);
  // Half the box's top, 0.25 and 0.5 of the half lengths; the lift slope is the greatest lift
  // over the stall angle.
  const std::vector<tree_row> sails = {
      {"main_sail", K::wing, "tug", {0, 0.75f, -1.25f}, {0, 0, q}, "main_sail_element", C::main,
       "wing_al0=0.08 wing_alm=0.5 wing_cd0=0.06 wing_cdi=0.07 wing_sur=20 wing_cla=3"},
      {"jib_sail", K::wing, "tug", {0, 0.75f, 2.5f}, {0, 0, q}, "jib_element", C::jib,
       "wing_al0=0.08 wing_alm=0.5 wing_cd0=0.06 wing_cdi=0.07 wing_sur=10 wing_cla=2.4"},
      {"spin_sail", K::drag, "tug", {0, 0.75f, 1.25f}, {}, "spinnaker_element", C::spin,
       "wing_cd0=1 wing_sur=30 enabled=0"},
  };
  // The sails stand where windage_at_origin stood; hull, keel and tail rows are unchanged. The
  // spinnaker is a drag and not a wing, and it is in the tree even while furled, with enabled 0.
  expect_tree(monohull_points + hull_bumpers(0.1f) + monohull_keel + sails + hull_tail);

  // With the spinnaker set when the tree is made, its sail draws.
  after_models = [](vehicle& r) { r.spinnaker = 1; };
  build(sloop, hull_low, hull_high);
  EXPECT_TRUE(v->spinnaker_element->enabled);
}

TEST_F(SurfaceTrees, HydrofoilsCarryTheWeightAtCruiseButAtLeastAt5Knots) {
  // [hydro_alt] 0.8 lifts the hull 0.5 above its foils; size 10 and [hydro_angle] 0.2 set the
  // front foils 1 higher and the rear ones 1 lower. S = weight / (1000 (knots / 1.945)^2).
  const struct {
    // 3 and 5 knots expect the same area, which shows the lower limit: 9810 / (1000 x (5 /
    // 1.945)^2) = 1.484. At 20 knots, four times as fast, a sixteenth of that is enough.
    float knots;
    const char* area;
  } cases[] = {{3, "wing_sur=1.484459"}, {5, "wing_sur=1.484459"}, {20, "wing_sur=0.0927787"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.knots);
    // to_string writes the speed with six decimals, such as 3.000000, and it can follow directly
    // because boat_cfg ends its last line.
    build(boat_cfg + std::to_string(c.knots) + "\t[hydro_cruise]\n0.8\t[hydro_alt]\n0.2\t[hydro_angle]\n", hull_low,
          hull_high);
    // Named strings, not temporaries inside the rows, because c_str() points into them and they
    // have to live until expect_rows has returned. The pairs differ in wing_al0, 0.05 against 0.1.
    const std::string front = std::string("is_hydro=1 wing_alm=0.5 wing_cd0=0.01 wing_al0=0.05 ") + c.area;
    const std::string rear = std::string("is_hydro=1 wing_alm=0.5 wing_cd0=0.01 wing_al0=0.1 ") + c.area;
    // The extra height moves rudder and keel down as well, from the base line -0.4 to -0.9. The
    // foils start from the hull's middle, -0.15 - 0.5 = -0.65, and the 1 up or down gives 0.35 and
    // -1.65. A pair leans 0.2 to either side.
    expect_rows({
        {"vert_stab", K::wing, "tug", {0, -0.9f, -5}, {0, 0, q}, "vert_stab", C::rudder, ""},
        {"vert_body", K::wing, "tug", {0, -0.9f, 0}, {0, 0, q}, "vert_body", C::hull, ""},
        {"hydro_wing", K::wing, "tug", {-0.5f, 0.35f, -5}, {0, 0, -0.2f}, "", none, front.c_str()},
        {"hydro_wing", K::wing, "tug", {1.5f, 0.35f, -5}, {0, 0, 0.2f}, "", none, front.c_str()},
        {"hydro_wing", K::wing, "tug", {-0.5f, -1.65f, 5}, {0, 0, -0.2f}, "", none, rear.c_str()},
        {"hydro_wing", K::wing, "tug", {1.5f, -1.65f, 5}, {0, 0, 0.2f}, "", none, rear.c_str()},
    });
    // Counted separately, because expect_rows is given a selection of the tree and the limit on
    // the number of foils needs its own check.
    EXPECT_EQ(count_named("hydro_wing"), 4);
  }
}

TEST_F(SurfaceTrees, TwinEnginesSplitThePowerAndAttachedPropsVector) {
  // This repeats [has_engine], now as 1 after the 0 in boat_cfg. [max_thrust] is left out so that
  // the weight, 9810, is expected in its place.
  const std::string motor_cfg = boat_cfg +
                                "1\t[has_engine]\nboat\t[engine_type]\n50\t[motor_hp]\n2\t[num_props]\n3000\t[rpm_max]\n"
                                "600\t[rpm_min]\n0.4\t[prop_diam]\n7200\t[fuel_time]\n";
  // Half of 50 hp times two propellers each, or the single engine's 50 hp.
  const char* motor =
      "motor_hp=50 max_thrust=9810 fuel_left=7200 fuel_time=7200 rpm_max=3000 rpm_min=600 prop_diam=0.4 "
      "motor_type=6 num_props=1";
  // The attached and unattached twins differ in the control alone, vector against engine. Either
  // way the motors sit at the base line and the stern, half a unit to each side, and a single
  // engine sits in the middle.
  const struct {
    bool twin, attached;
    std::vector<tree_row> motors;
  } cases[] = {
      {true, false,
       {{"prop_motor", K::motor, "tug", {0.5f, -0.4f, -5}, {}, "engine2", C::engine, motor},
        {"prop_motor", K::motor, "tug", {-0.5f, -0.4f, -5}, {}, "engine3", C::engine, motor}}},
      {true, true,
       {{"prop_motor", K::motor, "tug", {0.5f, -0.4f, -5}, {}, "engine2", C::vector, motor},
        {"prop_motor", K::motor, "tug", {-0.5f, -0.4f, -5}, {}, "engine3", C::vector, motor}}},
      {false, false, {{"prop_motor", K::motor, "tug", {0, -0.4f, -5}, {}, "engine1", C::engine, motor}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.twin) + " " + std::to_string(c.attached));
    // Whether there are twin engines is read from the model and not from [num_props], which is 2
    // in the single case too. The lambda refers to c, which is sound because build runs within the
    // same pass; the next pass installs a new one.
    after_models = [&](vehicle& r) { r.twin_engines = c.twin; };  // two propeller parts on the model
    build(motor_cfg + (c.attached ? "1\t[attach_props]\n" : ""), hull_low, hull_high);
    expect_rows(c.motors);
    // The count excludes a third motor beside the twins, or a second beside the single engine.
    EXPECT_EQ(count_named("prop_motor"), c.twin ? 2 : 1);
    if (c.twin) {
      // Twins use the engine2 and engine3 slots and leave engine1 null, as on the airplane.
      EXPECT_EQ(v->engine1, nullptr);
    }
  }
}

TEST_F(SurfaceTrees, ASubmarineHas12BallastPointsSixBumpersAndDivingPlanes) {
  // Box x -1..1, y -1..2, z -8..12 (cz 2); [boat_alt] 1, [boat_cgy] 0.25: points at 0.75 and
  // 1.75, the planes at the hull's middle 0.25.
  build("sub\t[type]\n2000\t[mass]\n20\t[boat_length]\n1\t[boat_alt]\n0.25\t[boat_cgy]\n10\t[body_area]\n"
        "0.2\t[body_cd]\n1\t[has_engine]\nboat\t[engine_type]\n100\t[motor_hp]\n",
        {-1, -1, -8}, {1, 2, 12});
  // The radius is repeated on each point because it is what sets these points apart: 1 here, while
  // the bumpers that follow are back at 0.
  const char* ballast = "radius=1";
  const std::vector<tree_row> points = {
      {"body_point", K::point, "tug", {-1, 0.75f, 0}, {}, "", C::ballast,
       "radius=1 kt=12500 kd=3125 wkt=2500 wkd=625 max_land=1"},
      {"body_point", K::point, "tug", {1, 0.75f, 0}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {0, 0.75f, -10}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {0, 0.75f, 10}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {-0.75f, 0.75f, -5}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {0.75f, 0.75f, -5}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {-0.75f, 0.75f, 5}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {0.75f, 0.75f, 5}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {-1, 1.75f, -10}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {1, 1.75f, -10}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {-1, 1.75f, 10}, {}, "", C::ballast, ballast},
      {"body_point", K::point, "tug", {1, 1.75f, 10}, {}, "", C::ballast, ballast},
  };
  // Rudder and diving planes get a tenth of [body_area], 1, and the two body wings the full 10.
  // The thrust is the weight, 2000 x 9.81 = 19620. The bumpers use the usual 25 x mass, 50000,
  // unlike the ballast points' 12500. Tow and hook are at 0.75 x 12 - 2 = 7 and 0.75 x -8 - 2 =
  // -8.
  const std::vector<tree_row> rest = {
      {"bumper_point", K::bumper, "tug", {0, 0.75f, 10}, {0, 0, 0}, "", none, "full_bumper=1 kt=50000 radius=0"},
      {"bumper_point", K::bumper, "tug", {-1, 0.75f, 7.5f}, {-0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {1, 0.75f, 7.5f}, {0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {-1, 0.75f, -7.5f}, {3.8415928f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {1, 0.75f, -7.5f}, {2.4415927f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {0, 0.75f, -10}, {3.1415927f, 0, 0}, "", none, ""},
      {"vert_stab", K::wing, "tug", {0, 0, -10}, {0, 0, q}, "vert_stab", C::rudder,
       "wing_alm=0.5 wing_sur=1 wing_cd0=0.2 is_hydro=1"},
      {"vert_body", K::wing, "tug", {0, 0, 0}, {0, 0, q}, "vert_body", none,
       "wing_alm=0.5 wing_sur=10 wing_cd0=0.2 is_hydro=1"},
      {"horiz_stab", K::wing, "tug", {0, 0.25f, -10}, {}, "horiz_stab", C::elevator,
       "wing_sur=1 is_hydro=1 wing_alm=0.25 wing_cd0=0.05"},
      {"horiz_body", K::wing, "tug", {0, 0.25f, 0}, {}, "horiz_body", none, "wing_sur=10 is_hydro=1"},
      {"prop_motor", K::motor, "tug", {0, -0.25f, -10}, {}, "engine1", C::engine,
       "motor_hp=100 max_thrust=19620 motor_type=6 fuel_left=3600"},
      {"tow_cable", K::cable, "tug", {0, 1.25f, 7}, {}, "tow_element", none, ""},
      {"hook_cable", K::hook, "tug", {0, 1.25f, -8}, {}, "hook_element", none, ""},
  };
  expect_tree(points + rest);
  // The boats' wave formula with twice the length: sqrt(9.81 x 20 / (2 pi)).
  EXPECT_NEAR(v->ref_speed, 5.5880408f, 1e-5f);
  EXPECT_FLOAT_EQ(v->hull_depth, 1);
  // [boat_alt] 1 less [boat_cgy] 0.25, the height of the lower ballast points. The model moves
  // down by that 0.25 and back by cz 2.
  EXPECT_FLOAT_EQ(v->main_gear_y, 0.75f);
  EXPECT_FLOAT_EQ(v->body_frame->get_local_y(), -0.25f);
  EXPECT_FLOAT_EQ(v->body_frame->get_local_z(), -2);
  // Not a hull for the box: w 2, h 3, l 20.
  expect_root_body(2000, {88166.664f, 80666.664f, 4166.6665f});
}

// A car of box x -0.9..0.9, y -0.2..1.2, z -2..2.4: the body frame goes to (0, -0.8, -0.2) and
// the gear settings follow it, so that the wheels keep their place on the model.
const vec3 car_low{-0.9f, -0.2f, -2}, car_high{0.9f, 1.2f, 2.4f};
// No [engine_type] here: the tests append car or amphib, and that choice alone decides between
// ground springs with a drag and water springs with keel and rudder.
const std::string car_cfg =
    "auto\t[type]\n1200\t[mass]\n0.5\t[boat_alt]\n0.3\t[boat_cgy]\n0.8\t[main_gear_x]\n-0.3\t[main_gear_y]\n"
    "-1.2\t[main_gear_z]\n-0.3\t[nose_gear_y]\n1.4\t[nose_gear_z]\n2\t[body_area]\n0.35\t[body_cd]\n"
    "1\t[has_engine]\n100\t[motor_hp]\n";

// The wheels are shifted with the body frame: y -0.3 - 0.8 = -1.1, rear z -1.2 - 0.2 = -1.4, front
// z 1.4 - 0.2 = 1.2. The roof points stand over them at three quarters of the track, 0.75 x 0.8 =
// 0.6. The springs are given at the first wheel, the last wheel and the last roof point, so a
// change anywhere between those groups shows. The bumpers have fixed values, equal for car and
// amphibian.
std::vector<tree_row> car_front(const char* wheel_springs) {
  return {
      {"main_gear", K::wheel, "tug", {-0.8f, -1.1f, -1.4f}, {}, "gear_left", C::brake, wheel_springs},
      {"main_gear", K::wheel, "tug", {0.8f, -1.1f, -1.4f}, {}, "gear_right", C::brake, ""},
      {"nose_gear", K::wheel, "tug", {-0.8f, -1.1f, 1.2f}, {}, "gear_nose", C::steer, ""},
      {"nose_gear", K::wheel, "tug", {0.8f, -1.1f, 1.2f}, {}, "gear_nose2", C::steer, wheel_springs},
      {"body_point", K::point, "tug", {-0.6f, 0.7f, -1.4f}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0.6f, 0.7f, -1.4f}, {}, "", none, ""},
      {"body_point", K::point, "tug", {-0.6f, 0.7f, 1.2f}, {}, "", none, ""},
      {"body_point", K::point, "tug", {0.6f, 0.7f, 1.2f}, {}, "", none, wheel_springs},
      {"bumper_point", K::bumper, "tug", {0, 0.7f, 2.4f}, {0, 0, 0}, "", none, "full_bumper=1 kt=30000 kd=6000"},
      {"bumper_point", K::bumper, "tug", {-0.9f, 0.7f, 1.8f}, {-0.7f, 0, 0}, "", none, ""},
      {"bumper_point", K::bumper, "tug", {0.9f, 0.7f, 1.8f}, {0.7f, 0, 0}, "", none, ""},
  };
}

// Only the motor's values differ between the two vehicles. The motor sits midway between the rear
// wheels. Tow and hook are three quarters of the box, 1.8 and -1.5, without the shift that hulls
// get.
std::vector<tree_row> car_tail(const char* motor) {
  return {
      {"prop_motor", K::motor, "tug", {0, -1.1f, -1.4f}, {}, "engine1", C::engine, motor},
      {"tow_cable", K::cable, "tug", {0, 0, 1.8f}, {}, "tow_element", none, ""},
      {"hook_cable", K::hook, "tug", {0, 0, -1.5f}, {}, "hook_element", none, ""},
  };
}

TEST_F(SurfaceTrees, ACarStandsOnFourWheelsWithTheBowBumpersOnly) {
  build(car_cfg + "car\t[engine_type]\n", car_low, car_high);
  // Ground springs: kt is 25 x 1200 and kd a fifth of it; the water's constants are a tenth of
  // those, 3000 and 600.
  const char* springs = "radius=0.1 kt=30000 kd=6000 kf=1.5 wkt=3000 wkd=600 wkf=0.1 wkw=0.1 max_land=0.5";
  // The drag fills the vert_body slot and answers to the rudder, at the box's tail, z -2. The
  // thrust without a [max_thrust] is the weight, 1200 x 9.81 = 11772.
  expect_tree(car_front(springs) +
              std::vector<tree_row>{{"body_drag", K::drag, "tug", {0, 0, -2}, {}, "vert_body", C::rudder,
                                     "wing_sur=2 wing_cd0=0.35"}} +
              car_tail("motor_hp=100 max_thrust=11772 motor_type=5"));
  // The record's own gear settings are rewritten with the shifted values, not just the elements,
  // so code that reads them after the build sees the same places as the wheels.
  EXPECT_FLOAT_EQ(v->main_gear_y, -1.1f);
  EXPECT_FLOAT_EQ(v->nose_gear_y, -1.1f);
  EXPECT_FLOAT_EQ(v->main_gear_z, -1.4f);
  EXPECT_FLOAT_EQ(v->nose_gear_z, 1.2f);
  const vec3 body = v->body_frame->local.position();
  EXPECT_FLOAT_EQ(body.y, -0.8f);
  EXPECT_FLOAT_EQ(body.z, -0.2f);
  EXPECT_FLOAT_EQ(v->ref_speed, 10);  // a car keeps the record's
  // w 1.8, h 1.4, l 4.4.
  expect_root_body(1200, {3364, 3844, 1024});
}

TEST_F(SurfaceTrees, AnAmphibiansVertBodySlotHoldsItsRudderWingNotItsKeel) {
  build(car_cfg + "amphib\t[engine_type]\n", car_low, car_high);
  // The water constants come from the size, the radius and friction from the ground's.
  const char* springs = "radius=0.1 kf=1.5 kt=30000 kd=7500 wkt=6000 wkd=1500 wkf=0 wkw=0 max_land=0.5";
  // Both wings are in water, but the keel fills no slot and the rudder, a tenth of [body_area],
  // sits in vert_body. Code that follows that pointer on an amphibian reaches the wing at z -2,
  // not the larger one at the origin.
  expect_tree(car_front(springs) +
              std::vector<tree_row>{
                  {"vert_body", K::wing, "tug", {0, 0, 0}, {0, 0, q}, "", none, "wing_sur=2 wing_cd0=0.35 is_hydro=1"},
                  {"vert_stab", K::wing, "tug", {0, 0, -2}, {0, 0, q}, "vert_body", C::rudder,
                   "wing_sur=0.2 is_hydro=1"},
              } +
              car_tail("motor_hp=100 max_thrust=11772 motor_type=7"));
}

TEST_F(SurfaceTrees, ATypeTheLoaderDoesNotKnowBuildsAsABoatWithTheBowBumpersOnly) {
  // An ordinary boat is built first, because the type to be tested cannot come from the text; the
  // record keeps that boat's settings for the second pass.
  build(boat_cfg, hull_low, hull_high);
  // The first tree has to go before build_frames makes another one, and the type has to change
  // between the two calls, since the builder goes by the record's type.
  v->delete_elements();
  v->type = 40;
  v->build_frames();
  std::vector<tree_row> bow = hull_bumpers(0.1f);
  bow.resize(3);  // only boats and submarines look astern
  expect_tree(monohull_points + bow + monohull_keel + windage_at_origin + hull_tail);
}

}  // namespace
