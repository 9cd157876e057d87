// The elevation grid: the scenery's header and data files, the sea floor beyond the coast, the
// height and normal queries, and the conversion between grid metres and degrees.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "environment/terrain.h"
#include "environment/terrain_io.h"
#include "platform/files.h"
#include "world/scene_proxie.h"

namespace {

// Integer part of a float that is known to be finite and well inside the int range.
int trunc_int(float v) { return static_cast<int>(v); }

// Whether lo <= g <= hi (or lo < g < hi with `strict`) for integer bounds, compared exactly: a
// float bound like `cols - 2` rounds past 2^24 and would let a point read past the grid. A
// not-a-number fails every comparison.
bool within(float g, std::int64_t lo, std::int64_t hi, bool strict = false) {
  // A float converts to a double exactly, and so does any integer bound below 2^53, so neither
  // side of the comparison is rounded. The 64-bit parameters also let callers pass differences
  // such as cols - 2 when they are negative; the range is then empty and every point is refused.
  const double v = g;
  if (strict) return v > static_cast<double>(lo) && v < static_cast<double>(hi);
  return v >= static_cast<double>(lo) && v <= static_cast<double>(hi);
}

// Where a world point falls on the grid.
struct grid_point {
  // gx counts columns and gz counts rows, both in cells from the grid's first corner. inside()
  // admits gx up to cols - 2, so after truncation the column c is at most cols - 2 and c + 1 still
  // exists. A grid one cell wide gives the bound -1 and admits nothing.
  float gx, gz;
  // Inside the cells whose four corners exist.
  bool inside(int rows, int cols) const { return within(gx, 0, cols - 2) && within(gz, 0, rows - 2); }
};

// A row or column count of the header: a whole number from 1 to the largest side, checked on its
// own before it is multiplied with the other or narrowed.
bool grid_side(const std::string& word, std::int32_t& out) {
  // std::from_chars does not accept a leading plus sign, so it is skipped here. An empty word
  // leaves first equal to last, which from_chars reports as an error.
  const char* first = word.c_str();
  const char* last = first + word.size();
  if (first != last && *first == '+') ++first;
  long long v = 0;
  const auto r = std::from_chars(first, last, v);
  // A number too large for long long also sets r.ec, so it is refused here and not wrapped. The
  // range test comes before the narrowing to 32 bits, and out is written only on success.
  if (r.ec != std::errc() || v < 1 || v > terrain::max_grid_side) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// Height inside one cell from its four corners, where the first digit of a corner is the column
// step and the second the row step. With corners 0, 10, 20 and 40 (in parameter order), fx 0.5 and
// fz 0.25 lie in triangle A: 0 + 10 * 0.5 + 30 * 0.25 = 12.5. On the diagonal fx = fz = 0.5 both
// formulas give 20, so the surface has no crack there.
float interpolate(float e00, float e10, float e01, float e11, float fx, float fz) {
  // Triangle A (fz <= fx) has the corners 00, 10, 11; triangle B the corners 00, 01, 11.
  if (fz <= fx) return e00 + (e10 - e00) * fx + (e11 - e10) * fz;
  return e00 + (e11 - e01) * fx + (e01 - e00) * fz;
}

}  // namespace

// ---------------------------------------------------------------- import

bool terrain::import_elevations(bool free_first) {
  // Members change only after the whole header has been checked, so a missing, short or
  // inconsistent header leaves the earlier box and cell size in force. Past that point the new
  // size is set, and a failure leaves either no grid or one filled with zeros.
  if (free_first) free_grids();
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\";
  const auto header_path = g_file_util.resolve(folder + "*.hdr");
  if (!header_path) return false;
  std::string text;
  if (!read_file_bounded(*header_path, file_limits::elevation_header, text)) return false;
  // The words are taken by position; keys are not checked.
  std::vector<std::string> words;
  {
    // Splitting stops at 39 words, the highest position used below; whatever text follows in the
    // header is ignored.
    std::size_t i = 0;
    while (words.size() < 39) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i >= text.size()) break;
      std::size_t j = i;
      while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      words.emplace_back(text, i, j - i);
      i = j;
    }
  }
  const char* file = header_path->c_str();
  if (words.size() < 39) {
    g_app.log_message("Terrain: %s has %zu words where 39 are needed; no elevations", file, words.size());
    return false;
  }
  // Positions are counted from 1, hence the n - 1. The count test above must come first, because
  // words is indexed without a check.
  auto word = [&](int n) -> const std::string& { return words[static_cast<std::size_t>(n - 1)]; };
  // strtof and strtoll return 0 for a word that holds no number, so a misplaced key reads as zero.
  // For the box, the range test further down decides whether such values are usable.
  auto number = [&](int n) { return std::strtof(word(n).c_str(), nullptr); };
  auto integer = [&](int n) { return std::strtoll(word(n).c_str(), nullptr, 10); };
  const float w = number(12), s = number(15), e = number(18), n = number(21);
  std::int32_t r = 0, c = 0;
  // The product is formed in 64 bits, since two sides that are each acceptable could together
  // exceed 32 bits.
  if (!grid_side(word(24), r) || !grid_side(word(27), c) || std::int64_t{r} * c > max_grid_cells) {
    g_app.log_message("Terrain: %s gives a grid of %.24s rows and %.24s columns (each 1 to %d, at most %lld cells); "
                      "no elevations",
                      file, word(24).c_str(), word(27).c_str(), max_grid_side, static_cast<long long>(max_grid_cells));
    return false;
  }
  // South before north and west before east, on the globe.
  if (!(s >= -90 && s < n && n <= 90 && w >= -360 && w < e && e <= 360)) {
    g_app.log_message("Terrain: %s gives an empty or invalid box (%g to %g east, %g to %g north); no elevations", file,
                      static_cast<double>(w), static_cast<double>(e), static_cast<double>(s), static_cast<double>(n));
    return false;
  }
  if (word(6) != "int16") {
    // Refused before any of its values is taken: the box, cell size and outside depth of the
    // grid loaded before stay the world's conversion base. The later steps of a load expect a
    // grid whenever the size is set.
    g_app.log_message("Terrain: %s names the data format \"%s\", not int16; no elevations", file, word(6).c_str());
    free_grids();
    return false;
  }
  // The third word is searched for the mark, not compared whole. A lowest elevation above 2 in the
  // header sets has_depth as well, and set_edge_depth then leaves the grid alone.
  has_depth = word(3).find("has_depth") != std::string::npos;
  west = w;
  south = s;
  east = e;
  north = n;
  rows = r;
  cols = c;
  // The header's lowest and highest elevation are provisional: the lowest feeds the has_depth
  // test, and once the data has been read both are replaced by values measured from the grid.
  min_elevation = number(33);
  if (min_elevation > 2) has_depth = true;
  max_elevation = number(36);
  // Clamping keeps the narrowing defined. A marker outside the 16-bit range simply never equals a
  // stored value.
  nodata = static_cast<std::int32_t>(std::clamp<long long>(integer(39), INT32_MIN, INT32_MAX));

  // Cells are square, and their side comes from the north-south extent alone: a box 2 degrees high
  // with 200 rows has cells of 0.01 degree. The sizes below follow from it; with cells of 100
  // metres the sea floor outside the grid lies at -300.
  cell_size = (north - south) * metres_per_degree / static_cast<float>(rows);
  g_scene_proxie.outside_depth = -3 * cell_size;
  tile_size = static_cast<float>(tile_cells) * cell_size * static_cast<float>(cell_scale);
  half_extent = 0.5f * static_cast<float>(near_tiles_per_side - 1) * tile_size;

  const std::int64_t cells = std::int64_t{rows} * cols;
  // Maps of another size (a previous scenery not freed first) cannot be reused.
  if (elevations && grid_cells_ != cells) {
    // The three maps share one index, row * cols + column, so they are dropped together.
    // read_texture_map relies on this: it reuses a map that is already allocated without checking
    // its size.
    elevations.reset();
    texture_map.reset();
    flatten_map.reset();
  }
  if (!elevations) {
    elevations.reset(new (std::nothrow) std::int16_t[static_cast<std::size_t>(cells)]);
    if (!elevations) {
      g_app.log_message("Terrain: no memory for the %d x %d grid of %s", rows, cols, file);
      // The new rows and cols are already set here, so the grids are released through free_grids
      // and not left half set up.
      free_grids();
      return false;
    }
    grid_cells_ = cells;
  }
  // If the data file is missing or cannot be opened, the function returns false but this flat grid
  // at height 0 stays, with the size the header gave.
  std::fill_n(elevations.get(), cells, std::int16_t{0});

  const auto data_path = g_file_util.resolve(folder + "*.bin");
  if (!data_path) return false;
  std::FILE* f = std::fopen(data_path->c_str(), "rb");
  if (!f) return false;
  const float default_depth = g_scene_proxie.outside_depth;
  const auto deep = static_cast<std::int16_t>(trunc_int(default_depth));
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(cols) * 2);
  std::vector<float> line(static_cast<std::size_t>(cols));
  // Row 0 is the southernmost row. lat runs from the south edge in radians and grows by one row's
  // share each time, so every row is stretched for its own latitude.
  float lat = south / degrees_per_radian;
  const float dlat = (north / degrees_per_radian - south / degrees_per_radian) / static_cast<float>(rows);
  std::int64_t missing = 0;
  for (int i = 0; i < rows; ++i) {
    // fread counts whole 2-byte values, so a short file yields fewer and the rest of the row
    // becomes 0. For a grid of 5 rows and 10 columns whose file ends 4 values into the third row,
    // missing adds up to 6 + 10 + 10 = 26.
    const std::size_t got = std::fread(raw.data(), 2, static_cast<std::size_t>(cols), f);
    missing += cols - static_cast<std::int64_t>(got);
    for (int j = 0; j < cols; ++j) {
      int v = 0;
      // The value is put together low byte first, whatever the byte order of the machine. The
      // bytes 18 and FC (hexadecimal) give FC18, which is -1000 as a signed 16-bit number.
      if (static_cast<std::size_t>(j) < got)
        v = static_cast<std::int16_t>(raw[2 * static_cast<std::size_t>(j)] | (raw[2 * static_cast<std::size_t>(j) + 1] << 8));
      // This comes before the stretching, so that a marker value is never blended with real
      // heights next to it. Both tests are needed: a marker of -9999 would pass the limit of
      // 10000.
      if (v == nodata || std::abs(v) > 10000) v = 0;
      line[static_cast<std::size_t>(j)] = static_cast<float>(v);
    }
    // Columns beyond the source row take the default depth.
    terrain_io::stretch_row(line.data(), cols, std::cos(lat), deep, elevations.get() + std::int64_t{i} * cols);
    lat += dlat;
  }
  std::fclose(f);
  if (missing > 0)
    g_app.log_message("Terrain: %s ends %lld values short of %d x %d; they are 0", data_path->c_str(),
                      static_cast<long long>(missing), rows, cols);
  // These are the narrowest limits reported. Heights from 3 to 250 still give -64 to 1024, while a
  // peak of 2400 raises the upper limit to 2400.
  min_elevation = -64;
  max_elevation = 1024;
  for (std::int64_t m = 0; m < cells; ++m) {
    const float h = elevations[m];
    min_elevation = std::min(min_elevation, h);
    max_elevation = std::max(max_elevation, h);
  }
  return true;
}

