// The vehicle record: one vehicle's configuration (vehicle.cfg and its other files), its scene
// objects, the root of its element tree with the standard element slots, its controls and state,
// its tracks, replay and network records. No base class, no virtual operations; the operations
// are members spread over the vehicle's files:
//   vehicle.cpp           construction, unload, sync_root_element
//   vehicle_cfg.cpp       vehicle.cfg (the key table, type and engine words, scale factor)
//   vehicle_checks.cpp    clamp_settings, classify_elements
//   vehicle_elements.cpp  elements.cfg and component element files, the two deletions
//   parts_file.cpp        parts.cfg in both forms, the part models, free propeller slots
//   components.cpp        components.cfg and the components
//   effect_files.cpp      flames.cfg, smokes.cfg, trails.cfg, effects.cfg, stores.cfg
//   lights_file.cpp       lights.cfg
//   cables_box_views.cpp  cables.cfg, box.cfg, views.cfg and the eye-point moves
//   vehicle_step.cpp      the per-frame step and the table of what it calls (vehicle_step.h)
//   vehicle_waypoints.cpp waypoint following
//   vehicle_replay.cpp    recording, the replay file, clearing and trimming the histories
//   vehicle_playback.cpp  replay and network playback, the vehicle state messages
//
// The record is allocated once per vehicle (the scene keeps it on the heap) with every table at
// its full capacity; the three 9600-entry histories are allocated by the constructor. Nothing in
// the per-frame path allocates.
//
// Names. The record uses one set of names. The control and autopilot laws know some fields by
// longer names; those map onto these:
//   auto_pilot_on -> auto_pilot          auto_flags -> ap_flags        apspeed -> ap_speed
//   apheading -> ap_heading              ap_lat_error ... ap_yaw_sum -> ap_state[ap_lat_error ...]
//   next_waypoint -> wpt_index           waypoint_bearing -> wpt_course
//   waypoint_distance -> wpt_distance    route_count/east/north/alt -> wpt_count/east/north/alt
//   min_speed -> ref_speed               hull_rest_height -> hull_depth
//   brakes -> brake                      reverse -> engine_reverse     fuel_left -> fuel
//   throttle_right -> throttle1          throttle_left -> throttle2
//   engine_power -> engine_level         engine_power_right/left -> engine1_level/engine2_level
//   engine_rpm -> rpm                    engine_rpm_2/_3 -> rpm1/rpm2
//   main_sheet -> main_sail_angle        jib_sheet -> jib_angle
//   azipod_right -> azipod1              azipod_left -> azipod2
//   climb_rate -> vertical_speed         in_view -> visible            on_water -> in_water
//   takeoff_assist -> takeoff_push       selected_control_name -> control_name
//   selected_click_step -> control_is_switch                           drag_ref -> drag_value
//   light_states -> light_on             weapon_count -> station_count
//   selected_weapon -> station_selected  weapons -> stations           cables -> dock_cables
//   axis_allied -> side                  cable_attached -> towing      horn_pressed -> horn_on
//   slide_doors_open -> pdoors_open      sweep_on -> sweeps_open       spinnaker_on -> spinnaker
//   parachute_on -> parachute_deployed   view_index -> current_view    pilot_figure -> pilot_model
//   aileron/elevator/rudder_angle -> aileron/elevator/rudder_anim
//   glow_wavelength -> glow_level        lag_rate -> lag_factor        sway_rate -> sway_gain
//   relative_wind -> wind_angle        forward_speed -> water_speed
//   g_load (the body's load factor) -> load_factor; g_load_slow -> g_slow; g_load_fast -> g_load
// Beware the frames: what the laws call the body frame (placed in the world, node name
// "mass_frame") is `mass_frame` here, and their model frame (node name "body_frame") is
// `body_frame`. control_held[14] of the record is the fourteen *_set flags, in their order.
// Fields that only the laws use keep their names (the *_set flags, aproc, avoid_until,
// auto_sail_road, engage_*, stall_warning, overload_warning, on_deck, deck_velocity, bank ...).
// One goes the other way: the attitude's roll is kept once, as `bank`, the negated roll of
// `mass_frame`. Where the record, the replays and the instruments read `roll` they mean this value
// (a replayed pose turns by yaw heading, pitch -pitch, roll -bank).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/resource.h"
#include "platform/math.h"
#include "vehicle/replay/replay_record.h"

class frame;
class element;
class hierarchy;
class light;
class pov_camera;
class CSkinnedMesh;
class SHierarchy;
class sound_buffer;
class sound_3d;
class weapon_station;
class crew_figure;
class ejector;
class panel;
struct panel_bindings;
class physics_world;
struct vehicle_operations;
struct script;

// Vehicle types (`type`); 10 to 12 are the surface types.
namespace vehicle_type {
enum : std::int32_t {
  hang_glider = 0, para_glider = 1, ultra_light = 2, glider = 3, airplane = 4, trike = 5, paraplane = 6,
  autogyro = 7, helicopter = 8, balloon = 9, land = 10, boat = 11, sub = 12,
};
}  // namespace vehicle_type

// An animated figure's state (pilot and wing): its state code and time, and the (index, period)
// pairs of its named animation sets (crew.h numbers them); both 0 for a set the model lacks.
struct figure_animation {
  static constexpr int pair_count = 12;
  std::int32_t state = 1;
  float time = 0;
  float sets[pair_count][2] = {};
  int index(int pair) const { return static_cast<int>(sets[pair][0]); }
  float period(int pair) const { return sets[pair][1]; }
};

// The flame settings of the element file reader ("[flame_diam]", "[flame_temp]", "[flame_smoke]",
// "[flame_offset]"): they belong to the reader, not to a vehicle, and keep the last values read for
// every later file and vehicle. Assigning {} restores the start values.
struct element_flame_settings {
  float diameter = 1;
  float temperature = 2500;  // K
  float smoke = 0;           // above 0: the flame trails smoke
  float offset = 1;
};
extern element_flame_settings g_element_flame_settings;

class vehicle {
 public:
  // ---- capacities
  static constexpr int max_route = 64;
  static constexpr int max_crew = 24;
  static constexpr int part_slots = 140;
  static constexpr int sound_slots = 33;
  static constexpr int profile_size = 256;
  static constexpr int max_effects = 24;  // flames, smokes, trails, weapon stations
  static constexpr int max_lights = 128;
  static constexpr int light_switches = 136;  // 128..132 are the light-group switches
  static constexpr int mooring_points = 14;
  static constexpr int anim_model_count = 5;
  static constexpr int max_elements = 256;
  static constexpr int max_components = 64;
  static constexpr int max_views = 64;
  static constexpr int history_size = 9600;
  static constexpr int net_record_count = 6;
  static constexpr int name_size = 40;

  vehicle();
  ~vehicle();
  vehicle(const vehicle&) = delete;
  vehicle& operator=(const vehicle&) = delete;

