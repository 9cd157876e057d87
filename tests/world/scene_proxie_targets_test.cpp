// Render targets, the impostor pool, the global textures and the pick ray of the world context,
// on the record back end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/gfx/dds.h"
#include "platform/gfx/record_device.h"
#include "app/d3d_app.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

// Each test gets a new world and a device on the record back end; targets and textures exist once
// the test asks for them. Members are destroyed in reverse order, so the matrices and the aspect
// go before the world that may point at them, and the file tree goes after it.
class WorldTargets : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    // The screen-dependent targets checked below are half this size: 1366 / 2 = 683 and 768 / 2 =
    // 384.
    make_device(1366, 768);
  }
  void TearDown() override {
    // Runs while the base class set-up still stands. A test may have released the textures itself,
    // so a repeated call has to be harmless.
    world->release_global_textures();
    record_app_test::TearDown();
  }
  // Writes a 4 x 4 picture of one colour with a single level, as a cube when faces is 6 and flat
  // otherwise. A face takes 16 texels of 4 bytes, hence the 64. The ASSERT macros leave just this
  // helper, so after a failure here the calling test still runs on.
  static void write_dds(const std::string& path, int faces, std::uint32_t colour) {
    gfx::dds_image img;
    img.fmt = gfx::format::a8r8g8b8;
    img.width = img.height = 4;
    img.cube = faces == 6;
    for (int f = 0; f < faces; ++f) {
      img.faces.emplace_back(64);
      // The colour is copied as it lies in memory: on a little-endian machine 0xFF808000 becomes
      // the bytes 00 80 80 FF, which is blue, green, red, alpha.
      for (int i = 0; i < 16; ++i) std::memcpy(&img.faces.back()[4 * i], &colour, 4);
    }
    auto bytes = gfx::write_dds(img);
    ASSERT_FALSE(bytes.empty());
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(platform::write_file_atomic(path, std::string(bytes.begin(), bytes.end())));
    platform::forget_listings();
  }
  // Reads one texel of level 0 and widens it to ARGB, whatever the format. x counts texels from
  // the start of the level, not within a row, so a caller reaches row y with y * width + x; this
  // relies on rows without padding. Nothing checks x against the size.
  static std::uint32_t first_texel(gfx::texture& t, int x = 0) {
    return gfx::texel_to_argb(t.fmt(), t.level_data(0, 0) + x * gfx::bytes_per_texel(t.fmt()));
  }

  temp_tree tree_;
  std::unique_ptr<scene_proxie> world = std::make_unique<scene_proxie>();
  mat4 camera{}, projection{};
  float aspect = 1;
};

TEST_F(WorldTargets, TargetsHaveTheirSizesAndFormats) {
  world->create_render_targets();
  using gfx::format;
  // The first four rows follow the screen size, the others are 1024 x 1024 on a screen of 1366 x
  // 768 too. The slot is printed on a failure because the rows look alike.
  struct row {
    int slot, width, height;
    format fmt;
  } textures[] = {{5, 683, 384, format::x8r8g8b8},       {6, 683, 384, format::x8r8g8b8},
                  {7, 683, 384, format::x8r8g8b8},       {15, 683, 384, format::x8r8g8b8},
                  {8, 1024, 1024, format::a8r8g8b8},     {9, 1024, 1024, format::a8r8g8b8},
                  {10, 1024, 1024, format::a8r8g8b8},    {11, 1024, 1024, format::a8r8g8b8},
                  {12, 1024, 1024, format::a8r8g8b8},    {13, 1024, 1024, format::a8r8g8b8},
                  {14, 1024, 1024, format::a8r8g8b8},    {16, 1024, 1024, format::a8r8g8b8},
                  {17, 1024, 1024, format::a8r8g8b8},    {18, 1024, 1024, format::r32f},
                  {21, 1024, 1024, format::r32f},        {22, 1024, 1024, format::a8r8g8b8},
                  {23, 1024, 1024, format::a8r8g8b8}};
  for (const auto& r : textures) {
    const gfx::texture_ptr& t = world->render_targets[r.slot].texture;
    ASSERT_NE(t, nullptr) << r.slot;
    EXPECT_EQ(t->width(), r.width) << r.slot;
    EXPECT_EQ(t->height(), r.height) << r.slot;
    EXPECT_EQ(t->fmt(), r.fmt) << r.slot;
    EXPECT_TRUE(t->is_render_target());
    EXPECT_EQ(t->levels(), 1);
  }
  // Slots 0 to 2 are checked through rts instead of texture, each half as wide as the one before:
  // 512, 256, 128.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(world->render_targets[i].rts, nullptr);
    EXPECT_EQ(world->render_targets[i].rts->width(), 512 >> i);
  }
  // Slots 3 and 4 hold plain surfaces of floats, each paired with a buffer in main memory: slot 3
  // with buffer 0, slot 4 with buffer 1.
  for (int i : {3, 4}) {
    const gfx::surface_ptr& s = world->render_targets[i].surface;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fmt(), format::r32f);
    EXPECT_EQ(s->width(), 512);
    ASSERT_NE(world->height_map_buffers[i - 3], nullptr);
  }
  ASSERT_NE(world->screen_rts, nullptr);
  EXPECT_EQ(world->screen_rts->width(), 683);
  EXPECT_EQ(world->camera_rts->height(), 384);
  EXPECT_EQ(world->shadow_rts->fmt(), format::r32f);
  EXPECT_EQ(world->instrument_rts->width(), 1024);
}

