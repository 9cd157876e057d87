// The program's first start on the GL device with the bundled content: Resume on the start screen
// goes into the bundled situation aboard the launch on the sea; the keys of the main window drive
// it, switch to the chase and the free camera and move to the next vehicle; what is drawn is read
// back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/mesh.h"
#include "support/app_fixture.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class StartAboard : public program_start {
 protected:
  void SetUp() override {
    program_start::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The instruments drawn over the view (ribbons, scale and the information box in the
    // middle) would cover the boat the pixel checks look at.
    saved_see_controls_ = g_app.see_controls;
    g_app.see_controls = false;
  }
  void TearDown() override {
    g_app.see_controls = saved_see_controls_;
    program_start::TearDown();
  }

  // 50 ms apart: the rate of a software-drawn frame, and the frames on which the sea and the
  // water pictures are refreshed, a third of them at 60 a second.
  std::int32_t frame_interval(int) const override { return frame_ms; }
  std::int32_t draw_interval() const override { return frame_ms; }

  // Throttle steps with Shift+Up.
  void throttle_up(int presses) {
    shift_key(true);
    for (int i = 0; i < presses; ++i) key(vk::up);
    shift_key(false);
  }
  static constexpr int frame_ms = 50;
  static constexpr int per_second = 1000 / frame_ms;

  // How many pixels of the square of side 2 r + 1 around (x, y) show one of the model's opaque
  // materials, and of how many.
  std::pair<int, int> hull_pixels(const std::vector<std::uint32_t>& px, const std::vector<mesh*>& model,
                                  int x, int y, int r, std::string* seen = nullptr) const {
    int hull = 0, all = 0;
    for (int j = std::max(0, y - r); j <= std::min(H - 1, y + r); ++j)
      for (int i = std::max(0, x - r); i <= std::min(W - 1, x + r); ++i) {
        const std::uint32_t c = px[static_cast<std::size_t>(j * W + i)];
        bool match = false;
        for (const mesh* m : model)
          for (const gfx::mesh_material& mat : m->material_buffer)
            if (mat.mat.diffuse.a > 0.9f && is_material(c, mat.mat.diffuse)) match = true;
        hull += match ? 1 : 0;
        ++all;
        if (seen) {
          std::ostringstream o;
          o << std::hex << (c & 0xFFFFFF) << ' ';
          *seen += o.str();
        }
      }
    return {hull, all};
  }


 private:
  bool saved_see_controls_ = g_app.see_controls;
};

// Each suite starts the program once: the cameras and the pause need no long run before them.
class StartAboardCameras : public StartAboard {};
class StartAboardPaused : public StartAboard {};
class StartAboardSettling : public StartAboard {};

vehicle* started_launch(std::vector<mesh*>& model) {
  vehicle* launch = g_scene.current_vehicle;
  if (!launch) return nullptr;
  meshes_of(launch->model, model);
  return launch;
}

