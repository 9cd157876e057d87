// The array's drawing paths. The fixed-function paths place each instance's quad in world space
// and send an array's quads in one draw, in sort order (farthest first); the shader path sets
// each instance's matrix as a constant of the world's object programs, with the shadow map or
// the caustics.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "scene_graph/mesh.h"
#include "scene_graph/render_device.h"
#include "scenery/array.h"
#include "world/scene_proxie.h"

namespace {

// Loads one four-float vertex shader register. The matrix form below fills four registers from reg
// upwards.
void set_constant(gfx::device& d, int reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  d.set_vertex_shader_constant_f(reg, v, 1);
}

// Matrices here keep the translation in their fourth row. Transposed, each register holds one
// column, so a dot product of the position with one register gives one output coordinate.
void set_matrix_constants(gfx::device& d, int reg, const mat4& m) {
  const mat4 t = transpose(m);
  d.set_vertex_shader_constant_f(reg, &t.m[0][0], 4);
}

void set_addressing(gfx::device& d, std::uint32_t mode) {
  d.set_sampler_state(0, gfx::ss::address_u, mode);
  d.set_sampler_state(0, gfx::ss::address_v, mode);
}

// Before a camera exists the world origin stands in, so callers need no null check.
vec3 camera_position() {
  const scene_proxie& w = g_scene_proxie;
  return w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
}

// The states of the upright pictures (faded fields and free arrays), and their restoring.
void begin_pictures(gfx::device& d, std::int32_t alpha_ref, std::uint32_t ambient) {
  d.set_render_state(gfx::rs::alpha_ref, static_cast<std::uint32_t>(alpha_ref));
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_render_state(gfx::rs::ambient, ambient);
  // Clamping keeps filtering at the picture's edge from blending in texels of the opposite edge,
  // which would show as a line above the crowns.
  set_addressing(d, gfx::texaddress::clamp);
}

// Sets fixed values instead of saving what was there before: whatever is drawn next relies on
// alpha reference 1, no ambient and wrapped textures.
void end_pictures(gfx::device& d) {
  d.set_render_state(gfx::rs::alpha_ref, 1);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::ambient, 0);
  set_addressing(d, gfx::texaddress::wrap);
}

// Appends the quad placed by `m` with every vertex of colour `argb`.
void put_quad(std::vector<sprite_vertex>& out, const scenery_quad& q, const mat4& m, std::uint32_t argb) {
  for (const sprite_vertex& v : q) {
    const vec3 p = transform_coord(vec3{v.x, v.y, v.z}, m);
    out.push_back({p.x, p.y, p.z, argb, v.u, v.v});
  }
}

}  // namespace

// The vertices are already in world space, so the world matrix must be identity. Every six
// vertices make one quad of two triangles; an empty batch returns before any state is touched.
void array::draw_world_quads(gfx::device& d, const std::vector<sprite_vertex>& v) const {
  if (v.empty()) return;
  render_device::set_world(mat4::identity());
  d.set_fvf(sprite_vertex::format);
  d.draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(v.size() / 3), v.data(),
                               sizeof(sprite_vertex));
}

void array::render() {
  if (g_app.render_pass == draw_pass::footprint) return;
  frame::render();
  // The model's picture is fetched again at each draw, so the paths below can use `texture` for
  // models and plain pictures alike.
  if (model) texture = model->impostor_texture();
  const int pass = g_app.render_pass;
  const bool clipped = g_app.reflection_pass || g_app.refraction_pass;
  auto shaded = [&] {
    if (model)
      draw_model_shaded();
    else
      draw_shaded();
  };
  // A terrain field is chosen by pass and height. A field of height 2 is left out of the shadow
  // map and goes through the shader when receiving shadows; one of height 5 is drawn faded in
  // both. The view and count checks are left to the chosen path.
  if (on_terrain_texture) {
    // The drawing paths index instances through sort_order, so a first sort has to come before any
    // of them.
    if (sorted_until == 0) depth_sort();
    if (clipped)
      draw_faded();
    else if (pass == draw_pass::shadow_map) {
      if (height > 3) draw_faded();  // low plants cast no shadow
    } else if (pass == draw_pass::shadow_receiving) {
      if (height < 3)
        shaded();
      else
        draw_faded();
    } else if (pass == draw_pass::caustics)
      shaded();
    else
      draw_faded();
    return;
  }
  if (count <= 0 || !in_view) return;
  if (sorted_until == 0) depth_sort();
  // At night the glow wins over the pass, even in the caustics pass; by day a light array is drawn
  // like any other free array.
  if (light_array && g_scene_proxie.night)
    draw_lights();
  else if (pass == draw_pass::caustics && !clipped)
    shaded();
  else
    draw_billboards();
}

