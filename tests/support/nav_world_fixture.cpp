/*
 * Saves the world values that navigation tests change, sets up a plain world with a free camera,
 * and puts the values back. SetUp saves after the base fixture's setup and before its own changes;
 * TearDown undoes this in reverse, ending with the base. The values live in globals, so a field
 * left out of save() or restore() would leak into later tests.
 */
#include "support/nav_world_fixture.h"

#include <algorithm>

#include "support/scene_fixture.h"

void nav_world_values::save() {
  const scene_proxie& w = g_scene_proxie;
  scene = g_nav_scene;
  route_count = w.route_count;
  // The whole capacity is copied, not just route_count entries, so points beyond the count come
  // back too.
  std::copy_n(w.route_east, scene_proxie::route_capacity, east);
  std::copy_n(w.route_north, scene_proxie::route_capacity, north);
  std::copy_n(w.route_alt, scene_proxie::route_capacity, alt);
  now_ms = w.now_ms;
  sim_rate = w.sim_rate;
  origin_x = w.origin_x;
  origin_y = w.origin_y;
  origin_z = w.origin_z;
  time_of_day = w.time_of_day;
  date_value = w.date_value;
  navaid_count = w.navaid_count;
  // Only the pointers are kept here, not the headings they point to: a test that writes through
  // them changes values that restore() does not put back.
  camera_heading = w.camera_heading;
  camera_look_heading = w.camera_look_heading;
  send_game_message = w.send_game_message;
  add_waypoint = w.add_waypoint;
  remove_last_waypoint = w.remove_last_waypoint;
  update_waypoint_marks = w.update_waypoint_marks;
  load_route_from_vehicle = w.load_route_from_vehicle;
  reverse_route = w.reverse_route;
  clear_all_tracks = w.clear_all_tracks;
  geo_to_world_query = w.geo_to_world_query;
  grid_to_geo_query = w.grid_to_geo_query;
  scene_sounds = w.scene_sounds;
  watch = g_draw_2d.watch;
}

void nav_world_values::restore() const {
  scene_proxie& w = g_scene_proxie;
  g_nav_scene = scene;
  w.route_count = route_count;
  std::copy_n(east, scene_proxie::route_capacity, w.route_east);
  std::copy_n(north, scene_proxie::route_capacity, w.route_north);
  std::copy_n(alt, scene_proxie::route_capacity, w.route_alt);
  w.now_ms = now_ms;
  w.sim_rate = sim_rate;
  w.origin_x = origin_x;
  w.origin_y = origin_y;
  w.origin_z = origin_z;
  w.time_of_day = time_of_day;
  w.date_value = date_value;
  w.navaid_count = navaid_count;
  w.camera_heading = camera_heading;
  w.camera_look_heading = camera_look_heading;
  w.send_game_message = send_game_message;
  w.add_waypoint = add_waypoint;
  w.remove_last_waypoint = remove_last_waypoint;
  w.update_waypoint_marks = update_waypoint_marks;
  w.load_route_from_vehicle = load_route_from_vehicle;
  w.reverse_route = reverse_route;
  w.clear_all_tracks = clear_all_tracks;
  w.geo_to_world_query = geo_to_world_query;
  w.grid_to_geo_query = grid_to_geo_query;
  w.scene_sounds = scene_sounds;
  g_draw_2d.watch = watch;
}

void nav_world_test::SetUp() {
  record_app_test::SetUp();
  saved_.save();
  scene_proxie& w = g_scene_proxie;
  camera_ = std::make_unique<camera>();
  // Emptied first, so that no link of the program's scene remains beside the test's camera.
  g_nav_scene = {};
  // The function holds `this`, so it must not outlive the fixture; restore() replaces it in
  // TearDown.
  g_nav_scene.main_camera = [this] { return camera_.get(); };
  w.route_count = 0;
  w.now_ms = 1000;
  w.origin_x = w.origin_y = w.origin_z = 0;
  // Degrees are 111120 m, the origin at 0 east, 0 north.
  w.geo_to_world_query = nullptr;
  w.grid_to_geo_query = nullptr;
}

void nav_world_test::TearDown() {
  camera_.reset();
  saved_.restore();
  // Runs after restore(), so the links it makes stand over the saved ones.
  relink_program_scene();
  record_app_test::TearDown();
}
