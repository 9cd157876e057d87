// A situation's vehicles made live: each placed with its state, flying or standing by its height,
// the own vehicle with the camera, a vehicle that fails skipped with its tows while the others
// keep their places, the tow pairs, and the live scene written and read back with its vehicles;
// the bundled vehicles in the bundled bay: the launch under way, a helicopter on the patrol
// ship's deck, the jet's exhausts and trails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/trail.h"
#include "effects/sprinkle.h"
#include "effects/wake.h"
#include "platform/byte_order.h"
#include "platform/files.h"
#include "scenery/sound_emitter.h"
#include "scene_graph/frame.h"
#include "support/bundled_bay.h"
#include "vehicle/physics/element.h"
#include "vehicle/script/script.h"
#include "vehicle/record/vehicle.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

class SituationVehicles : public situation_vehicles_test {};

TEST_F(SituationVehicles, EachVehicleTakesItsPlaceAndTheOwnOneTheCamera) {
  vehicle_at(0, "launch", 0.1f, 0.2f, 0, 1.5f);
  vehicle_at(1, "sloop", 0.3f, 0.4f, 0);
  record_->own_index = 1;
  record_->vehicle_rpm[0] = 0.7f;
  record_->vehicle_auto_flags[0] = 6;
  record_->vehicle_speed[0] = 3;
  record_->vehicle_light_flags[1] = 1 | 4 | 32;
  record_->waypoint_count[1] = 2;
  record_->vehicle_next_waypoint[1] = 2;
  record_->vehicle_waypoint[1][1] = {0.5f, 0.6f, 7};
  apply();
  ASSERT_EQ(s().vehicle_count, 2);
  vehicle& launch = at(0);
  vehicle& sloop = at(1);
  EXPECT_FLOAT_EQ(launch.mass_frame->get_x(), 100);
  EXPECT_FLOAT_EQ(launch.mass_frame->get_z(), 200);
  EXPECT_NEAR(launch.mass_frame->get_heading(), 1.5f, 1e-5);
  EXPECT_FLOAT_EQ(launch.throttle, 0.7f);
  EXPECT_FLOAT_EQ(launch.throttle2, 0.7f);
  EXPECT_EQ(launch.auto_pilot, 1);
  EXPECT_EQ(launch.ap_flags, 6);
  EXPECT_FLOAT_EQ(launch.ap_speed, 3);
  EXPECT_NEAR(launch.velocity.x, 3 * std::sin(1.5f), 1e-4);
  EXPECT_EQ(sloop.cockpit_light, 1);
  EXPECT_EQ(sloop.light_on[131], 1);  // sources
  EXPECT_EQ(sloop.light_on[128], 1);  // anchor
  EXPECT_EQ(sloop.light_on[130], 0);  // cabin
  EXPECT_EQ(sloop.wpt_count, 2);
  EXPECT_EQ(sloop.wpt_index, 2);
  EXPECT_FLOAT_EQ(sloop.wpt_alt[1], 7);
  EXPECT_EQ(s().current_vehicle, &sloop);
  EXPECT_EQ(s().main_camera.parent, sloop.view_frame);
}

// 12 m above the water a vehicle starts flying, 8 m above it it stands.
TEST_F(SituationVehicles, TwelveMetresUpItFliesEightMetresUpItStands) {
  vehicle_at(0, "trainer", 0, 0, 12);
  vehicle_at(1, "trainer", 1, 0, 8);
  apply();
  ASSERT_EQ(s().vehicle_count, 2);
  vehicle& flying = at(0);
  vehicle& standing = at(1);
  EXPECT_EQ(flying.engine_on, 1);
  EXPECT_EQ(flying.gear_down, 0);
  EXPECT_FLOAT_EQ(flying.throttle, 0.5f);
  EXPECT_FLOAT_EQ(flying.speed, flying.ref_speed);
  // Along its heading (north), plus the wind.
  EXPECT_FLOAT_EQ(flying.velocity.z, flying.ref_speed + g_scene_proxie.wind_z);
  EXPECT_FLOAT_EQ(flying.root_element->velocity.z, flying.velocity.z);
  EXPECT_EQ(standing.engine_on, 0);
  EXPECT_EQ(standing.gear_down, 1);
  EXPECT_FLOAT_EQ(standing.throttle, 0);  // its lever at stop
  EXPECT_FLOAT_EQ(standing.velocity.z, 0);
}

