// The bundled bay saved and loaded in the running program, as Situation / Save and Load do it
// through the situation file, on the island's own ground and objects: the parked vehicles stand
// where they stood, unbroken, the jet keeps its circuit of the island and the trainer lands on its
// strip.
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
  // Frames of a tenth of a second, about as often as the program draws the bay in software: the
  // watch of some nine minutes costs half what it would at twenty frames a second.
  std::int32_t frame_interval(int) const override { return 100; }
  static constexpr int frames_a_second = 10;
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

// The user waits until the trainer reports "Landing", saves and loads again, and watches until
// eight and a half minutes from the start: the car, the helicopter and the balloon stand where
// they were parked, unbroken; the jet flies on round the island, past the moment its route once
// ran out (seven and a half minutes from the start, after which it flew away on its last course);
// and the trainer flies its pattern about the island's strip, touches down on the strip and stops
// there, unbroken. Saved with their speed through the air, the car came back driven backwards and
// capsized and the aircraft struck the ground; the scripts of the running program found no
// runway, and the trainer crashed after its flare.
TEST_F(BaySaveLoadProgram, AfterASaveAndALoadTheParkedVehiclesStandAndTheAircraftFlyOn) {
  constexpr int watched_until = 510;  // seconds from the start
  vehicle* trainer = named("trainer");
  ASSERT_NE(trainer, nullptr);
  const auto status = [&trainer] { return std::string(trainer->script_record->status); };
  int second = 0;
  for (; second < 240 && status() != "Landing"; ++second) step(frames_a_second);
  ASSERT_EQ(status(), "Landing") << second << " s from the start";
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
  trainer = named("trainer");
  ASSERT_NE(jet, nullptr);
  ASSERT_NE(trainer, nullptr);
  float ex = 0, ez = 0, cx = 0, cz = 0;
  g_scene_proxie.geo_to_world(-40.0515f, 35.081897f, ex, ez);
  g_scene_proxie.geo_to_world(-40.0515f, 35.0459f, cx, cz);
  const float radius = std::hypot(ex - cx, ez - cz);
  // The trainer on the strip: within its half-length along it and 100 m across from its runway
  // point (the strip runs north and south).
  const auto on_the_strip = [&trainer] {
    float sx = 0, sz = 0;
    g_scene_proxie.geo_to_world(-40.037761f, 35.0661f, sx, sz);
    const vec3 at = trainer->mass_frame->get_position();
    return std::fabs(at.z - sz) < 1000 && std::fabs(at.x - sx) < 100;
  };
  float turned = 0;
  vec3 last = from_the_ring(jet);
  std::string trace, was = status();
  bool touched_down_on_the_strip = false, stopped = false;
  for (; second < watched_until; ++second) {
    step(frames_a_second);
    const vec3 now = from_the_ring(jet);
    ASSERT_LT(std::fabs(length(now) - radius), 0.3f * radius)
        << second << " s from the start: the jet off the ring, heading " << jet->heading << ", command "
        << jet->script_record->current;
    ASSERT_EQ(jet->crashed, 0) << second << " s from the start";
    turned += script::wrap_angle(std::atan2(now.x, now.z) - std::atan2(last.x, last.z));
    last = now;
    ASSERT_EQ(trainer->crashed, 0) << second << " s from the start: " << trace;
    ASSERT_FALSE(trainer->root_element->broken) << second << " s from the start: " << trace;
    if (const std::string is = status(); is != was) {
      was = is;
      trace += is + " at " + std::to_string(second) + " s|";
      if (is == "Touchdown") touched_down_on_the_strip = on_the_strip();
      if (is == "Stopped") stopped = on_the_strip() && trainer->on_ground;
    }
  }
  // Round clockwise, a lap in some two minutes.
  EXPECT_GT(turned, 2 * 2 * 3.1415927f) << "round the island";
  EXPECT_TRUE(touched_down_on_the_strip) << trace;
  EXPECT_TRUE(stopped) << "at rest on the strip: " << trace;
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
