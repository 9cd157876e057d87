/*
 * Bridges the world's mouse events to the toolkit root: the stored lambdas hold references to it,
 * cast the buttons value to int, and press hands back the handler's result.
 */
#include "gui/gui_mouse_link.h"

#include "gui/gui.h"

void link_gui_mouse(mouse_receivers& r, gui& g) {
  r.gui.move = [&g](int x, int y, std::uint32_t buttons) { g.handle_mouse_move(x, y, static_cast<int>(buttons)); };
  r.gui.press = [&g](int x, int y, std::uint32_t buttons) {
    return g.handle_mouse_button(x, y, static_cast<int>(buttons));
  };
  r.gui.release = [&g] { g.handle_mouse_up(); };
  r.gui.root_is_plain_panel = [&g] { return g.style == style_panel; };
  r.gui.drop_wheel_target = [] { g_wheel_target = nullptr; };
}
