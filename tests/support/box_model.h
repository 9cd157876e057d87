// A box model in .x text for drawing tests, which work out pixels and grid cells from its corners.
#pragma once
#include <string>

#include "platform/math.h"

// Which faces of the box's triangles face outwards.
enum class box_winding {
  clockwise,         // turning clockwise seen from outside: Direct3D's front faces
  counterclockwise,  // the other way round
  both,              // each triangle in both windings, so that no cull mode hides a face
};

struct box_model {
  vec3 low{-1, -1, -1}, high{1, 1, 1};  // opposite corners, axis-aligned
  box_winding winding = box_winding::clockwise;
  bool normals = false;  // each face's outward normal on its corners
  // The one material: diffuse (and so ambient) colour, opaque; specular power; emission.
  vec3 diffuse{1, 1, 1};
  float power = 0;
  vec3 emissive{0, 0, 0};
};

// The box as a .x text file: four corners of its own for each face, two triangles a face (four
// when both windings).
std::string box_x(const box_model& box);
