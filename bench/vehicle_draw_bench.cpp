// Vehicle drawing. The scene's vehicle passes for 23 sample vehicles at night on the record device,
// each with 16 lights (sidelights, stern, mast, strobes, blinkers, brake, reverse and two beams
// with the cabin lights on) and two cables (a slack tow line to another vehicle and a hook line to
// a fixed node): the body and deck before the water, then the model, track and cables. The device
// calls are made as the GL back end would get them; the back end's own work is the GL benchmarks'.
// Goal: under 2 ms.
// The same passes' own pieces alone (lights, deck, track, cables), for comparison.
// The visual state of the same 23 vehicles, near enough for their full models: update_visual
// for each. Goal: under 0.1 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/gfx/record_device.h"
#include "scene_graph/frame.h"
#include "vehicle/draw/vehicle_draw_pieces.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int fleet_size = 23;

// 23 sample vehicles loaded from the laid-out program folder on the record device, in a row 60 m
// apart and 200 m ahead of a camera at the origin, lit and tied up as the header says.
struct fleet {
  std::filesystem::path saved_folder = std::filesystem::current_path();
  std::error_code ec;
  frame* managed = nullptr;
  frame* dock = nullptr;
  frame** saved_managed = g_scene_proxie.managed_group;
  std::vector<std::unique_ptr<vehicle>> vehicles;
  std::vector<std::unique_ptr<element>> cables;
  mat4 camera = mat4::identity();
  float heading = 0, fov = 1;
  bool ok = false;

  explicit fleet(benchmark::State& state) {
    if (!bench::record_device(state)) return;
    std::filesystem::current_path(QUELMAR_RUNTIME_DIR, ec);
    platform::forget_listings();
    create_frame(nullptr, managed, "managed");
    create_frame(nullptr, dock, "dock");
    dock->set_position(0, 0, 150);
    g_scene_proxie.managed_group = &managed;
    scene_proxie& w = g_scene_proxie;
    w.camera_world = &camera;
    w.camera_heading = &heading;
    w.camera_fov = &fov;
    w.night = true;
    static const char* const samples[] = {"launch", "sloop", "submarine", "car",
                                          "trainer", "helicopter", "autogyro", "balloon"};
    for (int i = 0; i < fleet_size && !ec; ++i) {
      auto v = std::make_unique<vehicle>();
      if (!v->load(samples[i % 8], i)) break;
      v->mass_frame->set_position(static_cast<float>(i - fleet_size / 2) * 60, 0, 200);
      v->mass_frame->camera_distance = 200;
      v->visible = 1;
      v->hide_water = 1;
      v->cockpit_light = 1;
      v->brake = 1;
      v->engine_reverse = 1;
      v->stick_x_lag = 0.5f;
      light_up(*v);
      tie_up(*v);
      vehicles.push_back(std::move(v));
    }
    ok = !ec && static_cast<int>(vehicles.size()) == fleet_size;
    if (!ok) state.SkipWithError(("the samples do not load from " + std::string(QUELMAR_RUNTIME_DIR)).c_str());
  }
  ~fleet() {
    vehicles.clear();
    cables.clear();
    scene_proxie& w = g_scene_proxie;
    w.camera_world = nullptr;
    w.camera_heading = nullptr;
    w.camera_fov = nullptr;
    w.night = false;
    g_scene_proxie.managed_group = saved_managed;
    delete_frame(managed);
    delete_frame(dock);
    g_app.log_text.clear();
    std::filesystem::current_path(saved_folder, ec);
    platform::forget_listings();
    g_app.clear_texture_cache();
    g_app.device.reset();
  }

