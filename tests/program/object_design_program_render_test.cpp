// Design mode in the running program on the bundled island: Design -> Objects opens the Scenery
// Object Design window and switches design mode on; Add Object places the chosen model at the
// view centre, a left drag through the main window moves it along the ground, Delete Object
// removes it, and the close box ends design mode. On the island the drags move, turn and scale a
// house by the projection's measure, clicks pick buoys and a buoy of the moored submarine is
// dragged off the pier and back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "design/design_objects.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "support/program_start.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace object_design_program {

class ObjectDesignProgram : public program_start {
 protected:
  ObjectDesignProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  // Design -> Objects after a few frames: its window, null when none opened.
  gui_window* open_design_objects() {
    step(5);
    draw();
    now_ += 1000;
    choose(3, 5);
    step(1);
    return g_gui.find_child_by_callback(object_design_window_proc);
  }
};

TEST_F(ObjectDesignProgram, DesignObjectsAddsDragsAndDeletesAHouseAndTheCloseBoxEndsIt) {
  scene_proxie& w = g_scene_proxie;
  ASSERT_TRUE(w.scenery_loaded) << g_app.log_text;
  gui_window* win = open_design_objects();
  ASSERT_NE(win, nullptr) << "Design -> Objects opens the window";
  ASSERT_TRUE(win->open);
  // (The status line may already show the frame-rate warning of the loaded machine.)
  EXPECT_EQ(w.design_tool, 256);
  draw();

  // The island's house, further down the Models list than it shows.
  gui_window* files = win->find_child(style_list);
  ASSERT_NE(files, nullptr);
  files->select_list_text("house.x");
  ASSERT_STREQ(files->selected_list_text(), "house.x");
  click_button(win, "Add Object");
  step(1);
  ASSERT_EQ(w.selected_count(), 1) << g_app.log_text;
  frame* made = w.selected_objects[0];
  EXPECT_NE(made->name.find("house.x"), std::string::npos) << made->name;
  EXPECT_EQ(made->parent, g_scene.objects);
  EXPECT_EQ(w.design_tool, 7);
  const vec3 before = made->get_position();

  // A drag to the right over the view: the object follows along the ground.
  draw();
  made->camera_distance = 200;
  drag(W / 2, H / 2, 10, 0, 5);
  const vec3 after = made->get_position();
  EXPECT_GT(length(vec3{after.x - before.x, 0, after.z - before.z}), 1) << "the drag moved it";
  float ground = 0;
  w.terrain_height(after.x, after.z, ground);
  EXPECT_NEAR(after.y, w.objects_above_water ? std::max(ground, w.water_level - w.origin_y) : ground, 0.05);

  click_button(win, "Delete Object");
  EXPECT_EQ(w.selected_count(), 0);
  EXPECT_EQ(w.last_selected.get(), nullptr);

  const gui_rect* close_box = win->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  click_rect(win, *close_box);
  EXPECT_FALSE(win->open);
  EXPECT_EQ(w.design_tool, 0);
}

// Design -> Objects takes the camera out of the launch the user sits in and the cockpit panel
// away; its tabs hand over to the other design windows, and closing the last of them puts the
// camera back aboard as it was, the panel with it. The camera used to stay free after it, the
// vehicle's gauges and its own-vessel data gone.
TEST_F(ObjectDesignProgram, ClosingTheDesignWindowsPutsTheCameraBackAboard) {
  vehicle* launch = g_scene.current_vehicle;
  ASSERT_NE(launch, nullptr);
  ASSERT_EQ(g_scene.main_camera.parent, launch->view_frame) << "aboard at the start";
  const bool panel = g_app.show_panel;
  g_scene.mouse.view_heading = 0.4f;  // looking a little to one side
  gui_window* win = open_design_objects();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(g_scene.current_vehicle, nullptr) << "the camera is free for design";
  EXPECT_FALSE(g_app.show_panel);
  // A tab hands over to the Scenery Files window: still designing, still free.
  draw();
  click_button(win, "Files");
  step(2);
  gui_window* files = g_gui.find_child_by_callback(g_gui.procs.scenery_files);
  ASSERT_TRUE(files && files->open);
  EXPECT_EQ(g_scene.current_vehicle, nullptr);
  draw();
  const gui_rect* close_box = files->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  click_rect(files, *close_box);
  step(1);
  EXPECT_EQ(g_scene.current_vehicle, launch);
  EXPECT_EQ(g_scene.main_camera.parent, launch->view_frame) << "back in the cockpit";
  EXPECT_EQ(g_app.show_panel, panel);
  EXPECT_FLOAT_EQ(g_scene.mouse.view_heading, 0.4f);
}

