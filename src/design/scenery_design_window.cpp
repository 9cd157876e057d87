// "Edit Scenery": the GUI root where the user picks or creates the scenery to design and sets the
// box and point count of its elevation tile; "Apply Changes" writes the header and an all-zero
// grid (each whole or not at all) and indexes the sceneries again. The scenery design map beside
// it drags the box's corners.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/design_dialog.h"
#include "design/designer_state.h"
#include "design/scenery_corner.h"
#include "design/scenery_design.h"
#include "design/scenery_files.h"
#include "environment/terrain.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

constexpr int back_picture = 405;
constexpr int load_header_event = 15, write_files_event = 16;
constexpr int option_select = 1, option_create = 2;
constexpr float metres_per_degree = terrain::metres_per_degree;

struct scenery_window {
  int back = 0, title = 0, select = 0, create = 0, apply = 0, keep = 0;
  int min_east = 0, max_east = 0, max_north = 0, min_north = 0, points_x = 0, points_y = 0, resolution = 0;
};
scenery_window g_window;

designer_state& state() { return g_designer_state; }

void set_text(gui_window& w, int index, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  if (gui_rect* r = w.rect_at(index)) r->set_text(text);
}
double field(const gui_window& w, int index) {
  const gui_rect* r = w.rect_at(index);
  if (!r || !r->text) return 0;
  const double v = std::strtod(r->text, nullptr);
  return std::isfinite(v) ? v : 0;
}
bool pressed(const gui_window& w, int index) {
  const gui_rect* r = w.rect_at(index);
  return r && r->checked;
}

void message(gui_window& w, const std::string& text) {
  gui_window& root = w.parent ? *w.parent : w;
  root.message_box(&w, "Scenery Design", text.c_str(), 1, 0, "");
}

void set_title(gui_window& w) {
  char text[96];
  std::snprintf(text, sizeof text, "Edit Scenery - %.39s", state().scenery_name);
  if (gui_rect* r = w.rect_at(g_window.title)) r->set_text(text);
}

float cell_size_of(const designer_state& d) {
  return d.points_y > 0 ? (d.upper_map_y - d.lower_map_y) * metres_per_degree / static_cast<float>(d.points_y) : 0;
}

void show_values(gui_window& w, const char* bounds_format) {
  const designer_state& d = state();
  const scenery_window& s = g_window;
  set_text(w, s.min_east, bounds_format, d.left_map_x);
  set_text(w, s.max_east, bounds_format, d.right_map_x);
  set_text(w, s.max_north, bounds_format, d.upper_map_y);
  set_text(w, s.min_north, bounds_format, d.lower_map_y);
  set_text(w, s.points_x, "%.0f", d.points_x);
  set_text(w, s.points_y, "%.0f", d.points_y);
}

// The folder of the designed scenery.
std::string folder() { return std::string("scenery\\") + state().scenery_name; }

// The scenery map looks the designed scenery up in the index again.
void reshow_map(gui_window& w) {
  for (int i = 1; i <= w.child_count; ++i)
    if (gui_window* c = w.child_at(i); c && c->style == style_panel && g_scenery_design_map_proc &&
                                       c->callback == g_scenery_design_map_proc)
      c->send(gui_event::reshown);
}

