// "Vehicle Elements": the physical model of the current vehicle edited while it stays in the
// scene. The element list, the selected element's property lines with a value field (or a chooser
// for the word keys) and a jog slider, new elements, deletions, and elements.cfg loaded, saved or
// deleted after a question.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/editor/editor_column.h"
#include "dialogs/editor/vehicle_editor.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/files/element_keys.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

namespace ec = editor_column;
namespace vf = vehicle_files;

// Indexes into the window's slots. The run from apply_button to delete_all_button must match the
// rows given to ec::buttons in build, which fills the slots by counting up from apply_button.
enum slot : int {
  element_list, property_list, value_field, chooser, value_slider,
  apply_button, delete_button, load_button, save_button, delete_all_button,  // the buttons in their order
  properties_tab, panel_tab
};
// The questions' options.
enum option : int { option_none = 0, option_delete = 1, option_delete_file = 2, option_load = 3, option_save = 4 };

// The kinds as the list names them, and the kinds the "[New]" lines make.
constexpr const char* kind_names[] = {"body",  "point", "wheel", "bumper", "wing",    "drag",    "motor",
                                      "prop",  "frame", "cable", "anchor", "rotor",   "balloon", "mass"};
// The line serves both as the text shown in the list and as the key that new_element_from_line
// looks for; kind and name go to the body's add_child.
constexpr struct {
  const char* line;
  std::int32_t kind;
  const char* name;
} new_lines[] = {{"[New] point", element_kind::point, "point"},    {"[New] wheel", element_kind::wheel, "wheel"},
                 {"[New] bumper", element_kind::bumper, "bumper"}, {"[New] wing", element_kind::wing, "wing"},
                 {"[New] drag", element_kind::drag, "drag"},       {"[New] motor", element_kind::motor, "motor"},
                 {"[New] prop", element_kind::trotor, "prop"},     {"[New] rotor", element_kind::mrotor, "rotor"},
                 {"[New] balloon", element_kind::balloon, "balloon"}, {"[New] mass", element_kind::mass, "mass"}};

// What persists outside the window: the vehicle the lists were built for and the selected
// element last seen (-1: select again).
followed_vehicle followed;
// Compared with the vehicle's own selection on ticks: a difference makes tick press the matching
// list line, so a selection made outside this window reaches the lists too.
int last_selected = -1;

vehicle* current() { return g_scene.current_vehicle; }

// The selected element when it is an existing entry of the list.
element* selected_element(vehicle* v) {
  // The count is cut to max_elements, so the index stays inside the array. The entry itself may
  // still be null, which callers have to check.
  if (!v || v->selected_element < 0 || v->selected_element >= std::min(v->element_count, vehicle::max_elements))
    return nullptr;
  return v->elements[v->selected_element];
}

// The drop-down window's last child is the list of its words; null before the chooser exists.
gui_window* chooser_list(const gui_window& w) {
  const gui_window* c = slot_of<gui_window>(w, chooser);
  return c ? c->last_child() : nullptr;
}

// The value field shown and the chooser hidden (or the other way).
void show_chooser(gui_window& w, bool shown) {
  // Hiding also folds the dropped list away. Showing leaves the list as it is.
  if (gui_window* c = slot_of<gui_window>(w, chooser)) {
    c->open = shown;
    if (gui_window* l = c->last_child(); l && !shown) l->open = false;
  }
  // The field and the chooser occupy the same rectangle, so one is hidden whenever the other is
  // shown.
  if (gui_rect* f = slot_of<gui_rect>(w, value_field)) f->visible = !shown;
}
bool chooser_shown(const gui_window& w) {
  const gui_window* c = slot_of<gui_window>(w, chooser);
  return c && c->open;
}

void set_field(gui_window& w, const char* text) { ec::set_field(slot_of<gui_rect>(w, value_field), text); }
std::string field_text(const gui_window& w) { return ec::field_text(slot_of<gui_rect>(w, value_field)); }

// The text of the chooser's chosen line.
std::string chooser_text(const gui_window& w) {
  // A line selected in the list wins; without one, the text standing in the drop-down's field is
  // used.
  const gui_window* l = chooser_list(w);
  if (l && l->selected_list_index() >= 0) return l->selected_list_text();
  const gui_window* c = slot_of<gui_window>(w, chooser);
  const gui_rect* f = c ? c->find_rect(kind_drop_down_field) : nullptr;
  return f && f->text ? f->text : "";
}

