// The live scene as a situation file (the lines byte for byte, the camera keys by attachment,
// the vehicle blocks and tow links, whole-or-nothing writes, the picture beside it), a situation
// record made into the world, and the resume at the end of start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "platform/gfx/image.h"
#include "scene_graph/frame.h"
#include "scenery/animal.h"
#include "support/file_size_limit.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {


// What the situation code reads and writes of the world context and the application object.
struct world_copy {
  // Plain values, even for the wind speed and direction, which the world context hands out through
  // load(). A global that a new test changes must be added here and in both save() and restore(),
  // or its value leaks into the tests that run after it.
  float camera_east, camera_north, origin_x, origin_y, origin_z, time_of_day, date_value, fog_alt, fog_max, cloud_base,
      fog_air, fog_sea, water_level, tide_alt, tide_amp, wind_speed, wind_beta, wind_x, wind_z, current_x, current_z;
  int daylight_saving, sea_color[3];
  weather_values weather_target, weather_start;
  std::string status_text, situation_name, scenery_name;
  bool scenery_loaded, use_scenery_scan, resume_realtime, in_menu, idle, camera_upright, below_high_alt,
      below_objects_alt;
  int scenery_count;
  // Two rows of the scenery index are kept, which is enough because index_area() is called with 1
  // and 2. A test that fills a third row would leave it behind for later tests, so this size and
  // the loops to 2 below would have to grow with it.
  char names[2][scene_proxie::index_name_size];
  float left[2], right[2], lower[2], upper[2];
  std::function<void(float x, float z, float* east, float* north)> grid_to_geo_query;
  std::function<void(float latitude, float longitude)> fetch_web_weather;
  std::function<platform::civil_time()> local_clock;

  // Must run after the base fixture is set up and before the first change to a global, since
  // whatever it finds is what restore() puts back. The terrain, the sky and the camera are not
  // covered; TearDown() resets those by hand.
  void save() {
    const scene_proxie& w = g_scene_proxie;
    camera_east = w.camera_east, camera_north = w.camera_north;
    origin_x = w.origin_x, origin_y = w.origin_y, origin_z = w.origin_z;
    time_of_day = w.time_of_day, date_value = w.date_value, fog_alt = w.fog_alt, cloud_base = w.cloud_base;
    fog_max = w.fog_max;
    fog_air = w.fog_air, fog_sea = w.fog_sea, water_level = w.water_level, tide_alt = w.tide_alt;
    tide_amp = w.tide_amp, wind_speed = w.wind_speed, wind_beta = w.wind_beta, wind_x = w.wind_x, wind_z = w.wind_z;
    current_x = w.current_x, current_z = w.current_z, daylight_saving = w.daylight_saving;
    for (int i = 0; i < 3; ++i) sea_color[i] = w.sea_color[i];
    weather_target = w.weather_target, weather_start = w.weather_start;
    status_text = w.status_text, situation_name = w.situation_name, scenery_name = w.scenery_name;
    scenery_loaded = w.scenery_loaded;
    use_scenery_scan = g_app.use_scenery_scan, resume_realtime = g_app.resume_realtime, in_menu = g_app.in_menu;
    idle = g_app.idle, camera_upright = g_app.camera_upright;
    below_high_alt = g_app.below_high_alt, below_objects_alt = g_app.below_objects_alt;
    scenery_count = w.scenery_count;
    for (int i = 0; i < 2; ++i) {
      // Copies the whole fixed-size row, including whatever follows the terminating zero, so
      // restore() brings back the same bytes and need not care whether the row held a name.
      std::memcpy(names[i], w.scenery_names[i], sizeof names[i]);
      left[i] = w.scenery_left[i], right[i] = w.scenery_right[i], lower[i] = w.scenery_lower[i];
      upper[i] = w.scenery_upper[i];
    }
    // The callbacks are saved too, because the tests replace them with lambdas, one of which
    // refers to a local vector of its test body. Left in place, it would be called after that
    // vector is gone.
    grid_to_geo_query = w.grid_to_geo_query;
    fetch_web_weather = w.fetch_web_weather;
    local_clock = w.local_clock;
  }
  // The mirror of save(). The wind components are assigned directly and not worked out again with
  // set_wind(), so they return exactly as they were found, even if they did not agree with the
  // saved speed and direction.
  void restore() const {
    scene_proxie& w = g_scene_proxie;
    w.camera_east = camera_east, w.camera_north = camera_north;
    w.origin_x = origin_x, w.origin_y = origin_y, w.origin_z = origin_z;
    w.time_of_day = time_of_day, w.date_value = date_value, w.fog_alt = fog_alt, w.cloud_base = cloud_base;
    w.fog_max = fog_max;
    w.fog_air = fog_air, w.fog_sea = fog_sea, w.water_level = water_level, w.tide_alt = tide_alt;
    w.tide_amp = tide_amp, w.wind_speed = wind_speed, w.wind_beta = wind_beta, w.wind_x = wind_x, w.wind_z = wind_z;
    w.current_x = current_x, w.current_z = current_z, w.daylight_saving = daylight_saving;
    for (int i = 0; i < 3; ++i) w.sea_color[i] = sea_color[i];
    w.weather_target = weather_target, w.weather_start = weather_start;
    w.status_text = status_text, w.situation_name = situation_name, w.scenery_name = scenery_name;
    w.scenery_loaded = scenery_loaded;
    g_app.use_scenery_scan = use_scenery_scan, g_app.resume_realtime = resume_realtime, g_app.in_menu = in_menu;
    g_app.idle = idle, g_app.camera_upright = camera_upright;
    g_app.below_high_alt = below_high_alt, g_app.below_objects_alt = below_objects_alt;
    w.scenery_count = scenery_count;
    for (int i = 0; i < 2; ++i) {
      std::memcpy(w.scenery_names[i], names[i], sizeof names[i]);
      w.scenery_left[i] = left[i], w.scenery_right[i] = right[i], w.scenery_lower[i] = lower[i];
      w.scenery_upper[i] = upper[i];
    }
    w.grid_to_geo_query = grid_to_geo_query;
    w.fetch_web_weather = fetch_web_weather;
    w.local_clock = local_clock;
  }
};

