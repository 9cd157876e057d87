// "Add Vehicle Components" worked as a user works it: the lists of component files by type and of
// the vehicle's components, adding and removing, the jog sliders moving the selected component,
// components.cfg saved and read back, an empty list deleted only after a question, and names
// that cannot be components left out with a log line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/vehicle_editor_fixture.h"
#include "scene_graph/hierarchy.h"
#include "support/test_paths.h"

namespace components_window_tests {

class ComponentsWindow : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    component("hull_body");
    component("wheel_small", "wheel [element]\n1 [x]\n");
    component("tail_fin", "fin_wing [element]\n");
  }
  gui_window* open_window() {
    gui_window* w = open(add_components_window_proc);
    EXPECT_NE(w, nullptr);
    tick(w);
    return w;
  }
  // The window's children in the order it makes them.
  static gui_window* slider(gui_window* w, int i) { return w->child_at(1 + i); }
  // Children are found by position: the sliders for x, y and z are 1 to 3 and the three lists 4 to
  // 6. A control created earlier in the window shifts these indices, so they must change together.
  static gui_window* existing(gui_window* w) { return w->child_at(4); }
  static gui_window* types(gui_window* w) { return w->child_at(5); }
  static gui_window* available(gui_window* w) { return w->child_at(6); }
  static const char* readout(gui_window* w) { return w->find_rect(kind_label)->text; }
  static const std::string three;
};
// Written exactly as the window saves it, with header, tabs and two decimals, because the save
// tests compare the whole text. The three positions differ, so the readout shows which component
// is selected.
const std::string ComponentsWindow::three =
    "// vehicle components file\n// component name, x, y, z\n\nhull_body\t0.00\t0.00\t0.00\n"
    "wheel_small\t1.50\t-0.50\t2.00\ntail_fin\t0.00\t1.00\t-3.25\n";

TEST_F(ComponentsWindow, OpensWithTheLastComponentSelectedAndItsPosition) {
  vehicle& v = add_vehicle("raft", {{"components.cfg", three}});
  gui_window* w = open_window();
  EXPECT_EQ(lines(existing(w)), (std::vector<std::string>{"hull_body", "wheel_small", "tail_fin"}));
  EXPECT_EQ(existing(w)->selected_list_index(), 2);
  EXPECT_EQ(v.selected_component, 3);
  EXPECT_STREQ(readout(w), "[x] = 0.00   [y] = 1.00   [z] = -3.25");
  EXPECT_TRUE(g_vehicle_draw_steps.components_window_open);
  click_line(existing(w), 1);
  EXPECT_EQ(v.selected_component, 2);
  EXPECT_STREQ(readout(w), "[x] = 1.50   [y] = -0.50   [z] = 2.00");
  w->close();
  EXPECT_FALSE(g_vehicle_draw_steps.components_window_open);
}

