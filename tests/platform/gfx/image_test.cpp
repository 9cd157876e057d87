// Pictures to and from textures: decoding, writing, colour keys, resizing, mip levels and DDS
// files, on the record back end.
#include "platform/gfx/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/gfx/dds.h"
#include "platform/gfx/record_device.h"

namespace {

// Small pictures are encoded to bytes in memory, then decoded again or loaded into textures, and
// the texels are compared with the source. Every test gets its own record device from SetUp, which
// the texture loaders need to create their results. Only the last test goes through a file on
// disk. The pictures are a few texels wide, so each expected average or rounded channel can be
// worked out by hand.
class Images : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs with a null device.
  void SetUp() override {
    auto adapter = gfx::create_adapter(gfx::backend::record);
    gfx::present_params p;
    ASSERT_EQ(adapter->create_device(p, 0, dev), gfx::ok);
  }
  // Converts one texel of face 0 to ARGB. The index runs on from the start of the level with no
  // row pitch, so 63 is the last texel of an 8 x 8 level.
  static std::uint32_t texel(gfx::texture& t, int level, int x) {
    return gfx::texel_to_argb(t.fmt(), t.level_data(0, level) + x * gfx::bytes_per_texel(t.fmt()));
  }
  std::unique_ptr<gfx::device> dev;
  // Three wide and two high. Half-transparent red and fully transparent white are included to
  // catch a codec that loses alpha or the colour beneath it.
  const std::vector<std::uint32_t> picture = {0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0x00FFFFFF, 0xFF123456};
};

TEST_F(Images, LosslessFilesComeBackTexelForTexel) {
  for (auto kind : {gfx::image_file::png, gfx::image_file::bmp, gfx::image_file::dds}) {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(gfx::encode_image(kind, picture.data(), 3, 2, bytes));
    std::vector<std::uint32_t> back;
    gfx::image_info info;
    std::string error;
    ASSERT_TRUE(gfx::decode_image(bytes, back, info, error)) << error;
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    // The bitmap comes back without alpha, so 0x80FF0000 is expected as 0xFFFF0000. The other two
    // kinds must return the exact value.
    bool keeps_alpha = kind != gfx::image_file::bmp;
    EXPECT_EQ(info.fmt, keeps_alpha ? gfx::format::a8r8g8b8 : gfx::format::x8r8g8b8);
    ASSERT_EQ(back.size(), 6u);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(back[i], keeps_alpha ? picture[i] : picture[i] | 0xFF000000u) << static_cast<int>(kind) << " " << i;
  }
}

// JPEG is lossy, so a single flat colour is used and each channel may be off by up to 3.
TEST_F(Images, JpegKeepsAFlatColourClose) {
  std::vector<std::uint32_t> flat(64, 0xFF4080C0);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::jpg, flat.data(), 8, 8, bytes));
  std::vector<std::uint32_t> back;
  gfx::image_info info;
  std::string error;
  ASSERT_TRUE(gfx::decode_image(bytes, back, info, error));
  EXPECT_EQ(info.fmt, gfx::format::x8r8g8b8);
  for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>((back[27] >> shift) & 255), (0x4080C0 >> shift) & 255, 3);
}

TEST_F(Images, LoadingConvertsKeysResizesAndMakesLevels) {
  std::vector<std::uint8_t> png;
  const std::uint32_t four[4] = {0xFF000000, 0xFF808080, 0xFF808080, 0xFF808080};
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::png, four, 2, 2, png));

  gfx::texture_load_options opt;
  // The key is a full ARGB value, alpha included, and matches only the first of the four texels.
  opt.color_key = 0xFF000000;
  gfx::texture_ptr t;
  gfx::image_info info;
  // No size or level count is given, so the texture takes the picture's 2 x 2 size and gets a full
  // chain of two levels.
  ASSERT_EQ(gfx::create_texture_from_memory(*dev, png, opt, t, &info), gfx::ok);
  EXPECT_EQ(info.fmt, gfx::format::a8r8g8b8);
  EXPECT_EQ(t->fmt(), gfx::format::a8r8g8b8);
  EXPECT_EQ(t->levels(), 2);
  EXPECT_EQ(texel(*t, 0, 0), 0u);  // keyed out
  EXPECT_EQ(texel(*t, 0, 1), 0xFF808080u);
  // The 1 x 1 level averages the four, the keyed one as transparent black.
  EXPECT_NEAR(static_cast<int>(texel(*t, 1, 0) >> 24), 191, 2);

  const std::uint32_t grey[4] = {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::png, grey, 2, 2, png));
  // Resetting the options also drops the colour key, so this load tests only the resize, the
  // single level and the format change.
  opt = {};
  opt.width = opt.height = 8;
  opt.mip_levels = 1;
  opt.fmt = gfx::format::r5g6b5;
  ASSERT_EQ(gfx::create_texture_from_memory(*dev, png, opt, t), gfx::ok);
  EXPECT_EQ(t->width(), 8);
  EXPECT_EQ(t->levels(), 1);
  EXPECT_EQ(t->fmt(), gfx::format::r5g6b5);
  // 128 becomes 16 of 31 in five bits and 32 of 63 in six, which widen back to 0x84 and 0x82.
  EXPECT_EQ(texel(*t, 0, 63), 0xFF848284u);  // grey 128 in 5/6/5 bits
}

