// The Joystick properties window (which axis drives which control, gains, dead zone, the live
// bars of the assigned controls) and the Joystick buttons window (a button for each action,
// bound by selecting the action and pressing the button).
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/settings/input_windows.h"
#include "dialogs/settings/settings_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"

namespace {

// The eight rows are also axis numbers 0 to 7: a row number serves as the bit in the axis mask, as
// the axis in code_of and as the offset from the first slot of a block.
constexpr int axis_rows = 8;
constexpr int named_axis_functions = 22;
// Each drop-down lists the 22 named functions and then "[Empty]", so its line index 22 is also the
// axis_assign slot where an unused axis is parked.
constexpr int empty_choice = named_axis_functions;  // "[Empty]"
constexpr const char* axis_captions[axis_rows] = {"X Axis",     "Y Axis",     "Z Axis",   "X Rotation",
                                                  "Y Rotation", "Z Rotation", "Slider 1", "Slider 2"};
// Bit 8 lies just above the axis bits 0 to 7, so one 16-bit mask holds both the axes and the hat.
constexpr std::uint16_t hat_bit = 0x100;

// The controls a window keeps, by slot of gui_window::slots.
enum props_slot : int {
  slot_enable = 0,
  slot_defaults,
  // A block of eight is reached as first slot + row: the check boxes take slots 2 to 9, the
  // Reverse boxes 10 to 17. A block's successor must start axis_rows later, or two controls would
  // share a slot.
  slot_axis_box,                              // 8: the axis check boxes
  slot_reverse = slot_axis_box + axis_rows,   // 8: the "Reverse" boxes
  slot_gain = slot_reverse + axis_rows,       // 8: the gain sliders
  slot_pov = slot_gain + axis_rows,
  slot_devices,
  slot_function = slot_devices + 1,           // 8: the axis-function drop-downs
  slot_dead_box = slot_function + axis_rows,
  slot_dead_slider,
  slot_save,
  slot_load,
};

gui_rect* rect(const gui_window* w, int slot) { return kept_rect(w, slot); }
gui_window* kid(const gui_window* w, int slot) { return kept_child(w, slot); }
// The slot loses the type of the pointer, so it must be read back through the getter of the same
// kind, rect or kid. A null pointer may be kept and reads back as null.
void keep(gui_window* w, int slot, void* p) { w->slots[static_cast<std::size_t>(slot)] = p; }

// A box that is gone from the window reads as unchecked.
bool checked(const gui_window* w, int slot) {
  const gui_rect* r = rect(w, slot);
  return r && r->checked;
}
void set_checked(const gui_window* w, int slot, bool on) {
  if (gui_rect* r = rect(w, slot)) r->checked = on;
}

// The joystick being edited; the window keeps it for the whole run.
int edited_joystick = 0;

// The joystick goes into the high byte and the axis, counted from 1, into the low byte, which
// leaves 0 free to mean "nothing assigned". Axis 2 of joystick 1 gives 256 + 2 + 1 = 259. The
// button window uses the same packing with a button number in place of the axis.
std::uint16_t code_of(int joystick, int axis) { return static_cast<std::uint16_t>(joystick * 256 + axis + 1); }

// The gain table has its own order, so the axis number must go through table_slot_of_axis first.
// The result is a reference and callers write through it; a negative gain means a reversed axis.
float& gain_of(input_manager& im, int joystick, int axis) {
  return im.gain[joystick][input_manager::table_slot_of_axis[axis]];
}

// The function shown for an axis of the edited joystick: the highest-numbered one holding its
// code, else "[Empty]".
int function_of_axis(const input_manager& im, int axis) {
  const std::uint16_t code = code_of(edited_joystick, axis);
  int shown = empty_choice;
  // The search stops before slot 22, so a code parked there by "[Empty]" is not found and the row
  // shows "[Empty]".
  for (int f = 0; f < named_axis_functions; ++f)
    if (im.axis_assign[f] == code) shown = f;
  return shown;
}

// Refreshes the eight rows together because one choice can change two of them: a function given to
// a second axis overwrites the code of the first, whose row then falls back to "[Empty]".
void select_functions(gui_window* w) {
  for (int i = 0; i < axis_rows; ++i)
    if (gui_window* drop = kid(w, slot_function + i)) drop->select_child_list_line(function_of_axis(g_input_manager, i));
}

// A mask of 0x103 ticks the first two axis rows and the hat box and unticks the rest.
void show_mask(gui_window* w, std::uint16_t mask) {
  for (int i = 0; i < axis_rows; ++i) set_checked(w, slot_axis_box + i, (mask & (1u << i)) != 0);
  set_checked(w, slot_pov, (mask & hat_bit) != 0);
}

// Splits the signed gain over two controls: the sign goes to the Reverse box, the size to the
// slider, where 150 stands for a gain of 1. A gain of -0.5 ticks Reverse and puts the slider at
// 75; sizes above 1.7 show at 255.
void show_gains(gui_window* w) {
  input_manager& im = g_input_manager;
  for (int i = 0; i < axis_rows; ++i) {
    const float g = gain_of(im, edited_joystick, i);
    set_checked(w, slot_reverse + i, g < 0);
    if (gui_window* s = kid(w, slot_gain + i)) s->set_slider_value(std::min(std::abs(g) * 150, 255.0f));
  }
}

// Every control shows the edited joystick.
void show_joystick(gui_window* w) {
  show_mask(w, g_input_manager.usable_axes[edited_joystick]);
  show_gains(w);
  select_functions(w);
}

// The controls copied into the input manager for the edited joystick.
void apply_controls(gui_window* w, bool dragged) {
  input_manager& im = g_input_manager;
  std::uint16_t mask = 0;
  for (int i = 0; i < axis_rows; ++i)
    if (checked(w, slot_axis_box + i)) mask |= static_cast<std::uint16_t>(1u << i);
  // The box in this slot has two meanings: with head tracking active it is captioned "TrackIR" and
  // switches the tracking, otherwise it is the hat bit of the mask.
  if (im.head_tracking_active)
    im.head_tracking_enabled = checked(w, slot_pov);
  else if (checked(w, slot_pov))
    mask |= hat_bit;
  im.usable_axes[edited_joystick] = mask;
  for (int i = 0; i < axis_rows; ++i) {
    const gui_window* s = kid(w, slot_gain + i);
    // The inverse of show_gains: a slider at 75 gives 0.5, and with Reverse ticked -0.5. A missing
    // slider gives 0.
    const float g = s ? s->slider_value() / 150 : 0;
    gain_of(im, edited_joystick, i) = checked(w, slot_reverse + i) ? -g : g;
  }
  const gui_window* dead = kid(w, slot_dead_slider);
  // The slider's 0 to 255 becomes a dead zone of 0 to 1, so 51 gives 0.2.
  const float v = dead ? std::clamp(dead->slider_value() / 255, 0.0f, 1.0f) : 0;
  if (dragged) {
    im.dead_zone = v;
    set_checked(w, slot_dead_box, v > 0);
  } else {
    // After a click the box decides. Unticking it stores 0 but leaves the slider where it stands,
    // so ticking it again brings the same value back.
    im.dead_zone = checked(w, slot_dead_box) ? v : 0;
  }
}

// Rebuilds the axis masks of all joysticks from the axes found on them, but assigns functions from
// joystick 0 alone and resets the gains of the edited joystick alone.
void set_defaults(gui_window* w) {
  input_manager& im = g_input_manager;
  for (int i = 0; i < input_manager::max_joysticks; ++i) im.usable_axes[i] = input_manager::usable_from_found(im.found_axes[i]);
  // Cleared first, so that a function for which joystick 0 has no fitting axis ends up unassigned
  // instead of keeping an old code.
  std::fill(std::begin(im.axis_assign), std::end(im.axis_assign), std::uint16_t{0});
  const std::uint16_t found = im.found_axes[0];
  auto has = [found](int axis) { return (found & (1u << axis)) != 0; };
  // These values index axis_assign, while those of the next enum are axis numbers, the same as the
  // window's rows.
  enum { ailerons = 0, elevator = 1, engine = 2, rudder = 3 };
  enum { x = 0, y = 1, z = 2, x_rot = 3, z_rot = 5, slider_1 = 6 };
  if (has(x)) im.axis_assign[ailerons] = code_of(0, x);
  if (has(y)) im.axis_assign[elevator] = code_of(0, y);
  // The engine takes the Z axis when there is one and falls back to the first slider; with neither
  // it stays unassigned.
  if (has(z))
    im.axis_assign[engine] = code_of(0, z);
  else if (has(slider_1))
    im.axis_assign[engine] = code_of(0, slider_1);
  // The rudder prefers Z rotation and falls back to X rotation, in the same way.
  if (has(z_rot))
    im.axis_assign[rudder] = code_of(0, z_rot);
  else if (has(x_rot))
    im.axis_assign[rudder] = code_of(0, x_rot);
  show_mask(w, im.usable_axes[edited_joystick]);
  select_functions(w);
  // A gain of 1 must be stored before show_gains runs, which then unticks Reverse and puts the
  // sliders at 150.
  for (int i = 0; i < axis_rows; ++i) gain_of(im, edited_joystick, i) = 1;
  show_gains(w);
}

void add_button(gui_window* w, int slot, float x1, float y1, float x2, float y2, const char* caption) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_wide_picture_button);
  r->set_text(caption);
  keep(w, slot, r);
}

