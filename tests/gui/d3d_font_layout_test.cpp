// Text layout with a font of known cells (10 x 16 texels in a 256 atlas) on a 640 x 480 record
// device: a glyph is 0.03125 x 0.0666667 units and the line step 0.0833333.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "gui/d3d_font.h"
#include "platform/gfx/record_device.h"
#include "support/record_app.h"

namespace {

constexpr float gw = 0.03125f, gh = 16.0f / 240.0f, step = 2.5f * 16.0f / 480.0f;

float snap_x(float x) { return x - std::fmod(x, 1.001f / 640.0f); }
float snap_y(float y) { return y - std::fmod(y, 1.001f / 480.0f); }

class Layout : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    font.tex_width = font.tex_height = 256;
    for (auto& c : font.glyph_coords) {
      c[0] = 0;
      c[1] = 0;
      c[2] = 10.0f / 256;
      c[3] = 16.0f / 256;
    }
    // 'W' is twice as wide, so positions show which glyph went where.
    font.glyph_coords['W' - 32][2] = 20.0f / 256;
  }
  int glyphs() const { return static_cast<int>(font.triangle_count / 2); }
  // Bottom-left corner of queued glyph i.
  float gx(int i) const { return font.vertices[i * 6].x; }
  float gy(int i) const { return font.vertices[i * 6].y; }
  gfx::record_log& record() { return dynamic_cast<gfx::record_log&>(*g_app.device); }
  d3d_font font{"NULL", 16, 0};
};

TEST_F(Layout, FirstPositionSnapsTowardZeroToPixelSteps) {
  font.queue_text_at(0.1f, 0.2f, "A", 0xFFFFFFFF, 1, 1);
  EXPECT_NEAR(gx(0), 0.0985359f, 1e-6);
  EXPECT_NEAR(gx(0), 63 * 1.001f / 640, 1e-6);
  font.begin();
  font.queue_text_at(-0.1f, 0.0f, "A", 0xFFFFFFFF, 1, 1);
  EXPECT_NEAR(gx(0), -0.0985359f, 1e-6);
}

TEST_F(Layout, GlyphQuadCoversItsCellWithTheCallsColour) {
  font.queue_text_at(0, 0, "A", 0x80FF0000, 1, 1);
  const glyph_vertex* v = font.vertices.get();
  const float r = 10.0f / 256, b = 16.0f / 256;
  const float expect[6][4] = {{0, 0, 0, b}, {0, gh, 0, 0}, {gw, 0, r, b}, {gw, gh, r, 0}, {gw, 0, r, b}, {0, gh, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].x, expect[i][0], 1e-6) << i;
    EXPECT_NEAR(v[i].y, expect[i][1], 1e-6) << i;
    EXPECT_FLOAT_EQ(v[i].u, expect[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].v, expect[i][3]) << i;
    EXPECT_EQ(v[i].color, 0x80FF0000u);
    EXPECT_EQ(v[i].z, 0.0f);
  }
}

TEST_F(Layout, LineBreakReturnsToTheLineStartOneStepLower) {
  font.queue_text_at(0.2f, 0.3f, "AW\nA", 0xFFFFFFFF, 1, 1);
  ASSERT_EQ(glyphs(), 3);
  EXPECT_NEAR(gx(1), gx(0) + gw, 1e-6);
  EXPECT_NEAR(gx(2), gx(0), 1e-6);
  EXPECT_NEAR(gy(2), gy(0) - step, 1e-6);
  EXPECT_NEAR(step, 0.0833333f, 1e-6);
  EXPECT_NEAR(g_text_end_x, gx(0) + gw, 1e-6);
}

TEST_F(Layout, MeasureCountsEveryDrawnByte) {
  const struct {
    const char* text;
    int width, height;
  } cases[] = {
      {"", 0, 16}, {"AB", 20, 16}, {"AB\nW", 20, 36}, {"A\nWWW", 60, 36}, {"\xE9t\xE9", 30, 16}, {"A\tB", 20, 16},
  };
  for (const auto& c : cases) {
    int size[2] = {-1, -1};
    ASSERT_TRUE(font.measure_text(c.text, size));
    EXPECT_EQ(size[0], c.width) << c.text;
    EXPECT_EQ(size[1], c.height) << c.text;
  }
  int size[2] = {7, 7};
  EXPECT_FALSE(font.measure_text(nullptr, size));
  EXPECT_EQ(size[0], 7);
  EXPECT_FALSE(font.measure_text("A", nullptr));
}

