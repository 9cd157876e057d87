// The vehicle windows' per-frame work on the record device: a gallery scroll step (the column
// coming into view: four 512 x 512 vehicle pictures loaded at 200 x 150), a gallery tick with
// nothing pending, and an Adjust Vehicles tick following the selected one of 23 vehicles.
// Goals: a scroll step under 40 ms; a tick with nothing new under 50 us; an Adjust Vehicles tick
// with 23 vehicles under 50 us.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "bench_support.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "platform/gfx/record_device.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int index_entries = 64;


// A working folder with `index_entries` vehicle folders, each with a 512 x 512 JPEG picture, and
// the vehicle index naming them; the device, the GUI root and the scene's loader set up.
struct gallery_setup {
  std::filesystem::path saved = std::filesystem::current_path();
  char folder[40] = "/tmp/quelmar_vehicle_windows_XXXXXX";
  scene::vehicle_module_links saved_links = g_scene.vehicle_links;
  bool ok = false;

  explicit gallery_setup(benchmark::State& state) {
    if (!::mkdtemp(folder)) {
      state.SkipWithError("no working folder");
      return;
    }
    std::vector<std::uint32_t> argb(512 * 512);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x)
        argb[static_cast<std::size_t>(y * 512 + x)] = 0xFF000000u | static_cast<std::uint32_t>(x / 2) << 16 |
                                                      static_cast<std::uint32_t>(y / 2) << 8 |
                                                      static_cast<std::uint32_t>((x ^ y) & 255);
    std::vector<std::uint8_t> jpeg;
    if (!gfx::encode_image(gfx::image_file::jpg, argb.data(), 512, 512, jpeg)) {
      state.SkipWithError("no JPEG encoder");
      return;
    }
    scene_proxie& w = g_scene_proxie;
    w.vehicle_index_count = index_entries;
    std::error_code ec;
    for (int i = 0; i < index_entries; ++i) {
      std::snprintf(w.vehicle_index_name[i], scene_proxie::index_name_size, "boat_%02d", i);
      w.vehicle_index_type[i] = 11;
      w.vehicle_index_size[i] = 10;
      const std::filesystem::path dir = std::filesystem::path(folder) / "vehicles" / w.vehicle_index_name[i];
      std::filesystem::create_directories(dir, ec);
      std::FILE* f = std::fopen((dir / "vehicle.jpg").c_str(), "wb");
      if (!f || std::fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size()) ec = std::make_error_code(std::errc::io_error);
      if (f) std::fclose(f);
    }
    if (ec) {
      state.SkipWithError("the vehicle folders could not be written");
      return;
    }
    std::filesystem::current_path(folder);
    platform::forget_listings();
    if (!bench::record_device(state)) return;
    g_draw_2d.restore_device_objects();
    g_gui.style = style_menu_bar;
    g_scene.vehicle_links = {};
    g_scene.vehicle_links.load = [](vehicle& v, const char* name, int slot) {
      std::snprintf(v.name, sizeof v.name, "%s", name);
      v.vehicle_index = slot;
      create_frame(nullptr, v.mass_frame, "mass_frame");
      v.root_element = new element;  // the vehicle's unload deletes both
      v.root_element->mass = v.mass;
      return true;
    };
    ok = true;
  }
  ~gallery_setup() {
    g_scene.remove_all_vehicles();
    g_scene.vehicle_links = saved_links;
    g_gui.clear();
    bench::release_overlay_pictures();
    g_app.device.reset();
    g_scene_proxie.vehicle_index_count = 0;
    std::filesystem::current_path(saved);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// One wheel turn forward and the tick that makes the scroll, untimed; the tick that loads the
// column coming into view, timed. At the end of the index it starts again from the first.
void gallery_scroll_step(benchmark::State& state) {
  gallery_setup setup(state);
  if (!setup.ok) return;
  g_gui.open_child(vehicle_gallery_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(vehicle_gallery_window_proc);
  if (!w) {
    state.SkipWithError("the gallery did not open");
    return;
  }
  w->send(gui_event::tick);  // the first sixteen pictures
  for (auto _ : state) {
    state.PauseTiming();
    if (vehicle_windows::gallery_first_entry() >= index_entries - 4) {
      g_gui.close_child(vehicle_gallery_window_proc);
      g_gui.open_child(vehicle_gallery_window_proc, 0);
      w = g_gui.find_child_by_callback(vehicle_gallery_window_proc);
      w->send(gui_event::tick);
    }
    w->send(gui_event::wheel_down);
    w->send(gui_event::tick);
    state.ResumeTiming();
    w->send(gui_event::tick);
  }
}
BENCHMARK(gallery_scroll_step)->Unit(benchmark::kMillisecond);

void gallery_idle_tick(benchmark::State& state) {
  gallery_setup setup(state);
  if (!setup.ok) return;
  g_gui.open_child(vehicle_gallery_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(vehicle_gallery_window_proc);
  if (!w) {
    state.SkipWithError("the gallery did not open");
    return;
  }
  w->send(gui_event::tick);
  for (auto _ : state) w->send(gui_event::tick);
}
BENCHMARK(gallery_idle_tick)->Unit(benchmark::kMicrosecond);

void adjust_vehicles_tick(benchmark::State& state) {
  gallery_setup setup(state);
  if (!setup.ok) return;
  for (int i = 0; i < scene::vehicle_limit; ++i) g_scene.add_vehicle(g_scene_proxie.vehicle_index_name[i]);
  if (g_scene.vehicle_count != scene::vehicle_limit) {
    state.SkipWithError("the vehicles were not added");
    return;
  }
  g_scene.current_vehicle = g_scene.vehicles[5];
  g_gui.open_child(adjust_vehicles_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(adjust_vehicles_window_proc);
  if (!w) {
    state.SkipWithError("Adjust Vehicles did not open");
    return;
  }
  w->send(gui_event::tick);  // the list built, the current vehicle selected
  for (auto _ : state) w->send(gui_event::tick);
}
BENCHMARK(adjust_vehicles_tick)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---------------------------------------------------------------------------------------------
// The equipment panels' custom draw: one frame's draw of the lights panel (128 lights on a boat's
// two views), the docking panel (fourteen lines), the sails panel and the telescope, together, on
// the record device. Goal: under 0.3 ms for the four.
namespace vehicle_panels_bench {

void equipment_panels_draw(benchmark::State& state) {
  if (!bench::record_device(state)) return;
  g_draw_2d.restore_device_objects();
  g_gui.style = style_menu_bar;  // the root takes children only in a parent's style
  auto boat = std::make_unique<vehicle>();
  boat->type = vehicle_type::boat;
  boat->size = 12;
  frame* model = nullptr;
  create_frame(nullptr, model, "model");
  model->box_min = {-2, -1, -6};
  model->box_max = {2, 9, 6};
  boat->model = model;
  boat->light_count = vehicle::max_lights;
  for (int i = 0; i < vehicle::max_lights; ++i) {
    const float f = static_cast<float>(i) / vehicle::max_lights;
    boat->light_pos[i] = {(i % 2 ? 1.5f : -1.5f) * f, 8 * f, 11 * f - 5.5f};
    boat->light_colour[i] = i % 3 ? 0xFFFF0000u : 0xFF00FF00u;
    boat->light_on[i] = static_cast<std::uint8_t>(i % 2);
  }
  std::vector<std::unique_ptr<element>> cables;
  for (element*& c : boat->dock_cables) {
    cables.push_back(std::make_unique<element>());
    c = cables.back().get();
    c->cable_length = 10;
    c->cable_rest_length = 9.5f;
  }
  boat->air_velocity = {0, 0, 6};
  boat->wind_angle = 0.7f;
  vehicle* saved = g_scene.current_vehicle;
  g_scene.current_vehicle = boat.get();
  const gui_window_proc procs[] = {lights_panel_window_proc, docking_panel_window_proc, sails_panel_window_proc,
                                   telescope_window_proc};
  std::vector<gui_window*> windows;
  for (gui_window_proc p : procs) {
    g_gui.open_child(p, 0);
    if (gui_window* w = g_gui.find_child_by_callback(p)) windows.push_back(w);
  }
  auto* log = dynamic_cast<gfx::record_device*>(g_app.device.get());
  if (windows.size() != std::size(procs) || !log) {
    state.SkipWithError("a panel did not open");
  } else {
    // Each panel's draw reaches the device: a panel that drew nothing would time nothing.
    const char* names[] = {"lights_calls", "docking_calls", "sails_calls", "telescope_calls"};
    bool all_drew = true;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      log->clear_log();
      windows[i]->send(gui_event::custom_draw);
      state.counters[names[i]] = static_cast<double>(log->call_count());
      all_drew = all_drew && log->call_count() > 0;
    }
    log->clear_log();
    if (!all_drew) state.SkipWithError("a panel drew nothing");
    for (auto _ : state) {
      for (gui_window* w : windows) w->send(gui_event::custom_draw);
      log->clear_log();
    }
  }
  g_gui.clear();
  g_scene.current_vehicle = saved;
  for (element*& c : boat->dock_cables) c = nullptr;
  boat->model = nullptr;
  delete_frame(model);
  bench::release_overlay_pictures();
  g_app.device.reset();
}
BENCHMARK(equipment_panels_draw)->Unit(benchmark::kMicrosecond);

}  // namespace vehicle_panels_bench

// ---- The instrument windows of the current vehicle, one drawn frame of each together on the
// record device: the aviation radar over 23 other vehicles, the weapons panel with 24 stations,
// the performance chart, Navigation Settings over 1024 navaids, the HUD and the attitude
// indicator. Goal: under 0.5 ms together.
#include "vehicle/weapons/weapon_station.h"

namespace instrument_windows_bench {

struct bench_station : weapon_station {
  const char* weapon_name() const override { return "aim9"; }
  bool is_empty() const override { return false; }
  int rounds_held() const override { return 4; }
  vec3 station_position() const override { return {position, 0, -position}; }
  float position = 0;
};

void instrument_windows_frame(benchmark::State& state) {
  gallery_setup setup(state);
  if (!setup.ok) return;
  for (int i = 0; i < scene::vehicle_limit; ++i) g_scene.add_vehicle(g_scene_proxie.vehicle_index_name[i]);
  if (g_scene.vehicle_count < scene::vehicle_limit) {
    state.SkipWithError("the vehicles were not added");
    return;
  }
  for (int i = 0; i < g_scene.vehicle_count; ++i) {
    vehicle& v = *g_scene.vehicles[static_cast<std::size_t>(i)];
    v.mass_frame->set_position(300.0f * static_cast<float>(i % 5 - 2), 100, 400.0f * static_cast<float>(i / 5 - 2));
    v.mass_frame->update_world();
    v.heading = 0.3f * static_cast<float>(i);
  }
  vehicle& own = *g_scene.vehicles[0];
  own.user_controlled = 1;
  own.size = 14;
  for (int j = 0; j < vehicle::max_effects; ++j) {
    auto* s = new bench_station;  // the vehicle owns its stations
    s->position = 0.25f * static_cast<float>(j - 12);
    own.stations[own.station_count++] = s;
  }
  own.station_selected = 3;
  g_scene.current_vehicle = &own;
  scene_proxie& w = g_scene_proxie;
  const int saved_navaids = w.navaid_count;
  w.navaid_count = scene_proxie::navaid_capacity;
  for (int i = 0; i < w.navaid_count; ++i) {
    w.navaids[i].kind = 1 + i % 3;
    std::snprintf(w.navaids[i].name, sizeof w.navaids[i].name, "AID%04d", i);
    w.navaids[i].frequency = 108.0f + 0.05f * static_cast<float>(i % 200);
  }
  const gui_window_proc procs[] = {aviation_radar_window_proc,    weapons_panel_window_proc,
                                   performance_chart_window_proc, navigation_settings_window_proc,
                                   hud_window_proc,               attitude_indicator_window_proc};
  std::vector<gui_window*> windows;
  for (gui_window_proc p : procs) {
    g_gui.open_child(p, 0);
    if (gui_window* win = g_gui.find_child_by_callback(p)) windows.push_back(win);
  }
  if (windows.size() != std::size(procs)) {
    state.SkipWithError("a window did not open");
    w.navaid_count = saved_navaids;
    return;
  }
  for (auto _ : state) {
    for (gui_window* win : windows) {
      win->send(gui_event::tick);
      win->dirty = true;
      win->draw();
    }
  }
  g_gui.clear();
  w.navaid_count = saved_navaids;
}
BENCHMARK(instrument_windows_frame)->Unit(benchmark::kMicrosecond);

}  // namespace instrument_windows_bench

// Instant Replay and Script Manager. Goals: one slider event placing 23 vehicles of 9600
// records each under 1 ms; a Script Manager tick refreshing the highlight of a 256-line listing
// under 50 us.
#include "vehicle/script/script.h"

namespace replay_script_bench {

// The scene filled with 23 vehicles, each with a full replay buffer of records 200 ms apart.
bool fill_scene_with_records(benchmark::State& state) {
  for (int i = 0; i < scene::vehicle_limit; ++i) g_scene.add_vehicle(g_scene_proxie.vehicle_index_name[i]);
  if (g_scene.vehicle_count != scene::vehicle_limit) {
    state.SkipWithError("the vehicles were not added");
    return false;
  }
  for (int i = 0; i < g_scene.vehicle_count; ++i) {
    vehicle& v = *g_scene.vehicles[static_cast<std::size_t>(i)];
    for (int r = 0; r < vehicle::history_size; ++r) {
      replay_record& rec = v.replay[static_cast<std::size_t>(r)];
      rec.time = 200 * r;
      rec.position = {static_cast<float>(i * 50), 0, static_cast<float>(r) * 0.5f};
      rec.velocity = {0, 0, 2.5f};
    }
    v.replay_count = vehicle::history_size;
  }
  g_scene.current_vehicle = g_scene.vehicles[3];
  return true;
}

// The slider moved to another place each time: every vehicle placed on its record.
void instant_replay_slider_event(benchmark::State& state) {
  gallery_setup setup(state);
  if (!setup.ok || !fill_scene_with_records(state)) return;
  g_gui.open_child(instant_replay_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(instant_replay_window_proc);
  gui_window* slider = w ? w->find_child(style_slider_h) : nullptr;
  if (!slider) {
    state.SkipWithError("Instant Replay did not open");
    return;
  }
  w->set_current_child(slider);
  int step = 0;
  for (auto _ : state) {
    slider->set_slider_value(static_cast<float>((step++ * 37) % 256));
    w->send(gui_event::child_dragged);
  }
  g_gui.close_child(instant_replay_window_proc);
}
BENCHMARK(instant_replay_slider_event)->Unit(benchmark::kMicrosecond);

// The current vehicle's script of 256 command lines listed; each tick comes 100 ms after the
// last, so the readout and the highlight are refreshed every time, on another line.
void script_manager_tick(benchmark::State& state) {
  gallery_setup setup(state);
  if (!setup.ok || !fill_scene_with_records(state)) return;
  std::string text;
  for (int i = 0; i < 256; ++i) text += "fly heading " + std::to_string(i) + "\n";
  std::filesystem::create_directories("scripts");
  if (std::FILE* f = std::fopen("scripts/bench_patrol.txt", "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  platform::forget_listings();
  script& s = *g_scene.current_vehicle->script_record;
  s.load("bench_patrol.txt");
  if (s.command_count < 200) {
    state.SkipWithError("the script did not load");
    return;
  }
  g_gui.open_child(script_manager_window_proc, 0);
  gui_window* w = g_gui.find_child_by_callback(script_manager_window_proc);
  if (!w) {
    state.SkipWithError("Script Manager did not open");
    return;
  }
  w->send(gui_event::tick);  // the lists built, the current vehicle's listing read
  if (!w->child_at(2) || w->child_at(2)->count_list_lines() < 256) {
    state.SkipWithError("the listing was not built");
    return;
  }
  int line = 0;
  for (auto _ : state) {
    g_scene_proxie.now_ms += 100;
    s.current = (line += 61) % s.command_count;
    w->send(gui_event::tick);
  }
  g_gui.close_child(script_manager_window_proc);
}
BENCHMARK(script_manager_tick)->Unit(benchmark::kMicrosecond);

}  // namespace replay_script_bench
