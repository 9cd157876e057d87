/*
 * Keeps a cloud of particles in a box that follows a point ahead of the camera and draws them as
 * camera-facing quads or triangles. The first vertex of a particle is its anchor: create scatters
 * the anchors, and frame_move wraps and steps them, then rebuilds the other corners around them.
 * Positions are relative to the translation in world, so moving the box in place means changing
 * both together. The CPU array is the master copy; upload copies it whole into the vertex buffer,
 * which render draws from.
 */
#include "environment/rain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/random.h"
#include "scene_graph/render_device.h"
#include "world/scene_proxie.h"

namespace {

float uniform() { return static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }

// Any index other than 0 or 1 selects z.
float axis(const vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
float& axis(rain_vertex& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

vec3 position(const rain_vertex& v) { return {v.x, v.y, v.z}; }
void place(rain_vertex& v, const vec3& p) { v.x = p.x, v.y = p.y, v.z = p.z; }

}  // namespace

rain::~rain() { release(); }

// half_size and quad_particles must be set before this call: the scatter range and the texture
// coordinates are fixed here, and frame_move rewrites positions only.
bool rain::create(const std::string& texture_path) {
  // The particles are scattered whatever happens to the buffer.
  const float h = half_size;
  auto random_point = [h](rain_vertex& v) {
    // Maps 0..1 to h..-h, so a draw of 0.25 with h = 2 gives 1.
    v.x = h * (1.0f - 2.0f * uniform());
    v.y = h * (1.0f - 2.0f * uniform());
    v.z = h * (1.0f - 2.0f * uniform());
  };
  std::memset(vertices, 0, sizeof vertices);
  if (quad_particles) {
    static constexpr float uv[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int p = 0; p < capacity / 6; ++p) {
      rain_vertex* q = vertices + 6 * p;
      for (int k = 0; k < 6; ++k) q[k].u = uv[k][0], q[k].v = uv[k][1];
      random_point(q[0]);
      random_point(q[3]);
    }
  } else {
    // The anchor takes the middle of the texture's top edge, the other two corners its bottom
    // edge.
    static constexpr float uv[3][2] = {{0.5f, 0}, {1, 1}, {0, 1}};
    for (int p = 0; p < capacity / 3; ++p) {
      rain_vertex* t = vertices + 3 * p;
      for (int k = 0; k < 3; ++k) t[k].u = uv[k][0], t[k].v = uv[k][1];
      random_point(t[0]);
    }
  }

  bool made = false;
  if (gfx::device* d = g_app.device.get()) {
    made = g_app.check_result(d->create_vertex_buffer(capacity * sizeof(rain_vertex), 0, vertex_format,
                                                      gfx::pool::managed, vertex_buffer),
                              "rain", __LINE__);
    if (!made) vertex_buffer.reset();
    upload();
  }
  if (!texture_path.empty()) g_app.load_texture(texture_path, texture, 2, true);
  return made;
}

void rain::release() {
  vertex_buffer.reset();
  if (texture) g_app.release_texture(texture);
  texture.reset();
}

void rain::set_intensity(float intensity) {
  // Written as a negated test so that NaN also empties the layer, as zero and negative values do.
  if (!(intensity > 0)) {
    count = 0;
    return;
  }
  // An intensity of 0.5 gives 512 vertices: 170 triangles or 85 quads, as particles() drops the
  // remainder.
  count = static_cast<std::int32_t>(std::min(static_cast<float>(capacity), capacity * intensity));
}

void rain::shift_origin(float dx, float dy, float dz) {
  world.m[3][0] += dx;
  world.m[3][1] += dy;
  world.m[3][2] += dz;
}

// Does nothing without a buffer, so stepping goes on when creation failed; a failed lock leaves
// the buffer's contents as they were.
void rain::upload() {
  if (!vertex_buffer) return;
  void* p = nullptr;
  if (!g_app.check_result(vertex_buffer->lock(0, 0, p), "rain", __LINE__) || !p) return;
  std::memcpy(p, vertices, sizeof vertices);
  vertex_buffer->unlock();
}

void rain::frame_move() {
  const scene_proxie& w = g_scene_proxie;
  const mat4 camera = w.camera_world ? *w.camera_world : mat4::identity();
  // 1. The box target, ahead of the camera.
  const float d = 1.5f * half_size + look_ahead;
  const vec3 origin = world.position();
  // Measured from the box origin, not the world's. Looking along an axis, the near face lies
  // half_size / 2 + look_ahead in front of the camera.
  offset = camera.position() - origin + camera.forward() * d;

  // 2. An empty layer only follows the camera.
  if (count <= 0) {
    if (length(offset) > half_size) shift_origin(offset.x, offset.y, offset.z);
    last_offset = offset;
    return;
  }

  const bool paused = g_app.paused;
  const int n = particles();
  const int stride = quad_particles ? 6 : 3;
  const float seconds = w.frame_seconds;
  const vec3 drift = w.camera_above_water ? vec3{w.wind_x, 0, w.wind_z} : vec3{w.current_x, 0, w.current_z};
  const vec3 step{drift.x * seconds, -fall_speed * seconds, drift.z * seconds};
  // Taken before recentring zeroes the offset; otherwise the jump of the origin would be drawn as
  // a long streak.
  const vec3 motion = offset - last_offset;
  const vec3 right = camera.right() * particle_size;
  // Corners are placed at minus this vector, so they trail against the camera's movement and
  // stretch the particle.
  const vec3 up = camera.up() * particle_size + motion;

  // 5. Recentre: after a short move the particles keep their place in the world, after a long
  // one they jump with the box.
  const float reach = length(offset);
  if (reach > half_size) {
    shift_origin(offset.x, offset.y, offset.z);
    // With half_size 1 and a reach of 1.5, the origin gains the offset and the vertices lose it,
    // leaving world positions unchanged. From 2 upwards the vertices stay as they are relative to
    // the box.
    if (reach < 2.0f * half_size)
      for (int i = 0; i < n * stride; ++i) place(vertices[i], position(vertices[i]) - offset);
    offset = {0, 0, 0};
  }

  // 6. The box bounds.
  const float wrap = 2.0f * half_size;
  for (int p = 0; p < n; ++p) {
    rain_vertex* v = vertices + p * stride;
    // 7. Wrap, x then y then z.
    for (int a = 0; a < 3; ++a) {
      const float lo = axis(offset, a) - half_size, hi = axis(offset, a) + half_size;
      float moved = 0;
      float& c = axis(v[0], a);
      // With half_size 1 and an offset of 0.5 the bounds are -0.5 and 1.5, so an anchor at -0.8
      // reappears at 1.2.
      if (c < lo) c += wrap, moved += wrap;
      if (c > hi) c -= wrap, moved -= wrap;
      // While paused the corners are not rebuilt below, so they must move with their anchor or the
      // particle would be torn across the box.
      if (paused && moved != 0)
        for (int k = 1; k < stride; ++k) axis(v[k], a) += moved;
    }
    if (paused) continue;
    const vec3 q = position(v[0]) + step;
    place(v[0], q);
    if (quad_particles) {
      place(v[1], q + right - up);
      place(v[2], q - up);
      place(v[3], q);
      place(v[4], q + right);
      place(v[5], q + right - up);
    } else {
      // The base is set one step ahead of the anchor, so faster fall or drift lengthens the
      // streak.
      place(v[1], q + step - right * 0.5f - up);
      place(v[2], q + step + right * 0.5f - up);
    }
  }
  upload();
  last_offset = offset;
}

void rain::render() {
  gfx::device* d = g_app.device.get();
  if (!d || count <= 0 || !vertex_buffer) return;
  const scene_proxie& w = g_scene_proxie;
  render_device::set_world(world);
  if (w.camera_projection_near) d->set_transform(gfx::ts::projection, *w.camera_projection_near);

  std::uint32_t r, g, b;
  if (quad_particles) {
    const float k = 255.0f * g_app.underwater_light;
    auto channel = [k](float c) { return static_cast<std::uint32_t>(std::clamp(k * c, 0.0f, 255.0f)); };
    r = channel(w.light_color[0]), g = channel(w.light_color[1]), b = channel(w.light_color[2]);
    d->set_render_state(gfx::rs::zenable, 1);
  } else {
    // The mean of the three channels: light of 1, 0.5 and 0 gives 127.
    const float grey = 255.0f * (w.light_color[0] + w.light_color[1] + w.light_color[2]) / 3.0f;
    r = g = b = static_cast<std::uint32_t>(std::clamp(grey, 0.0f, 255.0f));
    d->set_render_state(gfx::rs::zenable, 0);
  }
  // The vertices carry neither normal nor colour, so the tint is passed through the ambient light.
  d->set_render_state(gfx::rs::ambient, 0xFF000000u | r << 16 | g << 8 | b);
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_material(w.white_material);
  d->set_texture(0, texture);
  d->set_stream_source(0, vertex_buffer, 0, sizeof(rain_vertex));
  d->set_fvf(vertex_format);
  d->draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(particles() * (quad_particles ? 2 : 1)));

  // Depth test, culling, ambient and projection are put back for later draws; the world transform,
  // material, texture and stream stay as set here.
  d->set_render_state(gfx::rs::zenable, 1);
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::ambient, 0);
  if (w.camera_projection) d->set_transform(gfx::ts::projection, *w.camera_projection);
}
