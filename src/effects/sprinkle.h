// A sprinkle: a fixed pool of up to 512 particles moved and drawn in one of seven kinds. One-shot
// bursts (explosion smoke, water splashes) fade out by themselves and then remove or disable
// themselves; the hull sprays and the weapon sprays emit while their owner sets `emitting`.
// Particle 0 is always the newest. Storage is fixed inside the node: nothing allocates per frame.
#pragma once
#include <array>
#include <cstdint>

#include "effects/sprite_vertex.h"
#include "gui/overlay_shapes.h"
#include "platform/gfx/resource.h"
#include "scene_graph/frame.h"

class light;

// The flame blob and impact atlas vertex: position and one pair of texture coordinates.
struct uv_vertex {
  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;
  static constexpr std::uint32_t format = gfx::fvf::xyz | gfx::fvf::tex1;
};
static_assert(sizeof(uv_vertex) == 20);

enum class sprinkle_kind : std::int32_t {
  smoke_burst = 0,   // additive point sprites, white to red
  splash = 1,        // point sprites with gravity
  flame_spray = 2,   // flame thrower blobs and impact animations
  bow_spray = 3,     // quads thrown sideways from the bow
  side_spray = 4,    // quads rising along the hull
  water_drop = 5,    // water released from the air
  water_cannon = 6,  // a water jet
  none = 7,          // before setup: stepped and drawn as nothing
};

class sprinkle : public frame {
 public:
  static constexpr int capacity = 512;
  static constexpr int flame_capacity = 63;
  static constexpr int spray_capacity = 256;
  static constexpr int stream_capacity = 511;  // drops, jet points and splash drops
  static constexpr int flame_vertices = 210;
  static constexpr float start_intensity = 768;

  sprinkle();
  ~sprinkle() override;

  // Stores the kind and makes what it draws with: the flame atlas mesh (kind 2), the spray quad's
  // corners (3, 4) or the point buffer (others); the texture file is used by kinds 0, 1, 3, 4
  // only. Reads `size` (2, 3, 4) and `energy` (0, 1, 5, 6). False when the buffer cannot be made.
  bool setup(const char* texture_path, sprinkle_kind kind);

  // Start a burst of the first `count` particles (kept within 0..512). A burst whose energy or
  // size is not a positive number starts nothing and ends at its next step.
  void emit_splash();
  void emit_explosion();
  void emit_directed(const vec3& direction);
  void emit_burst();

  void frame_move() override;
  // Nothing in the shadow pass or a vehicle's own pass; the bursts and the water-cannon jet as
  // point sprites, the hull sprays, flames and drops as quads.
  void render() override;
  void shift_origin() override;
  void release_children() override;

  // The burst step of kinds 0 and 1: fade, move, colour, and the ending.
  void update_smoke_splash();

  // The hull-spray step of kinds 3 and 4: move, fade, and while emitting above 2.5 m/s through
  // the water, a pair of particles a sub-step from the water at the bow (3) or beside the hull (4).
  void update_spray();

  // The weapon streams: flame blobs (2), water drops (5) and the water-cannon jet (6), emitted one
  // per interval along the node's forward axis; the leading drop or point meets the ground or the
  // water and throws a splash drop.
  void update_flame();
  void update_water_drop();
  void update_water_cannon();
  // The radius of the drop last consumed at the surface (kind 5).
  float last_drop_radius = 0;
  // The half size the splash drops are drawn at: kind 5's grow with its leading drop (with none
  // left, as the last one consumed), kind 6's are three sizes.
  float splash_half_size() const;

  // The colour of smoke group j (0..3) at an intensity.
  static std::uint32_t smoke_color(float intensity, int group);
  // The splash colour at an intensity under a light whose green component is `green`.
  static std::uint32_t splash_color(float intensity, float green);

  // The point buffer as the device holds it (null without one).
  const color_vertex* points() const;
  const uv_vertex* flame_mesh() const;
  static constexpr std::uint32_t point_format = gfx::fvf::xyz | gfx::fvf::diffuse;

  sprinkle_kind kind = sprinkle_kind::none;
  light* flash = nullptr;
  std::int32_t count = 0;
  std::int32_t drop_count = 0;
  float damping = 10;
  float fade_rate = 128;
  float spacing = 0.1f;
  float energy = 1;
  float size = 0.2f;
  float intensity = 0;
  float speed = 300;
  float alpha_gain = 2;
  float emitter_gap = 0;
  float forward_offset = 0;
  std::int32_t interval_ms = 100;
  std::int32_t next_emit_ms = 0;
  bool emitting = false;
  bool emitted = false;
  bool hit = false;
  bool remove_when_done = true;
  // A spawned splash: faded, it is removed unless the design tools still edit it, and goes as
  // soon as they edit another node.
  bool remove_unless_current = false;
  std::array<std::int32_t, capacity> state{};
  std::array<vec3, capacity> velocity{};
  std::array<vec3, capacity> position{};
  std::array<vec3, capacity> position2{};
  std::array<vec3, capacity> velocity2{};
  std::array<float, capacity> life{};
  std::array<float, capacity> radius{};
  std::array<sprite_vertex, 6> corner{};
  gfx::vertex_buffer_ptr vertex_buffer;
  std::array<gfx::texture_ptr, 4> textures;
  vec3 hit_point{0, 0, 0};
  vec3 spread{0.35f, 0.7f, 0.35f};

 private:
  // What the emitters share: the energy and size checked, the count kept in range, and the
  // particles placed at the node with velocities from `direction_of` (elevation, azimuth, speed).
  // The stream's shared law over its points (positions from `at`, written through `put`).
  template <class stream>
  void step_stream(stream& p, bool move_primary);
  // One point list of the buffer's first `count` points as sprites of this size.
  void draw_points(gfx::device& d, float point_size);
  // One camera-facing quad a live particle, far ones first, shrinking as they fade.
  void render_spray(gfx::device& d);
  // Flame blobs along the barrel's axis, and impacts as sixteen atlas frames facing the camera.
  void render_flame(gfx::device& d);
  // Camera-facing drops, then the splash drops above the impact level, fading by age.
  void render_water_drop(gfx::device& d);
  // The jet as one point list of world positions, then its splash drops.
  void render_water_cannon(gfx::device& d);
  // The splash drops of kinds 5 and 6 as camera-facing quads of half size h.
  void draw_splash_drops(gfx::device& d, float h);
  template <class direction_fn>
  bool start(const char* emitter, direction_fn direction_of);
  // The flash light's range follows the intensity; off (and drawn once to take it down) at the end.
  void drive_flash(bool on);
  bool refused_logged_ = false;
};

// An owned sprinkle attached under `parent`; false (out null) when it cannot be made.
bool create_sprinkle(frame* parent, sprinkle*& out);
bool create_sprinkle_unattached(sprinkle*& out);
