// The three scenery map windows on the shared map view: the selection map inside the situation
// windows, the design map inside the Scenery Design window (it drags a corner of the scenery's
// bounds) and the in-simulation map of Design -> Titles, which edits a scenery's titles and
// locations and writes them back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/scenery_corner.h"
#include "dialogs/maps/scenery_maps.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/overlay_shapes.h"
#include "platform/file_io.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

// The windows send this to themselves after a press on the pad or a reshow, and their procedures
// route it to the matching pick or load function.
constexpr int pick_event = 15;
// in_sim_answer compares the tag, so the answer to a failure notice is not taken for a new title.
constexpr int tag_title = 1, tag_failure = 2;
constexpr int kind_notice = 1, kind_text_entry = 2;
constexpr int route_vertices = 1024;
// Near 180 degrees neighbouring floats lie about 0.000015 apart, so this gap survives rounding and
// opposite bounds stay distinct.
constexpr float corner_gap = 0.0001f;  // degrees a dragged corner stays short of the opposite side
constexpr std::uint32_t corner_picked = 0xA0FF0000, corner_other = 0xA0FFFF00, yellow = 0xFFFFFF00;

// What one map window keeps between its events, for the program's lifetime.
struct map_state {
  scenery_map_view view;
  // The view's centre and the pad point as they were at the press. Drags are measured from this
  // pair and leave it unchanged.
  geo_point drag_centre;
  window_point drag_pad;
  bool double_press = false;  // the last press was a double click
};

gui_rect* pad_of(const gui_window* w) {
  if (!w) return nullptr;
  gui_rect* pad = static_cast<gui_rect*>(w->slots[0]);
  // The pointer in the slot counts only while the window still lists that rect. Callers treat null
  // as nothing to do.
  return pad && w->index_of(pad) ? pad : nullptr;
}

// The map rect: a hover-tested position pad with a white outline, its pad point at its centre.
gui_rect* add_pad(gui_window* w, float x1, float y1, float x2, float y2) {
  gui_rect* pad = w->add_rect(x1, y1, x2, y2, kind_position_pad);
  pad->outlined = true;
  pad->hover_tracked = true;
  pad->set_line_color(255, 255, 255, 255);
  pad->set_selected_line_color(255, 255, 255, 255);
  pad->offset_x = 0.5f * (x2 - x1);
  pad->offset_y = 0.5f * (y2 - y1);
  // pad_of() looks in slot 0, so the handlers do nothing until this is set.
  w->slots[0] = pad;
  return pad;
}

bool double_clicked() { return g_scene.mouse.double_click; }

// The press common to the three maps: the pressed point, a double click's camera, the drag start.
geo_point press_common(map_state& m, const gui_rect& pad) {
  situation& s = g_situation;
  const geo_point p = m.view.under(pad);
  s.map_point = {p.east, p.north, 0};
  m.double_press = double_clicked();
  if (m.double_press) {
    // Clearing the vehicle selection is also what makes the camera marker appear: the selection
    // and design maps draw it only when no vehicle is selected.
    s.selected_vehicle = 0;
    s.camera_east = p.east;
    s.camera_north = p.north;
  }
  m.drag_centre = m.view.centre;
  m.drag_pad = scenery_map_view::pad_point(pad);
  return p;
}

// The drag's offset from the press, in degrees.
geo_point drag_offset(const map_state& m, const gui_rect& pad) {
  const window_point p = scenery_map_view::pad_point(pad);
  if (m.view.scale_x == 0 || m.view.scale_y == 0) return {};
  // Dividing by units per degree turns the movement into degrees: 0.1 units at a scale of 0.5 is
  // 0.2 degrees. The result is the whole distance since the press, not since the last event, so
  // callers must add it to a value saved at the press.
  return {(p.x - m.drag_pad.x) / m.view.scale_x, (p.y - m.drag_pad.y) / m.view.scale_y};
}