// Squeezes a row of equal longitude steps toward its middle column, so that a cell covers about
// the same distance east-west as north-south. Each output column looks up where it lies in the
// source: with 100 columns and a cosine of 0.5, column 60 reads source column (60 - 50) / 0.5 + 50
// = 70, and column 20 would need -10, so it takes the outside depth. grid_to_geo and geo_to_grid
// assume this same layout.
void terrain_io::stretch_row(const float* line, int cols, float cos_latitude, std::int16_t outside, std::int16_t* out) {
  const int half = cols / 2, last = cols - 1;
  for (int j = 0; j < cols; ++j) {
    const float g = static_cast<float>(j - half) / cos_latitude + static_cast<float>(half);
    // The strict bounds keep n0 + 1 within the row. They also give the outside depth to columns
    // that land exactly on the first or last source column, and to a not-a-number.
    if (!within(g, 0, last, true)) {
      out[j] = outside;
      continue;
    }
    // g is above 0 here, so truncation rounds down as the blend needs. The blended height itself
    // is cut toward zero: -2.7 becomes -2.
    const int n0 = trunc_int(g);
    const float fr = g - static_cast<float>(n0);
    out[j] = static_cast<std::int16_t>(
        trunc_int((1 - fr) * line[static_cast<std::size_t>(n0)] + fr * line[static_cast<std::size_t>(n0) + 1]));
  }
}

