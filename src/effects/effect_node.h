// How every effect node is made: allocated without throwing, owned (deleted when its parent
// releases it), and attached under its parent when there is one.
#pragma once
#include <new>

#include "scene_graph/frame.h"

// False, with `out` null, when the node cannot be allocated.
template <class node>
bool create_owned_node(frame* parent, node*& out) {
  out = new (std::nothrow) node;
  if (!out) return false;
  out->owned = true;
  if (parent) parent->attach(out);
  return true;
}