// What a situation gives of a vehicle's engine, lever and brakes comes back as given (a lever at
// 0, an engine off, brakes off included); what it does not give: a flying vehicle flies on at
// half power; a standing one waits with its engine off and its lever at stop (a boat's at the
// middle of its travel), and on land with its brakes on. Every vehicle used to start at half
// lever with its brakes off: the parked helicopter lifted off by itself. Written back and read
// again, the world is the same.
TEST_F(SituationVehicles, EngineLeverAndBrakesComeBackAsGivenAndParkedWhenNotGiven) {
  // Land (5 m up) east of 0.5 thousandths of a degree, the sea bed elsewhere.
  g_scene_proxie.terrain_query = [](float x, float) { return x > 500 ? 5.0f : -50.0f; };
  const float unset = situation::unset;
  const struct {
    const char* name;
    const char* folder;
    float east, alt, rpm;
    int flags;
    int engine;
    float throttle;
    int brakes;
  } cases[] = {
      {"aircraft on land, nothing given", "trainer", 1, 6, unset, -1, 0, 0, 1},
      {"car on land, nothing given", "car", 1.2f, 6, unset, -1, 0, 0, 1},
      {"boat afloat, nothing given", "launch", 0.1f, 0, unset, -1, 0, 0.5f, 0},
      {"aircraft flying, nothing given", "trainer", 0.2f, 300, unset, -1, 1, 0.5f, 0},
      {"car on land given running with brakes off", "car", 1.4f, 6, 0.3f, 1, 1, 0.3f, 0},
      {"aircraft on land given its lever at 0, brakes on", "trainer", 1.6f, 6, 0, 8, 0, 0, 1},
      {"boat given at stop, engine off", "launch", 0.3f, 0, 0.5f, 0, 0, 0.5f, 0},
      {"aircraft flying given its engine off and lever at 0", "trainer", 0.4f, 300, 0, 0, 0, 0, 0},
  };
  int i = 0;
  for (const auto& c : cases) {
    vehicle_at(i, c.folder, c.east, 0.1f * static_cast<float>(i), c.alt);
    record_->vehicle_rpm[i] = c.rpm;
    record_->vehicle_other_flags[i] = c.flags;
    ++i;
  }
  auto check = [&](const char* round) {
    ASSERT_EQ(s().vehicle_count, i) << round;
    for (int k = 0; k < i; ++k) {
      SCOPED_TRACE(testing::Message() << round << ": " << cases[k].name);
      const vehicle& v = at(k);
      EXPECT_EQ(v.engine_on, cases[k].engine);
      EXPECT_FLOAT_EQ(v.throttle, cases[k].throttle);
      EXPECT_FLOAT_EQ(v.throttle1, cases[k].throttle);
      EXPECT_EQ(v.parking_brake, cases[k].brakes);
    }
  };
  apply();
  check("applied");
  auto back = std::make_unique<situation>();
  back->read_text("situations\\Back.txt", s().situation_text(nullptr), g_scene_proxie);
  s().apply_situation(nullptr, *back);
  check("written and applied again");
}

