/*
 * Draws the planet as the camera sees it: a cap of the sphere reaching to the horizon, shrunk
 * about the eye to fit the far distance, and a coloured ring round its rim. create_buffers has to
 * succeed before there is anything to draw. After that frame_move loads the pictures when they are
 * flagged as absent and refills the cap at intervals through build_cap, which also leaves the
 * scale, cap angle and centre distance that both render methods read. render_globe sets
 * globe_matrix and render_atmosphere passes its position to the ring shader, so the globe goes
 * first if the ring is to get this frame's centre. Camera, sun and time come from g_scene_proxie.
 */
#include "environment/earth.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "scene_graph/render_device.h"
#include "world/scene_proxie.h"

namespace {

gfx::device* device() { return g_app.device.get(); }

// Matrices here act on row vectors, with the translation in row 3. Transposing puts one column in
// each of the four registers from start, so a shader gets each output component with one dot
// product.
void set_vertex_matrix(gfx::device& d, int start, const mat4& m) {
  const mat4 t = transpose(m);
  d.set_vertex_shader_constant_f(start, &t.m[0][0], 4);
}

// Without a sky light the sun shines straight down, so the shaders still get a unit vector.
vec3 sun_direction() {
  const gfx::light* l = g_scene_proxie.sky_light;
  return l ? vec3{l->direction.x, l->direction.y, l->direction.z} : vec3{0, -1, 0};
}

vec3 camera_position() {
  const scene_proxie& w = g_scene_proxie;
  return w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
}

}  // namespace

earth::~earth() { release(); }

// Starts from nothing and clears textures_loaded, so the next frame_move loads the pictures again.
// The ring is filled here once, because its matrix does all the sizing; the cap depends on the
// camera and stays unfilled until build_cap runs.
void earth::create_buffers() {
  for (auto& t : textures) t.reset();
  cap_buffer.reset();
  ring_buffer.reset();
  textures_loaded = false;
  gfx::device* d = device();
  if (!d) return;
  if (!g_app.check_result(d->create_vertex_buffer(cap_vertices * sizeof(globe_vertex), 0, globe_format,
                                                  gfx::pool::managed, cap_buffer),
                          "earth", __LINE__)) {
    cap_buffer.reset();
    return;
  }
  if (!g_app.check_result(d->create_vertex_buffer(ring_vertices * sizeof(ring_vertex), 0, ring_format,
                                                  gfx::pool::managed, ring_buffer),
                          "earth", __LINE__)) {
    ring_buffer.reset();
    return;
  }
  build_rings();
  load_shaders();
}

void earth::load_shaders() {
  globe_vertex_shader.reset();
  ring_vertex_shader.reset();
  globe_pixel_shader.reset();
  gfx::device* d = device();
  const scene_proxie& w = g_scene_proxie;
  if (!d || !w.shader_source) return;
  std::string errors;
  // Each program is made on its own: one that is missing or does not compile leaves its pointer
  // null without stopping the others, and a null pointer handed to the device later selects the
  // fixed pipeline for that stage.
  auto make = [&](const char* file, bool vertex, gfx::shader_ptr& out) {
    const std::string text = w.shader_source(file);
    if (text.empty()) return;  // a missing program leaves the drawing without it
    errors.clear();
    const gfx::result r = vertex ? d->create_vertex_shader(text, out, &errors) : d->create_pixel_shader(text, out, &errors);
    if (r != gfx::ok) {
      out.reset();
      g_app.log_message("Failed to compile %s", file);
    }
  };
  make("shaders/globe.vert", true, globe_vertex_shader);
  make("shaders/ring.vert", true, ring_vertex_shader);
  make("shaders/globe.frag", false, globe_pixel_shader);
}

// Two bands join three concentric circles of about unit radius, the alpha falling from FF through
// A0 to 00 so the outer edge fades away. Each band has 72 steps of 5 degrees with two triangles a
// step, so 2 x 72 x 6 = 864 vertices are written and ring_vertices must not be less. The count is
// zeroed first, so a failed lock draws no ring.
void earth::build_rings() {
  ring_vertex_count = 0;
  if (!ring_buffer) return;
  void* p = nullptr;
  if (!g_app.check_result(ring_buffer->lock(0, 0, p), "earth", __LINE__) || !p) return;
  auto* v = static_cast<ring_vertex*>(p);
  static constexpr float factor[3] = {0.99f, 1.01f, 1.05f};
  static constexpr float height[3] = {-0.01f, 0.5f, 1.0f};
  static constexpr std::uint32_t colour[3] = {0xFFACD3EAu, 0xA02A5499u, 0x00000080u};
  constexpr float step = 0.0872664675f;
  auto point = [](int k, float a) {
    return ring_vertex{factor[k] * std::cos(a), height[k], factor[k] * std::sin(a), colour[k]};
  };
  int n = 0;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 72; ++i) {
      const float a = static_cast<float>(i) * step, b = a + step;
      v[n++] = point(k, a), v[n++] = point(k + 1, a), v[n++] = point(k, b);
      v[n++] = point(k + 1, b), v[n++] = point(k, b), v[n++] = point(k + 1, a);
    }
  ring_vertex_count = n;
  ring_buffer->unlock();
}

