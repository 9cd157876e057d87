// The Keyboard buttons window (a key for each keyboard action, bound by selecting the action and
// pressing the key; scheme files saved and loaded), the Keys and controls help window, and what
// the settings windows share: their tab row and the scheme files.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "dialogs/settings/input_windows.h"
#include "dialogs/settings/settings_windows.h"
#include "dialogs/shell/dialogs.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"

namespace {

struct settings_tab {
  const char* caption;
  float x1, x2;
  // The number a click leaves in g_draw_2d.g_gui_request.
  int request;
};
// A click is matched to its entry by the caption, so the captions must differ from one another.
// Tabs are 0.27 wide with gaps of 0.03.
constexpr settings_tab settings_tabs[] = {{"Video", -0.75f, -0.48f, 5},
                                          {"Sound", -0.45f, -0.18f, 6},
                                          {"Joystick", -0.15f, 0.12f, 7},
                                          {"Buttons", 0.15f, 0.42f, 8},
                                          {"Keyboard", 0.45f, 0.72f, 9}};

// Counted before ".cfg" is added, so a file name can reach 67 characters.
constexpr std::size_t longest_scheme_name = 63;

}  // namespace

// The slot number is not range-checked and the cast takes the stored type on faith: the slot must
// exist and hold a rect or null. An index_of of 0 means that the window no longer has the rect.
gui_rect* kept_rect(const gui_window* w, int slot) {
  auto* r = static_cast<gui_rect*>(w->slots[static_cast<std::size_t>(slot)]);
  return r && w->index_of(r) ? r : nullptr;
}

gui_window* kept_child(const gui_window* w, int slot) {
  auto* c = static_cast<gui_window*>(w->slots[static_cast<std::size_t>(slot)]);
  return c && w->index_of(c) ? c : nullptr;
}

void add_settings_tabs(gui_window& w, float y1, float y2) {
  for (const settings_tab& t : settings_tabs) w.add_rect(t.x1, y1, t.x2, y2, kind_tab)->set_text(t.caption);
}

bool settings_tab_clicked(gui_window& w) {
  const gui_rect* r = w.current();
  // The kind is tested before the caption, so an ordinary button with the same text is not taken
  // for a tab.
  if (!r || r->kind != kind_tab) return false;
  for (const settings_tab& t : settings_tabs)
    if (w.current_text_is(t.caption)) {
      // The request only names the window wanted next. This one is closing, so callers return at
      // once when they get true.
      g_draw_2d.g_gui_request = t.request;
      w.open = false;
      return true;
    }
  return false;
}

// Null and "" give "defaults.cfg", "jet" gives "jet.cfg", and "jet.cfg" becomes "jet.cfg.cfg", as
// the ending is added without looking for one. Names that would lead to another folder or drive
// are refused.
std::optional<std::string> scheme_file_name(const char* typed) {
  const std::string name = typed ? typed : "";
  if (name.empty()) return std::string("defaults.cfg");
  if (name.size() > longest_scheme_name || name == "." || name == "..") return std::nullopt;
  for (char c : name) {
    // Where char is signed, bytes above 127 are negative and would fail the test for control
    // characters; as unsigned values they pass.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 32 || u == 127) return std::nullopt;
  }
  return name + ".cfg";
}

// The answer arrives later as an event to the owner. The tag given here is what lets
// take_scheme_answer tell a Save box from a Load box.
void ask_scheme_save(gui_window* owner, const char* title) {
  g_gui.message_box(owner, title, "Save scheme to file", 2, scheme_save_tag, "Defaults");
}

void ask_scheme_load(gui_window* owner, const char* title) {
  g_gui.message_box(owner, title, "Select file to load", 4, scheme_load_tag, "*.cfg");
}

