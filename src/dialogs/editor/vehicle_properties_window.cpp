// "Vehicle Properties": the main vehicle.cfg values of the current vehicle as "[key] = value"
// lines, one value at a time applied to the live vehicle, and the user's values kept as the
// "// user preferences" block at the end of its vehicle.cfg (Save), removed again (Restore) or
// read back (Load), each after a question.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/editor/editor_column.h"
#include "dialogs/editor/vehicle_editor.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "effects/sprinkle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/draw/vehicle_deck_profile.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/files/vehicle_keys.h"
#include "vehicle/files/vehicle_preferences.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

namespace ec = editor_column;
namespace vf = vehicle_files;

// The four buttons must stay adjacent and in this order, because build gives ec::buttons only
// apply_button and a list of captions.
enum slot : int {
  vehicle_heading, picture, property_list, value_field,
  apply_button, load_button, save_button, restore_button,  // the buttons in their order
  panel_tab, elements_tab
};
// Sent with a question and handed back as msgbox_tag, which answered switches on.
enum option : int { option_load = 1, option_save = 2, option_restore = 3 };
// The compiled-in picture of a vehicle without its own.
constexpr int default_picture = 552;

// The keys a value applies to, in the order they are tested; each one the line's text holds is
// set. [fuel_time] comes twice, as both the engine and the balloon name it.
constexpr const char* apply_keys[] = {
    "[mass]", "[crew_mass]", "[has_catamaran]", "[has_azipods]", "[is_simple_mesh]", "[is_full_color]",
    "[is_panel_outside]", "[attach_props]", "[thrust_angle]", "[body_area]", "[body_cd]", "[al_flaps]", "[cd_flaps]",
    "[al_spoilers]", "[cd_spoilers]", "[has_engine]", "[has_gear]", "[has_flaps]", "[has_brakes]", "[has_vector]",
    "[wing_sur]", "[wing_cla]", "[wing_cd0]", "[wing_cdi]", "[wing_al0]", "[wing_alm]", "[wing_span]",
    "[wing_dihedral]", "[rotor_radius]", "[rotor_chord]", "[rotor_mass]", "[rotor_tilt]", "[rotor_height]",
    "[num_blades]", "[rotor_cla]", "[rotor_cd0]", "[rotor_cdi]", "[rotor_al0]", "[rotor_alm]", "[fuel_time]",
    "[rpm_max]", "[rpm_min]", "[motor_hp]", "[prop_diam]", "[max_thrust]", "[num_props]", "[main_gear_x]",
    "[main_gear_y]", "[main_gear_z]", "[nose_gear_y]", "[nose_gear_z]", "[min_g]", "[max_g]", "[sink_max]",
    "[cockpit_size]", "[auto_pilot_gain]", "[thruster_power]", "[splash_threshold]", "[splash_scale]",
    "[wave_scale]", "[boat_length]", "[boat_alt]", "[boat_cgy]", "[max_tilt]", "[body_alt]", "[body_cgy]",
    "[sur_sailb]", "[sur_sails]", "[sur_spin]", "[hydro_cruise]", "[hydro_angle]", "[hydro_alt]", "[upwind_angle]",
    "[prop_walk]", "[is_hot_air]", "[volume]", "[input_rate]", "[output_rate]", "[fuel_time]", "[has_deck]",
    "[hide_water]", "[deck_alt]"};
// The physics divides by these: 0 is refused.
constexpr const char* divisor_keys[] = {"[mass]", "[fuel_time]", "[wing_sur]", "[rotor_radius]", "[rpm_max]"};

// Tells tick when the window no longer matches the current vehicle; build and the reshown event
// call rebuild on it and leave the filling to tick.
followed_vehicle followed;

vehicle* current() { return g_scene.current_vehicle; }

void set_field(gui_window& w, const char* text) { ec::set_field(slot_of<gui_rect>(w, value_field), text); }
std::string field_text(const gui_window& w) { return ec::field_text(slot_of<gui_rect>(w, value_field)); }
// Gives "" when no line is selected. Callers then find no equals sign and stop, so they need no
// test of their own for a missing selection.
std::string selected_line(const gui_window& w) {
  const gui_window* l = slot_of<gui_window>(w, property_list);
  return l && l->selected_list_index() >= 0 ? l->selected_list_text() : "";
}

