/*
 * Places the main camera and the pov camera and gives their view and projection to the render
 * device. For either, update_placement comes first: it smooths the look angles and sets the pose;
 * set_view_projection then picks a near plane from the height above the surface and builds three
 * projections. They share g_graph_world, which holds pointers into the camera last made active
 * and, from the main camera, heights that its set_view_projection and view_matrix read back. Keys
 * and the wheel do not move the main camera themselves: they change rates, or the field of view,
 * that later calls use.
 */
#include "scene_graph/camera.h"

#include <algorithm>
#include <cmath>

#include "scene_graph/render_device.h"
#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

namespace {

// Smoothed look angle: a quarter of the short way round towards the input each frame.
float smooth_angle(float current, float input) { return wrap_angle(current + 0.25f * wrap_angle(input - current)); }

// The holder is kept level: a pure turn about y by its heading, at its world position.
void level_holder(frame* holder) {
  // The position is read before the matrix is overwritten, as the rotation wipes it. Pitch and
  // roll are lost on purpose; marking the inverse stale keeps a cached one from outliving the
  // change.
  const vec3 p = holder->get_position();
  holder->world = mat4::rotation_y(holder->get_heading());
  holder->world.m[3][0] = p.x;
  holder->world.m[3][1] = p.y;
  holder->world.m[3][2] = p.z;
  holder->inverse_stale = true;
}

// Vectors are rows here, so pitch_matrix * heading_matrix pitches first and then turns.
// orientation leaves roll out, while rotation is the whole world matrix without its position and
// keeps it.
template <class C>
void update_angles(C& c) {
  c.pitch = c.get_pitch();
  c.heading = c.get_heading();
  c.roll = c.get_roll();
  c.pitch_matrix = mat4::rotation_x(-c.pitch);
  c.heading_matrix = mat4::rotation_y(c.heading);
  c.orientation = c.pitch_matrix * c.heading_matrix;
  c.rotation = c.world;
  c.rotation.m[3][0] = c.rotation.m[3][1] = c.rotation.m[3][2] = 0.0f;
}

// The world's camera_view points straight at inverse_world, and a reader of that pointer does not
// go through get_inverse_world. So the inverse is rebuilt here at once and not left stale until
// someone asks.
template <class C>
void refresh_inverse(C& c) {
  c.inverse_stale = true;
  c.get_inverse_world();
}

// Hands out addresses, not values: later changes to the camera show through without another call.
// A pointer added here needs its drop in unpublish, or it would outlast the camera.
template <class C>
void publish(C& c) {
  graph_world& w = *g_graph_world;
  w.camera_aspect = &c.aspect;
  w.camera_fov = &c.fov;
  w.camera_look_pitch = &c.look_pitch;
  w.camera_look_heading = &c.look_heading;
  w.camera_pitch = &c.pitch;
  w.camera_heading = &c.heading;
  w.camera_roll = &c.roll;
  w.camera_view = &c.inverse_world;
  w.camera_projection = &c.projection;
  w.camera_projection_near = &c.projection_near;
  w.camera_projection_far = &c.projection_far;
  w.camera_world = &c.world;
  w.camera_rotation = &c.rotation;
  w.camera_pitch_matrix = &c.pitch_matrix;
  w.camera_heading_matrix = &c.heading_matrix;
  w.camera_orientation = &c.orientation;
}

// Clears the slot if it still points at this camera's field. If another camera was made active
// since, its pointers stay.
template <class T>
void drop(T*& slot, T* mine) {
  if (slot == mine) slot = nullptr;
}

// The world must not keep pointers into a camera that is gone.
template <class C>
void unpublish(C& c) {
  graph_world& w = *g_graph_world;
  drop(w.camera_aspect, &c.aspect);
  drop(w.camera_fov, &c.fov);
  drop(w.camera_look_pitch, &c.look_pitch);
  drop(w.camera_look_heading, &c.look_heading);
  drop(w.camera_pitch, &c.pitch);
  drop(w.camera_heading, &c.heading);
  drop(w.camera_roll, &c.roll);
  drop(w.camera_view, &c.inverse_world);
  drop(w.camera_projection, &c.projection);
  drop(w.camera_projection_near, &c.projection_near);
  drop(w.camera_projection_far, &c.projection_far);
  drop(w.camera_world, &c.world);
  drop(w.camera_rotation, &c.rotation);
  drop(w.camera_pitch_matrix, &c.pitch_matrix);
  drop(w.camera_heading_matrix, &c.heading_matrix);
  drop(w.camera_orientation, &c.orientation);
}

// When the query fails or the height is 0, as a minimised window may give, the last aspect stays
// and nothing is divided by zero. 1920 by 1080 gives 1.78.
template <class C>
void read_viewport(C& c) {
  if (render_device::get_viewport(c.viewport) && c.viewport.height > 0)
    c.aspect = static_cast<float>(c.viewport.width) / static_cast<float>(c.viewport.height);
}

// The three share field of view and aspect and differ in their depth range. offset_near lies a
// little beyond near_plane, so the same point gets a slightly smaller depth through projection_far
// than through projection.
template <class C>
void set_projections(C& c, float offset_near) {
  const float far_plane = g_graph_world->far_distance;
  c.projection_near = mat4::perspective_fov_lh(c.fov, c.aspect, 0.1f, 1000.0f);
  c.projection = mat4::perspective_fov_lh(c.fov, c.aspect, c.near_plane, far_plane);
  c.projection_far = mat4::perspective_fov_lh(c.fov, c.aspect, offset_near, far_plane);
}

float terrain_at(float x, float z) {
  float h = 0;
  g_graph_world->terrain_height(x, z, h);
  return h;
}

float water_at(float x, float z) {
  float h = 0;
  g_graph_world->water_height(x, z, h);
  return h;
}

// Keeps the near-plane offsets finite when the camera sits on (or under) the surface.
constexpr float least_height = 0.01f;

}  // namespace

