// The loading screen: a composed picture in the main window before the device exists, then one
// device frame with an animated bar for every loading message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "platform/gfx/image.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace {

// Keeps the window painted and answering while loading blocks the main loop, in one of two
// variants. begin_loading_screen chooses the composed picture or the device frames by whether
// g_app.d3d exists; ending and painting go by loading_gdi_active instead, so a composed picture is
// still closed correctly if d3d has appeared meanwhile. The composed variant keeps one canvas
// between messages and redraws just its bar, while the device variant builds a whole scene for
// each call. Its bar follows the clock, not the work done. Both variants pump window events after
// showing a picture.
constexpr int bar_top = 299, bar_bottom = 319, bar_right = 220, text_left = 40;
constexpr platform::colorref bar_colour = platform::rgb(0x27, 0x42, 0x83);

// The window keeps answering while loading blocks the main loop; a quit waits in the queue.
void pump_window_events() {
  platform::message m;
  while (platform::peek_message(m)) {
    if (m.id == platform::msg::quit) {
      // The quit goes back in the queue for the main loop to find. The loop must stop here, or it
      // would fetch the same quit again without end.
      platform::post_quit_message(static_cast<int>(m.wparam));
      break;
    }
    platform::dispatch_message(m);
  }
}

}  // namespace

// Without a clock the time stands at 0, so the device bar stays where it is.
std::uint32_t draw_2d::now() const { return static_cast<std::uint32_t>(clock ? clock() : 0); }

void draw_2d::begin_loading_screen() {
  if (g_app.d3d)
    begin_loading_screen_device();
  else
    begin_loading_screen_gdi();
}

void draw_2d::end_loading_screen() {
  if (loading_gdi_active)
    end_loading_screen_gdi();
  else
    end_loading_screen_device();
}

void draw_2d::paint_loading_message(const char* text) {
  if (loading_gdi_active)
    paint_loading_screen_gdi(text);
  else
    show_loading_message(text);
}

// ---------------------------------------------------------------- composed picture

void draw_2d::begin_loading_screen_gdi() {
  // A second begin keeps the canvas and font already in use.
  if (loading_gdi_active) return;
  loading_gdi_active = true;
  memory_dc = std::make_unique<platform::canvas>(loading_width, loading_height);
  memory_dc->fill(platform::rgb(0, 0, 0));
  loading_bitmap = false;
  // Calling an empty std::function would throw, so a missing source counts as a missing picture;
  // the canvas then stays black.
  auto bytes = resource ? resource("bitmap/470") : std::span<const std::uint8_t>();
  std::vector<std::uint32_t> argb;
  gfx::image_info info;
  std::string error;
  if (bytes.empty()) {
    g_app.log_message("No loading picture (bitmap 470)");
  } else if (!gfx::decode_image(bytes, argb, info, error)) {
    g_app.log_message("Loading picture (bitmap 470) unreadable: %s", error.c_str());
  } else {
    loading_bitmap = true;
    std::uint32_t* px = memory_dc->pixels();
    // Copies the part both pictures share, and the rest stays black. The row lengths differ: with
    // a picture 640 wide, row 1 is read from index 640 and written at index 480. Alpha is forced
    // to opaque.
    for (int y = 0; y < std::min(info.height, loading_height); ++y)
      for (int x = 0; x < std::min(info.width, loading_width); ++x)
        px[y * loading_width + x] = 0xFF000000u | argb[static_cast<std::size_t>(y) * info.width + x];
  }
  platform::font_desc desc;
  desc.height = 18;
  desc.weight = 700;
  desc.italic = true;
  loading_font = platform::font::create(desc);
  if (!loading_font) g_app.log_message("No font for the loading messages");
  // The picture stands in the main window, which start-up has not shown yet.
  if (g_app.main_window) platform::show_window(g_app.main_window, platform::show_command::show);
}

void draw_2d::paint_loading_screen_gdi(const char* text) {
  if (!loading_gdi_active || !memory_dc) return;
  char line[120];
  // A null text becomes an empty line, and a long one is cut to 119 characters.
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  platform::canvas& dc = *memory_dc;
  // Wipes the full bar, including the 40 columns left of the text, which the copy below does not
  // touch.
  dc.fill_rect(0, bar_top, bar_right, bar_bottom + 1, platform::brush(bar_colour));
  // The message is drawn into the bar's own picture so that it stops at the bar's end.
  platform::canvas bar(bar_right - text_left, bar_bottom + 1 - bar_top);
  bar.fill(bar_colour);
  bar.select(loading_font);
  bar.set_background_opaque(true);
  bar.set_text_color(platform::rgb(255, 255, 255));
  bar.set_background_color(bar_colour);
  bar.text_out(0, 0, line);
  std::uint32_t* px = dc.pixels();
  // The bar is 180 by 21 pixels and lands on columns 40 to 219 of rows 299 to 319. That just fits
  // the 320 rows of the canvas, so a change to the bar constants must keep within loading_width
  // and loading_height.
  for (int y = 0; y < bar.height(); ++y)
    std::memcpy(&px[(bar_top + y) * loading_width + text_left], &bar.pixels()[y * bar.width()],
                sizeof(std::uint32_t) * static_cast<std::size_t>(bar.width()));
  if (g_app.main_window) platform::show_picture(g_app.main_window, dc.pixels(), loading_width, loading_height);
  pump_window_events();
}

