// "Panel Design": the cockpit panel of the current vehicle edited while the user sits in it. The
// instrument list with the "[New]" lines, the selected instrument's placement by typed values or
// the jog slider, instruments added one unit before the eye or deleted, the panel read again or
// its panel.cfg saved, and a first panel made for a vehicle without one, each after a question.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/editor/editor_column.h"
#include "dialogs/editor/vehicle_editor.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/files/vehicle_preferences.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

namespace ec = editor_column;
namespace vf = vehicle_files;

// These index w.slots, so build and the slot_of lookups must agree. The buttons from apply_button
// to save_button have to stay adjacent and in this order, as build hands ec::buttons only the
// first of them with the captions in the same order.
enum slot : int {
  instrument_list, property_list, value_field, value_slider,
  apply_button, add_button, delete_button, load_button, save_button,  // the buttons in their order
  elements_tab, properties_tab
};
// Each value goes out with a question through ask and comes back as msgbox_tag, by which answered
// picks the action.
enum option : int { option_add = 2, option_delete = 3, option_load = 4, option_save = 5, option_create = 6 };
constexpr const char* new_panel_name = "new_panel";
// The instruments every panel may take, drawn by the program itself.
constexpr const char* own_instruments[] = {"dgmap", "dggps",  "dgradar",   "dghud",    "dgap",     "dgnav",
                                           "dgecho", "dgdock", "dgweapon", "dglights", "dgcamera", "dgatti"};

// Decides when the lists are stale: rebuild_lists runs only from tick, when follow returns true.
// Other functions call rebuild on it instead of filling the lists themselves.
followed_vehicle followed;
// Kept between ask_to_add and answered, because the answer arrives later as an event of its own
// and carries just the option tag.
std::string pending_name;  // the instrument whose addition is asked

vehicle* current() { return g_scene.current_vehicle; }
panel* panel_of(vehicle* v) { return v ? v->panel : nullptr; }

void set_field(gui_window& w, const char* text) { ec::set_field(slot_of<gui_rect>(w, value_field), text); }
std::string field_text(const gui_window& w) { return ec::field_text(slot_of<gui_rect>(w, value_field)); }
std::string selected_text(const gui_window& w, slot s) {
  const gui_window* l = slot_of<gui_window>(w, s);
  // No selected line and an empty selected line both give "", so callers test the text alone.
  return l && l->selected_list_index() >= 0 ? l->selected_list_text() : "";
}
// The selected instrument's index; -1 when the selected line is none of the panel's.
int selected_instrument(const gui_window& w, const panel* p) {
  const gui_window* l = slot_of<gui_window>(w, instrument_list);
  const int i = l ? l->selected_list_index() : -1;
  return p && i >= 0 && i < p->instrument_count ? i : -1;
}

// The same text goes to the status line and the log. It is passed as an argument to "%s", so a
// percent sign in a name or a typed value is not read as a format.
void note(const std::string& text) {
  g_scene_proxie.status_text = text;
  g_app.log_message("%s", text.c_str());
}

// The vehicle's folder for the panel loader's redirections while `f` runs.
template <class F>
void in_vehicle_folder(const vehicle& v, F&& f) {
  // A reference to the shared folder text: it must be set before `f` runs and is emptied after it,
  // so panel code run outside this helper does not see the vehicle's folder.
  std::string& folder = g_scene_proxie.vehicle_folder;
  folder = std::string("vehicles\\") + v.name;
  f();
  folder.clear();
}

// Names longer than 39 characters are cut, and the result always ends in a null. The array
// reference in the signature makes the compiler check that the target has the record's name size.
void copy_name(char (&to)[vehicle::name_size], const char* from) {
  std::snprintf(to, sizeof to, "%.39s", from);
}

// Brings the list's selection, the property lines and the outline box to the same instrument. The
// value field is emptied because its text belonged to the line chosen before.
void show_instrument(gui_window& w, int index) {
  gui_window* l = slot_of<gui_window>(w, instrument_list);
  if (l) l->select_list_line(index);
  instrument_properties_fill(slot_of<gui_window>(w, property_list), index);
  set_field(w, "");
}