TEST_F(StartAboard, TheLaunchFloatsIsSeenFromItsCockpitAndDrivesFromTheKeys) {
  std::vector<mesh*> model;
  vehicle* launch = started_launch(model);
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  EXPECT_STREQ(launch->name, "launch");
  EXPECT_EQ(g_scene.main_camera.parent, launch->view_frame);
  EXPECT_EQ(g_app.log_text.find("Failed to load"), std::string::npos) << g_app.log_text;
  ASSERT_FALSE(model.empty());

  // ---- Afloat, heaving with the sea under it.
  step(5 * per_second);  // to settle
  std::vector<float> boat, sea;
  for (int i = 0; i < 6 * per_second; ++i) {
    step(1);
    const vec3 p = launch->mass_frame->get_position();
    float h = 0;
    g_scene_proxie.water_height(p.x, p.z, h);
    boat.push_back(p.y);
    sea.push_back(h);
  }
  auto mean = [](const std::vector<float>& v) {
    double s = 0;
    for (float x : v) s += x;
    return static_cast<float>(s / static_cast<double>(v.size()));
  };
  const float boat_mean = mean(boat), sea_mean = mean(sea);
  // The mass frame rides within a metre of the surface (its draft and the boat's own length
  // smoothing waves of about a metre).
  EXPECT_NEAR(boat_mean, sea_mean, 1.0f);
  float sea_range = 0, covariance = 0, boat_var = 0, sea_var = 0;
  for (std::size_t i = 0; i < boat.size(); ++i) {
    const float b = boat[i] - boat_mean, s = sea[i] - sea_mean;
    covariance += b * s;
    boat_var += b * b;
    sea_var += s * s;
    sea_range = std::max(sea_range, std::fabs(s));
  }
  // The bay's waves lift and drop the sea under the boat by a few decimetres; the boat follows:
  // its height goes with the sea's (a correlation over one half, the hull's length and inertia
  // lagging and smoothing the shorter waves).
  ASSERT_GT(sea_range, 0.02f) << "a sea without waves under the launch";
  EXPECT_GT(covariance / std::sqrt(boat_var * sea_var + 1e-12f), 0.5f) << boat_var << " " << sea_var;

  // ---- The cockpit view: the bow drawn in the hull's colours.
  {
    std::vector<std::uint32_t> px = draw();
    // The bow: the model's vertex farthest ahead.
    const float heading = launch->mass_frame->get_heading();
    const vec3 ahead{std::sin(heading), 0, std::cos(heading)};
    vec3 bow{};
    float farthest = -1e9f;
    for (mesh* m : model) {
      const gfx::mesh_data& data = m->model->data();
      for (std::uint32_t v = 0; v < data.vertex_count(); ++v) {
        vec3 world{};
        m->local_to_world(world, data.position(v));
        if (dot(world, ahead) > farthest) farthest = dot(world, ahead), bow = world;
      }
    }
    int x = 0, y = 0;
    ASSERT_TRUE(pixel_of(bow, x, y)) << "the bow is out of the cockpit's view";
    // Just below the stem's top the foredeck and the bow's sides are drawn (nearer the eye, so
    // lower on the screen): 3 to 7 rows below, 2 columns either side.
    std::string seen;
    const auto [hull, all] = hull_pixels(px, model, x, y + 5, 2, &seen);
    EXPECT_GT(hull * 3, all * 2) << "at " << x << "," << y << ": " << seen;
  }

  // ---- Throttle steps, then 20 s: ahead along its heading; the helm turns it.
  const vec3 start = launch->mass_frame->get_position();
  const float heading = launch->mass_frame->get_heading();
  const float throttle = launch->throttle;
  throttle_up(8);
  EXPECT_GT(launch->throttle, throttle);
  step(20 * per_second);
  const vec3 moved = launch->mass_frame->get_position() - start;
  const vec3 ahead{std::sin(heading), 0, std::cos(heading)};
  // About 2.6 m/s at this throttle: well over 20 m, and far more ahead than aside (the wind and
  // the waves set it off a little).
  EXPECT_GT(dot(moved, ahead), 20) << moved.x << " " << moved.z;
  EXPECT_LT(std::fabs(cross(moved, ahead).y), 0.5f * dot(moved, ahead));
  const float before_turn = launch->mass_frame->get_heading();
  for (int i = 0; i < 10; ++i) key(vk::left);
  step(8 * per_second);
  const float turned = std::remainder(launch->mass_frame->get_heading() - before_turn, 6.2831853f);
  EXPECT_GT(std::fabs(turned), 0.2f) << turned;
}

