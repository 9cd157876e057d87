// The scene's own panel with the panel module's factory: in free camera it is the compass panel,
// bound to the camera's values, and the frame update's instrument step turns its card with the
// camera.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/d3d_app.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

class SceneCockpitPanel : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_show_panel_ = g_app.show_panel;
    saved_now_ = g_scene_proxie.now_ms;
    g_app.show_panel = true;
    s().current_vehicle = nullptr;
    s().release_cockpit_panel();
    s().last_panel_file.clear();
  }
  void TearDown() override {
    s().release_cockpit_panel();
    s().last_panel_file.clear();
    s().main_camera.heading = 0;
    g_app.show_panel = saved_show_panel_;
    g_scene_proxie.now_ms = saved_now_;
    scene_test::TearDown();
  }

 private:
  bool saved_show_panel_ = false;
  std::int32_t saved_now_ = 0;
};

TEST_F(SceneCockpitPanel, TheFreeCamerasCompassCardTurnsWithTheCamera) {
  tree.file("panels/compass.cfg", "compass [panel_name] 1 [panel_scale] 0.8 [panel_z] 0 [panel_gama]\n");
  tree.file("panels/compass/panel.cfg", "1 [scale] 2 [instruments] hcomp [name] 0 [xpos] speed [name] 0.1 [xpos]\n");
  tree.file("instruments/hcomp/instrument.cfg", "1 n 0 x 0 y 0 z 1 s 0 a 6.2832 b 0 c 6.2832 d\n");
  tree.file("instruments/speed/instrument.cfg", "1 n 0 x 0 y 0 z 1 s 0 a 100 b 0 c -4.7 d\n");
  ASSERT_TRUE(s().load_vehicle_panel(nullptr));
  ASSERT_NE(s().cockpit_panel, nullptr);
  const panel& p = *s().cockpit_panel;
  EXPECT_EQ(s().panel_model, p.panel_frame);
  EXPECT_EQ(p.panel_frame->parent, nullptr);
  ASSERT_EQ(p.instrument_count, 2);
  const needle& card = *p.instruments[0]->needles[0];
  const needle& speed = *p.instruments[1]->needles[0];
  EXPECT_TRUE(g_scene_proxie.surface_panel);  // no vehicle: the marine forms

  g_scene_proxie.now_ms = 100000;
  for (float heading : {0.5f, -1.0f, 2.0f}) {
    SCOPED_TRACE(heading);
    s().main_camera.heading = heading;
    g_scene_proxie.now_ms += 40;
    s().update_free_camera_instruments();
    const float shown = s().free_camera_values[scene::fc_heading];
    EXPECT_FLOAT_EQ(card.value, shown);
    EXPECT_NEAR(card.angle, shown, 1e-5f);
    EXPECT_NE(card.value, 0);
    // No speed gauge reading of a vehicle: the camera's own speed, still.
    EXPECT_FLOAT_EQ(speed.value, 0);
  }

  // With the panel hidden the step leaves the needles where they are.
  g_app.show_panel = false;
  const float before = card.value;
  s().main_camera.heading = 0.1f;
  g_scene_proxie.now_ms += 40;
  s().update_free_camera_instruments();
  EXPECT_EQ(card.value, before);
}

}  // namespace
