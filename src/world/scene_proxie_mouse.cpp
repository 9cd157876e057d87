// Mouse routing of the main view: every move, press and release goes to the GUI windows first,
// then in a fixed order to the scene panel, the current vehicle's controls, the design tools and
// the docking window's picking. The capture flags keep a press's receiver for its drag.
#include "app/d3d_app.h"
#include "app/mouse.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t left_button = platform::mouse_flag_left;
constexpr std::uint32_t right_button = platform::mouse_flag_right;
constexpr std::int32_t design_select_bit = 0x100;

template <class F, class... A>
void call(const F& f, A... args) {
  if (f) f(args...);
}

template <class F, class... A>
bool ask(const F& f, A... args) {
  return f ? f(args...) : false;
}

bool has_vehicle(const mouse_receivers& r) { return ask(r.vehicle.exists); }

// A control that acts on a click gets the drag input nudged away from the last one it stored, so
// that each click steps it; the nudge flips its sign for the next click.
void click_selected_control(const mouse_receivers& r, const mouse& m, int x, int y, float& nudge) {
  if (!ask(r.vehicle.click_control)) return;
  call(r.vehicle.drag_control, x, y, m.buttons, m.pan_y + nudge, m.pan_x);
  call(r.vehicle.set_last_drag_input, m.pan_y);
  nudge = -nudge;
}

}  // namespace

void scene_proxie::route_mouse_move(mouse& m, int x, int y) {
  const mouse_receivers& r = mouse_targets;
  call(r.gui.move, x, y, m.buttons);
  if (gui_has_mouse) return;
  if (!(m.buttons & left_button)) {
    call(r.gui.drop_wheel_target);
    if (g_app.show_panel) call(r.panel.hover_windows, x, y);
    if (has_vehicle(r)) call(r.vehicle.hover_cockpit_panel, x, y);
    return;
  }
  if (panel_has_pick) {
    call(r.panel.turn_knob, x, y, m.buttons, m.pan_y, m.pan_x);
    if (has_vehicle(r)) call(r.vehicle.drag_control, x, y, m.buttons, m.pan_y, m.pan_x);
    return;
  }
  if (control_picked && has_vehicle(r)) {
    call(r.vehicle.drag_control, x, y, m.buttons, m.pan_y, m.pan_x);
    return;
  }
  if (design_tool != 0) {
    if (platform::key_is_down(platform::vk::shift)) {
      window_select_pending = true;
    } else if (selected_count() != 0 && (design_tool & 0xFF) != 0) {
      call(r.design.edit_selected_by_drag, x, y, m.drag_x, m.drag_y);
      m.drag_x = m.x;
      m.drag_y = m.y;
    }
  }
  if (object_drag_until > now_ms) {
    call(r.docking.move_selected_objects, x, y, m.drag_x, m.drag_y);
    m.drag_x = m.x;
    m.drag_y = m.y;
  }
}

void scene_proxie::route_mouse_press(mouse& m, int x, int y) {
  const mouse_receivers& r = mouse_targets;
  if (m.buttons & left_button) {
    // A press whose release never came (let go outside the window) must not leave its capture
    // beside the new one.
    panel_has_pick = control_picked = false;
    gui_has_mouse = ask(r.gui.press, x, y, m.buttons);
    if (gui_has_mouse) return;
    if (g_app.show_panel) panel_has_pick = ask(r.panel.pick, x, y, m.buttons);
    if (panel_has_pick) {
      if (has_vehicle(r)) {
        call(r.vehicle.select_control, r.panel.picked_type ? r.panel.picked_type() : 0);
        click_selected_control(r, m, x, y, panel_click_nudge);
      }
      return;
    }
    if (has_vehicle(r)) {
      control_picked = ask(r.vehicle.pick_control, x, y, m.buttons);
      if (control_picked) {
        click_selected_control(r, m, x, y, control_click_nudge);
        return;
      }
    }
    if (design_tool & design_select_bit) {
      call(r.design.select_object_at, x, y);
      return;
    }
    if (object_drag_until > now_ms) call(r.docking.pick_object_at, x, y);
    return;
  }
  // The right button turns the view in the mouse itself; only a plain-panel root sees it here.
  if ((m.buttons & right_button) && ask(r.gui.root_is_plain_panel)) gui_has_mouse = ask(r.gui.press, x, y, m.buttons);
}

void scene_proxie::route_mouse_release(mouse& m) {
  const mouse_receivers& r = mouse_targets;
  call(r.gui.release);
  gui_has_mouse = false;
  if (g_app.show_panel) call(r.panel.release_pick);
  panel_has_pick = false;
  if (has_vehicle(r)) call(r.vehicle.center_selected_control, m.double_click);
  // Cleared with or without a vehicle: one that left during the drag must not keep the capture.
  control_picked = false;
  if (window_select_pending) {
    call(r.design.select_objects_in_window);
    window_select_pending = false;
  }
}
