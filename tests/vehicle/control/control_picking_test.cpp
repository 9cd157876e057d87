// The mouse on the cockpit's controls: which part a press takes (the first of the fixed order the
// ray meets, however far), Shift keeping the selection, the panel's instruments first, the
// element editor's pick, every drag rule with its figures and sounds, and the component editor's
// move of the selected component.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene_graph/hierarchy.h"
#include "support/vehicle_frames.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/control/vehicle_key_actions.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/physics/element.h"
#include "world/scene_proxie.h"

namespace {

using strings = std::vector<std::string>;
// Sound slots of the vehicle record. Their numeric order matters because heard() reports in it, so
// an expected list says which sounds started and how often, not which came first.
constexpr int chuter = 8, winch = 24, click = 27, check = 28, change = 29;
constexpr int heard_slots[] = {chuter, winch, click, check, change};
// Single precision, like the angle it is compared with: a drag straight to the right must turn an
// azipod to pi / 2.
constexpr float pi = 3.14159265f;

// A part whose ray test answers what the test says and notes that it was asked.
class fake_part : public frame {
 public:
  // Keeps a reference to the fixture's list, so the parts must not outlive it. The fixture holds
  // both, and forget_parts() destroys the parts earlier.
  fake_part(int slot, std::vector<int>& asked) : slot_(slot), asked_(asked) {}
  bool hit_ray(const vec3&, const vec3&, frame*& hit, float& distance) override {
    // Noted before the hit is decided, so that a part the ray passes also shows in the list. The
    // tests read the search order and its stopping point from this.
    asked_.push_back(slot_);
    // A miss leaves both out parameters as the caller set them.
    if (!hits) return false;
    hit = this;
    distance = range;
    return true;
  }
  bool hits = false;
  float range = 0;

 private:
  int slot_;
  std::vector<int>& asked_;
};

struct drag_case {
  const char* name;
  int code;
  std::function<void(vehicle&)> before;
  std::vector<std::pair<float, float>> drags;  // dv, dh of each move since the press
  std::function<void(const vehicle&)> after;
  // Empty by default, and still compared: a row that leaves out its sounds or services asserts
  // that there were none.
  std::vector<int> sounds = {};
  strings services = {};
};

// Fixture for picking and dragging. It replaces global hooks with recorders and puts fake frames
// in the vehicle's part slots, so a test controls what the ray meets and reads back what was
// asked.
class ControlPicking : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    // The globals are copied before they are emptied. Other tests in the same process use them, so
    // TearDown() has to put back exactly these values.
    saved_panels_ = g_panel_factory;
    saved_services_ = g_vehicle_key_services;
    saved_links_ = g_cockpit_links;
    g_panel_factory = {};
    g_vehicle_key_services = {};
    g_vehicle_key_services.drop_anchor = [this](vehicle&) { calls.push_back("anchor"); };
    // Records the docked value at the moment of the call, which shows that the record had already
    // changed when the service ran.
    g_vehicle_key_services.reapply_dock_state = [this](vehicle& of) {
      calls.push_back("dock state " + std::to_string(of.docked));
    };
    g_cockpit_links.picked_element = nullptr;
    // A fixed clock makes timed results exact: a horn of 1000 ms must end at 6000.
    g_scene_proxie.now_ms = 5000;
    // No camera: the pick ray runs from the origin along +z.
    saved_camera_ = {g_scene_proxie.camera_projection, g_scene_proxie.camera_world};
    g_scene_proxie.camera_projection = g_scene_proxie.camera_world = nullptr;
    // Comes last, so a test that never calls fresh() itself still starts with a vehicle, its
    // frames and its sounds.
    fresh();
  }
  void TearDown() override {
    // Clears the part slots while the vehicle still exists, then frees the fakes they pointed to.
    forget_parts();
    // The panel test stores the address of a local variable here. That variable is gone by now, so
    // the pointer is dropped before the vehicle is torn down.
    if (v) v->panel = nullptr;
    // The hooks may hold lambdas that refer to this fixture or to a test's locals, so none of them
    // may stay in the globals after the test.
    g_panel_factory = saved_panels_;
    g_vehicle_key_services = saved_services_;
    g_cockpit_links = saved_links_;
    g_scene_proxie.camera_projection = saved_camera_.first;
    g_scene_proxie.camera_world = saved_camera_.second;
    vehicle_state_test::TearDown();
  }

  // Starts again with a new vehicle, which lets one test run many table rows without state passing
  // between them. The old vehicle is detached from its fakes and its panel before it is replaced.
  void fresh() {
    forget_parts();
    if (v) v->panel = nullptr;
    v = std::make_unique<vehicle>();
    std::snprintf(v->name, sizeof v->name, "%s", "tug");
    give_frames(*v);
    // The sounds belong to the new vehicle's slots, so they have to be given again each time.
    for (int slot : heard_slots) give_sound(slot);
    // Both logs are emptied last, so nothing noted while the vehicles were exchanged counts
    // towards the next case.
    calls.clear();
    asked.clear();
  }
  // A fake part in the slot; `hits` at `range` metres.
  fake_part& part(int slot, bool hits, float range = 5) {
    // Held through a pointer so that the part's address stays the same when the vector grows. The
    // vehicle's slot keeps only the raw address.
    parts_.push_back(std::make_unique<fake_part>(slot, asked));
    fake_part& p = *parts_.back();
    p.hits = hits;
    p.range = range;
    v->part_frames[slot] = &p;
    return p;
  }
  // Nulls the slots first and frees the fakes second. The other way round, the vehicle would hold
  // dangling frames for a while.
  void forget_parts() {
    if (v)
      for (frame*& f : v->part_frames) f = nullptr;
    parts_.clear();
  }
  // The slots heard since the last call, in slot order.
  std::vector<int> heard() {
    // A slot that started twice appears twice, so {click, click} means two separate clicks.
    std::vector<int> out;
    for (int slot : heard_slots)
      for (int n = starts(slot); n > 0; --n) out.push_back(slot);
    return out;
  }

  // The control selected and put in the case's state, dragged through its moves; then what the
  // record shows, the sounds heard and the services called.
  void drag(const drag_case& c) {
    SCOPED_TRACE(c.name);
    fresh();
    // Selects directly, without a pick, so a drag rule is tested apart from the ray. It comes
    // before the row's own setup, which could therefore override it.
    v->selected_control = c.code;
    if (c.before) c.before(*v);
    // The position stays at 0,0 and only the offsets vary. The same vehicle takes the moves in
    // turn, so whatever reference a move leaves behind affects the next one.
    for (auto [dv, dh] : c.drags) v->drag_control(0, 0, 1, dv, dh);
    if (c.after) c.after(*v);
    // Checked even when the row has no check of its own, so unexpected sounds fail the row too.
    EXPECT_EQ(heard(), c.sounds);
    EXPECT_EQ(take_calls(), c.services);
  }

  // Slots whose fake was ray tested, in the order of the tests. fresh() empties it.
  std::vector<int> asked;

 private:
  // Owns the fakes that part_frames points to.
  std::vector<std::unique_ptr<fake_part>> parts_;
  panel_factory saved_panels_;
  vehicle_key_services saved_services_;
  cockpit_links saved_links_;
  std::pair<mat4*, mat4*> saved_camera_{};
};

