#include "environment/sea_waves.h"
#include "platform/clock.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int half = wave_field::n / 2;

// Sine and cosine of a single-precision angle, to single precision, in plain arithmetic that
// the compiler vectorises (the library's sincosf is a call per entry). The angle is reduced by
// whole turns in two parts, exact while the turn count has fewer than 20 bits (over 10^5
// radians: days of wave time); the Taylor series to x^19 and x^20 cover [-pi, pi].
inline void sin_cos(float angle, double& sine, double& cosine) {
  constexpr double turns_per_radian = 0.15915494309189533577;
  constexpr double turn_hi = 6.28318530693650245668;  // 33 bits of 2 pi
  constexpr double turn_lo = 2.43084020260247689973e-10;
  constexpr double round_magic = 6755399441055744.0;  // 1.5 x 2^52: adding it rounds to whole
  const double x = angle;
  const double q = (x * turns_per_radian + round_magic) - round_magic;
  const double r = (x - q * turn_hi) - q * turn_lo;
  const double r2 = r * r;
  // Horner's rule written out, so that the loop around the call vectorises.
  const double sp =
      1 + r2 * (-1.0 / 6 +
                r2 * (1.0 / 120 +
                      r2 * (-1.0 / 5040 +
                            r2 * (1.0 / 362880 +
                                  r2 * (-1.0 / 39916800 +
                                        r2 * (1.0 / 6227020800 +
                                              r2 * (-1.0 / 1307674368000 +
                                                    r2 * (1.0 / 355687428096000 +
                                                          r2 * (-1.0 / 121645100408832000.0)))))))));
  const double cp =
      1 + r2 * (-0.5 +
                r2 * (1.0 / 24 +
                      r2 * (-1.0 / 720 +
                            r2 * (1.0 / 40320 +
                                  r2 * (-1.0 / 3628800 +
                                        r2 * (1.0 / 479001600 +
                                              r2 * (-1.0 / 87178291200 +
                                                    r2 * (1.0 / 20922789888000 +
                                                          r2 * (-1.0 / 6402373705728000 +
                                                                r2 * (1.0 / 2432902008176640000.0))))))))));
  sine = static_cast<float>(r * sp);
  cosine = static_cast<float>(cp);
}

double* alloc_array() {
  double* p = fftw_alloc_real(wave_field::cells);
  if (p) std::memset(p, 0, sizeof(double) * wave_field::cells);
  return p;
}

}  // namespace

wave_field::wave_field()
    : gauss_re(table * table, 0.0f),
      gauss_im(table * table, 0.0f),
      omega_(table * table, 0.0f),
      h0_(table * table),
      now_(table * table),
      heights_(alloc_array()),
      displacement_x_(alloc_array()),
      displacement_z_(alloc_array()),
      normal_x_(cells, 0.0f),
      normal_z_(cells, 0.0f),
      normal_up_(cells, 0.0f),
      foam_(cells, 0.0f),
      row_sx_(n),
      row_sz_(n),
      row_sin_(half),
      row_cos_(half),
      dir_x_(n * half),
      dir_z_(n * half) {
  grids_[0].assign(n * n, 0.0f);
  grids_[1].assign(n * n, 0.0f);
  for (int r = 0; r < n; ++r) {
    for (int s = 0; s < half; ++s) {
      const float gx = static_cast<float>(s - half);
      const float gz = static_cast<float>(r - half);
      const float g = std::sqrt(gx * gx + gz * gz);  // never 0: gx <= -1
      dir_x_[r * half + s] = gx / g;
      dir_z_[r * half + s] = gz / g;
    }
  }
}

wave_field::~wave_field() {
  release_plan();
  fftw_free(heights_);
  fftw_free(displacement_x_);
  fftw_free(displacement_z_);
}

bool wave_field::make_plan() {
  if (plan_) return true;
  if (!heights_ || !displacement_x_ || !displacement_z_) return false;
  // Estimate planning leaves the array alone; every array comes from fftw_alloc_real, so all
  // share the alignment the plan was made for.
  plan_ = reinterpret_cast<fftw_plan_s*>(
      fftw_plan_dft_c2r_2d(n, n, reinterpret_cast<fftw_complex*>(heights_), heights_, FFTW_ESTIMATE));
  return plan_ != nullptr;
}

void wave_field::release_plan() {
  if (plan_) fftw_destroy_plan(reinterpret_cast<fftw_plan>(plan_));
  plan_ = nullptr;
}

