// The wave field's numbers: the spectrum, one frame against the plain sum it stands for, the
// normals, the foam and the wave height it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>

#include "environment/sea_waves.h"

namespace {

// Drives a wave_field directly on the test's own thread and compares it with formulas evaluated
// here. The frame tests load seeded tables, call synthesize and read the heights, displacements,
// normals and foam back, while two tests write raw heights or foam and run only the normals and
// foam step. Tests that compute a frame or run that step call make_plan first. Foam carries over
// from frame to frame, so the starting state of the field matters to the expected values.
constexpr int n = wave_field::n;
constexpr int half = n / 2;

// The fixed seed makes every run use the same tables. Random amplitudes give the slots unrelated
// values, so a dropped or mispaired term shows in the sums. The angular rates fall between 0.5 and
// 2.5.
void fill_tables(wave_field& f, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  for (int i = 0; i < wave_field::table; ++i) {
    for (int j = 0; j < wave_field::table; ++j) {
      f.set_h0(i, j, {d(gen), d(gen)});
      f.set_omega(i, j, static_cast<float>(1.5 + d(gen)));
    }
  }
}

wave_spectrum_params params_for(float beta) {
  wave_spectrum_params p;
  p.nominal_cell_size = 0.6379f;
  p.spectrum_amplitude = 1e-5f / std::sqrt(0.6379f);
  p.tile_size = 81.65f;
  p.wind_beta = beta;
  return p;
}

class WaveSpectrum : public ::testing::TestWithParam<float> {};

TEST_P(WaveSpectrum, ZeroAtRestAndAcrossTheWindAndDampedAlongIt) {
  const float beta = GetParam();
  const wave_spectrum_params p = params_for(beta);
  // A |k|^-4 law has no finite value at k = 0, so an exact zero is demanded there, not merely a
  // small number.
  EXPECT_EQ(wave_field::compute_spectrum(0, 0, p), 0.0f);
  for (float m : {0.2f, 0.77f, 2.0f}) {
    const float along_x = m * std::sin(beta), along_z = m * std::cos(beta);
    const float with_wind = wave_field::compute_spectrum(along_x, along_z, p);
    const float against = wave_field::compute_spectrum(-along_x, -along_z, p);
    // Must stop the test on failure: the next check divides by this value and the one after takes
    // its tolerance from it.
    ASSERT_GT(against, 0.0f);
    EXPECT_NEAR(with_wind / against, 0.07f, 1e-4f) << m;
    // The squared cosine to the wind line: nothing across the wind.
    EXPECT_NEAR(wave_field::compute_spectrum(along_z, -along_x, p), 0.0f, against * 1e-6f);
    // Longer waves of the same direction carry more (|k|^-4 above the cut-off).
    EXPECT_GT(wave_field::compute_spectrum(-along_x * 0.5f, -along_z * 0.5f, p), against);
  }
}

// Cases are named by index because a test name may not hold the minus sign or the point of a value
// such as -2.2.
INSTANTIATE_TEST_SUITE_P(WindDirections, WaveSpectrum, ::testing::Values(0.0f, 0.7f, 3.0f, -2.2f),
                         [](const auto& info) { return "Beta" + std::to_string(static_cast<int>(info.index)); });

TEST(WaveSpectrumTables, CentreAmplitudeIsZeroAndOmegaFollowsDeepWater) {
  wave_field f;
  // Constant draws instead of random ones make each amplitude predictable: real part +a and
  // imaginary part -a.
  for (auto& g : f.gauss_re) g = 1;
  for (auto& g : f.gauss_im) g = -1;
  const wave_spectrum_params p = params_for(0.3f);
  f.init_spectrum(p);
  EXPECT_EQ(f.h0(half, half), std::complex<double>(0, 0));
  // Three slots from the centre: k = 3 x 6.2832 / 81.65 = 0.2309, so omega = sqrt(9.81 x 0.2309),
  // about 1.505. The second check steps the other way on the other axis, as only the length of k
  // may count.
  const float k = 3 * 6.2831855f / p.tile_size;
  EXPECT_NEAR(f.omega(half + 3, half), std::sqrt(9.81f * k), 1e-5f);
  EXPECT_NEAR(f.omega(half, half - 3), std::sqrt(9.81f * k), 1e-5f);
  const double a = std::sqrt(wave_field::compute_spectrum(k, 0, p)) * 0.7071068;
  EXPECT_NEAR(f.h0(half + 3, half).real(), a, a * 1e-5);
  EXPECT_NEAR(f.h0(half + 3, half).imag(), -a, a * 1e-5);
}

// The fields a frame stands for, summed term by term: every slot of the packed half with its
// conjugate partner (slot 0 stands alone), the (-1)^(x+z) shift, the height scale on the
// heights and -i g/|g| with the opposite parity and 2.5 swelling / cell on the displacements.
struct plain_sums {
  double height, disp_x, disp_z;
};

// Slow reference for one cell, reading the same tables as the field. It visits half the columns;
// the other half are complex conjugates, so doubling the weight and keeping the real part accounts
// for them.
plain_sums plain_sum_at(const wave_field& f, const wave_inputs& in, int x, int z) {
  std::complex<double> sh, sx, sz;
  for (int r = 0; r < n; ++r) {
    for (int s = 0; s < half; ++s) {
      const float wt = f.omega(s, r) * in.wave_time;
      const std::complex<double> e(std::cos(wt), std::sin(wt));
      const std::complex<double> now = f.h0(s, r) * e + std::conj(f.h0(n - s, n - r)) * std::conj(e);
      // Column s pairs with column n - s, which the loop never visits. Column 0 pairs with itself,
      // and the loop over r already covers both members of each pair, so doubling it would count
      // it twice.
      const double weight = s == 0 ? 1 : 2;
      const double angle = 2 * M_PI * (static_cast<double>(x) * s + static_cast<double>(z) * r) / n;
      const std::complex<double> basis = weight * std::polar(1.0, angle);
      // Slots are stored with the zero wave at (half, half). As s stays below half, gx runs from
      // -half to -1, so g is at least 1 and the divisions below never meet zero.
      const double gx = s - half, gz = r - half, g = std::sqrt(gx * gx + gz * gz);
      const std::complex<double> minus_i(0, -1);
      sh += now * basis;
      sx += minus_i * (gx / g) * now * basis;
      sz += minus_i * (gz / g) * now * basis;
    }
  }
  // The angle uses s and r, not the centred gx and gz. Moving both by half a period multiplies the
  // sum by (-1)^(x+z): cell (1, 0) changes sign, cell (5, 3) does not.
  const double parity = ((x + z) & 1) ? -1 : 1;
  const double scale = 2.5 * in.swelling / in.cell_size;
  return {parity * in.height_scale * sh.real(), -parity * scale * sx.real(), -parity * scale * sz.real()};
}

struct frame_case {
  const char* name;
  float wave_time, height_scale, swelling, cell_size;
};
// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const frame_case& c, std::ostream* os) { *os << c.name; }

class WaveFrame : public ::testing::TestWithParam<frame_case> {};

TEST_P(WaveFrame, MatchesThePlainSumAtSampleCells) {
  const frame_case& c = GetParam();
  wave_field f;
  ASSERT_TRUE(f.make_plan());
  fill_tables(f, 11);
  wave_inputs in;
  in.wave_time = c.wave_time;
  in.height_scale = c.height_scale;
  in.swelling = c.swelling;
  in.cell_size = c.cell_size;
  f.synthesize(in);
  // Rounding error builds up with the number of terms, so the tolerance grows with the grid.
  const double tol = 1e-8 * n * n;
  // A plain sum per cell is slow, hence a few cells: both parities, the first row and column, and
  // index 127. The element type is deduced from the one spelled-out pair.
  for (auto [x, z] : {std::pair{0, 0}, {1, 0}, {0, 1}, {5, 3}, {127, 64}, {66, 127}, {31, 98}}) {
    const plain_sums want = plain_sum_at(f, in, x, z);
    EXPECT_NEAR(f.height(x, z), want.height, tol) << x << "," << z;
    if (c.swelling > 0) {
      EXPECT_NEAR(f.displacement_x(x, z), want.disp_x, tol) << x << "," << z;
      EXPECT_NEAR(f.displacement_z(x, z), want.disp_z, tol) << x << "," << z;
    } else {
      EXPECT_EQ(f.displacement_x(x, z), 0.0);
      EXPECT_EQ(f.displacement_z(x, z), 0.0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, WaveFrame,
                         ::testing::Values(frame_case{"AtRest", 0, 1, 0.5f, 0.5f},
                                           frame_case{"Later", 3.7f, 1, 0.5f, 0.6379f},
                                           frame_case{"Sheltered", 12.25f, 0.25f, 1.5f, 2},
                                           frame_case{"NoSwelling", 1.1f, 0.8f, 0, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveFrameNormals, SlopesOverTheDisplacedSpacingAndTheWaveHeightFromZero) {
  wave_field f;
  ASSERT_TRUE(f.make_plan());
  fill_tables(f, 5);
  wave_inputs in;
  in.wave_time = 2;
  in.cell_size = 0.75f;
  f.synthesize(in);
  // Both start at 0, so still water always belongs to the range even if every height lies on one
  // side of it.
  double hi = 0, lo = 0;
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      hi = std::max(hi, f.height(x, z));
      lo = std::min(lo, f.height(x, z));
      EXPECT_EQ(f.grid_height(x, z), 0.0f);  // not published yet
    }
  }
  EXPECT_FLOAT_EQ(f.actual_wave_height(), static_cast<float>(0.5 * (hi - lo)));
  f.publish();
  for (auto [x, z] : {std::pair{0, 0}, {9, 77}, {127, 127}}) {
    EXPECT_EQ(f.grid_height(x, z), static_cast<float>(f.height(x, z)));
    // The grid is periodic: at x = 0 the left neighbour is n - 1, and at x = n - 1 the right one
    // is 0.
    const int l = (x + n - 1) % n, r = (x + 1) % n, d = (z + n - 1) % n, u = (z + 1) % n;
    // 1.5 is two cells of 0.75, the undisturbed distance between the neighbours. Displacements of
    // 0.1 on the left and 0.3 on the right would widen it to 1.7.
    const double sx = (f.height(l, z) - f.height(r, z)) / (1.5 - f.displacement_x(l, z) + f.displacement_x(r, z));
    const double sz = (f.height(x, d) - f.height(x, u)) / (1.5 - f.displacement_z(x, d) + f.displacement_z(x, u));
    const double len = std::sqrt(sx * sx + sz * sz + 1);
    EXPECT_NEAR(f.normal(x, z).x, sx / len, 1e-6);
    // The normal's y holds the slope along grid z, and its z is the upward part.
    EXPECT_NEAR(f.normal(x, z).y, sz / len, 1e-6);
    EXPECT_NEAR(f.normal(x, z).z, 1 / len, 1e-6);
  }
}

TEST(WaveFrameNormals, AllPositiveFieldCountsFromZero) {
  wave_field f;
  ASSERT_TRUE(f.make_plan());
  // A field set by hand, every height above zero.
  double* h = f.raw_heights();
  // Heights run from 1 to 3, so half their own range would be 1, while counting from zero gives
  // 1.5. Rows lie stride values apart, which need not equal n.
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) h[z * wave_field::stride + x] = 1 + 0.5 * ((x * 7 + z * 3) % 5);
  wave_inputs in;
  in.cell_size = 1;
  in.swelling = 0;
  // Called directly, since synthesize would overwrite the heights set by hand.
  f.compute_normals_and_foam(in);
  EXPECT_FLOAT_EQ(f.actual_wave_height(), 1.5f);  // half the maximum 3
}

struct foam_case {
  const char* name;
  float wind_speed, frame_seconds;
  unsigned seed;
};
void PrintTo(const foam_case& c, std::ostream* os) { *os << c.name; }

class WaveFoam : public ::testing::TestWithParam<foam_case> {};

TEST_P(WaveFoam, StaysWithinItsRangeFrameAfterFrame) {
  const foam_case& c = GetParam();
  wave_field f;
  ASSERT_TRUE(f.make_plan());
  fill_tables(f, c.seed);
  wave_inputs in;
  in.cell_size = 0.5f;
  in.wind_speed = c.wind_speed;
  in.frame_seconds = c.frame_seconds;
  in.wind_beta = 1.2f;
  bool grew = false, decayed = false;
  // The same field is kept for all six frames, so foam left by one frame feeds the next and can
  // drift to a limit.
  for (int k = 0; k < 6; ++k) {
    in.wave_time = 0.3f * static_cast<float>(k);
    f.synthesize(in);
    for (int z = 0; z < n; ++z) {
      for (int x = 0; x < n; ++x) {
        const float v = f.foam(x, z);
        ASSERT_GE(v, -0.5f);
        ASSERT_LE(v, 1.0f);
        grew |= v == 1.0f;
        decayed |= v == -0.5f;
      }
    }
  }
  EXPECT_TRUE(grew || decayed);  // the clamp was reached, so the range was tested
}

// Storm passes no time, so its foam can change only through the crests, not through decay.
INSTANTIATE_TEST_SUITE_P(Winds, WaveFoam,
                         ::testing::Values(foam_case{"Calm", 0, 0.5f, 1}, foam_case{"Gale", 40, 0.01f, 2},
                                           foam_case{"Storm", 400, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaveFoamGrowth, CrestsGrowFoamFromTheSlopeChangeAgainstTheWind) {
  wave_field f;
  ASSERT_TRUE(f.make_plan());
  fill_tables(f, 21);
  for (int i = 0; i < wave_field::table; ++i)  // heights of about a metre: foam inside its range
    for (int j = 0; j < wave_field::table; ++j) f.set_h0(i, j, f.h0(i, j) * 0.005);
  wave_inputs in;
  in.wave_time = 0.7f;
  in.cell_size = 0.5f;
  in.wind_speed = 9;
  in.height_scale = 0.8f;
  in.wind_beta = 0.9f;
  in.frame_seconds = 0.05f;
  f.synthesize(in);  // from zero foam and zero normals
  const float st = std::sin(in.wind_beta), ct = std::cos(in.wind_beta);
  int crests = 0, unclamped = 0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // The left and lower neighbours hold this frame's normals, except in the first column and
      // the first row, where they still hold last frame's (zero here).
      const vec3 nc = f.normal(i, j);
      const float left_x = i == 0 ? 0.0f : f.normal(i - 1, j).x;
      const float down_z = j == 0 ? 0.0f : f.normal(i, j - 1).y;
      // Troughs count as zero height, which leaves them only the decay of 0.05 for this frame.
      const float crest = static_cast<float>(std::max(f.height(i, j), 0.0));
      crests += crest > 0;
      // The result is subtracted from the foam, so a negative value raises it. With equal slopes
      // and a crest of 1: -0.02 x (7.2 - 5) = -0.044, and the foam becomes 0.044 - 0.05 = -0.006.
      const float grow = crest * ((left_x - nc.x) * st + (down_z - nc.y) * ct - 0.02f * (9 * 0.8f - 5));
      ASSERT_NEAR(f.foam(i, j), std::clamp(-grow - 0.05f, -0.5f, 1.0f), 1e-4f) << i << "," << j;
      unclamped += f.foam(i, j) > -0.5f && f.foam(i, j) < 1.0f && crest > 0;
    }
  }
  EXPECT_GT(crests, 1000);
  EXPECT_GT(unclamped, 1000);  // the formula itself was checked, not only the clamp
}

// Starts at 0.75 and loses 0.25 s x 1 per second, giving 0.5. The wind of 30 shows that wind
// without wave height adds nothing. All cells are alike, so one is enough to check.
TEST(WaveFoamDecay, OneUnitPerSecondWithoutCrests) {
  wave_field f;
  ASSERT_TRUE(f.make_plan());
  float* foam = f.raw_foam();
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) foam[z * wave_field::stride + x] = 0.75f;
  wave_inputs in;
  in.frame_seconds = 0.25f;
  in.wind_speed = 30;
  f.compute_normals_and_foam(in);  // all heights 0: no crest grows foam
  EXPECT_FLOAT_EQ(f.foam(17, 40), 0.5f);
}

}  // namespace
