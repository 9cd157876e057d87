// Script navigation: the runway search.
#include <cmath>
#include <limits>

#include "vehicle/script.h"
#include "vehicle/vehicle.h"

// Scans every runway and returns the index of the nearest, or -1 for an empty list; at 60 degrees
// north, 2 degrees east count about as much as 1 north.
int script::nearest_runway(float east, float north, std::span<const runway> runways) {
  // Degrees east shrink toward the poles; compared squared, so the first of equals stays.
  const float east_scale = std::cos(north * 0.017453292f);
  int best = -1;
  float best_distance = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < runways.size(); ++i) {
    const float de = (runways[i][0] - east) * east_scale, dn = runways[i][1] - north;
    const float d = de * de + dn * dn;
    // A NaN distance fails this test, so such a runway is never picked.
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void script::find_nearest_airport(const vehicle& v, float east, float north, std::span<const runway> runways) {
  own_lon = east;
  own_lat = north;
  // The start point and the vehicle's own heading stand when the search returns -1.
  target_lon = start_lon;
  target_lat = start_lat;
  runway_heading = v.heading;
  if (const int i = nearest_runway(east, north, runways); i >= 0) {
    const runway& r = runways[static_cast<std::size_t>(i)];
    target_lon = r[0];
    target_lat = r[1];
    runway_heading = -r[2];
  }
}
