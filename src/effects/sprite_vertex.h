// The vertex of the effects' sprites: smoke quads, flame mesh, trail ribbon, wake strips.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gfx/device.h"

struct sprite_vertex {
  float x = 0, y = 0, z = 0;
  std::uint32_t color = 0xFFFFFFFF;  // ARGB
  float u = 0, v = 0;
  static constexpr std::uint32_t format = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;
};
static_assert(sizeof(sprite_vertex) == 24);
static_assert(offsetof(sprite_vertex, color) == 12 && offsetof(sprite_vertex, u) == 16);
