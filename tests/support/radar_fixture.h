// What the radar tests share: the two radar instances and the world values the radar reads,
// saved and put back; vehicles of the test's own (plain frames, placed, headed and moving) as the
// scene's vehicle table, one of them current or none; a free camera for the record of the scene;
// the scene sounds counted; and the GUI at the scale of a 640 x 480 screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_radar.h"
#include "platform/math.h"
#include "scene_graph/camera.h"
#include "support/gps_fixture.h"
#include "support/nav_world_fixture.h"
#include "support/record_app.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

// The radar's instances and the values beyond the navigation world's that the radar tests change,
// as a test found them.
struct radar_world_values {
  void save();
  void restore() const;

  naval_radar child, root;
  std::function<std::span<vehicle* const>()> vehicle_table;
  bool design_mode = false;
  float screen_scale_x = 1, screen_scale_y = 1;
  std::int32_t gui_style = 0;
};

// The navigation world with fresh radar instances, no vehicle, and the test's camera at the origin.
class radar_test : public nav_world_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A vehicle in the scene's table at a rendered point, heading (radians) and speed (m/s),
  // with a hull box of that width (x) and length (z).
  vehicle& add_vehicle(const char* name, const vec3& at, float heading = 0, float speed = 0, float width = 3,
                       float length = 10);
  // The vehicle the user drives; null: free camera.
  void make_current(vehicle* v);
  // Places a vehicle (its top node) anew.
  static void place(vehicle& v, const vec3& at, float heading);

  // The main screen's radar window (opened on the GUI root and drawn once so that the pointer
  // finds its rects), and a parentless one of the test's own.
  gui_window* open_child();
  gui_window& open_parentless();
  // The window drawn once as the toolkit draws it.
  static void draw(gui_window* w);
  // The rect with this caption and kind (a button and a knob share "EBL" and "VRM").
  static gui_rect* control(const gui_window* w, const char* caption, int kind = kind_dark_tile_button);
  // A press and release of the left button on a control, as the mouse brings them: the main
  // window's messages for a window on the root, the toolkit's pointer for a parentless one.
  static void click(gui_window* w, const char* caption, int times = 1);
  // A knob turned by a drag of the mouse: pressed at its middle, moved `dx` units right, let go.
  static void drag_knob(gui_window* w, const char* caption, float dx);

  std::vector<std::unique_ptr<vehicle>> vehicles_;
  std::vector<vehicle*> table_;
  vehicle* current_ = nullptr;
  std::unique_ptr<gui_window> parentless_;
  radar_world_values saved_radar_;
};
