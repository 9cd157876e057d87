/*
 * Takes a scene through its life: the empty state, the building and clearing of its frame groups
 * and tables, start-up and shut-down. The first tests work on the fixture's scene without starting
 * it, and also cover small helpers such as the sort order, angle wrapping and the cursor. The
 * later ones open a window, call start() on a recording device and follow the loading texts and
 * the release steps through hooks. The scene shares its state with the global proxy, app, GUI and
 * sound manager, so several tests put back by hand what they changed. The groups exist only after
 * reset_frame_lists, which therefore comes before any use of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "gui/gui.h"
#include "platform/gfx/record_device.h"
#include "platform/math.h"
#include "platform/window.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

using SceneLifecycle = scene_test;

TEST_F(SceneLifecycle, ANewSceneIsEmpty) {
  const scene& n = s();
  // The groups stay null until reset_frame_lists creates them.
  for (frame* g : {n.effects, n.objects, n.managed, n.anchors, n.transps, n.runways, n.roads}) EXPECT_EQ(g, nullptr);
  EXPECT_EQ(n.vehicle_count, 0);
  EXPECT_EQ(n.current_vehicle, nullptr);
  EXPECT_TRUE(std::all_of(n.vehicles.begin(), n.vehicles.end(), [](vehicle* v) { return v == nullptr; }));
  EXPECT_EQ(n.model_count, 0);
  EXPECT_EQ(n.instance_count, 0);
  EXPECT_EQ(n.file_instance_count, 0);
  EXPECT_FALSE(n.imported_scenery);
  EXPECT_EQ(n.num_anchors, 10);
  EXPECT_EQ(n.size_anchor, 2000.0f);
  // The last entry is read as well, so the zero state is checked at the far end of the capacity
  // and not just near the start.
  EXPECT_EQ(n.instance_types[scene::instance_capacity - 1], 0);
  EXPECT_EQ(n.instance_frames[scene::instance_capacity - 1], nullptr);
  EXPECT_EQ(n.instances[scene::instance_capacity - 1].east, 0.0f);
  EXPECT_EQ(n.common_meshes, nullptr);
  EXPECT_TRUE(std::all_of(n.sounds.begin(), n.sounds.end(), [](sound_buffer* b) { return b == nullptr; }));
  EXPECT_EQ(n.location_count + n.runway_count + n.title_count + n.beacon_count, 0);
  EXPECT_TRUE(n.is_wide_fov());
}

// Every process holds a scene; its instance tables (two million entries each) take memory only
// for the pages that instances were written to, and give it back when the scenery goes.
TEST_F(SceneLifecycle, InstanceTablesTakeMemoryOnlyForWhatIsWritten) {
  // The limit is 8 MiB. Two million frame pointers of 8 bytes would alone take about 16 MB, so
  // tables held inside the object could not pass on a 64-bit build.
  EXPECT_LT(sizeof(scene), 8u << 20);  // the tables themselves are not inside the object
  scene& n = s();
  n.clear(true);
  EXPECT_EQ(n.instance_types.pages_in_use() + n.instances.pages_in_use() + n.instance_frames.pages_in_use(), 0u);
  // Reading an entry never written allocates nothing and finds zero.
  const scene& read_only = n;
  // These reads go through the const scene, while the writes below go through the non-const one.
  // The page count checked afterwards shows that the reads took no memory.
  EXPECT_EQ(read_only.instances[scene::instance_capacity / 2].east, 0.0f);
  EXPECT_EQ(read_only.instance_frames[12345], nullptr);
  EXPECT_EQ(n.instances.pages_in_use(), 0u);
  // Instances written in the second page take that page alone.
  const std::size_t second = decltype(n.instances)::page_entries + 7;
  // The index is entry 7 of the second page, so a table that also allocated the pages before it
  // would report two pages instead of one.
  n.instances[second].north = 5;
  n.instance_types[second] = 3;
  EXPECT_EQ(n.instances.pages_in_use(), 1u);
  EXPECT_EQ(n.instance_types.pages_in_use(), 1u);
  EXPECT_EQ(n.instance_frames.pages_in_use(), 0u);
  EXPECT_EQ(read_only.instances[second].north, 5.0f);
  // The neighbour lies in the page just taken and was never written: a new page must start out
  // zeroed.
  EXPECT_EQ(read_only.instances[second - 1].north, 0.0f);
  // A walk of a table visits the written pages only.
  std::size_t visited = 0;
  for (const std::int32_t t : read_only.instance_types) visited += t == 3 ? 1000000 : 1;
  // The marked entry adds 1000000 and every other visited entry adds 1. The exact sum therefore
  // proves that one whole page was walked and that the mark was met once.
  EXPECT_EQ(visited, decltype(n.instance_types)::page_entries - 1 + 1000000);
  n.clear(true);
  EXPECT_EQ(n.instances.pages_in_use() + n.instance_types.pages_in_use(), 0u);
  EXPECT_EQ(read_only.instances[second].north, 0.0f);
}

TEST_F(SceneLifecycle, ResetFrameListsWithManagedStartsTheOriginAtZero) {
  scene_proxie& w = g_scene_proxie;
  // The origin starts away from zero, so the zeros checked below can only come from the reset.
  w.origin_x = 5000, w.origin_y = 12, w.origin_z = -3000;
  s().reset_frame_lists(true);
  EXPECT_EQ(w.origin_x, 0.0f);
  EXPECT_EQ(w.origin_y, 0.0f);
  EXPECT_EQ(w.origin_z, 0.0f);
  struct named {
    frame* node;
    const char* name;
  } groups[] = {{s().objects, "objects"}, {s().effects, "effects"}, {s().anchors, "anchors"}, {s().transps, "transps"},
                {s().roads, "roads"},     {s().runways, "runways"}, {s().managed, "managed"}};
  for (const named& g : groups) {
    // The assertion ends the test on a null group, because the lines after it read through the
    // pointer.
    ASSERT_NE(g.node, nullptr) << g.name;
    EXPECT_EQ(g.node->name, g.name);
    EXPECT_EQ(g.node->parent, nullptr);
    EXPECT_EQ(g.node->radius, 1000000.0f) << g.name;
    EXPECT_TRUE(g.node->always_visible) << g.name;
  }
}

TEST_F(SceneLifecycle, ResetFrameListsWithoutManagedPutsTheOriginUnderTheCamera) {
  scene_proxie& w = g_scene_proxie;
  s().reset_frame_lists(true);
  frame* managed = s().managed;
  // Moved off zero first, so that the reset has something to undo.
  managed->set_position(3, 4, 5);
  s().main_camera.set_position(150, 42, -80);
  w.camera_east = 1.5f, w.camera_north = 43.25f;
  w.origin_y = 7;
  s().geo_to_grid = [](float east, float north, float& x, float& z) {
    x = east * 1000;
    z = north * 2000;
  };
  s().clear(false);
  EXPECT_EQ(s().managed, managed);  // kept without `all`
  s().reset_frame_lists(false);
  s().geo_to_grid = nullptr;
  EXPECT_EQ(s().managed, managed);
  EXPECT_EQ(managed->get_position().x, 0.0f);
  EXPECT_EQ(managed->get_position().z, 0.0f);
  vec3 p = s().main_camera.get_position();
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 42.0f);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_FLOAT_EQ(w.origin_x, 1500.0f);
  EXPECT_EQ(w.origin_y, 0.0f);
  EXPECT_FLOAT_EQ(w.origin_z, 86500.0f);
  ASSERT_NE(s().objects, nullptr);
  // The proxy is global, so the camera's place and the origin go back to zero for the tests that
  // follow.
  w.camera_east = w.camera_north = 0;
  w.origin_x = w.origin_z = 0;
  s().main_camera.set_position(0, 0, 0);
}

// std::sort needs a strict weak ordering; a comparison that answered true for equal keys would
// make its behaviour undefined. The keys 3, 7, 5 come out as 7, 5, 3.
TEST_F(SceneLifecycle, EffectsSortFarthestFirstInAStrictOrder) {
  frame a, b, c;
  std::vector<sort_key> keys = {{3, &a}, {7, &b}, {5, &c}};
  std::sort(keys.begin(), keys.end(), compare_sort_keys_descending);
  EXPECT_EQ(keys[0].node, &b);
  EXPECT_EQ(keys[1].node, &c);
  EXPECT_EQ(keys[2].node, &a);
  // Equal keys are equivalent: neither comes before the other.
  EXPECT_FALSE(compare_sort_keys_descending({4, &a}, {4, &b}));
  EXPECT_FALSE(compare_sort_keys_descending({4, &b}, {4, &a}));
}

// At most one turn is added or taken off: 4 becomes about -2.28 and -7 about -0.72, but 10 becomes
// about 3.72, still above pi. A caller gets a result within half a turn only if its input is less
// than one and a half turns from zero.
TEST_F(SceneLifecycle, WrapAngleMovesByOneTurnAtMost) {
  struct row {
    float in, out;
  } rows[] = {{4, 4 - 2 * pi}, {-7, -7 + 2 * pi}, {1, 1}, {-3, -3}, {10, 10 - 2 * pi}};
  for (const row& r : rows) EXPECT_NEAR(wrap_angle(r.in), r.out, 1e-5f) << r.in;
}

// The cursor shows while now is before hide_time. It starts out shown, so the step at 100 makes no
// call; 3200 hides it, 3300 changes nothing, 3400 shows it again because hide_time has moved to
// 6400, and 3500 changes nothing. Five updates thus make two calls.
TEST_F(SceneLifecycle, TheCursorCallsTheSystemOnlyOnAChange) {
  std::vector<bool> calls;
  s().show_system_cursor = [&](bool show) { calls.push_back(show); };
  struct step {
    int now, hide_time;
    bool shown;
  } steps[] = {{100, 3100, true}, {3200, 3100, false}, {3300, 3100, false}, {3400, 6400, true}, {3500, 6400, true}};
  for (const step& st : steps) {
    g_scene_proxie.now_ms = st.now;
    s().mouse.hide_time = st.hide_time;
    EXPECT_EQ(s().update_cursor(), st.shown) << st.now;
  }
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
  // The recording hook refers to the local list of calls, so it must be replaced before the test
  // returns.
  s().show_system_cursor = platform::show_cursor;
  g_scene_proxie.now_ms = 0;
  s().mouse.hide_time = 0;
  s().update_cursor();
}

TEST_F(SceneLifecycle, GroupAttachmentGoesToTheScenesGroups) {
  s().reset_frame_lists(true);
  scene_proxie& w = g_scene_proxie;
  frame** saved[3] = {w.objects_group, w.effects_group, w.managed_group};
  // The proxy keeps the addresses of the scene's group pointers, not the groups themselves, so it
  // follows the scene when a reset replaces a group.
  w.objects_group = &s().objects, w.effects_group = &s().effects, w.managed_group = &s().managed;
  frame* nodes[3] = {};
  // The nodes are made without a parent, so the parent found later can only come from the
  // attachment.
  for (frame*& n : nodes) ASSERT_TRUE(create_frame(nullptr, n, "node"));
  w.add_to_objects(nodes[0]);
  w.add_to_effects(nodes[1]);
  w.add_to_managed(nodes[2]);
  EXPECT_EQ(nodes[0]->parent, s().objects);
  EXPECT_EQ(nodes[1]->parent, s().effects);
  EXPECT_EQ(nodes[2]->parent, s().managed);
  w.objects_group = saved[0], w.effects_group = saved[1], w.managed_group = saved[2];
}

TEST_F(SceneLifecycle, ClearEmptiesTablesCountsAndGroups) {
  scene& n = s();
  n.reset_frame_lists(true);
  frame* child = nullptr;
  // The instance table below also points at this frame. Clearing drops the group that holds it, so
  // the table's entry has to be emptied in the same call.
  ASSERT_TRUE(create_frame(n.objects, child, "tree"));
  n.models[0] = new mesh;
  n.model_names[0] = "tree.x";
  n.model_params[0][4] = 3;
  n.model_count = 1;
  n.instance_count = 5;
  n.file_instance_count = 3;
  n.instance_types[4] = 2;
  // The last entry lies far beyond the instance_count of 5: clearing must empty the whole table,
  // not just the counted part.
  n.instances[scene::instance_capacity - 1].north = 9;
  n.instance_frames[4] = child;
  n.runway_count = 1;
  n.runways_table[0][3] = 800;
  n.beacon_count = 1;
  n.beacon_positions[0][0] = 2;
  n.beacon_colors[scene::beacon_capacity - 1] = 0xFF00FF00;
  n.beacon_types[0] = 3;
  n.location_count = 2;
  n.locations[1][0] = 7;
  g_scene_proxie.push_message("hello");

  // The tables are filled once, before the loop. The first pass empties them and keeps the managed
  // group; the second clears an already empty scene and drops that group too.
  struct pass {
    bool all;
    bool managed_stays;
  } passes[] = {{false, true}, {true, false}};
  for (const pass& p : passes) {
    n.clear(p.all);
    for (frame* g : {n.effects, n.objects, n.anchors, n.transps, n.runways, n.roads}) EXPECT_EQ(g, nullptr);
    EXPECT_EQ(n.managed != nullptr, p.managed_stays);
    EXPECT_EQ(n.model_count, 0);
    EXPECT_EQ(n.models[0], nullptr);
    EXPECT_TRUE(n.model_names[0].empty());
    EXPECT_EQ(n.model_params[0][4], 0.0f);
    EXPECT_EQ(n.instance_count, 0);
    EXPECT_EQ(n.file_instance_count, 0);
    EXPECT_EQ(n.instance_types[4], 0);
    EXPECT_EQ(n.instances[scene::instance_capacity - 1].north, 0.0f);
    EXPECT_EQ(n.instance_frames[4], nullptr);
    EXPECT_EQ(n.runway_count, 0);
    EXPECT_EQ(n.runways_table[0][3], 0.0f);
    EXPECT_EQ(n.beacon_count, 0);
    EXPECT_EQ(n.beacon_positions[0][0], 0.0f);
    EXPECT_EQ(n.beacon_colors[scene::beacon_capacity - 1], 0u);
    EXPECT_EQ(n.beacon_types[0], 0);
    EXPECT_EQ(g_scene_proxie.message_count, 0);
    // Locations belong to the next scenery's reader.
    EXPECT_EQ(n.location_count, 2);
    EXPECT_EQ(n.locations[1][0], 7.0f);
  }
  // Since clear leaves the locations alone, the test empties them by hand.
  n.location_count = 0;
  n.locations[1][0] = 0;
}

// The start-up and the shut-down on the record device and the null sound, speech and input.
class SceneStartUp : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    platform::register_window_class("scene test", platform::default_window_proc, 0);
    g_app.main_window = platform::create_window("scene test", "scene test", 0, 0, 0, 320, 240);
    saved_paint_ = g_scene_proxie.paint_loading;
    saved_root_ = {g_gui.callback, g_gui.open};
    // The hook captures the fixture, so TearDown has to put the old one back before the fixture is
    // destroyed.
    g_scene_proxie.paint_loading = [this](const char* t) { texts.push_back(t); };
  }
  void TearDown() override {
    g_scene_proxie.paint_loading = saved_paint_;
    // A test's hook may refer to its own locals, which are gone by now. It must be dropped before
    // the shut-down below, which would call it at each step.
    s().on_release_step = nullptr;
    // The pointer is null when the test has already shut the scene down or never got a device.
    if (g_app.d3d) s().shutdown();
    // The shut-down closes the GUI root, which then takes no clicks: the later window tests'.
    g_gui.callback = saved_root_.first;
    g_gui.open = saved_root_.second;
    // Removed after the shut-down, which may write it, so that the next test does not start with
    // these settings.
    std::remove("qmr.ini");
    scene_test::TearDown();
  }
  std::vector<std::string> texts;
  std::function<void(const char*)> saved_paint_;
  std::pair<gui_window_proc, bool> saved_root_{nullptr, true};
};

TEST_F(SceneStartUp, ShowsTheFivePhaseTextsInOrder) {
  ASSERT_TRUE(s().start());
  EXPECT_EQ(texts, (std::vector<std::string>{"Initializing Device", "Loading Sounds", "Loading Textures",
                                             "Indexing Scenery", "Indexing Vehicles"}));
  EXPECT_EQ(g_scene_proxie.loading_text, "Indexing Vehicles");
  ASSERT_NE(s().common_meshes, nullptr);
  EXPECT_NE(g_app.device, nullptr);
}

TEST_F(SceneStartUp, WithoutADeviceItStopsAfterTheFirstText) {
  gfx::record_config().fail_all_devices = true;
  EXPECT_FALSE(s().start());
  // The adapter configuration is shared, so it is reset right after the failed start; otherwise
  // later tests would get no device either.
  gfx::record_config() = gfx::record_adapter_config{};
  EXPECT_EQ(texts, std::vector<std::string>{"Initializing Device"});
  EXPECT_EQ(s().common_meshes, nullptr);
  // A start that never read the settings does not write them over the user's file.
  tree.file("qmr.ini", "0\t[use_tide]\r\n");
  s().shutdown();
  EXPECT_EQ(tree.read("qmr.ini"), "0\t[use_tide]\r\n");
}

TEST_F(SceneStartUp, SoundsLoadWithSoundSwitchedOff) {
  write_scene_sounds();
  // Each line holds a value, a tab and the key in brackets. The file must be there before start(),
  // which reads it.
  tree.file("qmr.ini", "0\t[sound_on]\r\n-2000\t[volume_wind]\r\n");
  ASSERT_TRUE(s().start());
  EXPECT_FALSE(g_sound_manager.sound_on);
  for (int i = 0; i < scene::loaded_sounds; ++i) EXPECT_NE(s().sounds[static_cast<std::size_t>(i)], nullptr) << i;
  // This slot lies past those that start() loads, so it stays empty.
  EXPECT_EQ(s().sounds[11], nullptr);
  // The volumes from the file reach the sounds.
  const auto* log = s().sounds[0]->buffer->command_log();
  ASSERT_NE(log, nullptr);
  // The volume is the last command the buffer received, so nothing after loading overrides the
  // value from the file.
  EXPECT_EQ(log->back(), "volume -2000");
  // The sound manager outlives the scene, and the -2000 from the file would otherwise stay in it.
  g_sound_manager.volume_wind = -1500;
}

// No sound files are written here, so every load fails, and start() must still succeed.
TEST_F(SceneStartUp, EachMissingSoundIsLoggedOnce) {
  ASSERT_TRUE(s().start());
  for (const char* name : {"wind", "thunder", "rain", "wave", "click", "check", "change", "beep", "mark", "rocket_stop",
                           "bwave"}) {
    std::string line = std::string("Failed to load sounds\\") + name + ".wav\n";
    auto first = g_app.log_text.find(line);
    EXPECT_NE(first, std::string::npos) << name;
    // The search resumes one character after the first hit. Had there been no hit, npos + 1 wraps
    // to 0 and the whole log is searched again, which is harmless.
    EXPECT_EQ(g_app.log_text.find(line, first + 1), std::string::npos) << name;
  }
  EXPECT_TRUE(std::all_of(s().sounds.begin(), s().sounds.end(), [](sound_buffer* b) { return b == nullptr; }));
}

TEST_F(SceneStartUp, ShutDownReleasesInOrderAndWritesTheSettingsOnce) {
  write_scene_sounds();
  ASSERT_TRUE(s().start());
  s().reset_frame_lists(true);
  std::vector<std::string> steps;
  s().on_release_step = [&](const char* step) { steps.push_back(step); };
  // The GUI's windows are closed at the overlay step, while the overlay still exists.
  static std::string closed_at;
  closed_at.clear();
  static std::vector<std::string>* seen;
  seen = &steps;
  // The callback is a plain function pointer, so the lambda cannot capture anything; it reaches
  // the step list through the static pointer instead. It notes the last step reported when the
  // close event arrives.
  g_gui.callback = [](gui_window*, int event) {
    if (event == gui_event::close) closed_at = seen->empty() ? "" : seen->back();
  };
  g_gui.open = true;
  s().shutdown();
  // Dropped because it reads the local step list through the static pointer.
  g_gui.callback = nullptr;
  EXPECT_EQ(closed_at, "overlay");
  EXPECT_FALSE(g_gui.open);
  g_gui.open = true;
  // The order follows what depends on what: textures and models go before the device, and the
  // sounds before the sound device.
  EXPECT_EQ(steps, (std::vector<std::string>{"settings", "terrain", "earth", "sky", "vehicles", "managed", "terrain data", "groups", "models", "messages", "overlay", "global textures",
                                             "common models", "sounds", "music", "speech", "sound device",
                                             "input devices", "device"}));
  EXPECT_TRUE(tree.exists("qmr.ini"));
  EXPECT_EQ(s().managed, nullptr);
  EXPECT_EQ(s().common_meshes, nullptr);
  EXPECT_TRUE(std::all_of(s().sounds.begin(), s().sounds.end(), [](sound_buffer* b) { return b == nullptr; }));
  EXPECT_FALSE(g_sound_manager.ready);
  EXPECT_EQ(g_app.device, nullptr);
  EXPECT_EQ(g_app.d3d, nullptr);

  // Neither a second shut-down nor the scene's end writes the file again.
  std::remove("qmr.ini");
  // The file has just been deleted, so finding it again would mean that this second call wrote it.
  s().shutdown();
  EXPECT_FALSE(tree.exists("qmr.ini"));
}

}  // namespace
