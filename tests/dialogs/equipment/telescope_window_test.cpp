// The telescope worked through the main window's mouse messages over the program's scene: the knob
// zooms the main camera from 1x to 10x and follows a zoom made elsewhere, closing gives 1x and
// ends night vision, the tapes are labelled where the camera looks, the laser fires at most every
// 100 ms and its range names what it hit, and with a vehicle current the left button opens the
// weapons panel. The laser's nodes may go with a cleared group while the window is open.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/equipment/effects_group.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/vehicle_editor_fixture.h"
#include "effects/weapon.h"
#include "gui/gui_fixture.h"
#include "support/gps_fixture.h"

namespace telescope_window_test {

namespace ts = telescope;

std::vector<int> labels(const ts::tick* t, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(t[i].label);
  return out;
}

TEST(TelescopeTapes, LabelsFollowTheHeadingAndThePitch) {
  ts::tick t[16];
  const struct {
    float heading;
    std::vector<int> labels;
    float first_at;
  } headings[] = {
      {357, {340, 350, 0, 10, 20}, -0.4f + 0.016f * 8},
      {25, {0, 10, 20, 30, 40, 50}, -0.4f},
      {0, {340, 350, 0, 10, 20}, -0.4f + 0.016f * 5},
      {-90, {250, 260, 270, 280, 290}, -0.4f + 0.016f * 5},
  };
  for (const auto& c : headings) {
    const int n = ts::heading_ticks(c.heading, t, 16);
    EXPECT_EQ(labels(t, n), c.labels) << c.heading;
    ASSERT_GT(n, 0);
    EXPECT_NEAR(t[0].at, c.first_at, 1e-4f) << c.heading;
    EXPECT_LE(t[n - 1].at, 0.4f + 1e-4f);
  }
  const int n = ts::pitch_ticks(-27.3f, t, 16);
  EXPECT_EQ(labels(t, n), (std::vector<int>{50, 40, 30, 20, 10}));
  EXPECT_NEAR(t[0].at, -0.4f + 0.016f * 2.3f, 1e-4f);
  EXPECT_EQ(ts::heading_ticks(357, t, 16, 5), 10) << "short ticks every 5 degrees";
  EXPECT_EQ(ts::pitch_readout(-27.3f), "- 027.3");
  EXPECT_EQ(ts::pitch_readout(4), "+ 004.0");
  EXPECT_EQ(ts::pitch_readout(0), "- 000.0");
}

TEST(TelescopeTapes, TheKnobSpansOneToTenTimes) {
  EXPECT_FLOAT_EQ(ts::fov_of_knob(0, 0.8f), 0.8f);
  EXPECT_FLOAT_EQ(ts::fov_of_knob(1, 0.8f), 0.08f);
  EXPECT_NEAR(ts::knob_of_fov(0.4f, 0.8f), 0.5f / 0.9f, 1e-6f);
  EXPECT_FLOAT_EQ(ts::knob_of_fov(0.01f, 0.8f), 1);
  EXPECT_EQ(ts::range_text(250, "lighthouse.x", 3), "RANGE = 250.0 - Hit = lighthouse.x - 3");
  EXPECT_EQ(ts::range_text(1000, nullptr, 0), "RANGE = 1000.0");
}

class Telescope : public vehicle_editor_test {
 protected:
  scene_effects_group effects_;  // made before SetUp, gone after TearDown
  void SetUp() override {
    vehicle_editor_test::SetUp();
    ASSERT_NE(g_scene.effects, nullptr);
    camera& c = g_scene.main_camera;
    saved_fov_[0] = c.fov, saved_fov_[1] = c.fov_value;
    c.fov = c.fov_value = 0.8f;
    saved_night_ = g_app.night_vision;
    saved_resolver_ = g_scene_proxie.weapon_hit_resolver;
    saved_hit_ = g_scene_proxie.last_hit_node;
    saved_sim_ = g_scene_proxie.sim_seconds;
    tree.file("weapons/Laser/weapon.cfg", "1 [laser_weapon]\n0.3 [laser_width]\n0.5 [burn_time]\n");
    platform::forget_listings();
    g_scene.current_vehicle = nullptr;
  }
  void TearDown() override {
    g_gui.close_child(telescope_window_proc);
    camera& c = g_scene.main_camera;
    c.fov = saved_fov_[0], c.fov_value = saved_fov_[1];
    g_app.night_vision = saved_night_;
    g_scene_proxie.weapon_hit_resolver = saved_resolver_;
    g_scene_proxie.last_hit_node = saved_hit_;
    g_scene_proxie.sim_seconds = saved_sim_;
    vehicle_editor_test::TearDown();
  }
  static gui_window* open_scope() { return open(telescope_window_proc); }
  static gui_rect* knob(const gui_window* w) { return w->find_rect(kind_knob); }
  // The knob pressed and the pointer moved by (dx, dy) window units.
  static void turn_knob(gui_window* w, float dx, float dy) {
    lay_out_window(w);
    const gui_rect* k = knob(w);
    int px = 0, py = 0, qx = 0, qy = 0;
    const float x = 0.5f * (k->x1 + k->x2), y = 0.5f * (k->y1 + k->y2);
    window_pixel(w, x, y, px, py);
    window_pixel(w, x + dx, y + dy, qx, qy);
    g_gui.handle_mouse_move(px, py, 0);
    g_gui.handle_mouse_button(px, py, 1);
    g_gui.handle_mouse_move(qx, qy, 1);
    g_gui.handle_mouse_up();
  }

