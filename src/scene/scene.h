// The world: the one scene object with its camera, mouse, group nodes, vehicles, object tables and
// scenery tables; its start-up, the settings file, the per-frame update, the render and the
// shut-down.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/mouse.h"
#include "environment/earth.h"
#include "environment/sky.h"
#include "environment/terrain.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/paged_table.h"
#include "scene_graph/camera.h"
#include "scene_graph/shared_meshes.h"
#include "world/frame_passes.h"

class array;
class frame;
class mesh;
class sound_buffer;
class panel;
class scene_proxie;
class situation;
class vehicle;
class visual;
class weapon;

// An entry of the distance sort of the effects list.
struct sort_key {
  float key;
  frame* node;
};
// Larger keys first; a strict weak order (equal keys compare false both ways), as std::sort needs.
bool compare_sort_keys_descending(const sort_key& a, const sort_key& b);

// The placement of one object instance: its absolute grid position (east x, north z, metres)
// first; then longitude and latitude (values 0, 1), the parameters p0..p4 (values 2 .. 6) and a
// last value the readers leave alone.
struct instance_record {
  float east;
  float north;
  float values[8];
};

// The shared model cache (load_shared_mesh) is the scene's type table: model_names, models,
// model_count. The small tables are fixed arrays inside the object; the instance tables take
// their memory as instances are written.
class scene : public shared_mesh_table {
 public:
  static constexpr int max_vehicles = 24;
  static constexpr int type_params = 6;
  static constexpr int instance_capacity = 2097152;
  static constexpr int location_capacity = 1024;
  static constexpr int runway_capacity = 1024;
  static constexpr int title_capacity = 1024;
  static constexpr int title_size = 40;
  static constexpr int beacon_capacity = 8192;
  static constexpr int common_mesh_count = 4;
  static constexpr int sound_slots = 12;
  static constexpr int loaded_sounds = 11;  // slots 0 .. 10; 11 is the last sound file played
  static constexpr int free_camera_value_count = 6;

  scene();
  ~scene();
  scene(const scene&) = delete;
  scene& operator=(const scene&) = delete;

  // ---- members, in their order
  camera main_camera;
  ::mouse mouse;
  ::terrain terrain;  // the land of the loaded scenery and the world's sea
  ::sky sky;
  ::earth earth;  // the globe seen from high altitude
  frame* effects = nullptr;
  frame* objects = nullptr;
  frame* managed = nullptr;
  frame* anchors = nullptr;
  frame* transps = nullptr;
  frame* runways = nullptr;
  frame* roads = nullptr;
  int vehicle_count = 0;
  vehicle* current_vehicle = nullptr;
  std::array<vehicle*, max_vehicles> vehicles;
  std::array<std::array<float, type_params>, model_capacity> model_params;
  int instance_count = 0;
  int file_instance_count = 0;
  // The instance tables take memory a page at a time, as instances are written (paged_table.h).
  paged_table<std::int32_t, instance_capacity> instance_types;  // -1 marks a deleted instance
  paged_table<instance_record, instance_capacity> instances;
  paged_table<frame*, instance_capacity> instance_frames;
  bool imported_scenery = false;
  int num_anchors = 10;       // "[num_anchors]"
  float size_anchor = 2000;   // "[size_anchor]", metres
  int location_count = 0;
  int runway_count = 0;
  int title_count = 0;
  int beacon_count = 0;
  std::array<std::array<float, 3>, location_capacity> locations;       // east, north, value
  std::array<std::array<float, 4>, runway_capacity> runways_table;     // east, north, heading, half-length
  std::array<std::array<float, 2>, title_capacity> title_positions;    // east, north
  std::array<std::array<float, 2>, beacon_capacity> beacon_positions;  // east, north
  std::array<std::int32_t, beacon_capacity> beacon_types;
  std::array<std::uint32_t, beacon_capacity> beacon_colors;  // ARGB
  std::array<std::array<char, title_size>, title_capacity> title_texts;
  mesh* common_meshes = nullptr;  // box, floating waypoint, two boats
  std::array<float, free_camera_value_count> free_camera_values;
  std::array<sound_buffer*, sound_slots> sounds;
  std::array<float, 2> shadow_light;  // the shadow light's pitch and heading, radians

  // ---- start-up
  // Device, sound, speech, input, settings, sounds, textures, indexes, common models; false
  // when no device can be created.
  bool start();
  // Slots 0 .. 10 whenever the sound device started; then the volumes.
  bool load_sounds();
  // Shown for each start-up phase.
  static constexpr const char* loading_texts[5] = {"Initializing Device", "Loading Sounds", "Loading Textures",
                                                   "Indexing Scenery", "Indexing Vehicles"};

  // ---- settings file
  // Window and sound switches, before any window exists.
  void read_early_settings();
  // Every key and the input lists, once the device, sound, speech and joysticks exist.
  void read_settings();
  // Writes the whole file from the live values, or nothing (logged).
  void write_settings();
  // At start-up: a settings file or last position that could not be written at the end is told
  // to the user in the window now (a folder that takes no writes), not only on the terminal then.
  void tell_unwritable_files();
  // The file as write_settings writes it.
  std::string settings_text() const;
  // Both readers over a text: only the six early keys, or everything. Every number is held to
  // its key's range (logged), and the window size to the display.
  void apply_settings_text(const std::string& text, bool full);
  bool is_wide_fov() const;
  std::string settings_file = "qmr.ini";
  // Where each key keeps its value in the running program, in file order; [wide_fov] in the
  // main camera's base field of view. The tests put every one back after each test.
  struct setting_place {
    const char* key;
    bool* flag = nullptr;
    int* integer = nullptr;
    float* number = nullptr;
  };
  std::vector<setting_place> setting_places();