  // ---- loading (vehicle_load.cpp)
  // Loads the folder "vehicles\<folder>" into this record, which holds nothing yet; `index` is
  // its slot in the scene's table. False (logged "Failed to load <folder>") when the folder name
  // is not one plain name, vehicle.cfg cannot be read or the vehicle is larger than 1000 m; the
  // caller then deletes the record.
  bool load(const char* folder, int index);
  // The models and every further file of the folder; the type's builder calls it once, right
  // after it made the frames.
  void load_models();
  // The physical model made again by the type's builder (the default tree), with the running
  // rotor and engine speeds and the fuel carried over.
  void rebuild_frames();
  // The element tree read again from elements.cfg; without one, the default tree.
  void reload_elements();
  // The part frames found again after the model changed.
  void reload_parts();

  // ---- drawing (vehicle_draw.cpp): the scene's render passes call these
  // The opaque subsets of the frame tree (the user's vehicle receiving the cascade shadows when
  // `shadowed`).
  void render_body(bool shadowed);
  // Lights, the translucent subsets (or only the smoke while out of view), editor overlays.
  void render_model();
  // The model pass, the track, the cables and, for the user's vehicle, the navaid beams.
  void render();
  // The vehicle the camera sits in: drawn over everything before it.
  void render_viewed();
  // Before the world is drawn: the pixels that render_viewed will cover whatever lies behind
  // them, marked in the depth buffer as nearest of all, so that the world's pixels there are not
  // shaded for nothing. Nothing when render_viewed keeps the world's depths.
  void render_viewed_footprint();
  // Whether render_viewed draws over a depth buffer of its own.
  bool drawn_over_own_depth() const;
  // The clipped water passes: body, model and cables.
  void render_for_water();

  // ---- life cycle (vehicle.cpp)
  // Releases everything the vehicle owns and nulls every reference; it may run again.
  void unload();
  // The root element takes `velocity` and mass_frame's local matrix; the tree's world matrices
  // follow (velocities untouched). Nothing without a root.
  void sync_root_element();
  static bool is_surface_type(std::int32_t t) { return t >= vehicle_type::land && t <= vehicle_type::sub; }

  // ---- vehicle.cfg (vehicle_cfg.cpp)
  // False when the file is missing or refused; otherwise every line, then the scale factor and
  // the clamps.
  bool read_vehicle_cfg();
  // Every line of the text, as the file reader applies them (no scaling, no clamps).
  void parse_vehicle_cfg(std::string_view text);
  // One line: 0 without a known key, else the number of values converted (1 for the words).
  int parse_vehicle_cfg_line(std::string_view line);
  void apply_scale_factor();

  // ---- checks after loading (vehicle_checks.cpp)
  void clamp_settings();
  // Sums the element list's masses and lifting areas, fills the standard slots, sets the
  // capability flags and default controls, records the wheels' rest heights.
  void classify_elements();

  // ---- elements.cfg (vehicle_elements.cpp)
  // Reads elements.cfg (path null) or a component's element file into the tree and list that
  // exist. True when a root exists at the end (or the list's limit ended the reading).
  bool read_elements_cfg(const char* path = nullptr);
  bool parse_elements_cfg(std::string_view text, const char* source);
  // The tree as elements.cfg text (gear heights set first); empty without a root.
  std::string elements_cfg_text();
  // Writes elements.cfg whole; false (logged) when there is no root or it cannot be written.
  bool write_elements_cfg();
  void delete_selected_element();
  void delete_elements();
  // Empties every reference the vehicle keeps to the element (slots, frame, tow, hook, moorings).
  void forget_element(const element* e);

  // ---- parts.cfg (parts_file.cpp)
  void read_parts_cfg();
  void read_steering_wheels();
  void parse_parts_cfg(std::string_view text, const char* source);
  void parse_steering_wheels(std::string_view text, const char* source);
  // One part model of the vehicle folder into an empty slot, placed and its rest kept.
  void load_part_model(int slot, const char* file_name, const vec3& position, const vec3& forward,
                       const vec3& up, frame* parent);
  // A free slow-propeller slot (24..27) for a propeller at lateral x, or on a side; -1 when all
  // four are taken.
  int free_prop_slot_at(float x) const;
  int free_prop_slot_on_side(bool left) const;

  // ---- components (components.cpp)
  void read_components_cfg();
  void parse_components_cfg(std::string_view text, const char* source);
  bool load_component(const char* component_name, float x, float y, float z);
  void remove_component();
  void remove_all_components();
  std::string components_cfg_text() const;
  // Writes components.cfg whole, or deletes it without components; false (logged) on failure.
  bool write_components_cfg();

  // ---- effect emitters and weapon stations (effect_files.cpp)
  bool read_flames_cfg();
  bool read_smokes_cfg();
  bool read_trails_cfg();
  bool write_trails_cfg();
  void read_effects_cfg();
  bool read_stores_cfg();
  void parse_flames_cfg(std::string_view text, const char* source);
  void parse_smokes_cfg(std::string_view text, const char* source);
  void parse_trails_cfg(std::string_view text, const char* source);
  void parse_effects_cfg(std::string_view text, const char* source);
  void parse_stores_cfg(std::string_view text, const char* source);
  std::string trails_cfg_text() const;

  // ---- lights.cfg (lights_file.cpp)
  bool read_lights_cfg();
  void parse_lights_cfg(std::string_view text, const char* source);

  // ---- cables, box, views and the eye point (cables_box_views.cpp)
  void read_cables_cfg();
  bool write_cables_cfg();
  void read_box_cfg();
  bool write_box_cfg();
  void delete_box_cfg();
  void read_views_cfg();
  bool write_views_cfg();
  void parse_cables_cfg(std::string_view text, const char* source);
  void parse_box_cfg(std::string_view text, const char* source);
  void parse_views_cfg(std::string_view text, const char* source);
  std::string cables_cfg_text() const;
  std::string box_cfg_text() const;
  std::string views_cfg_text() const;
  void add_view();
  void delete_view(int index);
  void move_camera_to_view(int index);
  void move_camera_to_cable(int index);
  void move_camera_to_box_eye(int corner);

  // ---- files of the vehicle folder
  // "vehicles\<name>\<file>"; nothing (logged) when the folder name is not one plain name.
  std::optional<std::string> folder_path(const char* file) const;
  // Reads a file of the folder through one of the parse operations; false when it is missing
  // or refused.
  bool read_folder_file(const char* file, void (vehicle::*parse)(std::string_view text, const char* source));

  // ---- the per-frame step (vehicle_step.cpp) and waypoint following (vehicle_waypoints.cpp)
  // One frame of the vehicle: its playback or its own simulation, then what is seen and heard.
  void step();
  // Course and distance to the waypoint followed, with the bias ahead of a turn; advances to the
  // next waypoint once the current one has been passed inside the capture radius.
  void follow_waypoints();

