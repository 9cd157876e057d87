// The scenery file and rule windows in the running program on the bundled island, by clicks on
// the screen: Design -> Scenery creates a scenery whose header and grid are written and indexed;
// Design -> Objects, its "Files" tab and "Save user objects" write objects.txt, and objects placed
// and dragged there stand where they were put after the program starts again; Design -> Terrain,
// a rule changed and saved, rewrites scenery.txt and txt.bmp; a sand band raised there is drawn
// on the shore at once, and the reference grid at the altitude being edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "design/design_objects.h"
#include "design/designer_state.h"
#include "design/scenery_design.h"
#include "design/scenery_files.h"
#include "design/texture_rewrite.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/situations/situation_windows.h"
#include "gui/camera_overlay.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace scenery_design_program {

class SceneryDesignProgram : public program_start {
 protected:
  SceneryDesignProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }
  void from_design_menu(int entry) {
    ASSERT_TRUE(g_scene_proxie.scenery_loaded) << g_app.log_text;
    step(3);
    draw();
    now_ += 1000;
    choose(3, entry);
    step(1);
    draw();
  }
  gui_window* message_box() const {
    for (gui_window* root : {static_cast<gui_window*>(&g_gui)})
      if (gui_window* b = root->find_child_by_callback(message_box_window_proc); b && b->open) return b;
    return nullptr;
  }
  void answer(const char* button) {
    draw();
    gui_window* b = message_box();
    ASSERT_NE(b, nullptr) << "a question is open";
    click_button(b, button);
    step(1);
  }
  static bool file_exists(const std::string& program_path) { return platform::path_exists(program_path); }
  // Points of the grid's lines at an altitude tried, and how many of them are drawn yellow.
  struct grid_points {
    int tried = 0, yellow = 0;
  };
  grid_points grid_drawn_at(const std::vector<std::uint32_t>& px, float altitude, float other) const;
};

// A placed object as the user sees it: its model and where it stands in degrees.
struct placed {
  std::string model;
  float east = 0, north = 0;
};

placed where_is(const std::string& model, const frame* node) {
  placed p{model};
  g_scene.terrain.world_to_geo(node->get_x(), node->get_z(), &p.east, &p.north);
  return p;
}

// Metres between two places on the ground.
float metres_between(const placed& a, const placed& b) {
  constexpr float metres_per_degree = 111320.0f;
  const float dn = (a.north - b.north) * metres_per_degree;
  const float de = (a.east - b.east) * metres_per_degree * std::cos(a.north * 3.14159265f / 180);
  return std::hypot(de, dn);
}

// The shown box's fields: the edit field after each caption.
gui_rect* box_field(const char* caption) {
  for (int i = 1; i < g_gui.rect_count; ++i)
    if (const gui_rect* r = g_gui.rect_at(i); r->text && std::string(r->text) == caption) return g_gui.rect_at(i + 1);
  return nullptr;
}