TEST_F(WorldTargets, ReleaseAndRecreateGiveNewBuffersAndAnEmptyPool) {
  world->create_render_targets();
  // A mark in the old buffer: after the targets are made again this value has to be gone.
  world->height_map_buffers[0][5] = 7.0f;
  // This claim is kept across the release on purpose, to see at the end that it no longer leads to
  // a texture.
  graph_world::pool_claim claim = world->alloc_pool_texture();
  ASSERT_NE(world->pool_texture(claim), nullptr);
  world->release_render_targets();
  for (const auto& slot : world->render_targets) EXPECT_FALSE(slot);
  EXPECT_EQ(world->height_map_buffers[0], nullptr);
  EXPECT_EQ(world->screen_rts, nullptr);
  for (const auto& p : world->texture_pool) EXPECT_EQ(p, nullptr);

  world->create_render_targets();
  for (const auto& slot : world->render_targets) EXPECT_TRUE(slot);
  ASSERT_NE(world->height_map_buffers[0], nullptr);
  // Both buffers hold 512 x 512 floats and must start at zero. FAIL leaves the test at the first
  // wrong index, so a bad buffer gives one message instead of up to 262144.
  for (int i = 0; i < 512 * 512; ++i)
    if (world->height_map_buffers[0][i] != 0.0f || world->height_map_buffers[1][i] != 0.0f) FAIL() << i;
  for (const auto& p : world->texture_pool) EXPECT_EQ(p, nullptr);
  EXPECT_EQ(world->pool_texture(claim), nullptr);  // the holder learns it must allocate again
}

TEST_F(WorldTargets, PoolGivesOutSixtyFourTexturesThenNothingUntilOneIsFreed) {
  world->create_render_targets();
  std::vector<graph_world::pool_claim> claims;
  // With nothing freed in between, slots are handed out in rising order from 0, which lets
  // claims[i] stand for slot i further down.
  for (int i = 0; i < scene_proxie::texture_pool_size; ++i) {
    graph_world::pool_claim claim = world->alloc_pool_texture();
    gfx::texture_ptr t = world->pool_texture(claim);
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(claim.slot, i);
    EXPECT_EQ(t->width(), 512);
    EXPECT_EQ(t->levels(), 3);
    EXPECT_TRUE(t->is_render_target());
    claims.push_back(claim);
  }
  // A full pool answers with slot -1, and looking that claim up gives null, so a holder can test
  // either one.
  graph_world::pool_claim none = world->alloc_pool_texture();
  EXPECT_EQ(none.slot, -1);
  EXPECT_EQ(world->pool_texture(none), nullptr);

  // A claim the pool never gave (a slot index with a made-up fill) frees nothing.
  graph_world::pool_claim stranger{17, 999999};
  // Freeing resets the caller's claim to -1 even though it matched nothing. The failed allocation
  // that follows proves that slot 17 kept its texture.
  world->free_pool_texture(stranger);
  EXPECT_EQ(stranger.slot, -1);
  EXPECT_EQ(world->alloc_pool_texture().slot, -1);

  // Slot 17 is now the one free place in the pool, so the next claim has to land there.
  world->free_pool_texture(claims[17]);
  EXPECT_EQ(claims[17].slot, -1);
  graph_world::pool_claim again = world->alloc_pool_texture();
  EXPECT_EQ(again.slot, 17);
  EXPECT_NE(world->texture_pool[17], nullptr);
}