  // ---- control mapping and the frame's physics step (vehicle_controls.cpp, vehicle_control_elements.cpp,
  // vehicle_types_air.cpp, vehicle_types_surface.cpp)
  // Each maps the control values onto the elements, steps the tree once on the world's clock
  // block, puts mass_frame where the root went and reads the state back into the record; boats
  // and submarines then follow their water line. Nothing without a root element.
  // The vehicle's own mapping: control_elements when it lists elements, else its type's routine;
  // nothing for a type outside 0 to 12.
  void map_controls(physics_world& w);
  // By the control code of every listed element; nothing with fewer than 2 listed elements.
  void control_elements(physics_world& w);
  // By type, on the standard slots of the builder's default tree.
  void control_hang_glider(physics_world& w);
  void control_para_glider(physics_world& w);
  void control_airplane(physics_world& w);  // ultralights, gliders and airplanes
  void control_trike(physics_world& w);
  void control_paraplane(physics_world& w);
  void control_autogyro(physics_world& w);
  void control_helicopter(physics_world& w);
  void control_balloon(physics_world& w);
  void control_auto(physics_world& w);
  void control_boat(physics_world& w);
  void control_sub(physics_world& w);

  // ---- frame builders and default element trees (vehicle_build.cpp: the shared steps and the
  // selection by type; vehicle_build_surface.cpp: boats, land vehicles, submarines;
  // vehicle_build_air.cpp: aircraft and balloons). Each sets the vehicle values, makes the frames
  // and loads the models on the first call, then builds the type's tree while there is no root.
  // The builder of `type`; a type it does not know builds as a boat.
  void build_frames();
  void build_boat();
  void build_auto();
  void build_sub();
  void build_hang_glider();
  void build_para_glider();
  void build_airplane();  // ultralight, glider and airplane
  void build_trike();
  void build_paraplane();
  void build_autogyro();
  void build_helicopter();
  void build_balloon();
  // Bumpers round the model box shifted by (dx, dy, dz): three at the bow, three more at the stern
  // of boats and submarines.
  void add_bumper_points(float dx, float dy, float dz);
  // profile.csv of the folder onto the root; nothing without a root.
  void load_profile();
  // The root takes mass_frame's place, then each wheel of the list links the road-wheel parts
  // (slots 93..100) lying within 1 m of it across the ground, the nearest last.
  void bind_wheel_parts(element* const* list, int count);
  static constexpr int first_wheel_part = 93, wheel_parts = 8;
  element* wheel_part_elements[wheel_parts] = {};  // the wheel that turns each road-wheel part

  // ---- the part slot table (part_slots.cpp)
  // Every still-empty slot looked up by its name in the model.
  void find_part_frames(hierarchy& model_tree);
  // The whole table from the components in load order (a duplicate spills into its group), or
  // from the vehicle's model without components.
  void gather_parts();
  // Rest matrices, flame-part visibility, the capability flags the parts give, furled sails hidden.
  void init_part_frames();
  // Found again (with the bounds and the element slots) when the model or its components changed
  // since the last gathering: the table never keeps a node that went.
  void refresh_parts();
  // Shows or hides the part of a slot (no world-matrix update); nothing for an empty slot.
  void set_part_enabled(int slot, bool on);
  // Bit i set while mooring cable i exists.
  std::int32_t get_cable_mask() const;
  // The root element takes mass_frame's place after the world origin moved.
  void sync_element_frames();

  // ---- part animation (part_animation.cpp)
  // The part frames posed from the controls and the state, at most once every 30 ms of world time.
  void animate_parts();
  // The flaps and spoilers a step of `step` seconds nearer their levers' notches.
  void move_flaps_and_spoilers(float step);
  // Every present part frame back at its rest matrix (no world-matrix update).
  void restore_part_matrices();
  // The part transforms: each builds the slot's new local matrix (from the rest matrix R, or from
  // the present one L where it accumulates) and updates the part's world matrices; nothing for an
  // empty slot. Row-vector order: the first factor applies first.
  void rotate_part_x(int slot, float a);                     // Rx(-a) R
  void rotate_part_y(int slot, float a);                     // Ry(a) R
  void rotate_part_z(int slot, float a);                     // Rz(a) R
  void rotate_part_x_signed(int slot, float a);              // Rx(a s) R, s the side of the parent
  void rotate_part_pitch_roll(int slot, float a, float b);   // YPR(0, -a, b) R
  void orient_part(int slot, float a, float b, float yaw);   // Ry(yaw) YPR(0, -a, b) R, shown
  void rotate_part_jittered(int slot, float a, float b);     // YPR(b + j1, -(a + j2), 0) R
  void rotate_scale_part_y(int slot, float a, float s);      // S(1, s, 1) Ry(a) R
  void rotate_stretch_part_z(int slot, float a, float s);    // S(1, 1, s) Ry(a) R
  void scale_part(int slot, float sx, float sy, float sz);   // S R
  void translate_part(int slot, float x, float y, float z, bool from_current);  // T L or T R
  void turn_part_z_further(int slot, float a);               // Rz(a) L
  void tilt_part_x_and_lift(int slot, float a, float h);     // L Rx(a), at R's place + h up, shown
  void rotate_part_axis(int slot, const vec3& axis, float a, float h);  // L Raxis, at R's place + h, shown

  // ---- sails (vehicle_sails.cpp)
  // The set fractions and the spinnaker onto the sail elements, and which sail parts show.
  void update_sails();
  // Once a frame: the sheets trimmed to the wind (automatically or held to the user's limits),
  // the spinnaker steered, the drive shares and the luffing sound.
  void trim_sails(bool automatic);
  // The sail parts turned, set and swung across at an animation tick.
  void animate_sails();

  // ---- state operations (vehicle_state.cpp)
  // A crash at the world clock, or at `now` (ms). Nothing at all within 1000 ms of the last one;
  // otherwise the effects, the broken tree, `crashed`, and the pilots and weapons let go.
  void crash(float severity);
  void crash(float severity, std::int32_t now);
  // Above 2 an explosion, above 1 a break with smoke or a splash, above 0 the break sound.
  void crash_effects(float severity);
  // Upright at the same heading, the tree whole again, the crash forgotten.
  void reset_physics();
  // `seconds` of fuel on the vehicle, its engines and its main rotor; negative: a full tank.
  void refuel(float seconds);
  // The root's mass and the moments of inertia of the model's box (edges at least 1 m).
  void set_box_inertia();
  void clear_control_state();
  // The control that a panel instrument of this type works; other types change nothing.
  void select_control(std::int32_t instrument_type);
  // The release of a dragged control: centred with `centre`, then let go; nothing while Shift
  // is held.
  void center_selected_control(bool centre);
  // Whether Shift is held now; the keyboard's state unless a test puts its own.
  static std::function<bool()> shift_held;
  // The lights' switches from the master switch (`all`) or their groups, and the light sources,
  // the cockpit lamp and the self-lit light parts after them.
  void set_lights(bool all);
  // The user's own vehicle (or no longer): its weapon stations and its lights follow.
  void set_user_controlled(bool flag);
  // Applies `spinnaker` (the caller flips it): the part, the sound, the jib struck or set again.
  void toggle_spinnaker();
  // The next weapon station, through none; the status line names it.
  void cycle_weapon_station();
  // The selected station fires (its whole group when it has one); `free_shot` needs no ammunition.
  void fire_weapon(bool free_shot);

