// Shared parameters of the mesh effect and the fixed-pipeline fog and light for the side of the
// water the view is on; the light matrices of the shadow maps.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/d3d_app.h"
#include "platform/gfx/effect.h"
#include "scene/scene.h"
#include "scene_graph/light.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int first_shadow_target = 18;  // render targets 18 to 21: cascades 0..2, single map 3
constexpr float single_map_extent = 512;
// Base width of cascade 0 when there is no current vehicle, or when its size is unusable;
// compute_cascade_light triples it per cascade, giving 64, 192 and 576.
constexpr float free_cascade_extent = 64;

// An integer colour channel as its low byte; a value that is not a number counts as 0.
std::uint32_t low_byte(float v) {
  if (!std::isfinite(v)) return 0;
  // The clamp keeps the cast to an integer defined for huge values. The mask then wraps instead of
  // saturating: 300 becomes 44, 256 becomes 0 and -1 becomes 255, so callers must keep channels
  // within 0 to 255 themselves.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::clamp(v, -1.0e9f, 1.0e9f))) & 0xFFu;
}

std::uint32_t opaque(float r, float g, float b) {
  return 0xFF000000u | low_byte(r) << 16 | low_byte(g) << 8 | low_byte(b);
}

// The sky's fog colour as the integers it was made from.
int fog_channel(float f) { return std::isfinite(f) ? static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)) : 0; }

gfx::texture_ptr shadow_target(int map) {
  return g_scene_proxie.render_targets[static_cast<std::size_t>(first_shadow_target + map)].texture;
}

// The light's direction, straight down when the record holds none.
vec3 light_direction() {
  const vec3 d = g_scene_proxie.sun_record().direction;
  const float len = length(d);
  // Written as a negated test so that a NaN length also takes the fallback; the division below
  // then never sees zero.
  if (!(len > 0.0f) || !std::isfinite(len)) return {0, -1, 0};
  return d * (1.0f / len);
}

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// Run this before set_caustics_params when the view is under water: only the underwater branch
// stores the light level which that method reads.
void scene::set_fog_and_light(bool above_water) {
  scene_proxie& w = g_scene_proxie;
  const float green = finite_or(w.light_color[1], 0.0f);
  if (above_water) {
    // The altitude ratio stretches the fog distance, while its clamped form t blends the
    // visibility. With fog_alt 1000 and the camera at 3000, k is 3 and t is 1: the distance is
    // three times fog_air, capped at fog_max, and the blend is fog_max itself.
    const float k = finite_or(w.camera_altitude / std::max(1.0f, w.fog_alt), 0.0f);
    const float t = std::clamp(k, 0.0f, 1.0f);
    w.fog_distance = std::min(w.fog_air * std::max(1.0f, k), w.fog_max);
    w.blended_visibility = t * w.fog_max + (1.0f - t) * w.fog_air;
    g_app.fog_color = opaque(static_cast<float>(fog_channel(w.fog_color[0])), static_cast<float>(fog_channel(w.fog_color[1])),
                             static_cast<float>(fog_channel(w.fog_color[2])));
    // The sky channels go in unscaled, on the 0 to 255 scale, whereas the fog colour is held as 0
    // to 1 and needs fog_channel first.
    g_app.clear_color = opaque(static_cast<float>(w.sky_color[0]), static_cast<float>(w.sky_color[1]),
                               static_cast<float>(w.sky_color[2]));
    g_app.visibility = w.fog_distance;
    g_app.above_water_light = true;
    if (sky.light) {
      sky.light->set_diffuse(w.light_color[0], w.light_color[1], w.light_color[2]);
      sky.light->set_specular(w.light_color[0], w.light_color[1], w.light_color[2]);
      sky.light->set_ambient(w.ambient_color[0], w.ambient_color[1], w.ambient_color[2]);
      sky.light->render();
    } else {
      w.sun_light.diffuse = w.sun_light.specular = {w.light_color[0], w.light_color[1], w.light_color[2], 1};
      w.sun_light.ambient = {w.ambient_color[0], w.ambient_color[1], w.ambient_color[2], 1};
    }
    // A green of 1 gives 128. The cap at 1.99 gives 254; a green of 2 would give 256, which
    // low_byte wraps to black.
    const float grey = std::trunc(128.0f * std::clamp(green, 0.0f, 1.99f));
    g_app.ambient_color = opaque(grey, grey, grey);
    w.underwater_tint[0] = w.underwater_tint[1] = vec4{1, 1, 1, 1};
    return;
  }
  const float h = finite_or(w.camera_height_above_water, 0.0f);
  // Light fades linearly with depth and is gone at twice fog_sea. With fog_sea 20 and h -10, s is
  // (40 - 10) / 40 = 0.75; at h -40 or deeper it is 0.
  const float s = std::min(1.0f, std::max(0.0f, 2.0f * w.fog_sea + h) / std::max(1.0f, 2.0f * w.fog_sea));
  const float level = s * green;
  g_app.underwater_light = level;
  const std::uint32_t sea = opaque(static_cast<float>(w.sea_color[0]) * level, static_cast<float>(w.sea_color[1]) * level,
                                   static_cast<float>(w.sea_color[2]) * level);
  g_app.fog_color = g_app.clear_color = g_app.ambient_color = sea;
  g_app.visibility = w.fog_sea;
  g_app.above_water_light = false;
  if (sky.light) {
    sky.light->set_color(0, level, level);
    sky.light->render();
  } else {
    w.sun_light.diffuse = w.sun_light.specular = w.sun_light.ambient = {0, level, level, 1};
  }
  // The tint falls by 0.02 per unit of depth: 1 at the surface, 0.5 at h -25, and 0 from h -50
  // down.
  const float q = std::clamp(1.0f + 0.02f * h, 0.0f, 1.0f);
  w.underwater_tint[0] = w.underwater_tint[1] = vec4{q, q, q, q};
}