// Invents a sea floor for scenery without measured depths. Cells below 1 count as water: the outer
// border and open water get the full outside depth, water touching land a tenth of it, and three
// smoothing passes then soften the steps. It needs outside_depth and the grid from
// import_elevations.
void terrain::set_edge_depth() {
  if (has_depth || !elevations || rows < 1 || cols < 1) return;
  const int d = trunc_int(g_scene_proxie.outside_depth);
  const int s = trunc_int(0.1f * g_scene_proxie.outside_depth);
  std::int16_t* e = elevations.get();
  const int c = cols;
  auto at = [&](int r, int col) -> std::int16_t& { return e[std::int64_t{r} * c + col]; };
  for (int col = 0; col < cols; ++col) {
    if (at(0, col) < 1) at(0, col) = static_cast<std::int16_t>(d);
    if (at(rows - 1, col) < 1) at(rows - 1, col) = static_cast<std::int16_t>(d);
  }
  for (int r = 0; r < rows; ++r) {
    if (at(r, 0) < 1) at(r, 0) = static_cast<std::int16_t>(d);
    if (at(r, cols - 1) < 1) at(r, cols - 1) = static_cast<std::int16_t>(d);
  }
  for (int r = 1; r < rows - 1; ++r) {
    for (int col = 1; col < cols - 1; ++col) {
      if (at(r, col) >= 1) continue;
      // The scan can write in place because d and s are both below 1: a neighbour that was already
      // replaced still counts as water. With cells of 100 metres, d is -300 and s is -30.
      const bool open = at(r, col - 1) < 1 && at(r, col + 1) < 1 && at(r - 1, col) < 1 && at(r + 1, col) < 1;
      at(r, col) = static_cast<std::int16_t>(open ? d : s);
    }
  }
  // Each pass works in place, so the west and south neighbours already hold this pass's values.
  // The border is read but not changed, and a cell exactly at s keeps its height.
  for (int pass = 0; pass < 3; ++pass) {
    for (int r = 1; r < rows - 1; ++r) {
      for (int col = 1; col < cols - 1; ++col) {
        const int h = at(r, col), w = at(r, col - 1), ea = at(r, col + 1), so = at(r - 1, col), no = at(r + 1, col);
        // Deep cells take the plain mean of five: -300 with neighbours -300, -300, -300 and -30
        // becomes -1230 / 5 = -246. Cells above s that are below zero or touch such a cell use sum
        // - s instead: 20 with neighbours 20, 20, 20 and -30 becomes (50 + 30) / 5 = 16, so the
        // shore slopes gently into the water.
        const int sum = h + w + ea + so + no;
        if (h < s)
          at(r, col) = static_cast<std::int16_t>(sum / 5);
        else if (h > s && (h < 0 || w < 0 || ea < 0 || so < 0 || no < 0))
          at(r, col) = static_cast<std::int16_t>((sum - s) / 5);
      }
    }
  }
}

