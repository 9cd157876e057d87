// The program's own windowing layer, drawn inside the 3D view through the overlay (draw_2d):
// gui_rect, one item of a window; gui_window, a window owning rects, child windows and one event
// callback; gui, the root, which also holds the roots of the four external windows. Rects and
// children are addressed by 1-based indices, 0 for none. Coordinates are overlay units in the
// window's own frame, y up: a rect's (x1, y1) is its lower-left corner.
//
// Callbacks may open, close, clear or rebuild windows at any time, also during a walk of the tree
// (tick, draw, broadcast, press, drag, release): walks go by index and re-check, and the memory of
// windows and rects removed during a walk is freed only when the outermost walk ends.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/math.h"

class gui_window;
class gui_rect;

// The callback of a window: the window and the event code.
using gui_window_proc = void (*)(gui_window* window, int event);

// Event codes of a callback.
namespace gui_event {
constexpr int open = 0, pressed = 1, released = 2, dragged = 3, custom_draw = 4, tick = 5, reshown = 6, close = 7,
              confirm = 8, message_box_answer = 9, child_pressed = 10, child_released = 11, child_dragged = 12,
              wheel_up = 13, wheel_down = 14;
}

// Rect kinds (gui_rect::kind).
enum gui_rect_kind : int {
  kind_background = 0,
  kind_title_bar = 1,
  kind_close_box = 2,
  kind_size_box = 3,
  kind_up_arrow = 4,
  kind_down_arrow = 5,
  kind_left_arrow = 6,
  kind_right_arrow = 7,
  kind_check_box = 8,
  kind_push_button = 9,
  kind_text_area = 10,
  kind_label = 11,
  kind_h_thumb = 12,
  kind_v_thumb = 13,
  kind_track = 14,
  kind_list_area = 15,
  kind_list_line = 16,
  kind_picture = 17,
  kind_hot_zone = 18,
  kind_heading = 19,
  kind_menu_item = 20,
  kind_drop_down_field = 21,
  kind_position_pad = 22,
  kind_knob = 23,
  kind_edit_field = 24,
  kind_marker_box = 25,
  kind_tab = 26,
  kind_gradient_panel = 27,
  kind_corner_upper_left = 28,
  kind_corner_upper_right = 29,
  kind_corner_lower_left = 30,
  kind_corner_lower_right = 31,
  kind_edge_left = 32,
  kind_edge_right = 33,
  kind_edge_bottom = 34,
  kind_edge_top = 35,
  kind_wide_picture_button = 36,
  kind_big_button = 37,
  kind_light_tile_button = 38,
  kind_grey_tile_button = 39,
  kind_dark_tile_button = 40,
  kind_filler = 41,
};

// Window styles (gui_window::style).
enum gui_window_style : int {
  style_dialog = 0,
  style_fixed_dialog = 1,
  style_panel = 2,
  style_text_window = 3,
  style_list = 4,
  style_drop_down = 5,
  style_slider_h = 6,
  style_slider_full = 7,
  style_slider_v = 8,
  style_slider_red_green_h = 9,
  style_slider_red_green_v = 10,
  style_spin_box = 11,
  style_menu_bar = 12,
  style_pull_down = 13,
  style_none = 14,
};

// Colour sets of the kinds.
enum gui_color_set : unsigned {
  color_set_window = 0,
  color_set_title = 1,
  color_set_control = 2,
  color_set_text = 3,
  color_set_track = 4,
  color_set_marker = 5,
  color_set_white_picture = 6,
  color_set_white_text_picture = 7,
  color_set_big_button = 8,
};

// Text buffer sizes, terminator included.
constexpr int gui_text_size = 256, gui_edit_text_size = 2048, gui_area_text_size = 16384;
// One pixel of the 640 x 480 virtual screen.
constexpr float gui_pixel_x = 0.003125f, gui_pixel_y = 0.004166f;

class gui_rect {
 public:
  gui_rect();
  virtual ~gui_rect();
  gui_rect(const gui_rect&) = delete;
  gui_rect& operator=(const gui_rect&) = delete;

