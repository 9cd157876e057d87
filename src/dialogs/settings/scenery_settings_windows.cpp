// The Graphic, Land and Water Settings windows: the program's display and vehicle switches, how
// the land is drawn and how much of the scenery is loaded, and the sea's surface, waves and
// water values. Their "Water", "Land" and "Graphics" tabs switch among the three. While Water
// Settings is open the sea's wave worker is held, and every frame's waves are computed on the
// main thread, so that the sliders show their effect at once.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/d3d_app.h"
#include "dialogs/settings/settings_windows.h"
#include "dialogs/shell/settings_controls.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

using namespace settings_controls;

// The tab at index i takes its left and right edges from scenery_tab_x[i], so the two arrays must
// stay the same length and in the same order.
constexpr tab scenery_tabs[] = {{"Water", 21}, {"Land", 22}, {"Graphics", 25}};
constexpr float scenery_tab_x[][2] = {{-0.85f, -0.55f}, {-0.5f, -0.2f}, {-0.15f, 0.15f}};

// The box and text are read only after the lookup returns true. On false the text may still be
// null, so nothing is drawn.
void draw_settings_tooltip(const gui_window* w) {
  float box[4];
  const char* text = nullptr;
  if (hovered_settings_tooltip(w, box, &text)) g_draw_2d.draw_tooltip(box[0], box[1], box[2], box[3], text, false);
}

// The tab row spans -1.3 to -1.2, directly under the windows' bottom edge at -1.2. All three
// builders share it, which keeps the tabs in one place when the user switches.
void add_scenery_tabs(gui_window& w) { add_tabs(w, scenery_tabs, std::size(scenery_tabs), scenery_tab_x, -1.3f, -1.2f); }

// Feet in one metre. Heights are kept in metres and multiplied by this for captions alone; slider
// positions and stored values stay metric.
constexpr float feet = 3.28084f;

// A check box and the setting it shows and sets.
struct box_setting {
  // Serves as both the caption drawn beside the box and the key by which the box is found again on
  // release. It must therefore be unique within its window, and a changed caption must also be
  // changed in the string comparisons of the release handlers.
  const char* text;
  // Returns the setting by reference, so one entry can both read it when the window is built and
  // write it on release. The expression is evaluated at every call, not when the table is
  // initialised.
  bool& (*value)();
};
// The lambda captures nothing, which lets it convert to a plain function pointer. The expression
// must name a bool that outlives the call, such as a member of a global; a temporary cannot bind
// to the returned reference.
#define SETTING(text, expr) box_setting{text, []() -> bool& { return expr; }}

void add_column(gui_window& w, const box_setting* boxes, std::size_t count, float x0, float x1, float top, float step) {
  for (std::size_t i = 0; i < count; ++i) {
    const float y0 = top - step * static_cast<float>(i);
    add_check(w, x0, y0, x1, y0 + 0.1f, boxes[i].text, boxes[i].value(), true);
  }
}

// Copies the state of every listed box back to its setting. An entry whose box is not in the
// window is skipped and its setting keeps its value, so a table may list more than the window
// shows.
void apply_column(const gui_window& w, const box_setting* boxes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (const gui_rect* r = rect_named(w, boxes[i].text)) boxes[i].value() = r->checked;
}

// ---------------------------------------------------------------- Graphic Settings

// The boxes a release on any other rect writes all at once.
const box_setting graphic_bulk[] = {
    SETTING("Show Shadows", g_app.use_shadow),
    SETTING("Dense Textures", g_app.use_dense),
    SETTING("Show Controls", g_app.see_controls),
    SETTING("Show Tooltips", g_app.see_tips),
    SETTING("Show Labels", g_app.see_labels),
    SETTING("Simple Mesh", g_app.use_simple_mesh),
    SETTING("Hide Water", g_app.hide_water),
    SETTING("Check Limits", g_app.check_limits),
    SETTING("Check Collision", g_app.check_collision),
    SETTING("Show Console", g_app.use_console),
    SETTING("Full Color PNG", g_app.full_color),
    SETTING("See Panel Outside", g_app.see_panel_outside),
    SETTING("Pass Under Bridges", g_app.pass_under_bridge),
    SETTING("Controls Autozero", g_app.controls_autozero),
    SETTING("Objects in Refs", g_scene.terrain.use_objects_in_ref),
    SETTING("Resume Realtime", g_app.resume_realtime),
    SETTING("Loop Waypoints", g_app.loop_waypoints),
    SETTING("Render Double Sided", g_app.use_double_sided),
    SETTING("AutoSave Situation", g_app.auto_save),
    SETTING("Collision Horn", g_app.collision_horn),
};

// Presents a number as a check box. The static is recomputed from replay_time at each call, so
// writing through the returned reference has no lasting effect; released_graphic sets replay_time
// itself. With 1000 the box shows checked, with 200 unchecked.
bool& long_replays() {
  static bool on = true;
  on = g_app.replay_time >= 251;
  return on;
}

