// The land of the loaded scenery and, through its base, the world's sea: the elevation grid with
// its height and normal queries, the conversion between world metres and geographic degrees, and
// the drawable tile grid (16 x 16 near tiles around the world origin and a 5 x 5 far ring of
// near-grid-wide tiles with its centre left to the near grid) with its per-frame step and level
// of detail.
//
// Grid coordinates: cell (row r, column c) is element r x cols + c; row 0 is the southern edge,
// column 0 the western one, and each cell is split along its diagonal from (r, c) to (r+1, c+1),
// the same in the heights, the normals and the drawn triangles. World positions are grid metres
// minus the world context's origin offset; every height returned is in the world frame.
//
// Main thread only. The sea's worker never touches the terrain's own fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "environment/sea.h"
#include "platform/gfx/light.h"
#include "platform/gfx/resource.h"
#include "platform/math.h"

class array;
class terrain;

// Tile vertex: position (x, z local to the tile, y the height), normal, the texture coordinate
// (u, v repeat once per 32 grid cells, w selects the slice of the texture volume) and a second
// set whose first value is the earth-curvature drop in metres.
struct terrain_vertex {
  vec3 position;
  vec3 normal;
  float u, v, w;
  float drop, unused;
};
static_assert(sizeof(terrain_vertex) == 44);
static_assert(offsetof(terrain_vertex, normal) == 12);
static_assert(offsetof(terrain_vertex, u) == 24);
static_assert(offsetof(terrain_vertex, drop) == 36);

inline constexpr std::uint32_t terrain_vertex_fvf = 0x10212;  // xyz, normal, two sets: 3D and 2D

// One drawable tile: a square lattice of (quads + 1)^2 vertices, row by row along z, with a land
// and a water triangle list split at the water level.
class terrain_tile {
 public:
  terrain_tile() = default;
  ~terrain_tile() { release_buffers(); }
  terrain_tile(const terrain_tile&) = delete;
  terrain_tile& operator=(const terrain_tile&) = delete;

  terrain* owner = nullptr;
  gfx::vertex_buffer_ptr vertex_buffer;  // sized for the base step, the largest lattice
  gfx::index_buffer_ptr land_indices;
  gfx::index_buffer_ptr water_indices;
  std::uint32_t vertex_count = 0;
  std::int32_t land_index_count = 0;
  std::int32_t water_index_count = 0;
  // The water list holds first its shore_index_count indices of triangles with a vertex above
  // shore_floor (the land list's split), then those lying wholly at or below it.
  std::int32_t shore_index_count = 0;
  float shore_floor = 0;
  std::int32_t cells = 32;  // grid cells per tile side
  std::int32_t base_step = 0;
  float cell_size = 1.0f;
  std::int32_t quads = 32;  // cells / step
  std::int32_t step = 1;    // vertex step in tile cells
  std::int32_t level = 0;   // smallest n (0..4) with 2^n >= step
  float quad_size = 30;     // metres between neighbouring vertices
  float offset_x = 0;       // first vertex, relative to the owner's origin offset
  float offset_z = 0;
  float max_height = 0;  // highest vertex after the last refill, never below 0
  // Lowest and highest vertex after the last refill (outside the grid: the default depth).
  float min_height = 0, top_height = 0;
  mat4 world = mat4::identity();

  // Stores the values and creates the buffers (managed pool), then steps to the base step. False
  // at the first buffer that fails (logged); what was created stays.
  bool create(int cells, float cell_size, int base_step, terrain* owner);
  // The same without new buffers; always true.
  bool reinit(int cells, float cell_size, int base_step, terrain* owner);
  // A new vertex step: the flat lattice (positions, up normals, texture u and v).
  void set_step(int step);
  // Heights, normals and texture slices from the grid for the tile whose first vertex is at
  // (first_col, first_row) of a rows x cols grid (it may lie outside), then the two triangle
  // lists. Samples outside the grid, or with no texture map, take the default depth.
  void refill(const std::int16_t* elevations, const std::uint8_t* texture_map, int slices, int cols, int rows,
              int first_col, int first_row);
  void build_index_lists();
  void release_buffers();
  // Rewrites the heights along one edge so that it meets a coarser neighbour: 0 low x, 1 high x,
  // 2 high z, 3 low z (every second vertex onto the mean of its two neighbours); 4 high z, 5 low
  // z, 6 low x, 7 high x (straight between the edge's corners, for the far ring).
  void stitch_edge(int edge);

