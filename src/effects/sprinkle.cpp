/*
 * Sets up sprinkles, starts their bursts and steps them each frame. setup chooses the mesh, point
 * buffer and textures by kind and reads size and energy, so both must be set before it. An emitter
 * then gives the particles their velocities and sets the intensity, and frame_move hands the node
 * to the step of its kind. For the two burst kinds the vertex buffer is both the particles'
 * position store and what is drawn, while the falling intensity decides colour, flash range and
 * the moment the burst ends.
 */
#include "effects/sprinkle.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "effects/effect_node.h"
#include "platform/random.h"
#include "scene_graph/light.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"

namespace {

// 210 vertices of 20 bytes take 4200 bytes, so the mesh fits.
constexpr std::uint32_t flame_buffer_bytes = 5120;  // room for the 210 atlas vertices

// 0..1 and -1..1 from the shared generator.
float unit() { return static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }
float signed_unit() { return 1.0f - 2.0f * unit(); }

// The comparison already refuses a value that is not a number; the second test refuses infinity.
bool positive(float v) { return v > 0 && std::isfinite(v); }

// Whole buffer locked; null (logged) when it cannot be.
template <class T>
T* lock_all(const gfx::vertex_buffer_ptr& vb, int line) {
  // A caller that gets a pointer must unlock the buffer itself; after null there is nothing to
  // unlock.
  void* bits = nullptr;
  if (!vb || !g_app.check_result(vb->lock(0, 0, bits), "sprinkle", line) || !bits) return nullptr;
  return static_cast<T*>(bits);
}

// Truncated towards zero, with what no int holds (not a number, beyond a million) bounded first.
int whole(float v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e6f, 1e6f)) : 0; }

// Each channel is cut to its low byte so that it cannot spill into its neighbour, but 256 becomes
// 0. Callers clamp first where a value can leave 0..255.
std::uint32_t argb(int a, int r, int g, int b) {
  auto byte = [](int v) { return static_cast<std::uint32_t>(v) & 0xFFu; };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Six vertices of a quad in the x-y plane: the two triangles of the atlas and blob meshes.
uv_vertex* put_quad(uv_vertex* v, float h, float u0, float v0, float u1, float v1) {
  *v++ = {-h, h, 0, u0, v0};
  *v++ = {h, h, 0, u1, v0};
  *v++ = {-h, -h, 0, u0, v1};
  *v++ = {h, -h, 0, u1, v1};
  *v++ = {-h, -h, 0, u0, v1};
  *v++ = {h, h, 0, u1, v0};
  // Points just past the six vertices written, so that calls can be chained along the buffer.
  return v;
}

// The flame blob (a front cross-section and two long quads along the axis) and the two impact
// atlases of sixteen cells, half sizes 5a and 10a.
void write_flame_mesh(uv_vertex* v, float a) {
  // The blob takes vertices 0 to 17: the cross-section, then a flat and an upright quad crossing
  // on the z axis. With a = 0.2 they are 0.2 wide and run from z = -0.6 to 0.2.
  const float h = 0.5f * a;
  v = put_quad(v, h, 0.25f, 0, 0.75f, 0.5f);
  for (const uv_vertex& p : {uv_vertex{-h, 0, a, 1, 0.5f}, uv_vertex{h, 0, a, 1, 1}, uv_vertex{-h, 0, -3 * a, 0, 0.5f},
                             uv_vertex{h, 0, -3 * a, 0, 1}, uv_vertex{-h, 0, -3 * a, 0, 0.5f},
                             uv_vertex{h, 0, a, 1, 1}})
    *v++ = p;
  for (const uv_vertex& p : {uv_vertex{0, h, -3 * a, 0, 1}, uv_vertex{0, h, a, 1, 1}, uv_vertex{0, -h, -3 * a, 0, 0.5f},
                             uv_vertex{0, -h, a, 1, 0.5f}, uv_vertex{0, -h, -3 * a, 0, 0.5f},
                             uv_vertex{0, h, a, 1, 1}})
    *v++ = p;
  // The small atlas starts at vertex 18 and the large one at 18 + 16 * 6 = 114; render_flame
  // relies on both offsets.
  for (float half : {5 * a, 10 * a})
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        // Cells run row by row, six vertices each: j = 1, k = 2 is cell 6, with its texture corner
        // at (0.5, 0.25), and starts at vertex 54 in the small atlas.
        const float u = 0.25f * static_cast<float>(k), t = 0.25f * static_cast<float>(j);
        v = put_quad(v, half, u, t, u + 0.25f, t + 0.25f);
      }
}

}  // namespace

sprinkle::sprinkle() { set_name("sprinkle"); }

sprinkle::~sprinkle() {
  sprinkle::release_children();
  g_effect_spawners.forget(this);
}