  // ---- groups, cursor
  // Creates the group nodes and sets the floating origin (see the .cpp).
  void reset_frame_lists(bool create_managed);
  // Shows or hides the system cursor from the mouse's hide time, calling the system only on a
  // change; returns whether it is shown.
  bool update_cursor();
  std::function<void(bool)> show_system_cursor;
  // Grid position of a longitude and latitude; the terrain fills it in (empty: no conversion).
  std::function<void(float east, float north, float& x, float& z)> geo_to_grid;

  // ---- floating origin
  // Moves everything of the world by (dx, dy, dz) after the origin moved the other way: the
  // free camera, the terrain grid, the sea, then the groups live at the camera's altitude and
  // the world-space points the group nodes keep. The world context calls it through shift_scene.
  void shift_origin(float dx, float dy, float dz);
  // After the origin was set anew under the camera by a scenery load or unload: what stays (the
  // vehicles with their group, the sea's waves, the clouds) moves by (dx, dy, dz), so that it
  // keeps its place round the camera instead of jumping with the origin.
  void carry_staying(float dx, float dy, float dz);
  // Steps of the shift that belong to parts not built here (the globe's cap, the vehicles'
  // frames, the shadow cascades); each is skipped while empty.
  struct origin_shift_steps {
    std::function<void()> build_globe_cap;
    std::function<void()> sync_vehicles;
    std::function<void(float dx, float dy, float dz)> shadow_cascades;
  } origin_steps;

  // ---- vehicle hit tests
  // The ray against the hull of every vehicle but the stepping one, in table order; a vehicle
  // with a deck is skipped while the stepping vehicle stands above that deck. Hits from 50 m on
  // do not count.
  bool ray_hit_vehicles(const vec3& direction, const vec3& origin, float& distance);
  // Crashes (2.5) every vehicle nearer than `strength` to the point when the strength is above 50.
  void blast_vehicles(float x, float y, float z, float strength);

  // ---- decks (scene_decks.cpp)
  // Whether the deck of a vehicle with one, other than the stepping vehicle, lies under world
  // (x, z): inside its body box in plan, edges excluded. The first in table order raises
  // `height` to its deck and is left in the world context (deck_vehicle, 1-based, and the
  // velocity of the deck point in deck_velocity); none leaves 0 and zero.
  bool find_deck_under(float x, float z, float& height);
  // The velocity of the found deck at world (x, z): the vehicle's velocity plus its turn about
  // its root; a loaded replay moves it only while it plays. Zero without a found vehicle.
  vec3 deck_velocity_at(float x, float z) const;

  // ---- sounds
  bool apply_sound_volumes();
  void stop_all_sounds();

  // ---- generated objects, locations, titles, array table and the list files
  static constexpr int tile_type_limit = 1024;          // a generation with this many types fails
  static constexpr int tile_instance_limit = 1048575;   // ... and with more instances than this
  static constexpr int array_pair_capacity = 64;
  // Spreads the per-texture object files of the terrain's textures over every tile whose ground
  // has that texture and writes "scenery\<scenery>\<file_name>" whole (the three failure lines
  // when too many objects were found). False, and a log line, when it could not be written.
  bool generate_tile_objects(const std::string& file_name);
  // The text generate_tile_objects writes, from the terrain's tables (the per-texture files are
  // looked up as resources).
  std::string tile_objects_text();
  // Converts objects at geographic positions into the object-file form through the type and
  // instance tables, merging equal types; false when the source cannot be read or the target
  // cannot be written. The three counts are 0 afterwards.
  bool convert_generated_objects(const std::string& source_name, const std::string& target_name);
  // Reads the loaded scenery's "locations.txt" and "titles.txt" into empty tables.
  void read_locations_and_titles();
  // Each of the two alone (the scenery map re-reads the file it wrote).
  void read_locations();
  void read_titles();
  // The location file was read to its end (or there is none): write_locations may replace it.
  // A bad number, lines after a 0 0 entry, more than the table holds or a file that cannot be
  // read leave it false, and the user's file as it is.
  bool locations_read_whole = true;
  // Renames the terrain's arrays and the object types by "common\array_table.txt".
  void apply_array_table();
  // "locations.txt", "runways.txt" and "beacons.txt" of the loaded scenery, each written whole
  // and only when its text differs from the file's (a failure is logged); the location file not
  // at all unless it was read whole.
  void write_locations();
  void write_runways();
  void write_beacons();
  std::string locations_text() const;
  std::string runways_text() const;
  std::string beacons_text() const;

  // ---- object files and placement files
  // An object file ("scenery\<scenery>\<name>": types, then instances in grid metres) replaces
  // the type and instance tables; false when it can't be opened (tables untouched).
  bool read_object_file(const char* name);
  // A placement file (scenery folder, then "common"), one object per line, appended to the
  // tables; groups (".txt" names) are read in place. `relative` is false for top-level files.
  bool read_placement_file(const char* name, bool relative);
  static constexpr int object_file_type_capacity = 1024;
  static constexpr int object_file_instance_capacity = 1048576;
  static constexpr int max_group_depth = 16;  // groups inside groups
  // Group files opened for one top-level placement file: files that name each other many times
  // would otherwise multiply the reading beyond any end.
  static constexpr int max_group_opens = 4096;
  // Lines read from group files for one top-level placement file: a long group file named many
  // times multiplies the reading as well.
  static constexpr int max_group_lines = 1048576;
  static constexpr int max_type_name = 119;