TEST_F(SceneryDesignProgram, DesignSceneryCreatesAnIndexedSceneryWithItsTile) {
  from_design_menu(7);  // Design -> Scenery
  ASSERT_EQ(g_gui.callback, scenery_design_window_proc);
  // The square back button shows the leaving badge, red off its white cross, whole.
  const gui_rect* back = g_gui.find_rect(kind_big_button);
  ASSERT_NE(back, nullptr);
  {
    const std::vector<std::uint32_t> px = draw();
    int x = 0, y = 0;
    client_pixel(&g_gui, back->x1 + 0.75f * (back->x2 - back->x1), 0.5f * (back->y1 + back->y2), x, y);
    ASSERT_TRUE(x >= 0 && x < W && y >= 0 && y < H);
    const std::uint32_t c = px[static_cast<std::size_t>(y * W + x)];
    EXPECT_TRUE((c >> 16 & 255) > 140 && (c >> 8 & 255) < 90 && (c & 255) < 90) << std::hex << c;
  }
  click_button(&g_gui, "Create New");
  step(1);
  draw();
  gui_window* b = message_box();
  ASSERT_NE(b, nullptr);
  gui_rect* entry = b->find_rect(kind_edit_field);
  ASSERT_NE(entry, nullptr);
  entry->set_text("test_scenery");
  click_button(b, "Accept");
  step(1);
  answer("OK");  // "Scenery [test_scenery] created"
  // Its box set, away from the island, and applied.
  const char* const captions[] = {"Min East (Left)", "Max East (Right)", "Max North (Top)", "Min North (Bottom)"};
  const char* const bounds[] = {"10", "10.1", "40.1", "40"};
  for (int k = 0; k < 4; ++k) box_field(captions[k])->set_text(bounds[k]);
  click_button(&g_gui, "Apply Changes");
  step(1);
  // The new scenery's tile takes the elevation name of the island's, the last header read.
  const designer_state& d = g_designer_state;
  EXPECT_STREQ(d.scenery_name, "test_scenery");
  EXPECT_TRUE(file_exists(d.tile_path(".hdr"))) << d.tile_path(".hdr") << g_app.log_text;
  EXPECT_TRUE(file_exists(d.tile_path(".bin")));
  EXPECT_EQ(g_scene_proxie.status_text,
            std::string("[") + d.elevation_name + ".bin] and [" + d.elevation_name + ".hdr] saved");
  const scene_proxie& w = g_scene_proxie;
  bool indexed = false;
  for (int i = 0; i < w.scenery_count; ++i)
    indexed = indexed || std::string(w.scenery_names[i]).rfind("test_scenery", 0) == 0;
  EXPECT_TRUE(indexed);
}

// A scenery made with Create New over the island's box (typed in, then applied) comes before the
// island by name; Kestrel Bay, loaded again through Situation -> Load, still loads the island it
// names, whose airstrip stands above the sea, and the scan keeps it there a minute on. Before, the
// first of the two equal boxes won: the island was gone and the vehicles stood in the water.
TEST_F(SceneryDesignProgram, KestrelBayLoadsItsIslandAfterANewSceneryOverItsBox) {
  ASSERT_EQ(g_scene_proxie.scenery_name, "kestrel_island");
  platform::answer_questions(platform::question_answer::ok);
  from_design_menu(7);  // Design -> Scenery
  ASSERT_EQ(g_gui.callback, scenery_design_window_proc);
  const char* const captions[] = {"Min East (Left)", "Max East (Right)", "Max North (Top)", "Min North (Bottom)"};
  std::vector<std::string> island_box;
  for (const char* c : captions) {
    const gui_rect* f = box_field(c);
    ASSERT_TRUE(f && f->text) << c;
    island_box.emplace_back(f->text);
  }
  click_button(&g_gui, "Create New");
  step(1);
  draw();
  gui_window* b = message_box();
  ASSERT_NE(b, nullptr);
  b->find_rect(kind_edit_field)->set_text("keeptest");
  click_button(b, "Accept");
  step(1);
  answer("OK");  // "Scenery [keeptest] created"
  const designer_state& d = g_designer_state;
  ASSERT_STREQ(d.scenery_name, "keeptest");
  EXPECT_FALSE(file_exists(d.tile_path(".hdr"))) << "nothing written before a box is set";
  for (std::size_t k = 0; k < island_box.size(); ++k) {
    gui_rect* f = box_field(captions[k]);
    EXPECT_STREQ(f->text, "") << captions[k];
    f->set_text(island_box[k].c_str());
  }
  click_button(&g_gui, "Apply Changes");
  step(1);
  ASSERT_TRUE(file_exists(d.tile_path(".hdr"))) << g_app.log_text;
  const scene_proxie& w = g_scene_proxie;
  const int made = w.scenery_area_named("keeptest"), island = w.scenery_area_named("kestrel_island");
  ASSERT_TRUE(made > 0 && made < island) << made << " " << island;
  ASSERT_EQ(w.scenery_upper[made - 1] - w.scenery_lower[made - 1],
            w.scenery_upper[island - 1] - w.scenery_lower[island - 1]);

  const gui_rect* back = g_gui.find_rect(kind_big_button);
  ASSERT_NE(back, nullptr);
  click_rect(&g_gui, *back);
  step(2);
  draw();
  choose(0, 1);  // Situation -> Load
  step(1);
  gui_window* load = open_window(load_situation_window_proc);
  ASSERT_NE(load, nullptr);
  draw();
  const gui_window* names = load->find_child(style_list);
  ASSERT_NE(names, nullptr);
  const gui_rect* bay = list_line_with(names, "Kestrel Bay");
  ASSERT_NE(bay, nullptr);
  click_point(names, 0.5f * (bay->x1 + bay->x2), 0.5f * (bay->y1 + bay->y2) + bay->offset_y);
  click_button(load, "Load");
  step(1);
  platform::answer_questions(platform::question_answer::user);
  EXPECT_EQ(w.situation_name, "situations\\Kestrel Bay.txt");
  EXPECT_EQ(w.scenery_name, "kestrel_island") << g_app.log_text;
  float x = 0, z = 0, ground = 0;
  w.geo_to_world(-40.037761f, 35.0661f, x, z);  // the airstrip
  w.terrain_height(x, z, ground);
  EXPECT_GT(ground + w.origin_y, 2) << "the island's ground";
  step(20 * 60);
  EXPECT_EQ(w.scenery_name, "kestrel_island");
}