void pan(map_state& m, const gui_rect& pad) {
  const geo_point d = drag_offset(m, pad);
  // The sign is reversed so that the ground follows the pointer: with the centre at 10 east, a
  // drag of 0.2 degrees to the right puts it at 9.8. Starting from the saved centre keeps repeated
  // events from adding up.
  m.view.centre = {m.drag_centre.east - d.east, m.drag_centre.north - d.north};
}

void wheel(map_state& m, gui_window* w, int event) {
  gui_rect* pad = pad_of(w);
  if (!pad || w->hovered() != pad) return;
  // The zoom lives in g_situation and is shared by the three maps. No map_redraw is needed here
  // because the view has already taken its new scales.
  g_situation.map_scale = m.view.wheel(*pad, event == gui_event::wheel_up, g_situation.map_scale);
}

void tick(map_state& m, gui_window* w) {
  if (w->parent && pad_of(w) && w->hovered() == pad_of(w)) g_app.wheel_taken = true;
  // This is how the zoom buttons and a reshow get new scales: they set the flag, and the next tick
  // applies map_scale and clears it.
  if (g_situation.map_redraw) {
    m.view.rescale(g_situation.map_scale);
    g_situation.map_redraw = false;
  }
}

// The start of every map's drawing: the clip, then the world map.
void begin_drawing(const map_state& m, draw_2d& d) {
  // The layers may reach far beyond the pad, the world map above all, so the clip has to be set
  // before them. finish_drawing() lifts it again, and a draw function must call both.
  d.set_clip_rect(m.view.pad_left(), m.view.pad_bottom(), m.view.pad_right(), m.view.pad_top());
  scenery_map::draw_world_map(d, m.view, g_scene_proxie);
}

void end_drawing(const map_state& m, draw_2d& d, const gui_rect& pad) {
  scenery_map::draw_readouts(d, m.view, scenery_map_view::pad_point(pad));
  scenery_map::draw_scale_bar(d, m.view);
  scenery_map::draw_wind(d, m.view, g_situation, g_scene_proxie);
  scenery_map::draw_caption(d, m.view, g_scene_proxie, g_situation.scenery_index);
}

void finish_drawing(const map_state& m, draw_2d& d) {
  // The clip goes first, so that the frame line on the pad's very edge is drawn unclipped.
  disable_clip_planes();
  d.draw_rect(m.view.pad_left(), m.view.pad_bottom(), m.view.pad_right(), m.view.pad_top(), 0xFFFFFFFF);
}

// Event 15 of the maps with lists: the scenery under the pressed point, its files loaded when it
// is another than the one shown or loaded.
void pick_and_load(map_state& m, scenery_map_lists& lists, bool clear_title) {
  situation& s = g_situation;
  // Works from map_point and double_press, so the press or reshow code must have set both before
  // it sends the event.
  const int pick = scenery_map::pick_scenery(g_scene_proxie, s.map_point.x, s.map_point.y, s.scenery_index,
                                             m.double_press);
  // Picking the scenery already shown and loaded skips both branches, which keeps unsaved edits
  // and the selected entries. Another scenery replaces the lists, edits included. The selected
  // indices are then cleared because they referred to the old lists.
  if (pick && (pick != s.scenery_index || pick != lists.loaded)) {
    lists.load(g_scene_proxie, pick);
    s.map_location = 0;
    if (clear_title) s.map_item = 0;
  } else if (!pick) {
    lists.empty();
    s.map_location = 0;
    if (clear_title) s.map_item = 0;
  }
  // Index and `loaded` leave here equal; save_all() refuses to write when they differ.
  s.scenery_index = pick;
  lists.loaded = pick;
}

// ---------------------------------------------------------------- the in-simulation map

map_state in_sim;
scenery_map_lists in_sim_lists;