// This table and the three after it decide where boxes appear and what they show at opening.
// Writing goes through graphic_bulk or a branch of released_graphic, so a new box needs an entry
// here and a way to be stored there.
const box_setting graphic_performance[] = {
    SETTING("Show Shadows", g_app.use_shadow),     SETTING("Show Arrays", g_app.use_arrays),
    SETTING("Show Plants", g_app.use_plants),         SETTING("Show Waves", g_scene.terrain.use_waves),
    SETTING("Dense Textures", g_app.use_dense),
};
const box_setting graphic_visuals[] = {
    SETTING("Show Controls", g_app.see_controls),   SETTING("Show Tooltips", g_app.see_tips),
    SETTING("Show Labels", g_app.see_labels),       SETTING("Show Waypoints", g_app.see_waypoints),
    SETTING("Show Console", g_app.use_console),     SETTING("Objects in Refs", g_scene.terrain.use_objects_in_ref),
};
const box_setting graphic_vehicle[] = {
    SETTING("Simple Mesh", g_app.use_simple_mesh),
    SETTING("Hide Water", g_app.hide_water),
    SETTING("Check Limits", g_app.check_limits),
    SETTING("Check Collision", g_app.check_collision),
    SETTING("Pass Under Bridges", g_app.pass_under_bridge),
    SETTING("Full Color PNG", g_app.full_color),
    SETTING("See Panel Outside", g_app.see_panel_outside),
    SETTING("Controls Autozero", g_app.controls_autozero),
    SETTING("Camera Upright", g_app.camera_upright),
    SETTING("Loop Waypoints", g_app.loop_waypoints),
    SETTING("Render Double Sided", g_app.use_double_sided),
};
// "Long Replays" is listed for display alone. It is absent from graphic_bulk because its value is
// derived from replay_time.
const box_setting graphic_others[] = {
    SETTING("Resume Realtime", g_app.resume_realtime),
    SETTING("AutoSave Situation", g_app.auto_save),
    SETTING("Long Replays", long_replays()),
    SETTING("Collision Horn", g_app.collision_horn),
};

// The first string of a row repeats a caption used in this window, so renaming a box means
// renaming its row too. The two slider rows hold the bare name, while the captions on screen carry
// a value after it.
constexpr tooltip graphic_tooltips[] = {
    {"Show Shadows", "Render land and vehicles with shadows"},
    {"Show Arrays", "Show arrays of vegetation and 2D objects"},
    {"Show Plants", "Show arrays of vegetation"},
    {"Show Waves", "Show 3D waves at sea"},
    {"Dense Textures", "Show high desnity textures on land"},
    {"Show Controls", "Show control inputs on screen"},
    {"Show Tooltips", "Show tool tips when picking objects"},
    {"Show Labels", "Show vehicle names and other labels"},
    {"Show Waypoints", "Show waypoints as bouys with lights"},
    {"Show Console", "Show list of text messages on screen"},
    {"Objects in Refs", "Show objects in water reflection or refraction"},
    {"Simple Mesh", "Load boat meshes as a single mesh"},
    {"Hide Water", "Hide water always when inside cabin"},
    {"Check Limits", "Check vehicles for crashes and limits"},
    {"Check Collision", "Check collisions between vehicles and objects"},
    {"Pass Under Bridges", "Allow boats to pass under bridges instead of colliding"},
    {"Full Color PNG", "Load PNG textures in full color consuming more memory"},
    {"See Panel Outside", "Show vehicle panels also from chase view"},
    {"Controls Autozero", "Slowly return thrusters to zero when not pressed"},
    {"Camera Upright", "Camera is always aligned to the horizon"},
    {"Loop Waypoints", "Navigate to first waypoint when last waypoint was reached"},
    {"Render Double Sided", "Render objects double sided and above water in cockpit"},
    {"Resume Realtime", "Resume saved situations using local time and weather"},
    {"AutoSave Situation", "Automatically save the situation every 10 seconds"},
    {"Motion Dampening", "Dampen ship motions and allow more gentle rotations"},
    {"CPU Sleep", "Allow the CPU to spleep between frames and reduce CPU load"},
};

// Indices into the window's slots. Captions are stored as gui_rect and sliders as gui_window, so a
// reader must cast to the type that build_graphic put there.
enum graphic_slot : std::size_t { dampening_caption, dampening_slider, sleep_caption, sleep_slider };

// The width a caption needs at this screen's font size, with `room` beside it.
float needed_width(const char* text, float room) {
  // Both extents are filled by the call; the height is not needed and is dropped.
  float width = 0, height = 0;
  g_draw_2d.text_extent(text, false, width, height);
  return width + room;
}

// A column of boxes as wide as the layout gives it, or as its widest caption needs beside the box.
float column_width(const box_setting* boxes, std::size_t count, float width) {
  // Starts from the layout's width and can only grow, so short captions or a small font leave the
  // column as designed.
  for (std::size_t i = 0; i < count; ++i) width = std::max(width, needed_width(boxes[i].text, 0.12f));
  return width;
}

// Measures first and places afterwards: the column widths set the total growth, the growth sets
// the left edge, and each column starts 0.1 after the previous one. Every control is then created
// from the current settings.
void build_graphic(gui_window& w) {
  scene_proxie& wc = g_scene_proxie;
  // The three columns keep their places on a small screen; a large screen's font widens them
  // and the window, to both sides alike.
  const float a = std::max(column_width(graphic_performance, std::size(graphic_performance), 0.55f),
                           column_width(graphic_visuals, std::size(graphic_visuals), 0.55f));
  const float b = column_width(graphic_vehicle, std::size(graphic_vehicle), 0.55f);
  // The slider captions are measured through sample texts because the real ones are created empty
  // and change while dragging. The samples have as many digits as the readings need, so the column
  // need not widen later.
  const float c = std::max({column_width(graphic_others, std::size(graphic_others), 0.5f),
                            needed_width("Motion Dampening 0.00", 0.04f), needed_width("CPU Sleep 100", 0.04f)});
  // Total widening over the designed 0.55, 0.55 and 0.5. If the first column needs 0.65 and the
  // others fit, grow is 0.1: x1 becomes -0.9, x2 -0.15, x3 0.5, and the frame runs from -0.94 to
  // 1.05, keeping its margins of 0.04 and 0.05.
  const float grow = (a - 0.55f) + (b - 0.55f) + (c - 0.5f);
  const float x1 = -0.85f - grow / 2, x2 = x1 + a + 0.1f, x3 = x2 + b + 0.1f;
  w.clear();
  w.open = true;
  w.set_frame(-0.89f - grow / 2, -1.2f, 1 + grow / 2, 0.91f, style_dialog);
  w.set_title("Graphic Settings");
  w.add_rect(x1, 0.65f, x1 + a, 0.75f, kind_heading)->set_text("Performance");
  add_column(w, graphic_performance, std::size(graphic_performance), x1, x1 + a, 0.51f, 0.14f);
  w.add_rect(x1, -0.19f, x1 + a, -0.09f, kind_heading)->set_text("Visuals");
  add_column(w, graphic_visuals, std::size(graphic_visuals), x1, x1 + a, -0.33f, 0.14f);
  w.add_rect(x2, 0.65f, x2 + b, 0.75f, kind_heading)->set_text("Vehicle");
  add_column(w, graphic_vehicle, std::size(graphic_vehicle), x2, x2 + b, 0.5f, 0.15f);
  w.add_rect(x3, 0.65f, x3 + c, 0.75f, kind_heading)->set_text("Others");
  gui_rect* d = add_caption(w, x3, 0.52f, x3 + c, 0.62f, "", true);
  set_caption(d, "Motion Dampening %4.2f", static_cast<double>(wc.dampening));
  w.slots[dampening_caption] = d;
  // Dampening of 0 to 1 is spread over positions 0 to 255; moved_graphic divides by the same 255.
  // Change both together.
  w.slots[dampening_slider] = add_slider(w, x3, 0.42f, x3 + c, 0.52f, 255 * wc.dampening);
  gui_rect* s = add_caption(w, x3, 0.32f, x3 + c, 0.42f, "", true);
  set_caption(s, "CPU Sleep %d", g_app.sleep_time);
  w.slots[sleep_caption] = s;
  // The factor 5.1 makes position 255 stand for a sleep time of 50. moved_graphic divides by the
  // same number.
  w.slots[sleep_slider] = add_slider(w, x3, 0.22f, x3 + c, 0.32f, 5.1f * static_cast<float>(g_app.sleep_time));
  add_column(w, graphic_others, std::size(graphic_others), x3, x3 + c, 0.07f, 0.15f);
  add_scenery_tabs(w);
  w.custom_draw = true;
}