gui_rect* add_check_box(gui_window* w, float x1, float y1, float x2, float y2, const char* caption) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_check_box);
  r->set_text(caption);
  return r;
}

// The new window is fetched as the last child right after it is added, so nothing may be added
// between the two calls. The result can be null, and callers test it before they use it.
gui_window* add_child_window(gui_window* w, float x1, float y1, float x2, float y2, int style) {
  w->add_child();
  gui_window* c = w->last_child();
  if (c) c->set_frame(x1, y1, x2, y2, style);
  return c;
}

void lay_out_properties(gui_window* w) {
  input_manager& im = g_input_manager;
  w->clear();
  // Emptied together with the window's contents, so that no slot still points at a control of an
  // earlier layout.
  w->slots.fill(nullptr);
  w->open = true;
  w->set_frame(-0.8f, -1.2f, 0.8f, 1.28f, style_dialog);
  w->set_title("Joystick properties");
  add_button(w, slot_enable, -0.1f, -1.15f, 0.3f, -1.03f, "Enable Joystick");
  // As a toggle the button carries a state of its own: it starts from use_joystick here, and
  // properties_clicked copies it back.
  rect(w, slot_enable)->toggle = true;
  rect(w, slot_enable)->checked = g_app.use_joystick;
  add_button(w, slot_defaults, 0.35f, -1.15f, 0.7f, -1.03f, "Set Defaults");
  // Rows go down in steps of 0.2: the check boxes start at y 0.6 in row 0 and at -0.8 in row 7.
  for (int i = 0; i < axis_rows; ++i) {
    const float dy = -0.2f * static_cast<float>(i);
    keep(w, slot_axis_box + i, add_check_box(w, -0.61f, 0.6f + dy, -0.25f, 0.7f + dy, axis_captions[i]));
    keep(w, slot_reverse + i, add_check_box(w, 0.25f, 0.6f + dy, 0.61f, 0.7f + dy, "Reverse"));
    keep(w, slot_gain + i, add_child_window(w, -0.61f, 0.48f + dy, 0.25f, 0.58f + dy, style_slider_h));
  }
  keep(w, slot_pov, add_check_box(w, -0.61f, -1.1f, -0.25f, -1.0f, im.head_tracking_active ? "TrackIR" : "POV Hat"));
  w->add_rect(-0.25f, 1.05f, 0.25f, 1.13f, kind_heading)->set_text("Connected Devices");
  gui_window* devices = add_child_window(w, -0.25f, 0.75f, 0.25f, 1.05f, style_list);
  keep(w, slot_devices, devices);
  if (devices) {
    for (int j = 0; j < im.joystick_count && j < input_manager::max_joysticks; ++j) {
      std::string name;
      im.get_joystick_name(j, name);
      devices->add_list_line(name.c_str());
    }
    if (im.head_tracking_active) devices->add_list_line(im.head_tracker_version.c_str());
    devices->select_list_line(0);
  }
  // Must agree with the device line selected above and be set before show_joystick, which reads
  // it.
  edited_joystick = 0;
  // Made from the bottom row up, so that an open list lies over the rows under it.
  for (int i = axis_rows - 1; i >= 0; --i) {
    const float dy = -0.2f * static_cast<float>(i);
    gui_window* drop = add_child_window(w, -0.1f, 0.55f + dy, 0.25f, 0.68f + dy, style_drop_down);
    keep(w, slot_function + i, drop);
    if (!drop) continue;
    for (int f = 0; f < named_axis_functions; ++f) drop->add_child_list_line(im.axis_function_names[f]);
    // Added last, so that its line index equals empty_choice.
    drop->add_child_list_line("[Empty]");
  }
  // The boxes, gain sliders and filled function lists have to be in their slots by now, since
  // show_joystick looks them up there and skips any it does not find.
  show_joystick(w);
  add_settings_tabs(*w, -1.3f, -1.2f);
  keep(w, slot_dead_box, add_check_box(w, -0.75f, 1.03f, -0.3f, 1.13f, "Dead Zone"));
  set_checked(w, slot_dead_box, im.dead_zone > 0);
  gui_window* dead = add_child_window(w, -0.75f, 0.93f, -0.3f, 1.03f, style_slider_h);
  keep(w, slot_dead_slider, dead);
  if (dead) dead->set_slider_value(im.dead_zone * 255);
  add_button(w, slot_save, -0.75f, 0.75f, -0.55f, 0.87f, "Save");
  add_button(w, slot_load, -0.5f, 0.75f, -0.3f, 0.87f, "Load");
  w->custom_draw = true;
}

