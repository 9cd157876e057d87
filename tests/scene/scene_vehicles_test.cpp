// The scene's vehicle table: adding up to its limit, a failed folder, removal with every
// reference into the vehicle let go, the camera into, behind and out of a vehicle, the next
// vehicle, and the cockpit panel's file, its placement and its bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

using SceneVehicles = vehicle_table_test;

// ---------------------------------------------------------------- the table

TEST_F(SceneVehicles, TwentyFiveVehiclesGiveTwentyThreeAndALogLine) {
  // The same folder may be loaded many times, so the limit is on vehicles in the table and not on
  // names: of 25 calls the last two return false.
  int added = 0;
  for (int i = 0; i < 25; ++i) added += s().add_vehicle("launch") ? 1 : 0;
  EXPECT_EQ(added, 23);
  EXPECT_EQ(s().vehicle_count, 23);
  // The entry after the last vehicle stays null even when the table is full.
  EXPECT_EQ(s().vehicles[23], nullptr);
  EXPECT_TRUE(logged("Vehicle launch is not added: the scene holds 23 vehicles"));
  for (int i = 0; i < 23; ++i) EXPECT_EQ(at(i).vehicle_index, i);
}

TEST_F(SceneVehicles, AFolderThatFailsLeavesTheTableAsItWas) {
  add({"launch"});
  EXPECT_FALSE(s().add_vehicle("no such folder"));
  EXPECT_FALSE(s().add_vehicle(nullptr));
  // Without the vehicle module's load every folder fails.
  auto load = s().vehicle_links.load;
  s().vehicle_links.load = nullptr;
  EXPECT_FALSE(s().add_vehicle("sloop"));
  s().vehicle_links.load = load;
  EXPECT_EQ(s().vehicle_count, 1);
  EXPECT_EQ(s().vehicles[1], nullptr);
  // After three failures the next vehicle still gets slot 1, so a failed add uses up no slot.
  add({"sloop"});
  EXPECT_EQ(names(), (std::vector<std::string>{"launch", "sloop"}));
  EXPECT_EQ(at(1).vehicle_index, 1);
}

