// The vehicle editor's overlays on the user's vehicle: the model's box with the sea-level line,
// the eye point's cross, every element's markers and number, the selected component's box.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/render_device.h"
#include "vehicle/draw/vehicle_draw_pieces.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t yellow = 0xFFFFFF00, red = 0xFFFF0000, green = 0xFF00FF00;
constexpr int circle_segments = 16;

// A missing frame gives the identity, so what is placed by it lands at the world origin and
// callers need no null check.
mat4 world_of(const frame* f) { return f ? f->world : mat4::identity(); }

// An arrow of length s along +y; the turned one along +x.
void draw_arrow(float s, bool turned, std::uint32_t argb) {
  // Three separate segments, the shaft and two barbs, as pairs of end points. With s = 10 the tip
  // is at (0, 10) and the barbs end at (-2, 8) and (2, 8). A negative s flips the whole arrow,
  // which lets callers show a signed angle by length alone, and s = 0 shrinks it to a point.
  vec3 lines[6] = {{0, 0, 0}, {0, s, 0}, {0, s, 0}, {-0.2f * s, 0.8f * s, 0}, {0, s, 0}, {0.2f * s, 0.8f * s, 0}};
  if (turned)
    for (vec3& p : lines) p = {p.y, -p.x, 0};
  render_device::draw_line_list(lines, 6, argb);
}

// The element's three marker frames: its own, turned a quarter about y and about x, all at its
// place (a body's at its centre of mass).
void marker_frames(const element& e, mat4 (&m)[3]) {
  // Markers are drawn flat in x and y, so the frame picks the plane: m[0] gives the element's own
  // xy plane, m[1] its yz plane and m[2] its xz plane.
  m[0] = e.world;
  vec3 at = e.world.position();
  // The offset is in the element's axes, so it is turned as a direction and then added to the
  // position.
  if (e.kind == element_kind::body) at = at + transform_normal(vec3{e.dx, e.dy, e.dz}, e.world);
  // The quarter turn stands left of the world matrix, so it acts in the element's own axes before
  // the element is placed.
  m[1] = mat4::rotation_y(pi / 2) * e.world;
  m[2] = mat4::rotation_x(pi / 2) * e.world;
  for (mat4& f : m) {
    f.m[3][0] = at.x;
    f.m[3][1] = at.y;
    f.m[3][2] = at.z;
  }
}

void mark(const mat4& at, int kind, float size, std::uint32_t argb) {
  render_device::set_world(at);
  draw_marker(kind, size, argb);
}

void element_markers(const element& e, float a, std::uint32_t c) {
  mat4 m[3];
  marker_frames(e, m);
  // The arrows below show this sum live. For a wing with a = 1, a turn of 0.1 gives an arrow 0.2
  // long, a negative turn points it the other way, and at zero it vanishes.
  const float turn = e.wing_al0 + e.control_angle;
  switch (e.kind) {
    case element_kind::body:
      for (const mat4& f : m) mark(f, marker::circle, 0.2f * a, c);
      break;
    case element_kind::point:
      mark(m[0], marker::cross, 0.1f * a, c);
      break;
    case element_kind::wheel:
      mark(m[1], marker::circle, 0.2f * a, c);
      mark(m[1], marker::cross, 0.1f * a, c);
      break;
    case element_kind::bumper:
      mark(m[0], marker::star, 0.05f * a, c);
      mark(m[1], marker::turned_arrow, 0.2f * a, c);
      break;
    case element_kind::wing:
      mark(m[0], marker::arrow, 2 * a * turn, c);
      mark(m[2], marker::rectangle, 0.2f * a, c);
      break;
    case element_kind::drag:
    case element_kind::frame:
      mark(m[0], marker::cross, 0.3f * a, c);
      break;
    case element_kind::motor:
      // Unlike the other sizes, the throttle part of an arrow is not scaled by a; at zero throttle
      // a motor shows only its circle.
      mark(m[1], marker::turned_arrow, e.throttle, c);
      mark(m[0], marker::circle, 0.1f * a, c);
      break;
    case element_kind::trotor:
      // The rotors' arrows have a base length, so they stay visible at zero turn: 0.3 here for a =
      // 1, growing to 0.5 at a turn of 0.1.
      mark(m[1], marker::turned_arrow, 0.3f * a + 2 * a * turn, c);
      mark(m[0], marker::circle, 0.3f * a, c);
      break;
    case element_kind::cable:
    case element_kind::hook:
      mark(m[0], marker::star, 0.05f * a, c);
      break;
    case element_kind::mrotor:
      mark(m[0], marker::arrow, 0.5f * a + 2 * a * turn, c);
      mark(m[2], marker::circle, 0.5f * a, c);
      break;
    case element_kind::balloon:
      mark(m[0], marker::arrow, 0.5f * a + e.throttle, c);
      mark(m[0], marker::circle, 0.5f * a, c);
      mark(m[1], marker::circle, 0.5f * a, c);
      mark(m[2], marker::circle, 0.5f * a, c);
      break;
    case element_kind::mass:
      for (const mat4& f : m) mark(f, marker::circle, 0.1f * a, c);
      break;
    default:
      break;
  }
}

// The yellow cross at the eye point.
void eye_cross(const vehicle& v, float size) {
  render_device::set_world(world_of(v.view_frame));
  g_scene_proxie.draw_origin_cross(size, yellow);
}

}  // namespace

