// The launch seen from outside in the running program, started on the GL device with the bundled
// content: by day, looking down into its open cockpit in the bay's waves, the sole shows and the
// sea never does, the launch riding upright with the water alongside below its deck plane, and
// the same of the sloop's cockpit well;
// distance brings up the simple model and a crash the wreck, through the program's own frame
// step; at night with its lights switched on (Shift+L), the chase view turned by a right-button
// drag shows each sidelight only from its own side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "support/app_fixture.h"
#include "support/program_start.h"
#include "vehicle/crew/crew.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct rgb {
  float r, g, b;
};
rgb channels(std::uint32_t c) {
  return {static_cast<float>(c >> 16 & 255) / 255, static_cast<float>(c >> 8 & 255) / 255,
          static_cast<float>(c & 255) / 255};
}

// One of the model's opaque materials.
bool of_model(std::uint32_t c, const std::vector<mesh*>& model) {
  for (const mesh* m : model)
    for (const gfx::mesh_material& mat : m->material_buffer)
      if (mat.mat.diffuse.a > 0.9f && is_material(c, mat.mat.diffuse)) return true;
  return false;
}

class LaunchOutside : public program_start {
 protected:
  LaunchOutside() { windowed_mouse_ = true; }

  void SetUp() override {
    program_start::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The instruments and the eye-point mark drawn over the view would cover the boat.
    saved_see_controls_ = g_app.see_controls;
    saved_see_labels_ = g_app.see_labels;
    g_app.see_controls = g_app.see_labels = false;
    launch_ = g_scene.current_vehicle;
    ASSERT_NE(launch_, nullptr) << g_app.log_text;
    ASSERT_STREQ(launch_->name, "launch");
  }
  void TearDown() override {
    g_app.see_controls = saved_see_controls_;
    g_app.see_labels = saved_see_labels_;
    program_start::TearDown();
  }

  std::int32_t frame_interval(int) const override { return frame_ms; }
  std::int32_t draw_interval() const override { return frame_ms; }

