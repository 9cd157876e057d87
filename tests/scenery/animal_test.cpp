// Animals: loading each kind of model, the starting place, the built-in law (the band of each
// kind, the wrap around the camera, the random changes and loitering, the scare, hard turns),
// the animation of each model, the release of the call, and the plug-in host with the sample
// plug-ins built by the suite, run in their helper (the exchange of a step, asked on one frame
// and taken on a later one, hiding, wrapping, delete, refused libraries, what no animal can be,
// and the libraries that crash or stall).
#include "scenery/animal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "platform/audio.h"
#include "platform/dynlib.h"
#include "platform/file_io.h"
#include "platform/helper_process.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "scenery/animal_plugin_host.h"
#include "scenery/scenery_world.h"
#include "support/animated_model_fixture.h"
#include "support/wave_file.h"
#include "world/scene_proxie.h"

namespace {

namespace fs = std::filesystem;

struct named_set {
  const char* name;
  int ticks;  // 4800 a second
};

// The fixture's two quads moved by two bones, with one animation set for each entry.
std::string skinned_model(const std::vector<named_set>& sets) {
  std::string text;
  EXPECT_TRUE(platform::read_file(std::string(QUELMAR_FIXTURES) + "/models/skinned.x", text));
  text.resize(text.find("AnimationSet"));
  for (const named_set& s : sets)
    text += std::string("AnimationSet ") + s.name + " { Animation { { Tip } AnimationKey { 4; 2; 0;16;1,0,0,0, 0,1,0,0, "
            "0,0,1,0, 1,0,0,1;;, " + std::to_string(s.ticks) + ";16;1,0,0,0, 0,1,0,0, 0,0,1,0, 1,1,0,1;;; } } }\n";
  return text;
}

// One triangle whose top vertex stands `top` metres up.
std::string triangle_model(float top) {
  return "xof 0303txt 0032\nMesh Wing {\n 3;\n 0;0;0;, 1;0;0;, 0;" + std::to_string(top) +
         ";0;;\n 1;\n 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n}\n";
}

const std::vector<named_set> three_sets = {{"Walk", 4800}, {"pause", 9600}, {"LOITER", 2400}};

std::string plugin_path(const char* name) { return std::string(QUELMAR_TEST_ANIMALS) + "/" + name + "/animal.so"; }

class Animal : public animated_model_test {
 protected:
  void SetUp() override {
    animated_model_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_ = {w.water_level, w.now_ms, w.time_of_day, w.current_x, w.current_z, w.wind_x, w.wind_z, w.main_camera,
              w.camera_above_water};
    w.water_level = 0, w.now_ms = 0, w.current_x = w.current_z = 0;
    // Still air: no wind and no gusts (a setting some program tests leave on).
    w.wind_x = w.wind_z = 0;
    saved_buffet_ = g_app.use_buffet;
    g_app.use_buffet = false;
    w.camera_above_water = true;
    ASSERT_TRUE(sound_.ready());
    seed_rand15(1);
    saved_budget_clock_ = animal_plugin_host::budget_clock;
    animal_plugin_host::forget_refused();
    animal_plugin_host::budget_clock = [this] { return budget_now; };
    g_scene_proxie.status_text.clear();
  }
  void TearDown() override {
    root_.release_children();
    animal_plugin_host::budget_clock = saved_budget_clock_;
    g_scene_proxie.status_text.clear();
    scene_proxie& w = g_scene_proxie;
    w.water_level = saved_.water_level, w.now_ms = saved_.now_ms, w.time_of_day = saved_.time_of_day;
    w.current_x = saved_.current_x, w.current_z = saved_.current_z, w.main_camera = saved_.main_camera;
    w.wind_x = saved_.wind_x, w.wind_z = saved_.wind_z, w.camera_above_water = saved_.camera_above_water;
    g_app.use_buffet = saved_buffet_;
    animated_model_test::TearDown();
  }