void draw_marker(int kind, float s, std::uint32_t argb) {
  switch (kind) {
    case marker::cross: {
      const vec3 lines[4] = {{-s, 0, 0}, {s, 0, 0}, {0, -s, 0}, {0, s, 0}};
      render_device::draw_line_list(lines, 4, argb);
      break;
    }
    case marker::arrow:
    case marker::turned_arrow:
      draw_arrow(s, kind == marker::turned_arrow, argb);
      break;
    case marker::circle: {
      // One point more than there are segments: the strip does not close itself, so the last point
      // falls on the first again.
      vec3 ring[circle_segments + 1];
      for (int k = 0; k <= circle_segments; ++k) {
        const float a = 2 * pi * static_cast<float>(k) / circle_segments;
        ring[k] = {s * std::cos(a), s * std::sin(a), 0};
      }
      render_device::draw_line_strip(ring, circle_segments + 1, argb);
      break;
    }
    case marker::star: {
      // Eight rays 45 degrees apart, each a pair starting at the centre because a line list joins
      // nothing between pairs.
      vec3 rays[16];
      for (int k = 0; k < 8; ++k) {
        const float a = pi / 4 * static_cast<float>(k);
        rays[2 * k] = {0, 0, 0};
        rays[2 * k + 1] = {s * std::cos(a), s * std::sin(a), 0};
      }
      render_device::draw_line_list(rays, 16, argb);
      break;
    }
    case marker::rectangle: {
      const vec3 loop[5] = {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}, {-s, -s, 0}};
      render_device::draw_line_strip(loop, 5, argb);
      break;
    }
    default:
      break;
  }
}

void render_element_markers(vehicle& v) {
  const vehicle_draw_steps& editor = g_vehicle_draw_steps;
  // Marker scale: a vehicle of size 50 gets 5, and anything of size 10 or less gets 1, so that
  // small vehicles keep readable markers.
  const float a = std::max(1.0f, v.size / 10);
  // The count is held to the array's capacity, so a larger element_count cannot read past its end.
  const int count = std::min(v.element_count, static_cast<std::int32_t>(vehicle::max_elements));
  for (int i = 0; i < count; ++i) {
    const element* e = v.elements[i];
    if (!e) continue;
    // With the components window open every element of the selected component turns red; otherwise
    // only the one at the selected index does.
    const bool selected = editor.components_window_open ? e->component == v.selected_component : i == v.selected_element;
    const std::uint32_t c = selected ? red : yellow;
    element_markers(*e, a, c);
    // The number, upright toward the camera above the element.
    mat4 m[3];
    marker_frames(*e, m);
    mat4 label = g_scene_proxie.camera_heading_matrix ? *g_scene_proxie.camera_heading_matrix : mat4::identity();
    // The three marker frames share one position, so any of them would serve here.
    label.m[3][0] = m[2].m[3][0];
    label.m[3][1] = m[2].m[3][1];
    label.m[3][2] = m[2].m[3][2];
    render_device::set_world(label);
    char number[12];
    // Numbers shown count from 1 while selected_element counts from 0: index 3 reads 4. Empty
    // slots are skipped but keep their number.
    std::snprintf(number, sizeof number, "%d", i + 1);
    g_draw_2d.draw_text_small(0.05f * a, 0.05f * a, 0.15f * a, 0.15f * a, number, c, 4 * a, false, 0);
  }
}

void render_overlays(vehicle& v) {
  gfx::device* d = g_app.device.get();
  if (!d) return;
  const vehicle_draw_steps& editor = g_vehicle_draw_steps;
  // Without a model the box window counts as closed, and the next open window decides what is
  // drawn.
  const bool box = editor.box_window_open && v.model;
  if (!box && !editor.views_window_open && !editor.components_window_open && !editor.elements_window_open &&
      !g_app.see_labels)
    return;
  // Lines take their plain colour only with lighting off and no texture bound. Each path from here
  // must reach the end of the function, where lighting is set back on.
  d->set_render_state(gfx::rs::lighting, 0);
  d->set_texture(0, nullptr);
  if (box) {
    render_device::set_world(world_of(v.body_frame));
    g_scene_proxie.draw_box_outline(v.model->box_min, v.model->box_max, g_scene_proxie.origin_y, green);
    eye_cross(v, 0.5f * v.size);
  } else if (editor.views_window_open) {
    eye_cross(v, 0.5f * v.size);
  } else if (editor.components_window_open || editor.elements_window_open) {
    // Without the depth test the markers show through the hull. It has to be on again before
    // leaving this branch, or later draws would ignore depth.
    d->set_render_state(gfx::rs::zenable, 0);
    render_element_markers(v);
    const int selected = v.selected_component;
    // Components are selected from 1, with 0 for none, so selection 1 reads components[0]. Both
    // limits and the null test come before the frame is used.
    if (editor.components_window_open && selected > 0 && selected <= v.component_count &&
        selected <= vehicle::max_components && v.components[selected - 1]) {
      const frame* c = v.components[selected - 1];
      render_device::set_world(c->world);
      g_scene_proxie.draw_box_outline(c->box_min, c->box_max, 0, yellow);
    }
    eye_cross(v, 0.1f);
    d->set_render_state(gfx::rs::zenable, 1);
  } else {
    eye_cross(v, 0.1f);
    // The label mark faces the camera at the eye point.
    mat4 facing = g_scene_proxie.camera_world ? *g_scene_proxie.camera_world : mat4::identity();
    const vec3 eye = world_of(v.view_frame).position();
    facing.m[3][0] = eye.x;
    facing.m[3][1] = eye.y;
    facing.m[3][2] = eye.z;
    mark(facing, marker::circle, 0.1f, yellow);
  }
  d->set_texture(0, nullptr);
  d->set_render_state(gfx::rs::lighting, 1);
}
