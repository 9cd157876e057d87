// "Create a new vehicle": a name, one of fourteen types and a standard body component make a new
// vehicle folder (vehicle.cfg, components.cfg, vehicle.jpg, readme.txt), which is loaded at the
// camera as the user's vehicle; then the components window takes over.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "dialogs/editor/vehicle_editor.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

namespace vf = vehicle_files;

// The window's references (gui_window::slots).
enum slot : int { name_field, type_list, body_list, picture, cancel_button, next_button };

// Differs from the 0 used for the name notice, so an answer to that notice never starts the
// overwriting.
constexpr int tag_overwrite = 1;

// A list line, new_vehicle_choice::type and the index here are the same number, so the order ties
// the text shown to the key written into vehicle.cfg.
constexpr struct {
  const char* text;
  const char* key;
} types[] = {{"Hang Glider", "hang_glider"}, {"Para Glider", "para_glider"}, {"Ultralight", "ultra_light"},
             {"Glider", "glider"},           {"Airplane", "airplane"},       {"Trike", "trike"},
             {"Paraplane", "paraplane"},     {"Autogyro", "autogyro"},       {"Helicopter", "helicopter"},
             {"Automobile", "automobile"},   {"Boat", "boat"},               {"Submarine", "submarine"},
             {"Balloon", "balloon"},         {"QuadRotor", "quad_rotor"}};
// Counted from 0 in the table above; it has to move if the types are reordered.
constexpr int airplane_line = 4;

gui_rect* label(gui_window& w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_label);
  r->set_text(text);
  return r;
}

gui_window* list(gui_window& w, float x1, float y1, float x2, float y2) {
  w.add_child();
  gui_window* l = w.last_child();
  l->set_frame(x1, y1, x2, y2, style_list);
  return l;
}

// The picture of the chosen body and its name as the caption.
void show_body(gui_window& w) {
  gui_window* bodies = slot_of<gui_window>(w, body_list);
  gui_rect* pic = slot_of<gui_rect>(w, picture);
  if (!bodies || !pic) return;
  const std::string body = bodies->selected_list_text();
  // Dropped before the new one is loaded, so with no body chosen no earlier picture remains.
  pic->picture.reset();
  if (!body.empty()) g_draw_2d.reload_texture(("components\\" + body + ".jpg").c_str(), pic->picture);
  pic->set_text(body.c_str());
}

void build(gui_window& w) {
  w.clear();
  w.open = true;
  w.set_frame(-1, -0.85f, 1, 0.85f, style_dialog);
  w.set_title("Create a new vehicle");
  place_top_right(w, 1, 0.85f);

  label(w, -0.97f, 0.6f, -0.62f, 0.7f, "Vehicle Name");
  gui_rect* field = w.add_rect(-0.6f, 0.6f, 0.05f, 0.7f, kind_edit_field);
  field->set_text(default_vehicle_name().c_str());
  field->text_left = true;
  field->text_centred = false;
  label(w, 0.1f, 0.6f, 0.95f, 0.7f, "Vehicle Type");
  gui_window* kinds = list(w, 0.1f, 0.0f, 0.95f, 0.58f);
  for (const auto& t : types) kinds->add_list_line(t.text);
  kinds->select_list_line(airplane_line);
  label(w, 0.1f, -0.12f, 0.95f, -0.02f, "Body Type");
  gui_window* bodies = list(w, 0.1f, -0.67f, 0.95f, -0.14f);
  for (const std::string& b : body_component_names()) bodies->add_list_line(b.c_str());

  gui_rect* pic = w.add_rect(-0.97f, -0.67f, 0.05f, 0.55f, kind_picture);
  pic->set_text_color(255, 255, 0, 255);
  pic->set_selected_text_color(255, 255, 0, 255);
  pic->set_hover_text_color(255, 255, 0, 255);
  gui_rect* cancel = w.add_rect(-0.97f, -0.82f, -0.5f, -0.71f, kind_push_button);
  cancel->set_text("Cancel");
  gui_rect* next = w.add_rect(-0.23f, -0.82f, 0.24f, -0.71f, kind_push_button);
  next->set_text("Next >>");

  w.slots[name_field] = field;
  w.slots[type_list] = kinds;
  w.slots[body_list] = bodies;
  w.slots[picture] = pic;
  w.slots[cancel_button] = cancel;
  w.slots[next_button] = next;

  // The press is sent as if the user had chosen the first body, which makes show_body load its
  // picture. It must come after the slots are filled, since the handler finds the list and the
  // picture through them.
  bodies->select_list_line(0);
  w.set_current_child(bodies);
  w.send(gui_event::child_pressed);
}

