// The world queries of the context: forwarders to the terrain and the sea, the wind with its
// slope lift and gusts, the wave surge and the dense-detail test.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/d3d_app.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {
// Used for both axes when no projection callback is installed, so that fallback is a flat grid on
// which a degree of longitude has the same length at every latitude.
constexpr float metres_per_degree = 111120;

bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
}  // namespace

void scene_proxie::set_wind(float speed, float beta) {
  if (!std::isfinite(speed)) speed = 0;
  // Any number of turns: the stored directions expect [0, 2 pi).
  beta = wrap_radians(beta);
  wind_speed = speed;
  wind_beta = beta;
  // The angle is measured from +z towards +x: a speed of 10 at a quarter turn gives wind_x 10 and
  // wind_z about 0.
  wind_x = speed * std::sin(beta);
  wind_z = speed * std::cos(beta);
}

void scene_proxie::slope_wind_at(float x, float y, float z, float& lift) const {
  float h;
  vec3 n;
  terrain_height_and_normal(x, z, h, n);
  // The lift is the horizontal wind against the slope. Wind of 10 along +x on ground rising that
  // way, with normal x -0.2, lifts by 2; level ground gives 0.
  lift = -wind_x * n.x - wind_z * n.z;
  // From here h is measured from the absolute zero level, like y + origin_y below. Ground at 100
  // and a point at 200 halve the lift. A point below the ground keeps the full lift, because the
  // divisor is never less than h.
  h += origin_y;
  // Over high ground the lift fades with the height above it.
  if (h > 10.0f) lift = lift * h / std::max(h, y + origin_y);
}

vec3 scene_proxie::wind_at(vec3& out, float x, float y, float z) const {
  if (!finite3(x, y, z)) return out = {wind_x, 0, wind_z};
  float lift;
  slope_wind_at(x, y, z, lift);
  // Written as a negated comparison so that a cell size of zero or NaN also returns here, before
  // the divisions below.
  if (!g_app.use_buffet || y > cloud_base + 1000.0f - origin_y || !(buffet_cell_size > 0))
    return out = {wind_x, lift, wind_z};
  // The absolute value mirrors the pattern about the drift point, so the indices are never
  // negative.
  const float u = std::fabs((x - buffet_drift_x) / buffet_cell_size);
  const float v = std::fabs((z - buffet_drift_z) / buffet_cell_size);
  // The pattern repeats every 100 cells: only the remainder matters, so the index stays in range.
  const float ur = std::fmod(u, static_cast<float>(buffet_cells)), vr = std::fmod(v, static_cast<float>(buffet_cells));
  const int i0 = std::min(static_cast<int>(ur), buffet_cells - 1), j0 = std::min(static_cast<int>(vr), buffet_cells - 1);
  const float fu = u - std::floor(u), fv = v - std::floor(v);
  // The last cell blends into the first, which makes the repeating pattern continuous.
  const int i1 = (i0 + 1) % buffet_cells, j1 = (j0 + 1) % buffet_cells;
  const vec3 &a = buffet_vectors[i0][j0], &b = buffet_vectors[i1][j0], &c = buffet_vectors[i0][j1],
             &d = buffet_vectors[i1][j1];
  // Bilinear blend of the four corners. With fu 0.25 and fv 0.5 the weights of a, b, c and d are
  // 0.375, 0.125, 0.375 and 0.125.
  vec3 g;
  g.x = (1 - fv) * ((1 - fu) * a.x + fu * b.x) + fv * ((1 - fu) * c.x + fu * d.x);
  g.y = (1 - fv) * ((1 - fu) * a.y + fu * b.y) + fv * ((1 - fu) * c.y + fu * d.y);
  g.z = (1 - fv) * ((1 - fu) * a.z + fu * b.z) + fv * ((1 - fu) * c.z + fu * d.z);
  return out = {buffet_scale_x * g.x + wind_x, buffet_scale_y * g.y + lift, buffet_scale_x * g.z + wind_z};
}

// Gives a value only for points under the surface by less than wave_cell_size. It is strongest
// just below the surface: with a cell size of 25, a depth of 9 gives sqrt(16) = 4.
float scene_proxie::wave_surge_at(float x, float y, float z) const {
  if (!waves_on || !finite3(x, y, z)) return 0;
  float h;
  water_height(x, z, h);
  const float depth = h - y;
  if (!(depth > 0 && depth < wave_cell_size)) return 0;
  // Where the surface stands above the resting water level the result is negative; at or below
  // that level it is positive.
  const float sign = water_level - origin_y - h < 0 ? -1.0f : 1.0f;
  return std::sqrt(wave_cell_size - depth) * sign;
}

bool scene_proxie::within_dense_altitude() const {
  if (dense_alt > camera_height_above_surface) return true;
  float ground, water;
  // ground and water are uninitialised until the callback fills them, so they are read only when
  // it returns true.
  if (current_vehicle_surface && current_vehicle_surface(ground, water)) return dense_alt > std::max(ground, water);
  return false;
}