// A vehicle that fails mid-list: the own vehicle and the tows still name the right vehicles,
// and the failed vehicle's tows go with it.
TEST_F(SituationVehicles, AFailedVehicleMidListKeepsTheOthersRight) {
  vehicle_at(0, "launch", 0, 0, 0);
  vehicle_at(1, "no such folder", 0.1f, 0, 0);
  vehicle_at(2, "sloop", 0.2f, 0, 0);
  vehicle_at(3, "car", 0.3f, 0, 0);
  record_->own_index = 2;
  record_->tows[0] = {0, 2};  // the launch tows the sloop
  record_->tows[1] = {1, 3};  // the failed vehicle's tow goes
  apply();
  EXPECT_TRUE(logged("Vehicle no such folder of the situation is skipped"));
  ASSERT_EQ(s().vehicle_count, 3);
  vehicle* launch = named("launch");
  vehicle* sloop = named("sloop");
  vehicle* car = named("car");
  ASSERT_TRUE(launch && sloop && car);
  EXPECT_FLOAT_EQ(sloop->mass_frame->get_x(), 200);
  EXPECT_EQ(s().current_vehicle, sloop);
  EXPECT_EQ(launch->tow_element->attached_element, sloop->hook_element);
  EXPECT_FALSE(launch->tow_element->cable_pay_out);
  EXPECT_FALSE(launch->tow_element->cable_rigid);
  EXPECT_FLOAT_EQ(launch->tow_element->cable_stiffness, 2500 * 9.81f);
  EXPECT_FLOAT_EQ(launch->tow_element->cable_damping, 250 * 9.81f);
  EXPECT_EQ(sloop->tow_element->attached_element, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NE(at(i).tow_element->attached_element, car->hook_element);
}

TEST_F(SituationVehicles, ATowPairOfZerosIsSkippedAndOneOutsideEndsTheTows) {
  for (int i = 0; i < 5; ++i) vehicle_at(i, "launch", 0.1f * static_cast<float>(i), 0, 0);
  record_->tows[0] = {0, 0};
  record_->tows[1] = {2, 3};
  record_->tows[2] = {1, 7};
  record_->tows[3] = {3, 4};  // after the end
  apply();
  ASSERT_EQ(s().vehicle_count, 5);
  EXPECT_EQ(at(0).tow_element->attached_element, nullptr);
  EXPECT_EQ(at(2).tow_element->attached_element, at(3).hook_element);
  EXPECT_EQ(at(1).tow_element->attached_element, nullptr);
  EXPECT_EQ(at(3).tow_element->attached_element, nullptr);
}

TEST_F(SituationVehicles, TheLiveSceneIsWrittenAndReadBackWithItsVehicles) {
  vehicle_at(0, "launch", 0.1f, 0.2f, 0, 0.5f);
  vehicle_at(1, "sloop", 0.3f, 0.4f, 0);
  vehicle_at(2, "trainer", 0.5f, 0.6f, 300, 2);
  record_->own_index = 0;
  record_->vehicle_rpm[0] = 0.8f;
  record_->vehicle_fuel[0] = 1200;
  record_->vehicle_other_flags[0] = 1 | 2;
  record_->vehicle_light_flags[0] = 1 | 16;
  record_->vehicle_auto_flags[1] = 2;
  record_->vehicle_apheading[1] = 1.25f;
  record_->vehicle_reefb[1] = 0.5f;
  record_->waypoint_count[1] = 1;
  record_->vehicle_waypoint[1][0] = {0.7f, 0.8f, 0};
  record_->tows[0] = {0, 1};
  apply();
  ASSERT_EQ(s().vehicle_count, 3);

  const std::string text = s().situation_text(nullptr);
  auto back = std::make_unique<situation>();
  back->read_text("situations\\Back.txt", text, g_scene_proxie);
  ASSERT_EQ(back->vehicle_count, 3) << text;
  EXPECT_STREQ(back->vehicle_name[2], "trainer");
  EXPECT_EQ(back->own_index, 0);
  EXPECT_NEAR(back->vehicle_east[1], 0.3f, 1e-5);
  EXPECT_NEAR(back->vehicle_alt[2], 300, 0.01);
  EXPECT_NEAR(back->vehicle_beta[2], 2, 0.01);
  EXPECT_NEAR(back->vehicle_rpm[0], 0.8f, 0.01);
  EXPECT_NEAR(back->vehicle_fuel[0], at(0).fuel, 0.01);
  EXPECT_EQ(back->vehicle_other_flags[0], 1 | 2 | 4);  // towing: its cable is out
  EXPECT_EQ(back->vehicle_light_flags[0] & (1 | 16), 1 | 16);
  EXPECT_EQ(back->vehicle_auto_flags[1], 2);
  EXPECT_NEAR(back->vehicle_apheading[1], 1.25f, 0.01);
  EXPECT_NEAR(back->vehicle_reefb[1], 0.5f, 0.01);
  EXPECT_EQ(back->waypoint_count[1], 1);
  EXPECT_NEAR(back->vehicle_waypoint[1][0].y, 0.8f, 1e-5);
  EXPECT_EQ(back->tows[0].tow_index, 0);
  EXPECT_EQ(back->tows[0].index_tow, 1);

  // Applied again, the world is the same.
  s().apply_situation(nullptr, *back);
  ASSERT_EQ(s().vehicle_count, 3);
  EXPECT_EQ(at(0).tow_element->attached_element, at(1).hook_element);
  EXPECT_EQ(s().current_vehicle, &at(0));
  EXPECT_NEAR(at(2).mass_frame->get_y(), 300, 0.01);
  EXPECT_FLOAT_EQ(at(0).throttle, 0.8f);
}

// A situation's replay is loaded into its vehicle and stands where the file says (a position past
// its records on the last); a replay of another vehicle is refused with a line; the live scene
// writes the replay and its position back.
TEST_F(SituationVehicles, AVehiclesReplayResumesAtItsPositionAndIsWrittenBack) {
  std::string file("launch");
  file.resize(40, '\0');
  const auto count = [&file](std::int32_t n) {
    std::uint8_t b[4];
    platform::store_le_i32(b, n);
    file.append(reinterpret_cast<const char*>(b), 4);
  };
  count(3);
  for (int i = 0; i < 3; ++i) {
    replay_record rec;
    rec.time = 1000 + 200 * i;
    rec.position = {10.0f * i, 0, 0};
    std::uint8_t b[replay_record_bytes];
    encode_replay_record(rec, b);
    file.append(reinterpret_cast<const char*>(b), sizeof b);
  }
  count(0);
  count(0);
  tree.file("replays/run.rep", file);
  const char* path = "replays\\run.rep";
  vehicle_at(0, "launch", 0.1f, 0.2f, 0);
  vehicle_at(1, "launch", 0.3f, 0.2f, 0);
  vehicle_at(2, "sloop", 0.5f, 0.2f, 0);
  for (int i = 0; i < 3; ++i) std::snprintf(record_->vehicle_replay[i], sizeof record_->vehicle_replay[i], "%s", path);
  record_->vehicle_replay_pos[0] = 1;
  record_->vehicle_replay_pos[1] = 9;
  g_app.log_text.clear();
  apply();
  ASSERT_EQ(s().vehicle_count, 3);
  EXPECT_EQ(at(0).replay_count, 3);
  EXPECT_EQ(at(0).replay_playing, 1);
  EXPECT_EQ(at(0).replay_index, 1);
  EXPECT_EQ(at(1).replay_index, 2);
  EXPECT_EQ(at(2).replay_count, 0);
  EXPECT_NE(g_app.log_text.find("run.rep not loaded: it was recorded for another vehicle"), std::string::npos)
      << g_app.log_text;

  const std::string text = s().situation_text(nullptr);
  EXPECT_NE(text.find(std::string(path) + "\t[vehicle_replay]\r\n1\t[vehicle_replay_pos]"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(path) + "\t[vehicle_replay]\r\n2\t[vehicle_replay_pos]"), std::string::npos) << text;

  // A replay path longer than the file's 39 characters would be read back as another name: it is
  // left out, with a line.
  const std::string long_path = "replays\\" + std::string(40, 'a') + ".rep";
  std::snprintf(at(1).replay_file, sizeof at(1).replay_file, "%s", long_path.c_str());
  g_app.log_text.clear();
  const std::string again = s().situation_text(nullptr);
  EXPECT_EQ(again.find("2\t[vehicle_replay_pos]"), std::string::npos) << again;
  EXPECT_EQ(again.find("aaaa"), std::string::npos) << again;
  EXPECT_NE(again.find(std::string(path) + "\t[vehicle_replay]\r\n1\t[vehicle_replay_pos]"), std::string::npos);
  EXPECT_NE(g_app.log_text.find(long_path + " is longer than the situation file's 39 characters"), std::string::npos)
      << g_app.log_text;
}

// A situation's script is loaded into its vehicle and goes on from the command it had reached,
// with the engagement and verbal switch the passed commands set (nothing of them moves or
// sounds). The vehicle's step runs the script, and the live scene
// writes the script and its position back, unless the script holds no command.
TEST_F(SituationVehicles, AVehiclesScriptGoesOnFromItsPositionAndIsWrittenBack) {
  tree.file("scripts/chores.txt", "verbal on\nengage all\nhorn\ndoor on\nuntil time 1\nstay\ndone\n");
  vehicle_at(0, "launch", 0.1f, 0.2f, 0);
  vehicle_at(1, "launch", 0.3f, 0.2f, 0);
  vehicle_at(2, "launch", 0.5f, 0.2f, 0);
  for (int i = 0; i < 3; ++i)
    std::snprintf(record_->vehicle_script[i], sizeof record_->vehicle_script[i], "%s", i == 2 ? "gone.txt" : "chores.txt");
  record_->vehicle_script_pos[0] = 3;
  record_->vehicle_script_pos[2] = 2;
  apply();
  ASSERT_EQ(s().vehicle_count, 3);
  const script& a = *at(0).script_record;
  EXPECT_EQ(a.command_count, 7);
  EXPECT_EQ(a.current, 3);
  EXPECT_TRUE(a.verbal);
  EXPECT_TRUE(a.engage_on);
  EXPECT_EQ(at(0).horn_on, 0);
  EXPECT_EQ(at(1).script_record->current, 0);
  EXPECT_FALSE(at(1).script_record->verbal);
  // A script that cannot be read leaves the vehicle without one, and says so.
  EXPECT_EQ(at(2).script_record->command_count, 0);
  EXPECT_TRUE(logged("Script scripts\\gone.txt cannot be read")) << g_app.log_text;

  at(0).doors_open = 0;
  at(0).step();
  EXPECT_EQ(at(0).doors_open, 1);
  EXPECT_EQ(at(0).auto_pilot, 1);
  EXPECT_EQ(a.current, 4);

  const std::string text = s().situation_text(nullptr);
  EXPECT_NE(text.find("chores.txt\t[vehicle_script]\r\n4\t[vehicle_script_pos]"), std::string::npos) << text;
  EXPECT_NE(text.find("chores.txt\t[vehicle_script]\r\n0\t[vehicle_script_pos]"), std::string::npos) << text;
  EXPECT_EQ(text.find("gone.txt"), std::string::npos) << text;

  // A script that holds no command is not written.
  at(1).script_record->load_text("empty.txt", "// nothing to do\n");
  const std::string again = s().situation_text(nullptr);
  EXPECT_EQ(again.find("empty.txt"), std::string::npos) << again;
  EXPECT_NE(again.find("chores.txt\t[vehicle_script]\r\n4\t[vehicle_script_pos]"), std::string::npos) << again;
}

// A boat moored with its dock word and the place of a line that lies on the ground: applied, the
// line's anchor lies there (the line measured to it), the sails are furled, and the live scene
// writes the same word and place back; floating lines are placed again and not written.
TEST_F(SituationVehicles, AMooredVehicleWritesAndReadsBackItsWordAndItsLinesPlaces) {
  struct effects_link {
    frame** saved = g_scene_proxie.effects_group;
    explicit effects_link(frame** group) { g_scene_proxie.effects_group = group; }
    ~effects_link() { g_scene_proxie.effects_group = saved; }
  } link(&s().effects);
  vehicle_at(0, "launch", 0.1f, 0.2f, 0);
  record_->vehicle_dock_flags[0] = 15;
  record_->vehicle_docks_pos[0][1] = {3, -1, 8};
  apply();
  ASSERT_EQ(s().vehicle_count, 1);
  vehicle& v = at(0);
  EXPECT_EQ(v.dock_word, 15);
  EXPECT_TRUE(v.docked);
  for (int i = 0; i < 4; ++i) ASSERT_NE(v.dock_markers[i], nullptr) << i;
  const vec3 anchor = v.dock_markers[1]->get_position();
  const vec3 at_vehicle = v.mass_frame->get_position();
  EXPECT_NEAR(anchor.x - at_vehicle.x, 3, 1e-3);
  EXPECT_NEAR(anchor.y - at_vehicle.y, -1, 1e-3);
  EXPECT_NEAR(anchor.z - at_vehicle.z, 8, 1e-3);
  EXPECT_FALSE(v.dock_markers[1]->float_on_water);
  EXPECT_EQ(v.dock_markers[1]->parent, s().effects);
  ASSERT_NE(v.dock_cables[1], nullptr);
  EXPECT_NEAR(v.dock_cables[1]->cable_rest_length, length(anchor - v.dock_cables[1]->position), 1e-3);
  EXPECT_TRUE(v.dock_markers[0]->float_on_water);  // no place stored: it floats
  EXPECT_FLOAT_EQ(v.main_sail, 0);
  EXPECT_FLOAT_EQ(v.jib_sail, 0);

  const std::string text = s().situation_text(nullptr);
  auto back = std::make_unique<situation>();
  back->read_text("situations\\Back.txt", text, g_scene_proxie);
  EXPECT_EQ(back->vehicle_dock_flags[0], 15) << text;
  EXPECT_NEAR(back->vehicle_docks_pos[0][1].x, 3, 0.01);
  EXPECT_NEAR(back->vehicle_docks_pos[0][1].y, -1, 0.01);
  EXPECT_NEAR(back->vehicle_docks_pos[0][1].z, 8, 0.01);
  for (int i : {0, 2, 3}) EXPECT_EQ(length(back->vehicle_docks_pos[0][i]), 0) << i;
}


// The bundled situation with the bundled vehicles: the submarine moored at the pier and a second
// launch towing the sloop; the user starts in the launch's cockpit with its engine running; it
// settles afloat, the throttle carries it ahead along its heading and the helm turns it (the
// frame update on a clock the test moves, 60 frames a second).
TEST_F(SituationVehicles, TheBundledStartIsAboardTheRunningLaunchWhichDrives) {
  bundled_bay bay(s(), tree.root());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  ASSERT_EQ(s().vehicle_count, 11) << g_app.log_text;
  EXPECT_FALSE(logged("Failed to load")) << g_app.log_text;
  // Its gulls (one of them moved by the sample plug-in), fish and goat are animals of the objects
  // group, each with its model.
  int animals = 0;
  for (int i = 0; i < s().objects->child_count; ++i) {
    const frame* f = s().objects->children[static_cast<std::size_t>(i)];
    if (f && f->type == frame::type_animal) {
      ++animals;
      EXPECT_GT(f->child_count, 0) << f->name;
    }
  }
  EXPECT_EQ(animals, 5);
  // The submarine lies at the pier on four lines with their buoys; the second launch has the
  // sloop's bow eye on its tow line.
  const vehicle* sub = named("submarine");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->dock_word, 15);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(sub->dock_cables[i], nullptr) << i;
    ASSERT_NE(sub->dock_markers[i], nullptr) << i;
    EXPECT_EQ(sub->dock_markers[i]->parent, s().effects) << i;
    EXPECT_EQ(sub->dock_cables[i]->attached_frame, sub->dock_markers[i]) << i;
  }
  EXPECT_FALSE(sub->dock_markers[0]->float_on_water) << "the bow line's anchor lies on the pier";
  const vehicle* sloop = named("sloop");
  ASSERT_NE(sloop, nullptr);
  ASSERT_NE(sloop->hook_element, nullptr);
  const vehicle& tug = at(6);
  ASSERT_NE(tug.tow_element, nullptr);
  EXPECT_EQ(tug.tow_element->attached_element, sloop->hook_element);
  vehicle* launch = s().current_vehicle;
  ASSERT_NE(launch, nullptr);
  EXPECT_STREQ(launch->name, "launch");
  EXPECT_EQ(s().main_camera.parent, launch->view_frame);
  EXPECT_EQ(launch->engine_on, 1);

  const vec3 sub_at = sub->mass_frame->get_position();
  bay.run(300);  // 5 s to settle
  // The moored submarine settles on its lines and lies still.
  EXPECT_LT(length(sub->mass_frame->get_position() - sub_at), 3);
  EXPECT_LT(length(sub->velocity), 0.5f);
  const float water = g_scene_proxie.water_level - g_scene_proxie.origin_y;
  EXPECT_NEAR(launch->mass_frame->get_y(), water, 2) << "afloat";
  const vec3 start = launch->mass_frame->get_position();
  const float heading = launch->mass_frame->get_heading();
  for (int i = 0; i < 8; ++i) g_vehicle_operations.key_action(*launch, 36);  // throttle up
  EXPECT_GT(launch->throttle, 0.8f);
  bay.run(1200);  // 20 s
  const vec3 moved = launch->mass_frame->get_position() - start;
  const vec3 ahead{std::sin(heading), 0, std::cos(heading)};
  EXPECT_GT(dot(moved, ahead), 20) << moved.x << " " << moved.z;
  EXPECT_LT(std::fabs(cross(moved, ahead).y), 0.5f * dot(moved, ahead));
  const float before_turn = launch->mass_frame->get_heading();
  for (int i = 0; i < 10; ++i) g_vehicle_operations.key_action(*launch, 45);  // helm to port
  bay.run(600);
  const float turned = std::remainder(launch->mass_frame->get_heading() - before_turn, 6.2831853f);
  EXPECT_GT(std::fabs(turned), 0.2f) << turned;
}

