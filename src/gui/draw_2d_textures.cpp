// Pictures in the overlay: textures made from the program's resources (with five ways of
// deriving transparency), reloaded from files, and drawn as textured rectangles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "platform/gfx/image.h"
#include "platform/resources.h"


// Makes textures from encoded pictures and draws them as two triangles each. load_resource_texture
// finds the bytes, has them decoded into a texture and, for modes 2 to 4, locks it and passes it
// row by row to the alpha step. The drawing methods differ in how they work out corners and
// texture coordinates; they all end in submit_textured, some by way of draw_texture_uv.
// load_text_resource stands apart and just copies bytes.
void derive_alpha(std::uint8_t* bgra, std::size_t texels, int mode) {
  for (std::size_t i = 0; i < texels; ++i, bgra += 4) {
    // Runs from 0 to 765 and must be taken before mode 2 overwrites the colours with white.
    const int s = bgra[0] + bgra[1] + bgra[2];
    int a = 0;
    switch (mode) {
      case 2:
        a = s / 3;
        bgra[0] = bgra[1] = bgra[2] = 255;
        break;
      // Black becomes fully transparent, and a sum of 128 or more is already opaque.
      case 3: a = std::min(2 * s, 255); break;
      // Opaque up to a sum of 510, then fading: white gives 510 - 382 = 128, about half.
      case 4: a = std::min(510 - s / 2, 255); break;
      default: continue;
    }
    bgra[3] = static_cast<std::uint8_t>(a);
  }
}

bool draw_2d::load_resource_texture(int id, gfx::texture_ptr& slot, int mode) {
  // Dropped first, so a failed load cannot leave the previous picture in the slot.
  slot.reset();
  if (!g_app.device) return false;
  // Bitmaps first, then raw pictures and data blocks (JPEG, DDS).
  std::span<const std::uint8_t> bytes;
  for (const char* kind : {"bitmap", "picture", "rcdata"}) {
    // Stops as soon as an earlier kind has given bytes.
    if (!resource || !bytes.empty()) break;
    char name[32];
    std::snprintf(name, sizeof name, "%s/%d", kind, id);
    bytes = resource(name);
  }
  if (bytes.empty()) {
    g_app.log_message("No picture resource %d", id);
    return false;
  }
  gfx::texture_load_options opt;
  // One level only, because the alpha step below changes level 0 alone.
  opt.mip_levels = 1;
  opt.memory_pool = gfx::pool::managed;
  // Mode 1 is all or nothing: opaque black is the key colour, and the format has a single alpha
  // bit.
  if (mode == 1) {
    opt.fmt = gfx::format::a1r5g5b5;
    opt.color_key = 0xFF000000;
  } else if (mode >= 2) {
    opt.fmt = gfx::format::a8r8g8b8;
  }
  gfx::result r = gfx::create_texture_from_memory(*g_app.device, bytes, opt, slot);
  if (r != gfx::ok) slot.reset();
  if (!slot) {
    g_app.log_message("Picture resource %d could not be made into a texture", id);
    return false;
  }
  if (mode < 2) return true;
  // derive_alpha steps four bytes per texel and would misread another format.
  if (slot->fmt() != gfx::format::a8r8g8b8) return false;
  // Higher modes keep the alpha the picture came with.
  if (mode > 4) return true;
  gfx::locked_rect lr;
  if (slot->lock_rect(0, lr) != gfx::ok) {
    g_app.log_message("Picture resource %d: its texture could not be locked", id);
    return false;
  }
  const int w = slot->width(), h = slot->height();
  // Goes by rows because the pitch may be larger than four bytes times the width.
  for (int y = 0; y < h; ++y)
    derive_alpha(static_cast<std::uint8_t*>(lr.bits) + static_cast<std::size_t>(y) * lr.pitch,
                 static_cast<std::size_t>(w), mode);
  slot->unlock_rect(0);
  return true;
}

bool draw_2d::reload_texture(const char* path, gfx::texture_ptr& slot) {
  slot.reset();
  if (!path) return false;
  g_app.load_texture_file(path, slot);
  return slot != nullptr;
}

bool load_text_resource(int id, char* destination, std::size_t capacity) {
  char name[32];
  std::snprintf(name, sizeof name, "text/%d", id);
  // Reads the platform's resources directly, so a source put into draw_2d::resource has no effect
  // here.
  auto bytes = platform::find_resource(name);
  if (bytes.empty() || !destination) return false;
  // The terminating zero needs a byte: 255 bytes fit a buffer of 256, but 256 do not.
  if (bytes.size() + 1 > capacity) {
    g_app.log_message("Text resource %d does not fit its buffer", id);
    return false;
  }
  std::memcpy(destination, bytes.data(), bytes.size());
  destination[bytes.size()] = 0;
  return true;
}