// Event 15: the selected scenery's header, if it has one, gives the box and the points.
void load_header(gui_window& w) {
  designer_state& d = state();
  set_title(w);
  std::snprintf(g_scenery_corner.design_name, sizeof g_scenery_corner.design_name, "%.39s", d.scenery_name);
  std::string pattern = folder() + "\\*.hdr";
  if (g_file_util.complete_wildcard(pattern)) {
    const std::size_t slash = pattern.rfind('\\');
    std::string name = pattern.substr(slash + 1);
    const std::string header_path = pattern;
    name.resize(std::min(name.rfind('.'), name.size()));
    std::string text;
    const auto native = g_file_util.resolve(header_path);
    if (native && platform::read_file_prefix(*native, 1 << 16, text) != platform::read_extent::failed) {
      const elevation_header h = parse_elevation_header(text, header_path.c_str());
      if (h.accepted) {
        std::snprintf(d.elevation_name, sizeof d.elevation_name, "%s", name.c_str());
        d.left_map_x = h.west;
        d.lower_map_y = h.south;
        d.right_map_x = h.east;
        d.upper_map_y = h.north;
        d.points_y = h.rows;
        d.points_x = h.columns;
        d.matrix_points_x = d.points_x;
        d.matrix_points_y = d.points_y;
      }
    }
  }
  d.cell_size = cell_size_of(d);
  show_values(w, "%8.6f");
  set_text(w, g_window.resolution, "%6.4f", d.cell_size);

  // The map centred on the box, or on the camera when it stands inside it.
  situation& s = g_situation;
  s.map_scale = 300 / std::max(d.right_map_x - d.left_map_x, 1.0f);
  s.camera_east = 0.5f * (d.left_map_x + d.right_map_x);
  s.camera_north = 0.5f * (d.lower_map_y + d.upper_map_y);
  float east = 0, north = 0;
  const scene_proxie& p = g_scene_proxie;
  const vec3 camera = p.camera_world ? p.camera_world->position() : g_scene.main_camera.get_position();
  g_scene.terrain.world_to_geo(camera.x, camera.z, &east, &north);
  if (east > d.left_map_x && east < d.right_map_x && north > d.lower_map_y && north < d.upper_map_y) {
    s.camera_east = east;
    s.camera_north = north;
    if (p.camera_heading) s.camera_beta = *p.camera_heading;
  }
  reshow_map(w);
}

// Event 5: a corner dragged on the map goes into its two fields; all fields are read back.
void tick(gui_window& w) {
  designer_state& d = state();
  const scenery_window& s = g_window;
  scenery_corner_fields moved;
  const bool changed = g_scenery_corner.bounds_changed;
  if (!changed) return;
  if (take_scenery_corner(g_scenery_corner, moved)) {
    const bool east_side = moved.east_field[2] == 'x';  // "Max East (Right)"
    const bool north_side = moved.north_field[2] == 'x';
    if (gui_rect* r = w.rect_at(east_side ? s.max_east : s.min_east)) r->set_text(moved.east_text.c_str());
    if (gui_rect* r = w.rect_at(north_side ? s.max_north : s.min_north)) r->set_text(moved.north_text.c_str());
  }
  g_scenery_corner.bounds_changed = false;
  d.left_map_x = static_cast<float>(field(w, s.min_east));
  d.right_map_x = static_cast<float>(field(w, s.max_east));
  d.upper_map_y = static_cast<float>(field(w, s.max_north));
  d.lower_map_y = static_cast<float>(field(w, s.min_north));
  d.points_x = static_cast<std::int32_t>(std::clamp(field(w, s.points_x), -1.0, 2e9));
  d.points_y = static_cast<std::int32_t>(std::clamp(field(w, s.points_y), -1.0, 2e9));
  d.cell_size = cell_size_of(d);
  set_text(w, s.resolution, "%6.4f", d.cell_size);
}

bool ask_overwrite(const std::string& text) {
  return platform::ask_ok_cancel(g_app.title, text, platform::question_icon::information, g_app.main_window);
}

// The designed scenery's folder, made when it is missing; false (said) when it cannot be.
bool make_folder(gui_window& w) {
  const designer_state& d = state();
  if (platform::is_directory(folder())) return true;
  if (!platform::make_directory(folder())) {
    g_app.log_message("Edit Scenery: the folder %s could not be made", folder().c_str());
    g_scene_proxie.status_text = "[" + std::string(d.scenery_name) + "] not saved";
    return false;
  }
  message(w, "Scenery [" + std::string(d.scenery_name) + "] created");
  return true;
}

