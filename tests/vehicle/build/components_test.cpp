// Components: components.cfg read and written, each component's model and element file loaded
// at its place and numbered, removal of one component (renumbering the later ones, keeping the
// others' elements in the tree) and of all.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "support/panel_factory_recorder.h"
#include "support/vehicle_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

// Each test writes its files into the fake vehicle folder first and only then reads them, as the
// vehicle takes names, places and elements from disk at the moment of the call.
class Components : public vehicle_files_test {
 protected:
  // The box model is what makes a component loadable. An empty `elements` writes no .cfg at all,
  // which is a different case from an empty file.
  void component(const std::string& name, const std::string& elements, bool shared = false) {
    const std::string folder = shared ? "components/" : "vehicles/tug/components/";
    tree().file(folder + name + ".x", box_model({-1, -0.5f, -2}, {1, 0.5f, 2}));
    if (!elements.empty()) tree().file(folder + name + ".cfg", elements);
  }
  // Names of the root's children (components' numbers after a colon), frames' children bracketed.
  static std::string tree_of(const element* e) {
    // Walks first_child and next_sibling and recurses into frames. The element passed in is not
    // named itself, so a root without children gives an empty string.
    std::string s;
    for (const element* c = e->first_child; c; c = c->next_sibling) {
      if (!s.empty()) s += ' ';
      s += std::string(c->name) + ":" + std::to_string(c->component);
      if (c->first_child) s += "[" + tree_of(c) + "]";
    }
    return s;
  }
};

