// The radar's picture: the frame's update, the top-down silhouette of the world once a second,
// and the sweep step twenty times a second that paints a wedge of it, with gain and clutter,
// over the fading older image.
//
// The older image fades by being drawn onto itself (alpha 252, shifted by 0.001 up and to the
// left), as a blend of the target with its own copy. GL cannot sample the target it draws into,
// so each instance has two display images: a step reads one and writes the blend into the other,
// taking the two looks at the old image through two texture stages.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/d3d_app.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_radar.h"
#include "platform/clock.h"
#include "platform/gfx/state_block.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicle/draw/vehicle_draw_pieces.h"
#include "vehicle/record/vehicle.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

constexpr float two_pi = 6.2831853f;
constexpr float camera_altitude = 1000;  // absolute metres above the datum
constexpr float depth_scale = 0.0002f;   // 5000 m of depth in the picture

// What the picture pass changes of the application and the world besides the device's states,
// put back with them on every path.
class picture_pass_guard {
 public:
  explicit picture_pass_guard(gfx::device& d) : device_(d), states_(d) {
    const scene_proxie& w = g_scene_proxie;
    near_ = w.camera_projection_near;
    far_ = w.camera_projection_far;
    if (near_) near_value_ = *near_;
    if (far_) far_value_ = *far_;
  }
  ~picture_pass_guard() {
    g_app.fog_color = fog_color_;
    g_app.clear_color = clear_color_;
    g_app.ambient_color = ambient_color_;
    g_app.cull_mode = cull_mode_;
    g_app.mirror_cull_mode = mirror_cull_mode_;
    g_app.offscreen_pass = offscreen_pass_;
    g_app.render_pass = render_pass_;
    if (near_) *near_ = near_value_;
    if (far_) *far_ = far_value_;
    states_.apply(device_);
  }
  picture_pass_guard(const picture_pass_guard&) = delete;
  picture_pass_guard& operator=(const picture_pass_guard&) = delete;

 private:
  gfx::device& device_;
  const gfx::state_block states_;
  const std::uint32_t fog_color_ = g_app.fog_color, clear_color_ = g_app.clear_color,
                      ambient_color_ = g_app.ambient_color;
  const int cull_mode_ = g_app.cull_mode, mirror_cull_mode_ = g_app.mirror_cull_mode;
  const bool offscreen_pass_ = g_app.offscreen_pass;
  const int render_pass_ = g_app.render_pass;
  mat4* near_ = nullptr;
  mat4* far_ = nullptr;
  mat4 near_value_{}, far_value_{};
};

// Horizontal distance of a vehicle's top node from a rendered point; none without one.
float distance_from(const vehicle& v, float x, float z) {
  if (!v.mass_frame) return INFINITY;
  const vec3 p = v.mass_frame->get_position();
  return std::hypot(p.x - x, p.z - z);
}

// One of an instance's two display images.
gfx::texture_ptr display_image(int half, int instance) {
  namespace it = instrument_target;
  const int slot = (half ? it::radar_display_alt : it::radar_display) + std::clamp(instance, 0, 1);
  return g_scene_proxie.render_targets[static_cast<std::size_t>(slot)].texture;
}

gfx::surface_ptr level_zero(const gfx::texture_ptr& t) {
  gfx::surface_ptr s;
  if (!t || t->surface_level(0, s) != gfx::ok) s.reset();
  return s;
}

// The vertex of the afterglow's quad: two looks at the older image, shifted and in place.
struct afterglow_vertex {
  float x, y, z;
  std::uint32_t colour;
  float u0, v0, u1, v1;
};
static_assert(sizeof(afterglow_vertex) == 32);
constexpr std::uint32_t afterglow_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex2;

constexpr std::uint32_t wedge_fvf = gfx::fvf::xyz | gfx::fvf::tex1;

// What the afterglow fades beyond the wedge's reach (clip units): the drift of a few steps and
// the texels the wedge's edge and the filtered look touch.
constexpr float reach_margin = 0.01f;

}  // namespace

std::uint32_t float_bits(float value) { return gfx::float_bits::from(value); }

const gfx::texture_ptr& naval_radar::picture_texture() const {
  return g_scene_proxie
      .render_targets[static_cast<std::size_t>(instrument_target::radar_picture + std::clamp(instance, 0, 1))]
      .texture;
}

