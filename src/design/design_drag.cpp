// Editing the selected objects by a left drag: the edit tool (the low byte of the tool word)
// moves, turns or scales every selected object, or changes the property its kind shows under the
// axis buttons' labels. Each step applies the change between the previous and the present
// mouse pixel and reports it on the status line.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "design/design_drag.h"
#include "design/design_objects.h"
#include "design/import_scenery.h"
#include "effects/floater.h"
#include "effects/smoke.h"
#include "scene/scene.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/decal.h"
#include "world/scene_proxie.h"

namespace {

// Radians to degrees, for the readouts only: headings, turns and layout angles are kept in
// radians.
constexpr float degrees = 57.29578f;
// A drag of 100 pixels or more to the left would give a factor of 0 or a mirror: the node would
// turn singular and its hit tests give NaN.
constexpr float min_scale_factor = 0.01f;

bool has(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

// Declared apart from its definition because GCC does not take the attribute there. It makes the
// compiler check the arguments from the third on against the format.
void status(scene_proxie& w, const char* format, ...) __attribute__((format(printf, 2, 3)));
void status(scene_proxie& w, const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  // A longer text is cut to 127 characters and still terminated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  w.status_text = text;
}

// 10 pixels to the right give 1.1, 50 to the left 0.5, 150 to the left the floor of 0.01. Steps
// multiply, so 10 right and then 10 left end at 1.1 * 0.9 = 0.99, not at 1.
float factor(float dx) { return std::max(min_scale_factor, 1 + 0.01f * dx); }

int clamp_count(float value) {
  // Written as a negated comparison so that NaN also gives 0. With the upper bound applied before
  // the cast, the conversion to int cannot overflow.
  if (!(value > 0)) return 0;
  return static_cast<int>(std::min(value, static_cast<float>(scene::max_array_elements)));
}

// After a scale or a turn: a "surface" mesh lies on the ground again, a hierarchy's children
// stand on it.
void settle(frame& f) {
  if (f.type == frame::type_mesh && has(f.name, "surface")) static_cast<mesh&>(f).drape_on_terrain();
  if (f.type == frame::type_hierarchy) static_cast<hierarchy&>(f).place_children_on_ground();
}

// Tracks and roads are built from their own heading, width, length and turn. A strip that is
// neither gets fixed values (heading 0, 100 by 100, no turn), because its edits change the node's
// matrix and not these fields.
void rebuild(scene& s, visual& v) {
  if (v.is_track)
    s.build_track_strip(&v, v.name.c_str(), v.heading, v.width, v.length, v.turn, v.depth);
  else
    s.build_surface_strip(&v, v.name.c_str(), v.is_road ? v.heading : 0, v.is_road ? v.width : 100,
                          v.is_road ? v.length : 100, v.is_road ? v.turn : 0);
}

// layout holds the line's angle in x, the interval between nodes in y and the line's length in z;
// a change to one of them shows only after this call.
void relay(scene& s, array& a) { s.lay_array_on_line(&a, a.layout.x, a.layout.y, a.layout.z); }

// The colour of a light array or light decal, 0..255 from its material's ambient term.
struct rgb {
  float r, g, b;
};
// Rounded: the colours are set as whole numbers, and a float's last bit must not take one off.
rgb material_colour(const gfx::material& m) {
  return {std::round(m.ambient.r * 255), std::round(m.ambient.g * 255), std::round(m.ambient.b * 255)};
}

// The default scale row (mesh, hierarchy, blinker, sound, weapon and the rest) on one node.
void scale_plain(scene_proxie& w, frame& f, int tool, float dx, float dy) {
  switch (tool) {
    case 17:
      f.scale(factor(dx), 1, 1);
      status(w, "Sx = %f", static_cast<double>(f.local.m[0][0]));
      break;
    case 18:
      // Pixel y grows downwards, so dy is negated: dragging up 20 pixels gives a factor of 1.2.
      f.scale(1, std::max(min_scale_factor, 1 - 0.01f * dy), 1);
      status(w, "Sy = %f", static_cast<double>(f.local.m[1][1]));
      break;
    case 20:
      f.scale(1, 1, factor(dx));
      status(w, "Sz = %f", static_cast<double>(f.local.m[2][2]));
      break;
    case 23: {
      const float k = factor(dx);
      f.scale(k, k, k);
      status(w, "Scale = %f", static_cast<double>(f.local.m[0][0]));
      break;
    }
    default:
      return;
  }
  settle(f);
}

// An animated model: frame, frames per second, activation distance; all three as default.
template <class model>
void scale_animation(scene_proxie& w, model& m, int tool, float dx, float dy, float& time, float length) {
  // `time` is the caller's local copy of the animation position. The model itself changes through
  // set_time, so the other tools leave its position alone.
  switch (tool) {
    case 17:
      // A negative length is raised to 0 because std::clamp is undefined when its upper bound lies
      // below its lower one.
      time = std::clamp(time + 0.1f * dx, 0.0f, std::max(0.0f, length));
      m.set_time(time);
      status(w, "Frame = %f", static_cast<double>(time));
      break;
    case 18:
      m.anim_speed = std::max(0.0f, m.anim_speed - 0.1f * dy);
      status(w, "Animation FPS = %f", static_cast<double>(m.anim_speed));
      break;
    case 20:
      m.trigger_distance = std::max(0.0f, m.trigger_distance + dx);
      status(w, "Activation Distance = %f", static_cast<double>(m.trigger_distance));
      break;
    default:
      // Tool 23 ends up here: an animated model has no property of its own for it and is scaled
      // evenly.
      scale_plain(w, m, tool, dx, dy);
  }
}

void scale_step(scene& s, scene_proxie& w, frame& f, int tool, float dx, float dy) {
  // 0, 1 and 2 are x, y and z; 3 means all axes together. The colour cases index three-element
  // arrays with it, so they must deal with 3 and return before that point.
  const int axis = tool == 17 ? 0 : tool == 18 ? 1 : tool == 20 ? 2 : 3;
  switch (design_drag_kind_of(f)) {
    case drag_kind::light: {
      auto& l = static_cast<light&>(f);
      if (axis == 3) {
        const float range = std::clamp(l.device_light.range + 10 * dx, 10.0f, 10000.0f);
        l.set_range(range);
        status(w, "Range = %3.1f", static_cast<double>(range));
        return;
      }
      // The stored diffuse colour is divided by diffuse_factor, so the step and the 0..1 limits
      // apply to the colour without it. With factor 2 a stored red of 1.0 is 0.5; 10 pixels to the
      // right make 0.6, shown as 153. A factor of 0 or less counts as 1, which avoids a division
      // by zero.
      const float k = l.diffuse_factor > 0 ? l.diffuse_factor : 1;
      float c[3] = {l.device_light.diffuse.r / k, l.device_light.diffuse.g / k, l.device_light.diffuse.b / k};
      c[axis] = std::clamp(c[axis] + 0.01f * dx, 0.0f, 1.0f);
      l.set_color(c[0], c[1], c[2]);
      static const char* const names[] = {"Red = %d", "Green = %d", "Blue = %d"};
      status(w, names[axis], static_cast<int>(std::lround(c[axis] * 255)));
      return;
    }
    case drag_kind::smoke: {
      auto& sm = static_cast<smoke&>(f);
      if (axis == 3) {
        // One factor for all four keeps their proportions: at 20 pixels to the right each becomes
        // 1.2 times what it was, the interval included.
        const float k = factor(dx);
        sm.rise *= k;
        sm.start_size *= k;
        sm.growth *= k;
        sm.interval *= k;
        status(w, "Size = %3.1f", static_cast<double>(sm.start_size));
        return;
      }
      // Pointers to the smoke's own fields, so the clamp below writes straight into the object.
      // The cast loses nothing: dx is a difference of whole pixels.
      std::int32_t* c[3] = {&sm.red, &sm.green, &sm.blue};
      *c[axis] = std::clamp(*c[axis] + static_cast<std::int32_t>(dx), 0, 255);
      static const char* const names[] = {"Red = %d", "Green = %d", "Blue = %d"};
      status(w, names[axis], *c[axis]);
      return;
    }
    case drag_kind::line_array: {
      auto& a = static_cast<array&>(f);
      if (axis == 1) {
        // Both sides are set from the width, so the quad becomes square even if its height
        // differed before.
        a.width = a.height = std::max(1.0f, a.width + 0.1f * dx);
        a.rebuild_quad();
        status(w, "Width = %3.1f", static_cast<double>(a.width));
        return;
      }
      if (axis == 2) {
        // The floor keeps the interval above zero, since the line is laid again with nodes that
        // far apart.
        a.layout.y = std::max(0.1f, a.layout.y + 0.01f * dx);
        relay(s, a);
        status(w, "Interval = %3.1f", static_cast<double>(a.layout.y));
        return;
      }
      // Both axis 0 and the all-axes tool arrive here and change the length.
      a.layout.z = std::max(1.0f, a.layout.z + dx);
      relay(s, a);
      status(w, "Length = %3.1f", static_cast<double>(a.layout.z));
      return;
    }
    case drag_kind::light_array: {
      auto& a = static_cast<array&>(f);
      if (axis == 3) {
        a.field_radius += dx;
        a.rescatter();
        status(w, "Size = %f", static_cast<double>(a.field_radius));
        return;
      }
      // The colour is read back from the material at each step, and the v pointers lead into this
      // local copy; set_color then hands all three components back, two of them unchanged.
      rgb c = material_colour(a.material);
      float* v[3] = {&c.r, &c.g, &c.b};
      *v[axis] = std::clamp(*v[axis] + dx, 0.0f, 255.0f);
      a.set_color(c.r, c.g, c.b, 255);
      static const char* const names[] = {"Red = %d", "Green = %d", "Blue = %d"};
      status(w, names[axis], static_cast<int>(*v[axis]));
      return;
    }
    case drag_kind::array: {
      auto& a = static_cast<array&>(f);
      switch (axis) {
        case 0:
          a.width += 0.1f * dx;
          a.rebuild_quad();
          status(w, "Width = %3.1f", static_cast<double>(a.width));
          return;
        case 1:
          a.height -= 0.1f * dy;
          a.rebuild_quad();
          status(w, "Height = %3.1f", static_cast<double>(a.height));
          return;
        case 2:
          // Dragging a count of 3 left by 10 pixels gives -7, which clamp_count turns into 0; the
          // upper end stops at scene::max_array_elements.
          a.count = clamp_count(static_cast<float>(a.count) + std::trunc(dx));
          a.rescatter();
          status(w, "Nodes = %d", a.count);
          return;
        default:
          a.field_radius += dx;
          a.rescatter();
          status(w, "Size = %f", static_cast<double>(a.field_radius));
          return;
      }
    }
    case drag_kind::light_decal: {
      auto& d = static_cast<decal&>(f);
      if (axis == 3) {
        // The same amount is added to both sides, so their difference stays and not their ratio: 4
        // by 2 dragged 10 pixels right becomes 5 by 3.
        d.width += 0.1f * dx;
        d.height += 0.1f * dx;
        d.rebuild_quad();
        status(w, "Size = %f", static_cast<double>(d.width));
        return;
      }
      rgb c = material_colour(d.material);
      float* v[3] = {&c.r, &c.g, &c.b};
      *v[axis] = std::clamp(*v[axis] + dx, 0.0f, 255.0f);
      d.set_color(c.r, c.g, c.b, 255);
      static const char* const names[] = {"Red = %d", "Green = %d", "Blue = %d"};
      status(w, names[axis], static_cast<int>(*v[axis]));
      return;
    }
    case drag_kind::decal: {
      auto& d = static_cast<decal&>(f);
      if (axis == 1) {
        d.height -= 0.1f * dy;
        d.rebuild_quad();
        status(w, "Height = %3.1f", static_cast<double>(d.height));
        return;
      }
      d.width += 0.1f * dx;
      // Axes 0 and 2 change the width alone; only the all-axes tool takes the height along.
      if (axis == 3) d.height += 0.1f * dx;
      d.rebuild_quad();
      status(w, axis == 3 ? "Size = %f" : "Width = %3.1f", static_cast<double>(d.width));
      return;
    }
    case drag_kind::track:
    case drag_kind::road: {
      auto& v = static_cast<visual&>(f);
      const bool track = design_drag_kind_of(f) == drag_kind::track;
      // The cases change only the stored fields and break instead of returning, so each of them
      // reaches the rebuild below that turns the fields into geometry.
      switch (axis) {
        case 0:
          v.width += 0.1f * dx;
          status(w, "Width = %3.1f", static_cast<double>(v.width));
          break;
        case 1:
          v.length -= dy;
          status(w, "Length = %3.1f", static_cast<double>(v.length));
          break;
        case 2:
          // 100 pixels change the curve by 0.5 radians, about 28.6 degrees; dragging right lowers
          // the value.
          v.turn -= 0.005f * dx;
          status(w, "Curve Angle = %3.1f", static_cast<double>(v.turn * degrees));
          break;
        default:
          v.width += 0.1f * dx;
          v.length -= dy;
          if (track) v.depth += 0.01f * dx;
          status(w, "Size = %f", static_cast<double>(v.width));
          break;
      }
      rebuild(s, v);
      return;
    }
    case drag_kind::strip: {
      auto& v = static_cast<visual&>(f);
      if (axis == 1) return;  // a patch or runway has no height to scale
      const float k = factor(dx);
      if (axis == 0) v.scale(k, 1, 1);
      if (axis == 2) v.scale(1, 1, k);
      if (axis == 3) v.scale(k, k, k);
      // The order matters: the matrix is scaled first, the strip is built again, and draping comes
      // last so that it works on the final shape.
      rebuild(s, v);
      v.drape_on_terrain();
      if (axis == 0) status(w, "Sx = %f", static_cast<double>(v.local.m[0][0]));
      if (axis == 2) status(w, "Sz = %f", static_cast<double>(v.local.m[2][2]));
      if (axis == 3) status(w, "Scale = %f", static_cast<double>(v.local.m[0][0]));
      return;
    }
    case drag_kind::skinned: {
      auto& m = static_cast<CSkinnedMesh&>(f);
      // anim_position counts ticks, so it is divided by the tick rate to get a time. A rate of 0
      // starts from time 0 instead of dividing by it.
      float time = m.ticks_per_second > 0 ? m.anim_position / m.ticks_per_second : 0;
      scale_animation(w, m, tool, dx, dy, time, m.anim_length);
      return;
    }
    case drag_kind::shierarchy: {
      auto& h = static_cast<SHierarchy&>(f);
      float time = h.anim_time;
      scale_animation(w, h, tool, dx, dy, time, h.anim_length);
      return;
    }
    case drag_kind::floater: {
      // The first child is scaled, not the floater node itself. The floater's box and radius are
      // computed again afterwards because they would otherwise still describe the old size.
      // Without a child nothing changes, the status line included.
      frame* hull = f.child_count > 0 ? f.children[0] : nullptr;
      if (!hull) return;
      scale_plain(w, *hull, tool, dx, dy);
      f.compute_box();
      f.compute_radius();
      return;
    }
    case drag_kind::plain:
      scale_plain(w, f, tool, dx, dy);
      return;
  }
}

// What the turn tool changes depends on the kind: a stored heading for tracks and roads, the
// layout angle for line arrays, the number of nodes for other arrays, and the node's own rotation
// for the rest.
void rotate_step(scene& s, scene_proxie& w, frame& f, float dx) {
  switch (design_drag_kind_of(f)) {
    case drag_kind::track:
    case drag_kind::road: {
      auto& v = static_cast<visual&>(f);
      // The heading is only a number until the strip is rebuilt from it, so the rebuild must
      // follow the change.
      v.heading -= 0.005f * dx;
      rebuild(s, v);
      status(w, "Angle = %3.1f", static_cast<double>(v.heading * degrees));
      return;
    }
    case drag_kind::strip: {
      auto& v = static_cast<visual&>(f);
      v.rotate_parent_axes(0.005f * dx, 0, 0);
      v.drape_on_terrain();
      status(w, "Angle = %3.1f", static_cast<double>(v.get_heading() * degrees));
      return;
    }
    case drag_kind::line_array: {
      auto& a = static_cast<array&>(f);
      a.layout.x -= 0.01f * dx;
      relay(s, a);
      status(w, "Angle = %3.1f", static_cast<double>(a.layout.x * degrees));
      return;
    }
    case drag_kind::light_array:
    case drag_kind::array: {
      auto& a = static_cast<array&>(f);
      a.count = clamp_count(static_cast<float>(a.count) + std::trunc(dx));
      a.rescatter();
      status(w, "Nodes = %d", a.count);
      return;
    }
    default:
      f.rotate_parent_axes(-0.01f * dx, 0, 0);
      settle(f);
      status(w, "Angle = %3.1f", static_cast<double>(f.get_heading() * degrees));
      return;
  }
}

// The kind's own refresh after a move: arrays re-seated, strips rebuilt or draped.
void refresh_after_move(scene& s, frame& f) {
  // A move leaves width, length and turn alone, so roads and strips need only be draped again,
  // while a track is rebuilt from its fields.
  switch (design_drag_kind_of(f)) {
    case drag_kind::line_array:
    case drag_kind::light_array:
    case drag_kind::array:
      static_cast<array&>(f).rescatter();
      return;
    case drag_kind::track:
      rebuild(s, static_cast<visual&>(f));
      return;
    case drag_kind::road:
    case drag_kind::strip:
      static_cast<visual&>(f).drape_on_terrain();
      return;
    default:
      settle(f);
      return;
  }
}

// Every object of a move writes the status line, so only the last one's text can stay: `report`
// is false for the others, which then format nothing (a readout costs more than the move).
void move_step(scene& s, scene_proxie& w, frame& f, int tool, const drag_quantities& q, bool report) {
  // Tool 1 moves along x, 2 changes the height, 4 moves along z, 5 along both ground axes, and 7
  // does the same while following the terrain. Other values leave the object and the status line
  // untouched.
  switch (tool) {
    case 1:
      f.move_by(q.wx, 0, 0);
      break;
    case 2:
      if (design_drag_kind_of(f) == drag_kind::track) {
        auto& v = static_cast<visual&>(f);
        // A track's height is its depth field, not its node's position, so the field is changed
        // and the strip rebuilt.
        v.depth -= 0.005f * q.dy;
        rebuild(s, v);
        if (report) status(w, "Height = %3.1f", static_cast<double>(v.depth));
        return;
      }
      // Leaves without refresh_after_move: its draping would put a strip or a "surface" mesh back
      // on the ground and undo the change of height.
      f.move_by(0, -q.sv, 0);
      if (report) w.status_text = format_object_position(w, f);
      return;
    case 4:
      f.move_by(0, 0, q.wz);
      break;
    case 5:
      f.move_by(q.wx, 0, q.wz);
      break;
    case 7: {
      // A floater keeps its height and does not take the terrain's.
      if (f.type == frame::type_floater) {
        f.move_by(q.wx, 0, q.wz);
        break;
      }
      const vec3 p = f.get_position();
      // Starts as the node's present height, which therefore stands if terrain_height writes
      // nothing.
      float h = p.y;
      w.terrain_height(p.x + q.wx, p.z + q.wz, h);
      // Node heights are relative to origin_y, so the water level is brought to the same base: a
      // level of 12 with an origin of 2 is 10 here.
      if (w.objects_above_water) h = std::max(h, w.water_level - w.origin_y);
      // move_by takes offsets, not a target: ground at 15 under a node at 12 gives 3. Any height
      // the object had above the ground is lost.
      f.move_by(q.wx, h - p.y, q.wz);
      break;
    }
    default:
      return;
  }
  refresh_after_move(s, f);
  if (report) w.status_text = format_object_position(w, f);
}

}  // namespace

// The order of the tests decides between flags: a line array that is also a light array counts as
// line_array, and a track that is also a road as track. Meshes, hierarchies and all types not
// listed are plain. The casts rely on the type tag matching the object's class.
drag_kind design_drag_kind_of(const frame& f) {
  switch (f.type) {
    case frame::type_light:
      return drag_kind::light;
    case frame::type_smoke:
      return drag_kind::smoke;
    case frame::type_array: {
      const auto& a = static_cast<const array&>(f);
      return a.along_line ? drag_kind::line_array : a.light_array ? drag_kind::light_array : drag_kind::array;
    }
    case frame::type_decal:
      return static_cast<const decal&>(f).light_decal ? drag_kind::light_decal : drag_kind::decal;
    case frame::type_visual: {
      const auto& v = static_cast<const visual&>(f);
      return v.is_track ? drag_kind::track : v.is_road ? drag_kind::road : drag_kind::strip;
    }
    case frame::type_skinned_mesh:
      return drag_kind::skinned;
    case frame::type_shierarchy:
      return drag_kind::shierarchy;
    case frame::type_floater:
      return drag_kind::floater;
    default:
      return drag_kind::plain;
  }
}

drag_quantities ground_drag(const scene_proxie& w, float distance, float dx, float dy, bool straight_down) {
  drag_quantities q;
  q.dx = dx;
  q.dy = dy;
  // A missing camera or projection counts as identity, and a zero projection term below as 1, so
  // no division by zero comes from them.
  const mat4 cam = w.camera_world ? *w.camera_world : mat4::identity();
  const float fy = cam.forward().y;
  // fy is how steeply the camera looks down. Without roll, the horizontal part of its up vector is
  // |fy| long, so dividing by fy squared leaves the 1/|fy| stretch of a tilted ground. At 30
  // degrees down fy is -0.5 and k -0.25: 0.5 / 0.25 doubles the movement. The floor of 0.01 limits
  // the stretch when the view is nearly level.
  const float k = straight_down ? -1.0f : std::max(0.01f, fy * fy) * sign_of(fy);
  int width = 1, height = 1;
  w.back_buffer_pixels(width, height);
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const mat4 proj = w.camera_projection ? *w.camera_projection : mat4::identity();
  const float p11 = proj.m[0][0] != 0 ? proj.m[0][0] : 1, p22 = proj.m[1][1] != 0 ? proj.m[1][1] : 1;
  // At this distance the view is 2 * distance / p11 wide, spread over W pixels. With distance 100,
  // p11 1 and 1000 pixels, a drag of 10 pixels moves 2 units.
  const float sx = 2 * distance * dx / (W * p11);
  const float sy = 2 * distance * dy / (H * p22 * k);
  // For vertical moves, so neither the tilt nor the projection enters: 10 pixels at distance 100
  // in a view 800 pixels high give 2.5.
  q.sv = 2 * distance * dy / H;
  // Only x and z are kept; the height part of the sum is dropped, so a ground drag by itself does
  // not lift anything.
  const vec3 ground = cam.right() * sx + cam.up() * sy;
  q.wx = ground.x;
  q.wz = ground.z;
  return q;
}

// One distance, the mean over the selection, serves all objects, so they move by equal ground
// steps and keep their arrangement. Distances of 50 and 250 give 150; a single object at 40 is
// raised to 100.
drag_quantities design_drag_quantities(const scene_proxie& w, int x, int y, int px, int py) {
  float sum = 0;
  const int n = w.selected_count();
  for (int i = 0; i < n; ++i) sum += w.selected_objects[i]->camera_distance;
  // Near objects move as if they were 100 m away.
  const float distance = std::max(100.0f, n > 0 ? sum / static_cast<float>(n) : 0.0f);
  return ground_drag(w, distance, static_cast<float>(x - px), static_cast<float>(y - py), false);
}

void edit_selected_by_drag(scene& s, scene_proxie& w, int x, int y, int px, int py) {
  const int n = w.selected_count();
  if (n == 0) return;
  const drag_quantities q = design_drag_quantities(w, x, y, px, py);
  const int tool = w.design_tool & design_bits::edit_mask;
  // An edit may create or delete nothing, but walk a copy: a node's own refresh must not shift
  // the list under the loop.
  std::vector<frame*> nodes;
  nodes.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    if (frame* f = w.selected_objects[i]) nodes.push_back(f);
  // 10 turns, and 17, 18, 20 and 23 scale; whatever is left goes to move_step, which ignores
  // values it does not know. Comparing with the last node makes one move format its text once,
  // however many objects are selected.
  for (frame* f : nodes) {
    if (tool == 10)
      rotate_step(s, w, *f, q.dx);
    else if (tool == 17 || tool == 18 || tool == 20 || tool == 23)
      scale_step(s, w, *f, tool, q.dx, q.dy);
    else
      move_step(s, w, *f, tool, q, f == nodes.back());
  }
}

std::string format_object_position(const scene_proxie& w, const frame& node) {
  float east = 0, north = 0;
  // The height printed below has origin_y added back, the reverse of what move_step does with the
  // water level.
  w.world_to_geo(east, north, node.get_x(), node.get_z());
  char text[96];
  std::snprintf(text, sizeof text, "%8.6fE   %8.6fN   %4.2fM", static_cast<double>(east), static_cast<double>(north),
                static_cast<double>(node.get_y() + w.origin_y));
  return text;
}

// The last selected object alone decides the labels, whatever else is selected. A mode without a
// row leaves the three strings as they were.
void set_edit_tool_labels(const scene_proxie& w, int edit_mode, std::string& x, std::string& y, std::string& z) {
  struct row {
    int mode;
    bool any;  // every kind (the mode's default)
    drag_kind kind;
    const char *x, *y, *z;
  };
  // First matching row wins; each mode's default row comes last.
  static constexpr row rows[] = {
      {1, true, drag_kind::plain, "Move X", "Move Y", "Move Z"},
      {2, false, drag_kind::line_array, "NA", "Nodes", "NA"},
      {2, false, drag_kind::light_array, "NA", "Nodes", "NA"},
      {2, false, drag_kind::array, "NA", "Nodes", "NA"},
      {2, true, drag_kind::plain, "NA", "Rotate Y", "NA"},
      {3, false, drag_kind::smoke, "Red", "Green", "Blue"},
      {3, false, drag_kind::light, "Red", "Green", "Blue"},
      {3, false, drag_kind::line_array, "Length", "Width", "Interval"},
      {3, false, drag_kind::light_array, "Red", "Green", "Blue"},
      {3, false, drag_kind::array, "Width", "Height", "Width"},
      {3, false, drag_kind::light_decal, "Red", "Green", "Blue"},
      {3, false, drag_kind::decal, "Width", "Width", "Width"},
      {3, false, drag_kind::road, "Width", "Length", "Curve"},
      {3, false, drag_kind::track, "Width", "Length", "Curve"},
      {3, false, drag_kind::skinned, "Frame", "FPS", "Activation"},
      {3, false, drag_kind::shierarchy, "Frame", "FPS", "Activation"},
      {3, true, drag_kind::plain, "Scale X", "Scale Y", "Scale Z"},
  };
  const frame* last = w.last_selected.get();
  for (const row& r : rows) {
    if (r.mode != edit_mode) continue;
    // Rows for a kind need a selected object, default rows do not: mode 3 with nothing selected,
    // or with a plain strip, passes all the kind rows and ends at "Scale X", "Scale Y", "Scale Z".
    if (!r.any && (!last || design_drag_kind_of(*last) != r.kind)) continue;
    x = r.x;
    y = r.y;
    z = r.z;
    return;
  }
}
