// Switching to another scenery: the scene cleared, the scenery's files read in their fixed order,
// the runways levelled, and the camera put back at the same geographic position.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "gui/draw_2d.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

constexpr float runway_half_width = 100;  // metres: runways are 200 m wide
constexpr float runway_search = 2000;     // metres each way round a runway centre
constexpr float level_step = 0.25f;       // cells

std::string scenery_path(const std::string& file) { return "scenery\\" + g_scene_proxie.scenery_name + "\\" + file; }

}  // namespace

void scene::load_scenery_by_index(int index) {
  scene_proxie& w = g_scene_proxie;
  const float altitude = main_camera.get_y() + w.origin_y;
  const vec3 seen_from = main_camera.get_position();
  const float origin_y = w.origin_y;
  clear(false);
  reset_frame_lists(false);
  if (index != 0) {
    if (index < 1 || index > w.scenery_count || index > scene_proxie::scenery_capacity)
      g_app.log_message("Scenery %d is not in the scenery index; nothing is loaded", index);
    else
      load_scenery_files(std::string(w.scenery_names[index - 1],
                                     strnlen(w.scenery_names[index - 1], scene_proxie::index_name_size)));
  }

  float x = 0, z = 0;
  if (geo_to_grid) geo_to_grid(w.camera_east, w.camera_north, x, z);
  // The camera stays within its first origin cell; the rest goes into the origin.
  const float cell = main_camera.cell_size > 0 ? main_camera.cell_size : 1000.0f;
  const float lx = std::fmod(x, cell), ly = std::fmod(altitude, cell), lz = std::fmod(z, cell);
  main_camera.set_position(lx, ly, lz);
  w.origin_x = x - lx;
  w.origin_y = altitude - ly;
  w.origin_z = z - lz;
  terrain.sync_origin_offset();
  // The vehicles that stay keep their place round the camera.
  carry_staying(lx - seen_from.x, origin_y - w.origin_y, lz - seen_from.z);

  g_app.below_high_alt = w.high_alt > w.camera_altitude;
  g_app.below_objects_alt = w.max_objects_alt > w.camera_altitude;
  if (g_app.below_objects_alt) {
    g_draw_2d.begin_loading_screen();
    update_object_instances(true);
    g_draw_2d.end_loading_screen();
  } else {
    w.clear_design_lists();
    for (frame* l : {anchors, transps, roads, runways})
      if (l) l->release_children();
    instance_frames.fill(nullptr);
  }
}

void scene::load_scenery_files(const std::string& name) {
  if (name.empty()) return;
  scene_proxie& w = g_scene_proxie;
  g_draw_2d.begin_loading_screen();
  w.loading_message("Loading Textures");
  terrain.load_scenery(name);
  w.loading_message("Loading Objects");
  read_locations_and_titles();

  if (g_app.use_tile_objects) {
    w.loading_message("Reading Generated Objects");
    const std::string done = scenery_path("done.txt");
    const bool marked = g_file_util.file_contains(done, tile_objects_done);
    if (!marked || !read_object_file("tile_objects.txt")) {
      w.loading_message("Importing Generated Objects");
      if (!convert_generated_objects("auto_objects.txt", "tile_objects.txt")) generate_tile_objects("tile_objects.txt");
      w.loading_message("Reading Generated Objects");
      // Only a file that was read counts as generated: a failure is tried again on the next load.
      if (!read_object_file("tile_objects.txt"))
        g_app.log_message("Failed to load %s\\tile_objects.txt", w.scenery_name.c_str());
      else if (!marked && !g_file_util.append_line(done, tile_objects_done))
        g_app.log_message("Failed to write %s\\done.txt", w.scenery_name.c_str());
    }
  }

  w.loading_message("Reading User Objects");
  if (!read_placement_file("objects.txt", false))
    g_app.log_message("Failed to load %s\\objects.txt", w.scenery_name.c_str());
  w.loading_message("Loading Objects");
  if (g_app.use_3d_arrays) apply_array_table();
  terrain.create_all_arrays();

  write_locations();
  write_runways();
  write_beacons();
  flatten_runways();

  w.loading_message("Loading Map Texture");
  gfx::texture_ptr& map = w.global_textures[texture_slot::scenery_map];
  map.reset();
  // A scenery without a map leaves the slot empty.
  g_app.load_texture_file(scenery_path("map.jpg"), map);

  // A scenery without a navaid file gets one from the navigation database.
  bool navaids = w.load_navaids();
  if (!navaids && write_navaids_file) {
    write_navaids_file(terrain.west, terrain.east, terrain.north, terrain.south);
    navaids = w.load_navaids();
  }
  if (!navaids) g_app.log_message("No navaids for %s: navaids.txt cannot be read", w.scenery_name.c_str());
  g_draw_2d.end_loading_screen();
}

