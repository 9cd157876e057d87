// Script Manager worked through the main window's mouse messages on vehicles of the program's
// scene: the vehicle list, the listing of a script file or of a built-in script, the highlight
// following the running command, Set Position, Load, Reload, Clear and Edit Script, and script
// files that are no scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "support/gps_fixture.h"
#include "vehicle/script/script.h"

namespace script_manager_window_test {

// Each test puts two vehicles in the scene, sets up a script for one of them by file or by writing
// its record directly, opens the window and then presses its buttons or lines. Results are read
// from two sides: the rows and labels the window shows, and the script record the presses change.
// Time is the scene's `now_ms`, which the tests set by hand, so refresh and hold periods are
// exact; a change made behind the window shows only after a `tick` or a press. The current vehicle
// decides whose script the buttons work on.
class ScriptManager : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    tree.folder("scripts");
    tree.folder("vehicles/sloop");
    tree.folder("vehicles/launch");
    sloop = &add_vehicle("sloop", {});
    // Added last, this one becomes the current vehicle, so the window opens on its script and the
    // tests load theirs into it.
    launch = &add_vehicle("launch", {});
  }
  void TearDown() override {
    g_app.log_text.clear();  // the refused files' lines are this test's own
    vehicle_editor_test::TearDown();
  }
  static gui_window* open_manager() {
    gui_window* w = open(script_manager_window_proc);
    tick(w);
    lay_out_window(w);
    return w;
  }
  // Both lists are found by their place among the window's children, so a child inserted before
  // them breaks the tests that read either list.
  static gui_window* vehicles(const gui_window* w) { return w->child_at(1); }
  static gui_window* listing(const gui_window* w) { return w->child_at(2); }
  // Returns the first text that begins with the given words, since `rfind` from position 0 can
  // match only at the start. With no match the result is an empty string, which fails the
  // comparison in the caller.
  static std::string text_of(const gui_window* w, const char* heading_or_label_start) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r && r->text && std::string(r->text).rfind(heading_or_label_start, 0) == 0)
        return r->text;
    return "";
  }
  // The script file written, then loaded by the vehicle's script.
  void load(vehicle& v, const std::string& name, const std::string& text) {
    tree.file("scripts/" + name, text);
    v.script_record->load(name);
  }

  vehicle* sloop = nullptr;
  vehicle* launch = nullptr;
};

TEST_F(ScriptManager, ListsTheVehiclesAndFollowsTheCurrentOne) {
  gui_window* w = open_manager();
  EXPECT_EQ(lines(vehicles(w)), (std::vector<std::string>{"1. sloop", "2. launch"}));
  EXPECT_EQ(vehicles(w)->selected_list_index(), 1) << "the current vehicle";
  g_scene.current_vehicle = sloop;
  tick(w);
  EXPECT_EQ(vehicles(w)->selected_list_index(), 0);
}

TEST_F(ScriptManager, AFileListsItsCommandLinesOfTheFirst256) {
  std::string text = "// a patrol\n\ntakeoff\nfly heading 90 // east\n";
  for (int i = 5; i <= 256; ++i) text += "wait 1\n";
  text += "land\n";  // line 257
  load(*launch, "long.txt", text);
  ASSERT_GT(launch->script_record->command_count, 0);
  gui_window* w = open_manager();
  std::vector<std::string> expected{"takeoff"};
  expected.insert(expected.end(), 252, "wait 1");
  expected.push_back("[end]");
  EXPECT_EQ(lines(listing(w)), expected);
  EXPECT_EQ(text_of(w, "long"), "long.txt") << "the heading names the file";
}

