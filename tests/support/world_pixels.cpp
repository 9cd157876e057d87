/*
 * Puts a device into known draw states, makes small 32-bit textures and reads single colours back.
 * A texture that cannot be made or locked is recorded as a test failure and returned as null, so
 * callers check the pointer. The two readers clamp, so a point outside the image yields an edge
 * pixel.
 */
#include "support/world_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"

void set_world_draw_states(gfx::device& d, bool lighting) {
  d.reset_states();
  g_app.set_default_render_states(true);
  // These follow the defaults so that they win over whatever those set.
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::lighting, lighting ? 1 : 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
}

gfx::texture_ptr make_white_texture(gfx::device& d) {
  gfx::texture_ptr t;
  const std::vector<std::uint32_t> white(16, 0xFFFFFFFF);
  EXPECT_EQ(d.create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
  if (!t) return nullptr;
  gfx::locked_rect lr;
  if (t->lock_rect(0, lr) != gfx::ok) {
    ADD_FAILURE() << "the white texture cannot be locked";
    return nullptr;
  }
  // Copied row by row because the pitch may exceed the 16 bytes of four texels.
  for (int y = 0; y < 4; ++y) std::memcpy(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch, &white[0], 16);
  t->unlock_rect(0);
  return t;
}

gfx::texture_ptr make_row_texture(gfx::device& d, const std::vector<std::uint32_t>& row) {
  gfx::texture_ptr t;
  EXPECT_EQ(d.create_texture(static_cast<int>(row.size()), 1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t),
            gfx::ok);
  if (!t) return nullptr;
  gfx::locked_rect lr;
  if (t->lock_rect(0, lr) != gfx::ok) {
    ADD_FAILURE() << "the row texture cannot be locked";
    return nullptr;
  }
  std::memcpy(lr.bits, row.data(), row.size() * 4);
  t->unlock_rect(0);
  return t;
}

std::uint32_t pixel_at_point(gfx::device& d, const vec3& p, const mat4& view_projection) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  d.read_back_buffer(px, w, h);
  if (px.empty()) return 0;
  const vec3 ndc = transform_coord(p, view_projection);
  // Pixel centres lie half a pixel in, hence the - 0.5: at a width of 640 an ndc.x of 0 gives
  // 319.5, rounded to 320, and -1 gives -0.5, rounded to -1 and clamped to 0.
  const int x = static_cast<int>(std::lround((ndc.x + 1) * 0.5f * static_cast<float>(w) - 0.5f));
  const int y = static_cast<int>(std::lround((1 - ndc.y) * 0.5f * static_cast<float>(h) - 0.5f));
  return px[static_cast<std::size_t>(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
}

std::uint32_t target_texel(const gfx::texture_ptr& t, float x, float y, int size) {
  gfx::locked_rect lr;
  if (!t || t->lock_rect(0, lr, nullptr, gfx::lock_flag::read_only) != gfx::ok) return 0xDEADBEEF;
  // Truncation picks the texel containing the point: at size 1024, x = 0 gives column 512, and x =
  // 1 gives 1024, clamped to 1023.
  const int col = std::clamp(static_cast<int>(0.5f * (x + 1) * static_cast<float>(size)), 0, size - 1);
  const int row = std::clamp(static_cast<int>(0.5f * (1 - y) * static_cast<float>(size)), 0, size - 1);
  const std::uint32_t c =
      reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.bits) + row * lr.pitch)[col];
  t->unlock_rect(0);
  return c;
}
