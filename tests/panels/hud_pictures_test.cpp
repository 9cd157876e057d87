// The HUD and attitude indicator pictures: what the painters draw, recorded, and what lands on
// the real canvas (the horizon against the ladder, the roll, values no int holds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui/draw_2d.h"
#include "panels/hud_canvas.h"
#include "panels/hud_pictures.h"

namespace {

// One recorded call. What a to d hold depends on the kind: both ends of a line, the left, bottom,
// right and top of a rect, the position, size and angle of an arrow or chevron, only the position
// of a text. Numbers a call does not have stay 0.
struct drawn {
  std::string kind, text;
  float a = 0, b = 0, c = 0, d = 0;
  bool rolled = false;
};

// Stands in for the canvas: the painters draw through hud_surface, so the tests can look at the
// calls and their order without any pixels.
class recording_surface final : public hud_surface {
 public:
  void prepare(bool attitude) override { add({attitude ? "prepare attitude" : "prepare hud", ""}); }
  void line(float x0, float y0, float x1, float y1) override { add({"line", "", x0, y0, x1, y1}); }
  void text(float x, float y, std::string_view s) override { add({"text", std::string(s), x, y}); }
  void arrow(float x, float y, float size, float angle) override { add({"arrow", "", x, y, size, angle}); }
  // The unnamed fourth argument is not recorded; a to d hold the position, the size and the angle.
  void chevron(float x, float y, float size, float, float angle) override { add({"chevron", "", x, y, size, angle}); }
  void rect(float l, float b, float r, float t) override { add({"rect", "", l, b, r, t}); }
  void rotated_rect(float x, float y, float hw, float hh, float) override { add({"rotated_rect", "", x, y, hw, hh}); }
  // The flag is set after this call is recorded and cleared before end_rolled is, so only what is
  // drawn between the two is marked as rolled.
  void begin_rolled(float roll) override {
    add({"begin_rolled", "", roll});
    rolled_ = true;
  }
  void end_rolled() override {
    rolled_ = false;
    add({"end_rolled", ""});
  }
  void fill_rolled(int l, int t, int r, int b, fill_kind k) override {
    add({k == fill_kind::ground ? "ground" : "sky", "", float(l), float(t), float(r), float(b)});
  }

  std::vector<drawn> ops;
  // Rolled texts are left out because their coordinates are those before the turn. The result
  // keeps the drawing order, which the heading test relies on.
  std::vector<drawn> texts_at_y(float y) const {
    std::vector<drawn> out;
    for (const auto& o : ops)
      if (o.kind == "text" && !o.rolled && std::fabs(o.b - y) < 1e-4f) out.push_back(o);
    return out;
  }
  // Gives the first match, or null when the text was not drawn. The pointer leads into ops and is
  // good only until another call is recorded.
  const drawn* text(const std::string& t) const {
    for (const auto& o : ops)
      if (o.kind == "text" && o.text == t) return &o;
    return nullptr;
  }
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the rest of the text.
  bool has_text_starting(const std::string& prefix) const {
    return std::any_of(ops.begin(), ops.end(),
                       [&](const drawn& o) { return o.kind == "text" && o.text.rfind(prefix, 0) == 0; });
  }
  int count(const std::string& kind) const {
    return static_cast<int>(std::count_if(ops.begin(), ops.end(), [&](const drawn& o) { return o.kind == kind; }));
  }