gfx::texture_ptr naval_radar::display_texture() const { return display_image(display_half, instance); }

gfx::texture_ptr naval_radar::shown_texture() const { return display_image(shown_half(), instance); }

float naval_radar::image_reach() const {
  const gfx::texture_ptr image = shown_texture();
  if (!image || painted_reach < 0) return -1;
  return painted_images[0].lock() == image || painted_images[1].lock() == image ? painted_reach : -1.0f;
}

vec2 naval_radar::picture_shift() const {
  const scene_proxie& w = g_scene_proxie;
  const float h = range_nm * metres_per_nm / picture_zoom;
  if (!(h > 0)) return {0, 0};
  return {0.5f * (picture_east - own_x - w.origin_x) / h, 0.5f * (picture_north - own_z - w.origin_z) / h};
}

std::array<float, 4> naval_radar::sweep_constants() const {
  const float g = 0.2f * gain;
  const nav_radar_scene& scene = g_nav_scene.radar;
  const float wetness = scene.precipitation ? scene.precipitation() : 0.0f;
  const float waves = scene.wave_height ? scene.wave_height() : 0.0f;
  // A weather value that is not a number counts as none.
  const float rain = std::isfinite(wetness) ? rain_clutter * wetness * g : 0.0f;
  const float sea = std::isfinite(waves) ? sea_clutter * waves * 0.2f * g : 0.0f;
  return {gain, std::max(0.3f, sea), std::max(0.3f, rain), jitter};
}

float naval_radar::wedge_radius() const {
  const float entry = range_entry().range_nm;
  const float ext = 1 + std::hypot(offset_east, offset_north) / (entry * metres_per_nm);
  return ext * picture_zoom * entry / range_nm;
}

std::array<radar_wedge_vertex, 3> naval_radar::wedge(float u, float v) const {
  const float r = wedge_radius();
  auto rim = [&](float angle) {
    return radar_wedge_vertex{r * std::cos(angle), r * std::sin(angle), 0,
                              0.5f * (1 + r * std::cos(angle - rotation)) - u,
                              0.5f * (1 - r * std::sin(angle - rotation)) + v};
  };
  return {radar_wedge_vertex{0, 0, 0, 0.5f - u, 0.5f + v}, rim(sweep_angle), rim(sweep_angle - sweep_step_angle)};
}

void naval_radar::take_own_data() {
  const scene_proxie& w = g_scene_proxie;
  if (vehicle* v = g_nav_scene.vehicle_now()) {
    if (v->mass_frame) {
      const vec3 p = v->mass_frame->get_position();
      own_x = p.x, own_y = p.y, own_z = p.z;
    }
    own_heading = v->heading;
    own_course = v->heading;
    // The bearing to the active waypoint of the world route, when the route holds it.
    const int n = v->wpt_index;
    if (n > 0 && n <= std::clamp(w.route_count, 0, scene_proxie::route_capacity)) {
      float wx = 0, wz = 0;
      w.geo_to_world(w.route_east[n - 1], w.route_north[n - 1], wx, wz);
      own_course = std::atan2(wx - own_x, wz - own_z);
    }
    own_speed = v->speed;
    return;
  }
  if (camera* c = g_nav_scene.camera_now()) {
    const vec3 p = c->get_position();
    own_x = p.x, own_y = p.y, own_z = p.z;
  }
  own_heading = w.camera_heading ? -*w.camera_heading : 0.0f;
  own_course = 0;
}