  // A right-button drag turns the view: dx pixels about the vertical, dy about the horizontal.
  void drag_view(int dx, int dy) {
    const int x0 = 2000, y0 = 2000;  // far from the window's edges: messages carry any position
    mouse(msg::mouse_move, 0, x0, y0);
    mouse(msg::right_down, mouse_flag_right, x0, y0);
    mouse(msg::mouse_move, mouse_flag_right, x0 + dx, y0 + dy);
    mouse(msg::right_up, 0, x0 + dx, y0 + dy);
  }
  // Wheel notches with Shift held: the chase camera backs off (negative) or closes in.
  static void wheel(int notches) {
    const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(120 * notches));
    for (int i = 0; i < std::abs(notches); ++i)
      main_wnd_proc(g_app.main_window, msg::mouse_wheel,
                    (static_cast<std::uintptr_t>(delta) << 16) | mouse_flag_shift, 0);
  }
  // Of the square of side 2 r + 1 around a point, how many pixels show one of the model's opaque
  // materials, and of how many.
  std::pair<int, int> model_pixels(const std::vector<std::uint32_t>& px, const std::vector<mesh*>& model,
                                   const vec3& p, int r) const {
    int x = 0, y = 0, hits = 0, all = 0;
    if (!pixel_of(p, x, y)) return {0, 0};
    for (int j = std::max(0, y - r); j <= std::min(H - 1, y + r); ++j)
      for (int i = std::max(0, x - r); i <= std::min(W - 1, x + r); ++i, ++all)
        hits += of_model(px[static_cast<std::size_t>(j * W + i)], model) ? 1 : 0;
    return {hits, all};
  }
  // The camera's direction seen from the launch, in radians off its bow: positive to starboard.
  float camera_bearing_off_bow() const {
    vec3 local = g_scene.main_camera.get_position();
    launch_->body_frame->world_to_local(local);
    return std::atan2(local.x, local.z);
  }
  // A point of the launch in the world: in the body's axes (as the lights are placed), or in a
  // mesh's own (as its vertices are).
  vec3 at(const vec3& local, const frame* in = nullptr) const {
    vec3 world{};
    (in ? in : launch_->body_frame)->local_to_world(world, local);
    return world;
  }
  // The largest excess of one channel (0 red, 1 green, 2 blue) over the other two in the square of
  // side 5 around a point; -1 off the screen.
  float excess(const std::vector<std::uint32_t>& px, const vec3& p, int channel) const {
    int x = 0, y = 0;
    if (!pixel_of(p, x, y)) return -1;
    float most = -1;
    for (int j = std::max(0, y - 2); j <= std::min(H - 1, y + 2); ++j)
      for (int i = std::max(0, x - 2); i <= std::min(W - 1, x + 2); ++i) {
        const rgb c = channels(px[static_cast<std::size_t>(j * W + i)]);
        const float v[3] = {c.r, c.g, c.b};
        most = std::max(most, v[channel] - std::max(v[(channel + 1) % 3], v[(channel + 2) % 3]));
      }
    return most;
  }

  // The chase view looking down on the boat from astern, then four looks a second and a half
  // apart, across the waves' rise and fall: each time at least `min_shown` of the cockpit's
  // points (in the hull mesh's axes) are on the screen, every one showing one of the model's
  // materials and none the sea, and the hull leans at most `max_tilt`. Over the looks the water
  // alongside, in the hull's axes, stays under the deck plane and its lowest is near the
  // waterline: within half a metre of the level water's plane as the hull's lean tilts it (the
  // sloop's well is 4 m aft: its bow pitched 10 degrees down lifts the well 0.7 m above that
  // waterline, bow up sinks it as far, and a hull lifted out of the water fails either way).
  void look_into_cockpit(const vehicle& v, const std::vector<mesh*>& model, mesh* hull,
                         const std::vector<vec3>& points, int min_shown, float max_tilt) {
    key(vk::f1 + 1);
    ASSERT_TRUE(g_scene.main_camera.is_chasing());
    drag_view(0, 250);
    step(8 * per_second);
    float highest = -1e9f, lowest = 1e9f, least_clearance = 1e9f;
    for (int look = 0; look < 4; ++look) {
      SCOPED_TRACE(look);
      if (look > 0) step(3 * per_second / 2);
      const std::vector<std::uint32_t> px = draw();
      int shown = 0, boat = 0;
      std::string sea;
      for (const vec3& p : points) {
        int x = 0, y = 0;
        if (!pixel_of(at(p, hull), x, y)) continue;
        ++shown;
        const std::uint32_t c = px[static_cast<std::size_t>(y * W + x)];
        if (of_model(c, model)) ++boat;
        else sea += " (" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
      }
      EXPECT_GE(shown, min_shown) << "the cockpit is out of the view";
      EXPECT_EQ(boat, shown) << "not the boat at" << sea;
      const float up = hull->local_to_world_direction({0, 1, 0}).y;
      // The world's up in the hull's axes: the plane of the level water through the waterline's
      // centre lies (u.x x + u.z z) / u.y below the waterline at (x, z).
      vec3 u{0, 1, 0};
      hull->world_to_local_direction(u);
      for (const vec3& p : points) {
        vec3 w = at(p, hull);
        g_scene_proxie.water_height(w.x, w.z, w.y);
        hull->world_to_local(w);
        highest = std::max(highest, w.y);
        lowest = std::min(lowest, w.y);
        const float lift = (u.x * p.x + u.z * p.z) / u.y;
        least_clearance = std::min(least_clearance, w.y - (v.boat_alt - 0.5f - lift));
      }
      EXPECT_GT(up, std::cos(max_tilt)) << "the boat rides upright";
    }
    EXPECT_LT(highest, v.boat_alt + v.deck_alt - 0.05f) << "under the deck plane";
    EXPECT_GT(least_clearance, 0) << "the water under the hull no further below its waterline than the waves and its lean take it";
    EXPECT_LT(lowest, v.boat_alt + 0.1f) << "the boat floats at its waterline";
  }

  static constexpr int frame_ms = 50;
  static constexpr int per_second = 1000 / frame_ms;
  vehicle* launch_ = nullptr;

 private:
  bool saved_see_controls_ = true, saved_see_labels_ = true;
};

