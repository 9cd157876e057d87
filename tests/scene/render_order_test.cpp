// The frame's render on the record device: which branch runs, the order of its draws, what the
// passes change and put back, and what reaches the extra windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene_graph/frame.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// What a draw saw of the shared pass settings.
struct draw_seen {
  // The step's name as note() got it; the other fields are copied at that moment, so later changes
  // in the frame do not alter them.
  std::string what;
  float max_objects_dist;
  int render_pass;
  bool multisample;
};

// Runs the scene's real render with its draw steps and vehicle operations replaced by recorders,
// so that a frame leaves a list of names in place of a picture. SetUp saves the globals it touches
// and sets a plain view over water as the starting point; each test changes only what it is about,
// renders, and compares calls, seen or the device log. TearDown puts the globals back.
class SceneRenderOrder : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    make_record_device(640, 480);
    saved_steps_ = s().draw_steps;
    saved_ops_ = g_vehicle_operations;
    // TearDown reads these by index, so a flag added or moved here has to be added or moved there
    // too.
    saved_app_ = {g_app.in_menu,    g_app.night_vision, g_app.below_high_alt, g_app.view_reset_pending,
                  g_app.wireframe,  g_app.use_anti_aliasing, g_app.use_dense, g_app.show_panel};
    saved_can_antialias_ = g_app.can_antialias;
    saved_clear_ = g_app.clear_color;
    saved_fog_ = g_app.fog_color;
    saved_ambient_ = g_app.ambient_color;
    saved_light_ = g_app.above_water_light;
    scene_proxie& w = g_scene_proxie;
    // Restored by index as well, in this order.
    saved_world_ = {w.camera_above_water, w.shadows_on, w.below_shadow_altitude};
    saved_cloud_base_ = w.cloud_base;
    saved_altitude_ = w.camera_altitude;
    saved_dist_ = w.max_objects_dist;

    g_app.in_menu = g_app.night_vision = g_app.view_reset_pending = g_app.wireframe = g_app.show_panel = false;
    // A situation runs: the menu bar holds the GUI's root (a reset fits it to the view again).
    saved_root_ = g_gui.callback;
    saved_root_open_ = g_gui.open;
    g_gui.callback = g_gui.procs.menu_bar;
    // With this flag on, render takes the ground view; the GlobeView case turns it off to get the
    // globe.
    g_app.below_high_alt = true;
    g_app.use_dense = true;
    w.camera_above_water = true;
    w.shadows_on = w.below_shadow_altitude = false;
    // The camera at 100 lies well below the cloud base at 1000, so the starting point is the view
    // from under the clouds.
    w.cloud_base = 1000;
    w.camera_altitude = 100;
    s().sky.bolt_active = true;
    s().device_status = gfx::ok;
    s().lost_handled = false;
    s().reset_frame_lists(false);

    // The recorders outlive this function inside draw_steps. They keep the bare pointer, so the
    // names must be string literals, and they hold the fixture, so TearDown has to remove them.
    auto record = [this](const char* name) {
      return [this, name] { note(name); };
    };
    scene::render_draw_steps& st = s().draw_steps;
    st.atmosphere = record("atmosphere");
    st.globe = record("globe");
    st.sky = record("sky");
    st.sky_behind = record("sky behind");
    st.terrain_shaded = record("terrain shaded");
    st.terrain_tiles = record("terrain tiles");
    st.water_surface = record("water surface");
    st.bottom = record("bottom");
    st.clouds = record("clouds");
    st.rain = record("rain");
    st.hail = record("hail");
    st.snow = record("snow");
    st.bubbles = record("bubbles");
    st.lightning = record("lightning");
    st.light_shafts = record("light shafts");
    st.glow = record("glow");
    st.main_gui = record("gui");
    // Scene lists are noted by their own names, which is where "anchors", "objects" or "transps"
    // in the expected orders come from. A null list gets a name of its own and so shows up as a
    // mismatch.
    st.list = [this](frame* list) { note(list ? list->name : std::string("null list")); };
    st.window_gui = [this](gui_window& root) {
      // The window's number is the root's place in external_roots; the subtraction holds only for
      // an element of that array.
      std::size_t i = static_cast<std::size_t>(&root - g_gui.external_roots);
      // Read while the window is being drawn, as render may change the state again straight after.
      window_fill_modes.push_back(g_app.device->render_state(gfx::rs::fill_mode));
      window_roots.push_back(i);
    };

    auto vehicle_step = [this](const char* what) {
      return [this, what](vehicle& v) { note(std::string(what) + " " + v.name); };
    };
    // Written out because this operation takes a second argument, which the recorder ignores.
    g_vehicle_operations.render_body = [this](vehicle& v, bool) { note(std::string("body ") + v.name); };
    g_vehicle_operations.render_deck = vehicle_step("deck");
    g_vehicle_operations.render_model = vehicle_step("model");
    g_vehicle_operations.render = vehicle_step("render");
    g_vehicle_operations.render_viewed = vehicle_step("viewed");
    g_vehicle_operations.render_viewed_footprint = vehicle_step("footprint");

    // In table order: one outside, the one the camera sits in, one drawn with its deck first.
    std::strcpy(outside_.name, "A");
    std::strcpy(inside_.name, "B");
    inside_.cockpit_view = 1;
    std::strcpy(decked_.name, "C");
    // This makes C's body and deck come before the water surface in the ground view, while A's
    // body waits until after the runways.
    decked_.water_hidden = 1;
    // The table gets pointers to the fixture's own members, so it must be emptied before the
    // fixture goes.
    s().vehicles[0] = &outside_;
    s().vehicles[1] = &inside_;
    s().vehicles[2] = &decked_;
    s().vehicle_count = 3;
    // As the current vehicle, B is drawn through the footprint and viewed operations and never
    // appears as a body or a plain render.
    s().current_vehicle = &inside_;
  }

  void TearDown() override {
    g_gui.shut_down();
    g_gui.callback = saved_root_;
    // Shutting the root down closed it: a closed root takes no more clicks.
    g_gui.open = saved_root_open_;
    // Emptied before the base tears down, so that it does not come upon vehicles the scene does
    // not own.
    s().vehicles.fill(nullptr);
    s().vehicle_count = 0;
    s().current_vehicle = nullptr;
    s().sky.bolt_active = false;
    s().device_status = gfx::ok;
    s().lost_handled = false;
    // The recorders hold a pointer to this fixture and must not stay in the scene or in the
    // vehicle operations after it.
    s().draw_steps = saved_steps_;
    g_vehicle_operations = saved_ops_;
    g_app.in_menu = saved_app_[0];
    g_app.night_vision = saved_app_[1];
    g_app.below_high_alt = saved_app_[2];
    g_app.view_reset_pending = saved_app_[3];
    g_app.wireframe = saved_app_[4];
    g_app.use_anti_aliasing = saved_app_[5];
    g_app.use_dense = saved_app_[6];
    g_app.show_panel = saved_app_[7];
    g_app.can_antialias = saved_can_antialias_;
    g_app.clear_color = saved_clear_;
    g_app.fog_color = saved_fog_;
    g_app.ambient_color = saved_ambient_;
    g_app.above_water_light = saved_light_;
    // Not saved in SetUp: between frames the pass is the ordinary one.
    g_app.render_pass = draw_pass::ordinary;
    scene_proxie& w = g_scene_proxie;
    w.camera_above_water = saved_world_[0];
    w.shadows_on = saved_world_[1];
    w.below_shadow_altitude = saved_world_[2];
    w.cloud_base = saved_cloud_base_;
    w.camera_altitude = saved_altitude_;
    w.max_objects_dist = saved_dist_;
    // With the handles null, the next test starts with no extra window to present.
    for (platform::wnd* h : {&g_app.camera_window, &g_app.map_window, &g_app.radar_window, &g_app.attitude_window})
      *h = nullptr;
    scene_test::TearDown();
  }

  // The draw steps in order, with the draws handed to the renderer early ("submit") among them.
  void note(const std::string& what) {
    // Takes up the device log where the last call stopped, so a submit made since then lands in
    // calls just before this step. A submit after the frame's last step is not noted.
    const auto& log = record_app_test::device_log();
    for (; log_read_ < log.size(); ++log_read_)
      if (log[log_read_] == "submit") calls.push_back("submit");
    calls.push_back(what);
    // Sampling is read from the device, not from the application's flag, so it shows what the draw
    // would really get.
    seen.push_back({what, g_scene_proxie.max_objects_dist, g_app.render_pass,
                    g_app.device->render_state(gfx::rs::multisample_antialias) != 0});
  }

  // An extra window of this title.
  static platform::wnd open_window(const char* title) {
    auto proc = [](platform::wnd, std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t { return 0; };
    // The title serves as the class name too. A class stays registered after the test that made
    // it, so later tests must not register it again.
    if (!platform::window_class_registered(title)) platform::register_window_class(title, proc, 0);
    platform::wnd w = platform::create_window(title, title, 0, 0, 0, 320, 240);
    EXPECT_NE(w, nullptr) << title;
    return w;
  }
  // Opens the four extra windows under their titles.
  static void open_extra_windows() {
    g_app.camera_window = open_window("External Camera");
    g_app.map_window = open_window("External Map");
    g_app.radar_window = open_window("External Radar");
    g_app.attitude_window = open_window("Attitude Indicator");
  }

  // The device log's present lines, in order.
  static std::vector<std::string> presents() {
    std::vector<std::string> out;
    // The main window's line is "present" alone; an extra window's has its title after it.
    for (const std::string& line : record_app_test::device_log())
      if (line.rfind("present", 0) == 0) out.push_back(line);
    return out;
  }

  // Gives the first record of that name, or null if the step did not run. The pointer is into
  // seen, so another render or a clear makes it invalid.
  const draw_seen* find_seen(const std::string& what) const {
    for (const draw_seen& d : seen)
      if (d.what == what) return &d;
    return nullptr;
  }

  // Step names in order, with "submit" between them; seen has one entry for each step but none for
  // the submits.
  std::vector<std::string> calls;
  std::vector<draw_seen> seen;
  // One entry for each extra window drawn, in step with window_roots.
  std::vector<std::uint32_t> window_fill_modes;
  std::vector<std::size_t> window_roots;

 private:
  scene::render_draw_steps saved_steps_;
  vehicle_operations saved_ops_;
  // In the order of the list in SetUp.
  std::array<bool, 8> saved_app_{};
  std::array<bool, 3> saved_world_{};
  std::uint32_t saved_clear_ = 0, saved_fog_ = 0, saved_ambient_ = 0;
  bool saved_light_ = true, saved_can_antialias_ = false;
  float saved_cloud_base_ = 0, saved_altitude_ = 0, saved_dist_ = 0;
  gui_window_proc saved_root_ = nullptr;
  bool saved_root_open_ = true;
  vehicle outside_, inside_, decked_;
  // How much of the device log note() has already gone through.
  std::size_t log_read_ = 0;
};

