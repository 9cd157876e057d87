// The vehicle editor in the running program on the bundled situation: in free camera Design ->
// Vehicle opens "Create a new vehicle", whose Next >> writes the folder, puts the new boat afloat
// at the camera as the user's vehicle and hands over to the components window (the bundled hull
// body chosen). There the boat engine is added, Save Vehicle writes the vehicle's picture, and
// Load Vehicle reads it back afloat; under throttle it then moves ahead.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/editor/vehicle_editor.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support/program_start.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace vehicle_editor_program_tests {


class VehicleEditorProgram : public program_start {
 protected:
  VehicleEditorProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  // How far the vehicle's centre of mass is from the sea's surface under it.
  static float above_the_sea(const vehicle& v) {
    const mat4& m = v.mass_frame->world;
    float h = 0;
    g_scene.terrain.sea::height_at(m.m[3][0], m.m[3][2], &h);
    return std::fabs(m.m[3][1] - h);
  }
  gui_window* design_vehicle() {
    now_ += 1000;
    choose(3, 6);  // Design -> Vehicle
    step(1);
    return nullptr;
  }
};

TEST_F(VehicleEditorProgram, DesignVehicleInFreeCameraMakesANewBoatAtTheCamera) {
  step(5);
  draw();
  ASSERT_NE(g_scene.current_vehicle, nullptr) << "the situation's launch";
  g_scene.detach_camera(false);  // free camera where it is
  step(1);
  const frame& cam = g_scene.main_camera;
  const vec3 at{cam.world.m[3][0], cam.world.m[3][1], cam.world.m[3][2]};
  design_vehicle();
  gui_window* made = g_gui.find_child_by_callback(new_vehicle_window_proc);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->open);
  draw();
  gui_window* bodies = made->child_at(2);
  EXPECT_EQ(bodies->count_list_lines(), 2) << "the bundled fuselage and hull bodies";
  click_button(bodies, "hull_body");
  EXPECT_STREQ(made->find_rect(kind_picture)->text, "hull_body");
  click_button(made, "Next >>");
  step(2);
  EXPECT_TRUE(platform::path_exists("vehicles\\new_vehicle_00\\vehicle.cfg"));
  EXPECT_TRUE(platform::path_exists("vehicles\\new_vehicle_00\\components.cfg"));
  vehicle* v = g_scene.current_vehicle;
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v->name, "new_vehicle_00");
  EXPECT_EQ(v->component_count, 1);
  gui_window* components = g_gui.find_child_by_callback(add_components_window_proc);
  ASSERT_NE(components, nullptr) << "Next >> hands over to the components window";
  ASSERT_TRUE(components->open);
  step(40);
  const mat4& m = v->mass_frame->world;
  EXPECT_NEAR(m.m[3][0], at.x, 30);
  EXPECT_NEAR(m.m[3][2], at.z, 30);
  EXPECT_LT(above_the_sea(*v), 1) << "afloat, riding the waves";
  ASSERT_NE(v->root_element, nullptr);
  EXPECT_LT(std::fabs(v->root_element->velocity.y), 2) << "not sinking";
  EXPECT_EQ(components->child_at(4)->count_list_lines(), 1) << "its body listed";

  // The boat engine added from the Engine type's list.
  draw();
  click_button(components->child_at(5), "Engine");
  draw();
  click_button(components->child_at(6), "boat_engine");
  click_button(components, "Add Comp");
  step(1);
  EXPECT_EQ(v->component_count, 2);
  EXPECT_EQ(components->child_at(4)->count_list_lines(), 2);

  draw();
  click_button(components, "Save Vehicle");
  step(1);
  EXPECT_TRUE(platform::path_exists("vehicles\\new_vehicle_00\\vehicle.jpg"));

  // Read back from the file it saved, the boat is rebuilt where it floats and stays afloat.
  draw();
  click_button(components, "Load Vehicle");
  step(40);
  EXPECT_EQ(v->component_count, 2);
  EXPECT_LT(above_the_sea(*v), 1);
  EXPECT_LT(std::fabs(v->root_element->velocity.y), 2);

  // And under throttle it moves ahead, along its bow, still afloat.
  const vec3 before = v->mass_frame->get_position();
  v->engine_on = 1;
  v->throttle = 1;
  step(60);
  const mat4& w = v->mass_frame->world;
  const vec3 moved = v->mass_frame->get_position() - before;
  const float ahead = moved.x * w.m[2][0] + moved.z * w.m[2][2];
  EXPECT_GT(ahead, 1.5f) << "metres along the bow in three seconds";
  EXPECT_GT(dot(v->root_element->velocity, w.forward()), 1) << "still gathering way";
  EXPECT_LT(above_the_sea(*v), 1);
}

}  // namespace vehicle_editor_program_tests
