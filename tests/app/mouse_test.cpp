/*
 * Sends window messages straight to a mouse object and checks the view angles, pan, hide time,
 * double-click flag and service calls that result. The fixture lends the shared g_scene_proxie
 * three floats of its own as the camera and sets its clock with each message, so time and field of
 * view are under the test's control. The service callbacks append text to calls, which lets a test
 * compare order and coordinates at once.
 */
#include "app/mouse.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "app/d3d_app.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace {

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_now = g_scene_proxie.now_ms;
    g_scene_proxie.camera_fov = &fov;
    g_scene_proxie.camera_look_pitch = &look_pitch;
    g_scene_proxie.camera_look_heading = &look_heading;
    fresh();
  }
  void TearDown() override {
    m.reset();
    g_scene_proxie.now_ms = saved_now;
    g_scene_proxie.camera_fov = g_scene_proxie.camera_look_pitch = g_scene_proxie.camera_look_heading = nullptr;
    g_app.windowed = true;
    reset_input_state();
  }
  // The old mouse goes first: its destructor clears the pointers it published in g_scene_proxie,
  // and a new one built before that could lose its own.
  void fresh() {
    m.reset();
    m = std::make_unique<mouse>();
    m->services.move = [this](int x, int y) { calls.push_back("move " + xy(x, y)); };
    m->services.button_down = [this](int x, int y) { calls.push_back("down " + xy(x, y)); };
    m->services.button_up = [this] { calls.push_back("up"); };
  }
  static std::string xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

  void send(std::uint32_t id, std::uintptr_t flags, int x, int y, int now) {
    // The clock is set first because the handler takes the time of the message from it.
    g_scene_proxie.now_ms = now;
    m->handle_message(nullptr, id, flags, make_lparam(x, y));
  }

  // A right-button drag from (200, 100) by (dx, dy) pixels.
  void right_drag(int dx, int dy) {
    send(msg::mouse_move, 0, 200, 100, 0);
    send(msg::right_down, mouse_flag_right, 200, 100, 1000);
    send(msg::mouse_move, mouse_flag_right, 200 + dx, 100 + dy, 1010);
  }

  int saved_now = 0;
  float fov = 1.0f, look_pitch = 0, look_heading = 0;
  std::unique_ptr<mouse> m;
  std::vector<std::string> calls;
};

TEST_F(Mouse, RightDragTurnsLessWhenZoomedIn) {
  // Across, a pixel is worth 0.005 times the field of view: 100 pixels at 0.5 give 0.25. Down, at
  // a field of view of 1, it is worth half that: 100 pixels give 0.25.
  struct row {
    float fov;
    int dx, dy;
    float heading, pitch;
  } rows[] = {{1.0f, 100, 0, 0.5f, 0}, {0.5f, 100, 0, 0.25f, 0}, {1.0f, -40, 0, -0.2f, 0}, {1.0f, 0, 100, 0, 0.25f}};
  for (const row& r : rows) {
    fresh();
    fov = r.fov;
    right_drag(r.dx, r.dy);
    EXPECT_NEAR(m->view_heading, r.heading, 1e-6f) << r.fov << " " << r.dx;
    EXPECT_NEAR(m->view_pitch, r.pitch, 1e-6f) << r.fov << " " << r.dy;
    EXPECT_EQ(m->drag_dx, static_cast<float>(r.dx));
    EXPECT_EQ(m->hide_time, 1010 + 3000);
  }
}

TEST_F(Mouse, DragStartsFromTheViewAtThePress) {
  // The press stores 0.3 as the start and the drag adds 100 x 0.005 to it.
  m->view_heading = 0.3f;
  right_drag(100, 0);
  EXPECT_NEAR(m->view_heading, 0.8f, 1e-6f);
  EXPECT_EQ(calls, (std::vector<std::string>{"move 200,100", "down 200,100", "move 300,100"}));
  send(msg::right_up, 0, 300, 100, 1020);
  EXPECT_EQ(m->buttons, 0u);
  EXPECT_EQ(calls.back(), "up");
}

TEST_F(Mouse, LeftDragPansAndTheReleaseClearsIt) {
  send(msg::left_down, mouse_flag_left, 10, 10, 1000);
  send(msg::mouse_move, mouse_flag_left, 60, 30, 1010);
  // 50 pixels right and 20 down at 0.002 each, with the vertical sign turned round.
  EXPECT_NEAR(m->pan_x, 0.1f, 1e-6f);
  EXPECT_NEAR(m->pan_y, -0.04f, 1e-6f);
  EXPECT_EQ(m->view_heading, 0.0f);
  send(msg::left_up, 0, 60, 30, 1020);
  EXPECT_EQ(m->pan_x, 0.0f);
  EXPECT_EQ(m->pan_y, 0.0f);
  // The release also makes its own position the start of the next drag.
  EXPECT_EQ(m->drag_x, 60);
  EXPECT_EQ(m->drag_y, 30);
}

