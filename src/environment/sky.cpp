// The sky record, its creation and release, the geometry builders and the draws.
#include "environment/sky.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/stars.h"
#include "scene_graph/light.h"
#include "scene_graph/render_device.h"
#include "world/scene_proxie.h"

namespace {

// Returns null while the application has no device. make_buffer and the draws test for that and
// give up, so the builders and draws may be called before a device exists.
gfx::device* device() { return g_app.device.get(); }

mat4 view_or_identity(const mat4* m) { return m ? *m : mat4::identity(); }

// Matrices here act on row vectors, with the translation in m[3]. Transposing puts one column in
// each of the four registers from start, so a shader can form each output component with one dot
// product.
void set_vertex_matrix(gfx::device& d, int start, const mat4& m) {
  const mat4 t = transpose(m);
  d.set_vertex_shader_constant_f(start, &t.m[0][0], 4);
}

void set_pixel_vector(gfx::device& d, int index, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  d.set_pixel_shader_constant_f(index, v, 1);
}

// The direction and range of the world's sun light record (the sky's own until it is published).
void sun_light_vector(const sky& s, float out[4]) {
  const gfx::light* l = g_scene_proxie.sky_light;
  if (!l && s.light) l = &s.light->device_light;
  if (l) {
    // The range rides in the fourth component, so the dome and glow pixel shaders receive it
    // together with the direction in register 6.
    out[0] = l->direction.x, out[1] = l->direction.y, out[2] = l->direction.z, out[3] = l->range;
  } else {
    out[0] = 0, out[1] = -1, out[2] = 0, out[3] = 0;
  }
}

// Cells of two triangles between rings, in the order the dome and the glow share.
template <class Point>
void add_cell(sky_vertex* out, int& n, int capacity, std::uint32_t colour, Point p, float theta, float r, float dtheta,
              float dr) {
  // The two triangles share the diagonal from (theta, r + dr) to (theta + dtheta, r) and wind the
  // same way. On the innermost ring, r = 0, the first one collapses, because both of its r corners
  // are the apex.
  const vec3 corners[6] = {p(theta, r),          p(theta, r + dr),          p(theta + dtheta, r),
                           p(theta + dtheta, r + dr), p(theta + dtheta, r), p(theta, r + dr)};
  for (const vec3& c : corners) {
    // Running out of room may stop in the middle of a triangle. The draws divide the count by 3,
    // so leftover vertices are ignored.
    if (n >= capacity) return;
    out[n++] = {c.x, c.y, c.z, colour};
  }
}

// The buffer of a builder, locked; false (and the count 0) when it cannot be made.
bool make_buffer(std::uint32_t bytes, gfx::vertex_buffer_ptr& buffer, sky_vertex*& data, bool& locked, int line) {
  // There are three outcomes: false without a buffer, true with locked false when the buffer
  // exists but could not be mapped, and true with locked set. In the last case data is writable
  // and the caller must unlock the buffer.
  locked = false;
  data = nullptr;
  gfx::device* d = device();
  if (!d) return false;
  if (!g_app.check_result(d->create_vertex_buffer(bytes, 0, sky::dome_format, gfx::pool::managed, buffer), "sky",
                          line)) {
    buffer.reset();
    return false;
  }
  void* p = nullptr;
  // A failed lock still counts as a made buffer. The builders set their vertex count after
  // filling, so it stays 0 and the unfilled buffer is not drawn.
  if (!g_app.check_result(buffer->lock(0, 0, p), "sky", line)) return true;
  data = static_cast<sky_vertex*>(p);
  locked = true;
  return true;
}

}  // namespace

// The colour table stays zero until create reads it; no device object, no file.
sky::sky() = default;

sky::~sky() { release(); }

