// Drawing: the main screen's GUI over the view, one window with its open children, one rect in
// its state colours; fitting the overlay to the viewport.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "world/scene_proxie.h"

namespace {

// Packs alpha, red, green and blue into one word from the top byte down. Each value is clamped to
// 0..255 first, since an overflowing one would spill into its neighbour's bits: 300 goes in as
// 255.
std::uint32_t argb(int a, const std::int32_t* c) {
  auto clamp8 = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return clamp8(a) << 24 | clamp8(c[0]) << 16 | clamp8(c[1]) << 8 | clamp8(c[2]);
}

std::uint32_t with_alpha(std::uint32_t c, int a) {
  return (c & 0x00FFFFFFu) | static_cast<std::uint32_t>(std::clamp(a, 0, 255)) << 24;
}

// Font slot of the active table and line height for a rect's text flags.
void font_of(const gui_rect& r, int& slot, float& h) {
  // The flags are tested from the largest size down, so a rect with several set takes the first
  // match. The heights are in the rect's own units, and gui_rect::draw uses them to place the
  // first line.
  if (r.font_huge) slot = 3, h = 0.24f;
  else if (r.font_large) slot = 4, h = 0.16f;
  else if (r.font_medium) slot = 5, h = 0.1f;
  else if (r.font_small) slot = 6, h = 0.08f;
  else if (r.font_bold) slot = 1, h = 0.08f;
  else if (r.font_fixed) slot = 2, h = 0.08f;
  else slot = 0, h = 0.08f;
}

float frame_time() { return g_scene_proxie.frame_seconds.load(std::memory_order_relaxed); }

// Names the slots 0 to 6 once each, so that whatever begin_fonts opened is ended again, with slot
// 0 after 1 and 2.
constexpr int end_order[draw_2d::font_slots] = {1, 2, 0, 3, 4, 5, 6};

void begin_fonts() {
  for (d3d_font* f : g_draw_2d.fonts)
    if (f) f->begin();
}
void end_fonts() {
  for (int slot : end_order)
    if (d3d_font* f = g_draw_2d.fonts[slot]) f->end();
}

// A rect's tip under its lower right corner, as wide and high as its text is laid out.
void draw_tooltip_of(const gui_rect& r) {
  draw_2d& d2 = g_draw_2d;
  const float x = r.x2 + (r.follows_offset ? r.offset_x : 0), y = r.y1 + (r.follows_offset ? r.offset_y : 0);
  float width = 0, height = 0;
  d2.text_extent(r.tooltip, false, width, height);
  // The box takes the larger of the measured width and 0.025 per character plus the margin: a tip
  // of 10 characters is at least 0.3 wide.
  width = std::max(0.025f * static_cast<float>(std::strlen(r.tooltip)) + 0.05f, width + 0.05f);
  height = std::max(0.08f, height + 0.02f);
  // The right edge lines up with the rect's, and the box hangs from 0.04 below y1 because y grows
  // upwards.
  d2.draw_tooltip(x - width, y - 0.04f - height, x, y - 0.04f, r.tooltip, false);
}

}  // namespace

// ---------------------------------------------------------------- one rect

