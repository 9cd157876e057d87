// The terrain's file forms and grid rules that the scenery designer shares: the stretch of a
// stored elevation row, the scenery.txt text of a texture table, the rule-based texture map and
// the map pictures made from a relief bitmap.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace terrain_io {

constexpr int name_size = 40;
constexpr int max_entries = 16;

// One stored row stretched about its middle column by 1 / cos(latitude), so that cells are as
// wide as they are long; a column whose source lies outside the row takes `outside`.
void stretch_row(const float* line, int cols, float cos_latitude, std::int16_t outside, std::int16_t* out);

// The tables of a scenery.txt as the file states them (slopes as rise per metre).
struct texture_table_view {
  int num_textures = 0, max_texture_width = 0;
  const float (*rules)[5] = nullptr;
  const char (*names)[name_size] = nullptr;
  int num_arrays = 0;
  const float (*arrays)[4] = nullptr;
  const std::uint32_t* bits = nullptr;
  const char (*array_names)[name_size] = nullptr;
};
std::string scenery_txt_text(const texture_table_view& table);

// A texture or array name of scenery.txt put in its slot. One longer than the slot holds is cut to
// it with a line ("owner: file: ..."), so that its entry keeps its place and a save writes one
// word for it.
void take_table_name(char (&slot)[name_size], std::string_view word, const char* owner, const char* file);

// The texture map of a grid: the first rule whose altitude and slope ranges hold the cell (slope
// bounds squared, in metres squared) and whose probability passes a draw from a table of 1024
// numbers of the shared generator; no rule, texture 0. Draws the 1024 numbers first, then fills
// `map` when there are heights; the last row and column are left as they are.
void map_textures(const std::int16_t* heights, int rows, int cols, const float (*rules)[5], int textures,
                  std::uint8_t* map);

// "map.jpg" (2048 square) from the folder's "topo.bmp", then "topo.jpg" (512 square) from it,
// then topo.bmp deleted; false with `why` when a step fails (topo.bmp then stays).
bool make_map_pictures(const std::string& folder, const char*& why);

}  // namespace terrain_io
