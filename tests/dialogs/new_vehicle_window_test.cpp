// "Create a new vehicle" worked as a user works it: the default name, the type and body lists,
// the four files written byte for byte, names that cannot be folders refused with nothing
// written, an existing folder replaced only after a Yes, and the new vehicle loaded at the camera
// as the user's, with the components window asked for; one that does not load keeps the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/vehicle_editor_fixture.h"

namespace new_vehicle_tests {

// Works the window through its own controls and then looks at what reached the disk, the scene and
// the GUI's global state. A test first stages the components and folders, because the window fills
// its lists when it opens; then it calls open_window and create. A name that is refused or already
// taken raises a message box, which has to be answered before the window is used again. The last
// test takes the other way in, through the menu, and shows that the current vehicle alone decides
// which editor appears.
class NewVehicle : public vehicle_editor_test {
 protected:
  // The check is an EXPECT because gtest's ASSERT macros only compile in functions returning void;
  // a null window is therefore still handed to the caller.
  gui_window* open_window() {
    gui_window* w = open(new_vehicle_window_proc);
    EXPECT_NE(w, nullptr);
    return w;
  }
  static gui_rect* name_field(gui_window* w) { return w->find_rect(kind_edit_field); }
  // The two lists are told apart only by child position, 1 for types and 2 for bodies, so a window
  // that adds its children in another order sends the clicks to the wrong list.
  static gui_window* type_list(gui_window* w) { return w->child_at(1); }
  static gui_window* body_list(gui_window* w) { return w->child_at(2); }
  // The name typed, a type and the first body chosen, and "Next >>".
  void create(gui_window* w, const std::string& name, const char* type = "Boat") {
    type_into(w, name_field(w), name);
    // The body list is not clicked: row 0 is already selected when the window opens. A test must
    // therefore have made a component with "body" in its name before opening it.
    click_line_text(type_list(w), type);
    press(w, "Next >>");
  }
};

TEST_F(NewVehicle, TheNameFieldOpensWithTheFirstFreeNumber) {
  // With 0 and 2 taken the answer is 01, the lowest gap; counting the folders would give 02 and
  // going past the highest would give 03.
  const struct {
    std::vector<int> present;
    const char* expected;
  } cases[] = {{{}, "new_vehicle_00"}, {{0, 1}, "new_vehicle_02"}, {{0, 2}, "new_vehicle_01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // A tree for each case keeps the folders of one case from counting as taken in the next.
    temp_tree own;
    for (int i : c.present) {
      char name[40];
      std::snprintf(name, sizeof name, "vehicles/new_vehicle_%02d", i);
      own.folder(name);
    }
    // Folders were just made directly on disk, so remembered listings are dropped before the name
    // is worked out.
    platform::forget_listings();
    EXPECT_EQ(default_vehicle_name(), c.expected);
  }
  // With 00 to 99 all taken no two-digit number is left, and the field falls back to the bare
  // name.
  for (int i = 0; i < 100; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "vehicles/new_vehicle_%02d", i);
    tree.folder(name);
  }
  platform::forget_listings();
  gui_window* w = open_window();
  EXPECT_STREQ(name_field(w)->text, "new_vehicle");
}

TEST_F(NewVehicle, ListsTheFourteenTypesAndTheBodyComponents) {
  // The mixed case, the name without "body" and the plain file named like a body each test one
  // rule of the body list.
  component("Hull_Body");
  component("wing");
  component("body_small");
  tree.file("components/notes_body.txt", "x");
  gui_window* w = open_window();
  const std::vector<std::string> types = lines(type_list(w));
  ASSERT_EQ(types.size(), 14u);
  EXPECT_EQ(types.front(), "Hang Glider");
  EXPECT_EQ(types.back(), "QuadRotor");
  // The preselected type is not the first row, which is "Hang Glider".
  EXPECT_EQ(type_list(w)->selected_list_text(), std::string("Airplane"));
  // Names come lower-cased and in order, "body" may stand anywhere in them, and notes_body.txt is
  // left out because it is a file and not a component.
  EXPECT_EQ(lines(body_list(w)), (std::vector<std::string>{"body_small", "hull_body"}));
  EXPECT_EQ(body_list(w)->selected_list_index(), 0);
  // The picture already belongs to row 0 without a click.
  const gui_rect* pic = w->find_rect(kind_picture);
  EXPECT_STREQ(pic->text, "body_small");
  EXPECT_EQ(pic->text_color[0], 255);
  EXPECT_EQ(pic->text_color[2], 0);
}

TEST_F(NewVehicle, WritesTheFourFilesAndLoadsTheVehicleAtTheCamera) {
  component("body_small");
  // The explicit lengths matter: the last piece begins with a zero byte and would be empty as a
  // plain C string. The 3007 bytes then show up a copy that stops at a zero or translates bytes.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(3000, '\x7F') + std::string("\0\xFF\xD9", 3);
  tree.file("components/body_small.jpg", jpeg);
  g_scene.main_camera.set_position(30, 5, -40);
  g_scene.main_camera.update_world();
  // The written type is not just the label in lower case: "QuadRotor" gains an underscore, where
  // lower-casing alone would give "quadrotor".
  const struct {
    const char* type;
    const char* line;
  } cases[] = {{"Automobile", "automobile\t[type]\n"}, {"QuadRotor", "quad_rotor\t[type]\n"},
               {"Boat", "boat\t[type]\n"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string name = "made_" + std::to_string(n++);
    g_scene.remove_all_vehicles();  // the next is placed where the last one stood
    gui_window* w = open_window();
    // Cleared in each pass, so that the 37 below cannot be left over from the pass before.
    g_draw_2d.g_gui_request = 0;
    create(w, name, c.type);
    EXPECT_FALSE(window(new_vehicle_window_proc)->open);
    EXPECT_EQ(g_draw_2d.g_gui_request, 37);
    const std::string folder = "vehicles/" + name + "/";
    EXPECT_EQ(tree.read(folder + "vehicle.cfg"), std::string("// user generated vehicle\n\n") + c.line);
    EXPECT_EQ(tree.read(folder + "components.cfg"),
              "// vehicle components file\n// component name, x, y, z\n\nbody_small\t0.00\t0.00\t0.00\n");
    EXPECT_EQ(tree.read(folder + "vehicle.jpg"), jpeg);
    EXPECT_EQ(tree.read(folder + "readme.txt"),
              "This is a user generated vehicle,\nIt is made of standard components.\n\n"
              "You may edit the components in this vehicle\nchanging their positions, composition and function.\n\n"
              "The only limit is your imagination.\n");
    // The pointer is asserted first because each check after it reads through it.
    vehicle* v = g_scene.current_vehicle;
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name, name.c_str());
    EXPECT_EQ(v->component_count, 1);
    EXPECT_EQ(v->user_controlled, 1);
    // Row 3 of the matrix holds the translation, so these are the x and z given to the camera
    // above; the height is not compared.
    EXPECT_FLOAT_EQ(v->mass_frame->local.m[3][0], 30);
    EXPECT_FLOAT_EQ(v->mass_frame->local.m[3][2], -40);
    EXPECT_EQ(g_scene.main_camera.target, v->view_frame);
    EXPECT_FLOAT_EQ(g_scene.main_camera.look_pitch, 0.5f);
  }
}

TEST_F(NewVehicle, ANameThatCannotBeAFolderIsRefusedAndNothingIsWritten) {
  component("body_small");
  // One case for each reason to refuse: a step to the parent folder, both kinds of separator, one
  // character too many, and nothing at all.
  const std::string cases[] = {"..", "a\\b", "a/b", std::string(40, 'n'), ""};
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    gui_window* w = open_window();
    create(w, name);
    ASSERT_TRUE(box_open());
    EXPECT_EQ(g_draw_2d.msgbox_kind, 1);
    answer("OK");
    EXPECT_TRUE(window(new_vehicle_window_proc)->open);
    EXPECT_EQ(g_scene.vehicle_count, 0);
    EXPECT_EQ(platform::list_matches("vehicles\\*").size(), 0u);
    // A refusal leaves the window open, so it is closed here to let the next name start from a
    // newly opened one.
    window(new_vehicle_window_proc)->close();
  }
  gui_window* w = open_window();
  // The longest name that passes: 39 characters are accepted where 40 were refused above.
  create(w, std::string(39, 'n'));
  EXPECT_TRUE(tree.exists("vehicles/" + std::string(39, 'n') + "/vehicle.cfg"));
}

