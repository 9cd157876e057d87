// Fixed-function light and material records, laid out and numbered as the device's state
// blocks are (light types 1 point, 2 spot, 3 directional).
#pragma once
#include "platform/math.h"

namespace gfx {

enum class light_type : std::uint32_t { point = 1, spot = 2, directional = 3 };

struct light {
  light_type type = light_type::point;
  color_value diffuse{0, 0, 0, 0};
  color_value specular{0, 0, 0, 0};
  color_value ambient{0, 0, 0, 0};
  vec3 position{0, 0, 0};
  vec3 direction{0, 0, 0};
  float range = 0;
  float falloff = 0;
  float attenuation0 = 0;
  float attenuation1 = 0;
  float attenuation2 = 0;
  float theta = 0;
  float phi = 0;
};
static_assert(sizeof(light) == 104);

struct material {
  color_value diffuse{0, 0, 0, 0};
  color_value ambient{0, 0, 0, 0};
  color_value specular{0, 0, 0, 0};
  color_value emissive{0, 0, 0, 0};
  float power = 0;
};
static_assert(sizeof(material) == 68);

}  // namespace gfx
