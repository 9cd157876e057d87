// A boat driven into the bundled island's pier in the running program: the bay's situation with
// the launch put off the pier's side, its bow to it. The user opens the throttle (Shift+Up); the
// launch runs at the pier at its full speed (under 3 m/s, its hull's speed, short of the 5 m/s a
// bumper needs to crash it outright), its bumpers find the pier in the objects' height map, and
// its hull points take the deck 1 m up as ground (any top within 10 m is), so it rides up on the
// pier and comes to grief there: it capsizes on the deck or its bumpers crash it, the status line
// names which, the wreck breaks, and an object collision throws a splash where it struck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/d3d_app.h"
#include "effects/sprinkle.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/app_fixture.h"
#include "support/bay_launch_place.h"
#include "support/program_start.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace fs = std::filesystem;

namespace pier_crash_test {

// The pier's shore end in the island's objects (east, north, degrees): it runs 60 m south from
// there, 4 m wide.
constexpr double pier_east = -40.051507, pier_north = 35.052511;
constexpr double metres_per_degree = 111320;
// The launch's start: this far west of a point of the pier 5 m from its head, where the water
// alongside is 4 m deep, heading east at it (it is at its full speed within a second).
constexpr double run_up = 15, from_the_shore = 55;

class PierCrash : public program_start {
 protected:
  static constexpr int frame_ms = 50;
  static constexpr int per_second = 1000 / frame_ms;
  std::int32_t frame_interval(int) const override { return frame_ms; }
  std::int32_t draw_interval() const override { return frame_ms; }

  static double start_east() {
    const double cos_lat = std::cos(pier_north * 3.14159265358979 / 180);
    return pier_east - run_up / (metres_per_degree * cos_lat);
  }
  static double start_north() { return pier_north - from_the_shore / metres_per_degree; }

  // The user's launch (and the camera) put off the pier's side, its bow east to it.
  void prepare_folder(const fs::path& root) override {
    test_support::place_bay_launch(root, start_east(), start_north(), "1.570796");
  }

  // The newest burst of a kind in the scene's effects group.
  static sprinkle* newest(sprinkle_kind kind) {
    frame& effects = *g_scene.effects;
    for (int i = effects.child_count - 1; i >= 0; --i)
      if (auto* b = dynamic_cast<sprinkle*>(effects.children[static_cast<std::size_t>(i)]); b && b->kind == kind)
        return b;
    return nullptr;
  }
};

TEST_F(PierCrash, TheLaunchDrivenIntoThePierCrashesOnIt) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  ASSERT_STREQ(launch->name, "launch");
  ASSERT_TRUE(g_app.check_collision);
  step(per_second);
  ASSERT_NE(launch->in_water, 0);
  ASSERT_EQ(launch->crashed, 0);
  ASSERT_EQ(newest(sprinkle_kind::splash), nullptr);
  float pier_x = 0, pier_z = 0;
  g_scene_proxie.geo_to_world(static_cast<float>(pier_east), static_cast<float>(start_north()), pier_x, pier_z);

  // Full throttle.
  shift_key(true);
  for (int i = 0; i < 10; ++i) key(platform::vk::up);
  shift_key(false);
  EXPECT_FLOAT_EQ(launch->throttle, 1);

  std::string said;
  float fastest = 0;
  vec3 struck{};
  for (int i = 0; i < 20 * per_second && !launch->crashed; ++i) {
    step(1);
    fastest = std::max(fastest, launch->speed);
    if (launch->crashed) {
      said = g_scene_proxie.status_text;
      struck = launch->mass_frame->get_position();
    }
  }
  const vec3 at = launch->mass_frame->get_position();
  ASSERT_EQ(launch->crashed, 1) << "fastest " << fastest << " m/s, " << pier_x - at.x << " m west of the pier, "
                                << pier_z - at.z << " m south of the point; status " << g_scene_proxie.status_text;
  EXPECT_GT(fastest, 2) << "under way";
  // At the pier, neither short of it nor through it: some of the launch's 7 m over its 4 m deck.
  EXPECT_LT(std::fabs(pier_x - struck.x), 2 + 7) << said;
  ASSERT_NE(launch->root_element, nullptr);
  EXPECT_TRUE(launch->root_element->broken);
  sprinkle* splash = newest(sprinkle_kind::splash);
  if (said == "Object collision - launch") {
    ASSERT_NE(splash, nullptr) << "a splash burst in the water";
    EXPECT_LT(length(splash->get_position() - struck), 2) << "where it struck";
    EXPECT_GT(splash->intensity, 0.9f * sprinkle::start_intensity) << "new";
  } else {
    EXPECT_EQ(said, "Capsized - launch");
    EXPECT_EQ(splash, nullptr) << "a capsize is the lightest crash: no burst";
  }
}

}  // namespace pier_crash_test
