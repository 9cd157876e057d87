// The chart's own picture of the scenery, rendered into the instance's chart target: straight
// down for the 2D charts (the objects as flat sand-coloured shapes, or the land, sea bottom and
// objects above the water), in perspective from above and behind for the 3D marine map with its
// marks and boats; and the 3D chart's window drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "gui/draw_2d.h"
#include "navigation/instrument_picture.h"
#include "navigation/nav_format.h"
#include "navigation/nav_math.h"
#include "navigation/naval_map.h"
#include "platform/gfx/device.h"
#include "scene_graph/camera.h"
#include "scene_graph/mesh.h"
#include "vehicle/record/vehicle.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

// Renders the scenery from above into a texture that the chart later draws like any other picture.
// render_picture saves the device and global state in a picture_state, sets its own view, light
// and colours, and draws the land and object groups inside the callback it gives to
// render_instrument_picture. For the perspective kind draw_3d_marks follows, laying 2D shapes flat
// on the world, and then draw_3d_vessels. prepare_picture makes a first picture round the camera,
// and draw_3d_overlay puts the finished texture on the pad. Texture slots follow from the chart
// instance, so writer and reader must compute them alike.
constexpr float half_turn = 3.14159265f;
constexpr std::uint32_t white = 0xFFFFFFFF, black = 0xFF000000, red = 0xFFFF0000, blue = 0xFF0000FF;
constexpr std::uint32_t waypoint_fill = 0xC000FF00, camera_fill = 0xC0FFFFFF, free_camera_arrow = 0xC0FFFF00;
constexpr int boat_model = 2, ship_model = 3;  // the scene's common models "boat1.x" and "boat2.x"
constexpr float ship_length = 50;              // metres: from here on the larger boat
// Metres round the camera of the prepared picture: the bay and the island whole, so that it draws
// what a chart opened there first shows.
constexpr float prepared_extent = 8000;

// A white directional light shining obliquely downwards. Its ambient part is black, which leaves
// the base brightness to the ambient colour that render_picture sets.
gfx::light chart_light() {
  gfx::light l;
  l.type = gfx::light_type::directional;
  l.diffuse = {1, 1, 1, 1};
  l.specular = {0.5f, 0.5f, 0.5f, 1};
  l.ambient = {0, 0, 0, 1};
  l.direction = {-0.5f, -0.5f, 0.5f};
  l.range = 100000;
  return l;
}

// Everything the picture changes that the rest of the frame reads, put back when it goes, on
// every path.
class picture_state {
 public:
  // Must be built before the first change, since it reads the values as they stand. Whatever else
  // the picture comes to change has to be added both here and in the destructor, or it leaks into
  // the rest of the frame.
  explicit picture_state(gfx::device& d)
      : d_(d), view_(d.transform(gfx::ts::view)), projection_(d.transform(gfx::ts::projection)),
        world_(d.transform(gfx::ts::world)) {
    d.get_light(0, light_);
    d.get_light_enable(0, light_on_);
    clip_planes_ = d.render_state(gfx::rs::clip_plane_enable);
    const scene_proxie& w = g_scene_proxie;
    current_light_ = w.sky_light;
    night_ = w.night;
    if (w.camera_projection) camera_projection_ = *w.camera_projection;
    if (w.camera_projection_far) camera_projection_far_ = *w.camera_projection_far;
    colours_[0] = g_app.fog_color;
    colours_[1] = g_app.clear_color;
    colours_[2] = g_app.ambient_color;
    no_culling_ = g_app.no_culling;
  }
  // The sky light matters most here: during the picture it points at a local of render_picture,
  // which is gone once that returns. The camera projections are written through their pointers,
  // which are tested again first.
  ~picture_state() {
    scene_proxie& w = g_scene_proxie;
    d_.set_light(0, light_);
    d_.light_enable(0, light_on_);
    d_.set_render_state(gfx::rs::clip_plane_enable, clip_planes_);
    d_.set_transform(gfx::ts::view, view_);
    d_.set_transform(gfx::ts::projection, projection_);
    d_.set_transform(gfx::ts::world, world_);
    w.sky_light = current_light_;
    w.night = night_;
    if (w.camera_projection) *w.camera_projection = camera_projection_;
    if (w.camera_projection_far) *w.camera_projection_far = camera_projection_far_;
    g_app.fog_color = colours_[0];
    g_app.clear_color = colours_[1];
    g_app.ambient_color = colours_[2];
    g_app.no_culling = no_culling_;
  }
  // A copy would restore the same state a second time, possibly after later code had changed it.
  picture_state(const picture_state&) = delete;
  picture_state& operator=(const picture_state&) = delete;