// A new user's first object, aboard the launch at full throttle: Design -> Objects, box.x, Add
// Object. The box stands ahead of the design camera, on the water the view meets, and is drawn
// there: the picture with it and the same frame drawn without it differ round its place. The
// launch waits where the user left it while the user designs, and goes on once the user is back.
TEST_F(ObjectDesignProgram, AnAddedBoxIsDrawnAheadAndTheLaunchWaitsMeanwhile) {
  scene_proxie& w = g_scene_proxie;
  vehicle* launch = current_launch();
  ASSERT_NE(launch, nullptr);
  for (int i = 0; i < 10; ++i) key('6');  // THROTTLE UP, to full
  step(20);
  auto launch_at = [launch, &w] {
    return launch->mass_frame->get_position() + vec3{w.origin_x, w.origin_y, w.origin_z};
  };
  gui_window* win = open_design_objects();
  ASSERT_NE(win, nullptr);
  const vec3 left_at = launch_at();
  draw();
  gui_window* files = win->find_child(style_list);
  ASSERT_NE(files, nullptr);
  files->select_list_text("box.x");
  ASSERT_STREQ(files->selected_list_text(), "box.x");
  click_button(win, "Add Object");
  ASSERT_EQ(w.selected_count(), 1) << g_app.log_text;
  frame* box = w.selected_objects[0];
  step(1);

  // Ahead of the camera, on the water where the view meets it.
  const camera& cam = g_scene.main_camera;
  const vec3 at = box->get_position();
  const vec3 ahead = at - cam.get_position();
  EXPECT_GT(dot(ahead, cam.world.forward()), 0.9f * length(ahead)) << "ahead of the camera";
  EXPECT_NEAR(at.y, w.water_level - w.origin_y, 0.05f) << "on the water";

  // Its pixels: the frame drawn, then drawn again without the box.
  auto picture = [this] {
    g_scene.render();
    std::vector<std::uint32_t> px;
    int pw = 0, ph = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, pw, ph), gfx::ok);
    return px;
  };
  draw();
  const std::vector<std::uint32_t> with = picture();
  box->enabled = false;
  const std::vector<std::uint32_t> without = picture();
  box->enabled = true;
  int bx = 0, by = 0;
  ASSERT_TRUE(pixel_of(at + vec3{0, 0.5f * (box->box_min.y + box->box_max.y), 0}, bx, by)) << "in the picture";
  int changed = 0, near = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (with[static_cast<std::size_t>(y * W + x)] == without[static_cast<std::size_t>(y * W + x)]) continue;
      ++changed;
      if (std::abs(x - bx) < 40 && std::abs(y - by) < 40) ++near;
    }
  EXPECT_GT(near, 20) << "the box's pixels round " << bx << ", " << by;
  EXPECT_EQ(near, changed) << "and nothing else changed";

  // The launch held meanwhile, and on its way again once the user is back aboard.
  step(60);
  EXPECT_LT(length(launch_at() - left_at), 0.05f) << "held while the user designs";
  const gui_rect* close_box = win->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  click_rect(win, *close_box);
  step(1);
  ASSERT_EQ(g_scene.current_vehicle, launch) << "back aboard";
  const vec3 back_at = launch_at();
  step(20);
  EXPECT_GT(length(launch_at() - back_at), 1) << "under way again";
}

// ---------------------------------------------------------------- on the island

// A pixel within three of (x, y) whose pick ray meets `target` in its own ray test, as a click
// there would; false when none does.
bool aim_at(frame* target, int& x, int& y) {
  const scene_proxie& w = g_scene_proxie;
  for (int r = 0; r <= 3; ++r)
    for (int v = y - r; v <= y + r; ++v)
      for (int u = x - r; u <= x + r; ++u) {
        vec3 direction{0, 0, 1}, origin{0, 0, 0};
        w.pick_ray(direction, origin, u, v, true);
        frame* hit = nullptr;
        float distance = 1000000;
        target->hit_ray(normalize(direction), origin, hit, distance);
        if (hit == target) {
          x = u, y = v;
          return true;
        }
      }
  return false;
}

void key_event(SDL_Scancode code, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym;
  translate_event(e);
}

// The angle between two directions on the ground.
float turn_between(const vec3& a, const vec3& b) {
  return std::acos(std::clamp(dot(normalize(vec3{a.x, 0, a.z}), normalize(vec3{b.x, 0, b.z})), -1.0f, 1.0f));
}