void draw_2d::submit_textured(const textured_vertex* v, const gfx::texture_ptr& tex) {
  gfx::device* d = g_app.device.get();
  if (!d) return;
  d->set_texture(0, tex);
  d->set_fvf(textured_fvf);
  d->draw_primitive_from_memory(gfx::primitive::triangle_list, 2, v, sizeof(textured_vertex));
  // Unbinds the texture so that untextured shapes drawn next do not pick it up.
  d->set_texture(0, nullptr);
}

void draw_2d::draw_texture_uv(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2,
                              std::uint32_t c, const gfx::texture_ptr& tex) {
  const textured_vertex v[6] = {{x1, y1, 0, c, u1, v1}, {x2, y1, 0, c, u2, v1}, {x2, y2, 0, c, u2, v2},
                                {x2, y2, 0, c, u2, v2}, {x1, y2, 0, c, u1, v2}, {x1, y1, 0, c, u1, v1}};
  submit_textured(v, tex);
}

void draw_2d::draw_texture(float x1, float y1, float x2, float y2, std::uint32_t c, const gfx::texture_ptr& tex) {
  draw_texture_uv(x1, y1, x2, y2, 0, 1, 1, 0, c, tex);
}

// Draws the part (px, py) of a picture that would fill the box (bx, by). With a box from 0 to 2
// across, a part from 0.5 to 1 gets u 0.25 to 0.5. The box must have width and height, since both
// are divisors.
void draw_2d::draw_texture_part(float bx1, float by1, float bx2, float by2, float px1, float py1, float px2,
                                float py2, std::uint32_t c, const gfx::texture_ptr& tex) {
  gfx::device* d = g_app.device.get();
  if (!d) return;
  auto u = [&](float x) { return (x - bx1) / (bx2 - bx1); };
  auto w = [&](float y) { return (y - by1) / (by2 - by1); };
  // Clamping keeps filtering at the border from blending in the opposite edge. Wrap is set
  // afterwards whatever was set before.
  d->set_sampler_state(0, gfx::ss::address_u, gfx::texaddress::clamp);
  d->set_sampler_state(0, gfx::ss::address_v, gfx::texaddress::clamp);
  draw_texture_uv(px1, py1, px2, py2, u(px1), 1 - w(py1), u(px2), 1 - w(py2), c, tex);
  d->set_sampler_state(0, gfx::ss::address_u, gfx::texaddress::wrap);
  d->set_sampler_state(0, gfx::ss::address_v, gfx::texaddress::wrap);
}

// Cuts the rectangle and the texture by the same fractions, so the picture is cropped and not
// squeezed: from x -1 to 1, fractions 0 to 0.25 draw -1 to -0.5 with u 0 to 0.25.
void draw_2d::draw_texture_fraction(float x1, float y1, float x2, float y2, float f1, float g1, float f2, float g2,
                                    std::uint32_t c, const gfx::texture_ptr& tex) {
  draw_texture_uv(x1 + (x2 - x1) * f1, y1 + (y2 - y1) * g1, x1 + (x2 - x1) * f2, y1 + (y2 - y1) * g2, f1, 1 - g1, f2,
                  1 - g2, c, tex);
}

void draw_2d::draw_texture_rotated(float x, float y, float r, float angle, std::uint32_t c,
                                   const gfx::texture_ptr& tex) {
  const float quarter = 0.7853982f;
  const float uv[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
  textured_vertex p[4];
  for (int i = 0; i < 4; ++i) {
    // The corners lie at 45, 135, 225 and 315 degrees past the angle, so r is half the diagonal:
    // at angle 0 and r 1 the right side is at x + 0.707.
    const float t = angle + quarter * static_cast<float>(2 * i + 1);
    p[i] = {x + r * std::cos(t), y + overlay_shapes::aspect * r * std::sin(t), 0, c, uv[i][0], uv[i][1]};
  }
  const textured_vertex v[6] = {p[0], p[1], p[2], p[2], p[3], p[0]};
  submit_textured(v, tex);
}

void draw_2d::draw_texture_rotated_rect(float x, float y, float hw, float hh, float a, std::uint32_t c,
                                        const gfx::texture_ptr& tex) {
  // (ux, uy) runs from the centre to the middle of one side and (vx, vy) to the middle of the
  // next; corners are their sums and differences. Aspect is applied after turning, so the shape
  // keeps its proportions at any angle.
  const float ux = hw * std::cos(a), uy = overlay_shapes::aspect * hw * std::sin(a);
  const float vx = -hh * std::sin(a), vy = overlay_shapes::aspect * hh * std::cos(a);
  // At angle 0 this is the upper right corner with v 1, so v grows with y here, the reverse of
  // draw_texture_rotated.
  const textured_vertex pp = {x + ux + vx, y + uy + vy, 0, c, 1, 1};
  const textured_vertex pm = {x + ux - vx, y + uy - vy, 0, c, 1, 0};
  const textured_vertex mm = {x - ux - vx, y - uy - vy, 0, c, 0, 0};
  const textured_vertex mp = {x - ux + vx, y - uy + vy, 0, c, 0, 1};
  const textured_vertex v[6] = {pp, pm, mm, pp, mm, mp};
  submit_textured(v, tex);
}
