// Child windows, the per-frame update with its ticks and dialog request, the message box, and
// the root object.
#include <cstdio>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace {
// These two styles alone are brought to the front when shown again and swept away by
// close_dialogs; panels, menu bars and lists keep their place.
bool is_dialog(int style) { return style == style_dialog || style == style_fixed_dialog; }
}  // namespace

gui::gui() : key_is_down(platform::key_is_down) {}

gui::~gui() = default;

// The roots are closed in one pass and cleared in a second, so the external roots are closed
// before the main root's tree is taken down. The walk holds back the freeing of windows until the
// function returns.
void gui::shut_down() {
  gui_walk walk;
  close();
  for (gui_window& r : external_roots) r.close();
  clear();
  for (gui_window& r : external_roots) r.clear();
  gui_drop_focus();
}

// ---------------------------------------------------------------- ticks and requests

void gui_window::tick() {
  // A callback below may remove this window or its children; the walk keeps their memory valid
  // until the outermost tick returns.
  gui_walk walk;
  // The count is read again on each turn, so a child added by a callback is still ticked in this
  // pass. A closed child is skipped with its whole subtree.
  for (int i = 1; i <= child_count; ++i)
    if (gui_window* c = child_at(i); c && c->open) c->tick();
  // The window's own callback runs after its children's. wants_tick holds back only this call; the
  // children are ticked without it.
  if (callback && wants_tick) callback(this, gui_event::tick);
}

void gui::update() {
  if (!open) return;
  gui_walk walk;
  tick();
  // Requests come after the ticks, so one posted by a tick callback is served in the same update.
  dispatch_request();
  // What the program could not keep of the user's work is said in the window, in a box of its
  // own once no other question waits.
  if (!g_app.notice_for_user.empty() && g_gui.procs.message_box && !waiting_question()) {
    message_box(nullptr, "Files Not Kept", g_app.notice_for_user.c_str(), 1, 0, nullptr);
    // The notice can go now because message_box has already copied it into its own buffer, cut to
    // that buffer's size.
    g_app.notice_for_user.clear();
  }
  // The order must match external_roots: camera, map, radar, attitude. A root whose window does
  // not exist gets no ticks.
  const platform::wnd handles[4] = {g_app.camera_window, g_app.map_window, g_app.radar_window,
                                    g_app.attitude_window};
  for (int i = 0; i < 4; ++i)
    if (handles[i]) external_roots[i].tick();
}

