// The terrain object and its drawable tiles: construction, the tile grid and its layout, and the
// tile operations (lattice, refill from the grid, triangle lists, edge stitching).
#include "environment/terrain.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "world/scene_proxie.h"

// Sets the two derived sizes as layout_tiles() does, so that they hold before any tile exists.
terrain::terrain() {
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
  material.specular = {1, 1, 1, 1};
  material.emissive = {0, 0, 0, 0};
  material.power = 50;
  tile_size = static_cast<float>(tile_cells) * cell_size * static_cast<float>(cell_scale);
  half_extent = 0.5f * static_cast<float>(near_tiles_per_side - 1) * tile_size;
}

terrain::~terrain() { release(); }

// Builds the tiles and the sea before publishing the queries, so the scene cannot call into a
// half-built terrain. The lambdas hold this object's address: it must stay where it is until
// release() takes them back.
void terrain::start() {
  build_tile_grid();
  load_water_textures();
  sea::create();
  scene_proxie& w = g_scene_proxie;
  w.terrain_query = [this](float x, float z) {
    float h;
    height_at(x, z, &h);
    return h;
  };
  w.terrain_lowered_query = [this](float x, float z, float lowering) {
    float h;
    height_at_lowered(x, z, &h, lowering);
    return h;
  };
  w.water_query = [this](float x, float z) {
    float h;
    // The qualified name selects the sea's surface, whatever the plain height_at means in this
    // class.
    sea::height_at(x, z, &h);
    return h;
  };
  w.textures_height_query = [this](float x, float z, std::uint32_t mask, float* h, float lowering) {
    height_on_textures(x, z, mask, h, lowering);
  };
  w.height_normal_query = [this](float x, float z, float* h, vec3* n) { height_and_normal_at(x, z, h, n); };
  w.normal_query = [this](float x, float z, vec3* n) { normal_at(x, z, n); };
  w.grid_to_geo_query = [this](float x, float z, float* east, float* north) { grid_to_geo(x, z, east, north); };
  w.geo_to_world_query = [this](float east, float north, float* x, float* z) { geo_to_world(east, north, x, z); };
  w.texture_near_camera_query = [this](std::uint32_t mask, float radius) { return texture_near_camera(mask, radius); };
  queries_installed_ = true;
}

// May be called repeatedly; the destructor calls it once more. The queries go first so that none
// is left pointing at data freed below.
void terrain::release() {
  // Only a terrain that installed the queries clears them, so destroying one that never started
  // leaves another's in place.
  if (queries_installed_) {
    g_scene_proxie.terrain_query = nullptr;
    g_scene_proxie.terrain_lowered_query = nullptr;
    g_scene_proxie.water_query = nullptr;
    g_scene_proxie.textures_height_query = nullptr;
    g_scene_proxie.height_normal_query = nullptr;
    g_scene_proxie.normal_query = nullptr;
    g_scene_proxie.grid_to_geo_query = nullptr;
    g_scene_proxie.geo_to_world_query = nullptr;
    g_scene_proxie.texture_near_camera_query = nullptr;
    queries_installed_ = false;
  }
  clear_data();
  near_tiles.reset();
  far_tiles.reset();
  if (spray_texture) g_app.release_texture(spray_texture);
  if (water_texture) g_app.release_texture(water_texture);
  spray_texture.reset();
  water_texture.reset();
  sea::destroy();
}

// The box is saved before the sizes are zeroed. A second call finds cols and rows at 0 and so
// leaves the saved box alone.
void terrain::free_grids() {
  // Only a box that converts (as a successful import leaves it) is kept.
  if (cols > 0 && rows > 0 && cell_size > 0 && south < north && west < east)
    last_box_ = {west, south, east, north, cell_size, cols, rows};
  elevations.reset();
  texture_map.reset();
  flatten_map.reset();
  grid_cells_ = 0;
  cols = rows = 0;
}

