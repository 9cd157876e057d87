// Reading back what was set on an effect, by parameter name: tests compare the values a draw
// left with those the test computes. A missing parameter reads as -1 (or null).
#pragma once
#include <string>

#include "platform/gfx/effect.h"
#include "platform/math.h"

inline vec4 effect_vector(gfx::effect& e, const char* name) {
  vec4 v{-1, -1, -1, -1};
  e.get_vector(e.parameter_by_name(name), v);
  return v;
}

inline float effect_float(gfx::effect& e, const char* name) {
  float v = -1;
  e.get_float(e.parameter_by_name(name), v);
  return v;
}

inline gfx::texture* effect_texture(gfx::effect& e, const char* name) {
  gfx::texture_ptr t;
  e.get_texture(e.parameter_by_name(name), t);
  return t.get();
}

inline std::string effect_technique(gfx::effect& e) { return std::string(e.technique_name(e.current_technique())); }