  // ---- drawing: each places the tile (world) and draws one of its lists into whatever target
  // and view the caller set. A tile without its buffers, or whose list is empty, draws nothing;
  // nor does one out of the device's view (all but the radar's draw, which has a view of its
  // own; the sonar puts its view on the device).
  void draw_simple();          // land list, fixed function
  void draw_fixed();           // land list, fixed function
  void draw_fixed_textured();  // water list, fixed function
  // Water list through the terrain effect, with the single shadow map's projection.
  void draw_effect();
  // The water list's triangles that reach above `lowest` (same units as the heights) through
  // the terrain effect; those wholly at or below it are left out when the list keeps them
  // apart, all of them otherwise.
  void draw_shore_band(float lowest);
  // Land list through the terrain effect, with the three cascades' projections.
  void draw_shaded();
  // Water list flattened onto the water plane (fixed function).
  void draw_radar();
  // Water list through the world's sonar programs, which are taken off afterwards.
  void draw_sonar();
  // The water list at the water level through the water effect (inside an active pass); the
  // device world matrix is left alone. A tile without buffers or water draws nothing.
  void draw_water_plane();
  // Whether the tile, between the heights low and high (world frame), lies in the view of the
  // device's view and projection.
  bool in_view(float low, float high) const;
  // The same for the tile's own heights.
  bool land_in_view() const;
  // Distance from eye to the nearest point of the tile's box (land heights).
  float distance_from(const vec3& eye) const;
  // True when the tile's box (land heights) lies wholly farther than distance from eye.
  bool beyond(const vec3& eye, float distance) const;
  // The sea bottom's fog as the bottom program draws it, seen from above the water (world
  // frame): the camera, the water surface's height, the water's visibility, and the most the
  // fog colour darkens per unit of the sight line's sine (fog colour x (1 - DeepColor)).
  struct bottom_fog {
    vec3 eye{0, 0, 0};
    float water_alt = 0, fog_air = 0, darkening = 0;
  };
  // True when every point of the tile's box lies below the surface and so deep in the water's
  // fog that the bottom program would draw it within four colour steps of the fog colour.
  bool bottom_fogged(const bottom_fog& fog) const;
  // True when every point of the tile's box (land heights), taken by world_to_map (a shadow
  // map's view and projection), lies off the map's square, with a margin to spare.
  bool off_map(const mat4& world_to_map) const;

 private:
  // Whether the list can be drawn at all.
  bool drawable(bool land) const;
  // Stores translation(origin + offset, y), its y axis scaled, in world and as the device's
  // world matrix; returns it.
  const mat4& place(float y, float y_scale = 1);
  // The list as an indexed triangle list with the tile's vertex format and stream.
  void draw_list(bool land) const;
  // The first `count` indices of the list.
  void draw_list(bool land, std::int32_t count) const;

  // Locks the whole lattice of the current step; null when the lock fails or the lattice would
  // not fit the buffer.
  terrain_vertex* lock_vertices();
};

class terrain : public sea {
 public:
  static constexpr int max_textures = 16;
  static constexpr int max_arrays = 16;
  static constexpr int name_size = 40;
  static constexpr int texture_levels = 5;
  static constexpr float metres_per_degree = 111120;
  static constexpr float degrees_per_radian = 57.29578f;
  // Largest elevation grid accepted from a header: each side, and the cells of both.
  static constexpr std::int32_t max_grid_side = 1 << 26;
  static constexpr std::int64_t max_grid_cells = std::int64_t{1} << 26;
  // The answer of height_on_textures where no array instance may stand.
  static constexpr float no_height = -1000000;

