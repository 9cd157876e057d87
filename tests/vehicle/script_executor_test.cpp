// The script's step on a vehicle whose other modules' operations are recorded: the lasting
// pattern, the gate of the steering commands, the broken rule, the until limits, the waits, the
// commands that act once, the moves and the status line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "support/script_fixture.h"

namespace {

class ScriptExecutor : public script_test {};

TEST_F(ScriptExecutor, AnEmptyOrFinishedScriptLeavesTheVehicleAlone) {
  v->auto_pilot = 0;
  v->ap_flags = 7;
  frames(2);
  EXPECT_EQ(v->auto_pilot, 0);
  EXPECT_EQ(v->ap_flags, 7);
  EXPECT_TRUE(s->first_step);

  load("engine on");
  frames(1);
  EXPECT_EQ(v->engine_on, 1);
  v->auto_pilot = 0;
  v->engine_on = 0;
  frames(3);
  EXPECT_EQ(v->auto_pilot, 0);
  EXPECT_EQ(v->engine_on, 0);
  EXPECT_TRUE(calls_.empty());
}

// The first step keeps the start: position plus the world origin, its longitude and latitude,
// and the heading. A restart keeps it and does not take it again, so the start degrees stay 0.
TEST_F(ScriptExecutor, TheFirstStepRecordsTheStartAndARestartDoesNotTakeItAgain) {
  scene_proxie& w = g_scene_proxie;
  w.origin_x = 5000;
  w.origin_y = 7;
  w.origin_z = -2000;
  v->mass_frame->set_position(100, 20, 300);
  v->heading = 1.25f;
  load("engine on\nrestart\nfly origin");
  frames(1);
  EXPECT_EQ(v->auto_pilot, 1);
  EXPECT_EQ(v->ap_flags, 3);
  EXPECT_FALSE(s->first_step);
  EXPECT_FLOAT_EQ(s->start_x, 5100);
  EXPECT_FLOAT_EQ(s->start_y, 27);
  EXPECT_FLOAT_EQ(s->start_z, -1700);
  EXPECT_FLOAT_EQ(s->start_lon, 5.1f);
  EXPECT_FLOAT_EQ(s->start_lat, -1.7f);
  EXPECT_FLOAT_EQ(s->start_heading, 1.25f);

  frames(1);  // restart
  EXPECT_EQ(s->current, 0);
  v->mass_frame->set_position(900, 20, 900);
  frames(1);
  EXPECT_EQ(s->start_lon, 0);
  EXPECT_EQ(s->start_lat, 0);
  EXPECT_FLOAT_EQ(s->start_x, 5100);
  EXPECT_FLOAT_EQ(s->start_heading, 1.25f);
  // Moved on to "fly origin" (as the script manager may): it steers for longitude 0, latitude 0.
  s->current = 2;
  s->target_lon = s->target_lat = 9;
  frames(2);
  EXPECT_EQ(s->target_lon, 0);
  EXPECT_EQ(s->target_lat, 0);
  EXPECT_NEAR(v->ap_heading, std::atan2(-900.0f - 5000, -900.0f + 2000), 1e-5);
}

// A lasting command starts in its first frame, runs and tests its end in the next ones; the
// next command starts in the frame after its end.
TEST_F(ScriptExecutor, StayStopsTheVehicleThenEndsInItsSecondFrameWithoutLimits) {
  v->engine_on = 1;
  v->flaps = 2;
  v->spoilers = 3;
  v->stick_x_set = 1;
  v->speed = 4;
  load("stay\nengine on");
  frames(1);
  EXPECT_EQ(v->engine_on, 0);
  EXPECT_EQ(v->parking_brake, 1);
  EXPECT_EQ(v->flaps, 0);
  EXPECT_EQ(v->spoilers, 0);
  EXPECT_EQ(v->stick_x_set, 0);  // the controls' state cleared
  EXPECT_EQ(s->state, 1);
  EXPECT_EQ(s->current, 0);
  EXPECT_EQ(v->ap_flags, 11);

  frames(1);
  EXPECT_EQ(s->state, 0);
  EXPECT_EQ(s->current, 1);
  EXPECT_FLOAT_EQ(s->elapsed, 1);
  EXPECT_FLOAT_EQ(s->distance, 4);
  EXPECT_EQ(v->engine_on, 0);

  frames(1);
  EXPECT_EQ(v->engine_on, 1);
  EXPECT_EQ(v->ap_flags, 3);
}

// While the pilot's own avoidance holds (a stamp ahead of now, across the clock's wrap too), the
// steering commands wait with the avoidance bit set; the others run.
TEST_F(ScriptExecutor, TheSteeringCommandsWaitWhileTheAvoidanceHolds) {
  struct row {
    const char* text;
    bool gated;
  };
  const row rows[] = {{"stay", true}, {"wait 1", true}, {"engine on", false}, {"thrusters 1 1 1", false}};
  const std::int32_t nows[] = {100000, platform::tick_after(0, -500)};
  for (const std::int32_t now : nows) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.text) + " at " + std::to_string(now));
      g_scene_proxie.now_ms = now;
      v->avoid_until = platform::tick_after(now, 1000);
      v->engine_on = 0;
      load(r.text);
      frames(3);
      EXPECT_EQ(v->ap_flags, r.gated ? 11 : 3);
      EXPECT_EQ(s->state == 0 && s->current == 0, r.gated);

      g_scene_proxie.now_ms = platform::tick_after(now, 1000);
      frames(1);
      EXPECT_TRUE(s->state == 1 || s->current == 1);
    }
  }
  // A vehicle that never avoided (stamp 0) seen from half a wrap away holds nothing.
  g_scene_proxie.now_ms = platform::tick_after(0, 0x3fffffff);
  v->avoid_until = 0;
  load("stay");
  frames(1);
  EXPECT_EQ(s->state, 1);
}

