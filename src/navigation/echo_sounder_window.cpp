// The echo sounder's window ("ECHO SOUND"): the scrolling history under the sounding position
// with its metre scale and the depth, ZOOM, LOCK and the zoom slider; and the history step.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/instrument_frame.h"
#include "navigation/naval_sonar.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

namespace {

// Runs the echo sounder window from its events and builds its picture one column at a time.
// Opening lays out the controls and picks a scale from the water depth; ticks call update_history
// while LOCK is off; custom drawing shows the texture with the metre scale over it. The columns
// live in texels and are copied to the history texture, so the picture survives without a device.
// sounder_scale links everything: it is the fraction of the display that one metre takes, used by
// ZOOM, the slider and each new column.
constexpr int device_picture = 550;
// The window's own references (gui_window::slots).
constexpr int display_slot = 0, lock_slot = 1, slider_slot = 2;
constexpr float scale_steps[] = {5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2};
constexpr int n = naval_sonar::history_size;

// A stored pointer is used only while index_of still finds it in the window; otherwise callers get
// null and must check for it.
gui_rect* slot_rect(const gui_window* w, int slot) {
  gui_rect* r = static_cast<gui_rect*>(w->slots[slot]);
  return w->index_of(r) ? r : nullptr;
}

gui_window* slider_of(const gui_window* w) {
  gui_window* s = static_cast<gui_window*>(w->slots[slider_slot]);
  return w->index_of(s) ? s : nullptr;
}

void release_lock(const gui_window* w) {
  if (gui_rect* lock = slot_rect(w, lock_slot)) lock->checked = false;
}

}  // namespace

float naval_sonar::automatic_scale(float water_depth) {
  const float shown = std::max(1.0f, 1.25f * water_depth);
  return std::isfinite(shown) ? 1 / shown : 1.0f;
}

// Runs from bright yellow at 0 to dark red; green is used up at 32. Red stays in its byte only up
// to index 63, which bounds palette_size.
std::uint32_t naval_sonar::palette(int i) {
  i = std::clamp(i, 0, palette_size - 1);
  const std::uint32_t red = static_cast<std::uint32_t>(255 - 4 * i);
  const std::uint32_t green = static_cast<std::uint32_t>(std::max(0, 255 - 8 * i));
  return 0xFF000000u | red << 16 | green << 8;
}

// The steps must stay in descending order, as the first that fits wins. At 0.008 per metre, 50
// takes 0.4 and fails, while 20 takes 0.16 and is returned.
float naval_sonar::scale_step(float fraction_per_unit) {
  // A step of exactly a fifth is not below it, whatever the float rounding of the scale.
  for (float step : scale_steps)
    if (step * fraction_per_unit < 0.2f * (1 - 1e-5f)) return step;
  return 1;
}

void echo_sounder_window_proc(gui_window* w, int event) {
  if (w) naval_sonar_of(w).handle_echo_sounder_event(w, event);
}

void naval_sonar::handle_echo_sounder_event(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: {
      const float s = w->parent ? 0.75f * g_draw_2d.screen_scale_y : 1.0f;
      window = w;
      instance = w->parent ? 1 : 0;
      lay_out_instrument_frame(w, -0.73f * s, -0.69f * s, 0.73f * s, 0.69f * s + 0.08f, device_picture, "ECHO SOUND");
      w->slots.fill(nullptr);
      auto add = [&](float a, float b, float c, float d, int kind) { return add_scaled_rect(w, s, a, b, c, d, kind); };
      gui_rect* display = add(-0.69f, -0.6f, 0.45f, 0.65f, kind_picture);
      display->text_centred = false;
      display->set_fill_color(0, 0, 0, 255);  // the screen while it has no history
      w->slots[display_slot] = display;
      add(0.47f, 0.52f, 0.68f, 0.65f, kind_dark_tile_button)->set_text("ZOOM");
      gui_rect* lock = add(0.47f, 0.35f, 0.68f, 0.48f, kind_dark_tile_button);
      lock->set_text("LOCK");
      lock->toggle = true;
      w->slots[lock_slot] = lock;
      w->add_child();
      gui_window* slider = w->last_child();
      slider->set_frame(0.47f * s, -0.4f * s, 0.68f * s, 0.3f * s, style_slider_v);
      w->slots[slider_slot] = slider;
      gui_rect* label = add(0.5f, -0.6f, 0.7f, -0.5f, kind_label);
      label->set_text("DEPTH");
      label->set_text_color(255, 255, 255, 255);
      label->font_bold = true;
      label->filled = label->outlined = false;

      const float sy = source_y();
      g_scene_proxie.terrain_height(source_x(), source_z(), bottom_height);
      sounder_scale = automatic_scale(sy - bottom_height);
      // The slider holds half the depth shown, so 0.008 puts it at 62.5.
      slider->set_slider_value(0.5f / sounder_scale);
      w->custom_draw = true;
      w->wants_tick = true;
      break;
    }
    case gui_event::released:
      if (w->current_text_is("ZOOM")) {
        sounder_scale = automatic_scale(source_y() - bottom_height);
        if (gui_window* slider = slider_of(w)) slider->set_slider_value(0.5f / sounder_scale);
        release_lock(w);
      }
      break;
    case gui_event::child_dragged:
      if (gui_window* slider = slider_of(w); slider && w->current_child_window() == slider) {
        // The floor of 2.5 keeps the divisor above zero and the range at 5 m or more.
        sounder_scale = 0.5f / std::max(2.5f, slider->slider_value());
        release_lock(w);
      }
      break;
    case gui_event::tick:
      // LOCK freezes the sounding as well as the scrolling, so bottom_height keeps its last value
      // meanwhile.
      if (const gui_rect* lock = slot_rect(w, lock_slot); !lock || !lock->checked) update_history();
      break;
    case gui_event::close:
      release_history();
      break;
    case gui_event::custom_draw:
      if (const gui_rect* d = slot_rect(w, display_slot)) {
        if (history) g_draw_2d.draw_texture(d->x1, d->y1, d->x2, d->y2, g_draw_2d.current_white, history);
        draw_metre_scale(d->x1, d->y1, d->x2, d->y2);
      }
      break;
    default:
      break;
  }
}