 private:
  gfx::device& d_;
  mat4 view_, projection_, world_;
  gfx::light light_;
  bool light_on_ = false;
  std::uint32_t clip_planes_ = 0;
  gfx::light* current_light_ = nullptr;
  bool night_ = false;
  mat4 camera_projection_ = mat4::identity(), camera_projection_far_ = mat4::identity();
  std::uint32_t colours_[3] = {};
  bool no_culling_ = false;
};

// A group may be null when the scene has none of that kind. The plain way is used for the
// silhouettes, where one colour replaces the materials.
void render_group(frame* group, bool plain) {
  if (!group) return;
  if (plain)
    group->render_plain();
  else
    group->render();
}

// The size of a mark at world depth z of a picture seen from eye_z: none behind the eye.
bool mark_size(float z, float eye_z, float extent, float& size) {
  // World size grows with the square root of the distance: 400 ahead at an extent of 100 gives
  // 200. Perspective shrinks by the full distance, so a mark four times as far away looks half as
  // large, not a quarter. The negated test also turns away NaN, and size is left as it was on
  // failure.
  const float a = (z - eye_z) * extent;
  if (!(a > 0)) return false;
  size = std::sqrt(a);
  return true;
}

}  // namespace

void naval_map::render_picture(float x, float y, float z, float extent, int kind, int picture_instance) {
  gfx::device* dev = g_app.device.get();
  // A NaN position or extent would spoil the matrices, and a zero extent would divide by zero. The
  // checks come before any state is touched, so a refused call leaves the old picture in place.
  if (!dev || !(extent > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
  scene_proxie& w = g_scene_proxie;
  const int slot = instrument_target::chart_picture + std::clamp(picture_instance, 0, instrument_target::instances - 1);
  picture_state saved(*dev);
  gfx::light light = chart_light();
  render_instrument_picture(slot, [&] {
    gfx::device& d = *dev;
    // The eye is moved to the origin first and then tilted: a quarter of a half turn, 45 degrees,
    // for the perspective view, and 90 degrees, straight down, for the others.
    const mat4 view = mat4::translation(-x, -y, -z) * mat4::rotation_x(kind == picture_perspective ? -half_turn / 4 : -half_turn / 2);
    // In the flat kinds extent is half the picture's width: with 8000 a point 8000 m from the
    // centre lands on the edge at 1, and a depth of 5000 m becomes 0.5. Depth fills the range at
    // 10000 m below the eye. The perspective kind scales its near and far planes with extent
    // instead.
    const mat4 projection = kind == picture_perspective
                                ? mat4::perspective_fov_lh(1.0f, 1, 0.1f * extent, 10 * extent)
                                : mat4::scaling(1 / extent, 1 / extent, 0.0001f);
    g_app.fog_color = 0xFFFFFFFF;
    g_app.clear_color = 0xFF000000;
    g_app.ambient_color = 0xFF808080;
    d.set_light(0, light);
    d.light_enable(0, true);
    // Code that takes its light from the scene, not from the device, gets the chart's light as
    // well. The pointer refers to the local itself, so later changes to light are seen through it.
    w.sky_light = &light;
    w.night = false;
    // The target's depth buffer carries no stencil: asking to clear one would clear nothing.
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0x00000000, 1.0f, 0);
    d.set_transform(gfx::ts::view, view);
    d.set_transform(gfx::ts::projection, projection);
    // Both stored projections get the picture's own, so that code reading them while the groups
    // are drawn does not work with the main camera's.
    if (w.camera_projection) *w.camera_projection = projection;
    if (w.camera_projection_far) *w.camera_projection_far = projection;
    const nav_groups groups = g_nav_scene.groups_now();
    // The defaults go in before the kind's own states below; set later, they would wipe out the
    // fog and clipping settings.
    g_app.set_default_render_states(true);

    if (kind == picture_silhouettes) {
      // Fog from nothing to nothing: whatever is drawn comes out in the fog's colour.
      d.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::linear);
      d.set_render_state(gfx::rs::fog_vertex_mode, gfx::fog_mode::none);
      d.set_render_state(gfx::rs::fog_start, gfx::float_bits::from(0.0f));
      d.set_render_state(gfx::rs::fog_end, gfx::float_bits::from(0.0f));
      d.set_render_state(gfx::rs::fog_color, silhouette_color);
      for (frame* group : {groups.anchors, groups.roads, groups.runways}) render_group(group, true);
      // Leaves the callback alone, not render_picture: land, marks and boats are skipped, and the
      // saved state still goes back at the end.
      return;
    }

    d.set_render_state(gfx::rs::fog_enable, 0);
    terrain* land = g_nav_scene.land_now();
    if (land) {
      land->draw_tiles_simple(true);
      // The sea bottom in cyan.
      light.diffuse = {0, 1, 1, 1};
      light.specular = {0, 0.5f, 0.5f, 1};
      land->render_bottom_map();
      light.diffuse = {1, 1, 1, 1};
      light.specular = {0.5f, 0.5f, 0.5f, 1};
    }
    // Only what stands above the water.
    const float above_water[4] = {0, 1, 0, w.origin_y - w.water_level};
    // The plane keeps points with y + origin_y - water_level at or above zero. With the water at 3
    // and the origin at 1, what lies below y = 2 is cut away. The 1 in the next line is the bit
    // for plane 0.
    d.set_clip_plane(0, above_water);
    d.set_render_state(gfx::rs::clip_plane_enable, 1);
    g_app.no_culling = true;
    for (frame* group : {groups.anchors, groups.roads, groups.runways}) render_group(group, false);
    g_app.no_culling = false;
    // Clipping ends before the marks and boats, which lie near or across the water surface and
    // would be cut by the plane.
    d.set_render_state(gfx::rs::clip_plane_enable, 0);

    if (kind == picture_perspective) {
      // Marks go first because they are drawn without depth and would otherwise cover the boats.
      // On its way out draw_3d_marks turns lighting and depth on again, which the models need.
      draw_3d_marks(g_draw_2d, x, z, extent);
      draw_3d_vessels(z, extent);
    }
    d.set_render_state(gfx::rs::fog_enable, 1);
  });
}

