// The ejected pilot and its parachute, the vehicle's own parachute, and the ejection toggle with
// its camera hand-over.
#include "vehicle/crew/ejector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/sound_manager.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/crew/crew.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr float high_speed = 50;     // m/s: above it the canopy is held at 50 / airspeed
constexpr float open_rate = 0.25f;   // of the full area a second: open in 4 s
constexpr float collapsed = 0.1f;    // m2 left of the canopy on the ground
constexpr float eject_speed = 25;    // m/s up the seat
constexpr int chute_sound = 7, chuter_sound = 8;

bool model_exists(std::string& path) { return g_file_util.file_exists(path, ".xx"); }

// The shared pilots folder, or the vehicle's own when it has one.
std::string pilot_model_path(std::string_view name) {
  std::string path = "pilots\\" + std::string(name) + "\\pilot.x";
  g_file_util.redirect_to_vehicle_folder(path);
  return path;
}

}  // namespace

// ---------------------------------------------------------------- the node

ejector::ejector() { type = type_ejector; }

// The qualified name makes plain that this class's version runs; the base destructor could no
// longer reach it.
ejector::~ejector() { ejector::release_children(); }

void ejector::delete_tree() {
  delete root;  // the canopy goes with it
  root = nullptr;
  canopy = nullptr;
}

void ejector::release_children() {
  // The node leaves its parent before its contents go. The figure is released with the other
  // children, so only its pointer is cleared, and a second call finds nothing left to delete.
  detach();
  frame::release_children();
  figure = nullptr;
  delete_tree();
}

bool ejector::find_animation_sets() {
  static constexpr wanted_set wanted[] = {
      {"stand", ejector_set::stand}, {"left", ejector_set::left}, {"stop", ejector_set::stop}};
  // The leading colons pick the free function; without them the member would be named instead.
  // Pairs not found stay at zero.
  return ::find_animation_sets(figure, wanted, static_cast<int>(std::size(wanted)), anim_sets);
}

bool ejector::launch(const std::string& pilot_name, const mat4& world_matrix, const vec3& start_velocity) {
  // The node joins the group before anything can fail, and a missing figure or element tree is not
  // an error: launch still returns true and frame_move tests for each part.
  g_scene_proxie.add_to_effects(this);
  set_name(pilot_name.c_str());
  radius = 10;

  const std::string_view figure_name(pilot_name);
  if (vehicle_files::name_usable(figure_name, vehicle::name_size - 1, "ejecting pilot name", "eject")) {
    const std::string path = pilot_model_path(figure_name);
    // The search takes its path by reference, so it gets a copy and the log below can name the
    // path first asked for.
    std::string found = path;
    CSkinnedMesh* m = nullptr;
    if (model_exists(found) && create_CSkinnedMesh(this, m) == gfx::ok && m) {
      if (m->load(found) == gfx::ok) {
        figure = m;
        if (find_animation_sets()) {
          figure->select_animation_set(static_cast<int>(anim_sets[ejector_set::stand][0]));
          anim_time = 0;
        }
      } else {
        // The figure pointer is set only after a good load, so it never refers to the node dropped
        // here.
        delete_frame(m);
      }
    }
    if (!figure) g_app.log_message("Failed to load %s", path.c_str());
  }

  // A repeated launch must not leak the earlier tree.
  delete_tree();
  root = new (std::nothrow) element;
  if (root) {
    root->kind = element_kind::body;
    std::snprintf(root->name, sizeof root->name, "%.*s", static_cast<int>(pilot_name.size()), pilot_name.data());
    root->mass = root->i_xx = root->i_yy = root->i_zz = mass;
    // Four corners 10 m apart, 1 m below the origin, and a tip 5 m above it form a pyramid of
    // contact points, broad enough at the base to come to rest upright.
    const vec3 points[] = {{-5, -1, 5}, {5, -1, 5}, {-5, -1, -5}, {5, -1, -5}, {0, 5, 0}};
    for (const vec3& p : points) root->add_point(p.x, p.y, p.z, element_kind::point, "point");
    root->set_contact_springs(mass, 0.2f, false);
    // The drag acts 8 m above the origin, so it pulls on the tree from overhead. The area starts
    // at 0.1 and frame_move opens it.
    canopy = root->add_point(0, 8, 0, element_kind::drag, "canopy");
    if (canopy) {
      canopy->wing_sur = 0.1f;
      canopy->wing_cd0 = 1;
    }
  }

  local = world_matrix;
  update_world();
  if (root) {
    root->local = world_matrix;
    root->velocity = start_velocity;
    // Seeded here because frame_move tests the airspeed before the first step has worked one out.
    root->airspeed = length(start_velocity);
    root->update_world();
  }
  return true;
}

