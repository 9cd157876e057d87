// Whole vehicle folders read in the order a vehicle loads: the small hand-written folders of the
// fixtures, and every folder the build lays out under the runtime "vehicles" folder, each without
// a log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/hierarchy.h"
#include "support/vehicle_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> folders_in(const fs::path& parent) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent, ec))
    if (e.is_directory()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

class VehicleFolders : public vehicle_files_test {
 protected:
  void read_fixture(const std::string& name) {
    g_app.log_text.clear();
    ASSERT_TRUE(read_vehicle_folder(std::string(QUELMAR_FIXTURES) + "/vehicles/" + name, name));
    EXPECT_EQ(g_app.log_text, "");
  }
};

TEST_F(VehicleFolders, TheSkiffReadsItsPartsLightsSmokeStationAndPoints) {
  read_fixture("skiff");
  EXPECT_EQ(v->type, vehicle_type::boat);
  EXPECT_FLOAT_EQ(v->mass, 900);
  EXPECT_NE(v->part_frames[25], nullptr);  // the propeller on the middle line
  EXPECT_NE(v->part_frames[4], nullptr);   // the rudder
  EXPECT_NE(v->part_frames[22], nullptr);  // the helm
  EXPECT_EQ(v->light_count, 4);
  EXPECT_NE(v->light_objects[3], nullptr);
  EXPECT_EQ(v->smoke_count, 1);
  EXPECT_TRUE(smokes_made[0].idle);
  ASSERT_EQ(v->station_count, 1);
  EXPECT_EQ(weapons_asked, std::vector<std::string>{"deck_gun"});
  EXPECT_EQ(v->view_count, 2);
  EXPECT_FLOAT_EQ(v->model->box_max.y, 1.6f);  // box.cfg's
  EXPECT_FLOAT_EQ(v->cable_points[8].z, -3);
  EXPECT_TRUE(tree().exists("vehicles/skiff/cables.cfg"));
  EXPECT_EQ(v->root_element, nullptr);  // its tree comes from the boat builder
}

TEST_F(VehicleFolders, TheBuggySteersItsFrontWheels) {
  read_fixture("buggy");
  EXPECT_EQ(v->type, vehicle_type::land);
  EXPECT_EQ(v->engine_type, 5);
  EXPECT_NE(v->part_frames[22], nullptr);
  for (int s : {89, 90, 93, 94, 95, 96}) EXPECT_NE(v->part_frames[s], nullptr) << s;
  EXPECT_EQ(v->part_frames[91], nullptr);
  EXPECT_FLOAT_EQ(v->nose_gear_z, 1.2f);
  EXPECT_FLOAT_EQ(v->main_gear_y, 0);
  EXPECT_EQ(v->light_flags[1], 4u);
  EXPECT_EQ(v->light_flags[2], 8u);
  EXPECT_EQ(v->light_flags[3], 16u);
  EXPECT_FLOAT_EQ(v->model->box_min.x, -0.95f);  // box.cfg's, wider than the body by the wheels
  EXPECT_FLOAT_EQ(v->body_frame->box_max.z, 1.8f);
}

TEST_F(VehicleFolders, TheKiteFliesOnItsOwnElementsWithFlamesAndTrails) {
  read_fixture("kite");
  EXPECT_EQ(v->type, vehicle_type::airplane);
  EXPECT_EQ(v->element_count, 10);
  EXPECT_FLOAT_EQ(v->wing_sur, 6 + 6 + 1.5f);  // the upright fin lifts nothing
  EXPECT_NE(v->engine1, nullptr);
  EXPECT_EQ(v->engine1->motor_type, motor_kind::jet);
  EXPECT_EQ(v->flame_count, 2);  // flames.cfg's and the motor's
  EXPECT_TRUE(flames_made[1].trail);
  EXPECT_EQ(v->trail_count, 2);  // from the wing-tip strobes
  EXPECT_TRUE(tree().exists("vehicles/kite/trails.cfg"));
  EXPECT_STREQ(v->pilot_name, "aviator");
}

TEST_F(VehicleFolders, TheRaftIsBuiltFromItsComponents) {
  read_fixture("raft");
  EXPECT_EQ(v->component_count, 3);
  EXPECT_EQ(v->element_count, 1 + 3 + 3 + 1);
  EXPECT_FLOAT_EQ(v->mass, 120 + 100);  // the root and the cabin's mass element
  EXPECT_FLOAT_EQ(v->view_frame->get_local_y(), 1.8f);
  EXPECT_EQ(v->components[2]->name, "deckhouse");
}

TEST_F(VehicleFolders, EveryFixtureFolderReadsWithoutALogLine) {
  const auto folders = folders_in(fs::path(QUELMAR_FIXTURES) / "vehicles");
  ASSERT_FALSE(folders.empty());
  for (const auto& f : folders) {
    SCOPED_TRACE(f.filename().string());
    g_app.log_text.clear();
    EXPECT_TRUE(read_vehicle_folder(f.string(), f.filename().string()));
    EXPECT_EQ(g_app.log_text, "");
  }
}

// The sample vehicles the content generators lay out beside the program.
TEST_F(VehicleFolders, EveryGeneratedSampleVehicleReadsWithoutALogLine) {
  const auto folders = folders_in(fs::path(QUELMAR_RUNTIME_DIR) / "vehicles");
  ASSERT_FALSE(folders.empty()) << "no vehicle folder under " << QUELMAR_RUNTIME_DIR << "/vehicles";
  for (const auto& f : folders) {
    SCOPED_TRACE(f.filename().string());
    g_app.log_text.clear();
    EXPECT_TRUE(read_vehicle_folder(f.string(), f.filename().string()));
    EXPECT_EQ(g_app.log_text, "");
  }
}

}  // namespace