// ---------------------------------------------------------------- queries

namespace {

// World positions are relative to the scene's origin, so it is added back before dividing: x 250
// with an origin of 1000 and cells of 100 metres is column position 12.5. A zero cell size gives
// an infinity or a not-a-number, which the range tests of the callers refuse.
grid_point to_grid(float x, float z, float cell) {
  const scene_proxie& w = g_scene_proxie;
  return {(x + w.origin_x) / cell, (z + w.origin_z) / cell};
}

}  // namespace

// Heights are stored absolute and returned relative to origin_y. Off the grid, or without one, the
// answer is the flat outside depth, so the caller always gets a usable height.
void terrain::height_at(float x, float z, float* height) const {
  const grid_point p = to_grid(x, z, cell_size);
  const float oy = g_scene_proxie.origin_y;
  if (!p.inside(rows, cols) || !elevations) {
    *height = g_scene_proxie.outside_depth - oy;
    return;
  }
  const int c = trunc_int(p.gx), r = trunc_int(p.gz);
  const std::int16_t* e = elevations.get() + std::int64_t{r} * cols + c;
  *height = interpolate(e[0], e[1], e[cols], e[cols + 1], p.gx - static_cast<float>(c), p.gz - static_cast<float>(r)) - oy;
}

// Like height_at, but each corner marked in flatten_map is lowered before interpolating. The
// surface therefore ramps between marked and unmarked corners: on level ground at 10 with a
// lowering of 2, it is 9 halfway between the two.
void terrain::height_at_lowered(float x, float z, float* height, float lowering) const {
  const grid_point p = to_grid(x, z, cell_size);
  const float oy = g_scene_proxie.origin_y;
  if (!p.inside(rows, cols) || !elevations) {
    *height = g_scene_proxie.outside_depth - oy;
    return;
  }
  const int c = trunc_int(p.gx), r = trunc_int(p.gz);
  const std::int64_t m[4] = {std::int64_t{r} * cols + c, std::int64_t{r} * cols + c + 1,
                             std::int64_t{r + 1} * cols + c, std::int64_t{r + 1} * cols + c + 1};
  float h[4];
  for (int k = 0; k < 4; ++k) {
    h[k] = elevations[m[k]];
    if (flatten_map && flatten_map[m[k]]) h[k] -= lowering;
  }
  *height = interpolate(h[0], h[1], h[2], h[3], p.gx - static_cast<float>(c), p.gz - static_cast<float>(r)) - oy;
}

