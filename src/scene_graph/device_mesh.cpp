/*
 * Draws a mesh one attribute range at a time from device buffers that are made on demand.
 * draw_subset looks up the range first, then has prepare confirm or rebuild the buffers and the
 * declaration, and only then binds them and issues the indexed draw. The buffers count as current
 * while the device's address and its back buffer both match what was noted when they were made.
 */
#include "scene_graph/device_mesh.h"

#include <cstring>

#include "shell/d3d_app.h"

device_mesh::device_mesh(gfx::mesh_data data, bool software) : data_(std::move(data)), software_(software) {}

bool device_mesh::prepare(gfx::device& d) {
  gfx::surface_ptr mark;
  d.get_back_buffer(mark);
  // A new device may sit at the old one's address, so the back buffer has to match too. The
  // expired test keeps an empty mark from matching a null back buffer.
  if (&d == device_ && vertices_ && !device_mark_.expired() && device_mark_.lock() == mark) return true;
  vertices_.reset();
  indices_.reset();
  declaration_.reset();
  device_ = nullptr;
  if (data_.face_count() == 0 || data_.layout().empty()) return false;

  const std::uint32_t usage = gfx::usage::write_only | (software_ ? gfx::usage::software_processing : 0u);
  const auto& v = data_.vertices();
  const std::vector<std::uint8_t> i = data_.index_bytes();
  const gfx::format index_format = data_.uses_32bit_indices() ? gfx::format::index32 : gfx::format::index16;
  gfx::vertex_buffer_ptr vb;
  gfx::index_buffer_ptr ib;
  gfx::vertex_declaration_ptr decl;
  const auto elements = data_.layout().elements();
  if (!g_app.check_result(d.create_vertex_buffer(static_cast<std::uint32_t>(v.size()), usage, data_.fvf(),
                                                 gfx::pool::managed, vb),
                          __FILE__, __LINE__) ||
      !g_app.check_result(
          d.create_index_buffer(static_cast<std::uint32_t>(i.size()), usage, index_format, gfx::pool::managed, ib),
          __FILE__, __LINE__) ||
      !g_app.check_result(d.create_vertex_declaration(elements, decl), __FILE__, __LINE__))
    return false;
  void* p = nullptr;
  if (!g_app.check_result(vb->lock(0, 0, p), __FILE__, __LINE__)) return false;
  std::memcpy(p, v.data(), v.size());
  vb->unlock();
  if (!g_app.check_result(ib->lock(0, 0, p), __FILE__, __LINE__)) return false;
  std::memcpy(p, i.data(), i.size());
  ib->unlock();
  // The members are filled after the last copy has worked, so a failure above leaves them empty
  // and the next draw tries again.
  vertices_ = std::move(vb);
  indices_ = std::move(ib);
  declaration_ = std::move(decl);
  device_ = &d;
  device_mark_ = mark;
  return true;
}

bool device_mesh::draw_subset(std::uint32_t attribute_id) {
  gfx::device* d = g_app.device.get();
  if (!d) return false;
  const gfx::attribute_range* r = data_.subset(attribute_id);
  if (!r || r->face_count == 0 || !prepare(*d)) return false;
  d->set_vertex_declaration(declaration_);
  d->set_stream_source(0, vertices_, 0, data_.stride());
  d->set_indices(indices_);
  // The range counts faces while the device wants an index offset, three per face: face_start 10
  // begins at index 30.
  return g_app.check_result(d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, r->vertex_start,
                                                      r->vertex_count, r->face_start * 3, r->face_count),
                            __FILE__, __LINE__);
}
