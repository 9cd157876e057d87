// The situation record: the parsed, editable form of one situation file (scenery, camera, time,
// weather, sea, animals and up to 24 vehicles with their routes, moorings and tows), plus the
// working state the situation editor shares with the map and weather windows it embeds. One
// global, g_situation, lives for the whole run; the main thread alone uses it.
//
// Unset values: floats hold 1,000,000 (set when their magnitude is below 900,000), the integer
// weather and sea fields and own_index hold -1 (set when 0 or more), daylight_saving holds
// 1,000,000 (set when strictly between -6 and 6).
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/math.h"

class scene_proxie;

struct situation_tow {
  std::int32_t tow_index = 0;  // the towing vehicle
  std::int32_t index_tow = 0;  // the towed vehicle; (0, 0) = no tow
};

class situation {
 public:
  static constexpr int max_vehicles = 24;
  static constexpr int max_animals = 24;
  static constexpr int max_waypoints = 64;
  static constexpr int max_docks = 14;
  static constexpr int max_tows = 14;
  static constexpr int name_size = 40;   // names of up to 39 characters
  static constexpr int path_size = 260;  // paths of up to 259 characters
  static constexpr float unset = 1000000.0f;
  static constexpr std::int32_t unset_daylight_saving = 1000000;
  // Lines are read into a buffer of this size: longer lines are skipped.
  static constexpr int line_size = 120;
  static constexpr int max_lines = 12000;

  // Type names of the vehicle index's type codes, shown by the summary.
  static constexpr const char* vehicle_type_names[14] = {
      "HangGlider", "ParaGlider", "UltraLight", "Glider", "Plane", "Trike", "ParaPlane",
      "AutoGyro",   "Helicopter", "Balloon",    "Car",    "Boat",  "Sub",   "Undefined"};
  // The type name of a vehicle index code (1..14, as the index reads the "[type]" word).
  static const char* type_name(int code);

  situation();
  situation(const situation&) = delete;
  situation& operator=(const situation&) = delete;

  static bool is_set(float value) { return std::fabs(value) < 900000.0f; }
  static bool has_index(int value) { return value >= 0; }
  bool has_daylight_saving() const { return daylight_saving > -6 && daylight_saving < 6; }

  // Empties the record before a file is read; camera_pos, camera_upright, the map placement,
  // the map scale and the editor flags stay.
  void reset();
  // The values of a new, empty situation.
  void set_defaults();
  // Removes one vehicle: later vehicles move down with all their data, the own index follows its
  // vehicle (none when the own vehicle goes), tow pairs naming it go and the rest are renumbered.
  void remove_vehicle(int index);

  // Reads a situation file ("situations\<name>.txt", a program path) into the record, looking
  // sceneries and vehicles up in the given index (the world context by default). False when the
  // file cannot be opened (the record is then reset but for path).
  bool read(const char* path);
  bool read(const char* path, const scene_proxie& index);
  // Reads the lines of a file already in memory, as read does after opening it (the record is
  // reset first and path kept as given).
  void read_text(std::string_view path, std::string_view text, const scene_proxie& index);
  // Completes the record after a read: the scenery from the camera when none was named, the own
  // vehicle's name, the map point and the display name.
  void after_load(const scene_proxie& index);
  // Holds every value the file gave to its physical range (one log line naming the file for each
  // value moved): places, altitudes, the weather, the sea, the time of day and the thunder.
  // Headings and directions are wrapped into one turn. Run by the readers before after_load.
  void hold_to_ranges();
  // Writes the record to a file (whole or not at all); notes is the text after the "@" line, or
  // null for the default text. False when the file could not be written (logged).
  bool write(const char* path, const char* notes);
  bool write(const char* path, const char* notes, const scene_proxie& index);
  // The summary the situation windows show: name, scenery and one line per vehicle.
  std::string summary_text(const scene_proxie& index) const;
  std::string summary_text() const;

  // The file title of a path: the text after the last backslash (or slash), cut at its last dot.
  static std::string file_title(std::string_view path);

