// The element: at the same time a node of a vehicle's rigid-body tree and one physical element of
// the vehicle (contact point, wheel, bumper, wing, drag body, motor, rotor, cable, balloon, point
// mass). The root (kind `body`) alone carries the translational mass and inertia and is
// integrated; every other element is fixed to its parent and hands its force and moment up.
//
// An element owns its first child and its next sibling; `parent` does not own. The tree reaches
// the world only through the physics_world it is given: the step takes n sub-steps of dt from the
// world's clock block, so the same world answers give a bit-identical tree.
//
// Files by law group: element.cpp (record, tree, transforms, medium), element_step.cpp (the
// rigid-body step), element_contact.cpp (points, wheels, bumpers), element_aero.cpp (wing, drag,
// body, balloon, mass), element_motor.cpp and element_profile.cpp (motors, thrust profile),
// element_rotor.cpp (main and tail rotors), element_cable.cpp (cables and hooks).
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/math.h"

class frame;
class physics_world;

// What an element is (`kind`), which force law it runs.
namespace element_kind {
enum : std::int32_t {
  body = 0,     // root: weight and centre-of-mass moment
  point = 1,    // ground and water contact
  wheel = 2,    // ground and water contact with rolling
  bumper = 3,   // collision with vehicles and objects
  wing = 4,     // lift and drag
  drag = 5,     // drag
  motor = 6,    // thrust by motor_type
  trotor = 7,   // tail rotor
  frame = 8,    // a grouping node, no law
  cable = 9,    // cable
  hook = 10,    // cable with a hook
  mrotor = 11,  // main rotor
  balloon = 12, // buoyant gas volume
  mass = 13,    // point mass
  none = 14,    // no law (the initial value)
};
}  // namespace element_kind

// Propulsion law of a motor element (`motor_type`).
namespace motor_kind {
enum : std::int32_t {
  prop = 0,      // fixed-pitch propeller
  propvp = 1,    // variable-pitch propeller
  jet = 2,
  jetab = 3,     // jet with afterburner
  rocket = 4,
  car = 5,       // road drive
  boat = 6,      // water propeller
  amphib = 7,    // water propeller or road drive
  waterjet = 8,
};
}  // namespace motor_kind

// The control that moves an element (`control`).
namespace control_code {
enum : std::int32_t {
  wingl = 0, wingr = 1, aileronl = 2, aileronr = 3, elevonl = 4, elevonr = 5, vtaill = 6, vtailr = 7,
  elevator = 8, canard = 9, rudder = 10, weight = 11, parawing = 12, nosew = 13, tailw = 14, steer = 15,
  flap = 16, spoiler = 17, mrotor = 18, trotor = 19, engine = 20, vector = 21, flow = 22, ballast = 23,
  brake = 24, main = 25, jib = 26, spin = 27, hull = 28,
  none = 29,
};
}  // namespace control_code

inline void swap_values(float& a, float& b) {
  const float t = a;
  a = b;
  b = t;
}
// -1 below 0, else 1.
inline float sign_of(float x) { return x < 0 ? -1.0f : 1.0f; }
// x limited to -1 .. 1.
inline float clamp_signed_unit(float x) { return x < -1 ? -1.0f : (x > 1 ? 1.0f : x); }

class element {
 public:
  static constexpr int name_size = 128;
  static constexpr int table_size = 24;
  static constexpr int profile_rows = 21;
  static constexpr float gravity = 9.81f;

  element();
  // Deletes the first child's subtree, then the next sibling's (the whole chain after this one).
  ~element();
  element(const element&) = delete;
  element& operator=(const element&) = delete;

  // ---- creation and tree links
  // A new child of `kind` at (x, y, z) (or at the origin), last in the list; null when the
  // allocation fails.
  element* add_point(float x, float y, float z, std::int32_t kind, const char* name);
  element* add_child(std::int32_t kind, const char* name);
  // Appends `child` with its own sibling chain at the end of this element's list.
  void link_child(element* child);
  // Clears the link below this element that points to `target` (its following siblings go
  // with it); true when one was found.
  bool unlink(const element* target);
  // Leaves the parent: its children, then its following siblings, take its place at the end of
  // the parent's list.
  void detach();
  element* get_root();
  const element* get_root() const;

  // ---- transforms
  // world = local x parent's world down the subtree and the following siblings; with a velocity,
  // every element visited takes it.
  void update_world(const vec3* new_velocity = nullptr);
  void set_position(float x, float y, float z);
  void move_by(float x, float y, float z);
  // Replaces the rotation of `local` (translation kept); beta = yaw, alfa = pitch, gama = roll.
  void set_yaw_pitch_roll(float yaw, float pitch, float roll);

