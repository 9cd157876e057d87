// Skinning data of a mesh: the bones (frame names, offset matrices, the vertices they move and
// by how much) read from SkinWeights and XSkinMeshHeader, and the conversion of a skinned mesh
// into a blended mesh for fixed-function vertex blending: vertices carrying blend weights (the
// last weight implied), split into bone combinations of at most as many bones as can be blended.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/mesh_data.h"
#include "platform/math.h"

namespace gfx {

class x_object;

struct skin_bone {
  std::string name;  // the frame that moves the bone
  mat4 offset = mat4::identity();  // mesh space to bone space
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;
};

class skin_info {
 public:
  std::vector<skin_bone> bones;
  std::uint32_t vertex_count = 0;  // vertices of the mesh the bones' indices refer to
  // As XSkinMeshHeader gives them (0 without a header).
  std::uint32_t header_max_vertex_influences = 0, header_max_face_influences = 0;

  bool empty() const { return bones.empty(); }
  int find_bone(std::string_view name) const;
  // Greatest number of bones that move one vertex.
  std::uint32_t max_vertex_influences() const;
  // Follows a reordering of the mesh's vertices (new_to_old as mesh_data::optimize gives it).
  void remap(std::span<const std::uint32_t> new_to_old);
};

// Reads the SkinWeights and XSkinMeshHeader children of a Mesh object whose vertices are the
// file's (file_vertex_count of them). No bones when the mesh has none.
bool read_skin_info(const x_object& mesh_object, std::uint32_t file_vertex_count, skin_info& out, std::string& error);

constexpr std::uint32_t no_bone = 0xFFFFFFFFu;

// A group of faces of one attribute id drawn with one set of bone matrices.
struct bone_combination {
  std::uint32_t attribute_id = 0;
  std::uint32_t face_start = 0, face_count = 0;
  std::uint32_t vertex_start = 0, vertex_count = 0;
  std::vector<std::uint32_t> bones;  // influence_count slots; unused ones hold no_bone
};

// Slots of a combination in use: the index of its last bone plus one (0 when it has none).
std::uint32_t used_slots(const bone_combination& c);

struct blended_mesh {
  // Position, influence_count - 1 blend weights (the last weight is 1 minus their sum), then the
  // source's other components. Face attribute ids are combination indices; the attribute table
  // has one range a combination.
  mesh_data mesh;
  std::uint32_t influence_count = 0;  // bone slots a combination has (at most 4)
  std::vector<bone_combination> combinations;
};

// Converts a skinned mesh. Each vertex keeps its four strongest bones (weights normalised).
// Faces are grouped per attribute id into combinations: with max_blend_matrices > 0, faces that
// fit that many bones are grouped within it, the others (when any) in combinations of up to
// influence_count bones, which the device must draw in software. 0 groups all faces up to
// influence_count. A face moved by more than four bones keeps its four strongest.
bool convert_to_blended_mesh(const mesh_data& source, const skin_info& skin, std::uint32_t max_blend_matrices,
                             blended_mesh& out, std::string& error);

// Index of the first combination that needs more blend matrices than the device has (the
// number of combinations when every one fits).
std::uint32_t software_split(const blended_mesh& mesh, std::uint32_t max_blend_matrices);

// Software skinning, for tests and tools. bone_transforms[b] = bone b's offset x its frame's
// world matrix. The source mesh posed directly from the skin:
std::vector<vec3> skin_positions(const mesh_data& source, const skin_info& skin, std::span<const mat4> bone_transforms);
// The blended mesh posed as fixed-function blending does it (weights of the slots below the last
// used one, the last implied).
std::vector<vec3> blend_positions(const blended_mesh& mesh, std::span<const mat4> bone_transforms);

}  // namespace gfx