TEST_F(WorldTargets, AFailedPoolCreationGivesNoClaimAndLeavesTheSlotFree) {
  world->create_render_targets();
  // A device that cannot make 512 x 512 textures behind the impostor surfaces made before.
  gfx::record_config().max_texture_size = 256;
  auto adapter = gfx::create_adapter(gfx::backend::record);
  // The old device is let go before its replacement is created. The new one comes from an adapter
  // made after the limit was lowered to 256, so a 512 x 512 texture is beyond it.
  g_app.device.reset();
  ASSERT_EQ(adapter->create_device(g_app.present_params, 0, g_app.device), gfx::ok);
  graph_world::pool_claim first = world->alloc_pool_texture();
  // The second attempt shows that the first failure did not leave the pool in a state that hands
  // out a slot without a texture.
  graph_world::pool_claim second = world->alloc_pool_texture();
  EXPECT_EQ(first.slot, -1);
  EXPECT_EQ(second.slot, -1);
  EXPECT_EQ(world->pool_texture(first), nullptr);
  for (const auto& p : world->texture_pool) EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(logged("line "));  // the failed creation is in the log
  // The configuration is shared by the whole process, so the defaults are put back for the tests
  // that follow.
  gfx::record_config() = gfx::record_adapter_config{};
}

// A slot number alone cannot tell two holders apart after a reset, since numbering starts at 0
// again. A claim therefore also carries a fill, and both must match before a texture is returned
// or freed.
TEST_F(WorldTargets, AResetDropsEveryClaimAndNewHoldersOwnTheirSlotsWhateverTheOrder) {
  world->create_render_targets();
  graph_world::pool_claim older = world->alloc_pool_texture();
  graph_world::pool_claim other = world->alloc_pool_texture();
  // The rest depends on these numbers: older has to share slot 0 with the claim taken after the
  // reset.
  ASSERT_EQ(older.slot, 0);
  ASSERT_EQ(other.slot, 1);

  world->release_render_targets();
  world->create_render_targets();
  EXPECT_EQ(world->pool_texture(older), nullptr);
  EXPECT_EQ(world->pool_texture(other), nullptr);

  // A holder allocating after the reset takes slot 0 again.
  graph_world::pool_claim newer = world->alloc_pool_texture();
  ASSERT_EQ(newer.slot, 0);
  gfx::texture_ptr newer_texture = world->pool_texture(newer);
  ASSERT_NE(newer_texture, nullptr);
  // Releasing the holders from before the reset, in either order, leaves the newer texture.
  world->free_pool_texture(other);
  // This is the critical release: older also says slot 0, but its fill belongs to the time before
  // the reset, so the texture there must survive.
  world->free_pool_texture(older);
  EXPECT_EQ(world->texture_pool[0], newer_texture);
  EXPECT_EQ(world->pool_texture(newer), newer_texture);
  // The older holder renews its claim and gets a slot of its own.
  older = world->alloc_pool_texture();
  // Slot 0 is still held by newer, so the renewed claim gets the next free one.
  EXPECT_EQ(older.slot, 1);
  EXPECT_NE(world->pool_texture(older), newer_texture);
  // Freeing a current claim empties its own slot and leaves the neighbour in slot 1 alone.
  world->free_pool_texture(newer);
  EXPECT_EQ(world->texture_pool[0], nullptr);
  EXPECT_NE(world->pool_texture(older), nullptr);
}