// ---------------------------------------------------------------------------------------------
// camera

camera::camera() {
  // A new camera takes over at once as main camera and as the published one. A pov_camera does
  // neither and has to be made active by a call.
  type = type_camera;
  set_name("camera");
  g_graph_world->main_camera = this;
  make_active();
}

camera::~camera() {
  if (g_graph_world->main_camera == this) g_graph_world->main_camera = nullptr;
  unpublish(*this);
  frame::release_children();
}

void camera::make_active() { publish(*this); }

// Metres a second before the rates build up. In a chase it is a fifth of the distance within
// limits: 50 gives 10, 5 gives 2 and 200 gives 20.
float camera::move_speed() const {
  if (is_attached()) return 0.2f;
  if (target) return std::clamp(0.2f * chase_distance, 2.0f, 20.0f);
  return 20.0f;
}

void camera::shift_origin_by_cells() {
  graph_world& w = *g_graph_world;
  const vec3 p = get_position();
  const vec3 cells{std::trunc(p.x / cell_size), std::trunc(p.y / cell_size), std::trunc(p.z / cell_size)};
  const vec3 shift = cells * cell_size;
  if ((cells.x != 0.0f || cells.y != 0.0f || cells.z != 0.0f) && w.move_origin(shift.x, shift.y, shift.z)) {
    w.origin_shift = shift;
    w.origin_unchanged = false;
  } else {
    // No shift, or nothing that can move the scene: the camera stays where it is.
    w.origin_shift = {0, 0, 0};
    w.origin_unchanged = true;
  }
}

// Null ends the chase. The follow angles start at the node's own, so the camera begins right
// behind it and does not swing round from an earlier target.
void camera::start_chase(frame* node, float distance) {
  target = node;
  chase_distance = distance;
  look_at_target = false;
  if (!node) return;
  follow_heading = node->get_heading();
  follow_pitch = node->get_pitch();
}

