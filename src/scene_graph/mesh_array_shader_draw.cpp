// The mesh array's shader constants under water: impostor quads through the world's object
// shaders (with caustics and the single shadow map); near instances go through the mesh effect.
#include <algorithm>
#include <cmath>

#include "scene_graph/mesh_array.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

namespace {

void set_constant(gfx::device& dev, int reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  dev.set_vertex_shader_constant_f(reg, v, 1);
}

// The transposed matrix in four registers: the shaders take a row of the result per register.
void set_matrix_constants(gfx::device& dev, int reg, const mat4& m, int rows = 4) {
  // With fewer than four rows only the first components of the transformed point reach the shader.
  const mat4 t = transpose(m);
  dev.set_vertex_shader_constant_f(reg, &t.m[0][0], rows);
}

void set_pixel_colour(gfx::device& dev, int reg, const float rgb[3]) {
  const float v[4] = {rgb[0], rgb[1], rgb[2], 1};
  dev.set_pixel_shader_constant_f(reg, v, 1);
}

}  // namespace

// Sets what all the quads of one draw share. set_impostor_constants then adds the values of each
// instance, and reset_render_states must follow before anything else is drawn.
void mesh_array::set_shader_constants() {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  const graph_world& w = *g_graph_world;
  const ::mesh_effect& fx = w.mesh_effect;

  // Stands in when the world has no sky light: white light from straight above.
  gfx::light sun{};
  sun.direction = {0, -1, 0};
  sun.diffuse = sun.ambient = {1, 1, 1, 1};
  if (w.sky_light) sun = *w.sky_light;
  set_constant(dev, 4, sun.direction.x, sun.direction.y, sun.direction.z, 0);
  set_constant(dev, 5, sun.diffuse.r, sun.diffuse.g, sun.diffuse.b, sun.diffuse.a);
  set_constant(dev, 6, sun.ambient.r, sun.ambient.g, sun.ambient.b, sun.ambient.a);
  // No fade with distance: alpha = c8.y - c8.x x distance squared.
  set_constant(dev, 8, 0, 1, 0, 0);
  const mat4 view = w.camera_view ? *w.camera_view : mat4::identity();
  const mat4 projection = w.camera_projection ? *w.camera_projection : mat4::identity();
  set_matrix_constants(dev, 0, view * projection);
  const vec3 eye = w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};

  const bool underwater = g_app.render_pass == draw_pass::caustics;
  // Outside the caustics pass the visibility is taken at the middle height of the field: a node at
  // 20 with a box from 0 to 10 asks for 25.
  float v = underwater ? w.fog_sea : w.visibility_at_height(get_y() + 0.5f * (box_min.y + box_max.y));
  // Written as a negation so that NaN is caught along with zero and negative values; the constants
  // below divide by v.
  if (!(v > 0.0f)) v = 1.0f;
  set_constant(dev, 7, eye.x, eye.y, eye.z, v);
  // The third value falls as visibility grows: 0.023 for a v of 100.
  set_constant(dev, 16, v, 1, 2.3f / v, 2.7182817f);

  gfx::texture_ptr caustic, shadow_map;
  mat4 caustic_projection = mat4::identity();
  // The maps come from the mesh effect, so quads and effect-drawn models use the same ones.
  // Without the effect the textures stay null and the projection stays the identity.
  if (fx.effect) {
    fx.effect->get_texture(underwater ? fx.g_ShadowTexture3 : fx.g_ShadowTexture0, shadow_map);
    fx.effect->get_texture(fx.g_CausticTexture, caustic);
    fx.effect->get_matrix(fx.cau_mat, caustic_projection);
  }
  if (underwater) {
    // Device fog is switched off in this branch, and the fog colour goes to the pixel shader as a
    // constant.
    dev.set_render_state(gfx::rs::fog_enable, 0);
    set_pixel_colour(dev, 4, w.water_light_color);
    set_pixel_colour(dev, 5, w.fog_color);
    set_matrix_constants(dev, 18, caustic_projection);
    // Two rows give only x and y of the position in the shadow map. They fill registers 22 and 23,
    // right after the four of the caustic projection.
    set_matrix_constants(dev, 22, w.shadow_view[3] * w.shadow_view_projection[3], 2);
    dev.set_vertex_shader(w.objects_vertex_shader);
    dev.set_pixel_shader(w.objects_pixel_shader);
    dev.set_texture(1, caustic);
    dev.set_texture(2, shadow_map);
  } else {
    dev.set_render_state(gfx::rs::fog_enable, 1);
    dev.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::none);
    // Fog is worked out per vertex for the quads. reset_render_states swaps back to table fog,
    // which the other draws use.
    dev.set_render_state(gfx::rs::fog_vertex_mode, gfx::fog_mode::exp);
    set_matrix_constants(dev, 20, w.shadow_view[0] * w.shadow_view_projection[0], 2);
    dev.set_vertex_shader(w.objects_plain_vertex_shader);
    dev.set_pixel_shader(w.objects_plain_pixel_shader);
    dev.set_texture(1, shadow_map);
  }
}

// Runs between the quads and the near models. Shaders left bound would replace the fixed-function
// pipeline in later draws, and the textures would stay on stages 1 and 2.
void mesh_array::reset_render_states() {
  if (!g_app.device) return;
  gfx::device& dev = *g_app.device;
  dev.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::exp);
  dev.set_render_state(gfx::rs::fog_vertex_mode, gfx::fog_mode::none);
  dev.set_render_state(gfx::rs::fog_enable, 1);
  dev.set_vertex_shader(nullptr);
  dev.set_pixel_shader(nullptr);
  dev.set_texture(1, nullptr);
  dev.set_texture(2, nullptr);
}

// Called once a quad, and only after draw_all_instances has checked the device, so the pointer is
// not tested here. The placement fills registers 12 to 15.
void mesh_array::set_impostor_constants(const mat4& m, const vec3& p) {
  gfx::device& dev = *g_app.device;
  set_matrix_constants(dev, 12, m);
  if (g_app.render_pass != draw_pass::caustics) return;
  const graph_world& w = *g_graph_world;
  const float sea = w.water_level - w.origin_y;
  // The root of the depth of the foot under the sea: 9 m down gives 3. The clamp gives 0 for a
  // foot above the surface, where the root of a negative number would be NaN.
  set_constant(dev, 17, std::sqrt(std::max(sea - p.y, 0.0f)), 1, 0, 0);
}
