// "Vehicle Properties" worked as a user works it: the notes and the lines, a pressed line's value
// in the field, typed values applied with their ranges and side effects, the questions of Load,
// Save and Restore with what "No" leaves, and vehicle.cfg files that must not be rewritten.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/vehicle_editor_fixture.h"
#include "effects/sprinkle.h"
#include "support/fake_physics_world.h"
#include "support/temp_tree.h"
#include "vehicle/files/vehicle_preferences.h"
#include "vehicle/physics/element.h"

namespace vehicle_properties_tests {

const char* const sloop_cfg = "boat [type]\n1500 [mass]\n80 [crew_mass]\n1 [has_engine]\n0.8 [boat_alt]\n";

class PropertiesWindow : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    g_gui.procs.vehicle_properties = vehicle_properties_window_proc;
  }
  // A boat read from its vehicle.cfg, as the scene's loader reads it.
  vehicle& sloop(const std::string& cfg = sloop_cfg) {
    vehicle& v = add_vehicle("sloop", {{"vehicle.cfg", cfg}});
    EXPECT_TRUE(v.read_vehicle_cfg());
    v.rebuild_frames();
    return v;
  }
  gui_window* open_window() {
    gui_window* w = open(vehicle_properties_window_proc);
    EXPECT_NE(w, nullptr);
    tick(w);
    return w;
  }
  static gui_window* list(gui_window* w) { return w->child_at(1); }
  static gui_rect* field(gui_window* w) { return w->find_rect(kind_edit_field); }
  static std::string field_text(gui_window* w) { return field(w)->text ? field(w)->text : ""; }
  // The line that starts with the key pressed, a value typed and applied.
  void set(gui_window* w, const char* key, const std::string& value) {
    pick(w, key);
    type_into(w, field(w), value);
    press(w, "Apply");
  }
  void pick(gui_window* w, const char* key) {
    const std::vector<std::string> shown = lines(list(w));
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i].rfind(key, 0) == 0) return click_line(list(w), static_cast<int>(i));
    ADD_FAILURE() << "no line " << key;
  }
  std::string cfg() const { return tree.read("vehicles/sloop/vehicle.cfg"); }
};

TEST_F(PropertiesWindow, ShowsTheVehicleAndItsLinesOrANote) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  ASSERT_NE(rect_with_text(w, "sloop"), nullptr);  // the heading names the vehicle
  EXPECT_EQ(rect_with_text(w, "sloop")->kind, kind_heading);
  std::vector<std::string> shown = lines(list(w));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], "[mass] = 1500.00");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "[sur_sailb] = 10.00"), 0);
  v.has_sails = 1;  // a sailing hull shows its sails after the vehicle is shown again
  w->send(gui_event::reshown);
  tick(w);
  shown = lines(list(w));
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "[sur_sailb] = 10.00"), 1);

  // Elements: the note first, then the lines.
  v.element_count = 1;
  w->send(gui_event::reshown);
  tick(w);
  shown = lines(list(w));
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 9),
            (std::vector<std::string>{"Elements were found", "", "Press Elements tab", "to edit the elements.", "",
                                      "You can edit properies", "only some will apply.", "", "[mass] = 1500.00"}));
  // Components: only the nine lines of the note, and Apply on them does nothing.
  v.component_count = 1;
  w->send(gui_event::reshown);
  tick(w);
  EXPECT_EQ(lines(list(w)), (std::vector<std::string>{"Components found.", "", "This vehicle is made",
                                                      "of components, to edit", "properties delete all",
                                                      "components and save to", "file, then remove and",
                                                      "reload the vehicle to", "make it editable."}));
  click_line(list(w), 2);
  press(w, "Apply");
  EXPECT_FLOAT_EQ(v.mass, 1500);
  v.component_count = v.element_count = 0;

  // Without a vehicle: the heading's own text and an empty list.
  g_scene.current_vehicle = nullptr;
  tick(w);
  EXPECT_EQ(list(w)->count_list_lines(), 0);
  EXPECT_NE(rect_with_text(w, "Selected Vehicle"), nullptr);
}

TEST_F(PropertiesWindow, APressedLineFillsTheFieldAndApplySetsTheKey) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  pick(w, "[crew_mass]");
  EXPECT_EQ(field_text(w), "80.00");
  set(w, "[mass]", "900");
  EXPECT_FLOAT_EQ(v.mass, 900);
  EXPECT_FLOAT_EQ(v.crew_mass, 80);  // [mass] is no part of [crew_mass]'s test
  EXPECT_EQ(lines(list(w))[0], "[mass] = 900.00");
  EXPECT_EQ(field_text(w), "");
  set(w, "[boat_alt]", "2.5");
  EXPECT_FLOAT_EQ(v.boat_alt, 2.5f);
  set(w, "[crew_mass]", "");  // an empty field gives 0 where 0 is allowed
  EXPECT_FLOAT_EQ(v.crew_mass, 0);
  set(w, "[has_catamaran]", "1.9");  // whole numbers truncate
  EXPECT_EQ(v.has_catamaran, 1);
}

