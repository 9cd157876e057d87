/*
 * Swaps the naval radar's global state for a known start and drives its window as a user would.
 * Vehicles built here are owned by the fixture and reach the program through a table callback and
 * a current-vehicle callback. The same window procedure runs either under the GUI root or in a
 * window without a parent, and clicks and drags take the input path that fits. Saving follows the
 * base set-up and restoring precedes the base tear-down, so the two nest.
 */
#include "support/radar_fixture.h"

#include <cmath>
#include <cstring>
#include <tuple>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"

namespace {
// The places of the values, in the order of radar_world_values' fields.
auto radar_places() {
  // A tuple of references: reading it copies the globals out, assigning to it writes them back.
  // The order must match the field lists in save and restore.
  return std::tie(g_naval_radar_child, g_naval_radar_root, g_scene_proxie.vehicle_table, g_app.design_mode,
                  g_draw_2d.screen_scale_x, g_draw_2d.screen_scale_y, g_gui.style);
}
}  // namespace

void radar_world_values::save() {
  std::tie(child, root, vehicle_table, design_mode, screen_scale_x, screen_scale_y, gui_style) = radar_places();
}

void radar_world_values::restore() const {
  radar_places() = std::tie(child, root, vehicle_table, design_mode, screen_scale_x, screen_scale_y, gui_style);
}

void radar_test::SetUp() {
  nav_world_test::SetUp();
  saved_radar_.save();
  scene_proxie& w = g_scene_proxie;
  g_naval_radar_child = naval_radar{};
  g_naval_radar_root = naval_radar{};
  g_nav_scene.current_vehicle = [this] { return current_; };
  // Reads table_ at the time of the call, so vehicles added later are seen too. It captures the
  // fixture, so TearDown has to put the old callback back.
  w.vehicle_table = [this] { return std::span<vehicle* const>(table_.data(), table_.size()); };
  w.camera_heading = nullptr;
  g_app.design_mode = false;
  g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;
  g_gui.style = style_menu_bar;
}

void radar_test::TearDown() {
  g_gui.clear();
  gui_drop_focus();
  parentless_.reset();
  // table_ and current_ hold plain pointers into vehicles_, so they are emptied before the
  // vehicles are freed.
  table_.clear();
  current_ = nullptr;
  vehicles_.clear();
  saved_radar_.restore();
  nav_world_test::TearDown();
}

vehicle& radar_test::add_vehicle(const char* name, const vec3& at, float heading, float speed, float width,
                                 float length) {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->name, sizeof v->name, "%s", name);
  // Taken before the push, so the index is the vehicle's own slot in table_: 0 for the first.
  v->vehicle_index = static_cast<int>(table_.size());
  give_frames(*v);
  // A width of 10 and a length of 100 give x from -5 to 5 and z from -50 to 50.
  v->model->box_min = {-width / 2, -1, -length / 2};
  v->model->box_max = {width / 2, 2, length / 2};
  v->speed = speed;
  place(*v, at, heading);
  table_.push_back(v.get());
  vehicles_.push_back(std::move(v));
  return *vehicles_.back();
}

void radar_test::place(vehicle& v, const vec3& at, float heading) {
  v.heading = heading;
  v.mass_frame->set_orientation(heading, 0, 0);
  v.mass_frame->set_position(at.x, at.y, at.z);
}

void radar_test::make_current(vehicle* v) {
  for (vehicle* t : table_) t->user_controlled = 0;
  current_ = v;
  if (v) v->user_controlled = 1;
}

gui_window* radar_test::open_child() {
  g_gui.open_child(radar_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(radar_window_proc);
  if (w) draw(w);
  return w;
}

gui_window& radar_test::open_parentless() {
  // A second call destroys the earlier window, so a reference to that one must not be kept.
  parentless_ = std::make_unique<gui_window>();
  parentless_->set_callback(radar_window_proc);
  draw(parentless_.get());
  return *parentless_;
}

void radar_test::draw(gui_window* w) {
  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::view, mat4::identity());
  d.set_transform(gfx::ts::projection, mat4::identity());
  w->dirty = true;
  w->draw();
}

gui_rect* radar_test::control(const gui_window* w, const char* caption, int kind) {
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r && r->kind == kind && r->text && std::strcmp(r->text, caption) == 0) return r;
  return nullptr;
}

namespace {

// The pointer at a point of a window: the main window's pixels for a window on the root, the
// toolkit's pointer for a parentless one.
struct pointer {
  gui_window* w;
  void to(float x, float y, bool down, bool first) const {
    const vec3 ndc = transform_coord({x, y, 0}, w->world);
    if (!w->parent) {
      if (first)
        w->press(ndc.x, ndc.y);
      else if (down)
        w->drag_to(ndc.x, ndc.y);
      return;
    }
    // Maps -1..1 to a 640 x 480 picture with y turned over: (0.5, 0.5) becomes pixel (480, 120).
    const int px = static_cast<int>(std::lround((ndc.x + 1) * 320)), py = static_cast<int>(std::lround((1 - ndc.y) * 240));
    if (first)
      g_gui.handle_mouse_button(px, py, 1);
    else
      g_gui.handle_mouse_move(px, py, down ? 1 : 0);
  }
  void up() const {
    if (w->parent)
      g_gui.handle_mouse_up();
    else
      w->release();
  }
};

}  // namespace

void radar_test::click(gui_window* w, const char* caption, int times) {
  const gui_rect* r = control(w, caption);
  // A missing caption ends this function alone; the calling test runs on with the failure
  // recorded.
  ASSERT_NE(r, nullptr) << caption;
  const pointer p{w};
  for (int i = 0; i < times; ++i) {
    p.to(0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), true, true);
    p.up();
  }
}

void radar_test::drag_knob(gui_window* w, const char* caption, float dx) {
  const gui_rect* r = control(w, caption, kind_knob);
  ASSERT_NE(r, nullptr) << caption;
  const pointer p{w};
  const float x = 0.5f * (r->x1 + r->x2), y = 0.5f * (r->y1 + r->y2);
  p.to(x, y, true, true);
  p.to(x + dx, y, true, false);
  p.up();
}
