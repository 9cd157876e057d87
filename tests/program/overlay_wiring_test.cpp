// The program's world context reaches the main view's notes and the two flight pictures: the
// hooks the GUI and the HUD windows call are filled with the program scene's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "platform/canvas.h"
#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "support/record_app.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"
#include "world/status_pictures.h"

namespace {

// Swaps the shared scene's drawing objects and two panel textures for known ones, so that a test
// can predict the painted pixels, and puts the old ones back afterwards.
class OverlayWiring : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    // The scene is global and outlives a test, so whatever a test replaces is copied here first.
    // The copies share ownership and keep the old objects alive.
    saved_gdi_ = g_scene_proxie.gdi_objects;
    saved_149_ = g_scene_proxie.global_textures[texture_slot::head_up_panel];
    saved_151_ = g_scene_proxie.global_textures[texture_slot::attitude_panel];
    auto& gdi = g_scene_proxie.gdi_objects;
    // Slot numbers do not start at zero in this array, so the first GDI slot is subtracted to get
    // the index.
    auto at = [&](int slot) -> std::shared_ptr<platform::gdi_object>& {
      return gdi[static_cast<std::size_t>(slot - scene_proxie::first_gdi_slot)];
    };
    platform::font_desc f;
    f.height = 18;
    f.weight = 700;
    at(texture_slot::status_font) = platform::font::create(f);
    at(texture_slot::white_brush) = std::make_shared<platform::brush>(platform::rgb(255, 255, 255));
    at(texture_slot::black_pen) = std::make_shared<platform::pen>(platform::pen_style::solid, 2, 0);
    at(texture_slot::white_pen) =
        std::make_shared<platform::pen>(platform::pen_style::solid, 2, platform::rgb(255, 255, 255));
    at(texture_slot::brown_brush) = std::make_shared<platform::brush>(platform::rgb(84, 52, 14));
    at(texture_slot::blue_brush) = std::make_shared<platform::brush>(platform::rgb(60, 92, 170));
  }
  void TearDown() override {
    g_scene_proxie.gdi_objects = saved_gdi_;
    g_scene_proxie.global_textures[texture_slot::head_up_panel] = saved_149_;
    g_scene_proxie.global_textures[texture_slot::attitude_panel] = saved_151_;
    // The tests expect no vehicle and an unpaused program, so both are reset even if a test
    // stopped early.
    g_scene.current_vehicle = nullptr;
    g_app.paused = false;
    record_app_test::TearDown();
  }
  // Reads one 16-bit pixel of the top level. A failed lock gives 0, which matches none of the
  // colours expected below, so it fails the check.
  static std::uint16_t texel(const gfx::texture_ptr& t, int x, int y) {
    gfx::locked_rect lr;
    if (t->lock_rect(0, lr) != gfx::ok) return 0;
    // Rows are pitch bytes apart, which may exceed the width times two, so y steps by pitch and x
    // by two bytes.
    const auto v = *reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(lr.bits) +
                                                            static_cast<std::size_t>(y) * lr.pitch + 2 * x);
    t->unlock_rect(0);
    return v;
  }
  // Counts the log entries that begin with the draw call's name, so clear the log before the
  // drawing to be measured.
  static int draws() {
    const auto log = device_log();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("draw_primitive_from_memory", 0) == 0;
    }));
  }
  decltype(scene_proxie::gdi_objects) saved_gdi_;
  gfx::texture_ptr saved_149_, saved_151_;
};

TEST_F(OverlayWiring, TheHudHooksPaintTheirTexturesFromTheProgramScene) {
  ASSERT_TRUE(g_status_pictures.draw_hud_status);
  ASSERT_TRUE(g_status_pictures.draw_attitude_status);
  auto& t = g_scene_proxie.global_textures;
  // Without their textures the hooks paint nothing and do not fail.
  t[texture_slot::head_up_panel].reset();
  t[texture_slot::attitude_panel].reset();
  g_status_pictures.draw_hud_status();
  g_status_pictures.draw_attitude_status();
  for (int slot : {texture_slot::head_up_panel, texture_slot::attitude_panel})
    ASSERT_EQ(g_app.device->create_texture(640, 480, 1, 0, gfx::format::r5g6b5, gfx::pool::managed, t[slot]), gfx::ok);
  // The same hooks now paint, so they look up the texture slots at each call.
  g_status_pictures.draw_hud_status();
  g_status_pictures.draw_attitude_status();
  EXPECT_EQ(texel(t[texture_slot::head_up_panel], 5, 5), 0xFFFF);  // white
  // The camera looks level (no vehicle): sky above, ground below, in 5-6-5.
  EXPECT_EQ(texel(t[texture_slot::attitude_panel], 5, 5), (7 << 11) | (23 << 5) | 21);
  // Row 475 of 480 is ground. The brown brush 84, 52, 14 loses its low 3, 2 and 3 bits and becomes
  // 10, 13, 1; the blue one likewise gives 7, 23, 21.
  EXPECT_EQ(texel(t[texture_slot::attitude_panel], 5, 475), (10 << 11) | (13 << 5) | 1);
}

TEST_F(OverlayWiring, TheViewLabelHookShowsTheStatusWords) {
  ASSERT_TRUE(g_scene_proxie.draw_view_labels);
  const bool labels = g_app.see_labels;
  g_app.see_labels = false;
  clear_device_log();
  g_scene_proxie.draw_view_labels();
  // The baseline with labels off and not paused, so that only the extra draws count below.
  const int idle = draws();
  g_app.paused = true;  // "Paused": one box, filled and outlined
  clear_device_log();
  g_scene_proxie.draw_view_labels();
  EXPECT_GE(draws(), idle + 2);
  g_app.see_labels = labels;
}

}  // namespace