 private:
  void add(drawn d) {
    d.rolled = rolled_;
    ops.push_back(std::move(d));
  }
  bool rolled_ = false;
};

hud_values with_vehicle(int type) {
  hud_values v;
  v.has_vehicle = true;
  v.vehicle.type = type;
  return v;
}

TEST(HudPainters, HeadingZeroReadsFrom340To020WithNorthUnderTheIndex) {
  // Both painters must draw the same heading tape, so one set of expectations serves for the two.
  for (bool attitude : {false, true}) {
    recording_surface s;
    hud_values v;
    attitude ? paint_attitude_status(v, s) : paint_hud_status(v, s);
    std::vector<std::string> labels;
    for (const auto& t : s.texts_at_y(0.82f)) labels.push_back(t.text);
    // The labels are compared in drawing order, left of north first: 20 degrees below zero has to
    // wrap to 340 and not show as a negative number.
    EXPECT_EQ(labels, (std::vector<std::string>{"340", "350", "000", "010", "020"})) << attitude;
    ASSERT_NE(s.text("000"), nullptr);
    // A text's x is its left edge, so the label starts 0.03 left of the centre to stand under the
    // index at 0.
    EXPECT_NEAR(s.text("000")->a, -0.03f, 1e-4f);
  }
}

TEST(HudPainters, WithoutAVehicleOnlyTapesWindAndTheCentredChevron) {
  recording_surface s;
  hud_values v;
  v.wind_direction = 3.1415927f;  // from straight ahead
  paint_hud_status(v, s);
  EXPECT_EQ(s.count("rect"), 0);  // no readout boxes, no flight path marker
  EXPECT_EQ(s.count("rotated_rect"), 0);
  // Asserted, not only expected, because the iterator found next is dereferenced without a check.
  ASSERT_EQ(s.count("chevron"), 1);
  const auto chevron = std::find_if(s.ops.begin(), s.ops.end(), [](const drawn& o) { return o.kind == "chevron"; });
  EXPECT_FLOAT_EQ(chevron->a, 0);
  EXPECT_FLOAT_EQ(chevron->b, -0.04f);
  EXPECT_NE(s.text("Wind"), nullptr);
  for (const char* absent : {"Gear", "Trim", "Wpt", "Station", "Body Temp"}) EXPECT_FALSE(s.has_text_starting(absent)) << absent;
  // The roll scale and ladder come last on the HUD, first on the attitude indicator.
  EXPECT_EQ(s.ops.back().kind, "end_rolled");
  recording_surface a;
  paint_attitude_status(v, a);
  // Entry 0 is the prepare call. The two fills have to come before the ladder and the scales,
  // since they would paint over anything drawn earlier.
  EXPECT_EQ(a.ops[1].kind, "begin_rolled");
  EXPECT_EQ(a.ops[2].kind, "ground");
  EXPECT_EQ(a.ops[3].kind, "sky");
}

TEST(HudPainters, ASpeedOfZeroStillDrawsTheTapeWithNegativeLabels) {
  recording_surface s;
  hud_values v = with_vehicle(4);
  paint_hud_status(v, s);
  // The labels are left-aligned texts, so their x is the tape's place less an offset.
  const float label_x = -0.6f - 0.26f;  // "-20" is three characters
  const struct {
    const char* text;
    // Ten units of speed take 0.16 of height: -20 gives -20 / 10 * 0.16 = -0.32. The text is
    // looked for 0.03 higher, at -0.29, because its y is its top edge.
    float y;
  } want[] = {{"-20", -0.32f}, {"-10", -0.16f}, {"000", 0.0f}, {"010", 0.16f}, {"020", 0.32f}};
  for (const auto& w : want) {
    // The text alone is not enough, since the heading tape also draws "000", "010" and "020"; the
    // x tells the speed tape's labels from those.
    const auto it = std::find_if(s.ops.begin(), s.ops.end(), [&](const drawn& o) {
      return o.kind == "text" && o.text == w.text && std::fabs(o.a - label_x) < 1e-4f;
    });
    ASSERT_NE(it, s.ops.end()) << w.text;
    EXPECT_NEAR(it->b, w.y + 0.03f, 1e-4f) << w.text;
  }
}

TEST(HudPainters, StatusLinesByVehicleAndPainter) {
  struct line_case {
    const char* name;
    hud_values v;
    bool attitude;
    const char* line;
    float x, y;
  };
  // The balloon and the submarine get the same flow of 0.25, but the balloon's line shows it with
  // the sign turned: -25% against 25%.
  auto balloon = with_vehicle(9);
  balloon.vehicle.flow = 0.25f;
  balloon.vehicle.balloon_volume = 2.5f;
  auto sub = with_vehicle(12);
  sub.vehicle.flow = 0.25f;
  sub.vehicle.ballast = 0.5f;
  // The station counts as loaded, yet its weapon is destroyed, and that must win: the line reads
  // [Empty].
  auto armed = with_vehicle(4);
  armed.vehicle.selected_station = 2;
  armed.vehicle.station_loaded = true;
  armed.vehicle.weapon_destroyed = true;
  auto hang = with_vehicle(1);
  hang.vehicle.weight_shift = 0.5f;
  hang.vehicle.speed_bar = 0.2f;
  auto plane = with_vehicle(4);
  // Step 3 shows as 30%, so one step is ten percent. The trim is held in radians and shown in
  // degrees: 0.1 * 57.3 = 5.73, printed as 5.7.
  auto flaps = with_vehicle(4);
  flaps.vehicle.has_flaps = true;
  flaps.vehicle.flaps_step = 3;
  flaps.vehicle.trim = 0.1f;
  // Plain formatting to one decimal would print this as "-0.0", so the sign has to be dropped once
  // the value has been rounded.
  auto nose_down = with_vehicle(4);
  nose_down.vehicle.trim = -0.0001f;  // -0.006 degrees
  auto running = with_vehicle(4);
  running.vehicle.has_engine = true;
  running.vehicle.engine_on = true;
  // Just above one half on purpose: 50.1 percent has to show as 51, so the throttle is rounded up
  // and not to the nearest.
  running.vehicle.throttle = 0.501f;
  running.vehicle.fuel = 0.25f;
  // Copied after the running engine is filled in, so only the switch differs and the fuel still
  // has to be shown.
  auto stopped = running;
  stopped.vehicle.engine_on = false;
  // Each row names its painter, because the HUD and the attitude indicator word the engine line
  // differently.
  const line_case cases[] = {
      {"balloon flow", balloon, false, "Flow -25% - Volume 2.5", -0.3f, -0.62f},
      {"sub flow", sub, false, "Flow 25% - Ballast 50%", -0.3f, -0.62f},
      {"destroyed weapon", armed, false, "[Empty]", -0.85f, -0.72f},
      {"its station", armed, false, "Station 2", -0.85f, -0.82f},
      {"weight shift", hang, false, "Weight Shift 50% - Speed Bar 20% - Trim 0.0", -0.3f, -0.82f},
      {"trim only", plane, false, "Trim 0.0", -0.3f, -0.82f},
      {"a trim that rounds to zero has no sign", nose_down, false, "Trim 0.0", -0.3f, -0.82f},
      {"flaps", flaps, true, "Flaps 30% - Trim 5.7", -0.3f, -0.82f},
      {"HUD engine", running, false, "Trottle 51% - Fuel 25%", -0.3f, -0.92f},
      {"attitude engine", running, true, "Throttle 51% - Fuel 25%", -0.3f, -0.92f},
      {"engine off", stopped, true, "Engine OFF - Fuel 25%", -0.3f, -0.92f},
      {"gear and hook", plane, true, "Gear Down - Hook Up", -0.3f, -0.72f},
      {"body temperature", plane, false, "Body Temp 0", -0.85f, -0.92f},
  };
  for (const auto& c : cases) {
    recording_surface s;
    c.attitude ? paint_attitude_status(c.v, s) : paint_hud_status(c.v, s);
    const drawn* t = s.text(c.line);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_NEAR(t->a, c.x, 1e-5f) << c.name;
    EXPECT_NEAR(t->b, c.y, 1e-5f) << c.name;
  }
  recording_surface s;
  paint_hud_status(balloon, s);
  EXPECT_FALSE(s.has_text_starting("Body Temp"));  // not for balloons
}

// 1e30 and NaN come through as values, not as a hang or undefined conversions.
TEST(HudPainters, ValuesNoIntHoldsShowAsZeroAndThePaintFinishes) {
  hud_values v = with_vehicle(8);
  v.heading = 1e30f;
  v.pitch = std::nanf("");
  v.roll = 1e30f;
  // The ladder's spacing is divided by the field of view, so a tiny one drives the rungs far
  // beyond what an int can hold.
  v.fov = 1e-30f;
  v.vehicle.altitude = 1e30f;
  v.vehicle.speed = std::nanf("");
  v.vehicle.vertical_speed = 1e30f;
  v.vehicle.rotor_speed = std::nanf("");
  v.vehicle.rotor_torque = -1e30f;
  v.vehicle.has_engine = true;
  v.vehicle.engine_on = true;
  v.vehicle.throttle = 1e30f;
  v.vehicle.fuel = std::nanf("");
  v.wind_direction = std::nanf("");
  for (bool attitude : {false, true}) {
    recording_surface s;
    attitude ? paint_attitude_status(v, s) : paint_hud_status(v, s);
    EXPECT_NE(s.text("Rotor RPM 0 - Torque 0"), nullptr);
    EXPECT_NE(s.text(attitude ? "Throttle 0% - Fuel 0%" : "Trottle 0% - Fuel 0%"), nullptr);
    EXPECT_NE(s.text("0000"), nullptr);  // the altitude tape at 0
    // Every recorded coordinate is checked, not only the texts, because a NaN in one input could
    // otherwise slip into a line or a marker unseen.
    for (const auto& o : s.ops)
      EXPECT_TRUE(std::isfinite(o.a) && std::isfinite(o.b) && std::isfinite(o.c) && std::isfinite(o.d)) << o.kind;
  }
}

// ---- the real canvas

class HudCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::font_desc f;
    f.height = 18;
    f.weight = 700;
    tools_.font = platform::font::create(f);
    tools_.white_brush = std::make_shared<platform::brush>(platform::rgb(255, 255, 255));
    tools_.black_pen = std::make_shared<platform::pen>(platform::pen_style::solid, 2, platform::rgb(0, 0, 0));
    tools_.white_pen = std::make_shared<platform::pen>(platform::pen_style::solid, 2, platform::rgb(255, 255, 255));
    tools_.ground_brush = std::make_shared<platform::brush>(ground);
    tools_.sky_brush = std::make_shared<platform::brush>(sky);
  }
  // The canvas object is new for each call but the picture stays, so a test can paint twice and
  // see the second painting over the first.
  void paint(const hud_values& v, bool attitude) {
    hud_canvas s(picture_, tools_);
    attitude ? paint_attitude_status(v, s) : paint_hud_status(v, s);
  }
  // Three clearly different colours, so a single pixel tells which fill or pen reached it.
  static constexpr platform::colorref ground = platform::rgb(84, 52, 14), sky = platform::rgb(60, 92, 170),
                                      white = platform::rgb(255, 255, 255);
  platform::canvas picture_{640, 480};
  hud_canvas::tools tools_;
};

