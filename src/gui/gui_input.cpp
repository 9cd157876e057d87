// Pointer routing (the hover, press, drag and release passes and their ray variants), the
// behaviour of each rect kind on click, drag and release, and keyboard and wheel input.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace {

// Windows virtual key codes. The arrows must stay the unbroken run 37 to 40, which
// handle_navigation_key tests as a range.
constexpr int key_enter = 13, key_escape = 27, key_page_up = 33, key_page_down = 34, key_end = 35, key_home = 36,
              key_left = 37, key_up = 38, key_right = 39, key_down = 40, key_delete = 46, key_backspace = 8;
constexpr int wm_keydown = 256, wm_char = 258, wm_mousewheel = 522;
// On the main screen any of these bits turns a pointer move into a drag; the external windows look
// at bit 1 alone.
constexpr int any_button = 0x01 | 0x02 | 0x10;

bool is_menu(int style) { return style == style_menu_bar || style == style_pull_down; }
bool is_dialog(int style) { return style == style_dialog || style == style_fixed_dialog; }
// Relies on the order of the kind constants: the four corners and four edges must lie together
// between these two, with nothing else among them.
bool is_resize_handle(int kind) { return kind >= kind_corner_upper_left && kind <= kind_edge_top; }

// Takes a point on the window's z = 0 plane through the matrix. With inverse_world_view, screen
// coordinates come out as window coordinates.
void to_window(const mat4& m, float x, float y, float& out_x, float& out_y) {
  const vec3 p = transform_coord({x, y, 0}, m);
  out_x = p.x;
  out_y = p.y;
}

void arrow_cursor_when_done(bool hovered) {
  // Acts only if a resize cursor was shown, so a cursor set elsewhere is not overwritten on each
  // move.
  if (g_draw_2d.resize_cursor_shown && !hovered) {
    platform::set_cursor(platform::cursor_shape::arrow);
    g_draw_2d.resize_cursor_shown = false;
  }
}

}  // namespace

// ---------------------------------------------------------------- hover

bool gui_window::hover(float x, float y) {
  gui_walk walk;
  hovered_rect = hovered_child = 0;
  // Children are asked from last to first, and any child hit comes before the window's own rects.
  for (int i = child_count; i >= 1; --i) {
    gui_window* c = child_at(i);
    if (!c || !c->open || !c->hover(x, y)) continue;
    hovered_child = i;
    // A hit on an ordinary child ends the search. After a menu the loop goes on, so that the menus
    // below get their own hover pass and can show or hide their items.
    if (!is_menu(c->style)) return true;
  }
  if (!hovered_child) {
    to_window(inverse_world_view, x, y, pointer_x, pointer_y);
    for (int i = rect_count; i >= 1; --i)
      if (gui_rect* r = rect_at(i); r && r->hover_test(pointer_x, pointer_y)) {
        hovered_rect = i;
        break;
      }
  }
  if (is_menu(style)) {
    // A menu's items show while the pointer is on one of its rects or children and hide once it
    // leaves. Hot zones keep their visibility, as they are what opens the menu again.
    const bool show = hovered_rect || hovered_child;
    for (int i = 1; i <= rect_count; ++i)
      if (gui_rect* r = rect_at(i); r && r->kind != kind_hot_zone) r->visible = show;
  }
  return hovered_rect || hovered_child;
}