void gui_rect::draw(bool selected, bool hovered, float tx, float ty, bool queued) {
  if (!visible) return;
  draw_2d& d2 = g_draw_2d;
  // The base fill's alpha caps the rect, and the window's current alpha caps that in turn, so a
  // fading window takes its fills along.
  const int a = static_cast<int>(std::min(static_cast<float>(fill[3]), d2.current_alpha));
  // A toggle that is checked looks selected even without focus, but a rect with shows_selected off
  // keeps its plain look in both cases.
  const bool sel = (selected || (toggle && checked)) && shows_selected;
  const gfx::texture_ptr* pic = picture ? &picture : nullptr;
  // Selected is tested after hovered and so wins when both apply. A state without its own picture
  // falls back to the one before it, and pic stays null if there is none.
  if (hovered && picture_hovered) pic = &picture_hovered;
  if (sel && picture_selected) pic = &picture_selected;
  const std::int32_t* sf = sel ? selected_fill : hovered ? hover_fill : fill;
  const std::int32_t* sl = sel ? selected_line : hovered ? hover_line : line;
  const std::int32_t* st = sel ? selected_text : hovered ? hover_text : text_color;
  // The state picks the colour channels, while the alpha of lines and text comes from the base
  // sets.
  const std::uint32_t F = argb(a, sf), L = argb(line[3], sl), T = argb(text_color[3], st);

  // The offsets go into a copy of the corners, so the stored rect stays put. Thumbs move along
  // their own axis, list lines vertically, and other rects only when follows_offset is set.
  float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
  if (kind == kind_h_thumb) {
    bx1 += offset_x, bx2 += offset_x;
  } else if (kind == kind_v_thumb || kind == kind_list_line) {
    by1 += offset_y, by2 += offset_y;
  } else if (follows_offset) {
    bx1 += offset_x, bx2 += offset_x, by1 += offset_y, by2 += offset_y;
  }

  if (kind == kind_check_box) {
    // The same inset square, 0.06 wide at the right end, is used by the check mark further down;
    // the two must change together.
    d2.fill_rect(bx2 - 0.07f, by1 + 0.02f, bx2 - 0.01f, by2 - 0.02f, 0xFFFFFFFF);
    d2.draw_bevel(bx2 - 0.07f, by1 + 0.02f, bx2 - 0.01f, by2 - 0.02f, true, 0xFF000000, 0xFFD4D0C8);
  } else if (kind == kind_tab) {
    d2.draw_tab(bx1, by1, bx2, by2, gradient_bottom, gradient_top, 0xFF000000);
  }
  if (filled) d2.fill_rect(bx1, by1, bx2, by2, F);
  if (gradient) d2.fill_rect_gradient(bx1, by1, bx2, by2, with_alpha(gradient_bottom, a), with_alpha(gradient_top, a));
  if (pic) {
    // An untinted picture still takes the window's alpha through current_white; a tinted one is
    // multiplied by the fill colour of its state.
    const std::uint32_t tint = untinted ? d2.current_white : F;
    if (kind == kind_knob) {
      // offset_x is the knob's value from 0 to 1, blending the two end angles: 0.25 gives three
      // quarters of the minimum plus one quarter of the maximum. Half the width serves as the
      // radius.
      const float angle = knob_angle_min * (1 - offset_x) + knob_angle_max * offset_x;
      d2.draw_texture_rotated((bx1 + bx2) / 2, (by1 + by2) / 2, (bx2 - bx1) / 2, angle, tint, *pic);
    } else if (point_sampled) {
      gfx::device* dev = g_app.device.get();
      if (dev) {
        // Point filtering holds for this one picture. The linear filters are put back right after
        // the draw, or the pictures that follow would be point sampled too.
        dev->set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::point);
        dev->set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::point);
      }
      // The texture coordinates stop at 0.999, just short of the far edge. This branch comes
      // before the picture_part test, so a point sampled rect shows its whole picture.
      d2.draw_texture_uv(bx1, by1, bx2, by2, 0, 0.999f, 0.999f, 0, tint, *pic);
      if (dev) {
        dev->set_sampler_state(0, gfx::ss::min_filter, gfx::texfilter::linear);
        dev->set_sampler_state(0, gfx::ss::mag_filter, gfx::texfilter::linear);
      }
    } else if (picture_part != std::array<float, 4>{0, 1, 1, 0}) {
      const auto& p = picture_part;
      d2.draw_texture_uv(bx1, by1, bx2, by2, p[0], p[1], p[2], p[3], tint, *pic);
    } else {
      d2.draw_texture(bx1, by1, bx2, by2, tint, *pic);
    }
  }
  if (icon) d2.draw_texture(bx2 - 0.75f * (by2 - by1), by1, bx2, by2, untinted ? F : d2.current_white, icon);
  if (outlined) d2.draw_rect(bx1, by1, bx2, by2, L);
  if (bevelled) d2.draw_bevel(bx1, by1, bx2, by2, sel, 0xFF000000, 0xFFFFFFFF);
  if (mark_right) d2.fill_triangle_right(bx1, by1, bx2, by2, L, false);
  if (mark_left) d2.fill_triangle_left(bx1, by1, bx2, by2, L, false);

  switch (kind) {
    case kind_close_box: d2.fill_x_mark(bx1 + 0.01f, by1 + 0.0125f, bx2 - 0.01f, by2 - 0.0125f, L); break;
    case kind_size_box:
      if (checked) {
        // Checked means maximised, see gui_window::release_current: two overlapping frames instead
        // of one, each with a second line one gui_pixel_y thick under its top edge.
        d2.draw_rect(bx1 + 0.01f, by1 + 0.0125f, bx2 - 0.02f, by2 - 0.025f, L);
        d2.draw_rect(bx1 + 0.02f, by1 + 0.025f, bx2 - 0.01f, by2 - 0.0125f, L);
        d2.fill_rect(bx1 + 0.01f, by2 - 0.025f - gui_pixel_y, bx2 - 0.02f, by2 - 0.025f, L);
        d2.fill_rect(bx1 + 0.02f, by2 - 0.0125f - gui_pixel_y, bx2 - 0.01f, by2 - 0.0125f, L);
      } else {
        d2.draw_rect(bx1 + 0.01f, by1 + 0.0125f, bx2 - 0.01f, by2 - 0.0125f, L);
        d2.fill_rect(bx1 + 0.01f, by2 - 0.0125f - gui_pixel_y, bx2 - 0.01f, by2 - 0.0125f, L);
      }
      break;
    case kind_up_arrow: d2.fill_triangle_up(bx1, by1, bx2, by2, T, true); break;
    case kind_down_arrow: d2.fill_triangle_down(bx1, by1, bx2, by2, T, true); break;
    case kind_left_arrow: d2.fill_triangle_left(bx1, by1, bx2, by2, T, true); break;
    case kind_right_arrow: d2.fill_triangle_right(bx1, by1, bx2, by2, T, true); break;
    case kind_check_box:
      if (checked) d2.fill_check_mark(bx2 - 0.07f, by1 + 0.02f, bx2 - 0.01f, by2 - 0.02f, 0xFF000000);
      break;
    case kind_list_line:
      if (sel) {
        d2.fill_check_mark(bx2 - 0.07f, by1 + 0.02f, bx2 - 0.01f, by2 - 0.02f, L);
        d2.draw_rect(bx1 + gui_pixel_x, by1 + gui_pixel_y, bx2 - gui_pixel_x, by2 - gui_pixel_y, L);
      }
      break;
    case kind_menu_item:
      if (checked) d2.fill_check_mark(bx2 - 0.07f, by1 + 0.02f, bx2 - 0.01f, by2 - 0.02f, L);
      break;
    case kind_position_pad: d2.draw_cross_lines(bx1, by1, bx2, by2, offset_x, offset_y, L); break;
    default: break;
  }

  if (!text) return;
  int slot;
  float h;
  font_of(*this, slot, h);
  d3d_font* font = d2.fonts[slot];
  if (!font) return;
  // Queued text goes through the batch that gui_window::draw opens with begin_fonts and closes
  // with end_fonts. Text windows draw without such a batch and therefore pass queued as false.
  auto lay = [&](float l, float b, float r, float t, const char* s, int flags, float ox, float oy) {
    if (queued)
      font->queue_text_box(l, b, r, t, s, flags, ox, oy, tx, ty, T);
    else
      font->draw_text_box(l, b, r, t, s, flags, ox, oy, tx, ty, T);
  };
  if (editable && sel) {
    // The copy takes the whole text whatever its buffer (a text area holds far more than an
    // edit field), with room for the caret after the last character.
    std::string caret(text);
    const int len = static_cast<int>(caret.size());
    // Lifts the first line to the top of the rect: a height of 0.5 with lines of 0.08 gives 0.42.
    // The floor of 0.01 serves rects lower than a line.
    const float oy = offset_y + std::max(by2 - by1 - h, 0.01f);
    if (place_caret) {
      // A press only stored the click point, as the text layout is known here. The index must be
      // found before the caret character goes into the copy, because that would change the layout.
      const int i = font->char_index_at(bx1, by1, bx2, by2, caret.c_str(), text_flag::word_wrap, 0.01f, oy, tx, ty,
                                        click_x, click_y);
      g_edit_caret = std::clamp(1 + i, 0, len);
      place_caret = false;
    }
    // The timer runs from 1 down to 0 and starts over, and the caret shows in the lower half: half
    // a second off, half a second on.
    caret_timer -= frame_time();
    if (caret_timer < 0) caret_timer = 1;
    if (caret_timer < 0.5f) {
      // Clamped again because g_edit_caret is shared by the whole GUI and may lie beyond this
      // text. Inside the text the caret replaces a character of the copy; at the end it is
      // appended.
      const int c = std::clamp(g_edit_caret, 0, len);
      if (c == len)
        caret.push_back('_');
      else
        caret[static_cast<std::size_t>(c)] = '_';
    }
    lay(bx1, by1, bx2, by2, caret.c_str(), text_flag::word_wrap, 0.01f, oy);
  } else if (word_wrap) {
    lay(bx1, by1, bx2, by2, text, text_flag::word_wrap, 0.02f, offset_y + std::max(by2 - by1 - h, 0.02f));
  } else if (text_left) {
    lay(bx1 + 0.02f, by1, bx2, by2, text, text_flag::centre_vertically, 0, 0);
  } else if (text_centred) {
    lay(bx1, by1, bx2, by2, text, text_flag::centre, 0, 0);
  } else {
    lay(bx1, by2, bx2, by1, text, 0, offset_x + 0.02f, offset_y - h);
  }
}

