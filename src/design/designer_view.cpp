// The editors' vertex window: a fixed 400 x 400 mesh over a square part of the designer's grid,
// its fill, the store of its edits back into the grid and the texture map, the pick and the
// brushes, and the camera and the two draws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/d3d_app.h"
#include "design/designer_state.h"
#include "platform/clock.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "world/scene_proxie.h"

namespace {

// Shows a square part of the elevation grid as a movable mesh and carries edits back. A fill
// copies heights and texture indices from the grid into d.vertices, the brushes change those
// vertices, and a store writes them back to the grid cells they came from. Fill, store, pick and
// camera share cell_step, vertical_scale and the window origin, so edits must be stored before a
// new fill replaces them. Changed rows are only marked; they reach the vertex buffer just before a
// draw. Picking uses the matrices of the last camera placement.
constexpr std::uint32_t outside_colour = 0x804080ff;
constexpr std::uint32_t vertex_format = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::diffuse | gfx::fvf::tex2;
constexpr int fill_interval_ms = 200;

// Metres of a vertex height: y / vertical_scale, whole when within rounding of a whole number
// (a height filled and stored unedited comes back as it was), else truncated.
float vertex_metres(float y, float vertical_scale) {
  // With 30 metre cells, 7 metres is stored as 0.2333 and may divide back to 6.9999998, which
  // truncation alone would turn into 6. An edited 12.6 becomes 12 and -12.6 becomes -12.
  const double v = static_cast<double>(y) / static_cast<double>(vertical_scale);
  const double r = std::round(v);
  return static_cast<float>(std::abs(v - r) < 0.01 ? r : std::trunc(v));
}

// The grid cell at which the window's vertex rows and columns start.
void window_origin(const designer_state& d, long long& row, long long& column) {
  auto start = [](float v) { return std::isfinite(v) ? static_cast<long long>(std::ceil(std::clamp(v, -1e9f, 1e9f))) : 0; };
  row = start(d.window_z);
  column = start(d.window_x);
}

// Widens the single pending range to include these rows, after clipping them to the window.
// Marking 10..12 and then 50..52 leaves 10..52, so rows between two edits are uploaded as well.
void mark_rows(designer_state& d, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, d.vertex_rows - 1);
  if (first > last) return;
  if (d.upload_first_row > d.upload_last_row) {
    d.upload_first_row = first;
    d.upload_last_row = last;
    return;
  }
  d.upload_first_row = std::min(d.upload_first_row, first);
  d.upload_last_row = std::max(d.upload_last_row, last);
}

// Row i, column j of the row-major mesh. Nothing is checked here, so callers must keep both within
// the window.
window_vertex& vertex(designer_state& d, int i, int j) {
  return d.vertices[static_cast<std::size_t>(i) * static_cast<std::size_t>(d.vertex_columns) +
                    static_cast<std::size_t>(j)];
}

// The normal of vertex (i, j) from its east and north neighbours (the last row and column keep
// theirs).
void set_normal(designer_state& d, int i, int j) {
  if (i < 0 || j < 0 || i >= d.vertex_rows - 1 || j >= d.vertex_columns - 1) return;
  window_vertex& v = vertex(d, i, j);
  const float dx = vertex(d, i, j + 1).y - v.y, dz = vertex(d, i + 1, j).y - v.y;
  const float n = std::sqrt(dx * dx + dz * dz + 1);
  v.nx = dx / n;
  v.ny = 1 / n;
  v.nz = dz / n;
}

// Holds an index to the table's entries; an empty table gives 0.
float clamp_index(const designer_state& d, float t) {
  return std::clamp(t, 0.0f, static_cast<float>(std::max(d.num_textures - 1, 0)));
}

