// "Scenery Files": clears, loads and saves the user and generated objects of the scenery, saves
// the selection to absolute, relative and tile files, generates the generated objects, adds
// placement files to objects.txt and takes the last one out again. Design mode stays on while it
// is open. Every save says whether it wrote its file.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/d3d_app.h"
#include "design/design_dialog.h"
#include "design/design_objects.h"
#include "design/scenery_files.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/file_dialog.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

namespace sf = scenery_files;

// The message-box states of the window (the option value of its questions).
enum state : int {
  // Given to plain messages. `run_state` has no case for it, so confirming such a message falls to
  // `default` and does nothing.
  no_action = 0,
  load_user = 1,
  save_user = 2,
  load_generated = 3,
  save_generated = 4,
  save_tile = 5,
  generate = 6,
  remove_last = 7,
  clear_all = 8,
  load_all = 9,
  load_absolute = 10,
  save_absolute = 11,
  save_relative = 12,
  add_absolute = 13,
  add_relative = 14,
  load_relative = 15,
};

// `text` is both the button's label and the key `clicked` compares, so a label changed in the
// table must be changed there too, or the button stops responding.
struct button_row {
  const char* text;
  const char* help;
};

// The row order is the order on screen, and a row's index is also its button's distance from
// `first_button`. `clicked` and `tick` both count on that.
constexpr button_row buttons[] = {
    {"Clear All Objects",
     "This function clears the user and generated\n\t\t\t\tobjects from view, to delete them from disk\n\t\t\t\tsave the "
     "user and generated objects after clear."},
    {"Load All Objects",
     "This function loads the user and generated\n\t\t\t\tobjects from disk, use this function to see\n\t\t\t\thow your "
     "scenery looks when loaded."},
    {"Load user objects",
     "This function loads the user objects from disk\n\t\t\t\tuse this function to see which objects you "
     "have\n\t\t\t\tadded so far to your scenery."},
    {"Save user objects",
     "This function saves the user objects\n\t\t\t\tloaded from disk and ones added to view\n\t\t\t\tuse this function "
     "to save objects directly."},
    {"Load generated objects",
     "This function loads the generated objects\n\t\t\t\tfrom disk, use this function to see which\n\t\t\t\tgenerated "
     "objects you have in scenery."},
    {"Save generated objects",
     "This function saves the generated objects\n\t\t\t\tloaded from disk but not ones added to view\n\t\t\t\tuse this "
     "function to save empty object lists\n\t\t\t\tor lists without the objects you deleted."},
    {"Save tile objects",
     "This function saves the objects close\n\t\t\t\tto camera relative to a single texture\n\t\t\t\tuse this function "
     "to save only the objects\n\t\t\t\tnecessary to genrate objects for a single\n\t\t\t\ttexture on which the camera "
     "is located."},
    {"Generate objects",
     "This function generates the automatic\n\t\t\t\tobjects from individual tile objects saved.\n\t\t\t\tuse this "
     "function to see how the generated\n\t\t\t\tobjects from all your tiles look."},
    {"Load absolute file",
     "This function loads objects saved in their\n\t\t\t\tabsolute position, use this function to load\n\t\t\t\tand edit "
     "objects created in a specific area\n\t\t\t\tand to see how these objects look as a group."},
    {"Load relative file",
     "This function loads objects saved in their\n\t\t\t\trelative position, use this function to load\n\t\t\t\tand edit "
     "objects created in a specific area\n\t\t\t\tand to see how these objects look as a group."},
    {"Save absolute file",
     "This function saves selected objects in their\n\t\t\t\tabsolute position, use this function to "
     "save\n\t\t\t\tobjects and load them again in the same position,\n\t\t\t\twhen no objects are selected all visible "
     "objects\n\t\t\t\tare saved."},
    {"Save relative file",
     "This function saves objects in a position\n\t\t\t\trelative to the camera, use this function to\n\t\t\t\tsave "
     "objects created in one place and use them\n\t\t\t\tin another, when no objects are selected all\n\t\t\t\tvisible "
     "objects are saved."},
    {"Add absolute file",
     "This function adds objects created in specific\n\t\t\t\tpositions, use this function to add groups "
     "of\n\t\t\t\tobjects you have made in specific positions to\n\t\t\t\tthe user objects of your scenery."},
    {"Add relative file",
     "This function adds objects created relative\n\t\t\t\tto the camera, use this function to add "
     "groups\n\t\t\t\tof objects you have made in new positions and using\n\t\t\t\tthem again and again in your "
     "scenery."},
    {"Remove last file",
     "This function removes the last entry made to\n\t\t\t\tthe user objects file, use this function to "
     "remove\n\t\t\t\tthe last absolute or relative file added."},
};
constexpr int button_count = static_cast<int>(sizeof buttons / sizeof buttons[0]);