  // The type's folder with its configuration and files.
  void type(const std::string& name, const std::string& cfg, std::initializer_list<std::pair<const char*, std::string>> files = {}) {
    tree.file("animals/" + name + "/animal.cfg", cfg);
    for (const auto& [file, text] : files) tree.file("animals/" + name + "/" + file, text);
  }
  void copy_plugin(const char* plugin, const std::string& name) {
    tree.folder("animals/" + name);
    fs::copy_file(plugin_path(plugin), tree.root() + "/animals/" + name + "/animal.so");
  }
  animal* make(const std::string& name, bool* loaded = nullptr) {
    animal* a = nullptr;
    EXPECT_TRUE(create_animal(&root_, a));
    const bool ok = a->load(name);
    if (loaded) *loaded = ok;
    return a;
  }
  void step(animal& a, float dt, int times = 1) {
    g_scene_proxie.frame_seconds = dt;
    for (int i = 0; i < times; ++i) {
      g_scene_proxie.now_ms += static_cast<std::int32_t>(dt * 1000);
      a.frame_move();
    }
  }
  // A step of a plug-in animal, its request then seen through by the helper: the answer is
  // taken by the next step.
  void exchange(animal& a, float dt) {
    step(a, dt);
    if (a.plugin) { EXPECT_TRUE(a.plugin->settle(60000)); }
  }
  // Made, and its library loaded and the animal created by the helper.
  animal* make_settled(const std::string& name) {
    animal* a = make(name);
    if (a->plugin) { EXPECT_TRUE(a->plugin->settle(60000)); }
    return a;
  }
  static std::string log_lines_from(const std::string& start) {
    std::string lines;
    std::size_t at = g_app.log_text.find(start);
    while (at != std::string::npos) {
      lines += g_app.log_text.substr(at, g_app.log_text.find('\n', at) - at) + "\n";
      at = g_app.log_text.find(start, at + 1);
    }
    return lines;
  }
  static int plays(const animal& a) {
    const auto& log = *a.sound->buffer->command_log();
    return static_cast<int>(std::count(log.begin(), log.end(), "play once"));
  }
  // The behaviour whose set the skinned model plays (-1 for none of them).
  static int playing(const animal& a) {
    const int set = a.skinned_model->anim_controller->track_state(0).set;
    for (int b = 0; b < 3; ++b)
      if (a.behaviours[b].set_index == static_cast<float>(set)) return b;
    return -1;
  }

  null_sound_output sound_;
  frame root_;
  std::int32_t budget_now = 0;

 private:
  struct {
    float water_level;
    std::int32_t now_ms;
    float time_of_day, current_x, current_z, wind_x, wind_z;
    frame* main_camera;
    bool camera_above_water;
  } saved_{};
  bool saved_buffet_ = false;
  std::function<std::int32_t()> saved_budget_clock_;
};

// ------------------------------------------------------------------ loading

TEST_F(Animal, TheModelIsTheFirstKindFoundAndTheAnimalStaysUsableWithoutOne) {
  type("deer", "2 [scale]", {{"animal_s.x", skinned_model(three_sets)}, {"animal_a.x", "not read"}});
  std::string keyed;
  ASSERT_TRUE(platform::read_file(std::string(QUELMAR_FIXTURES) + "/models/hierarchy.x", keyed));
  type("fish", "", {{"animal_a.x", keyed}});
  type("gull", "", {{"animal1.x", triangle_model(1)}, {"animal2.x", triangle_model(3)}});
  type("half", "", {{"animal1.x", triangle_model(1)}});
  type("none", "");
  struct load_case {
    const char* type;
    bool loaded, skinned, hierarchy, morph;
  };
  for (const load_case& c : std::vector<load_case>{{"deer", true, true, false, false},
                                                    {"fish", true, false, true, false},
                                                    {"gull", true, false, false, true},
                                                    {"half", false, false, false, false},
                                                    {"none", false, false, false, false}}) {
    SCOPED_TRACE(c.type);
    bool loaded = false;
    animal* a = make(c.type, &loaded);
    EXPECT_EQ(a->type, frame::type_animal);
    EXPECT_EQ(a->name, c.type);
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(a->skinned, c.skinned);
    EXPECT_EQ(a->hierarchy, c.hierarchy);
    EXPECT_EQ(a->morph, c.morph);
    step(*a, 0.1f);  // steps whatever it has
  }
  // The skinned model's sets by name, whatever their case, with their periods; scale 2.
  const auto* deer = static_cast<animal*>(root_.children[0]);
  std::vector<float> indexes;
  for (int b = 0; b < 3; ++b) indexes.push_back(deer->behaviours[b].set_index);
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<float>{0, 1, 2}));
  EXPECT_FLOAT_EQ(deer->behaviours[animal::walk].period, 1);
  EXPECT_FLOAT_EQ(deer->behaviours[animal::pause].period, 2);
  EXPECT_FLOAT_EQ(deer->behaviours[animal::loiter].period, 0.5f);
  EXPECT_EQ(playing(*deer), animal::walk);
  EXPECT_FALSE(deer->skinned_model->receives_shadow);
  EXPECT_NEAR(deer->get_scale_x(), 2, 1e-5);
}