// Starts with a release, so a second call replaces the old objects instead of leaking them. The
// results of the geometry and texture steps are not checked: a dome or glow that could not be
// built has a count of 0 and its draw skips it.
void sky::create() {
  scene_proxie& w = g_scene_proxie;
  // 1. The sun light, always on.
  release();
  if (new_light(light) == gfx::ok && light) {
    // The world gets pointers into this light, not copies, so they are valid just as long as the
    // light is. release withdraws them before it deletes the light.
    w.sky_light = &light->device_light;
    w.bump_animation = &light->local;
    light->device_light.type = gfx::light_type::directional;
    light->set_orientation(-2.0f, 0.5f, 0.0f);
    light->set_range(w.far_distance);
    light->set_color(1, 1, 1);
    light->set_forced(true);
  }
  // 2. Dome and glow.
  build_dome();
  build_glow();
  // 3. Textures, outside the shared cache.
  g_app.load_texture("graphics\\sun.dds", sun_texture, 0, false);
  g_app.load_texture("graphics\\moon.dds", moon_texture, 0, false);
  // Loads thund0.dds to thund3.dds; render_lightning picks among these four by the bolt number
  // modulo 4. The longest path takes 19 characters and its terminator, well inside the 32 bytes.
  for (int n = 0; n < 4; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "graphics\\thund%d.dds", n);
    g_app.load_texture(name, thunder_textures[n], 0, false);
  }
  // 4. The precipitation layers: only the bubbles are full from the start.
  auto make_layer = [](float half, float size, float speed, const char* texture, bool bubbles) {
    // The sizes and the speed are set before create runs on the layer. The caller owns the result,
    // and release deletes it. The bubbles alone get a negative fall speed, opposite in direction
    // to snow, hail and drops.
    rain* r = new rain;
    r->half_size = half;
    r->particle_size = size;
    r->fall_speed = speed;
    if (bubbles) {
      r->set_intensity(1.0f);
      r->quad_particles = true;
      r->look_ahead = 0.5f;
    }
    r->create(texture);
    return r;
  };
  bubble_layer = make_layer(2.0f, 0.02f, -0.25f, "graphics\\bubble.dds", true);
  snow_layer = make_layer(5.0f, 0.1f, 2.5f, "graphics\\snow.dds", false);
  hail_layer = make_layer(3.0f, 0.03f, 10.0f, "graphics\\hail.dds", false);
  drop_layer = make_layer(3.0f, 0.02f, 10.0f, "graphics\\drop.dds", false);
  // 5. Stars.
  stars = new ::stars;
  stars->create();
  // 6. Moon.
  build_moon();
  // 7. Colour table: the file whole, or the built-in one.
  if (!read_color_map(color_map_file)) {
    g_app.log_message("Failed to load %s; the built-in sky colours are used", color_map_file);
    set_default_colors();
  }
  // 8. Clouds.
  clouds = new ::clouds;
  clouds->init();
}

// Runs from the destructor and at the start of create, so it must cope with a sky that holds
// nothing. The pointers it deletes here are set to null, which makes a repeated call harmless for
// them.
void sky::release() {
  scene_proxie& w = g_scene_proxie;
  // A request on its way gives up; its answer would find nothing to apply to.
  web_fetch_.cancel();
  if (light) {
    // The world's pointers are cleared only if they still point into this light, so a light
    // published by someone else stays. This has to come before delete_frame, or they would dangle.
    if (w.sky_light == &light->device_light) w.sky_light = nullptr;
    if (w.bump_animation == &light->local) w.bump_animation = nullptr;
    delete_frame(light);
  }
  if (stars) {
    delete stars;
    stars = nullptr;
  }
  delete clouds;
  clouds = nullptr;
  // The loop goes over the addresses of the members, so that the null is written to the member
  // itself and not to a copy.
  for (rain** layer : {&bubble_layer, &drop_layer, &hail_layer, &snow_layer}) {
    delete *layer;
    *layer = nullptr;
  }
  dome_buffer.reset();
  glow_buffer.reset();
  sun_texture.reset();
  moon_texture.reset();
  for (auto& t : thunder_textures) t.reset();
}

void sky::shift_origin(float dx, float dy, float dz) {
  // The other layers catch up through their own recentring, their box target jumping with the
  // camera.
  if (bubble_layer) bubble_layer->shift_origin(dx, dy, dz);
  if (clouds) clouds->shift_origin(dx, dy, dz);
}

// Draws with the depth test off, so it paints over whatever is on the target and belongs before
// the world. The argument has no effect.
void sky::render(bool) { draw(false); }

// For use after the world has been drawn: the depth test then lets the sky fill just the pixels
// nothing has covered.
void sky::render_behind() { draw(true); }

