// SHierarchy: its records, the walk of the file's objects, the combined matrices and the bounds.
#include "scene_graph/shierarchy.h"

#include <algorithm>
#include <new>

#include "platform/gfx/anim.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"
#include "platform/gfx/xfile.h"
#include "app/d3d_app.h"
#include "scene_graph/model_common.h"
#include "app/file_util.h"

// ---------------------------------------------------------------------------------------------
// Records

sframe_mesh::~sframe_mesh() {
  release_model_materials(materials, textures);
  // Unchain iteratively: a long chain must not recurse once per container.
  while (next) {
    // The rest of the chain is moved out before n dies at the end of the pass, so each container
    // is destroyed with an empty next and its own destructor has nothing to unchain.
    std::unique_ptr<sframe_mesh> n = std::move(next);
    next = std::move(n->next);
  }
}

// The first child keeps its place and a later one goes in directly behind it, so adding A, B, C
// gives the order A, C, B. The child's own sibling pointer is overwritten, so it must not already
// hang in another list.
void sframe_node::add_child(sframe_node* child) {
  if (!child) return;
  if (!first_child) {
    first_child = child;
    return;
  }
  child->sibling = first_child->sibling;
  first_child->sibling = child;
}

// Takes ownership and puts the container at the head, so a node's meshes are walked in the reverse
// of the order they were added.
void sframe_node::add_mesh(std::unique_ptr<sframe_mesh> container) {
  if (!container) return;
  container->next = std::move(meshes);
  meshes = std::move(container);
}

sframe_link::sframe_link() { root = new_node(); }

sframe_link::~sframe_link() {
  while (next) {
    std::unique_ptr<sframe_link> n = std::move(next);
    next = std::move(n->next);
  }
}

// The link owns its nodes through nodes_, while the tree holds plain pointers. Each node is
// allocated separately, so those pointers stay valid when the vector grows, and they all die with
// the link.
sframe_node* sframe_link::new_node() {
  nodes_.push_back(std::make_unique<sframe_node>());
  return nodes_.back().get();
}

// Depth-first search with its own stack. The sibling is pushed before the child, so a node's whole
// subtree is searched before its siblings, and the first match wins when names repeat. An empty
// name is refused because it would match nodes that have none, such as those load_animation makes.
sframe_node* sframe_link::find(std::string_view wanted) const {
  if (wanted.empty() || !root) return nullptr;
  std::vector<sframe_node*> stack{root};
  while (!stack.empty()) {
    sframe_node* n = stack.back();
    stack.pop_back();
    if (n->name == wanted) return n;
    if (n->sibling) stack.push_back(n->sibling);
    if (n->first_child) stack.push_back(n->first_child);
  }
  return nullptr;
}

// Adds to the head of a second list, independent of the tree, so the animated nodes are linked
// last made first.
void sframe_link::push_node(sframe_node* node) {
  if (!node) return;
  node->next_animated = animated_nodes;
  animated_nodes = node;
}

// ---------------------------------------------------------------------------------------------
// Construction

SHierarchy::SHierarchy() {
  type = type_shierarchy;
  set_name("anim");
}

SHierarchy::~SHierarchy() { SHierarchy::release_children(); }

void SHierarchy::release_children() { frame::release_children(); }

gfx::result create_SHierarchy(frame* parent, SHierarchy*& out) {
  out = new (std::nothrow) SHierarchy;
  if (!out) return gfx::fail;
  out->owned = true;
  if (parent) parent->attach(out);
  return gfx::ok;
}

// ---------------------------------------------------------------------------------------------
// Loading

namespace {

// The name a reference child gives: its own text, or the name of the object its GUID found.
std::string reference_name(const gfx::x_child& c) {
  if (!c.reference_name.empty()) return c.reference_name;
  return c.target ? c.target->name() : std::string();
}

}  // namespace