// A broken vehicle's lasting command does nothing in the air and ends once it rests on the
// ground or the water; the commands that act once still act.
TEST_F(ScriptExecutor, ABrokenVehicleEndsItsLastingCommandOnceItRests) {
  give_root();
  v->root_element->broken = true;
  for (const char* text : {"stay", "wait 1", "thrusters 1 1 1"}) {
    SCOPED_TRACE(text);
    v->on_ground = v->in_water = 0;
    v->engine_on = 1;
    v->thrusters_set = 0;
    load(std::string(text) + "\nengine off");
    frames(3);
    EXPECT_EQ(s->current, 0);
    EXPECT_EQ(s->state, 0);
    EXPECT_EQ(v->engine_on, 1);
    EXPECT_EQ(v->thrusters_set, 0);
    v->in_water = 1;
    frames(1);
    EXPECT_EQ(s->current, 1);
    frames(1);
    EXPECT_EQ(v->engine_on, 0);
  }
  load("lights on");
  frames(1);
  EXPECT_EQ(v->cockpit_light, 1);
}

// Each limit ends a running command on its own, at its edge.
TEST_F(ScriptExecutor, EachUntilLimitEndsTheCommandAtItsEdge) {
  struct row {
    const char* until;
    std::function<void(script&, vehicle&)> set;
    bool ends;
  };
  const row rows[] = {
      {"until altitude 100", [](script&, vehicle& u) { u.altitude = 30.49f; }, true},
      {"until altitude 100", [](script&, vehicle& u) { u.altitude = 30.47f; }, false},
      {"until distance 1", [](script&, vehicle& u) { u.speed = 1853; }, true},
      {"until distance 1", [](script&, vehicle& u) { u.speed = 1852; }, false},
      {"until time 1", [](script&, vehicle&) { g_scene_proxie.sim_seconds = 60.5f; }, true},
      {"until time 1", [](script&, vehicle&) { g_scene_proxie.sim_seconds = 60; }, false},
      {"until kills 2", [](script& sc, vehicle&) { sc.kills = 2; }, true},
      {"until kills 2", [](script& sc, vehicle&) { sc.kills = 1; }, false},
      {"until fuel 0.5", [](script&, vehicle& u) { u.fuel_fraction = 0.49f; }, true},
      {"until fuel 0.5", [](script&, vehicle& u) { u.fuel_fraction = 0.5f; }, false},
      // The stay's own search sets the pursuit, or finds no one.
      {"until engage 1", [this](script& sc, vehicle&) { sc.engage_on = true, other("enemy", {0, 0, 100}); }, true},
      {"until engage 1", [](script& sc, vehicle&) { sc.engage_on = true; }, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.until) + (r.ends ? " ends" : " holds"));
    v = std::make_unique<vehicle>();
    give_frames(*v);
    table_.assign(1, v.get());
    v->fuel_fraction = 1;
    v->speed = 0;
    g_scene_proxie.sim_seconds = 1;
    load(std::string(r.until) + "\nstay");
    frames(2);  // the limit, then the stay's start
    ASSERT_EQ(s->current, 1);
    ASSERT_EQ(s->state, 1);
    s->nav_mode = 3;
    r.set(*s, *v);
    frames(1);
    EXPECT_EQ(s->current, r.ends ? 2 : 1);
    EXPECT_EQ(s->nav_mode, r.ends ? 0 : 3);
  }
}

