// A wake: the foam a hull leaves on the water, a strip of at most 25 cross-sections rebuilt every
// frame in world coordinates. The head row follows the emitter; after every row spacing travelled
// the rows move back one place and the frozen rows drift with the current, spread and fade. The
// stern kind is one widening strip; the bow kind two diverging arms.
#pragma once
#include <array>
#include <cstdint>

#include "effects/sprite_vertex.h"
#include "platform/gfx/resource.h"
#include "scene_graph/frame.h"

struct wake_row {
  float spread_x = 0, spread_z = 0;  // sideways velocity of the row's edges, m/s
  float opacity = 0;                 // about 0 .. ln(1 + speed); drawn clamped to 1
};

class wake : public frame {
 public:
  static constexpr int max_rows = 25;

  wake();
  ~wake() override;

  // The buffers of the kind (stern: one strip, else two arms) and its texture (cached, alpha from
  // brightness); false when a buffer cannot be made, and the wake then does nothing.
  bool setup(bool stern_kind);
  // The per-frame rebuild. Time from the world context's simulated frame time.
  void update();

  void frame_move() override;
  void render() override;
  void shift_origin() override;
  void release_children() override;

  // Vertices a row uses: 2 for the stern kind, 4 for the bow kind.
  int row_vertices() const { return stern ? 2 : 4; }
  // The live vertices as the buffer holds them (empty without buffers).
  const sprite_vertex* vertex_data() const;

  vec3 emit_point{0, 0, 0};
  vec3 tail_point{0, 0, 0};
  vec3 drift{0, 0, 0};  // extra drift of the rows, m/s (x and z)
  bool stern = false;
  bool emitting = true;
  float speed = 0;
  float heading = 0;
  float lift = 0;  // height of the strip above the water
  std::int32_t vertex_count = 0;
  std::int32_t row_count = 1;
  float inner_factor = 0.25f;
  float half_width = 0;
  float strength = 1;
  float row_spacing = 0;  // must be positive before the first update
  float emit_offset = 0;
  float texture_distance = 0;  // in row spacings, kept below 25
  float next_row_distance = 1;
  std::array<wake_row, max_rows> rows{};
  gfx::texture_ptr texture;
  gfx::vertex_buffer_ptr vertex_buffer;
  gfx::index_buffer_ptr index_buffer;

 private:
  bool spacing_refused_ = false;  // a spacing that is not positive was logged once
};

// x limited to [-1, 1].
inline float clamp_unit(float x) { return x < -1 ? -1 : (x > 1 ? 1 : x); }

// An owned wake attached under `parent`; false (out null) when it cannot be made.
bool create_wake(frame* parent, wake*& out);
bool create_wake_unattached(wake*& out);