  static void light_up(vehicle& v) {
    struct kind {
      float x, z, angle, cone;
      std::uint32_t flags;
    };
    static const kind kinds[16] = {
        {-2, 0, 0.95f, 1.05f, 0},    {2, 0, -0.95f, 1.05f, 0}, {0, -4, pi, 1, 0},     {0, 2, 0, 1.96f, 0},
        {-1, 3, 0, 3.25f, light_flag::strobe}, {1, 3, 0, 3.25f, light_flag::strobe},
        {-1, -4, pi, 3.25f, light_flag::blinker}, {1, -4, pi, 3.25f, light_flag::blinker},
        {-1, -4, pi, 3.25f, light_flag::brake},   {1, -4, pi, 3.25f, light_flag::brake},
        {0, -4, pi, 3.25f, light_flag::reverse},  {0, 4, 0, 3.25f, light_flag::beam},
        {0, -4, pi, 3.25f, light_flag::beam},     {-2, 1, 0.5f, 1.5f, 0},
        {2, 1, -0.5f, 1.5f, 0},      {0, 0, 0, 3.25f, 0},
    };
    v.light_count = 16;
    for (int i = 0; i < 16; ++i) {
      v.light_pos[i] = {kinds[i].x, 2, kinds[i].z};
      v.light_colour[i] = 0xFFFFFFFF;
      v.light_scale[i] = 0.3f;
      v.light_angle[i] = kinds[i].angle;
      v.light_cone[i] = kinds[i].cone;
      v.light_flags[i] = kinds[i].flags;
    }
  }
  void tie_up(vehicle& v) {
    auto cable = [this](const vec3& at, float rest, float length) {
      auto e = std::make_unique<element>();
      e->position = at;
      e->cable_rest_length = rest;
      e->cable_length = length;
      cables.push_back(std::move(e));
      return cables.back().get();
    };
    const vec3 at = v.mass_frame->get_position();
    element* tow = cable(at, 60, 50);
    tow->attached_element = cable(at + vec3{0, 0, 50}, 0, 0);
    v.tow_element = tow;
    element* hook = cable(at, 60, 50);
    hook->attached_frame = dock;
    v.hook_element = hook;
  }
};

// Runs `draw` for every iteration; the record device's log of the calls is counted and emptied
// outside the timing, its lines never written.
template <typename Draw>
void time_draws(benchmark::State& state, fleet& f, Draw draw) {
  auto* log = dynamic_cast<gfx::record_device*>(g_app.device.get());
  std::size_t calls = 0;
  for (auto _ : state) {
    draw();
    state.PauseTiming();
    if (log) {
      calls = log->call_count();
      log->clear_log();
    }
    state.ResumeTiming();
  }
  state.counters["vehicles"] = static_cast<double>(f.vehicles.size());
  state.counters["device_calls"] = static_cast<double>(calls);
}

void BM_VehiclePassesOfTwentyThreeVehicles(benchmark::State& state) {
  fleet f(state);
  if (!f.ok) return;
  const vehicle_operations& ops = g_vehicle_operations;
  time_draws(state, f, [&] {
    for (auto& v : f.vehicles) {
      ops.render_body(*v, false);
      ops.render_deck(*v);
    }
    for (auto& v : f.vehicles) ops.render(*v);
  });
}
BENCHMARK(BM_VehiclePassesOfTwentyThreeVehicles)->Unit(benchmark::kMillisecond);

// The same passes' own pieces alone: lights, deck, track and cables, without the frame trees.
void BM_VehiclePiecesOfTwentyThreeVehicles(benchmark::State& state) {
  fleet f(state);
  if (!f.ok) return;
  time_draws(state, f, [&] {
    for (auto& v : f.vehicles) {
      render_deck(*v);
      render_lights(*v);
      draw_path(*v);
      render_cables(*v);
    }
  });
}
BENCHMARK(BM_VehiclePiecesOfTwentyThreeVehicles)->Unit(benchmark::kMillisecond);

void BM_UpdateVisualOfTwentyThreeVehicles(benchmark::State& state) {
  fleet f(state);
  if (!f.ok) return;
  // Near enough for the full models, their parts, crews and effects.
  for (auto& v : f.vehicles) v->mass_frame->camera_distance = 20;
  for (auto _ : state)
    for (auto& v : f.vehicles) v->update_visual();
  state.counters["vehicles"] = static_cast<double>(f.vehicles.size());
}
BENCHMARK(BM_UpdateVisualOfTwentyThreeVehicles)->Unit(benchmark::kMicrosecond);

}  // namespace