void naval_radar::update() {
  take_own_data();
  if (!drawn) return;
  swept_this_frame = false;
  const scene_proxie& w = g_scene_proxie;
  const float range_m = range_nm * metres_per_nm;
  const float h = range_m / picture_zoom;
  const float ax = own_x + w.origin_x, az = own_z + w.origin_z;
  switch (mode) {
    case radar_head_up:
      rotation = own_heading;
      scale_rotation = 0;
      break;
    case radar_course_up: rotation = scale_rotation = own_course; break;
    case radar_true_motion: {
      rotation = scale_rotation = 0;
      // The own point moves with the vessel; a jump of more than the range (the first update,
      // a vessel put elsewhere) is no movement. Past three quarters of the range it goes over
      // to the other side and crosses the display again.
      const float dx = ax - last_x, dz = az - last_z;
      if (!(std::hypot(dx, dz) <= range_m)) break;
      offset_east += dx;
      offset_north += dz;
      // Only a point moving outwards goes over: one put back beyond it stays on its side.
      const bool outwards = offset_east * dx + offset_north * dz > 0;
      if (outwards && std::hypot(offset_east, offset_north) > 0.75f * range_m) {
        offset_east = -offset_east;
        offset_north = -offset_north;
      }
      break;
    }
    default: rotation = scale_rotation = 0; break;
  }
  last_x = ax;
  last_z = az;
  const std::int32_t now = w.now_ms;
  if (platform::tick_due(now, next_picture_ms, picture_interval_ms) && !g_app.design_mode) {
    render_picture(own_x, own_z, h);
    next_picture_ms = platform::tick_after(now, picture_interval_ms);
    picture_east = ax;
    picture_north = az;
  }
  if (platform::tick_due(now, next_sweep_ms, sweep_interval_ms)) {
    const vec2 shift = picture_shift();
    sweep_step(shift.x, shift.y);
    next_sweep_ms = platform::tick_after(now, sweep_interval_ms);
    swept_this_frame = true;
  }
  refresh_screen_cache();
  drawn = false;
}

void naval_radar::render_picture(float x, float z, float h) {
  scene_proxie& w = g_scene_proxie;
  gfx::device* dev = g_app.device.get();
  const gfx::texture_ptr& target = picture_texture();
  const gfx::surface_ptr surface = level_zero(target);
  if (!dev || !surface || !w.instrument_rts || !(h > 0)) return;
  gfx::device& d = *dev;
  const picture_pass_guard guard(d);
  if (!g_app.check_result(w.instrument_rts->begin_scene(surface), __FILE__, __LINE__)) return;

  // Straight down from 1000 m above the datum, north up; +-h metres across, 5000 m deep.
  const mat4 view = mat4::translation(-x, w.origin_y - camera_altitude, -z) * mat4::rotation_y(-0.0f) *
                    mat4::rotation_x(-pi / 2);
  const mat4 projection = mat4::scaling(1 / h, 1 / h, depth_scale);
  g_app.fog_color = 0xFFFFFFFF;
  g_app.clear_color = 0xFF000000;
  g_app.ambient_color = 0xFF808080;
  gfx::light sun;
  sun.type = gfx::light_type::directional;
  sun.diffuse = sun.specular = {1, 1, 1, 1};
  sun.ambient = {0, 0, 0, 1};
  sun.direction = {0, -1, 0};
  sun.range = 100000;
  d.set_light(0, sun);
  d.light_enable(0, true);
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  d.set_transform(gfx::ts::view, view);
  d.set_transform(gfx::ts::projection, projection);
  if (w.camera_projection_near) *w.camera_projection_near = projection;
  if (w.camera_projection_far) *w.camera_projection_far = projection;
  g_app.set_default_render_states(true);
  g_app.render_pass = draw_pass::ordinary;
  // Fog that starts where it ends: every pixel drawn takes the fog colour, so each draw below
  // is a flat silhouette in the colour set before it.
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::linear);
  d.set_render_state(gfx::rs::fog_vertex_mode, gfx::fog_mode::none);
  d.set_render_state(gfx::rs::fog_start, float_bits(0));
  d.set_render_state(gfx::rs::fog_end, float_bits(0));

  const nav_radar_scene& scene = g_nav_scene.radar;
  // Black water: the land pressed onto the water level fills the depth there...
  d.set_render_state(gfx::rs::fog_color, 0xFF000000);
  if (scene.flat_terrain) scene.flat_terrain();
  // ...so that only the land above it shows, grey.
  d.set_render_state(gfx::rs::fog_color, 0xFF808080);
  if (scene.terrain) scene.terrain();

  // White objects and vessels, every one counted in view.
  d.set_render_state(gfx::rs::fog_color, 0xFFFFFFFF);
  g_app.offscreen_pass = true;
  if (scene.object_lists) {
    if (overlay_on) d.set_render_state(gfx::rs::zenable, 0);
    for (frame* list : scene.object_lists())
      if (list) list->render();
    if (overlay_on) d.set_render_state(gfx::rs::zenable, 1);
  }
  for (vehicle* v : w.scene_vehicles()) {
    if (!v) continue;
    const float away = distance_from(*v, x, z);
    if (tracks_on && away < 4 * h) draw_path_map(*v);
    if (away < 2 * h) {
      // The user's own vehicle through its model alone (its cockpit and crew stay out).
      frame* f = v->user_controlled && v->model ? v->model : v->mass_frame;
      if (f) f->render();
    }
  }
  w.instrument_rts->end_scene(gfx::filter::none);
}

