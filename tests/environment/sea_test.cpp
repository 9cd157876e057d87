// The sea object: wave parameters, the height query, the moving tile origin, the per-frame
// update with its worker control, and start-up and shut-down.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>

#include <cstring>

#include "environment/sea_fixture.h"

namespace {

constexpr int n = wave_field::n;

int occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct parameter_case {
  const char* name;
  float wave_height, cell_size, tile_size, actual_height;
};
void PrintTo(const parameter_case& c, std::ostream* os) { *os << c.name; }

class SeaParameters : public sea_test, public ::testing::WithParamInterface<parameter_case> {};

TEST_P(SeaParameters, TileGrowsWithTheWaves) {
  const parameter_case& c = GetParam();
  sea s;
  s.wave_height = c.wave_height;
  s.reset_waves(false);
  EXPECT_NEAR(s.cell_size, c.cell_size, 1e-4f);
  EXPECT_NEAR(s.tile_size, c.tile_size, 1e-2f);
  EXPECT_NEAR(s.actual_wave_height, c.actual_height, 1e-4f);
  EXPECT_NEAR(s.nominal_cell_size, 20 * c.actual_height / n, 1e-5f);
  EXPECT_FLOAT_EQ(s.spectrum_amplitude, 1e-5f / std::sqrt(s.cell_size));
  EXPECT_EQ(s.row_stride, n + 2);
}

INSTANTIATE_TEST_SUITE_P(Heights, SeaParameters,
                         ::testing::Values(parameter_case{"OneMetre", 1, 0.6379f, 81.65f, 4.0825f},
                                           parameter_case{"Tenth", 0.1f, 0.5f, 64, 1.2910f},
                                           parameter_case{"SmallestCellLimit", 0.6144f, 0.5f, 64, 3.2000f},
                                           parameter_case{"Flat", 0, 0.5f, 64, 0},
                                           parameter_case{"FourMetres", 4, 1.2758f, 163.30f, 8.1650f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct bad_case {
  const char* name;
  float wave_height, swelling;
  const char* logged;
};
void PrintTo(const bad_case& c, std::ostream* os) { *os << c.name; }

class SeaBadSettings : public sea_test, public ::testing::WithParamInterface<bad_case> {};

TEST_P(SeaBadSettings, BecomeZeroWithOneLogLine) {
  const bad_case& c = GetParam();
  sea& s = bare_sea();
  s.wave_height = c.wave_height;
  s.swelling = c.swelling;
  s.reset_waves(false);
  s.reset_waves(false);
  EXPECT_EQ(s.wave_height, std::isfinite(c.wave_height) && c.wave_height >= 0 ? c.wave_height : 0);
  EXPECT_EQ(s.swelling, std::isfinite(c.swelling) && c.swelling >= 0 ? c.swelling : 0);
  EXPECT_EQ(occurrences(g_app.log_text, c.logged), 1) << g_app.log_text;
  EXPECT_TRUE(std::isfinite(s.cell_size));
  EXPECT_TRUE(std::isfinite(std::abs(s.waves.h0(3, 90))));
}

const float nan_value = std::numeric_limits<float>::quiet_NaN();
const float inf_value = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Inputs, SeaBadSettings,
                         ::testing::Values(bad_case{"NegativeHeight", -2, 0.5f, "wave height"},
                                           bad_case{"NanHeight", nan_value, 0.5f, "wave height"},
                                           bad_case{"InfiniteHeight", inf_value, 0.5f, "wave height"},
                                           bad_case{"NegativeSwelling", 1, -0.1f, "wave swelling"},
                                           bad_case{"NanSwelling", 1, nan_value, "wave swelling"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(sea_test, BadWindReachesTheFrameAsZeroWithOneLogLine) {
  sea& s = bare_sea();
  g_scene_proxie.wind_speed = -3;
  g_scene_proxie.wind_beta = nan_value;
  wave_inputs in = s.frame_inputs();
  in = s.frame_inputs();
  EXPECT_EQ(in.wind_speed, 0.0f);
  EXPECT_EQ(in.wind_beta, 0.0f);
  EXPECT_EQ(occurrences(g_app.log_text, "wind speed"), 1);
  EXPECT_EQ(occurrences(g_app.log_text, "wind direction"), 1);
}

TEST_F(sea_test, SwellingSpoiltBetweenResetsBecomesZeroWithOneLogLine) {
  sea& s = created_sea();
  s.swelling = nan_value;
  s.update();
  s.update();
  EXPECT_EQ(s.swelling, 0.0f);
  EXPECT_EQ(occurrences(g_app.log_text, "wave swelling"), 1);
}

TEST_F(sea_test, ConstructionGivesTheSameSeaEveryRun) {
  sea a;
  sea b;
  EXPECT_EQ(a.waves.gauss_re, b.waves.gauss_re);
  EXPECT_EQ(a.waves.gauss_im, b.waves.gauss_im);
  EXPECT_NE(a.waves.gauss_re[5], a.waves.gauss_im[5]);
  for (float g : a.waves.gauss_re) ASSERT_LE(std::fabs(g), 5.2565f);
  for (int k = 0; k < sea::max_shafts; ++k) {
    EXPECT_LE(std::fabs(a.shaft_x[k]), 10.0f);
    EXPECT_LE(std::fabs(a.shaft_z[k]), 10.0f);
  }
  EXPECT_NE(a.shaft_x[0], a.shaft_z[0]);
}

// A sea with one synthesized, published frame and the tile origin off zero.
class SeaHeights : public sea_test {
 protected:
  void SetUp() override {
    sea_test::SetUp();
    sea& s = bare_sea();
    s.wave_height = 2;
    s.reset_waves(true);
    s.wave_time = 3;
    s.synthesize_waves();
    s.origin_x = 3.2f;
    s.origin_z = -7.1f;
    g_scene_proxie.water_level = 1.5f;
    g_scene_proxie.origin_y = 0.5f;
    float hi = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) hi = std::max(hi, std::fabs(s.waves.grid_height(i, j)));
    ASSERT_GT(hi, 0.01f);
    tolerance = 1e-3f * hi;
  }
  float at(float x, float z) const {
    float h = 0;
    the_sea->height_at(x, z, &h);
    return h;
  }
  float tolerance = 0;
};

TEST_F(SeaHeights, LatticePointsTakeTheNextGridHeight) {
  const sea& s = *the_sea;
  for (auto [k, m] : {std::pair{0, 0}, {1, 0}, {0, 1}, {5, 9}, {127, 127}, {-1, -1}, {-130, 260}, {64, -3}}) {
    const float x = s.origin_x + static_cast<float>(k) * s.cell_size;
    const float z = s.origin_z + static_cast<float>(m) * s.cell_size;
    const int i = ((k + 1) % n + n) % n, j = ((m + 1) % n + n) % n;
    EXPECT_NEAR(at(x, z), s.waves.grid_height(i, j) + 1.0f, tolerance) << k << "," << m;
  }
}

TEST_F(SeaHeights, InsideACellFollowsTheMeshTriangles) {
  const sea& s = *the_sea;
  // Cell (k, m) samples the grid from (k + 1, m + 1); its diagonal runs from (i1, j0) to (i0, j1).
  for (auto [k, m] : {std::pair{4, 9}, {-7, 30}, {126, 127}}) {
    const int i0 = ((k + 1) % n + n) % n, j0 = ((m + 1) % n + n) % n, i1 = (i0 + 1) % n, j1 = (j0 + 1) % n;
    const float q00 = s.waves.grid_height(i0, j0), q10 = s.waves.grid_height(i1, j0);
    const float q01 = s.waves.grid_height(i0, j1), q11 = s.waves.grid_height(i1, j1);
    for (auto [fu, fv] : {std::pair{0.25f, 0.25f}, {0.1f, 0.6f}, {0.75f, 0.75f}, {0.6f, 0.9f}, {0.5f, 0.005f}}) {
      float want;
      if (fv < 0.01f)
        want = q00 + (q10 - q00) * fu;  // the edge itself
      else if (fu + fv < 1)
        want = q00 + (q10 - q00) * fu + (q01 - q00) * fv;  // the triangle at (i0, j0)
      else
        want = q11 + (q01 - q11) * (1 - fu) + (q10 - q11) * (1 - fv);  // the one at (i1, j1)
      const float x = s.origin_x + (static_cast<float>(k) + fu) * s.cell_size;
      const float z = s.origin_z + (static_cast<float>(m) + fv) * s.cell_size;
      EXPECT_NEAR(at(x, z), want + 1.0f, tolerance) << k << "," << m << " at " << fu << "," << fv;
    }
  }
}

TEST_F(SeaHeights, PeriodicBothWays) {
  const float t = the_sea->tile_size;
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> d(-300, 300);
  for (int k = 0; k < 40; ++k) {
    const float x = d(gen), z = d(gen);
    for (auto [a, b] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -2}, {3, -1}})
      ASSERT_NEAR(at(x, z), at(x + a * t, z + b * t), tolerance * 4) << x << "," << z;
  }
}

TEST_F(SeaHeights, ContinuousAcrossCellBorders) {
  const sea& s = *the_sea;
  const float eps = 1e-3f * s.cell_size;
  std::mt19937 gen(9);
  std::uniform_int_distribution<int> cell(-200, 200);
  std::uniform_real_distribution<float> along(0, 1);
  float worst = 0;
  for (int k = 0; k < 400; ++k) {
    const float bx = s.origin_x + static_cast<float>(cell(gen)) * s.cell_size;
    const float bz = s.origin_z + static_cast<float>(cell(gen)) * s.cell_size;
    const float z = bz + along(gen) * s.cell_size;
    const float x = bx + along(gen) * s.cell_size;
    worst = std::max(worst, std::fabs(at(bx - eps, z) - at(bx + eps, z)));  // across a border of x
    worst = std::max(worst, std::fabs(at(x, bz - eps) - at(x, bz + eps)));  // across a border of z
  }
  EXPECT_LT(worst, tolerance * 10);
}

TEST_F(SeaHeights, APointThatIsNoNumberOrBeyondAnyWorldStandsOnStillWater) {
  constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    float x, z;
  } cases[] = {
      {"NotANumberX", nan_value, 0},    {"NotANumberZ", 0, nan_value},  {"InfiniteX", inf, 0},
      {"MinusInfiniteZ", 0, -inf},      {"LargestFloat", 3e38f, 0},     {"LargestNegative", 0, -3e38f},
      {"PastTheReach", 4.1e7f, 10},     {"BothFar", -1e20f, 1e20f},
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.z), 1.0f) << c.name;  // water level less the origin
  // Far, but on the planet: still a wave.
  EXPECT_NE(at(3.9e7f, 0), 1.0f);
}

TEST_F(SeaHeights, FlatWithTheWavesOff) {
  g_scene_proxie.waves_on = false;
  for (auto [x, z] : {std::pair{0.0f, 0.0f}, {13.7f, -400.2f}, {-1e5f, 3e4f}}) EXPECT_EQ(at(x, z), 1.0f);
}

struct shift_case {
  const char* name;
  float start_x, dx, want_x;  // in tiles
};
void PrintTo(const shift_case& c, std::ostream* os) { *os << c.name; }

class SeaShift : public sea_test, public ::testing::WithParamInterface<shift_case> {};

TEST_P(SeaShift, OriginStaysWithinOneTileKeepingItsSign) {
  const shift_case& c = GetParam();
  sea& s = bare_sea();
  const float t = s.tile_size;
  s.origin_x = c.start_x * t;
  s.origin_z = -c.start_x * t;
  s.shift_origin(c.dx * t, -c.dx * t);
  EXPECT_NEAR(s.origin_x, c.want_x * t, 1e-3f);
  EXPECT_NEAR(s.origin_z, -c.want_x * t, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Shifts, SeaShift,
                         ::testing::Values(shift_case{"WholeTiles", 0.25f, 7, 0.25f},
                                           shift_case{"BackwardPastZero", 0.25f, -3, -0.75f},
                                           shift_case{"PastOneTile", 0.5f, 1.25f, 0.75f},
                                           shift_case{"BelowZero", 0.25f, -1.5f, -0.25f},
                                           shift_case{"FarBelowZero", -0.5f, -2.25f, -0.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct sway_case {
  const char* name;
  bool paused;
  float beta, camera_over_waves, current_x, current_z;
};
void PrintTo(const sway_case& c, std::ostream* os) { *os << c.name; }

class SeaSway : public sea_test, public ::testing::WithParamInterface<sway_case> {};

TEST_P(SeaSway, WaveTimeAndSwayAdvanceUnlessPaused) {
  const sway_case& c = GetParam();
  sea& s = bare_sea();
  scene_proxie& w = g_scene_proxie;
  s.wave_height = 2;
  s.wave_time = 1;
  w.wind_beta = c.beta;
  w.camera_height_above_water = c.camera_over_waves;
  w.current_x = c.current_x;
  w.current_z = c.current_z;
  w.wave_drift_x = 7;
  w.wave_drift_z = 8;
  w.frame_seconds = 0.25f;
  g_app.paused = c.paused;
  s.update();
  if (c.paused) {
    EXPECT_EQ(s.wave_time, 1.0f);
    EXPECT_EQ(w.wave_drift_x, 7.0f);
    EXPECT_EQ(w.wave_drift_z, 8.0f);
    return;
  }
  EXPECT_FLOAT_EQ(s.wave_time, 1.25f);
  // The sway fades with the camera's depth under the waves and is at most 1.
  const float b = std::min(2 / std::max(1.0f, -c.camera_over_waves), 1.0f);
  EXPECT_NEAR(w.wave_drift_x, b * std::cos(c.beta) * std::sin(1.25f) + c.current_x, 1e-5f);
  EXPECT_NEAR(w.wave_drift_z, b * std::sin(c.beta) * std::sin(1.25f) + c.current_z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Frames, SeaSway,
                         ::testing::Values(sway_case{"Paused", true, 0.3f, 5, 1, 2},
                                           sway_case{"NorthWind", false, 0, 5, 0, 0},
                                           sway_case{"EastWindWithCurrent", false, pi / 2, 5, 0.5f, -0.25f},
                                           sway_case{"DeepUnderTheWaves", false, 1, -8, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(sea_test, CreateMakesTheFourManagedBuffersAndStartsTheWorker) {
  sea& s = created_sea();
  ASSERT_TRUE(s.dynamic_vertices && s.dynamic_indices && s.grid_vertices && s.grid_indices);
  EXPECT_EQ(s.dynamic_vertices->length(), 5857632u);
  EXPECT_EQ(s.dynamic_indices->length(), 1597536u);
  EXPECT_EQ(s.grid_vertices->length(), 743600u);
  EXPECT_EQ(s.grid_indices->length(), 405600u);
  for (const auto* vb : {s.dynamic_vertices.get(), s.grid_vertices.get()}) {
    EXPECT_EQ(vb->fvf(), sea_vertex_fvf);
    EXPECT_EQ(vb->memory_pool(), gfx::pool::managed);
  }
  EXPECT_EQ(s.dynamic_indices->fmt(), gfx::format::index32);
  ASSERT_TRUE(s.wave_map);
  EXPECT_EQ(s.wave_map->width(), wave_field::n);
  EXPECT_EQ(s.wave_map->fmt(), gfx::format::a32b32g32r32f);
  EXPECT_TRUE(s.worker.started());
  EXPECT_TRUE(s.frame_ready());
  EXPECT_NEAR(s.cell_size, 0.6379f, 1e-4f);
  EXPECT_EQ(s.grid_index_count, 48u);
  s.destroy();
  EXPECT_FALSE(s.worker.started());
  EXPECT_FALSE(s.dynamic_vertices || s.grid_indices || s.wave_map);
  s.destroy();  // the destructor does it again
}

TEST_F(sea_test, CreateWithoutADeviceFailsAndSaysSo) {
  g_app.device.reset();
  sea s;
  EXPECT_FALSE(s.create());
  EXPECT_TRUE(logged("Sea: no device")) << g_app.log_text;
  s.destroy();
}

// The spectrum at the current wave time, by the formula, at a few entries.
void expect_spectrum_at(const sea& s, float t) {
  for (auto [i, j] : {std::pair{0, 0}, {3, 70}, {63, 127}}) {
    const float wt = s.waves.omega(i, j) * t;
    const std::complex<double> e(std::cos(wt), std::sin(wt));
    const std::complex<double> want = s.waves.h0(i, j) * e + std::conj(s.waves.h0(n - i, n - j)) * std::conj(e);
    EXPECT_NEAR(std::abs(s.waves.spectrum_now(i, j) - want), 0, 1e-12 + 1e-6 * std::abs(want)) << i << "," << j;
  }
}

// The first frame shows waves: they are computed here rather than waited for from the worker,
// whose first frame counts as ready without being made, and before the pass preparation has
// turned the waves on for the first time. So again after the field is cleared.
TEST_F(sea_test, TheFirstUpdateFillsTheMeshWithThisFramesWaves) {
  sea& s = created_sea();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::uint64_t frames = s.worker.frames_done();
    g_scene_proxie.waves_on = round == 1;
    s.update();
    g_scene_proxie.waves_on = true;
    EXPECT_EQ(s.worker.frames_done(), frames) << "nothing taken from the worker";
    expect_spectrum_at(s, s.wave_time);
    ASSERT_EQ(s.patch_vertex_count, 16641u);
    const auto* v = reinterpret_cast<const sea_vertex*>(s.dynamic_vertices->data());
    for (auto [i, j] : {std::pair{7, 11}, {100, 3}}) {
      EXPECT_FLOAT_EQ(v[i * (n + 1) + j].position.y, static_cast<float>(s.waves.height(i, j)));
      EXPECT_NEAR(length(v[i * (n + 1) + j].normal), 1.0f, 1e-3f) << "a wave's normal, not the empty field's";
    }
    EXPECT_NE(v[7 * (n + 1) + 11].position.y, 0.0f);
    s.update();  // the worker goes on from here
    EXPECT_FALSE(s.worker_paused());
    wait_for_frame(s);
    s.wave_height = 2;
    s.reset_waves(true);
  }
}

TEST_F(sea_test, WorkerHandsOverOneFrameAheadAndTheMeshFollows) {
  sea& s = created_sea();
  s.update();  // the first frame's waves are computed here
  EXPECT_EQ(s.worker.frames_done(), 0u);
  s.update();  // takes the worker's first (empty) frame and asks for the next at this wave time
  const wave_inputs asked = s.frame_inputs();
  wait_for_frame(s);
  EXPECT_EQ(s.worker.frames_done(), 1u);
  s.update();  // the mesh gets that frame; the next one is asked for at a later time
  EXPECT_GT(s.wave_time, asked.wave_time);
  wave_worker::hold held(s.worker);
  wave_field ref;
  ASSERT_TRUE(ref.make_plan());
  for (int i = 0; i < wave_field::table; ++i) {
    for (int j = 0; j < wave_field::table; ++j) {
      ref.set_h0(i, j, s.waves.h0(i, j));
      ref.set_omega(i, j, s.waves.omega(i, j));
    }
  }
  ref.synthesize(asked);
  const auto* v = reinterpret_cast<const sea_vertex*>(s.dynamic_vertices->data());
  EXPECT_EQ(s.patch_vertex_count, 16641u);
  for (auto [i, j] : {std::pair{5, 9}, {0, 0}, {128, 40}, {77, 128}}) {
    const int ci = i % n, cj = j % n;
    EXPECT_FLOAT_EQ(v[i * (n + 1) + j].position.y, static_cast<float>(ref.height(ci, cj))) << i << "," << j;
    EXPECT_EQ(s.waves.grid_height(ci, cj), static_cast<float>(ref.height(ci, cj)));
  }
  EXPECT_NE(v[5 * (n + 1) + 9].position.y, 0.0f);
}

TEST_F(sea_test, WavesOffPauseTheWorkerAndKeepTheMesh) {
  sea& s = created_sea();
  s.update();
  wait_for_frame(s);
  s.update();
  g_scene_proxie.waves_on = false;
  s.update();
  EXPECT_TRUE(s.worker_paused());
  const auto* v = reinterpret_cast<const sea_vertex*>(s.dynamic_vertices->data());
  const std::vector<sea_vertex> before(v, v + 16641);
  const std::uint64_t frames = s.worker.frames_done();
  for (int k = 0; k < 3; ++k) s.update();
  EXPECT_EQ(s.worker.frames_done(), frames);
  EXPECT_EQ(std::memcmp(before.data(), v, before.size() * sizeof(sea_vertex)), 0);
  g_scene_proxie.waves_on = true;
  s.update();
  EXPECT_FALSE(s.worker_paused());
}

TEST_F(sea_test, DisabledWorkerFramesAreComputedOnTheMainThreadWithoutDelay) {
  sea& s = created_sea();
  s.worker_enabled = false;
  for (int k = 0; k < 3; ++k) {
    s.update();
    EXPECT_TRUE(s.worker_paused());
    expect_spectrum_at(s, s.wave_time);  // this frame's waves, not the last frame's
    const auto* v = reinterpret_cast<const sea_vertex*>(s.dynamic_vertices->data());
    EXPECT_FLOAT_EQ(v[7 * (n + 1) + 11].position.y, static_cast<float>(s.waves.height(7, 11)));
    EXPECT_EQ(s.waves.grid_height(7, 11), static_cast<float>(s.waves.height(7, 11)));
  }
  EXPECT_EQ(s.worker.frames_done(), 0u);
  s.worker_enabled = true;
  s.update();
  EXPECT_FALSE(s.worker_paused());
}

TEST_F(sea_test, MenuModePausesTheWorkerAndTheFirstUpdateAfterResumesIt) {
  sea& s = created_sea();
  s.update();
  g_app.in_menu = true;
  s.update();
  while (!s.worker_paused()) std::this_thread::yield();  // it pauses itself between frames
  g_app.in_menu = false;
  s.update();
  EXPECT_FALSE(s.worker_paused());
  wait_for_frame(s);
}

// Paused, the worker's next frame is the one shown: it is not taken nor filled in again until
// the time or a wave parameter moves on.
TEST_F(sea_test, PausedTheSameFrameIsNotFilledAgain) {
  sea& s = created_sea();
  g_app.paused = true;
  for (int k = 0; k < 3; ++k) {
    wait_for_frame(s);
    s.update();
  }
  s.patch_low = 12345;  // a fill would overwrite it
  for (int k = 0; k < 3; ++k) {
    wait_for_frame(s);
    s.update();
  }
  EXPECT_EQ(s.patch_low, 12345);
  EXPECT_TRUE(s.frame_ready()) << "the worker rests with its frame";
  s.swelling = 0.9f;  // a parameter changes: the next frame differs
  s.update();
  EXPECT_NE(s.patch_low, 12345);
  s.patch_low = 12345;
  g_app.paused = false;  // the waves move on
  for (int k = 0; k < 2; ++k) {
    wait_for_frame(s);
    s.update();
  }
  EXPECT_NE(s.patch_low, 12345);
}

TEST_F(sea_test, ResetWavesWhileAFrameIsInFlight) {
  sea& s = created_sea();
  for (int k = 0; k < 5; ++k) {
    s.update();  // a frame starts on the worker
    s.wave_height = 0.5f + static_cast<float>(k);
    s.reset_waves(k % 2 == 0);  // waits for it, rewrites the tables
    EXPECT_NEAR(s.tile_size, n * std::max(0.5f, 20 * std::sqrt(s.wave_height / 0.06f) / n), 1e-3f);
  }
  wait_for_frame(s);
  s.destroy();
}

}  // namespace
