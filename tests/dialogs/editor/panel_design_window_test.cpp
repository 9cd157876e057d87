// "Panel Design" worked as a user works it: the instrument list with its "[New]" lines, typed
// placements and the jog slider, the picked instrument followed, instruments added before the
// eye and deleted, the panel saved where it lives, read back, and a first panel made, each after
// a question.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/vehicle_editor_fixture.h"
#include "panels/instrument.h"
#include "panels/panel.h"

namespace panel_design_tests {

// The first line places the panel and gives the number of instruments that follow. The x values
// 0.1 and -0.1 tell "speed", index 0, from "rpm", index 1, in the checks.
const char* const cockpit_cfg =
    "0 [xpos] 0 [ypos] 0 [zpos] 1 [scale] 2 [instruments]\n"
    "speed [name] 0.1 [xpos] 0.2 [ypos] 0 [zpos] 1 [scale]\n"
    "rpm [name] -0.1 [xpos] 0.2 [ypos] 0 [zpos] 1 [scale]\n";

// The mass stands on both sides of the user preferences mark, so a test can see that new keys go
// above the mark and that the block under it is left as it was.
const char* const sloop_cfg = "boat [type]\n1500 [mass]\n// user preferences\n\n1500.00\t\t[mass]\n";

// Works in the same way as the elements window tests: a vehicle is made first, then the window is
// opened and driven through its children by index. Most tests start from sloop() with the two
// instruments of cockpit_cfg.
class PanelDesign : public vehicle_editor_test {
 protected:
  void SetUp() override {
    // The base goes first, since the lines after it write into the file tree and the window
    // procedures it sets up.
    vehicle_editor_test::SetUp();
    g_gui.procs.panel_design = panel_design_window_proc;
    tree.file("instruments/speed/instrument.cfg", "0 needles");
    tree.file("instruments/rpm/instrument.cfg", "0 needles");
  }
  void TearDown() override {
    // The camera is let go before the base clears up, so it is not left attached to a frame of a
    // vehicle that is gone.
    g_scene.main_camera.detach();
    vehicle_editor_test::TearDown();
  }
  // A boat with the panel "cockpit" of the shared panels folder (or its own).
  vehicle& sloop(bool with_panel = true, const char* panels = "panels/cockpit") {
    // The panel file must exist before create_panel reads it. A path under the vehicle's own
    // folder makes the panel its own; the default makes it a shared one.
    if (with_panel) tree.file(std::string(panels) + "/panel.cfg", cockpit_cfg);
    vehicle& v = add_vehicle("sloop", {{"vehicle.cfg", sloop_cfg}});
    if (with_panel) {
      std::strcpy(v.panel_name, "cockpit");
      // The vehicle folder is set just for the create_panel call and cleared straight after, so
      // the window under test has to set it for itself when it needs it.
      g_scene_proxie.vehicle_folder = "vehicles\\sloop";
      v.create_panel(0, 0, 0);
      g_scene_proxie.vehicle_folder.clear();
      EXPECT_NE(v.panel, nullptr);
    }
    return v;
  }
  gui_window* open_window() {
    gui_window* w = open(panel_design_window_proc);
    EXPECT_NE(w, nullptr);
    tick(w);
    return w;
  }
  static gui_window* instruments(gui_window* w) { return w->child_at(1); }
  static gui_window* properties(gui_window* w) { return w->child_at(2); }
  static gui_window* slider(gui_window* w) { return w->child_at(3); }
  static gui_rect* field(gui_window* w) { return w->find_rect(kind_edit_field); }
  // A null text reads as empty, so a cleared field compares the same either way.
  static std::string field_text(gui_window* w) { return field(w)->text ? field(w)->text : ""; }
  // The instrument's line, then the property line that starts with `key`.
  static void pick(gui_window* w, int instrument, const char* key) {
    // Properties are those of the selected instrument, so its line is clicked before the key is
    // looked for. Only a match at the start of the line counts.
    click_line(instruments(w), instrument);
    const std::vector<std::string> shown = lines(properties(w));
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i].rfind(key, 0) == 0) return click_line(properties(w), static_cast<int>(i));
    ADD_FAILURE() << "no line " << key;
  }
  static void set(gui_window* w, int instrument, const char* key, const std::string& value) {
    pick(w, instrument, key);
    type_into(w, field(w), value);
    press(w, "Apply");
  }
  // Needs a vehicle with a panel and a valid index; nothing is checked here.
  static const frame& frame_of(const vehicle& v, int i) { return *v.panel->instruments[i]->instrument_frame; }
};

