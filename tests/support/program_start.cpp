/*
 * Runs the whole program inside the test process, on a real window and a clock that the test
 * moves. SetUp saves the global state and copies the program folder, start_program brings up
 * window, clock and scene, and stop_program takes them down; restart goes through the last two
 * again in the same folder. Time stands still except where step, draw and some of the mouse
 * helpers add to now_. Input goes straight into the window procedure, so it has been handled when
 * the helper returns. TearDown puts the saved state back after the program has stopped, because
 * running and stopping it change the same globals.
 */
#include "support/program_start.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/situations/situation_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/mesh.h"
#include "support/app_fixture.h"
#include "support/gl_fixture.h"
#include "support/program_folder.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

using namespace platform;

// Appends to `out` depth first, a parent before its children. A mesh without a model is left out,
// but its children are still visited.
void meshes_of(frame* f, std::vector<mesh*>& out) {
  if (!f) return;
  if (auto* m = dynamic_cast<mesh*>(f); m && m->model) out.push_back(m);
  for (int i = 0; i < f->child_count; ++i) meshes_of(f->children[static_cast<std::size_t>(i)], out);
}

// Tells whether a pixel is the material's colour at some brightness. It finds the factor k that
// brings k * material nearest to the pixel and accepts a distance below 15% of the pixel's length.
// For a material (0.8, 0.4, 0.2) the pixel 0x66331A gives k of about 0.5 and nearly no distance,
// so it passes; the grey 0x808080 is about 0.41 away with a limit of 0.13 and fails.
bool is_material(std::uint32_t c, const color_value& d) {
  const float p[3] = {static_cast<float>(c >> 16 & 255) / 255, static_cast<float>(c >> 8 & 255) / 255,
                      static_cast<float>(c & 255) / 255};
  const float m[3] = {d.r, d.g, d.b};
  const float pm = p[0] * m[0] + p[1] * m[1] + p[2] * m[2], mm = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  const float pp = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  // A black material would divide by zero, and in a nearly black pixel the hue is too coarse to
  // judge.
  if (mm <= 0 || pp <= 0.0004f) return false;
  const float k = pm / mm;
  float residue = 0;
  for (int i = 0; i < 3; ++i) residue += (p[i] - k * m[i]) * (p[i] - k * m[i]);
  return k > 0.2f && std::sqrt(residue) < 0.15f * std::sqrt(pp);
}

plain_view::plain_view()
    : controls_(g_app.see_controls), labels_(g_app.see_labels), panel_(g_app.show_panel),
      path_(g_vehicle_draw_steps.show_path) {
  g_app.see_controls = g_app.see_labels = g_app.show_panel = g_vehicle_draw_steps.show_path = false;
}

plain_view::~plain_view() {
  g_app.see_controls = controls_;
  g_app.see_labels = labels_;
  g_app.show_panel = panel_;
  g_vehicle_draw_steps.show_path = path_;
}

void plain_program::SetUp() {
  program_start::SetUp();
  // A fatal failure in the base's SetUp only returns from that function, so it has to be asked for
  // here. plain_ then stays empty, and resetting it in TearDown does nothing.
  if (IsSkipped() || HasFatalFailure()) return;
  plain_.emplace();
}

void plain_program::TearDown() {
  // The view goes first: it holds the values of the running program, which would otherwise
  // overwrite those the base puts back.
  plain_.reset();
  program_start::TearDown();
}

