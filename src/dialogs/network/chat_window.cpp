// "Chat Input": one line typed and sent to every player of the session; the status line shows it
// under the own name.
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/network/net_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "world/scene_proxie.h"

namespace {

// The chat message holds 127 characters and its terminator; a longer line is cut.
constexpr std::size_t chat_line_limit = net::text_size - 1;

gui_rect* field_of(const gui_window* w) {
  gui_rect* r = w->last_rect();
  return r && r->kind == kind_edit_field ? r : nullptr;
}

// The window opens (or shows again) with an empty line and the keyboard on it.
void take_keyboard(gui_window* w) {
  w->open = true;
  if (gui_rect* f = field_of(w)) f->set_text("");
  g_edit_buffer[0] = 0;
  w->take_text_entry();
  g_edit_caret = 0;
}

void lay_out(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-0.8f, -0.1f, 0.8f, 0.18f, style_dialog);
  const draw_2d& d = g_draw_2d;
  w->set_position(d.screen_scale_x - 0.85f, 0.15f - d.screen_scale_y);
  w->set_title("Chat Input");
  gui_rect* f = w->add_rect(-0.78f, -0.08f, 0.78f, 0.08f, kind_edit_field);
  f->text_left = true;
  f->text_centred = false;
  f->set_selected_fill_color(255, 255, 225, 255);
  take_keyboard(w);
}

void send_line(gui_window* w) {
  gui_rect* f = field_of(w);
  const std::string line(f && f->text ? f->text : "", 0, f && f->text ? strnlen(f->text, chat_line_limit) : 0);
  net_session& n = g_net_session;
  net::encode_text(line.c_str(), n.buffer(net::chat));
  n.send_message(net::chat, net_session::all_players);
  char shown[net::player_name_size + net::text_size + 16];
  std::snprintf(shown, sizeof shown, "%.*s (me) - %s", static_cast<int>(strnlen(n.own_name, sizeof n.own_name)),
                n.own_name, line.c_str());
  g_scene_proxie.status_text = shown;
  if (f) f->set_text("");
  g_edit_buffer[0] = 0;
  g_edit_caret = 0;
  w->end_text_entry();
  w->open = false;
}

}  // namespace

void chat_input_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::reshown: take_keyboard(w); break;
    case gui_event::confirm: send_line(w); break;
    case gui_event::close:
      w->end_text_entry();
      w->open = false;
      break;
    default: break;
  }
}