void note(const std::string& text) {
  g_scene_proxie.status_text = text;
  g_app.log_message("%s", text.c_str());
}

// Compares the whole key, unlike the search in vehicle_property_apply, so it has to be given one
// key and not a line's text.
bool divides(std::string_view key) {
  for (const char* k : divisor_keys)
    if (key == k) return true;
  return false;
}

// The splash and bow-spray sizes follow their scales.
void resize_sprays(vehicle& v, std::string_view keys) {
  if (vf::contains(keys, "[splash_scale]")) {
    // The beam is the model's width along x, or 0 without a model. A box from -1.5 to 1.5 gives 3;
    // with a splash_scale of 2 the energy is 6 and the size 0.36. The cast skips a missing effect
    // or one of another class.
    const float beam = v.model ? v.model->box_max.x - v.model->box_min.x : 0.0f;
    if (auto* s = dynamic_cast<sprinkle*>(v.sprinkle2)) {
      s->energy = v.splash_scale * beam;
      s->size = 0.06f * s->energy;
    }
  }
  if (vf::contains(keys, "[wave_scale]")) {
    // The size grows with the square root of the vehicle's: a wave_scale of 2 and a size of 16
    // give 0.25 * 2 * 4 = 2. The maximum keeps a negative size from producing NaN.
    if (auto* s = dynamic_cast<sprinkle*>(v.sprinkle1))
      s->size = 0.25f * v.wave_scale * std::sqrt(std::max(v.size, 0.0f));
  }
}

// The value field is emptied along with the refill, since its text was copied from a line that may
// now read differently.
void refill(gui_window& w) {
  vehicle_properties_fill(slot_of<gui_window>(w, property_list));
  set_field(w, "");
}

// Called by tick when the followed vehicle has changed or a rebuild was asked. Without a vehicle
// it puts back the neutral heading and empties the picture, the list and the field, so nothing of
// the former vehicle stays on view.
void show_vehicle(gui_window& w) {
  vehicle* v = current();
  gui_rect* pic = slot_of<gui_rect>(w, picture);
  gui_rect* heading = slot_of<gui_rect>(w, vehicle_heading);
  if (v) {
    if (pic) {
      // The former picture is let go before the new one is loaded. The built-in picture is used
      // both when no path can be formed and when the file does not load.
      pic->picture.reset();
      const auto path = v->folder_path("vehicle.jpg");
      if (!path || !g_draw_2d.reload_texture(path->c_str(), pic->picture))
        g_draw_2d.load_resource_texture(default_picture, pic->picture, 0);
    }
    if (heading) heading->set_text(v->name);
    refill(w);
    chase_from_cockpit();
  } else {
    if (pic) pic->picture.reset();
    if (heading) heading->set_text("Selected Vehicle");
    if (gui_window* l = slot_of<gui_window>(w, property_list)) l->clear_list();
    set_field(w, "");
  }
}

void ask(gui_window& w, const char* title, const char* text, int opt) {
  (w.parent ? *w.parent : g_gui).message_box(&w, title, text, 0, opt, "");
}

void released(gui_window& w) {
  const gui_rect* r = w.current();
  if (!r || ec::leave_by_tab(w, r)) return;
  if (r == slot_of<gui_rect>(w, apply_button)) {
    const std::string line = selected_line(w);
    const std::size_t eq = line.find('=');
    // The notes on components and elements hold no equals sign, so Apply does nothing on them.
    // Otherwise only the part before the sign is passed on, as the typed value comes from the
    // field.
    if (eq == std::string::npos) return;
    std::string why;
    if (!vehicle_property_apply(line.substr(0, eq), field_text(w), &why) && !why.empty()) note(why);
    // Done after a refusal as well, so that the list shows the values the vehicle holds.
    refill(w);
  } else if (r == slot_of<gui_rect>(w, load_button)) {
    ask(w, "Load Properties", "Ok to load properties", option_load);
  } else if (r == slot_of<gui_rect>(w, save_button)) {
    ask(w, "Save Properties", "Ok to save properties", option_save);
  } else if (r == slot_of<gui_rect>(w, restore_button)) {
    ask(w, "Save Properties", "Ok to restore properties", option_restore);
  }
}