// "until time 2", "stay", "done": stopped with the brake set for 120 s, then the limits go.
TEST_F(ScriptExecutor, AStayUnderATimeLimitHoldsItsTwoMinutes) {
  g_scene_proxie.sim_seconds = 0.5f;
  v->engine_on = 1;
  load("until time 2\nstay\ndone");
  frames(2);
  ASSERT_EQ(s->current, 1);
  frames(240);  // 120 s
  EXPECT_EQ(s->current, 1);
  EXPECT_EQ(v->engine_on, 0);
  EXPECT_EQ(v->parking_brake, 1);
  frames(1);
  EXPECT_EQ(s->current, 2);
  frames(1);
  EXPECT_EQ(s->current, 3);
  EXPECT_EQ(s->until_time, 0);
}

// A wait is its own timer: "wait 1" after "until time 5" lasts 60 s and leaves no time limit.
TEST_F(ScriptExecutor, AWaitLastsItsMinutesAndClearsTheTimeLimit) {
  load("until time 5\nwait 1\nengine on");
  frames(1);
  EXPECT_FLOAT_EQ(s->until_time, 300);
  frames(1);
  EXPECT_FLOAT_EQ(s->until_time, 60);
  EXPECT_EQ(frames_until_past(1, 1000), 61);
  EXPECT_EQ(s->until_time, 0);
  frames(1);
  EXPECT_EQ(v->engine_on, 1);
}

TEST_F(ScriptExecutor, ThrustersPushForTheirMinutesThenLetGo) {
  load("thrusters 0.5 -1 2");
  frames(1);
  EXPECT_FLOAT_EQ(v->bow_thruster, 0.5f);
  EXPECT_FLOAT_EQ(v->stern_thruster, -1);
  EXPECT_EQ(v->thrusters_set, 1);
  EXPECT_FLOAT_EQ(s->until_time, 120);
  EXPECT_EQ(frames_until_past(0, 1000), 121);
  EXPECT_EQ(v->thrusters_set, 0);
  EXPECT_EQ(s->until_time, 0);
}

// Break crashes the vehicle once and holds until the wreck rests; eject holds until the pilot
// has landed and the ejector is gone.
TEST_F(ScriptExecutor, BreakAndEjectHoldUntilTheirEnd) {
  give_root();
  load("break\neject");
  frames(3);
  EXPECT_EQ(calls_, (std::vector<std::string>{"crash 3"}));
  EXPECT_EQ(s->current, 0);
  v->root_element->broken = true;
  v->root_element->frozen = true;
  frames(1);
  EXPECT_EQ(s->current, 1);

  frames(3);
  EXPECT_EQ(calls_, (std::vector<std::string>{"crash 3", "eject_pilot"}));
  ASSERT_NE(v->ejector, nullptr);
  EXPECT_EQ(s->current, 1);
  v->delete_ejector();
  frames(1);
  EXPECT_EQ(s->current, 2);
}

