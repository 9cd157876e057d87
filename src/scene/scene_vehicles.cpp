// The vehicle table of the scene: vehicles added from their folders and removed with every
// reference into them, the camera put into a vehicle, made to chase it or freed, and the cockpit
// panel chosen, read and bound to the current vehicle or the free camera.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/plain_name.h"
#include "gui/draw_2d.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "scene/vehicle_serial.h"
#include "scene_graph/frame.h"
#include "vehicle/control/cockpit_links.h"
#include "vehicle/physics/element.h"
#include "panels/panel_bindings.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_panel.h"
#include "vehicle/record/vehicle_step.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

constexpr float out_of_range = 1000000;  // camera distance of a vehicle the culling never saw

float chase_distance_of(const vehicle& v) { return std::max(v.size, 10.0f); }

// The frame the camera sits in or chases: the eye point, else the vehicle's top node.
frame* view_node(vehicle& v) { return v.view_frame ? v.view_frame : v.mass_frame; }

bool within(const frame* node, const frame* ancestor) {
  for (; node; node = node->parent)
    if (node == ancestor) return true;
  return false;
}

// The serial of every vehicle the scenes hold, and the last one given.
std::unordered_map<const vehicle*, std::uint32_t> serials;
std::uint32_t last_serial = 0;
}  // namespace

