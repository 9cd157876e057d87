// A person about 1.9 m tall for the pilot, crew and ejected-pilot models: eleven bone frames
// (hips, spine, head, upper and lower arms and legs) under a root frame, built standing with the
// arms down, the hip joint at the origin and the face towards +z. The figure is written either
// skinned (one mesh on the root frame, each vertex following its bone) or as rigid parts (a mesh
// in each bone frame) for key-framed models. Poses turn the bones and shift the hips.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "xfile_writer.h"

namespace tool {

struct figure_style {
  x_material skin, top, legs, feet, head;  // head: helmet or hair, over the top of the head
};

// Turns per bone as (pitch about x, yaw about y, roll about z) in radians, as the program's
// yaw-pitch-roll turns; bones not named stay as built. `shift` moves the hips.
struct figure_pose {
  std::map<std::string, vec3> turns;
  vec3 shift{0, 0, 0};
  figure_pose& turn(const std::string& bone, double pitch, double yaw = 0, double roll = 0);
};

// The pose a share f (0..1) of the way from a to b.
figure_pose mix(const figure_pose& a, const figure_pose& b, double f);

const std::vector<std::string>& figure_bones();

// Adds the figure as a top-level frame named `root` ("figure" when empty); bone frames are the
// bone names with `prefix` in front.
x_frame& add_figure(x_model& model, const figure_style& style, bool skinned, const std::string& root = "figure",
                    const std::string& prefix = "");

// Turns the bone frames of a rigid figure (added with `skinned` false) into the pose, for a
// model that shows one pose without animation.
void set_pose(x_frame& top, const figure_pose& pose, const std::string& prefix = "");

// Keys every bone (and the hips' position) of the set at `time` for the pose.
void key_pose(x_animation_set& set, std::uint32_t time, const figure_pose& pose, const std::string& prefix = "");

// A set sampled from a pose function over its period: `keys` + 1 keys from f = 0 to 1, the ticks
// spread over `period_ticks`.
void key_motion(x_animation_set& set, std::uint32_t first_tick, std::uint32_t period_ticks, int keys,
                const std::function<figure_pose(double)>& pose_at, const std::string& prefix = "");

}  // namespace tool
