// The scene's own panel with the panel module's factory: in free camera it is the compass panel,
// bound to the camera's values, and the frame update's instrument step turns its card with the
// camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/d3d_app.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "platform/math.h"
#include "scene_graph/frame.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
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
    s().main_camera.reset_transform();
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

  // The card shows the heading the camera looks along: 0 north, growing towards east. Rolled by
  // that angle (counter-clockwise as the pilot sees it), the card brings the heading's mark,
  // drawn that far clockwise from its top, under the lubber line.
  g_scene_proxie.now_ms = 100000;
  camera& c = s().main_camera;
  for (float heading : {0.5f, -1.0f, 2.0f}) {
    SCOPED_TRACE(heading);
    c.set_orientation(heading, 0, 0);
    c.update_world();
    g_scene_proxie.now_ms += 40;
    s().update_free_camera_instruments();
    EXPECT_NEAR(s().free_camera_values[scene::fc_heading], heading, 1e-5f);
    EXPECT_NEAR(card.value, heading, 1e-5f);
    EXPECT_NEAR(card.angle, heading, 1e-5f);
    // The camera stands still: the speed gauge rests.
    EXPECT_FLOAT_EQ(speed.value, 0);
  }

  // A camera standing still in a north wind, looking north: the wind comes from straight ahead.
  scene_proxie& w = g_scene_proxie;
  const float saved_speed = w.wind_speed.load(), saved_beta = w.wind_beta.load();
  w.set_wind(5, pi);  // the air moves south
  c.set_orientation(0, 0, 0);
  c.update_world();
  g_scene_proxie.now_ms += 40;
  s().update_free_camera_instruments();
  EXPECT_NEAR(std::fabs(s().free_camera_values[scene::fc_wind_angle]), pi, 0.5f);  // gusts aside
  EXPECT_NEAR(s().free_camera_values[scene::fc_wind_speed], 5, 2.5f);
  w.set_wind(saved_speed, saved_beta);

  // With the panel hidden the step leaves the needles where they are.
  g_app.show_panel = false;
  const float before = card.value;
  c.set_orientation(0.1f, 0, 0);
  c.update_world();
  g_scene_proxie.now_ms += 40;
  s().update_free_camera_instruments();
  EXPECT_EQ(card.value, before);
}

// The joystick's PANEL and COMPASS buttons: each shows the panel (the vehicle's own, or the
// compass panel in its place) and hides it again, its model enabled with it, with a click.
TEST_F(SceneCockpitPanel, JoystickPanelButtonsShowAndHideThePanel) {
  tree.file("panels/compass.cfg", "compass [panel_name]\n");
  tree.file("panels/compass/panel.cfg", "1 [scale] 0 [instruments]\n");
  tree.file("vehicles/skiff/panel.cfg", "skiff [panel_name]\n");
  tree.file("panels/skiff/panel.cfg", "1 [scale] 0 [instruments]\n");
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->name, sizeof v->name, "skiff");
  s().current_vehicle = v.get();
  const struct {
    int action;
    const char* file;
  } rows[] = {{34, "vehicles\\skiff\\panel.cfg"}, {35, "panels\\compass.cfg"}, {34, "vehicles\\skiff\\panel.cfg"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.action);
    g_app.show_panel = false;
    s().run_joystick_world_action(r.action);
    EXPECT_TRUE(g_app.show_panel);
    EXPECT_EQ(s().last_panel_file, r.file);
    ASSERT_NE(s().panel_model, nullptr);
    EXPECT_TRUE(s().panel_model->enabled);
    s().run_joystick_world_action(r.action);
    EXPECT_FALSE(g_app.show_panel);
    EXPECT_FALSE(s().panel_model->enabled);
    EXPECT_EQ(s().last_panel_file, r.file) << "hiding loads nothing";
  }
  s().current_vehicle = nullptr;
}

}  // namespace
