// Strips laid on the terrain (roads, runways, patches, tracks) and rows of array elements along a
// path. All of them walk the same path from the node's position: a point, a turn, a step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/visual.h"
#include "world/scene_proxie.h"

namespace {

bool all_finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

bool finite_position(const frame& node) {
  const vec3 p = node.get_position();
  return all_finite({p.x, p.y, p.z});
}

// Visits n points of the path: heading a at each point; after it the heading turns by turn / n
// and the walk steps on, and once more before the last point, which so stands at the full turn.
template <class visit_point>
void walk_path(int n, float step, float heading, float turn, visit_point&& visit) {
  const float dt = turn / static_cast<float>(n);
  float a = heading, cx = 0, cz = 0;
  for (int i = 0; i < n; ++i) {
    visit(i, cx, cz, a);
    a += dt;
    cx += step * std::cos(a);
    cz += step * std::sin(a);
    if (i == n - 2) a += dt;
  }
}

// A count computed in double: -1 when it is not finite or lies outside 0 .. `limit`.
int bounded_count(double value, int limit) {
  if (!std::isfinite(value) || value < 0.0 || value > static_cast<double>(limit)) return -1;
  return static_cast<int>(std::floor(value));
}

// Shared checks and centring of both array layouts.
bool lay_array(scene& s, frame* array, float heading, float spacing, float base_height, float length, float turn,
               bool edges, scene::array_path& path) {
  path = {};
  const char* label = array ? array->name.c_str() : "(no node)";
  const bool numbers_ok = all_finite({heading, spacing, base_height, length, turn}) && spacing != 0.0f &&
                          length >= 0.0f && array && finite_position(*array);
  const double steps = numbers_ok ? (edges ? 1.0 : 0.5) * static_cast<double>(length) / spacing : 0.0;
  const int rows = edges ? 3 : 1;
  const int n = bounded_count(steps, scene::max_array_elements / rows);
  if (!numbers_ok || n < 2) {
    g_app.log_message("Cannot lay the array %.120s along its path: spacing %g, length %g, turn %g, heading %g", label,
                      static_cast<double>(spacing), static_cast<double>(length), static_cast<double>(turn),
                      static_cast<double>(heading));
    return false;
  }
  const bool centre_row = edges && spacing > 20.0f;
  try {
    path.positions.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(rows));
  } catch (const std::bad_alloc&) {
    return false;
  }
  path.heading = heading;
  path.spacing = spacing;
  path.length = length;

  const vec3 origin = array->get_position();
  const float step = length / static_cast<float>(n - 1);
  auto add = [&](float x, float z) {
    float h = 0;
    s.terrain.height_at(origin.x + x, origin.z + z, &h);
    path.positions.push_back(vec3{x, base_height - origin.y + h, z});
  };
  walk_path(n, step, heading, turn, [&](int, float cx, float cz, float a) {
    if (!edges) {
      add(cx, cz);
      return;
    }
    for (int j = -1; j <= 1; ++j) {
      if (j == 0 && !centre_row) continue;
      const float ox = -0.5f * spacing * std::sin(a) * static_cast<float>(j);
      const float oz = 0.5f * spacing * std::cos(a) * static_cast<float>(j);
      add(cx + ox, cz + oz);
    }
  });

  // While the design tools are open the node stays where the designer put it.
  if (g_scene_proxie.design_tool == 0) {
    vec3 mean{0, 0, 0};
    for (const vec3& p : path.positions) mean = mean + p;
    mean = mean * (1.0f / static_cast<float>(path.positions.size()));
    for (vec3& p : path.positions) p = p - mean;
    array->move_by(mean.x, mean.y, mean.z);
  }
  return true;
}

// What a strip is built from: its grid and the numbers the visual keeps.
struct strip_grid {
  int columns = 0, rows = 0;
  float k = 1;  // texture repeats along the strip
  float heading = 0, width = 0, length = 0, turn = 0, depth = 0;
  bool road = false, track = false;
};

// The strip's grid of columns x rows points, each from `fill`(column, cx, cz, a, t) with t from
// -0.5 to 0.5 across; then the triangle list, the texture and the centre line. A vertex buffer
// that can't be made ends the build before the texture and the point list.
template <class fill_point>
bool build_strip(visual& v, const char* name, const strip_grid& g, fill_point&& fill) {
  std::vector<vec3> grid;
  std::vector<visual::vertex> vertices;
  const auto cells = static_cast<std::size_t>(g.columns - 1) * static_cast<std::size_t>(g.rows - 1);
  try {
    grid.resize(static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows));
    vertices.resize(cells * 6);
  } catch (const std::bad_alloc&) {
    return false;
  }
  v.width = g.width;
  v.heading = g.heading;
  v.turn = g.turn;
  v.length = g.length;
  if (g.track) v.depth = g.depth;
  v.is_road = g.road;
  v.is_track = g.track;
  const float step = g.length / static_cast<float>(g.rows - 1);
  walk_path(g.rows, step, g.heading, g.turn, [&](int i, float cx, float cz, float a) {
    for (int j = 0; j < g.columns; ++j) {
      const float t = static_cast<float>(j) / static_cast<float>(g.columns - 1) - 0.5f;
      grid[static_cast<std::size_t>(i) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(j)] =
          fill(j, cx, cz, a, t);
    }
  });

  std::size_t out = 0;
  auto put = [&](int r, int c) {
    visual::vertex& x = vertices[out++];
    x.position = grid[static_cast<std::size_t>(r) * static_cast<std::size_t>(g.columns) + static_cast<std::size_t>(c)];
    x.normal = vec3{0, 1, 0};
    x.u = g.k * static_cast<float>(r) / static_cast<float>(g.rows - 1);
    x.v = static_cast<float>(c) / static_cast<float>(g.columns - 1);
  };
  for (int i = 0; i + 1 < g.rows; ++i) {
    for (int j = 0; j + 1 < g.columns; ++j) {
      put(i, j);
      put(i + 1, j);
      put(i + 1, j + 1);
      put(i + 1, j + 1);
      put(i, j + 1);
      put(i, j);
    }
  }
  if (!v.create_vertex_buffer(4, static_cast<int>(vertices.size()), vertices.data())) {
    g_app.log_message("Cannot make the vertex buffer of the strip %.120s", name);
    return false;
  }
  v.set_texture(name, 0);
  // The centre column: the road following of land vehicles reads it.
  if (g.road || g.track) v.set_point_list(g.rows * g.columns, g.columns, g.columns / 2, grid.data());
  return true;
}