// The launch's parts move in the running scene: the helm wheel and the rudder turn with the helm,
// the propeller spins faster with the throttle, the throttle lever follows it; the sloop beside it
// has trimmed its sheets to the wind; after the floating origin moves, the root element stands
// where the launch is.
TEST_F(SituationVehicles, TheBundledLaunchsHelmRudderAndPropellerMoveWithItsControls) {
  bundled_bay bay(s(), tree.root());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  vehicle* launch = s().current_vehicle;
  ASSERT_NE(launch, nullptr);
  ASSERT_STREQ(launch->name, "launch");
  const frame* rudder = launch->part_frames[4];
  const frame* prop = launch->part_frames[25];
  const frame* helm = launch->part_frames[22];
  const frame* lever = launch->part_frames[48];
  ASSERT_TRUE(rudder && prop && helm && lever) << "rudder.x and prop.x of parts.cfg, stwheel and thrott in the model";
  bay.run(60);
  EXPECT_NEAR(rudder->local.m[0][2], launch->part_rest[4].m[0][2], 1e-4f) << "the helm is centred";
  const float lever_before = lever->local.m[1][2];

  for (int i = 0; i < 10; ++i) g_vehicle_operations.key_action(*launch, 45);  // helm to port
  for (int i = 0; i < 4; ++i) g_vehicle_operations.key_action(*launch, 36);   // throttle up
  bay.run(120);
  // Rudder and helm turned from their rest (about y and z): a turn shows in the axis rows.
  EXPECT_GT(std::fabs(rudder->local.m[0][2] - launch->part_rest[4].m[0][2]), 0.05f);
  const mat4& helm_rest = launch->part_rest[22];
  float helm_moved = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) helm_moved = std::max(helm_moved, std::fabs(helm->local.m[r][c] - helm_rest.m[r][c]));
  EXPECT_GT(helm_moved, 0.05f);
  EXPECT_NE(lever->local.m[1][2], lever_before) << "the lever follows the throttle";
  // The propeller turns between two ticks.
  const mat4 spun = prop->local;
  bay.run(6);
  float prop_moved = 0;
  for (int c = 0; c < 2; ++c) prop_moved = std::max(prop_moved, std::fabs(prop->local.m[0][c] - spun.m[0][c]));
  EXPECT_GT(prop_moved, 1e-3f);

  // The sloop trims its own sheets to the wind: on the side away from it.
  vehicle* sloop = named("sloop");
  ASSERT_NE(sloop, nullptr);
  EXPECT_EQ(sloop->has_sails, 1);
  EXPECT_EQ(sloop->auto_sail, 1);
  EXPECT_NE(sloop->main_sail_angle, 0);
  EXPECT_LE(sloop->main_sail_angle * sloop->wind_angle, 0) << sloop->main_sail_angle << " " << sloop->wind_angle;
  EXPECT_NE(sloop->part_frames[101], nullptr) << "the main sail part";

  s().shift_origin(250, 0, -120);
  const vec3 root = launch->root_element->world.position();
  const vec3 body = launch->mass_frame->world.position();
  EXPECT_NEAR(root.x, body.x, 1e-3f);
  EXPECT_NEAR(root.z, body.z, 1e-3f);
}

