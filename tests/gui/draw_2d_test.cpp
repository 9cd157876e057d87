// The overlay drawing object on the record device: fonts and their scales, text entry points,
// clip planes, text scale, submissions, textures from resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "platform/gfx/image.h"
#include "platform/gfx/record_device.h"
#include "support/record_app.h"
#include "world/scene_proxie.h"

namespace {

// The overlay tests read results in two places: the device's call log, and the vertices and
// triangle counts that the overlay and its fonts keep. The overlay is built with its fonts in
// place, before SetUp runs, so most tests draw without calling create_fonts.
class Overlay : public record_app_test {
 protected:
  // Looked up afresh on every use, because a test may replace the device. The cast by reference
  // throws if the current device keeps no log.
  gfx::record_log& record() { return dynamic_cast<gfx::record_log&>(*g_app.device); }
  int count_prefix(const std::string& prefix) {
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    return static_cast<int>(std::count_if(record().log().begin(), record().log().end(),
                                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  bool has_line(const std::string& line) {
    const auto& log = record().log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Gives every font of the active table 10 x 16 texel cells in a 256 atlas.
  void grid_cells(draw_2d& d) {
    // Writes through the pointers of the active table, so fonts outside it keep their cells. After
    // another set is made active this has to be called again.
    for (d3d_font* f : d.fonts) {
      f->tex_width = f->tex_height = 256;
      for (auto& c : f->glyph_coords) {
        c[0] = c[1] = 0;
        c[2] = 10.0f / 256;
        c[3] = 16.0f / 256;
      }
    }
  }
  draw_2d overlay;
};

// A screen size with the font scales expected for the first and the second set.
struct scale_case {
  int width, height;
  float first, second;
};
void PrintTo(const scale_case& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class FontScales : public Overlay, public ::testing::WithParamInterface<scale_case> {};

TEST_P(FontScales, FontsFollowTheClampedScreenHeight) {
  // The new device and both screen scales must be in place before create_fonts, which works out
  // the font scales from them.
  make_device(GetParam().width, GetParam().height);
  overlay.screen_scale_x = GetParam().width / 640.0f;
  overlay.screen_scale_y = GetParam().height / 480.0f;
  overlay.create_fonts();
  for (int i = 0; i < draw_2d::font_slots; ++i) {
    EXPECT_FLOAT_EQ(overlay.font_set_1[i]->scale, GetParam().first) << i;
    EXPECT_FLOAT_EQ(overlay.font_set_2[i]->scale, GetParam().second) << i;
    EXPECT_TRUE(overlay.font_set_1[i]->texture) << i;
  }
}

// The first scale is the screen height over 960, held between 0.5 and 1.125, and the second is
// half of it. 1080 gives 1.125; 2160 would give 2.25 and is cut to 1.125; 240 would give 0.25 and
// is raised to 0.5.
INSTANTIATE_TEST_SUITE_P(Viewports, FontScales,
                         ::testing::Values(scale_case{640, 480, 0.5f, 0.25f}, scale_case{1920, 1080, 1.125f, 0.5625f},
                                           scale_case{3840, 2160, 1.125f, 0.5625f},
                                           scale_case{320, 240, 0.5f, 0.25f}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(Overlay, FontKindsPickTheirFonts) {
  // Kinds are not slot numbers: the tests below find kind 6 in slot 3 and kind 3 in slot 4 of the
  // set.
  const struct {
    int kind;
    std::uint32_t height, flags;
  } cases[] = {{0, 16, 0}, {1, 16, 1}, {2, 16, 4}, {3, 24, 1}, {4, 18, 1}, {5, 12, 0}, {6, 36, 1}};
  for (const auto& c : cases) {
    d3d_font* f = overlay.font_of_kind(c.kind);
    ASSERT_TRUE(f) << c.kind;
    EXPECT_EQ(f->height, c.height) << c.kind;
    EXPECT_EQ(f->flags, c.flags) << c.kind;
    EXPECT_STREQ(f->name, "NULL");
  }
  // Kinds just outside 0 to 6 give null, and the drawing calls must cope with that.
  EXPECT_EQ(overlay.font_of_kind(7), nullptr);
  EXPECT_EQ(overlay.font_of_kind(-1), nullptr);
}

TEST_F(Overlay, TextGoesToTheKindsQueueOnly) {
  grid_cells(overlay);
  // Unknown kinds must queue nothing, neither in their own right nor by falling back to some other
  // font.
  for (int kind : {7, -1}) overlay.draw_text_kind(-1, -1, 1, 1, "AB", 0xFFFFFFFF, 1, 1, kind, 0);
  overlay.draw_text_at(0, 0, "AB", 0xFFFFFFFF, 1, 1, 8);
  for (d3d_font* f : overlay.font_set_1) EXPECT_EQ(f->triangle_count, 0u);
  overlay.draw_text_kind(-1, -1, 1, 1, "AB", 0xFFFFFFFF, 1, 1, 6, 0);
  overlay.draw_text_at(0, 0, "C", 0xFFFFFFFF, 1, 1, 3);
  // A glyph is two triangles, so "AB" leaves 4 in the slot for kind 6 and "C" leaves 2 in the slot
  // for kind 3.
  EXPECT_EQ(overlay.font_set_1[3]->triangle_count, 4u);
  EXPECT_EQ(overlay.font_set_1[4]->triangle_count, 2u);
  // Queued text is drawn when its kind's batch ends.
  record().clear_log();
  // Ending kind 3 draws its two triangles and empties that queue, while the four triangles of kind
  // 6 go on waiting.
  overlay.end_text(3);
  EXPECT_TRUE(has_line("draw_primitive_from_memory 4 2 24"));
  EXPECT_EQ(overlay.font_set_1[4]->triangle_count, 0u);
  EXPECT_EQ(overlay.font_set_1[3]->triangle_count, 4u);
  // The second set takes the text while it is the active table.
  std::copy(std::begin(overlay.font_set_2), std::end(overlay.font_set_2), overlay.fonts);
  // The table now points at the second set, whose fonts have not had the test cells yet.
  grid_cells(overlay);
  // The boolean chooses slot 1 here, and slot 0 when false, as the colour test below shows.
  overlay.draw_text_rgba(-1, -1, 1, 1, "X", 1, 1, 1, 1, true, 0);
  EXPECT_EQ(overlay.font_set_2[1]->triangle_count, 2u);
  EXPECT_EQ(overlay.font_set_1[1]->triangle_count, 0u);
}

TEST_F(Overlay, FloatColoursBecomeArgbBytes) {
  // Channels are multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and becomes 7F, 0.25
  // gives 63.75 and becomes 3F. Alpha goes in the top byte, then red, green and blue.
  const struct {
    float r, g, b, a;
    std::uint32_t argb;
  } cases[] = {{1, 0.5f, 0, 1, 0xFFFF7F00}, {0, 0, 0, 0, 0}, {0.5f, 1, 0.25f, 0.5f, 0x7F7FFF3F}, {0, 0, 1, 1, 0xFF0000FF}};
  for (const auto& c : cases) EXPECT_EQ(draw_2d::argb_of(c.r, c.g, c.b, c.a), c.argb);
  grid_cells(overlay);
  overlay.draw_text_rgba(-1, -1, 1, 1, "A", 1, 0.5f, 0, 1, false, 0);
  EXPECT_EQ(overlay.font_set_1[0]->vertices[0].color, 0xFFFF7F00u);
}

TEST_F(Overlay, SmallTextSizeFactors) {
  grid_cells(overlay);
  // This path draws at once through the buffer shared by immediate text, so the results are read
  // there and not from a font's queue.
  overlay.draw_text_small(-1, -1, 1, 1, "A", 0xFFFFFFFF, 1, false, 0);
  ASSERT_EQ(d3d_font::immediate_glyph_count(), 1);
  const glyph_vertex* v = d3d_font::immediate_vertices();
  // Vertices 0, 1 and 2 are the bottom left, top left and bottom right corners. The plain cell is
  // 10 / 320 wide and 16 / 240 high in units; small text takes 0.75 and 0.56 of that.
  EXPECT_NEAR(v[2].x - v[0].x, 0.75f * 0.03125f, 1e-6);
  EXPECT_NEAR(v[1].y - v[0].y, 0.56f * 16.0f / 240.0f, 1e-6);
  // Text scales multiply in.
  overlay.text_scale_x = 2;
  // Asked for at size 1 with kind 0, so the doubled width comes from text_scale_x alone. The
  // pointer v still refers to the same buffer, which now holds the new glyph.
  overlay.draw_text_box_kind(-1, -1, 1, 1, "A", 0xFFFFFFFF, 1, 1, 0, 0);
  EXPECT_NEAR(v[2].x - v[0].x, 2 * 0.03125f, 1e-6);
}

TEST_F(Overlay, TextScaleUndoesTheWindowScale) {
  overlay.screen_scale_x = 3;
  overlay.screen_scale_y = 2.25f;
  gfx::device& d = *g_app.device;
  // The text scale is the screen scale divided by the scaling found in the world matrix: 3 / 2 =
  // 1.5 and 2.25 / 2 = 1.125.
  d.set_transform(gfx::ts::world, mat4::scaling(2, 2, 1));
  overlay.update_text_scale();
  EXPECT_FLOAT_EQ(overlay.text_scale_x, 1.5f);
  EXPECT_FLOAT_EQ(overlay.text_scale_y, 1.125f);
  // Turning and moving do not change the length of the matrix's axes, so the divisor is 1. Reading
  // just the diagonal would give cos 0.7, about 0.76.
  d.set_transform(gfx::ts::world, mat4::rotation_z(0.7f) * mat4::translation(0.3f, 0.1f, 0));
  overlay.update_text_scale();
  EXPECT_NEAR(overlay.text_scale_x, 3, 1e-5);
  EXPECT_NEAR(overlay.text_scale_y, 2.25f, 1e-5);
}

TEST_F(Overlay, ClipPlanesFollowARotatedAndMovedWindow) {
  gfx::device& d = *g_app.device;
  const mat4 window = mat4::rotation_z(0.5f) * mat4::translation(0.3f, -0.2f, 0);
  d.set_transform(gfx::ts::world, window);
  overlay.set_clip_rect(-0.2f, -0.1f, 0.4f, 0.3f);
  // Bits 0 to 3 switch on the four planes, one for each side of the rectangle.
  EXPECT_EQ(d.render_state(gfx::rs::clip_plane_enable), 15u);
  float planes[4][4];
  for (int i = 0; i < 4; ++i) d.get_clip_plane(i, planes[i]);
  // Window-local points: which plane (if any) cuts them away.
  const struct {
    float x, y;
    int cut;
  } cases[] = {{0.1f, 0.1f, -1}, {-0.19f, -0.09f, -1}, {0.39f, 0.29f, -1}, {0.1f, -0.15f, 0},
               {0.1f, 0.35f, 1}, {-0.25f, 0.1f, 2}, {0.45f, 0.1f, 3}};
  for (const auto& c : cases) {
    // The planes are stored in world space, so the window-local point has to be carried there
    // first. A negative plane value means the point is cut away; points that no plane cuts have
    // cut set to -1.
    const vec3 p = transform_coord({c.x, c.y, 0}, window);
    for (int i = 0; i < 4; ++i) {
      const float side = planes[i][0] * p.x + planes[i][1] * p.y + planes[i][2] * p.z + planes[i][3];
      if (i == c.cut)
        EXPECT_LT(side, 0) << c.x << "," << c.y << " plane " << i;
      else
        EXPECT_GE(side, 0) << c.x << "," << c.y << " plane " << i;
    }
  }
  // Clearing the enable mask is what ends the clipping; planes left enabled would go on cutting
  // later draws.
  disable_clip_planes();
  EXPECT_EQ(d.render_state(gfx::rs::clip_plane_enable), 0u);
}

TEST_F(Overlay, PrimitivesSubmitOnceOrNotAtAll) {
  // The logged numbers are primitive type, primitive count and vertex size in bytes. By Direct3D's
  // numbering 2 is a line list, 3 a line strip, 4 a triangle list and 5 a triangle strip. A ring
  // of 36 segments is thus one strip of 72 triangles, and a thick rectangle is four edges of two
  // triangles.
  const struct {
    const char* name;
    std::function<void(draw_2d&)> draw;
    const char* line;  // null: no draw at all
  } cases[] = {
      {"circle", [](draw_2d& o) { o.draw_circle(0, 0, 0.1f, 0xFFFFFFFF, 12, 0, 0.75f); }, "draw_primitive_from_memory 2 12 16"},
      {"circle of none", [](draw_2d& o) { o.draw_circle(0, 0, 0.1f, 0xFFFFFFFF, 0, 0, 0.75f); }, nullptr},
      {"negative fill", [](draw_2d& o) { o.fill_circle(0, 0, 0.1f, 0xFFFFFFFF, -4, 0, 0.75f); }, nullptr},
      {"ring", [](draw_2d& o) { o.fill_ring(0, 0, 1, 1.3f, 0x80000000, 36, 0); }, "draw_primitive_from_memory 5 72 16"},
      {"ring of none", [](draw_2d& o) { o.fill_ring(0, 0, 1, 1.3f, 0x80000000, 0, 0); }, nullptr},
      {"grid", [](draw_2d& o) { o.draw_grid(-1, -1, 1, 1, 5, 5, 0xFFFFFFFF); }, "draw_primitive_from_memory 2 12 16"},
      {"rect", [](draw_2d& o) { o.draw_rect(-1, -1, 1, 1, 0xFFFFFFFF); }, "draw_primitive_from_memory 3 4 16"},
      {"check mark", [](draw_2d& o) { o.fill_check_mark(0, 0, 1, 1, 0xFFFFFFFF); }, "draw_primitive_from_memory 5 4 16"},
      {"hull", [](draw_2d& o) { o.fill_hull_symbol_table(0, 0, 0.1f, 0.5f, 0, 0xFFFFFFFF); }, "draw_primitive_from_memory 5 8 16"},
      {"tick circle", [](draw_2d& o) { o.draw_tick_circle(0, 0, 0.07f, 0xFF000000); }, "draw_primitive_from_memory 2 27 16"},
      {"no pairs", [](draw_2d& o) { o.draw_thick_lines(o.vertex_list, 0, 0.002f); }, nullptr},
      {"thick rect", [](draw_2d& o) { o.draw_rect_thick(0, 0, 1, 1, 0xFFFFFFFF); }, "draw_primitive_from_memory 4 8 16"},
      {"x mark", [](draw_2d& o) { o.fill_x_mark(0, 0, 1, 1, 0xFFFFFFFF); }, "draw_primitive_from_memory 4 4 16"},
  };
  for (const auto& c : cases) {
    record().clear_log();
    c.draw(overlay);
    if (c.line) {
      EXPECT_EQ(count_prefix("draw_"), 1) << c.name;
      EXPECT_TRUE(has_line(c.line)) << c.name;
      EXPECT_TRUE(has_line("set_fvf 0x42")) << c.name;
    } else {
      // A shape with no segments must leave before touching the device, so even state changes are
      // unwelcome in the log.
      EXPECT_TRUE(record().log().empty()) << c.name;
    }
  }
}

// Each marker kind draws as its shape does when asked directly; kinds beyond five draw nothing.
TEST_F(Overlay, MarkersDrawTheirKindsShape) {
  // Indexed by marker kind, with the arguments that a marker at (0.2, 0.3) of size 0.05 should
  // lead to. Kinds 1 and 3 are the same arrow a quarter turn apart, and kind 5 is a rectangle
  // twice as wide as high.
  const std::function<void(draw_2d&)> shapes[] = {
      [](draw_2d& o) { o.draw_cross_3d(0.2f, 0.3f, 0, 0.05f, 0xFFFF0000); },
      [](draw_2d& o) { o.draw_arrow(0.2f, 0.3f, 0.05f, 0, 0xFFFF0000); },
      [](draw_2d& o) { o.draw_circle(0.2f, 0.3f, 0.05f, 0xFFFF0000, 12, 0, 1); },
      [](draw_2d& o) { o.draw_arrow(0.2f, 0.3f, 0.05f, 1.5707964f, 0xFFFF0000); },
      [](draw_2d& o) { o.draw_ticks_8(0.2f, 0.3f, 0.05f, 0.1f, 0xFFFF0000); },
      [](draw_2d& o) { o.draw_rect(0.1f, 0.25f, 0.3f, 0.35f, 0xFFFF0000); },
  };
  for (int kind = 0; kind < 6; ++kind) {
    record().clear_log();
    shapes[kind](overlay);
    const std::vector<std::string> direct = record().log();
    // The log records calls but not positions, so the points are compared too. They are copied
    // here because the marker is built in the same vertex_list.
    const std::vector<color_vertex> direct_points(overlay.vertex_list, overlay.vertex_list + 8);
    record().clear_log();
    overlay.draw_marker(0.2f, 0.3f, 0.05f, kind, 0xFFFF0000);
    EXPECT_FALSE(direct.empty()) << kind;
    EXPECT_EQ(record().log(), direct) << kind;
    for (int i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(overlay.vertex_list[i].x, direct_points[static_cast<std::size_t>(i)].x) << kind << " " << i;
      EXPECT_FLOAT_EQ(overlay.vertex_list[i].y, direct_points[static_cast<std::size_t>(i)].y) << kind << " " << i;
    }
  }
  // Kinds past the table and a negative one must not reach any shape.
  for (const int kind : {6, 7, -1, 1000}) {
    record().clear_log();
    overlay.draw_marker(0.2f, 0.3f, 0.05f, kind, 0xFFFF0000);
    EXPECT_TRUE(record().log().empty()) << kind;
  }
}

TEST_F(Overlay, BoxDropLineIsDrawnInWorldSpaceAndTheTransformComesBack) {
  gfx::device& d = *g_app.device;
  // A pure translation, so the world position of the box's origin is easy to read back as (5, 7,
  // 9).
  const mat4 node = mat4::translation(5, 7, 9);
  d.set_transform(gfx::ts::world, node);
  const float a[3] = {-1, -1, -1}, b[3] = {1, 1, 1};
  record().clear_log();
  overlay.draw_box_3d(a, b, 3, 0xFFFF0000);
  EXPECT_TRUE(has_line("draw_primitive_from_memory 3 19 16"));
  // The box goes out as one line strip, followed by the drop line as a single separate line.
  EXPECT_TRUE(has_line("draw_primitive_from_memory 2 1 16"));
  // vertex_list now holds the drop line's two ends, from the box's origin at height 7 down to -3,
  // the argument 3 with its sign turned. The points are already world positions, so leaving the
  // node's matrix active would shift them a second time.
  EXPECT_FLOAT_EQ(overlay.vertex_list[0].x, 5);
  EXPECT_FLOAT_EQ(overlay.vertex_list[0].y, 7);
  EXPECT_FLOAT_EQ(overlay.vertex_list[1].y, -3);
  EXPECT_FLOAT_EQ(overlay.vertex_list[1].z, 9);
  // Compared byte for byte, so whatever is drawn next under this node sees exactly the matrix that
  // was set before.
  EXPECT_EQ(std::memcmp(&d.transform(gfx::ts::world), &node, sizeof node), 0);
}

TEST_F(Overlay, ReleaseTwiceFindsNothingTheSecondTime) {
  // The active table holds the same pointers as one of the sets, so it has to be cleared along
  // with both of them; a pointer left there would outlive its font.
  overlay.release();
  for (int i = 0; i < draw_2d::font_slots; ++i) {
    EXPECT_EQ(overlay.fonts[i], nullptr);
    EXPECT_EQ(overlay.font_set_1[i], nullptr);
    EXPECT_EQ(overlay.font_set_2[i], nullptr);
  }
  overlay.release();
  overlay.draw_text_kind(-1, -1, 1, 1, "A", 0xFFFFFFFF, 1, 1, 0, 0);  // no font: nothing
  overlay.end_text(0);
}

// ---------------------------------------------------------------- textures

TEST(OverlayTextures, AlphaFromBrightness) {
  // Mode 2 turns the colour white and takes the mean as alpha: (30 + 60 + 90) / 3 = 60. Mode 3
  // keeps the colour, with alpha twice the sum up to 255: 60 gives 120. The mode 4 results fit 510
  // minus half the sum, again up to 255: 600 gives 210 and 765 gives 128. Mode 5 changes nothing.
  const struct {
    int mode;
    std::uint8_t in[4];  // blue, green, red, alpha
    std::uint8_t out[4];
  } cases[] = {
      {2, {30, 60, 90, 255}, {255, 255, 255, 60}}, {3, {30, 60, 90, 0}, {30, 60, 90, 255}},
      {4, {30, 60, 90, 0}, {30, 60, 90, 255}},     {4, {255, 255, 255, 0}, {255, 255, 255, 128}},
      {4, {200, 200, 200, 0}, {200, 200, 200, 210}}, {2, {0, 0, 0, 255}, {255, 255, 255, 0}},
      {3, {10, 20, 30, 0}, {10, 20, 30, 120}},    {5, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    std::uint8_t texel[4];
    // The alpha is worked out in place, so a copy is handed over and the table stays as written.
    std::memcpy(texel, c.in, 4);
    derive_alpha(texel, 1, c.mode);
    EXPECT_EQ(std::vector<int>(texel, texel + 4), std::vector<int>(c.out, c.out + 4)) << "mode " << c.mode;
  }
}

// Replaces the overlay's resource lookup with one that knows a single picture, number 343, and
// gives an empty span for other names. The span does not own its bytes, so the encoded bitmap is
// kept in a member.
class OverlayResources : public Overlay {
 protected:
  void SetUp() override {
    Overlay::SetUp();
    // A 2 x 2 bitmap: black, white, grey (200), red.
    const std::uint32_t px[4] = {0xFF000000, 0xFFFFFFFF, 0xFFC8C8C8, 0xFFFF0000};
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, px, 2, 2, picture));
    overlay.resource = [this](std::string_view name) -> std::span<const std::uint8_t> {
      if (name == "bitmap/343") return picture;
      return {};
    };
  }
  std::vector<std::uint8_t> picture;
};

TEST_F(OverlayResources, ModesDeriveTransparency) {
  // Mode 1 stores five bits per channel: grey 200 falls to step 24 of 31 and reads back as 198, or
  // C6, while black becomes transparent. In mode 2 pure red has a mean of 85, hence alpha 55. Mode
  // 4 gives white an alpha of 80 and grey D2.
  const struct {
    int mode;
    gfx::format fmt;
    std::uint32_t texels[4];
  } cases[] = {
      {0, gfx::format::x8r8g8b8, {0xFF000000, 0xFFFFFFFF, 0xFFC8C8C8, 0xFFFF0000}},
      {1, gfx::format::a1r5g5b5, {0x00000000, 0xFFFFFFFF, 0xFFC6C6C6, 0xFFFF0000}},
      {2, gfx::format::a8r8g8b8, {0x00FFFFFF, 0xFFFFFFFF, 0xC8FFFFFF, 0x55FFFFFF}},
      {3, gfx::format::a8r8g8b8, {0x00000000, 0xFFFFFFFF, 0xFFC8C8C8, 0xFFFF0000}},
      {4, gfx::format::a8r8g8b8, {0xFF000000, 0x80FFFFFF, 0xD2C8C8C8, 0xFFFF0000}},
  };
  for (const auto& c : cases) {
    gfx::texture_ptr slot;
    ASSERT_TRUE(overlay.load_resource_texture(343, slot, c.mode)) << c.mode;
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->fmt(), c.fmt) << c.mode;
    std::vector<std::uint32_t> argb(4);
    // Whatever the stored format, the texels are widened to 32-bit ARGB so that one table can
    // describe them.
    ASSERT_TRUE(gfx::level_to_argb(slot->fmt(), slot->level_data(0, 0), 2, 2, argb.data()));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(argb[i], c.texels[i]) << "mode " << c.mode << " texel " << i;
  }
}

TEST_F(OverlayResources, MissingPictureLeavesTheSlotEmpty) {
  gfx::texture_ptr slot;
  // The slot is filled before each failing load. This shows that failure empties it, so no old
  // picture stays behind under a new request.
  ASSERT_TRUE(overlay.load_resource_texture(343, slot, 0));
  EXPECT_FALSE(overlay.load_resource_texture(999, slot, 0));
  EXPECT_FALSE(slot);
  EXPECT_TRUE(logged("No picture resource 999"));
  ASSERT_TRUE(overlay.load_resource_texture(343, slot, 0));
  EXPECT_FALSE(overlay.reload_texture("graphics\\none.jpg", slot));
  EXPECT_FALSE(slot);
  char text[8] = "keep";
  // Unlike a texture slot, the caller's text buffer keeps its contents when the resource is not
  // found.
  EXPECT_FALSE(load_text_resource(12345, text, sizeof text));
  EXPECT_STREQ(text, "keep");
}

TEST_F(OverlayResources, TexturedRectanglesBindDrawAndUnbind) {
  gfx::texture_ptr slot;
  ASSERT_TRUE(overlay.load_resource_texture(343, slot, 0));
  record().clear_log();
  overlay.draw_texture(-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, slot);
  const std::string bind = "set_texture 0 #" + std::to_string(slot->id());
  // Two triangles of 24-byte vertices with the texture bound just around them. Setting texture 0
  // to none afterwards keeps it from colouring later untextured draws.
  const std::vector<std::string> expected = {bind, "set_fvf 0x142", "draw_primitive_from_memory 4 2 24",
                                             "set_texture 0 #0"};
  EXPECT_EQ(record().log(), expected);
  record().clear_log();
  overlay.draw_texture_part(0, 0, 1, 1, -0.5f, -0.5f, 2, 2, 0xFFFFFFFF, slot);
  const auto& log = record().log();
  ASSERT_GE(log.size(), 8u);
  // In Direct3D's numbering sampler states 1 and 2 are the horizontal and vertical address modes,
  // 3 is clamp and 1 is wrap. Clamping comes before the draw and wrapping is restored as the very
  // last step.
  EXPECT_EQ(log[0], "sampler_state 0 1 3");
  EXPECT_EQ(log[1], "sampler_state 0 2 3");
  EXPECT_EQ(log[log.size() - 2], "sampler_state 0 1 1");
  EXPECT_EQ(log[log.size() - 1], "sampler_state 0 2 1");
}

}  // namespace
