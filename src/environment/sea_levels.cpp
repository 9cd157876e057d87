// The near patch's level errors: for each block and level of detail, how far the block's
// vertices lie from the surface of the level's quads. Every vertex is measured at every level,
// each frame, so the loops run over whole rows of plain arrays (its own file, compiled so that
// they vectorise).
#include <algorithm>
#include <bit>
#include <cmath>

#include "environment/sea.h"

namespace {

// Components of a row of offsets, one array each.
struct row3 {
  const float* x;
  const float* y;
  const float* z;
};

// The rows that a row's distances read, by component: its own offsets, the quads' low and high
// rows interpolated along j, and their left and right edges.
struct lattice_rows {
  const float* here[3];
  const float* low[3];
  const float* left[3];
  const float* high[3];
  const float* right[3];
};

// The squared distances of row i's offsets from its quads: the quads' point on the first triangle
// is low + left * fi, on the second one high + right * (1 - fi), and `along` <= `split` picks the
// first. Plain arrays that do not overlap and the choice as a mask of bits, so that the loop
// vectorises; built for the wider vectors too where the processor has them.
__attribute__((target_clones("avx2", "default"))) void squared_offsets(
    int n, const lattice_rows& r, const std::int32_t* __restrict along, std::int32_t split, float fi,
    float* __restrict distance) {
  const float gi = 1 - fi;
  const float* __restrict hx = r.here[0];
  const float* __restrict hy = r.here[1];
  const float* __restrict hz = r.here[2];
  const float* __restrict lx = r.low[0];
  const float* __restrict ly = r.low[1];
  const float* __restrict lz = r.low[2];
  const float* __restrict ex = r.left[0];
  const float* __restrict ey = r.left[1];
  const float* __restrict ez = r.left[2];
  const float* __restrict ux = r.high[0];
  const float* __restrict uy = r.high[1];
  const float* __restrict uz = r.high[2];
  const float* __restrict rx = r.right[0];
  const float* __restrict ry = r.right[1];
  const float* __restrict rz = r.right[2];
  for (int j = 0; j <= n; ++j) {
    const auto mask = static_cast<std::uint32_t>(-static_cast<std::int32_t>(along[j] <= split));
    auto on = [mask](float first, float second) {
      return std::bit_cast<float>((std::bit_cast<std::uint32_t>(first) & mask) |
                                  (std::bit_cast<std::uint32_t>(second) & ~mask));
    };
    const float x = hx[j] - on(lx[j] + ex[j] * fi, ux[j] + rx[j] * gi);
    const float y = hy[j] - on(ly[j] + ey[j] * fi, uy[j] + ry[j] * gi);
    const float z = hz[j] - on(lz[j] + ez[j] * fi, uz[j] + rz[j] * gi);
    distance[j] = x * x + y * y + z * z;
  }
}

// One component of a quad row pair along j: the low and high rows interpolated (from the quad's
// j0 and j1 columns, as each triangle's points are), and the left and right edges between them.
// By index tables, so that the wider vectors gather.
__attribute__((target_clones("avx2", "default"))) void quad_rows(
    int n, const float* __restrict lo, const float* __restrict hi, const std::int32_t* __restrict j0_of,
    const std::int32_t* __restrict j1_of, const float* __restrict fraction, float* __restrict lo_along,
    float* __restrict hi_along, float* __restrict left, float* __restrict right) {
  for (int j = 0; j <= n; ++j) {
    const float lo0 = lo[j0_of[j]], lo1 = lo[j1_of[j]], hi0 = hi[j0_of[j]], hi1 = hi[j1_of[j]];
    lo_along[j] = lo0 + (lo1 - lo0) * fraction[j];
    hi_along[j] = hi1 + (hi0 - hi1) * (1 - fraction[j]);
    left[j] = hi0 - lo0;
    right[j] = lo1 - hi1;
  }
}

}  // namespace