void naval_map::prepare_picture() {
  const geo_point at = camera_point();
  float x = 0, z = 0;
  g_scene_proxie.geo_to_world(at.east, at.north, x, z);
  render_picture(x, g_scene_proxie.origin_y + 5000, z, prepared_extent, picture_photographic, instance);
  // Set after the rendering, so the prepared picture is still treated as out of date and does not
  // pass for the view that the chart settles on.
  picture_dirty = true;
}

void naval_map::draw_3d_marks(draw_2d& d2, float eye_x, float eye_z, float extent) {
  gfx::device& d = *g_app.device;
  scene_proxie& w = g_scene_proxie;
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  // Without the depth test the marks show over hills that would otherwise hide them, since they
  // lie flat at y = 0 whatever the terrain does. Among themselves they cover one another in
  // drawing order.
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_material(w.white_material);
  d.set_texture(0, nullptr);
  // A 2D point (a, b) of the overlay lands on the world point (a, 0, b).
  d.set_transform(gfx::ts::world, mat4::rotation_x(half_turn / 2));
  d2.update_text_scale();
  // The same size as mark_size at 0.6 of the scale, for the soundings, waypoints, vessel labels
  // and the camera. Titles and beacons take the full size.
  auto f = [&](float z, float& size) {
    if (!mark_size(z, eye_z, extent, size)) return false;
    size *= 0.6f;
    return true;
  };

  // 1. Depths (or heights) in rows of growing spacing ahead of the eye.
  if (show_contours) {
    d2.begin_text(font_bold);
    for (int i = 2; i <= 12; ++i) {
      // Spacing and distance grow together: at an extent of 1000, row 2 has a spacing of 120 and
      // lies 240 ahead, while row 12 has 320 and lies 3840 ahead. The 13 columns spread likewise,
      // so the figures fan out with the view.
      const float s = 0.02f * extent * static_cast<float>(i + 4);
      const float zi = eye_z + static_cast<float>(i) * s;
      float size = 0;
      if (!f(zi, size)) continue;
      for (int j = -6; j <= 6; ++j) {
        const float xi = eye_x + static_cast<float>(j) * s;
        float h = 0;
        w.terrain_height(xi, zi, h);
        h += w.origin_y;
        // A depth chart labels just the points under water, the other chart just those above it.
        // With the water at 2 and the ground at -8, the depth chart writes 10 and the other writes
        // nothing.
        if (depth_chart ? h < w.water_level : h > w.water_level) {
          std::snprintf(text, sizeof text, "%d", nav::saturate_int(depth_chart ? w.water_level - h : h - w.water_level));
          d2.draw_text_at(xi, zi, text, depth_chart ? black : white, size, size, font_bold);
        }
      }
    }
    d2.end_text(font_bold);
  }

  // With a zero scale t is 0 and near fails for every place, which leaves out titles and beacons
  // instead of dividing by zero.
  const float t = scale_x != 0 ? pad_half.w / scale_x : 0;
  auto near = [&](float east, float north) {
    return std::fabs(east - centre.east) < t && std::fabs(north - centre.north) < t;
  };
  auto world_of = [&](float east, float north, float& x, float& z) { w.geo_to_world(east, north, x, z); };

  // 2. Titles.
  if (title_count > 0) {
    d2.begin_text(font_bold);
    for (int i = 0; i < std::min(title_count, table_capacity); ++i) {
      const geo_point& p = title_positions[i];
      float x = 0, z = 0, size = 0;
      world_of(p.east, p.north, x, z);
      if (!near(p.east, p.north) || !mark_size(z, eye_z, extent, size)) continue;
      title_names[i][chart_title_size - 1] = 0;
      d2.draw_text_at(x, z, title_names[i].data(), white, size, size, font_bold);
    }
    d2.end_text(font_bold);
  }

  // 3. Beacons on a depth chart.
  const nav_tables tables = g_nav_scene.tables_now();
  if (grid_in_view && depth_chart) {
    const std::size_t count =
        std::min({tables.beacon_positions.size(), tables.beacon_colors.size(), tables.beacon_types.size()});
    for (std::size_t i = 0; i < count; ++i) {
      const auto& b = tables.beacon_positions[i];
      float x = 0, z = 0, g = 0;
      world_of(b[0], b[1], x, z);
      if (!near(b[0], b[1]) || !mark_size(z, eye_z, extent, g)) continue;
      const std::uint32_t c = tables.beacon_colors[i];
      // The same shapes and proportions as in draw_beacons, multiplied by g and laid out in world
      // units, so a change to one symbol set belongs in both.
      switch (tables.beacon_types[i]) {
        case 0:
        case 3:
          d2.fill_trapezoid(x - 0.015f * g, z, x + 0.015f * g, z + 0.075f * g, c);
          d2.draw_trapezoid(x - 0.015f * g, z, x + 0.015f * g, z + 0.075f * g, black);
          break;
        case 2:
          d2.fill_circle(x, z, 0.05f * g, c, 18, 0, 0.75f);
          d2.draw_circle(x, z, 0.05f * g, black, 18, 0, 0.75f);
          break;
        case 1:
          d2.fill_wedge(x, z, 0.05f * g, 0, c, 2.88f, 0);
          d2.draw_wedge(x, z, 0.05f * g, 0, black, 2.88f, 0);
          break;
        default: break;
      }
    }
  }

  // 4, 5. Routes and vessel labels.
  const std::span<vehicle* const> all = g_scene_proxie.scene_vehicles();
  for (std::size_t k = 0; k < all.size(); ++k) {
    const vehicle* v = all[k];
    // Vessel positions are read straight from the mass frame in world units, so a vehicle without
    // one is skipped here, whereas the waypoints have to be converted from degrees.
    if (!v || !v->mass_frame || (selected_vehicle != 0 && static_cast<int>(k) + 1 != selected_vehicle)) continue;
    const int count = std::clamp(v->wpt_count, 0, static_cast<int>(vehicle::max_route));
    const float vx = v->mass_frame->get_x(), vz = v->mass_frame->get_z();
    if (v->wpt_index >= 1 && v->wpt_index <= count) {
      float x = 0, z = 0;
      world_of(v->wpt_east[v->wpt_index - 1], v->wpt_north[v->wpt_index - 1], x, z);
      d2.draw_line(vx, vz, x, z, red);
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
      float x = 0, z = 0;
      world_of(v->wpt_east[i], v->wpt_north[i], x, z);
      scratch_vertices[n++] = {x, z, 0, blue};
    }
    d2.draw_vertices(gfx::primitive::line_strip, {scratch_vertices, static_cast<std::size_t>(n)});
    d2.begin_text(font_bold);
    for (int i = 0; i < count; ++i) {
      float x = 0, z = 0, size = 0;
      world_of(v->wpt_east[i], v->wpt_north[i], x, z);
      // A waypoint behind the eye loses its box and letter, but it stays in the line drawn above,
      // so the route still runs out of the picture in the right direction.
      if (!f(z, size)) continue;
      d2.fill_rect(x - 0.04f * size, z - 0.04f * size, x + 0.04f * size, z + 0.04f * size, waypoint_fill);
      std::snprintf(text, sizeof text, "%c", static_cast<char>('A' + i));
      d2.draw_text_at(x - 0.02f * size, z - 0.03f * size, text, white, size, size, font_bold);
    }
    d2.end_text(font_bold);
  }
  d2.begin_text(font_bold);
  // This loop does not look at selected_vehicle: choosing one vessel hides the routes of the
  // others but keeps their labels.
  for (const vehicle* v : all) {
    float size = 0;
    if (!v || !v->mass_frame || !f(v->mass_frame->get_z(), size)) continue;
    std::snprintf(text, sizeof text, "%.39s\n%d kt", v->name, nav::saturate_int(v->speed * nav::knots_per_metre_second));
    d2.draw_text_at(v->mass_frame->get_x() - 0.01f * size, v->mass_frame->get_z() - 0.1f * size, text, white, size,
                    size, font_bold);
  }
  d2.end_text(font_bold);

  // 6. The camera.
  if (w.camera_world) {
    const float cx = w.camera_world->m[3][0], cz = w.camera_world->m[3][2];
    float size = 0;
    // Unlike the other marks, the camera's is drawn even when it lies behind the eye: its size
    // falls to 0 and is then raised to the minimum of 0.1.
    if (!f(cz, size)) size = 0;
    size = std::max(size, 0.1f);
    d2.fill_circle(cx, cz, 0.08f * size, camera_fill, 18, 0, 0.75f);
    d2.draw_circle(cx, cz, 0.08f * size, black, 18, 0, 0.75f);
    const camera* viewer = g_nav_scene.camera_now();
    if (viewer && !viewer->is_attached()) {
      const float heading = w.camera_heading ? *w.camera_heading : 0.0f;
      d2.fill_chevron(cx, cz, 0.05f * size, 1, -heading, free_camera_arrow);
      d2.draw_chevron(cx, cz, 0.05f * size, 1, -heading, black);
    }
  }

  // 7.
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::zenable, 1);
}

