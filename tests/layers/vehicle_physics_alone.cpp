// The element tree linked with the scene graph and the layers below it, without the world
// context: a link failure of this program means an element file has come to need the world. The
// sources are also read for what a link cannot catch: no element file includes the world, reads
// the clock or the application's settings; the world reaches them only as an argument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/d3d_app.h"
#include "app_globals.h"
#include "support/element_trees.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"

namespace {

namespace fs = std::filesystem;

TEST(VehiclePhysicsAlone, ABoxDropsOntoTheFakeGroundAndSettles) {
  fake_physics_world w;
  w.ground = 0;
  w.sea_level = -10;
  element_tree root = make_root(500, 500);
  add_corners(*root, element_kind::point, 1, 0, 1, "corner");
  for_each_child(*root, [](element& p) {
    p.kt = 50000;
    p.kd = 10000;
    p.max_thrust = 1e6f;
  });
  place(*root, 0, 2, 0);
  w.run_frames(*root, 500);
  EXPECT_NEAR(root->position.y, -500 * 9.81f / (4 * 50000), 1e-3);
  EXPECT_TRUE(root->on_ground);
}

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(VehiclePhysicsAlone, TheElementFilesAskTheWorldOnlyThroughTheirArgument) {
  const fs::path folder = fs::path(QUELMAR_SOURCE_DIR) / "src" / "vehicle" / "physics";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool element_file = name.rfind("element", 0) == 0 || name.rfind("physics_world.", 0) == 0;
    if (!element_file) continue;
    ++files;
    SCOPED_TRACE(name);
    const std::string text = text_of(entry.path());
    for (const char* banned : {"#include \"world/", "#include \"environment/", "#include \"scene/",
                               "#include \"program/", "#include \"gui/", "platform/clock.h", "tick_count",
                               "g_scene_proxie", "g_graph_world", "g_physics_world->", "scene_graph/graph_world.h"})
      EXPECT_EQ(text.find(banned), std::string::npos) << banned;
    // The application object only for the log.
    for (std::size_t at = text.find("g_app."); at != std::string::npos; at = text.find("g_app.", at + 1))
      EXPECT_EQ(text.compare(at, 18, "g_app.log_message("), 0) << text.substr(at, 40);
  }
  EXPECT_GE(files, 9);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  g_app.log_file_name.clear();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
