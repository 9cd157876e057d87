/*
 * Swaps the globals the sonar code reads for a small world owned by the test, and swaps them back
 * in remove(). The installed callbacks capture this and look at the members when called, so a
 * vehicle made or dropped later shows up at once, and the object must stay in place until
 * remove(). Animals hang in objects_, which exists only between the two calls.
 */
#include "support/sonar_fixture.h"

#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"

void sonar_world::install() {
  scene_proxie& w = g_scene_proxie;
  saved_.save();
  saved_child_ = std::make_unique<naval_sonar>(g_naval_sonar_child);
  saved_root_ = std::make_unique<naval_sonar>(g_naval_sonar_root);
  g_naval_sonar_child = naval_sonar{};
  g_naval_sonar_root = naval_sonar{};
  saved_terrain_ = w.terrain_query;
  saved_water_ = w.water_query;
  saved_vehicles_ = w.vehicle_table;
  saved_fog_sea_ = w.fog_sea;

  camera_ = std::make_unique<camera>();
  anchors_ = std::make_unique<frame>();
  objects_ = std::make_unique<frame>();
  g_nav_scene = {};
  g_nav_scene.main_camera = [this] { return camera_.get(); };
  g_nav_scene.current_vehicle = [this] { return vehicle_.get(); };
  g_nav_scene.groups = [this] {
    nav_groups g;
    g.anchors = anchors_.get();
    g.objects = objects_.get();
    return g;
  };
  w.now_ms = 1000;
  w.origin_x = w.origin_y = w.origin_z = 0;
  w.camera_look_heading = nullptr;
  // Degrees are 111120 m, the origin at 0 east, 0 north.
  w.geo_to_world_query = nullptr;
  w.grid_to_geo_query = nullptr;
  w.terrain_query = [this](float, float) { return bottom_; };
  w.water_query = [](float, float) { return 0.0f; };
  // Rebuilds table_ on each call, so a span from an earlier call is stale after the next one.
  w.vehicle_table = [this] {
    table_.clear();
    if (vehicle_) table_.push_back(vehicle_.get());
    for (auto& v : others_) table_.push_back(v.get());
    return std::span<vehicle* const>(table_);
  };
}

void sonar_world::remove() {
  scene_proxie& w = g_scene_proxie;
  g_naval_sonar_child = *saved_child_;
  g_naval_sonar_root = *saved_root_;
  w.terrain_query = saved_terrain_;
  w.water_query = saved_water_;
  w.vehicle_table = saved_vehicles_;
  w.fog_sea = saved_fog_sea_;
  others_.clear();
  vehicle_.reset();
  anchors_.reset();
  objects_.reset();
  camera_.reset();
  saved_.restore();
  relink_program_scene();
}

vehicle& sonar_world::make_current_vehicle() {
  // Replaces any earlier current vehicle, so references to that one end here.
  vehicle_ = std::make_unique<vehicle>();
  give_frames(*vehicle_);
  return *vehicle_;
}

void sonar_world::drop_current_vehicle() { vehicle_.reset(); }

frame& sonar_world::add_animal(const vec3& at, float radius) {
  auto* a = new frame;
  a->type = frame::type_animal;
  a->owned = true;
  objects_->attach(a);
  a->set_position(at.x, at.y, at.z);
  a->radius = radius;
  return *a;
}

vehicle& sonar_world::add_other_vehicle(float x, float z, float hull) {
  others_.push_back(std::make_unique<vehicle>());
  vehicle& v = *others_.back();
  owned_mass_frame(v).set_position(x, hull, z);
  // The body answers rays by its own x, z and height, not by the mass frame's position: with hull
  // -8, a ray straight down from y = 0 gets distance -(0 + 8) = -8.
  auto* body = new hit_below(x, z, hull);
  body->owned = true;
  v.mass_frame->attach(body);
  v.body_frame = body;
  return v;
}
