// The loading screen with a fake tick: the bar's clock, the frames on the record device, the
// composed picture of the early variant, and the world context's message buffer.
#include <gtest/gtest.h>

#include <algorithm>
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

// Drives the loading screen of draw_2d with a clock and resources that the test owns. SetUp
// installs callbacks that read now and resources, so a test advances now, triggers a paint and
// then checks the overlay's fields, the record device's log or the glyphs of the last text. With
// an adapter in g_app.d3d the first begin_loading_screen paints on the device; without one it
// composes a picture in memory_dc, which LoadingPicture arranges by dropping the adapter. Time
// counts only through differences between clock readings, so the order of advances and paints
// matters.
class LoadingScreen : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    g_app.d3d = gfx::create_adapter(gfx::backend::record);
    overlay.clock = [this] { return now; };
    // The span points into the vector held by the map, so an entry must stay unchanged while its
    // bytes are in use. An unknown name gives an empty span, which stands for a missing picture.
    overlay.resource = [this](std::string_view name) -> std::span<const std::uint8_t> {
      auto it = resources.find(std::string(name));
      if (it == resources.end()) return {};
      return it->second;
    };
    // Distinct texture columns per glyph, so the drawn text can be read back.
    for (d3d_font* f : overlay.fonts) {
      f->tex_width = f->tex_height = 256;
      for (int i = 0; i < 224; ++i) {
        // Steps of 1/1024 are exact in a float, so each glyph keeps its own left column. Glyph i
        // belongs to character i + 32: '%' is 37, so its u starts at 5/1024.
        f->glyph_coords[i][0] = i / 1024.0f;
        f->glyph_coords[i][1] = 0;
        f->glyph_coords[i][2] = i / 1024.0f + 10 / 256.0f;
        f->glyph_coords[i][3] = 16 / 256.0f;
      }
    }
  }
  gfx::record_log& record() { return dynamic_cast<gfx::record_log&>(*g_app.device); }
  bool has_line(const std::string& line) {
    const auto& log = record().log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // The last immediate text, read back from its glyphs' texture columns.
  std::string last_text() {
    // Six vertices make a glyph, and the first carries its left column. Adding 0.5 before the cast
    // rounds to the nearest index: u = 18/1024 gives 18, plus 32 is 50, the character '2'. A later
    // text replaces an earlier one, so after a message this returns the percentage painted behind
    // it.
    std::string s;
    const glyph_vertex* v = d3d_font::immediate_vertices();
    for (int i = 0; i < d3d_font::immediate_glyph_count(); ++i)
      s += static_cast<char>(static_cast<int>(v[i * 6].u * 1024.0f + 0.5f) + 32);
    return s;
  }
  // Must run before the call that loads the picture: restore_device_objects for the device,
  // begin_loading_screen for the composed one.
  void add_picture(const std::string& name, int w, int h, std::uint32_t argb) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, argb);
    ASSERT_TRUE(gfx::encode_image(gfx::image_file::bmp, px.data(), w, h, resources[name]));
  }

  std::int32_t now = 1000;
  std::map<std::string, std::vector<std::uint8_t>> resources;
  // Declared last and so destroyed first, while now and resources, which its callbacks use, still
  // exist.
  draw_2d overlay;
};

TEST_F(LoadingScreen, BarRunsOnceEveryTenSeconds) {
  overlay.begin_loading_screen();
  ASSERT_TRUE(overlay.loading_active);
  EXPECT_FALSE(overlay.loading_gdi_active);
  // The advances add up, so the order of the rows matters. After 2500 a further 10500 makes 13000,
  // which wraps at 10000 to 3000; 6999 more reaches 9999, shown as 99% and not rounded up, and one
  // more wraps to 0.
  const struct {
    std::int32_t advance;
    std::int32_t phase;
    const char* percent;
  } steps[] = {{2500, 2500, "25%"}, {10500, 3000, "30%"}, {0, 3000, "30%"}, {6999, 9999, "99%"}, {1, 0, " 0%"}};
  for (const auto& s : steps) {
    now += s.advance;
    overlay.show_loading_message("Loading Sounds");
    EXPECT_EQ(overlay.loading_phase, s.phase) << s.advance;
    EXPECT_EQ(last_text(), s.percent);
  }
}

