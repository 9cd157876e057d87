// Components: ready-made pieces of a vehicle (a model and an element file each) listed with their
// positions in components.cfg. With that file the vehicle's tree is built from the components'
// element files and their models hang in `model` in place of the vehicle's own model. Every
// element, flame and figure a component's files made carries its 1-based number; removing one
// renumbers the later ones.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"

namespace {

namespace vf = vehicle_files;

constexpr std::size_t line_limit = 119;

// Part slots whose frames lie under `node` are emptied before it goes.
void forget_parts_under(frame* node, frame* (&slots)[vehicle::part_slots]) {
  if (!node) return;
  for (frame*& f : slots)
    if (f && node->holds(f)) f = nullptr;
}

}  // namespace

void vehicle::read_components_cfg() {
  const auto path = folder_path("components.cfg");
  if (!path) return;
  if (!g_file_util.resolve(*path)) {
    read_elements_cfg(nullptr);
    return;
  }
  // A file that is there but refused (logged) is not replaced by elements.cfg.
  if (const auto text = vf::read_file(*path)) parse_components_cfg(*text, path->c_str());
}

void vehicle::parse_components_cfg(std::string_view text, const char* source) {
  if (!root_element && element_count < max_elements) {
    root_element = new element;
    root_element->kind = element_kind::body;
    elements[element_count++] = root_element;
  }
  vf::setting_lines in(text, line_limit, source);
  std::string_view line;
  while (in.next(line)) {
    vf::tokens words(line);
    std::string_view component_name, number;
    if (!words.next(component_name) || !vf::name_usable(component_name, name_size - 1, "component", source)) continue;
    float at[3] = {0, 0, 0};
    bool usable = true;
    for (float& v : at) {
      if (!words.next(number)) break;
      if (!vf::leading_float(number, v)) {
        usable = !vf::spoilt_number(number);
        v = 0;
        break;  // a word and the numbers after it read as 0
      }
      if (!vf::ranges::position.holds(v)) usable = false;
    }
    if (!usable) {
      g_app.log_message("%.200s line %d: the position of %.40s is no usable number; skipped", source, in.number(),
                        std::string(component_name).c_str());
      continue;
    }
    load_component(std::string(component_name).c_str(), at[0], at[1], at[2]);
  }
}

bool vehicle::load_component(const char* component_name, float x, float y, float z) {
  if (!component_name || !vf::name_usable(component_name, name_size - 1, "component", name)) return false;
  const auto own_model = folder_path(("components\\" + std::string(component_name) + ".x").c_str());
  if (!own_model) return false;
  std::string model_file = *own_model;
  std::string element_file = own_model->substr(0, own_model->size() - 2) + ".cfg";
  if (!g_file_util.file_exists(model_file, ".xx")) {
    model_file = "components\\" + std::string(component_name) + ".x";
    element_file = "components\\" + std::string(component_name) + ".cfg";
    if (!g_file_util.file_exists(model_file, ".xx")) return false;
  }
  if (component_count >= max_components) {
    g_app.log_message("vehicles\\%.40s: more than %d components; %.40s is not loaded", name, max_components,
                      component_name);
    return false;
  }
  if (!body_frame) return false;
  // The parts are gathered again before the next frame, from their unanimated poses.
  restore_part_matrices();
  parts_stale = 1;

  const int elements_before = element_count, flames_before = flame_count;
  read_elements_cfg(element_file.c_str());

  if (component_count == 0) {
    // The components replace the vehicle's own model.
    forget_parts_under(model, part_frames);
    delete_frame(model);
    hierarchy* container = nullptr;
    if (create_hierarchy(body_frame, container) != gfx::ok || !container) return false;
    model = container;
  }
  hierarchy* h = nullptr;
  if (create_hierarchy(model, h) != gfx::ok || !h) return false;
  h->load(model_file);
  h->set_name(component_name);
  h->set_position(x, y, z);
  components[component_count++] = h;

  for (int i = elements_before; i < element_count; ++i) {
    elements[i]->component = component_count;
    elements[i]->move_by(x, y, z);
  }
  for (int i = flames_before; i < flame_count; ++i) {
    flame_component[i] = component_count;
    if (flames[i]) flames[i]->move_by(x, y, z);
  }
  // The component that named the pilot figure or the panel owns it; they are made at the
  // configured place shifted by the component's position (the pilot figure by its module).
  if (pilot_name_pending) {
    if (g_vehicle_load_steps.load_pilot_figure) g_vehicle_load_steps.load_pilot_figure(*this, x, y, z);
    pilot_component = component_count;
  }
  if (panel_name_pending) {
    create_panel(x, y, z);
    panel_component = component_count;
  }
  pilot_name_pending = panel_name_pending = 0;
  if (view_frame) view_frame->set_position(camera_x, camera_y, camera_z);
  return true;
}