TEST_F(Animal, ItStartsWithinSightOfTheCameraInItsBand) {
  type("gull", "40 [rmax] 20 [min_alt] 20 [max_alt]");
  type("cod", "40 [rmax] -10 [min_alt] -10 [max_alt]");
  scene_proxie& w = g_scene_proxie;
  place_view({100, 0, -50});
  w.terrain_query = [](float, float) { return 5.0f; };
  w.fog_air = 10, w.fog_sea = 8;
  w.water_level = 3, w.origin_y = 1;  // the water stands 2 m up in the drawn world
  for (int i = 0; i < 10; ++i) {
    const animal* gull = make("gull");
    EXPECT_LE(std::fabs(gull->get_x() - 100), 10);  // within the air's sight, under half of rmax
    EXPECT_LE(std::fabs(gull->get_z() + 50), 10);
    EXPECT_FLOAT_EQ(gull->get_y(), 25);  // above the ground, which stands above the water
    const animal* cod = make("cod");
    EXPECT_TRUE(cod->underwater);
    EXPECT_LE(std::fabs(cod->get_x() - 100), 8);
    EXPECT_FLOAT_EQ(cod->get_y(), -8);
  }
}

TEST_F(Animal, TheAnimationRateFollowsTheSpeedUnlessTheTopSpeedIsZero) {
  struct rate_case {
    const char* cfg;
    float rate;
  };
  int n = 0;
  for (const rate_case& c : std::vector<rate_case>{{"4 [min_vel] 8 [max_vel] 2 [fps] 0.5 [homing_constant]", -1},
                                                    {"0 [min_vel] 0 [max_vel] 3 [fps]", 3}}) {
    SCOPED_TRACE(c.cfg);
    const std::string name = "t" + std::to_string(n++);
    type(name, c.cfg);
    const animal* a = make(name);
    const float expected = c.rate >= 0 ? c.rate : 2 * a->speed / 8;
    EXPECT_FLOAT_EQ(a->anim_rate, expected);
    EXPECT_TRUE(std::isfinite(a->anim_rate));
    EXPECT_LE(a->homing_gain, 0.05f);
  }
}

// ------------------------------------------------------------------ the built-in law

TEST_F(Animal, AGroundAnimalWalksOnTheTerrainAndHidesWhereWaterCoversIt) {
  type("deer", "0 [min_alt] 0 [max_alt] 2 [min_vel] 2 [max_vel] 0 [homing_constant] 1000 [rmax] 0 [rmin]");
  float east_ground = -2;
  g_scene_proxie.terrain_query = [&east_ground](float x, float) { return x < 50 ? 4.0f : east_ground; };
  animal* a = make("deer");
  EXPECT_TRUE(a->ground);
  a->set_position(0, 10, 0);
  step(*a, 0.5f);
  EXPECT_TRUE(a->enabled);
  EXPECT_FLOAT_EQ(a->get_y(), 4);
  EXPECT_NEAR(a->get_z(), 1, 1e-5);
  a->set_position(60, 10, 0);
  step(*a, 0.5f);
  EXPECT_FALSE(a->enabled);
  // The refresh gives the same verdicts without moving it.
  const vec3 where = a->get_position();
  EXPECT_FALSE(a->refresh_visibility());
  east_ground = 1;  // the tide went out
  EXPECT_TRUE(a->refresh_visibility());
  EXPECT_TRUE(near3(a->get_position(), where));
}

TEST_F(Animal, AFishKeepsAboveTheBedAndHidesWhereThatWouldLiftItOutOfTheWater) {
  type("cod", "-5 [min_alt] -5 [max_alt] 0 [homing_constant] 1000 [rmax] 0 [rmin]");
  float bed = -20;
  g_scene_proxie.terrain_query = [&bed](float, float) { return bed; };
  animal* a = make("cod");
  step(*a, 0.1f);
  EXPECT_TRUE(a->enabled);
  EXPECT_FLOAT_EQ(a->target_height, -5);
  bed = -3;  // 5 m above this bed is above the surface
  step(*a, 0.1f);
  EXPECT_FALSE(a->enabled);
  EXPECT_FLOAT_EQ(a->target_height, 2);
  EXPECT_FALSE(a->refresh_visibility());
  bed = -20;
  EXPECT_TRUE(a->refresh_visibility());
}