  // ---- weapons step (vehicle_weapons.cpp)
  // Once a frame: the lock, the turrets (following the cockpit view for the user), every
  // station's step, the water load's mass and the automatic fire of a hostile vehicle; then
  // smoke_frame's step and the end of a landed ejection.
  void step_weapons();
  // At most once a second the selected guided station looks for a target among the other
  // vehicles; a lock beeps, and speaks after more than 3 s without one.
  void update_weapon_lock();
  // Fires at `hostile` (1-based vehicle index): picks a station that reaches it, then salvoes.
  void auto_fire_at_target();

  // ---- step checks (vehicle_environment.cpp)
  // Before the pilots and the physics: the surroundings under the vehicle, the air, the attitude
  // and its rates, the lags, the engines, the brakes, the view test and the collision warning.
  void sample_environment(physics_world& w);
  // After the physics: the crash reasons while the limits are checked, then the self-centring
  // of an aircraft's released controls and the stall warning on the surface.
  void check_crash(physics_world& w);
  // Density (kg/m3) and temperature (K) of the standard atmosphere at an altitude (m).
  struct atmosphere {
    float density, temperature;
  };
  static atmosphere standard_atmosphere(float altitude);

  // ---- automatic pilot (autopilot.h; autopilot.cpp the guidance, autopilot_surface.cpp and
  // autopilot_air.cpp the laws). Once a frame the law of the type reads the set points and mode
  // bits and writes the cockpit controls with their *_set flags. Every law but the land vehicle's
  // tow following and the fixed wing's pursuit does nothing while `auto_pilot` is clear.
  void autopilot_fixed_wing(physics_world& w);   // hang gliders, ultralights, gliders, airplanes, trikes
  void autopilot_para_glider(physics_world& w);  // para gliders and paraplanes
  void autopilot_autogyro(physics_world& w);
  void autopilot_helicopter(physics_world& w);
  void autopilot_balloon(physics_world& w);
  void autopilot_auto(physics_world& w);  // land vehicles
  void autopilot_boat(physics_world& w);
  void autopilot_sub(physics_world& w);
  // Guidance: each answers true when it set a commanded heading or an avoidance holds.
  // "NAV" with a waypoint followed: its course becomes `ap_heading`.
  bool take_target_heading();
  // A sailing boat under sail pointing into the no-go zone is sent to its edge.
  bool limit_upwind();
  // "COL" on the surface: with rising ground 5 s ahead, the lowest of seven headings.
  bool avoid_ground(physics_world& w);
  // "COL" in the air: rising ground 3, 6 or 9 s ahead above the altitude set point raises it, or
  // turns to the lowest of seven headings when it is higher by the speed or more.
  bool avoid_terrain_ahead(physics_world& w);
  // "LIFT": turns toward the rising air on either side, unless the waypoint is within a 1 in 5
  // glide.
  bool seek_slope_lift();

  // ---- cockpit panel (vehicle_panel.cpp)
  // The panel of [panel_name] at the [panel_*] placement shifted by (dx, dy, dz), in the marine
  // variant for the surface types, bound to this vehicle; it replaces the panel the vehicle had.
  // The name is consumed, so a later call without a new name makes nothing. Nothing without a
  // name; nothing is made while the panel module has not filled g_panel_factory.
  void create_panel(float dx, float dy, float dz);
  // Points slots 0 to 73 of the panel's table at this vehicle's values (27 to 29 at the world's
  // camera position and scenery name); nothing for a null panel.
  void bind_panel_values(::panel* p) const;
  void bind_panel_values(panel_bindings& table) const;
  // Deletes the panel, if any.
  void delete_panel();

  // ---- keyboard (vehicle_key_actions.cpp)
  // One keyboard action of the vehicle sections (14 to 50 and 93 to 119): a control stepped or a
  // switch toggled, with its sound and its status text. Other codes, and actions the vehicle
  // lacks the equipment for, change nothing.
  void on_key_action(int action);

  // ---- joystick buttons (vehicle_joystick_actions.cpp)
  // One joystick button action (0 to 63): its keyboard twin's row, or the button's own where it
  // differs; the runner's own actions and other numbers change nothing.
  void on_joystick_action(int action);

  // ---- the mouse on the cockpit's controls (control_picking.cpp)
  // A left press at client pixel (x, y) with the button flags: the panel's instrument, the element
  // editor's element or the part under the cursor. True when a control is selected afterwards.
  bool pick_control(int x, int y, std::uint32_t flags);
  // A move with the button held: `dv` and `dh` are the drag since the press (0.002 a pixel, up and
  // right positive); the picked panel instrument turns, then the selected control follows its rule.
  void drag_control(int x, int y, std::uint32_t flags, float dv, float dh);
  // The selected component (its model, elements, panel, pilot figure and flames) moved by a vector
  // in model units; nothing without a selection inside the component count.
  void move_component(float dx, float dy, float dz);

  // ---- moorings, tow cable and hook (vehicle_moorings.cpp)
  // Bits 0..13 of `word` select the mooring points that have a line (0..3 dock, 4..7 hook, 8 the
  // bow anchor); each line added or removed has its anchor marker in the effects group, its
  // "dock_cable" element (with a rigid body) and one "check" sound. Sets docked, hook_down and
  // dock_word.
  void set_dock_flags(std::int32_t word);
  // The dock lines follow `docked`; the hook lines stay.
  void reapply_dock_state();
  // Only the bow anchor line, on the bottom; the pilot lets go.
  void drop_anchor();
  // The tow cable of `towing` (the deck vehicle found under this one) takes this vehicle's hook.
  // Nothing without a hook here or a cable there, or when `towing` is this vehicle.
  void attach_hook(vehicle& towing);
  // Lets go of what the cable holds, or of what holds or rides the hook; with nothing to let go,
  // every mooring line goes and false.
  bool release_cable(bool also_hook);
  bool release_hook();
  // The dock and hook key: undock, let go, or lower and raise the hook.
  void toggle_dock_or_hook();

  // ---- placement (vehicle_placement.cpp)
  bool is_surface_type() const { return is_surface_type(type); }
  // The speed the automatic pilots and scripts go by: an aircraft's through the air, on the
  // ground too (a take-off, a flare and a roll-out fly by it), a surface vehicle's as shown.
  float pilot_speed() const { return is_surface_type() ? speed : forward_airspeed; }
  // After the caller put mass_frame at the wanted x and z (and height when airborne): the
  // attitude, and at rest on the surface or flying at a safe speed, with the pilot's set points.
  void set_position(float heading, float pitch, float roll, bool airborne, physics_world& w);
  // The first replay record farther than `distance` from the first becomes the current one;
  // false when none is.
  bool seek_replay_from_start(float distance);

