#include "environment/sea.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

sea::sea() {
  // Every run starts from the same wave field.
  seed_rand15(1);
  const int t = wave_field::table;
  for (int i = 0; i < t; ++i) {
    for (int j = 0; j < t; ++j) {
      waves.gauss_re[i * t + j] = gaussian_random();
      waves.gauss_im[i * t + j] = gaussian_random();
    }
  }
  shaft_count = max_shafts;
  shaft_range = 10;
  for (int k = 0; k < max_shafts; ++k) {
    shaft_x[k] = 10 * (1 - 2 * static_cast<float>(rand15()) / 32767);
    shaft_z[k] = 10 * (1 - 2 * static_cast<float>(rand15()) / 32767);
  }
  bump_drift = {0, 0};
}

sea::~sea() { destroy(); }

float sea::gaussian_random() {
  float a = static_cast<float>(rand15()) / 32767;
  const float b = static_cast<float>(rand15()) / 32767;
  if (a < 0.000001f) a = 0.000001f;  // keeps the logarithm finite
  return std::sqrt(-2 * std::log(a)) * std::cos(2 * pi * b);
}

void sea::clamp_setting(float& value, const char* what) {
  if (std::isfinite(value) && value >= 0) return;
  g_app.log_message("Sea: the %s is negative or not a number; 0 is used", what);
  value = 0;
}

wave_spectrum_params sea::spectrum_params() const {
  wave_spectrum_params p;
  p.nominal_cell_size = nominal_cell_size;
  p.spectrum_amplitude = spectrum_amplitude;
  p.tile_size = tile_size;
  p.wind_beta = g_scene_proxie.wind_beta.load(std::memory_order_relaxed);
  return p;
}

float sea::compute_spectrum(float kx, float kz) const { return wave_field::compute_spectrum(kx, kz, spectrum_params()); }

wave_inputs sea::frame_inputs() const {
  scene_proxie& w = g_scene_proxie;
  float wind = w.wind_speed.load(std::memory_order_relaxed);
  if (!std::isfinite(wind) || wind < 0) {
    g_app.log_message("Sea: the wind speed is negative or not a number; 0 is used");
    wind = 0;
    w.wind_speed.store(0);
  }
  float beta = w.wind_beta.load(std::memory_order_relaxed);
  if (!std::isfinite(beta)) {
    g_app.log_message("Sea: the wind direction is not a number; 0 is used");
    beta = 0;
    w.wind_beta.store(0);
  }
  wave_inputs in;
  in.wave_time = wave_time;
  in.height_scale = height_scale;
  in.swelling = std::isfinite(swelling) && swelling > 0 ? swelling : 0;
  in.cell_size = cell_size;
  in.wind_speed = wind;
  in.wind_beta = beta;
  in.frame_seconds = w.frame_seconds.load(std::memory_order_relaxed);
  return in;
}

