// Object instancing: one placed instance of an object type becomes scene nodes under its anchor
// cell. The type name picks the builder by the first keyword it holds; any other name is a model
// file loaded once per type and linked into every instance's own frame.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "effects/floater.h"
#include "effects/ground_weapon.h"
#include "effects/smoke.h"
#include "platform/random.h"
#include "scene/scene.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/robot.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/blinker.h"
#include "scenery/decal.h"
#include "scenery/sound_emitter.h"
#include "world/scene_proxie.h"

namespace {

bool has(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

// What a type name builds, in the order the keywords are tested.
enum class kind {
  fire,
  smoke,
  light,
  path,
  light_array,
  blink,
  beam,
  decal_light,
  ground_weapon,
  line_array,
  array,
  decal,
  patch,
  runway,
  road,
  track,
  group,
  anim,
  blinker,
  floater,
  sound,
  model,
};

kind kind_of(std::string_view name) {
  struct keyword {
    const char* word;
    const char* also;  // a second word the name must hold, or null
    kind k;
  };
  static constexpr keyword table[] = {
      {"[Fire]", nullptr, kind::fire},       {"[Smoke]", nullptr, kind::smoke},
      {"[Light]", nullptr, kind::light},     {"[Path", nullptr, kind::path},
      {"[LightArray]", nullptr, kind::light_array}, {"[Blink]", nullptr, kind::blink},
      {"[Beam]", nullptr, kind::beam},       {"[Decal", nullptr, kind::decal_light},
      {".wpn", nullptr, kind::ground_weapon},
      {"array", "line", kind::line_array},   {"array", nullptr, kind::array},
      {"decal", nullptr, kind::decal},       {"patch", nullptr, kind::patch},
      {"runway", nullptr, kind::runway},     {"road", nullptr, kind::road},
      {"track", nullptr, kind::track},       {"group", nullptr, kind::group},
      {"anim", nullptr, kind::anim},         {".def", nullptr, kind::blinker},
      {"float", nullptr, kind::floater},     {".wav", nullptr, kind::sound},
  };
  for (const keyword& k : table)
    if (has(name, k.word) && (!k.also || has(name, k.also))) return k.k;
  return kind::model;
}

// Largest smoke or fire object size, metres: the half-width of its new particles.
constexpr float max_smoke_size = 1000;

// A burning or smoking scenery object of size p[1] (colour p[2..4] for smoke), named by its
// type. Null, with a log line, for a size that is not a positive number up to max_smoke_size.
smoke* make_scenery_smoke(frame* parent, const std::string& name, bool fire, const float* p) {
  const float size = p[1];
  if (!(size > 0 && size <= max_smoke_size)) {
    g_app.log_message("Object %.120s is not shown: its size %g is out of range", name.c_str(),
                      static_cast<double>(size));
    return nullptr;
  }
  smoke* s = nullptr;
  if (!parent || !create_smoke(parent, s)) return nullptr;
  s->rise = 5 * size;
  s->start_size = size;
  s->growth = 0.5f * size;
  s->interval = 0.1f * size;
  s->is_fire = fire;
  if (!fire) s->set_color(p[2], p[3], p[4]);
  s->setup("graphics\\smoke.dds");
  s->set_name(name.c_str());
  return s;
}

// Largest scale of a floating object, and its draught with it.
constexpr float max_floater_scale = 1000;

// A floating object: a floater carrying the type's model, scaled by p[2..4], at the water
// surface, with the vertical scale as its rest depth and the given-mass flag, turned by p[1].
// Null, with a log line, when a scale is not a positive number up to max_floater_scale or the
// heading is not a number.
floater* make_scenery_floater(frame* parent, const std::string& name, const float* p) {
  const bool scales_ok = p[2] > 0 && p[2] <= max_floater_scale && p[3] > 0 && p[3] <= max_floater_scale &&
                         p[4] > 0 && p[4] <= max_floater_scale;
  if (!scales_ok || !std::isfinite(p[1])) {
    g_app.log_message("Object %.120s is not shown: its heading %g or scales %g %g %g are out of range", name.c_str(),
                      static_cast<double>(p[1]), static_cast<double>(p[2]), static_cast<double>(p[3]),
                      static_cast<double>(p[4]));
    return nullptr;
  }
  floater* f = nullptr;
  if (!parent || !create_floater(parent, f)) return nullptr;
  mesh* m = nullptr;
  if (create_mesh(f, m) == gfx::ok) {
    m->load(name.c_str());
    m->scale(p[2], p[3], p[4]);
  }
  f->set_name(name.c_str());
  f->rest_depth = p[3];
  f->compute_box();
  f->compute_radius();
  f->use_mass = true;
  return f;
}

// Largest size of a scenery picture or light and largest scale of a blinker or sound, metres.
constexpr float max_picture_size = 1000;

// Whether every value lies in [low, high] (not-a-number does not); otherwise one log line naming
// the object and the first value out of range.
bool values_in_range(const std::string& name, const char* what, std::initializer_list<float> values, float low,
                     float high) {
  for (float v : values) {
    if (v >= low && v <= high) continue;
    g_app.log_message("Object %.120s is not shown: its %s %g is out of range", name.c_str(), what,
                      static_cast<double>(v));
    return false;
  }
  return true;
}

// The colour words of the light names; a later match wins.
void apply_colour_words(decal& d, std::string_view name) {
  if (has(name, "Red]")) d.set_color(255, 0, 0, 255);
  if (has(name, "Green]")) d.set_color(0, 255, 0, 255);
  if (has(name, "Blue]")) d.set_color(0, 0, 255, 255);
  if (has(name, "White]")) d.set_color(255, 255, 255, 255);
}

void apply_colour_words(array& a, std::string_view name) {
  if (has(name, "Red]")) a.set_color(255, 0, 0, 255);
  if (has(name, "Green]")) a.set_color(0, 255, 0, 255);
  if (has(name, "Blue]")) a.set_color(0, 0, 255, 255);
  if (has(name, "White]")) a.set_color(255, 255, 255, 255);
}

// Largest half-size of an array's scatter square, metres.
constexpr float max_field_radius = 100000;

// A light array of `size` metre sprites in colour (r, g, b) under `parent`, night-only; null for
// a size or colour out of range (logged) or when it cannot be made.
array* make_light_array(frame* parent, const std::string& name, float size, float r, float g, float b) {
  if (!values_in_range(name, "size", {size}, 0, max_picture_size) ||
      !values_in_range(name, "colour", {r, g, b}, 0, 255))
    return nullptr;
  array* a = nullptr;
  if (!parent || !create_array(parent, a)) return nullptr;
  a->width = a->height = size;
  a->light_array = true;
  a->sway = false;
  a->set_color(r, g, b, 255);
  a->mode_visibility = true;
  return a;
}

// A light decal ("[Decal...]" or the blinking "[Blink]") of size p[1] and colour p[2..4] under
// `parent`; null, with a log line, for a size or colour out of range.
decal* make_light_decal(frame* parent, const std::string& name, bool blinking, const float* p) {
  if (!values_in_range(name, "size", {p[1]}, 0, max_picture_size) ||
      !values_in_range(name, "colour", {p[2], p[3], p[4]}, 0, 255))
    return nullptr;
  decal* d = nullptr;
  if (!parent || !create_decal(parent, d)) return nullptr;
  d->width = d->height = p[1];
  d->sway = false;
  d->light_decal = true;
  d->blinking = blinking;
  d->set_color(p[2], p[3], p[4], 255);
  if (!blinking) apply_colour_words(*d, name);
  d->load("graphics\\light.dds");
  d->set_name(name.c_str());
  return d;
}

bool designer_active() { return g_scene_proxie.design_tool != 0; }

// The laid path's points become the array's instances (upright, unleaning); false when the path
// holds more than an array takes (logged).
bool take_path(array& a, const scene::array_path& path) {
  const std::size_t n = path.positions.size();
  if (n > static_cast<std::size_t>(array::max_count)) {
    g_app.log_message("Array %.120s is not shown: its path holds %zu lights", a.name.c_str(), n);
    return false;
  }
  a.layout = {path.heading, path.spacing, path.length};
  const auto count = static_cast<std::int32_t>(n);
  if (a.allocate_instances(count) < count) return false;
  a.count = count;
  for (std::size_t i = 0; i < n; ++i) {
    a.positions[i] = path.positions[i];
    a.instance_scale[i] = 1;
    a.sway_a[i] = 0;
    a.sway_b[i] = 0.5f;
    a.sort_order[i] = {static_cast<std::int32_t>(i), 0};
  }
  a.drawn_count = 0;
  a.sorted_until = 0;
  a.update_bounds();
  return true;
}

// The night-only lights of a runway or a road, laid by `lay` from the strip's position; nothing
// (and no node left) when the path cannot be laid.
template <class lay_path>
void add_path_lights(frame* transps, const std::string& name, const vec3& at, float size, const vec3& colour,
                     lay_path&& lay) {
  array* arr = make_light_array(transps, name, size, colour.x, colour.y, colour.z);
  if (!arr) return;
  arr->set_position(at.x, at.y, at.z);
  arr->load("graphics\\light.dds");
  arr->set_name(name.c_str());
  scene::array_path path;
  if (!lay(*arr, path) || !take_path(*arr, path)) delete_frame(arr);
}

}  // namespace

void scene::apply_model_words(mesh* m, std::string_view name) {
  if (has(name, "windsock")) m->wobble = true;
  if (has(name, "windvane")) m->heading_drift = true;
  if (has(name, "surface")) m->drape_on_terrain();
  if (has(name, "spin")) m->set_spin(0, 0, 1, 1);
  if (has(name, "night")) m->set_light_modes(true, false);
  if (has(name, "robo")) attach_robot(m);
}

bool scene::lay_array_on_line(array* a, float heading, float spacing, float length) {
  array_path path;
  if (!a || !lay_array_along_line(a, heading, spacing, 0, length, 0, path) || !take_path(*a, path)) return false;
  a->along_line = true;
  return true;
}

bool scene::attach_robot(frame* node) {
  if (!node) return false;
  robot* r = new (std::nothrow) robot;
  if (!r) return false;
  node->attach(r);
  r->set_name(node->name.c_str());
  r->owned = true;
  r->load_script();
  return true;
}

int scene::delete_instance_of_frame(const frame* node) {
  // Instances without a node (not near the camera) are not the deleted object.
  if (!node) return instance_count;
  const int count = std::min(instance_count, instance_capacity);
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (instance_frames[k] != node) continue;
    instance_frames[k] = nullptr;
    instance_types[k] = -1;
  }
  return instance_count;
}

