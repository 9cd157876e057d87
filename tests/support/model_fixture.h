// Tests of the model nodes: the scene-graph fixture, a record device in g_app and a temporary
// working folder for model and texture files. The device, texture cache and log are put back
// afterwards.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/scene_graph_fixture.h"
#include "support/temp_tree.h"

class mesh;

// One material of a test model.
struct x_subset {
  float alpha = 1;
  const char* texture = nullptr;
};
// A text Mesh data object of triangles (no file header). Face i uses subset attributes[i] (0 when
// the list is empty).
std::string x_mesh(const std::vector<vec3>& vertices, const std::vector<std::array<int, 3>>& faces,
                   const std::vector<x_subset>& subsets = {x_subset{}}, const std::vector<int>& attributes = {},
                   const char* name = nullptr);
inline std::string x_file(const std::string& body) { return "xof 0303txt 0032\n" + body; }

class model_test : public scene_graph_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const temp_tree& tree() const { return *tree_; }
  // A picture file (BMP data, whatever the name says) of one colour.
  void write_picture(const std::string& path, std::uint32_t argb, int size = 4) const;
  const std::vector<std::string>& device_log() const;
  void clear_device_log();
  // Log lines of the record device that start with `prefix`.
  int count_calls(const std::string& prefix) const;
  bool logged(const std::string& text) const;
  // The world's compiled-in shaders and effects on the record device (released in TearDown).
  void load_effects();
  // Writes the file and loads it into the mesh; false when the load fails.
  bool load_model(mesh& m, const std::string& file, const std::string& text) const;

 private:
  std::unique_ptr<temp_tree> tree_;
  std::string saved_log_;
};