// These twelve lines are expected right after the blank line in this order, whatever instrument
// folders exist.
const std::vector<std::string> dg_lines = {"[New] dgmap", "[New] dggps",    "[New] dgradar",  "[New] dghud",
                                           "[New] dgap",  "[New] dgnav",    "[New] dgecho",   "[New] dgdock",
                                           "[New] dgweapon", "[New] dglights", "[New] dgcamera", "[New] dgatti"};

TEST_F(PanelDesign, ListsTheInstrumentsThenTheNewLinesOwnFoldersFirst) {
  tree.file("vehicles/sloop/instruments/winch/instrument.cfg", "0 needles");
  sloop();
  gui_window* w = open_window();
  std::vector<std::string> expected = {"speed", "rpm", ""};
  // The vehicle's own "winch" comes before the shared "rpm" and "speed", although by name it would
  // sort last.
  expected.insert(expected.end(), dg_lines.begin(), dg_lines.end());
  // Every folder is listed: no entry of the listing is taken for "." or "..".
  for (const char* name : {"[New] winch", "[New] rpm", "[New] speed"}) expected.emplace_back(name);
  EXPECT_EQ(lines(instruments(w)), expected);
  pick(w, 0, "[xpos]");
  EXPECT_EQ(lines(properties(w)), (std::vector<std::string>{"[xpos] = 0.10", "[ypos] = 0.20", "[zpos] = 0.00",
                                                           "[alfa] = 0.00", "[beta] = 0.00", "[gama] = 0.00",
                                                           "[scale] = 1.00"}));
  EXPECT_EQ(field_text(w), "0.10");
  // The box marks just the picked instrument, so the other one's must stay off.
  EXPECT_TRUE(frame_of(*g_scene.current_vehicle, 0).show_box);
  EXPECT_FALSE(frame_of(*g_scene.current_vehicle, 1).show_box);
}

TEST_F(PanelDesign, AVehicleWithoutAPanelGetsANewOne) {
  vehicle& v = sloop(false);
  gui_window* w = open_window();
  EXPECT_EQ(lines(instruments(w)), (std::vector<std::string>{"No panel found", "", "Vehicle has no panel",
                                                            "to create a new panel", "press Save Panel."}));
  press(w, "Save Panel");
  EXPECT_NE(std::string(g_draw_2d.msgbox_title).find("Create Panel"), std::string::npos);
  // "No" must leave neither a panel in memory nor a file on disk.
  answer("No");
  EXPECT_EQ(v.panel, nullptr);
  EXPECT_FALSE(tree.exists("vehicles/sloop/panels/new_panel/panel.cfg"));
  press(w, "Save Panel");
  answer("Yes");
  EXPECT_EQ(tree.read("vehicles/sloop/panels/new_panel/panel.cfg"),
            "0\t[xpos]\n0\t[ypos]\n0\t[zpos]\n1\t[scale]\n0\t[instruments]\n\n");
  // The panel keys come before the user's block, so that Restore keeps them.
  EXPECT_EQ(tree.read("vehicles/sloop/vehicle.cfg"),
            "boat [type]\n1500 [mass]\n\nnew_panel\t[panel_name]\n0\t[panel_x]\n0\t[panel_y]\n1\t[panel_z]\n"
            "0.1\t[panel_scale]\n0\t[panel_alfa]\n0\t[panel_beta]\n0\t[panel_gama]\n\n"
            "// user preferences\n\n1500.00\t\t[mass]\n");
  ASSERT_NE(v.panel, nullptr);
  // The panel in memory has the same placement as the keys just written: one unit ahead at a tenth
  // of full size.
  EXPECT_FLOAT_EQ(v.panel_z, 1);
  EXPECT_FLOAT_EQ(v.panel_scale, 0.1f);
  // Making the panel must leave the shared vehicle folder empty again, as it was before.
  EXPECT_TRUE(g_scene_proxie.vehicle_folder.empty());
  tick(w);
  // With no instruments the list starts at once with the blank line, and the "[New]" lines follow.
  std::vector<std::string> expected = {""};
  expected.insert(expected.end(), dg_lines.begin(), dg_lines.end());
  expected.insert(expected.end(), {"[New] rpm", "[New] speed"});
  EXPECT_EQ(lines(instruments(w)), expected);
}