TEST_F(Mouse, MoveWithoutButtonsRestartsTheDrag) {
  m->view_pitch = 0.2f;
  send(msg::mouse_move, 0, 50, 60, 0);
  EXPECT_EQ(m->drag_x, 50);
  EXPECT_EQ(m->drag_y, 60);
  EXPECT_EQ(m->start_pitch, 0.2f);
  // A drag whose press happened outside the window starts from the first position seen.
  send(msg::mouse_move, mouse_flag_right, 50, 80, 10);
  EXPECT_NEAR(m->view_pitch, 0.2f + 0.05f, 1e-6f);
}

TEST_F(Mouse, DoubleClickNeedsLessThan300Ms) {
  struct row {
    int first, second;
    bool double_click;
  } rows[] = {{1000, 1299, true}, {1000, 1300, false}, {5000, 5000, true}};
  for (const row& r : rows) {
    // The clock jumps back between rows, but the flag is read just after a row's second press, so
    // what the first press made of it does not matter.
    send(msg::left_down, mouse_flag_left, 5, 5, r.first);
    send(msg::right_down, mouse_flag_right, 5, 5, r.second);  // any button counts
    EXPECT_EQ(m->double_click, r.double_click) << r.second - r.first;
    send(msg::right_up, 0, 5, 5, r.second + 100000);
  }
}

TEST_F(Mouse, ViewKeysStepAndWrapWithTheCameraCopy) {
  look_heading = 3.0f;
  // Steps of 0.1 reach 3.1, still under pi; the 32nd gives 3.2 and takes off a full turn. The
  // camera's 3.0 and the drag start of 0 drop by the same 2 pi, so their distance from the heading
  // stays the same.
  for (int i = 0; i < 31; ++i) m->step_view(4);
  EXPECT_NEAR(m->view_heading, 3.1f, 1e-4f);
  EXPECT_EQ(look_heading, 3.0f);
  m->step_view(4);
  EXPECT_NEAR(m->view_heading, 3.2f - 2 * pi, 1e-4f);
  EXPECT_NEAR(look_heading, 3.0f - 2 * pi, 1e-5f);
  EXPECT_NEAR(m->start_heading, -2 * pi, 1e-5f);

  struct row {
    int action;
    float pitch, heading;
  } rows[] = {{3, 0.1f, 0}, {2, -0.1f, 0}, {4, 0, 0.1f}, {5, 0, -0.1f}, {6, 0, 0}};
  for (const row& r : rows) {
    // Action 1 zeroes both angles and the drag start, so no row inherits the one before.
    m->step_view(1);
    EXPECT_EQ(m->view_pitch, 0.0f);
    EXPECT_EQ(m->view_heading, 0.0f);
    EXPECT_EQ(m->start_heading, 0.0f);
    m->step_view(r.action);
    EXPECT_NEAR(m->view_pitch, r.pitch, 1e-6f) << r.action;
    EXPECT_NEAR(m->view_heading, r.heading, 1e-6f) << r.action;
  }

  m->view_pitch = -3.3f;
  g_scene_proxie.camera_look_pitch = nullptr;  // no camera yet: only the mouse's own angles move
  m->wrap_angles();
  EXPECT_NEAR(m->view_pitch, -3.3f + 2 * pi, 1e-5f);
}

TEST_F(Mouse, FullScreenTakesTheSystemCursor) {
  g_app.windowed = false;
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 7;
  e.motion.y = 9;
  translate_event(e);
  // The 500, 600 of the message must lose to the 7, 9 of the SDL event.
  send(msg::mouse_move, 0, 500, 600, 0);
  EXPECT_EQ(m->x, 7);
  EXPECT_EQ(m->y, 9);
}

TEST_F(Mouse, PublishesItsStateToTheWorldAndWithdrawsIt) {
  EXPECT_EQ(g_scene_proxie.mouse_view_heading, &m->view_heading);
  EXPECT_EQ(g_scene_proxie.mouse_view_pitch, &m->view_pitch);
  EXPECT_EQ(g_scene_proxie.mouse_buttons, &m->buttons);
  EXPECT_EQ(g_scene_proxie.mouse_double_click, &m->double_click);
  // The world holds addresses inside the mouse, which would dangle if they outlived it.
  m.reset();
  EXPECT_EQ(g_scene_proxie.mouse_view_heading, nullptr);
  EXPECT_EQ(g_scene_proxie.mouse_double_click, nullptr);
}

}  // namespace
