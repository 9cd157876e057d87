#include "environment/clouds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/random.h"
#include "scene_graph/render_device.h"
#include "world/scene_proxie.h"

namespace {

gfx::material make_material(float specular, float power) {
  gfx::material m;
  m.diffuse = {0.35f, 0.35f, 0.35f, 1};
  m.ambient = {0.5f, 0.5f, 0.5f, 1};
  m.specular = {specular, specular, specular, specular};
  m.emissive = {0.25f, 0.25f, 0.25f, 1};
  m.power = power;
  return m;
}

std::uint32_t density_bits(float visibility) {
  const float density = visibility > 0 ? 2.3f / visibility : 0.0f;
  return std::bit_cast<std::uint32_t>(density);
}

void set_emissive_from_fog(gfx::material& m) {
  const scene_proxie& w = g_scene_proxie;
  m.emissive.r = w.fog_color[0] * 255.0f / 192.0f;
  m.emissive.g = w.fog_color[1] * 255.0f / 192.0f;
  m.emissive.b = w.fog_color[2] * 255.0f / 192.0f;
}

bool compare_puffs_desc_z(const cloud_puff& a, const cloud_puff& b) { return a.distance > b.distance; }
bool compare_puffs_desc_y(const cloud_puff& a, const cloud_puff& b) { return a.priority > b.priority; }

}  // namespace

// ---- cloud_layer

cloud_layer::cloud_layer() : material(make_material(1.0f, 1.0f)) {}

cloud_layer::~cloud_layer() { release(); }

bool cloud_layer::build() {
  vertex_count = 0;
  gfx::device* d = g_app.device.get();
  if (!d) return false;
  if (!g_app.check_result(d->create_vertex_buffer(buffer_vertices * sizeof(cloud_layer_vertex), 0, vertex_format,
                                                  gfx::pool::managed, vertex_buffer),
                          "clouds", __LINE__)) {
    vertex_buffer.reset();
    return false;
  }
  void* p = nullptr;
  if (!g_app.check_result(vertex_buffer->lock(0, 0, p), "clouds", __LINE__) || !p) return true;
  auto* v = static_cast<cloud_layer_vertex*>(p);
  auto point = [this](int a, int b) {
    const int alpha = std::max(0, 255 - 3 * (a * a + b * b));
    return cloud_layer_vertex{static_cast<float>(a) * cell_size,
                              0,
                              static_cast<float>(b) * cell_size,
                              0,
                              1,
                              0,
                              static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu,
                              static_cast<float>(a) * texture_repeat,
                              static_cast<float>(b) * texture_repeat,
                              0,
                              0};
  };
  int n = 0;
  for (int b = -9; b <= 9; ++b)
    for (int a = -9; a <= 9; ++a) {
      const int corners[6][2] = {{a, b}, {a + 1, b}, {a + 1, b + 1}, {a + 1, b + 1}, {a, b + 1}, {a, b}};
      for (const auto& c : corners) v[n++] = point(c[0], c[1]);
    }
  vertex_count = n;
  vertex_buffer->unlock();
  return true;
}

void cloud_layer::set_overcast(float cover) {
  overcast_texture.reset();
  overcast_level = static_cast<std::int32_t>(0.25f + 8.0f * std::clamp(cover, 0.0f, 1.0f));
  if (overcast_level == 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "graphics\\clouds%d.dds", static_cast<int>(overcast_level));
  g_app.load_texture(name, overcast_texture, 0, false);
}

void cloud_layer::scroll(float dx, float dz) {
  matrix.m[3][0] += dx;
  matrix.m[3][2] += dz;
  if (!vertex_buffer || vertex_count <= 0) return;
  void* p = nullptr;
  if (!g_app.check_result(vertex_buffer->lock(0, 0, p), "clouds", __LINE__) || !p) return;
  auto* v = static_cast<cloud_layer_vertex*>(p);
  const float du = texture_repeat * dx / cell_size, dv = texture_repeat * dz / cell_size;
  for (int i = 0; i < vertex_count; ++i) v[i].u += du, v[i].v += dv;
  vertex_buffer->unlock();
}

void cloud_layer::frame_move() {
  const scene_proxie& w = g_scene_proxie;
  if (!g_app.paused) {
    matrix.m[3][0] += w.wind_x * w.sim_seconds;
    matrix.m[3][2] += w.wind_z * w.sim_seconds;
  }
  matrix.m[3][1] = w.cloud_base - w.origin_y;
  if (matrix.m[3][0] > cell_size) scroll(-cell_size, 0);
  if (matrix.m[3][2] > cell_size) scroll(0, -cell_size);
  if (matrix.m[3][0] < -cell_size) scroll(cell_size, 0);
  if (matrix.m[3][2] < -cell_size) scroll(0, cell_size);
}

