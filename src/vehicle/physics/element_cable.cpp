// Cables and hooks: a rope, tow bar or mooring line from the element to a scene node or to an
// element of another vehicle, which feels the opposite pull for the next 200 ms.
#include "vehicle/physics/element.h"
#include "vehicle/physics/element_laws.h"
#include "vehicle/physics/physics_world.h"

using element_laws::clamp_between;

void element::step_cable(physics_world& w, float dt) {
  vec3 end, end_velocity;
  if (attached_frame) {
    end = w.frame_position(*attached_frame);
    end_velocity = w.frame_velocity(*attached_frame);
  } else if (attached_element) {
    end = attached_element->position;
    end_velocity = attached_element->velocity;
  } else {
    return;
  }

  const vec3 d = end - position;
  cable_length = length(d);
  const vec3 u = normalize(d);
  const float closing = dot(u, velocity - end_velocity);
  const float k = cable_stiffness;
  const float stretch = cable_length - cable_rest_length;
  float pull = 0;
  if (cable_rigid) {
    pull = clamp_between(k * stretch - cable_damping * closing, -cable_max_force, cable_max_force);
  } else if (stretch > 0) {  // a slack rope gives no force
    if (cable_pay_out) {
      cable_rest_length += 0.1f * stretch;
      pull = cable_max_force;
    } else {
      pull = std::max(k * stretch - cable_damping * closing, 0.0f);
      if (pull > cable_max_force && cable_slips) cable_rest_length += dt * (pull - cable_max_force) / std::max(k, 1.0f);
      pull = std::min(pull, cable_max_force);
    }
  }
  force += pull * u;

  if (!attached_frame && attached_element) {
    attached_element->external_force = -force;
    attached_element->external_until = w.clock_ms() + 200;
  }
}