// Answers only where at least one corner of the cell carries a texture from the mask; every early
// return leaves no_height in the result.
void terrain::height_on_textures(float x, float z, std::uint32_t texture_mask, float* height, float lowering) const {
  *height = no_height;
  const grid_point p = to_grid(x, z, cell_size);
  // The strict bounds still keep c + 1 and r + 1 on the grid, yet admit the last row and column of
  // cells, part of which height_at refuses.
  if (!(within(p.gx, 0, cols - 1, true) && within(p.gz, 0, rows - 1, true)) ||
      !elevations || !texture_map)
    return;
  const int c = trunc_int(p.gx), r = trunc_int(p.gz);
  const std::int64_t m[4] = {std::int64_t{r} * cols + c, std::int64_t{r} * cols + c + 1,
                             std::int64_t{r + 1} * cols + c, std::int64_t{r + 1} * cols + c + 1};
  float h[4];
  bool any_on_texture = false;
  for (int k = 0; k < 4; ++k) {
    // Bit n of the mask stands for texture n, so a mask of 8 selects texture 3. The & 31 keeps the
    // shift within the 32 bits. A flattened corner is lowered even if its texture is selected.
    float offset = (texture_mask >> (texture_map[m[k]] & 31)) & 1 ? 0 : -lowering;
    if (flatten_map && flatten_map[m[k]]) offset = -lowering;
    // An offset of zero is what marks a corner as selected, so with a lowering of 0 every corner
    // counts, whatever its texture.
    if (offset == 0) any_on_texture = true;
    h[k] = elevations[m[k]] + offset;
  }
  if (!any_on_texture) return;
  if (g_scene_proxie.object_height_at(x, z, nullptr, nullptr)) return;
  *height = interpolate(h[0], h[1], h[2], h[3], p.gx - static_cast<float>(c), p.gz - static_cast<float>(r)) -
            g_scene_proxie.origin_y;
}