void sky::draw(bool behind) {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  const mat4 saved_view = d->transform(gfx::ts::view);
  const mat4 saved_projection = d->transform(gfx::ts::projection);
  const viewport saved_viewport = d->get_viewport();
  // Behind the world: every depth squeezed to the far plane, where only the cleared depth passes.
  std::optional<gfx::scoped_render_state> depth_test, depth_write;
  // Declared outside the block so that the two states last until the end of the draw; inside it
  // they would be undone before the dome is drawn.
  if (behind) {
    viewport far = saved_viewport;
    far.min_z = far.max_z = 1;
    d->set_viewport(far);
    // With min_z = max_z = 1 every sky pixel has depth 1. Against a cleared 1 the test 1 <= 1
    // passes; against a world pixel at 0.98 it fails. A strict less would reject the whole sky.
    depth_test.emplace(d, gfx::rs::zfunc, gfx::cmp::less_equal);
    depth_write.emplace(d, gfx::rs::zwrite_enable, 0);
  }

  // Centred on the eye, inside the near projection's depth range.
  mat4 view = saved_view;
  // Dropping the translation row leaves the camera's rotation alone, so the sky turns with the
  // view but cannot be approached. The sun and moon offsets are therefore distances from the eye.
  view.m[3][0] = view.m[3][1] = view.m[3][2] = 0;
  d->set_transform(gfx::ts::view, view);
  if (w.camera_projection_near) d->set_transform(gfx::ts::projection, *w.camera_projection_near);

  d->set_material(w.white_material);
  d->set_texture(0, nullptr);
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::zenable, behind ? 1 : 0);
  // Under everything else, the sky has no edge for samples to smooth: one sample a pixel spares
  // the software renderer three writes of each.
  gfx::scoped_render_state one_sample(d, gfx::rs::multisample_antialias, 0);
  d->set_render_state(gfx::rs::lighting, 0);
  d->set_render_state(gfx::rs::fog_enable, 0);

  // Above that altitude the dome is left out, while the sun, stars and moon are still drawn.
  if (g_app.below_high_alt) render_dome();

  // Source alpha onto one: what follows adds light.
  d->set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  render_sun();

  // The sun's quads carry their brightness in their vertex colours, but the moon is shaded by a
  // light of its own, so lighting must be on before render_moon.
  d->set_render_state(gfx::rs::lighting, 1);
  if (stars) stars->render();
  render_moon();

  // Blend, culling, depth, lighting and fog are left at fixed values, not at those found on entry.
  // The view, the projection and, when behind, the viewport come back from the saved copies.
  d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::zenable, 1);
  d->set_render_state(gfx::rs::fog_enable, 1);
  d->set_transform(gfx::ts::view, saved_view);
  d->set_transform(gfx::ts::projection, saved_projection);
  if (behind) d->set_viewport(saved_viewport);
}

// ---- builders

bool sky::build_dome() {
  // Zeroed before anything can fail and set again only once the vertices are written, so both
  // early exits leave nothing to draw.
  dome_vertex_count = 0;
  sky_vertex* v = nullptr;
  bool locked = false;
  if (!make_buffer(dome_buffer_bytes, dome_buffer, v, locked, __LINE__)) return false;
  if (!locked) return true;
  // The cone takes 10 x 18 x 6 = 1080 vertices and the skirt 18 x 6 = 108, so 1188 must fit. Finer
  // steps need a larger dome_buffer_bytes, or add_cell cuts the end off.
  constexpr int capacity = dome_buffer_bytes / sizeof(sky_vertex);
  constexpr std::uint32_t colour = 0xFF3F7FFF;
  // Steps of 20 degrees, 18 to a full turn, and of a tenth of the radius, 10 from apex to horizon.
  constexpr float dtheta = 0.34906587f, dr = 0.1f;
  int n = 0;
  // A straight-sided cone: r = 0 is the apex at height 1, r = 0.3 a ring of radius 0.3 at height
  // 0.7, and r = 1 the horizon ring at height 0.
  auto cone = [](float theta, float r) { return vec3{r * std::cos(theta), 1.0f - r, r * std::sin(theta)}; };
  float r = 0;
  for (int i = 0; i < 10; ++i, r += dr) {
    float theta = 0;
    for (int j = 0; j < 18; ++j, theta += dtheta) add_cell(v, n, capacity, colour, cone, theta, r, dtheta, dr);
  }
  // The skirt hangs from the horizon ring down to y = -1, widening to radius 1.1.
  r = 1.0f;
  // add_cell passes two radii here, 1.0 and 1.1. The first equals the captured r and gives height
  // 0, the second is larger and gives -1. The comparison needs r set afresh, since ten float
  // additions of 0.1 need not end on exactly 1.
  auto skirt = [r](float theta, float radius) {
    return vec3{radius * std::cos(theta), radius > r ? -1.0f : 0.0f, radius * std::sin(theta)};
  };
  float theta = 0;
  for (int j = 0; j < 18; ++j, theta += dtheta) add_cell(v, n, capacity, colour, skirt, theta, r, dtheta, dr);
  dome_vertex_count = n;
  dome_buffer->unlock();
  return true;
}

