// The situation editor: a full-screen window that composes a situation in g_situation without
// running it: its notes, weather and time (the embedded weather page), its vehicles, their
// places, headings and routes (the embedded map and its tools), and the situation files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/maps/scenery_maps.h"
#include "dialogs/shell/settings_controls.h"
#include "dialogs/situations/situation_windows.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "dialogs/weather/weather_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

using namespace situation_controls;
using situation_files::name_list;

constexpr int close_picture = 494, start_picture = 406, no_vehicle_picture = 552;
constexpr int delete_sound = 7;
// The map tools, right to left, and their pictures.
enum map_tool : int { zoom_in, zoom_out, add_waypoint, delete_waypoint, set_next_waypoint, move_selected, move_to_point };
// A tool's enum value is its index here, so the order has to match map_tool; a swapped entry would
// give a button the wrong tip and picture.
constexpr struct {
  const char* tip;
  int picture;
} tools[] = {{"Zoom In", 546},          {"Zoom Out", 547},      {"Add Waypoint", 544}, {"Delete Waypoint", 545},
             {"Set Next Waypoint", 543}, {"Move Selected", 542}, {"Move To Point", 541}};
// Bounds the loops over the tools and their slots, so it has to grow together with the enum and
// the table.
constexpr int tool_count = 7;
// The tag given to a message box comes back in msgbox_tag, where answered picks the action by it.
// A plain notice has no case there, so closing one does nothing.
enum option : int { opt_notice = 2, opt_delete = 3, opt_save = 4, opt_rename = 5, opt_add = 6, opt_remove = 7 };
constexpr int yes_no_box = 0, notice_box = 1, text_box = 2;

// es_tool has to stay last, since the tools take the slots from it on: move_selected, tool 5, is
// at es_tool + 5.
enum editor_slot : int {
  es_list, es_notes, es_summary, es_speak, es_weather, es_map, es_slider, es_picture, es_vehicles,
  es_tool  // es_tool + k: map tool k
};

name_list editor_names;

// The count as used for loops and index checks: a negative one acts as 0 and one past the arrays
// as max_vehicles.
int vehicles() { return std::clamp(g_situation.vehicle_count, 0, situation::max_vehicles); }