  // ---- replay file and histories (vehicle_replay.cpp)
  // Writes the replay and both tracks, whole or not at all; false (logged) when it can't.
  bool save_replay(const std::string& path);
  // Reads a replay file made for this vehicle and plays it from its first record, looping. The
  // whole file is checked first: a missing, foreign or malformed one is refused (false, logged
  // with the file and the reason) and the vehicle keeps what it had.
  bool load_replay(const std::string& path);
  // Empties the three histories and stops playback; `replay_file` stays.
  void clear_replay();
  // Drops what lies before (`before`) or after the current playback position.
  void trim_replay(bool before);
  // Offers the bow (or, going astern, the stern) to the scene's bow spray while afloat in view.
  void report_bow_point();
  // Once a frame at the end of the step while the vehicle is simulated or network-driven: a
  // track point every 100 ms, a long-track point every 1000 ms and a replay record every record
  // period ([replay_time]), each history dropping its oldest 200 past 9400; the user's own
  // records go to the other players. Then the bow point.
  void record();

  // ---- replay and network playback (vehicle_playback.cpp)
  // The replay's two records around the playback clock interpolated into the pose, controls and
  // engine values, the older one's switches and their side effects; the clock runs at the
  // simulation rate. Only the root is re-seated without a loaded replay of two records or more.
  void play_replay();
  // The same from the records a remote player sent, played about three records behind the
  // newest in real time with dead reckoning; released after more than 5000 ms of silence.
  void play_network();
  // A peer's record pushed into the network history (the oldest dropped) from `peer` named
  // `sender`. Checked first: a record holding a value that is not a number or a place out of
  // range, or one not newer than the newest, is dropped and the reason returned for the caller's
  // log; otherwise nullptr, with the controls, switches, counters and speed held to what the
  // vehicle accepts.
  const char* receive_state_message(const replay_record& r, std::int32_t peer, const char* sender);
  // Replay record `slot` to every other player as a vehicle state message, while the vehicle is
  // not itself network-driven and through the session's sender (nothing until one is installed).
  void send_state_message(std::int32_t slot) const;
  // Where send_state_message hands the vehicle and the record; the network session installs it
  // and sends only while it is connected.
  static std::function<void(const vehicle&, const replay_record&)> state_message_sender;

  // ---- water effects and hull profile (vehicle_water_effects.cpp)
  // Wakes, bow spray, splash and propeller wash under smoke_frame, by the vehicle's type.
  void create_water_effects();
  // Fills `profile` from a side view of the body (rows from its top down, columns from its
  // lowest z up): each row's forward-most hull texel. False, the profile unchanged, for a
  // picture that is not 256 x 256.
  bool scan_profile(const std::uint32_t* texels, int width, int height);
  // A sailing hull wider than 0.4 of its length is a catamaran.
  void check_catamaran();

  // ---- visual state (vehicle_visual.cpp); they change no physics
  // Main, simple or wreck model, then the part and crew animation and the effect emitters.
  void update_visual();
  // Water effects and smoke emitters from the state of this frame.
  void update_effect_emitters();
  // The heating glow, the engine flames and the trails.
  void update_engine_flames();
  // The load-factor lags and the cockpit eye point's sway.
  void sway_view_frame();
  // ---- crew, pilot figure, parachute and ejection (crew.cpp, crew_animation.cpp, ejector.cpp)
  // The crew figures of pilot0.cfg, pilot1.cfg ... (numbered without gaps) under body_frame.
  void load_crew();
  // The pilot figure of `pilot_name` (consumed) on pilot_frame, which goes to the configured
  // place shifted by (dx, dy, dz) and takes `pilot_scale`.
  void load_pilot_figure(float dx, float dy, float dz);
  // The (index, period) pairs of the pilot's and the wing's named sets; false without a model or
  // without animation sets.
  bool find_pilot_animation_sets();
  bool find_model_animation_sets();
  // Once a frame while the full model shows: the pilot, the wing and every crew figure posed.
  void animate_crew();
  void animate_hang_glider_pilot();
  void animate_para_glider_wing();
  void animate_pilot();
  // The vehicle's own parachute made or taken away by `parachute_deployed`.
  void deploy_parachute();
  // The first call ejects the pilot (the user's camera chases the ejector), the next lands it
  // (the user's camera goes free) and deletes the ejector.
  void eject_pilot();
  // Deletes the ejector; a camera that follows it lets go first.
  void delete_ejector();

  // Puts these operations in the table the scene calls (g_vehicle_operations starts with them):
  // crash, repair and the placement in the program's physics world.
  static void fill_operations(vehicle_operations& ops);

  // =========================================================================== the record
  // ---- own route
  std::int32_t wpt_count = 0;
  float wpt_east[max_route] = {}, wpt_north[max_route] = {}, wpt_alt[max_route] = {};

  // ---- crew and ejection (owned)
  std::int32_t crew_count = 0;
  crew_figure* crew[max_crew] = {};
  ::ejector* ejector = nullptr;

  // ---- part animation: the named part frames by slot and their rest matrices
  std::int32_t anim_clock = 0;
  std::uint8_t parts_stale = 0;  // the model or its components changed since the parts were gathered
  frame* part_frames[part_slots] = {};
  mat4 part_rest[part_slots] = {};

  // ---- engine flame (owned; a flame node on smoke_frame)
  frame* engine_flame = nullptr;

  // ---- sounds: the slots and their positional controls (owned)
  sound_buffer* sounds[sound_slots] = {};
  ::sound_3d* sound_3d[sound_slots] = {};

  // ---- water effects and lamps: sprinkles and wakes 1, 2 and the lamps owned, wakes 3, 4 nodes
  frame* sprinkle1 = nullptr;
  frame* sprinkle2 = nullptr;
  light* cockpit_lamp = nullptr;
  light* burner_lamp = nullptr;
  frame* wake1 = nullptr;
  frame* wake2 = nullptr;
  frame* wake3 = nullptr;
  frame* wake4 = nullptr;
  frame* wake_frame = nullptr;  // holds the wake nodes the shore and wake picture draws

  // ---- hull profile
  float profile[profile_size] = {};

  // ---- smokes, flames, trails (owned nodes on smoke_frame; the counts are the nodes made)
  std::int32_t smoke_count = 0;
  frame* smokes[max_effects] = {};
  std::int32_t flame_count = 0;
  frame* flames[max_effects] = {};
  std::int32_t flame_component[max_effects] = {};  // 1-based component that made the flame; 0 own
  std::int32_t trail_count = 0;
  frame* trails[max_effects] = {};

  // ---- lights of lights.cfg
  light* light_objects[max_lights] = {};  // the sources of "Source" lights (owned)
  vec3 light_pos[max_lights] = {};
  std::uint32_t light_colour[max_lights] = {};  // A8R8G8B8
  std::int32_t light_blink_time[max_lights] = {};  // ms
  std::uint32_t light_flags[max_lights] = {};  // 1 strobe, 2 beam, 4 brakes, 8 blinker, 16 reverse
  float light_scale[max_lights] = {};
  float light_angle[max_lights] = {};  // facing, radians from forward, positive to the left
  float light_cone[max_lights] = {};   // half-width of the sector it is seen from
  std::uint8_t light_on[light_switches];  // all 1 at construction
  std::int32_t light_count = 0;

  // ---- textures (given back to the texture cache)
  gfx::texture_ptr light_texture, deck_texture, chain_texture, rope_texture;

