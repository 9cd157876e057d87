// The device calls of the scene graph, in one place: transforms, lighting switches, fog and the
// fixed-function lights. Every call does nothing while no device exists (headless start-up,
// tests without a device).
#pragma once
#include <cstdint>

#include "platform/math.h"

// A fixed-function light as the device takes it.
struct light_record {
  enum kind_t : int { point = 1, spot = 2, directional = 3 };
  int kind = point;
  color_value diffuse{0.8f, 0.8f, 0.8f, 1.0f};
  color_value specular{0.5f, 0.5f, 0.5f, 1.0f};
  color_value ambient{0.5f, 0.5f, 0.5f, 1.0f};
  vec3 position{0, 0, 0};
  vec3 direction{0, 0, 0};
  float range = 1000.0f;
  float falloff = 0.0f;
  float attenuation0 = 1.0f;
  float attenuation1 = 0.01f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

namespace render_device {

bool available();
void set_world(const mat4& m);
void set_view(const mat4& m);
void set_projection(const mat4& m);
void set_lighting(bool on);
void set_fog_density(float density);
void set_light(int index, const light_record& light);
void enable_light(int index, bool on);
// The world transform last given through set_world (identity at start).
const mat4& current_world();
// Lines in position-and-colour vertices with the overlay material and no texture, under the
// current world transform.
void draw_line_strip(const vec3* points, int count, std::uint32_t argb);
void draw_line_list(const vec3* points, int count, std::uint32_t argb);
// The device's current viewport; false (out untouched) without a device.
bool get_viewport(viewport& out);

}  // namespace render_device