TEST_F(Layout, AlignmentFlagsPlaceTheFirstGlyph) {
  const float x1 = -0.5f, y1 = -0.25f, x2 = 0.5f, y2 = 0.25f;
  const float tw = 20.0f / 640, th = 16.0f / 480;  // half the size of "AB" in units
  const struct {
    int flags;
    float x, y;
  } cases[] = {
      {text_flag::centre, (snap_x(x1) + x2) / 2 - tw, (snap_y(y1) + y2) / 2 - th},
      {text_flag::centre | text_flag::centre_vertically, (snap_x(x1) + x2) / 2 - tw, (snap_y(y1) + y2) / 2 - th},
      {text_flag::centre_vertically, snap_x(x1), (snap_y(y1) + y2) / 2 - th},
      {text_flag::centre_top, (snap_x(x1) + x2) / 2 - tw, y2 - th},
      {0, snap_x(x1) + 0.1f, snap_y(y1) + 0.05f},
  };
  for (const auto& c : cases) {
    font.begin();
    font.queue_text_box(x1, y1, x2, y2, "AB", c.flags, 0.1f, 0.05f, 1, 1, 0xFFFFFFFF);
    ASSERT_EQ(glyphs(), 2) << c.flags;
    EXPECT_NEAR(gx(0), c.x, 1e-6) << c.flags;
    EXPECT_NEAR(gy(0), c.y, 1e-6) << c.flags;
  }
}

// Several lines centred: the block from the first line's top to the last line's foot sits about
// the box's middle, not hanging from it.
TEST_F(Layout, CentredLinesSitAboutTheMiddleOfTheBox) {
  const float x1 = -0.5f, y1 = -0.25f, x2 = 0.5f, y2 = 0.25f;
  for (int flags : {int{text_flag::centre}, int{text_flag::centre_vertically}}) {
    font.begin();
    font.queue_text_box(x1, y1, x2, y2, "AB\nA\nW", flags, 0, 0, 1, 1, 0xFFFFFFFF);
    ASSERT_EQ(glyphs(), 4) << flags;
    EXPECT_NEAR(gy(3), gy(0) - 2 * step, 1e-6) << flags;
    EXPECT_NEAR((gy(0) + gh + gy(3)) / 2, (snap_y(y1) + y2) / 2, 1e-6) << flags;
  }
}

TEST_F(Layout, WordWrapMovesTheWordThatWouldCrossAndDropsItsSpace) {
  font.queue_text_box(0, -0.5f, 0.2f, 0.5f, "AAAA AAAA", text_flag::word_wrap, 0, 0.3f, 1, 1, 0xFFFFFFFF);
  ASSERT_EQ(glyphs(), 8);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(gx(i), i * gw, 1e-6);
    EXPECT_NEAR(gx(4 + i), i * gw, 1e-6);
    EXPECT_NEAR(gy(4 + i), gy(0) - step, 1e-6);
  }
  // Without the flag the space is a glyph and the second word runs on (and out of the box).
  font.begin();
  font.queue_text_box(0, -0.5f, 0.2f, 0.5f, "AAAA AAAA", 0, 0, 0.3f, 1, 1, 0xFFFFFFFF);
  EXPECT_EQ(glyphs(), 6);
  EXPECT_NEAR(gy(5), gy(0), 1e-6);
}

TEST_F(Layout, WordWrapMeasuresAccentedLettersOfTheWordAhead) {
  // Bytes 128..255 are letters with glyphs: a word of them that would cross the edge moves to
  // the next line like any other.
  for (const char* word : {"AAAA", "\xE9\xE9\xE9\xE9", "A\xFC\xDF" "A"}) {
    font.begin();
    const std::string text = std::string("AAAA ") + word;
    font.queue_text_box(0, -0.5f, 0.2f, 0.5f, text.c_str(), text_flag::word_wrap, 0, 0.3f, 1, 1, 0xFFFFFFFF);
    ASSERT_EQ(glyphs(), 8) << word;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(gx(4 + i), i * gw, 1e-6) << word;
      EXPECT_NEAR(gy(4 + i), gy(0) - step, 1e-6) << word;
    }
  }
}

