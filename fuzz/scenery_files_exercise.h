// Shared set-up of the scenery file fuzz targets: the program's globals on their null back ends,
// a private working folder holding the scenery "fz", and the scene's tables emptied after each
// input. The input is written under the given names in that scenery's folder. The entry points
// of the settings and terrain targets are here too, for the test that replays their seeds.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/maps/scenery_map_view.h"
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

// The input as one scenery object type of the effect kinds ("[Fire]", "[Smoke]", "float"): its
// name (the first word) and five numbers (strtof, so
// "nan", "inf" and 1e30 pass), placed once in a cell of four fresh frames and stepped for ten
// frames. Returns whether every node built kept finite positions.
inline bool exercise_scenery_object(scene& s, const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string::npos) return true;
  std::size_t end = text.find_first_of(" \t\r\n", at);
  if (end == std::string::npos) end = text.size();
  const std::string name = text.substr(at, end - at);
  // The kinds built of effect and scenery-object nodes; the shared models are the object file's
  // target, the strips the strip tests'.
  static constexpr const char* kinds[] = {"[Fire]", "[Smoke]", "float", "[Path", "[LightArray]", "[Blink]",
                                          "[Decal", ".wpn", "array", "decal", ".def", ".wav"};
  if (std::none_of(std::begin(kinds), std::end(kinds),
                   [&](const char* k) { return name.find(k) != std::string::npos; }))
    return true;
  float p[5] = {0, 1, 1, 1, 1};
  const char* cursor = text.c_str() + end;
  for (float& v : p) {
    char* next = nullptr;
    const float read = std::strtof(cursor, &next);
    if (next == cursor) break;
    v = read;
    cursor = next;
  }
  s.model_count = 1;
  s.model_names[0] = name;
  for (int i = 0; i < 5; ++i) s.model_params[0][static_cast<std::size_t>(i)] = p[i];
  s.model_params[0][scene::type_available] = 1;
  s.instance_count = 1;
  s.file_instance_count = 1;
  s.instance_types[0] = 0;
  frame anchor, transps, roads, runways;
  anchor.set_position(1000, 0, 2000);
  s.create_object_instance(&anchor, &transps, &roads, &runways, 0, 10, 20, 0);
  bool finite = true;
  for (frame* holder : {&anchor, &transps, &roads, &runways})
    for (int step = 0; step < 10; ++step) holder->frame_move();
  for (frame* holder : {&anchor, &transps, &roads, &runways})
    for (int i = 0; i < holder->child_count; ++i)
      if (const frame* c = holder->children[static_cast<std::size_t>(i)]) {
        const vec3 q = c->get_position();
        finite = finite && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
      }
  s.instance_frames[0] = nullptr;
  for (frame* holder : {&anchor, &transps, &roads, &runways}) holder->release_children();
  return finite;
}

// The scenery map's four readers over "fz" as the index's one scenery; the index is put back.
inline const scenery_map_lists& read_map_lists() {
  static scenery_map_lists lists;
  scene_proxie& w = g_scene_proxie;
  const int count = w.scenery_count;
  char name[scene_proxie::index_name_size];
  std::copy(std::begin(w.scenery_names[0]), std::end(w.scenery_names[0]), std::begin(name));
  w.scenery_count = 1;
  std::snprintf(w.scenery_names[0], sizeof name, "fz");
  lists.load(w, 1);
  w.scenery_count = count;
  std::copy(std::begin(name), std::end(name), std::begin(w.scenery_names[0]));
  return lists;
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