void array::draw_lights() {
  gfx::device* dp = g_app.device.get();
  if (!dp || count <= 0) return;
  gfx::device& d = *dp;
  drawn_count = count;
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  // Light is added to what is behind it, so the order of the glows does not matter. Fog must then
  // be black: a distant light fades to adding nothing, where a coloured fog would add a bright
  // square.
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d.set_render_state(gfx::rs::fog_color, 0);
  d.set_render_state(gfx::rs::ambient, 0xFFFFFFFFu);
  d.set_render_state(gfx::rs::specular_enable, 0);
  d.set_material(material);
  d.set_texture(0, texture);
  // One scale, taken from the node's distance, serves all the lights of the string.
  const float s = glow_scale(camera_distance);
  const auto n = static_cast<std::size_t>(count);
  batch_.clear();
  if (vasi) {
    // Each bar is white seen from above its slope, red from below; the upper bar's slope is the
    // steeper, so on the slope the lower bar shows white and the upper red.
    const float e = (camera_position().y - get_y()) / std::max(1.0f, camera_distance);
    // With the default slope of about 0.0611 the bars change at 0.0536 and 0.0686. A camera 300
    // above the node at distance 5000 has e = 0.06, so the lower bar is white and the upper red;
    // at 400 e is 0.08 and both are white.
    for (int bar = 0; bar < 2; ++bar) {
      const float b = e >= vasi_slope + (bar == 0 ? -0.0075f : 0.0075f) ? 1.0f : 0.0f;
      // The vertices stay white and the material carries the bar's colour, which is why each bar
      // needs its own draw and a fresh batch.
      gfx::material m = material;
      m.diffuse = {1, b, b, material.diffuse.a};
      m.ambient = {1, b, b, material.ambient.a};
      d.set_material(m);
      batch_.clear();
      for (std::size_t i = 0; i < n; ++i) {
        vec3 p = instance_position(sort_order[i].index);
        // The upper bar repeats the lower bar's positions, raised by the array's height.
        if (bar == 1) p.y += height;
        put_quad(batch_, quad, glow_matrix(p, s), 0xFFFFFFFF);
      }
      draw_world_quads(d, batch_);
    }
    d.set_material(material);
  } else if (strobe) {
    // The fraction is cut off, so 3.7 lights instance 3. The number is the instance's own index
    // and not its place in sort_order, so the light runs along the row as it was laid. A position
    // at or past count shows nothing.
    const auto lit = static_cast<std::int32_t>(strobe_position);
    if (lit >= 0 && lit < count) put_quad(batch_, quad, glow_matrix(instance_position(lit), s), 0xFFFFFFFF);
    draw_world_quads(d, batch_);
  } else {
    // sorted_positions are relative to the node, unlike the batched quads, so the node's own world
    // matrix is needed here.
    render_device::set_world(world);
    d.set_render_state(gfx::rs::point_sprite_enable, 1);
    d.set_render_state(gfx::rs::point_scale_enable, 1);
    d.set_render_state(gfx::rs::point_size, gfx::float_bits::from(2.0f));
    d.set_render_state(gfx::rs::point_size_min, gfx::float_bits::from(5.0f));
    d.set_render_state(gfx::rs::point_scale_a, gfx::float_bits::from(0.0f));
    d.set_render_state(gfx::rs::point_scale_b, gfx::float_bits::from(0.0f));
    // With only the squared term set, a point's size is viewport height times 2 over distance, but
    // at least 5 pixels. On 1000 lines that is 20 pixels at distance 100; from 400 outwards the
    // minimum holds and far lights stay visible.
    d.set_render_state(gfx::rs::point_scale_c, gfx::float_bits::from(1.0f));
    d.set_fvf(gfx::fvf::xyz);
    d.draw_primitive_from_memory(gfx::primitive::point_list, static_cast<std::uint32_t>(count),
                                 sorted_positions.data(), sizeof(vec3));
    d.set_render_state(gfx::rs::point_sprite_enable, 0);
    d.set_render_state(gfx::rs::point_scale_enable, 0);
  }
  // Puts the shared states back to the scene's usual values, with the fog colour taken from g_app
  // because black would darken everything drawn later.
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d.set_render_state(gfx::rs::fog_color, g_app.fog_color);
  d.set_render_state(gfx::rs::specular_enable, 0);
  d.set_render_state(gfx::rs::ambient, 0);
}