TEST_F(StartAboardCameras, TheChaseViewShowsTheHullTheFreeCameraStaysAndTabMovesOn) {
  std::vector<mesh*> model;
  vehicle* launch = started_launch(model);
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  ASSERT_FALSE(model.empty());
  throttle_up(8);
  step(3 * per_second);

  // ---- F2: the chase view. The camera aims at the cockpit's eye, 2 m above the deck, so the
  // middle of the screen is the air over the boat: the hull is drawn around the boat's own centre,
  // in the middle eighth of the width and below the centre line.
  key(vk::f1 + 1);
  EXPECT_EQ(g_scene.main_camera.parent, nullptr);
  EXPECT_TRUE(g_scene.main_camera.is_chasing());
  step(per_second);
  {
    std::vector<std::uint32_t> px = draw();
    int x = 0, y = 0;
    ASSERT_TRUE(pixel_of(launch->mass_frame->get_position(), x, y)) << "the boat is out of the chase view";
    EXPECT_NEAR(x, W / 2, W / 16);
    EXPECT_GE(y, H / 2);
    std::string seen;
    const auto [hull, all] = hull_pixels(px, model, x, y, 2, &seen);
    EXPECT_GT(hull * 3, all * 2) << "at " << x << "," << y << ": " << seen;
  }

  // ---- F2 again: the free camera stays where it is while the boat goes on.
  key(vk::f1 + 1);
  EXPECT_FALSE(g_scene.main_camera.is_chasing());
  EXPECT_EQ(g_scene.main_camera.parent, nullptr);
  auto world_of = [](const vec3& p) {
    const scene_proxie& w = g_scene_proxie;
    return vec3{p.x + w.origin_x, p.y + w.origin_y, p.z + w.origin_z};
  };
  const vec3 camera_at = world_of(g_scene.main_camera.get_position());
  const float apart = length(launch->mass_frame->get_position() - g_scene.main_camera.get_position());
  step(5 * per_second);
  EXPECT_LT(length(world_of(g_scene.main_camera.get_position()) - camera_at), 0.01f);
  EXPECT_GT(length(launch->mass_frame->get_position() - g_scene.main_camera.get_position()), apart + 5);

  // ---- Tab: from the free camera into the first vehicle's cockpit, then on to the next one.
  key(vk::tab);
  ASSERT_EQ(g_scene.current_vehicle, launch);
  EXPECT_EQ(g_scene.main_camera.parent, launch->view_frame);
  key(vk::tab);
  ASSERT_NE(g_scene.current_vehicle, nullptr);
  EXPECT_EQ(g_scene.current_vehicle, g_scene.vehicles[launch->vehicle_index + 1]);
  EXPECT_EQ(g_scene.main_camera.parent, g_scene.current_vehicle->view_frame);
}

// The menu key pauses the program; paused, a frame draws no off-screen picture again but the
// height maps, which follow the camera by themselves, unless what the pictures show changed: the
// time of day goes on while paused, in steps a second apart, and the sun moves with it. Restored,
// they all come back.
TEST_F(StartAboardPaused, APausedFrameDrawsNoOffScreenPassAgain) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  scene_proxie& w = g_scene_proxie;
  struct counted {
    const char* name;
    std::function<void()>& hook;
    std::function<void()> original = hook;
  };
  std::vector<std::string> ran;
  std::vector<counted> passes = {{"reflection", w.render_reflection_texture},
                                 {"refraction", w.render_refraction_texture},
                                 {"height maps", w.update_height_maps},
                                 {"shadow cascades", w.render_shadow_cascades},
                                 {"shore wake", w.render_shore_wake_texture},
                                 {"shadow map", w.refresh_shadow_map}};
  for (counted& p : passes) {
    ASSERT_TRUE(p.original) << p.name << " is not wired";
    p.hook = [&ran, &p] {
      ran.emplace_back(p.name);
      p.original();
    };
  }
  struct restored {
    std::vector<counted>& passes;
    ~restored() {
      for (counted& p : passes) p.hook = p.original;
      g_app.paused = false;
    }
  } restore{passes};
  auto frame = [&] {
    ran.clear();
    draw();
    return ran;
  };

  // The water pictures take turns while the view goes on: a running frame draws one or both.
  auto water_pictures = [](const std::vector<std::string>& r) {
    return std::count(r.begin(), r.end(), "reflection") + std::count(r.begin(), r.end(), "refraction");
  };
  auto other_passes = [](std::vector<std::string> r) {
    std::erase_if(r, [](const std::string& name) { return name == "reflection" || name == "refraction"; });
    return r;
  };
  step(per_second);
  const std::vector<std::string> running = frame();
  EXPECT_GE(water_pictures(running), 1) << "a running frame";
  EXPECT_NE(std::find(running.begin(), running.end(), "shore wake"), running.end());

  main_wnd_proc(g_app.main_window, msg::sys_command, sys_command_key_menu, 0);
  ASSERT_TRUE(g_app.paused);
  EXPECT_EQ(g_scene_proxie.status_text, std::string("Simulation is paused"));
  frame();  // the frame the pause began in may still see the last step's camera move
  // The sun follows the time of day a frame later, so a frame after a step sees it move.
  int quiet = 0;
  bool stepped_before = true;  // the frame the pause began in
  for (int i = 0; i < 2 * per_second; ++i) {
    const float hour = w.time_of_day;
    const std::vector<std::string> paused = frame();
    const bool stepped = w.time_of_day != hour;
    if (std::exchange(stepped_before, stepped) || stepped) continue;
    ++quiet;
    for (const std::string& name : paused) EXPECT_EQ(name, "height maps") << "paused frame " << i;
  }
  EXPECT_GE(quiet, per_second) << "the time of day steps once a second";

  main_wnd_proc(g_app.main_window, msg::sys_command, sys_command_key_menu, 0);
  ASSERT_FALSE(g_app.paused);
  const std::vector<std::string> restored_frame = frame();
  EXPECT_EQ(other_passes(restored_frame), other_passes(running)) << "restored: the passes come back";
  EXPECT_GE(water_pictures(restored_frame), 1) << "restored: the water pictures come back";
}