// The square of vertices a brush of size b reaches around (row, column), without the window's
// outermost rows and columns.
template <class Visit>
void brush_square(designer_state& d, int row, int column, int b, Visit visit) {
  // Scales the distance so that it is 0 at the centre, about 0.71 at the middle of a side and
  // about 1 at the corners, since a corner lies b times the square root of 2 away. Brushes use 1
  // minus this as their weight, so they fade out towards the corners.
  const float k = 0.7071f / static_cast<float>(b);
  // Leaving out the outermost vertices lets a visitor read all four neighbours without a bounds
  // check.
  for (int i = std::max(row - b, 1); i <= std::min(row + b, d.vertex_rows - 2); ++i)
    for (int j = std::max(column - b, 1); j <= std::min(column + b, d.vertex_columns - 2); ++j) {
      const float di = static_cast<float>(i - row), dj = static_cast<float>(j - column);
      visit(i, j, k * std::sqrt(di * di + dj * dj));
    }
}

}  // namespace

std::uint32_t designer_height_colour(const designer_state& d, int h) {
  if (h > 0) {
    // Positive heights start at entry 1. With height_max 255, a height of 100 gives 25600 / 255 +
    // 1 = 101, and the top height runs past the end and is clamped to 255. The inner max keeps the
    // divisor from being 0.
    const int i = h * 256 / std::max(d.height_max, 1) + 1;
    return d.land_ramp[std::clamp(i, 0, 255)];
  }
  // Both numbers are zero or negative, so the quotient is not: with height_min -255, a height of
  // -128 gives entry 128 and sea level gives entry 0.
  const int i = h * 256 / std::min(d.height_min, -1);
  return d.water_ramp[std::clamp(i, 0, 255)];
}

// Builds the mesh in memory first and the device buffers after it. Without a device it returns
// false but leaves the vertices in place, so filling, picking and brushing still have something to
// work on.
bool designer_create_window_buffers(designer_state& d) {
  designer_release_elevations(d);
  const int vc = d.vertex_columns, vr = d.vertex_rows;
  d.vertices.assign(static_cast<std::size_t>(vc) * static_cast<std::size_t>(vr), window_vertex{});
  for (int i = 0; i < vr; ++i)
    for (int j = 0; j < vc; ++j) {
      const auto x = static_cast<float>(j), z = static_cast<float>(i);
      // x, z and the texture coordinates are set here and stay fixed; fills and brushes change
      // only height, normal, colour and texture. Moving the window therefore moves the data
      // through the mesh, not the mesh itself.
      vertex(d, i, j) = window_vertex{x, 0, z, 0, 1, 0, 0xff808080, x, z, 0, 0};
    }
  d.vertex_count = vc * vr;
  // Two triangles for each square between vertices: 6 x 399 x 399 = 955206 indices for a 400 x 400
  // window.
  d.index_count = 6 * (vc - 1) * (vr - 1);
  // A new vertex buffer holds none of the mesh, so every row is marked for the upload below.
  mark_rows(d, 0, vr - 1);
  if (!g_app.device) return false;
  const auto vb_bytes = static_cast<std::uint32_t>(d.vertices.size() * sizeof(window_vertex));
  gfx::result r = g_app.device->create_vertex_buffer(vb_bytes, 0, vertex_format, gfx::pool::managed, d.vertex_buffer);
  if (!g_app.check_result(static_cast<std::int32_t>(r), "scenery designer", __LINE__) || !d.vertex_buffer) {
    d.vertex_buffer.reset();
    return false;
  }
  const auto ib_bytes = static_cast<std::uint32_t>(static_cast<std::size_t>(vc) * vr * 6 * 4);
  // The 160000 vertices of a 400 x 400 window are beyond the reach of 16-bit indices.
  r = g_app.device->create_index_buffer(ib_bytes, 0, gfx::format::index32, gfx::pool::managed, d.index_buffer);
  if (!g_app.check_result(static_cast<std::int32_t>(r), "scenery designer", __LINE__) || !d.index_buffer) {
    d.index_buffer.reset();
    return false;
  }
  void* data = nullptr;
  if (d.index_buffer->lock(0, 0, data) == gfx::ok && data) {
    auto* out = static_cast<std::uint32_t*>(data);
    for (int k = 0; k < vr - 1; ++k)
      for (int l = 0; l < vc - 1; ++l) {
        // Both triangles share the diagonal from a to a + w + 1. With 400 columns the first square
        // gives 0, 401, 400 and 0, 1, 401.
        const auto a = static_cast<std::uint32_t>(k * vc + l), w = static_cast<std::uint32_t>(vc);
        *out++ = a;
        *out++ = a + w + 1;
        *out++ = a + w;
        *out++ = a;
        *out++ = a + 1;
        *out++ = a + w + 1;
      }
    d.index_buffer->unlock();
  }
  designer_upload_window(d);
  return true;
}