TEST_F(SceneryDesignProgram, TheFilesTabSavesTheUserObjects) {
  from_design_menu(5);  // Design -> Objects
  gui_window* design = g_gui.find_child_by_callback(object_design_window_proc);
  ASSERT_NE(design, nullptr);
  click_button(design, "Files");
  step(2);
  draw();
  gui_window* files = g_gui.find_child_by_callback(scenery_files_window_proc);
  ASSERT_TRUE(files && files->open) << "the Files tab opens Scenery Files";
  EXPECT_EQ(g_scene_proxie.design_tool, 256);
  const std::string path = "scenery\\" + g_scene_proxie.scenery_name + "\\objects.txt";
  click_button(files, "Save user objects");
  step(1);
  answer("Yes");
  EXPECT_EQ(g_scene_proxie.status_text, "[objects.txt] saved") << g_app.log_text;
  EXPECT_TRUE(file_exists(path));
}

// The line a save writes for an object node, as "%f" formats its numbers.
std::string saved_line(const frame* node) {
  const scene::object_line o = g_scene.object_line_values(node);
  return scene::object_line_text(o.name, {o.east, o.north, o.yp, o.bt, o.sx, o.sy, o.sz});
}

// The objects of an objects.txt text by their name and place ("name\teast\tnorth", six decimals),
// sorted; with `loaded_only`, those of the loaded scenery, without the objects added since.
std::vector<std::string> places(const std::string& text, bool loaded_only) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (loaded_only && line.rfind("// User objects added", 0) == 0) break;
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    std::size_t tab = line.find('\t');
    for (int k = 0; k < 2 && tab != std::string::npos; ++k) tab = line.find('\t', tab + 1);
    out.push_back(line.substr(0, tab));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Two houses added through Object Design and dragged along the ground by the mouse, saved through
