// The cached deck and profile pictures of a vehicle's folder on the record device: read when they
// are there, made from the model and written whole when they are missing or of the wrong shape,
// kept in memory when the folder cannot take them, and deleted only inside the vehicle's folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/image.h"
#include "scene_graph/frame.h"
#include "support/vehicle_fixture.h"
#include "vehicle/draw/vehicle_deck_profile.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"

namespace {

constexpr int side = 256;
// A DDS file of A8R8G8B8 texels with no header or mip data beyond one level.
constexpr std::size_t dds_bytes(int w, int h) { return 128 + static_cast<std::size_t>(w) * h * 4; }

class DeckAndProfileCache : public vehicle_files_test {
 protected:
  void SetUp() override {
    vehicle_files_test::SetUp();
    saved_hide_water_ = g_app.hide_water;
    g_app.hide_water = false;
    fresh_vehicle();
    v->type = vehicle_type::boat;
    // A body 6 wide, 2 high and 12 long.
    for (frame* f : {v->body_frame, v->model}) {
      f->box_min = {-3, -1, -6};
      f->box_max = {3, 1, 6};
    }
    tree().folder("vehicles/tug");
    g_app.log_text.clear();
  }
  void TearDown() override {
    g_app.hide_water = saved_hide_water_;
    vehicle_files_test::TearDown();
  }
  // A DDS picture in the folder.
  void picture(const std::string& name, const std::vector<std::uint32_t>& argb, int w, int h) const {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::dds, argb.data(), w, h, bytes));
    file(name, std::string(bytes.begin(), bytes.end()));
  }
  bool failed_to_load() const { return g_app.log_text.find("Failed to load") != std::string::npos; }
  int lines_with(const std::string& text) const {
    int n = 0;
    for (std::size_t at = g_app.log_text.find(text); at != std::string::npos; at = g_app.log_text.find(text, at + 1))
      ++n;
    return n;
  }

 private:
  bool saved_hide_water_ = false;
};

TEST_F(DeckAndProfileCache, AProfileInTheFolderIsScannedThenTheCatamaranTestRuns) {
  // Row 0 (the top) reaches column 255, the last row only column 0, the middle row is empty.
  std::vector<std::uint32_t> texels(side * side, 0);
  texels[255] = 0xFF102030;
  texels[static_cast<std::size_t>(255) * side] = 1;
  for (int row = 1; row < 255; ++row)
    if (row != 128) texels[static_cast<std::size_t>(row) * side + 100] = 0xFF000000;
  picture("profile.dds", texels, side, side);
  v->profile[255 - 128] = 7;
  v->has_sails = 1;
  ASSERT_TRUE(g_vehicle_load_steps.load_profile_texture);
  g_vehicle_load_steps.load_profile_texture(*v);
  EXPECT_FLOAT_EQ(v->profile[255], 6);
  EXPECT_FLOAT_EQ(v->profile[0], -6);
  EXPECT_NEAR(v->profile[100], -6 + 100 * 12.0f / 255, 1e-4f);
  EXPECT_FLOAT_EQ(v->profile[255 - 128], 7);  // the empty row keeps its entry
  EXPECT_EQ(v->has_catamaran, 1);             // 6 / 12 > 0.4 with sails
  EXPECT_FALSE(failed_to_load()) << g_app.log_text;
}

