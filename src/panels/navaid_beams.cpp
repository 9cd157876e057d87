/*
 * Turns the stations the instruments receive into coloured triangles and draws them.
 * draw_navaid_beams gathers the camera and the received indexes into a view, places each station
 * in world coordinates and has station_triangles fill one reused vertex array, which is drawn
 * before the next station overwrites it. Render states are set once before the loop and changed
 * back after it.
 */
#include "panels/navaid_beams.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "world/scene_proxie.h"

namespace navaid_beams {

namespace {

// The localiser's glide plane rises this much (radians) from the station.
constexpr float glide_slope = 0.07f;

color_vertex at(const vec3& p, std::uint32_t c) { return {p.x, p.y, p.z, c}; }

}  // namespace

int station_triangles(const navaid& n, int index, const vec3& s, const view& in, std::span<color_vertex> v) {
  // A negative index must go first, as it would match the -1 that means nothing received. Six
  // vertices are the largest shape built below.
  if (index < 0 || v.size() < 6) return 0;
  const vec3& c = in.camera;
  const float dx = s.x - c.x, dz = s.z - c.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (n.kind == 1 && index == in.adf) {
    // A thin upright wedge that always faces the viewer.
    const vec3 r{in.camera_right.x * 200, in.camera_right.y * 200, in.camera_right.z * 200};
    v[0] = at(s, opaque);
    v[1] = at({s.x + r.x, s.y + 10000 + r.y, s.z + r.z}, faded);
    v[2] = at({s.x - r.x, s.y + 10000 - r.y, s.z - r.z}, faded);
    return 3;
  }
  if (n.kind == 2 && index == in.vor) {
    // A band along the radial on the camera's side, kept 50 to 100 m below the eye.
    const float length = d + 5000;
    // The length reaches 5000 beyond the camera's distance. Radial 0 runs along +z and a quarter
    // turn along +x.
    const vec3 u{length * std::sin(in.vor_radial), 0, length * std::cos(in.vor_radial)};
    const vec3 q0{s.x, c.y - 100, s.z}, q1{s.x, c.y - 50, s.z};
    // A positive dot product means the radial points away from the camera, so the band is flipped.
    // With the camera at z 0, the station at z 1000 and radial 0, it runs from 1000 back to -5000,
    // past the viewer.
    const float side = dx * u.x + dz * u.z >= 0 ? -1.0f : 1.0f;
    const vec3 q2{q1.x + side * u.x, q1.y, q1.z + side * u.z}, q3{q0.x + side * u.x, q0.y, q0.z + side * u.z};
    v[0] = at(q0, faded);
    v[1] = at(q1, opaque);
    v[2] = at(q2, opaque);
    v[3] = at(q2, opaque);
    v[4] = at(q3, faded);
    v[5] = at(q0, faded);
    return 6;
  }
  if (n.kind == 3 && index == in.ils) {
    // The glide plane from the station out along the approach to the camera's distance.
    const float h = n.heading / 57.29578f + 3.1415927f;
    // The heading is converted from degrees and turned by half a circle, so the plane extends back
    // against it: heading 90 puts the far end at -x.
    const vec3 p0 = s, p1{s.x, s.y - 5, s.z};
    // At a distance of 10000 the far edge lies about 699 above the station.
    const vec3 p2{s.x + d * std::sin(h), s.y + d * std::sin(glide_slope), s.z + d * std::cos(h)};
    const vec3 p3{p2.x, p2.y - 50, p2.z};
    v[0] = at(p0, opaque);
    v[1] = at(p1, faded);
    v[2] = at(p2, opaque);
    v[3] = at(p1, faded);
    v[4] = at(p3, faded);
    v[5] = at(p2, opaque);
    return 6;
  }
  return 0;
}

}  // namespace navaid_beams

void draw_navaid_beams(scene_proxie& w) {
  gfx::device* d = g_app.device.get();
  // The application's navaid-overlay flag is the beams' option: on from the start.
  if (!d || !g_app.show_navaid_beams || w.navaid_count <= 0) return;
  navaid_beams::view in;
  // Without a camera matrix the view keeps its defaults, the origin and the x axis.
  if (w.camera_world) {
    const mat4& m = *w.camera_world;
    in.camera = {m.m[3][0], m.m[3][1], m.m[3][2]};
    in.camera_right = {m.m[0][0], m.m[0][1], m.m[0][2]};
  }
  in.adf = w.tracked_adf;
  in.vor = w.tracked_vor;
  in.ils = w.tracked_ils;
  in.vor_radial = w.tracked_vor_radial;

  color_vertex v[navaid_beams::vertex_capacity];
  d->set_transform(gfx::ts::world, mat4::identity());
  d->set_material(w.white_material);
  d->set_texture(0, nullptr);
  d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d->set_render_state(gfx::rs::lighting, 0);
  d->set_render_state(gfx::rs::fog_enable, 0);
  d->set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  // Limits the loop to the array even if the stated count is larger.
  const int count = std::min(w.navaid_count, scene_proxie::navaid_capacity);
  for (int i = 0; i < count; ++i) {
    const navaid& n = w.navaids[i];
    vec3 s{0, n.altitude - w.origin_y, 0};
    w.geo_to_world(n.east, n.north, s.x, s.z);
    const int k = navaid_beams::station_triangles(n, i, s, in, v);
    // The vertex count becomes a triangle count: 3 gives 1 and 6 gives 2.
    if (k > 0) d->draw_primitive_from_memory(gfx::primitive::triangle_list, k / 3, v, sizeof(color_vertex));
  }
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d->set_render_state(gfx::rs::lighting, 1);
  d->set_render_state(gfx::rs::fog_enable, 1);
}