void array::draw_faded() {
  gfx::device* dp = g_app.device.get();
  if (!dp || count <= 0 || !in_view) return;
  gfx::device& d = *dp;
  drawn_count = thinned_count();
  begin_pictures(d, alpha_ref, g_app.ambient_color);
  d.set_material(material);
  d.set_texture(0, texture);
  const vec3 eye = camera_position();
  // The floor of 1 keeps the fade below from dividing by zero when the field has no radius.
  const float r2 = std::max(1.0f, field_radius * field_radius);
  batch_.clear();
  for (std::size_t e = 0; e < static_cast<std::size_t>(drawn_count); ++e) {
    const auto j = static_cast<std::size_t>(sort_order[e].index);
    // A removed instance still uses up one place of drawn_count, so removals make the field
    // thinner and do not pull in others.
    if (positions[j].y < removed_y) continue;
    const vec3 p = get_position() + positions[j];
    // Instances fade out towards the edge of the travelling field.
    const float a = std::max(0.0f, 1 - length_sq(p - eye) / r2);
    // The fade goes with the squared distance: in a field of radius 100 an instance 50 away gets 1
    // - 2500 / 10000 = 0.75, alpha 191, and from 100 outwards alpha is 0.
    const auto alpha = static_cast<std::uint32_t>(255 * a);
    mat4 m = billboard_matrix(p);
    if (sway) lean_up_axis(m, instance_lean(p, true), sway_a[j], instance_scale[j]);
    put_quad(batch_, quad, m, alpha << 24 | 0xFFFFFFu);
  }
  draw_world_quads(d, batch_);
  end_pictures(d);
}

void array::draw_billboards() {
  gfx::device* dp = g_app.device.get();
  if (!dp || count <= 0) return;
  gfx::device& d = *dp;
  const scene_proxie& w = g_scene_proxie;
  drawn_count = full_count ? count : thinned_count();
  const bool night_picture = has_night_texture && w.night;
  // The night picture gets full ambient light so that it shows at its own brightness; the day
  // picture follows the scene's ambient colour.
  begin_pictures(d, alpha_ref, night_picture ? 0xFFFFFFFFu : g_app.ambient_color);
  d.set_material(material);
  d.set_texture(0, night_picture ? night_texture : texture);
  const vec3 eye = camera_position();
  // fog_alt is an absolute altitude while positions are relative to the shifted world origin, so
  // the origin's height is taken off first.
  const float fog_top = w.fog_alt - w.origin_y;
  // Decided once for the whole array: either all instances go into one batch, or each is drawn
  // alone with its own fog density. The slow way is taken only when the fog top cuts through the
  // array's bounds.
  const bool in_fog_layer = w.camera_above_water && fog_top >= get_y() + box_min.y && fog_top <= get_y() + box_max.y;
  const auto n = static_cast<std::size_t>(std::clamp(drawn_count, 0, count));
  batch_.clear();
  for (std::size_t e = 0; e < n; ++e) {
    const auto j = static_cast<std::size_t>(sort_order[e].index);
    if (positions[j].y < removed_y) continue;
    const vec3 p = get_position() + positions[j];
    mat4 m = billboard_matrix(p);
    if (!in_fog_layer) {
      if (sway) lean_up_axis(m, instance_lean(p, true), sway_a[j], instance_scale[j]);
      put_quad(batch_, quad, m, 0xFFFFFFFF);
      continue;
    }
    // Across the top of the low fog each instance has its own fog: drawn one at a time.
    const float m0 = p.y + 0.5f * height;
    // The line of sight runs from the eye to the instance's middle. If both ends lie below the fog
    // top the visibility stays fog_air; if both lie above, it becomes fog_max.
    const float lo = std::min(eye.y, m0), hi = std::max(eye.y, m0);
    float visibility = w.fog_air;
    if (lo > fog_top) {
      visibility = w.fog_max;
    } else if (fog_top <= hi) {
      const float q = std::fabs(m0 - eye.y);
      const float mm = std::max(1.0f, std::min(q, fog_top - lo));
      // Only the part of the sight line below the fog top counts. With the eye at 100, the middle
      // at 20 and the top at 40, q is 80 and mm is 20, so fog_air of 500 becomes 2000, capped at
      // fog_max. The minimum of 1 for mm prevents a division by zero.
      visibility = std::min(w.fog_max, w.fog_air * q / mm);
    }
    // In exponential fog this density leaves about a tenth of the contrast at the visibility
    // distance, since e to the -2.3 is about 0.1. The density is device state, so the quad must be
    // drawn before the next instance changes it.
    if (visibility > 0) render_device::set_fog_density(2.3f / visibility);
    if (sway) {
        lean_up_axis(m, lean_pair(m0, 0.05f * sway_rate, true), sway_a[j], 1);
    }
    batch_.clear();
    put_quad(batch_, quad, m, 0xFFFFFFFF);
    draw_world_quads(d, batch_);
    batch_.clear();
  }
  // Sends the common batch. After the one-at-a-time way the batch is empty and this returns at
  // once.
  draw_world_quads(d, batch_);
  end_pictures(d);
}

