// The visual's draws: the pass dispatch, the default (fixed-function) draw with day and night
// textures, the plain draw, and the laser beam with its flare.
#include <algorithm>

#include "platform/random.h"
#include "scene_graph/render_device.h"
#include "scene_graph/visual.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

namespace {

// Chooses how a visual is drawn in the current pass and issues the draws that need no effect.
// render sends it to the beam, to another object's callback, to an effect draw or to the default
// draw. The draws of stored geometry end in draw_buffer, which submits the merged indexed copy or
// else the plain list, while the beam and its flare are built in memory each frame. The device's
// states are shared by all draws, so each path puts back what it changed; begin_projection and
// end_projection do this as a pair.
struct beam_vertex {
  vec3 position;
  std::uint32_t argb;
};
static_assert(sizeof(beam_vertex) == 16);

// The fields must stay in the order position, colour, texture coordinates, which is how the device
// reads the format given in draw_billboard.
struct billboard_vertex {
  vec3 position;
  std::uint32_t argb;
  float u, v;
};
// 12 + 4 + 8 bytes; the size is also passed as the stride, so padding would shift every vertex
// after the first.
static_assert(sizeof(billboard_vertex) == 24);

vec3 camera_position() {
  const mat4* cw = g_graph_world->camera_world;
  return cw ? cw->position() : vec3{0, 0, 0};
}

}  // namespace

const gfx::texture_ptr& visual::current_texture() const {
  // The flag only says that a night file was found; the test of the pointer falls back to the day
  // texture when it did not load.
  return g_graph_world->night && has_night_texture && night_texture ? night_texture : texture;
}

void visual::render() {
  // Nothing of a visual, nor of its children, reaches the shadow map.
  if (g_app.render_pass == draw_pass::shadow_map || g_app.render_pass == draw_pass::footprint) return;
  // The base runs before the view test, so being out of view stops only this visual's own draw.
  frame::render();
  if (!in_view) return;
  // Set after the base call, which may have left another node's matrix on the device.
  render_device::set_world(world);
  if (is_beam) {
    draw_beam();
    return;
  }
  if (draw_callback && user_data) {
    // A callback takes the place of the visual's own geometry and is left out while only opaque
    // subsets are drawn.
    if (g_graph_world->subset_filter != subsets::opaque) draw_callback(user_data);
    return;
  }
  if (g_app.render_pass == draw_pass::caustics)
    draw_underwater();
  else if (g_app.render_pass == draw_pass::shadow_receiving && receives_shadow)
    draw_shadow_cascades();
  else
    draw_default();
}

void visual::begin_projection(bool unlit_at_night) {
  gfx::device& dev = *g_app.device;
  const graph_world& w = *g_graph_world;
  if (main_projection) {
    if (w.camera_projection) render_device::set_projection(*w.camera_projection);
    return;
  }
  // Pushed-out near plane and no depth writes: the visual wins over the surface it lies on.
  if (w.camera_projection_far) render_device::set_projection(*w.camera_projection_far);
  dev.set_render_state(gfx::rs::zwrite_enable, 0);
  // Unlit, the night texture shows at its own brightness. Only the default draw asks for this.
  if (unlit_at_night && has_night_texture && w.night) dev.set_render_state(gfx::rs::lighting, 0);
}

// Restores every state whichever branch begin_projection took, including the culling and normal
// scaling that the callers set in between.
void visual::end_projection() {
  gfx::device& dev = *g_app.device;
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  dev.set_render_state(gfx::rs::normalize_normals, 0);
  dev.set_render_state(gfx::rs::zwrite_enable, 1);
  dev.set_render_state(gfx::rs::lighting, 1);
  if (g_graph_world->camera_projection) render_device::set_projection(*g_graph_world->camera_projection);
}

void visual::draw_buffer() {
  if (!vertex_buffer || primitive_count <= 0) return;
  gfx::device& dev = *g_app.device;
  // Must come before the test below, since it may create or drop the indexed pair.
  if (indexed_stale) build_indexed_copy();
  dev.set_fvf(vertex_fvf);
  if (indexed_vertices && indexed_triangles) {
    dev.set_stream_source(0, indexed_vertices, 0, sizeof(vertex));
    dev.set_indices(indexed_triangles);
    // The primitive type is fixed because build_indexed_copy accepts triangle lists only; merging
    // vertices leaves the number of triangles unchanged.
    dev.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, indexed_vertex_count, 0,
                               static_cast<std::uint32_t>(primitive_count));
    return;
  }
  dev.set_stream_source(0, vertex_buffer, 0, sizeof(vertex));
  dev.draw_primitive(static_cast<gfx::primitive>(primitive_type), 0, static_cast<std::uint32_t>(primitive_count));
}

