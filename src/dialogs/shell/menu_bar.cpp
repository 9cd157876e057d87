// The menu bar of a running situation: seven titles along the top edge, each with its pull-down
// menu. One table holds every entry: its menu, its caption, how it acts and the registry slot of
// the window it opens. A slot still empty (its window is not built yet) makes the entry do
// nothing at all; the window's code fills the slot and the entry works.
#include <array>
#include <functional>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "environment/terrain.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

enum menu_index : int {
  menu_situation, menu_change, menu_tools, menu_design, menu_network, menu_options, menu_help, menu_count
};

constexpr std::array<const char*, menu_count> menu_titles = {"Situation", "Change", "Tools", "Design",
                                                             "Network",   "Options", "Help"};

// How an entry acts.
enum class effect {
  opens,        // opened on the root beside the dialogs already open (brought to the front when there)
  opens_alone,  // the root's dialogs closed first, so that only the new one remains
  design,       // the cockpit panel hidden and the camera freed, `other` closed, the window toggled
  request,      // the GUI request, taken on the next frame; an editor that takes the root sets menu mode
  action,       // its own function, which checks what it needs
};

struct menu_entry {
  int menu;
  const char* caption;
  effect how;
  gui_window_proc* window = nullptr;  // where the window's callback is registered
  gui_window_proc* other = nullptr;   // design: the window it replaces
  int request = 0;
  bool takes_root = false;            // request: an editor replaces the root (no situation runs)
  void (*act)(gui_window& root) = nullptr;
};

void open_elevation_editor(gui_window& root);
void open_texture_editor(gui_window& root);
void toggle_vehicle_window(gui_window& root);
void open_chat(gui_window& root);
void send_ping(gui_window& root);
void open_manual(gui_window& root);

// The two registries the windows' code fills in.
constexpr gui_window_procs* P = &g_gui.procs;
constexpr scene::window_table* S = &g_scene.windows;

// The menus entry by entry, in the order they are listed.
constexpr menu_entry entries[] = {
    {menu_situation, "Load", effect::opens_alone, &P->load_situation},
    {menu_situation, "Save", effect::opens_alone, &P->save_situation},
    {menu_situation, "Exit", effect::opens_alone, &P->quit},

    {menu_change, "Vehicle", effect::opens_alone, &P->select_vehicles},
    {menu_change, "Weather", effect::opens_alone, &P->weather_and_time},
    {menu_change, "Position", effect::opens_alone, &S->chart_map},
    {menu_change, "Views", effect::opens_alone, &P->vehicle_views},
    {menu_change, "Animals", effect::opens_alone, &P->select_animals},
    {menu_change, "Water", effect::opens_alone, &P->water_settings},
    {menu_change, "Land", effect::opens_alone, &P->land_settings},
    {menu_change, "Scripts", effect::opens_alone, &P->script_manager},
    {menu_change, "Replay", effect::opens_alone, &P->instant_replay},

    {menu_tools, "Map", effect::opens, &S->chart_map},
    {menu_tools, "GPS", effect::opens, &S->gps},
    {menu_tools, "Radar", effect::opens, &S->radar},
    {menu_tools, "Sonar", effect::opens, &S->sonar},
    {menu_tools, "Camera", effect::opens, &S->external_camera},
    {menu_tools, "Panels", effect::opens, &S->panel_selection},
    {menu_tools, "Parts", effect::opens, &P->vehicle_parts},
    {menu_tools, "Sails", effect::opens, &P->sails_panel},
    {menu_tools, "Docking", effect::opens, &P->docking_panel},
    {menu_tools, "Lights", effect::opens, &P->lights_panel},
    {menu_tools, "Telescope", effect::opens, &S->telescope},
    {menu_tools, "Weapons", effect::opens, &P->weapons_panel},

    {menu_design, "Terrain", effect::design, &P->texture_design, &P->vegetation_design},
    {menu_design, "Vegetation", effect::design, &P->vegetation_design, &P->texture_design},
    {menu_design, "Elevations", effect::action, &P->elevation_editor, nullptr, 0, false, open_elevation_editor},
    {menu_design, "Textures", effect::action, &P->texture_editor, nullptr, 0, false, open_texture_editor},
    {menu_design, "Objects", effect::design, &P->object_design},
    {menu_design, "Vehicle", effect::action, nullptr, nullptr, 0, false, toggle_vehicle_window},
    {menu_design, "Scenery", effect::request, &P->scenery_design, nullptr, 12, true},
    {menu_design, "Titles", effect::request, &P->scenery_map, nullptr, 54},

    {menu_network, "Connect", effect::opens, &P->netplay},
    {menu_network, "Chat", effect::action, &S->chat_input, nullptr, 0, false, open_chat},
    {menu_network, "Ping", effect::action, nullptr, nullptr, 0, false, send_ping},
    {menu_network, "NMEA", effect::opens, &P->nmea_output},
    // The router's settings are reached from here only.
    {menu_network, "Router", effect::opens, &P->router_settings},

    {menu_options, "Video", effect::opens_alone, &P->video_graphics},
    {menu_options, "Sound", effect::opens_alone, &P->sound_properties},
    {menu_options, "Joystick", effect::opens_alone, &P->joystick_properties},
    {menu_options, "Keyboard", effect::opens_alone, &P->keyboard_buttons},
    {menu_options, "Graphics", effect::opens_alone, &P->graphic_settings},

    {menu_help, "Keys", effect::opens, &P->keys_and_controls},
    {menu_help, "Manual", effect::action, nullptr, nullptr, 0, false, open_manual},
    {menu_help, "About", effect::opens, &P->about},
};

