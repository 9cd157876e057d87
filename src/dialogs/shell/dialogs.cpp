/*
 * Connects the program's windows to the places that open them, and passes documents and web
 * addresses on to the desktop. link_dialogs() fills the toolkit's and the scene's callback tables
 * and also installs the desktop opener. open_program_document() and open_web_page() check their
 * target and hand it to that opener, so it must be installed before either can succeed. Both
 * report failure by returning false after writing a log line.
 */
#include "dialogs/animals/animals_window.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/network/net_windows.h"
#include "dialogs/settings/settings_windows.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/vehicles/vehicle_windows.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/editor/vehicle_editor.h"
#include "dialogs/shell/status_line.h"
#include "dialogs/situations/situation_windows.h"
#include "dialogs/weather/weather_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/helper_process.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

// Plain assignments, so a second call just sets the same callbacks again. Several windows, such as
// weather_and_time and water_settings, stand in both tables; a changed callback must be replaced
// in each.
void link_dialogs() {
  gui_window_procs& p = g_gui.procs;
  p.menu_bar = menu_bar_window_proc;
  p.main_menu = main_menu_window_proc;
  p.quit = quit_window_proc;
  p.about = about_window_proc;
  p.message_box = message_box_window_proc;
  p.weather_and_time = weather_and_time_window_proc;
  p.forecast_weather = forecast_weather_window_proc;
  p.advanced_weather = advanced_weather_window_proc;
  p.joystick_properties = joystick_properties_window_proc;
  p.joystick_buttons = joystick_buttons_window_proc;
  p.keyboard_buttons = keyboard_buttons_window_proc;
  p.keys_and_controls = keys_and_controls_window_proc;
  p.netplay = netplay_window_proc;
  p.nmea_output = nmea_output_window_proc;
  p.router_settings = router_settings_window_proc;
  p.select_animals = select_animals_window_proc;
  p.select_vehicles = select_vehicles_window_proc;
  p.vehicle_gallery = vehicle_gallery_window_proc;
  p.adjust_vehicles = adjust_vehicles_window_proc;
  p.new_vehicle = new_vehicle_window_proc;
  p.add_components = add_components_window_proc;
  p.vehicle_elements = vehicle_elements_window_proc;
  p.vehicle_properties = vehicle_properties_window_proc;
  p.panel_design = panel_design_window_proc;
  p.video_graphics = video_graphics_window_proc;
  p.sound_properties = sound_properties_window_proc;
  p.graphic_settings = graphic_settings_window_proc;
  p.land_settings = land_settings_window_proc;
  p.water_settings = water_settings_window_proc;
  p.select_situation = select_situation_window_proc;
  p.load_situation = load_situation_window_proc;
  p.save_situation = save_situation_window_proc;
  p.situation_editor = situation_editor_window_proc;
  p.instant_replay = instant_replay_window_proc;
  p.script_manager = script_manager_window_proc;
  p.bounding_box = bounding_box_window_proc;
  p.docking_points = docking_points_window_proc;
  p.vehicle_views = vehicle_views_window_proc;
  p.docking_panel = docking_panel_window_proc;
  p.lights_panel = lights_panel_window_proc;
  p.vehicle_parts = vehicle_parts_window_proc;
  p.sails_panel = sails_panel_window_proc;
  p.aviation_radar = aviation_radar_window_proc;
  p.weapons_panel = weapons_panel_window_proc;
  p.performance_chart = performance_chart_window_proc;
  scene::window_table& s = g_scene.windows;
  s.aviation_radar = aviation_radar_window_proc;
  s.weapons_panel = weapons_panel_window_proc;
  s.navigation_settings = navigation_settings_window_proc;
  s.hud = hud_window_proc;
  s.attitude_indicator = attitude_indicator_window_proc;
  s.chat_input = chat_input_window_proc;
  s.weather_and_time = weather_and_time_window_proc;
  s.keys_and_controls = keys_and_controls_window_proc;
  s.external_camera = external_camera_window_proc;
  s.panel_selection = panel_selection_window_proc;
  s.water_settings = water_settings_window_proc;
  s.select_vehicles = select_vehicles_window_proc;
  s.vehicle_gallery = vehicle_gallery_window_proc;
  s.aviation_autopilot = aviation_autopilot_window_proc;
  s.marine_autopilot = marine_autopilot_window_proc;
  s.instant_replay = instant_replay_window_proc;
  s.script_manager = script_manager_window_proc;
  s.docking_panel = docking_panel_window_proc;
  s.lights_panel = lights_panel_window_proc;
  s.vehicle_parts = vehicle_parts_window_proc;
  s.sails_panel = sails_panel_window_proc;
  s.telescope = telescope_window_proc;
  // Captures nothing and ignores its window argument; the globals are read at the time of each
  // call.
  g_scene_proxie.draw_status_line = [](gui_window*) {
    draw_status_line(g_scene, g_scene_proxie, g_draw_2d, g_status_line);
  };
  // This replaces an opener set earlier, so a substitute has to be put in after link_dialogs() has
  // run.
  g_dialog_links.open_with_desktop = [](const std::string& target) {
    std::string why;
    // The target travels as one element of the argument list. True means that the launch
    // succeeded, not that the desktop application could show the target.
    if (platform::launch_detached("xdg-open", {target}, &why)) return true;
    // The reason goes through "%s" so that a percent sign in it is not read as a format.
    g_app.log_message("%s", why.c_str());
    return false;
  };
}

bool open_program_document(const char* program_path) {
  // A null path is looked up as an empty one, since a std::string cannot be built from null.
  const std::optional<std::string> native = platform::find_path(program_path ? program_path : "");
  // A directory is refused like a missing file, with the same message.
  if (!native || platform::is_directory(program_path)) {
    g_app.log_message("The document %s is missing", program_path ? program_path : "");
    return false;
  }
  // With the error code std::filesystem::absolute() reports failure here instead of throwing, and
  // the path as found is used. An absolute path does not depend on the working directory of
  // whoever opens it.
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(*native, ec);
  const std::string target = ec ? *native : whole.string();
  // An empty std::function throws when called, so it is tested first; an opener that was never set
  // counts as a failure.
  if (!g_dialog_links.open_with_desktop || !g_dialog_links.open_with_desktop(target)) {
    g_app.log_message("The document %s could not be opened", program_path);
    return false;
  }
  return true;
}

bool open_web_page(const std::string& address) {
  auto starts = [&](const char* scheme) {
    const std::string s(scheme);
    if (address.size() <= s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != s[i]) return false;
    return true;
  };
  // The scheme alone is not enough: one blank, tab, line break or other control byte anywhere
  // turns the result back to false. Bytes from 128 up pass, because the comparison is made
  // unsigned.
  bool plain = starts("http://") || starts("https://");
  // The opener takes it as one argument; blanks and control bytes have no place in an address.
  for (char c : address)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) plain = false;
  if (!plain) {
    // Refused text can be of any length, so the log line takes at most its first 100 bytes.
    g_app.log_message("Not opened: \"%.100s\" is no web address", address.c_str());
    return false;
  }
  if (!g_dialog_links.open_with_desktop || !g_dialog_links.open_with_desktop(address)) {
    g_app.log_message("The web page %.200s could not be opened", address.c_str());
    return false;
  }
  return true;
}