// Four modes, tested in this order: attached to a holder, free, looking at a target, and chasing
// it. The origin shift comes first so that all positions read below are in the new coordinates,
// and the values derived from the pose come last.
void camera::update_placement(float look_pitch_input, float look_heading_input) {
  graph_world& w = *g_graph_world;
  const float ft = w.frame_seconds;

  shift_origin_by_cells();

  // The rates die away per frame, not per second: after 22 frames about a tenth is left. A key
  // adding a step s each frame levels off at a move of 9 s per frame.
  rate_x *= 0.9f;
  rate_y *= 0.9f;
  rate_z *= 0.9f;
  rate_target_z *= 0.9f;

  // An input of 1 from rest gives 0.25, then 0.44. As this closes in on zero without reaching it,
  // the lines below snap a small rest to 0.
  look_pitch = smooth_angle(look_pitch, look_pitch_input);
  look_heading = smooth_angle(look_heading, look_heading_input);
  if (std::fabs(look_pitch) < 0.001f) look_pitch = 0.0f;
  if (std::fabs(look_heading) < 0.001f) look_heading = 0.0f;

  if (is_attached()) {
    // The holder is moved and the camera rides along. The rates are along the camera's view, hence
    // the change to the holder's axes.
    parent->move_local(local_dir_to_parent_x(rate_x, rate_y, rate_z), local_dir_to_parent_y(rate_x, rate_y, rate_z),
                       local_dir_to_parent_z(rate_x, rate_y, rate_z));
    if (upright) level_holder(parent);
    set_orientation(-look_heading, -look_pitch, 0.0f);
  } else if (!target) {
    set_orientation(-look_heading, -look_pitch, 0.0f);
    move_local(rate_x, rate_y, rate_z);
  } else if (look_at_target) {
    move_local(rate_x, rate_y, rate_z);
    look_at(target);
    // The look angles are taken back from the pose that look_at made, so the next smoothing starts
    // from what is in view.
    look_pitch = get_pitch();
    look_heading = -get_heading();
    const float d = length(target->get_position() - get_position());
    const float reach = std::max(d, chase_distance);
    // Narrows the view as the target draws away. At twice chase_distance the goal is 0.5 to the
    // power 0.8, about 0.57; at chase_distance or nearer it is 1, as reach is never below it.
    fov += ft * (std::pow(chase_distance / reach, 0.8f) - fov);
  } else {
    float dh = target->get_heading() - follow_heading;
    wrap_angle_delta(dh, follow_heading);
    // Closes 2 * ft of the gap, 4 per cent in a frame of 0.02 s, so the camera trails behind a
    // turning target.
    follow_heading += 2.0f * ft * dh;
    float yaw = look_heading + follow_heading;
    float tilt = look_pitch;
    if (!upright) {
      float dp = target->get_pitch() - follow_pitch;
      wrap_angle_delta(dp, follow_pitch);
      follow_pitch += 2.0f * ft * dp;
      tilt = look_pitch - follow_pitch;
    }
    set_orientation(yaw, tilt, 0.0f);
    // A positive rate_z brings the camera closer. The floor includes near_plane so that the
    // target's centre stays beyond the near plane.
    chase_distance = std::max(min_chase_distance + near_plane, chase_distance - rate_z);
    // world.forward() must come from the orientation just set: the camera backs off along its new
    // line of sight.
    const vec3 p = target->get_position() - world.forward() * chase_distance;
    set_position(p.x, p.y, p.z);
    target->move_local(rate_x, rate_y, rate_target_z);
  }

  // Ground under the camera: terrain, then object tops below it, then vehicle decks.
  const float x = get_x(), z = get_z();
  ground_height = terrain_at(x, z);
  water_height = water_at(x, z);
  const float ceiling = get_y();
  w.object_height_at(x, z, ground_height, &ceiling);
  w.find_deck_under(x, z, ground_height, 0);

  // With min_height 2 and 0.5 of clearance the camera rises by 1.5. An attached camera is left
  // where its holder puts it. This must precede update_view_values, which derives heights and the
  // inverse from the final position.
  if (!is_attached() && get_y() - ground_height < min_height) move_by(0.0f, min_height - (get_y() - ground_height), 0.0f);

  update_view_values();
  frame::frame_move();
}

void camera::update_view_values() {
  graph_world& w = *g_graph_world;
  const float y = get_y();
  w.camera_altitude = y + w.origin_y;
  // Above the water the higher of water and ground counts, below it the bottom. With water at 0
  // and ground at -30, a camera at 5 has height 5 and one at -10 has 20.
  w.camera_height_above_surface = y > water_height ? y - std::max(water_height, ground_height) : y - ground_height;
  w.camera_height_above_water = y - water_height;
  // Within near_plane of the water the camera counts as not above it, since the near plane could
  // already cut the surface.
  w.camera_above_water = y - water_height > near_plane;
  // Zooming in pushes the distance out: a dense_alt of 1000 gives 500 at fov 1 and 1000 at 0.5.
  // The floor of 0.1 bounds the division.
  w.dense_distance = 0.5f * w.dense_alt / std::max(fov, 0.1f);
  refresh_inverse(*this);
  update_angles(*this);
}

// The other view is the scene mirrored in the water: points are reflected first and then viewed.
// Both planes lie at y = water_level - origin_y, as scene heights are relative to the moved
// origin; they differ in which way they face. The stored inverse is not changed.
mat4 camera::view_matrix(bool normal_view) {
  const mat4& view = get_inverse_world();
  if (normal_view) return view;
  const graph_world& w = *g_graph_world;
  const plane mirror = w.camera_above_water ? plane{0, 1, 0, w.origin_y - w.water_level}
                                            : plane{0, -1, 0, w.water_level - w.origin_y};
  return mat4::reflect(mirror) * view;
}