// The window's rects by their 1-based index; one window at a time.
struct files_window_state {
  // A rect index minus this gives the row in `buttons`. With 5 here, rect 7 is row 2, "Load user
  // objects".
  int first_button = 0;  // the buttons follow one another
  int pick = 0, common = 0, help = 0, manage = 0, design = 0;
  // Carries the entry from the click to the confirmed answer, where `remove_last_entry` compares
  // it with the file as it is by then.
  sf::last_entry last;  // found by "Remove last file", removed when confirmed
};
files_window_state g_state;
// Kept for the run: the "Common Dialogs" box and the tab switch.
bool g_common_dialogs = false;
// Set when a tab closes the window, so that the close event can tell a change to another design
// window from an ordinary close.
bool g_switching = false;

gui_rect* rect(gui_window& w, int index) { return w.rect_at(index); }

// Cut to 127 characters. A 119-character name in "[...] added to [objects.txt]" makes 144, so the
// end of that message is lost.
void status(const std::string& text) { g_scene_proxie.status_text = text.substr(0, 127); }
void status_saved(const std::string& file, bool written) {
  status("[" + file + (written ? "] saved" : "] not saved"));
}

// In this window `kind` 0 is a yes/no question, 1 a message, 2 a text entry that gets its starting
// text in `reply`, and 3 a file list that gets its search pattern there. `option` comes back as
// the message box's tag and picks the case in `run_state`.
void ask(gui_window& w, const char* title, const std::string& text, int kind, int option, const char* reply = "") {
  ask_design_question(w, title, text.c_str(), kind, option, reply);
}
void question(gui_window& w, const char* title, const std::string& text, int option) { ask(w, title, text, 0, option); }
void selection_error(gui_window& w) { ask(w, "Selection Error", "Select the objects you wish to save.", 1, no_action); }

// The camera's world position and its longitude and latitude.
vec3 camera_position() {
  const scene_proxie& p = g_scene_proxie;
  // The main camera stands in while `camera_world` is null.
  return p.camera_world ? p.camera_world->position() : g_scene.main_camera.get_position();
}
void camera_geo(float& east, float& north) {
  // The ground plane is x and z; y is left out of the conversion.
  const vec3 c = camera_position();
  g_scene.terrain.world_to_geo(c.x, c.z, &east, &north);
}
float camera_heading() { return g_scene_proxie.camera_heading ? *g_scene_proxie.camera_heading : 0.0f; }

// Loading: the loading screen, the objects cleared, `read`, the instances made around the camera.
template <class reader>
void clear_and_load(const char* reading, const char* loading, reader&& read) {
  scene& s = g_scene;
  scene_proxie& p = g_scene_proxie;
  g_draw_2d.begin_loading_screen();
  p.loading_message("%s", reading);
  // The selection goes before the objects it refers to are cleared.
  p.clear_selection();
  s.clear_all_objects();
  // `read` runs before this function returns, so the callers' lambdas may capture their file name
  // by reference.
  read(s);
  p.loading_message("%s", loading);
  // Comes after `read`, since the instances are made from the objects just read.
  s.update_object_instances(true);
  g_draw_2d.end_loading_screen();
}

void run_state(gui_window& w, int option, const std::string& chosen);

void log_status() { g_scene_proxie.push_message(g_scene_proxie.status_text); }

