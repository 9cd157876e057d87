#include "support/program_links.h"

#include <type_traits>

#include "app/input_manager.h"
#include "dialogs/shell/dialogs.h"
#include "navigation/nav_scene.h"
#include "net/net_session.h"
#include "panels/instrument_windows.h"
#include "scene/scene.h"
#include "vehicle/build/vehicle_build.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/control/vehicle_key_actions.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "vehicle/record/vehicle_panel.h"
#include "vehicle/record/vehicle_step.h"
#include "vehicle/script/script.h"
#include "world/radio_panels.h"
#include "world/scene_proxie.h"
#include "world/status_pictures.h"

// World-context members by name: the program fills each once (queries, passes, services, and the
// pointers into its scene's camera, mouse and groups).
#define QUELMAR_WORLD_LINKS(X) \
  X(add_waypoint) \
  X(remove_last_waypoint) \
  X(load_route_from_vehicle) \
  X(reverse_route) \
  X(set_goto_waypoint) \
  X(update_waypoint_marks) \
  X(go_to_geo_position) \
  X(make_waypoint_mark) \
  X(clock_source) \
  X(reload_reflection_cube) \
  X(textures_height_query) \
  X(height_normal_query) \
  X(normal_query) \
  X(texture_near_camera_query) \
  X(grid_to_geo_query) \
  X(geo_to_world_query) \
  X(current_vehicle_surface) \
  X(local_clock) \
  X(fetch_web_weather) \
  X(web_transport) \
  X(read_environment) \
  X(utc_clock) \
  X(send_weather_message) \
  X(send_game_message) \
  X(attach_hook) \
  X(follow_road) \
  X(vehicle_ray_query) \
  X(vehicle_blast_query) \
  X(deck_velocity_query) \
  X(draw_g_force_tint) \
  X(draw_view_labels) \
  X(draw_status_line) \
  X(draw_camera_info) \
  X(has_current_vehicle) \
  X(current_vehicle_has_elements) \
  X(current_vehicle_has_components) \
  X(paint_loading) \
  X(set_fog_and_light) \
  X(set_mesh_effect_params) \
  X(refresh_shadow_map) \
  X(update_height_maps) \
  X(render_screen_texture) \
  X(render_reflection_texture) \
  X(render_refraction_texture) \
  X(render_shadow_cascades) \
  X(render_shore_wake_texture) \
  X(import_older_scenery) \
  X(import_older_vehicle) \
  X(scene_lost_device) \
  X(scene_reset_device) \
  X(spawn_explosion_burst) \
  X(spawn_splash_burst) \
  X(spawn_smoke) \
  X(clear_vehicle_overlap) \
  X(keep_nearest_bow_point) \
  X(on_collision_course) \
  X(detach_camera_if_current) \
  X(ejection_camera) \
  X(forget_camera_target) \
  X(release_cable) \
  X(vehicle_table) \
  X(clear_all_tracks) \
  X(shader_source) \
  X(scene_nav_window) \
  X(scene_exit_to_menu) \
  X(weapon_hit_resolver) \
  X(object_hit_resolver) \
  X(vehicle_hit_resolver) \
  X(terrain_query) \
  X(water_query) \
  X(terrain_lowered_query) \
  X(object_height_query) \
  X(deck_query) \
  X(object_cover_query) \
  X(shift_scene) \
  X(sky_light) \
  X(camera_aspect) \
  X(camera_pitch) \
  X(camera_heading) \
  X(camera_roll) \
  X(camera_projection_near) \
  X(camera_projection_far) \
  X(camera_pitch_matrix) \
  X(camera_heading_matrix) \
  X(camera_orientation) \
  X(camera_view) \
  X(camera_projection) \
  X(camera_world) \
  X(camera_rotation) \
  X(main_camera) \
  X(camera_fov) \
  X(camera_look_pitch) \
  X(camera_look_heading) \
  X(mouse_buttons) \
  X(mouse_view_pitch) \
  X(mouse_view_heading) \
  X(mouse_double_click) \
  X(scene_sounds) \
  X(objects_group) \
  X(effects_group) \
  X(managed_group)

