// The design lists: the selection the design tools act on, and the objects hidden or ignored
// by the Objects Management window.

#include <cstdio>
#include <utility>

#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

void scene_proxie::report_selection_count() {
  if (design_tool == 0) return;
  char text[48];
  std::snprintf(text, sizeof text, "%d objects selected", selected_count());
  status_text = text;
}

void scene_proxie::pick_if_in_window(frame* node) {
  if (!node) return;
  const vec4 q = transform(node->get_position(), pick_view_projection);
  // At or behind the camera the division would flip the node into the window.
  if (!(q.z > 0.0f)) return;
  // Divided by the projected depth term, not by w.
  const float sx = q.x / q.z, sy = q.y / q.z;
  const float left = pick_window[0], bottom = pick_window[1], right = pick_window[2], top = pick_window[3];
  if (left < sx && sx < right && bottom < sy && sy < top) add_to_selection(node);
}

void scene_proxie::begin_window_selection(int x0, int y0, int x1, int y1) {
  pixel_to_ndc(x0, y0, pick_window[0], pick_window[1]);
  pixel_to_ndc(x1, y1, pick_window[2], pick_window[3]);
  if (pick_window[0] > pick_window[2]) std::swap(pick_window[0], pick_window[2]);
  if (pick_window[1] > pick_window[3]) std::swap(pick_window[1], pick_window[3]);
  pick_view_projection = camera_view && camera_projection ? *camera_view * *camera_projection : mat4::identity();
}

void scene_proxie::add_to_selection(frame* node) {
  if (!node || node->no_select || !selected_objects.append(node)) return;
  node->show_box = true;
  last_selected.reset(node);
  report_selection_count();
}

bool scene_proxie::remove_from_selection(frame* node) {
  if (!selected_objects.remove(node)) return false;
  node->show_box = false;
  last_selected.reset(nullptr);
  report_selection_count();
  return true;
}

void scene_proxie::replace_in_selection(frame* old_node, frame* new_node) {
  if (!new_node || !selected_objects.replace(old_node, new_node)) return;
  old_node->show_box = false;
  new_node->show_box = true;
  last_selected.reset(new_node);
}

void scene_proxie::clear_selection() {
  for (int i = 0, n = selected_count(); i < n; ++i) selected_objects[i]->hide_boxes();
  selected_objects.clear();
  last_selected.reset(nullptr);
  report_selection_count();
}

void scene_proxie::clear_design_lists() {
  selected_objects.clear();
  hidden_objects.clear();
  ignored_objects.clear();
  // The nodes are about to go: a last_selected kept past them would be read after they went.
  last_selected.reset(nullptr);
}

void scene_proxie::restore_ignored_objects() {
  for (int i = 0, n = ignored_count(); i < n; ++i) ignored_objects[i]->hit_testable = true;
  ignored_objects.clear();
}

void scene_proxie::show_all_hidden() {
  for (int i = 0, n = hidden_count(); i < n; ++i) hidden_objects[i]->enabled = true;
  hidden_objects.clear();
}