// Builds the new link aside and touches the current one only when every object has loaded. After a
// failure the old link, name and texture folder still stand.
gfx::result SHierarchy::load(const std::string& file_name) {
  // The night variant ("_n" before the extension) is drawn unlit; the node keeps the name asked
  // for, and the textures come from its folder.
  std::string buffer = lower_case(file_name);
  const bool night_variant = g_file_util.find_n_variant(buffer);
  model_file file;
  if (!open_model_file(buffer, file)) return gfx::fail;
  // Starts again from file_name, because the variant search may have changed buffer.
  std::string stored_name = lower_case(file_name);
  if (stored_name.size() > name_max) stored_name.resize(name_max);
  const std::string folder = file.folder;  // the variant lies beside the model

  gfx::x_document doc;
  std::string error;
  if (!gfx::read_x_file(file.path, doc, error)) {
    g_app.log_message("Failed to load %s: %s", file.name.c_str(), error.c_str());
    return gfx::invalid_data;
  }

  loading_name_ = file.name;
  auto link = std::make_unique<sframe_link>();
  // load_animation raises anim_length while it reads, before the load is known to succeed, so the
  // old value is kept for the failure path.
  const float old_length = anim_length;
  gfx::result r = gfx::ok;
  for (const auto& object : doc.objects) {
    r = load_x_object(*object, *link, link->root, folder);
    if (r != gfx::ok) break;
  }
  loading_name_.clear();
  if (r != gfx::ok) {
    anim_length = old_length;
    return r;
  }

  // The new link replaces the current one.
  if (current_link) {
    // The walk holds the address of the owning pointer rather than a link, so the head and a
    // middle link are taken out the same way. The old link gives up its next before it is
    // destroyed; otherwise the links behind it would go too.
    for (std::unique_ptr<sframe_link>* p = &links; *p; p = &(*p)->next) {
      if (p->get() != current_link) continue;
      std::unique_ptr<sframe_link> old = std::move(*p);
      *p = std::move(old->next);
      break;
    }
  }
  link->next = std::move(links);
  links = std::move(link);
  current_link = links.get();

  set_name(stored_name.c_str());
  unlit = night_variant;
  texture_folder = folder;
  // The order matters: compute_bounds reads the combined matrices that update_world writes.
  update_world();
  compute_bounds();
  return gfx::ok;
}

// Loads one object of the file into the node and recurses through frames. An error from a mesh, a
// matrix or an unresolved reference ends the whole load, whereas an object of a type not handled
// here is skipped as a success.
gfx::result SHierarchy::load_x_object(const gfx::x_object& object, sframe_link& link, sframe_node* node,
                                      const std::string& folder) {
  if (object.is("Mesh")) return load_mesh(object, node, folder);
  if (object.is("FrameTransformMatrix")) {
    auto v = object.values("frameMatrix");
    if (v.size() != 16) v = object.numbers();
    if (v.size() != 16) {
      g_app.log_message("Bad FrameTransformMatrix in %s", loading_name_.c_str());
      return gfx::invalid_data;
    }
    // The sixteen values fill the matrix row by row: value 6 goes to m[1][2] and value 13 to
    // m[3][1].
    for (int i = 0; i < 16; ++i) node->matrix.m[i / 4][i % 4] = static_cast<float>(v[static_cast<std::size_t>(i)]);
    node->file_matrix = node->matrix;
    return gfx::ok;
  }
  if (object.is("AnimationSet")) {
    // The result is dropped on purpose of control flow here: a refused animation is logged, and
    // the model still loads.
    load_animation_set(object, link, node, folder);
    return gfx::ok;
  }
  if (object.is("Animation")) {
    load_animation(object, link, node, folder);
    return gfx::ok;
  }
  if (object.is("Frame")) {
    sframe_node* f = link.new_node();
    f->name = object.name();
    // Hung in the tree before its children are read, so that link.find can already reach it from
    // an animation further on.
    node->add_child(f);
    for (const auto& c : object.children()) {
      const gfx::x_object* child = c.object();
      if (!child) {
        g_app.log_message("Unresolved reference %s in %s", reference_name(c).c_str(), loading_name_.c_str());
        return gfx::invalid_data;
      }
      // A referenced frame would be copied in again, and loop forever when it is an ancestor.
      if (c.is_reference && child->is("Frame")) continue;
      if (gfx::result r = load_x_object(*child, link, f, folder); r != gfx::ok) return r;
    }
    return gfx::ok;
  }
  return gfx::ok;
}

