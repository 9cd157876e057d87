// The keyboard's vehicle actions: each moves one cockpit control by a fixed step or toggles one
// switch, plays the click, check or change sound and leaves a short text for the status line. The
// vehicle's step reads the controls on the next frame; nothing here moves the vehicle.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "vehicle/control_steps.h"
#include "vehicle/element.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_key_actions.h"
#include "world/scene_proxie.h"

vehicle_key_services g_vehicle_key_services = [] {
  vehicle_key_services s;
  s.cycle_weapon_station = [](vehicle& v) { v.cycle_weapon_station(); };
  s.fire_weapon = [](vehicle& v, bool free_shot) { v.fire_weapon(free_shot); };
  s.toggle_spinnaker = [](vehicle& v) { v.toggle_spinnaker(); };
  s.update_sails = [](vehicle& v) { v.update_sails(); };
  s.toggle_dock_or_hook = [](vehicle& v) { v.toggle_dock_or_hook(); };
  s.reapply_dock_state = [](vehicle& v) { v.reapply_dock_state(); };
  s.drop_anchor = [](vehicle& v) { v.drop_anchor(); };
  return s;
}();

namespace {

using namespace control_steps;
constexpr std::int32_t horn_ms = 1000;

// A sheet eases out on its side (a centred sheet counts as on the right) or hauls in towards the
// other side.
float sheet_stepped(float sheet, float step) {
  if (!std::isfinite(sheet)) sheet = 0;
  return stepped(sheet, step * sign_of(sheet), -1.5f, 1.5f);
}

float azipod_stepped(float angle, float step) {
  if (!std::isfinite(angle)) angle = 0;
  return wrap_angle(angle + step);
}

}  // namespace

