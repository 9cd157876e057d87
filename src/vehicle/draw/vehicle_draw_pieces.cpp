// The vehicle's lights, deck quad, cables and tracks, drawn from local arrays each frame.
#include "vehicle/draw/vehicle_draw_pieces.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

// Each format must match the memory layout of the struct drawn with it: this one
// coloured_textured_vertex, textured_fvf cable_vertex, position_fvf a bare vec3. A field added to
// one side only would make the device read every vertex wrongly.
constexpr std::uint32_t coloured_textured_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;
constexpr std::uint32_t textured_fvf = gfx::fvf::xyz | gfx::fvf::tex1;
constexpr std::uint32_t position_fvf = gfx::fvf::xyz;

// A strobe flashes for about this long every strobe_period; a blinker is on for half its period.
constexpr std::int32_t strobe_flash_ms = 50, strobe_period_ms = 2000;
constexpr std::int32_t blinker_on_ms = 500, blinker_period_ms = 1000;
// Past this much stick the blinker of that side runs.
constexpr float blinker_stick = 0.3f;
constexpr float brake_light_level = 0.2f;
// The beam cone: 20-degree steps round the ring, the last one closing it.
constexpr float beam_step = 0.34906587f;
// A full turn plus 0.1, so that rounding in the summed angle can't drop the closing step. Angles 0
// to 18 steps pass (18 steps are about 6.283), the 19th step (about 6.632) stops: 19 angles of two
// vertices each give the 38 of beam_vertices.
constexpr float beam_end = 6.3831854f;
constexpr int beam_vertices = 38;

gfx::device* device() { return g_app.device.get(); }

// Signed milliseconds from now to a tick (the tick counter wraps).
std::int32_t ms_from(std::int32_t now, std::int32_t tick) {
  // The subtraction is done unsigned, so it holds across the wrap: now 2147483640 and tick
  // -2147483646 give 10. A tick already passed gives a negative result.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) - static_cast<std::uint32_t>(now));
}

vec3 world_position(const frame* f) { return f ? f->world.position() : vec3{0, 0, 0}; }

// The matrix with its translation replaced.
mat4 placed_at(mat4 m, const vec3& p) {
  // Row 3 holds the translation. The matrix comes in by value, so the caller's frame keeps its own
  // position.
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  return m;
}

// Zero points along +z and a quarter turn along +x, the convention light_view_angle expects of its
// bearing.
float bearing_to(const vec3& from, const vec3& to) { return std::atan2(to.x - from.x, to.z - from.z); }

// Draws a lamp as a glow disc of radius r and an open cone that widens from 0.2 r at the lamp to 5
// r at its far end. It counts on render_lights for the vertex format, blending and lighting
// states.
void draw_beam(gfx::device& d, const vehicle& v, int i, const vec3& at) {
  const float r = v.light_scale[i];
  // The sign picks the side of the body's z axis the cone extends to: with r 0.5, a positive light
  // angle puts the far ring at z -1, any other at +1.
  const float length = v.light_angle[i] > 0 ? -2 * r : 2 * r;
  const std::uint32_t colour = v.light_colour[i];
  // Same colour with zero alpha, so the rim of the disc and the far end of the cone fade out
  // without a change of hue.
  const std::uint32_t clear = colour & 0x00FFFFFF;
  coloured_textured_vertex cone[beam_vertices], glow[beam_vertices];
  int n = 0;
  for (float a = 0; a < beam_end && n + 1 < beam_vertices; a += beam_step, n += 2) {
    const float c = r * std::cos(a), s = r * std::sin(a);
    cone[n] = {{5 * c, 5 * s, length}, clear, 0, 0};
    // The mask drops the top two alpha bits, so a full alpha of 0xFF starts the cone at 0x3F,
    // while 0x80 would start it at 0.
    cone[n + 1] = {{0.2f * c, 0.2f * s, 0}, colour & 0x3FFFFFFF, 0, 0};
    // Repeating the centre at every even vertex makes the strip behave as a fan: every other
    // triangle has two equal corners and covers nothing, leaving 18 real ones out of 36.
    glow[n] = {{0, 0, 0}, colour, 0, 0};
    glow[n + 1] = {{c, s, 0}, clear, 0, 0};
  }
  const mat4 body = v.body_frame ? v.body_frame->world : mat4::identity();
  d.set_transform(gfx::ts::world, placed_at(body, at));
  d.set_texture(0, nullptr);
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.draw_primitive_from_memory(gfx::primitive::triangle_strip, static_cast<std::uint32_t>(n - 2), glow,
                               sizeof(coloured_textured_vertex));
  d.draw_primitive_from_memory(gfx::primitive::triangle_strip, static_cast<std::uint32_t>(n - 2), cone,
                               sizeof(coloured_textured_vertex));
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  // render_lights binds the light texture once before its loop, so it must be bound again here or
  // the sprites that follow would be drawn untextured.
  d.set_texture(0, v.light_texture);
}