TEST_F(Animal, ItWrapsAroundTheCameraAndHidesBelowACameraFarAbove) {
  type("gull", "100 [rmax] 0 [homing_constant] 0 [min_vel] 0 [max_vel] 0 [rmin]");
  animal* a = make("gull");
  a->set_position(0, 75, 0);
  place_view({150, 0, 0});
  step(*a, 0.1f);
  EXPECT_FLOAT_EQ(a->get_x(), 200);  // the camera went more than rmax east
  place_view({200, 0, -120});
  step(*a, 0.1f);
  EXPECT_FLOAT_EQ(a->get_z(), -200);
  EXPECT_TRUE(a->enabled);
  place_view({200, 700, -200});  // more than 5 x rmax above
  for (int i = 0; i < 3; ++i) {
    step(*a, 0.1f);
    EXPECT_FALSE(a->enabled);
  }
  place_view({200, 100, -200});
  step(*a, 0.1f);
  EXPECT_TRUE(a->enabled);
}

TEST_F(Animal, AStillAnimalOnItsHeightStaysWhereItIs) {
  // No speed and no height to make up: the steering vector is zero and stays zero.
  type("kite", "0 [min_vel] 0 [max_vel] 0 [homing_constant] 0 [rmin]");
  animal* a = make("kite");
  const vec3 start = a->get_position();
  step(*a, 0.1f, 5);
  EXPECT_TRUE(near3(a->get_position(), start));
  EXPECT_TRUE(a->enabled);
}

TEST_F(Animal, LoiteringFollowsItsProbability) {
  struct loiter_case {
    const char* prob;
    bool loiters;
  };
  int n = 0;
  for (const loiter_case& c : std::vector<loiter_case>{{"0", false}, {"1", true}}) {
    SCOPED_TRACE(c.prob);
    const std::string name = "deer" + std::to_string(n++);
    type(name, std::string(c.prob) + " [loiter_prob] 0.1 [change_time] 0 [homing_constant] 0 [rmin] 1000 [rmax]",
         {{"animal_s.x", skinned_model(three_sets)}});
    animal* a = make(name);
    ASSERT_TRUE(a->skinned);
    int changes = 0;
    for (int i = 0; i < 100; ++i) {
      const float timer = a->change_timer;
      step(*a, 0.05f);
      if (!(a->change_timer < timer)) continue;
      ++changes;  // a random change ran: it starts "loiter" or it does not
      EXPECT_EQ(a->behaviour == animal::loiter && a->anim_time == 0, c.loiters) << i;
      if (c.loiters) {
        EXPECT_EQ(playing(*a), animal::loiter);
        EXPECT_FLOAT_EQ(a->speed, 0);
        EXPECT_FLOAT_EQ(a->anim_rate, 0.5f);
      }
    }
    EXPECT_GT(changes, 20);
  }
}

TEST_F(Animal, TheScareStartsAPauseAtMostOncePerChangeTimeAndCallsEachTime) {
  type("deer", "50 [rmin] 1 [change_time] 0 [homing_constant] 0 [loiter_prob] 1000 [rmax] 1 [fps]",
       {{"animal_s.x", skinned_model(three_sets)}, {"animal.wav", wave_file(4000)}});
  type("gull", "50 [rmin] 0 [homing_constant] 1000 [rmax]", {{"animal.wav", wave_file(4000)}});
  animal* deer = make("deer");
  animal* gull = make("gull");
  deer->set_position(10, 75, 0);
  gull->set_position(0, 75, 10);
  int pauses = 0;
  for (int i = 0; i < 25; ++i) {  // 2.5 s
    const int before = deer->behaviour;
    step(*deer, 0.1f);
    step(*gull, 0.1f);
    g_scene_proxie.now_ms -= 100;  // one clock for both
    if (deer->behaviour == animal::pause && (before != animal::pause || deer->anim_time == 0)) ++pauses;
  }
  EXPECT_EQ(pauses, 3);  // at 0.1, 1.2 and 2.3 s
  EXPECT_EQ(plays(*deer), 3);
  EXPECT_EQ(playing(*deer), animal::pause);
  EXPECT_EQ(plays(*gull), 25);  // an animal without behaviours calls at every step
  // Across the water from the camera it is not scared.
  g_scene_proxie.camera_above_water = false;
  step(*gull, 0.1f);
  EXPECT_EQ(plays(*gull), 25);
}

TEST_F(Animal, HardTurnsHoldTheAnimationTheTimersAndTheNightTest) {
  type("owl", "0 [night] 0 [homing_constant] 0.01 [min_angle_flap] 1000 [rmax] 0 [rmin]");
  g_scene_proxie.night = true;
  animal* a = make("owl");
  a->turn_rate = 1;
  const float time = a->anim_time, timer = a->change_timer;
  step(*a, 0.01f);
  EXPECT_TRUE(a->enabled);
  EXPECT_FLOAT_EQ(a->anim_time, time);
  EXPECT_FLOAT_EQ(a->change_timer, timer);
  a->turn_rate = 0;
  step(*a, 0.01f);
  EXPECT_FALSE(a->enabled);  // a day animal at night
  EXPECT_GT(a->anim_time, time);
  EXPECT_FALSE(a->refresh_visibility());
}