// Tells the clicked rect by comparing its pointer with the kept ones. Tabs go first because they
// close the window; whatever is not one of the four buttons counts as a change of a setting, and
// the controls are copied as a whole.
void properties_clicked(gui_window* w) {
  if (settings_tab_clicked(*w)) return;
  const gui_rect* r = w->current();
  if (!r) return;
  if (r == rect(w, slot_enable)) {
    g_app.use_joystick = r->checked;
  } else if (r == rect(w, slot_defaults)) {
    set_defaults(w);
  } else if (r == rect(w, slot_save)) {
    ask_scheme_save(w, "Save Joysctick Scheme");
  } else if (r == rect(w, slot_load)) {
    ask_scheme_load(w, "Load Joystick Scheme");
  } else {
    apply_controls(w, false);
  }
}

// Handles the device list and the function drop-downs. A released slider matches neither and
// nothing happens, as its value was already taken by apply_controls during the drag.
void properties_child_released(gui_window* w) {
  input_manager& im = g_input_manager;
  const gui_window* c = w->current_child_window();
  if (!c) return;
  if (c == kid(w, slot_devices)) {
    // No selection (-1) and an empty joystick list both end at joystick 0. The next line also
    // keeps the number inside the tables, which hold max_joysticks entries.
    edited_joystick = std::clamp(c->selected_list_index(), 0, std::max(im.joystick_count - 1, 0));
    edited_joystick = std::min(edited_joystick, input_manager::max_joysticks - 1);
    show_joystick(w);
    return;
  }
  for (int i = 0; i < axis_rows; ++i) {
    if (c != kid(w, slot_function + i)) continue;
    const gui_window* list = c->last_child();
    const int f = list ? list->selected_list_index() : -1;
    if (f < 0 || f > empty_choice) return;
    const std::uint16_t code = code_of(edited_joystick, i);
    // An axis drives one function at a time, so its code is taken out of the other slots, the
    // parking slot included. Moving code 2 from function 1 to function 3 leaves axis_assign[1] at
    // 0 and axis_assign[3] at 2; without this both functions would follow the axis.
    for (int g = 0; g < input_manager::max_axis_functions; ++g)
      if (g != f && im.axis_assign[g] == code) im.axis_assign[g] = 0;
    // "[Empty]" parks the code in the slot after the last function, which no control reads.
    im.axis_assign[f] = code;
    select_functions(w);
    return;
  }
}

