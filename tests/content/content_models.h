// Models and pictures of the runtime folder read through the program's own readers, with the
// measures the content tests take of them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "content/content_files.h"
#include "platform/gfx/dds.h"
#include "platform/gfx/mesh_data.h"
#include "platform/gfx/mesh_io.h"

namespace content_test {

// A .x model of the runtime folder through the program's mesh reader; a failure is reported.
inline bool load_model(const std::string& relative, gfx::mesh_data& m) {
  std::string error;
  bool ok = gfx::load_mesh_file(runtime_path(relative), m, error);
  EXPECT_TRUE(ok) << relative << ": " << error;
  if (ok) {
    EXPECT_GT(m.face_count(), 0u) << relative;
  }
  return ok && m.face_count() > 0;
}

struct box3 {
  vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  float size(int axis) const { return axis == 0 ? hi.x - lo.x : axis == 1 ? hi.y - lo.y : hi.z - lo.z; }
};

inline box3 box_of(const gfx::mesh_data& m) {
  box3 b;
  for (std::uint32_t v = 0; v < m.vertex_count(); ++v) {
    vec3 p = m.position(v);
    b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
    b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
  }
  return b;
}

// Faces whose winding disagrees with their vertex normals: the renderer culls them from the
// side they were made to be seen from. Front faces wind clockwise seen from outside.
inline int faces_turned_inwards(const gfx::mesh_data& m) {
  int inward = 0;
  const auto& ix = m.indices();
  for (std::size_t f = 0; f + 2 < ix.size(); f += 3) {
    vec3 a = m.position(ix[f]), b = m.position(ix[f + 1]), c = m.position(ix[f + 2]);
    vec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    vec3 s{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      vec3 vn = m.read3(ix[f + std::size_t(k)], gfx::vertex_usage::normal);
      s = {s.x + vn.x, s.y + vn.y, s.z + vn.z};
    }
    if (n.x * s.x + n.y * s.y + n.z * s.z <= 0) ++inward;
  }
  return inward;
}

// Texel (x, y) of level 0 of an A8R8G8B8 picture as 0xAARRGGBB.
inline std::uint32_t texel(const gfx::dds_image& img, int x, int y) {
  const std::uint8_t* p = &img.faces[0][(std::size_t(y) * img.width + x) * 4];
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline int alpha_of(std::uint32_t c) { return int(c >> 24); }

}  // namespace content_test
