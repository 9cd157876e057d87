// The water textures and the scenery load sequence of the terrain.
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "world/scene_proxie.h"

void terrain::load_water_textures() {
  g_app.load_texture("graphics\\spray.jpg", spray_texture, 0, true);
  g_app.load_texture("graphics\\water.jpg", water_texture, 0, true);
}

bool terrain::load_scenery(const std::string& name) {
  scene_proxie& w = g_scene_proxie;
  w.scenery_name = name;
  std::snprintf(w.scenery_name_text, sizeof w.scenery_name_text, "%s", name.c_str());
  const float cell_before = cell_size;
  read_scenery_txt();
  w.loading_message("Loading Land Elevations");
  import_elevations(true);
  set_edge_depth();
  // The slope bounds must compare with this scenery's own height steps.
  if (cell_size != cell_before) read_scenery_txt();
  if (!read_texture_map()) {
    w.loading_message("Creating Texture Mapping");
    create_texture_mapping();
    write_texture_map();
  }
  generate_maps();
  w.loading_message("Loading Land Textures");
  load_textures();
  w.loading_message("Loading Dense Textures");
  load_dense_textures();
  build_tile_grid();
  update_level_of_detail();
  w.scenery_loaded = true;
  return true;
}