bool sprinkle::setup(const char* texture_path, sprinkle_kind k) {
  // The old buffer and textures go first, so setup can be called again for another kind. The kind
  // is stored before the buffer is made, so a false result leaves the new kind with no buffer.
  vertex_buffer.reset();
  for (gfx::texture_ptr& t : textures)
    if (t) g_app.release_texture(t);
  kind = k;
  const bool named = texture_path && *texture_path;

  // The hull sprays are drawn from memory, so they need no vertex buffer and return before the
  // device is looked at.
  if (k == sprinkle_kind::bow_spray || k == sprinkle_kind::side_spray) {
    const float h = 0.5f * size;
    corner[0] = {-h, -h, 0, 0xFFFFFFFF, 0, 1};
    corner[1] = {h, -h, 0, 0xFFFFFFFF, 1, 1};
    corner[2] = {-h, h, 0, 0xFFFFFFFF, 0, 0};
    corner[3] = {h, h, 0, 0xFFFFFFFF, 1, 0};
    if (named) g_app.load_texture(texture_path, textures[0], 2, true);
    return true;
  }

  gfx::device* d = g_app.device.get();
  const bool flame = k == sprinkle_kind::flame_spray;
  const std::uint32_t bytes = flame ? flame_buffer_bytes : capacity * sizeof(color_vertex);
  gfx::vertex_buffer_ptr vb;
  if (!d || !g_app.check_result(d->create_vertex_buffer(bytes, 0, flame ? uv_vertex::format : point_format,
                                                        gfx::pool::managed, vb),
                                "sprinkle", __LINE__) ||
      !vb)
    return false;
  vertex_buffer = std::move(vb);

  if (flame) {
    if (uv_vertex* v = lock_all<uv_vertex>(vertex_buffer, __LINE__)) {
      write_flame_mesh(v, size);
      vertex_buffer->unlock();
    }
    // The slots follow the particle state that render_flame reads: 0 for the blob, 1 and 2 for the
    // small atlas, 3 for the large one. The splash texture fills two slots so that the state can
    // serve as the index.
    g_app.load_texture("graphics\\flame.dds", textures[0], 3, true);
    g_app.load_texture("graphics\\splash.dds", textures[1], 2, true);
    g_app.load_texture("graphics\\splash.dds", textures[2], 2, true);
    g_app.load_texture("graphics\\blast.dds", textures[3], 3, true);
    return true;
  }

  if (color_vertex* v = lock_all<color_vertex>(vertex_buffer, __LINE__)) {
    // A scatter that no buffer should hold (not a number) starts at the node instead.
    const float e = std::isfinite(energy) ? energy : 0;
    for (int i = 0; i < capacity; ++i) {
      // Three separate draws scatter the point through a cube reaching energy to each side of the
      // node. The first draw goes to z and the last to x.
      const float e1 = e * signed_unit(), e2 = e * signed_unit(), e3 = e * signed_unit();
      v[i] = {e3, e2, e1, 0xFFFFFFFF};
    }
    vertex_buffer->unlock();
  }
  // These two kinds ignore texture_path. Slot 0 is for the drops or the jet, slot 1 for the splash
  // drops.
  if (k == sprinkle_kind::water_drop || k == sprinkle_kind::water_cannon) {
    g_app.load_texture("graphics\\bsplash.dds", textures[0], 2, true);
    g_app.load_texture("graphics\\ssplash.dds", textures[1], 2, true);
  } else if (named) {
    g_app.load_texture(texture_path, textures[0], 2, true);
  }
  return true;
}

const color_vertex* sprinkle::points() const {
  // A flame buffer holds uv_vertex data, which must not be read as coloured points; flame_mesh
  // makes the opposite test.
  if (!vertex_buffer || kind == sprinkle_kind::flame_spray) return nullptr;
  return reinterpret_cast<const color_vertex*>(vertex_buffer->data());
}

const uv_vertex* sprinkle::flame_mesh() const {
  if (!vertex_buffer || kind != sprinkle_kind::flame_spray) return nullptr;
  return reinterpret_cast<const uv_vertex*>(vertex_buffer->data());
}

// ---- emitters

template <class direction_fn>
bool sprinkle::start(const char* emitter, direction_fn velocity_of) {
  // Refusing here sets count and intensity to 0, so the next burst step finds the intensity below
  // 1 and ends the node. The message is logged for the node's first refusal only.
  if (!positive(energy) || !positive(size)) {
    if (!refused_logged_)
      g_app.log_message("Sprinkle %s: %s of energy %g and size %g starts nothing", name.c_str(), emitter,
                        static_cast<double>(energy), static_cast<double>(size));
    refused_logged_ = true;
    count = 0;
    intensity = 0;
    return false;
  }
  count = std::clamp(count, 0, capacity);
  if (color_vertex* v = lock_all<color_vertex>(vertex_buffer, __LINE__)) {
    for (int i = 0; i < count; ++i) {
      velocity[static_cast<std::size_t>(i)] = velocity_of();
      // Every particle starts at the node's origin, fully transparent, until the first step moves
      // and colours it.
      v[i] = {0, 0, 0, 0};
    }
    vertex_buffer->unlock();
  }
  return true;
}

