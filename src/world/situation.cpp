// The situation record: construction, reset, the defaults of a new situation and vehicle removal.
#include "world/situation.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {


template <typename T, std::size_t n>
void clear_array(T (&values)[n], std::type_identity_t<T> empty = T{}) {
  std::fill(std::begin(values), std::end(values), empty);
}

}  // namespace

const char* situation::type_name(int code) {
  // The index counts auto, boat, sub, balloon (10..13) where the names run Balloon, Car, Boat,
  // Sub: taken one for one, a boat would read "Car" and a balloon "Sub".
  static constexpr int name_of_code[15] = {13, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 9, 13};
  return vehicle_type_names[code >= 1 && code <= 14 ? name_of_code[code] : 13];
}

situation::situation() {
  reset();
  map_rect[0] = -0.85f;
  map_rect[1] = -1;
  map_rect[2] = 0.85f;
  map_rect[3] = 1;
  map_scale = 6000;
  map_redraw = move_selected = refresh_children = refresh_lists = false;
}

void situation::reset() {
  chase_view = false;
  is_protected = false;
  std::memset(path, 0, sizeof path);
  std::memset(vehicle_name, 0, sizeof vehicle_name);
  std::memset(vehicle_script, 0, sizeof vehicle_script);
  std::memset(vehicle_replay, 0, sizeof vehicle_replay);
  std::memset(animal_name, 0, sizeof animal_name);
  clear_array(vehicle_east);
  clear_array(vehicle_alt);
  clear_array(vehicle_north);
  clear_array(vehicle_beta);
  clear_array(vehicle_speed);
  clear_array(vehicle_rpm, unset);
  clear_array(vehicle_fuel);
  clear_array(vehicle_reefb);
  clear_array(vehicle_reefs);
  clear_array(vehicle_apspeed);
  clear_array(vehicle_apheading);
  clear_array(waypoint_count);
  clear_array(vehicle_next_waypoint);
  for (auto& route : vehicle_waypoint) clear_array(route);
  clear_array(vehicle_script_pos);
  clear_array(vehicle_replay_pos);
  clear_array(vehicle_is_broken);
  clear_array(vehicle_dock_flags);
  clear_array(vehicle_auto_flags);
  clear_array(vehicle_other_flags, -1);
  clear_array(vehicle_light_flags);
  for (auto& docks : vehicle_docks_pos) clear_array(docks);
  clear_array(tows);
  own_index = -1;
  vehicle_count = 0;
  animal_count = 0;
  rain_level = hail_level = snow_level = thunder_level = -1;
  sea_r = sea_g = sea_b = -1;
  camera_east = camera_north = camera_alt = camera_alfa = camera_beta = unset;
  chase_dist = time_of_day = time_offset = unset;
  daylight_saving = unset_daylight_saving;
  fog_alt = cloud_base = low_clouds = fog_air = wind_speed = wind_beta = unset;
  current_speed = current_dir = fog_sea = wave_height = k_bump = k_swell = unset;
  tide_alt = tide_amp = water_level = unset;
  std::memset(display_name, 0, sizeof display_name);
  std::memset(own_vehicle_name, 0, sizeof own_vehicle_name);
  selected_vehicle = selected_waypoint = scenery_index = map_item = map_location = 0;
  std::memset(unindexed_scenery, 0, sizeof unindexed_scenery);
  map_point = {0, 0, 0};
}

void situation::set_defaults() {
  // The names, numbers, routes, moorings and tows are emptied as a read would; the current, the
  // tide, the cockpit view and the map placement stay as they are.
  const float keep_current_speed = current_speed, keep_current_dir = current_dir;
  const float keep_tide_alt = tide_alt, keep_tide_amp = tide_amp;
  reset();
  current_speed = keep_current_speed;
  current_dir = keep_current_dir;
  tide_alt = keep_tide_alt;
  tide_amp = keep_tide_amp;
  map_redraw = refresh_children = refresh_lists = true;
  rain_level = hail_level = snow_level = thunder_level = 0;
  sea_r = 0;
  sea_g = 104;
  sea_b = 165;
  camera_east = camera_north = 0;
  camera_alt = 10;
  camera_alfa = camera_beta = 0;
  chase_dist = 10;
  daylight_saving = 1;
  time_of_day = 10;
  time_offset = 400;
  fog_air = 10000;
  fog_sea = 50;
  fog_alt = 1000;
  cloud_base = 1000;
  low_clouds = 0.25f;
  wind_speed = 5;
  wind_beta = pi;
  wave_height = 1;
  k_bump = 1;
  k_swell = 0.5f;
  water_level = 0;
}

void situation::remove_vehicle(int index) {
  if (index < 0 || index >= vehicle_count || vehicle_count > max_vehicles) return;
  const int last = vehicle_count - 1;
  auto shift = [&](auto& values) {
    std::move(std::begin(values) + index + 1, std::begin(values) + vehicle_count, std::begin(values) + index);
    values[last] = {};
  };
  auto shift_names = [&](char (&names)[max_vehicles][name_size]) {
    for (int i = index; i < last; ++i) std::memcpy(names[i], names[i + 1], name_size);
    std::memset(names[last], 0, name_size);
  };
  shift_names(vehicle_name);
  shift_names(vehicle_script);
  shift_names(vehicle_replay);
  shift(vehicle_east);
  shift(vehicle_alt);
  shift(vehicle_north);
  shift(vehicle_beta);
  shift(vehicle_speed);
  shift(vehicle_rpm);
  shift(vehicle_fuel);
  shift(vehicle_reefb);
  shift(vehicle_reefs);
  shift(vehicle_apspeed);
  shift(vehicle_apheading);
  shift(waypoint_count);
  shift(vehicle_next_waypoint);
  for (int i = index; i < last; ++i)
    std::copy(std::begin(vehicle_waypoint[i + 1]), std::end(vehicle_waypoint[i + 1]), vehicle_waypoint[i]);
  clear_array(vehicle_waypoint[last]);
  shift(vehicle_script_pos);
  shift(vehicle_replay_pos);
  shift(vehicle_is_broken);
  shift(vehicle_dock_flags);
  shift(vehicle_auto_flags);
  shift(vehicle_other_flags);
  shift(vehicle_light_flags);
  vehicle_rpm[last] = unset;
  vehicle_other_flags[last] = -1;
  for (int i = index; i < last; ++i)
    std::copy(std::begin(vehicle_docks_pos[i + 1]), std::end(vehicle_docks_pos[i + 1]), vehicle_docks_pos[i]);
  clear_array(vehicle_docks_pos[last]);

  // Tow pairs that name the removed vehicle go; the kept pairs follow their vehicles down and
  // close up, so the empty pairs (0, 0) stay at the end.
  situation_tow kept[max_tows] = {};
  int kept_count = 0;
  for (const situation_tow& t : tows) {
    if (t.tow_index == 0 && t.index_tow == 0) continue;
    if (t.tow_index == index || t.index_tow == index) continue;
    situation_tow moved = t;
    if (moved.tow_index > index) --moved.tow_index;
    if (moved.index_tow > index) --moved.index_tow;
    kept[kept_count++] = moved;
  }
  std::copy(std::begin(kept), std::end(kept), std::begin(tows));

  --vehicle_count;
  // The own vehicle keeps its vehicle: it moves down when an earlier one goes, and when it is
  // the one removed the vehicle before it takes its place (none when it was the first).
  if (own_index >= index) --own_index;
  if (own_index < -1) own_index = -1;
  selected_vehicle = std::min(selected_vehicle, vehicle_count);
}