std::uint32_t vehicle_serial(const vehicle* v) {
  const auto it = serials.find(v);
  return it == serials.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- the table

bool scene::add_vehicle(const char* folder) {
  if (!folder) return false;
  if (vehicle_count >= vehicle_limit) {
    g_app.log_message("Vehicle %.40s is not added: the scene holds %d vehicles", folder, vehicle_limit);
    return false;
  }
  const int slot = std::max(vehicle_count, 0);
  vehicle* v = new (std::nothrow) vehicle;
  if (!v) return false;
  vehicles[static_cast<std::size_t>(slot)] = v;
  v->vehicle_index = slot;
  serials[v] = ++last_serial;
  if (!vehicle_links.load || !vehicle_links.load(*v, folder, slot)) {
    vehicles[static_cast<std::size_t>(slot)] = nullptr;
    serials.erase(v);
    delete v;
    return false;
  }
  vehicle_count = slot + 1;
  return true;
}

bool scene::add_vehicle_with_progress(const char* folder) {
  g_draw_2d.begin_loading_screen();
  g_scene_proxie.loading_message("Loading %.60s", folder ? folder : "");
  const bool ok = add_vehicle(folder);
  g_draw_2d.end_loading_screen();
  return ok;
}

// Everything outside the vehicle that may point into it lets go: the other vehicles' tow cables
// and bumpers (the physics core's release), the deck the others stand on, the hit, marked and
// picked references of the world.
static void forget_vehicle(scene& s, vehicle& gone, int index) {
  scene_proxie& w = g_scene_proxie;
  const frame* top = gone.mass_frame;
  for (int i = 0; i < std::clamp(s.vehicle_count, 0, scene::max_vehicles); ++i) {
    vehicle* other = s.vehicles[static_cast<std::size_t>(i)];
    if (other && other != &gone && other->root_element)
      other->root_element->release_attachments(gone.root_element, top);
  }
  const element* root = gone.root_element;
  if (w.deck_vehicle == index + 1) w.deck_vehicle = 0;
  if (w.ray_vehicle == index + 1) w.ray_vehicle = 0;
  if (root && w.hit_element && w.hit_element->get_root() == root) w.hit_element = nullptr;
  if (root && w.ray_hit_element && w.ray_hit_element->get_root() == root) w.ray_hit_element = nullptr;
  element*& picked = g_cockpit_links.picked_element;  // the element editor's pick
  if (root && picked && picked->get_root() == root) picked = nullptr;
  // The scenery weapons search a list that the next frame fills again; no hit waits on it.
  for (int i = 0; i < std::clamp(w.vehicle_target_count, 0, scene_proxie::vehicle_target_capacity); ++i)
    w.vehicle_targets[i] = {};
  w.vehicle_target_count = 0;
  std::erase_if(s.hit_changes, [&gone](const scene::hit_change& c) { return c.target == &gone; });
  for (scene::hit_change& c : s.hit_changes)
    if (c.shooter == &gone) c.shooter = nullptr;
  if (!top) return;
  for (frame** f : {&w.marked_frame, &w.hit_vehicle_frame, &w.telescope_target, &w.design_frame})
    if (within(*f, top)) *f = nullptr;
  for (design_list* l : {&w.selected_objects, &w.hidden_objects, &w.ignored_objects})
    l->erase_if([top](const frame* f) { return within(f, top); });
  if (within(w.last_selected.get(), top)) w.last_selected.reset(nullptr);
}

void scene::release_vehicle_holds(vehicle& v) {
  // The ejected pilot flies in the effects group, which goes with the scenery.
  v.delete_ejector();
  v.docked = 0;
  if (vehicle_links.reapply_dock_state) vehicle_links.reapply_dock_state(v);
  if (g_scene_proxie.release_cable) g_scene_proxie.release_cable(v, true);
  // A release that let go of a cable keeps the hook lines and the bow anchor: those go too.
  const bool any_line = std::any_of(std::begin(v.dock_markers), std::end(v.dock_markers), [](frame* f) { return f; }) ||
                        std::any_of(std::begin(v.dock_cables), std::end(v.dock_cables), [](element* e) { return e; });
  if (!any_line) return;
  const std::uint8_t hook_down = v.hook_down;
  v.set_dock_flags(0);
  v.hook_down = hook_down;
}

void scene::remove_vehicle(int index) {
  if (index < 0 || index >= std::min(vehicle_count, max_vehicles)) return;
  vehicle* v = vehicles[static_cast<std::size_t>(index)];
  if (!v) return;
  // The world keeps the node only while the vehicle exists: it is forgotten with the vehicle.
  g_scene_proxie.marked_frame = v->mass_frame;
  if (v == current_vehicle) detach_camera(false);
  // A camera chasing or watching it is left without a target rather than with a stale one.
  if (main_camera.target && within(main_camera.target, v->mass_frame)) main_camera.target = nullptr;
  release_vehicle_holds(*v);
  forget_vehicle(*this, *v, index);
  serials.erase(v);
  delete v;
  const int last = vehicle_count - 1;
  vehicles[static_cast<std::size_t>(index)] = vehicles[static_cast<std::size_t>(last)];
  vehicles[static_cast<std::size_t>(last)] = nullptr;
  vehicle_count = last;
  for (int i = 0; i < vehicle_count; ++i)
    if (vehicle* u = vehicles[static_cast<std::size_t>(i)]) u->vehicle_index = i;
  // Deck numbers are table positions: the vehicle that moved keeps its deck.
  if (g_scene_proxie.deck_vehicle == last + 1) g_scene_proxie.deck_vehicle = index + 1;
  if (g_scene_proxie.ray_vehicle == last + 1) g_scene_proxie.ray_vehicle = index + 1;
  // The panel may still point into the removed vehicle when it was not the current one.
  bind_instruments();
}

void scene::remove_all_vehicles() {
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  // Only a vehicle of the table can be current; any other reference is merely forgotten.
  const auto first = vehicles.begin(), last = first + count;
  if (current_vehicle && std::find(first, last, current_vehicle) != last) detach_camera(false);
  current_vehicle = nullptr;
  for (int i = 0; i < count; ++i)
    if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) release_vehicle_holds(*v);
  for (int i = 0; i < count; ++i)
    if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) forget_vehicle(*this, *v, i);
  for (int i = 0; i < count; ++i) {
    serials.erase(vehicles[static_cast<std::size_t>(i)]);
    delete vehicles[static_cast<std::size_t>(i)];
    vehicles[static_cast<std::size_t>(i)] = nullptr;
  }
  vehicle_count = 0;
  current_vehicle = nullptr;
  g_scene_proxie.marked_frame = nullptr;
  main_camera.target = nullptr;
  bind_instruments();
}

// ---------------------------------------------------------------- the camera

