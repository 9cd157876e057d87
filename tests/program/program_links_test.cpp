// The links of the program as it is linked: every operation the scene, the world context, the
// vehicles and the menus call through a record that another part fills at start-up is filled. An
// empty one does nothing, quietly: the paused bow wave went flat that way.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialogs/shell/dialogs.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "vehicle/record/vehicle_step.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

using slots = std::vector<std::pair<std::string, bool>>;
// Makes one name and state pair for a slots table. It has to be a macro because the member is
// needed both as text and as an expression: SLOT(ops, crash) becomes {"ops.crash",
// static_cast<bool>(ops.crash)}. The cast allows the conversion even where a member's operator
// bool is explicit. The record is printed as it is spelled at the call, so the local alias chosen
// in a test becomes the prefix in its failure message.
#define SLOT(record, member) {#record "." #member, static_cast<bool>(record.member)}

// Takes states already read: each bool was fixed when the caller built its table, so nothing
// linked afterwards would be noticed and no operation is called here. A true value tells that
// something is linked, not that it is the right function. The wrapper the replay test puts into
// sample_environment for a while would pass as well.
void expect_filled(const slots& table) {
  // EXPECT rather than ASSERT keeps the loop going after a failure, so one run names all the empty
  // slots of a table. The failures all point at this same line, which leaves the printed name as
  // the way to tell them apart.
  for (const auto& [name, filled] : table) EXPECT_TRUE(filled) << name << " is empty";
}

// A plain TEST with no fixture: its body starts nothing and fills nothing, so the records must
// already be filled when it runs. The table is written by hand, so a member added to one of these
// records goes unchecked until it gets a SLOT entry here.
TEST(ProgramLinks, TheVehiclesOperationsAreFilled) {
  const vehicle_operations& ops = g_vehicle_operations;
  // This alias shares its name with a member of the record above, without harm: SLOT(ops, step)
  // reads ops.step, while SLOT(step, record) reads this record. In the latter the argument happens
  // to be spelled like the macro's own parameter, but arguments are not substituted a second time,
  // so it still gives step.record.
  const vehicle_step_operations& step = g_vehicle_step_operations;
  const vehicle_load_steps& load = g_vehicle_load_steps;
  const vehicle_draw_steps& draw = g_vehicle_draw_steps;
  // Some operations appear in more than one record under the same member name, such as ops.crash
  // and script.crash, or ops.render_deck and draw.render_deck. They are separate slots, and
  // finding one filled says nothing of the other, so both are listed.
  const script_vehicle_operations& script = g_script_vehicle_operations;
  // The last entries name their globals directly instead of through an alias, so a failure there
  // prints the full name, for example "g_script_world.runways is empty".
  expect_filled({
      SLOT(ops, step), SLOT(ops, bow_point), SLOT(ops, apply_sound_volume), SLOT(ops, crash),
      SLOT(ops, key_action), SLOT(ops, reset_physics), SLOT(ops, set_attitude), SLOT(ops, joystick_action),
      SLOT(ops, render_body), SLOT(ops, render_deck), SLOT(ops, render_model), SLOT(ops, render),
      SLOT(ops, render_viewed), SLOT(ops, render_viewed_footprint), SLOT(ops, render_for_water),
      SLOT(ops, saved_state),
      SLOT(step, play_network), SLOT(step, play_replay), SLOT(step, follow_waypoints), SLOT(step, script_step),
      SLOT(step, sample_environment), SLOT(step, map_controls), SLOT(step, sway_view_frame),
      SLOT(step, update_engine_flames), SLOT(step, trim_sails), SLOT(step, check_crash), SLOT(step, panel_frame),
      SLOT(step, panel_frame_move), SLOT(step, update_visual), SLOT(step, animate_parts), SLOT(step, animate_crew),
      SLOT(step, update_sounds), SLOT(step, update_remote_sounds), SLOT(step, follow_played_water_line),
      SLOT(step, stop_sounds), SLOT(step, step_weapons), SLOT(step, record), SLOT(step, report_bow_point),
      SLOT(load, gather_parts), SLOT(load, init_part_frames), SLOT(load, load_profile_texture),
      SLOT(load, load_deck_texture), SLOT(load, find_wing_sets), SLOT(load, create_water_effects),
      SLOT(load, load_pilot_figure), SLOT(load, load_crew), SLOT(load, load_sounds),
      SLOT(draw, render_lights), SLOT(draw, render_deck), SLOT(draw, render_cables), SLOT(draw, draw_path),
      SLOT(draw, draw_navaid_beams), SLOT(draw, render_overlays),
      SLOT(script, crash), SLOT(script, reset_physics), SLOT(script, set_position), SLOT(script, eject_pilot),
      SLOT(script, deploy_parachute), SLOT(script, clear_replay), SLOT(script, drop_anchor),
      SLOT(script, toggle_dock_or_hook), SLOT(script, reapply_dock_state), SLOT(script, fire_weapon),
      SLOT(g_cockpit_links, toggle_autopilot_window),
      SLOT(g_script_world, vehicles), SLOT(g_script_world, runways), SLOT(g_script_world, inside_scenery),
  });
  // The autopilot laws sit in an indexed container and have no member names for SLOT to print, so
  // they are checked by position. The bound comes from the container itself: laws added to it are
  // covered without a change here, unlike the hand-written table above.
  for (std::size_t i = 0; i < step.autopilot.size(); ++i) EXPECT_TRUE(step.autopilot[i]) << "autopilot law " << i;
}

