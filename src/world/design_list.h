// One of the design tools' node lists (selected, hidden, ignored): up to 1024 nodes in the order
// they came. Each entry is a weak reference, so a node that goes (its group cleared on a scenery
// load, its parent released, a delete) leaves the list instead of a freed pointer in it; the
// count drops the emptied entries before it is read (only after some node emptied its
// references: a window selection asks for the count of a full list thousands of times).
#pragma once
#include <array>
#include <cstdint>

#include "scene_graph/frame.h"

class design_list {
 public:
  static constexpr int capacity = 1024;

  // Entries in use, those whose node went dropped first (the rest keep their order).
  int count() const;
  bool empty() const { return count() == 0; }
  // The node of entry i; null beyond the count.
  frame* operator[](int i) const;
  // Index of the node; -1 when it is not listed.
  int find(const frame* node) const;
  bool contains(const frame* node) const { return node && find(node) >= 0; }
  // False (nothing changes) for null, a node already listed or a full list.
  bool append(frame* node);
  // The entries after it move down one place; false when it is not listed.
  bool remove(const frame* node);
  // The new node takes the old one's slot; false when the old one is not listed.
  bool replace(const frame* old_node, frame* new_node);
  // Every entry emptied.
  void clear();
  // Drops the entries for which pred(node) holds, keeping the order of the others.
  template <class Pred>
  void erase_if(Pred pred) {
    const int n = count();
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      frame* node = entries_[static_cast<std::size_t>(i)].get();
      if (pred(node)) continue;
      if (kept != i) entries_[static_cast<std::size_t>(kept)].reset(node);
      ++kept;
    }
    for (int i = kept; i < n; ++i) entries_[static_cast<std::size_t>(i)].reset(nullptr);
    count_ = kept;
  }

 private:
  mutable std::array<frame_ref, capacity> entries_;
  mutable int count_ = 0;
  // frame_refs_emptied() when the entries below count_ were last seen all alive; every change
  // made here keeps them so.
  mutable std::uint64_t alive_at_ = ~std::uint64_t{0};
};
