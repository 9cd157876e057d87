// "Vehicle Elements" and its property lines worked as a user works them: the element list, the
// "[New]" lines, protected elements, the questions and what "No" leaves, the property lines of
// every kind, the chooser, typed values with their ranges, the jog slider, and elements.cfg saved
// and read back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/vehicle_editor_fixture.h"
#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/files/element_keys.h"

namespace elements_window_tests {

// A body, two wheels on the steer and brake controls and a point without one.
const char* const sample_elements =
    "body [element]\n1000 [mass]\n2000 [i_xx]\n2000 [i_yy]\n2000 [i_zz]\n\n"
    "front_wheel [element]\n1 [x]\n-0.5 [y]\n2 [z]\n0.4 [radius]\nsteer [control]\n\n"
    "rear_wheel [element]\n-1 [x]\n-0.5 [y]\n-2 [z]\n0.4 [radius]\nbrake [control]\n\n"
    "tip_point [element]\n0 [x]\n1 [y]\n0 [z]\n\n";

// Each test adds its vehicle first, then opens the window and drives it by clicks, typed text and
// ticks. The helpers reach the parts of the window by child index, so a change in the order the
// window makes its children breaks all of them at once.
class ElementsWindow : public vehicle_editor_test {
 protected:
  // The four elements take indices 0 to 3 with the body as root, so anything a test appends lands
  // at index 4 and is listed as number 5.
  vehicle& sample() { return add_vehicle("cart", {{"elements.cfg", sample_elements}}); }
  // One tick follows the opening, so the tests read the lists after the window has run once.
  gui_window* open_window() {
    gui_window* w = open(vehicle_elements_window_proc);
    EXPECT_NE(w, nullptr);
    tick(w);
    return w;
  }
  static gui_window* element_list(gui_window* w) { return w->child_at(1); }
  static gui_window* property_list(gui_window* w) { return w->child_at(2); }
  static gui_window* chooser(gui_window* w) { return w->child_at(4); }
  static gui_window* slider(gui_window* w) { return w->child_at(3); }
  // Found by its kind rather than by index; the same rect is hidden while the chooser stands in
  // for it.
  static gui_rect* field(gui_window* w) { return w->find_rect(kind_edit_field); }
  // The element's line, then the property line whose text starts with `key`.
  void pick(gui_window* w, int element, const char* key) {
    // The element is clicked first because the property lines belong to the selected element. The
    // key must match at position 0, and its closing bracket keeps "[x]" from matching a longer
    // key. The first match is clicked; with no match the failure is recorded and the test runs on.
    click_line(element_list(w), element);
    const std::vector<std::string> props = lines(property_list(w));
    for (std::size_t i = 0; i < props.size(); ++i)
      if (props[i].rfind(key, 0) == 0) return click_line(property_list(w), static_cast<int>(i));
    ADD_FAILURE() << "no line " << key;
  }
  // A value typed for the picked line and applied.
  void set(gui_window* w, const std::string& value) {
    // Needs a property line picked beforehand, as Apply works on the selected line.
    type_into(w, field(w), value);
    press(w, "Apply");
  }
  // Needs a line picked that opens the chooser. The window is laid out before the arrow's corners
  // are read, since the click goes to their midpoint. A failed ASSERT leaves only this helper, not
  // the calling test.
  void choose(gui_window* w, const char* word) {
    gui_window* drop = chooser(w);
    lay_out_window(w);
    const gui_rect* arrow = drop->find_rect(kind_down_arrow);
    click_at(drop, 0.5f * (arrow->x1 + arrow->x2), 0.5f * (arrow->y1 + arrow->y2));  // the list drops down
    ASSERT_TRUE(drop->last_child()->open);
    click_line_text(drop->last_child(), word);
    press(w, "Apply");
  }
};

TEST_F(ElementsWindow, ListsTheElementsAndTheNewLines) {
  sample();
  gui_window* w = open_window();
  // Numbers in the list are one above the array index. A wheel's line carries its control word,
  // the point has none, and a blank line parts the elements from the kinds that can be added.
  EXPECT_EQ(lines(element_list(w)),
            (std::vector<std::string>{"1. body", "2. wheel - steer", "3. wheel - brake", "4. point", "",
                                      "[New] point", "[New] wheel", "[New] bumper", "[New] wing", "[New] drag",
                                      "[New] motor", "[New] prop", "[New] rotor", "[New] balloon", "[New] mass"}));
  EXPECT_TRUE(g_vehicle_draw_steps.elements_window_open);
  EXPECT_TRUE(g_cockpit_links.element_editing);
  w->close();
  // Closing must clear the editing flag, or the cockpit links would go on as if elements were
  // being edited.
  EXPECT_FALSE(g_cockpit_links.element_editing);
}

TEST_F(ElementsWindow, NotesForAVehicleOfComponentsOrWithoutElements) {
  // The component exists before the vehicle whose components.cfg names it. Both notes are read
  // straight from element_list_lines, without a window.
  component("hull_body");
  vehicle& made = add_vehicle("raft", {{"components.cfg", "hull_body 0 0 0\n"}});
  EXPECT_EQ(element_list_lines(&made).front(), "Components found.");
  vehicle& bare = add_vehicle("bare", {});
  EXPECT_EQ(element_list_lines(&bare),
            (std::vector<std::string>{"Elements not found.", "", "Press Save Elements", "to create elements,",
                                      "or the Properties tab", "to edit this vehicle."}));
}

TEST_F(ElementsWindow, ANewWingIsAppendedSelectedAndShown) {
  vehicle& v = sample();
  gui_window* w = open_window();
  // Clicking a "[New]" line adds nothing yet: the property list empties, and Apply makes the
  // element.
  click_line_text(element_list(w), "[New] wing");
  EXPECT_EQ(property_list(w)->count_list_lines(), 0);
  press(w, "Apply");
  // With four elements present the new one takes index 4, the place of the blank line before, and
  // is shown as number 5. The list's selection and the vehicle's selected_element must agree on
  // that index.
  EXPECT_EQ(line_text(element_list(w), 4), "5. wing");
  EXPECT_EQ(element_list(w)->selected_list_index(), 4);
  ASSERT_EQ(v.selected_element, 4);
  // A new element hangs directly under the root, whatever was selected before.
  EXPECT_EQ(v.elements[4]->parent, v.root_element);
  EXPECT_EQ(line_text(property_list(w), 0), "[control] = ");
  EXPECT_EQ(line_text(property_list(w), 12), "[wing_sur] = 10.00");
}

TEST_F(ElementsWindow, NoElementBeyondTwoHundredFiftySix) {
  vehicle& v = sample();
  // The array is filled directly, each child also joined to the body, until the count equals
  // max_elements. The next request must return false and leave the count alone, as one more entry
  // would lie past the limit.
  element* body = v.root_element;
  while (v.element_count < vehicle::max_elements) v.elements[v.element_count++] = body->add_child(element_kind::mass, "m");
  EXPECT_FALSE(new_element_from_line(v, "[New] point"));
  EXPECT_EQ(v.element_count, vehicle::max_elements);
}

TEST_F(ElementsWindow, ProtectedElementsAndAnsweredNoChangeNothing) {
  // The cable is the fifth element, index 4, and the one that may not be deleted.
  vehicle& v = add_vehicle("cart", {{"elements.cfg", std::string(sample_elements) + "tow_cable [element]\n"}});
  gui_window* w = open_window();
  const int before = v.element_count;
  click_line(element_list(w), 0);
  press(w, "Delete Element");
  EXPECT_FALSE(box_open()) << "the first element is never offered";
  click_line(element_list(w), 4);
  press(w, "Delete Element");
  // For the cable the box is a notice closed with OK, not a question, and the element count stays
  // the same.
  ASSERT_TRUE(box_open());
  EXPECT_EQ(g_draw_2d.msgbox_kind, 1);
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Cannot delete element [5. cable]");
  answer("OK");
  EXPECT_EQ(v.element_count, before);

  // Docked is set by hand so that an undocking done before the answer would show after "No".
  v.docked = 1;
  click_line(element_list(w), 3);
  press(w, "Delete Element");
  EXPECT_STREQ(g_draw_2d.msgbox_text, "Ok to delete element [4. point]");
  answer("No");
  EXPECT_EQ(v.element_count, before);
  EXPECT_EQ(v.docked, 1) << "No undocks nothing";
  // "Delete Elements" is a separate button from "Delete Element". After "No" the file must still
  // hold exactly the text it was made from.
  press(w, "Delete Elements");
  answer("No");
  EXPECT_EQ(tree.read("vehicles/cart/elements.cfg"), std::string(sample_elements) + "tow_cable [element]\n");
  // No new click is needed: the point is still selected after both refusals, so this asks about it
  // again.
  press(w, "Delete Element");
  answer("Yes");
  EXPECT_EQ(v.element_count, before - 1);
  tick(w);
  // With the point gone the cable moves from index 4 to 3, so its number drops from 5 to 4. The
  // tick lets the list catch up before it is read.
  EXPECT_EQ(line_text(element_list(w), 3), "4. cable");
}

TEST_F(ElementsWindow, PropertyLinesOfEveryKind) {
  vehicle& v = sample();
  // The draft line shows this height, so 1.5 must come out as "[adjust draft] = 1.50" below.
  v.boat_alt = 1.5f;
  // Each row gives a kind, how many property lines it has, and how the first and last begin.
  // Prefixes are enough for the ends; values are given just where the default matters, such as two
  // blades for kind 7. A line added to a kind needs its count changed here.
  const struct {
    std::int32_t kind;
    std::size_t count;
    const char* first;
    const char* last;
  } cases[] = {{0, 12, "[mass] = ", "[adjust inertia]"},        {1, 20, "[radius] = ", "[max_land] = "},
               {2, 20, "[radius] = ", "[max_land] = "},         {3, 11, "[x] = ", "[max_land] = "},
               {4, 20, "[control] = ", "[prop_wash] = "},       {5, 7, "[x] = ", "[wing_cd0] = "},
               {6, 19, "[motor_type] = prop", "[prop_wash] = "}, {7, 15, "[num_blades] = 2", "[wing_al0] = "},
               {8, 9, "[control] = ", "[gama] = "},             {9, 3, "[x] = ", "[z] = "},
               {10, 3, "[x] = ", "[z] = "},                     {11, 23, "[rotor_powered] = 0", "[max_altitude] = "},
               {12, 14, "[is_hot_air] = 0", "[fuel_time] = "},  {13, 5, "[mass] = 100.00", "[z] = "},
               {14, 0, "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    element e;
    e.kind = c.kind;
    const std::vector<std::string> got = element_property_lines(v, e);
    // The count is asserted before front() and back() are used, and kind 14 with no lines is
    // skipped, because both calls are undefined on an empty vector.
    ASSERT_EQ(got.size(), c.count);
    if (!c.count) continue;
    EXPECT_EQ(got.front().rfind(c.first, 0), 0u) << got.front();
    EXPECT_EQ(got.back().rfind(c.last, 0), 0u) << got.back();
  }
  element body;
  body.kind = element_kind::body;
  const std::vector<std::string> got = element_property_lines(v, body);
  // The wheel line shows a tenth of the draft: 1.50 gives 0.15 here, and 0.10 gives 0.01 in the
  // typed values test.
  EXPECT_EQ(got[9], "[adjust draft] = 1.50");
  EXPECT_EQ(got[10], "[adjust wheels] = 0.15");
}

TEST_F(ElementsWindow, TheChooserSetsControlAndMotorWords) {
  // The two motors come after the four sample elements, at index 4 with a jet type set and at
  // index 5 with no type given.
  vehicle& v = add_vehicle("cart", {{"elements.cfg", std::string(sample_elements) +
                                                         "jet_motor [element]\njet [motor_type]\nengine [control]\n\n"
                                                         "prop_motor [element]\n"}});
  gui_window* w = open_window();
  pick(w, 1, "[control]");
  // A control line swaps the edit field for the chooser, which starts on the word the element has
  // now.
  EXPECT_TRUE(chooser(w)->open);
  EXPECT_FALSE(field(w)->visible);
  EXPECT_EQ(chooser(w)->last_child()->selected_list_text(), std::string("steer"));
  const std::vector<std::string> words = lines(chooser(w)->last_child());
  EXPECT_EQ(words.size(), 30u);
  EXPECT_EQ(std::count(words.begin(), words.end(), "quadrotor"), 0) << "no control has that word";
  choose(w, "none");
  // "none" is not kept for a wheel: it ends with the brake control, and the element list shows the
  // new word without a further click.
  EXPECT_EQ(v.elements[1]->control, control_code::brake) << "a wheel without control brakes";
  EXPECT_EQ(line_text(element_list(w), 1), "2. wheel - brake");

  // The chooser opens scrolled to the present word; each choice lies below it.
  const struct {
    // The order of the rows matters. Element 4 is used twice, so the second row starts from
    // "jetab" left by the first, and "waterjet" must lie below that word in the list.
    int element;
    const char* word;
    std::int32_t type;
  } motors[] = {{4, "jetab", 3}, {4, "waterjet", 8}, {5, "propvp", 1}};
  for (const auto& m : motors) {
    SCOPED_TRACE(m.word);
    pick(w, m.element, "[motor_type]");
    choose(w, m.word);
    EXPECT_EQ(v.elements[m.element]->motor_type, m.type);
  }
}

TEST_F(ElementsWindow, TypedValuesAsTheLinesSay) {
  // The wing is element 4 and the tail rotor element 5 in the cases below.
  vehicle& v = add_vehicle("cart", {{"elements.cfg", std::string(sample_elements) +
                                                         "wing [element]\n\ntail_trotor [element]\n"}});
  gui_window* w = open_window();
  pick(w, 0, "[adjust inertia]");
  // "[adjust inertia]" is an action line with no "= value" part, so there is nothing to copy into
  // the field.
  EXPECT_EQ(field(w)->text, std::string("")) << "a line without a value";
  pick(w, 0, "[adjust draft]");
  set(w, "0.05");
  // A draft of 0.05 is taken but raised to 0.10, unlike the values far out of range that are
  // refused outright. The wheel line follows to 0.01.
  EXPECT_EQ(line_text(property_list(w), 9), "[adjust draft] = 0.10");
  EXPECT_EQ(line_text(property_list(w), 10), "[adjust wheels] = 0.01");

  // These values are changed rather than refused: 3.9 blades is cut to 3 and not rounded to 4, a
  // flag of -1 becomes 0, and text that is no number counts as 0, which is allowed for a position.
  const struct {
    int element;
    const char* key;
    const char* typed;
    const char* shown;
  } cases[] = {{4, "[alfa]", "0.5", "[alfa] = 0.50"},        {5, "[num_blades]", "3.9", "[num_blades] = 3"},
               {4, "[is_hydro]", "-1", "[is_hydro] = 0"},    {1, "[x]", "abc", "[x] = 0.00"},
               {0, "[mass]", "1500", "[mass] = 1500.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    pick(w, c.element, c.key);
    type_into(w, field(w), c.typed);
    press(w, "Apply");
    const std::vector<std::string> props = lines(property_list(w));
    EXPECT_NE(std::find(props.begin(), props.end(), c.shown), props.end());
  }
  // The wing's angle is stored with its sign turned, so 0.5 typed and shown is -0.5 in the
  // element. Code that reads alfa directly must allow for this.
  EXPECT_FLOAT_EQ(v.elements[4]->alfa, -0.5f);
  // Apply empties the field after the last case.
  EXPECT_EQ(field(w)->text, std::string(""));
}

TEST_F(ElementsWindow, ValuesOutsideTheirKeysRangeAreRefused) {
  vehicle& v = sample();
  gui_window* w = open_window();
  // Zero is refused for mass and inertia but was accepted for a position above, so the range
  // belongs to the key. "nan" and 1e30 are numbers to the parser and must be stopped by the range
  // check.
  const struct {
    int element;
    const char* key;
    const char* typed;
  } cases[] = {{0, "[mass]", "0"},     {0, "[mass]", "-1"},   {0, "[i_xx]", "0"},
               {1, "[x]", "1e30"},     {1, "[radius]", "nan"}, {1, "[kt]", "-5"},
               {0, "[adjust draft]", "1e30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed);
    pick(w, c.element, c.key);
    const std::vector<std::string> before = lines(property_list(w));
    // Cleared for each case, so a refusal left by the one before cannot pass for this one's.
    g_scene_proxie.status_text.clear();
    set(w, c.typed);
    EXPECT_EQ(lines(property_list(w)), before);
    EXPECT_NE(g_scene_proxie.status_text.find("refused"), std::string::npos);
  }
  // After every refused mass the value from the sample file still stands.
  EXPECT_FLOAT_EQ(v.root_element->mass, 1000);
}

TEST_F(ElementsWindow, EveryKeyTakesOnlyFiniteValuesInItsRange) {
  vehicle& v = sample();
  for (const element_key& k : element_keys()) {
    // Control and motor keys are chosen by word, so a typed number does not apply to them.
    if (k.format == element_key::control || k.format == element_key::motor) continue;
    for (const char* typed : {"0", "-1", "1e30", "nan", "", "inf"}) {
      SCOPED_TRACE(std::string(k.key) + " " + typed);
      // The same wheel takes every key and value in turn, including keys its own property list may
      // not show. Accepted values stay on it, so the checks cover the combinations that build up
      // as well as single edits.
      element& e = *v.elements[1];
      std::string note;
      const std::string line = std::string(k.key) + " = 1.00";
      element_property_apply(v, e, line, typed, false, &note);
      const float shown[] = {e.mass, e.i_xx, e.i_yy, e.i_zz, e.local.m[3][0], e.alfa, e.radius, e.rpm_max, e.prop_diam};
      for (float s : shown) EXPECT_TRUE(std::isfinite(s));
      // Acceleration is force over mass and torque over inertia, so neither may reach zero by
      // typing.
      EXPECT_GT(e.mass, 0);
      EXPECT_GT(e.i_xx * e.i_yy * e.i_zz, 0);
    }
  }
}

// Whatever a user types on any line of any kind, the tree afloat and stepped stays a number.
TEST_F(ElementsWindow, NoTypedValueMakesTheSteppedTreeNotANumber) {
  const char* const typed[] = {"0", "-1", "1e30", "nan", ""};
  vehicle v;
  for (std::int32_t kind = element_kind::body; kind <= element_kind::mass; ++kind) {
    for (const element_key& k : element_keys()) {
      if (k.format == element_key::control || k.format == element_key::motor) continue;
      for (const char* value : typed) {
        SCOPED_TRACE(std::to_string(kind) + " " + k.key + " " + value);
        // Each value starts from a fresh tree, so a failure belongs to the one kind, key and value
        // named in the trace.
        v.delete_elements();
        // release() gives up the smart pointer's hold, and the tree belongs to the vehicle from
        // here. The root goes into both root_element and the elements array, as the two must
        // agree.
        element* root = make_root(1000, 2000).release();
        v.root_element = root;
        v.elements[v.element_count++] = root;
        element* e = root;
        // For the body kind the edited element is the root itself. Other kinds become a child
        // placed off the centre on all three axes, so their forces can turn the body as well as
        // move it.
        if (kind != element_kind::body) {
          e = root->add_child(kind, "tested");
          e->set_position(0.5f, -0.5f, 1);
          v.elements[v.element_count++] = e;
        }
        element_property_apply(v, *e, std::string(k.key) + " = 1.00", value, false, nullptr);
        // The edit comes before placing and stepping, so the typed value is in force from the
        // first of the 100 frames.
        place(*root, 0, 0.2f, 0);
        fake_physics_world w;
        w.run_frames(*root, 100);
        // Both the root and the edited element are checked, since a bad number in a part spreads
        // to the whole body through its forces.
        for (const element* x : {root, e})
          for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(x->world.m[r][c])) << x->name;
      }
    }
  }
}

TEST_F(ElementsWindow, TheSliderNudgesThePositionLive) {
  vehicle& v = sample();
  gui_window* w = open_window();
  pick(w, 1, "[x]");
  EXPECT_EQ(field(w)->text, std::string("1.00"));
  // The slider rests at 127.5, so 255 is full deflection. Held for tick(w, 100) it takes x from 1
  // to 101. The field shows four decimals while jogging, against two when the line is picked, and
  // the element moves without Apply.
  hold_slider(slider(w), 255);
  tick(w, 100);
  let_go();
  EXPECT_EQ(field(w)->text, std::string("101.0000"));
  EXPECT_NEAR(v.elements[1]->local.m[3][0], 101, 1e-3);
  // Let go, the slider springs back to its middle, so the value stops moving.
  EXPECT_FLOAT_EQ(slider(w)->slider_value(), 127.5f);
}

TEST_F(ElementsWindow, SaveThenLoadGivesTheSameFile) {
  vehicle& v = sample();
  gui_window* w = open_window();
  pick(w, 1, "[x]");
  set(w, "2.5");
  press(w, "Save Elements");
  answer("Yes");
  const std::string saved = tree.read("vehicles/cart/elements.cfg");
  // The file holds the value, a tab, then the key.
  EXPECT_NE(saved.find("2.5\t[x]"), std::string::npos);
  press(w, "Load Elements");
  answer("Yes");
  // Loading and writing again must give the same text, so repeated saves do not let values drift
  // through rounding.
  EXPECT_EQ(v.elements_cfg_text(), saved);
  press(w, "Save Elements");
  answer("Yes");
  EXPECT_EQ(tree.read("vehicles/cart/elements.cfg"), saved);
  tick(w);
  EXPECT_EQ(line_text(element_list(w), 1), "2. wheel - steer");
}

// A folder that takes no file (here elements.cfg is a folder in the way, as a read-only folder
// refuses it): Save Elements says so, writes nothing beside it, and the typed change stays in the
// vehicle rather than the old file being read back over it.
TEST_F(ElementsWindow, ASaveThatCannotBeWrittenKeepsTheElements) {
  vehicle& v = sample();
  gui_window* w = open_window();
  pick(w, 0, "[mass]");
  set(w, "1500");
  ASSERT_FLOAT_EQ(v.elements[0]->mass, 1500);
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(tree.root()) / "vehicles" / "cart";
  // The file is replaced by a folder of the same name. It holds another folder, because remove and
  // rename can succeed on an empty one.
  fs::remove(folder / "elements.cfg");
  fs::create_directories(folder / "elements.cfg" / "in_the_way");
  // Listings taken before the swap would still show elements.cfg as a file.
  platform::forget_listings();
  g_app.log_text.clear();
  press(w, "Save Elements");
  answer("Yes");
  EXPECT_NE(g_app.log_text.find("cannot be written"), std::string::npos) << g_app.log_text;
  EXPECT_NE(g_scene_proxie.status_text.find("cannot be written"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(folder / "elements.cfg"));
  std::vector<std::string> files;
  // The vehicle's folder is listed whole, so a temporary file left by the failed save would show
  // up here.
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"elements.cfg"}) << "nothing partial beside it";
  EXPECT_EQ(v.element_count, 4);
  EXPECT_FLOAT_EQ(v.elements[0]->mass, 1500) << "the unsaved change kept";
}

}  // namespace elements_window_tests
