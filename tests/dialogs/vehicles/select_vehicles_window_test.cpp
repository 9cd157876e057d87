// Select Vehicles and Select Vehicle worked as a user works them: the vessel classes over a real
// index, a vehicle added at the camera (set down, or flying off for an aircraft high up) and
// announced, removed and announced, the state text, the tow link and its errors, the tabs, and
// the situation editor's vehicle moved south until it stands clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/vehicles/vehicle_windows_fixture.h"
#include "net/net_session.h"
#include "scene/scene_messages.h"
#include "world/situation.h"

namespace select_vehicles_tests {

using vehicle_windows_support::index_entry;

// Adds nothing to the shared fixture, whose helpers the tests drive: open_window, click_line_text
// and press act as the user, and tick lets the window catch up with the scene. The messages to the
// other players collect in sent and the slots they name in removed_index. Both keep growing, so a
// test that checks for an exact list clears sent after its preparations.
class SelectVehicles : public vehicle_windows_test {};

// The index behind this list is the fixture's own. Neighbouring classes share the vehicle that
// sits on their common bound: the sloop is in both Small Boat and Large Boat, and the trawler in
// both Large Boat and Small Ship. A comparison made exclusive at either end would drop one of them
// from a list.
TEST_F(SelectVehicles, EachVesselClassListsItsVehiclesWithBothBoundsInclusive) {
  gui_window* w = open_window();
  using names = std::vector<std::string>;
  const struct {
    const char* line;
    names listed;
  } cases[] = {
      {"Small Boat", {"sloop"}},
      {"Large Boat", {"sloop", "trawler", "tug"}},
      {"Small Ship", {"trawler"}},
      {"Large Ship", {"freighter", "tanker"}},
      {"Submarine", {"kilo"}},
      {"Aircraft", {"cub", "gyro", "plain"}},
      {"Land Vehicle", {"jeep"}},
      {"All types", {"balloon", "cub", "freighter", "gyro", "jeep", "kilo", "plain", "quad", "sloop", "tanker",
                     "trawler", "tug"}},
  };
  EXPECT_EQ(lines(classes(w)), (names{"All types", "Small Boat", "Large Boat", "Small Ship", "Large Ship",
                                     "Submarine", "Aircraft", "Land Vehicle"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    click_line_text(classes(w), c.line);
    EXPECT_EQ(lines(available(w)), c.listed);
    // A change of class moves the selection to the first line, and the picture's caption must
    // follow without a further click.
    EXPECT_EQ(available(w)->selected_list_index(), 0);
    EXPECT_STREQ(picture(w)->text, c.listed.front().c_str());
  }
}

// The window first shows a vehicle with a description, so the later checks prove that the old name
// and text are cleared when the new class has nothing to select, not merely that they were never
// filled.
TEST_F(SelectVehicles, AClassWithoutVehiclesShowsNoNameAndNoDescription) {
  const index_entry boats[] = {{"sloop", 11, 9}, {"tug", 11, 30}};
  set_index(boats, std::size(boats));
  tree.file("vehicles/sloop/readme.txt", "A small sloop.\n");
  platform::forget_listings();
  gui_window* w = open_window();
  EXPECT_STREQ(picture(w)->text, "sloop");
  EXPECT_NE(text_of(description(w)).find("A small sloop."), std::string::npos);
  click_line_text(classes(w), "Submarine");
  EXPECT_TRUE(lines(available(w)).empty());
  EXPECT_STREQ(picture(w)->text, "");
  EXPECT_EQ(text_of(description(w)), "");
}

TEST_F(SelectVehicles, FoldersWithBlanksOrThirtyNineCharactersAreListedShownAndAdded) {
  // These stand on either side of the length limit: 39 characters is the longest folder name the
  // index takes, and 40 is skipped with a line in the log.
  const std::string longest(39, 'w'), too_long(40, 'x');
  const struct {
    std::string name;
    const char* readme;  // null: the folder has none (an empty description)
  } cases[] = {{"Sea Bird", "Two masts and a blank in her name.\n"}, {longest, "The longest name.\n"}, {"tug", nullptr}};
  for (const auto& c : cases) {
    tree.file("vehicles/" + c.name + "/vehicle.cfg", "boat\t[type]\n9\t[boat_length]\n");
    if (c.readme) tree.file("vehicles/" + c.name + "/readme.txt", c.readme);
    // The types map decides what loads in these tests. A folder on disk whose name is not in the
    // map could be listed but not added.
    types[c.name] = vehicle_type::boat;
  }
  // This folder gets a vehicle.cfg like the others, so the length of its name is what keeps it out
  // of the index.
  tree.file("vehicles/" + too_long + "/vehicle.cfg", "boat\t[type]\n");
  platform::forget_listings();
  g_scene_proxie.index_vehicles();
  EXPECT_NE(g_app.log_text.find("Skipped the vehicle folder " + too_long), std::string::npos);
  camera_at({0, 2, 0}, 0, 2);
  gui_window* w = open_window();
  std::vector<std::string> listed = lines(available(w));
  // Sorted so that the check does not depend on the order in which the folders were found.
  // Capitals sort before small letters, which puts \"Sea Bird\" ahead of \"tug\" and the row of
  // w's.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Sea Bird", "tug", longest}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    click_line_text(available(w), c.name.c_str());
    EXPECT_EQ(picture(w)->text, c.name);
    EXPECT_EQ(text_of(description(w)), c.readme ? c.readme : "");
    press(w, "Add Vehicle");
    ASSERT_NE(g_scene.current_vehicle, nullptr);
    EXPECT_EQ(g_scene.current_vehicle->name, c.name);
    EXPECT_EQ(g_scene_proxie.status_text, c.name + " added to scene");
  }
  // The scene is not emptied between the cases, so the three vehicles add up.
  EXPECT_EQ(g_scene.vehicle_count, 3);
}

// Two conditions must hold for a vehicle to start in flight: it is an aircraft, and the camera is
// high. The cub flies from 500 but is set down from 5, while the jeep and the sloop are set down
// even from 500.
TEST_F(SelectVehicles, AddVehiclePlacesItAtTheCameraAndTellsThePlayers) {
  const float heading = 0.7f;
  const struct {
    const char* name;
    float above;
    bool flies;
  } cases[] = {{"jeep", 500, false}, {"cub", 500, true}, {"cub", 5, false}, {"sloop", 500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.above));
    // Emptying the scene and the recorded messages lets every case expect its vehicle in slot 0
    // and exactly one message.
    g_scene.remove_all_vehicles();
    sent.clear();
    camera_at({120, physics.sea_level + c.above, -80}, heading, c.above);
    gui_window* w = open_window();
    add_with_window(w, c.name);
    ASSERT_EQ(g_scene.vehicle_count, 1);
    vehicle& v = in_slot(0);
    EXPECT_EQ(g_scene.current_vehicle, &v);
    EXPECT_EQ(g_scene_proxie.status_text, std::string(c.name) + " added to scene");
    EXPECT_EQ(sent, std::vector<int>{net::vehicle_added});
    EXPECT_EQ(v.auto_pilot, 0);
    EXPECT_NEAR(v.mass_frame->get_x(), 120, 1e-3);
    EXPECT_NEAR(v.mass_frame->get_z(), -80, 1e-3);
    EXPECT_NEAR(v.mass_frame->get_heading(), heading, 1e-3);
    if (c.flies) {
      EXPECT_NEAR(v.mass_frame->get_y(), c.above, 1e-3);
      EXPECT_GT(v.speed, 1);
      // Along the camera's heading.
      EXPECT_GT(dot(v.velocity, g_scene.main_camera.world.forward()), 0.99f * length(v.velocity));
    } else {
      EXPECT_EQ(v.speed, 0);
      // From a camera at 500 a height below 10 shows that the vehicle was set down. The bound is
      // loose because the resting height depends on the vehicle.
      EXPECT_LT(v.mass_frame->get_y(), 10);
    }
    // The list follows with the new vehicle selected and its state shown.
    EXPECT_EQ(lines(in_scene(w)), std::vector<std::string>{c.name});
    EXPECT_EQ(in_scene(w)->selected_list_index(), 0);
    // A search with rfind from position 0 matches only at the start of the text. The check
    // therefore covers the heading and the start of the fuel line, and leaves the percentage and
    // later lines open.
    EXPECT_EQ(text_of(description(w)).rfind("My Vehicle = " + std::string(c.name) + "\nFuel left = ", 0), 0u);
    g_gui.close_child(select_vehicles_window_proc);
  }
}

// The list is built from the index, so a name can be offered and still fail when it is added. The
// failure must leave no vehicle, no message to the players and no line in the list.
TEST_F(SelectVehicles, AVehicleThatFailsToLoadChangesNothing) {
  gui_window* w = open_window();
  add_with_window(w, "quad");  // in the index, but its folder does not load
  EXPECT_EQ(g_scene.vehicle_count, 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(lines(in_scene(w)).empty());
}

TEST_F(SelectVehicles, RemoveTakesTheSelectedElseTheCurrentVehicleAndTellsThePlayers) {
  camera_at({0, 2, 0}, 0, 2);
  gui_window* w = open_window();
  add_with_window(w, "sloop");
  add_with_window(w, "jeep");
  add_with_window(w, "trawler");
  tick(w);
  EXPECT_EQ(lines(in_scene(w)), (std::vector<std::string>{"sloop", "jeep", "trawler"}));
  // Drops the messages of the three additions, so that only the removal is left to check.
  sent.clear();
  click_line_text(in_scene(w), "sloop");
  EXPECT_EQ(text_of(description(w)).rfind("Selected Vehicle = sloop\n", 0), 0u);
  press(w, "Remove Vehicle");
  EXPECT_EQ(g_scene_proxie.status_text, "sloop deleted from scene");
  EXPECT_EQ(sent, std::vector<int>{net::vehicle_removed});
  EXPECT_EQ(removed_index, std::vector<int>{0});
  tick(w);
  // The last vehicle took the freed slot; the current one is still the trawler.
  EXPECT_EQ(lines(in_scene(w)), (std::vector<std::string>{"trawler", "jeep"}));
  // A selection of -1 means no line is selected, which makes Remove Vehicle fall back to the
  // current vehicle.
  in_scene(w)->select_list_line(-1);
  press(w, "Remove Vehicle");
  EXPECT_EQ(g_scene_proxie.status_text, "trawler deleted from scene");
  // The second index is 0 as well, because the trawler had moved from slot 2 to slot 0 when the
  // sloop was removed. A slot number remembered from before that removal would name the wrong
  // vehicle.
  EXPECT_EQ(removed_index, (std::vector<int>{0, 0}));
  tick(w);
  EXPECT_EQ(lines(in_scene(w)), std::vector<std::string>{"jeep"});
}

// The heading is a format that takes the vehicle's name, so the caller chooses between \"My
// vehicle\" and \"Selected Vehicle\" while the lines below it stay the same.
TEST_F(SelectVehicles, StateTextLines) {
  vehicle& v = add_vehicle("sloop", {});
  std::snprintf(v.name, sizeof v.name, "sloop");
  // The percentage is rounded up: 0.421 gives 42.1 and shows as 43, where rounding to the nearest
  // would show 42. The 0.42 below must still show as 42.
  v.fuel_fraction = 0.421f;
  EXPECT_EQ(vehicle_windows::state_text(v, "My vehicle = %s\n"), "My vehicle = sloop\nFuel left = 43%\n");
  v.fuel_fraction = 0.42f;
  std::snprintf(v.replay_file, sizeof v.replay_file, "replays\\run1.rep");
  // Playing is not being held by the instant replay.
  v.replay_playing = 1;
  EXPECT_EQ(vehicle_windows::state_text(v, "My vehicle = %s\n"), "My vehicle = sloop\nFuel left = 42%\n");
  v.replay_playing = 0;
  // The replay lines depend on replay_mode. The file name was already set for the check above and
  // did not appear there.
  v.replay_mode = 1;
  v.script_record->command_count = 3;
  std::snprintf(v.script_record->name, sizeof v.script_record->name, "patrol.txt");
  v.auto_pilot = 1;
  EXPECT_EQ(vehicle_windows::state_text(v, "Selected Vehicle = %s\n"),
            "Selected Vehicle = sloop\nFuel left = 42%\nVehicle is in REPLAY mode:\nReplay File = replays\\run1.rep\n"
            "Vehicle is in SCRIPT mode:\nScript File = patrol.txt\nVehicle is in Auto Pilot mode\n");
}

TEST_F(SelectVehicles, TowsLinkTheCableToTheOtherHookWithTheLighterWeight) {
  // The cable is sized by the lighter of the two: 1000 x 9.81 = 9810 for the force limit and the
  // stiffness, and a tenth of that, 981, for the damping. Using the trawler's mass would give
  // three times as much.
  masses = {{"sloop", 1000}, {"trawler", 3000}};
  camera_at({0, 2, 0}, 0, 2);
  gui_window* w = open_window();
  add_with_window(w, "trawler");
  add_with_window(w, "sloop");
  element cable[2], hook[2];
  for (int i = 0; i < 2; ++i) {
    in_slot(i).tow_element = &cable[i];
    in_slot(i).hook_element = &hook[i];
  }
  // Row 3 of the world matrix holds the position. The cable starts at x = 3 and the hook is at x =
  // 15, so the rest length must come out as the 12 between them, leaving the cable neither slack
  // nor stretched when it is attached.
  cable[1].world.m[3][0] = 3, hook[0].world.m[3][0] = 3 + 12;  // 12 m apart
  tick(w);
  // The current vehicle is the sloop (slot 1): it is towed by the trawler.
  click_line_text(in_scene(w), "trawler");
  // Tow Me uses the current vehicle's own cable and the selected vehicle's hook. Tow Selected,
  // further down, swaps the two roles.
  press(w, "Tow Me");
  EXPECT_EQ(cable[1].attached_element, &hook[0]);
  EXPECT_FALSE(cable[1].cable_pay_out);
  EXPECT_FALSE(cable[1].cable_rigid);
  EXPECT_FLOAT_EQ(cable[1].cable_max_force, 9810);
  EXPECT_FLOAT_EQ(cable[1].cable_stiffness, 9810);
  EXPECT_FLOAT_EQ(cable[1].cable_damping, 981);
  EXPECT_FLOAT_EQ(cable[1].cable_rest_length, 12);
  // Both ends of the tow are marked, not just the vehicle whose cable is used.
  EXPECT_EQ(in_slot(0).towing, 1);
  EXPECT_EQ(in_slot(1).towing, 1);
  EXPECT_EQ(g_scene_proxie.status_text, "Cable attached, press C to release");
  EXPECT_EQ(cable[0].attached_element, nullptr);
  // The other way: the sloop's hook on the trawler's cable.
  click_line_text(in_scene(w), "trawler");
  press(w, "Tow Selected");
  EXPECT_EQ(cable[0].attached_element, &hook[1]);
  // The release has to reach the cables of both vehicles, the current one's and the other's.
  press(w, "Release Tows");
  EXPECT_EQ(cable[0].attached_element, nullptr);
  EXPECT_EQ(cable[1].attached_element, nullptr);
}

// With no current vehicle a tow asks for the user's own vehicle first. With one, selecting that
// same vehicle does not count as choosing the other, since a vehicle cannot tow itself.
TEST_F(SelectVehicles, SelectionErrorsOpenTheirBoxes) {
  camera_at({0, 2, 0}, 0, 2);
  gui_window* w = open_window();
  const struct {
    const char* button;
    bool with_vehicle;
    bool select_current;
    const char* text;
  } cases[] = {
      {"Tow Me", false, false, "Select your vehicle first"},
      {"Tow Me", true, true, "Select the other vehicle from the right side"},
      {"Tow Selected", true, true, "Select the other vehicle from the right side"},
      {"Design", false, false, "Select your vehicle from the right side"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.text);
    g_scene.remove_all_vehicles();
    if (c.with_vehicle) add_with_window(w, "sloop");
    // The list in the window follows the scene on a tick, so this must come before a click on the
    // sloop's line.
    tick(w);
    if (c.select_current) click_line_text(in_scene(w), "sloop");
    press(w, c.button);
    ASSERT_TRUE(box_open());
    // Only the end of the title is compared, which leaves room for text in front of it.
    EXPECT_TRUE(std::string(g_draw_2d.msgbox_title).ends_with("Selection Error")) << g_draw_2d.msgbox_title;
    EXPECT_STREQ(g_draw_2d.msgbox_text, c.text);
    // Closes the box, so that the next case's box_open check cannot be met by this one.
    answer("OK");
  }
}

TEST_F(SelectVehicles, TabsAskForTheirWindowsAndClose) {
  const struct {
    const char* tab;
    int request;
  } cases[] = {{"Vehicles", 23}, {"Adjust", 24}, {"Gallery", 41}, {"Views", 26}, {"Create", 40}, {"Design", 39}};
  camera_at({0, 2, 0}, 0, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    gui_window* w = open_window();
    if (std::strcmp(c.tab, "Design") == 0) {
      // With no current vehicle, the selected one becomes current first.
      add_with_window(w, "sloop");
      // Adding the sloop also made it current. Detaching the camera and clearing the pointer
      // leaves a vehicle that is only selected, which is the situation the Design tab has to
      // handle.
      g_scene.detach_camera(false);
      g_scene.current_vehicle = nullptr;
      tick(w);
      click_line_text(in_scene(w), "sloop");
    }
    // Cleared first, so that a request left by an earlier tab or by opening the window cannot pass
    // for this one's.
    g_draw_2d.g_gui_request = 0;
    press(w, c.tab);
    EXPECT_EQ(g_draw_2d.g_gui_request, c.request);
    EXPECT_FALSE(w->open);
    if (std::strcmp(c.tab, "Create") == 0) {
      EXPECT_EQ(g_scene.current_vehicle, nullptr);
    }
    if (std::strcmp(c.tab, "Design") == 0) {
      EXPECT_EQ(g_scene.current_vehicle, &in_slot(0));
    }
    g_gui.close_child(select_vehicles_window_proc);
  }
}

// The count, the slot and the address of the current vehicle are the same before and after the
// swap. A window that compared only those would go on showing the sloop.
TEST_F(SelectVehicles, AVehicleInTheSlotOfARemovedOneRebuildsTheList) {
  camera_at({0, 2, 0}, 0, 2);
  gui_window* w = open_window();
  add_with_window(w, "sloop");
  tick(w);
  // Removed and another added in its slot between two ticks: same slot, same count.
  g_scene.remove_vehicle(0);
  ASSERT_TRUE(g_scene.add_vehicle("jeep"));
  // The vehicle is added directly to the scene and not through the window's button, so the test
  // makes it current itself.
  g_scene.current_vehicle = &in_slot(0);
  tick(w);
  EXPECT_EQ(lines(in_scene(w)), std::vector<std::string>{"jeep"});
  EXPECT_STREQ(picture(w)->text, "jeep");
}

// The host's removal of the jeep the user is aboard arrives: the window shows no vehicle as the
// user's until the user takes the sloop, which it then shows.
TEST_F(SelectVehicles, AfterTheHostRemovesTheUsersVehicleItShowsWhatTheUserIsAboard) {
  // The sloop takes slot 0 and the jeep slot 1. The jeep, added last, is the one the user is
  // aboard, and the removal message below names its slot.
  camera_at({0, 2, 0}, 0, 2);
  gui_window* w = open_window();
  add_with_window(w, "sloop");
  add_with_window(w, "jeep");
  tick(w);
  ASSERT_EQ(text_of(description(w)).rfind("My Vehicle = jeep\n", 0), 0u) << text_of(description(w));

  const bool saved_idle = g_app.idle;
  g_app.idle = false;
  net_session client;
  client.is_host = false;
  std::snprintf(client.players[0].name, sizeof client.players[0].name, "%s", "Hanna");
  net::encode_vehicle_removed(1, client.buffer(net::vehicle_removed));
  EXPECT_TRUE(scene_messages::receive(g_scene, client, net::make_header(net::vehicle_removed, 0), 0));
  // Put back before the next ASSERT, which would leave the test at once on a failure and carry the
  // changed global into other tests.
  g_app.idle = saved_idle;
  ASSERT_EQ(g_scene_proxie.status_text, "Hanna removed jeep, the vehicle you were aboard");
  tick(w);
  EXPECT_EQ(lines(in_scene(w)), std::vector<std::string>{"sloop"});
  // The sloop is still in the scene and listed, but the window must not select it on the user's
  // behalf. With no selection and no current vehicle, the description and the caption are empty.
  EXPECT_EQ(in_scene(w)->selected_list_index(), -1);
  EXPECT_EQ(text_of(description(w)), "");
  EXPECT_STREQ(picture(w)->text, "");

  click_line_text(in_scene(w), "sloop");
  press(w, "Select Vehicle");
  tick(w);
  // The comparison is case-sensitive and the heading differs by route: \"My Vehicle\" after an
  // addition, as checked above, but \"My vehicle\" after Select Vehicle.
  EXPECT_EQ(text_of(description(w)).rfind("My vehicle = sloop\n", 0), 0u) << text_of(description(w));
  EXPECT_STREQ(picture(w)->text, "sloop");
}

// A step is 0.00224982 degrees, about 250 m at 111120 m to a degree of latitude. The second
// vehicle stands about 0.00325 degrees, or 361 m, south of the point. One step leaves the new
// vehicle some 111 m from it and two steps some 139 m, so the third step is the first that clears
// both, at about 750 m and 389 m.
TEST_F(SelectVehicles, SituationVehiclesStepSouthUntilClearAndStopAtTwentyFour) {
  situation& s = g_situation;
  const int saved_count = s.vehicle_count, saved_selected = s.selected_vehicle;
  const vec3 saved_point = s.map_point;
  s.vehicle_count = 2;
  s.map_point = {10, 50, 0};
  s.vehicle_east[0] = 10, s.vehicle_north[0] = 50;                      // at the point
  s.vehicle_east[1] = 10, s.vehicle_north[1] = 50 - 0.00224982f - 0.001f;  // just under a step south
  g_gui.procs.select_vehicles = nullptr;
  gui_window* w = open(select_vehicle_window_proc);
  ASSERT_NE(w, nullptr);
  click_line_text(w->child_at(1), "tug");
  press(w, "Add Vehicle");
  EXPECT_FALSE(w->open);
  ASSERT_EQ(s.vehicle_count, 3);
  EXPECT_STREQ(s.vehicle_name[2], "tug");
  // Moved south in whole steps until both stand 250 m or more away.
  const float n = s.vehicle_north[2];
  for (int k = 0; k < 2; ++k)
    EXPECT_GE(std::hypot(s.vehicle_east[k] - 10, s.vehicle_north[k] - n) * 111120, 250) << k;
  EXPECT_NEAR(std::fmod(50 - n, 0.00224982f), 0, 1e-4);
  // The map point moves along with the vehicle and does not stay where the user had put it.
  EXPECT_FLOAT_EQ(s.map_point.y, n);
  // The selection counts from 1, so 3 stands for the new vehicle at index 2.
  EXPECT_EQ(s.selected_vehicle, 3);
  g_gui.close_child(select_vehicle_window_proc);

  // Raising the count alone is enough to make the situation full. Add Vehicle must then leave the
  // count as it is, since another entry would go past the arrays, and the window stays open until
  // Cancel.
  s.vehicle_count = situation::max_vehicles;
  w = open(select_vehicle_window_proc);
  click_line_text(w->child_at(1), "tug");
  press(w, "Add Vehicle");
  EXPECT_TRUE(w->open);
  EXPECT_EQ(s.vehicle_count, situation::max_vehicles);
  press(w, "Cancel");
  EXPECT_FALSE(w->open);
  // The situation is a global shared with other tests, so the saved count, selection and map point
  // are put back.
  s.vehicle_count = saved_count, s.selected_vehicle = saved_selected, s.map_point = saved_point;
  s.refresh_lists = false;
}

// Both pointers are cleared first, so the checks can pass only if link_dialogs sets them itself.
TEST_F(SelectVehicles, RegisteredForTheChangeMenuAndTheKey) {
  g_gui.procs.select_vehicles = nullptr;
  g_scene.windows.select_vehicles = nullptr;
  link_dialogs();
  EXPECT_EQ(g_gui.procs.select_vehicles, select_vehicles_window_proc);
  EXPECT_EQ(g_scene.windows.select_vehicles, select_vehicles_window_proc);
}

}  // namespace select_vehicles_tests
