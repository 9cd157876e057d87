// The radar's PPI on the window's draw event: the image of the sweep, rings, the own cross,
// north marker and heading line, EBL and VRM, vessel tracks, the MOB mark, the own hull, the
// other vessels with their course vectors, the text columns with the acquired target and its
// closest point of approach, the bearing scale and the tint. Also the target data the display
// reads of the scene's vehicles.
//
// With the screen's pixel program the image, the bearing scale and the tint go on in one pass
// under everything else (three passes over the whole PPI are most of the display's cost on a
// software rasteriser); the marks drawn after it take the tint in their colours, which is what
// the tint's own pass would have made of them. The pass goes on in parts of the PPI, each through
// the program without the look-ups that are clear there.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "navigation/nav_format.h"
#include "navigation/nav_math.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/state_block.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/instrument_targets.h"
#include "world/radar_screen_program.h"
#include "world/scene_proxie.h"

namespace {


constexpr float degrees = 57.29578f;
constexpr float ellipse_radius = 1.3333f;  // a circle's y radius for an x radius of one (x factor 0.75)
constexpr int max_rings = 200;
constexpr int track_points = 300;  // the last points of a vessel's track on the display
constexpr std::uint32_t track_colour = 0xFF00FF00;  // the texture the tracks are drawn with
constexpr std::uint32_t scale_colour = 0x80FFFFFF;  // the bearing scale, half clear

// Whole degrees of an angle shown 0 to 359 (one turn added when negative), held to an int.
int whole_degrees(float radians) {
  const int d = nav::saturate_int(radians * degrees);
  return d < 0 ? d + 360 : d;
}

// The scene's vehicle k, or null when k names none.
vehicle* vehicle_at(int k) {
  const std::span<vehicle* const> all = g_scene_proxie.scene_vehicles();
  return k >= 0 && static_cast<std::size_t>(k) < all.size() ? all[static_cast<std::size_t>(k)] : nullptr;
}

// A batch of line pairs in the radar's scratch list, drawn with one call.
class line_group {
 public:
  explicit line_group(naval_radar& r) : r_(r) {}
  void add(float x1, float y1, float x2, float y2, std::uint32_t c) {
    if (n_ + 2 > naval_radar::line_capacity) return;
    r_.line_vertices[n_++] = {x1, y1, 0, c};
    r_.line_vertices[n_++] = {x2, y2, 0, c};
  }
  void draw(draw_2d& d) {
    d.draw_vertices(gfx::primitive::line_list, {r_.line_vertices, static_cast<std::size_t>(n_)});
    n_ = 0;
  }

 private:
  naval_radar& r_;
  int n_ = 0;
};

// "%02d:%02d:%02dN": degrees, minutes and seconds of a position's size, and its hemisphere.
void format_dms(char* out, std::size_t size, float v, char positive, char negative) {
  const float a = std::fabs(v);
  const int whole = nav::saturate_int(a);
  const float part = std::isfinite(a) ? a - static_cast<float>(whole) : 0.0f;
  const int minutes = nav::saturate_int(60 * part);
  const int seconds = nav::saturate_int(3600 * part - 60 * static_cast<float>(minutes));
  std::snprintf(out, size, "%02d:%02d:%02d%c", whole, minutes, seconds, v < 0 ? negative : positive);
}

// c as the tint's pass leaves it: the tint's colour laid over it at the tint's alpha.
std::uint32_t tinted(std::uint32_t c, std::uint32_t tint) {
  const float t = static_cast<float>(tint >> 24) / 255.0f;
  std::uint32_t out = c & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const float v = (1 - t) * static_cast<float>(c >> shift & 255u) + t * static_cast<float>(tint >> shift & 255u);
    out |= static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << shift;
  }
  return out;
}

// What the one pass of the screen draws: the rectangle (left, bottom)-(right, top), the sweep's
// image over the box (x1, y1)-(x2, y2), the bearing scale as draw_texture_rotated lays it (centre,
// corner radius, angle) and the tint over both. image_reach is the half size, in the image's clip
// units, of the square beyond which the image is empty (negative when not known).
struct screen_pass {
  float left, bottom, right, top;
  float x1, y1, x2, y2;
  gfx::texture_ptr image;
  std::uint32_t image_colour;
  float image_reach;
  float cx, cy, radius, angle;
  gfx::texture_ptr scale;
  std::uint32_t scale_colour;
  std::uint32_t tint;
};

struct screen_vertex {
  float x, y, z;
  float u0, v0, u1, v1;
};
static_assert(sizeof(screen_vertex) == 28);
constexpr std::uint32_t screen_fvf = gfx::fvf::xyz | gfx::fvf::tex2;

std::array<float, 4> rgba_of(std::uint32_t argb) {
  auto byte = [&](int shift) { return static_cast<float>(argb >> shift & 255u) / 255.0f; };
  return {byte(16), byte(8), byte(0), byte(24)};
}

// The ring of the bearing scale's texture that is not clear, as distances of its look-ups from
// the texture's centre (texture units), with the texels a linear look-up reaches: nearer than
// inner and farther than outer every look-up is clear. Measured once for each texture.
struct scale_ring {
  std::weak_ptr<gfx::texture> of;
  float inner = 0, outer = 1;  // the whole texture until measured
};

scale_ring measure_scale(const gfx::texture_ptr& t) {
  scale_ring r;
  r.of = t;
  gfx::locked_rect lr;
  if (!t || t->width() < 1 || t->height() < 1 || t->lock_rect(0, lr, nullptr, gfx::lock_flag::read_only) != gfx::ok)
    return r;
  const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
  float nearest = 2, farthest = -1;
  for (int y = 0; y < t->height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(lr.bits) + y * lr.pitch);
    for (int x = 0; x < t->width(); ++x) {
      if ((row[x] >> 24) == 0) continue;
      const float d = std::hypot((static_cast<float>(x) + 0.5f) / w - 0.5f, (static_cast<float>(y) + 0.5f) / h - 0.5f);
      nearest = std::min(nearest, d);
      farthest = std::max(farthest, d);
    }
  }
  t->unlock_rect(0);
  // A linear look-up reads the texels round it; two texels' diagonal besides, for rounding.
  const float reach = 2 * std::hypot(1 / w, 1 / h);
  if (farthest < 0) {
    r.inner = 2;  // all clear
    r.outer = -1;
  } else {
    r.inner = nearest - reach;
    r.outer = farthest + reach;
  }
  return r;
}

