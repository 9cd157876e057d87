// The window: its growing arrays, creation, closing and deletion, accessors, transforms, texts,
// the frames of the styles, and the shared interaction state.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "world/scene_proxie.h"

// These globals are shared by all windows and own nothing. The window and rect pointers among them
// must not outlive their target, which is why gui_forget clears them when a window is retired or a
// rect disposed.
gui_rect* g_tooltip_rect = nullptr;
gui_window* g_hovered_root = nullptr;
gui_window* g_wheel_target = nullptr;
bool g_editing = false;
gui_window* g_edit_window = nullptr;
bool g_edit_multiline = false;
char g_edit_buffer[gui_edit_buffer_size] = {};
std::int32_t g_edit_caret = 0;
bool g_list_focus = false;
gui_window* g_focus_window = nullptr;
bool g_type_ahead_pending = false;
std::int32_t g_type_ahead_time = 0;
gui_window* g_key_capture = nullptr;
std::int32_t g_captured_key = 0;

namespace {

// Number of gui_walk guards now alive. Above zero, gui_dispose parks objects in the two lists
// below, because a caller further up may still hold pointers to them.
int walk_depth = 0;
std::vector<std::unique_ptr<gui_window>> dead_windows;
std::vector<std::unique_ptr<gui_rect>> dead_rects;

void flush_dead() {
  // Freeing a window can free no more windows (its subtree went when it was retired), but keep
  // going until both lists stay empty.
  while (!dead_windows.empty() || !dead_rects.empty()) {
    auto windows = std::move(dead_windows);
    auto rects = std::move(dead_rects);
    dead_windows.clear();
    dead_rects.clear();
  }
}

}  // namespace

gui_walk::gui_walk() { ++walk_depth; }
gui_walk::~gui_walk() {
  if (--walk_depth == 0) {
    ++walk_depth;  // freeing runs no callbacks, but guard anyway
    flush_dead();
    --walk_depth;
  }
}

std::int32_t gui_now() { return g_scene_proxie.now_ms; }

void gui_drop_focus() { g_editing = g_list_focus = g_type_ahead_pending = false; }

// Called by retire for every window going away, so that no shared pointer is left dangling. Losing
// the edit or focus window also ends the mode that depends on it.
void gui_forget(const gui_window* w) {
  if (g_edit_window == w) {
    g_edit_window = nullptr;
    g_editing = false;
  }
  if (g_focus_window == w) {
    g_focus_window = nullptr;
    g_list_focus = g_type_ahead_pending = false;
  }
  if (g_key_capture == w) g_key_capture = nullptr;
  if (g_wheel_target == w) g_wheel_target = nullptr;
  if (g_hovered_root == w) g_hovered_root = nullptr;
  if (g_draw_2d.msgbox_owner == w) g_draw_2d.msgbox_owner = nullptr;
}

void gui_forget(const gui_rect* r) {
  if (g_tooltip_rect == r) g_tooltip_rect = nullptr;
}

// Takes over w, which the caller must already have removed from its parent's array. Retiring at
// once sends the close event and takes the subtree down; only the freeing waits, until no gui_walk
// is alive.
void gui_dispose(gui_window* w) {
  if (!w) return;
  w->retire();
  if (walk_depth > 0)
    dead_windows.emplace_back(w);
  else
    delete w;
}

void gui_dispose(gui_rect* r) {
  if (!r) return;
  gui_forget(r);
  if (walk_depth > 0)
    dead_rects.emplace_back(r);
  else
    delete r;
}

// ---------------------------------------------------------------- construction and deletion

gui_window::gui_window() : rects(array_step, nullptr), children(array_step, nullptr) {}

gui_window::~gui_window() {
  retire();
  rects.clear();
  children.clear();
}

// Runs once. The flag is set before the callback, so a callback that leads back here returns at
// once. The callback comes before clear so that it still sees its children, and gui_forget comes
// last because the callbacks may have made this window the focus again.
void gui_window::retire() {
  if (retired_) return;
  retired_ = true;
  if (callback && open) callback(this, gui_event::close);
  clear();
  gui_forget(this);
}

void gui_window::send(int event) {
  if (callback) callback(this, event);
}

// Returns the new rect's number, counted from 1 as rect_at expects: the fifth rect sits in slot 4
// and gives 5. Growing the array moves only pointers, so gui_rect pointers held elsewhere stay
// valid.
int gui_window::add_rect() {
  if (rect_count >= rect_capacity) {
    rect_capacity += array_step;
    rects.resize(static_cast<std::size_t>(rect_capacity), nullptr);
  }
  rects[static_cast<std::size_t>(rect_count)] = new gui_rect;
  return ++rect_count;
}

