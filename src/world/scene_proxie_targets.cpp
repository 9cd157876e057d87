// The world context's render targets, impostor texture pool, global textures with the GDI
// objects of the status panels, and the screen-to-world conversions.
#include <cstdio>

#include "platform/resources.h"
#include "app/d3d_app.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {

// Back buffer size, from the device when there is one.
void back_buffer_size(int& w, int& h) {
  w = g_app.present_params.back_buffer_width;
  h = g_app.present_params.back_buffer_height;
  gfx::surface_ptr back;
  // The real back buffer's size overrides the present parameters, which serve only when there is
  // no device or it gives no surface.
  if (g_app.device && g_app.device->get_back_buffer(back) == gfx::ok) {
    w = back->width();
    h = back->height();
  }
  // Never below 1, because pixel_to_ndc divides by both values.
  if (w <= 0) w = 1;
  if (h <= 0) h = 1;
}

// A compiled-in picture as a white texture whose alpha is the picture's brightness; the slot
// stays empty (and the log says which) when the program carries no such picture or it does not
// decode.
void load_resource_picture(int id, gfx::texture_ptr& slot) {
  slot.reset();
  if (!g_app.device) return;
  char name[32];
  std::snprintf(name, sizeof name, "picture/%d", id);
  auto bytes = platform::find_resource(name);
  if (bytes.empty()) {
    g_app.log_message("Failed to load resource picture %d", id);
    return;
  }
  gfx::texture_load_options opt;
  // The loop below writes four bytes per pixel and only level 0, so both the format and the single
  // level are fixed here.
  opt.fmt = gfx::format::a8r8g8b8;
  opt.mip_levels = 1;
  if (gfx::create_texture_from_memory(*g_app.device, bytes, opt, slot) != gfx::ok) {
    slot.reset();
    g_app.log_message("Failed to load resource picture %d", id);
    return;
  }
  gfx::locked_rect lr;
  // When the lock fails the slot keeps the picture as decoded, with its own colours and alpha.
  if (slot->lock_rect(0, lr) != gfx::ok) return;
  for (int y = 0; y < slot->height(); ++y) {
    // Rows are found through the pitch, as a locked row may be longer than width times 4 bytes.
    auto* t = static_cast<std::uint8_t*>(lr.bits) + static_cast<std::ptrdiff_t>(y) * lr.pitch;
    for (int x = 0; x < slot->width(); ++x, t += 4) {
      // The alpha must be taken before the colours are overwritten. Colour bytes of 30, 60 and 90
      // give an alpha of 60 on white.
      t[3] = static_cast<std::uint8_t>((t[0] + t[1] + t[2]) / 3);
      t[0] = t[1] = t[2] = 255;
    }
  }
  slot->unlock_rect(0);
}

// The reflection cube (slot 145): the night one at night; a failure leaves the slot empty.
void load_reflection_cube(gfx::texture_ptr& slot, bool night) {
  slot.reset();
  if (g_app.device)
    create_cube_texture_from_file(*g_app.device, night ? "graphics\\refnight.dds" : "graphics\\refmap.dds", slot);
}

}  // namespace