TEST_F(PanelDesign, TypedPlacementsMoveTurnAndScaleTheInstrument) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  set(w, 1, "[zpos]", "0.3");
  // One typed value has to reach three places: the instrument's own field, the translation row of
  // its frame, and the property line shown.
  EXPECT_FLOAT_EQ(v.panel->instruments[1]->z, 0.3f);
  EXPECT_FLOAT_EQ(frame_of(v, 1).local.m[3][2], 0.3f);
  EXPECT_EQ(lines(properties(w))[2], "[zpos] = 0.30");

  // Yaw turns the forward axis sideways, pitch up or down, roll leaves it and tips the right axis.
  struct case_t {
    // Each row names the key to turn and which of three matrix entries must then leave zero.
    const char* key;
    bool forward_x, forward_y, right_y;
  } cases[] = {{"[beta]", true, false, false}, {"[alfa]", false, true, false}, {"[gama]", false, false, true}};
  for (const case_t& c : cases) {
    // All three angles are set to zero first, so the turn from the row before does not mix with
    // this one.
    for (const char* k : {"[alfa]", "[beta]", "[gama]"}) set(w, 0, k, "0");
    set(w, 0, c.key, "0.5");
    // Row 2 is the forward axis and row 0 the right axis. As radians, 0.5 has a sine of about
    // 0.48, well over the 0.1 limit; as degrees it would be about 0.009 and the check would fail.
    const mat4& m = frame_of(v, 0).local;
    EXPECT_EQ(std::fabs(m.m[2][0]) > 0.1f, c.forward_x) << c.key;
    EXPECT_EQ(std::fabs(m.m[2][1]) > 0.1f, c.forward_y) << c.key;
    EXPECT_EQ(std::fabs(m.m[0][1]) > 0.1f, c.right_y) << c.key;
  }

  set(w, 0, "[scale]", "0.5");
  // The length of the right axis is the scale. It is taken over all three parts because the
  // instrument is still rolled by 0.5 from the last case, and a turn does not change a length.
  const float half = std::hypot(frame_of(v, 0).local.m[0][0], frame_of(v, 0).local.m[0][1], frame_of(v, 0).local.m[0][2]);
  set(w, 0, "[scale]", "1");
  const float whole = std::hypot(frame_of(v, 0).local.m[0][0], frame_of(v, 0).local.m[0][1], frame_of(v, 0).local.m[0][2]);
  EXPECT_NEAR(whole / half, 2, 1e-4);
  EXPECT_FLOAT_EQ(v.panel->instruments[0]->scale, 1);

  // Refused: a scale of 0 or below (no ratio after it), values not finite or far out.
  for (const char* bad : {"0", "-1", "nan", "1e30"}) {
    // Cleared each time, so every bad value has to raise its own refusal.
    g_scene_proxie.status_text.clear();
    set(w, 0, "[scale]", bad);
    EXPECT_FLOAT_EQ(v.panel->instruments[0]->scale, 1) << bad;
    EXPECT_NE(g_scene_proxie.status_text.find("refused"), std::string::npos) << bad;
    EXPECT_TRUE(std::isfinite(frame_of(v, 0).local.m[0][0])) << bad;
  }
  set(w, 0, "[xpos]", "1e9");
  // A position has a limit too: 1e9 is finite but refused, and x stays at the 0.1 from the file.
  EXPECT_FLOAT_EQ(v.panel->instruments[0]->x, 0.1f);
}