// Draws a square whose half side is 2.5 times the light's own scale times the distance scale from
// render_lights. A flat light lies in the body's x-y plane; others take the camera's rotation and
// so face the viewer.
void draw_sprite(gfx::device& d, const vehicle& v, int i, const vec3& at, float scale) {
  const float h = scale * v.light_scale[i];
  const std::uint32_t c = v.light_colour[i];
  const coloured_textured_vertex quad[4] = {{{2.5f * h, -2.5f * h, 0}, c, 1, 0},
                                            {{-2.5f * h, -2.5f * h, 0}, c, 0, 0},
                                            {{2.5f * h, 2.5f * h, 0}, c, 1, 1},
                                            {{-2.5f * h, 2.5f * h, 0}, c, 0, 1}};
  // An exact comparison works because 1.5 has an exact float value. A cone of 1.49 is an ordinary
  // light that faces the camera.
  const bool flat = v.light_cone[i] == flat_light_cone;
  const mat4* turn = flat ? (v.body_frame ? &v.body_frame->world : nullptr) : g_scene_proxie.camera_world;
  d.set_transform(gfx::ts::world, placed_at(turn ? *turn : mat4::identity(), at));
  // A flat light shows one side: a light facing aft its other one.
  if (flat)
    d.set_render_state(gfx::rs::cull_mode,
                       static_cast<std::uint32_t>(v.light_angle[i] > 0 ? g_app.cull_mode : g_app.mirror_cull_mode));
  d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(coloured_textured_vertex));
  if (flat) d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
}

// The points of a track as one line strip; nothing under two points.
void draw_track(const vec3* points, std::int32_t count) {
  gfx::device* d = device();
  if (!d || !points) return;
  // The count is held to the history size, so a larger one can't make the draw read further
  // points.
  count = std::min(count, static_cast<std::int32_t>(vehicle::history_size));
  if (count < 2) return;
  d->set_fvf(position_fvf);
  d->draw_primitive_from_memory(gfx::primitive::line_strip, static_cast<std::uint32_t>(count - 1), points, sizeof(vec3));
}