// Loads what all instances share, then selects the programs and their textures;
// draw_instances_shaded adds the registers that change per instance. The device is used unchecked,
// so callers test it first, and they must call end_shaded afterwards.
void array::set_shader_constants() {
  gfx::device& d = *g_app.device;
  const scene_proxie& w = g_scene_proxie;
  gfx::light sun{};
  // Without a sky light, white light from straight above is used.
  sun.direction = {0, -1, 0};
  sun.diffuse = sun.ambient = {1, 1, 1, 1};
  if (w.sky_light) sun = *w.sky_light;
  set_constant(d, 4, sun.direction.x, sun.direction.y, sun.direction.z, 0);
  set_constant(d, 5, sun.diffuse.r, sun.diffuse.g, sun.diffuse.b, sun.diffuse.a);
  set_constant(d, 6, sun.ambient.r, sun.ambient.g, sun.ambient.b, sun.ambient.a);
  const vec3 eye = camera_position();
  set_constant(d, 7, eye.x, eye.y, eye.z, std::max(1.0f, w.shadow_alt - w.camera_height_above_surface));
  // The first number is the inverse squared radius that draw_faded also fades by, 0.0001 for a
  // radius of 100. It is 0 for free arrays, which have no fading edge.
  set_constant(d, 8, on_terrain_texture ? 1 / std::max(1.0f, field_radius * field_radius) : 0, 1, 0, 0);
  const mat4 view = w.camera_view ? *w.camera_view : mat4::identity();
  const mat4 projection = w.camera_projection ? *w.camera_projection : mat4::identity();
  set_matrix_constants(d, 0, view * projection);
  gfx::texture_ptr caustic, shadow_map;
  mat4 caustic_projection = mat4::identity();
  if (w.mesh_effect.effect) {
    const bool under = g_app.render_pass == draw_pass::caustics;
    // The maps are borrowed from the mesh effect, so arrays take the same shadows and caustics as
    // the meshes. Without an effect the textures stay null and the projection identity.
    w.mesh_effect.effect->get_texture(under ? w.mesh_effect.g_ShadowTexture3 : w.mesh_effect.g_ShadowTexture0,
                                      shadow_map);
    w.mesh_effect.effect->get_texture(w.mesh_effect.g_CausticTexture, caustic);
    w.mesh_effect.effect->get_matrix(w.mesh_effect.cau_mat, caustic_projection);
  }
  if (g_app.render_pass == draw_pass::caustics) {
    // Device fog is off in this pass; the sea's visibility and its density go to the program in
    // c16 instead.
    d.set_render_state(gfx::rs::fog_enable, 0);
    const float v = w.fog_sea > 0 ? w.fog_sea : 1;
    set_constant(d, 16, v, 1, 2.3f / v, 2.7182817f);
    float k[3];
    // Brings the sea colour from 0..255 to 0..1 and tints it by the light: 51 under a light of 0.5
    // gives 0.1.
    for (int i = 0; i < 3; ++i) k[i] = static_cast<float>(w.sea_color[i]) / 255 * w.light_color[i];
    const float c4[4] = {k[0], k[1], k[2], 1};
    const float c5[4] = {0.1f * k[0], 0.25f * k[1], 0.5f * k[2], 255};
    d.set_pixel_shader_constant_f(4, c4, 1);
    d.set_pixel_shader_constant_f(5, c5, 1);
    // This matrix fills c22 to c25 and overlaps the shadow matrix of the other branch in c20 to
    // c23, so the two cannot be loaded together.
    set_matrix_constants(d, 22, caustic_projection);
    d.set_vertex_shader(w.objects_vertex_shader);
    d.set_pixel_shader(w.objects_pixel_shader);
    d.set_texture(1, caustic);
    d.set_texture(2, shadow_map);
  } else {
    // Table fog has to be off for the per-vertex fog to take effect. end_shaded swaps the two
    // back.
    d.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::none);
    d.set_render_state(gfx::rs::fog_vertex_mode, gfx::fog_mode::exp);
    d.set_render_state(gfx::rs::fog_enable, 1);
    // One visibility, taken at the middle height of the array's bounds, serves all its instances.
    float v = w.visibility_at_height(get_y() + 0.5f * (box_min.y + box_max.y));
    // Written as a negation so that a value that is not a number also becomes 1 before the
    // division.
    if (!(v > 0)) v = 1;
    set_constant(d, 16, v, 1, 2.3f / v, 2.7182817f);
    set_matrix_constants(d, 20, w.shadow_view[0] * w.shadow_view_projection[0]);
    d.set_vertex_shader(w.objects_plain_vertex_shader);
    d.set_pixel_shader(w.objects_plain_pixel_shader);
    d.set_texture(1, shadow_map);
  }
}