void in_sim_reshown(gui_window* w) {
  gui_rect* pad = pad_of(w);
  if (!pad) return;
  situation& s = g_situation;
  const scene_proxie& world = g_scene_proxie;
  in_sim.view.centre = {world.camera_east, world.camera_north};
  s.map_point = {world.camera_east, world.camera_north, 0};
  scenery_map_view::set_pad_point(*pad, {in_sim.view.pad_half.w, in_sim.view.pad_half.h});
  // A reshow counts as a single press, so a scenery that is already shown keeps its preference in
  // the pick.
  in_sim.double_press = false;
  // Without a camera position there is no point to pick at, so the selection and the loaded lists
  // stay as they were.
  if (!situation::is_set(world.camera_east) || !situation::is_set(world.camera_north)) return;
  s.map_location = s.map_item = 0;
  s.map_redraw = true;
  // own_index is 0-based and selected_vehicle 1-based.
  s.selected_vehicle = s.own_index + 1;
  w->send(pick_event);
}

void in_sim_build(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-1.05f, -1.3f, 1.4f, 1.4f, style_dialog);
  const scene_proxie& world = g_scene_proxie;
  char title[96];
  if (world.scenery_loaded)
    std::snprintf(title, sizeof title, "Map of the %.39s scenery", world.scenery_name.c_str());
  else
    std::snprintf(title, sizeof title, "Map of empty scenery area");
  w->set_title(title);
  gui_rect* pad = add_pad(w, -1, -1.25f, 1, 1.25f);
  // The captions double as identifiers: in_sim_release() compares the pressed button's text with
  // them, so a caption has to be changed in both places.
  static constexpr struct {
    const char* caption;
    float bottom;
  } buttons[] = {{"Zoom In", 1.12f},  {"Zoom Out", 0.92f},   {"Add Title", 0.72f},
                 {"Add Pos", 0.52f},  {"Delete Pos", 0.32f}, {"Save All", 0.12f}};
  for (const auto& b : buttons) {
    gui_rect* r = w->add_rect(1.05f, b.bottom, 1.35f, b.bottom + 0.15f, kind_push_button);
    r->set_text(b.caption);
    r->font_bold = true;
  }
  // Width over height, 2 / 2.5 = 0.8. This must come before in_sim_reshown(), which puts the
  // cross-hair at the half size stored here.
  in_sim.view.place(*pad, (1.0f - -1.0f) / (1.25f - -1.25f), g_situation.map_scale);
  w->custom_draw = true;
  w->wants_tick = true;
  in_sim_reshown(w);
}

void in_sim_press(gui_window* w) {
  gui_rect* pad = pad_of(w);
  if (!pad || w->current() != pad) return;
  situation& s = g_situation;
  geo_point p = press_common(in_sim, *pad);
  // Fixed distances on the pad turned into degrees. At zoom 1000 the scales are 4.444 and 6.944
  // units a degree, so a press hits within 0.009 degrees east and 0.0072 north.
  const float te = 0.04f / in_sim.view.scale_x, tn = 0.05f / in_sim.view.scale_y;
  s.map_location = location_near(in_sim_lists, p, te, tn);
  if (s.map_location) {
    const chart_location& l = in_sim_lists.locations[static_cast<std::size_t>(s.map_location - 1)];
    // The point snaps to the location found, so the title search below and the pick start from
    // that exact place rather than from the press.
    p = {l.east, l.north};
    s.map_point = {l.east, l.north, l.heading};
  }
  s.map_item = title_near(in_sim_lists, p, te, tn);
  w->send(pick_event);
}

// One of the two files written whole, when its list holds everything its file did; a line of the
// failure added to `failed` otherwise.
bool write_list(const std::string& folder, const char* file, bool whole, const std::string& text, std::string& failed) {
  const std::string name = "scenery\\" + folder + "\\" + file;
  // Writing a list that was cut short while reading would drop the remaining lines of the file, so
  // the file is left alone and the reason is added to the message.
  if (!whole) {
    g_app.log_message("Scenery map: %s was not read whole; Save All leaves it as it is", name.c_str());
    failed += std::string(file) + " was not read whole and is left as it was. ";
    return false;
  }
  const auto native = g_file_util.resolve_for_writing(name);
  if (!native || !platform::write_file_atomic(*native, text)) {
    g_app.log_message("Scenery map: could not write %s", name.c_str());
    failed += "Could not write " + std::string(file) + ". ";
    return false;
  }
  return true;
}