// Boxes whose change needs extra work have their own branch; everything else falls through to the
// bulk write. The tab test comes first because a tab closes this window, and its boxes must not be
// applied after that.
void released_graphic(gui_window& w) {
  if (released_tab(w, scenery_tabs, std::size(scenery_tabs))) return;
  const gui_rect* r = w.current();
  if (!r) return;
  d3d_app& a = g_app;
  terrain& t = g_scene.terrain;
  if (w.current_text_is("Show Arrays") || w.current_text_is("Show Plants")) {
    (w.current_text_is("Show Arrays") ? a.use_arrays : a.use_plants) = r->checked;
    // The arrays are resized as part of the change, so the land follows the new flag at once.
    // Keeping these two boxes out of the bulk write avoids this work when an unrelated box is
    // released.
    t.resize_all_arrays();
  } else if (w.current_text_is("Show Waves")) {
    // Waves, refraction and reflection are switched together here, so checking the box also turns
    // both water effects on. The box of the same name in Water Settings changes use_waves alone.
    t.use_waves = t.use_refrac = t.use_refmap = r->checked;
  } else if (w.current_text_is("Show Waypoints")) {
    a.see_waypoints = r->checked;
    // The callback may be unset, so it is tested before the call. The flag is stored first, so the
    // callback finds the new value.
    if (g_scene_proxie.update_waypoint_marks) g_scene_proxie.update_waypoint_marks(0);
  } else if (w.current_text_is("Camera Upright")) {
    // Written to the saved setting and to the live main camera, so the view changes without
    // waiting for the camera to be set up again.
    a.camera_upright = g_scene.main_camera.upright = r->checked;
  } else {
    apply_column(w, graphic_bulk, std::size(graphic_bulk));
    // The two lengths lie on either side of the 251 threshold in long_replays, so the box reads
    // back as it was left. This runs for a release on any box of the bulk group, which replaces a
    // length of, say, 500 by 1000.
    a.replay_time = checked(w, "Long Replays") ? 1000 : 200;
  }
}

// Finds the dragged slider by comparing pointers with the slots, so it depends on build_graphic
// having filled them. The value is stored before its caption is written, since the caption prints
// the stored value.
void moved_graphic(gui_window& w) {
  const gui_window* c = w.current_child_window();
  if (!c) return;
  const float p = slider_position(*c);
  if (c == w.slots[dampening_slider]) {
    g_scene_proxie.dampening = p / 255;
    set_caption(static_cast<gui_rect*>(w.slots[dampening_caption]), "Motion Dampening %4.2f",
                static_cast<double>(g_scene_proxie.dampening));
  } else if (c == w.slots[sleep_slider]) {
    // The cast drops the fraction, so position 100 gives 19, not 20.
    g_app.sleep_time = static_cast<int>(p / 5.1f);
    set_caption(static_cast<gui_rect*>(w.slots[sleep_caption]), "CPU Sleep %d", g_app.sleep_time);
  }
}

// ---------------------------------------------------------------- Land Settings

const box_setting land_boxes[] = {
    SETTING("Dense Textures", g_app.use_dense),
    SETTING("Show Shadows", g_app.use_shadow),
    SETTING("Show Vegetation", g_app.use_plants),
    SETTING("Show Arrays", g_app.use_arrays),
    SETTING("Force 3D Arrays", g_app.use_3d_arrays),
    SETTING("Arrays Are Dry", g_scene.terrain.array_is_dry),
    SETTING("Scan Scenery", g_app.use_scenery_scan),
    SETTING("Always In View", g_app.always_in_view),
    SETTING("Use Tile Objects", g_app.use_tile_objects),
    SETTING("Wave Reduction", g_app.wave_reduction),
};

// Rows repeat the captions of land_boxes; their order is free to differ from the order of the
// boxes.
constexpr tooltip land_tooltips[] = {
    {"Show Shadows", "Render land and vehicles with shadows"},
    {"Show Vegetation", "Show arrays of vegetation"},
    {"Force 3D Arrays", "Load 3D arrays instead of 2D arrays when possible"},
    {"Dense Textures", "Show high desnity textures on land"},
    {"Arrays Are Dry", "Trees and vegetation can be seen only on land"},
    {"Scan Scenery", "When scenery exists inside larger scenery load the inner scenery"},
    {"Always In View", "Show objects without culling ones which are out of view"},
    {"Use Tile Objects", "Load and show the auto generated objects"},
    {"Show Arrays", "Show arrays of vegetation and 2D objects"},
    {"Wave Reduction", "Wave reduction in ports near land or inside marinas"},
};