gui_rect* gui_window::add_rect(float x1, float y1, float x2, float y2, int kind) {
  add_rect();
  gui_rect* r = last_rect();
  r->set_geometry(x1, y1, x2, y2, kind);
  return r;
}

int gui_window::add_child() {
  if (child_count >= child_capacity) {
    child_capacity += array_step;
    children.resize(static_cast<std::size_t>(child_capacity), nullptr);
  }
  auto* w = new gui_window;
  w->parent = this;
  children[static_cast<std::size_t>(child_count)] = w;
  return ++child_count;
}

void gui_window::remove_last_rect() {
  if (rect_count <= 0) return;
  gui_rect* r = rects[static_cast<std::size_t>(rect_count - 1)];
  rects[static_cast<std::size_t>(rect_count - 1)] = nullptr;
  --rect_count;
  gui_dispose(r);
}

// Removes all children and rects. Each child is cleared before it is disposed, so close events
// reach the deepest windows first. The counts drop to 0 only after their loops, so callbacks
// meanwhile can get null from child_at and must check.
void gui_window::clear() {
  // Taken out of the array before each is retired, so that a callback walking this window
  // meanwhile finds only what is left.
  for (int i = 0; i < child_capacity && i < static_cast<int>(children.size()); ++i) {
    gui_window* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    children[static_cast<std::size_t>(i)] = nullptr;
    c->clear();
    gui_dispose(c);
  }
  child_count = 0;
  for (int i = 0; i < rect_capacity && i < static_cast<int>(rects.size()); ++i) {
    gui_rect* r = rects[static_cast<std::size_t>(i)];
    if (!r) continue;
    rects[static_cast<std::size_t>(i)] = nullptr;
    gui_dispose(r);
  }
  rect_count = 0;
}

// index counts from 0 here, unlike child_at and current_child, which count from 1. Edit and list
// focus are dropped even when the index is out of range.
void gui_window::close_child_at(int index) {
  if (index >= 0 && index < child_count) {
    gui_window* c = children[static_cast<std::size_t>(index)];
    // Out of the list first: its event 7 may walk or change this window's children.
    for (int i = index; i + 1 < child_count; ++i)
      children[static_cast<std::size_t>(i)] = children[static_cast<std::size_t>(i + 1)];
    children[static_cast<std::size_t>(child_count - 1)] = nullptr;
    --child_count;
    // Keeps current_child on the same window after the shift. Removing index 2, which is child 3,
    // turns a current child of 5 into 4, turns 3 into 0 for none, and leaves 2 alone.
    if (current_child > index) current_child = current_child == index + 1 ? 0 : current_child - 1;
    if (c) {
      c->send(gui_event::close);
      // The event has been sent, so open is cleared to stop retire from sending it a second time.
      c->open = false;
      c->clear();
      gui_dispose(c);
    }
  }
  gui_drop_focus();
}

// Sends close events down the tree without itself removing anything. open is cleared before the
// callback, so a nested close sends no second event. If the callback gets this window retired, its
// children are already gone and the loop is skipped.
void gui_window::close() {
  // The guard first: a callback that removes this window leaves its memory until the guard ends.
  gui_walk walk;
  if (callback && open) {
    open = false;
    callback(this, gui_event::close);
    if (retired_) return;
  }
  for (int i = 0; i < child_count; ++i)
    if (gui_window* c = child_at(i + 1)) c->close();
}

// The order matters: the old callback gets its close event before the new one is stored and
// receives open. The guard keeps this object's memory valid for the retired_ check if that close
// event removes the window.
void gui_window::set_callback(gui_window_proc proc) {
  gui_walk walk;
  close();
  gui_drop_focus();
  // A window removed by its own close event takes no new callback.
  if (retired_) return;
  callback = proc;
  send(gui_event::open);
}

// ---------------------------------------------------------------- accessors

gui_rect* gui_window::rect_at(int index) const {
  if (index < 1 || index > rect_count || index > static_cast<int>(rects.size())) return nullptr;
  return rects[static_cast<std::size_t>(index - 1)];
}

gui_window* gui_window::child_at(int index) const {
  if (index < 1 || index > child_count || index > static_cast<int>(children.size())) return nullptr;
  return children[static_cast<std::size_t>(index - 1)];
}