// The launch's water effects in the running scene: lying at its stop throttle the hull wake is
// still and the propeller's wash barely stirs; under way the hull wake emits, the stern wake's
// flow runs astern of the hull, and the wash grows with the throttle and drifts astern with it.
TEST_F(SituationVehicles, TheBundledLaunchUnderWayLeavesAWakeAndAWashDrivenByItsThrottle) {
  bundled_bay bay(s(), tree.root());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  vehicle* launch = s().current_vehicle;
  ASSERT_NE(launch, nullptr);
  ASSERT_STREQ(launch->name, "launch");
  auto* hull = dynamic_cast<wake*>(launch->wake1);
  auto* stern = dynamic_cast<wake*>(launch->wake2);
  ASSERT_TRUE(hull && stern) << "the water effects' wakes";
  EXPECT_TRUE(stern->stern);
  smoke* wash = nullptr;
  for (int i = 0; i < launch->smoke_count; ++i)
    if (auto* sm = dynamic_cast<smoke*>(launch->smokes[i]); sm && sm->wash_drift) wash = sm;
  ASSERT_NE(wash, nullptr) << "the propeller's wash";
  EXPECT_TRUE(wash->underwater);

  bay.run(300);  // 5 s at the stop throttle
  EXPECT_LT(launch->speed, 1);
  EXPECT_FALSE(hull->emitting) << "at rest";
  EXPECT_LT(length(stern->drift), 0.5f);
  const int wash_at_rest = wash->count;
  EXPECT_GT(launch->engine_on, 0);

  for (int i = 0; i < 8; ++i) g_vehicle_operations.key_action(*launch, 36);  // throttle up
  ASSERT_GT(launch->throttle, 0.8f);
  bay.run(900);  // 15 s
  EXPECT_GT(launch->speed, 1);
  EXPECT_TRUE(hull->emitting) << "under way";
  EXPECT_TRUE(stern->emitting);
  const vec3 ahead = launch->mass_frame->get_forward();
  const vec3 flow = stern->drift;
  EXPECT_GT(length(flow), 2);
  EXPECT_LT(dot(flow, ahead), -0.9f * length(flow)) << "astern: " << flow.x << " " << flow.z;
  EXPECT_GT(wash->count, wash_at_rest) << "the wash grows with the throttle";
  EXPECT_LT(dot(wash->eject_velocity, ahead), -0.9f * length(flow)) << "and drifts astern";
}