// ---------------------------------------------------------------- one window

void gui_window::draw() {
  gfx::device* dev = g_app.device.get();
  draw_2d& d2 = g_draw_2d;
  gui_walk walk;
  if (dirty) {
    // The parent's matrix is already up to date, since a parent does this before it draws its
    // children. Flagging the children below carries the change down one level per call.
    world = parent ? local * parent->world : local;
    const mat4 view = dev ? dev->transform(gfx::ts::view) : mat4::identity();
    // The view holds the overlay scale, so this inverse takes a pointer in screen coordinates
    // straight to window coordinates. A matrix that can't be inverted gives identity rather than
    // garbage.
    if (!inverse(world * view, inverse_world_view)) inverse_world_view = mat4::identity();
    if (!inverse(world, inverse_world)) inverse_world = mat4::identity();
    const float sx = length(world.right()), sy = length(world.up());
    // A collapsed frame draws at the plain text scale instead of dividing by nothing.
    text_scale_x = sx > 0 ? d2.screen_scale_x / sx : 1;
    text_scale_y = sy > 0 ? d2.screen_scale_y / sy : 1;
    // At three quarters of its size or less on either axis a child window switches to the second
    // font set. The root has no parent and keeps the first.
    small = (sx <= 0.75f || sy <= 0.75f) && parent;
    for (int i = 1; i <= child_count; ++i)
      if (gui_window* c = child_at(i)) c->dirty = true;
    dirty = false;
  }
  const bool was_small = small;
  if (was_small) std::copy(std::begin(d2.font_set_2), std::end(d2.font_set_2), d2.fonts);
  // The destructor puts the first font set back on every way out, the early returns for an idle or
  // text window included.
  struct restore_fonts {
    bool on;
    ~restore_fonts() {
      if (on) std::copy(std::begin(g_draw_2d.font_set_1), std::end(g_draw_2d.font_set_1), g_draw_2d.fonts);
    }
  } restore{was_small};

  if (fade_when_idle) {
    if (hovered_rect || current_rect)
      idle_time = 0;
    else
      idle_time = std::min(idle_time + frame_time(), 5.0f);
    // Fully opaque for the first idle second, then fading over the next: 1.5 seconds idle gives
    // 127.5. Past 2 seconds the return skips the window's rects and children as well.
    alpha = 255 * std::clamp(2 - idle_time, 0.0f, 1.0f);
    if (idle_time > 2) return;
  } else if (fade_in) {
    // 512 per second takes a window from 0 to full in about half a second.
    alpha = std::min(alpha + 512 * frame_time(), 255.0f);
  }
  if (dev) dev->set_transform(gfx::ts::world, world);
  // Follows every change of the world matrix in this method; keep the two together.
  d2.update_text_scale();
  d2.current_alpha = alpha_limited ? std::min(alpha, d2.alpha_limit) : alpha;
  d2.current_white = 0x00FFFFFFu | static_cast<std::uint32_t>(std::clamp(static_cast<int>(d2.current_alpha), 0, 255)) << 24;
  if (dev) {
    dev->set_material(g_scene_proxie.white_material);
    dev->set_texture(0, nullptr);
  }
  auto draw_rect_at = [&](int i, bool queued) {
    gui_rect* r = rect_at(i);
    if (r)
      r->draw(i == current_rect || i == selected_rect, i == hovered_rect, text_scale_x, text_scale_y, queued);
  };
  if (style == style_text_window) {
    // A text window is just its rects, drawn at once in index order. Children, custom drawing and
    // tips are skipped.
    for (int i = 1; i <= rect_count; ++i) draw_rect_at(i, false);
    return;
  }
  begin_fonts();
  // Paint order is rects not on top, children without a callback, custom drawing, on-top rects,
  // children with a callback, then the tip. Within a pass a higher index covers a lower one, which
  // is why input searches from the highest index down.
  for (int i = 1; i <= rect_count; ++i)
    if (gui_rect* r = rect_at(i); r && !r->on_top) draw_rect_at(i, true);
  end_fonts();
  for (int i = 1; i <= child_count; ++i)
    if (gui_window* c = child_at(i); c && c->open && !c->callback) c->draw();
  if (callback && custom_draw) callback(this, gui_event::custom_draw);
  // The children and the callback may have set their own world matrix, so this window's goes back
  // before its on-top rects.
  if (dev) dev->set_transform(gfx::ts::world, world);
  d2.update_text_scale();
  begin_fonts();
  for (int i = 1; i <= rect_count; ++i)
    if (gui_rect* r = rect_at(i); r && r->on_top) draw_rect_at(i, true);
  end_fonts();
  for (int i = 1; i <= child_count; ++i)
    if (gui_window* c = child_at(i); c && c->open && c->callback) c->draw();
  // Last, over the window's other rects and children: a column of tools would otherwise cover
  // the tip of the tool above.
  if (g_tooltip_rect && index_of(g_tooltip_rect) && g_tooltip_rect->tooltip && g_tooltip_rect->visible) {
    // index_of is zero for a rect of another window, so the tip is drawn by the window that holds
    // it.
    if (dev) dev->set_transform(gfx::ts::world, world);
    d2.update_text_scale();
    begin_fonts();
    draw_tooltip_of(*g_tooltip_rect);
    end_fonts();
  }
}

