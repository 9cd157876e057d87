#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/input_manager.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/shell/status_line.h"
#include "gui/draw_2d.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/app_fixture.h"
#include "support/fake_joystick.h"
#include "support/temp_tree.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

// The program's own links: window messages reach the program's scene, its mouse and its commands.
class InputWiring : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    saved_services_ = g_scene.mouse.services;
    saved_wireframe_ = g_app.wireframe;
    g_input_manager.init_keyboard_actions();
  }
  void TearDown() override {
    g_scene.mouse.services = saved_services_;
    g_app.wireframe = saved_wireframe_;
    reset_input_state();
    null_window_test::TearDown();
  }

  mouse::service_hooks saved_services_;
  bool saved_wireframe_ = false;
};

TEST_F(InputWiring, ExtraWindowMessagesReachTheMouseWithTheirOriginFlag) {
  std::vector<std::string> seen;
  g_scene.mouse.services.button_down = [&](int x, int y) {
    seen.push_back("down " + std::to_string(x) + "," + std::to_string(y) + (g_app.from_map_window ? " map" : ""));
  };
  g_scene.mouse.services.button_up = [&] { seen.push_back(g_app.from_radar_window ? "up radar" : "up"); };
  external_map_wnd_proc(nullptr, msg::left_down, 1, (20 << 16) | 10);
  EXPECT_FALSE(g_app.from_map_window);
  external_radar_wnd_proc(nullptr, msg::left_up, 0, (20 << 16) | 10);
  EXPECT_FALSE(g_app.from_radar_window);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 10,20 map", "up radar"}));
}

TEST_F(InputWiring, AMainWindowKeyRunsTheProgramSceneCommand) {
  shift_key(true);
  const bool before = g_app.wireframe;
  main_wnd_proc(nullptr, msg::key_down, 'W', 0);
  EXPECT_NE(g_app.wireframe, before);
}

// The program's scene drives its vehicles from the main window's keys: Tab takes the camera into
// the next vehicle's cockpit, Shift+Up opens the current vehicle's throttle.
TEST_F(InputWiring, TabAndShiftUpReachTheProgramScenesVehicles) {
  const scene::vehicle_module_links saved_links = g_scene.vehicle_links;
  g_scene.vehicle_links.load = [](vehicle& v, const char* folder, int) {
    std::snprintf(v.name, sizeof v.name, "%s", folder);
    v.type = vehicle_type::boat;
    v.has_engine = 1;
    v.throttle = 0.5f;
    give_frames(v);
    return true;
  };
  ASSERT_TRUE(g_scene.add_vehicle("launch"));
  ASSERT_TRUE(g_scene.add_vehicle("sloop"));
  g_scene.attach_camera_to_vehicle(0, 0);
  main_wnd_proc(nullptr, msg::key_down, 9, 0);  // Tab
  ASSERT_NE(g_scene.current_vehicle, nullptr);
  EXPECT_STREQ(g_scene.current_vehicle->name, "sloop");
  EXPECT_EQ(g_scene.main_camera.parent, g_scene.current_vehicle->view_frame);
  shift_key(true);
  main_wnd_proc(nullptr, msg::key_down, 38, 0);  // Shift+Up
  shift_key(false);
  EXPECT_GT(g_scene.current_vehicle->throttle, 0.5f);
  g_scene.remove_all_vehicles();
  g_scene.main_camera.detach();
  g_scene.vehicle_links = saved_links;
}