void save_all(gui_window* w) {
  const situation& s = g_situation;
  const scene_proxie& world = g_scene_proxie;
  const std::string folder = scenery_map::scenery_folder(world, s.scenery_index);
  // The second test makes sure the lists belong to the scenery whose folder is about to be
  // written.
  if (folder.empty() || in_sim_lists.loaded != s.scenery_index) {
    g_app.log_message("Scenery map: no scenery is shown; Save All writes nothing");
    return;
  }
  std::string failed;
  // The two files are written independently: a failure of one does not stop the other, and both
  // messages go into one box.
  const bool titles = write_list(folder, "titles.txt", in_sim_lists.titles_whole, in_sim_lists.titles_text(), failed);
  const bool locations =
      write_list(folder, "locations.txt", in_sim_lists.locations_whole, in_sim_lists.locations_text(), failed);
  if (!failed.empty()) g_gui.message_box(w, "Save All", failed.c_str(), kind_notice, tag_failure, "");
  // The running scene reads its own copy from the files, so it is refreshed when the saved scenery
  // is the loaded one, and just for the files that were written.
  if (world.scenery_loaded && world.scenery_name == folder) {
    if (titles) g_scene.read_titles();
    if (locations) g_scene.read_locations();
  }
}

void in_sim_release(gui_window* w) {
  situation& s = g_situation;
  gui_rect* pad = pad_of(w);
  if (!pad) return;
  if (w->current_text_is("Zoom In")) {
    s.map_scale = scenery_map::zoomed_in(s.map_scale);
    // The buttons keep the map's centre, unlike the wheel, and leave the new scales to the next
    // tick.
    s.map_redraw = true;
  } else if (w->current_text_is("Zoom Out")) {
    s.map_scale = scenery_map::zoomed_out(s.map_scale);
    s.map_redraw = true;
  } else if (w->current_text_is("Delete Pos")) {
    // A selected location is deleted before a selected title, so with both selected it takes two
    // presses to remove both.
    if (s.map_location >= 1 && s.map_location <= in_sim_lists.location_count) {
      in_sim_lists.remove_location(s.map_location);
      // The later entries have moved down, so the old index would now select the next one: after
      // deleting 3 of 5, the former 4 is at 3.
      s.map_location = 0;
    } else if (s.map_item >= 1 && s.map_item <= in_sim_lists.title_count) {
      in_sim_lists.remove_title(s.map_item);
      s.map_item = 0;
    }
  } else if (w->current_text_is("Add Title")) {
    // Nothing is added yet. The title is stored in in_sim_answer() once the box is answered, at
    // the place then under the cross-hair.
    if (in_sim_lists.title_count < scenery_map::list_capacity)
      g_gui.message_box(w, "Tile Name", "Please enter title name", kind_text_entry, tag_title, "New Position");
  } else if (w->current_text_is("Add Pos")) {
    const geo_point p = in_sim.view.under(*pad);
    if (in_sim_lists.add_location(p)) {
      s.map_point = {p.east, p.north, 0};
      // The new entry is the last, so its 1-based index is the count.
      s.map_location = in_sim_lists.location_count;
    } else if (in_sim_lists.location_count < scenery_map::list_capacity) {
      g_app.log_message("Scenery map: no location is added at %f %f", static_cast<double>(p.east),
                        static_cast<double>(p.north));
    }
  } else if (w->current_text_is("Save All")) {
    save_all(w);
  }
}

void in_sim_answer(gui_window* w) {
  const draw_2d& box = g_draw_2d;
  gui_rect* pad = pad_of(w);
  if (!pad || box.msgbox_tag != tag_title || box.msgbox_result != 1) return;
  situation& s = g_situation;
  const geo_point p = in_sim.view.under(*pad);
  // The length is bounded by the reply buffer, so a reply that fills it without a terminating zero
  // is still read within it.
  const std::string_view reply(box.msgbox_reply, strnlen(box.msgbox_reply, sizeof box.msgbox_reply));
  if (!in_sim_lists.add_title(p, reply)) {
    if (in_sim_lists.title_count < scenery_map::list_capacity)
      g_app.log_message("Scenery map: no title is added at %f %f", static_cast<double>(p.east),
                        static_cast<double>(p.north));
    return;
  }
  s.map_point = {p.east, p.north, s.map_point.z};
  s.map_item = in_sim_lists.title_count;
}

