// Loading a vehicle folder: the order of the steps, the models and their scale, the size check,
// the camera, the lamps and the engine flame; hostile folders; the loader's folder and colour
// setting put back however a load ends; the rebuilds; the light switches and the user's flag;
// and every sample vehicle of the bundled content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "platform/files.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "support/vehicle_fixture.h"
#include "vehicle/build/vehicle_build.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

namespace fs = std::filesystem;

class VehicleLoad : public vehicle_files_test {
 protected:
  void SetUp() override {
    vehicle_files_test::SetUp();
    saved_steps_ = g_vehicle_load_steps;
    saved_managed_ = g_scene_proxie.managed_group;
    create_frame(nullptr, managed, "managed");
    g_scene_proxie.managed_group = &managed;
    // Each step says its name, with the loader's folder and colour setting at that moment.
    auto say = [this](const char* step) {
      return [this, step](vehicle&) {
        steps.push_back(step);
        folder_at[step] = g_scene_proxie.vehicle_folder;
        full_color_at[step] = g_app.full_color;
      };
    };
    auto say_at = [this](const char* step) {
      return [this, step](vehicle&, float x, float y, float z) {
        steps.push_back(std::string(step) + " " + std::to_string(x + y + z));
      };
    };
    vehicle_load_steps& s = g_vehicle_load_steps;
    s.gather_parts = say("gather_parts");
    s.init_part_frames = say("init_part_frames");
    s.load_profile_texture = say("load_profile_texture");
    s.load_deck_texture = say("load_deck_texture");
    s.find_wing_sets = [this](vehicle&) {
      steps.push_back("find_wing_sets");
      return true;
    };
    s.create_water_effects = say("create_water_effects");
    s.load_pilot_figure = say_at("load_pilot_figure");
    s.load_crew = say("load_crew");
    saved_panels_ = g_panel_factory;
    g_panel_factory = {};
    g_panel_factory.make = [this](const panel_placement& at) -> panel* {
      steps.push_back(std::string("create_panel ") + at.name);
      return nullptr;
    };
    g_panel_factory.load = [](panel&, frame*) {};
    s.load_sounds = say("load_sounds");
    v = std::make_unique<vehicle>();  // no frames: the load makes them
    // The program's default rope and light pictures.
    for (const char* picture : {"rope.dds", "light.dds"}) {
      tree().folder("graphics");
      std::error_code ec;
      fs::copy_file(fs::path(QUELMAR_RUNTIME_DIR) / "graphics" / picture, fs::path(tree().root()) / "graphics" / picture,
                    fs::copy_options::overwrite_existing, ec);
    }
    platform::forget_listings();
  }
  void TearDown() override {
    v.reset();
    g_vehicle_load_steps = saved_steps_;
    g_panel_factory = saved_panels_;
    g_scene_proxie.managed_group = saved_managed_;
    delete_frame(managed);
    g_scene_proxie.vehicle_folder.clear();
    g_app.full_color = false;
    vehicle_files_test::TearDown();
  }

  void cfg(const std::string& text) const { file("vehicle.cfg", text); }
  bool load(const char* folder = "tug") {
    g_app.log_text.clear();
    return v->load(folder, 3);
  }
  // An empty folder "vehicles/tug" that `make` fills, and a fresh record to load it into.
  void fresh_folder(const std::function<void()>& make) {
    fs::remove_all(fs::path(tree().root()) / "vehicles" / "tug");
    tree().folder("vehicles/tug");
    platform::forget_listings();
    make();
    v = std::make_unique<vehicle>();
    steps.clear();
  }
  bool log_has(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }
  int managed_children() const {
    return static_cast<int>(std::count_if(managed->children.begin(), managed->children.end(), [](frame* c) { return c; }));
  }

  frame* managed = nullptr;
  std::vector<std::string> steps;
  // The loader's folder and [full_color] as each step saw them.
  std::map<std::string, std::string> folder_at;
  std::map<std::string, bool> full_color_at;

 private:
  vehicle_load_steps saved_steps_;
  panel_factory saved_panels_;
  frame** saved_managed_ = nullptr;
};

const vec3 hull_low{-2, -1, -6}, hull_high{2, 2, 6};