// Four picture files are written and the rest are left out, so one call to load_global_textures
// shows both outcomes: a filled slot for a file that exists, and a null slot with a log line for
// one that does not.
TEST_F(WorldTargets, GlobalTexturesLoadWhatExistsAndLogWhatDoesNot) {
  write_dds("graphics/sun.dds", 1, 0xFF808000);
  write_dds("graphics/refmap.dds", 6, 0xFF0000FF);
  write_picture("graphics/bumps.jpg", 2, 2, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030});
  write_picture("graphics/waves000.jpg", 2, 2, {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030});
  world->load_global_textures();
  auto& t = world->global_textures;

  EXPECT_NE(t[98], nullptr);
  EXPECT_NE(t[103], nullptr);
  EXPECT_NE(t[104], nullptr);
  for (int slot : {105, 135, 141, 142, 143, 144, 146, 147}) EXPECT_EQ(t[slot], nullptr) << slot;
  for (const char* missing : {"graphics\\dense.jpg", "graphics\\world_map.jpg", "graphics\\clutter_sea.jpg",
                              "graphics\\kelvin2.png", "graphics\\waves001.jpg", "graphics\\waves031.jpg"})
    EXPECT_TRUE(logged(std::string("Failed to load ") + missing + "\n")) << missing;
  EXPECT_FALSE(logged("Failed to load graphics\\sun.dds"));

  // These slots are filled although no file was written for them. Texel 31 is the last of the
  // first row, so the colour has to reach the full width.
  const std::pair<int, std::uint32_t> solids[] = {{99, 0xFFFFFFFF}, {100, 0xFFFFFF00}, {101, 0xFF00FF00},
                                                  {102, 0xFFFF00FF}};
  for (const auto& [slot, colour] : solids) {
    ASSERT_NE(t[slot], nullptr);
    EXPECT_EQ(t[slot]->width(), 32);
    EXPECT_EQ(first_texel(*t[slot], 31), colour) << slot;
  }
  for (int slot : {149, 150, 151}) {
    ASSERT_NE(t[slot], nullptr);
    EXPECT_EQ(t[slot]->width(), 640);
    EXPECT_EQ(t[slot]->fmt(), gfx::format::r5g6b5);
  }
  // Slot 140 is a ramp sampled at its ends and on both sides of its middle. Green is gone by texel
  // 511, while red runs on from 80 to 7F across the middle and reaches 0 at texel 1023.
  ASSERT_NE(t[140], nullptr);
  EXPECT_EQ(first_texel(*t[140], 0), 0xFFFFFF00u);
  EXPECT_EQ(first_texel(*t[140], 511), 0xFF800000u);
  EXPECT_EQ(first_texel(*t[140], 512), 0xFF7F0000u);
  EXPECT_EQ(first_texel(*t[140], 1023), 0xFF000000u);

  // The compiled-in overlay pictures become white, their alpha the picture's brightness: the
  // heading strip's north tick in its middle, the radar rings, clear black between the marks.
  struct picture_row { int slot, width, height, mark_x, mark_y, clear_x, clear_y; };
  const picture_row pictures[] = {{136, 1024, 64, 512, 60, 514, 34},
                                  {137, 512, 512, 256, 28, 316, 316},
                                  {138, 64, 1024, 20, 512, 20, 490}};
  for (const picture_row& p : pictures) {
    SCOPED_TRACE(p.slot);
    ASSERT_NE(t[p.slot], nullptr);
    EXPECT_EQ(t[p.slot]->width(), p.width);
    EXPECT_EQ(t[p.slot]->height(), p.height);
    ASSERT_EQ(t[p.slot]->fmt(), gfx::format::a8r8g8b8);
    // The position becomes a texel count from the start of the picture: for slot 136 the mark is
    // 60 * 1024 + 512 = 61952.
    std::uint32_t mark = first_texel(*t[p.slot], p.mark_y * p.width + p.mark_x);
    std::uint32_t clear = first_texel(*t[p.slot], p.clear_y * p.width + p.clear_x);
    EXPECT_EQ(mark & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(clear & 0xFFFFFF, 0xFFFFFFu);
    // Alpha is compared with loose bounds, as it follows the brightness of a picture and need not
    // be exactly 255 or 0.
    EXPECT_GT(mark >> 24, 150u);
    EXPECT_LT(clear >> 24, 40u);
  }
  EXPECT_FALSE(logged("Failed to load resource picture"));

  // The six faces written to refmap.dds are what makes this a cube.
  ASSERT_NE(t[145], nullptr);
  EXPECT_EQ(t[145]->type(), gfx::texture_type::cube);
  // The night swap re-creates the cube from the night file; a missing one leaves it empty.
  ASSERT_TRUE(world->reload_reflection_cube);
  // The member is a callable that may be empty, hence the check before it. The clock update calls
  // it when the night flag changes; here it is called directly.
  world->reload_reflection_cube(true);
  EXPECT_EQ(t[145], nullptr);
  EXPECT_TRUE(logged("Failed to load graphics\\refnight.dds\n"));

  // The objects are stored under a common base, so the cast gives null for another kind and the
  // ASSERT checks the kind as well. Indexes count from 152, so 154 is entry 2 and 156 is entry 4.
  auto font = std::dynamic_pointer_cast<platform::font>(world->gdi_objects[0]);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->cell_height(), 18);
  EXPECT_EQ(font->desc().weight, 700);
  auto black_pen = std::dynamic_pointer_cast<platform::pen>(world->gdi_objects[154 - 152]);
  ASSERT_NE(black_pen, nullptr);
  EXPECT_EQ(black_pen->width(), 2);
  EXPECT_EQ(black_pen->colour(), platform::rgb(0, 0, 0));
  auto brown = std::dynamic_pointer_cast<platform::brush>(world->gdi_objects[156 - 152]);
  ASSERT_NE(brown, nullptr);
  EXPECT_EQ(brown->colour(), platform::rgb(84, 52, 14));

  // Everything goes, the wave frames back to the cache; a second release finds nothing.
  world->release_global_textures();
  for (int slot = scene_proxie::first_global_texture; slot < scene_proxie::global_texture_slots; ++slot)
    EXPECT_EQ(t[slot], nullptr) << slot;
  for (const auto& g : world->gdi_objects) EXPECT_EQ(g, nullptr);
  // The application's own cache must be empty too: a reference left behind there would keep a
  // texture alive.
  for (const auto& c : g_app.textures) EXPECT_EQ(c, nullptr);
  EXPECT_EQ(world->render_targets[5].texture, nullptr);
  world->release_global_textures();
}

