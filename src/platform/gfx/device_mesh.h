// A mesh as the device draws it: the mesh data (the system-memory copy on which ray tests and
// vertex edits work) and the vertex buffer, index buffer and vertex declaration made from it.
// The buffers are made on the first draw and again after a change, so a mesh can be loaded,
// edited and tested without a device.
#pragma once
#include <cstdint>

#include "platform/gfx/device.h"
#include "platform/gfx/mesh_data.h"

namespace gfx {

class device_mesh {
 public:
  device_mesh() = default;
  explicit device_mesh(mesh_data data) : data_(std::move(data)) {}
  device_mesh(const device_mesh&) = delete;
  device_mesh& operator=(const device_mesh&) = delete;

  mesh_data& data() { return data_; }
  const mesh_data& data() const { return data_; }
  // After the vertices, faces or layout were changed through data().
  void changed() { stale_ = true; }

  // Makes the buffers on `dev` when they are missing, stale or belong to another device.
  result upload(device& dev);
  // The faces of one attribute id in one indexed draw (declaration, stream 0 and indices set
  // first). Nothing is drawn, and ok returned, when no face has that id.
  result draw_subset(device& dev, std::uint32_t attribute_id);

  const vertex_buffer_ptr& vertex_buffer() const { return vertices_; }
  const index_buffer_ptr& index_buffer() const { return indices_; }
  const vertex_declaration_ptr& declaration() const { return declaration_; }

 private:
  mesh_data data_;
  vertex_buffer_ptr vertices_;
  index_buffer_ptr indices_;
  vertex_declaration_ptr declaration_;
  const device* owner_ = nullptr;
  bool stale_ = true;
};

}  // namespace gfx