void terrain::build_tile_grid() {
  near_tiles.reset();
  far_tiles.reset();
  const int n = near_tiles_per_side, f = far_tiles_per_side;
  // A failed allocation leaves a null array, which the loops here and in layout_tiles() skip.
  near_tiles.reset(new (std::nothrow) terrain_tile[static_cast<std::size_t>(n * n)]);
  far_tiles.reset(new (std::nothrow) terrain_tile[static_cast<std::size_t>(f * f)]);
  // Gives each tile its offset while it has no buffers yet; create() then makes them and writes
  // the lattice.
  layout_tiles();
  // A tile whose buffers fail stays partly created (logged); it draws nothing.
  for (int k = 0; near_tiles && k < n * n; ++k) near_tiles[k].create(tile_cells, cell_size, 1, this);
  // The middle tile, for an odd f. It gets no buffers because the near grid covers exactly its
  // square. The other far tiles span n near tiles at a step of tile_cells, which makes n quads a
  // side.
  const int c = (f - 1) / 2;
  for (int k = 0; far_tiles && k < f * f; ++k)
    if (k != c * f + c) far_tiles[k].create(tile_cells * n, cell_size, tile_cells, this);
}

// Has to run again when cell_size or cell_scale changes. It lays the lattices flat at height 0, so
// the tiles need a refill() afterwards.
void terrain::layout_tiles() {
  tile_size = static_cast<float>(tile_cells) * cell_size * static_cast<float>(cell_scale);
  half_extent = 0.5f * static_cast<float>(near_tiles_per_side - 1) * tile_size;
  const int n = near_tiles_per_side, f = far_tiles_per_side;
  if (near_tiles) {
    // Eight tile widths: the grid's first vertex lies half a tile beyond half_extent.
    const float t = tile_size, h = 0.5f * t * static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        terrain_tile& tile = near_tiles[i * n + j];
        tile.offset_x = static_cast<float>(j) * t - h;
        tile.offset_z = static_cast<float>(i) * t - h;
        tile.reinit(tile_cells, cell_size, 1, this);
      }
    }
  }
  if (far_tiles) {
    const float w = static_cast<float>(tile_cells) * cell_size * static_cast<float>(n) * static_cast<float>(cell_scale);
    // Lines the far grid up with the near one: with f = 3, g is 1.5 w and the middle tile would
    // start at -0.5 w, where the near grid starts too.
    const float g = 0.5f * w * static_cast<float>(f);
    const int c = (f - 1) / 2;
    for (int i = 0; i < f; ++i) {
      for (int j = 0; j < f; ++j) {
        if (i == c && j == c) continue;
        terrain_tile& tile = far_tiles[i * f + j];
        tile.offset_x = static_cast<float>(j) * w - g;
        tile.offset_z = static_cast<float>(i) * w - g;
        tile.reinit(tile_cells * n, cell_size, tile_cells, this);
      }
    }
  }
}

// refill() adds this running sum to the vertex positions, so that curvature is still measured from
// the grid origin after the world origin has moved.
void terrain::accumulate_origin_shift(float dx, float dy, float dz) {
  origin_offset.x += dx;
  origin_offset.y += dy;
  origin_offset.z += dz;
}

// A shoreline triangle that stands in both the land and the water list counts twice, as it can be
// drawn twice. The sum is 64-bit and is divided once at the end.
std::int32_t terrain::triangle_count() const {
  std::int64_t sum = 0;
  const int n = near_tiles_per_side * near_tiles_per_side, f = far_tiles_per_side * far_tiles_per_side;
  for (int k = 0; far_tiles && k < f; ++k) sum += far_tiles[k].land_index_count + far_tiles[k].water_index_count;
  for (int k = 0; near_tiles && k < n; ++k) sum += near_tiles[k].land_index_count + near_tiles[k].water_index_count;
  return static_cast<std::int32_t>(sum / 3);
}

// ---------------------------------------------------------------- tiles

