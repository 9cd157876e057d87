// The mouse on the cockpit's controls: a press picks the panel's instrument, the element editor's
// element or the first part of the model the ray meets in a fixed order of controls; while the
// button is held the drag moves the picked control by its own rule. Also the component editor's
// move of the selected component.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>

#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/control/control_steps.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/control/vehicle_key_actions.h"
#include "vehicle/record/vehicle_step.h"
#include "world/scene_proxie.h"

namespace {

using namespace control_steps;

// The parts a press can take, in the order they are tried: the first part the ray meets wins,
// however far it is, and the rows after it are not tried.
struct pick_row {
  int slots[10];
  int slot_count;
  int code;
  const char* name;
};
constexpr pick_row pick_rows[] = {
    {{14, 15, 16, 17, 22, 23, 18, 19, 20, 21}, 10, 1, "Stick"},
    {{48, 51, 73}, 3, 2, "Throttle"},
    {{49}, 1, 34, "Throttle 1"},
    {{50}, 1, 35, "Throttle 2"},
    {{52}, 1, 4, "Control Bar"},
    {{54, 55}, 2, 37, "Brakes"},
    {{81}, 1, 5, "Flaps"},
    {{59, 84}, 2, 6, "Cable"},
    {{82}, 1, 14, "Trim"},
    {{83}, 1, 15, "Gear"},
    {{58}, 1, 16, "Spoilers"},
    {{86, 85}, 2, 17, "Pitch"},
    {{88, 87}, 2, 18, "Mixture"},
    {{44, 45, 46, 47}, 4, 3, "Rudder"},
    {{0, 1, 2, 3, 71, 72}, 6, 7, "Elevator"},
    {{4, 5, 6, 7}, 4, 8, "Rudder"},
    {{8, 10, 12}, 3, 9, "Ailerons"},
    {{9, 11, 13}, 3, 10, "Ailerons"},
    {{60, 61, 62, 63}, 4, 5, "Flaps"},
    {{56, 57, 64, 65, 66, 67}, 6, 16, "Spoilers"},
    {{79}, 1, 26, "Burner"},
    {{80}, 1, 27, "Canopy"},
    {{101, 104, 107, 102, 105, 108}, 6, 31, "Mail Sail"},
    {{113, 116, 119, 114, 117, 120}, 6, 32, "Jib Sail"},
    {{126, 127}, 2, 33, "Swing Door"},
    {{128, 129}, 2, 38, "Slide Door"},
    {{130, 131}, 2, 39, "Sweep Door"},
    {{132, 133}, 2, 42, "Folding Wing"},
    {{134, 135}, 2, 23, "Thrust Reverse"},
};

// How far a stepped or switched control must be dragged past its reference before it moves.
constexpr float switch_threshold = 0.03f;
constexpr float lever_threshold = 0.01f;
constexpr float element_pick_share = 0.02f;  // of the vehicle's size
constexpr int anchor_light = 128, navigation_lights = 129, cabin_lights = 130;

float clamped(float value, float lo, float hi) { return std::isfinite(value) ? std::clamp(value, lo, hi) : 0.0f; }

// +1 when dragged up past the threshold from the reference, -1 down, 0 within it.
int crossing(float offset, float reference, float threshold) {
  if (offset - reference > threshold) return 1;
  if (offset - reference < -threshold) return -1;
  return 0;
}

}  // namespace

bool vehicle::pick_control(int x, int y, std::uint32_t flags) {
  center_selected_control(false);
  scene_proxie& world = g_scene_proxie;
  vec3 direction{0, 0, 1}, origin{0, 0, 0};
  world.pick_ray(direction, origin, x, y, true);

  const panel_factory& panels = g_panel_factory;
  if (panel && panels.pick && panels.pick(*panel, x, y, flags)) {
    select_control(panels.picked_command ? panels.picked_command(*panel) : 0);
    return true;
  }

  cockpit_links& links = g_cockpit_links;
  if (links.element_editing) {
    links.picked_element = nullptr;
    links.element_pick_radius = element_pick_share * size;
    element* found = nullptr;
    float distance = 0;
    if (root_element && root_element->pick(direction, origin, links.element_pick_radius, found, distance))
      links.picked_element = found;
    return selected_control >= 1;
  }

  for (const pick_row& row : pick_rows) {
    for (int i = 0; i < row.slot_count; ++i) {
      frame* part = part_frames[row.slots[i]];
      if (!part) continue;
      frame* hit = nullptr;
      float distance = 0;
      if (!part->hit_ray(direction, origin, hit, distance)) continue;
      selected_control = row.code;
      std::snprintf(control_name, sizeof control_name, "%s", row.name);
      return true;
    }
  }
  return selected_control >= 1;
}

