/*
 * Draws the clouds in two parts: a flat overcast sheet, and puffs facing the camera, scattered
 * over a square that wraps round the eye. Loading the pictures comes first, since the outlines and
 * the atlas are both made from their texels. The cover then decides which sheet is loaded and how
 * many puffs, counted from the front of the array, are alive. Each frame the wind moves both parts
 * and the puffs are sorted now and then, so that drawing can blend them from far to near, cut to
 * their outlines and batched when the atlas exists.
 */
#include "environment/clouds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "platform/random.h"
#include "scene_graph/render_device.h"
#include "world/scene_proxie.h"

namespace {

// The emissive colour given here is only a start: both render methods replace it with one taken
// from the fog before they draw.
gfx::material make_material(float specular, float power) {
  gfx::material m;
  m.diffuse = {0.35f, 0.35f, 0.35f, 1};
  m.ambient = {0.5f, 0.5f, 0.5f, 1};
  m.specular = {specular, specular, specular, specular};
  m.emissive = {0.25f, 0.25f, 0.25f, 1};
  m.power = power;
  return m;
}

// Render states hold 32-bit integers, so the float's bits are handed over unchanged. A visibility
// of 23000 gives a density of 0.0001; zero or less gives no fog instead of a division by zero.
std::uint32_t density_bits(float visibility) {
  const float density = visibility > 0 ? 2.3f / visibility : 0.0f;
  return std::bit_cast<std::uint32_t>(density);
}

// Brightens the fog colour by about a third, so 0.75 becomes nearly 1. Alpha is left alone because
// the puffs keep their fade there.
void set_emissive_from_fog(gfx::material& m) {
  const scene_proxie& w = g_scene_proxie;
  m.emissive.r = w.fog_color[0] * 255.0f / 192.0f;
  m.emissive.g = w.fog_color[1] * 255.0f / 192.0f;
  m.emissive.b = w.fog_color[2] * 255.0f / 192.0f;
}

// Farthest first, the order blending needs. Both comparisons are strict, as std::sort requires:
// equal puffs must compare false either way.
bool compare_puffs_desc_z(const cloud_puff& a, const cloud_puff& b) { return a.distance > b.distance; }
bool compare_puffs_desc_y(const cloud_puff& a, const cloud_puff& b) { return a.priority > b.priority; }

// The outline that cuts nothing. Its corners run round the square, as the strip built in
// clouds::render expects of every outline.
const std::vector<vec2> whole_square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The convex hull of the points (Andrew's monotone chain), counter-clockwise in u, v.
std::vector<vec2> convex_hull(std::vector<std::pair<double, double>> p) {
  // Sorted by u, then v, with repeats removed, since the chains below walk the points from left to
  // right and back. Fewer than three distinct points enclose nothing and give an empty hull.
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() < 3) return {};
  // Positive when o, a, b turn left; zero when they lie on one line, which the chains also drop,
  // so no corner sits in the middle of a side.
  auto cross = [](const auto& o, const auto& a, const auto& b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  std::vector<std::pair<double, double>> h(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The way back builds the other chain on top of the first. t keeps the popping from eating into
  // the finished chain, whose last point is this one's start.
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  std::vector<vec2> out;
  // The walk ends on the point it began with, so the last entry is left out.
  for (std::size_t i = 0; i + 1 < k; ++i)
    out.push_back({static_cast<float>(h[i].first), static_cast<float>(h[i].second)});
  return out;
}

// A polygon of at most 16 sides around a convex one: the tightest with sides at every 22.5
// degrees of the quad's own shape (twice as wide as high). Every triangle costs the renderer its
// set-up and the pixels shaded twice along its edges, so a hull of 30 vertices drawn as a fan of
// slivers shades more than it saves.
std::vector<vec2> few_sided(const std::vector<vec2>& hull) {
  if (hull.size() <= 8) return hull;
  constexpr int sides = 16;
  constexpr double pi = 3.14159265358979323846;
  double nx[sides], ny[sides], reach[sides];
  for (int i = 0; i < sides; ++i) {
    // The normal in the quad's shape (2u, v), taken back to u, v.
    const double a = 2 * pi * i / sides;
    nx[i] = 2 * std::cos(a);
    ny[i] = std::sin(a);
    // reach becomes the farthest any hull point lies along this normal, so the side touches the
    // hull and cuts none of it off.
    reach[i] = -1e30;
    for (const vec2& p : hull) reach[i] = std::max(reach[i], nx[i] * p.x + ny[i] * p.y);
  }
  std::vector<vec2> out;
  for (int i = 0; i < sides; ++i) {
    const int j = (i + 1) % sides;
    // Neighbouring normals are 22.5 degrees apart, which makes this 2 sin 22.5, about 0.77, for
    // every pair: the division below cannot meet a zero.
    const double det = nx[i] * ny[j] - ny[i] * nx[j];
    const double x = (reach[i] * ny[j] - ny[i] * reach[j]) / det, y = (nx[i] * reach[j] - reach[i] * nx[j]) / det;
    // The sides facing straight along u and v already hold the corners within the hull's own box,
    // so the clamp only takes off rounding.
    const vec2 v{static_cast<float>(std::clamp(x, 0.0, 1.0)), static_cast<float>(std::clamp(y, 0.0, 1.0))};
    // Several sides may touch the hull at one corner and then meet in the same point; the repeats
    // are dropped here, and those across the seam below.
    if (out.empty() || std::fabs(out.back().x - v.x) > 1e-6f || std::fabs(out.back().y - v.y) > 1e-6f) out.push_back(v);
  }
  while (out.size() > 1 && std::fabs(out.front().x - out.back().x) <= 1e-6f &&
         std::fabs(out.front().y - out.back().y) <= 1e-6f)
    out.pop_back();
  return out;
}

// Which outline a puff takes with the sampler states of stage 0 (see clouds::outlines): its size
// class, from the level-0 texels a pixel holds (at the far corner's depth, for a quad seen at a
// slant; a quarter level to spare for the renderer's own estimate), and the coarsest mip level a
// read can take there, with the bias. False (the whole quad) when the puff crosses the eye plane,
// the picture is missing, the puff is too small for an outline to pay, or the device does not
// blend by the source's alpha.
bool outline_choice(const gfx::device& d, const gfx::texture* picture, const mat4& world_view_projection, float size,
                    int& reach, int& size_class) {
  // Only where a clear pixel blends to nothing.
  if (d.render_state(gfx::rs::alpha_blend_enable) == 0 || d.render_state(gfx::rs::src_blend) != gfx::blend::src_alpha ||
      d.render_state(gfx::rs::dest_blend) != gfx::blend::inv_src_alpha ||
      d.render_state(gfx::rs::blend_op) != gfx::blend_op::add)
    return false;
  const viewport& port = d.get_viewport();
  if (!picture || port.width == 0 || port.height == 0) return false;
  vec2 screen[4];
  float near_w = 0, far_w = 0;
  for (int c = 0; c < 4; ++c) {
    // Bit 0 of c picks right or left, bit 1 bottom or top, on a quad twice as wide as high like
    // the one build_puff_quad makes.
    const vec4 p =
        transform(vec3{(c & 1) ? size : -size, (c & 2) ? -0.5f * size : 0.5f * size, 0}, world_view_projection);
    // Written as a negation so that a w that is not a number is refused too.
    if (!(p.w > 1e-3f)) return false;
    // Clip space is 2 wide, hence the half. Neither the offset nor the direction of y matters, as
    // only lengths between corners are used.
    screen[c] = {0.5f * static_cast<float>(port.width) * p.x / p.w, 0.5f * static_cast<float>(port.height) * p.y / p.w};
    near_w = c == 0 ? p.w : std::min(near_w, p.w);
    far_w = std::max(far_w, p.w);
  }
  auto span = [&](int a, int b) { return length(vec2{screen[a].x - screen[b].x, screen[a].y - screen[b].y}); };
  // The shorter of two opposite sides is the one where a pixel covers the most texels.
  const float across = std::min(span(0, 1), span(2, 3)), down = std::min(span(0, 2), span(1, 3));
  if (!(across > 0) || !(down > 0)) return false;
  const float texels =
      std::max(static_cast<float>(picture->width()) / across, static_cast<float>(picture->height()) / down) *
      (far_w / near_w);
  // A picture 256 texels wide over 64 pixels holds 4 a pixel; with all corners equally deep that
  // is log2 4 + 0.25 = 2.25, which the class below rounds up to 3 before first_size_class is taken
  // off.
  const float scale = std::log2(std::max(texels, 1e-6f)) + 0.25f;
  if (!std::isfinite(scale)) return false;
  size_class = std::max(static_cast<int>(std::ceil(scale)) - clouds::first_size_class, 0);
  if (size_class >= clouds::outline_sizes) return false;
  const std::uint32_t mip = d.sampler_state(0, gfx::ss::mip_filter);
  // The bias is stored as a float's bits, the level limit as a plain integer. The level read
  // follows both, so an outline fitted without them could cut off texels that a coarser level
  // spreads further out.
  const float lod = std::max(scale + gfx::float_bits::to(d.sampler_state(0, gfx::ss::mip_lod_bias)),
                             static_cast<float>(d.sampler_state(0, gfx::ss::max_mip_level)));
  if (mip == gfx::texfilter::none || picture->levels() == 1)
    reach = 0;
  else if (mip == gfx::texfilter::point)
    reach = static_cast<int>(std::floor(lod + 0.5f));  // the nearest level
  else
    reach = static_cast<int>(std::floor(lod)) + 1;  // the finer and the coarser
  // A magnified picture gives a negative level; level 0 is the finest there is.
  reach = std::max(reach, 0);
  return reach < clouds::outline_reaches;
}

}  // namespace

// Joins the visible texels of levels 0 to reach into one convex outline, because a coarser level
// smears the picture wider than level 0 does. margin is counted in level-0 texels and widens the
// outline further.
std::vector<vec2> puff_outline(const std::vector<alpha_level>& levels, int reach, double margin) {
  std::vector<std::pair<double, double>> corners;
  const std::size_t count = std::min(levels.size(), static_cast<std::size_t>(std::max(reach, 0)) + 1);
  for (std::size_t l = 0; l < count; ++l) {
    const alpha_level& a = levels[l];
    if (a.width <= 0 || a.height <= 0 || a.alpha.size() < static_cast<std::size_t>(a.width) * a.height)
      return whole_square;
    // A bilinear read takes a texel from anywhere within half a texel beyond its edges.
    const double w = a.width, h = a.height, scale_u = levels[0].width / w, scale_v = levels[0].height / h;
    // The margin is brought to this level's texels. At level 2 of a 256-wide picture one texel
    // spans 4, so a margin of 2 becomes 0.5, and with the half texel of the bilinear read the edge
    // moves out by 1.
    const double mu = 0.5 + margin / scale_u, mv = 0.5 + margin / scale_v;
    for (int y = 0; y < a.height; ++y) {
      const std::uint8_t* row = a.alpha.data() + static_cast<std::size_t>(y) * a.width;
      int first = 0, last = a.width - 1;
      while (first < a.width && row[first] == 0) ++first;
      // A clear row adds nothing, and leaving here also guarantees that the search from the right
      // finds a texel to stop at.
      if (first == a.width) continue;
      while (row[last] == 0) --last;
      // Something visible on the border leaves no room to widen the outline inside the picture, so
      // nothing is cut.
      if (first == 0 || last == a.width - 1 || y == 0 || y == a.height - 1) return whole_square;
      for (double u : {(first - mu) / w, (last + 1 + mu) / w})
        for (double v : {(y - mv) / h, (y + 1 + mv) / h})
          corners.emplace_back(std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0));
    }
  }
  // A picture clear at all these levels yields no corners and thus an empty outline, which
  // clouds::render takes as a puff not worth drawing.
  return few_sided(convex_hull(std::move(corners)));
}

// ---- cloud_layer

cloud_layer::cloud_layer() : material(make_material(1.0f, 1.0f)) {}

cloud_layer::~cloud_layer() { release(); }

bool cloud_layer::build() {
  // Stays 0 until the buffer is filled, and scroll and render do nothing with the vertices while
  // it is.
  vertex_count = 0;
  gfx::device* d = g_app.device.get();
  if (!d) return false;
  if (!g_app.check_result(d->create_vertex_buffer(buffer_vertices * sizeof(cloud_layer_vertex), 0, vertex_format,
                                                  gfx::pool::managed, vertex_buffer),
                          "clouds", __LINE__)) {
    vertex_buffer.reset();
    return false;
  }
  void* p = nullptr;
  if (!g_app.check_result(vertex_buffer->lock(0, 0, p), "clouds", __LINE__) || !p) return true;
  auto* v = static_cast<cloud_layer_vertex*>(p);
  auto point = [this](int a, int b) {
    // Fades the sheet out from its middle: 255 at the centre, 180 five cells away, 0 from a little
    // over nine cells. Without the floor at 0 a negative value would shift into a bright alpha.
    const int alpha = std::max(0, 255 - 3 * (a * a + b * b));
    return cloud_layer_vertex{static_cast<float>(a) * cell_size,
                              0,
                              static_cast<float>(b) * cell_size,
                              0,
                              1,
                              0,
                              static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu,
                              static_cast<float>(a) * texture_repeat,
                              static_cast<float>(b) * texture_repeat,
                              0,
                              0};
  };
  int n = 0;
  // 19 by 19 cells of two triangles each make 2166 vertices, which buffer_vertices has to cover.
  for (int b = -9; b <= 9; ++b)
    for (int a = -9; a <= 9; ++a) {
      const int corners[6][2] = {{a, b}, {a + 1, b}, {a + 1, b + 1}, {a + 1, b + 1}, {a, b + 1}, {a, b}};
      for (const auto& c : corners) v[n++] = point(c[0], c[1]);
    }
  vertex_count = n;
  vertex_buffer->unlock();
  return true;
}

void cloud_layer::set_overcast(float cover) {
  overcast_texture.reset();
  // Truncated to a sheet number from 0 to 8: a cover of 0.05 gives 0.65 and no sheet, 0.5 gives 4,
  // 1 gives 8.
  overcast_level = static_cast<std::int32_t>(0.25f + 8.0f * std::clamp(cover, 0.0f, 1.0f));
  if (overcast_level == 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "graphics\\clouds%d.dds", static_cast<int>(overcast_level));
  g_app.load_texture(name, overcast_texture, 0, false);
}

void cloud_layer::scroll(float dx, float dz) {
  matrix.m[3][0] += dx;
  matrix.m[3][2] += dz;
  if (!vertex_buffer || vertex_count <= 0) return;
  void* p = nullptr;
  if (!g_app.check_result(vertex_buffer->lock(0, 0, p), "clouds", __LINE__) || !p) return;
  auto* v = static_cast<cloud_layer_vertex*>(p);
  // Moving the sheet one cell back while taking one cell's repeat off the texture coordinates
  // leaves the picture where it was in the world; only the faded rim moves.
  const float du = texture_repeat * dx / cell_size, dv = texture_repeat * dz / cell_size;
  for (int i = 0; i < vertex_count; ++i) v[i].u += du, v[i].v += dv;
  vertex_buffer->unlock();
}

void cloud_layer::frame_move() {
  const scene_proxie& w = g_scene_proxie;
  // A pause stops the wind alone; the height and the wrapping below still follow the world.
  if (!g_app.paused) {
    matrix.m[3][0] += w.wind_x * w.sim_seconds;
    matrix.m[3][2] += w.wind_z * w.sim_seconds;
  }
  matrix.m[3][1] = w.cloud_base - w.origin_y;
  // Keeps the sheet within about a cell of the rendered origin, so its rim is not blown into view.
  // Each test moves it one cell, so a large shift of the origin is worked off over several frames.
  if (matrix.m[3][0] > cell_size) scroll(-cell_size, 0);
  if (matrix.m[3][2] > cell_size) scroll(0, -cell_size);
  if (matrix.m[3][0] < -cell_size) scroll(cell_size, 0);
  if (matrix.m[3][2] < -cell_size) scroll(0, cell_size);
}

void cloud_layer::render() {
  gfx::device* d = g_app.device.get();
  if (!d || overcast_level == 0 || !overcast_texture) return;
  const scene_proxie& w = g_scene_proxie;
  set_emissive_from_fog(material);
  d->set_render_state(gfx::rs::fog_density, density_bits(w.cloud_fog));
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  // The sheet is blended, so it leaves the depth buffer alone and hides nothing drawn later.
  d->set_render_state(gfx::rs::zwrite_enable, 0);
  d->set_render_state(gfx::rs::specular_enable, 1);
  d->set_material(material);
  d->set_texture(0, overcast_texture);
  render_device::set_world(matrix);
  d->set_fvf(vertex_format);
  if (vertex_buffer && vertex_count >= 3) {
    d->set_stream_source(0, vertex_buffer, 0, sizeof(cloud_layer_vertex));
    d->draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(vertex_count / 3));
  }
  // The states go back to the application's own settings, not to whatever the device held before
  // the call.
  d->set_render_state(gfx::rs::fog_density, density_bits(g_app.visibility));
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::zwrite_enable, 1);
  d->set_render_state(gfx::rs::specular_enable, 0);
}