// Shift+Up held on past full throttle says "Throttle 100%" at every repeat, and a loaded
// machine says "Slow frames" again and again: the message log takes a text that equals its newest
// line once, counting the repeats on that line, so the console keeps one line where it filled ten.
TEST_F(InputWiring, ARepeatedMessageIsOneLineOfTheLogWithItsCount) {
  const scene::vehicle_module_links saved_links = g_scene.vehicle_links;
  const bool saved_verbose = g_app.use_verbose;
  g_scene.vehicle_links.load = [](vehicle& v, const char* folder, int) {
    std::snprintf(v.name, sizeof v.name, "%s", folder);
    v.type = vehicle_type::land;
    v.has_engine = 1;
    give_frames(v);
    return true;
  };
  ASSERT_TRUE(g_scene.add_vehicle("car"));
  g_scene.attach_camera_to_vehicle(0, 0);
  g_app.use_verbose = true;  // the status texts go to the log and its console
  scene_proxie& w = g_scene_proxie;
  w.clear_messages();
  std::vector<std::string> said;
  shift_key(true);
  for (int i = 0; i < 30; ++i) {
    main_wnd_proc(nullptr, msg::key_down, 38, 0);  // Shift+Up
    said.push_back(w.status_text);
    draw_status_line(g_scene, w, g_draw_2d, g_status_line);
  }
  shift_key(false);
  // The log as it should stand: each run of equal texts one line, its count on it past the first.
  std::vector<std::string> runs;
  int repeats = 0;
  for (std::size_t i = 0; i < said.size(); ++i) {
    if (i > 0 && said[i] == said[i - 1]) {
      runs.back() = said[i] + " (x" + std::to_string(++repeats) + ")";
    } else {
      runs.push_back(said[i]);
      repeats = 1;
    }
  }
  ASSERT_GT(repeats, 5) << "the lever stayed at full for the later presses";
  ASSERT_EQ(w.message_count, static_cast<int>(runs.size()));
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(w.message_log[runs.size() - 1 - i], runs[i]) << i;
  EXPECT_EQ(runs.back(), "Throttle 100% (x" + std::to_string(repeats) + ")");
  // Another text between two equal ones: each is a line of its own.
  for (const char* t : {"Slow frames", "Simulation is paused", "Slow frames"}) w.push_message(t);
  EXPECT_STREQ(w.message_log[0], "Slow frames");
  EXPECT_STREQ(w.message_log[2], "Slow frames");
  g_scene.remove_all_vehicles();
  g_scene.main_camera.detach();
  g_scene.vehicle_links = saved_links;
  g_app.use_verbose = saved_verbose;
  w.clear_messages();
}

// The panel key in free camera shows the program scene's compass panel, made by the panel module
// from its files, and the frame update's instrument step turns its card with the camera.
TEST_F(InputWiring, ThePanelKeyShowsTheCompassPanelWhoseCardTurnsWithTheCamera) {
  temp_tree tree;
  tree.file("panels/compass.cfg", "compass [panel_name] 1 [panel_scale] 0.8 [panel_z] 0 [panel_gama]\n");
  tree.file("panels/compass/panel.cfg", "1 [scale] 1 [instruments] hcomp [name] 0 [xpos]\n");
  tree.file("instruments/hcomp/instrument.cfg", "1 n 0 x 0 y 0 z 1 s 0 a 6.2832 b 0 c 6.2832 d\n");
  const bool saved_show = g_app.show_panel;
  const std::int32_t saved_now = g_scene_proxie.now_ms;
  g_scene.release_cockpit_panel();
  g_scene.last_panel_file.clear();
  g_app.show_panel = false;
  ASSERT_EQ(g_scene.current_vehicle, nullptr);
  main_wnd_proc(nullptr, msg::key_down, 'P', 0);
  EXPECT_TRUE(g_app.show_panel);
  ASSERT_NE(g_scene.cockpit_panel, nullptr);
  EXPECT_EQ(g_scene.last_panel_file, "panels\\compass.cfg");
  ASSERT_EQ(g_scene.cockpit_panel->instrument_count, 1);
  const needle& card = *g_scene.cockpit_panel->instruments[0]->needles[0];
  for (float heading : {0.7f, -2.0f}) {
    g_scene.main_camera.set_orientation(heading, 0, 0);
    g_scene.main_camera.update_world();
    g_scene_proxie.now_ms += 40;
    g_scene.update_free_camera_instruments();
    EXPECT_NEAR(card.value, heading, 1e-5f);
  }
  main_wnd_proc(nullptr, msg::key_down, 'P', 0);
  EXPECT_FALSE(g_app.show_panel);
  g_scene.release_cockpit_panel();
  g_scene.last_panel_file.clear();
  g_scene.main_camera.reset_transform();
  g_app.show_panel = saved_show;
  g_scene_proxie.now_ms = saved_now;
}

