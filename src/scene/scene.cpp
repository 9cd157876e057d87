#include "scene/scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shared_meshes.h"
#include "scenery/animal.h"
#include "scenery/blink_def.h"
#include "vehicle/crew/ejector.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

bool compare_sort_keys_descending(const sort_key& a, const sort_key& b) { return b.key < a.key; }

scene::scene() : show_system_cursor(platform::show_cursor) {
  // The tables are cleared here rather than by member initialisers so that the order is plain;
  // the instance tables start empty and take their pages as instances are written.
  vehicles.fill(nullptr);
  for (auto& p : model_params) p.fill(0);
  for (auto& l : locations) l.fill(0);
  for (auto& r : runways_table) r.fill(0);
  for (auto& t : title_positions) t.fill(0);
  for (auto& b : beacon_positions) b.fill(0);
  beacon_types.fill(0);
  beacon_colors.fill(0);
  read_blinker_color = [](const char* path, std::uint32_t& colour) { return ::read_blinker_color(path, colour); };
  situation_ops.load_animal = make_animal;
  for (auto& t : title_texts) t.fill(0);
  free_camera_values.fill(0);
  sounds.fill(nullptr);
  shadow_light.fill(0);
  geo_to_grid = [this](float east, float north, float& x, float& z) { terrain.geo_to_grid(east, north, &x, &z); };
  frame_steps.terrain = [this] { terrain.frame_move(); };
  frame_steps.sky = [this] { sky.frame_move(); };
  frame_steps.globe = [this] {
    sky.update_colors();
    earth.frame_move();
  };
  frame_steps.shadow_light = [this] { update_shadow_light(); };
  frame_steps.panel = [this] {
    if (cockpit_panel && g_panel_factory.frame_move) g_panel_factory.frame_move(*cockpit_panel);
  };
  frame_steps.nmea = [this] { collect_nmea_vessels(); };
  // The forecast and the real weather set the waves of this scene's sea.
  sky.sea = &terrain;
  link_draw_steps();
  link_shadow_pass_steps();
  link_vehicle_operations();
  vehicle_links.load = [](vehicle& v, const char* folder, int slot) { return v.load(folder, slot); };
  vehicle_links.set_user_controlled = [](vehicle& v, bool on) { v.set_user_controlled(on); };
  vehicle_links.set_lights = [](vehicle& v, bool all) { v.set_lights(all); };
  vehicle_links.reapply_dock_state = [](vehicle& v) { v.reapply_dock_state(); };
  vehicle_links.ejector_node = [](vehicle& v) -> frame* { return v.ejector; };
  // Above the high altitude the globe stands in for the world: its cap follows the viewer.
  origin_steps.build_globe_cap = [this] { earth.build_cap(); };
  // Each vehicle's physics takes its moved body frame.
  origin_steps.sync_vehicles = [this] {
    for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) v->sync_element_frames();
  };
  // The cascades keep their place in the world as the origin moves under them.
  origin_steps.shadow_cascades = [this](float dx, float dy, float dz) {
    for (int i = 0; i < 3; ++i) {
      g_scene_proxie.shadow_centre[i] += vec3{dx, dy, dz};
      compute_cascade_light(i, false);
    }
  };
}

scene::~scene() {
  // After a normal run the shut-down has already released the device object.
  if (g_app.d3d) shutdown();
  release_cockpit_panel();
}

void scene::release_cockpit_panel() {
  panel_model = nullptr;
  if (cockpit_panel && g_panel_factory.destroy) g_panel_factory.destroy(cockpit_panel);
  cockpit_panel = nullptr;
  last_panel_file.clear();
}

// ---------------------------------------------------------------- group nodes, cursor

void scene::reset_frame_lists(bool create_managed) {
  struct group {
    frame* scene::*member;
    const char* name;
  };
  static constexpr group groups[] = {{&scene::objects, "objects"}, {&scene::effects, "effects"},
                                     {&scene::anchors, "anchors"}, {&scene::transps, "transps"},
                                     {&scene::roads, "roads"},     {&scene::runways, "runways"}};
  auto make = [](frame*& out, const char* name) {
    if (!create_frame(nullptr, out, name)) return;
    // The culling must never drop a whole group.
    out->radius = 1000000;
    out->always_visible = true;
  };
  for (const group& g : groups) make(this->*g.member, g.name);
  g_scene_proxie.origin_x = g_scene_proxie.origin_y = g_scene_proxie.origin_z = 0;
  if (create_managed) {
    make(managed, "managed");
    return;
  }
  if (managed) managed->reset_transform();
  // The world origin moves under the camera.
  main_camera.set_position(0, main_camera.get_y(), 0);
  if (geo_to_grid) geo_to_grid(g_scene_proxie.camera_east, g_scene_proxie.camera_north, g_scene_proxie.origin_x,
                               g_scene_proxie.origin_z);
}

bool scene::update_cursor() {
  bool show = g_scene_proxie.now_ms < mouse.hide_time;
  if (show != cursor_shown_) {
    cursor_shown_ = show;
    if (show_system_cursor) show_system_cursor(show);
  }
  return cursor_shown_;
}

// ---------------------------------------------------------------- start-up

