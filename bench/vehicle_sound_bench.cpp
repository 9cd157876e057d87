// One frame of vehicle sounds: the sound update for a full table of 23 vehicles, each with
// all 33 slots on the null output, then the listener's commit of their placements. The vehicles
// are of every type, in the air and afloat, their engines and speeds changing from frame to
// frame. Goal: under 0.3 ms a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/sound/vehicle_sounds.h"
#include "world/scene_proxie.h"

namespace {

constexpr int vehicle_count = 23;

struct sounding_vehicles {
  std::vector<std::unique_ptr<vehicle>> owned;
  frame* eye = nullptr;

  sounding_vehicles() {
    g_sound_manager.audio_backend = platform::audio_backend::null;
    g_sound_manager.init();
    create_frame(nullptr, eye, "camera");
    g_scene_proxie.main_camera = eye;
    g_scene_proxie.camera_above_water = true;
    for (int i = 0; i < vehicle_count; ++i) {
      auto v = std::make_unique<vehicle>();
      create_frame(nullptr, v->mass_frame, "mass_frame");
      v->mass_frame->set_position(50.0f * static_cast<float>(i), 0, 100);
      v->mass_frame->update_world();
      v->type = i % 13;
      v->in_water = v->is_surface_type() ? 1 : 0;
      v->on_ground = i % 4 == 0 ? 1 : 0;
      v->vario_climb = 0.5f;
      v->vario_sink = -1;
      for (int s = 0; s < vehicle::sound_slots; ++s) {
        auto* b = new sound_buffer;
        b->buffer = platform::audio_source::create(platform::wave_format{}, 4096);
        v->sounds[s] = b;
        b->query_interface(sound_interface::buffer_3d, &v->sound_3d[s]);
      }
      owned.push_back(std::move(v));
    }
  }
  ~sounding_vehicles() {
    owned.clear();
    g_scene_proxie.main_camera = nullptr;
    delete_frame(eye);
    g_sound_manager.release();
  }

  // Frame k's state: engines run up and down, speeds change, the horn blows now and then.
  void vary(int k) {
    for (int i = 0; i < vehicle_count; ++i) {
      vehicle& v = *owned[static_cast<std::size_t>(i)];
      const float phase = static_cast<float>((k + 7 * i) % 100) / 100;
      v.rpm = v.rpm_max * phase;
      v.engine_level = phase;
      v.engine_on = phase > 0.1f ? 1 : 0;
      v.speed = 40 * phase;
      v.airspeed = 40 * phase;
      v.water_speed = 10 * phase;
      v.rotor_speed = 30 * phase;
      v.velocity.y = 8 * phase - 4;
      v.cockpit_view = i == 0 && k % 200 < 100 ? 1 : 0;
      v.horn_until = k % 50 == 0 ? g_scene_proxie.now_ms + 1000 : v.horn_until;
    }
  }
};

void BM_UpdateSounds23Vehicles(benchmark::State& state) {
  sounding_vehicles table;
  int k = 0;
  for (auto _ : state) {
    // A few stores a vehicle: small beside the update itself.
    table.vary(k++);
    g_scene_proxie.now_ms += 20;
    for (auto& v : table.owned) vehicle_sounds::update_sounds(*v);
    g_sound_manager.listener->commit_deferred_settings();
  }
  state.counters["vehicles"] = vehicle_count;
  state.counters["slots"] = vehicle::sound_slots;
}
BENCHMARK(BM_UpdateSounds23Vehicles)->Unit(benchmark::kMicrosecond);

}  // namespace
