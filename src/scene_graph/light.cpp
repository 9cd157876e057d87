/*
 * Keeps scene lights in step with a limited set of device lights. Each node holds an index from
 * the shared table, writes its colours and range into device_light, and sends that to the device
 * when it is placed or drawn. Drawing also decides whether the light is on, by camera distance
 * against a limit shared by all lights; the first light drawn in a new frame adjusts that limit
 * from the count gathered before. Releasing a node returns its index, and placing or drawing it
 * again claims another.
 */
#include "scene_graph/light.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/d3d_app.h"
#include "scene_graph/graph_world.h"

light_tables g_light_tables;

int alloc_light_index() {
  for (int i = 0; i < light::index_count; ++i) {
    if (!g_light_tables.used[i]) {
      g_light_tables.used[i] = true;
      return i;
    }
  }
  return -1;
}

void free_light_index(int index) {
  if (index >= 0 && index < light::index_count) g_light_tables.used[index] = false;
}

light::light() {
  type = type_light;
  set_name("[Light]");
  // A light has no geometry, so these sizes stand in for it: the radius serves the ray test and
  // the origin cross, the box the designer's outline.
  box_min = local_box_min = {-5, -5, -5};
  box_max = local_box_max = {5, 5, 5};
  radius = 5;
  device_light.type = gfx::light_type::point;
  device_light.diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
  device_light.specular = {0.5f, 0.5f, 0.5f, 1.0f};
  device_light.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  device_light.range = 1000.0f;
  device_light.attenuation0 = 1.0f;
  device_light.attenuation1 = 0.01f;
  device_light.attenuation2 = 0.0f;
  index = alloc_light_index();
}

light::~light() { light::release_children(); }

gfx::result new_light(light*& out) {
  out = new (std::nothrow) light;
  if (!out) return gfx::fail;
  out->owned = true;
  return gfx::ok;
}

gfx::result create_light(frame* parent, light*& out) {
  out = new (std::nothrow) light;
  if (!out) return gfx::fail;
  out->owned = true;
  if (parent) parent->attach(out);
  return gfx::ok;
}

void light::release_children() {
  frame::release_children();
  // Makes a second release harmless, such as the destructor's after an explicit one. The steps
  // below need the index still valid, and the forced mark is cleared so that the next holder of
  // the slot does not inherit it.
  if (index < 0) return;
  render_device::enable_light(index, false);
  g_light_tables.forced[index] = false;
  free_light_index(index);
  index = -1;
}

void light::set_color(float r, float g, float b) {
  // White (1, 1, 1) with the default factors gives 0.8 diffuse and 0.5 specular and ambient, as
  // the constructor does. Only device_light changes here; the device hears of it at the next
  // placing or drawing.
  device_light.diffuse = {diffuse_factor * r, diffuse_factor * g, diffuse_factor * b, 1.0f};
  device_light.specular = {specular_factor * r, specular_factor * g, specular_factor * b, 1.0f};
  device_light.ambient = {ambient_factor * r, ambient_factor * g, ambient_factor * b, 1.0f};
}

void light::set_diffuse(float r, float g, float b) {
  device_light.diffuse = {diffuse_factor * r, diffuse_factor * g, diffuse_factor * b, device_light.diffuse.a};
}

void light::set_specular(float r, float g, float b) {
  device_light.specular = {specular_factor * r, specular_factor * g, specular_factor * b, device_light.specular.a};
}

void light::set_ambient(float r, float g, float b) {
  device_light.ambient = {ambient_factor * r, ambient_factor * g, ambient_factor * b, device_light.ambient.a};
}

bool light::take_index() {
  if (index < 0) {
    index = alloc_light_index();
    // The new slot knows nothing of this light, so the wish remembered in forced_ is copied into
    // it.
    if (index >= 0) g_light_tables.forced[index] = forced_;
  }
  return index >= 0;
}

void light::set_range(float range) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(range > 0.0f) || !std::isfinite(range)) return;
  device_light.range = range;
  device_light.attenuation0 = 1.0f;
  // A range of 1000 gives 0.01. With attenuation 1 / (1 + 0.01 * d) the light has fallen to 1/11
  // of its strength at the edge of its range, whatever the range is.
  device_light.attenuation1 = 10.0f / range;
}

void light::set_forced(bool on) {
  forced_ = on;
  if (index >= 0) g_light_tables.forced[index] = on;
}

void light::update_world() {
  frame::update_world();
  // A light released by a parent that did not own it comes back when it is placed again.
  take_index();
  device_light.position = get_position();
  device_light.direction = world.forward();
  render_device::set_light(index, device_light);
}

void light::render() {
  frame::render();

  light_tables& t = g_light_tables;
  // lit_count still holds the lights counted since the last adaptation. With 8 allowed and 10 lit,
  // a limit of 3000 drops to 2990; an exact match leaves it alone. The small step makes the set of
  // lit lights change gradually.
  if (g_graph_world->frame_count != t.adapted_frame) {
    // Grow the reach while fewer lights than the device can take were on, shrink it while more.
    if (t.lit_count < g_app.max_active_lights)
      t.distance_limit = std::min(t.distance_limit + 10.0f, 5000.0f);
    else if (t.lit_count > g_app.max_active_lights)
      t.distance_limit = std::max(t.distance_limit - 10.0f, 1000.0f);
    t.lit_count = 0;
    t.adapted_frame = g_graph_world->frame_count;
  }

  // A light that found no free index has no device light to switch.
  if (take_index()) {
    // A small lamp is cut off sooner than the shared limit: range 100 reaches 500 even when the
    // limit is 3000, while range 1000 is held to 3000.
    const float reach = std::min(t.distance_limit, 5.0f * device_light.range);
    // Forcing overrides the distance only; a disabled light stays off.
    if ((reach > camera_distance || t.forced[index]) && enabled) {
      t.lit_count += 1;
      render_device::enable_light(index, true);
      render_device::set_light(index, device_light);
    } else {
      render_device::enable_light(index, false);
    }
  }

  if (g_graph_world->design_tool != 0 && device_light.type == gfx::light_type::point) {
    constexpr std::uint32_t yellow = 0xFFFFFF00;
    render_device::set_world(world);
    // Unlit, so the lines keep their plain yellow.
    render_device::set_lighting(false);
    if (show_box)
      g_graph_world->draw_box_outline(box_min, box_max, g_graph_world->origin_y + get_y(), yellow);
    else
      g_graph_world->draw_origin_cross(radius, yellow);
    render_device::set_lighting(true);
  }
}

bool light::hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) {
  if (enabled && hit_testable) {
    const vec3 to = get_position() - origin;
    distance = length(to);
    // The cross product's length is the distance from the light to the ray's line, provided
    // `direction` has unit length: a light 100 ahead and 3 aside gives 3, a hit at radius 5.
    if (length(cross(to, direction)) > radius) return false;
    if (!g_graph_world->pick_nearest) {
      hit = this;
      return true;
    }
    if (distance > 0.0f && distance < g_graph_world->pick_distance) {
      // The distance only shrinks here, so later nodes must beat it; it has to be set back before
      // a new ray is tested. The search then goes on into the frame's own test.
      g_graph_world->pick_distance = distance;
      hit = this;
    }
  }
  return frame::hit_ray(direction, origin, hit, distance);
}
