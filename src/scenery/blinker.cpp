/*
 * Carries a navigation light's rhythm and colour onto a child decal. load reads the definition and
 * builds the tree from it: an optional model, on a floater when its name asks for one, and the
 * light. After that frame_move advances phase_time and phase, and render turns the current phase,
 * the night flag and the camera's bearing into the light's state just before the children are
 * drawn. The defaults in def keep phase a valid index even when no definition was loaded.
 */
#include "scenery/blinker.h"

#include <cmath>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "effects/effect_node.h"
#include "effects/floater.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "scenery/decal.h"
#include "world/scene_proxie.h"

namespace {

constexpr const char* light_texture = "graphics\\light.dds";

}  // namespace

blinker::blinker() {
  type = type_blinker;
  set_name("blink");
  // The time starts somewhere in 0 to 3 s while phase stays 0, so blinkers made together are out
  // of step. With phase ends 1 and 4, a start at 2.5 moves to phase 1 on the first enabled step.
  phase_time = 3 * static_cast<float>(rand15()) / static_cast<float>(random15::max_value);
}

blinker::~blinker() { frame::release_children(); }

decal* blinker::add_light(frame& parent, float width, float height, const vec3& at) {
  decal* d = nullptr;
  if (!create_decal(&parent, d)) return nullptr;
  // The size must be set before load, which builds the quad and the bounds from it.
  d->width = width;
  d->height = height;
  d->sway = false;
  d->light_decal = true;
  d->load(light_texture);
  d->set_position(at.x, at.y, at.z);
  return d;
}

bool blinker::load(const std::string& path, float sx, float sy, float sz) {
  set_name(path.c_str());
  if (!load_blink_definition(path, {sx, sy, sz}, def)) return false;
  if (def.has_model) {
    std::string file, name = def.model_name + ".x";
    g_file_util.resolve_resource(file, name);
    const vec3 &scale = def.model_scale, &at = def.model_position;
    auto place_model = [&](mesh& m) {
      m.load(file);
      m.set_scale(scale.x, scale.y, scale.z);
      m.set_position(at.x, at.y, at.z);
    };
    // The name was lower-cased on reading, so the search holds for any spelling. Model and light
    // both hang on the floater and so move with it.
    if (def.model_name.find("float") != std::string::npos) {
      floating = true;
      floater* f = nullptr;
      if (create_floater(this, f)) {
        f->rest_depth = scale.y;
        if (create_mesh(f, model) == gfx::ok) place_model(*model);
        light = add_light(*f, def.light_size.x, def.light_size.y, def.light_position);
        f->compute_box();
      }
    } else {
      create_mesh(this, model);
      light = add_light(*this, def.light_size.x, def.light_size.y, def.light_position);
      if (model) place_model(*model);
      // Drawn after the model, so that the glow lies over it.
      if (light) move_child_to_back(light);
    }
  } else {
    light = add_light(*this, 2, 2, {0, 0, 0});
  }
  compute_radius();
  compute_box();
  return true;
}

void blinker::frame_move() {
  if (enabled) {
    phase_time += g_scene_proxie.frame_seconds.load(std::memory_order_relaxed);
    // At most one phase a step.
    if (phase_time > def.phase_end[static_cast<std::size_t>(phase)]) ++phase;
    // Subtracting the cycle length instead of zeroing the time keeps the remainder, so the rhythm
    // does not drift. With ends 1 and 4, a time of 4.02 in phase 1 gives phase 0 at 0.02 s.
    if (phase >= def.phase_count) {
      phase = 0;
      phase_time -= def.phase_end[static_cast<std::size_t>(def.phase_count - 1)];
    }
  }
  frame::frame_move();
  frame* first = child_count > 0 ? children[0] : nullptr;
  if (floating && first) radius = first->get_local_y() + first->radius;
  if (first) first->show_box = show_box;
}

void blinker::colour_for_camera() {
  const scene_proxie& w = g_scene_proxie;
  if (!light || def.sector_count <= 0 || !w.camera_world) return;
  const vec3 eye = w.camera_world->position(), at = light->get_position();
  // With x before z the bearing is 0 along +z and pi/2 along +x. atan2 gives negative angles for
  // the other half: a camera due -x gives -pi/2, which becomes 3 pi/2, inside the range sector_at
  // takes.
  camera_bearing = std::atan2(eye.x - at.x, eye.z - at.z);
  if (camera_bearing < 0) camera_bearing += 2 * pi;
  const int i = def.sector_at(camera_bearing);
  if (i < 0) return;
  const auto k = static_cast<std::size_t>(i);
  light->set_color(def.sector_red[k], def.sector_green[k], def.sector_blue[k], 255);
}

void blinker::render() {
  if (!light) {
    frame::render();
    return;
  }
  colour_for_camera();
  // The flag is lowered for this drawing only. It is raised again below because the decal's own
  // frame_move and hit_ray do their work only while it is set.
  light->enabled = lit() && g_scene_proxie.night;
  frame::render();
  light->enabled = true;
}

bool create_blinker(frame* parent, blinker*& out) { return create_owned_node(parent, out); }

frame* make_waypoint_mark(frame& group) {
  blinker* b = nullptr;
  if (!create_blinker(&group, b)) return nullptr;
  b->load("common\\blink_wpt.def", 1, 1, 1);
  return b;
}
