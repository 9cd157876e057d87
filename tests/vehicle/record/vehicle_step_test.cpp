// The per-frame vehicle step: the order of what it calls in each branch (own simulation, replay,
// network) and by visibility and distance, the law and mapping by type, the panel, and the water
// hidden inside the hull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "effects/flame.h"
#include "effects/trail.h"
#include "scene_graph/frame.h"
#include "support/vehicle_frames.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_step.h"
#include "world/scene_proxie.h"

namespace {

const char* const law_names[] = {"fixed wing", "para glider", "autogyro", "helicopter",
                                 "balloon",    "automobile",  "boat",     "sub"};
static_assert(std::size(law_names) == autopilot_law::count);

using calls = std::vector<std::string>;

// A vehicle whose step runs recorders only; the camera sits 100 m from it.
class VehicleStep : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ops_ = g_vehicle_step_operations;
    saved_hide_water_ = g_app.hide_water;
    saved_panel_outside_ = g_app.see_panel_outside;
    saved_objects_dist_ = g_scene_proxie.max_objects_dist;
    g_scene_proxie.max_objects_dist = 1000;

    vehicle_step_operations& ops = g_vehicle_step_operations;
    ops = {};
    auto recorder = [this](std::string name) { return [this, name](vehicle&) { seen.push_back(name); }; };
    ops.play_network = recorder("play network");
    ops.play_replay = recorder("play replay");
    ops.follow_waypoints = recorder("waypoints");
    ops.script_step = recorder("script");
    ops.sample_environment = recorder("environment");
    for (int i = 0; i < autopilot_law::count; ++i) ops.autopilot[i] = recorder(std::string("law ") + law_names[i]);
    ops.map_controls = recorder("mapping");
    ops.sway_view_frame = recorder("sway");
    ops.update_engine_flames = recorder("flames");
    ops.trim_sails = [this](vehicle&, bool automatic) { seen.push_back(automatic ? "sails auto" : "sails held"); };
    ops.check_crash = recorder("crash check");
    ops.panel_frame = [this](panel&) { return &panel_node; };
    ops.panel_frame_move = [this](panel&) { seen.push_back("panel"); };
    ops.update_visual = recorder("visual");
    ops.animate_parts = recorder("parts");
    ops.update_sounds = recorder("sounds");
    ops.update_remote_sounds = recorder("remote sounds");
    ops.follow_played_water_line = recorder("water line");
    ops.stop_sounds = recorder("stop sounds");
    ops.step_weapons = recorder("weapons");
    ops.record = recorder("record");
    ops.report_bow_point = recorder("bow point");

    owned_mass_frame(v);
    v.mass_frame->camera_distance = 100;
    v.type = vehicle_type::boat;
  }
  void TearDown() override {
    v.panel = nullptr;  // the test's stand-in is not the vehicle's to release
    g_vehicle_step_operations = saved_ops_;
    g_app.hide_water = saved_hide_water_;
    g_app.see_panel_outside = saved_panel_outside_;
    g_scene_proxie.max_objects_dist = saved_objects_dist_;
  }

  // A panel the step can hand to the panel operations; only its address is used.
  void give_panel() { v.panel = reinterpret_cast<::panel*>(&panel_storage_); }

  calls step() {
    seen.clear();
    v.step();
    return seen;
  }

  vehicle v;
  frame panel_node;
  calls seen;

 private:
  vehicle_step_operations saved_ops_;
  bool saved_hide_water_ = true, saved_panel_outside_ = false;
  float saved_objects_dist_ = 0;
  int panel_storage_ = 0;
};

const calls own_head = {"waypoints", "script", "environment", "law boat", "mapping",
                        "sway", "flames", "sails auto", "crash check"};