void scene_proxie::height_on_textures(float x, float z, std::uint32_t mask, float& height, float lowering) const {
  // Without the callback the mask and the lowering have no effect and the plain terrain height is
  // returned.
  if (textures_height_query)
    textures_height_query(x, z, mask, &height, lowering);
  else
    terrain_height(x, z, height);
}

void scene_proxie::terrain_normal(float x, float z, vec3& normal) const {
  if (normal_query)
    normal_query(x, z, &normal);
  else
    normal = {0, 1, 0};
}

void scene_proxie::terrain_height_and_normal(float x, float z, float& height, vec3& normal) const {
  if (height_normal_query) {
    height_normal_query(x, z, &height, &normal);
  } else {
    terrain_height(x, z, height);
    // The level normal makes slope_wind_at return no lift when no terrain query is installed.
    normal = {0, 1, 0};
  }
}

bool scene_proxie::texture_near_camera(std::uint32_t mask, float distance) const {
  return texture_near_camera_query ? texture_near_camera_query(mask, distance) : false;
}

void scene_proxie::grid_to_geo(float& east, float& north, float x, float z) const {
  if (grid_to_geo_query) {
    grid_to_geo_query(x, z, &east, &north);
  } else {
    east = x / metres_per_degree;
    north = z / metres_per_degree;
  }
}

void scene_proxie::world_to_geo(float& east, float& north, float x, float z) const {
  // grid_to_geo works on absolute grid coordinates, so the moving origin is added first.
  grid_to_geo(east, north, x + origin_x, z + origin_z);
}

void scene_proxie::geo_to_world(float east, float north, float& x, float& z) const {
  if (geo_to_world_query) {
    geo_to_world_query(east, north, &x, &z);
  } else {
    // The fallback takes the origin off itself. With origin_x 1000, 0.01 degrees east is 1111.2 -
    // 1000 = 111.2. An installed callback has to return coordinates already relative to the
    // origin.
    x = east * metres_per_degree - origin_x;
    z = north * metres_per_degree - origin_z;
  }
}

// Works in two ways. With height given it reads map 0, takes the value passed in as the ground
// level and raises it only if the map is higher, returning true in that case. With a null height
// it reads map 1 and only tells whether the cell is filled.
bool scene_proxie::sample_height_map(float x, float z, float* height, const float* reference) const {
  constexpr int size = height_map_size;
  constexpr float empty_offset = 5000;
  const int m = height ? 0 : 1;
  const float* map = height_map_buffers[m];
  const float cell = height_map_cells[m];
  if (!map || !(cell > 0)) return false;
  // Columns grow eastwards and rows grow southwards, hence the minus in b. With a cell of 2, a
  // point 10 east and 10 north of the centre falls on column 261 and row 251.
  const float a = 256.0f + (x + origin_x - height_map_centre[m][0]) / cell;
  const float b = 256.0f - (z + origin_z - height_map_centre[m][1]) / cell;
  // Strict bounds keep the four corners inside; a point that is not a number fails them too.
  if (!(a > 0 && a < 510 && b > 0 && b < 510)) return false;
  const int col = static_cast<int>(a), row = static_cast<int>(b);
  const int i = row * size + col;
  if (!height) return map[i] != 0;
  const float t = *height;
  // Heights are stored with 5000 added and 0 marks an empty cell: 5020 means 20, and an empty cell
  // becomes -5000.
  float c[4] = {map[i] - empty_offset, map[i + 1] - empty_offset, map[i + size] - empty_offset,
                map[i + size + 1] - empty_offset};
  for (float& h : c) {
    h = std::max(h, t);
    // Has to come after the raise to the ground level, which would otherwise undo it. Surfaces far
    // enough above the reference drop out, so a point under a bridge does not land on its deck.
    if (reference && g_app.pass_under_bridge && h > *reference + bridge_clearance) h = -empty_offset;
  }
  // The cell is split into two triangles along the north-west to south-east diagonal. With corners
  // 0, 10, 4, 10, fa 0.5 and fb 0.25 the height is 0 + 5 + 0 = 5, and c[2] plays no part.
  const float fa = a - static_cast<float>(col), fb = b - static_cast<float>(row);
  // c[0] north-west, c[1] east of it, c[2] south of it, c[3] south-east.
  const float h = fb > fa ? c[0] + (c[3] - c[2]) * fa + (c[2] - c[0]) * fb
                          : c[0] + (c[1] - c[0]) * fa + (c[3] - c[1]) * fb;
  if (!(t < h)) return false;
  *height = h;
  return true;
}

void scene_proxie::shift_height_maps(float dy) {
  if (dy == 0 || !std::isfinite(dy)) return;
  constexpr std::size_t cells = std::size_t{height_map_size} * height_map_size;
  for (int m = 0; m < 2; ++m) {
    float* map = height_map_buffers[m];
    if (!map) continue;
    // Empty cells stay 0. A filled cell is kept at the smallest positive float or above, since a
    // shift down to 0 would turn it into an empty one.
    for (std::size_t i = 0; i < cells; ++i)
      if (map[i] != 0) map[i] = std::max(map[i] + dy, std::numeric_limits<float>::min());
    // The origin the heights now belong to.
    height_map_frame[m].y -= dy;
  }
}