void vehicle::on_key_action(int action) {
  const vehicle_key_services& services = g_vehicle_key_services;
  auto play = [this](int slot) { g_sound_manager.play_once(sounds[slot]); };
  // Inverts a flag, shows the text of its new state and plays the sound (none: -1).
  auto toggle = [&](std::uint8_t& flag, const char* on_text, const char* off_text, int sound = -1) {
    flag = flag ? 0 : 1;
    show("%s", flag ? on_text : off_text);
    if (sound >= 0) play(sound);
  };
  // A notched lever one notch on, within 0 .. last, shown as ten degrees a notch.
  auto step_notch = [&](std::int32_t& notch, int step, int last, const char* format) {
    notch = std::clamp(notch + step, 0, last);
    show(format, notch * 10);
    play(change_sound);
  };
  // A control stepped, then shown as a percentage.
  auto step_shown = [](float& control, float step, float lo, float hi, const char* format) {
    control = stepped(control, step, lo, hi);
    show(format, percent(control));
  };
  auto step_throttle = [&](float step) {
    step_shown(throttle, step, 0, 1, "Throttle %d%%");
    throttle1 = throttle2 = throttle;
  };
  auto show_view = [this] { show("Viewpoint %d", current_view + 1); };

  switch (action) {
    case 14:  // PRESS BRAKES
      brake = gear_max_kf;
      parking_brake = 0;
      takeoff_push = 0;
      show("Brakes");
      break;
    case 15:  // TOGGLE BRAKES: sets it; the plain brake key releases it
      parking_brake = 1;
      takeoff_push = 0;
      show("Parking Brakes ON, Press B to release");
      break;
    case 16:  // TOGGLE CABLE
      if (services.toggle_dock_or_hook) services.toggle_dock_or_hook(*this);
      break;
    case 17:  // TOGGLE ENGINE
      if (!has_engine) break;
      toggle(engine_on, "Engine ON", "Engine OFF", check_sound);
      break;
    case 18:  // TOGGLE REVERSE
      if (!has_engine) break;
      toggle(engine_reverse, "Engine Reverse", "Engine Forward", check_sound);
      break;
    case 19:  // FLAPS DOWN
    case 20:  // FLAPS UP
      if (has_flaps) step_notch(flaps, action == 19 ? 1 : -1, 4, "Flaps %d~");
      break;
    case 21:  // TOGGLE GEAR
      if (!has_gear) break;
      toggle(gear_down, "Gear Down", "Gear Up", change_sound);
      break;
    case 22:  // PLAY HORN
      if (!is_surface_type()) break;
      horn_until = g_scene_proxie.now_ms + horn_ms;
      horn_on = 1;
      break;
    case 23:  // TOGGLE LIGHTS: every light follows the cockpit light
      play(click_sound);
      toggle(cockpit_light, "Cockpit light ON", "Cockpit light OFF");
      set_lights(true);
      break;
    case 24:  // SPOILERS DOWN
    case 25:  // SPOILERS UP
      if (has_brakes) step_notch(spoilers, action == 24 ? 1 : -1, 6, "Spoilers %d~");
      break;
    case 26:  // TOGGLE WEAPON
      if (services.cycle_weapon_station) services.cycle_weapon_station(*this);
      break;
    case 27:  // SHOOT: a keyed shot is never the playback's free one
      if (services.fire_weapon) services.fire_weapon(*this, false);
      break;
    case 28:  // TRIM DOWN
    case 29:  // TRIM UP
      if (has_sails) break;
      trim = stepped(trim, action == 28 ? -0.002f : 0.002f, -0.2f, 0.2f);
      show("Trim %3.1f ~", static_cast<double>(trim * radians_to_degrees));
      play(click_sound);
      break;
    case 30:  // TOGGLE VIEW POINT, with Shift only
      if (!shift_held || !shift_held()) break;
      move_camera_to_view(current_view + 1);
      show_view();
      play(click_sound);
      break;
    case 31:  // SELECT VIEW POINT 1 .. 4
    case 32:
    case 33:
    case 34:
      move_camera_to_view(action - 31);
      show_view();
      play(click_sound);
      break;
    case 35:  // THROTTLE DOWN
    case 36:  // THROTTLE UP
      step_throttle(action == 36 ? 0.05f : -0.05f);
      break;
    case 37:  // PROP PITCH DOWN
    case 38:  // PROP PITCH UP
      step_shown(prop_pitch, action == 38 ? 0.02f : -0.02f, 0, 1, "Pitch %d%%");
      break;
    case 39:  // MIXTURE LEAN
    case 40:  // MIXTURE RICH
      step_shown(mixture, action == 40 ? 0.02f : -0.02f, 0, 1, "Mixture %d%%");
      break;
    case 41:  // STICK FOWARDS
    case 43:  // STICK BACKWARDS
      stick_y = stepped(stick_y, action == 43 ? 0.05f : -0.05f, -1, 1);
      selected_control = 1;
      break;
    case 42:  // THROTTLE UP
    case 44:  // THROTTLE DOWN
      step_throttle(action == 42 ? 0.05f : -0.05f);
      selected_control = 2;
      break;
    case 45:  // STICK LEFT
    case 47:  // STICK RIGHT
      stick_x = stepped(stick_x, action == 47 ? 0.05f : -0.05f, -1, 1);
      selected_control = 1;
      break;
    case 46:  // RUDDER LEFT
    case 48:  // RUDDER RIGHT
      rudder = stepped(rudder, action == 48 ? 0.05f : -0.05f, -1, 1);
      selected_control = 3;
      break;
    case 49:  // CENTER STICK
      stick_x = stick_y = rudder = flow = bow_thruster = stern_thruster = azipod2 = azipod1 = 0;
      flow_set = thrusters_set = 0;
      throttle1 = throttle2 = throttle;
      selected_control = 0;
      show("Controls Reset");
      play(click_sound);
      break;
    case 50:  // ZERO THROTTLE: a boat's throttles stop at the middle
      throttle = throttle1 = throttle2 = type == vehicle_type::boat ? 0.5f : 0.0f;
      selected_control = 0;
      show("Controls Reset");
      play(click_sound);
      break;
    case 93:  // AZIPOD L LEFT
    case 94:  // AZIPOD L RIGHT
      azipod2 = azipod_stepped(azipod2, action == 94 ? 0.05f : -0.05f);
      selected_control = 51;
      break;
    case 95:  // AZIPOD R LEFT
    case 96:  // AZIPOD R RIGHT
      azipod1 = azipod_stepped(azipod1, action == 96 ? 0.05f : -0.05f);
      selected_control = 50;
      break;
    case 97:  // LEFT THROTTLE UP
    case 98:  // LEFT THROTTLE DOWN
      step_shown(throttle2, action == 97 ? 0.05f : -0.05f, 0, 1, "Left Trottle %d%%");
      selected_control = 35;
      break;
    case 99:   // RIGHT THROTTLE UP
    case 100:  // RIGHT THROTTLE DOWN
      step_shown(throttle1, action == 99 ? 0.05f : -0.05f, 0, 1, "Right Trottle %d%%");
      selected_control = 34;
      break;
    case 101:  // MAIN SAIL FREE
    case 102:  // MAIN SAIL TIGHT
      main_sail_angle = sheet_stepped(main_sail_angle, action == 101 ? 0.1f : -0.1f);
      selected_control = 31;
      break;
    case 103:  // JIB SAIL FREE
    case 104:  // JIB SAIL TRIGHT
      jib_angle = sheet_stepped(jib_angle, action == 103 ? 0.1f : -0.1f);
      selected_control = 32;
      break;
    case 105:  // MAIN SAIL OPEN
    case 106:  // MAIN SAIL CLOSE
    case 107:  // JIB SAIL OPEN
    case 108:  // JIB SAIL CLOSE
      step_shown(action <= 106 ? main_sail : jib_sail, action % 2 ? 0.1f : -0.1f, 0, 1,
                 action <= 106 ? "Main Sail %d%%" : "Jib Sail %d%%");
      if (services.update_sails) services.update_sails(*this);
      play(change_sound);
      break;
    case 109:  // SPINNAKER TOGGLE
      toggle(spinnaker, "Spinnaker ON", "Spinnaker OFF");
      if (services.toggle_spinnaker) services.toggle_spinnaker(*this);
      break;
    case 110:  // BOW THRUSTER LEFT
    case 111:  // BOW THRUSTER RIGHT
    case 112:  // STRERN THRUSTER LEFT
    case 113:  // STERN THRUSTER RIGHT
      step_shown(action <= 111 ? bow_thruster : stern_thruster, action % 2 ? 0.1f : -0.1f, -1.5f, 1.5f,
                 action <= 111 ? "Bow Thruster %d%%" : "Stern Thruster %d%%");
      thrusters_set = 1;
      break;
    case 114:  // TOGGLE AUTO PILOT
      toggle(auto_pilot, "Auto Pilot ON", "Auto Pilot OFF", click_sound);
      if (auto_pilot) take_autopilot_set_points(*this);
      clear_control_state();
      break;
    case 115:  // TOGGLE AUTO SAIL
      toggle(auto_sail_road, "Auto Sail ON", "Auto Sail OFF", click_sound);
      break;
    case 116:  // TOGGLE DOCK
      toggle(docked, "Boat is docked", "Boat is free", check_sound);
      if (services.reapply_dock_state) services.reapply_dock_state(*this);
      break;
    case 117:  // TOGGLE DOORS: the slide doors go with the swing doors
      toggle(doors_open, "Doors are open", "Doors are closed", change_sound);
      pdoors_open = doors_open;
      break;
    case 118:  // TOGGLE ANIMATION
      toggle(animation_on[0], "Animation ON", "Animation OFF", change_sound);
      g_app.animation_on = animation_on[0] != 0;
      break;
    case 119:  // TOGGLE FOLDING: the sweep doors go with the folding parts
      toggle(folding_on, "Folding ON", "Folding OFF", change_sound);
      sweeps_open = folding_on;
      break;
    default: break;
  }
}