bool gui_window::hover_ray(const vec3& origin, const vec3& direction) {
  // The ray version works in world space with the window's matrix instead of pointer coordinates.
  // It considers only rects with hover_tracked set and stops at the first child hit, menu or not.
  gui_walk walk;
  hovered_rect = hovered_child = 0;
  for (int i = child_count; i >= 1; --i) {
    gui_window* c = child_at(i);
    if (c && c->open && c->hover_ray(origin, direction)) {
      hovered_child = i;
      return true;
    }
  }
  for (int i = rect_count; i >= 1; --i) {
    gui_rect* r = rect_at(i);
    float d = 0;
    if (!r || !r->hover_tracked || !r->hit_test_ray(origin, direction, world, d)) continue;
    hovered_rect = i;
    ray_distance = d;
    // Makes this window the one that handle_key_message sends the wheel to, after the general
    // broadcast.
    if (r->kind == kind_position_pad) g_wheel_target = this;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- press

bool gui_window::press_common(bool ray, const vec3& origin, const vec3& direction, float x, float y) {
  gui_walk walk;
  update_scroll();
  // Focus goes before anything is tested, so that a click on empty space loses it, and
  // begin_text_entry or click_current can set it anew for what was hit.
  gui_drop_focus();
  current_rect = 0;
  for (int i = child_count; i >= 1; --i) {
    gui_window* c = child_at(i);
    if (!c) continue;
    // Set before the child is called: the child may send child_pressed to this window from inside
    // its press, and the callback finds the sender through current_child.
    current_child = i;
    if (c->open && (ray ? c->press_ray(origin, direction) : c->press(x, y))) return true;
  }
  if (!ray) {
    to_window(inverse_world_view, x, y, pointer_x, pointer_y);
    // The scale at the time of the press is kept for drag_current, which needs it to turn a resize
    // drag into a change of scale.
    press_scale_x = local[0][0];
    press_scale_y = local[1][1];
    press_x = x;
    press_y = y;
  }
  current_child = 0;
  // A list keeps its chosen line when the press lands on its arrows or track; other windows lose
  // their selection.
  if (style != style_list) selected_rect = 0;
  // From the last rect to the first, so that of two overlapping rects in one drawing pass the
  // upper one is hit.
  for (int i = rect_count; i >= 1; --i) {
    gui_rect* r = rect_at(i);
    if (!r) continue;
    if (ray) {
      float d = 0;
      if (!r->hit_test_ray(origin, direction, world, d)) continue;
      ray_distance = d;
      // The hit point lies at the measured distance along the ray, then goes into window
      // coordinates. ray_pointer keeps it as the start from which drag_to_ray measures its first
      // step.
      const vec3 hit = origin + direction * ray_distance;
      const vec3 local_hit = transform_coord(hit, inverse_world);
      pointer_x = local_hit.x;
      pointer_y = local_hit.y;
      press_scale_x = local[0][0];
      press_scale_y = local[1][1];
      ray_pointer_x = pointer_x;
      ray_pointer_y = pointer_y;
    } else if (!r->contains(pointer_x, pointer_y)) {
      continue;
    }
    current_rect = i;
    break;
  }
  if (gui_rect* r = current()) {
    if (r->editable && !ray) {
      // The character under the click is worked out in gui_rect::draw, which has the font and the
      // layout; until then the caret stands at the end of the text.
      r->place_caret = true;
      r->click_x = pointer_x;
      r->click_y = pointer_y;
    }
    if (r->kind == kind_list_line) selected_rect = current_rect;
    if (r->kind == kind_edit_field) begin_text_entry(current_rect);
  }
  // False when no rect was hit, and the caller then tries the next window behind this one.
  return click_current();
}

// Entry state is shared by the whole GUI, so starting here takes it from any other field. The text
// is cut to the buffer's size, a null text starts empty, and the caret goes to the end.
void gui_window::begin_text_entry(int index) {
  gui_rect* r = rect_at(index);
  if (!r) return;
  g_editing = true;
  selected_rect = index;
  g_edit_window = this;
  g_edit_multiline = r->word_wrap;
  std::snprintf(g_edit_buffer, sizeof g_edit_buffer, "%s", r->text ? r->text : "");
  g_edit_caret = static_cast<int>(std::strlen(g_edit_buffer));
}

// Starts entry in the first visible edit field without a click, and returns false if there is
// none.
bool gui_window::take_text_entry() {
  for (int i = 1; i <= rect_count; ++i) {
    const gui_rect* r = rect_at(i);
    if (r && r->kind == kind_edit_field && r->visible) {
      begin_text_entry(i);
      return true;
    }
  }
  return false;
}

void gui_window::end_text_entry() {
  // Only the owner may end the entry; otherwise a closing window would stop typing in another.
  if (g_edit_window != this) return;
  g_editing = false;
  g_edit_window = nullptr;
}

bool gui_window::press(float x, float y) { return press_common(false, {}, {}, x, y); }

bool gui_window::press_ray(const vec3& origin, const vec3& direction) {
  return press_common(true, origin, direction, 0, 0);
}

// ---------------------------------------------------------------- drag

void gui_window::drag_to(float x, float y) {
  gui_walk walk;
  update_scroll();
  // The loop uses current_child to tell callbacks which child is speaking. The child chosen at the
  // press must be back before this window's own drag event.
  const int saved = current_child;
  for (int i = 1; i <= child_count; ++i) {
    gui_window* c = child_at(i);
    if (!c || !c->open) continue;
    current_child = i;
    c->drag_to(x, y);
  }
  current_child = saved;
  // The step is in screen coordinates and has to become window units: a move of 0.1 at screen
  // scale 2 in a window of scale 0.5 is 0.1 * 2 / 0.5 = 0.4.
  to_window(inverse_world_view, x, y, pointer_x, pointer_y);
  // A collapsed transform moves nothing rather than dividing by nothing.
  if (world[0][0] != 0 && world[1][1] != 0)
    drag_current((x - press_x) * g_draw_2d.screen_scale_x / world[0][0],
                 (y - press_y) * g_draw_2d.screen_scale_y / world[1][1]);
  // The stored point moves along, so the next call gives the step since this one and not since the
  // press.
  press_x = x;
  press_y = y;
}

void gui_window::drag_to_ray(const vec3& origin, const vec3& direction) {
  gui_walk walk;
  update_scroll();
  const int saved = current_child;
  for (int i = 1; i <= child_count; ++i) {
    gui_window* c = child_at(i);
    if (!c || !c->open) continue;
    current_child = i;
    c->drag_to_ray(origin, direction);
  }
  current_child = saved;
  // Uses the distance found at the press instead of testing again, so a drag goes on after the ray
  // has left the rect.
  const vec3 p = transform_coord(origin + direction * ray_distance, inverse_world);
  pointer_x = p.x;
  pointer_y = p.y;
  drag_current(pointer_x - ray_pointer_x, pointer_y - ray_pointer_y);
  ray_pointer_x = pointer_x;
  ray_pointer_y = pointer_y;
}

// ---------------------------------------------------------------- release, broadcast, parent

void gui_window::release() {
  gui_walk walk;
  update_scroll();
  // Children are released before this window clears current_child, since their events reach its
  // callback while it may still need to know which one was pressed.
  for (int i = 1; i <= child_count; ++i)
    if (gui_window* c = child_at(i); c && c->open) c->release();
  release_current();
  current_rect = current_child = 0;
  platform::set_cursor(platform::cursor_shape::arrow);
}

void gui_window::broadcast_event(int event) {
  gui_walk walk;
  // A closed window's callback hears nothing, but its children are still visited and judged by
  // their own open flag. current_child is left on the last child visited.
  if (callback && open) callback(this, event);
  for (int i = child_count; i >= 1; --i) {
    gui_window* c = child_at(i);
    if (!c) continue;
    current_child = i;
    c->broadcast_event(event);
  }
}

// Reports this window to its parent as if it had been clicked: pressed, then released, with
// current_child pointing at it.
void gui_window::notify_parent() {
  gui_walk walk;
  gui_window* p = parent;
  if (!p || !p->callback) return;
  p->current_child = p->index_of(this);
  p->send(gui_event::child_pressed);
  // The first event may have removed the parent (or this window with it).
  if (!p->retired_) p->send(gui_event::child_released);
}

// ---------------------------------------------------------------- kinds on click, drag, release

void gui_window::step_thumb(gui_rect* t, bool vertical, float s) {
  if (!t) return;
  // The committed value is where the thumb rests between drags, and the offset is where it is
  // drawn. Both are set, so a later drag starts from the stepped position. With travel 0.6, a step
  // of 0.2 from 0.5 stops at 0.6.
  float& committed = vertical ? t->committed_y : t->committed_x;
  float& offset = vertical ? t->offset_y : t->offset_x;
  committed = std::clamp(committed + s, 0.0f, std::max(t->travel, 0.0f));
  offset = committed;
}

bool gui_window::click_current() {
  gui_walk walk;
  gui_rect* r = current();
  if (!r) return false;
  if (style == style_list || style == style_text_window) {
    // A press on any rect of a list or text window gives it the arrow keys and the wheel.
    g_list_focus = true;
    g_focus_window = this;
  }
  gui_rect* vt = find_rect(kind_v_thumb);
  gui_rect* ht = find_rect(kind_h_thumb);
  // At least 1, because these are divisors below and an empty list or text counts zero.
  const float lines = static_cast<float>(std::max(1, count_list_lines()));
  const float rows = static_cast<float>(std::max(1, text_rows));
  const float columns = static_cast<float>(std::max(1, text_columns));
  const int k = r->kind;
  auto spin = [&](int d) {
    gui_rect* f = find_rect(kind_edit_field);
    if (!f || !f->text) return;
    // Whatever the user typed: read in 64 bits (strtoll holds an overlong number at its
    // limit), and the step stops at the limit too.
    char* end = nullptr;
    long long n = std::strtoll(f->text, &end, 10);
    // Text that doesn't start with a number counts as 0, so the first click up gives 1.
    if (end == f->text) n = 0;
    if (d > 0 && n < LLONG_MAX) ++n;
    if (d < 0 && n > LLONG_MIN) --n;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", n);
    f->set_text(buf);
  };
  if (k == kind_up_arrow || k == kind_down_arrow) {
    // Up is positive because y grows upwards. An arrow moves one line's share of the travel: with
    // 20 lines and a travel of 0.4 that is 0.02.
    const float sign = k == kind_up_arrow ? 1.0f : -1.0f;
    if (style == style_list && vt)
      step_thumb(vt, true, sign * vt->travel / lines);
    else if (style == style_text_window && vt)
      step_thumb(vt, true, sign * vt->travel / rows);
    else if (style == style_spin_box)
      spin(k == kind_up_arrow ? 1 : -1);
  } else if ((k == kind_left_arrow || k == kind_right_arrow) && style == style_text_window && ht) {
    step_thumb(ht, false, (k == kind_right_arrow ? 1.0f : -1.0f) * ht->travel / columns);
  } else if (k == kind_track) {
    if (style == style_list && vt) {
      // A click on the track beyond the thumb moves five lines, one level with the thumb nothing.
      // In a list shorter than five the step exceeds the travel and step_thumb stops it at the
      // end.
      const float step = 5 / lines * vt->travel;
      if (pointer_y > vt->y2 + vt->offset_y)
        step_thumb(vt, true, step);
      else if (pointer_y < vt->y1 + vt->offset_y)
        step_thumb(vt, true, -step);
    } else if (style == style_text_window) {
      // Two tracks share one kind here. The one find_rect returns counts as horizontal and any
      // other as vertical, so the order in which the rects are added matters.
      if (r == find_rect(kind_track)) {
        if (ht) {
          const float step = 5 * ht->travel / columns;
          if (pointer_x > ht->x2 + ht->offset_x)
            step_thumb(ht, false, step);
          else if (pointer_x < ht->x1 + ht->offset_x)
            step_thumb(ht, false, -step);
        }
      } else if (vt) {
        const float step = 5 * vt->travel / rows;
        if (pointer_y > vt->y2 + vt->offset_y)
          step_thumb(vt, true, step);
        else if (pointer_y < vt->y1 + vt->offset_y)
          step_thumb(vt, true, -step);
      }
    } else if ((style == style_slider_h || style == style_slider_full) && ht) {
      // A tenth of the travel per click, ten clicks from end to end.
      if (pointer_x > ht->x2 + ht->offset_x)
        step_thumb(ht, false, 0.1f * ht->travel);
      else if (pointer_x < ht->x1 + ht->offset_x)
        step_thumb(ht, false, -0.1f * ht->travel);
    }
  } else if (k == kind_position_pad) {
    // The offsets are measured from the corner at x1, y1. The inner max keeps the upper bound from
    // falling below zero, which std::clamp doesn't allow.
    r->offset_x = std::clamp(pointer_x - r->x1, 0.0f, std::max(r->x2 - r->x1, 0.0f));
    r->offset_y = std::clamp(pointer_y - r->y1, 0.0f, std::max(r->y2 - r->y1, 0.0f));
  }
  update_scroll();
  // A window with a callback handles its own events; one without passes them to its parent.
  if (callback) {
    send(gui_event::pressed);
  } else if (parent && parent->callback) {
    // A list tells its parent about presses on lines, not on its scroll parts. A track press also
    // counts as a drag because the thumb has moved. The callback is tested again, as the first
    // event may have removed it.
    if (!(style == style_list && k != kind_list_line)) parent->send(gui_event::child_pressed);
    if (k == kind_track && parent->callback) parent->send(gui_event::child_dragged);
  }
  // Read after the callbacks, so the answer reflects what they left behind.
  return current_rect != 0;
}

void gui_window::drag_current(float dx, float dy) {
  gui_walk walk;
  gui_rect* r = current();
  if (!r) return;
  const int k = r->kind;
  if (k == kind_title_bar) {
    // The step is in window units while the position is in the parent's, hence the factor: 0.4 in
    // a window of scale 0.5 moves it by 0.2.
    local[3][0] += dx * local[0][0];
    local[3][1] += dy * local[1][1];
    dirty = true;
  } else if (k == kind_h_thumb) {
    // Only the drawn offset follows the drag; release_current makes it the committed one.
    r->offset_x = std::clamp(r->offset_x + dx, 0.0f, std::max(r->travel, 0.0f));
  } else if (k == kind_v_thumb) {
    r->offset_y = std::clamp(r->offset_y + dy, 0.0f, std::max(r->travel, 0.0f));
  } else if (k == kind_position_pad) {
    r->offset_x = std::clamp(pointer_x - r->x1, 0.0f, std::max(r->x2 - r->x1, 0.0f));
    r->offset_y = std::clamp(pointer_y - r->y1, 0.0f, std::max(r->y2 - r->y1, 0.0f));
  } else if (k == kind_knob) {
    // Moving right or up raises the value, moving left or down lowers it: with a value_scale of
    // 0.5, 0.1 on both axes adds 0.1.
    r->offset_x = std::clamp(r->offset_x + r->value_scale * (dx + dy), 0.0f, 1.0f);
  } else if (is_resize_handle(k)) {
    // A frame without width or height does not resize instead of dividing by nothing.
    const float sx = width != 0 ? press_scale_x * dx / width : 0;
    const float sy = height != 0 ? press_scale_y * dy / height : 0;
    // A corner sets two of these flags and an edge one, so the two axes are handled separately
    // below.
    const bool left = k == kind_corner_upper_left || k == kind_corner_lower_left || k == kind_edge_left;
    const bool right = k == kind_corner_upper_right || k == kind_corner_lower_right || k == kind_edge_right;
    const bool top = k == kind_corner_upper_left || k == kind_corner_upper_right || k == kind_edge_top;
    const bool bottom = k == kind_corner_lower_left || k == kind_corner_lower_right || k == kind_edge_bottom;
    if (left || right) {
      // Half the step goes into the position, so a frame centred on its origin keeps its opposite
      // edge. Width 2 at scale 1 pulled right by 0.2 becomes 2.2 wide and moves 0.1: from -1..1 to
      // -1..1.2.
      local[3][0] += dx / 2;
      local[0][0] = std::max(local[0][0] + (right ? sx : -sx), 0.5f);
    }
    if (top || bottom) {
      local[3][1] += dy / 2;
      local[1][1] = std::max(local[1][1] + (top ? sy : -sy), 0.5f);
    }
    // Position and scale are part of local, so the matrices are rebuilt at the next draw.
    dirty = true;
  } else if (r->movable) {
    r->offset_x += dx;
    r->offset_y += dy;
  }
  update_scroll();
  if (callback)
    send(gui_event::dragged);
  else if (parent && parent->callback)
    parent->send(gui_event::child_dragged);
}

void gui_window::release_current() {
  gui_rect* r = current();
  if (!r) return;
  const int k = r->kind;
  const draw_2d& d2 = g_draw_2d;
  if (k == kind_close_box) {
    // Closed before the event, so the callback already sees the window shut. The test of open
    // further down then keeps a released event from following.
    open = false;
    gui_drop_focus();
    send(gui_event::close);
  } else if (k == kind_size_box) {
    // Repeated clicks go round from normal to maximised to small and back to normal.
    if (maximised) {
      maximised = false;
      small = true;
    } else if (small) {
      small = false;
    } else {
      maximised = true;
    }
    r->checked = maximised;
    // A resizable window lays itself out again on the open event; any other is merely scaled.
    if (resizable) {
      send(gui_event::open);
    } else {
      // Small is half size, under the 0.75 at which draw() picks the small fonts. Maximised is 1.5
      // times the tighter fit: width 2 and height 1 on screen scales 2 and 1.5 give 1.5 * min(1,
      // 1.5) = 1.5.
      float s = 1;
      if (maximised)
        s = width > 0 && height > 0 ? 1.5f * std::min(d2.screen_scale_x / width, d2.screen_scale_y / height) : 1;
      else if (small)
        s = 0.5f;
      local[0][0] = local[1][1] = s;
      if (gui_rect* bg = find_rect(kind_background)) {
        // Pulls the window back until its right and top edges lie on the screen: with screen scale
        // 1, window scale 1.5 and x2 of 0.5 the position may be at most 0.25.
        local[3][0] = std::min(local[3][0], d2.screen_scale_x - local[0][0] * bg->x2);
        local[3][1] = std::min(local[3][1], d2.screen_scale_y - local[1][1] * bg->y2);
      }
      dirty = true;
    }
  } else if (k == kind_check_box) {
    // The state changes before the released event, so a callback reads the new value.
    r->checked = !r->checked;
  } else if (k == kind_push_button || (k >= kind_wide_picture_button && k <= kind_dark_tile_button)) {
    // The second test is a range over the kind constants, so a new button kind has to lie between
    // these two to toggle.
    if (r->toggle) r->checked = !r->checked;
  } else if (k == kind_h_thumb) {
    r->committed_x = r->offset_x;
  } else if (k == kind_v_thumb) {
    r->committed_y = r->offset_y;
  } else if (is_resize_handle(k) && resizable) {
    const float sx = local[0][0], sy = local[1][1];
    // Turns the dragged scale into a real size and resets the scale to 1. A left corner of -0.5
    // with width 1 at scale 1.5 becomes -0.75, and the right one 0.75.
    frame_corners[0] *= sx;
    frame_corners[1] *= sy;
    frame_corners[2] = frame_corners[0] + width * sx;
    frame_corners[3] = frame_corners[1] + height * sy;
    local[0][0] = local[1][1] = 1;
    dirty = true;
    // Set just for this event, so that the window builds itself from frame_corners this once.
    use_frame = true;
    send(gui_event::open);
    use_frame = false;
  }
  update_scroll();
  if (callback && open) {
    send(gui_event::released);
    // Choosing an item shuts the menu by hiding its rects; the hot zones stay so that it can open
    // again.
    if (is_menu(style) && k == kind_menu_item)
      for (int i = 1; i <= rect_count; ++i)
        if (gui_rect* q = rect_at(i); q && q->kind != kind_hot_zone) q->visible = false;
  } else if (style == style_drop_down) {
    // The list is the drop-down's last child. A click on the closed field toggles it, and the list
    // has the keys only while it is open.
    if (gui_window* list = last_child()) {
      list->open = !list->open;
      g_list_focus = list->open;
      g_focus_window = list;
    }
  } else if (parent && parent->style == style_drop_down) {
    gui_window* drop = parent;
    if (k == kind_list_line) {
      // The chosen line goes into the field before the event, so the owner can read it there. The
      // event goes to the owner of the drop-down, with current_child naming the drop-down and not
      // its list.
      if (gui_rect* field = drop->find_rect(kind_drop_down_field)) field->set_text(selected_list_text());
      open = false;
      if (gui_window* owner = drop->parent; owner && owner->callback) {
        owner->current_child = owner->index_of(drop);
        owner->send(gui_event::child_released);
      }
    }
  } else if (parent && parent->callback) {
    parent->send(gui_event::child_released);
  }
}

// ---------------------------------------------------------------- the root's pointer entry points

gui_window* gui::pointer_root(int& external) {
  // The result is 0 for the main screen and 1 to 4 for the external windows, whose roots lie in
  // external_roots in this order. pointer_to_ndc's handle table must keep the same order.
  external = g_app.from_camera_window ? 1 : g_app.from_map_window ? 2 : g_app.from_radar_window ? 3
           : g_app.from_attitude_window ? 4 : 0;
  return external ? &external_roots[external - 1] : this;
}

bool gui::pointer_to_ndc(int external, int x, int y) {
  float px = 0, py = 0;
  if (external) {
    static constexpr platform::wnd d3d_app::*handles[4] = {&d3d_app::camera_window, &d3d_app::map_window,
                                                           &d3d_app::radar_window, &d3d_app::attitude_window};
    int w = 0, h = 0;
    platform::client_size(g_app.*handles[external - 1], w, h);
    // A minimised window has no client area to place the pointer in.
    if (w <= 0 || h <= 0) return false;
    // Pixels become -1..1 with y turned upwards: x = 150 in a window 200 wide gives 0.5, and y = 0
    // gives 1.
    px = 2.0f * static_cast<float>(x) / static_cast<float>(w) - 1;
    py = -(2.0f * static_cast<float>(y) / static_cast<float>(h) - 1);
  } else {
    g_scene_proxie.pixel_to_ndc(x, y, px, py);
  }
  // Callers read the result from here, so it must be used before the next pointer message
  // overwrites it.
  g_draw_2d.pointer_x = px;
  g_draw_2d.pointer_y = py;
  return true;
}

void gui::handle_mouse_move(int x, int y, int buttons) {
  if (!open) return;
  gui_walk walk;
  int ext = 0;
  gui_window* root = pointer_root(ext);
  if (ext) {
    if (!pointer_to_ndc(ext, x, y)) return;
    const float px = g_draw_2d.pointer_x, py = g_draw_2d.pointer_y;
    // During a drag no hover pass runs, so the hovered rects stay as they were when it began.
    if (buttons & 1) {
      root->drag_to(px, py);
      return;
    }
    const bool hovered = root->hover(px, py);
    // Of the external windows only the first two can become the wheel's second choice in
    // handle_key_message.
    if (ext <= 2) g_hovered_root = hovered ? root : nullptr;
    arrow_cursor_when_done(hovered);
    return;
  }
  g_app.wheel_taken = false;
  g_draw_2d.pointer_buttons = buttons;
  pointer_to_ndc(0, x, y);
  const float px = g_draw_2d.pointer_x, py = g_draw_2d.pointer_y;
  if (buttons & any_button) {
    drag_to(px, py);
    return;
  }
  const bool hovered = hover(px, py);
  // Nothing under the pointer means no tip; otherwise a tip would stay after the pointer had left.
  if (!hovered) g_tooltip_rect = nullptr;
  arrow_cursor_when_done(hovered);
}

namespace {
// The topmost open window below `w` (itself included) whose callback is one of the two.
gui_window* topmost_with(const gui_window* w, gui_window_proc a, gui_window_proc b) {
  for (int i = w->child_count; i >= 1; --i) {
    gui_window* c = w->child_at(i);
    if (!c || !c->open) continue;
    // A child's own descendants are asked before the child, so the innermost match wins. A closed
    // window hides everything inside it.
    if (gui_window* inner = topmost_with(c, a, b)) return inner;
    if (c->callback && (c->callback == a || c->callback == b)) return c;
  }
  return nullptr;
}
}  // namespace

gui_window* gui::waiting_question() const {
  const gui_window_procs& p = g_gui.procs;
  // Without either procedure there is nothing to look for. topmost_with skips windows without a
  // callback, so one missing procedure matches nothing.
  if (!open || (!p.message_box && !p.quit)) return nullptr;
  return topmost_with(this, p.message_box, p.quit);
}

bool gui::handle_mouse_button(int x, int y, int buttons) {
  if (!open) return false;
  gui_walk walk;
  int ext = 0;
  gui_window* root = pointer_root(ext);
  // A question waiting for its answer takes every press, one beside it included: nothing
  // behind it (windows, panels, cockpit controls, the design tools) hears of it.
  gui_window* question = waiting_question();
  if (ext) {
    // With a question waiting, the press counts as taken although nothing receives it.
    if (question || !pointer_to_ndc(ext, x, y)) return question != nullptr;
    return root->press(g_draw_2d.pointer_x, g_draw_2d.pointer_y);
  }
  g_draw_2d.pointer_buttons = buttons;
  pointer_to_ndc(0, x, y);
  if (question) {
    // The question is pressed directly, past its parents, so the holder's current_child has to be
    // set by hand for the events it gets.
    if (gui_window* holder = question->parent) holder->current_child = holder->index_of(question);
    question->press(g_draw_2d.pointer_x, g_draw_2d.pointer_y);
    return true;
  }
  const bool result = press(g_draw_2d.pointer_x, g_draw_2d.pointer_y);
  // A pressed dialog comes to the front. This follows the press because the callback may have
  // changed the children, and the current child is looked up afresh.
  if (gui_window* c = current_child_window(); c && is_dialog(c->style)) swap_to_front(current_child);
  return result;
}

void gui::handle_mouse_up() {
  if (!open) return;
  int ext = 0;
  pointer_root(ext)->release();
}

void gui_window::swap_to_front(int index) {
  if (index < 1 || index > child_count) return;
  // Swaps places with the last child, which is drawn last within its pass and asked first by
  // input. Of A B C D, index 2 gives A D C B. Indices count from 1, the array from 0.
  std::swap(children[static_cast<std::size_t>(index - 1)], children[static_cast<std::size_t>(child_count - 1)]);
  // Keeps current_child on the same window, so the release that follows finds it.
  if (current_child == index) current_child = child_count;
}

// ---------------------------------------------------------------- keys and the wheel

namespace {
bool printable(char c) {
  const auto u = static_cast<unsigned char>(c);
  // The caret moves below take any byte outside this range as a line break.
  return u >= 32 && u <= 127;
}
}  // namespace

namespace {
// Whether `w` is `outer` or lies inside it.
bool within(const gui_window* w, const gui_window* outer) {
  for (; w; w = w->parent)
    if (w == outer) return true;
  return false;
}

// A window and every window above it open.
bool shown(const gui_window* w) {
  for (; w; w = w->parent)
    if (!w->open) return false;
  return true;
}
}  // namespace

// Escape comes first, then key capture, then text entry, then list navigation. The first that
// applies takes the message.
void gui::handle_key_message(void*, int message, std::uintptr_t wparam) {
  gui_walk walk;
  // A capturing window that went away or was hidden however it closed (its own buttons, the
  // close box, Escape, a menu closing the dialogs) gives the keys back to the commands.
  if (g_key_capture && !shown(g_key_capture)) g_key_capture = nullptr;
  const int key = static_cast<int>(wparam & 0xFFFF);
  const bool shift = key_is_down(16), control = key_is_down(17);
  auto capture = [&](int code) {
    // Codes 16 and 17 are Shift and Control themselves. They are passed over, so that the capture
    // waits for the key pressed with them.
    if (code >= 16 && code <= 20) return;
    // The modifiers lie above the key's byte: Control and Shift with key 65 give 65 + 256 + 512 =
    // 833.
    g_captured_key = code + (shift ? 256 : 0) + (control ? 512 : 0);
    g_key_capture->send(gui_event::confirm);
  };
  // One byte stays free for the terminating zero.
  const int max_text = gui_edit_buffer_size - 1;
  int len = static_cast<int>(strnlen(g_edit_buffer, sizeof g_edit_buffer));
  // A callback may have changed the text under the caret.
  g_edit_caret = std::clamp(g_edit_caret, 0, len);
  gui_window* question = waiting_question();
  // A field typed in behind the question keeps what it holds and takes no more keys.
  if (question && g_editing && g_edit_window && !within(g_edit_window, question)) {
    // The text is committed while the entry still has its window, as end_text_entry clears it.
    commit_edit_buffer();
    g_edit_window->end_text_entry();
  }
  if (message == wm_keydown) {
    if (key == key_escape && question) {
      // Escape closes the question alone, unanswered, not the window that asked it.
      g_scene_proxie.play_scene_sound(4, 0);
      question->close();
      return;
    }
    if (key == key_escape) {
      g_scene_proxie.play_scene_sound(4, 0);
      // With the main screen closed, Escape brings the menu bar back instead of closing anything.
      if (!open) {
        if (g_gui.procs.menu_bar) set_callback(g_gui.procs.menu_bar);
        return;
      }
      bool closed = false;
      for (int i = child_count; i >= 1 && !closed; --i) {
        gui_window* c = child_at(i);
        if (!c || !is_dialog(c->style)) continue;
        // Read before the call, which changes it. The loop passes dialogs already shut until it
        // has closed one that was open. close_child_at counts from 0, child_at from 1.
        closed = c->open;
        close_child_at(i - 1);
      }
      // With no open dialog left to close, Escape asks whether to quit.
      if (!closed && g_gui.procs.quit) open_child(g_gui.procs.quit, 0);
      return;
    }
    if (g_key_capture) {
      capture(key);
      return;
    }
    // While a field is typed in, its key presses end here, so the arrows move the caret and not a
    // list. The characters themselves arrive as wm_char.
    if (g_editing) {
      g_scene_proxie.play_scene_sound(4, 0);
      switch (key) {
        case key_left: g_edit_caret = std::max(g_edit_caret - 1, 0); break;
        case key_right: g_edit_caret = std::min(g_edit_caret + 1, len); break;
        // Goes left to the line break and then over it, to the last character of the line above:
        // in "ab", return, "cd" the caret goes from 4 to 1.
        case key_up:
          while (g_edit_caret > 0 && printable(g_edit_buffer[g_edit_caret])) --g_edit_caret;
          while (g_edit_caret > 0 && !printable(g_edit_buffer[g_edit_caret])) --g_edit_caret;
          break;
        case key_down: {
          // The loops stop at the last character. In an empty text the limit is -1 and the caret
          // doesn't move.
          const int e = len - 1;
          while (g_edit_caret < e && printable(g_edit_buffer[g_edit_caret])) ++g_edit_caret;
          while (g_edit_caret < e && !printable(g_edit_buffer[g_edit_caret])) ++g_edit_caret;
          break;
        }
        // With Control to the start or the end of the text, else of the line.
        case key_home:
          // Looks at the character before the caret, so it stops right behind the line break.
          if (control)
            g_edit_caret = 0;
          else
            while (g_edit_caret > 0 && printable(g_edit_buffer[g_edit_caret - 1])) --g_edit_caret;
          break;
        case key_end:
          if (control)
            g_edit_caret = len;
          else
            while (g_edit_caret < len && printable(g_edit_buffer[g_edit_caret])) ++g_edit_caret;
          break;
        case key_delete:
          // Moves the rest of the text and its terminating zero one place left: "abc" with the
          // caret at 1 moves two bytes. At the end there is nothing to delete.
          if (g_edit_caret < len) {
            std::memmove(g_edit_buffer + g_edit_caret, g_edit_buffer + g_edit_caret + 1,
                         static_cast<std::size_t>(len - g_edit_caret));
            commit_edit_buffer();
          }
          break;
        default: break;
      }
      return;
    }
    handle_navigation_key(key);
    return;
  }
  if (message == wm_char) {
    if (g_key_capture) {
      capture(key);
      return;
    }
    if (g_editing) {
      const int c = key & 0xFF;  // Windows-1252
      // A plain Enter confirms a one-line field. With Shift it falls through to the insertion
      // below as a return.
      if (c == key_enter && !g_edit_multiline && !shift && !control) {
        handle_navigation_key(key_enter);
      } else if (c == key_backspace) {
        if (g_edit_caret > 0 && len > 0) {
          // The count takes in the terminating zero, so the text stays closed after the move.
          std::memmove(g_edit_buffer + g_edit_caret - 1, g_edit_buffer + g_edit_caret,
                       static_cast<std::size_t>(len - g_edit_caret + 1));
          --g_edit_caret;
          commit_edit_buffer();
        }
      } else if (!g_edit_multiline && c != key_enter && (c < 32 || c == 127)) {
        // A one-line field holds no control bytes (Ctrl+letters, tab, escape): only the
        // carriage return that Shift+Enter types is kept.
      } else if (len < max_text) {
        // Opens a gap at the caret by moving the tail with its zero one place right. The length
        // test above guarantees room for that zero; in a full buffer the character is dropped.
        std::memmove(g_edit_buffer + g_edit_caret + 1, g_edit_buffer + g_edit_caret,
                     static_cast<std::size_t>(len - g_edit_caret + 1));
        g_edit_buffer[g_edit_caret] = static_cast<char>(c);
        ++g_edit_caret;
        commit_edit_buffer();
      }
      return;
    }
    if (g_list_focus && g_focus_window && g_focus_window->style == style_list) {
      // Characters go to the focused list for type-ahead, and the time is noted for judging how
      // long ago the last one came.
      g_focus_window->list_key(key);
      g_type_ahead_pending = true;
      g_type_ahead_time = gui_now();
    }
    return;
  }
  if (message == wm_mousewheel) {
    // The high word is signed, so the cast is needed: 0xFF88 has to read as -120 and not as 65416.
    const auto delta = static_cast<std::int16_t>((wparam >> 16) & 0xFFFF);
    // While a question waits, the wheel is its alone: its own list scrolls, nothing behind hears.
    if (g_list_focus && g_focus_window && (!question || within(g_focus_window, question))) {
      // Over a focused list or text window one wheel message equals one arrow key.
      handle_navigation_key(delta > 0 ? key_up : key_down);
      return;
    }
    const int event = delta > 0 ? gui_event::wheel_up : gui_event::wheel_down;
    if (question) {
      question->broadcast_event(event);
      return;
    }
    // Every open window with a callback hears the wheel first. The window last chosen by a
    // position pad then gets it once more, or failing that the hovered external root.
    broadcast_event(event);
    if (g_wheel_target && g_wheel_target->callback)
      g_wheel_target->send(event);
    else if (g_hovered_root && g_hovered_root->callback)
      g_hovered_root->send(event);
  }
}

void gui::handle_navigation_key(int key) {
  gui_walk walk;
  if (key == key_enter) {
    if (g_list_focus && g_focus_window) {
      // Enter on a list acts as releasing the mouse would, which takes the current line and closes
      // a drop-down's list.
      g_focus_window->release();
      g_list_focus = false;
    } else if (g_editing && g_edit_window) {
      gui_window* w = g_edit_window;
      gui_rect* r = w->rect_at(w->selected_rect);
      // In a wrapped text Enter is part of the text and confirms nothing.
      if (!r || r->word_wrap) return;
      // Sent before the selection is cleared, so the callback can still see which field was
      // confirmed.
      if (w->callback && w->open) w->send(gui_event::confirm);
      w->current_rect = w->selected_rect = 0;
      g_editing = false;
    } else {
      // A waiting question takes Enter, wherever it was asked from.
      gui_window* c = waiting_question();
      // Without a question Enter goes to the last child, the one swap_to_front puts a pressed
      // dialog in.
      if (!c) c = last_child();
      if (c && c->callback && c->open) c->send(gui_event::confirm);
    }
    return;
  }
  const bool navigation =
      key == key_page_up || key == key_page_down || (key >= key_left && key <= key_down);
  // Without a focused list or text window these keys have no target here.
  if (!navigation || !g_list_focus || !g_focus_window) return;
  if (g_focus_window->style == style_list) {
    g_focus_window->list_key(key);
    g_type_ahead_pending = true;
    g_type_ahead_time = gui_now();
  } else if (g_focus_window->style == style_text_window) {
    g_focus_window->text_window_key(key);
  }
}