// Places everything in fractions of the screen's half width W and half height H, with y growing
// upward. Rects and windows needed later are kept in slots; the captioned buttons are not, as
// released knows them by their text.
void build(gui_window* w) {
  begin_full_screen(*w);
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  situation& s = g_situation;
  decoration(*w, 0.75f * W, 0.85f * H, 0.95f * W, 0.98f * H);
  picture_button(*w, -0.95f * W, -0.95f * H, -0.7f * W, -0.8f * H, "Close", close_picture, 0);
  picture_button(*w, -0.65f * W, -0.95f * H, -0.35f * W, -0.8f * H, "Start", start_picture, 0);
  white_label(*w, -0.95f * W, 0.85f * H, -0.75f * W, 0.95f * H, "Situation");
  w->slots[es_list] = list_window(*w, -0.95f * W, 0.2f * H, -0.7f * W, 0.85f * H);
  const char* files[] = {"Save", "Rename", "Delete", "New"};
  for (int i = 0; i < 4; ++i) {
    // The buttons' tops are at 0.12, -0.03, -0.18 and -0.33 of H, each button 0.12 high with a gap
    // of 0.03.
    const float top = 0.12f * H - 0.15f * H * static_cast<float>(i);
    picture_button(*w, -0.95f * W, top - 0.12f * H, -0.7f * W, top, files[i], 0, 0);
  }
  white_label(*w, -0.68f * W, 0.85f * H, -0.18f * W, 0.95f * H, "Notes");
  w->slots[es_notes] = text_area(*w, -0.68f * W, 0.2f * H, -0.18f * W, 0.85f * H, kind_edit_field);
  w->slots[es_speak] = speak_button(*w, -0.18f * W - 0.075f * H, 0.2f * H, -0.18f * W, 0.3f * H);
  white_label(*w, -0.16f * W, 0.85f * H, 0.2f * W, 0.95f * H, "Summary");
  gui_rect* summary = text_area(*w, -0.16f * W, 0.2f * H, 0.2f * W, 0.85f * H, kind_text_area);
  summary->pressable = false;
  w->slots[es_summary] = summary;
  white_label(*w, -0.68f * W, 0.12f * H, -0.18f * W, 0.2f * H, "Weather");
  // The shared map_rect is filled right before each open_child, first with the weather page's
  // place and then with the map's, so these steps cannot be reordered freely. The map's rect is
  // the one that remains in it.
  float* r = s.map_rect;
  r[0] = -0.68f * W, r[1] = -0.66f * H, r[2] = -0.18f * W, r[3] = 0.12f * H;
  w->open_child(situation_weather_window_proc, 0);
  w->slots[es_weather] = w->find_child_by_callback(situation_weather_window_proc);
  // The map's height is 0.9 of W whatever H is, so its shape does not change with the screen's.
  // What lies below it is therefore placed from b in units of W.
  const float b = 0.85f * H - 0.9f * W;  // the map's bottom
  r[0] = 0.22f * W, r[1] = b, r[2] = 0.95f * W, r[3] = 0.85f * H;
  w->open_child(scenery_select_map_window_proc, 0);
  w->slots[es_map] = w->find_child_by_callback(scenery_select_map_window_proc);
  gui_rect* strip = w->add_rect(0.22f * W, b - 0.12f * W, 0.95f * W, b - 0.01f * W, kind_marker_box);
  strip->set_fill_color(255, 255, 255, 128);
  strip->pressable = false;
  for (int k = 0; k < tool_count; ++k) {
    // Tool 0 starts at 0.88 W and tool 6 at 0.40 W, just right of the heading slider, which ends
    // at 0.38 W.
    const float dx = 0.08f * W * static_cast<float>(k);
    gui_rect* t = picture_button(*w, 0.88f * W - dx, b - 0.1f * W, 0.94f * W - dx, b - 0.02f * W, "", tools[k].picture, 4);
    t->set_tooltip(tools[k].tip);
    // The one tool that stays pressed; it starts from the record, which may have the mode on
    // already.
    if (k == move_selected) {
      t->toggle = true;
      t->checked = s.move_selected;
    }
    w->slots[static_cast<std::size_t>(es_tool + k)] = t;
  }
  w->add_rect(0.24f * W, b - 0.07f * W, 0.38f * W, b - 0.02f * W, kind_label)->set_text("Set Heading");
  w->slots[es_slider] = settings_controls::add_slider(*w, 0.24f * W, b - 0.12f * W, 0.38f * W, b - 0.07f * W, 0);
  white_label(*w, -0.16f * W, 0.12f * H, 0.2f * W, 0.2f * H, "Vehicles");
  gui_rect* picture = w->add_rect(-0.16f * W, -0.22f * H, 0.2f * W, 0.12f * H, kind_picture);
  picture->pressable = false;
  w->slots[es_picture] = picture;
  w->slots[es_vehicles] = list_window(*w, -0.16f * W, -0.54f * H, 0.2f * W, -0.24f * H);
  picture_button(*w, -0.16f * W, -0.66f * H, 0, -0.56f * H, "Add", 0, 0);
  picture_button(*w, 0.02f * W, -0.66f * H, 0.18f * W, -0.56f * H, "Remove", 0, 0);
  w->wants_tick = true;
}

std::string selected_name(const gui_window* w) { return editor_names.selected(slot<gui_window>(w, es_list)); }

// Loads the selected file twice, as text into the notes and as data into g_situation. The other
// windows follow through refresh_children on the next ticks. Without a selection the record and
// the notes stay as they are.
void show_situation(gui_window* w) {
  const std::string name = selected_name(w);
  if (name.empty()) return;
  const std::string path = situation_files::text_path(name);
  if (gui_rect* notes = slot<gui_rect>(w, es_notes)) notes->load_text_file(path.c_str(), true);
  g_situation.read(path.c_str());
  g_situation.refresh_children = true;
}

