// Values the program's parts hand to each other, followed through the program's own objects and
// links (g_scene, g_scene_proxie and the links made with the globals): the weather reaches the
// waves, the bubbles move under water, night vision lights the headlamp, and an origin shift
// rebuilds the globe's cap, syncs the vehicles and keeps the object height maps in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "environment/rain.h"
#include "environment/terrain.h"
#include "scene/scene.h"
#include "scene_graph/light.h"
#include "support/height_map_values.h"
#include "support/vehicle_frames.h"
#include "support/weather_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class ProgramWorld : public weather_test {
 protected:
  void SetUp() override {
    weather_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    terrain& t = g_scene.terrain;
    saved_waves_ = {t.wave_height, t.bump, t.swelling};
    saved_flags_ = {g_app.use_caustics, g_app.below_high_alt, g_app.below_objects_alt, g_app.night_vision};
    saved_terrain_switches_ = {t.use_refmap, t.use_refrac, t.use_waves};
    saved_offset_ = t.origin_offset;
    saved_below_shadow_ = w.below_shadow_altitude;
    saved_time_ = w.time_of_day;
    saved_passes_ = {w.refresh_shadow_map, w.update_height_maps, w.render_reflection_texture,
                     w.render_refraction_texture, w.render_shadow_cascades, w.render_screen_texture,
                     w.render_shore_wake_texture};
    saved_ops_ = g_vehicle_operations;
    saved_maps_.save();
    // The off-screen passes draw nothing here.
    for (auto* pass : {&w.refresh_shadow_map, &w.update_height_maps, &w.render_reflection_texture,
                       &w.render_refraction_texture, &w.render_shadow_cascades, &w.render_screen_texture,
                       &w.render_shore_wake_texture})
      *pass = nullptr;
    w.below_shadow_altitude = false;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    terrain& t = g_scene.terrain;
    g_scene.sky.release();
    t.wave_height = saved_waves_[0], t.bump = saved_waves_[1], t.swelling = saved_waves_[2];
    g_app.use_caustics = saved_flags_[0], g_app.below_high_alt = saved_flags_[1];
    g_app.below_objects_alt = saved_flags_[2], g_app.night_vision = saved_flags_[3];
    t.use_refmap = saved_terrain_switches_[0], t.use_refrac = saved_terrain_switches_[1];
    t.use_waves = saved_terrain_switches_[2];
    t.origin_offset = saved_offset_;
    w.below_shadow_altitude = saved_below_shadow_;
    w.time_of_day = saved_time_;
    std::tie(w.refresh_shadow_map, w.update_height_maps, w.render_reflection_texture, w.render_refraction_texture,
             w.render_shadow_cascades, w.render_screen_texture, w.render_shore_wake_texture) = saved_passes_;
    g_vehicle_operations = saved_ops_;
    g_scene.vehicle_count = 0;
    g_scene.vehicles.fill(nullptr);
    saved_maps_.restore();
    weather_test::TearDown();
  }

 private:
  std::array<float, 3> saved_waves_{};
  std::array<bool, 4> saved_flags_{};
  std::array<bool, 3> saved_terrain_switches_{};
  vec3 saved_offset_{};
  bool saved_below_shadow_ = false;
  float saved_time_ = 0;
  using pass = std::function<void()>;
  std::tuple<pass, pass, pass, pass, pass, pass, pass> saved_passes_;
  vehicle_operations saved_ops_;
  height_map_values saved_maps_;
};

TEST_F(ProgramWorld, TheForecastAndTheRealWeatherSetTheProgramsWaves) {
  scene_proxie& w = g_scene_proxie;
  terrain& t = g_scene.terrain;
  t.wave_height = 1;
  // Half way from a 1 m sea to a 3 m one.
  w.weather_start = g_scene.sky.live_weather();
  w.weather_start.time_of_day = 10;
  w.weather_target = w.weather_start;
  w.weather_target.wave_height = 3;
  w.weather_target.time_of_day = 12;
  w.time_of_day = 11;
  g_scene.sky.weather_evolve_time = 0;
  g_scene.sky.evolve_weather();
  EXPECT_FLOAT_EQ(t.wave_height, 2);

  // The real weather's wind raises its own sea: 8 m/s gives 0.8 m and a bump of 0.4.
  g_scene.sky.apply_web_weather(R"({"wind":{"speed":8,"deg":90}})", 50, 0);
  EXPECT_FLOAT_EQ(t.wave_height, 0.0125f * 64);
  EXPECT_FLOAT_EQ(t.bump, 0.4f);
}

