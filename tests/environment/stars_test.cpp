// The star field: the catalogue, how many stars show, where they stand and the fog's dimming.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sky.h"
#include "environment/stars.h"
#include "support/scene_graph_fixture.h"
#include "support/sky_fixture.h"
#include "world/scene_proxie.h"

namespace {

using Stars = sky_test;

// Writes small star catalogues into a temporary tree, loads them through stars or a whole sky, and
// checks the vertex buffer, the draw range and the logged device calls. A catalogue is a head
// number followed by size, longitude and latitude for each star, and each star becomes a square of
// six vertices. Loading fixes how many stars exist, the green of the colour decides how many of
// them are drawn, and low fog dims them at render time. Tests that read the log clear it just
// before rendering, so that only the calls of that draw are counted.
std::string catalogue(int head, int count) {
  std::string text = std::to_string(head) + "\n";
  // Sizes cycle through 1 to 3, longitudes through 0.5 to 359.5 and latitudes through -85 to 84,
  // so the values are varied but repeatable and stay clear of the poles.
  for (int i = 0; i < count; ++i)
    text += std::to_string(1 + i % 3) + " " + std::to_string(i % 360) + ".5 " + std::to_string(i % 170 - 85) + "\n";
  return text;
}

// Copies out the vertices of all loaded stars, not just those shown, so a star can be checked
// whatever the brightness. Without a buffer the result keeps its zeroed vertices.
std::vector<stars::vertex> field(const stars& s) {
  std::vector<stars::vertex> out(static_cast<std::size_t>(s.count) * stars::vertices_per_star);
  if (s.vertex_buffer) std::memcpy(out.data(), s.vertex_buffer->data(), out.size() * sizeof(stars::vertex));
  return out;
}

// Centre of star i's square.
vec3 centre(const std::vector<stars::vertex>& v, int i) {
  // Vertices 0 and 2 of the six are opposite corners of the square, so their midpoint is its
  // centre.
  const stars::vertex& a = v[static_cast<std::size_t>(i) * 6];
  const stars::vertex& c = v[static_cast<std::size_t>(i) * 6 + 2];
  return {(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
}

// A catalogue text with the number of stars it must load and the number shown before a colour is
// set.
struct load_case {
  const char* name;
  std::string text;  // empty: no file
  int loaded;
  int shown;
};
void PrintTo(const load_case& c, std::ostream* os) { *os << c.name; }

class StarCatalogue : public sky_test, public ::testing::WithParamInterface<load_case> {};

TEST_P(StarCatalogue, LoadsAtMost2048AndShows1024) {
  const load_case& c = GetParam();
  if (!c.text.empty()) tree->file("graphics/star_map.txt", c.text);
  stars s;
  // Creation succeeds even without a catalogue; the field is then empty and the failure is only
  // logged.
  EXPECT_TRUE(s.create());
  EXPECT_EQ(s.count, c.loaded);
  EXPECT_EQ(s.draw_vertices, 6 * c.shown);
  // The failure line must appear exactly when the file is missing. A damaged file does not count
  // as a failed load.
  EXPECT_EQ(logged("Failed to load graphics\\star_map.txt"), c.text.empty());
}

// Reading stops at 2048 stars whatever the head says. In the bad-value case the sound line after
// the broken one is not read either, so 7 stars remain, and a star with only two values is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, StarCatalogue,
    ::testing::Values(load_case{"three_thousand", catalogue(3000, 3000), 2048, 1024},
                      // The head count is read and not trusted either way.
                      load_case{"head_says_five", catalogue(5, 3000), 2048, 1024},
                      load_case{"head_says_a_million", catalogue(1000000, 20), 20, 20},
                      load_case{"missing_file", "", 0, 0},
                      // A value that is not a number ends the reading there.
                      load_case{"bad_value_ends_reading", catalogue(9, 7) + "1 abc 3\n2 3 4\n", 7, 7},
                      load_case{"half_a_star_at_the_end", catalogue(9, 7) + "1 2\n", 7, 7}),
    [](const ::testing::TestParamInfo<load_case>& info) { return std::string(info.param.name); });

struct colour_case {
  const char* name;
  float g;
  int vertices;
};
void PrintTo(const colour_case& c, std::ostream* os) { *os << c.name; }

class StarBrightness : public sky_test, public ::testing::WithParamInterface<colour_case> {};

TEST_P(StarBrightness, GreenDecidesHowManyShow) {
  const colour_case& c = GetParam();
  tree->file("graphics/star_map.txt", catalogue(2048, 2048));
  stars s;
  ASSERT_TRUE(s.create());
  // Red, green and blue get different values, so a count taken from the wrong channel would not
  // match.
  s.set_color(c.g * 0.5f, c.g, 0.25f, 1);
  EXPECT_EQ(s.draw_vertices, c.vertices);
  EXPECT_FLOAT_EQ(s.material.diffuse.g, c.g);
  EXPECT_FLOAT_EQ(s.material.ambient.b, 0.25f);
  EXPECT_FLOAT_EQ(s.material.specular.r, 0);
  clear_log();
  s.render();
  // The last number of the logged draw is a count of triangles, a third of the vertices: 6144
  // gives 2048.
  const auto draws = lines("draw_primitive 4 0 ");
  if (c.vertices / 3 > 0) {
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], "draw_primitive 4 0 " + std::to_string(c.vertices / 3));
  } else {
    // With nothing to show, no draw call may be made at all, not even one with a count of zero.
    EXPECT_TRUE(draws.empty());
  }
}