void scene::attach_camera_to_vehicle(int index, int mode) {
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  if (index < 0) {
    float nearest = out_of_range;
    for (int i = 0; i < count; ++i) {
      const vehicle* v = vehicles[static_cast<std::size_t>(i)];
      if (v && v->mass_frame && v->mass_frame->camera_distance < nearest) {
        nearest = v->mass_frame->camera_distance;
        index = i;
      }
    }
  }
  if (main_camera.parent || index < 0 || index >= count) return;
  vehicle* v = vehicles[static_cast<std::size_t>(index)];
  if (!v) return;
  camera& c = main_camera;
  c.rate_x = c.rate_y = c.rate_z = 0;
  c.look_pitch = c.look_heading = 0;
  mouse.view_pitch = mouse.view_heading = 0;

  frame* ejected = v->ejector && vehicle_links.ejector_node ? vehicle_links.ejector_node(*v) : nullptr;
  if (ejected) {
    c.target = ejected;
    c.chase_distance = 20;
    c.look_at_target = false;
  } else if (mode >= 1) {
    c.start_chase(view_node(*v), chase_distance_of(*v));
    c.look_at_target = mode >= 2;
  } else if (frame* eye = view_node(*v)) {
    eye->attach(&c);
    v->cockpit_view = 1;
    c.reset_transform();
    c.target = nullptr;
    c.look_at_target = false;
  }
  const bool changed = current_vehicle != v;
  current_vehicle = v;
  if (vehicle_links.set_user_controlled) vehicle_links.set_user_controlled(*v, true);
  c.fov = c.fov_value;
  c.upright = v->type == vehicle_type::boat && g_app.camera_upright;
  if (changed) {
    bind_instruments();
    load_route_from_vehicle();
  }
}

void scene::select_next_vehicle(int mode) {
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  if (count == 0) return;
  const int p = current_vehicle ? current_vehicle->vehicle_index : -1;
  detach_camera(false);
  attach_camera_to_vehicle((p + 1) % count, mode);
}

void scene::detach_camera(bool keep_chasing) {
  vehicle* v = current_vehicle;
  if (!v) return;
  camera& c = main_camera;
  auto let_go = [&] {
    if (vehicle_links.set_user_controlled) vehicle_links.set_user_controlled(*v, false);
    current_vehicle = nullptr;
    bind_instruments();
    load_route_from_vehicle();
  };
  if (c.parent) {
    const float pitch = c.get_pitch();
    const float heading = c.get_heading();
    const vec3 p = c.get_position();
    c.parent->detach_child(&c);
    c.set_position(p.x, p.y, p.z);
    c.fov = c.fov_value;
    v->cockpit_view = 0;
    if (keep_chasing) {
      // The chase adds its look offsets to the vehicle's own heading and pitch: from behind,
      // looking along it.
      c.start_chase(view_node(*v), chase_distance_of(*v));
      c.look_pitch = mouse.view_pitch = 0;
      c.look_heading = mouse.view_heading = 0;
      return;
    }
    c.look_pitch = mouse.view_pitch = pitch;
    c.look_heading = mouse.view_heading = -heading;
    // get_pitch reads upwards: the orientation takes it back with the other sign.
    c.set_orientation(heading, -pitch, 0);
    c.target = nullptr;
    c.look_at_target = false;
    c.upright = false;
    let_go();
    return;
  }
  if (keep_chasing) {
    // From watching to chasing, the view stays where it looks: as offsets from the vehicle's
    // heading and pitch.
    frame* view = view_node(*v);
    if (c.look_at_target && view) {
      c.look_heading = mouse.view_heading = c.get_heading() - view->get_heading();
      c.look_pitch = mouse.view_pitch = view->get_pitch() - c.get_pitch();
    }
    c.start_chase(view, chase_distance_of(*v));
    return;
  }
  c.look_pitch = mouse.view_pitch = c.get_pitch();
  c.look_heading = mouse.view_heading = -c.get_heading();
  c.target = nullptr;
  c.look_at_target = false;
  c.fov = c.fov_value;
  c.upright = false;
  let_go();
}

// ---------------------------------------------------------------- design windows

void scene::leave_vehicle_for_design() {
  camera& c = main_camera;
  if (vehicle* v = current_vehicle) {
    v->held_for_design = 1;
    design_leave& d = design_return;
    d.pending = true;
    d.serial = vehicle_serial(v);
    d.mode = c.is_attached() ? 0 : c.is_looking_at() ? 2 : 1;
    d.eye = c.local;
    d.look_pitch = c.look_pitch;
    d.look_heading = c.look_heading;
    d.view_pitch = mouse.view_pitch;
    d.view_heading = mouse.view_heading;
    d.chase_distance = c.chase_distance;
    d.panel = g_app.show_panel;
  }
  g_app.show_panel = false;
  show_cockpit_panel(false);
  detach_camera(false);
}