TEST_F(LoadingScreen, FirstFramesAfterFiftyMilliseconds) {
  overlay.begin_loading_screen();
  now += 50;
  overlay.show_loading_message("Loading");
  EXPECT_EQ(overlay.loading_phase, 50);
  EXPECT_EQ(last_text(), " 0%");
  // The bar's right end: 0.005 units past its left end.
  EXPECT_NEAR(overlay.loading_phase / 10000.0f - 0.5f, -0.495f, 1e-6);
}

TEST_F(LoadingScreen, SecondBeginKeepsTheClock) {
  overlay.begin_loading_screen();
  now += 3000;
  overlay.show_loading_message("a");
  now += 1000;
  // A begin that restarted the whole clock would leave a phase of 1000 at the end, and one that
  // only took a new last time would leave 4000. Counting through it gives 3000 + 1000 + 1000.
  overlay.begin_loading_screen();
  now += 1000;
  overlay.show_loading_message("b");
  EXPECT_EQ(overlay.loading_phase, 5000);
}

TEST_F(LoadingScreen, EndWithNothingUpResetsTheClockAndStates) {
  overlay.loading_phase = 1234;
  now = 777;
  // Cleared so that the render_state line found below can only come from end_loading_screen.
  record().clear_log();
  overlay.end_loading_screen();
  EXPECT_EQ(overlay.loading_phase, 0);
  EXPECT_EQ(overlay.loading_last, 777u);
  EXPECT_FALSE(overlay.loading_active);
  EXPECT_TRUE(has_line("render_state 137 1"));  // the scene's defaults: lighting on
}

TEST_F(LoadingScreen, OneFramePerMessage) {
  add_picture("picture/173", 8, 8, 0xFF336699);
  overlay.restore_device_objects();
  ASSERT_TRUE(overlay.loading_picture);
  overlay.begin_loading_screen();
  // Clearing after begin leaves just the one message's frame in the log, so its first and last
  // entries can be checked by position.
  record().clear_log();
  overlay.show_loading_message("Loading Textures");
  const auto& log = record().log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "begin_scene");
  EXPECT_EQ(log[log.size() - 2], "end_scene");
  EXPECT_EQ(log.back(), "present");
  EXPECT_TRUE(has_line("clear 3 FF000000 1 0"));
  EXPECT_TRUE(has_line("set_texture 0 #" + std::to_string(overlay.loading_picture->id())));
  EXPECT_TRUE(has_line("render_state 22 1"));  // no culling
  EXPECT_TRUE(has_line("render_state 7 0"));   // no z test
  // Panel, bar and their frames; message and percentage.
  EXPECT_EQ(std::count(log.begin(), log.end(), "draw_primitive_from_memory 4 2 16"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "draw_primitive_from_memory 2 4 16"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "set_fvf 0x142"), 3);

  // No loading screen: nothing is painted.
  overlay.end_loading_screen();
  // Ending the screen writes render states to the log, so it is cleared again before looking for a
  // new scene.
  record().clear_log();
  overlay.show_loading_message("x");
  overlay.show_loading_objects();
  EXPECT_FALSE(has_line("begin_scene"));
}

TEST_F(LoadingScreen, VisibleObjectsFrame) {
  overlay.begin_loading_screen();
  now += 4200;
  record().clear_log();
  overlay.show_loading_objects();
  EXPECT_EQ(overlay.loading_phase, 4200);
  // Here message and percentage are one string, unlike show_loading_message, which draws the
  // percentage as a text of its own.
  EXPECT_EQ(last_text(), "Loading Visible Objects 42%");
  EXPECT_FALSE(has_line("clear 3 FF000000 1 0"));
  EXPECT_EQ(record().log().back(), "present");
}