TEST_F(HudCanvas, AtPitchZeroAndFovOneTheHorizonIsTheZeroRung) {
  hud_values v;
  paint(v, true);
  // The horizon splits rows 239 and 240; the 0 rung (x -0.15..0.15, 2 px pen) lies on it.
  EXPECT_EQ(picture_.get_pixel(150, 236), sky);
  // Columns 150 and 490 lie 170 pixels either side of the centre, away from the ladder, so only
  // the fills show there. Rows 236 and 243 keep a few pixels clear of the horizon.
  EXPECT_EQ(picture_.get_pixel(150, 243), ground);
  EXPECT_EQ(picture_.get_pixel(490, 236), sky);
  EXPECT_EQ(picture_.get_pixel(490, 243), ground);
  for (int x : {300, 340}) EXPECT_EQ(picture_.get_pixel(x, 240), white) << x;
  EXPECT_EQ(picture_.get_pixel(362, 240), ground);  // past the rung's end, short of its label
  // A wider field of view packs the rungs closer; the horizon stays.
  v.fov = 2;
  paint(v, true);
  EXPECT_EQ(picture_.get_pixel(150, 236), sky);
  EXPECT_EQ(picture_.get_pixel(150, 243), ground);
  // One unit of height is 240 pixels and one degree takes 0.0628 of it, divided by the field of
  // view: 240 * 5 * 0.0628 / 2 = 37.68, cut to 37, which puts the rung on row 203. At a field of
  // view of 1 it would be 75 pixels above the horizon.
  const int five_degrees = 240 - static_cast<int>(240 * 5 * 0.0628 / 2);
  EXPECT_EQ(picture_.get_pixel(310, five_degrees), white);
}

