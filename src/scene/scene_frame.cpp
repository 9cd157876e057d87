// The scene's once-per-frame update and the small operations it shares with the keyboard
// commands: the effects sort, the chase-view toggle, clearing the objects, the free-camera
// instruments, the ambient sounds and the joystick axis mapping.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <locale>
#include <numbers>
#include <sstream>
#include <string>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "gui/gui.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr float half_turn = std::numbers::pi_v<float>;
constexpr std::int32_t auto_save_ms = 10000;
constexpr std::int32_t effects_sort_ms = 200;
constexpr float array_sort_key = 1000000;
constexpr float scan_step_degrees = 0.01f;
// What the status line says while the frames come too slowly for the world to keep real time.
constexpr const char* slow_frames_notice = "Slow frames: the simulation runs behind real time";

// The order of the axis functions in input_manager::axis_value.
enum axis : int {
  ailerons, elevator, engine, rudder_axis, engine_mixture, prop_pitch_axis, right_engine, left_engine,
  para_right_brake, para_left_brake, bow_thruster_axis, stern_thruster_axis, main_sail, jib_sail, wheel_brakes_axis,
  spoilers_axis, flaps_axis, weight_shift_axis, speed_bar_axis, jet_bucket, right_azipod, left_azipod
};

constexpr int type_hang_glider = 0;
constexpr int type_trike = 5;
constexpr int type_boat = 11;

float sign_of(float v) { return v < 0 ? -1.0f : 1.0f; }

float wrap(float a) {
  if (a > half_turn) a -= 2 * half_turn;
  if (a < -half_turn) a += 2 * half_turn;
  return a;
}

// A value that is not a finite number counts as none.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// The GUI, the panel or a vehicle control holds the mouse.
// A press a window, the panel or a control took, or a question waiting for its answer: the mouse
// steers nothing.
bool mouse_captured() {
  const scene_proxie& w = g_scene_proxie;
  return w.gui_has_mouse || w.panel_has_pick || w.control_picked || g_gui.waiting_question();
}

// The local time as the C locale's "%X" writes it.
std::string local_time_text() {
  const platform::civil_time t = g_scene_proxie.local_clock ? g_scene_proxie.local_clock() : platform::local_time();
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&tm, "%X");
  return out.str().substr(0, 120);
}

}  // namespace

// ---------------------------------------------------------------- the frame update

void scene::each_step(const std::function<void()>& step) {
  scene_proxie& w = g_scene_proxie;
  // A shift of the origin lies behind the first of the steps: the later ones derive motion from
  // positions again. (Kept for all of them, a slow frame's ten steps flew every wing of a vehicle
  // on the speeds it had before the shift for a second, and pulled the jet past its load limit.)
  // What steps after these finds the frame's flag as it was.
  const bool unchanged = w.origin_unchanged;
  const auto run = [&] {
    step();
    w.origin_unchanged = true;
  };
  // The catch-ups first, each at its own moment, then the frame's own step on the frame's clock.
  for (int k = 0; k < passes.catch_ups(); ++k) {
    const catch_up_clock clock(w, passes, k);
    run();
  }
  run();
  w.origin_unchanged = unchanged;
}

