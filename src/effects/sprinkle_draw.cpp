// Drawing the sprinkles: the bursts' point sprites, the hull sprays' quads, the flame blobs and
// their impact frames, and the water streams' drops, jet and splash drops.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/sprinkle.h"
#include "world/scene_proxie.h"

namespace {

// With color1 the ambient light is multiplied by the vertex colour, so a particle's own colour
// shows under lighting. Each user puts the material source back.
constexpr std::uint32_t material_source_material = 0, material_source_color1 = 1;

// The sprite size per unit of field of view; sprites shrink with distance (scale C = 1).
float over_fov(float size) {
  // A narrower view enlarges the sprites to match the zoom: size 0.2 at a field of view of 0.5
  // gives 0.4. Without a usable field of view the size is passed on unchanged.
  const float* fov = g_scene_proxie.camera_fov;
  return fov && *fov > 0 ? size / *fov : size;
}

// One node's camera-facing quads, gathered as world-space triangles in drawing order and sent
// as one draw: the same pixels as a draw a quad under the facing matrix moved to each particle.
// Main thread only; the scratch is shared by every node and never grows.
class quad_batch {
 public:
  // Takes only the facing matrix's first two rows as the right and up axes; its translation is
  // ignored.
  explicit quad_batch(const mat4& facing)
      : right_{facing.m[0][0], facing.m[0][1], facing.m[0][2]}, up_{facing.m[1][0], facing.m[1][1], facing.m[1][2]} {}
  // Corners (x, y) in the order of a two-triangle strip, with their texture coordinates.
  void add(const vec3& at, const sprite_vertex (&strip)[4]) {
    // Quads beyond max_quads are dropped, which keeps the writes inside the scratch array.
    if (count_ >= max_quads) return;
    sprite_vertex c[4];
    for (int i = 0; i < 4; ++i) {
      const vec3 p = at + strip[i].x * right_ + strip[i].y * up_;
      c[i] = {p.x, p.y, p.z, strip[i].color, strip[i].u, strip[i].v};
    }
    // The strip becomes triangles 0, 1, 2 and 2, 1, 3; that order gives both the same winding. The
    // third quad starts at vertex 12.
    sprite_vertex* v = scratch_.data() + 6 * count_++;
    v[0] = c[0], v[1] = c[1], v[2] = c[2], v[3] = c[2], v[4] = c[1], v[5] = c[3];
  }
  void draw(gfx::device& d) const {
    if (count_ == 0) return;
    // The world matrix is left at identity afterwards, so a caller that draws in node space must
    // set its own again.
    d.set_transform(gfx::ts::world, mat4::identity());
    d.draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(2 * count_), scratch_.data(),
                                 sizeof(sprite_vertex));
  }

 private:
  static constexpr int max_quads = sprinkle::stream_capacity;
  // Because all batches write here, one must be drawn before the next is filled.
  static inline std::array<sprite_vertex, 6 * max_quads> scratch_{};
  vec3 right_, up_;
  int count_ = 0;
};

}  // namespace

// The caller sets the world matrix, blending and lighting first: the bursts' points are relative
// to the node, the jet's are world positions.
void sprinkle::draw_points(gfx::device& d, float point_size) {
  d.set_render_state(gfx::rs::point_sprite_enable, 1);
  d.set_render_state(gfx::rs::point_scale_enable, 1);
  // Render states take integers, so the float is passed as its bit pattern.
  d.set_render_state(gfx::rs::point_size, float_to_dword(point_size));
  d.set_render_state(gfx::rs::point_size_min, float_to_dword(0));
  // With A and B at 0 and C at 1 the size on screen is divided by the distance: a sprite 10 units
  // away is a tenth as large as at 1 unit.
  d.set_render_state(gfx::rs::point_scale_a, float_to_dword(0));
  d.set_render_state(gfx::rs::point_scale_b, float_to_dword(0));
  d.set_render_state(gfx::rs::point_scale_c, float_to_dword(1));
  d.set_texture(0, textures[0]);
  d.set_material(g_scene_proxie.white_material);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(color_vertex));
  d.set_fvf(point_format);
  d.draw_primitive(gfx::primitive::point_list, 0, static_cast<std::uint32_t>(std::clamp(count, 0, capacity)));
  d.set_render_state(gfx::rs::point_sprite_enable, 0);
  d.set_render_state(gfx::rs::point_scale_enable, 0);
}