TEST_F(HudCanvas, AtRoll30SkyAndGroundLieWhereTheTurnedHorizonPutsThem) {
  hud_values v;
  v.roll = 30 / 57.29578f;
  paint(v, true);
  // The roll is in radians; the same cosine and sine turn each tested pixel back below.
  const float c = std::cos(v.roll), s = std::sin(v.roll);
  int checked = 0;
  for (int y = 110; y <= 370; y += 20)
    for (int x = 130; x <= 510; x += 20) {
      // The logical point of this pixel: below the turned horizon is ground.
      const float lx = (x - 320) * c + (y - 240) * s, ly = -(x - 320) * s + (y - 240) * c;
      const float r = std::hypot(lx, ly);
      // Left out are points within 6 pixels of the horizon, within 90 of the ladder's axis, and in
      // a band 20 wide on each side of radius 127, where a pixel may belong to a line or a label
      // instead of a fill.
      if (std::fabs(ly) < 6 || std::fabs(lx) < 90 || std::fabs(r - 127) < 20) continue;  // lines and labels
      if (x < 110 || x > 530 || y < 100) continue;
      EXPECT_EQ(picture_.get_pixel(x, y), ly > 0 ? ground : sky) << x << "," << y;
      ++checked;
    }
  // The grid has 14 rows of 20 points, 280 in all. This makes sure the exclusions leave enough of
  // them for the test to mean something.
  EXPECT_GT(checked, 50);
}