void cloud_layer::shift_origin(float dx, float dy, float dz) {
  matrix.m[3][0] += dx;
  matrix.m[3][1] += dy;
  matrix.m[3][2] += dz;
}

void cloud_layer::release() {
  vertex_buffer.reset();
  overcast_texture.reset();
}

// ---- clouds

clouds::clouds() : material(make_material(0.0f, 0.0f)) {}

clouds::~clouds() { release(); }

bool clouds::init() {
  // Allows init to be called again without leaking the former sheet.
  delete layer;
  layer = new cloud_layer;
  layer->build();
  build_puff_quad(puff_size);
  scatter_puffs(radius);
  for (int n = 0; n < 8; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "graphics\\cloud%d.dds", n);
    g_app.load_texture(name, puff_textures[n], 2, true);
  }
  // Both need the pictures just loaded, and render tests the atlas to choose how it draws.
  outline_puffs();
  make_puff_atlas();
  return true;
}

// Stacks the eight pictures in one texture, picture n in the nth eighth of its height, so the
// puffs can share one draw. puff_atlas stays null unless every level was filled, and render then
// sets a texture for each puff.
void clouds::make_puff_atlas() {
  puff_atlas.reset();
  gfx::device* d = g_app.device.get();
  const gfx::texture* first = puff_textures[0].get();
  if (!d || !first) return;
  const int width = first->width(), height = first->height(), levels = first->levels();
  for (const gfx::texture_ptr& t : puff_textures)
    if (!t || t->type() != gfx::texture_type::plain || t->fmt() != gfx::format::a8r8g8b8 || t->width() != width ||
        t->height() != height || t->levels() != levels)
      return;
  gfx::texture_ptr atlas;
  if (d->create_texture(width, 8 * height, levels, 0, gfx::format::a8r8g8b8, gfx::pool::managed, atlas) != gfx::ok ||
      !atlas || atlas->levels() != levels)
    return;
  for (int l = 0; l < levels; ++l) {
    // For pictures of 256 by 128 the atlas is 1024 high. At level 7 it has 8 rows for eight
    // pictures of one row, but at level 8 only 4, as a picture's height stops at 1.
    const int w = atlas->level_width(l), rows = atlas->level_height(l), slot = puff_textures[0]->level_height(l);
    if (w != puff_textures[0]->level_width(l)) return;
    gfx::locked_rect to;
    if (atlas->lock_rect(l, to) != gfx::ok || !to.bits) return;
    bool read = true;
    // Where eight pictures' rows no longer fit (levels of a row or less), a row of the atlas is
    // the mean of the pictures that fall on it: only puffs a pixel or two across read them.
    std::vector<std::uint32_t> sum(static_cast<std::size_t>(rows) * w * 4, 0), count(static_cast<std::size_t>(rows), 0);
    for (int n = 0; n < 8 && read; ++n) {
      gfx::locked_rect from;
      if (puff_textures[n]->lock_rect(l, from, nullptr, gfx::lock_flag::read_only) != gfx::ok || !from.bits) {
        read = false;
        break;
      }
      for (int y = 0; y < slot; ++y) {
        const auto* src = static_cast<const std::uint8_t*>(from.bits) + static_cast<std::ptrdiff_t>(y) * from.pitch;
        if (rows == 8 * slot) {
          std::memcpy(static_cast<std::uint8_t*>(to.bits) + static_cast<std::ptrdiff_t>(n * slot + y) * to.pitch, src,
                      static_cast<std::size_t>(w) * 4);
        } else {
          // With 4 rows for eight pictures, pictures 0 and 1 fall on row 0, 2 and 3 on row 1, and
          // so on.
          const int row = n * rows / 8;
          ++count[static_cast<std::size_t>(row)];
          for (int x = 0; x < 4 * w; ++x) sum[static_cast<std::size_t>(row) * w * 4 + x] += src[x];
        }
      }
      puff_textures[n]->unlock_rect(l);
    }
    if (read && rows != 8 * slot)
      for (int row = 0; row < rows; ++row) {
        auto* dst = static_cast<std::uint8_t*>(to.bits) + static_cast<std::ptrdiff_t>(row) * to.pitch;
        const std::uint32_t c = std::max<std::uint32_t>(count[static_cast<std::size_t>(row)], 1);
        // Adding half the count before dividing rounds to the nearest value instead of down.
        for (int x = 0; x < 4 * w; ++x)
          dst[x] = static_cast<std::uint8_t>((sum[static_cast<std::size_t>(row) * w * 4 + x] + c / 2) / c);
      }
    atlas->unlock_rect(l);
    if (!read) return;
  }
  puff_atlas = std::move(atlas);
}