TEST_F(SceneVehicles, RemovingVehicleOneOfFourMovesTheLastIntoItsSlot) {
  add({"launch", "sloop", "trainer", "car"});
  // The gap is filled from the end instead of shifting the rest down: the car goes from slot 3 to
  // slot 1 and the trainer stays in 2. Order is therefore not kept, and the moved vehicle's
  // vehicle_index has to change from 3 to 1.
  s().remove_vehicle(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"launch", "car", "trainer"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(at(i).vehicle_index, i);
  EXPECT_EQ(s().vehicles[3], nullptr);
  // Outside the table nothing happens.
  s().remove_vehicle(3);
  s().remove_vehicle(-1);
  EXPECT_EQ(s().vehicle_count, 3);
}

// Nothing outside a removed vehicle keeps pointing into it.
TEST_F(SceneVehicles, RemovalLetsGoOfEveryReferenceIntoTheVehicle) {
  add({"launch", "sloop", "car"});
  vehicle& gone = at(0);
  vehicle& tug = at(1);
  element* cable = tug.tow_element;
  element* bumper = tug.root_element->add_child(element_kind::bumper, "bumper");
  ASSERT_TRUE(cable && bumper);
  // Three kinds of link from the tug into the launch: its cable to an element, its hook to a
  // frame, and its bumper to an element together with a hit flag. Removal has to search the other
  // vehicles for them, as the launch itself holds no list of who points at it here.
  cable->attached_element = gone.hook_element;
  tug.hook_element->attached_frame = gone.body_frame;
  bumper->attached_element = gone.root_element;
  bumper->bumper_hit = true;
  scene_proxie& w = g_scene_proxie;
  // Counted from one: 1 means slot 0, and 0 means no vehicle's deck.
  w.deck_vehicle = 1;  // stands on the removed vehicle's deck
  w.hit_element = gone.root_element;
  g_cockpit_links.picked_element = gone.hook_element;  // the element editor's pick
  w.telescope_target = gone.model;
  // One selected frame lies inside the launch and one outside it, so the check below can tell
  // dropping one entry from clearing the whole list.
  w.selected_objects.append(gone.pilot_frame);
  w.selected_objects.append(s().objects);
  int released = 0;
  // Counts a call only when it names the launch and asks for the hook, so the expected 1 also
  // rules out a second release of the same hook.
  w.release_cable = [&](vehicle& v, bool hook) {
    released += &v == &gone && hook;
    return true;
  };
  tree.file("panels/compass.cfg", "compass\t[panel_name]\n");
  // Loaded while no vehicle is current, so the panel starts on the free camera's values and has to
  // be bound to the car later.
  ASSERT_TRUE(s().load_vehicle_panel(nullptr));
  s().attach_camera_to_vehicle(2, 1);  // the camera chases the car, which moves into slot 0

  s().remove_vehicle(0);

  EXPECT_EQ(cable->attached_element, nullptr);
  EXPECT_EQ(tug.hook_element->attached_frame, nullptr);
  EXPECT_EQ(bumper->attached_element, nullptr);
  EXPECT_FALSE(bumper->bumper_hit);
  EXPECT_EQ(w.deck_vehicle, 0);
  EXPECT_EQ(w.hit_element, nullptr);
  EXPECT_EQ(g_cockpit_links.picked_element, nullptr);
  EXPECT_EQ(w.marked_frame, nullptr);
  EXPECT_EQ(w.telescope_target, nullptr);
  EXPECT_EQ(w.selected_count(), 1);
  EXPECT_EQ(w.selected_objects[0], s().objects);
  EXPECT_EQ(released, 1);
  // The panel reads the current vehicle, not the removed one.
  const auto* car_begin = reinterpret_cast<const char*>(&at(0));
  const auto* speed = static_cast<const char*>(cockpit()->table.slots[18]);
  EXPECT_TRUE(speed >= car_begin && speed < car_begin + sizeof(vehicle));
  // The current vehicle moved into the emptied slot and is still current.
  EXPECT_EQ(s().current_vehicle, &at(0));
  EXPECT_STREQ(at(0).name, "car");
  // The callback refers to locals of this test and must not outlive it. The global selection still
  // holds the scene's objects node, so it is emptied as well.
  w.release_cable = nullptr;
  w.clear_design_lists();
}

TEST_F(SceneVehicles, RemovingTheCurrentVehicleFreesTheCamera) {
  add({"launch", "sloop"});
  s().attach_camera_to_vehicle(1, 0);
  ASSERT_EQ(s().main_camera.parent, at(1).view_frame);
  // The camera hangs from a frame of this vehicle, so parent and target must both be cleared or
  // they would point into a removed vehicle.
  s().remove_vehicle(1);
  EXPECT_EQ(s().current_vehicle, nullptr);
  EXPECT_EQ(s().main_camera.parent, nullptr);
  EXPECT_EQ(s().main_camera.target, nullptr);
  s().remove_all_vehicles();
  EXPECT_EQ(s().vehicle_count, 0);
  EXPECT_EQ(s().vehicles[0], nullptr);
}

// ---------------------------------------------------------------- the camera

TEST_F(SceneVehicles, NextVehicleAfterTheLastIsTheFirst) {
  add({"launch", "sloop", "trainer"});
  s().attach_camera_to_vehicle(2, 0);
  ASSERT_EQ(s().current_vehicle, &at(2));
  EXPECT_EQ(at(2).user_controlled, 1);
  // From index 2 of 3 the step wraps round to 0. The vehicle left behind must lose both its
  // cockpit view and the user's control, or two vehicles would answer to the user.
  s().select_next_vehicle(0);
  EXPECT_EQ(s().current_vehicle, &at(0));
  EXPECT_EQ(s().main_camera.parent, at(0).view_frame);
  EXPECT_EQ(at(0).cockpit_view, 1);
  EXPECT_EQ(at(2).cockpit_view, 0);
  EXPECT_EQ(at(2).user_controlled, 0);
  // From the free camera the first vehicle is next; with no vehicles nothing happens.
  s().detach_camera(false);
  s().select_next_vehicle(2);
  EXPECT_EQ(s().current_vehicle, &at(0));
  EXPECT_TRUE(s().main_camera.is_looking_at());
}

TEST_F(SceneVehicles, TheKeysReachTheVehicleOperations) {
  add({"launch", "sloop"});
  s().handle_key_command(53);  // change vehicle: into the first one's cockpit
  EXPECT_EQ(s().current_vehicle, &at(0));
  EXPECT_TRUE(s().main_camera.is_attached());
  s().handle_key_command(69);  // detach: chase it
  EXPECT_TRUE(s().main_camera.is_chasing());
  // The detach key left the launch current while chasing it, so this change goes on to slot 1
  // instead of starting again at slot 0.
  s().handle_key_command(53);
  EXPECT_EQ(s().current_vehicle, &at(1));
}

TEST_F(SceneVehicles, AttachingToTheNearestNeedsAVehicleInCameraRange) {
  add({"launch", "sloop", "car"});
  // Set by hand, since the choice reads this stored distance. At 1000000 no vehicle is near
  // enough, and index -1, which asks for the nearest, must leave the camera free.
  for (int i = 0; i < 3; ++i) at(i).mass_frame->camera_distance = 1000000;
  s().attach_camera_to_vehicle(-1, 1);
  EXPECT_EQ(s().current_vehicle, nullptr);
  at(1).mass_frame->camera_distance = 400;
  at(2).mass_frame->camera_distance = 400;  // a tie goes to the first
  s().attach_camera_to_vehicle(-1, 1);
  EXPECT_EQ(s().current_vehicle, &at(1));
}

TEST_F(SceneVehicles, ModesPutTheCameraInsideBehindOrWatching) {
  struct mode_case {
    int mode;
    bool attached, chasing, looking;
  };
  // Mode 5 gives the same result as mode 2: a number other than 0 or 1 ends up watching.
  for (const mode_case& c : {mode_case{0, true, false, false}, mode_case{1, false, true, false},
                             mode_case{2, false, false, true}, mode_case{5, false, false, true}}) {
    add({"tanker"});
    // Nonzero leftovers of an earlier view. Attaching must zero all three, or the new view would
    // start turned or still drifting.
    s().main_camera.look_pitch = 0.4f;
    s().mouse.view_heading = 0.3f;
    s().main_camera.rate_z = 7;
    s().attach_camera_to_vehicle(0, c.mode);
    const camera& cam = s().main_camera;
    EXPECT_EQ(cam.is_attached(), c.attached) << c.mode;
    EXPECT_EQ(cam.is_chasing(), c.chasing) << c.mode;
    EXPECT_EQ(cam.is_looking_at(), c.looking) << c.mode;
    if (!c.attached) {
      EXPECT_FLOAT_EQ(cam.chase_distance, 40) << c.mode;
    }
    EXPECT_EQ(cam.look_pitch, 0);
    EXPECT_EQ(s().mouse.view_heading, 0);
    EXPECT_EQ(cam.rate_z, 0);
    // Each mode starts from an empty table and a newly loaded tanker, so no state of the camera's
    // last attachment carries over.
    s().remove_all_vehicles();
  }
  // A small vehicle is chased at 10 m.
  add({"car"});
  s().attach_camera_to_vehicle(0, 1);
  EXPECT_FLOAT_EQ(s().main_camera.chase_distance, 10);
}

TEST_F(SceneVehicles, ABoatKeepsTheCameraUprightAnAeroplaneNever) {
  add({"launch", "trainer"});
  // The application's setting asks for an upright camera. The launch follows it, while the trainer
  // overrides it with the setting still on.
  g_app.camera_upright = true;
  s().attach_camera_to_vehicle(0, 0);
  EXPECT_TRUE(s().main_camera.upright);
  s().select_next_vehicle(0);
  EXPECT_FALSE(s().main_camera.upright);
}

TEST_F(SceneVehicles, AnEjectedPilotIsChasedAtTwentyMetresWhateverTheMode) {
  add({"trainer"});
  frame* crew = nullptr;
  ASSERT_TRUE(create_frame(s().objects, crew, "ejector"));
  // Stands in for the ejector's own lookup and hands back the crew frame for whichever vehicle is
  // asked about.
  s().vehicle_links.ejector_node = [crew](vehicle&) { return crew; };
  at(0).ejector = reinterpret_cast<ejector*>(crew);  // only its presence is read
  // Without the ejector, mode 0 would attach the camera and mode 2 would watch; here both must
  // give the same 20 m chase as mode 1.
  for (int mode : {0, 1, 2}) {
    s().attach_camera_to_vehicle(0, mode);
    EXPECT_EQ(s().main_camera.target, crew) << mode;
    EXPECT_FLOAT_EQ(s().main_camera.chase_distance, 20) << mode;
    EXPECT_FALSE(s().main_camera.is_attached()) << mode;
    EXPECT_FALSE(s().main_camera.look_at_target) << mode;
    s().detach_camera(false);
  }
  // The pointer is really a frame, so it is cleared before the fixture takes the vehicle down.
  at(0).ejector = nullptr;
}

TEST_F(SceneVehicles, DetachingKeepsTheChaseOrFreesTheCameraWhereItIs) {
  add({"sloop"});
  at(0).mass_frame->set_position(100, 2, 50);
  // A route of two points. Attaching must copy it to the proxy, count and coordinates, and freeing
  // the camera must set the proxy's count back to 0.
  at(0).wpt_count = 2;
  at(0).wpt_east[1] = 3.5f;
  s().attach_camera_to_vehicle(0, 0);
  EXPECT_EQ(g_scene_proxie.route_count, 2);
  EXPECT_FLOAT_EQ(g_scene_proxie.route_east[1], 3.5f);
  // With true the camera leaves the cockpit but keeps the sloop as current vehicle and as target;
  // with false, further down, it lets go of both.
  s().detach_camera(true);
  EXPECT_EQ(s().main_camera.parent, nullptr);
  // Without a parent the camera's position is no longer relative to the sloop. An x of 100 shows
  // that it was carried over to the sloop's place and did not fall back to the origin.
  EXPECT_FLOAT_EQ(s().main_camera.get_x(), 100);
  EXPECT_EQ(s().main_camera.target, at(0).view_frame);
  EXPECT_FLOAT_EQ(s().main_camera.chase_distance, 12);
  EXPECT_EQ(s().current_vehicle, &at(0));
  EXPECT_EQ(at(0).cockpit_view, 0);

  s().detach_camera(false);
  EXPECT_EQ(s().current_vehicle, nullptr);
  EXPECT_EQ(s().main_camera.target, nullptr);
  EXPECT_EQ(at(0).user_controlled, 0);
  EXPECT_EQ(g_scene_proxie.route_count, 0);
  // Without a current vehicle nothing happens.
  s().detach_camera(false);
  EXPECT_FLOAT_EQ(s().main_camera.get_x(), 100);
}

// The chase looks along the vehicle from behind, whatever its heading and however the view was
// turned in the cockpit: out of the cockpit with the detach key (F2) or the chase-view key, or
// straight into the chase. The chase used to add the camera's world heading to the vehicle's, so
// that only a vehicle heading north was seen from behind.
TEST_F(SceneVehicles, TheChaseLooksAlongTheVehicleFromBehindAtAnyHeading) {
  // One route from the cockpit into the chase. Each is tried at five headings, as an error in the
  // heading could cancel out at 0.
  struct way_in {
    const char* name;
    std::function<void()> go;
  };
  const way_in ways[] = {{"detach key", [] { s().handle_key_command(69); }},
                         {"chase-view key", [] { s().handle_key_command(72); }},
                         {"chase mode", [] {
                            // Freed first, so this route enters the chase from a free camera and
                            // not from the cockpit.
                            s().detach_camera(false);
                            s().attach_camera_to_vehicle(0, 1);
                          }}};
  const float saved_seconds = g_scene_proxie.frame_seconds;
  // A fixed step makes the run repeatable: the 120 updates below amount to 2 seconds, in which the
  // chase has to settle.
  g_scene_proxie.frame_seconds = 1.0f / 60;
  for (const way_in& way : ways) {
    for (const float degrees : {0.0f, 90.0f, 180.0f, 270.0f, 315.0f}) {
      SCOPED_TRACE(testing::Message() << way.name << ", heading " << degrees);
      add({"launch"});
      vehicle& v = at(0);
      v.mass_frame->set_position(100, 2, 50);
      // Dividing by 57.29578 turns degrees into radians, so 90 becomes about 1.571.
      v.mass_frame->set_orientation(degrees / 57.29578f, 0, 0);
      s().attach_camera_to_vehicle(0, 0);
      ASSERT_TRUE(s().main_camera.is_attached());
      // About 40 degrees, far more than the 5 allowed below, so a cockpit turn that leaked into
      // the chase would show.
      s().mouse.view_heading = 0.7f;  // looking round in the cockpit
      s().main_camera.update_placement(s().mouse.view_pitch, s().mouse.view_heading);
      way.go();
      camera& c = s().main_camera;
      ASSERT_TRUE(c.is_chasing());
      for (int frame = 0; frame < 120; ++frame) c.update_placement(s().mouse.view_pitch, s().mouse.view_heading);
      const vec3 ahead = v.mass_frame->get_forward(), looking = c.get_forward();
      // The y parts are dropped because the chase may look down at the vehicle; only the heading
      // counts. Rounding can push the dot product of two unit vectors slightly past 1, where acos
      // gives NaN, hence the clamp.
      const float off = std::acos(std::clamp(dot(normalize(vec3{ahead.x, 0, ahead.z}), normalize(vec3{looking.x, 0, looking.z})), -1.0f, 1.0f));
      EXPECT_LT(off * 57.29578f, 5.0f);
      // The camera's offset measured along the vehicle's forward direction: 10 m behind gives -10,
      // and 10 m in front gives 10. The direction test alone would also pass for a camera ahead of
      // the vehicle and looking away from it.
      EXPECT_LT(dot(c.get_position() - v.mass_frame->get_position(), ahead), -5.0f) << "behind it";
      s().remove_all_vehicles();
    }
  }
  g_scene_proxie.frame_seconds = saved_seconds;
}

// ---------------------------------------------------------------- the panel

TEST_F(SceneVehicles, EachTypeAndVariantHasItsDefaultPanel) {
  struct panel_case {
    int type;
    int twin, azipods, sails;
    const char* file;
  };
  // Where several features are set, the rows fix which wins. For type 11 azipods come before twin
  // engines and twin engines before sails, so 1, 1, 1 gives the azipod panel and 1, 0, 1 the twin
  // one. Type 13 has no shared panel and falls back to the file in the vehicle's own folder.
  const panel_case cases[] = {
      {0, 0, 0, 0, "panels\\hang_glider.cfg"}, {2, 1, 0, 0, "panels\\twin.cfg"},
      {2, 0, 0, 0, "panels\\ultralight.cfg"},  {4, 1, 0, 0, "panels\\twin.cfg"},
      {4, 0, 0, 0, "panels\\plane.cfg"},       {8, 0, 0, 0, "panels\\helicopter.cfg"},
      {9, 0, 0, 0, "panels\\balloon.cfg"},     {10, 0, 0, 0, "panels\\car.cfg"},
      {11, 1, 1, 1, "panels\\boat_azipod.cfg"}, {11, 1, 0, 1, "panels\\boat_twin.cfg"},
      {11, 0, 0, 1, "panels\\sail.cfg"},       {11, 0, 0, 0, "panels\\boat.cfg"},
      {12, 0, 0, 0, "panels\\sub.cfg"},        {13, 0, 0, 0, "vehicles\\odd\\panel.cfg"}};
  vehicle v;
  std::snprintf(v.name, sizeof v.name, "%s", "odd");
  for (const panel_case& c : cases) {
    v.type = c.type;
    v.twin_engines = c.twin;
    v.has_azipods = c.azipods;
    v.has_sails = c.sails;
    EXPECT_EQ(scene::default_panel_file(v, false), c.file) << c.type;
  }
  EXPECT_EQ(scene::default_panel_file(v, true), "vehicles\\odd\\panel.cfg");
}

TEST_F(SceneVehicles, APanelFileSetsThePlacementAndIsReadOnce) {
  // A value stands before its bracketed key. Tabs and spaces as separators, and both kinds of line
  // end, are mixed here on purpose: the reader has to take them all.
  tree.file("panels/boat.cfg", "boat\t[panel_name]\r\n0.5\t[panel_scale]\r\n0.2 [panel_y]\n0.3\t[panel_alfa]\n");
  tree.file("vehicles/sloop/panel.cfg", "7\t[panel_number]\r\n2\t[panel_gama]\r\n");
  add({"launch", "sloop"});
  s().attach_camera_to_vehicle(0, 0);
  // A null name asks for the default of the current vehicle, which for the launch is
  // panels\boat.cfg.
  ASSERT_TRUE(s().load_vehicle_panel(nullptr));
  ASSERT_NE(cockpit(), nullptr);
  // Refers into the panel loaded just now; the checks after the sloop's load call cockpit()
  // afresh.
  const panel_placement& p = cockpit()->place;
  EXPECT_EQ(cockpit()->name, "boat");
  EXPECT_FLOAT_EQ(p.scale, 0.5f);
  EXPECT_FLOAT_EQ(p.position.y, 0.2f);
  EXPECT_FLOAT_EQ(p.alfa, 0.3f);
  // Without "panel_gama" the panel rolls by 1 radian.
  EXPECT_FLOAT_EQ(p.gama, 1);
  EXPECT_TRUE(g_scene_proxie.surface_panel);
  EXPECT_TRUE(g_scene_proxie.vehicle_folder.empty());
  EXPECT_EQ(panel_loads, 1);
  // The same file again is not read again.
  EXPECT_TRUE(s().load_vehicle_panel(nullptr));
  EXPECT_EQ(panel_loads, 1);
  // The sloop's own panel.cfg comes first.
  s().select_next_vehicle(0);
  ASSERT_TRUE(s().load_vehicle_panel(nullptr));
  EXPECT_EQ(s().last_panel_file, "vehicles\\sloop\\panel.cfg");
  // The file gives a number and no name, so the name is built from it: 7 becomes "panel_7".
  EXPECT_EQ(cockpit()->name, "panel_7");
  EXPECT_FLOAT_EQ(cockpit()->place.gama, 2);
  EXPECT_EQ(panel_loads, 2);
}

// A file that failed is not remembered: once it is there it is read, not reported as loaded.
TEST_F(SceneVehicles, AMissingPanelFileFailsAndIsTriedAgain) {
  // With no current vehicle the default is the compass panel, which does not exist yet.
  EXPECT_FALSE(s().load_vehicle_panel(nullptr));
  EXPECT_TRUE(logged("Failed to load panels\\compass.cfg"));
  EXPECT_FALSE(s().load_vehicle_panel(nullptr));
  // Neither failure got as far as loading a panel, so the count starts at the file that is found.
  EXPECT_EQ(panel_loads, 0);
  EXPECT_EQ(cockpit(), nullptr);
  tree.file("panels/compass.cfg", "compass\t[panel_name]\n");
  EXPECT_TRUE(s().load_vehicle_panel(nullptr));
  EXPECT_EQ(panel_loads, 1);
  ASSERT_NE(cockpit(), nullptr);
  EXPECT_EQ(cockpit()->name, "compass");
}

TEST_F(SceneVehicles, APanelNameIsOnePlainFolderAndNumbersKeepTheirRange) {
  // One bad value per rule: a name that climbs out of its folder is refused, 1e30 is cut to 1000,
  // and nan and a word both become 0. The -4 is an ordinary number and is kept. None of them makes
  // the load itself fail.
  tree.file("panels/odd.cfg",
            "..\\..\\secret\t[panel_name]\n1e30\t[panel_scale]\nnan\t[panel_x]\n-4\t[panel_z]\nword\t[panel_beta]\n");
  ASSERT_TRUE(s().load_vehicle_panel("panels\\odd.cfg"));
  const scene::panel_file_values& p = s().panel_values;
  EXPECT_EQ(p.name, "");
  EXPECT_TRUE(logged("names no plain panel folder"));
  EXPECT_FLOAT_EQ(p.scale, 1000);
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.z, -4);
  EXPECT_FLOAT_EQ(p.beta, 0);
  // One byte over the limit, the smallest size that must be refused.
  tree.file("panels/big.cfg", std::string(scene::max_panel_file + 1, ' '));
  EXPECT_FALSE(s().load_vehicle_panel("panels\\big.cfg"));
  EXPECT_FALSE(s().load_vehicle_panel("..\\outside.cfg"));
}