void sprinkle::render() {
  scene_proxie& w = g_scene_proxie;
  if (g_app.render_pass == draw_pass::shadow_map || w.vehicle_pass == 1) return;
  frame::render();
  // Both counts are tested because a water stream can have splash drops left after its last drop
  // or jet point is gone.
  if ((count <= 0 && drop_count <= 0) || !in_view) return;
  gfx::device* d = g_app.device.get();
  if (!d) return;
  // The sprays and the water drops are drawn from memory, so they are handled before the test for
  // a vertex buffer.
  if (kind == sprinkle_kind::bow_spray || kind == sprinkle_kind::side_spray) {
    render_spray(*d);
    return;
  }
  if (kind == sprinkle_kind::water_drop) {
    render_water_drop(*d);
    return;
  }
  if (!vertex_buffer) return;

  if (kind == sprinkle_kind::flame_spray) {
    render_flame(*d);
  } else if (kind == sprinkle_kind::water_cannon) {
    render_water_cannon(*d);
  } else if (kind == sprinkle_kind::smoke_burst) {
    d->set_transform(gfx::ts::world, world);
    d->set_render_state(gfx::rs::dest_blend, gfx::blend::one);
    // Black fog goes with additive blending: distant smoke then fades to nothing instead of adding
    // the fog colour to the picture.
    d->set_render_state(gfx::rs::fog_color, 0);
    d->set_render_state(gfx::rs::lighting, 0);
    d->set_render_state(gfx::rs::zwrite_enable, 0);
    // The sprites shrink as the burst fades: with size 0.2 the value is 0.768 at intensity 768 and
    // 0.1 at intensity 100, before the field of view is applied.
    draw_points(*d, over_fov(0.005f * intensity * size));
    d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
    d->set_render_state(gfx::rs::fog_color, g_app.fog_color);
    d->set_render_state(gfx::rs::lighting, 1);
    d->set_render_state(gfx::rs::zwrite_enable, 1);
  } else if (kind == sprinkle_kind::splash) {
    d->set_transform(gfx::ts::world, world);
    d->set_render_state(gfx::rs::ambient, g_app.ambient_color);
    d->set_render_state(gfx::rs::zwrite_enable, 0);
    d->set_render_state(gfx::rs::ambient_material_source, material_source_color1);
    draw_points(*d, over_fov(2 * size));
    d->set_render_state(gfx::rs::ambient, 0);
    d->set_render_state(gfx::rs::zwrite_enable, 1);
    d->set_render_state(gfx::rs::ambient_material_source, material_source_material);
  }
}