TEST_F(ProgramWorld, TheRealWeatherIsAskedWithoutHoldingTheFramesAndReachesTheWorldInItsRanges) {
  scene_proxie& w = g_scene_proxie;
  terrain& t = g_scene.terrain;
  std::atomic<bool> release{false};
  // However the test ends, a request still on its way is cancelled and the links come back.
  struct restore {
    scene_proxie& w;
    decltype(scene_proxie::web_transport) transport = w.web_transport;
    decltype(scene_proxie::read_environment) environment = w.read_environment;
    std::int32_t due = g_scene.sky.real_weather_due_ms;
    ~restore() {
      g_scene.sky.release();
      w.web_transport = transport;
      w.read_environment = environment;
      g_scene.sky.real_weather_due_ms = due;
    }
  } restored{w};
  g_scene.sky.create();
  restore_program_links();
  w.read_environment = [](const char* name) {
    return std::string(name) == "QUELMAR_WEATHER_URL" ? std::string("http://weather.test")
                                                      : std::string("0123456789abcdef0123456789abcdef");
  };
  // A service that stays silent until the test lets it answer, with a wind no storm has.
  w.web_transport = [&release](const platform::http_request& request, std::string& body) {
    while (!release && !(request.cancel && *request.cancel)) std::this_thread::yield();
    body = R"({"wind":{"speed":1e20,"deg":90},"x":1})";
    return true;
  };
  w.set_wind(3, 0);
  t.wave_height = 1;
  // The periodic refresh of real weather asks through the program's own link; the frames go on
  // while the service is silent.
  g_app.update_real_weather = true;
  g_scene.sky.real_weather_due_ms = 0;
  w.now_ms = 10;
  for (int frame = 0; frame < 5; ++frame) g_scene.frame_steps.sky();
  ASSERT_TRUE(g_scene.sky.web_weather_pending());
  EXPECT_FLOAT_EQ(w.wind_speed.load(), 3);
  release = true;
  while (g_scene.sky.web_weather_pending()) g_scene.frame_steps.sky();
  // Applied by a frame, held to what the world can take.
  EXPECT_FLOAT_EQ(w.wind_speed.load(), 100);
  EXPECT_FLOAT_EQ(t.wave_height, 30);
  EXPECT_TRUE(std::isfinite(w.wind_x) && std::isfinite(w.wind_z));
}

TEST_F(ProgramWorld, BubblesMoveAroundACameraUnderWater) {
  scene_proxie& w = g_scene_proxie;
  terrain& t = g_scene.terrain;
  g_scene.sky.create();
  listen(g_scene.sky);
  ASSERT_NE(g_scene.sky.bubble_layer, nullptr);
  t.use_refmap = t.use_refrac = t.use_waves = false;
  g_app.use_caustics = true;
  w.camera_above_water = false;
  auto first_bubble = [] {
    const auto& v = g_scene.sky.bubble_layer->vertices[0];
    return vec3{v.x, v.y, v.z};
  };
  const vec3 before = first_bubble();
  // The program's frame steps of the land and sea, then the sky.
  g_scene.frame_steps.terrain();
  g_scene.frame_steps.sky();
  EXPECT_TRUE(w.underwater_effects);
  EXPECT_NE(first_bubble().y, before.y);
  // Above the water they rest.
  w.camera_above_water = true;
  g_scene.frame_steps.terrain();
  const vec3 resting = first_bubble();
  g_scene.frame_steps.sky();
  EXPECT_FALSE(w.underwater_effects);
  EXPECT_EQ(first_bubble().y, resting.y);
}

TEST_F(ProgramWorld, NightVisionFromItsJoystickButtonLightsTheHeadlamp) {
  scene_proxie& w = g_scene_proxie;
  g_scene.sky.set_default_colors();
  ASSERT_EQ(new_light(g_scene.sky.light), gfx::ok);
  place_camera({0, 10, 0}, {1, 0, 0});
  sun_moon_angles night;
  night.sun_altitude = -1.5f;
  night.moon_altitude = 1.5f;
  g_scene.sky.update_colors(night);
  ASSERT_LT(w.light_color[1], 0.5f);
  ASSERT_TRUE(g_input_manager.targets.world_joystick_action);
  g_input_manager.targets.world_joystick_action(53);  // the program's night-vision button
  ASSERT_TRUE(g_app.night_vision);
  g_scene.sky.update_colors(night);
  EXPECT_FLOAT_EQ(w.light_color[1], 0.5f);
  const vec3 along = g_scene.sky.light->device_light.direction;
  EXPECT_NEAR(along.x, 1, 1e-4f);
  // Off again: the night is dark again.
  g_input_manager.targets.world_joystick_action(53);
  g_scene.sky.update_colors(night);
  EXPECT_LT(w.light_color[1], 0.5f);
}