  // ---- the situation
  bool chase_view = false;    // the camera chases the own vehicle ("[chase_dist]" given)
  bool is_protected = false;  // "[protected]": the editor refuses to save, rename or delete it
  char path[path_size] = {};  // the file last read or written, as the caller passed it
  char vehicle_name[max_vehicles][name_size] = {};    // folders under "vehicles"
  char vehicle_script[max_vehicles][name_size] = {};  // empty when none
  char vehicle_replay[max_vehicles][name_size] = {};  // empty when none
  char animal_name[max_animals][name_size] = {};      // names under "animals"
  float vehicle_east[max_vehicles] = {};   // degrees
  float vehicle_alt[max_vehicles] = {};    // world altitude, metres
  float vehicle_north[max_vehicles] = {};  // degrees
  float vehicle_beta[max_vehicles] = {};   // heading, radians
  // The following six: 0 = not given.
  float vehicle_speed[max_vehicles] = {};
  // The throttle lever, 0..1: unset (the 1,000,000 marker) when not given, so that a lever saved
  // at 0 comes back at 0.
  float vehicle_rpm[max_vehicles] = {};
  float vehicle_fuel[max_vehicles] = {};
  float vehicle_reefb[max_vehicles] = {};  // main sail
  float vehicle_reefs[max_vehicles] = {};  // jib
  float vehicle_apspeed[max_vehicles] = {};
  float vehicle_apheading[max_vehicles] = {};
  std::int32_t waypoint_count[max_vehicles] = {};  // 0..64
  std::int32_t vehicle_next_waypoint[max_vehicles] = {};
  vec3 vehicle_waypoint[max_vehicles][max_waypoints] = {};  // east, north (degrees), third value
  std::int32_t vehicle_script_pos[max_vehicles] = {};
  std::int32_t vehicle_replay_pos[max_vehicles] = {};
  std::int32_t vehicle_is_broken[max_vehicles] = {};  // sink level; 0 intact
  std::int32_t vehicle_dock_flags[max_vehicles] = {};
  std::int32_t vehicle_auto_flags[max_vehicles] = {};
  // 1 engine running, 2 lights master, 4 tow cable out, 8 parking brake on; -1 when not given (0
  // is a vehicle saved with all four off).
  std::int32_t vehicle_other_flags[max_vehicles] = {};
  // 1 master, 2 mesh, 4 source, 8 cabin, 16 running, 32 anchor
  std::int32_t vehicle_light_flags[max_vehicles] = {};
  vec3 vehicle_docks_pos[max_vehicles][max_docks] = {};  // offsets from the vehicle; zero = none
  situation_tow tows[max_tows] = {};
  std::int32_t own_index = -1;  // -1: free camera
  std::int32_t vehicle_count = 0;
  std::int32_t animal_count = 0;
  std::int32_t rain_level = -1, hail_level = -1, snow_level = -1;  // 0..1024
  std::int32_t thunder_level = -1;
  std::int32_t sea_r = -1, sea_g = -1, sea_b = -1;  // 0..255
  float camera_east = unset, camera_north = unset;  // degrees
  float camera_alt = unset;                         // world altitude, metres
  float camera_alfa = unset, camera_beta = unset;   // pitch and heading, radians
  float chase_dist = unset;
  float time_of_day = unset;  // hours
  float time_offset = unset;  // the world context's date value
  std::int32_t daylight_saving = unset_daylight_saving;
  float fog_alt = unset;
  float cloud_base = unset;
  float low_clouds = unset;  // 0..1
  float fog_air = unset;     // metres
  float wind_speed = unset;  // m/s
  float wind_beta = unset;   // radians
  float current_speed = unset;
  float current_dir = unset;  // radians, the direction the current flows toward
  float fog_sea = unset;
  float wave_height = unset;
  float k_bump = unset;
  float k_swell = unset;
  float tide_alt = unset, tide_amp = unset;
  float water_level = unset;
  vec3 camera_pos = {0, 0, 0};         // cockpit viewpoint of the own vehicle
  std::int32_t camera_upright = -1;    // -1 unset
  char display_name[name_size] = {};   // file title of path
  char own_vehicle_name[name_size] = {};

  // ---- the editor's working state
  std::int32_t selected_vehicle = 0;   // index + 1; 0 none
  std::int32_t selected_waypoint = 0;
  std::int32_t scenery_index = 0;      // position + 1 in the scenery index; 0 none
  // The scenery the file named when the index holds none of that name: written back as it was,
  // ahead of scenery_index (whoever chooses another scenery clears it).
  char unindexed_scenery[name_size] = {};
  std::int32_t map_item = 0;           // the scenery map window's selected title
  std::int32_t map_location = 0;       // the scenery maps' selected location, 1-based; 0 none
  vec3 map_point = {0, 0, 0};          // east, north, third value
  float map_rect[4] = {-0.85f, -1, 0.85f, 1};  // left, bottom, right, top
  float map_scale = 6000;
  bool map_redraw = false;
  bool move_selected = false;
  bool refresh_children = false;
  bool refresh_lists = false;
};

extern situation g_situation;