void cloud_layer::render() {
  gfx::device* d = g_app.device.get();
  if (!d || overcast_level == 0 || !overcast_texture) return;
  const scene_proxie& w = g_scene_proxie;
  set_emissive_from_fog(material);
  d->set_render_state(gfx::rs::fog_density, density_bits(w.cloud_fog));
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::zwrite_enable, 0);
  d->set_render_state(gfx::rs::specular_enable, 1);
  d->set_material(material);
  d->set_texture(0, overcast_texture);
  render_device::set_world(matrix);
  d->set_fvf(vertex_format);
  if (vertex_buffer && vertex_count >= 3) {
    d->set_stream_source(0, vertex_buffer, 0, sizeof(cloud_layer_vertex));
    d->draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(vertex_count / 3));
  }
  d->set_render_state(gfx::rs::fog_density, density_bits(g_app.visibility));
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::zwrite_enable, 1);
  d->set_render_state(gfx::rs::specular_enable, 0);
}

void cloud_layer::shift_origin(float dx, float dy, float dz) {
  matrix.m[3][0] += dx;
  matrix.m[3][1] += dy;
  matrix.m[3][2] += dz;
}

void cloud_layer::release() {
  vertex_buffer.reset();
  overcast_texture.reset();
}

// ---- clouds

clouds::clouds() : material(make_material(0.0f, 0.0f)) {}

clouds::~clouds() { release(); }

bool clouds::init() {
  delete layer;
  layer = new cloud_layer;
  layer->build();
  build_puff_quad(puff_size);
  scatter_puffs(radius);
  for (int n = 0; n < 8; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "graphics\\cloud%d.dds", n);
    g_app.load_texture(name, puff_textures[n], 2, true);
  }
  return true;
}

void clouds::set_cover(float value) {
  // A cover above 1 would ask for a ninth sheet that does not exist.
  cover = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  if (puff_size > 0 && radius > 0) {
    const double across = 2.0 * static_cast<double>(radius) / static_cast<double>(puff_size);
    puff_count = static_cast<std::int32_t>(std::min(static_cast<double>(capacity), across * across * cover));
  } else {
    puff_count = 0;  // no size, no puffs
  }
  std::sort(puffs, puffs + capacity, compare_puffs_desc_y);
  if (layer) layer->set_overcast(cover);
}

void clouds::build_puff_quad(float size) {
  puff_size = size;
  const float s = size;
  const float corners[6][4] = {{-s, s / 2, 0, 0}, {s, s / 2, 1, 0},  {-s, -s / 2, 0, 1},
                               {s, -s / 2, 1, 1}, {-s, -s / 2, 0, 1}, {s, s / 2, 1, 0}};
  for (int i = 0; i < 6; ++i) quad[i] = {corners[i][0], corners[i][1], 0, 0, 1, 0, corners[i][2], corners[i][3]};
}

void clouds::scatter_puffs(float r) {
  radius = r;
  const float m = static_cast<float>(random15::max_value);
  for (int i = 0; i < capacity; ++i) {
    cloud_puff& p = puffs[i];
    p.z = r * (1.0f - 2.0f * static_cast<float>(rand15()) / m);
    p.x = r * (1.0f - 2.0f * static_cast<float>(rand15()) / m);
    p.y = 0;
    p.texture_number = static_cast<float>(i) + 0.1f;
    p.priority = 5.0f * (1.0f - 2.0f * static_cast<float>(rand15()) / m);
    p.distance = 0;
  }
}

void clouds::sort_by_distance() { std::sort(puffs, puffs + std::clamp(puff_count, 0, capacity), compare_puffs_desc_z); }

