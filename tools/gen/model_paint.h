// A plain material for the generated models: a colour, optionally glowing by itself.
#pragma once
#include "xfile_writer.h"

namespace tool {

inline x_material paint(double r, double g, double b, double emissive = 0, double power = 20) {
  x_material m;
  m.r = r;
  m.g = g;
  m.b = b;
  m.er = emissive * r;
  m.eg = emissive * g;
  m.eb = emissive * b;
  m.power = power;
  return m;
}

}  // namespace tool