// The vehicle keys of the main window reach the program's current vehicle: Shift+Up opens the
// throttle, Left turns the helm, Shift+Tab (the Shift query of the running program) moves the eye
// to the next view point; without a current vehicle the keys do nothing.
TEST_F(InputWiring, TheVehicleKeysDriveTheProgramsCurrentVehicle) {
  const std::string saved_status = g_scene_proxie.status_text;
  vehicle v;
  std::snprintf(v.name, sizeof v.name, "%s", "launch");
  give_frames(v);
  v.type = vehicle_type::boat;
  v.throttle = v.throttle1 = v.throttle2 = 0.5f;
  v.view_count = 2;
  v.views[1] = {0, 2, 1};

  main_wnd_proc(nullptr, msg::key_down, vk::left, 0);  // no vehicle yet
  g_scene.vehicles[0] = &v;
  g_scene.vehicle_count = 1;
  g_scene.current_vehicle = &v;

  shift_key(true);
  main_wnd_proc(nullptr, msg::key_down, vk::up, 0);
  EXPECT_FLOAT_EQ(v.throttle, 0.55f);
  EXPECT_FLOAT_EQ(v.throttle1, 0.55f);
  EXPECT_EQ(v.selected_control, 2);
  EXPECT_EQ(g_scene_proxie.status_text, "Throttle 55%");
  main_wnd_proc(nullptr, msg::key_down, vk::tab, 0);
  EXPECT_EQ(v.current_view, 1);
  EXPECT_FLOAT_EQ(v.view_frame->get_local_y(), 2);

  shift_key(false);
  main_wnd_proc(nullptr, msg::key_down, vk::left, 0);
  main_wnd_proc(nullptr, msg::key_down, vk::left, 0);
  EXPECT_FLOAT_EQ(v.stick_x, -0.1f);
  EXPECT_EQ(v.selected_control, 1);

  g_scene.current_vehicle = nullptr;
  g_scene.vehicles[0] = nullptr;
  g_scene.vehicle_count = 0;
  g_scene_proxie.status_text = saved_status;
}

}  // namespace