// ---------------------------------------------------------------------------------------------
// Picking

TEST_F(ControlPicking, TheFirstPartOfTheOrderThatTheRayMeetsWinsHoweverFar) {
  // One press. The parts in hit and missed are the only ones present, so asked can hold no other
  // slots.
  struct pick_case {
    const char* name;
    std::vector<std::pair<int, float>> hit;  // slot and range of each part the ray meets
    std::vector<int> missed;                 // parts it passes
    int code;
    const char* shown;
    // Stops at the part that won: slots missing from it although they were present prove that the
    // search ended there.
    std::vector<int> asked;  // the parts tested, in order
  };
  // The order is fixed but not numeric: 45 comes before 4, and 86 before 85. In the second row
  // slot 48 at 9 m wins over slot 60 at 1 m, and 60 is never tested, so the distance plays no
  // part.
  const pick_case cases[] = {
      {"the stick in front of the throttle", {{14, 1}, {48, 3}}, {}, 1, "Stick", {14}},
      {"the throttle before a nearer flap surface", {{48, 9}, {60, 1}}, {14}, 2, "Throttle", {14, 48}},
      {"a helm after the sticks and wheels", {{22, 4}}, {14, 16}, 1, "Stick", {14, 16, 22}},
      {"the collective is a throttle", {{73, 2}}, {48}, 2, "Throttle", {48, 73}},
      {"the engine levers", {{50, 2}}, {49}, 35, "Throttle 2", {49, 50}},
      {"the left aileron", {{12, 2}}, {}, 9, "Ailerons", {12}},
      {"the right aileron", {{13, 2}}, {}, 10, "Ailerons", {13}},
      {"a V-tail is an elevator", {{72, 2}}, {}, 7, "Elevator", {72}},
      {"pedals before the rudder surface", {{45, 6}, {4, 2}}, {}, 3, "Rudder", {45}},
      {"the pitch lever", {{85, 2}}, {86}, 17, "Pitch", {86, 85}},
      {"a main sail part", {{105, 2}}, {101}, 31, "Mail Sail", {101, 105}},
      {"the jib", {{120, 2}}, {}, 32, "Jib Sail", {120}},
      {"a reverser, last of the order", {{135, 2}}, {134}, 23, "Thrust Reverse", {134, 135}},
      {"parts the ray misses select nothing", {}, {14, 48, 60, 135}, 0, "", {14, 48, 60, 135}},
  };
  for (const pick_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // The order in which parts are added has no influence on the expected result, since each goes
    // into its numbered slot.
    for (auto [slot, range] : c.hit) part(slot, true, range);
    // A part to be missed must still be present, or it could not show up in the list of tested
    // parts.
    for (int slot : c.missed) part(slot, false);
    // The return value tells whether a control is selected, so it has to agree with the code: 0
    // means nothing.
    EXPECT_EQ(v->pick_control(100, 80, 1), c.code != 0);
    EXPECT_EQ(v->selected_control, c.code);
    EXPECT_STREQ(v->control_name, c.shown);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST_F(ControlPicking, ShiftKeepsTheSelectionThroughAPressOnNothing) {
  // A part that is there but not hit makes this a press on nothing.
  part(60, false);
  v->selected_control = 2;
  std::snprintf(v->control_name, sizeof v->control_name, "%s", "Throttle");
  v->throttle = 0.5f;
  shift = true;
  // True although the ray met nothing, because the kept selection counts as the result.
  EXPECT_TRUE(v->pick_control(10, 10, 1));
  EXPECT_EQ(v->selected_control, 2);
  // The kept control must still respond: 0.06 is past the threshold, so the throttle steps by 0.1
  // from 0.5 to 0.6.
  v->drag_control(10, 10, 1, 0.06f, 0);
  EXPECT_FLOAT_EQ(v->throttle, 0.6f);

  // Without Shift the press ends it, and nothing is picked.
  shift = false;
  // A leftover reference is planted so that the reset to 0 below can be seen. Without the reset
  // the next drag would be measured from the wrong offset.
  v->drag_value = 0.5f;
  EXPECT_FALSE(v->pick_control(10, 10, 1));
  EXPECT_EQ(v->selected_control, 0);
  EXPECT_STREQ(v->control_name, "");
  EXPECT_EQ(v->drag_value, 0);
}

TEST_F(ControlPicking, ThePanelsInstrumentIsPickedFirstAndItsKnobTurnsBeforeTheControl) {
  // Only its address is used. The hooks compare the panel reference or ignore it and never read
  // through it, so no real panel is needed.
  int stand_in = 0;
  v->panel = reinterpret_cast<panel*>(&stand_in);
  bool picked = true;
  // Copies the last pick's answer for has_pick, as a panel would remember it. It decides whether a
  // drag also turns a knob.
  bool knob_held = false;
  g_panel_factory.pick = [&](panel& p, int x, int y, std::uint32_t flags) {
    calls.push_back("panel pick " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flags));
    EXPECT_EQ(&p, v->panel);
    knob_held = picked;
    return picked;
  };
  g_panel_factory.picked_command = [](panel&) { return 40; };  // a throttle lever instrument
  g_panel_factory.has_pick = [&](panel&) { return knob_held; };
  // Writes the throttle as it is at the time of the call. The expected text shows 0.5 while the
  // drag ends at 0.6, which proves that the knob turns before the control moves.
  g_panel_factory.turn_knob = [&](panel&, int x, int y, std::uint32_t, float dv, float dh) {
    char text[64];
    std::snprintf(text, sizeof text, "knob %d,%d %.2f %.2f (throttle %.1f)", x, y, static_cast<double>(dv),
                  static_cast<double>(dh), static_cast<double>(v->throttle));
    calls.push_back(text);
  };
  part(14, true);  // the stick right under the cursor: the panel comes first
  v->throttle = 0.5f;
  EXPECT_TRUE(v->pick_control(30, 40, 1));
  EXPECT_EQ(v->selected_control, 2);
  EXPECT_STREQ(v->control_name, "Throttle");
  // No part was tested at all: a panel pick ends the search before the stick, which the ray would
  // have met.
  EXPECT_TRUE(asked.empty());
  v->drag_control(31, 41, 1, 0.06f, 0.01f);
  EXPECT_FLOAT_EQ(v->throttle, 0.6f);
  EXPECT_EQ(take_calls(), (strings{"panel pick 30,40 1", "knob 31,41 0.06 0.01 (throttle 0.5)"}));

  // An instrument the panel does not pick: the parts are tested.
  picked = false;
  // The panel is still asked first, and only its refusal lets the parts be tested. Then the stick
  // in slot 14 is taken.
  EXPECT_TRUE(v->pick_control(30, 40, 1));
  EXPECT_EQ(v->selected_control, 1);
  v->drag_control(31, 41, 1, 0.1f, 0.2f);
  // No knob line this time: has_pick is false after the refused pick, so the drag goes to the
  // stick alone.
  EXPECT_EQ(take_calls(), strings{"panel pick 30,40 1"});
}

TEST_F(ControlPicking, TheElementEditorPicksAnElementAndNoControl) {
  // This switch sends the press to the elements instead of the controls. TearDown() restores it
  // with the other links.
  g_cockpit_links.element_editing = true;
  element& root = give_root();
  root.set_position(0, 3, 0);  // off the ray, which runs from the origin along +z
  v->size = 10;                // elements within 0.2 m of the ray
  // The offset of -3 cancels the root's height of 3, so the point lies 0.15 m beside the ray and
  // within the radius of 0.2 m.
  element* near_ray = root.add_point(0.15f, -3, 30, element_kind::point, "near");
  // Much nearer along the ray, at 5 against 30, but 0.3 m beside it and so outside the radius.
  root.add_point(0.3f, -3, 5, element_kind::point, "off");
  // The pick works with world positions, so they are brought up to date after the root has moved
  // and the points were added.
  root.update_world();
  part(14, true);

  // False although an element was found: the return value speaks only of controls, and the element
  // is reported through the link.
  EXPECT_FALSE(v->pick_control(0, 0, 1));
  EXPECT_EQ(g_cockpit_links.picked_element, near_ray);
  EXPECT_FLOAT_EQ(g_cockpit_links.element_pick_radius, 0.2f);
  EXPECT_EQ(v->selected_control, 0);
  EXPECT_TRUE(asked.empty());

  // A press that meets no element clears the pick; a selection kept with Shift is reported.
  v->size = 1;
  // The smaller size shrinks the radius below 0.15 m, so the same point is now missed. The planted
  // selection shows that an element press with Shift leaves it alone.
  v->selected_control = 5;
  shift = true;
  EXPECT_TRUE(v->pick_control(0, 0, 1));
  EXPECT_EQ(g_cockpit_links.picked_element, nullptr);
  EXPECT_EQ(v->selected_control, 5);
  shift = false;

  // The pick goes with the elements.
  v->size = 10;
  v->pick_control(0, 0, 1);
  // The previous press left the pick null, so the check after the deletion would mean nothing
  // unless the element is picked again here.
  ASSERT_EQ(g_cockpit_links.picked_element, near_ray);
  // The link is a raw pointer into the element tree, so it has to be cleared when the elements go,
  // or it would dangle.
  v->delete_elements();
  EXPECT_EQ(g_cockpit_links.picked_element, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Dragging

auto set(std::function<void(vehicle&)> f) { return f; }
// The check gets a const vehicle, so it cannot alter the state it looks at.
auto expect(std::function<void(const vehicle&)> f) { return f; }

// These levers remember the offset of their last step and move again only when the mouse is far
// enough from it. How far the mouse went beyond the threshold does not matter: one move gives at
// most one step.
TEST_F(ControlPicking, TheLeversStepOnceAMoveAndOnlyPastTheirThreshold) {
  const drag_case cases[] = {
      {"throttle up 30 pixels, then 3 more", 2, set([](vehicle& r) { r.throttle = 0.5f; }), {{0.06f, 0}, {0.066f, 0}},
       expect([](const vehicle& r) {
         // 0.06 steps from 0.5 to 0.6. The second offset is only 0.006 beyond that step, so the
         // value stays.
         EXPECT_FLOAT_EQ(r.throttle, 0.6f);
         // The reference is the offset of the step, not of the latest move, which would be 0.066.
         EXPECT_FLOAT_EQ(r.drag_value, 0.06f);
         EXPECT_EQ(r.throttle_set, 1);
       })},
      {"throttle down at its stop, held all the same", 2, {}, {{-0.3f, 0}},
       expect([](const vehicle& r) {
         EXPECT_EQ(r.throttle, 0);
         // The flag is set although the value was already at its stop and did not change.
         EXPECT_EQ(r.throttle_set, 1);
       })},
      {"throttle 1 of a twin", 34, set([](vehicle& r) { r.twin_engines = 1, r.throttle = 0.5f; }), {{0.02f, 0}},
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.throttle1, 0.1f);
         EXPECT_EQ(r.throttle_right_set, 1);
         // The common throttle keeps its value: on a twin this lever moves its own engine only.
         EXPECT_FLOAT_EQ(r.throttle, 0.5f);
       })},
      {"throttle 2 of a single engine moves the throttle, held only on a step", 35, {}, {{0.005f, 0}},
       expect([](const vehicle& r) {
         EXPECT_EQ(r.throttle, 0);
         // 0.005 is under the threshold, so neither the value nor the flag changes. This differs
         // from the single throttle lever, which is marked as held even when it cannot move.
         EXPECT_EQ(r.throttle_set, 0);
       })},
      {"flaps down 20 pixels, 5 more", 5, {}, {{-0.04f, 0}, {-0.05f, 0}},
       expect([](const vehicle& r) {
         // One notch at -0.04. The next offset is only 0.01 further, which is too little for a
         // second notch, hence a single sound.
         EXPECT_EQ(r.flaps, 1);
         EXPECT_EQ(r.flaps_set, 1);
       }),
       {change}},
      {"flaps down 10 pixels alone", 5, {}, {{-0.02f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.flaps, 0); })},
      {"flaps up at the top notch", 5, {}, {{0.1f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.flaps, 0); })},
      {"trim wheel down raises the trim, to its stop", 14, set([](vehicle& r) { r.trim = 0.25f; }),
       {{-0.04f, 0}, {-0.08f, 0}},
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.trim, 0.262f); }), {click, click}},
      {"spoilers up retract a notch", 16, set([](vehicle& r) { r.spoilers = 3; }), {{0.04f, 0}},
       expect([](const vehicle& r) {
         // The direction is opposite to a plain lever: dragging up lowers the number, here from 3
         // to 2.
         EXPECT_EQ(r.spoilers, 2);
         EXPECT_EQ(r.spoilers_set, 1);
       }),
       {change}},
      {"pitch and its hold", 17, set([](vehicle& r) { r.prop_pitch = 0.5f; }), {{-0.02f, 0}},
       expect([](const vehicle& r) {
         // 0.02 is enough for a step of 0.1 here, while the same distance leaves the flaps where
         // they are.
         EXPECT_FLOAT_EQ(r.prop_pitch, 0.4f);
         EXPECT_EQ(r.pitch_set, 1);
       })},
      {"mixture", 18, set([](vehicle& r) { r.mixture = 0.5f; }), {{0.02f, 0}},
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.mixture, 0.6f); })},
      {"burner handle lets the flow down, only downwards", 26, {}, {{0.05f, 0}, {-0.02f, 0}},
       expect([](const vehicle& r) {
         // The upward move of 0.05 adds nothing. Had it counted as a step, the later downward one
         // would have brought the flow back to 0 instead of -0.1.
         EXPECT_FLOAT_EQ(r.flow, -0.1f);
         EXPECT_EQ(r.flow_set, 1);
       })},
      {"canopy handle lets it up", 27, {}, {{-0.02f, 0}}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.flow, 0.1f); })},
  };
  for (const drag_case& c : cases) drag(c);
}

