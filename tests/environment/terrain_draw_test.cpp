// The terrain's drawing passes on the record device: which tiles each pass draws and in which
// order, the technique set-ups' parameter values, the per-tile placements, and the states the
// fixed-function passes set and put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "environment/terrain_fixture.h"
#include "platform/gfx/effect.h"
#include "platform/gfx/record_device.h"
#include "platform/resources.h"

namespace {

// Runs each terrain pass against a device that only records its calls, then checks the recorded
// text and the effect's parameters against values worked out again from the tiles. The fixture
// saves the world's state, puts known values and small textures in its place, loads the effect and
// builds the tile grid, and its tear-down undoes this. A test then changes what it needs, clears
// the log, runs a pass and reads the log through draws(), first_line() and last_line(). The
// clearing must come right before the pass, because set-up calls are recorded too. Parameterised
// suites run one test body over a table of passes.
constexpr int first_shadow_target = 18;  // the world's shadow maps: cascades 0 to 2, single map 3

// One indexed draw as the log shows it, with the stream, indices and stage-0 texture it used.
struct drawn {
  // An id of 0 means that no binding of that kind was logged between the last clearing of the log
  // and the draw.
  std::uint32_t vertices = 0, indices = 0, texture = 0, num_vertices = 0, primitives = 0;
  // Compares all five fields, so one EXPECT_EQ on a draw checks its buffers, its texture and its
  // counts together.
  friend bool operator==(const drawn&, const drawn&) = default;
};
// GoogleTest finds this by overload when a comparison fails, and prints ids and counts in place of
// the raw bytes of the struct.
void PrintTo(const drawn& d, std::ostream* os) {
  *os << "{vb #" << d.vertices << " ib #" << d.indices << " tex #" << d.texture << " " << d.num_vertices << " verts "
      << d.primitives << " tris}";
}

// Replays the log as a small state machine. `now` lives across lines because device bindings
// persist between draws: a pass that binds one texture and draws three tiles gives three entries
// with that texture. A binding made before the log was cleared is not seen.
std::vector<drawn> draws() {
  std::vector<drawn> out;
  drawn now;
  for (const std::string& line : record_app_test::device_log()) {
    unsigned a = 0, b = 0, c = 0, d = 0, e = 0;
    int base = 0;
    // sscanf returns 1 only when the whole literal and the number match, so other lines leave
    // `now` alone. The 0 in the text limits this to stream 0, as it limits the texture line below
    // to stage 0.
    if (std::sscanf(line.c_str(), "set_stream_source 0 #%u", &a) == 1) now.vertices = a;
    if (std::sscanf(line.c_str(), "set_indices #%u", &a) == 1) now.indices = a;
    if (std::sscanf(line.c_str(), "set_texture 0 #%u", &a) == 1) now.texture = a;
    // The six numbers are the primitive type, base vertex, lowest vertex index, vertex count,
    // first index and primitive count. The expectations below pin the four that are the same for
    // every tile draw; only the two counts go into the result.
    if (std::sscanf(line.c_str(), "draw_indexed_primitive %u %d %u %u %u %u", &a, &base, &b, &c, &d, &e) == 6) {
      EXPECT_EQ(a, 4u) << "a triangle list";
      EXPECT_EQ(base, 0);
      EXPECT_EQ(b, 0u);
      EXPECT_EQ(d, 0u);
      now.num_vertices = c;
      now.primitives = e;
      out.push_back(now);
    }
  }
  return out;
}

// Position of the first (or last) log line starting with `prefix`; -1 when none.
int first_line(const std::string& prefix) {
  const auto& log = record_app_test::device_log();
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}
int last_line(const std::string& prefix) {
  const auto& log = record_app_test::device_log();
  for (std::size_t i = log.size(); i-- > 0;)
    if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

// One texel is enough, since the tests compare only which texture is bound, by pointer or id. The
// check is EXPECT rather than ASSERT because ASSERT can be used only in functions that return
// void.
gfx::texture_ptr volume() {
  gfx::texture_ptr t;
  EXPECT_EQ(g_app.device->create_volume_texture(1, 1, 1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
  return t;
}
gfx::texture_ptr plain_texture() {
  gfx::texture_ptr t;
  EXPECT_EQ(g_app.device->create_texture(1, 1, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, t), gfx::ok);
  return t;
}

// The tolerance is absolute, 0.001 per element, to allow for rounding when the expected product is
// multiplied in another grouping than the pass used.
void expect_matrix(const mat4& actual, const mat4& expected, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-3f) << what << " [" << r << "][" << c << "]";
}

// Fixture for the tests below. It keeps the former world values in saved_, saved_arrays_ and
// saved_shaders_, because the world is a global that outlives the test and later tests would
// otherwise start from changed values.
class TerrainDraw : public terrain_test {
 protected:
  void SetUp() override {
    terrain_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    // Positional initialisation: the order must follow the fields of saved_world exactly. Two
    // neighbouring floats, such as fog_air and fog_sea, could be swapped here without a compile
    // error and would then be restored into each other.
    saved_ = {w.shadows_on, w.below_shadow_altitude, w.caustics_on, w.sky_light, w.fog_air, w.fog_sea,
              w.fog_max, w.fog_alt, w.wind_x, w.wind_z, w.wave_frame, w.bump_transform, g_app.underwater_light,
              w.white_material};
    std::copy(std::begin(w.fog_color), std::end(w.fog_color), saved_arrays_.fog_color);
    std::copy(std::begin(w.sea_color), std::end(w.sea_color), saved_arrays_.sea_color);
    std::copy(std::begin(w.shadow_view), std::end(w.shadow_view), saved_arrays_.shadow_view);
    std::copy(std::begin(w.shadow_view_projection), std::end(w.shadow_view_projection),
              saved_arrays_.shadow_projection);
    // Vertex program first, pixel program second; TearDown reads them back by the same indices 0
    // and 1.
    saved_shaders_ = {w.sonar_vertex_shader, w.sonar_pixel_shader};
    // The world's first shadow maps, before any shadow pass placed them, as the tile orders and
    // counts below expect (maps a shadow test left put other tiles off them).
    std::fill(std::begin(w.shadow_view), std::end(w.shadow_view), mat4::identity());
    std::fill(std::begin(w.shadow_view_projection), std::end(w.shadow_view_projection), mat4::identity());
    // With no sky light the shaded set-up falls back to the world's own sun_light. A test that
    // needs known light values calls light_the_sky() to set this pointer.
    w.sky_light = nullptr;
    w.caustics_on = false;

    std::string errors;
    // A failed ASSERT here leaves SetUp and the test body is skipped, but TearDown still runs. The
    // saving above therefore has to come before this line, or TearDown would write default values
    // into the world.
    ASSERT_EQ(gfx::effect::create(*g_app.device, platform::resource_text("shaders/terrain.effect"),
                                  w.terrain_effect.effect, &errors),
              gfx::ok)
        << errors;
    // The handles are looked up in the effect just created, so this must follow the creation; the
    // tests name parameters through these handles.
    w.terrain_effect.get_handles();
    // A borrowed pointer: the world's terrain_effect owns the effect. Once that object is
    // replaced, as TearDown and one test do, fx must not be used.
    fx = w.terrain_effect.effect.get();

    // Each level gets a volume of its own, so the texture id in a draw tells which level's volume
    // the tile was drawn with.
    for (auto& v : t().texture_volumes) v = volume();
    t().dense_volume = volume();
    t().bump_volume = volume();
    t().dense_bump_volume = volume();
    // Fills render targets 18 to 21: the three cascades at 18, 19 and 20 and the single map at 21.
    // shadow_map(i) reads them back with the same offset.
    for (int i = 0; i < 4; ++i) w.render_targets[first_shadow_target + i].texture = plain_texture();
    // The unary plus turns each slot into a plain integer, which gives the braced list one element
    // type to loop over.
    for (int slot : {+texture_slot::white, +texture_slot::dense}) w.global_textures[slot] = plain_texture();
    // All 32 wave pictures are different textures, so a test can tell that wave_frame 5 selects
    // slot first_wave + 5 and not a neighbour.
    for (int k = 0; k < 32; ++k) w.global_textures[texture_slot::first_wave + k] = plain_texture();

    // With the water at the default depth every triangle stands in both lists; the camera at the
    // origin gives the near tiles steps 1 to 4.
    w.water_level = -100;
    // The grid is built after the water level is set, because the land and water index lists
    // depend on it; a test that moves the water and wants new lists must build again. The
    // level-of-detail update then leaves the steps that the tests filter on.
    t().build_tile_grid();
    t().update_level_of_detail();
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    // Drops the effect and, below, the textures before the base fixture's tear-down, which runs
    // last. From here on fx no longer points to a usable effect.
    w.terrain_effect = ::terrain_effect{};
    for (int i = 0; i < 4; ++i) w.render_targets[first_shadow_target + i].reset();
    for (int slot : {+texture_slot::white, +texture_slot::dense}) w.global_textures[slot].reset();
    for (int k = 0; k < 32; ++k) w.global_textures[texture_slot::first_wave + k].reset();
    const saved_world& s = saved_;
    w.shadows_on = s.shadows_on;
    w.below_shadow_altitude = s.below_shadow_altitude;
    w.caustics_on = s.caustics_on;
    w.sky_light = s.sky_light;
    w.fog_air = s.fog_air;
    w.fog_sea = s.fog_sea;
    w.fog_max = s.fog_max;
    w.fog_alt = s.fog_alt;
    w.wind_x = s.wind_x;
    w.wind_z = s.wind_z;
    w.wave_frame = s.wave_frame;
    w.bump_transform = s.bump_transform;
    g_app.underwater_light = s.underwater_light;
    w.white_material = s.white_material;
    const saved_arrays& a = saved_arrays_;
    std::copy(std::begin(a.fog_color), std::end(a.fog_color), w.fog_color);
    std::copy(std::begin(a.sea_color), std::end(a.sea_color), w.sea_color);
    std::copy(std::begin(a.shadow_view), std::end(a.shadow_view), w.shadow_view);
    std::copy(std::begin(a.shadow_projection), std::end(a.shadow_projection), w.shadow_view_projection);
    w.sonar_vertex_shader = saved_shaders_[0];
    w.sonar_pixel_shader = saved_shaders_[1];
    terrain_test::TearDown();
  }

  // Like the three readers below, expects the read to succeed, so a handle that cannot be read
  // fails the test instead of passing its default value on to a comparison.
  gfx::texture_ptr texture(gfx::effect_handle h) {
    gfx::texture_ptr out;
    EXPECT_EQ(fx->get_texture(h, out), gfx::ok);
    return out;
  }
  vec4 vector(gfx::effect_handle h) {
    vec4 v{};
    EXPECT_EQ(fx->get_vector(h, v), gfx::ok);
    return v;
  }
  float number(gfx::effect_handle h) {
    float v = 0;
    EXPECT_EQ(fx->get_float(h, v), gfx::ok);
    return v;
  }
  mat4 matrix(gfx::effect_handle h) {
    mat4 m{};
    EXPECT_EQ(fx->get_matrix(h, m), gfx::ok);
    return m;
  }
  std::string technique() { return std::string(fx->technique_name(fx->current_technique())); }
  static gfx::texture_ptr shadow_map(int i) {
    return g_scene_proxie.render_targets[first_shadow_target + i].texture;
  }

  // The sun as the sky holds it.
  void light_the_sky() {
    // The components differ from each other so that a swapped or misplaced one shows up. The world
    // receives a pointer to this fixture member, which TearDown replaces with the saved pointer
    // before the fixture is destroyed.
    sky.direction = {0.1f, -0.9f, 0.2f};
    sky.range = 777;
    sky.ambient = {0.1f, 0.2f, 0.3f, 0.4f};
    sky.diffuse = {0.5f, 0.6f, 0.7f, 0.8f};
    g_scene_proxie.sky_light = &sky;
  }
  // The set-ups pack the light's range into the w of the direction vector and the colours' r, g,
  // b, a into x, y, z, w: ambient green 0.2 must arrive in amb.y, and the range 777 in dir.w.
  void expect_sky_light() {
    const terrain_effect& h = g_scene_proxie.terrain_effect;
    const vec4 dir = vector(h.g_LightDir), amb = vector(h.g_LightAmbient), dif = vector(h.g_LightDiffuse);
    EXPECT_FLOAT_EQ(dir.x, 0.1f);
    EXPECT_FLOAT_EQ(dir.y, -0.9f);
    EXPECT_FLOAT_EQ(dir.z, 0.2f);
    EXPECT_FLOAT_EQ(dir.w, 777);
    EXPECT_FLOAT_EQ(amb.y, 0.2f);
    EXPECT_FLOAT_EQ(amb.w, 0.4f);
    EXPECT_FLOAT_EQ(dif.x, 0.5f);
    EXPECT_FLOAT_EQ(dif.z, 0.7f);
  }

  gfx::effect* fx = nullptr;
  gfx::light sky{};

 private:
  // The field order is fixed by the brace list in SetUp; a new field has to be added here, in that
  // list and in TearDown.
  struct saved_world {
    bool shadows_on, below_shadow_altitude, caustics_on;
    gfx::light* sky_light;
    float fog_air, fog_sea, fog_max, fog_alt, wind_x, wind_z;
    int wave_frame;
    mat4 bump_transform;
    float underwater_light;
    gfx::material white_material;
  } saved_{};
  // Kept apart from saved_world because built-in arrays cannot be initialised from other arrays in
  // a brace list; they are copied element by element.
  struct saved_arrays {
    float fog_color[3];
    int sea_color[3];
    mat4 shadow_view[4], shadow_projection[4];
  } saved_arrays_{};
  std::array<gfx::shader_ptr, 2> saved_shaders_;
};

// ---------------------------------------------------------------- tiles and their order

enum class stage0 { level, dense, white };

// One row of the tile-order table: what to run and which tiles to expect from it. `far_ring` adds
// the 24 outer tiles, `finest_only` keeps near tiles with step 1, `land` chooses the land list
// over the water list, and `texture` names what stage 0 must hold.
struct pass_case {
  const char* name;
  std::function<void(terrain&)> run;
  bool far_ring, finest_only, land;
  stage0 texture;
  // The tiles within dense_alt of the camera first, then the others, each set in the usual order.
  bool reach_first = false;
  // The water list's shore band only (the waves reach no lower than it goes).
  bool shore_band = false;
};
void PrintTo(const pass_case& c, std::ostream* os) { *os << c.name; }

class TerrainPassTiles : public TerrainDraw, public ::testing::WithParamInterface<pass_case> {};

// Builds the expected draws from the tiles' own buffers and counts, then compares them one by one
// with the log, so a missing, extra, misordered or wrongly textured draw fails.
TEST_P(TerrainPassTiles, DrawsItsTileSetInOrderSkippingTilesWithNothingToDraw) {
  const pass_case& c = GetParam();
  terrain& tr = t();
  // The finest-tile filter must have both kinds to choose from.
  int finest = 0;
  // Adds 1 for each near tile with a step below 2. The sum must lie strictly between 0 and 256,
  // otherwise a pass that ignores the finest-only filter could not be told from one that applies
  // it.
  for (int k = 0; k < 256; ++k) finest += tr.near_tiles[k].step < 2;
  ASSERT_GT(finest, 0);
  ASSERT_LT(finest, 256);
  // A tile whose buffers could not be made draws nothing, whatever its counts say.
  tr.near_tiles[17].release_buffers();
  // Index 3 is row 0, column 3 of the 5 by 5 ring, not the centre that is left out anyway, so one
  // far and one near tile are without buffers.
  tr.far_tiles[3].release_buffers();
  // The index count outlives the release, so a pass that looks only at counts would still try to
  // draw this tile.
  ASSERT_GT(tr.near_tiles[17].land_index_count, 0);

  // Two lists, because a reach-first pass draws the tiles within dense_alt before the others. They
  // are joined at the end, each keeping the far-ring-then-near-grid order.
  std::vector<drawn> expected, expected_beyond;
  // Matrices here use row vectors, so the camera's position is the fourth row.
  const vec3 eye{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
  // The bottom set-up leaves the effect's dense_alt as it finds it, so the value is put there by
  // hand to agree with the distance used for the expected split.
  fx->set_float(g_scene_proxie.terrain_effect.dense_alt, g_scene_proxie.dense_alt);
  // Repeats the passes' rule for one tile: pick the list, skip the tile when it has no buffer or
  // less than one whole triangle, and otherwise note the buffers, the stage-0 texture and a third
  // of the index count as triangles.
  auto expect_tile = [&](const terrain_tile& tile) {
    const auto& list = c.land ? tile.land_indices : tile.water_indices;
    const std::int32_t count =
        c.land ? tile.land_index_count : (c.shore_band ? tile.shore_index_count : tile.water_index_count);
    if (!tile.vertex_buffer || !list || count < 3) return;
    std::uint32_t tex = tr.texture_volumes[tile.level]->id();
    if (c.texture == stage0::dense) tex = tr.dense_volume->id();
    if (c.texture == stage0::white) tex = g_scene_proxie.global_textures[texture_slot::white]->id();
    const bool later = c.reach_first && tile.beyond(eye, g_scene_proxie.dense_alt);
    (later ? expected_beyond : expected)
        .push_back({tile.vertex_buffer->id(), list->id(), tex, tile.vertex_count, static_cast<std::uint32_t>(count / 3)});
  };
  // The far tiles are numbered row by row, i * 5 + j. The centre, i = j = 2 or index 12, is not
  // drawn, which leaves 24.
  if (c.far_ring)
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        if (i != 2 || j != 2) expect_tile(tr.far_tiles[i * 5 + j]);
  for (int k = 0; k < 256; ++k)
    if (!c.finest_only || tr.near_tiles[k].step == 1) expect_tile(tr.near_tiles[k]);
  // If either part were empty, the order of the two parts would go untested.
  if (c.reach_first) {
    EXPECT_FALSE(expected.empty());
    EXPECT_FALSE(expected_beyond.empty());
  }
  expected.insert(expected.end(), expected_beyond.begin(), expected_beyond.end());
  ASSERT_GT(expected.size(), 50u);

  record_app_test::clear_device_log();
  c.run(tr);
  const std::vector<drawn> actual = draws();
  // Fatal on purpose: the loop below indexes both vectors with one counter, so the sizes have to
  // agree first.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "draw " << i;
  // On a line without set_fvf both searches give npos and are equal. On a set_fvf line they agree
  // only when the value is 0x10212, so this rejects a pass that sets any other vertex format.
  for (const std::string& line : record_app_test::device_log()) EXPECT_EQ(line.find("set_fvf"), line.find("set_fvf 0x10212")) << line;
}

// The values after the function are positional: far ring, finest only, land, texture, then the
// optional reach-first and shore-band flags. Shores, for example, takes the near grid's water
// lists, in one unsplit run, cut to the shore band.
INSTANTIATE_TEST_SUITE_P(
    Passes, TerrainPassTiles,
    ::testing::Values(
        pass_case{"Shaded", [](terrain& t) { t.render_shaded(); }, true, false, true, stage0::level, true},
        pass_case{"Bottom", [](terrain& t) { t.render_bottom(); }, false, false, false, stage0::level, true},
        pass_case{"BottomMap", [](terrain& t) { t.render_bottom_map(); }, true, false, false, stage0::level},
        pass_case{"Shores", [](terrain& t) { t.render_shores(); }, false, false, false, stage0::level, false, true},
        pass_case{"SimpleAll", [](terrain& t) { t.draw_tiles_simple(true); }, true, false, true, stage0::level},
        pass_case{"SimpleFinest", [](terrain& t) { t.draw_tiles_simple(false); }, false, true, true, stage0::level},
        pass_case{"FixedAll", [](terrain& t) { t.draw_tiles_fixed(true); }, true, false, true, stage0::level},
        pass_case{"FixedNear", [](terrain& t) { t.draw_tiles_fixed(false); }, false, false, true, stage0::level},
        pass_case{"CameraAll", [](terrain& t) { t.draw_tiles_camera_texture(true); }, true, false, false,
                  stage0::level},
        pass_case{"CameraFinest", [](terrain& t) { t.draw_tiles_camera_texture(false); }, false, true, false,
                  stage0::dense},
        pass_case{"Radar", [](terrain& t) { t.draw_radar_tiles(); }, true, false, false, stage0::white},
        pass_case{"Sonar", [](terrain& t) { t.draw_sonar_tiles(); }, true, false, false, stage0::level}),
    [](const ::testing::TestParamInfo<pass_case>& info) { return std::string(info.param.name); });

// Sorts the near tiles by which of their two index lists is empty, then checks that the bottom,
// shore and shaded passes leave out the tiles that have nothing for them.
TEST_F(TerrainDraw, LandAboveTheWaterAddsNothingToTheBottomAndShoresAndSeaNothingToTheLand) {
  // A 100-m plateau over part of the near grid; everything off the grid lies at the default depth.
  g_scene_proxie.water_level = 0;
  set_grid(300, 300, std::vector<std::int16_t>(300 * 300, 100), 30);
  t().build_tile_grid();
  t().update_level_of_detail();
  std::vector<std::uint32_t> land_only, sea_only, near;
  for (int k = 0; k < 256; ++k) {
    const terrain_tile& tile = t().near_tiles[k];
    near.push_back(tile.vertex_buffer->id());
    if (tile.water_index_count == 0) land_only.push_back(tile.vertex_buffer->id());
    if (tile.land_index_count == 0) sea_only.push_back(tile.vertex_buffer->id());
  }
  ASSERT_FALSE(land_only.empty());
  ASSERT_FALSE(sea_only.empty());

  // Runs one pass on a cleared log and returns the vertex buffer id of each draw. The id serves as
  // the tile's identity, since each near tile has its own buffer.
  auto drawn_buffers = [&](const std::function<void()>& pass) {
    record_app_test::clear_device_log();
    pass();
    std::vector<std::uint32_t> ids;
    for (const drawn& d : draws()) {
      EXPECT_GT(d.primitives, 0u);
      ids.push_back(d.vertices);
    }
    return ids;
  };
  auto contains = [](const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  const auto bottom = drawn_buffers([&] { t().render_bottom(); });
  // The count and the loop below work together: as many draws as there are tiles with water, and
  // none of them a tile of land alone.
  EXPECT_EQ(bottom.size(), 256 - land_only.size());
  for (std::uint32_t id : land_only) EXPECT_FALSE(contains(bottom, id)) << id;
  // The shore mask needs land that reaches the water less the wave height: the tiles of the
  // plateau's edge, and no tile of deep sea.
  const auto shores = drawn_buffers([&] { t().render_shores(); });
  std::size_t shore_tiles = 0;
  for (int k = 0; k < 256; ++k) {
    const terrain_tile& tile = t().near_tiles[k];
    // The water stands at 0 here, so a tile is shore when it has water triangles and its highest
    // point reaches -wave_height. With waves of 1 m, a tile topping out at -0.5 counts and one at
    // -3 does not.
    const bool shore = tile.water_index_count > 0 && tile.top_height >= -t().wave_height;
    shore_tiles += shore;
    EXPECT_EQ(contains(shores, tile.vertex_buffer->id()), shore) << k;
  }
  EXPECT_GT(shore_tiles, 0u);
  EXPECT_LT(shore_tiles, 256 - land_only.size());
  // Of a shore tile only the triangles that reach above the band's floor, unless the waves reach
  // below it: then all of its water list.
  auto tile_of = [&](std::uint32_t id) -> const terrain_tile& {
    // The loop has no end condition: it needs an id that belongs to a near tile. That holds for
    // the shore pass, which draws only the near grid.
    for (int k = 0;; ++k)
      if (t().near_tiles[k].vertex_buffer->id() == id) return t().near_tiles[k];
  };
  // One height on each side of the 5 m limit tested below. Waves of 1 m expect the shorter shore
  // list, waves of 6 m the whole water list.
  for (const float waves : {1.0f, 6.0f}) {
    t().wave_height = waves;
    record_app_test::clear_device_log();
    t().render_shores();
    int banded = 0;
    for (const drawn& d : draws()) {
      const terrain_tile& tile = tile_of(d.vertices);
      const bool band = waves < 5;
      EXPECT_EQ(d.primitives, static_cast<std::uint32_t>((band ? tile.shore_index_count : tile.water_index_count) / 3))
          << waves;
      // Counts drawn tiles whose two lists differ in length. Without at least one, the band and
      // the full list would give the same triangle count and the check above would prove nothing.
      banded += tile.shore_index_count < tile.water_index_count;
    }
    EXPECT_GT(banded, 0) << "shore tiles reach into deep water";
  }
  // The shaded pass takes the far ring too: of the near grid only the tiles with land.
  std::vector<std::uint32_t> ids;
  // The shaded pass draws far tiles as well; their buffers are filtered out here so that the count
  // below is of near tiles only.
  for (std::uint32_t id : drawn_buffers([&] { t().render_shaded(); }))
    if (contains(near, id)) ids.push_back(id);
  EXPECT_EQ(ids.size(), 256 - sea_only.size());
  for (std::uint32_t id : sea_only) EXPECT_FALSE(contains(ids, id)) << id;
}

// A view of a band of the grid: a tile wholly outside it is not drawn, one that reaches into it
// is, in every pass that draws with the device's view.
TEST_F(TerrainDraw, TilesOutOfTheViewAreLeftOut) {
  terrain& tr = t();
  float low = 1e30f, high = -1e30f;
  for (int k = 0; k < 256; ++k) {
    // Finds the range of the tiles' low-x corners. The start values lie outside any real position,
    // so the first tile replaces both.
    low = std::min(low, tr.origin_offset.x + tr.near_tiles[k].offset_x);
    high = std::max(high, tr.origin_offset.x + tr.near_tiles[k].offset_x);
  }
  // The view covers 30 to 60 per cent of that range, which leaves tiles hidden on both sides of
  // it.
  const float a = low + 0.3f * (high - low), b = low + 0.6f * (high - low);
  mat4 band = everything();
  // Maps x = a to -1 and x = b to +1. With a = 100 and b = 300 the scale is 0.01 and the shift -2,
  // so 100 gives -1, 200 gives 0 and 300 gives 1.
  band.m[0][0] = 2 / (b - a);
  band.m[3][0] = -(a + b) / (b - a);
  g_app.device->set_transform(gfx::ts::projection, band);
  // Each lambda is wrapped in std::function because the braced list needs four tuples of the same
  // type. The last member says which index list decides whether a tile has anything to draw.
  for (const auto& [name, pass, land] :
       {std::tuple{"shaded", std::function<void()>([&] { tr.render_shaded(); }), true},
        std::tuple{"bottom", std::function<void()>([&] { tr.render_bottom(); }), false},
        std::tuple{"fixed", std::function<void()>([&] { tr.draw_tiles_fixed(true); }), true},
        std::tuple{"camera", std::function<void()>([&] { tr.draw_tiles_camera_texture(true); }), false}}) {
    SCOPED_TRACE(name);
    record_app_test::clear_device_log();
    pass();
    std::set<std::uint32_t> ids;
    for (const drawn& d : draws()) ids.insert(d.vertices);
    int seen = 0, hidden = 0;
    for (int k = 0; k < 256; ++k) {
      const terrain_tile& tile = tr.near_tiles[k];
      // A tile with an empty list is not drawn wherever the view is, so it would count wrongly as
      // hidden.
      if (!(land ? tile.land_index_count : tile.water_index_count)) continue;
      const float x0 = tr.origin_offset.x + tile.offset_x, x1 = x0 + static_cast<float>(tile.quads) * tile.quad_size;
      // Overlap of two intervals with the ends included: a tile that only touches the band's edge
      // is still expected to be drawn.
      const bool in_band = x1 >= a && x0 <= b;
      EXPECT_EQ(ids.count(tile.vertex_buffer->id()) == 1, in_band) << k;
      (in_band ? seen : hidden) += 1;
    }
    // Both kinds must occur in each pass, or culling everything or nothing could go unnoticed.
    EXPECT_GT(seen, 0);
    EXPECT_GT(hidden, 0);
  }
}

// ---------------------------------------------------------------- techniques and parameters

struct shaded_case {
  const char* name;
  bool shadows_on, below_shadow_altitude;
  const char* technique;
};
void PrintTo(const shaded_case& c, std::ostream* os) { *os << c.name; }

class TerrainShadedTechnique : public TerrainDraw, public ::testing::WithParamInterface<shaded_case> {};

// Runs the four combinations of the two flags. Only both together may choose ShadedScene and bind
// the three cascade maps.
TEST_P(TerrainShadedTechnique, ShadowsNeedBothFlagsAndOnlyThenGetTheirMaps) {
  const shaded_case& c = GetParam();
  g_scene_proxie.shadows_on = c.shadows_on;
  g_scene_proxie.below_shadow_altitude = c.below_shadow_altitude;
  t().render_shaded();
  EXPECT_EQ(technique(), c.technique);
  const terrain_effect& h = g_scene_proxie.terrain_effect;
  const gfx::effect_handle maps[3] = {h.g_ShadowTexture0, h.g_ShadowTexture1, h.g_ShadowTexture2};
  const bool shadows = c.shadows_on && c.below_shadow_altitude;
  // Without shadows the parameters must still be null. That works as a check because SetUp makes a
  // new effect for each test, so no earlier pass can have filled them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(texture(maps[i]), shadows ? shadow_map(i) : nullptr) << i;
}

INSTANTIATE_TEST_SUITE_P(Flags, TerrainShadedTechnique,
                         ::testing::Values(shaded_case{"ShadowsBelowTheShadowAltitude", true, true, "ShadedScene"},
                                           shaded_case{"ShadowsAboveTheShadowAltitude", true, false, "SimpleScene"},
                                           shaded_case{"NoShadowsBelowTheAltitude", false, true, "SimpleScene"},
                                           shaded_case{"NoShadowsAbove", false, false, "SimpleScene"}),
                         [](const ::testing::TestParamInfo<shaded_case>& info) { return std::string(info.param.name); });

// Holds the set-up and the whole pass as member pointers, so the test can check the parameters
// after the set-up alone and then confirm that the pass chooses the same technique.
struct bottom_case {
  const char* name;
  void (terrain::*setup)();
  void (terrain::*pass)();
  const char* technique;
};
void PrintTo(const bottom_case& c, std::ostream* os) { *os << c.name; }

class TerrainBottomTechnique : public TerrainDraw, public ::testing::WithParamInterface<bottom_case> {};

// Gives each world value a distinct number, calls the set-up, and reads the effect back.
// Parameters the set-up must not touch get negative marks first, and are expected to keep them.
TEST_P(TerrainBottomTechnique, SeesTheBottomThroughTheUnderwaterFogWithCaustics) {
  const bottom_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  const terrain_effect& h = w.terrain_effect;
  light_the_sky();
  w.sea_color[0] = 10, w.sea_color[1] = 20, w.sea_color[2] = 30;
  g_app.underwater_light = 0.5f;
  w.fog_sea = 40;
  // Heights reach the effect relative to origin_y: water level 7 less the origin's 3 gives the
  // water_alt of 4 expected below.
  w.water_level = 7;
  w.origin_y = 3;
  place_camera(11, 22, 33);
  w.bump_transform = mat4::scaling(2, 3, 4);
  w.wave_frame = 5;
  // Values this set-up must leave alone.
  fx->set_float(h.fog_max, -1);
  fx->set_float(h.fog_alt, -2);
  fx->set_float(h.dense_alt, -3);
  fx->set_vector(h.g_WindDir, vec4{-4, -4, -4, -4});

  (t().*c.setup)();
  EXPECT_EQ(technique(), c.technique);
  EXPECT_EQ(texture(h.g_VolumeTexture), t().texture_volumes[0]);
  EXPECT_EQ(texture(h.g_VolumeDense), t().dense_volume);
  expect_sky_light();
  const vec4 fog = vector(h.FogColor);
  // The sea colour is in steps of 0 to 255 and is dimmed by the underwater light: 10 * 0.5 / 255 =
  // 5 / 255.
  EXPECT_FLOAT_EQ(fog.x, 5 / 255.0f);
  EXPECT_FLOAT_EQ(fog.y, 10 / 255.0f);
  EXPECT_FLOAT_EQ(fog.z, 15 / 255.0f);
  EXPECT_FLOAT_EQ(fog.w, 1);
  // The effect's fog_air parameter carries the water's visibility here: it takes fog_sea, 40, and
  // not the world's fog_air.
  EXPECT_FLOAT_EQ(number(h.fog_air), 40);
  const vec4 eye = vector(h.g_ViewPosition);
  EXPECT_FLOAT_EQ(eye.x, 11);
  EXPECT_FLOAT_EQ(eye.y, 22);
  EXPECT_FLOAT_EQ(eye.z, 33);
  EXPECT_FLOAT_EQ(number(h.water_alt), 4);
  expect_matrix(matrix(h.cau_mat), mat4::scaling(2, 3, 4), "cau_mat");
  EXPECT_EQ(texture(h.g_BumpTexture), t().bump_volume);
  EXPECT_EQ(texture(h.g_DenseBumpTexture), t().dense_bump_volume);
  EXPECT_EQ(texture(h.g_CausticTexture), w.global_textures[texture_slot::first_wave + 5]);
  EXPECT_EQ(texture(h.g_ShadowTexture3), shadow_map(3));
  EXPECT_FLOAT_EQ(number(h.fog_max), -1);
  EXPECT_FLOAT_EQ(number(h.fog_alt), -2);
  EXPECT_FLOAT_EQ(number(h.dense_alt), -3);
  EXPECT_FLOAT_EQ(vector(h.g_WindDir).x, -4);

  // The pass itself chooses the same technique.
  fx->set_technique("ShoresScene");
  (t().*c.pass)();
  // ShoresScene was set just before the pass, so a pass that left the technique alone would fail
  // here.
  EXPECT_EQ(technique(), c.technique);
}

INSTANTIATE_TEST_SUITE_P(
    Bottom, TerrainBottomTechnique,
    ::testing::Values(bottom_case{"Bottom", &terrain::set_bottom_technique, &terrain::render_bottom, "BottomScene"},
                      bottom_case{"BottomMap", &terrain::set_bottom_map_technique, &terrain::render_bottom_map,
                                  "BottomSceneMap"}),
    [](const ::testing::TestParamInfo<bottom_case>& info) { return std::string(info.param.name); });

TEST_F(TerrainDraw, ShadedSetUpTakesTheAirFogTheDenseDetailAndTheSun) {
  scene_proxie& w = g_scene_proxie;
  const terrain_effect& h = w.terrain_effect;
  light_the_sky();
  w.fog_color[0] = 0.1f, w.fog_color[1] = 0.2f, w.fog_color[2] = 0.3f;
  w.fog_air = 1234;
  w.fog_max = 5678;
  w.fog_alt = 900;
  w.origin_y = 3;
  w.dense_alt = 55;
  t().dense_scale = 0.25f;
  place_camera(11, 22, 33);
  // Marks on parameters that belong to the bottom and shore set-ups; the shaded set-up must leave
  // them as they are.
  fx->set_float(h.water_alt, -1);
  fx->set_matrix(h.cau_mat, mat4::scaling(-2, -2, -2));
  fx->set_vector(h.g_WindDir, vec4{-4, -4, -4, -4});

  t().set_shaded_technique();
  EXPECT_EQ(texture(h.g_VolumeTexture), t().texture_volumes[0]);
  EXPECT_EQ(texture(h.g_VolumeDense), t().dense_volume);
  expect_sky_light();
  const vec4 fog = vector(h.FogColor);
  EXPECT_FLOAT_EQ(fog.x, 0.1f);
  EXPECT_FLOAT_EQ(fog.y, 0.2f);
  EXPECT_FLOAT_EQ(fog.z, 0.3f);
  EXPECT_FLOAT_EQ(fog.w, 1);
  EXPECT_FLOAT_EQ(number(h.fog_air), 1234);
  EXPECT_FLOAT_EQ(number(h.fog_max), 5678);
  // 900 less the origin's height 3: the fog's altitude is shifted into the same space as the drawn
  // tiles.
  EXPECT_FLOAT_EQ(number(h.fog_alt), 897);
  EXPECT_FLOAT_EQ(vector(h.g_ViewPosition).y, 22);
  EXPECT_FLOAT_EQ(number(h.dense_alt), 55);
  EXPECT_FLOAT_EQ(number(h.dense_scale), 0.25f);
  EXPECT_EQ(texture(h.g_BumpTexture), t().bump_volume);
  EXPECT_EQ(texture(h.g_DenseBumpTexture), t().dense_bump_volume);
  EXPECT_FLOAT_EQ(number(h.water_alt), -1);
  EXPECT_FLOAT_EQ(matrix(h.cau_mat).m[0][0], -2);
  EXPECT_FLOAT_EQ(vector(h.g_WindDir).x, -4);
  EXPECT_EQ(texture(h.g_CausticTexture), nullptr);

  // Until the sky exists the world's own sun light is used.
  w.sky_light = nullptr;
  // Called again on the same effect, so the sky's values from the first call must be overwritten
  // by those of sun_light.
  t().set_shaded_technique();
  const vec4 dir = vector(h.g_LightDir);
  EXPECT_FLOAT_EQ(dir.x, w.sun_light.direction.x);
  EXPECT_FLOAT_EQ(dir.y, w.sun_light.direction.y);
  EXPECT_FLOAT_EQ(dir.w, w.sun_light.range);
  EXPECT_FLOAT_EQ(vector(h.g_LightDiffuse).x, w.sun_light.diffuse.r);
}

TEST_F(TerrainDraw, ShoresSetUpTakesTheWindAndTheWaterLessTheWaveHeight) {
  scene_proxie& w = g_scene_proxie;
  const terrain_effect& h = w.terrain_effect;
  w.wind_x = 3;
  w.wind_z = -4;
  w.water_level = 7;
  w.origin_y = 3;
  t().wave_height = 1.5f;
  place_camera(11, 22, 33);
  // Marks on the sun and fog parameters, which the shore set-up must not write.
  fx->set_vector(h.g_LightDir, vec4{-1, -1, -1, -1});
  fx->set_vector(h.FogColor, vec4{-2, -2, -2, -2});
  fx->set_float(h.fog_air, -3);

  t().render_shores();
  EXPECT_EQ(technique(), "ShoresScene");
  const vec4 wind = vector(h.g_WindDir);
  EXPECT_FLOAT_EQ(wind.x, 3);
  EXPECT_FLOAT_EQ(wind.y, 0);
  EXPECT_FLOAT_EQ(wind.z, -4);
  EXPECT_FLOAT_EQ(wind.w, 0);
  // Water level 7, less origin height 3, less wave height 1.5, gives 2.5.
  EXPECT_FLOAT_EQ(number(h.water_alt), 2.5f);
  EXPECT_FLOAT_EQ(vector(h.g_ViewPosition).z, 33);
  EXPECT_EQ(texture(h.g_VolumeDense), t().dense_volume);
  EXPECT_EQ(texture(h.g_BumpTexture), t().bump_volume);
  EXPECT_EQ(texture(h.g_DenseBumpTexture), t().dense_bump_volume);
  EXPECT_FLOAT_EQ(vector(h.g_LightDir).x, -1);
  EXPECT_FLOAT_EQ(vector(h.FogColor).x, -2);
  EXPECT_FLOAT_EQ(number(h.fog_air), -3);
}

TEST_F(TerrainDraw, WithoutTheEffectTheEffectPassesDrawNothing) {
  // Assigning an empty object releases the effect, so fx must not be used in the rest of this
  // test. The four passes have to notice its absence themselves.
  g_scene_proxie.terrain_effect = ::terrain_effect{};
  record_app_test::clear_device_log();
  t().render_shaded();
  t().render_bottom();
  t().render_bottom_map();
  t().render_shores();
  EXPECT_TRUE(draws().empty());
}

// The land beyond the dense detail's reach is drawn by programs without its reads: a tile is
// beyond only when every point of its box is farther than dense_alt with a margin to spare.
TEST_F(TerrainDraw, TilesBeyondTheDenseReachAreThoseWhoseWholeBoxIsFarther) {
  const terrain_tile& tile = t().near_tiles[0];
  const float side = static_cast<float>(tile.quads) * tile.quad_size;
  const float x0 = t().origin_offset.x + tile.offset_x, z0 = t().origin_offset.z + tile.offset_z;
  // The box's heights are shifted down by origin_y, as the tiles are when drawn, so eye and box
  // are in one space.
  const float y0 = -g_scene_proxie.origin_y + tile.min_height, y1 = -g_scene_proxie.origin_y + tile.top_height;
  // With a reach of 100 m the margin lies between 1 and 2 m: an eye 101 m off still counts as
  // within, one 102 m off as beyond. The diagonal cases check true distance: 60 m along three axes
  // is about 104 m, inside 110, while 70 m is about 121 m, outside.
  struct eye_case {
    const char* name;
    vec3 eye;
    float distance;
    bool beyond;
  } cases[] = {
      {"inside the box", {x0 + 0.5f * side, 0.5f * (y0 + y1), z0 + 0.5f * side}, 100, false},
      {"just within along x", {x0 - 100, 0.5f * (y0 + y1), z0 + 0.5f * side}, 100, false},
      {"inside the margin", {x0 - 101.0f, 0.5f * (y0 + y1), z0 + 0.5f * side}, 100, false},
      {"past the margin", {x0 - 102, 0.5f * (y0 + y1), z0 + 0.5f * side}, 100, true},
      {"far above the top", {x0 + 0.5f * side, y1 + 300, z0 + 0.5f * side}, 100, true},
      {"diagonal within", {x0 + side + 60, y1 + 60, z0 + side + 60}, 110, false},
      {"diagonal beyond", {x0 + side + 70, y1 + 70, z0 + side + 70}, 110, true},
      {"no dense detail", {x0 + side + 2, 0.5f * (y0 + y1), z0}, 0, true},
  };
  for (const eye_case& c : cases) EXPECT_EQ(tile.beyond(c.eye, c.distance), c.beyond) << c.name;
}

// Seen from above the water, a bottom tile is left to the refraction picture's clear colour (the
// water's fog colour) only when the fog hides all of it: wholly under the surface, far enough
// that the fog's exponent is past 9 everywhere on it, and with the fog's darkening along the
// sight line within four colour steps.
TEST_F(TerrainDraw, BottomTilesAreFoggedOnlyWhenTheWaterHidesAllOfThem) {
  const terrain_tile& tile = t().near_tiles[0];
  const float side = static_cast<float>(tile.quads) * tile.quad_size;
  const float x0 = t().origin_offset.x + tile.offset_x, z0 = t().origin_offset.z + tile.offset_z;
  const float y0 = -g_scene_proxie.origin_y + tile.min_height, y1 = -g_scene_proxie.origin_y + tile.top_height;
  // Ten metres above the tile's top, so the cases that use it have the whole tile under water; the
  // case with y1 - 1 lets the top stick out.
  const float surface = y1 + 10;
  // Each case that must not be fogged departs from the first one in what its name says. At 5000 m
  // with a visibility of 50 m the fog is dense; 20 m away, or with a visibility of a million
  // metres, it is not. From 4000 m up only 10 m of the 4010 m drop to the tile's top lie under
  // water, and darkening 0 leaves that as the deciding point.
  struct fog_case {
    const char* name;
    float away;  // along x from the tile's low-x side
    float eye_above_surface, water_alt, fog_air, darkening;
    bool fogged;
  } cases[] = {
      {"far off in murky water", 5000, 3, surface, 50, 0.01f, true},
      {"beside it", 20, 3, surface, 50, 0.01f, false},
      {"far off in clear water", 5000, 3, surface, 1e6f, 0.01f, false},
      {"reaching above the surface", 5000, 3, y1 - 1, 50, 0.01f, false},
      {"darkening past four steps", 5000, 100, surface, 50, 1.0f, false},
      {"the same darkening, seen low", 5000, 3, surface, 50, 1.0f, true},
      {"seen from high up", 5000, 4000, surface, 50, 0.0f, false},
      {"no water visibility", 5000, 3, surface, 0, 0.01f, false},
  };
  for (const fog_case& c : cases) {
    terrain_tile::bottom_fog fog;
    // The eye stands in the middle of the tile's z range and below its low x, so `away` is the
    // horizontal distance to the nearest side.
    fog.eye = {x0 - c.away, c.water_alt + c.eye_above_surface, z0 + 0.5f * side};
    fog.water_alt = c.water_alt;
    fog.fog_air = c.fog_air;
    fog.darkening = c.darkening;
    EXPECT_EQ(tile.bottom_fogged(fog), c.fogged) << c.name << " (tile from " << y0 << " to " << y1 << ")";
  }
}

// The refraction pass (camera above the water, target cleared to the water's fog colour) draws
// the bottom without the tiles the fog hides; cleared to another colour, or with the camera
// under the water, it draws them all.
TEST_F(TerrainDraw, TheBottomLeavesTilesHiddenInTheFogToTheClearColour) {
  scene_proxie& w = g_scene_proxie;
  // The fixture does not save these two values, so the test keeps them itself and puts them back
  // once the three counts are taken.
  const bool above = w.camera_above_water;
  const std::uint32_t clear = g_app.clear_color;
  w.water_level = 0;
  w.origin_y = 0;
  w.fog_sea = 50;
  w.sea_color[0] = 0, w.sea_color[1] = 102, w.sea_color[2] = 153;
  g_app.underwater_light = 1;
  place_camera(0, 3, 0);
  // The camera has moved since SetUp, so the tiles' steps are brought up to date before any draws
  // are counted.
  t().update_level_of_detail();
  auto bottom_draws = [&] {
    record_app_test::clear_device_log();
    t().render_bottom();
    return draws().size();
  };
  w.camera_above_water = true;
  // The sea colour 0, 102, 153 at full underwater light, packed as alpha, red, green, blue. It has
  // to agree with the fog colour for hidden tiles to be left out.
  g_app.clear_color = 0xFF000000u | (102u << 8) | 153u;
  const std::size_t in_fog = bottom_draws();
  // Blue is 150 instead of 153. A difference of three steps is already enough that the hidden
  // tiles must be drawn again.
  g_app.clear_color = 0xFF000000u | (102u << 8) | 150u;
  const std::size_t other_clear = bottom_draws();
  w.camera_above_water = false;
  g_app.clear_color = 0xFF000000u | (102u << 8) | 153u;
  const std::size_t under = bottom_draws();
  w.camera_above_water = above;
  g_app.clear_color = clear;
  EXPECT_GT(in_fog, 0u);
  EXPECT_LT(in_fog, other_clear);
  EXPECT_EQ(other_clear, under);
}

// The far programs read no dense detail: after the dense volumes were last bound, only the
// tiles beyond the reach are drawn; the technique set stays.
TEST_F(TerrainDraw, TilesBeyondTheReachAreDrawnWithoutTheDenseVolumes) {
  scene_proxie& w = g_scene_proxie;
  w.dense_alt = 100;
  const vec3 eye{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
  // The conditions for a tile to be drawn at all, plus being beyond the reach. The 100 here must
  // stay equal to the dense_alt set above.
  auto counts = [&](const terrain_tile& tile) {
    return tile.vertex_buffer && tile.land_indices && tile.land_index_count >= 3 && tile.beyond(eye, 100);
  };
  std::size_t beyond_near = 0, beyond_all = 0;
  for (int k = 0; k < 256; ++k) beyond_near += counts(t().near_tiles[k]);
  beyond_all = beyond_near;
  // Index 12 is the centre of the far ring, which is not drawn. The condition is worth 0 or 1 and
  // is added as such.
  for (int k = 0; k < 25; ++k) beyond_all += k != 12 && counts(t().far_tiles[k]);
  ASSERT_GT(beyond_near, 0u);
  // The blank and # in front keep ids apart when matching line ends: a line ending in \" #17\"
  // does not end in \" #7\".
  const std::string dense = " #" + std::to_string(t().dense_volume->id());
  for (bool shadows : {true, false}) {
    w.shadows_on = w.below_shadow_altitude = shadows;
    record_app_test::clear_device_log();
    t().render_shaded();
    EXPECT_EQ(technique(), shadows ? "ShadedScene" : "SimpleScene");
    const auto& log = record_app_test::device_log();
    // Finds the last binding of the dense volume on any stage, then counts the draws after it.
    // Zero stands for never bound, which the expectation below rejects, as otherwise each draw
    // would count.
    std::size_t last_dense = 0, draws_after = 0;
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind("set_texture", 0) == 0 && log[i].ends_with(dense)) last_dense = i;
    for (std::size_t i = last_dense; i < log.size(); ++i) draws_after += log[i].rfind("draw_indexed_primitive", 0) == 0;
    EXPECT_GT(last_dense, 0u);
    EXPECT_EQ(draws_after, beyond_all) << shadows;
  }
}

// A shadow map seen from straight above: map x from world x, map y from world z, a square
// `extent` wide about (cx, cz), as an orthographic cascade places it.
mat4 map_above(float cx, float cz, float extent) {
  mat4 m = mat4::identity();
  // Scales the square's width to the range -1 to 1. With cx = 100 and extent = 20, s is 0.1, so
  // world x 90 maps to -1 and 110 to 1.
  const float s = 2 / extent;
  m.m[0][0] = s;
  // Clearing the two diagonal elements and setting m[1][2] and m[2][1] exchanges the axes: world z
  // becomes map y, and world y becomes depth.
  m.m[1][1] = 0;
  m.m[1][2] = 1;
  m.m[2][1] = s;
  m.m[2][2] = 0;
  m.m[3][0] = -cx * s;
  m.m[3][1] = -cz * s;
  return m;
}

// The land off every cascade's map is drawn by programs without the shadow reads: a tile is off
// a map only when every point of its box lies outside the map's square with a margin to spare.
TEST_F(TerrainDraw, TilesOffAMapAreThoseWhoseWholeBoxLiesOutsideItsSquare) {
  const terrain_tile& tile = t().near_tiles[0];
  const float side = static_cast<float>(tile.quads) * tile.quad_size;
  const float x0 = t().origin_offset.x + tile.offset_x, z0 = t().origin_offset.z + tile.offset_z;
  const float xm = x0 + 0.5f * side, zm = z0 + 0.5f * side;
  mat4 behind = map_above(xm, zm, 10);
  // The last column is then 0, 0, 0, -1, so every point gets w = -1. Such a tile cannot be placed
  // on the map and is kept as not off it, which leaves its shadow reads on.
  behind.m[3][3] = -1;  // every corner at or behind the projection's eye
  // Without the NaN this map would be far off the tile. The expected result is still false: when
  // the position cannot be computed, the shadow reads stay.
  mat4 not_a_number = map_above(x0 - 1000, zm, 10);
  not_a_number.m[3][0] = std::numeric_limits<float>::quiet_NaN();
  // The maps 20 m wide reach 10 m from their centre. A centre 10.05 m below x0 leaves a gap of
  // 0.05 m, within the margin; 10.2 m leaves 0.2 m, past it. The corner map overlaps the tile by 2
  // m on both axes.
  struct map_case {
    const char* name;
    mat4 map;
    bool off;
  } cases[] = {
      {"map over the tile", map_above(xm, zm, 2 * side), false},
      {"map inside the tile", map_above(xm, zm, 0.1f * side), false},
      {"map across the low x edge", map_above(x0, zm, 20), false},
      {"map wholly below x", map_above(x0 - 100, zm, 20), true},
      {"map wholly past x", map_above(x0 + side + 100, zm, 20), true},
      {"map wholly below z", map_above(xm, z0 - 100, 20), true},
      {"map wholly past z", map_above(xm, z0 + side + 100, 20), true},
      {"map edge on the tile's edge", map_above(x0 - 10, zm, 20), false},
      {"within the margin", map_above(x0 - 10.05f, zm, 20), false},
      {"past the margin", map_above(x0 - 10.2f, zm, 20), true},
      {"map over the tile's corner", map_above(x0 - 8, z0 - 8, 20), false},
      {"behind the eye", behind, false},
      {"no number", not_a_number, false},
  };
  for (const map_case& c : cases) EXPECT_EQ(tile.off_map(c.map), c.off) << c.name;
}

// One pass with the maps its program reads and the complete list of forms it should draw with; the
// test fails on a form that is missing from the log and on one that is not listed.
struct form_case {
  const char* name;
  std::function<void(terrain&)> run;
  bool shadows;
  const char* own;  // the technique the pass sets, which stays set
  std::vector<int> maps;  // the shadow maps its program reads
  std::vector<std::string> seen;  // forms that must have tiles to draw
};
void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }

class TerrainForms : public TerrainDraw, public ::testing::WithParamInterface<form_case> {};

// Each draw goes through the form of its tile: "Far" for a tile beyond the dense reach,
// "Sunlit" for a tile off every shadow map the program reads; within the reach and on a map,
// the technique set, which stays set. Without shadows the land takes no sunlit form.
TEST_P(TerrainForms, TilesOffTheShadowMapsTheyReadAreDrawnWithoutTheShadowReads) {
  const form_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  w.dense_alt = 100;
  w.shadows_on = w.below_shadow_altitude = c.shadows;
  // Set by hand because the bottom set-up does not write it, while the expected forms below are
  // worked out with this distance.
  fx->set_float(w.terrain_effect.dense_alt, w.dense_alt);
  const vec3 eye{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
  // The maps' squares start 100 m past the camera along x: the edge runs through the tiles
  // within the reach.
  for (int i = 0; i < 4; ++i) {
    // The maps are 600, 650, 700 and 750 m wide, but each centre lies half a width past the edge,
    // so all four start at eye.x + 100. Map 0 covers 100 to 700 m past the camera.
    const float extent = 600 + 50 * static_cast<float>(i);
    w.shadow_view[i] = mat4::identity();
    w.shadow_view_projection[i] = map_above(eye.x + 100 + 0.5f * extent, eye.z, extent);
  }
  // The pixel program of each form, as its pass sets it on the device.
  std::map<std::uint32_t, std::string> program_of;
  // Runs an empty pass with each form to learn its pixel program's id, so that the log of the real
  // pass can be read back as technique names. This needs a different pixel program for each form.
  for (const char* form : {"", "Far", "Sunlit", "FarSunlit"}) {
    std::string name = c.own;
    // The form goes in front of the five letters of \"Scene\": in \"ShadedScene\", 11 letters
    // long, \"Far\" is inserted at 6 and gives \"ShadedFarScene\".
    name.insert(name.size() - 5, form);
    // Not every technique has every form; one the effect does not know is left out of the table,
    // and a draw with an unlisted program would fail the comparison below.
    if (fx->set_technique(name.c_str()) != gfx::ok) continue;
    record_app_test::clear_device_log();
    unsigned passes = 0;
    ASSERT_EQ(fx->begin(passes), gfx::ok);
    fx->begin_pass(0);
    fx->end_pass();
    fx->end();
    const int at = first_line("set_pixel_shader #");  // End puts the one before back
    ASSERT_GE(at, 0) << name;
    unsigned id = 0;
    const std::string line = record_app_test::device_log()[static_cast<std::size_t>(at)];
    ASSERT_EQ(std::sscanf(line.c_str(), "set_pixel_shader #%u", &id), 1);
    program_of[id] = name;
  }
  std::map<std::uint32_t, const terrain_tile*> tile_of;
  // Maps a vertex buffer id back to its tile. A tile without a buffer cannot be drawn and has no
  // id to store.
  auto note = [&](const terrain_tile& tile) {
    if (tile.vertex_buffer) tile_of[tile.vertex_buffer->id()] = &tile;
  };
  for (int k = 0; k < 256; ++k) note(t().near_tiles[k]);
  for (int k = 0; k < 25; ++k) note(t().far_tiles[k]);

  record_app_test::clear_device_log();
  c.run(t());
  EXPECT_EQ(technique(), c.own);
  // The program and stream last set, carried from line to line, since several draws may share one
  // program binding.
  std::uint32_t program = 0, stream = 0;
  std::map<std::string, int> count;
  for (const std::string& line : record_app_test::device_log()) {
    unsigned v = 0;
    if (std::sscanf(line.c_str(), "set_pixel_shader #%u", &v) == 1) program = v;
    if (std::sscanf(line.c_str(), "set_stream_source 0 #%u", &v) == 1) stream = v;
    if (line.rfind("draw_indexed_primitive", 0) != 0) continue;
    ASSERT_TRUE(tile_of.count(stream));
    const terrain_tile& tile = *tile_of[stream];
    // Starts false when the program reads no maps, so the simple land is never expected in a
    // sunlit form. Otherwise the tile must be off each listed map; being on a single one clears
    // it.
    bool sunlit = !c.maps.empty();
    for (int i : c.maps) sunlit = sunlit && tile.off_map(w.shadow_view[i] * w.shadow_view_projection[i]);
    std::string expected = c.own;
    // Both words are inserted just before \"Scene\", so the order of these two lines gives
    // \"FarSunlit\" and not \"SunlitFar\".
    if (tile.beyond(eye, w.dense_alt)) expected.insert(expected.size() - 5, "Far");
    if (sunlit) expected.insert(expected.size() - 5, "Sunlit");
    EXPECT_EQ(program_of[program], expected) << "vb #" << stream;
    ++count[expected];
  }
  // Tiles on and off the maps within the reach, and off them beyond it.
  for (const std::string& form : c.seen) EXPECT_GT(count[form], 0) << form;
  // The loop above made sure that each listed form was drawn, so equal sizes mean that no other
  // form was. For the shaded pass this excludes ShadedFarScene: with these maps no tile is both
  // beyond the reach and on a map.
  EXPECT_EQ(count.size(), c.seen.size());
}

INSTANTIATE_TEST_SUITE_P(
    Passes, TerrainForms,
    ::testing::Values(
        form_case{"Shaded", [](terrain& t) { t.render_shaded(); }, true, "ShadedScene", {0, 1, 2},
                  {"ShadedScene", "ShadedSunlitScene", "ShadedFarSunlitScene"}},
        form_case{"Simple", [](terrain& t) { t.render_shaded(); }, false, "SimpleScene", {},
                  {"SimpleScene", "SimpleFarScene"}},
        form_case{"Bottom", [](terrain& t) { t.render_bottom(); }, true, "BottomScene", {3},
                  {"BottomScene", "BottomSunlitScene", "BottomFarSunlitScene"}}),
    [](const ::testing::TestParamInfo<form_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- placements

TEST_F(TerrainDraw, EffectTilesArePlacedAtTheGridOriginWithTheirShadowProjections) {
  scene_proxie& w = g_scene_proxie;
  const terrain_effect& h = w.terrain_effect;
  t().origin_offset = {100, 50, 200};
  w.origin_y = 30;
  const mat4 view = mat4::translation(1, 2, 3), projection = mat4::scaling(2, 3, 4) * everything();
  g_app.device->set_transform(gfx::ts::view, view);
  g_app.device->set_transform(gfx::ts::projection, projection);
  for (int i = 0; i < 4; ++i) {
    // A different view and projection for each map, so that a cascade given another one's matrix
    // fails.
    w.shadow_view[i] = mat4::translation(static_cast<float>(i), 0, 0);
    w.shadow_view_projection[i] = mat4::scaling(1, static_cast<float>(i + 2), 1);
  }
  // The last tile drawn is the last near tile, placed from the terrain's origin, the world's
  // height offset and its own offsets.
  const terrain_tile& last = t().near_tiles[255];
  // x and z add the terrain's origin to the tile's offset. The height is -origin_y alone; the
  // origin's own y of 50 must not appear.
  const mat4 placed = mat4::translation(100 + last.offset_x, -30, 200 + last.offset_z);

  w.shadows_on = w.below_shadow_altitude = true;
  t().render_shaded();
  expect_matrix(last.world, placed, "tile world");
  expect_matrix(g_app.device->transform(gfx::ts::world), placed, "device world");
  expect_matrix(matrix(h.g_mWorld), placed, "g_mWorld");
  // With row vectors the product runs from left to right: world, then view, then projection. The
  // shadow matrices below follow the same order.
  expect_matrix(matrix(h.g_mWorldViewProjection), placed * view * projection, "g_mWorldViewProjection");
  const gfx::effect_handle cascades[3] = {h.g_mShadowViewProjection0, h.g_mShadowViewProjection1,
                                          h.g_mShadowViewProjection2};
  for (int i = 0; i < 3; ++i)
    expect_matrix(matrix(cascades[i]), placed * w.shadow_view[i] * w.shadow_view_projection[i], "cascade");

  t().render_bottom();
  expect_matrix(matrix(h.g_mShadowViewProjection3), placed * w.shadow_view[3] * w.shadow_view_projection[3],
                "single map");
  // The fixed-function draws put the same placement on the device.
  t().draw_tiles_fixed(false);
  expect_matrix(g_app.device->transform(gfx::ts::world), placed, "device world");
}

// ---------------------------------------------------------------- fixed-function states

struct fixed_case {
  // `w_clamp` tells whether the pass must clamp the third texture coordinate on stages 0 and 1
  // while it draws.
  const char* name;
  std::function<void(terrain&)> run;
  bool w_clamp;
};
void PrintTo(const fixed_case& c, std::ostream* os) { *os << c.name; }

class TerrainFixedStates : public TerrainDraw, public ::testing::WithParamInterface<fixed_case> {};

TEST_P(TerrainFixedStates, DrawOpaqueWithThePlainMaterialAndPutBlendingAndAddressingBack) {
  const fixed_case& c = GetParam();
  g_scene_proxie.white_material.power = 17;  // told apart from any other material
  gfx::device& dev = *g_app.device;
  // Blending is switched on beforehand, so that both switching it off for the draws and putting it
  // back leave a line in the log.
  dev.set_render_state(gfx::rs::alpha_blend_enable, 1);
  record_app_test::clear_device_log();
  c.run(t());
  const int first_draw = first_line("draw_indexed_primitive"), last_draw = last_line("draw_indexed_primitive");
  ASSERT_GE(first_draw, 0);
  const int blend_off = first_line("render_state 27 0"), blend_on = last_line("render_state 27 1");
  EXPECT_TRUE(blend_off >= 0 && blend_off < first_draw);
  // A position of -1 for a missing line fails here too, so the state has to be switched back on,
  // and only after the last draw.
  EXPECT_GT(blend_on, last_draw);
  EXPECT_LT(last_line("set_material"), first_draw);
  EXPECT_EQ(dev.get_material().power, 17);
  EXPECT_EQ(dev.render_state(gfx::rs::alpha_blend_enable), 1u);
  for (int stage : {0, 1}) {
    // The text of setting the stage's w addressing to clamp. Where the pass must not clamp, the
    // search has to give -1; in both cases the addressing must end as wrap.
    const std::string clamp = "sampler_state " + std::to_string(stage) + " 3 3";
    const int clamped = first_line(clamp);
    if (c.w_clamp)
      EXPECT_TRUE(clamped >= 0 && clamped < first_draw) << stage;
    else
      EXPECT_LT(clamped, 0) << stage;
    EXPECT_EQ(dev.sampler_state(stage, gfx::ss::address_w), gfx::texaddress::wrap) << stage;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, TerrainFixedStates,
    ::testing::Values(fixed_case{"Simple", [](terrain& t) { t.draw_tiles_simple(true); }, true},
                      fixed_case{"Fixed", [](terrain& t) { t.draw_tiles_fixed(true); }, true},
                      fixed_case{"Camera", [](terrain& t) { t.draw_tiles_camera_texture(true); }, false}),
    [](const ::testing::TestParamInfo<fixed_case>& info) { return std::string(info.param.name); });

TEST_F(TerrainDraw, TheSimplePassGivesStageOneTheDenseVolumeBetweenTheFarRingAndTheNearGrid) {
  record_app_test::clear_device_log();
  t().draw_tiles_simple(true);
  const std::vector<drawn> d = draws();
  // With the water at -100 each tile has land to draw, so the far ring gives 24 draws and the near
  // grid 256. The exact count is what makes 24 the border between them below.
  ASSERT_EQ(d.size(), 24u + 256u);
  // The dense stage is set once, after the 24th draw (the far ring) and before the 25th.
  int far_draws = 0, dense_at = -1;
  // Compared as a whole line, not as a prefix, so a longer id beginning with the same digits does
  // not match.
  const std::string dense = "set_texture 1 #" + std::to_string(t().dense_volume->id());
  for (const std::string& line : record_app_test::device_log()) {
    if (line.rfind("draw_indexed_primitive", 0) == 0) ++far_draws;
    // dense_at takes the number of draws so far: -1 means never set, and 24 means set between the
    // last far tile and the first near one.
    if (line == dense) {
      EXPECT_EQ(dense_at, -1) << "set twice";
      dense_at = far_draws;
    }
  }
  EXPECT_EQ(dense_at, 24);
  EXPECT_EQ(g_app.device->get_texture(1), t().dense_volume);
}

struct dense_case {
  const char* name;
  bool own_dense_volume;
};
void PrintTo(const dense_case& c, std::ostream* os) { *os << c.name; }

class TerrainCameraTexture : public TerrainDraw, public ::testing::WithParamInterface<dense_case> {};

TEST_P(TerrainCameraTexture, FinestTilesTakeTheDenseTextureScaledByTheCellWithTheTransformTakenOffAfter) {
  const dense_case& c = GetParam();
  // Takes the terrain's own dense volume away, so the pass must fall back to the world's global
  // dense texture.
  if (!c.own_dense_volume) t().dense_volume.reset();
  const gfx::texture_ptr expected = c.own_dense_volume ? t().dense_volume : g_scene_proxie.global_textures[texture_slot::dense];
  gfx::device& dev = *g_app.device;
  record_app_test::clear_device_log();
  t().draw_tiles_camera_texture(false);
  const std::vector<drawn> d = draws();
  ASSERT_FALSE(d.empty());
  for (const drawn& one : d) EXPECT_EQ(one.texture, expected->id());
  // The tile coordinates scaled by ten cells of 30 m.
  char scaled[64];
  // Formats the start of the expected matrix line with %g. A cell of 30 m gives \"300 0 0 0 0 300
  // 0 0\", the first row and most of the second; the rest of the line is left open because only a
  // prefix is searched.
  std::snprintf(scaled, sizeof scaled, "set_transform 16 %g 0 0 0 0 %g 0 0", 10 * t().cell_size, 10 * t().cell_size);
  const int first_draw = first_line("draw_indexed_primitive"), last_draw = last_line("draw_indexed_primitive");
  const int scale_at = first_line(scaled), count3_at = first_line("stage_state 0 24 3");
  EXPECT_TRUE(scale_at >= 0 && scale_at < first_draw) << scaled;
  EXPECT_TRUE(count3_at >= 0 && count3_at < first_draw);
  // The transform flags have to be turned off after the last draw. The two checks below confirm
  // that the device ends with the flags disabled and an identity matrix.
  EXPECT_GT(last_line("stage_state 0 24 0"), last_draw);
  EXPECT_EQ(dev.texture_stage_state(0, gfx::tss::texture_transform_flags), gfx::ttf::disable);
  expect_matrix(dev.transform(gfx::texture_matrix(0)), mat4::identity(), "texture matrix");
}

INSTANTIATE_TEST_SUITE_P(Dense, TerrainCameraTexture,
                         ::testing::Values(dense_case{"TerrainDenseVolume", true},
                                           dense_case{"GlobalDenseTexture", false}),
                         [](const ::testing::TestParamInfo<dense_case>& info) { return std::string(info.param.name); });

// Fills the device and the terrain's material with unusual values, runs the pass, checks the
// states it draws with from the log, and then reads every prepared value back from the device.
TEST_F(TerrainDraw, RadarDrawsTheFlattenedGridInItsColourAndLeavesEveryStateAsItFoundIt) {
  scene_proxie& w = g_scene_proxie;
  gfx::device& dev = *g_app.device;
  // Water level 6 less origin height 2 puts the flattened tiles at y = 4, checked below.
  w.water_level = 6;
  w.origin_y = 2;
  // States of whoever drew before.
  t().material.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  t().material.ambient = {0.5f, 0.6f, 0.7f, 0.8f};
  gfx::material before{};
  before.diffuse = {0.9f, 0.8f, 0.7f, 0.6f};
  before.power = 3;
  dev.set_material(before);
  const gfx::texture_ptr stage_texture = plain_texture();
  dev.set_texture(0, stage_texture);
  // Set to 0 because the pass needs 1: if it did not restore the state, the 1 would remain.
  dev.set_render_state(gfx::rs::normalize_normals, 0);
  const mat4 world_before = mat4::translation(9, 8, 7);
  dev.set_transform(gfx::ts::world, world_before);
  gfx::vertex_buffer_ptr vb;
  gfx::index_buffer_ptr ib;
  ASSERT_EQ(dev.create_vertex_buffer(64, 0, 0x102, gfx::pool::managed, vb), gfx::ok);
  ASSERT_EQ(dev.create_index_buffer(64, 0, gfx::format::index16, gfx::pool::managed, ib), gfx::ok);
  // A format, stream and stride that differ from those of the tiles, so bindings left behind by
  // the tile draws would show.
  dev.set_fvf(0x102);
  dev.set_stream_source(0, vb, 0, 12);
  dev.set_indices(ib);

  record_app_test::clear_device_log();
  t().draw_radar_tiles();
  const int first_draw = first_line("draw_indexed_primitive");
  ASSERT_GE(first_draw, 0);
  // While drawing: the radar colour on diffuse and ambient (alpha kept), renormalised normals,
  // and each tile pressed onto the water plane.
  const std::string radar = "set_material diffuse=0.5,0.65,0.88,0.4 ambient=0.5,0.65,0.88,0.8";
  const int radar_at = first_line(radar);
  EXPECT_TRUE(radar_at >= 0 && radar_at < first_draw) << radar;
  const int renormalise = first_line("render_state 143 1");
  EXPECT_TRUE(renormalise >= 0 && renormalise < first_draw);
  const terrain_tile& tile = t().near_tiles[0];
  // Heights shrink to a thousandth, so a hill of 100 m rises only 0.1 m above the water plane.
  EXPECT_FLOAT_EQ(tile.world.m[1][1], 0.001f);
  EXPECT_FLOAT_EQ(tile.world.m[3][1], 4);
  EXPECT_FLOAT_EQ(tile.world.m[3][0], tile.offset_x);

  // Afterwards: everything as it was.
  EXPECT_FLOAT_EQ(t().material.diffuse.r, 0.1f);
  EXPECT_FLOAT_EQ(t().material.ambient.b, 0.7f);
  EXPECT_FLOAT_EQ(dev.get_material().diffuse.r, 0.9f);
  EXPECT_FLOAT_EQ(dev.get_material().power, 3);
  EXPECT_EQ(dev.get_texture(0), stage_texture);
  EXPECT_EQ(dev.render_state(gfx::rs::normalize_normals), 0u);
  expect_matrix(dev.transform(gfx::ts::world), world_before, "world");
  EXPECT_EQ(dev.get_fvf(), 0x102u);
  gfx::vertex_buffer_ptr stream;
  std::uint32_t offset = 0, stride = 0;
  dev.get_stream_source(0, stream, offset, stride);
  EXPECT_EQ(stream, vb);
  EXPECT_EQ(stride, 12u);
  EXPECT_EQ(dev.get_indices(), ib);
}

TEST_F(TerrainDraw, SonarDrawsThroughTheSonarProgramsAndTakesThemOff) {
  scene_proxie& w = g_scene_proxie;
  gfx::device& dev = *g_app.device;
  // The programs are put into the world for this test only; TearDown puts the saved pair back.
  ASSERT_EQ(dev.create_vertex_shader(platform::resource_text("shaders/sonar.vert"), w.sonar_vertex_shader), gfx::ok);
  ASSERT_EQ(dev.create_pixel_shader(platform::resource_text("shaders/sonar.frag"), w.sonar_pixel_shader), gfx::ok);
  w.origin_y = 5;
  record_app_test::clear_device_log();
  t().draw_sonar_tiles();
  // Every draw between its programs going on and off.
  const std::string on = "set_vertex_shader #" + std::to_string(w.sonar_vertex_shader->id());
  int draws_seen = 0;
  bool programs_on = false;
  for (const std::string& line : record_app_test::device_log()) {
    if (line == on) programs_on = true;
    if (line == "set_vertex_shader #0") programs_on = false;
    if (line.rfind("draw_indexed_primitive", 0) == 0) {
      EXPECT_TRUE(programs_on);
      ++draws_seen;
    }
  }
  // Each of the 24 far and 256 near tiles has a water list here, so a tile skipped by mistake
  // changes the count.
  EXPECT_EQ(draws_seen, 24 + 256);
  EXPECT_EQ(dev.get_vertex_shader(), nullptr);
  EXPECT_EQ(dev.get_pixel_shader(), nullptr);
  // The last tile's altitude row: its placement's second column with the height offset added.
  float altitude[4];
  // Reads one constant, four floats, from register 4. The constants stay on the device after the
  // programs are taken off, so the last tile's values can still be read.
  dev.get_vertex_shader_constant_f(4, altitude, 1);
  EXPECT_FLOAT_EQ(altitude[1], 1);
  EXPECT_FLOAT_EQ(altitude[3], 0);  // placed 5 m down, the offset's 5 m added back
}

}  // namespace
