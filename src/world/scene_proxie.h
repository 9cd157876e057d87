// The world context: what every part of the program asks of the world. One global object
// (g_scene_proxie) holds the clock, the environment, the pointers into the active camera, the
// floating origin, the scenery and vehicle indexes, the route and navaids, the status text and
// message log, and the scratch state of the hit tests, the GUI and the design tools.
//
// Members are plain values, fixed arrays and non-owning pointers; construction allocates nothing
// and touches no device or file. Everything is used by the main thread, except wind_speed,
// wind_beta and frame_seconds, which the sea's wave worker reads while the main thread runs.
// What the scene graph and the input services read lives in their bases (graph_world,
// input_world) under the same names.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/gfx/device.h"
#include "platform/gfx/light.h"
#include "platform/http.h"
#include "platform/math.h"
#include "platform/resources.h"
#include "scene_graph/graph_world.h"
#include "world/design_list.h"
#include "world/mouse_receivers.h"

class frame;
class weapon;
class element;
class gui_window;
class gui_rect;
class sound_buffer;
class mouse;
class vehicle;

// One radio navigation aid of the loaded scenery.
struct navaid {
  std::int32_t kind = 0;  // 1 ADF, 2 VOR, 3 ILS, 0 unknown
  char name[24] = {};
  float east = 0;      // degrees
  float north = 0;     // degrees
  float altitude = 0;  // metres
  float heading = 0;   // degrees
  float frequency = 0;
  float range = 0;  // metres
};
static_assert(sizeof(navaid) == 52);

// The values the weather moves between: a forecast's start or target.
struct weather_values {
  float wind_direction = 0;  // radians
  float wind_speed = 0;      // m/s
  float wave_height = 0;     // m
  float visibility = 25000;  // m
  float cloud_cover = 0;     // 0..1
  float time_of_day = 0;     // hours: when the start was taken, or when the target is reached
  float cloud_base = 1000;   // m
  float fog_alt = 1000;      // m
  float far_distance = 150000;   // m: drawn with a forecast (0..150000), kept in its place, read by nothing
  float cloud_thickness = 1000;  // m
  float weather_class = 0;   // 0.5 clear .. 8.5 snow
  static constexpr int count = 11;
  float& operator[](int i) { return (&wind_direction)[i]; }
  float operator[](int i) const { return (&wind_direction)[i]; }
};
static_assert(sizeof(weather_values) == weather_values::count * sizeof(float));

// A calendar date and time, field for field as the program's date records keep them; day of
// week and milliseconds stay 0.
struct system_time {
  std::uint16_t year = 0;
  std::uint16_t month = 0;  // 1..12
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;  // 1..31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// (index, extent) pair of the scenery drawing order.
struct index_extent {
  int index;
  float extent;
};
// Larger extent first.
bool compare_extent_desc(const index_extent& a, const index_extent& b);

// The members the scene graph and the input services read live in graph_world and input_world.
class scene_proxie : public graph_world {
  std::int32_t time_hold_ = 0;  // tick from which the time of day last advanced
  bool time_hold_set_ = false;
  bool cube_night_ = false;  // night value the reflection cube was last made for
  // Each converter's last date value and the calendar date found for it.
  struct date_cache {
    float value = 0;
    bool valid = false;
    int year = 2005, month = 1, day = 1;
  };
  date_cache local_date_, utc_date_;

 public:
  static constexpr int navaid_capacity = 1024;
  static constexpr int route_capacity = 64;
  static constexpr int vehicle_index_capacity = 1024;
  static constexpr int scenery_capacity = 1024;
  static constexpr int index_name_size = 40;  // names of up to 39 characters
  static constexpr int message_lines = 1024;
  static constexpr int message_width = 128;  // 127 characters and the terminator
  static constexpr int buffet_cells = 100;
  static constexpr int design_list_capacity = 1024;

  scene_proxie();
  scene_proxie(const scene_proxie&) = delete;
  scene_proxie& operator=(const scene_proxie&) = delete;