TEST_F(ControlPicking, TheLeversThatFollowTheMouse) {
  const drag_case cases[] = {
      {"stick", 1, {}, {{0.1f, -0.2f}},
       expect([](const vehicle& r) {
         // Twice the sideways offset: 2 * -0.2 = -0.4. The vertical one is doubled and reversed,
         // so 0.1 gives -0.2.
         EXPECT_FLOAT_EQ(r.stick_x, -0.4f);
         EXPECT_FLOAT_EQ(r.stick_y, -0.2f);
         EXPECT_EQ(r.stick_x_set + r.stick_y_set, 2);
       })},
      {"stick past its stops", 1, {}, {{-0.9f, 0.9f}},
       expect([](const vehicle& r) {
         // 0.9 doubled would be 1.8, so both axes are cut to 1.
         EXPECT_EQ(r.stick_x, 1);
         EXPECT_EQ(r.stick_y, 1);
       })},
      {"azipod 250 pixels to the right", 50, {}, {{0, 0.5f}},
       expect([](const vehicle& r) {
         // The angle follows the direction of the drag: straight up is 0, as in the next row, and
         // straight right is pi / 2.
         EXPECT_FLOAT_EQ(r.azipod1, pi / 2);
         EXPECT_FLOAT_EQ(r.throttle1, 1);
         // Adding the flags checks both at once, since 2 is reached only if each is 1. The azipod
         // counts as throttle and as rudder.
         EXPECT_EQ(r.throttle_right_set + r.rudder_set, 2);
       })},
      {"azipod 50 pixels up", 51, {}, {{0.1f, 0}},
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.azipod2, 0);
         // An offset of 0.1 already gives 0.7, and 0.5 in the row above gives full power.
         EXPECT_FLOAT_EQ(r.throttle2, 0.7f);
         EXPECT_EQ(r.throttle_left_set, 1);
       })},
      {"pedals", 3, {}, {{0, 0.1f}},
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.rudder, 0.2f);
         EXPECT_EQ(r.rudder_set, 1);
       })},
      {"control bar pitches the other way from the brake handles", 4, {}, {{0.3f, 0.2f}},
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.stick_x, 0.2f);
         // The bar takes the offset one to one, not doubled like the stick, and reverses the
         // vertical part. The brake handles in the next row keep its sign.
         EXPECT_FLOAT_EQ(r.stick_y, -0.3f);
       })},
      {"brake handles", 37, {}, {{0.3f, 0.2f}}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.stick_y, 0.3f); })},
      {"elevator surface", 7, {}, {{0.2f, 0}}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.stick_y, 0.4f); })},
      {"rudder surface of an aircraft", 8, set([](vehicle& r) { r.type = vehicle_type::glider; }), {{0, 0.2f}},
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.rudder, 0.4f);
         EXPECT_EQ(r.stick_x, 0);
       })},
      {"rudder surface of a boat steers with the helm", 8, set([](vehicle& r) { r.type = vehicle_type::boat; }),
       {{0, 0.2f}},
       expect([](const vehicle& r) {
         // On a boat the same part drives stick_x instead of the rudder, so the pedals' value has
         // to stay 0.
         EXPECT_FLOAT_EQ(r.stick_x, 0.4f);
         EXPECT_EQ(r.stick_x_set, 1);
         EXPECT_EQ(r.rudder, 0);
       })},
      {"left and right ailerons", 9, {}, {{0.2f, 0}}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.stick_x, -0.4f); })},
      {"right ailerons", 10, {}, {{0.2f, 0}}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.stick_x, 0.4f); })},
      {"flow lever", 24, {}, {{0.05f, 0}},
       expect([](const vehicle& r) {
         // Ten times the offset: 10 * 0.05 = 0.5.
         EXPECT_FLOAT_EQ(r.flow, 0.5f);
         EXPECT_FLOAT_EQ(r.drag_value, 0.05f);
       })},
      {"bow thruster to its stop", 28, {}, {{0, 0.2f}},
       expect([](const vehicle& r) {
         // The stern row turns 0.1 into 1. At that rate 0.2 would be 2, so 1.5 is the stop.
         EXPECT_FLOAT_EQ(r.bow_thruster, 1.5f);
         // Sideways drags keep their reference in drag_ref_x, apart from the vertical drag_value.
         EXPECT_FLOAT_EQ(r.drag_ref_x, 0.2f);
         EXPECT_EQ(r.thrusters_set, 1);
       })},
      {"stern thruster", 29, {}, {{0, -0.1f}}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.stern_thruster, -1); })},
      {"wheel brake adds the drag on every move, up to the gear's most", 41,
       set([](vehicle& r) { r.gear_max_kf = 0.5f; }), {{0.2f, 0}, {0.2f, 0}, {0.2f, 0}},
       expect([](const vehicle& r) {
         // The offset stays at 0.2, yet each move adds it again: 0.2, 0.4, then 0.6 cut to the
         // gear's 0.5.
         EXPECT_FLOAT_EQ(r.brake, 0.5f);
         EXPECT_EQ(r.brakes_set, 1);
       })},
  };
  for (const drag_case& c : cases) drag(c);
}

