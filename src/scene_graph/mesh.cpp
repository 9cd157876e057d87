// The mesh node's life: construction and release, loading a model file or one Mesh object of a
// file, preparing it for drawing, the light modes, draping, the vertex shift and saving.
#include "scene_graph/mesh.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/gfx/mesh_io.h"
#include "platform/gfx/xfile.h"
#include "scene_graph/model_common.h"
#include "app/d3d_app.h"
#include "app/file_util.h"
#include "scene_graph/graph_world.h"

namespace {

// The one vertex layout meshes draw with: 56 bytes of position, normal, texture coordinates,
// tangent and binormal, so that every mesh feeds the effects.
const gfx::vertex_layout& drawing_layout() {
  // Built on the first call and shared from then on. The sizes are 12 + 12 + 8 + 12 + 12 bytes.
  static const gfx::vertex_layout layout = gfx::vertex_layout()
                                               .add(gfx::vertex_usage::position, 0, gfx::vertex_type::float3)
                                               .add(gfx::vertex_usage::normal, 0, gfx::vertex_type::float3)
                                               .add(gfx::vertex_usage::texcoord, 0, gfx::vertex_type::float2)
                                               .add(gfx::vertex_usage::tangent, 0, gfx::vertex_type::float3)
                                               .add(gfx::vertex_usage::binormal, 0, gfx::vertex_type::float3);
  return layout;
}

}  // namespace

mesh::mesh() {
  type = type_mesh;
  name = "mesh";
}

mesh::~mesh() { mesh::release_children(); }

gfx::result new_mesh(mesh*& out) {
  out = new (std::nothrow) mesh;
  if (!out) return gfx::fail;
  out->owned = true;
  return gfx::ok;
}

gfx::result create_mesh(frame* parent, mesh*& out) {
  const gfx::result r = new_mesh(out);
  if (r == gfx::ok && parent) parent->attach(out);
  return r;
}

void mesh::release_children() {
  // The children go first, then this node's own model; hierarchy overrides this to keep the model.
  frame::release_children();
  release_model();
}

// Empties the node for a new load or for deletion and can be called repeatedly. The boxes and the
// radius are not reset, so they keep their last values until prepare measures a new model.
void mesh::release_model() {
  release_model_materials(materials, textures);
  g_app.release_texture(extra_map);
  if (impostor) {
    // The slot is handed back before the claim is dropped; without the claim nothing here could
    // free it.
    g_graph_world->free_pool_texture(*impostor);
    impostor = nullptr;
  }
  material_count = 0;
  material_buffer.clear();
  model.reset();
}

// ---------------------------------------------------------------------------------------------
// Loading

bool mesh::load(std::string_view file_name) {
  // Released before the file is even looked for, so a failed load leaves the node without its
  // previous model. The name is set even when the file is not found.
  release_model();
  model_file file;
  const bool found = open_model_file(file_name, file);
  set_name(file.name.c_str());
  update_special();
  if (!found) return false;

  gfx::mesh_data data;
  std::string error;
  if (!gfx::load_mesh_file(file.path, data, error)) {
    g_app.check_result(gfx::invalid_data, __FILE__, __LINE__);
    g_app.log_message("Cannot read the model %.200s: %.200s", file.name.c_str(), error.c_str());
    return false;
  }
  // Taken before `data` is moved into the device mesh. This list stays as loaded and is what save
  // writes; prepare derives the drawing materials from it.
  material_buffer = data.materials();
  material_count = static_cast<std::uint32_t>(material_buffer.size());
  model = std::make_unique<gfx::device_mesh>(std::move(data));
  // A model file without materials is refused here, whereas load_from_x_data supplies a grey one.
  if (material_count == 0) return false;
  prepare(file.folder);
  return true;
}

bool mesh::load_from_x_data(const gfx::x_object& data, const std::string& folder) {
  // A frame with several meshes keeps the last one.
  release_model();
  update_special();
  gfx::mesh_data loaded;
  std::string error;
  if (!gfx::load_mesh(data, loaded, nullptr, error)) {
    g_app.log_message("Cannot read the mesh %.120s of %.120s: %.200s", data.name().c_str(), name.c_str(),
                      error.c_str());
    return false;
  }
  material_buffer = loaded.materials();
  if (material_buffer.empty()) {
    // Exporters often leave the list out: the mesh draws in the default grey, opaque (with no
    // alpha the alpha test would discard it), as the key-framed models do.
    gfx::mesh_material grey;
    grey.mat.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    grey.mat.ambient = grey.mat.specular = grey.mat.diffuse;
    material_buffer.push_back(grey);
  }
  material_count = static_cast<std::uint32_t>(material_buffer.size());
  model = std::make_unique<gfx::device_mesh>(std::move(loaded));
  prepare(folder);
  return true;
}