  void set_geometry(float x1, float y1, float x2, float y2, int kind);
  void set_colors(unsigned set);
  void set_corners(float x1, float y1, float x2, float y2);
  void set_tooltip(const char* text);
  // A bounded copy into the text buffer; nothing without one.
  void set_text(const char* text);
  int text_capacity() const { return text_size_; }

  void set_fill_color(int r, int g, int b, int a);
  void set_selected_fill_color(int r, int g, int b, int a);
  void set_hover_fill_color(int r, int g, int b, int a);
  void set_line_color(int r, int g, int b, int a);
  void set_selected_line_color(int r, int g, int b, int a);
  void set_hover_line_color(int r, int g, int b, int a);
  void set_text_color(int r, int g, int b, int a);
  void set_selected_text_color(int r, int g, int b, int a);
  void set_hover_text_color(int r, int g, int b, int a);

  void draw(bool selected, bool hovered, float tx, float ty, bool queued);

  // Pointer tests in window coordinates, and the ray test of the 3D cockpit windows.
  bool hover_test(float x, float y);
  bool contains(float x, float y) const;
  bool hit_test_ray(const vec3& origin, const vec3& direction, const mat4& world, float& distance) const;
  static bool ray_triangle_hit(const vec3& origin, const vec3& direction, const vec3& c0, const vec3& c1,
                               const vec3& c2, float& distance);
  // The pointer offset rule: how far the rect is taken as shifted in the point and ray tests.
  void pointer_offset(float& dx, float& dy) const;

  // Edit fields and text areas only: the file's text (tabs to 16-column stops).
  void load_text_file(const char* path, bool from_marker);

  // ---- Fields.
  char* text = nullptr;
  char* tooltip = nullptr;
  // A list line of files: the whole file name, where the text shows it without its extension.
  std::string file_name;
  gfx::texture_ptr picture;
  gfx::texture_ptr picture_selected;
  gfx::texture_ptr picture_hovered;
  // The part of the picture drawn over the rect: u, v of its bottom left and top right corners.
  std::array<float, 4> picture_part = {0, 1, 1, 0};
  gfx::texture_ptr icon;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float offset_x = 0, offset_y = 0;
  float committed_x = 0, committed_y = 0;
  float click_x = 0, click_y = 0;
  float travel = 0;
  float value_scale = 1;
  float caret_timer = 1;
  float knob_angle_min = 0, knob_angle_max = -6.2831855f;
  std::int32_t kind = kind_filler;
  std::int32_t fill[4] = {225, 225, 225, 255};
  std::int32_t line[4] = {0, 0, 0, 255};
  std::int32_t text_color[4] = {0, 0, 0, 255};
  std::int32_t selected_fill[3] = {255, 255, 255};
  std::int32_t hover_fill[3] = {127, 127, 127};
  std::int32_t selected_line[3] = {0, 0, 0};
  std::int32_t hover_line[3] = {0, 0, 0};
  std::int32_t selected_text[3] = {0, 0, 0};
  std::int32_t hover_text[3] = {0, 0, 0};
  std::uint32_t gradient_top = 0xFF000080;
  std::uint32_t gradient_bottom = 0xFF00FFFF;
  bool visible = true;
  bool pressable = true;
  bool hover_tracked = false;
  bool shows_selected = true;
  bool on_top = false;
  bool movable = false;
  bool follows_offset = false;
  bool filled = false;
  bool outlined = false;
  bool checked = false;
  bool bevelled = false;
  bool toggle = false;
  bool font_fixed = false;
  bool text_centred = true;
  bool text_left = false;
  bool word_wrap = false;
  bool font_bold = false;
  bool font_medium = false;
  bool font_large = false;
  bool font_small = false;
  bool font_huge = false;
  bool editable = false;
  bool mark_right = false;
  bool mark_left = false;
  bool point_sampled = false;
  bool untinted = false;
  bool gradient = false;
  bool place_caret = false;

 private:
  void alloc_text(int size);
  int text_size_ = 0;
};