void scene::frame_move() {
  scene_proxie& w = g_scene_proxie;
  auto step = [this](const char* name) {
    if (on_frame_step) on_frame_step(name);
  };
  auto run = [](const std::function<void()>& f) {
    if (f) f();
  };

  if (g_app.in_menu) {
    if (g_app.hide_mouse) update_cursor();
    w.update_clock();
    passes.restart(w.now_ms);  // the menu's time is owed to nobody
    g_gui.update();
    poll_joysticks();
    g_speech.service();
    return;
  }

  // 1, 2. Cursor and mouse steering.
  if (g_app.hide_mouse) update_cursor();
  if (!mouse_captured() && (mouse.buttons & 1)) {
    if (current_vehicle) {
      if (!g_app.use_joystick && main_camera.viewport.width > 0 && main_camera.viewport.height > 0) {
        const float vw = static_cast<float>(main_camera.viewport.width);
        const float vh = static_cast<float>(main_camera.viewport.height);
        current_vehicle->stick_x = std::clamp(finite_or_zero(3 * mouse.drag_dx / vw), -1.0f, 1.0f);
        current_vehicle->stick_y = std::clamp(finite_or_zero(3 * mouse.drag_dy / vh), -1.0f, 1.0f);
      }
    } else {
      const bool designing = (w.design_tool & 0xFF) != 0 && w.selected_count() > 0;
      if (!platform::key_is_down(platform::vk::shift) && !designing)
        main_camera.rate_z = 10 * w.sim_rate * mouse.drag_dy * mouse.turn_gain_y;
    }
  }

  // 3, 4. Joysticks.
  poll_joysticks();
  if (current_vehicle && g_app.use_joystick) map_joystick_axes(*current_vehicle);

  // 5 - 7. Clock and vehicles.
  w.update_clock();
  terrain.bow_distance = 1000000;
  // A step may change the table (a vehicle removed): the count is read again each time.
  auto count = [this] { return std::clamp(vehicle_count, 0, max_vehicles); };
  if (g_app.paused) {
    passes.restart(w.now_ms);
    for (int i = 0; i < count() && g_vehicle_operations.bow_point; ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) g_vehicle_operations.bow_point(*v);
  } else {
    passes.plan(w.now_ms, w.frame_seconds.load());
    if (passes.notice_due(w.now_ms)) w.status_text = slow_frames_notice;
    each_step([&] {
      for (int i = 0; i < count(); ++i) {
        vehicle* v = vehicles[static_cast<std::size_t>(i)];
        if (!v) continue;
        w.stepping_vehicle = i;
        if (g_vehicle_operations.step) g_vehicle_operations.step(*v);
        w.stepping_vehicle = -1;
      }
      // What the vehicles' shots destroyed, before the next step or anything below changes the
      // scenery's lists.
      apply_hit_changes();
    });
  }
  apply_hit_changes();
  fill_vehicle_targets();

  // 8. Waves in the lee of land.
  damp_waves();

  // 9. Looking round the chased vehicle with the right button.
  if ((mouse.buttons & 2) && main_camera.is_chasing()) {
    main_camera.rate_x = 0.25f * w.sim_rate * mouse.drag_dx * mouse.turn_gain_x;
    if (platform::key_is_down(platform::vk::shift))
      main_camera.rate_z = 0.25f * w.sim_rate * mouse.drag_dy * mouse.turn_gain_y;
    else
      main_camera.rate_y = -0.25f * w.sim_rate * mouse.drag_dy * mouse.turn_gain_y;
  }

  // 10, 11. Camera placement and its geographic position.
  main_camera.update_placement(mouse.view_pitch, mouse.view_heading);
  terrain.world_to_geo(main_camera.get_x(), main_camera.get_z(), &w.camera_east, &w.camera_north);

  switch_views();
  scan_scenery();

  // 14. Land, sea, sky and the scenery objects; or the globe.
  if (g_app.below_high_alt) {
    run(frame_steps.terrain);
    run(frame_steps.sky);
    if (g_app.below_objects_alt && !g_app.paused) {
      // The scenery's weapons, floaters and effects keep real time with the vehicles.
      each_step([&] {
        for (frame* l : {anchors, transps, roads, runways, objects, effects}) {
          if (l) l->frame_move();
          // A scenery weapon's hit changes the tree only once the walk that found it is over.
          apply_hit_changes();
        }
      });
      sort_effects_by_distance();
    }
  } else {
    run(frame_steps.globe);
  }

  // The beam's last scenery hit is read in the step that made it; the scenery may go after.
  w.last_hit_node = nullptr;

  // 15 - 18.
  update_free_camera_instruments();
  g_gui.update();
  back_aboard_after_design();
  update_ambient_sounds();
  g_speech.service();
  run(frame_steps.net_session);

  // 19. The last position every ten seconds.
  if (g_app.auto_save) {
    if (!auto_save_started) {
      auto_save_started = true;
      last_auto_save_ms = w.now_ms;
    }
    if (static_cast<std::int64_t>(w.now_ms) - last_auto_save_ms > auto_save_ms) {
      step("save position");
      write_situation(last_position_file, nullptr, true);
      last_auto_save_ms = w.now_ms;
      w.status_text = "Auto Save " + local_time_text();
    }
  }
}

void scene::switch_views() {
  scene_proxie& w = g_scene_proxie;
  // An altitude that is not a number compares false: the globe without objects.
  const bool ground = w.high_alt > w.camera_altitude;
  const bool objects_view = w.max_objects_alt > w.camera_altitude;
  if (ground != g_app.below_high_alt) {
    g_app.below_high_alt = ground;
    g_app.view_reset_pending = true;
  }
  if (objects_view != g_app.below_objects_alt) {
    g_app.below_objects_alt = objects_view;
    if (objects_view) {
      update_object_instances(true);
    } else {
      w.clear_design_lists();
      for (frame* l : {anchors, transps, roads, runways})
        if (l) l->release_children();
      instance_frames.fill(nullptr);
    }
  }
}