const scale_ring& scale_ring_of(const gfx::texture_ptr& t) {
  static scale_ring known;
  if (known.of.lock() != t || known.of.expired()) known = measure_scale(t);
  return known;
}

// The screen's rectangle in cells, each drawn by the program with only the look-ups that are not
// clear somewhere in it. Cells of one program side by side in a row, and the same run in the
// rows above, are drawn as one rectangle: shared edges run along whole cells, so that every
// pixel is drawn once.
constexpr int screen_cells = 16;
constexpr std::size_t screen_vertex_capacity = 6 * screen_cells * screen_cells;
std::array<screen_vertex, screen_vertex_capacity> g_screen_vertices;

// The screen in one pass through its pixel program; false (nothing drawn) without it.
bool draw_screen(const screen_pass& p) {
  gfx::device* dev = g_app.device.get();
  if (!dev || !g_radar_screen_shader || !p.image || !(p.x2 > p.x1) || !(p.y2 > p.y1)) return false;
  gfx::device& d = *dev;
  const gfx::state_block states(d);
  // The scale's texture coordinates undo draw_texture_rotated's square: turned by the angle,
  // its y squeezed by the overlay's aspect, corners radius / sqrt 2 along each side.
  const float half = p.radius * 0.70710678f;
  const float ca = std::cos(p.angle), sa = std::sin(p.angle);
  const bool scaled = half > 0;
  auto corner = [&](float x, float y) {
    const float dx = x - p.cx, dy = (y - p.cy) / overlay_shapes::aspect;
    const float along = dx * ca + dy * sa, across = dy * ca - dx * sa;
    return screen_vertex{x, y, 0, (x - p.x1) / (p.x2 - p.x1), 1 - (y - p.y1) / (p.y2 - p.y1),
                         scaled ? 0.5f + along / (2 * half) : -1.0f, scaled ? 0.5f - across / (2 * half) : -1.0f};
  };

  // Where each look-up can matter. The image holds what the sweep painted within the square of
  // its reach, drifted up and to the left by the afterglow: a place needs it when some point of
  // the painted disc lies at or to the right of and below it. The scale is clear within its
  // ring's inner distance and beyond its outer one.
  const int texels = std::max(p.image->width(), 1);
  const bool image_known = p.image_reach >= 0 && p.image_reach < 1;
  const float image_edge = p.image_reach + 4.0f / static_cast<float>(texels);  // rounding and the linear look-up
  auto image_needed = [&](float x0, float y0, float x1, float y1) {
    if (!image_known) return true;
    const float sx = 2 / (p.x2 - p.x1), sy = 2 / (p.y2 - p.y1), mx = 0.5f * (p.x1 + p.x2), my = 0.5f * (p.y1 + p.y2);
    const float X0 = (x0 - mx) * sx, X1 = (x1 - mx) * sx, Y0 = (y0 - my) * sy, Y1 = (y1 - my) * sy;
    if (X0 > image_edge || X1 < -image_edge || Y0 > image_edge || Y1 < -image_edge) return false;
    const float right = std::max(X0, 0.0f), below = std::min(Y1, 0.0f);
    return right * right + below * below <= image_edge * image_edge;
  };
  const scale_ring ring = p.scale && scaled ? scale_ring_of(p.scale) : scale_ring{{}, 2, -1};
  auto scale_needed = [&](float x0, float y0, float x1, float y1) {
    if (!(ring.outer >= ring.inner)) return false;
    auto distance = [&](float x, float y) { return std::hypot(x - p.cx, (y - p.cy) / overlay_shapes::aspect) / (2 * half); };
    const float nearest = distance(std::clamp(p.cx, x0, x1), std::clamp(p.cy, y0, y1));
    const float farthest = distance(std::fabs(x0 - p.cx) > std::fabs(x1 - p.cx) ? x0 : x1,
                                    std::fabs(y0 - p.cy) > std::fabs(y1 - p.cy) ? y0 : y1);
    return nearest <= ring.outer && farthest >= ring.inner;
  };

  d.set_texture(0, p.image);
  d.set_texture(1, p.scale);
  for (int s = 0; s < 2; ++s) {
    // Beyond the image and the scale nothing shows, as beyond their quads.
    d.set_sampler_state(s, gfx::ss::address_u, gfx::texaddress::border);
    d.set_sampler_state(s, gfx::ss::address_v, gfx::texaddress::border);
    d.set_sampler_state(s, gfx::ss::border_color, 0);
    d.set_sampler_state(s, gfx::ss::min_filter, gfx::texfilter::linear);
    d.set_sampler_state(s, gfx::ss::mag_filter, gfx::texfilter::linear);
    d.set_sampler_state(s, gfx::ss::mip_filter, gfx::texfilter::none);
    d.set_texture_stage_state(s, gfx::tss::texcoord_index, static_cast<std::uint32_t>(s));
    d.set_texture_stage_state(s, gfx::tss::texture_transform_flags, gfx::ttf::disable);
  }
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::one);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d.set_render_state(gfx::rs::alpha_test_enable, 0);
  const std::array<float, 4> tint = rgba_of(p.tint), image = rgba_of(p.image_colour);
  // Without a scale texture its look-ups count as clear.
  const std::array<float, 4> scale = {p.scale ? rgba_of(p.scale_colour)[3] : 0.0f, 0, 0, 0};
  d.set_fvf(screen_fvf);

  // The cells by the look-ups they need: bit 0 the image's, bit 1 the scale's. Where neither is
  // needed and the tint is clear the pass leaves the window as it is.
  std::array<std::uint8_t, screen_cells * screen_cells> kind{};
  const float cw = (p.right - p.left) / screen_cells, ch = (p.top - p.bottom) / screen_cells;
  auto cell_x = [&](int i) { return i == screen_cells ? p.right : p.left + static_cast<float>(i) * cw; };
  auto cell_y = [&](int j) { return j == screen_cells ? p.top : p.bottom + static_cast<float>(j) * ch; };
  for (int j = 0; j < screen_cells; ++j)
    for (int i = 0; i < screen_cells; ++i) {
      const float x0 = cell_x(i), x1 = cell_x(i + 1), y0 = cell_y(j), y1 = cell_y(j + 1);
      kind[static_cast<std::size_t>(j * screen_cells + i)] =
          static_cast<std::uint8_t>((image_needed(x0, y0, x1, y1) ? 1 : 0) | (scale_needed(x0, y0, x1, y1) ? 2 : 0));
    }
  const gfx::shader_ptr programs[4] = {g_radar_screen_tint_shader, g_radar_screen_image_shader,
                                       g_radar_screen_scale_shader, g_radar_screen_shader};
  // Runs of one kind along a row, joined with the same run of the rows below.
  struct run {
    int i, end, j0, j1;
  };
  std::array<run, screen_cells * screen_cells> runs;
  std::array<std::uint8_t, screen_cells * screen_cells> run_kind;
  std::size_t count = 0, open_from = 0;
  for (int j = 0; j < screen_cells; ++j) {
    const std::size_t row_from = count;
    for (int i = 0; i < screen_cells;) {
      const std::uint8_t k = kind[static_cast<std::size_t>(j * screen_cells + i)];
      int end = i + 1;
      while (end < screen_cells && kind[static_cast<std::size_t>(j * screen_cells + end)] == k) ++end;
      bool joined = false;
      for (std::size_t o = open_from; o < row_from && !joined; ++o)
        if (runs[o].i == i && runs[o].end == end && runs[o].j1 == j && run_kind[o] == k) {
          runs[o].j1 = j + 1;
          joined = true;
        }
      if (!joined) {
        runs[count] = {i, end, j, j + 1};
        run_kind[count++] = k;
      }
      i = end;
    }
    // Runs that did not reach this row are closed.
    std::size_t keep = open_from;
    for (std::size_t o = open_from; o < row_from; ++o)
      if (runs[o].j1 != j + 1) std::swap(runs[o], runs[keep]), std::swap(run_kind[o], run_kind[keep]), ++keep;
    open_from = keep;
  }
  for (int k = 0; k < 4; ++k) {
    if (k == 0 && (p.tint >> 24) == 0) continue;
    std::size_t n = 0;
    for (std::size_t o = 0; o < count; ++o) {
      if (run_kind[o] != k) continue;
      const run& q = runs[o];
      const screen_vertex a = corner(cell_x(q.i), cell_y(q.j1)), b = corner(cell_x(q.end), cell_y(q.j1)),
                          c = corner(cell_x(q.i), cell_y(q.j0)), e = corner(cell_x(q.end), cell_y(q.j0));
      for (const screen_vertex& v : {a, b, c, c, b, e}) g_screen_vertices[n++] = v;
    }
    if (n == 0) continue;
    // A part's own program, else the whole one (the same sums).
    d.set_pixel_shader(programs[k] ? programs[k] : g_radar_screen_shader);
    d.set_pixel_shader_constant_f(0, tint.data(), 1);
    d.set_pixel_shader_constant_f(1, image.data(), 1);
    d.set_pixel_shader_constant_f(2, scale.data(), 1);
    d.draw_primitive_from_memory(gfx::primitive::triangle_list, static_cast<std::uint32_t>(n / 3), g_screen_vertices.data(),
                                 sizeof(screen_vertex));
  }
  states.apply(d);
  return true;
}