void wave_field::transform(double* data) {
  fftw_execute_dft_c2r(reinterpret_cast<fftw_plan>(plan_), reinterpret_cast<fftw_complex*>(data), data);
}

float wave_field::compute_spectrum(float kx, float kz, const wave_spectrum_params& p) {
  if (kx == 0 && kz == 0) return 0;
  const float big = 10 * p.nominal_cell_size;
  const float k2 = kx * kx + kz * kz;
  const float d = kx * std::sin(p.wind_beta - pi) + kz * std::cos(p.wind_beta - pi);
  float ph = p.spectrum_amplitude * d * d * std::exp(-1 / (k2 * big * big)) / (k2 * k2 * k2);
  if (d < 0) ph *= 0.07f;  // along the wind: a term h0 e^(+i w t) travels toward -k
  const float small = big / 1000;
  return ph * std::exp(-k2 * small * small);
}

void wave_field::init_spectrum(const wave_spectrum_params& p) {
  const float step = 6.2831855f / p.tile_size;
  for (int i = 0; i < table; ++i) {
    for (int j = 0; j < table; ++j) {
      const float kx = static_cast<float>(i - half) * step;
      const float kz = static_cast<float>(j - half) * step;
      omega_[j * table + i] = std::sqrt(9.81f * std::sqrt(kx * kx + kz * kz));
      const float a = std::sqrt(compute_spectrum(kx, kz, p));
      h0_[j * table + i] = {a * 0.7071068f * gauss_re[i * table + j], a * 0.7071068f * gauss_im[i * table + j]};
    }
  }
}

void wave_field::clear() {
  std::fill(omega_.begin(), omega_.end(), 0.0f);
  std::fill(h0_.begin(), h0_.end(), std::complex<double>{});
  std::fill(now_.begin(), now_.end(), std::complex<double>{});
  for (double* a : {heights_, displacement_x_, displacement_z_})
    if (a) std::memset(a, 0, sizeof(double) * cells);
  for (auto* v : {&normal_x_, &normal_z_, &normal_up_}) std::fill(v->begin(), v->end(), 0.0f);
  std::fill(foam_.begin(), foam_.end(), 0.0f);
}

void wave_field::synthesize(const wave_inputs& in) {
  if (!plan_) return;
  const float t = in.wave_time;
  const double hs = in.height_scale;
  const bool displaced = in.swelling > 0;

  // Evolution of the entries [i][j], i < N/2, and their packing: slot s of row r takes entry
  // [s][r]. A e^(+iwt) + conj(h0(-k)) e^(-iwt): the two exponentials are conjugates, so one sine
  // and cosine serve both. Slot N/2 stays zero, so the wave vectors with kx = 0 carry nothing.
  for (int r = 0; r < n; ++r) {
    const float* w = &omega_[r * table];
    const std::complex<double>* a = &h0_[r * table];
    const std::complex<double>* b = &h0_[(n - r) * table + n];  // h0[N - s][N - r] at b[-s]
    std::complex<double>* now = &now_[r * table];
    double* hrow = heights_ + r * stride;
    double* xrow = displacement_x_ + r * stride;
    double* zrow = displacement_z_ + r * stride;
    const float* ux = &dir_x_[r * half];
    const float* uz = &dir_z_[r * half];
    double* __restrict sines = row_sin_.data();
    double* __restrict cosines = row_cos_.data();
    for (int s = 0; s < half; ++s) sin_cos(w[s] * t, sines[s], cosines[s]);
    for (int s = 0; s < half; ++s) {
      const double c = cosines[s], sn = sines[s];
      const double ar = a[s].real(), ai = a[s].imag();
      const double br = b[-s].real(), bi = -b[-s].imag();
      const double re = ar * c - ai * sn + br * c + bi * sn;
      const double im = ar * sn + ai * c - br * sn + bi * c;
      now[s] = {re, im};
      hrow[2 * s] = re * hs;
      hrow[2 * s + 1] = im * hs;
    }
    if (displaced) {
      // -i (g / |g|) H, without the height scale.
      for (int s = 0; s < half; ++s) {
        const double re = now[s].real(), im = now[s].imag();
        xrow[2 * s] = im * ux[s];
        xrow[2 * s + 1] = -re * ux[s];
        zrow[2 * s] = im * uz[s];
        zrow[2 * s + 1] = -re * uz[s];
      }
    }
    hrow[n] = hrow[n + 1] = 0;
    xrow[n] = xrow[n + 1] = 0;
    zrow[n] = zrow[n + 1] = 0;
  }

  transform(heights_);
  if (displaced) {
    transform(displacement_x_);
    transform(displacement_z_);
  }

  // (-1)^(x + z) undoes the N/2 shift of the frequency indices; the displacements take the
  // opposite parity and the choppiness scale.
  const double scale = 2.5 * in.swelling / in.cell_size;
  for (int z = 0; z < n; ++z) {
    double* hrow = heights_ + z * stride;
    for (int x = (z & 1) ? 0 : 1; x < n; x += 2) hrow[x] = -hrow[x];
    if (displaced) {
      double* xrow = displacement_x_ + z * stride;
      double* zrow = displacement_z_ + z * stride;
      const double even = (z & 1) ? scale : -scale;
      for (int x = 0; x < n; x += 2) {
        xrow[x] *= even;
        zrow[x] *= even;
        xrow[x + 1] *= -even;
        zrow[x + 1] *= -even;
      }
    }
  }
  if (!displaced) {
    std::memset(displacement_x_, 0, sizeof(double) * cells);
    std::memset(displacement_z_, 0, sizeof(double) * cells);
  }

  compute_normals_and_foam(in);
}

