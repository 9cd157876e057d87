// The head-up display and attitude indicator pictures: a heading, speed and altitude tape, the
// wind, the waypoint steered to, flight path, boresight and target markers, readouts and status
// lines, and a roll scale with a pitch ladder turned by the roll angle. The HUD is black line art
// on white; the attitude indicator white line art over a sky and ground split by the horizon.
// The painters read one record of values (the scene fills it) and draw on a surface: the real
// one paints a 640 x 480 canvas (hud_canvas.h), tests record.
#pragma once
#include <string>
#include <string_view>

struct hud_vehicle {
  int type = 0;  // 0 hang glider ... 7 autogyro, 8 helicopter, 9 balloon, 10 car, 11 boat, 12 sub
  float altitude = 0;        // m
  float speed = 0;           // m/s
  float vertical_speed = 0;  // m/s
  float g_load = 1;
  float mach = 0;
  float path_pitch = 0, path_yaw = 0;  // direction of motion from the nose, radians
  int next_waypoint = 0;               // 1-based, 0 none
  float waypoint_bearing = 0;          // radians
  float waypoint_distance = 0;         // m
  int selected_station = 0;            // 1-based, 0 none
  bool station_loaded = false;         // the selected station holds a weapon
  std::string weapon_name;
  bool weapon_destroyed = false;
  int rounds_left = 0;
  float flow = 0, ballast = 0;
  bool hot_air = false;
  float balloon_volume = 0, temperature = 0;
  float rotor_speed = 0, rotor_torque = 0;  // rad/s
  float brake_input = 0;
  bool gear_down = true, hook_down = false, has_flaps = false, has_spoilers = false;
  int flaps_step = 0, spoilers_step = 0;
  float trim = 0;  // radians
  float weight_shift = 0, speed_bar = 0;
  bool has_engine = false, engine_on = false;
  float throttle = 0, fuel = 0;  // 0..1
  bool reverse_on = false, stalled = false, autopilot_on = false, broken = false;
};

struct hud_values {
  // Attitude shown (the vehicle's, or the active camera's), radians.
  float pitch = 0, heading = 0, roll = 0;
  float look_pitch = 0, look_heading = 0;  // view offsets from the nose
  float fov = 1;
  float camera_altitude = 0;            // m, without a vehicle
  float move_rate = 0, frame_seconds = 0;  // the free camera's speed is their ratio
  float wind_speed = 0, wind_direction = 0;  // m/s, radians
  bool has_vehicle = false;
  hud_vehicle vehicle;
  bool has_target = false;
  float target_vertical = 0, target_horizontal = 0;
};

// What the painters draw with. Positions are screen units (x -1..1 left to right, y -1..1 bottom
// to top); between begin_rolled and end_rolled they are lengths from the centre in a frame turned
// by the roll angle, 240 pixels a unit both ways.
class hud_surface {
 public:
  enum class fill_kind { ground, sky };
  virtual ~hud_surface() = default;
  // The painter's pen, font and text colour; the HUD also whitens the whole picture.
  virtual void prepare(bool attitude) = 0;
  virtual void line(float x0, float y0, float x1, float y1) = 0;
  virtual void text(float x, float y, std::string_view s) = 0;  // top-left corner at (x, y)
  virtual void arrow(float x, float y, float size, float angle) = 0;
  virtual void chevron(float x, float y, float size, float flattening, float angle) = 0;
  virtual void rect(float left, float bottom, float right, float top) = 0;
  virtual void rotated_rect(float x, float y, float half_width, float half_height, float angle) = 0;
  virtual void begin_rolled(float roll) = 0;
  virtual void end_rolled() = 0;
  // A filled rectangle in the turned frame, in pixels from the centre (y down).
  virtual void fill_rolled(int left, int top, int right, int bottom, fill_kind kind) = 0;
};

void paint_hud_status(const hud_values& v, hud_surface& s);
void paint_attitude_status(const hud_values& v, hud_surface& s);
