// The visual state: which model shows, what the water effects, smokes, flames, glow and trails
// are handed, and the eye point's sway, with recorders in place of the effect modules.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_frames.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_step.h"
#include "world/scene_proxie.h"

namespace {

struct smoke_drive {
  int particles = -1;
  float start_age = -1;
  bool drift_given = false;
  vec3 drift{0, 0, 0};
};

void expect_near(const vec3& a, const vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A boat with the frames of its files, the camera 100 m away with a field of view of 1 rad, and
// recorders for what the effect nodes are handed.
class VisualState : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_controls_ = g_vehicle_effect_controls;
    saved_ops_ = g_vehicle_step_operations;
    saved_fov_ = g_scene_proxie.camera_fov;
    saved_now_ = g_scene_proxie.now_ms;
    saved_dt_ = g_scene_proxie.frame_seconds.load();
    saved_cloud_base_ = g_scene_proxie.cloud_base;
    saved_visibility_ = g_app.visibility;
    saved_sway_ = g_app.sway_view;

    g_scene_proxie.camera_fov = &fov;
    g_scene_proxie.now_ms = 50000;
    g_scene_proxie.frame_seconds = 0.1f;
    g_scene_proxie.cloud_base = 1000;
    g_app.visibility = 25000;
    g_app.sway_view = true;

    vehicle_effect_controls& c = g_vehicle_effect_controls;
    c = {};
    c.set_emitting = [this](frame& f, bool on) { emitting[&f] = on; };
    c.set_flow = [this](frame& f, const vec3& v) { flow[&f] = v; };
    c.smoke_setup_of = [this](const frame& f) { return setups.at(&f); };
    c.drive_smoke = [this](frame& f, int n, float age, const vec3* drift) {
      drives[&f] = {n, age, drift != nullptr, drift ? *drift : vec3{0, 0, 0}};
    };
    c.flame_size = [this](const frame& f) { return flame_sizes.at(&f); };
    c.build_flame_sprites = [this](frame& f, float level) { sprite_levels[&f] = level; };
    c.set_flame_sizes = [this](frame& f, const vec3& s) { sizes[&f] = s; };
    c.update_flame = [this](frame& f) { ++flame_steps[&f]; };
    c.trail_strength = [](const frame&) { return 0.5f; };
    c.update_trail = [this](frame& f, float i) { trail_intensity[&f] = i; };

    vehicle_step_operations& ops = g_vehicle_step_operations;
    ops.animate_parts = [this](vehicle&) { seen.push_back("parts"); };
    ops.animate_crew = [this](vehicle&) { seen.push_back("crew"); };

    give_frames(v);
    v.type = vehicle_type::boat;
    v.size = 10;
    v.model->box_min = {-2, -1, -5};
    v.model->box_max = {2, 2, 5};
    v.mass_frame->camera_distance = 100;
  }
  void TearDown() override {
    v.unload();
    g_vehicle_effect_controls = saved_controls_;
    g_vehicle_step_operations = saved_ops_;
    g_scene_proxie.camera_fov = saved_fov_;
    g_scene_proxie.now_ms = saved_now_;
    g_scene_proxie.frame_seconds = saved_dt_;
    g_scene_proxie.cloud_base = saved_cloud_base_;
    g_app.visibility = saved_visibility_;
    g_app.sway_view = saved_sway_;
  }

  frame* node(frame*& slot, const char* name) {
    create_frame(v.smoke_frame, slot, name);
    return slot;
  }
  // An effect node on smoke_frame at a local x, counted in the vehicle's slots.
  frame* counted(frame* (&slots)[vehicle::max_effects], std::int32_t& count, const char* name, float local_x) {
    frame*& f = slots[count++];
    create_frame(v.smoke_frame, f, name);
    f->local.m[3][0] = local_x;
    return f;
  }
  frame* smoke(const smoke_setup& set, float local_x = 0) {
    frame* f = counted(v.smokes, v.smoke_count, "smoke", local_x);
    setups[f] = set;
    return f;
  }
  frame* flame(float size, float local_x) {
    frame* f = counted(v.flames, v.flame_count, "flame", local_x);
    flame_sizes[f] = size;
    return f;
  }