TEST_F(ComponentsWindow, TheSlidersMoveTheSelectedComponentOncePerFrame) {
  vehicle& v = add_vehicle("raft", {{"components.cfg", three}});
  gui_window* w = open_window();
  // Index 2 is tail_fin, already selected by opening the window, so no click on the list is needed
  // before the sliders act.
  const hierarchy& fin = *v.components[2];
  const struct {
    int axis;
    float value;
    float moved;  // metres over ten frames
  } cases[] = {{0, 255, 10}, {1, 0, -10}, {2, 191.25f, 1.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The cases move the same component one after another, so each measures from where the
    // previous one left it.
    const float before[3] = {fin.get_local_x(), fin.get_local_y(), fin.get_local_z()};
    hold_slider(slider(w, c.axis), c.value);
    // The thumb goes by whole pixels: the move follows the value it reached.
    const float d = (slider(w, c.axis)->slider_value() - 127.5f) / 127.5f;
    // The speed follows the cube of the deflection. For 191.25, d is (191.25 - 127.5) / 127.5 =
    // 0.5, and 10 * 0.125 gives 1.25 over ten frames; at either end d is 1 or -1 and the move is
    // the full 10.
    const float moved = c.moved == 1.25f ? 10 * d * d * d : c.moved;
    tick(w, 10);
    let_go();
    EXPECT_FLOAT_EQ(slider(w, c.axis)->slider_value(), 127.5f) << "back at rest when let go";
    // These frames run with the slider at rest, so a component that kept drifting after release
    // would miss the expected distance.
    tick(w, 3);
    const float after[3] = {fin.get_local_x(), fin.get_local_y(), fin.get_local_z()};
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(after[a] - before[a], a == c.axis ? moved : 0, 0.02f) << a;
  }
  // Within the dead band of 1% nothing moves.
  const float x = fin.get_local_x();
  // 1.2 / 127.5 is about 0.0094, just under the 1% limit.
  slider(w, 0)->set_slider_value(127.5f + 1.2f);
  tick(w, 10);
  EXPECT_FLOAT_EQ(fin.get_local_x(), x);
  // The component's elements went with it.
  EXPECT_NEAR(v.elements[v.element_count - 1]->local.m[3][0], 10, 0.05f);
}

TEST_F(ComponentsWindow, ATypeListsTheStandardFilesFirstThenTheVehiclesOwn) {
  component("tail_boom", "b [element]\n", "vehicles/raft/components");
  component("my_wing", "b [element]\n", "vehicles/raft/components");
  add_vehicle("raft", {{"components.cfg", three}});
  gui_window* w = open_window();
  // With no type chosen the list holds the three standard files and the vehicle's own two.
  EXPECT_EQ(lines(available(w)).size(), 5u);
  click_line_text(types(w), "Tail");
  // tail_boom would come first alphabetically, so this order shows that the standard files lead.
  // my_wing is absent because it is not of the chosen type.
  EXPECT_EQ(lines(available(w)), (std::vector<std::string>{"tail_fin", "tail_boom"}));
}

TEST_F(ComponentsWindow, AddAndRemoveChangeTheVehicleAndItsList) {
  vehicle& v = add_vehicle("raft", {{"components.cfg", three}});
  gui_window* w = open_window();
  click_line_text(available(w), "wheel_small");
  press(w, "Add Comp");
  tick(w);
  ASSERT_EQ(v.component_count, 4);
  EXPECT_EQ(lines(existing(w)).back(), "wheel_small");
  click_line(existing(w), 0);
  press(w, "Remove Comp");
  tick(w);
  EXPECT_EQ(lines(existing(w)), (std::vector<std::string>{"wheel_small", "tail_fin", "wheel_small"}));
}

TEST_F(ComponentsWindow, SaveThenLoadGivesTheSameList) {
  vehicle& v = add_vehicle("raft", {{"components.cfg", three}});
  gui_window* w = open_window();
  press(w, "Save Vehicle");
  EXPECT_EQ(tree.read("vehicles/raft/components.cfg"), three);
  // Moves tail_fin along x after the save, so that loading has a change to undo.
  hold_slider(slider(w, 0), 255);
  tick(w, 2);
  let_go();
  press(w, "Load Vehicle");
  tick(w);
  EXPECT_EQ(v.component_count, 3);
  EXPECT_FLOAT_EQ(v.components[2]->get_local_x(), 0) << "the file's place again";
  EXPECT_EQ(v.components_cfg_text(), three);
}

// A list that cannot be written is said so, and the vehicle's picture stays the one of what is
// on disk.
TEST_F(ComponentsWindow, ASaveThatCannotBeWrittenSaysSoAndDrawsNoPicture) {
  add_vehicle("raft", {{"components.cfg", three}, {"vehicle.jpg", "old picture"}});
  gui_window* w = open_window();
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(tree.root()) / "vehicles" / "raft";
  fs::remove(folder / "components.cfg");
  // A folder with something in it now holds the file's name, so the list cannot be written there.
  fs::create_directories(folder / "components.cfg" / "in_the_way");
  platform::forget_listings();
  g_scene_proxie.status_text.clear();
  press(w, "Save Vehicle");
  EXPECT_EQ(g_scene_proxie.status_text, "components.cfg cannot be written; the vehicle is not saved");
  EXPECT_EQ(tree.read("vehicles/raft/vehicle.jpg"), "old picture");
}

TEST_F(ComponentsWindow, SavingNoComponentsDeletesTheListOnlyAfterYes) {
  vehicle& v = add_vehicle("raft", {{"components.cfg", three}});
  gui_window* w = open_window();
  for (int i = 0; i < 3; ++i) {
    click_line(existing(w), 0);
    press(w, "Remove Comp");
    tick(w);
  }
  ASSERT_EQ(v.component_count, 0);
  press(w, "Save Vehicle");
  ASSERT_TRUE(box_open());
  answer("No");
  EXPECT_EQ(tree.read("vehicles/raft/components.cfg"), three);
  // Answering No leaves the vehicle empty and the file in place, so saving again brings the
  // question back.
  press(w, "Save Vehicle");
  answer("Yes");
  EXPECT_FALSE(tree.exists("vehicles/raft/components.cfg"));
}

TEST_F(ComponentsWindow, NamesThatCannotBeComponentsAreLeftOutAndLogged) {
  tree.file("components/two words.cfg", "x");
  tree.file("components/" + std::string(120, 'c') + ".cfg", "x");
  tree.file("components/bin\x01\x02.cfg", "x");
  tree.file("components/lonely.cfg", "l [element]\n");  // no model beside it
  platform::forget_listings();
  vehicle& v = add_vehicle("raft", {{"components.cfg", three}});
  gui_window* w = open_window();
  // lonely is still listed: a missing model does not keep a name out of the list, it only stops
  // the component being added below.
  EXPECT_EQ(lines(available(w)), (std::vector<std::string>{"hull_body", "lonely", "tail_fin", "wheel_small"}));
  EXPECT_TRUE(logged("two words.cfg is not listed"));
  click_line_text(available(w), "lonely");
  press(w, "Add Comp");
  tick(w);
  EXPECT_EQ(v.component_count, 3) << "a component without its model is not added";
}

TEST_F(ComponentsWindow, AnotherVehicleInTheSameSlotRebuildsTheList) {
  add_vehicle("raft", {{"components.cfg", three}});
  gui_window* w = open_window();
  ASSERT_EQ(existing(w)->count_list_lines(), 3);
  g_scene.remove_vehicle(0);
  add_vehicle("dinghy", {{"components.cfg", "hull_body 0 0 0\n"}});
  // The new vehicle must take the same index as the removed one, otherwise the test would not show
  // that the list is rebuilt when the index alone stays unchanged.
  ASSERT_EQ(g_scene.current_vehicle->vehicle_index, 0);
  tick(w);
  EXPECT_EQ(lines(existing(w)), (std::vector<std::string>{"hull_body"}));
}

}  // namespace components_window_tests

