// The point editors and the equipment panels in the running program on the bundled situation:
// aboard the moored submarine the D key's docking panel shows its four lines on and "Dock None"
// frees them, its "Dock Points" opens the dock point editor; Tools -> Lights' "Master" switches
// the launch's lights; Adjust's "Adjust Box" opens the box editor; Change -> Views and Tools ->
// Parts and Sails open theirs; the T key's telescope in free camera zooms ten times and its laser
// ranges the lighthouse, naming the node it struck; a cockpit panel carrying the dock and lights
// instruments drives both.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "effects/weapon.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "panels/instrument_windows.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "support/gps_fixture.h"
#include "support/program_start.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace vehicle_panels_program_tests {

class VehiclePanelsProgram : public program_start {
 protected:
  VehiclePanelsProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  static int index_of(const char* name) {
    const scene& s = g_scene;
    for (int i = 0; i < s.vehicle_count; ++i)
      if (const vehicle* v = s.vehicles[static_cast<std::size_t>(i)]; v && std::strcmp(v->name, name) == 0) return i;
    return -1;
  }
  static bool on(const gui_window* w, const char* text) {
    for (int i = w->rect_count; i >= 1; --i)
      if (const gui_rect* r = w->rect_at(i); r && r->text && std::strcmp(r->text, text) == 0) return r->checked;
    return false;
  }
  void aboard(const char* name) {
    const int i = index_of(name);
    ASSERT_GE(i, 0) << name;
    g_scene.detach_camera(false);
    g_scene.attach_camera_to_vehicle(i, 0);
    step(2);
    ASSERT_NE(g_scene.current_vehicle, nullptr);
    ASSERT_STREQ(g_scene.current_vehicle->name, name);
  }
};

TEST_F(VehiclePanelsProgram, AboardTheMooredSubmarineTheDockDialogFreesItsLines) {
  step(5);
  aboard("submarine");
  vehicle* sub = g_scene.current_vehicle;
  ASSERT_EQ(sub->get_cable_mask(), 15) << "moored by the situation";
  key('D');
  gui_window* dock = open_window(docking_panel_window_proc);
  ASSERT_NE(dock, nullptr);
  draw();
  for (const char* line : {"Dock 1", "Dock 2", "Dock 3", "Dock 4"}) EXPECT_TRUE(on(dock, line)) << line;
  EXPECT_FALSE(on(dock, "Dock 5"));
  click_button(dock, "Dock None");
  step(2);
  EXPECT_EQ(sub->get_cable_mask(), 0);
  draw();
  EXPECT_FALSE(on(dock, "Dock 1"));
  click_button(dock, "Dock Points");
  step(2);
  gui_window* points = open_window(docking_points_window_proc);
  ASSERT_NE(points, nullptr) << "request 44";
  draw();
  EXPECT_EQ(points->find_child(style_list)->count_list_lines(), 14);
}

TEST_F(VehiclePanelsProgram, ToolsLightsMasterSwitchesTheLaunchsLights) {
  step(5);
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr);
  ASSERT_STREQ(launch->name, "launch");
  draw();
  now_ += 1000;
  choose(2, 10);  // Tools -> Lights
  step(1);
  gui_window* lights = open_window(lights_panel_window_proc);
  ASSERT_NE(lights, nullptr);
  draw();
  const bool before = launch->cockpit_light != 0;
  click_button(lights, "Master");
  step(1);
  EXPECT_EQ(launch->cockpit_light != 0, !before);
  for (int g = 128; g <= 132; ++g) EXPECT_EQ(launch->light_on[g] != 0, !before) << g;
  draw();
  EXPECT_EQ(on(lights, "Cabin Light"), !before);
}

