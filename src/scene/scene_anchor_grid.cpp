// The grid of anchor cells that travels with the camera: only the object instances lying in a
// cell exist as frames. A cell the camera left wraps to the far side like a ring buffer and is
// refilled from the instance table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

constexpr float default_anchor_size = 2000;
constexpr std::int32_t progress_interval_ms = 1000;

struct cell {
  frame* nodes[4];  // anchor, transp, road, runway
};

// The k-th live child of each of the four lists makes cell k.
std::vector<cell> collect_cells(frame* const lists[4]) {
  std::vector<frame*> kids[4];
  for (int l = 0; l < 4; ++l)
    for (int i = 0; i < lists[l]->child_count; ++i)
      if (frame* c = lists[l]->children[static_cast<std::size_t>(i)]) kids[l].push_back(c);
  const std::size_t n = std::min({kids[0].size(), kids[1].size(), kids[2].size(), kids[3].size()});
  std::vector<cell> cells(n);
  for (std::size_t k = 0; k < n; ++k)
    for (int l = 0; l < 4; ++l) cells[k].nodes[l] = kids[l][k];
  return cells;
}

// The whole spans that bring `at` into [centre - half, centre + half] (positive: move up).
double spans_to_window(double at, double centre, double half, double span) {
  if (at < centre - half) return std::ceil((centre - half - at) / span);
  if (at > centre + half) return -std::ceil((at - (centre + half)) / span);
  return 0;
}

bool loading_shown() { return g_draw_2d.loading_active || g_draw_2d.loading_gdi_active; }

}  // namespace

std::vector<std::vector<int>> scene::instances_in_cells(const std::vector<cell_box>& boxes, float size) const {
  std::vector<std::vector<int>> out(boxes.size());
  if (boxes.empty()) return out;
  const float half = 0.5f * size;
  const auto inside = [half](const instance_record& r, const cell_box& b) {
    return b.x - half < r.east && r.east < b.x + half && b.z - half < r.north && r.north < b.z + half;
  };
  // The cells normally lie on one lattice of pitch `size`: an instance's cell is then found by
  // its lattice key. Cells off the lattice (a size changed without a rebuild) are tried one by one.
  const double x0 = boxes[0].x, z0 = boxes[0].z;
  const auto key_of = [size](double d) { return static_cast<long long>(std::llround(d / size)); };
  std::unordered_map<long long, std::size_t> lattice;
  std::vector<std::size_t> loose;
  float lo_x = boxes[0].x, hi_x = lo_x, lo_z = boxes[0].z, hi_z = lo_z;
  const auto pack = [](long long kx, long long kz) { return kx * 4194304LL + kz; };
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    lo_x = std::min(lo_x, boxes[b].x);
    hi_x = std::max(hi_x, boxes[b].x);
    lo_z = std::min(lo_z, boxes[b].z);
    hi_z = std::max(hi_z, boxes[b].z);
    const double dx = boxes[b].x - x0, dz = boxes[b].z - z0;
    const long long kx = key_of(dx), kz = key_of(dz);
    const bool on = std::fabs(dx - static_cast<double>(kx) * size) < 1e-3 * size &&
                    std::fabs(dz - static_cast<double>(kz) * size) < 1e-3 * size && std::llabs(kx) < 1048576 &&
                    std::llabs(kz) < 1048576;
    if (!on || !lattice.emplace(pack(kx, kz), b).second) loose.push_back(b);
  }
  lo_x -= half;
  hi_x += half;
  lo_z -= half;
  hi_z += half;
  const int count = std::clamp(instance_count, 0, instance_capacity);
  for (int m = 0; m < count; ++m) {
    const instance_record& r = instances[static_cast<std::size_t>(m)];
    if (!(lo_x < r.east && r.east < hi_x && lo_z < r.north && r.north < hi_z)) continue;
    // A deleted instance makes nothing, and its index names no type to report.
    const int type = instance_types[static_cast<std::size_t>(m)];
    if (type < 0 || type >= model_capacity) continue;
    const long long kx = key_of(r.east - x0), kz = key_of(r.north - z0);
    // Rounding can put a point near a border one key off, and cells kept from another size can
    // overlap: every cell that holds the point gets it, as a scan of each cell would give it.
    for (long long ax = kx - 1; ax <= kx + 1; ++ax)
      for (long long az = kz - 1; az <= kz + 1; ++az) {
        const auto it = lattice.find(pack(ax, az));
        if (it != lattice.end() && inside(r, boxes[it->second])) out[it->second].push_back(m);
      }
    for (const std::size_t b : loose)
      if (inside(r, boxes[b])) out[b].push_back(m);
  }
  return out;
}

float scene::anchor_size() const {
  return std::isfinite(size_anchor) && size_anchor > 0 ? size_anchor : default_anchor_size;
}