  terrain();
  ~terrain() override;

  // ---- the terrain's own fields, after the sea's
  gfx::material material;
  gfx::texture_ptr spray_texture, water_texture;
  float camera_wave_ratio = 0;
  bool origin_dirty = true;
  vec3 origin_offset{0, 0, 0};  // where the tile grid's origin stands in the world
  std::int32_t num_textures = 0;
  std::int32_t max_texture_width = 1024;
  std::int32_t texture_slices = 16;
  std::int32_t terrain_texture_size = 1024;
  std::int32_t dense_texture_size = 256;
  float texture_rules[max_textures][5] = {};
  char texture_names[max_textures][name_size] = {};
  gfx::texture_ptr texture_volumes[texture_levels];
  gfx::texture_ptr dense_volume;
  gfx::texture_ptr bump_volume, dense_bump_volume;
  std::unique_ptr<terrain_tile[]> near_tiles;  // 16 x 16, row = z, column = x
  std::unique_ptr<terrain_tile[]> far_tiles;   // 5 x 5; the centre record is never created
  std::int32_t tile_cells = 32;
  std::int32_t near_tiles_per_side = 16;
  std::int32_t far_tiles_per_side = 5;
  float cell_size = 30;  // metres per elevation cell (the sea has its own wave cell size)
  float lod_factor = 4.8f;
  float bump_strength = 1.0f;
  float dense_bump_strength = 1.0f;
  float dense_scale = 0.1f;
  float tile_size = 960;  // tile_cells x cell_size x cell_scale (the sea has its own wave tile)
  float half_extent = 7200;
  std::int32_t cols = 0, rows = 0;
  std::int32_t cell_scale = 1;
  std::unique_ptr<std::int16_t[]> elevations;   // rows x cols
  std::unique_ptr<std::uint8_t[]> texture_map;  // rows x cols
  std::unique_ptr<std::uint8_t[]> flatten_map;  // rows x cols, non-zero where a corner is levelled
  bool use_refmap = true;
  bool use_refrac = true;
  bool use_waves = true;
  bool use_objects_in_ref = true;
  bool has_depth = false;
  std::int32_t nodata = 0;
  float west = 0, east = 0, north = 0, south = 0;
  float max_elevation = 0, min_elevation = 0;
  bool array_is_dry = false;
  std::int32_t max_array_num = 5000;
  float min_array_size = 100;
  std::int32_t num_arrays = 0;
  float array_params[max_arrays][4] = {};
  char array_names[max_arrays][name_size] = {};
  std::uint32_t array_texture_bits[max_arrays] = {};
  array* arrays[max_arrays] = {};
  float wave_reach = 0, camera_height = 0, near_grid_width = 0;

  // ---- life
  // After the device exists: the tile grid, then the sea's device objects and worker; installs
  // the height queries in the world context.
  void start();
  // The grids, both tile arrays, the spray and water textures, the sea; again: nothing.
  void release();
  void build_tile_grid();
  // New tile_size and half_extent; the existing tiles re-placed without new buffers.
  void layout_tiles();
  void accumulate_origin_shift(float dx, float dy, float dz);
  // Triangles of both lists of every tile (a shore triangle counts twice).
  std::int32_t triangle_count() const;
  bool has_elevations() const { return elevations != nullptr && cols > 0 && rows > 0; }