// Returns the device to the fixed-function state the other paths expect. `clamped` tells whether
// the caller had set clamped addressing; if not, the addressing is left alone.
void array::end_shaded(bool clamped) {
  gfx::device& d = *g_app.device;
  d.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::exp);
  d.set_render_state(gfx::rs::fog_vertex_mode, gfx::fog_mode::none);
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
  // The shadow map must not stay bound as an input when a later pass renders into it. Stage 2 is
  // used only for caustics, but clearing it in both cases does no harm.
  d.set_texture(1, nullptr);
  d.set_texture(2, nullptr);
  d.set_render_state(gfx::rs::alpha_ref, 1);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  if (clamped) set_addressing(d, gfx::texaddress::wrap);
}

namespace {

// The shader path's instances: each one's matrix in c12..c15 (and as the world transform, for a
// device without the programs), and under water its depth in c17.
void draw_instances_shaded(array& a, gfx::device& d, bool skip_removed) {
  const scene_proxie& w = g_scene_proxie;
  const bool caustics = g_app.render_pass == draw_pass::caustics;
  const float water = w.water_level - w.origin_y;
  // The quads turn with the camera's heading; only the translation row differs between instances.
  mat4 base = w.camera_heading_matrix ? *w.camera_heading_matrix : mat4::identity();
  d.set_fvf(sprite_vertex::format);
  const auto n = static_cast<std::size_t>(std::clamp(a.drawn_count, 0, a.count));
  for (std::size_t e = 0; e < n; ++e) {
    const auto j = static_cast<std::size_t>(a.sort_order[e].index);
    if (skip_removed && a.positions[j].y < array::removed_y) continue;
    const vec3 p = a.get_position() + a.positions[j];
    mat4 m = base;
    m.m[3][0] = p.x, m.m[3][1] = p.y, m.m[3][2] = p.z, m.m[3][3] = 1;
    if (a.sway) {
      // An instance drifts with the waves only when its top is under water. With water at 0 and
      // its foot at -5, a height of 4 is under, while a height of 6 reaches out and leans with the
      // wind.
      const bool under = water > p.y + a.height;
      const vec2 lean = under ? vec2{w.wave_drift_x, w.wave_drift_z} : vec2{w.wind_x, w.wind_z} * (0.05f * a.sway_rate);
      lean_up_axis(m, lean, a.sway_a[j], a.instance_scale[j]);
    }
    // The program gets the square root of the foot's depth: 3 for a depth of 9, and 0 for a foot
    // above the water.
    if (caustics) set_constant(d, 17, std::sqrt(std::max(0.0f, water - p.y)), 1, 0, 0);
    set_matrix_constants(d, 12, m);
    render_device::set_world(m);
    // The matrix is a constant, so every instance costs a draw of its own, unlike the batched
    // paths.
    d.draw_primitive_from_memory(gfx::primitive::triangle_list, 2, a.quad.data(), sizeof(sprite_vertex));
  }
}

}  // namespace