// The placement file a list or text entry answered, refused (with a message) unless it is one
// plain name inside the scenery folder.
bool chosen_name_usable(gui_window& w, const std::string& chosen) {
  // Used by the cases of `run_state` that take a file name, before the name reaches a path or a
  // line of objects.txt. On false the message is already shown, so the caller only has to stop.
  if (sf::name_usable(chosen, sf::object_file_name_limit)) return true;
  g_app.log_message("Object file name refused: %.200s", chosen.c_str());
  ask(w, "Scenery Files",
      "A file name is one name of at most 119 characters without spaces, folders or control characters.", 1,
      no_action);
  return false;
}

// Reached from `answered` after a confirmed message box, or straight from `system_dialog` with the
// chosen name. Generating, adding and removing call it again with a load state, so the view shows
// the file they have just changed. `chosen` matters only to the states that work on a placement
// file.
void run_state(gui_window& w, int option, const std::string& chosen) {
  scene& s = g_scene;
  scene_proxie& p = g_scene_proxie;
  switch (option) {
    case load_user:
      clear_and_load("Reading User Defined Objects", "Loading User Defined Objects",
                     [](scene& sc) { sc.read_placement_file("objects.txt", false); });
      status("[objects.txt] loaded");
      break;
    case save_user: status_saved("objects.txt", s.save_user_objects()); break;
    case load_generated:
      clear_and_load("Reading Generated Objects", "Loading Generated Objects",
                     [](scene& sc) { sc.read_object_file("tile_objects.txt"); });
      status("[tile_objects.txt] loaded");
      break;
    case save_generated: status_saved("tile_objects.txt", s.save_generated_objects()); break;
    case save_tile: {
      const std::string name = s.tile_object_file_name();
      // An empty name means no land texture was found, so there is no file to save to and the save
      // is not tried.
      if (name.empty()) {
        status("No land texture under the objects: tile objects not saved");
        g_app.log_message("Tile objects not saved: no land texture lies under the selection");
        break;
      }
      status_saved(name, s.save_tile_unit_objects(name));
      break;
    }
    case generate:
      // The old file is not loaded as though it were the new one.
      if (!s.generate_tile_objects("tile_objects.txt")) {
        status("[tile_objects.txt] not generated");
        log_status();
        break;
      }
      status("[tile_objects.txt] generated");
      // Pushed to the message list now, because the load that follows replaces the status text
      // with "[tile_objects.txt] loaded".
      log_status();
      run_state(w, load_generated, chosen);
      break;
    case remove_last:
      // Uses the entry stored when the button was clicked. If the file no longer ends in that
      // entry, or can't be read or written, the loaded objects stay as they are.
      if (!sf::remove_last_entry(p.scenery_name, g_state.last)) {
        status("[objects.txt] not changed");
        break;
      }
      run_state(w, load_user, chosen);
      break;
    case clear_all:
      p.clear_selection();
      s.clear_all_objects();
      status("All objects cleared");
      break;
    case load_all:
      // Both files are read within one clear. Running `load_generated` and then `load_user` would
      // not do, as the second clears what the first has read.
      clear_and_load("Reading All Objects", "Loading All Objects", [](scene& sc) {
        sc.read_object_file("tile_objects.txt");
        sc.read_placement_file("objects.txt", false);
      });
      status("[objects.txt] and [tile_objects.txt] loaded");
      break;
    case load_absolute:
      if (!chosen_name_usable(w, chosen)) break;
      clear_and_load("Reading Absolute Objects File", "Loading User Defined Objects",
                     [&chosen](scene& sc) { sc.read_placement_file(chosen.c_str(), false); });
      status("[" + chosen + "] loaded");
      break;
    case save_absolute:
    case save_relative: {
      const bool absolute = option == save_absolute;
      const std::string name = sf::placement_file_name(chosen, absolute ? "abs_" : "rel_");
      // Checks the finished name, not the typed one, because prefix and extension count towards
      // the limit: 112 typed characters plus "abs_" and ".txt" make 120 and are refused.
      if (!chosen_name_usable(w, name)) break;
      status_saved(name, absolute ? s.save_absolute_objects(name) : s.save_relative_objects(name));
      break;
    }
    case add_absolute:
    case add_relative: {
      if (!chosen_name_usable(w, chosen)) break;
      // Large enough for the longest line: a 119-character name, three `%f` values of at most 47
      // characters for a finite float, and 12 characters of tabs, digits and newline make 272,
      // plus the terminator.
      char line[320];
      if (option == add_absolute) {
        // "abs_pier.txt" gives the name, four zeros and three ones, separated by tabs. The
        // relative form below puts the camera's longitude, latitude and heading in place of the
        // first, second and fourth zero.
        std::snprintf(line, sizeof line, "%s\t0\t0\t0\t0\t1\t1\t1\n", chosen.c_str());
      } else {
        float east = 0, north = 0;
        camera_geo(east, north);
        std::snprintf(line, sizeof line, "%s\t%f\t%f\t0\t%f\t1\t1\t1\n", chosen.c_str(), static_cast<double>(east),
                      static_cast<double>(north), static_cast<double>(camera_heading()));
      }
      if (!sf::append_reference(p.scenery_name, line)) {
        status("[" + chosen + "] not added to [objects.txt]");
        break;
      }
      status("[" + chosen + "] added to [objects.txt]");
      // Pushed before the reload, which overwrites the status with "[objects.txt] loaded".
      log_status();
      run_state(w, load_user, chosen);
      break;
    }
    case load_relative:
      if (!chosen_name_usable(w, chosen)) break;
      clear_and_load("Reading Objects", "Loading User Defined Objects", [&chosen](scene& sc) {
        // The group's origin: the camera's place and heading, in the next free slots.
        if (sc.instance_count < scene::instance_capacity && sc.model_count < scene::model_capacity) {
          float east = 0, north = 0;
          camera_geo(east, north);
          instance_record& r = sc.instances[static_cast<std::size_t>(sc.instance_count)];
          // The record gets the place twice: as grid coordinates in `east` and `north`, and as
          // longitude and latitude in `values`.
          sc.geo_to_grid(east, north, r.east, r.north);
          r.values[0] = east;
          r.values[1] = north;
          auto& params = sc.model_params[static_cast<std::size_t>(sc.model_count)];
          // The heading takes the second place, and the three ones match those a reference line in
          // objects.txt carries.
          params = {0, camera_heading(), 1, 1, 1, 0};
        }
        // Must follow the block above, which prepares the origin. The `true` sets this read apart
        // from the absolute ones, which pass false.
        sc.read_placement_file(chosen.c_str(), true);
      });
      status("[" + chosen + "] loaded");
      break;
    default: break;
  }
}

