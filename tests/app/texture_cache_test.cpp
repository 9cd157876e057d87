// The application object's texture cache and texture builders, on the record back end.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/gfx/dds.h"
#include "platform/gfx/image.h"
#include "platform/gfx/record_device.h"
#include "app/d3d_app.h"
#include "support/record_app.h"
#include "support/temp_tree.h"

namespace {

// Blue 100, green 50, red 30, and opaque black.
constexpr std::uint32_t sample = 0xFF1E3264, black = 0xFF000000;

// Tests start with a.jpg, two texels wide: sample, then black, since the texture kinds differ in
// how they treat black. The cache under test is the parallel arrays textures, texture_names,
// texture_kinds and texture_refs in g_app, where one index describes the same entry in all four.
class TextureCache : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    write_picture("a.jpg", 2, 1, {sample, black});
  }
  // Free entries hold a null texture, so a null t is turned away first; it would otherwise match
  // the first free entry.
  int entry_of(const gfx::texture_ptr& t) const {
    for (int i = 0; i < d3d_app::texture_cache_size; ++i)
      if (t && g_app.textures[i] == t) return i;
    return -1;
  }
  // Texel x of level 0 as 0xAARRGGBB.
  static std::uint32_t texel(gfx::texture& t, int x) {
    const std::uint8_t* data = t.level_data(0, 0);
    return gfx::texel_to_argb(t.fmt(), data + x * gfx::bytes_per_texel(t.fmt()));
  }
  temp_tree tree_;
};

TEST_F(TextureCache, SharedLoadsCountReferencesUntilTheLastRelease) {
  gfx::texture_ptr first, second;
  ASSERT_TRUE(g_app.load_texture("a.jpg", first, 0, true));
  ASSERT_TRUE(g_app.load_texture("a.jpg", second, 0, true));
  EXPECT_EQ(first, second);
  int entry = entry_of(first);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(g_app.texture_refs[entry], 2);
  EXPECT_EQ(g_app.texture_names[entry], "a.jpg");

  std::weak_ptr<gfx::texture> watch = first;
  // A result of false means others still hold the texture. The caller's pointer is emptied in
  // either case.
  EXPECT_FALSE(g_app.release_texture(first));
  EXPECT_EQ(first, nullptr);
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(g_app.release_texture(second));
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(watch.expired());
  // The last release clears the whole entry, the cache's own pointer included; otherwise the
  // texture would live on.
  EXPECT_EQ(g_app.textures[entry], nullptr);
  EXPECT_EQ(g_app.texture_names[entry], "");
  EXPECT_EQ(g_app.texture_refs[entry], 0);

  gfx::texture_ptr none;
  EXPECT_TRUE(g_app.release_texture(none));
}

TEST_F(TextureCache, PathsMatchExactlyAndKindsAreSeparateEntries) {
  gfx::texture_ptr plain, keyed, other_case;
  ASSERT_TRUE(g_app.load_texture("a.jpg", plain, 0, true));
  ASSERT_TRUE(g_app.load_texture("a.jpg", keyed, 1, true));
  // The file is found in spite of the capital, but the cache compares names letter by letter, so
  // the same picture is held twice.
  ASSERT_TRUE(g_app.load_texture("A.jpg", other_case, 0, true));
  EXPECT_NE(plain, keyed);
  EXPECT_NE(plain, other_case);
  EXPECT_NE(entry_of(plain), entry_of(keyed));
  EXPECT_EQ(plain->fmt(), gfx::format::r5g6b5);
  EXPECT_EQ(keyed->fmt(), gfx::format::a1r5g5b5);
  // Outside the cache, kind 0 is the plain loader: the file's own format.
  gfx::texture_ptr uncached;
  ASSERT_TRUE(g_app.load_texture("a.jpg", uncached, 0, false));
  EXPECT_EQ(uncached->fmt(), gfx::format::x8r8g8b8);
  EXPECT_EQ(entry_of(uncached), -1);
}