scheme_answer take_scheme_answer(gui_window* owner) {
  const draw_2d& d = g_draw_2d;
  const int tag = d.msgbox_tag;
  // A result of 0, or a tag from some other box such as the notice, is no scheme answer, and no
  // file is touched.
  if (d.msgbox_result == 0 || (tag != scheme_save_tag && tag != scheme_load_tag)) return scheme_answer::none;
  const bool save = tag == scheme_save_tag;
  // A copy, so the text survives if opening the notice box changes the shared reply.
  const std::string typed = d.msgbox_reply;
  auto notice = [owner, save](const std::string& text) {
    // The text may quote what the user typed, so it is passed as an argument; a percent sign in it
    // would otherwise be read as a format.
    g_app.log_message("%s", text.c_str());
    g_gui.message_box(owner, save ? "Save Scheme" : "Load Scheme", text.c_str(), 1, scheme_notice_tag, "");
    return scheme_answer::failed;
  };
  // A scheme chosen from the list is the file that line stands for, dots and all.
  const std::optional<std::string> file =
      !save && !d.msgbox_file.empty() ? std::optional<std::string>(d.msgbox_file) : scheme_file_name(typed.c_str());
  // Only a typed name can be refused here, since a file chosen from the list skips
  // scheme_file_name. The quoted part is cut to 80 characters to keep the notice short.
  if (!file)
    return notice("\"" + typed.substr(0, 80) + "\" is no scheme name: one name of up to 63 characters, without / \\ :");
  if (save) {
    if (!g_input_manager.write_scheme(*file)) return notice("The scheme " + *file + " could not be written");
    return scheme_answer::saved;
  }
  if (!g_input_manager.read_scheme(*file))
    return notice("The scheme " + *file + " could not be read: nothing changed");
  return scheme_answer::loaded;
}

namespace {

// ---------------------------------------------------------------- keyboard buttons

enum keyboard_slot : int { slot_set_defaults = 0, slot_clear_selected, slot_show_keys, slot_save, slot_load, slot_list };
// Shares the switch in keyboard_buttons_window_proc with the gui_event values, so it must differ
// from those handled there.
constexpr int fill_list = 15;  // the event this window sends itself to fill its list

gui_rect* rect(const gui_window* w, int slot) { return kept_rect(w, slot); }
gui_window* action_list(const gui_window* w) { return kept_child(w, slot_list); }

// One window at a time holds the capture. Switching on takes it over from any holder; switching
// off releases it only if `w` has it, so a closing window cannot cut off another.
void capture_keys(gui_window* w, bool on) {
  if (on)
    g_key_capture = w;
  else if (g_key_capture == w)
    g_key_capture = nullptr;
}

// The action (from 1) of the selected line; 0 with none.
int selected_action(const gui_window* w) {
  const gui_window* list = action_list(w);
  const int line = list ? list->selected_list_index() : -1;
  return line >= 0 ? line + 1 : 0;
}

// Here the action number counts from 0 and equals the line index, which selected_action relies on.
// After a binding changes the whole list is written again, so other lines that changed with it are
// right too.
void fill(gui_window* w) {
  gui_window* list = action_list(w);
  if (!list) return;
  const input_manager& im = g_input_manager;
  list->clear_list();
  const int n = std::clamp(im.action_count, 0, input_manager::max_actions);
  for (int a = 0; a < n; ++a) list->add_list_line(im.format_binding(a).c_str());
}

void lay_out_keyboard(gui_window* w) {
  w->clear();
  w->slots.fill(nullptr);
  w->open = true;
  w->set_frame(-0.9f, -1.0f, 0.9f, 1.08f, style_dialog);
  w->set_title("Keyboard buttons");
  auto button = [w](int slot, float y1, float y2, const char* caption) {
    gui_rect* r = w->add_rect(0.35f, y1, 0.8f, y2, kind_wide_picture_button);
    r->set_text(caption);
    w->slots[static_cast<std::size_t>(slot)] = r;
  };
  button(slot_set_defaults, 0.76f, 0.88f, "Set Defaults");
  button(slot_clear_selected, 0.6f, 0.72f, "Clear Selected");
  button(slot_show_keys, 0.44f, 0.56f, "Show Keys");
  button(slot_save, 0.28f, 0.4f, "Save Keys");
  button(slot_load, 0.12f, 0.24f, "Load Keys");
  w->add_rect(-0.8f, -0.95f, 0.3f, -0.75f, kind_label)
      ->set_text("To assign a key, select the action on the listbox\nand then press the key you wish to assign.");
  w->add_rect(-0.8f, 0.8f, 0.3f, 0.88f, kind_heading)->set_text("Button Assignments");
  w->add_child();
  if (gui_window* list = w->last_child()) {
    list->set_frame(-0.8f, -0.7f, 0.3f, 0.8f, style_list);
    w->slots[slot_list] = list;
  }
  add_settings_tabs(*w, -1.1f, -1.0f);
  // The list has to be in its slot before this event, because fill looks it up there.
  w->send(fill_list);
  w->wants_tick = true;
  capture_keys(w, true);
}

// Each way out of the window, and each box that asks for a file name, first gives up the key
// capture; otherwise keys pressed there could still be bound to the selected action.
void keyboard_clicked(gui_window* w) {
  if (settings_tab_clicked(*w)) {
    capture_keys(w, false);
    return;
  }
  const gui_rect* r = w->current();
  if (!r) return;
  input_manager& im = g_input_manager;
  if (r == rect(w, slot_set_defaults)) {
    im.init_keyboard_actions();
    fill(w);
  } else if (r == rect(w, slot_clear_selected)) {
    // Key 0 removes the binding. With no line selected the call is skipped.
    if (const int a = selected_action(w)) im.bind_key(a, 0);
    fill(w);
  } else if (r == rect(w, slot_show_keys)) {
    capture_keys(w, false);
    g_draw_2d.g_gui_request = 33;
    w->open = false;
  } else if (r == rect(w, slot_save)) {
    capture_keys(w, false);
    ask_scheme_save(w, "Save Keyboard Scheme");
  } else if (r == rect(w, slot_load)) {
    capture_keys(w, false);
    ask_scheme_load(w, "Load Keyboard Scheme");
  }
}

void keyboard_answer(gui_window* w) {
  // Tag and result are copied before take_scheme_answer runs, since that call can open a notice
  // box of its own.
  const int tag = g_draw_2d.msgbox_tag;
  const bool accepted = g_draw_2d.msgbox_result != 0;
  switch (take_scheme_answer(w)) {
    case scheme_answer::saved: capture_keys(w, true); break;
    case scheme_answer::loaded:
      capture_keys(w, true);
      fill(w);
      break;
    case scheme_answer::failed: break;  // the notice is showing; its OK gives the keys back
    case scheme_answer::none:
      // The notice's tag is not one that take_scheme_answer handles, so its OK ends up here. A
      // window closed in the meantime must not take the keys back.
      if (tag == scheme_notice_tag && accepted && w->open) capture_keys(w, true);
      break;
  }
}

}  // namespace