// The picked property line; empty when none (or an empty line) is picked.
std::string property_line(const gui_window& w) {
  // Properties are identified by the bracketed key in the line's text and not by its position,
  // since the lines differ from kind to kind.
  const gui_window* p = slot_of<gui_window>(w, property_list);
  return p && p->selected_list_index() >= 0 ? p->selected_list_text() : "";
}

void fill_elements(gui_window& w) {
  gui_window* l = slot_of<gui_window>(w, element_list);
  if (!l) return;
  l->clear_list();
  // Line i stands for elements[i], which lets the other methods use a list index as an element
  // index.
  for (const std::string& line : element_list_lines(current())) l->add_list_line(line.c_str());
}

void fill_properties(gui_window& w) {
  gui_window* p = slot_of<gui_window>(w, property_list);
  if (!p) return;
  restart_list(*p);
  vehicle* v = current();
  if (const element* e = selected_element(v))
    for (const std::string& line : element_property_lines(*v, *e)) p->add_list_line(line.c_str());
}

// Empties the field and brings it back in place of the chooser, so a value left from one property
// cannot be applied to the next.
void reset_editor(gui_window& w) {
  set_field(w, "");
  show_chooser(w, false);
}

// A picked property line: its value into the field, or the chooser with its words.
void select_property(gui_window& w, const std::string& line) {
  const std::size_t eq = line.find('=');
  // The value starts two characters after the '=', past the space: in "[x] = 1.00" the '=' is at 4
  // and the value is read from 6. The limit to the line's size keeps substr from throwing when
  // nothing follows the '='. A line without '=', such as "[adjust inertia]", gives an empty value.
  const std::string value = eq == std::string::npos ? "" : line.substr(std::min(eq + 2, line.size()));
  set_field(w, value.c_str());
  const std::vector<std::string> words = chooser_words(line);
  // No words means the property takes a number, so the plain field stays.
  if (words.empty()) {
    show_chooser(w, false);
    return;
  }
  gui_window* c = slot_of<gui_window>(w, chooser);
  gui_window* l = chooser_list(w);
  if (!c || !l) return;
  l->clear_list();
  for (const std::string& word : words) l->add_list_line(word.c_str());
  l->select_list_text(value.c_str());
  // The field repeats the present value only if it was found among the words; otherwise it is left
  // blank.
  if (gui_rect* f = c->find_rect(kind_drop_down_field)) f->set_text(l->selected_list_index() >= 0 ? value.c_str() : "");
  show_chooser(w, true);
}

// Run by tick when the followed vehicle reports a change. With a vehicle it fills the element
// list, empties the properties and sets the editing flags; without one it empties both lists and
// drops the flags.
void rebuild_lists(gui_window& w) {
  vehicle* v = current();
  cockpit_links& links = g_cockpit_links;
  if (v) {
    fill_elements(w);
    if (gui_window* p = slot_of<gui_window>(w, property_list)) p->clear_list();
    reset_editor(w);
    g_vehicle_draw_steps.elements_window_open = links.element_editing = true;
    chase_from_cockpit();
  } else {
    for (slot s : {element_list, property_list})
      if (gui_window* l = slot_of<gui_window>(w, s)) l->clear_list();
    reset_editor(w);
    g_vehicle_draw_steps.elements_window_open = links.element_editing = false;
  }
}

// The jog slider adds its step to the field's number; on the position, angle and radius lines
// the element takes it at once.
void jog(gui_window& w, vehicle& v) {
  const gui_window* sl = slot_of<gui_window>(w, value_slider);
  // Read once a tick, so a slider held off its rest adds its step again on every tick until it is
  // let go.
  const float d = sl ? jog_step(sl->slider_value()) : 0;
  if (d == 0) return;
  const float n = ec::jog_field(slot_of<gui_rect>(w, value_field), d);
  element* e = selected_element(&v);
  const std::string line = property_line(w);
  if (!e || line.empty()) return;
  // The brackets are part of the search, so "[x]" does not match a line for "[dx]".
  for (const char* key : {"[x]", "[y]", "[z]", "[dx]", "[dy]", "[dz]", "[beta]", "[alfa]", "[gama]", "[radius]"}) {
    if (!vf::contains(line, key)) continue;
    const element_key* k = find_element_key(key);
    // A number outside the key's limits stays in the field but does not reach the element.
    // Properties not named above wait for Apply.
    if (k && k->limits.holds(n)) set_element_key(*k, *e, n);
  }
}