// The order is also the order on screen, from top to bottom. land_slider_count must stay last: it
// is the loop bound, and land_slider_of returns it when no slider matches.
enum land_slider : std::size_t {
  land_polygons, shadow_altitude, dense_altitude, max_object_altitude, loading_distance, object_visibility,
  array_complexity, land_slider_count
};
// Slot 2 i: the caption of slider i; 2 i + 1: the slider.
constexpr std::size_t land_caption_slot(std::size_t i) { return 2 * i; }
// Slider 3, for example, has its caption in slot 6 and itself in slot 7.
constexpr std::size_t land_slider_slot(std::size_t i) { return 2 * i + 1; }

// Writes the caption from the stored value, so a caller must store first. `moving_position`
// matters to the loading distance alone, whose grid is left unchanged while the slider is dragged;
// the default of -1 means "read the grid".
void land_caption(gui_window& w, std::size_t i, float moving_position = -1) {
  auto* c = static_cast<gui_rect*>(w.slots[land_caption_slot(i)]);
  const scene_proxie& wc = g_scene_proxie;
  const scene& s = g_scene;
  switch (i) {
    case land_polygons: set_caption(c, "Land Polygons %d", s.terrain.triangle_count()); break;
    case shadow_altitude: set_caption(c, "Shadow Altitude %d", static_cast<int>(wc.shadow_alt)); break;
    case dense_altitude: set_caption(c, "Dense Altitude %d", static_cast<int>(wc.dense_alt)); break;
    case max_object_altitude: set_caption(c, "Max Object Altitude %d", static_cast<int>(wc.max_objects_alt)); break;
    // Both forms give the distance from the centre of the grid to its edge. Eight anchors of size
    // 1000 give 0.5 * 1000 * 8 = 4000, and position 40 gives 100 * 40 = 4000 as well.
    case loading_distance:
      set_caption(c, "Loading Distance %d",
                  moving_position >= 0 ? static_cast<int>(100 * moving_position)
                                       : static_cast<int>(0.5f * s.size_anchor * static_cast<float>(s.num_anchors)));
      break;
    case object_visibility: set_caption(c, "Object Visibility %d", static_cast<int>(wc.max_objects_dist)); break;
    case array_complexity: set_caption(c, "Array Complexity %d %%", static_cast<int>(100 * wc.array_complexity)); break;
    default: break;
  }
}

// Turns stored values into slider positions, the reverse of moved_land, so each factor here is the
// inverse of the one there. A shadow altitude of 300 gives position 150, and moved_land turns 150
// back into 2 * 150 = 300.
float land_position(std::size_t i) {
  const scene_proxie& wc = g_scene_proxie;
  const scene& s = g_scene;
  switch (i) {
    case land_polygons: return 50 * s.terrain.lod_factor;
    case shadow_altitude: return 0.5f * wc.shadow_alt;
    case dense_altitude: return wc.dense_alt;
    case max_object_altitude: return 0.05f * wc.max_objects_alt;
    case loading_distance: return 0.005f * s.size_anchor * static_cast<float>(s.num_anchors);
    case object_visibility: return 0.01f * wc.max_objects_dist;
    case array_complexity: return 255 * wc.array_complexity;
    default: return 0;
  }
}

void build_land(gui_window& w) {
  w.clear();
  w.open = true;
  w.set_frame(-0.89f, -1.2f, 0.89f, 0.91f, style_dialog);
  w.set_title("Land Settings");
  add_column(w, land_boxes, std::size(land_boxes), -0.89f, -0.3f, 0.65f, 0.15f);
  for (std::size_t i = 0; i < land_slider_count; ++i) {
    // Each caption sits directly on top of its slider, and a pair takes 0.2 of height. The seventh
    // pair has its caption at -0.52 and its slider down to -0.62, inside the frame.
    const float y0 = 0.68f - 0.2f * static_cast<float>(i);
    w.slots[land_caption_slot(i)] = add_caption(w, -0.1f, y0, 0.7f, y0 + 0.1f, "");
    w.slots[land_slider_slot(i)] = add_slider(w, -0.1f, y0 - 0.1f, 0.7f, y0, land_position(i));
    // Comes after the slots are filled, because land_caption finds the rect to write through them.
    land_caption(w, i);
  }
  add_scenery_tabs(w);
  w.custom_draw = true;
}

// Returns the index of the slider being used, or land_slider_count when the current child is null
// or is no slider of this window. Callers must test for that value before using it as an index.
std::size_t land_slider_of(const gui_window& w) {
  const gui_window* c = w.current_child_window();
  for (std::size_t i = 0; i < land_slider_count; ++i)
    if (c && c == w.slots[land_slider_slot(i)]) return i;
  return land_slider_count;
}

// Applies a slider while it moves. Cheap values are stored straight away; the costly follow-up
// work of the loading distance and array complexity waits for released_land_slider.
void moved_land(gui_window& w) {
  const std::size_t i = land_slider_of(w);
  if (i == land_slider_count) return;
  const float p = slider_position(*w.current_child_window());
  scene_proxie& wc = g_scene_proxie;
  switch (i) {
    case land_polygons:
      g_scene.terrain.lod_factor = 0.02f * p;
      land_caption(w, i);
      g_scene.terrain.update_level_of_detail();
      return;
    case shadow_altitude: wc.shadow_alt = 2 * p; break;
    case dense_altitude: wc.dense_alt = p; break;
    // The limit has a floor of 500, so positions below 25 all give the same altitude.
    case max_object_altitude: wc.max_objects_alt = std::max(500.0f, 20 * p); break;
    // Shows the distance being chosen without touching the grid. It returns early because the
    // general caption call below has no position and would write the old grid's distance over it.
    case loading_distance: land_caption(w, i, p); return;
    case object_visibility: wc.max_objects_dist = 100 * p; break;
    case array_complexity: wc.array_complexity = p / 255; break;
    default: break;
  }
  land_caption(w, i);
}