void naval_sonar::release_history() {
  history.reset();
  history_live = false;
}

void naval_sonar::update_history() {
  scene_proxie& w = g_scene_proxie;
  const std::int32_t now = w.now_ms;
  if (!platform::tick_due(now, next_history_ms, history_interval_ms)) return;
  next_history_ms = platform::tick_after(now, history_interval_ms);

  // After release_history the old texels are stale, so the first step blacks them out.
  if (!history_live) {
    texels.fill(0xFF000000u);
    history_live = true;
  }
  if (!history && g_app.device) g_app.create_solid_texture(history, n, n, true, 0xFF000000u);

  find_hard_echoes(num_hard, hard_heights);
  find_soft_echoes(num_soft, soft_heights);

  const sonar_source s = sonar_source_now();
  // Must be read before terrain_height can overwrite the height it tests.
  const bool choose = bottom_height == 0;
  w.terrain_height(s.x, s.z, bottom_height);
  if (choose) sounder_scale = automatic_scale(s.y - bottom_height);
  // Depth to row: 100 m at 0.008 gives row 101.6.
  const float bottom_row = 127 * sounder_scale * (s.y - bottom_height);

  // The older columns one texel to the left, then the new column at the right edge.
  for (int row = 0; row < n; ++row) {
    std::uint32_t* line = &texels[static_cast<std::size_t>(row * n)];
    std::memmove(line, line + 1, sizeof(std::uint32_t) * (n - 1));
  }
  auto texel = [this](int row) -> std::uint32_t& { return texels[static_cast<std::size_t>(row * n + n - 1)]; };
  // Rows above the bottom flicker among the four darkest colours. From the bottom down, k starts
  // at the brightest and grows by 0 to 3 a row, so the echo fades unevenly into the dark.
  int k = 0;
  for (int row = 0; row < n; ++row) {
    const int r = rand15() % 4;
    if (static_cast<float>(row) < bottom_row) {
      texel(row) = palette(palette_size - 1 - r);
    } else {
      texel(row) = palette(k);
      k = std::min(palette_size - 1 - r, k + r);
    }
  }
  // Echoes above the source or beyond the last row are dropped, as is a NaN height. Each mark
  // starts bright at its own row and darkens downwards.
  auto mark = [&](float height, int rows, int colour_step) {
    const float y = 127 * sounder_scale * (s.y - height);
    if (!(y > 0 && y < n)) return;
    const int top = static_cast<int>(y);
    for (int row = top; row < std::min(n - 1, top + rows); ++row) texel(row) = palette(colour_step * (row - top));
  };
  for (int i = 0; i < num_hard; ++i) mark(hard_heights[i], 8, 8);
  // Drawn last, so soft echoes cover hard ones where they meet.
  for (int i = 0; i < num_soft; ++i) mark(soft_heights[i], 4, 16);

  // The column reaches the texture; a texture that refuses the lock keeps its last picture.
  if (!history) return;
  gfx::locked_rect lr;
  if (history->lock_rect(0, lr) != gfx::ok || !lr.bits) return;
  // Copied row by row because the texture's pitch may exceed the row's own bytes.
  for (int row = 0; row < n; ++row)
    std::memcpy(static_cast<std::uint8_t*>(lr.bits) + static_cast<std::ptrdiff_t>(row) * lr.pitch,
                &texels[static_cast<std::size_t>(row * n)], sizeof(std::uint32_t) * n);
  history->unlock_rect(0);
}