// Base of the fixtures below. It starts a test from a fixed, empty world with no scenery, no
// vehicles and the origin at zero, and returns the globals to their former values afterwards.
class scene_situation_test : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    // Both copies are taken before the first assignment below. Moved further down, they would
    // record the test's own values and TearDown() would make those permanent.
    saved_.save();
    saved_ops_ = g_vehicle_operations;
    scene_proxie& w = g_scene_proxie;
    g_app.in_menu = g_app.idle = false;
    w.scenery_loaded = false;
    w.scenery_name.clear();
    w.situation_name.clear();
    w.scenery_count = 0;
    // With the origin at zero a local position is also a grid position, so the camera's height of
    // 25 set below appears as 25.00 in the file, and a vehicle at x 1500 lies at 1.5 east.
    w.origin_x = w.origin_y = w.origin_z = 0;
    // Grid metres are thousandths of a degree here, so positions are easy to read.
    w.grid_to_geo_query = [](float x, float z, float* east, float* north) {
      *east = x / 1000;
      *north = z / 1000;
    };
    s().reset_frame_lists(true);
    s().main_camera.set_position(0, 25, 0);
    // The heading and pitch come out as [camera_beta] 1.25 and [camera_alfa] -0.50 in
    // free_camera_text. They are set here and not in set_world(), so a change here also breaks the
    // byte comparisons.
    s().main_camera.look_heading = 1.25f;
    s().main_camera.look_pitch = -0.5f;
    // The writer tests set cloud cover and rain through these two objects, so they must exist
    // before set_world() runs. The fixture keeps no pointer of its own; TearDown() hands the
    // clean-up to sky.release().
    s().sky.clouds = new clouds;
    s().sky.drop_layer = new rain;
  }
  // Runs after the test body has returned, when vehicles that were locals of the body are already
  // destroyed. The table entries are therefore just overwritten and must not be followed here.
  void TearDown() override {
    s().main_camera.detach();
    s().current_vehicle = nullptr;
    s().vehicle_count = 0;
    s().vehicles.fill(nullptr);
    s().sky.release();
    // The terrain values are put back as constants because world_copy does not hold them. They
    // equal what set_world() assigns, so a test that skips set_world() still meets the same sea.
    s().terrain.wave_height = 1;
    s().terrain.bump = 1;
    s().terrain.swelling = 0.5f;
    s().main_camera.look_heading = s().main_camera.look_pitch = 0;
    // One test installs a saved_state function that captures its locals by reference, so the
    // operations must be put back before any later test can reach them.
    g_vehicle_operations = saved_ops_;
    saved_.restore();
    scene_test::TearDown();
  }

  // A known world: 1.5 E, 2.25 N, 25 m, every weather and sea value off its default.
  void set_world() {
    // The numbers are chosen to survive the file's rounding, mostly to two decimals, and to differ
    // where two keys could be swapped. free_camera_text spells out the result, so the two must be
    // changed together.
    scene_proxie& w = g_scene_proxie;
    w.camera_east = 1.5f;
    w.camera_north = 2.25f;
    w.time_of_day = 9.5f;
    w.date_value = 400;
    w.daylight_saving = 1;
    w.fog_alt = 1000;
    w.cloud_base = 1200;
    s().sky.clouds->set_cover(0.3f);
    w.fog_air = 15000;
    // Speed comes first, then direction in radians. The file lists them the other way round: 4.00
    // as [wind_beta], then 6.00 as [wind_speed].
    w.set_wind(6, 4);
    // Components run from 0 to 255 here and from 0 to 1 in the file: 0, 128 and 255 become 0.00,
    // 0.50 and 1.00. The middle one does not survive the trip exactly, since 128 / 255 = 0.50196
    // is cut to two decimals.
    w.sea_color[0] = 0, w.sea_color[1] = 128, w.sea_color[2] = 255;
    w.fog_sea = 50;
    s().terrain.wave_height = 1;
    s().terrain.bump = 1;
    s().terrain.swelling = 0.5f;
    w.tide_alt = 0;
    w.tide_amp = 0.5f;
    s().sky.drop_layer->set_intensity(0.25f);
    s().sky.thunder = 0;
  }

  world_copy saved_;
  vehicle_operations saved_ops_;
};

// The expected file, value first, then a tab and the key in brackets, with CRLF line ends. Degrees
// have six decimals and most other numbers two. The @ line ends the keys and the description
// follows it. It combines the camera from SetUp() with the values from set_world(), and two tests
// compare against it, so a new key in the writer has to be added here in its place.
const char* const free_camera_text =
    "\r\n// Quelmar Situation File\r\n\r\n"
    "1.500000\t[camera_east]\r\n"
    "2.250000\t[camera_north]\r\n"
    "25.00\t[camera_alt]\r\n"
    "1.25\t[camera_beta]\r\n"
    "-0.50\t[camera_alfa]\r\n"
    "\r\n"
    "9.50\t[time_of_day]\r\n"
    "400.00\t[time_offset]\r\n"
    "1\t[daylight_saving]\r\n"
    "1000.00\t[fog_alt]\r\n"
    "1200.00\t[cloud_base]\r\n"
    "0.30\t[low_clouds]\r\n"
    "15000.00\t[fog_air]\r\n"
    "4.00\t[wind_beta]\r\n"
    "6.00\t[wind_speed]\r\n"
    "0.00\t[sea_r]\r\n"
    "0.50\t[sea_g]\r\n"
    "1.00\t[sea_b]\r\n"
    "50.00\t[fog_sea]\r\n"
    "1.00\t[wave_height]\r\n"
    "1.00\t[k_bump]\r\n"
    "0.50\t[k_swell]\r\n"
    "0.00\t[tide_alt]\r\n"
    "0.50\t[tide_amp]\r\n"
    "0.25\t[rain]\r\n"
    "0.00\t[hail]\r\n"
    "0.00\t[snow]\r\n"
    "0\t[thunder]\r\n"
    "@\r\n"
    "Saved in the global scenery\r\n"
    "\r\n";

// Rewrites the file with file sizes limited to 64 bytes, as a disk that fills would.
template <typename F>
void with_small_file_limit(F write) {
  // The limit is tied to this local object, which has to stay alive across the call. Once the
  // function returns, writes of full length go through again, and the failing-write test relies on
  // that for its second half.
  const file_size_limit limit(64);
  write();
}


// ---------------------------------------------------------------- writing

class SceneSituationWrite : public scene_situation_test {};

TEST_F(SceneSituationWrite, AFreeCameraWithoutSceneryWritesTheSceneKeysAndTheGlobalScenery) {
  set_world();
  tree.folder("situations");
  // The scene takes paths with backslashes while the test tree uses forward slashes; both name the
  // same file. A null description asks for the standard line about the scenery, and false leaves
  // out the picture.
  s().write_situation("situations\\# Last Position.txt", nullptr, false);
  EXPECT_EQ(tree.read("situations/# Last Position.txt"), free_camera_text);

  // The file reads back into the same world values.
  auto back = std::make_unique<situation>();
  ASSERT_TRUE(back->read("situations\\# Last Position.txt"));
  // Scenery numbers start at 1, so 0 stands for no scenery named in the file.
  EXPECT_EQ(back->scenery_index, 0);
  EXPECT_NEAR(back->camera_east, 1.5f, 1e-6);
  EXPECT_NEAR(back->camera_alt, 25, 1e-3);
  EXPECT_NEAR(back->camera_beta, 1.25f, 1e-3);
  EXPECT_EQ(back->sea_r, 0);
  // One less than the 128 that was written: the file holds 0.50, and 0.50 * 255 = 127.5 loses its
  // fraction. Expecting 128 here would be wrong even though the world was set to it.
  EXPECT_EQ(back->sea_g, 127);
  EXPECT_EQ(back->sea_b, 255);
  // Rain is a fraction in the file and a count out of 1024 in the record: 0.25 * 1024 = 256.
  EXPECT_EQ(back->rain_level, 256);
  EXPECT_NEAR(back->fog_sea, 50, 1e-3);
  EXPECT_FALSE(back->chase_view);
}

