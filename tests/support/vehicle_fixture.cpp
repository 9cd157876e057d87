/*
 * Stands in for the effect side of a vehicle so that its files can be read in a test and the
 * requests they cause inspected. SetUp swaps recorders into the global factories, then makes a
 * record named "tug" and its folder. Tests either write single files and call the record's
 * readers, or hand a whole folder to read_vehicle_folder, which copies it, reads vehicle.cfg and
 * goes on to read_models_and_files. Factory calls made on the way end up in the fixture's lists.
 */
#include "support/vehicle_fixture.h"

#include <cstdio>
#include <filesystem>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/files.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support/vehicle_frames.h"

void vehicle_files_test::SetUp() {
  model_test::SetUp();
  saved_factories_ = g_vehicle_effects;
  g_element_flame_settings = {};
  // A reference to the global itself: entries not assigned below stay the program's own.
  vehicle_effect_factories& f = g_vehicle_effects;
  auto plain = [](frame& parent, const char* name) {
    frame* node = nullptr;
    create_frame(&parent, node, name);
    return node;
  };
  // `plain` is captured by copy because it is a local of SetUp, while the factories are called
  // long after SetUp has returned.
  f.make_flame = [this, plain](frame& parent, const flame_request& r) {
    flames_made.push_back(r);
    return plain(parent, "flame");
  };
  f.make_smoke = [this, plain](frame& parent, const smoke_request& r) {
    smokes_made.push_back(r);
    return plain(parent, "smoke");
  };
  f.make_trail = [this, plain](frame& parent, const trail_request& r) {
    trails_made.push_back(r);
    frame* node = plain(parent, "trail");
    trail_diameters[node] = r.diameter;
    return node;
  };
  // Answers from the map filled by make_trail; a frame not made there gives -1.
  f.trail_diameter = [this](const frame& t) { return trail_diameters.count(&t) ? trail_diameters[&t] : -1.0f; };
  // The name is recorded before the failure check, so weapons_asked also lists the stations that
  // did not load. The fixture keeps no pointer to the station it returns.
  f.make_weapon = [this](frame&, const weapon_request& r) -> weapon_station* {
    weapons_asked.push_back(r.name);
    if (failing_weapons.count(r.name)) return nullptr;
    auto* w = new recorded_weapon;
    w->name = r.name;
    w->position = r.position;
    w->scale = r.scale;
    return w;
  };
  fresh_vehicle();
  tree().folder("vehicles/tug");
}

void vehicle_files_test::TearDown() {
  // The record goes first, while the recorders and the base fixture its unload may need are still
  // there.
  v.reset();
  g_vehicle_effects = saved_factories_;
  g_element_flame_settings = {};
  model_test::TearDown();
}

// Replaces and destroys the previous record, so references into it end here. The lists of requests
// are not cleared and go on growing across records.
void vehicle_files_test::fresh_vehicle() {
  v = std::make_unique<vehicle>();
  std::snprintf(v->name, sizeof v->name, "%s", "tug");
  give_frames(*v);
}

void vehicle_files_test::file(const std::string& name, const std::string& text) const {
  tree().file("vehicles/tug/" + name, text);
}

std::string vehicle_files_test::folder_text(const std::string& name) const {
  return tree().read("vehicles/tug/" + name);
}

bool vehicle_files_test::folder_has(const std::string& name) const { return tree().exists("vehicles/tug/" + name); }

std::string vehicle_files_test::box_model(const vec3& low, const vec3& high) {
  std::vector<vec3> corners;
  // The bits of i choose the corner: bit 0 takes high x, bit 1 high y, bit 2 high z. Corner 5
  // (binary 101) is (high.x, low.y, high.z).
  for (int i = 0; i < 8; ++i)
    corners.push_back({i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z});
  // The triangles cover the two z faces and the low y face; together they use all eight corners,
  // so the extents are those of the full box.
  return x_file(x_mesh(corners, {{0, 1, 2}, {1, 3, 2}, {4, 6, 5}, {5, 6, 7}, {0, 4, 1}, {1, 4, 5}}));
}

void vehicle_files_test::copy_vehicle_folder(const std::string& folder, const std::string& name) const {
  namespace fs = std::filesystem;
  const fs::path target = fs::path(tree().root()) / "vehicles" / name;
  // Only the parent is made here; the recursive copy creates the last folder itself.
  fs::create_directories(target.parent_path());
  fs::copy(folder, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The copy went past the platform layer, so its listings are dropped for later lookups to see
  // the new files.
  platform::forget_listings();
}

// On false the record stays in `v`, named but without its models and files.
bool vehicle_files_test::read_vehicle_folder(const std::string& folder, const std::string& name) {
  copy_vehicle_folder(folder, name);
  fresh_vehicle();
  vehicle& r = *v;
  // Must come before the reads: the model paths are built from this name, and fresh_vehicle left
  // "tug" in it.
  std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
  if (!r.read_vehicle_cfg()) return false;
  read_models_and_files(r);
  return true;
}

void vehicle_files_test::read_models_and_files(vehicle& r) {
  const std::string name = r.name;
  r.read_smokes_cfg();
  r.read_flames_cfg();
  r.read_components_cfg();
  // Tested only after read_components_cfg, which decides whether a single main model is needed.
  if (r.component_count == 0) {
    // The main model in place of the plain model frame.
    delete_frame(r.model);
    for (const char* file : {"vehicle.x", "plane.x", "boat.x", "body.x"}) {
      std::string path = "vehicles\\" + name + "\\" + file;
      // The first file found wins: with only boat.x in the folder, vehicle.x and plane.x are
      // skipped and boat.x is loaded. body.x is never skipped, so a hierarchy always takes the
      // place of the deleted model frame.
      if (!g_file_util.file_exists(path, ".xx") && std::string(file) != "body.x") continue;
      hierarchy* h = nullptr;
      create_hierarchy(r.body_frame, h);
      r.model = h;
      h->load(path);
      break;
    }
  }
  // Computed once the model hangs under body_frame, so that they take it in.
  r.body_frame->compute_radius();
  r.body_frame->compute_box();
  r.read_box_cfg();
  if (r.type == vehicle_type::land) r.read_steering_wheels();
  if (r.type == vehicle_type::boat || r.type == vehicle_type::sub) r.read_parts_cfg();
  r.read_effects_cfg();
  r.read_lights_cfg();
  r.read_stores_cfg();
  r.read_views_cfg();
  r.read_trails_cfg();
  r.read_cables_cfg();
}
