// The patrol ship's gun as its user meets it: the bundled situation started aboard the ship, the
// main window's keys select the gun ("TOGGLE WEAPON"), the turret follows the cockpit's view and
// "SHOOT" fires a shell that trails smoke and bursts or splashes where its flight ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "support/app_fixture.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

frame* find_named(frame* f, const std::string& name) {
  if (!f || f->name == name) return f;
  for (int i = 0; i < f->child_count; ++i)
    if (frame* found = find_named(f->children[static_cast<std::size_t>(i)], name)) return found;
  return nullptr;
}

// Bearing (from the ship's bow, radians) and elevation of a direction in the ship's axes.
struct bearing_and_elevation {
  float bearing, elevation;
};
bearing_and_elevation in_axes(const vec3& d, const mat4& axes) {
  const vec3 f = normalize(axes.forward()), u = normalize(axes.up()), r = normalize(axes.right());
  const float x = dot(d, r), y = dot(d, u), z = dot(d, f);
  return {std::atan2(x, z), std::atan2(y, std::hypot(x, z))};
}

// The bundled situation with the patrol ship as the user's own vehicle, in place of the launch;
// the ship stays where its circuit starts instead of playing it.
class StartAboardShip : public program_start {
 protected:
  void prepare_folder(const fs::path& root) override {
    const fs::path file = root / "situations" / "Kestrel Bay.txt";
    std::ifstream in(file);
    std::stringstream text;
    std::string own;
    bool in_ship = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find("[vehicle_name]") != std::string::npos) in_ship = line.rfind("ship", 0) == 0;
      if (line.find("[vehicle_own]") != std::string::npos || line.find("[vehicle_other_flags]") != std::string::npos) {
        own += line + '\n';
        continue;
      }
      if (in_ship && line.find("[vehicle_replay]") != std::string::npos) {
        text << "@OWN@\n";
        continue;
      }
      text << line << '\n';
    }
    in.close();
    std::string s = text.str();
    const std::size_t at = s.find("@OWN@\n");
    ASSERT_NE(at, std::string::npos) << "the ship's block in the bundled situation";
    ASSERT_FALSE(own.empty());
    s.replace(at, 6, own);
    std::ofstream(file) << s;
  }
  std::int32_t frame_interval(int) const override { return frame_ms; }
  std::int32_t draw_interval() const override { return frame_ms; }
  static constexpr int frame_ms = 50;
  static constexpr int per_second = 1000 / frame_ms;
};