// Also called after a delete, a rename or an addition, to bring the list in step with the files.
// It selects by the record's display_name, so that has to be up to date before the call.
void reshown(gui_window* w) {
  gui_window* list = slot<gui_window>(w, es_list);
  editor_names.fill(list);
  if (!list) return;
  const situation& s = g_situation;
  // strnlen bounds the copy, so a name that fills its array without a closing zero is not read
  // past its end.
  const std::string current(s.display_name, strnlen(s.display_name, situation::name_size));
  // A name no longer among the files leaves no line selected, and show_situation then returns
  // without loading.
  if (!editor_names.select(list, current)) list->select_list_line(-1);
  w->set_current_child(list);
  show_situation(w);
}

// own_index counts from 0 and selected_vehicle from 1, with 0 for none: the second line gives 1
// and 2. Both are set together, or tick would see them differ and set own_index from the old
// selection.
void vehicle_chosen(gui_window* w) {
  const gui_window* list = slot<gui_window>(w, es_vehicles);
  const int i = list ? list->selected_list_index() : -1;
  if (i < 0 || i >= vehicles()) return;
  situation& s = g_situation;
  s.own_index = i;
  s.selected_vehicle = i + 1;
  s.camera_east = s.vehicle_east[i];
  s.camera_north = s.vehicle_north[i];
  s.refresh_lists = true;
}

void rebuild_lists(gui_window* w) {
  situation& s = g_situation;
  if (gui_rect* summary = slot<gui_rect>(w, es_summary)) summary->set_text(s.summary_text().c_str());
  // An index out of range becomes -1, which marks no line as the own boat, selects none and shows
  // the substitute picture.
  const int own = s.own_index >= 0 && s.own_index < vehicles() ? s.own_index : -1;
  if (gui_window* list = slot<gui_window>(w, es_vehicles)) {
    list->clear_list();
    for (int i = 0; i < vehicles(); ++i) {
      char line[96];
      const std::string name(s.vehicle_name[i], strnlen(s.vehicle_name[i], situation::name_size));
      std::snprintf(line, sizeof line, i == own ? "%d) %s - My Boat" : "%d) %s", i + 1, name.c_str());
      list->add_list_line(line);
    }
    list->select_list_line(own);
  }
  if (gui_rect* picture = slot<gui_rect>(w, es_picture)) {
    const std::string name = own >= 0 ? std::string(s.vehicle_name[own], strnlen(s.vehicle_name[own], situation::name_size))
                                      : std::string();
    // The path is tried only for a plain name: an empty one, or one with a slash, backslash or
    // colon, goes to the substitute before the disk is asked.
    const std::string path = "vehicles\\" + name + "\\vehicle.jpg";
    // Without an own vehicle, or without its picture, the stand-in picture shows.
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos || !platform::path_exists(path) ||
        platform::is_directory(path) || !g_draw_2d.reload_texture(path.c_str(), picture->picture))
      g_draw_2d.load_resource_texture(no_vehicle_picture, picture->picture, 0);
    picture->set_text(name.c_str());
  }
  s.refresh_lists = false;
}

// One refresh step a frame: the embedded windows, then the lists, then the map's selection.
void tick(gui_window* w) {
  situation& s = g_situation;
  // A loaded situation takes two ticks: this one sends the embedded windows their event, and the
  // next rebuilds the lists, since the branches exclude each other.
  if (s.refresh_children) {
    if (gui_window* map = slot<gui_window>(w, es_map)) map->send(gui_event::reshown);
    if (gui_window* page = slot<gui_window>(w, es_weather)) page->send(gui_event::reshown);
    s.refresh_children = false;
    s.refresh_lists = true;
  } else if (s.refresh_lists) {
    rebuild_lists(w);
  } else if (s.selected_vehicle != s.own_index + 1) {
    // Reached when the selection was changed elsewhere than in the vehicle list. The own vehicle
    // follows it: selection 3 gives index 2, and selection 0 gives -1, no own vehicle. The lists
    // show it on the next tick.
    s.own_index = s.selected_vehicle - 1;
    s.refresh_lists = true;
  }
  // Copied on every tick, so the button also shows a change of the mode that was not made by
  // pressing it.
  if (gui_rect* t = slot<gui_rect>(w, es_tool + static_cast<int>(move_selected))) t->checked = s.move_selected;
}