TEST_F(PropertiesWindow, RefusedValuesLeaveTheVehicleWithANote) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  struct case_t {
    const char* key;
    const char* value;
  } cases[] = {{"[mass]", "0"}, {"[mass]", "-1"}, {"[mass]", "1e30"}, {"[mass]", "nan"},
               {"[fuel_time]", "0"}, {"[boat_alt]", "inf"}, {"[has_deck]", "1e30"}};
  for (const case_t& c : cases) {
    g_scene_proxie.status_text.clear();
    const float mass = v.mass, fuel = v.fuel_time, alt = v.boat_alt;
    const int deck = v.has_deck;
    set(w, c.key, c.value);
    EXPECT_FLOAT_EQ(v.mass, mass) << c.key << " " << c.value;
    EXPECT_FLOAT_EQ(v.fuel_time, fuel) << c.key << " " << c.value;
    EXPECT_FLOAT_EQ(v.boat_alt, alt) << c.key << " " << c.value;
    EXPECT_EQ(v.has_deck, deck) << c.key << " " << c.value;
    EXPECT_NE(g_scene_proxie.status_text.find("refused"), std::string::npos) << c.key << " " << c.value;
  }
}

TEST_F(PropertiesWindow, ApplyRebuildsResizesTheSpraysAndUndocks) {
  vehicle& v = sloop();
  v.model->box_min = {-2, -1, -5};
  v.model->box_max = {2, 1, 5};  // a beam of 4 m
  sprinkle *bow = nullptr, *stern = nullptr;
  ASSERT_TRUE(create_sprinkle(v.smoke_frame, bow));
  ASSERT_TRUE(create_sprinkle(v.smoke_frame, stern));
  v.sprinkle1 = bow;
  v.sprinkle2 = stern;
  v.size = 16;
  EXPECT_TRUE(vehicle_property_apply("[splash_scale] ", "3", nullptr));
  EXPECT_FLOAT_EQ(stern->energy, 12);
  EXPECT_FLOAT_EQ(stern->size, 0.72f);
  EXPECT_TRUE(vehicle_property_apply("[wave_scale] ", "2", nullptr));
  EXPECT_FLOAT_EQ(bow->size, 0.25f * 2 * 4);

  v.docked = 1;
  v.dock_word = 3;
  EXPECT_TRUE(vehicle_property_apply("[deck_alt] ", "1.5", nullptr));
  EXPECT_EQ(v.docked, 0);
  EXPECT_FLOAT_EQ(v.deck_alt, 1.5f);

  // A line naming no key still rebuilds: the rebuild's checks repair what was set by hand.
  v.rpm_min = 100;
  v.rpm_max = 0;
  EXPECT_TRUE(vehicle_property_apply("[no_such_key] ", "1", nullptr));
  EXPECT_FLOAT_EQ(v.rpm_max, 101);
  // [fuel_time] is named twice in the tests; [body_alt] and [boat_alt] are one setting.
  EXPECT_TRUE(vehicle_property_apply("[fuel_time] ", "1200", nullptr));
  EXPECT_FLOAT_EQ(v.fuel_time, 1200);
  EXPECT_TRUE(vehicle_property_apply("[body_alt] ", "0.6", nullptr));
  EXPECT_FLOAT_EQ(v.boat_alt, 0.6f);
}

// Every key a window shows, given the numbers a user may type (0, -1, far too large, not one):
// whatever is taken, the vehicle's physics stays finite for 100 steps.
TEST_F(PropertiesWindow, NoTypedValueBringsANaNIntoTheVehicle) {
  struct group_t {
    std::int32_t type;
    int flaps_brakes_sails;
  } groups[] = {{vehicle_type::airplane, 1}, {vehicle_type::helicopter, 0}, {vehicle_type::balloon, 0},
                {vehicle_type::land, 0}, {vehicle_type::boat, 1}};
  vehicle& v = sloop();
  for (const group_t& g : groups) {
    for (const preference_row& row : preference_rows(g.type)) {
      if (!*row.key) continue;
      for (const char* value : {"0", "-1", "1e30", "nan"}) {
        ASSERT_TRUE(v.read_vehicle_cfg());
        v.type = g.type;
        v.has_engine = 1;
        v.has_flaps = v.has_brakes = v.has_sails = g.flaps_brakes_sails;
        v.rebuild_frames();
        vehicle_property_apply(std::string(row.key) + " ", value, nullptr);
        ASSERT_NE(v.root_element, nullptr);
        fake_physics_world world;
        world.run_frames(*v.root_element, 100);
        const element& r = *v.root_element;
        const bool finite = std::isfinite(r.position.x) && std::isfinite(r.position.y) &&
                            std::isfinite(r.position.z) && std::isfinite(r.velocity.x) &&
                            std::isfinite(r.velocity.y) && std::isfinite(r.velocity.z);
        EXPECT_TRUE(finite) << g.type << " " << row.key << " " << value;
      }
    }
  }
}

