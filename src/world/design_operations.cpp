/*
 * Runs each operation over a copied list of the selected nodes; hiding and ignoring then empty the
 * selection, while reordering makes no such call.
 */
#include "world/design_operations.h"

#include <vector>

#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace design_operations {

namespace {

// The list's entries are weak, so one that reads null is left out and callers can use each pointer
// unchecked.
std::vector<frame*> selection(const scene_proxie& w) {
  std::vector<frame*> nodes;
  for (int i = 0, n = w.selected_count(); i < n; ++i)
    if (frame* f = w.selected_objects[i]) nodes.push_back(f);
  return nodes;
}

void reorder_selected(scene_proxie& w, bool to_start) {
  // Nodes move one at a time: with A then B selected, the start ends up as B, A, but the end as A,
  // B.
  for (frame* node : selection(w)) {
    frame* group = node->get_root();
    if (group == node) continue;  // no group to order it in
    if (to_start)
      group->move_child_to_front(node);
    else
      group->move_child_to_back(node);
  }
}

}  // namespace

void hide_selected(scene_proxie& w) {
  for (frame* node : selection(w)) {
    node->enabled = false;
    w.hidden_objects.append(node);
  }
  w.clear_selection();
}

void ignore_selected(scene_proxie& w) {
  for (frame* node : selection(w)) {
    node->hit_testable = false;
    w.ignored_objects.append(node);
  }
  w.clear_selection();
}

void set_selected_back(scene_proxie& w) { reorder_selected(w, true); }
void set_selected_front(scene_proxie& w) { reorder_selected(w, false); }

}  // namespace design_operations