TEST_F(Animal, ASetTheModelLacksKeepsTheCurrentOne) {
  type("deer", "50 [rmin] 0 [homing_constant] 0 [loiter_prob] 1000 [rmax]",
       {{"animal_s.x", skinned_model({{"walk", 4800}, {"loiter", 2400}})}});
  animal* a = make("deer");
  ASSERT_TRUE(a->skinned);
  EXPECT_FLOAT_EQ(a->behaviours[animal::pause].set_index, -1);
  a->set_position(5, 75, 0);
  step(*a, 0.1f);
  EXPECT_EQ(a->behaviour, animal::pause);
  EXPECT_EQ(playing(*a), animal::walk);  // still walking
}

TEST_F(Animal, EachModelWrapsItsTimeByItsPeriod) {
  type("deer", "", {{"animal_s.x", skinned_model(three_sets)}});
  type("gull", "", {{"animal1.x", triangle_model(1)}, {"animal2.x", triangle_model(3)}});
  animal* deer = make("deer");
  float t = 1.5f;
  deer->animate(t);
  EXPECT_FLOAT_EQ(t, 0.5f);
  deer->behaviour = animal::pause;
  t = 1.5f;
  deer->animate(t);
  EXPECT_FLOAT_EQ(t, 1.5f);

  // The morph pair: the shown top vertex between the two shapes, 0.5 (1 - sin 2 pi t) of the first.
  animal* gull = make("gull");
  ASSERT_TRUE(gull->morph);
  auto top = [&] {
    const gfx::mesh_data& d = gull->morph_mesh->model->data();
    float y = 0;
    for (std::uint32_t i = 0; i < d.vertex_count(); ++i) y = std::max(y, d.read3(i, gfx::vertex_usage::position).y);
    return y;
  };
  struct morph_case {
    float time, wrapped, top;
  };
  for (const morph_case& c : std::vector<morph_case>{{0, 0, 2}, {0.25f, 0.25f, 3}, {0.75f, 0.75f, 1}, {1.25f, 0.25f, 3}}) {
    float time = c.time;
    gull->animate(time);
    EXPECT_NEAR(time, c.wrapped, 1e-6) << c.time;
    EXPECT_NEAR(top(), c.top, 1e-5) << c.time;
  }
}

TEST_F(Animal, ACallLoadedWithSoundOnIsReleasedWithSoundSwitchedOff) {
  type("gull", "", {{"animal.wav", wave_file(4000)}});
  animal* a = make("gull");
  ASSERT_NE(a->sound, nullptr);
  ASSERT_NE(a->sound_3d_controls, nullptr);
  g_sound_manager.sound_on = false;
  root_.release_children();  // the leak checker would report a buffer left behind
  g_sound_manager.sound_on = true;
}

TEST_F(Animal, WithoutASoundDeviceTheCallIsNotLoaded) {
  type("gull", "", {{"animal.wav", wave_file(4000)}});
  g_sound_manager.ready = false;  // sound on, but no device could be opened
  const animal* a = make("gull");
  g_sound_manager.ready = true;
  EXPECT_EQ(a->sound, nullptr);
  EXPECT_FALSE(logged("Failed to load animals\\gull\\animal.wav"));
}

TEST_F(Animal, ANameThatLeavesTheAnimalsFolderLoadsNothingAndTheLawRuns) {
  copy_plugin("sample", "x");
  tree.file("x/animal.cfg", "0 [min_vel] 0 [max_vel]");
  bool loaded = true;
  animal* a = make("..\\x", &loaded);
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(logged("Animal ..\\x: the name is not one folder"));
  EXPECT_FALSE(a->has_plugin());
  EXPECT_FLOAT_EQ(a->config.max_vel, 5);  // the defaults
  const float z = a->get_z();
  step(*a, 1);
  EXPECT_NE(a->get_z(), z);
}

// ------------------------------------------------------------------ the plug-in host