// The scene keeps its links in nested groups, and the table covers those groups together with four
// slots that sit directly on the scene.
TEST(ProgramLinks, TheScenesStepsAndOperationsAreFilled) {
  const scene& s = g_scene;
  // The aliases are references into g_scene, so the slots read are the scene's own and no group is
  // copied. Their names matter in the output, since groups share member names: draw.sky, frame.sky
  // and water.sky are three different slots.
  const auto& frame = s.frame_steps;
  const auto& draw = s.draw_steps;
  const auto& pass = s.pass_steps;
  const auto& water = s.water_steps;
  const auto& origin = s.origin_steps;
  const auto& command = s.command_ops;
  const auto& situation = s.situation_ops;
  // This alias stands for the scene's own vehicle links. Its reapply_dock_state is a different
  // slot from script.reapply_dock_state in the test above, and each needs its own entry.
  const auto& vehicles = s.vehicle_links;
  const auto& weapons = s.ground_weapons;
  expect_filled({
      SLOT(s, show_system_cursor), SLOT(s, geo_to_grid), SLOT(s, read_blinker_color), SLOT(s, write_navaids_file),
      SLOT(frame, terrain), SLOT(frame, sky), SLOT(frame, globe), SLOT(frame, panel), SLOT(frame, nmea),
      SLOT(frame, gps), SLOT(frame, net_session), SLOT(frame, shadow_light), SLOT(frame, shadow_pass),
      SLOT(draw, atmosphere), SLOT(draw, globe), SLOT(draw, sky), SLOT(draw, sky_behind), SLOT(draw, terrain_shaded),
      SLOT(draw, terrain_tiles), SLOT(draw, water_surface), SLOT(draw, bottom), SLOT(draw, clouds), SLOT(draw, rain),
      SLOT(draw, hail), SLOT(draw, snow), SLOT(draw, bubbles), SLOT(draw, lightning), SLOT(draw, light_shafts),
      SLOT(draw, glow), SLOT(draw, main_gui), SLOT(draw, window_gui), SLOT(draw, list),
      SLOT(pass, terrain_depth), SLOT(pass, terrain_camera_texture), SLOT(pass, water_plain),
      SLOT(water, sky), SLOT(water, terrain_tiles), SLOT(water, shores),
      SLOT(origin, build_globe_cap), SLOT(origin, sync_vehicles), SLOT(origin, shadow_cascades),
      SLOT(command, select_next_vehicle), SLOT(command, attach_camera_to_vehicle), SLOT(command, detach_camera),
      SLOT(command, load_vehicle_panel), SLOT(command, show_panel), SLOT(command, close_session),
      SLOT(situation, load_animal), SLOT(situation, prepare_windows),
      SLOT(vehicles, load), SLOT(vehicles, set_user_controlled), SLOT(vehicles, set_lights),
      SLOT(vehicles, reapply_dock_state), SLOT(vehicles, ejector_node),
      SLOT(weapons, weapon_of), SLOT(weapons, is_destroyed), SLOT(weapons, set_broken),
  });
}

// (The terrain's height and map queries and the reflection cube's reload are linked by the terrain
// and the textures while they exist, not at start-up.)
TEST(ProgramLinks, TheWorldContextsServicesAreFilled) {
  const scene_proxie& w = g_scene_proxie;
  // An entry belongs here if its service must be present with no scene set up by the test, as the
  // body does nothing before it reads the slots. A service that is linked later, while some object
  // exists, would fail in this table.
  expect_filled({
      SLOT(w, add_waypoint), SLOT(w, remove_last_waypoint), SLOT(w, load_route_from_vehicle), SLOT(w, reverse_route),
      SLOT(w, set_goto_waypoint), SLOT(w, update_waypoint_marks), SLOT(w, go_to_geo_position),
      SLOT(w, make_waypoint_mark), SLOT(w, clock_source), SLOT(w, current_vehicle_surface), SLOT(w, local_clock),
      SLOT(w, fetch_web_weather), SLOT(w, web_transport),
      SLOT(w, read_environment), SLOT(w, utc_clock), SLOT(w, send_weather_message), SLOT(w, send_game_message),
      SLOT(w, attach_hook), SLOT(w, follow_road), SLOT(w, vehicle_ray_query), SLOT(w, vehicle_blast_query),
      SLOT(w, deck_velocity_query), SLOT(w, draw_g_force_tint), SLOT(w, draw_view_labels), SLOT(w, draw_status_line),
      SLOT(w, draw_camera_info), SLOT(w, has_current_vehicle), SLOT(w, current_vehicle_has_elements),
      SLOT(w, current_vehicle_has_components), SLOT(w, paint_loading), SLOT(w, set_fog_and_light),
      SLOT(w, set_mesh_effect_params), SLOT(w, refresh_shadow_map), SLOT(w, update_height_maps),
      SLOT(w, render_screen_texture), SLOT(w, render_reflection_texture), SLOT(w, render_refraction_texture),
      SLOT(w, render_shadow_cascades), SLOT(w, render_shore_wake_texture), SLOT(w, import_older_scenery),
      SLOT(w, import_older_vehicle), SLOT(w, scene_lost_device), SLOT(w, scene_reset_device),
      SLOT(w, spawn_explosion_burst), SLOT(w, spawn_splash_burst), SLOT(w, spawn_smoke),
      SLOT(w, clear_vehicle_overlap), SLOT(w, keep_nearest_bow_point), SLOT(w, on_collision_course),
      SLOT(w, detach_camera_if_current), SLOT(w, ejection_camera), SLOT(w, forget_camera_target),
      SLOT(w, release_cable), SLOT(w, vehicle_table), SLOT(w, clear_all_tracks), SLOT(w, shader_source),
      SLOT(w, scene_nav_window), SLOT(w, scene_exit_to_menu), SLOT(w, weapon_hit_resolver),
      SLOT(w, object_hit_resolver), SLOT(w, vehicle_hit_resolver),
  });
}