  // ---- weapons and combat
  std::int32_t station_count = 0;
  std::int32_t station_selected = 0;  // 1-based, 0 none
  std::int32_t salvo_left = 0;
  std::int32_t hostile = 0;
  std::int32_t side = 0;  // [axis_allied]
  std::int32_t lock_time = 0;
  std::int32_t next_shot_time = 0;
  std::int32_t horn_until = 0;  // ms
  std::int32_t lock_message_time = 0;
  weapon_station* stations[max_effects] = {};  // owned, in file order, only those that loaded

  // ---- docking: the mooring cable of each point, and the last line placed
  element* dock_cables[mooring_points] = {};
  frame* dock_markers[mooring_points] = {};  // each line's anchor marker (a node of the effects group)
  vec3 anchor_position{0, 0, 0}, anchor_direction{0, 0, 0};
  float anchor_scale = 1;

  // ---- animated figures and extra models (owned)
  figure_animation pilot_anim;
  CSkinnedMesh* pilot_model = nullptr;
  figure_animation wing_anim;
  CSkinnedMesh* wing_model = nullptr;
  SHierarchy* gear_model = nullptr;
  SHierarchy* parachute_model = nullptr;
  // One switch a free animation (anim.x, anim_1.x .. anim_4.x); the key, the script and the
  // cockpit switch work the first.
  std::uint8_t animation_on[anim_model_count] = {};
  float anim_values[anim_model_count] = {};
  SHierarchy* anim_models[anim_model_count] = {};
  SHierarchy* engine_model = nullptr;
  SHierarchy* wheels_model = nullptr;

  // ---- cable and mooring points of cables.cfg (body coordinates)
  vec3 cable_points[mooring_points] = {};

  // ---- element tree (the root owns the tree) and the standard element slots
  element* root_element = nullptr;
  element* gear_left = nullptr;
  element* gear_right = nullptr;
  element* gear_nose = nullptr;
  element* gear_nose2 = nullptr;
  element* frame_element = nullptr;  // the frame that parents the elements being read
  element* wing_left = nullptr;
  element* wing_right = nullptr;
  element* horiz_stab = nullptr;
  element* vert_stab = nullptr;
  element* horiz_body = nullptr;
  element* vert_body = nullptr;
  element* vert_stab2 = nullptr;
  element* horiz_body2 = nullptr;
  element* vert_body2 = nullptr;
  element* engine1 = nullptr;
  element* engine2 = nullptr;
  element* engine3 = nullptr;
  element* main_rotor = nullptr;
  element* tail_rotor = nullptr;
  element* tow_element = nullptr;
  element* hook_element = nullptr;
  element* main_sail_element = nullptr;
  element* jib_element = nullptr;
  element* spinnaker_element = nullptr;
  element* main_chute = nullptr;
  element* crew_mass_element = nullptr;
  std::int32_t selected_element = 0;
  std::int32_t element_count = 0;
  element* elements[max_elements] = {};  // read from files or made by the editor, in reading order

  // ---- components
  std::int32_t selected_component = 0;  // 1-based, 0 none
  std::int32_t component_count = 0;
  hierarchy* components[max_components] = {};  // component frames under `model`

  // ---- panel
  ::panel* panel = nullptr;  // owned
  char panel_name[name_size] = {};
  float panel_x = 0, panel_y = 0, panel_z = 0, panel_scale = 1, panel_alfa = 0, panel_beta = 0, panel_gama = 0;
  std::int32_t panel_component = 0;  // 1-based component whose element file set the panel; 0 own

  // ---- identity
  std::int32_t vehicle_index = 0;  // slot in the scene's vehicle table
  std::int32_t weight_shift = 0;
  char name[name_size] = {};  // folder under "vehicles"
  char replay_file[80] = {};
  char pilot_name[name_size] = {};
  char eject_name[name_size] = "eject_pilot";
  std::int32_t type = vehicle_type::boat;
  std::int32_t pilot_component = 0;  // 1-based component whose element file set the pilot figure
  // An element file named the panel or the pilot figure; the component being loaded takes it.
  std::uint8_t panel_name_pending = 0, pilot_name_pending = 0;

  // ---- settings of vehicle.cfg (defaults as the file's keys give them)
  float mass = 120;
  float crew_mass = 75;
  float water_mass = 0;
  float wing_sur = 10;
  float wing_span = 10;
  float wing_dihedral = 0.1f;
  float wing_height = 1.5f;
  float wing_al0 = 0.1f;
  float wing_alm = 0.25f;
  float wing_cla = 5;
  float wing_cd0 = 0.1f;
  float wing_cdi = 0.1f;
  float cd_flaps = 0.2f;
  float al_flaps = 0.1f;
  float cd_spoilers = 0.2f;
  float al_spoilers = 0;
  float cd_gear = 0.05f;
  float body_area = 1;
  float body_cd = 0.5f;
  float cockpit_size = 10;
  float scale_factor = 0;
  float auto_pilot_gain = 1;
  float boat_length = 15;
  float boat_alt = 1;
  float boat_cgy = 1;
  float hydro_cruise = 0;
  float hydro_angle = 0;
  float hydro_alt = 0;
  float wave_resitance = 1;
  float sur_sailb = 10, sur_sails = 10, sur_spin = 10;
  float clmax_sailb = 1.5f, clmax_sails = 1.5f;
  float almax_sailb = 1.5f, almax_sails = 1.5f;
  float almin_sailb = 0, almin_sails = 0;
  float upwind_angle = 1;
  float prop_walk = 0;
  float pilot_x = 0, pilot_y = 0, pilot_z = 0;
  float pilot_scale = 0;
  float parachute_scale = 0;
  float wave_scale = 0.75f;
  float smoke_scale = 1;
  float camera_x = 0, camera_y = 0, camera_z = 0;
  float wing_x = 0, wing_y = 0, wing_z = 0;
  float cable_x = 0, cable_y = 0, cable_z = 0;
  float hook_x = 0, hook_y = 0, hook_z = 0;
  float main_gear_x = 1;
  float main_gear_y = -1.2f;
  float main_gear_z = -0.5f;
  float nose_gear_y = -1.2f;
  float nose_gear_z = 1.5f;
  float gear_min_kf = 0.01f;
  float gear_max_kf = 0.75f;
  std::int32_t has_skids = 0;
  std::int32_t has_floats = 0;
  std::int32_t attach_props = 0;

  // ---- frames (nodes of the vehicle's tree; deleted through mass_frame)
  frame* model = nullptr;  // the main model node; the container of the component frames
  frame* simple_model = nullptr;
  frame* broken_model = nullptr;
  frame* mass_frame = nullptr;  // the vehicle's top node: its position is the vehicle's position
  frame* body_frame = nullptr;  // carries the model; its axes are the body axes
  frame* wing_frame = nullptr;
  frame* pilot_frame = nullptr;
  frame* view_frame = nullptr;  // the cockpit eye point
  frame* view_camera = nullptr;
  frame* smoke_frame = nullptr;

