// The vehicle's 33 positioned sounds: which file each slot takes (the vehicle folder first, then
// "sounds", the engine, start and stop slots by engine type), their minimum distances and
// volumes, and the frame's update that runs them from the vehicle's state and places them around
// the listener. The loader, the step and the scene call these through their tables.
#pragma once

class vehicle;

namespace vehicle_sounds {

constexpr int slot_count = 33;

// The slot's file from the vehicle folder, else from "sounds" (the engine, start and stop slots
// by the engine type), into the vehicle's slot with its 3D controls and minimum distance. False
// (logged "Failed to load <path>") when no file is found or it does not load; the slot is then
// empty.
bool load_sound(vehicle& v, const char* file, int slot, float min_distance);
// Every slot while a sound device is ready, then the volumes in any case.
void load_sounds(vehicle& v);
// The volume settings on the slots ("[volume_sounds]" on all, then wind, wave and the engine's
// three their own), then on each weapon station's sounds.
void apply_volume(vehicle& v);
// Stops every playing slot.
void stop_sounds(vehicle& v);
// The frame's sounds of a vehicle simulated here, from its state and this frame's contact
// events; then every slot is placed relative to the listener.
void update_sounds(vehicle& v);
// The same for a vehicle played from the network or a replay (no contact events, the engine by
// its level).
void update_remote_sounds(vehicle& v);
// The engine type the engine, start and stop files are chosen by: engine1's motor type, else
// engine2's; without either, a jet for a main rotor, else none (9).
int engine_type(const vehicle& v);

}  // namespace vehicle_sounds