// Copies every step-th grid cell into the vertices, replacing any edits not yet stored. An
// unforced call is skipped while the step is unchanged and the last fill is under 200 ms old.
void designer_fill_window(designer_state& d, float view_x, float view_z, int step, float pitch, float heading,
                          bool force) {
  const int s = std::clamp(step, 1, 16);
  const float cp = std::cos(pitch);
  // The window is pushed ahead of the viewer. At heading 0 and pitch -0.5, with 400 vertices and
  // step 1, it starts 200 cells west of the view point but only about 24 south of it, leaving most
  // of the rows in front.
  d.window_x0 = view_x - 0.5f * static_cast<float>(d.vertex_columns) * (1 + cp * std::sin(heading)) * s;
  d.window_z0 = view_z - 0.5f * static_cast<float>(d.vertex_rows) * (1 - cp * std::cos(heading)) * s;
  const std::int32_t now = designer_tick_ms ? designer_tick_ms() : 0;
  // window_x0 and window_z0 are already updated at this point, so the camera follows the view
  // smoothly even when the fill is skipped. A changed step is never held back, because the camera
  // and the store rely on cell_step matching the vertices.
  if (!force && s == d.cell_step && platform::ticks_between(now, d.next_fill_ms) > 0) return;
  if (d.vertices.empty()) return;
  d.cell_step = s;
  // Records where the vertices really start, as against window_x0 and window_z0, which go on
  // following the view until the next fill.
  d.window_x = d.window_x0;
  d.window_z = d.window_z0;
  if (d.rows > 0) d.cell_size = (d.upper_map_y - d.lower_map_y) * 111120 / static_cast<float>(d.rows);
  // One vertex unit is the ground distance between neighbouring vertices, so heights keep their
  // true proportion: at step 2 with 30 metre cells, 60 metres is 1 unit.
  d.vertical_scale = 1 / (static_cast<float>(s) * d.cell_size);
  d.window_top = 0;
  long long row0 = 0, col0 = 0;
  window_origin(d, row0, col0);
  const bool grid = d.has_grid();
  const auto cols = static_cast<long long>(d.columns);
  for (int i = 0; i < d.vertex_rows; ++i) {
    const long long r = row0 + static_cast<long long>(s) * i;
    for (int j = 0; j < d.vertex_columns; ++j) {
      const long long c = col0 + static_cast<long long>(s) * j;
      window_vertex& v = vertex(d, i, j);
      // Vertices beyond the grid are drawn flat in their own colour; the store passes over them,
      // so brushing there has no lasting effect.
      if (!grid || r < 0 || c < 0 || r >= d.rows || c >= d.columns) {
        v.y = 0;
        v.colour = outside_colour;
        v.texture = 0;
        continue;
      }
      const std::size_t cell = static_cast<std::size_t>(r * cols + c);
      const int stored = d.elevations[cell];
      // A missing height is shown as 0; the store recognises it again by the same test.
      const int h = stored < -9998 ? 0 : stored;
      v.y = d.vertical_scale * static_cast<float>(h);
      if (d.texture_map) v.texture = clamp_index(d, d.texture_map[cell]);
      // The highest vertex of the window, never below 0; the camera is raised by this amount.
      d.window_top = std::max(d.window_top, v.y);
      v.colour = designer_height_colour(d, h);
    }
  }
  // A normal reads the next row and column, so this pass has to wait until every height is set.
  for (int i = 0; i + 1 < d.vertex_rows; ++i)
    for (int j = 0; j + 1 < d.vertex_columns; ++j) set_normal(d, i, j);
  d.next_fill_ms = platform::tick_after(now, fill_interval_ms);
  mark_rows(d, 0, d.vertex_rows - 1);
}