// Only a loaded scheme changes what the window shows. It is displayed by acting out a choice of
// the first device, so properties_child_released does the refresh.
void properties_answer(gui_window* w) {
  if (take_scheme_answer(w) != scheme_answer::loaded) return;
  edited_joystick = 0;
  if (gui_window* devices = kid(w, slot_devices)) {
    // Has to come before the event is sent, because the handler asks for the current child window
    // to learn which list was used.
    w->set_current_child(devices);
    devices->select_list_line(0);
    w->send(gui_event::child_released);
  }
}

// The value of every active axis function as a red bar under its name.
void draw_live_bars(gui_window* w) {
  const input_manager& im = g_input_manager;
  if (im.axis_function_count == 0) return;
  const gui_rect* bg = w->first_rect();
  // The ink follows the text colour of the window's first rect, scaled from 0..255 to 0..1, and is
  // black when there is no rect.
  const float ink[3] = {bg ? static_cast<float>(bg->text_color[0]) / 255 : 0,
                        bg ? static_cast<float>(bg->text_color[1]) / 255 : 0,
                        bg ? static_cast<float>(bg->text_color[2]) / 255 : 0};
  const std::uint32_t outline = draw_2d::argb_of(ink[0], ink[1], ink[2], 1);
  draw_2d& d = g_draw_2d;
  float y = 1.07f;
  const int n = std::min(im.axis_function_count, input_manager::frame_axis_functions);
  for (int f = 0; f < n; ++f) {
    // An inactive function is skipped before y moves, so the bars close up without gaps.
    if (!im.axis_active[f]) continue;
    // A value of -1 gives an empty bar (right edge 0.3), 0 reaches the middle at 0.5 and 1 fills
    // the outline to 0.7.
    d.fill_rect(0.3f, y, 0.5f + 0.2f * im.axis_value[f], y + 0.06f, 0xC0FF0000u);
    d.draw_rect(0.3f, y, 0.7f, y + 0.06f, outline);
    d.draw_text_box_rgba(0.3f, y, 0.7f, y + 0.06f, im.axis_function_names[f], ink[0], ink[1], ink[2], 1, false,
                         text_flag::centre);
    y -= 0.1f;
  }
}

