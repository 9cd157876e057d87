// The scenery designer's one record: the designed scenery's elevation tile, its texture table
// and map, the editors' vertex window and view, and the editors' settings. The Edit Elevations
// and Edit Textures windows work on it; it lives for the whole run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/resource.h"
#include "platform/math.h"

namespace gfx {
class effect;
}
struct bitmap_rows;

// One vertex of the editors' mesh: x the vertex column, z the vertex row, y the height in vertex
// units; texture coordinates 1 carry the texture index.
struct window_vertex {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t colour;
  float u, v;
  float texture, unused;
};
static_assert(sizeof(window_vertex) == 44);

struct designer_state {
  static constexpr int name_size = 40;
  static constexpr int max_table = 16;      // entries scenery.txt may list
  static constexpr int max_textures = 8;    // the editor's table and the volume's slices
  static constexpr std::int16_t missing = -9999;

  // Both where the effect's type is complete.
  designer_state();
  ~designer_state();
  designer_state(const designer_state&) = delete;
  designer_state& operator=(const designer_state&) = delete;

  // ---- the elevation tile
  char scenery_name[name_size] = "New_Scenery";
  char elevation_name[name_size] = "matrix";
  std::int32_t columns = 0, rows = 0;
  float left_map_x = -0.5f, right_map_x = 0.5f;
  float lower_map_y = -0.5f, upper_map_y = 0.5f;
  float cell_size = 30;
  // ---- Edit Scenery: the points asked for, and those of the grid on disk (last header read or
  // written)
  std::int32_t points_x = 4000, points_y = 4000;
  std::int32_t matrix_points_x = 0, matrix_points_y = 0;
  std::int32_t height_min = -255, height_max = 255;
  std::unique_ptr<std::int16_t[]> elevations;  // rows x columns, row 0 south

  // ---- texture table and map
  std::int32_t num_textures = 0;
  char texture_name[max_table][name_size] = {};
  float texture_rules[max_table][5] = {};  // min_alt, max_alt, min_slope, max_slope, probability
  gfx::texture_ptr textures[max_table];
  std::int32_t max_texture_width = 0;
  std::unique_ptr<gfx::effect> texture_effect;
  gfx::texture_ptr volume_texture;
  std::unique_ptr<std::uint8_t[]> texture_map;  // rows x columns
  std::int32_t num_arrays = 0;
  float array_dims[max_table][4] = {};
  char array_name[max_table][name_size] = {};
  std::uint32_t texture_bits[max_table] = {};

  // ---- colour ramps (ARGB)
  std::uint32_t land_ramp[256] = {};
  std::uint32_t water_ramp[256] = {};

  // ---- the view
  float view_x = 0, view_z = 0;
  float view_heading = 0;
  float view_pitch = -0.5f;
  float view_altitude = 10;
  float view_zoom = 1;

  // ---- the vertex window
  std::int32_t vertex_columns = 400, vertex_rows = 400;
  gfx::vertex_buffer_ptr vertex_buffer;
  gfx::index_buffer_ptr index_buffer;
  std::int32_t vertex_count = 0, index_count = 0;
  std::int32_t cell_step = 1;
  float vertical_scale = 1;
  float window_x0 = 0, window_z0 = 0;
  float window_x = 0, window_z = 0;
  float window_top = 0;
  std::int32_t next_fill_ms = 0;
  mat4 world_matrix = mat4::identity(), projection_matrix = mat4::identity(), view_matrix = mat4::identity();
  float picked_height = 0;
  float picked_texture = 0;
  // The vertices as last filled or brushed; the vertex buffer is a copy made before a draw.
  std::vector<window_vertex> vertices;
  // The vertex rows changed since the last upload (first > last: none).
  std::int32_t upload_first_row = 0, upload_last_row = -1;

  // ---- Edit Elevations settings
  std::int32_t brush_size = 1;
  float altitude_offset = 5;
  float altitude_value = 0;
  float bottom_depth = 0, shelf_depth = 0;
  std::int32_t elevation_tool = 0;
  float brush_amount = 0;
  bool window_dirty = false;
  float last_mouse_x = 0, last_mouse_y = 0;

  // ---- Edit Textures settings
  std::int32_t texture_tool = 0;
  std::int32_t texture_brush_size = 1;
  float texture_offset = 0.25f;
  float texture_value = 0;
  float texture_amount = 0;
  bool texture_window_dirty = false;
  bool textures_changed = false;
  float texture_last_mouse_x = 0, texture_last_mouse_y = 0;

  bool has_grid() const { return elevations != nullptr && rows > 0 && columns > 0; }
  std::size_t cells() const {
    return static_cast<std::size_t>(rows > 0 ? rows : 0) * static_cast<std::size_t>(columns > 0 ? columns : 0);
  }
  // "scenery\<scenery_name>\<file>".
  std::string folder_path(const char* file) const;
  // "scenery\<scenery_name>\<elevation_name><extension>".
  std::string tile_path(const char* extension) const;
};

extern designer_state g_designer_state;

// The millisecond tick the vertex window's fills are throttled on (masked to 31 bits); tests
// replace it.
extern std::function<std::int32_t()> designer_tick_ms;

