// The body scene node.
#include "vehicle/physics/body.h"

#include <cstdio>
#include <new>

#include "app/d3d_app.h"
#include "scene_graph/mesh.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"

// Couples a scene node to a rigid-body element tree and can build its contact points from a model.
// Each unpaused frame the node's matrix goes into the root, the root is stepped, and the result
// comes back before the base class handles the rest of the frame. Box loading attaches a mesh
// first, then measures the node and adds points to the same tree.
body::body() {
  type = type_body;
  root = new (std::nothrow) element;
  if (root) root->kind = element_kind::body;
}

body::~body() {
  delete root;
  root = nullptr;
  body::release_children();
}

gfx::result new_body(body*& out) {
  out = new (std::nothrow) body;
  if (!out) return gfx::fail;
  out->owned = true;
  return gfx::ok;
}

gfx::result create_body(frame* parent, body*& out) {
  const gfx::result r = new_body(out);
  // With a null parent the node stays unattached and the caller holds the only pointer to it.
  if (r == gfx::ok && parent) parent->attach(out);
  return r;
}

void body::frame_move() {
  physics_world* w = g_physics_world;
  if (root && w && !w->paused()) {
    // Copying in before the step lets a matrix changed on the node since the last frame reach the
    // simulation.
    root->local = local;
    root->step(*w);
    local = root->local;
    update_world();
  }
  frame::frame_move();
}

bool body::load_box_model(const char* file_name) {
  mesh* model = nullptr;
  // The mesh is created last in this test, so a missing root or file name leaves no child behind.
  if (!root || !file_name || create_mesh(this, model) != gfx::ok) return false;
  if (!model->load(file_name)) {
    g_app.log_message("Failed to load %.200s", file_name);
    return false;
  }
  std::snprintf(root->name, sizeof root->name, "%s", file_name);
  compute_box();
  const vec3 lo = box_min, hi = box_max;
  const vec3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                           {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
  for (const vec3& c : corners) root->add_point(c.x, c.y, c.z, element_kind::point, "box_point");
  return true;
}
