// Script Manager: the vehicles of the scene, the selected one's script (its file's lines, or the
// command words of a script built in the program) with the running command highlighted, its
// elapsed time, distance, weapons fired and status; the script loaded, reloaded, cleared, edited
// in the desktop's editor and moved to a chosen line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/gui.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "world/scene_proxie.h"

namespace {

constexpr int check_sound = 5;
constexpr int beep_sound = 7;
constexpr int load_script_tag = 4;
constexpr int listing_lines = 256;       // lines of a file read for the listing
constexpr std::size_t line_length = 255;  // characters of a line kept
constexpr std::int32_t refresh_ms = 100, hold_after_press_ms = 2000;

enum script_slot : int { m_vehicles, m_listing, m_heading, m_elapsed, m_weapons };

// The module's state, rebuilt whenever the window is shown: the vehicle list's selection, the
// current vehicle last followed, the vehicle count the list was built for, and the time before
// which the readout and the highlight are not refreshed.
int g_selected = -1;
followed_vehicle g_followed;
int g_built_for = -1;
std::int32_t g_refresh_at = 0;

// The command words of a script built in the program, by opcode.
constexpr const char* command_words[] = {
    "[unknown]", "takeoff", "engage", "disengage", "until", "done", "fly", "bomb", "land", "turn", "stay",
    "refuel", "break", "repair", "eject", "lights", "horn", "engine", "restart", "print", "verbal",
};

template <class T>
T* slot(const gui_window* w, script_slot s) {
  T* p = slot_of<T>(*w, s);
  return p && w->index_of(p) ? p : nullptr;
}

vehicle* selected_vehicle() {
  const scene& s = g_scene;
  if (g_selected < 0 || g_selected >= s.vehicle_count || g_selected >= scene::max_vehicles) return nullptr;
  return s.vehicles[static_cast<std::size_t>(g_selected)];
}

gui_window* child_list(gui_window* w, float x1, float y1, float x2, float y2) {
  w->add_child();
  gui_window* c = w->last_child();
  c->set_frame(x1, y1, x2, y2, style_list);
  return c;
}

// Two lines high: a line longer than the column, as the readouts are in a large screen's font,
// goes on in the second.
gui_rect* readout_lines(gui_window* w, float y1, float y2) {
  gui_rect* r = w->add_rect(0.05f, y1, 0.9f, y2, kind_label);
  r->word_wrap = true;
  r->text_left = true;
  r->text_centred = false;
  r->set_text("");
  return r;
}

void shown() {
  g_selected = -1;
  g_followed.rebuild();
  g_built_for = -1;
  g_refresh_at = g_scene_proxie.now_ms;
}

void lay_out(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-0.95f, -1, 0.95f, 1.03f, style_dialog);
  w->set_title("Script Manager");
  w->slots.fill(nullptr);
  w->add_rect(-0.9f, 0.85f, -0.05f, 0.93f, kind_heading)->set_text("Vehicles in Scene");
  w->slots[m_vehicles] = child_list(w, -0.9f, -0.3f, -0.05f, 0.85f);
  w->add_rect(-0.9f, -0.45f, -0.05f, -0.35f, kind_wide_picture_button)->set_text("Load Script");
  w->add_rect(-0.9f, -0.6f, -0.05f, -0.5f, kind_wide_picture_button)->set_text("Clear Script");
  w->add_rect(-0.9f, -0.95f, -0.05f, -0.85f, kind_wide_picture_button)->set_text("Edit Script");
  gui_rect* heading = w->add_rect(0.05f, 0.85f, 0.9f, 0.93f, kind_heading);
  heading->set_text("Script Listing");
  w->slots[m_heading] = heading;
  w->slots[m_listing] = child_list(w, 0.05f, -0.3f, 0.9f, 0.85f);
  w->slots[m_elapsed] = readout_lines(w, -0.49f, -0.31f);
  w->slots[m_weapons] = readout_lines(w, -0.69f, -0.51f);
  w->add_rect(0.05f, -0.8f, 0.9f, -0.7f, kind_wide_picture_button)->set_text("Set Position");
  w->add_rect(0.05f, -0.95f, 0.9f, -0.85f, kind_wide_picture_button)->set_text("Reload Script");
  w->wants_tick = true;
  shown();
}

// The lines of "scripts\<name>" that hold a command: the first 256 lines, each cut to 255
// characters, without the empty ones and those holding "//". A file that cannot be read (a
// refused name, missing, too large: logged by the reader) lists nothing.
void list_file(gui_window& listing, const char* name) {
  if (!vehicle_files::name_usable(name, script::name_size - 1, "The script name", "Script Manager")) return;
  const std::optional<std::string> text = vehicle_files::read_file(std::string("scripts\\") + name);
  if (!text) return;
  vehicle_files::lines in(*text);
  std::string_view line;
  for (int n = 0; n < listing_lines && in.next(line); ++n) {
    line = line.substr(0, line_length);
    if (line.empty() || line.find("//") != std::string_view::npos) continue;
    listing.add_list_line(std::string(line).c_str());
  }
}

// The selected vehicle's listing, from the vehicle list's selection.
void rebuild_listing(gui_window* w) {
  gui_window* vehicles = slot<gui_window>(w, m_vehicles);
  gui_window* listing = slot<gui_window>(w, m_listing);
  gui_rect* heading = slot<gui_rect>(w, m_heading);
  if (!vehicles || !listing || !heading) return;
  g_selected = vehicles->selected_list_index();
  listing->clear_list();
  const vehicle* v = selected_vehicle();
  const script* s = v ? v->script_record.get() : nullptr;
  if (!s || s->command_count <= 0) {
    heading->set_text("Script Listing");
    if (gui_rect* r = slot<gui_rect>(w, m_elapsed)) r->set_text("");
    if (gui_rect* r = slot<gui_rect>(w, m_weapons)) r->set_text("");
    return;
  }
  if (s->name[0]) {
    heading->set_text(s->name);
    list_file(*listing, s->name);
  } else {
    for (int i = 0; i < s->command_count && i < script::max_commands; ++i) {
      const std::uint32_t op = s->opcodes[i];
      listing->add_list_line(op < std::size(command_words) ? command_words[op] : "[unknown]");
    }
  }
  listing->add_list_line("[end]");
}