// Reads the choice from the controls each time it is needed; nothing is kept between the question
// about overwriting and its answer.
new_vehicle_choice choice_of(const gui_window& w) {
  new_vehicle_choice c;
  const gui_rect* field = slot_of<gui_rect>(w, name_field);
  c.name = field && field->text ? field->text : "";
  const gui_window* kinds = slot_of<gui_window>(w, type_list);
  // A negative index, as with no line selected, becomes 0, the first type.
  c.type = std::clamp(kinds ? kinds->selected_list_index() : 0, 0, static_cast<int>(std::size(types)) - 1);
  const gui_window* bodies = slot_of<gui_window>(w, body_list);
  c.body = bodies && bodies->selected_list_index() >= 0 ? bodies->selected_list_text() : "";
  return c;
}

// The folder written and the vehicle loaded; the components window opens on it. A vehicle that
// does not load keeps this window open: the components window would work on another vehicle.
void create(gui_window& w, const new_vehicle_choice& c) {
  // The files must exist before the summary is read and the vehicle is loaded from them. If
  // loading fails they stay on disk and the window stays open with the reason in the status text.
  write_new_vehicle(c);
  scene_proxie& world = g_scene_proxie;
  world.read_vehicle_summary(c.name);
  world.play_scene_sound(7, 0);
  if (!load_new_vehicle(c.name)) {
    char text[96];
    std::snprintf(text, sizeof text, "Failed to load %.60s", c.name.c_str());
    world.status_text = text;
    return;
  }
  g_draw_2d.g_gui_request = 37;
  w.close();
}

// Checks the name, then asks if the folder is already there, and creates at once only when neither
// check stops it.
void next(gui_window& w) {
  const new_vehicle_choice c = choice_of(w);
  gui_window& root = w.parent ? *w.parent : g_gui;
  // Tested before the name becomes part of a path. The notice below states the same length limit
  // that is checked here.
  if (!vf::name_usable(c.name, vehicle::name_size - 1, "vehicle name", "Create a new vehicle")) {
    char text[200];
    std::snprintf(text, sizeof text, "\"%.60s\" cannot name a vehicle folder: up to %d characters, no \\ / : * ? or ..",
                  c.name.c_str(), vehicle::name_size - 1);
    root.message_box(&w, "Vehicle Name", text, 1, 0, "");
    return;
  }
  if (platform::is_directory("vehicles\\" + c.name)) {
    char text[200];
    std::snprintf(text, sizeof text, "Vehicle %.60s exists: replace its files?", c.name.c_str());
    root.message_box(&w, "Create a new vehicle", text, 0, tag_overwrite, "");
    // Nothing is written yet: create runs from the message_box_answer event if the user agrees.
    return;
  }
  create(w, c);
}

void released(gui_window& w) {
  const gui_rect* r = w.current();
  if (!r) return;
  if (r == slot_of<gui_rect>(w, cancel_button))
    w.close();
  else if (r == slot_of<gui_rect>(w, next_button))
    next(w);
}

}  // namespace

// Takes the first free number from 00 to 99: with new_vehicle_00 and new_vehicle_01 present it
// gives new_vehicle_02. With all hundred taken it falls back to a name without a number, and next
// still asks if that folder exists.
std::string default_vehicle_name() {
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "new_vehicle_%02d", i);
    if (!platform::is_directory(std::string("vehicles\\") + name)) return name;
  }
  return "new_vehicle";
}

std::vector<std::string> body_component_names() {
  std::vector<std::string> out;
  for (const platform::dir_entry& e : platform::list_matches("components\\*.cfg")) {
    if (e.directory) continue;
    std::string name = vf::lower(e.name);
    // Cut at the first dot, after lowering the case: "Glider_Body.cfg" becomes "glider_body",
    // which passes the search for "body" below.
    name = name.substr(0, name.find('.'));
    if (name.find("body") != std::string::npos && usable_component_name(name))
      out.push_back(name);
  }
  return out;
}