TEST_F(TextureCache, WithTheCacheFullTheTextureIsTheCallersAlone) {
  gfx::texture_ptr filler;
  ASSERT_TRUE(g_app.create_solid_texture(filler, 1, 1, false, 0));
  // An entry counts as taken while it has a texture, so one small filler object in all of them
  // fills the cache.
  for (int i = 0; i < d3d_app::texture_cache_size; ++i) {
    g_app.textures[i] = filler;
    g_app.texture_names[i] = "filler" + std::to_string(i);
    g_app.texture_refs[i] = 1;
  }
  gfx::texture_ptr t;
  ASSERT_TRUE(g_app.load_texture("a.jpg", t, 0, true));
  EXPECT_EQ(entry_of(t), -1);
  std::weak_ptr<gfx::texture> watch = t;
  // With no entry to count references, the release drops the caller's pointer, here the last one.
  EXPECT_TRUE(g_app.release_texture(t));
  EXPECT_TRUE(watch.expired());
}

// A failed load leaves its name in an entry with no texture. Later requests for that name get the
// failure from there until a different load takes the entry over.
TEST_F(TextureCache, FailedLoadStaysFailedUntilItsEntryIsReused) {
  gfx::texture_ptr t;
  EXPECT_FALSE(g_app.load_texture("missing.jpg", t, 0, true));
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(logged("Failed to load missing.jpg\n"));

  // The file appears, but the failed entry answers without a new attempt or log line.
  write_picture("missing.jpg", 1, 1, {sample});
  g_app.log_text.clear();
  EXPECT_FALSE(g_app.load_texture("missing.jpg", t, 0, true));
  EXPECT_EQ(g_app.log_text, "");

  // Another texture takes the failed entry (the first without a texture); then it loads.
  gfx::texture_ptr other;
  ASSERT_TRUE(g_app.load_texture("a.jpg", other, 0, true));
  // Entry 0 now belongs to a.jpg, so nothing remembers the failure and the next load reads the
  // file.
  EXPECT_EQ(g_app.texture_names[0], "a.jpg");
  EXPECT_TRUE(g_app.load_texture("missing.jpg", t, 0, true));
}

TEST_F(TextureCache, MaterialNameMarkersChooseTheKind) {
  tree_.folder("models");
  for (const char* name : {"plain.jpg", "tex_a.jpg", "tex=a.jpg", "t_x=y.jpg", "t#x_y.jpg", "t=x#y.jpg", "rock.jpg"})
    write_picture(std::string("models/") + name, 1, 1, {sample});
  // An underscore gives kind 1, = gives 2 and # gives 3; with several, the highest wins whatever
  // their order, as t_x=y and t#x_y show. A .bmp name falls back to the .jpg beside it. The
  // entry's name is in lower case with a backslash after the folder. A file that is not found
  // returns 0 in spite of its marker.
  struct row {
    const char* name;
    int kind;
    bool found;
    const char* entry;
  } rows[] = {
      {"Plain.JPG", 0, true, "models\\plain.jpg"},   {"tex_a.jpg", 1, true, "models\\tex_a.jpg"},
      {"tex=a.jpg", 2, true, "models\\tex=a.jpg"},   {"t_x=y.jpg", 2, true, "models\\t_x=y.jpg"},
      {"t#x_y.jpg", 3, true, "models\\t#x_y.jpg"},   {"t=x#y.jpg", 3, true, "models\\t=x#y.jpg"},
      {"rock.bmp", 0, true, "models\\rock.jpg"},     {"gone_x.jpg", 0, false, ""},
  };
  for (const auto& r : rows) {
    gfx::texture_ptr t;
    EXPECT_EQ(g_app.load_material_texture("Models", r.name, t, true), r.kind) << r.name;
    EXPECT_EQ(t != nullptr, r.found) << r.name;
    if (t) {
      EXPECT_EQ(g_app.texture_names[entry_of(t)], r.entry);
      EXPECT_EQ(g_app.texture_kinds[entry_of(t)], r.kind);
    }
  }
}

// ---------------------------------------------------------------- texel rules

struct kind_case {
  int kind;
  gfx::format fmt;
  // A 4 x 4 picture has 3 levels when the chain is full: 4, 2 and 1.
  bool full_chain;
  std::uint32_t sample_texel, black_texel;  // expected, as 0xAARRGGBB
};
// GoogleTest finds this by its name and uses it to print a case, in place of the raw bytes.
void PrintTo(const kind_case& c, std::ostream* os) { *os << "kind " << c.kind; }

class KindRules : public TextureCache, public ::testing::WithParamInterface<kind_case> {};

