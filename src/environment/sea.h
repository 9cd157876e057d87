// The world's ocean surface: one periodic wave tile of N x N cells repeated over the whole sea.
// Its heights and displacements come from the wave field (sea_waves.h), computed one frame ahead
// on a worker thread; the sea turns each handed-over frame into a drawable mesh (a tiled grid with
// a static far grid, or an adaptive mesh around the camera with an optional bow wave) and answers
// the water-height query.
//
// Everything here runs on the main thread. The worker touches only the wave field, and only
// while neither a hold nor a pause keeps it out: whatever reads or rewrites the field here
// (reset_waves, the mesh fills, frames computed on the main thread) either takes a handed-over
// frame or holds the worker at a frame boundary. height_at reads the height grid published with
// the last handed-over frame.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "environment/sea_waves.h"
#include "platform/gfx/resource.h"
#include "platform/math.h"

// The vertex of every sea mesh: position, normal (y up), colour, and two texture coordinate
// sets (the second set's u carries the foam).
struct sea_vertex {
  vec3 position;
  vec3 normal;
  std::uint32_t color;
  float u0, v0;
  float u1, v1;
};
static_assert(sizeof(sea_vertex) == 44);

inline constexpr std::uint32_t sea_vertex_fvf = 0x252;  // xyz, normal, diffuse, two 2D sets

// The vertex of a light shaft: position, colour, one texture coordinate pair.
struct shaft_vertex {
  vec3 position;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(shaft_vertex) == 24);

inline constexpr std::uint32_t shaft_vertex_fvf = 0x142;  // xyz, diffuse, one 2D set

class sea {
 public:
  static constexpr int adaptive_vertex_capacity = 133128;
  static constexpr int adaptive_vertex_limit = 133125;
  static constexpr int adaptive_index_capacity = 399384;
  static constexpr int adaptive_index_limit = 399378;
  static constexpr int grid_vertex_capacity = 16900;
  static constexpr int grid_index_capacity = 101400;
  // Levels of detail of a near patch: level l steps 2^l cells. Each level's index set is made of
  // unit sets, patch_block_side x patch_block_side blocks of the patch while a block holds whole
  // quads of the level, and fewer, larger units at the coarsest levels (down to the whole patch
  // as one quad). The parts of a patch so take levels of their own: the blocks next to the
  // camera need not be as fine as its nearest point, nor the far ones as fine as a block.
  static constexpr int lod_levels = 8;
  static constexpr int patch_block_side = 4;
  static constexpr int patch_blocks = patch_block_side * patch_block_side;
  static_assert(wave_field::n >> (lod_levels - 1) >= 1, "a whole quad at every level");
  // Units along a patch's side at level l; each is patch_block_side / level_units(l) blocks wide.
  static constexpr int level_units(int l) {
    return (wave_field::n >> l) < patch_block_side ? (wave_field::n >> l) : patch_block_side;
  }
  static constexpr int max_shafts = 24;
  static constexpr float max_mesh_distance = 16500;
  static constexpr float min_split_edge = 1.415f;  // cells
  static constexpr int bow_valid_ms = 200;          // the bow point is kept this long
  // Farther from the world origin than any place of the world (metres): the sea answers such a
  // point, like one that is no number, with still water.
  static constexpr float max_reach = 40000000;
  static bool within_reach(float v) { return v >= -max_reach && v <= max_reach; }

  sea();
  virtual ~sea();
  sea(const sea&) = delete;
  sea& operator=(const sea&) = delete;

  // ---- wave parameters
  int grid_size = wave_field::n;
  int ring_count = 8;  // wave tiles drawn on each side of the centre tile in grid mode
  int row_stride = wave_field::stride;
  float cell_size = 1;    // metres between wave grid points
  float tile_size = 128;  // side of the periodic wave tile, metres
  float wave_height = 1;  // the setting; takes effect through reset_waves
  float actual_wave_height = 0;
  float nominal_cell_size = 0;
  float height_scale = 1;  // 0.25 to 1 by the shelter of the water from the wind
  float log_view_height = 0;
  float view_height = 0;  // cells, signed, at the last adaptive rebuild
  float swelling = 0.5f;  // "Wave Swelling"
  float bump = 1;
  float texture_repeat = 4;  // texture repeats per wave tile
  float spectrum_amplitude = 1;
  float brightness = 0.5f;
  bool grid_mode = true;  // tiled grid; false: the adaptive mesh
  bool wake_displacement = false;
  bool worker_enabled = true;  // false: every frame is computed on the main thread

  // ---- the bow point kept for the bow wave (the scene writes it)
  std::int32_t bow_valid_until = 0;  // ms
  float bow_wake_scale = 1;
  float bow_length = 0;  // metres, for the Froude number
  float bow_distance = 0;
  vec3 bow_position{0, 0, 0};
  vec3 bow_velocity{0, 0, 0};

