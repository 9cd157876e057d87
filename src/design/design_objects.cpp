// Design mode's objects: the click and window picking, the creation of one object by its name,
// cloning and deleting the selection, and the helpers of the other design windows.
#include "design/design_objects.h"
#include "design/scenery_design.h"
#include "design/scenery_files.h"

#include <vector>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/design_drag.h"
#include "effects/floater.h"
#include "effects/ground_weapon.h"
#include "effects/smoke.h"
#include "effects/weapon.h"
#include "gui/gui.h"
#include "platform/random.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/blinker.h"
#include "scenery/decal.h"
#include "scenery/sound_emitter.h"
#include "world/scene_proxie.h"

namespace {

// The match is case-sensitive, so it finds the lower-case words in file names only because
// create_design_object lower-cases those names first.
bool has(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

constexpr float half_pi = 1.5707963f;

// The groups a click or a window searches, in the order of their precedence at equal distance.
std::array<frame*, 5> pick_groups(const scene& s) { return {s.anchors, s.transps, s.runways, s.roads, s.objects}; }

// Brings the water level into rendered coordinates, the ones camera positions and
// view_centre_point use, so that the two can be compared directly.
float rendered_water_level(const scene_proxie& w) { return w.water_level - w.origin_y; }

// Without a heading source the result is 0, so objects laid out by heading still get a defined
// direction.
float look_heading(const scene_proxie& w) { return w.camera_look_heading ? *w.camera_look_heading : 0.0f; }

float random_fraction() { return static_cast<float>(rand15()) / 32767.0f; }

}  // namespace

// ---------------------------------------------------------------- picking

void send_selection_changed() {
  // A window is called only when its procedure is registered and a child window with that
  // procedure exists. The call goes straight to the procedure, so the handlers have run by the
  // time this returns.
  for (gui_window_proc proc : {g_gui.procs.object_design, g_gui.procs.objects_management}) {
    if (!proc) continue;
    if (gui_window* c = g_gui.find_child_by_callback(proc)) proc(c, 15);
  }
}

// Casts one ray through the pixel and lets each group in turn narrow the same hit and distance,
// then changes the selection by the CTRL state. SHIFT is left to the window selection, so a press
// with it must not touch what is selected.
void select_object_at(scene& s, scene_proxie& w, int x, int y) {
  if (platform::key_is_down(platform::vk::shift)) return;
  w.pick_distance = 1000000;
  float nearest = 1000000;
  frame* hit = nullptr;
  vec3 direction{0, 0, 1}, origin{0, 0, 0};
  w.pick_ray(direction, origin, x, y, true);
  // With a unit direction, a parameter along the ray is also a length.
  direction = normalize(direction);
  // Taken before any change and used only as an address to compare with at the end.
  const frame* before = w.last_selected.get();
  const bool ctrl = platform::key_is_down(platform::vk::control);
  // The flag is raised only for the group loop and lowered before the selection branches, whose
  // early returns would otherwise leave it set.
  w.pick_nearest = true;
  // hit and nearest carry over from one group to the next, so a later group competes with the best
  // hit so far.
  for (frame* group : pick_groups(s))
    if (group) group->hit_ray(direction, origin, hit, nearest);
  w.pick_nearest = false;
  if (hit) {
    if (!ctrl) {
      // A click on the selection keeps all of it, so that the next drag moves every object.
      if (w.is_selected(hit)) return;
      // The order matters: clearing first makes the hit the only entry.
      w.clear_selection();
      w.add_to_selection(hit);
    } else {
      if (w.remove_from_selection(hit)) return;
      w.add_to_selection(hit);
    }
  } else if (!ctrl) {
    // A miss with CTRL held does nothing, so a slip while collecting objects does not lose the
    // selection.
    w.clear_selection();
  }
  if (w.last_selected.get() != before) send_selection_changed();
}

// Opens the window, lets each group test its objects against it, then reports the count. Nothing
// is cleared here, so the objects found join those already selected.
void select_objects_in_window(scene& s, scene_proxie& w) {
  const mouse& m = s.mouse;
  // The second corner is the press point plus the drag, cut to whole pixels. A press at (100, 80)
  // with a drag of (-30, 40) gives (70, 120), so it may lie left of or above the first corner.
  w.begin_window_selection(m.drag_x, m.drag_y, m.drag_x + static_cast<int>(m.drag_dx),
                           m.drag_y + static_cast<int>(m.drag_dy));
  for (frame* group : pick_groups(s))
    if (group) group->select_in_window();
  w.report_selection_count();
}

// ---------------------------------------------------------------- creation

vec3 view_centre_point(scene& s, scene_proxie& w, bool above_water) {
  // Without a camera matrix the identity stands in, which puts the view at the rendered origin.
  const mat4 cam = w.camera_world ? *w.camera_world : mat4::identity();
  const vec3 c = cam.position();
  const vec3 f = cam.forward();
  const float water = rendered_water_level(w);
  float h = s.main_camera.ground_height;
  if (above_water) h = std::min(h, s.main_camera.water_height);
  float x = c.x, z = c.z;
  // Each round meets the view line with a horizontal plane at height h, then takes the ground
  // height at that spot as the next plane. With the camera at 100, h at 0 and f.y at -0.5, t is
  // 200; if the ground there is 20 high, the next round gives t = 160.
  for (int round = 0; round < 3; ++round) {
    // A level or upward view would divide by zero or place the point behind the camera. The floor
    // of 0.1 limits t to ten times the height difference: 100 above the plane gives at most 1000.
    const float d = std::max(0.1f, -f.y);
    const float t = (c.y - h) / d;
    x = c.x + t * f.x;
    z = c.z + t * f.z;
    // The height is read after x and z have moved, so the returned y belongs to the returned x and
    // z even when the rounds have not settled.
    w.terrain_height(x, z, h);
    if (above_water) h = std::max(h, water);
  }
  return {x, h, z};
}

namespace {

// What a name creates: the first row whose text the name holds, in this order.
enum class design_kind {
  fire, smoke, blink, beam, light_decal, light_array, light, path, ground_weapon, blinker, array, decal,
  patch, runway, road, track, group, anim, floater, model, sound,
};

// The text is a string literal, so a row owns nothing and can be copied freely.
struct design_row {
  const char* text;
  design_kind kind;
};

// The order decides names that hold several words: "decal_array.dds" is an array, and
// "railroad_track.x" is a road. The words are sought in the whole path, folders included. The
// extensions ".x" and ".wav" come last, so they catch only names without an earlier word. "[Decal"
// and "[Path" lack the closing bracket so that the name can go on with a colour or other word.
constexpr design_row design_rows[] = {
    {"[Fire]", design_kind::fire},
    {"[Smoke]", design_kind::smoke},
    {"[Blink]", design_kind::blink},
    {"[Beam]", design_kind::beam},
    {"[Decal", design_kind::light_decal},
    {"[LightArray]", design_kind::light_array},
    {"[Light]", design_kind::light},
    {"[Path", design_kind::path},
    {".wpn", design_kind::ground_weapon},
    {".def", design_kind::blinker},
    {"array", design_kind::array},
    {"decal", design_kind::decal},
    {"patch", design_kind::patch},
    {"runway", design_kind::runway},
    {"road", design_kind::road},
    {"track", design_kind::track},
    {"group", design_kind::group},
    {"anim", design_kind::anim},
    {"float", design_kind::floater},
    {".x", design_kind::model},
    {".wav", design_kind::sound},
};

// The result points into the constant table and stays valid for the whole run; null means that no
// row fits.
const design_row* design_row_of(std::string_view name) {
  for (const design_row& r : design_rows)
    if (has(name, r.text)) return &r;
  return nullptr;
}

// The colour words of the section names; a later match wins.
template <class T>
void apply_colour_words(T& node, std::string_view name) {
  // The closing bracket is part of each word, so a colour counts only directly before a bracket. A
  // name without one keeps the colour the node already has.
  if (has(name, "Red]")) node.set_color(255, 0, 0, 255);
  if (has(name, "Green]")) node.set_color(0, 255, 0, 255);
  if (has(name, "Blue]")) node.set_color(0, 0, 255, 255);
  if (has(name, "White]")) node.set_color(255, 255, 255, 255);
}

// Shared by the fire and smoke sections. The fields are filled before setup, and only plain smoke
// gets the white colour; fire keeps the colour it was created with.
smoke* make_smoke(frame* parent, bool fire) {
  smoke* sm = nullptr;
  if (!create_smoke(parent, sm)) return nullptr;
  sm->rise = 5;
  sm->start_size = 1;
  sm->growth = 0.5f;
  sm->interval = 0.1f;
  sm->is_fire = fire;
  if (!fire) sm->set_color(255, 255, 255);
  sm->setup("graphics\\smoke.dds");
  return sm;
}

// Shared by the steady and the blinking light, which differ only in the flag. The caller adds the
// name and position afterwards.
decal* make_light_decal(frame* parent, bool blinking) {
  decal* d = nullptr;
  if (!create_decal(parent, d)) return nullptr;
  d->width = d->height = 2;
  d->sway = false;
  d->light_decal = true;
  d->blinking = blinking;
  d->load("graphics\\light.dds");
  return d;
}

// The visual's strip again from its stored values, by its kind.
void rebuild_strip(scene& s, visual& v) {
  // The track test comes first, so a visual with both flags is built as a track. One with neither
  // is a patch or runway: it gets the same fixed 100 by 100 strip at heading 0 as when it was
  // created, and its direction comes from the node's own transform.
  if (v.is_track)
    s.build_track_strip(&v, v.name.c_str(), v.heading, v.width, v.length, v.turn, v.depth);
  else if (v.is_road)
    s.build_surface_strip(&v, v.name.c_str(), v.heading, v.width, v.length, v.turn);
  else
    s.build_surface_strip(&v, v.name.c_str(), 0, 100, 100, 0);
}

// The node a name creates, placed at p (rendered coordinates) under the objects group; null when
// the kind's factory fails.
frame* build_design_object(scene& s, scene_proxie& w, design_kind kind, const std::string& name, vec3 p) {
  frame* parent = s.objects;
  const float water = rendered_water_level(w);
  // A null node passes straight through, so a factory result can be handed in unchecked. p is
  // captured by reference: a case that corrects p.y before the call places the node at the
  // corrected height.
  auto placed = [&](frame* f, bool named) {
    if (!f) return f;
    f->set_position(p.x, p.y, p.z);
    if (named) f->set_name(name.c_str());
    return f;
  };
  switch (kind) {
    case design_kind::fire:
    case design_kind::smoke:
      return placed(make_smoke(parent, kind == design_kind::fire), true);
    case design_kind::blink:
      return placed(make_light_decal(parent, true), true);
    case design_kind::light_decal: {
      decal* d = make_light_decal(parent, false);
      // The colour words go on after the texture is loaded and before the section name is stored.
      if (d) apply_colour_words(*d, name);
      return placed(d, true);
    }
    case design_kind::beam: {
      mesh* m = nullptr;
      if (create_mesh(parent, m) != gfx::ok) return nullptr;
      m->load("graphics\\beam.x");
      m->set_light_modes(true, true);
      m->set_spin(0, 1, 0, 1);
      m->hide_by_day = true;
      return placed(m, false);
    }
    case design_kind::light_array: {
      array* a = nullptr;
      if (!create_array(parent, a)) return nullptr;
      a->set_count(64);
      a->width = a->height = 2;
      a->field_radius = 100;
      a->sway = false;
      a->light_array = true;
      a->load("graphics\\light.dds");
      return placed(a, true);
    }
    case design_kind::light: {
      light* l = nullptr;
      if (create_light(parent, l) != gfx::ok) return nullptr;
      // Placed by hand instead of through the helper because the light hangs 50 units above the
      // point found.
      l->set_position(p.x, p.y + 50, p.z);
      l->set_name(name.c_str());
      return l;
    }
    case design_kind::path: {
      array* a = nullptr;
      if (!create_array(parent, a)) return nullptr;
      a->width = a->height = 1;
      a->light_array = true;
      a->sway = false;
      a->full_count = true;
      a->load("graphics\\light.dds");
      apply_colour_words(*a, name);
      if (has(name, "Strobe]")) a->strobe = true;
      if (has(name, "VASI]")) a->vasi = true;
      placed(a, true);
      // The line runs a quarter turn from the camera's heading: heading 0 gives 1.5707963 radians.
      // The array is placed first, so that it already stands at the view centre when it is laid
      // out.
      s.lay_array_on_line(a, look_heading(w) + half_pi, 1, 20);
      return a;
    }
    case design_kind::ground_weapon: {
      ground_weapon* g = nullptr;
      if (!create_ground_weapon(parent, g)) return nullptr;
      // Loading comes before placing because the height below needs the model's box. With the
      // ground at 12, the water at 15 and box_min.y at -2, the node goes to 17 and its lowest
      // point to 15.
      g->load(name);
      // Its base rests on the ground or on the water.
      p.y = std::max(p.y, water) - g->box_min.y;
      return placed(g, false);
    }
    case design_kind::blinker: {
      blinker* b = nullptr;
      if (!create_blinker(parent, b)) return nullptr;
      b->load(name, 1, 1, 1);
      // Unlike the ground weapon, no box offset is taken off: the node's origin itself sits on the
      // ground or the water, whichever is higher.
      p.y = std::max(p.y, water);
      return placed(b, false);
    }
    case design_kind::array: {
      array* a = nullptr;
      if (!create_array(parent, a)) return nullptr;
      // The words in the name switch off defaults, and they do so before the array is loaded or
      // laid out.
      if (has(name, "fixed")) a->sway = false;
      if (has(name, "water")) a->drop_under_water = false;
      a->width = a->height = 10;
      placed(a, false);
      // Two layouts share this kind. A "line" name is loaded and then laid along a line across the
      // view; the others get a count of 64 and a field radius of 100 before loading.
      if (has(name, "line")) {
        a->full_count = true;
        a->load(name);
        s.lay_array_on_line(a, look_heading(w) + half_pi, 10, 200);
      } else {
        a->set_count(64);
        a->field_radius = 100;
        a->load(name);
      }
      return a;
    }
    case design_kind::decal: {
      decal* d = nullptr;
      if (!create_decal(parent, d)) return nullptr;
      d->width = d->height = 10;
      if (has(name, "fixed")) d->sway = false;
      d->load(name);
      return placed(d, false);
    }
    case design_kind::patch:
    case design_kind::runway: {
      visual* v = nullptr;
      if (create_visual(parent, v) != gfx::ok) return nullptr;
      // The mark is what tells a runway from a patch, since both are built as the same surface
      // strip.
      v->spare_flags[kind == design_kind::runway ? scene::runway_mark : scene::patch_mark] = true;
      if (kind == design_kind::runway) v->scale(5, 5, 0.2f);
      placed(v, false);
      s.build_surface_strip(v, name.c_str(), 0, 100, 100, 0);
      // The strip is built at heading 0 and the node is turned instead, by -1.5707963 when the
      // camera's heading is 0. Draping comes last, because the ground under the strip depends on
      // its position, scale and rotation.
      v->rotate_parent_axes(-half_pi - look_heading(w), 0, 0);
      v->drape_on_terrain();
      return v;
    }
    case design_kind::road: {
      visual* v = nullptr;
      if (create_visual(parent, v) != gfx::ok) return nullptr;
      v->spare_flags[scene::road_mark] = true;
      placed(v, false);
      // A road takes its direction as the strip's own heading, 10 wide and 120 long, and the node
      // is not rotated. rebuild_strip relies on such strip values when a road is cloned.
      s.build_surface_strip(v, name.c_str(), look_heading(w) + half_pi, 10, 120, 0);
      return v;
    }
    case design_kind::track: {
      visual* v = nullptr;
      if (create_visual(parent, v) != gfx::ok) return nullptr;
      placed(v, false);
      // Same layout as a road, with one more value, the depth, set to 1.
      s.build_track_strip(v, name.c_str(), look_heading(w) + half_pi, 10, 120, 0, 1);
      return v;
    }
    case design_kind::group: {
      hierarchy* h = nullptr;
      if (create_hierarchy(parent, h) != gfx::ok) return nullptr;
      // Set before loading, as clone_node also does, so that the flag is in place when the
      // children are read.
      if (has(name, "fixed")) h->place_on_ground = false;
      h->load(name);
      placed(h, false);
      // Must follow the placing: the ground under each child depends on where the group stands.
      h->place_children_on_ground();
      return h;
    }
    case design_kind::anim: {
      SHierarchy* h = nullptr;
      if (create_SHierarchy(parent, h) != gfx::ok) return nullptr;
      h->load(name);
      h->animated = true;
      // A random starting point keeps several copies of one animation from moving in step. The
      // length is read after loading.
      h->anim_time = h->anim_length * random_fraction();
      placed(h, false);
      if (has(name, "robo")) s.attach_robot(h);
      return h;
    }
    case design_kind::floater: {
      floater* f = nullptr;
      if (!create_floater(parent, f)) return nullptr;
      mesh* m = nullptr;
      // The floater is a parent node and the model is its first child, the layout clone_node reads
      // back. If the mesh cannot be created, the floater is still returned, without a model.
      if (create_mesh(f, m) == gfx::ok) m->load(name);
      f->set_name(name.c_str());
      // The height is the water level whatever the ground is. The box and radius are computed
      // after the model and position are set.
      f->set_position(p.x, water, p.z);
      f->compute_box();
      f->compute_radius();
      return f;
    }
    case design_kind::model: {
      mesh* m = nullptr;
      if (create_mesh(parent, m) != gfx::ok) return nullptr;
      m->load(name);
      placed(m, false);
      // Words in the name give a model its special behaviour, applied once the mesh is loaded and
      // in place.
      s.apply_model_words(m, name);
      return m;
    }
    case design_kind::sound: {
      sound* e = nullptr;
      if (!create_sound(parent, e)) return nullptr;
      e->load(name);
      return placed(e, false);
    }
  }
  return nullptr;
}

}  // namespace

// Cleans the name, finds its kind, checks it and builds the node. The selection is cleared before
// the first test that can fail, so every null result leaves it empty.
frame* create_design_object(scene& s, scene_proxie& w, std::string name) {
  if (name.size() > 255) name.resize(255);
  // Lower-casing lets file names match the table in any case: "Hangar.X" becomes "hangar.x". Names
  // with brackets keep their case because the section rows contain capitals.
  if (name.find_first_of("[]") == std::string::npos)
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  w.clear_selection();
  const vec3 p = view_centre_point(s, w, w.objects_above_water);
  const design_row* row = design_row_of(name);
  if (!row || !s.objects) return nullptr;
  // A file name must stay inside the program folder (the refusal is logged there).
  const bool section = name.find_first_of("[]") != std::string::npos;
  if (!section && !g_file_util.name_allowed(name)) return nullptr;
  // A weapon name picks a folder under "weapons": it must not reach outside.
  if (row->kind == design_kind::ground_weapon &&
      !weapon::single_component(ground_weapon::weapon_name_of(name), weapon::name_limit)) {
    g_app.log_message("Object %.120s is not created: its weapon is not a folder of its own", name.c_str());
    return nullptr;
  }
  frame* node = build_design_object(s, w, row->kind, name, p);
  if (!node) return nullptr;
  // The group's radius is brought up to date because the new child may reach beyond the old one.
  s.objects->compute_radius();
  w.add_to_selection(node);
  return node;
}

// ---------------------------------------------------------------- clone and delete

namespace {

// A copy of R (the node S stands for) on top of S; null for a kind that is not copied.
frame* clone_node(scene& s, frame& source, frame& r) {
  frame* parent = s.objects;
  // The transform comes from the source, not from r, which may be a child of it: the copy stands
  // directly under the objects group and has no wrapping frame of its own.
  auto on_source = [&](frame* n) {
    if (!n) return n;
    n->local = source.local;
    n->update_world();
    return n;
  };
  switch (r.type) {
    case frame::type_smoke: {
      auto& from = static_cast<smoke&>(r);
      smoke* sm = nullptr;
      if (!create_smoke(parent, sm)) return nullptr;
      // The settings are copied before setup, the same order as when smoke is first made.
      sm->rise = from.rise;
      sm->start_size = from.start_size;
      sm->growth = from.growth;
      sm->interval = from.interval;
      sm->is_fire = from.is_fire;
      sm->red = from.red;
      sm->green = from.green;
      sm->blue = from.blue;
      sm->setup("graphics\\smoke.dds");
      sm->set_name(from.name.c_str());
      return on_source(sm);
    }
    case frame::type_light: {
      auto& from = static_cast<light&>(r);
      light* l = nullptr;
      if (create_light(parent, l) != gfx::ok) return nullptr;
      // The whole light description is copied at once; on_source then puts the node at the
      // source's transform.
      l->device_light = from.device_light;
      l->set_name(from.name.c_str());
      return on_source(l);
    }
    case frame::type_visual: {
      auto& from = static_cast<visual&>(r);
      visual* v = nullptr;
      if (create_visual(parent, v) != gfx::ok) return nullptr;
      for (int i = 0; i < 3; ++i) v->spare_flags[i] = from.spare_flags[i];
      on_source(v);
      // rebuild_strip chooses the builder and its arguments from these fields, so all of them, and
      // the name, must be set before it runs. Draping follows once the strip exists at its final
      // transform.
      v->heading = from.heading;
      v->width = from.width;
      v->length = from.length;
      v->turn = from.turn;
      v->depth = from.depth;
      v->is_road = from.is_road;
      v->is_track = from.is_track;
      v->set_name(from.name.c_str());
      rebuild_strip(s, *v);
      v->drape_on_terrain();
      return v;
    }
    case frame::type_hierarchy: {
      auto& from = static_cast<hierarchy&>(r);
      hierarchy* h = nullptr;
      if (create_hierarchy(parent, h) != gfx::ok) return nullptr;
      h->place_on_ground = from.place_on_ground;
      h->load(from.name);
      return on_source(h);
    }
    case frame::type_skinned_mesh: {
      auto& from = static_cast<CSkinnedMesh&>(r);
      CSkinnedMesh* k = nullptr;
      if (create_CSkinnedMesh(parent, k) != gfx::ok) return nullptr;
      k->load(from.name);
      k->animated = true;
      // The copy starts at its own random point, so it does not move in step with its source.
      k->anim_position = k->anim_length_ticks * random_fraction();
      return on_source(k);
    }
    case frame::type_blinker: {
      blinker* b = nullptr;
      if (!create_blinker(parent, b)) return nullptr;
      b->load(r.name, 1, 1, 1);
      on_source(b);
      b->compute_box();
      b->compute_radius();
      return b;
    }
    case frame::type_floater: {
      // The first child is taken as the hull. A floater without children gives an empty copy
      // rather than a failure.
      frame* hull = r.child_count > 0 ? r.children[0] : nullptr;
      floater* f = nullptr;
      if (!create_floater(parent, f)) return nullptr;
      mesh* m = nullptr;
      if (hull && create_mesh(f, m) == gfx::ok) {
        m->load(hull->name);
        // The hull keeps its own offset inside the floater, while on_source gives the floater the
        // source's transform.
        m->local = hull->local;
        f->set_name(hull->name.c_str());
      }
      on_source(f);
      f->compute_box();
      f->compute_radius();
      return f;
    }
    case frame::type_mesh: {
      mesh* m = nullptr;
      if (create_mesh(parent, m) != gfx::ok) return nullptr;
      m->load(r.name);
      // From the world transform of S: a mesh under a group lands where it is seen.
      m->local = source.world;
      m->update_world();
      // These behaviours are derived again from the name, not copied from the source's fields. A
      // change made to the source itself does not reach its copy.
      if (has(r.name, "windsock")) m->wobble = true;
      if (has(r.name, "windvane")) m->heading_drift = true;
      if (has(r.name, "surface")) m->drape_on_terrain();
      if (has(r.name, "spinner")) m->set_spin(0, 0, 1, 1);
      return m;
    }
    case frame::type_array: {
      auto& from = static_cast<array&>(r);
      array* a = nullptr;
      // The copy goes beside its source under the same parent; the objects group is used only when
      // the source has none.
      if (!create_array(from.parent ? from.parent : parent, a)) return nullptr;
      // Only the position is taken over, converted into the space of the copy's parent. A rotation
      // of the source is not carried across.
      const vec3 at = from.get_position();
      if (a->parent) {
        vec3 local = at;
        a->parent->world_to_local(local);
        a->set_position(local.x, local.y, local.z);
      }
      a->set_count(static_cast<float>(from.count));
      a->width = from.width;
      a->height = from.height;
      a->field_radius = from.field_radius;
      a->material = from.material;
      a->has_night_texture = from.has_night_texture;
      a->sway = from.sway;
      a->light_array = from.light_array;
      a->drop_under_water = from.drop_under_water;
      a->strobe = from.strobe;
      a->vasi = from.vasi;
      a->full_count = from.full_count;
      // A light array's name is a section name, not a file, so its texture is loaded by its fixed
      // path. Setting the name after the load gives the copy the source's name, whatever the load
      // stored.
      a->load(from.light_array ? std::string("graphics\\light.dds") : from.name);
      a->set_name(from.name.c_str());
      // An array on a line is laid out again from its three stored arguments.
      if (from.along_line) s.lay_array_on_line(a, from.layout.x, from.layout.y, from.layout.z);
      return a;
    }
    case frame::type_decal: {
      auto& from = static_cast<decal&>(r);
      decal* d = nullptr;
      if (!create_decal(parent, d)) return nullptr;
      d->width = from.width;
      d->height = from.height;
      d->material = from.material;
      d->has_night_texture = from.has_night_texture;
      d->sway = from.sway;
      d->light_decal = from.light_decal;
      // A copied "[Blink]" light does not blink.
      d->load(from.light_decal ? std::string("graphics\\light.dds") : from.name);
      d->set_name(from.name.c_str());
      // As for arrays, only the position is carried over, here into the space of the objects
      // group.
      const vec3 at = from.get_position();
      vec3 local = at;
      parent->world_to_local(local);
      d->set_position(local.x, local.y, local.z);
      return d;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// Walks the selection by index and swaps each source for its copy. The count is taken once, before
// the first swap. Where clone_node returns null, the source keeps its place.
void clone_selection(scene& s, scene_proxie& w) {
  if (w.design_tool == 0 || !s.objects) return;
  const int n = w.selected_count();
  for (int i = 0; i < n; ++i) {
    frame* source = w.selected_objects[i];
    if (!source) continue;
    // Plain frames only wrap what they show, so the walk goes down through first children to the
    // real node. For frame, frame, mesh, r is the mesh while source stays the outer frame, whose
    // transform the copy takes.
    frame* r = source;
    while (r->type == frame::type_frame && r->child_count > 0 && r->children[0]) r = r->children[0];
    if (frame* copy = clone_node(s, *source, *r)) w.replace_in_selection(source, copy);
  }
  s.objects->compute_radius();
}

void delete_selection(scene& s, scene_proxie& w) {
  if (w.design_tool == 0) return;
  // Deleting a node empties its entry: work from a copy of the list.
  std::vector<frame*> nodes;
  for (int i = 0, n = w.selected_count(); i < n; ++i) nodes.push_back(w.selected_objects[i]);
  // A node under another selected node goes with it: delete only the outermost ones.
  for (frame* node : nodes) {
    // Its entry was emptied when an earlier deletion took it along, so skipping it here prevents a
    // second delete.
    if (!w.is_selected(node)) continue;
    // The instances go first, while the node they are found by still exists. The node then leaves
    // the selection before it is deleted, so the list does not keep a dangling pointer.
    s.delete_instance_of_frame(node);
    w.selected_objects.remove(node);
    delete_frame(node);
  }
  w.clear_selection();
}

// ---------------------------------------------------------------- the other windows' helpers

void copy_view_position(scene& s, scene_proxie& w) {
  // Uses the camera's water setting, not the one for creating objects, so the copied point can
  // differ from where a new object would appear.
  const vec3 p = view_centre_point(s, w, w.camera_above_water);
  float east = 0, north = 0;
  w.world_to_geo(east, north, p.x, p.z);
  char text[96];
  std::snprintf(text, sizeof text, "%f   %f", static_cast<double>(east), static_cast<double>(north));
  // The clipboard gets the two bare numbers. The buffer is filled again for the status line, so
  // this call has to come first.
  g_file_util.copy_to_clipboard(text);
  std::snprintf(text, sizeof text, "Position ( %8.6f, %8.6f ) copied to clipboard", static_cast<double>(east),
                static_cast<double>(north));
  w.status_text = text;
}

// The mapping is created after both texture sets are loaded, and the level of detail is refreshed
// last.
void reload_terrain_textures(scene& s) {
  s.terrain.load_textures();
  s.terrain.load_dense_textures();
  s.terrain.create_texture_mapping();
  s.terrain.update_level_of_detail();
}

// The slots hold references to the scene and the proxy, so both must outlive every use of them.
// Until the procedures below are registered, send_selection_changed finds no window to notify.
void link_design_tools(scene& s, scene_proxie& w) {
  mouse_receivers::design_slots& d = w.mouse_targets.design;
  d.select_object_at = [&s, &w](int x, int y) { select_object_at(s, w, x, y); };
  d.select_objects_in_window = [&s, &w] { select_objects_in_window(s, w); };
  d.edit_selected_by_drag = [&s, &w](int x, int y, int px, int py) { edit_selected_by_drag(s, w, x, y, px, py); };
  mouse_receivers::docking_slots& k = w.mouse_targets.docking;
  k.pick_object_at = [&s, &w](int x, int y) { pick_object_at(s, w, x, y); };
  k.move_selected_objects = [&s, &w](int x, int y, int px, int py) { move_selected_objects(s, w, x, y, px, py); };
  g_gui.procs.object_design = object_design_window_proc;
  g_gui.procs.scenery_files = scenery_files_window_proc;
  g_gui.procs.objects_management = objects_management_window_proc;
  g_gui.procs.texture_design = texture_design_window_proc;
  g_gui.procs.vegetation_design = vegetation_design_window_proc;
}