void scene::back_aboard_after_design() {
  design_leave& d = design_return;
  if (!d.pending) return;
  const int count = std::clamp(vehicle_count, 0, max_vehicles);
  auto left = [&]() -> int {
    for (int i = 0; i < count; ++i)
      if (vehicles[static_cast<std::size_t>(i)] && vehicle_serial(vehicles[static_cast<std::size_t>(i)]) == d.serial)
        return i;
    return -1;
  };
  // The vehicle left goes on from where it was held, with the speed it had.
  auto let_go_of = [&](int index) {
    if (index < 0) return;
    vehicle& v = *vehicles[static_cast<std::size_t>(index)];
    if (!v.held_for_design) return;
    v.held_for_design = 0;
    v.sync_root_element();
  };
  // The user took a vehicle meanwhile: the camera stays with it.
  if (current_vehicle) {
    d.pending = false;
    let_go_of(left());
    return;
  }
  const gui_window_procs& p = g_gui.procs;
  for (gui_window_proc proc : {p.texture_design, p.vegetation_design, p.object_design, p.objects_management,
                               p.scenery_files}) {
    const gui_window* w = proc ? g_gui.find_child_by_callback(proc) : nullptr;
    if (w && w->open) return;
  }
  // A tab handing over to another design window asks for it on the next frame.
  switch (g_draw_2d.g_gui_request) {
    case 15: case 16: case 17: case 29: case 30: case 31: return;
    default: break;
  }
  d.pending = false;
  const int index = left();
  if (index < 0) return;
  let_go_of(index);
  attach_camera_to_vehicle(index, d.mode);
  camera& c = main_camera;
  if (d.mode == 0 && c.is_attached()) c.local = d.eye;
  if (d.mode != 0) c.chase_distance = d.chase_distance;
  c.look_pitch = d.look_pitch;
  c.look_heading = d.look_heading;
  mouse.view_pitch = mouse.start_pitch = d.view_pitch;
  mouse.view_heading = mouse.start_heading = d.view_heading;
  g_app.show_panel = d.panel;
  if (d.panel) load_vehicle_panel(nullptr);
  show_cockpit_panel(d.panel);
}

// ---------------------------------------------------------------- the panel

void scene::bind_instruments() {
  if (!cockpit_panel || !g_panel_factory.bindings) return;
  panel_bindings& table = g_panel_factory.bindings(*cockpit_panel);
  table.unbind_values();
  if (current_vehicle) {
    current_vehicle->bind_panel_values(table);
    return;
  }
  scene_proxie& w = g_scene_proxie;
  static constexpr struct {
    int slot;
    free_camera_value value;
  } free_values[] = {{14, fc_heading},        {18, fc_speed},      {19, fc_last_altitude},
                     {20, fc_vertical_speed}, {54, fc_wind_angle}, {55, fc_wind_speed}};
  for (const auto& f : free_values) table.bind(f.slot, &free_camera_values[static_cast<std::size_t>(f.value)]);
  table.bind(23, &w.camera_height_above_surface);
  table.bind(27, &w.camera_east);
  table.bind(28, &w.camera_north);
  table.bind(29, w.scenery_name_text);
}

void scene::show_cockpit_panel(bool shown) {
  if (panel_model) panel_model->enabled = shown;
}

std::string scene::default_panel_file(const vehicle& v, bool own_panel_exists) {
  const std::string name(v.name, strnlen(v.name, sizeof v.name));
  const std::string own = "vehicles\\" + name + "\\panel.cfg";
  if (own_panel_exists) return own;
  switch (v.type) {
    case 0: return "panels\\hang_glider.cfg";
    case 1: return "panels\\para_glider.cfg";
    case 2: return v.twin_engines ? "panels\\twin.cfg" : "panels\\ultralight.cfg";
    case 3: return "panels\\glider.cfg";
    case 4: return v.twin_engines ? "panels\\twin.cfg" : "panels\\plane.cfg";
    case 5: return "panels\\trike.cfg";
    case 6: return "panels\\paraplane.cfg";
    case 7: return "panels\\autogyro.cfg";
    case 8: return "panels\\helicopter.cfg";
    case 9: return "panels\\balloon.cfg";
    case 10: return "panels\\car.cfg";
    case 11:
      if (v.has_azipods) return "panels\\boat_azipod.cfg";
      if (v.twin_engines) return "panels\\boat_twin.cfg";
      if (v.has_sails) return "panels\\sail.cfg";
      return "panels\\boat.cfg";
    case 12: return "panels\\sub.cfg";
    default: return own;
  }
}

