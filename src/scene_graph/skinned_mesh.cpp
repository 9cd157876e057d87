// CSkinnedMesh: the allocation callbacks, the blended meshes, bone pointers, loading and bounds.
#include "scene_graph/skinned_mesh.h"

#include <algorithm>
#include <new>

#include "platform/gfx/mesh_io.h"
#include "platform/gfx/xfile.h"
#include "app/d3d_app.h"
#include "scene_graph/model_common.h"
#include "app/file_util.h"

namespace {

std::uint32_t blend_limit() {
  // The clamp comes before the cast, as a negative capability would otherwise turn into a huge
  // unsigned limit.
  return static_cast<std::uint32_t>(std::max(0, g_app.caps.max_vertex_blend_matrices));
}

// The layout with a normal put where the flexible vertex formats keep it: after the position and
// any blend weights.
gfx::vertex_layout with_normal(const gfx::vertex_layout& from) {
  // Position and texture coordinate become position, normal, texture coordinate. The caller makes
  // sure that the source layout has no normal yet, since none is looked for here.
  gfx::vertex_layout out;
  bool added = false;
  for (const auto& c : from.components()) {
    const bool before = c.usage == gfx::vertex_usage::position || c.usage == gfx::vertex_usage::blend_weight ||
                        c.usage == gfx::vertex_usage::blend_indices;
    if (!before && !added) {
      out.add(gfx::vertex_usage::normal, 0, gfx::vertex_type::float3);
      added = true;
    }
    out.add(c.usage, c.index, c.type);
  }
  // Reached when the layout holds nothing but position and blend components, so the normal goes
  // last.
  if (!added) out.add(gfx::vertex_usage::normal, 0, gfx::vertex_type::float3);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records and allocation callbacks

skin_mesh_container::~skin_mesh_container() { release_model_materials(materials, textures); }

gfx::result CAllocateHierarchy::create_frame(const std::string& name, gfx::hierarchy_frame*& out) {
  out = nullptr;
  // The hierarchy holds the frame by raw pointer from here on, and destroy_frame is its
  // counterpart.
  auto* f = new (std::nothrow) skin_frame;
  if (!f) return gfx::out_of_memory;
  f->name = name;
  out = f;
  return gfx::ok;
}

// Fills a container from the loader's mesh, taking over its adjacency and skin. A plain mesh goes
// straight into the device mesh; a skinned one is kept as the source from which
// generate_skinned_mesh builds the drawn one. The out pointer stays null on each failure.
gfx::result CAllocateHierarchy::create_mesh_container(gfx::mesh_container_source&& source,
                                                      gfx::hierarchy_mesh*& out) {
  out = nullptr;
  if (source.mesh.fvf() == 0) {
    g_app.log_message("Mesh %s has no flexible vertex format", source.name.c_str());
    return gfx::fail;
  }
  // The unique_ptr frees the container on every early return; only the two release calls hand it
  // to the hierarchy.
  std::unique_ptr<skin_mesh_container> c(new (std::nothrow) skin_mesh_container);
  if (!c) return gfx::out_of_memory;
  c->name = source.name;

  gfx::mesh_data mesh;
  // Lighting needs normals, so a mesh without them is cloned into a layout with room for them
  // before they are computed.
  if (!source.mesh.layout().has(gfx::vertex_usage::normal)) {
    mesh = source.mesh.clone(with_normal(source.mesh.layout()));
    mesh.compute_normals();
  } else {
    mesh = std::move(source.mesh);
  }

  const auto file_materials = mesh.materials();
  // A file without materials still gets one entry, the grey one below, so that subset 0 has a
  // material.
  c->material_count = static_cast<std::uint32_t>(std::max<std::size_t>(1, file_materials.size()));
  c->materials.resize(c->material_count);
  c->textures.resize(c->material_count);
  c->adjacency = std::move(source.adjacency);
  if (!file_materials.empty()) {
    for (std::size_t i = 0; i < file_materials.size(); ++i) {
      gfx::material& m = c->materials[i];
      m = file_materials[i].mat;
      // Ambient light is reflected in the diffuse colour; the file format's material has no
      // ambient of its own.
      m.ambient = m.diffuse;
      if (!file_materials[i].texture_file.empty())
        g_app.load_material_texture(texture_folder, file_materials[i].texture_file, c->textures[i], true);
    }
  } else {
    // Opaque: with no alpha the default grey would be discarded by the alpha test.
    gfx::material m{};
    m.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    m.specular = m.diffuse;
    c->materials[0] = m;
  }
  for (auto& m : mesh.materials()) m.texture_file.clear();

  if (!source.skin) {
    c->mesh.data() = std::move(mesh);
    c->mesh.changed();
    out = c.release();
    return gfx::ok;
  }
  // Skin, source mesh and offsets must be in place before the call below: generate_skinned_mesh
  // reads the first two, and without a skin it would return ok having built nothing.
  c->skin = std::move(source.skin);
  c->source_mesh = std::move(mesh);
  c->bone_offsets.reserve(c->skin->bones.size());
  for (const auto& b : c->skin->bones) c->bone_offsets.push_back(b.offset);
  // Without an owner there is nobody to build the blended mesh, which counts as a failure.
  const gfx::result r = owner ? owner->generate_skinned_mesh(c.get()) : gfx::fail;
  if (!g_app.check_result(r, __FILE__, __LINE__)) return r;
  out = c.release();
  return gfx::ok;
}

// The frames come from create_frame, so the cast back to skin_frame matches what was allocated.
void CAllocateHierarchy::destroy_frame(gfx::hierarchy_frame* frame) { delete static_cast<skin_frame*>(frame); }

void CAllocateHierarchy::destroy_mesh_container(gfx::hierarchy_mesh* container) {
  // Deleting as skin_mesh_container runs the destructor that gives the textures back.
  delete static_cast<skin_mesh_container*>(container);
}

// ---------------------------------------------------------------------------------------------
// Construction and release

CSkinnedMesh::CSkinnedMesh() {
  type = type_skinned_mesh;
  set_name("cskin");
}

// The qualified call names the version that runs, as virtual dispatch in a destructor would not
// reach a derived class anyway.
CSkinnedMesh::~CSkinnedMesh() { CSkinnedMesh::release_children(); }

gfx::result create_CSkinnedMesh(frame* parent, CSkinnedMesh*& out) {
  out = new (std::nothrow) CSkinnedMesh;
  if (!out) return gfx::fail;
  out->owned = true;
  if (parent) parent->attach(out);
  return gfx::ok;
}

void CSkinnedMesh::release_children() {
  frame::release_children();
  destroy_hierarchy();
}

// May be called repeatedly: the root is cleared after the first pass. The controller goes before
// the frames it animates. The allocator's folder is a mere filler here, because destroying reads
// no textures.
void CSkinnedMesh::destroy_hierarchy() {
  anim_controller.reset();
  if (frame_root) {
    CAllocateHierarchy alloc(this, ".");
    gfx::destroy_frame_hierarchy(frame_root, alloc);
    frame_root = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Blended meshes and bones

gfx::result CSkinnedMesh::generate_skinned_mesh(skin_mesh_container* c) {
  if (!c || !c->skin) return gfx::ok;
  // The old result is emptied first, so a failed conversion leaves an empty mesh without
  // combinations, not one that no longer fits the skin.
  c->mesh.data() = gfx::mesh_data();
  c->mesh.changed();
  c->bone_combinations.clear();
  const std::uint32_t limit = blend_limit();
  gfx::blended_mesh blended;
  std::string error;
  if (!gfx::convert_to_blended_mesh(c->source_mesh, *c->skin, limit, blended, error)) {
    g_app.log_message("Mesh %s of %s: %s", c->name.c_str(), name.c_str(), error.c_str());
    return gfx::invalid_data;
  }
  c->influence_count = blended.influence_count;
  c->attribute_group_count = static_cast<std::uint32_t>(blended.combinations.size());
  // The group count and the split must be taken before the next statement moves the combinations
  // out of blended.
  c->software_split = gfx::software_split(blended, limit);
  c->bone_combinations = std::move(blended.combinations);
  // The device's buffers serve software vertex processing as they are: no copy for it.
  c->mesh.data() = std::move(blended.mesh);
  c->mesh.changed();
  return gfx::ok;
}

// Loops over siblings and recurses into children; a null frame is ok. The first missing bone stops
// the walk. Bones are looked up from frame_root, so that must already be the tree being set up.
gfx::result CSkinnedMesh::setup_bone_matrices(skin_frame* f) {
  for (; f; f = static_cast<skin_frame*>(f->sibling)) {
    // Every container of the frame draws with bones, not only its first.
    for (gfx::hierarchy_mesh* m = f->meshes; m; m = m->next) {
      const gfx::result r = setup_bone_pointers(static_cast<skin_mesh_container*>(m));
      if (!g_app.check_result(r, __FILE__, __LINE__)) return r;
    }
    if (f->first_child) {
      const gfx::result r = setup_bone_matrices(static_cast<skin_frame*>(f->first_child));
      if (!g_app.check_result(r, __FILE__, __LINE__)) return r;
    }
  }
  return gfx::ok;
}

gfx::result CSkinnedMesh::setup_bone_pointers(skin_mesh_container* c) {
  if (!c || !c->skin) return gfx::ok;
  // Entries follow the order of the skin's bones, the same index as bone_offsets.
  c->bone_matrix_pointers.assign(c->skin->bones.size(), nullptr);
  for (std::size_t i = 0; i < c->skin->bones.size(); ++i) {
    gfx::hierarchy_frame* f = gfx::find_frame(frame_root, c->skin->bones[i].name);
    if (!f) {
      g_app.log_message("Bone %s of %s has no frame", c->skin->bones[i].name.c_str(), name.c_str());
      // Cleared as a whole, so no half-filled list with null entries is left behind.
      c->bone_matrix_pointers.clear();
      return gfx::fail;
    }
    // Points into the frame itself, so update_frame_matrices moves the bone without a new lookup.
    // The pointer holds only as long as the tree lives.
    c->bone_matrix_pointers[i] = &static_cast<skin_frame*>(f)->combined_matrix;
  }
  return gfx::ok;
}

void CSkinnedMesh::update_frame_matrices(skin_frame* f, const mat4* parent_matrix) {
  for (; f; f = static_cast<skin_frame*>(f->sibling)) {
    // Must be written before the descent, which passes it on as the children's parent matrix. With
    // plain translations, a parent at x = 10 and a child offset of 2 put the child at 12. Siblings
    // all share the parent given to the call.
    f->combined_matrix = parent_matrix ? f->transform * *parent_matrix : f->transform;
    if (f->first_child) update_frame_matrices(static_cast<skin_frame*>(f->first_child), &f->combined_matrix);
  }
}

float CSkinnedMesh::get_animation_length(int index) {
  // The sign is tested before the cast to an unsigned size. On this path ticks_per_second keeps
  // its value.
  if (!anim_controller || index < 0 || static_cast<std::size_t>(index) >= anim_controller->set_count()) return 0;
  const gfx::animation_set& s = anim_controller->set(static_cast<std::size_t>(index));
  ticks_per_second = static_cast<float>(s.ticks_per_second);
  return static_cast<float>(s.period());
}

// ---------------------------------------------------------------------------------------------
// Loading and bounds

gfx::result CSkinnedMesh::load(const std::string& file_name) {
  model_file file;
  if (!open_model_file(file_name, file)) return gfx::fail;
  std::string stored_name = file.name;
  // Only the stored name is cut to name_max; the log lines use the full one.
  if (stored_name.size() > name_max) stored_name.resize(name_max);
  const std::string& folder = file.folder;

  gfx::x_document doc;
  std::string error;
  if (!gfx::read_x_file(file.path, doc, error)) {
    g_app.log_message("Failed to load %s: %s", file.name.c_str(), error.c_str());
    return gfx::invalid_data;
  }

  // The new tree is built aside, so that a failure leaves the loaded model in place.
  const std::string old_name = name;
  // Set before the load because generate_skinned_mesh, called back during it, writes this name
  // into its log lines. Each failure below puts the old name back.
  set_name(stored_name.c_str());
  CAllocateHierarchy alloc(this, folder);
  gfx::hierarchy_frame* root = nullptr;
  std::unique_ptr<gfx::animation_controller> controller;
  gfx::result r = gfx::load_frame_hierarchy(doc, alloc, root, controller, error);
  if (!g_app.check_result(r, __FILE__, __LINE__)) {
    g_app.log_message("Failed to load %s: %s", file.name.c_str(), error.c_str());
    set_name(old_name.c_str());
    return r;
  }
  // The new tree has to become frame_root before the bones are bound, since setup_bone_pointers
  // searches there. The old tree and controller are held aside until that succeeds.
  skin_frame* old_root = frame_root;
  std::unique_ptr<gfx::animation_controller> old_controller = std::move(anim_controller);
  frame_root = static_cast<skin_frame*>(root);
  anim_controller = std::move(controller);
  r = setup_bone_matrices(frame_root);
  if (!g_app.check_result(r, __FILE__, __LINE__)) {
    // Frees the new tree and its controller, which are the members at this point; only then can
    // the old pair return without a leak.
    destroy_hierarchy();
    frame_root = old_root;
    anim_controller = std::move(old_controller);
    set_name(old_name.c_str());
    return r;
  }
  if (old_root) {
    old_controller.reset();
    CAllocateHierarchy old_alloc(this, ".");
    gfx::destroy_frame_hierarchy(old_root, old_alloc);
  }

  const float old_tps = ticks_per_second;
  anim_length = get_animation_length(0);
  if (!anim_controller) ticks_per_second = old_tps;
  // A set of 2 seconds at 4800 ticks per second gives 9600 ticks; a model without animation gets
  // 0.
  anim_length_ticks = anim_length * ticks_per_second;
  // The result is not checked: a file without a usable mesh still loads, with the unit box.
  compute_bounds(doc);
  update_world();
  return gfx::ok;
}

bool CSkinnedMesh::compute_bounds(const gfx::x_document& doc) {
  gfx::mesh_data whole;
  std::string error;
  vec3 lo, hi;
  if (!gfx::load_mesh(doc, whole, error) || !whole.compute_bounding_box(lo, hi)) {
    box_min = local_box_min = {-1, -1, -1};
    box_max = local_box_max = {1, 1, 1};
    local_radius = radius = 1;
    return false;
  }
  // Compares the box diagonal. With every vertex at (0, 5, 0), the box becomes (0, 0, 0) to (0, 5,
  // 0), because lo and hi restart at the origin.
  if (length(hi - lo) < 0.01f) {
    // A model in one point: a box from the origin to it.
    lo = hi = {0, 0, 0};
    for (std::uint32_t v = 0; v < whole.vertex_count(); ++v) {
      const vec3 p = whole.position(v);
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  local_box_min = box_min = lo;
  local_box_max = box_max = hi;
  // Measured from the node's origin, not from the box centre: corners (-1, 0, -1) and (3, 4, 0)
  // give a radius of 5.
  local_radius = radius = std::max({0.0f, length(lo), length(hi)});
  return true;
}