// A line outside the table is moved to its nearest end, so the result is never null.
const char* vehicle_type_key(int line) {
  return types[std::clamp(line, 0, static_cast<int>(std::size(types)) - 1)].key;
}

// Writes its files by fixed names into the vehicle's folder. In an existing folder these names are
// written anew and other files are left alone.
void write_new_vehicle(const new_vehicle_choice& c) {
  const std::string folder = "vehicles\\" + c.name;
  // The parent has to be there before the vehicle's own folder can be made.
  platform::make_directory("vehicles");
  platform::make_directory(folder);
  vf::write_file(folder + "\\vehicle.cfg",
                 std::string("// user generated vehicle\n\n") + vehicle_type_key(c.type) + "\t[type]\n");
  char line[160];
  // One component at the origin: the name, then x, y and z as 0.00, separated by tabs.
  std::snprintf(line, sizeof line, "%s\t%4.2f\t%4.2f\t%4.2f\n", c.body.c_str(), 0.0, 0.0, 0.0);
  vf::write_file(folder + "\\components.cfg",
                 std::string("// vehicle components file\n// component name, x, y, z\n\n") + line);
  // The result is not needed: a body without a picture still makes a vehicle.
  copy_picture("components\\" + c.body + ".jpg", folder + "\\vehicle.jpg");
  vf::write_file(folder + "\\readme.txt",
                 "This is a user generated vehicle,\nIt is made of standard components.\n\n"
                 "You may edit the components in this vehicle\nchanging their positions, composition and function.\n\n"
                 "The only limit is your imagination.\n");
}

// A missing source returns false without a log line, while a failed read or write is logged.
bool copy_picture(const std::string& from, const std::string& to) {
  const std::optional<std::string> source = platform::find_path(from);
  if (!source) return false;
  std::string bytes;
  // One byte more than the limit is asked for, so a picture that is too large shows by its size
  // and is refused instead of being copied cut short.
  if (!read_file_bounded(*source, max_picture_size + 1, bytes) || bytes.size() > max_picture_size) {
    g_app.log_message("The picture %.200s is not copied: it cannot be read whole", from.c_str());
    return false;
  }
  if (!platform::write_whole_file(to, bytes)) {
    g_app.log_message("The picture %.200s could not be written", to.c_str());
    return false;
  }
  return true;
}

// Adds the vehicle to the scene, puts it where the camera is, facing the camera's heading, and
// then ties the camera, instruments and route to it. The order matters: the camera's position and
// heading are read before it is attached to the vehicle.
bool load_new_vehicle(const std::string& name) {
  scene& s = g_scene;
  if (!s.add_vehicle(name.c_str())) return false;
  // The new vehicle is taken from the end of the scene's list.
  vehicle* v = s.vehicles[static_cast<std::size_t>(s.vehicle_count - 1)];
  if (!v) return false;
  camera& c = s.main_camera;
  if (v->mass_frame) v->mass_frame->set_position(c.world.m[3][0], c.world.m[3][1], c.world.m[3][2]);
  if (g_physics_world) v->set_position(c.get_heading(), 0, 0, false, *g_physics_world);
  v->auto_pilot = 0;
  v->clear_control_state();
  // The camera is let go from what it followed before it is attached to the new vehicle.
  s.detach_camera(false);
  s.attach_camera_to_vehicle(v->vehicle_index, 1);
  // Seen from a little above and to the side, whatever the vehicle's size.
  c.chase_distance = std::max(v->size, 10.0f);
  c.look_pitch = c.look_heading = 0.5f;
  // The mouse's view angles get the same 0.5 as the camera's look angles, so the two agree from
  // the start.
  s.mouse.view_pitch = s.mouse.view_heading = 0.5f;
  s.bind_instruments();
  s.load_route_from_vehicle();
  return true;
}

void new_vehicle_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::child_pressed:
      // A press in the type list changes no picture, so only the body list is answered.
      if (w->current_child_window() == slot_of<gui_window>(*w, body_list)) show_body(*w);
      break;
    case gui_event::message_box_answer: {
      const draw_2d& d = g_draw_2d;
      // Both the tag and the result must match; refusing leaves the folder untouched and the
      // window open for another name.
      if (d.msgbox_tag == tag_overwrite && d.msgbox_result == 1) create(*w, choice_of(*w));
      break;
    }
    default: break;
  }
}