void sprinkle::emit_splash() {
  // The root of a negative energy is not a number, but it goes unused: start refuses such an
  // energy before it calls the lambda.
  const float root = std::sqrt(energy);
  const bool started = start("a splash", [&] {
    // The speed lies between one and two roots of the energy: energy 25 gives 5 to 10.
    const float e = unit() * 0.5f * pi, a = signed_unit() * 2 * pi, v = root * (1 + unit());
    return v * vec3{0.25f * std::cos(e) * std::sin(a), -std::sin(e), 0.25f * std::cos(e) * std::cos(a)};
  });
  if (!started) return;
  // The faded splash is then disabled rather than removed, unless remove_unless_current lets it
  // go.
  remove_when_done = false;
  damping = 5;
  intensity = start_intensity;
}

void sprinkle::emit_explosion() {
  const float root = std::sqrt(energy);
  const bool started = start("an explosion", [&] {
    // The elevation covers both half-spheres, and the speed is 5 to 10 roots of the energy: energy
    // 4 gives 10 to 20.
    const float e = signed_unit() * 0.5f * pi, a = signed_unit() * 2 * pi, v = 5 * root * (1 + unit());
    return v * vec3{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
  });
  if (!started) return;
  intensity = start_intensity;
  enabled = true;
  // The light is made by the first explosion and reused by later ones. If it cannot be made, the
  // burst goes on without a flash.
  if (flash) {
    flash->enabled = true;
    flash->render();
  } else if (create_light(this, flash) == gfx::ok && flash) {
    flash->set_color(1.0f, 0.8f, 0.5f);
    flash->set_range(5 * intensity);
  }
}

void sprinkle::emit_directed(const vec3& direction) {
  // A direction that is not a number points the puff along the node's own z.
  const bool usable = std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z);
  const vec3 d = usable ? direction : vec3{0, 0, 1};
  // Only the angles of the direction are kept, so its length has no effect on the speed, which is
  // 0.2 to 1.2 times the energy. Each particle strays up to 0.1 radian in elevation and azimuth. A
  // zero vector gives two zero angles and so also points along z.
  const float e0 = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), a0 = std::atan2(d.x, d.z);
  const bool started = start("a directed puff", [&] {
    const float e = e0 + 0.1f * signed_unit(), a = a0 + 0.1f * signed_unit(), v = energy * (0.2f + unit());
    return v * vec3{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)};
  });
  if (started) intensity = start_intensity;
}

void sprinkle::emit_burst() {
  const float root = std::sqrt(energy);
  const bool started = start("a burst", [&] {
    const float e = unit() * 0.5f * pi, a = signed_unit() * 2 * pi, v = 5 * root * (1 + unit());
    return v * vec3{spread.x * std::cos(e) * std::sin(a), spread.y * std::sin(e), spread.z * std::cos(e) * std::cos(a)};
  });
  if (!started) return;
  intensity = start_intensity;
  enabled = true;
}

// ---- the burst step

std::uint32_t sprinkle::smoke_color(float level, int group) {
  // Each group runs 64 levels behind the one before, and blue, green and red fade out in that
  // order. At level 300 group 0 has red 255, green 172 and blue 44, while group 3 is at 108 with
  // red alone.
  const int v = whole(level) - 64 * group;
  const int a = std::clamp(v, 0, 255);
  return argb(a, a, std::clamp(v - 128, 0, 255), std::clamp(v - 256, 0, 255));
}

std::uint32_t sprinkle::splash_color(float level, float green) {
  // A green of 0 to 1 keeps the grey between 255 and 230. The alpha stays full until the intensity
  // falls below 255.
  const int grey = 255 - whole(25 * green);
  return argb(std::clamp(whole(level), 0, 255), grey, grey, grey);
}

void sprinkle::drive_flash(bool on) {
  if (!flash) return;
  if (on) flash->set_range(5 * intensity);
  flash->enabled = on;
  flash->render();
}