  // ---- mesh bookkeeping
  std::uint32_t adaptive_vertex_count = 0, adaptive_index_count = 0, grid_vertex_count = 0, grid_index_count = 0,
                indices_drawn = 0, patch_vertex_count = 0;
  // Where unit q of level l lies in dynamic_indices: its quads from lod_start[l][q]
  // (lod_count[l][q] indices), and, from level 1, the fans that close the gap to a neighbour
  // one level finer on each of its edges, e (0 low x, 1 high x, 2 low z, 3 high z) from
  // fan_start[l][q][e] (fan_count[l] indices each). Unit q holds the cells of the part
  // q % level_units(l) along x and q / level_units(l) along z (the entries past a coarse
  // level's units are empty). A level's units' quads follow each other, so a whole patch
  // without fans is one range from lod_start[l][0], and units next in order are one range too.
  std::int32_t lod_start[lod_levels][patch_blocks] = {};
  std::int32_t lod_count[lod_levels][patch_blocks] = {};
  std::int32_t fan_start[lod_levels][patch_blocks][4] = {};
  std::int32_t fan_count[lod_levels] = {};
  std::int32_t lod_level_count(int level) const {
    std::int32_t sum = 0;
    for (std::int32_t c : lod_count[level]) sum += c;
    return sum;
  }
  sea_vertex* locked_vertices = nullptr;  // while a build holds a buffer locked
  std::uint32_t* locked_indices = nullptr;
  std::vector<std::int32_t> vertex_cell_x, vertex_cell_z;  // per adaptive vertex; sized by create
  std::vector<float> vertex_weight;
  float mesh_distance = 15000;  // reach of the wave mesh, metres
  float split_factor = 5;
  float mesh_lead = 40;  // cells
  // The near patch's extent about its flat square from the last fill: lowest and highest wave
  // height and the largest sideways displacement (metres), for the view test of the draws.
  float patch_low = 0, patch_high = 0, patch_spread = 0;
  // For each block of the patch and each level, how far (metres) any vertex of the block in the
  // last fill lies from the surface the level's quads make there, never less than at the finer
  // level: the grid draw takes, block by block, the coarsest level whose error stays within a
  // few pixels on screen.
  float block_error[patch_blocks][lod_levels] = {};
  // The wave tile's vertex normals (x, y, z) and foam (w) per cell, N x N four-float texels with
  // row i along x: the water effect reads them per pixel on the near patches, so that the
  // patches' triangles can be coarser than the cells without losing the waves' shading. Missing
  // (no device, or a format the device lacks) the patches shade with their vertex normals.
  gfx::texture_ptr wave_map;
  // Far patches drawn together: a patch wholly in view whose blocks all take one level of at
  // least batch_level and need no fans has that level's vertices copied, moved to its place and
  // with its bump fade in the second texture set's v, into one buffer drawn once after the other
  // patches. A software renderer spends more on setting up a draw than on such a patch's few
  // triangles, and the far ring holds hundreds of them. Patches past the buffer's room are drawn
  // one by one.
  static constexpr int batch_level = 3;
  static constexpr int batch_vertex_capacity = 65536;
  static constexpr int batch_index_capacity = 6 * batch_vertex_capacity;
  gfx::vertex_buffer_ptr batch_vertices;
  gfx::index_buffer_ptr batch_indices;
  gfx::vertex_buffer_ptr dynamic_vertices;
  gfx::index_buffer_ptr dynamic_indices;
  gfx::vertex_buffer_ptr grid_vertices;
  gfx::index_buffer_ptr grid_indices;

  // ---- drawing and light shafts
  mat4 world{};
  vec2 bump_drift{0, 0};
  int shaft_count = max_shafts;
  float shaft_range = 10;
  float shaft_x[max_shafts] = {};
  float shaft_z[max_shafts] = {};
  vec2 shaft_last_centre{0, 0};  // the shaft box centre of the previous frame

  // ---- animation and the tile's place
  float wave_time = 0;  // seconds
  float origin_x = 0;   // world position of cell (0, 0) of the wave tile
  float origin_z = 0;

  // ---- the wave field and its worker
  wave_field waves;
  wave_worker worker{waves};

  // After the device exists: the transform plan, the worker, the work arrays, the four managed
  // buffers, the wave parameters and the mesh. False at the first buffer that fails (logged).
  bool create();
  // Stops and joins the worker, releases the buffers, the arrays and the plan; again: nothing.
  void destroy();
  // Derives the cell and tile size and the spectrum from wave_height (and, in grid mode,
  // rebuilds the far grid); `clear` first zeroes the wave fields.
  void reset_waves(bool clear);
  void set_mesh_mode(bool grid);
  // Water surface height at world (x, z) in the world frame; the still-water level for a point
  // that is no number or lies beyond max_reach.
  void height_at(float x, float z, float* height) const;
  // Moves the tile with the floating origin and refills the current mesh.
  void shift_origin(float dx, float dz);
  // Once per frame: wave time and sway, worker control, the hand-over and the mesh refill.
  void update();