namespace {
// The furthest any run's clock went: the next run's starts past it.
std::int32_t latest_run_tick = 0;

// The world's time, weather and water fields a run sets, which drawing tests read.
auto world_fields() {
  // The tuple holds references, so the same list serves for saving (copied into values) and for
  // restoring (assigned to). A field added here is covered both ways.
  scene_proxie& w = g_scene_proxie;
  return std::tie(w.night, w.time_of_day, w.date_value, w.tide_amp, w.cloud_base, w.weather_target, w.weather_start,
                  w.wind_x, w.wind_z, w.current_x, w.current_z, w.sim_seconds, w.frame_count, w.fog_distance,
                  w.blended_visibility, w.underwater_effects, w.camera_above_water, w.camera_height_above_water,
                  w.camera_height_above_surface, w.waves_on, w.reflections_on, w.caustics_on,
                  w.below_shadow_altitude, w.dense_altitude_active, w.water_nearby, w.camera_low_over_water,
                  w.dense_distance, w.outside_depth, w.wave_cell_size, w.shadow_extent, w.navaid_count,
                  w.vehicle_index_count, w.scenery_count, w.situation_name, w.frame_ms, w.sub_steps,
                  w.sub_step_seconds, w.fps, w.now_ms, w.status_text, w.loading_text, g_app.underwater_light,
                  g_draw_2d.text_scale_x, g_draw_2d.text_scale_y, g_gui.text_scale_x, g_gui.text_scale_y);
}
// What g_app learnt of the run's device and window: its parameters, capabilities and limits.
auto device_fields() {
  d3d_app& a = g_app;
  return std::tie(a.adapter, a.behavior, a.want_stencil, a.window_mode, a.window_width, a.window_height,
                  a.present_params, a.caps, a.display_mode, a.max_textures, a.max_stages, a.max_texture_size,
                  a.max_volume_size, a.max_clip_planes, a.max_active_lights, a.vertex_shader_version,
                  a.pixel_shader_version, a.texture_memory, a.video_memory, a.can_a8r8g8b8, a.can_v8u8,
                  a.can_table_fog, a.can_vertex_fog, a.can_bump_maps, a.can_shaders, a.can_volume_textures,
                  a.can_stencil, a.can_32bit_indices, a.can_antialias);
}
// The main camera's angles and view, which the run turned and fitted to its window.
auto camera_fields() {
  camera& c = g_scene.main_camera;
  return std::tie(c.look_pitch, c.look_heading, c.pitch, c.heading, c.roll, c.near_plane, c.aspect, c.ground_height,
                  c.water_height);
}
// The sea's animation the run stepped: its wave clock, the bump map's drift and the wave tile's
// place, which later drawings of the sea start from.
auto sea_fields() {
  sea& s = g_scene.terrain;
  return std::tie(s.wave_time, s.bump_drift, s.origin_x, s.origin_z);
}
}  // namespace

void program_start::SetUp() {
  saved_scale_[0] = g_draw_2d.screen_scale_x;
  saved_scale_[1] = g_draw_2d.screen_scale_y;
  saved_in_menu_ = g_app.in_menu;
  saved_style_ = g_gui.style;
  saved_gui_open_ = g_gui.open;
  saved_root_proc_ = g_gui.callback;
  saved_show_panel_ = g_app.show_panel;
  saved_settings_ = g_scene.settings_text();
  saved_log_ = std::move(g_app.log_text);
  // A string that was moved from has an unspecified content, so it is cleared before the run logs
  // into it.
  g_app.log_text.clear();
  scene_proxie& w = g_scene_proxie;
  saved_camera_local_ = g_scene.main_camera.local;
  saved_camera_world_ = g_scene.main_camera.world;
  saved_camera_target_ = g_scene.main_camera.target;
  saved_origin_ = {w.origin_x, w.origin_y, w.origin_z};
  saved_origin_shift_ = w.origin_shift;
  saved_overlay_scale_ = w.overlay_scale;
  saved_place_[0] = w.camera_east, saved_place_[1] = w.camera_north;
  saved_light_.save();
  // The closure owns copies of all these values, since the tuples of references would follow the
  // run's changes. The wind and the frame time are read with load() and kept apart from the
  // tuples, and the colour array is copied as a whole.
  restore_world_ = [values = std::apply([](auto&... f) { return std::make_tuple(f...); }, world_fields()),
                    wind = w.wind_speed.load(), beta = w.wind_beta.load(),
                    sea = std::to_array(w.sea_color),
                    angles = std::apply([](auto&... f) { return std::make_tuple(f...); }, camera_fields()),
                    device = std::apply([](auto&... f) { return std::make_tuple(f...); }, device_fields()),
                    water = std::apply([](auto&... f) { return std::make_tuple(f...); }, sea_fields()),
                    frame_seconds = w.frame_seconds.load()] {
    world_fields() = values;
    camera_fields() = angles;
    device_fields() = device;
    sea_fields() = water;
    g_scene_proxie.frame_seconds = frame_seconds;
    std::copy(sea.begin(), sea.end(), g_scene_proxie.sea_color);
    g_scene_proxie.wind_speed = wind;
    g_scene_proxie.wind_beta = beta;
  };
  // The laid-out runtime folder, copied: the run writes its settings and last position there.
  tree_ = std::make_unique<temp_tree>();
  // A failure here leaves the program unstarted; TearDown still runs and works with started_ false
  // and saved_clock_ empty.
  ASSERT_EQ(copy_program_folder(tree_->root(), {"Kestrel Bay.txt"}), "");
  prepare_folder(tree_->root());
  start_program();
}

