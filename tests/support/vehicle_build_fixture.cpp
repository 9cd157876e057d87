/*
 * Builds a vehicle from the text of a vehicle.cfg and compares its element tree with expected
 * rows. SetUp replaces the model loading service with one that can make a plain box; build()
 * writes the file, reads it and builds the frames; the expect_ methods then check the result. They
 * go through v, so build() has to come first. Rows name fields and slots as text, which two tables
 * turn into member access.
 */
#include "support/vehicle_build_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "world/scene_proxie.h"

namespace {

// The parameters a row may check, by the field's name.
struct field {
  const char* name;
  double (*get)(const element&);
};
// #f makes the text key the member's own name, so a row says mass=50 to check e.mass; the cast
// lets bool and integer members compare as numbers, true as 1.
#define ELEMENT_FIELD(f) \
  field { #f, [](const element& e) { return static_cast<double>(e.f); } }
const field fields[] = {
    ELEMENT_FIELD(wing_sur),      ELEMENT_FIELD(wing_al0),     ELEMENT_FIELD(wing_alm),    ELEMENT_FIELD(wing_cd0),
    ELEMENT_FIELD(wing_cdi),      ELEMENT_FIELD(wing_cla),     ELEMENT_FIELD(is_hydro),    ELEMENT_FIELD(positive_cl),
    ELEMENT_FIELD(prop_wash),     ELEMENT_FIELD(mass),         ELEMENT_FIELD(generated),   ELEMENT_FIELD(full_bumper),
    ELEMENT_FIELD(enabled),       ELEMENT_FIELD(radius),       ELEMENT_FIELD(kt),          ELEMENT_FIELD(kd),
    ELEMENT_FIELD(kf),            ELEMENT_FIELD(wkt),          ELEMENT_FIELD(wkd),         ELEMENT_FIELD(wkf),
    ELEMENT_FIELD(wkw),           ELEMENT_FIELD(max_land),     ELEMENT_FIELD(fuel_left),   ELEMENT_FIELD(fuel_time),
    ELEMENT_FIELD(rpm_max),       ELEMENT_FIELD(rpm_min),      ELEMENT_FIELD(motor_hp),    ELEMENT_FIELD(prop_diam),
    ELEMENT_FIELD(max_thrust),    ELEMENT_FIELD(max_altitude), ELEMENT_FIELD(motor_type),  ELEMENT_FIELD(num_props),
    ELEMENT_FIELD(r_blade),       ELEMENT_FIELD(c_blade),      ELEMENT_FIELD(num_blades),  ELEMENT_FIELD(i_yy),
    ELEMENT_FIELD(rotor_powered), ELEMENT_FIELD(rotor_ccw),    ELEMENT_FIELD(temp_gas),    ELEMENT_FIELD(volume),
    ELEMENT_FIELD(broken_volume), ELEMENT_FIELD(input_rate),   ELEMENT_FIELD(output_rate), ELEMENT_FIELD(is_hot_air),
};
#undef ELEMENT_FIELD

// The element slots of the vehicle by name.
struct slot {
  const char* name;
  element* vehicle::*member;
};
#define VEHICLE_SLOT(s) \
  slot { #s, &vehicle::s }
const slot slots[] = {
    VEHICLE_SLOT(gear_left),         VEHICLE_SLOT(gear_right),   VEHICLE_SLOT(gear_nose),
    VEHICLE_SLOT(gear_nose2),        VEHICLE_SLOT(frame_element), VEHICLE_SLOT(wing_left),
    VEHICLE_SLOT(wing_right),        VEHICLE_SLOT(horiz_stab),   VEHICLE_SLOT(vert_stab),
    VEHICLE_SLOT(horiz_body),        VEHICLE_SLOT(vert_body),    VEHICLE_SLOT(vert_stab2),
    VEHICLE_SLOT(horiz_body2),       VEHICLE_SLOT(vert_body2),   VEHICLE_SLOT(engine1),
    VEHICLE_SLOT(engine2),           VEHICLE_SLOT(engine3),      VEHICLE_SLOT(main_rotor),
    VEHICLE_SLOT(tail_rotor),        VEHICLE_SLOT(tow_element),  VEHICLE_SLOT(hook_element),
    VEHICLE_SLOT(main_sail_element), VEHICLE_SLOT(jib_element),  VEHICLE_SLOT(spinnaker_element),
    VEHICLE_SLOT(crew_mass_element),
};
#undef VEHICLE_SLOT

std::vector<std::string> words_of(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text ? text : "");
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

element* vehicle::*slot_named(const std::string& name) {
  for (const slot& s : slots)
    if (name == s.name) return s.member;
  // This failure does not stop the test, so callers must check for the null result before using
  // it.
  ADD_FAILURE() << "no slot " << name;
  return nullptr;
}

// The tolerance is relative above 1 and absolute below: 2000 may be off by 0.2, 0.5 by 0.0001.
void near(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << what;
}

// Lists an element, then all below it, then its next sibling: A with child B and sibling C gives
// A, B, C. Rows are matched in this order.
void walk(const element* e, std::vector<const element*>& out) {
  for (; e; e = e->next_sibling) {
    out.push_back(e);
    walk(e->first_child, out);
  }
}

}  // namespace

void vehicle_build_test::SetUp() {
  vehicle_files_test::SetUp();
  saved_services_ = g_vehicle_build_services;
  saved_managed_ = g_scene_proxie.managed_group;
  create_frame(nullptr, managed, "managed");
  g_scene_proxie.managed_group = &managed;
  g_vehicle_build_services = {};
  g_vehicle_build_services.load_models = [this](vehicle& r) {
    ++model_loads;
    r.read_components_cfg();
    // A vehicle without components gets one model with the test's box. With components, or when
    // that frame cannot be made, the else branch measures the body frame instead.
    if (r.component_count == 0 && r.body_frame && create_frame(r.body_frame, r.model, "model")) {
      r.model->box_min = box_low;
      r.model->box_max = box_high;
    } else if (r.body_frame) {
      r.body_frame->compute_box();  // the components' models
    }
    // Takes the test's box even when there are components: a wing_span of 12 with a box 10 wide
    // and 8 long gives 12.
    r.size = std::max({r.wing_span, box_high.x - box_low.x, box_high.z - box_low.z});
    // Runs last, so that a test's hook can override the box and size set above.
    if (after_models) after_models(r);
  };
}

void vehicle_build_test::TearDown() {
  // The vehicle goes while the managed group and the services it was built with are still in
  // place.
  v.reset();
  delete_frame(managed);
  g_scene_proxie.managed_group = saved_managed_;
  g_vehicle_build_services = saved_services_;
  vehicle_files_test::TearDown();
}

void vehicle_build_test::build(const std::string& cfg, const vec3& low, const vec3& high) {
  file("vehicle.cfg", cfg);
  box_low = low;
  box_high = high;
  v = std::make_unique<vehicle>();
  std::snprintf(v->name, sizeof v->name, "%s", "tug");
  g_app.log_text.clear();
  // A failed read leaves only build(): the calling test goes on with a vehicle whose frames were
  // not built.
  ASSERT_TRUE(v->read_vehicle_cfg());
  v->build_frames();
}

std::vector<const element*> vehicle_build_test::elements_below_root() const {
  std::vector<const element*> out;
  if (v->root_element) walk(v->root_element->first_child, out);
  return out;
}

std::vector<std::string> vehicle_build_test::names_below_root() const {
  std::vector<std::string> out;
  for (const element* e : elements_below_root()) out.push_back(e->name);
  return out;
}

int vehicle_build_test::count_named(const char* name) const {
  int n = 0;
  for (const element* e : elements_below_root()) n += std::strcmp(e->name, name) == 0;
  return n;
}

void vehicle_build_test::expect_row(const element& e, const tree_row& row) const {
  const std::string at = std::string(row.name) + " (" + e.name + ")";
  EXPECT_STREQ(e.name, row.name);
  EXPECT_EQ(e.kind, row.kind) << at;
  EXPECT_STREQ(e.parent ? e.parent->name : "", row.parent) << at;
  const vec3 p = e.local.position();
  near(p.x, row.at.x, at + " x");
  near(p.y, row.at.y, at + " y");
  near(p.z, row.at.z, at + " z");
  const mat4 r = mat4::rotation_yaw_pitch_roll(row.turn.x, row.turn.y, row.turn.z);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) near(e.local.m[i][j], r.m[i][j], at + " orientation");
  EXPECT_EQ(e.control, row.control) << at;
  for (const std::string& w : words_of(row.values)) {
    const auto eq = w.find('=');
    // Each word must be name=value without spaces, since the text is split at white space; a
    // malformed or unknown one ends this row's check.
    ASSERT_NE(eq, std::string::npos) << w;
    const std::string key = w.substr(0, eq);
    const field* f = std::find_if(std::begin(fields), std::end(fields), [&](const field& x) { return key == x.name; });
    ASSERT_NE(f, std::end(fields)) << "no field " << key;
    near(f->get(e), std::stod(w.substr(eq + 1)), at + " " + key);
  }
  for (const std::string& s : words_of(row.slots))
    if (auto member = slot_named(s)) {
      // Compares addresses, so a slot pointing at another element of the same name fails.
      EXPECT_EQ((*v).*member, &e) << at << " in " << s;
    }
}

void vehicle_build_test::expect_root_body(float mass, const vec3& inertia) const {
  ASSERT_NE(v->root_element, nullptr);
  const element& r = *v->root_element;
  EXPECT_FLOAT_EQ(r.mass, mass);
  // The tolerance scales with the expected value, so an expected 0 has to match exactly.
  EXPECT_NEAR(r.i_xx, inertia.x, 1e-6f * inertia.x);
  EXPECT_NEAR(r.i_yy, inertia.y, 1e-6f * inertia.y);
  EXPECT_NEAR(r.i_zz, inertia.z, 1e-6f * inertia.z);
}

void vehicle_build_test::expect_tree(const std::vector<tree_row>& rows) const {
  const auto below = elements_below_root();
  // Stops here when the counts differ, which keeps the index below valid for both lists.
  ASSERT_EQ(below.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    expect_row(*below[i], rows[i]);
  }
  // A slot that no row names must be null, so the rows have to list every slot the vehicle fills.
  for (const slot& s : slots) {
    bool named = false;
    for (const tree_row& row : rows)
      for (const std::string& w : words_of(row.slots)) named = named || w == s.name;
    if (!named) {
      EXPECT_EQ((*v).*s.member, nullptr) << s.name << " should be empty";
    }
  }
}

void vehicle_build_test::expect_rows(const std::vector<tree_row>& rows) const {
  const auto below = elements_below_root();
  std::size_t from = 0;
  for (const tree_row& row : rows) {
    // Starts after the last match, so rows may skip elements but must keep tree order: with
    // elements A, B, A, the rows A, A match at 0 and 2.
    const auto it = std::find_if(below.begin() + static_cast<std::ptrdiff_t>(from), below.end(),
                                 [&](const element* e) { return std::strcmp(e->name, row.name) == 0; });
    ASSERT_NE(it, below.end()) << "no further " << row.name;
    expect_row(**it, row);
    from = static_cast<std::size_t>(it - below.begin()) + 1;
  }
}