void naval_map::draw_3d_vessels(float eye_z, float extent) {
  const scene_proxie& w = g_scene_proxie;
  for (vehicle* v : w.scene_vehicles()) {
    if (!v || !v->mass_frame) continue;
    float width = 0, length = 0;
    hull_size(*v, width, length);
    mesh* model = g_nav_scene.common_model_now(length < ship_length ? boat_model : ship_model);
    if (!model) continue;
    const float vx = v->mass_frame->get_x(), vz = v->mass_frame->get_z();
    // The distance is taken without its sign, so a vessel behind the eye still gets a valid root.
    // With a length of 100 and a model radius of 25 the true scale is 2; 900 away at an extent of
    // 400 the minimum is 0.01 * 600 = 6, and 6 is used.
    const float far = std::fabs(vz - eye_z) * extent;
    // A far vessel keeps a size the eye can find.
    const float scale = std::max(0.5f * length / std::max(model->local_radius, 1.0f), 0.01f * std::sqrt(far));
    // Vessels of the same class share one model, so its own matrix is kept and put back after the
    // draw. The hull is scaled, turned to its heading and set on the water level, whatever height
    // the vehicle itself has.
    const mat4 kept = model->world;
    model->world = mat4::scaling(scale, scale, scale) * mat4::rotation_y(v->heading) *
                   mat4::translation(vx, w.water_level - w.origin_y, vz);
    model->draw_fixed();
    model->world = kept;
  }
}

void naval_map::draw_3d_overlay(draw_2d& d) {
  // The same slot as in render_picture for this instance. The texture is stretched over the whole
  // pad with no geographic placing, because the marks are already part of the picture; wind and
  // scale are drawn on top in window units.
  const int slot = instrument_target::chart_picture + std::clamp(instance, 0, instrument_target::instances - 1);
  if (const gfx::texture_ptr& picture = g_scene_proxie.render_targets[static_cast<std::size_t>(slot)].texture)
    d.draw_texture(pad_left(), pad_bottom(), pad_right(), pad_top(), white, picture);
  draw_wind_and_scale(d);
}