bool sky::build_glow() {
  glow_vertex_count = 0;
  sky_vertex* v = nullptr;
  bool locked = false;
  if (!make_buffer(glow_buffer_bytes, glow_buffer, v, locked, __LINE__)) return false;
  if (!locked) return true;
  // 12 rings of 12 cells with 6 vertices each need 864 places.
  constexpr int capacity = glow_buffer_bytes / sizeof(sky_vertex);
  constexpr std::uint32_t colour = 0x40FFFFFF;
  constexpr float dtheta = 0.5235988f, dr = 0.083333336f;
  // The dome's cone laid along z: the apex is at z = -1 and the rim, of radius 1, at z = 0. Under
  // the light's matrix in render_glow the apex points against the light's z axis.
  auto cone = [](float theta, float r) { return vec3{r * std::cos(theta), r * std::sin(theta), -(1.0f - r)}; };
  int n = 0;
  float r = 0;
  for (int i = 0; i < 12; ++i, r += dr) {
    float theta = 0;
    for (int j = 0; j < 12; ++j, theta += dtheta) add_cell(v, n, capacity, colour, cone, theta, r, dtheta, dr);
  }
  glow_vertex_count = n;
  glow_buffer->unlock();
  return true;
}

// Fills a flat square from -2 to 2 whose normals are those of a hemisphere, so that lighting
// shades it like a ball. It has 8 x 8 cells of 6 vertices, 384 in all, kept in memory and drawn
// without a vertex buffer.
void sky::build_moon() {
  moon_vertex_count = 0;
  auto corner = [](int a, int b) {
    // The normal's x and y run from -1 to 1. At a = 6, b = 4 they are 0.5 and 0, which gives z =
    // sqrt(0.75), about 0.87. In the square's corners 1 - 1 - 1 is negative, and the max keeps the
    // root from giving NaN. The texture's v runs downwards, hence 8 - b.
    const float nx = static_cast<float>(a - 4) * 0.25f, ny = static_cast<float>(b - 4) * 0.25f;
    return moon_vertex{static_cast<float>(a - 4) * 0.5f,
                       static_cast<float>(b - 4) * 0.5f,
                       0.0f,
                       nx,
                       ny,
                       std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny)),
                       static_cast<float>(a) / 8.0f,
                       static_cast<float>(8 - b) / 8.0f};
  };
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const int grid[6][2] = {{j, i}, {j + 1, i}, {j + 1, i + 1}, {j + 1, i + 1}, {j, i + 1}, {j, i}};
      for (const auto& g : grid)
        if (moon_vertex_count < moon_capacity) moon_vertices[moon_vertex_count++] = corner(g[0], g[1]);
    }
  }
}

// ---- draws

