// The quit window, which ends the program from the start screen or an editor and leaves a
// running situation for the start screen, and the About window with its three tabs (which the
// keys help window carries too).
#include <cstdio>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace {

constexpr int about_text_id = 175, about_text_size = 8192;

void close_quit_window(gui_window& w) {
  g_app.paused = false;
  w.open = false;
}

void quit_yes(gui_window& w) {
  if (g_app.in_menu) {
    // The start screen or an editor: the program ends (no situation runs, none is saved).
    g_app.idle = true;
    platform::post_quit_message(0);
  } else {
    // Saves the last position, empties the scene and asks for the start screen.
    g_scene_proxie.exit_to_menu();
  }
  close_quit_window(w);
}

}  // namespace

void quit_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: {
      w->clear();
      w->open = true;
      w->set_frame(-0.52f, -0.25f, 0.52f, 0.31f, style_fixed_dialog);
      w->set_title(g_app.title.c_str());
      w->add_rect(-0.49f, -0.2f, -0.07f, -0.08f, kind_wide_picture_button)->set_text("Yes");
      w->add_rect(0.07f, -0.2f, 0.49f, -0.08f, kind_wide_picture_button)->set_text("No");
      gui_rect* text = w->add_rect(-0.49f, -0.04f, 0.49f, 0.18f, kind_label);
      text->set_text("Do you really want to quit");
      gui_rect* picture = w->add_rect(0.3f, -0.04f, 0.49f, 0.18f, kind_picture);
      picture->outlined = false;
      g_draw_2d.load_resource_texture(177, picture->picture, 1);
      // The simulation stands still while the question is open.
      g_app.paused = true;
      break;
    }
    case gui_event::reshown: g_app.paused = true; break;
    case gui_event::released:
      if (w->current_text_is("Yes"))
        quit_yes(*w);
      else if (w->current_text_is("No"))
        close_quit_window(*w);
      break;
    case gui_event::confirm: quit_yes(*w); break;
    case gui_event::close: g_app.paused = false; break;
    default: break;
  }
}

void about_window_proc(gui_window* w, int event) {
  if (!w) return;
  if (event == gui_event::open) {
    w->clear();
    w->open = true;
    w->set_frame(-1, -1, 1, 1.08f, style_dialog);
    char title[96];
    std::snprintf(title, sizeof title, "%s %s", g_app.title.c_str(), g_app.version.c_str());
    w->set_title(title);
    w->add_child();
    gui_window* text = w->last_child();
    text->set_frame(-0.95f, -0.95f, 0.95f, 0.95f, style_text_window);
    if (gui_rect* area = text->find_rect(kind_text_area)) {
      area->word_wrap = true;
      std::vector<char> about(about_text_size, 0);
      if (!load_text_resource(about_text_id, about.data(), about.size())) about[0] = 0;
      text->set_text(about.data());
    }
    add_help_tabs(*w, -0.95f, 0.05f);
    return;
  }
  if (event == gui_event::released) act_on_help_tab(*w);
}

void add_help_tabs(gui_window& w, float left, float gap) {
  const char* captions[] = {"Keys", "About", "Manual"};
  float x = left;
  for (const char* caption : captions) {
    w.add_rect(x, -1.1f, x + 0.3f, -1.0f, kind_tab)->set_text(caption);
    x += 0.3f + gap;
  }
}

bool act_on_help_tab(gui_window& w) {
  const gui_rect* r = w.current();
  if (!r || r->kind != kind_tab) return false;
  if (w.current_text_is("Keys")) {
    g_draw_2d.g_gui_request = 33;
  } else if (w.current_text_is("About")) {
    // Opened again at the front on the next frame.
    g_draw_2d.g_gui_request = 34;
  } else if (w.current_text_is("Manual")) {
    open_program_document("help\\index.htm");
  } else {
    return false;
  }
  w.open = false;
  return true;
}