bool scene::load_vehicle_panel(const char* file) {
  scene_proxie& w = g_scene_proxie;
  std::string name;
  if (file) {
    name = file;
  } else if (const vehicle* v = current_vehicle) {
    const std::string folder(v->name, strnlen(v->name, sizeof v->name));
    w.vehicle_folder = "vehicles\\" + folder;
    std::string own = w.vehicle_folder + "\\panel.cfg";
    name = default_panel_file(*v, g_file_util.file_exists(own));
  } else {
    name = "panels\\compass.cfg";
  }
  if (!last_panel_file.empty() && name == last_panel_file) {
    w.vehicle_folder.clear();
    return true;
  }

  // The name is remembered only once the file was read: a file that failed is tried again.
  std::string text;
  const auto native = g_file_util.resolve(name);
  bool ok = native && !platform::is_directory(*native) && platform::read_whole_file(*native, text);
  if (ok && text.size() > max_panel_file) {
    g_app.log_message("Panel file %s is larger than %zu bytes", name.c_str(), max_panel_file);
    ok = false;
  }
  if (!ok) {
    g_app.log_message("Failed to load %s", name.c_str());
    w.vehicle_folder.clear();
    return false;
  }
  panel_file_values place;
  // Value word, then name word, to the end of the text.
  std::size_t at = 0;
  auto word = [&](std::string& out) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos) return false;
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    out.assign(text, at, end - at);
    at = end;
    return true;
  };
  std::string value_word, key;
  while (word(value_word) && word(key)) {
    float value = std::strtof(value_word.c_str(), nullptr);
    if (!std::isfinite(value)) value = 0;
    auto held = [&](const value_range& range, float& target) {
      hold_to_range(value, range, name.c_str(), 0);
      target = value;
    };
    static constexpr value_range panel_scale{"panel scale", 0.001f, 1000};
    static constexpr value_range panel_offset{"panel offset", -1000, 1000};
    static constexpr value_range panel_angle{"panel angle", -7, 7};
    static constexpr value_range panel_number{"panel number", 0, 99999};
    if (key.find("panel_number") != std::string::npos) {
      hold_to_range(value, panel_number, name.c_str(), 0);
      place.name = "panel_" + std::to_string(static_cast<int>(value));
    } else if (key.find("panel_name") != std::string::npos) {
      if (plain_component(value_word) && value_word.size() < vehicle::name_size)
        place.name = value_word;
      else
        g_app.log_message("Panel file %s names no plain panel folder: %.60s", name.c_str(), value_word.c_str());
    } else if (key.find("panel_scale") != std::string::npos) {
      held(panel_scale, place.scale);
    } else if (key.find("panel_x") != std::string::npos) {
      held(panel_offset, place.x);
    } else if (key.find("panel_y") != std::string::npos) {
      held(panel_offset, place.y);
    } else if (key.find("panel_z") != std::string::npos) {
      held(panel_offset, place.z);
    } else if (key.find("panel_alfa") != std::string::npos) {
      held(panel_angle, place.alfa);
    } else if (key.find("panel_beta") != std::string::npos) {
      held(panel_angle, place.beta);
    } else if (key.find("panel_gama") != std::string::npos) {
      held(panel_angle, place.gama);
    }
  }
  last_panel_file = name;
  panel_values = place;
  w.surface_panel = current_vehicle_is_surface();
  // A new panel takes the old one's place only once it could be made.
  if (g_panel_factory.make) {
    const ::panel_placement where{panel_values.name.c_str(),
                                  {panel_values.x, panel_values.y, panel_values.z},
                                  panel_values.alfa,
                                  panel_values.beta,
                                  panel_values.gama,
                                  panel_values.scale};
    if (::panel* made = g_panel_factory.make(where)) {
      panel_model = nullptr;
      if (cockpit_panel && g_panel_factory.destroy) g_panel_factory.destroy(cockpit_panel);
      cockpit_panel = made;
      if (g_panel_factory.load) g_panel_factory.load(*made, nullptr);
      if (g_vehicle_step_operations.panel_frame) panel_model = g_vehicle_step_operations.panel_frame(*made);
    }
  }
  show_cockpit_panel(g_app.show_panel);
  bind_instruments();
  w.vehicle_folder.clear();
  return true;
}

// ---------------------------------------------------------------- links

void scene::link_vehicle_operations() {
  command_ops.select_next_vehicle = [this](int mode) { select_next_vehicle(mode); };
  command_ops.attach_camera_to_vehicle = [this](int index, int mode) { attach_camera_to_vehicle(index, mode); };
  command_ops.detach_camera = [this](bool keep_chasing) { detach_camera(keep_chasing); };
  command_ops.load_vehicle_panel = [this] { return load_vehicle_panel(nullptr); };
  command_ops.show_panel = [this](bool shown) { show_cockpit_panel(shown); };
}