void keyboard_buttons_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out_keyboard(w); break;
    case gui_event::reshown:
      // Shown again after it closed: the keys are captured again, the list shows them anew.
      capture_keys(w, true);
      fill(w);
      break;
    case gui_event::released: keyboard_clicked(w); break;
    // Without this g_key_capture would go on pointing at a closed window.
    case gui_event::close: capture_keys(w, false); break;
    case gui_event::confirm:
      // A captured key: Shift and Control ride in the code.
      if (const int a = selected_action(w); a && g_key_capture == w) {
        g_input_manager.bind_key(a, g_captured_key);
        fill(w);
      }
      break;
    case gui_event::message_box_answer: keyboard_answer(w); break;
    case fill_list: fill(w); break;
    default: break;
  }
}

void keys_and_controls_window_proc(gui_window* w, int event) {
  if (!w) return;
  // Shared by opening and reshowing, since the bindings may have changed while the window was
  // away. It finds the text window through slot 0, so on opening it runs after that slot is set.
  auto write_help = [w] {
    if (gui_window* text = kept_child(w, 0)) text->set_text(g_input_manager.format_help().c_str());
  };
  switch (event) {
    case gui_event::open: {
      w->clear();
      w->slots.fill(nullptr);
      w->open = true;
      w->set_frame(-0.7f, -1.0f, 0.7f, 1.08f, style_dialog);
      w->set_title("Keys and controls");
      w->add_child();
      if (gui_window* text = w->last_child()) {
        text->set_frame(-0.65f, -0.95f, 0.65f, 0.95f, style_text_window);
        w->slots[0] = text;
      }
      write_help();
      add_help_tabs(*w, -0.65f, 0.03f);
      break;
    }
    case gui_event::reshown: write_help(); break;
    case gui_event::released: act_on_help_tab(*w); break;
    default: break;
  }
}