namespace components_window_tests {

// The bundled components: each one's model and elements load onto a vehicle at its place.
TEST_F(ComponentsWindow, EveryBundledComponentLoads) {
  namespace fs = std::filesystem;
  const fs::path bundled = fs::path(QUELMAR_RUNTIME_DIR) / "components";
  ASSERT_TRUE(fs::is_directory(bundled));
  // SetUp has already put component files in this folder, and without overwriting, the copy would
  // fail on a name present in both.
  fs::copy(bundled, fs::path(tree.root()) / "components",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  platform::forget_listings();
  vehicle& v = add_vehicle("kit", {{"components.cfg", "hull_body 0 0 0\n"}});
  ASSERT_EQ(v.component_count, 1);
  // Emptied after the vehicle is set up, so the final check sees only what the loads below log.
  g_app.log_text.clear();
  int bodies = 0;
  const std::vector<std::string> names = component_file_names("all types", v.name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const int elements = v.element_count;
    EXPECT_TRUE(v.load_component(name.c_str(), 0, 1, 0));
    EXPECT_GT(v.element_count, elements) << "its elements";
    bodies += name.find("body") != std::string::npos;
  }
  EXPECT_EQ(bodies, 2) << "the hull and the fuselage";
  // The 1 is the hull_body from components.cfg; each listed name then adds one more, hull_body
  // included if it is listed.
  EXPECT_EQ(v.component_count, 1 + static_cast<int>(names.size()));
  EXPECT_EQ(g_app.log_text, "") << "nothing in them refused";
}

}  // namespace components_window_tests