void vehicle::drag_control(int x, int y, std::uint32_t flags, float dv, float dh) {
  const panel_factory& panels = g_panel_factory;
  if (panel && panels.has_pick && panels.has_pick(*panel) && panels.turn_knob)
    panels.turn_knob(*panel, x, y, flags, dv, dh);

  auto play = [this](int slot) { g_sound_manager.play_once(sounds[slot]); };
  float& ref = drag_value;
  const int moved = crossing(dv, ref, switch_threshold);

  // A lever that steps by `step` within lo .. hi when dragged past the threshold (`up` the way
  // it is dragged to raise it); true when it stepped.
  auto step_lever = [&](float& value, float threshold, float step, float lo, float hi, int up) {
    const int d = crossing(dv, ref, threshold);
    if (d == 0) return false;
    value = stepped(value, d == up ? step : -step, lo, hi);
    ref = dv;
    return true;
  };
  // A switch dragged up turns on and down turns off (the other way round when `reversed`); one
  // already in the requested state does nothing, not even the sound.
  auto drag_switch = [&](std::uint8_t& flag, int sound, bool reversed = false) {
    if (moved == 0) return;
    const std::uint8_t wanted = (moved > 0) != reversed ? 1 : 0;
    if (flag == wanted) return;
    flag = wanted;
    play(sound);
    ref = dv;
  };
  // A change each time the drag passes the threshold, whatever the state.
  auto impulse = [&](auto&& apply, int sound) {
    if (moved == 0) return;
    apply(moved > 0);
    play(sound);
    ref = dv;
  };
  // A sheet hauled by the sideways drag on every move: the chuter sound when it swings across.
  auto haul_sheet = [&](float& sheet) {
    if (!has_sails) return;
    const float before = std::isfinite(sheet) ? sheet : 0.0f;
    sheet = clamped(before - 0.5f * dh, -1.5f, 1.5f);
    if (sign_of(sheet) != sign_of(before)) play(chuter_sound);
    play(winch_sound);
    sheets_set = 1;
  };
  // A notched handle: dragged up it goes a notch towards 0, down a notch towards `last`; held
  // on every move.
  auto step_notch = [&](std::int32_t& notch, int last, std::uint8_t& held) {
    const int d = crossing(dv, ref, switch_threshold);
    if ((d > 0 && notch > 0) || (d < 0 && notch < last)) {
      notch -= d;
      play(change_sound);
      ref = dv;
    }
    held = 1;
  };
  auto azipod = [&](float& throttle_out, float& angle, std::uint8_t& held) {
    const float r = std::sqrt(dh * dh + dv * dv);
    throttle_out = clamped(2 * r + 0.5f, -1, 1);
    angle = std::atan2(dh, dv);
    held = 1;
    rudder_set = 1;
  };
  auto engine_lever = [&](float& engine_throttle, std::uint8_t& engine_held) {
    float& value = twin_engines ? engine_throttle : throttle;
    std::uint8_t& held = twin_engines ? engine_held : throttle_set;
    if (step_lever(value, lever_threshold, 0.1f, 0, 1, 1)) held = 1;
  };

  switch (selected_control) {
    case 1:  // stick, wheel, yoke, helm
      stick_x = clamped(2 * dh, -1, 1);
      stick_y = clamped(-2 * dv, -1, 1);
      stick_x_set = stick_y_set = 1;
      break;
    case 2:
      step_lever(throttle, lever_threshold, 0.1f, 0, 1, 1);
      throttle_set = 1;
      break;
    case 34: engine_lever(throttle1, throttle_right_set); break;
    case 35: engine_lever(throttle2, throttle_left_set); break;
    case 50: azipod(throttle1, azipod1, throttle_right_set); break;
    case 51: azipod(throttle2, azipod2, throttle_left_set); break;
    case 3:  // pedals
      rudder = clamped(2 * dh, -1, 1);
      rudder_set = 1;
      break;
    case 4:  // a weight-shift wing's bar
      stick_x = clamped(dh, -1, 1);
      stick_y = clamped(-dv, -1, 1);
      stick_x_set = stick_y_set = 1;
      break;
    case 37:  // brake handles
      stick_x = clamped(dh, -1, 1);
      stick_y = clamped(dv, -1, 1);
      stick_x_set = stick_y_set = 1;
      break;
    case 5: step_notch(flaps, 4, flaps_set); break;  // the flap handle: up raises the flaps
    case 6:  // the tow cable
      if (moved < 0 && towing) {
        const bool released = g_scene_proxie.release_cable && g_scene_proxie.release_cable(*this, true);
        if (!released) {
          towing = 0;
          play(check_sound);
        }
        ref = dv;
      } else if (moved > 0 && !towing) {
        towing = 1;
        play(check_sound);
        ref = dv;
      }
      break;
    case 7:  // elevator surfaces
      stick_y = clamped(2 * dv, -1, 1);
      stick_y_set = 1;
      break;
    case 8:  // rudder surfaces: the vehicles that steer with the stick take it there
      if (type >= vehicle_type::balloon && type <= vehicle_type::sub) {
        stick_x = clamped(2 * dh, -1, 1);
        stick_x_set = 1;
      } else {
        rudder = clamped(2 * dh, -1, 1);
        rudder_set = 1;
      }
      break;
    case 9:
      stick_x = clamped(-2 * dv, -1, 1);
      stick_x_set = 1;
      break;
    case 10:
      stick_x = clamped(2 * dv, -1, 1);
      stick_x_set = 1;
      break;
    case 14:  // the trim wheel: dragged down raises the trim
      if (step_lever(trim, switch_threshold, 0.02f, -0.262f, 0.262f, -1)) play(click_sound);
      break;
    case 15:  // the gear handle, never on the ground: down lowers the gear
      if (!on_ground) drag_switch(gear_down, change_sound, true);
      break;
    case 16: step_notch(spoilers, 6, spoilers_set); break;  // up retracts the spoilers
    case 17:
      step_lever(prop_pitch, lever_threshold, 0.1f, 0, 1, 1);
      pitch_set = 1;
      break;
    case 18:
      step_lever(mixture, lever_threshold, 0.1f, 0, 1, 1);
      mixture_set = 1;
      break;
    case 19: drag_switch(engine_on, check_sound); break;
    case 20: {  // the automatic pilot, taking over as its key does
      const std::uint8_t was = auto_pilot;
      drag_switch(auto_pilot, check_sound);
      if (auto_pilot == was) break;
      if (auto_pilot) take_autopilot_set_points(*this);
      clear_control_state();
      break;
    }
    case 21:  // the cockpit light: every light follows it
      impulse(
          [this](bool up) {
            cockpit_light = up ? 1 : 0;
            set_lights(true);
          },
          check_sound);
      break;
    case 44:  // cabin, navigation and anchor lights
    case 45:
    case 46: {
      const int group = selected_control == 44 ? cabin_lights : selected_control == 45 ? navigation_lights : anchor_light;
      impulse(
          [this, group](bool up) {
            light_on[group] = up ? 1 : 0;
            set_lights(false);
            cockpit_light = 1;
          },
          check_sound);
      break;
    }
    case 22: drag_switch(parking_brake, check_sound); break;
    case 23: drag_switch(engine_reverse, check_sound); break;
    case 24:  // the flow lever
      flow = clamped(10 * dv, -1, 1);
      ref = dv;
      flow_set = 1;
      break;
    case 25:  // the anchor: down weighs it, up drops it; no sound of its own
      if (moved < 0 && towing) {
        if (g_scene_proxie.release_cable) g_scene_proxie.release_cable(*this, true);
        light_on[anchor_light] = 0;
        ref = dv;
      } else if (moved > 0 && !towing) {
        if (g_vehicle_key_services.drop_anchor) g_vehicle_key_services.drop_anchor(*this);
        light_on[anchor_light] = 1;
        ref = dv;
      }
      break;
    case 36:  // the dock switch: every pass of the threshold, from the press's reference
      if (moved == 0) break;
      docked = moved > 0 ? 1 : 0;
      if (g_vehicle_key_services.reapply_dock_state) g_vehicle_key_services.reapply_dock_state(*this);
      break;
    case 26:  // the burner handle lets the flow down
    case 27: {  // the canopy handle lets it up
      if (crossing(dv, ref, lever_threshold) < 0) {
        flow = stepped(flow, selected_control == 26 ? -0.1f : 0.1f, -1, 1);
        ref = dv;
      }
      flow_set = 1;
      break;
    }
    case 28:
      bow_thruster = clamped(10 * dh, -1.5f, 1.5f);
      drag_ref_x = dh;
      thrusters_set = 1;
      break;
    case 29:
      stern_thruster = clamped(10 * dh, -1.5f, 1.5f);
      drag_ref_x = dh;
      thrusters_set = 1;
      break;
    case 30: drag_switch(auto_sail_road, check_sound); break;
    case 31: haul_sheet(main_sail_angle); break;
    case 32: haul_sheet(jib_angle); break;
    case 33: drag_switch(doors_open, change_sound); break;
    case 38: {  // slide doors, sideways: left opens, right closes
      const int d = crossing(dh, drag_ref_x, switch_threshold);
      const std::uint8_t wanted = d < 0 ? 1 : 0;
      if (d == 0 || pdoors_open == wanted) break;
      pdoors_open = wanted;
      play(change_sound);
      drag_ref_x = dh;
      break;
    }
    case 39: drag_switch(sweeps_open, change_sound, true); break;
    case 40: {  // the drive lever: park, reverse, drive from top to bottom
      if (moved == 0) break;
      const int position = parking_brake ? 0 : engine_reverse ? 1 : 2;
      const int next = std::clamp(position - moved, 0, 2);
      if (next == position) break;
      parking_brake = next == 0 ? 1 : 0;
      engine_reverse = next == 1 ? 1 : 0;
      play(check_sound);
      ref = dv;
      break;
    }
    case 41:  // the wheel-brake lever adds the drag on every move
      brake = clamped((std::isfinite(brake) ? brake : 0.0f) + dv, 0, gear_max_kf);
      brakes_set = 1;
      break;
    case 42: impulse([this](bool up) { folding_on = up ? 1 : 0; }, change_sound); break;
    case 43:  // the horn sounds as long as it was pulled
      if (dv < ref) horn_until = g_scene_proxie.now_ms + static_cast<std::int32_t>(10000 * (ref - dv));
      break;
    default: break;  // nothing selected, and the panel's own codes
  }
}

void vehicle::move_component(float dx, float dy, float dz) {
  const int c = selected_component;
  if (c < 1 || c > component_count || c > max_components) return;
  if (components[c - 1]) components[c - 1]->move_by(dx, dy, dz);
  for (int i = 0; i < std::min(element_count, max_elements); ++i)
    if (elements[i] && elements[i]->component == c) elements[i]->move_by(dx, dy, dz);
  if (panel && panel_component == c && g_vehicle_step_operations.panel_frame)
    if (frame* f = g_vehicle_step_operations.panel_frame(*panel)) f->move_by(dx, dy, dz);
  if (pilot_model && pilot_component == c) pilot_model->move_by(dx, dy, dz);
  for (int i = 0; i < std::min(flame_count, max_effects); ++i)
    if (flames[i] && flame_component[i] == c) flames[i]->move_by(dx, dy, dz);
}
