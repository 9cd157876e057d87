// "Scenery Object Design": the window through which the user works in design mode. While it is
// open the tool word follows its buttons; it lists the object files by type with a preview, adds,
// clones and deletes objects, and its tabs lead to the Scenery Files and Objects Management
// windows, which lead back to it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/design_dialog.h"
#include "design/design_drag.h"
#include "design/design_objects.h"
#include "design/object_preview.h"
#include "effects/ground_weapon.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scenery/blink_def.h"
#include "world/scene_proxie.h"
#include "world/scene_proxie_pictures.h"

namespace {

// The window's rects by their 1-based index, and its two lists by child index; one window at a
// time.
struct object_design_state {
  bool switching = false;  // a tab closes the window for another design window
  // Rects and children are counted from 1, so an index still at 0, before build() records it,
  // names none.
  int type_list = 0, file_list = 0;
  int heading = 0, picture = 0;
  int pick = 0, add = 0, remove = 0, move_x = 0, move_y = 0, move_z = 0, scale = 0, move = 0, clone = 0,
      rotate = 0, files = 0, manage = 0;
};
object_design_state g_state;

// fill_file_list() finds a type by its exact text, so a name here needs the same spelling in
// file_patterns; "Others" has no row there and is filled from other_sections.
constexpr const char* object_types[] = {"Models", "Animations", "Arrays", "Decals",  "Roads",   "Tracks",
                                        "Patches", "Runways",    "Beacons", "Sounds", "Weapons", "Others"};

// Up to four wildcard patterns for a type; unused places are null and skipped. "%s" takes the
// scenery's name, and a pattern without it ignores that argument.
struct type_patterns {
  const char* type;
  const char* patterns[4];
};
// Types overlap: "common\tree_anim.x" fits both "common\*.x" under Models and "common\*anim*.x"
// under Animations, so both types can list it.
constexpr type_patterns file_patterns[] = {
    {"Models", {"scenery\\%s\\*.x", "common\\*.x", "scenery\\%s\\*.xx", "common\\*.xx"}},
    {"Animations", {"scenery\\%s\\*anim*.x", "common\\*anim*.x", "scenery\\%s\\*anim*.xx", "common\\*anim*.xx"}},
    {"Arrays", {"scenery\\%s\\*array*", "common\\*array*"}},
    {"Decals", {"scenery\\%s\\*decal*", "common\\*decal*"}},
    {"Roads", {"scenery\\%s\\*road*", "common\\*road*"}},
    {"Tracks", {"scenery\\%s\\*track*", "common\\*track*"}},
    {"Patches", {"scenery\\%s\\*patch*", "common\\*patch*"}},
    {"Runways", {"scenery\\%s\\*runway*", "common\\*runway*"}},
    {"Beacons", {"scenery\\%s\\blink*.def", "common\\blink*.def"}},
    {"Sounds", {"scenery\\%s\\*.wav", "common\\*.wav", "sounds\\*.wav"}},
    {"Weapons", {"weapons\\*", "scenery\\%s\\weapons\\*"}},
};
// Section names, not files. When resolve_resource() finds no file for one, clicked() hands the
// bracketed name itself to create_design_object().
constexpr const char* other_sections[] = {
    "[Blink]", "[Beam]",     "[DecalRed]", "[DecalGreen]", "[DecalBlue]", "[DecalWhite]", "[Light]",     "[LightArray]",
    "[PathRed]", "[PathGreen]", "[PathBlue]", "[PathWhite]",  "[PathStrobe]", "[PathVASI]", "[Fire]", "[Smoke]"};

gui_rect* rect(gui_window& w, int index) { return w.rect_at(index); }
void set_pressed(gui_window& w, int index, bool on) {
  if (gui_rect* r = w.rect_at(index)) r->checked = on;
}

// Builds the tool word from the check boxes and toggle buttons. The Move button adds nothing
// itself: its effect comes from the three axis boxes that clicked() checks with it. With Rotate on
// and only Move Y checked, the word is rotate + move_y.
void recompute_tool(gui_window& w) {
  const object_design_state& s = g_state;
  int tool = 0;
  if (rect_checked(w, s.move_x)) tool += design_bits::move_x;
  if (rect_checked(w, s.move_y)) tool += design_bits::move_y;
  if (rect_checked(w, s.move_z)) tool += design_bits::move_z;
  if (rect_checked(w, s.rotate)) tool += design_bits::rotate;
  if (rect_checked(w, s.scale)) tool += design_bits::scale;
  if (rect_checked(w, s.pick)) tool += design_bits::pick;
  g_scene_proxie.design_tool = tool == 0 ? design_bits::no_tool : tool;
}

// Mode 1 is move, 2 rotate and 3 scale, as the callers pass them. The three captions are handed to
// set_edit_tool_labels() together and then written back, so if one box is missing none of them
// changes.
void set_labels(gui_window& w, int mode) {
  const object_design_state& s = g_state;
  gui_rect* x = rect(w, s.move_x);
  gui_rect* y = rect(w, s.move_y);
  gui_rect* z = rect(w, s.move_z);
  if (!x || !y || !z) return;
  std::string tx = x->text ? x->text : "", ty = y->text ? y->text : "", tz = z->text ? z->text : "";
  set_edit_tool_labels(g_scene_proxie, mode, tx, ty, tz);
  x->set_text(tx.c_str());
  y->set_text(ty.c_str());
  z->set_text(tz.c_str());
}

// After Add Object and Clone: the move tool, so that the new objects follow the next drag.
void switch_to_move(gui_window& w) {
  const object_design_state& s = g_state;
  // Only the buttons change here; the tool word follows when clicked() ends in recompute_tool().
  // With Pick cleared as well, the word holds just the three move bits.
  for (int i : {s.move, s.move_x, s.move_y, s.move_z}) set_pressed(w, i, true);
  for (int i : {s.rotate, s.scale, s.pick}) set_pressed(w, i, false);
  set_labels(w, 1);
}

void release_preview(gui_window& w) { release_object_preview(rect(w, g_state.picture)); }

void preview(gui_window& w, const std::string& path, float model_zoom) {
  show_object_preview(rect(w, g_state.picture), path, model_zoom);
}

void fill_file_list(gui_window& list, const char* type) {
  list.clear_list();
  const std::string& scenery = g_scene_proxie.scenery_name;
  if (std::string(type) == "Others") {
    for (const char* s : other_sections) list.add_list_line(s);
  } else {
    for (const type_patterns& t : file_patterns) {
      if (std::string(type) != t.type) continue;
      for (const char* pattern : t.patterns) {
        if (!pattern) continue;
        char text[300];
        // With a scenery named "Alps", "scenery\%s\*road*" becomes "scenery\Alps\*road*"; a text
        // over 299 characters is cut.
        std::snprintf(text, sizeof text, pattern, scenery.c_str());
        list.add_file_names(text, true, nullptr);
      }
    }
    // The weapons are folders: their objects are named "<folder>.wpn".
    if (std::string(type) == "Weapons")
      for (int i = 1; i <= list.rect_count; ++i)
        if (gui_rect* r = list.rect_at(i); r && r->kind == kind_list_line && r->text)
          r->set_text((std::string(r->text) + ".wpn").c_str());
  }
  // Sorting waits until every pattern has added its files, so those of the scenery folder and of
  // common stand in one order.
  list.sort_list();
  list.select_list_line(0);
}

gui_window* type_list(gui_window& w) { return w.child_at(g_state.type_list); }
gui_window* file_list(gui_window& w) { return w.child_at(g_state.file_list); }

void build(gui_window& w) {
  object_design_state& s = g_state;
  lay_out_design_dialog(w, 0.3f, -1.7f, 1.2f, "Scenery Object Design");
  auto add = [&w](float x1, float y1, float x2, float y2, int kind, const char* text) {
    return add_text_rect(w, x1, y1, x2, y2, kind, text);
  };
  add(-0.25f, 1.02f, 0.25f, 1.1f, kind_heading, "Object Type");
  // The file list first: the type list's drop-down opens over it.
  w.add_child();
  // Right after add_child() the count is the new child's index, so it must be read before the next
  // child is added.
  s.file_list = w.child_count;
  w.last_child()->set_frame(-0.25f, 0.1f, 0.25f, 0.82f, style_list);
  w.add_child();
  s.type_list = w.child_count;
  gui_window* types = w.last_child();
  types->set_frame(-0.25f, 0.92f, 0.25f, 1.0f, style_drop_down);
  for (const char* t : object_types) types->add_child_list_line(t);
  types->fit_child_list_to_lines();
  types->select_child_list_text("Models");

  s.heading = add(-0.25f, 0.0f, 0.25f, 0.08f, kind_heading, "Object Name");
  s.picture = add(-0.2f, -0.5f, 0.2f, -0.02f, kind_picture, "");
  s.pick = add(-0.25f, -0.62f, 0.25f, -0.54f, kind_check_box, "Pick objects");
  s.add = add(-0.25f, -0.74f, 0.25f, -0.65f, kind_push_button, "Add Object");
  s.remove = add(-0.25f, -0.86f, 0.25f, -0.77f, kind_push_button, "Delete Object");
  s.move_x = add(-0.25f, -0.98f, 0.25f, -0.9f, kind_check_box, "Move X ");
  s.move_y = add(-0.25f, -1.08f, 0.25f, -1.0f, kind_check_box, "Move Y ");
  s.move_z = add(-0.25f, -1.18f, 0.25f, -1.1f, kind_check_box, "Move Z ");
  s.scale = add(-0.25f, -1.31f, -0.01f, -1.22f, kind_push_button, "Scale");
  s.move = add(0.01f, -1.31f, 0.25f, -1.22f, kind_push_button, "Move");
  s.clone = add(-0.25f, -1.43f, -0.01f, -1.34f, kind_push_button, "Clone");
  s.rotate = add(0.01f, -1.43f, 0.25f, -1.34f, kind_push_button, "Rotate");
  for (int i : {s.scale, s.move, s.rotate}) rect(w, i)->toggle = true;
  add(-0.25f, -1.53f, 0.25f, -1.46f, kind_label, "CTRL or SHIFT for Multi");
  s.files = add(-0.28f, -1.8f, -0.02f, -1.7f, kind_tab, "Files");
  s.manage = add(0.02f, -1.8f, 0.28f, -1.7f, kind_tab, "Manage");
  // Pick starts checked to agree with the tool word set below; the next recompute_tool() reads the
  // box, not the word.
  set_pressed(w, s.pick, true);

  if (gui_window* files = file_list(w)) fill_file_list(*files, "Models");
  g_scene_proxie.status_text = "Design mode enabled";
  g_scene_proxie.design_tool = design_bits::pick;
}

// Handles a released button or check box. The mode buttons exclude each other by unchecking the
// others; Pick and the axis boxes have no branch and take effect through recompute_tool() at the
// end.
void clicked(gui_window& w) {
  object_design_state& s = g_state;
  const int at = w.current_rect;
  scene_proxie& world = g_scene_proxie;
  if (at == s.files || at == s.manage) {
    // Set before close(), so that closing() finds it when it passes the flag to
    // end_design_mode_on_close().
    s.switching = true;
    g_draw_2d.g_gui_request = at == s.files ? 31 : 30;
    w.close();
    return;
  }
  if (at == s.move) {
    const bool on = rect_checked(w, s.move);
    // Turning Move off drops the selection and unchecks the three axes; Pick keeps its state, so
    // picking goes on if it was checked.
    if (!on) world.clear_selection();
    set_pressed(w, s.rotate, false);
    set_pressed(w, s.scale, false);
    for (int i : {s.move_x, s.move_y, s.move_z}) set_pressed(w, i, on);
    set_labels(w, 1);
  } else if (at == s.rotate) {
    const bool on = rect_checked(w, s.rotate);
    if (!on) world.clear_selection();
    // Rotating starts on Y alone; the user can check X and Z afterwards.
    for (int i : {s.move, s.scale, s.move_x, s.move_z}) set_pressed(w, i, false);
    set_pressed(w, s.move_y, on);
    set_labels(w, 2);
  } else if (at == s.scale) {
    const bool on = rect_checked(w, s.scale);
    if (!on) world.clear_selection();
    set_pressed(w, s.move, false);
    set_pressed(w, s.rotate, false);
    for (int i : {s.move_x, s.move_y, s.move_z}) set_pressed(w, i, on);
    set_labels(w, 3);
  } else if (at == s.add) {
    const gui_window* files = file_list(w);
    // Without a chosen text the name is empty: nothing is created, yet the window still switches
    // to the move tool.
    std::string name = files && files->selected_list_text() ? files->selected_list_text() : "";
    std::string path;
    if (!name.empty()) {
      // A section name that is no file stays as it is.
      if (!g_file_util.resolve_resource(path, name)) path = name;
      create_design_object(g_scene, world, path);
    }
    switch_to_move(w);
  } else if (at == s.remove) {
    delete_selection(g_scene, world);
  } else if (at == s.clone) {
    clone_selection(g_scene, world);
    switch_to_move(w);
  }
  recompute_tool(w);
}

// Serves both child lists. A line of the type list refills the file list; a line of the file list
// sets the heading and shows a preview. Other children are ignored.
void chose_line(gui_window& w) {
  const gui_window* from = w.current_child_window();
  if (!from) return;
  if (from == type_list(w)) {
    const gui_rect* field = from->find_rect(kind_drop_down_field);
    if (gui_window* files = file_list(w); files && field && field->text) fill_file_list(*files, field->text);
    return;
  }
  const gui_window* files = file_list(w);
  if (from != files || files->selected_list_index() < 0) return;
  std::string name = files->selected_list_text() ? files->selected_list_text() : "";
  if (gui_rect* heading = rect(w, g_state.heading)) heading->set_text(name.c_str());
  std::string path;
  if (!g_file_util.resolve_resource(path, name)) path = name;
  // The old preview goes first: a sound sets no picture, so the last model would stay visible
  // while it plays.
  release_preview(w);
  preview(w, path, 0.5f);
}

// Runs on event 15, which tell_window() of Objects Management can send. Without a last selected
// object the window keeps what it shows.
void selection_changed(gui_window& w) {
  scene_proxie& world = g_scene_proxie;
  const frame* last = world.last_selected.get();
  if (!last) return;
  const std::string& full = last->name;
  // "scenery\Alps\tree.x" becomes "tree.x"; a name without a backslash is kept whole.
  const std::string short_name = full.substr(full.rfind('\\') == std::string::npos ? 0 : full.rfind('\\') + 1);
  if (gui_rect* heading = rect(w, g_state.heading)) heading->set_text(short_name.c_str());
  char text[192];
  // At most 11 characters for the number, 20 for the words and 120 for the name make 151, which
  // fits the 192 bytes.
  std::snprintf(text, sizeof text, "%d objects selected - %.120s", world.selected_count(), short_name.c_str());
  world.status_text = text;
  release_preview(w);
  preview(w, full, 1);
  // At most one of the three is pressed, since clicked() and switch_to_move() uncheck the others,
  // so the order of the tests does not matter.
  if (rect_checked(w, g_state.move))
    set_labels(w, 1);
  else if (rect_checked(w, g_state.rotate))
    set_labels(w, 2);
  else if (rect_checked(w, g_state.scale))
    set_labels(w, 3);
}

// The preview, with any sound it plays, is released only when end_design_mode_on_close() returns
// true.
void closing(gui_window& w) {
  if (end_design_mode_on_close(g_state.switching)) release_preview(w);
}

}  // namespace

void object_design_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: clicked(*w); break;
    case gui_event::reshown:
      // Another design window may have written the tool word meanwhile, so it is built again from
      // the buttons as the user left them, not reset to Pick.
      recompute_tool(*w);
      g_scene_proxie.status_text = "Design mode enabled";
      break;
    case gui_event::close: closing(*w); break;
    case gui_event::child_released: chose_line(*w); break;
    case 15: selection_changed(*w); break;
    default: break;
  }
}
