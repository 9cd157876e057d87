// A model mesh kept in memory with its copy in device buffers, drawn one subset (attribute id) at
// a time with the device's current states. The device copy is made when the mesh is first drawn,
// and made again when the device was replaced or re-made since.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/gfx/device.h"
#include "platform/gfx/mesh_data.h"

class device_mesh {
 public:
  device_mesh() = default;
  // `software`: buffers for software vertex processing (bone combinations the device cannot blend).
  explicit device_mesh(gfx::mesh_data data, bool software = false);

  const gfx::mesh_data& data() const { return data_; }
  bool software_processing() const { return software_; }
  bool empty() const { return data_.face_count() == 0; }

  // Draws the faces of one attribute id; false when there is no device, no such face or the
  // device refused.
  bool draw_subset(std::uint32_t attribute_id);

 private:
  bool prepare(gfx::device& d);

  gfx::mesh_data data_;
  bool software_ = false;
  const gfx::device* device_ = nullptr;
  // The device's back buffer when the copy was made: it goes with the device and with a reset.
  std::weak_ptr<gfx::surface> device_mark_;
  gfx::vertex_buffer_ptr vertices_;
  gfx::index_buffer_ptr indices_;
  gfx::vertex_declaration_ptr declaration_;
};