// The n-th entry (from 0) of a menu; null past its end.
const menu_entry* entry_of(int menu, int n) {
  if (n < 0) return nullptr;
  for (const menu_entry& e : entries)
    if (e.menu == menu && n-- == 0) return &e;
  return nullptr;
}

void run_entry(const menu_entry& e, gui_window& root) {
  const gui_window_proc window = e.window ? *e.window : nullptr;
  // A window that is not registered yet: the entry does nothing.
  if (e.window && !window) return;
  switch (e.how) {
    case effect::opens: root.open_child(window, 0); break;
    case effect::opens_alone:
      root.close_dialogs();
      root.open_child(window, 0);
      break;
    case effect::design:
      g_scene.leave_vehicle_for_design();
      if (e.other && *e.other) root.close_child(*e.other);
      root.toggle_child(window);
      break;
    case effect::request:
      g_draw_2d.g_gui_request = e.request;
      if (e.takes_root) g_app.in_menu = true;
      break;
    case effect::action: e.act(root); break;
  }
}

// The menu's callback: a released entry acts; any other event, or a rect that is no entry (the
// hot zone, the filler), does nothing.
void act_on(int menu, gui_window* w, int event) {
  if (event != gui_event::released || !w) return;
  // Entry n (from 1) is rect n + 1: the hot zone comes first.
  const gui_rect* r = w->current();
  if (!r || r->kind != kind_menu_item) return;
  // The bar's dialogs open on the root that holds the menus.
  gui_window& root = w->parent ? *w->parent : g_gui;
  if (const menu_entry* e = entry_of(menu, w->current_rect - 2)) run_entry(*e, root);
}

// ---------------------------------------------------------------- the entries' own actions

// The elevation or texture editor takes the root from the camera's view; the running situation
// is saved first, so that Resume on the start screen comes back to it.
void open_scenery_editor(bool elevations) {
  const gui_window_proc editor = elevations ? P->elevation_editor : P->texture_editor;
  if (!editor) return;
  scene_proxie& w = g_scene_proxie;
  terrain& t = g_scene.terrain;
  float east = 0, north = 0;
  if (elevations)
    t.geo_to_grid_linear(w.camera_east, w.camera_north, &east, &north);
  else
    t.geo_to_grid(w.camera_east, w.camera_north, &east, &north);
  const float cell = t.cell_size > 0 ? t.cell_size : 1;
  const frame& cam = g_scene.main_camera;
  const float height = cam.world.m[3][1] + w.origin_y;
  if (g_dialog_links.set_scenery_editor_view)
    g_dialog_links.set_scenery_editor_view(east / cell, north / cell, height / cell, cam.get_pitch(),
                                           cam.get_heading());
  g_scene.write_situation(scene::last_position_file, nullptr, true);
  g_draw_2d.g_gui_request = elevations ? 13 : 14;
  g_app.in_menu = true;
}
void open_elevation_editor(gui_window&) { open_scenery_editor(true); }
void open_texture_editor(gui_window&) { open_scenery_editor(false); }

// The vehicle window that fits the current vehicle: its components, its elements, its
// properties, or a new vehicle without one.
void toggle_vehicle_window(gui_window& root) {
  const scene_proxie& w = g_scene_proxie;
  auto yes = [](const std::function<bool()>& test) { return test && test(); };
  gui_window_proc proc = P->new_vehicle;
  if (yes(w.current_vehicle_has_components))
    proc = P->add_components;
  else if (yes(w.current_vehicle_has_elements))
    proc = P->vehicle_elements;
  else if (yes(w.has_current_vehicle))
    proc = P->vehicle_properties;
  if (proc) root.toggle_child(proc);
}

// The chat line opens with the keyboard on it: typed keys go to the line at once.
void open_chat(gui_window& root) {
  const gui_window_proc proc = g_scene.windows.chat_input;
  if (!proc) return;
  root.open_child(proc, 0);
  if (gui_window* c = root.find_child_by_callback(proc)) c->take_text_entry();
}

// A ping to every player; the session answers with the round trip. Nothing without a session.
void send_ping(gui_window&) { g_net_session.send_message(net::ping_request, net_session::all_players); }

void open_manual(gui_window&) { open_program_document("help\\index.htm"); }

}  // namespace

void menu_bar_window_proc(gui_window* w, int event) {
  if (event != gui_event::open || !w) return;
  static constexpr std::array<gui_window_proc, menu_count> menu_procs = {
      situation_menu_proc, change_menu_proc,  tools_menu_proc, design_menu_proc,
      network_menu_proc,   options_menu_proc, help_menu_proc};
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  w->clear();
  w->open = true;
  // The titles show when the mouse comes within 0.4 of the top edge.
  w->set_frame(-W, H - 0.4f, W, H, style_menu_bar);
  for (int m = 0; m < menu_count; ++m) {
    w->add_menu(menu_titles[static_cast<std::size_t>(m)], menu_procs[static_cast<std::size_t>(m)]);
    gui_window* pull_down = w->last_child();
    if (!pull_down) continue;
    for (const menu_entry& e : entries)
      if (e.menu == m) pull_down->add_menu_item(e.caption);
  }
  g_app.in_menu = false;
}

void situation_menu_proc(gui_window* w, int event) { act_on(menu_situation, w, event); }
void change_menu_proc(gui_window* w, int event) { act_on(menu_change, w, event); }
void tools_menu_proc(gui_window* w, int event) { act_on(menu_tools, w, event); }
void design_menu_proc(gui_window* w, int event) { act_on(menu_design, w, event); }
void network_menu_proc(gui_window* w, int event) { act_on(menu_network, w, event); }
void options_menu_proc(gui_window* w, int event) { act_on(menu_options, w, event); }
void help_menu_proc(gui_window* w, int event) { act_on(menu_help, w, event); }
