// The joystick buttons' vehicle actions. Most are their keyboard twins and run the key's own
// action; the others differ from their twin on purpose (a button steps pitch and mixture faster,
// sets states where the key toggles, and drops some of the key's guards), and are written out
// here. The world's part of a button (windows, panels, camera) is the scene's and runs after this.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/sound_manager.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/control/control_steps.h"
#include "vehicle/control/vehicle_key_actions.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

cockpit_links g_cockpit_links;

namespace {

using namespace control_steps;
constexpr std::int32_t horn_ms = 1000;

// The keyboard action that a button shares unchanged: its number, or 0.
int keyboard_twin(int button) {
  switch (button) {
    case 0: return 27;   // RELEASE WATER: SHOOT
    case 1: return 26;   // SELECT TANK: TOGGLE WEAPON
    case 10: return 16;  // CABLE: TOGGLE CABLE
    case 11: return 23;  // LIGHTS: TOGGLE LIGHTS
    case 12: return 20;  // FLAPS UP
    case 13: return 19;  // FLAPS DOWN
    case 14: return 25;  // SPOILERS UP
    case 15: return 24;  // SPOILERS DOWN
    case 18: return 17;  // ENGINE: TOGGLE ENGINE
    case 19: return 36;  // THROTTLE UP
    case 20: return 35;  // THROTTLE DOWN
    default: return 0;
  }
}

}  // namespace

void vehicle::on_joystick_action(int action) {
  if (const int twin = keyboard_twin(action)) {
    on_key_action(twin);
    return;
  }
  const vehicle_key_services& services = g_vehicle_key_services;
  auto play = [this](int slot) { g_sound_manager.play_once(sounds[slot]); };
  auto step_shown = [](float& control, float step, const char* format) {
    control = stepped(control, step, 0, 1);
    show(format, percent(control));
  };
  auto step_flow = [this](float step) {
    flow = stepped(flow, step, -1, 1);
    show("Flow %d%%", std::abs(percent(flow)));
  };
  auto step_trim = [&](float step) {
    trim = stepped(trim, step, -0.2f, 0.2f);
    show("Trim %3.1f ~", static_cast<double>(trim * radians_to_degrees));
    play(click_sound);
  };
  auto reapply_dock_state = [&] {
    if (services.reapply_dock_state) services.reapply_dock_state(*this);
  };

  switch (action) {
    case 3: {  // TRIM PLANE: a quarter of the way to the trim that holds the stick's pitch
      float target = wing_alm * stick_y;
      if (weight_shift) target = -target;
      const float from = std::isfinite(trim) ? trim : 0.0f;
      trim = from + 0.25f * (target - from);
      show("Trim %3.1f ~", static_cast<double>(trim * radians_to_degrees));
      play(change_sound);
      break;
    }
    case 6:  // BRAKES: a scripted take-off push keeps running
      brake = gear_max_kf;
      parking_brake = 0;
      show("Brakes");
      break;
    case 7:  // GEAR: never while the vehicle rests on land
      if (!has_gear || on_ground) break;
      gear_down = gear_down ? 0 : 1;
      show("%s", gear_down ? "Gear Down" : "Gear Up");
      play(change_sound);
      break;
    case 16:  // AUTO PILOT: the set points stay as they are
      auto_pilot = auto_pilot ? 0 : 1;
      show("%s", auto_pilot ? "Auto Pilot ON" : "Auto Pilot OFF");
      play(click_sound);
      clear_control_state();
      break;
    case 17:  // AP SETTINGS
      if (g_cockpit_links.toggle_autopilot_window) g_cockpit_links.toggle_autopilot_window(is_surface_type());
      play(click_sound);
      break;
    case 21: step_shown(prop_pitch, 0.05f, "Pitch %d%%"); break;   // PROP PITCH UP
    case 22: step_shown(prop_pitch, -0.05f, "Pitch %d%%"); break;  // PROP PITCH DN
    case 23: step_shown(mixture, 0.05f, "Mixture %d%%"); break;    // MIXTURE RICH
    case 24: step_shown(mixture, -0.05f, "Mixture %d%%"); break;   // MIXTURE LEAN
    case 25:  // REVERSE, with or without an engine
      engine_reverse = engine_reverse ? 0 : 1;
      show("%s", engine_reverse ? "Engine Reverse" : "Engine Forward");
      play(check_sound);
      break;
    case 26: step_flow(-0.05f); break;  // BALLAST FILL
    case 27: step_flow(0.05f); break;   // BALLAST EMPTY
    case 28: step_trim(0.002f); break;  // TRIM UP, sailing vessels too
    case 29: step_trim(-0.002f); break;  // TRIM DOWN
    case 30:  // HORN, on every type
      horn_until = g_scene_proxie.now_ms + horn_ms;
      horn_on = 1;
      break;
    case 31:  // DOCK: docked, also when it already was
      docked = 1;
      reapply_dock_state();
      show("Boat is docked");
      play(check_sound);
      break;
    case 32:  // ANCHOR: the anchor makes its own sound
      docked = 0;
      reapply_dock_state();
      if (services.drop_anchor) services.drop_anchor(*this);
      show("Anchor Attached");
      break;
    case 33:  // UNDOCK: with nothing on the cable the hook lets go
      if (g_scene_proxie.release_cable) g_scene_proxie.release_cable(*this, true);
      docked = towing = 0;
      reapply_dock_state();
      show("Boat is undocked");
      play(check_sound);
      break;
    case 40: bow_thruster = -1; break;  // BOW THR LEFT: full, not a step
    case 41: bow_thruster = 1; break;
    case 42: stern_thruster = -1; break;  // AFT THR LEFT
    case 43: stern_thruster = 1; break;
    case 44: stick_x = stepped(stick_x, -0.05f, -1, 1); break;  // RUDDER LEFT: the helm, not the pedals
    case 45: stick_x = stepped(stick_x, 0.05f, -1, 1); break;
    default: break;  // the runner's own actions, and numbers no button has
  }
}