float sky::dome_drop(float altitude, float space_altitude) {
  // Twice the altitude over the distance to the horizon, or over space_altitude if that is larger.
  // At h = 1000 the horizon is about 112.8 km away, so with a smaller space_altitude the dome, of
  // height 1, sinks by 2000 / 112849, about 0.018. The rounded square makes d about 634 at h = 0,
  // where the drop is still 0.
  constexpr double earth_radius = 6366707.0;
  constexpr double radius_squared = 40534957621248.0;  // the single-precision square
  const double h = altitude;
  const double d = std::sqrt(std::max(0.0, (h + earth_radius) * (h + earth_radius) - radius_squared));
  const double D = std::max(static_cast<double>(space_altitude), d);
  // Below sea level d is clamped to 0, so a space_altitude of 0 would divide by zero. Written as a
  // negation, the test also catches NaN.
  if (!(D > 0)) return 0.0f;
  return static_cast<float>(2.0 * h / D);
}

void sky::render_dome() {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  const float h = w.camera_altitude;
  mat4 world = mat4::identity();
  if (g_app.use_curvature) world.m[3][1] = -dome_drop(h, w.high_alt);
  render_device::set_world(world);
  // The view and projection are read back from the device, so this relies on draw having set the
  // eye-centred view first.
  set_vertex_matrix(*d, 0, world * d->transform(gfx::ts::view) * d->transform(gfx::ts::projection));

  // From fog_alt up, v moves over 500 units from fog_air to 10000, and k rises from 0 at v = 2000
  // to 1 at 4000. With fog_air = 3000, v is 3000 and k 0.5 at fog_alt; 250 higher t is 0.5, v is
  // 6500 and k is 1.
  const float t = std::clamp((h - w.fog_alt) / 500.0f, 0.0f, 1.0f);
  const float v = (1.0f - t) * w.fog_air + t * 10000.0f;
  const float k = std::clamp((v - 2000.0f) / 2000.0f, 0.0f, 1.0f);
  const float dd = std::max(0.0f, w.fog_alt - h);
  set_pixel_vector(*d, 2, v, 100.0f + dd, v != 0 ? 2.3f / v : 0.0f, 2.7182817f);
  set_pixel_vector(*d, 3, w.fog_color[0], w.fog_color[1], w.fog_color[2], 1.0f);
  const float sky_r = static_cast<float>(w.sky_color[0]) / 255.0f, sky_g = static_cast<float>(w.sky_color[1]) / 255.0f,
              sky_b = static_cast<float>(w.sky_color[2]) / 255.0f;
  set_pixel_vector(*d, 4, sky_r, sky_g, sky_b, 1.0f);
  // The fourth component is not an alpha of the light colour: it carries the sky's green scaled by
  // k.
  set_pixel_vector(*d, 5, w.light_color[0], w.light_color[1], w.light_color[2], sky_g * k);
  float sun[4];
  sun_light_vector(*this, sun);
  d->set_pixel_shader_constant_f(6, sun, 1);

  d->set_vertex_shader(w.sky_vertex_shader);
  d->set_pixel_shader(w.sky_pixel_shader);
  // Both tests matter: release drops the buffer but leaves the count as it was.
  if (dome_buffer && dome_vertex_count >= 3) {
    // The dome's colour is opaque (both colours it mixes have alpha 1): blending and the alpha
    // test would change no pixel, but a software renderer would still read back every sample.
    const std::uint32_t blend = d->render_state(gfx::rs::alpha_blend_enable);
    const std::uint32_t alpha_test = d->render_state(gfx::rs::alpha_test_enable);
    d->set_render_state(gfx::rs::alpha_blend_enable, 0);
    d->set_render_state(gfx::rs::alpha_test_enable, 0);
    d->set_stream_source(0, dome_buffer, 0, sizeof(sky_vertex));
    d->set_fvf(dome_format);
    d->draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(dome_vertex_count / 3));
    d->set_render_state(gfx::rs::alpha_blend_enable, blend);
    d->set_render_state(gfx::rs::alpha_test_enable, alpha_test);
  }
  // The sun and moon draws that follow use a vertex format without shaders, so these must not stay
  // bound.
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
}