// The property lines go first, as they describe an instrument of the earlier list. Without a
// vehicle both lists end empty; a vehicle without a panel still gets its explaining note from
// instrument_list_fill.
void rebuild_lists(gui_window& w) {
  vehicle* v = current();
  gui_window* instruments = slot_of<gui_window>(w, instrument_list);
  gui_window* properties = slot_of<gui_window>(w, property_list);
  if (properties) properties->clear_list();
  set_field(w, "");
  if (!v) {
    if (instruments) instruments->clear_list();
    return;
  }
  instrument_list_fill(instruments);
  scene& s = g_scene;
  // Only a camera that hangs on no parent is attached to the vehicle; one that already has a
  // parent stays where it is.
  if (!s.main_camera.parent) s.attach_camera_to_vehicle(v->vehicle_index, 0);
}

// The picked instrument (or the owner of the picked instrument window) becomes the selected one.
void follow_pick(gui_window& w, const panel& p) {
  // Both picks count from 1, with 0 for none: picked_instrument 3 means index 2. A picked window
  // goes first and is turned into its owner through window_instrument.
  int index = -1;
  if (p.picked_window > 0 && p.picked_window <= panel::max_instruments)
    index = p.window_instrument[p.picked_window - 1];
  else if (p.picked_instrument > 0)
    index = p.picked_instrument - 1;
  // An instrument that is already selected is left alone. This runs on each idle tick, and showing
  // it again would empty the value field while the user types.
  if (index < 0 || index >= p.instrument_count || index == selected_instrument(w, &p)) return;
  show_instrument(w, index);
}

// The field is moved by the step first and its new number is then applied to the selected property
// line. Without a selected instrument only the field changes. A refused value is dropped without a
// note, since no reason text is asked for.
void jog(gui_window& w, const panel& p, float d) {
  const float n = ec::jog_field(slot_of<gui_rect>(w, value_field), d);
  const int i = selected_instrument(w, &p);
  if (i >= 0) instrument_property_apply(i, selected_text(w, property_list), n, nullptr);
}

void tick(gui_window& w) {
  ec::hold_camera_info();
  vehicle* v = current();
  // The lists are brought up to date before the slider or a pick is handled, because both work
  // through the selected line's number.
  if (followed.follow(v)) rebuild_lists(w);
  const panel* p = panel_of(v);
  if (!p) return;
  const gui_window* sl = slot_of<gui_window>(w, value_slider);
  // The slider gives a step, not a position: jog_step returns 0 in the dead band around rest, and
  // a deflected slider moves the value again on every tick. Picks are followed only at rest, so a
  // pick cannot change the instrument in the middle of a jog.
  const float d = sl ? jog_step(sl->slider_value()) : 0.0f;
  if (d == 0)
    follow_pick(w, *p);
  else
    jog(w, *p, d);
}

// Returns without the answer, which comes back to the window as message_box_answer. The box is
// opened on the parent window, or on g_gui when there is none.
void ask(gui_window& w, const char* title, const char* text, int opt) {
  (w.parent ? *w.parent : g_gui).message_box(&w, title, text, 0, opt, "");
}

// The question for the selected "[New]" line.
void ask_to_add(gui_window& w) {
  const std::string line = selected_text(w, instrument_list);
  // Instrument lines and the empty line lack this mark and ask nothing. The mark is 6 characters
  // long, so "[New] dgmap" leaves "dgmap" as the pending name.
  const std::size_t at = line.find("[New] ");
  if (at == std::string::npos) return;
  pending_name = line.substr(at + 6);
  char text[160];
  std::snprintf(text, sizeof text, "Ok to add instrument [%.100s]", pending_name.c_str());
  ask(w, "Add Instrument", text, option_add);
}