TEST_F(HudCanvas, TheHudIsBlackOnWhiteAndOddValuesFinish) {
  hud_values v;
  v.heading = 1e30f;
  v.pitch = std::nanf("");
  paint(v, false);
  EXPECT_EQ(picture_.get_pixel(5, 5), white);
  bool dark = false;
  // One pixel that is not white anywhere in this row is enough, so the test does not depend on the
  // line's exact ends.
  for (int x = 176; x < 464; ++x) dark |= picture_.get_pixel(x, 72) != white;  // the heading base line
  EXPECT_TRUE(dark);
  paint(v, true);
  // With a pitch that is NaN the horizon has to fall where pitch 0 puts it, so this pixel is sky
  // as in the first canvas test. It also shows that the HUD's white has been painted over.
  EXPECT_EQ(picture_.get_pixel(150, 236), sky);
}

// The picture is 640 x 480 whatever the window's size (the window stretches it whole), so the
// texts' boxes in the status font on it are those of every window: the load factor and vertical
// speed readouts stay inside their frames clear of the 2-pixel lines, and no two texts overlap.
TEST_F(HudCanvas, TheReadoutsStayInsideTheirFramesAndNoTextsOverlap) {
  // Measuring needs the concrete font class, hence the cast; a null result ends the test before
  // the font is used.
  const auto* font = dynamic_cast<const platform::font*>(tools_.font.get());
  ASSERT_NE(font, nullptr);
  struct box {
    int left, top, right, bottom;  // pixels, right and bottom outside
  };
  // A text's position is its top-left corner, so the box runs right and down from there by the
  // measured size.
  auto text_box = [&](const drawn& t) {
    int w = 0, h = 0;
    font->measure(t.text, w, h);
    const int x = draw_2d::x_to_pixel(t.a), y = draw_2d::y_to_pixel(t.b);
    return box{x, y, x + w, y + h};
  };
  // The climb is shown in feet per minute, 196.85 to the metre per second: -45 gives -8858 and 60
  // gives 11811. The longer texts are the ones that could touch a frame.
  const struct {
    float g, climb;  // g, m/s
    const char *g_text, *climb_text;
  } cases[] = {{1, 0, "1.0 g", "0"}, {-2.5f, -45, "-2.5 g", "-8858"}, {9.9f, 60, "9.9 g", "11811"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.g_text);
    hud_values v = with_vehicle(8);
    v.vehicle.g_load = c.g;
    v.vehicle.vertical_speed = c.climb;
    v.vehicle.has_engine = true;
    recording_surface s;
    paint_hud_status(v, s);
    for (const char* readout : {c.g_text, c.climb_text}) {
      const drawn* t = s.text(readout);
      ASSERT_NE(t, nullptr) << readout;
      const box b = text_box(*t);
      // Its frame: the rect round the text's top-left corner.
      const drawn* frame = nullptr;
      // Heights grow upwards here, so b is the bottom and d the top. The left and right sides may
      // come in either order, hence min and max.
      for (const auto& o : s.ops)
        if (o.kind == "rect" && std::min(o.a, o.c) < t->a && std::max(o.a, o.c) > t->a && o.b < t->b && o.d > t->b)
          frame = &o;
      ASSERT_NE(frame, nullptr) << readout;
      // Pixel rows run the other way, so the top row comes from d and the bottom row from b.
      const int left = draw_2d::x_to_pixel(std::min(frame->a, frame->c)),
                right = draw_2d::x_to_pixel(std::max(frame->a, frame->c)), top = draw_2d::y_to_pixel(frame->d),
                bottom = draw_2d::y_to_pixel(frame->b);
      EXPECT_GT(b.left, left + 2) << readout;
      EXPECT_LT(b.right, right - 2) << readout;
      EXPECT_GT(b.top, top + 1) << readout;
      EXPECT_LT(b.bottom, bottom - 1) << readout;
    }
    std::vector<const drawn*> texts;
    // Texts in the rolled part are turned when they are drawn, so a box made from their recorded
    // position would not show where they land.
    for (const auto& o : s.ops)
      if (o.kind == "text" && !o.rolled) texts.push_back(&o);
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        const box a = text_box(*texts[i]), b = text_box(*texts[j]);
        // Two boxes overlap only when they cross both sideways and in height. The comparisons are
        // strict because right and bottom lie outside the box: one that ends at 100 and one that
        // starts at 100 only touch.
        EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
            << '"' << texts[i]->text << "\" and \"" << texts[j]->text << '"';
      }
  }
}

