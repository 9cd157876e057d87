// A node that drives one fixed-function point light of the device, switched on only while it is
// near enough to the camera under a distance limit that adapts to the device's light count.
#pragma once
#include <cstdint>

#include "scene_graph/frame.h"
#include "platform/gfx/result.h"
#include "scene_graph/render_device.h"

class light : public frame {
 public:
  static constexpr int index_count = 1024;

  light();
  ~light() override;

  void release_children() override;
  void render() override;
  void update_world() override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;

  void set_color(float r, float g, float b);
  void set_diffuse(float r, float g, float b);
  void set_specular(float r, float g, float b);
  void set_ambient(float r, float g, float b);
  // A range of 0 or less (or not finite) is refused: it would light without end.
  void set_range(float range);
  void set_forced(bool on);

  float ambient_factor = 0.5f;
  float diffuse_factor = 0.8f;
  float specular_factor = 0.5f;
  gfx::light device_light;
  // The device light this node drives; -1 when all indices were taken or after a release (the
  // node takes a free one again when it is placed or drawn).
  std::int32_t index = -1;

 private:
  bool take_index();
  bool forced_ = false;
};

// Shared by all lights.
struct light_tables {
  bool used[light::index_count] = {};
  bool forced[light::index_count] = {};
  float distance_limit = 5000.0f;  // kept within 1000 .. 5000
  int lit_count = 0;               // lights switched on since the last adaptation
  int adapted_frame = 0;           // frame count of the last adaptation
};
extern light_tables g_light_tables;

// The lowest free index, marked taken; -1 when all are taken.
int alloc_light_index();
void free_light_index(int index);

// An owned light; gfx::ok, or gfx::fail (out null) when the allocation fails.
gfx::result new_light(light*& out);
gfx::result create_light(frame* parent, light*& out);