// ---------------------------------------------------------------- mesh effect

namespace {

// Callers must have checked h.effect already, since fx is that same effect dereferenced.
void set_light_and_view(gfx::effect& fx, const mesh_effect& h, const vec3& eye) {
  const gfx::light& l = g_scene_proxie.sun_record();
  fx.set_vector(h.g_LightDir, vec4{l.direction.x, l.direction.y, l.direction.z, 0});
  fx.set_vector(h.g_LightAmbient, vec4{l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a});
  fx.set_vector(h.g_LightDiffuse, vec4{l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a});
  fx.set_vector(h.g_ViewPosition, vec4{eye.x, eye.y, eye.z, 0});
}

}  // namespace

void scene::set_effect_light_and_fog() {
  scene_proxie& w = g_scene_proxie;
  const mesh_effect& h = w.mesh_effect;
  if (!h.effect) return;
  gfx::effect& fx = *h.effect;
  set_light_and_view(fx, h, main_camera.get_position());
  // The alpha of 255 is scaled along with the colour, so it reaches the effect as 1.
  fx.set_vector(h.FogColor, vec4{static_cast<float>(fog_channel(w.fog_color[0])), static_cast<float>(fog_channel(w.fog_color[1])),
                                 static_cast<float>(fog_channel(w.fog_color[2])), 255.0f} *
                                (1.0f / 255.0f));
  fx.set_float(h.fog_air, w.fog_air);
  fx.set_float(h.fog_max, w.fog_max);
  // The altitude is made relative to origin_y, the same shift that set_caustics_params gives the
  // water level.
  fx.set_float(h.fog_alt, w.fog_alt - w.origin_y);
}

void scene::set_mesh_effect_params() {
  const mesh_effect& h = g_scene_proxie.mesh_effect;
  if (!h.effect) return;
  set_effect_light_and_fog();
  gfx::effect& fx = *h.effect;
  const gfx::effect_handle maps[3] = {h.g_ShadowTexture0, h.g_ShadowTexture1, h.g_ShadowTexture2};
  for (int i = 0; i < 3; ++i) fx.set_texture(maps[i], shadow_target(i));
  fx.set_technique("MeshUseShadow");
}