// ---------------------------------------------------------------- joystick buttons

constexpr int scanned_buttons = 32;
// Buttons held when "Ignore Pressed" was clicked: stuck ones that must not bind.
bool ignored[input_manager::max_joysticks][scanned_buttons] = {};
// Treats the two-dimensional array as one run. The byte size serves as the element count because a
// bool takes one byte here; a wider element type would run past the end.
void clear_ignored() { std::fill(&ignored[0][0], &ignored[0][0] + sizeof ignored, false); }

enum buttons_slot : int { slot_clear_all = 0, slot_button_defaults, slot_ignore, slot_clear_selected, slot_actions };

std::string action_line(const input_manager& im, int action) {
  const std::uint16_t code = im.button_assign[action];
  // Code 0 means no button, and the line is then the bare action name.
  if (code == 0) return im.button_action_names[action];
  char text[96];
  // Undoes code_of: 259 reads "Btn 3 - Joy 2". The low byte already counts from 1, the high byte
  // from 0, hence the + 1 on the joystick alone. A text too long for the buffer is cut.
  std::snprintf(text, sizeof text, "%s - Btn %d - Joy %d", im.button_action_names[action], code & 0xFF,
                (code >> 8) + 1);
  return text;
}

// Lines are added in action order, one for each action, so a line's index is the action number.
// The other functions use the selected index directly on button_assign and depend on this.
void rebuild_actions(gui_window* w) {
  gui_window* list = kid(w, slot_actions);
  if (!list) return;
  const input_manager& im = g_input_manager;
  list->clear_list();
  const int n = std::clamp(im.button_action_count, 0, input_manager::max_button_actions);
  for (int a = 0; a < n; ++a) list->add_list_line(action_line(im, a).c_str());
}

// The clamp keeps joystick indexes within `ignored`, whatever count the input manager reports.
int joysticks_scanned() { return std::clamp(g_input_manager.joystick_count, 0, input_manager::max_joysticks); }
bool held(int joystick, int button) { return g_input_manager.states[joystick].buttons[button] != 0; }

void lay_out_buttons(gui_window* w) {
  w->clear();
  w->slots.fill(nullptr);
  w->open = true;
  w->set_frame(-0.8f, -1.0f, 0.8f, 1.08f, style_dialog);
  w->set_title("Joystick buttons");
  add_button(w, slot_clear_all, 0.3f, 0.76f, 0.7f, 0.88f, "Clear All");
  add_button(w, slot_button_defaults, 0.3f, 0.6f, 0.7f, 0.72f, "Defaults");
  add_button(w, slot_ignore, 0.3f, -0.9f, 0.7f, -0.78f, "Ignore Pressed");
  add_button(w, slot_clear_selected, 0.3f, -0.74f, 0.7f, -0.62f, "Clear Selected");
  w->add_rect(-0.7f, -0.9f, 0.25f, -0.8f, kind_label)->set_text("Select action and then press Joystick button.");
  w->add_rect(-0.7f, 0.8f, 0.25f, 0.88f, kind_heading)->set_text("Button Assignments");
  keep(w, slot_actions, add_child_window(w, -0.7f, -0.75f, 0.25f, 0.8f, style_list));
  // The list must be in its slot first, as rebuild_actions finds it there.
  rebuild_actions(w);
  add_settings_tabs(*w, -1.1f, -1.0f);
  // The marks live outside the window, so without this those of an earlier opening would still
  // block buttons.
  clear_ignored();
  w->custom_draw = true;
  w->wants_tick = true;
}