TEST(HudTexture, ThePictureIsCopiedAs565) {
  platform::canvas c(4, 2);
  // Pixels 1 and 2 are set after the fill, so the first row starts red, green, blue, one pure
  // colour for each channel.
  c.fill(platform::rgb(255, 0, 0));
  c.set_pixel(1, 0, platform::rgb(0, 255, 0));
  c.set_pixel(2, 0, platform::rgb(0, 0, 255));
  gfx::texture_desc d;
  d.width = 4;
  d.height = 2;
  d.levels = 1;
  d.fmt = gfx::format::r5g6b5;
  gfx::texture t(d);
  ASSERT_TRUE(copy_picture_to_texture(c, t));
  gfx::locked_rect lr;
  ASSERT_EQ(t.lock_rect(0, lr), gfx::ok);
  const auto* row = static_cast<const std::uint16_t*>(lr.bits);
  // Red has the top five bits, green the middle six and blue the low five: 31 << 11 is 0xF800, 63
  // << 5 is 0x07E0 and 31 is 0x001F. The row is read before the unlock, while the pointer is still
  // good.
  EXPECT_EQ(row[0], 0xF800);
  EXPECT_EQ(row[1], 0x07E0);
  EXPECT_EQ(row[2], 0x001F);
  t.unlock_rect(0);
}

}  // namespace