TEST_F(NewVehicle, AnExistingFolderIsReplacedOnlyAfterYes) {
  component("body_small");
  tree.file("vehicles/mine/vehicle.cfg", "airplane [type]\n");
  tree.file("vehicles/mine/elements.cfg", "kept");
  platform::forget_listings();
  scene_proxie& index = g_scene_proxie;
  // Emptying the index fixes the slots: "other" is read first and takes 0, "mine" takes 1, so a
  // replaced entry that moved or was added twice would show.
  index.vehicle_index_count = 0;
  tree.file("vehicles/other/vehicle.cfg", "balloon [type]\n");
  ASSERT_TRUE(index.read_vehicle_summary("other"));
  ASSERT_TRUE(index.read_vehicle_summary("mine"));
  ASSERT_EQ(index.vehicle_index_type[1], scene_proxie::vehicle_type_code("airplane"));
  gui_window* w = open_window();
  create(w, "mine");
  ASSERT_TRUE(box_open());
  // A question has kind 0, while the refusals in the test above have kind 1.
  EXPECT_EQ(g_draw_2d.msgbox_kind, 0);
  answer("No");
  EXPECT_EQ(tree.read("vehicles/mine/vehicle.cfg"), "airplane [type]\n");
  // The old folder had no components.cfg, so its absence shows that the files were not begun
  // before the answer.
  EXPECT_FALSE(tree.exists("vehicles/mine/components.cfg"));
  EXPECT_TRUE(window(new_vehicle_window_proc)->open);
  // Nothing is typed again: the name and both choices survive a No.
  press(w, "Next >>");
  answer("Yes");
  EXPECT_EQ(tree.read("vehicles/mine/vehicle.cfg"), "// user generated vehicle\n\nboat\t[type]\n");
  // Yes overwrites the files the window writes; it does not empty the folder first.
  EXPECT_EQ(tree.read("vehicles/mine/elements.cfg"), "kept");
  EXPECT_EQ(g_draw_2d.g_gui_request, 37);
  // Its index entry is the new vehicle's, in its old place, and the only one.
  EXPECT_EQ(index.vehicle_index_count, 2);
  EXPECT_STREQ(index.vehicle_index_name[1], "mine");
  EXPECT_EQ(index.vehicle_index_type[1], scene_proxie::vehicle_type_code("boat"));
  EXPECT_EQ(index.vehicle_index_type[0], scene_proxie::vehicle_type_code("balloon"));
}