// Overlay units to the current target's pixels (x right and y down from its top-left corner)
// under transforms m and the device's viewport, when that is a scaling and a shift alone.
struct pixel_map {
  float sx, ox, sy, oy;
  float x(float u) const { return sx * u + ox; }
  float y(float v) const { return sy * v + oy; }
};

std::optional<pixel_map> overlay_pixels(const gfx::device& d, const mat4& m) {
  if (d.get_vertex_shader() || m[0][1] != 0 || m[1][0] != 0 || m[0][3] != 0 || m[1][3] != 0 || !(m[3][3] > 0))
    return {};
  const viewport& vp = d.get_viewport();
  const float w = static_cast<float>(vp.width), h = static_cast<float>(vp.height), k = 1 / m[3][3];
  const pixel_map p{0.5f * w * m[0][0] * k, static_cast<float>(vp.x) + 0.5f * w * (1 + m[3][0] * k),
                    -0.5f * h * m[1][1] * k, static_cast<float>(vp.y) + 0.5f * h * (1 - m[3][1] * k)};
  if (!(p.sx > 0) || !(p.sy < 0) || !std::isfinite(p.ox) || !std::isfinite(p.oy)) return {};
  return p;
}

// Where the cache's target lies in the current target's pixels: the PPI's pixels and two more on
// each side (on a multisampled window the pass also shades the pixels its edges cover in part).
struct cache_place {
  pixel_map map;
  float x0, y0, wide, high;
  std::uint32_t tw, th;
};