TEST_F(ScriptManager, ABuiltInScriptListsItsCommandWords) {
  script& s = *launch->script_record;
  const std::uint32_t ops[] = {script::op_takeoff, script::op_navigate, script::op_land, script::op_verbal,
                               script::op_moveto};
  // The opcodes go straight into the record without a file name, so the rows can come only from
  // the commands themselves. An opcode the listing has no word for still takes a row, which keeps
  // row numbers equal to command numbers.
  for (std::uint32_t op : ops) s.opcodes[s.command_count++] = op;
  gui_window* w = open_manager();
  EXPECT_EQ(lines(listing(w)), (std::vector<std::string>{"takeoff", "fly", "land", "verbal", "[unknown]", "[end]"}));
  // A vehicle without a script lists nothing and clears the readout.
  click_line(vehicles(w), 0);
  // With no commands even the "[end]" row is absent.
  EXPECT_TRUE(lines(listing(w)).empty());
  EXPECT_EQ(text_of(w, "Script L"), "Script Listing");
}

TEST_F(ScriptManager, TheHighlightFollowsTheScriptAndWaitsAfterAPress) {
  load(*launch, "steps.txt", "wait 1\nwait 2\nwait 3\nwait 4\n");
  script& s = *launch->script_record;
  ASSERT_EQ(s.command_count, 4);
  s.current = 1;
  s.elapsed = 12.34f;
  // In metres: 3704 / 1852 gives the 2.00 NM expected below.
  s.distance = 3704;
  s.shots = 3;
  std::snprintf(s.status, sizeof s.status, "%s", "On patrol");
  g_scene_proxie.now_ms = 1000;
  gui_window* w = open_manager();
  EXPECT_EQ(listing(w)->selected_list_index(), 1);
  EXPECT_EQ(text_of(w, "Elapsed"), "Elapsed = 12.3 Sec   Distance = 2.00 NM");
  EXPECT_EQ(text_of(w, "Weapons"), "Weapons Fired = 3   On patrol");
  s.current = 2;
  // Only 50 ms after the refresh at 1000, so the old row stays; 1101 is past the 100 ms and shows
  // the new one.
  g_scene_proxie.now_ms = 1050;
  tick(w);
  EXPECT_EQ(listing(w)->selected_list_index(), 1) << "refreshed every 100 ms";
  g_scene_proxie.now_ms = 1101;
  tick(w);
  EXPECT_EQ(listing(w)->selected_list_index(), 2);
  // A line pressed holds the highlight for 2 s, then it follows again.
  counted_scene_sounds sounds;
  // Pressed at 1101, so the hold lasts until 3101: at 2500 the pressed row still stands, at 3200
  // the running command has it back.
  click_line(listing(w), 0);
  EXPECT_EQ(sounds.plays(7), 1);
  g_scene_proxie.now_ms = 2500;
  tick(w);
  EXPECT_EQ(listing(w)->selected_list_index(), 0);
  g_scene_proxie.now_ms = 3200;
  tick(w);
  EXPECT_EQ(listing(w)->selected_list_index(), 2);
}

TEST_F(ScriptManager, SetPositionMovesTheScriptAndEndPastItsLastCommand) {
  load(*launch, "steps.txt", "wait 1\nwait 2\nwait 3\n");
  script& s = *launch->script_record;
  gui_window* w = open_manager();
  counted_scene_sounds sounds;
  // No line chosen: nothing moves.
  s.current = 1;
  // Any value but 0 would do; it lets the test see that a refused press leaves the state alone and
  // an accepted one sets it to 0.
  s.state = 4;
  listing(w)->select_list_line(-1);
  press(w, "Set Position");
  EXPECT_EQ(s.current, 1);
  EXPECT_EQ(s.state, 4);
  g_scene_proxie.now_ms = 5000;  // past the press's hold
  click_line(listing(w), 2);
  press(w, "Set Position");
  EXPECT_EQ(s.current, 2);
  EXPECT_EQ(s.state, 0);
  // One play after two presses of the button: the press without a chosen line made no sound.
  EXPECT_EQ(sounds.plays(5), 1);
  // Row 3 is "[end]", one past commands 0 to 2, so its index equals the command count.
  click_line(listing(w), 3);
  ASSERT_EQ(line_text(listing(w), 3), "[end]");
  press(w, "Set Position");
  EXPECT_EQ(s.current, 3) << "past the last command: the script has ended";
}