TEST_F(StartAboardShip, TheGunIsSelectedFollowsTheViewAndItsShellTrailsSmokeAndBurstsWhereItFalls) {
  vehicle* ship = g_scene.current_vehicle;
  ASSERT_NE(ship, nullptr) << g_app.log_text;
  ASSERT_STREQ(ship->name, "ship");
  ASSERT_EQ(g_scene.main_camera.parent, ship->view_frame) << "the cockpit view";
  ASSERT_GE(ship->station_count, 1) << g_app.log_text;
  weapon_station* gun = ship->stations[0];
  ASSERT_NE(gun, nullptr);
  frame* barrel = find_named(gun->model.get(), "barrel");
  ASSERT_NE(barrel, nullptr);
  step(2 * per_second);

  // ---- "TOGGLE WEAPON" (Backspace): the status line names the gun and its station.
  key(vk::back);
  EXPECT_EQ(g_scene_proxie.status_text, "turret_gun station 1 selected");
  EXPECT_EQ(ship->station_selected, 1);

  // ---- The turret follows where the user looks from the cockpit: to port and up, so that the
  // shell flies for seconds rather than meeting the sea a hundred metres off the muzzle.
  const mat4& axes = ship->model->world;
  const vec3 eye = g_scene.main_camera.get_position();
  const vec3 look = normalize(axes.forward() * std::cos(0.6f) - axes.right() * std::sin(0.6f) + axes.up() * 0.25f);
  look_at(eye + look * 500.0f);
  step(3 * per_second);
  const bearing_and_elevation view = in_axes(g_scene.main_camera.world.forward(), ship->model->world);
  const bearing_and_elevation laid = in_axes(barrel->world.forward(), ship->model->world);
  EXPECT_LT(view.bearing, -0.3f) << "the view turned to port";
  EXPECT_GT(view.elevation, 0.1f) << "and up";
  EXPECT_NEAR(laid.bearing, view.bearing, 0.03f) << "the turret trains with the view";
  EXPECT_NEAR(laid.elevation, view.elevation, 0.03f) << "the barrel elevates with the view";

  // ---- "SHOOT" (Enter): a shell leaves the muzzle along the barrel, trailing smoke.
  const vec3 muzzle_axis = barrel->world.forward();
  key(vk::enter);
  ASSERT_TRUE(gun->shot_in_flight());
  frame* shell = find_named(g_scene.effects, "shell");
  ASSERT_NE(shell, nullptr) << "the shell flies in the effects group";
  const vec3 start = shell->get_position();
  std::vector<frame*> before;
  for (int i = 0; i < g_scene.effects->child_count; ++i) before.push_back(g_scene.effects->children[static_cast<std::size_t>(i)]);
  // Frame by frame to the end of the flight; half a second in, the trail is looked at.
  vec3 last = start;
  int frames = 0, live = 0, behind = 0;
  bool trail_seen = false;
  while (gun->shot_in_flight() && frames < 15 * per_second) {
    last = shell->get_position();
    step(1);
    ++frames;
    if (frames != per_second / 2 || !gun->shot_in_flight()) continue;
    const vec3 flown = shell->get_position() - start;
    EXPECT_GT(length(flown), 150.0f) << "about 400 m in half a second";
    EXPECT_GT(dot(normalize(flown), normalize(muzzle_axis)), 0.99f) << "along the barrel";
    smoke* trail = nullptr;
    for (int i = 0; i < shell->child_count && !trail; ++i) trail = dynamic_cast<smoke*>(shell->children[static_cast<std::size_t>(i)]);
    ASSERT_NE(trail, nullptr) << "the smoke trail rides on the shell";
    trail_seen = true;
    for (const smoke_particle& p : trail->particles) {
      if (p.age >= smoke::parked_age) continue;
      ++live;
      behind += dot(p.position, flown) < -1.0f ? 1 : 0;
    }
  }
  ASSERT_FALSE(gun->shot_in_flight()) << "the shot never ended";
  ASSERT_TRUE(trail_seen) << "the shot ended after " << frames << " frames, " << length(last - start) << " m from the muzzle at "
                          << last.x << ", " << last.y << ", " << last.z << " (water level "
                          << g_scene_proxie.water_level - g_scene_proxie.origin_y << "), from " << start.x << ", "
                          << start.y << ", " << start.z << " along " << muzzle_axis.x << ", " << muzzle_axis.y << ", "
                          << muzzle_axis.z << "; view elevation " << view.elevation << " in the ship's axes, up axis "
                          << ship->model->world.up().x << ", " << ship->model->world.up().y << ", "
                          << ship->model->world.up().z;
  EXPECT_GT(live, 3) << "puffs along the path";
  EXPECT_GT(behind * 2, live) << "the trail lies back along the path";

  // ---- Where the flight ends, the shot bursts (a hit, the ground, the air at its time limit) or
  // splashes (the sea): a burst stands in the effects group near the shell's last point.
  bool burst = false;
  float nearest = 1e9f;
  for (int i = 0; i < g_scene.effects->child_count; ++i) {
    frame* f = g_scene.effects->children[static_cast<std::size_t>(i)];
    auto* s = dynamic_cast<sprinkle*>(f);
    if (!s || std::find(before.begin(), before.end(), f) != before.end()) continue;
    if (s->kind != sprinkle_kind::smoke_burst && s->kind != sprinkle_kind::splash) continue;
    const vec3 d = s->get_position() - last;
    const float horizontal = std::hypot(d.x, d.z);
    nearest = std::min(nearest, horizontal);
    burst = burst || horizontal < 60;
  }
  EXPECT_TRUE(burst) << "no burst where the shell fell, " << frames << " frames on; nearest " << nearest << " m";
  // The shell is back on its barrel for the next shot.
  EXPECT_EQ(find_named(gun->model.get(), "shell"), shell);
}

}  // namespace
