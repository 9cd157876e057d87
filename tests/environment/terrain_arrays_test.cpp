// The scenery's vegetation fields: one array per table entry in the effects group (an empty slot
// and numbers out of range make none), the in-passes flag by height, "fixed" plants, the single
// entry operations of the designer, and deleting them out of their groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "environment/terrain_fixture.h"
#include "scenery/array.h"

namespace {

class TerrainArrays : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_effects_ = w.effects_group;
    saved_managed_ = w.managed_group;
    effects_ptr_ = &effects_;
    managed_ptr_ = &managed_;
    w.effects_group = &effects_ptr_;
    w.managed_group = &managed_ptr_;
  }
  void TearDown() override {
    t().delete_all_arrays();
    scene_proxie& w = g_scene_proxie;
    w.effects_group = saved_effects_;
    w.managed_group = saved_managed_;
    terrain_test::TearDown();
  }
  void entry(int i, const char* name, float width, float height, float radius, float count, std::uint32_t mask) {
    terrain& tr = t();
    std::memset(tr.array_names[i], 0, terrain::name_size);
    std::strncpy(tr.array_names[i], name, terrain::name_size - 1);
    float* p = tr.array_params[i];
    p[0] = width, p[1] = height, p[2] = radius, p[3] = count;
    tr.array_texture_bits[i] = mask;
    tr.num_arrays = std::max(tr.num_arrays, i + 1);
  }

  frame effects_, managed_;
  frame* effects_ptr_ = nullptr;
  frame* managed_ptr_ = nullptr;

 private:
  frame** saved_effects_ = nullptr;
  frame** saved_managed_ = nullptr;
};

TEST_F(TerrainArrays, EachEntryMakesAFieldOnItsTexturesInTheEffectsGroup) {
  entry(0, "grass.png", 1, 2, 50, 30.9f, 0x5);
  entry(1, "", 1, 1, 10, 10, 1);                 // an empty slot
  entry(2, "palm_fixed.png", 4, 8, 100, 20, 0x2);
  entry(3, "huge.png", 1, 1e30f, 100, 20, 0x2);  // out of range
  t().create_all_arrays();
  array* grass = t().arrays[0];
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(grass->parent, &effects_);
  EXPECT_TRUE(grass->on_terrain_texture);
  EXPECT_EQ(grass->terrain_texture, 0x5u);
  EXPECT_EQ(grass->count, 30);
  EXPECT_FLOAT_EQ(grass->field_radius, 50);
  EXPECT_FLOAT_EQ(grass->height, 2);
  EXPECT_TRUE(grass->in_passes);  // below 5 m
  EXPECT_TRUE(grass->sway);
  EXPECT_EQ(t().arrays[1], nullptr);
  array* palms = t().arrays[2];
  ASSERT_NE(palms, nullptr);
  EXPECT_FALSE(palms->in_passes);
  EXPECT_FALSE(palms->sway);  // "fixed"
  EXPECT_EQ(t().arrays[3], nullptr);
  EXPECT_NE(g_app.log_text.find("Scenery array 4 is not made"), std::string::npos) << g_app.log_text;
  EXPECT_EQ(effects_.child_count, 2);

  // Edited entries: the numbers again, then a rescatter; an index outside the table does nothing.
  entry(0, "grass.png", 1, 3, 50, 40, 0x1);
  t().update_array(0);
  EXPECT_EQ(grass->count, 40);
  EXPECT_FLOAT_EQ(grass->height, 3);
  EXPECT_EQ(grass->terrain_texture, 0x1u);
  EXPECT_GE(grass->capacity, 40);
  t().update_array(-1);
  t().update_array(16);
  t().create_array(99);

  t().delete_all_arrays();
  EXPECT_EQ(effects_.child_count, 0);
  EXPECT_EQ(t().arrays[0], nullptr);
}

TEST_F(TerrainArrays, TheDesignersNewEntryGoesToTheManagedGroup) {
  entry(0, "reeds.png", 1, 1, 20, 10, 0x1);
  t().create_array(0);
  ASSERT_NE(t().arrays[0], nullptr);
  EXPECT_EQ(t().arrays[0]->parent, &managed_);
  t().create_array(0);  // already made
  EXPECT_EQ(managed_.child_count, 1);
  t().reload_array_model(0);
  EXPECT_EQ(t().arrays[0]->count, 10);  // the instances stay
}

}  // namespace