  // ---- navigation and route
  int navaid_count = 0;
  navaid navaids[navaid_capacity] = {};
  int tracked_adf = -1;  // navaid indexes tracked by an instrument this frame; -1 none
  int tracked_ils = -1;
  int tracked_vor = -1;
  float tracked_vor_radial = 0;
  bool surface_panel = false;  // the panel being loaded or updated is a surface vehicle's
  int route_count = 0;
  float route_east[route_capacity] = {};
  float route_north[route_capacity] = {};
  float route_alt[route_capacity] = {};
  // The route operations act on the scene's vehicles and the current one: the scene fills them
  // (each does nothing while empty). `vehicle` is a 1-based vehicle index, 0 for the current
  // vehicle or, without one, every vehicle and the world route.
  std::function<void(float east, float north, int vehicle)> add_waypoint;
  std::function<void(int vehicle)> remove_last_waypoint;
  std::function<void()> load_route_from_vehicle;  // the world route from the current vehicle
  std::function<void()> reverse_route;            // reversed, and given to the current vehicle
  std::function<void(int waypoint, int vehicle)> set_goto_waypoint;
  // The route given to the vehicles the peer drives (peer non-zero), then the marks placed.
  std::function<void(int peer)> update_waypoint_marks;
  // The current vehicle, or the camera without one, to a position (degrees, absolute metres).
  std::function<void(float east, float north, float altitude)> go_to_geo_position;
  // Makes a waypoint mark (a blinker of "common\blink_wpt.def" at scale 1) as a child of the
  // group; null when it cannot. The scenery objects fill it; until then no mark is made.
  std::function<frame*(frame& group)> make_waypoint_mark;
  // Empties the table and reads "scenery\<scenery_name>\navaids.txt"; false (table empty) when
  // the file cannot be opened. Each station's altitude is the terrain height under it.
  bool load_navaids();
  // The radio operations reach the panels through g_radio_panels (radio_panels.h): tuning,
  // resetting and calibrating act on the current vehicle's panel and on the scene's while it is
  // shown; the queries ask the vehicle's panel first. Radio 1 is the ADF, 2 NAV1, 3 NAV2.
  bool get_tuned_navaid(int& index, int radio) const;
  bool get_navaid_distance(float& metres, int radio) const;
  bool tune_radio(int navaid_index, int radio);
  void reset_radios();
  void calibrate_gyro_adf();

  // ---- vehicle index
  int vehicle_index_count = 0;
  int firing_vehicle = -1;  // table index of the vehicle whose weapons step; -1 otherwise
  int vehicle_index_type[vehicle_index_capacity] = {};
  char vehicle_index_name[vehicle_index_capacity][index_name_size] = {};
  float vehicle_index_size[vehicle_index_capacity] = {};  // boat length or wing span
  int vehicle_index_flags[vehicle_index_capacity] = {};   // vehicle_flag_... bits

  static constexpr int vehicle_flag_sails = 1;
  static constexpr int vehicle_flag_amphibious = 2;
  static constexpr int vehicle_flag_jet = 4;
  static constexpr int vehicle_flag_props = 8;  // more than one propeller

  // ---- texts
  // Short result texts for the user; the status line shows them.
  std::string situation_name;  // the situation last applied
  std::string scenery_name;    // folder of the loaded scenery under "scenery"
  // The same name as fixed text (cut to 119 characters), set with it: a panel's slot points at it
  // for as long as the program runs.
  char scenery_name_text[120] = {};
  std::string vehicle_folder;  // "vehicles\<name>" while that vehicle's panel loads, else empty
  char message_log[message_lines][message_width] = {};  // newest line first
  int message_count = 0;  // lines pushed since the last clear (may exceed the lines kept)
  // The newest line as it was pushed, and how many times in a row: a repeat counts on that line
  // instead of filling the log.
  std::string newest_message;
  int newest_repeats = 0;

  // ---- clock
  float sim_rate = 1;
  float frame_ms = 1;  // smoothed real milliseconds per frame (not clamped)
  float dampening = 0.1f;
  int sub_steps = 1;
  float sub_step_seconds = 0.01f;
  int fps = 25;
  int status_mode = 1;  // status line: 0 nothing, 1 frame rate, 2 position
  std::int32_t last_tick = 0;
  // Where the clock reads the time; tests put their own clock here.
  std::function<std::int32_t()> clock_source = tick_count;
  // Called by update_clock when the night flag changed since the last swap, to re-create the
  // reflection cube for day or night. Installed with the global textures.
  std::function<void(bool night)> reload_reflection_cube;