TEST_F(SceneSituationWrite, ALoadedSceneryIsNamedAndTheDescriptionReplacesTheSavedLine) {
  set_world();
  g_scene_proxie.scenery_loaded = true;
  g_scene_proxie.scenery_name = "kestrel_island";
  const std::string text = s().situation_text("Notes\nline two");
  // 62 is the exact length of the expected heading and scenery line, counting each CR, LF and tab
  // as one. Another scenery name in this test needs another length.
  EXPECT_EQ(text.substr(0, 62), "\r\n// Quelmar Situation File\r\n\r\nkestrel_island\t[scenery_name]\r\n");
  // Taking the text from the @ line to its end also proves that nothing follows the description.
  // The bare line feed inside it has to become CR LF like the other line ends.
  EXPECT_EQ(text.substr(text.find("@\r\n")), "@\r\nNotes\r\nline two\r\n");
  EXPECT_NE(s().situation_text(nullptr).find("@\r\nSaved in the kestrel_island scenery\r\n\r\n"), std::string::npos);
}

// The first three flags say how the scene is arranged, the last two which keys are expected. The
// view frame is looked at before the plain attachment, so a case with both set uses the frame.
struct camera_case {
  const char* name;
  bool vehicle, attached, view_frame;
  bool camera_pos, chase_dist;
};
// Lets googletest print the case by its name when a check fails. It is found by argument-dependent
// lookup, so it has to stay in the namespace of camera_case.
void PrintTo(const camera_case& c, std::ostream* os) { *os << c.name; }

class SceneSituationCamera : public scene_situation_test, public ::testing::WithParamInterface<camera_case> {};

TEST_P(SceneSituationCamera, TheCameraKeysFollowTheAttachment) {
  const camera_case& c = GetParam();
  vehicle v;
  std::snprintf(v.name, sizeof v.name, "%s", "Kestrel 22");
  frame& body = owned_mass_frame(v);
  if (c.vehicle) {
    s().vehicles[0] = &v;
    s().vehicle_count = 1;
    s().current_vehicle = &v;
  }
  frame* view = nullptr;
  if (c.view_frame) {
    // The cockpit: the camera at the origin of the eye's frame, 1.5 m up and 2 m aft.
    create_frame(&body, view, "view");
    // Same offset as in the plain attachment below, but carried by the view frame while the camera
    // sits at that frame's origin. Both cases expect the same [camera_pos] line, so the writer has
    // to give the place relative to the vehicle and not to the camera's direct parent, which would
    // yield zeros here.
    view->set_position(0.5f, 1.5f, -2);
    v.view_frame = view;
    view->attach(&s().main_camera);
    s().main_camera.reset_transform();
  } else if (c.attached) {
    body.attach(&s().main_camera);
    s().main_camera.set_position(0.5f, 1.5f, -2);
  }
  // Set in all four cases, so a missing [chase_dist] shows that the writer chose to leave it out
  // and not that there was no distance to write. The upright flag below serves the same way.
  s().main_camera.chase_distance = 12.5f;
  g_app.camera_upright = true;
  const std::string text = s().situation_text(nullptr);
  // The camera may hang on a frame of the local vehicle, which is destroyed when the body ends and
  // before TearDown() runs. It therefore has to come off here, once the text has been made.
  s().main_camera.detach();
  // Comparing the result of the search with the flag checks both directions: the line must be
  // present when the case expects it and absent when it does not.
  EXPECT_EQ(text.find("0.50\t1.50\t-2.00\t[camera_pos]\r\n1\t[camera_upright]\r\n") != std::string::npos,
            c.camera_pos)
      << text;
  EXPECT_EQ(text.find("[camera_upright]") != std::string::npos, c.camera_pos);
  EXPECT_EQ(text.find("12.500000\t[chase_dist]\r\n") != std::string::npos, c.chase_dist) << text;
}