void released(gui_window& w) {
  const gui_rect* r = w.current();
  if (!r || ec::leave_by_tab(w, r)) return;
  vehicle* v = current();
  if (!v) return;
  panel* p = panel_of(v);
  char text[200];
  if (r == slot_of<gui_rect>(w, apply_button)) {
    const std::string line = selected_text(w, property_list);
    // Choosing a "[New]" line empties the property list, so Apply then means adding. When an
    // instrument is chosen but no property line is, ask_to_add finds no mark and nothing happens.
    if (line.empty()) {
      ask_to_add(w);
      return;
    }
    const int i = selected_instrument(w, p);
    if (i < 0) return;
    float n = 0;
    std::string why;
    // Text without a leading number is not refused for that alone; only what spoilt_number reports
    // stops here, with at most 40 characters of it shown in the note.
    if (!vf::leading_float(field_text(w), n) && vf::spoilt_number(field_text(w))) {
      note("The value " + field_text(w).substr(0, 40) + " refused: no usable number");
      return;
    }
    if (!instrument_property_apply(i, line, n, &why) && !why.empty()) note(why);
    // The lines are written again after a refusal too, so the list shows what the instrument
    // really holds and not what was typed.
    instrument_properties_fill(slot_of<gui_window>(w, property_list), i);
    set_field(w, "");
  } else if (r == slot_of<gui_rect>(w, add_button)) {
    if (p) ask_to_add(w);
  } else if (r == slot_of<gui_rect>(w, delete_button)) {
    const int i = selected_instrument(w, p);
    if (i < 0) return;
    std::snprintf(text, sizeof text, "Ok to delete intrument [%.64s]", p->instruments[i]->name);
    ask(w, "Delete Instrument", text, option_delete);
  } else if (r == slot_of<gui_rect>(w, load_button)) {
    if (!p) return;
    std::snprintf(text, sizeof text, "Ok to load panel [%.120s]", p->name);
    ask(w, "Load Panel", text, option_load);
  } else if (r == slot_of<gui_rect>(w, save_button)) {
    // Without a panel this button creates one, as the note in the instrument list tells the user.
    if (!p) {
      ask(w, "Create Panel", "Ok to create panel [new_panel]", option_create);
      return;
    }
    std::snprintf(text, sizeof text, "Ok to save panel [%.120s]", p->name);
    ask(w, "Save Panel", text, option_save);
  }
}

// The new instrument one unit before the cockpit eye.
void place_before_eye(vehicle& v, panel& p) {
  // The last child frame and the last array entry are both taken to be the new instrument, so this
  // must run directly after a successful add_instrument. If the frame or the view frame is absent,
  // the instrument stays where it was put.
  frame* last = p.panel_frame ? p.panel_frame->last_child() : nullptr;
  if (!last || !v.view_frame) return;
  // The point is found in world space and then turned into the panel's own space, as the frame's
  // position is relative to the panel. An eye at (0, 2, 5) looking along (0, 0, 1) gives the world
  // point (0, 2, 6).
  vec3 at = v.view_frame->get_position() + v.view_frame->get_forward();
  p.panel_frame->world_to_local(at);
  last->set_position(at.x, at.y, at.z);
  instrument* in = p.instruments[p.instrument_count - 1];
  // The record must hold the same place as the frame: the property lines read it, and a later
  // change of one axis sets the frame from all three fields.
  in->x = at.x;
  in->y = at.y;
  in->z = at.z;
}

// The target is the vehicle's own panel folder if it exists, else the shared one if that exists,
// else a new folder of the vehicle's own. For vehicle "boat" and panel "dash" that is
// vehicles\boat\panels\dash, then panels\dash. The parent folder is made before the panel's.
void save_panel(vehicle& v, const panel& p) {
  copy_name(v.panel_name, p.name);
  const std::string own = std::string("vehicles\\") + v.name + "\\panels";
  const std::string own_folder = own + "\\" + p.name;
  const std::string shared_folder = std::string("panels\\") + p.name;
  std::string target = own_folder;
  if (!platform::is_directory(own_folder)) {
    if (platform::is_directory(shared_folder)) {
      target = shared_folder;
    } else if (!platform::make_directory(own) || !platform::make_directory(own_folder)) {
      note(platform::shown_path(own_folder) + " could not be made: the panel is not saved");
      return;
    }
  }
  in_vehicle_folder(v, [&] { p.save_cfg(target); });
}