TEST_F(VehicleLoad, AFolderLoadsInItsOrderAndEndsWithTheCameraAndTheSounds) {
  cfg("boat\t[type]\n1\t[is_full_color]\ndash\t[panel_name]\n");
  file("vehicle.x", box_model(hull_low, hull_high));
  file("gear.x", box_model({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}));
  ASSERT_TRUE(load()) << g_app.log_text;
  EXPECT_EQ(g_app.log_text, "");
  const std::vector<std::string> order{"gather_parts", "init_part_frames", "load_profile_texture", "load_deck_texture",
                                       "create_water_effects", "load_pilot_figure 0.000000", "load_crew",
                                       "create_panel dash", "load_sounds"};
  EXPECT_EQ(steps, order);
  // The build ran with the folder set and the vehicle's full colour; the colour is put back before
  // the sounds, and both after.
  EXPECT_EQ(folder_at["gather_parts"], "vehicles\\tug");
  EXPECT_TRUE(full_color_at["load_crew"]);
  EXPECT_FALSE(full_color_at["load_sounds"]);
  EXPECT_EQ(folder_at["load_sounds"], "vehicles\\tug");
  EXPECT_EQ(g_scene_proxie.vehicle_folder, "");
  EXPECT_FALSE(g_app.full_color);

  EXPECT_EQ(v->vehicle_index, 3);
  EXPECT_STREQ(v->name, "tug");
  ASSERT_NE(v->model, nullptr);
  EXPECT_EQ(v->model->parent, v->body_frame);
  // The larger of [wing_span] (10) and the hull's width and length.
  EXPECT_FLOAT_EQ(v->size, 12);
  EXPECT_FLOAT_EQ(v->mass_frame->radius, 6);
  EXPECT_EQ(v->mass_frame->parent, managed);
  ASSERT_NE(v->gear_model, nullptr);
  EXPECT_EQ(v->has_gear, 1);
  ASSERT_NE(v->root_element, nullptr);  // the boat's default tree

  ASSERT_NE(v->pov_camera, nullptr);
  EXPECT_TRUE(v->pov_camera->owned);
  EXPECT_EQ(v->pov_camera->target, v->view_camera);
  EXPECT_FLOAT_EQ(v->pov_camera->distance, 12);
  EXPECT_FLOAT_EQ(v->pov_camera->look_pitch, 0.5f);
  EXPECT_FLOAT_EQ(v->pov_camera->look_heading, 3.1415927f);
  EXPECT_FLOAT_EQ(v->pov_camera->follow_pitch, 0);

  // The engine flame trails its smoke; the cockpit lamp on the eye point, no burner on a boat.
  ASSERT_FALSE(flames_made.empty());
  EXPECT_TRUE(flames_made.back().trail);
  ASSERT_NE(v->engine_flame, nullptr);
  EXPECT_EQ(v->engine_flame->parent, v->smoke_frame);
  EXPECT_FALSE(v->engine_flame->enabled);  // until the heating glow shows it
  ASSERT_NE(v->cockpit_lamp, nullptr);
  EXPECT_EQ(v->cockpit_lamp->parent, v->view_frame);
  EXPECT_EQ(v->burner_lamp, nullptr);
  EXPECT_NE(v->rope_texture, nullptr);
  EXPECT_NE(v->light_texture, nullptr);
}

TEST_F(VehicleLoad, TheFirstModelFoundIsTheMainOneAndTheExtraModelsAreHidden) {
  cfg("boat\t[type]\n");
  file("plane.x", box_model({-1, 0, -1}, {1, 1, 1}));
  file("boat.x", box_model(hull_low, hull_high));
  file("simple.x", box_model({-1, 0, -1}, {1, 1, 1}));
  file("broken.x", box_model({-1, 0, -1}, {1, 1, 1}));
  file("lights.x", box_model({-1, 0, -1}, {1, 1, 1}));
  ASSERT_TRUE(load()) << g_app.log_text;
  // plane.x comes before boat.x.
  EXPECT_FLOAT_EQ(v->size, 10);  // [wing_span] beats a 2 m model
  ASSERT_NE(v->simple_model, nullptr);
  ASSERT_NE(v->broken_model, nullptr);
  EXPECT_FALSE(v->simple_model->enabled);
  EXPECT_FALSE(v->broken_model->enabled);
  ASSERT_NE(v->part_frames[139], nullptr);
  EXPECT_EQ(v->part_frames[139]->parent, v->model);
  // Hidden models take no part in the box.
  EXPECT_FLOAT_EQ(v->body_frame->box_max.z, 1);
}