// Fills the global slots, then makes the render targets and loads the effects.
// release_global_textures is the counterpart and lets go of all three groups.
void scene_proxie::load_global_textures() {
  auto& t = global_textures;
  g_app.create_solid_texture(t[texture_slot::white], 32, 32, true, 0xFFFFFFFF);
  g_app.create_solid_texture(t[texture_slot::yellow], 32, 32, true, 0xFFFFFF00);
  g_app.create_solid_texture(t[texture_slot::green], 32, 32, true, 0xFF00FF00);
  g_app.create_solid_texture(t[texture_slot::magenta], 32, 32, true, 0xFFFF00FF);

  g_app.load_texture_file("graphics\\sun.dds", t[texture_slot::sun]);
  g_app.load_texture_file("graphics\\bumps.jpg", t[texture_slot::bumps]);
  g_app.load_texture_file("graphics\\dense.jpg", t[texture_slot::dense]);
  g_app.load_texture_file("graphics\\world_map.jpg", t[texture_slot::world_map]);
  g_app.load_texture_file("graphics\\clutter_sea.jpg", t[texture_slot::clutter_sea]);
  g_app.load_texture_file("graphics\\clutter_rain.jpg", t[texture_slot::clutter_rain]);
  g_app.load_texture_file("graphics\\kelvin1.png", t[texture_slot::kelvin_1]);
  g_app.load_texture_file("graphics\\kelvin2.png", t[texture_slot::kelvin_2]);

  load_reflection_cube(t[texture_slot::reflection_cube], false);
  // The callback holds this object's address, so it must not outlive it; release_global_textures
  // clears it. It looks the slot up anew at each call.
  reload_reflection_cube = [this](bool at_night) {
    load_reflection_cube(global_textures[texture_slot::reflection_cube], at_night);
  };

  for (int slot : {texture_slot::head_up_panel, texture_slot::status_panel, texture_slot::attitude_panel}) {
    t[slot].reset();
    if (g_app.device)
      g_app.device->create_texture(640, 480, 1, 0, gfx::format::r5g6b5, gfx::pool::managed, t[slot]);
  }

  load_resource_picture(534, t[texture_slot::free_camera_overlay]);
  load_resource_picture(551, t[texture_slot::radar_screen]);
  load_resource_picture(535, t[texture_slot::free_camera_overlay_2]);

  platform::font_desc status_font;
  status_font.height = 18;
  status_font.weight = 700;
  // Fonts, brushes and pens are numbered in the same series as the textures but live in an array
  // of their own, hence the subtraction of first_gdi_slot at each access.
  gdi_objects[texture_slot::status_font - first_gdi_slot] = platform::font::create(status_font);
  gdi_objects[texture_slot::white_brush - first_gdi_slot] = std::make_shared<platform::brush>(platform::rgb(255, 255, 255));
  gdi_objects[texture_slot::black_pen - first_gdi_slot] = std::make_shared<platform::pen>(platform::pen_style::solid, 2, platform::rgb(0, 0, 0));
  gdi_objects[texture_slot::white_pen - first_gdi_slot] =
      std::make_shared<platform::pen>(platform::pen_style::solid, 2, platform::rgb(255, 255, 255));
  gdi_objects[texture_slot::brown_brush - first_gdi_slot] = std::make_shared<platform::brush>(platform::rgb(84, 52, 14));
  gdi_objects[texture_slot::blue_brush - first_gdi_slot] = std::make_shared<platform::brush>(platform::rgb(60, 92, 170));

  for (int i = 0; i < 32; ++i) {
    char path[64];
    // Three digits with leading zeros: the frames run from waves000.jpg to waves031.jpg.
    std::snprintf(path, sizeof path, "graphics\\waves%03d.jpg", i);
    g_app.load_texture(path, t[texture_slot::first_wave + i], 0, true);
  }

  // The colour ramp of the sonar and echo sounder: red fades over the whole ramp, green over
  // its first half.
  if (g_app.create_solid_texture(t[texture_slot::colour_ramp], 1024, 1, false, 0)) {
    gfx::locked_rect lr;
    if (t[texture_slot::colour_ramp]->lock_rect(0, lr) == gfx::ok) {
      auto* texel = static_cast<std::uint32_t*>(lr.bits);
      for (std::uint32_t j = 0; j < 1024; ++j) {
        // At j = 0 both are 255, which is yellow; at j = 512 red is 127 and green 0; at j = 1023
        // both are 0. The test on green is needed because the values are unsigned: 255 - 256 would
        // wrap round and spill into the other channels.
        std::uint32_t red = 255 - j / 4, green = j / 2 < 256 ? 255 - j / 2 : 0;
        texel[j] = 0xFF000000u | (red << 16) | (green << 8);
      }
      t[texture_slot::colour_ramp]->unlock_rect(0);
    }
  }

  create_render_targets();
  load_effects();
}