  // ---- elevation grid
  // Reads the scenery's first "*.hdr" and "*.bin"; true when a grid was read.
  bool import_elevations(bool free_first);
  // Deepens the sea floor from the shore to the default depth, unless the grid carries depths.
  void set_edge_depth();
  void height_at(float x, float z, float* height) const;
  void height_at_lowered(float x, float z, float* height, float lowering) const;
  void height_on_textures(float x, float z, std::uint32_t texture_mask, float* height, float lowering) const;
  void height_and_normal_at(float x, float z, float* height, vec3* normal) const;
  void normal_at(float x, float z, vec3* normal) const;
  // Whether a cell lower than the water lies within `distance` of the point `distance` ahead of
  // the camera (true without a grid or near its edge).
  bool water_near_camera(float distance) const;

  // ---- texture table and texture map files of the scenery folder
  // Clears both tables, then reads "scenery.txt" (the scenery's folder first, then the shared
  // ones); slope bounds are stored as (rise per metre x cell_size)^2 with the current cell_size.
  // False when no file was found; a word that fails to parse stops the reading (logged).
  bool read_scenery_txt();
  // Writes "scenery\<name>\scenery.txt" whole or not at all; false (logged) on failure.
  bool write_scenery_txt() const;
  // Reads "scenery\<name>\txt.bmp" into texture_map (flatten_map cleared). False, with nothing
  // changed, for a missing or malformed file (logged) or when there is no grid.
  bool read_texture_map();
  // Writes texture_map as "scenery\<name>\txt.bmp" whole or not at all; false (logged) on failure.
  bool write_texture_map() const;
  // The txt.bmp bytes of a rows x cols map (each row one byte past the usual row start).
  static std::string texture_map_bitmap(const std::uint8_t* map, int rows, int cols);
  // The scenery.txt text of the current tables.
  std::string scenery_txt_text() const;

  // ---- scenery load
  // "graphics\\spray.jpg" and "graphics\\water.jpg" through the texture cache.
  void load_water_textures();
  // Reads the whole terrain of a scenery in order, with its loading messages, and prepares the
  // tiles; a missing file leaves its part empty and the load goes on. Always true.
  bool load_scenery(const std::string& name);

  // ---- texture mapping
  // Fills texture_map (flatten_map cleared) from the elevations and the texture rules: the first
  // rule whose altitude and slope ranges hold the cell and whose probability passes a draw from
  // a table of 1024 numbers of the shared generator; no rule, texture 0. The last row and column
  // keep 0.
  void create_texture_mapping();
  // The terrain textures' five mip levels into texture_volumes (one slice each, a missing texture
  // opaque white), then bump_volume when absent. False when a volume cannot be created.
  bool load_textures();
  // The "dense_<name>" textures (or "dense.jpg") into dense_volume, then dense_bump_volume.
  bool load_dense_textures();
  // Slot numbers: texture_volumes 0..4, dense_volume 5, bump_volume 6, dense_bump_volume 7.
  gfx::texture_ptr& texture_slot(int slot);
  // A normal-map volume in `target` from the brightness of `source` read as heights.
  void build_volume_texture(int target, int source, float strength);
  static constexpr int dense_slot = 5, bump_slot = 6, dense_bump_slot = 7;

  // Whether a cell within `radius` metres of the camera's cell carries a texture of the mask
  // (false near the grid's edge).
  bool texture_near_camera(std::uint32_t texture_mask, float radius) const;

  // ---- map pictures and reset
  // Makes "map.jpg" (2048 square), "topo.jpg" (512 square) and the marker line in "done.txt"
  // from the scenery's elevation file unless all three are there. True when made by this call;
  // every failure is logged.
  bool generate_maps();
  // The shaded topographic bitmap (8-bit palette, bottom-up) of a rows x cols height grid;
  // rows and cols must be at least 2.
  static std::string topo_bitmap(const std::int16_t* heights, int rows, int cols, float cell_size,
                                 float max_elevation);
  // Lines the tile grid up with the world context's floating origin.
  void sync_origin_offset();
  // Empties the terrain of its scenery: grids, textures, arrays, origin and the loaded flag. The
  // conversions keep the freed grid's box (see below).
  void clear_data();
  // The conversions go back to 111120 m per degree: nothing holds positions in the freed grid's
  // metres any more (the scene emptied of its vehicles too).
  void forget_last_grid() { last_box_ = {}; }

