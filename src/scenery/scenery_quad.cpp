/*
 * Supplies the geometry and resources of an upright picture: its quad, its lean in wind or water,
 * the matrices that face it to the camera, and the loading and release of its model or textures.
 * The matrix helpers read the camera, wind and water from g_scene_proxie at each call and store
 * nothing. A glow is built in order: glow_scale first, then glow_position with that scale, then
 * glow_matrix from both.
 */
#include "scenery/scenery_quad.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shared_meshes.h"
#include "world/scene_proxie.h"

scenery_quad upright_quad(float width, float height) {
  const float w = width / 2, h = height;
  // Two triangles as a plain list, so two corners appear twice. Texture v runs from 0 at the top
  // to 1 at the ground; a width of 10 spans x from -5 to 5.
  return scenery_quad{{{-w, h, 0, 0xFFFFFFFF, 0, 0},
                       {w, h, 0, 0xFFFFFFFF, 1, 0},
                       {-w, 0, 0, 0xFFFFFFFF, 0, 1},
                       {w, 0, 0, 0xFFFFFFFF, 1, 1},
                       {-w, 0, 0, 0xFFFFFFFF, 0, 1},
                       {w, h, 0, 0xFFFFFFFF, 1, 0}}};
}

float sway_rate_for(float height) {
  if (!(height > 0)) return 5;
  // A height of 10 or more sways at 1, 2.5 at 2, and 0.4 or less at 5.
  return std::clamp(std::sqrt(10 / height), 1.0f, 5.0f);
}

vec2 lean_pair(float top, float factor, bool scale_underwater) {
  const scene_proxie& w = g_scene_proxie;
  // Subtracting origin_y brings the water level into the same frame as top. The picture counts as
  // submerged only when its top is below the surface.
  if (w.water_level - w.origin_y > top) {
    const vec2 sea{w.wave_drift_x, w.wave_drift_z};
    return scale_underwater ? sea * factor : sea;
  }
  return vec2{w.wind_x, w.wind_z} * factor;
}

mat4 billboard_matrix(const vec3& at) {
  const scene_proxie& w = g_scene_proxie;
  mat4 m = w.camera_heading_matrix ? *w.camera_heading_matrix : mat4::identity();
  m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z, m.m[3][3] = 1;
  return m;
}

void lean_up_axis(mat4& m, const vec2& lean, float sway_a, float up) {
  // sway_a swings within about -0.5 to 0.5, so the lean varies between half and one and a half
  // times the pair and does not change sides.
  m.m[1][0] = lean.x * (sway_a + 1);
  m.m[1][1] = up;
  m.m[1][2] = lean.y * (sway_a + 1);
}

float glow_scale(float camera_distance) {
  const scene_proxie& w = g_scene_proxie;
  const float fov = w.camera_fov ? *w.camera_fov : 1.0f;
  // With a field of view of 1 the scale stays 1 up to 50 m and reaches 2 at 200 m. An infinite
  // distance falls back to 1 below.
  const float s = std::sqrt(std::max(1.0f, 0.02f * fov * camera_distance));
  return std::isfinite(s) ? s : 1.0f;
}

mat4 glow_matrix(const vec3& at, float s) {
  const scene_proxie& w = g_scene_proxie;
  mat4 m = mat4::scaling(s, s, s) * (w.camera_world ? *w.camera_world : mat4::identity());
  // The camera matrix brings its own position along, so the translation row is replaced, not added
  // to.
  m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z, m.m[3][3] = 1;
  return m;
}

vec3 glow_position(const vec3& position, float s, float height) {
  const scene_proxie& w = g_scene_proxie;
  const vec3 eye = w.camera_world ? w.camera_world->position() : position;
  // The quad stands on its bottom edge, so lowering it by half its scaled height centres it: scale
  // 2 and height 2 give a shift of 2.
  const float shift = 0.5f * s * height;
  vec2 toward{eye.x - position.x, eye.z - position.z};
  const float d = length(toward);
  // With the camera straight above or below there is no horizontal direction, and dividing by 0
  // would give NaN.
  toward = d > 0 ? toward / d : vec2{0, 0};
  return {position.x + shift * toward.x, position.y - shift, position.z + shift * toward.y};
}

bool names_model(std::string_view path) {
  // The pair counts anywhere in the path, not just at its end. Writing i + 1 < size keeps an empty
  // path from wrapping the unsigned length.
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
    if (path[i] == '.' && (path[i + 1] == 'x' || path[i + 1] == 'X')) return true;
  return false;
}

mat4 load_picture_model(const std::string& path, float width, float height, mesh*& model) {
  load_shared_mesh(model, path.c_str());
  if (!model) return mat4::identity();
  if (!model->has_impostor()) model->create_impostor();
  const vec3 size = model->local_box_max - model->local_box_min;
  // A box of 2 x 4 x 2 fitted to width 10 and height 10 is scaled by 5, 2.5 and 5.
  return mat4::scaling(width / std::max(size.x, 0.001f), height / std::max(size.y, 0.001f),
                       width / std::max(size.z, 0.001f));
}

bool load_day_night_textures(const std::string& path, gfx::texture_ptr& day, gfx::texture_ptr& night) {
  g_app.load_texture(path, day, 1, true);
  std::string night_name = path;
  if (!g_file_util.find_n_variant(night_name)) return false;
  g_app.load_texture(night_name, night, 1, true);
  return true;
}

void release_picture(mesh*& model, gfx::texture_ptr& day, gfx::texture_ptr& night) {
  if (model) {
    release_shared_mesh(model);
    day = nullptr;  // the model's impostor, not the cache's
  } else if (day) {
    g_app.release_texture(day);
  }
  if (night) g_app.release_texture(night);
}