TEST_F(SceneVehicles, TheFreeCameraBindsItsOwnValuesAVehicleItsOwn) {
  tree.file("panels/compass.cfg", "compass\t[panel_name]\n");
  ASSERT_TRUE(s().load_vehicle_panel(nullptr));
  ASSERT_NE(cockpit(), nullptr);
  // Taken once and read again after attaching and detaching: the bindings change in place, with no
  // second load of the panel.
  const panel_bindings& table = cockpit()->table;
  scene_proxie& w = g_scene_proxie;
  // Panel slot numbers with the address each must hold. Addresses are compared, not values,
  // because the panel reads through these pointers and so follows later changes.
  const std::map<int, const void*> expected = {
      {14, &s().free_camera_values[scene::fc_heading]},       {18, &s().free_camera_values[scene::fc_speed]},
      {19, &s().free_camera_values[scene::fc_last_altitude]}, {20, &s().free_camera_values[scene::fc_vertical_speed]},
      {54, &s().free_camera_values[scene::fc_wind_angle]},    {55, &s().free_camera_values[scene::fc_wind_speed]},
      {23, &w.camera_height_above_surface}, {27, &w.camera_east}, {28, &w.camera_north},
      {29, w.scenery_name_text}};
  for (const auto& [slot, value] : expected) EXPECT_EQ(table.slots[slot], value) << slot;
  EXPECT_TRUE(table.is_unbound(0));
  // A vehicle binds its own values; freed again, the camera's come back.
  add({"launch"});
  s().attach_camera_to_vehicle(0, 0);
  const auto* begin = reinterpret_cast<const char*>(&at(0));
  const auto* heading = static_cast<const char*>(table.slots[14]);
  // Any address inside the launch's record will do; the point is that the heading no longer comes
  // from the free camera.
  EXPECT_TRUE(heading >= begin && heading < begin + sizeof(vehicle));
  s().detach_camera(false);
  EXPECT_EQ(table.slots[14], &s().free_camera_values[scene::fc_heading]);
}

}  // namespace
