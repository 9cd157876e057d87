/*
 * Keeps an ordered list of weak node references without duplicates on append. Searches and changes
 * by node go through count(), which first closes the gaps left by nodes that went, so the shifting
 * code can rely on a dense range below count_.
 */
#include "world/design_list.h"

#include "scene_graph/frame_ref_epoch.h"

int design_list::count() const {
  const std::uint64_t emptied = frame_refs_emptied();
  // An unchanged counter means no reference was emptied since the last scan, so the scan is
  // skipped.
  if (emptied == alive_at_) return count_;
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    frame* node = entries_[static_cast<std::size_t>(i)].get();
    if (!node) continue;
    // With A, gone, C, the node C moves to slot 1 and kept ends at 2.
    if (kept != i) entries_[static_cast<std::size_t>(kept)].reset(node);
    ++kept;
  }
  // Slots past kept still refer to nodes already moved down.
  for (int i = kept; i < count_; ++i) entries_[static_cast<std::size_t>(i)].reset(nullptr);
  count_ = kept;
  alive_at_ = emptied;
  return count_;
}

// No compaction here: a loop reads count() once, then the entries.
frame* design_list::operator[](int i) const {
  return i >= 0 && i < count_ ? entries_[static_cast<std::size_t>(i)].get() : nullptr;
}

int design_list::find(const frame* node) const {
  if (!node) return -1;
  const int n = count();
  for (int i = 0; i < n; ++i)
    if (entries_[static_cast<std::size_t>(i)].get() == node) return i;
  return -1;
}

// One pass: a window selection offers thousands of nodes, most of them once the list is full.
bool design_list::append(frame* node) {
  if (!node) return false;
  // Counting first lets slots of vanished nodes be reused before the capacity test.
  const int n = count();
  if (n >= capacity) return false;
  for (int i = 0; i < n; ++i)
    if (entries_[static_cast<std::size_t>(i)].get() == node) return false;
  entries_[static_cast<std::size_t>(count_++)].reset(node);
  return true;
}

bool design_list::remove(const frame* node) {
  const int at = find(node);
  if (at < 0) return false;
  for (int i = at; i + 1 < count_; ++i)
    entries_[static_cast<std::size_t>(i)].reset(entries_[static_cast<std::size_t>(i + 1)].get());
  // After the shift the last slot repeats its neighbour.
  entries_[static_cast<std::size_t>(--count_)].reset(nullptr);
  return true;
}

bool design_list::replace(const frame* old_node, frame* new_node) {
  const int at = find(old_node);
  // Refusing a null new node keeps the range dense.
  if (at < 0 || !new_node) return false;
  entries_[static_cast<std::size_t>(at)].reset(new_node);
  return true;
}

void design_list::clear() {
  for (int i = 0; i < count_; ++i) entries_[static_cast<std::size_t>(i)].reset(nullptr);
  count_ = 0;
}
