/*
 * Gives the navigation side callbacks that read the live scene on each call, so that a changed
 * vehicle, table or terrain shows without linking again. Most hand out pointers or views into the
 * scene's own storage, and a few act on the scene: drawing terrain for the radar, loading scenery,
 * clearing objects. Each holds the scene by reference, so the scene must outlive the record's use
 * of them.
 */
#include "scene/scene_nav_links.h"

#include <algorithm>
#include <span>

#include "environment/rain.h"
#include "navigation/nav_scene.h"
#include "scene/scene.h"
#include "scene_graph/mesh.h"
#include "world/scene_proxie.h"

namespace {

template <class T, std::size_t N>
std::span<const T> first(const std::array<T, N>& table, int count) {
  // The count is held to 0..N, so a view never runs past its table: -1 gives an empty view, N + 3
  // gives N entries.
  return {table.data(), static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(N)))};
}

}  // namespace

void link_nav_scene(scene& s, nav_scene& n) {
  n.current_vehicle = [&s] { return s.current_vehicle; };
  n.main_camera = [&s] { return &s.main_camera; };
  n.tables = [&s] {
    nav_tables t;
    t.runways = first(s.runways_table, s.runway_count);
    t.title_positions = first(s.title_positions, s.title_count);
    t.title_texts = first(s.title_texts, s.title_count);
    t.locations = first(s.locations, s.location_count);
    t.beacon_positions = first(s.beacon_positions, s.beacon_count);
    t.beacon_colors = first(s.beacon_colors, s.beacon_count);
    t.beacon_types = first(s.beacon_types, s.beacon_count);
    return t;
  };
  n.scenery_box = [&s](geo_box& box) {
    const terrain& t = s.terrain;
    // The negated comparisons also refuse NaN bounds; on false the caller's box is untouched.
    if (!g_scene_proxie.scenery_loaded || !(t.east > t.west) || !(t.north > t.south)) return false;
    box = {t.west, t.east, t.south, t.north};
    return true;
  };
  n.groups = [&s] { return nav_groups{s.anchors, s.transps, s.effects, s.objects, s.roads, s.runways}; };
  n.land = [&s] { return &s.terrain; };
  nav_radar_scene& radar = n.radar;
  radar.flat_terrain = [&s] { s.terrain.draw_radar_sheet(); };
  radar.terrain = [&s] { s.terrain.draw_tiles_simple(true); };
  radar.object_lists = [&s] { return std::array<frame*, 4>{s.anchors, s.transps, s.effects, s.objects}; };
  radar.wave_height = [&s] { return s.terrain.wave_height; };
  radar.precipitation = [&s] {
    float sum = 0;
    // Layers that don't exist add nothing, and the sum is not capped: 0.5 and 0.7 give 1.2.
    for (const rain* layer : {s.sky.drop_layer, s.sky.hail_layer, s.sky.snow_layer})
      if (layer) sum += layer->get_intensity();
    return sum;
  };
  n.elevations = [&s](elevation_grid& g) {
    const terrain& t = s.terrain;
    if (!g_scene_proxie.scenery_loaded || !t.has_elevations()) return false;
    // The grid borrows the terrain's heights, which the terrain still owns.
    g = {t.elevations.get(), t.rows, t.cols, t.west, t.east, t.south, t.north, g_scene_proxie.outside_depth};
    return true;
  };
  n.visit_objects = [&s](const nav_object_visitor& visit) {
    const int count = std::clamp(s.instance_count, 0, scene::instance_capacity);
    for (int i = 0; i < count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // A deleted object has no place on the chart.
      if (s.instance_types[k] < 0) continue;
      const instance_record& r = s.instances[k];
      // Longitude, latitude, then whether the slot came from the object file: with a file count of
      // 3, slots 0 to 2 do.
      visit(r.values[0], r.values[1], i < s.file_instance_count);
    }
  };
  // Half the anchors' total span: 5 anchors of size 2000 give 5000.
  n.loading_distance = [&s] { return 0.5f * s.anchor_size() * static_cast<float>(s.anchor_count()); };
  n.load_scenery = [&s](int area) { s.load_scenery_by_index(area); };
  n.clear_objects = [&s] { s.clear_objects(); };
  n.common_model = [&s](int index) -> mesh* {
    if (!s.common_meshes || index < 0 || index >= scene::common_mesh_count) return nullptr;
    return &s.common_meshes[index];
  };
}
