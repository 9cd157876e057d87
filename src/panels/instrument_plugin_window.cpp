/*
 * Ties a plug-in record to a GUI window through the window's event callback. The open event builds
 * the pad and creates the state, which user_object[1] owns until the close event deletes it;
 * user_object[0] only carries the handover in. Ticks drive the record, pointer events on the pad
 * feed its queue, and drawing uploads the picture when its version has changed.
 */
#include "panels/instrument_plugin_window.h"

#include <cstring>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/instrument_plugin_host.h"
#include "world/scene_proxie.h"

namespace {

struct plugin_window_state {
  instrument_plugin record;
  gfx::texture_ptr texture;
  std::uint32_t shown_version = 0;
};

constexpr int pad_slot = 0;  // the pad's rect index among the window's slots

plugin_window_state* state_of(const gui_window* w) {
  // The callback is compared before the cast because user_object[1] of another kind of window may
  // hold something else.
  return w && w->callback == plugin_instrument_window_proc ? static_cast<plugin_window_state*>(w->user_object[1])
                                                           : nullptr;
}

gui_rect* pad_of(gui_window* w) {
  // The slot holds a one-based index stored as a pointer: 1 means rects[0], and an empty slot
  // reads as 0 and gives null.
  auto index = reinterpret_cast<std::intptr_t>(w->slots[pad_slot]);
  return index > 0 && index <= w->rect_count ? w->rects[static_cast<std::size_t>(index - 1)] : nullptr;
}

// The pad's pointer as 0..1 each way from its first (lower-left) corner.
void pad_point(const gui_rect* r, float& x, float& y) {
  const float w = r->x2 - r->x1, h = r->y2 - r->y1;
  // A pad without width or height yields 0 instead of dividing by zero.
  x = w > 0 ? r->offset_x / w : 0;
  y = h > 0 ? r->offset_y / h : 0;
}

// Copies a new picture into the texture (made on first use).
void refresh_texture(plugin_window_state& s) {
  gfx::device* dev = g_app.device.get();
  if (!dev) return;
  if (!s.texture) {
    if (dev->create_texture(instrument_plugin::width, instrument_plugin::height, 1, 0, gfx::format::a8r8g8b8,
                            gfx::pool::managed, s.texture) != gfx::ok)
      return;
    // One less than the current version, so the first upload happens even if nothing was painted
    // yet; at version 0 the unsigned value wraps and still differs.
    s.shown_version = s.record.picture_version() - 1;
  }
  if (s.shown_version == s.record.picture_version()) return;
  gfx::locked_rect lr;
  // On failure shown_version is left alone, so the next draw tries again.
  if (s.texture->lock_rect(0, lr) != gfx::ok || !lr.bits) return;
  const std::uint32_t* from = s.record.picture().data();
  // Rows are copied one by one because the texture's pitch may be larger than the picture's row of
  // width times 4 bytes.
  for (int row = 0; row < instrument_plugin::height; ++row)
    std::memcpy(static_cast<char*>(lr.bits) + static_cast<std::ptrdiff_t>(row) * lr.pitch,
                from + static_cast<std::size_t>(row) * instrument_plugin::width, instrument_plugin::width * 4);
  s.texture->unlock_rect(0);
  s.shown_version = s.record.picture_version();
}

}  // namespace

void open_plugin_window(gui_window* window, std::string_view instrument_name, const panel_bindings* table) {
  plugin_handover h;
  h.set(instrument_name, table);
  window->user_object[0] = &h;
  window->set_callback(plugin_instrument_window_proc);
  // The handover lives on this stack frame, so its address must not stay in the window.
  window->user_object[0] = nullptr;
}

instrument_plugin* plugin_of_window(const gui_window* window) {
  plugin_window_state* s = state_of(window);
  return s ? &s->record : nullptr;
}

void plugin_instrument_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: {
      w->clear();
      w->open = true;
      const int pad = w->add_rect();
      gui_rect* r = w->rects[static_cast<std::size_t>(pad - 1)];
      r->set_geometry(-0.5f, -0.5f, 0.5f, 0.5f, kind_position_pad);
      r->set_line_color(0, 0, 0, 0);  // the plug-in's picture is the whole face
      w->slots[pad_slot] = reinterpret_cast<void*>(static_cast<std::intptr_t>(pad));
      w->custom_draw = true;
      w->wants_tick = true;
      // A repeated open event rebuilds the pad but keeps the existing record, so the library is
      // not loaded again. Without a handover the record is made but stays idle.
      if (!w->user_object[1]) {
        auto* s = new plugin_window_state;
        w->user_object[1] = s;
        if (const auto* handover = static_cast<const plugin_handover*>(w->user_object[0])) s->record.load(*handover);
      }
      w->user_object[0] = nullptr;
      break;
    }
    case gui_event::pressed:
    case gui_event::dragged:
    case gui_event::released: {
      plugin_window_state* s = state_of(w);
      gui_rect* pad = pad_of(w);
      // Events for a rectangle other than the pad are ignored.
      if (!s || !pad || w->current_rect != reinterpret_cast<std::intptr_t>(w->slots[pad_slot])) break;
      float x, y;
      pad_point(pad, x, y);
      if (event == gui_event::pressed)
        s->record.pick(x, y);
      else if (event == gui_event::dragged)
        s->record.move(x, y);
      else
        s->record.unpick();
      break;
    }
    case gui_event::custom_draw:
      if (plugin_window_state* s = state_of(w)) {
        refresh_texture(*s);
        if (s->texture) g_draw_2d.draw_texture(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFFu, s->texture);
      }
      break;
    case gui_event::tick:
      // This is the world's clock: while it stands, answers are still collected but paced pictures
      // pause.
      if (plugin_window_state* s = state_of(w)) s->record.frame_update(g_scene_proxie.now_ms);
      break;
    case gui_event::close:
      // Deleting the state also unloads the plug-in through the record's destructor. The pointer
      // is cleared so that plugin_of_window then gives null.
      delete state_of(w);
      w->user_object[1] = nullptr;
      break;
    default:
      break;
  }
}