  vehicle v;
  float fov = 1;
  std::vector<std::string> seen;
  std::map<const frame*, bool> emitting;
  std::map<const frame*, vec3> flow;
  std::map<const frame*, smoke_setup> setups;
  std::map<const frame*, smoke_drive> drives;
  std::map<const frame*, float> flame_sizes;
  std::map<const frame*, float> sprite_levels;
  std::map<const frame*, vec3> sizes;
  std::map<const frame*, int> flame_steps;
  std::map<const frame*, float> trail_intensity;

 private:
  vehicle_effect_controls saved_controls_;
  vehicle_step_operations saved_ops_;
  float* saved_fov_ = nullptr;
  std::int32_t saved_now_ = 0;
  float saved_dt_ = 0;
  float saved_cloud_base_ = 0;
  float saved_visibility_ = 0;
  bool saved_sway_ = true;
};

// ---- model choice

TEST_F(VisualState, AWreckShowsWhenCrashedAndKeepsItsWaterEffectsButNotItsAnimation) {
  create_frame(v.body_frame, v.broken_model, "broken");
  node(v.wake1, "wake1");
  for (const bool crashed : {true, false}) {
    SCOPED_TRACE(crashed);
    seen.clear();
    emitting.clear();
    v.crashed = crashed ? 1 : 0;
    v.update_visual();
    EXPECT_EQ(v.broken_model->enabled, crashed);
    EXPECT_EQ(v.model->enabled, !crashed);
    EXPECT_EQ(emitting.count(v.wake1), 1u);
    const std::vector<std::string> animated = crashed ? std::vector<std::string>{} : std::vector<std::string>{"parts", "crew"};
    EXPECT_EQ(seen, animated);
  }
}

// The simple model shows once 0.2 x distance x field of view reaches the size; a narrower field
// of view brings the full model back at the same distance.
TEST_F(VisualState, TheSimpleModelTakesOverAtAFifthOfTheFieldOfView) {
  create_frame(v.body_frame, v.simple_model, "simple");
  struct step {
    float distance, fov;
    bool simple;
  };
  for (const step s : {step{49, 1, false}, step{50, 1, true}, step{200, 1, true}, step{50, 0.5f, false}}) {
    SCOPED_TRACE(s.distance);
    seen.clear();
    v.mass_frame->camera_distance = s.distance;
    fov = s.fov;
    v.update_visual();
    EXPECT_EQ(v.simple_model->enabled, s.simple);
    EXPECT_EQ(v.model->enabled, !s.simple);
    EXPECT_EQ(seen.size(), s.simple ? 0u : 2u);
  }
}

// A vehicle with both: whole, the distance picks the full or the simple model; wrecked, only the
// wreck shows, near or far.
TEST_F(VisualState, AVehicleWithAWreckAndASimpleModelShowsOneOfThreeByStateAndDistance) {
  create_frame(v.body_frame, v.broken_model, "broken");
  create_frame(v.body_frame, v.simple_model, "simple");
  struct step {
    int crashed;
    float distance;
    bool full, simple, broken;
  };
  for (const step s : {step{0, 20, true, false, false}, step{0, 200, false, true, false},
                       step{1, 200, false, false, true}, step{1, 20, false, false, true},
                       step{0, 20, true, false, false}}) {
    SCOPED_TRACE(testing::Message() << s.crashed << " at " << s.distance);
    v.crashed = s.crashed;
    v.mass_frame->camera_distance = s.distance;
    v.update_visual();
    EXPECT_EQ(v.model->enabled, s.full);
    EXPECT_EQ(v.simple_model->enabled, s.simple);
    EXPECT_EQ(v.broken_model->enabled, s.broken);
  }
}

TEST_F(VisualState, WithoutOtherModelsTheMainModelAnimatesAndStays) {
  v.crashed = 1;
  v.update_visual();
  EXPECT_TRUE(v.model->enabled);
  EXPECT_EQ(seen, (std::vector<std::string>{"parts", "crew"}));
}

// ---- water effects

