// "Objects Management": steps the design selection through the scenery's objects, orders,
// hides and ignores the selected ones and brings them all back, and previews the last selected
// object. Design mode stays on while it is open.
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "design/design_dialog.h"
#include "design/design_objects.h"
#include "design/object_preview.h"
#include "design/scenery_design.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/design_operations.h"
#include "world/scene_proxie.h"

namespace {

struct management_state {
  int picture = 0, heading = 0, pick = 0, above_water = 0, design = 0, files = 0;
  int prev = 0, next = 0, back = 0, front = 0, hide = 0, show = 0, ignore = 0, reset = 0, copy = 0;
};
management_state g_state;
// Set before a tab closes the window, and passed to end_design_mode_on_close() on the close event.
bool g_switching = false;

// Calls the window's callback directly with event 15, which both design windows handle as a change
// of selection; a window that is not found is passed over.
void tell_window(gui_window_proc proc) {
  if (!proc) return;
  if (gui_window* c = g_gui.find_child_by_callback(proc)) proc(c, 15);
}

void select_only(scene_proxie& w, frame* node) {
  w.clear_selection();
  w.add_to_selection(node);
}

// The instance after (step 1) or before (step -1) the selected one that has a node, or -1.
int neighbour_instance(const scene& s, const frame* node, int step) {
  // The count is capped so that the scan never goes past the table's capacity.
  const int n = std::min(s.instance_count, scene::instance_capacity);
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (s.instance_frames[static_cast<std::size_t>(i)] == node) {
      at = i;
      break;
    }
  if (at < 0) return -2;  // not an instance
  // Instances outside the loaded area have no node: the step goes on to the next that has one.
  for (int i = at + step; i >= 0 && i < n; i += step)
    if (s.instance_frames[static_cast<std::size_t>(i)] && s.instance_types[static_cast<std::size_t>(i)] >= 0)
      return i;
  // There is no wrap at the ends: with n = 5 and at = 4, a step of 1 makes i 5 and the search ends
  // here. The caller stops on -1, while -2 sends it to the group's child list.
  return -1;
}

// Moves the selection by one object. The first selected object is looked up in the instance table;
// if it is not there, or if no tool is set or nothing is selected, the last selected object steps
// among its root's children instead. A successful step leaves a single object selected and
// refreshes the Objects Management window.
bool step_selection(scene& s, scene_proxie& w, int step) {
  if (w.design_tool != 0 && w.selected_count() > 0) {
    const int i = neighbour_instance(s, w.selected_objects[0], step);
    if (i >= 0) {
      select_only(w, s.instance_frames[static_cast<std::size_t>(i)]);
      tell_window(g_gui.procs.objects_management);
      return true;
    }
    // An instance at the end of the table must stop here; going on would step through its root's
    // children instead.
    if (i == -1) return false;
  }
  frame* last = w.last_selected.get();
  if (!last) return false;
  frame* group = last->get_root();
  if (!group || group == last) return false;
  int at = -1;
  for (int i = 0; i < group->child_count; ++i)
    if (group->children[static_cast<std::size_t>(i)] == last) at = i;
  // Just the root's direct children are searched, so an object nested deeper ends the step with
  // the selection unchanged.
  if (at < 0) return false;
  // Empty child slots are passed over: from the first of {a, null, b} a step of 1 reaches b.
  for (int i = at + step; i >= 0 && i < group->child_count; i += step)
    if (frame* c = group->children[static_cast<std::size_t>(i)]) {
      select_only(w, c);
      if (step > 0) tell_window(g_gui.procs.object_design);
      tell_window(g_gui.procs.objects_management);
      return true;
    }
  return false;
}

// Each button has its own index, so at most one of the tests below matches. The two check boxes
// need no test: their state is read after every click except one on a tab, which returns first.
void clicked(gui_window& w) {
  management_state& s = g_state;
  const int at = w.current_rect;
  scene_proxie& p = g_scene_proxie;
  if (at == s.design || at == s.files) {
    g_switching = true;
    g_draw_2d.g_gui_request = at == s.design ? 29 : 31;
    w.close();
    return;
  }
  if (at == s.prev) select_previous_object(g_scene, p);
  if (at == s.next) select_next_object(g_scene, p);
  if (at == s.back) design_operations::set_selected_back(p);
  if (at == s.front) design_operations::set_selected_front(p);
  if (at == s.hide) design_operations::hide_selected(p);
  if (at == s.show) p.show_all_hidden();
  if (at == s.ignore) design_operations::ignore_selected(p);
  if (at == s.reset) p.restore_ignored_objects();
  if (at == s.copy) copy_view_position(g_scene, p);
  // Either value is nonzero, which step_selection() needs before it looks in the instance table.
  p.design_tool = rect_checked(w, s.pick) ? 256 : 512;
  p.objects_above_water = rect_checked(w, s.above_water);
}

// The heading and status text take the name after the last backslash, while the preview gets the
// full path, from whose ending it picks what to show.
void selection_changed(gui_window& w) {
  scene_proxie& p = g_scene_proxie;
  const frame* last = p.last_selected.get();
  if (!last) return;
  const std::string& full = last->name;
  const std::size_t slash = full.rfind('\\');
  const std::string name = full.substr(slash == std::string::npos ? 0 : slash + 1);
  if (gui_rect* heading = w.rect_at(g_state.heading)) heading->set_text(name.c_str());
  char text[192];
  std::snprintf(text, sizeof text, "%d objects selected - %.120s", p.selected_count(), name.c_str());
  p.status_text = text;
  gui_rect* picture = w.rect_at(g_state.picture);
  release_object_preview(picture);
  show_object_preview(picture, full, 1);
}

void build(gui_window& w) {
  management_state& s = g_state;
  lay_out_design_dialog(w, 0.3f, -1.2f, 1.0f, "Objects Management");
  auto add = [&w](float x1, float y1, float x2, float y2, int kind, const char* text) {
    return add_text_rect(w, x1, y1, x2, y2, kind, text);
  };
  s.heading = add(-0.25f, 0.82f, 0.25f, 0.9f, kind_heading, "Object Name");
  s.picture = add(-0.2f, 0.34f, 0.2f, 0.8f, kind_picture, "");
  s.pick = add(-0.25f, 0.2f, 0.25f, 0.28f, kind_check_box, "Pick objects");
  s.prev = add(-0.25f, 0.06f, -0.01f, 0.15f, kind_push_button, "Prev");
  s.next = add(0.01f, 0.06f, 0.25f, 0.15f, kind_push_button, "Next");
  s.back = add(-0.25f, -0.06f, -0.01f, 0.03f, kind_push_button, "Set Back");
  s.front = add(0.01f, -0.06f, 0.25f, 0.03f, kind_push_button, "Set Front");
  s.hide = add(-0.25f, -0.18f, -0.01f, -0.09f, kind_push_button, "Hide");
  s.show = add(0.01f, -0.18f, 0.25f, -0.09f, kind_push_button, "Show All");
  s.ignore = add(-0.25f, -0.3f, -0.01f, -0.21f, kind_push_button, "Ignore");
  s.reset = add(0.01f, -0.3f, 0.25f, -0.21f, kind_push_button, "Reset All");
  s.copy = add(-0.25f, -0.42f, 0.25f, -0.33f, kind_push_button, "Copy Coords");
  // Wider than the buttons: its caption, centred, would otherwise run under the box.
  s.above_water = add(-0.28f, -0.54f, 0.28f, -0.46f, kind_check_box, "Objects above water");
  add(-0.25f, -0.66f, 0.25f, -0.58f, kind_label, "CTRL to Pick Multi");
  add(-0.25f, -0.76f, 0.25f, -0.68f, kind_label, "SHIFT to Pick Window");
  s.design = add(-0.28f, -1.3f, -0.02f, -1.2f, kind_tab, "Design");
  s.files = add(0.02f, -1.3f, 0.28f, -1.2f, kind_tab, "Files");
  w.rect_at(s.pick)->checked = true;
  // This box starts from the stored setting, so reopening the window keeps it; Pick objects starts
  // checked each time, in step with the tool word 256.
  w.rect_at(s.above_water)->checked = g_scene_proxie.objects_above_water;
  g_scene_proxie.design_tool = 256;
  g_scene_proxie.status_text = "Design mode enabled";
}

}  // namespace

bool select_next_object(scene& s, scene_proxie& w) { return step_selection(s, w, 1); }
bool select_previous_object(scene& s, scene_proxie& w) { return step_selection(s, w, -1); }

void objects_management_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: clicked(*w); break;
    case gui_event::reshown:
      // The Scenery Object Design window writes the same tool word, so it is set again from the
      // check box here.
      g_scene_proxie.design_tool = rect_checked(*w, g_state.pick) ? 256 : 512;
      g_scene_proxie.status_text = "Design mode enabled";
      break;
    case gui_event::close: end_design_mode_on_close(g_switching); break;
    case 15: selection_changed(*w); break;
    default: break;
  }
}