  // ---- the writers of those files (scene_object_writers.cpp): what they write reads back
  // through the readers above into the same objects. Each writes its file whole or not at all
  // and says whether it did (a failure is logged).
  // The line of one object node: its world x, height value and world z, tile fractions,
  // camera-relative metres, creation values 1 to 4, longitude and latitude, and its name.
  struct object_line {
    float xp = 0, yp = 0, zp = 0, xt = 0, zt = 0, xr = 0, zr = 0;
    float bt = 0, sx = 0, sy = 0, sz = 0, east = 0, north = 0;
    std::string name;
  };
  object_line object_line_values(const frame* node) const;
  // "name\tv1 .. v7\n", each number as "%f" formats it (a value that is not finite written 0).
  static std::string object_line_text(std::string_view name, const std::array<float, 7>& values);
  // Where a placement file puts its positions.
  enum class placement_units { degrees, camera_metres, tile_fractions };
  // The texts the writers write.
  std::string user_objects_text() const;
  std::string generated_objects_text() const;
  // The selection, else the objects added since the load; `file_name` names a tile file's header.
  std::string placement_objects_text(placement_units units, std::string_view file_name) const;
  // "objects.txt" (after its backup objects_<n>.txt), "tile_objects.txt", and the absolute,
  // relative and tile files of the current scenery (names relative to its folder).
  bool save_user_objects();
  bool save_generated_objects();
  bool save_absolute_objects(std::string_view file_name);
  bool save_relative_objects(std::string_view file_name);
  bool save_tile_unit_objects(std::string_view file_name);
  // "<texture>.txt" of the land texture under the selection (else the camera); empty where no
  // texture lies (off the grid, no texture map).
  std::string tile_object_file_name() const;
  // The backup slot the next save of objects.txt fills: -1 until the first save of the run looks
  // for the newest backup on disk.
  int object_backup_slot = -1;
  static constexpr int object_backups = 10;
  // Index of an object type's available flag among its parameters.
  static constexpr int type_available = 5;
  // The map colour of a blink definition file (the scenery objects' cached reader; tests put
  // their own here).
  std::function<bool(const char* path, std::uint32_t& colour)> read_blinker_color;

  // ---- strips and rows laid on the terrain (scene_strips.cpp)
  // The path of an array: heading, spacing and length as the design tools keep them, and the
  // element positions relative to the array's node.
  struct array_path {
    float heading = 0, spacing = 0, length = 0;
    std::vector<vec3> positions;
  };
  // One row of elements along the path from the node's position, `base_height` above the ground;
  // unless the design tools are open the node is moved to the mean of its elements (the
  // positions follow). False, nothing built and the node's name logged, for fewer than two
  // elements, a zero spacing, a negative length or a number that is not finite.
  bool lay_array_along_line(frame* array, float heading, float spacing, float base_height, float length, float turn,
                            array_path& path);
  // Lays the array's own instances along the line from its position (base height 0, no turn)
  // and marks it laid along a line; false (logged by the layout) when it cannot be laid.
  bool lay_array_on_line(array* a, float heading, float spacing, float length);
  // Two rows `spacing` apart across the path, and a centre row when the spacing exceeds 20.
  bool lay_array_along_edges(frame* array, float heading, float spacing, float base_height, float length, float turn,
                             array_path& path);
  // A textured triangle list following the ground for roads, runways and patches (a name
  // containing "road" selects the road's grid and point list). False, nothing built, for bad
  // numbers (logged), a grid that can't be allocated or a vertex buffer that can't be made.
  bool build_surface_strip(visual* strip, const char* name, float heading, float width, float length, float turn);
  // The same with five columns whose middle three form a bed `depth` above the centre ground.
  bool build_track_strip(visual* strip, const char* name, float heading, float width, float length, float turn,
                         float depth);
  // Bounds of what one builder allocates.
  static constexpr int max_strip_vertices = 1 << 22;
  static constexpr int max_array_elements = 1 << 20;

  // ---- object instances
  // Builds instance `instance` of type `type` at (x, z) relative to the anchor cell: the node
  // the type name asks for under the anchor or the cell's transps, roads or runways frame, kept
  // in instance_frames. Nothing for a negative, unknown or absent type.
  void create_object_instance(frame* anchor, frame* transps, frame* roads, frame* runways, int type, float x, float z,
                              int instance);
  // Gives the node a script-driven robot child (the script beside the node's model); false for
  // a null node or when the robot can't be made.
  bool attach_robot(frame* node);
  // The words of a model's name that give its mesh a behaviour: "windsock" wobbles, "windvane"
  // drifts in heading, "surface" lies on the ground, "spin" turns, "night" is self-lit, "robo"
  // gets a robot.
  void apply_model_words(mesh* m, std::string_view name);
  // Marks every instance placed as this node deleted (type -1, no node); returns instance_count.
  int delete_instance_of_frame(const frame* node);
  // The creators' marks on a strip (visual::spare_flags): a patch, a runway, a road.
  static constexpr int patch_mark = 0;
  static constexpr int runway_mark = 1;
  static constexpr int road_mark = 2;

