// The vehicle gallery ("Vehicle Views"): the pictures of the indexed vehicles in a 4 x 4 grid that
// scrolls by columns; pressing a picture replaces the user's vehicle with the pictured one. A
// column scroll turns the cells round so that only the column coming into view is loaded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/game_messages.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace vehicle_windows {

namespace {

// Index entries run down the columns, so one column holds page_step consecutive entries and a
// scroll by one column moves the index by 4.
constexpr int rows = 4, columns = 4, cells = rows * columns, page_step = rows;
constexpr int gallery_picture = 550, default_vehicle_picture = 552;
constexpr int picture_width = 200, picture_height = 150;
// A vehicle picture larger than this is not a picture the gallery shows.
constexpr std::size_t max_picture_bytes = 16u << 20;
constexpr const char* empty_caption = "Empty";

// The gallery's state for the whole run; event 0 resets it.
struct gallery_state {
  gui_rect* cell[cells] = {};  // cell i: row i / 4, column i % 4
  int rects_before = 0, rects_after = 0;
  int first = 0;  // the index entry in the top left cell
  int steps = 0;  // one-column steps the slider asked for
  // Requests waiting for a tick: the slider and the wheel only raise forward or back, and step
  // turns them into movement and loading.
  bool refresh = false, forward = false, back = false;
  float left = 0, top = 0, cell_w = 0, cell_h = 0, gap = 0;
  gui_window* slider = nullptr;
};
gallery_state g_gallery;

// The clamp keeps every index below this count inside the proxie's fixed-size name table, whatever
// the stored count says.
int index_count() { return std::clamp(g_scene_proxie.vehicle_index_count, 0, scene_proxie::vehicle_index_capacity); }

// Loads one picture, scaled to 200 x 150. The output is reset first and again when the texture
// cannot be made, so a false result leaves no earlier picture in it.
bool load_picture_file(const std::string& path, gfx::texture_ptr& out) {
  out.reset();
  const std::optional<std::string> native = platform::find_path(path);
  if (!native || !g_app.device) return false;
  std::string bytes;
  // Asking for one byte beyond the limit lets a file of exactly 16 MiB pass, while a larger one
  // shows itself by its size.
  if (!read_file_bounded(*native, max_picture_bytes + 1, bytes) || bytes.size() > max_picture_bytes) {
    g_app.log_message("The vehicle picture %.200s is not shown: it cannot be read whole", path.c_str());
    return false;
  }
  gfx::texture_load_options opt;
  opt.width = picture_width;
  opt.height = picture_height;
  opt.mip_levels = 1;
  opt.memory_pool = gfx::pool::managed;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (gfx::create_texture_from_memory(*g_app.device, {data, bytes.size()}, opt, out) != gfx::ok) out.reset();
  return static_cast<bool>(out);
}

// The y axis points up, so rows go down from g.top. The gap counts twice between neighbours:
// columns start every 0.24 W, at -0.45, -0.21, 0.03 and 0.27 W.
void place_cell(gui_rect& r, int row, int column) {
  const gallery_state& g = g_gallery;
  const float x1 = g.left + static_cast<float>(column) * (g.cell_w + 2 * g.gap);
  const float y2 = g.top - static_cast<float>(row) * (g.cell_h + 2 * g.gap);
  r.set_corners(x1, y2 - g.cell_h, x1 + g.cell_w, y2);
}

void build(gui_window& w) {
  gallery_state& g = g_gallery;
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  // The old state goes first, because its cell and slider pointers belong to the window's former
  // contents. The measures set next must be in place before place_cell is called.
  g = gallery_state{};
  g.left = -0.45f * W, g.top = 0.55f * H, g.cell_w = 0.2f * W, g.cell_h = 0.2f * H, g.gap = 0.02f * W;
  // The cells are made without pictures or captions; this request has the first tick fill them.
  g.refresh = true;

  w.clear();
  w.open = true;
  w.slots.fill(nullptr);
  w.set_frame(-0.5f * W, -0.7f * H, 0.5f * W, 0.65f * H, style_dialog);
  w.set_title("Vehicle Views");
  if (gui_rect* back = w.find_rect(kind_background)) {
    back->set_fill_color(63, 63, 63, 191);
    back->kind = kind_picture;
    g_draw_2d.load_resource_texture(gallery_picture, back->picture, 0);
  }
  if (gui_rect* bar = w.find_rect(kind_title_bar)) {
    bar->set_fill_color(127, 127, 127, 255);
    bar->set_corners(-0.5f * W, -0.7f * H, 0.5f * W, 0.65f * H);
    bar->set_text("Gellery View - Press picture to select your ship.");
  }
  for (int kind : {kind_close_box, kind_size_box})
    if (gui_rect* box = w.find_rect(kind)) box->set_line_color(255, 255, 255, 255);

  g.rects_before = w.rect_count + 1;
  for (int i = 0; i < cells; ++i) {
    gui_rect* r = w.add_rect(0, 0, 0, 0, kind_picture);
    place_cell(*r, i / columns, i % columns);
    r->pressable = true;
    r->hover_tracked = true;
    r->set_hover_fill_color(255, 255, 255, 255);
    r->set_text_color(255, 255, 0, 255);
    g.cell[i] = r;
  }
  // The slider is a child window and is added after the cells, so last_child must be read straight
  // after add_child.
  g.rects_after = w.rect_count;
  w.add_child();
  g.slider = w.last_child();
  g.slider->set_frame(-0.45f * W, -0.6f * H, 0.45f * W, -0.52f * H, style_slider_full);
  // The thumb stands for the first column, as the wheel sets it: a new slider starts in its
  // middle, where a drag to the left would scroll forward.
  g.slider->set_slider_value(0);
  // Scrolling and picture loading happen in step, which runs only on ticks.
  w.wants_tick = true;
}

// In every row, the cells turned one place: toward column 0 (forward) or toward column 3.
void rotate_rows(bool forward) {
  // Only the pointers turn, so each rect takes its picture and caption along. Forward makes A B C
  // D into B C D A: A, whose column left the view, lands in column 3 to be loaded anew. Back makes
  // it D A B C.
  for (int r = 0; r < rows; ++r) {
    gui_rect** row = g_gallery.cell + r * columns;
    if (forward)
      std::rotate(row, row + 1, row + columns);
    else
      std::rotate(row, row + columns - 1, row + columns);
  }
}

// Gives each cell the entry that belongs at its place. The caption doubles as the record of what
// is loaded: a cell whose text already equals the name keeps its picture.
void refresh_cells() {
  gallery_state& g = g_gallery;
  const scene_proxie& p = g_scene_proxie;
  for (int i = 0; i < cells; ++i) {
    gui_rect* r = g.cell[i];
    if (!r) continue;
    const int row = i / columns, column = i % columns;
    // With first at 8, cell 6 is row 1, column 2 and shows entry 8 + 4 * 2 + 1 = 17.
    const int k = g.first + page_step * column + row;
    if (k < index_count()) {
      const char* name = p.vehicle_index_name[k];
      if (!r->text || std::strcmp(r->text, name) != 0) {
        r->picture.reset();
        const std::string path = std::string("vehicles\\") + name + "\\vehicle.jpg";
        // The name is checked before the loader is called, so an unusable one never reaches the
        // file system. The caption is set even when the default picture stands in, which keeps a
        // failed load from being tried again at each refresh.
        if (!index_name_usable(name) || !gallery_picture_loader()(path, r->picture))
          g_draw_2d.load_resource_texture(default_vehicle_picture, r->picture, 0);
        r->set_text(name);
      }
    } else {
      // Places past the end of the index lose their picture and get the caption that released
      // treats as no vehicle.
      r->picture.reset();
      r->set_text(empty_caption);
    }
    // After rotate_rows the rects still lie at their old places on the screen; this moves each to
    // where its array position says.
    place_cell(*r, row, column);
  }
  g.refresh = false;
}

// One action per tick: a turn of the cells only asks for a refresh, and the loading follows on a
// later tick. If both directions are waiting, forward goes first and back stays for the next tick.
void step(gui_window& w) {
  gallery_state& g = g_gallery;
  // The first entry stops one column short of the end. With 18 entries it goes 0, 4, 8, 12, 14;
  // after the short last step the turned cells no longer match their names, and refresh_cells
  // loads them again.
  const int last_first = std::max(0, index_count() - page_step);
  if (g.forward) {
    rotate_rows(true);
    g.forward = false;
    g.refresh = true;
    g.first = std::min(g.first + page_step, last_first);
  } else if (g.back) {
    rotate_rows(false);
    g.back = false;
    g.refresh = true;
    g.first = std::max(g.first - page_step, 0);
  } else if (g.refresh) {
    refresh_cells();
    w.dirty = true;
  }
}

void slider_moved() {
  gallery_state& g = g_gallery;
  if (!g.slider) return;
  const int count = index_count();
  // The thumb runs from 0 to 255 and is turned into a number of columns: with 40 entries, 128
  // gives 128 * 40 / 1020, cut to 5.
  const int target = static_cast<int>(g.slider->slider_value() * static_cast<float>(count) / (page_step * 255.0f));
  // Each drag event moves steps by at most one toward the target, so a long pull scrolls column by
  // column. A scroll is requested only while there is an entry range left in that direction.
  if (g.steps < target) {
    if (g.first < count - page_step) g.forward = true;
    ++g.steps;
  } else if (g.steps > target) {
    if (g.first > 0) g.back = true;
    g.steps = std::max(0, g.steps - 1);
  }
}

void wheel(bool up) {
  gallery_state& g = g_gallery;
  const int count = index_count();
  if (up && g.first > 0) g.back = true;
  if (!up && g.first < count - page_step) g.forward = true;
  // The thumb shows the share of the index before the first cell: entry 8 of 40 gives 51. The
  // lower bound of 1 avoids a division by zero with an empty index.
  if (g.slider)
    g.slider->set_slider_value(static_cast<float>(g.first) * 255.0f / static_cast<float>(std::max(count, 1)));
  g_app.wheel_taken = true;
}

// The user's vehicle replaced by the pictured one. A vehicle that does not load leaves the user's
// vehicle where it was: it is put back at its place and pose and announced again.
void choose(gui_window& w, const std::string& name) {
  scene& s = g_scene;
  struct kept {
    std::string name;
    mat4 pose;
    vec3 velocity;
    float speed;
  };
  std::optional<kept> removed;
  // Only a current vehicle with net_peer 0 is taken out; with any other, or none, the new vehicle
  // is simply added.
  if (vehicle* v = s.current_vehicle; v && v->net_peer == 0) {
    // Name, pose and motion are copied before the removal, since the vehicle is not to be used
    // after it. Without a mass frame the identity stands in for the pose.
    removed = kept{v->name, v->mass_frame ? v->mass_frame->local : mat4::identity(), v->velocity, v->speed};
    remove_announced(v->vehicle_index);
  }
  if (!s.add_vehicle_with_progress(name.c_str())) {
    g_scene_proxie.status_text = "Failed to load " + name;
    g_app.log_message("Failed to load %.60s", name.c_str());
    if (removed && s.add_vehicle(removed->name.c_str())) {
      // A vehicle just added is the last one in the scene, so the restored one is found at
      // vehicle_count - 1.
      vehicle& back = *s.vehicles[static_cast<std::size_t>(s.vehicle_count - 1)];
      if (back.mass_frame) {
        back.mass_frame->local = removed->pose;
        // The world matrices follow from the local one and must be renewed after the pose is
        // written.
        back.mass_frame->update_world();
      }
      back.velocity = removed->velocity;
      back.speed = removed->speed;
      s.detach_camera(false);
      s.attach_camera_to_vehicle(back.vehicle_index, 0);
      if (g_scene_proxie.send_game_message) g_scene_proxie.send_game_message(net::vehicle_added, 99);
    }
    // After a failed load the window stays open, so another picture can be pressed.
    return;
  }
  take_added_vehicle();
  w.close();
}

void released(gui_window& w) {
  const gui_rect* r = w.current();
  if (!r) return;
  // The pressed rect is matched by its address against the cells, so presses on the title bar or
  // the boxes do nothing here.
  if (std::find(std::begin(g_gallery.cell), std::end(g_gallery.cell), r) == std::end(g_gallery.cell)) return;
  // The caption is copied because choose needs the name while the scene and the window change.
  const std::string caption = r->text ? r->text : "";
  if (caption.empty() || caption == empty_caption) {
    w.close();
    return;
  }
  choose(w, caption);
}

}  // namespace

// The loader is handed out by reference, so assigning to it replaces the loading for every later
// refresh.
std::function<bool(const std::string& path, gfx::texture_ptr& out)>& gallery_picture_loader() {
  static std::function<bool(const std::string&, gfx::texture_ptr&)> loader = load_picture_file;
  return loader;
}

int gallery_first_entry() { return g_gallery.first; }

}  // namespace vehicle_windows

void vehicle_gallery_window_proc(gui_window* w, int event) {
  if (!w) return;
  namespace vw = vehicle_windows;
  switch (event) {
    case gui_event::open: vw::build(*w); break;
    case gui_event::released: vw::released(*w); break;
    case gui_event::tick: vw::step(*w); break;
    case gui_event::child_dragged:
      if (w->current_child_window() == vw::g_gallery.slider) vw::slider_moved();
      break;
    case gui_event::wheel_up: vw::wheel(true); break;
    case gui_event::wheel_down: vw::wheel(false); break;
    // Dropping the cell and slider pointers keeps later events from reaching rects of a closed
    // window; refresh_cells and slider_moved both test for null.
    case gui_event::close: vw::g_gallery = vw::gallery_state{}; break;
    default: break;
  }
}