void buttons_clicked(gui_window* w) {
  if (settings_tab_clicked(*w)) return;
  const gui_rect* r = w->current();
  if (!r) return;
  input_manager& im = g_input_manager;
  if (r == rect(w, slot_clear_all)) {
    std::fill(std::begin(im.button_assign), std::end(im.button_assign), std::uint16_t{0});
    rebuild_actions(w);
  } else if (r == rect(w, slot_button_defaults)) {
    clear_ignored();
    // Action 0 gets button 1 of the first joystick, action 1 button 2 and so on: code a + 1 has a
    // high byte of 0 as long as it stays below 256.
    for (int a = 0; a < input_manager::max_button_actions; ++a) im.button_assign[a] = static_cast<std::uint16_t>(a + 1);
    rebuild_actions(w);
  } else if (r == rect(w, slot_ignore)) {
    clear_ignored();
    // Takes a snapshot of what is held now. A marked button stays ignored after it is let go,
    // until the marks are cleared or taken again.
    for (int j = 0; j < joysticks_scanned(); ++j)
      for (int b = 0; b < scanned_buttons; ++b) ignored[j][b] = held(j, b);
  } else if (r == rect(w, slot_clear_selected)) {
    clear_ignored();
    const gui_window* list = kid(w, slot_actions);
    const int a = list ? list->selected_list_index() : -1;
    if (a >= 0 && a < input_manager::max_button_actions) im.button_assign[a] = 0;
    rebuild_actions(w);
  }
}

// The first held button that is not ignored binds the selected action.
void capture_button(gui_window* w) {
  const gui_window* list = kid(w, slot_actions);
  const int a = list ? list->selected_list_index() : -1;
  if (a < 0 || a >= input_manager::max_button_actions) return;
  for (int j = 0; j < joysticks_scanned(); ++j)
    for (int b = 0; b < scanned_buttons; ++b) {
      if (!held(j, b) || ignored[j][b]) continue;
      input_manager& im = g_input_manager;
      const std::uint16_t code = code_of(j, b);
      // A button serves one action, so its code is removed wherever it stands. This must come
      // before the assignment below, or the new binding would be wiped as well.
      for (std::uint16_t& c : im.button_assign)
        if (c == code) c = 0;
      im.button_assign[a] = code;
      rebuild_actions(w);
      return;
    }
}

void draw_pressed_buttons(gui_window* w) {
  if (g_input_manager.axis_function_count == 0) return;
  const gui_rect* bg = w->first_rect();
  const float ink[3] = {bg ? static_cast<float>(bg->text_color[0]) / 255 : 0,
                        bg ? static_cast<float>(bg->text_color[1]) / 255 : 0,
                        bg ? static_cast<float>(bg->text_color[2]) / 255 : 0};
  draw_2d& d = g_draw_2d;
  float y = 0.47f;
  for (int j = 0; j < joysticks_scanned(); ++j)
    for (int b = 0; b < scanned_buttons; ++b) {
      if (!held(j, b)) continue;
      char text[40];
      std::snprintf(text, sizeof text, "Btn %d - Joy %d", b + 1, j + 1);
      d.draw_text_box_rgba(0.35f, y, 0.7f, y + 0.06f, text, ink[0], ink[1], ink[2], 1, false, 0);
      // An ignored button is still listed by name but gets no red box, which shows that it will
      // not bind.
      if (!ignored[j][b]) {
        d.fill_rect(0.3f, y, 0.35f, y + 0.06f, 0xC0FF0000u);
        d.draw_rect(0.3f, y, 0.35f, y + 0.06f, draw_2d::argb_of(ink[0], ink[1], ink[2], 1));
      }
      y -= 0.1f;
    }
}

}  // namespace

void joystick_properties_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out_properties(w); break;
    case gui_event::released: properties_clicked(w); break;
    case gui_event::custom_draw: draw_live_bars(w); break;
    case gui_event::message_box_answer: properties_answer(w); break;
    case gui_event::child_released: properties_child_released(w); break;
    case gui_event::child_dragged: apply_controls(w, true); break;
    default: break;
  }
}

void joystick_buttons_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out_buttons(w); break;
    case gui_event::released: buttons_clicked(w); break;
    case gui_event::custom_draw: draw_pressed_buttons(w); break;
    case gui_event::tick: capture_button(w); break;
    default: break;
  }
}