// ---- By day: the open cockpit seen from above

TEST_F(LaunchOutside, TheCockpitSoleShowsAndTheSeaNeverDoesInTheWaves) {
  ASSERT_FALSE(g_scene_proxie.night);
  ASSERT_TRUE(launch_->hide_water);
  std::vector<mesh*> model;
  meshes_of(launch_->model, model);
  ASSERT_FALSE(model.empty());
  mesh* hull = model[0];
  // The engine off (E): its exhaust smoke would drift over the cockpit.
  key('E');
  // The sole between the stern bench and the console (x -0.6 .. 0.6, z -2.6 .. 0 at y 0.42 in
  // the hull's axes); a point hidden by the hull side or the engine box shows the boat as well.
  std::vector<vec3> sole;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 10; ++j) sole.push_back({-0.6f + 0.2f * i, 0.43f, -2.6f + 2.6f * j / 9});
  look_into_cockpit(*launch_, model, hull, sole, 60, 0.25f);
}

// The sloop under tow behind the second launch: its cockpit well (floor 0.85 in the hull's axes)
// is open too, and its deck plane keeps the bay's waves out of it.
TEST_F(LaunchOutside, TheSloopsCockpitFloorShowsAndTheSeaNeverDoesInTheWaves) {
  vehicle* sloop = tab_to_vehicle("sloop", 2);
  ASSERT_NE(sloop, nullptr);
  ASSERT_STREQ(sloop->name, "sloop");
  ASSERT_TRUE(sloop->hide_water);
  std::vector<mesh*> model;
  meshes_of(sloop->model, model);
  ASSERT_FALSE(model.empty());
  mesh* hull = model[0];
  // The helmsman and the trimmer stand in the well: hidden, so that the floor under them shows.
  for (int i = 0; i < sloop->crew_count; ++i)
    if (sloop->crew[i] && sloop->crew[i]->model) sloop->crew[i]->model->enabled = false;
  // The floor of the well (x -0.6 .. 0.6, z -3.9 .. -1.7 at y 0.85 in the hull's axes).
  std::vector<vec3> floor;
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 10; ++j) floor.push_back({-0.6f + 0.2f * i, 0.86f, -3.9f + 2.2f * j / 9});
  EXPECT_LT(sloop->boat_alt + sloop->deck_alt, 1.25f - 0.03f) << "the deck plane lies under the well's rim";
  look_into_cockpit(*sloop, model, hull, floor, 60, 0.35f);
}

// ---- By day: the simple model and the wreck

TEST_F(LaunchOutside, TheSimpleModelShowsFarOffAndTheWreckWhenCrashed) {
  ASSERT_FALSE(g_scene_proxie.night);
  ASSERT_NE(launch_->broken_model, nullptr) << "broken.x";
  ASSERT_NE(launch_->simple_model, nullptr) << "simple.x";
  std::vector<mesh*> model;
  meshes_of(launch_->model, model);
  ASSERT_FALSE(model.empty());
  const mesh* hull = model[0];
  // The engine off (E): its exhaust smoke would drift over the boat.
  key('E');
  ASSERT_FALSE(launch_->engine_on);
  key(vk::f1 + 1);
  ASSERT_TRUE(g_scene.main_camera.is_chasing());
  // Looking down on the launch from astern.
  drag_view(0, 250);
  step(8 * per_second);

  // ---- Backed off with the wheel the launch spans under a fifth of the view: the simple model
  // is drawn instead; closer again the full one.
  wheel(-3);
  step(3 * per_second);
  {
    draw();
    EXPECT_GT(g_scene.main_camera.chase_distance * g_scene.main_camera.fov * 0.2f, launch_->size);
    EXPECT_TRUE(launch_->simple_model->enabled);
    EXPECT_FALSE(launch_->model->enabled);
  }
  wheel(3);
  step(3 * per_second);
  draw();
  EXPECT_FALSE(launch_->simple_model->enabled);
  EXPECT_TRUE(launch_->model->enabled);

  // ---- Crashed: the wreck alone, broken off forward of the console: where the foredeck was
  // the launch shows no more. (The wreck lies low, awash, and the camera left to itself; its own
  // pixels are no steady mark.)
  const vec3 foredeck{0, 1.34f, 2.9f};
  {
    const std::vector<std::uint32_t> px = draw();
    const auto [hits, all] = model_pixels(px, model, at(foredeck, hull), 1);
    EXPECT_GT(hits * 3, all * 2) << "whole: the foredeck, " << hits << " of " << all;
  }
  launch_->crash(0);
  step(per_second);
  {
    // The deck gun stays on its mount over the wreck; only the hull's pieces are measured.
    for (int i = 0; i < launch_->station_count; ++i)
      if (launch_->stations[i] && launch_->stations[i]->model) launch_->stations[i]->model->enabled = false;
    const std::vector<std::uint32_t> px = draw();
    EXPECT_TRUE(launch_->broken_model->enabled);
    EXPECT_FALSE(launch_->model->enabled);
    EXPECT_FALSE(launch_->simple_model->enabled);
    const auto [fore, around] = model_pixels(px, model, at(foredeck, hull), 1);
    EXPECT_LT(fore * 3, around) << "the foredeck of the whole launch: " << fore << " of " << around;
  }
}

