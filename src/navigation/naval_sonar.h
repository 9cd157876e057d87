// The echo sounder and the sonar: one object holds the instrument's settings, the position it
// sounds from, the echo sounder's scrolling history and the sonar window's layout. Two instances
// live for the whole run: g_naval_sonar_child serves the windows opened in the main screen,
// g_naval_sonar_root the parentless ones (cockpit instruments). The echo sounder and the sonar of
// one kind share their instance, so the sonar's ZOOM, Depth knob and LOCK act on the history too.
//
// The echo sounder paints one column of its 128 x 128 history every 50 ms of the world clock: the
// water above the bottom, the bottom's gradient and short marks for hard echoes (scenery objects
// and vessels straight below) and soft ones (animals below). The history is kept in memory and
// uploaded to its texture after each column. The sonar renders a picture of the land, the objects
// and the vessels coloured by their depth below the own position into its render target at most
// five times a second, and draws it as a forward fan, a 2D or a 3D view, or shows the history.
//
// Angles are radians clockwise from north (world +z) towards east (+x); positions are rendered
// world metres; screen values are overlay units. Main thread only.
#pragma once
#include <array>
#include <cstdint>

#include "gui/overlay_shapes.h"
#include "platform/gfx/resource.h"
#include "platform/math.h"

class gui_window;

// The sonar's pages, in the order MODE steps through them.
enum sonar_mode : std::int32_t {
  sonar_forward = 0,
  sonar_synthetic_2d = 1,
  sonar_synthetic_3d = 2,
  sonar_history = 3,
};

// Where the instruments sound from: the current vehicle's top node and heading, else the scene's
// camera with minus its heading; speed 0 without a vehicle.
struct sonar_source {
  float x = 0, y = 0, z = 0;
  float heading = 0;
  float speed = 0;  // m/s
  bool ship = false;  // a current vehicle
};
sonar_source sonar_source_now();

class naval_sonar {
 public:
  static constexpr int line_capacity = 256;
  static constexpr int history_size = 128;
  static constexpr int echo_capacity = 50;
  static constexpr int palette_size = 64;
  static constexpr float min_range = 10, max_range = 500;  // metres, knobs at 0 and 1

  naval_sonar() = default;

  // ---- the sounding position (naval_sonar.cpp)
  static float source_x();
  static float source_y();
  static float source_z();
  // Heights of hard echoes straight below: the scenery objects' group, then every vehicle's body
  // but the current one's (the absolute height of each hit).
  void find_hard_echoes(int& count, float* heights);
  // Heights of animals below within their radius, each jittered by up to a metre; with more
  // than 50 below, the 50 nearest.
  void find_soft_echoes(int& count, float* heights);

  // ---- the echo sounder (echo_sounder_window.cpp)
  void handle_echo_sounder_event(gui_window* window, int event);
  // One history column when the clock is past next_history_ms.
  void update_history();
  // The scale that shows 1.25 times the water under the sounding position: 1 / max(1, 1.25 d).
  static float automatic_scale(float water_depth);
  // The step of a depth scale: the largest of 5000, 2000, 1000, 500 ... 2 whose share of the
  // height is under a fifth, else 1.
  static float scale_step(float fraction_per_unit);
  // Palette entry i: yellow at 0 through orange and red to near black at 63.
  static std::uint32_t palette(int i);
  // Drops the history and its texture; the next update starts a black one.
  void release_history();
  bool has_history() const { return history_live; }
  // The texel of the history at (column, row), row 0 at the top.
  std::uint32_t history_texel(int column, int row) const {
    return texels[static_cast<std::size_t>(row * history_size + column)];
  }
  // The metre scale and the depth text over the display box.
  void draw_metre_scale(float x0, float y0, float x1, float y1);

