// The scenery's vegetation fields: one array per entry of the scenery's array table, tied to the
// entry's terrain textures and travelling with the camera.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "environment/terrain.h"
#include "scenery/array.h"
#include "world/scene_proxie.h"

namespace {

// Largest size of one plant and half-size of a field, metres.
constexpr float max_plant_size = 1000, max_field_radius = 100000;

bool in_range(float v, float low, float high) { return v >= low && v <= high; }

// An entry's numbers onto its field; false (logged, nothing changed) when one is out of range.
bool apply_entry(const terrain& t, int i, array& a) {
  const float* p = t.array_params[i];
  if (!in_range(p[0], 0, max_plant_size) || !in_range(p[1], 0, max_plant_size) ||
      !in_range(p[2], 0, max_field_radius)) {
    g_app.log_message("Scenery array %d is not made: its size %g x %g or radius %g is out of range", i + 1,
                      static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]));
    return false;
  }
  a.width = p[0];
  a.height = p[1];
  a.field_radius = p[2];
  a.set_count(p[3]);
  a.on_terrain_texture = true;
  a.terrain_texture = t.array_texture_bits[i];
  return true;
}

std::string entry_name(const terrain& t, int i) {
  return std::string(t.array_names[i], strnlen(t.array_names[i], terrain::name_size));
}

// Steps 1 to 4 of making entry i's field: null when the entry is empty or out of range.
array* make_field(terrain& t, int i, bool in_passes_by_height) {
  const std::string name = entry_name(t, i);
  if (name.empty()) return nullptr;  // an empty slot makes nothing
  array* a = nullptr;
  if (!create_array(nullptr, a)) return nullptr;
  if (!apply_entry(t, i, *a)) {
    delete_frame(a);
    return nullptr;
  }
  if (in_passes_by_height) {
    a->in_passes = a->height < 5;
    a->refresh_distance = t.cell_size;
  }
  if (name.find("fixed") != std::string::npos) a->sway = false;
  std::string path, bare = name;
  g_file_util.resolve_resource(path, bare);
  a->load(path);
  return a;
}

}  // namespace

void terrain::create_all_arrays() {
  const int n = std::clamp(num_arrays, 0, max_arrays);
  for (int i = 0; i < n; ++i) {
    if (arrays[i]) continue;
    arrays[i] = make_field(*this, i, true);
    if (arrays[i]) g_scene_proxie.add_to_effects(arrays[i]);
  }
  resize_all_arrays();
}

void terrain::create_array(int index) {
  if (index < 0 || index >= std::clamp(num_arrays, 0, max_arrays) || arrays[index]) return;
  arrays[index] = make_field(*this, index, false);
  if (!arrays[index]) return;
  g_scene_proxie.add_to_managed(arrays[index]);
  arrays[index]->resample_heights();
}

void terrain::update_array(int index) {
  if (index < 0 || index >= std::clamp(num_arrays, 0, max_arrays) || !arrays[index]) return;
  array& a = *arrays[index];
  if (!apply_entry(*this, index, a)) return;
  a.rescatter();
  a.rebuild_quad();
  a.resample_heights();
}

void terrain::reload_array_model(int index) {
  if (index < 0 || index >= std::clamp(num_arrays, 0, max_arrays) || !arrays[index]) return;
  std::string path, bare = entry_name(*this, index);
  g_file_util.resolve_resource(path, bare);
  arrays[index]->change_model(path);
}

void terrain::resize_all_arrays() {
  for (int i = 0; i < std::clamp(num_arrays, 0, max_arrays); ++i)
    if (arrays[i]) arrays[i]->rescatter();
}

void terrain::delete_all_arrays() {
  for (array*& a : arrays) delete_frame(a);
  num_arrays = 0;
}
