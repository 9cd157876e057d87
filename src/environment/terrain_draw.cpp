// The terrain tiles' fixed-function draws.
#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "platform/gfx/device.h"
#include "world/scene_proxie.h"

void terrain_tile::draw_fixed_textured() {
  gfx::device* d = g_app.device.get();
  if (!d || !owner || !vertex_buffer || !water_indices || water_index_count / 3 <= 0) return;
  world = mat4::translation(owner->origin_offset.x + offset_x, -g_scene_proxie.origin_y, owner->origin_offset.z + offset_z);
  d->set_transform(gfx::ts::world, world);
  d->set_fvf(terrain_vertex_fvf);
  d->set_indices(water_indices);
  d->set_stream_source(0, vertex_buffer, 0, sizeof(terrain_vertex));
  d->draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, vertex_count, 0,
                            static_cast<std::uint32_t>(water_index_count / 3));
}
