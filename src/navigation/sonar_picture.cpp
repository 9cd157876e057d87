// The sonar picture: the land, the scenery objects and the other vessels drawn through the
// world's sonar programs, which colour every surface by its depth below the own position, into the
// instance's sonar target.
#include <cmath>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "navigation/instrument_picture.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_sonar.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

constexpr float pitch_3d = 0.35f;
constexpr float depth_scale_2d = 0.0002f;  // 5000 m below the own position fill the depth range

gfx::texture_ptr global_texture(int slot) {
  return g_scene_proxie.global_textures[static_cast<std::size_t>(slot)];
}

}  // namespace

void naval_sonar::picture_matrices(float x, float y, float z, float range, float angle, int view, mat4& v,
                                   mat4& p) {
  if (view == sonar_synthetic_3d) {
    // From range metres behind the own position and half the range above it, pitched down.
    v = mat4::translation(-range * std::sin(angle) - x, -0.5f * range - y, range * std::cos(angle) - z) *
        mat4::rotation_y(angle) * mat4::rotation_x(-pitch_3d);
    p = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 5000.0f);
    return;
  }
  // Straight down with the heading up.
  v = mat4::translation(-x, -y, -z) * mat4::rotation_y(angle) * mat4::rotation_x(-pi / 2);
  p = mat4::scaling(1 / range, 1 / range, depth_scale_2d);
}

void naval_sonar::render_picture(float x, float y, float z, float range, float depth, float angle, int view) {
  scene_proxie& w = g_scene_proxie;
  const int slot = instrument_target::sonar_picture + (instance ? 1 : 0);
  // Without its target the previous picture stays, and nothing of the device is touched.
  if (!g_app.device || !w.instrument_rts || !w.render_targets[static_cast<std::size_t>(slot)].texture) return;
  if (!(range > 0) || !(depth > 0)) return;
  gfx::device& d = *g_app.device;
  mat4 view_matrix, projection;
  picture_matrices(x, y, z, range, angle, view, view_matrix, projection);

  // What the pass changes, put back on every path.
  const mat4 saved_sonar_view = w.sonar_view, saved_sonar_projection = w.sonar_projection;
  const mat4 saved_view = d.transform(gfx::ts::view), saved_projection = d.transform(gfx::ts::projection);
  float saved_c0[4] = {}, saved_c9[4] = {};
  d.get_pixel_shader_constant_f(0, saved_c0, 1);
  d.get_pixel_shader_constant_f(9, saved_c9, 1);

  render_instrument_picture(slot, [&] {
    w.sonar_view = view_matrix;
    w.sonar_projection = projection;
    d.set_transform(gfx::ts::view, view_matrix);
    d.set_transform(gfx::ts::projection, projection);
    g_app.set_default_render_states(true);
    d.set_render_state(gfx::rs::fog_enable, 0);
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_texture(1, global_texture(texture_slot::colour_ramp));
    d.set_texture(2, global_texture(texture_slot::bumps));
    // The ramp's ends stay its own: the deepest texel must not blend with the shallowest.
    d.set_sampler_state(1, gfx::ss::address_u, gfx::texaddress::clamp);
    const bool forward = view == sonar_forward;
    d.clear(gfx::clear_target | gfx::clear_zbuffer, forward ? 0xFF000000u : 0xFF808080u, 1.0f, 0);
    const float c9[4] = {forward ? 0.0f : 0.5f, forward ? 0.0f : 0.5f, forward ? 0.0f : 0.5f, 1};
    d.set_pixel_shader_constant_f(9, c9, 1);
    // The own height as the programs see heights: absolute, the floating origin's added.
    const float c0[4] = {-1 / depth, y + w.origin_y, gain, noise};
    d.set_pixel_shader_constant_f(0, c0, 1);

    const nav_scene& ns = g_nav_scene;
    if (terrain* land = ns.land_now()) land->draw_sonar_tiles();
    const nav_groups groups = ns.groups_now();
    for (frame* group : {groups.anchors, groups.objects})
      if (group) group->render_sonar();
    const vehicle* own = ns.vehicle_now();
    const vec3 at{x, y, z};
    for (vehicle* v : w.scene_vehicles())
      if (v && v != own && v->mass_frame && distance(v->mass_frame->get_position(), at) < range)
        v->mass_frame->render_sonar();
  });

  d.set_sampler_state(1, gfx::ss::address_u, gfx::texaddress::wrap);
  d.set_texture(1, nullptr);
  d.set_texture(2, nullptr);
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
  d.set_pixel_shader_constant_f(0, saved_c0, 1);
  d.set_pixel_shader_constant_f(9, saved_c9, 1);
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_transform(gfx::ts::view, saved_view);
  d.set_transform(gfx::ts::projection, saved_projection);
  w.sonar_view = saved_sonar_view;
  w.sonar_projection = saved_sonar_projection;
}