void program_start::start_program() {
  forget_listings();
  shutdown_windows();
  if (!init_windows(window_backend::sdl)) return no_gl_device();
  g_app.backend = gfx::backend::gl;
  saved_windowed_ = g_app.windowed;
  if (windowed_mouse_) g_app.windowed = true;
  register_window_class("Quelmar", main_wnd_proc, program_icon_id);
  g_app.main_window = create_window("Quelmar", "Quelmar", style_overlapped_window, 0, 0, client_width_,
                                    client_height_);
  ASSERT_NE(g_app.main_window, nullptr);
  show_window(g_app.main_window, show_command::show);
  // The window may get another size than was asked for. The pixel helpers and draw count in this W
  // and H.
  client_size(g_app.main_window, W, H);

  // The injected clock, whatever the machine manages.
  scene_proxie& w = g_scene_proxie;
  // Also the sign that the clock has been replaced: stop_program puts clock, tick and time hold
  // back only when this is set.
  saved_clock_ = w.clock_source;
  saved_tick_ = w.last_tick;
  saved_time_hold_ = w.time_hold();
  // Past every earlier run's clock, a second after the last tick, and the time of day not yet
  // held, as at a fresh start: what the program keeps due at a tick (a picture's next repaint)
  // would otherwise wait for the clock to pass where an earlier run left it.
  now_ = std::max(w.last_tick, latest_run_tick) + 1000;
  // With a last tick of 5000 and an earlier run that ended at 42000, now_ is 43000 and the last
  // tick becomes 42000.
  w.last_tick = now_ - 1000;
  w.restore_time_hold({});
  // The closure points at this fixture, so stop_program has to take it out before the fixture
  // goes.
  w.clock_source = [this] { return now_; };
  // The sea as a fresh program starts it, so a run's waves (where a boat meets them) do not
  // depend on how far earlier tests moved them on.
  sea_fields() = std::make_tuple(0.0f, vec2{0, 0}, 0.0f, 0.0f);
  // As the program starts: the root open (a shut-down before closed it) and no window holding
  // it yet, so the first fitting puts up the start screen.
  g_gui.callback = nullptr;
  g_gui.open = true;
  g_draw_2d.g_gui_request = 0;
  g_app.idle = g_app.paused = false;
  // Kept before the check, so that stop_program shuts down only a scene that did start.
  started_ = g_scene.start();
  ASSERT_TRUE(started_) << g_app.log_text;
  g_input_manager.init_keyboard_actions();
  ASSERT_TRUE(g_app.in_menu);
  // Resume when a last position is there, else the bundled bay as Situations -> Start has it.
  if (!stop_on_start_screen_ && !resume_from_start_screen())
    situation_controls::start_situation(scene::bundled_situation_file);
}