void in_sim_draw(gui_window* w) {
  const gui_rect* pad = pad_of(w);
  if (!pad) return;
  draw_2d& d = g_draw_2d;
  const situation& s = g_situation;
  begin_drawing(in_sim, d);
  scenery_map::draw_scenery_outlines(d, in_sim.view, g_scene_proxie, s.scenery_index, in_sim_lists.map_image);
  scenery_map::draw_lists(d, in_sim.view, in_sim_lists, s.map_location, s.map_item, true);
  end_drawing(in_sim, d, *pad);
  finish_drawing(in_sim, d);
}

// ---------------------------------------------------------------- the selection map

map_state select_map;
scenery_map_lists select_lists;
color_vertex select_lines[route_vertices];

void select_reshown(gui_window* w) {
  gui_rect* pad = pad_of(w);
  if (!pad) return;
  situation& s = g_situation;
  // This map opens at the situation's camera, while the in-simulation map uses the world's.
  select_map.view.centre = {s.camera_east, s.camera_north};
  s.map_point = {s.camera_east, s.camera_north, 0};
  scenery_map_view::set_pad_point(*pad, {select_map.view.pad_half.w, select_map.view.pad_half.h});
  select_map.double_press = false;
  if (!situation::is_set(s.camera_east) || !situation::is_set(s.camera_north)) return;
  s.map_location = s.selected_waypoint = 0;
  s.map_redraw = true;
  s.selected_vehicle = s.own_index + 1;
  w->send(pick_event);
}

// The frame of the situation window's map, its pad over all of it.
void build_framed(gui_window* w, map_state& m) {
  const float* f = g_situation.map_rect;
  w->clear();
  w->open = true;
  w->reset_frame(f[0], f[1], f[2], f[3], style_panel);
  const float height = f[3] - f[1];
  gui_rect* pad = add_pad(w, f[0], f[1], f[2], f[3]);
  // A frame with no height gets aspect 1 instead of a division by zero. The centre is not set
  // here; the reshown handlers do that.
  m.view.place(*pad, height != 0 ? (f[2] - f[0]) / height : 1.0f, g_situation.map_scale);
  w->custom_draw = true;
  w->wants_tick = true;
}

void select_press(gui_window* w) {
  gui_rect* pad = pad_of(w);
  if (!pad || w->current() != pad) return;
  situation& s = g_situation;
  const geo_point p = press_common(select_map, *pad);
  const float te = 0.04f / select_map.view.scale_x, tn = 0.05f / select_map.view.scale_y;
  auto hit = [&](float east, float north) { return std::fabs(east - p.east) < te && std::fabs(north - p.north) < tn; };
  const int vehicles = std::clamp(s.vehicle_count, 0, situation::max_vehicles);
  s.selected_waypoint = 0;
  // Waypoints are tried from the last to the first, so the highest-numbered one under the press
  // wins within a route. The break leaves the inner loop alone, so a hit on a later vehicle's
  // route replaces an earlier one.
  for (int i = 0; i < vehicles; ++i)
    for (int k = std::clamp(s.waypoint_count[i], 0, situation::max_waypoints); k >= 1; --k)
      if (hit(s.vehicle_waypoint[i][k - 1].x, s.vehicle_waypoint[i][k - 1].y)) {
        s.selected_waypoint = k;
        s.selected_vehicle = i + 1;
        break;
      }
  // Vehicles are tested second and so take precedence over waypoints. Clearing the waypoint makes
  // a following drag move the vehicle itself. With no hit at all, the earlier vehicle selection
  // stays.
  for (int i = 0; i < vehicles; ++i)
    if (hit(s.vehicle_east[i], s.vehicle_north[i])) {
      s.selected_vehicle = i + 1;
      s.selected_waypoint = 0;
      break;
    }
  s.map_location = location_near(select_lists, p, te, tn);
  if (s.map_location) {
    const chart_location& l = select_lists.locations[static_cast<std::size_t>(s.map_location - 1)];
    s.map_point = {l.east, l.north, l.heading};
  }
  w->send(pick_event);
}