// Rounds the zoom up to a whole step, so a zoom of 1.2 samples every second cell; the range is 1
// to 16.
void designer_fill_view(designer_state& d, bool force) {
  designer_fill_window(d, d.view_x, d.view_z, static_cast<int>(std::ceil(std::clamp(d.view_zoom, 1.0f, 16.0f))),
                       d.view_pitch, d.view_heading, force);
}

namespace {

// The store of the window's values into a grid of cells: at step 1 every vertex inside the grid
// sets its cell; at larger steps each block of cells between four vertices takes the bilinear
// blend of its corners' changes. Blocks at the grid's edges are clipped to it.
template <class Value, class Read, class Write>
void store_window(designer_state& d, Value value_of, Read read, Write write) {
  // The callbacks keep this independent of what is stored: value_of reads a vertex, read gives a
  // cell's present value, and write takes either a value to set (add false) or a change to apply
  // (add true).
  if (!d.has_grid() || d.vertices.empty()) return;
  const int s = d.cell_step;
  long long row0 = 0, col0 = 0;
  window_origin(d, row0, col0);
  const long long rows = d.rows, cols = d.columns;
  auto inside = [&](long long r, long long c) { return r >= 0 && c >= 0 && r < rows && c < cols; };
  // Each vertex stands for exactly one cell here, so its value replaces the cell's outright.
  if (s <= 1) {
    for (int i = 0; i < d.vertex_rows; ++i)
      for (int j = 0; j < d.vertex_columns; ++j)
        if (inside(row0 + i, col0 + j))
          write(static_cast<std::size_t>((row0 + i) * cols + col0 + j), value_of(vertex(d, i, j)), false);
    return;
  }
  for (int i = 0; i + 1 < d.vertex_rows; ++i) {
    const long long R = row0 + static_cast<long long>(s) * i;
    // A block that starts outside the grid may still reach into it, so only blocks lying wholly
    // outside are skipped.
    if (R + s <= 0 || R >= rows) continue;
    for (int j = 0; j + 1 < d.vertex_columns; ++j) {
      const long long C = col0 + static_cast<long long>(s) * j;
      if (C + s <= 0 || C >= cols) continue;
      // A corner outside the grid brings no change.
      float change[2][2] = {};
      bool any = false;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          const long long r = R + s * a, c = C + s * b;
          if (!inside(r, c)) continue;
          // Works with differences rather than values, so detail in the cells between vertices
          // survives an edit. A corner cell is written only by the block that starts at it, and
          // blocks run in ascending order, so all four corners are still unwritten when they are
          // compared here.
          change[a][b] = std::trunc(value_of(vertex(d, i + a, j + b)) - read(static_cast<std::size_t>(r * cols + c)));
          any = any || change[a][b] != 0;
        }
      // Blocks with unchanged corners are left alone; storing an unedited window does not smooth
      // the grid.
      if (!any) continue;
      for (int k = 0; k < s; ++k) {
        const long long r = R + k;
        if (r < 0 || r >= rows) continue;
        const float fz = static_cast<float>(k) / static_cast<float>(s);
        for (int l = 0; l < s; ++l) {
          const long long c = C + l;
          if (c < 0 || c >= cols) continue;
          const float fx = static_cast<float>(l) / static_cast<float>(s);
          const float top = change[0][0] + (change[0][1] - change[0][0]) * fx;
          const float bottom = change[1][0] + (change[1][1] - change[1][0]) * fx;
          // At step 4, with a change of 8 at the first corner and 0 at the others, the block's
          // first row gains 8, 6, 4 and 2. The far corners belong to the following blocks, so no
          // cell is changed twice.
          const float delta = std::trunc(top + (bottom - top) * fz);
          if (delta != 0) write(static_cast<std::size_t>(r * cols + c), delta, true);
        }
      }
    }
  }
}

}  // namespace