// Runs on drags of any child window as well as on the slider's release, hence the test that the
// slider is the current one.
void heading_moved(gui_window* w) {
  const gui_window* slider = slot<gui_window>(w, es_slider);
  if (!slider || w->current_child_window() != slider) return;
  situation& s = g_situation;
  // The slider's 0 to 255 spans a full turn in radians: 64 gives about 1.58, a quarter turn.
  const float heading = 2 * pi * settings_controls::slider_position(*slider) / 255;
  // With nothing selected the camera is turned instead; a selection past the vehicle count changes
  // nothing.
  const int v = s.selected_vehicle - 1;
  if (v >= 0 && v < vehicles())
    s.vehicle_beta[v] = heading;
  else if (s.selected_vehicle == 0)
    s.camera_beta = heading;
}

// Appends the map's point: with two waypoints it is written at index 2 and the count becomes 3. A
// full route or a negative count is left alone.
void add_waypoint_to(situation& s, int v) {
  if (s.waypoint_count[v] < 0 || s.waypoint_count[v] >= situation::max_waypoints) return;
  vec3& p = s.vehicle_waypoint[v][s.waypoint_count[v]];
  p.x = s.map_point.x;
  p.y = s.map_point.y;
  // The next waypoint counts from 1, with 0 for none. The first point added becomes the target,
  // while a later target is kept.
  s.vehicle_next_waypoint[v] = std::max(s.vehicle_next_waypoint[v], 1);
  ++s.waypoint_count[v];
}

// Takes off the route's last point, whichever waypoint is selected. A count beyond the array is
// first brought down to its size.
void delete_waypoint_of(situation& s, int v) {
  if (s.waypoint_count[v] <= 0) return;
  s.waypoint_count[v] = std::min(s.waypoint_count[v], situation::max_waypoints) - 1;
  // The target may not lie past the end: with count and target both 3, both become 2; after the
  // only point is deleted both are 0.
  s.vehicle_next_waypoint[v] = std::min(s.vehicle_next_waypoint[v], s.waypoint_count[v]);
}

// For the selected vehicle, or for every vehicle when none is selected.
template <class F>
void for_chosen_vehicles(F f) {
  situation& s = g_situation;
  const int v = s.selected_vehicle - 1;
  if (v >= 0 && v < vehicles()) return f(s, v);
  // Only 0 stands for all vehicles; a number past the count must not change every route.
  if (s.selected_vehicle != 0) return;
  for (int i = 0; i < vehicles(); ++i) f(s, i);
}

void use_tool(int k, const gui_rect& button) {
  situation& s = g_situation;
  const int v = s.selected_vehicle - 1;
  const bool chosen = v >= 0 && v < vehicles();
  switch (k) {
    case zoom_in:
      s.map_scale = scenery_map::zoomed_in(s.map_scale);
      s.map_redraw = true;
      break;
    case zoom_out:
      s.map_scale = scenery_map::zoomed_out(s.map_scale);
      s.map_redraw = true;
      break;
    case add_waypoint: for_chosen_vehicles(add_waypoint_to); break;
    case delete_waypoint: for_chosen_vehicles(delete_waypoint_of); break;
    case set_next_waypoint:
      if (chosen) s.vehicle_next_waypoint[v] = std::clamp(s.selected_waypoint, 0, situation::max_waypoints);
      break;
    case move_selected: s.move_selected = button.checked; break;
    case move_to_point:
      if (chosen) {
        // The shift has to be taken before the position is overwritten. From (100, 200) to (150,
        // 180) it is 50 and -20, so a waypoint at (300, 300) goes to (350, 280) and the route
        // keeps its shape relative to the vehicle.
        const float de = s.map_point.x - s.vehicle_east[v], dn = s.map_point.y - s.vehicle_north[v];
        s.vehicle_east[v] = s.map_point.x;
        s.vehicle_north[v] = s.map_point.y;
        for (int i = 0; i < std::clamp(s.waypoint_count[v], 0, situation::max_waypoints); ++i) {
          s.vehicle_waypoint[v][i].x += de;
          s.vehicle_waypoint[v][i].y += dn;
        }
      }
      // The camera goes to the point even when no vehicle is chosen.
      s.camera_east = s.map_point.x;
      s.camera_north = s.map_point.y;
      break;
    default: break;
  }
}