// the Files tab with the question confirmed; the program ended and started again on the same
// folder: both houses stand again with the lines they were saved with, and every object saved
// (the island's own and what the objects group held) is an object of the scenery again at the
// same place to the file's six decimals. The situation's animals, the turning beam and the
// floating buoys move by themselves, so only their places are compared.
TEST_F(SceneryDesignProgram, PlacedAndDraggedObjectsStandWhereTheyWerePutAfterARestart) {
  from_design_menu(5);  // Design -> Objects
  gui_window* design = g_gui.find_child_by_callback(object_design_window_proc);
  ASSERT_TRUE(design && design->open);
  draw();
  scene_proxie& w = g_scene_proxie;
  gui_window* models = design->find_child(style_list);
  ASSERT_NE(models, nullptr);
  models->select_list_text("house.x");
  const int children = g_scene.objects->child_count;
  std::vector<std::string> houses;
  for (int dx : {10, -8}) {
    click_button(design, "Add Object");
    step(1);
    ASSERT_EQ(w.selected_count(), 1) << g_app.log_text;
    frame* house = w.selected_objects[0];
    draw();
    const placed put = where_is("house.x", house);
    drag(W / 2, H / 2, dx, 2, 4);
    ASSERT_GT(metres_between(put, where_is("house.x", house)), 5) << "the drag moved the house along the ground";
    houses.push_back(saved_line(house));
  }
  ASSERT_EQ(g_scene.objects->child_count, children + 2);
  ASSERT_NE(houses[0], houses[1]);

  click_button(design, "Files");
  step(2);
  draw();
  gui_window* files = g_gui.find_child_by_callback(scenery_files_window_proc);
  ASSERT_TRUE(files && files->open);
  click_button(files, "Save user objects");
  step(1);
  answer("Yes");
  ASSERT_EQ(g_scene_proxie.status_text, "[objects.txt] saved") << g_app.log_text;
  std::string saved;
  ASSERT_TRUE(platform::read_whole_file("scenery\\" + w.scenery_name + "\\objects.txt", saved));
  for (const std::string& h : houses) EXPECT_NE(saved.find(h), std::string::npos) << "saved where it stood: " << h;

  restart();
  ASSERT_TRUE(g_scene_proxie.scenery_loaded) << g_app.log_text;
  step(3);
  draw();
  std::vector<std::string> standing;
  const scene& s = g_scene;
  for (int i = std::max(s.file_instance_count, 0); i < std::min(s.instance_count, s.instance_capacity); ++i)
    if (const frame* f = s.instance_frames[static_cast<std::size_t>(i)]; f && s.instance_types[static_cast<std::size_t>(i)] >= 0)
      standing.push_back(saved_line(f));
  for (const std::string& h : houses)
    EXPECT_EQ(std::count(standing.begin(), standing.end(), h), 1) << "standing again: " << h;
  const std::vector<std::string> before = places(saved, false);
  EXPECT_GT(before.size(), houses.size());
  EXPECT_EQ(places(s.user_objects_text(), true), before);
}

TEST_F(SceneryDesignProgram, ARuleChangedAndSavedRewritesBothTextureFiles) {
  from_design_menu(1);  // Design -> Terrain
  gui_window* rules = g_gui.find_child_by_callback(texture_design_window_proc);
  ASSERT_TRUE(rules && rules->open);
  terrain& t = g_scene.terrain;
  ASSERT_GT(t.num_textures, 0);
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\";
  for (const char* f : {"scenery.txt", "txt.bmp"}) platform::remove_file(folder + f);
  // The first rule chosen through its list and its probability lowered.
  gui_window* used = nullptr;
  for (int i = 1, lists = 0; i <= rules->child_count; ++i)
    if (gui_window* c = rules->child_at(i); c && c->style == style_list && ++lists == 2) used = c;
  ASSERT_NE(used, nullptr);
  used->select_list_line(0);
  rules->set_current_child(used);
  rules->send(gui_event::child_released);
  for (int i = 1; i < rules->rect_count; ++i)
    if (const gui_rect* r = rules->rect_at(i); r->text && std::string(r->text) == "Probability")
      rules->rect_at(i + 1)->set_text("0.5");
  click_button(rules, "Apply Changes");
  step(1);
  EXPECT_FLOAT_EQ(t.texture_rules[0][4], 0.5f);
  click_button(rules, "Save Changes");
  step(1);
  answer("Yes");
  texture_rewrite::wait();
  step(2);
  EXPECT_EQ(g_scene_proxie.status_text, "[scenery.txt] saved") << g_app.log_text;
  EXPECT_TRUE(file_exists(folder + "scenery.txt"));
  EXPECT_TRUE(file_exists(folder + "txt.bmp"));
}

}  // namespace scenery_design_program

namespace scenery_design_program {

// ---------------------------------------------------------------- the rules drawn

// A colour's share of red, green and blue: the same under brighter or dimmer light.
struct chroma {
  float r = 0, g = 0, b = 0;
};
chroma chroma_of(std::uint32_t argb) {
  const float r = static_cast<float>(argb >> 16 & 255), g = static_cast<float>(argb >> 8 & 255),
              b = static_cast<float>(argb & 255), sum = std::max(r + g + b, 1.0f);
  return {r / sum, g / sum, b / sum};
}
float chroma_distance(const chroma& a, const chroma& b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

// The mean colour of a picture of the scenery.
std::uint32_t mean_colour(const std::string& program_path) {
  std::string bytes;
  if (!platform::read_whole_file(program_path, bytes)) return 0;
  std::vector<std::uint32_t> argb;
  gfx::image_info info;
  std::string error;
  if (!gfx::decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, argb, info, error) ||
      argb.empty())
    return 0;
  double sum[3] = {};
  for (std::uint32_t c : argb)
    for (int k = 0; k < 3; ++k) sum[k] += static_cast<double>(c >> (16 - 8 * k) & 255);
  std::uint32_t out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) out |= static_cast<std::uint32_t>(sum[k] / static_cast<double>(argb.size())) << (16 - 8 * k);
  return out;
}