// With a current vehicle, the attachment decides between the two keys: an attached camera saves
// its offset, a detached one its chase distance. Without a vehicle neither is written, although
// both values are set in the scene.
INSTANTIATE_TEST_SUITE_P(
    SceneSituationWrite, SceneSituationCamera,
    ::testing::Values(camera_case{"AttachedToTheVehicle", true, true, false, true, false},
                      camera_case{"InTheCockpitsViewFrame", true, true, true, true, false},
                      camera_case{"ChasingTheVehicle", true, false, false, false, true},
                      camera_case{"NoVehicle", false, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneSituationWrite, VehicleBlocksAndTowLinksFollowTheVehicleTable) {
  set_world();
  vehicle v[3];
  const char* names[3] = {"Tug", "Skiff", "Barge"};
  const vec3 places[3] = {{1000, 0, 2000}, {100, 2, -200}, {1500, 0, 2500}};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(v[i].name, sizeof v[i].name, "%s", names[i]);
    // x is east and z is north. With the fixture's conversion of a thousandth of a degree per
    // metre, the tug at (1000, 0, 2000) is written as 1.000000 east and 2.000000 north, and the
    // skiff's z of -200 as -0.200000.
    owned_mass_frame(v[i]).set_position(places[i].x, places[i].y, places[i].z);
    s().vehicles[static_cast<std::size_t>(i)] = &v[i];
  }
  v[0].velocity = {0, 0, 3};  // under way along its heading: the speed it is saved with
  v[1].speed = v[2].speed = 0;  // standing (a new record starts at 10)
  // The throttle is what the file calls [vehicle_rpm], so 0.5 comes out as 0.50.
  v[0].throttle = 0.5f;
  s().vehicle_count = 3;
  // Being the current vehicle earns the tug its [vehicle_own] line, and the reader turns that line
  // back into own_index 0.
  s().current_vehicle = &v[0];
  // Two distinct elements: the tug's cable holds the barge's hook.
  static const char cable_end = 0, skiff_hook = 0;
  // The addresses serve purely as identities. The objects behind them are chars and not elements,
  // so code that gets these pointers may compare them but must not look through them.
  const auto* held = reinterpret_cast<const element*>(&cable_end);
  // Stands in for the real vehicles' state and tells the three apart by address, so the writer has
  // to pass the vehicles of the table themselves and not copies. The lambda refers to locals of
  // this body, and TearDown() puts the former operations back.
  g_vehicle_operations.saved_state = [&](const vehicle& of, vehicle_saved_state& st) {
    if (&of == &v[0]) {
      st.fuel = 80;
      st.route = {{1.1f, 2.1f, 0}};
      st.next_waypoint = 1;
      st.dock_word = 3;
      // Two moorings are reported, but the expected text has a [vehicle_docks_pos] line for number
      // 1 and none for number 14. The number leads the line and becomes the second index when the
      // file is read back.
      st.moorings = {{1, {1, 2, 3}}, {14, {9, 9, 9}}};
      st.autopilot_on = true;
      st.autopilot_mode = 5;
      st.engine_running = st.light_master = st.cable_out = true;
      // Together with the master light switch above, the 8 is written as 9 in
      // [vehicle_light_flags].
      st.light_bits = 8;
      st.script = "tow.txt";
      st.script_pos = 4;
      // The tow link is found by matching pointers: the tug's cable holds the very address that
      // the barge reports as its hook, giving the pair 0 and 2 as places in the vehicle table. The
      // skiff's hook has another address and so gets no pair.
      st.cable_holds = held;
    } else if (&of == &v[1]) {
      st.hook = reinterpret_cast<const element*>(&skiff_hook);
    } else {
      st.broken = true;
      // The level is written as a whole number with its fraction dropped: 2.7 gives 2, where
      // rounding would give 3.
      st.sink_level = 2.7f;
      st.hook = held;
      st.replay = "barge run";
      st.replay_pos = 7;
    }
  };
  // The blocks follow the table's order, with the tow pairs after the last vehicle. Number lines
  // such as fuel and reefs appear even at zero, while route, docks, lights, script and replay
  // appear just for the vehicle that reports them.
  const std::string text = s().situation_text(nullptr);
  const std::size_t first = text.find("Tug\t[vehicle_name]");
  // Has to stop the test on failure, because substr() with npos as its start throws.
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.substr(first),
            "Tug\t[vehicle_name]\r\n"
            "1.000000\t[vehicle_east]\r\n"
            "2.000000\t[vehicle_north]\r\n"
            "0.00\t[vehicle_alt]\r\n"
            "0.00\t[vehicle_beta]\r\n"
            "3.00\t[vehicle_speed]\r\n"
            "0.50\t[vehicle_rpm]\r\n"
            "80.00\t[vehicle_fuel]\r\n"
            "0.00\t[vehicle_reefb]\r\n"
            "0.00\t[vehicle_reefs]\r\n"
            "0.00\t[vehicle_apspeed]\r\n"
            "0.00\t[vehicle_apheading]\r\n"
            "1\t[vehicle_own]\r\n"
            "1.100000\t2.100000\t0.000000\t[vehicle_waypoint]\r\n"
            "1\t[vehicle_next_waypoint]\r\n"
            "3\t[vehicle_dock_flags]\r\n"
            "1\t1.00\t2.00\t3.00\t[vehicle_docks_pos]\r\n"
            "5\t[vehicle_auto_flags]\r\n"
            "7\t[vehicle_other_flags]\r\n"
            "9\t[vehicle_light_flags]\r\n"
            "tow.txt\t[vehicle_script]\r\n"
            "4\t[vehicle_script_pos]\r\n"
            "\r\n"
            "Skiff\t[vehicle_name]\r\n"
            "0.100000\t[vehicle_east]\r\n"
            "-0.200000\t[vehicle_north]\r\n"
            "2.00\t[vehicle_alt]\r\n"
            "0.00\t[vehicle_beta]\r\n"
            "0.00\t[vehicle_speed]\r\n"
            "0.00\t[vehicle_rpm]\r\n"
            "0.00\t[vehicle_fuel]\r\n"
            "0.00\t[vehicle_reefb]\r\n"
            "0.00\t[vehicle_reefs]\r\n"
            "0.00\t[vehicle_apspeed]\r\n"
            "0.00\t[vehicle_apheading]\r\n"
            "0\t[vehicle_other_flags]\r\n"
            "\r\n"
            "Barge\t[vehicle_name]\r\n"
            "1.500000\t[vehicle_east]\r\n"
            "2.500000\t[vehicle_north]\r\n"
            "0.00\t[vehicle_alt]\r\n"
            "0.00\t[vehicle_beta]\r\n"
            "0.00\t[vehicle_speed]\r\n"
            "0.00\t[vehicle_rpm]\r\n"
            "0.00\t[vehicle_fuel]\r\n"
            "0.00\t[vehicle_reefb]\r\n"
            "0.00\t[vehicle_reefs]\r\n"
            "0.00\t[vehicle_apspeed]\r\n"
            "0.00\t[vehicle_apheading]\r\n"
            "2\t[vehicle_is_broken]\r\n"
            "0\t[vehicle_other_flags]\r\n"
            "barge run\t[vehicle_replay]\r\n"
            "7\t[vehicle_replay_pos]\r\n"
            "\r\n"
            "0\t[tow_index]\r\n"
            "2\t[index_tow]\r\n"
            "\r\n"
            "@\r\n"
            "Saved in the global scenery\r\n"
            "\r\n");
  // The reader takes the blocks back with the tow pair.
  auto back = std::make_unique<situation>();
  // Parses the text directly, with no file involved; the path passed along does not exist in the
  // test tree.
  back->read_text("situations\\t.txt", text, g_scene_proxie);
  ASSERT_EQ(back->vehicle_count, 3);
  EXPECT_EQ(back->own_index, 0);
  EXPECT_EQ(back->tows[0].tow_index, 0);
  EXPECT_EQ(back->tows[0].index_tow, 2);
  // Vehicle 0, mooring 1, third coordinate: the 3.00 of the docks line above.
  EXPECT_FLOAT_EQ(back->vehicle_docks_pos[0][1].z, 3);
  EXPECT_EQ(back->vehicle_light_flags[0], 9);
}

TEST_F(SceneSituationWrite, NothingIsWrittenInTheMenuOrWhileIdle) {
  tree.folder("situations");
  // With a device in place a picture could really be taken, so its absence below is the doing of
  // the flags and not of a missing screen.
  make_record_device(640, 480);
  // Raises one flag at a time, which shows that each blocks the write by itself. With both up
  // together, a writer that tests just one of them would still pass.
  for (bool* flag : {&g_app.in_menu, &g_app.idle}) {
    *flag = true;
    s().write_situation("situations\\# Last Position.txt", nullptr, true);
    *flag = false;
  }
  EXPECT_FALSE(tree.exists("situations/# Last Position.txt"));
  EXPECT_FALSE(tree.exists("situations/# Last Position.jpg"));
}

TEST_F(SceneSituationWrite, AWriteThatFailsLeavesTheLastPositionWholeAndIsLogged) {
  set_world();
  tree.file("situations/# Last Position.txt", "old\r\n");
  // The full text is far longer than 64 bytes, so this write breaks off partway. The old file
  // surviving it means that the new text must not go straight over the old one.
  with_small_file_limit([] { s().write_situation("situations\\# Last Position.txt", nullptr, false); });
  EXPECT_EQ(tree.read("situations/# Last Position.txt"), "old\r\n");
  EXPECT_TRUE(logged("Situation situations\\# Last Position.txt could not be written"));
  // The next write that can go through replaces it whole.
  s().write_situation("situations\\# Last Position.txt", nullptr, false);
  EXPECT_EQ(tree.read("situations/# Last Position.txt"), free_camera_text);
}

