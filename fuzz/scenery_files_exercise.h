// Shared set-up of the scenery file fuzz targets: the program's globals on their null back ends,
// a private working folder holding the scenery "fz", and the scene's tables emptied after each
// input. The input is written under the given names in that scenery's folder. The entry points
// of the settings and terrain targets are here too, for the test that replays their seeds.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace scenery_fuzz {

inline void initialize() {
  g_app.log_file_name.clear();
  char folder[] = "/tmp/quelmar_fuzz_XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  if (!platform::make_directory("scenery") || !platform::make_directory("scenery\\fz") ||
      !platform::make_directory("common"))
    std::abort();
  g_scene_proxie.scenery_name = "fz";
}

inline bool write(std::initializer_list<const char*> names, const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : names)
    if (!platform::write_whole_file(std::string("scenery\\fz\\") + name, text)) return false;
  return true;
}

// The input as the settings file's text, read by the early and the full reader.
inline void exercise_settings(scene& s, const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  s.apply_settings_text(text, false);
  s.apply_settings_text(text, true);
}

// The input as the terrain's elevation header (over a small data file), then as its texture
// table, then as the texture map of a grid of 5 x 7 cells.
inline void exercise_terrain_files(terrain& t, const std::uint8_t* data, std::size_t size) {
  if (!write({"elev.hdr", "scenery.txt", "txt.bmp"}, data, size) ||
      !platform::write_whole_file("scenery\\fz\\elev.bin", std::string(70, '\1')))
    return;
  t.import_elevations(true);
  t.read_scenery_txt();
  t.rows = 5;
  t.cols = 7;
  t.elevations.reset(new std::int16_t[35]());
  t.texture_map.reset();
  t.flatten_map.reset();
  t.read_texture_map();
}

inline void reset() {
  scene& s = g_scene;
  s.model_count = 0;
  s.instance_count = 0;
  s.file_instance_count = 0;
  s.runway_count = 0;
  s.location_count = 0;
  s.beacon_count = 0;
  s.imported_scenery = false;
  // The log would fill with the refusals of bad inputs.
  g_app.log_text.clear();
}

}  // namespace scenery_fuzz