TEST_F(LoadingScreen, MessagesAreFormattedAndBounded) {
  auto saved = g_scene_proxie.paint_loading;
  std::vector<std::string> painted;
  // Each text is copied into a std::string, so painted[0] still reads 50% after the second message
  // has replaced loading_text.
  g_scene_proxie.paint_loading = [&](const char* text) { painted.emplace_back(text); };
  g_scene_proxie.loading_message("%d%%", 50);
  EXPECT_EQ(g_scene_proxie.loading_text, "50%");
  const std::string long_name(300, 'v');
  g_scene_proxie.loading_message("Loading %s", long_name.c_str());
  // "Loading " and 300 letters make 308 characters; the text is cut to 119, which leaves 111 of
  // the letters, and is still painted.
  EXPECT_EQ(g_scene_proxie.loading_text.size(), 119u);
  EXPECT_EQ(g_scene_proxie.loading_text.substr(0, 9), "Loading v");
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0], "50%");
  g_scene_proxie.paint_loading = saved;
}

// ---------------------------------------------------------------- composed picture

class LoadingPicture : public LoadingScreen {
 protected:
  // The base SetUp creates the adapter, so the reset has to follow it.
  void SetUp() override {
    LoadingScreen::SetUp();
    g_app.d3d.reset();
  }
  // Rows are loading_width pixels apart and y counts down from the top. Valid only between begin
  // and end, since ending releases memory_dc.
  std::uint32_t pixel(int x, int y) { return overlay.memory_dc->pixels()[y * draw_2d::loading_width + x]; }
};

TEST_F(LoadingPicture, MessageIsCutAtTheBarsEnd) {
  add_picture("bitmap/470", 480, 320, 0xFF00FF00);
  overlay.begin_loading_screen();
  ASSERT_TRUE(overlay.loading_gdi_active);
  ASSERT_TRUE(overlay.memory_dc);
  overlay.paint_loading_message("Loading a very long scenery name that runs well past the bar");
  const std::uint32_t bar = 0xFF274283;
  EXPECT_EQ(pixel(5, 305), bar);
  EXPECT_EQ(pixel(219, 299), bar);  // above the glyphs, still the bar
  EXPECT_EQ(pixel(100, 150), 0xFF00FF00u);
  // The bar's red is 0x27, or 39, so a red above 200 within its last 20 columns must be text. That
  // shows the message reaches the bar's end and is cut there, not merely short.
  int lit_near_end = 0;
  for (int y = 299; y < 320; ++y) {
    for (int x = 220; x < 480; ++x) ASSERT_EQ(pixel(x, y), 0xFF00FF00u) << x << "," << y;
    for (int x = 200; x < 220; ++x) lit_near_end += ((pixel(x, y) >> 16) & 255) > 200;
  }
  EXPECT_GT(lit_near_end, 0);
  // The next message replaces the last.
  overlay.paint_loading_message("");
  // An empty message still repaints the bar, so no pixel of the long text may remain.
  for (int y = 299; y < 320; ++y)
    for (int x = 0; x < 220; ++x) ASSERT_EQ(pixel(x, y), bar) << x << "," << y;
  overlay.end_loading_screen();
  EXPECT_FALSE(overlay.loading_gdi_active);
  EXPECT_FALSE(overlay.memory_dc);
}

TEST_F(LoadingPicture, MissingPictureIsLoggedAndTheBarStillShows) {
  overlay.begin_loading_screen();
  EXPECT_TRUE(logged("No loading picture"));
  overlay.paint_loading_message("Initializing Device");
  EXPECT_EQ(pixel(5, 305), 0xFF274283u);
  // Without a picture the area above the bar is opaque black.
  EXPECT_EQ(pixel(5, 100), 0xFF000000u);
}

TEST_F(LoadingPicture, DeviceBeginWhileThePictureIsUpKeepsMessagesThere) {
  overlay.begin_loading_screen();
  // With an adapter now present, the second begin raises the device screen while the composed
  // picture stays up, so both flags are set and messages still go to the picture.
  g_app.d3d = gfx::create_adapter(gfx::backend::record);
  overlay.begin_loading_screen();
  EXPECT_TRUE(overlay.loading_gdi_active);
  EXPECT_TRUE(overlay.loading_active);
  record().clear_log();
  overlay.paint_loading_message("Indexing Vehicles");
  EXPECT_FALSE(has_line("begin_scene"));
  // One end takes down one screen: the picture first, then the device screen.
  overlay.end_loading_screen();
  EXPECT_FALSE(overlay.loading_gdi_active);
  EXPECT_TRUE(overlay.loading_active);
  overlay.end_loading_screen();
  EXPECT_FALSE(overlay.loading_active);
}

}  // namespace