TEST_F(SceneSituationWrite, ThePictureIsHalfTheScreenAndIsCopiedOnlyWhereNoneExists) {
  set_world();
  tree.folder("situations");
  // Deliberately not a JPEG, so that even a copy that fails partway would show up in the
  // comparison at the end.
  tree.file("situations/Has Picture.jpg", "mine");
  make_record_device(640, 480);
  // Reads the file out of the test tree and decodes it for its size. The result is false when
  // decoding fails, so a text file or a cut-off picture does not count as a picture.
  auto decode = [this](const std::string& path, gfx::image_info& info) {
    const std::string bytes = tree.read(path);
    std::vector<std::uint32_t> argb;
    std::string error;
    return gfx::decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, argb, info, error);
  };

  // Names the situation applied last. The writer looks beside that file, and not beside the one
  // being saved, for a picture that may be missing.
  g_scene_proxie.situation_name = "situations\\No Picture.txt";
  s().write_situation("situations\\# Last Position.txt", nullptr, true);
  gfx::image_info info;
  ASSERT_TRUE(decode("situations/# Last Position.jpg", info));
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  ASSERT_TRUE(decode("situations/No Picture.jpg", info)) << "copied beside the situation applied last";
  // Equal bytes mean that the file was copied and not encoded a second time.
  EXPECT_EQ(tree.read("situations/No Picture.jpg"), tree.read("situations/# Last Position.jpg"));

  g_scene_proxie.situation_name = "situations\\Has Picture.txt";
  s().write_situation("situations\\Saved.txt", "notes", true);
  EXPECT_TRUE(tree.exists("situations/Saved.jpg"));
  EXPECT_EQ(tree.read("situations/Has Picture.jpg"), "mine");
  // No partial copy may be left lying beside a picture that was kept.
  EXPECT_FALSE(tree.exists("situations/Has Picture.jpg.part"));
}

// ---------------------------------------------------------------- applying

class ApplySituation : public scene_situation_test {
 protected:
  void SetUp() override {
    scene_situation_test::SetUp();
    // With the scan off, the scenery named in the record counts. Tests that want the scan switch
    // it on themselves; world_copy puts the user's setting back.
    g_app.use_scenery_scan = false;
    // Degrees are taken for grid metres, so the camera's place is easy to follow.
    s().geo_to_grid = [](float east, float north, float& x, float& z) {
      x = east;
      z = north;
    };
    // A new record has its fields unset, and unset fields leave the world alone, so a test fills
    // in just the values it is about.
    record = std::make_unique<situation>();
  }
  void TearDown() override {
    // The conversion belongs to the scene and is not part of world_copy, so the terrain's own
    // conversion is installed again by hand before the base fixture takes the rest down.
    s().geo_to_grid = [this](float east, float north, float& x, float& z) {
      s().terrain.geo_to_grid(east, north, &x, &z);
    };
    scene_situation_test::TearDown();
  }
  // Scenery n (1-based) of the index: the folder `name`, one square degree from (west, 0).
  void index_area(int n, const char* name, float west) {
    // n has to be 1 or 2, because it picks row n - 1 and world_copy saves just two rows. The box
    // runs from west to west + 1 and from 0 to 1 north.
    scene_proxie& w = g_scene_proxie;
    tree.folder(std::string("scenery/") + name);
    std::snprintf(w.scenery_names[n - 1], scene_proxie::index_name_size, "%s", name);
    w.scenery_left[n - 1] = west;
    w.scenery_right[n - 1] = west + 1;
    w.scenery_lower[n - 1] = 0;
    w.scenery_upper[n - 1] = 1;
    // Keeps the larger count, so the areas can be entered in either order.
    w.scenery_count = std::max(w.scenery_count, n);
  }
  std::unique_ptr<situation> record;
};

struct wind_case {
  const char* name;
  bool speed_given, direction_given;
};
void PrintTo(const wind_case& c, std::ostream* os) { *os << c.name; }

class ApplySituationWind : public ApplySituation, public ::testing::WithParamInterface<wind_case> {};