// The water line against the model's box (y from -1 to 2 in the body): in the band the hull
// wakes and sprays when moving; within 10 m of it the spray stays drawn but emits nothing.
TEST_F(VisualState, TheBowSprayAndWakesFollowTheWaterBand) {
  node(v.sprinkle1, "spray");
  node(v.wake1, "wake1");
  node(v.wake2, "wake2");
  struct step {
    float water, speed;
    bool moving, in_band, drawn;
  };
  for (const step s : {step{0, 5, true, true, true}, step{0, 0.5f, false, true, true}, step{3, 5, false, false, true},
                       step{12.5f, 5, false, false, false}, step{-11, 5, false, false, true},
                       step{-11.5f, 5, false, false, false}}) {
    SCOPED_TRACE(s.water);
    v.water_height = s.water;
    v.speed = s.speed;
    v.update_effect_emitters();
    EXPECT_EQ(emitting[v.sprinkle1], s.moving);
    EXPECT_EQ(emitting[v.wake1], s.moving);
    EXPECT_EQ(emitting[v.wake2], s.in_band);
    EXPECT_EQ(v.sprinkle1->enabled, s.drawn);
  }
  // A hydrofoil's ride height lifts the water line into the band.
  v.water_height = -3;
  v.hydro_alt = 3;
  v.update_effect_emitters();
  EXPECT_TRUE(emitting[v.wake1]);
  // Far away the spray is not drawn: 25 x size against distance x field of view.
  v.mass_frame->camera_distance = 250;
  v.update_effect_emitters();
  EXPECT_FALSE(v.sprinkle1->enabled);
}

TEST_F(VisualState, ThePropellerAndThrusterWashesFlowWithTheirLevers) {
  node(v.wake2, "wash");
  node(v.wake3, "bow");
  node(v.wake4, "stern");
  v.body_frame->set_orientation(pi / 2, 0, 0);  // heading east: forward is +x, right is -z
  v.body_frame->update_world();
  const vec3 forward = v.body_frame->get_forward();
  const vec3 right = v.body_frame->world.right();

  v.engine_on = 1;
  v.throttle = 1;  // full astern on a boat's lever
  v.bow_thruster = 0.1f;
  v.stern_thruster = -0.5f;
  v.update_effect_emitters();
  expect_near(flow[v.wake2], forward * -5.0f);
  EXPECT_FALSE(emitting[v.wake3]);  // above 0.1, not at it
  EXPECT_TRUE(emitting[v.wake4]);
  expect_near(flow[v.wake3], right * -0.1f);
  expect_near(flow[v.wake4], right * 0.5f);

  v.bow_thruster = 0.11f;
  v.engine_on = 0;
  v.update_effect_emitters();
  EXPECT_TRUE(emitting[v.wake3]);
  expect_near(flow[v.wake2], vec3{0, 0, 0});
}

// ---- smoke emitters

TEST_F(VisualState, TwinExhaustsFollowTheirOwnEngineAndTheWashDriftsWithItsLever) {
  const frame* left = smoke({.particles = 40, .size = 2, .interval = 0.1f}, -1);
  const frame* right = smoke({.particles = 40, .size = 2, .interval = 0.1f}, 1);
  const frame* wash = smoke({.particles = 10, .size = 1, .interval = 0.1f, .wash_drift = true}, 1);
  v.twin_engines = 1;
  v.engine_on = 1;
  v.engine2_level = 0;
  v.engine1_level = 0.5f;
  v.engine_level = 1;
  v.throttle1 = 0.75f;
  v.update_effect_emitters();
  EXPECT_EQ(drives[left].particles, 0);
  EXPECT_FLOAT_EQ(drives[left].start_age, 1);  // 0.5 x (1 - 0) x 2
  EXPECT_EQ(drives[right].particles, 20);
  EXPECT_FLOAT_EQ(drives[right].start_age, 0.5f);
  EXPECT_FALSE(drives[right].drift_given);
  ASSERT_TRUE(drives[wash].drift_given);
  expect_near(drives[wash].drift, v.body_frame->get_forward() * -2.5f);

  v.twin_engines = 0;  // one engine: every exhaust follows the main level
  v.update_effect_emitters();
  EXPECT_EQ(drives[left].particles, 40);
  EXPECT_FLOAT_EQ(drives[left].start_age, 0);
}