void clouds::outline_puffs() {
  // Outlines are cached for the pictures they were cut from, so new pictures make all of them
  // stale.
  for (auto& picture : outline_made)
    for (auto& reach : picture) std::fill(std::begin(reach), std::end(reach), false);
  for (int n = 0; n < 8; ++n) {
    std::vector<alpha_level>& levels = puff_alpha[n];
    levels.clear();
    gfx::texture* t = puff_textures[n].get();
    if (!t || t->type() != gfx::texture_type::plain || t->fmt() != gfx::format::a8r8g8b8) continue;
    for (int l = 0; l < t->levels(); ++l) {
      gfx::locked_rect lr;
      // One unreadable level drops the whole picture: an outline from part of its levels could cut
      // off what the others show. An empty list makes puff_outline_for answer with the whole
      // square.
      if (t->lock_rect(l, lr, nullptr, gfx::lock_flag::read_only) != gfx::ok || !lr.bits) {
        levels.clear();
        break;
      }
      alpha_level& a = levels.emplace_back();
      a.width = t->level_width(l);
      a.height = t->level_height(l);
      a.alpha.resize(static_cast<std::size_t>(a.width) * a.height);
      for (int y = 0; y < a.height; ++y) {
        const auto* src = static_cast<const std::uint8_t*>(lr.bits) + static_cast<std::ptrdiff_t>(y) * lr.pitch;
        // In a8r8g8b8 the alpha is the highest byte, the fourth in memory.
        for (int x = 0; x < a.width; ++x) a.alpha[static_cast<std::size_t>(y) * a.width + x] = src[4 * x + 3];
      }
      t->unlock_rect(l);
    }
  }
}