// ---- At night with the lights on

// The bundled situation, at one in the morning.
class LaunchOutsideAtNight : public LaunchOutside {
 protected:
  void prepare_folder(const fs::path& root) override {
    const fs::path file = root / "situations" / "Kestrel Bay.txt";
    std::ifstream in(file);
    std::stringstream text;
    for (std::string line; std::getline(in, line);)
      text << (line.find("[time_of_day]") != std::string::npos ? std::string("1.00\t[time_of_day]") : line) << '\n';
    in.close();
    std::ofstream(file) << text.str();
  }
};

// The sidelights (Red, Green in lights.cfg): on the console's port and starboard sides.
const vec3 red_light{-0.52f, 1.25f, 0.6f}, green_light{0.52f, 1.25f, 0.6f};

TEST_F(LaunchOutsideAtNight, TheChaseViewShowsEachSidelightOnlyFromItsOwnSide) {
  ASSERT_TRUE(g_scene_proxie.night) << "1 am is night in the bay";
  shift_key(true);
  key('L');
  shift_key(false);
  ASSERT_TRUE(launch_->cockpit_light);
  key(vk::f1 + 1);
  ASSERT_TRUE(g_scene.main_camera.is_chasing());

  struct view {
    const char* name;
    int dx, dy;
    float from, to;  // where the camera must be, radians off the bow (positive to starboard)
    bool red, green;
  };
  // The red light shows from 0.1 rad to starboard of the bow round to 2 rad to port, the green
  // one the mirror of it; from astern neither.
  // A pixel of drag turns the view 0.005 rad per radian of field of view (1 here): from astern
  // 2.3 rad round to the port bow, 2.4 on to the starboard beam, 1.6 on to astern.
  const view views[] = {{"port bow", 460, 100, -1.2f, -0.3f, true, false},
                        {"starboard beam", 480, 0, 1.2f, 2.0f, false, true},
                        {"astern", 320, 0, 2.8f, 3.5f, false, false}};
  for (const view& v : views) {
    SCOPED_TRACE(v.name);
    drag_view(v.dx, v.dy);
    step(3 * per_second);
    const std::vector<std::uint32_t> px = draw();
    float bearing = camera_bearing_off_bow();
    if (bearing < -3.0f) bearing += 6.2831853f;
    ASSERT_TRUE(bearing >= v.from && bearing <= v.to) << "the camera is at " << bearing << " rad off the bow";
    const float red = excess(px, at(red_light), 0), green = excess(px, at(green_light), 1);
    // A sidelight drawn stands out in its colour by 0.26 or more; without it the hull's and the
    // sea's colours there stay under 0.07.
    if (v.red)
      EXPECT_GT(red, 0.2f);
    else
      EXPECT_LT(red, 0.12f);
    if (v.green)
      EXPECT_GT(green, 0.2f);
    else
      EXPECT_LT(green, 0.12f);
  }
}

}  // namespace
