// The marine radar: a plan position indicator (PPI) of the coast, objects and vessels around the
// own position. Once a second a top-down silhouette of the world is drawn into a picture target
// (black water, grey land, white objects and vessels); twenty times a second a sweep step paints
// one 12-degree wedge of it, through the radar pixel program that adds gain and clutter, into the
// display image, whose older wedges fade as afterglow. The window draws that image in the PPI
// with range rings, EBL and VRM, the own and other vessels, one acquired target with its closest
// point of approach, and the text columns.
//
// The radar works from the scene's current vehicle, else from its camera. Two instances live for
// the whole run: g_naval_radar_child for every radar window with a parent (the main screen's),
// g_naval_radar_root for every parentless one (a cockpit panel's instrument and the "External
// Radar" window); windows of one kind share their instance, and each instance has its own render
// targets. Angles are radians, headings clockwise from north (world +z) towards east (+x);
// positions are rendered world metres, an absolute one adds the floating origin; screen values
// are overlay units. Fixed arrays only: nothing allocates after construction.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "gui/overlay_shapes.h"
#include "platform/gfx/resource.h"
#include "platform/math.h"

class draw_2d;
class gui_rect;
class gui_window;
class vehicle;

// The display's orientation (naval_radar::mode); MODE steps through them in this order.
enum radar_mode : std::int32_t {
  radar_north_up = 0,
  radar_head_up = 1,
  radar_course_up = 2,
  radar_true_motion = 3,  // north up, the own point moving over the picture
};

// One entry of the range table, nautical miles.
struct radar_range {
  float range_nm, ring_nm;
};
inline constexpr int radar_range_count = 10;
inline constexpr radar_range radar_ranges[radar_range_count] = {
    {0.15f, 0.05f}, {0.25f, 0.05f}, {0.5f, 0.1f}, {0.75f, 0.25f}, {1.0f, 0.25f},
    {1.5f, 0.5f},   {3.0f, 1.0f},   {6.0f, 2.0f}, {12.0f, 3.0f},  {24.0f, 6.0f},
};

// A corner of the sweep's wedge: its place in the display image's clip space and where it looks
// into the picture.
struct radar_wedge_vertex {
  float x, y, z, u, v;
};
static_assert(sizeof(radar_wedge_vertex) == 20);

// The closest point of approach of a target (naval_radar::compute_cpa).
struct radar_cpa {
  float cpa = 0;      // metres between the two at the closest point
  float tcpa = 0;     // seconds until then
  float angle = 0;    // direction of the target's motion relative to the own vessel, on the display
  float closing = 0;  // m/s along the line of sight
  float along = 0;    // metres to the closest point along the relative motion
};

// The screen's pass (the sweep's image, the bearing scale and the tint) as last drawn, kept in a
// target of the PPI's pixels and drawn again only when what it shows changes: most frames draw
// one textured quad instead (naval_radar::draw_display).
struct radar_screen_cache {
  // What the pass was drawn from: its rectangles, the scale's place and turn, the transforms and
  // the viewport to pixels, the colours and the writes into the image shown.
  struct key {
    float pass[12] = {};
    float transform[16] = {};
    std::uint32_t viewport[4] = {};
    std::uint32_t colours[3] = {};
    std::uint32_t image_serial = 0;
  };
  gfx::texture_ptr target;  // premultiplied, with a margin of pixels round the PPI
  // The instance's display image the target was made with: new images come with a new device,
  // and the target goes with the old one.
  std::weak_ptr<gfx::texture> made_with;
  key inputs;
  std::weak_ptr<gfx::texture> image, scale;
  std::weak_ptr<gfx::shader> programs[4];
  bool valid = false;       // the target holds the pass of `inputs`
  std::uint32_t draws = 0;  // passes drawn into the target
  // The transforms the pass was last drawn under: the update draws the next image's pass with
  // them before the window is drawn (naval_radar::refresh_screen_cache).
  mat4 world, view, projection;
};

class naval_radar {
 public:
  static constexpr int line_capacity = 256;
  static constexpr float metres_per_nm = 1852;
  static constexpr std::int32_t picture_interval = 1000, sweep_interval = 50;  // ms

