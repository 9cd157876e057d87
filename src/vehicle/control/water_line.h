// The water line of a hull: how far along it the water reaches, how deep it runs, its wave
// factor and its bow splash. The mappings follow it after the step of a simulated hull; the
// playback follows it for a played-back one, whose records carry none.
#pragma once

class physics_world;
class vehicle;

namespace vehicle_controls {

// The water line, immersion, wave factor and bow splash of a hull, after the step; nothing while
// crashed. A splash needs ballast above 0.5 on every hull (`all_need_ballast`) or on submarines.
void follow_water_line(vehicle& v, physics_world& w, bool all_need_ballast);

}  // namespace vehicle_controls