calls joined(calls head, const calls& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The vehicle in view or out of it at a camera distance, and the end of the frame it then gets.
struct tail_case {
  const char* name;
  bool visible;
  float camera_distance;
  calls tail;
};

TEST_F(VehicleStep, OwnSimulationRunsInItsOrderThenTheTailByVisibilityAndDistance) {
  const tail_case cases[] = {
      {"visible", true, 5000, {"visual", "sounds", "weapons", "record"}},
      {"out of view, near", false, 999, {"sounds", "weapons", "record"}},
      {"out of view, at the limit", false, 1000, {"stop sounds", "weapons", "record"}},
      {"out of view, far", false, 5000, {"stop sounds", "weapons", "record"}},
  };
  for (const tail_case& c : cases) {
    SCOPED_TRACE(c.name);
    v.visible = c.visible;
    v.mass_frame->camera_distance = c.camera_distance;
    EXPECT_EQ(step(), joined(own_head, c.tail));
  }
}

TEST_F(VehicleStep, ReplayAndNetworkPlaybackReplaceThePilotsTheMappingAndTheCrashCheck) {
  const calls playback_tail = {"environment", "sway", "flames", "sails held"};
  const tail_case tails[] = {
      {"visible", true, 5000, {"visual", "remote sounds", "water line"}},
      {"out of view, near", false, 10, {"remote sounds", "water line"}},
      {"out of view, far", false, 5000, {"stop sounds"}},
  };
  for (const tail_case& t : tails) {
    SCOPED_TRACE(t.name);
    v.visible = t.visible;
    v.mass_frame->camera_distance = t.camera_distance;

    v.net_peer = 0;
    v.replay_playing = 1;
    EXPECT_EQ(step(), joined(joined(joined({"play replay"}, playback_tail), t.tail), {"weapons", "bow point"}));

    // A remote player has precedence over a replay, and its track is recorded.
    v.net_peer = 7;
    EXPECT_EQ(step(), joined(joined(joined({"play network"}, playback_tail), t.tail), {"weapons", "record"}));
    v.replay_playing = 0;
    EXPECT_EQ(step(), joined(joined(joined({"play network"}, playback_tail), t.tail), {"weapons", "record"}));
  }
}

TEST_F(VehicleStep, EachTypeRunsItsAutomaticPilotLawThenTheMapping) {
  const char* const laws[] = {"fixed wing", "para glider", "fixed wing", "fixed wing", "fixed wing",
                              "fixed wing", "para glider", "autogyro",   "helicopter", "balloon",
                              "automobile", "boat",        "sub"};
  for (int type = 0; type <= vehicle_type::sub; ++type) {
    SCOPED_TRACE(type);
    v.type = type;
    const calls seen_now = step();
    EXPECT_EQ(calls(seen_now.begin() + 3, seen_now.begin() + 5), (calls{std::string("law ") + laws[type], "mapping"}));
  }
  // Outside the types neither runs; the rest of the frame does.
  for (int type : {-1, 13}) {
    v.type = type;
    EXPECT_EQ(step(), (calls{"waypoints", "script", "environment", "sway", "flames", "sails auto", "crash check",
                             "sounds", "weapons", "record"}));
  }
}

TEST_F(VehicleStep, ACrashedVehicleStillStepsWithItsLawMappingAndCrashCheck) {
  v.crashed = 1;
  v.auto_sail = 0;
  calls expected = own_head;
  expected[7] = "sails held";
  EXPECT_EQ(step(), joined(expected, {"sounds", "weapons", "record"}));
}

TEST_F(VehicleStep, TheUsersPanelIsUpdatedBeforeTheVisualStateOnlyWhileItsFrameIsInView) {
  give_panel();
  v.visible = 1;
  struct row {
    const char* name;
    bool user;
    bool panel_in_view;
    bool vehicle_visible;
    bool updated;
  };
  const row rows[] = {
      {"the user's, in view", true, true, true, true},
      {"another vehicle's", false, true, true, false},
      {"its frame out of view", true, false, true, false},
      {"the vehicle out of view", true, true, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    v.user_controlled = r.user;
    v.visible = r.vehicle_visible;
    panel_node.in_view = r.panel_in_view;
    const calls c = step();
    const calls tail(c.begin() + static_cast<long>(own_head.size()), c.end());
    if (r.updated)
      EXPECT_EQ(tail, (calls{"panel", "visual", "sounds", "weapons", "record"}));
    else
      EXPECT_EQ(std::count(c.begin(), c.end(), "panel"), 0);
  }
}

TEST_F(VehicleStep, ThePanelIsShownInTheCockpitOrWhenASettingOrTheVehicleAsksForItOutside) {
  give_panel();
  struct row {
    bool cockpit, setting, key, shown;
  };
  const row rows[] = {
      {false, false, false, false}, {true, false, false, true}, {false, true, false, true},
      {false, false, true, true},   {true, true, true, true},
  };
  for (const row& r : rows) {
    v.cockpit_view = r.cockpit;
    g_app.see_panel_outside = r.setting;
    v.is_panel_outside = r.key;
    panel_node.enabled = !r.shown;
    step();
    EXPECT_EQ(panel_node.enabled, r.shown) << r.cockpit << r.setting << r.key;
  }
  // Every branch sets it, a replayed vehicle's too.
  v.replay_playing = 1;
  v.cockpit_view = 1;
  panel_node.enabled = false;
  step();
  EXPECT_TRUE(panel_node.enabled);
}

TEST_F(VehicleStep, WaterIsHiddenOnlyInTheWaterOutsideTheCockpitWhenEitherSettingAsks) {
  struct row {
    bool in_water, cockpit, app_setting;
    int vehicle_key;
    bool hidden;
  };
  const row rows[] = {
      {true, false, false, 0, false},  // both settings off
      {true, false, true, 0, true},   {true, false, false, 1, true}, {true, false, true, 1, true},
      {false, false, true, 1, false},  // out of the water
      {true, true, true, 1, false},    // the camera in this cockpit
  };
  for (const row& r : rows) {
    v.in_water = r.in_water;
    v.cockpit_view = r.cockpit;
    g_app.hide_water = r.app_setting;
    v.hide_water = r.vehicle_key;
    v.water_hidden = !r.hidden;
    step();
    EXPECT_EQ(v.water_hidden, r.hidden) << r.in_water << r.cockpit << r.app_setting << r.vehicle_key;
  }
  // The playback branches set it as well.
  v.net_peer = 3;
  v.in_water = 1;
  v.cockpit_view = 0;
  v.water_hidden = 0;
  step();
  EXPECT_EQ(v.water_hidden, 1);
}

TEST_F(VehicleStep, EmptyEntriesAreSkippedInEveryBranch) {
  g_vehicle_step_operations = {};
  give_panel();
  v.visible = v.user_controlled = v.in_water = 1;
  for (auto [peer, replay] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
    v.net_peer = peer;
    v.replay_playing = static_cast<std::uint8_t>(replay);
    v.water_hidden = 0;
    EXPECT_NO_THROW(v.step());
    EXPECT_EQ(v.water_hidden, 1);
  }
}

// The visual state animates the parts of the full model; until it exists, the step does so itself.
TEST_F(VehicleStep, AVehicleInViewHasItsPartsAnimatedOnce) {
  v.visible = 1;
  EXPECT_EQ(step(), joined(own_head, {"visual", "sounds", "weapons", "record"}));
  g_vehicle_step_operations.update_visual = nullptr;
  EXPECT_EQ(step(), joined(own_head, {"parts", "sounds", "weapons", "record"}));
  v.visible = 0;
  EXPECT_EQ(step(), joined(own_head, {"sounds", "weapons", "record"}));
}

// The flaps and spoilers shape the wing: the own simulation moves them toward their levers'
// notches every step, before the mapping reads them, in view or out of it (an aeroplane out of
// view floated kilometres in its landing flare with them stuck where they were last seen).
TEST_F(VehicleStep, FlapsAndSpoilersMoveBeforeTheMappingInViewOrNot) {
  const float saved_step = g_scene_proxie.sim_seconds;
  g_scene_proxie.sim_seconds = 0.05f;  // a quarter of the way each step
  v.type = vehicle_type::airplane;
  v.flaps = 4;
  v.spoilers = 6;
  std::vector<float> mapped;
  g_vehicle_step_operations.map_controls = [&mapped](vehicle& u) { mapped.push_back(u.flaps_pos); };
  for (int visible : {0, 1}) {
    SCOPED_TRACE(visible);
    v.visible = visible;
    v.flaps_pos = v.spoilers_pos = 0;
    mapped.clear();
    step();
    EXPECT_EQ(mapped.size(), 1u);
    if (!mapped.empty()) { EXPECT_NEAR(mapped.front(), 0.25f, 1e-6f); }
    for (int i = 0; i < 40; ++i) step();
    EXPECT_NEAR(v.flaps_pos, 1, 1e-3f);
    EXPECT_NEAR(v.spoilers_pos, 0.996f, 1e-3f);
  }
  // A long step lands on the notch rather than past it.
  g_scene_proxie.sim_seconds = 1;
  v.flaps = 1;
  step();
  EXPECT_FLOAT_EQ(v.flaps_pos, 0.25f);
  // A played-back vehicle's are the recording's, moved by its animation alone.
  v.replay_playing = 1;
  v.flaps = 4;
  step();
  EXPECT_FLOAT_EQ(v.flaps_pos, 0.25f);
  g_scene_proxie.sim_seconds = saved_step;
}

// Every operation of the step is in the program's table.
TEST_F(VehicleStep, TheTableStartsWithEveryOperationFilled) {
  const vehicle_step_operations ops = default_step_operations();
  EXPECT_TRUE(ops.follow_waypoints);
  EXPECT_TRUE(ops.script_step);
  EXPECT_TRUE(ops.sample_environment);
  EXPECT_TRUE(ops.map_controls);
  EXPECT_TRUE(ops.check_crash);
  EXPECT_TRUE(ops.report_bow_point);
  EXPECT_TRUE(ops.sway_view_frame);
  EXPECT_TRUE(ops.update_engine_flames);
  EXPECT_TRUE(ops.update_visual);
  EXPECT_TRUE(ops.animate_crew);
  EXPECT_TRUE(ops.update_sounds);
  EXPECT_TRUE(ops.update_remote_sounds);
  EXPECT_TRUE(ops.follow_played_water_line);
  EXPECT_TRUE(ops.stop_sounds);
  EXPECT_TRUE(ops.play_network);
  EXPECT_TRUE(ops.play_replay);
  EXPECT_TRUE(ops.record);
  for (const auto& law : ops.autopilot) EXPECT_TRUE(law);
  EXPECT_TRUE(ops.step_weapons);
  EXPECT_TRUE(ops.trim_sails);
  EXPECT_TRUE(ops.animate_parts);
  // The panel entries go through the panel module's factory.
  EXPECT_TRUE(ops.panel_frame);
  EXPECT_TRUE(ops.panel_frame_move);
}

// The weapons step moves the vehicle's smokes, flames and trails: smoke_frame's frame step.
TEST_F(VehicleStep, TheWeaponsStepMovesTheEffectNodesUnderTheSmokeFrame) {
  struct counted : frame {
    int steps = 0;
    void frame_move() override { ++steps; }
  };
  vehicle v;
  give_frames(v);
  auto* node = new counted;
  node->owned = true;
  v.smoke_frame->attach(node);
  const vehicle_step_operations ops = default_step_operations();
  ops.step_weapons(v);
  EXPECT_EQ(node->steps, 1);
  vehicle bare;  // without frames nothing happens
  ops.step_weapons(bare);
}

// The visual state hands the flames their sizes and the trails their widths, and smoke_frame's
// frame step moves them: one step a frame in all, or flames scroll and trails age twice as fast.
TEST_F(VehicleStep, TheProgramsStepMovesFlamesAndTrailsOnceAFrame) {
  g_vehicle_step_operations = default_step_operations();
  scene_proxie& w = g_scene_proxie;
  const float saved_seconds = w.frame_seconds;
  const std::int32_t saved_now = w.now_ms;
  w.frame_seconds = 0.1f;

  vehicle boat;
  give_frames(boat);
  boat.type = vehicle_type::boat;
  boat.has_engine = 1;
  boat.engine_on = 1;
  boat.throttle = 1;  // full ahead: the flame at its configured size
  boat.sweeps_pos = 0.5f;  // the trails' intensity
  flame_request fr;
  fr.diameter = 0.8f;
  auto* f = dynamic_cast<flame*>(g_vehicle_effects.make_flame(*boat.smoke_frame, fr));
  trail_request tr;
  tr.diameter = 2;
  auto* t = dynamic_cast<trail*>(g_vehicle_effects.make_trail(*boat.smoke_frame, tr));
  ASSERT_TRUE(f && t);
  boat.flames[0] = f, boat.flame_count = 1;
  boat.trails[0] = t, boat.trail_count = 1;
  f->in_view = true;
  const float v_before = f->vertices[0].v;
  t->level[1] = 700;  // fading in: loses dt x level a step
  t->last_shift_ms = w.now_ms;  // no section shift this frame

  boat.step();
  EXPECT_FLOAT_EQ(f->scale_x, 0.8f);
  EXPECT_FLOAT_EQ(f->scale_z, 3.2f);
  EXPECT_NEAR(f->vertices[0].v - v_before, f->scroll_speed * 0.1f, 1e-5f) << "one scroll";
  EXPECT_FLOAT_EQ(t->width, 1) << "intensity x configured diameter";
  EXPECT_FLOAT_EQ(t->level[0], 688.5f) << "the head laid at that width, then one decay step";
  EXPECT_NEAR(t->level[1], 630, 1e-3f) << "one decay step";

  w.frame_seconds = saved_seconds;
  w.now_ms = saved_now;
}

}  // namespace