void sky::render_sun() {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  mat4 world = sun_matrix;
  d->set_texture(0, sun_texture);

  constexpr float turn = 2.0f * pi;
  // The phases advance on every call, by 0.5 and 1 radian per second of frame time. Taking off a
  // whole turn leaves the sines below unchanged and keeps the values small enough for float
  // precision.
  shimmer_phase[0] += 0.5f * w.frame_seconds;
  shimmer_phase[1] += w.frame_seconds;
  for (float& p : shimmer_phase)
    if (p > turn) p -= turn;

  const vec3 light_forward = light ? light->get_forward() : sun_matrix.forward();
  const vec3 view_forward = view_or_identity(w.camera_world).forward();
  // The light's forward points away from the sun, so looking straight at it gives -1 and fabs
  // turns that into 1. The grey is then 65, or 0x41, and the colour 0xFF414141. At a dot product
  // of 0.8 the power is 0.33 and 65 x 0.33 = 21 is raised to the minimum of 25.
  const float facing = std::pow(std::fabs(dot(light_forward, view_forward)), 5.0f);
  const std::uint32_t grey = static_cast<std::uint32_t>(std::max(25.0f, 65.0f * facing));
  const std::uint32_t colour = 0xFF000000u + grey * 0x010101u;
  const sprite_vertex quad[6] = {{-1, -1, 0, colour, 0, 0}, {1, -1, 0, colour, 1, 0}, {1, 1, 0, colour, 1, 1},
                                 {1, 1, 0, colour, 1, 1},   {-1, 1, 0, colour, 0, 1}, {-1, -1, 0, colour, 0, 0}};
  const vec3 forward = sun_matrix.forward();
  for (int i = 0; i < 5; ++i) {
    // Each step lies between 4 and 8, and the steps add up in world, so the quads line up one
    // behind another towards the sun, the fifth about 30 away. The offset i keeps them from moving
    // in unison.
    const float s = 6.0f + std::sin(shimmer_phase[0] + static_cast<float>(i)) +
                    std::sin(shimmer_phase[1] + static_cast<float>(i));
    world.m[3][0] -= s * forward.x;
    world.m[3][1] -= s * forward.y;
    world.m[3][2] -= s * forward.z;
    render_device::set_world(world);
    d->set_fvf(sprite_format);
    d->draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad, sizeof(sprite_vertex));
  }
  d->set_texture(0, nullptr);
}

void sky::render_moon() {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  mat4 world = moon_matrix;
  const vec3 forward = moon_matrix.forward();
  world.m[3][0] -= 100.0f * forward.x;
  world.m[3][1] -= 100.0f * forward.y;
  world.m[3][2] -= 100.0f * forward.z;

  // The camera's y is relative to the shifted origin; adding origin_y gives the altitude that
  // fog_alt is compared with.
  const float altitude = view_or_identity(w.camera_world).m[3][1] + w.origin_y;
  // With fog_alt = 1000, fog_air = 4000 and the camera at 0 this is 1 - 2000 / 4000 = 0.5, so g is
  // 1. At fog_alt and above g is 2; half of fog_air or more below it the moon gets no light.
  const float fog = w.fog_air > 0 ? 1.0f - 2.0f * (w.fog_alt - altitude) / w.fog_air : 1.0f;
  const float g = 2.0f * std::clamp(fog, 0.0f, 1.0f);

  d->set_texture(0, moon_texture);
  gfx::light moonlit{};
  moonlit.type = gfx::light_type::directional;
  moonlit.diffuse = {g, g, g, 0};
  // The sun is drawn against this same forward, so the side of the moon towards the sun is the lit
  // one and its phase follows from the two matrices.
  moonlit.direction = sun_matrix.forward();
  moonlit.range = 150;

  // The sun light's slot lights the moon from the sun's side for this draw alone.
  const int slot = light && light->index >= 0 ? light->index : 0;
  gfx::light saved{};
  bool saved_on = false;
  // A slot that was never set has no light to save. In that case just its enable flag is put back
  // after the draw.
  const bool had = d->get_light(slot, saved) == gfx::ok;
  d->get_light_enable(slot, saved_on);
  d->set_light(slot, moonlit);
  d->light_enable(slot, true);
  render_device::set_world(world);
  d->set_fvf(moon_format);
  if (moon_vertex_count >= 3)
    d->draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(moon_vertex_count / 3),
                                  moon_vertices, sizeof(moon_vertex));
  if (had) d->set_light(slot, saved);
  d->light_enable(slot, saved_on);
  d->set_texture(0, nullptr);
}