class gui_window {
 public:
  static constexpr int array_step = 64;
  static constexpr int slot_count = 176;

  gui_window();
  virtual ~gui_window();
  gui_window(const gui_window&) = delete;
  gui_window& operator=(const gui_window&) = delete;

  // ---- Rects and children.
  int add_rect();
  // A rect of the kind with these corners, appended; returns it.
  gui_rect* add_rect(float x1, float y1, float x2, float y2, int kind);
  int add_child();
  void remove_last_rect();
  void clear();
  void close_child_at(int index);
  void close();
  void set_callback(gui_window_proc proc);
  // Event to the callback when there is one.
  void send(int event);

  gui_rect* rect_at(int index) const;  // 1-based; null outside
  gui_window* child_at(int index) const;
  gui_rect* first_rect() const { return rect_at(1); }
  gui_rect* last_rect() const { return rect_at(rect_count); }
  gui_window* last_child() const { return child_at(child_count); }
  gui_rect* find_rect(int kind) const;
  gui_rect* find_last_rect(int kind) const;
  gui_window* find_child(int style) const;
  gui_window* find_last_child(int style) const;
  gui_rect* current() const { return rect_at(current_rect); }
  gui_window* current_child_window() const { return child_at(current_child); }
  gui_rect* hovered() const { return rect_at(hovered_rect); }
  void set_current_rect(const gui_rect* r);
  void set_current_child(const gui_window* w);
  int index_of(const gui_window* w) const;  // 1-based; 0 none
  int index_of(const gui_rect* r) const;
  bool current_text_is(const char* text) const;
  // The current text of the last child window (a drop-down's list) equals `text`, case aside.
  bool last_child_text_is(const char* text) const;
  void add_child_list_line(const char* text);
  void select_child_list_line(int line);
  // The line of that text (case ignored) in the last child's list, shown in the first rect (the
  // field of a drop-down list).
  void select_child_list_text(const char* text);
  // The last child's list sized to its lines.
  void fit_child_list_to_lines();
  int child_list_selection() const;

  // ---- Transforms and texts.
  void set_position(float x, float y);
  void set_scale(float sx, float sy);
  void reset_transform();
  void scale_by(float fx, float fy);
  void set_title(const char* text);
  static void commit_edit_buffer();

  // ---- Kinds and styles.
  void set_frame(float x1, float y1, float x2, float y2, int style);
  void reset_frame(float x1, float y1, float x2, float y2, int style);
  void set_fixed_dialog_frame(float x1, float y1, float x2, float y2, int style);
  void hide_frame_controls();
  void set_alpha(float a);

  // ---- Drawing.
  void draw();
  void fit_to_viewport();
  void init_display();

  // ---- Pointer.
  bool hover(float x, float y);
  bool press(float x, float y);
  void drag_to(float x, float y);
  bool hover_ray(const vec3& origin, const vec3& direction);
  bool press_ray(const vec3& origin, const vec3& direction);
  void drag_to_ray(const vec3& origin, const vec3& direction);
  void release();
  void broadcast_event(int event);
  void notify_parent();
  bool click_current();
  void drag_current(float dx, float dy);
  // The keyboard to this window's first visible edit field, as a click on it does; false (and
  // the text-entry flag untouched) when it has none.
  bool take_text_entry();
  // Ends the text entry when this window has it.
  void end_text_entry();

  // ---- Lists, menus, sliders, text windows.
  void update_scroll();
  void add_list_line(const char* text);
  void add_folder_names(const char* pattern);
  void add_file_names(const char* pattern, bool whole_names, const char* exclude);
  int count_list_lines() const;
  void remove_last_list_line();
  void clear_list();
  void select_list_line(int line);
  void select_list_text(const char* text);
  int selected_list_index() const;
  const char* selected_list_text() const;
  // The file the selected line stands for: its whole name, or its text when it has none.
  std::string selected_list_file() const;
  void bold_selected_line();
  void set_lines_bold(bool bold);
  void scroll_list_to_end();
  void set_list_line_text(int line, const char* text);
  void sort_list();
  void fit_list_to_lines();
  void list_key(int code);
  void add_menu(const char* name, gui_window_proc proc);
  void add_menu_item(const char* name);
  float slider_value() const;
  void set_slider_value(float value);
  void append_text(const char* text);
  void set_text(const char* text);
  void text_window_key(int key);
  void load_text_file(const char* path, bool from_marker);