void scene::scan_scenery() {
  scene_proxie& w = g_scene_proxie;
  auto step = [this](const char* name) {
    if (on_frame_step) on_frame_step(name);
  };
  if (g_app.use_scenery_scan) {
    if (!scan_started) {
      if (!std::isfinite(w.camera_east) || !std::isfinite(w.camera_north)) return;
      scan_started = true;
      scan_east = w.camera_east;
      scan_north = w.camera_north;
    }
    // A position that is not a number never moves the scan.
    if (std::fabs(w.camera_east - scan_east) > scan_step_degrees ||
        std::fabs(w.camera_north - scan_north) > scan_step_degrees) {
      scan_east = w.camera_east;
      scan_north = w.camera_north;
      // The loaded scenery stays while no smaller one holds the camera.
      const int area = w.find_scenery_area(w.camera_east, w.camera_north, w.scenery_area_named(w.scenery_name));
      bool reset_camera = false;
      if (area > 0 && area <= std::min(w.scenery_count, scene_proxie::scenery_capacity) && g_app.below_high_alt) {
        const char* name = w.scenery_names[area - 1];
        const std::string area_name(name, strnlen(name, scene_proxie::index_name_size));
        if (area_name != w.scenery_name) {
          step("save position");
          write_situation(last_position_file, nullptr, true);
          step("load scenery");
          load_scenery_by_index(area);
          reset_camera = true;
        }
      } else if (area == 0 && terrain.has_elevations()) {
        step("save position");
        write_situation(last_position_file, nullptr, true);
        step("clear objects");
        clear_objects();
        reset_camera = true;
      }
      if (reset_camera && main_camera.is_attached()) main_camera.set_position(0, 0, 0);
    }
  }
}

void scene::damp_waves() {
  scene_proxie& w = g_scene_proxie;
  if (!(w.dense_altitude_active && g_app.wave_reduction)) {
    terrain.height_scale = 1;
    return;
  }
  const float beta = w.wind_beta.load() + half_turn;
  const vec3 direction{std::sin(beta), 0, std::cos(beta)};
  const vec3 start{main_camera.get_x(), w.water_level - w.origin_y, main_camera.get_z()};
  float distance = 0;
  const float k = w.ray_blocked_by_ground(direction, start, distance) ? -1.0f : 1.0f;
  const float scale = terrain.height_scale + k * finite_or_zero(w.frame_seconds.load());
  terrain.height_scale = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.25f, 1.0f);
}

// ---------------------------------------------------------------- joystick axes

void scene::poll_joysticks() {
  g_input_manager.held = g_gui.waiting_question() != nullptr;
  g_input_manager.poll_joysticks(&mouse.view_pitch, &mouse.view_heading, main_camera.is_attached());
}