TEST_F(VehiclePanelsProgram, TheMenusAndAdjustOpenTheEditorsAndPanels) {
  step(5);
  ASSERT_NE(g_scene.current_vehicle, nullptr);
  const struct {
    int menu, entry;
    gui_window_proc proc;
  } entries[] = {{1, 4, vehicle_views_window_proc},
                 {2, 7, vehicle_parts_window_proc},
                 {2, 8, sails_panel_window_proc}};
  for (const auto& e : entries) {
    draw();
    now_ += 1000;
    choose(e.menu, e.entry);
    step(1);
    EXPECT_NE(open_window(e.proc), nullptr) << e.menu << " " << e.entry;
    draw();
    if (e.proc == vehicle_views_window_proc) {
      EXPECT_TRUE(g_vehicle_draw_steps.views_window_open) << "the views editor's marks";
    }
    // Out of the way of the next menu.
    g_gui.close_child(e.proc);
  }
  // Adjust Vehicles' "Adjust Box" (request 27).
  g_draw_2d.g_gui_request = 24;
  step(1);
  gui_window* adjust = open_window(adjust_vehicles_window_proc);
  ASSERT_NE(adjust, nullptr);
  draw();
  click_button(adjust, "Adjust Box");
  step(2);
  gui_window* box = open_window(bounding_box_window_proc);
  ASSERT_NE(box, nullptr);
  draw();
  const gui_rect* title = box->find_rect(kind_title_bar);
  EXPECT_STREQ(title->text, "Bounding Box - launch");
}

// The docking panel (over the whole screen) switches an animation while Tools -> Parts is open,
// and again while it is closed: the list names its state each time, open or shown again from the
// menu.
TEST_F(VehiclePanelsProgram, ThePartsListNamesWhatTheDockingPanelSwitched) {
  step(5);
  vehicle* launch = current_launch();
  ASSERT_NE(launch, nullptr);
  ASSERT_EQ(launch->animation_on[4], 0);
  draw();
  now_ += 1000;
  choose(2, 7);  // Tools -> Parts
  step(1);
  gui_window* parts = open_window(vehicle_parts_window_proc);
  ASSERT_NE(parts, nullptr);
  const gui_window* list = parts->find_child(style_list);
  ASSERT_NE(list, nullptr);
  auto anim_4 = [list] {
    int n = 0;
    for (int i = 1; i <= list->rect_count; ++i)
      if (const gui_rect* r = list->rect_at(i); r && r->kind == kind_list_line && n++ == 11)
        return std::string(r->text ? r->text : "");
    return std::string();
  };
  EXPECT_EQ(anim_4(), "Anim 4 Off");
  // The docking panel's Anim 4, the panel opened and closed with D.
  auto switch_anim_4 = [&] {
    key('D');
    gui_window* dock = open_window(docking_panel_window_proc);
    ASSERT_NE(dock, nullptr);
    draw();
    click_button(dock, "Anim 4");
    step(1);
    key('D');
    ASSERT_EQ(open_window(docking_panel_window_proc), nullptr);
    step(1);
  };
  switch_anim_4();
  ASSERT_EQ(launch->animation_on[4], 1);
  EXPECT_EQ(anim_4(), "Anim 4 On") << "open while it was switched";
  draw();
  const gui_rect* close_box = parts->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  click_rect(parts, *close_box);
  step(1);
  ASSERT_EQ(open_window(vehicle_parts_window_proc), nullptr);
  switch_anim_4();
  ASSERT_EQ(launch->animation_on[4], 0);
  draw();
  now_ += 1000;
  choose(2, 7);
  ASSERT_EQ(open_window(vehicle_parts_window_proc), parts) << "the same window, shown again";
  EXPECT_EQ(anim_4(), "Anim 4 Off") << "shown again after it was switched";
}