// The shared model of a type, built on first use: a plain frame holding a day and a night mesh
// when the model has a night variant (and the designer is not at work), else one mesh.
frame* scene::build_shared_model(int type) {
  const auto t = static_cast<std::size_t>(type);
  if (models[t]) return models[t];
  if (model_frames[t]) return model_frames[t];
  const std::string& name = model_names[t];
  std::string night_name = name;
  const bool night = g_file_util.find_n_variant(night_name) && !designer_active();
  if (night) {
    frame* pair = nullptr;
    if (!create_frame(nullptr, pair, name.c_str())) return nullptr;
    // The table keeps it: instance frames only link it.
    pair->owned = false;
    mesh* day = nullptr;
    mesh* dark = nullptr;
    if (create_mesh(pair, day) == gfx::ok) {
      day->hide_at_night = true;
      day->load(name);
      apply_model_words(day, name);
    }
    if (create_mesh(pair, dark) == gfx::ok) {
      dark->self_lit = true;
      dark->hide_by_day = true;
      dark->load(night_name);
      apply_model_words(dark, name);
    }
    pair->compute_radius();
    pair->compute_box();
    model_frames[t] = pair;
    return pair;
  }
  mesh* m = nullptr;
  if (new_mesh(m) != gfx::ok) return nullptr;
  m->owned = false;
  m->load(name);
  apply_model_words(m, name);
  models[t] = m;
  return m;
}