// Converts vertex heights back to metres with the scale of the last fill, so it must run before
// cell_size or the step changes that scale.
void designer_store_window_heights(designer_state& d) {
  const float vs = d.vertical_scale;
  auto base = [&d](std::size_t cell) {
    const std::int16_t e = d.elevations[cell];
    return e < -9998 ? 0.0f : static_cast<float>(e);
  };
  store_window(
      d, [vs](const window_vertex& v) { return vertex_metres(v.y, vs); }, base,
      [&d, &base](std::size_t cell, float value, bool add) {
        std::int16_t& e = d.elevations[cell];
        // A missing cell counts as 0 here, as it was shown, so an edit that raises it by 5 stores
        // 5 and not -9994.
        const float target = add ? base(cell) + value : value;
        // A missing height, shown as 0 and left at 0, stays missing.
        if (e < -9998 && target == 0) return;
        e = designer_height(target);
      });
}

// Stores whole indices: a vertex brushed to 1.75 writes 1. Without a map it does nothing.
void designer_store_window_textures(designer_state& d) {
  if (!d.texture_map) return;
  const float top = static_cast<float>(std::max(d.num_textures - 1, 0));
  auto read = [&d](std::size_t cell) { return static_cast<float>(d.texture_map[cell]); };
  store_window(
      d, [](const window_vertex& v) { return std::trunc(v.texture); }, read,
      [&d, &read, top](std::size_t cell, float value, bool add) {
        // The clamp comes before the conversion, because a negative value cannot be converted to
        // an unsigned byte.
        d.texture_map[cell] = static_cast<std::uint8_t>(std::clamp(add ? read(cell) + value : value, 0.0f, top));
      });
}

// Finds the vertex under the mouse in two stages: the ray's crossing with the plane y = 0 gives a
// rough place, and a search around it allows for the height of the terrain. The camera must have
// been placed for the picture the user is pointing at. On failure row, column and the picked
// values are all 0, so callers must test the result.
bool designer_pick_vertex(designer_state& d, float mouse_x, float mouse_y, int& row, int& column) {
  row = column = 0;
  d.picked_height = 0;
  d.picked_texture = 0;
  int width = 0, height = 0;
  g_scene_proxie.back_buffer_pixels(width, height);
  const float p11 = d.projection_matrix.m[0][0], p22 = d.projection_matrix.m[1][1];
  mat4 inv;
  if (d.vertices.empty() || width <= 0 || height <= 0 || p11 == 0 || p22 == 0 || !inverse(d.world_matrix, inv))
    return false;
  // Undoes the projection for a pixel: the centre of the screen gives (0, 0, 1). Since view_matrix
  // is the identity, inverting world_matrix alone takes the ray into mesh units.
  const vec3 view_dir{(2 * mouse_x / static_cast<float>(width) - 1) / p11,
                      -(2 * mouse_y / static_cast<float>(height) - 1) / p22, 1};
  const vec3 o = transform_coord(vec3{0, 0, 0}, inv);
  const vec3 dir = transform_normal(view_dir, inv);
  // A ray level with the ground never meets it.
  if (!(std::abs(dir.y) > 1e-6f)) return false;
  const float t0 = -o.y / dir.y;
  if (!(t0 > 0)) return false;  // the ground lies behind the ray
  const float X = o.x + t0 * dir.x, Z = o.z + t0 * dir.z;
  if (!(X > 0 && X < static_cast<float>(d.vertex_columns) && Z > 0 && Z < static_cast<float>(d.vertex_rows)))
    return false;
  // Terrain above the plane moves the visible point away from the rough one, and more so for high
  // ground and flat rays. With height_max 255, step 1 and dir.y -0.5 the reach is 16.32, so 16
  // vertices.
  const float reach = 0.032f * static_cast<float>(d.height_max) / std::abs(static_cast<float>(d.cell_step) * dir.y);
  // The limit is applied while the value is still a float, since a nearly level ray could give a
  // number too large for an int.
  const int r = static_cast<int>(std::min(reach, static_cast<float>(std::max(d.vertex_rows, d.vertex_columns))));
  const int zi = static_cast<int>(Z), xi = static_cast<int>(X);
  float best = 1e30f;
  int best_i = -1, best_j = -1;
  for (int i = std::max(zi - r, 0); i <= std::min(zi + r - 1, d.vertex_rows - 1); ++i)
    for (int j = std::max(xi - r, 0); j <= std::min(xi + r - 1, d.vertex_columns - 1); ++j) {
      const window_vertex& v = vertex(d, i, j);
      // Follows the ray to the level of this vertex's own height and measures how far it then is
      // from the vertex sideways. The smallest such distance marks the vertex under the mouse.
      const float t = (v.y - o.y) / dir.y;
      const float px = o.x + t * dir.x - static_cast<float>(j), pz = o.z + t * dir.z - static_cast<float>(i);
      const float dist = px * px + pz * pz;
      if (dist < best) {
        best = dist;
        best_i = i;
        best_j = j;
        // Converted back to metres, unlike v.y, which is in vertex units.
        d.picked_height = v.y / d.vertical_scale;
        d.picked_texture = v.texture;
      }
    }
  // The distance is squared, so the vertex must lie within about 1.41 vertex spacings of the ray.
  if (best_i >= 0 && best < 2) {
    row = best_i;
    column = best_j;
    return true;
  }
  d.picked_height = 0;
  d.picked_texture = 0;
  return false;
}

