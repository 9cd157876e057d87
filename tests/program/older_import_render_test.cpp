// The program's start-up in a copy of the laid-out program folder holding a generated older
// scenery and an older boat: the start asks to import the scenery (answered OK), converts both and
// indexes them; the bundled island, whose navaid file is no longer shipped, gets it written from
// the navigation database as it loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/window.h"
#include "support/program_start.h"
#include "world/scene_proxie.h"

namespace fs = std::filesystem;

namespace {

class OlderImportStart : public program_start {
 protected:
  void prepare_folder(const fs::path& root) override {
    const fs::path samples = QUELMAR_OLDER_SAMPLES;
    for (const char* folder : {"scenery/older_harbour", "vehicles/older_boat"}) {
      ASSERT_TRUE(fs::exists(samples / folder)) << samples / folder;
      fs::copy(samples / folder, root / folder, fs::copy_options::recursive);
    }
    fs::remove(root / "scenery/kestrel_island/navaids.txt");
    root_ = root;
    platform::answer_questions(platform::question_answer::ok);
  }
  void TearDown() override {
    platform::answer_questions(platform::question_answer::user);
    program_start::TearDown();
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  static int scenery_index(const char* name) {
    const scene_proxie& w = g_scene_proxie;
    for (int i = 0; i < w.scenery_count; ++i)
      if (std::strcmp(w.scenery_names[i], name) == 0) return i;
    return -1;
  }
  static int vehicle_index(const char* name) {
    const scene_proxie& w = g_scene_proxie;
    for (int i = 0; i < w.vehicle_index_count; ++i)
      if (std::strcmp(w.vehicle_index_name[i], name) == 0) return i;
    return -1;
  }

  fs::path root_;
};

TEST_F(OlderImportStart, TheStartAsksConvertsAndIndexesTheOlderFolders) {
  const std::vector<std::string>& asked = platform::questions_asked();
  EXPECT_EQ(asked, std::vector<std::string>{"Scenery Import Required: Ok to import the [older_harbour] scenery"});

  // The scenery: converted in place and indexed with the bounds of its tile (30 m samples
  // from 41 degrees west and 36 north).
  EXPECT_TRUE(fs::exists(root_ / "scenery/older_harbour/map.hdr"));
  EXPECT_TRUE(fs::exists(root_ / "scenery/older_harbour/map.bin"));
  EXPECT_FALSE(fs::exists(root_ / "scenery/older_harbour/scenery.cfg"));
  const int s = scenery_index("older_harbour");
  ASSERT_GE(s, 0);
  const scene_proxie& w = g_scene_proxie;
  const float deg_north = 30.0f / 111120.0f;
  EXPECT_EQ(w.scenery_left[s], -41.0f);
  EXPECT_EQ(w.scenery_upper[s], 36.0f);
  EXPECT_EQ(w.scenery_lower[s], 36.0f - 1024.0f * deg_north);
  EXPECT_NEAR(w.scenery_right[s], -41.0 + 1024 * deg_north / std::cos((36.0 - 512 * deg_north) * M_PI / 180), 1e-4);

  // The boat: a vehicle.cfg of the boat type, indexed as a boat.
  EXPECT_TRUE(fs::exists(root_ / "vehicles/older_boat/vehicle.cfg"));
  EXPECT_TRUE(fs::exists(root_ / "vehicles/older_boat/vehicle.jpg"));
  const int v = vehicle_index("older_boat");
  ASSERT_GE(v, 0);
  EXPECT_EQ(w.vehicle_index_type[v], 11);
  EXPECT_NE(g_app.log_text.find("Inporting Vehicle older_boat"), std::string::npos) << g_app.log_text;

  // The island resumed from the bundled situation has its stations from the database.
  EXPECT_EQ(w.scenery_name, "kestrel_island");
  EXPECT_TRUE(fs::exists(root_ / "scenery/kestrel_island/navaids.txt"));
  ASSERT_EQ(w.navaid_count, 3);
  EXPECT_STREQ(w.navaids[0].name, "KST");
  EXPECT_STREQ(w.navaids[2].name, "IKB");
}

}  // namespace