class DesignOnTheIsland : public ObjectDesignProgram {
 protected:
  // New objects laid on the ground, under the sea too: the house then stays out of the way of the
  // buoys the clicks pick.
  void SetUp() override {
    saved_above_water_ = g_scene_proxie.objects_above_water;
    g_scene_proxie.objects_above_water = false;
    ObjectDesignProgram::SetUp();
  }
  void TearDown() override {
    reset_input_state();
    ObjectDesignProgram::TearDown();
    g_scene_proxie.objects_above_water = saved_above_water_;
  }

 private:
  bool saved_above_water_ = true;
};

// The bundled island with the design window open: a house added at the view centre follows a
// drag through the main window along the ground as far as the projection says, turns by -0.01
// a pixel and grows by 1 % a pixel; a CTRL click adds a channel buoy, and a SHIFT rectangle
// round it selects what is drawn inside. Then, with the design window closed and the docking
// panel's time kept ahead, a buoy of the moored submarine's lines picked on the pier floats when
// dragged over the water and rests on the pier again when dragged back, its line's rest length
// following.
TEST_F(DesignOnTheIsland, AHouseIsMovedTurnedAndScaledBuoysArePickedAndAMooringBuoyDragged) {
  scene_proxie& w = g_scene_proxie;
  ASSERT_TRUE(w.scenery_loaded) << g_app.log_text;
  gui_window* win = open_design_objects();
  ASSERT_TRUE(win && win->open);
  draw();  // the window laid out
  gui_window* files = win->find_child(style_list);
  ASSERT_NE(files, nullptr);
  files->select_list_text("house.x");
  click_button(win, "Add Object");
  ASSERT_EQ(w.selected_count(), 1) << g_app.log_text;
  frame* house = w.selected_objects[0];
  draw();  // the house's camera distance, the camera's matrices

  // Move: the ground displacement of 40 pixels to the right at the house's distance.
  const float distance = std::max(100.0f, house->camera_distance);
  const float sx = 2 * distance * 40 / (static_cast<float>(W) * w.camera_projection->m[0][0]);
  const vec3 right = g_scene.main_camera.world.right();
  const vec3 want{sx * right.x, 0, sx * right.z};
  const vec3 before = house->get_position();
  drag(W / 2, H / 2, 10, 0, 4);
  const vec3 moved = house->get_position() - before;
  EXPECT_NEAR(moved.x, want.x, 0.01f * length(want)) << "the test's displacement " << want.x << ", " << want.z;
  EXPECT_NEAR(moved.z, want.z, 0.01f * length(want));
  float ground = 0;
  w.terrain_height(house->get_x(), house->get_z(), ground);
  EXPECT_NEAR(house->get_y(), w.objects_above_water ? std::max(ground, w.water_level - w.origin_y) : ground, 0.05);

  // Rotate: 30 pixels turn it by 0.3 radians about the vertical.
  click_button(win, "Rotate");
  EXPECT_EQ(w.design_tool, 10);
  const vec3 facing = house->local.forward();
  drag(W / 2, H / 2, 10, 0, 3);
  EXPECT_NEAR(turn_between(facing, house->local.forward()), 0.3f, 1e-3);

  // Scale: 20 pixels in two steps grow it by 1.1 twice.
  click_button(win, "Scale");
  EXPECT_EQ(w.design_tool, 23);
  const float size = length(house->local.right());
  drag(W / 2, H / 2, 10, 0, 2);
  EXPECT_NEAR(length(house->local.right()) / size, 1.21f, 1e-3);

  // A CTRL click on the nearer channel buoy adds it to the house.
  click_button(win, "Pick objects");
  frame* buoy = nullptr;
  for (int i = 0; i < g_scene.instance_count; ++i) {
    frame* f = g_scene.instance_frames[static_cast<std::size_t>(i)];
    const int type = g_scene.instance_types[static_cast<std::size_t>(i)];
    if (!f || type < 0 || f->type != frame::type_blinker) continue;
    if (g_scene.model_names[static_cast<std::size_t>(type)].find("buoy_starboard") == std::string::npos) continue;
    buoy = f;
  }
  ASSERT_NE(buoy, nullptr) << "the island's starboard channel buoy";
  const vec3 buoy_middle = buoy->get_position() + vec3{0, 0.5f * (buoy->box_min.y + buoy->box_max.y), 0};
  look_at(buoy_middle);
  draw();
  int bx = 0, by = 0;
  ASSERT_TRUE(pixel_of(buoy_middle, bx, by));
  ASSERT_TRUE(aim_at(buoy, bx, by)) << "no pixel of the buoy near " << bx << ", " << by;
  key_event(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
  now_ += 1000;
  mouse(msg::mouse_move, 0, bx, by);
  mouse(msg::left_down, mouse_flag_left, bx, by);
  mouse(msg::left_up, 0, bx, by);
  reset_input_state();
  EXPECT_EQ(w.selected_count(), 2);
  EXPECT_TRUE(w.is_selected(house));
  EXPECT_TRUE(w.is_selected(buoy));

  // A SHIFT rectangle of 24 pixels round the buoy, from an empty selection: the buoy and only
  // what is drawn strictly inside.
  w.clear_selection();
  key_event(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  drag(bx - 12, by - 12, 6, 6, 4);
  reset_input_state();
  EXPECT_TRUE(w.is_selected(buoy));
  EXPECT_FALSE(w.is_selected(house));
  for (int i = 0; i < w.selected_count(); ++i) {
    int x = 0, y = 0;
    EXPECT_TRUE(pixel_of(w.selected_objects[i]->get_position(), x, y) && x > bx - 13 && x < bx + 13 &&
                y > by - 13 && y < by + 13)
        << w.selected_objects[i]->name << " at " << x << ", " << y;
  }

  // The close box ends design mode.
  const gui_rect* close_box = win->find_rect(kind_close_box);
  ASSERT_NE(close_box, nullptr);
  click_rect(win, *close_box);
  ASSERT_EQ(w.design_tool, 0);

  // The moored submarine, current and seen from behind; one of its buoys that lies on the pier.
  int sub = -1;
  for (int i = 0; i < g_scene.vehicle_count; ++i)
    if (g_scene.vehicles[static_cast<std::size_t>(i)] && std::string(g_scene.vehicles[static_cast<std::size_t>(i)]->name) == "submarine")
      sub = i;
  ASSERT_GE(sub, 0);
  g_scene.attach_camera_to_vehicle(sub, 1);
  step(40);
  draw();
  vehicle& v = *g_scene.vehicles[static_cast<std::size_t>(sub)];
  ASSERT_EQ(g_scene.current_vehicle, &v);
  const float water = w.water_level - w.origin_y;
  frame* marker = nullptr;
  element* line = nullptr;
  int mx = 0, my = 0;
  for (int i = 0; i < vehicle::mooring_points && !marker; ++i) {
    frame* m = v.dock_markers[i];
    if (!m || !v.dock_cables[i] || m->float_on_water || m->get_y() < water + 0.3f) continue;
    if (!pixel_of(m->get_position(), mx, my) || !aim_at(m, mx, my)) continue;
    marker = m;
    line = v.dock_cables[i];
  }
  ASSERT_NE(marker, nullptr) << "a buoy on the pier in view";
  const vec3 on_pier = marker->get_position();
  // The docking panel keeps the picking alive while it is drawn: before every message here.
  auto move = [&w](std::uint32_t message, std::uintptr_t buttons, int x, int y) {
    w.object_drag_until = w.now_ms + 200;
    mouse(message, buttons, x, y);
  };
  now_ += 1000;
  move(msg::mouse_move, 0, mx, my);
  move(msg::left_down, mouse_flag_left, mx, my);
  EXPECT_TRUE(marker->show_box) << "the press marks it";
  // Sideways off the pier until it floats (one way or the other), then back as far.
  int x = mx, way = 0, moves = 0;
  for (int dx : {10, -10}) {
    for (moves = 0; moves < 30 && !marker->float_on_water; ++moves) move(msg::mouse_move, mouse_flag_left, x += dx, my);
    if (marker->float_on_water) {
      way = dx;
      break;
    }
    for (int i = 0; i < moves; ++i) move(msg::mouse_move, mouse_flag_left, x -= dx, my);
  }
  ASSERT_NE(way, 0) << "the buoy never reached the water";
  EXPECT_NEAR(marker->get_y(), water, 1e-3);
  EXPECT_NEAR(line->cable_rest_length, length(marker->get_position() - line->position), 1e-3);
  for (int i = 0; i < moves; ++i) move(msg::mouse_move, mouse_flag_left, x -= way, my);
  move(msg::left_up, 0, x, my);
  // Back where it lay: on the pier's surface as the object height map has it there.
  EXPECT_FALSE(marker->float_on_water) << "back on the pier";
  EXPECT_NEAR(marker->get_x(), on_pier.x, 0.05);
  EXPECT_NEAR(marker->get_z(), on_pier.z, 0.05);
  float top = 0;
  w.terrain_height(on_pier.x, on_pier.z, top);
  w.sample_height_map(on_pier.x, on_pier.z, &top, nullptr);
  EXPECT_GT(top, water + 0.5f);
  EXPECT_NEAR(marker->get_y(), top, 0.05);
  EXPECT_NEAR(line->cable_rest_length, length(marker->get_position() - line->position), 1e-3);
}

}  // namespace object_design_program