namespace {

// Scripted window messages through the main window procedure, one loop turn each (the message,
// then one frame of the program's scene) on a clock the test moves.
class InputEndToEnd : public null_window_test {
 protected:
  void SetUp() override {
    null_window_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_app_ = {g_app.in_menu, g_app.paused, g_app.use_joystick, g_app.auto_save, g_app.use_scenery_scan,
                  g_app.hide_mouse, g_app.wireframe, g_app.below_high_alt, g_app.below_objects_alt};
    saved_clock_ = w.clock_source;
    saved_mode_ = w.status_mode;
    saved_steps_ = g_scene.frame_steps;
    saved_now_ = w.now_ms;
    // The frames turn the program's camera: its matrices, which the world context points into,
    // are the next tests' view.
    for (std::size_t i = 0; i < camera_matrices().size(); ++i)
      if (mat4* m = camera_matrices()[i]) saved_matrices_[i] = *m;
    g_app.in_menu = g_app.paused = g_app.use_joystick = g_app.auto_save = false;
    g_app.use_scenery_scan = g_app.hide_mouse = g_app.wireframe = false;
    g_scene.frame_steps = {};
    // The clock goes on from where an earlier test of this process left the world's last tick:
    // a first tick behind it would read as a backwards step.
    now_ = w.last_tick + 1000;
    w.clock_source = [this] { return now_; };
    w.status_mode = 1;
    g_input_manager.init_keyboard_actions();

    camera& c = g_scene.main_camera;
    saved_fov_ = {c.fov, c.fov_value};
    c.make_active();
    c.reset_transform();
    c.set_position(0, 100, 0);
    c.rate_x = c.rate_y = c.rate_z = 0;
    c.look_pitch = c.look_heading = 0;
    c.fov = c.fov_value = 0.785f;
    g_scene.mouse.view_pitch = g_scene.mouse.view_heading = 0;
    g_app.below_high_alt = w.high_alt > 100;
    g_app.below_objects_alt = w.max_objects_alt > 100;

    register_window_class("e2e", main_wnd_proc, 0);
    window_ = create_window("e2e", "e2e", style_overlapped_window, 0, 0, 640, 480);
    hooks_.frame_move = [] { g_scene.frame_move(); };
    hooks_.render = [] {};
    hooks_.apply_pending_device_reset = [] { return true; };
    hooks_.sleep = [](int) { post_quit_message(0); };
    turn();  // a first frame starts the clock
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    std::tie(g_app.in_menu, g_app.paused, g_app.use_joystick, g_app.auto_save, g_app.use_scenery_scan,
             g_app.hide_mouse, g_app.wireframe, g_app.below_high_alt, g_app.below_objects_alt) = saved_app_;
    w.clock_source = saved_clock_;
    w.status_mode = saved_mode_;
    g_scene.frame_steps = saved_steps_;
    w.now_ms = saved_now_;
    camera& c = g_scene.main_camera;
    c.reset_transform();
    c.rate_x = c.rate_y = c.rate_z = 0;
    c.look_pitch = c.look_heading = 0;
    std::tie(c.fov, c.fov_value) = saved_fov_;
    g_scene.mouse.view_pitch = g_scene.mouse.view_heading = 0;
    g_scene.mouse.buttons = 0;
    reset_input_state();
    for (std::size_t i = 0; i < camera_matrices().size(); ++i)
      if (mat4* m = camera_matrices()[i]) *m = saved_matrices_[i];
    null_window_test::TearDown();
  }

  static std::array<mat4*, 9> camera_matrices() {
    const scene_proxie& w = g_scene_proxie;
    return {w.camera_view, w.camera_projection, w.camera_projection_near, w.camera_projection_far, w.camera_world,
            w.camera_rotation, w.camera_pitch_matrix, w.camera_heading_matrix, w.camera_orientation};
  }

  // One message, then one frame 20 ms later.
  void turn(std::uint32_t id = 0, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
    if (id) post_message(window_, id, wparam, lparam);
    now_ += 20;
    run_message_loop(hooks_);
  }
  static void hold(SDL_Scancode sc, SDL_Keycode sym) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    translate_event(e);
  }

  std::int32_t now_ = 1000;
  wnd window_ = nullptr;
  loop_hooks hooks_;

 private:
  std::tuple<bool, bool, bool, bool, bool, bool, bool, bool, bool> saved_app_;
  std::function<std::int32_t()> saved_clock_;
  int saved_mode_ = 1;
  scene::frame_move_steps saved_steps_;
  std::tuple<float, float> saved_fov_;
  std::int32_t saved_now_ = 0;
  std::array<mat4, 9> saved_matrices_{};
};