void scene::flatten_runways() {
  const int count = std::clamp(runway_count, 0, runway_capacity);
  const float c = terrain.cell_size;
  const int cols = terrain.cols, rows = terrain.rows;
  const bool grid = terrain.has_elevations() && c > 0;
  const int generated = std::clamp(file_instance_count, 0, instance_capacity);
  for (int r = 0; r < count; ++r) {
    const auto& rw = runways_table[static_cast<std::size_t>(r)];
    float gx = 0, gz = 0;
    if (geo_to_grid) geo_to_grid(rw[0], rw[1], gx, gz);
    const float heading = rw[2], half_length = rw[3];
    if (!std::isfinite(gx) || !std::isfinite(gz) || !std::isfinite(heading) || !std::isfinite(half_length)) continue;

    for (int i = 0; i < generated; ++i) {
      const instance_record& in = instances[static_cast<std::size_t>(i)];
      const float dx = in.east - gx, dz = in.north - gz;
      if (std::fabs(dx) < runway_search && std::fabs(dz) < runway_search && std::sqrt(dx * dx + dz * dz) < half_length)
        instance_types[static_cast<std::size_t>(i)] = -1;
    }

    if (!grid) continue;
    // Past rows + cols cells from the centre every point is off the grid.
    const float u = gx / c, v = gz / c, l = half_length / c,
                hw = std::min(runway_half_width / c, static_cast<float>(rows + cols));
    if (!(l <= u && l <= v && v <= static_cast<float>(rows) - l && u <= static_cast<float>(cols) - l)) continue;
    const auto cell_index = [cols](int row, int col) {
      return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(col);
    };
    const int centre_row = static_cast<int>(v), centre_col = static_cast<int>(u);
    if (centre_row < 0 || centre_row >= rows || centre_col < 0 || centre_col >= cols) continue;
    const std::int16_t level = terrain.elevations[cell_index(centre_row, centre_col)];
    const float a = -heading, ca = std::cos(a), sa = std::sin(a);
    // The loops count steps rather than add 0.25 to a float, so the ends are reached exactly.
    const int ls = static_cast<int>(std::floor(2 * l / level_step)), ws = static_cast<int>(std::floor(2 * hw / level_step));
    for (int si = 0; si <= ls; ++si) {
      const float s = -l + static_cast<float>(si) * level_step;
      for (int ti = 0; ti <= ws; ++ti) {
        const float t = -hw + static_cast<float>(ti) * level_step;
        const int col = static_cast<int>(u + s * ca - t * sa), row = static_cast<int>(v + s * sa + t * ca);
        // The width can reach past an edge the length test let through.
        if (row < 0 || row >= rows || col < 0 || col >= cols) continue;
        std::int16_t& e = terrain.elevations[cell_index(row, col)];
        if (e <= 0) continue;
        e = level;
        if (terrain.flatten_map) terrain.flatten_map[cell_index(row, col)] = 1;
      }
    }
  }
}