// The mean of the pixels within two of (x, y): the texture's grain averaged out.
std::uint32_t patch_colour(const std::vector<std::uint32_t>& px, int W, int H, int x, int y) {
  double sum[3] = {};
  int n = 0;
  for (int v = std::max(y - 2, 0); v <= std::min(y + 2, H - 1); ++v)
    for (int u = std::max(x - 2, 0); u <= std::min(x + 2, W - 1); ++u, ++n)
      for (int k = 0; k < 3; ++k) sum[k] += static_cast<double>(px[static_cast<std::size_t>(v * W + u)] >> (16 - 8 * k) & 255);
  std::uint32_t out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) out |= static_cast<std::uint32_t>(sum[k] / std::max(n, 1)) << (16 - 8 * k);
  return out;
}

int texture_index(const terrain& t, const char* name) {
  for (int i = 0; i < t.num_textures; ++i)
    if (std::string(t.texture_names[i]) == name) return i;
  return -1;
}

// The middle of a cell of the terrain on its ground, in the world's axes.
vec3 cell_middle(const terrain& t, int r, int c) {
  const scene_proxie& w = g_scene_proxie;
  vec3 p{(static_cast<float>(c) + 0.5f) * t.cell_size - w.origin_x, 0,
         (static_cast<float>(r) + 0.5f) * t.cell_size - w.origin_z};
  w.terrain_height(p.x, p.z, p.y);
  return p;
}

// Whether the ground between the camera and p stays under the line of sight.
bool in_sight(const vec3& eye, const vec3& p) {
  const float d = length(p - eye);
  for (float s = 10; s < d - 40; s += 10) {
    const vec3 q = eye + (p - eye) * (s / d);
    float ground = 0;
    g_scene_proxie.terrain_height(q.x, q.z, ground);
    if (ground > q.y - 1) return false;
  }
  return true;
}

// The island's flat ground between the old top of the beach (7 m) and 50 m, grass while the
// beach ends at 7 m: the cells whose 5 x 5 neighbourhood is all of it, nearest the camera first.
std::vector<std::pair<int, int>> flat_grass(const terrain& t, int grass) {
  std::vector<std::pair<int, int>> out;
  for (int r = 2; r + 3 < t.rows; ++r)
    for (int c = 2; c + 3 < t.cols; ++c) {
      bool all = true;
      for (int rr = r - 2; rr <= r + 2 && all; ++rr)
        for (int cc = c - 2; cc <= c + 2 && all; ++cc) {
          const std::size_t k = static_cast<std::size_t>(rr) * static_cast<std::size_t>(t.cols) + static_cast<std::size_t>(cc);
          const int h = t.elevations[k];
          all = t.texture_map[k] == grass && h > 7 && h <= 50 && t.elevations[k + 1] == h &&
                t.elevations[k + static_cast<std::size_t>(t.cols)] == h;
        }
      if (all) out.emplace_back(r, c);
    }
  const vec3 eye = g_scene.main_camera.world.position();
  std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
    return length(cell_middle(t, a.first, a.second) - eye) < length(cell_middle(t, b.first, b.second) - eye);
  });
  return out;
}

// Where a world point falls on the screen (pixels, unbounded); false behind the camera.
bool on_screen(const vec3& p, float W, float H, float& x, float& y) {
  camera& c = g_scene.main_camera;
  const vec4 clip = transform(p, c.view_matrix(true) * c.projection);
  if (clip.w <= 1) return false;
  x = (clip.x / clip.w * 0.5f + 0.5f) * W;
  y = (0.5f - clip.y / clip.w * 0.5f) * H;
  return true;
}

// A point of the grid's line `j` along x (axis 0) or z, `at` metres along it.
vec3 grid_point(int axis, int j, float at, float y) {
  const float line = 1000.0f * static_cast<float>(j);
  return axis == 0 ? vec3{line, y, at} : vec3{at, y, line};
}