// Full green stands for 1024 stars, or 6144 vertices. Green 3 asks for 3072 stars but is held to
// the 2048 loaded, which gives 12288. At 0.0005 the product is 0.512 of a star, or 3.07 vertices,
// cut to 3.
INSTANTIATE_TEST_SUITE_P(Cases, StarBrightness,
                         ::testing::Values(colour_case{"full", 1, 6144}, colour_case{"half", 0.5f, 3072},
                                           colour_case{"none", 0, 0}, colour_case{"beyond_full", 3, 12288},
                                           // 0.512 of a star: the first triangle of its square.
                                           colour_case{"a_fraction", 0.0005f, 3}),
                         [](const ::testing::TestParamInfo<colour_case>& info) { return std::string(info.param.name); });

TEST_F(Stars, StarAtTheOriginOfTheCatalogueSitsOnTheLocalZAxis) {
  tree->file("graphics/star_map.txt", "2\n1 0 0\n2 90 0\n");
  stars s;
  ASSERT_TRUE(s.create());
  ASSERT_EQ(s.count, 2);
  const auto v = field(s);
  EXPECT_TRUE(near3(centre(v, 0), {0, 0, 10}));
  // Longitude grows to the west of the local z axis (turned by minus the longitude).
  EXPECT_TRUE(near3(centre(v, 1), {-10, 0, 0}));
  // Size: b x distance x size scale along each side.
  EXPECT_NEAR(v[1].x - v[0].x, 1 * 10 * 1.5e-4f, 1e-7f);
  // Star 1 lies on the x axis, so this side of its square runs along z. Its size of 2 gives 2 x 10
  // x 1.5e-4 = 0.003, twice that of star 0.
  EXPECT_NEAR(v[6 + 1].z - v[6].z, 2 * 10 * 1.5e-4f, 1e-6f);
}

TEST_F(Stars, SiriusStandsWhereTheAlmanacPutsIt) {
  // A catalogue star at Sirius's place, seen on 8 January 2015 at 23:00 from 45 degrees north on
  // the Greenwich meridian: the almanac gives altitude 27.8 and azimuth 171.0 degrees.
  tree->file("graphics/star_map.txt", "1\n1 101.29 -16.72\n");
  sky s;
  s.create();
  scene_proxie& w = g_scene_proxie;
  w.date_value = 240.5f;
  w.time_of_day = 23.0f;
  w.daylight_saving = 0;
  w.camera_east = 0;
  w.camera_north = 45;
  // update_colors turns the star field for the date, hour and place, so those must be set before
  // it.
  s.update_colors();
  const auto v = field(*s.stars);
  // The vertices stay in the catalogue's own frame; only the orientation brings them into the
  // world, where y is up. Normalizing takes out the distance of 10, so asin of y is the altitude.
  const vec3 d = normalize(transform_coord(centre(v, 0), s.stars->orientation));
  const float altitude = std::asin(d.y) * 180 / pi;
  float azimuth = std::atan2(d.x, d.z) * 180 / pi;
  // atan2 gives -180 to 180 degrees, while the almanac counts from north through east up to 360.
  if (azimuth < 0) azimuth += 360;
  EXPECT_NEAR(altitude, 27.8f, 1.0f);
  EXPECT_NEAR(azimuth, 171.0f, 1.0f);
}

// The camera's height, the origin's height and the fog, with the ambient colour the stars must be
// drawn with.
struct fog_case {
  const char* name;
  float camera_y, origin_y, fog_alt, fog_air;
  std::uint32_t ambient;
};
void PrintTo(const fog_case& c, std::ostream* os) { *os << c.name; }

class StarFog : public sky_test, public ::testing::WithParamInterface<fog_case> {};

TEST_P(StarFog, DimsInsideTheLowFog) {
  const fog_case& c = GetParam();
  tree->file("graphics/star_map.txt", catalogue(10, 10));
  stars s;
  ASSERT_TRUE(s.create());
  place_camera({0, c.camera_y, 0}, {0, 0, 1});
  g_scene_proxie.origin_y = c.origin_y;
  g_scene_proxie.fog_alt = c.fog_alt;
  g_scene_proxie.fog_air = c.fog_air;
  clear_log();
  s.render();
  const auto ambient = lines("render_state 139 ");
  // The count must be right before the entries are indexed: one line sets the dimmed colour and
  // one puts it back.
  ASSERT_EQ(ambient.size(), 2u);
  // The log holds the colour in decimal, so 0x7F7F7F7F is looked for as 2139062143.
  EXPECT_EQ(ambient[0], "render_state 139 " + std::to_string(c.ambient));
  EXPECT_EQ(ambient[1], "render_state 139 0");  // put back after the draw
}

// In the half-dimmed case each byte is 127, half of 255 cut down. The last case puts the camera at
// 0 + 1000, exactly the top of the fog, which already counts as outside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StarFog,
    ::testing::Values(fog_case{"deep_in_fog", 0, 0, 1000, 2000, 0}, fog_case{"half_dimmed", 0, 0, 1000, 4000, 0x7F7F7F7F},
                      fog_case{"above_the_fog", 1200, 0, 1000, 2000, 0xFFFFFFFF},
                      // The camera's altitude is its rendered height plus the origin's.
                      fog_case{"origin_lifts_the_camera", 0, 1000, 1000, 2000, 0xFFFFFFFF}),
    [](const ::testing::TestParamInfo<fog_case>& info) { return std::string(info.param.name); });

}  // namespace