  naval_radar() = default;

  // ---- the window (naval_radar.cpp)
  // Event 0 lays the window out, 2 takes a released button, 3 a turned knob, 4 draws the
  // display, 5 runs the update; the event code of any other (nothing done) comes back.
  int handle_event(gui_window* w, int event);
  // A parentless window's last added rect shows its caption in the smallest overlay font.
  void use_small_caption();
  // The effect of a released button or a turned knob, by the rect (its caption and kind).
  void press_button(gui_rect& r);
  void turn_knob(gui_rect& r);
  // The range table entry at range_index.
  const radar_range& range_entry() const;

  // ---- the picture (radar_picture.cpp)
  // The frame's update: the own data, then, once the display was drawn since the last one, the
  // orientation, the picture each second and the sweep twenty times a second.
  void update();
  // The top-down silhouette of the world around the rendered point (x, z), +- half_extent
  // metres, north up, into this instance's picture target.
  void render_picture(float x, float z, float half_extent);
  // One step of the sweep into the display image: the older image faded and drifted, then the
  // next wedge of the picture looked up (u, v) picture units off its centre.
  void sweep_step(float u, float v);
  // The screen's cache drawn again, as the window last drew it, when the image this frame shows
  // is not the one it holds: off the window's picture, whose draws a switch of target would
  // otherwise make the renderer finish in the middle of the frame (radar_display.cpp).
  void refresh_screen_cache();
  // This instance's picture target (the world's render target of its instance).
  const gfx::texture_ptr& picture_texture() const;
  // This instance's display image as the last sweep left it (null without targets).
  gfx::texture_ptr display_texture() const;
  // Which of the two display images this frame shows (display_half's numbering; shown_texture).
  int shown_half() const { return swept_this_frame ? 1 - display_half : display_half; }
  // The image the PPI shows: the last sweep's, but in the frame whose update stepped the sweep
  // the one before it (the renderer may still be drawing the new one, and a look at it would
  // wait for that).
  gfx::texture_ptr shown_texture() const;
  // The half size, in the display image's clip units, of the square beyond which the shown
  // image is empty (painted_reach when it is about that image); negative when not known.
  float image_reach() const;
  // The picture units the own vessel moved since the picture was drawn (east, north as u, v of
  // the lookup).
  vec2 picture_shift() const;
  // The radar program's constants: gain, sea clutter, rain clutter and the lookup's jitter.
  std::array<float, 4> sweep_constants() const;
  // The wedge between the sweep's angle and the one a step before: the centre, then the two
  // rim corners, the picture looked up turned by the rotation and moved by (u, v).
  std::array<radar_wedge_vertex, 3> wedge(float u, float v) const;
  // The distance from the centre of the wedge's rim corners, in the display image's clip units.
  float wedge_radius() const;

  // ---- the display (radar_display.cpp)
  // The PPI on the window's draw event, at layout factor s.
  void draw_display(draw_2d& d, float s);
  // The closest point of approach of vehicle k (0-based) to the current vehicle; nothing when
  // either is missing, k is the current vehicle, the two do not close, or they share a place
  // or a motion.
  std::optional<radar_cpa> compute_cpa(int k) const;
  // Vehicle k's position (its top node), heading, name and speed; a place at the origin, 0 and
  // "" for a k that names no vehicle.
  vec3 target_position(int k) const;
  float target_course(int k) const;
  const char* target_name(int k) const;
  float target_speed(int k) const;