// The record device draws nothing: the pictures it makes are empty and never kept in the folder,
// where they would stand for the hull at every later load. (The GL tests see them written.)
TEST_F(DeckAndProfileCache, AMissingOrMisshapenProfileIsMadeAgainButAnEmptyOneIsNotKept) {
  struct profile_case {
    const char* name;
    std::string content;  // empty: no file
    bool logs_failed_load, logs_made_again;
  };
  std::vector<std::uint8_t> small;
  const std::vector<std::uint32_t> eight(64, 0xFFFFFFFF);
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::dds, eight.data(), 8, 8, small));
  const profile_case cases[] = {
      // A cache not made yet is no error.
      {"missing", "", false, false},
      {"8 x 8", std::string(small.begin(), small.end()), false, true},
      {"not a picture", "DDS garbage", true, false},
  };
  for (const profile_case& c : cases) {
    SCOPED_TRACE(c.name);
    g_app.log_text.clear();
    tree().folder("vehicles/tug");
    if (!c.content.empty()) file("profile.dds", c.content);
    for (float& p : v->profile) p = 3;
    clear_device_log();
    load_profile_texture(*v);
    EXPECT_EQ(failed_to_load(), c.logs_failed_load) << g_app.log_text;
    EXPECT_EQ(lines_with("made again"), c.logs_made_again ? 1 : 0) << g_app.log_text;
    EXPECT_EQ(count_calls("create_render_target 256x256"), 1);  // drawn from the model
    EXPECT_EQ(lines_with("vehicles\\tug\\profile.dds drawn from the model is empty"), 1) << g_app.log_text;
    EXPECT_EQ(folder_has("profile.dds") ? folder_text("profile.dds") : std::string(), c.content);
    // Every row is empty and keeps its entry.
    EXPECT_FLOAT_EQ(v->profile[0], 3);
    EXPECT_FLOAT_EQ(v->profile[255], 3);
  }
}

TEST_F(DeckAndProfileCache, OnlyBoatsAndSubmarinesHaveAProfile) {
  v->type = vehicle_type::land;
  v->has_sails = 1;
  load_profile_texture(*v);
  EXPECT_EQ(count_calls("create_render_target"), 0);
  EXPECT_EQ(v->has_catamaran, 0);
  v->type = vehicle_type::sub;
  load_profile_texture(*v);
  EXPECT_EQ(count_calls("create_render_target 256x256"), 1);
  EXPECT_EQ(v->has_catamaran, 1);
}

TEST_F(DeckAndProfileCache, TheDeckIsMadeOnlyWhenTheWaterIsHiddenAndReadOnceMade) {
  ASSERT_TRUE(g_vehicle_load_steps.load_deck_texture);
  g_vehicle_load_steps.load_deck_texture(*v);
  EXPECT_FALSE(v->deck_texture);
  EXPECT_EQ(count_calls("create_texture 256x256"), 0);

  for (bool by_settings : {false, true}) {
    SCOPED_TRACE(by_settings);
    g_app.hide_water = by_settings;
    v->hide_water = by_settings ? 0 : 1;
    g_app.log_text.clear();
    clear_device_log();
    load_deck_texture(*v);
    // Drawn from the model; empty on this device, so used for this run only.
    ASSERT_TRUE(v->deck_texture);
    EXPECT_EQ(v->deck_texture->width(), side);
    EXPECT_GE(count_calls("create_texture 256x256"), 1);
    EXPECT_FALSE(failed_to_load()) << g_app.log_text;
    EXPECT_FALSE(folder_has("deck.dds"));
  }
  // A picture in the folder is read, not drawn again.
  const std::vector<std::uint32_t> four(16, 0xFF00FF00);
  picture("deck.dds", four, 4, 4);
  clear_device_log();
  load_deck_texture(*v);
  ASSERT_TRUE(v->deck_texture);
  EXPECT_EQ(v->deck_texture->width(), 4);
  EXPECT_EQ(count_calls("create_texture 256x256"), 0);
  EXPECT_EQ(folder_text("deck.dds").size(), dds_bytes(4, 4));
}

TEST_F(DeckAndProfileCache, DeletingTheDeckStaysInsideTheVehiclesFolder) {
  tree().file("deck.dds", "the program folder's own");
  file("deck.dds", "cache");
  v->hide_water = 1;
  load_deck_texture(*v);
  delete_deck_texture(*v);
  EXPECT_FALSE(v->deck_texture);
  EXPECT_FALSE(folder_has("deck.dds"));
  // A folder name that climbs out is refused: nothing outside is deleted.
  std::snprintf(v->name, sizeof v->name, "%s", "..");
  delete_deck_texture(*v);
  EXPECT_TRUE(tree().exists("deck.dds"));
}

}  // namespace