TEST_F(VisualState, HornAndIdleSmokesShowWhileTheHornSoundsAndTheEngineRuns) {
  const frame* horn = smoke({.particles = 20, .interval = 0.1f, .horn = true});
  const frame* idle = smoke({.particles = 30, .interval = 0.1f, .idle = true});
  struct step {
    std::int32_t horn_left_ms;
    bool engine;
    float horn_age, idle_age;
  };
  for (const step s : {step{2000, true, 0, 0}, step{1000, true, 0, 0}, step{500, false, 1, 30},
                       step{0, false, 2, 30}, step{-300, true, 2, 0}}) {
    SCOPED_TRACE(s.horn_left_ms);
    v.horn_until = g_scene_proxie.now_ms + s.horn_left_ms;
    v.engine_on = s.engine ? 1 : 0;
    v.update_effect_emitters();
    EXPECT_EQ(drives[horn].particles, 20);
    EXPECT_NEAR(drives[horn].start_age, s.horn_age, 1e-5f);
    EXPECT_EQ(drives[idle].particles, 30);
    EXPECT_FLOAT_EQ(drives[idle].start_age, s.idle_age);
  }
}

// ---- glow, flames, trails

TEST_F(VisualState, TheGlowShowsBelow1Point2AndPointsAlongTheFlow) {
  node(v.engine_flame, "glow");
  v.velocity = {0, 0, 30};
  v.glow_level = 1.19f;
  v.update_engine_flames();
  EXPECT_TRUE(v.engine_flame->enabled);
  EXPECT_FLOAT_EQ(sprite_levels[v.engine_flame], 1.19f);
  EXPECT_EQ(flame_steps[v.engine_flame], 1);
  expect_near(sizes[v.engine_flame], vec3{2.5f, 2.5f, 6.25f});  // the box's maxima 2, 2, 5

  v.velocity = {30, 0, 0};  // across: the glow widens to the length and turns a quarter
  v.update_engine_flames();
  expect_near(sizes[v.engine_flame], vec3{6.25f, 2.5f, 6.25f});
  expect_near(v.engine_flame->local.forward(), vec3{1, 0, 0});

  v.glow_level = 1.2f;
  v.update_engine_flames();
  EXPECT_FALSE(v.engine_flame->enabled);
  EXPECT_EQ(flame_steps[v.engine_flame], 2);
}

TEST_F(VisualState, EngineFlamesGrowWithTheirLever) {
  const frame* right = flame(2, 1);
  const frame* left = flame(2, -1);
  v.engine_on = 1;
  v.type = vehicle_type::boat;  // a boat's lever counts from its middle
  v.throttle1 = 1;
  v.throttle2 = 0.75f;
  v.twin_engines = 1;
  v.update_engine_flames();
  expect_near(sizes[right], vec3{2, 2, 8});
  expect_near(sizes[left], vec3{1, 1, 4});
  EXPECT_EQ(flame_steps[right], 1);

  v.type = 4;  // an aeroplane's lever counts from 0, one lever for both
  v.twin_engines = 0;
  v.throttle = 0.5f;
  v.update_engine_flames();
  expect_near(sizes[left], vec3{1, 1, 4});
  v.engine_on = 0;
  v.update_engine_flames();
  expect_near(sizes[right], vec3{0, 0, 0});
}

