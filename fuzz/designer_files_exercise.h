// What the scenery designer's fuzz targets run on one input, shared with the corpus test, in the
// working folder (the targets make a private one; the test has its own tree):
//  - designer_header: the input as a tile's header, loaded as stored and stretched over a grid
//    file of its own; a grid that is held must have the size and box the rules allow;
//  - designer_bitmaps: the input as export_params.txt, elevation.bmp and depth.bmp imported over
//    a 6 x 9 grid; the height range must stay around sea level and the files must not change.
// A broken rule aborts.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "design/designer_state.h"
#include "environment/terrain.h"
#include "platform/files.h"

namespace designer_fuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}

inline void initialize() {
  g_app.log_file_name.clear();
  char folder[] = "/tmp/quelmar_designer_fuzz_XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
}

inline std::unique_ptr<designer_state> record() {
  auto d = std::make_unique<designer_state>();
  std::strcpy(d->scenery_name, "fuzz");
  std::strcpy(d->elevation_name, "tile");
  return d;
}

inline void write(const std::string& path, const std::string& data) {
  check(platform::make_directory("scenery") && platform::make_directory("scenery\\fuzz"));
  check(platform::write_whole_file(path, data));
}

inline void exercise_header(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  write("scenery\\fuzz\\tile.hdr", text);
  write("scenery\\fuzz\\tile.bin", std::string(64, '\x05'));
  for (bool stretch : {false, true}) {
    auto d = record();
    designer_load_elevations(*d, stretch);
    if (!d->elevations) continue;
    check(d->rows >= 1 && d->columns >= 1 &&
          static_cast<std::int64_t>(d->rows) * d->columns <= terrain::max_grid_cells);
    check(d->lower_map_y < d->upper_map_y && d->left_map_x < d->right_map_x);
    check(d->height_min <= -255 && d->height_max >= 255);
    designer_release_elevations(*d);
  }
}

inline void exercise_bitmaps(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"export_params.txt", "elevation.bmp", "depth.bmp"})
    write(std::string("scenery\\fuzz\\") + name, bytes);
  auto d = record();
  d->rows = 6;
  d->columns = 9;
  d->elevations.reset(new std::int16_t[54]());
  designer_read_export_params(*d, "scenery\\fuzz\\export_params.txt");
  check(d->height_min <= -1 && d->height_max >= 1);
  designer_import_elevation_bmp(*d, "scenery\\fuzz\\elevation.bmp");
  designer_import_depth_bmp(*d, "scenery\\fuzz\\depth.bmp");
  std::string after;
  check(platform::read_whole_file("scenery\\fuzz\\depth.bmp", after) && after == bytes);
}

}  // namespace designer_fuzz