// Cuts an outline the first time its picture, reach and class are asked for and keeps it. The
// reference points into that store or at the shared whole square, so the caller does not own it.
const std::vector<vec2>& clouds::puff_outline_for(int n, int reach, int size_class) {
  if (n < 0 || n >= 8 || puff_alpha[n].empty() || reach < 0 || reach >= outline_reaches || size_class < 0 ||
      size_class >= outline_sizes)
    return whole_square;
  if (!outline_made[n][reach][size_class]) {
    // Half a pixel: a pixel whose centre lies within may have samples beyond it.
    const double margin = 0.5 * std::ldexp(1.0, size_class + first_size_class);
    outlines[n][reach][size_class] = puff_outline(puff_alpha[n], reach, margin);
    outline_made[n][reach][size_class] = true;
  }
  return outlines[n][reach][size_class];
}

void clouds::set_cover(float value) {
  // A cover above 1 would ask for a ninth sheet that does not exist.
  cover = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  if (puff_size > 0 && radius > 0) {
    const double across = 2.0 * static_cast<double>(radius) / static_cast<double>(puff_size);
    // As many puffs as would tile the square one puff_size apart, times the cover: a radius of 10
    // sizes gives 20 by 20, and half cover 200. The limit is applied in double, before a large
    // product could overflow the integer.
    puff_count = static_cast<std::int32_t>(std::min(static_cast<double>(capacity), across * across * cover));
  } else {
    puff_count = 0;  // no size, no puffs
  }
  // The whole array goes back to the fixed random order of priority, which sorting by distance had
  // disturbed. The living puffs are its front part, so more cover adds puffs to those already
  // there instead of choosing others.
  std::sort(puffs, puffs + capacity, compare_puffs_desc_y);
  if (layer) layer->set_overcast(cover);
}