// Finishes the two sliders whose effect is too heavy for every drag step. The others have already
// taken effect in moved_land and need nothing here.
void released_land_slider(gui_window& w) {
  const std::size_t i = land_slider_of(w);
  if (i == array_complexity) {
    // Stores the final position once more before the arrays are resized, so the resize works from
    // the position at which the slider was let go.
    moved_land(w);
    g_scene.terrain.resize_all_arrays();
    return;
  }
  if (i != loading_distance) return;
  scene& s = g_scene;
  const float v = 100 * slider_position(*w.current_child_window());
  // Dividing by 2 and multiplying by 2 in integers rounds the count down to an even number, then
  // it is held within 4 to 16. At v = 7500 this gives 7 / 2 * 2 = 6; at v = 500 it gives 0, raised
  // to 4.
  const int n = std::clamp(static_cast<int>(v / 1000) / 2 * 2, 4, 16);
  // The cell size is rounded down to a multiple of 200, with a minimum of 400. For v = 7500 and n
  // = 6, 15000 / 6 = 2500 becomes 2400, so the distance obtained is 0.5 * 2400 * 6 = 7200.
  const float cell = std::max(400.0f, std::floor(2 * v / static_cast<float>(n) / 200) * 200);
  s.num_anchors = n;
  s.size_anchor = cell;
  // Called without a position, so the caption changes from the distance asked for to the rounded
  // one the grid really has, such as 7200 after 7500.
  land_caption(w, i);
  scene_proxie& wc = g_scene_proxie;
  // Above the objects' altitude none are shown: the new grid waits for the descent.
  if (wc.camera_altitude >= wc.max_objects_alt) return;
  // The loading screen brackets the reload. The early return above comes before it begins, so
  // begin and end stay paired; any new exit must keep that.
  g_draw_2d.begin_loading_screen();
  wc.loading_message("Loading Objects");
  s.update_object_instances(true);
  g_draw_2d.end_loading_screen();
}

// Works like released_graphic: tabs first, then the two boxes that need the arrays resized, then
// all remaining boxes together.
void released_land(gui_window& w) {
  if (released_tab(w, scenery_tabs, std::size(scenery_tabs))) return;
  const gui_rect* r = w.current();
  if (!r) return;
  if (w.current_text_is("Show Vegetation") || w.current_text_is("Show Arrays")) {
    (w.current_text_is("Show Arrays") ? g_app.use_arrays : g_app.use_plants) = r->checked;
    g_scene.terrain.resize_all_arrays();
    return;
  }
  // The two array boxes are left out so that this handler changes their settings only together
  // with a resize.
  for (const box_setting& b : land_boxes)
    if (std::strcmp(b.text, "Show Vegetation") != 0 && std::strcmp(b.text, "Show Arrays") != 0)
      if (const gui_rect* box = rect_named(w, b.text)) b.value() = box->checked;
}

}  // namespace

// Opening rebuilds the window from the current settings, so values changed under the Land or Water
// tab appear here. There is no case for a released child, since both sliders take full effect
// while dragged.
void graphic_settings_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_graphic(*w); break;
    case gui_event::released: released_graphic(*w); break;
    case gui_event::custom_draw: draw_settings_tooltip(w); break;
    case gui_event::child_dragged: moved_graphic(*w); break;
    default: break;
  }
}

// Unlike the graphic window, this one also handles a child's release, which is when the new object
// grid and array sizes are applied.
void land_settings_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_land(*w); break;
    case gui_event::released: released_land(*w); break;
    case gui_event::custom_draw: draw_settings_tooltip(w); break;
    case gui_event::child_released: released_land_slider(*w); break;
    case gui_event::child_dragged: moved_land(*w); break;
    default: break;
  }
}

// ---------------------------------------------------------------- Water Settings

