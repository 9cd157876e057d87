// What the vehicle, figure and animal generators share: a content folder that writes its files
// whole, the "value [key]" text of the configuration files, and the shapes that recur on
// vehicles (wheels, propellers, rotor discs, wings, tubes).
#pragma once
#include <string>
#include <vector>

#include "xfile_writer.h"

namespace tool {

constexpr double kit_pi = 3.14159265358979323846;

x_material colour(double r, double g, double b, double a = 1.0);
// A material that lights itself (lamps, flames): its emissive colour is its colour.
x_material glow(double r, double g, double b, double a = 1.0);

// A folder of the runtime tree; every file is written whole, and a failure is remembered.
class content_folder {
 public:
  content_folder(const std::string& root, const std::string& relative);
  void text(const std::string& file, const std::string& content);
  void model(const std::string& file, const x_model& m);
  void mesh(const std::string& file, const mesh_builder& m, const std::string& frame);
  const std::string& path() const { return path_; }
  // 0 when every file was written, else the process exit code after a message.
  int result() const;

 private:
  std::string path_;
  std::vector<std::string> failed_;
};

// Numbers as the configuration files take them: up to six significant digits, no trailing zeros.
std::string cfg_number(double v);

// The "value<tab>[key]" lines of vehicle.cfg, elements.cfg, parts.cfg, lights.cfg and the like.
class cfg_text {
 public:
  cfg_text& set(const std::string& key, double value);
  cfg_text& set(const std::string& key, const std::string& word);
  cfg_text& blank();  // an empty line between groups
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// lights.cfg: each lamp's type (the words that choose its colour and kind), place and size.
struct lamp {
  const char* type;
  vec3 at;
  double size;
};
std::string lights_cfg(const std::vector<lamp>& lamps);

// stores.cfg: the weapon folder of each station and where it hangs.
struct station {
  const char* weapon;
  vec3 at;
};
std::string stores_cfg(const std::vector<station>& stations);

// A tube from a to b with flat ends.
void add_tube(mesh_builder& m, vec3 a, vec3 b, double radius, int segments, int material);
// A wheel about `axle` (unit) through `centre`: a rounded tyre and a hub on both faces.
void add_wheel(mesh_builder& m, vec3 centre, vec3 axle, double radius, double width, int tyre, int hub);
// A spoked steering or helm wheel of radius r in the x-y plane about the z axis.
void add_helm_wheel(mesh_builder& m, double r, int material);
// Propeller or rotor blades round the z axis through the origin, in the x-y plane (a rotor laid
// flat is turned by the caller): `count` blades of `radius`, root chord `chord`, pitched by `pitch`.
void add_blades(mesh_builder& m, int count, double radius, double chord, double pitch, int material);
void add_blades(mesh_builder& m, int count, double radius, double chord, double pitch, const x_material& material);
// A box in a material of its own.
void add_box(mesh_builder& m, vec3 lo, vec3 hi, const x_material& material);
// A thin disc in the x-y plane about the z axis, seen from both sides: the blur of a fast rotor.
void add_disc(mesh_builder& m, double radius, int material);
// A wing panel from the root section to the tip section: leading-edge points, chords and a
// thickness as a share of the chord; the chord runs along -z from the leading edge, the thickness
// along `across` (up for a wing, sideways for a fin or rudder).
void add_wing(mesh_builder& m, vec3 root_le, double root_chord, vec3 tip_le, double tip_chord, double thickness,
              int material, vec3 across = {0, 1, 0});
// A body of revolution along z: (z, radius) stations from tail to nose, centre height y, optional
// squash of the sections (width, height factors).
void add_body(mesh_builder& m, const std::vector<std::array<double, 2>>& stations, double y, int segments,
              int material, double width = 1, double height = 1);

}  // namespace tool
