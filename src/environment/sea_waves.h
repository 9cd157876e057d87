// The sea's wave tile: a directional wind-wave spectrum, evolved to a wave time and turned into
// heights, two horizontal displacement fields, cell normals and foam by inverse 2D FFTs
// (wave_field), and the worker thread that computes one such frame ahead of the main thread
// (wave_worker).
//
// This module depends on FFTW, the standard library and the header-only platform maths alone, so
// that it builds on its own under ThreadSanitizer. Every input of a frame arrives in a
// wave_inputs snapshot; nothing here reads the world context or the device.
//
// Layout: N = 128 cells a side; a cell index i runs along x and j along z. The transform arrays
// hold N rows (z) of N + 2 doubles; before a transform a row holds N/2 + 1 complex values, after
// it the row's first N entries are the real results, so cell (i, j) is entry j (N + 2) + i.
// Spectral tables are (N + 1) x (N + 1), indexed [i][j], with frequency index i standing for the
// wave number (i - N/2) 2 pi / tile size.
#pragma once
#include <atomic>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/math.h"

struct fftw_plan_s;

// Everything a wave frame reads besides the spectral tables, copied when the frame is asked for.
struct wave_inputs {
  float wave_time = 0;      // seconds
  float height_scale = 1;   // factor on the heights (shelter from the wind)
  float swelling = 0.5f;    // choppiness of the horizontal displacement; 0 or less: none
  float cell_size = 1;      // metres between grid points
  float wind_speed = 0;     // m/s
  float wind_beta = 0;      // wind direction, radians
  float frame_seconds = 0;  // the foam decays by one unit a second
  bool operator==(const wave_inputs&) const = default;
};

// What the spectrum is built from (derived from the wave-height setting by the sea).
struct wave_spectrum_params {
  float nominal_cell_size = 0;   // 20 x actual wave height / N: sets the largest waves
  float spectrum_amplitude = 1;  // amplitude constant A
  float tile_size = 128;         // side of the periodic tile, metres
  float wind_beta = 0;           // wind direction, radians
};

class wave_field {
 public:
  static constexpr int n = 128;          // cells a side
  static constexpr int stride = n + 2;   // doubles in a row of a transform array
  static constexpr int table = n + 1;    // side of the spectral tables
  static constexpr int cells = n * stride;

  wave_field();
  ~wave_field();
  wave_field(const wave_field&) = delete;
  wave_field& operator=(const wave_field&) = delete;

  // The one in-place N x N complex-to-real plan (positive exponent, unnormalised). The planner
  // is not thread-safe: make it on the main thread before any worker runs; it depends on N
  // alone, so it is made once. False when FFTW gives none.
  bool make_plan();
  bool has_plan() const { return plan_ != nullptr; }
  // Only after the worker is joined. Without a plan a frame leaves its fields as they were.
  void release_plan();

  // Standard Gaussian numbers for the initial amplitudes, [i * table + j]; the sea fills them.
  std::vector<float> gauss_re, gauss_im;

  // Spectral density of one wave vector: a Phillips spectrum with a small-wave cut-off, 0 at
  // k = 0, and 0.07 times as much for waves running against the wind.
  static float compute_spectrum(float kx, float kz, const wave_spectrum_params& p);
  // omega and h0 for every wave vector (the sea holds the worker while this runs).
  void init_spectrum(const wave_spectrum_params& p);
  // Zeroes the spectral tables, the transform arrays, the normals and the foam.
  void clear();

  // One frame: evolution to in.wave_time, the three transforms, normals, foam and the back
  // height grid. The front height grid is untouched until publish().
  void synthesize(const wave_inputs& in);
  // The normal-and-foam pass of synthesize, alone.
  void compute_normals_and_foam(const wave_inputs& in);
  // The height grid of the last synthesized frame becomes the one grid_height reads (again, if
  // it already is: publishing twice never brings back an older grid).
  void publish() { front_ = written_; }

  // ---- the fields of the last synthesized frame, cell (i, j)
  double height(int i, int j) const { return heights_[j * stride + i]; }
  double displacement_x(int i, int j) const { return displacement_x_[j * stride + i]; }
  double displacement_z(int i, int j) const { return displacement_z_[j * stride + i]; }
  // Stored as (slope x, slope z, 1) normalised: the vertical component is third.
  vec3 normal(int i, int j) const {
    const int c = j * stride + i;
    return {normal_x_[c], normal_z_[c], normal_up_[c]};
  }
  float foam(int i, int j) const { return foam_[j * stride + i]; }
  // Half the span of the last frame's heights, counted from zero.
  float actual_wave_height() const { return actual_wave_height_; }
  // Published heights (row = z cell, column = x cell).
  float grid_height(int i, int j) const { return grids_[front_][j * n + i]; }

