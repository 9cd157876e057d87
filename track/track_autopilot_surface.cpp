// The track's runs of the automatic pilots of surface vehicles and balloons.
#include "track/scenario_kit.h"

namespace track {

std::vector<scenario> surface_autopilot_scenarios() { return {}; }

}  // namespace track