// Changes the window only; designer_store_window_heights brings the result into the grid. The
// amount is added to vertex heights directly, so it must be in vertex units, that is metres times
// vertical_scale.
void designer_brush_elevation(designer_state& d, float mouse_x, float mouse_y, int tool, int size, float amount) {
  int row = 0, column = 0;
  if (!designer_pick_vertex(d, mouse_x, mouse_y, row, column)) return;
  const int b = std::clamp(size, 1, 8);
  const float vs = d.vertical_scale;
  // Keeps each height within what the grid's 16-bit cells can hold once it is turned back into
  // metres.
  const float low = -32768 * vs, high = 32767 * vs;
  brush_square(d, row, column, b, [&](int i, int j, float kd) {
    window_vertex& v = vertex(d, i, j);
    const float w = 1 - kd;
    float y = v.y;
    switch (tool) {
      case 1: y += w * amount; break;
      case 2: y -= w * amount; break;
      // Blends towards the amount: the centre takes it fully, a corner hardly changes.
      case 3: y = kd * y + w * amount; break;
      case 4:
        // Blends towards the mean of the four neighbours. Vertices are changed in place, so those
        // visited earlier already count with their new heights.
        y = kd * y + w * 0.25f * (vertex(d, i, j - 1).y + vertex(d, i, j + 1).y + vertex(d, i - 1, j).y +
                                  vertex(d, i + 1, j).y);
        break;
      default: return;
    }
    v.y = std::clamp(y, low, high);
  });
  brush_square(d, row, column, b, [&](int i, int j, float) {
    window_vertex& v = vertex(d, i, j);
    // Coloured from the same whole metres the store would write, so the colour matches that of a
    // later fill.
    v.colour = designer_height_colour(d, static_cast<int>(vertex_metres(v.y, vs)));
  });
  // Starts one row and column early, because the vertices to the south and west take their normals
  // from brushed neighbours. The upload range below includes that extra row for the same reason.
  for (int i = row - b - 1; i <= row + b; ++i)
    for (int j = column - b - 1; j <= column + b; ++j) set_normal(d, i, j);
  mark_rows(d, row - b - 1, row + b);
}

// Works on fractional indices, so repeated strokes of a small amount add up until the next whole
// index is reached. Heights and normals do not change, so only the brushed rows are marked.
void designer_brush_texture(designer_state& d, float mouse_x, float mouse_y, int tool, int size, float amount) {
  int row = 0, column = 0;
  if (!designer_pick_vertex(d, mouse_x, mouse_y, row, column)) return;
  const int b = std::clamp(size, 1, 8);
  brush_square(d, row, column, b, [&](int i, int j, float kd) {
    window_vertex& v = vertex(d, i, j);
    const float w = 1 - kd;
    float t = v.texture;
    switch (tool) {
      case 1: t += w * amount; break;
      case 2: t -= w * amount; break;
      // Sets the whole square to one texture, without the fade of the other tools.
      case 3: t = amount; break;
      case 4:
        t = kd * t + w * 0.25f * (vertex(d, i, j - 1).texture + vertex(d, i, j + 1).texture +
                                  vertex(d, i - 1, j).texture + vertex(d, i + 1, j).texture);
        break;
      default: return;
    }
    // Clamped on every stroke, so the index cannot run past the table and then need as many
    // strokes to come back.
    v.texture = clamp_index(d, t);
  });
  mark_rows(d, row - b, row + b);
}