  // ---- scenery load
  // The whole switch to scenery `index` of the world's index (1-based; 0 loads nothing): the
  // scene cleared, the files read, the camera placed at the same geographic position and the
  // object instances around it made (while below [max_objects_alt]).
  void load_scenery_by_index(int index);
  // The scenery's files in their fixed order under the loading screen; nothing for an empty name.
  void load_scenery_files(const std::string& name);
  // Deletes the generated objects on every runway and levels the land under it.
  void flatten_runways();
  // Writes the loaded scenery's "navaids.txt" from the navigation database for its bounds
  // (degrees), when the load finds none; the design tools fill it at start-up (empty: the
  // scenery has no navaids).
  std::function<void(float west, float east, float north, float south)> write_navaids_file;
  // The success line of done.txt once tile_objects.txt was read.
  static constexpr const char* tile_objects_done = "tile objects generated sucessfully.";

  // ---- object instances around the camera
  // Keeps the num_anchors x num_anchors grid of cells (size_anchor metres) centred on the
  // camera: cells the camera left wrap to the opposite side and are refilled from the instance
  // table. With `rebuild` the grid is made anew and every cell filled.
  void update_object_instances(bool rebuild);
  // The cell edge and cells per side in use: a size that is not a positive number is 2000 (the
  // wrap would never end); the count is bounded.
  float anchor_size() const;
  int anchor_count() const;
  static constexpr int max_anchors_per_side = 256;
  // A re-placed cell: its index among the cells and its absolute centre.
  struct cell_box {
    std::size_t cell;
    float x, z;
  };
  // For each box, the live instances strictly inside it, in table order.
  std::vector<std::vector<int>> instances_in_cells(const std::vector<cell_box>& boxes, float size) const;

  // ---- clearing and shut-down
  // Empties the scene before a new load; with `all` every vehicle goes too.
  void clear(bool all);
  // Every scenery object of the design tools goes, the vehicles too (the camera is left free):
  // the managed, objects, effects, anchors, transps, roads and runways groups emptied, the
  // terrain's vegetation fields, the design lists, the model cache and the object tables.
  void clear_all_objects();
  // The model cache and the object tables emptied (part of both clearings).
  void clear_object_tables();
  // Settings written, then everything released, the device last.
  void shutdown();
  // Each release step of shutdown, clear and exit_to_menu reports its name here (tests follow
  // the order).
  std::function<void(const char* step)> on_release_step;

  // ---- frame update (scene_frame.cpp)
  // The once-per-frame update: in menu mode only cursor, clock, GUI and joystick poll.
  void frame_move();
  // Re-orders the "effects" children far to near, arrays first; at most every 200 ms.
  void sort_effects_by_distance();
  // The current vehicle's view: out of the cockpit into chase, or between chasing and watching.
  void toggle_chase_view();
  // Drops the scenery's objects and makes the group nodes anew (vehicles stay).
  void clear_objects();
  // The free camera's own speed, climb, heading and wind for the panel, then panel, NMEA, GPS.
  void update_free_camera_instruments();
  // Wind above water, waves under it, by the camera's speed; then the listener's commit.
  void update_ambient_sounds();
  // The joysticks and the head tracker read, turning the mouse's view angles; while a question
  // waits for its answer they act on nothing else.
  void poll_joysticks();
  // The assigned joystick axes onto the vehicle's controls, except those the automatic pilot holds.
  void map_joystick_axes(vehicle& v);
  // The waves fade to a quarter while the upwind ray from the camera meets land.
  void damp_waves();
  // The ground view and the objects by the camera's altitude (a change of the ground view asks
  // the next render for a device reset).
  void switch_views();
  // Loads the scenery area the camera flew into, saving the last position first; outside every
  // area drops the objects of a scenery with elevations. Checked after each 0.01 degree moved.
  void scan_scenery();
  // Parts of the frame update that other objects run; each is skipped while empty. The
  // constructor links the terrain's, the sky's and the globe's.
  struct frame_move_steps {
    std::function<void()> terrain;  // with the sea and the off-screen passes
    std::function<void()> sky;
    std::function<void()> globe;  // the sky's colours and the earth, above the globe ceiling
    std::function<void()> panel;
    std::function<void()> nmea;
    std::function<void()> gps;
    std::function<void()> net_session;
    std::function<void()> shadow_light;  // the shadow light's placement and the single shadow map
    std::function<void()> shadow_pass;
  } frame_steps;
  // Redraws the single shadow map every third frame while shadows are in range (the terrain's
  // pass preparation asks for it through the world context when the caustics need it).
  void refresh_shadow_map();
  std::int32_t next_shadow_refresh_ms = 0;
  // The frame update reports "save position", "load scenery" and "clear objects" here.
  std::function<void(const char* step)> on_frame_step;
  // Memory of the frame update kept for the run.
  bool scan_started = false;
  float scan_east = 0, scan_north = 0;  // position of the last scenery scan, degrees
  bool auto_save_started = false;
  std::int32_t last_auto_save_ms = 0;
  std::int32_t next_effects_sort_ms = 0;
  // The steps that make up the real time a slow frame's own step leaves over.
  frame_passes passes;
  // Runs `step` for each catch-up step of the frame, on its clock, then for the frame's own.
  void each_step(const std::function<void()>& step);
  std::vector<sort_key> effects_sort_buffer;  // grows with the effects list
  // Free-camera instrument values (free_camera_values) by name.
  enum free_camera_value : int { fc_speed, fc_last_altitude, fc_vertical_speed, fc_heading, fc_wind_angle, fc_wind_speed };

  // ---- effect parameters and shadow light (scene_effect_params.cpp)
  // Fixed-pipeline fog, clear colour, ambient and sun light for the view above or below the water.
  void set_fog_and_light(bool above_water);
  // The mesh effect's light, view position and fog.
  void set_effect_light_and_fog();
  // As set_effect_light_and_fog, plus the three cascade maps and "MeshUseShadow".
  void set_mesh_effect_params();
  // The parameters and technique of the under-water caustics pass.
  void set_caustics_params();
  // Light matrices of the single shadow map (index 3), around the camera.
  void update_shadow_light();
  // Light matrices of cascade i (0..2); with move_centre the centre follows the view first.
  void compute_cascade_light(int i, bool move_centre);