void earth::load_textures() {
  struct entry {
    const char* message;
    const char* file;
    texture_index slot;
  };
  static constexpr entry entries[] = {
      {"Loading Earth Texture", "graphics\\earth_text.jpg", day},
      {"Loading Earth Mask", "graphics\\earth_mask.jpg", mask},
      {"Loading Earth Night", "graphics\\earth_night.jpg", night},
      {"Loading Earth Clouds", "graphics\\earth_clouds.jpg", cloud},
      {"Loading Earth Bump", "graphics\\earth_dtm.jpg", bump},
      {"Loading Earth Ripples", "graphics\\earth_ripples.jpg", ripples},
      {"Loading Earth Lights", "graphics\\earth_lights.jpg", lights},
      {"Loading Earth Puffs", "graphics\\earth_smoke.jpg", puffs},
  };
  g_draw_2d.begin_loading_screen();
  for (const entry& e : entries) {
    g_scene_proxie.loading_message("%s", e.message);
    // The bump slot is filled by a different loader, which makes a bump map from the height
    // picture rather than loading it as it is.
    if (e.slot == bump)
      g_app.create_bump_map_from_file(e.file, textures[bump]);
    else
      g_app.load_texture_file(e.file, textures[e.slot]);
  }
  textures_loaded = true;  // also when some are missing: not retried until released
  g_draw_2d.end_loading_screen();
}

// The horizon is the tangent from the eye to the sphere, and cap_angle is the angle at the centre
// between the camera and that tangent point. At an altitude equal to the radius the centre is 2r
// away, the tangent is 1.73r long and the angle is 60 degrees.
void earth::build_cap() {
  const scene_proxie& w = g_scene_proxie;
  const double h = std::fabs(w.camera_altitude);
  const double r = radius;
  const double d = r + h;
  const double horizon = std::sqrt(std::max(0.0, d * d - r * r));
  centre_distance = static_cast<float>(d);
  horizon_distance = static_cast<float>(horizon);
  cap_angle = static_cast<float>(std::atan2(horizon, r));
  const double lon_c = w.camera_east / 57.29578, lat_c = w.camera_north / 57.29578;
  // The grid gets coarser with height: n is 24 at the surface, 15 at an altitude of three radii,
  // and tends to 6 far out. The limit of 24 is what keeps 2n + 1 within the 49 entries of the
  // arrays below, so raising either constant means enlarging them.
  const int n = static_cast<int>(6.0 + 18.0 * std::sqrt(r / std::max(r, d)));
  rings = n;
  const double dlat = cap_angle / n;
  // Brings the horizon to no more than half the far distance. With a far distance of 100000 and a
  // horizon at 1000000 the scale is 0.05 and the horizon lands at 50000; a near horizon keeps
  // scale 1.
  scale = static_cast<float>(std::min(1.0, 0.5 * w.far_distance / std::max(1.0, horizon)));
  scaled_radius = scale * radius;
  // Set before the buffer is tried, so a failed lock waits for the next interval instead of being
  // repeated every frame.
  last_rebuild_ms = w.now_ms;

  if (!cap_buffer) return;
  void* p = nullptr;
  if (!g_app.check_result(cap_buffer->lock(0, 0, p), "earth", __LINE__) || !p) return;
  auto* out = static_cast<globe_vertex*>(p);
  constexpr double half_pi = 1.5707963267948966, two_pi = 6.283185307179586, pi_d = 3.141592653589793;
  const double lat_lo = lat_c - n * dlat, lat_hi = lat_c + n * dlat;
  double dlon;
  if (lat_lo < -half_pi || lat_hi > half_pi) {
    dlon = pi_d / n;  // past a pole: every longitude
  } else {
    // Meridians converge towards the poles, so the longitude step is widened by the cosine at the
    // edge nearer a pole: with that edge at 60 degrees the cosine is 0.5 and the step is twice
    // dlat. The floor of 0.01 avoids dividing by almost zero, and the cap of half_pi / n keeps the
    // patch within 90 degrees either side of the camera.
    const double cmin = std::max(0.01, std::min(std::cos(lat_lo), std::cos(lat_hi)));
    dlon = std::min(dlat / cmin, half_pi / n);
  }
  const int size = 2 * n + 1;
  double lat[49], lon[49];
  bool inside[49];
  for (int i = 0; i < size; ++i) {
    const double raw = lat_lo + i * dlat;
    lat[i] = std::clamp(raw, -half_pi, half_pi);
    // False for rows that were clamped to a pole. A strip with both edges clamped has no area and
    // is skipped below, while one with a single clamped edge is kept and closes the cap at the
    // pole.
    inside[i] = lat[i] == raw;
    lon[i] = lon_c - n * dlon + i * dlon;
  }
  const double s = scaled_radius;
  // Longitude 0 on the equator lies along +y and north along +z. The normal repeats the position,
  // so its length is the scaled radius, not 1. u is left unwrapped past 0..1, which keeps it
  // continuous within a triangle that crosses the 180 degree meridian; v runs from 0 at the north
  // pole to 1 at the south.
  auto vertex = [&](int i, int j) {
    const float x = static_cast<float>(s * std::sin(lon[j]) * std::cos(lat[i]));
    const float y = static_cast<float>(s * std::cos(lon[j]) * std::cos(lat[i]));
    const float z = static_cast<float>(s * std::sin(lat[i]));
    return globe_vertex{x, y, z, x, y, z, static_cast<float>(lon[j] / two_pi + 0.5),
                        static_cast<float>(0.5 - lat[i] / pi_d)};
  };
  int count = 0;
  for (int i = 0; i + 1 < size; ++i) {
    if (!inside[i] && !inside[i + 1]) continue;
    for (int j = 0; j + 1 < size; ++j) {
      // count is in triangles, so this asks whether the six vertices of another cell still fit.
      // Once they do not, the remaining rows stop here at once too.
      if (3 * (count + 2) > cap_vertices) break;
      out[3 * count + 0] = vertex(i, j), out[3 * count + 1] = vertex(i + 1, j), out[3 * count + 2] = vertex(i, j + 1);
      out[3 * count + 3] = vertex(i + 1, j + 1), out[3 * count + 4] = vertex(i, j + 1);
      out[3 * count + 5] = vertex(i + 1, j);
      count += 2;
    }
  }
  cap_triangles = count;
  cap_buffer->unlock();
}