void select_drag(gui_window* w) {
  gui_rect* pad = pad_of(w);
  if (!pad || w->current() != pad) return;
  situation& s = g_situation;
  const int v = s.selected_vehicle - 1;
  // Moving needs both the move_selected switch and a valid vehicle; otherwise the drag pans the
  // map.
  if (s.move_selected && v >= 0 && v < std::clamp(s.vehicle_count, 0, situation::max_vehicles)) {
    const geo_point d = drag_offset(select_map, *pad);
    // map_point stays fixed during the drag, so the object lands at the pressed point plus the
    // whole offset: 10 east and 0.2 give 10.2, however many events came between.
    const float east = s.map_point.x + d.east, north = s.map_point.y + d.north;
    const int k = s.selected_waypoint - 1;
    if (k >= 0 && k < std::clamp(s.waypoint_count[v], 0, situation::max_waypoints)) {
      s.vehicle_waypoint[v][k].x = east;
      s.vehicle_waypoint[v][k].y = north;
    } else {
      s.vehicle_east[v] = east;
      s.vehicle_north[v] = north;
    }
    return;
  }
  pan(select_map, *pad);
}

void select_draw(gui_window* w) {
  const gui_rect* pad = pad_of(w);
  if (!pad) return;
  draw_2d& d = g_draw_2d;
  const situation& s = g_situation;
  begin_drawing(select_map, d);
  scenery_map::draw_scenery_outlines(d, select_map.view, g_scene_proxie, s.scenery_index, select_lists.map_image);
  scenery_map::draw_lists(d, select_map.view, select_lists, s.map_location, 0, false);
  if (s.selected_vehicle == 0) scenery_map::draw_camera(d, select_map.view, s.camera_east, s.camera_north, s.camera_beta);
  end_drawing(select_map, d, *pad);
  // Vehicles and routes go over the readouts and the scale bar, but still inside the clip.
  scenery_map::draw_vehicles_and_routes(d, select_map.view, s, select_lines, route_vertices);
  finish_drawing(select_map, d);
}

// ---------------------------------------------------------------- the design map

map_state design_map;
gfx::texture_ptr design_image;
color_vertex design_lines[route_vertices];

void design_reshown(gui_window* w) {
  gui_rect* pad = pad_of(w);
  if (!pad) return;
  situation& s = g_situation;
  design_map.view.centre = {s.camera_east, s.camera_north};
  s.map_point = {s.camera_east, s.camera_north, 0};
  scenery_map_view::set_pad_point(*pad, {design_map.view.pad_half.w, design_map.view.pad_half.h});
  if (!situation::is_set(s.camera_east) || !situation::is_set(s.camera_north)) return;
  // The scenery index is cleared as well, because design_load() finds it again by name and not by
  // the point.
  s.map_location = s.scenery_index = s.selected_waypoint = 0;
  s.map_redraw = true;
  s.selected_vehicle = s.own_index + 1;
  w->send(pick_event);
}

void design_load() {
  const scene_proxie& world = g_scene_proxie;
  situation& s = g_situation;
  const char* wanted = g_scenery_corner.design_name;
  const std::size_t wanted_size = strnlen(wanted, scenery_corner_drag::name_size);
  s.scenery_index = 0;
  // The first folder whose name equals the design's name is taken. Without a match the index stays
  // 0, the folder name is empty and the picture is released.
  for (int i = 0; i < std::clamp(world.scenery_count, 0, scene_proxie::scenery_capacity); ++i)
    if (scenery_map::scenery_folder(world, i + 1) == std::string_view(wanted, wanted_size)) {
      s.scenery_index = i + 1;
      break;
    }
  const std::string folder = scenery_map::scenery_folder(world, s.scenery_index);
  if (folder.empty() || !g_draw_2d.reload_texture(("scenery\\" + folder + "\\map.jpg").c_str(), design_image))
    design_image.reset();
}

