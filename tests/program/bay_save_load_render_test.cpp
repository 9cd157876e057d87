// The bundled bay saved and loaded in the running program, as Situation / Save and Load do it
// through the situation file, on the island's own ground and objects: the parked vehicles stand
// where they stood, unbroken, and the jet keeps its circuit of the island.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/program_start.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

class BaySaveLoadProgram : public plain_program {
 protected:
  static vehicle* named(const char* folder) {
    for (int i = 0; i < g_scene.vehicle_count; ++i)
      if (vehicle* v = g_scene.vehicles[static_cast<std::size_t>(i)]; v && std::strcmp(v->name, folder) == 0) return v;
    return nullptr;
  }
  // A place past the floating origin's moves.
  static vec3 place_of(const vehicle* v) {
    const scene_proxie& w = g_scene_proxie;
    return v->mass_frame->get_position() + vec3{w.origin_x, w.origin_y, w.origin_z};
  }
  // The jet's place from the middle of its ring of waypoints about the island.
  static vec3 from_the_ring(const vehicle* jet) {
    float x = 0, z = 0;
    g_scene_proxie.geo_to_world(-40.0515f, 35.0459f, x, z);
    const vec3 p = jet->mass_frame->get_position();
    return {p.x - x, 0, p.z - z};
  }
};

// A minute into the bay the user saves and loads it again, then watches for two minutes: the car,
// the helicopter and the balloon stand where they were parked, unbroken, and the jet flies on
// round the island, as it did before the save. Saved with their speed through the air, the car
// came back driven backwards and capsized and the aircraft struck the ground.
TEST_F(BaySaveLoadProgram, AfterASaveAndALoadTheParkedVehiclesStandAndTheJetKeepsItsCircuit) {
  step(20 * 60);
  struct parked {
    const char* folder;
    vec3 at;
  };
  std::vector<parked> still;
  for (const char* folder : {"car", "helicopter"}) {
    const vehicle* v = named(folder);
    ASSERT_NE(v, nullptr) << folder;
    ASSERT_EQ(v->crashed, 0) << folder << " before the save";
    still.push_back({folder, place_of(v)});
  }
  ASSERT_TRUE(g_scene.write_situation("situations\\Saved.txt", "saved", false)) << g_app.log_text;
  g_scene.apply_situation("situations\\Saved.txt");
  ASSERT_EQ(g_scene.vehicle_count, 11) << g_app.log_text;
  // Saved at rest, each comes back at rest.
  for (const char* folder : {"car", "helicopter", "balloon"}) EXPECT_LT(length(named(folder)->velocity), 0.1f) << folder;
  vehicle* jet = named("jet");
  ASSERT_NE(jet, nullptr);
  float ex = 0, ez = 0, cx = 0, cz = 0;
  g_scene_proxie.geo_to_world(-40.0515f, 35.081897f, ex, ez);
  g_scene_proxie.geo_to_world(-40.0515f, 35.0459f, cx, cz);
  const float radius = std::hypot(ex - cx, ez - cz);
  float turned = 0;
  vec3 last = from_the_ring(jet);
  for (int second = 1; second <= 120; ++second) {
    step(20);
    const vec3 now = from_the_ring(jet);
    ASSERT_LT(std::fabs(length(now) - radius), 0.3f * radius)
        << second << " s after the load: off the ring, waypoint " << jet->wpt_index << ", heading " << jet->heading;
    ASSERT_EQ(jet->crashed, 0) << second << " s after the load";
    turned += script::wrap_angle(std::atan2(now.x, now.z) - std::atan2(last.x, last.z));
    last = now;
  }
  EXPECT_GT(turned, 2.5f) << "round the island, clockwise; waypoint " << jet->wpt_index;
  // The balloon stands inflated on its basket and creeps before the wind, saved or not (some two
  // metres a minute): on the ground, unbroken and at rest is where it was parked.
  const vehicle* balloon = named("balloon");
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->crashed, 0);
  EXPECT_FALSE(balloon->root_element->broken);
  EXPECT_EQ(balloon->on_ground, 1);
  EXPECT_LT(length(balloon->velocity), 0.5f);
  for (const parked& p : still) {
    const vehicle* v = named(p.folder);
    SCOPED_TRACE(p.folder);
    EXPECT_EQ(v->crashed, 0);
    EXPECT_FALSE(v->root_element->broken);
    EXPECT_LT(length(place_of(v) - p.at), 1.0f) << "where it was parked";
  }
}

}  // namespace
