/*
 * Frames the vehicle dialogs and carries out what they ask for: filtering by class, taking over an
 * added vehicle, removing one, towing, describing a vehicle's state and putting one into a
 * situation. Most of it works on the global g_scene, where scene_vehicle turns an index into a
 * vehicle or null. An added vehicle must already be last in the scene when take_added_vehicle
 * places it, moves the camera to it and announces it. add_to_situation changes only the situation
 * record it is given, not the scene.
 */
#include "dialogs/vehicle_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "scene/scene.h"
#include "scene_graph/graph_world.h"
#include "vehicle/element.h"
#include "vehicle/physics_world.h"
#include "vehicle/script.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace vehicle_windows {

namespace {

constexpr int default_vehicle_picture = 552;
constexpr int check_sound = 5;
constexpr int broadcast = 99;
// The boat bounds: 36, 200, 400 and 2000 feet in metres.
constexpr float small_boat = 10.9728f, large_boat = 60.96f, small_ship = 121.92f, large_ship = 609.6f;
constexpr int index_boat = 11, index_sub = 12, index_land = 10, index_last_aircraft = 9;
// Under this height above the surface an added vehicle is set down, not started flying.
constexpr float flight_start_height = 10;
constexpr float gravity = 9.81f;
// 250 m, and the same in degrees of latitude.
constexpr float situation_clearance = 250, clearance_degrees = 0.00224982f, metres_per_degree = 111120;

// The position is in the fourth row of the matrix, as in Direct3D's row vector convention.
vec3 translation(const mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// The count is clamped to the array's size before it serves as the bound. An entry inside the
// range can still be null, so callers test the result.
vehicle* scene_vehicle(int i) {
  const scene& s = g_scene;
  if (i < 0 || i >= std::clamp(s.vehicle_count, 0, scene::max_vehicles)) return nullptr;
  return s.vehicles[static_cast<std::size_t>(i)];
}

}  // namespace

void frame_window(gui_window& w, float x1, float y1, float x2, float y2, const char* title) {
  w.clear();
  w.open = true;
  w.slots.fill(nullptr);
  w.set_frame(x1, y1, x2, y2, style_dialog);
  w.set_title(title);
  const draw_2d& d = g_draw_2d;
  // The largest scale, never above 1, that keeps the window within 98% of the screen both ways. A
  // width of 2.4 on a screen reaching from -1 to 1 gives 1.96 / 2.4 = 0.817.
  const float s = std::min({1.0f, 0.98f * 2 * d.screen_scale_x / (x2 - x1), 0.98f * 2 * d.screen_scale_y / (y2 - y1)});
  if (s < 1) {
    w.set_scale(s, s);
    // Brings the scaled window's middle to the screen's: x from -1.0 to 1.4 has its middle at 0.2,
    // so at scale 0.817 it moves by -0.163.
    w.set_position(-0.5f * (x1 + x2) * s, -0.5f * (y1 + y2) * s);
  }
}

bool class_keeps(int line, int index_type, float size) {
  const bool boat = index_type == index_boat;
  switch (line) {
    case 0: return true;
    case 1: return boat && size >= 0 && size <= small_boat;
    case 2: return boat && size >= small_boat && size <= large_boat;
    case 3: return boat && size >= large_boat && size <= small_ship;
    case 4: return boat && size >= small_ship && size <= large_ship;
    case 5: return index_type == index_sub;
    case 6: return index_type >= 0 && index_type <= index_last_aircraft;
    case 7: return index_type == index_land;
    default: return false;
  }
}

// Without a graph world the height counts as 0, so the vehicle is set down. At 50 m it starts in
// flight unless it is a surface type; at 8 m it is set down in either case.
void place_added_vehicle(vehicle& v) {
  const camera& c = g_scene.main_camera;
  const float above = g_graph_world ? g_graph_world->camera_height_above_surface : 0;
  const bool set_down = v.is_surface_type() || above < flight_start_height;
  // The camera's place in the world: its own position is relative to the vehicle it sits in.
  const vec3 at = translation(c.world);
  // The place goes into the mass frame first, because set_position below is given only angles and
  // the flying flag.
  if (v.mass_frame) v.mass_frame->set_position(at.x, at.y, at.z);
  if (g_physics_world) v.set_position(c.get_heading(), 0, 0, !set_down, *g_physics_world);
}

void take_added_vehicle() {
  scene& s = g_scene;
  // With no vehicles the index is -1 and the result null, so nothing happens.
  vehicle* v = scene_vehicle(s.vehicle_count - 1);
  if (!v) return;
  place_added_vehicle(*v);
  v->auto_pilot = 0;
  v->clear_control_state();
  // The camera leaves the vehicle it sits in: otherwise it would stay there.
  s.detach_camera(false);
  s.attach_camera_to_vehicle(v->vehicle_index, 0);
  if (g_scene_proxie.send_game_message) g_scene_proxie.send_game_message(net::vehicle_added, broadcast);
}

void remove_announced(int index) {
  if (!scene_vehicle(index)) return;
  // Encoded before the removal, while the index still denotes this vehicle.
  net::encode_vehicle_removed(index, g_net_session.buffer(net::vehicle_removed));
  if (g_scene_proxie.send_game_message) g_scene_proxie.send_game_message(net::vehicle_removed, broadcast);
  g_scene.remove_vehicle(index);
}

// first_format goes to snprintf with the name as its only argument, so it must hold exactly one %s
// and no other conversion.
std::string state_text(const vehicle& v, const char* first_format) {
  char line[160];
  std::string text;
  std::snprintf(line, sizeof line, first_format, v.name);
  text += line;
  const float fuel = std::isfinite(v.fuel_fraction) ? std::clamp(v.fuel_fraction, 0.0f, 10.0f) : 0.0f;
  // Rounds up, so that a last trace of fuel shows 1% and not 0%. The small subtraction keeps float
  // noise from adding a step: 50.00001 still shows 50, while 50.1 shows 51.
  std::snprintf(line, sizeof line, "Fuel left = %d%%\n", static_cast<int>(std::ceil(100 * fuel - 1e-4f)));
  text += line;
  if (v.replay_mode) {
    text += "Vehicle is in REPLAY mode:\n";
    std::snprintf(line, sizeof line, "Replay File = %.79s\n", v.replay_file);
    text += line;
  }
  if (v.script_record && v.script_record->command_count > 0) {
    text += "Vehicle is in SCRIPT mode:\n";
    std::snprintf(line, sizeof line, "Script File = %.39s\n", v.script_record->name);
    text += line;
  }
  if (v.auto_pilot) text += "Vehicle is in Auto Pilot mode\n";
  return text;
}

// tow_me decides the roles: true runs the current vehicle's cable to the other's hook, false the
// reverse. A missing cable or hook is reported only through the result, without a box.
tow_outcome link_tow(gui_window& owner, int selected, bool tow_me) {
  scene& s = g_scene;
  gui_window& root = owner.parent ? *owner.parent : g_gui;
  vehicle* current = s.current_vehicle;
  if (!current) {
    if (tow_me) root.message_box(&owner, "Selection Error", "Select your vehicle first", 1, 0, "");
    return tow_outcome::no_current;
  }
  vehicle* other = scene_vehicle(selected);
  if (!other || other == current) {
    root.message_box(&owner, "Selection Error", "Select the other vehicle from the right side", 1, 0, "");
    return tow_outcome::same_or_none;
  }
  vehicle& cable_vehicle = tow_me ? *current : *other;
  vehicle& hook_vehicle = tow_me ? *other : *current;
  if (!cable_vehicle.tow_element || !cable_vehicle.hook_element || !hook_vehicle.hook_element)
    return tow_outcome::no_cable_or_hook;
  // Earlier links of both are released before the new one is set up, or the release would undo it.
  // In either role the current vehicle lets go first.
  if (tow_me) {
    cable_vehicle.release_cable(false);
    hook_vehicle.release_hook();
  } else {
    hook_vehicle.release_hook();
    cable_vehicle.release_cable(false);
  }
  cable_vehicle.towing = hook_vehicle.towing = 1;
  element& cable = *cable_vehicle.tow_element;
  element& hook = *hook_vehicle.hook_element;
  const float d = length(translation(hook.world) - translation(cable.world));
  // The weight of the lighter vehicle sets the cable's strength: masses of 1000 and 5000 give 9810
  // for maximum force and stiffness, and 981 for damping.
  const float w = gravity * std::min(cable_vehicle.mass, hook_vehicle.mass);
  cable.attached_element = &hook;
  cable.attached_frame = nullptr;
  cable.cable_pay_out = false;
  cable.cable_rigid = false;
  cable.cable_max_force = w;
  // The present distance becomes the rest length, so the cable begins neither slack nor stretched.
  cable.cable_rest_length = d;
  cable.cable_stiffness = w;
  cable.cable_damping = 0.1f * w;
  g_scene_proxie.status_text = "Cable attached, press C to release";
  g_scene_proxie.play_scene_sound(check_sound, 0);
  return tow_outcome::linked;
}

void release_all_tows() {
  const scene& s = g_scene;
  for (int i = 0; i < std::clamp(s.vehicle_count, 0, scene::max_vehicles); ++i)
    if (vehicle* v = s.vehicles[static_cast<std::size_t>(i)]) {
      v->release_cable(true);
      v->release_hook();
    }
}

// One less than the array size leaves room for the terminating zero.
bool index_name_usable(const std::string& name) {
  return vehicle_files::check_name(name, scene_proxie::index_name_size - 1) == vehicle_files::name_check::ok;
}

void show_vehicle_picture(gui_rect& picture, const std::string& name) {
  picture.picture.reset();
  const std::string path = "vehicles\\" + name + "\\vehicle.jpg";
  // An unusable name skips the file load altogether and gets the default picture, as does a failed
  // load.
  if (!index_name_usable(name) || !g_draw_2d.reload_texture(path.c_str(), picture.picture))
    g_draw_2d.load_resource_texture(default_vehicle_picture, picture.picture, 0);
  picture.set_text(name.c_str());
}

bool add_to_situation(situation& s, const char* name) {
  const int count = std::clamp(s.vehicle_count, 0, situation::max_vehicles);
  if (count >= situation::max_vehicles || !name || !index_name_usable(name)) return false;
  const float e = s.map_point.x;
  float n = s.map_point.y;
  // A scan that found a vehicle too near starts again from the first with the point moved south;
  // 24 vehicles clear after at most 24 steps past each, so the bound never cuts a good search.
  for (int k = 0, steps = 0; k < count && steps < 64 * situation::max_vehicles;) {
    const float de = s.vehicle_east[k] - e, dn = s.vehicle_north[k] - n;
    if (std::sqrt(de * de + dn * dn) * metres_per_degree < situation_clearance) {
      // Moves the point about 250 m south. The scan restarts because the new place may now be too
      // near a vehicle already passed.
      n -= clearance_degrees;
      k = 0;
      ++steps;
    } else {
      ++k;
    }
  }
  // The shifted point is stored, so the next vehicle added starts its search from there.
  s.map_point.y = n;
  std::snprintf(s.vehicle_name[count], sizeof s.vehicle_name[count], "%s", name);
  s.vehicle_east[count] = e;
  s.vehicle_north[count] = n;
  // The selection counts from 1: with two vehicles present the new one fills entry 2 and is
  // selected as 3.
  s.selected_vehicle = count + 1;
  s.vehicle_count = count + 1;
  s.refresh_lists = true;
  return true;
}

}  // namespace vehicle_windows
