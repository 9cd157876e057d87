// The situation record held to what the world can take, right after a file is read: a file is
// text anyone can edit, and a finite 1e5 wave height or a visibility of -1 is as harmful as a
// number that is no number.
#include <algorithm>

#include "app/d3d_app.h"
#include "world/situation.h"
#include "world/value_range.h"

void situation::hold_to_ranges() {
  const char* file = path;
  // Unset values (the 1,000,000 marker) stay unset.
  const auto hold = [file](float& v, const value_range& r) {
    if (is_set(v)) hold_to_range(v, r, file, r.low);
  };
  const auto hold_level = [file](std::int32_t& v, const value_range& r) {
    if (has_index(v)) hold_to_range(v, r, file);
  };
  const auto wrap = [](float& v) {
    if (is_set(v)) v = wrap_radians(v);
  };

  hold(camera_east, ranges::longitude);
  hold(camera_north, ranges::latitude);
  hold(camera_alt, ranges::altitude);
  hold(camera_alfa, ranges::pitch);
  wrap(camera_beta);
  hold(chase_dist, ranges::distance);
  for (float* c : {&camera_pos.x, &camera_pos.y, &camera_pos.z}) hold(*c, ranges::offset);

  if (is_set(time_of_day) && !(time_of_day >= 0 && time_of_day <= 24)) {
    // The same hour of another day.
    const float wrapped = wrap_hours(time_of_day);
    g_app.log_message("%.200s: the time of day %g is outside 0 to 24; %g is taken", file,
                      static_cast<double>(time_of_day), static_cast<double>(wrapped));
    time_of_day = wrapped;
  }
  hold(time_offset, ranges::date);

  hold(fog_alt, ranges::altitude_of_air);
  hold(cloud_base, ranges::altitude_of_air);
  hold(low_clouds, ranges::cloud_cover);
  hold(fog_air, ranges::visibility);
  hold(fog_sea, ranges::sea_visibility);
  hold(wind_speed, ranges::wind_speed);
  wrap(wind_beta);
  hold(current_speed, ranges::current_speed);
  wrap(current_dir);
  hold(wave_height, ranges::wave_height);
  hold(k_bump, ranges::wave_bump);
  hold(k_swell, ranges::wave_swelling);
  hold(tide_alt, ranges::tide_level);
  hold(tide_amp, ranges::tide_amplitude);
  hold(water_level, ranges::tide_level);
  for (std::int32_t* level : {&rain_level, &hail_level, &snow_level}) hold_level(*level, ranges::precipitation);
  hold_level(thunder_level, ranges::thunder);

  // The vehicles' lists hold thousands of numbers: what they move is said in one line.
  range_tally held(file);
  const auto hold_listed = [&held](float& v, const value_range& r) {
    if (is_set(v)) held.hold(v, r, r.low);
  };
  const int vehicles = std::clamp<int>(vehicle_count, 0, max_vehicles);
  for (int v = 0; v < vehicles; ++v) {
    hold_listed(vehicle_east[v], ranges::longitude);
    hold_listed(vehicle_north[v], ranges::latitude);
    hold_listed(vehicle_alt[v], ranges::altitude);
    hold_listed(vehicle_rpm[v], ranges::throttle);
    vehicle_beta[v] = wrap_radians(vehicle_beta[v]);
    const int waypoints = std::clamp<int>(waypoint_count[v], 0, max_waypoints);
    for (int i = 0; i < waypoints; ++i) {
      hold_listed(vehicle_waypoint[v][i].x, ranges::longitude);
      hold_listed(vehicle_waypoint[v][i].y, ranges::latitude);
    }
    for (vec3& dock : vehicle_docks_pos[v])
      for (float* c : {&dock.x, &dock.y, &dock.z}) hold_listed(*c, ranges::offset);
  }
}
