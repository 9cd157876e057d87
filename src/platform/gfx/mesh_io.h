// Mesh objects of .x files into mesh_data, and mesh_data out as binary .x files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

class mesh_data;
class skin_info;
class x_document;
class x_object;

// Loads one Mesh data object: positions, faces (polygons split into fans), normals, texture
// coordinates, vertex colours, materials with texture names, and FVFData/DeclData components.
// A vertex with several normals becomes one vertex per normal. Faces come sorted by attribute
// with the table built; point representatives name the file's vertices. When `skin` is given it
// receives the SkinWeights bones (indices of the split vertices), empty when there are none.
bool load_mesh(const x_object& mesh_object, mesh_data& out, skin_info* skin, std::string& error);
// Loads every mesh of a file into one, each moved by its frames' transforms, materials appended.
bool load_mesh(const x_document& doc, mesh_data& out, std::string& error);
bool load_mesh_file(const std::string& path, mesh_data& out, std::string& error);

// The mesh as a binary .x file: positions, faces, normals, texture set 0, colours, materials with
// their texture names, the other components as DeclData and the point representatives.
bool write_mesh(const mesh_data& mesh, std::vector<std::uint8_t>& out, std::string& error);
// Written whole or not at all.
bool save_mesh(const std::string& path, const mesh_data& mesh, std::string& error);

}  // namespace gfx