TEST_P(KindRules, FormatLevelsColourKeyAndAlpha) {
  const kind_case& c = GetParam();
  write_picture("k.jpg", 4, 4, {sample, black, sample, sample, sample, sample, sample, sample,
                                sample, sample, sample, sample, sample, sample, sample, sample});
  gfx::texture_ptr t;
  ASSERT_TRUE(g_app.load_texture("k.jpg", t, c.kind, true));
  EXPECT_EQ(t->fmt(), c.fmt);
  EXPECT_EQ(t->levels(), c.full_chain ? 3 : 1);
  std::uint32_t s = texel(*t, 0), b = texel(*t, 1);
  // In 16 bits red 30 becomes 4 of 31, the nearest step, and repeating its bits gives 33 back;
  // cutting off the low bits would have stored 3.
  EXPECT_EQ(s, c.sample_texel) << std::hex << s;
  EXPECT_EQ(b, c.black_texel) << std::hex << b;
}

// 16-bit kinds hold (30, 50, 100) as 5/6/5 or 5/5/5 bits, read back as (33, 48, 99) and
// (33, 49, 99). Kind 2: alpha (100 + 50 + 30) / 3 = 60 on white; kind 3: (180 - 75) / 2 = 52,
// colour kept. Black is keyed out in every kind but 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindRules,
    ::testing::Values(kind_case{0, gfx::format::r5g6b5, true, 0xFF213063, 0xFF000000},
                      kind_case{1, gfx::format::a1r5g5b5, true, 0xFF213163, 0x00000000},
                      kind_case{2, gfx::format::a8r8g8b8, false, 0x3CFFFFFF, 0x00FFFFFF},
                      kind_case{3, gfx::format::a8r8g8b8, false, 0x341E3264, 0x00000000}),
    [](const auto& info) { return "kind_" + std::to_string(info.param.kind); });

TEST_F(TextureCache, DdsFilesKeepTheirTexelsWhateverTheKind) {
  gfx::dds_image img;
  img.fmt = gfx::format::a8r8g8b8;
  img.width = img.height = 4;
  // 16 texels of 4 bytes: the file holds the 4 x 4 level and the loader makes the other two.
  img.faces.emplace_back(64);
  for (int i = 0; i < 16; ++i) std::memcpy(&img.faces[0][4 * i], i == 1 ? &black : &sample, 4);
  auto bytes = gfx::write_dds(img);
  ASSERT_TRUE(platform::write_file_atomic("c.dds", std::string(bytes.begin(), bytes.end())));
  platform::forget_listings();
  gfx::texture_ptr t;
  ASSERT_TRUE(g_app.load_texture("c.dds", t, 2, true));
  EXPECT_EQ(t->fmt(), gfx::format::a8r8g8b8);
  EXPECT_EQ(t->levels(), 3);
  // Kind 2 would have turned the colour white and the black transparent; a DDS file is left as it
  // is, though the kind is still recorded in its cache entry.
  EXPECT_EQ(texel(*t, 0), sample);
  EXPECT_EQ(texel(*t, 1), black);
  EXPECT_EQ(g_app.texture_kinds[entry_of(t)], 2);
}

TEST_F(TextureCache, PngKeepsItsOwnFormatOnlyInFullColour) {
  std::vector<std::uint8_t> png;
  const std::uint32_t half = 0x801E3264;
  ASSERT_TRUE(gfx::encode_image(gfx::image_file::png, &half, 1, 1, png));
  ASSERT_TRUE(platform::write_file_atomic("p.png", std::string(png.begin(), png.end())));
  platform::forget_listings();
  for (bool full : {false, true}) {
    g_app.full_color = full;
    gfx::texture_ptr t;
    ASSERT_TRUE(g_app.load_texture("p.png", t, 0, true));
    EXPECT_EQ(t->fmt(), full ? gfx::format::a8r8g8b8 : gfx::format::r5g6b5);
    if (full) {
      EXPECT_EQ(texel(*t, 0), half);
    }
    // Without the release the second round would find the 16-bit texture under the same name and
    // kind.
    g_app.release_texture(t);
  }
  g_app.full_color = false;
}

// ---------------------------------------------------------------- builders