  // ---- fields, in their order
  color_vertex line_vertices[line_capacity] = {};  // the display's scratch line list
  std::int32_t mode = radar_north_up;
  std::int32_t target = 0;  // acquired: 0 none, k + 1 vehicle k of the scene's table
  bool ebl_on = false, vrm_on = false, mob_on = false, rings_on = false;
  bool overlay_on = false;  // OVER: vessel tracks on the display, objects over the land in the picture
  bool tracks_on = false;   // TRACK: the vehicles' recorded tracks in the picture
  float ebl_bearing = 0;    // EBL knob x 2 pi
  float vrm_nm = 1;         // VRM knob x range
  float rotation = 0;       // of everything drawn in the PPI
  float scale_rotation = 0;  // of the bearing scale, the reference of the EBL
  float picture_zoom = 0.5f;  // PPI radius over the half size of the picture quad
  float gain = 1;             // 1 + 4 x GAIN knob
  float sea_clutter = 1;      // 1 + 4 x (1 - SEA knob)
  float rain_clutter = 1;     // 1 + 4 x (1 - RAIN knob)
  float jitter = 0.01f;       // 0.01 / max(1, gain)
  std::uint32_t text_color = 0xFFFFFFFF;
  std::uint32_t tint_color = 0x3F3F7FFF;  // alpha int(63 x COLOR knob)
  std::uint32_t dim_color = 0x7FFFFFFF;   // rings, own cross, heading line
  std::uint32_t marker_color = 0xC0FFFF00;  // EBL, VRM, MOB
  std::uint32_t line_color = 0xFFFFFFFF;    // north marker, off-centre cross, targets, separators
  std::uint32_t cpa_color = 0xFFFF00FF;
  std::uint32_t hull_color = 0xC000FF00;
  float range_nm = 1;
  float ring_nm = 0.2f;  // the table's spacing from the first range change on
  float ebl_length = 1;
  float picture_east = 0, picture_north = 0;  // absolute own position at the last picture
  float offset_east = 0, offset_north = 0;    // metres from the PPI centre to the own point
  float mob_east = 0, mob_north = 0;          // absolute
  bool clear_request = false;  // "O": the image is cleared at the next sweep step
  bool drawn = false;          // the display was drawn since the last update
  std::int32_t range_index = 4;
  float ppi_left = 0, ppi_right = 0, ppi_bottom = 0, ppi_top = 0;
  float ppi_centre_x = 0, ppi_centre_y = 0;
  float radius_factor = 0.4f;
  float centre_lift = 0.09f;
  float own_speed = 0, own_heading = 0, own_course = 0;
  float own_x = 0, own_y = 0, own_z = 0;
  std::int32_t instance = 0;  // 1 with a parent window: selects the render targets
  gui_window* window = nullptr;
  // Absolute own position at the previous update (true motion; absolute, so that a shift of the
  // floating origin is no movement).
  float last_x = 0, last_z = 0;
  float sweep_angle = 0;
  float sweep_step_angle = 0.2094f;  // 12 degrees a step
  std::uint32_t afterglow = 252;     // alpha of the older image at each step
  std::int32_t next_picture_ms = 0, next_sweep_ms = 0;
  std::int32_t picture_interval_ms = picture_interval, sweep_interval_ms = sweep_interval;
  float size = 1;
  float ebl_knob = 1, vrm_knob = 1, color_knob = 1, rain_knob = 1, sea_knob = 1, gain_knob = 0;
  std::int32_t display_half = 0;  // which of the instance's two display targets holds the image
  // Half size, in the display image's clip units, of the square the afterglow fades: it holds
  // all that the sweep painted since both images were last wiped, and both are empty outside
  // it. Negative when not known (a new radar, new images): the next step wipes both.
  float painted_reach = -1;
  std::weak_ptr<gfx::texture> painted_images[2];  // the two images painted_reach is about
  bool swept_this_frame = false;  // the last update stepped the sweep (shown_texture)
  // Writes into each of the two display images (display_half's numbering): a cached screen of an
  // image is stale once its count moves.
  std::uint32_t image_serials[2] = {};
  bool cache_screen = true;  // false: the screen's pass drawn in the window every time
  radar_screen_cache screen_cache;

 private:
  void lay_out(gui_window* w);
  // The own position, heading, course and speed from the current vehicle, else the camera.
  void take_own_data();
};

// The callback of every radar window: the child instance for a window with a parent, the root
// instance for a parentless one.
void radar_window_proc(gui_window* window, int event);
// The instance a radar window shows.
naval_radar& radar_of(const gui_window* window);
// The 32 bits of a float, for render states that take float values.
std::uint32_t float_bits(float value);

// The program's two instances (program/globals.cpp).
extern naval_radar g_naval_radar_child;
extern naval_radar g_naval_radar_root;