void clouds::frame_move() {
  const scene_proxie& w = g_scene_proxie;
  if (puff_count > 0) {
    puff_count = std::min(puff_count, capacity);
    if (!g_app.paused) {
      field.m[3][0] += w.wind_x * w.sim_seconds;
      field.m[3][2] += w.wind_z * w.sim_seconds;
    }
    field.m[3][1] = w.cloud_base - w.origin_y + 0.5f * puff_size;
    const vec3 eye = w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
    const float dx = eye.x - field.m[3][0], dz = eye.z - field.m[3][2];
    if (std::fabs(dx) > radius || std::fabs(dz) > radius) {
      for (int i = 0; i < puff_count; ++i) puffs[i].x -= dx, puffs[i].z -= dz;
      field.m[3][0] += dx;
      field.m[3][2] += dz;
    }
    const vec3 origin = field.position();
    const float cx = eye.x - origin.x, cz = eye.z - origin.z;
    const float span = 2.0f * radius;
    constexpr double r = earth_radius;
    constexpr double r_squared = 40534957621248.0;  // R^2 in single precision
    for (int i = 0; i < puff_count; ++i) {
      cloud_puff& p = puffs[i];
      if (p.x > cx + radius) p.x -= span;
      if (p.x < cx - radius) p.x += span;
      if (p.z > cz + radius) p.z -= span;
      if (p.z < cz - radius) p.z += span;
      p.distance = length(vec3{p.x, p.y, p.z} + origin - eye);
      const double d = p.distance;
      p.y = static_cast<float>(std::sqrt(std::max(0.0, r_squared - d * d)) - r);
    }
    if (w.now_ms > next_sort_ms) {
      next_sort_ms = w.now_ms + 200;
      sort_by_distance();
    }
  }
  if (layer) layer->frame_move();
}

void clouds::render() {
  gfx::device* d = g_app.device.get();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  const float altitude = w.camera_altitude;
  if (altitude > w.cloud_base + puff_size) {
    if (layer) layer->render();
    if (altitude > w.cloud_base + 2.0f * puff_size + 5000.0f) return;
  } else if (g_app.show_cloud_layer && layer) {
    layer->render();
  }

  // The fog between the camera and the puffs, through or above the low fog layer.
  const float fog_top = w.fog_alt - w.origin_y;
  const float yc = w.camera_world ? w.camera_world->m[3][1] : 0.0f;
  const float yl = field.m[3][1];
  const float lo = std::min(yc, yl), hi = std::max(yc, yl);
  float seen;
  if (lo > fog_top) {
    seen = w.fog_max;
  } else if (fog_top > hi) {
    seen = w.fog_air;
  } else {
    const float gap = std::fabs(yl - yc);
    seen = std::min(w.fog_max, w.fog_air * gap / std::max(1.0f, std::min(gap, fog_top - lo)));
  }
  d->set_render_state(gfx::rs::fog_density, density_bits(seen));
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::zwrite_enable, 0);

  if (puff_count > 0) {
    const float alpha = std::min(1.0f, 1.0f - (altitude - w.cloud_base - 2.0f * puff_size) / 5000.0f);
    material.diffuse.a = material.ambient.a = material.emissive.a = alpha;
    set_emissive_from_fog(material);
    d->set_material(material);
    d->set_fvf(quad_format);
    mat4 world = w.camera_orientation ? *w.camera_orientation : mat4::identity();
    // A puff wholly outside the view (half of them lie behind the camera) draws no pixel: it is
    // not handed to the device, whose every draw costs the renderer's set-up.
    float reach = 0;
    for (const cloud_quad_vertex& v : quad) reach = std::max(reach, length(transform_normal({v.x, v.y, v.z}, world)));
    const mat4 view_projection = d->transform(gfx::ts::view) * d->transform(gfx::ts::projection);
    const int n = std::min(puff_count, capacity);
    for (int i = 0; i < n; ++i) {
      const cloud_puff& p = puffs[i];
      if (!(p.distance < 1.8f * radius)) continue;
      world.m[3][0] = p.x + field.m[3][0];
      world.m[3][1] = p.y + field.m[3][1];
      world.m[3][2] = p.z + field.m[3][2];
      const vec3 centre = world.position();
      if (!box_in_view(centre - vec3{reach, reach, reach}, centre + vec3{reach, reach, reach}, view_projection))
        continue;
      render_device::set_world(world);
      d->set_texture(0, puff_textures[static_cast<int>(p.texture_number) % 8]);
      d->draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad, sizeof(cloud_quad_vertex));
    }
  }
  d->set_render_state(gfx::rs::fog_density, density_bits(g_app.visibility));
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::zwrite_enable, 1);
}

void clouds::shift_origin(float dx, float dy, float dz) {
  field.m[3][0] += dx;
  field.m[3][1] += dy;
  field.m[3][2] += dz;
  if (layer) layer->shift_origin(dx, dy, dz);
}

void clouds::release() {
  for (auto& t : puff_textures)
    if (t) g_app.release_texture(t);
  delete layer;
  layer = nullptr;
}