void camera::set_view_projection(bool normal_view) {
  const float above = g_graph_world->camera_height_above_surface;
  // A height of 300 gives 3. Low down the floor 0.25 / fov rules, 0.5 at fov 0.5, and 5 is the
  // most whatever the zoom.
  near_plane = std::min(5.0f, std::max(0.25f / fov, above / 100.0f));
  read_viewport(*this);
  // The offset shrinks with height: 0.05 at height 1 and 0.001 from 50 up. At or below the surface
  // least_height caps it at 5.
  const float offset_near = near_plane + 0.05f / std::min(std::max(above, least_height), 50.0f);
  set_projections(*this, offset_near);
  render_device::set_view(view_matrix(normal_view));
  render_device::set_projection(projection);
}

// Adds to the rates, so a held key must come through here each frame. In a chase 6 and 7 change
// the distance while 8 and 9 drive the target itself; otherwise both pairs move the camera along
// its view.
void camera::apply_key_action(int action) {
  const float step = move_speed() * g_graph_world->sim_seconds;
  switch (action) {
    case 6: rate_z += step; break;
    case 7: rate_z -= step; break;
    case 8:
      if (is_chasing())
        rate_target_z += step;
      else
        rate_z += step;
      break;
    case 9:
      if (is_chasing())
        rate_target_z -= step;
      else
        rate_z -= step;
      break;
    case 10: rate_x += step; break;
    case 11: rate_x -= step; break;
    case 12: rate_y += step; break;
    case 13: rate_y -= step; break;
    default: break;
  }
}

void camera::on_mouse_wheel(platform::wnd, std::uint32_t message, std::uintptr_t wparam, std::intptr_t) {
  if (message != platform::msg::mouse_wheel || g_app.wheel_taken) return;
  // The wheel's turn is the signed upper half of the low 32 bits; without the 16-bit cast a turn
  // back, -120, would read as 65416.
  const float delta = static_cast<float>(static_cast<std::int16_t>((wparam & 0xFFFFFFFFu) >> 16));
  const float step = move_speed() * g_graph_world->sim_seconds;
  if (wparam & platform::mouse_flag_shift)
    rate_z += 0.2f * step * delta;
  else if (wparam & platform::mouse_flag_control)
    rate_z += 0.05f * step * delta;
  else if (target && !is_attached())
    rate_z += 0.02f * step * delta;
  else
    fov = std::min(fov_value, std::max(0.1f * fov_value, fov - 0.0005f * delta));
}

// Sets both the current angle and the wheel's upper limit, so any zoom is undone by the choice.
void camera::set_wide_fov(bool wide) {
  fov = fov_value = wide ? 1.0f : 0.785f;
  g_graph_world->status_text = wide ? "Wide FOV" : "Normal FOV";
}

// ---------------------------------------------------------------------------------------------
// pov_camera

pov_camera::pov_camera() {
  type = type_camera;
  set_name("pov_camera");
}

// Does no harm if this camera was never active: unpublish clears just the pointers that are its
// own.
pov_camera::~pov_camera() {
  unpublish(*this);
  frame::release_children();
}

void pov_camera::make_active() { publish(*this); }

// A parent outranks a target, and with neither the pose stays as it was. Pitch follows the target
// far more slowly than heading: in 0.02 s it closes 0.2 per cent of the gap against 4. The angles
// are left to set_view_projection, which must follow before they are read.
void pov_camera::update_placement(float look_pitch_input, float look_heading_input) {
  const float ft = g_graph_world->frame_seconds;
  look_pitch = smooth_angle(look_pitch, look_pitch_input);
  look_heading = smooth_angle(look_heading, look_heading_input);
  if (parent) {
    if (upright) level_holder(parent);
    set_orientation(-look_heading, -look_pitch, 0.0f);
  } else if (target) {
    follow_pitch += 0.1f * ft * wrap_angle(target->get_pitch() - follow_pitch);
    follow_heading += 2.0f * ft * wrap_angle(target->get_heading() - follow_heading);
    set_orientation(look_heading + follow_heading, look_pitch - follow_pitch, 0.0f);
    const vec3 p = target->get_position() - world.forward() * distance;
    set_position(p.x, p.y, p.z);
  }
  refresh_inverse(*this);
}

void pov_camera::set_view_projection() {
  const float x = get_x(), z = get_z();
  // Measured here from terrain and water, because the height in g_graph_world belongs to the main
  // camera.
  const float h = get_y() - std::max(terrain_at(x, z), water_at(x, z));
  near_plane = std::clamp(h / 100.0f, 0.25f, 5.0f);
  read_viewport(*this);
  update_angles(*this);
  // At height 1 the near plane moves out by 0.1, from 10 up by 0.01; least_height limits it to 10
  // at the surface.
  const float offset_near = near_plane + 0.1f / std::min(std::max(h, least_height), 10.0f);
  set_projections(*this, offset_near);
  render_device::set_view(get_inverse_world());
  render_device::set_projection(projection);
}