TEST_F(ProgramWorld, AnOriginShiftRebuildsTheGlobeCapAndSyncsTheVehicles) {
  scene_proxie& w = g_scene_proxie;
  // Two vehicles whose body frames moved since their physics last took them.
  vehicle a, b;
  for (vehicle* v : {&a, &b}) {
    frame& body = owned_mass_frame(*v);
    v->root_element = new element;
    body.set_position(v == &a ? 10.0f : -30.0f, 2, 7);
  }
  g_scene.vehicles[0] = &a;
  g_scene.vehicles[1] = &b;
  g_scene.vehicle_count = 2;
  auto root_x = [](const vehicle& v) { return v.root_element->local.m[3][0]; };
  // High above the world: the globe stands in for it.
  g_app.below_high_alt = g_app.below_objects_alt = false;
  w.camera_altitude = 40000;
  w.now_ms = 4321;
  g_scene.earth.last_rebuild_ms = 0;
  g_scene.earth.rings = 0;
  ASSERT_TRUE(w.move_origin(2000, 0, -2000));
  EXPECT_EQ(g_scene.earth.last_rebuild_ms, 4321);
  EXPECT_GT(g_scene.earth.rings, 0);
  EXPECT_FLOAT_EQ(root_x(a), 10);
  EXPECT_FLOAT_EQ(root_x(b), -30);
  // Below the high altitude the cap is left alone; the vehicles are synced all the same.
  g_app.below_high_alt = true;
  w.now_ms = 5000;
  a.mass_frame->set_position(55, 2, 7);
  ASSERT_TRUE(w.move_origin(-2000, 0, 2000));
  EXPECT_EQ(g_scene.earth.last_rebuild_ms, 4321);
  EXPECT_FLOAT_EQ(root_x(a), 55);
}

// A deck 10 m up in the height map: after the origin climbs 1000 m, the deck is 990 m below the
// new origin, where the object itself now is.
TEST_F(ProgramWorld, AVerticalOriginShiftKeepsTheDecksWhereTheirObjectsAre) {
  scene_proxie& w = g_scene_proxie;
  constexpr int size = scene_proxie::height_map_size;
  std::vector<float> map0(size * size, 0.0f), map1(size * size, 0.0f);
  for (int row = 250; row < 262; ++row)
    for (int col = 250; col < 262; ++col) {
      map0[static_cast<std::size_t>(row * size + col)] = 10 + 5000;
      map1[static_cast<std::size_t>(row * size + col)] = 10 + 5000;
    }
  w.height_map_buffers[0] = map0.data();
  w.height_map_buffers[1] = map1.data();
  for (int m = 0; m < 2; ++m) {
    w.height_map_centre[m][0] = w.origin_x;
    w.height_map_centre[m][1] = w.origin_z;
  }
  g_app.below_high_alt = true;
  g_app.below_objects_alt = false;
  auto deck_at_centre = [&] {
    float h = -100000;
    return w.sample_height_map(0.1f, -0.1f, &h, nullptr) ? h : -100000.0f;
  };
  ASSERT_FLOAT_EQ(deck_at_centre(), 10);
  ASSERT_TRUE(w.move_origin(0, 1000, 0));
  EXPECT_FLOAT_EQ(deck_at_centre(), -990);
  // The cover map still covers the same place, and empty cells stay empty.
  EXPECT_TRUE(w.sample_height_map(0.1f, -0.1f, nullptr, nullptr));
  EXPECT_EQ(map0[0], 0.0f);
  EXPECT_FALSE(w.sample_height_map(40, 40, nullptr, nullptr));
  // Back down: the heights come back.
  ASSERT_TRUE(w.move_origin(0, -1000, 0));
  EXPECT_FLOAT_EQ(deck_at_centre(), 10);
}

}  // namespace
