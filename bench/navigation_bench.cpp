// The GPS's work in a frame: the fix of the main screen's unit (update_gps) and its north-up map
// page with a full track of 925 points and a route of 63 waypoints, drawn through the overlay on
// the record back end. Goal: under 200 us.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "navigation/gps_unit.h"
#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

void BM_GpsFixAndMapPage(benchmark::State& state) {
  gfx::present_params p;
  p.back_buffer_width = 640;
  p.back_buffer_height = 480;
  if (gfx::create_adapter(gfx::backend::record)->create_device(p, 0, g_app.device) != gfx::ok) {
    state.SkipWithError("no record device");
    return;
  }
  g_draw_2d.create_fonts();
  scene_proxie& w = g_scene_proxie;
  // A route of 63 waypoints round the fix, 111 m apart.
  w.route_count = 63;
  for (int i = 0; i < 63; ++i) {
    w.route_east[i] = 0.001f * static_cast<float>(i % 9 - 4);
    w.route_north[i] = 0.001f * static_cast<float>(i / 9 - 3);
  }
  gps_unit& u = g_gps_unit;
  u.lay_out(1);
  u.page = page_map_north_up;
  u.zoom = 40000;
  u.goto_index = 5;
  for (int i = 0; i < 925; ++i)
    u.track[i] = {0.00001f * static_cast<float>(i), 0.000005f * static_cast<float>(i % 50), 0, u.track_color};
  camera& cam = g_scene.main_camera;
  float z = 0;
  int frames = 0;
  for (auto _ : state) {
    u.track_count = 924;
    z += 1;  // 20 m/s at 50 ms a frame
    cam.set_position(0, 0, z);
    w.now_ms += 50;
    update_gps();
    g_gps_unit.draw_map_page(g_draw_2d);
    if (++frames % 256 == 0)
      if (auto* log = dynamic_cast<gfx::record_log*>(g_app.device.get())) log->clear_log();
  }
  g_app.device.reset();
}
BENCHMARK(BM_GpsFixAndMapPage)->Unit(benchmark::kMicrosecond);

}  // namespace