  // ---- more settings of vehicle.cfg
  float vario_climb = 1000000;
  float vario_sink = -1000000;
  float max_tilt = 1;
  float sink_max = -5;
  float max_temp = 100;
  float max_g = 6;
  float min_g = -3;
  std::int32_t num_blades = 2;
  float rotor_radius = 3;
  float rotor_chord = 0.2f;
  float rotor_height = 1;
  float rotor_tilt = 0.35f;
  float rotor_mass = 10;
  float spool_rpm = 250;
  float rotor_cla = 5.5f;
  float rotor_cd0 = 0.02f;
  float rotor_cdi = 0.02f;
  float rotor_al0 = 0.05f;
  float rotor_alm = 0.15f;

  // ---- motion
  float speed = 10;  // forward speed, as shown: through the water afloat, over the ground on land, else through the air
  float forward_airspeed = 10;  // along the body through the air: what the flight logic goes by
  float stick_x_lag = 0, stick_y_lag = 0, rudder_lag = 0;
  float engine_level = 0, engine1_level = 0, engine2_level = 0;  // 0..1

  // ---- controls: the cockpit control state
  float stick_x = 0, stick_y = 0, rudder = 0;  // -1..1
  std::uint8_t road_steering = 0;              // a road point steers stick_x
  float throttle = 0;                          // 0..1; boats stop at 0.5
  float throttle1 = 0, throttle2 = 0;          // right and left engine
  float prop_pitch = 1, mixture = 1;           // 0..1
  float trim = 0;                              // radians
  float canopy_pitch = 0;
  char control_name[name_size] = {};
  std::int32_t selected_control = 0;  // 0 none
  std::uint8_t control_is_switch = 0;
  float drag_value = 0;
  float drag_ref_x = 0;
  float pilot_stick_x = 0, pilot_stick_y = 0, pilot_rudder = 0, pilot_throttle = 0;
  // Held by the pilot: while one is set the joystick axes leave its control alone.
  std::uint8_t stick_x_set = 0, stick_y_set = 0, rudder_set = 0, throttle_set = 0, throttle_right_set = 0,
               throttle_left_set = 0, pitch_set = 0, mixture_set = 0, flow_set = 0, thrusters_set = 0,
               sheets_set = 0, brakes_set = 0, spoilers_set = 0, flaps_set = 0;

  // ---- state flags
  std::int32_t last_ground_contact = 0;  // ms
  std::int32_t crash_time = 0;           // ms
  std::int32_t splash_until = 0;         // ms
  static constexpr std::int32_t splash_spacing_ms = 3000;  // the least time between two bow splashes
  // Set where the vehicle is put on the water: its next water-line step starts the splash spacing
  // instead of splashing.
  std::uint8_t splash_held = 0;
  std::uint8_t on_ground = 0, in_water = 0, stalled = 0, g_exceeded = 0, crashed = 0, parking_brake = 0,
               takeoff_push = 0, visible = 0, user_controlled = 0, cockpit_view = 0, over_water = 0,
               water_hidden = 0;
  std::uint8_t stall_warning = 0, overload_warning = 0, on_deck = 0;

  // ---- air and water
  vec3 wind{0, 0, 0};
  vec3 velocity{0, 0, 0};
  vec3 water_velocity{0, 0, 0};
  vec3 deck_velocity{0, 0, 0};  // relative to the deck under the vehicle
  vec3 ground_normal{0, 0, 0};

  // ---- engine
  std::int32_t has_engine = 0;
  std::int32_t twin_engines = 0;
  std::uint8_t engine_on = 0, engine_reverse = 0, afterburner_on = 0, in_mach_cone = 0, engine_sound_state = 0;
  std::int32_t engine_type = 0;
  float fuel = 0;  // seconds left
  float fuel_time = 3600;
  float rpm = 0, rpm1 = 0, rpm2 = 0;
  float rpm_max = 6500;
  float rpm_min = 500;
  float motor_hp = 10;
  float prop_diam = 0.6f;
  float max_thrust = 5000;
  float max_altitude = 20000;
  std::int32_t num_props = 1;
  std::int32_t ccw_left = 0, ccw_right = 0, ccw_rotor = 0;

  // ---- equipment flags and part angles
  std::int32_t has_gear = 0, has_flaps = 0, has_brakes = 0, has_rcs = 0, has_fast_props = 0, has_vector = 0,
               has_sails = 0, has_catamaran = 0, has_azipods = 0, is_simple_mesh = 0, is_full_color = 0,
               is_panel_outside = 0;
  float doors_angle = 1, doors_move = 1, sweeps_angle = 1, thrust_angle = 1, steer_angle = 0.5f, folds_angle = 1.5f,
        revs_angle = 1;

  // ---- switches
  std::uint8_t gear_down = 1;
  std::uint8_t hook_down = 0, towing = 0, cockpit_light = 0, firing = 0, horn_on = 0, docked = 0, doors_open = 0,
               pdoors_open = 0, sweeps_open = 0, spinnaker = 0, parachute_deployed = 0, folding_on = 0;
  std::uint8_t hook_attached = 0;  // hangs on or tows by its hook cable
  std::int32_t flaps = 0;     // notch 0..4
  std::int32_t spoilers = 0;  // notch 0..6
  bool brakes_on = false;     // the wheel-brake axis is past 0.1

  // ---- the vehicle's script (allocated at construction, never null; empty when none is loaded)
  std::unique_ptr<::script> script_record;

  // ---- navigation and automatic pilot
  std::int32_t wpt_index = 0;  // 1-based, 0 none
  std::int32_t dock_word = 0;
  std::int32_t dock_points = 3840;
  float wpt_course = 0, wpt_distance = 0;
  std::uint8_t auto_pilot = 0;
  std::uint8_t auto_sail = 1;       // sail trimming
  std::uint8_t auto_sail_road = 0;  // the marine pilot's SAIL/ROAD option
  std::int32_t ap_flags = 7;        // 1 ALT/SPD, 2 HDG, 4 NAV, 8 COL, 16 LIFT, 32 ROC
  std::int32_t ap_hold_until = 0;   // ms
  std::int32_t avoid_until = 0;     // ms
  std::uint8_t ap_glide = 0;
  std::uint8_t engage_mode = 0;
  float engage_target_bank = 0, engage_target_alt = 0, engage_target_dist = 0;
  float ap_altitude = 0, ap_heading = 0, ap_speed = 0;
  float aproc = 0;  // commanded rate of climb, m/s
  // The three channels of the automatic pilot: errors, rates, integrals.
  enum ap_channel : int {
    ap_lat_error, ap_lon_error, ap_yaw_error, ap_lat_rate, ap_lon_rate, ap_yaw_rate, ap_lat_sum, ap_lon_sum,
    ap_yaw_sum, ap_channel_count
  };
  float ap_state[ap_channel_count] = {};

  // ---- marine and balloon
  std::int32_t has_deck = 0;
  std::int32_t hide_water = 0;
  float deck_alt = 1;  // deck height above boat_alt
  std::int32_t is_hot_air = 0;
  float ballast = 1;
  float flow = 0;  // -1..1
  float input_rate = 1, output_rate = 0.1f, volume = 100;
  float body_temp = 0;
  float bow_thruster = 0, stern_thruster = 0;  // -1..1
  float thruster_power = 1;
  ::pov_camera* pov_camera = nullptr;  // owned
  float splash_threshold = 1.75f;
  float splash_scale = 2.5f;