void design_press(gui_window* w) {
  gui_rect* pad = pad_of(w);
  if (!pad || w->current() != pad) return;
  scenery_corner_drag& c = g_scenery_corner;
  const geo_point p = press_common(design_map, *pad);
  const float dx = 0.04f / design_map.view.scale_x, dy = 0.05f / design_map.view.scale_y;
  // Cleared before the early return, so a press away from the corners, or with no scenery, leads
  // to panning.
  c.picked = 0;
  const int i = g_situation.scenery_index - 1;
  if (i < 0 || i >= std::clamp(g_scene_proxie.scenery_count, 0, scene_proxie::scenery_capacity)) return;
  const scene_proxie& world = g_scene_proxie;
  const float west = world.scenery_left[i], east = world.scenery_right[i];
  const float south = world.scenery_lower[i], north = world.scenery_upper[i];
  auto near = [&](float e, float n) { return std::fabs(e - p.east) < dx && std::fabs(n - p.north) < dy; };
  // Corners are numbered 1 south-west, 2 south-east, 3 north-west and 4 north-east. When the
  // bounds are so small on the pad that several corners match, the last test wins, so the
  // north-east corner comes first in rank.
  if (near(west, south)) c.picked = 1;
  if (near(east, south)) c.picked = 2;
  if (near(west, north)) c.picked = 3;
  if (near(east, north)) c.picked = 4;
}

void design_drag(gui_window* w) {
  gui_rect* pad = pad_of(w);
  if (!pad || w->current() != pad) return;
  scenery_corner_drag& c = g_scenery_corner;
  scene_proxie& world = g_scene_proxie;
  const int i = g_situation.scenery_index - 1;
  if (c.picked < 1 || c.picked > 4 || i < 0 || i >= std::clamp(world.scenery_count, 0, scene_proxie::scenery_capacity)) {
    pan(design_map, *pad);
    return;
  }
  const geo_point d = drag_offset(design_map, *pad);
  float east = g_situation.map_point.x + d.east, north = g_situation.map_point.y + d.north;
  // The area search reads these bounds live: a corner stops short of the opposite side.
  const bool east_side = c.picked == 2 || c.picked == 4, north_side = c.picked >= 3;
  // With bounds from 10 to 11 east, dragging a western corner to 12 stops it at 10.9999. The
  // bounds therefore cannot cross, which would make the strict containment test in pick_scenery()
  // fail for every point.
  east = east_side ? std::max(east, world.scenery_left[i] + corner_gap) : std::min(east, world.scenery_right[i] - corner_gap);
  north = north_side ? std::max(north, world.scenery_lower[i] + corner_gap)
                     : std::min(north, world.scenery_upper[i] - corner_gap);
  east = std::clamp(east, -180.0f, 180.0f);
  north = std::clamp(north, -90.0f, 90.0f);
  (east_side ? world.scenery_right[i] : world.scenery_left[i]) = east;
  (north_side ? world.scenery_upper[i] : world.scenery_lower[i]) = north;
  // The new position and the change flag are stored in g_scenery_corner beside the picked corner,
  // in addition to the live bounds.
  c.east = east;
  c.north = north;
  c.bounds_changed = true;
}