namespace {

constexpr tooltip water_tooltips[] = {
    {"Wind Driven", "Adjust all water parameters according to wind"},
    {"Displacement", "Show local area of sea waves with local displacement waves"},
    {"Maximal Waves", "Show maximal area of sea waves without local displacment"},
    {"Show Waves", "Show 3D waves on sea, if disabled, show flat sea and render faster"},
    {"Dynamic Tide", "Adjust water level according to tide amplitude and local time of day"},
};

// The order must match the index build_water selects: 0 for neither effect, 1 for refraction, 2
// for reflection and 3 for both. The texts are compared again in child_released_water.
constexpr const char* surface_lines[] = {"Shaded", "Refract", "Reflect", "Ref+Ref"};

// The order carries meaning. The three colours come first and together, because i - water_red
// indexes sea_color. The sliders up to brightness form the left column, and those from
// wave_polygons to wind_speed the right one.
enum water_slider : std::size_t {
  water_red, water_green, water_blue, brightness, wave_polygons, wave_swelling, water_bump, underwater_visibility,
  water_level, tide_amplitude, wave_height, wind_from, wind_speed, water_slider_count
};
constexpr std::size_t water_caption_slot(std::size_t i) { return 2 * i; }
constexpr std::size_t water_slider_slot(std::size_t i) { return 2 * i + 1; }
// Thirteen sliders use slots 0 to 25, which puts the drop-down in slot 26 and the colour swatch in
// slot 27. The window must have room for 28 slots.
constexpr std::size_t surface_slot = 2 * water_slider_count, swatch_slot = surface_slot + 1;

// What the window keeps between its openings.
struct water_state {
  // While set, moving the wind speed slider also sets the wave height and the bump.
  bool wind_driven = true;
  // Set once the first opening has taken the current tide level as reference, so later openings do
  // not overwrite it.
  bool level_taken = false;
  float reference_level = 0;  // R: the level slider's centre
  // The hold on the sea's wave worker, and the run flag it found.
  bool held = false;
  bool run_flag = true;
};
// Created on first use and kept until the program ends, so it survives the clearing of the window
// at every rebuild.
water_state& water() {
  static water_state s;
  return s;
}

// Stops the wave worker and remembers how its flag stood. The test on `held` matters: a second
// call would otherwise record the false written by the first, and the release would leave the
// worker off for good.
void hold_worker() {
  water_state& s = water();
  if (s.held) return;
  s.run_flag = g_scene.terrain.worker_enabled;
  g_scene.terrain.worker_enabled = false;
  s.held = true;
}

// Puts back the flag that was found, so a worker that was off before the window opened stays off.
// Without a hold it does nothing, which lets both the close event and a tab call it.
void release_worker() {
  water_state& s = water();
  if (!s.held) return;
  g_scene.terrain.worker_enabled = s.run_flag;
  s.held = false;
}

// Relaxed order is enough because each value is used on its own and guards no other data. Speed
// and direction are separate loads, so they need not come from the same update.
float wind_speed_now() { return g_scene_proxie.wind_speed.load(std::memory_order_relaxed); }
float wind_beta_now() { return g_scene_proxie.wind_beta.load(std::memory_order_relaxed); }

// Gives the slider position for a stored value, using scales that mirror moved_water. After
// changing a factor in one, change it in the other, or a slider will stand in a different place
// when the window is reopened.
float water_position(std::size_t i) {
  const scene_proxie& wc = g_scene_proxie;
  const terrain& t = g_scene.terrain;
  switch (i) {
    case water_red:
    case water_green:
    case water_blue: return static_cast<float>(wc.sea_color[i - water_red]);
    case brightness: return 255 * t.brightness;
    case wave_polygons: return 0.016f * t.mesh_distance;
    case wave_swelling: return 255 * t.swelling;
    case water_bump: return 255 * t.bump;
    case underwater_visibility: return wc.fog_sea;
    // The slider shows the level relative to the reference, at ten positions per metre. A level
    // equal to the reference gives the centre, 127.5; two metres above it gives 147.5.
    case water_level: return 10 * (wc.tide_alt - water().reference_level) + 127.5f;
    case tide_amplitude: return 25 * wc.tide_amp;
    case wave_height: return 25 * t.wave_height;
    // Maps a full turn in radians to 255: 40.58451 * 6.2832 is about 255.
    case wind_from: return 40.58451f * wind_beta_now();
    case wind_speed: return 10 * wind_speed_now();
    default: return 0;
  }
}

// Turns the stored angle in radians into the bearing the wind comes from, half a turn away. Zero
// gives -180, which becomes 180; an angle of 270 degrees gives 90. One addition of 360 is enough
// for angles from zero up to a full turn.
int wind_from_degrees(float beta) {
  int d = static_cast<int>(beta * 57.29578f - 180);
  if (d < 0) d += 360;
  return d;
}

gui_rect* water_caption(const gui_window& w, std::size_t i) { return static_cast<gui_rect*>(w.slots[water_caption_slot(i)]); }
// From here on this function hides the enumeration of the same name. The enumerators are still
// usable, and are passed as plain std::size_t values.
gui_window* water_slider(const gui_window& w, std::size_t i) {
  return static_cast<gui_window*>(w.slots[water_slider_slot(i)]);
}

// The caption of a slider with its value; the colour sliders show their names until moved.
void write_water_caption(const gui_window& w, std::size_t i, bool moved) {
  const scene_proxie& wc = g_scene_proxie;
  const terrain& t = g_scene.terrain;
  gui_rect* c = water_caption(w, i);
  switch (i) {
    case water_red:
    case water_green:
    case water_blue: {
      const char* names[] = {"Water Red", "Water Green", "Water Blue"};
      if (moved)
        set_caption(c, "%s %d", names[i - water_red], wc.sea_color[i - water_red]);
      else
        set_caption(c, "%s", names[i - water_red]);
      break;
    }
    case brightness: set_caption(c, "Brightness %d%%", static_cast<int>(100 * t.brightness)); break;
    case wave_polygons: break;  // the tick writes it
    case wave_swelling: set_caption(c, "Wave Swelling %d%c", static_cast<int>(100 * t.swelling), '%'); break;
    case water_bump: set_caption(c, "Water Bump %d%%", static_cast<int>(100 * t.bump)); break;
    case underwater_visibility: set_caption(c, "Underwater Visibility %3.0f", static_cast<double>(wc.fog_sea)); break;
    // Shows the level set by the slider beside the actual one, which is a separate value;
    // tick_water calls this again so the actual figure stays current.
    case water_level:
      set_caption(c, "Mean Water Level %3.1f (Act %3.1f) ft", static_cast<double>(wc.tide_alt * feet),
                  static_cast<double>(wc.water_level * feet));
      break;
    case tide_amplitude: set_caption(c, "Tide Amplitude %3.1f ft", static_cast<double>(wc.tide_amp * feet)); break;
    // Both forms are short-lived, since tick_water writes the actual wave height into the same
    // caption.
    case wave_height:
      if (moved)
        set_caption(c, "Wave Height %3.1f ft", static_cast<double>(t.wave_height * feet));
      else
        set_caption(c, "Wave Height %4.2f ft", static_cast<double>(t.wave_height * feet));
      break;
    case wind_from: set_caption(c, "Wind From %d", wind_from_degrees(wind_beta_now())); break;
    // The factor converts metres per second to knots and the fraction is dropped: 10 m/s shows as
    // 19 kt.
    case wind_speed: set_caption(c, "Wind Speed %d kt", static_cast<int>(1.945f * wind_speed_now())); break;
    default: break;
  }
}

void fill_swatch(const gui_window& w) {
  const int* c = g_scene_proxie.sea_color;
  if (auto* swatch = static_cast<gui_rect*>(w.slots[swatch_slot])) swatch->set_fill_color(c[0], c[1], c[2], 255);
}

// Builds the controls from the current sea state and ends by holding the wave worker. The slots
// must be filled before the captions and the swatch are written, as those helpers look their
// targets up there.
void build_water(gui_window& w) {
  water_state& s = water();
  scene_proxie& wc = g_scene_proxie;
  terrain& t = g_scene.terrain;
  if (!s.level_taken) {
    s.reference_level = wc.tide_alt;
    s.level_taken = true;
  }
  w.clear();
  w.open = true;
  w.set_frame(-0.89f, -1.2f, 0.89f, 0.91f, style_dialog);
  w.set_title("Water Settings");
  gui_rect* surface = w.add_rect(-0.8f, 0.71f, -0.25f, 0.81f, kind_label);
  surface->set_text("Water Surface");
  surface->text_centred = false;
  surface->text_left = true;
  w.add_child();
  // Taken right after add_child, while the new child is still the last one; the sliders added
  // below would otherwise be returned instead.
  gui_window* drop = w.last_child();
  drop->set_frame(-0.8f, 0.63f, -0.25f, 0.71f, style_drop_down);
  for (const char* line : surface_lines) drop->add_child_list_line(line);
  // Folds the two flags into one list index. Both set gives 3, reflection alone 2, refraction
  // alone 1, neither 0.
  const int shading = t.use_refmap && t.use_refrac ? 3 : t.use_refmap ? 2 : t.use_refrac ? 1 : 0;
  drop->select_child_list_line(shading);
  w.slots[surface_slot] = drop;

  const char* boxes[] = {"Wind Driven", "Maximal Waves", "Displacement", "Show Waves", "Dynamic Tide"};
  // Runs parallel to `boxes`. Displacement is shown unchecked in grid mode even if its flag is
  // set, because the two boxes exclude each other.
  const bool on[] = {s.wind_driven, t.grid_mode, t.wake_displacement && !t.grid_mode, t.use_waves, g_app.use_tide};
  for (std::size_t i = 0; i < std::size(boxes); ++i) {
    const float y0 = 0.48f - 0.12f * static_cast<float>(i);
    add_check(w, -0.8f, y0, -0.25f, y0 + 0.1f, boxes[i], on[i], true);
  }
  // `spread`: the caption reaches that far past its slider's ends, for the longer readouts.
  auto slider = [&](std::size_t i, float x0, float x1, float caption_y0, float spread = 0) {
    w.slots[water_caption_slot(i)] = add_caption(w, x0 - spread, caption_y0, x1 + spread, caption_y0 + 0.1f, "");
    w.slots[water_slider_slot(i)] = add_slider(w, x0, caption_y0 - 0.1f, x1, caption_y0, water_position(i));
    write_water_caption(w, i, false);
  };
  // One height for each slider from water_red to brightness; right_y below does the same for the
  // nine from wave_polygons on. A new slider needs an entry in the matching array, or the loop
  // reads past its end.
  const float left_y[] = {-0.15f, -0.35f, -0.55f, -0.75f};
  for (std::size_t i = water_red; i <= brightness; ++i) slider(i, -0.8f, -0.25f, left_y[i - water_red]);
  gui_rect* swatch = w.add_rect(-0.8f, -1.05f, -0.25f, -0.95f, kind_drop_down_field);
  swatch->set_text("Water Color");
  swatch->set_text_color(255, 255, 255, 255);
  w.slots[swatch_slot] = swatch;
  fill_swatch(w);
  const float right_y[] = {0.7f, 0.5f, 0.3f, 0.05f, -0.15f, -0.35f, -0.55f, -0.75f, -0.95f};
  for (std::size_t i = wave_polygons; i <= wind_speed; ++i) slider(i, -0.05f, 0.6f, right_y[i - wave_polygons], 0.15f);
  add_scenery_tabs(w);
  w.custom_draw = true;
  // Asks for the tick event, on which tick_water renews the readouts that change without a slider
  // being moved.
  w.wants_tick = true;
  hold_worker();
}

// Refreshes three captions: the water level, the wave height and the polygon count. These depend
// on the running sea, not just on where the sliders stand.
void tick_water(const gui_window& w) {
  const terrain& t = g_scene.terrain;
  write_water_caption(w, water_level, false);
  const float h = t.actual_wave_height;
  // The seconds are computed from the height: one metre gives 0.73 * sqrt(39.24), about 4.6. The
  // height is held at zero or above inside the root, because a negative argument would yield NaN.
  set_caption(water_caption(w, wave_height), "Act Wave Height %3.1f ft ( %3.1f sec )", static_cast<double>(h * feet),
              static_cast<double>(0.73f * std::sqrt(4 * 9.81f * std::max(h, 0.0f))));
  // The two mesh modes keep separate vertex counts, so the one in use is picked first. Three
  // vertices count as one polygon: 30000 vertices show as 10000.
  const std::uint32_t vertices = t.grid_mode ? t.grid_vertex_count : t.adaptive_vertex_count;
  set_caption(water_caption(w, wave_polygons), "Wave Polygons %d", static_cast<int>(vertices / 3));
}

void released_water(gui_window& w) {
  if (released_tab(w, scenery_tabs, std::size(scenery_tabs))) {
    // A tab closes the window without its close event.
    release_worker();
    return;
  }
  const gui_rect* r = w.current();
  if (!r) return;
  terrain& t = g_scene.terrain;
  if (w.current_text_is("Wind Driven")) {
    water().wind_driven = r->checked;
    // The flag itself moves no slider here. The wind speed branch of moved_water is what derives
    // wave height and bump from the wind.
    t.reset_waves(false);
  } else if (w.current_text_is("Displacement") || w.current_text_is("Maximal Waves")) {
    // Checking one box clears the other, while unchecking leaves the other as it is, so both may
    // be off. This must come before the two reads below: with Displacement on, checking Maximal
    // Waves then yields no displacement and grid mode on.
    if (r->checked) set_checked(w, w.current_text_is("Displacement") ? "Maximal Waves" : "Displacement", false);
    t.wake_displacement = checked(w, "Displacement");
    t.set_mesh_mode(checked(w, "Maximal Waves"));
  } else {
    t.use_waves = checked(w, "Show Waves");
    g_app.use_tide = checked(w, "Dynamic Tide");
  }
}

void child_released_water(gui_window& w) {
  const gui_window* c = w.current_child_window();
  if (!c) return;
  terrain& t = g_scene.terrain;
  if (c == w.slots[surface_slot]) {
    // The chosen line is recognised by its text, so these strings must match surface_lines
    // exactly. An unknown text leaves both flags as they were.
    if (c->last_child_text_is("Shaded")) {
      t.use_refrac = t.use_refmap = false;
    } else if (c->last_child_text_is("Reflect")) {
      t.use_refmap = true;
      t.use_refrac = false;
    } else if (c->last_child_text_is("Refract")) {
      t.use_refrac = true;
      t.use_refmap = false;
    } else if (c->last_child_text_is("Ref+Ref")) {
      t.use_refrac = t.use_refmap = true;
    }
  } else if (c == water_slider(w, water_level)) {
    // Makes the level just set the new reference and returns the slider to its middle, so each
    // drag is relative to the last. From reference 0, a drag to 255 sets 12.75; after release,
    // another drag to 255 reaches 25.5.
    water().reference_level = g_scene_proxie.tide_alt;
    water_slider(w, water_level)->set_slider_value(127.5f);
    // Left until release, so the land is not updated at every step of the drag.
    t.update_level_of_detail();
  }
}

// Finds the slider by pointer, stores its value in real units, and finally rewrites its caption. A
// child that is no slider, such as the drop-down, runs the search to the end and is ignored.
void moved_water(gui_window& w) {
  const gui_window* c = w.current_child_window();
  std::size_t i = 0;
  while (i < water_slider_count && c != water_slider(w, i)) ++i;
  if (!c || i == water_slider_count) return;
  const float p = slider_position(*c);
  scene_proxie& wc = g_scene_proxie;
  terrain& t = g_scene.terrain;
  switch (i) {
    case water_red:
    case water_green:
    case water_blue:
      wc.sea_color[i - water_red] = static_cast<int>(p);
      // Repaints the swatch from the stored colour, so it follows the slider as it moves.
      fill_swatch(w);
      break;
    case brightness: t.brightness = p / 255; break;
    case wave_polygons:
      // Capped before the mesh is rebuilt, so the far end of the slider may have no further effect
      // once the limit is reached.
      t.mesh_distance = std::min(64 * p, sea::max_mesh_distance);
      t.rebuild_mesh();
      break;
    case wave_swelling:
      t.swelling = p / 255;
      t.reset_waves(false);
      break;
    case water_bump: t.bump = p / 255; break;
    // Held at 1 or more, so the visibility cannot reach zero at the slider's left end.
    case underwater_visibility: wc.fog_sea = std::max(1.0f, p); break;
    case water_level: wc.tide_alt = 0.1f * (p - 127.5f) + water().reference_level; break;
    case tide_amplitude: wc.tide_amp = p / 25; break;
    case wave_height:
      t.wave_height = std::max(0.1f, p / 25);
      t.reset_waves(false);
      break;
    case wind_from:
      // set_wind takes speed and direction together, so the current speed is passed back
      // unchanged. Position 255 gives about 6.283, a full turn.
      wc.set_wind(wind_speed_now(), 0.024639944f * p);
      t.reset_waves(false);
      break;
    case wind_speed: {
      const float u = std::max(0.1f, 0.1f * p);
      wc.set_wind(u, wind_beta_now());
      if (water().wind_driven) {
        // Height grows with the square of the speed and bump in proportion to it, up to 1. A wind
        // of 10 gives a height of 1.25 and a bump of 0.5; from 20 upwards the bump stays at 1.
        t.wave_height = 0.0125f * u * u;
        t.bump = std::min(1.0f, u / 20);
        // The derived values are also shown on their own sliders and captions, with the same
        // scales as water_position, so that a later drag of those sliders starts from the right
        // place.
        water_slider(w, water_bump)->set_slider_value(255 * t.bump);
        write_water_caption(w, water_bump, true);
        water_slider(w, wave_height)->set_slider_value(25 * t.wave_height);
        write_water_caption(w, wave_height, true);
      }
      // Comes after the height and bump are set, so the waves restart with the new values and not
      // the previous ones.
      t.reset_waves(false);
      break;
    }
    default: break;
  }
  // Runs after the value is stored, since the caption is written from the stored value. For the
  // wave polygons it writes nothing.
  write_water_caption(w, i, true);
}

}  // namespace