void clouds::build_puff_quad(float size) {
  puff_size = size;
  const float s = size;
  // Two triangles, 2 sizes wide and 1 high around the centre, with v running downwards.
  const float corners[6][4] = {{-s, s / 2, 0, 0}, {s, s / 2, 1, 0},  {-s, -s / 2, 0, 1},
                               {s, -s / 2, 1, 1}, {-s, -s / 2, 0, 1}, {s, s / 2, 1, 0}};
  for (int i = 0; i < 6; ++i) quad[i] = {corners[i][0], corners[i][1], 0, 0, 1, 0, corners[i][2], corners[i][3]};
}

void clouds::scatter_puffs(float r) {
  radius = r;
  const float m = static_cast<float>(random15::max_value);
  for (int i = 0; i < capacity; ++i) {
    cloud_puff& p = puffs[i];
    // The random number runs from 0 to m, so positions spread from r down to -r, both included.
    p.z = r * (1.0f - 2.0f * static_cast<float>(rand15()) / m);
    p.x = r * (1.0f - 2.0f * static_cast<float>(rand15()) / m);
    p.y = 0;
    // The tenth keeps the truncation in render on the whole number i; the remainder by 8 then
    // picks the picture.
    p.texture_number = static_cast<float>(i) + 0.1f;
    p.priority = 5.0f * (1.0f - 2.0f * static_cast<float>(rand15()) / m);
    p.distance = 0;
  }
}

