// The generated vehicle, pilot and animal models read back with the program's own model nodes:
// every .x file parses into a hierarchy, each vehicle model carries the part frames the part
// slot table finds (and no others), boxes fit their vehicle, skinned models hold their named
// animation sets and key-framed ones their animation, and the poses turn the way they are named.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "content/content_files.h"
#include "platform/files.h"
#include "platform/gfx/frame_hierarchy.h"
#include "platform/gfx/xfile.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "support/animated_model_fixture.h"
#include "vehicle/draw/part_slots.h"

using namespace content_test;

namespace {

// Loads models from the runtime folder, as the program finds them from its working folder.
class ContentVehicleModels : public animated_model_test {
 protected:
  void SetUp() override {
    animated_model_test::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(QUELMAR_RUNTIME_DIR);
    platform::forget_listings();
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    platform::forget_listings();
    animated_model_test::TearDown();
  }

 private:
  std::filesystem::path previous_;
};

std::string program_path(const std::string& relative) {
  std::string p = relative;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

vec3 middle(const frame& f) { return (f.box_min + f.box_max) * 0.5f; }

}  // namespace

TEST_F(ContentVehicleModels, EveryModelFileParsesIntoAHierarchy) {
  struct any_allocator : gfx::hierarchy_allocator {
    gfx::result create_frame(const std::string&, gfx::hierarchy_frame*& out) override {
      out = new gfx::hierarchy_frame;
      return gfx::ok;
    }
    gfx::result create_mesh_container(gfx::mesh_container_source&& source, gfx::hierarchy_mesh*& out) override {
      meshes += 1;
      faces += source.mesh.face_count();
      if (source.skin) skinned += 1;
      out = new gfx::hierarchy_mesh;
      return gfx::ok;
    }
    void destroy_frame(gfx::hierarchy_frame* f) override { delete f; }
    void destroy_mesh_container(gfx::hierarchy_mesh* c) override { delete c; }
    int meshes = 0, skinned = 0;
    std::size_t faces = 0;
  };
  int files = 0;
  for (const char* folder : {"vehicles", "pilots", "animals"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(runtime_path(folder))) {
      if (e.path().extension() != ".x") continue;
      SCOPED_TRACE(e.path().string());
      gfx::x_document doc;
      std::string error;
      ASSERT_TRUE(gfx::read_x_file(e.path().string(), doc, error)) << error;
      EXPECT_TRUE(doc.unresolved_references().empty());
      any_allocator alloc;
      gfx::hierarchy_frame* root = nullptr;
      std::unique_ptr<gfx::animation_controller> controller;
      ASSERT_EQ(gfx::load_frame_hierarchy(doc, alloc, root, controller, error), gfx::ok) << error;
      EXPECT_GT(alloc.meshes, 0);
      EXPECT_GT(alloc.faces, 0u);
      // Skinned models are whole skins: a file either binds its figure to bones or it has none.
      if (controller && alloc.skinned > 0) {
        EXPECT_GT(controller->set_count(), 0u);
      }
      gfx::destroy_frame_hierarchy(root, alloc);
      ++files;
    }
  EXPECT_GE(files, 30);
}

TEST_F(ContentVehicleModels, PartFramesAreTheOnesTheSlotTableFinds) {
  // The part names each model carries; every slot looks its name up as the vehicle does, and a
  // model must answer exactly these (no frame name may catch a slot by accident).
  struct row {
    const char* folder;
    std::set<std::string> parts;
    const char* aft;   // a part behind the middle of the box: the nose points along +z
    const char* high;  // a part above the middle of the box: y is up
  };
  const row rows[] = {
      {"launch", {"stwheel", "thrott"}, nullptr, nullptr},
      {"sloop",
       {"sailb", "sailbl", "sailbr", "sailbf", "sails", "sailsl", "sailsr", "sailsf", "spin", "rudderl", "stwheel",
        "spropl"},
       "rudderl", nullptr},
      {"submarine", {"rudderl", "elevatorl", "elevatorr", "elevatorm", "spropl"}, "rudderl", "elevatorm"},
      {"car", {"doorl", "lightsl"}, nullptr, "doorl"},
      {"trainer",
       {"elevatorl", "elevatorr", "rudderl", "aileronl", "aileronr", "flapl", "flapr", "stickl", "thrott", "flapsh",
        "gearh", "pedall", "pedalr", "spropl", "fpropl", "doorl", "lightsl"},
       "rudderl", nullptr},
      {"helicopter",
       {"srotor", "frotor", "strotor", "ftrotor", "stickl", "collect", "pedall", "pedalr", "lightsl"}, "strotor",
       "srotor"},
      {"autogyro",
       {"srotor", "frotor", "spropl", "fpropl", "rudderl", "stickl", "thrott", "pedall", "pedalr"},
       "rudderl", "srotor"},
      {"balloon", {"flamel", "burnerh", "canopyh"}, nullptr, nullptr},
      {"hang_glider", {}, nullptr, nullptr},
      {"para_glider", {}, nullptr, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    hierarchy model;
    ASSERT_TRUE(model.load(program_path(std::string("vehicles/") + r.folder + "/vehicle.x"))) << g_app.log_text;
    model.update_world();
    std::set<std::string> found;
    for (const part_slot::slot_name& s : part_slot::names)
      if (mesh* m = model.find_mesh(s.text, s.excluded)) {
        found.insert(s.text);
        EXPECT_GT(m->material_count, 0u) << s.text << " has no mesh of its own";
      }
    EXPECT_EQ(found, r.parts);
    const vec3 mid = middle(model);
    if (r.aft) {
      EXPECT_LT(model.find_mesh(r.aft)->get_z(), mid.z) << r.aft;
    }
    if (r.high) {
      EXPECT_GT(model.find_mesh(r.high)->get_y(), mid.y) << r.high;
    }
  }
  EXPECT_EQ(g_app.log_text.find("Failed"), std::string::npos) << g_app.log_text;
}

TEST_F(ContentVehicleModels, BoxesFitTheirVehicles) {
  // Extents of each model's box (x across, y up, z along) in metres, as the program computes it.
  struct row {
    const char* folder;
    vec3 lo, hi;
  };
  const row rows[] = {
      {"launch", {2, 1.5, 6}, {3, 3.5, 8}},       {"sloop", {2.5, 12, 8.5}, {3.5, 16, 10}},
      {"submarine", {2.4, 3, 15}, {4, 6, 17}},    {"car", {1.6, 1, 4}, {2, 1.6, 4.5}},
      {"trainer", {9, 2, 8}, {11, 4, 9.5}},       {"helicopter", {9, 3, 10}, {11, 6, 13}},
      {"autogyro", {8, 2.5, 8}, {9, 5, 9}},       {"balloon", {14, 18, 14}, {18, 25, 18}},
      {"hang_glider", {9, 2, 4}, {11, 3.5, 5}},   {"para_glider", {0.3, 0.5, 0.5}, {1, 1.5, 1.5}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    hierarchy model;
    ASSERT_TRUE(model.load(program_path(std::string("vehicles/") + r.folder + "/vehicle.x")));
    const vec3 size = model.box_max - model.box_min;
    EXPECT_GE(size.x, r.lo.x);
    EXPECT_LE(size.x, r.hi.x);
    EXPECT_GE(size.y, r.lo.y);
    EXPECT_LE(size.y, r.hi.y);
    EXPECT_GE(size.z, r.lo.z);
    EXPECT_LE(size.z, r.hi.z);
    if (std::string(r.folder) == "sloop") {
      // A monohull: the catamaran test (beam / length above 0.4, with sails) must not fire.
      EXPECT_LE(size.x / size.z, 0.4f);
    }
  }
}

TEST_F(ContentVehicleModels, SkinnedModelsHoldTheirNamedSets) {
  struct row {
    const char* file;
    std::vector<const char*> sets;
  };
  const std::vector<const char*> pilot_sets = {"stop", "run", "prone", "pull", "left", "stand", "push", "right"};
  const row rows[] = {
      {"pilots/aviator/pilot.x", pilot_sets},
      {"pilots/glider_pilot/pilot.x", pilot_sets},
      {"pilots/para_pilot/pilot.x", pilot_sets},
      {"pilots/eject_pilot/pilot.x", {"stand", "left", "stop"}},
      {"vehicles/para_glider/wing.x", {"pull", "left", "close"}},
      {"animals/gull/animal_s.x", {"walk", "pause", "loiter"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    CSkinnedMesh model;
    ASSERT_EQ(model.load(program_path(r.file)), gfx::ok) << g_app.log_text;
    ASSERT_NE(model.anim_controller, nullptr);
    for (const char* name : r.sets) {
      int index = model.anim_controller->find_set(name);
      ASSERT_GE(index, 0) << name;
      EXPECT_GT(model.get_animation_length(index), 0.0f) << name;
    }
    // The figure is one skin whose every bone found its frame.
    int skins = 0;
    std::vector<gfx::hierarchy_frame*> stack = {model.frame_root};
    while (!stack.empty()) {
      gfx::hierarchy_frame* f = stack.back();
      stack.pop_back();
      if (!f) continue;
      for (gfx::hierarchy_mesh* m = f->meshes; m; m = m->next) {
        auto* c = static_cast<skin_mesh_container*>(m);
        if (!c->skin) continue;
        ++skins;
        for (const mat4* p : c->bone_matrix_pointers) {
          EXPECT_NE(p, nullptr);
        }
        EXPECT_EQ(c->bone_matrix_pointers.size(), c->skin->bones.size());
      }
      stack.push_back(f->sibling);
      stack.push_back(f->first_child);
    }
    EXPECT_EQ(skins, 1);
  }
}

TEST_F(ContentVehicleModels, KeyFramedModelsHoldTheirAnimation) {
  // End times as the vehicle drives them: the gear runs down (0) to up (10) and the parachute
  // from packed (0) to open; the crew ranges of pilot%d.cfg lie within their figures' timelines.
  struct row {
    const char* file;
    float length;
  };
  const row rows[] = {
      {"vehicles/trainer/gear.x", 10},  {"common/chute.x", 20},      {"vehicles/sloop/helmsman.x", 90},
      {"vehicles/sloop/trimmer.x", 104}, {"animals/goat/animal_a.x", 24},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    SHierarchy model;
    ASSERT_EQ(model.load(program_path(r.file)), gfx::ok) << g_app.log_text;
    EXPECT_FLOAT_EQ(model.anim_length, r.length);
    ASSERT_NE(model.current_link, nullptr);
    EXPECT_NE(model.current_link->animated_nodes, nullptr);
  }
}

TEST_F(ContentVehicleModels, PosesTurnTheWayTheyAreNamed) {
  // The gear folds its left leg inwards (towards +x) and its nose leg aft as time runs to 10.
  SHierarchy gear;
  ASSERT_EQ(gear.load(program_path("vehicles/trainer/gear.x")), gfx::ok);
  gear.set_time(9.99f);
  auto folded = [&](const char* leg) {
    const sframe_node* n = gear.current_link->find(leg);
    return n ? vec3{-n->matrix.m[1][0], -n->matrix.m[1][1], -n->matrix.m[1][2]} : vec3{0, 0, 0};  // its "down"
  };
  EXPECT_GT(folded("leg_left").x, 0.95f);
  EXPECT_LT(folded("leg_right").x, -0.95f);
  EXPECT_LT(folded("leg_nose").z, -0.95f);
  // The seated pilot leans right at the start of "left" and left at its end; pulls the stick back
  // ("pull") and pushes the throttle forward ("push").
  CSkinnedMesh pilot;
  ASSERT_EQ(pilot.load(program_path("pilots/aviator/pilot.x")), gfx::ok);
  auto at = [&](const char* set, float share, const char* bone) {
    int index = pilot.anim_controller->find_set(set);
    pilot.select_animation_set(index);
    pilot.set_time(share * pilot.get_animation_length(index));
    return static_cast<skin_frame*>(gfx::find_frame(pilot.frame_root, bone))->combined_matrix.position();
  };
  EXPECT_GT(at("left", 0.01f, "head").x, 0.02f);
  EXPECT_LT(at("left", 0.99f, "head").x, -0.02f);
  EXPECT_LT(at("pull", 0.99f, "forearm_r").z, at("pull", 0.01f, "forearm_r").z - 0.05f);
  EXPECT_GT(at("push", 0.99f, "forearm_l").z, at("push", 0.01f, "forearm_l").z + 0.05f);
  // Seated: the knees come forward of the hips.
  EXPECT_GT(at("stop", 0.5f, "shin_l").z, 0.3f);
}

// The guns' recoiling barrels through the skinned-mesh node the weapon drives by ticks: at rest
// at the idle tick 0.1, run back within the first ticks, out at rest again at the end of the one
// run a shot plays (the set's length in ticks, at the weapon's default 120 ticks a second).
TEST_F(ContentVehicleModels, GunBarrelsRecoilThroughTheSkinnedMeshNode) {
  const struct {
    const char* gun;
    float recoil;  // m
  } guns[] = {{"deck_gun", 0.1f}, {"turret_gun", 0.3f}, {"coastal_gun", 0.3f}};
  for (const auto& [gun, recoil] : guns) {
    SCOPED_TRACE(gun);
    CSkinnedMesh barrel;
    ASSERT_EQ(barrel.load(program_path(std::string("weapons/") + gun + "/barrel_a.x")), gfx::ok) << g_app.log_text;
    ASSERT_NE(barrel.anim_controller, nullptr);
    EXPECT_FLOAT_EQ(barrel.ticks_per_second, 120);
    EXPECT_FLOAT_EQ(barrel.anim_length_ticks, 60);
    auto recoil_z = [&](float ticks) {
      barrel.set_frame(ticks);
      return static_cast<skin_frame*>(gfx::find_frame(barrel.frame_root, "recoil"))->combined_matrix.position().z;
    };
    EXPECT_NEAR(recoil_z(0.1f), 0, 1e-3f);
    EXPECT_NEAR(recoil_z(6), -recoil, 0.01f);
    EXPECT_NEAR(recoil_z(59.9f), 0, 0.01f);
  }
}
