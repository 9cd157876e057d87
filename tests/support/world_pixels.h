// Drawing tests of world objects on the GL device: the program's draw states, a plain white
// texture to draw with, and the back-buffer pixel a world point lands on.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/math.h"

// The device's power-on states, then the program's defaults with a colour and alpha blended by
// the source alpha, without depth test or fog; lighting as asked.
void set_world_draw_states(gfx::device& d, bool lighting);
// A 4 x 4 opaque white texture; null (a fatal test failure) when it cannot be made.
gfx::texture_ptr make_white_texture(gfx::device& d);
// A texture one texel high holding the row; null (a test failure) when it cannot be made.
gfx::texture_ptr make_row_texture(gfx::device& d, const std::vector<std::uint32_t>& row);
// The back-buffer pixel (top row first) on which the world point lands, clamped to the buffer.
std::uint32_t pixel_at_point(gfx::device& d, const vec3& p, const mat4& view_projection);
// The texel of a square render target `size` texels across at a point of its clip space (x right,
// y up); 0xDEADBEEF, a colour no test expects, when the target cannot be read.
std::uint32_t target_texel(const gfx::texture_ptr& t, float x, float y, int size = 1024);