// The launch is put at the still water's level while the bay's waves run: for its first frames
// the water stands over its bow as deep as a wave it ran into would, yet it only rides up on
// them. Its bow splash (the burst of drops thrown from the stem) stays hidden while it settles,
// and the start view opens without a cloud of drops over the bow.
TEST_F(StartAboardSettling, TheLaunchSettlesOnTheWavesWithoutABowSplash) {
  std::vector<mesh*> model;
  vehicle* launch = started_launch(model);
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  auto* splash = dynamic_cast<sprinkle*>(launch->sprinkle2);
  ASSERT_NE(splash, nullptr) << "the launch's bow splash";
  ASSERT_EQ(splash->kind, sprinkle_kind::splash);
  float deepest = 0;  // the bow's immersion, as its water-line step measures it
  for (int i = 0; i < 3 * per_second; ++i) {
    step(1);
    const frame& mass = *launch->mass_frame;
    const float ahead = launch->waterline_length;
    float h = 0;
    g_scene_proxie.water_height(mass.get_x() + mass.local.m[2][0] * ahead, mass.get_z() + mass.local.m[2][2] * ahead, h);
    deepest = std::max(deepest, (h - (mass.get_y() + launch->pitch * ahead - launch->boat_cgy)) / launch->hull_depth);
    ASSERT_FALSE(splash->enabled) << "a splash " << i << " frames after the start";
    ASSERT_EQ(splash->intensity, 0) << i;
  }
  EXPECT_GT(deepest, launch->splash_threshold) << "the water never stood over the bow: the start tests nothing";

  // Its idle exhaust meanwhile: a plume that the wind carries away from the exhaust, no farther
  // than its particles' life lets them drift (wind, rise and the boat's own bobbing), and none
  // of it against the wind.
  smoke* exhaust = nullptr;
  for (int i = 0; i < launch->smoke_count; ++i)
    if (auto* sm = dynamic_cast<smoke*>(launch->smokes[i]); sm && sm->idle) exhaust = sm;
  ASSERT_NE(exhaust, nullptr) << "the launch's idle exhaust";
  step(5 * per_second);  // its plume at full length
  const vec3 wind{g_scene_proxie.wind_x, 0, g_scene_proxie.wind_z};
  ASSERT_GT(length(wind), 1);
  int drawn = 0;
  for (int i = 0; i < exhaust->count; ++i) {
    const smoke_particle& p = exhaust->particles[static_cast<std::size_t>(i)];
    const float life = exhaust->life_of(p);
    std::uint32_t colour = 0;
    if (!exhaust->particle_color(std::max(0.0f, 1 - p.age / life), colour)) continue;
    ++drawn;
    const float reach = life * (length(wind) + exhaust->rise + 1) + exhaust->start_size;
    EXPECT_LT(length(p.position), reach) << "particle " << i << " aged " << p.age;
    if (p.age > 1) { EXPECT_GT(dot(p.position, wind), 0) << "particle " << i << " aged " << p.age; }
  }
  EXPECT_GT(drawn, exhaust->count / 2) << "the engine runs: its plume shows";
}

}  // namespace