TEST_F(PropertiesWindow, SaveRestoreAndLoadAfterTheQuestions) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  set(w, "[mass]", "900");

  press(w, "Save Properties");
  EXPECT_TRUE(box_open());
  answer("No");  // "No" changes nothing
  EXPECT_EQ(cfg(), sloop_cfg);
  press(w, "Save Properties");
  answer("Yes");
  const std::string saved = cfg();
  EXPECT_EQ(saved.rfind(sloop_cfg, 0), 0u);
  EXPECT_NE(saved.find("\n// user preferences\n\n900.00\t\t[mass]\n"), std::string::npos) << saved;
  press(w, "Save Properties");
  answer("Yes");
  EXPECT_EQ(cfg(), saved);  // one block however often

  // Load reads the file again: the saved mass stays, a changed one goes back.
  v.mass = 50;
  press(w, "Load Properties");
  answer("Yes");
  EXPECT_FLOAT_EQ(v.mass, 900);
  EXPECT_EQ(lines(list(w))[0], "[mass] = 900.00");

  // Restore asks under "Save Properties", removes the block and reads the file again.
  press(w, "Restore Properties");
  gui_window* box = window(message_box_window_proc);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(rect_with_text(box, "Ok to restore properties"), nullptr);
  EXPECT_EQ(std::string(g_draw_2d.msgbox_title), " - Save Properties");
  answer("Yes");
  EXPECT_EQ(cfg(), sloop_cfg);
  EXPECT_FLOAT_EQ(v.mass, 1500);
}

TEST_F(PropertiesWindow, AFileNotReadWholeIsNotRewritten) {
  struct case_t {
    const char* what;
    std::string cfg;
    bool grow;
  } cases[] = {{"binary", std::string("boat [type]\n\0\x01\x02 [mass]\n", 22), false},
               {"over 1 MiB", sloop_cfg, true}};
  for (const case_t& c : cases) {
    vehicle& v = sloop(c.cfg);
    if (c.grow) tree.grow("vehicles/sloop/vehicle.cfg", 2u << 20);
    const std::string before = cfg();
    g_scene_proxie.status_text.clear();
    EXPECT_FALSE(write_user_preferences(true)) << c.what;
    EXPECT_EQ(cfg(), before) << c.what;
    EXPECT_NE(g_scene_proxie.status_text.find("not rewritten"), std::string::npos) << c.what;
    g_scene.remove_all_vehicles();
    (void)v;
  }
}

TEST_F(PropertiesWindow, AFileWithoutAFinalLineEndIsRewrittenWholeAReadOnlyOneNot) {
  sloop("boat [type]\n700 [mass]");
  EXPECT_TRUE(write_user_preferences(true));
  const std::string saved = cfg();
  EXPECT_EQ(saved.rfind("boat [type]\n700 [mass]\n// user preferences\n\n700.00\t\t[mass]\n", 0), 0u) << saved;
  // The user's read-only file is theirs: it stays as it is, with a note.
  const std::string path = tree.root() + "/vehicles/sloop/vehicle.cfg";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  g_scene_proxie.status_text.clear();
  EXPECT_FALSE(write_user_preferences(false));
  EXPECT_EQ(cfg(), saved);
  EXPECT_NE(g_scene_proxie.status_text.find("could not be written"), std::string::npos);
}

TEST_F(PropertiesWindow, TabsHandOverToThePanelAndElementsWindows) {
  sloop();
  struct case_t {
    const char* tab;
    int request;
  } cases[] = {{"Panel", 38}, {"Elements", 36}};
  for (const case_t& c : cases) {
    gui_window* w = open_window();
    g_draw_2d.g_gui_request = 0;
    press(w, c.tab);
    EXPECT_EQ(g_draw_2d.g_gui_request, c.request) << c.tab;
    EXPECT_FALSE(w->open) << c.tab;
  }
}

}  // namespace vehicle_properties_tests