  // ---- shadow maps and the vehicle camera texture (scene_shadow_passes.cpp)
  // Shadow map `map` (0..2 cascades, 3 the single map) with the light computed last: the land
  // fills the depth, then the casters draw their depth with "PrepareShadow". Nothing while the
  // map or the shadow render-to-surface object is missing.
  void render_shadow_map(int map);
  // The single map (3), every caster drawn whatever the culling says.
  void render_shadow_pass();
  // Cascade i (0..2): the lists while shadows are in range, else the current vehicle's body.
  void render_cascade_shadow_pass(int i);
  // The three cascades, each after its light follows the view; nothing while shadows are out of
  // range and there is no current vehicle.
  void render_shadow_cascades();
  // The current vehicle's own camera (vehicle::pov_camera) into its picture (vehicles within
  // 1000 m, no arrays).
  void render_vehicle_camera_texture();
  // That picture (render target 15); null before the targets are made.
  const gfx::texture_ptr& vehicle_camera_picture() const;
  // Draws of the terrain and the sea these passes call, by name (the sky, the clouds and the
  // lists go through draw_steps, every tile through water_steps); linked at construction, tests
  // put recorders. Each is skipped while empty.
  struct shadow_camera_steps {
    std::function<void()> terrain_depth;           // the finest near tiles, fixed function
    std::function<void()> terrain_camera_texture;  // the ground seen from under water
    std::function<void(bool waves)> water_plain;
  } pass_steps;
  // Links pass_steps and the single shadow map of the refresh timer.
  void link_shadow_pass_steps();
  // ---- end shadow maps and the vehicle camera texture

  // ---- render, device (scene_render.cpp)
  // One frame: the view-switch reset, or the frame's contents presented in the main window;
  // then, always, the extra windows with their GUI roots.
  void render();
  // The frame's contents (menu, night vision or the 3D view, and the main GUI) into the current
  // target, without presenting: what the screen copy and the snapshot draw.
  void render_contents();
  // The 3D cockpit panel over the view while d3d_app::show_panel is set; nothing without
  // panel_model.
  void render_cockpit_panel();
  frame* panel_model = nullptr;  // the cockpit panel's model frame, set by the panel
  // Draws of the sky, the globe, the terrain and the sea the render calls, by name; the
  // constructor links them, tests put recorders. Each is skipped while empty.
  struct render_draw_steps {
    std::function<void()> atmosphere, globe, sky, sky_behind, terrain_shaded, terrain_tiles, water_surface, bottom;
    std::function<void()> clouds, rain, hail, snow, bubbles, lightning, light_shafts, glow;
    std::function<void()> main_gui;  // the main root, in a scene of its own
    std::function<void(gui_window& root)> window_gui;  // an extra window's root
    std::function<void(frame* list)> list;  // culls and draws a frame list
  } draw_steps;
  // The main window's last present result; a lost device takes the reset path next frame.
  gfx::result device_status = gfx::ok;
  // The view-dependent objects were released for the pending reset.
  bool lost_handled = false;
  bool apply_pending_device_reset();
  void on_lost_device();
  void on_reset_device();
  // Every message of the main window, before its own handling: the GUI, the mouse, then (not in
  // a menu, nor while a text field or list has the keyboard) the wheel zoom and the keys.
  std::intptr_t handle_input_message(platform::wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);

  // ---- NMEA output (scene_nmea.cpp)
  // The switches from [nmea_flags], [nmea_port] = port, and the server (re)started on it.
  void apply_nmea_settings(int port);
  void stop_nmea_output();
  // While the server runs, every 500 ms of the frame clock: the vessel table from the vehicles,
  // then its hand-over to the client.
  void collect_nmea_vessels();

  // ---- water passes: reflection, refraction, their two scene passes, shores and wakes
  // (scene_water_passes.cpp). Each texture pass does nothing while its target is missing.
  // The water pictures, from the camera's side of the surface.
  void render_reflection_texture();
  void render_refraction_texture();
  // The world on one side of the water plane, clipped by it: the reflected half when `reflect`.
  void render_clipped_pass(bool reflect);
  // The sea bottom and what lies under water, with caustics.
  void render_caustics_pass(bool reflect);
  // The shore lines and the vehicles' wakes, seen from the main camera.
  void render_shore_wake_texture();
  // Draws of the water passes by name; linked here, tests put recorders. Skipped while empty.
  struct water_pass_steps {
    std::function<void(bool ordinary)> sky;
    std::function<void()> terrain_tiles;  // every tile, fixed-function
    std::function<void()> shores;
  } water_steps{[this](bool ordinary) { sky.render(ordinary); }, [this] { terrain.draw_tiles_fixed(true); },
                [this] { terrain.render_shores(); }};
  // ---- end water passes