gfx::result SHierarchy::load_animation_set(const gfx::x_object& object, sframe_link& link, sframe_node* node,
                                           const std::string& folder) {
  sframe_node* set = link.new_node();
  set->is_animation = true;
  set->name = object.name();
  node->add_child(set);
  for (const auto& c : object.children()) {
    const gfx::x_object* child = c.object();
    if (!child || !child->is("Animation")) continue;
    // The first refused animation ends the set; the ones read before it stay.
    if (gfx::result r = load_animation(*child, link, set, folder); r != gfx::ok) return r;
  }
  return gfx::ok;
}

// Makes a node that holds the keys and points at the frame they drive. The node joins the tree and
// the animated list before its children are read, so after a refusal it stays there with whatever
// was read up to then.
gfx::result SHierarchy::load_animation(const gfx::x_object& object, sframe_link& link, sframe_node* parent,
                                       const std::string& folder) {
  sframe_node* a = link.new_node();
  a->is_animation = true;
  parent->add_child(a);
  link.push_node(a);
  auto refuse = [&](const std::string& why) {
    g_app.log_message("Animation %s in %s: %s", object.name().c_str(), loading_name_.c_str(), why.c_str());
    return gfx::invalid_arg;
  };
  for (const auto& c : object.children()) {
    if (c.is_reference) {
      const std::string wanted = reference_name(c);
      // Only frames already in this link can be found, so a target must come earlier in the file
      // than the animation that refers to it.
      sframe_node* target = link.find(wanted);
      if (!target) return refuse("no frame named " + wanted + " before it");
      a->target = target;
      continue;
    }
    const gfx::x_object& child = *c.owned;
    if (child.is("Frame")) {
      if (a->target) return refuse("a frame after its target");
      if (gfx::result r = load_x_object(child, link, a, folder); r != gfx::ok) return r;
    } else if (child.is("AnimationKey")) {
      auto kind = child.values("keyType");
      if (kind.size() != 1) return refuse("malformed key table");
      const double k = kind[0];
      // Once this check has passed, k is exactly 0, 1, 2 or 4, so the conversion to an integer
      // below loses nothing.
      if (k != 0 && k != 1 && k != 2 && k != 4) return refuse("unknown key type " + std::to_string(static_cast<long long>(k)));
      gfx::animation_key_table table;
      std::string error;
      if (!gfx::read_animation_key(child, table, error)) return refuse(error);
      if (table.size() == 0) continue;  // an empty table counts as none
      std::uint32_t kind_n = static_cast<std::uint32_t>(k);
      // A node takes one table of each type, since a second one would be appended to the first
      // one's keys. Empty tables were passed over above, so an empty one followed by a full one is
      // not a duplicate.
      const bool duplicate = (kind_n == 0 && !a->rotation_keys.empty()) || (kind_n == 1 && !a->scale_keys.empty()) ||
                             (kind_n == 2 && !a->position_keys.empty()) || (kind_n == 4 && !a->matrix_keys.empty());
      if (duplicate) return refuse("two key tables of type " + std::to_string(kind_n));
      // Keeps the latest key time over all the animations: a key later than anim_length raises it,
      // an earlier one changes nothing.
      auto note = [&](std::uint32_t t) { anim_length = std::max(anim_length, key_time(t)); };
      switch (table.type) {
        case gfx::animation_key_type::rotation:
          for (const auto& key : table.rotations) {
            a->rotation_keys.push_back({key.time, key.rotation});
            note(key.time);
          }
          break;
        case gfx::animation_key_type::scale:
          for (const auto& key : table.vectors) {
            a->scale_keys.push_back({key.time, key.value});
            note(key.time);
          }
          break;
        case gfx::animation_key_type::position:
          for (const auto& key : table.vectors) {
            a->position_keys.push_back({key.time, key.value});
            note(key.time);
          }
          break;
        case gfx::animation_key_type::matrix:
          for (const auto& key : table.matrices) {
            a->matrix_keys.push_back({key.time, key.matrix});
            note(key.time);
          }
          break;
      }
    }
  }
  return gfx::ok;
}