TEST_F(Animal, APluginMovesTheAnimalThroughItsBlockOneFrameLate) {
  type("bird", "33 [rmax] 0.7 [loiter_prob]", {{"animal_s.x", skinned_model(three_sets)}, {"animal.wav", wave_file(4000)}});
  copy_plugin("sample", "bird");

  place_view({3, 4, 5});
  animal* a = make("bird");
  ASSERT_TRUE(a->has_plugin());
  ASSERT_TRUE(a->plugin->settle(60000));
  ASSERT_TRUE(a->plugin->loaded()) << g_app.log_text;
  const animal_plugin_state& s = *a->plugin_block();
  EXPECT_FLOAT_EQ(s.rmax, 33);
  EXPECT_FLOAT_EQ(s.loiter_prob, 0.7f);
  EXPECT_FLOAT_EQ(s.min_alt, 75);
  EXPECT_EQ(s.skinned, 1);
  EXPECT_FLOAT_EQ(s.camera_position[1], 4);
  EXPECT_EQ(tree.read("animal_calls.txt"), "create\n");

  a->set_position(10, 20, 30);
  g_scene_proxie.time_of_day = 21.5f;
  g_scene_proxie.night = true;
  // The first step only asks: the animal keeps its pose until the answer is taken.
  exchange(*a, 0.6f);
  EXPECT_TRUE(near3(a->get_position(), {10, 20, 30}));
  EXPECT_EQ(plays(*a), 0);
  struct step_case {
    float x, time;
    int behaviour, plays;
    bool shown;
  };
  // The sample adds the frame time to the animation time, 1 m east, and its behaviour cycles
  // pause, loiter, walk: each step's time wraps by the period of the set it chose.
  for (const step_case& c : std::vector<step_case>{{11, 0.6f, animal::pause, 0, true},
                                                    {12, 0.7f, animal::loiter, 1, true},
                                                    {13, 0.3f, animal::walk, 1, false},
                                                    {14, 0.9f, animal::pause, 1, true}}) {
    SCOPED_TRACE(c.x);
    exchange(*a, 0.6f);
    EXPECT_TRUE(near3(a->get_position(), {c.x, 20, 30}));
    EXPECT_EQ(a->behaviour, c.behaviour);
    EXPECT_EQ(playing(*a), c.behaviour);
    EXPECT_EQ(plays(*a), c.plays);
    EXPECT_EQ(a->enabled, c.shown);
    EXPECT_EQ(a->refresh_visibility(), c.shown);  // a hidden step lasts until the next
  }
  EXPECT_FLOAT_EQ(s.frame_time, 0.6f);
  EXPECT_FLOAT_EQ(s.time_of_day, 21.5f);
  EXPECT_EQ(s.night, 1);
  EXPECT_FLOAT_EQ(s.water_height, 0);
  frame turned;
  turned.set_orientation(0.5f, 0.25f, -0.125f);
  EXPECT_TRUE(near3(a->get_forward(), turned.get_forward()));
  EXPECT_FALSE(logged("Animal plug-in")) << g_app.log_text;

  // Released, the animal's block is deleted with what the plug-in kept in it (five steps asked).
  root_.release_children();
  EXPECT_TRUE(platform::wait_helpers_retired(60000));
  EXPECT_EQ(tree.read("animal_calls.txt"), "create\ndelete 5\n");
}

TEST_F(Animal, TheBundledSoaringGullCirclesNearTheCameraWithinItsBand) {
  tree.folder("animals/soaring_gull");
  for (const char* file : {"animal.cfg", "animal_s.x", "animal.so"})
    fs::copy_file(fs::path(QUELMAR_RUNTIME_DIR) / "animals" / "soaring_gull" / file,
                  fs::path(tree.root()) / "animals" / "soaring_gull" / file);
  place_view({100, 0, -50});
  animal* a = make_settled("soaring_gull");
  ASSERT_TRUE(a->has_plugin()) << g_app.log_text;
  ASSERT_TRUE(a->skinned);
  const float rmax = a->config.rmax;
  std::vector<vec3> places;
  for (int i = 0; i < 40; ++i) {
    exchange(*a, 0.1f);
    places.push_back(a->get_position());
  }
  EXPECT_TRUE(a->has_plugin());
  EXPECT_FALSE(logged("Animal plug-in")) << g_app.log_text;
  float travelled = 0;
  for (std::size_t i = 1; i < places.size(); ++i) {
    const vec3& p = places[i];
    EXPECT_LE(std::fabs(p.x - 100), rmax);
    EXPECT_LE(std::fabs(p.z + 50), rmax);
    // Above the flat ground at 0, within its band.
    EXPECT_GE(p.y, a->config.min_alt - 0.01f);
    EXPECT_LE(p.y, a->config.max_alt + 0.01f);
    if (i >= 2) travelled += length(p - places[i - 1]);
  }
  // From its first step on (which takes it from its starting place to its circle), along the
  // circle at about its speed: 38 steps of 0.1 s.
  EXPECT_NEAR(travelled, a->config.max_vel * 0.1f * 38, 0.25f * a->config.max_vel * 0.1f * 38);
  EXPECT_TRUE(a->enabled);
}