void water_settings_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_water(*w); break;
    // Showing the window again does not rebuild it, so the hold given up at closing has to be
    // taken anew here. If it is still held, the call changes nothing.
    case gui_event::reshown: hold_worker(); break;
    case gui_event::close: release_worker(); break;
    case gui_event::released: released_water(*w); break;
    case gui_event::custom_draw: draw_settings_tooltip(w); break;
    case gui_event::tick: tick_water(*w); break;
    case gui_event::child_released: child_released_water(*w); break;
    case gui_event::child_dragged: moved_water(*w); break;
    default: break;
  }
}


// Chooses the tooltip table by the window's callback, so a new settings window needs its own
// branch. For null or any other window it returns false and leaves `box` and `text` untouched. It
// stands last because it uses the tables and procedures defined above.
bool hovered_settings_tooltip(const gui_window* w, float box[4], const char** text) {
  if (!w) return false;
  if (w->callback == graphic_settings_window_proc)
    return hovered_tooltip(*w, graphic_tooltips, std::size(graphic_tooltips), box, text);
  if (w->callback == land_settings_window_proc)
    return hovered_tooltip(*w, land_tooltips, std::size(land_tooltips), box, text);
  if (w->callback == water_settings_window_proc)
    return hovered_tooltip(*w, water_tooltips, std::size(water_tooltips), box, text);
  return false;
}