  // ---- the scenery's arrays (terrain_arrays.cpp): one vegetation field per table entry
  // Every entry's field, each in the effects group, then all scattered.
  void create_all_arrays();
  // One entry's field, in the managed group, its instances on its textures at once. An index
  // outside the table does nothing here and below.
  void create_array(int index);
  // The entry's numbers applied to its field again, then rescattered.
  void update_array(int index);
  void reload_array_model(int index);
  void resize_all_arrays();
  // Deletes the fields (out of whatever group holds them) and empties the table.
  void delete_all_arrays();

  // ---- geographic conversion (degrees: longitude east, latitude north)
  void grid_to_geo(float x, float z, float* longitude, float* latitude) const;
  void geo_to_grid(float longitude, float latitude, float* x, float* z) const;
  void grid_to_geo_linear(float x, float z, float* longitude, float* latitude) const;
  void geo_to_grid_linear(float longitude, float latitude, float* x, float* z) const;
  void world_to_geo(float x, float z, float* longitude, float* latitude) const;
  void geo_to_world(float longitude, float latitude, float* x, float* z) const;

  // ---- per frame
  // After the camera is placed: cell scale, grid follow, the sea's update, the pass preparation.
  void frame_move();
  // The per-frame fields and render switches, then the off-screen passes they ask for; while the
  // simulation is paused and nothing the passes read has changed since they last ran (view,
  // light, fog, switches, targets), their pictures still hold and they are not drawn again.
  void prepare_render_passes();
  // Re-steps and refills every tile and stitches the edges between different steps.
  void update_level_of_detail();

  // ---- drawing passes (into whatever target and view the caller set). Tile order wherever
  // both sets are drawn: the far ring row by row without its centre, then the near grid.
  // Through the terrain effect (nothing without it); the bottom and shaded passes draw the tiles
  // wholly beyond dense_alt last, with their technique's "Far" form, and within each of those
  // two sets the tiles off every shadow map they read (the cascades, the single map) last, with
  // its "Sunlit" form:
  void render_bottom();      // near grid, water lists, "BottomScene"
  void render_bottom_map();  // whole grid, water lists, "BottomSceneMap"
  void render_shaded();      // whole grid, land lists, "ShadedScene" or "SimpleScene"
  void render_shores();      // near grid, water lists, "ShoresScene"
  void set_bottom_technique();
  void set_bottom_map_technique();
  void set_shaded_technique();
  void set_shores_technique();
  // Fixed function. The finest near tiles only (step below 2) unless all_tiles; the land lists.
  void draw_tiles_simple(bool all_tiles);
  // All near tiles, after the far ring with all_tiles; the land lists.
  void draw_tiles_fixed(bool all_tiles);
  // The water lists textured by level, or without all_tiles the finest near tiles under the
  // dense texture; then the wave bump overlay while caustics are on.
  void draw_tiles_camera_texture(bool all_tiles);
  // The whole grid flattened onto the water in the radar's colour; every state it touches and
  // the terrain material are put back afterwards.
  void draw_radar_tiles();
  // The same depth as one sheet at the water level over the tiles that hold water, in the same
  // colour and states: what the radar's picture draws (its silhouettes take the fog's colour).
  void draw_radar_sheet();
  // The whole grid through the sonar programs.
  void draw_sonar_tiles();

  // ---- water surface
  // The sea's mesh (waves on) or the flat plane of the tiles through the water effect, culled for
  // the camera's side of the water.
  void render_water_surface();
  // The same without the shore and wake picture and without reflections, with waves as given;
  // the world context's three values are put back afterwards.
  void render_water_plain(bool waves);
  // The water effect's parameters and technique for this frame.
  void set_water_technique();
  // The flat plane: the far ring (no centre) and every near tile, or only the finest near tiles.
  void draw_water_tiles(bool all_tiles);
  // The animated wave bumps added over the finest near tiles; the states, transforms, texture
  // and material it changes are put back.
  void draw_bump_overlay();