void sprinkle::update_smoke_splash() {
  scene_proxie& w = g_scene_proxie;
  // F drives the fade, damping and gravity, while S drives the displacement.
  const float F = w.frame_seconds.load(std::memory_order_relaxed), S = w.sim_seconds;
  count = std::clamp(count, 0, capacity);
  if (count > 0 && in_view) {
    if (!positive(energy)) {
      // Its damping would divide by the root of it: the burst has nothing to show and ends.
      intensity = 0;
    } else if (color_vertex* v = lock_all<color_vertex>(vertex_buffer, __LINE__)) {
      const float g = 9.81f * F;
      // One factor slows the particles and fades the burst, and more energy makes both slower.
      // With damping 10, F = 0.02 and energy 4 it is 0.9, which takes the intensity from 768 to
      // below 1 in 64 steps.
      const float k = 1 - damping * F / std::sqrt(energy);
      intensity *= k;
      if (kind == sprinkle_kind::smoke_burst) {
        const std::uint32_t c[4] = {smoke_color(intensity, 0), smoke_color(intensity, 1), smoke_color(intensity, 2),
                                    smoke_color(intensity, 3)};
        for (int i = 0; i < count; ++i) {
          vec3& u = velocity[static_cast<std::size_t>(i)];
          u = k * u;
          // The position is read back from the locked buffer and advanced in place; no other copy
          // of it is kept here.
          v[i].x += S * u.x, v[i].y += S * u.y, v[i].z += S * u.z;
          v[i].color = c[i % 4];
        }
      } else {
        const std::uint32_t c = splash_color(intensity, w.light_color[1]);
        for (int i = 0; i < count; ++i) {
          vec3& u = velocity[static_cast<std::size_t>(i)];
          u = k * u;
          // Gravity is added after the damping, so this step's share is not damped until the next
          // one.
          u.y -= g;
          v[i].x += S * u.x, v[i].y += S * u.y, v[i].z += S * u.z;
          v[i].color = c;
        }
      }
      vertex_buffer->unlock();
    }
  } else {
    // Out of view or without particles only the intensity falls, so the burst still comes to its
    // end: F = 0.05 leaves 0.9 of it.
    intensity *= 1 - 2 * F;
  }

  const bool released = remove_unless_current && g_effect_spawners.current_object != this;
  // A node already disabled can still be marked for removal, as soon as the spawners' current
  // object is another one.
  if (!enabled) {
    if (released) remove_pending = true;
    return;
  }
  if (intensity >= 1) {
    drive_flash(true);
    return;
  }
  drive_flash(false);
  if (remove_when_done || released)
    remove_pending = true;
  else
    enabled = false;
}

// ---- frame operations

void sprinkle::frame_move() {
  // The kind's own step runs before the base class's, which runs for every kind, none included.
  switch (kind) {
    case sprinkle_kind::smoke_burst:
    case sprinkle_kind::splash: update_smoke_splash(); break;
    case sprinkle_kind::bow_spray:
    case sprinkle_kind::side_spray: update_spray(); break;
    case sprinkle_kind::flame_spray: update_flame(); break;
    case sprinkle_kind::water_drop: update_water_drop(); break;
    case sprinkle_kind::water_cannon: update_water_cannon(); break;
    default: break;
  }
  frame::frame_move();
}

void sprinkle::shift_origin() {
  const vec3 s = g_scene_proxie.origin_shift;
  const int n = std::clamp(count, 0, capacity), drops = std::clamp(drop_count, 0, capacity);
  // The water kinds count position by count and position2 by drop_count, so each array needs its
  // own loop. The other kinds use count for both.
  switch (kind) {
    case sprinkle_kind::water_cannon:
      // The jet's points are world positions too: left behind, the stream would leap away.
      if (color_vertex* v = lock_all<color_vertex>(vertex_buffer, __LINE__)) {
        for (int i = 0; i < n; ++i) v[i].x -= s.x, v[i].y -= s.y, v[i].z -= s.z;
        vertex_buffer->unlock();
      }
      [[fallthrough]];
    case sprinkle_kind::water_drop:
      for (int i = 0; i < n; ++i) position[static_cast<std::size_t>(i)] -= s;
      for (int j = 0; j < drops; ++j) position2[static_cast<std::size_t>(j)] -= s;
      break;
    default:
      for (int i = 0; i < n; ++i) {
        position[static_cast<std::size_t>(i)] -= s;
        position2[static_cast<std::size_t>(i)] -= s;
      }
      break;
  }
}

void sprinkle::release_children() {
  // The flash was created under this node, so it is deleted before the base class releases the
  // children.
  delete_frame(flash);
  frame::release_children();
  vertex_buffer.reset();
  for (gfx::texture_ptr& t : textures)
    if (t) g_app.release_texture(t);
}

bool create_sprinkle(frame* parent, sprinkle*& out) { return create_owned_node(parent, out); }

bool create_sprinkle_unattached(sprinkle*& out) { return create_owned_node(nullptr, out); }