void visual::draw_default() {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  begin_projection(true);
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev.set_render_state(gfx::rs::normalize_normals, 1);
  dev.set_material(material);
  dev.set_texture(0, current_texture());
  draw_buffer();
  end_projection();
}

void visual::render_plain() {
  frame::render_plain();
  if (!g_app.device || !vertex_buffer) return;
  gfx::device& dev = *g_app.device;
  render_device::set_world(world);
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev.set_material(material);
  // The plain draw keeps the day texture even at night.
  dev.set_texture(0, texture);
  draw_buffer();
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}

void visual::draw_beam() {
  if (g_graph_world->subset_filter == subsets::opaque || !beam_on || !g_app.device) return;
  gfx::device& dev = *g_app.device;
  dev.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  dev.set_render_state(gfx::rs::lighting, 0);
  dev.set_render_state(gfx::rs::zwrite_enable, 0);
  dev.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev.set_material(g_graph_world->white_material);
  // With no texture bound, the ribbon's colour comes from its vertices alone.
  dev.set_texture(0, nullptr);
  // A new alpha every frame: the beam flickers.
  const auto alpha = static_cast<std::uint32_t>(static_cast<float>(rand15()) / 32767.0f * 255.0f);
  const std::uint32_t colour = (alpha << 24) | 0x00FF0000u;
  const vec3 start = get_position();
  const vec3 end = start + get_forward() * beam_length;
  draw_beam_quads(start, end, beam_segments, beam_width, colour);
  if (flare_on) {
    dev.set_texture(0, texture);
    // Without the depth test, the surface the beam ends on cannot cut into the flare.
    dev.set_render_state(gfx::rs::zenable, 0);
    draw_billboard(end, flare_size, colour, true);
    dev.set_texture(0, nullptr);
    dev.set_render_state(gfx::rs::zenable, 1);
  }
  dev.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  dev.set_render_state(gfx::rs::lighting, 1);
  dev.set_render_state(gfx::rs::zwrite_enable, 1);
  dev.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}

void visual::draw_beam_quads(const vec3& start, const vec3& end, int segments, float half_width, std::uint32_t argb) {
  if (!g_app.device) return;
  // The clamp also protects the fixed array below, which has room for 8 segments of 6 vertices.
  const int n = std::clamp(segments, 1, beam_segments);
  // The cross product is perpendicular both to the beam and to the line from the camera, which
  // turns the ribbon's flat side to the viewer. The offset goes both ways, so a half width of 0.1
  // draws 0.2 across.
  const vec3 side = normalize(cross(start - camera_position(), end - start)) * half_width;
  const vec3 step = (end - start) / static_cast<float>(n);
  beam_vertex v[beam_segments * 6];
  for (int i = 0; i < n; ++i) {
    // For a beam of 1000 in 8 segments the step is 125, so segment 3 runs from 375 to 500.
    const vec3 p = start + step * static_cast<float>(i);
    const vec3 q = p + step;
    beam_vertex* t = v + 6 * i;
    t[0] = {p - side, argb};
    t[1] = {p + side, argb};
    t[2] = {q + side, argb};
    t[3] = {q + side, argb};
    t[4] = {q - side, argb};
    t[5] = {p - side, argb};
  }
  gfx::device& dev = *g_app.device;
  // The vertices are already placed in the world; the visual's own matrix, set in render, would
  // move them a second time.
  render_device::set_world(g_graph_world->overlay_world);
  dev.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  dev.draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(2 * n), v,
                                 sizeof(beam_vertex));
}

void visual::draw_billboard(const vec3& point, float s, std::uint32_t argb, bool unlit) {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  // The corners zigzag, as a strip needs, so four vertices make the two triangles.
  const billboard_vertex v[4] = {
      {{s, -s, 0}, argb, 1, 0},
      {{-s, -s, 0}, argb, 0, 0},
      {{s, s, 0}, argb, 1, 1},
      {{-s, s, 0}, argb, 0, 1},
  };
  // The camera's axes turn the quad to face it.
  mat4 m = g_graph_world->camera_world ? *g_graph_world->camera_world : mat4::identity();
  // Only the translation row is replaced; the axes stay the camera's.
  m.m[3][0] = point.x;
  m.m[3][1] = point.y;
  m.m[3][2] = point.z;
  render_device::set_world(m);
  if (!unlit) {
    dev.set_render_state(gfx::rs::lighting, 1);
    dev.set_render_state(gfx::rs::ambient, 0xFF808080u);
  }
  dev.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1);
  dev.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, v, sizeof(billboard_vertex));
  if (!unlit) {
    // Lighting is left off after a lit quad, so a caller that needs it must switch it on again.
    dev.set_render_state(gfx::rs::ambient, 0);
    dev.set_render_state(gfx::rs::lighting, 0);
  }
}
