// The sounds of the vehicles' 33 slots with their engine variants, and the weapons' sounds.
#pragma once
#include <string>

namespace tool {

// Writes sounds/<slot file>.wav for every vehicle slot and engine variant not written by the
// scene sounds; 0 on success, else the process exit code.
int vehicle_sounds(const std::string& root);
// Writes sounds/fire.wav, flight.wav and hiss.wav, and the sounds of single weapons that differ
// from those into their folders (weapons/<folder>/<file>.wav).
int weapon_sounds(const std::string& root);

}  // namespace tool