void answered(gui_window& w) {
  vehicle* v = current();
  const draw_2d& d = g_draw_2d;
  // "No" changes nothing: the cable stays and the vehicle stays docked.
  if (!v || d.msgbox_result != 1) return;
  v->release_cable(true);
  v->set_dock_flags(0);
  // A null panel is allowed from here on: each case tests it, and option_create needs it to be
  // null.
  panel* p = v->panel;
  switch (d.msgbox_tag) {
    case option_add:
      if (p) {
        // The count tells whether anything was added. Without this test a failed addition would
        // move the last of the older instruments before the eye.
        const int before = p->instrument_count;
        p->add_instrument(pending_name, v->is_surface_type());
        if (p->instrument_count > before) place_before_eye(*v, *p);
      }
      break;
    case option_delete:
      if (const int i = selected_instrument(w, p); i >= 0) p->remove_instrument(i);
      break;
    case option_load:
      if (p) {
        copy_name(v->panel_name, p->name);
        in_vehicle_folder(*v, [&] { v->create_panel(0, 0, 0); });
      }
      break;
    case option_save:
      if (p) save_panel(*v, *p);
      break;
    case option_create:
      if (!p) create_vehicle_panel(new_panel_name);
      break;
    default: return;
  }
  // Adding or deleting shifts the indices, so the list lines must be filled again before they can
  // be trusted as indices. An unknown tag returns above and leaves the lists alone.
  followed.rebuild();
}

void list_pressed(gui_window& w) {
  const gui_window* c = w.current_child_window();
  if (!c) return;
  if (c == slot_of<gui_window>(w, instrument_list)) {
    if (const panel* p = panel_of(current())) {
      // For the empty line and the "[New]" lines the index is -1, which empties the property list;
      // Apply relies on that to offer the addition.
      instrument_properties_fill(slot_of<gui_window>(w, property_list), selected_instrument(w, p));
      set_field(w, "");
    }
  } else if (c == slot_of<gui_window>(w, property_list)) {
    const std::string line = selected_text(w, property_list);
    const std::size_t eq = line.find('=');
    // Skips the equals sign and the blank after it: in "[xpos] = 1.25" the sign is at 7 and the
    // value starts at 9. The minimum keeps a line that ends at the sign from making substr throw.
    set_field(w, eq == std::string::npos ? "" : line.substr(std::min(eq + 2, line.size())).c_str());
  }
}

void build(gui_window& w) {
  ec::begin(w, "Panel Design", -1.66f, 1.25f);
  gui_rect* heading = w.add_rect(-0.28f, 1.12f, 0.28f, 1.2f, kind_heading);
  heading->set_text("Instruments");
  heading->fill[3] = 127;
  w.slots[instrument_list] = ec::child(w, 0.2f, 1.1f, style_list);
  w.slots[property_list] = ec::child(w, -0.5f, 0.18f, style_list);
  w.slots[value_field] = ec::value_field(w, -0.62f, -0.52f);
  w.slots[value_slider] = ec::jog_slider(w, -0.74f, -0.64f);
  ec::buttons(w, apply_button, {{-0.88f, "Apply"}, {-1.0f, "Add Instrument"}, {-1.12f, "Delete Instrument"},
                                {-1.24f, "Load Panel"}, {-1.36f, "Save Panel"}});
  ec::tabs(w, -1.76f, -1.66f, elements_tab, "Elements", properties_tab, "Properties");
  // The lists are still empty here; they are filled from tick.
  followed.rebuild();
}

}  // namespace