// The windows the menu bar, the keys and the requests open, and what the windows ask of the
// program.
TEST(ProgramLinks, TheMenusWindowsAndLinksAreFilled) {
  // The same window can have a slot in both tables: p.instant_replay and t.instant_replay, or
  // p.script_manager and t.script_manager. One can be filled while the other is empty, so such
  // windows are listed once for each table.
  const gui_window_procs& p = g_gui.procs;
  const scene::window_table& t = g_scene.windows;
  const dialog_links& d = g_dialog_links;
  // The three records go into one table, so a single pass reports the gaps in all of them, and the
  // prefix p, t or d tells which record to fill.
  expect_filled({
      SLOT(p, menu_bar), SLOT(p, main_menu), SLOT(p, quit), SLOT(p, message_box), SLOT(p, video_graphics),
      SLOT(p, sound_properties), SLOT(p, joystick_properties), SLOT(p, joystick_buttons), SLOT(p, keyboard_buttons),
      SLOT(p, load_situation), SLOT(p, scenery_design), SLOT(p, elevation_editor), SLOT(p, texture_editor),
      SLOT(p, texture_design), SLOT(p, vegetation_design), SLOT(p, object_design), SLOT(p, weather_and_time),
      SLOT(p, forecast_weather), SLOT(p, advanced_weather), SLOT(p, water_settings), SLOT(p, land_settings),
      SLOT(p, select_vehicles), SLOT(p, adjust_vehicles), SLOT(p, graphic_settings), SLOT(p, vehicle_views),
      SLOT(p, bounding_box), SLOT(p, performance_chart), SLOT(p, objects_management), SLOT(p, scenery_files),
      SLOT(p, instant_replay), SLOT(p, keys_and_controls), SLOT(p, about), SLOT(p, vehicle_properties),
      SLOT(p, vehicle_elements), SLOT(p, add_components), SLOT(p, panel_design), SLOT(p, new_vehicle),
      SLOT(p, vehicle_gallery), SLOT(p, script_manager), SLOT(p, docking_panel), SLOT(p, docking_points),
      SLOT(p, aviation_radar), SLOT(p, weapons_panel), SLOT(p, lights_panel), SLOT(p, sails_panel),
      SLOT(p, vehicle_parts), SLOT(p, situation_editor), SLOT(p, scenery_map), SLOT(p, select_situation),
      SLOT(p, save_situation), SLOT(p, select_animals), SLOT(p, netplay), SLOT(p, nmea_output),
      SLOT(p, router_settings),
      SLOT(t, marine_autopilot), SLOT(t, aviation_autopilot), SLOT(t, gps), SLOT(t, hud), SLOT(t, chart_map),
      SLOT(t, echo_sounder), SLOT(t, sonar), SLOT(t, radar), SLOT(t, aviation_radar), SLOT(t, telescope),
      SLOT(t, navigation_settings), SLOT(t, water_settings), SLOT(t, weather_and_time), SLOT(t, external_camera),
      SLOT(t, select_vehicles), SLOT(t, vehicle_gallery), SLOT(t, vehicle_parts), SLOT(t, sails_panel),
      SLOT(t, lights_panel), SLOT(t, docking_panel), SLOT(t, weapons_panel), SLOT(t, panel_selection),
      SLOT(t, script_manager), SLOT(t, instant_replay), SLOT(t, keys_and_controls), SLOT(t, chat_input),
      SLOT(t, attitude_indicator),
      SLOT(d, open_with_desktop), SLOT(d, set_scenery_editor_view), SLOT(d, create_external_windows),
  });
}

#undef SLOT

}  // namespace
