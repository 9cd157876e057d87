/*
 * Gives the model nodes their common steps for loading, drawing and animating. On loading, a name
 * becomes a readable path, and the loaded materials become two parallel arrays in which index i
 * holds one subset's material and texture. On drawing, the helpers read the view, projection,
 * shadow and sonar matrices which the device and the world hold at that moment, so those must be
 * set before the call. Matrices multiply in row-vector order, local to world first and projection
 * last. The glass and sonar setups change device state that later draws share, so each is paired
 * with an end call.
 */
#include "scene_graph/model_common.h"

#include <algorithm>
#include <cctype>

#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

std::string lower_case(std::string_view text) {
  std::string s(text);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool open_model_file(std::string_view name, model_file& out) {
  // Name and folder are filled before the first check that can fail, so a caller can use them
  // after a false return. For "Models\Ship\Hull.x" the name is "models\ship\hull.x" and the folder
  // "models\ship".
  out.name = lower_case(name);
  const auto slash = out.name.rfind('\\');
  out.folder = slash == std::string::npos ? std::string(".") : out.name.substr(0, slash);
  out.path.clear();
  out.restored = temporary_file();

  std::string found = out.name;
  if (!g_file_util.file_exists(found, ".xx")) {
    g_app.log_message("Failed to load %.200s: no such file", out.name.c_str());
    return false;
  }
  if (found.find(".xx") != std::string::npos) {
    out.restored = g_file_util.unscramble_model_file(found);
    if (!out.restored) {
      g_app.log_message("Failed to load %.200s: its scrambled form cannot be read", found.c_str());
      return false;
    }
    out.path = out.restored.path();
    return true;
  }
  auto native = g_file_util.resolve(found);
  if (!native) {
    g_app.log_message("Failed to load %.200s: no such file", found.c_str());
    return false;
  }
  out.path = *native;
  return true;
}

gfx::material fixed_material(const gfx::material& loaded) {
  // Ambient is copied before the alpha is raised, so it keeps the loaded alpha: a diffuse alpha of
  // 0 gives an ambient alpha of 0 and a diffuse alpha of 0.01.
  gfx::material m = loaded;
  m.ambient = m.diffuse;
  if (m.diffuse.a < 0.01f) m.diffuse.a = 0.01f;
  return m;
}

void load_model_materials(const std::vector<gfx::mesh_material>& loaded, const std::string& folder,
                          std::vector<gfx::material>& materials, std::vector<gfx::texture_ptr>& textures) {
  // The old textures must go back to the cache before the arrays are refilled. This also empties
  // both arrays, so the resize below starts every texture as null and a subset without a texture
  // file stays null.
  release_model_materials(materials, textures);
  materials.resize(loaded.size());
  textures.resize(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    materials[i] = fixed_material(loaded[i].mat);
    if (!loaded[i].texture_file.empty())
      g_app.load_material_texture(folder, loaded[i].texture_file, textures[i], true);
  }
}

void release_model_materials(std::vector<gfx::material>& materials, std::vector<gfx::texture_ptr>& textures) {
  for (auto& t : textures) g_app.release_texture(t);
  textures.clear();
  materials.clear();
}

bool subset_filtered(float alpha) {
  // An alpha of 0.5 is skipped in the opaque pass and drawn in the transparent one. An alpha of
  // 0.02 counts as opaque here, since it lies outside the semi-transparent range. With any other
  // filter value nothing is skipped.
  const int filter = g_graph_world->subset_filter;
  return (filter == subsets::opaque && is_semi_transparent(alpha)) || (filter == subsets::transparent && !is_semi_transparent(alpha));
}

void begin_glass_stage(gfx::device& dev) {
  // A cube map is looked up by a direction, so the stage must pass on three coordinates instead of
  // two.
  dev.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::count3);
  dev.set_texture_stage_state(0, gfx::tss::texcoord_index, gfx::tci::camera_space_reflection_vector);
  dev.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::blend_factor_alpha);
  // The reflection vector is generated in camera space; the rotation is applied to it as the
  // stage's texture matrix. Without one, the matrix already on the device stays in force.
  if (const mat4* rotation = g_graph_world->camera_rotation) dev.set_transform(gfx::texture_matrix(0), *rotation);
  // Factor alpha 128 of 255: half reflection, half material colour.
  dev.set_render_state(gfx::rs::texture_factor, 0x80000000u);
  dev.set_texture(0, g_graph_world->global_textures[texture_slot::reflection_cube]);
}

void end_glass_stage(gfx::device& dev) {
  // Puts the stage back to plain texturing by coordinate set 0. The cube map, the texture factor
  // and the texture matrix stay set, so the next draw must choose its own texture.
  dev.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::disable);
  dev.set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
  dev.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::modulate);
}

void set_effect_placement(mesh_effect& fx, const mat4& m) {
  const gfx::device& dev = *g_app.device;
  const mat4 view_projection = dev.transform(gfx::ts::view) * dev.transform(gfx::ts::projection);
  fx.effect->set_matrix(fx.g_mWorldViewProjection, m * view_projection);
  fx.effect->set_matrix(fx.g_mWorld, m);
}