void draw_2d::end_loading_screen_gdi() {
  if (!loading_gdi_active) return;
  loading_gdi_active = false;
  memory_dc.reset();
  loading_font.reset();
  loading_bitmap = false;
}

// ---------------------------------------------------------------- device frames

void draw_2d::begin_loading_screen_device() {
  // A repeated begin must not restart the bar.
  if (loading_active) return;
  loading_phase = 0;
  // Taking the time here makes the first clock step count from the begin and not from an older
  // stamp.
  loading_last = now();
  // Set even without a device; the frame methods then return at once until there is one.
  loading_active = true;
  if (g_app.device) g_app.set_default_render_states(true);
}

void draw_2d::end_loading_screen_device() {
  loading_phase = 0;
  loading_last = now();
  loading_active = false;
  if (g_app.device) g_app.set_default_render_states(true);
}

// Opens the scene and leaves it open: the caller draws, then calls end_scene and present. The
// device is used unchecked, so callers test it first. Nothing is cleared here, which lets
// show_loading_objects draw over what the target holds.
void draw_2d::loading_frame_setup() {
  gfx::device& d = *g_app.device;
  d.begin_scene();
  d.set_transform(gfx::ts::view, g_scene_proxie.overlay_scale);
  d.set_transform(gfx::ts::world, g_scene_proxie.overlay_world);
  d.set_transform(gfx::ts::projection, g_scene_proxie.overlay_world);
  update_text_scale();
  d.set_render_state(gfx::rs::fill_mode, gfx::fill::solid);
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  d.set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::none);
  d.set_sampler_state(1, gfx::ss::mip_filter, gfx::texfilter::none);
  d.set_material(g_scene_proxie.white_material);
  d.set_texture(0, nullptr);
}

void draw_2d::loading_clock_step() {
  loading_now = now();
  // Adds the time since the last step to the phase and wraps at 10000: phase 9800 plus 450 gives
  // 10250, so the bar starts again at 250. The 64-bit sum lets a clock that jumped back show as a
  // negative value, which becomes 0 instead of a huge step.
  std::int64_t elapsed = static_cast<std::int64_t>(loading_phase) + static_cast<std::int64_t>(loading_now) -
                         static_cast<std::int64_t>(loading_last);
  if (elapsed < 0) elapsed = 0;
  loading_phase = static_cast<std::int32_t>(elapsed % 10000);
  loading_last = loading_now;
}

void draw_2d::show_loading_message(const char* text) {
  if (!loading_active || !g_app.device) return;
  gfx::device& d = *g_app.device;
  const float sx = screen_scale_x, sy = screen_scale_y;
  loading_frame_setup();
  d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
  if (loading_picture) {
    d.set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::point);
    d.set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::point);
    // Overlay y points up but v runs down the picture, so the bottom edge takes v 0.999 and the
    // top edge 0.
    draw_texture_uv(-sx, -sy, sx, sy, 0, 0.999f, 0.999f, 0, 0xFFFFFFFF, loading_picture);
    // Back to linear filtering before the panel and texts are drawn.
    d.set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::linear);
    d.set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::linear);
  }
  fill_rect_gradient(-0.6f, -0.2f, 0.6f, 0.4f, 0x40FFFFFF, 0xC0FFFFFF);
  draw_bevel(-0.6f, -0.2f, 0.6f, 0.4f, false, 0xFF000000, 0xFFFFFFFF);
  draw_text_box_rgba(-0.6f, 0.0f, 0.6f, 0.4f, text, 0, 0, 0, 1, true, text_flag::centre);
  loading_clock_step();
  // The bar spans one unit, so phase 2500 puts its right edge at 0.25 - 0.5 = -0.25, a quarter of
  // the way.
  fill_rect_gradient(-0.5f, -0.05f, static_cast<float>(loading_phase) / 10000.0f - 0.5f, 0.05f, 0xFF00FFFF,
                     0xFF0000C0);
  draw_bevel(-0.5f, -0.05f, 0.5f, 0.05f, true, 0xFF000000, 0xFFFFFFFF);
  char percent[16];
  // The phase stays below 10000, so this shows 0 to 99 and never 100.
  std::snprintf(percent, sizeof percent, "%2d%%", loading_phase / 100);
  draw_text_box_rgba(-0.6f, -0.05f, 0.6f, 0.05f, percent, 0, 0, 0, 1, true, text_flag::centre);
  d.end_scene();
  d.present(nullptr);
  pump_window_events();
}

void draw_2d::show_loading_objects() {
  if (!loading_active || !g_app.device) return;
  gfx::device& d = *g_app.device;
  loading_frame_setup();
  loading_clock_step();
  // The target is not cleared, so this white track must come first to cover whatever lies right of
  // the coloured part, such as a longer bar from before the phase wrapped.
  fill_rect(-0.5f, -0.05f, 0.5f, 0.05f, 0xFFFFFFFF);
  fill_rect_gradient(-0.5f, -0.05f, static_cast<float>(loading_phase) / 10000.0f - 0.5f, 0.05f, 0xFF00FFFF,
                     0xFF0000C0);
  draw_rect(-0.5f, -0.05f, 0.5f, 0.05f, 0xFF000000);
  char text[48];
  std::snprintf(text, sizeof text, "Loading Visible Objects %2d%%", loading_phase / 100);
  draw_text_box_rgba(-0.6f, -0.05f, 0.6f, 0.05f, text, 0, 0, 0, 1, true, text_flag::centre);
  d.end_scene();
  d.present(nullptr);
  pump_window_events();
}