void program_start::TearDown() {
  // Comes before everything else: the shut-down still works on the globals restored below and on
  // the folder that tree_ removes.
  stop_program();
  tree_.reset();
  g_scene.apply_settings_text(saved_settings_, true);
  scene_proxie& w = g_scene_proxie;
  g_scene.main_camera.local = saved_camera_local_;
  g_scene.main_camera.world = saved_camera_world_;
  g_scene.main_camera.target = saved_camera_target_;
  w.origin_x = saved_origin_.x, w.origin_y = saved_origin_.y, w.origin_z = saved_origin_.z;
  w.origin_shift = saved_origin_shift_;
  w.overlay_scale = saved_overlay_scale_;
  w.camera_east = saved_place_[0], w.camera_north = saved_place_[1];
  saved_light_.restore();
  if (restore_world_) restore_world_();
  g_app.log_text = std::move(saved_log_);
  g_draw_2d.screen_scale_x = saved_scale_[0];
  g_draw_2d.screen_scale_y = saved_scale_[1];
  g_app.in_menu = saved_in_menu_;
  g_gui.style = saved_style_;
  // The program's shut-down closed the root.
  g_gui.open = saved_gui_open_;
  g_gui.callback = saved_root_proc_;
  // Set after the settings text has been applied, so that the saved value is the one that stays.
  g_app.show_panel = saved_show_panel_;
}

void program_start::stop_program() {
  // Keys and buttons that a test left pressed must not reach the next run.
  shift_key(false);
  reset_input_state();
  if (started_) g_scene.shutdown();
  started_ = false;
  // The device went with the shut-down: textures cached for it would draw black on the next.
  g_app.clear_texture_cache();
  restore_overlay_fonts();
  shutdown_windows();
  g_app.main_window = nullptr;
  g_app.windowed = saved_windowed_;
  if (saved_clock_) {
    // Remembers the furthest clock for the next start, in this fixture or a later one.
    latest_run_tick = std::max(latest_run_tick, now_);
    g_scene_proxie.clock_source = saved_clock_;
    g_scene_proxie.last_tick = saved_tick_;
    g_scene_proxie.restore_time_hold(saved_time_hold_);
  }
  saved_clock_ = nullptr;
}

// The folder stays, so the second start meets the files the first run left. `between` runs while
// no program is up and can change them; it may be empty.
void program_start::restart(const std::function<void()>& between) {
  stop_program();
  if (between) between();
  start_program();
}

// Moves the scene on without drawing. The index given to frame_interval starts at 0 in each call.
void program_start::step(int frames) {
  for (int i = 0; i < frames; ++i) {
    now_ += frame_interval(i);
    g_scene.frame_move();
  }
}

// Moves one frame on, draws it and returns W x H pixels, row after row. The resize keeps that
// length even when the read failed, so a test may index the picture without a check of its own.
std::vector<std::uint32_t> program_start::draw() {
  now_ += draw_interval();
  g_scene.frame_move();
  g_scene.render();
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  px.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
  return px;
}

