// The designer's selection: what the pick window holds.

#include <algorithm>
#include <iterator>

#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

void scene_proxie::pick_if_in_window(frame* node) {
  if (!node) return;
  const vec3 p = node->get_position();
  if (p.z == 0.0f) return;
  const vec4 q = transform(p, pick_view_projection);
  if (q.z == 0.0f) return;
  // Divided by the projected depth term, not by w.
  const float sx = q.x / q.z, sy = q.y / q.z;
  const float left = pick_window[0], bottom = pick_window[1], right = pick_window[2], top = pick_window[3];
  if (left < sx && sx < right && bottom < sy && sy < top) add_to_selection(node);
}

void scene_proxie::add_to_selection(frame* node) {
  if (!node) return;
  for (int i = 0; i < selection_count; ++i)
    if (selection[i] == node) return;
  if (selection_count >= 1024 || node->no_select) return;
  node->show_box = true;
  selection[selection_count++] = node;
}

void scene_proxie::clear_design_lists() {
  if (selection_count == 0 && hidden_count == 0 && ignored_count == 0) return;
  selection_count = hidden_count = ignored_count = 0;
  std::fill(std::begin(selection), std::end(selection), nullptr);
  std::fill(std::begin(hidden), std::end(hidden), nullptr);
  std::fill(std::begin(ignored), std::end(ignored), nullptr);
}