// The grid size of a strip: false (logged) for numbers it can't be built from.
bool strip_size(const char* kind, const visual* v, const char* name, std::initializer_list<float> numbers,
                float width, float length, double columns, double rows, strip_grid& g) {
  const bool ok = v && name && all_finite(numbers) && width != 0.0f && length >= 0.0f && finite_position(*v);
  g.columns = ok ? bounded_count(columns, scene::max_strip_vertices) : -1;
  g.rows = ok ? bounded_count(rows, scene::max_strip_vertices) : -1;
  const bool size_ok = g.columns >= 2 && g.rows >= 2 &&
                       static_cast<double>(g.columns - 1) * static_cast<double>(g.rows - 1) * 6.0 <=
                           static_cast<double>(scene::max_strip_vertices);
  if (!ok || !size_ok) {
    g_app.log_message("Cannot build the %s %.120s: width %g, length %g", kind, name ? name : "(no name)",
                      static_cast<double>(width), static_cast<double>(length));
    return false;
  }
  return true;
}

}  // namespace

bool scene::lay_array_along_line(frame* array, float heading, float spacing, float base_height, float length,
                                 float turn, array_path& path) {
  return lay_array(*this, array, heading, spacing, base_height, length, turn, false, path);
}

bool scene::lay_array_along_edges(frame* array, float heading, float spacing, float base_height, float length,
                                  float turn, array_path& path) {
  return lay_array(*this, array, heading, spacing, base_height, length, turn, true, path);
}

bool scene::build_surface_strip(visual* strip, const char* name, float heading, float width, float length,
                                float turn) {
  const bool road = name && std::strstr(name, "road");
  strip_grid g;
  double columns = 3, rows = std::max(3.0, static_cast<double>(length) / 10.0);
  if (!road && strip) {
    const float cell = terrain.cell_size;
    // Runways and patches take their size from the node's scale: about two points per cell.
    const float sx = ::length(vec3{strip->local.m[0][0], strip->local.m[0][1], strip->local.m[0][2]});
    const float sz = ::length(vec3{strip->local.m[2][0], strip->local.m[2][1], strip->local.m[2][2]});
    columns = std::max(2.0, 2.0 * width * sz / cell + 2.0);
    rows = std::max(2.0, 2.0 * length * sx / cell + 2.0);
  }
  if (!strip_size(road ? "road" : "strip", strip, name, {heading, width, length, turn}, width, length, columns,
                  rows, g))
    return false;
  g.k = road ? 0.5f * length / width : 1.0f;
  g.heading = heading;
  g.width = width;
  g.length = length;
  g.turn = turn;
  g.road = road;

  const vec3 o = strip->get_position();
  return build_strip(*strip, name, g, [&](int, float cx, float cz, float a, float t) {
    const float ox = width * std::sin(a) * t, oz = width * std::cos(a) * t;
    float h = 0;
    terrain.height_at(o.x + cx + ox, o.z + cz - oz, &h);
    return vec3{cx + ox, h - o.y, cz - oz};
  });
}

bool scene::build_track_strip(visual* strip, const char* name, float heading, float width, float length, float turn,
                              float depth) {
  strip_grid g;
  if (!strip_size("track", strip, name, {heading, width, length, turn, depth}, width, length, 5.0,
                  std::max(3.0, static_cast<double>(length) / 10.0), g))
    return false;
  g.k = 0.5f * length / width;
  g.heading = heading;
  g.width = width;
  g.length = length;
  g.turn = turn;
  g.depth = depth;
  g.track = true;

  const vec3 o = strip->get_position();
  float centre = 0;
  // Columns are filled in order, so the centre height is taken once per section at column 0.
  return build_strip(*strip, name, g, [&](int j, float cx, float cz, float a, float t) {
    if (j == 0) terrain.height_at(o.x + cx, o.z + cz, &centre);
    const float ox = width * std::sin(a) * t, oz = width * std::cos(a) * t;
    float y = centre + depth;
    if (j == 0 || j == 4) {
      float edge = 0;
      terrain.height_at(o.x + cx + ox, o.z + cz - oz, &edge);
      y = std::min(centre, edge);
    }
    return vec3{cx + ox, y - o.y, cz - oz};
  });
}