int scene::anchor_count() const { return std::min(num_anchors, max_anchors_per_side); }

void scene::update_object_instances(bool rebuild) {
  scene_proxie& w = g_scene_proxie;
  w.clear_design_lists();
  frame* const lists[4] = {anchors, transps, roads, runways};
  if (!anchors || !transps || !roads || !runways) return;
  static constexpr const char* cell_names[4] = {"anchor", "transp", "road", "runway"};

  const float size = anchor_size();
  const int n = anchor_count();
  if (num_anchors > max_anchors_per_side && rebuild)
    g_app.log_message("Objects: [num_anchors] %d is more than %d; %d cells a side are used", num_anchors,
                      max_anchors_per_side, max_anchors_per_side);
  if (rebuild) {
    for (frame* l : lists) l->release_children();
    instance_frames.fill(nullptr);
    const float h = 0.5f * static_cast<float>(n) * size;
    // Each list gets its cells in one step: attaching them one by one would refresh every
    // earlier sibling each time.
    std::vector<frame*> made[4];
    for (auto& m : made) m.reserve(n > 0 ? static_cast<std::size_t>(n) * static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int l = 0; l < 4; ++l) {
          frame* f = nullptr;
          if (!create_frame(nullptr, f, cell_names[l])) continue;
          f->radius = size;
          f->set_position(static_cast<float>(j) * size - h, -w.origin_y, static_cast<float>(i) * size - h);
          made[l].push_back(f);
        }
    for (int l = 0; l < 4; ++l) lists[l]->attach_new(made[l]);
  }
  // Without cells there is no window to keep (and a span of 0 could never bring a cell into it).
  if (n <= 0) return;

  const std::vector<cell> cells = collect_cells(lists);
  const double half = 0.5 * n * static_cast<double>(size);
  const double span = n * static_cast<double>(size);
  const double cam_x = main_camera.get_x(), cam_z = main_camera.get_z();
  const bool camera_known = std::isfinite(cam_x) && std::isfinite(cam_z);
  std::vector<char> dirty(cells.size(), rebuild ? 1 : 0);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (!camera_known) break;
    frame* anchor = cells[k].nodes[0];
    const double dx = span * spans_to_window(anchor->get_local_x(), cam_x, half, span);
    const double dz = span * spans_to_window(anchor->get_local_z(), cam_z, half, span);
    if (dx == 0 && dz == 0) continue;
    for (frame* f : cells[k].nodes) f->move_by(static_cast<float>(dx), 0, static_cast<float>(dz));
    dirty[k] = 1;
  }

  // The placement entries of the nodes about to go, for all re-placed cells in one pass: a
  // cell's own creations never sit under another cell's frames.
  if (!rebuild) {
    std::vector<const frame*> gone;
    for (std::size_t k = 0; k < cells.size(); ++k)
      if (dirty[k]) gone.insert(gone.end(), std::begin(cells[k].nodes), std::end(cells[k].nodes));
    std::sort(gone.begin(), gone.end());
    if (!gone.empty())
      for (frame*& placed : instance_frames)
        if (placed && std::binary_search(gone.begin(), gone.end(), placed->parent)) placed = nullptr;
  }

  // The instances of every re-placed cell, found in one pass over the table (a pass per cell
  // costs more than a frame once the table holds a million instances); each cell's list keeps
  // the table's order, so the cells are filled exactly as by a scan per cell.
  std::vector<cell_box> boxes;
  for (std::size_t k = 0; k < cells.size(); ++k)
    if (dirty[k])
      boxes.push_back({k, cells[k].nodes[0]->get_x() + w.origin_x, cells[k].nodes[0]->get_z() + w.origin_z});
  const std::vector<std::vector<int>> members = instances_in_cells(boxes, size);

  const bool shown_before = loading_shown();
  std::int32_t last_message = w.clock_source ? w.clock_source() : 0;
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    frame* const* c = cells[boxes[b].cell].nodes;
    for (int l = 0; l < 4; ++l) {
      c[l]->release_children();
      c[l]->update_world();
      c[l]->radius = size;
    }
    const float cx = boxes[b].x, cz = boxes[b].z;
    for (const int m : members[b]) {
      const instance_record& r = instances[static_cast<std::size_t>(m)];
      const int type = instance_types[static_cast<std::size_t>(m)];
      if (w.clock_source) {
        const std::int32_t now = w.clock_source();
        if (now - last_message > progress_interval_ms) {
          if (!loading_shown()) g_draw_2d.begin_loading_screen();
          w.loading_message("Loading %s", model_names[static_cast<std::size_t>(type)].c_str());
          last_message = now;
        }
      }
      create_object_instance(c[0], c[1], c[2], c[3], type, r.east - cx, r.north - cz, m);
    }
  }
  if (loading_shown() && !shown_before) g_draw_2d.end_loading_screen();
}