void clouds::sort_by_distance() { std::sort(puffs, puffs + std::clamp(puff_count, 0, capacity), compare_puffs_desc_z); }

void clouds::frame_move() {
  const scene_proxie& w = g_scene_proxie;
  if (puff_count > 0) {
    puff_count = std::min(puff_count, capacity);
    if (!g_app.paused) {
      field.m[3][0] += w.wind_x * w.sim_seconds;
      field.m[3][2] += w.wind_z * w.sim_seconds;
    }
    // Raised by half the quad's height, so that the underside of a puff rests on the cloud base.
    field.m[3][1] = w.cloud_base - w.origin_y + 0.5f * puff_size;
    const vec3 eye = w.camera_world ? w.camera_world->position() : vec3{0, 0, 0};
    const float dx = eye.x - field.m[3][0], dz = eye.z - field.m[3][2];
    // Brings the field's centre under the eye and takes the same step off the living puffs, so
    // none of them moves in the world.
    if (std::fabs(dx) > radius || std::fabs(dz) > radius) {
      for (int i = 0; i < puff_count; ++i) puffs[i].x -= dx, puffs[i].z -= dz;
      field.m[3][0] += dx;
      field.m[3][2] += dz;
    }
    const vec3 origin = field.position();
    const float cx = eye.x - origin.x, cz = eye.z - origin.z;
    const float span = 2.0f * radius;
    constexpr double r = earth_radius;
    constexpr double r_squared = 40534957621248.0;  // R^2 in single precision
    for (int i = 0; i < puff_count; ++i) {
      cloud_puff& p = puffs[i];
      // A puff left behind on one side comes back on the other: with a radius of 1000, one 1100
      // ahead of the eye goes to 900 behind it.
      if (p.x > cx + radius) p.x -= span;
      if (p.x < cx - radius) p.x += span;
      if (p.z > cz + radius) p.z -= span;
      if (p.z < cz - radius) p.z += span;
      p.distance = length(vec3{p.x, p.y, p.z} + origin - eye);
      const double d = p.distance;
      // Lowers a puff by the curve of the earth, about 196 units at a distance of 50000. This is a
      // small difference of two large numbers, hence double; beyond the radius the root is held at
      // 0.
      p.y = static_cast<float>(std::sqrt(std::max(0.0, r_squared - d * d)) - r);
    }
    // Between sorts the order may be up to 200 ms old, which spares a sort each frame at the price
    // of a brief wrong overlap.
    if (w.now_ms > next_sort_ms) {
      next_sort_ms = w.now_ms + 200;
      sort_by_distance();
    }
  }
  if (layer) layer->frame_move();
}