namespace {

// (sx, sz, 1) normalised, over one row; the arrays never overlap.
void set_normals(const float* __restrict sx, const float* __restrict sz, float* __restrict nx,
                 float* __restrict nz, float* __restrict nu) {
  for (int i = 0; i < wave_field::n; ++i) {
    const float inv = 1.0f / std::sqrt(sx[i] * sx[i] + sz[i] * sz[i] + 1.0f);
    nx[i] = sx[i] * inv;
    nz[i] = sz[i] * inv;
    nu[i] = inv;
  }
}

}  // namespace

void wave_field::compute_normals_and_foam(const wave_inputs& in) {
  const double s2 = 2.0 * in.cell_size;
  const float st = std::sin(in.wind_beta), ct = std::cos(in.wind_beta);
  const float wind_foam = 0.02f * (in.wind_speed * in.height_scale - 5);
  const float decay = in.frame_seconds;
  float hi[4] = {0, 0, 0, 0}, lo[4] = {0, 0, 0, 0};  // counted from zero
  // The grid not on show; it is published by index, so a second publish cannot go back.
  written_ = front_ ^ 1;
  float* grid = grids_[written_].data();
  float* sx = row_sx_.data();
  float* sz = row_sz_.data();
  // Row by row in memory order. The foam of a cell reads the normals of its left and lower
  // neighbours, which hold this frame's values except in the first column and the first row,
  // as in a column-first walk: the first column's left neighbour keeps last frame's normal.
  for (int j = 0; j < n; ++j) {
    const int row = j * stride;
    const double* h = heights_ + row;
    const double* hd = heights_ + ((j + n - 1) % n) * stride;
    const double* hu = heights_ + ((j + 1) % n) * stride;
    const double* dx = displacement_x_ + row;
    const double* dzd = displacement_z_ + ((j + n - 1) % n) * stride;
    const double* dzu = displacement_z_ + ((j + 1) % n) * stride;

    // Slopes over the displaced distance between the neighbours (differences in double, the
    // quotient in single precision, as the normals are stored).
    auto slope = [](double a, double b, double span) { return static_cast<float>(a - b) / static_cast<float>(span); };
    sx[0] = slope(h[n - 1], h[1], s2 - dx[n - 1] + dx[1]);
    for (int i = 1; i < n - 1; ++i) sx[i] = slope(h[i - 1], h[i + 1], s2 - dx[i - 1] + dx[i + 1]);
    sx[n - 1] = slope(h[n - 2], h[0], s2 - dx[n - 2] + dx[0]);
    for (int i = 0; i < n; ++i) sz[i] = slope(hd[i], hu[i], s2 - dzd[i] + dzu[i]);

    float* nx = normal_x_.data() + row;
    float* nz = normal_z_.data() + row;
    float* nu = normal_up_.data() + row;
    const float* nzd = normal_z_.data() + ((j + n - 1) % n) * stride;
    const float first_left = nx[n - 1];  // last frame's
    set_normals(sx, sz, nx, nz, nu);

    float* foam = foam_.data() + row;
    auto grow = [&](int i, float left) {
      const float crest = h[i] > 0 ? static_cast<float>(h[i]) : 0.0f;
      const float f = crest * ((left - nx[i]) * st + (nzd[i] - nz[i]) * ct - wind_foam);
      // Clamped to [-0.5, 1] without branches: the foam of neighbouring cells goes either way.
      float v = foam[i] - f - decay;
      v = v < -0.5f ? -0.5f : v;
      foam[i] = v > 1.0f ? 1.0f : v;
    };
    grow(0, first_left);
    for (int i = 1; i < n; ++i) grow(i, nx[i - 1]);

    float* g = grid + j * n;
    for (int i = 0; i < n; ++i) g[i] = static_cast<float>(h[i]);
    // The extremes in four lanes (rounding to single precision keeps their order).
    for (int i = 0; i < n; i += 4) {
      for (int k = 0; k < 4; ++k) {
        const float v = g[i + k];
        hi[k] = v > hi[k] ? v : hi[k];
        lo[k] = v < lo[k] ? v : lo[k];
      }
    }
  }
  const float top = std::max({hi[0], hi[1], hi[2], hi[3]});
  const float bottom = std::min({lo[0], lo[1], lo[2], lo[3]});
  actual_wave_height_ = static_cast<float>(0.5 * (static_cast<double>(top) - bottom));
}