// The scene's track drawing with one of the solid textures.
void draw_scene_track(vehicle& v, int texture) {
  gfx::device* d = device();
  if (!d) return;
  const scene_proxie& w = g_scene_proxie;
  // Shifts the track by the negated scene origin. draw_long_track has no such step and keeps the
  // transform its caller set.
  d->set_transform(gfx::ts::world, mat4::translation(-w.origin_x, -w.origin_y, -w.origin_z));
  d->set_texture(0, w.global_textures[static_cast<std::size_t>(texture)]);
  // The track vertices are bare positions without normals, so lighting is off for the draw and
  // back on afterwards.
  d->set_render_state(gfx::rs::lighting, 0);
  draw_track(v.track.get(), v.track_count);
  d->set_texture(0, nullptr);
  d->set_render_state(gfx::rs::lighting, 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lights

float light_view_angle(float heading, float bearing) { return wrap_angle(wrap_angle(pi + heading) - wrap_angle(bearing)); }

bool light_seen(float rel, float angle, float cone) { return std::fabs(wrap_angle(rel - angle)) < cone; }

// Flags add up as conditions: a light with several shows only if each one passes. The early
// returns also decide whether the blink time advances, so the order of the tests matters.
bool light_shows(vehicle& v, int i, std::int32_t now) {
  if (!v.light_on[i]) return false;
  const std::uint32_t flags = v.light_flags[i];
  // A reference, because the tests below write the next tick back into the vehicle. Strobe and
  // blinker share this one tick per light.
  std::int32_t& blink = v.light_blink_time[i];
  if (flags & light_flag::strobe) {
    // The tick marks the end of a flash. Set at 10000 it becomes 12000: dark until 11950, lit to
    // 12000, and the first call after that is still lit and sets the next tick. A frame longer
    // than 50 ms therefore can't skip the flash.
    if (ms_from(now, blink) > strobe_flash_ms) return false;
    if (ms_from(now, blink) < 0) blink = now + strobe_period_ms;
  }
  if ((flags & light_flag::brake) && v.brake < brake_light_level) return false;
  if (flags & light_flag::blinker) {
    // The same 0.3 serves as a limit for the stick and for the light's sideways position. With the
    // stick at 0.5 a light at x 1.2 may blink, while one at x 0 stays dark whichever way the
    // vehicle turns.
    const float x = v.light_pos[i].x;
    const bool turning_this_way =
        (v.stick_x_lag > blinker_stick && x > blinker_stick) || (v.stick_x_lag < -blinker_stick && x < -blinker_stick);
    if (!turning_this_way) return false;
    // Reached only while turning to this side, so the tick stands still otherwise. If it has run
    // out by the next turn, the light shows for that frame, then stays dark until 500 ms are left
    // of the new period.
    if (ms_from(now, blink) > blinker_on_ms) return false;
    if (ms_from(now, blink) < 0) blink = now + blinker_period_ms;
  }
  if ((flags & light_flag::reverse) && !v.engine_reverse) return false;
  if ((flags & light_flag::beam) && !v.cockpit_light) return false;
  return true;
}

void render_lights(vehicle& v) {
  gfx::device* dp = device();
  if (!dp || v.light_count <= 0 || !v.mass_frame) return;
  gfx::device& d = *dp;
  const scene_proxie& w = g_scene_proxie;
  const vec3 camera = w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
  const float distance = v.mass_frame->camera_distance;
  // With the camera nearer than the vehicle's size, the bearing to its centre says little about
  // what is seen, so the camera's heading stands in and each light gets its own bearing in the
  // loop.
  const bool close = v.size > distance;
  const float bearing =
      close ? (w.camera_heading ? *w.camera_heading : 0.0f) : bearing_to(camera, world_position(v.mass_frame));
  const float rel = light_view_angle(v.heading, bearing);
  const float fov = w.camera_fov ? *w.camera_fov : 1.0f;
  // Growing with the root of the distance makes far sprites shrink more slowly than perspective
  // alone would. At a field of view of 1, distance 500 gives about 3.16; from distance 5 down the
  // floor holds it at about 0.316.
  const float scale = std::sqrt(std::max(0.1f, 0.02f * fov * distance));

  d.set_material(w.white_material);
  d.set_texture(0, v.light_texture);
  // A destination factor of one adds the light to what is behind it. With depth writes off,
  // overlapping sprites and beams don't cut each other out.
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::one);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::zwrite_enable, 0);
  d.set_fvf(coloured_textured_fvf);
  const mat4 body = v.body_frame ? v.body_frame->world : mat4::identity();
  const int count = std::min(v.light_count, static_cast<std::int32_t>(vehicle::max_lights));
  for (int i = 0; i < count; ++i) {
    // Call this once per light and frame, since it moves the blink time on.
    if (!light_shows(v, i, w.now_ms)) continue;
    const vec3 at = transform_coord(v.light_pos[i], body);
    if (v.light_flags[i] & light_flag::beam) {
      // A beam skips the sector test, as its cone can be seen from the side too.
      draw_beam(d, v, i, at);
      continue;
    }
    // Close to the vehicle each light is seen from its own direction.
    const float seen_from = close ? light_view_angle(v.heading, bearing_to(camera, at)) : rel;
    if (light_seen(seen_from, v.light_angle[i], v.light_cone[i])) draw_sprite(d, v, i, at, scale);
  }
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::zwrite_enable, 1);
}