TEST_F(Components, EachListedComponentIsLoadedAtItsPlaceAndNumbered) {
  component("float", "left_point [element]\n-1 [x]\n2.5 [camera_y]\n");
  component("pod", "jet_motor [element]\n0.5 [y]\n1 [flame_active]\n");
  // The lines leave out coordinates on purpose: "float 1 2" gets z = 0 and "pod" stands at the
  // origin. Listing float twice must give two separate components, numbered 1 and 3.
  file("components.cfg", "// vehicle components file\n// component name, x, y, z\n\nfloat 1 2\npod\nfloat -1 0 0.5\n");
  frame* own_model = v->model;
  v->read_components_cfg();
  ASSERT_EQ(v->component_count, 3);
  EXPECT_NE(v->model, own_model);  // a container of the components replaces the vehicle's model
  EXPECT_EQ(v->model->parent, v->body_frame);
  const struct {
    const char* name;
    vec3 at;
  } expected[] = {{"float", {1, 2, 0}}, {"pod", {0, 0, 0}}, {"float", {-1, 0, 0.5f}}};
  for (int i = 0; i < 3; ++i) {
    const hierarchy* h = v->components[i];
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->name, expected[i].name);
    EXPECT_EQ(h->parent, v->model);
    EXPECT_FLOAT_EQ(h->get_local_x(), expected[i].at.x);
    EXPECT_FLOAT_EQ(h->get_local_y(), expected[i].at.y);
    EXPECT_FLOAT_EQ(h->get_local_z(), expected[i].at.z);
  }
  // A bare root made for the components, then each component's elements moved by its place.
  EXPECT_EQ(tree_of(v->root_element), "left_point:1 tow_cable:0 hook_cable:0 jet_motor:2 left_point:3");
  // The root and three component elements make 4; the tow and hook cables hang in the tree but are
  // not counted.
  EXPECT_EQ(v->element_count, 4);
  // The element's own x of -1 plus the component's 1 gives 0. For the second float, -1 plus -1
  // gives the -2 checked at elements[3].
  EXPECT_FLOAT_EQ(v->elements[1]->local.m[3][0], 0);
  EXPECT_FLOAT_EQ(v->elements[1]->local.m[3][1], 2);
  EXPECT_FLOAT_EQ(v->elements[3]->local.m[3][0], -2);
  ASSERT_EQ(v->flame_count, 1);
  EXPECT_EQ(v->flame_component[0], 2);
  EXPECT_FLOAT_EQ(v->flames[0]->local.m[3][1], 0.5f);
  // The eye point takes the camera place the element files set.
  EXPECT_FLOAT_EQ(v->view_frame->get_local_y(), 2.5f);
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(Components, SharedComponentsMissingModelsAndMissingElementFiles) {
  component("hull", "keel_drag [element]\n", true);
  component("mast", "");
  // ghost has no model file, so it is passed over without a log line and uses up no number: mast
  // becomes component 2, not 3. mast has no element file and is loaded all the same.
  file("components.cfg", "hull 0 0 1\nghost 1 1 1\nmast\n");
  v->read_components_cfg();
  ASSERT_EQ(v->component_count, 2);
  EXPECT_EQ(v->components[0]->name, "hull");
  EXPECT_EQ(v->components[1]->name, "mast");
  EXPECT_EQ(tree_of(v->root_element), "keel_drag:1 tow_cable:0 hook_cable:0");
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(Components, WithoutTheFileElementsCfgIsReadAndAnEmptyFileGivesABareRoot) {
  file("elements.cfg", "hull_body [element]\nw_wing [element]\n");
  v->read_components_cfg();
  // Two element lines give a count of two, so no bare root is added when elements.cfg supplies the
  // tree.
  EXPECT_EQ(v->element_count, 2);
  EXPECT_EQ(v->component_count, 0);

  // The files stay on disk when the vehicle is made anew, so elements.cfg is still there. The
  // count of 1 below shows that a components.cfg without entries still takes precedence over it.
  fresh_vehicle();
  frame* own_model = v->model;
  file("components.cfg", "// nothing but comments\n\n");
  v->read_components_cfg();
  ASSERT_NE(v->root_element, nullptr);
  EXPECT_EQ(v->element_count, 1);
  EXPECT_EQ(v->root_element->first_child, nullptr);
  EXPECT_EQ(v->component_count, 0);
  // With no component loaded there is nothing to contain, so the vehicle keeps its own model.
  EXPECT_EQ(v->model, own_model);
}

TEST_F(Components, ASixtyFifthComponentIsNotLoaded) {
  component("cell", "");
  std::string list;
  // One line more than the limit, so the first 64 must load and the last must be refused with a
  // message.
  for (int i = 0; i < 65; ++i) list += "cell 0 0 " + std::to_string(i) + "\n";
  file("components.cfg", list);
  v->read_components_cfg();
  EXPECT_EQ(v->component_count, 64);
  EXPECT_TRUE(logged("more than 64 components")) << g_app.log_text;
}

TEST_F(Components, RemovingOneRenumbersTheLaterOnesAndKeepsTheOthersInTheTree) {
  // a_frame is left open at the end of a's file, so elements of the next file nest in it until the
  // "end" in b's file closes it. That is why c's point lands at the top level again.
  component("a", "a_point [element]\na_frame [element]\na_inner_point [element]\n1 [flame_active]\n");
  component("b", "b_point [element]\n1 [flame_active]\nend [element]\n");
  component("c", "c_point [element]\n1 [flame_active]\nSkipper [pilot_name]\n");
  file("components.cfg", "a 0 0 1\nb 0 0 2\nc 0 0 3\n");
  v->read_components_cfg();
  ASSERT_EQ(v->component_count, 3);
  // b's point came inside a's frame (a's file ended in it).
  EXPECT_EQ(tree_of(v->root_element),
            "a_point:1 a_frame:1[a_inner_point:1 b_point:2] tow_cable:0 hook_cable:0 c_point:3");
  EXPECT_EQ(v->pilot_component, 3);
  // These pointers are taken before the removal, because the arrays close up and the same index
  // then means another component.
  frame* c_frame = v->components[2];
  frame* b_flame = v->flames[1];
  frame* c_flame = v->flames[2];
  v->tow_element = v->elements[4];  // b_point, as a standard slot

  // The selection counts from 1 while the array counts from 0, so 2 selects components[1], which
  // is b.
  v->selected_component = 2;
  v->remove_component();
  ASSERT_EQ(v->component_count, 2);
  EXPECT_EQ(v->components[1], c_frame);
  EXPECT_EQ(tree_of(v->root_element), "a_point:1 a_frame:1[a_inner_point:1] tow_cable:0 hook_cable:0 c_point:2");
  EXPECT_EQ(v->element_count, 5);
  // A standard slot that points at a removed element must be cleared, or it would be left pointing
  // at an element that is gone.
  EXPECT_EQ(v->tow_element, nullptr);
  ASSERT_EQ(v->flame_count, 2);
  // c's flame moves down from index 2 to 1, and its component number drops from 3 to 2 along with
  // it.
  EXPECT_EQ(v->flames[1], c_flame);
  EXPECT_EQ(v->flame_component[1], 2);
  EXPECT_NE(v->flames[0], b_flame);
  EXPECT_EQ(v->pilot_component, 2);
  EXPECT_EQ(v->selected_component, 0);

  // Removing a frame's component keeps another component's element that sits in the frame.
  component("d", "d_point [element]\n");
  file("components.cfg", "a 0 0 0\nd 0 0 0\n");
  fresh_vehicle();
  v->read_components_cfg();
  EXPECT_EQ(tree_of(v->root_element), "a_point:1 a_frame:1[a_inner_point:1 d_point:2] tow_cable:0 hook_cable:0");
  v->selected_component = 1;
  v->remove_component();
  // d_point moves up to the place its removed frame held, ahead of the cables, and takes number 1.
  EXPECT_EQ(tree_of(v->root_element), "d_point:1 tow_cable:0 hook_cable:0");
  EXPECT_EQ(v->element_count, 2);
  EXPECT_EQ(v->elements[1]->component, 1);
}

TEST_F(Components, RemovingTheComponentOfThePilotFigureRemovesTheFigure) {
  component("seat", "Skipper [pilot_name]\n");
  file("components.cfg", "seat\n");
  v->read_components_cfg();
  ASSERT_EQ(v->pilot_component, 1);
  CSkinnedMesh* figure = nullptr;
  ASSERT_EQ(create_CSkinnedMesh(v->pilot_frame, figure), gfx::ok);
  // Setting the figure here makes sure that the null check after the removal sees a real change.
  v->pilot_model = figure;
  v->selected_component = 1;
  v->remove_component();
  EXPECT_EQ(v->pilot_model, nullptr);
  EXPECT_EQ(v->pilot_component, 0);
  // Out of range: nothing.
  v->selected_component = 5;
  v->remove_component();
  // A refused removal leaves the selection as it was, whereas a successful one resets it to 0.
  EXPECT_EQ(v->selected_component, 5);
}

TEST_F(Components, TheComponentThatNamesAPanelCarriesItAtItsPlaceAndTakesItAway) {
  // The recorder has to exist before the components are read, since the panel is made during that
  // call.
  panel_factory_recorder panels;
  component("hull", "");
  component("bridge", "helm [panel_name]\n0.5 [panel_y]\n");
  file("components.cfg", "hull\nbridge 1 3 -2\n");
  v->read_components_cfg();
  ASSERT_EQ(panels.made.size(), 1u);
  ASSERT_NE(v->panel, nullptr);
  // The reference is to the recorder's own entry, which is still read after the panel has been
  // destroyed.
  const recorded_panel& p = panel_factory_recorder::of(v->panel);
  EXPECT_EQ(p.name, "helm");
  EXPECT_FLOAT_EQ(p.at.position.x, 1);
  // The component's y of 3 plus the panel_y of 0.5.
  EXPECT_FLOAT_EQ(p.at.position.y, 3.5f);
  EXPECT_FLOAT_EQ(p.at.position.z, -2);
  EXPECT_EQ(p.parent, v->body_frame);
  EXPECT_EQ(v->panel_component, 2);
  // The name came from a component, so the vehicle's own panel name stays empty.
  EXPECT_EQ(v->panel_name[0], '\0');

  // The hull goes first: the bridge, and its panel, become number 1; then the bridge goes.
  v->selected_component = 1;
  v->remove_component();
  EXPECT_EQ(v->panel_component, 1);
  EXPECT_FALSE(p.destroyed);
  v->selected_component = 1;
  v->remove_component();
  EXPECT_TRUE(p.destroyed);
  EXPECT_EQ(v->panel, nullptr);
  EXPECT_EQ(v->panel_component, 0);
}

TEST_F(Components, RemovingAllComponentsEmptiesElementsFlamesAndSmokes) {
  component("pod", "m_motor [element]\n1 [flame_active]\n");
  // Two pods fill two flame slots, so the check of flames[1] below catches a pointer left behind a
  // count of zero.
  file("components.cfg", "pod\npod 1 0 0\n");
  file("smokes.cfg", "1 [smoke_s]\n");
  ASSERT_TRUE(v->read_smokes_cfg());
  v->read_components_cfg();
  ASSERT_EQ(v->smoke_count, 1);
  v->remove_all_components();
  EXPECT_EQ(v->component_count, 0);
  EXPECT_EQ(v->root_element, nullptr);
  EXPECT_EQ(v->element_count, 0);
  EXPECT_EQ(v->flame_count, 0);
  EXPECT_EQ(v->smoke_count, 0);
  EXPECT_EQ(v->smokes[0], nullptr);
  EXPECT_EQ(v->flames[1], nullptr);
  EXPECT_EQ(v->engine1, nullptr);
}

TEST_F(Components, SavingWritesNamesAndPlacesWithTwoDecimals) {
  component("float", "");
  // The float nearest to 1.005 lies just below it and so prints as 1.00, while 12.346 rounds up to
  // 12.35. A place read back after saving can therefore differ slightly.
  file("components.cfg", "float 1.005 -2 0.25\nfloat 0 0 12.346\n");
  v->read_components_cfg();
  ASSERT_TRUE(v->write_components_cfg());
  EXPECT_EQ(folder_text("components.cfg"),
            "// vehicle components file\n// component name, x, y, z\n\n"
            "float\t1.00\t-2.00\t0.25\n"
            "float\t0.00\t0.00\t12.35\n");
  // Without components the file is deleted.
  v->remove_all_components();
  ASSERT_TRUE(v->write_components_cfg());
  EXPECT_FALSE(folder_has("components.cfg"));
  // A file that cannot be written is reported.
  component("float", "");
  // A component must be loaded again, because without one the call would try to delete the file
  // instead of writing it.
  v->load_component("float", 0, 0, 0);
  // A folder bearing the file's name makes the write fail, and the folder inside keeps it from
  // being empty.
  tree().folder("vehicles/tug/components.cfg/keep");
  EXPECT_FALSE(v->write_components_cfg());
  EXPECT_TRUE(logged("components.cfg cannot be written")) << g_app.log_text;
}

TEST_F(Components, HostileLinesAreLoggedAndSkipped) {
  component("float", "");
  // Each row pairs a bad line with a part of its message. 1e30 is a finite number, so it is
  // refused for its size alone.
  const struct {
    const char* what;
    std::string line;
    const char* log;
  } cases[] = {
      {"a long line", "float " + std::string(200, '1'), "longer than 119 characters"},
      {"a path", "..\\..\\float 0 0 0", "not a plain file name"},
      {"a folder", "sub/float 0 0 0", "not a plain file name"},
      {"a drive", "c:float 0 0 0", "not a plain file name"},
      {"a long name", std::string(45, 'f') + " 0 0 0", "longer than 39 characters"},
      {"not a number", "float nan 0 0", "no usable number"},
      {"endless", "float 0 inf 0", "no usable number"},
      {"absurd", "float 0 0 1e30", "no usable number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_vehicle();
    // Clearing the log keeps a message from an earlier row from satisfying this one.
    g_app.log_text.clear();
    // The bad line sits between two good ones: a count of 2 with x = 2 on the second proves that
    // reading went on after it.
    file("components.cfg", "float 1 0 0\n" + c.line + "\nfloat 2 0 0\n");
    v->read_components_cfg();
    ASSERT_EQ(v->component_count, 2);
    EXPECT_FLOAT_EQ(v->components[1]->get_local_x(), 2);
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
}

}  // namespace