gui_rect* gui_window::find_rect(int k) const {
  for (int i = 1; i <= rect_count; ++i)
    if (gui_rect* r = rect_at(i); r && r->kind == k) return r;
  return nullptr;
}

gui_rect* gui_window::find_last_rect(int k) const {
  for (int i = rect_count; i >= 1; --i)
    if (gui_rect* r = rect_at(i); r && r->kind == k) return r;
  return nullptr;
}

gui_window* gui_window::find_child(int s) const {
  for (int i = 1; i <= child_count; ++i)
    if (gui_window* c = child_at(i); c && c->style == s) return c;
  return nullptr;
}

gui_window* gui_window::find_last_child(int s) const {
  for (int i = child_count; i >= 1; --i)
    if (gui_window* c = child_at(i); c && c->style == s) return c;
  return nullptr;
}

int gui_window::index_of(const gui_window* w) const {
  for (int i = 1; i <= child_count; ++i)
    if (child_at(i) == w) return i;
  return 0;
}

int gui_window::index_of(const gui_rect* r) const {
  for (int i = 1; i <= rect_count; ++i)
    if (rect_at(i) == r) return i;
  return 0;
}

void gui_window::set_current_rect(const gui_rect* r) { current_rect = r ? index_of(r) : 0; }
void gui_window::set_current_child(const gui_window* w) { current_child = w ? index_of(w) : 0; }

bool gui_window::current_text_is(const char* t) const {
  const gui_rect* r = current();
  return r && r->text && t && strcasecmp(r->text, t) == 0;
}

bool gui_window::last_child_text_is(const char* t) const {
  const gui_window* c = last_child();
  return c && t && strcasecmp(c->selected_list_text(), t) == 0;
}

void gui_window::add_child_list_line(const char* t) {
  if (gui_window* c = last_child()) c->add_list_line(t);
}

// Copies the chosen line into the first rect, which in a drop-down is the field beside the arrow.
// This depends on lay_out_style adding that field before any other rect and the list as the last
// child.
void gui_window::select_child_list_line(int line) {
  gui_window* c = last_child();
  if (!c) return;
  c->select_list_line(line);
  if (gui_rect* r = first_rect()) r->set_text(c->selected_list_text());
}

void gui_window::select_child_list_text(const char* t) {
  gui_window* c = last_child();
  if (!c) return;
  c->select_list_text(t);
  if (gui_rect* r = first_rect()) r->set_text(c->selected_list_text());
}

void gui_window::fit_child_list_to_lines() {
  if (gui_window* c = last_child()) c->fit_list_to_lines();
}

int gui_window::child_list_selection() const {
  const gui_window* c = last_child();
  return c ? c->selected_list_index() : -1;
}

// ---------------------------------------------------------------- transforms and texts

void gui_window::set_position(float x, float y) {
  local[3][0] = x;
  local[3][1] = y;
  dirty = true;
}

void gui_window::set_scale(float sx, float sy) {
  local[0][0] = sx;
  local[1][1] = sy;
  dirty = true;
}

void gui_window::reset_transform() {
  width = height = ray_distance = 0;
  press_x = press_y = pointer_x = pointer_y = ray_pointer_x = ray_pointer_y = press_scale_x = press_scale_y = 0;
  text_scale_x = text_scale_y = 1;
  local = world = inverse_world_view = inverse_world = mat4::identity();
  dirty = true;
}

// Writes the factors into the rect corners and sizes of the whole subtree rather than into the
// matrix, so repeated calls multiply: scaling by 2 and then by 0.5 restores the sizes.
void gui_window::scale_by(float fx, float fy) {
  width *= fx;
  height *= fy;
  for (int i = 1; i <= rect_count; ++i)
    if (gui_rect* r = rect_at(i)) {
      r->x1 *= fx;
      r->x2 *= fx;
      r->y1 *= fy;
      r->y2 *= fy;
    }
  for (int i = 1; i <= child_count; ++i)
    if (gui_window* c = child_at(i)) c->scale_by(fx, fy);
  dirty = true;
}

void gui_window::set_title(const char* t) {
  gui_rect* r = find_rect(kind_title_bar);
  if (!r) r = find_rect(kind_heading);
  if (r) r->set_text(t);
}