// The desktop's chooser, with "Common Dialogs" checked in a window: the state runs at once with
// the chosen name, or a message says why the file can't be taken. False when it is not used.
bool system_dialog(gui_window& w, int option, const char* title, const char* prefix, bool save) {
  // False sends `choose_file` on to its own list or text entry, so the checked box has no effect
  // outside windowed mode or where the platform has no chooser.
  if (!g_common_dialogs || !g_app.windowed || !platform::file_dialog_available()) return false;
  const std::string folder = platform::path_for_writing("scenery\\" + g_scene_proxie.scenery_name);
  // A save proposes a full name such as "abs_misc_objects.txt"; a load passes just the prefix,
  // such as "abs_".
  const auto chosen = platform::choose_file(title, folder, std::string(prefix) + (save ? ".txt" : ""), save);
  // Nothing was chosen, but the chooser was shown. Returning false here would make `choose_file`
  // ask a second time in the program.
  if (!chosen) return true;
  std::string name;
  switch (sf::chosen_in_folder(*chosen, folder, name)) {
    // `name` is lower-cased by now, and no further question is asked: the choice itself counts as
    // the confirmation.
    case sf::chosen_place::inside: run_state(w, option, name); break;
    case sf::chosen_place::space:
      ask(w, "Incompatible path name found", "Path name or file name cannot contain spaces.", 1, no_action);
      break;
    case sf::chosen_place::outside:
      ask(w, "Scenery path not found", "Select directory inside your scenery.", 1, no_action);
      break;
  }
  return true;
}