TEST_F(TextureCache, BumpMapHoldsHalfTheWrappedBlueDifferences) {
  // Blue per column 0, 5, 6, 20 and per row +0, +1, +3, +8 (green and red stay 0).
  std::vector<std::uint32_t> px;
  // A texel's du is half of its right neighbour minus its left, with the edges wrapped: column 0
  // has 5 on the right and 20 on the left, so -15 / 2 is cut to -7. dv does the same with the rows
  // below and above.
  const int column[4] = {0, 5, 6, 20}, row[4] = {0, 1, 3, 8};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) px.push_back(0xFF000000u | static_cast<std::uint32_t>(column[x] + row[y]));
  write_picture("bump.jpg", 4, 4, px);
  gfx::texture_ptr t;
  ASSERT_TRUE(g_app.create_bump_map_from_file("bump.jpg", t));
  ASSERT_EQ(t->fmt(), gfx::format::v8u8);
  const auto* v = reinterpret_cast<const std::int8_t*>(t->level_data(0, 0));
  // du by column: (5 - 20) / 2, (6 - 0) / 2, (20 - 5) / 2, (0 - 6) / 2, truncated towards zero.
  const int du[4] = {-7, 3, 7, -3};
  // dv by row: (1 - 8) / 2, (3 - 0) / 2, (8 - 1) / 2, (0 - 3) / 2.
  const int dv[4] = {-3, 1, 3, -1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(v[2 * (y * 4 + x)], du[x]) << x << "," << y;
      EXPECT_EQ(v[2 * (y * 4 + x) + 1], dv[y]) << x << "," << y;
    }
  gfx::texture_ptr none;
  EXPECT_FALSE(g_app.create_bump_map_from_file("nothing.jpg", none));
  EXPECT_EQ(none, nullptr);
}

TEST_F(TextureCache, ABumpMapWhoseTextureCannotBeLockedIsNoBumpMap) {
  write_picture("bump.jpg", 4, 4, std::vector<std::uint32_t>(16, 0xFF000010));
  // The test sets this first and then replaces the fixture's device with one from a new adapter,
  // which refuses to lock v8u8.
  gfx::record_config().unlockable_format = gfx::format::v8u8;
  auto adapter = gfx::create_adapter(gfx::backend::record);
  g_app.device.reset();
  ASSERT_EQ(adapter->create_device(g_app.present_params, 0, g_app.device), gfx::ok);
  gfx::texture_ptr t;
  g_app.load_texture("a.jpg", t, 0, false);  // something in the caller's pointer before the call
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(g_app.create_bump_map_from_file("bump.jpg", t));
  EXPECT_EQ(t, nullptr);
  // The configuration is shared with later tests, so it goes back to its defaults.
  gfx::record_config() = gfx::record_adapter_config{};
}

TEST_F(TextureCache, NormalMapOfFlatAndSlopedPictures) {
  write_picture("flat.jpg", 3, 2, std::vector<std::uint32_t>(6, 0xFF404040));
  gfx::texture_ptr flat;
  ASSERT_TRUE(g_app.get_normal_map("flat.jpg", flat, false, 1.0f));
  ASSERT_EQ(flat->fmt(), gfx::format::a8r8g8b8);
  const std::uint8_t* b = flat->level_data(0, 0);
  for (int i = 0; i < 6; ++i) {
    // In memory order blue, green, red, alpha: with no slope the normal points straight out, full
    // in blue, and 128 stands for zero in the other two.
    const std::uint8_t expected[4] = {255, 128, 128, 255};
    EXPECT_EQ(std::memcmp(b + 4 * i, expected, 4), 0) << i;
  }

  // Grey 10 x column: s steps by 30 to the right, and wraps from 90 back to 0.
  std::vector<std::uint32_t> ramp;
  // The three channels add up to 30, 60, 90 and 120. The step to the right is 30, and from the
  // last column round to the first it is 30 - 120 = -90.
  for (int x = 0; x < 4; ++x) ramp.push_back(0xFF000000u | 0x010101u * static_cast<std::uint32_t>(10 * x + 10));
  write_picture("ramp.jpg", 4, 1, ramp);
  gfx::texture_ptr sloped;
  ASSERT_TRUE(g_app.get_normal_map("ramp.jpg", sloped, false, 1.0f));
  b = sloped->level_data(0, 0);
  // dx 30: n = 255 / sqrt(30^2 + 255^2); dx -90 at the right edge.
  const std::uint8_t first[4] = {253, 157, 128, 255}, last[4] = {240, 43, 128, 255};
  // 255 / sqrt(30^2 + 255^2) is 0.993: 255 times that is 253, and 30 times it plus 128 is 157.
  // With one row, up and down wrap onto the texel itself, which leaves 128 in red. At the right
  // edge the factor is 0.943, giving 240 and 43.
  EXPECT_EQ(std::memcmp(b, first, 4), 0) << int(b[0]) << " " << int(b[1]) << " " << int(b[2]);
  EXPECT_EQ(std::memcmp(b + 12, last, 4), 0) << int(b[12]) << " " << int(b[13]) << " " << int(b[14]);
}