void answered(gui_window& w) {
  const draw_2d& d = g_draw_2d;
  if (!current() || d.msgbox_result != 1) return;
  switch (d.msgbox_tag) {
    case option_load:
      // The list is filled again whether or not the file could be read, so it shows the vehicle's
      // present values in either case.
      reload_vehicle_cfg();
      refill(w);
      break;
    // Saving changes the file and not the vehicle, so the list needs no refill.
    case option_save: write_user_preferences(true); break;
    case option_restore:
      // The file is read back only when the block was really taken out; after a failed write the
      // live values stay as they are.
      if (write_user_preferences(false)) reload_vehicle_cfg();
      refill(w);
      break;
    default: break;
  }
}

void list_pressed(gui_window& w) {
  const gui_window* c = w.current_child_window();
  if (!c || c != slot_of<gui_window>(w, property_list)) return;
  const std::string line = selected_line(w);
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  // Two characters on from the sign is the value: in "[mass] = 950" the sign is at 7 and "950"
  // starts at 9. The minimum covers a line that ends at the sign, where substr would otherwise
  // throw.
  set_field(w, line.substr(std::min(eq + 2, line.size())).c_str());
}

// The caller decides whether to keep the result: the vehicle's heading goes into a slot because
// show_vehicle changes its text, while the "Properties" heading is fixed and needs none.
gui_rect* heading(gui_window& w, float y, const char* caption) {
  gui_rect* r = w.add_rect(-0.28f, y, 0.28f, y + 0.08f, kind_heading);
  r->set_text(caption);
  r->fill[3] = 127;
  return r;
}

void build(gui_window& w) {
  ec::begin(w, "Vehicle Properties", -1.66f, 1.25f);
  w.slots[vehicle_heading] = heading(w, 1.12f, "Selected Vehicle");
  w.slots[picture] = w.add_rect(-0.28f, 0.5f, 0.28f, 1.1f, kind_picture);
  heading(w, 0.38f, "Properties");
  w.slots[property_list] = ec::child(w, -0.6f, 0.36f, style_list);
  w.slots[value_field] = ec::value_field(w, -0.72f, -0.62f);
  ec::buttons(w, apply_button,
              {{-0.86f, "Apply"}, {-0.98f, "Load Properties"}, {-1.10f, "Save Properties"}, {-1.22f, "Restore Properties"}});
  ec::tabs(w, -1.76f, -1.66f, panel_tab, "Panel", elements_tab, "Elements");
  // Nothing is filled here; tick does it through show_vehicle.
  followed.rebuild();
}

}  // namespace

void vehicle_properties_fill(gui_window* list) {
  if (!list) return;
  restart_list(*list);
  const vehicle* v = current();
  if (!v) return;
  // A vehicle made of components gets the note alone and no property lines, so no value can be
  // picked for editing.
  if (v->component_count > 0) {
    for (const char* line : {"Components found.", "", "This vehicle is made", "of components, to edit",
                             "properties delete all", "components and save to", "file, then remove and",
                             "reload the vehicle to", "make it editable."})
      list->add_list_line(line);
    return;
  }
  // Here the note is only a preface: the property lines still follow, so a property's line number
  // depends on whether elements exist. The window therefore goes by the line's text and not its
  // number.
  if (v->element_count > 0)
    for (const char* line : {"Elements were found", "", "Press Elements tab", "to edit the elements.", "",
                             "You can edit properies", "only some will apply.", ""})
      list->add_list_line(line);
  for (const std::string& line : preference_lines(*v)) list->add_list_line(line.c_str());
}