TEST_P(ApplySituationWind, TheWindNeedsBothItsFields) {
  const wind_case& c = GetParam();
  // A known wind that differs from the record's in both values, so a half-applied wind of speed 8
  // with direction 1 would be noticed.
  g_scene_proxie.set_wind(3, 1);
  if (c.speed_given) record->wind_speed = 8;
  if (c.direction_given) record->wind_beta = 2;
  // A null path applies the record as it stands, without reading a file.
  s().apply_situation(nullptr, *record);
  const scene_proxie& w = g_scene_proxie;
  const bool both = c.speed_given && c.direction_given;
  EXPECT_FLOAT_EQ(w.wind_speed, both ? 8.0f : 3.0f);
  EXPECT_FLOAT_EQ(w.wind_beta, both ? 2.0f : 1.0f);
  // The components follow speed and direction as sine for x and cosine for z. Checking them as
  // well catches code that sets the two numbers and forgets the vector.
  EXPECT_NEAR(w.wind_x, both ? 8 * std::sin(2.0f) : 3 * std::sin(1.0f), 1e-5);
  EXPECT_NEAR(w.wind_z, both ? 8 * std::cos(2.0f) : 3 * std::cos(1.0f), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(ApplySituation, ApplySituationWind,
                         ::testing::Values(wind_case{"SpeedOnly", true, false}, wind_case{"DirectionOnly", false, true},
                                           wind_case{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct bump_case {
  const char* name;
  float wave_height, wind_speed, k_bump;
  float bump;
};
void PrintTo(const bump_case& c, std::ostream* os) { *os << c.name; }

class ApplySituationWaves : public ApplySituation, public ::testing::WithParamInterface<bump_case> {};

TEST_P(ApplySituationWaves, AGivenWaveHeightSetsTheBumpFromTheWind) {
  const bump_case& c = GetParam();
  // Unlike any wave height in the cases, so the last check can tell an untouched sea from one that
  // was set to 1.
  s().terrain.wave_height = 3;
  record->wave_height = c.wave_height;
  // No direction is given, so by the rule of the wind test the world's own wind stays as it is.
  // The bump still has to follow the speed in the record.
  record->wind_speed = c.wind_speed;
  record->k_bump = c.k_bump;
  s().apply_situation(nullptr, *record);
  EXPECT_FLOAT_EQ(s().terrain.bump, c.bump);
  EXPECT_FLOAT_EQ(s().terrain.wave_height, situation::is_set(c.wave_height) ? c.wave_height : 3.0f);
}

// A given wave height overrules k_bump: the bump is the wind speed over 20, held to 1. So 5 gives
// 0.25 and 30 gives 1, and an unset wind gives 1 too. Without a wave height, k_bump's 0.8 is taken
// as it is.
INSTANTIATE_TEST_SUITE_P(
    ApplySituation, ApplySituationWaves,
    ::testing::Values(bump_case{"FiveMetresASecond", 1, 5, 0.8f, 0.25f},
                      bump_case{"TwentyOrMore", 1, 30, 0.8f, 1.0f},
                      bump_case{"NoWindGiven", 1, situation::unset, 0.8f, 1.0f},
                      bump_case{"NoWaveHeightKeepsKBump", situation::unset, 5, 0.8f, 0.8f}),
    [](const auto& info) { return std::string(info.param.name); });

struct scan_case {
  const char* name;
  bool scan;
  int scenery_index;
  const char* loaded;
  float reef_west = 2;  // 0: the reef's box is the isle's
};
void PrintTo(const scan_case& c, std::ostream* os) { *os << c.name; }

class ApplySituationScenery : public ApplySituation, public ::testing::WithParamInterface<scan_case> {};

TEST_P(ApplySituationScenery, TheScanPicksTheSceneryByTheCamera) {
  const scan_case& c = GetParam();
  index_area(1, "isle", 0);
  index_area(2, "reef", c.reef_west);
  g_app.use_scenery_scan = c.scan;
  // (0.5, 0.5) lies inside the isle's box from 0 to 1. The reef covers it just in the cases that
  // move its western edge from 2 to 0.
  record->camera_east = 0.5f;
  record->camera_north = 0.5f;
  record->scenery_index = c.scenery_index;
  s().apply_situation(nullptr, *record);
  EXPECT_EQ(g_scene_proxie.scenery_name, c.loaded);
}

// With the scan on, the boxes around the camera decide, and the named scenery merely settles a
// tie; without a name the first of two equal boxes wins. With the scan off the name decides, and
// the camera is asked when the record names nothing.
INSTANTIATE_TEST_SUITE_P(ApplySituation, ApplySituationScenery,
                         ::testing::Values(scan_case{"ScanOnIgnoresTheNamedScenery", true, 2, "isle"},
                                           scan_case{"ScanOffTakesTheNamedScenery", false, 2, "reef"},
                                           scan_case{"NoSceneryNamedTakesTheCamera", false, 0, "isle"},
                                           scan_case{"ScanOnTheNamedOfTwoEqualBoxesWins", true, 2, "reef", 0},
                                           scan_case{"ScanOnTheFirstOfTwoEqualBoxesWithoutAName", true, 0, "isle", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplySituation, WithoutVehiclesTheCameraStaysFreeAtTheCameraPosition) {
  tree.file("situations/Bay.txt",
            "\r\n// Quelmar Situation File\r\n\r\n0.250000\t[camera_east]\r\n0.750000\t[camera_north]\r\n"
            "1234.50\t[camera_alt]\r\n0.40\t[camera_beta]\r\n-0.10\t[camera_alfa]\r\n@\r\n");
  // A value found nowhere in the file, so the last two checks show that the mouse view was brought
  // in line with the camera. Left at 3, it would disagree with the camera's own look angles.
  s().mouse.view_pitch = s().mouse.view_heading = 3;
  s().apply_situation("situations\\Bay.txt", *record);
  const scene_proxie& w = g_scene_proxie;
  EXPECT_EQ(w.situation_name, "situations\\Bay.txt");
  EXPECT_FALSE(s().main_camera.is_attached());
  EXPECT_EQ(s().current_vehicle, nullptr);
  EXPECT_FLOAT_EQ(w.camera_east, 0.25f);
  EXPECT_FLOAT_EQ(w.camera_north, 0.75f);
  // The scenery load may move the origin, so a local coordinate alone says nothing. The sum of the
  // local height and the origin's height is the altitude from the file.
  EXPECT_NEAR(s().main_camera.get_y() + w.origin_y, 1234.5f, 1e-3);
  // The scenery load put the camera at that place on the grid.
  EXPECT_NEAR(s().main_camera.get_x() + w.origin_x, 0.25f, 1e-5);
  EXPECT_NEAR(s().main_camera.get_z() + w.origin_z, 0.75f, 1e-5);
  EXPECT_FLOAT_EQ(s().main_camera.look_heading, 0.4f);
  EXPECT_FLOAT_EQ(s().main_camera.look_pitch, -0.1f);
  EXPECT_FLOAT_EQ(s().mouse.view_heading, 0.4f);
  EXPECT_FLOAT_EQ(s().mouse.view_pitch, -0.1f);
}

TEST_F(ApplySituation, AbsurdNumbersReachTheWorldHeldToTheirRanges) {
  tree.file("situations/Storm.txt",
            "\r\n// Quelmar Situation File\r\n\r\n0.250000\t[camera_east]\r\n0.750000\t[camera_north]\r\n"
            "-1.00\t[fog_air]\r\n99999.00\t[wave_height]\r\n800000.00\t[wind_speed]\r\n100000.00\t[wind_beta]\r\n"
            "500.00\t[time_of_day]\r\n99\t[thunder]\r\n-7.00\t[k_bump]\r\n@\r\n");
  s().apply_situation("situations\\Storm.txt", *record);
  const scene_proxie& w = g_scene_proxie;
  EXPECT_FLOAT_EQ(w.fog_air, 1);
  EXPECT_FLOAT_EQ(s().terrain.wave_height, 30);
  EXPECT_FLOAT_EQ(w.wind_speed.load(), 100);
  // The direction is wrapped and not cut off: it has to land from 0 up to, but not including, a
  // full turn of 2 pi.
  EXPECT_GE(w.wind_beta.load(), 0);
  EXPECT_LT(w.wind_beta.load(), 6.2831855f);
  // The hour wraps around the day: 500 - 20 * 24 = 20. Holding it to the end of the range would
  // give a different hour.
  EXPECT_FLOAT_EQ(w.time_of_day, 20);
  EXPECT_EQ(s().sky.thunder, 1);
  EXPECT_FLOAT_EQ(s().terrain.bump, 1);  // a wave height given: the bump follows the (held) wind
  EXPECT_TRUE(std::isfinite(s().terrain.actual_wave_height));
  // A value that was changed has to be reported with the file, the number found, the range and the
  // number taken.
  EXPECT_TRUE(logged("situations\\Storm.txt: the wave height 99999 is outside 0 to 30; 30 is taken"));
}

TEST_F(ApplySituation, AFileThatCannotBeReadLeavesTheSceneEmptyAndSaysSo) {
  // A marker value: it has to come through the failed read unchanged, while the objects group is
  // emptied all the same.
  g_scene_proxie.fog_air = 777;
  auto* old = new frame;
  // The test does not delete the frame itself; marked as owned, it is left to the objects group
  // that it joins.
  old->owned = true;
  s().objects->attach(old);
  s().apply_situation("situations\\Missing.txt", *record);
  EXPECT_EQ(s().objects->child_count, 0);
  EXPECT_FLOAT_EQ(g_scene_proxie.fog_air, 777);
  EXPECT_TRUE(logged("Situation situations\\Missing.txt cannot be read"));
}


// What a situation sets in the world.
struct world_state {
  // The 22 slots match the list in world_now() one for one. A value added there without raising
  // the size fails to compile, but a slot added here without a value would quietly compare as 0 on
  // both sides.
  float values[22];
  int ints[5];
  std::string scenery;
  // Compares the floats exactly, with no tolerance, because applying the same record twice has to
  // give the same results to the last bit.
  bool operator==(const world_state&) const = default;
};

// The height is taken with the origin added, so two worlds that differ just in where the origin
// lies count as equal in altitude.
world_state world_now(scene& sc) {
  const scene_proxie& w = g_scene_proxie;
  return {{w.camera_east, w.camera_north, sc.main_camera.get_y() + w.origin_y, sc.main_camera.look_pitch,
           sc.main_camera.look_heading, w.time_of_day, w.date_value, w.fog_alt, w.cloud_base, w.fog_air, w.fog_sea,
           w.water_level, w.tide_alt, w.tide_amp, w.wind_speed, w.wind_beta, w.current_x, w.current_z, sc.terrain.bump,
           sc.terrain.wave_height, sc.terrain.swelling, sc.sky.clouds->get_cover()},
          {w.sea_color[0], w.sea_color[1], w.sea_color[2], sc.sky.thunder, sc.sky.drop_layer->count},
          w.scenery_name};
}


TEST_F(ApplySituation, ANullPathTwiceBuildsTheSameWorldAndLeavesTheRecord) {
  index_area(1, "isle", 0);
  situation& r = *record;
  r.camera_east = 0.5f, r.camera_north = 0.25f, r.camera_alt = 40, r.camera_alfa = 0.1f, r.camera_beta = 2;
  r.time_of_day = 17.25f, r.time_offset = 200, r.daylight_saving = 2;
  r.fog_alt = 300, r.cloud_base = 900, r.low_clouds = 0.6f, r.fog_air = 8000, r.fog_sea = 20;
  r.sea_r = 10, r.sea_g = 300, r.sea_b = 200;
  r.water_level = 0.5f, r.tide_alt = 0.25f, r.tide_amp = 1.5f;
  r.wind_speed = 10, r.wind_beta = 1, r.current_speed = 2, r.current_dir = 3.927f;
  r.wave_height = 2, r.k_bump = 0.3f, r.k_swell = 0.7f;
  r.rain_level = 512, r.thunder_level = 1;
  // Keeps the raw bytes of the record, so the comparison after both applies notices a change to
  // any field without naming them. Values held to a range, such as the sea_g of 300, must
  // therefore be corrected on the way to the world and not in the record.
  std::vector<unsigned char> before(sizeof(situation));
  std::memcpy(before.data(), static_cast<const void*>(&r), sizeof(situation));

  s().apply_situation(nullptr, r);
  const world_state first = world_now(s());
  // Anything the first apply left behind must not change the second.
  g_scene_proxie.fog_air = 1;
  s().sky.drop_layer->set_intensity(0);
  s().apply_situation(nullptr, r);
  EXPECT_TRUE(world_now(s()) == first);
  EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(&r), sizeof(situation)), 0);

  const scene_proxie& w = g_scene_proxie;
  EXPECT_EQ(first.scenery, "isle");
  EXPECT_EQ(w.daylight_saving, 2);
  EXPECT_EQ(w.sea_color[1], 255) << "an older file's component is kept within 0..255";
  EXPECT_NEAR(w.current_x, 2 * std::sin(3.927f), 1e-5);
  EXPECT_NEAR(w.current_z, 2 * std::cos(3.927f), 1e-5);
  EXPECT_FLOAT_EQ(s().terrain.swelling, 0.7f);
  // k_bump is 0.3, but a wave height is given, so the wind of 10 decides: 10 / 20 = 0.5.
  EXPECT_FLOAT_EQ(s().terrain.bump, 0.5f);
  EXPECT_EQ(s().sky.drop_layer->count, 512);
  EXPECT_EQ(s().sky.thunder, 1);
  EXPECT_FLOAT_EQ(s().sky.clouds->get_cover(), 0.6f);
  EXPECT_EQ(w.status_text, "");
}

TEST_F(ApplySituation, AnimalsThatCannotBeMadeAreLoggedAndTheRestArePlaced) {
  record->animal_count = 2;
  std::snprintf(record->animal_name[0], situation::name_size, "%s", "dolphin");
  std::snprintf(record->animal_name[1], situation::name_size, "%s", "kraken");
  // The scene's operations are not covered by world_copy, so the maker is kept here and put back
  // right after the apply, ahead of the ASSERT that could end the test early.
  const auto own_maker = s().situation_ops.load_animal;
  // A null result stands for an animal that cannot be made. The apply has to log it and go on with
  // the remaining names.
  s().situation_ops.load_animal = [](const char* name) -> frame* {
    if (std::string(name) != "dolphin") return nullptr;
    frame* f = new frame;
    f->owned = true;
    // Marks the frame as an animal for the writer check at the end, which expects to find it as an
    // [animal] line.
    f->type = frame::type_animal;
    f->set_name(name);
    return f;
  };
  s().apply_situation(nullptr, *record);
  s().situation_ops.load_animal = own_maker;
  ASSERT_EQ(s().objects->child_count, 1);
  EXPECT_EQ(s().objects->children[0]->name, "dolphin");
  EXPECT_TRUE(logged("Animal kraken could not be placed"));
  // The writer names the animals of the objects group.
  EXPECT_NE(s().situation_text(nullptr).find("\r\ndolphin\t[animal]\r\n@\r\n"), std::string::npos);
}

// The scene's own maker: each [animal] line becomes an animal of its type in the objects group;
// a name that would leave the animals folder is logged and its animal runs on the defaults.
TEST_F(ApplySituation, TheSituationsAnimalsAreRealAnimalsOfTheirTypes) {
  // Both numbers differ from what an unconfigured animal gets, as the rmax of 100 on the refused
  // one shows, so they prove that the file was read.
  tree.file("animals/gull/animal.cfg", "2 [scale] 30 [rmax]");
  record->animal_count = 2;
  std::snprintf(record->animal_name[0], situation::name_size, "%s", "gull");
  std::snprintf(record->animal_name[1], situation::name_size, "%s", "..\\x");
  s().apply_situation(nullptr, *record);
  ASSERT_EQ(s().objects->child_count, 2);
  const auto* gull = dynamic_cast<const animal*>(s().objects->children[0]);
  ASSERT_NE(gull, nullptr);
  EXPECT_EQ(gull->name, "gull");
  EXPECT_FLOAT_EQ(gull->config.rmax, 30);
  EXPECT_NEAR(gull->get_scale_x(), 2, 1e-5);
  const auto* refused = dynamic_cast<const animal*>(s().objects->children[1]);
  ASSERT_NE(refused, nullptr);
  EXPECT_FLOAT_EQ(refused->config.rmax, 100);
  EXPECT_TRUE(logged("Animal ..\\x: the name is not one folder"));
  EXPECT_NE(s().situation_text(nullptr).find("\r\ngull\t[animal]\r\n"), std::string::npos);
}

// A situation whose scenery is not installed: the log says so, and the scene's save (the last
// position too) keeps the name while no other scenery is loaded.
TEST_F(ApplySituation, ASceneryTheIndexLacksIsKeptByTheScenesSave) {
  // The index is empty, so the name cannot be found and no area contains the camera at 3.5 east,
  // 0.5 north. Nothing can be loaded in place of the lost scenery.
  tree.file("situations/Away.txt", "Lost Isle\t[scenery_name]\r\n3.5\t[camera_east]\r\n0.5\t[camera_north]\r\n");
  s().apply_situation("situations\\Away.txt");
  EXPECT_TRUE(logged("Situation situations\\Away.txt: the scenery Lost Isle is not in the scenery index"));
  EXPECT_FALSE(g_scene_proxie.scenery_loaded);
  s().write_situation(scene::last_position_file, nullptr, false);
  EXPECT_NE(tree.read("situations/# Last Position.txt").find("\r\nLost Isle\t[scenery_name]\r\n"), std::string::npos);
  // A situation of an installed scenery forgets it.
  s().apply_situation(nullptr, *record);
  // The blank record names no scenery, and applying it is enough to drop the name that was kept.
  EXPECT_EQ(s().situation_text(nullptr).find("Lost Isle"), std::string::npos);
  // g_situation is global and outlives the test, so it is emptied here to keep the next test from
  // starting with the situation applied above.
  g_situation.reset();
}

// The scene's writer refuses a file whose names would not read back: the old file stays.
TEST_F(ApplySituation, ANameThatWouldNotReadBackRefusesTheScenesSave) {
  set_world();
  tree.file("situations/# Last Position.txt", "old\r\n");
  vehicle v;
  // The @ sign begins the description part of a file, so a name that holds it is refused, and the
  // whole file with it. The single slash tried further down is accepted.
  std::snprintf(v.name, sizeof v.name, "%s", "Sea@Boat");
  owned_mass_frame(v);
  s().vehicles[0] = &v;
  s().vehicle_count = 1;
  s().write_situation(scene::last_position_file, nullptr, false);
  EXPECT_EQ(tree.read("situations/# Last Position.txt"), "old\r\n");
  EXPECT_TRUE(logged("Situation situations\\# Last Position.txt is not written: the name \"Sea@Boat\" holds"));
  std::snprintf(v.name, sizeof v.name, "%s", "Sea/Boat");
  s().write_situation(scene::last_position_file, nullptr, false);
  EXPECT_NE(tree.read("situations/# Last Position.txt").find("\r\nSea/Boat\t[vehicle_name]\r\n"), std::string::npos);
}

// ---------------------------------------------------------------- the resume at start-up

// What lies at "# Last Position.txt".
enum class last_position { none, usable, folder, empty, binary, no_camera };

// found and realtime are the inputs; applied is the file whose name the world must carry
// afterwards.
struct resume_case {
  const char* name;
  last_position found;
  bool realtime;
  const char* applied;
  const char* logged;  // the line that says why the last position was passed over; null: none
};
void PrintTo(const resume_case& c, std::ostream* os) { *os << c.name; }

class ApplySituationResume : public ApplySituation, public ::testing::WithParamInterface<resume_case> {};

TEST_P(ApplySituationResume, StartUpResumesTheLastPositionElseTheBundledSituation) {
  const resume_case& c = GetParam();
  // The bundled place is 0.1 east, 0.2 north and the usable last position 0.3 east, 0.4 north, so
  // the camera alone tells which of the two was applied.
  tree.file("situations/Kestrel Bay.txt", "0.100000\t[camera_east]\r\n0.200000\t[camera_north]\r\n");
  const char* last = "situations/# Last Position.txt";
  switch (c.found) {
    case last_position::none: break;
    case last_position::usable: tree.file(last, "0.300000\t[camera_east]\r\n0.400000\t[camera_north]\r\n"); break;
    case last_position::folder: tree.folder(last); break;
    case last_position::empty: tree.file(last, ""); break;
    // The length of 18 has to be given because the bytes include zeros; built from the literal
    // alone, the string would end at the first of them, after 8 bytes.
    case last_position::binary: tree.file(last, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18)); break;
    // East without north is no camera position. The file can be read and holds valid keys, but it
    // must be passed over as a whole: its hour of 12 must not show either.
    case last_position::no_camera: tree.file(last, "12.00\t[time_of_day]\r\n0.300000\t[camera_east]\r\n"); break;
  }
  g_app.resume_realtime = c.realtime;
  g_scene_proxie.local_clock = [] { return platform::civil_time{2026, 7, 1, 15, 30, 0}; };
  std::vector<std::pair<float, float>> fetched;
  g_scene_proxie.fetch_web_weather = [&](float latitude, float longitude) {
    fetched.emplace_back(latitude, longitude);
  };
  // No file that gets applied in these cases gives an hour, so 9 has to remain unless real time is
  // on; then the clock's 15:30 makes it 15.5.
  g_scene_proxie.time_of_day = 9;
  s().resume_last_position();
  const scene_proxie& w = g_scene_proxie;
  EXPECT_EQ(w.situation_name, c.applied);
  const bool resumed = c.found == last_position::usable;
  EXPECT_FLOAT_EQ(w.camera_east, resumed ? 0.3f : 0.1f);
  EXPECT_FLOAT_EQ(w.camera_north, resumed ? 0.4f : 0.2f);
  if (c.logged)
    EXPECT_TRUE(logged(std::string("Situation situations\\# Last Position.txt is not resumed (") + c.logged +
                       "); starting from situations\\Kestrel Bay.txt"))
        << g_app.log_text;
  else
    EXPECT_FALSE(logged("is not resumed")) << g_app.log_text;
  if (c.realtime) {
    EXPECT_FLOAT_EQ(w.time_of_day, 15.5f);
    // Exactly one request, also when a last position was passed over first. Latitude comes before
    // longitude, so the north value is the first of the pair, and the place is the one finally
    // applied.
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_FLOAT_EQ(fetched[0].first, w.camera_north);
    EXPECT_FLOAT_EQ(fetched[0].second, w.camera_east);
  } else {
    EXPECT_FLOAT_EQ(w.time_of_day, 9);
    EXPECT_TRUE(fetched.empty());
  }
  // What is saved next is the place the user is in, not 0 N 0 E.
  s().write_situation("situations\\Saved.txt", nullptr, false);
  std::unique_ptr<situation> saved = std::make_unique<situation>();
  ASSERT_TRUE(saved->read("situations\\Saved.txt"));
  EXPECT_FLOAT_EQ(saved->camera_east, resumed ? 0.3f : 0.1f);
  g_situation.reset();
}

constexpr const char* last_file = "situations\\# Last Position.txt";
constexpr const char* bundled_file = "situations\\Kestrel Bay.txt";
// A missing last position is passed over without a log line, while one that exists but cannot be
// used has to give its reason. The last case also turns real time on, so the clock and the weather
// are checked for the bundled start as well.
INSTANTIATE_TEST_SUITE_P(
    ApplySituation, ApplySituationResume,
    ::testing::Values(
        resume_case{"LastPosition", last_position::usable, false, last_file, nullptr},
        resume_case{"BundledWithoutALastPosition", last_position::none, false, bundled_file, nullptr},
        resume_case{"RealTimeTakesTheClockAndTheWeather", last_position::usable, true, last_file, nullptr},
        resume_case{"BundledForALastPositionThatIsAFolder", last_position::folder, false, bundled_file,
                    "it is a folder"},
        resume_case{"BundledForAnEmptyLastPosition", last_position::empty, false, bundled_file,
                    "it gives no camera position"},
        resume_case{"BundledForABinaryLastPosition", last_position::binary, false, bundled_file,
                    "it gives no camera position"},
        resume_case{"BundledForALastPositionWithoutItsCamera", last_position::no_camera, true, bundled_file,
                    "it gives no camera position"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