std::optional<cache_place> cache_place_of(const gfx::device& d, const mat4& m, const screen_pass& p) {
  const std::optional<pixel_map> map = overlay_pixels(d, m);
  if (!map) return {};
  const float left = map->x(p.left), right = map->x(p.right), top = map->y(p.top), bottom = map->y(p.bottom);
  if (!(right > left) || !(bottom > top)) return {};
  cache_place c{*map, std::floor(left) - 2, std::floor(top) - 2, 0, 0, 0, 0};
  c.wide = std::ceil(right) + 2 - c.x0;
  c.high = std::ceil(bottom) + 2 - c.y0;
  if (!(c.wide <= 4096 && c.high <= 4096)) return {};
  c.tw = static_cast<std::uint32_t>(c.wide);
  c.th = static_cast<std::uint32_t>(c.high);
  return c;
}

radar_screen_cache::key cache_key_of(const screen_pass& p, const mat4& m, const viewport& vp, std::uint32_t image_serial) {
  radar_screen_cache::key k;
  const float pass[12] = {p.left, p.bottom, p.right, p.top, p.x1, p.y1, p.x2, p.y2, p.cx, p.cy, p.radius, p.angle};
  std::copy(std::begin(pass), std::end(pass), k.pass);
  std::copy(m.data(), m.data() + 16, k.transform);
  const std::uint32_t place[4] = {vp.x, vp.y, vp.width, vp.height};
  std::copy(std::begin(place), std::end(place), k.viewport);
  k.colours[0] = p.image_colour;
  k.colours[1] = p.scale ? p.scale_colour : 0;
  k.colours[2] = p.tint;
  k.image_serial = image_serial;
  return k;
}

std::array<gfx::shader_ptr, 4> screen_programs() {
  return {g_radar_screen_shader, g_radar_screen_image_shader, g_radar_screen_scale_shader, g_radar_screen_tint_shader};
}

// The pass of key k drawn into the cache's target (which is large enough) under the device's
// current transforms and viewport vp, and recorded as what the target holds.
bool draw_into_cache(radar_screen_cache& cache, gfx::device& d, const screen_pass& p, const cache_place& at,
                     const viewport& vp, const radar_screen_cache::key& k) {
  cache.valid = false;
  gfx::surface_ptr surface;
  if (cache.target->surface_level(0, surface) != gfx::ok) return false;
  const gfx::state_block states(d);
  d.set_render_target(0, surface);
  d.set_depth_stencil_surface(nullptr);
  d.set_viewport({0, 0, at.tw, at.th, vp.min_z, vp.max_z});
  d.clear(gfx::clear_target, 0x00000000, 1, 0);
  // The window's clip units to the target's: the same pixels, moved to the target's corner.
  const float a = static_cast<float>(vp.width) / at.wide, c = static_cast<float>(vp.height) / at.high;
  const float b = a + 2 * (static_cast<float>(vp.x) - at.x0) / at.wide - 1;
  const float e = 1 - c - 2 * (static_cast<float>(vp.y) - at.y0) / at.high;
  mat4 to_target = mat4::identity();
  to_target[0][0] = a;
  to_target[1][1] = c;
  to_target[3][0] = b;
  to_target[3][1] = e;
  d.set_transform(gfx::ts::projection, d.transform(gfx::ts::projection) * to_target);
  d.set_render_state(gfx::rs::clip_plane_enable, 0);
  d.set_render_state(gfx::rs::scissor_test_enable, 0);
  d.set_render_state(gfx::rs::zenable, 0);
  // A pixel and a half beyond the PPI's edges (within the margin), the look-ups carried on.
  screen_pass wider = p;
  wider.left -= 1.5f / at.map.sx;
  wider.right += 1.5f / at.map.sx;
  wider.top -= 1.5f / at.map.sy;
  wider.bottom += 1.5f / at.map.sy;
  const bool drawn = draw_screen(wider);
  states.apply(d);
  if (!drawn) return false;
  cache.inputs = k;
  cache.image = p.image;
  cache.scale = p.scale;
  const std::array<gfx::shader_ptr, 4> programs = screen_programs();
  for (int i = 0; i < 4; ++i) cache.programs[i] = programs[static_cast<std::size_t>(i)];
  cache.world = d.transform(gfx::ts::world);
  cache.view = d.transform(gfx::ts::view);
  cache.projection = d.transform(gfx::ts::projection);
  cache.valid = true;
  ++cache.draws;
  return true;
}