TEST_F(Images, DdsLevelsComeFromTheFileOrAreMade) {
  gfx::dds_image img;
  img.fmt = gfx::format::a8r8g8b8;
  img.width = img.height = 2;
  img.mip_levels = 2;
  // A face stores its levels one after another: four texels of 4 bytes for the 2 x 2 level, then
  // one for the 1 x 1 level, 20 bytes in all.
  img.faces.emplace_back(4 * 4 + 4);
  // The small level is dark red, unlike any average of the grey one, so the check can tell a
  // stored level from a computed one.
  const std::uint32_t level0[4] = {0xFF101010, 0xFF101010, 0xFF101010, 0xFF101010}, level1 = 0xFF7F0000;
  std::memcpy(img.faces[0].data(), level0, 16);
  std::memcpy(img.faces[0].data() + 16, &level1, 4);
  auto bytes = gfx::write_dds(img);
  ASSERT_FALSE(bytes.empty());
  gfx::texture_load_options opt;
  opt.mip_levels = gfx::texture_load_options::from_file;
  gfx::texture_ptr t;
  ASSERT_EQ(gfx::create_texture_from_memory(*dev, bytes, opt, t), gfx::ok);
  EXPECT_EQ(t->levels(), 2);
  EXPECT_EQ(texel(*t, 1, 0), level1);  // the file's own, not an average

  img.mip_levels = 1;
  // The bytes of the second level go too, so that the data agrees with the new level count.
  img.faces[0].resize(16);
  bytes = gfx::write_dds(img);
  // Zero asks for the full chain, so the missing 1 x 1 level is made from four equal texels and
  // keeps their grey.
  opt.mip_levels = 0;
  ASSERT_EQ(gfx::create_texture_from_memory(*dev, bytes, opt, t), gfx::ok);
  EXPECT_EQ(t->levels(), 2);
  EXPECT_EQ(texel(*t, 1, 0), 0xFF101010u);

  // A cube map file makes a cube texture.
  img.cube = true;
  img.faces.assign(6, img.faces[0]);
  bytes = gfx::write_dds(img);
  ASSERT_EQ(gfx::create_cube_texture_from_memory(*dev, bytes, t), gfx::ok);
  EXPECT_EQ(t->type(), gfx::texture_type::cube);
  // The file holds one level per face, and the second is made on loading.
  EXPECT_EQ(t->levels(), 2);
}

TEST_F(Images, DamagedFilesAreRefused) {
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::png, picture.data(), 3, 2, png));
  // In order: no bytes at all, a DDS signature with its header cut off, bytes with no known
  // signature, and a PNG cut in half.
  const std::vector<std::vector<std::uint8_t>> damaged = {
      {},
      {'D', 'D', 'S', ' ', 1, 2, 3},
      {0x12, 0x34, 0x56, 0x78, 0x9A},
      std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)),
  };
  for (const auto& bytes : damaged) {
    gfx::texture_ptr t;
    // The texture pointer must stay null after a refusal. The byte count is printed to tell which
    // entry failed.
    EXPECT_EQ(gfx::create_texture_from_memory(*dev, bytes, {}, t), gfx::invalid_data) << bytes.size();
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(gfx::create_cube_texture_from_memory(*dev, bytes, t), gfx::invalid_data);
  }
}

TEST_F(Images, TextureIsSavedAsAFile) {
  gfx::texture_ptr t;
  ASSERT_EQ(dev->create_texture(3, 2, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
  ASSERT_EQ(gfx::copy_pixels_to_texture(*t, picture.data(), 3, 2), gfx::ok);
  std::string path = ::testing::TempDir() + "quelmar_saved.png";
  ASSERT_EQ(gfx::save_texture_to_file(*t, gfx::image_file::png, path), gfx::ok);
  std::string bytes;
  ASSERT_TRUE(platform::read_file(path, bytes));
  // Removed before the decoding checks, so a failure there leaves no file behind.
  std::remove(path.c_str());
  std::vector<std::uint32_t> back;
  gfx::image_info info;
  std::string error;
  // The file was read into a string, so its characters are viewed as bytes without a copy, and the
  // string must stay alive during the call.
  ASSERT_TRUE(gfx::decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, back, info, error));
  // Comparing whole vectors checks the texel count and every channel, alpha included.
  EXPECT_EQ(back, picture);
}

}  // namespace