// Both lambdas hold this, so the object must stay at its address while they are installed. The
// switches are read on each call, so changing them needs no new installation.
void scene_proxie::install_height_map_queries() {
  object_height_query = [this](float x, float z, float& ground, const float* reference) {
    if (!dense_altitude_active || !g_app.check_collision) return false;
    return sample_height_map(x, z, &ground, reference);
  };
  object_cover_query = [this](float x, float z) { return sample_height_map(x, z, nullptr, nullptr); };
}

namespace {

// Column and row of a world point on a height map; false outside the strict bounds.
struct map_place {
  float u, v;
  bool inside() const { return u > 0 && u < 510 && v > 0 && v < 510; }
  // Valid only after inside(): truncation equals rounding down for positive values only, and the
  // strict bounds keep the neighbours to the east and south on the map.
  int index() const { return static_cast<int>(v) * scene_proxie::height_map_size + static_cast<int>(u); }
};

// Where a ray from o starts on height map m, in map cells; false when that map cannot answer there.
bool ray_start(const scene_proxie& w, int m, const vec3& o, map_place& start) {
  const float cell = w.height_map_cells[m];
  start = {256.0f + (o.x + w.origin_x - w.height_map_centre[m][0]) / cell,
           256.0f - (o.z + w.origin_z - w.height_map_centre[m][1]) / cell};
  return w.height_map_buffers[m] && cell > 0 && start.inside();
}

}  // namespace

bool scene_proxie::ray_hit_height_maps(const vec3& d, const vec3& o, float& distance, std::uint8_t& flag) {
  if (!dense_altitude_active || !finite3(d.x, d.y, d.z) || !finite3(o.x, o.y, o.z)) return false;
  constexpr int size = height_map_size;
  for (int m = 0; m < 2; ++m) {
    const float* map = height_map_buffers[m];
    const float cell = height_map_cells[m];
    map_place start;
    if (!ray_start(*this, m, o, start)) continue;
    // The ray is marched on the map it starts in only.
    for (int step = 0; step < 256; ++step) {
      const float k = static_cast<float>(step);
      const map_place p{start.u + k * d.x, start.v - k * d.z};
      if (!p.inside()) continue;
      // One step moves by d in cells, so k * cell is the true distance only for a d of unit
      // length. It is written at each step on the map and means something only when the result is
      // true.
      distance = k * cell;
      const float ray_y = o.y + distance * d.y;
      const int i = p.index();
      float c[4] = {map[i] - 5000, map[i + 1] - 5000, map[i + size] - 5000, map[i + size + 1] - 5000};
      if (g_app.pass_under_bridge)
        for (float& h : c)
          if (h > ray_y + bridge_clearance) h = -5000;
      const float fu = p.u - std::floor(p.u), fv = p.v - std::floor(p.v);
      const float a = fv > fu ? c[3] - c[2] : c[1] - c[0];
      const float b = fv > fu ? c[2] - c[0] : c[3] - c[1];
      const float surface = c[0] + a * fu + b * fv;
      // a is the rise per column and b the rise per row, which runs south, so this normal is
      // horizontal and points away from the slope. Gentler cells leave hit_normal as it was.
      if (std::fabs(a) > 1 || std::fabs(b) > 1) hit_normal = normalize(vec3{-a, 0, b});
      if (surface > ray_y) {
        hit_height = surface;
        hit_velocity = {0, 0, 0};
        flag = 1;
        return true;
      }
    }
    return false;
  }
  return false;
}

bool scene_proxie::ray_blocked_by_ground(const vec3& d, const vec3& o, float& distance) {
  if (!dense_altitude_active || !finite3(d.x, d.y, d.z) || !finite3(o.x, o.y, o.z)) return false;
  constexpr int size = height_map_size;
  for (int m = 0; m < 2; ++m) {
    const float* map = height_map_buffers[m];
    map_place start;
    if (!ray_start(*this, m, o, start)) continue;
    for (int step = 0; step < 256; ++step) {
      const float k = static_cast<float>(step);
      const map_place p{start.u + k * d.x, start.v - k * d.z};
      if (!p.inside()) continue;
      const int i = p.index();
      // The highest corner stands for the whole cell, without interpolation, and is compared with
      // the height of the ray's start.
      const float top = std::max(std::max(map[i], map[i + 1]), std::max(map[i + size], map[i + size + 1])) - 5000;
      if (top > o.y) return true;
    }
  }
  // Beyond the maps the bare terrain is probed at 50, 100 and so on up to 450. distance is the
  // loop counter itself, so a hit leaves the probe's distance in it and a miss leaves 500.
  for (distance = 50; distance < 500; distance += 50) {
    const vec3 p{o.x + distance * d.x, o.y + distance * d.y, o.z + distance * d.z};
    float ground;
    terrain_height(p.x, p.z, ground);
    if (ground > p.y) {
      hit_height = p.y;
      return true;
    }
  }
  return false;
}