// The screen's pass through the cache: drawn into the cache's target (pixel for pixel as it would
// fall in the window) when what it shows changed, then the target laid over the PPI with one quad
// (premultiplied, as the pass blends). made_with is the instance's picture target, image_serial
// the writes into the image shown. False, with nothing drawn, when the cache cannot serve.
bool draw_screen_cached(radar_screen_cache& cache, const screen_pass& p, const gfx::texture_ptr& made_with,
                        std::uint32_t image_serial) {
  gfx::device* dev = g_app.device.get();
  if (!dev || !g_radar_screen_shader || !p.image || !made_with) return false;
  gfx::device& d = *dev;
  const mat4 m = d.transform(gfx::ts::world) * d.transform(gfx::ts::view) * d.transform(gfx::ts::projection);
  const std::optional<cache_place> at = cache_place_of(d, m, p);
  if (!at) return false;
  const pixel_map* map = &at->map;
  const float x0 = at->x0, y0 = at->y0;
  const std::uint32_t tw = at->tw, th = at->th;
  // A target that is large enough serves (a window dragged by part of a pixel needs no new one).
  if (!cache.target || cache.made_with.lock() != made_with || static_cast<std::uint32_t>(cache.target->width()) < tw ||
      static_cast<std::uint32_t>(cache.target->height()) < th) {
    cache.target.reset();
    cache.valid = false;
    if (d.create_texture(static_cast<int>(tw), static_cast<int>(th), 1, gfx::usage::render_target,
                         gfx::format::a8r8g8b8, gfx::pool::default_pool, cache.target) != gfx::ok) {
      cache.target.reset();
      return false;
    }
    cache.made_with = made_with;
  }

  const viewport vp = d.get_viewport();
  const radar_screen_cache::key k = cache_key_of(p, m, vp, image_serial);
  const std::array<gfx::shader_ptr, 4> programs = screen_programs();
  bool same = cache.valid && std::memcmp(&k, &cache.inputs, sizeof k) == 0 && cache.image.lock() == p.image &&
              cache.scale.lock() == p.scale;
  for (int i = 0; i < 4 && same; ++i) same = cache.programs[i].lock() == programs[static_cast<std::size_t>(i)];
  if (!same && !draw_into_cache(cache, d, p, *at, vp, k)) return false;

  // The target over the PPI: each pixel's centre on its texel's centre, the nearest texel. A
  // pixel's centre is at its whole coordinates (the device keeps Direct3D's rule), a texel's
  // half a texel in.
  struct quad_vertex {
    float x, y, z, u, v;
  };
  const float tu = static_cast<float>(cache.target->width()), tv = static_cast<float>(cache.target->height());
  auto corner = [&](float x, float y) {
    return quad_vertex{x, y, 0, (map->x(x) - x0 + 0.5f) / tu, (map->y(y) - y0 + 0.5f) / tv};
  };
  const quad_vertex quad[4] = {corner(p.left, p.top), corner(p.right, p.top), corner(p.left, p.bottom),
                               corner(p.right, p.bottom)};
  const gfx::state_block states(d);
  d.set_texture(0, cache.target);
  d.set_sampler_state(0, gfx::ss::address_u, gfx::texaddress::clamp);
  d.set_sampler_state(0, gfx::ss::address_v, gfx::texaddress::clamp);
  d.set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::point);
  d.set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::point);
  d.set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::none);
  d.set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
  d.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::disable);
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::texture);
  d.set_texture_stage_state(0, gfx::tss::alpha_op, gfx::texop::select_arg1);
  d.set_texture_stage_state(0, gfx::tss::alpha_arg1, gfx::texarg::texture);
  d.set_texture_stage_state(1, gfx::tss::color_op, gfx::texop::disable);
  d.set_texture_stage_state(1, gfx::tss::alpha_op, gfx::texop::disable);
  d.set_pixel_shader(nullptr);
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::one);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  d.set_render_state(gfx::rs::alpha_test_enable, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  // The pass's program shades the pixels its edges cover in part; so does this quad.
  d.set_render_state(gfx::rs::full_pixels_only, 0);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::tex1);
  d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(quad_vertex));
  states.apply(d);
  return true;
}

}  // namespace

void naval_radar::refresh_screen_cache() {
  radar_screen_cache& cache = screen_cache;
  gfx::device* dev = g_app.device.get();
  if (!cache_screen || !cache.valid || !cache.target || !dev || !g_radar_screen_shader) return;
  // A target of an older device (reset since) is left to the draw to make again.
  const gfx::texture_ptr& picture = picture_texture();
  if (!picture || cache.made_with.lock() != picture) return;
  const std::uint32_t serial = image_serials[shown_half()];
  const gfx::texture_ptr image = shown_texture();
  if (!image || (cache.inputs.image_serial == serial && cache.image.lock() == image)) return;
  // The pass as the window last drew it, with the image this frame shows: when nothing else
  // changed before the draw, the draw finds it in the cache.
  const radar_screen_cache::key& last = cache.inputs;
  const float* q = last.pass;
  const gfx::texture_ptr scale = cache.scale.lock();
  const screen_pass p{q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], image, last.colours[0], image_reach(), q[8], q[9],
                      q[10], q[11], scale, scale ? last.colours[1] : scale_colour, last.colours[2]};
  gfx::device& d = *dev;
  const gfx::state_block states(d);
  // The states the windows are drawn with.
  d.set_transform(gfx::ts::world, cache.world);
  d.set_transform(gfx::ts::view, cache.view);
  d.set_transform(gfx::ts::projection, cache.projection);
  const viewport vp{last.viewport[0], last.viewport[1], last.viewport[2], last.viewport[3], 0, 1};
  d.set_viewport(vp);
  for (auto [state, value] : {std::pair{gfx::rs::fill_mode, gfx::fill::solid}, {gfx::rs::cull_mode, gfx::cull::none},
                              {gfx::rs::zenable, 0u}, {gfx::rs::lighting, 0u}, {gfx::rs::fog_enable, 0u},
                              {gfx::rs::stencil_enable, 0u}, {gfx::rs::multisample_antialias, 0u}})
    d.set_render_state(state, value);
  d.set_vertex_shader(nullptr);
  const mat4 m = cache.world * cache.view * cache.projection;
  const std::optional<cache_place> at = cache_place_of(d, m, p);
  const bool fits = at && static_cast<std::uint32_t>(cache.target->width()) >= at->tw &&
                    static_cast<std::uint32_t>(cache.target->height()) >= at->th;
  if (fits) {
    const bool own_scene = !d.in_scene();
    // A failed pass leaves the cache marked invalid, for the draw to make again.
    if (!own_scene || d.begin_scene() == gfx::ok) {
      draw_into_cache(cache, d, p, *at, vp, cache_key_of(p, m, vp, serial));
      if (own_scene) d.end_scene();
    }
  }
  states.apply(d);
}

vec3 naval_radar::target_position(int k) const {
  const vehicle* v = vehicle_at(k);
  return v && v->mass_frame ? v->mass_frame->get_position() : vec3{0, 0, 0};
}

float naval_radar::target_course(int k) const {
  const vehicle* v = vehicle_at(k);
  return v ? v->heading : 0.0f;
}

const char* naval_radar::target_name(int k) const {
  const vehicle* v = vehicle_at(k);
  return v ? v->name : "";
}

float naval_radar::target_speed(int k) const {
  const vehicle* v = vehicle_at(k);
  return v ? v->speed : 0.0f;
}

