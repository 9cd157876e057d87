// The ADF's knob in the running program, end to end: started on the GL device with the bundled
// content, the Tab key goes from the launch to the jet and the panel key shows its type's panel,
// which has an ADF; the main window's mouse messages press on it, drag until its label reads
// "Heading 045~" and let go. The tip beside the pointer shows the instrument's name, then the
// label, and goes with the release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene/view_labels.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;
namespace {

constexpr int adf_type = 23;

class AdfKnobEndToEnd : public program_start {
 protected:
  AdfKnobEndToEnd() { windowed_mouse_ = true; }

  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  // Pixels of the tip's pale yellow (0xC0FFFF80 over the scene) in the quarter of the screen right
  // of and above the pointer, where the tip is drawn.
  int tip_pixels(const std::vector<std::uint32_t>& px, int x, int y) const {
    int n = 0;
    for (int j = std::max(0, y - H / 4); j <= y; ++j)
      for (int i = x; i < std::min(W, x + W / 4); ++i) {
        const std::uint32_t c = px[static_cast<std::size_t>(j * W + i)];
        const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
        n += r > 200 && g > 200 && b > 80 && b < 190 && r - b > 50 ? 1 : 0;
      }
    return n;
  }
  // The card's heading in whole degrees, truncated, 0 .. 359.
  static std::string heading_label(float knob) {
    int degrees = static_cast<int>(std::fmod(static_cast<double>(knob) * 57.29578, 360.0));
    if (degrees < 0) degrees += 360;
    char text[40];
    std::snprintf(text, sizeof text, "Heading %03d~", degrees);
    return text;
  }
};

TEST_F(AdfKnobEndToEnd, TheDragTurnsTheJetsAdfCardAndTheTipShowsItsHeading) {
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  // ---- Tab until the jet is the current vehicle; the panel key shows its type's panel.
  const vehicle* jet = tab_to_vehicle("jet", 2);
  ASSERT_NE(jet, nullptr);
  ASSERT_STREQ(jet->name, "jet");
  key('P');
  step(10);
  ASSERT_TRUE(g_app.show_panel);
  ASSERT_NE(g_scene.cockpit_panel, nullptr) << "the plane's panel";
  panel& p = *g_scene.cockpit_panel;
  int adf = -1;
  for (int i = 0; i < p.instrument_count; ++i)
    if (p.instruments[i] && p.instruments[i]->type == adf_type) adf = i;
  ASSERT_GE(adf, 0) << "the plane's panel has an ADF";
  instrument& card = *p.instruments[adf];

  // ---- Where the ADF is on the screen: the middle of the pixels whose pick ray meets it.
  draw();
  long sx = 0, sy = 0, hits = 0;
  for (int j = 0; j < H; j += 3)
    for (int i = 0; i < W; i += 3) {
      if (p.pick(i, j) && p.picked_instrument == adf + 1) sx += i, sy += j, ++hits;
      p.release_pick();
    }
  ASSERT_GT(hits, 4) << "the ADF is not on the screen";
  const int x = static_cast<int>(sx / hits), y = static_cast<int>(sy / hits);

  // ---- Press on it: the tip names it.
  now_ += 1000;  // not a double click
  mouse(msg::mouse_move, 0, x, y);
  mouse(msg::left_down, mouse_flag_left, x, y);
  EXPECT_TRUE(g_scene_proxie.panel_has_pick);
  EXPECT_EQ(p.picked_instrument, adf + 1);
  EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), "ADF");

  // ---- Drag, as a user does watching the label, until it reads 045: each move turns the card
  // by pi x the pan x the frame time, the pan 0.002 per pixel from the press (down turns it up).
  const float target = 45.5f / 57.29578f, per_pixel = 3.14159265f * 0.002f * g_scene_proxie.frame_seconds;
  ASSERT_GT(per_pixel, 0);
  int dy = 0;
  for (int move = 0; move < 200 && std::string(p.label) != "Heading 045~"; ++move) {
    const float left = wrap_angle(target - card.knob);
    dy = static_cast<int>(std::lround(std::clamp(left / per_pixel, -300.0f, 300.0f)));
    if (dy == 0) dy = left > 0 ? 1 : -1;
    mouse(msg::mouse_move, mouse_flag_left, x, y + dy);
    ASSERT_EQ(p.label, heading_label(card.knob)) << "the label is the card's heading";
  }
  EXPECT_STREQ(p.label, "Heading 045~");
  EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), "Heading 045~");

  // ---- Drawn, the tip shows beside the pointer; after the release it is gone and the card
  // keeps its heading.
  mouse(msg::mouse_move, mouse_flag_left, x, y);  // back at the press: the pan is 0
  const std::vector<std::uint32_t> held = draw();
  mouse(msg::left_up, 0, x, y);
  EXPECT_FALSE(g_scene_proxie.panel_has_pick);
  EXPECT_EQ(view_labels::picked_name(g_scene, g_scene_proxie), "");
  const std::vector<std::uint32_t> released = draw();
  const int with_tip = tip_pixels(held, x, y), without = tip_pixels(released, x, y);
  EXPECT_GE(with_tip, 40) << "the tip's box";
  EXPECT_LE(without * 4, with_tip) << with_tip << " with the tip, " << without << " after";
  EXPECT_EQ(heading_label(card.knob), "Heading 045~");
}

}  // namespace