TEST_F(Layout, GlyphsWithCentresOutsideTheBoxAreLeftOutInPlace) {
  // Ten glyphs from x 0 in a box 0.2 wide: centres up to 0.2 are kept, the word is not broken.
  font.queue_text_box(0, -0.5f, 0.2f, 0.5f, "AAAAAAAAAA", text_flag::word_wrap, 0, 0, 1, 1, 0xFFFFFFFF);
  ASSERT_EQ(glyphs(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(gx(i), i * gw, 1e-6);
  EXPECT_NEAR(g_text_end_x, 10 * gw, 1e-5);
  // A first glyph above the box is dropped; the second line keeps its place.
  font.begin();
  font.queue_text_box(0, -0.5f, 0.5f, 0.03f, "W\nA", 0, 0, 0.5f, 1, 1, 0xFFFFFFFF);
  ASSERT_EQ(glyphs(), 1);
  EXPECT_NEAR(gy(0), snap_y(-0.5f) + 0.5f - step, 1e-6);
  EXPECT_NEAR(gx(0), 0, 1e-6);
}

TEST_F(Layout, BatchHoldsAtMost10239Glyphs) {
  const std::string text(10240, 'A');
  font.queue_text_at(0, 0, text.c_str(), 0xFFFFFFFF, 1, 1);
  EXPECT_EQ(font.triangle_count, 2u * d3d_font::max_glyphs);
  EXPECT_EQ(font.vertex_cursor, font.vertices.get() + 6 * d3d_font::max_glyphs);
  font.queue_text_at(0, 0, "B", 0xFFFFFFFF, 1, 1);
  EXPECT_EQ(font.triangle_count, 2u * d3d_font::max_glyphs);
  // The pen advanced over the dropped glyph.
  EXPECT_NEAR(g_text_end_x, gw, 1e-6);
}

TEST_F(Layout, CaretGoesBeforeTheNearestGlyph) {
  const struct {
    const char* text;
    float px, py;
    int index;
  } cases[] = {
      {"ABC", 2 * gw, 0, 2},        {"ABC", 2 * gw + 0.01f, 0.01f, 2}, {"ABC", -0.5f, 0, 0},
      {"\nAB", 0, -step, 1},         {"AB\nCD", gw, -step, 4},         {"ABC", 5000, 0, 0},
      {"", 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(font.char_index_at(0, 0, 0.5f, 0.5f, c.text, 0, 0, 0, 1, 1, c.px, c.py), c.index)
        << c.text << " at " << c.px << "," << c.py;
  // A space that wraps is no candidate: the caret after "AAAA" lands on the next line's start.
  EXPECT_EQ(font.char_index_at(0, 0, 0.2f, 0.5f, "AAAA AAAA", text_flag::word_wrap, 0, 0, 1, 1, 0, -step), 5);
}

TEST_F(Layout, ImmediateTextLeavesTheQueuedBatchAlone) {
  font.queue_text_at(0, 0, "AB", 0xFF00FF00, 1, 1);
  std::vector<glyph_vertex> before(font.vertices.get(), font.vertices.get() + 12);
  font.draw_text_box(-0.5f, -0.5f, 0.5f, 0.5f, "XYZ", 0, 0, 0, 1, 1, 0xFFFF0000);
  EXPECT_EQ(font.triangle_count, 4u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(font.vertices[i].color, before[i].color);
  EXPECT_EQ(d3d_font::immediate_glyph_count(), 3);
  EXPECT_EQ(d3d_font::immediate_vertices()[0].color, 0xFFFF0000u);
}

TEST_F(Layout, BatchDrawsOnceWithPointFilteringAndEmpties) {
  font.queue_text_at(0, 0, "AB", 0xFFFFFFFF, 1, 1);
  font.queue_text_at(0, 0.5f, "C", 0xFFFFFFFF, 1, 1);
  record().clear_log();
  font.end();
  const std::vector<std::string> expected = {
      "set_texture 0 #0",           "sampler_state 0 6 1", "sampler_state 0 5 1", "sampler_state 0 7 0",
      "set_fvf 0x142",              "draw_primitive_from_memory 4 6 24",
      "sampler_state 0 6 2",        "sampler_state 0 5 2", "sampler_state 0 7 2", "set_texture 0 #0"};
  EXPECT_EQ(record().log(), expected);
  EXPECT_EQ(font.triangle_count, 0u);
  record().clear_log();
  font.end();
  for (const auto& line : record().log()) EXPECT_EQ(line.find("draw"), std::string::npos) << line;
}

TEST_F(Layout, ImmediateFilteringFollowsFlagTwo) {
  for (int flags : {0, text_flag::linear_filter}) {
    record().clear_log();
    font.draw_text_box(-0.5f, -0.5f, 0.5f, 0.5f, "A", flags, 0, 0, 1, 1, 0xFFFFFFFF);
    const auto& log = record().log();
    auto draw = std::find(log.begin(), log.end(), "draw_primitive_from_memory 4 2 24");
    ASSERT_NE(draw, log.end());
    // The last minification filter set before the draw.
    std::string min_before;
    for (auto it = log.begin(); it != draw; ++it)
      if (it->rfind("sampler_state 0 6 ", 0) == 0) min_before = *it;
    EXPECT_EQ(min_before, flags ? "sampler_state 0 6 2" : "sampler_state 0 6 1");
    EXPECT_EQ(log[log.size() - 4], "sampler_state 0 6 2");
    EXPECT_EQ(log[log.size() - 2], "sampler_state 0 7 2");
  }
}

}  // namespace
