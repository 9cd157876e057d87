// The mesh array's draws: far instances as impostor quads facing the camera, farthest first,
// then the near ones as full models; under water both go through the world's shaders.
#include <algorithm>

#include "scene_graph/mesh.h"
#include "scene_graph/mesh_array.h"
#include "scene_graph/render_device.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

namespace {

// Replaces the matrix's up row, which shears the shape: the foot stays put and a point at height y
// moves sideways by y times the lean. A lean of 0.2 with a sway of 0.5 gives 0.3, so a point at
// height 10 shifts 3 m.
void set_up_row(mat4& m, const vec2& lean, float sway_position, float up) {
  m.m[1][0] = lean.x * (1.0f + sway_position);
  m.m[1][1] = up;
  m.m[1][2] = lean.y * (1.0f + sway_position);
}

}  // namespace

void mesh_array::render() {
  if (g_app.render_pass == draw_pass::footprint) return;
  frame::render();
  if (count <= 0 || !in_view || !model) return;
  // A render that comes before the first update would otherwise use an unsorted order and a stale
  // drawn number.
  if (next_sort_time == 0) sort_instances();
  if (g_app.render_pass == draw_pass::caustics)
    draw_instances_underwater();
  else
    draw_instances();
}

void mesh_array::draw_instances() { draw_all_instances(false); }

void mesh_array::draw_instances_underwater() { draw_all_instances(true); }

void mesh_array::draw_all_instances(bool through_shaders) {
  // The share is read again at each draw, so a changed complexity setting counts without waiting
  // for the next sort.
  update_drawn();
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  const graph_world& w = *g_graph_world;
  dev.set_render_state(gfx::rs::alpha_ref, static_cast<std::uint32_t>(alpha_ref));
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev.set_render_state(gfx::rs::ambient, g_app.ambient_color);
  dev.set_sampler_state(0, gfx::ss::address_u, gfx::texaddress::clamp);
  dev.set_sampler_state(0, gfx::ss::address_v, gfx::texaddress::clamp);
  dev.set_material(material);
  dev.set_texture(0, model->impostor_texture());
  dev.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1);
  if (through_shaders) set_shader_constants();

  const float t = 0.05f * sway_rate;
  const mat4 heading = w.camera_heading_matrix ? *w.camera_heading_matrix : mat4::identity();
  int k = 0;
  for (; k < drawn; ++k) {
    const order_entry& e = order[static_cast<std::size_t>(k)];
    // Both loops share k and depend on the descending depths. With a dense distance of 50 and
    // depths 90, 60, 40 and -5, the first two become quads and the loop stops at 40, leaving the
    // last two for the full models.
    if (e.depth < w.dense_distance) break;
    const auto i = static_cast<std::size_t>(e.index);
    const vec3 p = instance_position(e.index);
    mat4 m = heading;
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    if (sway) set_up_row(m, lean_of(p, t, through_shaders), sway_position[i], scale[i]);
    if (through_shaders)
      set_impostor_constants(m, p);
    else
      render_device::set_world(m);
    dev.draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad, sizeof(quad_vertex));
  }
  // The quad states go back before the near loop, because the models draw with the usual culling,
  // wrapped textures and their own shaders.
  dev.set_render_state(gfx::rs::alpha_ref, 1);
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  dev.set_render_state(gfx::rs::ambient, 0);
  dev.set_sampler_state(0, gfx::ss::address_u, gfx::texaddress::wrap);
  dev.set_sampler_state(0, gfx::ss::address_v, gfx::texaddress::wrap);
  if (through_shaders) reset_render_states();

  // set_up_row overwrites the row that held the vertical scaling, so it is multiplied in again. A
  // model 4 m high in an array of height 10 has 2.5; an instance of size 1.2 gets an up value of 3
  // and stands 12 m high.
  const float vertical = scaling.m[1][1];
  const float reach = std::max(width, height);
  for (; k < drawn; ++k) {
    const order_entry& e = order[static_cast<std::size_t>(k)];
    const auto i = static_cast<std::size_t>(e.index);
    const vec3 p = instance_position(e.index);
    // The translation is overwritten next, so only the node's rotation and scale are taken from
    // its world matrix.
    mat4 m = scaling * world;
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    if (sway) set_up_row(m, lean_of(p, t, through_shaders) * vertical, sway_position[i], scale[i] * vertical);
    // Only full models are tested one by one, as each costs far more than a two-triangle quad.
    if (!is_sphere_visible(p, reach)) continue;
    if (through_shaders)
      model->draw_shadowed(m);
    else
      model->draw_with_matrix(m);
  }
}