void naval_radar::sweep_step(float u, float v) {
  scene_proxie& w = g_scene_proxie;
  gfx::device* dev = g_app.device.get();
  const gfx::texture_ptr older = display_texture();
  display_half = 1 - display_half;
  const gfx::texture_ptr next = display_texture();
  display_half = 1 - display_half;
  const gfx::texture_ptr& picture = picture_texture();
  const gfx::surface_ptr surface = level_zero(next);
  if (!dev || !older || !surface || !w.instrument_rts) return;
  gfx::device& d = *dev;
  const gfx::state_block states(d);
  ++image_serials[1 - display_half];

  // The afterglow fades only the square that holds what was painted since both images were
  // wiped. A wipe clears the older image too: the next step's fade leaves the rest of it as it
  // is, and a square grown later must find it empty.
  const bool known = painted_reach >= 0 && painted_images[0].lock() == older && painted_images[1].lock() == next;
  const bool cleared = clear_request || !known;
  if (cleared) {
    ++image_serials[display_half];
    const gfx::surface_ptr other = level_zero(older);
    if (!other || !g_app.check_result(w.instrument_rts->begin_scene(other), __FILE__, __LINE__)) return;
    d.clear(gfx::clear_target, 0x00000000, 1.0f, 0);
    w.instrument_rts->end_scene(gfx::filter::none);
    painted_reach = 0;
    painted_images[0] = older;
    painted_images[1] = next;
  }
  if (!g_app.check_result(w.instrument_rts->begin_scene(surface), __FILE__, __LINE__)) return;
  if (cleared) {
    d.clear(gfx::clear_target, 0x00000000, 1.0f, 0);
    clear_request = false;
  }
  if (sweep_angle < 0)
    sweep_angle += two_pi;
  else if (sweep_angle > two_pi)
    sweep_angle -= two_pi;
  sweep_angle -= sweep_step_angle;

  d.set_material(w.white_material);
  for (gfx::ts t : {gfx::ts::view, gfx::ts::projection, gfx::ts::world}) d.set_transform(t, mat4::identity());
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  d.set_render_state(gfx::rs::alpha_test_enable, 0);
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);

  // The afterglow: the older image blended over itself moved 0.001 up and to the left, as a
  // draw of it onto itself at alpha 252 would: colour a x moved + (1 - a) x in place, alpha
  // a x a + (1 - a) x in place, a being the moved texel's alpha x 252 / 255.
  // Only the square painted since the wipe holds anything; beyond it both images are empty, so
  // the looks that fall beyond its edge read what the whole pass would read there.
  const float reach_before = painted_reach;
  painted_reach = std::max(painted_reach, std::min(1.0f, wedge_radius() + reach_margin));
  if (!cleared && reach_before > 0) {
    const int texels_u = std::max(older->width(), 1), texels_v = std::max(older->height(), 1);
    const float half_u = 0.5f / static_cast<float>(texels_u), half_v = 0.5f / static_cast<float>(texels_v);
    const float du = 0.0005f, dv = 0.0005f;  // 0.001 of the clip space
    const std::uint32_t c = (afterglow & 0xFFu) << 24 | 0x00FFFFFFu;
    auto corner = [&](float x, float y) {
      const float u0 = 0.5f * (x + 1) + half_u, v0 = 0.5f * (1 - y) + half_v;
      return afterglow_vertex{x, y, 0, c, u0 + du, v0 + dv, u0, v0};
    };
    // The square out to whole texels, so that it covers the same texels as the whole image did.
    auto to_texels = [](float reach, int texels) {
      const float half = 0.5f * static_cast<float>(texels);
      return std::min(1.0f, std::ceil(reach * half) / half);
    };
    const float rx = to_texels(painted_reach, texels_u), ry = to_texels(painted_reach, texels_v);
    const afterglow_vertex quad[4] = {corner(-rx, ry), corner(rx, ry), corner(-rx, -ry), corner(rx, -ry)};
    d.set_render_state(gfx::rs::alpha_blend_enable, 0);
    for (int s = 0; s < 2; ++s) {
      // The look in place falls on texel centres, where the nearest texel is the filtered one.
      const std::uint32_t filter = s == 0 ? gfx::texfilter::linear : gfx::texfilter::point;
      d.set_texture(s, older);
      d.set_sampler_state(s, gfx::ss::address_u, gfx::texaddress::clamp);
      d.set_sampler_state(s, gfx::ss::address_v, gfx::texaddress::clamp);
      d.set_sampler_state(s, gfx::ss::min_filter, filter);
      d.set_sampler_state(s, gfx::ss::mag_filter, filter);
      d.set_sampler_state(s, gfx::ss::mip_filter, gfx::texfilter::none);
      d.set_texture_stage_state(s, gfx::tss::texcoord_index, static_cast<std::uint32_t>(s));
      d.set_texture_stage_state(s, gfx::tss::texture_transform_flags, gfx::ttf::disable);
    }
    d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::select_arg1);
    d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::texture);
    d.set_texture_stage_state(0, gfx::tss::alpha_op, gfx::texop::modulate);
    d.set_texture_stage_state(0, gfx::tss::alpha_arg1, gfx::texarg::texture);
    d.set_texture_stage_state(0, gfx::tss::alpha_arg2, gfx::texarg::diffuse);
    d.set_texture_stage_state(1, gfx::tss::color_op, gfx::texop::blend_current_alpha);
    d.set_texture_stage_state(1, gfx::tss::color_arg1, gfx::texarg::current);
    d.set_texture_stage_state(1, gfx::tss::color_arg2, gfx::texarg::texture);
    d.set_texture_stage_state(1, gfx::tss::alpha_op, gfx::texop::blend_current_alpha);
    d.set_texture_stage_state(1, gfx::tss::alpha_arg1, gfx::texarg::current);
    d.set_texture_stage_state(1, gfx::tss::alpha_arg2, gfx::texarg::texture);
    d.set_texture_stage_state(2, gfx::tss::color_op, gfx::texop::disable);
    d.set_texture_stage_state(2, gfx::tss::alpha_op, gfx::texop::disable);
    d.set_fvf(afterglow_fvf);
    d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(afterglow_vertex));
    d.set_texture(1, nullptr);
    d.set_texture_stage_state(1, gfx::tss::color_op, gfx::texop::disable);
    d.set_texture_stage_state(1, gfx::tss::alpha_op, gfx::texop::disable);
  }

  // The wedge from the centre between the sweep's last two angles, the picture looked up turned
  // by the display's rotation and moved with the own vessel since it was drawn.
  if (picture) {
    const std::array<float, 4> c0 = sweep_constants();
    const std::array<radar_wedge_vertex, 3> corners = wedge(u, v);
    d.set_render_state(gfx::rs::alpha_blend_enable, 1);
    d.set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
    d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
    d.set_texture(0, picture);
    d.set_texture(1, w.global_textures[texture_slot::clutter_sea]);
    d.set_texture(2, w.global_textures[texture_slot::clutter_rain]);
    for (int s = 0; s < 3; ++s) {
      d.set_sampler_state(s, gfx::ss::min_filter, gfx::texfilter::linear);
      d.set_sampler_state(s, gfx::ss::mag_filter, gfx::texfilter::linear);
      // Past the picture's edge nothing echoes; the clutter repeats.
      const std::uint32_t address = s == 0 ? gfx::texaddress::border : gfx::texaddress::wrap;
      d.set_sampler_state(s, gfx::ss::address_u, address);
      d.set_sampler_state(s, gfx::ss::address_v, address);
    }
    d.set_sampler_state(0, gfx::ss::border_color, 0);
    d.set_pixel_shader(w.radar_pixel_shader);
    d.set_pixel_shader_constant_f(0, c0.data(), 1);
    d.set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
    d.set_fvf(wedge_fvf);
    d.draw_primitive_from_memory(gfx::primitive::triangle_list, 1, corners.data(), sizeof(radar_wedge_vertex));
  }
  w.instrument_rts->end_scene(gfx::filter::none);
  states.apply(d);
  display_half = 1 - display_half;
  std::swap(painted_images[0], painted_images[1]);
  swept_this_frame = false;  // a step of its own is shown at once; the update's says otherwise
}