  // ---- keyboard commands and the world operations around them (scene_input.cpp)
  // One keyboard command (actions 51 to 92); other numbers do nothing.
  void handle_key_command(int action);
  // A daylight-saving offset a situation may carry: -5 .. 5 hours.
  static bool in_offset_range(int n) { return n > -6 && n < 6; }
  // True without a current vehicle, else for a car, a boat or a submarine.
  bool current_vehicle_is_surface() const;
  // Opens or closes the chart map (kind 1), GPS (2) or marine radar (3) window, then clicks;
  // other kinds do nothing.
  void open_nav_window(int kind, bool open);
  // Saves the last position, stops music, speech and sounds, closes the session, clears the
  // scene with its vehicles and asks for the start menu.
  void exit_to_menu();
  // Operations of the vehicles, the panel and the session that the commands call; their code
  // fills them in. Each is skipped while empty, which is what they do with no vehicle.
  struct command_operations {
    std::function<void(int mode)> select_next_vehicle;  // 0 into the cockpit, 2 look at it
    std::function<void(int index, int mode)> attach_camera_to_vehicle;  // index -1: the nearest
    std::function<void(bool keep_chasing)> detach_camera;
    std::function<bool()> load_vehicle_panel;  // the current vehicle's own panel
    std::function<void(bool shown)> show_panel;  // the panel's frame
    std::function<void()> close_session;
  } command_ops;

  // ---- windows opened by keyboard commands, joystick actions and cockpit controls
  // The callback of each window a command toggles on the GUI root; the code of each window fills
  // its entry at start-up. An empty entry opens nothing (the command still clicks).
  struct window_table {
    gui_window_proc marine_autopilot = nullptr, aviation_autopilot = nullptr;
    gui_window_proc gps = nullptr, hud = nullptr, chart_map = nullptr, echo_sounder = nullptr, sonar = nullptr;
    gui_window_proc radar = nullptr, aviation_radar = nullptr, telescope = nullptr, navigation_settings = nullptr;
    gui_window_proc water_settings = nullptr, weather_and_time = nullptr, external_camera = nullptr;
    gui_window_proc select_vehicles = nullptr, vehicle_gallery = nullptr, vehicle_parts = nullptr;
    gui_window_proc sails_panel = nullptr, lights_panel = nullptr, docking_panel = nullptr, weapons_panel = nullptr;
    gui_window_proc panel_selection = nullptr, script_manager = nullptr, instant_replay = nullptr;
    gui_window_proc keys_and_controls = nullptr, chat_input = nullptr;
    gui_window_proc attitude_indicator = nullptr;
  } windows;

  // ---- height maps, screen copy and snapshot (scene_map_passes.cpp)
  // Both top-down object height maps around the current vehicle's body (else the camera): a map
  // is drawn from 5000 m above ("PrepareHeight") and read back into the grid the object queries
  // sample, row 0 to the north, once its reference point is more than 128 cells from its centre
  // or its grid was never drawn. A failed read-back keeps the grid and its centre.
  void update_height_maps();
  // The frame's contents into the screen copy (render target 7), with night vision and the GUI
  // off for the draw.
  void render_screen_texture();
  // The frame's contents, without the GUI, into a new width x height texture: A8R8G8B8 with
  // alpha, else X8R8G8B8, drawn with a D24S8 depth buffer. `out`'s old texture is released
  // first; `out` stays null when no picture could be drawn (logged).
  void render_snapshot(gfx::texture_ptr& out, int width, int height, bool alpha);
  // ---- end height maps, screen copy and snapshot

  // ---- situations (scene_situation.cpp)
  // The live scene as a situation file: header, scenery, camera, time, weather and sea, the
  // animals, one block per vehicle, the tow links and the "@" text (the description, else the
  // scenery it was saved in). Without a loaded scenery, the scenery the applied situation named
  // and the index does not hold is kept. The first name the reader could not take back ("@",
  // "//") goes into `refused` when it is given.
  std::string situation_text(const char* description, std::string* refused = nullptr) const;
  // Writes situation_text whole or not at all (a failure, a refused name, is logged); nothing at
  // all in menu mode or while the window is minimised or closing. With `picture`, the frame at
  // half the client size as JPEG beside the file, and that picture copied beside the situation
  // last applied when it has none (never over an existing file). False when the situation's text
  // was not written.
  bool write_situation(const std::string& path, const char* description, bool picture);
  // Why the last write_situation wrote nothing (the system's words for a failed write); empty
  // after one that wrote, or one refused in menu mode.
  std::string write_error;
  // Empties the scene, reads the file into g_situation (with a path; a file that cannot be read
  // leaves the scene empty) and builds the world from the record: camera, time, clouds, sea,
  // wind, current, waves, precipitation, scenery, animals, a new weather target.
  void apply_situation(const char* path);
  void apply_situation(const char* path, situation& record);
  // The start screen's Resume: the last position when there is one that can be read, else the
  // bundled situation; with [resume_realtime] the clock's date and the real weather.
  void resume_last_position();
  static constexpr const char* last_position_file = "situations\\# Last Position.txt";
  // The scenery the applied situation named that the index does not hold (empty: none).
  std::string unindexed_scenery;
  static constexpr const char* bundled_situation_file = "situations\\Kestrel Bay.txt";
  // The record's vehicles added in order and placed with their state, the own vehicle with the
  // camera, then the tows; a vehicle that fails is skipped with its tows.
  void apply_situation_vehicles(const situation& record);
  // Parts of the situations built elsewhere; each is skipped while empty.
  struct situation_operations {
    // An animal of the named kind, loaded; null when it cannot be made.
    std::function<frame*(const char* name)> load_animal;
    // Once the situation is built, while the loading screen is still up: what a window draws on
    // its first frame made ready there (the chart's picture), so that no frame waits on it.
    std::function<void()> prepare_windows;
  } situation_ops;
  // ---- end situations