// ---------------------------------------------------------------- branches and their order

struct branch_case {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Run after SetUp, so it states only how the case differs from the starting point there.
  std::function<void()> setup;
  // The whole frame, not a selection: a step too many, too few or out of place fails the case.
  std::vector<std::string> expected;
};
// GoogleTest finds this by its name and prints the case through it; without it, a failure would
// show the struct's raw bytes.
void PrintTo(const branch_case& c, std::ostream* os) { *os << c.name; }

class SceneRenderBranches : public SceneRenderOrder, public ::testing::WithParamInterface<branch_case> {};

TEST_P(SceneRenderBranches, DrawInTheirOrder) {
  GetParam().setup();
  s().render();
  EXPECT_EQ(calls, GetParam().expected);
}

// One case for each way through render. From under the clouds, they are drawn before the
// transparent lists, and rain, hail, snow and lightning follow; from their base upwards, the
// clouds come after those lists and the weather is left out. Under water, the bottom comes first
// and the bodies follow the lists. The menu and night vision draw the GUI alone, and a view switch
// draws nothing.
const branch_case branch_cases[] = {
    {"GlobeView",
     [] { g_app.below_high_alt = false; },
     {"atmosphere", "sky", "globe", "objects", "effects", "body A", "model A", "body C", "model C", "viewed B", "gui"}},
    {"GroundBelowTheClouds",
     [] {},
     {"footprint B", "terrain shaded", "body C", "deck C", "submit", "water surface", "submit", "sky behind", "anchors",
      "objects", "roads", "runways", "body A",
      "clouds", "transps", "effects", "rain", "hail", "snow", "lightning", "render A", "render C", "viewed B", "gui"}},
    {"GroundAtTheCloudBaseWithTiles",
     [] {
       // Exactly at the base, 1000 against 1000, already counts as above the clouds.
       g_scene_proxie.camera_altitude = g_scene_proxie.cloud_base;
       // Without the dense terrain, the tiles take the place of the shaded terrain; this is
       // independent of the altitude and merely shares the case.
       g_app.use_dense = false;
     },
     {"footprint B", "terrain tiles", "body C", "deck C", "submit", "water surface", "submit", "sky behind", "anchors",
      "objects", "roads", "runways", "body A",
      "transps", "effects", "clouds", "render A", "render C", "viewed B", "gui"}},
    {"UnderWater",
     [] { g_scene_proxie.camera_above_water = false; },
     {"bottom", "water surface", "anchors", "objects", "roads", "runways", "transps", "effects", "body A", "body C",
      "render A", "render C", "bubbles", "light shafts", "glow", "viewed B", "gui"}},
    {"Menu", [] { g_app.in_menu = true; }, {"gui"}},
    {"NightVision", [] { g_app.night_vision = true; }, {"gui"}},
    {"ViewSwitch", [] { g_app.view_reset_pending = true; }, {}},
};