// Writes the shared buffer back to the rect being edited, which belongs to g_edit_window and not
// necessarily to this window. A text too long for an edit field is dropped whole rather than cut,
// leaving the rect's old text.
void gui_window::commit_edit_buffer() {
  gui_window* w = g_edit_window;
  if (!w || !w->selected_rect) return;
  gui_rect* r = w->rect_at(w->selected_rect);
  if (!r || !r->text) return;
  const std::size_t n = strnlen(g_edit_buffer, sizeof g_edit_buffer);
  if (n >= static_cast<std::size_t>(gui_edit_text_size)) return;
  r->set_text(g_edit_buffer);
  if (r->word_wrap)
    for (char* p = r->text; *p; ++p)
      if (*p == '\r') *p = '\n';
}

// ---------------------------------------------------------------- frames of the styles

void gui_window::set_frame(float x1, float y1, float x2, float y2, int s) {
  clear();
  style = s;
  frame_corners[0] = x1;
  frame_corners[1] = y1;
  frame_corners[2] = x2;
  frame_corners[3] = y2;
  width = x2 - x1;
  height = y2 - y1;
  lay_out_style(x1, y1, x2, y2);
  current_rect = selected_rect = current_child = hovered_rect = hovered_child = 0;
  idle_time = 0;
}

namespace {

// A slider's value per unit of travel; a travel of 0 or less gives no value rather than a
// division by nothing.
float value_scale_of(float travel) { return travel > 0 ? 255.0f / travel : 0.0f; }

}  // namespace