// ---- the elevation tile (designer_files.cpp)
// One header line: the key left-justified in 23 columns, "= ", the value and CR LF.
void elevation_header_line(std::string& out, const char* key, const std::string& value);
// The header's 13 lines for these bounds and sizes.
std::string elevation_header_text(float west, float south, float east, float north, std::int32_t rows,
                                  std::int32_t columns);
// The ".bin" bytes of a grid: rows x columns little-endian 16-bit heights, row 0 first.
std::string elevation_grid_bytes(const std::int16_t* cells, std::size_t count);
// What a header states, read by word position; `accepted` when the data format is "int16" and
// the sizes and bounds make a grid (refusals logged with `file`).
struct elevation_header {
  float west = 0, south = 0, east = 0, north = 0;
  std::int32_t rows = 0, columns = 0;
  bool accepted = false;
};
elevation_header parse_elevation_header(const std::string& text, const char* file);

void designer_select_scenery(designer_state& d, const std::string& name);
void designer_load_elevations(designer_state& d, bool stretch);
void designer_reload_elevations(designer_state& d);
// Each writes whole or not at all; false (logged) when nothing was written or no grid is held.
bool designer_write_header(const designer_state& d);
bool designer_write_elevations(const designer_state& d);
void designer_update_height_range(designer_state& d);
void designer_release_elevations(designer_state& d);
// Writes a program path whole or not at all (temporary file and rename); false, logged, when
// nothing was written and the previous file stays.
bool designer_write_file(const std::string& name, const std::string& data);
// Opens a program path's 8-bit bottom-up bitmap no wider than the largest grid: the open file
// (the caller closes it), its layout and native path; null when missing or refused (logged).
std::FILE* designer_open_bitmap(const std::string& path, bitmap_rows& bmp, std::string& native);
// Height of a computed value as the grid stores it: truncated, then held to 16 bits.
std::int16_t designer_height(float metres);

// ---- texture table, scenery.txt and txt.bmp (designer_textures.cpp)
bool designer_read_scenery_txt(designer_state& d);
bool designer_write_scenery_txt(designer_state& d);
bool designer_read_texture_map(designer_state& d);
bool designer_write_texture_map(designer_state& d);
void designer_clear_texture_map(designer_state& d);
void designer_generate_texture_map(designer_state& d);
void designer_add_texture(designer_state& d, const std::string& file_name);
bool designer_load_volume_texture(designer_state& d);
void designer_load_texture_slice(designer_state& d, int index);
bool designer_open_textures(designer_state& d);
void designer_reload_texture_map(designer_state& d);
void designer_release_textures(designer_state& d);

// ---- the vertex window and the view (designer_view.cpp)
bool designer_create_window_buffers(designer_state& d);
void designer_fill_window(designer_state& d, float view_x, float view_z, int step, float pitch, float heading,
                          bool force);
// The window's fill for the current view (step ceil(view_zoom)).
void designer_fill_view(designer_state& d, bool force);
void designer_store_window_heights(designer_state& d);
void designer_store_window_textures(designer_state& d);
bool designer_pick_vertex(designer_state& d, float mouse_x, float mouse_y, int& row, int& column);
void designer_brush_elevation(designer_state& d, float mouse_x, float mouse_y, int tool, int size, float amount);
void designer_brush_texture(designer_state& d, float mouse_x, float mouse_y, int tool, int size, float amount);
// Copies the changed vertex rows into the vertex buffer.
void designer_upload_window(designer_state& d);
// world_matrix, projection_matrix and view_matrix for this camera.
void designer_place_camera(designer_state& d, float pitch, float heading, float altitude);
void designer_render_elevations(designer_state& d, float pitch, float heading, float altitude);
void designer_render_textures(designer_state& d, float pitch, float heading, float altitude);
void set_scenery_editor_view(designer_state& d, float x, float z, float altitude, float pitch, float heading);
// The colour of a vertex of stored height h (metres) in the ramps.
std::uint32_t designer_height_colour(const designer_state& d, int h);

// ---- bitmaps, ramps and map pictures (designer_bitmaps.cpp)
void designer_build_palettes(designer_state& d);
std::string designer_elevation_bitmap(const designer_state& d);
std::string designer_depth_bitmap(const designer_state& d);
bool designer_export_elevation_bmp(const designer_state& d, const std::string& path);
bool designer_export_depth_bmp(const designer_state& d, const std::string& path);
void designer_import_elevation_bmp(designer_state& d, const std::string& path);
void designer_import_depth_bmp(designer_state& d, const std::string& path);
bool designer_write_export_params(const designer_state& d, const std::string& path);
void designer_read_export_params(designer_state& d, const std::string& path);
// The shaded relief of the grid as topo.bmp holds it (row padding 0); empty below 2 x 2.
std::string designer_relief_bitmap(const designer_state& d);
bool designer_write_map_images(const designer_state& d);
// One whole-grid smoothing pass and the water reshaping of the elevation editor.
void designer_smooth_land(designer_state& d);
void designer_smooth_water(designer_state& d);
void designer_apply_water_depth(designer_state& d, int bottom, int shelf);