void clouds::render() {
  puffs_drawn = 0;
  gfx::device* d = g_app.device.get();
  if (!d) return;
  // The puffs fade out before their quads' edges, so samples smooth nothing there; one sample a
  // pixel spares the software renderer three blends of each.
  gfx::scoped_render_state one_sample(d, gfx::rs::multisample_antialias, 0);
  const scene_proxie& w = g_scene_proxie;
  const float altitude = w.camera_altitude;
  // From above, the sheet is drawn whatever show_cloud_layer says; from below the setting decides.
  // The early return is the height at which the puffs' alpha reaches 0, and it comes before any
  // state that would need restoring.
  if (altitude > w.cloud_base + puff_size) {
    if (layer) layer->render();
    if (altitude > w.cloud_base + 2.0f * puff_size + 5000.0f) return;
  } else if (g_app.show_cloud_layer && layer) {
    layer->render();
  }

  // The fog between the camera and the puffs, through or above the low fog layer.
  const float fog_top = w.fog_alt - w.origin_y;
  const float yc = w.camera_world ? w.camera_world->m[3][1] : 0.0f;
  const float yl = field.m[3][1];
  const float lo = std::min(yc, yl), hi = std::max(yc, yl);
  float seen;
  if (lo > fog_top) {
    seen = w.fog_max;
  } else if (fog_top > hi) {
    seen = w.fog_air;
  } else {
    const float gap = std::fabs(yl - yc);
    // Stretches the fog's visibility by the share of the height that lies in the fog: with a gap
    // of 1000 and 200 of it in fog, five times fog_air, up to fog_max. The 1 guards against a
    // division by zero.
    seen = std::min(w.fog_max, w.fog_air * gap / std::max(1.0f, std::min(gap, fog_top - lo)));
  }
  d->set_render_state(gfx::rs::fog_density, density_bits(seen));
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::zwrite_enable, 0);

  if (puff_count > 0) {
    // Full up to two puff sizes above the base, then fading over 5000: at 2500 beyond, 0.5.
    const float alpha = std::min(1.0f, 1.0f - (altitude - w.cloud_base - 2.0f * puff_size) / 5000.0f);
    material.diffuse.a = material.ambient.a = material.emissive.a = alpha;
    set_emissive_from_fog(material);
    d->set_material(material);
    d->set_fvf(quad_format);
    mat4 world = w.camera_orientation ? *w.camera_orientation : mat4::identity();
    // A puff wholly outside the view (half of them lie behind the camera) draws no pixel: it is
    // not handed to the device, whose every draw costs the renderer's set-up.
    float reach = 0;
    // The distance from a puff's centre to its farthest corner, used as half the side of a box
    // that holds the quad however the camera turns it.
    for (const cloud_quad_vertex& v : quad) reach = std::max(reach, length(transform_normal({v.x, v.y, v.z}, world)));
    const mat4 view_projection = d->transform(gfx::ts::view) * d->transform(gfx::ts::projection);
    std::vector<cloud_quad_vertex> strip;
    const bool batched = puff_atlas != nullptr;
    if (batched) {
      // The puffs' corners are placed in the world here; one picture serves them all.
      render_device::set_world(mat4::identity());
      d->set_texture(0, puff_atlas);
    }
    const vec3 up = transform_normal({0, 1, 0}, world);
    const int n = std::min(puff_count, capacity);
    for (int i = 0; i < n; ++i) {
      const cloud_puff& p = puffs[i];
      // Drops the far corners of the square, and also a distance that is not a number.
      if (!(p.distance < 1.8f * radius)) continue;
      world.m[3][0] = p.x + field.m[3][0];
      world.m[3][1] = p.y + field.m[3][1];
      world.m[3][2] = p.z + field.m[3][2];
      const vec3 centre = world.position();
      if (!box_in_view(centre - vec3{reach, reach, reach}, centre + vec3{reach, reach, reach}, view_projection))
        continue;
      const int picture = static_cast<int>(p.texture_number) % 8;
      if (!batched) {
        render_device::set_world(world);
        d->set_texture(0, puff_textures[picture]);
      }
      int reach = 0, size_class = 0;
      const std::vector<vec2>* outline = &whole_square;
      if (outline_choice(*d, puff_textures[picture].get(), world * view_projection, puff_size, reach, size_class)) {
        outline = &puff_outline_for(picture, reach, size_class);
        if (outline->size() < 3) continue;  // nothing of the picture shows
      } else if (!batched) {
        d->draw_primitive_from_memory(gfx::primitive::triangle_list, 2, quad, sizeof(cloud_quad_vertex));
        ++puffs_drawn;
        continue;
      }
      strip.clear();
      auto corner = [&](const vec2& t) {
        // Places an outline corner on the quad: (0, 0) is the upper left, (0.5, 0.5) the centre.
        // Position and texture are cut alike, so the picture is not stretched.
        strip.push_back({(2 * t.x - 1) * puff_size, (0.5f - t.y) * puff_size, 0, 0, 1, 0, t.x, t.y});
      };
      // A strip across the polygon from side to side (each corner shaded once), not a fan of
      // slivers from one corner.
      for (std::size_t lo = 0, hi = outline->size(); lo < hi;) {
        // Taken in turn from both ends: six corners go out as 0, 5, 1, 4, 2, 3.
        corner((*outline)[lo++]);
        if (lo < hi) corner((*outline)[--hi]);
      }
      ++puffs_drawn;
      if (!batched) {
        d->draw_primitive_from_memory(gfx::primitive::triangle_strip, static_cast<std::uint32_t>(strip.size() - 2),
                                      strip.data(), sizeof(cloud_quad_vertex));
        continue;
      }
      // Indices have 16 bits, so a full batch is drawn before this puff is added. Puffs are added
      // in sorted order, so splitting the batch keeps them far to near.
      if (batch_vertices_.size() + strip.size() > 0xFFFF) flush_puffs();
      const auto first = static_cast<std::uint16_t>(batch_vertices_.size());
      for (const cloud_quad_vertex& v : strip) {
        const vec3 at = transform_coord({v.x, v.y, v.z}, world);
        // Squeezes v into the picture's eighth of the atlas: v 0.5 in picture 3 becomes 0.4375.
        batch_vertices_.push_back({at.x, at.y, at.z, up.x, up.y, up.z, v.u, (v.v + static_cast<float>(picture)) / 8});
      }
      // The strip's triangles as a list, in the strip's order.
      for (std::size_t t = 0; t + 2 < strip.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k) batch_indices_.push_back(static_cast<std::uint16_t>(first + t + k));
    }
    // Draws what is still waiting while the puffs' fog, culling and depth states hold.
    flush_puffs();
  }
  d->set_render_state(gfx::rs::fog_density, density_bits(g_app.visibility));
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::zwrite_enable, 1);
}

void clouds::flush_puffs() {
  gfx::device* d = g_app.device.get();
  if (d && batch_indices_.size() >= 3)
    d->draw_indexed_primitive_from_memory(gfx::primitive::triangle_list, 0,
                                          static_cast<std::uint32_t>(batch_vertices_.size()),
                                          static_cast<std::uint32_t>(batch_indices_.size() / 3), batch_indices_.data(),
                                          gfx::format::index16, batch_vertices_.data(), sizeof(cloud_quad_vertex));
  // Emptied even when nothing could be drawn. Both lists go together, because the next indices
  // count from the start of the vertices.
  batch_vertices_.clear();
  batch_indices_.clear();
}

void clouds::shift_origin(float dx, float dy, float dz) {
  // The puffs are stored relative to the field, so moving its matrix moves them all.
  field.m[3][0] += dx;
  field.m[3][1] += dy;
  field.m[3][2] += dz;
  if (layer) layer->shift_origin(dx, dy, dz);
}

void clouds::release() {
  puff_atlas.reset();
  for (auto& t : puff_textures)
    if (t) g_app.release_texture(t);
  delete layer;
  layer = nullptr;
}