TEST_F(PanelDesign, TheSliderMovesTheValueByTheCubeOfItsDeflection) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  pick(w, 0, "[zpos]");
  EXPECT_EQ(field_text(w), "0.00");
  // 255 is full deflection from the rest at 127.5, a ratio of 1, and its cube is 1, so each tick
  // adds one whole unit: 0 to 1, then 2.
  hold_slider(slider(w), 255);
  tick(w);
  EXPECT_EQ(field_text(w), "1.0000");
  EXPECT_FLOAT_EQ(v.panel->instruments[0]->z, 1);
  tick(w);
  EXPECT_EQ(field_text(w), "2.0000");
  // The frame moves with the value on each tick, without Apply.
  EXPECT_FLOAT_EQ(frame_of(v, 0).local.m[3][2], 2);
  let_go();
  EXPECT_FLOAT_EQ(slider(w)->slider_value(), 127.5f);
  tick(w);
  EXPECT_EQ(field_text(w), "2.0000");  // at rest with nothing picked, the field stays
}

TEST_F(PanelDesign, APickedInstrumentIsFollowedAtRest) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  // With nothing picked in the panel a tick must leave typed text alone, or no value could be
  // entered.
  type_into(w, field(w), "7");
  tick(w);
  EXPECT_EQ(field_text(w), "7");
  // The panel counts picks from 1, with 0 for none, so 2 selects list index 1, "rpm".
  v.panel->picked_instrument = 2;
  tick(w);
  EXPECT_EQ(instruments(w)->selected_list_index(), 1);
  EXPECT_EQ(lines(properties(w))[0], "[xpos] = -0.10");
  // Following a pick selects the instrument but no property line, so the old "7" is cleared rather
  // than left to be applied to another instrument.
  EXPECT_EQ(field_text(w), "");
  v.panel->picked_instrument = 0;
}

TEST_F(PanelDesign, AddedInstrumentsStandOneUnitBeforeTheEyeAndDeletedOnesGo) {
  vehicle& v = sloop();
  // The eye and the panel are both moved off the origin, so a mix-up between vehicle and panel
  // coordinates shows in the numbers below.
  v.view_frame->set_position(0, 1, 2);
  v.panel->panel_frame->set_position(0.5f, 0, 0);
  gui_window* w = open_window();
  click_line_text(instruments(w), "[New] speed");
  press(w, "Add Instrument");
  answer("Yes");
  ASSERT_EQ(v.panel->instrument_count, 3);
  const instrument& added = *v.panel->instruments[2];
  EXPECT_STREQ(added.name, "speed");
  // The eye at (0, 1, 2) looking along +z: one unit ahead is (0, 1, 3), or (-0.5, 1, 3) in the panel.
  EXPECT_NEAR(added.x, -0.5f, 1e-5);
  EXPECT_NEAR(added.y, 1, 1e-5);
  EXPECT_NEAR(added.z, 3, 1e-5);
  // The frame must be placed together with the stored values, or the instrument would be drawn
  // elsewhere than its lines say.
  EXPECT_NEAR(added.instrument_frame->get_z(), 3, 1e-5);
  tick(w);
  EXPECT_EQ(line_text(instruments(w), 2), "speed");

  // Deleting asks for the selected one.
  click_line(instruments(w), 0);
  press(w, "Delete Instrument");
  EXPECT_NE(std::string(g_draw_2d.msgbox_title).find("Delete Instrument"), std::string::npos);
  answer("Yes");
  // Removing index 0 moves the rest down, so "rpm" is now first and indices kept from before no
  // longer hold.
  ASSERT_EQ(v.panel->instrument_count, 2);
  EXPECT_STREQ(v.panel->instruments[0]->name, "rpm");

  // A full panel takes nothing more, and nothing is placed.
  while (v.panel->instrument_count < panel::max_instruments) v.panel->add_instrument("rpm", true);
  tick(w);
  click_line_text(instruments(w), "[New] speed");
  // With a "[New]" line selected, Apply asks the same question as Add Instrument. "Yes" on a full
  // panel must leave the count at the limit.
  press(w, "Apply");
  answer("Yes");
  EXPECT_EQ(v.panel->instrument_count, panel::max_instruments);
}