// Gives a normal that changes smoothly across cells, where normal_at gives one per triangle. The
// slope at each corner is the step from the cell before it, and these four slopes are interpolated
// like the heights. Neighbouring cells use the same slopes on their common edge.
void terrain::height_and_normal_at(float x, float z, float* height, vec3* normal) const {
  const grid_point p = to_grid(x, z, cell_size);
  const float oy = g_scene_proxie.origin_y;
  // The lower bound of 1 is needed because the slopes read row r - 1 and column c - 1.
  if (!(within(p.gx, 1, cols - 3) && within(p.gz, 1, rows - 3)) ||
      !elevations) {
    *height = g_scene_proxie.outside_depth - oy;
    *normal = {0, 1, 0};
    return;
  }
  const int c = trunc_int(p.gx), r = trunc_int(p.gz);
  auto h = [&](int row, int col) -> float { return elevations[std::int64_t{row} * cols + col]; };
  const float fx = p.gx - static_cast<float>(c), fz = p.gz - static_cast<float>(r);
  const float y = interpolate(h(r, c), h(r, c + 1), h(r + 1, c), h(r + 1, c + 1), fx, fz);
  const float dx = interpolate(h(r, c) - h(r, c - 1), h(r, c + 1) - h(r, c), h(r + 1, c) - h(r + 1, c - 1),
                               h(r + 1, c + 1) - h(r + 1, c), fx, fz);
  const float dz = interpolate(h(r, c) - h(r - 1, c), h(r, c + 1) - h(r - 1, c + 1), h(r + 1, c) - h(r, c),
                               h(r + 1, c + 1) - h(r, c + 1), fx, fz);
  *normal = normalize(vec3{-dx, cell_size, -dz});
  *height = y - oy;
}

// Gives the normal of the flat triangle under the point. The fz <= fx test must match the one in
// interpolate, or the normal would belong to the other triangle. A rise of 100 along x over a 100
// metre cell gives (-100, 100, 0), a slope of 45 degrees.
void terrain::normal_at(float x, float z, vec3* normal) const {
  const grid_point p = to_grid(x, z, cell_size);
  if (!(within(p.gx, 1, cols - 2) && within(p.gz, 1, rows - 2)) ||
      !elevations) {
    *normal = {0, 1, 0};
    return;
  }
  const int c = trunc_int(p.gx), r = trunc_int(p.gz);
  auto h = [&](int row, int col) -> float { return elevations[std::int64_t{row} * cols + col]; };
  const float fx = p.gx - static_cast<float>(c), fz = p.gz - static_cast<float>(r);
  float dx, dz;
  if (fz <= fx) {
    dx = h(r, c + 1) - h(r, c);
    dz = h(r + 1, c + 1) - h(r, c + 1);
  } else {
    dx = h(r + 1, c + 1) - h(r + 1, c);
    dz = h(r + 1, c) - h(r, c);
  }
  *normal = normalize(vec3{-dx, cell_size, -dz});
}

// Tests a square of cells centred the given distance ahead of the camera for ground below the
// water level. Whatever cannot be decided, such as a missing grid or camera or a square reaching
// the edge, counts as water.
bool terrain::water_near_camera(float distance) const {
  const scene_proxie& w = g_scene_proxie;
  if (!elevations || cols <= 0 || rows <= 0 || !w.camera_world) return true;
  const mat4& cam = *w.camera_world;
  // Rounding up makes the square cover the whole distance: 250 metres with cells of 100 give k =
  // 3, a square of 7 by 7 cells.
  const float k_cells = std::ceil(distance / cell_size);
  // Row 3 of the camera matrix is its position and row 2 its third axis, along which the centre is
  // moved.
  const float fc = (w.origin_x + cam.m[3][0] + distance * cam.m[2][0]) / cell_size;
  const float fr = (w.origin_z + cam.m[3][2] + distance * cam.m[2][2]) / cell_size;
  // Far off the grid (or not a number) counts as near its edge.
  constexpr float bound = 1 << 30;
  if (!(std::fabs(k_cells) < bound && std::fabs(fc) < bound && std::fabs(fr) < bound)) return true;
  const int k = trunc_int(k_cells), cc = trunc_int(fc), cr = trunc_int(fr);
  // This keeps every index from cc - k to cc + k, and likewise for the rows, on the grid, so the
  // loops below need no check of their own.
  if (!(k < cc && cc < cols - k && k < cr && cr < rows - k)) return true;
  const float level = w.water_level;
  for (int r = cr - k; r <= cr + k; ++r) {
    const std::int16_t* e = elevations.get() + std::int64_t{r} * cols;
    for (int c = cc - k; c <= cc + k; ++c)
      if (e[c] < level) return true;
  }
  return false;
}