TEST_F(VehiclePanelsProgram, TheTelescopeInFreeCameraZoomsAndFiresItsLaser) {
  step(5);
  frame* lighthouse = nullptr;
  for (frame* group : {g_scene.objects, g_scene.anchors, g_scene.transps, g_scene.managed})
    if (group && !lighthouse) lighthouse = group->find_by_name("lighthouse");
  ASSERT_NE(lighthouse, nullptr);
  g_scene.detach_camera(false);
  step(1);
  ASSERT_EQ(g_scene.current_vehicle, nullptr);
  // The camera a few hundred metres off, looking at the lighthouse's middle. The world moves
  // under the camera by whole cells, so the middle is read again after every step.
  camera& cam = g_scene.main_camera;
  auto middle = [lighthouse] { return lighthouse->get_position() + vec3{0, 8, 0}; };
  const vec3 start = middle() - vec3{300, 0, 0};
  cam.set_position(start.x, start.y, start.z);
  step(1);
  look_at(middle());
  // The keys turn the view in steps of 0.1 rad, 30 m at this range: the camera is moved onto
  // the line of sight through the tower's middle, so that the laser, a metre above the eye and
  // along the view, strikes it.
  const vec3 eye = middle() - normalize(cam.world.forward()) * 300.0f;
  cam.set_position(eye.x, eye.y, eye.z);
  step(1);
  key('T');
  gui_window* scope = open_window(telescope_window_proc);
  ASSERT_NE(scope, nullptr);
  draw();
  const gui_rect* knob = scope->find_rect(kind_knob);
  ASSERT_NE(knob, nullptr);
  drag_point_to(scope, 0.5f * (knob->x1 + knob->x2), 0.5f * (knob->y1 + knob->y2), knob->x2 + 0.5f, knob->y2 + 0.5f);
  step(1);
  EXPECT_NEAR(cam.fov_value / cam.fov, 10, 0.01f);
  EXPECT_STREQ(scope->find_rect(kind_knob)->text, "X 10.0");
  click_button(scope, "Laser");
  step(30);
  const weapon* laser = telescope::laser();
  ASSERT_NE(laser, nullptr);
  EXPECT_TRUE(laser->lasing);
  // The readout ranges the tower and names the node of it that the beam struck.
  overlay_record drawn;
  draw();
  const drawn_text* range = nullptr;
  for (const drawn_text& t : drawn.texts)
    if (t.text.starts_with("RANGE = ")) range = &t;
  ASSERT_NE(range, nullptr) << "the range readout";
  float metres = 0;
  ASSERT_EQ(std::sscanf(range->text.c_str(), "RANGE = %f", &metres), 1) << range->text;
  EXPECT_GT(metres, 280) << range->text;
  EXPECT_LT(metres, 300) << range->text;
  const std::size_t at = range->text.find(" - Hit = "), end = range->text.rfind(" - ");
  ASSERT_NE(at, std::string::npos) << range->text;
  ASSERT_GT(end, at) << range->text;
  const std::string hit = range->text.substr(at + 9, end - at - 9);
  ASSERT_FALSE(hit.empty()) << range->text;
  EXPECT_EQ(hit.find('\\'), std::string::npos) << "the name without its folders";
  EXPECT_NE(lighthouse->find_by_name(hit.c_str()), nullptr) << hit << " is a node of the lighthouse";
  key('T');
  step(1);
  EXPECT_FLOAT_EQ(cam.fov, cam.fov_value);
}

TEST_F(VehiclePanelsProgram, TheCockpitsDockAndLightsInstrumentsAreThePanels) {
  step(5);
  aboard("submarine");
  vehicle* sub = g_scene.current_vehicle;
  ASSERT_TRUE(g_instrument_window_callbacks.of_type);
  const gui_window_proc dock_proc = g_instrument_window_callbacks.of_type(208, true);
  const gui_window_proc lights_proc = g_instrument_window_callbacks.of_type(210, true);
  EXPECT_EQ(dock_proc, docking_panel_window_proc);
  EXPECT_EQ(lights_proc, lights_panel_window_proc);
  // Made as the panel makes its instrument windows: parentless, then clicked on its own.
  auto click = [](gui_window& w, const char* text) {
    for (int i = 1; i <= w.rect_count; ++i)
      if (gui_rect* r = w.rect_at(i); r->text && std::strcmp(r->text, text) == 0) {
        if (r->toggle) r->checked = !r->checked;
        w.set_current_rect(r);
        w.send(gui_event::released);
        return;
      }
    ADD_FAILURE() << text;
  };
  auto dock = std::make_unique<gui_window>();
  dock->set_callback(dock_proc);
  dock->send(gui_event::custom_draw);
  click(*dock, "Dock None");
  step(1);
  EXPECT_EQ(sub->get_cable_mask(), 0);
  click(*dock, "Dock All");
  step(1);
  EXPECT_EQ(sub->get_cable_mask(), 15);
  auto lights = std::make_unique<gui_window>();
  lights->set_callback(lights_proc);
  lights->send(gui_event::custom_draw);
  const bool before = sub->cockpit_light != 0;
  click(*lights, "Master");
  EXPECT_EQ(sub->cockpit_light != 0, !before);
  dock.reset();
  lights.reset();
  step(2);
}

}  // namespace vehicle_panels_program_tests