TEST_F(PanelDesign, NoChangesNothingYesLetsGoFirst) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  // Set by hand to show when the vehicle is let go: not on the question, not on "No", but on
  // "Yes".
  v.docked = 1;
  click_line_text(instruments(w), "[New] speed");
  press(w, "Apply");
  answer("No");
  EXPECT_EQ(v.docked, 1);
  EXPECT_EQ(v.panel->instrument_count, 2);
  // The "[New]" line is still selected after "No", so Apply asks again without another click.
  press(w, "Apply");
  answer("Yes");
  EXPECT_EQ(v.docked, 0);
  EXPECT_EQ(v.panel->instrument_count, 3);
}

TEST_F(PanelDesign, SaveGoesWhereThePanelLivesAndLoadShowsItThere) {
  // The same save and load is run for both places a panel can be read from; the file must be
  // written back to the place it came from.
  struct case_t {
    const char* what;
    const char* panels;  // where the panel is read from
    const char* written;
  } cases[] = {{"own folder", "vehicles/sloop/panels/cockpit", "vehicles/sloop/panels/cockpit/panel.cfg"},
               {"shared folder", "panels/cockpit", "panels/cockpit/panel.cfg"}};
  for (const case_t& c : cases) {
    vehicle& v = sloop(true, c.panels);
    gui_window* w = open_window();
    set(w, 0, "[xpos]", "0.4");
    press(w, "Save Panel");
    answer("Yes");
    const std::string saved = tree.read(c.written);
    EXPECT_NE(saved.find("speed\t[name]\n0.4\t[xpos]\n"), std::string::npos) << c.what << "\n" << saved;
    set(w, 0, "[xpos]", "0.9");
    // 0.9 is applied but not saved, so getting 0.4 back shows that loading read the file again and
    // dropped the edit.
    press(w, "Load Panel");
    answer("Yes");
    // Loading may replace the panel, so it is reached through the vehicle again and not through a
    // pointer kept from before.
    ASSERT_NE(v.panel, nullptr);
    EXPECT_FLOAT_EQ(v.panel->instruments[0]->x, 0.4f) << c.what;
    // Cleared in this order between the cases: the window, the camera, then the vehicle they use.
    // The own panels folder goes last, so the second case can find only the shared panel, and the
    // listings are dropped because they still name that folder.
    w->close();
    g_scene.main_camera.detach();
    g_scene.remove_all_vehicles();
    std::filesystem::remove_all(tree.root() + "/vehicles/sloop/panels");
    platform::forget_listings();
  }
}

TEST_F(PanelDesign, SaveMakesTheVehiclesOwnFolderWhenThePanelHasNone) {
  vehicle& v = sloop();
  gui_window* w = open_window();
  // The panel read, then its folder gone: the vehicle's own folder is made for it.
  platform::remove_file("panels\\cockpit\\panel.cfg");
  // The folder can be removed only once it is empty, so its file goes first. The panel itself
  // stays in memory and can still be saved.
  platform::remove_empty_directory("panels\\cockpit");
  press(w, "Save Panel");
  answer("Yes");
  EXPECT_TRUE(tree.exists("vehicles/sloop/panels/cockpit/panel.cfg"));
  // Just the place changes; the vehicle goes on naming the panel as before.
  EXPECT_STREQ(v.panel_name, "cockpit");
}

TEST_F(PanelDesign, TabsHandOverToTheElementsAndPropertiesWindows) {
  sloop();
  for (const auto& [tab, request] : {std::pair{"Elements", 36}, std::pair{"Properties", 35}}) {
    gui_window* w = open_window();
    // Picking turns the instrument's box on, so the last check of the loop shows that closing
    // turned it off.
    pick(w, 0, "[xpos]");
    // Reset for each tab, so the number seen afterwards comes from this press: 36 asks for the
    // elements window, 35 for the properties window.
    g_draw_2d.g_gui_request = 0;
    press(w, tab);
    EXPECT_EQ(g_draw_2d.g_gui_request, request) << tab;
    EXPECT_FALSE(w->open) << tab;
    EXPECT_FALSE(frame_of(*g_scene.current_vehicle, 0).show_box) << tab;  // closing hides the boxes
  }
}

}  // namespace panel_design_tests
