// What the three scenery map windows share (the selection map of the situation windows, the
// design map of the Scenery Design window and the in-simulation map of Design -> Titles): the
// view between degrees and the map pad, the zoom held to 1 .. 1,000,000, the pick of the scenery
// under a point, a scenery folder's four lists, and the map's layers in their order.
//
// The map pad is a position pad; its pad point (the cross-hair) is measured from the pad's
// lower-left corner. With pad width W and height H: x scale = aspect x zoom x W / 360, y scale =
// zoom x H / 360 (overlay units per degree).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "navigation/chart_view.h"
#include "platform/gfx/device.h"

class draw_2d;
class gui_rect;
class scene_proxie;
class situation;
struct color_vertex;

namespace scenery_map {
constexpr int list_capacity = 1024, beacon_capacity = 8192;
constexpr float min_zoom = 1, max_zoom = 1000000;
constexpr float km_per_degree = 111.12f;  // 111120 m a degree

// One zoom step in (x 1.25) or out (x 0.75), held to 1 .. 1,000,000; a zoom that is not a
// number starts again at 1.
float zoomed_in(float zoom);
float zoomed_out(float zoom);
// The scale bar's length in km: the first of 2000, 1000, ... 0.2 whose bar is shorter than 0.4
// units at `units_per_km`, else 0.1.
float scale_bar_km(float units_per_km);
// "%d km", or "%3.1f km" below 1 km.
void scale_bar_label(char* out, std::size_t size, float km);
// The 1-based index of the scenery whose bounds strictly contain the point with the smallest
// width below 360; the shown one weighs 0 unless `double_click`; equal widths keep the earlier
// one; 0 when none contains it.
int pick_scenery(const scene_proxie& w, float east, float north, int shown, bool double_click);
// The index's folder name of a 1-based scenery; empty outside the table.
std::string scenery_folder(const scene_proxie& w, int index);
}  // namespace scenery_map

// The map's view: chart_view's transforms with the scenery maps' own scales.
class scenery_map_view : public chart_view {
 public:
  // The pad's place from its rect; the scales from `zoom_value`.
  void place(const gui_rect& pad, float aspect_ratio, float zoom_value);
  void rescale(float zoom_value);
  // The pad point of the pad rect, and the degrees under it.
  static window_point pad_point(const gui_rect& pad);
  static void set_pad_point(gui_rect& pad, window_point p);
  geo_point under(const gui_rect& pad) const;
  // The wheel: the point under the cross-hair to the centre, one zoom step, the scales at once
  // and the cross-hair to the pad's centre. Returns the new zoom.
  float wheel(gui_rect& pad, bool in, float zoom_value);
  // Whether a point lies within `t` degrees of the centre in both directions.
  bool near_centre(float east, float north, float t) const;

  float aspect = 1;
};

// A scenery folder's lists as the maps hold them, each a fixed table filled in place.
struct scenery_map_lists {
  int title_count = 0, location_count = 0, runway_count = 0, beacon_count = 0;
  std::array<chart_title_text, scenery_map::list_capacity> title_names{};
  std::array<geo_point, scenery_map::list_capacity> title_positions{};
  std::array<chart_location, scenery_map::list_capacity> locations{};
  std::array<chart_runway, scenery_map::list_capacity> runways{};
  std::array<chart_beacon, scenery_map::beacon_capacity> beacons{};
  // Whether titles.txt and locations.txt were read whole: only then may Save All replace them.
  bool titles_whole = true, locations_whole = true;
  gfx::texture_ptr map_image;
  int loaded = 0;  // 1-based scenery whose files these are; 0 none

  // The folder's "map.jpg" and four lists (each emptied first).
  void load(const scene_proxie& w, int index);
  // No image, empty lists.
  void empty();
  // Appends at a point (value 0 for a location); false when the list is full, the point is not a
  // place on the globe, or it is exactly (0, 0), which would end the list when it is read back.
  bool add_title(geo_point p, std::string_view name);
  bool add_location(geo_point p);
  void remove_title(int index);     // 1-based; nothing outside the list
  void remove_location(int index);
  // The files' texts as Save All writes them: one line each, ended by a line feed.
  std::string titles_text() const;
  std::string locations_text() const;
};

// The 1-based first entry within (te, tn) degrees of a point; 0 when none is.
int location_near(const scenery_map_lists& l, geo_point p, float te, float tn);
int title_near(const scenery_map_lists& l, geo_point p, float te, float tn);

// ---- the layers, in overlay units, each drawing only what lies near enough to the view
namespace scenery_map {
// The world map texture over the globe, in the window tint.
void draw_world_map(draw_2d& d, const scenery_map_view& v, const scene_proxie& w);
// Every scenery's outline and name, larger ones first; the shown one with its map image through
// the chart shader and a yellow outline, the others filled half-white.
void draw_scenery_outlines(draw_2d& d, const scenery_map_view& v, const scene_proxie& w, int shown,
                           const gfx::texture_ptr& image);
// Runways, locations, titles and beacons. `title_boxes`: the titles get boxes as the locations do
// and the selected title is drawn yellow on a red box.
void draw_lists(draw_2d& d, const scenery_map_view& v, const scenery_map_lists& l, int selected_location,
                int selected_title, bool title_boxes);
// The cross-hair's latitude at the left edge and longitude at the bottom edge.
void draw_readouts(draw_2d& d, const scenery_map_view& v, window_point pad_point);
void draw_scale_bar(draw_2d& d, const scenery_map_view& v);
// The wind rose at the lower left: the situation's wind when set, else the world's.
void draw_wind(draw_2d& d, const scenery_map_view& v, const situation& s, const scene_proxie& w);
// "Selected Scenery - name" across the top when a scenery is shown.
void draw_caption(draw_2d& d, const scenery_map_view& v, const scene_proxie& w, int shown);
// The camera marker: a disc with a chevron along `heading`.
void draw_camera(draw_2d& d, const scenery_map_view& v, float east, float north, float heading);
// The situation's routes (all, or the selected vehicle's) and every vehicle's wedge and label.
// `lines` holds the route vertices (1024 of them).
void draw_vehicles_and_routes(draw_2d& d, const scenery_map_view& v, const situation& s, color_vertex* lines,
                              int line_capacity);
}  // namespace scenery_map
