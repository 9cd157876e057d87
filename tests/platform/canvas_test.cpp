// The GDI stand-in: shapes with pens and brushes, fonts and text into a memory picture.
#include "platform/canvas.h"

#include <gtest/gtest.h>

namespace {

using platform::rgb;

// Pixels read back as 0xAARRGGBB words, so rgb(255, 0, 0) has to compare equal to 0xFFFF0000.
// Black with full alpha is also what a canvas is expected to hold where nothing was drawn.
constexpr std::uint32_t argb_black = 0xFF000000, argb_red = 0xFFFF0000, argb_blue = 0xFF0000FF,
                        argb_green = 0xFF00FF00;

// Rows lie one after another without padding. There is no range check, so x and y must be inside
// the canvas.
std::uint32_t at(const platform::canvas& c, int x, int y) { return c.pixels()[y * c.width() + x]; }

TEST(Canvas, RectangleIsOutlinedByThePenAndFilledByTheBrushWithoutItsRightAndBottom) {
  platform::canvas c(20, 20);
  c.select(std::make_shared<platform::pen>(platform::pen_style::solid, 1, rgb(255, 0, 0)));
  c.select(std::make_shared<platform::brush>(rgb(0, 0, 255)));
  // The far corner is exclusive: this covers x 2..9 and y 2..7. (9, 7) is therefore the last
  // outlined corner, and (10, 5) and (5, 8) lie just outside.
  c.rectangle(2, 2, 10, 8);
  EXPECT_EQ(at(c, 2, 2), argb_red);
  EXPECT_EQ(at(c, 9, 7), argb_red);
  EXPECT_EQ(at(c, 9, 4), argb_red);
  EXPECT_EQ(at(c, 5, 5), argb_blue);
  EXPECT_EQ(at(c, 10, 5), argb_black);
  EXPECT_EQ(at(c, 5, 8), argb_black);
  EXPECT_EQ(at(c, 1, 1), argb_black);

  // A hollow brush leaves the inside alone; a pen of width 2 covers two pixels inside the edge.
  c.fill(rgb(0, 0, 0));
  c.select(std::make_shared<platform::brush>(0, true));
  c.select(std::make_shared<platform::pen>(platform::pen_style::solid, 2, rgb(0, 255, 0)));
  // The wide outline grows inwards, so the left edge takes columns 2 and 3 and the untouched
  // inside begins at column 4.
  c.rectangle(2, 2, 12, 12);
  EXPECT_EQ(at(c, 2, 6), argb_green);
  EXPECT_EQ(at(c, 3, 6), argb_green);
  EXPECT_EQ(at(c, 4, 6), argb_black);
  EXPECT_EQ(at(c, 6, 6), argb_black);
}

TEST(Canvas, LinesLeaveOutTheirLastPixel) {
  platform::canvas c(16, 16);
  c.select(std::make_shared<platform::pen>(platform::pen_style::solid, 1, rgb(0, 255, 0)));
  c.move_to(1, 10);
  c.line_to(8, 10);
  for (int x = 1; x < 8; ++x) EXPECT_EQ(at(c, x, 10), argb_green) << x;
  EXPECT_EQ(at(c, 8, 10), argb_black);
  EXPECT_EQ(at(c, 4, 9), argb_black);
  // The position moved: the next line goes on from there.
  c.line_to(8, 14);
  // The second line runs down column 8 from (8, 10). Had line_to left the position at (1, 10), it
  // would slant and miss this pixel.
  EXPECT_EQ(at(c, 8, 12), argb_green);
}

TEST(Canvas, PolygonIsFilledByTheBrushAndOutlinedByThePen) {
  platform::canvas c(20, 20);
  c.select(std::make_shared<platform::pen>(platform::pen_style::solid, 1, rgb(255, 0, 0)));
  c.select(std::make_shared<platform::brush>(rgb(0, 0, 255)));
  // The last corner does not repeat the first, so the red pixel at (2, 7) shows that the closing
  // edge is drawn. Unlike the rectangle's, the right edge lies on x = 12 itself.
  const platform::point square[4] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  c.polygon(square, 4);
  EXPECT_EQ(at(c, 7, 7), argb_blue);
  EXPECT_EQ(at(c, 2, 7), argb_red);
  EXPECT_EQ(at(c, 12, 7), argb_red);
  EXPECT_EQ(at(c, 15, 7), argb_black);
  // Too few points draw nothing.
  c.fill(rgb(0, 0, 0));
  // A null array must be refused even with a valid count, before a point is read.
  c.polygon(square, 1);
  c.polygon(nullptr, 4);
  EXPECT_EQ(at(c, 7, 7), argb_black);
}

// A quarter turn about (50, 50): logical (x, y) lands at (50 - y, 50 + x).
TEST(Canvas, TheWorldTransformTurnsLinesFillsAndText) {
  platform::canvas c(100, 100);
  platform::world_transform quarter;
  // With x' = m11 x + m21 y + dx and y' = m12 x + m22 y + dy, these values give x' = 50 - y and y'
  // = 50 + x.
  quarter.m11 = 0;
  quarter.m12 = 1;
  quarter.m21 = -1;
  quarter.m22 = 0;
  quarter.dx = 50;
  quarter.dy = 50;
  c.set_world_transform(quarter);
  EXPECT_FALSE(c.get_world_transform().is_identity());
  c.select(std::make_shared<platform::pen>(platform::pen_style::solid, 1, rgb(0, 255, 0)));
  c.move_to(10, 0);
  c.line_to(30, 0);  // lands beside the column x = 50 from y = 60 to 80 (pixel centres turn too)
  EXPECT_TRUE(at(c, 49, 70) == argb_green || at(c, 50, 70) == argb_green);
  // This is where the line would be if only the shift by (50, 50) were applied.
  EXPECT_EQ(at(c, 70, 50), argb_black);
  c.fill_rect(-20, -40, -10, -30, platform::brush(rgb(255, 0, 0)));  // lands on x 80..90, y 30..40
  EXPECT_EQ(at(c, 85, 35), argb_red);
  // A quarter turn the other way would put the rectangle's middle here: 50 - 35 = 15 and 50 + 15 =
  // 65.
  EXPECT_EQ(at(c, 15, 65), argb_black);

  // Text runs down the picture instead of across it.
  platform::font_desc d;
  d.height = 16;
  auto f = platform::font::create(d);
  ASSERT_TRUE(f);
  // The clear must reach the whole picture although the turn is still set; otherwise the red
  // rectangle would be counted as pixels outside the text.
  c.fill(rgb(0, 0, 0));
  c.select(f);
  c.set_text_color(rgb(255, 255, 255));
  c.set_background_opaque(false);
  c.text_out(0, -16, "MMMM");
  // Logical x 0..~56 and y -16..0 land on columns 50..66 and rows 50 on.
  int inside = 0, outside = 0;
  // The box allows two pixels of slack on its left, right and top. It has no lower limit, because
  // the length of the text depends on the font.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (at(c, x, y) != argb_black) ++(x >= 48 && x <= 68 && y >= 48 ? inside : outside);
  EXPECT_GT(inside, 30);
  EXPECT_EQ(outside, 0);

  // Back to the identity: no turn.
  c.set_world_transform({});
  c.fill(rgb(0, 0, 0));
  c.move_to(10, 0);
  c.line_to(30, 0);
  EXPECT_EQ(at(c, 20, 0), argb_green);
}

TEST(Canvas, EllipseFillsItsMiddleNotItsCorners) {
  platform::canvas c(30, 20);
  // Without a pen the brush alone decides which pixels are covered, so the corners test the shape
  // of the fill.
  c.select(std::make_shared<platform::pen>(platform::pen_style::none, 1, 0));
  c.select(std::make_shared<platform::brush>(rgb(255, 0, 0)));
  c.ellipse(0, 0, 30, 20);
  EXPECT_EQ(at(c, 15, 10), argb_red);
  EXPECT_EQ(at(c, 1, 10), argb_red);
  // Measured from the centre (15, 10) with half axes 15 and 10, this pixel's middle gives 0.81 +
  // 0.72 = 1.53, above 1 and so outside.
  EXPECT_EQ(at(c, 1, 1), argb_black);
  EXPECT_EQ(at(c, 28, 18), argb_black);
}

TEST(Canvas, FontsFollowGdiHeights) {
  // A positive height is the whole cell, a negative one the character height without internal
  // leading, and zero asks for the default. The cell for -20 depends on the font's leading, hence
  // a range.
  struct row {
    int height;
    int cell_min, cell_max;
  } rows[] = {{18, 18, 18}, {-20, 21, 26}, {0, 16, 16}};
  for (const auto& r : rows) {
    platform::font_desc d;
    d.height = r.height;
    auto f = platform::font::create(d);
    ASSERT_NE(f, nullptr) << "no font file";
    EXPECT_GE(f->cell_height(), r.cell_min) << r.height;
    EXPECT_LE(f->cell_height(), r.cell_max) << r.height;
  }
  platform::font_desc regular, bold;
  regular.height = bold.height = 18;
  bold.weight = 700;
  int rw = 0, bw = 0, h = 0;
  platform::font::create(regular)->measure("Wide text", rw, h);
  platform::font::create(bold)->measure("Wide text", bw, h);
  EXPECT_GT(bw, rw);
}

TEST(Canvas, TextIsDrawnInsideItsMeasuredBox) {
  platform::canvas c(80, 40);
  platform::font_desc d;
  d.height = 18;
  d.weight = 700;
  auto f = platform::font::create(d);
  ASSERT_NE(f, nullptr);
  c.select(f);
  int w = 0, h = 0;
  c.measure_text("Hi", w, h);
  EXPECT_EQ(h, 18);
  int w2 = 0;
  c.measure_text("HiHi", w2, h);
  // Exactly twice the width means that each character adds a whole-pixel advance, with no kerning
  // and nothing extra at the end.
  EXPECT_EQ(w2, 2 * w);

  c.set_text_color(rgb(255, 255, 255));
  // Only glyph pixels should be counted, so the background box is left undrawn.
  c.set_background_opaque(false);
  c.text_out(5, 6, "Hi");
  int lit = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      bool inside = x >= 5 && x < 5 + w && y >= 6 && y < 6 + h;
      if (at(c, x, y) != argb_black) (inside ? lit : outside)++;
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(outside, 0);

  // An opaque background fills the box where no glyph is.
  c.set_background_opaque(true);
  c.set_background_color(rgb(0, 0, 255));
  c.text_out(40, 6, "Hi");
  // The first and last pixels of the measured box carry no glyph ink, so they show the background;
  // the column after the box must stay untouched.
  EXPECT_EQ(at(c, 40, 6), argb_blue);
  EXPECT_EQ(at(c, 40 + w - 1, 6 + h - 1), argb_blue);
  EXPECT_EQ(at(c, 40 + w, 6), argb_black);
}

TEST(Canvas, Windows1252CharactersMapToTheirCodePoints) {
  // Windows-1252 departs from Latin-1 only in 0x80..0x9F; elsewhere the byte is its own code
  // point.
  EXPECT_EQ(platform::unicode_from_cp1252(0x80), 0x20ACu);
  EXPECT_EQ(platform::unicode_from_cp1252(0x9F), 0x0178u);
  EXPECT_EQ(platform::unicode_from_cp1252(0xE9), 0xE9u);
  EXPECT_EQ(platform::unicode_from_cp1252('A'), static_cast<std::uint32_t>('A'));
  platform::font_desc d;
  d.height = 18;
  auto f = platform::font::create(d);
  ASSERT_NE(f, nullptr);
  int w = 0, h = 0;
  // Where char is signed this byte is -128, so measuring has to widen it as unsigned to reach the
  // entry for 0x80.
  f->measure("\x80", w, h);
  EXPECT_GT(w, 0);
}

}  // namespace