  // Box-Muller from the shared generator, one value per call.
  static float gaussian_random();
  // Spectral density of one wave vector with the current parameters and wind.
  float compute_spectrum(float kx, float kz) const;
  // One wave frame on the calling (main) thread, with the worker held; publishes its heights.
  void synthesize_waves();
  bool frame_ready() const { return worker.frame_ready(); }
  bool worker_paused() const { return worker.paused(); }
  // What the next wave frame reads, from the sea and the world context.
  wave_inputs frame_inputs() const;

  // ---- drawing (inside an active pass of the world's water effect)
  // The adaptive mesh at the wave origin.
  void draw_adaptive();
  // The (2 ring_count + 1)^2 near patches around a centre pushed ahead of the camera and snapped
  // to whole wave tiles, each with its bump fade: only those in the view, nearest first, each at
  // the coarser of its distance level and the level whose quads still cover a few pixels (no two
  // side by side more than one level apart, so that the edge fans close every seam); then the
  // far grid, whose pixels behind the patches the depth test then skips.
  void draw_grid();
  // The bump frame (20 a second over 32 frames), the drift with the wind and the bump texture
  // matrix of the caustics and bump overlays.
  void update_bump_animation();
  // The sun's light shafts seen from under the water; puts back the states it changes.
  void render_light_shafts();
  // One shaft's ribbon relative to its position: from the surface at `level` down along the
  // sunlight for twice the water visibility (at least 10 m), one to three metres wide along
  // `right`, brightest half way down.
  static void shaft_ribbon(const vec3& towards_sun, const vec3& right, float level, float water_visibility,
                           shaft_vertex out[6]);

  // ---- meshes
  void rebuild_mesh();
  void build_grid_vertices();
  void build_grid_indices();
  void fill_wave_patch();
  void add_mesh_vertex(float x, float y, float z);
  void split_triangle(std::uint32_t e0, std::uint32_t apex, std::uint32_t e1);
  void fill_adaptive_mesh();
  // block_error from the offsets of the patch's lattice just filled (every level unusable when a
  // wave is not a number).
  void measure_level_errors(bool sane);
  // The bow wave is pressed into the adaptive mesh this frame; texture index 0 or 1 (of the
  // Kelvin textures) through `texture`.
  bool bow_wave_on(int& texture) const;

 private:
  // Refills the dynamic mesh of the current mode from the wave fields.
  void refill_mesh();
  // What the waves in the mesh were made from, and what the worker's frame in the making reads
  // (none after a change of the spectrum).
  std::optional<wave_inputs> shown_, making_;
  // The mesh holds waves computed from the field (not the cleared field).
  bool waves_filled_ = false;
  // The worker control, the hand-over and the mesh refill of update.
  void update_waves();
  // A negative or non-finite setting becomes 0, with one log line naming it.
  static void clamp_setting(float& value, const char* what);
  wave_spectrum_params spectrum_params() const;
  // The sea's world transform at (x, y, z) into the water effect's matrices.
  void set_draw_matrices(float x, float y, float z);
  // The water effect reads the wave map (on) or the vertex normals and foam (off); `batched`:
  // each vertex carries its patch's bump fade.
  void set_wave_map(bool on, bool batched = false);
  // Copies the batched patches into the batch buffers and draws them (wave map on, at the grid
  // centre `centre_x`, `level`, `centre_z`).
  void draw_batch(float centre_x, float level, float centre_z, float bump);
  bool created_ = false;
  // One near patch of the grid draw: its grid place (rows a along z, columns b along x), bump
  // fade and the distance of its nearest part in view.
  struct patch_draw {
    int a, b;
    float fade, distance;
  };
  // The grid draw's work lists, kept to spare allocations: the patches in view and the level
  // of every block (lowest first along z, then x; -1 out of view).
  std::vector<patch_draw> patches_;
  // The patches of the batch draw, and each level's whole-patch quads (from batch_level) as
  // indices into that level's own lattice of (n >> l) + 1 vertices a side.
  struct batch_patch {
    int a, b, level;
    float fade;
  };
  std::vector<batch_patch> batch_;
  std::array<std::vector<std::uint32_t>, lod_levels> lattice_indices_;
  std::vector<std::int8_t> block_levels_;
  std::vector<std::uint32_t> unit_uniform_;  // per unit's first block: when it was last found uniform
  // The error measure's work lists: each patch vertex's offset from its flat place (x, y, z
  // arrays, row i along x), its rows along j, and each column's place in its quad.
  std::array<std::vector<float>, 3> offsets_;
  std::vector<float> level_work_;
  std::vector<std::int32_t> level_along_;
};
