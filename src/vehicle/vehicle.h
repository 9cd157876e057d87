// The vehicle record: what the scene and the world context read and write of a vehicle. The
// vehicle's own operations fill it in; the scene reaches them through vehicle_operations.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"

class frame;
class element;

class vehicle {
 public:
  // ---- element tree
  element* root_element = nullptr;  // deleting it deletes the tree

  // ---- identity
  std::int32_t vehicle_index = 0;  // slot in the scene's vehicle table
  std::int32_t weight_shift = 0;
  char name[40] = {};  // folder under "vehicles"
  char replay_file[80] = {};
  char pilot_name[40] = {};
  char eject_name[40] = "eject_pilot";
  std::int32_t type = 11;  // boat

  // ---- frames (nodes of the vehicle's tree; deleted through mass_frame)
  frame* model = nullptr;
  frame* simple_model = nullptr;
  frame* broken_model = nullptr;
  frame* mass_frame = nullptr;  // its position is the vehicle's position
  frame* body_frame = nullptr;
  frame* wing_frame = nullptr;
  frame* pilot_frame = nullptr;
  frame* view_frame = nullptr;
  frame* view_camera = nullptr;
  frame* wake_frame = nullptr;  // holds the wake nodes the shore and wake picture draws
  frame* smoke_frame = nullptr;

  // ---- motion
  float speed = 0;
  float stick_x_lag = 0, stick_y_lag = 0, rudder_lag = 0;
  float engine_level = 0, engine1_level = 0, engine2_level = 0;

  // ---- controls
  float stick_x = 0, stick_y = 0, rudder = 0;  // -1..1
  float throttle = 0, throttle1 = 0, throttle2 = 0;  // 0..1
  float prop_pitch = 1, mixture = 1;
  float trim = 0;
  float canopy_pitch = 0;
  char control_name[40] = {};
  std::int32_t selected_control = 0;
  std::uint8_t control_is_switch = 0;
  float drag_value = 0;
  float pilot_stick_x = 0, pilot_stick_y = 0, pilot_rudder = 0, pilot_throttle = 0;
  std::uint8_t control_held[14] = {};

  // ---- state flags
  std::int32_t last_ground_contact = 0;  // ms
  std::int32_t crash_time = 0;           // ms
  std::int32_t splash_until = 0;         // ms
  std::uint8_t on_ground = 0, in_water = 0, stalled = 0, g_exceeded = 0, crashed = 0, parking_brake = 0,
               takeoff_push = 0, visible = 0, user_controlled = 0, cockpit_view = 0, over_water = 0,
               water_hidden = 0;

  float g_load_lagged = 1;  // the g load the pilot feels, lagged; the dynamics write it

  // ---- air and water
  vec3 wind{0, 0, 0};
  vec3 velocity{0, 0, 0};
  vec3 water_velocity{0, 0, 0};

  // ---- deck
  std::int32_t has_deck = 0;
  std::int32_t hide_water = 0;
  float deck_alt = 1;  // deck height above the body frame

  // ---- derived values
  float ground_height = 0;  // world-frame heights of the ground and the water under it
  float water_height = 0;
  float size = 0;  // metres: boat length or wing span
  float cockpit_size = 0;  // metres: "[cockpit_size]", the near shadows' extent from the cockpit

  // ---- controls the joystick axes drive (throttle1 is the right engine, throttle2 the left)
  float bow_thruster = 0, stern_thruster = 0;  // -1..1
  float main_sail_angle = 0, jib_angle = 0;    // radians
  float wheel_brakes = 0, spoilers = 0, flaps = 0;  // 0..1
  float weight_shift_input = 0, speed_bar = 0;
  float azipod_right = 0, azipod_left = 0;  // radians
  std::int32_t spoilers_step = 0, flaps_step = 0;
  bool brakes_on = false;
  bool reverse_on = false;   // the engine runs astern
  float wind_angle = 0;      // of the apparent wind, relative to the heading (radians)
  // Controls the automatic pilot holds, indexes into autopilot_holds.
  enum hold : int {
    hold_roll, hold_pitch, hold_rudder, hold_throttle, hold_throttle1, hold_throttle2, hold_prop_pitch,
    hold_mixture, hold_thrusters, hold_sails, hold_brakes, hold_spoilers, hold_flaps, hold_count
  };
  bool autopilot_holds[hold_count] = {};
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
  std::function<void(vehicle&, vec3& bow)> bow_point;
  std::function<void(vehicle&)> draw;
  std::function<void(vehicle&)> draw_transparent;
  std::function<void(vehicle&)> sync_root_element;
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
  // The draw of the water passes clipped at the surface: the body without shadows, the model
  // and the cables.
  std::function<void(vehicle&)> render_for_water;
  // What a situation file keeps of the vehicle besides its record.
  std::function<void(const vehicle&, vehicle_saved_state&)> saved_state;
};
extern vehicle_operations g_vehicle_operations;