#define QUELMAR_SCENE_LINKS(X) \
  X(origin_steps) \
  X(frame_steps) \
  X(pass_steps) \
  X(draw_steps) \
  X(water_steps) \
  X(command_ops) \
  X(windows) \
  X(situation_ops) \
  X(vehicle_links) \
  X(ground_weapons)

// The link tables of the vehicle, panel, script and window modules, whole.
#define QUELMAR_GLOBAL_LINKS(X) \
  X(g_vehicle_operations) \
  X(g_vehicle_step_operations) \
  X(g_vehicle_load_steps) \
  X(g_vehicle_draw_steps) \
  X(g_vehicle_build_services) \
  X(g_vehicle_key_services) \
  X(g_vehicle_effects) \
  X(g_vehicle_effect_controls) \
  X(g_panel_factory) \
  X(g_instrument_window_callbacks) \
  X(g_radio_panels) \
  X(g_status_pictures) \
  X(g_script_vehicle_operations) \
  X(g_script_world) \
  X(g_dialog_links)

struct program_links_copy {
#define QUELMAR_FIELD(name) decltype(scene_proxie::name) world_##name;
  QUELMAR_WORLD_LINKS(QUELMAR_FIELD)
#undef QUELMAR_FIELD
#define QUELMAR_FIELD(name) decltype(scene::name) scene_##name;
  QUELMAR_SCENE_LINKS(QUELMAR_FIELD)
#undef QUELMAR_FIELD
  decltype(g_input_manager.targets) input_targets;
  decltype(g_net_session.links) session_links;
  decltype(g_net_session.feedback) session_feedback;
  decltype(g_net_session.transmit) session_transmit;
  cockpit_links cockpit;
  nav_scene nav;
  // The sky's sounds go to the scene's sound slots.
  decltype(sky::play_sound) sky_play;
  decltype(sky::stop_sound) sky_stop;
  decltype(sky::set_sound_volume) sky_volume;
#define QUELMAR_FIELD(name) std::remove_cvref_t<decltype(name)> copy_##name;
  QUELMAR_GLOBAL_LINKS(QUELMAR_FIELD)
#undef QUELMAR_FIELD
  graph_world* graph = nullptr;
};

namespace {

// Each saved link beside the live one it copies: `move(saved, live)` for every pair, so that the
// save and the restore walk one list.
template <class Move>
void each_link(program_links_copy& c, Move move) {
#define QUELMAR_PAIR(name) move(c.world_##name, g_scene_proxie.name);
  QUELMAR_WORLD_LINKS(QUELMAR_PAIR)
#undef QUELMAR_PAIR
#define QUELMAR_PAIR(name) move(c.scene_##name, g_scene.name);
  QUELMAR_SCENE_LINKS(QUELMAR_PAIR)
#undef QUELMAR_PAIR
  move(c.input_targets, g_input_manager.targets);
  move(c.session_links, g_net_session.links);
  move(c.session_feedback, g_net_session.feedback);
  move(c.session_transmit, g_net_session.transmit);
  move(c.cockpit, g_cockpit_links);
  move(c.nav, g_nav_scene);
  move(c.sky_play, g_scene.sky.play_sound);
  move(c.sky_stop, g_scene.sky.stop_sound);
  move(c.sky_volume, g_scene.sky.set_sound_volume);
#define QUELMAR_PAIR(name) move(c.copy_##name, name);
  QUELMAR_GLOBAL_LINKS(QUELMAR_PAIR)
#undef QUELMAR_PAIR
  move(c.graph, g_graph_world);
}

}  // namespace

program_links::program_links() : saved_(std::make_unique<program_links_copy>()) {
  each_link(*saved_, [](auto& saved, const auto& live) { saved = live; });
}

program_links::~program_links() = default;

void program_links::restore() const {
  each_link(*saved_, [](const auto& saved, auto& live) { live = saved; });
}