void sprinkle::render_spray(gfx::device& d) {
  scene_proxie& w = g_scene_proxie;
  const int a = std::clamp(static_cast<int>(165 * std::clamp(w.light_color[1], 0.0f, 1.0f)), 0, 255);
  d.set_transform(gfx::ts::world, world);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  // The multiplication copies one level into red, green and blue: a green light of 0.5 gives 82,
  // or the grey 0x525252.
  d.set_render_state(gfx::rs::ambient, 0xFF000000u | static_cast<std::uint32_t>(a) * 0x010101u);
  d.set_material(w.white_material);
  d.set_fvf(sprite_vertex::format);
  d.set_texture(0, textures[0]);

  // Far particles first: oldest first when the camera is ahead of the bow.
  const vec3 Fw = get_forward();
  const vec3 cam = w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
  // A reference point size + forward_offset ahead of the node. If it lies at 5 along the forward
  // axis and the camera at 8, the dot product is -3 and the oldest particles are drawn first.
  const vec3 E = get_position() + (size + forward_offset) * Fw;
  const bool oldest_first = dot(E - cam, Fw) < 0;
  quad_batch quads(w.camera_orientation ? *w.camera_orientation : mat4::identity());
  const int n = std::clamp(count, 0, spray_capacity);
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(oldest_first ? n - 1 - k : k);
    // Life runs up to 255 and sets both size and opacity: radius 2 at life 127.5 gives a half size
    // of 1.
    const float h = radius[i] * life[i] / 255;
    if (!(h > 0) || !std::isfinite(h)) continue;  // dead or empty: nothing would show
    // Life becomes the alpha byte with its fraction cut off, so it has to stay within 0..255; 256
    // would be shifted out and leave 0.
    const std::uint32_t color = static_cast<std::uint32_t>(static_cast<int>(life[i])) << 24 | 0x00FFFFFFu;
    const float xy[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    sprite_vertex strip[4];
    // Only the texture coordinates come from corner, so the order of xy must match the order in
    // which setup fills it.
    for (std::size_t c = 0; c < 4; ++c) strip[c] = {xy[c][0], xy[c][1], 0, color, corner[c].u, corner[c].v};
    quads.add(position2[i], strip);
  }
  quads.draw(d);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::zwrite_enable, 1);
  d.set_render_state(gfx::rs::ambient, 0);
}

void sprinkle::render_flame(gfx::device& d) {
  scene_proxie& w = g_scene_proxie;
  d.set_transform(gfx::ts::world, world);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d.set_render_state(gfx::rs::fog_color, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(uv_vertex));
  d.set_fvf(uv_vertex::format);
  d.set_material(w.white_material);

  // A blob keeps the barrel's orientation; an impact turns to the camera about the vertical only.
  mat4 blob = world;
  mat4 impact = w.camera_heading_matrix ? *w.camera_heading_matrix : mat4::identity();
  // Replaces the translation row alone, so one matrix serves all particles and keeps its rotation.
  auto place = [](mat4& m, const vec3& at) { m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z; };
  const int n = std::clamp(count, 0, flame_capacity);
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // State 0 is a flying blob, drawn from the first 18 vertices of the mesh as six triangles.
    if (state[k] == 0) {
      place(blob, position2[k]);
      d.set_texture(0, textures[0]);
      d.set_transform(gfx::ts::world, blob);
      d.draw_primitive(gfx::primitive::triangle_list, 0, 6);
      continue;
    }
    // For an impact, velocity.y holds the animation clock, not a speed. The negated range test
    // also skips a clock that is not a number.
    const float clock = velocity[k].y;
    if (!(clock >= 0 && clock < 16)) continue;  // the sixteen frames have run
    const auto frame_index = static_cast<std::uint32_t>(clock);
    place(impact, position2[k]);
    d.set_transform(gfx::ts::world, impact);
    if (state[k] == 1 || state[k] == 2) {
      // Impacts in states 1 and 2 are lit and blended by alpha. The additive, unlit states are put
      // back right after the draw, because the next particle may be a blob that counts on them.
      d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
      d.set_render_state(gfx::rs::lighting, 1);
      d.set_render_state(gfx::rs::ambient, g_app.ambient_color);
      d.set_texture(0, textures[static_cast<std::size_t>(state[k])]);
      // The state picks the texture and the clock picks the cell: 5.7 is frame 5, starting at
      // vertex 18 + 30 = 48.
      d.draw_primitive(gfx::primitive::triangle_list, 18 + 6 * frame_index, 2);
      d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
      d.set_render_state(gfx::rs::lighting, 0);
      d.set_render_state(gfx::rs::ambient, 0);
    } else {
      d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
      d.set_texture(0, textures[3]);
      // The same frame in the large atlas starts at 114 + 30 = 144. These impacts stay unlit.
      d.draw_primitive(gfx::primitive::triangle_list, 114 + 6 * frame_index, 2);
      d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
    }
  }
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d.set_render_state(gfx::rs::fog_color, g_app.fog_color);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}