 private:
  float saved_fov_[2] = {};
  bool saved_night_ = false;
  decltype(scene_proxie::weapon_hit_resolver) saved_resolver_;
  frame* saved_hit_ = nullptr;
  float saved_sim_ = 0;
};

TEST_F(Telescope, TheKnobZoomsToTenTimesAndClosingGivesOneTimesBack) {
  gui_window* w = open_scope();
  EXPECT_STREQ(knob(w)->text, "X 1.0");
  turn_knob(w, 0.8f, 0.8f);
  EXPECT_NEAR(g_scene.main_camera.fov, 0.08f, 1e-5f);
  EXPECT_STREQ(knob(w)->text, "X 10.0");
  press(w, "Night Vis");
  EXPECT_TRUE(g_app.night_vision);
  press(w, "OFF");
  EXPECT_FLOAT_EQ(g_scene.main_camera.fov, 0.8f);
  EXPECT_FALSE(g_app.night_vision);
  EXPECT_EQ(ts::laser(), nullptr);
}

TEST_F(Telescope, AZoomMadeElsewhereMovesTheKnobInTheNextFrame) {
  gui_window* w = open_scope();
  g_scene.main_camera.fov = 0.4f;
  lay_out_window(w);
  EXPECT_NEAR(knob(w)->offset_x, 0.5f / 0.9f, 1e-5f);
  EXPECT_STREQ(knob(w)->text, "X 2.0");
}

TEST_F(Telescope, TheLaserFiresAtMostEveryTenthOfASecondAndNamesItsHit) {
  frame* lighthouse = nullptr;
  ASSERT_TRUE(create_frame(nullptr, lighthouse, "scenery\\lighthouse.x"));
  lighthouse->damage = 3;
  g_scene_proxie.weapon_hit_resolver = [lighthouse](const vec3&, const vec3&, float, float& distance, bool& destroyed) {
    distance = -250;
    destroyed = false;
    g_scene_proxie.last_hit_node = lighthouse;
    return true;
  };
  gui_window* w = open_scope();
  ASSERT_NE(ts::laser(), nullptr);
  press(w, "Laser");
  // Ticks every 20 ms of simulated time; a shot sets the laser's time back to 0 before the step.
  g_scene_proxie.sim_seconds = 0.02f;
  int shots = 0;
  for (int t = 0; t <= 500; t += 20) {
    g_scene_proxie.now_ms = 1000 + t;
    w->send(gui_event::tick);
    if (std::fabs(ts::laser()->flight_time - 0.02f) < 1e-4f) ++shots;
  }
  EXPECT_GE(shots, 4);
  EXPECT_LE(shots, 6) << "26 ticks over 500 ms";
  // The scene forgets its hit node at the end of each step, before the window is drawn, and the
  // scenery may go with it: the readout keeps what the last ray struck.
  g_scene_proxie.last_hit_node = nullptr;
  delete_frame(lighthouse);
  overlay_record drawn;
  lay_out_window(w);
  EXPECT_TRUE(drawn.has("RANGE = 250.0 - Hit = lighthouse.x - 3"));
}

TEST_F(Telescope, TheLaserPointsAlongTheLineOfSight) {
  struct view_angles {
    float heading = 0, pitch = 0;
    float *saved_heading = g_scene_proxie.camera_heading, *saved_pitch = g_scene_proxie.camera_pitch;
    float saved_seconds = g_scene_proxie.frame_seconds;
    view_angles() {
      g_scene_proxie.camera_heading = &heading;
      g_scene_proxie.camera_pitch = &pitch;
      g_scene_proxie.frame_seconds = 0.2f;  // the mount turns the whole way in one tick
    }
    ~view_angles() {
      g_scene_proxie.camera_heading = saved_heading;
      g_scene_proxie.camera_pitch = saved_pitch;
      g_scene_proxie.frame_seconds = saved_seconds;
    }
  } view;
  gui_window* w = open_scope();
  ASSERT_NE(ts::laser(), nullptr);
  const struct {
    float heading, pitch;
  } views[] = {{0, 0}, {1.0f, 0.2f}, {-2.5f, -0.3f}, {3.0f, 0.5f}};
  for (const auto& c : views) {
    SCOPED_TRACE(testing::Message() << c.heading << " " << c.pitch);
    view.heading = c.heading, view.pitch = c.pitch;
    w->send(gui_event::tick);
    w->send(gui_event::tick);
    const frame* barrel = ts::laser()->barrel.get();
    ASSERT_NE(barrel, nullptr);
    // A heading measured from +z towards +x, a pitch upward: the camera's forward.
    const vec3 along = normalize(barrel->get_forward());
    EXPECT_NEAR(along.x, std::sin(c.heading) * std::cos(c.pitch), 1e-3f);
    EXPECT_NEAR(along.y, std::sin(c.pitch), 1e-3f);
    EXPECT_NEAR(along.z, std::cos(c.heading) * std::cos(c.pitch), 1e-3f);
  }
}

TEST_F(Telescope, OneLaserHoweverOftenShownAndNoneLeftWhenTheGroupIsCleared) {
  const int before = g_scene.effects->child_count;
  gui_window* w = open_scope();
  ASSERT_NE(ts::laser(), nullptr);
  const int with_laser = g_scene.effects->child_count;
  EXPECT_EQ(with_laser, before + 1);
  w->send(gui_event::reshown);
  EXPECT_EQ(g_scene.effects->child_count, with_laser);
  // A scenery load clears the group under the open telescope: its ticks, draws and close go on.
  g_scene.effects->release_children();
  EXPECT_EQ(ts::laser()->base.get(), nullptr);
  press(w, "Laser");
  w->send(gui_event::tick);
  lay_out_window(w);
  g_gui.close_child(telescope_window_proc);
  EXPECT_EQ(ts::laser(), nullptr);
}

TEST_F(Telescope, WithAVehicleTheLeftButtonOpensTheWeaponsPanel) {
  g_gui.procs.weapons_panel = recording_proc<'W'>;
  gui_window* w = open_scope();
  add_vehicle("ketch", {});
  w->send(gui_event::tick);
  ASSERT_NE(rect_with_text(w, "Weapons"), nullptr);
  press(w, "Weapons");
  EXPECT_NE(g_gui.find_child_by_callback(recording_proc<'W'>), nullptr);
  g_scene.current_vehicle = nullptr;
  w->send(gui_event::tick);
  EXPECT_NE(rect_with_text(w, "Laser"), nullptr);
}

}  // namespace telescope_window_test
