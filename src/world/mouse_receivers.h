// The receivers of the main view's mouse, in the order the routing offers them a press: the GUI
// windows, the scene panel's instruments, the current vehicle's cockpit controls, the scenery
// design tools and the object picking of the Dock and Anchor window. Each owner fills its own
// slots when it exists; an empty slot takes nothing (a pick answers false).
#pragma once
#include <cstdint>
#include <functional>

struct mouse_receivers {
  using point_call = std::function<void(int x, int y)>;
  using press_call = std::function<bool(int x, int y, std::uint32_t buttons)>;
  using drag_call = std::function<void(int x, int y, std::uint32_t buttons, float vertical, float horizontal)>;
  using move_from_call = std::function<void(int x, int y, int last_x, int last_y)>;

  struct gui_slots {
    std::function<void(int x, int y, std::uint32_t buttons)> move;
    press_call press;  // true when a window took the press
    std::function<void()> release;
    std::function<bool()> root_is_plain_panel;  // the main-screen root has style 2
    std::function<void()> drop_wheel_target;
  } gui;

  struct panel_slots {  // the scene's own panel, offered while it is shown
    press_call pick;    // true when an instrument was picked
    std::function<int()> picked_type;  // instrument type of the pick
    drag_call turn_knob;
    point_call hover_windows;
    std::function<void()> release_pick;
  } panel;

  struct vehicle_slots {  // the current vehicle; `exists` empty or false in free camera
    std::function<bool()> exists;
    std::function<void(int instrument_type)> select_control;
    std::function<bool()> click_control;  // the selected control acts on a click
    drag_call drag_control;
    std::function<void(float)> set_last_drag_input;
    press_call pick_control;  // true when a cockpit control was picked
    std::function<void(bool centre)> center_selected_control;
    point_call hover_cockpit_panel;  // when the vehicle has a cockpit panel
  } vehicle;

  struct design_slots {  // the scenery design tools
    point_call select_object_at;
    move_from_call edit_selected_by_drag;
    std::function<void()> select_objects_in_window;
  } design;

  struct docking_slots {  // the Dock and Anchor window's object picking
    point_call pick_object_at;
    move_from_call move_selected_objects;
  } docking;
};