// Adds the rects of the window's style. y grows upwards, so y2 is the top edge and title bars hang
// from it. The order of the add_rect calls sets the rects' numbers, which rect_at and the find
// methods depend on.
void gui_window::lay_out_style(float x1, float y1, float x2, float y2) {
  const float w = x2 - x1, h = y2 - y1;
  switch (style) {
    case style_dialog:
    case style_fixed_dialog: {
      alpha_limited = true;
      add_rect(x1, y1, x2, y2 - 0.08f, kind_background);
      add_rect(x1, y2 - 0.08f, x2, y2, kind_title_bar);
      add_rect(x2 - 0.054f, y2 - 0.072f, x2 - 0.006f, y2 - 0.008f, kind_close_box);
      if (style == style_dialog || resizable)
        add_rect(x2 - 0.114f, y2 - 0.072f, x2 - 0.066f, y2 - 0.008f, kind_size_box)->checked = maximised;
      if (style == style_dialog) {
        // The grips are bands 0.04 wide centred on the border, so they can be caught from 0.02
        // outside. The side edges stop 0.08 below the top, where the title bar begins.
        add_rect(x1 - 0.02f, y1 + 0.02f, x1 + 0.02f, y2 - 0.08f, kind_edge_left);
        add_rect(x2 - 0.02f, y1 + 0.02f, x2 + 0.02f, y2 - 0.08f, kind_edge_right);
        add_rect(x1 + 0.02f, y1 - 0.02f, x2, y1 + 0.02f, kind_edge_bottom);
        add_rect(x1 + 0.02f, y2 - 0.02f, x2, y2 + 0.02f, kind_edge_top);
        add_rect(x1 - 0.02f, y1 - 0.02f, x1 + 0.02f, y1 + 0.02f, kind_corner_lower_left);
        add_rect(x2 - 0.02f, y1 - 0.02f, x2 + 0.02f, y1 + 0.02f, kind_corner_lower_right);
        add_rect(x1 - 0.02f, y2 - 0.02f, x1 + 0.02f, y2 + 0.02f, kind_corner_upper_left);
        add_rect(x2 - 0.02f, y2 - 0.02f, x2 + 0.02f, y2 + 0.02f, kind_corner_upper_right);
      }
      break;
    }
    case style_panel: add_rect(x1, y1, x2, y2, kind_background)->outlined = false; break;
    case style_text_window: {
      alpha_limited = true;
      add_rect(x1, y1 + 0.08f, x2 - 0.06f, y2, kind_text_area);
      add_rect(x1, y1, x2 - 0.06f, y1 + 0.08f, kind_track);
      add_rect(x2 - 0.06f, y1 + 0.08f, x2, y2, kind_track);
      add_rect(x2 - 0.06f, y1, x2, y1 + 0.08f, kind_filler);
      add_rect(x2 - 0.054f, y1 + 0.088f, x2 - 0.006f, y1 + 0.168f, kind_down_arrow);
      add_rect(x2 - 0.054f, y2 - 0.088f, x2 - 0.006f, y2 - 0.008f, kind_up_arrow);
      gui_rect* v = add_rect(x2 - 0.054f, y1 + 0.176f, x2 - 0.006f, y1 + 0.256f, kind_v_thumb);
      add_rect(x1 + 0.006f, y1 + 0.008f, x1 + 0.066f, y1 + 0.072f, kind_left_arrow);
      add_rect(x2 - 0.126f, y1 + 0.008f, x2 - 0.066f, y1 + 0.072f, kind_right_arrow);
      gui_rect* hz = add_rect(x1 + 0.072f, y1 + 0.008f, x1 + 0.132f, y1 + 0.072f, kind_h_thumb);
      // The room left once the arrows, the gaps and the thumb are taken off: 0.256 up to the
      // thumb's top and 0.096 at the upper end. A height of 1 leaves 0.648. The offset starts at
      // the full travel, which is the top, since y grows upwards.
      v->travel = h - 0.352f;
      v->offset_y = v->committed_y = v->travel;
      if (v->travel < 0.02f) v->visible = false;
      hz->travel = w - 0.264f;
      if (hz->travel < 0.02f) hz->visible = false;
      break;
    }
    case style_list: {
      alpha_limited = true;
      add_rect(x1, y1, x2 - 0.06f, y2, kind_list_area);
      add_rect(x2 - 0.06f, y1, x2, y2, kind_track);
      add_rect(x2 - 0.054f, y1 + 0.008f, x2 - 0.006f, y1 + 0.088f, kind_down_arrow);
      add_rect(x2 - 0.054f, y2 - 0.088f, x2 - 0.006f, y2 - 0.008f, kind_up_arrow);
      gui_rect* v = add_rect(x2 - 0.054f, y1 + 0.096f, x2 - 0.006f, y1 + 0.176f, kind_v_thumb);
      // With no horizontal bar below, only 0.176 and 0.096 come off. The 0.352 high list of a
      // drop-down that opens below has a travel of 0.08.
      v->travel = h - 0.272f;
      v->offset_y = v->committed_y = v->travel;
      if (v->travel < 0.02f) v->visible = false;
      break;
    }
    case style_drop_down: {
      alpha_limited = true;
      add_rect(x1, y2 - 0.08f, x2 - 0.06f, y2, kind_drop_down_field)->text_left = true;
      add_rect(x2 - 0.054f, y2 - 0.08f, x2, y2, kind_down_arrow);
      add_child();
      gui_window* list = last_child();
      // The list lies under the field or, otherwise, to the left of the window at the same width:
      // a window from x 0.5 to 0.9 gets a list from 0.094 to 0.494.
      if (drop_below)
        list->set_frame(x1, y1 - 0.36f, x2, y1 - 0.008f, style_list);
      else
        list->set_frame(2 * x1 - x2 - 0.006f, y2 - 0.32f, x1 - 0.006f, y2 + 0.08f, style_list);
      if (gui_rect* area = list->find_rect(kind_list_area)) area->fill[3] = 255;
      list->open = false;
      break;
    }
    case style_slider_h:
    case style_slider_red_green_h: {
      // The two tracks are the parts on either side of the thumb. It starts at the left end, so
      // the first has no width yet.
      gui_rect* a = add_rect(x1, y2 - 0.048f, x1, y2 - 0.032f, kind_track);
      gui_rect* b = add_rect(x1 + 0.06f, y2 - 0.048f, x2, y2 - 0.032f, kind_track);
      gui_rect* t = add_rect(x1, y2 - 0.072f, x1 + 0.06f, y2 - 0.008f, kind_h_thumb);
      t->travel = w - 0.06f;
      t->value_scale = value_scale_of(t->travel);
      // The red and green variant differs only in its track colours, so once they are set the
      // style becomes the plain one and later tests, find_child included, see style_slider_h.
      if (style == style_slider_red_green_h) {
        a->fill[0] = 255, a->fill[1] = 0, a->fill[2] = 0;
        b->fill[0] = 0, b->fill[1] = 255, b->fill[2] = 0;
        style = style_slider_h;
      }
      break;
    }
    case style_slider_full: {
      gui_rect* a = add_rect(x1, y1 + 0.008f, x1, y2 - 0.008f, kind_track);
      gui_rect* b = add_rect(x1 + h, y1 + 0.008f, x2, y2 - 0.008f, kind_track);
      gui_rect* t = add_rect(x1, y1, x1 + h, y2, kind_h_thumb);
      a->set_colors(color_set_text);
      b->set_colors(color_set_text);
      t->set_colors(color_set_control);
      t->travel = w - h;
      t->value_scale = value_scale_of(t->travel);
      break;
    }
    case style_slider_v: {
      // Narrower than 0.22 the rule's half width turns negative: its size is kept, the thumb's
      // sides in order, so that the pointer still finds it.
      const float xc = (x1 + x2) / 2, t = std::fabs(w / 4 - 0.055f);
      add_rect(xc - 0.006f, y1, xc + 0.006f, y1, kind_track);
      add_rect(xc - 0.006f, y1 + 0.08f, xc + 0.006f, y2, kind_track);
      gui_rect* th = add_rect(xc - t, y1, xc + t, y1 + 0.08f, kind_v_thumb);
      th->travel = h - 0.08f;
      th->value_scale = value_scale_of(th->travel);
      break;
    }
    case style_slider_red_green_v: {
      gui_rect* a = add_rect(x2 - 0.036f, y1, x2 - 0.024f, y1, kind_track);
      gui_rect* b = add_rect(x2 - 0.036f, y1 + 0.08f, x2 - 0.024f, y2, kind_track);
      gui_rect* th = add_rect(x2 - 0.054f, y1, x2 - 0.006f, y1 + 0.08f, kind_v_thumb);
      th->travel = h - 0.08f;
      th->value_scale = value_scale_of(th->travel);
      a->fill[0] = 255, a->fill[1] = 0, a->fill[2] = 0;
      b->fill[0] = 0, b->fill[1] = 255, b->fill[2] = 0;
      style = style_slider_v;
      break;
    }
    case style_spin_box: {
      alpha_limited = true;
      const float m = (y1 + y2) / 2;
      add_rect(x1, y1, x2 - 0.063f, y2, kind_edit_field);
      add_rect(x2 - 0.057f, m + 0.004f, x2 - 0.006f, m + 0.08f, kind_up_arrow);
      add_rect(x2 - 0.057f, m - 0.08f, x2 - 0.006f, m - 0.004f, kind_down_arrow);
      break;
    }
    case style_menu_bar: {
      add_rect(x1, y1, x2, y2, kind_hot_zone)->pressable = false;
      gui_rect* f = add_rect(x1, y2 - 0.1f, x2, y2, kind_filler);
      f->outlined = false;
      f->visible = false;
      break;
    }
    case style_pull_down: {
      gui_rect* f = add_rect(x1, y1, x2, y2, kind_filler);
      f->filled = f->outlined = false;
      f->bevelled = true;
      f->visible = false;
      add_rect(x1, y1, x2, y2, kind_hot_zone);
      break;
    }
    default: break;
  }
}