// Follows the current vehicle first, so the lists belong to it before the slider or a selection is
// handled. The jog comes ahead of the pick, so a step goes to the element that was selected before
// this tick's pick.
void tick(gui_window& w) {
  ec::hold_camera_info();
  vehicle* v = current();
  if (followed.follow(v)) rebuild_lists(w);
  if (!v || v->element_count < 1) return;
  jog(w, *v);
  // A pick in the view selects its element.
  if (element*& picked = g_cockpit_links.picked_element) {
    // The pointer is turned into an index by searching the vehicle's entries. It stays set until a
    // list press or a new element clears it; while set, it would override another selection on the
    // next tick.
    for (int i = 0; i < std::min(v->element_count, vehicle::max_elements); ++i)
      if (v->elements[i] == picked) v->selected_element = i;
  }
  if (v->selected_element != last_selected) {
    // Noted before the press is sent, so the same selection is not pressed again on the next tick.
    last_selected = v->selected_element;
    gui_window* l = slot_of<gui_window>(w, element_list);
    if (!l) return;
    l->select_list_line(v->selected_element);
    // list_pressed asks the window for its current child and that child for its selected line, so
    // both must be set before the event is sent.
    w.set_current_child(l);
    w.send(gui_event::child_pressed);
  }
}

// The option comes back as g_draw_2d.msgbox_tag with the message_box_answer event, where answered
// acts on it. Notices use kind 1 with option_none, questions kind 0.
void ask(gui_window& w, const char* title, const char* text, int kind, int option) {
  (w.parent ? *w.parent : g_gui).message_box(&w, title, text, kind, option, "");
}

// Works in two ways. With a property line picked, the value from the field or the chooser goes to
// the selected element; without one, a picked "[New]" line adds an element. The property line has
// precedence, and list_pressed empties the property list when a "[New]" line is chosen so that the
// second way is reached.
void apply(gui_window& w, vehicle& v) {
  const std::string line = property_line(w);
  gui_window* l = slot_of<gui_window>(w, element_list);
  if (!line.empty()) {
    if (element* e = selected_element(&v)) {
      const bool chosen = chooser_shown(w);
      std::string note;
      // A refusal leaves the element unchanged and its reason goes to the status text and the log.
      // The lists are refreshed afterwards in either case, so the property lines show what the
      // element really holds.
      if (!element_property_apply(v, *e, line, chosen ? chooser_text(w) : field_text(w), chosen, &note)) {
        g_scene_proxie.status_text = note;
        g_app.log_message("%s", note.c_str());
      }
    }
    // The element lines carry the control word, which may just have changed, so they are built
    // again and the selection is put back.
    fill_elements(w);
    if (l) l->select_list_line(v.selected_element);
    fill_properties(w);
    reset_editor(w);
    return;
  }
  const std::string picked = l && l->selected_list_index() >= 0 ? l->selected_list_text() : "";
  if (picked.find("[New]") == std::string::npos || v.element_count < 1) return;
  new_element_from_line(v, picked);
  fill_elements(w);
  if (l) l->select_list_line(v.element_count - 1);
  v.selected_element = v.element_count - 1;
  fill_properties(w);
  // A pick left standing would make the next tick select the old element again.
  g_cockpit_links.picked_element = nullptr;
}