// The screen-sized targets take half the back buffer each way, so an 800 x 600 buffer gives 400 x
// 300. They depend on the size found at this moment and must be made again when it changes.
void scene_proxie::create_render_targets() {
  int w = 0, h = 0;
  back_buffer_size(w, h);
  int hw = w / 2, hh = h / 2;
  auto& rt = render_targets;
  using gfx::format;
  g_app.create_render_to_surface(screen_rts, hw, hh, format::x8r8g8b8);
  for (int i : {5, 6, 7}) g_app.create_render_target_texture(rt[i].texture, hw, hh, format::x8r8g8b8);
  g_app.create_render_to_surface(instrument_rts, 1024, 1024, format::a8r8g8b8);
  g_app.create_render_target_texture(rt[12].texture, 1024, 1024, format::a8r8g8b8);
  namespace it = instrument_target;
  for (int i = 0; i < it::instances; ++i)
    for (int slot : {it::radar_picture + i, it::radar_display + i, it::radar_display_alt + i, it::sonar_picture + i,
                     it::chart_picture + i})
      g_app.create_render_target_texture(rt[slot].texture, 1024, 1024, format::a8r8g8b8);
  // The shadow maps hold one depth each: a single float, a quarter of the memory to clear, draw
  // and read that four would take.
  g_app.create_render_to_surface(shadow_rts, 1024, 1024, format::r32f);
  for (int i = 18; i <= 21; ++i) g_app.create_render_target_texture(rt[i].texture, 1024, 1024, format::r32f);
  for (int i = 0; i < 2; ++i) {
    g_app.create_render_target_surface(rt[3 + i].surface, height_map_size, height_map_size, format::r32f);
    // The cast comes before the product, so the multiplication is done in size_t and not in int.
    height_map_storage[i].assign(static_cast<std::size_t>(height_map_size) * height_map_size, 0.0f);
    // Points into the vector, so it holds only while the storage is not resized.
    // release_render_targets clears the pointer before it drops the storage.
    height_map_buffers[i] = height_map_storage[i].data();
    // An empty grid is drawn again wherever its centre was.
    height_map_frame[i] = {};
  }
  g_app.create_render_to_surface(camera_rts, hw, hh, format::x8r8g8b8);
  g_app.create_render_target_texture(rt[15].texture, hw, hh, format::x8r8g8b8);
  // Sides of 512, 256 and 128. The first one also sets the size and format of the textures made by
  // alloc_pool_texture.
  for (int i = 0; i < 3; ++i) g_app.create_render_to_surface(rt[i].rts, 512 >> i, 512 >> i, format::a8r8g8b8);
}

void scene_proxie::release_render_targets() {
  screen_rts.reset();
  instrument_rts.reset();
  shadow_rts.reset();
  camera_rts.reset();
  auto& rt = render_targets;
  for (int i : {5, 6, 12, 7, 15}) rt[i].reset();
  for (int i = 0; i < 2; ++i) {
    height_map_buffers[i] = nullptr;
    // Assigning a new vector gives the memory back; clear() would keep the capacity.
    height_map_storage[i] = std::vector<float>();
    height_map_frame[i] = {};
    namespace it = instrument_target;
    for (int slot : {3 + i, it::radar_picture + i, it::radar_display + i, it::radar_display_alt + i,
                     it::sonar_picture + i, it::chart_picture + i})
      rt[slot].reset();
  }
  for (int i = 18; i <= 21; ++i) rt[i].reset();
  for (int i = 0; i < 3; ++i) rt[i].reset();
  for (auto& p : texture_pool) p.reset();
  // Claims still held elsewhere now find no texture. last_pool_serial is not turned back, so a
  // slot filled later gets a new number and an old claim does not match it.
  texture_pool_serials.fill(0);
}

void scene_proxie::release_global_textures() {
  auto& t = global_textures;
  t[texture_slot::reflection_cube].reset();
  reload_reflection_cube = nullptr;
  namespace ts = texture_slot;
  for (int slot : {ts::bumps, ts::sun, ts::white, ts::yellow, ts::green, ts::magenta, ts::head_up_panel,
                   ts::status_panel, ts::attitude_panel, ts::scenery_map, ts::world_map, ts::dense,
                   ts::free_camera_overlay, ts::radar_screen, ts::free_camera_overlay_2, ts::colour_ramp,
                   ts::clutter_sea, ts::clutter_rain, ts::kelvin_1, ts::kelvin_2})
    t[slot].reset();
  // This drops only the array's own reference; an object shared elsewhere lives on until its last
  // holder lets go.
  for (auto& g : gdi_objects) g.reset();
  // The wave frames came through the texture cache.
  for (int i = 0; i < 32; ++i) g_app.release_texture(t[texture_slot::first_wave + i]);
  release_shaders();
  release_render_targets();
}