// Works in two passes over the same keys, first checking and then setting, and afterwards updates
// what was derived from the old values: sprays, deck texture and frames. One typed value goes to
// every key the text names.
bool vehicle_property_apply(std::string_view key_text, std::string_view value_text, std::string* why) {
  vehicle* v = current();
  if (!v) return false;
  // Returns false so that a check can refuse in one statement. The typed text is quoted up to 40
  // characters, as in "[mass] 0 refused: it cannot be 0".
  auto refuse = [&](const char* key, const char* reason) {
    if (why) {
      char text[200];
      std::snprintf(text, sizeof text, "%s %.40s refused: %s", key, std::string(value_text).c_str(), reason);
      *why = text;
    }
    return false;
  };
  // A word gives 0, as the file reads it; a number that is none (NaN, beyond a float) is refused.
  float n = 0;
  if (!vf::leading_float(value_text, n)) {
    n = 0;
    if (vf::spoilt_number(value_text)) return refuse("The value", "no usable number");
  }
  // Every key of the line is checked before any is set: a refused value changes nothing.
  for (const char* key : apply_keys) {
    // The brackets are part of the search, so "[mass]" is not found inside "[crew_mass]". A key
    // without an entry in the key table is passed over in both passes.
    const vehicle_key* k = vf::contains(key_text, key) ? find_vehicle_key(key) : nullptr;
    if (!k) continue;
    // An integer key is tested as it will be stored: a typed 2.9 counts as 2, and 0.4 counts as 0,
    // which is refused where the key is a divisor.
    const float held = k->format == vehicle_key::integer ? std::trunc(n) : n;
    if (!k->limits.holds(held)) return refuse(key, "out of range");
    if (held == 0 && divides(key)) return refuse(key, "it cannot be 0");
  }
  // Reached only when all the keys have passed. [fuel_time] is met twice and simply gets the same
  // value again.
  for (const char* key : apply_keys) {
    const vehicle_key* k = vf::contains(key_text, key) ? find_vehicle_key(key) : nullptr;
    if (!k) continue;
    // The table entry holds pointers to members of the vehicle, and the one that is set tells
    // where the value goes. The integer field takes the truncated value, the same one the first
    // pass tested.
    if (k->real_field) v->*(k->real_field) = n;
    if (k->int_field) v->*(k->int_field) = static_cast<std::int32_t>(std::trunc(n));
  }
  // Must come after the fields are set, as the spray sizes are computed from the new scales in the
  // record.
  resize_sprays(*v, key_text);
  if (vf::contains(key_text, "[hide_water]") || vf::contains(key_text, "[deck_alt]")) {
    // Either key calls for another deck texture: the dock flags are cleared, the old texture is
    // deleted and a new one is loaded from the values just set.
    v->set_dock_flags(0);
    delete_deck_texture(*v);
    load_deck_texture(*v);
  }
  v->rebuild_frames();
  return true;
}

bool write_user_preferences(bool with_block) {
  vehicle* v = current();
  if (!v) return false;
  const auto path = v->folder_path("vehicle.cfg");
  // A path that cannot be formed and a file that cannot be read both end as an empty optional, so
  // one test below covers them.
  const auto text = path ? vf::read_file(*path) : std::nullopt;
  // A file not read whole (missing, over the size bound, unreadable) or no text is left alone.
  if (!text || text->find('\0') != std::string::npos) {
    note(std::string("vehicles/") + v->name + "/vehicle.cfg was not read whole: it is not rewritten");
    return false;
  }
  // The block is made from the live vehicle's values, so Save keeps what was applied in this
  // window. For Restore it is empty and the flag alone asks for removal.
  const std::string block = with_block ? preference_block_lines(*v) : std::string();
  if (!vf::write_file(*path, user_preferences_text(*text, with_block, block))) {
    note(std::string("vehicles/") + v->name + "/vehicle.cfg could not be written");
    return false;
  }
  return true;
}

bool reload_vehicle_cfg() {
  vehicle* v = current();
  // The file is read first; if that fails, neither the body frame nor the other frames are
  // touched.
  if (!v || !v->read_vehicle_cfg()) return false;
  // The body frame's own offset is put back to zero before the rebuild, so the frames are made
  // from the values just read and not on top of an earlier shift.
  if (v->body_frame) v->body_frame->set_position(0, 0, 0);
  v->rebuild_frames();
  return true;
}

void vehicle_properties_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::tick: {
      ec::hold_camera_info();
      // The vehicle is looked up anew on each tick, so a switch made elsewhere in the program
      // shows here without an event.
      if (followed.follow(current())) show_vehicle(*w);
      break;
    }
    case gui_event::reshown: followed.rebuild(); break;
    case gui_event::message_box_answer: answered(*w); break;
    case gui_event::child_pressed: list_pressed(*w); break;
    default: break;
  }
}