// Between rebuilds the cap stays centred on where the camera was, while render_globe turns it by
// the current position, so rebuild_ms limits how far the two can drift apart.
void earth::frame_move() {
  if (!textures_loaded) load_textures();
  if (g_scene_proxie.now_ms - last_rebuild_ms > rebuild_ms) build_cap();
}

void earth::render_atmosphere() {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  // Radius of the horizon circle, and below it how far the plane of that circle lies under the
  // eye. At an altitude equal to the radius these are 0.87 and 1.5 radii, times scale. The unit
  // ring is stretched to this circle and so follows the rim of the cap.
  const float r = scaled_radius * std::sin(cap_angle);
  const float depth = scale * (centre_distance - radius * std::cos(cap_angle));
  const vec3 eye = camera_position();
  ring_matrix = mat4::scaling(r, 0.01f * scaled_radius, r);
  ring_matrix.m[3][0] = eye.x, ring_matrix.m[3][1] = eye.y - depth, ring_matrix.m[3][2] = eye.z;
  render_device::set_world(ring_matrix);
  const mat4 view = w.camera_view ? *w.camera_view : mat4::identity();
  const mat4 projection = w.camera_projection ? *w.camera_projection : mat4::identity();
  set_vertex_matrix(*d, 0, ring_matrix * view * projection);
  const vec3 g = globe_matrix.position();
  const float c4[4] = {g.x, g.y, g.z, 0};
  d->set_vertex_shader_constant_f(4, c4, 1);
  const vec3 sun = sun_direction();
  const float c5[4] = {sun.x, sun.y, sun.z, 0.5f};
  d->set_vertex_shader_constant_f(5, c5, 1);
  set_vertex_matrix(*d, 8, ring_matrix);
  d->set_vertex_shader(ring_vertex_shader);
  d->set_pixel_shader(nullptr);

  d->set_render_state(gfx::rs::zenable, 0);
  d->set_render_state(gfx::rs::lighting, 0);
  d->set_render_state(gfx::rs::fog_enable, 0);
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_material(w.white_material);
  d->set_texture(0, nullptr);
  if (ring_buffer && ring_vertex_count >= 3) {
    d->set_stream_source(0, ring_buffer, 0, sizeof(ring_vertex));
    d->set_fvf(ring_format);
    d->draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(ring_vertex_count / 3));
  }
  // These are fixed values, not the states found on entry, so a caller that had depth, lighting or
  // fog off must set them again.
  d->set_render_state(gfx::rs::zenable, 1);
  d->set_render_state(gfx::rs::lighting, 1);
  d->set_render_state(gfx::rs::fog_enable, 1);
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_vertex_shader(nullptr);
}