effect_clip_planes::effect_clip_planes() {
  gfx::device* d = g_app.device.get();
  if (!d) return;
  // Only the bits of planes that the arrays can hold are kept, so the loops below never index past
  // world_.
  const std::uint32_t enabled = d->render_state(gfx::rs::clip_plane_enable) & ((1u << gfx::max_clip_planes) - 1);
  if (!enabled) return;
  mat4 inverse_view_projection;
  if (!inverse(d->transform(gfx::ts::view) * d->transform(gfx::ts::projection), inverse_view_projection)) return;
  // A world point p meets plane q where p.q = 0; in clip space p x VP meets q x transpose(VP^-1).
  const mat4 to_clip = transpose(inverse_view_projection);
  // Set only once there is something to move and the inverse exists. After the earlier returns it
  // stays null, and the destructor then leaves the device alone.
  device_ = d;
  for (int i = 0; i < gfx::max_clip_planes; ++i) {
    if (!(enabled & (1u << i))) continue;
    float* w = world_[i];
    d->get_clip_plane(i, w);
    const plane moved = transform(plane{w[0], w[1], w[2], w[3]}, to_clip);
    const float q[4] = {moved.a, moved.b, moved.c, moved.d};
    d->set_clip_plane(i, q);
    moved_ |= 1u << i;
  }
}

effect_clip_planes::~effect_clip_planes() {
  // Only planes marked in moved_ are written back. The pointer is not owning, so the device must
  // outlive this object.
  if (!device_) return;
  for (int i = 0; i < gfx::max_clip_planes; ++i)
    if (moved_ & (1u << i)) device_->set_clip_plane(i, world_[i]);
}

void set_shadow_cascades(mesh_effect& fx, const mat4& m) {
  static const char* const names[3] = {"g_mShadowViewProjection0", "g_mShadowViewProjection1",
                                       "g_mShadowViewProjection2"};
  const graph_world& w = *g_graph_world;
  // Slots 0 to 2 of the world's shadow matrices are the cascades; slot 3 is the single map used by
  // set_single_shadow.
  for (int i = 0; i < 3; ++i)
    fx.effect->set_matrix(names[i], m * w.shadow_view[i] * w.shadow_view_projection[i]);
}

bool on_first_cascade(const mat4& m, const vec3& lo, const vec3& hi) {
  constexpr float margin = 1.0f / 16.0f;
  const graph_world& w = *g_graph_world;
  const mat4 to_map = m * w.shadow_view[0] * w.shadow_view_projection[0];
  // The map's projection keeps straight lines straight, so the box's corners bound its image.
  for (int k = 0; k < 8; ++k) {
    // The three bits of k choose low or high on each axis, so 0 to 7 visits each corner once: k =
    // 5 takes hi.x, lo.y and hi.z.
    const vec3 corner{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
    const vec4 p = transform(corner, to_map);
    // A corner at or behind the projection's eye would give a meaningless quotient below. The
    // negated test also refuses a w that is not a number, as the negated range test does for u and
    // v.
    if (!(p.w > 0.0f)) return false;
    // Maps clip range -1..1 to texture range 0..1, with v running downwards. A corner at x/w = 0.9
    // gives u = 0.95, beyond the limit of 0.9375, so the box is refused.
    const float u = 0.5f * p.x / p.w + 0.5f, v = 0.5f - 0.5f * p.y / p.w;
    if (!(u >= margin && u <= 1.0f - margin && v >= margin && v <= 1.0f - margin)) return false;
  }
  return true;
}

// A null texture gives false, so a caller that treats an untextured subset as opaque must test for
// that itself.
bool opaque_texels(const gfx::texture_ptr& t) { return t && !gfx::has_alpha(t->fmt()); }

void set_single_shadow(mesh_effect& fx, const mat4& m) {
  const graph_world& w = *g_graph_world;
  fx.effect->set_matrix(fx.g_mShadowViewProjection3, m * w.shadow_view[3] * w.shadow_view_projection[3]);
}

void begin_sonar(gfx::device& dev, const mat4& world) {
  const graph_world& w = *g_graph_world;
  // Transposed so that each of the four constant registers holds one column, and a shader gets
  // each output component from one dot product. Registers 0-3 hold this matrix, 4 the altitude row
  // and 5-8 the world matrix.
  const mat4 wvp = transpose(world * w.sonar_view * w.sonar_projection);
  dev.set_vertex_shader_constant_f(0, &wvp.m[0][0], 4);
  // The world matrix's y column with the origin's height: a vertex's altitude.
  const float altitude[4] = {world.m[0][1], world.m[1][1], world.m[2][1], world.m[3][1] + w.origin_y};
  dev.set_vertex_shader_constant_f(4, altitude, 1);
  const mat4 t = transpose(world);
  dev.set_vertex_shader_constant_f(5, &t.m[0][0], 4);
  dev.set_vertex_shader(w.sonar_vertex_shader);
  dev.set_pixel_shader(w.sonar_pixel_shader);
}

void end_sonar(gfx::device& dev) {
  dev.set_vertex_shader(nullptr);
  dev.set_pixel_shader(nullptr);
}

float run_triggered_animation(float position, float step, float length, bool open) {
  // With length 10, position 9.8 and step 0.3, opening stops at 9.9 and not at 10.1. Closing from
  // 0.2 by the same step stops at 0.
  return open ? std::min(position + step, length - 0.1f) : std::max(position - step, 0.0f);
}

float run_looped_animation(float position, float step, float length) {
  // With length 10, 9.8 plus 0.5 becomes 0.3, and 0.2 minus 0.5 becomes 9.7. One correction is
  // enough only while the step is no longer than the length; a position exactly at the length is
  // kept.
  position += step;
  if (position < 0)
    position += length;
  else if (position > length)
    position -= length;
  return position;
}