  // ---- environment
  float light_color[3] = {1, 1, 1};
  float ambient_color[3] = {0.5f, 0.5f, 0.5f};  // ambient part of the world light, set by the sky
  int sky_color[3] = {225, 240, 255};
  int sea_color[3] = {0, 64, 96};
  // Written by the scene's fog set-up: the fog end distance, the visibility blended towards the
  // clear view above the low fog, and the two under-water tints (1 above the water).
  float fog_distance = 10000;
  float blended_visibility = 10000;
  vec4 underwater_tint[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
  int daylight_saving = 1;  // hours
  float time_of_day = 10;   // hours, 0 to below 24
  float date_value = 132;   // 24 units a year
  float tide_alt = 0;
  float tide_amp = 0;
  float buffet_cell_size = 5;
  float buffet_scale_x = 1;
  float buffet_scale_y = 2;
  float buffet_drift_x = 0;
  float buffet_drift_z = 0;
  vec3 buffet_vectors[buffet_cells][buffet_cells];  // components uniform in [-1, 1]

  // ---- weather and world parameters
  std::atomic<float> wind_beta{0.0f};   // direction, radians
  float cloud_base = 1000;
  float high_alt = 15240;
  float max_objects_alt = 3000;
  float shadow_extent = 256;
  float shadow_alt = 500;
  float height_map_cell = 0.5f;
  float height_map_lift = 10;
  float cloud_fog = 35000;
  float cloud_fog_far = 5000;
  // The forecast: the weather recorded when the target was chosen and the weather to reach.
  weather_values weather_target;
  weather_values weather_start;
  // Sets the wind speed (m/s) and the heading the air moves towards (radians, brought towards
  // [0, 2 pi] by one turn each way), and the wind velocity from them.
  void set_wind(float speed, float beta);
  // Vertical air speed of the wind blowing against the terrain slope at a point; fades with the
  // height above ground higher than 10 m.
  void slope_wind_at(float x, float y, float z, float& lift) const;
  // Wind velocity at a point: the mean wind, the slope lift and, with buffets on and below
  // 1000 m over the cloud base, the gusts of buffet_vectors travelling with the buffet drift.
  // A point that is not a number gets the mean wind.
  vec3 wind_at(vec3& out, float x, float y, float z) const;
  // Vertical surge the waves give a point just under the surface: down under a crest.
  float wave_surge_at(float x, float y, float z) const;
  float wave_cell_size = 1;  // metres between the sea's wave grid points; the sea writes it

  // ---- terrain forwarders (heights are in the world frame). The terrain installs the queries;
  // until it does, the world is flat sea bed and the degree is 111120 m.
  std::function<void(float x, float z, std::uint32_t mask, float* height, float lowering)> textures_height_query;
  std::function<void(float x, float z, float* height, vec3* normal)> height_normal_query;
  std::function<void(float x, float z, vec3* normal)> normal_query;
  std::function<bool(std::uint32_t mask, float distance)> texture_near_camera_query;
  std::function<void(float x, float z, float* east, float* north)> grid_to_geo_query;
  std::function<void(float east, float north, float* x, float* z)> geo_to_world_query;
  void height_on_textures(float x, float z, std::uint32_t mask, float& height, float lowering) const;
  void terrain_normal(float x, float z, vec3& normal) const;
  void terrain_height_and_normal(float x, float z, float& height, vec3& normal) const;
  bool texture_near_camera(std::uint32_t mask, float distance) const;
  void grid_to_geo(float& east, float& north, float x, float z) const;
  void world_to_geo(float& east, float& north, float x, float z) const;
  void geo_to_world(float east, float north, float& x, float& z) const;
  // The heights of the ground and the water under the current vehicle; false in free camera.
  // The scene fills it.
  std::function<bool(float& ground, float& water)> current_vehicle_surface;
  // The simulated time of day and date from the computer's local clock.
  void set_date_from_clock();
  // Where set_date_from_clock reads the computer's clock; tests put their own here.
  std::function<platform::civil_time()> local_clock = platform::local_time;
  // The simulated local date and time.
  void get_local_date_time(system_time& out);
  // The same moment at the zone of the camera's longitude (15 degrees an hour); an hour that
  // leaves the day moves the date with it.
  void get_utc_date_time(system_time& out);
  // The same from a given local date and time.
  void set_date_from_clock(int year, int month, int day, int hour, int minute, int second);
  // Fetches the real weather at a place (degrees) and applies it; silent until the program
  // links it.
  std::function<void(float latitude, float longitude)> fetch_web_weather;
  // ---- the weather service that fetch_web_weather asks
  // Its current-weather request for a place (degrees), from the address and application key in
  // the environment (QUELMAR_WEATHER_URL, e.g. "https://host", and QUELMAR_WEATHER_KEY). Empty
  // when either is missing or unusable, which the message log says once. The request holds the
  // key: it is never logged.
  std::string web_weather_request(float latitude, float longitude);
  // One GET with the program's agent and time limits, as work that any thread may run: it holds
  // its own copy of the transport and reads nothing else of the world, and gives up when its
  // cancel flag rises. Its answer holds at most `size` bytes of the page (the rest is cut);
  // nothing when the service cannot be reached or refuses the URL.
  std::function<std::optional<std::string>(const std::atomic<bool>& cancel)> web_page_job(const std::string& url,
                                                                                          std::size_t size) const;
  // The text value of the first occurrence of `key` in `text`: what follows the key up to the
  // next ',' or '}', whichever comes first. False when the key is missing, when either mark is
  // missing after it, or when the value is 40 characters or longer.
  static bool read_json_value(std::string_view key, std::string& out, std::string_view text);
  // Where the request, the environment and the computer's clock in Coordinated Universal Time
  // come from; tests put their own here.
  std::function<bool(const platform::http_request& request, std::string& body)> web_transport = platform::http_get;
  std::function<std::string(const char* name)> read_environment = environment_text;
  std::function<platform::civil_time()> utc_clock = platform::utc_time;
  long web_connect_timeout_ms = 10000;
  long web_total_timeout_ms = 20000;
  bool web_weather_off_said = false;  // the message log told that the service is not set
  static std::string environment_text(const char* name);
  // Sends the weather message to every peer of the network session; silent while there is none.
  std::function<void()> send_weather_message;
  // Fills a game message of that type from the scene and sends it to one player (99: all);
  // silent while there is no session.
  std::function<void(int type, int player)> send_game_message;
  // The under-water view effects are on this frame (set by the terrain's pass preparation).
  bool underwater_effects = false;
  float ray_ground_height = 0;
  int ray_vehicle = 0;
  int deck_vehicle = 0;  // 1-based; 0 none
  // Ties a vehicle that touched down with its hook lowered to the tow cable of the deck vehicle
  // that the deck search holds; the moorings fill it in (nothing happens until then).
  std::function<void(vehicle& v)> attach_hook;
  // Road following of a land vehicle: steers `stick_x` (and sets `stick_x_set`) toward the next
  // point of a nearby road and answers whether it found one; the roads fill it in (until they
  // exist no road is found).
  std::function<bool(vehicle& v)> follow_road;
  std::int32_t cursor_hold_until = 0;
  vec3 deck_velocity{0, 0, 0};
  frame* telescope_target = nullptr;
  weapon* firing_weapon = nullptr;  // the weapon whose shot is being resolved
  element* ray_hit_element = nullptr;
  frame* marked_frame = nullptr;
  frame* hit_vehicle_frame = nullptr;  // body of the vehicle hit by the last weapon hit resolution

  // ---- camera
  float camera_east = 0;  // degrees
  float camera_north = 0;
  // The active camera's pointers are the graph's and the input's.
  mat4* bump_animation = nullptr;  // set by the sky

  // ---- height maps, mouse buttons, sky light
  float water_plane[4] = {};
  float height_map_cells[2] = {0.5f, 2.0f};
  // Top-down object height maps, 512 x 512 row-major, columns east and rows south: each cell is
  // the highest object surface plus 5000 (0: no object). Map 0 answers heights, map 1 cover.
  float* height_map_buffers[2] = {};  // read-back buffers of the height-map surfaces
  float height_map_centre[2][2] = {};  // absolute (x, z) under column 256, row 256
  float bridge_clearance = 10;          // decks higher than this above a vehicle are passed under
  // With `height`: raises it to the object surface under the world point and answers true when
  // that surface is above it (decks over `reference` + bridge_clearance ignored with
  // pass_under_bridge). Without: whether any object covers the point. False outside the maps, for
  // a missing map or a point that is not a number.
  bool sample_height_map(float x, float z, float* height, const float* reference) const;
  // A vertical origin shift by dy: the maps hold world heights, so every object cell moves with
  // the world (an object pushed below the bottom of the range stays an object).
  void shift_height_maps(float dy);
  // Points the graph's object queries at the height maps: the heights only while the dense
  // detail is active and collisions are checked, the cover always. The constructor calls it.
  void install_height_map_queries();
  // ---- ray tests over the height maps and the ground (false while the dense detail is off or
  // for a ray that is not a number). The height where a test stopped and what was hit.
  float hit_height = 0;
  vec3 hit_velocity{0, 0, 0};
  // Marches the map the ray starts in (map 0 first), one cell a step for 256 steps; on a hit the
  // distance, hit_height and the flag (1) are written. Decks over the ray point by more than
  // bridge_clearance are passed under with pass_under_bridge.
  bool ray_hit_height_maps(const vec3& direction, const vec3& origin, float& distance, std::uint8_t& flag);
  // Whether objects of either map rise above the start, or the terrain, sampled every 50 m up to
  // 450 m, rises above the ray.
  bool ray_blocked_by_ground(const vec3& direction, const vec3& origin, float& distance);
  // Index of the vehicle whose physics step runs; -1 outside the vehicle steps.
  int stepping_vehicle = -1;
  element* hit_element = nullptr;  // root element of the vehicle the last vehicle ray hit
  // Whether the ray meets another vehicle's hull within 50 m (hit_velocity and hit_element
  // then name it), and the blast that crashes every vehicle within `strength` metres when it is
  // above 50. The scene, which holds the vehicles, fills them; false and nothing until then.
  std::function<bool(const vec3& direction, const vec3& origin, float& distance)> vehicle_ray_query;
  std::function<void(float x, float y, float z, float strength)> vehicle_blast_query;
  bool ray_hit_vehicles(const vec3& direction, const vec3& origin, float& distance) {
    hit_element = nullptr;
    return vehicle_ray_query ? vehicle_ray_query(direction, origin, distance) : false;
  }
  void blast_vehicles(float x, float y, float z, float strength) {
    if (vehicle_blast_query) vehicle_blast_query(x, y, z, strength);
  }
  // The velocity of the deck that the last deck search found, at world (x, z); the scene fills
  // it (graph_world's deck_query is the search). Zero while empty or no deck is held.
  std::function<vec3(float x, float z)> deck_velocity_query;
  vec3 deck_velocity_at(float x, float z) const {
    return deck_vehicle != 0 && deck_velocity_query ? deck_velocity_query(x, z) : vec3{0, 0, 0};
  }
  // Each height map's absolute x, origin y, absolute z and half-width at its last draw; a
  // half-width of 0: not drawn since its grid was made.
  vec4 height_map_frame[2] = {};

  // ---- overlay transforms, light and materials
  mat4 overlay_scale = mat4::identity();
  // Overlays the GUI render asks for on the main screen; their owners fill them in (nothing is
  // drawn while they are empty). Windows hold the camera information back until camera_info_hold.
  std::function<void()> draw_g_force_tint;
  std::function<void()> draw_view_labels;
  std::function<void(gui_window* root)> draw_status_line;
  std::function<void()> draw_camera_info;
  std::int32_t camera_info_hold = 0;
  // What the vehicle editor's request asks of the current vehicle; filled by the vehicles' owner.
  std::function<bool()> has_current_vehicle;
  std::function<bool()> current_vehicle_has_elements;
  std::function<bool()> current_vehicle_has_components;
  gfx::light sun_light;  // the sun's light record until the sky makes its own (sky_light)
  // The sun's light record: the sky's once it exists, else sun_light.
  const gfx::light& sun_record() const { return sky_light ? *sky_light : sun_light; }
  vec4 foam_position{0, 0, 0, 0};  // read by the water effect

  // ---- scenery index
  int scenery_count = 0;
  int scenery_order[scenery_capacity] = {};  // largest latitude extent first
  char scenery_names[scenery_capacity][index_name_size] = {};
  float scenery_left[scenery_capacity] = {};  // degrees
  float scenery_lower[scenery_capacity] = {};
  float scenery_right[scenery_capacity] = {};
  float scenery_upper[scenery_capacity] = {};

  // ---- GUI, input and mode state
  bool scenery_loaded = false;
  // The GUI's own interaction state (edit buffer, focus, key capture) lives in the gui.
  bool mouse_drag[3] = {};
  bool show_docking_points = false;
  bool show_bounding_box = false;
  std::int32_t gui_hold_until = 0;
  frame* design_frame = nullptr;
  bool design_option = true;
  // The design lists (selected, hidden, ignored) and the node last added to or put into the
  // selection; all weak, so a node that goes leaves them.
  design_list selected_objects, hidden_objects, ignored_objects;
  frame_ref last_selected;
  int selected_count() const { return selected_objects.count(); }
  int hidden_count() const { return hidden_objects.count(); }
  int ignored_count() const { return ignored_objects.count(); }
  // New design objects stand on the water where the view centre is over the sea (the Objects
  // Management window's box; on from the start, so that an object added over the sea is seen
  // where the user looks rather than laid on the sea floor).
  bool objects_above_water = true;
  bool texture_design_view = false;
  float texture_brush = 0;
  bool mouse_dragged = false;
  float pick_window[4] = {};
  mat4 pick_view_projection{};
  std::string loading_text;  // at most 119 characters
  // Formats a loading message into loading_text (cut to 119 characters), shows it on the status
  // line and paints it on the loading screen that is up.
  void loading_message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The loading screen's painter; the program links the overlay's here.
  std::function<void(const char* text)> paint_loading;
  float bump_rate = 0.25f;
  bool grid_visible = false;  // the design reference grid is drawn at grid_height
  float grid_height = 0;
  int vehicle_pass = 0;  // 0 outside a vehicle's drawing, 1 body and cockpit pass, 2 model pass
  // Per-frame render switches set by the terrain's pass preparation, the camera, the vehicle
  // camera texture, the smoke and the water draw (camera_above_water is the tenth).
  bool waves_on = false;
  bool reflections_on = false;
  bool shadows_on = false;
  bool caustics_on = false;
  bool below_shadow_altitude = false;
  bool dense_altitude_active = false;
  bool water_nearby = false;
  bool camera_low_over_water = false;
  bool screen_copy_wanted = false;
  // Whether the camera (or, with a vehicle, the surface under it) is below [dense_alt].
  bool within_dense_altitude() const;

  // ---- render-pass entry points: each runs the scene's pass of the same name; the scene
  // installs them (empty: the pass is skipped).
  std::function<void(bool camera_above_water)> set_fog_and_light;
  std::function<void()> set_mesh_effect_params;
  std::function<void()> refresh_shadow_map;
  std::function<void()> update_height_maps;
  std::function<void()> render_screen_texture;
  std::function<void()> render_reflection_texture;
  std::function<void()> render_refraction_texture;
  std::function<void()> render_shadow_cascades;
  std::function<void()> render_shore_wake_texture;

  // ---- clock and message log
  // Once per frame, first in the scene's frame update: the frame time, the simulated step and
  // its sub-steps, the time of day and date, and the reflection cube for day or night.
  void update_clock();
  // The tick the time of day last advanced from (unset before the first frame). Whoever puts
  // the clock back puts this back with it, or the time of day stands still until the clock
  // passes it again.
  struct time_hold_state {
    std::int32_t tick = 0;
    bool set = false;
  };
  time_hold_state time_hold() const { return {time_hold_, time_hold_set_}; }
  void restore_time_hold(const time_hold_state& h) {
    time_hold_ = h.tick;
    time_hold_set_ = h.set;
  }
  // Puts a line (cut to 127 characters) on top of the log; returns the new message_count. The
  // same text as the newest line is not added again: that line shows its count, "text (x3)".
  int push_message(std::string_view text);
  void clear_messages();

  // ---- scenery and vehicle index
  // Rebuilds the scenery index from the folders under "scenery".
  void index_sceneries();
  // Moves vehicle folders of the older layout into "vehicles", then rebuilds the vehicle index.
  void index_vehicles();
  // Adds one folder under "vehicles" to the vehicle index; false when it was not added.
  bool read_vehicle_summary(std::string_view name);
  // 1-based index of the scenery for a position in degrees: the smallest area containing it,
  // else the nearest within 0.1 degree; 0 when none. Of equal areas containing it, `preferred`
  // (1-based; 0 none) wins, else the first.
  int find_scenery_area(float east, float north, int preferred = 0) const;
  // 1-based index of the scenery folder of that name; 0 when the index has none.
  int scenery_area_named(std::string_view name) const;
  // Vehicle type code of a [type] line; 0 when no known word is in it.
  static int vehicle_type_code(std::string_view line);
  // The imports of the older folder layouts, filled by the design tools at start-up (empty, the
  // folder is logged and left out). The scenery import asks first; with `convert` it converts a
  // folder without elevation files and indexes it itself, without it only the older description
  // files of an indexed folder. The vehicle import converts a folder without vehicle.cfg and
  // indexes it; true when it was added.
  std::function<void(std::string_view folder, bool convert)> import_older_scenery;
  // Folders under "scenery" with neither a tile nor an older description, already logged.
  std::vector<std::string> sceneries_left_alone;
  std::function<bool(std::string_view folder)> import_older_vehicle;

  // Releases the device objects, resets the device for the new presentation parameters and
  // makes them again. On failure the window goes idle and the program is asked to quit.
  bool reset_device();
  // The scene's own release and re-creation around that reset; the program fills them in.
  std::function<void()> scene_lost_device;
  std::function<void()> scene_reset_device;
  // Starts the next music track (after a track ended).
  void start_music();

  // ---- scene graph services
  // Heights, the origin move and the camera-relative motion are the graph's.
  // ---- the design lists
  // Adds the node to the selection when its position projects strictly inside pick_window
  // (nodes at or behind the camera never do).
  void pick_if_in_window(frame* node) override;
  // Sets pick_window from two pixel corners (in either order) and pick_view_projection from the
  // camera, for the window selection that follows.
  void begin_window_selection(int x0, int y0, int x1, int y1);
  // Appends the node with its box shown and makes it last_selected; a node already selected, a
  // no_select node or a full selection is refused.
  void add_to_selection(frame* node);
  bool is_selected(const frame* node) const { return selected_objects.contains(node); }
  // Its box goes and last_selected becomes null; false when it was not selected.
  bool remove_from_selection(frame* node);
  // The new node takes the old one's place and box and becomes last_selected.
  void replace_in_selection(frame* old_node, frame* new_node);
  // Every selected node and its descendants lose their box; last_selected becomes null.
  void clear_selection();
  // Forgets the selected, hidden and ignored objects and last_selected (their frames are about
  // to go); boxes and flags of the frames are not touched.
  void clear_design_lists();
  // The ignored objects take part in hit tests again; the list is emptied.
  void restore_ignored_objects();
  // The hidden objects are drawn again; the list is emptied.
  void show_all_hidden();
  // "%d objects selected" on the status line while design mode is on.
  void report_selection_count();


  // ---- music and scene sounds
  // Plays one music file when sound and music are on: over and over with `repeat`, else once,
  // its end starting the next track.
  void play_music_file(const std::string& path, bool repeat);
  void stop_music();
  // The scene's sound slots (0 wind, 1 thunder, 2 rain, 3 wave, 4 click, 5 check, 6 change,
  // 7 beep, 8 mark, 9 rocket_stop, 10 bwave, 11 the last sound file played), linked at start-up.
  static constexpr int scene_sound_slots = 12;
  sound_buffer** scene_sounds = nullptr;
  // Mode 0 once, 1 from the start even while it plays, 2 looping; other indexes do nothing.
  void play_scene_sound(int index, int mode);
  void stop_scene_sound(int index);
  void set_scene_sound_volume(int index, int volume);
  // Plays a WAV file once in slot 11, releasing the one played before; while the device is ready.
  // An empty path only stops and releases the one played before.
  void play_sound_file(const std::string& path);

  // ---- the scene's groups (linked at start-up); a node goes in as an ordinary child
  frame** objects_group = nullptr;
  frame** effects_group = nullptr;
  frame** managed_group = nullptr;
  void add_to_objects(frame* node);
  void add_to_effects(frame* node);
  void add_to_managed(frame* node);

  // ---- what the vehicles ask of the scene's services. Each owner fills its own when it exists;
  // an empty one does nothing (and answers false).
  // Bursts at a world point: under `parent`, or in the effects group when it is null.
  std::function<void(const vec3& at, frame* parent, float size)> spawn_explosion_burst;
  std::function<void(const vec3& at, frame* parent, float size)> spawn_splash_burst;
  std::function<void(frame& parent, float strength)> spawn_smoke;  // a smoke object under the node
  // Moves the vehicle of that table index clear of the others.
  std::function<void(int vehicle_index)> clear_vehicle_overlap;
  // Keeps the reported bow point when it is nearer to the camera than the one kept.
  std::function<void(const vec3& point, const vec3& velocity, float size, float value, int vehicle_index)>
      keep_nearest_bow_point;
  // Whether another afloat vehicle closes on the afloat vehicle of that table index.
  std::function<bool(int vehicle_index)> on_collision_course;
  // The camera chasing the vehicle detaches where it is.
  std::function<void(vehicle& v)> detach_camera_if_current;
  // The user's camera chases the vehicle's ejected pilot (a node), or, with null, goes free where
  // it looks and the vehicle is no longer current.
  std::function<void(vehicle& v, frame* ejected)> ejection_camera;
  // A camera that chases or sits on the node (or a node under it) lets go before the node goes.
  std::function<void(frame* node)> forget_camera_target;
  // Lets go of what the tow cable holds (true), or with nothing on it and the flag, the hook.
  std::function<bool(vehicle& v, bool release_hook)> release_cable;
  // The scene's vehicles in table order; none while empty.
  std::function<std::span<vehicle* const>()> vehicle_table;
  std::span<vehicle* const> scene_vehicles() const {
    return vehicle_table ? vehicle_table() : std::span<vehicle* const>{};
  }
  // Every vehicle's tracks and replay emptied.
  std::function<void()> clear_all_tracks;

  // ---- render targets, texture pool, global textures, pick ray
  // The render-target table (render_targets) is the graph's.
  static constexpr int texture_pool_size = 64;
  static constexpr int first_gdi_slot = texture_slot::first_gdi;      // 152 to 157 hold the GDI objects
  static constexpr int height_map_size = 512;
  gfx::render_to_surface_ptr screen_rts;      // half screen, X8R8G8B8: targets 5, 6, 7
  gfx::render_to_surface_ptr instrument_rts;  // 1024, A8R8G8B8: instrument pictures, shore wake
  gfx::render_to_surface_ptr shadow_rts;      // 1024, R32F: shadow maps
  gfx::render_to_surface_ptr camera_rts;      // half screen, X8R8G8B8: vehicle camera
  std::array<gfx::texture_ptr, texture_pool_size> texture_pool;
  // The fill of each pool slot (0 while empty); a claim holds the value it was given.
  std::array<std::uint64_t, texture_pool_size> texture_pool_serials{};
  std::uint64_t last_pool_serial = 0;
  // Font (152), white brush (153), black and white pens (154, 155), two brushes (156, 157).
  std::array<std::shared_ptr<platform::gdi_object>, global_texture_slots - first_gdi_slot> gdi_objects;
  // Storage behind height_map_buffers.
  std::array<std::vector<float>, 2> height_map_storage;

  // Everything of the global textures and GDI objects, then the render targets; once, at start-up.
  void load_global_textures();
  // The render-to-surface objects and render targets (not the pool); again after a reset.
  void create_render_targets();
  // What create_render_targets made, the read-back buffers and every pool texture.
  void release_render_targets();
  // The global textures and GDI objects, then the render targets; finds nothing the second time.
  void release_global_textures();
  // A texture made in the first empty pool slot; an empty claim when all are taken or the
  // creation failed.
  pool_claim alloc_pool_texture() override;
  // The claimed texture; null for an empty or stale claim.
  gfx::texture_ptr pool_texture(const pool_claim& claim) const override;
  // Empties the claimed slot when the claim is current; clears the claim.
  void free_pool_texture(pool_claim& claim) override;
  // The back buffer's size in pixels (each at least 1).
  void back_buffer_pixels(int& width, int& height) const;
  // Pixel position to normalised device coordinates of the back buffer; always true.
  bool pixel_to_ndc(int x, int y, float& out_x, float& out_y) const;
  // The world ray through a pixel: from the camera (perspective) or the 2D overlay; always true.
  bool pick_ray(vec3& direction, vec3& origin, int x, int y, bool perspective) const;
  // ---- end render targets

  // ---- effects and shaders
  // The stand-alone programs (null when the program carries no such source; binding null
  // falls back to the fixed-function pipeline) and the three effects with their handles.
  // (the 16 shaders are the graph's)
  // The mesh effect lives in graph_world; teardown releases terrain, water, then mesh.
  ::water_effect water_effect;
  ::terrain_effect terrain_effect;
  // Where the compiled-in shader and effect sources come from ("shaders/<file>"; empty when
  // missing). Tests leave some out.
  std::function<std::string(std::string_view name)> shader_source = platform::resource_text;
  // The shaders, then the mesh, water and terrain effects with their handles; once, at the end
  // of load_global_textures. A missing or failing effect is logged and left null.
  void load_effects();
  // Drops the three effects and their handles (before the device goes).
  void release_effects();
  // The 16 shaders (the effects live until the program ends).
  void release_shaders();
  // Device loss and reset (on GL, the resize path): the render targets, then the effects that exist.
  void on_lost_device();
  void on_reset_device();

  // ---- navigation windows and the way back to the start menu (the scene does both)
  // Opens or closes the chart map (kind 1), GPS (2) or marine radar (3) window.
  void open_nav_window(int kind, bool open) {
    if (scene_nav_window) scene_nav_window(kind, open);
  }
  // Ends the running simulation, everything saved and stopped, and asks for the start menu.
  void exit_to_menu() {
    if (scene_exit_to_menu) scene_exit_to_menu();
  }
  std::function<void(int kind, bool open)> scene_nav_window;
  std::function<void()> scene_exit_to_menu;

  // ---- mouse routing of the main view
  // Which receiver took the last press; the moves and the release between go to it. A press
  // sets at most one of the three; a release clears them all and window_select_pending.
  bool gui_has_mouse = false;
  bool panel_has_pick = false;
  bool control_picked = false;
  bool window_select_pending = false;  // a Shift drag of the design tools marks a selection window
  std::int32_t object_drag_until = 0;  // ms: the Dock and Anchor window picks objects until then
  // Added to the vertical drag of a click on a control that acts on a click, the sign flipping
  // each time, so that every click differs from the vehicle's last drag input.
  float panel_click_nudge = 0.1f;
  float control_click_nudge = 0.1f;
  mouse_receivers mouse_targets;
  // The mouse's services: the move, press and release of the scene's mouse `m`.
  void route_mouse_move(mouse& m, int x, int y);
  void route_mouse_press(mouse& m, int x, int y);
  void route_mouse_release(mouse& m);
  // ---- end mouse routing

  // ---- weapon hits. The vehicles' weapons step names the shooter (firing_vehicle), the weapon
  // names itself (firing_weapon) before each test; the scene installs the resolvers (until then
  // nothing is ever hit).
  float& hit_margin = hit_radius;    // the point tests' margin, max(2, shot size)
  frame* last_hit_node = nullptr;    // scenery node of the last beam hit; null when it hit nothing
  // A beam along the unit direction: the distance comes back negated (a hit ahead is negative);
  // `destroyed` tells that a scenery node broke.
  bool resolve_weapon_hit(const vec3& direction, const vec3& origin, float damage, float& distance,
                          bool& destroyed) {
    destroyed = false;
    return weapon_hit_resolver ? weapon_hit_resolver(direction, origin, damage, distance, destroyed) : false;
  }
  // A shell at a point against the scenery's placed objects (the direction is not looked at).
  bool resolve_object_hit(const vec3& point, const vec3& direction, float damage) {
    return object_hit_resolver ? object_hit_resolver(point, direction, damage) : false;
  }
  // A shell at a point against the vehicles; the direction is normalised in place.
  bool resolve_vehicle_hit(const vec3& point, vec3& direction, float damage) {
    return vehicle_hit_resolver ? vehicle_hit_resolver(point, direction, damage) : false;
  }
  std::function<bool(const vec3& direction, const vec3& origin, float damage, float& distance, bool& destroyed)>
      weapon_hit_resolver;
  std::function<bool(const vec3& point, const vec3& direction, float damage)> object_hit_resolver;
  std::function<bool(const vec3& point, vec3& direction, float damage)> vehicle_hit_resolver;
  // The vehicles as the scenery weapons search them, filled by the scene each frame after the
  // vehicles stepped (and emptied before a vehicle goes).
  struct vehicle_target {
    frame* body = nullptr;  // the vehicle's body node
    int side = 0;           // [axis_allied]
    bool crashed = false;
  };
  static constexpr int vehicle_target_capacity = 32;
  int vehicle_target_count = 0;
  vehicle_target vehicle_targets[vehicle_target_capacity] = {};
};

extern scene_proxie g_scene_proxie;