bool sea::create() {
  // The planner is not thread-safe: the plan exists before the worker does.
  if (!waves.make_plan()) g_app.log_message("Sea: no transform plan could be made; the waves stay flat");
  worker.start();
  vertex_cell_x.assign(adaptive_vertex_capacity, 0);
  vertex_cell_z.assign(adaptive_vertex_capacity, 0);
  vertex_weight.assign(adaptive_vertex_capacity, 0.0f);
  created_ = true;
  gfx::device* dev = g_app.device.get();
  if (!dev) {
    g_app.log_message("Sea: no device for the wave meshes");
    return false;
  }
  const auto managed = gfx::pool::managed;
  if (!g_app.check_result(dev->create_vertex_buffer(adaptive_vertex_capacity * sizeof(sea_vertex), 0, sea_vertex_fvf,
                                                    managed, dynamic_vertices),
                          __FILE__, __LINE__))
    return false;
  if (!g_app.check_result(dev->create_index_buffer(adaptive_index_capacity * 4, 0, gfx::format::index32, managed,
                                                   dynamic_indices),
                          __FILE__, __LINE__))
    return false;
  if (!g_app.check_result(dev->create_vertex_buffer(grid_vertex_capacity * sizeof(sea_vertex), 0, sea_vertex_fvf,
                                                    managed, grid_vertices),
                          __FILE__, __LINE__))
    return false;
  if (!g_app.check_result(
          dev->create_index_buffer(grid_index_capacity * 4, 0, gfx::format::index32, managed, grid_indices), __FILE__,
          __LINE__))
    return false;
  if (!g_app.check_result(dev->create_vertex_buffer(batch_vertex_capacity * sizeof(sea_vertex), 0, sea_vertex_fvf,
                                                    managed, batch_vertices),
                          __FILE__, __LINE__))
    return false;
  if (!g_app.check_result(
          dev->create_index_buffer(batch_index_capacity * 4, 0, gfx::format::index32, managed, batch_indices),
          __FILE__, __LINE__))
    return false;
  // Without it the patches shade with their vertex normals, as the far grid does.
  if (dev->create_texture(grid_size, grid_size, 1, 0, gfx::format::a32b32g32r32f, managed, wave_map) != gfx::ok) {
    g_app.log_message("Sea: no wave normal map; the waves shade with their mesh");
    wave_map.reset();
  }
  reset_waves(true);
  rebuild_mesh();
  return true;
}

void sea::destroy() {
  // Joined before anything the worker uses goes away.
  worker.stop();
  waves.release_plan();
  dynamic_vertices.reset();
  dynamic_indices.reset();
  grid_vertices.reset();
  grid_indices.reset();
  batch_vertices.reset();
  batch_indices.reset();
  wave_map.reset();
  vertex_cell_x = {};
  vertex_cell_z = {};
  vertex_weight = {};
  created_ = false;
}

void sea::reset_waves(bool clear) {
  clamp_setting(wave_height, "wave height");
  clamp_setting(swelling, "wave swelling");
  const float beta = g_scene_proxie.wind_beta.load(std::memory_order_relaxed);
  if (!std::isfinite(beta)) {
    g_app.log_message("Sea: the wind direction is not a number; 0 is used");
    g_scene_proxie.wind_beta.store(0);
  }
  wave_worker::hold held(worker);
  if (clear) {
    waves.clear();
    waves_filled_ = false;
  }
  actual_wave_height = std::sqrt(wave_height / 0.06f);
  nominal_cell_size = 20 * actual_wave_height / static_cast<float>(grid_size);
  cell_size = nominal_cell_size < 0.5f ? 0.5f : nominal_cell_size;
  g_scene_proxie.wave_cell_size = cell_size;
  spectrum_amplitude = 0.00001f / std::sqrt(cell_size);
  row_stride = grid_size + 2;
  tile_size = static_cast<float>(grid_size) * cell_size;
  // The plan depends on N alone: the one made by create serves every reset.
  waves.init_spectrum(spectrum_params());
  worker.set_inputs(frame_inputs());
  // The spectrum changed: neither the mesh nor the frame in the making holds the new waves.
  shown_.reset();
  making_.reset();
  if (grid_mode) {
    // Their spacing follows the tile size.
    build_grid_vertices();
    build_grid_indices();
  }
}

void sea::set_mesh_mode(bool grid) {
  if (grid == grid_mode) return;
  grid_mode = grid;
  wave_worker::hold held(worker);
  rebuild_mesh();
}

