// Moorings, tow cable and hook: the docking word's mooring lines with their anchor markers, the
// bow anchor, the tow cable taking another vehicle's hook, and the releases and the dock and hook
// key that let go of them.
#include <algorithm>
#include <cmath>

#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int check_scene_sound = 5;
constexpr int hook_sound_slot = 8;
constexpr std::int32_t dock_bits = 15, hook_bits = 240, bow_anchor_bit = 256;
constexpr float object_reach = 50;  // an anchor line catches an object nearer than this

// Each line leaves the vehicle outward along right x dx + forward x dz of the root frame.
constexpr float line_dx[vehicle::mooring_points] = {-1.5f, 1.5f, -1.5f, 1.5f, -1.5f, 1.5f, -1.5f,
                                                    1.5f,  0,    0,     -1,    1,    -1,    1};
constexpr float line_dz[vehicle::mooring_points] = {1.5f, 1.5f, -1.5f, -1.5f, -1.5f, -1.5f, 1.5f,
                                                    1.5f, 1.5f, -1.5f, 1.5f,  1.5f,  -1.5f, -1.5f};

void check_sound() { g_scene_proxie.play_scene_sound(check_scene_sound, 0); }

void say(const char* text) { g_scene_proxie.status_text = text; }

// A cable lets go of whatever it holds.
void clear_attachments(element* cable) {
  if (!cable) return;
  cable->attached_frame = nullptr;
  cable->attached_element = nullptr;
}

// A carried mesh object goes with the release; the scene drops it on the next frame.
void drop_carried_mesh(frame* held) {
  if (held && held->type == frame::type_mesh) held->remove_pending = true;
}

float finite_or_zero(float x) { return std::isfinite(x) ? x : 0.0f; }

}  // namespace

void vehicle::set_dock_flags(std::int32_t word) {
  docked = (word & dock_bits) != 0 ? 1 : 0;
  hook_down = (word & hook_bits) != 0 ? 1 : 0;
  dock_word = word;

  // A vehicle without a model places its anchors from a zero box.
  const vec3 box_min = model ? model->box_min : vec3{0, 0, 0};
  const vec3 box_max = model ? model->box_max : vec3{0, 0, 0};
  const float half_length = 0.5f * (box_max.z - box_min.z);
  const float half_width = 0.5f * (box_max.x - box_min.x);
  scene_proxie& w = g_scene_proxie;

  for (int i = 0; i < mooring_points; ++i) {
    const bool wanted = (word & (1 << i)) != 0;
    const bool held = dock_cables[i] || dock_markers[i];
    if (wanted == held) continue;

    if (!wanted) {
      if (frame* marker = dock_markers[i]) {
        dock_markers[i] = nullptr;
        // In a group the marker goes on the group's next frame; a loose one goes now.
        if (marker->parent)
          marker->remove_pending = true;
        else
          delete_frame(marker);
      }
      if (element* cable = dock_cables[i]) {
        forget_element(cable);
        delete_element(cable);
      }
      check_sound();
      continue;
    }

    const vec3 point = cable_points[i];
    vec3 position = model ? model->get_position() : (mass_frame ? mass_frame->get_position() : vec3{0, 0, 0});
    vec3 direction{line_dx[i], 0, line_dz[i]};
    if (mass_frame) {
      position = position + mass_frame->local_to_world_direction(point);
      direction = mass_frame->local_to_world_direction(direction);
    } else {
      position = position + point;
    }
    const float water = w.water_level - w.origin_y;
    position.y = water;
    float ground = 0;
    w.terrain_height(position.x, position.z, ground);

    bool floats = false;
    float hit_distance = 0;
    std::uint8_t hit_flag = 0;
    // The ray and the metre past the hit are measured along the plan direction.
    const float plan = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const vec3 unit = plan > 0 ? vec3{direction.x / plan, 0, direction.z / plan} : vec3{0, 0, 1};
    if (ground > position.y || (dock_points & (1 << i)) != 0) {
      position.y = ground;  // on the ground, or on the bottom under the water
      position = position + half_length * direction;
    } else if (w.ray_hit_height_maps(unit, position, hit_distance, hit_flag) && hit_distance < object_reach) {
      position.y = w.hit_height;  // on the object the line reaches
      position = position + (hit_distance + 1) * unit;
    } else {
      floats = true;
      position.y = water;
      position = position + half_width * direction;
    }
    anchor_position = position;
    anchor_direction = direction;

    mesh* marker = nullptr;
    if (create_mesh(nullptr, marker) != gfx::ok || !marker) continue;
    // A missing marker model leaves an empty node: the line still holds.
    marker->load("common\\anchor.x");
    w.add_to_effects(marker);
    marker->float_on_water = floats;
    marker->set_position(position.x, position.y, position.z);
    anchor_scale = std::max(1.0f, std::sqrt(std::max(finite_or_zero(size), 0.0f) / 10));
    marker->set_scale(anchor_scale, anchor_scale, anchor_scale);
    dock_markers[i] = marker;

    if (root_element) {
      const float lift = body_frame ? body_frame->get_local_y() : 0.0f;
      const float shift = body_frame ? body_frame->get_local_z() : 0.0f;
      element* cable = root_element->add_point(point.x, point.y + lift, point.z + shift, element_kind::cable, "dock_cable");
      if (cable) {
        cable->cable_pay_out = false;
        cable->cable_max_force = weight;
        cable->cable_stiffness = cable->cable_damping = 0.1f * weight;
        cable->generated = true;
        cable->attached_frame = marker;
        root_element->update_world(nullptr);
        cable->cable_rest_length = cable->cable_length = length(marker->get_position() - cable->position);
        dock_cables[i] = cable;
      }
    }
    check_sound();
  }
}

