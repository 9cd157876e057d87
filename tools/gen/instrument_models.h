// The cockpit instruments: each one's dial, needles and calibration from one description, so the
// marks on a dial lie where the needle laws turn its needles for the values they stand for.
//
// Instrument axes: metres at scale 1, x right, y up; the face looks along -z, towards the pilot.
// A needle model points along +y at angle 0 (the laws roll it about z, counter-clockwise as seen
// for a positive angle), sticks out along -z when it is a lever (pitch tips it up for a positive
// angle), or lies along x when it turns about y.
#pragma once
#include <string>
#include <vector>

#include "xfile_writer.h"

namespace tool {

struct needle_spec {
  vec3 at;  // pivot in the instrument's axes
  double scale = 1;
  double min_value = 0, max_value = 1, min_angle = 0, max_angle = 1;
  mesh_builder model;
};

// The text box of a digital readout: centre in the instrument's x and y, size factor, colour.
struct readout_spec {
  double x = 0, y = 0, size = 0.35;
  int red = 130, green = 255, blue = 150, alpha = 255;
  bool bold = true;
};

struct instrument_spec {
  std::string name;  // the folder name, which also chooses the needle laws
  mesh_builder dial;
  std::vector<needle_spec> needles;
  bool readout = false;
  readout_spec block;
};

// Every instrument the panels use.
std::vector<instrument_spec> instrument_catalogue();
// The instrument.cfg text: the needle block, or the readout block.
std::string instrument_cfg(const instrument_spec& inst);

}  // namespace tool