// The launch's bow spray in the running scene: none at rest; under way the water line places it
// at the stem and it throws live particles out to both sides of the hull.
TEST_F(SituationVehicles, TheBundledLaunchThrowsBowSprayUnderWayAndNoneAtRest) {
  bundled_bay bay(s(), tree.root());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  vehicle* launch = s().current_vehicle;
  ASSERT_NE(launch, nullptr);
  auto* spray = dynamic_cast<sprinkle*>(launch->sprinkle1);
  ASSERT_NE(spray, nullptr) << "the water effects' bow spray";
  EXPECT_EQ(spray->kind, sprinkle_kind::bow_spray);
  EXPECT_GT(spray->size, 0);
  // The particles that show, to port and to starboard of the hull.
  auto live = [&](int& left, int& right) {
    left = right = 0;
    const vec3 across = launch->mass_frame->world.right(), at = launch->mass_frame->world.position();
    for (int i = 0; i < spray->count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (!(spray->life[k] > 0 && spray->radius[k] > 0)) continue;  // drawn with no size
      (dot(spray->position2[k] - at, across) < 0 ? left : right) += 1;
    }
  };

  // This scene draws nothing, so the spray is marked as seen each frame, as drawing it would.
  auto seen = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      spray->in_view = true;
      bay.run(1);
    }
  };

  int left = 0, right = 0;
  seen(300);  // 5 s at the stop throttle
  EXPECT_LT(launch->speed, 1);
  EXPECT_FALSE(spray->emitting);
  live(left, right);
  EXPECT_EQ(left + right, 0) << "no spray at rest";

  for (int i = 0; i < 8; ++i) g_vehicle_operations.key_action(*launch, 36);  // throttle up
  seen(900);  // 15 s
  ASSERT_GT(launch->speed, 2.5f);
  EXPECT_TRUE(spray->emitting);
  EXPECT_GT(spray->forward_offset, 0) << "at the stem, where the water line ends";
  EXPECT_FLOAT_EQ(spray->forward_offset, launch->waterline_length);
  auto* bow_wake = dynamic_cast<wake*>(launch->wake1);
  ASSERT_NE(bow_wake, nullptr);
  EXPECT_FLOAT_EQ(bow_wake->emit_offset, launch->waterline_length) << "the hull wake starts there too";
  EXPECT_GT(spray->fade_rate, 0);
  live(left, right);
  EXPECT_GT(left, 0) << "thrown to port";
  EXPECT_GT(right, 0) << "and to starboard";
}