// ---------------------------------------------------------------- geographic conversion

terrain::geo_box terrain::conversion_box() const {
  // With either count zero the remembered box answers. It can be empty too, which is why each
  // conversion tests the counts again and falls back to a plain scale from degree zero.
  if (cols != 0 && rows != 0) return {west, south, east, north, cell_size, cols, rows};
  return last_box_;
}

// Undoes the squeeze of stretch_row: a column's distance from the middle spans more degrees the
// farther the row is from the equator. For a box from 10 to 20 east at latitude 60, a point three
// quarters across lies at 0.25 * 10 / 0.5 + 15 = 20 degrees.
void terrain::grid_to_geo(float x, float z, float* longitude, float* latitude) const {
  const geo_box b = conversion_box();
  if (b.cols == 0 || b.rows == 0) {
    *longitude = x / metres_per_degree;
    *latitude = z / metres_per_degree;
    return;
  }
  // The latitude is found first, because the longitude needs its cosine.
  const float lat = (z / b.cell_size) * (b.north - b.south) / static_cast<float>(b.rows) + b.south;
  *latitude = lat;
  *longitude = ((x / b.cell_size) / static_cast<float>(b.cols) - 0.5f) * (b.east - b.west) /
                   std::cos(lat / degrees_per_radian) +
               0.5f * (b.east + b.west);
}

// Inverse of grid_to_geo and must change together with it: longitude 20 at latitude 60 in the same
// box gives 0.5 * 5 / 10 + 0.5 = 0.75 of the width.
void terrain::geo_to_grid(float longitude, float latitude, float* x, float* z) const {
  const geo_box b = conversion_box();
  if (b.cols == 0 || b.rows == 0) {
    *x = longitude * metres_per_degree;
    *z = latitude * metres_per_degree;
    return;
  }
  *z = static_cast<float>(b.rows) * (latitude - b.south) / (b.north - b.south) * b.cell_size;
  *x = static_cast<float>(b.cols) *
       (std::cos(latitude / degrees_per_radian) * (longitude - 0.5f * (b.east + b.west)) / (b.east - b.west) + 0.5f) *
       b.cell_size;
}

// Spreads longitude evenly over the columns with no cosine, so three quarters across a box from 10
// to 20 east is 17.5 at every latitude. Its results must go back through geo_to_grid_linear, not
// geo_to_grid.
void terrain::grid_to_geo_linear(float x, float z, float* longitude, float* latitude) const {
  const geo_box b = conversion_box();
  if (b.cols == 0 || b.rows == 0) {
    *longitude = x / metres_per_degree;
    *latitude = z / metres_per_degree;
    return;
  }
  *latitude = (z / b.cell_size) * (b.north - b.south) / static_cast<float>(b.rows) + b.south;
  *longitude = ((x / b.cell_size) / static_cast<float>(b.cols) - 0.5f) * (b.east - b.west) + 0.5f * (b.east + b.west);
}

void terrain::geo_to_grid_linear(float longitude, float latitude, float* x, float* z) const {
  const geo_box b = conversion_box();
  if (b.cols == 0 || b.rows == 0) {
    *x = longitude * metres_per_degree;
    *z = latitude * metres_per_degree;
    return;
  }
  *z = static_cast<float>(b.rows) * (latitude - b.south) / (b.north - b.south) * b.cell_size;
  *x = static_cast<float>(b.cols) * ((longitude - 0.5f * (b.east + b.west)) / (b.east - b.west) + 0.5f) * b.cell_size;
}

// The conversions work in grid metres, so the origin is added before this one and taken off after
// the inverse below.
void terrain::world_to_geo(float x, float z, float* longitude, float* latitude) const {
  grid_to_geo(x + g_scene_proxie.origin_x, z + g_scene_proxie.origin_z, longitude, latitude);
}

void terrain::geo_to_world(float longitude, float latitude, float* x, float* z) const {
  geo_to_grid(longitude, latitude, x, z);
  *x -= g_scene_proxie.origin_x;
  *z -= g_scene_proxie.origin_z;
}
