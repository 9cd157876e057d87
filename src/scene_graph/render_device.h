// The device calls of the scene graph, in one place: transforms, lighting switches, fog and the
// fixed-function lights. Every call does nothing while no device exists (headless start-up,
// tests without a device).
#pragma once
#include <cstdint>

#include "platform/gfx/light.h"
#include "platform/math.h"

namespace render_device {

bool available();
void set_world(const mat4& m);
void set_view(const mat4& m);
void set_projection(const mat4& m);
void set_lighting(bool on);
void set_fog_density(float density);
void set_light(int index, const gfx::light& light);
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