void vehicle::reapply_dock_state() { set_dock_flags(docked ? (dock_word | dock_bits) : (dock_word & hook_bits)); }

void vehicle::drop_anchor() {
  release_cable(false);
  set_dock_flags(bow_anchor_bit);
  brake = 0;
  hook_down = 1;
  auto_pilot = 0;
  clear_control_state();
  check_sound();
}

void vehicle::attach_hook(vehicle& towing) {
  if (&towing == this || !hook_element || !towing.tow_element) return;
  const float d = length(hook_element->position - towing.tow_element->position);
  release_cable(true);
  towing.release_cable(true);
  element& cable = *towing.tow_element;
  cable.attached_element = hook_element;
  cable.cable_pay_out = true;
  cable.cable_max_force = weight;
  cable.cable_rest_length = cable.cable_length = d;
  towing.hook_down = 1;
  g_sound_manager.play_once(sounds[hook_sound_slot]);
  say("Hook Attached");
  hook_attached = 1;
}

bool vehicle::release_cable(bool also_hook) {
  if (tow_element && tow_element->attached_frame) {
    drop_carried_mesh(tow_element->attached_frame);
    say("Cable released");
    check_sound();
    clear_attachments(tow_element);
    hook_down = 0;
    return true;
  }
  if (tow_element && tow_element->attached_element) {
    say("Cable released");
    check_sound();
    clear_attachments(tow_element);
    hook_down = 0;
    return true;
  }
  if (hook_element && hook_element->attached_element) {
    say("Cable released");
    check_sound();
    clear_attachments(hook_element);
    hook_down = hook_attached = 0;
    return true;
  }
  if (also_hook) return release_hook();
  set_dock_flags(0);
  hook_down = hook_attached = 0;
  return false;
}

bool vehicle::release_hook() {
  auto nothing = [this] {
    set_dock_flags(0);
    hook_down = hook_attached = 0;
    return false;
  };
  if (!hook_element) return nothing();
  for (vehicle* other : g_scene_proxie.scene_vehicles()) {
    if (!other) continue;
    element* theirs = nullptr;
    element* ours = nullptr;
    if (other->tow_element && other->tow_element->attached_element == hook_element) {
      theirs = other->tow_element;
      ours = tow_element;
    } else if (other->hook_element && other->hook_element->attached_element == hook_element) {
      theirs = other->hook_element;
      ours = hook_element;
    } else {
      continue;
    }
    clear_attachments(theirs);
    other->hook_down = other->hook_attached = 0;
    say("Cable released");
    check_sound();
    clear_attachments(ours);
    hook_down = hook_attached = 0;
    return true;
  }
  if (hook_element->attached_frame) {
    drop_carried_mesh(hook_element->attached_frame);
    say("Hook released");
    check_sound();
    clear_attachments(hook_element);
    hook_attached = 0;
    return true;
  }
  return nothing();
}

void vehicle::toggle_dock_or_hook() {
  if (docked) {
    docked = 0;
    reapply_dock_state();
    say("Boat is undocked");
    check_sound();
    return;
  }
  const bool was_down = hook_down != 0;
  if (release_cable(true)) return;  // the release said so and played its sound
  hook_down = was_down ? 0 : 1;
  say(hook_down ? "Hook Down" : "Hook Up");
  check_sound();
}