  // ---- rotor and parts state
  float rotor_torque = 0, rotor_speed = 0, rotor_angle = 0, gear_pos = 0;
  float hull_depth = 1;
  float brake = 0;  // wheel brakes
  float flaps_pos = 0;  // flap lever 0..1
  float cable_pos = 0;
  float spoilers_pos = 0;  // spoiler lever 0..1
  float revs_pos = 0, wheel_speed = 0, parachute_pos = 0, sweeps_pos = 0, folds_pos = 0;
  float main_sail_angle = 0, jib_angle = 0;  // -1.5..1.5
  float spin_angle = 0, doors_pos = 0, pdoors_pos = 0, main_sail_drive = 0, jib_drive = 0;
  float main_sail = 1, jib_sail = 1;  // 0..1
  float engine_anim_pos = 0, wheels_anim_pos = 0;
  float weight_shift_ctl = 0, speed_bar = 0;
  float azipod2 = 0, azipod1 = 0;  // left and right, radians
  float display_flags = 0;         // bits 1 map, 2 GPS, 4 radar, 8 animation
  std::uint8_t main_sail_side = 0, jib_side = 0;

  // ---- attitude
  float vertical_speed = 0, angle_of_attack = 0, heading = 0, pitch = 0;
  float bank = 0;  // the negated roll of mass_frame: what the replays and instruments read as `roll`
  float sideslip = 0, turn_rate = 0, height_above_ground = 0, height_above_surface = 0, fuel_fraction = 0;

  // ---- views of views.cfg
  std::int32_t view_count = 0, current_view = 0;
  vec3 views[max_views] = {};

  // ---- tracks (allocated at construction, history_size points each)
  std::int32_t next_track_time = 0, next_long_track_time = 0, track_count = 0, long_track_count = 0;
  std::unique_ptr<vec3[]> track;
  std::unique_ptr<vec3[]> long_track;

  // ---- replay (history_size records, allocated at construction)
  std::int32_t replay_count = 0, next_record_time = 0;
  std::unique_ptr<replay_record[]> replay;
  std::uint8_t replay_playing = 0, replay_loaded = 0, replay_loop = 0;
  // The vehicle follows its own records instead of its physics (the instant replay shows them):
  // held on the shown record while not playing.
  std::uint8_t replay_mode = 0;
  std::int32_t replay_index = 0, replay_clock = 0;
  // Left by the user for the design tools: it keeps its place, pose and speed without physics
  // until taken back, rather than running on unattended.
  std::uint8_t held_for_design = 0;

  // ---- network
  replay_record net_records[net_record_count];
  std::int32_t net_peer = 0;  // the remote player driving the vehicle, 0 local
  std::int32_t net_last_time = 0, net_index = 0, net_count = 0, net_clock = 0;
  char net_player[name_size] = {};

  // ---- derived values
  vec3 air_velocity{0, 0, 0};  // velocity less wind
  float aileron_anim = 0, elevator_anim = 0, rudder_anim = 0;
  float air_density = 1.225f;  // kg/m3
  float mach = 0;
  float air_temperature = 288;  // K
  float stagnation_temperature = 288;
  float glow_level = 0;
  float wave_factor = 1;
  float ground_height = 0;  // world-frame heights of the ground and the water under it
  float water_height = 0;
  float weight = 0;  // mass x 9.81, N
  float size = 0;    // metres: the larger of [wing_span] and the model's extent
  float waterline_length = 0;
  float sway_gain = 1;
  float altitude = 0;  // above sea level
  float load_factor = 0;
  float g_slow = 0, g_load = 0, g_tint = 0;  // the load factor lagged at 2/s, 5/s and by sway_gain
  float roll_lag = 0;
  float lag_factor = 0;
  float rotor_tilt_roll = 0, rotor_tilt_pitch = 0;
  float ref_speed = 10;  // aircraft: sqrt(weight / (0.6 wing_sur)); boats: hull speed
  float water_speed = 0;
  float airspeed = 0;
  float wind_angle = 0;  // of the apparent wind, relative to the heading (radians)
};

// What a situation file keeps of a vehicle beyond its record (speed and throttle are the
// record's); the vehicle module fills it in, and until it does a vehicle has none of it.
struct vehicle_saved_state {
  float fuel = 0;
  float main_sail_reef = 0, jib_reef = 0;
  float autopilot_speed = 0, autopilot_heading = 0;
  std::vector<vec3> route;  // east, north (degrees) and absolute altitude of each waypoint
  int next_waypoint = 0;    // 1-based; 0 none
  bool broken = false;
  float sink_level = 0;
  int dock_word = 0;
  struct mooring {
    int index;    // 0..13
    vec3 offset;  // the held object's world position less the vehicle's
  };
  std::vector<mooring> moorings;  // the lines holding an object that does not float
  bool autopilot_on = false;
  int autopilot_mode = 0;
  bool engine_running = false, light_master = false, cable_out = false;
  int light_bits = 0;  // 2 mesh, 4 source, 8 cabin, 16 running, 32 anchor (the master is light_master)
  std::string script;  // running script, empty when none
  int script_pos = 0;
  std::string replay;  // loaded replay, empty when none
  int replay_pos = 0;
  const element* cable_holds = nullptr;  // the element the tow cable holds
  const element* hook = nullptr;         // the vehicle's tow hook
};

// The vehicle operations the scene calls; the vehicle module fills them in, tests put recorders.
struct vehicle_operations {
  std::function<void(vehicle&)> step;
  // The bow point reported to the world as the step reports it (the scene keeps the nearest).
  std::function<void(vehicle&)> bow_point;
  std::function<void(vehicle&)> apply_sound_volume;
  std::function<void(vehicle&, float severity)> crash;
  std::function<void(vehicle&, int action)> key_action;
  std::function<void(vehicle&)> reset_physics;
  // Heading, pitch and roll in radians; `keep_height` false sets it back on the surface.
  std::function<void(vehicle&, float heading, float pitch, float roll, bool keep_height)> set_attitude;
  std::function<void(vehicle&, int action)> joystick_action;  // a button action, 0 .. 63
  // The draws of the scene's render: the hull and cockpit (with the cascade shadows or not), the
  // deck quad that keeps the water out of the hull, the model in the globe view, the ordinary
  // draw and the draw of the vehicle the camera sits in.
  std::function<void(vehicle&, bool shadows)> render_body;
  std::function<void(vehicle&)> render_deck;
  std::function<void(vehicle&)> render_model;
  std::function<void(vehicle&)> render;
  std::function<void(vehicle&)> render_viewed;
  std::function<void(vehicle&)> render_viewed_footprint;
  // The draw of the water passes clipped at the surface: the body without shadows, the model
  // and the cables.
  std::function<void(vehicle&)> render_for_water;
  // What a situation file keeps of the vehicle besides its record.
  std::function<void(const vehicle&, vehicle_saved_state&)> saved_state;
};
extern vehicle_operations g_vehicle_operations;