// Fills a container that joins the node only at the end, so a mesh that cannot be read leaves the
// node as it was.
gfx::result SHierarchy::load_mesh(const gfx::x_object& object, sframe_node* node, const std::string& folder) {
  auto container = std::make_unique<sframe_mesh>();
  container->name = object.name();
  gfx::mesh_data data;
  std::string error;
  if (!gfx::load_mesh(object, data, nullptr, error)) {
    g_app.log_message("Mesh %s in %s: %s", object.name().c_str(), loading_name_.c_str(), error.c_str());
    return gfx::invalid_data;
  }
  data.optimize(gfx::mesh_opt::compact | gfx::mesh_opt::attribute_sort | gfx::mesh_opt::vertex_order);

  // Either way the container ends up with at least one material.
  if (!data.materials().empty()) {
    load_model_materials(data.materials(), folder, container->materials, container->textures);
    container->material_count = static_cast<std::uint32_t>(container->materials.size());
  } else {
    // Opaque: with no alpha the default grey would be discarded by the alpha test.
    gfx::material m{};
    m.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    m.ambient = m.specular = m.diffuse;
    container->materials.assign(1, m);
    container->textures.assign(1, nullptr);
    container->material_count = 1;
  }

  vec3 centre;
  // The sphere is computed only when the box succeeded. Its centre is discarded, so sphere_radius
  // is measured from the sphere's own centre, not from the node's origin.
  if (data.compute_bounding_box(container->box_min, container->box_max))
    data.compute_bounding_sphere(centre, container->sphere_radius);
  // data is emptied by this move, so the materials and bounds have to be read from it before.
  container->mesh.data() = std::move(data);
  container->mesh.changed();
  node->add_mesh(std::move(container));
  return gfx::ok;
}

// ---------------------------------------------------------------------------------------------
// Combined matrices and bounds

void SHierarchy::update_world() {
  // The base class goes first, as world is the parent matrix of every root below. A node out of
  // view stops after that, and its frames keep the combined matrices of the last update.
  frame::update_world();
  if (!links || !in_view) return;
  for (sframe_link* l = links.get(); l; l = l->next.get()) update_frame_matrix(l->root, world);
}

void SHierarchy::update_frame_matrix(sframe_node* node, const mat4& parent_matrix) {
  if (!node) return;
  // The parent's matrix is applied after the node's own and post_matrix last. Children start from
  // the result, so they inherit post_matrix too: with shifts along x of 2, 10 and 1 the node lies
  // at 13, and a child shifted by 3, with no post shift, at 16.
  node->combined = node->matrix * parent_matrix * node->post_matrix;
  for (sframe_node* c = node->first_child; c; c = c->sibling) update_frame_matrix(c, node->combined);
}

// Widens box_min and box_max by the meshes of the node and its subtree. The members carry the
// running result between calls, so they must be reset before the first one.
void SHierarchy::compute_node_box(sframe_node* node) {
  if (!node) return;
  for (sframe_mesh* m = node->meshes.get(); m; m = m->next.get()) {
    vec3 lo, hi;
    transform_point(lo, m->box_min, node->combined);
    transform_point(hi, m->box_max, node->combined);
    box_min = {std::min(box_min.x, lo.x), std::min(box_min.y, lo.y), std::min(box_min.z, lo.z)};
    box_max = {std::max(box_max.x, hi.x), std::max(box_max.y, hi.y), std::max(box_max.z, hi.z)};
  }
  for (sframe_node* c = node->first_child; c; c = c->sibling) compute_node_box(c);
}

void SHierarchy::compute_bounds() {
  if (!links) return;
  // The box starts inside out, so that the first mesh replaces both corners; this holds for
  // coordinates within a million of the origin.
  box_min = {1000000, 1000000, 1000000};
  box_max = {-1000000, -1000000, -1000000};
  for (sframe_link* l = links.get(); l; l = l->next.get()) compute_node_box(l->root);
  const vec3 p = get_position();
  // The combined matrices include world, so the position is taken off again to give corners
  // relative to it: with the node at x 100, a box from 95 to 108 becomes -5 to 8.
  box_min = box_min - p;
  box_max = box_max - p;
  local_box_min = box_min;
  local_box_max = box_max;
  // The radius reaches the farther of the two corners from the node's position: corners (-3, 0,
  // -4) and (1, 2, 2) lie 5 and 3 away, which gives 5.
  local_radius = radius = std::max(length(box_min), length(box_max));
}