void sea::measure_level_errors(bool sane) {
  const int n = grid_size, row = n + 1, cells = n / patch_block_side;  // cells along a block
  for (float* error : block_error) {
    error[0] = 0;
    std::fill(error + 1, error + lod_levels, sane ? 0.0f : 1e30f);
  }
  if (!sane) return;
  // Work rows of `row` floats each, along j at one level: the step fraction of the quad holding
  // j; the low and high rows of a quad interpolated along j (x, y, z); the quad's left and right
  // edges from low to high and back; this row's squared distances, and their running maximum
  // over the rows of a block row.
  enum work : int { fj, low_x, low_y, low_z, high_x, high_y, high_z, left_x, left_y, left_z, right_x, right_y,
                    right_z, row_distance, worst_row, work_rows };
  level_work_.resize(static_cast<std::size_t>(work_rows) * static_cast<std::size_t>(row));
  auto at = [&](work w) { return level_work_.data() + static_cast<std::ptrdiff_t>(w) * row; };
  float* __restrict const column_worst = at(worst_row);
  const row3 offset{offsets_[0].data(), offsets_[1].data(), offsets_[2].data()};
  auto lattice_row = [&](int i) {
    const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) * row;
    return row3{offset.x + k, offset.y + k, offset.z + k};
  };

  // Each vertex against the quad of the level that holds it, split along q01-q10 as its indices
  // are: the quads of a level are unions of the finest triangles, so that the largest offset
  // between the two surfaces lies at a vertex. Measured against the finest surface directly:
  // adding up the errors of the steps from level to level gives about twice the figure at the
  // coarse levels, and keeps their blocks finer than the picture needs.
  for (int l = 1; l < lod_levels; ++l) {
    const int step = 1 << l;
    const float inverse_step = 1 / static_cast<float>(step);
    float* __restrict const fraction = at(fj);
    // Each column's place in its quad, and the quad's columns.
    level_along_.resize(3 * static_cast<std::size_t>(row));
    std::int32_t* __restrict const along = level_along_.data();
    std::int32_t* __restrict const j0_of = along + row;
    std::int32_t* __restrict const j1_of = j0_of + row;
    for (int j = 0; j <= n; ++j) {
      j0_of[j] = std::min(j >> l << l, n - step);
      j1_of[j] = j0_of[j] + step;
      along[j] = j - j0_of[j];
      fraction[j] = static_cast<float>(along[j]) * inverse_step;
    }
    // The quad's rows i0 and i0 + step interpolated along j, and its edges between them.
    int quad_row = -1;
    auto fill_quad_rows = [&](int i0) {
      const row3 lo = lattice_row(i0), hi = lattice_row(i0 + step);
      for (int c = 0; c < 3; ++c) {
        quad_rows(n, c == 0 ? lo.x : c == 1 ? lo.y : lo.z, c == 0 ? hi.x : c == 1 ? hi.y : hi.z, j0_of, j1_of,
                  fraction, at(static_cast<work>(low_x + c)), at(static_cast<work>(high_x + c)),
                  at(static_cast<work>(left_x + c)), at(static_cast<work>(right_x + c)));
      }
    };
    float worst[patch_blocks] = {};  // squared
    // A block row's worst per block from the columns' running maxima.
    auto close_block_row = [&](int block_row) {
      for (int b = 0; b < patch_block_side; ++b) {
        const float* c = column_worst + b * cells;
        float& w = worst[block_row + patch_block_side * b];
        w = std::max(w, *std::max_element(c, c + cells + 1));
      }
    };
    for (int i = 0; i <= n; ++i) {
      const int i0 = std::min(i >> l << l, n - step), di = i - i0;
      if (i0 != quad_row) fill_quad_rows(quad_row = i0);
      const float fi = static_cast<float>(di) * inverse_step;
      // The first triangle (q00, q01, q10) holds the vertices with dj + di <= step.
      const std::int32_t split = step - di;
      const row3 here = lattice_row(i);
      float* const distance = at(row_distance);
      lattice_rows rows{{here.x, here.y, here.z}, {}, {}, {}, {}};
      for (int c = 0; c < 3; ++c) {
        rows.low[c] = at(static_cast<work>(low_x + c));
        rows.left[c] = at(static_cast<work>(left_x + c));
        rows.high[c] = at(static_cast<work>(high_x + c));
        rows.right[c] = at(static_cast<work>(right_x + c));
      }
      squared_offsets(n, rows, along, split, fi, distance);
      // A row between two block rows belongs to both: it closes the one above and opens the next.
      const bool block_edge = i % cells == 0;
      if (!block_edge || i > 0) {
        for (int j = 0; j <= n; ++j) column_worst[j] = std::max(column_worst[j], distance[j]);
      }
      if (block_edge && i > 0) close_block_row(i / cells - 1);
      if (block_edge) std::copy(distance, distance + row, column_worst);
    }
    // Never below the finer level's, so that the levels within a bound are the finest ones.
    for (int q = 0; q < patch_blocks; ++q) block_error[q][l] = std::max(std::sqrt(worst[q]), block_error[q][l - 1]);
  }
}
