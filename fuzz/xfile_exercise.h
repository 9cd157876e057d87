// Runs a byte string through everything that reads .x data: the reader, the mesh loaders, the
// hierarchy loader with its animation controller, and the skin conversion. Shared by the fuzz
// target and the unit test that replays mutated fixtures under the sanitizers.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/gfx/anim.h"
#include "platform/gfx/frame_hierarchy.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"
#include "platform/gfx/skin_info.h"
#include "platform/gfx/xfile.h"

namespace xfuzz {

class plain_allocator : public gfx::hierarchy_allocator {
 public:
  gfx::result create_frame(const std::string&, gfx::hierarchy_frame*& out) override {
    out = new gfx::hierarchy_frame;
    return gfx::ok;
  }
  gfx::result create_mesh_container(gfx::mesh_container_source&& source, gfx::hierarchy_mesh*& out) override {
    if (source.skin) {
      gfx::blended_mesh blended;
      std::string error;
      if (gfx::convert_to_blended_mesh(source.mesh, *source.skin, 2, blended, error))
        (void)gfx::software_split(blended, 2);
    }
    out = new gfx::hierarchy_mesh;
    return gfx::ok;
  }
  void destroy_frame(gfx::hierarchy_frame* f) override { delete f; }
  void destroy_mesh_container(gfx::hierarchy_mesh* m) override { delete m; }
};

inline void exercise(std::span<const std::uint8_t> bytes) {
  gfx::x_document doc;
  std::string error;
  if (!gfx::read_x(bytes, doc, error)) return;
  gfx::mesh_data mesh;
  if (gfx::load_mesh(doc, mesh, error)) {
    mesh.compute_normals();
    vec3 lo, hi;
    mesh.compute_bounding_box(lo, hi);
    gfx::ray_hit hit;
    mesh.intersect({0, 0, -10}, {0, 0, 1}, &hit);
    mesh.optimize(gfx::mesh_opt::compact | gfx::mesh_opt::attribute_sort | gfx::mesh_opt::vertex_order);
    std::vector<std::uint8_t> saved;
    gfx::write_mesh(mesh, saved, error);
  }
  plain_allocator alloc;
  gfx::hierarchy_frame* root = nullptr;
  std::unique_ptr<gfx::animation_controller> controller;
  if (gfx::load_frame_hierarchy(doc, alloc, root, controller, error) == gfx::ok) {
    if (controller) {
      controller->set_track_set(1, controller->set_count() - 1);
      controller->set_track_enabled(1, true);
      controller->set_track_speed(1, -0.5f);
      controller->advance_time(0.37);
    }
    gfx::destroy_frame_hierarchy(root, alloc);
  }
  (void)gfx::write_x_binary(doc);
}

}  // namespace xfuzz