// Projects a point through the main camera into a picture of w x h pixels. In 800 x 600, a point
// at 0.5, 0.5 after the division by w falls on x = (0.25 + 0.5) * 800 = 600 and y = (0.5 - 0.25) *
// 600 = 150. For a point behind the camera x and y are left as they were.
bool program_start::picture_pixel_of(const vec3& p, int w, int h, int& x, int& y) {
  camera& c = g_scene.main_camera;
  const vec4 clip = transform(p, c.view_matrix(true) * c.projection);
  if (clip.w <= 0) return false;
  // floor, because a cast alone would turn -0.3 into 0 and count a point just outside as inside.
  x = static_cast<int>(std::floor((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(w)));
  y = static_cast<int>(std::floor((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(h)));
  return x >= 0 && x < w && y >= 0 && y < h;
}

gui_window* program_start::open_by_key(int code, void (*proc)(gui_window*, int)) {
  key(code);
  return open_window(proc);
}

// Reports a failure without ending the test, so the caller has to check for null before using the
// result.
vehicle* program_start::current_launch() {
  vehicle* v = g_scene.current_vehicle;
  if (!v || std::strcmp(v->name, "launch") != 0) {
    ADD_FAILURE() << "the launch is not the current vehicle: " << (v ? v->name : "none") << "\n" << g_app.log_text;
    return nullptr;
  }
  return v;
}

gui_window* program_start::panel_instrument(void (*proc)(gui_window*, int)) {
  key('P');
  step(10);
  EXPECT_TRUE(g_app.show_panel) << "P shows the cockpit panel";
  const panel* p = g_scene.cockpit_panel;
  if (!p) {
    ADD_FAILURE() << "no cockpit panel after P";
    return nullptr;
  }
  // Null without a failure when no window of the panel has this procedure; with several, the last
  // one is returned.
  gui_window* own = nullptr;
  for (int i = 0; i < p->window_count; ++i)
    if (p->windows[i] && p->windows[i]->callback == proc) own = p->windows[i];
  return own;
}

void program_start::key(int code) {
  main_wnd_proc(g_app.main_window, msg::key_down, static_cast<std::uintptr_t>(code), 0);
}

void program_start::mouse(std::uint32_t message, std::uintptr_t buttons, int x, int y) {
  // The position is packed as the window procedure takes it, y in the upper 16 bits: 300, 200
  // becomes 200 * 65536 + 300 = 13107500. x must not be negative, as its sign bits would cover y.
  main_wnd_proc(g_app.main_window, message, buttons, static_cast<std::intptr_t>((y << 16) | x));
}

// From overlay units, which run from -screen_scale_x to +screen_scale_x, to a pixel: with a scale
// of 1.25 and W = 1000, x = 0.625 gives (0.5 + 1) * 500 = 750.
int program_start::px(float x) const {
  return static_cast<int>((x / g_draw_2d.screen_scale_x + 1) * static_cast<float>(W) / 2);
}

// y grows upwards in overlay units and downwards in pixels, so +screen_scale_y is row 0.
int program_start::py(float y) const {
  return static_cast<int>((1 - y / g_draw_2d.screen_scale_y) * static_cast<float>(H) / 2);
}

void program_start::move_to(float x, float y) const { mouse(msg::mouse_move, 0, px(x), py(y)); }

// Does not move the clock, unlike click_point: two calls without a step between them happen at the
// same tick.
void program_start::click_at(float x, float y) const {
  move_to(x, y);
  mouse(msg::left_down, mouse_flag_left, px(x), py(y));
  mouse(msg::left_up, 0, px(x), py(y));
}

// Headings lie 0.3 apart from the left edge and entries 0.1 apart below them; entry 0 is the row
// of the headings, so entries count from 1. With both scales 1, entry 3 of menu 2 is at x = -1 +
// 0.6 + 0.05 = -0.35 and y = 1 - 0.05 - 0.3 = 0.65. The pointer passes over the heading first,
// then goes to the entry.
void program_start::choose(int menu, int entry) const {
  const float top = g_draw_2d.screen_scale_y;
  const float x = -g_draw_2d.screen_scale_x + 0.3f * static_cast<float>(menu) + 0.05f;
  const float y = top - 0.05f - 0.1f * static_cast<float>(entry);
  move_to(x, top - 0.05f);
  move_to(x, y);
  click_at(x, y);
}

gui_window* program_start::open_window(void (*proc)(gui_window*, int)) {
  gui_window* w = g_gui.find_child_by_callback(proc);
  // A window that is found but closed counts as none.
  return w && w->open ? w : nullptr;
}

void program_start::client_pixel(const gui_window* w, float x, float y, int& px, int& py) const {
  const scene_proxie& world = g_scene_proxie;
  // Takes the window's own coordinates through its place and the overlay's transform to the range
  // -1 .. 1, with the matrices as they stand at the call. A window that has moved since needs a
  // new call.
  const vec3 at = transform_coord({x, y, 0}, w->world * world.overlay_scale * world.overlay_world);
  px = static_cast<int>(std::lround((at.x + 1) * W / 2));
  py = static_cast<int>(std::lround((1 - at.y) * H / 2));
}

void program_start::click_button(const gui_window* w, const char* text) {
  const gui_rect* r = nullptr;
  // Rectangles count from 1, and some have no text. If several carry the same text, the last one
  // is clicked.
  for (int i = 1; i <= w->rect_count; ++i)
    if (const gui_rect* q = w->rect_at(i); q->text && std::strcmp(q->text, text) == 0) r = q;
  ASSERT_NE(r, nullptr) << text;
  click_rect(w, *r);
}

void program_start::click_rect(const gui_window* w, const gui_rect& r) {
  click_point(w, 0.5f * (r.x1 + r.x2), 0.5f * (r.y1 + r.y2));
}

void program_start::click_point(const gui_window* w, float wx, float wy) {
  int x = 0, y = 0;
  client_pixel(w, wx, wy, x, y);
  now_ += 1000;  // not a double click
  mouse(msg::mouse_move, 0, x, y);
  mouse(msg::left_down, mouse_flag_left, x, y);
  mouse(msg::left_up, 0, x, y);
}

void program_start::drag_point_to(const gui_window* w, float x0, float y0, float x1, float y1) {
  int ax = 0, ay = 0, bx = 0, by = 0;
  // Both ends are worked out before the button goes down, since a window that follows the drag
  // would shift the second.
  client_pixel(w, x0, y0, ax, ay);
  client_pixel(w, x1, y1, bx, by);
  now_ += 1000;
  mouse(msg::mouse_move, 0, ax, ay);
  mouse(msg::left_down, mouse_flag_left, ax, ay);
  mouse(msg::mouse_move, mouse_flag_left, bx, by);
  mouse(msg::left_up, 0, bx, by);
}

// dx and dy are the way of a single step: from x = 100 with dx = 10 and 4 steps the button is
// released at 140.
void program_start::drag(int x, int y, int dx, int dy, int steps) {
  now_ += 1000;
  mouse(msg::mouse_move, 0, x, y);
  mouse(msg::left_down, mouse_flag_left, x, y);
  for (int i = 1; i <= steps; ++i) mouse(msg::mouse_move, mouse_flag_left, x + dx * i, y + dy * i);
  mouse(msg::left_up, 0, x + dx * steps, y + dy * steps);
}

// Presses Tab at most 12 times and returns whatever vehicle is current then, which may be another
// one or null; the caller has to check it.
vehicle* program_start::tab_to_vehicle(const char* name, int frames) {
  auto there = [name] { return g_scene.current_vehicle && std::strcmp(g_scene.current_vehicle->name, name) == 0; };
  for (int i = 0; i < 12 && !there(); ++i) {
    key(vk::tab);
    step(frames);
  }
  return g_scene.current_vehicle;
}

void program_start::look_at(const vec3& p) {
  // A key press counts as 0.1 radians, so a point 0.34 to the right takes three presses of numpad
  // 6. The angles are measured again after each turn, for up to three rounds, and it ends early
  // once both are within half a press.
  for (int round = 0; round < 3; ++round) {
    camera& c = g_scene.main_camera;
    const mat4& m = c.world;
    const vec3 d = p - m.position();
    const float ahead = dot(d, m.forward());
    const int down = static_cast<int>(std::lround(std::atan2(-dot(d, m.up()), ahead) / 0.1f));
    const int right = static_cast<int>(std::lround(std::atan2(dot(d, m.right()), ahead) / 0.1f));
    if (down == 0 && right == 0) return;
    for (int i = 0; i < std::abs(down); ++i) key(vk::numpad0 + (down > 0 ? 2 : 8));
    for (int i = 0; i < std::abs(right); ++i) key(vk::numpad0 + (right > 0 ? 6 : 4));
    // After 25 frames less than a thousandth of the turn is left (0.75 to the 25th), so the next
    // round measures a view at rest.
    step(25);  // the view eases a quarter of the way a frame
  }
}
