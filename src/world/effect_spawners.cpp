/*
 * Marks surplus effect nodes for removal instead of deleting them; their entries stay in live_
 * until forget() erases them.
 */
#include "world/effect_spawners.h"

#include <algorithm>

#include "scene_graph/frame.h"

void effect_spawners::keep(frame& node, spawned_kind kind) {
  live_.push_back({&node, kind});
  int kept = 0;
  // Newest first: the ones past the count are the oldest.
  for (auto it = live_.rbegin(); it != live_.rend(); ++it) {
    // Nodes already marked take no place in the count: with 32 unmarked, a 33rd marks just the
    // oldest.
    if (it->kind != kind || it->node->remove_pending) continue;
    if (++kept > most_of_a_kind) it->node->remove_pending = true;
  }
}

int effect_spawners::live_count(spawned_kind kind) const {
  return static_cast<int>(std::count_if(live_.begin(), live_.end(), [kind](const spawned& s) {
    return s.kind == kind && !s.node->remove_pending;
  }));
}