  // ---- queries and group settings (the subtree and the following siblings)
  // The first element in child-first order whose position lies nearer than `pick_distance` to
  // the ray's line (the caller's pick distance, as the world context keeps it).
  bool pick(const vec3& direction, const vec3& origin, float pick_distance, element*& out, float& distance);
  float get_sink_level(float start = 0) const;
  // Swaps the broken values in and out; an element already in `state` stops the walk there.
  void set_broken(bool state, float initial_sink_level);
  void set_contact_springs_by_size(float vehicle_mass, float horizontal, float vertical, float softness);
  void set_contact_springs(float vehicle_mass, float contact_radius, bool stiff);
  // Altitude, water, density, temperature and the velocity relative to the air or water.
  void sample_medium(physics_world& w);
  // Hydrofoils: the vertical speed of the water around the element (the surface's own rise).
  float surface_surge(physics_world& w);
  // Cables and bumpers of this tree let go of the tree of `gone_root` and of `gone_frame` with
  // its subtree (either may be null): called before another vehicle or scene node goes.
  void release_attachments(const element* gone_root, const frame* gone_frame);

  // ---- the step (element_step.cpp); on the root, once per frame
  void step(physics_world& w);
  void sub_step(physics_world& w, float dt, bool first, bool near_surface, bool on_deck, float surface_height);

  // ---- force laws, each called once per sub-step while `enabled`
  void step_point(physics_world& w, float dt, bool on_deck);
  void step_wheel(physics_world& w, float dt, bool on_deck);
  void step_bumper(physics_world& w, float dt);
  void step_wing(physics_world& w, float dt);
  void step_drag(physics_world& w, float dt);
  void step_body(float dt);
  void step_balloon(physics_world& w, float dt);
  void step_mass(float dt);
  void step_motor(physics_world& w, float dt);
  void propel_prop(physics_world& w, float dt);
  void propel_prop_variable_pitch(physics_world& w, float dt);
  void propel_jet(physics_world& w, float dt);
  void propel_jet_afterburner(physics_world& w, float dt);
  void propel_rocket(physics_world& w, float dt);
  void propel_car(physics_world& w, float dt);
  void propel_water(physics_world& w, float dt);
  void propel_amphib(physics_world& w, float dt);
  void step_main_rotor(physics_world& w, float dt);
  void step_tail_rotor(physics_world& w, float dt);
  void step_cable(physics_world& w, float dt);

  // ---- thrust profile (element_profile.cpp)
  // Reads "profile.csv" rows into this element; has_profile = whether the file opened.
  bool load_profile(const char* path);
  // The same from an open stream (`source` names it in the log).
  void read_profile(std::FILE* in, const char* source);