TEST_F(Animal, TheAnimalsOfATypeShareOneHelperEachWithItsOwnBlock) {
  type("bird", "100 [rmax]");
  copy_plugin("sample", "bird");
  animal* a = make_settled("bird");
  animal* b = make_settled("bird");
  ASSERT_TRUE(a->has_plugin() && b->has_plugin());
  EXPECT_EQ(a->plugin, b->plugin);
  EXPECT_NE(a->plugin_block(), b->plugin_block());
  a->set_position(0, 75, 0);
  b->set_position(5, 75, 0);
  for (int i = 0; i < 3; ++i) exchange(*a, 0.1f);
  exchange(*b, 0.1f);
  exchange(*b, 0.1f);
  EXPECT_FLOAT_EQ(a->get_x(), 2);  // three asked, two taken
  EXPECT_FLOAT_EQ(b->get_x(), 6);
  root_.release_children();
  EXPECT_TRUE(platform::wait_helpers_retired(60000));
  EXPECT_EQ(tree.read("animal_calls.txt"), "create\ncreate\ndelete 3\ndelete 2\n");
}

TEST_F(Animal, ALibraryThatCannotServeIsLetGoWithALineAndTheLawRuns) {
  copy_plugin("no_delete", "lame");
  copy_plugin("constructor_only", "loader");
  tree.file("animals/text/animal.so", "not a library");
  tree.folder("animals/far");
  fs::create_symlink(plugin_path("sample"), tree.root() + "/animals/far/animal.so");
  struct refused_case {
    const char* type;
    std::string line;
  };
  for (const refused_case& c :
       std::vector<refused_case>{{"lame", "Animal plug-in of lame lacks \"delete_animal\"; its animals move by themselves"},
                                 {"loader", "Animal plug-in of loader lacks \"create_animal\""},
                                 {"text", "Animal plug-in of text cannot be loaded: "},
                                 {"far", "Animal plug-in animals\\far\\animal.so lies outside the program folder"}}) {
    SCOPED_TRACE(c.type);
    g_app.log_text.clear();
    tree.file(std::string("animals/") + c.type + "/animal.cfg", "0 [homing_constant] 1000 [rmax] 0 [rmin]");
    animal* a = make_settled(c.type);
    const std::string lines = log_lines_from("Animal plug-in");
    EXPECT_EQ(lines.rfind(c.line, 0), 0u) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_FALSE(a->has_plugin());
    EXPECT_EQ(a->plugin_block(), nullptr);
    const float z = a->get_z();
    step(*a, 1);
    EXPECT_NEAR(a->get_z() - z, 5, 1e-3);  // the built-in law moves it at 5 m/s
    EXPECT_EQ(g_scene_proxie.status_text, "");  // no plug-in was stopped: none ever served
  }
  // What the library runs as it loads ran in the helper, never in this process.
  ASSERT_TRUE(tree.exists("constructor.txt"));
  const std::string pids = tree.read("constructor.txt");
  EXPECT_EQ(std::count(pids.begin(), pids.end(), '\n'), 1);
  EXPECT_NE(std::atol(pids.c_str()), static_cast<long>(::getpid()));
  // A type without a library says nothing.
  g_app.log_text.clear();
  type("plain", "");
  make("plain");
  EXPECT_FALSE(logged("Animal plug-in"));
}

TEST_F(Animal, AStepThatIsNoNumberIsIgnoredTheAnimalKeepingItsLastPose) {
  type("odd", "", {{"animal_s.x", skinned_model(three_sets)}});
  copy_plugin("wild", "odd");
  animal* a = make_settled("odd");
  ASSERT_TRUE(a->has_plugin());
  a->set_position(1, 2, 3);
  a->plugin_block()->animation_time = 0.25f;
  exchange(*a, 0.1f);  // asks the first step
  struct wild_case {
    const char* what;
    float y;
  };
  for (const wild_case& c : std::vector<wild_case>{{"a position that is no number", 2},
                                                    {"an endless animation time", 2},
                                                    {"behaviour 7", 2},
                                                    {"one metre up", 3}}) {
    SCOPED_TRACE(c.what);
    exchange(*a, 0.1f);
    EXPECT_TRUE(a->enabled);
    EXPECT_TRUE(near3(a->get_position(), {1, c.y, 3}));
    EXPECT_EQ(a->behaviour, animal::walk);
    EXPECT_EQ(playing(*a), animal::walk);
  }
  EXPECT_EQ(a->plugin_faults, 2);
  EXPECT_TRUE(a->has_plugin());
  // One line for the animal, not one a step.
  EXPECT_EQ(log_lines_from("Animal plug-in of odd wrote a step no animal can take"),
            "Animal plug-in of odd wrote a step no animal can take (no number, out of reach of the camera, or a call "
            "within a second); the step is ignored\n");
}