// Event 16: the header and the all-zero grid of the box, each only as the user agreed. The fields
// show what was asked for; the designer's record takes only what was written.
void write_files(gui_window& w) {
  designer_state& d = state();
  const scenery_window& s = g_window;
  const bool keep = pressed(w, s.keep);
  double west = field(w, s.min_east), east = field(w, s.max_east);
  const double south = field(w, s.min_north), north = field(w, s.max_north);
  if (!(west >= -180 && east <= 180 && west < east && south >= -90 && north <= 90 && south < north)) {
    g_app.log_message("Edit Scenery: the box %g %g %g %g is refused", west, east, south, north);
    message(w, "The box needs Min East below Max East and Min North below Max North, in degrees.");
    return;
  }
  double px = keep ? d.matrix_points_x : field(w, s.points_x);
  double py = keep ? d.matrix_points_y : field(w, s.points_y);
  if (!keep) px = std::trunc(py / std::max(north - south, 0.01) * (east - west));
  const double limit = static_cast<double>(terrain::max_grid_cells);
  if (!(px >= 1 && py >= 1 && px * py <= limit)) {
    g_app.log_message("Edit Scenery: %g x %g points are refused", px, py);
    message(w, "The number of points must be at least 1 and at most " + std::to_string(terrain::max_grid_cells) +
                   " in all.");
    return;
  }
  if (keep) {
    // Cells as wide in degrees as they are high, as a new grid makes them.
    const double middle = 0.5 * (west + east), width = px * (north - south) / py;
    west = middle - 0.5 * width;
    east = middle + 0.5 * width;
  }
  const auto columns = static_cast<std::int32_t>(px), rows = static_cast<std::int32_t>(py);
  const float cell = static_cast<float>((north - south) * metres_per_degree / py);
  set_text(w, s.min_east, "%8.6f", west);
  set_text(w, s.max_east, "%8.6f", east);
  set_text(w, s.max_north, "%8.6f", north);
  set_text(w, s.min_north, "%8.6f", south);
  set_text(w, s.points_x, "%.0f", px);
  set_text(w, s.points_y, "%.0f", py);
  set_text(w, s.resolution, "%3.1f", cell);

  scene_proxie& p = g_scene_proxie;
  if (!make_folder(w)) return;
  const std::string header = d.tile_path(".hdr"), grid = d.tile_path(".bin");
  const std::string header_name = std::string(d.elevation_name) + ".hdr";
  const std::string grid_name = std::string(d.elevation_name) + ".bin";
  const bool header_there = platform::path_exists(header), grid_there = platform::path_exists(grid);
  // The sceneries are indexed again whatever was written; the map finds a scenery new to the
  // index (indexing keeps the places of those it had).
  const bool indexed = p.scenery_area_named(d.scenery_name) > 0;
  auto done = [&](std::string said) {
    p.status_text = std::move(said);
    p.index_sceneries();
    if (!indexed) reshow_map(w);
  };
  // A grid always goes with a header of its size, so the grid is asked about first and says so;
  // Keep Matrix Size keeps the grid there is, and a folder without one gets one of that size.
  bool write_grid = !keep || !grid_there, write_header = true;
  if (write_grid && grid_there)
    write_grid = ask_overwrite("Elevation Matrix Exists, do you want to overwrite it ?\n\n"
                               "The elevation header is written with it.");
  if (header_there && !(write_grid && grid_there)) {
    write_header = ask_overwrite(write_grid ? "Elevation Header Exists, do you want to overwrite it ?\n\n"
                                              "A new elevation matrix is written with it."
                                            : "Elevation Header Exists, do you want to overwrite it ?");
    write_grid = write_grid && write_header;
  }
  if (!write_header) return done("Nothing saved: the elevation files are kept");
  // The grid first: a header never describes a grid that was not written.
  if (write_grid) {
    const std::size_t bytes = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * 2;
    std::string zeros;
    try {
      zeros.assign(bytes, '\0');
    } catch (const std::bad_alloc&) {
      g_app.log_message("Edit Scenery: no memory for a grid of %zu bytes", bytes);
    }
    if (zeros.size() != bytes || !designer_write_file(grid, zeros)) return done("[" + grid_name + "] not saved");
    d.matrix_points_x = columns;
    d.matrix_points_y = rows;
  }
  const bool header_saved =
      designer_write_file(header, elevation_header_text(static_cast<float>(west), static_cast<float>(south),
                                                        static_cast<float>(east), static_cast<float>(north),
                                                        d.matrix_points_y, d.matrix_points_x));
  if (header_saved) {
    d.left_map_x = static_cast<float>(west);
    d.right_map_x = static_cast<float>(east);
    d.lower_map_y = static_cast<float>(south);
    d.upper_map_y = static_cast<float>(north);
    d.points_x = d.matrix_points_x;
    d.points_y = d.matrix_points_y;
    d.cell_size = cell_size_of(d);
  }
  if (write_grid)
    done("[" + grid_name + (header_saved ? "] and [" + header_name + "] saved" : "] saved, [" + header_name + "] not saved"));
  else
    done("[" + header_name + (header_saved ? "] saved" : "] not saved"));
}