// Trails need more than half the reference speed, more than 0.05 rad of incidence and a view
// below 8000 m under the clouds; swept wings make them by their sweep.
TEST_F(VisualState, TheTrailIntensityLaw) {
  frame* t = nullptr;
  create_frame(v.smoke_frame, t, "trail");
  v.trails[v.trail_count++] = t;
  v.ref_speed = 50;
  struct step {
    float speed, aoa, visibility, altitude, sweep, intensity;  // -1: off
  };
  for (const step s : {step{100, 0.1f, 5000, 500, 0, 0.5f * std::min(7.5f * 0.25f * 3000 / 3000, 1.0f)},
                       step{40, 0.1f, 7000, 500, 0, 0.5f * (1.5f * 0.25f * 1000 / 3000)},
                       step{25, 0.1f, 5000, 500, 0, 0}, step{100, 0.05f, 5000, 500, 0, 0},
                       step{100, 0.1f, 8000, 500, 0, -1}, step{100, 0.1f, 5000, 1000, 0, -1},
                       step{0, 0, 25000, 5000, 0.8f, 0.4f}}) {
    SCOPED_TRACE(s.speed);
    trail_intensity.clear();
    v.speed = s.speed;
    v.angle_of_attack = s.aoa;
    g_app.visibility = s.visibility;
    v.altitude = s.altitude;
    v.sweeps_pos = s.sweep;
    v.update_engine_flames();
    EXPECT_EQ(t->enabled, s.intensity >= 0);
    if (s.intensity >= 0) {
      EXPECT_NEAR(trail_intensity[t], s.intensity, 1e-5f);
    } else {
      EXPECT_EQ(trail_intensity.count(t), 0u);
    }
  }
}

// ---- view sway

// [max_g] 5 gives a gain of 1 and 10 a gain of 0.5, which halves the sway and the g-tint lag.
TEST_F(VisualState, TheSwayGainFollowsMaxGAndScalesTheLeanAndTheTint) {
  float lean[2] = {}, tint[2] = {};
  for (int i = 0; i < 2; ++i) {
    v.max_g = i == 0 ? 5 : 10;
    v.clamp_settings();
    EXPECT_FLOAT_EQ(v.sway_gain, i == 0 ? 1.0f : 0.5f);
    v.g_slow = v.g_load = v.g_tint = v.roll_lag = 0;
    v.load_factor = 1;
    v.bank = 0.2f;
    v.sway_view_frame();
    EXPECT_FLOAT_EQ(v.g_slow, 0.2f);
    EXPECT_FLOAT_EQ(v.g_load, 0.5f);
    tint[i] = v.g_tint;
    EXPECT_FLOAT_EQ(v.roll_lag, 0.04f);  // 2 x 0.2 x 0.1
    // Level: f = 0.8; pitch 0.05 x gain x 0.3, roll 0.5 x gain x 0.2 x 0.8.
    const mat4 expected = mat4::rotation_yaw_pitch_roll(0, 0.015f * v.sway_gain, 0.08f * v.sway_gain);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(v.view_frame->local.m[r][c], expected.m[r][c], 1e-5f);
    lean[i] = v.view_frame->local.up().x;
  }
  EXPECT_FLOAT_EQ(tint[0], 0.1f);
  EXPECT_FLOAT_EQ(tint[1], 0.05f);
  EXPECT_NEAR(lean[1], lean[0] / 2, 1e-3f);
}

TEST_F(VisualState, TheRollLagTakesTheShortWayAndTheOptionStopsTheSway) {
  v.roll_lag = 3.0f;
  v.bank = -3.0f;  // 0.28 rad past the half turn
  v.sway_view_frame();
  EXPECT_NEAR(v.roll_lag, 3.0f - 2 * pi + 2 * (2 * pi - 6.0f) * 0.1f, 1e-5f);

  g_app.sway_view = false;
  v.view_frame->set_orientation(0, 0, 0);
  const float lag = v.roll_lag;
  v.load_factor = 3;
  v.sway_view_frame();
  EXPECT_EQ(v.roll_lag, lag);
  EXPECT_NEAR(v.view_frame->local.m[1][1], 1, 1e-6f);
  EXPECT_GT(v.g_tint, 0);  // the lags still run
}

// The per-frame step runs the visual state from the program's table.
TEST_F(VisualState, TheStepsTableRunsTheVisualState) {
  const vehicle_step_operations ops = default_step_operations();
  create_frame(v.body_frame, v.broken_model, "broken");
  v.crashed = 1;
  ops.update_visual(v);
  EXPECT_TRUE(v.broken_model->enabled);
  EXPECT_FALSE(v.model->enabled);
  v.load_factor = 1;
  ops.sway_view_frame(v);
  EXPECT_GT(v.g_load, 0);
  node(v.engine_flame, "glow");
  v.glow_level = 2;
  ops.update_engine_flames(v);
  EXPECT_FALSE(v.engine_flame->enabled);
}

}  // namespace