  // ---- vehicles, the camera in a vehicle and the cockpit panel (scene_vehicles.cpp)
  static constexpr int vehicle_limit = 23;  // the table keeps one slot spare
  // A vehicle from its folder into the next slot; false (nothing changed) when 23 are present or
  // the folder cannot be loaded. The second shows "Loading <folder>" on the loading screen.
  bool add_vehicle(const char* folder);
  bool add_vehicle_with_progress(const char* folder);
  // Deletes a vehicle and everything that refers into it (the camera, tows and bumpers of the
  // others, the deck, hit and marked references, the panel's values); the last vehicle takes its
  // slot. Nothing for an index outside the table.
  void remove_vehicle(int index);
  void remove_all_vehicles();
  // Mode 0 into the cockpit, 1 chase, 2 or more look at it; index < 0 the nearest vehicle in
  // camera range. Nothing while the camera sits in a vehicle.
  void attach_camera_to_vehicle(int index, int mode);
  void select_next_vehicle(int mode);
  // Out of the vehicle; without keep_chasing the camera becomes free where it is.
  void detach_camera(bool keep_chasing);
  // The design windows of the scenery's objects and rules want a free camera and no cockpit
  // panel: leave_vehicle_for_design frees them and keeps how the user sat in the current vehicle
  // (in it, chasing or watching it; the view's angles; the panel), and once no design window is
  // open or asked for any more, back_aboard_after_design (each frame) puts the camera back so,
  // unless the user took another vehicle meanwhile or that one has gone.
  void leave_vehicle_for_design();
  void back_aboard_after_design();
  struct design_leave {
    bool pending = false;
    std::uint32_t serial = 0;  // the vehicle left (vehicle_serial)
    int mode = 0;              // as attach_camera_to_vehicle takes it
    mat4 eye = mat4::identity();  // the camera's place in the vehicle's view frame
    float look_pitch = 0, look_heading = 0, view_pitch = 0, view_heading = 0, chase_distance = 0;
    bool panel = false;
  } design_return;
  // The panel's values onto the current vehicle, else onto the free camera's values.
  void bind_instruments();
  // The panel file (the current vehicle's own, its type's, or the compass without one) read and
  // the panel loaded; the same file twice is not reloaded. False when it cannot be read.
  bool load_vehicle_panel(const char* file);
  // The world route takes the current vehicle's whole route (emptied in free camera); then the
  // waypoint marks.
  void load_route_from_vehicle();
  // The default panel file of a vehicle: its folder's panel.cfg when there is one, else its
  // type's (the name stays the folder's panel.cfg for an unknown type).
  static std::string default_panel_file(const vehicle& v, bool own_panel_exists);
  // What a panel file sets; the panel is made and placed from it.
  struct panel_file_values {
    std::string name;  // folder under "panels"
    float scale = 1, x = 0, y = 0, z = 0, alfa = 0, beta = 0, gama = 1;
  } panel_values;
  std::string last_panel_file;  // the panel file read last; empty before the first good read
  static constexpr std::size_t max_panel_file = 65536;
  // The cockpit panel (made through the panel module's factory; none until that module exists).
  ::panel* cockpit_panel = nullptr;
  // Shows or hides the cockpit panel's frame.
  void show_cockpit_panel(bool shown);
  // Deletes the cockpit panel; the next panel file is read again.
  void release_cockpit_panel();
  // What the scene asks of the vehicle module beyond the vehicle record; linked at construction
  // to the vehicle's own operations, tests put recorders. Each is skipped while empty (an empty
  // load fails).
  struct vehicle_module_links {
    std::function<bool(vehicle& v, const char* folder, int slot)> load;
    std::function<void(vehicle& v, bool on)> set_user_controlled;
    std::function<void(vehicle& v, bool all)> set_lights;  // every switch to the master, or by group
    std::function<void(vehicle& v)> reapply_dock_state;
    std::function<frame*(vehicle& v)> ejector_node;  // the ejected crew's node, when there is one
  } vehicle_links;
  // Links command_ops and the world context's vehicle services to this scene (the program's
  // scene at start-up; a test's scene while it runs).
  void link_vehicle_operations();
  void link_vehicle_services(scene_proxie& world);
  // The deck search and the deck velocity (part of the vehicle services).
  void link_deck_queries(scene_proxie& world);
  // The moorings' world services (the vehicle table, the cable release, the hook taking the
  // found deck vehicle's cable) and the route operations.
  void link_mooring_services(scene_proxie& world);
  void link_route_operations(scene_proxie& world);
  // The vehicle undocked, its tow cable and hook let go and every mooring line dropped with its
  // marker (before the effects group or the vehicle goes, so that no cable holds a lost node).
  void release_vehicle_holds(vehicle& v);
  // The cable of the vehicle found by the last deck search onto v's hook; nothing when that
  // number no longer names a vehicle of the table.
  void attach_hook_to_deck_vehicle(vehicle& v);

  // ---- route and waypoint marks (scene_routes.cpp); `vehicle` is 1-based, 0 the current one
  // (without one, every vehicle and the world route). A vehicle number outside the table does
  // nothing.
  void add_waypoint(float east, float north, int vehicle);
  void remove_last_waypoint(int vehicle);
  void reverse_route();
  void set_goto_waypoint(int waypoint, int vehicle);
  void update_waypoint_marks(int peer);
  // Refused (logged) for a position that is not finite, beyond 180 / 90 degrees or 100 km high.
  void go_to_geo_position(float east, float north, float altitude);
  static constexpr int max_world_waypoints = 63;  // the world route refuses adds from here

