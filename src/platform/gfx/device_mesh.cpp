/*
 * Turns system-memory mesh data into device buffers on demand and draws one attribute range of it
 * at a time. Drawing looks up the range first, then goes through the upload, which returns at once
 * while the buffers are current. The device pointer, the stale flag and the three buffer pointers
 * together decide that.
 */
#include "platform/gfx/device_mesh.h"

#include <cstring>

namespace gfx {

result device_mesh::upload(device& dev) {
  if (!stale_ && owner_ == &dev && vertices_ && indices_ && declaration_) return ok;
  vertices_.reset();
  indices_.reset();
  declaration_.reset();
  // Null until both buffers are filled, so a failure part way leaves the mesh to be rebuilt by the
  // next call.
  owner_ = nullptr;
  if (data_.vertex_count() == 0 || data_.face_count() == 0 || data_.layout().empty()) return invalid_call;

  const auto elements = data_.layout().elements();
  result r = dev.create_vertex_declaration(elements, declaration_);
  if (r != ok) return r;
  const auto& v = data_.vertices();
  r = dev.create_vertex_buffer(static_cast<std::uint32_t>(v.size()), usage::write_only, data_.fvf(), pool::managed,
                               vertices_);
  if (r != ok) return r;
  void* bits = nullptr;
  if ((r = vertices_->lock(0, 0, bits)) != ok) return r;
  std::memcpy(bits, v.data(), v.size());
  vertices_->unlock();

  const auto index_bytes = data_.index_bytes();
  r = dev.create_index_buffer(static_cast<std::uint32_t>(index_bytes.size()), usage::write_only,
                              data_.uses_32bit_indices() ? format::index32 : format::index16, pool::managed, indices_);
  if (r != ok) return r;
  if ((r = indices_->lock(0, 0, bits)) != ok) return r;
  std::memcpy(bits, index_bytes.data(), index_bytes.size());
  indices_->unlock();

  owner_ = &dev;
  stale_ = false;
  return ok;
}

result device_mesh::draw_subset(device& dev, std::uint32_t attribute_id) {
  const attribute_range* range = data_.subset(attribute_id);
  if (!range || range->face_count == 0) return ok;
  result r = upload(dev);
  if (r != ok) return r;
  dev.set_vertex_declaration(declaration_);
  dev.set_stream_source(0, vertices_, 0, data_.stride());
  dev.set_indices(indices_);
  // Three indices to a face: a range starting at face 10 begins at index 30.
  return dev.draw_indexed_primitive(primitive::triangle_list, 0, range->vertex_start, range->vertex_count,
                                    range->face_start * 3, range->face_count);
}

}  // namespace gfx