bool terrain_tile::create(int cells_, float cell_size_, int base_step_, terrain* owner_) {
  cells = cells_;
  cell_size = cell_size_;
  base_step = base_step_;
  owner = owner_;
  // The buffers are sized for the base step, the finest lattice they can hold: 64 cells at step 1
  // need 65 * 65 = 4225 vertices and 24576 indices. The indices are 16-bit, so q may not exceed
  // 255.
  const int q = base_step > 0 ? cells / base_step : 0;
  gfx::device* dev = g_app.device.get();
  if (!dev || q <= 0) {
    g_app.log_message("Terrain: no device for the tile buffers");
    return false;
  }
  const auto managed = gfx::pool::managed;
  const auto vertices = static_cast<std::uint32_t>((q + 1) * (q + 1)) * sizeof(terrain_vertex);
  // Each of the two index buffers has room for all triangles, since a tile may be wholly land,
  // wholly water, or near the shore and in both lists.
  const auto indices = static_cast<std::uint32_t>(q * q * 6) * 2;
  if (!g_app.check_result(dev->create_vertex_buffer(vertices, 0, terrain_vertex_fvf, managed, vertex_buffer), "terrain",
                          __LINE__))
    return false;
  if (!g_app.check_result(dev->create_index_buffer(indices, 0, gfx::format::index16, managed, land_indices),
                          "terrain", __LINE__))
    return false;
  if (!g_app.check_result(dev->create_index_buffer(indices, 0, gfx::format::index16, managed, water_indices),
                          "terrain", __LINE__))
    return false;
  set_step(base_step);
  return true;
}

// Changes the layout but keeps the buffers. If the new lattice is larger than they are,
// lock_vertices() refuses it and no vertex is written.
bool terrain_tile::reinit(int cells_, float cell_size_, int base_step_, terrain* owner_) {
  cells = cells_;
  cell_size = cell_size_;
  base_step = base_step_;
  owner = owner_;
  set_step(base_step);
  return true;
}

// Gives the current lattice, or null when there is no buffer, no quad, too little room or a failed
// lock. After any other result the caller must unlock the vertex buffer.
terrain_vertex* terrain_tile::lock_vertices() {
  if (!vertex_buffer || quads <= 0) return nullptr;
  const auto size = static_cast<std::uint32_t>((quads + 1) * (quads + 1)) * sizeof(terrain_vertex);
  // A step finer than the base step would overrun the buffer.
  if (size > vertex_buffer->length()) return nullptr;
  void* bits = nullptr;
  if (vertex_buffer->lock(0, size, bits) != gfx::ok) return nullptr;
  return static_cast<terrain_vertex*>(bits);
}

void terrain_tile::set_step(int step_) {
  if (step_ < 1) step_ = 1;
  step = step_;
  // The division truncates, so a step that does not divide cells leaves the tile short of its full
  // width, and one larger than cells leaves no quads at all.
  quads = cells / step;
  const int scale = owner ? owner->cell_scale : 1;
  quad_size = cell_size * static_cast<float>(step) * static_cast<float>(scale);
  // The smallest power of two that reaches the step, capped at 4: step 1 gives 0, step 6 gives 3,
  // step 16 and above give 4.
  level = 0;
  while (level < 4 && (1 << level) < step) ++level;
  // Keeps the texture scale equal on near and far tiles. A near tile spreads scale repeats over
  // its quads; a far quad is as wide as a whole near tile, so it takes scale repeats alone.
  const float t = base_step < 2 ? (quads > 0 ? static_cast<float>(scale) / static_cast<float>(quads) : 0)
                                : static_cast<float>(scale);
  terrain_vertex* v = lock_vertices();
  if (!v) return;
  vertex_count = 0;
  land_index_count = 0;
  for (int i = 0; i <= quads; ++i) {
    for (int j = 0; j <= quads; ++j) {
      terrain_vertex& p = v[vertex_count++];
      p.position = {static_cast<float>(j) * quad_size, 0, static_cast<float>(i) * quad_size};
      p.normal = {0, 1, 0};
      p.u = static_cast<float>(j) * t;
      p.v = static_cast<float>(i) * t;
      p.w = 0;
      p.drop = p.unused = 0;
    }
  }
  vertex_buffer->unlock();
}

