// Select animals: the animal types installed under "animals", the selected type's preview and
// description, and the animals now in the scene's objects group, which the user adds and removes.
#include <algorithm>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/animals/animals_window.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "scene_graph/frame.h"
#include "scenery/animal.h"
#include "scenery/animal_config.h"
#include "world/scene_proxie.h"

namespace {

constexpr int beep_sound = 7;
constexpr std::int32_t refresh_interval_ms = 3000;

enum animals_slot : int { an_scene, an_available, an_picture, an_text, an_add, an_remove };

// When the scene list is read again (world clock, ms); 0 reads it at the next tick.
std::int32_t g_next_refresh = 0;

// A slot holds a plain pointer, so T must be the type open_window() stored there. An empty slot,
// or a pointer index_of() does not find in the window, gives null, and the callers then skip that
// control.
template <class T>
T* slot_of(const gui_window* w, animals_slot s) {
  T* p = static_cast<T*>(w->slots[s]);
  return p && w->index_of(p) ? p : nullptr;
}

// The scene holds the address of the group pointer, so both levels are tested; null means there is
// no group to list, add to or remove from.
frame* objects_group() {
  frame** group = g_scene_proxie.objects_group;
  return group ? *group : nullptr;
}

// The folder names under "animals": "." and ".." by name, whatever order the system lists them
// in, and only names that stay one folder inside it; a link could lead anywhere.
void fill_types(gui_window& list) {
  for (const platform::dir_entry& e : platform::list_matches("animals\\*")) {
    if (e.name == "." || e.name == ".." || !e.directory || e.link) continue;
    if (!animal_type_name_allowed(e.name)) {
      g_app.log_message("The animal folder %.60s is left out: its name is not a type name", e.name.c_str());
      continue;
    }
    list.add_list_line(e.name.c_str());
  }
  list.sort_list();
}

// The preview and the description of a type; none for an empty or unusable name.
void show_type(gui_window* w, const char* type) {
  const std::string name = type ? type : "";
  // The name becomes part of a path, so the two files are looked for only after it passes the
  // check.
  const bool usable = !name.empty() && animal_type_name_allowed(name);
  if (gui_rect* picture = slot_of<gui_rect>(w, an_picture)) {
    const std::string path = "animals\\" + name + "\\animal.jpg";
    if (usable && platform::path_exists(path))
      g_draw_2d.reload_texture(path.c_str(), picture->picture);
    else
      picture->picture.reset();
  }
  if (gui_window* text = slot_of<gui_window>(w, an_text)) {
    // Emptied first, so an unusable type does not leave the previous description standing.
    text->set_text("");
    if (usable) text->load_text_file(("animals\\" + name + "\\animal.cfg").c_str(), true);
  }
}

// Rebuilds the list from the group's children, leaving out animals already marked for removal,
// then sets the time of the next reading.
void refresh_scene_list(gui_window* w) {
  gui_window* list = slot_of<gui_window>(w, an_scene);
  if (!list) return;
  list->clear_list();
  if (const frame* group = objects_group())
    for (int i = 0; i < group->child_count; ++i)
      if (const frame* f = group->children[static_cast<std::size_t>(i)];
          f && f->type == frame::type_animal && !f->remove_pending)
        list->add_list_line(f->name.c_str());
  list->select_list_line(0);
  // Read at 10000 ms, the list is due again at 13000, and the tick handler reads it at the first
  // tick past that.
  g_next_refresh = platform::tick_after(g_scene_proxie.now_ms, refresh_interval_ms);
}

void open_window(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-1, -1, 1, 0.91f, style_dialog);
  w->set_title("Select animals");
  // Pointers from an earlier opening must not remain, since the controls they named went with
  // clear().
  w->slots.fill(nullptr);
  auto list = [w](float x1, float y1, float x2, float y2, int style) {
    w->add_child();
    gui_window* c = w->last_child();
    c->set_frame(x1, y1, x2, y2, style);
    return c;
  };
  w->slots[an_scene] = list(-0.95f, -0.1f, -0.45f, 0.68f, style_list);
  gui_window* available = list(0.45f, -0.1f, 0.95f, 0.68f, style_list);
  w->slots[an_available] = available;
  w->slots[an_picture] = w->add_rect(-0.4f, -0.1f, 0.4f, 0.78f, kind_picture);
  w->add_rect(0.05f, -0.95f, 0.5f, -0.82f, kind_wide_picture_button)->set_text("Add");
  w->add_rect(-0.5f, -0.95f, -0.05f, -0.82f, kind_wide_picture_button)->set_text("Remove");
  w->add_rect(-0.95f, 0.68f, -0.45f, 0.78f, kind_heading)->set_text("Animals in scene");
  w->add_rect(0.45f, 0.68f, 0.95f, 0.78f, kind_heading)->set_text("Available animals");
  w->slots[an_text] = list(-0.95f, -0.78f, 0.95f, -0.15f, style_text_window);
  fill_types(*available);
  show_type(w, available->selected_list_text());
  // The scene list is still empty here. With ticks on and the time at 0, the first tick fills it.
  w->wants_tick = true;
  g_next_refresh = 0;
}

void add_animal(gui_window* w) {
  const gui_window* available = slot_of<gui_window>(w, an_available);
  frame* group = objects_group();
  // The group is checked before make_animal(), so no frame is made that has nowhere to go.
  if (!available || available->selected_list_index() < 0 || !group) return;
  const char* type = available->selected_list_text();
  if (!type || !animal_type_name_allowed(type)) return;
  frame* a = make_animal(type);
  if (!a) return;
  g_scene_proxie.add_to_objects(a);
  g_scene_proxie.play_scene_sound(beep_sound, 0);
  // Makes the next tick show the new animal instead of waiting out the rest of the interval.
  g_next_refresh = 0;
}

// Works by type name and not by row, since the group may have changed after the list was read.
// With three animals of one type listed, choosing the third removes the first in the group that is
// not already going.
void remove_animal(gui_window* w) {
  const gui_window* list = slot_of<gui_window>(w, an_scene);
  frame* group = objects_group();
  if (!list || list->selected_list_index() < 0 || !group) return;
  const std::string type = list->selected_list_text() ? list->selected_list_text() : "";
  for (int i = 0; i < group->child_count; ++i) {
    frame* f = group->children[static_cast<std::size_t>(i)];
    // One already going is not taken twice: the next of the type goes instead.
    if (!f || f->type != frame::type_animal || f->name != type || f->remove_pending) continue;
    // The frame is only marked and stays in the group here; refresh_scene_list() skips it from now
    // on.
    f->remove_pending = true;
    g_scene_proxie.play_scene_sound(beep_sound, 0);
    g_next_refresh = 0;
    return;
  }
}

}  // namespace

void select_animals_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: open_window(w); break;
    case gui_event::released:
      if (w->current_text_is("Add")) add_animal(w);
      if (w->current_text_is("Remove")) remove_animal(w);
      break;
    case gui_event::tick:
      if (g_next_refresh == 0 || platform::ticks_between(g_next_refresh, g_scene_proxie.now_ms) > 0)
        refresh_scene_list(w);
      break;
    // Both lists hold type names, so a choice in either can feed the same preview. A click in
    // another child, such as the description, changes nothing.
    case gui_event::child_released: {
      const gui_window* from = w->current_child_window();
      if (from && (from == slot_of<gui_window>(w, an_scene) || from == slot_of<gui_window>(w, an_available)))
        show_type(w, from->selected_list_text());
      break;
    }
    default: break;
  }
}