// A sheet moves by half the sideways offset, to the other side, on each move even if the offset is
// unchanged. Two moves of 0.6 take the jib from -1 to -1.3 and then to -1.6, cut to -1.5.
TEST_F(ControlPicking, SheetsHaulOnEveryMoveAndCrossWithTheChuter) {
  const drag_case cases[] = {
      {"main sheet across", 31, set([](vehicle& r) { r.has_sails = 1, r.main_sail_angle = 0.05f; }), {{0, 0.2f}},
       expect([](const vehicle& r) {
         // 0.05 - 0.2 / 2 = -0.05. The sign changes, so the chuter is heard besides the winch.
         EXPECT_FLOAT_EQ(r.main_sail_angle, -0.05f);
         EXPECT_EQ(r.sheets_set, 1);
       }),
       {chuter, winch}},
      {"jib hauled twice on its side, to the stop", 32, set([](vehicle& r) { r.has_sails = 1, r.jib_angle = -1; }),
       {{0, 0.6f}, {0, 0.6f}}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.jib_angle, -1.5f); }), {winch, winch}},
      {"a sheet that is not a number hauls from the middle", 31,
       set([](vehicle& r) { r.has_sails = 1, r.main_sail_angle = std::nanf(""); }), {{0, 0.2f}},
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.main_sail_angle, -0.1f); }), {chuter, winch}},
      {"a wheel brake that is not a number brakes from off", 41, set([](vehicle& r) { r.brake = std::nanf(""); }),
       {{0.2f, 0}}, expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.brake, 0.2f); })},
      {"no sails", 31, set([](vehicle& r) { r.main_sail_angle = 0.05f; }), {{0, 0.2f}},
       expect([](const vehicle& r) {
         EXPECT_FLOAT_EQ(r.main_sail_angle, 0.05f);
         // Without sails the drag is ignored altogether: no angle, no flag and no sound.
         EXPECT_EQ(r.sheets_set, 0);
       })},
  };
  for (const drag_case& c : cases) drag(c);
}