void terrain_tile::refill(const std::int16_t* elevations, const std::uint8_t* texture_map, int slices, int cols,
                          int rows, int first_col, int first_row) {
  // max_height starts at 0 and ignores vertices outside the grid, so it never goes below 0;
  // top_height is the true maximum, outside depth included.
  max_height = 0;
  min_height = 1e30f;
  top_height = -1e30f;
  terrain_vertex* v = lock_vertices();
  if (v) {
    const int scale = owner ? owner->cell_scale : 1;
    // Grid points per quad: step 4 at scale 2 reads every eighth elevation.
    const int g = step * scale;
    const float r = 1.0f / static_cast<float>(std::max(slices, 1));
    const float outside = g_scene_proxie.outside_depth;
    const bool curved = g_app.use_curvature;
    const vec3 origin = owner ? owner->origin_offset : vec3{0, 0, 0};
    std::uint32_t k = 0;
    for (int i = 0; i <= quads; ++i) {
      // 64-bit: a far tile's first row may lie far outside the grid.
      const std::int64_t row = std::int64_t{first_row} + std::int64_t{i} * g;
      for (int j = 0; j <= quads; ++j, ++k) {
        const std::int64_t col = std::int64_t{first_col} + std::int64_t{j} * g;
        terrain_vertex& p = v[k];
        // The margin of g is needed because the normal reads the next point in each direction.
        // With cols = 1025 and g = 8, the last column used is 1016.
        if (!elevations || !texture_map || row < 0 || row + g >= rows || col < 0 || col + g >= cols) {
          p.position.y = outside;
          p.normal = {0, 1, 0};
          p.w = 0;
          min_height = std::min(min_height, outside);
          top_height = std::max(top_height, outside);
        } else {
          const std::int64_t m = row * cols + col;
          const float h = elevations[m], he = elevations[m + g], hn = elevations[m + std::int64_t{g} * cols];
          p.position.y = h;
          // Normal from the rise to the next column and the next row: with quad_size 100 and the
          // next column 100 higher, it leans 45 degrees away from the rise.
          p.normal = normalize(vec3{h - he, quad_size, h - hn});
          // Depth coordinate at the middle of a texture slice, so that neighbouring slices do not
          // blend in: entry 3 of 8 gives 3.5 / 8 = 0.4375.
          p.w = (static_cast<float>(texture_map[m]) + 0.5f) * r;
          max_height = std::max(max_height, h);
          min_height = std::min(min_height, h);
          top_height = std::max(top_height, h);
        }
        p.drop = 0;
        if (curved) {
          // Drop of the earth's surface below the tangent plane at the grid origin.
          constexpr float r2 = 40534957621248.0f;
          const float x = p.position.x + origin.x + offset_x, z = p.position.z + origin.z + offset_z;
          // About 8 at a distance of 10000; max() keeps the root defined beyond the earth's
          // radius. The drop is stored apart from position.y, so shoreline tests and edge
          // stitching work on plain heights.
          p.drop = 6366707.0f - std::sqrt(std::max(0.0f, r2 - (x * x + z * z)));
        }
      }
    }
    vertex_buffer->unlock();
  }
  // Called after the unlock because it locks the vertex buffer itself. It runs even when the
  // vertices could not be locked, which resets the index counts.
  build_index_lists();
}