// Pixels from (x, y) to the nearest drawn line of the grid at world height y (each line a
// straight line on the screen through two of its points ahead of the camera).
float pixels_to_grid(float x, float y, float grid_y, float W, float H) {
  const vec3 eye = g_scene.main_camera.world.position();
  float nearest = 1e9f;
  for (int axis = 0; axis < 2; ++axis)
    for (int j = -40; j <= 40; ++j) {
      const float across = axis == 0 ? eye.z : eye.x;
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (!on_screen(grid_point(axis, j, across - 3000, grid_y), W, H, x1, y1) &&
          !on_screen(grid_point(axis, j, across + 3000, grid_y), W, H, x1, y1))
        continue;
      bool second = false;
      for (float at : {across - 3000.0f, across + 3000.0f, across - 300.0f, across + 300.0f})
        if (!second && on_screen(grid_point(axis, j, at, grid_y), W, H, x2, y2) && std::hypot(x2 - x1, y2 - y1) > 1)
          second = true;
      if (!second) continue;
      const float d = std::fabs((x2 - x1) * (y1 - y) - (x1 - x) * (y2 - y1)) / std::hypot(x2 - x1, y2 - y1);
      nearest = std::min(nearest, d);
    }
  return nearest;
}

// Points of the grid's lines at the altitude, over the ground and in sight, left of the window,
// at least 6 pixels from every line the grid would draw at the other altitude; a point counts
// yellow when a pixel within one of it is.
SceneryDesignProgram::grid_points SceneryDesignProgram::grid_drawn_at(const std::vector<std::uint32_t>& px,
                                                                      float altitude, float other) const {
  const scene_proxie& w = g_scene_proxie;
  const vec3 eye = g_scene.main_camera.world.position();
  const float y = altitude - w.origin_y;
  grid_points n;
  for (int j = -40; j <= 40; ++j)
    for (int along = -40; along <= 40; ++along)
      for (int axis = 0; axis < 2; ++axis) {
        const vec3 p = grid_point(axis, j, 100.0f * static_cast<float>(along), y);
        const float d = length(p - eye);
        int x = 0, v = 0;
        if (d < 200 || d > 2500 || !pixel_of(p, x, v) || x < 3 || x > W / 2 || v < 3 || v > H - 4) continue;
        if (pixels_to_grid(static_cast<float>(x) + 0.5f, static_cast<float>(v) + 0.5f, other - w.origin_y,
                           static_cast<float>(W), static_cast<float>(H)) < 6 ||
            !in_sight(eye, p))
          continue;
        float ground = 0;
        w.terrain_height(p.x, p.z, ground);
        if (ground > p.y - 2) continue;
        ++n.tried;
        bool hit = false;
        for (int dv = -1; dv <= 1; ++dv)
          for (int du = -1; du <= 1; ++du) {
            const std::uint32_t c = px[static_cast<std::size_t>((v + dv) * W + x + du)];
            hit = hit || ((c >> 16 & 255) > 200 && (c >> 8 & 255) > 200 && (c & 255) < 90);
          }
        n.yellow += hit;
      }
  return n;
}