float sprinkle::splash_half_size() const {
  if (kind == sprinkle_kind::water_cannon) return 3 * size;
  // The leading drop is the last live index. With radius 0.4 it gives a half size of 0.6; with no
  // drop left, last_drop_radius takes its place.
  const int n = std::clamp(count, 0, stream_capacity);
  return 1.5f * (n > 0 ? radius[static_cast<std::size_t>(n - 1)] : last_drop_radius);
}

void sprinkle::draw_splash_drops(gfx::device& d, float h) {
  scene_proxie& w = g_scene_proxie;
  quad_batch quads(w.camera_orientation ? *w.camera_orientation : mat4::identity());
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_texture(0, textures[1]);
  d.set_fvf(sprite_vertex::format);
  const int n = std::clamp(drop_count, 0, stream_capacity);
  for (int j = 0; j < n; ++j) {
    const auto k = static_cast<std::size_t>(j);
    // Splash drops at or below the height of the last hit are not drawn. The test is written so
    // that a height that is not a number fails it too.
    if (!(position2[k].y > hit_point.y)) continue;
    // The alpha falls by 12 with each index: 255 for drop 0, 3 for drop 21 and 0 from drop 22 on.
    const std::uint32_t color = static_cast<std::uint32_t>(std::max(255 - 12 * j, 0)) << 24 | 0xFFFFFFu;
    // This corner order winds the opposite way from the sprays' quads, and both callers turn
    // culling off before coming here.
    const sprite_vertex strip[4] = {{-h, -h, 0, color, 0, 0}, {-h, h, 0, color, 0, 1}, {h, -h, 0, color, 1, 0}, {h, h, 0, color, 1, 1}};
    quads.add(position2[k], strip);
  }
  quads.draw(d);
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}

void sprinkle::render_water_drop(gfx::device& d) {
  scene_proxie& w = g_scene_proxie;
  d.set_render_state(gfx::rs::ambient, g_app.ambient_color);
  // The higher reference is meant for the drops alone. It goes back to 1 before the splash drops,
  // whose alpha is already down to 123 at index 11.
  d.set_render_state(gfx::rs::alpha_ref, 128);
  d.set_render_state(gfx::rs::ambient_material_source, material_source_color1);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
  d.set_texture(0, textures[0]);
  d.set_material(w.white_material);
  d.set_fvf(sprite_vertex::format);
  quad_batch drops(w.camera_orientation ? *w.camera_orientation : mat4::identity());
  const int n = std::clamp(count, 0, stream_capacity);
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float h = radius[k];
    const sprite_vertex strip[4] = {
        {-h, -h, 0, 0xFFFFFFFFu, 0, 0}, {-h, h, 0, 0xFFFFFFFFu, 0, 1}, {h, -h, 0, 0xFFFFFFFFu, 1, 0}, {h, h, 0, 0xFFFFFFFFu, 1, 1}};
    drops.add(position[k], strip);
  }
  // Must come before draw_splash_drops, which fills the same scratch array with its own batch.
  drops.draw(d);
  d.set_render_state(gfx::rs::alpha_ref, 1);
  if (drop_count > 0) draw_splash_drops(d, splash_half_size());
  d.set_render_state(gfx::rs::ambient, 0);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::ambient_material_source, material_source_material);
}

void sprinkle::render_water_cannon(gfx::device& d) {
  d.set_transform(gfx::ts::world, mat4::identity());  // the jet's points are world positions
  d.set_render_state(gfx::rs::ambient, g_app.ambient_color);
  d.set_render_state(gfx::rs::alpha_ref, 128);
  d.set_render_state(gfx::rs::ambient_material_source, material_source_color1);
  // Skipped when only splash drops remain, since render lets the node through on either count.
  if (count > 0) draw_points(d, over_fov(2 * size));
  d.set_render_state(gfx::rs::alpha_ref, 1);
  if (drop_count > 0) {
    // Culling is turned off for the splash quads only; the point sprites above do not need it.
    d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(gfx::cull::none));
    draw_splash_drops(d, splash_half_size());
    d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  }
  d.set_render_state(gfx::rs::ambient, 0);
  d.set_render_state(gfx::rs::ambient_material_source, material_source_material);
}