void clicked(gui_window& w) {
  const scenery_window& s = g_window;
  const int at = w.current_rect;
  designer_state& d = state();
  if (at == s.back) {
    const scene_proxie& p = g_scene_proxie;
    const situation& st = g_situation;
    if (p.go_to_geo_position && situation::is_set(st.map_point.x) && situation::is_set(st.map_point.y))
      p.go_to_geo_position(st.map_point.x, st.map_point.y, p.camera_height_above_surface);
    g_draw_2d.g_gui_request = 1;
  } else if (at == s.select) {
    gui_window& root = w.parent ? *w.parent : w;
    root.message_box(&w, "Select Existing Scenery", "Please select existing scenery", 4, option_select, "scenery\\*.*");
  } else if (at == s.create) {
    gui_window& root = w.parent ? *w.parent : w;
    root.message_box(&w, "Create New Scenery", "Please enter scenery name", 2, option_create, "New_Scenery");
  } else if (at == s.apply) {
    if (!platform::is_directory(folder())) {
      message(w, "Scenery [" + std::string(d.scenery_name) + "] does not exist");
      return;
    }
    write_files(w);
  }
}

// The name chosen or typed: one plain folder name of at most 39 characters, else refused.
bool take_name(gui_window& w, const std::string& name) {
  if (!scenery_files::name_usable(name, scenery_files::scenery_name_limit)) {
    g_app.log_message("Edit Scenery: the scenery name %.200s is refused", name.c_str());
    message(w, "A scenery name is one folder name of at most 39 characters, without spaces or separators.");
    return false;
  }
  std::snprintf(state().scenery_name, sizeof state().scenery_name, "%s", name.c_str());
  return true;
}

void answered(gui_window& w) {
  const draw_2d& m = g_draw_2d;
  if (m.msgbox_result != 1) return;
  if (m.msgbox_tag == option_select) {
    // The folder the chosen line stands for, dots and all.
    if (take_name(w, m.msgbox_file.empty() ? std::string(m.msgbox_reply) : m.msgbox_file)) load_header(w);
  } else if (m.msgbox_tag == option_create) {
    std::string name = m.msgbox_reply;
    for (std::size_t i = 0; i < name.size() && i < 128; ++i)
      if (name[i] == ' ') name[i] = '_';
    if (name.empty() || static_cast<unsigned char>(name[0]) > 127 || !take_name(w, name)) return;
    set_title(w);
    std::snprintf(g_scenery_corner.design_name, sizeof g_scenery_corner.design_name, "%.39s", state().scenery_name);
    if (platform::is_directory(folder())) {
      message(w, "Scenery [" + name + "] already exists");
      return;
    }
    // A new scenery starts from an empty box, never the one shown: its box is what the user
    // sets before Apply Changes writes its files.
    if (!make_folder(w)) return;
    designer_state& d = state();
    d.left_map_x = d.right_map_x = d.lower_map_y = d.upper_map_y = d.cell_size = 0;
    const scenery_window& s = g_window;
    for (int f : {s.min_east, s.max_east, s.max_north, s.min_north, s.resolution})
      if (gui_rect* r = w.rect_at(f)) r->set_text("");
    reshow_map(w);
  }
}