void scene::create_object_instance(frame* anchor, frame* transps, frame* roads, frame* runways, int type, float x,
                                   float z, int instance) {
  if (type < 0 || type >= model_count || type >= model_capacity) return;
  const auto t = static_cast<std::size_t>(type);
  if (model_params[t][type_available] == 0) return;
  if (instance < 0 || instance >= instance_capacity || !anchor) return;
  const auto k = static_cast<std::size_t>(instance);
  const std::string& name = model_names[t];

  // The type's numbers for the generated objects, the instance's own for the user objects.
  float p[5];
  for (int i = 0; i < 5; ++i)
    p[i] = instance < file_instance_count ? model_params[t][static_cast<std::size_t>(i)] : instances[k].values[2 + i];
  // Y: ground plus P0 in the anchor's axes; imported sceneries stand their objects above the sea.
  const vec3 a = anchor->get_position();
  float ground = 0;
  terrain.height_at(a.x + x, a.z + z, &ground);
  if (imported_scenery) ground = std::max(ground, g_scene_proxie.water_level - g_scene_proxie.origin_y);
  const float y = ground + p[0] - a.y;

  instance_frames[k] = nullptr;
  const kind what = kind_of(name);
  switch (what) {
    case kind::fire:
    case kind::smoke: {
      smoke* sm = make_scenery_smoke(transps, name, what == kind::fire, p);
      if (!sm) return;
      sm->set_position(x, y, z);
      instance_frames[k] = sm;
      return;
    }
    case kind::floater: {
      floater* f = make_scenery_floater(anchor, name, p);
      if (!f) return;
      f->set_position(x, g_scene_proxie.water_level - g_scene_proxie.origin_y - a.y, z);
      f->set_orientation(p[1], 0, 0);
      instance_frames[k] = f;
      return;
    }
    case kind::ground_weapon: {
      // The name picks a weapon folder: it must not reach outside the weapons folders.
      if (!weapon::single_component(ground_weapon::weapon_name_of(name), weapon::name_limit)) {
        g_app.log_message("Object %.120s is not shown: its weapon is not a folder of its own", name.c_str());
        return;
      }
      if (!values_in_range(name, "heading", {p[1]}, -1e6f, 1e6f)) return;
      ground_weapon* g = nullptr;
      if (!create_ground_weapon(anchor, g)) return;
      // One that does not load stays an inert object (logged by the weapon).
      g->load(name);
      g->set_orientation(p[1], 0, 0);
      // It stands on the ground with the bottom of its box.
      g->set_position(x, ground - g->box_min.y - a.y, z);
      instance_frames[k] = g;
      return;
    }
    case kind::light: {
      light* l = nullptr;
      if (create_light(anchor, l) != gfx::ok) return;
      l->set_position(x, y, z);
      l->set_range(p[1]);
      l->set_color(p[2], p[3], p[4]);
      l->set_name(name.c_str());
      l->mode_visibility = true;
      instance_frames[k] = l;
      return;
    }
    case kind::path: {
      if (!values_in_range(name, "path", {p[1], p[2], p[3]}, -max_field_radius, max_field_radius)) return;
      array* arr = make_light_array(transps, name, p[4], 255, 255, 255);
      if (!arr) return;
      arr->full_count = true;
      apply_colour_words(*arr, name);
      if (has(name, "Strobe]")) arr->strobe = true;
      if (has(name, "VASI]")) arr->vasi = true;
      arr->set_position(x, y, z);
      arr->load("graphics\\light.dds");
      arr->set_name(name.c_str());
      array_path path;
      if (!lay_array_along_line(arr, p[1], p[2], 0, p[3], 0, path) || !take_path(*arr, path)) {
        delete_frame(arr);
        return;
      }
      arr->along_line = true;
      instance_frames[k] = arr;
      return;
    }
    case kind::light_array: {
      if (!values_in_range(name, "radius", {p[0]}, 0, max_field_radius)) return;
      array* arr = make_light_array(transps, name, 2, p[2], p[3], p[4]);
      if (!arr) return;
      arr->set_name(name.c_str());
      arr->set_count(p[1]);
      arr->field_radius = p[0];
      arr->set_position(x, y, z);
      arr->load("graphics\\light.dds");
      arr->set_name(name.c_str());
      instance_frames[k] = arr;
      return;
    }
    case kind::line_array:
    case kind::array: {
      const bool line = what == kind::line_array;
      const bool sizes_ok = line ? values_in_range(name, "size", {p[4]}, 0, max_picture_size) &&
                                       values_in_range(name, "path", {p[1], p[2], p[3]}, -max_field_radius,
                                                       max_field_radius)
                                 : values_in_range(name, "size", {p[2], p[3]}, 0, max_picture_size) &&
                                       values_in_range(name, "radius", {p[4]}, 0, max_field_radius);
      if (!sizes_ok) return;
      array* arr = nullptr;
      if (!transps || !create_array(transps, arr)) return;
      arr->set_position(x, y, z);
      if (line) {
        arr->full_count = true;
        arr->width = arr->height = p[4];
      } else {
        arr->drop_under_water = terrain.array_is_dry;
        if (has(name, "fixed")) arr->sway = false;
        if (has(name, "water")) arr->drop_under_water = false;
        arr->set_name(name.c_str());
        arr->set_count(p[1]);
        arr->width = p[2];
        arr->height = p[3];
        arr->field_radius = p[4];
      }
      arr->load(name);
      if (line) {
        array_path path;
        if (!lay_array_along_line(arr, p[1], p[2], 0, p[3], 0, path) || !take_path(*arr, path)) {
          delete_frame(arr);
          return;
        }
        arr->along_line = true;
      }
      instance_frames[k] = arr;
      return;
    }
    case kind::blink:
    case kind::decal_light: {
      decal* d = make_light_decal(transps, name, what == kind::blink, p);
      if (!d) return;
      d->set_position(x, y, z);
      instance_frames[k] = d;
      return;
    }
    case kind::decal: {
      if (!values_in_range(name, "size", {p[2], p[3]}, 0, max_picture_size)) return;
      decal* d = nullptr;
      if (!transps || !create_decal(transps, d)) return;
      d->width = p[2];
      d->height = p[3];
      if (has(name, "fixed")) d->sway = false;
      d->load(name);
      d->set_position(x, y, z);
      instance_frames[k] = d;
      return;
    }
    case kind::blinker: {
      if (!values_in_range(name, "scale", {p[2], p[3], p[4]}, 1e-3f, max_picture_size) ||
          !values_in_range(name, "heading", {p[1]}, -1e6f, 1e6f))
        return;
      blinker* b = nullptr;
      if (!transps || !create_blinker(transps, b)) return;
      b->load(name, 1, 1, 1);
      b->scale(p[2], p[3], p[4]);
      b->set_orientation(p[1], 0, 0);
      // A floating blinker rides the water: it starts at the water level.
      b->set_position(x, b->floating ? g_scene_proxie.water_level - g_scene_proxie.origin_y - a.y : y, z);
      instance_frames[k] = b;
      return;
    }
    case kind::sound: {
      if (!values_in_range(name, "scale", {p[2], p[3], p[4]}, 1e-3f, max_picture_size) ||
          !values_in_range(name, "heading", {p[1]}, -1e6f, 1e6f))
        return;
      sound* e = nullptr;
      if (!create_sound(anchor, e)) return;
      e->load(name);
      e->scale(p[2], p[3], p[4]);
      e->set_orientation(p[1], 0, 0);
      e->set_position(x, y, z);
      instance_frames[k] = e;
      return;
    }
    case kind::beam: {
      mesh* m = nullptr;
      if (!transps || create_mesh(transps, m) != gfx::ok) return;
      m->set_position(x, y, z);
      m->load("graphics\\beam.x");
      m->scale(p[2], p[3], p[4]);
      m->set_light_modes(true, true);
      m->set_spin(0, 1, 0, 1);
      m->hide_by_day = true;
      instance_frames[k] = m;
      return;
    }
    case kind::patch:
    case kind::runway: {
      frame* parent = what == kind::runway ? runways : anchor;
      visual* v = nullptr;
      if (!parent || create_visual(parent, v) != gfx::ok) return;
      v->spare_flags[what == kind::runway ? runway_mark : patch_mark] = true;
      // The strip walks from the node's own position.
      v->set_position(x, y, z);
      v->scale(p[2], p[3], p[4]);
      build_surface_strip(v, name.c_str(), 0, 100, 100, 0);
      v->set_orientation(p[1], 0, 0);
      v->drape_on_terrain();
      anchor->compute_radius();
      instance_frames[k] = v;
      if (what == kind::runway && !has(name, "dark") && !designer_active())
        add_path_lights(transps, name, {x, y, z}, 1, {255, 255, 165}, [&](array& arr, array_path& path) {
          return lay_array_along_edges(&arr, -p[1], 100 * p[4], 0, 100 * p[2], 0, path);
        });
      return;
    }
    case kind::road: {
      visual* v = nullptr;
      if (!roads || create_visual(roads, v) != gfx::ok) return;
      v->spare_flags[road_mark] = true;
      v->set_position(x, y, z);
      build_surface_strip(v, name.c_str(), p[1], p[2], p[3], p[4]);
      instance_frames[k] = v;
      if (!has(name, "dark") && !designer_active())
        add_path_lights(transps, name, {x, y, z}, 2, {255, 127, 0}, [&](array& arr, array_path& path) {
          return lay_array_along_line(&arr, p[1], p[2], 0.5f * p[2], p[3], p[4], path);
        });
      return;
    }
    case kind::track: {
      visual* v = nullptr;
      if (create_visual(anchor, v) != gfx::ok) return;
      v->set_position(x, y, z);
      build_track_strip(v, name.c_str(), p[1], p[2], p[3], p[4], p[0]);
      instance_frames[k] = v;
      return;
    }
    case kind::group: {
      hierarchy* h = nullptr;
      if (create_hierarchy(anchor, h) != gfx::ok) return;
      if (has(name, "fixed")) h->place_on_ground = false;
      h->load(name);
      h->scale(p[2], p[3], p[4]);
      h->set_orientation(p[1], 0, 0);
      h->set_position(x, p[0], z);
      h->place_children_on_ground();
      h->compute_box();
      h->compute_radius();
      instance_frames[k] = h;
      return;
    }
    case kind::anim: {
      SHierarchy* h = nullptr;
      if (create_SHierarchy(anchor, h) != gfx::ok) return;
      h->set_position(x, y, z);
      h->load(name);
      h->animated = true;
      h->anim_time = h->anim_length * static_cast<float>(rand15()) / 32767.0f;
      h->scale(p[2], p[2], p[2]);
      h->anim_speed = p[3];
      h->trigger_distance = p[4];
      h->set_orientation(p[1], 0, 0);
      if (has(name, "robo")) attach_robot(h);
      instance_frames[k] = h;
      return;
    }
    default:
      break;
  }

  // A model: the first type of the same name holds the one shared copy. A type whose copy
  // exists is that first type; only instances of the later duplicates scan for it.
  frame* model = models[t] ? models[t] : model_frames[t];
  if (!model) {
    int first = type;
    for (int i = 0; i < type; ++i)
      if (model_names[static_cast<std::size_t>(i)] == name) {
        first = i;
        break;
      }
    model = build_shared_model(first);
  }
  if (!model) return;
  frame* f = nullptr;
  if (!create_frame(anchor, f, name.c_str())) return;
  f->scale(p[2], p[3], p[4]);
  f->set_orientation(p[1], 0, 0);
  f->set_position(x, y, z);
  f->attach(model, true);
  f->compute_box();
  f->compute_radius();
  instance_frames[k] = f;
}