// A file to load, add or save: the desktop's chooser, else the in-program list of the scenery's
// files or a text entry.
void choose_file(gui_window& w, int option, const char* dialog_title, const char* title, const char* text,
                 const char* prefix, bool save) {
  if (system_dialog(w, option, dialog_title, prefix, save)) return;
  char pattern[256];
  if (save) {
    ask(w, title, text, 2, option, prefix);
    return;
  }
  // For scenery "alps" and prefix "abs_" this gives "scenery\alps\abs_*.txt", so the list is
  // limited to files that start with the prefix.
  std::snprintf(pattern, sizeof pattern, "scenery\\%s\\%s*.txt", g_scene_proxie.scenery_name.c_str(), prefix);
  ask(w, title, text, 3, option, pattern);
}

bool has_selection() { return g_scene_proxie.selected_count() > 0; }

void clicked(gui_window& w) {
  files_window_state& s = g_state;
  const int at = w.current_rect;
  if (at == s.manage || at == s.design) {
    // Set before `w.close()`, so that the close event finds it. The return matters too: nothing
    // below should work on a window that has been closed.
    g_switching = true;
    g_draw_2d.g_gui_request = at == s.manage ? 30 : 29;
    w.close();
    return;
  }
  if (at == s.pick) {
    g_scene_proxie.design_tool = rect_checked(w, s.pick) ? 256 : 0;
    return;
  }
  // Takes over the box's state on a button click as well, so `system_dialog` goes by what the
  // window shows.
  if (at != s.common) g_common_dialogs = rect_checked(w, s.common);
  if (at == s.common) {
    g_common_dialogs = rect_checked(w, s.common);
    return;
  }
  // Rects before the first button give a negative number and those after the fifteenth give 15 or
  // more; both are ignored.
  const int b = at - s.first_button;
  if (b < 0 || b >= button_count) return;
  const std::string which = buttons[b].text;
  if (which == "Clear All Objects") {
    question(w, "Clear All", "Ok to clear all objects", clear_all);
  } else if (which == "Load All Objects") {
    question(w, "Load All", "Load [tile_objects.txt] and [objects.txt]", load_all);
  } else if (which == "Load user objects") {
    question(w, "Load User Objects", "Ok to load [objects.txt]", load_user);
  } else if (which == "Save user objects") {
    question(w, "Save User Objects", "Ok to save [objects.txt]", save_user);
  } else if (which == "Load generated objects") {
    question(w, "Load Generated Objects", "Ok to load [tile_objects.txt]", load_generated);
  } else if (which == "Save generated objects") {
    question(w, "Save Generated Objects", "Ok to save [tile_objects.txt]", save_generated);
  } else if (which == "Save tile objects") {
    // Refused before the question is asked, since the name shown in it depends on the land texture
    // under the selection. The absolute and relative saves below need a selection as well.
    if (!has_selection()) return selection_error(w);
    question(w, "Save Tile Objects", "Save objects to file " + g_scene.tile_object_file_name(), save_tile);
  } else if (which == "Generate objects") {
    question(w, "Generate Tile Objects", "Ok to generate tile objects", generate);
  } else if (which == "Load absolute file") {
    choose_file(w, load_absolute, "Load Absolute File", "Load Absolute File", "Select file to load", "abs_", false);
  } else if (which == "Load relative file") {
    choose_file(w, load_relative, "Load Relative File", "Add Relative Objects", "Select file to load at camera position", "rel_", false);
  } else if (which == "Save absolute file") {
    if (!has_selection()) return selection_error(w);
    choose_file(w, save_absolute, "Save Absolute File", "Save Absolute File", "Save objects to file", "abs_misc_objects", true);
  } else if (which == "Save relative file") {
    if (!has_selection()) return selection_error(w);
    choose_file(w, save_relative, "Save Relative File", "Save Relative File", "Save objects to file", "rel_misc_objects", true);
  } else if (which == "Add absolute file") {
    choose_file(w, add_absolute, "Add Absolute File", "Add Absolute Objects", "Select file to add at original position", "abs_", false);
  } else if (which == "Add relative file") {
    choose_file(w, add_relative, "Add Relative File", "Add Relative Objects", "Select file to add at camera position", "rel_", false);
  } else if (which == "Remove last file") {
    // No question appears when there is no entry to remove or the file can't be read. Otherwise
    // the entry is kept in `g_state`, as the answer arrives in a later event.
    const auto last = sf::read_last_entry(g_scene_proxie.scenery_name);
    if (!last) return;
    s.last = *last;
    question(w, "Remove Last Object", "Ok to remove [" + last->name + "]", remove_last);
  }
}