// Layout is measured against a 640 by 480 screen. A 1280 by 960 viewport gives a screen scale of 2
// and a view scale of 0.5: the view shrinks by what the viewport grew, so windows get more room
// instead of more size.
void gui_window::fit_to_viewport() {
  gui_walk walk;
  draw_2d& d2 = g_draw_2d;
  if (gfx::device* dev = g_app.device.get()) {
    const viewport& vp = dev->get_viewport();
    // A viewport without area keeps the last scales; dividing by its width or height would give
    // infinity.
    if (vp.width > 0 && vp.height > 0) {
      d2.screen_scale_x = static_cast<float>(vp.width) / 640.0f;
      d2.screen_scale_y = static_cast<float>(vp.height) / 480.0f;
      g_scene_proxie.overlay_scale = mat4::scaling(640.0f / static_cast<float>(vp.width),
                                                   480.0f / static_cast<float>(vp.height), 1);
    }
  }
  d2.create_fonts();
  // A window with a callback is told to open again and can lay itself out with the new scales;
  // otherwise the main menu is installed.
  if (callback)
    send(gui_event::open);
  else if (g_gui.procs.main_menu)
    set_callback(g_gui.procs.main_menu);
  // The inverse that includes the view is out of date once the overlay scale changes. The callback
  // may have retired the window, which is then left alone.
  if (!retired_) dirty = true;
}