  // ---- the record
  // identity and links
  std::int32_t control = control_code::none;
  char name[name_size] = {};
  std::int32_t component = 0;
  element* next_sibling = nullptr;
  element* first_child = nullptr;
  element* parent = nullptr;
  std::int32_t kind = element_kind::none;
  // rigid-body state: world axes, except the root's turn rates about its own axes
  mat4 local = mat4::identity();
  mat4 world = mat4::identity();
  vec3 acceleration{0, 0, 0};
  vec3 velocity{0, 0, 0};
  vec3 angular_acceleration{0, 0, 0};
  vec3 angular_velocity{0, 0, 0};  // about x (pitch), y (yaw), z (roll)
  vec3 relative_velocity{0, 0, 0};
  vec3 force{0, 0, 0};
  vec3 moment{0, 0, 0};
  vec3 position{0, 0, 0};
  float dx = 0, dy = 0, dz = 0;  // body: centre-of-mass offset; points and wheels: slip offset
  bool frozen = false;
  bool broken = false;
  bool enabled = true;
  bool generated = false;
  float rest_y = 0;  // wheels: the local y at rest, kept when the vehicle classifies its elements
  float rest_measure = 1;
  float mass = 100;
  float i_xx = 1000, i_yy = 1000, i_zz = 1000;
  // contact flags and the frame's events
  bool was_on_ground = false, was_on_wheels = false, was_in_water = false;
  bool on_ground = false, on_wheels = false, in_water = false;
  bool ground_touch_event = false, wheel_touch_event = false, water_entry_event = false;
  bool bump_event = false, hit_event = false, crash_event = false, afterburner_event = false, skid_event = false;
  // contact constants and state
  float kt = 20000;
  float kd = 2000;
  float kf = 1;
  float kw = 0.01f;
  float wkt = 1000;
  float wkd = 1000;
  float wkf = 1;
  float wkw = 0.1f;
  float brake = 0;
  float max_land = 1;
  float water_level = 0;
  // Hydrofoils: the water surface where the element last stood and the frame's clock then, and the
  // surface's rise measured from them (m/s).
  vec3 surface_then{0, 0, 0};
  std::int32_t surface_clock = 0;
  bool surface_seen = false;
  float surface_rise = 0;
  float radius = 0;
  bool full_bumper = false;  // points and wheels: stands on an object top
  bool bumper_hit = false;
  float ground_height = 0;
  float bumper_length = 5;
  vec3 contact_normal{0, 0, 0};
  vec3 contact_velocity{0, 0, 0};
  // wing and drag
  bool stalled = false;
  bool positive_cl = false;
  bool is_hydro = false;
  float wing_sur = 10;
  float wing_cla = 5.5f;
  float wing_cd0 = 0.05f;
  float wing_cdi = 0.05f;
  float wing_al0 = 0;
  float wing_alm = 0.25f;
  float control_angle = 0, control_stall = 0, control_drag = 0;
  float angle_of_attack = 0, sideslip = 0, airspeed = 0;
  float wash_speed = 0;
  float lift_factor = 1;
  // the medium
  float altitude = 0;
  float density = 1.225f;
  float temperature = 288;
  float drag_vx = 0, drag_vy = 0, drag_vz = 0;
  float wing_vx = 0, wing_vy = 0, wing_vz = 0;
  // motor
  std::int32_t motor_type = motor_kind::prop;
  std::int32_t num_props = 1;
  bool engine_on = false;
  bool tables_ready = false;
  bool afterburner_on = false;
  float fuel_left = 3600;
  float fuel_time = 3600;
  float rpm = 0;
  float rpm_max = 6500, rpm_min = 500;
  float throttle = 0;
  float thrust = 0;
  float motor_hp = 10;
  float prop_diam = 0.6f;
  float prop_wash = 0;
  bool has_profile = false;
  float speed_table[table_size] = {};
  float reverse_speed_table[table_size] = {};
  float profile_speed[table_size] = {};
  float profile_thrust[table_size] = {};
  float rated_density = 1;
  float pitch_control = 0;
  float prop_pitch = 0.5f;
  float max_thrust = 5000;
  float max_float = 5000;
  float max_altitude = 20000;
  // cable
  bool cable_pay_out = true, cable_rigid = false, cable_slips = true;
  float cable_max_force = 1000;
  float cable_rest_length = 100, cable_length = 100;
  float cable_stiffness = 100, cable_damping = 100;
  frame* attached_frame = nullptr;
  element* attached_element = nullptr;
  std::int32_t external_until = 0;
  std::int32_t next_bumper_test = 0;
  vec3 external_force{0, 0, 0}, external_moment{0, 0, 0};
  // rotor
  std::int32_t num_blades = 2;
  bool rotor_powered = false, rotor_ccw = false;
  float r_blade = 3, c_blade = 0.2f;
  float rotor_speed = 0, rotor_phase = 0, rotor_torque = 0, rotor_thrust = 0;
  float rotor_inertia_factor = 5;
  vec3 up{0, 1, 0};
  // balloon
  bool is_hot_air = false;
  float input_rate = 1, output_rate = 0.1f;
  float volume = 100;
  float rho_gas = 0.1786f, temp_gas = 60;
  // broken state
  float broken_kw = 0.5f;
  float sink_level = 0;
  float broken_wing_cla = 0;  // drawn at creation
  float broken_wing_cd0 = 0.25f;
  float broken_volume = 100;
  // angles of `local` as last set by set_yaw_pitch_roll
  float alfa = 0, beta = 0, gama = 0;

 private:
  // Root integration of one sub-step with the force and moment of the previous one.
  void integrate_root(physics_world& w, float dt);
  bool state_is_finite() const;
  // Stops the tree and sets it upright above the ground and water (divergence, non-finite state).
  void refresh(physics_world& w);
  // Zeroes every carried value of the tree that is not a number, so that it does not come back.
  void scrub_non_finite();
  void run_law(physics_world& w, float dt, bool first, bool near_surface, bool on_deck, float surface_height);
  void hand_up_to_parent();
  // Contact inputs of points and wheels, refreshed in the first sub-step of a frame.
  void prepare_contact(physics_world& w, bool first, bool on_deck, float surface_height);
  void test_bumper(physics_world& w, float dt, bool first, bool near_surface);
  // Motor helpers (element_motor.cpp).
  bool motor_may_run() const;
  void wind_down(float dt, bool air_propeller);
  void lag_rpm(float rate, float dt);
  float power_fraction() const;
  void build_tables(float reference_density, bool air);
  void apply_profile();
  void ceiling_and_water_rule();
};

// Detaches the element from its parent, deletes it with what it still owns and nulls the
// pointer; nothing for a null pointer. Returns 0.
int delete_element(element*& e);