void released(gui_window& w) {
  const gui_rect* r = w.current();
  // The tabs are tried before the vehicle is looked up, so they also work without one. After a tab
  // has closed the window nothing more may be done here.
  if (!r || ec::leave_by_tab(w, r)) return;
  vehicle* v = current();
  if (!v) return;
  if (r == slot_of<gui_rect>(w, apply_button)) {
    apply(w, *v);
  } else if (r == slot_of<gui_rect>(w, delete_button)) {
    const int s = v->selected_element;
    const element* e = selected_element(v);
    // Entry 0 is never deleted, and no question is asked for it.
    if (s < 1 || !e) return;
    const gui_window* l = slot_of<gui_window>(w, element_list);
    const std::string line = l && l->selected_list_index() >= 0 ? l->selected_list_text() : "";
    char text[200];
    const int k = e->kind;
    // These kinds get a notice in place of a question. Its option_none is ignored by answered, so
    // closing the notice deletes nothing.
    if (k == element_kind::body || k == element_kind::frame || k == element_kind::cable || k == element_kind::hook) {
      std::snprintf(text, sizeof text, "Cannot delete element [%.100s]", line.c_str());
      ask(w, "Protected Element", text, 1, option_none);
    } else {
      std::snprintf(text, sizeof text, "Ok to delete element [%.100s]", line.c_str());
      ask(w, "Delete Element", text, 0, option_delete);
    }
  } else if (r == slot_of<gui_rect>(w, load_button)) {
    ask(w, "Load Elements", "Ok to load elements", 0, option_load);
  } else if (r == slot_of<gui_rect>(w, save_button)) {
    ask(w, "Save Elements", "Ok to save elements", 0, option_save);
  } else if (r == slot_of<gui_rect>(w, delete_all_button)) {
    ask(w, "Delete Elements", "Ok to delete elements", 0, option_delete_file);
  }
}

// A confirmed change: the cable and hook let go and the vehicle undocked first, then the change.
// "No" changes nothing at all.
void answered(vehicle& v) {
  const draw_2d& d = g_draw_2d;
  const int option = d.msgbox_tag;
  // Result 1 is the confirmation. The range check also drops option_none, the tag of the notices.
  if (d.msgbox_result != 1 || option < option_delete || option > option_save) return;
  v.release_cable(true);
  v.set_dock_flags(0);
  switch (option) {
    case option_delete: v.delete_selected_element(); break;
    case option_delete_file:
      // The file goes only if the folder gives a path for it; the elements in memory are deleted
      // in either case.
      if (const auto path = v.folder_path("elements.cfg")) vf::delete_file(*path);
      v.delete_elements();
      v.rebuild_frames();
      break;
    case option_load: v.reload_elements(); break;
    case option_save:
      // Read back only what was written: after a failed write the old file would replace the
      // user's unsaved elements.
      if (v.write_elements_cfg())
        v.reload_elements();
      else
        g_scene_proxie.status_text = "elements.cfg cannot be written; the elements are kept as they are";
      break;
    default: break;
  }
  // The lists still show the elements from before the change; tick builds them again once the
  // followed vehicle reports it.
  followed.rebuild();
}

void list_pressed(gui_window& w) {
  vehicle* v = current();
  gui_window* c = w.current_child_window();
  if (!v || !c) return;
  if (c == slot_of<gui_window>(w, element_list)) {
    // The list then holds a message about components, and its line numbers stand for no elements.
    if (v->component_count > 0) return;
    const int line = c->selected_list_index();
    // Lines past the elements are the blank one and the "[New]" lines. They leave the vehicle's
    // selection as it was and empty the property list, which is what lets Apply act on a "[New]"
    // line.
    if (line >= 0 && line < std::min(v->element_count, vehicle::max_elements)) {
      v->selected_element = line;
      // Kept equal to the vehicle's selection, so tick does not send this press a second time.
      last_selected = line;
      g_cockpit_links.picked_element = nullptr;
      fill_properties(w);
    } else if (gui_window* p = slot_of<gui_window>(w, property_list)) {
      p->clear_list();
    }
    reset_editor(w);
  } else if (c == slot_of<gui_window>(w, property_list)) {
    select_property(w, property_line(w));
  }
}