void gui_window::init_display() {
  // Device objects come back first, because fitting creates the fonts and sends the open event.
  g_draw_2d.restore_device_objects();
  fit_to_viewport();
}

// ---------------------------------------------------------------- the main screen

void gui::render() {
  if (!open || !draw_enabled) return;
  gfx::device* dev = g_app.device.get();
  if (!dev) return;
  // Inside a caller's scene (a picture of the whole frame) the GUI draws into that one.
  const bool own_scene = !dev->in_scene();
  if (own_scene) dev->begin_scene();
  // The GUI is flat, so culling, depth, lighting and fog are off while it draws, and wireframe is
  // suspended or the panels would be drawn as outlines.
  if (g_app.wireframe) dev->set_render_state(gfx::rs::fill_mode, gfx::fill::solid);
  if (g_app.use_anti_aliasing) dev->set_render_state(gfx::rs::multisample_antialias, 0);
  dev->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  dev->set_render_state(gfx::rs::zenable, 0);
  dev->set_render_state(gfx::rs::lighting, 0);
  dev->set_render_state(gfx::rs::fog_enable, 0);
  dev->set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::none);
  dev->set_sampler_state(1, gfx::ss::mip_filter, gfx::texfilter::none);
  dev->set_material(g_scene_proxie.white_material);
  dev->set_texture(0, nullptr);
  // Must be set before draw(), where a dirty window reads the view back from the device for its
  // pointer inverse.
  dev->set_transform(gfx::ts::view, g_scene_proxie.overlay_scale);
  dev->set_transform(gfx::ts::projection, g_scene_proxie.overlay_world);
  dev->set_transform(gfx::ts::world, g_scene_proxie.overlay_world);
  g_draw_2d.update_text_scale();
  scene_proxie& w = g_scene_proxie;
  // The scene's own overlays go under the windows and are left out in design mode.
  if (!g_app.design_mode) {
    if (g_app.g_force_effect && w.draw_g_force_tint) w.draw_g_force_tint();
    if (w.draw_view_labels) w.draw_view_labels();
    if (w.draw_status_line) w.draw_status_line(this);
    if (g_app.see_controls && w.camera_info_hold < w.now_ms && w.draw_camera_info) w.draw_camera_info();
  }
  draw();
  // The states return to fixed values and the application's settings, not to what they were on
  // entry. A caller that needs others has to set them after this.
  dev->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
  dev->set_render_state(gfx::rs::zenable, 1);
  dev->set_render_state(gfx::rs::lighting, 1);
  dev->set_render_state(gfx::rs::fog_enable, 1);
  dev->set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::linear);
  dev->set_sampler_state(1, gfx::ss::mip_filter, gfx::texfilter::linear);
  if (own_scene) dev->end_scene();
  if (g_app.wireframe) dev->set_render_state(gfx::rs::fill_mode, gfx::fill::wireframe);
  if (g_app.use_anti_aliasing) dev->set_render_state(gfx::rs::multisample_antialias, 1);
}

void gui::release_device_objects() { g_draw_2d.release(); }
