/*
 * Plays a wave from a place in the scene, as a loop while the camera is in range or once on
 * loading. load obtains the buffer and its 3D controls, and frame_move then starts or stops it by
 * distance and passes on its position and velocity relative to the camera. radius serves as the 3D
 * minimum distance, the unit of the audible range and the size of the pick sphere, so changing it
 * alters all three. looping has to be set before load, which decides there whether to play at
 * once.
 */
#include "scenery/sound_emitter.h"

#include <cmath>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "effects/effect_node.h"
#include "scene_graph/render_device.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t design_yellow = 0xFFFFFF00;

}  // namespace

sound::sound() {
  type = type_sound;
  set_name("sound");
  local_box_min = box_min = {-1, -1, -1};
  local_box_max = box_max = {1, 1, 1};
  local_radius = radius = 1;
}

sound::~sound() {
  // By the buffer itself: one loaded before the sound was switched off still needs its release.
  buffer_3d = nullptr;
  if (buffer) buffer->release();
  buffer = nullptr;
}

bool sound::load(const std::string& path) {
  sound_manager& sm = g_sound_manager;
  if (!sm.sound_on || !sm.ready) return false;  // no device: nothing to load into
  set_name(path.c_str());
  if (buffer) {  // a second load replaces the sound
    buffer_3d = nullptr;
    buffer->release();
    buffer = nullptr;
  }
  if (!sm.load_wave(path, buffer)) return false;
  buffer->set_volume(sm.volume_sounds);
  // A one-shot sound starts here and is not started again by frame_move; a looping one waits for
  // frame_move to find the camera in range.
  if (!looping) sm.play_once(buffer);
  sound_3d* controls = nullptr;
  if (!g_app.check_result(buffer->query_interface(sound_interface::buffer_3d, &controls), __FILE__, __LINE__))
    return false;
  buffer_3d = controls;
  return g_app.check_result(buffer_3d->set_min_distance(radius, true), __FILE__, __LINE__);
}

frame* sound::compute_radius() {
  frame* result = frame::compute_radius();
  // Before load there are no controls to tell; load passes the radius itself once it has them.
  if (buffer_3d) buffer_3d->set_min_distance(radius, true);
  return result;
}

void sound::frame_move() {
  frame::frame_move();
  // The range counts from where the camera is now: a node out of view is not drawn, and its
  // distance from the last drawing would keep it playing (or silent).
  const scene_proxie& w = g_scene_proxie;
  if (w.camera_world) camera_distance = distance(get_position(), w.camera_world->position());
  sound_manager& sm = g_sound_manager;
  // Leaving the range stops the buffer. A loop starts again when the camera returns, but a
  // one-shot sound that was cut off stays silent.
  if (enabled && camera_distance < range_radii * radius && buffer_3d) {
    if (looping) sm.play_looping(buffer);
    vec3 position{0, 0, 0}, velocity{0, 0, 0};
    g_scene_proxie.camera_relative_motion(this, position, velocity);
    buffer_3d->set_position(position, true);
    buffer_3d->set_velocity(velocity, true);
  } else {
    sm.stop_sound(buffer);
  }
}

void sound::render() {
  frame::render();
  // The marker is drawn only in the design tools; otherwise the node itself is invisible.
  if (g_scene_proxie.design_tool == 0) return;
  render_device::set_world(world);
  render_device::set_lighting(false);
  if (show_box)
    g_scene_proxie.draw_box_outline(local_box_min, local_box_max, g_scene_proxie.origin_y, design_yellow);
  else
    g_scene_proxie.draw_origin_cross(local_radius, design_yellow);
  render_device::set_lighting(true);
}

bool sound::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) {
  if (!enabled || !hit_testable) return frame::hit_ray(direction, origin, hit, distance);
  scene_proxie& w = g_scene_proxie;
  const vec3 v = get_position() - origin;
  distance = length(v);
  // For a unit direction this is the distance from the centre to the ray's line: an offset of (3,
  // 0, 4) seen along z gives 3, a hit for a radius of 3 or more.
  if (length(cross(v, direction)) > radius) return false;
  if (!w.pick_nearest) {
    hit = this;
    return true;
  }
  // Distances are taken to the centre, not to the sphere's surface. Lowering the shared
  // pick_distance makes later nodes compete with this one.
  if (distance > 0 && distance < w.pick_distance) {
    w.pick_distance = distance;
    hit = this;
  }
  return frame::hit_ray(direction, origin, hit, distance);
}

void sound::apply_sound_volume() {
  frame::apply_sound_volume();
  if (g_sound_manager.sound_on && buffer) buffer->set_volume(g_sound_manager.volume_sounds);
}

void sound::stop_sounds() {
  frame::stop_sounds();
  if (g_sound_manager.sound_on && buffer) buffer->stop();
}

bool create_sound(frame* parent, sound*& out) { return create_owned_node(parent, out); }

sound* attach_explosion_sound(frame& burst, float size) {
  sound* s = nullptr;
  if (!create_sound(&burst, s)) return nullptr;
  // The radius is settled and looping cleared before load, because load uses both: a size of 2
  // gives a local radius of 10. The node is returned even when load fails, for instance with the
  // sound off, and is then just silent.
  s->local_radius = 5 * size;
  s->compute_radius();
  s->looping = false;
  s->load("sounds\\explode.wav");
  return s;
}
