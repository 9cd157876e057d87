// The marine radar in the running program on the bundled bay: aboard the launch the R key opens
// "MARINE RADAR" over the view; RNG + and RNG -, clicked with the mouse, bring the island inside
// the range, and once the sweep has turned the island's echo stands green in the radar's image
// at the bearing and distance the test measures on the terrain. The "External Radar" window
// shows the parentless instance's own image of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/resource.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "support/world_pixels.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

constexpr float nm = 1852;
constexpr float two_pi = 6.2831853f;

// Passes drawn into the radar's screen cache by its window's draws, counted round the window's
// own procedure.
std::uint32_t g_cache_draws_in_draws = 0;
void counting_radar_proc(gui_window* w, int event) {
  const std::uint32_t before = radar_of(w).screen_cache.draws;
  radar_window_proc(w, event);
  if (event == gui_event::custom_draw) g_cache_draws_in_draws += radar_of(w).screen_cache.draws - before;
}

// A point of land to look for, metres east and north of the launch.
struct land_point {
  float dx, dz;
};

class RadarInTheProgram : public program_start {
 protected:
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  // A click of the left button on a button of a main-screen window, through the main window.
  void click(const gui_window* w, const char* text) {
    const gui_rect* r = nullptr;
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* q = w->rect_at(i); q->kind == kind_dark_tile_button && q->text && std::strcmp(q->text, text) == 0)
        r = q;
    ASSERT_NE(r, nullptr) << text;
    const scene_proxie& world = g_scene_proxie;
    const vec3 at = transform_coord({0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), 0},
                                    w->world * world.overlay_scale * world.overlay_world);
    const int x = static_cast<int>(std::lround((at.x + 1) * W / 2)), y = static_cast<int>(std::lround((1 - at.y) * H / 2));
    now_ += 1000;  // not a double click
    mouse(msg::mouse_move, 0, x, y);
    mouse(msg::left_down, mouse_flag_left, x, y);
    mouse(msg::left_up, 0, x, y);
  }

  // Land well above the water in a square of `margin` metres round a point.
  static bool land_round(float x, float z, float margin) {
    for (float ox : {-margin, 0.0f, margin})
      for (float oz : {-margin, 0.0f, margin}) {
        float height = 0;
        vec3 normal;
        g_scene_proxie.terrain_height_and_normal(x + ox, z + oz, height, normal);
        if (!(height > 3)) return false;
      }
    return true;
  }
  // The nearest land within 0.7 of the range whose neighbourhood (a tenth of the range each
  // way) is land too, on bearings every 3 degrees.
  static std::optional<land_point> land_within(float ox, float oz, float range_m) {
    std::optional<land_point> best;
    float nearest = INFINITY;
    for (int b = 0; b < 120; ++b) {
      const float a = static_cast<float>(b) * two_pi / 120;
      for (float d = 0.2f * range_m; d <= 0.7f * range_m; d += 0.02f * range_m) {
        const float dx = d * std::sin(a), dz = d * std::cos(a);
        if (land_round(ox + dx, oz + dz, 0.1f * range_m)) {
          if (d < nearest) nearest = d, best = land_point{dx, dz};
          break;
        }
      }
    }
    return best;
  }
  static std::uint32_t texel(const gfx::texture_ptr& t, float x, float y) { return target_texel(t, x, y); }
  // Frames until the radar's newest wedge covers the point's bearing; false after more than a turn.
  bool sweep_over(const naval_radar& r, const land_point& p) {
    const float theta = std::atan2(p.dz, p.dx);  // in the image's clip space
    // A step every other frame of 50 ms: a turn in 60 frames.
    for (int i = 0; i < 80; ++i) {
      draw();
      const float from = r.sweep_angle - r.sweep_step_angle;
      const float into = std::remainder(theta - from, two_pi) < 0 ? std::remainder(theta - from, two_pi) + two_pi
                                                                  : std::remainder(theta - from, two_pi);
      if (into > 0.2f * r.sweep_step_angle && into < 0.8f * r.sweep_step_angle) return true;
    }
    return false;
  }
  // The echo at the point in the radar's image: green, no red or blue.
  static void expect_echo(const naval_radar& r, const land_point& p) {
    const float h = r.range_nm * nm / r.picture_zoom;
    const std::uint32_t c = texel(r.display_texture(), p.dx / h, p.dz / h);
    EXPECT_GE(c >> 8 & 255, 128u) << std::hex << c;
    EXPECT_EQ(c >> 16 & 255, 0u) << std::hex << c;
    EXPECT_EQ(c & 255, 0u) << std::hex << c;
  }
};