// Copies the one pending range of rows, using the same byte offset in the vertices and in the
// buffer.
void designer_upload_window(designer_state& d) {
  if (!d.vertex_buffer || d.vertices.empty() || d.upload_first_row > d.upload_last_row) return;
  const std::size_t row_bytes = static_cast<std::size_t>(d.vertex_columns) * sizeof(window_vertex);
  const auto offset = static_cast<std::uint32_t>(row_bytes * static_cast<std::size_t>(d.upload_first_row));
  const auto size =
      static_cast<std::uint32_t>(row_bytes * static_cast<std::size_t>(d.upload_last_row - d.upload_first_row + 1));
  void* data = nullptr;
  // The range stays pending when the lock fails, so the next draw tries again.
  if (d.vertex_buffer->lock(offset, size, data) != gfx::ok || !data) return;
  std::memcpy(data, reinterpret_cast<const std::uint8_t*>(d.vertices.data()) + offset, size);
  d.vertex_buffer->unlock();
  d.upload_first_row = 0;
  d.upload_last_row = -1;
}

// Puts the whole camera into world_matrix and leaves the view matrix as the identity, which
// designer_pick_vertex relies on. The pitch and heading should be those of the last fill call: the
// offset subtracted here cancels the one built into window_x0 and window_z0 only when they agree.
void designer_place_camera(designer_state& d, float pitch, float heading, float altitude) {
  int width = 0, height = 0;
  g_scene_proxie.back_buffer_pixels(width, height);
  const float aspect = width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  d.projection_matrix = mat4::perspective_fov_lh(1, aspect, 1, 5000);
  d.view_matrix = mat4::identity();
  const float s = static_cast<float>(std::max(d.cell_step, 1));
  const float cp = std::cos(pitch);
  const mat4 t = mat4::translation(
      (d.window_x - d.window_x0) / s - 0.5f * static_cast<float>(d.vertex_columns) * (1 + cp * std::sin(heading)),
      -altitude - d.window_top,
      (d.window_z - d.window_z0) / s - 0.5f * static_cast<float>(d.vertex_rows) * (1 - cp * std::cos(heading)));
  // The translation comes first, so the mesh turns about the eye and not about its own corner.
  d.world_matrix = t * (mat4::rotation_y(heading) * mat4::rotation_x(pitch));
}

namespace {

// Also uploads pending rows, so a brush stroke shows in the very next draw.
bool ready_to_draw(designer_state& d) {
  if (!g_app.device || !d.vertex_buffer || !d.index_buffer || d.index_count <= 0) return false;
  designer_upload_window(d);
  return true;
}

void draw_mesh(designer_state& d) {
  gfx::device& dev = *g_app.device;
  dev.set_fvf(vertex_format);
  dev.set_stream_source(0, d.vertex_buffer, 0, sizeof(window_vertex));
  dev.set_indices(d.index_buffer);
  dev.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, static_cast<std::uint32_t>(d.vertex_count), 0,
                             static_cast<std::uint32_t>(d.index_count / 3));
}

}  // namespace