// The launch crashing in the running scene: hard, it explodes at its place with the flash of the
// world's explosion burst and starts burning; in the water a lighter crash throws a splash burst.
// (How bursts fade and leave the effects group is the spawners' own test.)
TEST_F(SituationVehicles, TheBundledLaunchCrashingExplodesOrSplashesByItsSeverity) {
  bundled_bay bay(s(), tree.root());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  vehicle* launch = s().current_vehicle;
  ASSERT_NE(launch, nullptr);
  frame& effects = *s().effects;
  auto newest = [&](sprinkle_kind kind) -> sprinkle* {
    for (int i = effects.child_count - 1; i >= 0; --i)
      if (auto* b = dynamic_cast<sprinkle*>(effects.children[static_cast<std::size_t>(i)]); b && b->kind == kind) return b;
    return nullptr;
  };
  bay.run(60);
  ASSERT_NE(launch->in_water, 0);
  const int smokes_before = launch->smoke_frame->child_count;

  g_vehicle_operations.crash(*launch, 3);
  sprinkle* burst = newest(sprinkle_kind::smoke_burst);
  ASSERT_NE(burst, nullptr) << "the explosion in the effects group";
  EXPECT_NE(burst->flash, nullptr) << "with its flash";
  EXPECT_FLOAT_EQ(burst->energy, 25);
  EXPECT_EQ(burst->count, 255);
  EXPECT_LT(length(burst->get_position() - launch->mass_frame->get_position()), 1) << "at the launch";
  EXPECT_EQ(g_effect_spawners.current_object, burst);
  EXPECT_EQ(launch->smoke_frame->child_count, smokes_before + 1) << "and it burns";
  sound* bang = nullptr;
  for (int i = 0; i < burst->child_count && !bang; ++i)
    bang = dynamic_cast<sound*>(burst->children[static_cast<std::size_t>(i)]);
  ASSERT_NE(bang, nullptr) << "the explosion's sound rides on the burst";
  EXPECT_FLOAT_EQ(bang->local_radius, 5 * burst->energy) << "heard in proportion to its size";
  EXPECT_FALSE(bang->looping);

  g_vehicle_operations.reset_physics(*launch);
  bay.run(60);
  ASSERT_NE(launch->in_water, 0);
  g_vehicle_operations.crash(*launch, 1.5f);
  sprinkle* splash = newest(sprinkle_kind::splash);
  ASSERT_NE(splash, nullptr) << "a splash burst in the water";
  EXPECT_FLOAT_EQ(splash->spread.y, 0.7f);
  EXPECT_EQ(splash->intensity, sprinkle::start_intensity);
  EXPECT_EQ(g_effect_spawners.current_object, splash);
}

// The bundled patrol ship sails its recorded circuit of the bay in a loop: the frame update plays
// its replay at 5 m/s, on the records' places in the present world.
TEST_F(SituationVehicles, TheBundledShipSailsItsRecordedCircuit) {
  bundled_bay bay(s(), tree.root());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  const vehicle* ship = named("ship");
  ASSERT_NE(ship, nullptr) << g_app.log_text;
  ASSERT_EQ(ship->replay_playing, 1) << g_app.log_text;
  EXPECT_EQ(ship->replay_loop, 1);
  EXPECT_GT(ship->replay_count, 300);
  EXPECT_STREQ(ship->replay_file, "replays\\ship_circuit.rep");
  bay.run(60);
  const vec3 start = ship->mass_frame->get_position();
  bay.run(600);  // 10 s
  const vec3 now = ship->mass_frame->get_position();
  EXPECT_NEAR(length(now - start), 50, 5);
  // Between its current record and the next, in the present world frame.
  const vec3 origin{g_scene_proxie.origin_x, g_scene_proxie.origin_y, g_scene_proxie.origin_z};
  const int i = ship->replay_index;
  EXPECT_GE(i, 9);
  EXPECT_LT(length(now - (ship->replay[i].position - origin)), 6);
}

// The patrol ship's deck carries what is set down on it: a helicopter placed at rest over the
// landing circle of the ship lying in the bay stands on the deck (not on the water under the
// hull), and when the ship gets under way it goes along, keeping its place on the deck.
TEST_F(SituationVehicles, AHelicopterSetDownOnTheShipsDeckStandsOnItAndSailsWithIt) {
  bundled_bay bay(s(), tree.root());
  // The physics asks the world for decks: here this scene answers (the program links its own).
  s().link_deck_queries(g_scene_proxie);
  struct relink {
    ~relink() { g_scene.link_deck_queries(g_scene_proxie); }
  } relink_after;
  vehicle_at(0, "ship", -40.05f, 35.045f, 0, 0);
  record_->camera_east = -40.05f, record_->camera_north = 35.045f;  // the origin at the bay
  record_->vehicle_other_flags[0] = 1;  // the engine running
  apply();
  ASSERT_EQ(s().vehicle_count, 1) << g_app.log_text;
  vehicle& ship = at(0);
  ASSERT_STREQ(ship.name, "ship");
  ASSERT_EQ(ship.has_deck, 1);
  ASSERT_TRUE(ship.body_frame);
  bay.run(300);  // 5 s to settle afloat

  // The helicopter set down at rest 10 m abaft the ship's middle, as the program places a vehicle.
  ASSERT_TRUE(s().add_vehicle("helicopter")) << g_app.log_text;
  vehicle& heli = at(1);
  ASSERT_TRUE(heli.mass_frame && heli.root_element);
  vec3 over;
  ship.body_frame->local_to_world(over, vec3{0, 0, -10});  // the landing circle, in the hull's axes
  heli.mass_frame->set_position(over.x, 20, over.z);
  g_vehicle_operations.set_attitude(heli, 0, 0, 0, false);

  // The deck's height under the helicopter, as the physics asks for it while the helicopter steps.
  auto deck_under = [&] {
    const int stepping = g_scene_proxie.stepping_vehicle;
    g_scene_proxie.stepping_vehicle = 1;
    float height = -1e9f;
    const vec3 at = heli.mass_frame->get_position();
    const bool found = s().find_deck_under(at.x, at.z, height);
    g_scene_proxie.stepping_vehicle = stepping;
    return found ? height : -1e9f;
  };
  // The helicopter's place in the ship's own axes.
  auto on_ship = [&] {
    vec3 p = heli.mass_frame->get_position();
    ship.body_frame->world_to_local(p);
    return p;
  };
  const float water = g_scene_proxie.water_level - g_scene_proxie.origin_y;
  EXPECT_GT(deck_under(), water + 1) << "the deck stands above the water";
  EXPECT_NEAR(heli.mass_frame->get_y() + heli.main_gear_y, deck_under(), 0.05f) << "placed on its skids on the deck";

  bay.run(120);  // 2 s
  EXPECT_EQ(heli.on_deck, 1);
  EXPECT_FALSE(heli.root_element->broken);
  EXPECT_NEAR(heli.mass_frame->get_y() + heli.main_gear_y, deck_under(), 0.3f) << "standing on the deck";
  EXPECT_LT(std::fabs(heli.velocity.y), 0.3f);
  const vec3 place = on_ship();
  const vec3 ship_at = ship.mass_frame->get_position();

  for (int i = 0; i < 8; ++i) g_vehicle_operations.key_action(ship, 36);  // throttle up
  ASSERT_GT(ship.throttle, 0.8f);
  bay.run(1200);  // 20 s
  const vec3 moved = ship.mass_frame->get_position() - ship_at;
  EXPECT_GT(length(vec3{moved.x, 0, moved.z}), 15) << "the ship is under way";
  EXPECT_GT(ship.speed, 1);
  const vec3 now = on_ship();
  EXPECT_LT(length(vec3{now.x - place.x, 0, now.z - place.z}), 1) << "the helicopter keeps its place on the deck";
  EXPECT_NEAR(heli.mass_frame->get_y() + heli.main_gear_y, deck_under(), 0.3f);
  EXPECT_NEAR(length(heli.velocity), ship.speed, 0.5f) << "it moves with the ship";
}