void sky::render_glow() {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  const mat4 projection = w.camera_projection_near ? *w.camera_projection_near : d->transform(gfx::ts::projection);
  d->set_transform(gfx::ts::projection, projection);
  d->set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::zenable, 0);
  d->set_render_state(gfx::rs::lighting, 0);
  d->set_render_state(gfx::rs::fog_enable, 0);
  d->set_material(w.white_material);
  d->set_texture(0, nullptr);

  mat4 world = light ? light->world : sun_matrix;
  const vec3 eye = view_or_identity(w.camera_world).position();
  // Unlike draw, this keeps the view's translation, so the cone is moved to the eye instead to
  // stay centred on it.
  world.m[3][0] = eye.x, world.m[3][1] = eye.y, world.m[3][2] = eye.z;
  render_device::set_world(world);
  // Registers 0 to 3 take the full transform and 4 to 7 the world matrix alone.
  set_vertex_matrix(*d, 0, world * d->transform(gfx::ts::view) * projection);
  set_vertex_matrix(*d, 4, world);

  const float under = 2.0f * w.fog_sea;
  // Fades with depth: with fog_sea = 20 it is 1 at the surface, 30 / 40 = 0.75 at 10 below and 0
  // at 40 below. The max avoids dividing by zero when fog_sea is 0.
  const float alpha = (under + w.camera_height_above_water) / std::max(1.0f, under);
  set_pixel_vector(*d, 5, w.light_color[0], w.light_color[1], w.light_color[2], alpha);
  float sun[4];
  sun_light_vector(*this, sun);
  d->set_pixel_shader_constant_f(6, sun, 1);

  d->set_vertex_shader(w.glow_vertex_shader);
  d->set_pixel_shader(w.glow_pixel_shader);
  if (glow_buffer && glow_vertex_count >= 3) {
    d->set_stream_source(0, glow_buffer, 0, sizeof(sky_vertex));
    d->set_fvf(dome_format);
    d->draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(glow_vertex_count / 3));
  }

  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
  d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::zenable, 1);
  d->set_render_state(gfx::rs::lighting, 1);
  d->set_render_state(gfx::rs::fog_enable, 1);
  // The near projection was set on the device above, so the world's own has to return before
  // further drawing.
  if (w.camera_projection) d->set_transform(gfx::ts::projection, *w.camera_projection);
}

void sky::render_lightning() {
  gfx::device* d = device();
  if (!d || !bolt_active) return;
  const scene_proxie& w = g_scene_proxie;
  mat4 world = view_or_identity(w.camera_heading_matrix);
  // The height stays 0 because the strip's vertices already hold world heights for bottom and top.
  world.m[3][0] = bolt_x, world.m[3][1] = 0, world.m[3][2] = bolt_z;

  // Half the width, so a cloud base of 2000 gives a bolt 1000 wide.
  const float half = 0.25f * w.cloud_base;
  float bottom = 0;
  w.terrain_height(bolt_x, bolt_z, bottom);
  // The cloud base is an absolute altitude; subtracting origin_y brings it into the shifted world,
  // the reverse of the sum in render_moon.
  const float top = w.cloud_base - w.origin_y;
  const std::uint32_t c = flash_color;
  const sprite_vertex strip[4] = {
      {half, bottom, 0, c, 1, 1}, {-half, bottom, 0, c, 0, 1}, {half, top, 0, c, 1, 0}, {-half, top, 0, c, 0, 0}};

  d->set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d->set_render_state(gfx::rs::fog_enable, 0);
  d->set_render_state(gfx::rs::lighting, 0);
  // The depth test is left as it is, but the bolt writes no depth, so its transparent parts cannot
  // hide what is drawn later.
  d->set_render_state(gfx::rs::zwrite_enable, 0);
  render_device::set_world(world);
  // The remainder of a negative number is negative in C++: for -1 it is -1, and adding 4 before
  // the second remainder gives index 3.
  d->set_texture(0, thunder_textures[((bolt_number % 4) + 4) % 4]);
  d->set_fvf(sprite_format);
  d->draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, strip, sizeof(sprite_vertex));
  d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d->set_render_state(gfx::rs::fog_enable, 1);
  d->set_render_state(gfx::rs::lighting, 1);
  d->set_render_state(gfx::rs::zwrite_enable, 1);
}
