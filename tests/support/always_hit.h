// A frame that every pick ray meets, one unit away: a cockpit part or instrument under any pointer.
#pragma once
#include "scene_graph/frame.h"

class always_hit : public frame {
 public:
  bool hit_ray(const vec3&, const vec3&, frame*& hit, float& distance) override {
    hit = this;
    distance = 1;
    return true;
  }
};