TEST_F(NewVehicle, AVehicleThatDoesNotLoadKeepsTheWindowOpen) {
  component("body_small");
  // The name and the body are both acceptable, so loading is the one step made to fail.
  g_scene.vehicle_links.load = [](vehicle&, const char*, int) { return false; };
  gui_window* w = open_window();
  // Zeroed so that the 0 expected below means no window was asked for during this run.
  g_draw_2d.g_gui_request = 0;
  create(w, "lost");
  EXPECT_TRUE(window(new_vehicle_window_proc)->open);
  EXPECT_EQ(g_draw_2d.g_gui_request, 0) << "the components window would work on another vehicle";
  EXPECT_EQ(g_scene_proxie.status_text, "Failed to load lost");
  EXPECT_EQ(g_scene.current_vehicle, nullptr);
}

}  // namespace new_vehicle_tests

namespace new_vehicle_tests {

// The program's registrations: Design -> Vehicle opens the editor that fits the current vehicle.
TEST_F(NewVehicle, DesignVehicleOpensTheEditorThatFitsTheCurrentVehicle) {
  // link_dialogs puts the program's own hooks in place, so four of the world's are saved first.
  // The status line's goes back at once, the other three after the last menu choice.
  scene_proxie& world = g_scene_proxie;
  const auto saved_status_line = world.draw_status_line;
  const auto saved_has = world.has_current_vehicle;
  const auto saved_elements = world.current_vehicle_has_elements;
  const auto saved_components = world.current_vehicle_has_components;
  link_dialogs();
  world.draw_status_line = saved_status_line;
  // What the program's scene answers the menu.
  world.has_current_vehicle = [] { return g_scene.current_vehicle != nullptr; };
  world.current_vehicle_has_elements = [] { return g_scene.current_vehicle_has_elements(); };
  world.current_vehicle_has_components = [] { return g_scene.current_vehicle_has_components(); };
  component("hull_body");
  start_menu_bar();
  // The same menu entry is chosen three times in this test; only the current vehicle differs:
  // none, then one with components alone, then one with elements.
  choose(3, 6);
  const gui_window* made = child(new_vehicle_window_proc);
  ASSERT_NE(made, nullptr) << "no current vehicle: a new one";
  EXPECT_STREQ(made->find_rect(kind_title_bar)->text, "Create a new vehicle");
  // The editors sit at the top right, over the menu's titles: each is closed before the next.
  child(new_vehicle_window_proc)->close();

  add_vehicle("raft", {{"components.cfg", "hull_body 0 0 0\n"}});
  choose(3, 6);
  ASSERT_TRUE(is_open(add_components_window_proc));
  EXPECT_STREQ(child(add_components_window_proc)->find_rect(kind_title_bar)->text, "Add Vehicle Components");
  child(add_components_window_proc)->close();
  // An elements.cfg is what sends the same entry to the elements editor instead of the components
  // one.
  add_vehicle("cart", {{"elements.cfg", "body [element]\n\nnose_point [element]\n"}});
  choose(3, 6);
  ASSERT_TRUE(is_open(vehicle_elements_window_proc));
  EXPECT_STREQ(child(vehicle_elements_window_proc)->find_rect(kind_title_bar)->text, "Vehicle Elements");
  world.has_current_vehicle = saved_has;
  world.current_vehicle_has_elements = saved_elements;
  world.current_vehicle_has_components = saved_components;
}

}  // namespace new_vehicle_tests