void tick(gui_window* w) {
  const scene& sc = g_scene;
  gui_window* vehicles = slot<gui_window>(w, m_vehicles);
  if (!vehicles) return;
  if (sc.vehicle_count != g_built_for) {
    vehicles->clear_list();
    for (int i = 0; i < sc.vehicle_count && i < scene::max_vehicles; ++i) {
      const vehicle* v = sc.vehicles[static_cast<std::size_t>(i)];
      char line[gui_text_size];
      std::snprintf(line, sizeof line, "%d. %s", i + 1, v ? v->name : "");
      vehicles->add_list_line(line);
    }
    g_built_for = sc.vehicle_count;
    g_followed.rebuild();
  }
  // The vehicle followed, not its slot: another vehicle put in the slot is listed anew.
  if (const vehicle* v = sc.current_vehicle; v && g_followed.follow(v)) {
    vehicles->select_list_line(v->vehicle_index);
    vehicles->bold_selected_line();
    w->set_current_child(vehicles);
    rebuild_listing(w);
  }
  const vehicle* v = selected_vehicle();
  const script* s = v ? v->script_record.get() : nullptr;
  if (!s || s->command_count <= 0 || platform::ticks_between(g_refresh_at, g_scene_proxie.now_ms) < 0) return;
  char text[gui_text_size];
  std::snprintf(text, sizeof text, "Elapsed = %3.1f Sec   Distance = %4.2f NM", static_cast<double>(s->elapsed),
                static_cast<double>(s->distance / script::metres_per_nautical_mile));
  if (gui_rect* r = slot<gui_rect>(w, m_elapsed)) r->set_text(text);
  std::snprintf(text, sizeof text, "Weapons Fired = %d   %.*s", s->shots, static_cast<int>(sizeof s->status),
                s->status);
  if (gui_rect* r = slot<gui_rect>(w, m_weapons)) r->set_text(text);
  if (gui_window* listing = slot<gui_window>(w, m_listing)) listing->select_list_line(s->current);
  g_refresh_at = platform::tick_after(g_scene_proxie.now_ms, refresh_ms);
}

// "scripts\<name>" in the desktop's editor; a name that is not one file name is not opened.
void edit_script(script& s) {
  if (!s.name[0]) {
    std::snprintf(s.name, sizeof s.name, "%s", "new_script.txt");
    const std::string path = std::string("scripts\\") + s.name;
    if (!platform::path_exists(path) && !vehicle_files::write_file(path, "")) return;
  }
  if (!vehicle_files::name_usable(s.name, script::name_size - 1, "The script name", "Edit Script")) return;
  open_program_document((std::string("scripts\\") + s.name).c_str());
}

void clicked(gui_window* w) {
  vehicle* v = selected_vehicle();
  if (!v) return;
  script& s = *v->script_record;
  if (w->current_text_is("Set Position")) {
    // Without a chosen line there is no position to go to.
    const gui_window* listing = slot<gui_window>(w, m_listing);
    const int line = listing ? listing->selected_list_index() : -1;
    if (line < 0) return;
    s.current = std::min(line, s.command_count);
    s.state = 0;
    v->clear_control_state();
    g_scene_proxie.play_scene_sound(check_sound, 0);
  } else if (w->current_text_is("Load Script")) {
    gui_window& root = w->parent ? *w->parent : g_gui;
    root.message_box(w, "Load Script", "Select script to load", 3, load_script_tag, "scripts\\*.txt");
  } else if (w->current_text_is("Clear Script")) {
    s.reset();
    w->set_current_child(slot<gui_window>(w, m_vehicles));
    rebuild_listing(w);
  } else if (w->current_text_is("Edit Script")) {
    edit_script(s);
  } else if (w->current_text_is("Reload Script")) {
    if (!s.name[0]) return;
    const std::string name(s.name, strnlen(s.name, sizeof s.name));
    s.load(name);
    v->clear_control_state();
    rebuild_listing(w);
  }
}

void load_answered(gui_window* w) {
  const draw_2d& d = g_draw_2d;
  vehicle* v = selected_vehicle();
  if (d.msgbox_tag != load_script_tag || d.msgbox_result != 1 || !v) return;
  v->script_record->load(std::string_view(d.msgbox_reply, strnlen(d.msgbox_reply, sizeof d.msgbox_reply)));
  v->clear_control_state();
  rebuild_listing(w);
}

}  // namespace

void script_manager_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::released: clicked(w); break;
    case gui_event::tick: tick(w); break;
    case gui_event::reshown: shown(); break;
    case gui_event::message_box_answer: load_answered(w); break;
    case gui_event::child_pressed:
      // The user chose a line: the highlight waits before following the script again.
      if (w->current_child_window() && w->current_child_window() == slot<gui_window>(w, m_listing)) {
        g_refresh_at = platform::tick_after(g_scene_proxie.now_ms, hold_after_press_ms);
        g_scene_proxie.play_scene_sound(beep_sound, 0);
      }
      break;
    case gui_event::child_released:
      if (w->current_child_window() && w->current_child_window() == slot<gui_window>(w, m_vehicles))
        rebuild_listing(w);
      break;
    default: break;
  }
}