 private:
  // Calls `draw` for the far ring (with far_ring) and then the near tiles (all, or with
  // finest_only those of step below 2), in tile order.
  void visit_tiles(bool far_ring, bool finest_only, const std::function<void(terrain_tile&)>& draw);
  void visit_far_ring(const std::function<void(terrain_tile&)>& draw);
  void visit_near_tiles(bool finest_only, const std::function<void(terrain_tile&)>& draw);
  // `draw` in the radar's colour with renormalised normals and the white texture; every state it
  // touches and the terrain material are put back afterwards.
  void radar_pass(const std::function<void()>& draw);
  // Begin, one pass per effect pass over the tiles with g_VolumeTexture by level, End.
  // Tiles whose highest vertex lies below lowest_top are left out.
  // take, when set, picks the tiles drawn.
  void run_effect_pass(bool far_ring, void (terrain_tile::*draw)(), float lowest_top = -1e30f,
                       const std::function<bool(const terrain_tile&)>& take = {});
  void run_effect_pass(bool far_ring, const std::function<void(terrain_tile&)>& draw, float lowest_top = -1e30f,
                       const std::function<bool(const terrain_tile&)>& take = {});
  // The same with the current technique for the tiles within the effect's dense_alt of the
  // camera, then its "Far" form (when the effect has one) for the others; within each set, the
  // tiles off every shadow map in maps_read (0 to 2 the cascades, 3 the single map) come last
  // with the "Sunlit" form of that technique, when the effect has one ("ShadedSunlitScene",
  // "BottomFarSunlitScene"). The technique set stays.
  // take, when set, picks the tiles drawn as in run_effect_pass.
  void run_by_dense_reach(bool far_ring, void (terrain_tile::*draw)(), std::initializer_list<int> maps_read,
                          const std::function<bool(const terrain_tile&)>& take = {});
  // The bottom program's fog for this frame, when the camera is above the water and the
  // target was cleared to that fog's colour (the refraction pass); false otherwise.
  bool bottom_fog_of(terrain_tile::bottom_fog& fog) const;
  void set_bottom_parameters();

  // The geographic box the conversions use: the grid's while one is loaded, else the last freed
  // grid's. Once the scenery is unloaded the vehicles, the camera and the floating origin still
  // stand in that grid's metres; degree metres in their place would move them all at once.
  struct geo_box {
    float west = 0, south = 0, east = 0, north = 0, cell_size = 0;
    std::int32_t cols = 0, rows = 0;  // 0: none, 111120 m per degree
  };
  geo_box conversion_box() const;
  geo_box last_box_;

  void free_grids();
  // Allocates the three maps for rows x cols cells; false (nothing allocated) on failure.
  bool allocate_grid(std::int64_t cells);
  std::int64_t grid_cells_ = 0;  // cells the maps were allocated for
  bool queries_installed_ = false;
  // What the off-screen passes read that can change while the simulation is paused, as it was
  // when they last ran.
  std::vector<float> pass_inputs_;
  std::vector<float> current_pass_inputs() const;
  // The water pictures' turns: what they were last drawn for (the camera, the side of the water,
  // the targets and switches), and which of them is drawn next while they take turns.
  std::vector<float> water_inputs_;
  bool refraction_turn_ = false;
  bool turn_taken_ = false;  // the last frame drew one of them only
  // Whether the reflection and refraction may take turns this frame: both shown, the simulation
  // running, and the view going on from the last frame's (`inputs` the water pictures' inputs of
  // this frame).
  bool water_pictures_take_turns(const std::vector<float>& inputs) const;
  std::vector<float> current_water_inputs() const;
};