// A protected situation's files stay as they are: the box says so.
bool refused_as_protected(gui_window* w, const char* title, const std::string& name) {
  // True means that the notice has been opened and the caller has to stop, or it would go on to
  // ask its own question.
  if (!g_situation.is_protected) return false;
  const std::string text = "Situation is protected - " + situation_files::shown(name);
  w->message_box(w, title, text.c_str(), notice_box, opt_notice, nullptr);
  return true;
}

// The tools have no caption and are matched by their slots first; the others are matched by
// caption, so a text changed in build has to be changed here too. Save, Rename, Delete, New and
// Remove only ask here, and answered does the work.
void released(gui_window* w) {
  const gui_rect* r = w->current();
  if (!r) return;
  for (int k = 0; k < tool_count; ++k)
    if (r == slot<gui_rect>(w, es_tool + k)) return use_tool(k, *r);
  if (r == slot<gui_rect>(w, es_speak)) return speak_longer(slot<gui_rect>(w, es_summary), slot<gui_rect>(w, es_notes));
  // This is the file selected in the list. Without one, Save, Rename and Delete do nothing beyond
  // the click.
  const std::string name = selected_name(w);
  const std::string shown = situation_files::shown(name);
  if (w->current_text_is("Close")) {
    click();
    w->close();
  } else if (w->current_text_is("Add")) {
    click();
    w->open_child(select_vehicle_window_proc, 0);
  } else if (w->current_text_is("Save")) {
    click();
    // The empty name is tested first, so a protected record brings up no notice when there is no
    // file to speak of.
    if (name.empty() || refused_as_protected(w, "Cannot Save Situation", name)) return;
    w->message_box(w, "Save Situation", ("OK to save - " + shown).c_str(), yes_no_box, opt_save, nullptr);
  } else if (w->current_text_is("Rename")) {
    click();
    if (name.empty() || refused_as_protected(w, "Cannot Rename Situation", name)) return;
    w->message_box(w, "Rename Situation", "Please enter situation name", text_box, opt_rename, shown.c_str());
  } else if (w->current_text_is("Delete")) {
    click();
    if (name.empty() || refused_as_protected(w, "Cannot Delete Situation", name)) return;
    w->message_box(w, "Delete Situation", ("OK to delete " + shown).c_str(), yes_no_box, opt_delete, nullptr);
  } else if (w->current_text_is("New")) {
    click();
    w->message_box(w, "Add Situation", "Please enter situation name", text_box, opt_add, "New Situation");
  } else if (w->current_text_is("Remove")) {
    const gui_window* list = slot<gui_window>(w, es_vehicles);
    if (!list || list->selected_list_index() < 0) return;
    w->message_box(w, "Remove Vehicle", (std::string("OK to remove ") + list->selected_list_text()).c_str(),
                   yes_no_box, opt_remove, nullptr);
  } else if (w->current_text_is("Start")) {
    click();
    start_situation(nullptr);
  }
}

// The edit buffer is committed first, or text still being typed would be absent from the notes. A
// missing field or text gives an empty string.
std::string notes_text(const gui_window* w) {
  gui_window::commit_edit_buffer();
  const gui_rect* notes = slot<gui_rect>(w, es_notes);
  return notes && notes->text ? notes->text : "";
}

// Has to be called right after the failed write, because it asks for the last write error.
void write_failed(gui_window* w, const std::string& name) {
  const std::string text = situation_files::unwritten_text(name, platform::last_write_error());
  w->message_box(w, "Cannot Save Situation", text.c_str(), notice_box, opt_notice, nullptr);
}