void earth::set_shader_constants() {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  const mat4 view = w.camera_view ? *w.camera_view : mat4::identity();
  const mat4 projection = w.camera_projection ? *w.camera_projection : mat4::identity();
  set_vertex_matrix(*d, 0, globe_matrix * view * projection);
  set_vertex_matrix(*d, 8, globe_matrix * view);
  const vec3 sun = sun_direction();
  // The sun is turned into view space with the rotation rows alone; a direction must not pick up
  // the camera's translation.
  const vec3 l{sun.x * view.m[0][0] + sun.y * view.m[1][0] + sun.z * view.m[2][0],
               sun.x * view.m[0][1] + sun.y * view.m[1][1] + sun.z * view.m[2][1],
               sun.x * view.m[0][2] + sun.y * view.m[1][2] + sun.z * view.m[2][2]};
  const float c4[4] = {l.x, l.y, l.z, 0.2f};
  const float c5[4] = {2.0f * w.time_of_day, 0, 0, 0};
  const float c6[4] = {w.time_of_day / 32.0f, 0, 0, 0};
  d->set_pixel_shader_constant_f(4, c4, 1);
  d->set_pixel_shader_constant_f(5, c5, 1);
  d->set_pixel_shader_constant_f(6, c6, 1);
  d->set_vertex_shader(globe_vertex_shader);
  d->set_pixel_shader(globe_pixel_shader);
}

void earth::render_globe() {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  const float lon_c = w.camera_east / 57.29578f, lat_c = w.camera_north / 57.29578f;
  // Turns the sphere so that the point under the camera comes to the top, on +y, where the eye
  // sits straight above it.
  globe_matrix = mat4::rotation_yaw_pitch_roll(0, -lat_c, lon_c);
  const vec3 eye = camera_position();
  globe_matrix.m[3][0] = eye.x;
  // The centre goes below the eye by the true distance times scale, the factor already built into
  // the vertices. Shrinking everything about the eye leaves each direction unchanged, so the
  // picture is the same as at full size. The scale dates from the last build_cap, the altitude is
  // current.
  globe_matrix.m[3][1] = eye.y - scale * (radius + std::fabs(w.camera_altitude));
  globe_matrix.m[3][2] = eye.z;
  render_device::set_world(globe_matrix);
  d->set_render_state(gfx::rs::normalize_normals, 1);
  d->set_render_state(gfx::rs::fog_enable, 0);
  set_shader_constants();
  d->set_material(w.white_material);
  // The order is the sampler order given to the pixel shader, not that of texture_index, so it has
  // to change together with the shader.
  static constexpr texture_index stages[8] = {day, bump, night, cloud, puffs, ripples, mask, lights};
  for (int s = 0; s < 8; ++s) d->set_texture(s, textures[stages[s]]);
  if (cap_buffer && cap_triangles > 0) {
    d->set_stream_source(0, cap_buffer, 0, sizeof(globe_vertex));
    d->set_fvf(globe_format);
    d->draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(cap_triangles));
  }
  // Later drawing would otherwise run through the globe's programs and sample its pictures in
  // stages 1 to 7. Stage 0 keeps the day picture until someone binds another.
  reset_shaders();
  for (int s = 1; s < 8; ++s) d->set_texture(s, nullptr);
  d->set_render_state(gfx::rs::normalize_normals, 0);
  d->set_render_state(gfx::rs::fog_enable, 1);
}

void earth::reset_shaders() {
  if (gfx::device* d = device()) {
    d->set_vertex_shader(nullptr);
    d->set_pixel_shader(nullptr);
  }
}

// Clearing the flag makes the next frame_move load everything again, behind the loading screen.
void earth::release_textures() {
  for (auto& t : textures) t.reset();
  textures_loaded = false;
}

void earth::release() {
  cap_buffer.reset();
  ring_buffer.reset();
  release_textures();
  globe_vertex_shader.reset();
  ring_vertex_shader.reset();
  globe_pixel_shader.reset();
}