TEST_F(Animal, APluginWhoseStepsKeepFailingIsStoppedAndTheLawTakesOver) {
  // Every step of these is one no animal can take: the sample's 1 m east leaves an animal far
  // out of reach of the camera where it is; the chatter calls at every step, 100 ms apart.
  struct unruly_case {
    const char* plugin;
    std::string cfg;
    vec3 start;
    int answers;  // taken until the plug-in is stopped
    int calls;    // heard meanwhile
    const char* reason;
  };
  // The chatter's calls 100 ms apart: the first and the eleventh (a second later) are heard, the
  // nine between and the twelfth are faults.
  const unruly_case cases[] = {
      {"sample", "10 [rmax] 0 [homing_constant] 1 [rmin]", {500, 75, 0}, 10, 0, "10 of its last 10 steps"},
      {"chatter", "100 [rmax] 0 [homing_constant] 1 [rmin]", {5, 75, 0}, 12, 2, "10 of its last 12 steps"},
  };
  for (const unruly_case& c : cases) {
    SCOPED_TRACE(c.plugin);
    g_app.log_text.clear();
    g_scene_proxie.status_text.clear();
    const std::string type_name = std::string("unruly_") + c.plugin;
    type(type_name, c.cfg, {{"animal.wav", wave_file(4000)}});
    copy_plugin(c.plugin, type_name);
    place_view({0, 75, 0});
    animal* a = make_settled(type_name);
    ASSERT_TRUE(a->has_plugin());
    a->set_position(c.start.x, c.start.y, c.start.z);
    exchange(*a, 0.1f);  // asks the first step
    int answers = 0;
    while (a->has_plugin() && answers < 30) {
      exchange(*a, 0.1f);
      ++answers;
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(plays(*a), c.calls);
    EXPECT_EQ(g_scene_proxie.status_text, "Animal plug-in of " + type_name + " stopped");
    EXPECT_EQ(log_lines_from("Animal plug-in of " + type_name + " stopped"),
              "Animal plug-in of " + type_name + " stopped: " + c.reason + " were none an animal can take\n");
    root_.release_children();
  }
}

TEST_F(Animal, APluginThatCrashesOrStallsIsStoppedOffTheFrameAndTheLawTakesOver) {
  struct stalling {
    const char* plugin;
    bool by_budget;  // stopped when the budget clock passes 200 ms; else when the helper ends
    const char* reason;
  };
  const stalling cases[] = {
      {"crash_on_update", false, "ended "},
      {"loop_on_update", true, "no answer within 200 ms"},
      {"sleep_on_update", true, "no answer within 200 ms"},
  };
  for (const stalling& c : cases) {
    SCOPED_TRACE(c.plugin);
    g_app.log_text.clear();
    g_scene_proxie.status_text.clear();
    const std::string type_name = std::string("t_") + c.plugin;
    type(type_name, "0 [homing_constant] 1000 [rmax] 0 [rmin]");
    copy_plugin(c.plugin, type_name);
    animal* a = make_settled(type_name);
    ASSERT_TRUE(a->has_plugin()) << g_app.log_text;
    a->set_position(0, 75, 0);
    step(*a, 0.1f);  // asks the first step
    for (int frame = 0; frame < 3; ++frame) {
      budget_now += 50;
      step(*a, 0.1f);
      if (c.by_budget) { EXPECT_TRUE(near3(a->get_position(), {0, 75, 0})); }  // its last pose meanwhile
    }
    if (c.by_budget) {
      EXPECT_TRUE(a->has_plugin());
      budget_now += 51;
    } else {
      a->plugin->settle(60000);
    }
    const float z = a->get_z();
    step(*a, 1);
    EXPECT_FALSE(a->has_plugin());
    EXPECT_NEAR(a->get_z() - z, 5, 1e-3);  // moved by the built-in law
    EXPECT_EQ(g_scene_proxie.status_text, "Animal plug-in of " + type_name + " stopped");
    const std::string lines = log_lines_from("Animal plug-in");
    EXPECT_EQ(lines.rfind("Animal plug-in of " + type_name + " stopped: " + c.reason, 0), 0u) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    step(*a, 1, 5);
    EXPECT_EQ(log_lines_from("Animal plug-in"), lines);
    root_.release_children();
  }
  EXPECT_TRUE(platform::wait_helpers_retired(60000));
}

}  // namespace