// Design -> Terrain on the island: the beach's top raised to 50 m and applied turns the flat
// grass at 34 m to the beach's colour in the drawn view; a click in Max Altitude shows the
// reference grid at its 50 m, and the slider moved to 10 m draws the lines there instead.
TEST_F(SceneryDesignProgram, ARaisedSandBandIsDrawnOnTheShoreAndTheGridAtTheEditedAltitude) {
  terrain& t = g_scene.terrain;
  const int beach = texture_index(t, "beach.jpg"), grass = texture_index(t, "grass.jpg");
  ASSERT_GE(beach, 0);
  ASSERT_GE(grass, 0);
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\";
  const chroma sand_colour = chroma_of(mean_colour(folder + "beach.jpg"));
  const chroma grass_colour = chroma_of(mean_colour(folder + "grass.jpg"));
  ASSERT_GT(chroma_distance(sand_colour, grass_colour), 0.05f) << "the two pictures tell apart";

  from_design_menu(1);  // Design -> Terrain
  gui_window* rules = g_gui.find_child_by_callback(texture_design_window_proc);
  ASSERT_TRUE(rules && rules->open);
  {
    const plain_view plain;
    // The free camera taken 120 m over the ground 250 m short of the nearest such grass in sight.
    const std::vector<std::pair<int, int>> cells = flat_grass(t, grass);
    ASSERT_FALSE(cells.empty()) << "flat grass between 7 and 50 m";
    vec3 shore{};
    bool seen = false;
    for (std::size_t i = 0; i < std::min<std::size_t>(cells.size(), 40) && !seen; i += 4) {
      const auto [r, c] = cells[i];
      shore = cell_middle(t, r, c);
      const vec3 eye = g_scene.main_camera.world.position();
      const vec3 back = normalize(vec3{eye.x - shore.x, 0, eye.z - shore.z});
      g_scene.main_camera.set_position(shore.x + 250 * back.x, shore.y + 120, shore.z + 250 * back.z);
      step(2);
      shore = cell_middle(t, r, c);  // the origin may have moved with the camera
      seen = in_sight(g_scene.main_camera.world.position(), shore);
    }
    ASSERT_TRUE(seen) << "flat grass in sight";
    look_at(shore);
    draw();
    int x = 0, y = 0;
    ASSERT_TRUE(pixel_of(shore, x, y));
    // Away from the window, which covers the middle of the screen.
    const std::uint32_t before = patch_colour(draw(), W, H, x, y);
    EXPECT_LT(chroma_distance(chroma_of(before), grass_colour), chroma_distance(chroma_of(before), sand_colour))
        << std::hex << before;

    gui_window* used = nullptr;
    for (int i = 1, lists = 0; i <= rules->child_count; ++i)
      if (gui_window* c = rules->child_at(i); c && c->style == style_list && ++lists == 2) used = c;
    ASSERT_NE(used, nullptr);
    used->select_list_text("beach.jpg");
    rules->set_current_child(used);
    rules->send(gui_event::child_released);
    gui_rect* max_altitude = nullptr;
    for (int i = 1; i < rules->rect_count; ++i)
      if (const gui_rect* r = rules->rect_at(i); r->text && std::string(r->text) == "Max Altitude")
        max_altitude = rules->rect_at(i + 1);
    ASSERT_NE(max_altitude, nullptr);
    EXPECT_STREQ(max_altitude->text, "7.0");
    max_altitude->set_text("50");
    click_button(rules, "Apply Changes");
    step(1);
    const std::uint32_t after = patch_colour(draw(), W, H, x, y);
    EXPECT_LT(chroma_distance(chroma_of(after), sand_colour), chroma_distance(chroma_of(after), grass_colour))
        << std::hex << before << " became " << after;

    // A click in Max Altitude shows the grid at its 50 m; the slider 8 steps down takes it to 10 m.
    click_rect(rules, *max_altitude);
    ASSERT_TRUE(g_scene_proxie.grid_visible);
    EXPECT_FLOAT_EQ(g_scene_proxie.grid_height, 50);
    const grid_points shown = grid_drawn_at(draw(), 50, 10);
    ASSERT_GT(shown.tried, 0);
    EXPECT_GT(shown.yellow * 4, shown.tried * 3) << shown.yellow << " of " << shown.tried << " points at 50 m";
    gui_window* slider = rules->find_child(style_slider_v);
    ASSERT_TRUE(slider && slider->open);
    slider->set_slider_value(slider->slider_value() - 8);
    rules->set_current_child(slider);
    rules->send(gui_event::child_dragged);
    EXPECT_STREQ(max_altitude->text, "10.0");
    const std::vector<std::uint32_t> px = draw();
    const grid_points at_10 = grid_drawn_at(px, 10, 50), at_50 = grid_drawn_at(px, 50, 10);
    ASSERT_GT(at_10.tried, 0);
    EXPECT_GT(at_10.yellow * 4, at_10.tried * 3) << at_10.yellow << " of " << at_10.tried << " points at 10 m";
    ASSERT_GT(at_50.tried, 0);
    EXPECT_LT(at_50.yellow * 4, at_50.tried) << at_50.yellow << " of " << at_50.tried << " points left at 50 m";
  }
}

}  // namespace scenery_design_program