// Turns a freshly loaded model into a drawable one: materials and textures, then bounds, then the
// common vertex layout with its normals and tangents, and last the reordering. Both loaders must
// have filled model and material_buffer before calling it.
void mesh::prepare(const std::string& folder) {
  if (!model) return;
  material_count = static_cast<std::uint32_t>(material_buffer.size());
  load_model_materials(material_buffer, folder, materials, textures);

  gfx::mesh_data& d = model->data();
  vec3 lo, hi;
  if (d.compute_bounding_box(lo, hi)) {
    // A model smaller than a centimetre gets a box around its origin.
    if (length(hi - lo) < 0.01f) {
      // Stretching the box to the origin gives a tiny model some extent: a single point at (2, 0,
      // 0) gets the box from (0, 0, 0) to (2, 0, 0).
      lo = minimize(lo, vec3{0, 0, 0});
      hi = maximize(hi, vec3{0, 0, 0});
    }
    local_box_min = lo;
    local_box_max = hi;
  }
  box_min = local_box_min;
  box_max = local_box_max;
  // Measured from the node's origin and not from the middle of the box: corners (-1, 0, 0) and (3,
  // 4, 0) have lengths 1 and 5, so the radius is 5.
  local_radius = std::max({0.0f, length(local_box_min), length(local_box_max)});
  radius = local_radius;

  // Has to be asked before the clone, whose layout has a normal element in any case; afterwards
  // missing normals could not be told from loaded ones.
  const bool had_normals = d.layout().has(gfx::vertex_usage::normal);
  d = d.clone(drawing_layout());
  // Both sums weigh by the same corner angles: worked out once.
  const std::vector<float> angles = d.corner_angles();
  if (!had_normals) d.compute_normals(&angles);
  d.compute_tangents(true, &angles);
  // Vertices may be renumbered here, so a vertex index remembered from before this point no longer
  // holds.
  d.optimize(gfx::mesh_opt::compact | gfx::mesh_opt::attribute_sort | gfx::mesh_opt::vertex_order);
  // The vertex data was edited in place through data(), so the device mesh must be told, as after
  // the edits in drape_on_terrain and shift_vertices.
  model->changed();
}

// ---------------------------------------------------------------------------------------------
// Modes and geometry

void mesh::set_light_modes(bool lit, bool add) {
  self_lit = lit;
  additive = add;
  // Additive meshes leave the passes and take no shadow. Switching additive off later does not set
  // these two flags again; the caller has to.
  if (add) {
    in_passes = false;
    receives_shadow = false;
  }
  update_special();
  for (int i = 0; i < child_count; ++i) {
    // The descent follows plain mesh children only, so meshes beneath a node of another type keep
    // their modes.
    frame* c = children[static_cast<std::size_t>(i)];
    if (c && c->type == type_mesh) static_cast<mesh*>(c)->set_light_modes(lit, add);
  }
}

// One untextured material with a diffuse alpha of 0.9 or less takes the whole mesh out of the
// passes; textured materials are not judged by alpha here. The flag is only cleared, never set, so
// the order of the materials does not matter.
void mesh::check_transparency() {
  for (std::uint32_t i = 0; i < material_count && i < materials.size(); ++i)
    if (!textures[i] && materials[i].diffuse.a <= 0.9f) in_passes = false;
}

void mesh::drape_on_terrain() {
  if (!enabled || !model) return;
  // Only this one matrix element is used to convert heights, which suits a node that stands
  // upright; a tilted one would need the full inverse.
  const float vertical = local.m[1][1];
  if (vertical == 0.0f || !std::isfinite(vertical)) {
    g_app.log_message("Cannot lay %.120s on the ground: it has no vertical scale", name.c_str());
    return;
  }
  gfx::mesh_data& d = model->data();
  const float y0 = get_y();
  for (std::uint32_t v = 0; v < d.vertex_count(); ++v) {
    vec3 p = d.position(v);
    float ground = 0;
    g_graph_world->terrain_height(local_to_world_x(p.x, p.y, p.z), local_to_world_z(p.x, p.y, p.z), ground);
    // The terrain height is a world value and the vertex height a local one: with the node at 100,
    // a vertical scale of 2 and ground at 130, the vertex gets 15. Its former height is replaced,
    // so any relief of the model is flattened onto the ground.
    p.y = (ground - y0) / vertical;
    d.set_position(v, p);
  }
  model->changed();
  draped = true;
  // update_special follows the flag changes, as it does in set_light_modes.
  in_passes = false;
  update_special();
}

// Moves the geometry relative to the node's origin while the node itself stays put.
void mesh::shift_vertices(float x, float y, float z) {
  if (!model) return;
  const vec3 shift{x, y, z};
  gfx::mesh_data& d = model->data();
  for (std::uint32_t v = 0; v < d.vertex_count(); ++v) d.set_position(v, d.position(v) + shift);
  model->changed();
  // A plain shift moves the boxes by the same vector, so the vertices need not be measured again.
  // The radius counts from the origin and does have to be worked out anew.
  local_box_min += shift;
  local_box_max += shift;
  box_min += shift;
  box_max += shift;
  local_radius = std::max({0.0f, length(local_box_min), length(local_box_max)});
  radius = local_radius;
}

// Writes the model as it now stands in memory, including the drawing layout and any draping or
// vertex shift.
bool mesh::save(std::string_view file) {
  if (!model || material_buffer.empty()) {
    g_app.log_message("Nothing to save of %.120s", name.c_str());
    return false;
  }
  auto target = g_file_util.resolve_for_writing(file);
  if (!target) return false;
  // The file gets the materials as they were loaded, not the adjusted ones.
  gfx::mesh_data& d = model->data();
  // The mesh's own list is set aside, not copied, so it must be put back on every path from here
  // on; that is why the restore comes before the result is looked at.
  std::vector<gfx::mesh_material> kept = std::move(d.materials());
  d.materials() = material_buffer;
  d.materials().resize(material_count);
  std::string error;
  const bool saved = gfx::save_mesh(*target, d, error);
  d.materials() = std::move(kept);
  if (!saved) {
    g_app.check_result(gfx::fail, __FILE__, __LINE__);
    g_app.log_message("Cannot save %.200s: %.200s", std::string(file).c_str(), error.c_str());
  }
  return saved;
}