void answered(gui_window& w) {
  const draw_2d& d = g_draw_2d;
  // Only result 1 carries on. The tag is the `option` passed to `ask`, and the reply is the typed
  // or listed file name.
  if (d.msgbox_result != 1) return;
  run_state(w, d.msgbox_tag, d.msgbox_reply);
}

// The help box follows the button under the mouse.
void tick(gui_window& w) {
  files_window_state& s = g_state;
  gui_rect* help = rect(w, s.help);
  if (!help) return;
  const int under = w.hovered_rect;
  const int b = under - s.first_button;
  // The rect under the mouse may be absent or belong to something other than a button. Both are
  // tested before its position and the row's help text are used.
  const gui_rect* button = rect(w, under);
  if (button && b >= 0 && b < button_count) {
    help->y2 = button->y2;
    // The box hangs 0.4 down from the top edge of the hovered button, so it moves along the column
    // with the mouse.
    help->y1 = button->y2 - 0.4f;
    help->set_text(buttons[b].help);
    help->visible = true;
  } else {
    help->set_text("");
    help->visible = false;
  }
}

void build(gui_window& w) {
  files_window_state& s = g_state;
  lay_out_design_dialog(w, 0.3f, -1.5f, 1.3f, "Scenery Files");
  auto add = [&w](float x1, float y1, float x2, float y2, int kind, const char* text) {
    return add_text_rect(w, x1, y1, x2, y2, kind, text);
  };
  // Fifteen rows of 0.16 bring `top` from 1.22 to -1.18. The check boxes then reach down to -1.42,
  // and the tabs begin at -1.5. One more button would push "Common Dialogs" down to -1.58, into
  // the tabs.
  float top = 1.22f;
  for (int i = 0; i < button_count; ++i) {
    const int at = add(-0.27f, top - 0.12f, 0.27f, top, kind_push_button, buttons[i].text);
    // Only the first index is kept, so nothing else may be added to the window inside this loop.
    if (i == 0) s.first_button = at;
    top -= 0.16f;
  }
  s.pick = add(-0.27f, top - 0.1f, 0.27f, top, kind_check_box, "Pick objects");
  top -= 0.14f;
  s.common = add(-0.27f, top - 0.1f, 0.27f, top, kind_check_box, "Common Dialogs");
  s.manage = add(-0.28f, -1.6f, -0.02f, -1.5f, kind_tab, "Manage");
  s.design = add(0.02f, -1.6f, 0.28f, -1.5f, kind_tab, "Design");
  s.help = add(-1.4f, 0.8f, -0.35f, 1.2f, kind_label, "");
  gui_rect* help = rect(w, s.help);
  help->set_fill_color(255, 255, 128, 192);
  help->filled = true;
  // The help box is for reading only, and it stays hidden until `tick` finds the mouse over a
  // button.
  help->pressable = false;
  help->text_centred = false;
  help->text_left = true;
  help->visible = false;
  rect(w, s.pick)->checked = true;
  // The box is restored from the value kept for the run, so the choice outlasts closing the
  // window.
  rect(w, s.common)->checked = g_common_dialogs;

  // A tool that is already set is left alone; only 0 is replaced, with the value the checked "Pick
  // objects" box stands for.
  if (g_scene_proxie.design_tool == 0) g_scene_proxie.design_tool = 256;
  status("Design mode enabled");
  w.wants_tick = true;
}

}  // namespace

void scenery_files_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: clicked(*w); break;
    case gui_event::tick: tick(*w); break;
    case gui_event::reshown:
      // Sets a nonzero tool whether or not the box is checked, unlike a click on the box, which
      // writes 0 when it is cleared.
      g_scene_proxie.design_tool = rect_checked(*w, g_state.pick) ? 256 : 512;
      status("Design mode enabled");
      break;
    // `g_switching` tells the shared close handling whether a tab click closed the window.
    case gui_event::close: end_design_mode_on_close(g_switching); break;
    case gui_event::message_box_answer: answered(*w); break;
    default: break;
  }
}