// Two-way controls that react to the direction of the drag. For the ones that keep a reference, a
// second move is measured from the last switch, so returning to 0.0 after 0.04 counts as a drag
// the other way.
TEST_F(ControlPicking, SwitchesImpulsesAndTheDriveLever) {
  const drag_case cases[] = {
      {"engine on when dragged up, and not again", 19, {}, {{0.04f, 0}, {0.09f, 0}},
       expect([](const vehicle& r) { EXPECT_EQ(r.engine_on, 1); }), {check}},
      {"engine already off when dragged down: not even the sound", 19, {}, {{-0.04f, 0}},
       expect([](const vehicle& r) { EXPECT_EQ(r.engine_on, 0); })},
      {"gear down when dragged down", 15, set([](vehicle& r) { r.gear_down = 0; }), {{-0.04f, 0}},
       expect([](const vehicle& r) { EXPECT_EQ(r.gear_down, 1); }), {change}},
      {"gear stays down on the ground", 15, set([](vehicle& r) { r.on_ground = 1; }), {{0.04f, 0}},
       expect([](const vehicle& r) { EXPECT_EQ(r.gear_down, 1); })},
      {"parking brake", 22, {}, {{0.04f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.parking_brake, 1); }),
       {check}},
      {"reverser", 23, {}, {{0.04f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.engine_reverse, 1); }), {check}},
      {"auto sail", 30, {}, {{0.04f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.auto_sail_road, 1); }), {check}},
      {"swing doors", 33, {}, {{0.04f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.doors_open, 1); }), {change}},
      {"sweep doors come on dragged down", 39, {}, {{-0.04f, 0}},
       expect([](const vehicle& r) { EXPECT_EQ(r.sweeps_open, 1); }), {change}},
      {"slide doors open to the left, close to the right", 38, {}, {{0, -0.04f}, {0, 0.0f}},
       expect([](const vehicle& r) {
         // -0.04 opens the doors. Back at 0.0 the mouse is 0.04 to the right of that point, which
         // closes them. The end state equals the start, so the two sounds are the proof that they
         // opened in between.
         EXPECT_EQ(r.pdoors_open, 0);
         EXPECT_FLOAT_EQ(r.drag_ref_x, 0);
       }),
       {change, change}},
      {"automatic pilot on takes the boat's heading and 10 m/s", 20,
       set([](vehicle& r) { r.type = vehicle_type::boat, r.heading = 1.5f, r.stick_x_set = 1; }), {{0.04f, 0}},
       expect([](const vehicle& r) {
         EXPECT_EQ(r.auto_pilot, 1);
         EXPECT_FLOAT_EQ(r.ap_heading, 1.5f);
         EXPECT_FLOAT_EQ(r.ap_speed, 10);
         // The helm is released and the selection dropped, so that the rest of the same drag
         // cannot work against the pilot.
         EXPECT_EQ(r.stick_x_set, 0);
         EXPECT_EQ(r.selected_control, 0);
       }),
       {check}},
      {"cockpit light each way, whatever its state", 21, set([](vehicle& r) { r.cockpit_light = 1; }),
       {{0.04f, 0}, {0.0f, 0}},
       expect([](const vehicle& r) {
         // Already lit, so the first move changes nothing but still clicks, unlike the engine
         // switch. The second goes down 0.04 from there and puts the light out.
         EXPECT_EQ(r.cockpit_light, 0);
         EXPECT_EQ(r.light_on[5], 0);
       }),
       {check, check}},
      {"navigation lights off, the cockpit light on", 45, {}, {{-0.04f, 0}},
       expect([](const vehicle& r) {
         EXPECT_EQ(r.light_on[129], 0);
         // The two lights go opposite ways: putting the navigation lights off switches the cockpit
         // light on.
         EXPECT_EQ(r.cockpit_light, 1);
       }),
       {check}},
      {"folding parts", 42, {}, {{0.04f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.folding_on, 1); }), {change}},
      {"drive lever in park: down twice to drive, a third time nothing", 40,
       set([](vehicle& r) { r.parking_brake = 1; }), {{-0.04f, 0}, {-0.08f, 0}, {-0.12f, 0}},
       expect([](const vehicle& r) {
         // Each further 0.04 down is one position, from park through reverse to drive. The third
         // finds the lever at its end and makes no sound.
         EXPECT_EQ(r.parking_brake, 0);
         EXPECT_EQ(r.engine_reverse, 0);
       }),
       {check, check}},
      {"drive lever up from drive to reverse", 40, {}, {{0.04f, 0}},
       expect([](const vehicle& r) {
         EXPECT_EQ(r.engine_reverse, 1);
         EXPECT_EQ(r.parking_brake, 0);
       }),
       {check}},
      {"horn pulled 50 pixels sounds for 1000 ms", 43, {}, {{-0.1f, 0}},
       expect([](const vehicle& r) {
         // The clock stands at 5000 and the pull of 0.1 adds 1000 ms.
         EXPECT_EQ(r.horn_until, 6000);
         // The horn keeps no new reference, so further moves are still measured from the press.
         EXPECT_EQ(r.drag_value, 0);
       })},
      {"horn pushed", 43, {}, {{0.1f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.horn_until, 0); })},
      {"the dock switch each time it passes the press's offset, silently", 36, {}, {{0.04f, 0}, {-0.04f, 0}},
       expect([](const vehicle& r) {
         EXPECT_EQ(r.docked, 0);
         // The reference stays at the press, so each offset is judged by its own side of it: above
         // docks, below undocks. The two service calls show both changes.
         EXPECT_EQ(r.drag_value, 0);
       }),
       {}, {"dock state 1", "dock state 0"}},
      {"anchor dropped when dragged up", 25, {}, {{0.04f, 0}},
       expect([](const vehicle& r) { EXPECT_EQ(r.light_on[128], 1); }), {}, {"anchor"}},
      {"anchor weighed when dragged down", 25, set([](vehicle& r) { r.towing = 1; }), {{-0.04f, 0}},
       expect([](const vehicle& r) { EXPECT_EQ(r.light_on[128], 0); }), {}, {"release cable and hook"}},
      {"cable taken up", 6, {}, {{0.04f, 0}}, expect([](const vehicle& r) { EXPECT_EQ(r.towing, 1); }), {check}},
      {"cable let go while it holds something stays attached to what it lets go", 6,
       set([](vehicle& r) { r.towing = 1; }), {{-0.04f, 0}},
       expect([](const vehicle& r) { EXPECT_FLOAT_EQ(r.drag_value, -0.04f); }), {}, {"release cable and hook"}},
      {"nothing selected", 0, {}, {{0.5f, 0.5f}},
       expect([](const vehicle& r) {
         // Code 0 must ignore even a large drag on both axes.
         EXPECT_EQ(r.stick_x, 0);
         EXPECT_EQ(r.throttle, 0);
       })},
  };
  for (const drag_case& c : cases) drag(c);
}