// Draws with the fixed-function pipeline, lit by the scene's sun and coloured by the vertices. The
// camera is placed before the check for buffers, so the matrices are current even when nothing can
// be drawn.
void designer_render_elevations(designer_state& d, float pitch, float heading, float altitude) {
  designer_place_camera(d, pitch, heading, altitude);
  if (!ready_to_draw(d)) return;
  gfx::device& dev = *g_app.device;
  mat4 world, view, projection;
  // The three transforms are saved because the device shares them with other drawing; they are put
  // back after the mesh.
  dev.get_transform(gfx::ts::world, world);
  dev.get_transform(gfx::ts::view, view);
  dev.get_transform(gfx::ts::projection, projection);
  dev.set_transform(gfx::ts::view, d.view_matrix);
  dev.set_transform(gfx::ts::projection, d.projection_matrix);
  dev.set_transform(gfx::ts::world, d.world_matrix);
  scene_proxie& w = g_scene_proxie;
  gfx::light sun = w.sun_record();
  sun.type = gfx::light_type::directional;
  dev.set_light(0, sun);
  dev.light_enable(0, true);
  dev.set_render_state(gfx::rs::lighting, 1);
  dev.set_render_state(gfx::rs::zenable, 1);
  // Takes the material colours from the vertices, so the height ramps show; the white texture
  // leaves them unchanged.
  dev.set_render_state(gfx::rs::diffuse_material_source, gfx::material_source::color1);
  dev.set_render_state(gfx::rs::ambient_material_source, gfx::material_source::color1);
  dev.set_render_state(gfx::rs::specular_material_source, gfx::material_source::color1);
  dev.set_material(w.white_material);
  dev.set_texture(0, w.global_textures[texture_slot::white]);
  draw_mesh(d);
  dev.set_render_state(gfx::rs::ambient_material_source, gfx::material_source::material);
  dev.set_render_state(gfx::rs::specular_material_source, gfx::material_source::material);
  dev.set_transform(gfx::ts::world, world);
  dev.set_transform(gfx::ts::view, view);
  dev.set_transform(gfx::ts::projection, projection);
  // Lighting and depth testing are switched off afterwards, not restored, so later drawing that
  // needs them must set them itself.
  dev.set_render_state(gfx::rs::lighting, 0);
  dev.set_render_state(gfx::rs::zenable, 0);
}

// Draws the same mesh through the texture effect, which samples the volume. Without the effect the
// camera is still placed, but nothing is drawn.
void designer_render_textures(designer_state& d, float pitch, float heading, float altitude) {
  designer_place_camera(d, pitch, heading, altitude);
  if (!d.texture_effect || !ready_to_draw(d)) return;
  gfx::effect& fx = *d.texture_effect;
  const float s = static_cast<float>(std::max(d.cell_step, 1));
  fx.set_vector("g_LightDir", vec4{-0.35f, 0.35f, -0.35f, 0});
  fx.set_vector("g_LightAmbient", vec4{0.5f, 0.5f, 0.5f, 1});
  fx.set_vector("g_LightDiffuse", vec4{0.75f, 0.75f, 0.75f, 1});
  // The effect receives its matrices as parameters, so the device's own transforms are neither
  // changed nor saved here.
  fx.set_matrix("g_mWorldViewProjection", d.world_matrix * d.view_matrix * d.projection_matrix);
  fx.set_matrix("g_mWorld", d.world_matrix);
  fx.set_vector("g_ViewPosition", vec4{d.window_x / s, d.window_z / s, 0.1f * s, 0});
  fx.set_texture("g_VolumeTexture", d.volume_texture);
  fx.set_technique("RenderGround");
  gfx::device& dev = *g_app.device;
  dev.set_render_state(gfx::rs::zenable, 1);
  unsigned passes = 0;
  fx.begin(passes);
  fx.begin_pass(0);
  draw_mesh(d);
  fx.end_pass();
  fx.end();
  dev.set_render_state(gfx::rs::zenable, 0);
}

// Replaces values that are not finite with the view's defaults, so that they cannot reach the
// window origin or the matrices. The zoom goes back to 1, and the mesh itself changes only at the
// next fill.
void set_scenery_editor_view(designer_state& d, float x, float z, float altitude, float pitch, float heading) {
  auto finite = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
  d.view_x = finite(x, 0);
  d.view_z = finite(z, 0);
  d.view_altitude = finite(altitude, 10);
  d.view_pitch = finite(pitch, -0.5f);
  d.view_heading = finite(heading, 0);
  d.view_zoom = 1;
}