// The loading screen names each model as the user finds it in the vehicle's folder, with "/".
TEST_F(VehicleLoad, TheLoadingScreenNamesTheModelsAsTheUserFindsThem) {
  cfg("boat\t[type]\n");
  file("boat.x", box_model(hull_low, hull_high));
  file("broken.x", box_model({-1, 0, -1}, {1, 1, 1}));
  std::vector<std::string> shown;
  const auto saved = g_scene_proxie.paint_loading;
  g_scene_proxie.paint_loading = [&shown](const char* text) { shown.emplace_back(text); };
  const bool loaded = load();
  g_scene_proxie.paint_loading = saved;
  ASSERT_TRUE(loaded) << g_app.log_text;
  for (const char* text : {"Loading vehicles/tug/boat.x", "Loading vehicles/tug/broken.x"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text;
}

TEST_F(VehicleLoad, TheScaleFactorScalesTheModelsUniformlyAndZeroLeavesThemAlone) {
  for (float factor : {0.0f, 2.0f}) {
    SCOPED_TRACE(factor);
    v = std::make_unique<vehicle>();
    char text[80];
    std::snprintf(text, sizeof text, "boat\t[type]\n%g\t[scale_factor]\n1\t[wing_span]\n", factor);
    cfg(text);
    file("vehicle.x", box_model({-1, 0, -2}, {1, 1, 2}));
    file("anim_2.x", box_model({-0.1f, 0, -0.1f}, {0.1f, 0.1f, 0.1f}));
    ASSERT_TRUE(load()) << g_app.log_text;
    const float expected = factor == 0 ? 1 : factor;
    EXPECT_FLOAT_EQ(v->model->local.m[0][0], expected);
    EXPECT_FLOAT_EQ(v->model->local.m[2][2], expected);
    ASSERT_NE(v->anim_models[2], nullptr);
    EXPECT_EQ(v->anim_models[0], nullptr);
    EXPECT_FLOAT_EQ(v->anim_models[2]->local.m[1][1], expected);
    // The box scales with the model: 4 m long unscaled.
    EXPECT_FLOAT_EQ(v->size, 4 * expected);
  }
}

TEST_F(VehicleLoad, ASmallVehicleStillGetsABoundingRadiusOfFive) {
  cfg("auto\t[type]\n2\t[wing_span]\n");
  file("vehicle.x", box_model({-0.5f, 0, -1}, {0.5f, 1, 1}));
  ASSERT_TRUE(load()) << g_app.log_text;
  EXPECT_FLOAT_EQ(v->size, 2);
  EXPECT_FLOAT_EQ(v->mass_frame->radius, 5);
}

TEST_F(VehicleLoad, AWingModelHangsOnTheWingFrameAndItsSetsCloseIt) {
  cfg("para_glider\t[type]\n");
  file("vehicle.x", box_model({-0.5f, 0, -1}, {0.5f, 1, 1}));
  file("wing.x", box_model({-4, 0, -1}, {4, 0.5f, 1}));
  ASSERT_TRUE(load()) << g_app.log_text;
  ASSERT_NE(v->wing_model, nullptr);
  EXPECT_EQ(v->wing_model->parent, v->wing_frame);
  EXPECT_EQ(v->wing_anim.state, 8);
  EXPECT_NE(std::find(steps.begin(), steps.end(), "find_wing_sets"), steps.end());
}

TEST_F(VehicleLoad, AVehicleOfComponentsLoadsNoModelOfItsOwn) {
  cfg("boat\t[type]\n");
  file("vehicle.x", box_model(hull_low, hull_high));
  file("simple.x", box_model({-1, 0, -1}, {1, 1, 1}));
  file("components.cfg", "hull 0 0 0\n");
  file("components/hull.x", box_model({-1, -0.5f, -3}, {1, 0.5f, 3}));
  file("components/hull.cfg", "keel_drag [element]\n");
  ASSERT_TRUE(load()) << g_app.log_text;
  EXPECT_EQ(v->component_count, 1);
  EXPECT_EQ(v->simple_model, nullptr);
  EXPECT_FLOAT_EQ(v->size, 10);  // the component's 6 m hull is below [wing_span]
}

// ---------------------------------------------------------------------------------------------
// Hostile folders

TEST_F(VehicleLoad, AFolderItCannotBuildFailsWithALogLineAndLeavesNothing) {
  const struct {
    const char* what;
    std::function<void()> make;
    const char* folder;
    std::vector<std::string> logged;
  } cases[] = {
      {"no vehicle.cfg", [] {}, "tug", {"vehicles\\tug\\vehicle.cfg", "Failed to load tug"}},
      {"a vehicle.cfg over a mebibyte",
       [this] {
         cfg("boat\t[type]\n");
         tree().grow("vehicles/tug/vehicle.cfg", (1u << 20) + 1);
       },
       "tug",
       {"vehicle.cfg", "Failed to load tug"}},
      {"a 2 km model",
       [this] {
         cfg("boat\t[type]\n");
         file("vehicle.x", box_model({-10, 0, -1000}, {10, 5, 1000}));
       },
       "tug",
       {"Failed to load tug"}},
      {"a folder up", [] {}, "..", {"..", "Failed to load .."}},
      {"a path", [] {}, "tug/../../etc", {"tug/../../etc", "Failed to load tug/../../etc"}},
      {"a backslash path", [] {}, "a\\b", {"Failed to load a\\b"}},
      {"an empty name", [] {}, "", {"Failed to load "}},
      {"a name longer than the record keeps", [] {}, "a_very_long_vehicle_folder_name_of_many_letters",
       {"Failed to load a_very_long_vehicle_folder_name_of_many_letters"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_folder(c.make);
    EXPECT_FALSE(load(c.folder));
    for (const auto& text : c.logged) EXPECT_TRUE(log_has(text)) << text << " in: " << g_app.log_text;
    EXPECT_EQ(v->mass_frame, nullptr);
    EXPECT_EQ(v->pov_camera, nullptr);
    EXPECT_EQ(v->root_element, nullptr);
    EXPECT_EQ(v->rope_texture, nullptr);
    EXPECT_EQ(managed_children(), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "load_sounds"), 0);
    EXPECT_EQ(g_scene_proxie.vehicle_folder, "");
  }
}

TEST_F(VehicleLoad, ABadFileLosesOnlyItsOwnPart) {
  const std::string outside = (fs::path(tree().root()).parent_path() / "outside_vehicle_model.x").string();
  {
    std::FILE* f = std::fopen(outside.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string text = box_model(hull_low, hull_high);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const struct {
    const char* what;
    std::function<void()> make;
    const char* logged;
  } cases[] = {
      {"a binary vehicle.cfg",
       [this] { cfg(std::string("boat\t[type]\n\x01\x02\x03\xff\x00\x10", 18)); },
       "vehicles\\tug\\vehicle.cfg"},
      {"a cut model",
       [this] {
         cfg("boat\t[type]\n");
         const std::string whole = box_model(hull_low, hull_high);
         file("vehicle.x", whole.substr(0, whole.size() / 2));
       },
       "vehicle.x"},
      {"a model linked out of the program folder",
       [this, &outside] {
         cfg("boat\t[type]\n");
         fs::create_symlink(outside, fs::path(tree().root()) / "vehicles" / "tug" / "vehicle.x");
       },
       "vehicle.x"},
      {"a cut gear model",
       [this] {
         cfg("boat\t[type]\n");
         file("vehicle.x", box_model(hull_low, hull_high));
         const std::string whole = box_model(hull_low, hull_high);
         file("gear.x", whole.substr(0, whole.size() / 3));
       },
       "gear.x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_folder(c.make);
    EXPECT_TRUE(load());
    EXPECT_TRUE(log_has(c.logged)) << g_app.log_text;
    EXPECT_FALSE(log_has("Failed to load tug\n") || g_app.log_text.ends_with("Failed to load tug")) << g_app.log_text;
    EXPECT_NE(v->mass_frame, nullptr);
    EXPECT_NE(v->root_element, nullptr);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "load_sounds"), 1);
  }
  fs::remove(outside);
}

TEST_F(VehicleLoad, AFailedLoadPutsBackTheFolderAndTheColourSettingForTheNextLoad) {
  tree().file("vehicles/giant/vehicle.cfg", "boat\t[type]\n1\t[is_full_color]\n");
  tree().file("vehicles/giant/vehicle.x", box_model({-10, 0, -1000}, {10, 5, 1000}));
  cfg("boat\t[type]\n");
  file("vehicle.x", box_model(hull_low, hull_high));
  g_scene_proxie.vehicle_folder.clear();
  g_app.full_color = false;
  ASSERT_FALSE(load("giant"));
  EXPECT_TRUE(full_color_at["gather_parts"]);
  EXPECT_EQ(g_scene_proxie.vehicle_folder, "");
  EXPECT_FALSE(g_app.full_color);

  v = std::make_unique<vehicle>();
  steps.clear();
  ASSERT_TRUE(load("tug")) << g_app.log_text;
  EXPECT_EQ(folder_at["gather_parts"], "vehicles\\tug");
  EXPECT_FALSE(full_color_at["gather_parts"]);
  EXPECT_FLOAT_EQ(v->size, 12);
  EXPECT_EQ(g_scene_proxie.vehicle_folder, "");
}

TEST_F(VehicleLoad, UnloadingTwiceOrAfterAnEarlyFailureReleasesNothingTwice) {
  cfg("boat\t[type]\n");
  file("vehicle.x", box_model(hull_low, hull_high));
  ASSERT_TRUE(load());
  v->unload();
  v->unload();
  EXPECT_EQ(v->mass_frame, nullptr);
  EXPECT_EQ(managed_children(), 0);
  v = std::make_unique<vehicle>();
  EXPECT_FALSE(load("missing"));
  v->unload();
  v.reset();  // the destructor unloads once more
}

// ---------------------------------------------------------------------------------------------
// Rebuilds

TEST_F(VehicleLoad, ARebuildMakesTheDefaultTreeAndCarriesTheRunningEngine) {
  cfg("helicopter\t[type]\n");
  file("vehicle.x", box_model({-1, 0, -4}, {1, 2, 4}));
  ASSERT_TRUE(load()) << g_app.log_text;
  ASSERT_NE(v->main_rotor, nullptr);
  // The old tree marked: the new one may well be allocated where the old one was.
  v->root_element->broken = true;
  v->rotor_speed = 31;
  v->rpm = 420;
  v->fuel = 77;
  v->mass_frame->set_position(5, 6, 7);
  steps.clear();
  v->rebuild_frames();
  EXPECT_TRUE(steps.empty());  // the frames stay: nothing is loaded again
  ASSERT_NE(v->root_element, nullptr);
  EXPECT_FALSE(v->root_element->broken);
  // The builder fills the tank again; the new elements take the vehicle's fuel and speeds.
  EXPECT_FLOAT_EQ(v->main_rotor->rotor_speed, 31);
  EXPECT_FLOAT_EQ(v->main_rotor->fuel_left, v->fuel);
  if (v->engine1) {
    EXPECT_FLOAT_EQ(v->engine1->rpm, 420);
    EXPECT_FLOAT_EQ(v->engine1->fuel_left, v->fuel);
  }
  EXPECT_FLOAT_EQ(v->root_element->local.position().x, 5);
  EXPECT_FLOAT_EQ(v->root_element->local.position().z, 7);
}

TEST_F(VehicleLoad, ReloadingTheElementsReadsElementsCfgElseBuildsTheDefaultTree) {
  cfg("boat\t[type]\n");
  file("vehicle.x", box_model(hull_low, hull_high));
  ASSERT_TRUE(load()) << g_app.log_text;
  file("elements.cfg", "hull_body [element]\nkeel_point [element]\n-1 [y]\n");
  platform::forget_listings();
  v->mass_frame->set_position(1, 2, 3);
  v->reload_elements();
  ASSERT_NE(v->root_element, nullptr);
  EXPECT_STREQ(v->root_element->name, "hull_body");
  EXPECT_FLOAT_EQ(v->root_element->local.position().y, 2);

  fs::remove(fs::path(tree().root()) / "vehicles" / "tug" / "elements.cfg");
  platform::forget_listings();
  v->reload_elements();
  ASSERT_NE(v->root_element, nullptr);
  EXPECT_STREQ(v->root_element->name, "tug");  // the default tree's root is named after the folder
}

TEST_F(VehicleLoad, ReloadingThePartsFindsThemAgainAndRepairsAWreck) {
  cfg("boat\t[type]\n");
  file("vehicle.x", box_model(hull_low, hull_high));
  ASSERT_TRUE(load()) << g_app.log_text;
  frame* stale = nullptr;
  create_frame(v->model, stale, "stale");
  v->part_frames[5] = stale;
  v->crashed = 1;
  steps.clear();
  v->reload_parts();
  EXPECT_EQ(v->part_frames[5], nullptr);
  EXPECT_EQ(steps, (std::vector<std::string>{"gather_parts", "init_part_frames"}));
  EXPECT_EQ(v->crashed, 0);
  EXPECT_TRUE(v->pilot_frame->enabled);
  EXPECT_TRUE(v->view_frame->enabled);
}

// ---------------------------------------------------------------------------------------------
// Lights and the user's vehicle

class VehicleLights : public vehicle_files_test {
 protected:
  void SetUp() override {
    vehicle_files_test::SetUp();
    create_light(v->view_frame, v->cockpit_lamp);
    create_light(v->body_frame, v->light_objects[2]);
    v->light_count = 3;
    v->light_cone[0] = 1.05f;  // a sector light: the navigation group
    v->light_cone[1] = 6.3f;   // all round: the anchor group
    v->light_cone[2] = 6.3f;   // a light source
    mesh* part = nullptr;
    create_mesh(v->model, part);
    v->part_frames[137] = part;
    lights_part = part;
  }
  mesh* lights_part = nullptr;
};

TEST_F(VehicleLights, TheMasterSwitchSetsEveryLightAndTheGroupsSetTheirLights) {
  v->cockpit_light = 0;
  v->set_lights(true);
  EXPECT_TRUE(std::all_of(std::begin(v->light_on), std::end(v->light_on), [](std::uint8_t b) { return b == 0; }));
  EXPECT_FALSE(v->cockpit_lamp->enabled);
  EXPECT_FALSE(v->light_objects[2]->enabled);

  v->cockpit_light = 1;
  v->set_lights(true);
  EXPECT_TRUE(std::all_of(std::begin(v->light_on), std::end(v->light_on), [](std::uint8_t b) { return b == 1; }));
  EXPECT_TRUE(v->cockpit_lamp->enabled);
  EXPECT_TRUE(v->light_objects[2]->enabled);
  EXPECT_TRUE(lights_part->self_lit);

  // By group: navigation off, anchor on, cabin off, sources off, light parts off.
  v->light_on[128] = 1;
  v->light_on[129] = 0;
  v->light_on[130] = 0;
  v->light_on[131] = 0;
  v->light_on[132] = 0;
  v->set_lights(false);
  EXPECT_EQ(v->light_on[0], 0);
  EXPECT_EQ(v->light_on[1], 1);
  EXPECT_EQ(v->light_on[2], 0);  // a source takes the sources' switch
  EXPECT_FALSE(v->cockpit_lamp->enabled);
  EXPECT_FALSE(v->light_objects[2]->enabled);
  EXPECT_FALSE(lights_part->self_lit);

  // The master off leaves the group switches as they are.
  v->light_on[131] = 1;
  v->cockpit_light = 0;
  v->set_lights(false);
  EXPECT_EQ(v->light_on[128], 1);
  EXPECT_EQ(v->light_on[131], 1);
  EXPECT_FALSE(v->light_objects[2]->enabled);
}

TEST_F(VehicleLights, TheUsersVehicleHoldsItsLightsLitAndTellsItsStations) {
  auto* station = new recorded_weapon;
  v->stations[0] = station;
  v->station_count = 1;
  v->cockpit_light = 1;
  v->light_on[130] = 1;
  v->set_user_controlled(true);
  EXPECT_EQ(v->user_controlled, 1);
  EXPECT_TRUE(station->user_controlled);
  ASSERT_GE(v->cockpit_lamp->index, 0);
  EXPECT_TRUE(g_light_tables.forced[v->cockpit_lamp->index]);
  EXPECT_EQ(v->light_on[1], v->light_on[128]);
  v->set_user_controlled(false);
  EXPECT_EQ(v->user_controlled, 0);
  EXPECT_FALSE(station->user_controlled);
  EXPECT_FALSE(g_light_tables.forced[v->cockpit_lamp->index]);
}

// ---------------------------------------------------------------------------------------------
// The bundled sample vehicles

TEST_F(VehicleLoad, EveryBundledSampleVehicleLoadsWithoutAFailure) {
  g_vehicle_load_steps = {};
  const fs::path runtime = fs::path(QUELMAR_RUNTIME_DIR) / "vehicles";
  std::vector<fs::path> folders;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(runtime, ec))
    if (e.is_directory()) folders.push_back(e.path());
  std::sort(folders.begin(), folders.end());
  ASSERT_FALSE(folders.empty()) << "no vehicle folder under " << runtime;
  for (const auto& f : folders) {
    const std::string name = f.filename().string();
    SCOPED_TRACE(name);
    copy_vehicle_folder(f.string(), name);
    v = std::make_unique<vehicle>();
    EXPECT_TRUE(load(name.c_str()));
    EXPECT_FALSE(log_has("Failed to load")) << g_app.log_text;
    EXPECT_FALSE(log_has("Paramter not recognized")) << g_app.log_text;
    EXPECT_EQ(g_app.log_text, "") << "every bundled vehicle reads without a log line";
    EXPECT_NE(v->model, nullptr);
    EXPECT_NE(v->root_element, nullptr);
    EXPECT_GT(v->size, 0);
    EXPECT_LE(v->size, 1000);
    EXPECT_FLOAT_EQ(v->fuel_fraction, 1) << "a full tank before the first frame";
  }
}

// The bundled vehicles' stores.cfg through the vehicle's own reader: each station asks for its
// weapon folder in file order (the patrol ship's gun is station 1, the one "TOGGLE WEAPON"
// selects first), and every folder asked for is bundled.
TEST_F(VehicleLoad, TheBundledStoresAskForTheirWeaponsInOrder) {
  g_vehicle_load_steps = {};
  const fs::path runtime = fs::path(QUELMAR_RUNTIME_DIR);
  const struct {
    const char* folder;
    std::vector<std::string> weapons;
  } rows[] = {{"ship", {"turret_gun"}},
              {"jet", {"missile", "missile", "bomb", "bomb"}},
              {"helicopter", {"water_drop", "water_bomb"}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.folder);
    copy_vehicle_folder((runtime / "vehicles" / r.folder).string(), r.folder);
    weapons_asked.clear();
    v = std::make_unique<vehicle>();
    ASSERT_TRUE(load(r.folder));
    EXPECT_EQ(weapons_asked, r.weapons);
    ASSERT_EQ(v->station_count, std::int32_t(r.weapons.size()));
    for (const std::string& w : r.weapons) EXPECT_TRUE(fs::is_regular_file(runtime / "weapons" / w / "weapon.cfg")) << w;
    auto* first = dynamic_cast<recorded_weapon*>(v->stations[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, r.weapons[0]);
  }
}

// With the program's own factories the bundled trainer's exhaust flames and the launch's funnel
// smoke are effect nodes under the smoke frame, as their files ask.
TEST_F(VehicleLoad, TheBundledVehiclesFilesMakeTheirEffectNodes) {
  g_vehicle_load_steps = {};
  g_vehicle_effects = effect_node_factories();  // the fixture puts its recorders back afterwards
  const fs::path runtime = fs::path(QUELMAR_RUNTIME_DIR) / "vehicles";
  copy_vehicle_folder((runtime / "trainer").string(), "trainer");
  v = std::make_unique<vehicle>();
  ASSERT_TRUE(load("trainer"));
  ASSERT_EQ(v->flame_count, 2);
  for (int i = 0; i < 2; ++i) {
    auto* f = dynamic_cast<flame*>(v->flames[i]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parent, v->smoke_frame);
    EXPECT_FLOAT_EQ(f->wavelength, 0.5f * 2898 / 1300);  // 1300 K
    EXPECT_FLOAT_EQ(f->scale_x, 0.07f);
    EXPECT_EQ(f->live_trail(), nullptr);  // flames.cfg's trail flag is 0
  }
  auto* glow = dynamic_cast<flame*>(v->engine_flame);
  ASSERT_NE(glow, nullptr);
  EXPECT_FALSE(glow->enabled);
  EXPECT_NE(glow->live_trail(), nullptr);

  copy_vehicle_folder((runtime / "launch").string(), "launch");
  v = std::make_unique<vehicle>();
  ASSERT_TRUE(load("launch"));
  ASSERT_GE(v->smoke_count, 1);
  auto* s = dynamic_cast<smoke*>(v->smokes[0]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->parent, v->smoke_frame);
  EXPECT_GT(s->count, 0);
}

// The bind-pose vertices of a skinned model's meshes (a barrel at rest, not recoiling), in world
// axes.
void skinned_points(const CSkinnedMesh& node, const gfx::hierarchy_frame* f, std::vector<vec3>& out) {
  for (; f; f = f->sibling) {
    for (const gfx::hierarchy_mesh* m = f->meshes; m; m = m->next) {
      const auto* c = static_cast<const skin_mesh_container*>(m);
      for (std::uint32_t i = 0; c->skin && i < c->source_mesh.vertex_count(); ++i) {
        vec3 p{};
        node.local_to_world(p, c->source_mesh.position(i));
        out.push_back(p);
      }
    }
    skinned_points(node, f->first_child, out);
  }
}

// Every point of a node's subtree that a test can place: the vertices of its meshes and of its
// skinned meshes at rest, in world axes.
void model_points(const frame* f, std::vector<vec3>& out) {
  if (!f) return;
  if (const auto* m = dynamic_cast<const mesh*>(f); m && m->model) {
    const gfx::mesh_data& data = m->model->data();
    for (std::uint32_t i = 0; i < data.vertex_count(); ++i) {
      vec3 p{};
      m->local_to_world(p, data.position(i));
      out.push_back(p);
    }
  }
  if (const auto* s = dynamic_cast<const CSkinnedMesh*>(f); s && s->frame_root) skinned_points(*s, s->frame_root, out);
  for (int i = 0; i < f->child_count; ++i) model_points(f->children[static_cast<std::size_t>(i)], out);
}

frame* find_named(frame* f, const std::string& name) {
  if (!f || f->name == name) return f;
  for (int i = 0; i < f->child_count; ++i)
    if (frame* found = find_named(f->children[static_cast<std::size_t>(i)], name)) return found;
  return nullptr;
}

// The launch's deck gun as the loaded launch carries it: the standing helmsman sees over it, every
// part of the mount at least 3 degrees below the level line of sight ahead from the cockpit's eye;
// trained anywhere in its arcs, at its lowest and highest elevation, its barrel and breech stay
// clear of the hull and the deck under them.
TEST_F(VehicleLoad, NothingOfTheLaunchRisesIntoTheHelmsmansSightAndItsGunClearsTheHull) {
  g_vehicle_load_steps = {};
  g_vehicle_effects = effect_node_factories();
  const fs::path runtime = fs::path(QUELMAR_RUNTIME_DIR);
  copy_vehicle_folder((runtime / "vehicles" / "launch").string(), "launch");
  fs::create_directories(fs::path(tree().root()) / "weapons" / "deck_gun");
  fs::copy(runtime / "weapons" / "deck_gun", fs::path(tree().root()) / "weapons" / "deck_gun",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  platform::forget_listings();
  v = std::make_unique<vehicle>();
  ASSERT_TRUE(load("launch"));
  ASSERT_EQ(v->station_count, 1) << g_app.log_text;
  weapon_station* gun = v->stations[0];
  ASSERT_NE(gun, nullptr);
  frame* mount = gun->model.get();
  ASSERT_NE(mount, nullptr);
  ASSERT_NE(v->view_frame, nullptr);
  ASSERT_NE(v->model, nullptr);

  // The eye and the boat's own axes: level ahead is the hull's forward axis.
  const vec3 eye = v->view_frame->get_position();
  const mat4& axes = v->model->world;
  const vec3 ahead = normalize(axes.forward()), up = normalize(axes.up()), side = normalize(axes.right());
  std::vector<vec3> points;
  model_points(mount, points);
  ASSERT_GT(points.size(), 100u);
  float highest = -10;  // degrees above the level line of sight
  vec3 top{};
  for (const vec3& p : points) {
    const vec3 d = p - eye;
    const float along = dot(d, ahead), across = dot(d, side);
    EXPECT_GT(along, 1.5f) << "the gun stands ahead of the helmsman";
    const float angle = std::atan2(dot(d, up), std::hypot(along, across)) * 57.29578f;
    if (angle > highest) highest = angle, top = d;
  }
  EXPECT_LT(highest, -3.0f) << "the gun's highest part, degrees above the helmsman's level sight: " << top.x << ", "
                            << top.y << ", " << top.z << " from the eye at " << eye.x << ", " << eye.y << ", " << eye.z;

  // Nor does anything else of the boat rise into the view ahead (a light mast on the console did).
  {
    std::vector<vec3> all;
    model_points(v->model, all);
    for (const vec3& p : all) {
      const vec3 d = p - eye;
      const float along = dot(d, ahead), across = dot(d, side);
      if (along < 0.3f || std::abs(across) > along * 0.6f) continue;  // behind, or beyond 30 degrees aside
      EXPECT_LT(dot(d, up), 0.0f) << "a part of the boat above the level sight ahead, at " << d.x << ", " << d.y << ", "
                                  << d.z << " from the eye";
    }
  }

  // The hull's highest point near each place, from its own meshes (the gun's left out).
  std::vector<vec3> hull;
  {
    std::vector<vec3> all;
    model_points(v->model, all);
    std::vector<vec3> gun_points;
    model_points(mount, gun_points);
    // Only the foredeck's within the barrel's reach matters.
    const vec3 at = mount->get_position();
    for (const vec3& p : all)
      if (length(p - at) < 2.5f && std::find(gun_points.begin(), gun_points.end(), p) == gun_points.end())
        hull.push_back(p);
  }
  ASSERT_GT(hull.size(), 100u);
  auto hull_top_near = [&](const vec3& p, float reach) {
    float top = -1e9f;
    for (const vec3& h : hull) {
      const vec3 d = h - p;
      if (std::hypot(dot(d, ahead), dot(d, side)) < reach) top = std::max(top, dot(h, up));
    }
    return top;
  };
  frame* barrel_node = find_named(mount, "barrel");  // elevates with its cradle, breech and tube
  ASSERT_NE(barrel_node, nullptr);
  const float saved_seconds = g_scene_proxie.frame_seconds;
  g_scene_proxie.frame_seconds = 0.2f;  // one slew reaches the aim
  for (float elevation : {-1.0f, 2.0f})
    for (float azimuth = -3.1f; azimuth <= 3.1f; azimuth += 0.25f) {
      SCOPED_TRACE(testing::Message() << "trained " << azimuth << ", elevation " << elevation);
      gun->aim_azimuth = azimuth;
      gun->aim_elevation = elevation;
      gun->slew();
      std::vector<vec3> barrel;
      model_points(barrel_node, barrel);
      ASSERT_FALSE(barrel.empty());
      float clearance = 1e9f;
      for (const vec3& p : barrel) clearance = std::min(clearance, dot(p, up) - hull_top_near(p, 0.15f));
      EXPECT_GT(clearance, 0.03f);
    }
  g_scene_proxie.frame_seconds = saved_seconds;
}

// With the program's own factories a vehicle's stores.cfg makes real weapon stations: a weapon of
// the vehicle's own weapons folder before the common one, a missing one dropped with its line.
TEST_F(VehicleLoad, StoresCfgMakesWeaponStationsOfTheWeaponsFolders) {
  g_vehicle_load_steps = {};
  g_vehicle_effects = effect_node_factories();
  cfg("boat\t[type]\n");
  file("vehicle.x", box_model(hull_low, hull_high));
  file("stores.cfg", "3 [stores_num]\ndeck_gun [weapon] 0 [x] 1 [y] 2 [z]\nmissing [weapon] 0 [x] 0 [y] 0 [z]\n"
                     "rocket [weapon] 1 [x] 0 [y] 0 [z]\n");
  file("weapons/deck_gun/weapon.cfg", "300 [launch_vel] 3 [max_rounds]");
  tree().file("weapons/deck_gun/weapon.cfg", "1 [laser_weapon]");  // the vehicle's own comes first
  tree().file("weapons/rocket/weapon.cfg", "1 [weapon_guided] 500 [thrust] 2 [burn_time]");
  ASSERT_TRUE(load());
  ASSERT_EQ(v->station_count, 2);
  weapon_station* gun = v->stations[0];
  weapon_station* rocket = v->stations[1];
  EXPECT_STREQ(gun->weapon_name(), "deck_gun");
  EXPECT_FALSE(gun->is_guided());
  EXPECT_TRUE(rocket->is_guided());
  ASSERT_NE(gun->model.get(), nullptr);
  EXPECT_EQ(gun->model.get()->parent, v->smoke_frame);
  EXPECT_FLOAT_EQ(gun->model.get()->get_local_z(), 2);
  EXPECT_TRUE(log_has("Failed to load weapons\\missing\\weapon.cfg")) << g_app.log_text;
  // It fires a shell that the station's step flies.
  frame effects;
  frame* effects_ptr = &effects;
  frame** saved_effects = g_scene_proxie.effects_group;
  g_scene_proxie.effects_group = &effects_ptr;
  gun->fire();
  EXPECT_TRUE(gun->shot_in_flight());
  gun->step();
  auto shells = [&effects] {
    int n = 0;
    for (int i = 0; i < effects.child_count; ++i)
      n += effects.children[static_cast<std::size_t>(i)] && effects.children[static_cast<std::size_t>(i)]->name == "shell";
    return n;
  };
  EXPECT_EQ(shells(), 1);
  v.reset();  // the vehicle goes with a shell in flight: the station takes it back and deletes it
  EXPECT_EQ(shells(), 0);
  g_scene_proxie.effects_group = saved_effects;
}

}  // namespace
