#include "scene/scene_nav_links.h"

#include <algorithm>
#include <span>

#include "environment/rain.h"
#include "navigation/nav_scene.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

template <class T, std::size_t N>
std::span<const T> first(const std::array<T, N>& table, int count) {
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
    return t;
  };
  n.scenery_box = [&s](geo_box& box) {
    const terrain& t = s.terrain;
    if (!g_scene_proxie.scenery_loaded || !(t.east > t.west) || !(t.north > t.south)) return false;
    box = {t.west, t.east, t.south, t.north};
    return true;
  };
  n.groups = [&s] { return nav_groups{s.anchors, s.transps, s.effects, s.objects}; };
  n.land = [&s] { return &s.terrain; };
  nav_radar_scene& r = n.radar;
  r.flat_terrain = [&s] { s.terrain.draw_radar_tiles(); };
  r.terrain = [&s] { s.terrain.draw_tiles_simple(true); };
  r.object_lists = [&s] { return std::array<frame*, 4>{s.anchors, s.transps, s.effects, s.objects}; };
  r.wave_height = [&s] { return s.terrain.wave_height; };
  r.precipitation = [&s] {
    float sum = 0;
    for (const rain* layer : {s.sky.drop_layer, s.sky.hail_layer, s.sky.snow_layer})
      if (layer) sum += layer->get_intensity();
    return sum;
  };
}