// Sorts the tile's triangles into land and water lists by their corner heights. The counts are
// zeroed first, so any early return leaves nothing to draw.
void terrain_tile::build_index_lists() {
  land_index_count = water_index_count = shore_index_count = 0;
  if (!land_indices || !water_indices) return;
  terrain_vertex* v = lock_vertices();
  if (!v) return;
  const auto size = static_cast<std::uint32_t>(quads * quads * 6) * 2;
  void *land_bits = nullptr, *water_bits = nullptr;
  // Whatever is locked by now must be unlocked again on each way out.
  if (size > land_indices->length() || size > water_indices->length() ||
      land_indices->lock(0, size, land_bits) != gfx::ok) {
    vertex_buffer->unlock();
    return;
  }
  if (water_indices->lock(0, size, water_bits) != gfx::ok) {
    land_indices->unlock();
    vertex_buffer->unlock();
    return;
  }
  auto* land = static_cast<std::uint16_t*>(land_bits);
  auto* water = static_cast<std::uint16_t*>(water_bits);
  const float level = g_scene_proxie.water_level;
  // Land and water overlap by 5 either side of the water level. At level 0, corners of -2, 3 and 8
  // put a triangle in both lists, corners all above 5 only in land, and all below -5 only in
  // water. No triangle misses both.
  const float low = level - 5, high = level + 5;
  const int row = quads + 1;
  auto add = [](std::uint16_t* list, std::int32_t& n, int p, int q, int r) {
    list[n++] = static_cast<std::uint16_t>(p);
    list[n++] = static_cast<std::uint16_t>(q);
    list[n++] = static_cast<std::uint16_t>(r);
  };
  // Water triangles wholly below the land's split go after the others: a pass that needs only
  // what reaches higher draws the front of the list. A first sweep counts the front.
  auto each_triangle = [&](auto&& take) {
    for (int i = 0; i < quads; ++i) {
      for (int j = 0; j < quads; ++j) {
        // The corners of one quad, cut along the diagonal from a to d. Both triangles are listed
        // in the same winding, which culling depends on.
        const int a = i * row + j, b = a + 1, c = a + row, d = c + 1;
        const float ya = v[a].position.y, yb = v[b].position.y, yc = v[c].position.y, yd = v[d].position.y;
        take(ya < high || yc < high || yd < high, ya > low || yc > low || yd > low, a, c, d);
        take(yd < high || yb < high || ya < high, yd > low || yb > low || ya > low, d, b, a);
      }
    }
  };
  std::int32_t band = 0;
  each_triangle([&band](bool wet, bool dry, int, int, int) { band += wet && dry ? 3 : 0; });
  // Wet-only triangles start right behind the shared ones: two shared triangles make band 6, so
  // the first deep index goes to place 6.
  std::int32_t deep = band;
  each_triangle([&](bool wet, bool dry, int p, int q, int r) {
    // The conditional picks the counter itself, not a copy, and add() advances it. Until the sweep
    // ends, water_index_count covers only the front part.
    if (wet) add(water, dry ? water_index_count : deep, p, q, r);
    if (dry) add(land, land_index_count, p, q, r);
  });
  shore_index_count = band;
  shore_floor = low;
  // The end of the deep part is the length of the whole list.
  water_index_count = deep;
  water_indices->unlock();
  land_indices->unlock();
  vertex_buffer->unlock();
}

void terrain_tile::release_buffers() {
  vertex_buffer.reset();
  land_indices.reset();
  water_indices.reset();
}

// Moves one edge's heights onto the line a coarser neighbour draws, which closes the gaps between
// them. Edges 0 to 3 suit a neighbour with half as many quads, 4 to 7 one with a single quad along
// the edge. Run it after refill(), which overwrites the heights; normals and index lists stay as
// they were.
void terrain_tile::stitch_edge(int edge) {
  if (edge < 0 || edge > 7) return;
  terrain_vertex* v = lock_vertices();
  if (!v) return;
  const int q = quads, row = q + 1;
  auto y = [&](int i, int j) -> float& { return v[i * row + j].position.y; };
  switch (edge) {
    case 0:
    case 1: {
      const int j = edge == 0 ? 0 : q;
      // Odd vertices go midway between their even neighbours, which never change, so the order
      // does not matter: 10, 17, 20 becomes 10, 15, 20.
      for (int i = 1; i + 1 < row; i += 2) y(i, j) = 0.5f * (y(i - 1, j) + y(i + 1, j));
      break;
    }
    case 2:
    case 3: {
      const int i = edge == 3 ? 0 : q;
      for (int j = 1; j + 1 < row; j += 2) y(i, j) = 0.5f * (y(i, j - 1) + y(i, j + 1));
      break;
    }
    case 4:
    case 5: {
      const int i = edge == 4 ? q : 0;
      const float left = y(i, 0), right = y(i, q);
      // The corners stay put, so stitching one edge does not disturb the ones it meets. With q = 4
      // and ends of 0 and 40, the inner heights become 10, 20 and 30.
      for (int j = 1; j < q; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(q);
        y(i, j) = (1 - t) * left + t * right;
      }
      break;
    }
    default: {
      const int j = edge == 6 ? 0 : q;
      const float first = y(0, j), last = y(q, j);
      for (int i = 1; i < q; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(q);
        y(i, j) = (1 - t) * first + t * last;
      }
      break;
    }
  }
  vertex_buffer->unlock();
}