// The commands that act once, each on its switch word.
TEST_F(ScriptExecutor, TheOneFrameCommandsActAndAdvance) {
  struct row {
    const char* text;
    std::function<void(vehicle&)> before;
    std::function<bool(const vehicle&)> check;
    std::vector<std::string> calls;
  };
  const row rows[] = {
      {"refuel", [](vehicle& u) { u.fuel = 1, u.fuel_time = 900; }, [](const vehicle& u) { return u.fuel == 900; }, {}},
      {"repair", {}, {}, {"reset_physics"}},
      {"lights on",
       [](vehicle& u) { u.light_on[5] = 0; },
       [](const vehicle& u) { return u.cockpit_light == 1 && u.light_on[5] == 1 && u.light_on[130] == 1; },
       {}},
      {"lights off", {}, [](const vehicle& u) { return u.cockpit_light == 0 && u.light_on[5] == 0; }, {}},
      {"anchor on", [](vehicle& u) { u.engine_on = 1; }, [](const vehicle& u) { return u.engine_on == 0; },
       {"drop_anchor"}},
      {"anchor off", {}, [](const vehicle& u) { return u.engine_on == 1; }, {"toggle_dock_or_hook"}},
      {"dock on", [](vehicle& u) { u.engine_on = 1; },
       [](const vehicle& u) { return u.engine_on == 0 && u.docked == 1; }, {"reapply_dock_state 1"}},
      {"dock off", [](vehicle& u) { u.docked = 1; },
       [](const vehicle& u) { return u.engine_on == 1 && u.docked == 0; }, {"reapply_dock_state 0"}},
      {"parachute on", {}, [](const vehicle& u) { return u.parachute_deployed == 1; }, {"deploy_parachute 1"}},
      {"parachute off", [](vehicle& u) { u.parachute_deployed = 1; },
       [](const vehicle& u) { return u.parachute_deployed == 0; }, {"deploy_parachute 0"}},
      {"animation on", {}, [](const vehicle& u) { return u.animation_on[0] == 1; }, {}},
      {"animation off", [](vehicle& u) { u.animation_on[0] = 1; }, [](const vehicle& u) { return u.animation_on[0] == 0; },
       {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    calls_.clear();
    if (r.before) r.before(*v);
    load(r.text);
    frames(1);
    EXPECT_EQ(s->current, 1);
    EXPECT_EQ(s->state, 0);
    if (r.check) {
      EXPECT_TRUE(r.check(*v));
    }
    EXPECT_EQ(calls_, r.calls);
  }
}

// Respawn goes back to the start (less the origin that moved since), flying when it is higher
// than 10 m above the ground or water; moveto sets the vehicle down at a place and heading;
// moveby shifts it by metres east and north onto the heading it gives, under way. Each repairs
// first and clears the replay.
TEST_F(ScriptExecutor, RespawnMoveToAndMoveByPlaceTheVehicle) {
  scene_proxie& w = g_scene_proxie;
  struct row {
    float start_height, ground;
    const char* placement;
  };
  for (const row& r : {row{20, 5, "flying"}, row{12, 5, "at rest"}, row{11, -50, "flying"}, row{9, -50, "at rest"}}) {
    SCOPED_TRACE(r.start_height);
    calls_.clear();
    ground_ = r.ground;
    w.origin_x = w.origin_z = 0;
    v->mass_frame->set_position(100, r.start_height, 200);
    v->heading = 0.5f;
    load("engine on\nrespawn");
    frames(1);
    w.origin_x = 40;
    w.origin_z = -60;
    v->mass_frame->set_position(7, 8, 9);
    v->heading = 2;
    frames(1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"reset_physics", std::string("set_position ") + r.placement,
                                                "clear_replay"}));
    EXPECT_FLOAT_EQ(placed_.x, 60);
    EXPECT_FLOAT_EQ(placed_.y, r.start_height);
    EXPECT_FLOAT_EQ(placed_.z, 260);
    EXPECT_FLOAT_EQ(placed_heading_, 0.5f);
  }

  w.origin_x = w.origin_z = 0;
  ground_ = 3;  // above the water
  calls_.clear();
  load("moveto 0.25 -0.5 90");
  frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"reset_physics", "set_position at rest", "clear_replay"}));
  EXPECT_FLOAT_EQ(placed_.x, 250);
  EXPECT_FLOAT_EQ(placed_.y, 3);
  EXPECT_FLOAT_EQ(placed_.z, -500);
  EXPECT_NEAR(placed_heading_, 1.5707964f, 1e-6);

  ground_ = -20;  // the water, at 0
  calls_.clear();
  v->heading = 0.75f;
  v->mass_frame->set_position(10, 30, 20);
  load("moveby 100 -50 270");
  frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"reset_physics", "set_position flying", "clear_replay"}));
  EXPECT_FLOAT_EQ(placed_.x, 110);
  EXPECT_FLOAT_EQ(placed_.y, 0);
  EXPECT_FLOAT_EQ(placed_.z, -30);
  EXPECT_NEAR(placed_heading_, 4.712389f, 1e-5) << "the heading it gives, not the one it had";
}