TEST_F(WorldTargets, PixelsToDeviceCoordinatesAndPickRays) {
  // Replaces the fixture's device, because pixel positions are measured against the size of the
  // current one.
  make_device(640, 480);
  // x runs from -1 to 1 rightwards and y from 1 down to -1: pixel (160, 360) gives 2 * 160 / 640 -
  // 1 = -0.5 and 1 - 2 * 360 / 480 = -0.5.
  struct ndc_row {
    int x, y;
    float nx, ny;
  } ndc_rows[] = {{0, 0, -1, 1}, {640, 480, 1, -1}, {160, 360, -0.5f, -0.5f}, {320, 240, 0, 0}};
  for (const auto& r : ndc_rows) {
    // 9 lies outside the range of results, so an output left unwritten is noticed.
    float nx = 9, ny = 9;
    EXPECT_TRUE(world->pixel_to_ndc(r.x, r.y, nx, ny));
    EXPECT_FLOAT_EQ(nx, r.nx);
    EXPECT_FLOAT_EQ(ny, r.ny);
  }

  // A camera turned a quarter to the right (forward +x) at (5, 2, -3) with a 90-degree view.
  camera = mat4::rotation_y(pi / 2) * mat4::translation(5, 2, -3);
  projection = mat4::perspective_fov_lh(pi / 2, 640.0f / 480.0f, 1, 1000);
  // Differs from 640 / 480 on purpose, so that a result shows which of the two was used. Without
  // perspective the origin is half the aspect times x and half of y: pixel (640, 0) gives 0.8 and
  // 0.5.
  aspect = 1.6f;
  world->camera_world = &camera;
  world->camera_projection = &projection;
  world->camera_aspect = &aspect;
  struct ray_row {
    int x, y;
    bool perspective;
    vec3 direction, origin;
  } rays[] = {
      {320, 240, true, {1, 0, 0}, {5, 2, -3}},
      // (-1 / 0.75, 1, 1) in the camera's axes: right (0, 0, -1), up (0, 1, 0), forward (1, 0, 0).
      {0, 0, true, {1, 1, 4.0f / 3.0f}, {5, 2, -3}},
      {320, 240, false, {0, 0, 1}, {0, 0, 0}},
      {0, 240, false, {0, 0, 1}, {-0.8f, 0, 0}},
      {640, 0, false, {0, 0, 1}, {0.8f, 0.5f, 0}},
  };
  // Directions are compared as they come, not scaled to length 1. The rays without perspective
  // ignore the camera's place and turn: they run along +z from the plane z = 0.
  for (const auto& r : rays) {
    vec3 d{}, o{};
    EXPECT_TRUE(world->pick_ray(d, o, r.x, r.y, r.perspective));
    EXPECT_NEAR(d.x, r.direction.x, 1e-5f);
    EXPECT_NEAR(d.y, r.direction.y, 1e-5f);
    EXPECT_NEAR(d.z, r.direction.z, 1e-5f);
    EXPECT_NEAR(o.x, r.origin.x, 1e-5f);
    EXPECT_NEAR(o.y, r.origin.y, 1e-5f);
    EXPECT_NEAR(o.z, r.origin.z, 1e-5f);
  }
  // The world holds plain pointers to fixture members that are destroyed before it, so they are
  // cleared here.
  world->camera_world = nullptr;
  world->camera_projection = nullptr;
  world->camera_aspect = nullptr;
}

}  // namespace
