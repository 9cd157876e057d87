// The program's own start-up on the GL device in a small window, from a copy of the laid-out
// program folder with the bundled situation, on a clock the test moves; keys and the mouse go
// through the main window procedure, and drawn frames are read back. The start-up ends on the
// start screen; unless the test stops there, Resume takes it into the situation.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/math.h"
#include "support/scene_fixture.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

class frame;
class gui_window;
class gui_rect;
class mesh;
class vehicle;

// Every mesh with a model in a node's subtree.
void meshes_of(frame* f, std::vector<mesh*>& out);
// A drawn colour "is" a material when it is the material's diffuse colour scaled by one factor
// (the light's strength) with a residue under 15 % of its length: the sun's tint, the specular
// highlight and the thin fog at a few metres move it that little, while the sea's blue and the
// sky stand far off every hull colour.
bool is_material(std::uint32_t argb, const color_value& diffuse);

// The overlays drawn over the view off while it lives (the instruments, the labels, the cockpit
// panel and the vehicles' track lines), as they were after: what a picture test looks past.
class plain_view {
 public:
  plain_view();
  ~plain_view();
  plain_view(const plain_view&) = delete;
  plain_view& operator=(const plain_view&) = delete;

 private:
  bool controls_, labels_, panel_, path_;
};

class program_start : public ::testing::Test {
 protected:
  // A small window, so that llvmpipe draws a frame in reasonable time on a loaded machine; the
  // back buffer is its client area.
  static constexpr int window_width = 320, window_height = 240;

  void SetUp() override;
  void TearDown() override;

  // The program ended as the user ends it (its settings written) and started again on the same
  // folder, on the start screen or in the situation as SetUp leaves it; `between` runs while it
  // is down.
  void restart(const std::function<void()>& between = {});
  // Called with the copied program folder before the program starts (to change its situation).
  virtual void prepare_folder(const std::filesystem::path& /*root*/) {}
  // The clock's step before frame i of a run of frame updates, and before a drawn frame.
  virtual std::int32_t frame_interval(int i) const = 0;
  virtual std::int32_t draw_interval() const = 0;
  // Frame updates without drawing.
  void step(int frames);
  // One more frame, drawn and read back (W x H, ARGB, top row first).
  std::vector<std::uint32_t> draw();
  // Where a world point is drawn with the main camera's matrices of the last frame; false behind
  // the camera or off the screen.
  bool pixel_of(const vec3& p, int& x, int& y) const { return picture_pixel_of(p, W, H, x, y); }
  // The same in a picture of w x h drawn with those matrices (an off-screen pass of the view).
  static bool picture_pixel_of(const vec3& p, int w, int h, int& x, int& y);
  static void key(int code);
  // A mouse message to the main window at client pixel (x, y).
  static void mouse(std::uint32_t message, std::uintptr_t buttons, int x, int y);
  // A point of the screen in overlay units as a client pixel: the screen spans -sx .. sx and
  // -sy .. sy, a unit being 320 pixels.
  int px(float x) const;
  int py(float y) const;
  // The pointer moved to a point of the screen; a left click there.
  void move_to(float x, float y) const;
  void click_at(float x, float y) const;
  // A menu's entry (from 1): the pointer to the top edge over its title (0.3 wide each from the
  // left edge), down the menu (0.1 an entry) and a click.
  void choose(int menu, int entry) const;
  // The main screen's window of that procedure when it is open; null otherwise.
  static gui_window* open_window(void (*proc)(gui_window*, int));
  // The main screen's window of that procedure opened by a key, as the user opens it; null when
  // the key leaves it closed.
  static gui_window* open_by_key(int code, void (*proc)(gui_window*, int));
  // The bundled situation's launch when it is the current vehicle; null (a failure naming the
  // log) otherwise.
  static vehicle* current_launch();
  // The bundled island is the loaded scenery, its airstrip's ground above the sea, and the scan
  // keeps it `frames` frame updates on.
  void expect_the_island_kept(int frames);
  // The cockpit panel shown with P, as the user shows it, ten frames on; its instrument window of
  // that procedure, null when it has none (a failure when no panel shows).
  gui_window* panel_instrument(void (*proc)(gui_window*, int));
  // The client pixel of a point of a main-screen window.
  void client_pixel(const gui_window* w, float x, float y, int& px, int& py) const;
  // A click of the left button on the middle of a main-screen window's button (its last rect
  // with that text), through the main window, a second after the last.
  void click_button(const gui_window* w, const char* text);
  // The same on the middle of one of its rects, and at a point of the window.
  void click_rect(const gui_window* w, const gui_rect& r);
  void click_point(const gui_window* w, float x, float y);
  // A left drag through the main window from a point of a main-screen window to another in one
  // move, a second after the last click.
  void drag_point_to(const gui_window* w, float x0, float y0, float x1, float y1);
  // A left drag through the main window, a second after the last click: a press at client pixel
  // (x, y), `steps` moves of (dx, dy) each, a release where the last move ended.
  void drag(int x, int y, int dx, int dy, int steps);
  // Tab, with `frames` frame updates after each press, until the vehicle named `name` is the
  // current one (12 presses at most): the current vehicle then, null without one.
  vehicle* tab_to_vehicle(const char* name, int frames = 0);
  // The view keys turn the cockpit's view until the point is drawn near the middle of the screen.
  void look_at(const vec3& p);

  bool windowed_mouse_ = false;  // set before SetUp: the mouse reads its position from the messages
  // Set before SetUp: the start-up stops on the start screen, as the program's does; otherwise
  // Resume is taken there at once (the menu bar takes the root on the first frame).
  bool stop_on_start_screen_ = false;
  // Set before SetUp: the window's client size (the smallest the dialogs are laid out for is
  // 640 x 480).
  int client_width_ = window_width, client_height_ = window_height;
  int W = 0, H = 0;
  std::int32_t now_ = 0;

 private:
  void start_program();
  void stop_program();
  std::unique_ptr<temp_tree> tree_;
  std::function<std::int32_t()> saved_clock_;
  std::int32_t saved_tick_ = 0;
  // Put back with the clock: a later run's clock starts lower, and its time of day would stand
  // still until it passed where this run's stopped.
  scene_proxie::time_hold_state saved_time_hold_;
  bool started_ = false;
  bool saved_windowed_ = true;
  // The overlay's scale and the GUI root's state, which the program sets for its window.
  float saved_scale_[2] = {};
  bool saved_in_menu_ = false;
  std::int32_t saved_style_ = 0;
  bool saved_gui_open_ = true;
  // Every option of the settings file, which the program's start reads from its folder.
  std::string saved_settings_;
  // The log as the test found it: the run starts with an empty one, as a fresh process does.
  std::string saved_log_;
  // Where the run left the world's camera, origin and light: the next suite's draws start there.
  mat4 saved_camera_local_ = mat4::identity(), saved_camera_world_ = mat4::identity();
  frame* saved_camera_target_ = nullptr;
  vec3 saved_origin_{}, saved_origin_shift_{};
  mat4 saved_overlay_scale_ = mat4::identity();
  float saved_place_[2] = {};
  light_fog_values saved_light_;
  // The time, weather and water state of the world the run left (night, fog, waves...).
  std::function<void()> restore_world_;
  void (*saved_root_proc_)(gui_window*, int) = nullptr;
  // Whether the cockpit panel shows: P in a run shows it over a later suite's view.
  bool saved_show_panel_ = false;
};

// The program at 20 frames a second (a software-drawn frame's rate) with the overlays off after
// its start: the picture tests of the world itself.
class plain_program : public program_start {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

 private:
  std::optional<plain_view> plain_;
};