TEST_F(ScriptManager, LoadReloadAndClear) {
  tree.file("scripts/patrol.txt", "wait 5\nwait 6\n");
  tree.file("scripts/other.txt", "wait 7\n");
  platform::forget_listings();
  gui_window* w = open_manager();
  press(w, "Load Script");
  ASSERT_TRUE(box_open());
  // The choice is made in a separate message box, which needs its own layout before a line in it
  // can be clicked; the script loads once "Accept" is pressed.
  gui_window* box = window(message_box_window_proc);
  lay_out_window(box);
  click_line_text(box->find_child(style_list), "patrol.txt");
  answer("Accept");
  EXPECT_STREQ(launch->script_record->name, "patrol.txt");
  EXPECT_EQ(lines(listing(w)), (std::vector<std::string>{"wait 5", "wait 6", "[end]"}));
  // The file changed on disk: Reload reads it again.
  tree.file("scripts/patrol.txt", "wait 5\nwait 6\nwait 8\n");
  press(w, "Reload Script");
  EXPECT_EQ(launch->script_record->command_count, 3);
  EXPECT_EQ(lines(listing(w)), (std::vector<std::string>{"wait 5", "wait 6", "wait 8", "[end]"}));
  press(w, "Clear Script");
  EXPECT_EQ(launch->script_record->command_count, 0);
  EXPECT_TRUE(lines(listing(w)).empty());
}

TEST_F(ScriptManager, EditScriptOpensTheFileOnTheDesktop) {
  namespace fs = std::filesystem;
  load(*launch, "patrol.txt", "wait 5\n");
  gui_window* w = open_manager();
  press(w, "Edit Script");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]).filename(), "patrol.txt");
  EXPECT_TRUE(fs::path(opened[0]).is_absolute());
  // Without a file: "new_script.txt", made empty first.
  launch->script_record->reset();
  press(w, "Edit Script");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(fs::path(opened[1]).filename(), "new_script.txt");
  EXPECT_TRUE(fs::is_regular_file(fs::path(tree.root()) / "scripts" / "new_script.txt"));
  // The record takes the new name too, so the script and the opened file stay the same one.
  EXPECT_STREQ(launch->script_record->name, "new_script.txt");
  // A name that is not one file name is not opened.
  std::snprintf(launch->script_record->name, script::name_size, "%s", "..\\vehicle.cfg");
  press(w, "Edit Script");
  // Still the two earlier openings; the name was written directly into the record, so the check is
  // made when the button is pressed.
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ScriptManager, FilesThatAreNoScriptsListNoMoreThanTheirLines) {
  script& s = *launch->script_record;
  // The explicit length 9 keeps the zero byte inside the binary text, and its row ends there. The
  // 2 MiB file lists nothing but "[end]". Of the 300 characters 255 are kept, and the other 45 are
  // dropped rather than becoming a row of their own.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> listed;
  } cases[] = {
      {"binary.txt", std::string("\x01\x02\xff\x00wait\n", 9), {"\x01\x02\xff", "[end]"}},
      {"huge.txt", std::string(2 << 20, 'w'), {"[end]"}},
      {"wide.txt", std::string(300, 'x') + "\nwait 1\n", {std::string(255, 'x'), "wait 1", "[end]"}},
  };
  gui_window* w = open_manager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.file(std::string("scripts/") + c.name, c.text);
    // The listing is read from the file whatever the loader made of it.
    s.reset();
    std::snprintf(s.name, sizeof s.name, "%s", c.name);
    s.opcodes[0] = script::op_wait;
    // One command is needed because a script with none lists nothing at all, whatever its file
    // holds.
    s.command_count = 1;
    // Going to the other vehicle and back makes the window list this one afresh for each case, as
    // it stays open through the loop.
    click_line(vehicles(w), 0);
    click_line(vehicles(w), 1);
    EXPECT_EQ(lines(listing(w)), c.listed);
  }
}

}  // namespace script_manager_window_test