void instrument_list_fill(gui_window* list) {
  if (!list) return;
  restart_list(*list);
  vehicle* v = current();
  if (!v) return;
  const panel* p = v->panel;
  if (!p) {
    for (const char* line : {"No panel found", "", "Vehicle has no panel", "to create a new panel", "press Save Panel."})
      list->add_list_line(line);
    return;
  }
  // A null entry gets an empty line instead of being left out, since skipping it would shift each
  // later line away from its instrument's index.
  for (int i = 0; i < p->instrument_count; ++i) list->add_list_line(p->instruments[i] ? p->instruments[i]->name : "");
  list->add_list_line("");
  for (const char* name : own_instruments) list->add_list_line(("[New] " + std::string(name)).c_str());
  // The vehicle's own instrument folders, then the shared ones.
  for (const std::string& pattern : {std::string("vehicles\\") + v->name + "\\instruments\\*", std::string("instruments\\*")})
    for (const platform::dir_entry& e : platform::list_matches(pattern))
      if (e.directory) list->add_list_line(("[New] " + e.name).c_str());
}

void instrument_properties_fill(gui_window* list, int index) {
  if (!list) return;
  restart_list(*list);
  const panel* p = panel_of(current());
  // Without such an instrument the list stays empty and the boxes remain as they are.
  if (!p || index < 0 || index >= p->instrument_count || !p->instruments[index]) return;
  const instrument& in = *p->instruments[index];
  const struct {
    const char* key;
    float value;
  } lines[] = {{"[xpos]", in.x},    {"[ypos]", in.y},    {"[zpos]", in.z},  {"[alfa]", in.alfa},
               {"[beta]", in.beta}, {"[gama]", in.gama}, {"[scale]", in.scale}};
  for (const auto& l : lines) {
    char text[64];
    // Two decimals are shown, and a pressed line is copied to the value field as shown. A stored
    // 1.236 reads "1.24", and Apply without editing then stores 1.24.
    std::snprintf(text, sizeof text, "%s = %4.2f", l.key, static_cast<double>(l.value));
    list->add_list_line(text);
  }
  // All boxes are hidden before one is shown, so the outline of the instrument chosen before does
  // not stay on.
  if (p->panel_frame) p->panel_frame->hide_boxes();
  // The loader leaves an instrument's box empty (only a scale computes it): without this the
  // chosen instrument's outline would be a point.
  if (in.instrument_frame) in.instrument_frame->compute_box()->show_boxes();
}

bool instrument_property_apply(int index, std::string_view line, float value, std::string* why) {
  panel* p = panel_of(current());
  if (!p || index < 0 || index >= p->instrument_count || !p->instruments[index]) return false;
  instrument& in = *p->instruments[index];
  // Returns false in every case, so a check can refuse in one statement. The text is built only
  // when the caller wants it, for example "[scale] -1 refused: out of range".
  auto refuse = [&](const char* key, const char* reason) {
    if (why) {
      char text[160];
      std::snprintf(text, sizeof text, "%s %g refused: %s", key, static_cast<double>(value), reason);
      *why = text;
    }
    return false;
  };
  // The keys are looked for inside the text, so a whole list line such as "[xpos] = 1.00" serves
  // as it is. All checks come before the first assignment, and a line with none of the keys
  // changes nothing and returns true.
  const bool moves = vf::contains(line, "[xpos]") || vf::contains(line, "[ypos]") || vf::contains(line, "[zpos]");
  const bool turns = vf::contains(line, "[alfa]") || vf::contains(line, "[beta]") || vf::contains(line, "[gama]");
  const bool scales = vf::contains(line, "[scale]");
  if (!std::isfinite(value)) return refuse("The value", "no usable number");
  if (moves && !vf::ranges::position.holds(value)) return refuse("The position", "out of range");
  if (turns && !vf::ranges::angle.holds(value)) return refuse("The angle", "out of range");
  // A scale of 0 would leave no ratio for the next change.
  if (scales && (value <= 0 || !vf::ranges::scale.holds(value))) return refuse("[scale]", "out of range");
  frame* f = in.instrument_frame;
  if (moves) {
    if (vf::contains(line, "[xpos]")) in.x = value;
    if (vf::contains(line, "[ypos]")) in.y = value;
    if (vf::contains(line, "[zpos]")) in.z = value;
    if (f) f->set_position(in.x, in.y, in.z);
  }
  if (turns) {
    if (vf::contains(line, "[alfa]")) in.alfa = value;
    if (vf::contains(line, "[beta]")) in.beta = value;
    if (vf::contains(line, "[gama]")) in.gama = value;
    // The frame takes beta first, then alfa, then gama, which is not the order of the property
    // lines. All three are passed even when one has changed.
    if (f) f->set_orientation(in.beta, in.alfa, in.gama);
  }
  if (scales && in.scale > 0) {
    // The frame is scaled relative to its present size, so it needs the ratio and not the new
    // value. Going from 0.5 to 2 gives 4, and a slide_scale of 0.3 becomes 1.2. The ratio must be
    // taken before in.scale is overwritten.
    const float ratio = value / in.scale;
    in.scale = value;
    in.slide_scale *= ratio;
    if (f) f->scale(ratio, ratio, ratio);
  }
  return true;
}

