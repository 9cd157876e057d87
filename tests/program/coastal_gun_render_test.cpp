// The bundled island's coastal gun in the running program: the bay's situation with the launch
// put 350 m off Lighthouse Point, inside the gun's reach and arcs. The gun stands in the scene as
// a scenery weapon loaded from its folder, turns on the launch and fires at it; the launch's deck
// gun, laid on it, breaks it: its wreck replaces it and the status line says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/d3d_app.h"
#include "effects/ground_weapon.h"
#include "effects/weapon.h"
#include "scene/scene.h"
#include "scene_graph/mesh.h"
#include "support/bay_launch_place.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace fs = std::filesystem;

namespace {

// The gun's row in the island's objects (east, north, degrees) and its heading (radians).
constexpr double gun_east = -40.039460, gun_north = 35.046944, gun_heading = 2.4;
constexpr double metres_per_degree = 111320, off_point = 350;

ground_weapon* find_ground_weapon(frame* f, const std::string& name) {
  if (!f) return nullptr;
  if (auto* g = dynamic_cast<ground_weapon*>(f); g && g->name == name) return g;
  for (int i = 0; i < f->child_count; ++i)
    if (ground_weapon* g = find_ground_weapon(f->children[static_cast<std::size_t>(i)], name)) return g;
  return nullptr;
}

class CoastalGun : public program_start {
 protected:
  static constexpr int frame_ms = 20;
  static constexpr int per_second = 1000 / frame_ms;
  std::int32_t frame_interval(int) const override { return frame_ms; }
  std::int32_t draw_interval() const override { return frame_ms; }

  // The launch (and the camera) off the point on the gun's own bearing, its bow to the gun.
  void prepare_folder(const fs::path& root) override {
    const double cos_lat = std::cos(gun_north * 3.14159265358979 / 180);
    const double east = gun_east + off_point * std::sin(gun_heading) / (metres_per_degree * cos_lat);
    const double north = gun_north + off_point * std::cos(gun_heading) / metres_per_degree;
    char beta[32];
    std::snprintf(beta, sizeof beta, "%.3f", gun_heading - 3.14159265358979);
    test_support::place_bay_launch(root, east, north, beta);
  }
};

TEST_F(CoastalGun, DrawsItsFireOnTheLaunchAndItsDeckGunBreaksIt) {
  step(per_second);
  ground_weapon* gun = find_ground_weapon(g_scene.anchors, "coastal_gun.wpn");
  ASSERT_NE(gun, nullptr) << "the island's coastal gun is placed under its anchor cell";
  ASSERT_TRUE(gun->weapon) << g_app.log_text;
  EXPECT_NE(gun->weapon->folder.find("weapons\\coastal_gun"), std::string::npos);
  vehicle* launch = nullptr;
  for (int i = 0; i < g_scene.vehicle_count; ++i)
    if (vehicle* v = g_scene.vehicles[static_cast<std::size_t>(i)]; v && v->user_controlled) launch = v;
  ASSERT_NE(launch, nullptr);
  const float range = distance(launch->body_frame->get_position(), gun->weapon->base.get()->get_position());
  ASSERT_LT(range, gun->weapon->max_engage);

  // The gun turns on the launch and fires.
  bool engaged = false, fired = false;
  for (int i = 0; i < 10 * per_second && !fired; ++i) {
    step(1);
    engaged = engaged || gun->weapon->target.get() == launch->body_frame;
    fired = gun->weapon->in_flight;
  }
  EXPECT_TRUE(engaged);
  EXPECT_TRUE(fired);

  // The launch's deck gun laid on the gun's mount, fired until it breaks.
  ASSERT_GE(launch->station_count, 1);
  weapon_station* deck = launch->stations[0];
  ASSERT_NE(deck, nullptr);
  std::string said;
  for (int shot = 0; shot < 12 && !gun->broken; ++shot) {
    // Each shot's end lets its target go.
    deck->set_target_frame(gun->weapon->turret.get());
    for (int i = 0; i < per_second; ++i) {
      deck->aim();
      step(1);
    }
    deck->fire();
    for (int i = 0; i < 3 * per_second && (deck->shot_in_flight() || i == 0); ++i) {
      step(1);
      if (gun->broken && said.empty()) said = g_scene_proxie.status_text;
    }
  }
  ASSERT_TRUE(gun->broken);
  EXPECT_EQ(said, "coastal_gun.wpn was hit");
  EXPECT_TRUE(gun->weapon->empty);
  EXPECT_FALSE(gun->weapon->base.get()->enabled);
  bool wreck = false;
  for (int i = 0; i < gun->child_count; ++i)
    if (auto* m = dynamic_cast<mesh*>(gun->children[static_cast<std::size_t>(i)]))
      wreck = wreck || (m->enabled && m->model && m->name.find("broken.x") != std::string::npos);
  EXPECT_TRUE(wreck);
  // Broken, it fires no more.
  step(8 * per_second);
  EXPECT_FALSE(gun->weapon->in_flight);
}

}  // namespace
