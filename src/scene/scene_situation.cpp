// Situations and the live scene: the scene written as a situation file with its picture, a
// situation record made into the running world, and the resume at the end of start-up.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/sound_manager.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "gui/draw_2d.h"
#include "navigation/gps_unit.h"
#include "net/net_session.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "scene/scene.h"
#include "scene/scene_messages.h"
#include "scene_graph/frame.h"
#include "vehicle/control/vehicle_key_actions.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"
#include "world/situation.h"
#include "world/situation_text.h"

namespace {

using situation_text::line;

constexpr int mooring_points = 14;
constexpr float precipitation_scale = 1024;  // a record's precipitation levels run to 1024

// A level written as an integer; one that is no number or out of range is 0.
int truncated(float v) { return std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<int>(v) : 0; }

float precipitation(const rain* layer) { return layer ? layer->get_intensity() : 0.0f; }

// Writes a program path whole; false for a name that may not be written (logged by the
// resolver) or a failed write, with the reason in `why` (the system's words for a failed write).
bool write_file(const std::string& path, const std::string& data, std::string& why) {
  const auto native = g_file_util.resolve_for_writing(path);
  if (!native) {
    why = "the name is not allowed";
    return false;
  }
  if (platform::write_whole_file(*native, data)) return true;
  why = platform::last_write_error();
  return false;
}

// A picture written beside a situation that has none; an existing picture is never replaced.
bool copy_picture_if_missing(const std::string& target, const std::string& bytes) {
  const auto native = g_file_util.resolve_for_writing(target);
  if (!native || platform::path_exists(*native)) return false;
  const std::string part = *native + ".part";
  if (!platform::write_whole_file(part, bytes)) return false;
  if (platform::move_file_no_replace(part, *native)) return true;
  platform::remove_file(part);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- writing

std::string scene::situation_text(const char* description, std::string* refused) const {
  const scene_proxie& w = g_scene_proxie;
  std::string out;
  // Names as written (cut to their fields); the first the reader could not take back is noted.
  auto name = [refused](const std::string& text) {
    std::string cut = text.substr(0, situation::name_size - 1);
    if (refused && refused->empty() && !situation_text::name_reads_back(cut)) *refused = cut;
    return cut;
  };
  situation_text::header(out);
  const std::string scenery = name(w.scenery_loaded ? w.scenery_name : unindexed_scenery);
  if (!scenery.empty()) line(out, "%s\t[scenery_name]", scenery.c_str());

  line(out, "%8.6f\t[camera_east]", w.camera_east);
  line(out, "%8.6f\t[camera_north]", w.camera_north);
  line(out, "%4.2f\t[camera_alt]", main_camera.get_y() + w.origin_y);
  if (current_vehicle && main_camera.is_attached()) {
    // The reader puts this place back into the vehicle's view frame, under which the cockpit
    // camera sits at the origin: in the cockpit it is the camera's place in the view frame's
    // parent (written as the camera's own local place, the eye came back inside the hull).
    vec3 eye = main_camera.local.position();
    if (const frame* view = current_vehicle->view_frame; view && main_camera.parent == view)
      eye = (main_camera.local * view->local).position();
    line(out, "%4.2f\t%4.2f\t%4.2f\t[camera_pos]", eye.x, eye.y, eye.z);
    line(out, "%d\t[camera_upright]", g_app.camera_upright ? 1 : 0);
  } else if (current_vehicle) {
    line(out, "%f\t[chase_dist]", main_camera.chase_distance);
  }
  line(out, "%4.2f\t[camera_beta]", main_camera.look_heading);
  line(out, "%4.2f\t[camera_alfa]", main_camera.look_pitch);
  out += "\r\n";

  line(out, "%4.2f\t[time_of_day]", w.time_of_day);
  line(out, "%4.2f\t[time_offset]", w.date_value);
  line(out, "%d\t[daylight_saving]", w.daylight_saving);
  line(out, "%4.2f\t[fog_alt]", w.fog_alt);
  line(out, "%4.2f\t[cloud_base]", w.cloud_base);
  // Before the sky has its clouds there is no cover to keep: the line is left out.
  if (sky.clouds) line(out, "%4.2f\t[low_clouds]", sky.clouds->get_cover());
  line(out, "%4.2f\t[fog_air]", w.fog_air);
  line(out, "%4.2f\t[wind_beta]", w.wind_beta.load());
  line(out, "%4.2f\t[wind_speed]", w.wind_speed.load());
  line(out, "%4.2f\t[sea_r]", static_cast<float>(w.sea_color[0]) / 255.0f);
  line(out, "%4.2f\t[sea_g]", static_cast<float>(w.sea_color[1]) / 255.0f);
  line(out, "%4.2f\t[sea_b]", static_cast<float>(w.sea_color[2]) / 255.0f);
  line(out, "%4.2f\t[fog_sea]", w.fog_sea);
  line(out, "%4.2f\t[wave_height]", terrain.wave_height);
  line(out, "%4.2f\t[k_bump]", terrain.bump);
  line(out, "%4.2f\t[k_swell]", terrain.swelling);
  line(out, "%4.2f\t[tide_alt]", w.tide_alt);
  line(out, "%4.2f\t[tide_amp]", w.tide_amp);
  line(out, "%4.2f\t[rain]", precipitation(sky.drop_layer));
  line(out, "%4.2f\t[hail]", precipitation(sky.hail_layer));
  line(out, "%4.2f\t[snow]", precipitation(sky.snow_layer));
  line(out, "%d\t[thunder]", sky.thunder);
  if (objects)
    for (int i = 0; i < std::min<int>(objects->child_count, static_cast<int>(objects->children.size())); ++i) {
      const frame* node = objects->children[static_cast<std::size_t>(i)];
      if (node && node->type == frame::type_animal) line(out, "%s\t[animal]", name(node->name).c_str());
    }

  // The vehicles, and what the vehicle module keeps of each beyond the record.
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  std::vector<vehicle_saved_state> states(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const vehicle* v = vehicles[static_cast<std::size_t>(i)];
    if (!v) continue;
    vehicle_saved_state& st = states[static_cast<std::size_t>(i)];
    if (g_vehicle_operations.saved_state) g_vehicle_operations.saved_state(*v, st);
    const frame* root = v->mass_frame ? v->mass_frame : v->body_frame;
    float east = 0, north = 0, altitude = 0, heading = 0, speed = 0;
    if (root) {
      w.world_to_geo(east, north, root->get_x(), root->get_z());
      altitude = root->get_y() + w.origin_y;
      heading = root->get_heading();
      // The reader gives this back as the velocity along the heading: the speed the vehicle moves
      // with over the ground (a shown speed through the air or the water would launch a parked
      // vehicle in the wind or a current).
      speed = dot(v->velocity, root->get_forward());
      if (!std::isfinite(speed)) speed = 0;
    }
    line(out, "%s\t[vehicle_name]", name(std::string(v->name, strnlen(v->name, sizeof v->name))).c_str());
    line(out, "%8.6f\t[vehicle_east]", east);
    line(out, "%8.6f\t[vehicle_north]", north);
    line(out, "%4.2f\t[vehicle_alt]", altitude);
    line(out, "%4.2f\t[vehicle_beta]", heading);
    line(out, "%4.2f\t[vehicle_speed]", speed);
    line(out, "%4.2f\t[vehicle_rpm]", v->throttle);
    line(out, "%4.2f\t[vehicle_fuel]", st.fuel);
    line(out, "%4.2f\t[vehicle_reefb]", st.main_sail_reef);
    line(out, "%4.2f\t[vehicle_reefs]", st.jib_reef);
    line(out, "%4.2f\t[vehicle_apspeed]", st.autopilot_speed);
    line(out, "%4.2f\t[vehicle_apheading]", st.autopilot_heading);
    if (v == current_vehicle) line(out, "%d\t[vehicle_own]", 1);
    // The reader keeps 64 waypoints of a vehicle.
    const std::size_t waypoints = std::min<std::size_t>(st.route.size(), 64);
    for (std::size_t k = 0; k < waypoints; ++k)
      line(out, "%8.6f\t%8.6f\t%8.6f\t[vehicle_waypoint]", st.route[k].x, st.route[k].y, st.route[k].z);
    if (st.next_waypoint != 0) line(out, "%d\t[vehicle_next_waypoint]", st.next_waypoint);
    if (st.broken) line(out, "%d\t[vehicle_is_broken]", truncated(st.sink_level));
    if (st.dock_word != 0) {
      line(out, "%d\t[vehicle_dock_flags]", st.dock_word);
      for (const vehicle_saved_state::mooring& m : st.moorings)
        if (m.index >= 0 && m.index < mooring_points)
          line(out, "%d\t%4.2f\t%4.2f\t%4.2f\t[vehicle_docks_pos]", m.index, m.offset.x, m.offset.y, m.offset.z);
    }
    if (st.autopilot_on) line(out, "%d\t[vehicle_auto_flags]", st.autopilot_mode);
    // Always: an engine saved off and brakes saved off come back so.
    line(out, "%d\t[vehicle_other_flags]",
         (st.engine_running ? 1 : 0) | (st.light_master ? 2 : 0) | (st.cable_out ? 4 : 0) | (v->parking_brake ? 8 : 0));
    if (st.light_master) line(out, "%d\t[vehicle_light_flags]", 1 | (st.light_bits & 62));
    if (!st.script.empty()) {
      line(out, "%s\t[vehicle_script]", name(st.script).c_str());
      line(out, "%d\t[vehicle_script_pos]", st.script_pos);
    } else if (st.replay.size() >= situation::name_size) {
      // Cut to the field it would name another file.
      g_app.log_message("The replay %.200s is longer than the situation file's %d characters; it is not kept",
                        st.replay.c_str(), situation::name_size - 1);
    } else if (!st.replay.empty()) {
      line(out, "%s\t[vehicle_replay]", name(st.replay).c_str());
      line(out, "%d\t[vehicle_replay_pos]", st.replay_pos);
    }
    out += "\r\n";
  }

  // Tow links: the towing vehicle, then every vehicle whose hook its cable holds.
  for (int m = 0; m < count; ++m) {
    const element* held = states[static_cast<std::size_t>(m)].cable_holds;
    if (!vehicles[static_cast<std::size_t>(m)] || !held) continue;
    line(out, "%d\t[tow_index]", m);
    for (int n = 0; n < count; ++n)
      if (vehicles[static_cast<std::size_t>(n)] && states[static_cast<std::size_t>(n)].hook == held)
        line(out, "%d\t[index_tow]", n);
    out += "\r\n";
  }

  situation_text::description(out, description, scenery);
  return out;
}

bool scene::write_situation(const std::string& path, const char* description, bool picture) {
  write_error.clear();
  if (g_app.in_menu || g_app.idle) return false;
  std::string refused;
  const std::string text = situation_text(description, &refused);
  if (!refused.empty()) {
    situation_text::log_unwritable_name(path, refused);
    write_error = "the name " + refused + " cannot be read back";
    return false;
  }
  if (!write_file(path, text, write_error)) {
    g_app.log_message("Situation %s could not be written: %s", path.c_str(), write_error.c_str());
    // The automatic save has no window to say it in; a window's own save tells its user itself.
    if (path == last_position_file) g_app.report_unwritten(path, write_error + "; the position is not kept");
    return false;
  }
  if (!picture || !g_app.device) return true;

  int width = 0, height = 0;
  if (g_app.main_window) platform::client_size(g_app.main_window, width, height);
  if (width <= 0 || height <= 0) {
    width = g_app.present_params.back_buffer_width;
    height = g_app.present_params.back_buffer_height;
  }
  gfx::texture_ptr shot;
  render_snapshot(shot, width / 2, height / 2, false);
  if (!shot) return true;  // the snapshot logged why
  std::vector<std::uint8_t> encoded;
  const std::string picture_file = situation_text::picture_path(path);
  if (gfx::encode_texture(*shot, gfx::image_file::jpg, encoded) != gfx::ok) {
    g_app.log_message("Picture %s could not be made", picture_file.c_str());
    return true;
  }
  shot.reset();
  const std::string bytes(encoded.begin(), encoded.end());
  if (std::string why; !write_file(picture_file, bytes, why)) {
    g_app.log_message("Picture %s could not be written: %s", picture_file.c_str(), why.c_str());
    g_app.report_unwritten(picture_file, why + "; the picture is not kept");
  }
  // The situation applied last gets this picture when it has none of its own.
  const std::string& last = g_scene_proxie.situation_name;
  if (!last.empty()) copy_picture_if_missing(situation_text::picture_path(last), bytes);
  return true;
}

// ---------------------------------------------------------------- applying

void scene::apply_situation(const char* path) { apply_situation(path, g_situation); }

void scene::apply_situation(const char* path, situation& record) {
  scene_proxie& w = g_scene_proxie;
  const auto set = [](float v) { return situation::is_set(v); };

  g_sound_manager.stop_music();
  clear(true);
  reset_frame_lists(true);
  gps_unit::position_jumped();
  if (path) {
    w.situation_name = path;
    if (!record.read(path)) {
      g_app.log_message("Situation %s cannot be read; the scene stays empty", path);
      return;
    }
  }
  unindexed_scenery.assign(record.unindexed_scenery, strnlen(record.unindexed_scenery, situation::name_size - 1));

  // Camera: the altitude goes into the origin, so that the scenery load puts the camera there.
  if (set(record.camera_east)) w.camera_east = record.camera_east;
  if (set(record.camera_north)) w.camera_north = record.camera_north;
  if (set(record.camera_alt)) w.origin_y = record.camera_alt - main_camera.get_y();
  if (set(record.camera_alfa)) main_camera.look_pitch = mouse.view_pitch = mouse.start_pitch = record.camera_alfa;
  if (set(record.camera_beta))
    main_camera.look_heading = mouse.view_heading = mouse.start_heading = record.camera_beta;

  // Time.
  if (set(record.time_of_day)) w.time_of_day = record.time_of_day;
  if (set(record.time_offset)) w.date_value = record.time_offset;
  if (record.has_daylight_saving()) w.daylight_saving = record.daylight_saving;

  // Clouds and visibility.
  if (set(record.fog_alt)) w.fog_alt = record.fog_alt;
  if (set(record.cloud_base)) w.cloud_base = record.cloud_base;
  if (set(record.low_clouds) && sky.clouds) sky.clouds->set_cover(record.low_clouds);
  if (set(record.fog_air)) w.fog_air = record.fog_air;
  if (set(record.fog_sea)) w.fog_sea = record.fog_sea;

  // Sea colour; an older file's components are taken as they are, so they are kept to 0..255.
  const std::int32_t colour[3] = {record.sea_r, record.sea_g, record.sea_b};
  for (int i = 0; i < 3; ++i)
    if (situation::has_index(colour[i])) w.sea_color[i] = std::min(colour[i], 255);

  // Tide.
  if (set(record.water_level)) w.water_level = record.water_level;
  if (set(record.tide_alt)) w.tide_alt = record.tide_alt;
  if (set(record.tide_amp)) w.tide_amp = record.tide_amp;

  // Wind and current, each only with both of its values.
  if (set(record.wind_beta) && set(record.wind_speed)) w.set_wind(record.wind_speed, record.wind_beta);
  if (set(record.current_dir) && set(record.current_speed)) {
    w.current_x = record.current_speed * std::sin(record.current_dir);
    w.current_z = record.current_speed * std::cos(record.current_dir);
  }

  // Sea state: a given wave height sets the bump from the record's wind (1 without one).
  if (set(record.k_bump)) terrain.bump = record.k_bump;
  if (set(record.k_swell)) terrain.swelling = record.k_swell;
  if (set(record.wave_height)) {
    terrain.wave_height = record.wave_height;
    terrain.bump = set(record.wind_speed) ? std::clamp(record.wind_speed / 20.0f, 0.0f, 1.0f) : 1.0f;
    terrain.reset_waves(true);
  }

  // Precipitation.
  const std::int32_t levels[3] = {record.rain_level, record.hail_level, record.snow_level};
  rain* const layers[3] = {sky.drop_layer, sky.hail_layer, sky.snow_layer};
  for (int i = 0; i < 3; ++i)
    if (situation::has_index(levels[i]) && layers[i])
      layers[i]->set_intensity(static_cast<float>(levels[i]) / precipitation_scale);
  if (situation::has_index(record.thunder_level)) sky.thunder = record.thunder_level;
  sky.update_colors();

  // Scenery: by the camera when scanning or when the situation names none. The named one wins
  // over another of the same size there (a scenery made over its box comes first by name).
  const int area = g_app.use_scenery_scan || record.scenery_index == 0
                       ? w.find_scenery_area(w.camera_east, w.camera_north, record.scenery_index)
                       : record.scenery_index;
  load_scenery_by_index(area);

  g_draw_2d.begin_loading_screen();
  const int animals = std::clamp(record.animal_count, 0, situation::max_animals);
  for (int i = 0; i < animals; ++i) {
    const std::string name(record.animal_name[i], strnlen(record.animal_name[i], situation::name_size - 1));
    frame* animal = situation_ops.load_animal ? situation_ops.load_animal(name.c_str()) : nullptr;
    // This scene's own group: the world context's link names the program's scene.
    if (animal && objects) {
      objects->attach(animal);
    } else {
      delete_frame(animal);
      g_app.log_message("Animal %s could not be placed", name.c_str());
    }
  }
  apply_situation_vehicles(record);
  sky.random_weather();
  w.status_text.clear();
  // The other players get the new world; nothing leaves a session that is not connected.
  for (const int type : {net::position, net::weather, net::route, net::vehicle_list})
    scene_messages::send(*this, g_net_session, type, net_session::all_players);
  if (situation_ops.prepare_windows) situation_ops.prepare_windows();
  g_draw_2d.end_loading_screen();
  // The load held the loop: the world starts its real time when it is built.
  passes.restart(w.clock_source ? w.clock_source() : w.now_ms);
}

// ---------------------------------------------------------------- the situation's vehicles

namespace {

// A vehicle of the record put where the record says, with its state.
void place_vehicle(const situation& r, int i, vehicle& v, const scene::vehicle_module_links& links) {
  scene_proxie& w = g_scene_proxie;
  const auto k = static_cast<std::size_t>(i);
  float x = 0, z = 0;
  w.geo_to_world(r.vehicle_east[k], r.vehicle_north[k], x, z);
  const float y = r.vehicle_alt[k] - w.origin_y;
  frame* body = v.mass_frame;
  if (body) {
    body->set_position(x, y, z);
    body->set_orientation(r.vehicle_beta[k], 0, 0);
    // The attitude as the placed pose gives it: a restored script's first step runs before the
    // vehicle's first sampling, and a take-off or a turn takes its heading from here.
    v.heading = body->get_heading();
    v.pitch = v.bank = 0;
    v.altitude = r.vehicle_alt[k];
  }
  v.velocity = {0, 0, 0};
  v.sync_root_element();
  // A boat is put at the still water's level, in the waves' way until it rides up on them: the
  // water standing over its bow then is no wave it ran into.
  v.splash_held = 1;
  auto set_lights = [&](bool all) {
    if (links.set_lights) links.set_lights(v, all);
  };
  auto set_velocity = [&](const vec3& velocity) {
    v.velocity = velocity;
    if (v.root_element) v.root_element->update_world(&v.velocity);
  };
  const vec3 forward = body ? body->get_forward() : vec3{0, 0, 1};

  v.cockpit_light = w.night ? 1 : 0;
  set_lights(true);

  // Flying when more than 10 m above the ground or the water under it. What the record does not
  // give: a flying vehicle flies on at half power; one standing waits with its engine off and its
  // lever at stop (a boat's at the middle of its travel), and on land with its brakes on, or a
  // parked helicopter would lift off and a car roll away by themselves.
  float ground = 0;
  w.terrain_height(x, z, ground);
  const float water = w.water_level - w.origin_y;
  const float surface = std::max(ground, water);
  const bool flying = y - surface > 10;
  const bool on_land = !flying && ground >= water;
  const float stop = v.type == vehicle_type::boat ? 0.5f : 0.0f;
  v.engine_on = flying ? 1 : 0;
  v.throttle = v.throttle1 = v.throttle2 = flying ? 0.5f : stop;
  v.brake = 0;
  v.brakes_on = false;
  v.parking_brake = on_land ? 1 : 0;
  v.gear_down = flying ? 0 : 1;
  if (flying) {
    v.speed = v.forward_airspeed = v.ref_speed;
    set_velocity(forward * v.speed + vec3{w.wind_x, 0, w.wind_z});
  }

  if (r.vehicle_is_broken[k] != 0 && v.root_element)
    v.root_element->set_broken(true, static_cast<float>(r.vehicle_is_broken[k]));
  if (const int word = r.vehicle_dock_flags[k]; word != 0) {
    v.set_dock_flags(word);
    // A line the file placed lies where it was, on the ground or an object, whatever the line
    // found now (the objects' height maps are not drawn yet).
    const vec3 at = body ? body->get_position() : vec3{0, 0, 0};
    for (int m = 0; m < std::min(situation::max_docks, static_cast<int>(vehicle::mooring_points)); ++m) {
      element* cable = v.dock_cables[m];
      frame* marker = v.dock_markers[m];
      const vec3& offset = r.vehicle_docks_pos[k][static_cast<std::size_t>(m)];
      if (!cable || !marker || (offset.x == 0 && offset.y == 0 && offset.z == 0)) continue;
      const vec3 point = offset + at;
      marker->enabled = true;
      marker->set_position(point.x, point.y, point.z);
      marker->float_on_water = false;
      cable->cable_rest_length = cable->cable_length = length(point - cable->position);
    }
    v.main_sail = v.jib_sail = 0;
    if (g_vehicle_key_services.update_sails) g_vehicle_key_services.update_sails(v);
  }
  if (r.vehicle_speed[k] != 0) {
    // The file keeps the speed over the ground along the heading. A vehicle in flight moves with
    // the air: it flies through it along its heading and drifts with the wind, as it did when
    // saved (taken as its speed through the air, a following wind's part came back as airspeed
    // lost, a head wind's as airspeed gained).
    const float over_ground = r.vehicle_speed[k];
    if (flying) {
      const vec3 wind{w.wind_x, 0, w.wind_z};
      v.speed = v.forward_airspeed = over_ground - dot(wind, forward);
      set_velocity(forward * v.forward_airspeed + wind);
    } else {
      v.speed = over_ground;
      set_velocity(forward * over_ground);
    }
  }
  if (situation::is_set(r.vehicle_rpm[k])) v.throttle = v.throttle1 = v.throttle2 = r.vehicle_rpm[k];
  if (r.vehicle_fuel[k] != 0) v.refuel(r.vehicle_fuel[k]);
  if (r.vehicle_auto_flags[k] != 0) {
    v.ap_speed = r.vehicle_speed[k];
    v.ap_heading = r.vehicle_beta[k];
    v.ap_flags = r.vehicle_auto_flags[k];
    v.auto_pilot = 1;
    v.clear_control_state();
  }
  if (const int f = r.vehicle_other_flags[k]; situation::has_index(f)) {
    v.engine_on = f & 1 ? 1 : 0;
    v.cockpit_light = f & 2 ? 1 : 0;
    v.towing = f & 4 ? 1 : 0;
    v.parking_brake = f & 8 ? 1 : 0;
    set_lights(true);
  }
  if (const int f = r.vehicle_light_flags[k]; f != 0) {
    v.cockpit_light = f & 1 ? 1 : 0;
    // The group switches: 132 mesh lights, 131 light sources, 130 cabin, 129 running, 128 anchor.
    for (int bit = 1; bit <= 5; ++bit) v.light_on[133 - bit] = f & (1 << bit) ? 1 : 0;
    set_lights(false);
  }
  if (r.vehicle_reefb[k] != 0) v.main_sail = r.vehicle_reefb[k];
  if (r.vehicle_reefs[k] != 0) v.jib_sail = r.vehicle_reefs[k];
  if (r.vehicle_apspeed[k] != 0) v.ap_speed = r.vehicle_apspeed[k];
  if (r.vehicle_apheading[k] != 0) v.ap_heading = r.vehicle_apheading[k];

  v.wpt_count = std::clamp(r.waypoint_count[k], 0, std::min(vehicle::max_route, situation::max_waypoints));
  v.wpt_index = std::clamp(r.vehicle_next_waypoint[k], 0, v.wpt_count);
  for (int n = 0; n < v.wpt_count; ++n) {
    const vec3& p = r.vehicle_waypoint[k][n];
    v.wpt_east[n] = p.x;
    v.wpt_north[n] = p.y;
    v.wpt_alt[n] = p.z;
  }

  // A running script goes first, on from the command it had reached; else the replay it was
  // playing, from where it stood (a position past its records stands on the last).
  const std::string script_name(r.vehicle_script[k], strnlen(r.vehicle_script[k], situation::name_size - 1));
  const std::string replay(r.vehicle_replay[k], strnlen(r.vehicle_replay[k], situation::name_size - 1));
  if (!script_name.empty()) {
    script& sc = *v.script_record;
    sc.load(script_name);
    if (r.vehicle_script_pos[k] != 0) sc.fast_forward(v, r.vehicle_script_pos[k]);
  } else if (!replay.empty() && v.load_replay(replay)) {
    v.replay_index = std::clamp(r.vehicle_replay_pos[k], 0, std::max(v.replay_count - 1, 0));
  }
}

}  // namespace

void scene::apply_situation_vehicles(const situation& r) {
  // The record speaks of its own indices; a vehicle that failed to load has no slot, so every
  // later index is mapped to the slot its vehicle took (-1: skipped).
  std::array<int, situation::max_vehicles> slot_of;
  slot_of.fill(-1);
  const int listed = std::clamp(r.vehicle_count, 0, situation::max_vehicles);
  for (int i = 0; i < listed; ++i) {
    const std::string name(r.vehicle_name[i], strnlen(r.vehicle_name[i], situation::name_size - 1));
    g_scene_proxie.loading_message("Loading %.60s", name.c_str());
    if (!add_vehicle(name.c_str())) {
      g_app.log_message("Vehicle %.60s of the situation is skipped", name.c_str());
      continue;
    }
    const int slot = vehicle_count - 1;
    slot_of[static_cast<std::size_t>(i)] = slot;
    vehicle& v = *vehicles[static_cast<std::size_t>(slot)];
    place_vehicle(r, i, v, vehicle_links);
    if (i != r.own_index) continue;
    attach_camera_to_vehicle(slot, r.chase_view ? 1 : 0);
    if (r.chase_view) {
      if (situation::is_set(r.camera_alfa)) main_camera.look_pitch = mouse.view_pitch = mouse.start_pitch = r.camera_alfa;
      if (situation::is_set(r.camera_beta))
        main_camera.look_heading = mouse.view_heading = mouse.start_heading = r.camera_beta;
      if (situation::is_set(r.chase_dist)) main_camera.chase_distance = r.chase_dist;
    } else if (r.camera_upright >= 0) {
      if (v.view_frame) v.view_frame->set_position(r.camera_pos.x, r.camera_pos.y, r.camera_pos.z);
      g_app.camera_upright = main_camera.upright = r.camera_upright != 0;
    }
  }

  // Tows: a pair of zeros is no tow; an index outside the record ends the list; a pair naming a
  // skipped vehicle goes with it.
  for (const situation_tow& t : r.tows) {
    if (t.tow_index == 0 && t.index_tow == 0) continue;
    if (t.tow_index < 0 || t.tow_index >= r.vehicle_count || t.index_tow < 0 || t.index_tow >= r.vehicle_count ||
        t.tow_index >= listed || t.index_tow >= listed)
      break;
    const int a = slot_of[static_cast<std::size_t>(t.tow_index)], b = slot_of[static_cast<std::size_t>(t.index_tow)];
    if (a < 0 || b < 0 || a == b) continue;
    vehicle& tower = *vehicles[static_cast<std::size_t>(a)];
    vehicle& towed = *vehicles[static_cast<std::size_t>(b)];
    element* cable = tower.tow_element;
    element* hook = towed.hook_element;
    if (!cable || !hook) continue;
    cable->attached_element = hook;
    cable->attached_frame = nullptr;
    cable->cable_pay_out = false;
    cable->cable_rigid = false;
    cable->cable_rest_length = length(hook->position - cable->position);
    const float weight = std::min(tower.mass, towed.mass) * 9.81f;
    cable->cable_stiffness = cable->cable_max_force = weight;
    cable->cable_damping = 0.1f * weight;
    tower.towing = 1;
  }
}

// ---------------------------------------------------------------- start-up

void scene::resume_last_position() {
  scene_proxie& w = g_scene_proxie;
  // A last position that cannot be read, or that names no place, would leave the user in the
  // sea at 0 N 0 E (and be saved so again): the bundled situation stands in for it.
  const char* why = nullptr;
  if (!platform::path_exists(last_position_file))
    why = "";
  else if (platform::is_directory(last_position_file))
    why = "it is a folder";
  else if (!g_situation.read(last_position_file))
    why = "it cannot be read";
  else if (!situation::is_set(g_situation.camera_east) || !situation::is_set(g_situation.camera_north))
    why = "it gives no camera position";
  if (!why) {
    w.situation_name = last_position_file;
    apply_situation(nullptr);
  } else {
    if (*why)
      g_app.log_message("Situation %s is not resumed (%s); starting from %s", last_position_file, why,
                        bundled_situation_file);
    apply_situation(bundled_situation_file);
  }
  if (g_app.resume_realtime) {
    w.set_date_from_clock();
    if (w.fetch_web_weather) w.fetch_web_weather(w.camera_north, w.camera_east);
  }
}
