// Element trees that tests and benchmarks build in code: a root of a given mass, and boxes that
// stand on points or wheels.
#pragma once
#include <memory>

#include "vehicle/physics/element.h"

// Owns a tree through its root.
using element_tree = std::unique_ptr<element>;

inline element_tree make_root(float mass, float inertia, const char* name = "root") {
  element_tree root = std::make_unique<element>();
  root->kind = element_kind::body;
  std::snprintf(root->name, sizeof root->name, "%s", name);
  root->mass = mass;
  root->i_xx = root->i_yy = root->i_zz = inertia;
  return root;
}

// Four children of `kind` at the corners (+-half_x, y, +-half_z) under the root, in the order
// left-back, right-back, left-front, right-front.
inline void add_corners(element& root, std::int32_t kind, float half_x, float y, float half_z, const char* name) {
  for (float z : {-half_z, half_z})
    for (float x : {-half_x, half_x}) root.add_point(x, y, z, kind, name);
}

// Sets a value on every child of the root.
template <class F>
void for_each_child(element& root, F f) {
  for (element* e = root.first_child; e; e = e->next_sibling) f(*e);
}

// The root at (x, y, z), its tree placed and every element given `velocity`.
inline void place(element& root, float x, float y, float z, vec3 velocity = {0, 0, 0}) {
  root.local.m[3][0] = x;
  root.local.m[3][1] = y;
  root.local.m[3][2] = z;
  root.update_world(&velocity);
}