// Like set_frame without the layout: the window ends up with no rects, ready for the caller to add
// its own. frame_corners keeps its earlier values, and alpha_limited is on for any style.
void gui_window::reset_frame(float x1, float y1, float x2, float y2, int s) {
  clear();
  style = s;
  width = x2 - x1;
  height = y2 - y1;
  current_rect = selected_rect = current_child = hovered_rect = hovered_child = 0;
  idle_time = 0;
  alpha_limited = true;
}

// Builds the three basic rects of a fixed dialog under any style number s, with no size box even
// when resizable is set.
void gui_window::set_fixed_dialog_frame(float x1, float y1, float x2, float y2, int s) {
  reset_frame(x1, y1, x2, y2, s);
  add_rect(x1, y1, x2, y2 - 0.08f, kind_background);
  add_rect(x1, y2 - 0.08f, x2, y2, kind_title_bar);
  add_rect(x2 - 0.054f, y2 - 0.072f, x2 - 0.006f, y2 - 0.008f, kind_close_box);
}

// Hiding also disables these rects, since contains and hover_test reject invisible ones. They stay
// in the array, so the numbers of the other rects do not change.
void gui_window::hide_frame_controls() {
  for (int i = 1; i <= rect_count; ++i) {
    gui_rect* r = rect_at(i);
    if (!r) continue;
    const int k = r->kind;
    if (k == kind_title_bar || k == kind_close_box || k == kind_size_box ||
        (k >= kind_corner_upper_left && k <= kind_edge_top))
      r->visible = false;
  }
}

// Only dialogs take the value, but the walk goes through every child, so a dialog nested in a
// panel is reached too.
void gui_window::set_alpha(float a) {
  if (style == style_dialog || style == style_fixed_dialog) alpha = a;
  for (int i = 1; i <= child_count; ++i)
    if (gui_window* c = child_at(i)) c->set_alpha(a);
}