  // ---- vehicle services (scene_vehicle_services.cpp)
  // Steers a land vehicle toward the best road point ahead (stick_x, road_steering); false and
  // the steering left alone without one.
  bool follow_road(vehicle& v);
  float object_tile_size = 2000;  // metres searched round the vehicle for road groups
  // Moves vehicle n back along the camera's view line until no other vehicle lies within half
  // the sum of their radii (bounded passes; one that never clears is logged).
  void clear_vehicle_overlap(int n);
  static constexpr int max_overlap_passes = 64;
  // Whether another afloat vehicle closes on vehicle n, inside the cone of its apparent size.
  bool on_collision_course(int n) const;
  // The camera chasing the vehicle keeps chasing from where it is when it leaves the cockpit.
  void detach_camera_if_current(vehicle& v);
  // The user's camera hands over to the vehicle's ejected pilot (chasing it), or, with null, is
  // left free where it looks with no current vehicle.
  void ejection_camera(vehicle& v, frame* ejected);
  // A camera chasing, watching or sitting on the node lets go of it.
  void forget_camera_target(frame* node);
  // Every vehicle's track and replay forgotten.
  void clear_all_tracks();
  bool current_vehicle_has_components() const;
  bool current_vehicle_has_elements() const;
  // A vehicle's radius for the overlap and collision tests: its size (0 when not a number).
  static float vehicle_radius(const vehicle& v);

  // ---- joystick-button actions of the world
  // What a button action (0 .. 63) does besides the current vehicle's part: windows through the
  // window table on the GUI root, the view offsets of the scene's mouse, the zoom of the scene's
  // camera and night vision; other actions do nothing here.
  void run_joystick_world_action(int action);
  // ---- end joystick-button actions

 private:
  void link_draw_steps();
  void release_step(const char* step) const {
    if (on_release_step) on_release_step(step);
  }
  bool cursor_shown_ = true;
  bool started_ = false;

  // Placement of a group's objects: offset in grid metres, rotation and the three scales.
  struct group_placement {
    float dx = 0, dz = 0, al = 0, sx = 1, sy = 1, sz = 1;
  };
  struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  bool read_placement(const char* name, bool relative, const group_placement& group);
  // The settings file's text, as far as the readers can need it.
  bool read_settings_file(std::string& text) const;
  void add_runway_and_location(float longitude, float latitude, float heading, float length);
  void add_beacon(const std::string& name, float longitude, float latitude, const std::array<float, type_params>& p);
  // The files being read by the placement reader, outermost first, and the first type index of
  // every name while it reads (names are found once per line, not by a scan of the table).
  std::vector<std::string> placement_files_;
  int group_opens_ = 0;       // group files opened for the top-level file being read
  int group_lines_ = 0;       // lines read from them
  unsigned group_said_ = 0;   // the refusals already logged for it
  static constexpr unsigned said_budget = 1, said_itself = 2, said_depth = 4, said_lines = 8;
  // Where each group name was found (its path as logged and its file; no file when missing),
  // for the top-level file being read: a group named many times is looked for once.
  struct group_path {
    std::string path;
    std::optional<std::string> native;
  };
  std::unordered_map<std::string, group_path, name_hash, std::equal_to<>> group_paths_;
  // Where the placement file `name` is: the scenery's folder first, then common.
  group_path find_placement_file(const char* name) const;
  std::unordered_map<std::string, int, name_hash, std::equal_to<>> type_index_;
  // The object instancing's shared models.
  frame* build_shared_model(int type);

 public:
  // ---- weapon hits and the bow point for the sea (scene_weapon_hits.cpp)
  // A beam against the "objects", "anchors" and "transps" groups, then the vehicles' bodies;
  // a shell point against the placed objects; a shell point against the vehicles. Damage counts
  // at once; what a destruction changes in the tree waits in hit_changes until
  // apply_hit_changes, after the walk that found it.
  bool resolve_weapon_hit(const vec3& direction, const vec3& origin, float damage, float& distance, bool& destroyed);
  bool resolve_object_hit(const vec3& point, float damage);
  bool resolve_vehicle_hit(const vec3& point, vec3& direction, float damage);
  // Kept when nearer to the main camera than the bow point kept this frame.
  void keep_nearest_bow_point(const vec3& point, const vec3& velocity, float size, float wave_scale);
  // The world context's vehicle list for the scenery weapons' search.
  void fill_vehicle_targets();
  void apply_hit_changes();
  void link_weapon_hits(scene_proxie& world);
  // What the resolvers ask of a scenery weapon node (frame type 22); the weapons module fills
  // them. While empty such a node has no weapon, is never destroyed and breaks by disabling.
  struct ground_weapon_links {
    std::function<weapon*(frame& node)> weapon_of;
    std::function<bool(frame& node)> is_destroyed;
    std::function<void(frame& node)> set_broken;
  } ground_weapons;
  struct hit_change {
    enum kind_type { break_ground_weapon, break_object, destroy_vehicle, shake_vehicle } kind;
    frame* node = nullptr;      // the scenery node
    vehicle* target = nullptr;  // the vehicle hit
    vehicle* shooter = nullptr; // credited with a kill
    bool eject = false;         // the crew of a destroyed vehicle ejects
  };
  std::vector<hit_change> hit_changes;
};

extern scene g_scene;

// The world's spawned effect nodes.
class smoke;
void link_effect_services(scene_proxie& world);
// A burning-out white smoke of this strength under the node (crashes, hits); null for a strength
// that is not a positive number up to 1000.
smoke* spawn_smoke_under(frame& parent, float strength);

// Sides at war: 1 unless both are non-zero and equal (side 0 fights everyone).
int not_same_team(int a, int b);