void gui::dispatch_request() {
  gui_walk walk;
  std::int32_t& request = g_draw_2d.g_gui_request;
  if (!request) {
    // The type-ahead report: a run of list keys is told once, half a second after the last.
    if (g_type_ahead_pending && g_focus_window) {
      // The test is strict: with the last key at 1000, the report goes out at 1501 or later, not
      // at 1500.
      if (gui_now() - g_type_ahead_time > 500) {
        g_focus_window->notify_parent();
        g_type_ahead_pending = false;
      }
    } else if (g_list_focus && g_focus_window && g_focus_window->parent) {
      // With no report pending, the list keeps the keyboard only while the window that holds it is
      // open.
      g_list_focus = g_focus_window->parent->open;
    }
    return;
  }
  const int code = request;
  // The request is cleared before it is acted on, so a callback run below can post a new one,
  // which then waits for the next call. Each call serves one request.
  request = 0;
  const gui_window_procs& p = g_gui.procs;
  // Gives this root itself another callback, where show and shut work on its children.
  auto root = [this](gui_window_proc proc) {
    if (proc) set_callback(proc);
  };
  auto show = [this](gui_window_proc proc) {
    if (proc) open_child(proc, 0);
  };
  auto shut = [this](gui_window_proc proc) {
    if (proc) close_child(proc);
  };
  // Codes that open one window.
  static constexpr struct {
    int code;
    // The table holds member pointers, not callbacks, so it can be constant while the registry is
    // filled at run time. Code 18, for example, reads p.weather_and_time at this moment and opens
    // it with open type 0.
    gui_window_proc gui_window_procs::*proc;
  } opens[] = {{5, &gui_window_procs::video_graphics},     {6, &gui_window_procs::sound_properties},
               {7, &gui_window_procs::joystick_properties}, {8, &gui_window_procs::joystick_buttons},
               {9, &gui_window_procs::keyboard_buttons},    {10, &gui_window_procs::load_situation},
               {18, &gui_window_procs::weather_and_time},   {19, &gui_window_procs::forecast_weather},
               {20, &gui_window_procs::advanced_weather},   {21, &gui_window_procs::water_settings},
               {22, &gui_window_procs::land_settings},      {23, &gui_window_procs::select_vehicles},
               {24, &gui_window_procs::adjust_vehicles},    {25, &gui_window_procs::graphic_settings},
               {26, &gui_window_procs::vehicle_views},      {27, &gui_window_procs::bounding_box},
               {28, &gui_window_procs::performance_chart},  {29, &gui_window_procs::object_design},
               {30, &gui_window_procs::objects_management}, {31, &gui_window_procs::scenery_files},
               {32, &gui_window_procs::instant_replay},     {33, &gui_window_procs::keys_and_controls},
               {34, &gui_window_procs::about},              {35, &gui_window_procs::vehicle_properties},
               {36, &gui_window_procs::vehicle_elements},   {37, &gui_window_procs::add_components},
               {38, &gui_window_procs::panel_design},       {40, &gui_window_procs::new_vehicle},
               {41, &gui_window_procs::vehicle_gallery},    {42, &gui_window_procs::script_manager},
               {43, &gui_window_procs::docking_panel},      {44, &gui_window_procs::docking_points},
               {50, &gui_window_procs::lights_panel},       {51, &gui_window_procs::sails_panel},
               {52, &gui_window_procs::vehicle_parts},      {53, &gui_window_procs::situation_editor},
               {54, &gui_window_procs::scenery_map}};
  for (const auto& o : opens)
    if (o.code == code) {
      show(p.*o.proc);
      return;
    }
  scene_proxie& w = g_scene_proxie;
  switch (code) {
    case 1: root(p.menu_bar); break;
    case 2: root(p.main_menu); break;
    case 3: g_app.apply_window_style(); break;
    case 4: g_app.fit_window_to_mode(); break;
    case 11:
      if (style == style_menu_bar) {
        root(p.menu_bar);
      } else {
        // open_child refuses styles other than dialog, panel and menu bar, so the root is made a
        // panel before its callback is set and the video window opened.
        style = style_panel;
        root(p.main_menu);
      }
      show(p.video_graphics);
      break;
    case 12: root(p.scenery_design); break;
    case 13: root(p.elevation_editor); break;
    case 14: root(p.texture_editor); break;
    case 15:
      // The three design windows replace one another: codes 15 to 17 each close the other two
      // first, which does nothing for one that is not there.
      shut(p.vegetation_design);
      shut(p.object_design);
      show(p.texture_design);
      break;
    case 16:
      shut(p.texture_design);
      shut(p.object_design);
      show(p.vegetation_design);
      break;
    case 17:
      shut(p.vegetation_design);
      shut(p.texture_design);
      show(p.object_design);
      break;
    case 39:
      // The most specific window wins: components, then elements, then plain properties. Each hook
      // may be unset and is tested before its call; without a current vehicle nothing opens.
      if (w.current_vehicle_has_components && w.current_vehicle_has_components())
        show(p.add_components);
      else if (w.current_vehicle_has_elements && w.current_vehicle_has_elements())
        show(p.vehicle_elements);
      else if (w.has_current_vehicle && w.has_current_vehicle())
        show(p.vehicle_properties);
      break;
    case 45:
      shut(p.weapons_panel);
      show(p.aviation_radar);
      break;
    case 46:
      shut(p.aviation_radar);
      show(p.weapons_panel);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- child windows

gui_window* gui_window::find_child_by_callback(gui_window_proc proc) const {
  // The callback serves as a child's identity. Hidden children match too, which lets open_child
  // and toggle_child bring them back instead of making a second one.
  for (int i = 1; i <= child_count; ++i)
    if (gui_window* c = child_at(i); c && c->callback == proc) return c;
  return nullptr;
}

// Shows the child with this callback, making it when needed. Open type 0 takes it as it is, 1
// maximises it, 2 gives it the passed frame, and 3 drops both settings from an existing child.
void gui_window::open_child(gui_window_proc proc, int open_type, float x1, float y1, float x2, float y2) {
  gui_walk walk;
  if (style != style_dialog && style != style_panel && style != style_menu_bar) {
    gui_drop_focus();
    return;
  }
  // On a panel a new window replaces the open dialogs and is built afresh. A message box is the
  // exception: it leaves them standing and reuses its own window if there is one.
  if (style != style_panel || proc == g_gui.procs.message_box) {
    if (gui_window* c = find_child_by_callback(proc)) {
      if (is_dialog(c->style)) swap_to_front(index_of(c));
      c->open = true;
      c->idle_time = 0;
      switch (open_type) {
        case 1:
          c->maximised = true;
          c->use_frame = false;
          c->send(gui_event::open);
          break;
        case 2:
          c->frame_corners[0] = x1, c->frame_corners[1] = y1, c->frame_corners[2] = x2, c->frame_corners[3] = y2;
          c->maximised = false;
          c->use_frame = true;
          c->send(gui_event::open);
          break;
        case 3:
          c->maximised = c->use_frame = false;
          c->send(gui_event::open);
          break;
        // An existing child shown with type 0 gets reshown instead of open, so its callback can
        // tell a return from a first opening.
        default: c->send(gui_event::reshown); break;
      }
      return;
    }
  } else {
    close_dialogs();
  }
  add_child();
  gui_window* c = last_child();
  c->callback = proc;
  if (open_type == 1) c->maximised = true;
  if (open_type == 2) {
    c->frame_corners[0] = x1, c->frame_corners[1] = y1, c->frame_corners[2] = x2, c->frame_corners[3] = y2;
    c->use_frame = true;
  }
  // The frame and flags are set before this event, since the callback may read them while it lays
  // the window out.
  c->send(gui_event::open);
  gui_drop_focus();
}

bool gui_window::toggle_child(gui_window_proc proc) {
  gui_walk walk;
  gui_window* c = find_child_by_callback(proc);
  if (!c) {
    open_child(proc, 0);
    return true;
  }
  // Hiding keeps the child in the list with its rects and state, unlike close_child, which removes
  // it.
  c->open = !c->open;
  c->idle_time = 0;
  if (!c->open) {
    c->send(gui_event::close);
    return false;
  }
  if (is_dialog(c->style)) swap_to_front(index_of(c));
  c->send(gui_event::reshown);
  return true;
}

void gui_window::close_child(gui_window_proc proc) {
  gui_walk walk;
  gui_window* c = find_child_by_callback(proc);
  if (!c) return;
  c->send(gui_event::close);
  // Its event 7 may have changed the list: look it up again.
  const int i = index_of(c);
  if (!i) return;
  // Removal works only at the end of the array, so the child is moved to the last place, its slot
  // emptied and the count lowered.
  swap_to_front(i);
  children[static_cast<std::size_t>(child_count - 1)] = nullptr;
  --child_count;
  if (current_child > child_count) current_child = 0;
  // With open still set, gui_dispose would send event 7 a second time.
  c->open = false;  // its event 7 was sent
  c->clear();
  gui_dispose(c);
  gui_drop_focus();
}

void gui_window::close_dialogs() {
  if (style != style_menu_bar && style != style_panel) return;
  gui_walk walk;
  while (child_count > 0) {
    gui_window* c = last_child();
    // Only the topmost child is looked at, so a child of another style on top ends the loop and
    // dialogs beneath it stay.
    if (!c || !is_dialog(c->style)) break;
    close_child_at(child_count - 1);
  }
}

// The box's contents live in g_draw_2d, one set for the whole program, so a second call overwrites
// the first. They are filled before open_child because the box's callback runs inside that call.
// Null strings become empty and long ones are cut to their buffers.
void gui_window::message_box(gui_window* owner, const char* title, const char* text, int kind, int tag,
                             const char* reply) {
  draw_2d& d = g_draw_2d;
  std::snprintf(d.msgbox_title, sizeof d.msgbox_title, "%s - %s", g_app.title.c_str(), title ? title : "");
  std::snprintf(d.msgbox_text, sizeof d.msgbox_text, "%s", text ? text : "");
  std::snprintf(d.msgbox_reply, sizeof d.msgbox_reply, "%s", reply ? reply : "");
  d.msgbox_file.clear();
  d.msgbox_owner = owner;
  d.msgbox_result = 0;
  d.msgbox_kind = kind;
  d.msgbox_tag = tag;
  if (g_gui.procs.message_box) open_child(g_gui.procs.message_box, 0);
}