TEST_F(InputEndToEnd, KeysTheMouseAndTheWheelMoveTurnAndSwitch) {
  camera& c = g_scene.main_camera;
  ::mouse& m = g_scene.mouse;

  // Home: forwards at 20 m per simulated second, the rate easing by a tenth each frame.
  const float step = 20 * g_scene_proxie.sim_seconds;
  ASSERT_GT(step, 0);
  turn(msg::key_down, vk::home, 0);
  EXPECT_NEAR(c.get_z(), 0.9f * step, 1e-4f);
  EXPECT_NEAR(c.get_x(), 0, 1e-4f);
  EXPECT_NEAR(c.get_y(), 100, 1e-3f);

  // Numeric pad 4: the view pans left; the camera turns a quarter of the way each frame.
  turn(msg::key_down, vk::numpad0 + 4, 0);
  EXPECT_FLOAT_EQ(m.view_heading, 0.1f);
  EXPECT_NEAR(c.look_heading, 0.025f, 1e-5f);
  EXPECT_NEAR(c.get_z(), (0.9f + 0.81f) * step, 1e-3f);

  // A right-button drag 100 pixels to the right turns the view by 0.005 x fov per pixel.
  turn(msg::right_down, mouse_flag_right, (100 << 16) | 100);
  turn(msg::mouse_move, mouse_flag_right, (100 << 16) | 200);
  turn(msg::right_up, 0, (100 << 16) | 200);
  const float dragged = 0.1f + 0.005f * 0.785f * 100;
  EXPECT_NEAR(m.view_heading, dragged, 1e-5f);
  float look = 0.025f;
  for (int i = 0; i < 3; ++i) look += 0.25f * ((i == 0 ? 0.1f : dragged) - look);
  EXPECT_NEAR(c.look_heading, look, 1e-4f);
  EXPECT_NEAR(c.get_heading(), -c.look_heading, 1e-4f);
  EXPECT_FLOAT_EQ(c.look_pitch, 0);

  // The wheel without modifiers zooms the free camera.
  turn(msg::mouse_wheel, std::uintptr_t{120} << 16, 0);
  EXPECT_NEAR(c.fov, 0.785f - 0.06f, 1e-5f);

  // Shift+W: wireframe; Control+W: the status line's next mode.
  hold(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  turn(msg::key_down, 'W', 0);
  EXPECT_TRUE(g_app.wireframe);
  EXPECT_EQ(g_scene_proxie.status_mode, 1);
  reset_input_state();
  hold(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
  turn(msg::key_down, 'W', 0);
  EXPECT_TRUE(g_app.wireframe);
  EXPECT_EQ(g_scene_proxie.status_mode, 2);
}

// A joystick of the test's own in the program's first slot, its first button bound to the world's
// "SHOW GPS" action and its hat turning the view; the slot as it was afterwards.
class joystick_in_hand {
 public:
  joystick_in_hand() {
    input_manager& im = g_input_manager;
    saved_device_ = std::move(im.devices[0]);
    saved_ = {im.joystick_count, im.acquired, im.joystick_live, im.usable_axes[0], im.last_button_time};
    std::memcpy(saved_buttons_, im.button_assign, sizeof saved_buttons_);
    auto d = std::make_unique<fake_joystick>("Fake Stick");
    stick = d.get();
    im.devices[0] = std::move(d);
    im.joystick_count = 1;
    im.usable_axes[0] = 0x100;  // the hat turns the view
    std::memset(im.button_assign, 0, sizeof im.button_assign);
    im.button_assign[show_gps] = 1;  // joystick 1, button 1, and no other action
    im.joystick_live = true;  // as after its first move
    im.last_button_time = g_scene_proxie.now_ms - 10000;  // no press for a while
    im.acquire_joysticks(true);
    release();
  }
  ~joystick_in_hand() {
    input_manager& im = g_input_manager;
    im.devices[0] = std::move(saved_device_);
    std::tie(im.joystick_count, im.acquired, im.joystick_live, im.usable_axes[0], im.last_button_time) = saved_;
    std::memcpy(im.button_assign, saved_buttons_, sizeof saved_buttons_);
    if (gui_window* gps = g_gui.find_child_by_callback(g_scene.windows.gps)) gps->close();
  }
  joystick_in_hand(const joystick_in_hand&) = delete;
  joystick_in_hand& operator=(const joystick_in_hand&) = delete;
  // The button pressed and the hat pushed east.
  void push() {
    stick->state.buttons[0] = 1;
    stick->state.hats[0] = 9000;
  }
  void release() {
    stick->state.buttons[0] = 0;
    stick->state.hats[0] = 0xFFFFFFFF;  // centred
  }

  static constexpr int show_gps = 8;
  fake_joystick* stick = nullptr;

 private:
  std::unique_ptr<platform::joystick_device> saved_device_;
  std::tuple<std::int32_t, bool, bool, std::uint16_t, std::int32_t> saved_;
  std::uint16_t saved_buttons_[input_manager::max_button_actions] = {};
};

// The window behind a question, counting the wheel's turns it hears.
int wheel_turns_heard = 0;
void wheel_counting_proc(gui_window*, int event) {
  if (event == gui_event::wheel_up || event == gui_event::wheel_down) ++wheel_turns_heard;
}

// A question waiting for its answer takes the mouse, the wheel and the joystick as well as the
// keys: behind a message a right drag turns no view, the wheel reaches no window and a joystick's
// button and hat act on nothing. Once it is answered, each acts again. (A right drag behind a
// message box turned the view, the wheel reached the windows behind it and the joystick's buttons
// opened windows.)
TEST_F(InputEndToEnd, WhileAQuestionWaitsTheMouseTheWheelAndTheJoystickActOnNothingBehindIt) {
  ::mouse& m = g_scene.mouse;
  camera& c = g_scene.main_camera;
  joystick_in_hand hand;
  // The root as a running situation leaves it, with a window behind the question.
  struct root_as_running {
    std::int32_t style = g_gui.style;
    bool open = g_gui.open;
    root_as_running() {
      g_gui.style = style_panel;
      g_gui.open = true;
      g_gui.open_child(wheel_counting_proc, 0);
    }
    ~root_as_running() {
      for (gui_window_proc p : {wheel_counting_proc, message_box_window_proc}) g_gui.close_child(p);
      g_gui.style = style;
      g_gui.open = open;
    }
  } root;
  wheel_turns_heard = 0;
  const auto gps_open = [] {
    const gui_window* w = g_gui.find_child_by_callback(g_scene.windows.gps);
    return w && w->open;
  };
  // Each way in once: a right drag of 100 pixels, a turn of the wheel, the button and the hat.
  const auto work_everything = [&] {
    turn(msg::right_down, mouse_flag_right, (100 << 16) | 100);
    turn(msg::mouse_move, mouse_flag_right, (100 << 16) | 200);
    turn(msg::right_up, 0, (100 << 16) | 200);
    turn(msg::mouse_wheel, std::uintptr_t{120} << 16, (100 << 16) | 200);
    hand.push();
    turn();
    hand.release();
    turn();
  };

  g_gui.message_box(nullptr, "Notice", "Something happened", 1, 0, nullptr);
  ASSERT_NE(g_gui.waiting_question(), nullptr);
  work_everything();
  EXPECT_NE(g_gui.waiting_question(), nullptr) << "still waiting";
  EXPECT_FLOAT_EQ(m.view_heading, 0) << "the drag or the hat turned the view";
  EXPECT_FLOAT_EQ(c.look_heading, 0);
  EXPECT_EQ(wheel_turns_heard, 0) << "the wheel reached the window behind";
  EXPECT_FLOAT_EQ(c.fov, 0.785f) << "the wheel zoomed";
  EXPECT_FALSE(gps_open()) << "the joystick's button opened the GPS";

  turn(msg::key_down, 13, 0);  // Enter answers it
  ASSERT_EQ(g_gui.waiting_question(), nullptr);
  work_everything();
  EXPECT_GT(m.view_heading, 0.3f) << "the drag turns the view again";
  EXPECT_EQ(wheel_turns_heard, 1);
  EXPECT_TRUE(gps_open());
}

}  // namespace