// Every message box of the editor ends here. Results other than 1 change nothing, and the tag
// tells which question was answered.
void answered(gui_window* w) {
  const draw_2d& d = g_draw_2d;
  if (d.msgbox_result != 1) return;
  situation& s = g_situation;
  const std::string name = selected_name(w);
  const std::string reply = d.msgbox_reply;
  switch (d.msgbox_tag) {
    case opt_delete:
      // Tested again although released did so before asking, since the name and the record are
      // read afresh at the answer.
      if (name.empty() || s.is_protected) return;
      situation_files::remove(name);
      g_scene_proxie.play_scene_sound(delete_sound, 0);
      reshown(w);
      break;
    case opt_save:
      if (name.empty() || s.is_protected) return;
      if (!s.write(situation_files::text_path(name).c_str(), notes_text(w).c_str())) write_failed(w, name);
      break;
    case opt_rename: {
      if (name.empty() || s.is_protected) return;
      const std::string to = situation_files::typed_name(reply);
      if (to.empty()) return situation_files::refuse_typed_name(*w, "Rename Situation");
      // Checked before the rename, so another situation's file is not the target. Typing the
      // present name again ends here as well.
      if (situation_files::exists(to)) {
        const std::string text = "Situation " + reply + " exists already";
        w->message_box(w, "Rename Situation", text.c_str(), notice_box, opt_notice, nullptr);
        return;
      }
      if (!situation_files::rename(name, to)) {
        const std::string text = "Situation " + situation_files::shown(name) + " could not be renamed";
        w->message_box(w, "Rename Situation", text.c_str(), notice_box, opt_notice, nullptr);
        return;
      }
      // The record follows its file, so that the list selects it under its new name.
      const std::string path = situation_files::text_path(to);
      std::snprintf(s.path, sizeof s.path, "%s", path.c_str());
      std::snprintf(s.display_name, sizeof s.display_name, "%s", to.c_str());
      reshown(w);
      break;
    }
    case opt_add: {
      const std::string to = situation_files::typed_name(reply);
      if (to.empty()) return situation_files::refuse_typed_name(*w, "Add Situation");
      if (situation_files::exists(to)) {
        const std::string text = "Situation " + reply + " exists already";
        w->message_box(w, "Add Situation", text.c_str(), notice_box, opt_notice, nullptr);
        return;
      }
      // The notes now in the field go into the new file, while the rest of the record is set to
      // its defaults.
      const std::string notes = notes_text(w);
      s.set_defaults();
      if (!s.write(situation_files::text_path(to).c_str(), notes.c_str())) return write_failed(w, to);
      reshown(w);
      break;
    }
    case opt_remove:
      // Removes the own vehicle, which vehicle_chosen and tick keep in step with the list's
      // selected line. The rebuild then renumbers those left.
      s.remove_vehicle(s.own_index);
      s.refresh_lists = true;
      break;
    default: break;
  }
}

}  // namespace

// Opening and reshowing are dealt with by opened_or_reshown, which gets build and reshown for it;
// the switch sees only the events it did not take.
void situation_editor_window_proc(gui_window* w, int event) {
  if (!w || opened_or_reshown(w, event, build, reshown)) return;
  switch (event) {
    case gui_event::tick: tick(w); break;
    case gui_event::child_released: {
      // Tested for null before each comparison, because an empty slot would otherwise match a
      // missing child.
      const gui_window* from = w->current_child_window();
      if (from && from == slot<gui_window>(w, es_list))
        show_situation(w);
      else if (from && from == slot<gui_window>(w, es_vehicles))
        vehicle_chosen(w);
      else if (from && from == slot<gui_window>(w, es_slider))
        heading_moved(w);
      break;
    }
    // The slider acts while it is dragged, whereas a choice in the lists waits for the release.
    case gui_event::child_dragged: heading_moved(w); break;
    case gui_event::released: released(w); break;
    case gui_event::message_box_answer: answered(w); break;
    default: break;
  }
}