bool scene::start() {
  scene_proxie& w = g_scene_proxie;
  // Up before the device exists: the composed picture in the main window.
  g_draw_2d.begin_loading_screen();
  w.loading_message("%s", loading_texts[0]);
  // Without a device the program ends; the failure is in the log.
  if (!g_app.create_device()) {
    g_draw_2d.end_loading_screen();
    return false;
  }
  g_draw_2d.restore_device_objects();
  // Their results are not needed here: each runs on without its device.
  g_sound_manager.init();
  g_speech.init();
  g_input_manager.init_directinput(false);
  read_settings();
  tell_unwritable_files();
  w.loading_message("%s", loading_texts[1]);
  load_sounds();
  // The overlay's device objects exist since the device came (the loading screen draws with
  // them); what remains of the display start-up is fitting the GUI to the viewport.
  g_gui.fit_to_viewport();
  w.loading_message("%s", loading_texts[2]);
  w.load_global_textures();
  terrain.start();
  terrain.update_level_of_detail();
  sky.create();
  earth.create_buffers();
  w.loading_message("%s", loading_texts[3]);
  w.index_sceneries();
  w.loading_message("%s", loading_texts[4]);
  w.index_vehicles();
  g_draw_2d.end_loading_screen();
  // A failed load is ignored: that model then draws nothing.
  common_meshes = new (std::nothrow) mesh[common_mesh_count];
  if (common_meshes) {
    static const char* const files[common_mesh_count] = {"common\\box.x", "common\\floatwp.x", "common\\boat1.x",
                                                         "common\\boat2.x"};
    for (int i = 0; i < common_mesh_count; ++i) common_meshes[i].load(files[i]);
  }
  started_ = true;
  return true;
}

// ---------------------------------------------------------------- clearing and shut-down

void scene::clear(bool all) {
  // The scenery's vegetation fields hang in the effects and managed groups: they go first, while
  // the terrain's pointers to them are still good.
  terrain.delete_all_arrays();
  // No destruction waits on a node of the groups that go.
  hit_changes.clear();
  g_scene_proxie.last_hit_node = nullptr;
  if (all) {
    release_step("vehicles");
    remove_all_vehicles();
    main_camera.target = nullptr;
    main_camera.detach();
    release_step("managed");
    delete_frame(managed);
    earth.release_textures();
  } else {
    // The vehicles stay, undocked and untowed; no line may hold a marker of the groups below.
    release_step("moorings");
    for (int i = 0; i < std::clamp(vehicle_count, 0, max_vehicles); ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) {
        release_vehicle_holds(*v);
        // A carried object of the scenery goes with its group.
        if (v->root_element)
          for (frame* group : {objects, effects, anchors, transps, roads, runways})
            if (group) v->root_element->release_attachments(nullptr, group);
      }
  }
  release_step("terrain data");
  terrain.clear_data();
  if (all) terrain.forget_last_grid();
  release_step("groups");
  delete_frame(objects);
  delete_frame(effects);
  delete_frame(anchors);
  delete_frame(transps);
  delete_frame(roads);
  delete_frame(runways);

  release_step("models");
  clear_object_tables();

  release_step("messages");
  g_scene_proxie.clear_messages();
}

void scene::clear_object_tables() {
  delete_models();
  instance_count = 0;
  file_instance_count = 0;
  for (auto& n : model_names) n.clear();
  for (auto& p : model_params) p.fill(0);
  models.fill(nullptr);
  model_frames.fill(nullptr);
  instance_types.fill(0);
  instances.fill({});
  instance_frames.fill(nullptr);
  runway_count = 0;
  for (auto& r : runways_table) r.fill(0);
  beacon_count = 0;
  for (auto& b : beacon_positions) b.fill(0);
  beacon_colors.fill(0);
  beacon_types.fill(0);
}

void scene::clear_all_objects() {
  hit_changes.clear();
  g_scene_proxie.last_hit_node = nullptr;
  release_step("vehicles");
  remove_all_vehicles();
  main_camera.target = nullptr;
  main_camera.detach();
  // The vegetation fields hang in the managed and effects groups: the terrain lets go of them
  // before the groups release their children, not after (it would delete them a second time).
  release_step("terrain arrays");
  terrain.delete_all_arrays();
  release_step("managed");
  if (managed) managed->release_children();
  release_step("design lists");
  g_scene_proxie.clear_design_lists();
  release_step("groups");
  for (frame* group : {objects, effects, anchors, transps, roads, runways})
    if (group) group->release_children();
  release_step("models");
  clear_object_tables();
}

void scene::shutdown() {
  // Only a run that read the settings writes them back, and only once: a start that failed
  // before the read would otherwise replace the user's file with defaults.
  if (started_) {
    release_step("settings");
    write_settings();
  }
  started_ = false;
  release_step("terrain");
  terrain.release();
  release_step("earth");
  earth.release();
  // The sky's device objects must go before the device does, not with the scene's destructor.
  release_step("sky");
  sky.release();
  clear(true);
  release_cockpit_panel();
  release_step("overlay");
  // The windows get their event 7 while everything they may touch still exists.
  g_gui.shut_down();
  g_gui.release_device_objects();
  release_step("global textures");
  g_scene_proxie.release_global_textures();
  g_scene_proxie.release_effects();
  release_step("common models");
  delete[] common_meshes;
  common_meshes = nullptr;
  release_step("sounds");
  for (sound_buffer*& s : sounds) {
    if (s) s->release();
    s = nullptr;
  }
  release_step("music");
  g_sound_manager.stop_music();
  g_sound_manager.close_music();
  release_step("speech");
  g_speech.stop();
  g_speech.release();
  release_step("sound device");
  g_sound_manager.release();
  release_step("input devices");
  g_input_manager.release_devices();
  release_step("device");
  g_app.release_device();
}

// ---------------------------------------------------------------- frame, render, device

bool scene::apply_pending_device_reset() {
  // A press whose release the resize swallowed no longer holds the mouse.
  scene_proxie& w = g_scene_proxie;
  w.gui_has_mouse = w.panel_has_pick = w.control_picked = false;
  if (g_app.windowed) return g_app.reset_after_resize();
  return false;
}

void scene::on_lost_device() { g_scene_proxie.on_lost_device(); }

void scene::on_reset_device() {
  g_scene_proxie.on_reset_device();
  g_gui.fit_to_viewport();
}