// ---------------------------------------------------------------------------------------------
// Worker

void wave_worker::start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] { run(); });
}

void wave_worker::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void wave_worker::run() {
  platform::name_this_thread("sea waves");
  // Its frame is wanted by the next frame, not this one: the rasteriser goes first.
  platform::lower_this_thread_priority();
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] {
      return stop_ || (app_inactive_ && !paused_) ||
             (!paused_ && holds_ == 0 && !ready_.load(std::memory_order_acquire));
    });
    if (stop_) break;
    if (app_inactive_ && !paused_) {
      paused_ = true;  // marked before it stops: a resume from now on finds it paused
      changed_.notify_all();
      continue;
    }
    const wave_inputs in = inputs_;
    busy_ = true;
    lock.unlock();
    field_.synthesize(in);
    if (in_frame_hook) in_frame_hook();
    lock.lock();
    busy_ = false;
    ++frames_;
    ready_.store(true, std::memory_order_release);
    changed_.notify_all();
  }
}

bool wave_worker::take_frame(const wave_inputs& next) {
  {
    std::lock_guard lock(mutex_);
    if (!ready_.load(std::memory_order_acquire)) return false;
    field_.publish();
    inputs_ = next;
    ready_.store(false, std::memory_order_release);
  }
  changed_.notify_all();
  return true;
}

void wave_worker::set_inputs(const wave_inputs& next) {
  std::lock_guard lock(mutex_);
  inputs_ = next;
}

bool wave_worker::hand_over(bool run_worker, bool waves_on, bool app_inactive, const wave_inputs& next,
                            const std::function<void()>& refill_mesh, bool still) {
  set_app_inactive(app_inactive);
  const bool was_paused = paused();
  if (run_worker && was_paused)
    resume();
  else if (!run_worker && !was_paused)
    pause();
  if (!waves_on || still) return false;
  if (paused()) {
    // Held outside a frame: this frame's waves are computed here, without the delay.
    hold held(*this);
    field_.synthesize(next);
    field_.publish();
    if (refill_mesh) refill_mesh();
    return true;
  }
  if (!frame_ready()) return false;
  // Nothing is in flight while a frame waits to be taken.
  if (refill_mesh) refill_mesh();
  take_frame(next);
  return true;
}

void wave_worker::pause() {
  std::unique_lock lock(mutex_);
  paused_ = true;
  changed_.wait(lock, [&] { return !busy_; });
}

void wave_worker::resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

bool wave_worker::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void wave_worker::set_app_inactive(bool inactive) {
  {
    std::lock_guard lock(mutex_);
    if (app_inactive_ == inactive) return;
    app_inactive_ = inactive;
  }
  changed_.notify_all();
}

wave_worker::hold::hold(wave_worker& w) : w_(w) {
  std::unique_lock lock(w_.mutex_);
  ++w_.holds_;
  w_.changed_.wait(lock, [&] { return !w_.busy_; });
}

wave_worker::hold::~hold() {
  {
    std::lock_guard lock(w_.mutex_);
    --w_.holds_;
  }
  w_.changed_.notify_all();
}

int wave_worker::holds_requested() const {
  std::lock_guard lock(mutex_);
  return holds_;
}

std::uint64_t wave_worker::frames_done() const {
  std::lock_guard lock(mutex_);
  return frames_;
}