  // ---- tables [i][j], for tests and the benchmark (held with j as the row, as the fields are)
  float omega(int i, int j) const { return omega_[j * table + i]; }
  std::complex<double> h0(int i, int j) const { return h0_[j * table + i]; }
  std::complex<double> spectrum_now(int i, int j) const { return now_[j * table + i]; }
  void set_h0(int i, int j, std::complex<double> v) { h0_[j * table + i] = v; }
  void set_omega(int i, int j, float w) { omega_[j * table + i] = w; }
  // The heights' transform array itself (N rows of `stride` doubles) and the foam.
  double* raw_heights() { return heights_; }
  float* raw_foam() { return foam_.data(); }

 private:
  void transform(double* data);

  fftw_plan_s* plan_ = nullptr;
  std::vector<float> omega_;
  std::vector<std::complex<double>> h0_, now_;
  double* heights_ = nullptr;  // fftw_alloc_real: aligned as the plan expects
  double* displacement_x_ = nullptr;
  double* displacement_z_ = nullptr;
  // The normals by component, so that a row's pass runs on plain arrays.
  std::vector<float> normal_x_, normal_z_, normal_up_;
  std::vector<float> foam_;
  std::vector<float> row_sx_, row_sz_;     // slopes of the row in progress
  std::vector<double> row_sin_, row_cos_;  // e^(i w t) of the row in progress
  std::vector<float> grids_[2];
  int front_ = 0;    // the grid grid_height reads
  int written_ = 0;  // the grid of the last synthesized frame
  float actual_wave_height_ = 0;
  std::vector<float> dir_x_, dir_z_;  // gx / |g| and gz / |g| per packed slot
};

// The worker thread: computes one frame whenever the main thread has taken the previous one.
// The hand-over flag is an atomic (the worker's set is a release, the main thread's read an
// acquire, and its clear a release the worker acquires). Pausing, holding and stopping are
// mutex-guarded states with a condition variable: the worker stops only between frames, and a
// resume can never be lost.
class wave_worker {
 public:
  explicit wave_worker(wave_field& field) : field_(field) {}
  ~wave_worker() { stop(); }
  wave_worker(const wave_worker&) = delete;
  wave_worker& operator=(const wave_worker&) = delete;

  // Starts the thread; the first frame counts as ready, so it waits for the first take.
  void start();
  // Asks the thread to leave its loop and joins it (also while paused); again: nothing.
  void stop();
  bool started() const { return thread_.joinable(); }

  // A frame is finished and not yet taken.
  bool frame_ready() const { return ready_.load(std::memory_order_acquire); }
  // With a frame ready: publishes its height grid and lets the worker compute the next one from
  // `next`; false (nothing done) when no frame was ready.
  bool take_frame(const wave_inputs& next);
  // Replaces what the next frame reads (after the parameters changed under a hold).
  void set_inputs(const wave_inputs& next);

  // The main thread's step of each frame (the sea's hand-over). The worker runs or pauses as
  // asked; with the waves on, a paused worker's frame is computed here, else a finished frame
  // is taken and the worker starts the next from `next`. Either way `refill_mesh` puts the new
  // waves into the mesh while nothing else touches the field, and the height grid published
  // with them is the one the mesh was made from. True when the mesh got new waves. `still`: the
  // mesh shows the waves of `next` already and the frame in the making reads them too, so
  // nothing is computed, taken or filled (a finished frame stays waiting).
  bool hand_over(bool run_worker, bool waves_on, bool app_inactive, const wave_inputs& next,
                 const std::function<void()>& refill_mesh, bool still = false);

  // The main thread's pause: returns once the worker is outside a frame; it starts none until
  // resume().
  void pause();
  void resume();
  bool paused() const;
  // The application is in a menu or inactive: the worker pauses itself at its next frame
  // boundary (the main thread resumes it).
  void set_app_inactive(bool inactive);

  // While a hold exists the worker is outside a frame and starts none: the main thread may
  // rewrite the tables or read and write the fields.
  class hold {
   public:
    explicit hold(wave_worker& w);
    ~hold();
    hold(const hold&) = delete;
    hold& operator=(const hold&) = delete;

   private:
    wave_worker& w_;
  };
  // Holds asked for and not yet released (for tests that stop a frame half way).
  int holds_requested() const;
  // Frames the worker has finished.
  std::uint64_t frames_done() const;

  // Called on the worker inside each frame, after the synthesis; tests stop a frame with it.
  std::function<void()> in_frame_hook;

 private:
  void run();

  wave_field& field_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> ready_{true};
  bool stop_ = false;
  bool paused_ = false;
  bool app_inactive_ = false;
  bool busy_ = false;  // a frame is in progress
  int holds_ = 0;
  std::uint64_t frames_ = 0;
  wave_inputs inputs_;
};
