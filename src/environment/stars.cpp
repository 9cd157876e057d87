/*
 * Fills a vertex buffer once with a textured square for each catalogue entry and draws the field
 * with a single call. create() sets count, set_color() turns brightness into draw_vertices, and
 * render() limits that number to the stars loaded. Squares keep their place in the buffer, so only
 * the orientation matrix turns the field.
 */
#include "environment/stars.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "environment/text_words.h"
#include "platform/file_io.h"
#include "scene_graph/render_device.h"
#include "world/scene_proxie.h"

stars::stars() { set_color(1, 1, 1, 1); }

stars::~stars() { release(); }

bool stars::create() {
  release();
  count = 0;
  draw_vertices = 0;
  if (!g_app.device) return false;
  constexpr std::uint32_t bytes = capacity * vertices_per_star * sizeof(vertex);
  if (!g_app.check_result(
          g_app.device->create_vertex_buffer(bytes, 0, vertex_format, gfx::pool::managed, vertex_buffer), "stars",
          __LINE__)) {
    vertex_buffer.reset();
    return false;
  }
  void* data = nullptr;
  // A failed lock still counts as created: count stays 0, so render() finds no triangles to draw.
  if (!g_app.check_result(vertex_buffer->lock(0, 0, data), "stars", __LINE__)) return true;
  auto* out = static_cast<vertex*>(data);

  std::string text;
  auto native = g_file_util.resolve(catalogue_file);
  if (!native || !read_file_bounded(*native, file_limits::star_catalogue, text)) {
    g_app.log_message("Failed to load %s", catalogue_file);
  } else {
    text_words numbers(text);
    float head = 0;
    // The count at the head is not trusted: the file's own length decides.
    if (numbers.number(head)) {
      float b = 0, lo = 0, la = 0;
      // Ends at capacity or at the first incomplete triple, which is not counted.
      while (count < capacity && numbers.number(b) && numbers.number(lo) && numbers.number(la)) {
        constexpr float radians = 0.017453292f;
        const mat4 m = mat4::rotation_yaw_pitch_roll(-lo * radians, -la * radians, 0.0f);
        // Scaling with distance keeps the apparent size the same for any radius: b = 2 at distance
        // 10 gives a side of 0.003.
        const float s = b * distance * size_scale;
        const vec3 r = s * m.right(), u = s * m.up();
        // Moved back by half a side each way so that the square is centred on the star's
        // direction.
        const vec3 c = distance * m.forward() - (r + u) * 0.5f;
        const vec3 corners[6] = {c, c + r, c + r + u, c + u, c + r + u, c};
        const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 1}, {0, 0}};
        for (int k = 0; k < vertices_per_star; ++k)
          out[count * vertices_per_star + k] = {corners[k].x, corners[k].y, corners[k].z, uv[k][0], uv[k][1]};
        ++count;
      }
    }
  }
  vertex_buffer->unlock();
  draw_vertices = vertices_per_star * std::min(count, full_count);
  g_app.load_texture(texture_file, texture, 0, true);
  return true;
}

void stars::set_color(float r, float g, float b, float a) {
  material = gfx::material{};
  material.diffuse = {r, g, b, a};
  material.ambient = {r, g, b, a};
  // Stars are shown in catalogue order. With 2048 loaded and g = 0.3, shown is 307.2 and
  // draw_vertices 1843; the division by 3 in render() drops the odd vertex and leaves 614
  // triangles, 307 whole stars.
  const float shown = std::min(static_cast<float>(count), static_cast<float>(full_count) * g);
  // A negative or undefined brightness shows nothing.
  draw_vertices = shown > 0 ? static_cast<int>(vertices_per_star * shown) : 0;
}

void stars::release() {
  vertex_buffer.reset();
  if (texture) g_app.release_texture(texture);
  texture.reset();
}

void stars::render() {
  gfx::device* dev = g_app.device.get();
  if (!dev || !vertex_buffer) return;
  const scene_proxie& w = g_scene_proxie;
  render_device::set_world(orientation);

  const float camera_y = w.camera_world ? w.camera_world->m[3][1] : 0.0f;
  const float altitude = camera_y + w.origin_y;
  // Full brightness at or above fog_alt, falling to nothing half of fog_air below it: 500 under
  // the top with fog_air 2000 gives 0.5.
  float f = w.fog_air > 0 ? 1.0f - 2.0f * (w.fog_alt - altitude) / w.fog_air : 1.0f;
  f = std::clamp(f, 0.0f, 1.0f);
  const std::uint32_t v = static_cast<std::uint32_t>(255.0f * f);
  dev->set_render_state(gfx::rs::ambient, v << 24 | v << 16 | v << 8 | v);

  dev->set_material(material);
  dev->set_texture(0, texture);
  dev->set_fvf(vertex_format);
  dev->set_stream_source(0, vertex_buffer, 0, sizeof(vertex));
  const int triangles = std::min(draw_vertices, count * vertices_per_star) / 3;
  if (triangles > 0) dev->draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(triangles));
  // The device keeps this state, so it is cleared for whatever is drawn next.
  dev->set_render_state(gfx::rs::ambient, 0);
}