void build(gui_window& w) {
  ec::begin(w, "Vehicle Elements", -1.5f, 1.5f);
  w.add_rect(-0.28f, 1.32f, 0.28f, 1.4f, kind_heading)->set_text("Elements");
  w.slots[element_list] = ec::child(w, 0.45f, 1.3f, style_list);
  w.slots[property_list] = ec::child(w, -0.45f, 0.43f, style_list);
  w.slots[value_field] = ec::value_field(w, -0.57f, -0.47f);
  w.slots[value_slider] = ec::jog_slider(w, -0.69f, -0.59f);
  // The chooser comes last: its dropped list lies over the slider and the buttons.
  gui_window* drop = ec::child(w, -0.57f, -0.47f, style_drop_down);
  drop->open = false;
  w.slots[chooser] = drop;
  // The rows must keep the order of the slot enum from apply_button on: load_button, for example,
  // has to be the third row.
  ec::buttons(w, apply_button, {{-0.81f, "Apply"}, {-0.93f, "Delete Element"}, {-1.05f, "Load Elements"},
                                {-1.17f, "Save Elements"}, {-1.29f, "Delete Elements"}});
  ec::tabs(w, -1.6f, -1.5f, properties_tab, "Properties", panel_tab, "Panel");
  // The lists are still empty here; they are filled from tick, which needs the slots set above.
  followed.rebuild();
}

}  // namespace

// Gives either a message, when the vehicle has components or no elements, or one numbered line an
// element followed by a blank line and the "[New]" lines. Nothing may be put before the elements,
// since list_pressed takes a line's index as the element's index.
std::vector<std::string> element_list_lines(const vehicle* v) {
  std::vector<std::string> out;
  if (!v) return out;
  if (v->component_count > 0) {
    out = {"Components found.", "", "This vehicle is made", "of components, to edit", "the elements delete all",
           "components and save", "the components file"};
    return out;
  }
  const int count = std::min(v->element_count, vehicle::max_elements);
  if (count < 1) {
    out = {"Elements not found.", "", "Press Save Elements", "to create elements,", "or the Properties tab",
           "to edit this vehicle."};
    return out;
  }
  for (int i = 0; i < count; ++i) {
    const element* e = v->elements[i];
    const std::int32_t k = e ? e->kind : element_kind::none;
    // The upper bound keeps an unlisted kind from reading past the names; it is shown with an
    // empty name.
    const char* kind = k < 0 ? "body" : k < static_cast<std::int32_t>(std::size(kind_names)) ? kind_names[k] : "";
    const std::int32_t c = e ? e->control : control_code::none;
    char line[96];
    // The control word is left out from control_code::none up, which also bounds the index into
    // control_words. Numbers start at 1: the wing at entry 2 without a control reads "3. wing".
    if (c >= control_code::none)
      std::snprintf(line, sizeof line, "%d. %s", i + 1, kind);
    else
      std::snprintf(line, sizeof line, "%d. %s - %s", i + 1, kind, c >= 0 ? control_words[c] : "");
    out.emplace_back(line);
  }
  out.emplace_back();
  for (const auto& n : new_lines) out.emplace_back(n.line);
  return out;
}

// Returns false without a body, with the array full, or when the line holds none of the "[New]"
// texts. The new element becomes a child of the body and also takes the next free entry, so the
// tree and the array both know it.
bool new_element_from_line(vehicle& v, std::string_view line) {
  element* body = v.root_element;
  if (!body || v.element_count >= vehicle::max_elements) return false;
  bool added = false;
  for (const auto& n : new_lines) {
    if (!vf::contains(line, n.line)) continue;
    v.elements[v.element_count++] = body->add_child(n.kind, n.name);
    added = true;
    break;
  }
  body->update_world();
  return added;
}

void vehicle_elements_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::tick: tick(*w); break;
    case gui_event::reshown:
      followed.rebuild();
      // Since -1 is no element's index, the next tick sees a difference and presses the selected
      // line again.
      last_selected = -1;
      break;
    case gui_event::close:
      // rebuild_lists sets these flags while a vehicle is edited; they must not outlast the
      // window.
      g_vehicle_draw_steps.elements_window_open = g_cockpit_links.element_editing = false;
      break;
    case gui_event::message_box_answer:
      if (vehicle* v = current()) answered(*v);
      break;
    case gui_event::child_pressed: list_pressed(*w); break;
    // Without the return to rest the jog would go on adding its step on later ticks.
    case gui_event::child_released: ec::rest_slider(slot_of<gui_window>(*w, value_slider)); break;
    default: break;
  }
}
