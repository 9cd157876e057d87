// A node that makes the model under it float: each frame it samples how deep the four bottom
// corners of its box lie under the water and the ground, and heaves, pitches and rolls like a
// buoyant box; out of the water it rests on the ground or falls. Its first child is the model;
// its own box, computed from that child before the first step, gives the hull size.
#pragma once
#include <array>

#include "scene_graph/frame.h"

class floater : public frame {
 public:
  floater();
  ~floater() override;

  void frame_move() override;

  // The parts of the step, in the order the step runs them.
  void sample_hull();
  void compute_dimensions();
  void fall();
  void rest_on_ground();
  void simulate();

  float rest_depth = 1;  // the origin's depth under the surface at rest
  float immersion = 1;   // equilibrium immersion, from compute_dimensions
  float max_depth = 6;   // limit of each point's immersion
  float pitch_damping = 5, heave_damping = 5, roll_damping = 5;
  bool dimensions_computed = false;
  bool use_mass = false;  // the mass is given; otherwise it follows from the box and rest depth
  bool on_ground = false, in_water = true;
  bool wet_front = false, ground_front = false, wet_back = false, ground_back = false;

  // Corners 0..3: (min x, min z), (max x, min z), (max x, max z), (min x, max z) at the origin's
  // height; front = 2, 3; back = 0, 1; right = 1, 2; left = 0, 3.
  std::array<vec3, 4> hull{};
  std::array<float, 4> hull_water{}, hull_ground{};
  std::array<vec3, 2> sides{};  // (min x, 0, 0) and (max x, 0, 0)
  std::array<float, 2> side_water{}, side_ground{};
  std::array<float, 6> point_immersion{};  // the corners, then the two sides, smoothed
  float mean_immersion = 0;                // smoothed
  float restoring = 0;                     // F
  float width = 1, length = 1;             // box extents along x and z, each at least 1
  float heave_velocity = 0, heave_acceleration = 0, pitch_rate = 0, roll_rate = 0;
  float mass = 1000;
  float stiffness = 1000, heave_factor = 1, pitch_inertia = 1000, roll_inertia = 1000;

 private:
  // Turns the local matrix about its own axes by the rates over dt; the position stays.
  void turn(float dt);
  void heave(float buoyancy, float dt);
  // After a step: a state that is no number goes back to the last whole pose, at rest.
  void keep_finite();

  mat4 settled_local_ = mat4::identity();  // the local matrix before the step, when it was whole
};

// An owned floater attached under `parent`; false (out null) when it cannot be made.
bool create_floater(frame* parent, floater*& out);