// The bundled jet circles the island on its automatic pilot. Each exhaust flame is sized by the
// throttle and feeds its own trail, which streams out behind the jet; with the throttle closed
// the flames shrink and the trails' new sections narrow with them.
TEST_F(SituationVehicles, TheBundledJetsExhaustsGlowWithItsThrottleAndStreamTheirTrails) {
  bundled_bay bay(s(), tree.root());
  s().apply_situation("situations\\Kestrel Bay.txt", *record_);
  vehicle* jet = named("jet");
  ASSERT_NE(jet, nullptr) << g_app.log_text;
  ASSERT_EQ(jet->flame_count, 2);
  std::array<flame*, 2> flames{};
  for (int i = 0; i < 2; ++i) {
    flames[i] = dynamic_cast<flame*>(jet->flames[i]);
    ASSERT_NE(flames[i], nullptr) << i;
    ASSERT_NE(flames[i]->live_trail(), nullptr) << "flames.cfg asks for a trail";
    EXPECT_LE(flames[i]->wavelength, 1) << "hot enough to lay it";
  }
  EXPECT_EQ(jet->trail_count, 2) << "the wing-tip trails of trails.cfg";
  EXPECT_EQ(jet->engine_on, 1);
  EXPECT_EQ(jet->auto_pilot, 1);

  bay.run(1500);  // 25 s
  // Flying its circuit: from mark to mark of its script near the pilot's altitude, at speed, the
  // engine driven by the pilot.
  EXPECT_GE(jet->script_record->current, 3);
  EXPECT_NEAR(jet->altitude, 600, 150);
  EXPECT_GT(jet->speed, 80);
  EXPECT_GT(jet->throttle, 0.2f);
  const vec3 ahead = jet->mass_frame->get_forward();
  for (flame* f : flames) {
    EXPECT_NEAR(f->scale_x, jet->throttle * f->diameter, 0.05f * f->diameter);
    EXPECT_FLOAT_EQ(f->scale_z, 4 * f->scale_x);
    const trail& t = *f->live_trail();
    // The head section is as wide as the flame; the section laid 5 s ago (20 shifts) lies far
    // behind the jet.
    const vec3 head{0.5f * (t.vertices[0].x + t.vertices[1].x), 0.5f * (t.vertices[0].y + t.vertices[1].y),
                    0.5f * (t.vertices[0].z + t.vertices[1].z)};
    const vec3 old{0.5f * (t.vertices[40].x + t.vertices[41].x), 0.5f * (t.vertices[40].y + t.vertices[41].y),
                   0.5f * (t.vertices[40].z + t.vertices[41].z)};
    const vec3 edge{t.vertices[0].x - t.vertices[1].x, t.vertices[0].y - t.vertices[1].y,
                    t.vertices[0].z - t.vertices[1].z};
    EXPECT_NEAR(length(edge), 2 * 1.5f * f->scale_x, 0.05f);
    EXPECT_GT(length(head - old), 200) << "the trail streams out";
    EXPECT_LT(dot(old - head, ahead), 0) << "behind the jet";
    EXPECT_GT(t.level[0], 0);
  }

  // Its script finished and the pilot off, the throttle closed: the flames shrink to nothing.
  const float open_scale = flames[0]->scale_x;
  jet->script_record->current = jet->script_record->command_count;
  jet->auto_pilot = 0;
  for (int i = 0; i < 30; ++i) g_vehicle_operations.key_action(*jet, 35);  // throttle down
  ASSERT_LT(jet->throttle, 0.01f);
  bay.run(30);
  for (flame* f : flames) {
    EXPECT_LT(f->scale_x, 0.01f * f->diameter);
    EXPECT_LT(f->scale_x, open_scale);
    const trail& t = *f->live_trail();
    EXPECT_LT(std::fabs(t.vertices[0].x - t.vertices[1].x) + std::fabs(t.vertices[0].z - t.vertices[1].z), 0.05f);
  }
}

}  // namespace