// Each moveby is bounded, their sum is not: a placement off the scenery's grid, or beyond any
// sane distance when there is no grid, is refused with one log line a load, the vehicle staying
// where it was (not repaired either), and the script going on.
TEST_F(ScriptExecutor, APlacementOffTheSceneryIsRefusedAndTheVehicleStays) {
  scene_proxie& w = g_scene_proxie;
  // A grid of 2 km each way from the origin.
  const auto on_grid = [](float x, float z) { return x >= 0 && x <= 2000 && z >= 0 && z <= 2000; };
  struct placement {
    const char* what;
    const char* text;
    bool grid;
    float origin_x;
    bool placed;
    vec3 at;
  };
  const placement placements[] = {
      {"a move onto the grid", "moveby 100 -50 270", true, 0, true, {1100, 0, 950}},
      {"a move off its east edge", "moveby 1500 0 0", true, 0, false, {1000, 30, 1000}},
      {"a move to a place off it", "moveto 5 5 0", true, 0, false, {1000, 30, 1000}},
      {"a move to a place on it", "moveto 0.5 1.5 0", true, 0, true, {500, 0, 1500}},
      {"without a grid, a move within reach", "moveby 1e6 0 0", false, 0, true, {1001000, 0, 1000}},
      {"without a grid, a move beyond reach of the origin", "moveby 1e7 0 0", false, 0, false, {1000, 30, 1000}},
      {"beyond reach counted from where the origin has moved", "moveby 1e6 0 0", false, 9.5e6f, false,
       {1000, 30, 1000}},
  };
  for (const placement& p : placements) {
    SCOPED_TRACE(p.what);
    g_app.log_text.clear();
    calls_.clear();
    g_script_world.inside_scenery = p.grid ? std::function<bool(float, float)>(on_grid) : nullptr;
    w.origin_x = p.origin_x;
    v->mass_frame->set_position(1000, 30, 1000);
    load(std::string(p.text) + "\nengine on");
    frames(2);
    EXPECT_EQ(s->current, 2) << "the script goes on";
    EXPECT_NEAR(v->mass_frame->get_x(), p.at.x, 0.5f);
    EXPECT_NEAR(v->mass_frame->get_z(), p.at.z, 0.5f);
    if (!p.placed) { EXPECT_FLOAT_EQ(v->mass_frame->get_y(), p.at.y); }
    EXPECT_EQ(calls_.empty(), !p.placed);
    EXPECT_EQ(g_app.log_text.find("lies outside the scenery; the vehicle stays where it is") != std::string::npos,
              !p.placed)
        << g_app.log_text;
  }
  w.origin_x = 0;

  // A moveby and restart loop walks the vehicle to the grid's edge and no farther, logged once.
  g_app.log_text.clear();
  g_script_world.inside_scenery = on_grid;
  v->mass_frame->set_position(1000, 30, 1000);
  load("moveby 300 0 90\nrestart");
  frames(40);
  EXPECT_FLOAT_EQ(v->mass_frame->get_x(), 1900);
  EXPECT_EQ(g_app.log_text, "Script test.txt of launch: moveby to (2200, 1000) lies outside the scenery; the vehicle "
                            "stays where it is\n");
}

// The step ends with the status: shown and spoken only with verbal on; a print shows anyway,
// percent signs and all.
TEST_F(ScriptExecutor, TheStatusShowsOnlyWhenVerbalAndPrintAlways) {
  scene_proxie& w = g_scene_proxie;
  load("engine on\nprint 100% sure %s\nverbal on\nengine off");
  w.status_text = "before";
  std::snprintf(s->status, sizeof s->status, "%s", "Navigation");
  frames(1);
  EXPECT_EQ(w.status_text, "before");
  frames(1);
  EXPECT_EQ(w.status_text, " 100% sure %s");
  frames(1);  // verbal on: the status shows in the same frame
  EXPECT_EQ(w.status_text, "launch : Navigation");
  w.status_text = "other";
  frames(1);
  EXPECT_EQ(w.status_text, "other");
}

}  // namespace
