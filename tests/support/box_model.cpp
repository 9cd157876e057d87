/*
 * Builds the text of a .x mesh by collecting vertices, normals and triangle indices in separate
 * strings and joining them at the end. Corners are written face by face, so face q owns indices 4q
 * to 4q + 3, and the triangles, normals and material list all rely on that order and on the same
 * triangle count.
 */
#include "support/box_model.h"

#include <cstdio>

std::string box_x(const box_model& box) {
  // Each face by its outward normal and two axes along it; corner k lies at the centre plus
  // (normal + su u + sv v) times the half sizes, and 0, 1, 2, 3 turn clockwise seen from outside.
  struct face {
    float n[3], u[3], v[3];
  };
  const face faces[6] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                         {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                         {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
  const float low[3] = {box.low.x, box.low.y, box.low.z}, high[3] = {box.high.x, box.high.y, box.high.z};
  std::string vertices, normals, indices;
  char line[160];
  int n = 0;
  for (const face& f : faces)
    for (int k = 0; k < 4; ++k) {
      const float su = (k == 0 || k == 1) ? -1.0f : 1.0f, sv = (k == 0 || k == 3) ? -1.0f : 1.0f;
      float p[3];
      for (int a = 0; a < 3; ++a) {
        // On each axis one of n, u and v is nonzero, so the sum is -1 or 1 and p lands on a side:
        // low 2 and high 6 give centre 4, half 2, hence 2 or 6.
        const float centre = (low[a] + high[a]) / 2, half = (high[a] - low[a]) / 2;
        p[a] = centre + half * (f.n[a] + su * f.u[a] + sv * f.v[a]);
      }
      std::snprintf(line, sizeof line, " %f;%f;%f;%s\n", p[0], p[1], p[2], n == 23 ? ";" : ",");
      vertices += line;
      std::snprintf(line, sizeof line, " %f;%f;%f;%s\n", f.n[0], f.n[1], f.n[2], n == 23 ? ";" : ",");
      normals += line;
      ++n;
    }
  const bool clockwise = box.winding != box_winding::counterclockwise;
  const bool counterclockwise = box.winding != box_winding::clockwise;
  // Must equal the number of triangle() calls below, because the last one is recognised by this
  // count and closes the list with a second semicolon.
  const int triangles = (clockwise && counterclockwise) ? 24 : 12;
  int written = 0;
  auto triangle = [&](int a, int b, int c) {
    ++written;
    std::snprintf(line, sizeof line, " 3;%d,%d,%d;%s\n", a, b, c, written == triangles ? ";" : ",");
    indices += line;
  };
  for (int q = 0; q < 6; ++q) {
    // Face 1 starts at corner 4: clockwise it gives 4,5,6 and 4,6,7, the other way 4,6,5 and
    // 4,7,6.
    const int a = 4 * q;
    if (clockwise) {
      triangle(a, a + 1, a + 2);
      triangle(a, a + 2, a + 3);
    }
    if (counterclockwise) {
      triangle(a, a + 2, a + 1);
      triangle(a, a + 3, a + 2);
    }
  }
  const std::string count = " " + std::to_string(triangles) + ";\n";
  std::string s = "xof 0303txt 0032\nMesh Box {\n 24;\n" + vertices + count + indices;
  // Normals were added in step with the vertices, so the same indices serve for both.
  if (box.normals) s += " MeshNormals {\n 24;\n" + normals + count + indices + " }\n";
  s += " MeshMaterialList {\n 1;\n" + count;
  for (int i = 0; i < triangles; ++i) s += i == triangles - 1 ? " 0;;\n" : " 0,\n";
  std::snprintf(line, sizeof line, " Material { %f;%f;%f;1.0;; %f; 0;0;0;; %f;%f;%f;; }\n", box.diffuse.x,
                box.diffuse.y, box.diffuse.z, box.power, box.emissive.x, box.emissive.y, box.emissive.z);
  return s + line + " }\n}\n";
}