void sea::height_at(float x, float z, float* height) const {
  const scene_proxie& w = g_scene_proxie;
  // A point that is no number, or beyond any world, stands on still water.
  if (!w.waves_on || !within_reach(x) || !within_reach(z)) {
    *height = w.water_level - w.origin_y;
    return;
  }
  const int n = grid_size;
  // The grid is sampled one cell beyond the point's own cell.
  const float u = (x - origin_x) / cell_size + 1;
  const float v = (z - origin_z) / cell_size + 1;
  const float fu_floor = std::floor(u), fv_floor = std::floor(v);
  const float fu = u - fu_floor, fv = v - fv_floor;
  auto wrap = [n](float f) {
    const double r = std::fmod(static_cast<double>(f), static_cast<double>(n));
    int i = static_cast<int>(r < 0 ? r + n : r);
    return i >= n ? i - n : i;
  };
  const int i0 = wrap(fu_floor), j0 = wrap(fv_floor);
  const int i1 = (i0 + 1) % n, j1 = (j0 + 1) % n;
  auto q = [this](int i, int j) { return waves.grid_height(i, j); };
  float h;
  if (fv < 0.01f) {
    h = q(i0, j0) + (q(i1, j0) - q(i0, j0)) * fu;
  } else if (fv > 0.99f) {
    h = q(i0, j1) + (q(i1, j1) - q(i0, j1)) * fu;
  } else {
    // Split along the diagonal from (i1, j0) to (i0, j1), as the meshes are.
    const float e1 = q(i1, j0) + fv * (q(i0, j1) - q(i1, j0));
    if (fv >= 1 - fu) {
      const float e2 = q(i1, j0) + fv * (q(i1, j1) - q(i1, j0));
      h = e1 + (e2 - e1) * (fu + fv - 1) / fv;
    } else {
      const float e2 = q(i0, j0) + fv * (q(i0, j1) - q(i0, j0));
      h = e2 + (e1 - e2) * fu / (1 - fv);
    }
  }
  *height = h + w.water_level - w.origin_y;
}

void sea::shift_origin(float dx, float dz) {
  origin_x += dx;
  origin_z += dz;
  origin_x -= tile_size * std::trunc(origin_x / tile_size);
  origin_z -= tile_size * std::trunc(origin_z / tile_size);
  wave_worker::hold held(worker);
  refill_mesh();
}

void sea::refill_mesh() {
  if (grid_mode)
    fill_wave_patch();
  else
    fill_adaptive_mesh();
}

void sea::synthesize_waves() {
  const wave_inputs in = frame_inputs();
  wave_worker::hold held(worker);
  waves.synthesize(in);
  waves.publish();
  actual_wave_height = waves.actual_wave_height();
}

void sea::update() {
  scene_proxie& w = g_scene_proxie;
  if (!g_app.paused) {
    wave_time += w.frame_seconds.load(std::memory_order_relaxed);
    const float b = std::min(wave_height / std::max(1.0f, -w.camera_height_above_water), 1.0f);
    // The sway fades with the camera's depth under the waves; x takes the cosine, z the sine.
    const float theta = w.wind_beta.load(std::memory_order_relaxed);
    w.wave_drift_x = b * std::cos(theta) * std::sin(wave_time) + w.current_x;
    w.wave_drift_z = b * std::sin(theta) * std::sin(wave_time) + w.current_z;
  }
  if (created_) update_waves();
  if (w.caustics_on) update_bump_animation();
}

void sea::update_waves() {
  const scene_proxie& w = g_scene_proxie;
  clamp_setting(swelling, "wave swelling");  // its writers may skip reset_waves
  const wave_inputs next = frame_inputs();
  // Until the mesh holds computed waves (at the start, after the field was cleared) this frame's
  // are computed here, even before the pass preparation first turns the waves on: the worker's
  // first frame would come a frame or two late, and the mesh would show no waves, or the empty
  // field's, until then.
  const bool wanted = w.waves_on || !waves_filled_;
  const bool run_worker = worker_enabled && w.waves_on && waves_filled_;
  // Paused, with the mesh showing the waves of these inputs (and the worker's frame in the
  // making reading them too), another frame would be the same: none is computed or filled. The
  // adaptive mesh follows the camera, so it is filled again whatever the waves.
  const bool still = g_app.paused && grid_mode && shown_ == next && (!run_worker || making_ == next);
  if (worker.hand_over(run_worker, wanted, g_app.in_menu || g_app.idle, next, [this] { refill_mesh(); },
                       still)) {
    waves_filled_ = true;
    actual_wave_height = waves.actual_wave_height();
    // The worker's finished frame was made from what it was given last; the main thread's from
    // `next` itself.
    if (run_worker) {
      shown_ = making_;
      making_ = next;
    } else {
      shown_ = next;
    }
  }
}
