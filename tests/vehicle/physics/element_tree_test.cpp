// The element record and its tree: defaults, links, detaching and deleting, transforms, picking,
// the broken state, the contact constants set over a tree, the medium and the release of
// attachments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/random.h"
#include "scene_graph/frame.h"
#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"

namespace {

// Names of the children of `e` in list order; a child that does not point back to `e` is marked.
std::string children_of(const element& e) {
  std::string s;
  for (const element* c = e.first_child; c; c = c->next_sibling) {
    if (!s.empty()) s += ' ';
    s += c->name;
    if (c->parent != &e) s += "(wrong parent)";
  }
  return s;
}

// root: a, b [b1, b2], c
element_tree abc_tree() {
  element_tree root = make_root(100, 1000);
  root->add_child(element_kind::point, "a");
  element* b = root->add_child(element_kind::frame, "b");
  b->add_child(element_kind::wing, "b1");
  b->add_child(element_kind::wing, "b2");
  root->add_child(element_kind::point, "c");
  return root;
}

element* named(element& root, const char* name) {
  element* found = nullptr;
  std::vector<element*> stack{&root};
  while (!stack.empty()) {
    element* e = stack.back();
    stack.pop_back();
    if (std::string(e->name) == name) found = e;
    if (e->first_child) stack.push_back(e->first_child);
    if (e->next_sibling && e != &root) stack.push_back(e->next_sibling);
  }
  return found;
}

TEST(ElementTree, ANewElementHasTheTableDefaults) {
  seed_rand15(7);
  random15 expected(7);
  const float drawn = 3.0f * static_cast<float>(expected.next()) / 32767.0f;
  element e;
  EXPECT_EQ(e.kind, element_kind::none);
  EXPECT_EQ(e.control, control_code::none);
  EXPECT_EQ(e.motor_type, motor_kind::prop);
  EXPECT_FLOAT_EQ(e.broken_wing_cla, drawn);
  EXPECT_TRUE(e.local == mat4::identity());
  EXPECT_TRUE(e.up == (vec3{0, 1, 0}));
  EXPECT_TRUE(e.enabled);
  EXPECT_TRUE(e.cable_pay_out);
  EXPECT_FALSE(e.cable_rigid);
  EXPECT_TRUE(e.cable_slips);
  const struct {
    const char* field;
    float value, expected;
  } floats[] = {
      {"rest_measure", e.rest_measure, 1}, {"mass", e.mass, 100},        {"i_xx", e.i_xx, 1000},
      {"kt", e.kt, 20000},                 {"kd", e.kd, 2000},           {"kf", e.kf, 1},
      {"kw", e.kw, 0.01f},                 {"wkt", e.wkt, 1000},         {"wkd", e.wkd, 1000},
      {"wkf", e.wkf, 1},                   {"wkw", e.wkw, 0.1f},         {"max_land", e.max_land, 1},
      {"bumper_length", e.bumper_length, 5}, {"wing_sur", e.wing_sur, 10}, {"wing_cla", e.wing_cla, 5.5f},
      {"wing_cd0", e.wing_cd0, 0.05f},     {"wing_cdi", e.wing_cdi, 0.05f}, {"wing_alm", e.wing_alm, 0.25f},
      {"lift_factor", e.lift_factor, 1},   {"density", e.density, 1.225f}, {"temperature", e.temperature, 288},
      {"fuel_left", e.fuel_left, 3600},    {"fuel_time", e.fuel_time, 3600}, {"rpm_max", e.rpm_max, 6500},
      {"rpm_min", e.rpm_min, 500},         {"motor_hp", e.motor_hp, 10}, {"prop_diam", e.prop_diam, 0.6f},
      {"rated_density", e.rated_density, 1}, {"prop_pitch", e.prop_pitch, 0.5f}, {"max_thrust", e.max_thrust, 5000},
      {"max_float", e.max_float, 5000},    {"max_altitude", e.max_altitude, 20000},
      {"cable_max_force", e.cable_max_force, 1000}, {"cable_rest_length", e.cable_rest_length, 100},
      {"cable_length", e.cable_length, 100}, {"cable_stiffness", e.cable_stiffness, 100},
      {"cable_damping", e.cable_damping, 100}, {"r_blade", e.r_blade, 3}, {"c_blade", e.c_blade, 0.2f},
      {"rotor_inertia_factor", e.rotor_inertia_factor, 5}, {"input_rate", e.input_rate, 1},
      {"output_rate", e.output_rate, 0.1f}, {"volume", e.volume, 100}, {"rho_gas", e.rho_gas, 0.1786f},
      {"temp_gas", e.temp_gas, 60},        {"broken_kw", e.broken_kw, 0.5f}, {"broken_wing_cd0", e.broken_wing_cd0, 0.25f},
      {"broken_volume", e.broken_volume, 100},
  };
  for (const auto& f : floats) EXPECT_EQ(f.value, f.expected) << f.field;
  EXPECT_EQ(e.num_props, 1);
  EXPECT_EQ(e.num_blades, 2);
}

TEST(ElementTree, LinkAppendsAChildWithItsOwnSiblings) {
  element_tree root = abc_tree();
  element* chain = new element;
  std::snprintf(chain->name, sizeof chain->name, "d");
  element* e = new element;
  std::snprintf(e->name, sizeof e->name, "e");
  chain->next_sibling = e;
  root->link_child(chain);
  root->link_child(nullptr);
  // Only the linked child learns its parent; the chain it brings keeps its own.
  EXPECT_EQ(children_of(*root), "a b c d e(wrong parent)");
  e->parent = root.get();
  EXPECT_EQ(root->get_root(), root.get());
  EXPECT_EQ(named(*root, "b1")->get_root(), root.get());
}

TEST(ElementTree, DetachPutsTheChildrenThenTheFollowingSiblingsUnderTheParent) {
  const struct {
    const char* detached;
    const char* expected;
  } cases[] = {
      {"b", "a b1 b2 c"},
      {"a", "b c"},
      {"c", "a b"},
      {"b1", "b2"},
      {"b2", "b1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detached);
    element_tree root = abc_tree();
    element* e = named(*root, c.detached);
    element* p = e->parent;
    e->detach();
    EXPECT_EQ(children_of(*p), c.expected);
    EXPECT_EQ(e->parent, nullptr);
    EXPECT_EQ(e->first_child, nullptr);
    EXPECT_EQ(e->next_sibling, nullptr);
    delete e;
  }
}

TEST(ElementTree, DeleteElementLosesOnlyTheElement) {
  element_tree root = abc_tree();
  element* b = named(*root, "b");
  EXPECT_EQ(delete_element(b), 0);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(children_of(*root), "a b1 b2 c");
  element* none = nullptr;
  EXPECT_EQ(delete_element(none), 0);
}

TEST(ElementTree, DeletingAnElementDeletesItsFollowingSiblings) {
  // Cut b off the list: b owns c through its sibling link, so deleting b frees both (the leak
  // checker of the test build sees c otherwise).
  element_tree root = abc_tree();
  element* b = named(*root, "b");
  ASSERT_TRUE(root->unlink(b));
  EXPECT_EQ(children_of(*root), "a");
  delete b;
}

TEST(ElementTree, UnlinkFindsALinkDeepInTheSubtree) {
  element_tree root = abc_tree();
  element* b2 = named(*root, "b2");
  EXPECT_TRUE(root->unlink(b2));
  EXPECT_EQ(children_of(*named(*root, "b")), "b1");
  EXPECT_FALSE(root->unlink(b2));
  delete b2;
}

TEST(ElementTree, TransformsFollowTheParentAndKeepTheAngles) {
  element_tree root = make_root(100, 1000);
  element* child = root->add_point(1, 2, 3, element_kind::point, "p");
  root->set_yaw_pitch_roll(0.3f, -0.2f, 0.1f);
  root->set_position(10, 20, 30);
  EXPECT_FLOAT_EQ(root->beta, 0.3f);
  EXPECT_FLOAT_EQ(root->alfa, -0.2f);
  EXPECT_FLOAT_EQ(root->gama, 0.1f);
  const mat4 r = mat4::rotation_yaw_pitch_roll(0.3f, -0.2f, 0.1f);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_FLOAT_EQ(root->local.m[row][col], r.m[row][col]);
  const vec3 expected = transform_coord({1, 2, 3}, root->local);
  EXPECT_NEAR(child->position.x, expected.x, 1e-4);
  EXPECT_NEAR(child->position.y, expected.y, 1e-4);
  EXPECT_NEAR(child->position.z, expected.z, 1e-4);
  EXPECT_NEAR(child->up.y, r.m[1][1], 1e-6);
  root->move_by(1, 0, 0);
  EXPECT_FLOAT_EQ(root->position.x, 11);
  // Turning keeps the translation.
  root->set_yaw_pitch_roll(0, 0, 0);
  EXPECT_FLOAT_EQ(root->position.z, 30);
  const vec3 v{1, 2, 3};
  root->update_world(&v);
  EXPECT_TRUE(child->velocity == v);
}

TEST(ElementTree, PickTakesTheFirstChildFirstWithinTheDistance) {
  // root: a [a1], b; the ray runs along z through b; a1 is farther off it but comes first.
  element_tree root = make_root(100, 1000);
  element* a = root->add_point(5, -3, 0, element_kind::frame, "a");
  element* a1 = a->add_point(-4.5f, 0, 0, element_kind::point, "a1");  // 0.5 m off the ray
  element* b = root->add_point(0.1f, -3, 10, element_kind::point, "b");
  place(*root, 0, 3, 0);  // the root 3 m above the ray
  element* out = nullptr;
  float d = 0;
  ASSERT_TRUE(root->pick({0, 0, 1}, {0, 0, -5}, 1.0f, out, d));
  EXPECT_EQ(out, a1);
  EXPECT_NEAR(d, 0.5f, 1e-5);
  ASSERT_TRUE(root->pick({0, 0, 1}, {0, 0, -5}, 0.2f, out, d));
  EXPECT_EQ(out, b);
  EXPECT_FALSE(root->pick({0, 0, 1}, {0, 0, -5}, 0.05f, out, d));
}

TEST(ElementTree, SinkLevelIsTheLargestBelowAndAfter) {
  element_tree root = abc_tree();
  named(*root, "b2")->sink_level = 7;
  named(*root, "c")->sink_level = 3;
  EXPECT_FLOAT_EQ(root->get_sink_level(), 7);
  EXPECT_FLOAT_EQ(root->get_sink_level(9), 9);
  EXPECT_FLOAT_EQ(named(*root, "c")->get_sink_level(), 3);
}

TEST(ElementTree, BreakingAndRepairingRestoresTheSwappedValues) {
  seed_rand15(11);
  element_tree root = abc_tree();
  element* b1 = named(*root, "b1");
  b1->kw = 0.02f;
  b1->wing_cla = 4.25f;
  b1->wing_cd0 = 0.03f;
  b1->volume = 321;
  const float broken_cla = b1->broken_wing_cla;
  root->frozen = true;
  root->set_broken(true, 4);
  EXPECT_TRUE(b1->broken);
  EXPECT_FALSE(root->frozen);
  EXPECT_FLOAT_EQ(b1->kw, 0.5f);
  EXPECT_FLOAT_EQ(b1->wing_cla, broken_cla);
  EXPECT_FLOAT_EQ(b1->wing_cd0, 0.25f);
  EXPECT_FLOAT_EQ(b1->volume, 100);
  EXPECT_FLOAT_EQ(b1->sink_level, 4);
  root->set_broken(false, 0);
  EXPECT_EQ(b1->kw, 0.02f);
  EXPECT_EQ(b1->wing_cla, 4.25f);
  EXPECT_EQ(b1->wing_cd0, 0.03f);
  EXPECT_EQ(b1->volume, 321);
}

TEST(ElementTree, BreakingWithoutALevelDrawsOnePerElement) {
  element_tree root = abc_tree();
  seed_rand15(5);
  random15 expected(5);
  root->set_broken(true, 0);
  // Visit order: the element, its first child's subtree, then its next sibling's.
  for (const char* n : {"root", "a", "b", "b1", "b2", "c"}) {
    const float level = 20.0f * (1.0f - 2.0f * static_cast<float>(expected.next()) / 32767.0f);
    EXPECT_FLOAT_EQ(named(*root, n)->sink_level, level) << n;
  }
}

TEST(ElementTree, BreakingInTheStateAlreadyHeldStopsTheWalk) {
  element_tree root = abc_tree();
  element* b1 = named(*root, "b1");
  b1->set_broken(true, 2);  // b1 and b2 (its following sibling) broken, the rest not
  const float kw = b1->kw;
  root->set_broken(false, 0);
  EXPECT_TRUE(b1->broken);
  EXPECT_EQ(b1->kw, kw);
  EXPECT_TRUE(named(*root, "b2")->broken);
}

TEST(ElementTree, ContactConstantsFromSize) {
  const struct {
    float softness;
    float s;  // what it acts as
  } cases[] = {{0.5f, 1}, {1, 1}, {4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.softness);
    element_tree root = make_root(1000, 1000);
    element* p = root->add_child(element_kind::point, "p");
    element* w = root->add_child(element_kind::wheel, "w");
    element* b = root->add_child(element_kind::bumper, "b");
    element* wing = root->add_child(element_kind::wing, "wing");
    const float m = 1000, h = 2, v = 4;
    root->set_contact_springs_by_size(m, h, v, c.softness);
    for (element* e : {p, w}) {
      EXPECT_FLOAT_EQ(e->kt, 10 / c.s * m / h);
      EXPECT_FLOAT_EQ(e->kd, 2.5f / c.s * m / h);
    }
    EXPECT_FLOAT_EQ(b->kt, 25 * m);
    EXPECT_FLOAT_EQ(b->kd, 5 * m);
    for (element* e : {p, w, b}) {
      EXPECT_FLOAT_EQ(e->wkt, 10 / c.s * m / v);
      EXPECT_FLOAT_EQ(e->wkd, 2.5f / c.s * m / v);
      EXPECT_EQ(e->wkf, 0);
      EXPECT_EQ(e->wkw, 0);
      EXPECT_FLOAT_EQ(e->max_thrust, 25 * m);
      EXPECT_FLOAT_EQ(e->max_float, 5 * m);
      EXPECT_FLOAT_EQ(e->max_land, 5 * h);
    }
    EXPECT_EQ(wing->kt, 20000);
    EXPECT_EQ(root->kt, 20000);
  }
}

TEST(ElementTree, ContactConstantsFromRadius) {
  for (bool stiff : {false, true}) {
    SCOPED_TRACE(stiff);
    element_tree root = make_root(1000, 1000);
    element* p = root->add_child(element_kind::point, "p");
    element* b = root->add_child(element_kind::bumper, "b");
    element* motor = root->add_child(element_kind::motor, "m");
    const float m = 500, r = 0.2f;
    root->set_contact_springs(m, r, stiff);
    EXPECT_FLOAT_EQ(p->radius, r);
    EXPECT_FLOAT_EQ(p->kt, 2.5f * m / r);
    EXPECT_FLOAT_EQ(p->kd, 0.5f * m / r);
    EXPECT_FLOAT_EQ(b->kt, 25 * m);
    EXPECT_FLOAT_EQ(p->max_land, 5 * r);
    EXPECT_FLOAT_EQ(p->kf, stiff ? 0.5f : 1.5f);
    EXPECT_FLOAT_EQ(p->wkt, (stiff ? 12.5f : 2.5f) * m);
    EXPECT_FLOAT_EQ(b->wkd, (stiff ? 2.5f : 0.5f) * m);
    EXPECT_FLOAT_EQ(p->wkf, stiff ? 0.01f : 0.1f);
    EXPECT_EQ(motor->radius, 0);
  }
}

TEST(ElementTree, ReleaseLetsGoOfAGoneTreeAndFrame) {
  element_tree mine = make_root(100, 1000, "mine");
  element_tree gone = make_root(100, 1000, "gone");
  element_tree other = make_root(100, 1000, "other");
  element* gone_hook = gone->add_child(element_kind::hook, "hook");
  element* tow = mine->add_child(element_kind::cable, "tow");
  element* group = mine->add_child(element_kind::frame, "group");
  element* bumper = group->add_child(element_kind::bumper, "bumper");
  element* line = group->add_child(element_kind::cable, "line");
  element* kept = mine->add_child(element_kind::cable, "kept");
  frame* post = nullptr;
  frame* ring = nullptr;
  ASSERT_TRUE(create_frame(nullptr, post, "post"));
  ASSERT_TRUE(create_frame(post, ring, "ring"));
  tow->attached_element = gone_hook;
  bumper->attached_element = gone.get();
  bumper->bumper_hit = true;
  bumper->ground_height = 2;
  line->attached_frame = ring;
  kept->attached_element = other.get();

  mine->release_attachments(gone.get(), post);
  EXPECT_EQ(tow->attached_element, nullptr);
  EXPECT_EQ(bumper->attached_element, nullptr);
  EXPECT_FALSE(bumper->bumper_hit);
  EXPECT_LT(bumper->ground_height, 0);
  EXPECT_EQ(line->attached_frame, nullptr);
  EXPECT_EQ(kept->attached_element, other.get());
  mine->release_attachments(nullptr, nullptr);
  EXPECT_EQ(kept->attached_element, other.get());
  delete_frame(post);
}

// ---------------------------------------------------------------------------------------------

TEST(ElementMedium, TheStandardAtmosphereChangesFormulaAbove11000m) {
  const struct {
    float altitude, density, temperature;
  } cases[] = {
      {0, 1.225f, 288},
      {11000, 0.3639106f, 216.7f},   // 1.225 (1 - 2.2557e-5 h)^4.2561
      {11001, 0.3638564f, 216.7f},   // 2.06211 / e^(1.57688e-4 h)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.altitude);
    fake_physics_world w;
    w.origin_y = 1000;  // the altitude is world y plus the origin height
    w.wind = {3, 0, 0};
    element e;
    e.position = {0, c.altitude - 1000, 0};
    e.velocity = {10, 0, 0};
    e.sample_medium(w);
    EXPECT_FLOAT_EQ(e.altitude, c.altitude);
    EXPECT_NEAR(e.density, c.density, 2e-6);
    EXPECT_NEAR(e.temperature, c.temperature, 1e-4);
    EXPECT_FALSE(e.in_water);
    EXPECT_TRUE(e.relative_velocity == (vec3{7, 0, 0}));
  }
}

TEST(ElementMedium, AHydrofoilUnderWaterMovesWithTheWater) {
  fake_physics_world w;
  w.sea_level = 2;
  w.water_current = {1, 0, -1};
  w.surge = 0.8f;
  w.wind = {5, 0, 0};
  for (bool hydro : {true, false}) {
    SCOPED_TRACE(hydro);
    element e;
    e.is_hydro = hydro;
    e.position = {0, 1, 0};
    e.velocity = {4, 0, 3};
    w.wave_height = 0;
    e.sample_medium(w);
    w.now += 100, w.wave_height = 0.1f;  // the next wave frame: rising at 1 m/s, the surge 0.8 at most
    e.sample_medium(w);
    EXPECT_TRUE(e.in_water);
    if (hydro) {
      EXPECT_FLOAT_EQ(e.density, 1000);
      EXPECT_FLOAT_EQ(e.water_level, 0.2f);  // a quarter of the way to the surge
      EXPECT_TRUE(e.relative_velocity == (vec3{3, -0.2f, 4}));
    } else {
      EXPECT_NEAR(e.density, 1.225f, 1e-3);
      EXPECT_TRUE(e.relative_velocity == (vec3{-1, 0, 3}));
    }
  }
}

// The water around a hydrofoil moves up and down as the surface at its spot does, once per wave
// frame, and never faster than the surge law allows there. Over level water or a trough that holds
// still it does not move at all, whatever the law's upflow: a keel heeled there would turn that
// upflow into a side force that heels the boat further.
TEST(ElementMedium, TheWaterAroundAHydrofoilRisesAndFallsWithTheSurface) {
  const struct {
    const char* name;
    float law;          // the surge law's value at the spot
    float rise;         // the surface's rise over the 100 ms between wave frames (m)
    float water_speed;  // the vertical speed taken for the water
  } cases[] = {
      {"level water", 0.8f, 0, 0},
      {"a rising surface", 0.8f, 0.05f, 0.5f},
      {"a falling surface", 0.8f, -0.05f, -0.5f},
      {"faster than the law", 0.8f, 0.2f, 0.8f},
      {"falling faster than the law", -0.8f, -0.2f, -0.8f},
      {"beyond the law's reach", 0, 0.05f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_physics_world w;
    w.sea_level = 2;
    w.surge = c.law;
    w.water_slope_x = 0.1f;  // standing still in time: only the element's own way across it
    element e;
    e.is_hydro = true;
    e.position = {0, 1.5f, 0};
    e.sample_medium(w);
    w.now += 100, w.wave_height = c.rise;
    e.position = {3, 1.5f, 0};  // 0.3 m up the slope since: the rise is the spot's, not the path's
    for (int step = 0; step < 40; ++step) e.sample_medium(w);  // sub-steps of the same wave frame
    EXPECT_NEAR(e.water_level, c.water_speed, 1e-4f);
    EXPECT_NEAR(e.relative_velocity.y, -c.water_speed, 1e-4f);
  }
}

}  // namespace