std::optional<radar_cpa> naval_radar::compute_cpa(int k) const {
  const vehicle* own = g_nav_scene.vehicle_now();
  const vehicle* other = vehicle_at(k);
  if (!own || !other || own == other || k == own->vehicle_index || !own->mass_frame || !other->mass_frame) return {};
  const mat4& mo = own->mass_frame->world;
  const mat4& mt = other->mass_frame->world;
  const vec3 vr = mo.forward() * own->speed - mt.forward() * other->speed;  // own velocity relative to the target
  const vec3 d = mt.position() - mo.position();
  const float speed = length(vr), distance = length(d);
  // A target at the own place or moving with the own vessel has no closest point: no direction
  // to take a unit vector of.
  constexpr float least = 1e-4f;
  if (!(speed > least) || !(distance > least) || !std::isfinite(speed) || !std::isfinite(distance)) return {};
  const vec3 vr_unit = vr / speed, d_unit = d / distance;
  radar_cpa c;
  c.closing = dot(vr, d_unit);
  c.along = dot(d, vr_unit);
  if (!(c.closing > 0)) return {};
  c.cpa = length(cross(vr_unit, d_unit)) * distance;
  c.tcpa = c.along / c.closing;
  c.angle = std::atan2(-vr.x, -vr.z) - rotation;
  if (!std::isfinite(c.cpa) || !std::isfinite(c.tcpa) || !std::isfinite(c.angle)) return {};
  return c;
}

