// What a played-back vehicle keeps of its own beside its records: the records carry no water line,
// so a played-back hull follows its own, as a simulated one does after its step.
#pragma once

class vehicle;

namespace vehicle_playback {

// The water line, immersion, wave factor and bow splash of a played-back boat or submarine (a
// splash needs ballast above 0.5), and its speed along the body while in the water; nothing for
// other types or while crashed.
void follow_water_line(vehicle& v);

}  // namespace vehicle_playback