void scene::map_joystick_axes(vehicle& v) {
  const input_manager& in = g_input_manager;
  auto on = [&](int a) { return in.axis_active[a]; };
  auto value = [&](int a) { return std::clamp(finite_or_zero(in.axis_value[a]), -1.0f, 1.0f); };
  // A control the pilot holds (a key, the cockpit, a script or the automatic pilot set it) is
  // left alone.
  auto free = [](std::uint8_t held) { return held == 0; };
  auto half = [](float a) { return 0.5f * (a + 1); };
  const bool weight_shift_type = v.weight_shift != 0;

  if (on(ailerons) && free(v.stick_x_set)) v.stick_x = weight_shift_type ? -value(ailerons) : value(ailerons);
  if (on(elevator) && free(v.stick_y_set)) v.stick_y = weight_shift_type ? value(elevator) : -value(elevator);

  const bool throttles_free = free(v.throttle_set) && free(v.throttle_right_set) && free(v.throttle_left_set);
  if (throttles_free) {
    if (on(engine)) {
      const float a = value(engine);
      if (v.type == type_boat)
        v.throttle = v.engine_reverse ? -0.25f * (a - 1) : 0.25f * (a + 3);
      else
        v.throttle = half(a);
      v.throttle1 = v.throttle2 = v.throttle;
    }
    if (on(right_engine)) v.throttle1 = half(value(right_engine));
    if (on(left_engine)) v.throttle2 = half(value(left_engine));
    if (on(right_engine) && on(left_engine) && !on(engine)) v.throttle = 0.5f * (v.throttle1 + v.throttle2);
  }
  if (on(rudder_axis) && free(v.rudder_set)) v.rudder = value(rudder_axis);
  if (on(engine_mixture) && free(v.mixture_set)) v.mixture = half(value(engine_mixture));
  if (on(prop_pitch_axis) && free(v.pitch_set)) v.prop_pitch = half(value(prop_pitch_axis));
  if (on(jet_bucket) && free(v.pitch_set)) v.prop_pitch = half(value(jet_bucket));
  if (on(para_right_brake) && on(para_left_brake) && free(v.stick_x_set)) {
    const float r = value(para_right_brake), l = value(para_left_brake);
    v.stick_x = -0.5f * (r - l);
    v.stick_y = -0.5f * (r + l);
  }
  if (free(v.thrusters_set)) {
    if (on(bow_thruster_axis)) v.bow_thruster = value(bow_thruster_axis);
    if (on(stern_thruster_axis)) v.stern_thruster = value(stern_thruster_axis);
  }
  if (free(v.sheets_set)) {
    // Both sails take their side from the main sail.
    const float side = sign_of(wrap(half_turn + v.wind_angle + v.main_sail_angle));
    const float seconds = finite_or_zero(g_scene_proxie.frame_seconds.load());
    if (on(main_sail)) v.main_sail_angle += side * value(main_sail) * seconds;
    if (on(jib_sail)) v.jib_angle += side * value(jib_sail) * seconds;
  }
  if (on(wheel_brakes_axis) && free(v.brakes_set)) {
    v.brake = half(value(wheel_brakes_axis));
    v.brakes_on = v.brake > 0.1f;
  }
  if (on(spoilers_axis) && free(v.spoilers_set)) {
    v.spoilers_pos = half(value(spoilers_axis));
    v.spoilers = static_cast<std::int32_t>(v.spoilers_pos * 6.1f);
  }
  if (on(flaps_axis) && free(v.flaps_set)) {
    v.flaps_pos = half(value(flaps_axis));
    v.flaps = static_cast<std::int32_t>(v.flaps_pos * 4.1f);
  }
  if (on(weight_shift_axis)) v.weight_shift_ctl = value(weight_shift_axis);
  if (on(speed_bar_axis)) v.speed_bar = value(speed_bar_axis);
  if (on(right_azipod)) v.azipod1 = value(right_azipod) * half_turn;
  if (on(left_azipod)) v.azipod2 = value(left_azipod) * half_turn;
}

// ---------------------------------------------------------------- effects sort

void scene::sort_effects_by_distance() {
  const std::int32_t now = g_scene_proxie.now_ms;
  if (!effects || now <= next_effects_sort_ms) return;
  effects_sort_buffer.clear();
  const int n = std::clamp(effects->child_count, 0, static_cast<int>(effects->children.size()));
  for (int i = 0; i < n; ++i) {
    frame* f = effects->children[static_cast<std::size_t>(i)];
    if (!f) continue;
    // A distance that is not a number would break the sort's order.
    const float key = f->type == frame::type_array ? array_sort_key : finite_or_zero(f->camera_distance);
    effects_sort_buffer.push_back({key, f});
  }
  std::stable_sort(effects_sort_buffer.begin(), effects_sort_buffer.end(), compare_sort_keys_descending);
  // Back into the slots that held nodes; empty slots stay where they are.
  std::size_t next = 0;
  for (int i = 0; i < n; ++i) {
    frame*& slot = effects->children[static_cast<std::size_t>(i)];
    if (slot) slot = effects_sort_buffer[next++].node;
  }
  next_effects_sort_ms = now + effects_sort_ms;
}

void scene::refresh_shadow_map() {
  const scene_proxie& w = g_scene_proxie;
  if (!w.below_shadow_altitude || w.now_ms < next_shadow_refresh_ms) return;
  // Three smoothed frames on; a frame time that is not a number or absurd counts as one frame.
  const float ahead = 3 * w.frame_ms;
  const float next = static_cast<float>(w.now_ms) + (std::isfinite(ahead) && ahead >= 0 && ahead < 1e6f ? ahead : 0);
  next_shadow_refresh_ms = next < 2147483647.0f ? static_cast<std::int32_t>(next) : w.now_ms;
  if (frame_steps.shadow_light) frame_steps.shadow_light();
  if (frame_steps.shadow_pass) frame_steps.shadow_pass();
}

// ---------------------------------------------------------------- views, objects