  // ---- the sonar (sonar_window.cpp, sonar_picture.cpp)
  void handle_sonar_event(gui_window* window, int event);
  // The own position and heading from sonar_source_now.
  void take_own_data();
  // The depth range from the water under the own position: max(10, 1.5 x depth), the Depth knob
  // and the echo sounder's scale with it; the Depth knob of the sonar window `w` turns to it.
  void choose_depth(gui_window* w = nullptr);
  void set_depth_knob(float v);
  void set_range_knob(float v);
  // The picture of view 0 (forward), 1 (2D) or 2 (3D) into the instance's sonar target; angle is
  // minus the own heading. Nothing without the target or the render-to-surface object.
  void render_picture(float x, float y, float z, float range, float depth, float angle, int view);
  // The view and projection of a view, as render_picture sets them.
  static void picture_matrices(float x, float y, float z, float range, float angle, int view, mat4& view_out,
                               mat4& projection_out);
  // The page of `mode` over the picture rectangle.
  void draw_page();
  static void draw_fan_picture(float cx, float cy, float r, int segments, float a0, float a1, std::uint32_t colour,
                               const gfx::texture_ptr& texture);
  void draw_fan_outline(float cx, float cy, float r, int segments, float a0, float a1, std::uint32_t colour);

  // ---- the overlays (sonar_overlays.cpp)
  void draw_page_texts(float s, int page, float range, float depth);
  void draw_forward_texts(float s, float range, float depth);
  void draw_feet_scale(float x0, float y0, float x1, float y1);
  // The scale line, its ticks and labels (`per_unit` of the height a unit, labels `label_drop`
  // under their ticks) and the depth text in the box's upper left corner.
  void draw_depth_scale(float x0, float y0, float x1, float y1, float per_unit, float label_drop,
                        const char* depth_text);
  void draw_fan_labels(float cx, float cy, float r, float a0, float range, std::uint32_t colour);
  static void draw_color_bar(float x0, float y0, float x1, float y1, float v_left, float u_bottom, float v_right,
                             float u_top, std::uint32_t colour, const gfx::texture_ptr& texture);

  // ---- fields, in their order
  color_vertex line_vertices[line_capacity] = {};  // scratch line list of the scales and overlays
  std::int32_t next_history_ms = 0;
  std::int32_t history_interval_ms = 50;
  float sounder_scale = 0.01f;  // fraction of the history height per metre: 1 / depth shown
  float bottom_height = 0;      // terrain under the sounding position; 0: choose the scale anew
  gfx::texture_ptr history;     // 128 x 128 ARGB, the memory history uploaded
  std::uint32_t text_color = 0xFFFFFFFF;
  std::int32_t instance = 0;  // 1 for a window with a parent: the sonar target's instance
  gui_window* window = nullptr;  // the window last laid out with this instance
  std::int32_t next_picture_ms = 0;
  std::int32_t picture_interval_ms = 200;
  float size = 1;  // the sonar window's layout factor
  float picture_left = -1, picture_bottom = -1, picture_right = 1, picture_top = 1;
  float column_right = 1;
  float text_column_x = 1;
  float separator_x = 1;
  float forward_text_top = 1;
  float depth_knob = 0.5f, range_knob = 0.2f, gain_knob = 1, noise_knob = 0;
  std::int32_t mode = sonar_forward;
  bool locked = false;  // LOCK: picture and history frozen
  float depth_m = 250;  // max(10, 500 x depth_knob)
  float range_m = 100;  // max(10, 500 x range_knob)
  float gain = 1;
  float noise = 0;
  float own_x = 0, own_y = 0, own_z = 0;
  float own_heading = 0;

  // The echoes of the last history column.
  int num_hard = 0, num_soft = 0;
  float hard_heights[echo_capacity] = {};
  float soft_heights[echo_capacity] = {};

  // The history in memory (ARGB, row 0 at the top) and whether it exists.
  std::array<std::uint32_t, history_size * history_size> texels{};
  bool history_live = false;
};

// The callbacks of the echo sounder's and the sonar's windows.
void echo_sounder_window_proc(gui_window* window, int event);
void sonar_window_proc(gui_window* window, int event);
// The instance a window uses: the child one with a parent window, else the root one.
naval_sonar& naval_sonar_of(const gui_window* window);
// angle x 57.29578, one turn added when negative and one taken off above 360 (each once).
float radians_to_degrees_360(float angle);

// The program's two instances (program/globals.cpp).
extern naval_sonar g_naval_sonar_child;
extern naval_sonar g_naval_sonar_root;