void build(gui_window& w) {
  scenery_window& s = g_window;
  w.clear();
  w.open = true;
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  w.set_frame(-W, -H, W, H, style_panel);
  auto add = [&](float x1, float y1, float x2, float y2, int kind, const char* text) {
    w.add_rect(x1, y1, x2, y2, kind)->set_text(text);
    return w.rect_count;
  };
  s.back = add(-0.98f * W, -0.92f * H, -0.88f * W, -0.8f * H, kind_big_button, "");
  g_draw_2d.load_resource_texture(back_picture, w.rect_at(s.back)->picture, 1);
  show_badge_only(*w.rect_at(s.back));
  s.title = add(-0.98f * W, 0.88f * H, 0.3f * W, 0.96f * H, kind_label, "Edit Scenery");
  w.rect_at(s.title)->set_text_color(255, 255, 255, 255);
  w.rect_at(s.title)->text_left = true;
  w.rect_at(s.title)->text_centred = false;
  s.select = add(0.45f * W, 0.8f * H, 0.66f * W, 0.88f * H, kind_push_button, "Select Existing");
  s.create = add(0.69f * W, 0.8f * H, 0.9f * W, 0.88f * H, kind_push_button, "Create New");
  add(0.45f * W, 0.64f * H, 0.9f * W, 0.7f * H, kind_heading, "Elevation Matrix");
  const char* labels[] = {"Min East (Left)",    "Max East (Right)",   "Max North (Top)",   "Min North (Bottom)",
                          "Number of points X", "Number of points Y", "Resolution (meter)"};
  int* fields[] = {&s.min_east, &s.max_east, &s.max_north, &s.min_north, &s.points_x, &s.points_y, &s.resolution};
  for (int i = 0; i < 7; ++i) {
    const float y2 = (0.62f - 0.08f * static_cast<float>(i)) * H, y1 = y2 - 0.07f * H;
    add(0.45f * W, y1, 0.75f * W, y2, kind_label, labels[i]);
    *fields[i] = add(0.75f * W, y1, 0.9f * W, y2, kind_edit_field, "");
  }
  s.keep = add(0.45f * W, -0.04f * H, 0.66f * W, 0.04f * H, kind_push_button, "Keep Matrix Size");
  w.rect_at(s.keep)->toggle = true;
  s.apply = add(0.69f * W, -0.04f * H, 0.9f * W, 0.04f * H, kind_push_button, "Apply Changes");

  // The map fills the left of the window between the title and the back button, clear of the
  // controls on the right at any screen shape.
  situation& st = g_situation;
  st.map_rect[0] = -0.98f * W;
  st.map_rect[1] = -0.78f * H;
  st.map_rect[2] = 0.42f * W;
  st.map_rect[3] = 0.86f * H;
  if (g_scenery_design_map_proc) w.open_child(g_scenery_design_map_proc, 0);

  const std::string& loaded = g_scene_proxie.scenery_name;
  if (!loaded.empty()) std::snprintf(state().scenery_name, sizeof state().scenery_name, "%s", loaded.c_str());
  load_header(w);
  w.wants_tick = true;
}

}  // namespace

void scenery_design_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: clicked(*w); break;
    case gui_event::tick: tick(*w); break;
    case gui_event::message_box_answer: answered(*w); break;
    case load_header_event: load_header(*w); break;
    case write_files_event: write_files(*w); break;
    default: break;
  }
}