  // ---- Child windows and requests.
  void tick();
  void open_child(gui_window_proc proc, int open_type, float x1 = 0, float y1 = 0, float x2 = 0, float y2 = 0);
  bool toggle_child(gui_window_proc proc);
  void close_child(gui_window_proc proc);
  void close_dialogs();
  gui_window* find_child_by_callback(gui_window_proc proc) const;
  void message_box(gui_window* owner, const char* title, const char* text, int kind, int tag, const char* reply);

  // ---- Fields.
  gui_window* parent = nullptr;
  mat4 local = mat4::identity();
  mat4 world = mat4::identity();
  mat4 inverse_world_view = mat4::identity();
  mat4 inverse_world = mat4::identity();
  std::int32_t style = style_none;
  bool open = true;
  bool alpha_limited = false;
  bool custom_draw = false;
  bool wants_tick = false;
  bool resizable = false;
  bool fade_when_idle = false;
  bool fade_in = false;
  bool small = false;
  bool maximised = false;
  bool use_frame = false;
  bool dirty = true;
  bool select_upward = true;
  bool drop_below = true;
  float width = 0, height = 0;
  float ray_distance = 0;
  float text_scale_x = 1, text_scale_y = 1;
  float press_x = 0, press_y = 0, pointer_x = 0, pointer_y = 0, ray_pointer_x = 0, ray_pointer_y = 0,
        press_scale_x = 0, press_scale_y = 0;
  float alpha = 255;
  float idle_time = 0;
  float line_height_factor = 1.2f;
  // font_fixed, text_centred, text_left, word_wrap, font_bold, font_medium, font_large,
  // font_small, font_huge of new list lines.
  bool line_style[9] = {false, false, true, false, false, false, false, false, false};
  std::int32_t rect_count = 0;
  std::int32_t child_count = 0;
  std::int32_t current_rect = 0;
  std::int32_t selected_rect = 0;
  std::int32_t current_child = 0;
  std::int32_t hovered_rect = 0;
  std::int32_t hovered_child = 0;
  std::int32_t text_columns = 0, text_rows = 0;
  std::int32_t rect_capacity = array_step;
  std::int32_t child_capacity = array_step;
  std::vector<gui_rect*> rects;
  std::vector<gui_window*> children;
  // The callback's own references to its rects and children; the toolkit never reads them.
  std::array<void*, slot_count> slots{};
  void* user_object[5] = {};
  std::int32_t user_id = 0;
  float frame_corners[4] = {};
  gui_window_proc callback = nullptr;

 protected:
  friend void gui_dispose(gui_window* w);
  // Event 7 when open with a callback, then the subtree cleared; once.
  void retire();
  bool retired_ = false;
  void swap_to_front(int index);  // 1-based child index to the last place

 private:
  void lay_out_style(float x1, float y1, float x2, float y2);
  bool press_common(bool ray, const vec3& origin, const vec3& direction, float x, float y);
  void release_current();
  void step_thumb(gui_rect* thumb, bool vertical, float step);
  void begin_text_entry(int index);  // 1-based rect index of an edit field
};