// ---------------------------------------------------------------------------------------------
// The component editor

TEST_F(ControlPicking, MoveComponentMovesTheSelectedComponentsPiecesOnly) {
  element& root = give_root();
  for (int i = 0; i < 2; ++i) {
    hierarchy* h = nullptr;
    // Stops the test here if the hierarchy could not be made, because the pointer is used right
    // after.
    ASSERT_EQ(create_hierarchy(v->model, h), gfx::ok);
    v->components[v->component_count++] = h;
  }
  element* first = root.add_point(1, 0, 0, element_kind::point, "first");
  element* second = root.add_point(2, 0, 0, element_kind::point, "second");
  // Component numbers count from 1, so component 2 is components[1]. The flames use the same
  // numbering below.
  first->component = 1;
  second->component = 2;
  // The move finds elements through this array, so they are entered here besides being in the
  // root's tree.
  v->elements[0] = first;
  v->elements[1] = second;
  v->element_count = 2;
  for (int i = 0; i < 2; ++i) {
    create_frame(v->smoke_frame, v->flames[i], "flame");
    v->flame_component[i] = i + 1;
  }
  v->flame_count = 2;
  // The x of all six pieces, in pairs: hierarchies, elements, flames. It reads local positions, so
  // no world update is needed.
  auto where = [&] {
    return std::vector<float>{v->components[0]->get_local_x(), v->components[1]->get_local_x(), first->local.m[3][0],
                              second->local.m[3][0], v->flames[0]->get_local_x(), v->flames[1]->get_local_x()};
  };
  const std::vector<float> start = where();
  // Nothing selected, one past the two components, and negative: each must be ignored rather than
  // used as an index.
  for (int outside : {0, 3, -1}) {
    v->selected_component = outside;
    v->move_component(1, 0, 0);
    EXPECT_EQ(where(), start) << outside;
  }
  v->selected_component = 2;
  v->move_component(0.5f, 0, 0);
  // From {0, 0, 1, 2, 0, 0} the second of each pair moves by 0.5. These values are exact in
  // binary, so the vectors can be compared without a tolerance.
  EXPECT_EQ(where(), (std::vector<float>{0, 0.5f, 1, 2.5f, 0, 0.5f}));
}

}  // namespace