INSTANTIATE_TEST_SUITE_P(SceneRenderOrder, SceneRenderBranches, ::testing::ValuesIn(branch_cases),
                         [](const ::testing::TestParamInfo<branch_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- passes

TEST_F(SceneRenderOrder, UnderWaterCausticsPassDrawsWithinOneKilometreAndPutsTheSettingBack) {
  g_scene_proxie.camera_above_water = false;
  // Well above the pass's limit, so that a drop to 1000 and the return to 5000 can both be seen.
  g_scene_proxie.max_objects_dist = 5000;
  s().render();
  for (const char* name : {"anchors", "objects", "roads", "runways", "transps", "effects", "body A", "body C"}) {
    const draw_seen* d = find_seen(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->max_objects_dist, 1000.0f) << name;
    EXPECT_EQ(d->render_pass, draw_pass::caustics) << name;
  }
  // In the underwater order, "render A" is the first step after the caustics pass, so the settings
  // must be back at once and not just at the end of the frame.
  const draw_seen* after = find_seen("render A");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->max_objects_dist, 5000.0f);
  EXPECT_EQ(after->render_pass, draw_pass::ordinary);
  EXPECT_EQ(g_scene_proxie.max_objects_dist, 5000.0f);
  EXPECT_EQ(g_app.render_pass, draw_pass::ordinary);
}

TEST_F(SceneRenderOrder, ShadowsInRangeReachTheStaticObjectsAndEffectsButNotTheTransparentOnes) {
  // Both flags are needed; the second half of the test turns off only the altitude one and expects
  // ordinary draws.
  g_scene_proxie.shadows_on = g_scene_proxie.below_shadow_altitude = true;
  s().render();
  for (const char* name : {"anchors", "objects", "roads", "runways", "effects"})
    EXPECT_EQ(find_seen(name)->render_pass, draw_pass::shadow_receiving) << name;
  // These steps lie among the receiving ones: body A, the clouds and the transparent list come
  // after the runways but before the effects. The pass therefore has to be left and entered again
  // within the frame.
  for (const char* name : {"transps", "body A", "clouds", "render A"})
    EXPECT_EQ(find_seen(name)->render_pass, draw_pass::ordinary) << name;
  EXPECT_EQ(g_app.render_pass, draw_pass::ordinary);

  // Out of shadow range the same lists draw plainly.
  calls.clear();
  // find_seen returns the first match, so records of the first frame would hide those of the
  // second.
  seen.clear();
  g_scene_proxie.below_shadow_altitude = false;
  s().render();
  for (const char* name : {"anchors", "effects"}) EXPECT_EQ(find_seen(name)->render_pass, draw_pass::ordinary) << name;
}

TEST_F(SceneRenderOrder, AboveWaterTheObjectsAndOtherVehiclesDrawWithoutSamples) {
  // The user's choice and the device's ability are both turned on; otherwise sampling might be off
  // for every step and the first check would prove nothing.
  g_app.use_anti_aliasing = g_app.can_antialias = true;
  // Below the cloud base and at it: the transparent lists come after or before the clouds.
  for (float altitude : {100.0f, 1000.0f}) {
    calls.clear();
    seen.clear();
    g_scene_proxie.camera_altitude = altitude;
    s().render();
    for (const char* name : {"anchors", "objects", "roads", "runways", "transps", "effects", "body A", "render A",
                             "render C"}) {
      const draw_seen* d = find_seen(name);
      ASSERT_NE(d, nullptr) << name;
      EXPECT_FALSE(d->multisample) << name << " at " << altitude;
    }
    // Sampling has to come back between the unsampled draws: below the base, the clouds lie
    // between body A and the transparent lists, and the viewed vehicle follows the last of the
    // others. C's body is drawn with the water, before sampling is first turned off.
    for (const char* name : {"sky behind", "body C", "deck C", "water surface", "clouds", "viewed B"}) {
      const draw_seen* d = find_seen(name);
      ASSERT_NE(d, nullptr) << name;
      EXPECT_TRUE(d->multisample) << name << " at " << altitude;
    }
  }
}

// ---------------------------------------------------------------- main window and extra windows

TEST_F(SceneRenderOrder, MenuClearsBlackAndStillPresentsTheExtraWindowsInOrder) {
  g_app.in_menu = true;
  // A colour other than black, so that a black clear in the log can only be the menu's doing.
  g_app.clear_color = 0xFF336699;
  open_extra_windows();
  // Cleared after the windows are opened, so the log holds this frame alone.
  record_app_test::clear_device_log();
  s().render();
  std::vector<std::string> log = record_app_test::device_log();
  auto first_present = std::find(log.begin(), log.end(), "present");
  ASSERT_NE(first_present, log.end());
  // The search ends at the main window's present, so a black clear that came later, for an extra
  // window, does not count. Finding nothing gives back first_present, which the next check
  // refuses.
  auto black = std::find_if(log.begin(), first_present,
                            [](const std::string& l) { return l.rfind("clear", 0) == 0 && l.find("FF000000") != l.npos; });
  EXPECT_NE(black, first_present);
  EXPECT_EQ(presents(), (std::vector<std::string>{"present", "present External Camera", "present External Map",
                                                  "present External Radar", "present Attitude Indicator"}));
  EXPECT_EQ(window_roots, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(calls, std::vector<std::string>{"gui"});
}

TEST_F(SceneRenderOrder, OnlyOpenExtraWindowsArePresented) {
  g_app.map_window = open_window("External Map");
  s().render();
  EXPECT_EQ(presents(), (std::vector<std::string>{"present", "present External Map"}));
  // The map keeps root 1 although it is the only window open: the number belongs to the window,
  // not to its place among the open ones.
  EXPECT_EQ(window_roots, std::vector<std::size_t>{1});
}

TEST_F(SceneRenderOrder, WireframeNeverReachesTheExtraWindowsAndComesBackAfter) {
  g_app.wireframe = true;
  open_extra_windows();
  // The device is put into wireframe by hand, as the state the frame finds and must leave behind.
  g_app.device->set_render_state(gfx::rs::fill_mode, gfx::fill::wireframe);
  // The extra windows are drawn after the menu as well as after the 3D view, so both ways are
  // tried.
  for (bool menu : {false, true}) {
    SCOPED_TRACE(menu ? "menu" : "3D view");
    g_app.in_menu = menu;
    window_fill_modes.clear();
    s().render();
    // Four entries, one for each window, and all solid; a window left out would fail this too.
    EXPECT_EQ(window_fill_modes, std::vector<std::uint32_t>(4, gfx::fill::solid));
    EXPECT_EQ(g_app.device->render_state(gfx::rs::fill_mode), gfx::fill::wireframe);
  }
}

TEST_F(SceneRenderOrder, ContentsDrawIntoACallersOpenSceneWithoutPresenting) {
  gfx::device& d = *g_app.device;
  for (bool night : {false, true}) {
    SCOPED_TRACE(night ? "night vision" : "3D view");
    g_app.night_vision = night;
    // The caller opens the scene and closes it below; render_contents must do neither, as scenes
    // do not nest.
    ASSERT_EQ(d.begin_scene(), gfx::ok);
    record_app_test::clear_device_log();
    calls.clear();
    s().render_contents();
    // Still open after the draw, so the caller can go on drawing into it.
    EXPECT_TRUE(d.in_scene());
    for (const std::string& line : record_app_test::device_log()) {
      EXPECT_NE(line, "begin_scene");
      EXPECT_NE(line, "end_scene");
      EXPECT_NE(line.rfind("present", 0), 0u) << line;
    }
    EXPECT_EQ(calls.back(), "gui");
    d.end_scene();
  }
}

// ---------------------------------------------------------------- the view-switch reset

TEST_F(SceneRenderOrder, ViewSwitchRemakesTheViewObjectsOnceAndDrawsNothingIntoTheMainWindow) {
  g_app.view_reset_pending = true;
  open_extra_windows();
  // The targets are released first, so that finding them afterwards proves this frame made them.
  g_scene_proxie.release_render_targets();
  record_app_test::clear_device_log();
  s().render();
  EXPECT_TRUE(calls.empty());
  // The extra windows still get their frame; the main window none.
  EXPECT_EQ(presents(), (std::vector<std::string>{"present External Camera", "present External Map",
                                                  "present External Radar", "present Attitude Indicator"}));
  // Remaking the view's objects must not go through a reset of the device, unlike the lost device
  // in the next test.
  for (const std::string& line : record_app_test::device_log()) EXPECT_NE(line.rfind("reset", 0), 0u) << line;
  EXPECT_FALSE(g_app.view_reset_pending);
  EXPECT_FALSE(s().lost_handled);
  EXPECT_TRUE(g_scene_proxie.screen_rts) << "the view-dependent targets are made again";
  EXPECT_FALSE(logged("frame grabber"));

  // The next frame draws normally.
  s().render();
  // The pending flag was used up by the frame before, so the ground view starts with its usual
  // first step.
  EXPECT_EQ(calls.front(), "footprint B");
  EXPECT_EQ(presents().back(), "present Attitude Indicator");
}

TEST_F(SceneRenderOrder, LostDeviceIsResetOnceThenTheFrameDraws) {
  // Only the scene's record of the status is set; the frame acts on that.
  s().device_status = gfx::device_lost;
  record_app_test::clear_device_log();
  s().render();
  std::vector<std::string> log = record_app_test::device_log();
  // The first frame is spent on the reset and draws and presents nothing; drawing starts again
  // with the next.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("reset", 0) == 0; }), 1);
  EXPECT_TRUE(presents().empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(s().device_status, gfx::ok);
  s().render();
  // The log was not cleared between the two renders, so a single present here covers both frames.
  EXPECT_EQ(presents(), std::vector<std::string>{"present"});
}

// ---------------------------------------------------------------- the cockpit panel

// A panel model that notes what its draw sees.
class panel_probe : public frame {
 public:
  // Copies the device's state at the moment of the draw, since render_cockpit_panel puts it back
  // before it returns and nothing could be seen afterwards.
  void render() override {
    ++draws;
    no_culling = g_app.no_culling;
    projection = g_app.device->transform(gfx::ts::projection);
    view = g_app.device->transform(gfx::ts::view);
    g_app.device->get_light(0, light);
    g_app.device->get_light_enable(0, light_on);
  }
  int draws = 0;
  bool no_culling = false, light_on = false;
  mat4 projection{}, view{};
  gfx::light light{};
};

TEST_F(SceneRenderOrder, CockpitPanelWithoutItsModelDrawsAndChangesNothing) {
  // The panel is asked for, so the missing model is the only reason left for doing nothing.
  g_app.show_panel = true;
  s().panel_model = nullptr;
  record_app_test::clear_device_log();
  s().render_cockpit_panel();
  EXPECT_TRUE(record_app_test::device_log().empty());
}

TEST_F(SceneRenderOrder, CockpitPanelDrawsInItsOwnLightAndProjectionAndPutsThemBack) {
  gfx::device& d = *g_app.device;
  const viewport saved_viewport = s().main_camera.viewport;
  // An aspect of 800 / 400 = 2, from which the expected projection below gets its width.
  s().main_camera.viewport = {0, 0, 800, 400, 0, 1};
  // Neither is the identity or the panel's projection, so a transform that was not put back would
  // show.
  const mat4 view = mat4::translation(1, 2, 3), projection = mat4::scaling(2, 3, 4);
  d.set_transform(gfx::ts::view, view);
  d.set_transform(gfx::ts::projection, projection);
  // The sun takes slot 0, the slot the panel's own light uses, so its return can be checked.
  gfx::light sun{};
  sun.type = gfx::light_type::directional;
  sun.direction = {0, -1, 0};
  d.set_light(0, sun);
  d.light_enable(0, true);
  panel_probe probe;
  s().panel_model = &probe;

  g_app.show_panel = false;
  s().render_cockpit_panel();
  EXPECT_EQ(probe.draws, 0) << "hidden panel";

  g_app.show_panel = true;
  s().render_cockpit_panel();
  // The probe is a local and the viewport is the scene's, so both are undone before the ASSERT,
  // which leaves the test at once when it fails.
  s().panel_model = nullptr;
  s().main_camera.viewport = saved_viewport;
  ASSERT_EQ(probe.draws, 1);
  EXPECT_TRUE(probe.no_culling);
  // Width 2 for the aspect and height 1: the panel keeps its proportions whatever the shape of the
  // view.
  EXPECT_EQ(probe.projection, mat4::ortho_lh(2.0f, 1.0f, 0.01f, 100.0f));
  EXPECT_EQ(probe.view, mat4::identity());
  EXPECT_TRUE(probe.light_on);
  EXPECT_EQ(probe.light.direction.x, -0.5f);
  EXPECT_EQ(probe.light.direction.z, 0.75f);
  EXPECT_EQ(probe.light.diffuse.r, 0.7f);
  EXPECT_EQ(probe.light.ambient.g, 0.3f);

  EXPECT_FALSE(g_app.no_culling);
  EXPECT_EQ(d.transform(gfx::ts::view), view);
  EXPECT_EQ(d.transform(gfx::ts::projection), projection);
  gfx::light after{};
  bool on = false;
  d.get_light(0, after);
  d.get_light_enable(0, on);
  // The sun's direction again, read back from the slot the panel's light had taken.
  EXPECT_EQ(after.direction.y, -1.0f);
  EXPECT_TRUE(on);
}

}  // namespace
