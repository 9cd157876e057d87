// The water effects a vehicle makes when it loads (wakes, sprays, splash, propeller washes), the
// hull profile scanned from a side view, and the catamaran test, with recorder factories.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "support/vehicle_fixture.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"

namespace {

void expect_near(const vec3& a, const vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The tug's folder with recorders for the wakes and sprinkles besides the fixture's smokes; the
// model's box is 6 wide (x -3..3) and 12 long (z -6..6), size 9.
class WaterEffectSetup : public vehicle_files_test {
 protected:
  void SetUp() override {
    vehicle_files_test::SetUp();
    vehicle_effect_factories& f = g_vehicle_effects;
    f.make_wake = [this](frame& parent, const wake_request& r) {
      frame* node = nullptr;
      create_frame(&parent, node, "wake");
      wakes[node] = r;
      return node;
    };
    f.make_sprinkle = [this](frame& parent, const sprinkle_request& r) {
      frame* node = nullptr;
      create_frame(&parent, node, "sprinkle");
      sprinkles[node] = r;
      return node;
    };
    boat(6, 12);
  }
  void boat(float beam, float length) {
    v->model->box_min = {-beam / 2, -1, -length / 2};
    v->model->box_max = {beam / 2, 2, length / 2};
    v->size = 9;
  }
  static vec3 at(const frame* f) { return f->local.position(); }

  std::map<const frame*, wake_request> wakes;
  std::map<const frame*, sprinkle_request> sprinkles;
};

// A sailing hull 6 wide and 12 long is a catamaran: its bow wake is 0.35 x beam wide and its
// bow spray comes from two points 0.85 x beam apart; without sails, or at exactly 0.4, a monohull.
// Beam and length count as at least 1 m.
TEST_F(WaterEffectSetup, TheCatamaranTestAndWhatItWidens) {
  struct hull {
    float beam, length;
    int sails;
    bool catamaran;
  };
  for (const hull h : {hull{6, 12, 1, true}, hull{6, 12, 0, false}, hull{4, 10, 1, false}, hull{0.3f, 1, 1, true}}) {
    SCOPED_TRACE(h.beam);
    wakes.clear();
    sprinkles.clear();
    fresh_vehicle();
    boat(h.beam, h.length);
    v->has_sails = h.sails;
    v->check_catamaran();
    EXPECT_EQ(v->has_catamaran, h.catamaran ? 1 : 0);
    v->create_water_effects();
    ASSERT_TRUE(v->wake1 && v->sprinkle1);
    EXPECT_NEAR(wakes[v->wake1].width, h.catamaran ? 0.35f * h.beam : 0, 1e-5f);
    EXPECT_NEAR(sprinkles[v->sprinkle1].spacing, h.catamaran ? 0.85f * h.beam : 0, 1e-5f);
  }
  EXPECT_NEAR(0.35f * 6, 2.1f, 1e-5f);
}

TEST_F(WaterEffectSetup, ABoatsWakesSprayAndSplash) {
  v->wave_scale = 0.5f;
  v->splash_scale = 2;
  v->create_water_effects();
  const float reach = pi * 3;  // pi x sqrt(size)
  struct expected_wake {
    frame* node;
    bool stern;
    float width, z;
    bool across;
  };
  for (const expected_wake w : {expected_wake{v->wake1, false, 0, 0, false}, expected_wake{v->wake2, true, 1.5f, -4.5f, false},
                                expected_wake{v->wake3, true, 0.9f, 4.5f, true},
                                expected_wake{v->wake4, true, 0.9f, -4.5f, true}}) {
    ASSERT_TRUE(w.node);
    const wake_request& r = wakes[w.node];
    EXPECT_EQ(r.stern, w.stern);
    EXPECT_NEAR(r.width, w.width, 1e-5f);
    EXPECT_NEAR(r.length, reach, 1e-4f);
    EXPECT_EQ(w.node->parent, v->smoke_frame);
    expect_near(at(w.node), {0, 0, w.z});
    // A wake across the hull is turned a quarter: its forward axis lies along x.
    EXPECT_NEAR(std::abs(w.node->local.forward().x), w.across ? 1 : 0, 1e-5f);
  }
  const sprinkle_request& spray = sprinkles[v->sprinkle1];
  EXPECT_EQ(spray.kind, 3);
  EXPECT_NEAR(spray.size, 0.25f * 0.5f * 3, 1e-5f);
  EXPECT_EQ(spray.texture, "graphics\\bsplash.dds");
  ASSERT_TRUE(v->sprinkle2);
  const sprinkle_request& splash = sprinkles[v->sprinkle2];
  EXPECT_EQ(splash.kind, 1);
  EXPECT_EQ(splash.particles, 255);
  EXPECT_NEAR(splash.energy, 12, 1e-5f);
  EXPECT_NEAR(splash.size, 0.72f, 1e-5f);
  expect_near(splash.tint, {0.5f, 0.7f, 0.5f});
  EXPECT_FALSE(splash.delete_after_burst);
  EXPECT_EQ(splash.texture, "graphics\\ssplash.dds");

  // A second call keeps what is there.
  const std::size_t made = wakes.size() + sprinkles.size();
  v->create_water_effects();
  EXPECT_EQ(wakes.size() + sprinkles.size(), made);
}

// The folder's own spray pictures are used when it has them.
TEST_F(WaterEffectSetup, AFolderWithItsOwnSplashPicturesUsesThem) {
  file("ssplash.dds", "x");
  file("bsplash.dds", "x");
  v->create_water_effects();
  EXPECT_EQ(sprinkles[v->sprinkle2].texture, "vehicles\\tug\\ssplash.dds");
  EXPECT_EQ(sprinkles[v->sprinkle1].texture, "vehicles\\tug\\bsplash.dds");
}

// A car gets two wakes and a bow spray but no splash; an aeroplane only the bow spray, its two
// points 2 x main_gear_x apart.
TEST_F(WaterEffectSetup, ACarAndAnAeroplane) {
  v->type = vehicle_type::land;
  v->wave_scale = 0.5f;
  v->create_water_effects();
  ASSERT_TRUE(v->wake1 && v->wake2 && v->sprinkle1);
  EXPECT_FALSE(v->wake3 || v->wake4 || v->sprinkle2);
  EXPECT_NEAR(wakes[v->wake1].width, 0.25f * 0.5f * 6, 1e-5f);
  expect_near(at(v->wake1), {0, 0, 6});
  expect_near(at(v->wake2), {0, 0, -4.5f});
  EXPECT_NEAR(sprinkles[v->sprinkle1].size, 0.75f, 1e-5f);
  EXPECT_NEAR(sprinkles[v->sprinkle1].spacing, 6, 1e-5f);
  expect_near(at(v->sprinkle1), {0, 0, 4.5f});

  wakes.clear();
  sprinkles.clear();
  fresh_vehicle();
  boat(6, 12);
  v->type = vehicle_type::airplane;
  v->main_gear_x = 1.5f;
  v->create_water_effects();
  EXPECT_TRUE(wakes.empty());
  ASSERT_TRUE(v->sprinkle1);
  EXPECT_EQ(sprinkles.size(), 1u);
  EXPECT_NEAR(sprinkles[v->sprinkle1].spacing, 3, 1e-5f);
  expect_near(at(v->sprinkle1), {0, 0, 6});
}

// Each propeller part gets a wash smoke after the smokes of smokes.cfg while a slot is free.
TEST_F(WaterEffectSetup, PropellerWashesFollowTheSmokesWhileSlotsAreFree) {
  auto give_prop = [this](int slot, float width, const vec3& rest) {
    create_frame(v->body_frame, v->part_frames[slot], "prop");
    v->part_frames[slot]->box_min = {-width / 2, -1, -0.2f};
    v->part_frames[slot]->box_max = {width / 2, 1, 0.2f};
    v->part_rest[slot] = mat4::identity();
    v->part_rest[slot].m[3][0] = rest.x;
    v->part_rest[slot].m[3][1] = rest.y;
    v->part_rest[slot].m[3][2] = rest.z;
  };
  struct setup {
    int attach_props, smokes_before;
    float scale_factor;
    int washes;
  };
  for (const setup s : {setup{0, 0, 0, 2}, setup{0, 1, 2, 2}, setup{1, 0, 0, 0}, setup{0, 23, 0, 1}}) {
    SCOPED_TRACE(s.smokes_before);
    smokes_made.clear();
    fresh_vehicle();
    boat(6, 12);
    give_prop(24, 0.8f, {-1, -1.5f, -5});
    give_prop(25, 0.8f, {1, -1.5f, -5});
    v->attach_props = s.attach_props;
    v->scale_factor = s.scale_factor;
    for (int i = 0; i < s.smokes_before; ++i) create_frame(v->smoke_frame, v->smokes[v->smoke_count++], "smoke");
    v->create_water_effects();
    ASSERT_EQ(v->smoke_count, s.smokes_before + s.washes);
    ASSERT_EQ(static_cast<int>(smokes_made.size()), s.washes);
    if (s.washes == 0) continue;
    const float scale = s.scale_factor != 0 ? s.scale_factor : 1;
    const smoke_request& r = smokes_made[0];
    EXPECT_NEAR(r.size, 0.2f * scale, 1e-5f);
    EXPECT_NEAR(r.growth, 0.1f * scale, 1e-5f);
    EXPECT_EQ(r.speed, 0);
    EXPECT_TRUE(r.under_water && r.wash_drift);
    EXPECT_EQ(r.red + r.green + r.blue, 3 * 255);
    expect_near(at(v->smokes[s.smokes_before]), vec3{-1, -1.5f, -5} * scale);
  }
}

// The loader's step makes the effects.
TEST_F(WaterEffectSetup, TheLoadStepMakesThem) {
  ASSERT_TRUE(g_vehicle_load_steps.create_water_effects);
  g_vehicle_load_steps.create_water_effects(*v);
  EXPECT_TRUE(v->wake1 && v->wake2 && v->sprinkle1 && v->sprinkle2);
}

// ---- hull profile

// A side view (rows from the body's top down, columns from its lowest z up): each row's
// forward-most hull texel gives its height's entry; an empty row keeps its entry.
TEST_F(WaterEffectSetup, TheProfileScanTakesEachRowsForwardMostTexel) {
  v->body_frame->box_min = {-3, -2, -10};
  v->body_frame->box_max = {3, 3, 15.5f};
  std::vector<std::uint32_t> picture(256 * 256, 0);
  auto set = [&](int row, int column) { picture[static_cast<std::size_t>(row) * 256 + column] = 0xFF102030; };
  set(0, 255);   // the top row reaches the highest z
  set(10, 0);    // a row touching only the first column: the lowest z
  set(20, 3);
  set(20, 100);  // the forward-most one counts
  set(255, 128);
  for (float& p : v->profile) p = -7;
  ASSERT_TRUE(v->scan_profile(picture.data(), 256, 256));
  const float dz = 25.5f / 255;
  EXPECT_FLOAT_EQ(v->profile[255], 15.5f);
  EXPECT_FLOAT_EQ(v->profile[245], -10);
  EXPECT_FLOAT_EQ(v->profile[235], -10 + 100 * dz);
  EXPECT_FLOAT_EQ(v->profile[0], -10 + 128 * dz);
  EXPECT_FLOAT_EQ(v->profile[100], -7);  // no hull in that row
}

// A picture of another shape is refused and nothing is read out of it.
TEST_F(WaterEffectSetup, AProfilePictureOfAnotherShapeIsRefused) {
  std::vector<std::uint32_t> small(128 * 128, 1);
  for (float& p : v->profile) p = -7;
  EXPECT_FALSE(v->scan_profile(small.data(), 128, 128));
  EXPECT_FALSE(v->scan_profile(small.data(), 256, 64));
  EXPECT_FALSE(v->scan_profile(nullptr, 256, 256));
  for (const float p : v->profile) EXPECT_EQ(p, -7);
}

}  // namespace
