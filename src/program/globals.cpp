// The program's global objects, constructed in this order before the entry runs and destroyed
// in the reverse order at exit (the application object last, which writes the log). The lower
// layers reach the objects above them only through the links filled in here, as each object
// comes to exist.
#include "program/program.h"
#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "design/design_objects.h"
#include "design/designer_state.h"
#include "design/designer_windows.h"
#include "design/scenery_corner.h"
#include "design/scenery_design.h"
#include "design/import_scenery.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/maps/scenery_maps.h"
#include "dialogs/shell/status_line.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/gui_mouse_link.h"
#include "navigation/gps_unit.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_map.h"
#include "navigation/naval_radar.h"
#include "navigation/naval_sonar.h"
#include "net/net_session.h"
#include "net/nmea_output.h"
#include "panels/instrument_windows.h"
#include "scene/scene.h"
#include "scene/scene_hud.h"
#include "scene/scene_messages.h"
#include "scene/scene_nav_links.h"
#include "scene/scene_overlay.h"
#include "scene/scene_panel_links.h"
#include "scene/view_labels.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/physics/scene_physics_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/radio_panels.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"
#include "world/situation.h"
#include "world/status_pictures.h"

d3d_app g_app;
// Its windows are closed and cleared by the scene's shut-down, before main returns.
gui g_gui;
input_manager g_input_manager;
sound_manager g_sound_manager;
speech g_speech;
scene_proxie g_scene_proxie;
status_picture_painters g_status_pictures;
[[maybe_unused]] const bool world_linked = [] {
  g_input_world = &g_scene_proxie;
  g_graph_world = &g_scene_proxie;
  g_app.reset_world = [] { return g_scene_proxie.reset_device(); };
  return true;
}();
// What the element trees ask of the world, answered by the world context and the settings.
scene_physics_world g_scene_physics_world(g_scene_proxie, g_app);
[[maybe_unused]] const bool physics_linked = [] {
  g_physics_world = &g_scene_physics_world;
  return true;
}();
draw_2d g_draw_2d;
[[maybe_unused]] const bool overlay_linked = [] {
  g_scene_proxie.paint_loading = [](const char* text) { g_draw_2d.paint_loading_message(text); };
  return true;
}();
file_util g_file_util(g_scene_proxie.scenery_name, g_scene_proxie.vehicle_folder);
// What the scene links for the panels: the panels its radio forwarders reach and the callbacks of
// the cockpit window instruments.
radio_panel_links g_radio_panels;
instrument_window_callbacks g_instrument_window_callbacks;
// The navigation instruments: what they ask of the scene (filled with the scene's links below),
// then the GPS unit of the main screen's GPS windows, the two echo sounder and sonar objects
// (the main screen's windows, and the cockpit's) and the chart plotter's two objects (the main
// screen's and the parentless windows').
nav_scene g_nav_scene;
gps_unit g_gps_unit;
naval_sonar g_naval_sonar_child;
naval_sonar g_naval_sonar_root;
// The marine radar: the instance of the cockpit's and the extra window's radars, then that of the
// main screen's.
naval_radar g_naval_radar_root;
naval_radar g_naval_radar_child;
naval_map g_naval_map_child;
naval_map g_naval_map_root;
// Before the scene: its effect nodes forget themselves here as they go.
effect_spawners g_effect_spawners;
// Before the scene, which gives the scripts its vehicles and runways.
script_world g_script_world;
scene g_scene;
situation g_situation;
// The situation record and the charts hold sceneries by number: after the index is rebuilt they
// still name the same folders.
[[maybe_unused]] const bool scenery_numbers_linked = [] {
  g_scene_proxie.sceneries_renumbered = [](std::span<const int> moved) {
    g_situation.scenery_index = scene_proxie::scenery_number_now(moved, g_situation.scenery_index);
    for (naval_map* m : {&g_naval_map_child, &g_naval_map_root}) m->renumber_browsed_area(moved);
  };
  return true;
}();
// Closed by the program before main returns, never by its destructor.
net_session g_net_session;
[[maybe_unused]] const bool session_linked = [] {
  // Paced by the session: a slider dragged asks every frame.
  g_scene_proxie.send_weather_message = [] { g_net_session.send_game_message(net::weather, net_session::all_players); };
  g_scene_proxie.send_game_message = [](int type, int player) {
    scene_messages::send(g_scene, g_net_session, type, player);
  };
  net_session::world_links& l = g_net_session.links;
  l.send_game_message = [](int type, int to) { scene_messages::send(g_scene, g_net_session, type, to); };
  l.receive_game_message = [](std::uint32_t header, int sender) {
    return scene_messages::receive(g_scene, g_net_session, header, sender);
  };
  l.on_vehicle_state = [](int sender) {
    return scene_messages::on_vehicle_state(g_scene, g_net_session, g_net_session.players[sender], sender);
  };
  l.release_player_vehicles = [](int player) {
    scene_messages::release_player_vehicles(g_scene, g_net_session, player);
  };
  l.host_slot = [](const vehicle& v) { return scene_messages::host_slot(g_scene, g_net_session, v); };
  g_scene.frame_steps.net_session = [] { g_net_session.service(); };
  g_scene.command_ops.close_session = [] { g_net_session.close(); };
  return true;
}();
// The NMEA output: stopped until [use_nmea_out] or its window starts it.
nmea_server g_nmea_server;
nmea_vessel_table g_nmea_vessels;
// What the status line shows from frame to frame.
status_line_state g_status_line;
[[maybe_unused]] const bool scene_linked = [] {
  g_shared_meshes = &g_scene;
  g_scene_proxie.scene_lost_device = [] { g_scene.on_lost_device(); };
  g_scene_proxie.scene_reset_device = [] { g_scene.on_reset_device(); };
  g_scene_proxie.scene_sounds = g_scene.sounds.data();
  g_scene_proxie.objects_group = &g_scene.objects;
  g_scene_proxie.effects_group = &g_scene.effects;
  g_scene_proxie.managed_group = &g_scene.managed;
  g_scene_proxie.shift_scene = [](float dx, float dy, float dz) { g_scene.shift_origin(dx, dy, dz); };
  g_scene_proxie.refresh_shadow_map = [] { g_scene.refresh_shadow_map(); };
  g_scene_proxie.set_fog_and_light = [](bool above_water) { g_scene.set_fog_and_light(above_water); };
  g_scene_proxie.set_mesh_effect_params = [] { g_scene.set_mesh_effect_params(); };
  g_scene_proxie.render_reflection_texture = [] { g_scene.render_reflection_texture(); };
  g_scene_proxie.render_refraction_texture = [] { g_scene.render_refraction_texture(); };
  g_scene_proxie.update_height_maps = [] { g_scene.update_height_maps(); };
  g_scene_proxie.render_screen_texture = [] { g_scene.render_screen_texture(); };
  g_scene_proxie.render_shadow_cascades = [] { g_scene.render_shadow_cascades(); };
  g_scene_proxie.render_shore_wake_texture = [] { g_scene.render_shore_wake_texture(); };
  g_scene_proxie.vehicle_ray_query = [](const vec3& d, const vec3& o, float& distance) {
    return g_scene.ray_hit_vehicles(d, o, distance);
  };
  g_scene_proxie.vehicle_blast_query = [](float x, float y, float z, float strength) {
    g_scene.blast_vehicles(x, y, z, strength);
  };
  g_scene.link_vehicle_services(g_scene_proxie);
  link_nav_scene(g_scene, g_nav_scene);
  g_scene.frame_steps.gps = update_gps;
  g_scene.windows.gps = gps_window_proc;
  g_scene.windows.echo_sounder = echo_sounder_window_proc;
  g_scene.windows.sonar = sonar_window_proc;
  g_scene.windows.radar = radar_window_proc;
  g_scene.windows.chart_map = chart_map_window_proc;
  g_scene.situation_ops.prepare_windows = [] { g_naval_map_child.prepare_picture(); };
  link_panel_services(g_scene, g_scene_proxie);
  link_effect_services(g_scene_proxie);
  g_scene_proxie.current_vehicle_surface = [](float& ground, float& water) {
    const vehicle* v = g_scene.current_vehicle;
    if (!v) return false;
    ground = v->ground_height;
    water = v->water_height;
    return true;
  };
  g_input_manager.targets.view_mouse = &g_scene.mouse;
  g_input_manager.targets.camera_key_action = [](int action) { g_scene.main_camera.apply_key_action(action); };
  g_input_manager.targets.scene_key_command = [](int action) { g_scene.handle_key_command(action); };
  g_scene_proxie.scene_nav_window = [](int kind, bool open) { g_scene.open_nav_window(kind, open); };
  g_cockpit_links.toggle_autopilot_window = [](bool marine) {
    const scene::window_table& win = g_scene.windows;
    if (gui_window_proc proc = marine ? win.marine_autopilot : win.aviation_autopilot) g_gui.toggle_child(proc);
  };
  g_scene_proxie.scene_exit_to_menu = [] { g_scene.exit_to_menu(); };
  g_scene_proxie.fetch_web_weather = [](float latitude, float longitude) {
    g_scene.sky.fetch_web_weather(latitude, longitude);
  };
  g_scene_proxie.draw_camera_info = [] { draw_scene_camera_info(g_scene, g_scene_proxie, g_draw_2d); };
  g_scene_proxie.draw_g_force_tint = [] { draw_scene_g_force_tint(g_scene, g_scene_proxie, g_draw_2d); };
  g_scene_proxie.draw_view_labels = [] { draw_view_labels(g_scene, g_scene_proxie, g_draw_2d); };
  g_status_pictures.draw_hud_status = [] { paint_scene_hud(g_scene, g_scene_proxie, false); };
  g_status_pictures.draw_attitude_status = [] { paint_scene_hud(g_scene, g_scene_proxie, true); };
  return true;
}();
// The scenery designer's record, which the elevation and texture editors share.
designer_state g_designer_state;
// The menu bar, the start screen and the program's windows, where the toolkit and the scene look
// them up.
dialog_links g_dialog_links;
[[maybe_unused]] const bool dialogs_linked = [] {
  link_dialogs();
  g_gui.procs.scenery_map = scenery_map_window_proc;
  g_gui.procs.scenery_design = scenery_design_window_proc;
  g_scenery_design_map_proc = scenery_design_map_window_proc;
  g_gui.procs.elevation_editor = elevation_editor_window_proc;
  g_gui.procs.texture_editor = texture_editor_window_proc;
  g_dialog_links.set_scenery_editor_view = [](float east, float north, float height, float pitch, float heading) {
    set_scenery_editor_view(g_designer_state, east, north, height, pitch, heading);
  };
  g_dialog_links.create_external_windows = [] { g_app.create_external_windows(); };
  return true;
}();
// The indexing and the scenery load reach the imports of older folders.
[[maybe_unused]] const bool imports_linked = [] {
  link_imports(g_scene, g_scene_proxie);
  return true;
}();
// The main view's mouse reaches the design tools' picking and editing.
[[maybe_unused]] const bool design_tools_linked = [] {
  link_design_tools(g_scene, g_scene_proxie);
  return true;
}();
// The main view's mouse goes through the world's routing, the GUI first; the world side of the
// joystick-button actions is the scene's.
[[maybe_unused]] const bool mouse_routing_linked = [] {
  link_gui_mouse(g_scene_proxie.mouse_targets, g_gui);
  g_scene.mouse.services.move = [](int x, int y) { g_scene_proxie.route_mouse_move(g_scene.mouse, x, y); };
  g_scene.mouse.services.button_down = [](int x, int y) { g_scene_proxie.route_mouse_press(g_scene.mouse, x, y); };
  g_scene.mouse.services.button_up = [] { g_scene_proxie.route_mouse_release(g_scene.mouse); };
  // The keyboard's vehicle actions drive the current vehicle; without one they do nothing.
  g_input_manager.targets.vehicle_key_action = [](int action) {
    if (vehicle* v = g_scene.current_vehicle; v && g_vehicle_operations.key_action)
      g_vehicle_operations.key_action(*v, action);
  };
  // Every button action goes to the current vehicle first, then to the world.
  g_input_manager.targets.vehicle_joystick_action = [](int action) {
    if (vehicle* v = g_scene.current_vehicle; v && g_vehicle_operations.joystick_action)
      g_vehicle_operations.joystick_action(*v, action);
  };
  g_input_manager.targets.world_joystick_action = [](int action) { g_scene.run_joystick_world_action(action); };
  // The current vehicle's side: an instrument selects its control, the release centres it.
  mouse_receivers::vehicle_slots& current = g_scene_proxie.mouse_targets.vehicle;
  current.exists = [] { return g_scene.current_vehicle != nullptr; };
  current.select_control = [](int instrument_type) {
    if (vehicle* v = g_scene.current_vehicle) v->select_control(instrument_type);
  };
  current.center_selected_control = [](bool centre) {
    if (vehicle* v = g_scene.current_vehicle) v->center_selected_control(centre);
  };
  // Its cockpit controls: picked by a press, moved by the drag, a switch stepped by a click.
  current.pick_control = [](int x, int y, std::uint32_t buttons) {
    vehicle* v = g_scene.current_vehicle;
    return v && v->pick_control(x, y, buttons);
  };
  current.drag_control = [](int x, int y, std::uint32_t buttons, float vertical, float horizontal) {
    if (vehicle* v = g_scene.current_vehicle) v->drag_control(x, y, buttons, vertical, horizontal);
  };
  current.click_control = [] {
    const vehicle* v = g_scene.current_vehicle;
    return v && v->control_is_switch != 0;
  };
  current.set_last_drag_input = [](float input) {
    if (vehicle* v = g_scene.current_vehicle) v->drag_value = input;
  };
  current.hover_cockpit_panel = [](int x, int y) {
    vehicle* v = g_scene.current_vehicle;
    if (v && v->panel && g_panel_factory.hover_windows) g_panel_factory.hover_windows(*v->panel, x, y);
  };
  return true;
}();