void array::draw_shaded() {
  gfx::device* dp = g_app.device.get();
  if (!dp || count <= 0 || !in_view || !is_in_frustum()) return;
  gfx::device& d = *dp;
  // Must be set before the draw below, which takes its number of instances from drawn_count.
  drawn_count = full_count ? count : thinned_count();
  set_addressing(d, gfx::texaddress::clamp);
  d.set_render_state(gfx::rs::alpha_ref, static_cast<std::uint32_t>(alpha_ref));
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_material(material);
  d.set_texture(0, texture);
  set_shader_constants();
  draw_instances_shaded(*this, d, true);
  end_shaded(true);
}

void array::draw_model_shaded() {
  gfx::device* dp = g_app.device.get();
  if (!dp || count <= 0 || !in_view) return;
  gfx::device& d = *dp;
  drawn_count = thinned_count();
  d.set_render_state(gfx::rs::alpha_ref, static_cast<std::uint32_t>(alpha_ref));
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_material(material);
  d.set_texture(0, model ? model->impostor_texture() : texture);
  set_shader_constants();
  draw_instances_shaded(*this, d, false);
  // No clamping was set on this path, so none is undone.
  end_shaded(false);
}

bool array::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) {
  scene_proxie& w = g_scene_proxie;
  bool found = false;
  // For a direction of length 1 the cross product's length is the distance of the node from the
  // ray's line, so a ray that misses the bounding sphere skips the test of each instance.
  if (enabled && hit_testable && count > 0 && length(cross(get_position() - origin, direction)) <= radius) {
    // Unless the nearest hit among many nodes is wanted, each call starts from a far limit.
    // Otherwise pick_distance carries over, and only something nearer than the earlier hits
    // counts.
    if (!w.pick_nearest) w.pick_distance = 1000000;
    // Only as many instances as were last drawn can be hit, so thinned-out ones cannot be picked.
    const auto n = static_cast<std::size_t>(std::clamp(drawn_count > 0 ? drawn_count : count, 0, count));
    for (std::size_t e = 0; e < n; ++e) {
      const vec3 p = instance_position(sort_order[e].index);
      const mat4 m = billboard_matrix(p);
      vec3 c[6];
      for (int k = 0; k < 6; ++k) {
        const sprite_vertex& v = quad[static_cast<std::size_t>(k)];
        c[k] = transform_coord(vec3{v.x, v.y, v.z}, m);
      }
      for (int t = 0; t < 2; ++t) {
        float value = 0;
        if (!intersect_triangle(origin, direction, c[3 * t], c[3 * t + 1], c[3 * t + 2], value)) continue;
        // Distances ahead of the origin come back negative, so the sign is turned for the
        // comparison and turned back in the returned distance.
        const float along = -value;
        if (!(along > 0 && along < w.pick_distance)) continue;
        w.pick_distance = along;
        w.hit_normal = normalize(cross(c[3 * t + 1] - c[3 * t], c[3 * t + 2] - c[3 * t]));
        hit = this;
        found = true;
      }
    }
  }
  // When the nearest hit is wanted, the base class is asked even after a hit here. By then `hit`
  // and pick_distance hold this array's hit.
  if (w.pick_nearest || !found) return frame::hit_ray(direction, origin, hit, distance);
  distance = -w.pick_distance;
  return true;
}
