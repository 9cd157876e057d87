// The echo sounder and the sonar in the running program on the bundled content: aboard the
// launch, Shift+N opens "ECHO SOUND", whose history after a second shows the bottom at the row
// the water under the launch gives; N opens "ECHO SONAR", whose forward picture shows the bay's
// floor under the boat in the colour of its depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "navigation/naval_sonar.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/app_fixture.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

class SonarInTheProgram : public program_start {
 protected:
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
};

TEST_F(SonarInTheProgram, ShiftNShowsTheBottomUnderTheLaunchAndNTheFloorAhead) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr) << g_app.log_text;
  step(10);

  shift_key(true);
  key('N');
  shift_key(false);
  const gui_window* echo = g_gui.find_child_by_callback(echo_sounder_window_proc);
  ASSERT_NE(echo, nullptr) << "Shift+N opens the echo sounder";
  ASSERT_TRUE(echo->open);
  EXPECT_STREQ(echo->find_rect(kind_title_bar)->text, "ECHO SOUND");
  step(20);  // one second of the world clock
  draw();

  // The water under the launch, from the terrain, where the last column was sounded.
  const naval_sonar& s = g_naval_sonar_child;
  ASSERT_TRUE(s.has_history());
  const vec3 at = launch->mass_frame->get_position();
  float ground = 0;
  g_scene.terrain.height_at(at.x, at.z, &ground);
  const float water = at.y - ground;
  ASSERT_GT(water, 1) << "the launch floats over water";
  const float row = 127 * s.sounder_scale * water;
  // The bottom's bright edge: palette 0 and the gradient after it (an echo mark goes on darker).
  int edge = -1;
  for (int r = 0; r + 1 < naval_sonar::history_size && edge < 0; ++r)
    if (s.history_texel(127, r) == naval_sonar::palette(0))
      for (int k = 0; k <= 3; ++k)
        if (s.history_texel(127, r + 1) == naval_sonar::palette(k)) edge = r;
  EXPECT_NEAR(static_cast<float>(edge), row, 1.0f) << water << " m of water";
  // A column once the clock is past 50 ms since the last: every other frame 50 ms apart.
  int columns = 0;
  for (int c = 0; c < naval_sonar::history_size; ++c) columns += s.history_texel(c, 0) != 0xFF000000u;
  EXPECT_GE(columns, 10);
  EXPECT_LE(columns, 11);

  key('N');
  const gui_window* sonar = g_gui.find_child_by_callback(sonar_window_proc);
  ASSERT_NE(sonar, nullptr) << "N opens the sonar";
  EXPECT_STREQ(sonar->find_rect(kind_title_bar)->text, "ECHO SONAR");
  EXPECT_NEAR(s.depth_m, std::max(10.0f, 1.5f * water), 1.0f) << "the depth chosen from the water below";
  step(5);
  draw();
  const gfx::texture_ptr& picture =
      g_scene_proxie.render_targets[static_cast<std::size_t>(instrument_target::sonar_picture + 1)].texture;
  ASSERT_NE(picture, nullptr);
  gfx::surface_ptr level;
  ASSERT_EQ(picture->surface_level(0, level), gfx::ok);
  std::vector<std::uint32_t> px;
  ASSERT_EQ(g_app.device->read_surface(level, px), gfx::ok);
  ASSERT_EQ(px.size(), 1024u * 1024u);
  // Straight below the boat the floor at two thirds of the depth range: the ramp's red there.
  const std::uint32_t below = px[512 * 1024 + 512];
  const int red = static_cast<int>(below >> 16 & 255), green = static_cast<int>(below >> 8 & 255);
  EXPECT_GT(red, 25) << std::hex << below;
  EXPECT_LT(green, red / 2) << std::hex << below;
}

}  // namespace
