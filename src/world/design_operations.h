// The Objects Management window's operations on the design lists: the selection hidden or taken
// out of picking, and moved to the start or the end of its group's drawing order. Show All and
// Reset All are the world context's own (show_all_hidden, restore_ignored_objects).
#pragma once

class scene_proxie;

namespace design_operations {

// Each selected node is no longer drawn or hit (listed while the hidden list has room); the
// selection is emptied.
void hide_selected(scene_proxie& w);
// Each selected node is no longer picked but still drawn (listed while the ignored list has
// room); the selection is emptied.
void ignore_selected(scene_proxie& w);
// Each selected node leaves its parent for the start (back) or the end (front) of its topmost
// ancestor's child list; the other children keep their order.
void set_selected_back(scene_proxie& w);
void set_selected_front(scene_proxie& w);

}  // namespace design_operations