void naval_radar::draw_display(draw_2d& d, float s) {
  const scene_proxie& w = g_scene_proxie;
  const int f = s < 1.2f ? font_small : font_normal;
  const float width = ppi_right - ppi_left, height = ppi_top - ppi_bottom;
  const float hx = radius_factor * width, hy = radius_factor * height;
  const float range_m = range_nm * metres_per_nm;
  const float kx = hx / range_m, ky = hy / range_m;
  const float ox = offset_east * kx, oy = offset_north * ky;
  const float cx = ppi_centre_x + ox, cy = ppi_centre_y + oy + centre_lift * height;
  const float entry = range_entry().range_nm;
  const float ext = 1 + std::hypot(offset_east, offset_north) / (entry * metres_per_nm);
  float longitude = 0, latitude = 0;
  w.world_to_geo(longitude, latitude, own_x, own_z);
  const float R = rotation, cos_r = std::cos(R), sin_r = std::sin(R);
  auto screen_x = [&](float dx, float dz) { return cx + (dx * cos_r - dz * sin_r) * kx; };
  auto screen_y = [&](float dx, float dz) { return cy + (dz * cos_r + dx * sin_r) * ky; };
  const float lh = 0.05f * s, cw = 0.17f * s;
  const std::span<vehicle* const> vehicles = w.scene_vehicles();
  const vehicle* own = g_nav_scene.vehicle_now();
  // Whether a vehicle lies within the range of the own position.
  auto in_range = [&](const vehicle& v) {
    if (!v.mass_frame) return false;
    const vec3 p = v.mass_frame->get_position();
    return std::hypot(p.x - own_x, p.z - own_z) <= entry * metres_per_nm;
  };
  char text[96];
  line_group lines(*this);

  // 1, 2. The image of the sweep, centred on the own point (with the scale and the tint when
  // they go on in the same pass).
  d.set_clip_rect(ppi_left, ppi_bottom, ppi_right, ppi_top);
  const float scale_radius = 1.42f * ext * ebl_length * hx;
  const screen_pass screen{ppi_left,
                           ppi_bottom,
                           ppi_right,
                           ppi_top,
                           cx - hx / picture_zoom,
                           cy - hy / picture_zoom,
                           cx + hx / picture_zoom,
                           cy + hy / picture_zoom,
                           shown_texture(),
                           d.current_white,
                           image_reach(),
                           cx,
                           cy,
                           scale_radius,
                           scale_rotation,
                           w.global_textures[texture_slot::radar_screen],
                           scale_colour,
                           tint_color};
  bool one_pass =
      cache_screen && draw_screen_cached(screen_cache, screen, picture_texture(), image_serials[shown_half()]);
  if (!one_pass) {
    screen_cache.valid = false;
    one_pass = draw_screen(screen);
  }
  if (!one_pass) d.draw_texture(screen.x1, screen.y1, screen.x2, screen.y2, d.current_white, screen.image);
  drawn = true;
  // The marks' colours, tinted when the tint went on under them.
  auto ink = [&](std::uint32_t c) { return one_pass ? tinted(c, tint_color) : c; };
  const std::uint32_t text_ink = ink(text_color), dim_ink = ink(dim_color), line_ink = ink(line_color),
                      marker_ink = ink(marker_color), cpa_ink = ink(cpa_color), hull_ink = ink(hull_color);
  d.begin_text(f);

  // 4. Range rings.
  if (rings_on && ring_nm > 0) {
    int n = 0;
    for (float r = ring_nm; r < entry * ext + 0.01f && n < max_rings; r = ring_nm * static_cast<float>(++n + 1))
      d.draw_circle(cx, cy, ellipse_radius * r * metres_per_nm * kx, dim_ink, 36, 0, 0.75f);
  }

  // 5. The own cross, north marker, heading line, off-centre cross, EBL and VRM; their texts go
  // down the left column under RANGE and RING.
  float column_y = ppi_top - 4 * lh;
  auto column_text = [&](const char* t) {
    d.draw_text_at(ppi_left + 0.05f, column_y, t, text_ink, 1, 1, f);
    column_y -= lh;
  };
  lines.add(cx - 0.05f, cy, cx + 0.05f, cy, dim_ink);
  lines.add(cx, cy - 0.0667f, cx, cy + 0.0667f, dim_ink);
  const float north = R + pi / 2;
  lines.add(cx + 0.75f * ext * hx * std::cos(north), cy + 0.75f * ext * hy * std::sin(north),
            cx + ext * hx * std::cos(north), cy + ext * hy * std::sin(north), line_ink);
  lines.add(cx, cy, cx + ext * hx * std::sin(own_heading - R), cy + ext * hy * std::cos(own_heading - R), dim_ink);
  if (ox != 0 || oy != 0) {
    lines.add(cx - ox - 0.03f, cy - oy, cx - ox + 0.03f, cy - oy, line_ink);
    lines.add(cx - ox, cy - oy - 0.04f, cx - ox, cy - oy + 0.04f, line_ink);
    column_text("OFF-C");
  }
  if (ebl_on) {
    const float e = ebl_bearing - scale_rotation;
    lines.add(cx, cy, cx + ebl_length * hx * ext * std::sin(e), cy + ebl_length * hy * ext * std::cos(e), marker_ink);
    std::snprintf(text, sizeof text, "EBL %03d~", whole_degrees(ebl_bearing));
    column_text(text);
  }
  if (vrm_on) {
    d.draw_circle(cx, cy, ellipse_radius * vrm_nm * metres_per_nm * kx * ext, marker_ink, 36, 0, 0.75f);
    std::snprintf(text, sizeof text, "VRM %4.2f NM", static_cast<double>(vrm_nm * ext));
    column_text(text);
  }
  lines.draw(d);

  // 6. Vessel tracks: the last points of each geographic track, every other gap left out.
  if (overlay_on && g_app.device) {
    gfx::device& dev = *g_app.device;
    const mat4 w0 = dev.transform(gfx::ts::world);
    const float scale = 60 / range_nm;  // 60 NM to a degree of latitude
    const mat4 m = mat4::translation(-longitude, -latitude, 0) *
                   mat4::scaling(std::cos(latitude / degrees), 1, 1) * mat4::rotation_z(R) *
                   mat4::scaling(scale * hx, scale * hy, 1) * mat4::translation(cx, cy, 0) * w0;
    dev.set_texture(0, w.global_textures[texture_slot::green]);
    // Tinted, the green comes from the texture factor.
    const std::uint32_t colour_op = dev.texture_stage_state(0, gfx::tss::color_op);
    const std::uint32_t colour_arg = dev.texture_stage_state(0, gfx::tss::color_arg1);
    const std::uint32_t factor = dev.render_state(gfx::rs::texture_factor);
    if (one_pass) {
      dev.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
      dev.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::tfactor);
      dev.set_render_state(gfx::rs::texture_factor, ink(track_colour));
    }
    dev.set_transform(gfx::ts::world, m);
    dev.set_fvf(gfx::fvf::xyz);
    for (vehicle* v : vehicles) {
      if (!v || !v->long_track || !in_range(*v)) continue;
      const int count = std::clamp(v->long_track_count, 0, vehicle::history_size);
      const int n = std::clamp(count - 2, 0, track_points);
      const int first = std::max(0, count - 1 - n);
      if (n / 2 > 0)
        dev.draw_primitive_from_memory(gfx::primitive::line_list, static_cast<std::uint32_t>(n / 2),
                                       v->long_track.get() + first, sizeof(vec3));
    }
    dev.set_transform(gfx::ts::world, w0);
    dev.set_texture(0, nullptr);
    dev.set_texture_stage_state(0, gfx::tss::color_op, colour_op);
    dev.set_texture_stage_state(0, gfx::tss::color_arg1, colour_arg);
    dev.set_render_state(gfx::rs::texture_factor, factor);
  }

  // 7. The man-overboard mark, a diamond.
  if (mob_on) {
    const float dx = mob_east - own_x - w.origin_x, dz = mob_north - own_z - w.origin_z;
    d.fill_circle(screen_x(dx, dz), screen_y(dx, dz), 0.02f, marker_ink, 4, 0, 0.75f);
  }

  // 8. The own vessel's hull at its place, turned by its heading.
  if (own && own->mass_frame) {
    const vec3 p = own->mass_frame->get_position();
    const float dx = p.x - own_x, dz = p.z - own_z;
    const vec3 lo = own->model ? own->model->box_min : vec3{0, 0, 0};
    const vec3 hi = own->model ? own->model->box_max : vec3{0, 0, 0};
    d.fill_hull_symbol_table(screen_x(dx, dz), screen_y(dx, dz), 0.5f * (hi.x - lo.x) * ky, 0.5f * (hi.z - lo.z) * ky,
                             R - own->heading, hull_ink);
  }

  // 9. With a target acquired, every vessel within the range: a box round the target with its
  // number, a circle round the others, and each one's course vector.
  const int tk = target - 1;
  const bool acquired = target > 0 && vehicle_at(tk) != nullptr;
  if (acquired) {
    for (std::size_t k = 0; k < vehicles.size(); ++k) {
      const vehicle* v = vehicles[k];
      if (!v || !in_range(*v)) continue;
      const vec3 p = v->mass_frame->get_position();
      const float px = screen_x(p.x - own_x, p.z - own_z), py = screen_y(p.x - own_x, p.z - own_z);
      if (static_cast<int>(k) == tk) {
        d.draw_rect(px - 0.015f, py - 0.02f, px + 0.015f, py + 0.02f, line_ink);
        std::snprintf(text, sizeof text, "%d", static_cast<int>(k) + 1);
        d.draw_text_at(px + 0.015f, py + 0.02f, text, text_ink, 1, 1, f);
      } else {
        d.draw_circle(px, py, 0.02f, line_ink, 8, 0, 0.75f);
      }
      const float a = v->heading - R;
      lines.add(px, py, px + 0.075f * std::sin(a), py + 0.1f * std::cos(a), line_ink);
    }
    lines.draw(d);
  }

  // 10. The texts of the columns in a batch of their own.
  d.end_text(f);
  d.set_clip_rect(ppi_left, ppi_bottom, ppi_right, ppi_top);
  d.begin_text(f);
  auto put = [&](float x, float y, const char* t) { d.draw_text_at(x, y, t, text_ink, 1, 1, f); };

  // 11, 12. Range and rings on the left, orientation and zoom on the right.
  std::snprintf(text, sizeof text, "RANGE: %3.2f NM",
                static_cast<double>(range_nm + std::hypot(offset_east, offset_north) / metres_per_nm));
  put(ppi_left + 0.05f, ppi_top - 2 * lh, text);
  std::snprintf(text, sizeof text, "RING: %3.2f NM", static_cast<double>(ring_nm));
  put(ppi_left + 0.05f, ppi_top - 3 * lh, text);
  static constexpr const char* orientations[4] = {"NORTH UP", "HEAD UP", "COURSE UP", "TRUE MO"};
  put(ppi_right - 0.2f * s, ppi_top - 2 * lh, orientations[std::clamp(mode, 0, 3)]);
  std::snprintf(text, sizeof text, "ZOOM: %3.1f", static_cast<double>(entry / range_nm));
  put(ppi_right - 0.2f * s, ppi_top - 3 * lh, text);

  // 13. The bottom block: own ship, heading, position, and the target's columns.
  const float y0 = ppi_bottom + 4 * lh;
  auto column_x = [&](int i) { return ppi_left + 0.03f + static_cast<float>(i) * cw; };
  put(column_x(0), y0, "OWN SHIP");
  if (own) {
    std::snprintf(text, sizeof text, "%d. %s", own->vehicle_index + 1, own->name);
    put(column_x(0), y0 - lh, text);
    put(column_x(0), y0 - 2.5f * lh, "SPEED");
    std::snprintf(text, sizeof text, "%3.1f KT", static_cast<double>(nav::knots_per_metre_second * own_speed));
    put(column_x(0), y0 - 3.5f * lh, text);
  } else {
    put(column_x(0), y0 - lh, "--- NA");
    put(column_x(0), y0 - 2.5f * lh, "SPEED");
    put(column_x(0), y0 - 3.5f * lh, "--- KT");
  }
  put(column_x(1), y0, "HEADING");
  std::snprintf(text, sizeof text, "%3.1f~", static_cast<double>(nav::heading_degrees(own_heading)));
  put(column_x(1), y0 - lh, text);
  put(column_x(2), y0, "POSITION");
  format_dms(text, sizeof text, latitude, 'N', 'S');
  put(column_x(2), y0 - lh, text);
  format_dms(text, sizeof text, longitude, 'E', 'W');
  put(column_x(2), y0 - 2 * lh, text);

  if (acquired) {
    const vec3 p = target_position(tk);
    const float dx = p.x - own_x, dz = p.z - own_z;
    put(column_x(3), y0, "TARGET");
    std::snprintf(text, sizeof text, "%d. %s", tk + 1, target_name(tk));
    put(column_x(3), y0 - lh, text);
    std::snprintf(text, sizeof text, "RNG: %3.1f NM", static_cast<double>(std::hypot(dx, dz) / metres_per_nm));
    put(column_x(3), y0 - 2.5f * lh, text);
    std::snprintf(text, sizeof text, "BRG: %03d~", whole_degrees(std::atan2(dx, dz) - R));
    put(column_x(3), y0 - 3.5f * lh, text);
    std::snprintf(text, sizeof text, "CSE: %03d~", whole_degrees(target_course(tk)));
    put(column_x(4), y0, text);
    std::snprintf(text, sizeof text, "SPD: %3.1f KT", static_cast<double>(nav::knots_per_metre_second * target_speed(tk)));
    put(column_x(4), y0 - lh, text);

    // 14. The closest point of approach; under 500 m its vector and circle too.
    if (const std::optional<radar_cpa> c = compute_cpa(tk)) {
      std::snprintf(text, sizeof text, "CPA: %4d M", nav::saturate_int(c->cpa));
      put(column_x(5), y0, text);
      if (c->tcpa < 600)
        std::snprintf(text, sizeof text, "TCPA: %d SC", nav::saturate_int(c->tcpa));
      else
        std::snprintf(text, sizeof text, "TCPA: %d MN", nav::saturate_int(c->tcpa / 60));
      put(column_x(5), y0 - lh, text);
      if (c->cpa < 500) {
        const float qx = screen_x(dx - offset_east, dz - offset_north), qy = screen_y(dx - offset_east, dz - offset_north);
        lines.add(qx, qy, qx + std::sin(c->angle) * kx * c->along, qy + std::cos(c->angle) * ky * c->along, cpa_ink);
        lines.draw(d);
        d.draw_circle(cx - ox, cy - oy, ellipse_radius * c->cpa * kx, cpa_ink, 36, 0, 0.75f);
      }
    } else {
      put(column_x(5), y0, "CPA: --- M");
      put(column_x(5), y0 - lh, "TCPA: --- SC");
    }
  }
  d.end_text(f);

  // 16. The bearing scale, turned with the scale's reference.
  if (!one_pass) d.draw_texture_rotated(cx, cy, scale_radius, scale_rotation, scale_colour, screen.scale);

  // 17. The lines over the bottom block and between its columns.
  lines.add(ppi_left + 0.02f, ppi_bottom + 5 * lh, ppi_right, ppi_bottom + 5 * lh, line_ink);
  lines.add(ppi_left + 3 * cw, ppi_bottom + 5 * lh, ppi_left + 3 * cw, ppi_bottom, line_ink);
  lines.draw(d);

  // 18. The tint of the COLOR knob over the whole PPI and a little beyond its bottom and right
  // edges (only that margin when it went on with the image).
  disable_clip_planes();
  if (one_pass) {
    d.fill_rect(ppi_left, ppi_bottom - 0.02f, ppi_right + 0.02f, ppi_bottom, tint_color);
    d.fill_rect(ppi_right, ppi_bottom, ppi_right + 0.02f, ppi_top, tint_color);
  } else {
    d.fill_rect(ppi_left, ppi_bottom - 0.02f, ppi_right + 0.02f, ppi_top, tint_color);
  }
}