TEST_F(RadarInTheProgram, TheRKeyOpensTheRadarAndTheIslandEchoesAtItsBearingAndRange) {
  vehicle* launch = current_launch();
  ASSERT_NE(launch, nullptr);
  step(10);

  gui_window* w = open_by_key('R', radar_window_proc);
  ASSERT_NE(w, nullptr) << "the R key opens the radar";
  ASSERT_NE(w->find_rect(kind_title_bar), nullptr);
  EXPECT_STREQ(w->find_rect(kind_title_bar)->text, "MARINE RADAR");
  naval_radar& r = g_naval_radar_child;
  EXPECT_EQ(&radar_of(w), &r);
  draw();

  // The first range that holds land, set with the range buttons.
  const vec3 at = launch->mass_frame->get_position();
  std::optional<land_point> land;
  int index = 4;
  for (; index < radar_range_count && !land; ++index) land = land_within(at.x, at.z, radar_ranges[index].range_nm * nm);
  ASSERT_TRUE(land) << "the island within 24 NM of the launch";
  --index;
  for (int i = 4; i < index; ++i) click(w, "RNG +");
  EXPECT_EQ(r.range_index, index);
  EXPECT_FLOAT_EQ(r.range_nm, radar_ranges[index].range_nm);

  // Two seconds of the clock: the pictures of the new range and more than a turn of the sweep.
  // Each new image's pass goes into the screen's cache at the radar's update, and the window's
  // draws find it there (a switch of target there would finish the frame's draws halfway).
  draw();
  w->callback = counting_radar_proc;
  g_cache_draws_in_draws = 0;
  const std::uint32_t cache_draws = r.screen_cache.draws, images = r.image_serials[0] + r.image_serials[1];
  for (int i = 0; i < 39; ++i) draw();
  w->callback = radar_window_proc;
  const std::uint32_t new_images = r.image_serials[0] + r.image_serials[1] - images;
  EXPECT_GE(new_images, 15u);
  // The last step's image shows from the next frame on.
  EXPECT_GE(r.screen_cache.draws - cache_draws, new_images - 1) << "a pass for each new image";
  EXPECT_EQ(g_cache_draws_in_draws, 0u);
  ASSERT_TRUE(sweep_over(r, *land));
  const vec3 now = launch->mass_frame->get_position();
  expect_echo(r, {land->dx + at.x - now.x, land->dz + at.z - now.z});

  // The "External Radar" window: the parentless instance, ticked and drawn on its own root.
  g_app.use_external_radar = true;
  g_app.create_external_windows();
  ASSERT_NE(g_app.radar_window, nullptr);
  EXPECT_EQ(window_title(g_app.radar_window), "External Radar");
  gui_window& root = g_gui.external_roots[2];
  EXPECT_EQ(root.callback, radar_window_proc);
  naval_radar& own = g_naval_radar_root;
  EXPECT_EQ(&radar_of(&root), &own);
  for (int i = 4; i < index; ++i) {
    for (int k = 1; k <= root.rect_count; ++k)
      if (const gui_rect* q = root.rect_at(k); q->text && std::strcmp(q->text, "RNG +") == 0) own.press_button(*root.rect_at(k));
  }
  ASSERT_FLOAT_EQ(own.range_nm, r.range_nm);
  for (int i = 0; i < 40; ++i) draw();
  EXPECT_GT(own.next_sweep_ms, 0) << "the extra window's radar runs";
  ASSERT_TRUE(sweep_over(own, *land));
  const vec3 later = launch->mass_frame->get_position();
  expect_echo(own, {land->dx + at.x - later.x, land->dz + at.z - later.z});
  EXPECT_NE(own.display_texture(), r.display_texture()) << "each instance has its own image";

  g_app.use_external_radar = false;
  g_app.create_external_windows();
  EXPECT_EQ(g_app.radar_window, nullptr);
}

}  // namespace