// Underwater counterpart of set_mesh_effect_params: the fog takes the sea colour dimmed by the
// stored light level, and the single shadow map is bound instead of the three cascades. fog_max
// and fog_alt are not written here.
void scene::set_caustics_params() {
  scene_proxie& w = g_scene_proxie;
  const mesh_effect& h = w.mesh_effect;
  if (!h.effect) return;
  gfx::effect& fx = *h.effect;
  set_light_and_view(fx, h, main_camera.get_position());
  const float level = g_app.underwater_light;
  fx.set_vector(h.FogColor, vec4{static_cast<float>(w.sea_color[0]) * level, static_cast<float>(w.sea_color[1]) * level,
                                 static_cast<float>(w.sea_color[2]) * level, 255.0f} *
                                (1.0f / 255.0f));
  fx.set_float(h.fog_air, w.fog_sea);
  fx.set_float(h.water_alt, w.water_level - w.origin_y);
  fx.set_matrix(h.cau_mat, w.bump_transform);
  // Keeps the texture index within the 32 slots that start at first_wave.
  const int frame = std::clamp(w.wave_frame, 0, 31);
  fx.set_texture(h.g_CausticTexture, w.global_textures[static_cast<std::size_t>(texture_slot::first_wave + frame)]);
  fx.set_texture(h.g_ShadowTexture3, shadow_target(3));
  fx.set_technique("MeshCasutic");
}

// ---------------------------------------------------------------- shadow light

namespace {

// View and projection of shadow map `map`: looking along the light from `eye`, an orthographic
// box `extent` wide and `depth` deep. Left-handed, row vectors.
void place_shadow_light(scene& s, int map, const vec3& eye, float extent, float depth) {
  scene_proxie& w = g_scene_proxie;
  const vec3 l = light_direction();
  const float heading = std::atan2(l.x, l.z);
  // The clamp guards asin against a component that rounding pushed just past 1, which would give
  // NaN. Light straight down has y -1, so the pitch is +90 degrees and the heading 0.
  const float pitch = -std::asin(std::clamp(l.y, -1.0f, 1.0f));
  // The angles, like shadow_extent below, are shared by all maps, so they hold the values of
  // whichever map was placed last.
  s.shadow_light[0] = pitch;
  s.shadow_light[1] = heading;
  // With row vectors the rotation applies first and the move to the eye second; the view is the
  // inverse of this placement.
  const mat4 placement = mat4::rotation_yaw_pitch_roll(heading, pitch, 0) * mat4::translation(eye);
  mat4 view;
  if (!inverse(placement, view)) view = mat4::identity();
  w.shadow_view[map] = view;
  // Only the projection is stored here; the view stays separate in shadow_view.
  w.shadow_view_projection[map] = mat4::ortho_lh(extent, extent, 0, depth);
  w.shadow_extent = extent;
}

}  // namespace

void scene::update_shadow_light() {
  scene_proxie& w = g_scene_proxie;
  const vec3 centre = main_camera.get_position();
  w.shadow_centre[3] = centre;
  // Backing off half the depth puts the camera in the middle of the box, with 256 units in front
  // of it and 256 behind along the light.
  const vec3 eye = centre - light_direction() * (0.5f * single_map_extent);
  place_shadow_light(*this, 3, eye, single_map_extent, single_map_extent);
}

// With move_centre false the stored centre is kept and only the light's direction and the extent
// are refreshed. An index outside 0 to 2 is ignored, so the single map's slot 3 is never touched.
void scene::compute_cascade_light(int i, bool move_centre) {
  if (i < 0 || i > 2) return;
  scene_proxie& w = g_scene_proxie;
  const float scale = std::pow(3.0f, static_cast<float>(i));
  float base = free_cascade_extent;
  vec3 centre = w.shadow_centre[i];
  const vehicle* v = current_vehicle;
  if (!v) {
    base = free_cascade_extent;
    // The centre lies half an extent ahead of the camera: 32, 96 or 288 units for cascades 0 to 2.
    if (move_centre) centre = main_camera.get_position() + main_camera.world.forward() * (0.5f * base * scale);
  } else if (main_camera.is_attached()) {
    base = v->cockpit_size;
    if (move_centre) centre = main_camera.get_position();
  } else {
    base = v->size;
    // Without a camera target the previous centre stays in use.
    if (move_centre && main_camera.target) centre = main_camera.target->get_position();
  }
  // A vehicle without a size would make an empty box that divides by zero.
  if (!(base > 0.0f) || !std::isfinite(base)) base = free_cascade_extent;
  const float extent = base * scale;
  w.shadow_centre[i] = centre;
  // The eye stands two extents back and the box is four deep, so the centre is at mid-depth: an
  // extent of 64 gives an eye 128 back and a depth of 256.
  const vec3 eye = centre - light_direction() * (2.0f * extent);
  place_shadow_light(*this, i, eye, extent, 4.0f * extent);
}