void vehicle::remove_component() {
  const int s = selected_component;
  if (s < 1 || s > component_count) return;
  restore_part_matrices();
  parts_stale = 1;
  forget_parts_under(components[s - 1], part_frames);
  delete_frame(components[s - 1]);
  std::copy(components + s, components + component_count, components + s - 1);
  components[--component_count] = nullptr;

  // The component's elements, one by one: their children of other components move up to the
  // parent, so nothing of another component is deleted or left without its tree.
  int kept = 0;
  for (int i = 0; i < element_count; ++i) {
    element* e = elements[i];
    if (e && e->component == s && e != root_element) {
      forget_element(e);
      delete_element(e);
      continue;
    }
    if (e && e->component > s) --e->component;
    elements[kept++] = e;
  }
  std::fill(elements + kept, elements + element_count, nullptr);
  element_count = kept;
  if (selected_element >= element_count) selected_element = 0;

  kept = 0;
  for (int i = 0; i < flame_count; ++i) {
    if (flame_component[i] == s) {
      delete_frame(flames[i]);
      continue;
    }
    flames[kept] = flames[i];
    flame_component[kept] = flame_component[i] > s ? flame_component[i] - 1 : flame_component[i];
    ++kept;
  }
  for (int i = kept; i < flame_count; ++i) {
    flames[i] = nullptr;
    flame_component[i] = 0;
  }
  flame_count = kept;

  if (pilot_component == s) {
    delete_frame(pilot_model);
    pilot_component = 0;
  } else if (pilot_component > s) {
    --pilot_component;
  }
  if (panel_component == s)
    delete_panel();
  else if (panel_component > s)
    --panel_component;
  selected_component = 0;
}

void vehicle::remove_all_components() {
  restore_part_matrices();
  parts_stale = 1;
  for (int i = 0; i < component_count; ++i) {
    forget_parts_under(components[i], part_frames);
    delete_frame(components[i]);
  }
  delete_elements();
  selected_component = component_count = 0;
  std::fill(std::begin(components), std::end(components), nullptr);
  flame_count = smoke_count = 0;
  for (int i = 0; i < max_effects; ++i) {
    delete_frame(smokes[i]);
    delete_frame(flames[i]);
    flame_component[i] = 0;
  }
}

std::string vehicle::components_cfg_text() const {
  std::string out = "// vehicle components file\n// component name, x, y, z\n\n";
  for (int i = 0; i < component_count; ++i) {
    const hierarchy* h = components[i];
    if (!h) continue;
    char line[256];
    std::snprintf(line, sizeof line, "%.40s\t%4.2f\t%4.2f\t%4.2f\n", h->name.c_str(),
                  static_cast<double>(h->get_local_x()), static_cast<double>(h->get_local_y()),
                  static_cast<double>(h->get_local_z()));
    out += line;
  }
  return out;
}

bool vehicle::write_components_cfg() {
  const auto path = folder_path("components.cfg");
  if (!path) return false;
  if (component_count == 0) {
    vf::delete_file(*path);
    return true;
  }
  return vf::write_file(*path, components_cfg_text());
}
