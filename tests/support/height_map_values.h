// The object height maps' values in the world context (their buffers, cell sizes, centres and
// last draws), copied out before a test fills maps of its own and written back after it: a test
// that draws the maps expects the program's cells and grids it has not seen drawn.
#pragma once
#include <algorithm>
#include <iterator>

#include "world/scene_proxie.h"

struct height_map_values {
  void save() {
    const scene_proxie& w = g_scene_proxie;
    std::copy(std::begin(w.height_map_buffers), std::end(w.height_map_buffers), buffers);
    std::copy(std::begin(w.height_map_cells), std::end(w.height_map_cells), cells);
    for (int m = 0; m < 2; ++m) std::copy(std::begin(w.height_map_centre[m]), std::end(w.height_map_centre[m]), centre[m]);
    std::copy(std::begin(w.height_map_frame), std::end(w.height_map_frame), frame);
  }
  void restore() const {
    scene_proxie& w = g_scene_proxie;
    std::copy(std::begin(buffers), std::end(buffers), w.height_map_buffers);
    std::copy(std::begin(cells), std::end(cells), w.height_map_cells);
    for (int m = 0; m < 2; ++m) std::copy(std::begin(centre[m]), std::end(centre[m]), w.height_map_centre[m]);
    std::copy(std::begin(frame), std::end(frame), w.height_map_frame);
  }

  float* buffers[2] = {};
  float cells[2] = {};
  float centre[2][2] = {};
  vec4 frame[2] = {};
};