// ---------------------------------------------------------------------------------------------
// Deck

void render_deck(vehicle& v) {
  gfx::device* d = device();
  if (!d || !v.visible || v.hide_water == 0 || !v.body_frame || !v.model) return;
  // A wreck lies low and broken: the whole hull's deck would cut a boat-shaped hole in the sea.
  if (v.broken_model && v.broken_model->enabled) return;
  // Height in body coordinates: the quad is drawn under the body's world matrix and so rolls and
  // pitches with the hull.
  const float h = v.boat_alt + v.deck_alt;
  const vec3 lo = v.model->box_min, hi = v.model->box_max;
  // Near-transparent black: the quad keeps the water out through the depth buffer.
  constexpr std::uint32_t c = 0x01000000;
  const coloured_textured_vertex quad[4] = {{{hi.x, h, lo.z}, c, 1, 0},
                                            {{lo.x, h, lo.z}, c, 0, 0},
                                            {{hi.x, h, hi.z}, c, 1, 1},
                                            {{lo.x, h, hi.z}, c, 0, 1}};
  d->set_transform(gfx::ts::world, v.body_frame->world);
  d->set_texture(0, v.deck_texture);
  d->set_fvf(coloured_textured_fvf);
  // Depth writing is left as the caller has it. It must be on here, and the water drawn later, for
  // the quad to mask the sea.
  d->draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(coloured_textured_vertex));
  d->set_texture(0, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Cables

float cable_sag(float rest_length, float length) {
  // Pythagoras on the two lengths: rest 13 at length 12 sags 5. A cable stretched past its rest
  // length would give a negative square, which the clamp turns into 0.
  return std::sqrt(std::max(0.0f, rest_length * rest_length - length * length));
}

void cable_points(const vec3& a, const vec3& b, float sag, vec3 (&out)[11]) {
  out[0] = a;
  for (int k = 1; k <= 10; ++k) {
    const float t = 0.1f * static_cast<float>(k);
    vec3 p = a * (1 - t) + b * t;
    // A half sine wave, zero at both ends: a sag of 5 lowers the middle point by 5 and the first
    // one after the start by about 1.55.
    p.y -= sag * std::sin(pi * t);
    out[k] = p;
  }
}

void cable_piece(const vec3& start, const vec3& end, const vec3& up, const vec3& right, float repeat, bool along,
                 cable_vertex (&out)[12]) {
  // Whole repeats let the texture meet at the joints between pieces: length 7 with repeat 2 gives
  // 3, length 1 gives 1. A repeat of 0, which draw_cable passes for a vehicle of size 0, must not
  // reach the division.
  const float n = repeat > 0 ? std::max(1.0f, std::floor(length(end - start) / repeat)) : 1.0f;
  const vec3 offsets[2] = {up, right};
  int k = 0;
  for (const vec3& o : offsets) {
    // side -1 or +1 across, at 0 or n along.
    auto put = [&](const vec3& p, float side, float at) {
      const float across = side > 0 ? 1.0f : 0.0f;
      out[k++] = along ? cable_vertex{p, across, at} : cable_vertex{p, at, across};
    };
    // Two triangles share the diagonal from start - o to end + o. The offset is added on both
    // sides, so up and right are half widths.
    put(start - o, -1, 0);
    put(start + o, 1, 0);
    put(end + o, 1, n);
    put(end + o, 1, n);
    put(end - o, -1, n);
    put(start - o, -1, 0);
  }
}

void build_cable_mesh(const vec3 (&points)[11], const vec3& up, const vec3& right, float repeat, bool along) {
  gfx::device* d = device();
  if (!d) return;
  // The ten pieces share every state: one draw for them all, as a software rasteriser pays for
  // each draw call on the drawing thread.
  cable_vertex pieces[10][12];
  // Piece k - 1 joins points k - 1 and k. The pieces lie back to back in the array, so the draw
  // below reads them as one list of 120 vertices.
  for (int k = 1; k < 11; ++k) cable_piece(points[k - 1], points[k], up, right, repeat, along, pieces[k - 1]);
  if (d->get_fvf() != textured_fvf) d->set_fvf(textured_fvf);
  d->draw_primitive_from_memory(gfx::primitive::triangle_list, 10 * 4, pieces, sizeof(cable_vertex));
}

namespace {

// One cable from its element's position to `end`, with texture t.
void draw_cable(const vehicle& v, const element& e, const vec3& end, const gfx::texture_ptr& t) {
  // No null check here: render_cables returns early without a device, and these helpers are
  // reached through it.
  gfx::device& d = *device();
  const scene_proxie& w = g_scene_proxie;
  // Half the cable's width, from the vehicle's size: size 25 gives 0.05, and with it a texture
  // repeat of 0.5.
  const float r = 0.01f * std::sqrt(std::max(v.size, 0.0f));
  const mat4 camera = w.camera_world ? *w.camera_world : mat4::identity();
  const vec3 right = vec3{camera.m[0][0], camera.m[0][1], camera.m[0][2]} * r;
  const vec3 up = vec3{camera.m[1][0], camera.m[1][1], camera.m[1][2]} * r;
  d.set_texture(0, t);
  // The longer side of the texture runs along the cable. Without a texture the u axis is used.
  const bool along = t && t->width() < t->height();
  vec3 points[11];
  cable_points(e.position, end, cable_sag(e.cable_rest_length, e.cable_length), points);
  build_cable_mesh(points, up, right, 10 * r, along);
}

// The states of one group of cables, put back to the fixed ones after it.
class cable_group {
 public:
  // Cable points are already in world coordinates, hence the identity transform. The ribbons can
  // be seen from either side, so culling is off until the destructor restores it.
  explicit cable_group(gfx::device& d) : d_(d) {
    d.set_transform(gfx::ts::world, mat4::identity());
    d.set_material(g_scene_proxie.white_material);
    d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
    d.set_render_state(gfx::rs::ambient, g_app.ambient_color);
  }
  // A copy's destructor would put the states back while the group is still drawing.
  cable_group(const cable_group&) = delete;
  cable_group& operator=(const cable_group&) = delete;
  ~cable_group() {
    d_.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
    d_.set_render_state(gfx::rs::ambient, 0);
  }

 private:
  gfx::device& d_;
};

// The tow or hook cable to what it holds: a fixed node by chain, another vehicle by rope.
void draw_held_cable(const vehicle& v, const element* e) {
  // Checked before the group is made, so a cable holding nothing changes no device state. If both
  // a frame and an element are attached, the frame wins.
  if (!e || (!e->attached_frame && !e->attached_element)) return;
  cable_group group(*device());
  if (e->attached_frame)
    draw_cable(v, *e, world_position(e->attached_frame), v.chain_texture);
  else
    draw_cable(v, *e, e->attached_element->position, v.rope_texture);
}

}  // namespace

void render_cables(vehicle& v) {
  if (!device()) return;
  draw_held_cable(v, v.tow_element);
  draw_held_cable(v, v.hook_element);
  if (v.dock_word == 0) return;
  cable_group group(*device());
  // Ropes first, then the lines marked as chains.
  for (bool chains : {false, true})
    for (int i = 0; i < vehicle::mooring_points; ++i) {
      const element* e = v.dock_cables[i];
      if (!e || ((v.dock_points >> i) & 1) != (chains ? 1 : 0) || !e->attached_frame) continue;
      draw_cable(v, *e, world_position(e->attached_frame), chains ? v.chain_texture : v.rope_texture);
    }
}

// ---------------------------------------------------------------------------------------------
// Tracks

void draw_path(vehicle& v) {
  if (g_vehicle_draw_steps.show_path) draw_scene_track(v, texture_slot::yellow);
}

void draw_path_map(vehicle& v) { draw_scene_track(v, texture_slot::white); }

void draw_long_track(vehicle& v) {
  gfx::device* d = device();
  if (!d) return;
  d->set_texture(0, g_scene_proxie.global_textures[texture_slot::magenta]);
  draw_track(v.long_track.get(), v.long_track_count);
  d->set_texture(0, nullptr);
}
