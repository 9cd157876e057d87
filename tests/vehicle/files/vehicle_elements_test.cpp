// elements.cfg: blocks and kinds, the tree's three levels, element, vehicle and flame keys, the
// reader's end steps; the writer byte for byte against a file written from the format, the round
// trip; the two deletions; hostile files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

// Binary mode keeps line ends untranslated, which the byte-for-byte comparison needs. A file that
// cannot be opened gives an empty string, so the caller has to check for that.
std::string fixture_text(const std::string& name) {
  std::ifstream in(std::string(QUELMAR_FIXTURES) + "/vehicle_writers/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "name:kind" of each child of `e`, children of frames in brackets.
std::string shape(const element* e) {
  // The element passed in is not printed itself, just what hangs below it, for example
  // "f_frame:8[a_wing:4]". A child whose parent link does not point back adds "(wrong parent)", so
  // one string comparison checks order, nesting and links together.
  std::string s;
  for (const element* c = e->first_child; c; c = c->next_sibling) {
    if (!s.empty()) s += ' ';
    s += std::string(c->name) + ":" + std::to_string(c->kind);
    if (c->first_child) s += "[" + shape(c) + "]";
    if (c->parent != e) s += "(wrong parent)";
  }
  return s;
}

// Tests feed text to the fixture's v and then look at it twice: as a tree from root_element and as
// the flat list elements, in reading order. Elements pile up in v, so a test with several cases
// calls fresh_vehicle() before each. at() does not check its index, so the count should be
// asserted first where it may be short.
class VehicleElements : public vehicle_files_test {
 protected:
  // The result is false when the text leaves the vehicle without elements.
  bool read(const std::string& text) { return v->parse_elements_cfg(text, "elements.cfg"); }
  // The element of the list at `i`.
  element& at(int i) { return *v->elements[i]; }
};

TEST_F(VehicleElements, KindWordsChooseTheKindAndNamesAreLowerCased) {
  const struct {
    const char* value;
    int kind;  // -1: no element made
  } cases[] = {
      {"Wing_L", element_kind::wing},     {"hook_cable", element_kind::cable}, {"main_mrotor", element_kind::mrotor},
      {"tail_trotor", element_kind::trotor}, {"hot_balloon", element_kind::balloon}, {"crew_mass", element_kind::mass},
      {"nose_wheel", element_kind::wheel}, {"bow_bumper", element_kind::bumper},   {"skid_point", element_kind::point},
      {"jet_motor", element_kind::motor},  {"hull_drag", element_kind::drag},       {"frontend", -1},
      {"banana", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    fresh_vehicle();
    // A body has to come first or nothing is built, so the element under test is number 1. The
    // capital in [Element] shows that keys are matched without regard to case.
    ASSERT_TRUE(read("hull_body [element]\n" + std::string(c.value) + "\t[Element]\n"));
    // frontend contains end and closes a block, while banana contains no kind word; both leave the
    // body alone in the list.
    if (c.kind < 0) {
      EXPECT_EQ(v->element_count, 1);
      continue;
    }
    ASSERT_EQ(v->element_count, 2);
    // hook_cable contains two kind words and comes out as a cable, not a hook.
    EXPECT_EQ(at(1).kind, c.kind);
    std::string lower = c.value;
    // tolower() is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_STREQ(at(1).name, lower.c_str());
  }
  // The key first makes nothing.
  fresh_vehicle();
  EXPECT_FALSE(read("[element] hull\n[element] wing_l\n"));
  EXPECT_EQ(v->element_count, 0);
  EXPECT_EQ(v->root_element, nullptr);
}

TEST_F(VehicleElements, FramesHoldTheElementsReadAfterThemUntilAnEndBlock) {
  // The tree is root, frame, element and no deeper. frontend closes f1_frame, so d_drag hangs from
  // the root again. f3_frame arrives while f2_frame is still open and becomes its sibling, not its
  // child.
  ASSERT_TRUE(read("Hull_Body [element]\n"
                   "a_point [element]\n"
                   "f1_frame [element]\n"
                   "b_wing [element]\n"
                   "c_wheel [element]\n"
                   "frontend [element]\n"
                   "d_drag [element]\n"
                   "f2_frame [element]\n"
                   "e_mass [element]\n"
                   "f3_frame [element]\n"
                   "g_point [element]\n"));
  EXPECT_EQ(shape(v->root_element),
            "a_point:1 f1_frame:8[b_wing:4 c_wheel:2] d_drag:5 f2_frame:8[e_mass:13] f3_frame:8[g_point:1] "
            "tow_cable:9 hook_cable:10");
  // The ten are the lines that made an element, body included. The frontend line made none, and
  // the tow and hook points added at the end hang in the tree without being in the list.
  EXPECT_EQ(v->element_count, 10);
  // The file ended inside a frame: the next file (a component's) goes on in it.
  EXPECT_STREQ(v->frame_element->name, "f3_frame");
  // frame_element outlives the call, so h_point, read from a second text, lands in f3_frame as
  // element number 10.
  ASSERT_TRUE(v->parse_elements_cfg("h_point [element]\n", "component.cfg"));
  EXPECT_EQ(v->elements[10]->parent, v->frame_element);
}

TEST_F(VehicleElements, ABodyComesFirstAndASecondOneRenamesTheRoot) {
  // Without a body the point is dropped, and with it the key line that follows.
  EXPECT_FALSE(read("p_point [element]\n5 [x]\n"));
  EXPECT_EQ(v->element_count, 0);
  fresh_vehicle();
  ASSERT_TRUE(read("first_body [element]\n500 [mass]\nw_wing [element]\nsecond_body [element]\n7 [mass]\n"));
  // second_body adds no element; it just gives the root a new name.
  EXPECT_EQ(v->element_count, 2);
  EXPECT_STREQ(v->root_element->name, "second_body");
  // The root keeps its 500 because the 7 after second_body goes to w_wing, which is still the last
  // element of the list.
  EXPECT_FLOAT_EQ(v->root_element->mass, 500);
  // The keys after the second body go to the list's last element.
  EXPECT_FLOAT_EQ(at(1).mass, 7);
}

TEST_F(VehicleElements, ElementKeysSetTheirFields) {
  // Key lines belong to the element read last, so the order of this text decides which at() index
  // holds which values: 1 motor, 2 balloon, 3 rotor, 4 wheel, 5 wing.
  ASSERT_TRUE(read("hull_body [element]\n"
                   "750 [MASS]\n1100 [i_xx]\n2200 [i_yy]\n3300 [i_zz]\n0.1 [dx]\n-0.2 [dy]\n0.3 [dz]\n"
                   "m_motor [element]\n"
                   "1 [x]\n2 [y]\n3 [z]\n0.4 [beta]\n0.3 [alfa]\n0.2 [gama]\n"
                   "jetab [motor_type]\n2.7 [num_props]\n900 [fuel_time]\n7000 [rpm_max]\n800 [rpm_min]\n"
                   "8000 [max_thrust]\n9000 [max_altitude]\n150 [motor_hp]\n1.8 [prop_diam]\n0.5 [prop_wash]\n"
                   "vector [control]\n"
                   "b_balloon [element]\n"
                   "1 [is_hot_air]\n2 [input_rate]\n0.3 [output_rate]\n3000 [volume]\n0.2 [rho_gas]\n90 [temp_gas]\n"
                   "55 [fuel_left]\n"
                   "r_mrotor [element]\n"
                   "1 [rotor_powered]\n-1 [rotor_ccw]\n4.9 [num_blades]\n6 [r_blade]\n0.3 [c_blade]\n"
                   "w_wheel [element]\n"
                   "1 [kt]\n2 [kd]\n3 [kf]\n4 [kw]\n5 [wkt]\n6 [wkd]\n7 [wkf]\n8 [wkw]\n9 [max_float]\n0.7 [max_land]\n"
                   "0.35 [radius]\n0.5 [full_bumper]\n"
                   "a_wing [element]\n"
                   "1 [positive_cl]\n0 [is_hydro]\n12 [wing_sur]\n4 [wing_cla]\n0.06 [wing_cd0]\n0.07 [wing_cdi]\n"
                   "0.02 [wing_al0]\n0.3 [wing_alm]\n"));
  const element& root = *v->root_element;
  EXPECT_FLOAT_EQ(root.mass, 750);
  EXPECT_FLOAT_EQ(root.i_yy, 2200);
  EXPECT_FLOAT_EQ(root.dy, -0.2f);
  const element& m = at(1);
  // The position is kept in row 3 of the local matrix, x to z in columns 0 to 2.
  EXPECT_FLOAT_EQ(m.local.m[3][0], 1);
  EXPECT_FLOAT_EQ(m.local.m[3][2], 3);
  EXPECT_FLOAT_EQ(m.beta, 0.4f);
  // The reader flips the sign of [alfa]: 0.3 in the file is -0.3 in the element, and that value
  // serves as the pitch of the matrix below.
  EXPECT_FLOAT_EQ(m.alfa, -0.3f);
  EXPECT_FLOAT_EQ(m.gama, 0.2f);
  // The order of arguments matters: beta is the yaw, alfa the pitch and gama the roll. The loop
  // compares just the 3 by 3 rotation part, as row 3 holds the position.
  const mat4 r = mat4::rotation_yaw_pitch_roll(0.4f, -0.3f, 0.2f);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(m.local.m[row][col], r.m[row][col], 1e-6f);
  EXPECT_EQ(m.motor_type, motor_kind::jetab);
  // Whole-number fields drop the fraction, 2.7 to 2 here and 4.9 blades to 4 below.
  EXPECT_EQ(m.num_props, 2);
  EXPECT_FLOAT_EQ(m.rpm_max, 7000);
  EXPECT_FLOAT_EQ(m.prop_wash, 0.5f);
  EXPECT_EQ(m.control, control_code::vector);
  const element& b = at(2);
  EXPECT_TRUE(b.is_hot_air);
  EXPECT_FLOAT_EQ(b.rho_gas, 0.2f);
  EXPECT_FLOAT_EQ(b.fuel_left, b.fuel_time);  // "[fuel_left]" is not read
  const element& rotor = at(3);
  EXPECT_TRUE(rotor.rotor_powered);
  // The file says -1, so a value other than zero is not enough to set this flag.
  EXPECT_FALSE(rotor.rotor_ccw);
  EXPECT_EQ(rotor.num_blades, 4);
  const element& w = at(4);
  EXPECT_FLOAT_EQ(w.wkw, 8);
  EXPECT_FLOAT_EQ(w.radius, 0.35f);
  EXPECT_TRUE(w.full_bumper);
  const element& a = at(5);
  EXPECT_TRUE(a.positive_cl);
  EXPECT_FALSE(a.is_hydro);
  EXPECT_FLOAT_EQ(a.wing_alm, 0.3f);
  // The unread [fuel_left] line leaves no message, unlike an unknown key in vehicle.cfg.
  EXPECT_EQ(g_app.log_text, "");
}

// A later match replaces an earlier one, so elevator_flap ends as flap. Text that contains none of
// the words keeps the old value: diesel stays rocket, and rotor stays hull, since the listed words
// mrotor and trotor are longer than it.
TEST_F(VehicleElements, MotorAndControlWordsAreSearchedAndTheLastFoundCounts) {
  const struct {
    const char* key;
    const char* value;
    int expected;
  } cases[] = {
      {"[motor_type]", "jetab", motor_kind::jetab},    {"[motor_type]", "waterjet", motor_kind::waterjet},
      {"[motor_type]", "propvp", motor_kind::propvp},  {"[motor_type]", "diesel", motor_kind::rocket},
      {"[control]", "elevator_flap", control_code::flap}, {"[control]", "parawingl", control_code::parawing},
      {"[control]", "rotor", control_code::hull},      {"[control]", "aileronr", control_code::aileronr},
      {"[control]", "trotor", control_code::trotor},   {"[control]", "mainsail", control_code::main},
  };
  for (const auto& c : cases) {
    fresh_vehicle();
    // The rocket and hull lines give both fields a known earlier value, which the cases without a
    // match must preserve.
    ASSERT_TRUE(read(std::string("hull_body [element]\nm_motor [element]\nrocket [motor_type]\nhull [control]\n") +
                     c.value + " " + c.key + "\n"));
    const element& m = at(1);
    EXPECT_EQ(std::string(c.key) == "[control]" ? m.control : m.motor_type, c.expected) << c.value;
  }
}

TEST_F(VehicleElements, VehicleKeysOfComponentFilesSetTheVehicle) {
  // These keys stand inside the body's block, yet their values go to the vehicle and not to the
  // element.
  ASSERT_TRUE(read("hull_body [element]\n"
                   "120 [max_temp]\n0.4 [max_tilt]\nCockpit_Panel [panel_name]\n1.5 [panel_y]\n"
                   "Skipper [pilot_name]\n0.8 [pilot_z]\n2 [camera_y]\n0.5 [has_rcs]\n2.9 [has_deck]\n"
                   "0.3 [deck_alt]\n1 [hide_water]\n0.5 [auto_pilot_gain]\n-8 [sink_max]\n"
                   "p_point [element]\n4 [x]\n"));
  EXPECT_FLOAT_EQ(v->max_temp, 120);
  EXPECT_FLOAT_EQ(v->max_tilt, 0.4f);
  // Names are stored in lower case, as element names are.
  EXPECT_STREQ(v->panel_name, "cockpit_panel");
  EXPECT_FLOAT_EQ(v->panel_y, 1.5f);
  EXPECT_STREQ(v->pilot_name, "skipper");
  EXPECT_FLOAT_EQ(v->pilot_z, 0.8f);
  EXPECT_FLOAT_EQ(v->camera_y, 2);
  // has_rcs is treated as a flag, so 0.5 becomes 1, whereas has_deck is a number cut to a whole
  // one, 2.9 to 2.
  EXPECT_EQ(v->has_rcs, 1);
  EXPECT_EQ(v->has_deck, 2);
  EXPECT_EQ(v->hide_water, 1);
  EXPECT_FLOAT_EQ(v->sink_max, -8);
  // Reading a name also raises its pending mark, which tells later code that the name came from an
  // element file.
  EXPECT_EQ(v->panel_name_pending, 1);
  EXPECT_EQ(v->pilot_name_pending, 1);
  // The lines after the vehicle keys are read.
  EXPECT_FLOAT_EQ(at(1).local.m[3][0], 4);
  // Keys while the list is empty change nothing.
  fresh_vehicle();
  // With no body read there is no element to attach keys to, and the vehicle's own keys are
  // dropped too: max_temp keeps its default 100.
  EXPECT_FALSE(read("99 [max_temp]\n"));
  EXPECT_FLOAT_EQ(v->max_temp, 100);
}

// A flame is made at the moment its [flame_active] line is read, from the settings in force then.
// Setting lines further down therefore shape the next flame, even one on another vehicle, because
// they live in g_element_flame_settings. Any test that writes these settings has to consider what
// it leaves behind.
TEST_F(VehicleElements, FlameSettingsBelongToTheReaderAndCarryOverToTheNextVehicle) {
  ASSERT_TRUE(read("hull_body [element]\nm_motor [element]\n2 [x]\n-1 [z]\n1 [flame_active]\n0 [flame_active]\n"
                   "0.6 [flame_diam]\n5796 [flame_temp]\n1 [flame_smoke]\n0.25 [flame_offset]\n"));
  // There are two [flame_active] lines but one flame, since a value of 0 makes none.
  ASSERT_EQ(v->flame_count, 1);
  ASSERT_EQ(flames_made.size(), 1u);
  // The 0.6 comes after the flame was made, so this one still has the diameter 1.
  EXPECT_FLOAT_EQ(flames_made[0].diameter, 1);
  EXPECT_NEAR(flames_made[0].level, 0.5796f, 1e-6f);
  EXPECT_FALSE(flames_made[0].trail);
  EXPECT_FLOAT_EQ(flames_made[0].offset, 1);
  // The flame stands where its element stands.
  EXPECT_FLOAT_EQ(v->flames[0]->local.m[3][0], 2);
  EXPECT_FLOAT_EQ(v->flames[0]->local.m[3][2], -1);
  // The flame is not a child of its motor but of smoke_frame, so its place is set from the element
  // and not inherited.
  EXPECT_EQ(v->flames[0]->parent, v->smoke_frame);

  fresh_vehicle();
  ASSERT_TRUE(read("hull_body [element]\nm_motor [element]\n1 [flame_active]\n"));
  ASSERT_EQ(flames_made.size(), 2u);
  // This text has no setting line at all; 0.6, the smoke trail and the offset 0.25 come from the
  // previous vehicle's file.
  EXPECT_FLOAT_EQ(flames_made[1].diameter, 0.6f);
  EXPECT_FLOAT_EQ(flames_made[1].level, 0.25f);
  EXPECT_TRUE(flames_made[1].trail);
  EXPECT_FLOAT_EQ(flames_made[1].offset, 0.25f);
  EXPECT_FLOAT_EQ(g_element_flame_settings.temperature, 5796);

  // A 25th flame is not made; a temperature of 0 K is refused and the setting stays.
  std::string many = "hull_body [element]\n0 [flame_temp]\n";
  for (int i = 0; i < 25; ++i) many += "1 [flame_active]\n";
  fresh_vehicle();
  ASSERT_TRUE(read(many));
  // The limit is 24 flames per vehicle; the surplus line is passed over and the reading still
  // succeeds.
  EXPECT_EQ(v->flame_count, 24);
  EXPECT_FLOAT_EQ(g_element_flame_settings.temperature, 5796);
  EXPECT_TRUE(logged("[flame_temp] 0 lies outside")) << g_app.log_text;
}

TEST_F(VehicleElements, CommentsBlanksAndTheSkippedLineLimit) {
  std::string comments;
  for (int i = 0; i < 100; ++i) comments += "// note\n";
  fresh_vehicle();
  // Comment lines count towards the limit here, unlike in vehicle.cfg, where they restart the
  // count. After 100 skipped lines the reader stops before it reaches the body.
  EXPECT_FALSE(read(comments + "hull_body [element]\n"));
  // One comment line is eight characters with its line end, so this leaves 99, just within the
  // limit.
  comments.erase(0, 8);
  fresh_vehicle();
  EXPECT_TRUE(read(comments + "hull_body [element]\n"));
  // A key line with a comment after it sets nothing.
  fresh_vehicle();
  ASSERT_TRUE(read("hull_body [element]\r\n500 [mass] // heavier\r\n\r\n"));
  // 100 is the default mass; the comment drops the whole line, not just the part after the marks.
  EXPECT_FLOAT_EQ(v->root_element->mass, 100);
  // One token: an empty key, nothing changes.
  fresh_vehicle();
  ASSERT_TRUE(read("hull_body [element]\n500\n"));
  EXPECT_FLOAT_EQ(v->root_element->mass, 100);
}

TEST_F(VehicleElements, TowAndHookPointsAreAddedOutsideTheListWhenTheFileHasNone) {
  // The file below names neither point, so the reader places them from the vehicle's cable and
  // hook fields, of which three are set here to recognisable values.
  v->cable_x = 1;
  v->cable_y = 2;
  v->hook_z = -3;
  ASSERT_TRUE(read("hull_body [element]\n"));
  ASSERT_NE(v->tow_element, nullptr);
  ASSERT_NE(v->hook_element, nullptr);
  // Both points hang from the root, yet the count stays at 1: they are held by their own pointers
  // and not by the list.
  EXPECT_EQ(v->element_count, 1);
  EXPECT_EQ(v->tow_element->kind, element_kind::cable);
  EXPECT_STREQ(v->tow_element->name, "tow_cable");
  EXPECT_FLOAT_EQ(v->tow_element->local.m[3][1], 2);
  EXPECT_STREQ(v->hook_element->name, "hook_cable");
  EXPECT_FLOAT_EQ(v->hook_element->local.m[3][2], -3);
  // Written and read back, they are list elements and no second pair is added.
  const std::string text = v->elements_cfg_text();
  fresh_vehicle();
  ASSERT_TRUE(read(text));
  EXPECT_EQ(v->element_count, 3);
  // The writer puts out the kind word instead of the name, so tow_cable returns as cable. That
  // also keeps the hook a hook, because the name hook_cable would be read back as a cable.
  EXPECT_EQ(shape(v->root_element), "cable:9 hook:10");
  // A cable found in the file takes the role of tow point, which is why no extra one is created.
  EXPECT_EQ(v->tow_element, v->elements[1]);
}

TEST_F(VehicleElements, The257thElementEndsTheReadingWhatWasReadIsClassified) {
  std::string text = "hull_body [element]\n";
  // The body and 255 motors fill the list to its 256 places; x_motor would be number 257.
  for (int i = 1; i < 256; ++i) text += "m_motor [element]\n";
  text += "x_motor [element]\n3 [x]\nlast_motor [element]\n";
  ASSERT_TRUE(read(text));
  EXPECT_EQ(v->element_count, 256);
  EXPECT_STREQ(v->elements[255]->name, "m_motor");
  EXPECT_TRUE(logged("more than 256 elements")) << g_app.log_text;
  // Reaching the limit does not skip the closing steps: the first motor becomes engine1 and gets
  // the engine control, although the text gives it none.
  EXPECT_EQ(v->engine1, v->elements[1]);
  EXPECT_EQ(v->elements[1]->control, control_code::engine);
  EXPECT_NE(v->tow_element, nullptr);
}

// ---- writing

// A tree of every kind built in code, as the writer's table of kinds covers it.
void build_every_kind(vehicle& v) {
  // The vehicle gets its elements without the reader, so the steps the reader would do, setting
  // the root and filling the list, are done by hand here.
  element* root = v.root_element = new element;
  root->kind = element_kind::body;
  root->mass = 1200;
  root->i_xx = 1500;
  root->i_yy = 2500.5f;
  root->i_zz = 1800;
  root->dy = -0.25f;
  root->dz = 0.125f;
  v.elements[v.element_count++] = root;
  // add_point links the element into the tree but not into the list, so both happen here together.
  // Skipping the list would leave element_count out of step with the tree. The name is the same
  // for all, as the writer goes by kind.
  auto add = [&](element* parent, std::int32_t kind, vec3 at) {
    element* e = parent->add_point(at.x, at.y, at.z, kind, "made in code");
    v.elements[v.element_count++] = e;
    return e;
  };
  element* p = add(root, element_kind::point, {-1, -0.5f, 2});
  p->kt = 30000, p->kd = 2500, p->kf = 0.8f, p->kw = 0.02f, p->wkt = 1200, p->wkd = 900, p->wkf = 1, p->wkw = 0.1f;
  p->max_thrust = 6000, p->max_float = 4000, p->max_land = 0.5f, p->radius = 0.25f;
  element* f = add(root, element_kind::frame, {0, 1, 0});
  f->set_yaw_pitch_roll(0.005f, -0.2f, 0);  // the yaw is below the written limit
  f->control = control_code::steer;
  // Wheel and wing are added below the frame, with more children of the root after them, so the
  // writer has to close the frame's block.
  add(f, element_kind::wheel, {1.5f, -1.2f, -0.5f})->control = control_code::brake;
  element* w = add(f, element_kind::wing, {-4, 0.5f, 0});
  w->set_yaw_pitch_roll(0, 0, 0.1f);
  w->positive_cl = true;
  w->wing_sur = 7.5f;
  w->prop_wash = 0.3f;
  w->control = control_code::wingl;
  element* b = add(root, element_kind::bumper, {0, 0, 5});
  b->set_yaw_pitch_roll(1.5707964f, 0, 0);
  b->full_bumper = true;
  b->control = control_code::rudder;  // bumpers write no control
  element* d = add(root, element_kind::drag, {0, 0, -3});
  d->wing_sur = 2, d->wing_cd0 = 0.8f, d->control = control_code::rudder;
  element* m = add(root, element_kind::motor, {0, 0.2f, -2});
  // 1234567 has seven digits, one more than the default precision of %g, so the expected file also
  // pins how large numbers are written.
  m->motor_type = motor_kind::jetab, m->motor_hp = 1234567, m->num_props = 2, m->control = control_code::engine;
  element* t = add(root, element_kind::trotor, {0, 1, -6});
  t->set_yaw_pitch_roll(0, 0, 1.5707964f);
  t->r_blade = 0.75f, t->control = control_code::trotor;
  add(root, element_kind::cable, {0, -1, -5})->control = control_code::brake;
  add(root, element_kind::hook, {0, -1.5f, 0});
  element* r = add(root, element_kind::mrotor, {0, 2, 0});
  r->num_blades = 3, r->r_blade = 5, r->rotor_powered = true, r->control = control_code::mrotor;
  element* g = add(root, element_kind::balloon, {0, 10, 0});
  g->volume = 2000, g->is_hot_air = true, g->fuel_left = 3600, g->control = control_code::flow;
  // Coordinates this small are where %g moves from plain to exponent form, 0.0001 against 1e-05,
  // so they pin the small end of the number format.
  add(root, element_kind::mass, {0.0001f, 0, 0.00001f})->mass = 75;
  element* crew = add(root, element_kind::mass, {0, 1, 0});
  // A generated element is left out of the file together with what hangs below it. The point added
  // after it shows that the writer goes on with the next sibling.
  crew->generated = true;
  crew->add_child(element_kind::point, "under the crew");  // goes with it
  add(root, element_kind::point, {3, 0, 0});
  // World matrices depend on the local placements above, so this comes after the last of them.
  root->update_world();
}

TEST_F(VehicleElements, TheWriterWritesEveryKindAsTheFormatSays) {
  build_every_kind(*v);
  ASSERT_TRUE(v->write_elements_cfg());
  const std::string expected = fixture_text("elements_every_kind.cfg");
  // A missing fixture would read as an empty string; stopping here keeps that from looking like a
  // writer error.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(folder_text("elements.cfg"), expected);
  EXPECT_EQ(g_app.log_text, "");

  // Read back and written again: the same bytes.
  const std::string first = folder_text("elements.cfg");
  fresh_vehicle();
  ASSERT_TRUE(v->read_elements_cfg());
  // Reading and writing again must change nothing, otherwise a vehicle would drift a little with
  // each save.
  EXPECT_EQ(v->elements_cfg_text(), first);
  // Sixteen elements were put in the list, and the generated crew mass was not written, which
  // leaves 15.
  EXPECT_EQ(v->element_count, 15);
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(VehicleElements, AFrameThatIsTheLastChildHasNoEndAndGearTakesTheConfiguredHeights) {
  // The cable and hook are in the text for a reason: without them the reader would append its own
  // two points after f_frame, and the frame would no longer be the last child.
  ASSERT_TRUE(read("hull_body [element]\nc_cable [element]\nh_hook [element]\nf_frame [element]\nw_wing [element]\n"));
  const std::string text = v->elements_cfg_text();
  // An end block is needed only when something follows that must not fall into the frame.
  EXPECT_EQ(text.find("end\t[element]"), std::string::npos);
  EXPECT_NE(text.find("wing\t[element]"), std::string::npos);

  fresh_vehicle();
  ASSERT_TRUE(read("hull_body [element]\nl_wheel [element]\n-1 [y]\nr_wheel [element]\n-1 [y]\nn_wheel [element]\n"));
  // The gear pointers are set by hand, as the writer takes the wheels from them and not from the
  // names.
  v->gear_left = &at(1);
  v->gear_right = &at(2);
  v->main_gear_y = -0.75f;
  v->nose_gear_y = -0.5f;
  // Without a nose wheel nothing moves; with all three the heights are set.
  EXPECT_NE(v->elements_cfg_text().find("-1\t[y]"), std::string::npos);
  v->gear_nose = &at(3);
  const std::string geared = v->elements_cfg_text();
  EXPECT_EQ(geared.find("-1\t[y]"), std::string::npos);
  EXPECT_NE(geared.find("-0.75\t[y]"), std::string::npos);
  // Producing the text moves the wheel elements themselves, so elements_cfg_text() is not a plain
  // read of the vehicle.
  EXPECT_FLOAT_EQ(at(3).local.m[3][1], -0.5f);
}

TEST_F(VehicleElements, AWriterThatCannotWriteLeavesTheOldFileAndSaysSo) {
  ASSERT_TRUE(read("hull_body [element]\n"));
  // A folder that is not empty stands where the file should go. The text can still be written
  // beside it, but the final rename cannot replace the folder.
  tree().folder("vehicles/tug/elements.cfg/keep");  // the rename onto it fails
  EXPECT_FALSE(v->write_elements_cfg());
  EXPECT_TRUE(logged("elements.cfg cannot be written")) << g_app.log_text;
  EXPECT_TRUE(tree().exists("vehicles/tug/elements.cfg/keep"));
  for (const auto& e : std::filesystem::directory_iterator(tree().root() + "/vehicles/tug"))
    EXPECT_EQ(e.path().filename(), "elements.cfg");  // no half-written file is left
  vehicle none;
  // A vehicle without elements has nothing to write, and that counts as a failure too.
  EXPECT_FALSE(none.write_elements_cfg());
}

// ---- deleting

TEST_F(VehicleElements, DeletingTheSelectedElementKeepsTheTreeLinkedAndForgetsIt) {
  // In the list these are 0 body, 1 frame, 2 and 3 wings, 4 motor, 5 cable. The indices used below
  // refer to this order and shift down after each deletion.
  ASSERT_TRUE(read("hull_body [element]\nf_frame [element]\na_wing [element]\nb_wing [element]\nend [element]\n"
                   "c_motor [element]\nd_cable [element]\n"));
  EXPECT_EQ(shape(v->root_element), "f_frame:8[a_wing:4 b_wing:4] c_motor:6 d_cable:9 hook_cable:10");
  v->selected_element = 3;  // the frame's last element, followed in the list by a child of the root
  v->wing_left = &at(3);
  v->delete_selected_element();
  EXPECT_EQ(shape(v->root_element), "f_frame:8[a_wing:4] c_motor:6 d_cable:9 hook_cable:10");
  EXPECT_EQ(v->element_count, 5);
  EXPECT_STREQ(at(3).name, "c_motor");
  // References to the deleted element are cleared, or wing_left would point at freed memory.
  EXPECT_EQ(v->wing_left, nullptr);

  // The tow point goes; classification finds no other.
  v->selected_element = 4;
  // Index 4 is d_cable now, after the list closed up by one; as the file's cable it serves as the
  // tow point.
  EXPECT_EQ(v->tow_element, &at(4));
  v->delete_selected_element();
  // Deleting does not create a replacement from the cable fields, as reading a file would.
  EXPECT_EQ(v->tow_element, nullptr);
  // A frame's children move up to the root rather than go with it.
  v->selected_element = 1;
  v->frame_element = &at(1);
  v->delete_selected_element();
  // a_wing takes the place its frame had, ahead of c_motor, so the order of the siblings is kept.
  EXPECT_EQ(shape(v->root_element), "a_wing:4 c_motor:6 hook_cable:10");
  EXPECT_EQ(v->frame_element, nullptr);
  EXPECT_EQ(v->engine1, &at(2));
  // The root and indices out of range are never deleted.
  for (int index : {0, 3, -1, 300}) {
    // Three elements are left, so 3 is the first index past the end; 300 lies beyond the 256
    // places of the list as well.
    v->selected_element = index;
    v->delete_selected_element();
  }
  EXPECT_EQ(v->element_count, 3);
}

TEST_F(VehicleElements, DeletingAllElementsEmptiesEveryReference) {
  ASSERT_TRUE(read("hull_body [element]\nm_motor [element]\nw_wheel [element]\nf_frame [element]\n"));
  // These two are set by hand so that references which reading did not fill are checked as well;
  // engine1, the two points and frame_element come from the text.
  v->gear_nose = &at(2);
  v->dock_cables[3] = &at(2);
  v->selected_element = 2;
  v->delete_elements();
  EXPECT_EQ(v->root_element, nullptr);
  EXPECT_EQ(v->element_count, 0);
  EXPECT_EQ(v->selected_element, 0);
  // The loop runs over the whole array and not just up to the old count, so no stale pointer may
  // remain in an unused place.
  for (element* e : v->elements) EXPECT_EQ(e, nullptr);
  for (element* e : {v->gear_nose, v->engine1, v->tow_element, v->hook_element, v->frame_element, v->dock_cables[3]})
    EXPECT_EQ(e, nullptr);
}

// ---- hostile files

TEST_F(VehicleElements, HostileLinesAreLoggedAndWhatFitsIsKept) {
  // The empty log text of the last case is found in any string, so that case checks just that the
  // lines around it are read. Its length is given as 6 because the text contains zero bytes.
  const struct {
    const char* what;
    std::string line;
    const char* log;
  } cases[] = {
      {"a long line", std::string(300, '7') + " [mass]", "longer than 255 characters"},
      {"a long word", std::string(120, 'w') + "_wing [element]", "a word longer than 119 characters"},
      {"not a number", "nan [mass]", "[mass] is no usable number"},
      {"endless", "-inf [mass]", "[mass] is no usable number"},
      {"absurd", "1e30 [mass]", "[mass] 1e+30 lies outside"},
      {"too many blades", "1e9 [num_props]", "[num_props] 1e+09 lies outside"},
      {"a path as a panel", "../../x [panel_name]", "not a plain file name"},
      {"binary bytes", "\x01\x02\xfe [dx]", "[dx] has no number"},
      {"zero bytes", std::string("\0\0\xff\0 x", 6), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_vehicle();
    g_app.log_text.clear();
    // The bad line sits between good ones in the body's block. The root must keep 640, still take
    // the 3 that follows, and the point must still be made, so one refused line costs nothing but
    // itself.
    ASSERT_TRUE(read("hull_body [element]\n640 [mass]\n" + c.line + "\n3 [num_props]\np_point [element]\n"));
    EXPECT_FLOAT_EQ(v->root_element->mass, 640);
    EXPECT_EQ(v->root_element->num_props, 3);
    // Body and point make two; the line with the overlong word adds no element, although it ends
    // in a kind word.
    EXPECT_EQ(v->element_count, 2);
    EXPECT_STREQ(v->panel_name, "");
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
}

TEST_F(VehicleElements, MissingEmptyAndOversizedFiles) {
  EXPECT_FALSE(v->read_elements_cfg());
  file("elements.cfg", "");
  EXPECT_FALSE(v->read_elements_cfg());
  // The body line itself is valid, so the false result comes from the size, which is more than a
  // mebibyte even without that line.
  file("elements.cfg", "hull_body [element]\n" + std::string((1 << 20) + 1, ' '));
  EXPECT_FALSE(v->read_elements_cfg());
  EXPECT_EQ(v->root_element, nullptr);
  EXPECT_TRUE(logged("more than a vehicle file holds")) << g_app.log_text;
  // A path that leaves the program folder is refused.
  EXPECT_FALSE(v->read_elements_cfg("..\\outside.cfg"));
  EXPECT_TRUE(logged("Refused the file name")) << g_app.log_text;
}

}  // namespace