// A cached normal map is stored under the file's name with kind 0, the same key as the plain
// picture. While it is held, a plain load of that file gets the normal map and counts as one more
// reference to it.
TEST_F(TextureCache, NormalMapsShareTheCacheKeyOfPlainTextures) {
  gfx::texture_ptr normal, again, plain;
  ASSERT_TRUE(g_app.get_normal_map("a.jpg", normal, true, 1.0f));
  ASSERT_TRUE(g_app.get_normal_map("a.jpg", again, true, 1.0f));
  EXPECT_EQ(normal, again);
  ASSERT_TRUE(g_app.load_texture("a.jpg", plain, 0, true));
  EXPECT_EQ(plain, normal);  // whichever was made first
  EXPECT_EQ(g_app.texture_refs[entry_of(normal)], 3);
}

TEST_F(TextureCache, TilesAreCutColumnByColumn) {
  // 512 x 256: each 128 x 64 tile is filled with 16 x column + row in blue.
  std::vector<std::uint32_t> px(512 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) px[y * 512 + x] = 0xFF000000u | static_cast<std::uint32_t>(16 * (x / 128) + y / 64);
  write_picture("clouds.jpg", 512, 256, px);
  gfx::texture_ptr tiles[16];
  ASSERT_TRUE(g_app.load_texture_tiles("clouds.jpg", tiles, 4, 4));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The array runs down a column before it moves right: tiles[6] is column 1, row 2 and holds
      // 16 + 2 = 18.
      const gfx::texture_ptr& t = tiles[i * 4 + j];
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->width(), 128);
      EXPECT_EQ(t->height(), 64);
      EXPECT_EQ(texel(*t, 0) & 0xFF, static_cast<std::uint32_t>(16 * i + j));
      const std::uint8_t* last = t->level_data(0, 0) + (128 * 64 - 1) * 4;
      EXPECT_EQ(last[0], 16 * i + j);
    }
  EXPECT_FALSE(g_app.load_texture_tiles("absent.jpg", tiles, 4, 4));
}

TEST_F(TextureCache, SolidTexturesAndRenderTargetHelpers) {
  gfx::texture_ptr solid;
  ASSERT_TRUE(g_app.create_solid_texture(solid, 3, 2, true, 0x80112233));
  // Both rows: texels are tightly packed, the second row starts at texel 3.
  ASSERT_EQ(gfx::row_pitch(solid->fmt(), 3), 12u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(texel(*solid, y * 3 + x), 0x80112233u) << x << "," << y;

  gfx::texture_ptr target;
  ASSERT_TRUE(g_app.create_render_target_texture(target, 16, 8, gfx::format::x8r8g8b8));
  EXPECT_TRUE(target->is_render_target());
  gfx::texture_ptr kept = target;
  // The new size is ignored and the call still succeeds, so a caller that wants another size has
  // to empty the pointer first.
  EXPECT_TRUE(g_app.create_render_target_texture(target, 32, 32, gfx::format::x8r8g8b8));
  EXPECT_EQ(target, kept);  // an existing object is left alone

  gfx::surface_ptr surface;
  ASSERT_TRUE(g_app.create_render_target_surface(surface, 512, 512, gfx::format::r32f));
  EXPECT_EQ(surface->fmt(), gfx::format::r32f);
  gfx::render_to_surface_ptr rts;
  ASSERT_TRUE(g_app.create_render_to_surface(rts, 64, 32, gfx::format::a8r8g8b8));
  ASSERT_NE(rts->depth_surface(), nullptr);
  EXPECT_EQ(rts->depth_surface()->fmt(), gfx::format::d16);

  // A failure goes through the result check and leaves the pointer empty.
  gfx::texture_ptr bad;
  EXPECT_FALSE(g_app.create_render_target_texture(bad, 0, 8, gfx::format::x8r8g8b8));
  EXPECT_EQ(bad, nullptr);
  // The log line carries the name of the result and the source file of the check that failed.
  EXPECT_TRUE(logged("GFX_INVALID_CALL"));
  EXPECT_TRUE(logged("d3d_app_textures.cpp line"));
}

}  // namespace