void design_draw(gui_window* w) {
  const gui_rect* pad = pad_of(w);
  if (!pad) return;
  draw_2d& d = g_draw_2d;
  const situation& s = g_situation;
  const scene_proxie& world = g_scene_proxie;
  begin_drawing(design_map, d);
  const int i = s.scenery_index - 1;
  if (i >= 0 && i < std::clamp(world.scenery_count, 0, scene_proxie::scenery_capacity)) {
    const scenery_map_view& v = design_map.view;
    const window_point p = v.geo_to_window(world.scenery_left[i], world.scenery_lower[i]);
    const window_point q = v.geo_to_window(world.scenery_right[i], world.scenery_upper[i]);
    d.begin_text(font_normal);
    if (design_image) d.draw_texture(p.x, p.y, q.x, q.y, 0x80FFFFFF, design_image);
    d.draw_rect(p.x, p.y, q.x, q.y, yellow);
    d.draw_text_at(p.x + 0.01f, p.y + 0.01f, scenery_map::scenery_folder(world, i + 1).c_str(), yellow, 1, 1,
                   font_normal);
    // In the order of the corner numbers, so that k + 1 can be compared with `picked`.
    const window_point corners[] = {p, {q.x, p.y}, {p.x, q.y}, q};
    for (int k = 0; k < 4; ++k)
      d.fill_rect(corners[k].x - 0.03f, corners[k].y - 0.03f, corners[k].x + 0.03f, corners[k].y + 0.03f,
                  k + 1 == g_scenery_corner.picked ? corner_picked : corner_other);
    d.end_text(font_normal);
  }
  if (s.selected_vehicle == 0)
    scenery_map::draw_camera(d, design_map.view, s.camera_east, s.camera_north, s.camera_beta);
  end_drawing(design_map, d, *pad);
  scenery_map::draw_vehicles_and_routes(d, design_map.view, s, design_lines, route_vertices);
  finish_drawing(design_map, d);
}

}  // namespace

void scenery_map_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: in_sim_build(w); break;
    case gui_event::pressed: in_sim_press(w); break;
    case gui_event::released: in_sim_release(w); break;
    case gui_event::dragged:
      if (gui_rect* pad = pad_of(w); pad && w->current() == pad) pan(in_sim, *pad);
      break;
    case gui_event::custom_draw: in_sim_draw(w); break;
    case gui_event::tick: tick(in_sim, w); break;
    case gui_event::reshown: in_sim_reshown(w); break;
    case gui_event::close:
      // With `loaded` at 0, the next pick reads the files again even if the same scenery is
      // chosen. The counts and entries stay in memory.
      in_sim_lists.loaded = 0;
      in_sim_lists.map_image.reset();
      break;
    case gui_event::message_box_answer: in_sim_answer(w); break;
    case gui_event::wheel_up:
    case gui_event::wheel_down: wheel(in_sim, w, event); break;
    case pick_event: pick_and_load(in_sim, in_sim_lists, true); break;
    default: break;
  }
}

void scenery_select_map_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open:
      build_framed(w, select_map);
      // Has to follow build_framed(): it needs the pad in its slot and the half size from place(),
      // and it supplies the centre and the first pick.
      select_reshown(w);
      break;
    case gui_event::pressed: select_press(w); break;
    case gui_event::dragged: select_drag(w); break;
    case gui_event::custom_draw: select_draw(w); break;
    case gui_event::tick: tick(select_map, w); break;
    case gui_event::reshown: select_reshown(w); break;
    case gui_event::close:
      select_lists.loaded = 0;
      select_lists.map_image.reset();
      break;
    case gui_event::wheel_up:
    case gui_event::wheel_down: wheel(select_map, w, event); break;
    // The false leaves map_item untouched, as this map has no title selection.
    case pick_event: pick_and_load(select_map, select_lists, false); break;
    default: break;
  }
}

void scenery_design_map_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_framed(w, design_map); break;
    case gui_event::pressed: design_press(w); break;
    case gui_event::dragged: design_drag(w); break;
    case gui_event::custom_draw: design_draw(w); break;
    case gui_event::tick: tick(design_map, w); break;
    case gui_event::reshown: design_reshown(w); break;
    case gui_event::close: design_image.reset(); break;
    case gui_event::wheel_up:
    case gui_event::wheel_down: wheel(design_map, w, event); break;
    case pick_event: design_load(); break;
    default: break;
  }
}

// These return references to the windows' own objects, which last as long as the program. The
// contents change with later picks, edits and zooms, so a caller that needs a fixed state has to
// copy it.
const scenery_map_lists& scenery_map_window_lists() { return in_sim_lists; }
const scenery_map_lists& scenery_select_map_lists() { return select_lists; }
const scenery_map_view& scenery_map_window_view() { return in_sim.view; }