// Works from the disk to the live vehicle: panel.cfg, then vehicle.cfg, then the record and the
// panel itself. A failure at either file returns before the live vehicle is touched.
bool create_vehicle_panel(const char* name) {
  vehicle* v = current();
  if (!v || !name) return false;
  const std::string own = std::string("vehicles\\") + v->name + "\\panels";
  const std::string folder = own + "\\" + name;
  // The results are not tested, as the folders may exist already; whether panel.cfg can be written
  // decides.
  platform::make_directory(own);
  platform::make_directory(folder);
  if (!vf::write_file(folder + "\\panel.cfg", "0\t[xpos]\n0\t[ypos]\n0\t[zpos]\n1\t[scale]\n0\t[instruments]\n\n"))
    return false;
  // vehicle.cfg whole: read whole (or missing) and written whole with the panel keys before the
  // user's block, so that a later Restore keeps them.
  const auto path = v->folder_path("vehicle.cfg");
  if (!path) return false;
  std::string cfg;
  // A missing file is no error: cfg stays empty and the file is created with the panel keys alone.
  // One that exists but cannot be read, or that holds a null character, must not be overwritten.
  if (platform::path_exists(*path)) {
    const auto text = vf::read_file(*path);
    if (!text || text->find('\0') != std::string::npos) {
      note(platform::shown_path(*path) + " was not read whole: the panel keys are not added");
      return false;
    }
    cfg = *text;
  }
  // Each line is the value, a tab and the key. These numbers and the ones set in the record below
  // must stay equal, or the panel would sit elsewhere after the file is read again.
  const std::string lines = std::string(name) +
                            "\t[panel_name]\n0\t[panel_x]\n0\t[panel_y]\n1\t[panel_z]\n0.1\t[panel_scale]\n"
                            "0\t[panel_alfa]\n0\t[panel_beta]\n0\t[panel_gama]\n";
  if (!vf::write_file(*path, insert_before_preferences(cfg, lines))) return false;
  copy_name(v->panel_name, name);
  v->panel_x = v->panel_y = 0;
  v->panel_z = 1;
  v->panel_scale = 0.1f;
  v->panel_alfa = v->panel_beta = v->panel_gama = 0;
  in_vehicle_folder(*v, [&] { v->create_panel(0, 0, 0); });
  return true;
}

void panel_design_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::tick: tick(*w); break;
    case gui_event::reshown: followed.rebuild(); break;
    case gui_event::close:
      // The outline belongs to the panel in the scene, not to this window, so it would stay
      // visible after closing.
      if (const panel* p = panel_of(current()); p && p->panel_frame) p->panel_frame->hide_boxes();
      break;
    case gui_event::message_box_answer: answered(*w); break;
    case gui_event::child_pressed: list_pressed(*w); break;
    // The slider goes back to rest when let go; otherwise tick would keep reading a step from it
    // and the value would run on.
    case gui_event::child_released: ec::rest_slider(slot_of<gui_window>(*w, value_slider)); break;
    default: break;
  }
}