// Takes the first free slot and returns an empty claim when the pool is full, there is no device,
// or the texture cannot be made. create_render_targets must have run, since the texture copies the
// size and format of the first target's render-to-surface object.
graph_world::pool_claim scene_proxie::alloc_pool_texture() {
  for (std::size_t i = 0; i < texture_pool.size(); ++i) {
    gfx::texture_ptr& slot = texture_pool[i];
    if (slot) continue;
    const gfx::render_to_surface_ptr& impostor = render_targets[0].rts;
    if (!g_app.device || !impostor) return {};
    if (!g_app.check_result(g_app.device->create_texture(impostor->width(), impostor->height(), 3,
                                                         gfx::usage::render_target, impostor->fmt(),
                                                         gfx::pool::default_pool, slot),
                            __FILE__, __LINE__) ||
        !slot) {
      slot.reset();
      return {};
    }
    // The number marks this one use of the slot. If slot 2 is freed and given out again, its
    // serial differs and the earlier claim no longer opens it.
    texture_pool_serials[i] = ++last_pool_serial;
    return {static_cast<int>(i), texture_pool_serials[i]};
  }
  return {};
}

// Checks the range before indexing. Serial 0 marks a free slot, so a claim carrying it is refused
// outright.
gfx::texture_ptr scene_proxie::pool_texture(const pool_claim& claim) const {
  if (claim.slot < 0 || claim.slot >= texture_pool_size || claim.serial == 0) return nullptr;
  const auto i = static_cast<std::size_t>(claim.slot);
  return texture_pool_serials[i] == claim.serial ? texture_pool[i] : nullptr;
}

// The slot is emptied only if the claim still matches, so an outdated claim cannot free the
// texture of the slot's next owner. The claim itself is cleared either way.
void scene_proxie::free_pool_texture(pool_claim& claim) {
  if (pool_texture(claim)) {
    const auto i = static_cast<std::size_t>(claim.slot);
    texture_pool[i].reset();
    texture_pool_serials[i] = 0;
  }
  claim = {};
}

void scene_proxie::back_buffer_pixels(int& width, int& height) const { back_buffer_size(width, height); }

bool scene_proxie::pixel_to_ndc(int x, int y, float& out_x, float& out_y) const {
  int w = 0, h = 0;
  back_buffer_size(w, h);
  // Maps 0 to -1 and the full width to 1: in a buffer 800 wide, x = 400 gives 0 and x = 600 gives
  // 0.5.
  out_x = 2.0f * static_cast<float>(x) / static_cast<float>(w) - 1.0f;
  // Pixel rows count downwards while the result grows upwards, hence the sign: y = 0 gives 1 and y
  // = height gives -1.
  out_y = -(2.0f * static_cast<float>(y) / static_cast<float>(h) - 1.0f);
  return true;
}

bool scene_proxie::pick_ray(vec3& direction, vec3& origin, int x, int y, bool perspective) const {
  float nx = 0, ny = 0;
  pixel_to_ndc(x, y, nx, ny);
  if (perspective) {
    // Without a camera the caller still gets true, with a ray from the origin along z; the result
    // does not tell the two cases apart.
    if (!camera_projection || !camera_world) {
      direction = {0, 0, 1};
      origin = {0, 0, 0};
      return true;
    }
    const mat4& p = *camera_projection;
    const mat4& m = *camera_world;
    // Undoes the projection's scaling at depth 1. With a horizontal scale of 1.5, nx = 0.75 gives
    // 0.5 to the right for each unit forward.
    vec3 v{nx / p.m[0][0], ny / p.m[1][1], 1.0f};
    // The direction is not normalised: its forward part is 1, so it grows longer towards the edges
    // of the screen. A caller that needs true distances must normalise it.
    direction = m.right() * v.x + m.up() * v.y + m.forward() * v.z;
    origin = m.position();
    return true;
  }
  float aspect = camera_aspect ? *camera_aspect : 1.0f;
  // A view volume as wide as the aspect and 1 high, so the scales are 2 / aspect and 2. With an
  // aspect of 1.6, nx = 1 lands at 0.8 and ny = 1 at 0.5.
  mat4 o = mat4::ortho_lh(aspect, 1.0f, 0.01f, 100.0f);
  direction = {0, 0, 1};
  // Here the rays are parallel and it is the origin that moves with the pixel. camera_world is not
  // applied, so the ray is given in the camera's own axes.
  origin = {nx / o.m[0][0], ny / o.m[1][1], 0.0f};
  return true;
}