// The window callbacks the toolkit opens by name; the subsystems that own them register them.
// A missing one opens nothing.
struct gui_window_procs {
  gui_window_proc menu_bar = nullptr, main_menu = nullptr, quit = nullptr, message_box = nullptr;
  gui_window_proc video_graphics = nullptr, sound_properties = nullptr, joystick_properties = nullptr,
                  joystick_buttons = nullptr, keyboard_buttons = nullptr, load_situation = nullptr;
  gui_window_proc scenery_design = nullptr, elevation_editor = nullptr, texture_editor = nullptr,
                  texture_design = nullptr, vegetation_design = nullptr, object_design = nullptr;
  gui_window_proc weather_and_time = nullptr, forecast_weather = nullptr, advanced_weather = nullptr,
                  water_settings = nullptr, land_settings = nullptr, select_vehicles = nullptr,
                  adjust_vehicles = nullptr, graphic_settings = nullptr, vehicle_views = nullptr,
                  bounding_box = nullptr, performance_chart = nullptr, objects_management = nullptr,
                  scenery_files = nullptr, instant_replay = nullptr, keys_and_controls = nullptr, about = nullptr;
  gui_window_proc vehicle_properties = nullptr, vehicle_elements = nullptr, add_components = nullptr,
                  panel_design = nullptr, new_vehicle = nullptr, vehicle_gallery = nullptr,
                  script_manager = nullptr, docking_panel = nullptr, docking_points = nullptr,
                  aviation_radar = nullptr, weapons_panel = nullptr, lights_panel = nullptr, sails_panel = nullptr,
                  vehicle_parts = nullptr, situation_editor = nullptr, scenery_map = nullptr;
  gui_window_proc select_situation = nullptr, save_situation = nullptr, select_animals = nullptr, netplay = nullptr,
                  nmea_output = nullptr, router_settings = nullptr;
};

class gui : public gui_window {
 public:
  gui();
  ~gui() override;

  void render();
  void update();
  void dispatch_request();
  void handle_key_message(void* window, int message, std::uintptr_t wparam);
  void handle_navigation_key(int key);
  void handle_mouse_move(int x, int y, int buttons);
  bool handle_mouse_button(int x, int y, int buttons);
  void handle_mouse_up();
  // The question or message waiting for its answer (a message box, the quit window) open on the
  // main root, the topmost; null when none. While one waits, keys and clicks go to it alone.
  gui_window* waiting_question() const;
  void release_device_objects();
  // Closes and clears every root (their callbacks get event 7) before the program ends.
  void shut_down();

  // External Camera, External Map, External Radar, Attitude Indicator.
  gui_window external_roots[4];
  // The one registry of the toolkit, read through g_gui whichever root acts.
  gui_window_procs procs;
  // The draw switch: cleared while the whole frame is drawn into a texture, so the GUI stays out.
  bool draw_enabled = true;
  // Whether a virtual key is held (Shift 16, Control 17); tests put their own here.
  std::function<bool(int vk)> key_is_down;

 private:
  // The root a pointer message belongs to (an external one while its flag is set), its index
  // 1..4 or 0 for the main root.
  gui_window* pointer_root(int& external) ;
  bool pointer_to_ndc(int external, int x, int y);
};

// ---- Shared interaction state (main thread only).
constexpr int gui_edit_buffer_size = 2048;  // 2047 characters, like the edit fields
extern gui_rect* g_tooltip_rect;
extern gui_window* g_hovered_root;
extern gui_window* g_wheel_target;
extern bool g_editing;
extern gui_window* g_edit_window;
extern bool g_edit_multiline;
extern char g_edit_buffer[gui_edit_buffer_size];
extern std::int32_t g_edit_caret;
extern bool g_list_focus;
extern gui_window* g_focus_window;
extern bool g_type_ahead_pending;
extern std::int32_t g_type_ahead_time;
extern gui_window* g_key_capture;
extern std::int32_t g_captured_key;

// Drops the keyboard focus: editing, list focus and the pending type-ahead report.
void gui_drop_focus();
// Removes a window or rect that its owner already took out of its array: the window gets its
// event 7 and loses its subtree now; the memory goes now, or when the outermost walk ends.
void gui_dispose(gui_window* w);
void gui_dispose(gui_rect* r);
// Marks a walk of the tree for the lifetime of the object.
class gui_walk {
 public:
  gui_walk();
  ~gui_walk();
  gui_walk(const gui_walk&) = delete;
  gui_walk& operator=(const gui_walk&) = delete;
};

extern gui g_gui;
