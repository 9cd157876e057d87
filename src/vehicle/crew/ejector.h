// The ejected pilot (frame type 16): a node of the effects group that carries the pilot's skinned
// figure and flies by a small element tree of its own, a drag element as the parachute canopy.
// The canopy opens while the pilot falls (held small at high speed), the landing animation runs
// once the tree touches ground or water; the node keeps stepping until its vehicle deletes it.
#pragma once
#include <string>

#include "platform/math.h"
#include "scene_graph/frame.h"

class CSkinnedMesh;
class element;

class ejector : public frame {
 public:
  static constexpr int pair_count = 12;

  ejector();
  ~ejector() override;

  // Detached from the parent, the children released, the element tree deleted.
  void release_children() override;
  // The canopy, the figure's animation and the element tree's step, then the children.
  void frame_move() override;
  // The (index, period) pairs of "stand", "left" and "stop"; false without a figure or sets.
  bool find_animation_sets();
  // The figure of pilots\<name>\pilot.x (logged when missing), the element tree, and the start
  // from the world matrix with the velocity. The node goes into the effects group.
  bool launch(const std::string& pilot_name, const mat4& world_matrix, const vec3& start_velocity);

  bool landed = false;
  bool finished = false;
  float canopy_area = 35;
  float mass = 100;
  float anim_time = 0;
  float anim_sets[pair_count][2] = {};
  CSkinnedMesh* figure = nullptr;  // a child of the node
  element* root = nullptr;         // owned
  element* canopy = nullptr;       // a child of root

 private:
  void delete_tree();
};
