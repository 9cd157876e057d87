// The operations the pilot's inputs of a vehicle (keys, joystick buttons, the mouse on the
// cockpit's controls) hand on to other modules: the moorings' dock and hook key, dock state and
// anchor, the weapon stations, the spinnaker and the sail trim.
// Each owner fills its entry when it exists; an empty entry does nothing.
#pragma once
#include <functional>

class vehicle;

struct vehicle_key_services {
  std::function<void(vehicle&)> toggle_dock_or_hook;  // undock, release, or raise and lower the hook
  std::function<void(vehicle&)> reapply_dock_state;   // the dock lines follow `docked`
  std::function<void(vehicle&)> cycle_weapon_station;
  std::function<void(vehicle&, bool free_shot)> fire_weapon;
  std::function<void(vehicle&)> toggle_spinnaker;  // applies `spinnaker`
  std::function<void(vehicle&)> update_sails;
  // Moors the vehicle at its anchor: the cable let go, the anchor point held, the pilot off.
  std::function<void(vehicle&)> drop_anchor;
};
extern vehicle_key_services g_vehicle_key_services;