void ejector::frame_move() {
  const float dt = g_scene_proxie.frame_seconds;
  if (root && canopy) {
    if (!landed) {
      // The area is set, not merely limited: at 100 m/s it is 0.5 m2, even if the canopy had
      // opened further. Opening goes on from that small area once the speed drops.
      if (root->airspeed > high_speed) {
        canopy->wing_sur = high_speed / root->airspeed;
      } else {
        // With 35 m2 this adds 8.75 m2 a second.
        canopy->wing_sur = std::min(canopy_area, canopy->wing_sur + open_rate * canopy_area * dt);
        // The figure's time follows the open share of the canopy, held below the end of the set.
        anim_time = std::min(0.99f, canopy->wing_sur / canopy_area) * anim_sets[ejector_set::stand][1];
        if (figure) figure->set_time(anim_time);
      }
      // These flags come from an earlier step, since the tree is stepped further down.
      if (root->on_ground || root->in_water) {
        if (figure) figure->select_animation_set(static_cast<int>(anim_sets[ejector_set::stop][0]));
        anim_time = 0;
        landed = true;
      }
    } else {
      const float landing = anim_sets[ejector_set::stop][1];
      // Without a stop set the period is zero, so the test fails at once and the landing is
      // finished on the frame after touchdown.
      if (anim_time < landing - 0.01f) {
        if (figure) figure->set_time(anim_time);
        // The landing takes one second whatever the set's length.
        anim_time += dt * landing;
        // The full area folds away in a second, in time with the landing animation.
        canopy->wing_sur = std::max(collapsed, canopy->wing_sur - canopy_area * dt);
      } else {
        finished = true;
      }
    }
    if (physics_world* w = g_physics_world; w && !w->paused()) {
      root->step(*w);
      // The root runs no air law of its own: the canopy's airspeed stands for the pilot's.
      root->airspeed = canopy->airspeed;
    }
    // The element tree does the flying and the node copies its place, before the children move
    // below.
    local = root->local;
    update_world();
  }
  frame::frame_move();
}

// ---------------------------------------------------------------- the vehicle's side

void vehicle::delete_ejector() {
  if (!ejector) return;
  // No camera target outlives its node.
  if (g_scene_proxie.forget_camera_target) g_scene_proxie.forget_camera_target(ejector);
  delete_frame(ejector);
}

void vehicle::eject_pilot() {
  // The call is a toggle: without an ejected pilot it throws one out, with one it brings him back.
  if (!ejector) {
    auto* e = new (std::nothrow) ::ejector;
    // The seat's place and direction come from the view frame, so there is no ejection without it;
    // deleting a null pointer is harmless.
    if (!e || !view_frame) {
      delete e;
      return;
    }
    e->owned = true;
    ejector = e;
    // The pilot keeps the vehicle's motion and gains 25 m/s along the view frame's up axis, which
    // points down in inverted flight.
    const vec3 start = velocity + view_frame->world.up() * eject_speed;
    // The length is bounded because a full name buffer may lack its terminating zero.
    e->launch(std::string(eject_name, strnlen(eject_name, sizeof eject_name)), view_frame->world, start);
    if (user_controlled) {
      if (g_scene_proxie.ejection_camera) g_scene_proxie.ejection_camera(*this, e);
      g_scene_proxie.status_text = "Ejected Safely";
      g_sound_manager.restart_sound(sounds[chute_sound]);
    }
    return;
  }
  if (user_controlled) {
    // The camera is handed back before the node it follows is deleted below.
    if (g_scene_proxie.ejection_camera) g_scene_proxie.ejection_camera(*this, nullptr);
    g_scene_proxie.status_text = "Landed Safely";
    g_sound_manager.restart_sound(sounds[chuter_sound]);
  }
  delete_ejector();
}

void vehicle::deploy_parachute() {
  if (parachute_deployed) {
    // Without a scale of its own the parachute follows the vehicle's size: 12 gives 1.2, and sizes
    // below 1 count as 1 and give 0.1.
    const float a = parachute_scale != 0 ? parachute_scale : 0.1f * std::max(1.0f, size);
    // A second deployment replaces the model instead of hanging another beside it.
    delete_frame(parachute_model);
    if (const auto own = folder_path("chute.x"); body_frame) {
      std::string path = own.value_or("");
      if (path.empty() || !model_exists(path)) path = "common\\chute.x";
      SHierarchy* m = nullptr;
      if (create_SHierarchy(body_frame, m) == gfx::ok && m) {
        if (m->load(path) == gfx::ok) {
          parachute_model = m;
          m->scale(a, a, a);
          m->set_position(hook_x, hook_y, hook_z);
          m->set_time(0.01f);
        } else {
          g_app.log_message("Failed to load %s", path.c_str());
          delete_frame(m);
        }
      }
    }
    parachute_pos = 0.01f;
    // An existing chute element is kept, so deploying twice does not double the drag.
    if (root_element && !main_chute) {
      main_chute = root_element->add_point(hook_x, hook_y, hook_z, element_kind::drag, "main_chute");
      if (main_chute) {
        main_chute->wing_cd0 = 1;
        // The area grows with the square of the scale: 1.2 gives 43.2 m2.
        main_chute->wing_sur = 30 * a * a;
        main_chute->generated = true;
        main_chute->update_world();
      }
    }
    return;
  }
  delete_frame(parachute_model);
  if (element* chute = main_chute) {
    // References to the element are dropped while it still exists, and only then is it deleted.
    forget_element(chute);
    main_chute = nullptr;
    delete_element(chute);
  }
  parachute_pos = 0.01f;
}