void scene::toggle_chase_view() {
  vehicle* v = current_vehicle;
  if (!v) return;
  camera& c = main_camera;
  frame* view = v->view_frame ? v->view_frame : v->mass_frame;
  if (c.is_attached()) {
    const vec3 p = c.get_position();
    if (c.parent) c.parent->detach_child(&c);
    c.set_position(p.x, p.y, p.z);
    v->cockpit_view = 0;
    // From behind, looking along the vehicle: the cockpit's head turn is no chase offset.
    c.start_chase(view, std::max(v->size, 10.0f));
    c.look_pitch = c.look_heading = mouse.view_pitch = mouse.view_heading = 0;
    c.fov = c.fov_value;
    return;
  }
  // Between chasing and watching the view stays where it looks; the chase reads it as offsets
  // from the vehicle's heading and pitch.
  if (c.look_at_target && view) {
    c.look_pitch = view->get_pitch() - c.get_pitch();
    c.look_heading = c.get_heading() - view->get_heading();
    mouse.view_pitch = c.look_pitch;
    mouse.view_heading = c.look_heading;
  }
  c.rate_x = c.rate_y = c.rate_z = 0;
  if (c.look_at_target) c.start_chase(view, c.chase_distance);
  else c.look_at_target = true;
  c.fov = c.fov_value;
}

void scene::clear_objects() {
  scene_proxie& w = g_scene_proxie;
  const vec3 seen_from = main_camera.get_position();
  const float origin_y = w.origin_y;
  clear(false);
  // The origin goes under the camera, at no height; the grid's box stays for the conversions.
  reset_frame_lists(false);
  if (!main_camera.parent) main_camera.move_by(0, origin_y - w.origin_y, 0);
  carry_staying(-seen_from.x, origin_y - w.origin_y, -seen_from.z);
  terrain.sync_origin_offset();
}

// ---------------------------------------------------------------- instruments and sounds

void scene::update_free_camera_instruments() {
  scene_proxie& w = g_scene_proxie;
  if (g_app.show_panel) {
    if (!current_vehicle) {
      auto& f = free_camera_values;
      const float seconds = std::max(w.frame_seconds.load(), 0.001f);
      const float speed = main_camera.rate_z / seconds;
      f[fc_speed] = speed;
      f[fc_vertical_speed] = 0.9f * f[fc_vertical_speed] + 0.1f * (w.camera_altitude - f[fc_last_altitude]) / seconds;
      // The heading the instruments read is the world's: 0 north, growing towards east, as the
      // camera's forward axis points (its look angle runs the other way).
      const float heading = main_camera.get_heading();
      f[fc_heading] = heading;
      f[fc_last_altitude] = w.camera_altitude;
      const vec3 velocity = main_camera.get_forward() * speed;
      vec3 wind{0, 0, 0};
      const vec3 p = main_camera.get_position();
      w.wind_at(wind, p.x, p.y, p.z);
      const vec3 apparent = wind - velocity;
      // Heading less where the apparent air flow goes: +-pi is wind from straight ahead.
      f[fc_wind_angle] = wrap(heading - std::atan2(apparent.x, apparent.z));
      f[fc_wind_speed] = length(apparent);
    }
    if (frame_steps.panel) frame_steps.panel();
  }
  if (g_app.use_nmea_out && frame_steps.nmea) frame_steps.nmea();
  if (frame_steps.gps) frame_steps.gps();
}

void scene::update_ambient_sounds() {
  sound_manager& sm = g_sound_manager;
  if (!sm.ready || !sm.sound_on) return;
  sound_buffer* wind = sounds[0];
  sound_buffer* wave = sounds[3];
  const scene_proxie& w = g_scene_proxie;
  // Frequencies are whole hertz from at most 50 x 1000 + 100; a rate that is not a number is none.
  const float rate = std::fabs(finite_or_zero(main_camera.rate_z));
  if (main_camera.is_attached()) {
    sm.stop_sound(wave);
    sm.stop_sound(wind);
  } else if (w.camera_above_water) {
    const float h = finite_or_zero(w.camera_altitude);
    const float rho =
        h <= 11000 ? 1.225f * std::pow(std::max(0.0f, 1 - 2.2557e-5f * h), 4.2561f) : 2.06211f / std::exp(1.57688e-4f * h);
    const float factor = std::min(50.0f, finite_or_zero((w.wind_speed.load() + rate) * rho / 1.225f));
    sm.stop_sound(wave);
    sm.play_looping(wind);
    sm.set_frequency(wind, static_cast<std::int32_t>(1000 * std::max(factor, 0.0f)) + 100);
  } else {
    sm.stop_sound(wind);
    sm.play_looping(wave);
    sm.set_frequency(wave, static_cast<std::int32_t>(1000 * std::min(50.0f, rate)) + 100);
  }
  if (sm.listener) sm.listener->commit_deferred_settings();
}
