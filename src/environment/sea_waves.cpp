#include "environment/sea_waves.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int half = wave_field::n / 2;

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
      normals_(cells, vec3{0, 0, 0}),
      foam_(cells, 0.0f),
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
      omega_[i * table + j] = std::sqrt(9.81f * std::sqrt(kx * kx + kz * kz));
      const float a = std::sqrt(compute_spectrum(kx, kz, p));
      h0_[i * table + j] = {a * 0.7071068f * gauss_re[i * table + j], a * 0.7071068f * gauss_im[i * table + j]};
    }
  }
}

void wave_field::clear() {
  std::fill(omega_.begin(), omega_.end(), 0.0f);
  std::fill(h0_.begin(), h0_.end(), std::complex<double>{});
  std::fill(now_.begin(), now_.end(), std::complex<double>{});
  for (double* a : {heights_, displacement_x_, displacement_z_})
    if (a) std::memset(a, 0, sizeof(double) * cells);
  std::fill(normals_.begin(), normals_.end(), vec3{0, 0, 0});
  std::fill(foam_.begin(), foam_.end(), 0.0f);
}

void wave_field::synthesize(const wave_inputs& in) {
  if (!plan_) return;
  const float t = in.wave_time;

  // Evolution: A e^(+iwt) + conj(h0(-k)) e^(-iwt); the two exponentials are conjugates, so one
  // sine and cosine serve both.
  for (int i = 0; i < half; ++i) {
    const float* w = &omega_[i * table];
    const std::complex<double>* a = &h0_[i * table];
    const std::complex<double>* b = &h0_[(n - i) * table + n];  // h0[N - i][N - j] at b[-j]
    std::complex<double>* out = &now_[i * table];
    for (int j = 0; j < n; ++j) {
      const float wt = w[j] * t;
      const double c = std::cos(wt);
      const double s = std::sin(wt);
      const double ar = a[j].real(), ai = a[j].imag();
      const double br = b[-j].real(), bi = -b[-j].imag();
      out[j] = {ar * c - ai * s + br * c + bi * s, ar * s + ai * c - br * s + bi * c};
    }
  }

  // Packing: slot s of row r is entry [s][r]; slot N/2 stays zero so kx = 0 carries nothing.
  const double hs = in.height_scale;
  const bool displaced = in.swelling > 0;
  for (int r = 0; r < n; ++r) {
    double* hrow = heights_ + r * stride;
    double* xrow = displacement_x_ + r * stride;
    double* zrow = displacement_z_ + r * stride;
    for (int s = 0; s < half; ++s) {
      const std::complex<double> hv = now_[s * table + r];
      hrow[2 * s] = hv.real() * hs;
      hrow[2 * s + 1] = hv.imag() * hs;
      if (displaced) {
        const double dx = dir_x_[r * half + s], dz = dir_z_[r * half + s];
        xrow[2 * s] = hv.imag() * dx;
        xrow[2 * s + 1] = -hv.real() * dx;
        zrow[2 * s] = hv.imag() * dz;
        zrow[2 * s + 1] = -hv.real() * dz;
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
      for (int x = 0; x < n; ++x) {
        const double f = ((x + z) & 1) ? scale : -scale;
        xrow[x] *= f;
        zrow[x] *= f;
      }
    }
  }
  if (!displaced) {
    std::memset(displacement_x_, 0, sizeof(double) * cells);
    std::memset(displacement_z_, 0, sizeof(double) * cells);
  }

  compute_normals_and_foam(in);
}

void wave_field::compute_normals_and_foam(const wave_inputs& in) {
  const double s2 = 2.0 * in.cell_size;
  const float st = std::sin(in.wind_beta), ct = std::cos(in.wind_beta);
  const float wind_foam = 0.02f * (in.wind_speed * in.height_scale - 5);
  double hi = 0, lo = 0;
  float* grid = grids_[front_ ^ 1].data();
  const double* h = heights_;
  const double* dx = displacement_x_;
  const double* dz = displacement_z_;
  // Rows in memory order: the left and lower neighbours already hold this frame's normals,
  // except in the first column and the first row, as in a column-first walk.
  for (int j = 0; j < n; ++j) {
    const int row = j * stride;
    const int down = ((j + n - 1) % n) * stride;
    const int up = ((j + 1) % n) * stride;
    for (int i = 0; i < n; ++i) {
      const int c = row + i;
      const int l = row + (i == 0 ? n - 1 : i - 1);
      const int r = row + (i == n - 1 ? 0 : i + 1);
      const int d = down + i;
      const int u = up + i;
      const double sx = (h[l] - h[r]) / (s2 - dx[l] + dx[r]);
      const double sz = (h[d] - h[u]) / (s2 - dz[d] + dz[u]);
      const float len = static_cast<float>(std::sqrt(sx * sx + sz * sz + 1.0));
      vec3& nc = normals_[c];
      nc = {static_cast<float>(sx) / len, static_cast<float>(sz) / len, 1.0f / len};
      const double hc = h[c];
      const float f = static_cast<float>(std::max(hc, 0.0)) *
                      ((normals_[l].x - nc.x) * st + (normals_[d].y - nc.y) * ct - wind_foam);
      foam_[c] = std::clamp(foam_[c] - f - in.frame_seconds, -0.5f, 1.0f);
      grid[j * n + i] = static_cast<float>(hc);
      hi = std::max(hi, hc);
      lo = std::min(lo, hc);
    }
  }
  actual_wave_height_ = static_cast<float>(0.5 * (hi - lo));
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
