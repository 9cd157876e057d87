/*
 * Builds a tree of mesh nodes from the data objects of a model file and lets callers search it or
 * stand it on the terrain. load hands each top-level Frame or Mesh to load_x_object, which calls
 * itself for nested content and leaves the geometry to mesh::load_from_x_data. Failure travels
 * back in two ways: a false return marks a mesh that did not load while its siblings go on, and
 * broken_ stops the whole walk. The light modes should be set before loading, because each new
 * node copies them from the hierarchy.
 */
#include "scene_graph/hierarchy.h"

#include <cmath>
#include <new>

#include "platform/gfx/xfile.h"
#include "scene_graph/model_common.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

hierarchy::hierarchy() {
  type = type_hierarchy;
  name = "hier";
}

hierarchy::~hierarchy() { hierarchy::release_children(); }

// Goes past mesh::release_children to the frame version on purpose: the mesh version would also
// drop this node's own model and materials.
void hierarchy::release_children() { frame::release_children(); }

gfx::result new_hierarchy(hierarchy*& out) {
  out = new (std::nothrow) hierarchy;
  if (!out) return gfx::fail;
  out->owned = true;
  return gfx::ok;
}

gfx::result create_hierarchy(frame* parent, hierarchy*& out) {
  const gfx::result r = new_hierarchy(out);
  if (r == gfx::ok && parent) parent->attach(out);
  return r;
}

bool hierarchy::load(std::string_view file) {
  model_file f;
  const bool found = open_model_file(file, f);
  set_name(f.name.c_str());
  texture_folder = f.folder.substr(0, name_max);
  if (!found) return false;

  gfx::x_document doc;
  std::string error;
  if (!gfx::read_x_file(f.path, doc, error)) {
    g_app.check_result(gfx::invalid_data, __FILE__, __LINE__);
    g_app.log_message("Cannot read the model %.200s: %.200s", f.name.c_str(), error.c_str());
    return false;
  }
  broken_ = false;
  bool all_loaded = true;
  for (const auto& o : doc.objects) {
    // Other top-level objects are passed over, so a transform outside any frame does not touch
    // this node's own matrix.
    if (!o->is("Frame") && !o->is("Mesh")) continue;
    if (!load_x_object(*o, this)) all_loaded = false;
    // Leaves before the radius and box are computed; a mesh that merely failed does not end up
    // here.
    if (broken_) return false;
  }
  compute_radius();
  compute_box();
  // A mesh that failed is logged and left empty; a file that gave no mesh at all is a failure.
  if (!all_loaded) g_app.log_message("Failed to load %.200s: not every mesh in it could be read", f.name.c_str());
  if (!holds_geometry(this)) {
    g_app.log_message("The model %.200s holds no mesh that loads", f.name.c_str());
    return false;
  }
  return true;
}

bool hierarchy::holds_geometry(const frame* node) {
  // The cast holds for both types since a hierarchy is itself a mesh. A count above zero marks
  // loaded geometry: release_model resets it, and a mesh without a material list is given one.
  if ((node->type == type_mesh || node->type == type_hierarchy) && static_cast<const mesh*>(node)->material_count > 0)
    return true;
  for (int i = 0; i < node->child_count; ++i)
    if (const frame* c = node->children[static_cast<std::size_t>(i)]; c && holds_geometry(c)) return true;
  return false;
}

bool hierarchy::load_x_object(const gfx::x_object& data, mesh* node) {
  if (!node) return false;
  if (data.is("Mesh")) {
    if (!data.name().empty()) node->set_name(lower_case(data.name()).c_str());
    // A mesh that does not load leaves its node empty; the rest of the tree goes on loading,
    // and the file's load reports it.
    return node->load_from_x_data(data, texture_folder);
  }
  if (data.is("FrameTransformMatrix")) {
    const auto v = data.values("frameMatrix");
    // Sixteen floats of four bytes, stored row by row: value 13 lands in m[3][1]. A matrix of
    // another size is ignored and the node keeps the one it has.
    if (data.data_size() == 64 && v.size() == 16) {
      for (int i = 0; i < 16; ++i) node->local.m[i / 4][i % 4] = static_cast<float>(v[static_cast<std::size_t>(i)]);
      node->update_world();
    }
    return true;
  }
  if (!data.is("Frame")) return true;  // materials by name, animation keys ...

  mesh* child = nullptr;
  if (create_mesh(node, child) != gfx::ok) {
    broken_ = true;
    return false;
  }
  child->set_light_modes(self_lit, additive);
  // The owner is the hierarchy at the top, however deep the child hangs; its parent is `node`.
  child->owner = this;
  if (!data.name().empty()) child->set_name(lower_case(data.name()).c_str());
  bool all_loaded = true;
  for (const auto& c : data.children()) {
    const gfx::x_object* o = c.object();
    if (!o) {
      g_app.log_message("The frame %.120s of %.120s refers to a missing %.120s", data.name().c_str(), name.c_str(),
                        c.reference_name.c_str());
      broken_ = true;
      return false;
    }
    // A frame named by reference is not made again: references could loop.
    if (c.is_reference && o->is("Frame")) continue;
    if (!load_x_object(*o, child)) all_loaded = false;
    if (broken_) return false;
  }
  return all_loaded;
}

mesh* hierarchy::find_mesh(const char* text, const char* excluded) {
  if (!text) return nullptr;
  const std::string t = lower_case(text);
  const std::string e = excluded ? lower_case(excluded) : std::string();
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    frame* found = c->find_by_name(t.c_str(), excluded ? e.c_str() : nullptr);
    // Each subtree offers a single match; if that is not a plain mesh, the search moves on to the
    // next child.
    if (found && found->type == type_mesh) return static_cast<mesh*>(found);
  }
  return nullptr;
}

void hierarchy::place_children_on_ground() {
  if (!place_on_ground) return;
  const float vertical = local.m[1][1];
  if (vertical == 0.0f || !std::isfinite(vertical)) return;
  for (int i = 0; i < child_count; ++i) {
    frame* c = children[static_cast<std::size_t>(i)];
    if (!c) continue;
    float ground = 0;
    g_graph_world->terrain_height(c->get_x(), c->get_z(), ground);
    // The gap is measured in world units but the move is made under this node's scale: with a
    // vertical scale of 2, a child 10 below the ground is raised by 5. Hence the refusal of a zero
    // scale above.
    c->move_by(0, (ground - c->get_y()) / vertical, 0);
  }
}
